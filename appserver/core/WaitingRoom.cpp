/*
 * Holds every open connection in all_ and the ones before log-in in waiting_. Waiting connections
 * are grouped into parties keyed by the number of the connection that opened each, with
 * per-address counts of parties, waiting connections and on-word connections. admit places a
 * newcomer, closing a party or an on-word connection when it must, and hello ties it to a session,
 * where it joins or forms a party. spoke, callBegins, callArrived and answered keep the idle and
 * call marks that decide what may be closed. loggedIn and ended take connections out; public calls
 * take m_, and the *Locked helpers expect it held.
 */
#include "WaitingRoom.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace belq::server {

WaitingRoom::Sockets WaitingRoom::systemSockets() {
    return Sockets{
        .unread =
            [](int fd) {
                int n = 0;
                // True only when the ioctl succeeds and reports at least one byte; a failing call
                // reads as nothing unread.
                return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0;
            },
        .shutDown = [](int fd) { ::shutdown(fd, SHUT_RDWR); },
        .release = [](int fd) { ::close(fd); },
    };
}

qint64 WaitingRoom::steadyMs() { return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

WaitingRoom::WaitingRoom(const Rules& rules, Sockets sockets, Clock clock) : rules_(rules), sockets_(std::move(sockets)), clock_(std::move(clock)) {}

QString WaitingRoom::fullText() { return QStringLiteral("服务器连接已满，请稍后再试！"); }

QString WaitingRoom::addressText() const { return QStringLiteral("您所在网络地址尚未登录的连接已达上限（%1个），请稍后再试！").arg(rules_.perAddress); }

QString WaitingRoom::userText() const { return QStringLiteral("该用户同时登录的连接已达上限（%1个），请先退出其他登录后再试！").arg(rules_.perUser); }

// Connections shut for room but not yet ended do not count toward the total, so a close frees its
// place at once.
bool WaitingRoom::fullLocked() const { return open_ - int(closing_.size()) >= rules_.maxConnections; }

bool WaitingRoom::coolingLocked(const QString& host, qint64 now) const {
    const auto it = cooling_.find(host);
    return it != cooling_.end() && *it > now;
}

WaitingRoom::Admission WaitingRoom::admit(const QString& host, int fd) {
    Admission a;
    std::lock_guard<std::mutex> g(m_);
    const qint64 now = clock_();
    // Drops expired cooling marks first; an address stays cooling only while its mark lies in the
    // future.
    for (auto it = cooling_.begin(); it != cooling_.end();) it = *it <= now ? cooling_.erase(it) : std::next(it);
    const bool cooling = coolingLocked(host, now);
    const int parties = perHost_.value(host);
    const auto refuse = [&](const QString& why) {
        a.open = open_;
        a.refusal = why;
        return a;
    };
    // When the on-word limit is reached, one of them past its grace gives way. Its leaveLocked
    // lowers onWord_, which the check on the following lines reads again.
    if (waitingHost_.value(host) >= rules_.perAddress) {
        // Its address holds its share before log-in: on its word only, to join its session or to take
        // the place of its address's idlest party at its hello.
        if (onWord_.value(host) >= kOnWordPerAddress) a.closed = closeStrangerLocked(now, host);
        if (fullLocked()) return refuse(fullText());
        if (onWord_.value(host) >= kOnWordPerAddress) return refuse(addressText());
        a.onWord = true;
    } else if (fullLocked() || waiting_.size() >= rules_.maxBeforeLogin) {
        // parties + 2 means a newcomer whose address holds 1 party can close a party only of an
        // address holding 3 or more. A cooling newcomer closes nothing.
        if (!cooling) a.closed = makeRoomLocked(host, parties + 2, now);
        if (!a.closed) {
            const bool full = fullLocked();
            // Only the budget, not the total, is exceeded here: an address with fewer than
            // kTogether waiting connections comes in anyway.
            if (!full && waitingHost_.value(host) < kTogether) {
                a.beyondBudget = true;
            } else if (full && parties == 0 && !cooling) {
                // At the total, an address holding no party may close the party accepted earliest,
                // of any address.
                a.closed = closeLongestWaitingLocked(now);
                if (!a.closed) return refuse(fullText());
            } else if (parties > 0) {
                // It may be the second connection of a party of its address. At the total it needs a
                // place made: of an address holding more parties than its own, which it does not add to.
                if (onWord_.value(host) >= kOnWordPerAddress) a.closed = closeStrangerLocked(now, host);
                if (onWord_.value(host) >= kOnWordPerAddress) return refuse(fullText());
                if (full && !a.closed && !cooling) a.closed = makeRoomLocked(host, parties + 1, now);
                // Checked again because a close above may have freed a place; when none did, the
                // newcomer is refused.
                if (fullLocked()) return refuse(fullText());
                a.onWord = true;
            } else {
                return refuse(fullText());
            }
        }
    }
    // Numbers start at 1, so 0 stays free for a refusal and for the 'none yet' mark of the close
    // searches.
    a.id = ++next_;
    all_.insert(a.id, Conn{host, fd, QString(), Object::Query});
    // accepted and lastByte both start now. Party 0 marks an on-word connection; otherwise the
    // connection opens a party keyed by its own number.
    waiting_.insert(a.id, Entry{host, now, now, -1, false, a.onWord ? 0 : a.id});
    ++waitingHost_[host];
    if (a.onWord) {
        ++onWord_[host];
    } else {
        parties_.insert(a.id, Party{host, QString(), {a.id}});
        ++perHost_[host];
    }
    // open_ counts connections admitted and not yet ended, including those shut for room.
    a.open = ++open_;
    return a;
}

bool WaitingRoom::mayCloseLocked(const Entry& e, qint64 now) const {
    // Example with graceMs 2000: accepted at 0, a call begun at 1000, now 2500. The accept test
    // passes but 1500 ms since the call does not, so it stays.
    return now - e.accepted >= rules_.graceMs && !e.callWhole && (e.callSince < 0 || now - e.callSince >= rules_.graceMs);
}

bool WaitingRoom::partyMayCloseLocked(const Party& p, qint64 now, qint64* lastByte, qint64* accepted) const {
    *lastByte = 0;
    *accepted = now;
    for (quint64 id : p.members) {
        // Every member must pass. lastByte ends as the latest byte of any member, so the party is
        // as idle as its busiest member, and accepted ends as the earliest accept.
        const Entry& e = waiting_[id];
        if (!mayCloseLocked(e, now)) return false;
        *lastByte = std::max(*lastByte, e.lastByte);
        *accepted = std::min(*accepted, e.accepted);
    }
    // Bytes waiting unread are a call (or a handshake) that has come: the connection is not idle.
    return std::none_of(p.members.begin(), p.members.end(), [&](quint64 id) { return sockets_.unread(all_[id].fd); });
}

void WaitingRoom::shutLocked(quint64 id) {
    // Only shuts the socket down; the connection stays in all_ until its thread calls ended, and
    // closing_ marks it meanwhile.
    sockets_.shutDown(all_.value(id).fd);
    closing_.insert(id);
}

std::optional<WaitingRoom::Closed> WaitingRoom::closePartyLocked(quint64 party, qint64 now) {
    const auto p = parties_.find(party);
    // Members are copied because leaveLocked removes each one from the party and erases the party
    // with the last.
    const QList<quint64> members = p->members;
    // idleMs starts at now and keeps the smallest idle time of any member; openMs keeps the
    // longest open time.
    Closed closed{p->host, int(members.size()), 0, now};
    for (quint64 id : members) {
        const auto e = waiting_.find(id);
        closed.openMs = std::max(closed.openMs, now - e->accepted);
        closed.idleMs = std::min(closed.idleMs, now - e->lastByte);
        shutLocked(id);
        leaveLocked(e);
    }
    // Marks the closed party's address as cooling; admit lets a cooling address close no other
    // party for graceMs.
    cooling_.insert(closed.host, now + rules_.graceMs);
    return closed;
}

std::optional<WaitingRoom::Closed> WaitingRoom::closeStrangerLocked(qint64 now, const QString& host) {
    QHash<quint64, Entry>::iterator stranger = waiting_.end();
    // Picks the oldest last byte, with ties going to the lower number. The unread test runs only
    // on a connection that would win.
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it)
        if (it->party == 0 && it->host == host && mayCloseLocked(*it, now) &&
            (stranger == waiting_.end() || it->lastByte < stranger->lastByte || (it->lastByte == stranger->lastByte && it.key() < stranger.key())) &&
            !sockets_.unread(all_[it.key()].fd))
            stranger = it;
    if (stranger == waiting_.end()) return std::nullopt;
    const Closed closed{stranger->host, 1, now - stranger->accepted, now - stranger->lastByte};
    shutLocked(stranger.key());
    leaveLocked(stranger);
    return closed;
}

std::optional<WaitingRoom::Closed> WaitingRoom::makeRoomLocked(const QString& host, int atLeast, qint64 now) {
    struct Candidate {
        quint64 party;
        int held;
        qint64 lastByte;
    };
    std::vector<Candidate> candidates;
    for (auto it = parties_.cbegin(); it != parties_.cend(); ++it) {
        const int held = perHost_.value(it->host);
        // The newcomer's own address is never a candidate, nor is any address holding fewer than
        // atLeast parties.
        if (held < atLeast || it->host == host) continue;
        qint64 lastByte = 0, accepted = 0;
        if (partyMayCloseLocked(*it, now, &lastByte, &accepted)) candidates.push_back({it.key(), held, lastByte});
    }
    if (candidates.empty()) return std::nullopt;
    // Picks the address holding the most parties, then its party idle longest, then the lowest
    // number, so the choice never depends on hash order.
    const auto best = std::min_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.held != b.held) return a.held > b.held;
        if (a.lastByte != b.lastByte) return a.lastByte < b.lastByte;
        return a.party < b.party;
    });
    return closePartyLocked(best->party, now);
}

std::optional<WaitingRoom::Closed> WaitingRoom::closeLongestWaitingLocked(qint64 now) {
    quint64 best = 0;
    qint64 bestAccepted = 0;
    for (auto it = parties_.cbegin(); it != parties_.cend(); ++it) {
        qint64 lastByte = 0, accepted = 0;
        if (!partyMayCloseLocked(*it, now, &lastByte, &accepted)) continue;
        // best == 0 means none found yet, which is free because numbers start at 1.
        if (best == 0 || accepted < bestAccepted || (accepted == bestAccepted && it.key() < best)) {
            best = it.key();
            bestAccepted = accepted;
        }
    }
    if (best == 0) return std::nullopt;
    return closePartyLocked(best, now);
}

std::optional<WaitingRoom::Closed> WaitingRoom::closeOwnLocked(const QString& host, quint64 except, qint64 now) {
    quint64 best = 0;
    qint64 bestByte = 0;
    for (auto it = parties_.cbegin(); it != parties_.cend(); ++it) {
        if (it->host != host || it.key() == except) continue;
        qint64 lastByte = 0, accepted = 0;
        // Idle time runs from the party's latest byte and must reach the larger of graceMs and
        // kOwnIdleMs: with the default grace, 2000 ms.
        if (!partyMayCloseLocked(*it, now, &lastByte, &accepted) || now - lastByte < std::max<qint64>(rules_.graceMs, kOwnIdleMs)) continue;
        if (best == 0 || lastByte < bestByte || (lastByte == bestByte && it.key() < best)) {
            best = it.key();
            bestByte = lastByte;
        }
    }
    // Unlike closePartyLocked, this sets no cooling mark on the address.
    if (best == 0) return std::nullopt;
    const auto p = parties_.find(best);
    const QList<quint64> members = p->members;
    Closed closed{host, int(members.size()), 0, now - bestByte};
    for (quint64 id : members) {
        const auto e = waiting_.find(id);
        closed.openMs = std::max(closed.openMs, now - e->accepted);
        shutLocked(id);
        leaveLocked(e);
    }
    return closed;
}

// Undoes admit's counts: the address's waiting count, then its on-word count or the party
// membership. A party left empty is erased along with its address count, and with its session
// mapping if that still points to it. all_, open_ and closing_ are left to ended.
void WaitingRoom::leaveLocked(QHash<quint64, Entry>::iterator it) {
    const auto h = waitingHost_.find(it->host);
    if (h != waitingHost_.end() && --*h <= 0) waitingHost_.erase(h);
    if (it->party == 0) {
        const auto w = onWord_.find(it->host);
        if (w != onWord_.end() && --*w <= 0) onWord_.erase(w);
    } else if (const auto p = parties_.find(it->party); p != parties_.end()) {
        p->members.removeOne(it.key());
        if (p->members.isEmpty()) {
            const auto ph = perHost_.find(p->host);
            if (ph != perHost_.end() && --*ph <= 0) perHost_.erase(ph);
            if (!p->session.isEmpty() && bySession_.value(p->session) == p.key()) bySession_.remove(p->session);
            parties_.erase(p);
        }
    }
    waiting_.erase(it);
}

// Counts the user's other sessions that still hold a connection; callers add one for `except` and
// multiply by kPerSession.
int WaitingRoom::userSessionsLocked(const QString& user, const QString& except) const {
    int n = 0;
    for (auto it = userOf_.cbegin(); it != userOf_.cend(); ++it)
        if (*it == user && it.key() != except && !sessionConns_.value(it.key()).isEmpty()) ++n;
    return n;
}

WaitingRoom::Hello WaitingRoom::hello(quint64 id, const QString& session, Object object, const QString& user, QString* refusal) {
    std::lock_guard<std::mutex> g(m_);
    const qint64 now = clock_();
    const auto refuse = [&](const QString& why) {
        if (refusal) *refusal = why;
        return Hello::Refused;
    };
    const auto conn = all_.find(id);
    // A connection that is unknown or already closed for room is refused here; its thread's ended
    // call clears it.
    if (conn == all_.end() || closing_.contains(id)) return refuse(fullText());
    // With no connections on the session and a user given, the session takes kPerSession new
    // places. With perUser 128, 63 other sessions pass (64 * 2 = 128) and 64 are refused (65 * 2 =
    // 130).
    const QList<quint64> mine = sessionConns_.value(session);
    // A user's session that holds no connection yet takes two of the user's places.
    if (!user.isEmpty() && mine.isEmpty() && (userSessionsLocked(user, session) + 1) * kPerSession > rules_.perUser) return refuse(userText());
    // One connection of each object per session: a later one takes the earlier one's place.
    for (quint64 other : mine)
        if (all_.value(other).object == object && !closing_.contains(other)) {
            // The earlier connection leaves the waiting counts now, but stays in the session's
            // list and in all_ until ended; ofSession skips it meanwhile.
            shutLocked(other);
            if (const auto r = waiting_.find(other); r != waiting_.end()) leaveLocked(r);
        }
    auto e = waiting_.find(id);
    // Only a connection still before log-in and given no user counts toward parties; its hello
    // also counts as its latest byte.
    if (e != waiting_.end() && user.isEmpty()) {
        e->lastByte = now;
        const auto in = parties_.find(bySession_.value(session));
        // It joins only a different party of its session that holds fewer than kPerSession
        // connections.
        const bool joins = in != parties_.end() && in.key() != e->party && in->members.size() < kPerSession;
        if (e->party == 0 && !joins) {
            // On its word, and its session has no party here with a place: a party of its own where the
            // room still has a place for one of its address (at its share, kTogether more: colleagues of
            // a machine that holds the share), else, its address past that, in the place of its address's
            // idlest party.
            const QString host = e->host;
            const int ofHost = waitingHost_.value(host);
            const bool place =
                !fullLocked() && ofHost <= rules_.perAddress + kTogether && (int(waiting_.size()) <= rules_.maxBeforeLogin || ofHost <= kTogether);
            if (!place && !(ofHost > rules_.perAddress + kTogether && closeOwnLocked(host, 0, now)))
                return refuse(ofHost > rules_.perAddress ? addressText() : fullText());
            // Looked up again because closeOwnLocked erases from waiting_.
            e = waiting_.find(id);
            const auto w = onWord_.find(host);
            if (w != onWord_.end() && --*w <= 0) onWord_.erase(w);
            e->party = id;
            parties_.insert(id, Party{host, QString(), {id}});
            ++perHost_[host];
        }
    }
    conn->session = session;
    conn->object = object;
    sessionConns_[session].push_back(id);
    if (!user.isEmpty()) userOf_.insert(session, user);
    // A connection that is no longer waiting, because its session's user logged in earlier, is
    // done here.
    if (e == waiting_.end()) return Hello::LoggedIn;
    if (!user.isEmpty()) {
        // A hello that carries a user takes the connection out of the room at once.
        leaveLocked(e);
        return Hello::LoggedIn;
    }
    const auto in = parties_.find(bySession_.value(session));
    // The join test from above, made again after the on-word conversion.
    if (in != parties_.end() && in.key() != e->party && in->members.size() < kPerSession) {
        if (e->party == 0) {
            const auto w = onWord_.find(e->host);
            if (w != onWord_.end() && --*w <= 0) onWord_.erase(w);
        } else {
            // Its own party (itself alone so far) gives way to the session's.
            const auto own = parties_.find(e->party);
            const auto h = perHost_.find(own->host);
            if (h != perHost_.end() && --*h <= 0) perHost_.erase(h);
            parties_.erase(own);
        }
        // waitingHost_ is unchanged: the connection moves between parties but still counts as
        // before log-in.
        e->party = in.key();
        in->members.push_back(id);
        return Hello::Joined;
    }
    // Only a session's first party is mapped. A party formed because the session's party was full
    // stays unmapped, so later connections keep looking at the first.
    if (in == parties_.end()) {
        Party& own = parties_[e->party];
        own.session = session;
        bySession_.insert(session, e->party);
    }
    return Hello::OwnParty;
}

bool WaitingRoom::logIn(const QString& session, const QString& user, QString* refusal) {
    std::lock_guard<std::mutex> g(m_);
    // Logging the same user in again on this session takes no new places.
    if (userOf_.value(session) == user) return true;
    if ((userSessionsLocked(user, session) + 1) * kPerSession > rules_.perUser) {
        if (refusal) *refusal = userText();
        return false;
    }
    // The user is recorded only while the session holds connections; ended drops the user with the
    // session's last connection.
    if (sessionConns_.contains(session)) userOf_.insert(session, user);
    return true;
}

bool WaitingRoom::touchLocked(quint64 id, qint64 now) {
    const auto it = waiting_.find(id);
    // A connection not waiting answers true once logged in, and false only once closed for room.
    if (it == waiting_.end()) return !closing_.contains(id);
    it->lastByte = now;
    return true;
}

bool WaitingRoom::spoke(quint64 id) {
    std::lock_guard<std::mutex> g(m_);
    return touchLocked(id, clock_());
}

bool WaitingRoom::callBegins(quint64 id) {
    std::lock_guard<std::mutex> g(m_);
    const qint64 now = clock_();
    if (!touchLocked(id, now)) return false;
    const auto it = waiting_.find(id);
    // Keeps the time of the call's first bytes, so a slow call's grace runs from its start.
    if (it != waiting_.end() && it->callSince < 0) it->callSince = now;
    return true;
}

bool WaitingRoom::callArrived(quint64 id) {
    std::lock_guard<std::mutex> g(m_);
    if (!touchLocked(id, clock_())) return false;
    const auto it = waiting_.find(id);
    if (it != waiting_.end()) it->callWhole = true;
    return true;
}

void WaitingRoom::answered(quint64 id) {
    std::lock_guard<std::mutex> g(m_);
    const auto it = waiting_.find(id);
    if (it == waiting_.end()) return;
    it->lastByte = clock_();
    // Clearing the call marks lets the connection be closed for room again once it is idle past
    // its grace.
    it->callSince = -1;
    it->callWhole = false;
}

void WaitingRoom::loggedIn(quint64 id) {
    std::lock_guard<std::mutex> g(m_);
    const auto it = waiting_.find(id);
    if (it == waiting_.end()) return;
    const auto p = parties_.find(it->party);
    // An on-word connection (party 0) has no party, so it leaves alone.
    if (p == parties_.end()) {
        leaveLocked(it);
        return;
    }
    // Copied because leaveLocked erases members and then the party itself.
    const QList<quint64> members = p->members;
    for (quint64 member : members) leaveLocked(waiting_.find(member));
}

void WaitingRoom::ended(quint64 id) {
    std::lock_guard<std::mutex> g(m_);
    const auto conn = all_.find(id);
    // The connection is gone from all_ after the first call, which makes later calls do nothing.
    if (conn == all_.end()) return;
    const auto it = waiting_.find(id);
    if (it != waiting_.end()) leaveLocked(it);
    if (!conn->session.isEmpty()) {
        const auto s = sessionConns_.find(conn->session);
        if (s != sessionConns_.end()) {
            s->removeOne(id);
            if (s->isEmpty()) {
                // With its last connection, the session's user is forgotten, which lowers that
                // user's session count.
                sessionConns_.erase(s);
                userOf_.remove(conn->session);
            }
        }
    }
    // Releases the room's duplicate of the socket.
    sockets_.release(conn->fd);
    all_.erase(conn);
    closing_.remove(id);
    // open_ drops only here; until now fullLocked discounted a connection closed for room through
    // closing_.
    --open_;
}

int WaitingRoom::open() const {
    std::lock_guard<std::mutex> g(m_);
    return open_;
}

int WaitingRoom::waiting() const {
    std::lock_guard<std::mutex> g(m_);
    return int(waiting_.size());
}

int WaitingRoom::parties() const {
    std::lock_guard<std::mutex> g(m_);
    return int(parties_.size());
}

int WaitingRoom::ofSession(const QString& session) const {
    std::lock_guard<std::mutex> g(m_);
    int n = 0;
    // Connections closed for room but not yet ended are not counted.
    for (quint64 id : sessionConns_.value(session)) n += closing_.contains(id) ? 0 : 1;
    return n;
}

}  // namespace belq::server
