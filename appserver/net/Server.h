#pragma once
// The TCP side: one thread per connection with blocking reads under deadlines, the hello that picks
// one of the two server objects, and the dispatch of calls by method name.

#include "net/Session.h"
#include "store/Store.h"

#include <QHostAddress>
#include <QTcpServer>

#include <atomic>

namespace belq::server {

struct ServerOptions {
    QString dataDir;
    QHostAddress listen = QHostAddress::LocalHost;
    quint16 port = 211;
    bool demo = false;
    bool testHooks = false;
    int ioTimeoutMs = 30000;               // a started frame (or the hello) must arrive whole within this
    int maxConnections = 512;
    qint64 maxBufferedBytes = 512ll << 20; // bytes of incoming frames held by all connections together
    qint64 maxHelloBytes = 64 * 1024;      // the first frame of a connection
    QString clientMark = QStringLiteral("111");   // the client version the start-up check lets run
};

struct ServerContext {
    explicit ServerContext(const ServerOptions& o) : options(o), store(o.dataDir) {}
    ServerOptions options;
    Store store;
    SessionRegistry sessions;
    std::atomic<int> connections{0};
    std::atomic<qint64> buffered{0};
};

constexpr const char* kMainObject = "ServerBelq.ServerRDataModule";
constexpr const char* kMainGuid = "{E4DB460D-1D71-48F7-9498-B2B84F404F6D}";
constexpr const char* kQueryObject = "QueryMethod.QueryMethodServer";
constexpr const char* kQueryGuid = "{3DDEDFD0-7612-47AA-88D7-521FC542431F}";

class AppServer : public QTcpServer {
    Q_OBJECT
public:
    explicit AppServer(ServerContext& ctx, QObject* parent = nullptr) : QTcpServer(parent), ctx_(ctx) {}

protected:
    void incomingConnection(qintptr fd) override;

private:
    ServerContext& ctx_;
};

// Serves one accepted socket until it closes (runs on the connection's own thread; closes fd).
void serveConnection(ServerContext& ctx, int fd);

// Binds a session's identity from the stored company, account set and user (the test hook and the
// log-in commands). False with a text when one of them does not exist; the session is then unchanged.
bool bindSession(const ServerContext& ctx, DbPool& pool, Session& session, int company, int accountSet, int user, QString* error);

void logLine(const QString& line);

}  // namespace belq::server
