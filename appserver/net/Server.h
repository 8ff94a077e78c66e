#pragma once
// The TCP side: one thread per connection with blocking reads under deadlines, the hello that picks
// one of the two server objects, and the dispatch of calls by method name.

#include "net/Session.h"
#include "net/Throttle.h"
#include "net/Tls.h"
#include "store/Store.h"

#include <QHostAddress>
#include <QSet>
#include <QSocketNotifier>
#include <QTcpServer>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace belq::server {

struct ServerOptions {
    QString dataDir;
    QHostAddress listen = QHostAddress::LocalHost;
    quint16 port = 211;
    bool demo = false;
    bool testHooks = false;
    int ioTimeoutMs = 30000;               // a started frame (or the hello) must arrive whole within this
    int maxConnections = 512;
    int maxPerAddress = 64;                // connections open from one peer address
    int maxBeforeLogin = 256;              // connections of all addresses whose session has not logged its
                                           // company in yet; kept below maxConnections, so that a client
                                           // can always reach its log-in
    qint64 answerBudgetBytes = 512ll << 20;  // memory of the free-SQL answers of all connections together
    int loginTimeoutMs = 60000;            // after its hello, a session must log its company in within this
    int idleTimeoutMs = 15 * 60000;        // a session without any call this long loses its connections
                                           // (the client's heartbeat calls every 20 seconds)
    qint64 maxBufferedBytes = 512ll << 20; // bytes of large incoming frames held by all connections together
    qint64 maxHelloBytes = 64 * 1024;      // the first frame, and every frame before the company log-in;
                                           // frames up to this size never draw on the shared budget
    int throttleBaseMs = 100;              // the first delay after repeated failed password checks
    int backupsPerHour = 10;               // manual backups of one company within an hour
    QString clientMark = QStringLiteral("111");   // the client version the start-up check lets run
};

// What one peer address holds: its open connections and its large frames being read. One address may
// hold at most a quarter of the shared frame budget.
struct AddressUse {
    int connections = 0;
    qint64 buffered = 0;
};

// A connection whose session has not logged its company in yet. When the connections before log-in
// reach their budget, or all connections the total, the one silent longest (by its last frame) is
// closed to make room for the new one: a duplicate of its socket shuts it down, so its own thread sees
// the end and gives its slot back.
struct WaitingConnection {
    int shutdownFd = -1;
    qint64 lastFrame = 0;   // msecs since the epoch
    QString host;
};

struct ServerContext {
    explicit ServerContext(const ServerOptions& o) : options(o), store(o.dataDir), throttle(o.throttleBaseMs) {}
    ServerOptions options;
    Store store;
    SessionRegistry sessions;
    LoginThrottle throttle;
    std::atomic<int> connections{0};
    std::atomic<qint64> buffered{0};
    mutable std::mutex addressMutex;
    QHash<QString, AddressUse> addresses;
    // Connections before log-in by their number; those closed to make room whose threads still run.
    mutable std::mutex waitingMutex;
    QHash<quint64, WaitingConnection> waiting;
    QSet<quint64> makingRoom;
    quint64 nextConnection = 0;
    // Manual backups per company in the current hour (company IDX -> times, msecs since the epoch).
    mutable std::mutex backupMutex;
    mutable QHash<int, QList<qint64>> backupTimes;
    // The TLS context every connection is served through (set before listening).
    std::shared_ptr<TlsContext> tls;
    // Calls being served; once stopping, no new call starts (beginCall / stopCalls).
    std::mutex callMutex;
    std::condition_variable callsDone;
    int calls = 0;
    bool stopping = false;
};

// A call starts only while the server is not stopping; every started call ends with endCall.
bool beginCall(ServerContext& ctx);
void endCall(ServerContext& ctx);
// Refuses new calls and waits up to waitMs for the running ones; answers how many still run.
int stopCalls(ServerContext& ctx, int waitMs);

constexpr const char* kMainObject = "ServerBelq.ServerRDataModule";
constexpr const char* kMainGuid = "{E4DB460D-1D71-48F7-9498-B2B84F404F6D}";
constexpr const char* kQueryObject = "QueryMethod.QueryMethodServer";
constexpr const char* kQueryGuid = "{3DDEDFD0-7612-47AA-88D7-521FC542431F}";

class AppServer : public QTcpServer {
    Q_OBJECT
public:
    explicit AppServer(ServerContext& ctx, QObject* parent = nullptr) : QTcpServer(parent), ctx_(ctx) {}

    // Listens and accepts the connections itself: a failed accept (no descriptor left, ...) waits a
    // delay that doubles up to a second before the next try, instead of being retried at once for
    // ever, and the connections already open are served meanwhile.
    bool start(const QHostAddress& address, quint16 port);
    // Accepts no more connections (the listening socket is closed).
    void stop();

protected:
    void incomingConnection(qintptr fd) override;

private:
    void acceptPending();

    ServerContext& ctx_;
    QSocketNotifier* acceptNotifier_ = nullptr;
    int acceptDelayMs_ = 0;
};

// Serves one accepted socket until it closes (runs on the connection's own thread; closes fd).
// `id` names it among the connections before log-in (0: not counted there).
void serveConnection(ServerContext& ctx, int fd, quint64 id = 0);

// Binds a session's identity from the stored company, account set and user (the test hook and the
// log-in commands). False with a text when one of them does not exist; the session is then unchanged.
bool bindSession(const ServerContext& ctx, DbPool& pool, Session& session, int company, int accountSet, int user, QString* error);

// Writes one line of the server log. Every control character of the line (line breaks included) is
// written escaped as \xNN, so nothing a client sends can forge a line; beyond kLogLinesPerSecond lines
// in one second the rest of that second is counted and reported by one line; a log file (setLogFile)
// is rotated by size into FILE.1, FILE.2, FILE.3.
void logLine(const QString& line);
constexpr int kLogLinesPerSecond = 50;
// Sends the log to a file instead of the error output; false when it cannot be opened.
bool setLogFile(const QString& path, qint64 maxBytes);
// The line as it is written (escaped).
QString escapeLogText(const QString& text);

}  // namespace belq::server
