#pragma once
// What the whole server shares: its options, the account-set store, the sessions, the password-check
// throttle, the connection and frame budgets, the backup quota and the running calls. The network side
// (net/Server.h) owns it; commands read it through CommandContext::server.

#include "core/MemoryTrim.h"
#include "core/Session.h"
#include "core/Throttle.h"
#include "core/WaitingRoom.h"
#include "store/Store.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace belq::server {

class TlsContext;

struct ServerOptions {
    QString dataDir;
    QHostAddress listen = QHostAddress::LocalHost;
    quint16 port = 211;
    bool demo = false;
    bool testHooks = false;
    int ioTimeoutMs = 30000;  // a started frame (or the hello) must arrive whole within this
    int maxConnections = 512;
    int maxPerAddress = 64;                      // connections of one peer address whose session has no user
                                                 // logged in yet (its logged-in clerks are not counted)
    int maxBeforeLogin = 256;                    // connections of all addresses whose session has no user logged
                                                 // in yet; kept below maxConnections, so that a client can always
                                                 // reach its log-in (core/WaitingRoom.h)
    int maxPerUser = 128;                        // connections of one user's sessions together
    qint64 speakGraceMs = 2000;                  // from its accept, a connection is never closed to make room
    qint64 answerBudgetBytes = 512ll << 20;      // memory of the free-SQL answers of all connections together
    int loginTimeoutMs = 60000;                  // after its hello, a session must log its company in within this;
                                                 // then, until a user logs in, a session idle this long loses its
                                                 // connections (the client reconnects into it)
    int idleTimeoutMs = 15 * 60000;              // a session without any call this long loses its connections
                                                 // (the client's heartbeat calls every 20 seconds)
    qint64 maxBufferedBytes = 512ll << 20;       // bytes of large incoming frames held by all connections together
    qint64 maxHelloBytes = 64 * 1024;            // the first frame, and every frame before the company log-in;
                                                 // frames up to this size never draw on the shared budget
    int throttleBaseMs = 100;                    // the first delay after repeated failed password checks
    qint64 executorBoundMs = 5000;               // a batch of the SQL executor still running is stopped and
                                                 // undone after this long (its writes hold the set's writer)
    QString clientMark = QStringLiteral("111");  // the client version the start-up check lets run
};

// What one peer address holds of the large frames being read: at most a quarter of the shared frame
// budget.
struct AddressUse {
    qint64 buffered = 0;
};

struct ServerContext {
    explicit ServerContext(const ServerOptions& o)
        : options(o),
          store(o.dataDir),
          throttle(o.throttleBaseMs),
          room({.maxConnections = o.maxConnections,
                .maxBeforeLogin = o.maxBeforeLogin,
                .perAddress = o.maxPerAddress,
                .perUser = o.maxPerUser,
                .graceMs = o.speakGraceMs}) {}
    ServerOptions options;
    Store store;
    SessionRegistry sessions;
    LoginThrottle throttle;
    // The connections open, those before log-in, and the room a new one finds (core/WaitingRoom.h); a
    // user's log-in (bindSession) takes its share there.
    mutable WaitingRoom room;
    // Threads telling refused connections why (bounded: beyond, a refused connection is closed at once).
    std::atomic<int> refusing{0};
    // Gives the memory of ended connections back to the system, on a thread of its own (started by
    // AppServer::start).
    MemoryTrimmer trimmer;
    std::atomic<qint64> buffered{0};
    mutable std::mutex addressMutex;
    QHash<QString, AddressUse> addresses;
    // The TLS context every connection is served through (set before listening).
    std::shared_ptr<TlsContext> tls;
    // Calls being served; once stopping, no new call starts (beginCall / stopCalls).
    std::mutex callMutex;
    std::condition_variable callsDone;
    int calls = 0;
    bool stopping = false;
};

}  // namespace belq::server
