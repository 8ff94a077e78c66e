#pragma once
// The TCP side: one thread per connection with blocking reads under deadlines, the hello that picks
// one of the two server objects, and the dispatch of calls by method name.

#include "core/Log.h"
#include "core/ServerContext.h"
#include "net/Tls.h"

#include <QHostAddress>
#include <QSet>
#include <QSocketNotifier>
#include <QTcpServer>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace belq::server {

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
    // ever, and the connections already open are served meanwhile. A connection accepted with no
    // descriptor left for its place in the room waits the same way, accepting paused, and is taken
    // once one is free (the connections that ended meanwhile, their clients gone, gave theirs back):
    // a client is never turned away for a descriptor that the server is about to have again.
    bool start(const QHostAddress& address, quint16 port);
    // Accepts no more connections (the listening socket is closed; one waiting for a descriptor too).
    void stop();

protected:
    void incomingConnection(qintptr fd) override;

private:
    void acceptPending();
    // Takes an accepted socket into the room and serves it, or refuses it; false (with the reason) when
    // no descriptor is left for its place: the socket is then still the caller's.
    bool takeConnection(int fd, QString* noDescriptor);
    // Pauses accepting for the next delay (doubling up to a second), then accepts again; answers the delay.
    int backOff();

    ServerContext& ctx_;
    QSocketNotifier* acceptNotifier_ = nullptr;
    int acceptDelayMs_ = 0;
    int waitingFd_ = -1;  // accepted, waiting for a descriptor for its place
};

// Serves one accepted socket until it closes (runs on the connection's own thread; closes fd).
// `id` names it among the connections before log-in (0: not counted there).
void serveConnection(ServerContext& ctx, int fd, quint64 id = 0);
// Refuses an accepted socket with `text`, the reply to its hello that the client shows, on a thread of
// its own (a few at once; beyond, the socket is closed at once). Closes fd.
void refuseConnection(ServerContext& ctx, int fd, const QString& text);

}  // namespace belq::server
