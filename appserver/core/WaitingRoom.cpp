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
            // No connection may be closed for this one: an address without any connection before log-in
            // still comes in while the total allows.
            if (full() || perHost_.value(host) > 0) {
                a.open = open_;
                return a;
            }
            a.beyondBudget = true;
        }
    }
    a.id = ++next_;
    waiting_.insert(a.id, Entry{host, fd, now, now, -1, false});
    ++perHost_[host];
    a.open = ++open_;
    return a;
}

std::optional<WaitingRoom::Closed> WaitingRoom::makeRoomLocked(const QString& host, qint64 now) {
    const int mine = perHost_.value(host);
    struct Candidate {
        QHash<quint64, Entry>::iterator it;
        int held;
    };
    std::vector<Candidate> candidates;
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        const Entry& e = *it;
        if (now - e.accepted < rules_.graceMs || e.callWhole || (e.callSince >= 0 && now - e.callSince < rules_.graceMs)) continue;
        const int held = perHost_.value(e.host);
        if (held >= mine + 2) candidates.push_back({it, held});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.held != b.held) return a.held > b.held;
        if (a.it->lastByte != b.it->lastByte) return a.it->lastByte < b.it->lastByte;
        return a.it.key() < b.it.key();
    });
    for (const Candidate& c : candidates) {
        // Bytes waiting unread are a call (or a handshake) that has come: the connection is not idle.
        if (sockets_.unread(c.it->fd)) continue;
        const Closed closed{c.it->host, now - c.it->accepted, now - c.it->lastByte};
        sockets_.shutDown(c.it->fd);
        closing_.insert(c.it.key());
        leaveLocked(c.it);
        return closed;
    }
    return std::nullopt;
}

void WaitingRoom::leaveLocked(QHash<quint64, Entry>::iterator it) {
    sockets_.release(it->fd);
    const auto h = perHost_.find(it->host);
    if (h != perHost_.end() && --*h <= 0) perHost_.erase(h);
    waiting_.erase(it);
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
    if (it != waiting_.end()) leaveLocked(it);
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

}  // namespace belq::server
