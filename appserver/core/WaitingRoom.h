#pragma once
// The places of the server: every connection open, the connections whose session has no user logged in
// yet (the company's log-in alone does not count: every clerk knows the company password), and the room a
// new connection finds among them, so that one client's, one address's or one user's connections cannot
// keep the others out.
//
// A session holds the connections its client opens and no more: one of each server object (the query
// object and the main object). A later connection of a session to an object it already holds takes the
// place of the earlier one, which is shut down (a client that lost its network reconnects into its places
// while the server still holds the dead ones). One user's sessions together hold at most `perUser`
// connections, counted two for each session that holds any: a log-in or a reconnect beyond that is
// refused with the reason.
//
// Before log-in the room counts parties, not connections: a client opens both server objects before its
// user logs in (the query object, then the main object presenting the session the first one was issued),
// and the two are one party, its session's. A connection is a party of its own until its hello names a
// session; a session's later connection then joins the party already in.
//
// What one address holds before log-in is bounded (`perAddress` connections); what its logged-in clerks
// hold is not (an office behind one address works). At its bound a newcomer of the address comes in on
// its word: at its hello it joins its session's party, or becomes a party of its own while its address
// holds fewer than kTogether more (the colleagues of a machine that holds the address's share log in),
// or takes the place of its address's party idle the longest (idle for the grace and kOwnIdleMs at
// least), or it is refused with the reason.
//
// When the connections before log-in are at their budget, or all connections at the total, a new one
// closes a party that waits before log-in, all its connections at once (half a client is of no use):
// - never one with a connection in its first moments: for `graceMs` from its accept a connection has
//   its chance to speak;
// - never one with a call come whole (a log-in whose credentials have arrived) until it is answered,
//   nor one with bytes unread in a socket, nor one with a call that began to come within `graceMs`;
// - of the address that holds the most parties before log-in, and only when that address holds at
//   least two more than the new one's, so that closing one to let another in evens the addresses out;
// - within that address, the party idle the longest (since the last byte of any of its connections).
// An address one of whose parties was closed for room closes none of another's for `graceMs`, so that
// the connections of a flood never close each other in a chain. When none may be closed, a new
// connection of an address that holds fewer than kTogether connections before log-in comes in beyond the
// budget (not beyond the total): the clerks of one office log in together. At the total, a newcomer of
// an address that holds no party closes the party that has waited the longest since its accept, whatever
// its address. Otherwise one comes in on its word (kOnWordPerAddress of an address at a time, at the
// total only where a party of an address holding more than its own may make room for it): it may be a
// client's second connection, which joins its session at its hello; if its hello names no party in the
// room with a place left, it becomes a party of its own where the budget allows (or its address holds
// fewer than kTogether), takes the place of its address's idlest party when its address is past its share
// and kTogether more, or is refused (hello). Any other is refused. A connection on its word still
// without its hello past its grace gives way to a newcomer of its address on its word.
//
// A connection refused, or gone, leaves the room at once (ended), before its answer is sent, so that a
// client retrying at once finds its place.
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
    // Connections of one session: the client's main and query connections.
    static constexpr int kPerSession = 2;
    // Connections of one address let in on their word at a time.
    static constexpr int kOnWordPerAddress = 4;
    // Connections before log-in below which an address comes in beyond the budget (four clerks of one
    // office logging in at once, two connections each).
    static constexpr int kTogether = 8;
    // Idle at least this long (and the grace), a party of an address at its share gives way to a newcomer
    // of the address: one address's connections never replace each other faster.
    static constexpr qint64 kOwnIdleMs = 1000;

    // The descriptors the rules are kept within: each connection takes its socket and the room's
    // duplicate of it, and the handles of its session's work (the system database and an account set,
    // each a file and its write-ahead log); the process keeps some for itself (the listening socket, the
    // log, the account sets' writers and report readers, backups, uploads).
    static constexpr int kDescriptorsPerConnection = 6;
    static constexpr int kDescriptorsKept = 64;
    // The connections an open-file limit of `openFiles` holds (at least 2, a session's).
    static int connectionsWithin(qint64 openFiles) {
        return int(qBound(qint64(kPerSession), (openFiles - kDescriptorsKept) / kDescriptorsPerConnection, qint64(1000000)));
    }

    struct Rules {
        int maxConnections = 512;  // connections open at once
        int maxBeforeLogin = 256;  // connections whose session has no user logged in
        int perAddress = 64;       // connections of one address whose session has no user logged in
        int perUser = 128;         // connections of one user's sessions together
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

    // Why a connection was refused, in the words the client shows.
    static QString fullText();
    QString addressText() const;
    QString userText() const;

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
        int open = 0;     // connections open afterwards
        QString refusal;  // when refused: why, in the client's words
    };
    // A new connection from `host`; `fd` is the room's own duplicate of its socket, which it shuts
    // down to close the connection and releases when the connection ends. When refused, the caller
    // closes both.
    Admission admit(const QString& host, int fd);

    // The server objects a connection serves.
    enum class Object { Query, Main };
    // The connection's hello named `session` (the server's id, issued or kept) for `object`; `user`:
    // the key of the user logged in on the session (empty: none).
    enum class Hello {
        OwnParty,  // counts as a party of its own (the session's first, or one on its word let in)
        Joined,    // counts with its session's party already in the room
        LoggedIn,  // left the room: its session's user has logged in
        Refused,   // no place for it: it has left the room; the thread answers `refusal` and ends it
    };
    Hello hello(quint64 id, const QString& session, Object object, const QString& user, QString* refusal = nullptr);
    // A user logs in on `session`: false (with the reason) when the user's sessions hold their share.
    bool logIn(const QString& session, const QString& user, QString* refusal);

    // What the connection's thread saw. Each of spoke, callBegins and callArrived answers false once
    // the connection was closed to make room (the thread ends it).
    bool spoke(quint64 id);        // bytes came (the TLS handshake, the hello)
    bool callBegins(quint64 id);   // the first bytes of a call came
    bool callArrived(quint64 id);  // the call came whole: not closed for room until answered
    void answered(quint64 id);     // its call answered (or refused), the session still logged out
    // A user logged in on its session: its party leaves the room, every connection of it, and is never
    // closed for room.
    void loggedIn(quint64 id);
    // The connection ends, or is refused (also one closed for room); once is enough, later calls do
    // nothing.
    void ended(quint64 id);

    int open() const;
    int waiting() const;                          // connections before log-in
    int parties() const;                          // parties before log-in
    int ofSession(const QString& session) const;  // connections open of the session

private:
    struct Conn {
        QString host;
        int fd = -1;
        QString session;  // empty until its hello
        Object object = Object::Query;
    };
    struct Entry {
        QString host;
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
    bool fullLocked() const;
    bool coolingLocked(const QString& host, qint64 now) const;
    // Closes the idlest party that may go of an address holding at least `atLeast` parties (other than
    // `host`), the address holding the most first.
    std::optional<Closed> makeRoomLocked(const QString& host, int atLeast, qint64 now);
    // Closes the party that may go waiting the longest since its accept, whatever its address.
    std::optional<Closed> closeLongestWaitingLocked(qint64 now);
    // Closes the party of `host` idle the longest, for the grace at least, other than `except`.
    std::optional<Closed> closeOwnLocked(const QString& host, quint64 except, qint64 now);
    // Closes the connection on its word of `host` past its grace, idle the longest.
    std::optional<Closed> closeStrangerLocked(qint64 now, const QString& host);
    std::optional<Closed> closePartyLocked(quint64 party, qint64 now);
    bool mayCloseLocked(const Entry& e, qint64 now) const;
    bool partyMayCloseLocked(const Party& p, qint64 now, qint64* lastByte, qint64* accepted) const;
    bool touchLocked(quint64 id, qint64 now);
    void leaveLocked(QHash<quint64, Entry>::iterator it);
    void shutLocked(quint64 id);
    int userSessionsLocked(const QString& user, const QString& except) const;

    const Rules rules_;
    const Sockets sockets_;
    const Clock clock_;
    mutable std::mutex m_;
    QHash<quint64, Conn> all_;
    QHash<QString, QList<quint64>> sessionConns_;  // the connections of a session
    QHash<QString, QString> userOf_;               // a session's user, while it holds connections
    QHash<quint64, Entry> waiting_;
    QHash<quint64, Party> parties_;      // by the number of the connection that opened it
    QHash<QString, quint64> bySession_;  // a session's party in the room
    QHash<QString, int> perHost_;        // parties before log-in by address
    QHash<QString, int> waitingHost_;    // connections before log-in by address
    QHash<QString, int> onWord_;         // connections on their word by address
    QHash<QString, qint64> cooling_;     // an address whose party was closed for room, until when
    QSet<quint64> closing_;              // closed for room, their threads still ending
    int open_ = 0;                       // admitted and not ended
    quint64 next_ = 0;
};

}  // namespace belq::server
