#include "Server.h"

#include "Methods.h"
#include "Tls.h"
#include "Wire.h"
#include "core/Command.h"
#include "posting/Posting.h"
#include "posting/UserScope.h"
#include "query/QueryMethods.h"
#include "query/ServiceMethods.h"
#include "store/Packet.h"
#include "store/Passwords.h"
#include "store/Resolver.h"
#include "store/SqlText.h"
#include "store/SqliteHeap.h"
#include "store/WriteQueue.h"
#include "store/WriteScope.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <sodium.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace belq::server {

// ---------------------------------------------------------------- accept

namespace {

// The peer's address and port of a socket ("?" when unknown).
QString peerHost(int fd, int* port) {
    sockaddr_storage ss{};
    socklen_t sl = sizeof ss;
    char host[INET6_ADDRSTRLEN] = "?";
    *port = 0;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &sl) == 0) {
        if (ss.ss_family == AF_INET) {
            auto* a = reinterpret_cast<sockaddr_in*>(&ss);
            inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
            *port = ntohs(a->sin_port);
        } else if (ss.ss_family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
            inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
            *port = ntohs(a->sin6_port);
        }
    }
    return QString::fromLatin1(host);
}

}  // namespace

bool AppServer::start(const QHostAddress& address, quint16 port) {
    // Connections the system completes before they are accepted: a burst of hundreds at once (a flood,
    // every client of an office after a restart) waits there instead of losing its first packets and
    // retrying them a second later. The system caps it (net.core.somaxconn).
    setListenBacklogSize(4096);
    if (!listen(address, port)) return false;
    // Memory the ended connections' threads left free within the allocator's arenas goes back to the
    // system within a second of their end, on the trimmer's thread: accepting never waits for it.
    ctx_.trimmer.start();
    // Qt's own accepting treats a lack of descriptors as a passing error once another one was seen,
    // and retries it at once for ever.
    pauseAccepting();
    acceptNotifier_ = new QSocketNotifier(socketDescriptor(), QSocketNotifier::Read, this);
    connect(acceptNotifier_, &QSocketNotifier::activated, this, &AppServer::acceptPending);
    return true;
}

void AppServer::stop() {
    delete acceptNotifier_;
    acceptNotifier_ = nullptr;
    if (waitingFd_ >= 0) ::close(std::exchange(waitingFd_, -1));
    close();
}

int AppServer::backOff() {
    acceptNotifier_->setEnabled(false);
    acceptDelayMs_ = qBound(50, acceptDelayMs_ * 2, 1000);
    // Then the waiting connection first, and what the queue holds: the notifier alone would not call
    // again for a connection already taken from the queue.
    QTimer::singleShot(acceptDelayMs_, this, [this] {
        if (!acceptNotifier_) return;
        acceptNotifier_->setEnabled(true);
        acceptPending();
    });
    return acceptDelayMs_;
}

void AppServer::acceptPending() {
    const auto wait = [this](const QString& noDescriptor) {
        logLine(QStringLiteral("no descriptor left for a connection %1: it waits; trying again in %2 ms").arg(noDescriptor, QString::number(backOff())));
    };
    for (;;) {
        QString noDescriptor;
        if (waitingFd_ >= 0) {
            if (!takeConnection(waitingFd_, &noDescriptor)) return wait(noDescriptor);
            waitingFd_ = -1;
        }
        const int fd = ::accept4(int(socketDescriptor()), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            acceptDelayMs_ = 0;
            ctx_.trimmer.connectionAccepted();
            if (!takeConnection(fd, &noDescriptor)) {
                waitingFd_ = fd;
                return wait(noDescriptor);
            }
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        const QString error = QString::fromLocal8Bit(strerror(errno));
        const int open = ctx_.room.open();
        logLine(QStringLiteral("accepting a connection failed (%1, %2 connections open); trying again in %3 ms").arg(error).arg(open).arg(backOff()));
        return;
    }
}

bool beginCall(ServerContext& ctx) {
    std::lock_guard<std::mutex> g(ctx.callMutex);
    if (ctx.stopping) return false;
    ++ctx.calls;
    return true;
}

void endCall(ServerContext& ctx) {
    std::lock_guard<std::mutex> g(ctx.callMutex);
    if (--ctx.calls == 0) ctx.callsDone.notify_all();
}

int stopCalls(ServerContext& ctx, int waitMs) {
    std::unique_lock<std::mutex> g(ctx.callMutex);
    ctx.stopping = true;
    ctx.callsDone.wait_for(g, std::chrono::milliseconds(waitMs), [&] { return ctx.calls == 0; });
    return ctx.calls;
}

void AppServer::incomingConnection(qintptr fd) {
    // Accepting is the server's own (acceptPending); a socket handed here is taken, or closed when it
    // would have to wait.
    QString noDescriptor;
    if (!takeConnection(int(fd), &noDescriptor)) ::close(int(fd));
}

bool AppServer::takeConnection(int fd, QString* noDescriptor) {
    int port = 0;
    const QString host = peerHost(int(fd), &port);
    // Room for the new connection among all connections and among those before log-in (the room keeps
    // a duplicate of its socket, to shut it down should it have to make room for another).
    const int dup = ::fcntl(int(fd), F_DUPFD_CLOEXEC, 0);
    const int dupError = dup < 0 ? errno : 0;
    if (dupError == EMFILE || dupError == ENFILE) {
        *noDescriptor = QStringLiteral("from %1 (%2, %3 connections open)").arg(host, QString::fromLocal8Bit(strerror(dupError))).arg(ctx_.room.open());
        return false;
    }
    const WaitingRoom::Admission in = dup >= 0 ? ctx_.room.admit(host, dup) : WaitingRoom::Admission{};
    if (in.closed)
        logLine(QStringLiteral("closed %1 connection(s) from %2 before their log-in, open for %3 ms and idle for %4 ms, to make room for one from %5")
                    .arg(in.closed->connections)
                    .arg(in.closed->host)
                    .arg(in.closed->openMs)
                    .arg(in.closed->idleMs)
                    .arg(host));
    if (in.beyondBudget)
        logLine(QStringLiteral("let a connection from %1 in beyond the budget before log-in: none could be closed to make room").arg(host));
    else if (in.onWord)
        logLine(QStringLiteral("let a connection from %1 in on its word: its hello must name a session already in the room, or find a place").arg(host));
    if (in.id == 0) {
        if (dupError)
            logLine(QStringLiteral("refused a connection from %1: its socket could not be duplicated (%2), %3 connections open")
                        .arg(host, QString::fromLocal8Bit(strerror(dupError)))
                        .arg(ctx_.room.open()));
        else
            logLine(QStringLiteral("refused a connection from %1: %2 connections open, %3 before log-in, none of which may be closed for it (%4)")
                        .arg(host)
                        .arg(in.open)
                        .arg(ctx_.room.waiting())
                        .arg(in.refusal));
        if (dup >= 0) ::close(dup);
        refuseConnection(ctx_, int(fd), in.refusal.isEmpty() ? WaitingRoom::fullText() : in.refusal);
        return true;
    }
    const quint64 id = in.id;
    ServerContext* ctx = &ctx_;
    // The connection leaves the room when its thread ends (if it has not already, refused), or at once
    // when no thread can be started for it.
    const auto leave = [ctx, id] {
        ctx->room.ended(id);
        ctx->trimmer.connectionEnded();
    };
    try {
        std::thread([ctx, fd, id, leave] {
            serveConnection(*ctx, int(fd), id);
            leave();
        }).detach();
    } catch (const std::exception& e) {
        // No thread (no memory for its stack or its state, the system's limit of threads): this connection is
        // refused, the others go on.
        leave();
        ::close(int(fd));
        logLine(QStringLiteral("refused a connection from %1: no thread could be started for it (%2), %3 connections open")
                    .arg(host, QString::fromLocal8Bit(e.what()))
                    .arg(ctx_.room.open()));
    }
    return true;
}

// ---------------------------------------------------------------- socket I/O

namespace {

struct Conn {
    ServerContext& ctx;
    int fd;
    QString peer;
    QString host;
    std::shared_ptr<Session> session;
    bool mainObject = false;
    bool marks = false;   // the client's hello announced the unchanged mark
    bool chunks = false;  // the client reads frames in chunks
    bool hints = false;   // and width hints before them
    std::unique_ptr<DbPool> pool;
    std::unique_ptr<TlsStream> tls;
    qsizetype ahead = 0;  // bytes of the reply's frame sent ahead in chunks
    bool broken = false;  // a chunk could not be sent
};

// Waits until the connection has bytes to read (already decrypted ones count); timeoutMs < 0 waits
// forever. False on timeout or error.
bool waitReadable(Conn& c, qint64 timeoutMs) {
    if (c.tls->hasPending()) return true;
    for (;;) {
        pollfd p{c.fd, c.tls->waitEvents(), 0};
        const int r = ::poll(&p, 1, timeoutMs < 0 ? -1 : int(std::min<qint64>(timeoutMs, INT32_MAX)));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

enum class ReadResult { Ok, Closed, Idle, Timeout, TooLarge, Error };

// Reads one frame. The first byte may wait `idleMs` (-1 forever); the rest of the frame must arrive
// within the I/O deadline. The buffer grows with the bytes that really arrive, never ahead of them.
ReadResult readFrame(Conn& c, qint64 idleMs, qint64 limit, QByteArray* payload) {
    unsigned char hdr[4];
    size_t got = 0;
    QElapsedTimer t;
    while (got < 4) {
        const qint64 wait = got == 0 ? idleMs : c.ctx.options.ioTimeoutMs - t.elapsed();
        if (got > 0 && wait <= 0) return ReadResult::Timeout;
        if (!waitReadable(c, wait)) return got == 0 && idleMs >= 0 ? ReadResult::Idle : got == 0 ? ReadResult::Error : ReadResult::Timeout;
        const ssize_t n = c.tls->read(hdr + got, 4 - got);
        if (n == 0) return ReadResult::Closed;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return ReadResult::Error;
        }
        if (got == 0) t.start();
        got += size_t(n);
    }
    const quint32 len = (quint32(hdr[0]) << 24) | (quint32(hdr[1]) << 16) | (quint32(hdr[2]) << 8) | quint32(hdr[3]);
    if (qint64(len) > limit) return ReadResult::TooLarge;
    // The whole frame must arrive in the I/O time plus one second per 256 KiB.
    const qint64 deadline = c.ctx.options.ioTimeoutMs + (qint64(len) >> 18) * 1000;
    // Frames up to the small size never wait for or fail on the budget, so log-ins, heartbeats and
    // ordinary calls go through while others send large frames; a large frame draws on the shared
    // budget, of which one address may hold a quarter.
    const bool large = qint64(len) > c.ctx.options.maxHelloBytes;
    if (large && qint64(len) > c.ctx.options.maxBufferedBytes / 4) return ReadResult::TooLarge;
    struct Budget {
        ServerContext& ctx;
        const QString& host;
        qint64 n = 0;
        ~Budget() {
            if (n == 0) return;
            ctx.buffered -= n;
            std::lock_guard<std::mutex> g(ctx.addressMutex);
            const auto it = ctx.addresses.find(host);
            if (it != ctx.addresses.end() && (it->buffered -= n) <= 0) ctx.addresses.erase(it);
        }
    } budget{c.ctx, c.host};
    payload->clear();
    qint64 have = 0;
    while (have < qint64(len)) {
        const qint64 chunk = std::min<qint64>(qint64(len) - have, 1 << 20);
        if (large) {
            std::lock_guard<std::mutex> g(c.ctx.addressMutex);
            AddressUse& use = c.ctx.addresses[c.host];
            if (use.buffered + chunk > c.ctx.options.maxBufferedBytes / 4) return ReadResult::TooLarge;
            if (c.ctx.buffered.fetch_add(chunk) + chunk > c.ctx.options.maxBufferedBytes) {
                c.ctx.buffered -= chunk;
                return ReadResult::TooLarge;
            }
            use.buffered += chunk;
            budget.n += chunk;
        }
        payload->resize(have + chunk);
        qint64 filled = 0;
        while (filled < chunk) {
            const qint64 left = deadline - t.elapsed();
            if (left <= 0 || !waitReadable(c, left)) return ReadResult::Timeout;
            const ssize_t n = c.tls->read(payload->data() + have + filled, size_t(chunk - filled));
            if (n == 0) return ReadResult::Closed;
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return ReadResult::Error;
            }
            filled += n;
        }
        have += chunk;
    }
    return ReadResult::Ok;
}

// Waits, after a write that answered EAGAIN, until the stream can go on, within four I/O times from t.
bool waitToWrite(Conn& c, const QElapsedTimer& t) {
    const qint64 left = c.ctx.options.ioTimeoutMs * 4 - t.elapsed();
    pollfd p{c.fd, c.tls->waitEvents(), 0};
    return left > 0 && ::poll(&p, 1, int(left)) > 0;
}

bool sendAll(Conn& c, const QByteArray& data) {
    qsizetype done = 0;
    QElapsedTimer t;
    t.start();
    while (done < data.size()) {
        const ssize_t n = c.tls->write(data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && (errno == EINTR)) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitToWrite(c, t)) return false;
            continue;
        }
        return false;
    }
    return true;
}

// Sends what the stream's write buffer still holds.
bool flushAll(Conn& c) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (c.tls->flush() > 0) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!waitToWrite(c, t)) return false;
    }
}

// A large answer's cells go out of the buffer they were written into, not copied into one frame. A reply
// whose cells went ahead ends their chunked frame; any other message first drops the chunks sent.
bool sendMessage(Conn& c, const wire::Message& m) {
    const bool ahead = std::any_of(m.encodedArgs.begin(), m.encodedArgs.end(), [](const auto& e) { return e.second->sentAhead; });
    const qsizetype sentAhead = std::exchange(c.ahead, 0);
    if (c.broken) return false;
    if (ahead && sentAhead == 0) return false;  // never happens: a command marks only cells it sent
    if (!ahead && sentAhead > 0 && !sendAll(c, wire::dropChunk())) return false;
    for (const QByteArray& part : wire::frameMessageParts(m))
        if (!sendAll(c, part)) return false;
    return flushAll(c);
}

// The chunks of a reply's frame sent ahead of it, each at once.
struct ConnCellsAhead final : wire::CellsAhead {
    explicit ConnCellsAhead(Conn& conn) : c(conn) {}
    bool send(const QByteArray& cells, int width) override {
        if (c.broken) return false;
        if (cells.isEmpty()) return true;
        if (cells.size() > wire::kMaxFrame - c.ahead) return false;
        // The first cells of the frame are announced with their width, for a client that reads hints.
        if ((c.hints && c.ahead == 0 && !sendAll(c, wire::widthHint(width))) || !sendAll(c, wire::chunkHead(cells.size())) || !sendAll(c, cells) ||
            !flushAll(c)) {
            c.broken = true;
            return false;
        }
        c.ahead += cells.size();
        return true;
    }
    qsizetype sent() const override { return c.ahead; }
    Conn& c;
};

QString shortSession(const QString& id) { return id.left(8); }

// Whether the peer has closed or reset the connection (bytes of a next call do not count).
bool peerGone(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// ---------------------------------------------------------------- main object

// What holds a caller's work beneath a command's or a query method's handler, on the thread that runs
// it: a narrowed caller's writes to his grants (`narrowOn`, the account set's writer; nullptr when the
// call writes nothing there or its row reaches past the grants), and his copies to what he could load
// (without cost figures unless he sees costs).
struct CallerWrites {
    std::optional<NarrowedWrites> narrowed;
    const CopiesWithoutCosts copies;
    CallerWrites(sqlite3* narrowOn, const Identity& who) : copies(!UserScope(nullptr, who).seesCosts()) {
        if (narrowOn) narrowed.emplace(narrowOn, scopeKeyOf(who));
    }
};

// The session's identity with the user's flags in force now: an administrator's change of LOOKPRICE,
// LOOKOTHERBILL or SYS holds from the user's next call on (the grants are read per call where used).
Identity callerOf(Conn& c, Identity who) {
    // User 1 holds every right and sees everything whatever his flags say.
    if (!who.hasUser() || !who.hasAccount() || who.userIdx == 1) return who;
    try {
        refreshIdentity(c.pool->get(who.databaseName), &who);
    } catch (const DbError&) {
        // The account set cannot be read now: the call itself reports that; no flag is widened.
        who.lookOtherBill = who.lookPrice = who.sysUser = false;
    }
    return who;
}

// Before anything of a call runs on the connection: nothing of the caller it served before stays there
// (the views of another scope, ConnectionScope::keepOnly), so a log-in of another user on the same
// connections (重新登陆) holds for the next call whatever it is, free SQL included. Answers the refusal
// when a view of the one before cannot go; empty when nothing stays. A handle the pool has not opened
// carries no views: nothing is opened for this.
QString keepNothingOfOthers(Conn& c, const Identity& who) {
    if (!who.hasAccount()) return {};
    sqlite3* db = c.pool->opened(who.databaseName);
    if (!db) return {};
    try {
        if (ConnectionScope* s = ConnectionScope::find(db)) s->keepOnly(who.hasUser() ? scopeKeyOf(who) : ScopeKey{});
    } catch (const DbError& e) {
        return e.text();
    }
    return {};
}

wire::Message callMain(Conn& c, const wire::Message& call, const Identity& session) {
    const MainMethod* m = findMainMethod(call.method);
    if (!m || (m->testHook && !c.ctx.options.testHooks)) {
        logLine(QStringLiteral("%1 unknown method %2").arg(c.peer, call.method.left(64)));
        return wire::Message::exception(QStringLiteral("Method '%1' not supported by ServerBelq.ServerRDataModule").arg(call.method.left(64)));
    }
    QString shapeError;
    if (!checkShape(m->name, m->shape, call.args, &shapeError)) {
        logLine(QStringLiteral("%1 %2").arg(c.peer, shapeError));
        return wire::Message::exception(shapeError);
    }
    VariantList args = call.args;
    const Identity who = callerOf(c, session);
    if (const QString kept = keepNothingOfOthers(c, who); !kept.isEmpty()) return wire::Message::exception(kept);

    if (qstrcmp(m->name, "TestBindSession") == 0) {
        QString err;
        if (!bindSession(c.ctx, *c.pool, *c.session, args[0].toInt(), args[1].toInt(), args[2].toInt(), &err)) return wire::Message::exception(err);
        return replyOf(m->shape, call.args, args, {}, c.marks);
    }
    if (qstrcmp(m->name, "TestLastScope") == 0) {
        const unsigned bits = c.session->lastScopeApplied();
        args[0] = Variant(int32_t(bits));
        args[1] = Variant(appliedText(bits));
        return replyOf(m->shape, call.args, args, {}, c.marks);
    }
    if (qstrcmp(m->name, "TestMemoryPeaks") == 0) {
        args[0] = Variant(int64_t(sqliteHeapInUse()));
        args[1] = Variant(int64_t(restartSqliteHeapPeak()));
        args[2] = Variant(int64_t(answerMemoryInUse()));
        args[3] = Variant(int64_t(restartAnswerMemoryPeak()));
        return replyOf(m->shape, call.args, args, {}, c.marks);
    }
    if (qstrcmp(m->name, "TestHoldTrim") == 0) {
        if (args[0].toInt() == 1) c.ctx.trimmer.holdNextTrim();
        const MemoryTrimmer::Count n = c.ctx.trimmer.count();
        args[0] = Variant(int64_t(n.begun));
        args[1] = Variant(int32_t(n.holding ? 1 : n.heldInVain ? 2 : 0));
        return replyOf(m->shape, call.args, args, {}, c.marks);
    }
    if (qstrcmp(m->name, "TestExecSQL") == 0) {
        QString err;
        try {
            if (!who.hasAccount()) return wire::Message::exception(QStringLiteral("no account set"));
            const bool ok = runInTransaction(
                *c.pool, TxOn::Account, true, who.databaseName, [&] { return execTsqlBatch(c.pool->get(who.databaseName), args[0].toString(), &err); }, &err);
            if (!ok) return wire::Message::exception(err);
        } catch (const DbError& e) {
            return wire::Message::exception(e.text());
        }
        return replyOf(m->shape, call.args, args, {}, c.marks);
    }
    if (qstrcmp(m->name, "TestReadSQL") == 0) {
        QString err;
        try {
            if (!who.hasAccount()) return wire::Message::exception(QStringLiteral("no account set"));
            static constexpr Reach kReads = unscoped("test hook");
            const NarrowedReads narrowed(*c.pool, who, kReads, *c.session);
            const bool ok = runInTransaction(
                *c.pool, TxOn::Account, false, who.databaseName,
                [&] {
                    exec(c.pool->get(who.databaseName), args[0].toString());
                    return true;
                },
                &err);
            if (!ok) return wire::Message::exception(err);
        } catch (const DbError& e) {
            return wire::Message::exception(e.text());
        }
        return replyOf(m->shape, call.args, args, {}, c.marks);
    }
    // A log-in that a restore ended: every call that needs the account set says so, and the client
    // returns to the log-in.
    auto endedByRestore = [&] { return !who.hasAccount() && c.session->loginEndedByRestore(); };
    if ((qstrcmp(m->name, "GetDataBySqlStr") == 0 || qstrcmp(m->name, "ServerIfCarried") == 0) && endedByRestore())
        return wire::Message::exception(QString::fromUtf8(wire::kLoginEndedByRestore));
    if (qstrcmp(m->name, "GetDataBySqlStr") == 0) {
        EncodedArgs encoded;
        try {
            runInTransaction(
                *c.pool, who.hasAccount() ? TxOn::Account : TxOn::None, false, who.databaseName,
                [&] {
                    mainGetDataBySqlStr(args, who, *c.pool, &encoded);
                    return true;
                },
                nullptr);
        } catch (const DbError& e) {
            encoded.clear();
            args[6] = Variant(e.text());
            args[8] = Variant(false);
        }
        return replyOf(m->shape, call.args, args, std::move(encoded), c.marks);
    }
    if (qstrcmp(m->name, "ServerIfCarried") == 0) {
        // (account set, date, var flag, var flag): both set when the date lies in a closed month.
        bool carried = false;
        try {
            if (who.hasAccount()) carried = posting::inClosedMonth(c.pool->get(who.databaseName), args[1].toDateTime().date());
        } catch (const DbError&) {
            carried = false;  // an account set without the closing tables has no closed month
        }
        args[2] = Variant(true);
        args[3] = Variant(carried);
        return replyOf(m->shape, call.args, args, {}, c.marks);
    }
    if (m->commandArg < 0) {
        logLine(QStringLiteral("%1 %2 not implemented yet").arg(c.peer, QLatin1String(m->name)));
        return wire::Message::exception(QStringLiteral("%1: not implemented yet").arg(QLatin1String(m->name)));
    }

    const QString command = args[size_t(m->commandArg)].toString();
    auto fail = [&](const QString& text) {
        args[size_t(m->flagArg)] = Variant(false);
        if (m->write) {
            if (m->errorArg >= 0) args[size_t(m->errorArg)] = Variant(text);
            if (m->messageArg >= 0) args[size_t(m->messageArg)] = Variant(text);
        } else {
            // A failed read answers its text in the first by-reference packet; the client shows nothing.
            for (size_t i = 0; i < size_t(m->commandArg); ++i)
                if (m->shape[i] == 'P') {
                    args[i] = Variant(text);
                    break;
                }
        }
        logLine(QStringLiteral("%1 %2 %3 failed: %4").arg(c.peer, QLatin1String(m->name), command.left(64), text.left(300)));
        return replyOf(m->shape, call.args, args, {}, c.marks);
    };

    const CommandDef* def = CommandRegistry::instance().find(command);
    if (!def) return fail(QStringLiteral("未知的命令：%1").arg(command.left(64)));
    if (call.method.compare(QLatin1String(def->method), Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("命令 %1 不能通过 %2 调用").arg(QLatin1String(def->name), QLatin1String(m->name)));

    if ((def->scope == Scope::Account || def->rightsObject > 0) && endedByRestore())
        return wire::Message::exception(QString::fromUtf8(wire::kLoginEndedByRestore));
    CommandContext ctx{call.method, args, who, *c.pool, c.ctx, *c.session, {}, c.host};
    ConnCellsAhead ahead(c);
    if (c.chunks) ctx.ahead = &ahead;
    try {
        if (def->rightsObject > 0) {
            if (!who.hasUser()) return fail(QStringLiteral("用户未登录"));
            if (!userHasRight(ctx.accountDb(), who.userIdx, def->rightsObject, def->rightsBits)) return fail(QStringLiteral("您没有执行该操作的权限！"));
        }
        const TxOn on = def->scope == Scope::System ? TxOn::System : def->scope == Scope::Account && who.hasAccount() ? TxOn::Account : TxOn::None;
        // What is slow and no write runs before the transaction, holding no writer (core/Command.h).
        if (def->prepare && !def->prepare(ctx)) {
            if (ctx.loginEnded) return wire::Message::exception(QString::fromUtf8(wire::kLoginEndedByRestore));
            return fail(ctx.error.isEmpty() ? QStringLiteral("命令 %1 执行失败").arg(QLatin1String(def->name)) : ctx.error);
        }
        // A read of the account set runs on the caller's own connection, through his views; so does what
        // a command that runs its own steps reads there, whoever the connection served before (its
        // writes go to the set's writer, which carries no views).
        std::optional<NarrowedReads> narrowed;
        if ((on == TxOn::Account && def->access == Access::Read) || (def->scope == Scope::Own && who.hasAccount()))
            narrowed.emplace(*c.pool, who, def->reach, *c.session);
        QString commitError;
        const bool ok = runInTransaction(
            *c.pool, on, def->access == Access::Write, who.databaseName,
            [&] {
                const CallerWrites writes(on == TxOn::Account && def->access == Access::Write && !def->reach.writesPast ? ctx.accountDb() : nullptr, who);
                if (!reachBefore(ctx, *def) || !def->handler(ctx)) return false;
                reachAfter(ctx, *def);
                if (narrowed && ctx.hiddenCostTable) narrowed->costsHidden();
                return true;
            },
            &commitError);
        if (!ok && ctx.loginEnded) return wire::Message::exception(QString::fromUtf8(wire::kLoginEndedByRestore));
        if (!ok && !commitError.isEmpty()) ctx.error = commitError;
        if (!ok && ctx.failWithPacket && m->write && m->errorArg >= 0) {
            args[size_t(m->flagArg)] = Variant(false);
            args[size_t(m->errorArg)] = ctx.failPacket;
            if (m->messageArg >= 0) args[size_t(m->messageArg)] = Variant(QString());
            logLine(QStringLiteral("%1 %2 %3 refused with a packet").arg(c.peer, QLatin1String(m->name), command.left(64)));
            return replyOf(m->shape, call.args, args, {}, c.marks);
        }
        if (!ok) return fail(ctx.error.isEmpty() ? QStringLiteral("命令 %1 执行失败").arg(QLatin1String(def->name)) : ctx.error);
    } catch (const DbError& e) {
        return fail(e.text());
    } catch (const HashNotRun& e) {
        // A password check that could not run is not a wrong password: the client shows the text.
        logLine(QStringLiteral("%1 %2 %3 not answered: %4").arg(c.peer, QLatin1String(m->name), command.left(64), QString::fromLatin1(e.reason())));
        return wire::Message::exception(e.text());
    } catch (const std::logic_error& e) {
        // The server's own fault (a slow step a handler ran under the writer instead of in its prepare
        // step, WriterHeld; a handler without the result of its prepare step): logged, never shown.
        logLine(QStringLiteral("%1 %2 %3 refused: %4").arg(c.peer, QLatin1String(m->name), command.left(64), QString::fromUtf8(e.what())));
        return fail(QStringLiteral("服务器内部错误：命令 %1 未执行").arg(QLatin1String(def->name)));
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    args[size_t(m->flagArg)] = Variant(true);
    return replyOf(m->shape, call.args, args, std::move(ctx.encoded), c.marks);
}

// ---------------------------------------------------------------- query object

}  // namespace

void runQueryMethod(const QueryMethod& m, QueryContext& q) {
    // A refusal before the method runs, or a failed commit after it ran: the text where the method puts
    // its errors, the flag (the last by-reference flag) false.
    auto failed = [&](const QString& text) {
        if (m.errorArg >= 0) q.args[size_t(m.errorArg)] = Variant(text);
        const char* flag = strrchr(m.shape, 'B');
        if (flag) q.args[size_t(flag - m.shape)] = Variant(false);
        q.failure = QStringLiteral("%1: %2").arg(QLatin1String(m.name), text);
        q.encoded.clear();  // answers written before a failed commit are not sent
    };
    bool committed = false;
    struct End {
        const QueryMethod& m;
        QueryContext& q;
        const bool& committed;
        ~End() {
            if (m.end) m.end(q, committed);
        }
    };
    try {
        QString refusal;
        q.target = m.route ? m.route(q, &refusal) : QueryTarget{.on = m.on, .access = m.access, .database = QString()};
        if (!refusal.isEmpty()) return failed(refusal);
        if (q.target.on == TxOn::Account && q.target.database.isEmpty()) {
            if (q.who.hasAccount())
                q.target.database = q.who.databaseName;
            else if (q.session.loginEndedByRestore())
                throw std::runtime_error(wire::kLoginEndedByRestore);
            else
                q.target.on = TxOn::None;  // the method refuses: no account set is chosen
        }
        const End end{m, q, committed};
        // A read of the account set runs on the caller's own connection, through his views; free SQL
        // (a routed method) makes its own views for its call.
        std::optional<NarrowedReads> narrowed;
        if (q.target.on == TxOn::Account && q.target.access == Access::Read && !m.route) narrowed.emplace(q.pool, q.who, m.reach, q.session);
        QString commitError;
        committed = runInTransaction(
            q.pool, q.target.on, q.target.access == Access::Write, q.target.database,
            [&] {
                const CallerWrites writes(
                    q.target.on == TxOn::Account && q.target.access == Access::Write && !m.reach.writesPast ? q.pool.get(q.target.database) : nullptr, q.who);
                // The arguments the method's reach names, as for a command.
                if (q.target.on == TxOn::Account) {
                    QString refusal;
                    if (!reachAllows([&] { return q.pool.get(q.target.database); }, q.who, q.args, m.reach, &refusal)) {
                        failed(refusal);
                        return false;
                    }
                }
                m.handler(q);
                if (q.failure.isEmpty()) reachHideCosts(q.who, q.args, q.encoded, {}, m.reach);
                return q.failure.isEmpty() || q.keepWrites;
            },
            &commitError);
        if (!commitError.isEmpty()) failed(commitError);
    } catch (const DbError& e) {
        failed(e.text());
    }
}

namespace {

wire::Message callQuery(Conn& c, const wire::Message& call, const Identity& session) {
    const QueryMethod* m = findQueryMethod(call.method);
    if (!m) {
        logLine(QStringLiteral("%1 unknown method %2").arg(c.peer, call.method.left(64)));
        return wire::Message::exception(QStringLiteral("Method '%1' not supported by QueryMethod.QueryMethodServer").arg(call.method.left(64)));
    }
    QString shapeError;
    if (!checkShape(m->name, m->shape, call.args, &shapeError)) {
        logLine(QStringLiteral("%1 %2").arg(c.peer, shapeError));
        return wire::Message::exception(shapeError);
    }
    if (!m->handler) {
        logLine(QStringLiteral("%1 %2 not implemented yet").arg(c.peer, QLatin1String(m->name)));
        return wire::Message::exception(QStringLiteral("%1: not implemented yet").arg(QLatin1String(m->name)));
    }
    VariantList args = call.args;
    const Identity who = callerOf(c, session);
    if (const QString kept = keepNothingOfOthers(c, who); !kept.isEmpty()) return wire::Message::exception(kept);
    QueryContext q{args, who, *c.pool, c.ctx, *c.session, {}};
    try {
        runQueryMethod(*m, q);
    } catch (const std::exception& e) {
        logLine(QStringLiteral("%1 %2 raised: %3").arg(c.peer, QLatin1String(m->name), QString::fromUtf8(e.what()).left(300)));
        return wire::Message::exception(QString::fromUtf8(e.what()));
    }
    if (!q.failure.isEmpty()) logLine(QStringLiteral("%1 %2 failed: %3").arg(c.peer, QLatin1String(m->name), q.failure.left(300)));
    return replyOf(m->shape, call.args, args, std::move(q.encoded), c.marks);
}

const char* readResultText(ReadResult r) {
    switch (r) {
        case ReadResult::Closed:
            return "closed";
        case ReadResult::Timeout:
            return "timed out";
        case ReadResult::Idle:
            return "idle";
        case ReadResult::TooLarge:
            return "frame over the limit";
        case ReadResult::Error:
            return "socket error";
        default:
            return "ok";
    }
}

}  // namespace

void serveConnection(ServerContext& ctx, int fd, quint64 id) {
    Conn c{ctx, fd, {}, {}, {}, false, false, false, {}};
    {
        int port = 0;
        c.host = peerHost(fd, &port);
        c.peer = QStringLiteral("%1:%2").arg(c.host).arg(port);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        // A peer that vanished without closing (a half-open connection) is found within about two
        // minutes instead of the system's two hours, so its thread and slot are given back.
        const int idle = 60, interval = 10, probes = 6;
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    }
    // A client speaks first (its TLS hello). Until a user logs in, the room hears of every step, so
    // that a connection idle before log-in can make room for another and one whose call came is spared.
    auto closedForRoom = [&](bool stillIn) {
        if (!stillIn) logLine(QStringLiteral("connection %1 closed to make room for another").arg(c.peer));
        return !stillIn;
    };
    QElapsedTimer sinceAccept;
    sinceAccept.start();
    if (id) {
        pollfd p{fd, POLLIN, 0};
        int r;
        while ((r = ::poll(&p, 1, int(qMax<qint64>(0, ctx.options.ioTimeoutMs - sinceAccept.elapsed())))) < 0 && errno == EINTR) {
        }
        if (r <= 0) {
            logLine(QStringLiteral("connection %1 dropped: nothing sent").arg(c.peer));
            ::close(fd);
            return;
        }
        if (closedForRoom(ctx.room.spoke(id))) {
            ::close(fd);
            return;
        }
    }
    // TLS first: nothing of the protocol travels in the clear, a plain hello gets no answer.
    c.tls = std::make_unique<TlsStream>(*ctx.tls, fd);
    {
        QString reason;
        if (!c.tls->accept(qMax<qint64>(1, ctx.options.ioTimeoutMs - sinceAccept.elapsed()), &reason)) {
            logLine(QStringLiteral("connection %1 dropped: TLS handshake failed (%2)").arg(c.peer, reason.left(200)));
            c.tls.reset();
            ::close(fd);
            return;
        }
    }
    if (id && closedForRoom(ctx.room.spoke(id))) {
        c.tls.reset();
        ::close(fd);
        return;
    }

    // Hello: must arrive whole, small, within the I/O time.
    QByteArray payload;
    ReadResult rr = readFrame(c, ctx.options.ioTimeoutMs, ctx.options.maxHelloBytes, &payload);
    if (rr != ReadResult::Ok) {
        logLine(QStringLiteral("connection %1 dropped before hello: %2").arg(c.peer, QLatin1String(readResultText(rr))));
        ::close(fd);
        return;
    }
    if (id && closedForRoom(ctx.room.spoke(id))) {
        ::close(fd);
        return;
    }
    QElapsedTimer sinceHello;
    sinceHello.start();
    wire::Message hello;
    QString err;
    // A connection refused at its hello leaves the room before it is answered: the client may retry at once.
    const auto refused = [&] {
        if (id) ctx.room.ended(id);
    };
    if (!wire::decodeMessage(payload, &hello, &err) || hello.kind != wire::MessageKind::Hello) {
        logLine(QStringLiteral("connection %1 refused: no hello (%2)").arg(c.peer, err.left(100)));
        refused();
        sendMessage(c, wire::Message::exception(QStringLiteral("Expected a hello")));
        ::close(fd);
        return;
    }
    auto sameGuid = [](const QString& a, const char* b) {
        QString x = a.trimmed();
        if (!x.startsWith(QLatin1Char('{'))) x = QLatin1Char('{') + x + QLatin1Char('}');
        return x.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
    };
    if (hello.objectName.compare(QLatin1String(kMainObject), Qt::CaseInsensitive) == 0 && sameGuid(hello.guid, kMainGuid))
        c.mainObject = true;
    else if (hello.objectName.compare(QLatin1String(kQueryObject), Qt::CaseInsensitive) == 0 && sameGuid(hello.guid, kQueryGuid))
        c.mainObject = false;
    else {
        logLine(QStringLiteral("connection %1 refused: unknown object %2").arg(c.peer, hello.objectName.left(64)));
        refused();
        sendMessage(c, wire::Message::exception(QStringLiteral("Server object %1 %2 not registered").arg(hello.objectName.left(64), hello.guid.left(40))));
        ::close(fd);
        return;
    }
    if (hello.version < wire::kOldestProtocolVersion || hello.version > wire::kProtocolVersion) {
        logLine(QStringLiteral("connection %1 refused: bad protocol version").arg(c.peer));
        refused();
        sendMessage(c, wire::Message::exception(QString::fromLatin1(wire::kBadProtocolVersion)));
        ::close(fd);
        return;
    }
    c.marks = hello.version >= wire::kUnchangedMarkVersion;
    c.chunks = hello.version >= wire::kChunkedFrameVersion;
    c.hints = hello.version >= wire::kWidthHintVersion;
    // No id: a new session with an id of the server's; an id: only one the server issued and still keeps.
    c.session = hello.sessionId.isEmpty() ? ctx.sessions.create() : ctx.sessions.attach(hello.sessionId);
    if (!c.session) {
        logLine(QStringLiteral("connection %1 refused: unknown session %2").arg(c.peer, shortSession(hello.sessionId)));
        refused();
        sendMessage(c, wire::Message::exception(QString::fromLatin1(wire::kUnknownSession)));
        ::close(fd);
        return;
    }
    // The connection takes its session's place of its object (an earlier one of the session goes); in
    // the room it counts with its session's party when that is already in.
    if (id) {
        QString refusal;
        switch (ctx.room.hello(id, c.session->id(), c.mainObject ? WaitingRoom::Object::Main : WaitingRoom::Object::Query, c.session->identity().userKey(),
                               &refusal)) {
            case WaitingRoom::Hello::Refused:
                logLine(QStringLiteral("connection %1 refused: no place for it in session %2 (%3)").arg(c.peer, shortSession(c.session->id()), refusal));
                refused();
                sendMessage(c, wire::Message::exception(refusal));
                ctx.sessions.release(c.session);
                ::close(fd);
                return;
            case WaitingRoom::Hello::LoggedIn:
                id = 0;
                break;
            case WaitingRoom::Hello::Joined:
            case WaitingRoom::Hello::OwnParty:
                break;
        }
    }
    c.pool = std::make_unique<DbPool>(ctx.store);
    logLine(QStringLiteral("connection %1 %2 session %3").arg(c.peer, QLatin1String(c.mainObject ? kMainObject : kQueryObject), shortSession(c.session->id())));
    if (!sendMessage(c, wire::Message::reply({Variant(c.session->id())}))) {
        c.pool.reset();
        ctx.sessions.release(c.session);
        ::close(fd);
        return;
    }

    for (;;) {
        // Until the company has logged in (on any connection of the session) frames stay small and the
        // log-in must come within its time from the hello. Until a user has logged in the session may
        // then stay idle that time only, as a database server ends a connection that does not finish its
        // authentication in time: the connection gives up its place, and the client reconnects into its
        // session (whose company logged in is kept) when the clerk goes on. Afterwards the session's idle
        // limit applies.
        const bool loggedIn = c.session->identity().hasCompany();
        const bool userIn = c.session->identity().hasUser();
        // The connection waits in the room until a user has logged in: the company password, which
        // every clerk knows, holds no place. A user's connection is never closed to make room.
        if (id && c.session->identity().hasUser()) {
            ctx.room.loggedIn(id);
            id = 0;
        }
        const qint64 left = userIn     ? c.session->lastActivity() + ctx.options.idleTimeoutMs - QDateTime::currentMSecsSinceEpoch()
                            : loggedIn ? c.session->lastActivity() + ctx.options.loginTimeoutMs - QDateTime::currentMSecsSinceEpoch()
                                       : ctx.options.loginTimeoutMs - sinceHello.elapsed();
        // A call that arrived just as the limit ran out is served, not dropped with its connection.
        if (left <= 0 && !waitReadable(c, 0)) {
            logLine(QStringLiteral("connection %1 closed: %2").arg(c.peer, userIn ? QStringLiteral("idle") : QStringLiteral("no log-in in time")));
            break;
        }
        // Before log-in the connection waits idle (it may make room for another) until the first bytes
        // of a call; from then until the call is answered it stays (WaitingRoom).
        if (id) {
            if (!waitReadable(c, qMax<qint64>(left, 0))) continue;
            if (closedForRoom(ctx.room.callBegins(id))) break;
        }
        rr = readFrame(c, id ? 0 : qMax<qint64>(left, 0), loggedIn ? wire::kMaxFrame : ctx.options.maxHelloBytes, &payload);
        if (rr == ReadResult::Idle) continue;
        if (rr != ReadResult::Ok) {
            if (rr != ReadResult::Closed) logLine(QStringLiteral("connection %1 dropped: %2").arg(c.peer, QLatin1String(readResultText(rr))));
            break;
        }
        c.session->touch();
        wire::Message call;
        if (!wire::decodeMessage(payload, &call, &err) || call.kind != wire::MessageKind::Call) {
            logLine(QStringLiteral("connection %1: bad message (%2)").arg(c.peer, err.left(100)));
            if (id) ctx.room.answered(id);
            if (!sendMessage(c, wire::Message::exception(QStringLiteral("Bad message: %1").arg(err.left(200))))) break;
            continue;
        }
        if (id && closedForRoom(ctx.room.callArrived(id))) break;
        payload.clear();
        payload.squeeze();
        if (!beginCall(ctx)) {
            sendMessage(c, wire::Message::exception(QStringLiteral("服务器正在停止，请稍后重新连接")));
            break;
        }
        bool sent = false;
        {
            wire::Message reply;
            {
                struct Running {
                    ServerContext& ctx;
                    ~Running() { endCall(ctx); }
                } running{ctx};
                c.pool->refresh();
                // What the session's last call read through is that call's alone: a call that reads no
                // views (a write, a refusal) leaves nothing of the one before.
                if (call.method.compare(QLatin1String("TestLastScope"), Qt::CaseInsensitive) != 0) c.session->setLastScopeApplied(0);
                {
                    // A password check this call waits for leaves the queue once the client has gone.
                    const HashCaller caller([fd] { return peerGone(fd); });
                    // The call runs inside a pass of the session's account set, never across a restore of it.
                    const AccountSetPass pass(ctx.sessions, *c.session);
                    reply = c.mainObject ? callMain(c, call, pass.identity()) : callQuery(c, call, pass.identity());
                    // Whatever the call left behind (a refused rollback, an unfinished statement), no
                    // handle of the connection stays inside a transaction or holds a read until the next,
                    // nor once the pass lets a restore in.
                    c.pool->settle();
                }
            }
            c.session->touch();
            if (id && c.session->identity().hasUser()) {
                ctx.room.loggedIn(id);
                id = 0;
            } else if (id) {
                ctx.room.answered(id);
            }
            sent = sendMessage(c, reply);
        }
        releaseAnswerMemory();  // the answer is sent and freed
        if (!sent) break;
    }
    c.pool.reset();
    ctx.sessions.release(c.session);
    c.tls->close();
    c.tls.reset();
    ::close(fd);
    logLine(QStringLiteral("connection %1 closed").arg(c.peer));
}

namespace {

// Refused connections told why at once, at most; beyond, one is closed without a word.
constexpr int kRefusers = 16;
// What a refused connection has for its handshake and its hello.
constexpr qint64 kRefusalMs = 3000;

// Answers the hello of a refused connection with `text` (the client shows it), then closes it.
void tellRefused(ServerContext& ctx, int fd, const QString& text) {
    Conn c{ctx, fd, {}, {}, {}, false, false, false, {}};
    int port = 0;
    c.host = peerHost(fd, &port);
    c.peer = QStringLiteral("%1:%2").arg(c.host).arg(port);
    QElapsedTimer t;
    t.start();
    pollfd p{fd, POLLIN, 0};
    int r;
    while ((r = ::poll(&p, 1, int(kRefusalMs))) < 0 && errno == EINTR) {
    }
    if (r > 0) {
        c.tls = std::make_unique<TlsStream>(*ctx.tls, fd);
        QString reason;
        QByteArray payload;
        wire::Message hello;
        QString err;
        if (c.tls->accept(qMax<qint64>(1, kRefusalMs - t.elapsed()), &reason) &&
            readFrame(c, qMax<qint64>(1, kRefusalMs - t.elapsed()), ctx.options.maxHelloBytes, &payload) == ReadResult::Ok &&
            wire::decodeMessage(payload, &hello, &err) && hello.kind == wire::MessageKind::Hello) {
            c.marks = hello.version >= wire::kUnchangedMarkVersion;
            c.chunks = hello.version >= wire::kChunkedFrameVersion;
            c.hints = hello.version >= wire::kWidthHintVersion;
            sendMessage(c, wire::Message::exception(text));
        }
        c.tls->close();
        c.tls.reset();
    }
    ::close(fd);
}

}  // namespace

void refuseConnection(ServerContext& ctx, int fd, const QString& text) {
    if (ctx.refusing.fetch_add(1) >= kRefusers) {
        --ctx.refusing;
        ::close(fd);
        return;
    }
    try {
        std::thread([&ctx, fd, text] {
            tellRefused(ctx, fd, text);
            --ctx.refusing;
        }).detach();
    } catch (const std::exception&) {
        --ctx.refusing;
        ::close(fd);
    }
}

}  // namespace belq::server
