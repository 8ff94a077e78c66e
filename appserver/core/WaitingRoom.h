#pragma once
// The connections whose session has no user logged in yet (the company's log-in alone does not count:
// every clerk knows the company password), and the room a new connection finds among them and among all
// connections, so that one client's connections cannot keep the others out.
//
// The room counts parties, not connections: a client opens both server objects before its user logs
// in (the query object, then the main object presenting the session the first one was issued), and
// the two are one party, its session's. A connection is a party of its own until its hello names a
// session; a session's later connection then joins the party already in, up to kPerSession
// connections (the client's two): a session id is the server's, 128 random bits that nobody else can
// present, and a flood that presents one session on many connections gains no more than that, its
// further connections staying parties of their own.
//
// When the connections before log-in are at their budget, or all connections at the total, a new one
// closes a party that waits before log-in, all its connections at once (half a client is of no use):
// - never one with a connection in its first moments: for `graceMs` from its accept a connection has
//   its chance to speak;
// - never one with a call come whole (a log-in whose credentials have arrived) until it is answered,
//   nor one with bytes unread in a socket, nor one with a call that began to come within `graceMs`;
// - of the address that holds the most parties before log-in, and only when that address holds at
//   least two more than the new one's, so that closing one to let another in always evens the addresses
//   out: one address's parties never close each other over and over, and an address that holds one
//   party before log-in (a client and its two connections) is never closed for another;
// - within that address, the party idle the longest (since the last byte of any of its connections).
// When none may be closed, a new connection from an address that holds no party before log-in still
// comes in beyond the budget (not beyond the total). One from an address that holds some comes in on
// its word, beyond the budget and within the total, at most kOnWordPerAddress of an address at a
// time: it may be a client's second connection, which joins its session at its hello; if its hello
// names no party in the room with a place left, it is refused there (hello). Any other is refused.
// A connection on its word still without its hello past its grace (idle the longest first, not with
// bytes unread) gives way to a newcomer of its address on its word, and at the total to any newcomer
// that may come in: a place beyond the budget frees only a place beyond the budget.
//
// The room is shared by the accepting thread and the connections' threads; every call takes its lock.
// The sockets and the clock are the network side's (systemSockets, steadyMs); tests put their own.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace belq::server {

class WaitingRoom {
public:
    // Connections of one session that count as one party before log-in: the client's main and query
    // connections.
    static constexpr int kPerSession = 2;
    // Connections of one address let in on their word at a time.
    static constexpr int kOnWordPerAddress = 2;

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

    // A party closed to let another in.
    struct Closed {
        QString host;
        int connections = 0;
        qint64 openMs = 0;  // since its first accept
        qint64 idleMs = 0;  // since its last byte
    };
    struct Admission {
        quint64 id = 0;             // the new connection's number; 0: no room, it is refused
        bool beyondBudget = false;  // came in beyond the budget before log-in
        bool onWord = false;        // came in to show at its hello that its session is already in
        std::optional<Closed> closed;
        int open = 0;  // connections open afterwards
    };
    // A new connection from `host`; `fd` is the room's own duplicate of its socket, which it shuts
    // down to close the connection and releases when the connection leaves the room. When refused, the
    // caller closes both.
    Admission admit(const QString& host, int fd);

    // The connection's hello named `session` (the server's id, issued or kept); `userIn`: a user has
    // logged in on it.
    enum class Hello {
        OwnParty,  // counts as a party of its own (the session's first, or one past kPerSession)
        Joined,    // counts with its session's party already in the room
        LoggedIn,  // left the room: its session's user has logged in
        Refused,   // came on its word and its session has no place in the room: the thread ends it
    };
    Hello hello(quint64 id, const QString& session, bool userIn);

    // What the connection's thread saw. Each of spoke, callBegins and callArrived answers false once
    // the connection was closed to make room (the thread ends it).
    bool spoke(quint64 id);        // bytes came (the TLS handshake, the hello)
    bool callBegins(quint64 id);   // the first bytes of a call came
    bool callArrived(quint64 id);  // the call came whole: not closed for room until answered
    void answered(quint64 id);     // its call answered (or refused), the session still logged out
    // A user logged in on its session: its party leaves the room, every connection of it, and is never
    // closed for room.
    void loggedIn(quint64 id);
    void ended(quint64 id);  // the connection's thread ends (also one closed for room)

    int open() const;
    int waiting() const;  // connections before log-in
    int parties() const;  // parties before log-in

private:
    struct Entry {
        QString host;
        int fd = -1;
        qint64 accepted = 0;
        qint64 lastByte = 0;
        qint64 callSince = -1;  // the first bytes of a call came (-1: none on its way)
        bool callWhole = false;
        quint64 party = 0;  // 0: on its word, in no party yet
    };
    struct Party {
        QString host;
        QString session;  // empty until its first connection's hello
        QList<quint64> members;
    };
    std::optional<Closed> makeRoomLocked(const QString& host, qint64 now);
    // Closes the connection on its word (of `host`; empty: of any address) past its grace, idle the longest.
    std::optional<Closed> closeStrangerLocked(qint64 now, const QString& host);
    bool mayCloseLocked(const Entry& e, qint64 now) const;
    bool touchLocked(quint64 id, qint64 now);
    void leaveLocked(QHash<quint64, Entry>::iterator it);

    const Rules rules_;
    const Sockets sockets_;
    const Clock clock_;
    mutable std::mutex m_;
    QHash<quint64, Entry> waiting_;
    QHash<quint64, Party> parties_;      // by the number of the connection that opened it
    QHash<QString, quint64> bySession_;  // a session's party in the room
    QHash<QString, int> perHost_;        // parties before log-in by address
    QHash<QString, int> onWord_;         // connections on their word by address
    QSet<quint64> closing_;              // closed for room, their threads still ending
    int open_ = 0;                       // admitted and not ended
    quint64 next_ = 0;
};

}  // namespace belq::server
