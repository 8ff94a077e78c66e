#pragma once
// The connections whose session has no user logged in yet (the company's log-in alone does not count:
// every clerk knows the company password), and the room a new connection finds among them and among all
// connections, so that one client's connections cannot keep the others out.
//
// When the connections before log-in are at their budget, or all connections at the total, a new one
// closes one that waits before log-in:
// - never one in its first moments: for `graceMs` from its accept a connection has its chance to speak;
// - never one whose call has come whole (a log-in whose credentials have arrived) until it is answered,
//   nor one with bytes unread in its socket, nor one whose call began to come within `graceMs`;
// - of the address that holds the most connections before log-in, and only when that address holds at
//   least two more than the new one's, so that closing one to let another in always evens the addresses
//   out: one address's connections never close each other over and over, and an address that holds
//   one connection before log-in is never closed for another;
// - within that address, the one idle the longest (since its last byte).
// When none may be closed, a new connection from an address that holds none before log-in still comes
// in beyond the budget (not beyond the total); any other is refused.
//
// The room is shared by the accepting thread and the connections' threads; every call takes its lock.
// The sockets and the clock are the network side's (systemSockets, steadyMs); tests put their own.

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace belq::server {

class WaitingRoom {
public:
    struct Rules {
        int maxConnections = 512;  // connections open at once
        int maxBeforeLogin = 256;  // connections whose session has no user logged in
        qint64 graceMs = 2000;     // from its accept, a connection is never closed to make room
    };
    // What the room does with the sockets: whether bytes wait unread on one, shutting one down (its
    // thread sees the end and leaves, ended()), and closing the room's own duplicate of one.
    struct Sockets {
        std::function<bool(int fd)> unread;
        std::function<void(int fd)> shutDown;
        std::function<void(int fd)> release;
    };
    static Sockets systemSockets();
    // Milliseconds of a clock that never goes back.
    using Clock = std::function<qint64()>;
    static qint64 steadyMs();

    explicit WaitingRoom(const Rules& rules, Sockets sockets = systemSockets(), Clock clock = &steadyMs);

    // A connection closed to let another in.
    struct Closed {
        QString host;
        qint64 openMs = 0;  // since its accept
        qint64 idleMs = 0;  // since its last byte
    };
    struct Admission {
        quint64 id = 0;             // the new connection's number; 0: no room, it is refused
        bool beyondBudget = false;  // came in beyond the budget before log-in
        std::optional<Closed> closed;
        int open = 0;  // connections open afterwards
    };
    // A new connection from `host`; `fd` is the room's own duplicate of its socket, which it shuts
    // down to close the connection and releases when the connection leaves the room. When refused, the
    // caller closes both.
    Admission admit(const QString& host, int fd);

    // What the connection's thread saw. Each of spoke, callBegins and callArrived answers false once
    // the connection was closed to make room (the thread ends it).
    bool spoke(quint64 id);        // bytes came (the TLS handshake, the hello)
    bool callBegins(quint64 id);   // the first bytes of a call came
    bool callArrived(quint64 id);  // the call came whole: not closed for room until answered
    void answered(quint64 id);     // its call answered (or refused), the session still logged out
    void loggedIn(quint64 id);     // a user logged in: it leaves the room and is never closed for room
    void ended(quint64 id);        // the connection's thread ends (also one closed for room)

    int open() const;
    int waiting() const;

private:
    struct Entry {
        QString host;
        int fd = -1;
        qint64 accepted = 0;
        qint64 lastByte = 0;
        qint64 callSince = -1;  // the first bytes of a call came (-1: none on its way)
        bool callWhole = false;
    };
    std::optional<Closed> makeRoomLocked(const QString& host, qint64 now);
    bool touchLocked(quint64 id, qint64 now);
    void leaveLocked(QHash<quint64, Entry>::iterator it);

    const Rules rules_;
    const Sockets sockets_;
    const Clock clock_;
    mutable std::mutex m_;
    QHash<quint64, Entry> waiting_;
    QHash<QString, int> perHost_;  // connections before log-in by address
    QSet<quint64> closing_;        // closed for room, their threads still ending
    int open_ = 0;                 // admitted and not ended
    quint64 next_ = 0;
};

}  // namespace belq::server
