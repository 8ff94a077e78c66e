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
                return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0;
            },
        .shutDown = [](int fd) { ::shutdown(fd, SHUT_RDWR); },
        .release = [](int fd) { ::close(fd); },
    };
}

qint64 WaitingRoom::steadyMs() { return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

WaitingRoom::WaitingRoom(const Rules& rules, Sockets sockets, Clock clock) : rules_(rules), sockets_(std::move(sockets)), clock_(std::move(clock)) {}

WaitingRoom::Admission WaitingRoom::admit(const QString& host, int fd) {
    Admission a;
    std::lock_guard<std::mutex> g(m_);
    const qint64 now = clock_();
    const auto full = [&] { return open_ - int(closing_.size()) >= rules_.maxConnections; };
    if (full() || waiting_.size() >= rules_.maxBeforeLogin) {
        a.closed = makeRoomLocked(host, now);
        if (!a.closed) {
            // No party may be closed for this one: an address without any party before log-in still
            // comes in while the total allows; one with a party, on its word, a few at a time. A
            // connection on its word still without its hello past its grace gives way to another of
            // its address on its word, and at the total to any newcomer that may come in (a place
            // beyond the budget frees a place beyond the budget only).
            const bool hasParty = perHost_.value(host) > 0;
            if (hasParty && onWord_.value(host) >= kOnWordPerAddress) a.closed = closeStrangerLocked(now, host);
            if (!a.closed && full() && (!hasParty || onWord_.value(host) < kOnWordPerAddress)) a.closed = closeStrangerLocked(now, QString());
            if (full() || (hasParty && onWord_.value(host) >= kOnWordPerAddress)) {
                a.open = open_;
                return a;
            }
            if (hasParty)
                a.onWord = true;
            else
                a.beyondBudget = true;
        }
    }
    a.id = ++next_;
    waiting_.insert(a.id, Entry{host, fd, now, now, -1, false, a.onWord ? 0 : a.id});
    if (a.onWord) {
        ++onWord_[host];
    } else {
        parties_.insert(a.id, Party{host, QString(), {a.id}});
        ++perHost_[host];
    }
    a.open = ++open_;
    return a;
}

bool WaitingRoom::mayCloseLocked(const Entry& e, qint64 now) const {
    return now - e.accepted >= rules_.graceMs && !e.callWhole && (e.callSince < 0 || now - e.callSince >= rules_.graceMs);
}

std::optional<WaitingRoom::Closed> WaitingRoom::closeStrangerLocked(qint64 now, const QString& host) {
    QHash<quint64, Entry>::iterator stranger = waiting_.end();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it)
        if (it->party == 0 && (host.isEmpty() || it->host == host) && mayCloseLocked(*it, now) &&
            (stranger == waiting_.end() || it->lastByte < stranger->lastByte || (it->lastByte == stranger->lastByte && it.key() < stranger.key())) &&
            !sockets_.unread(it->fd))
            stranger = it;
    if (stranger == waiting_.end()) return std::nullopt;
    const Closed closed{stranger->host, 1, now - stranger->accepted, now - stranger->lastByte};
    sockets_.shutDown(stranger->fd);
    closing_.insert(stranger.key());
    leaveLocked(stranger);
    return closed;
}

std::optional<WaitingRoom::Closed> WaitingRoom::makeRoomLocked(const QString& host, qint64 now) {
    const int mine = perHost_.value(host);
    struct Candidate {
        QHash<quint64, Party>::iterator it;
        int held;
        qint64 lastByte;
    };
    std::vector<Candidate> candidates;
    for (auto it = parties_.begin(); it != parties_.end(); ++it) {
        const int held = perHost_.value(it->host);
        if (held < mine + 2) continue;
        qint64 lastByte = 0;
        bool may = true;
        for (quint64 id : std::as_const(it->members)) {
            const Entry& e = waiting_[id];
            may = may && mayCloseLocked(e, now);
            lastByte = std::max(lastByte, e.lastByte);
        }
        if (may) candidates.push_back({it, held, lastByte});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.held != b.held) return a.held > b.held;
        if (a.lastByte != b.lastByte) return a.lastByte < b.lastByte;
        return a.it.key() < b.it.key();
    });
    for (const Candidate& c : candidates) {
        // Bytes waiting unread are a call (or a handshake) that has come: the connection is not idle.
        const QList<quint64> members = c.it->members;
        if (std::any_of(members.begin(), members.end(), [&](quint64 id) { return sockets_.unread(waiting_[id].fd); })) continue;
        Closed closed{c.it->host, int(members.size()), 0, now - c.lastByte};
        for (quint64 id : members) {
            const auto e = waiting_.find(id);
            closed.openMs = std::max(closed.openMs, now - e->accepted);
            sockets_.shutDown(e->fd);
            closing_.insert(id);
            leaveLocked(e);
        }
        return closed;
    }
    return std::nullopt;
}

void WaitingRoom::leaveLocked(QHash<quint64, Entry>::iterator it) {
    sockets_.release(it->fd);
    if (it->party == 0) {
        const auto w = onWord_.find(it->host);
        if (w != onWord_.end() && --*w <= 0) onWord_.erase(w);
    } else if (const auto p = parties_.find(it->party); p != parties_.end()) {
        p->members.removeOne(it.key());
        if (p->members.isEmpty()) {
            const auto h = perHost_.find(p->host);
            if (h != perHost_.end() && --*h <= 0) perHost_.erase(h);
            if (!p->session.isEmpty() && bySession_.value(p->session) == p.key()) bySession_.remove(p->session);
            parties_.erase(p);
        }
    }
    waiting_.erase(it);
}

WaitingRoom::Hello WaitingRoom::hello(quint64 id, const QString& session, bool userIn) {
    std::lock_guard<std::mutex> g(m_);
    const auto it = waiting_.find(id);
    if (it == waiting_.end()) return closing_.contains(id) ? Hello::Refused : Hello::LoggedIn;
    it->lastByte = clock_();
    if (userIn) {
        leaveLocked(it);
        return Hello::LoggedIn;
    }
    const auto in = parties_.find(bySession_.value(session));
    const bool place = !session.isEmpty() && in != parties_.end() && in.key() != it->party && in->members.size() < kPerSession;
    if (it->party == 0) {
        if (!place) {
            leaveLocked(it);
            return Hello::Refused;
        }
        const auto w = onWord_.find(it->host);
        if (w != onWord_.end() && --*w <= 0) onWord_.erase(w);
        it->party = in.key();
        in->members.push_back(id);
        return Hello::Joined;
    }
    if (place) {
        // Its own party (itself alone so far) gives way to the session's.
        const auto own = parties_.find(it->party);
        const auto h = perHost_.find(own->host);
        if (h != perHost_.end() && --*h <= 0) perHost_.erase(h);
        parties_.erase(own);
        it->party = in.key();
        in->members.push_back(id);
        return Hello::Joined;
    }
    if (!session.isEmpty() && in == parties_.end()) {
        Party& own = parties_[it->party];
        own.session = session;
        bySession_.insert(session, it->party);
    }
    return Hello::OwnParty;
}

bool WaitingRoom::touchLocked(quint64 id, qint64 now) {
    const auto it = waiting_.find(id);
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
    it->callSince = -1;
    it->callWhole = false;
}

void WaitingRoom::loggedIn(quint64 id) {
    std::lock_guard<std::mutex> g(m_);
    const auto it = waiting_.find(id);
    if (it == waiting_.end()) return;
    const auto p = parties_.find(it->party);
    if (p == parties_.end()) {
        leaveLocked(it);
        return;
    }
    const QList<quint64> members = p->members;
    for (quint64 member : members) leaveLocked(waiting_.find(member));
}

void WaitingRoom::ended(quint64 id) {
    std::lock_guard<std::mutex> g(m_);
    const auto it = waiting_.find(id);
    if (it != waiting_.end()) leaveLocked(it);
    closing_.remove(id);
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

}  // namespace belq::server
