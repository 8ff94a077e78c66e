/*
 * Runs an FTP download over several control connections, each fetching one segment of the file,
 * and an upload over one connection. Each client drives its control dialogue on a Qt socket in the
 * manager's thread and, on the passive reply, opens a blocking data socket served by a
 * TReadWriteThread. For a fresh download, client 0 asks the size, splits it into segments and only
 * then opens the others. Each client asks REST at its offset. Data goes either straight into the
 * "~Cfg" file, with a checkpointed trailer, or into per-client buffers. Finish and SaveResult end
 * the transfer once every data thread has ended or an error stops it.
 */
#include "VemrakFtp.h"

#include "Notice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QWidget>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace belq::updater {

namespace {

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Notices fall back to this title when the application has no name.
QString applicationTitle() {
    QString t = QCoreApplication::applicationName();
    return t.isEmpty() ? QStringLiteral("Update") : t;
}

// Only these kinds carry a prefix; a lookup or general error gives empty text, so the notice shows
// the socket's own message alone.
QString kindText(int kind) {
    switch (kind) {
        case TVemrakFtp::ekSend:
            return QStringLiteral("发送数据失败");
        case TVemrakFtp::ekReceive:
            return QStringLiteral("返回数据失败");
        case TVemrakFtp::ekConnect:
            return QStringLiteral("连接错误");
        case TVemrakFtp::ekDisconnect:
            return QStringLiteral("连接已经关闭");
        case TVemrakFtp::ekAccept:
            return QStringLiteral("接受请求失败");
        default:
            return {};
    }
}

// Segment sections are numbered from 0 in connection order.
QString segmentSection(int i) { return kSecSegmentPrefix + QString::number(i); }

// A blocking TCP connection to host:port, made within timeoutMs; -1 with a text on failure.
int connectTcp(const QString& host, quint16 port, int timeoutMs, QString* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const QByteArray h = host.trimmed().toUtf8();
    const QByteArray p = QByteArray::number(port);
    // A failed name resolution reports the resolver's own text.
    if (const int rc = ::getaddrinfo(h.constData(), p.constData(), &hints, &res); rc != 0) {
        *error = QString::fromUtf8(gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    // Each resolved address is tried in turn; on total failure, error holds the reason of the last
    // address tried.
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            // A poll that times out or fails counts as a failed attempt.
            rc = ::poll(&pfd, 1, timeoutMs) == 1 ? 0 : -1;
            int err = 0;
            socklen_t len = sizeof err;
            // Once the socket is writable, SO_ERROR tells whether the connection was made; its
            // value becomes errno for the text below.
            if (rc == 0 && (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)) {
                errno = err;
                rc = -1;
            }
        }
        if (rc == 0) {
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            break;
        }
        *error = QString::fromUtf8(std::strerror(errno));
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(res);
    return fd;
}

}  // namespace

// ---------------------------------------------------------------- helpers

ParseResult ParseFtpUrl(const QString& address, FtpAddress* out, const QString& defaultUser, const QString& defaultPassword) {
    const int start = address.toLower().contains(QLatin1String("ftp://")) ? 6 : 0;
    const int slash = int(address.indexOf(QLatin1Char('/'), start));
    if (slash < 0) return ParseResult::NoServer;
    const QString authority = address.mid(start, slash - start);
    const QString path = address.mid(slash + 1);
    // The last '@' splits off the user part, so a password may itself contain '@'.
    const int at = int(authority.lastIndexOf(QLatin1Char('@')));
    const QString userInfo = at >= 0 ? authority.left(at) : QString();
    const QString serverPart = at >= 0 ? authority.mid(at + 1) : authority;
    if (serverPart.trimmed().isEmpty()) return ParseResult::NoServer;
    FtpAddress a;
    const int colon = int(serverPart.indexOf(QLatin1Char(':')));
    if (colon >= 0) {
        bool ok = false;
        const int port = serverPart.mid(colon + 1).trimmed().toInt(&ok);
        // Example: "host:2121" gives port 2121, while "host:", "host:0" or "host:x" give BadPort.
        if (!ok || port <= 0 || port > 65535) return ParseResult::BadPort;
        a.port = quint16(port);
        a.server = serverPart.left(colon);
    } else {
        a.port = kDefaultFtpPort;
        a.server = serverPart;
    }
    // Without user information the manager's default user and password are used.
    if (userInfo.trimmed().isEmpty()) {
        a.user = defaultUser;
        a.password = defaultPassword;
    } else {
        // The user part splits at its first colon; without one the password is empty.
        const int c = int(userInfo.indexOf(QLatin1Char(':')));
        a.user = c >= 0 ? userInfo.left(c) : userInfo;
        a.password = c >= 0 ? userInfo.mid(c + 1) : QString();
    }
    // Example: path "a/b/f.zip" gives directory "/a/b" and file "f.zip"; a path without a slash
    // lands in "/". An empty path leaves the file name empty.
    const int last = int(path.lastIndexOf(QLatin1Char('/')));
    if (last < 0) {
        a.directory = QStringLiteral("/");
        a.fileName = path;
    } else {
        a.directory = QLatin1Char('/') + path.left(last);
        a.fileName = path.mid(last + 1).left(255);
    }
    *out = a;
    return ParseResult::Ok;
}

// Returns the 1-based position of the last occurrence of part within the first limit characters,
// or 0 when there is none. A negative limit searches the whole text, and a text shorter than limit
// gives 0. Example: "b" in "abcb" with limit -1 gives 4.
int LastPos(const QString& part, const QString& text, int limit) {
    if (part.isEmpty() || text.size() < part.size()) return 0;
    QString hay = text;
    if (limit >= 0) {
        if (text.size() < limit) return 0;
        hay = text.left(limit);
    }
    const int i = int(hay.lastIndexOf(part));
    return i < 0 ? 0 : i + 1;
}

// isDigit also accepts non-ASCII digits; the '9' bound keeps only ASCII ones. Example: "226
// Transfer complete" gives 226, "22x" gives 0.
int ReplyCode(const QString& reply) {
    if (reply.size() < 3) return 0;
    for (int i = 0; i < 3; ++i)
        if (!reply[i].isDigit() || reply[i].unicode() > '9') return 0;
    return reply.left(3).toInt();
}

// The last two numbers before the last ')' are the port's high and low byte: "(10,0,0,1,19,137)"
// gives 19 * 256 + 137 = 5001. The address in the reply is not used; onPassive connects to the
// control host.
quint16 ParsePasvPort(const QString& reply) {
    const int paren = int(reply.lastIndexOf(QLatin1Char(')')));
    // Searching backward from the ')' finds the comma before the low byte.
    const int c2 = int(reply.lastIndexOf(QLatin1Char(','), paren < 0 ? -1 : paren));
    if (paren < 0 || c2 < 0) return 0;
    const int c1 = int(reply.lastIndexOf(QLatin1Char(','), c2 - 1));
    if (c1 < 0) return 0;
    bool ok1 = false, ok2 = false;
    const int p1 = reply.mid(c1 + 1, c2 - c1 - 1).trimmed().toInt(&ok1);
    const int p2 = reply.mid(c2 + 1, paren - c2 - 1).trimmed().toInt(&ok2);
    if (!ok1 || !ok2 || p1 < 0 || p1 > 255 || p2 < 0 || p2 > 255) return 0;
    // 0 means failure to the caller, so a reply naming port 0 is refused too.
    return quint16(p1 * 256 + p2);
}

// Reads the number between the first blank and the line end: "213 1048576\r\n" gives 1048576.
// Zero, a negative number or no number gives 0.
qint64 ParseSizeReply(const QString& reply) {
    const int blank = int(reply.indexOf(QLatin1Char(' ')));
    if (blank < 0) return 0;
    int end = int(reply.indexOf(QLatin1String("\r\n"), blank));
    if (end < 0) end = int(reply.size());
    bool ok = false;
    const qint64 v = reply.mid(blank + 1, end - blank - 1).trimmed().toLongLong(&ok);
    return ok && v > 0 ? v : 0;
}

// ---------------------------------------------------------------- data connection

TReadWriteThread::TReadWriteThread(const QString& host, quint16 port, TVemrakFtpClient* client) : FClient(client), FOwner(client->FOwner) {
    // The data connection is made here, on the constructing thread, within the stall time. On
    // failure fd_ stays -1 and connectError_ holds the reason; onPassive checks both.
    fd_ = connectTcp(host, port, FOwner->stallTimeoutMs_, &connectError_);
    if (fd_ >= 0) {
        // A send blocks at most one stall time; UploadLoop treats a timed-out send as a stall.
        timeval tv{FOwner->stallTimeoutMs_ / 1000, (FOwner->stallTimeoutMs_ % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
}

// run normally closes the socket itself; the stop, the wake and the wait make sure it has returned
// before the descriptor is closed here.
TReadWriteThread::~TReadWriteThread() {
    requestStop();
    wait();
    if (fd_ >= 0) ::close(fd_);
}

void TReadWriteThread::requestStop() {
    // Clearing the pause and waking ensures a paused thread leaves waitWhilePaused. A thread
    // inside recv sees the stop after at most one receive slice.
    stop_ = true;
    QMutexLocker l(&pauseLock_);
    paused_ = false;
    pauseWake_.wakeAll();
}

// A pause takes effect before the next block, not in the middle of one.
void TReadWriteThread::setPaused(bool paused) {
    QMutexLocker l(&pauseLock_);
    paused_ = paused;
    if (!paused) pauseWake_.wakeAll();
}

void TReadWriteThread::waitWhilePaused() {
    QMutexLocker l(&pauseLock_);
    while (paused_ && !stop_) pauseWake_.wait(&pauseLock_);
}

// Counts consecutive stalls; the loops reset the count whenever data moves. When OnRetryQuery is
// set, it decides: retry starts false, so the handler must set it. Clearing lastProgressPost_
// makes the report below go out at once. More than kMaxStallRetries stalls in a row, or a refusal,
// fail the transfer, and false ends the loop.
bool TReadWriteThread::HandleStall() {
    ++stalls_;
    bool retry = true;
    if (FOwner->OnRetryQuery) {
        retry = false;
        FOwner->OnRetryQuery(retry);
    }
    FOwner->lastProgressPost_ = 0;
    FOwner->postProgress();
    if (!retry || stalls_ > kMaxStallRetries) {
        FOwner->setError(QStringLiteral("连续 %1 次等待数据超时，传输中止").arg(stalls_));
        FOwner->FStatus = tsFailed;
        FOwner->FStopped = true;
        return false;
    }
    return true;
}

void TReadWriteThread::run() {
    if (FOwner->FUploading)
        UploadLoop();
    else
        DownloadLoop();
    // setStatus never overwrites tsFailed, so a stop after an error still reports the failure.
    if (stop_) FOwner->setStatus(tsStoppedByUser);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void TReadWriteThread::DownloadLoop() {
    TVemrakFtpClient* c = FClient;
    // The segment starts after those of the clients before it. Example: with 1001 bytes over 3
    // connections, client 0 has 335 and clients 1 and 2 have 333 each, so client 2 starts at 668.
    qint64 segStart = 0;
    for (TVemrakFtpClient* o : FOwner->FConnections) {
        if (o == c) break;
        if (o) segStart += o->FSegmentSize;
    }
    QByteArray buf(kBlockSize, Qt::Uninitialized);
    // The receive time-out is one slice of 1 to 100 ms, so a stop request is noticed at least that
    // often.
    const int slice = qBound(1, FOwner->stallTimeoutMs_, 100);
    int waited = 0;
    timeval tv{slice / 1000, (slice % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Only the first error text is kept. The stop flag makes threadEnded stop the other data
    // threads.
    auto fail = [&](const QString& text) {
        FOwner->setError(text);
        FOwner->FStatus = tsFailed;
        FOwner->FStopped = true;
    };
    while (!stop_ && fd_ >= 0) {
        // A segment already complete from a resume ends without reading.
        if (c->FSegmentDone.load() >= c->FSegmentSize) break;  // nothing (more) to fetch
        waitWhilePaused();
        if (stop_) break;
        // One block, or what came before the receive time-out of one slice; a stall after the whole
        // wait time without data. A stop request is seen after each slice.
        const ssize_t n = ::recv(fd_, buf.data(), size_t(kBlockSize), MSG_WAITALL);
        // Empty slices add up to the stall time. Example: a stall time of 30000 ms in 100 ms
        // slices allows 300 empty slices before HandleStall.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waited += slice;
            if (stop_) break;
            if (waited < FOwner->stallTimeoutMs_) continue;
            waited = 0;
            if (!HandleStall()) break;
            continue;
        }
        waited = 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(QStringLiteral("数据连接读取失败：") + QString::fromUtf8(std::strerror(errno)));
            break;
        }
        // The server closed the data connection before this segment was complete.
        if (n == 0) {
            fail(QStringLiteral("数据连接在文件传完之前被关闭"));
            break;
        }
        stalls_ = 0;
        FOwner->setStatus(tsCompleted);
        const qint64 done = c->FSegmentDone.load();
        // A RETR from a REST offset runs to the file's end, so bytes past this segment are
        // dropped. Example: segment 333, done 300, 8192 received gives 33 kept. The loop then
        // ends, and closing the socket ends the transfer.
        const qint64 count = qMin<qint64>(n, c->FSegmentSize - done);
        if (count > 0) {
            if (FOwner->FSaveInPlace) {
                QMutexLocker lock(&FOwner->FLock);
                // The write happens under FLock and the counter moves only after it succeeds, so a
                // checkpoint never records bytes that are not yet on disk.
                if (!FOwner->writeAt(segStart + done, buf.constData(), count)) {
                    fail(QStringLiteral("写入文件失败：") + FOwner->FDataFile.fileName());
                    break;
                }
                c->FSegmentDone = done + count;
                FOwner->checkpoint(false);
            } else {
                // In memory mode the bytes go to the client's buffer; SaveResult joins the buffers
                // in connection order.
                c->FBuffer.append(buf.constData(), count);
                c->FSegmentDone = done + count;
            }
        }
        FOwner->postProgress();
        if (c->FSegmentDone.load() >= c->FSegmentSize) {
            FOwner->setStatus(tsCompleted);
            break;
        }
    }
}

// An upload uses one connection, client 0, whose segment is the whole file. pread reads at the
// byte count already sent and leaves the file position alone.
void TReadWriteThread::UploadLoop() {
    TVemrakFtpClient* c = FClient;
    QByteArray buf(kBlockSize, Qt::Uninitialized);
    const int file = FOwner->FDataFile.handle();
    while (!stop_ && fd_ >= 0) {
        waitWhilePaused();
        if (stop_) break;
        const qint64 done = c->FSegmentDone.load();
        const qint64 count = qMin<qint64>(kBlockSize, c->FSegmentSize - done);
        if (count <= 0) break;
        const ssize_t r = ::pread(file, buf.data(), size_t(count), off_t(done));
        // A read error or an end of file before FTotalSize ends the upload with an error.
        if (r <= 0) {
            FOwner->setError(QStringLiteral("读取文件失败：") + FOwner->FDataFile.fileName());
            FOwner->FStatus = tsFailed;
            break;
        }
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a signal.
        const ssize_t sent = ::send(fd_, buf.constData(), size_t(r), MSG_NOSIGNAL);
        // A send that timed out (SO_SNDTIMEO) or sent nothing counts as a stall.
        if (sent <= 0) {
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                FOwner->setError(QStringLiteral("发送数据失败：") + QString::fromUtf8(std::strerror(errno)));
                FOwner->FStatus = tsFailed;
                break;
            }
            if (!HandleStall()) break;
            continue;
        }
        stalls_ = 0;
        FOwner->setStatus(tsCompleted);
        // Only the bytes the socket took count; after a partial send the rest is read again in the
        // next round.
        c->FSegmentDone = done + sent;
        FOwner->postProgress();
        // Every byte was handed over, but the upload counts only once the server confirms STOR.
        if (c->FSegmentDone.load() >= c->FSegmentSize) break;
    }
}

// ---------------------------------------------------------------- control connection

TVemrakFtpClient::TVemrakFtpClient(TVemrakFtp* owner, const FtpAddress& a, int index)
    : QObject(owner),
      FOwner(owner),
      FIndex(index),
      FUser(a.user),
      FPassword(a.password),
      FDirectory(a.directory),
      FFileName(a.fileName),
      FHost(a.server),
      FPort(a.port),
      FSocket(new QTcpSocket(this)) {
    // Both handlers run in this object's thread, the same as the manager's state they touch.
    connect(FSocket, &QTcpSocket::readyRead, this, &TVemrakFtpClient::SocketRead);
    connect(FSocket, &QTcpSocket::errorOccurred, this, &TVemrakFtpClient::SocketError);
    replyTimer_.setSingleShot(true);
    // Fires when no reply came within the awaitReply window. It fails the transfer only while this
    // client still belongs to the manager.
    connect(&replyTimer_, &QTimer::timeout, this, [this] {
        const Busy busy(this);
        if (FOwner->FConnections.contains(this))
            FOwner->Fail(lastCommand_.isEmpty() ? QStringLiteral("FTP服务器没有应答") : QStringLiteral("FTP服务器没有应答 %1 命令").arg(lastCommand_));
    });
}

// Counts running handlers, on this client and on the manager. Finish reads handlerDepth_ to decide
// whether OnComplete may run at once.
TVemrakFtpClient::Busy::Busy(TVemrakFtpClient* client) : c(client) {
    ++c->busy_;
    ++c->FOwner->handlerDepth_;
}

TVemrakFtpClient::Busy::~Busy() {
    --c->FOwner->handlerDepth_;
    // A client released by freeConnections while one of its handlers runs is deleted only when the
    // last handler leaves.
    if (--c->busy_ == 0 && c->released_) c->deleteLater();
}

// A control connection waits for a reply at most as long as a data connection may stall in all.
void TVemrakFtpClient::awaitReply() { replyTimer_.start(FOwner->stallTimeoutMs_ * (kMaxStallRetries + 1)); }

// The thread is disconnected first so its queued finished signal never reaches this object.
// Deleting it stops the thread and waits.
TVemrakFtpClient::~TVemrakFtpClient() {
    if (FThread) {
        FThread->disconnect(this);
        delete FThread;  // stops and waits
        FThread = nullptr;
    }
    FSocket->abort();
}

void TVemrakFtpClient::Connect() {
    // Only client 0 starts itself; the others are opened by client 0 once segment sizes are known.
    if (FIndex == 0) Open();
}

void TVemrakFtpClient::Open() {
    // A second call while connecting or connected does nothing, so both onSize and onPassive may
    // open the same client.
    if (FSocket->state() != QAbstractSocket::UnconnectedState) return;
    // The reply timer also bounds the connection and the server's greeting.
    awaitReply();
    FSocket->connectToHost(FHost.trimmed(), FPort);
}

bool TVemrakFtpClient::socketOpen() const { return FSocket->state() != QAbstractSocket::UnconnectedState; }

void TVemrakFtpClient::SendCommand(const QString& command, const QString& argument) {
    // lastCommand_ decides how the next reply is read, and every command restarts the reply timer.
    lastCommand_ = command;
    awaitReply();
    // The blank is always sent, even with no argument ("PASV ").
    FSocket->write((command + QLatin1Char(' ') + argument + QStringLiteral("\r\n")).toUtf8());
}

// Replies are assembled whole (a multi-line reply ends at the line that repeats its code followed by a
// blank) and acted on one by one.
void TVemrakFtpClient::SocketRead() {
    const Busy busy(this);
    // A reply may end the transfer, and freeConnections then removes this client from the list;
    // the loop then stops reading further replies.
    QPointer<TVemrakFtpClient> self(this);
    pending_ += FSocket->readAll();
    while (self && FOwner->FConnections.contains(this)) {
        const int firstNl = int(pending_.indexOf('\n'));
        if (firstNl < 0) return;
        const QString first = QString::fromUtf8(pending_.left(firstNl));
        const int code = ReplyCode(first);
        int end = firstNl;
        // A fourth character '-' opens a multi-line reply. Example: "211-Status" ends at the line
        // "211 End" or a bare "211".
        if (code > 0 && first.size() > 3 && first[3] == QLatin1Char('-')) {
            const QByteArray closing = QByteArray::number(code) + ' ';
            int pos = firstNl + 1;
            end = -1;
            for (;;) {
                const int nl = int(pending_.indexOf('\n', pos));
                if (nl < 0) break;
                const QByteArray line = pending_.mid(pos, nl - pos).trimmed();
                if (line.startsWith(closing) || line == closing.trimmed()) {
                    end = nl;
                    break;
                }
                pos = nl + 1;
            }
            if (end < 0) return;  // the rest of the reply has not arrived yet
        }
        // A single-line reply, or one with no numeric code (passed on as code 0), ends at its
        // first newline.
        const QString text = QString::fromUtf8(pending_.left(end + 1));
        pending_.remove(0, end + 1);
        HandleReply(code, text);
    }
}

void TVemrakFtpClient::HandleReply(int code, const QString& text) {
    // Replies that arrive after the transfer ended, or while it is ending, are ignored.
    if (!FOwner->running_ || FOwner->finishing_) return;
    // Every reply cancels the wait; the commands sent below start it again.
    replyTimer_.stop();
    switch (code) {
        // Log-in chain: greeting 220, USER, 331, PASS, 230, CWD, 250, TYPE i, 200, PASV, 227, then
        // onPassive. A 230 right after USER skips PASS.
        case 220:
            SendCommand(QStringLiteral("USER"), FUser);
            return;
        case 331:
            SendCommand(QStringLiteral("PASS"), FPassword);
            return;
        case 230:
            SendCommand(QStringLiteral("CWD"), FDirectory);
            return;
        case 226:
        case 250:
            // 226 or 250 after CWD continues the chain; after a download's RETR it is ignored,
            // since the data threads decide the end.
            if (lastCommand_ == QLatin1String("CWD")) {
                SendCommand(QStringLiteral("TYPE"), QStringLiteral("i"));
            } else if (lastCommand_ == QLatin1String("STOR") && FOwner->FUploading) {
                // The server has the whole file only once it says so; the upload ends here, not when the
                // last byte left this side.
                storeConfirmed_ = true;
                // If the data thread has already ended, the transfer ends here; otherwise
                // threadEnded ends it.
                if (threadEnded_) FOwner->Finish();
            }
            return;
        case 200:
            if (lastCommand_ == QLatin1String("TYPE")) SendCommand(QStringLiteral("PASV"), QString());
            return;
        case 227:
            onPassive(text);
            return;
        case 213:
            onSize(text);
            return;
        // 350 answers REST. The data thread starts before RETR is sent. Client 0's first start
        // sets the time that speed is measured from.
        case 350:
            if (!FThread) return FOwner->Fail(QStringLiteral("没有数据连接"));
            if (FIndex == 0 && FOwner->FStartTick == 0) FOwner->FStartTick = nowMs();
            startData();
            SendCommand(QStringLiteral("RETR"), FFileName);
            return;
        case 125:
        case 150:
            // An upload's thread starts once, on the first preliminary reply to STOR, and the
            // speed clock starts at that moment.
            if (FOwner->FUploading && FThread && !FThread->isRunning() && !threadEnded_) {
                FOwner->FStartTick = nowMs();
                startData();
            }
            return;
        default:
            break;
    }
    if (code >= 300) {
        // A reply about a data transfer that this side ended itself (a segment needs no more bytes).
        // An upload's bytes count only once stored, so a refusal after the last byte is a failure.
        if ((lastCommand_ == QLatin1String("RETR") || lastCommand_ == QLatin1String("STOR")) &&
            ((segmentComplete() && !FOwner->FUploading) || FOwner->FStopped))
            return;
        // An error, or a request this client cannot answer (an account, say): the transfer ends. Only a
        // 550 to a command that names the file or its folder says that the file is not there; any other
        // refusal (421 "try later", 450 busy, 530 not logged in...) may pass.
        const bool missing =
            code == 550 && (lastCommand_ == QLatin1String("CWD") || lastCommand_ == QLatin1String("SIZE") || lastCommand_ == QLatin1String("RETR"));
        // Fail keeps only the first error, and missing only with it.
        FOwner->Fail(QStringLiteral("FTP服务器拒绝了 %1 命令：%2").arg(lastCommand_.isEmpty() ? QStringLiteral("连接") : lastCommand_, text.trimmed()),
                     missing);
        return;
    }
    // A preliminary or other positive reply while a command still waits for its answer.
    if (code < 200 && !lastCommand_.isEmpty() && !FThread) awaitReply();
}

// liveThreads_ rises before the thread starts; threadEnded lowers it when the queued finished
// signal arrives.
void TVemrakFtpClient::startData() {
    dataStarted_ = true;
    ++FOwner->liveThreads_;
    FThread->start();
}

void TVemrakFtpClient::onPassive(const QString& reply) {
    const quint16 port = ParsePasvPort(reply);
    // Port 0 means the reply could not be read.
    if (port == 0) return FOwner->Fail(QStringLiteral("无法进入被动模式：") + reply.trimmed());
    // The data connection is made once per client. It blocks this thread for up to one stall time.
    if (!FThread) {
        auto* t = new TReadWriteThread(FHost, port, this);
        if (!t->connected()) {
            const QString err = t->connectError();
            delete t;
            return FOwner->Fail(QStringLiteral("数据连接失败：") + err);
        }
        FThread = t;
        // Queued, so ThreadTerminated runs in this object's thread after run has returned.
        connect(t, &QThread::finished, this, &TVemrakFtpClient::ThreadTerminated, Qt::QueuedConnection);
    }
    if (FOwner->FUploading) return SendCommand(QStringLiteral("STOR"), FFileName);
    // A fresh download has no segment sizes yet: client 0 asks the size first and continues in
    // onSize.
    if (FIndex == 0 && FSegmentSize == 0) return SendCommand(QStringLiteral("SIZE"), FFileName);
    // On a resume the sizes came from the settings, so client 0 opens the others here.
    if (FIndex == 0)
        for (int i = 1; i < FOwner->FConnections.size(); ++i)
            if (auto* o = FOwner->FConnections[i]) o->Open();
    // The offset is the segment's start plus what it already holds. Example: segments 335, 333,
    // 333 with 100 bytes done in client 2 give REST 768.
    qint64 offset = FSegmentDone.load();
    for (TVemrakFtpClient* o : FOwner->FConnections) {
        if (o == this) break;
        if (o) offset += o->FSegmentSize;
    }
    SendCommand(QStringLiteral("REST"), QString::number(offset));
    // Reports the client, its index, the offset and the bytes still to fetch.
    if (FOwner->OnSegmentStart) FOwner->OnSegmentStart(this, FIndex, offset, FSegmentSize - FSegmentDone.load());
}

void TVemrakFtpClient::onSize(const QString& reply) {
    // Only client 0 of a fresh download acts on a size.
    if (FIndex != 0 || FSegmentSize != 0) return;
    const qint64 total = ParseSizeReply(reply);
    if (total <= 0) {
        // A size of 0 is the server's word that the file is empty; a text that is no size says nothing.
        const bool empty = reply.mid(reply.indexOf(QLatin1Char(' ')) + 1).trimmed() == QLatin1String("0");
        return FOwner->Fail(QStringLiteral("服务器没有给出有效的文件大小：") + reply.trimmed(), empty);
    }
    FOwner->FTotalSize = total;
    const int n = int(FOwner->FConnections.size());
    // Example: 1001 bytes over 3 connections gives u = 333. Clients 1 and 2 get 333 each, and
    // client 0 gets the rest, 335.
    const qint64 u = total / n;
    for (int i = 1; i < n; ++i) FOwner->FConnections[i]->FSegmentSize = u;
    FSegmentSize = total - qint64(n - 1) * u;
    // The file is sized to the total so each thread writes its own range. The first checkpoint
    // puts the trailer right behind the data area.
    if (FOwner->FSaveInPlace) {
        QMutexLocker lock(&FOwner->FLock);
        if (!FOwner->FDataFile.resize(total)) return FOwner->Fail(QStringLiteral("无法分配文件：") + FOwner->FDataFile.fileName());
        FOwner->checkpoint(true);
    }
    // The other clients are opened only now, so their sizes are set before their passive replies
    // compute offsets.
    for (int i = 1; i < n; ++i) FOwner->FConnections[i]->Open();
    // Client 0's segment starts at 0, with nothing done yet.
    SendCommand(QStringLiteral("REST"), QStringLiteral("0"));
    if (FOwner->OnSegmentStart) FOwner->OnSegmentStart(this, 0, 0, FSegmentSize);
}

void TVemrakFtpClient::SocketError() {
    const Busy busy(this);
    // Errors after the end, while ending, or on a released client are ignored.
    if (!FOwner->running_ || FOwner->finishing_ || !FOwner->FConnections.contains(this)) return;
    const auto e = FSocket->error();
    int kind = TVemrakFtp::ekGeneral;
    switch (e) {
        case QAbstractSocket::ConnectionRefusedError:
        case QAbstractSocket::SocketTimeoutError:
        case QAbstractSocket::NetworkError:
            kind = TVemrakFtp::ekConnect;
            break;
        case QAbstractSocket::HostNotFoundError:
            kind = TVemrakFtp::ekLookup;
            break;
        case QAbstractSocket::RemoteHostClosedError:
            kind = TVemrakFtp::ekDisconnect;
            break;
        default:
            kind = TVemrakFtp::ekGeneral;
            break;
    }
    // The server may close a control connection once its segment has come complete; during the log-in
    // (no data has flowed on it yet, whatever the segment's size) a closed connection is an error.
    if (kind == TVemrakFtp::ekDisconnect && segmentComplete() && (!FOwner->FUploading || storeConfirmed_)) return;
    // Any other error stops the transfer; ControlError shows one notice for it.
    FOwner->ControlError(this, kind, FSocket->errorString());
}

void TVemrakFtpClient::ThreadTerminated() {
    const Busy busy(this);
    // Reaching here means the thread has returned, which the upload's 226 handling relies on.
    threadEnded_ = true;
    FOwner->threadEnded();
}

// ---------------------------------------------------------------- manager

TVemrakFtp::TVemrakFtp(QObject* owner) : QObject(owner) {
    // A "~temp.cfg" in the working folder seeds the settings; fromText replaces them when a resume
    // file is found. Two connections are the default.
    QFile temp(QStringLiteral("~temp.cfg"));
    if (temp.open(QIODevice::ReadOnly)) FResumeIni.fromText(temp.readAll());
    SetConnectionCount(2);
}

TVemrakFtp::~TVemrakFtp() {
    // running_ is cleared first, so handlers triggered by the sockets closing during deletion
    // return early.
    running_ = false;
    for (TVemrakFtpClient* c : FConnections) delete c;
    FConnections.clear();
}

bool TVemrakFtp::Busy() const {
    // A transfer counts as busy while running, or while any control socket of an unreleased client
    // is still open.
    if (running_) return true;
    for (TVemrakFtpClient* c : FConnections)
        if (c && c->socketOpen()) return true;
    return false;
}

int TVemrakFtp::liveConnections() const {
    int n = 0;
    for (TVemrakFtpClient* c : FConnections)
        if (c) ++n;
    return n;
}

QString TVemrakFtp::LastError() const {
    QMutexLocker l(&errorLock_);
    return lastError_;
}

// The first error of a transfer wins. The result tells Fail whether its text, and so its missing
// flag, was the one kept.
bool TVemrakFtp::setError(const QString& text) {
    QMutexLocker l(&errorLock_);
    if (!lastError_.isEmpty()) return false;
    lastError_ = text;
    return true;
}

void TVemrakFtp::showLastError() { ShowNotice(boxOwner(), LastError(), applicationTitle(), msgbox::Icon::Error, "ShowException"); }

QWidget* TVemrakFtp::boxOwner() const {
    auto* w = qobject_cast<QWidget*>(parent());
    return w ? w->window() : nullptr;
}

bool TVemrakFtp::takeAddress(const QString& address, FtpAddress* a, const QString& badPortText) {
    const ParseResult parsed = ParseFtpUrl(address, a, defaultUser_, defaultPassword_);
    // No server named: nothing starts and the last error stays.
    if (parsed == ParseResult::NoServer) return false;
    {
        QMutexLocker l(&errorLock_);
        lastError_.clear();
    }
    // The missing flag is reset for each transfer.
    fileMissing_ = false;
    if (parsed == ParseResult::BadPort) {
        setError(badPortText);
        showLastError();
        return false;
    }
    return true;
}

void TVemrakFtp::SetConnectionCount(int n) {
    // At least one connection. While busy, only the count changes; Download reads it at its next
    // start.
    n = qMax(1, n);
    if (n == FConnectionCount) return;
    FConnectionCount = n;
    if (!Busy()) resizeConnections(n);
}

void TVemrakFtp::resizeConnections(int n) {
    // The old clients are released, so the resized list holds only null slots for the caller to
    // fill.
    freeConnections();
    FConnections.resize(n);
}

void TVemrakFtp::freeConnections() {
    // The slot is cleared before anything else, so the client's own handlers no longer find it in
    // the list.
    for (TVemrakFtpClient*& c : FConnections) {
        if (!c) continue;
        TVemrakFtpClient* dead = c;
        c = nullptr;
        // The data thread is stopped and waited for right here, on the calling thread.
        if (dead->FThread) {
            dead->FThread->disconnect(dead);
            delete dead->FThread;
            dead->FThread = nullptr;
        }
        dead->FSocket->abort();
        if (dead->busy_ > 0)
            dead->released_ = true;  // its running handler deletes it
        else
            dead->deleteLater();
    }
}

// Only clients whose data thread exists are paused, each before its next block.
void TVemrakFtp::PauseAll() {
    for (TVemrakFtpClient* c : FConnections)
        if (c && c->FThread) c->FThread->setPaused(true);
}

void TVemrakFtp::ResumeAll() {
    for (TVemrakFtpClient* c : FConnections)
        if (c && c->FThread) c->FThread->setPaused(false);
}

void TVemrakFtp::StopAll() {
    // Sets FStopped and asks each data thread to stop; once they end, threadEnded finishes the
    // transfer.
    if (!running_) return;
    FStopped = true;
    for (TVemrakFtpClient* c : FConnections)
        if (c && c->FThread) c->FThread->requestStop();
    // Nothing flows yet (still logging in): the transfer ends here.
    if (liveThreads_ == 0) {
        setStatus(tsStoppedByUser);
        Finish();
    }
}

void TVemrakFtp::Fail(const QString& text, bool missing) {
    // Nothing happens after the transfer has ended or while it is ending.
    if (!running_ || finishing_) return;
    if (setError(text)) fileMissing_ = missing;
    FStatus = tsFailed;
    FStopped = true;
    for (TVemrakFtpClient* c : FConnections)
        if (c && c->FThread) c->FThread->requestStop();
    // With threads still running, threadEnded finishes after the last one ends. With a notice
    // pending, its queued call finishes instead.
    if (liveThreads_ == 0 && !noticePending_) Finish();
}

// Called from a socket's error signal: the transfer stops here; the box (one per transfer) and the
// end of the transfer follow from a queued call, outside the signal.
void TVemrakFtp::ControlError(TVemrakFtpClient*, int kind, const QString& detail) {
    const QString text = kindText(kind);
    // Only the first error of a transfer shows a notice; later ones only reach Fail.
    const bool first = !noticePending_;
    noticePending_ = true;
    Fail((text.isEmpty() ? QString() : text + QStringLiteral("：")) + detail);
    if (!first) return;
    QMetaObject::invokeMethod(
        this,
        [this, kind, detail, text, transfer = transfer_] {
            // OnError may set code to 0 to keep the notice from showing.
            int code = 1;
            if (OnError) OnError(kind, code);
            if (code != 0) ShowNotice(boxOwner(), text.isEmpty() ? detail : text, QStringLiteral("错误"), msgbox::Icon::Error, "ShowMessageBox");
            if (transfer != transfer_) return;  // a stop ended that transfer meanwhile and another began
            noticePending_ = false;
            if (running_ && !finishing_ && liveThreads_ == 0) Finish();
        },
        Qt::QueuedConnection);
}

// Retries until the exchange succeeds, but never replaces tsFailed. Example: a stop after an error
// still leaves tsFailed.
void TVemrakFtp::setStatus(TTransferStatus s) {
    int current = FStatus.load();
    while (current != tsFailed && !FStatus.compare_exchange_weak(current, s)) {
    }
}

void TVemrakFtp::postProgress() {
    // One report pending at a time, and at most one every kProgressMs: the window repaints at that
    // pace anyway, and the data threads do not wake the interface thread for every block.
    const qint64 t = nowMs();
    // Within kProgressMs of the last report nothing is posted.
    if (t - lastProgressPost_.load() < kProgressMs) return;
    // While one report is queued, further ones are dropped.
    if (progressPending_.exchange(true)) return;
    lastProgressPost_ = t;
    QMetaObject::invokeMethod(
        this,
        [this] {
            progressPending_ = false;
            SyncProgress();
        },
        Qt::QueuedConnection);
}

void TVemrakFtp::SyncProgress() {
    // An upload's progress comes from client 0 only; a download's is the sum over all segments.
    if (!running_ || !OnProgress) return;
    qint64 done = 0;
    if (FUploading) {
        if (!FConnections.isEmpty() && FConnections[0]) done = FConnections[0]->FSegmentDone.load();
    } else {
        for (TVemrakFtpClient* c : FConnections)
            if (c) done += c->FSegmentDone.load();
    }
    const double fraction = FTotalSize > 0 ? double(done) / double(FTotalSize) : 0.0;
    qint64 elapsed = FStartTick > 0 ? nowMs() - FStartTick : 0;
    // Elapsed is at least 1 ms, so the division below never divides by zero.
    if (elapsed <= 0) elapsed = 1;
    // A resumed download counts only this run's bytes. Speed is in KiB per second: 2048000 bytes
    // in 2000 ms gives 1000.
    const qint64 moved = FUploading ? done : done - FStartDone;
    const double speed = double(moved) * 1000.0 / (double(elapsed) * 1024.0);
    OnProgress(float(speed), float(fraction), FTotalSize, done);
}

void TVemrakFtp::threadEnded() {
    // Every ended thread is counted, even after the transfer itself has ended.
    --liveThreads_;
    ++FFinishedCount;
    if (!running_ || finishing_) return;
    if (noticePending_) return;  // the error's box comes first; its queued call ends the transfer
    // After an error or a stop, the remaining data threads are asked to stop as well.
    if (FStopped)                // an error or a stop: the other threads end too
        for (TVemrakFtpClient* c : FConnections)
            if (c && c->FThread) c->FThread->requestStop();
    // Only the last data thread to end goes on.
    if (liveThreads_ > 0) return;
    SyncProgress();
    // A sent upload waits for the server's word that it stored the file (or for its refusal).
    if (FUploading && !FStopped && FStatus.load() == tsCompleted && !FConnections.isEmpty() && FConnections[0] && FConnections[0]->segmentComplete() &&
        !FConnections[0]->storeConfirmed_) {
        FConnections[0]->awaitReply();
        return;
    }
    // A download ends when as many threads have ended as there are connections, and an upload as
    // soon as its thread has ended.
    if (FUploading || FStopped || FFinishedCount >= FConnections.size()) Finish();
}

// pwrite leaves the file position alone. The loop covers partial writes and retries an interrupted
// one; an error or a zero-byte write gives false.
bool TVemrakFtp::writeAt(qint64 offset, const char* data, qint64 n) {
    const int fd = FDataFile.handle();
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, data, size_t(n), off_t(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= w;
        offset += w;
    }
    return true;
}

void TVemrakFtp::fillSegmentSettings() {
    // Records the count and each segment's size and done bytes; an empty slot records 0 for both.
    FResumeIni.setInt(kSecConnection, kKeyCount, FConnections.size());
    for (int i = 0; i < FConnections.size(); ++i) {
        const TVemrakFtpClient* c = FConnections[i];
        FResumeIni.setInt(segmentSection(i), kKeySegmentSize, c ? c->FSegmentSize : 0);
        FResumeIni.setInt(segmentSection(i), kKeySegmentDone, c ? c->FSegmentDone.load() : 0);
    }
}

// The trailer behind the data area, rewritten as the data comes in: recorded progress never runs ahead of
// the data written before it, so a process that dies at any point leaves a file that resumes correctly.
void TVemrakFtp::checkpoint(bool now) {
    // The trailer's place is the total size, so nothing is written before the size is known.
    // Callers hold FLock.
    if (FTotalSize <= 0) return;
    // At most every kCheckpointBytes of data or kCheckpointMs, whichever comes first.
    const qint64 t = nowMs();
    qint64 done = 0;
    for (const TVemrakFtpClient* c : FConnections)
        if (c) done += c->FSegmentDone.load();
    if (!now && done - checkpointDone_ < kCheckpointBytes && t - checkpointTick_ < kCheckpointMs) return;
    // The counters move even when the write below fails.
    checkpointDone_ = done;
    checkpointTick_ = t;
    fillSegmentSettings();
    const QByteArray trailer = buildTrailer(FResumeIni.toText());
    // Written over the old trailer first, then anything behind it cut: the file always ends in a trailer.
    if (writeAt(FTotalSize, trailer.constData(), trailer.size()) && FDataFile.size() > FTotalSize + trailer.size())
        FDataFile.resize(FTotalSize + trailer.size());
}

TVemrakFtp::LookupResult TVemrakFtp::resumeLookup(bool saveInPlace, QByteArray* memoryData) {
    // A second round exists for the in-place case. An existing target file is renamed to the
    // resume name and then read as a possible resume file.
    const QString resumePath = FTargetFile + kResumeSuffix;
    for (int round = 0; round < 2; ++round) {
        if (QFile::exists(resumePath)) {
            QFile f(resumePath);
            if (!f.open(QIODevice::ReadWrite)) {
                setError(QStringLiteral("无法打开续传文件：") + resumePath);
                return LookupResult::Error;
            }
            QByteArray text;
            qint64 trailerStart = 0;
            // A file without a trailer counts as fresh. Download empties it in place, or
            // overwrites it on saving in memory mode.
            if (!readTrailer(f.handle(), f.size(), &text, &trailerStart)) return LookupResult::Fresh;
            FResumeIni.fromText(text);
            // The data area runs from the file's start up to its trailer.
            if (memoryData) *memoryData = f.read(trailerStart);
            return LookupResult::Resumed;
        }
        if (!QFile::exists(FTargetFile)) return LookupResult::Fresh;
        // In memory mode a plain target file is removed; the download writes it anew.
        if (!saveInPlace) {
            if (!QFile::remove(FTargetFile)) {
                setError(QStringLiteral("无法删除文件：") + FTargetFile);
                return LookupResult::Error;
            }
            return LookupResult::Fresh;
        }
        if (!QFile::rename(FTargetFile, resumePath)) {
            setError(QStringLiteral("无法改名文件：") + FTargetFile);
            return LookupResult::Error;
        }
    }
    return LookupResult::Fresh;
}

void TVemrakFtp::Download(const QString& address, const QString& target, bool saveInPlace) {
    // A call while busy is ignored, and so is an address that names no server.
    if (Busy()) return;
    FtpAddress a;
    if (!takeAddress(address, &a, QStringLiteral("下载地址的端口不是有效的整数"))) return;
    FUploading = false;
    FStopped = false;
    FFinishedCount = 0;
    liveThreads_ = 0;
    FStartTick = 0;
    FStatus = tsCompleted;
    // A new transfer number lets queued notice calls of an earlier transfer tell that they are
    // stale.
    ++transfer_;
    noticePending_ = false;
    FTargetFile = target;
    lastProgressPost_ = 0;
    checkpointDone_ = 0;
    checkpointTick_ = 0;

    QByteArray memoryData;
    const LookupResult found = resumeLookup(saveInPlace, &memoryData);
    if (found == LookupResult::Error) {
        showLastError();
        return;
    }
    const bool resumed = found == LookupResult::Resumed;
    int n = FConnectionCount;
    if (resumed) {
        // The recorded connection count is bounded to 1..64; the in-place choice may also come
        // from the settings.
        n = int(qBound(qint64(1), FResumeIni.intValue(kSecConnection, kKeyCount, FConnectionCount), qint64(64)));
        saveInPlace = FResumeIni.boolValue(kSecConnection, kKeySaveInPlace, saveInPlace);
        // A resume in memory mode needs the data area; it is read again when the lookup did not
        // supply it.
        if (!saveInPlace && memoryData.isEmpty()) {
            QFile f(target + kResumeSuffix);
            QByteArray text;
            qint64 start = 0;
            if (f.open(QIODevice::ReadOnly) && readTrailer(f.handle(), f.size(), &text, &start)) memoryData = f.read(start);
        }
    }
    FSaveInPlace = saveInPlace;
    if (saveInPlace) {
        FDataFile.close();
        FDataFile.setFileName(target + kResumeSuffix);
        // Opened without truncation when resuming or when the file exists, so recorded data stays
        // in place.
        if (!FDataFile.open(resumed || QFile::exists(FDataFile.fileName()) ? QIODevice::ReadWrite : QIODevice::ReadWrite | QIODevice::Truncate)) {
            setError(QStringLiteral("无法创建文件：") + FDataFile.fileName());
            showLastError();
            return;
        }
    }
    FStartDone = 0;
    FTotalSize = 0;
    resizeConnections(n);
    for (int i = 0; i < n; ++i) FConnections[i] = new TVemrakFtpClient(this, a, i);

    if (resumed) {
        qint64 pos = 0;
        for (int i = 0; i < n; ++i) {
            TVemrakFtpClient* c = FConnections[i];
            c->FSegmentSize = qMax<qint64>(0, FResumeIni.intValue(segmentSection(i), kKeySegmentSize, 0));
            // Done bytes are clamped to 0..size. Example: a recorded done of 900 with a size of
            // 500 becomes 500.
            c->FSegmentDone = qBound<qint64>(0, FResumeIni.intValue(segmentSection(i), kKeySegmentDone, 0), c->FSegmentSize);
            FTotalSize += c->FSegmentSize;
            FStartDone += c->FSegmentDone.load();
            if (!saveInPlace) {
                // Each buffer takes its segment's bytes in order from the data area. When the file
                // holds less, done shrinks to what was found: 300 recorded with 250 available
                // gives 250.
                c->FBuffer = memoryData.mid(pos, c->FSegmentDone.load());
                c->FSegmentDone = c->FBuffer.size();
                pos += c->FBuffer.size();
            }
        }
        // A last segment of size 0 makes the settings unusable: everything resets and the download
        // starts anew through SIZE.
        if (FConnections[n - 1]->FSegmentSize <= 0) {
            for (TVemrakFtpClient* c : FConnections) {
                c->FSegmentSize = 0;
                c->FSegmentDone = 0;
                c->FBuffer.clear();
            }
            FStartDone = 0;
            FTotalSize = 0;
        } else {
            if (saveInPlace) {
                // Earlier trailers go; the data area keeps its place and a fresh trailer follows it.
                QMutexLocker lock(&FLock);
                // Rewrites the trailer behind the data area and cuts off anything after it.
                checkpoint(true);
            }
            running_ = true;
            if (OnProgress) OnProgress(0.0f, float(double(FStartDone) / double(FTotalSize)), FTotalSize, FStartDone);
        }
    } else if (saveInPlace) {
        // A fresh in-place file is emptied; the SIZE reply then resizes it.
        FDataFile.resize(0);
    }
    running_ = true;
    finishing_ = false;
    // Only client 0 starts; onSize or onPassive opens the others.
    FConnections[0]->Connect();
}

void TVemrakFtp::Upload(const QString& localFile, const QString& address) {
    // A missing local file, or a busy manager, returns without an error.
    if (!QFile::exists(localFile) || Busy()) return;
    FtpAddress a;
    if (!takeAddress(address, &a, QStringLiteral("上传地址的端口不是有效的整数"))) return;
    FDataFile.close();
    FDataFile.setFileName(localFile);
    if (!FDataFile.open(QIODevice::ReadOnly)) {
        setError(QStringLiteral("无法读取文件：") + localFile);
        showLastError();
        return;
    }
    FUploading = true;
    FStopped = false;
    FFinishedCount = 0;
    liveThreads_ = 0;
    ++transfer_;
    noticePending_ = false;
    FStartTick = 0;
    FStartDone = 0;
    FStatus = tsCompleted;
    FTotalSize = FDataFile.size();
    // An address without a file name uploads under the local file's name.
    if (a.fileName.isEmpty()) a.fileName = QFileInfo(localFile).fileName();
    // All slots are released; only slot 0 gets a client.
    resizeConnections(FConnectionCount);
    auto* c = new TVemrakFtpClient(this, a, 0);
    FConnections[0] = c;
    c->FSegmentSize = FTotalSize;
    running_ = true;
    finishing_ = false;
    c->Connect();
}

void TVemrakFtp::Finish() {
    // Runs once per transfer; running_ stays set until the results are saved, so a repeated call
    // returns here.
    if (!running_ || finishing_) return;
    finishing_ = true;
    qint64 bytes = 0;
    if (FUploading) {
        if (!FConnections.isEmpty() && FConnections[0]) bytes = FConnections[0]->FSegmentDone.load();
        // An upload short of its size while the status still says completed counts as failed.
        if (bytes < FTotalSize && FStatus.load() == tsCompleted) {
            setError(QStringLiteral("上传未完成"));
            FStatus = tsFailed;
        }
        freeConnections();
        FDataFile.close();
        FUploading = false;
    } else {
        SaveResult(&bytes);
    }
    // Any recorded error turns a completed status into a failure.
    if (!LastError().isEmpty() && FStatus.load() == tsCompleted) FStatus = tsFailed;
    running_ = false;
    finishing_ = false;
    if (!OnComplete) return;
    // Outside a handler OnComplete runs at once. Inside one it is queued, with the status and
    // sizes taken now.
    if (handlerDepth_ == 0) return OnComplete(Status(), FTotalSize, bytes);
    // Inside a connection's handler: what the completion shows or starts runs after it.
    QMetaObject::invokeMethod(
        this,
        [this, status = Status(), total = FTotalSize, bytes] {
            if (OnComplete) OnComplete(status, total, bytes);
        },
        Qt::QueuedConnection);
}

void TVemrakFtp::SaveResult(qint64* bytes) {
    const QString resumePath = FTargetFile + kResumeSuffix;
    qint64 got = 0;
    for (TVemrakFtpClient* c : FConnections)
        if (c) got += c->FSegmentDone.load();
    // A stop that came after every byte had arrived changes nothing: the download is complete.
    if (FStopped && LastError().isEmpty() && FTotalSize > 0 && got >= FTotalSize) {
        FStopped = false;
        FStatus = tsCompleted;
    }
    // A transfer that ended without an error or a stop but short of its total failed.
    if (!FStopped && (FTotalSize <= 0 || got < FTotalSize)) {
        setError(FTotalSize <= 0 ? QStringLiteral("服务器没有给出有效的文件大小") : QStringLiteral("下载未完成"));
        FStatus = tsFailed;
        FStopped = true;
    }
    if (FSaveInPlace) {
        QMutexLocker lock(&FLock);
        // A stopped download keeps its trailer behind the data area, so a later Download resumes
        // it.
        if (FStopped) {
            if (FTotalSize > 0) {
                fillSegmentSettings();
                const QByteArray trailer = buildTrailer(FResumeIni.toText());
                if (writeAt(FTotalSize, trailer.constData(), trailer.size())) FDataFile.resize(FTotalSize + trailer.size());
            }
            *bytes = FTotalSize;
        } else {
            // A complete download loses its trailer and keeps only the data.
            FDataFile.resize(FTotalSize);
            *bytes = FDataFile.size();
        }
        freeConnections();
        // The file is empty only when no size was ever known.
        const bool empty = FDataFile.size() == 0;
        FDataFile.close();
        if (empty) {
            // Nothing was received or recorded: no file is left behind.
            QFile::remove(resumePath);
        } else {
            // Stopped downloads too are renamed to the target name, trailer included. A later
            // in-place Download renames the file back and resumes from its trailer.
            QFile::remove(FTargetFile);
            QFile::rename(resumePath, FTargetFile);
        }
    } else {
        QByteArray block;
        // The buffers are joined in connection order, each up to its done count.
        for (TVemrakFtpClient* c : FConnections)
            if (c) block += c->FBuffer.left(int(c->FSegmentDone.load()));
        *bytes = block.size();
        // The resume file holds the received bytes followed by the trailer.
        if (FStopped) {
            fillSegmentSettings();
            block += buildTrailer(FResumeIni.toText());
            QFile f(resumePath);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(block);
        } else {
            QFile f(FTargetFile);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(block) != block.size()) {
                setError(QStringLiteral("写入文件失败：") + FTargetFile);
                FStatus = tsFailed;
            }
            // The resume file goes even when writing the target failed.
            QFile::remove(resumePath);
        }
        freeConnections();
    }
}

}  // namespace belq::updater
