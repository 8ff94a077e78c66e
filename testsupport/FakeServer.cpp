/*
 * A loopback TLS test server. The constructor starts its thread, and `run` listens there and
 * answers framed messages until the destructor quits it. Each connection's bytes build up in a
 * frame buffer. A hello is recorded and then accepted, refused or dropped according to the
 * settings. Every other message is recorded as a call under the connection's hello name and
 * answered through the handler. The settings and records share `mutex_`, since the test's thread
 * reads and changes them while the server thread serves.
 */
#include "FakeServer.h"
#include "TestThread.h"
#include "TestTls.h"

#include <QFile>
#include <QSemaphore>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

using namespace belq;

namespace {
// Hands the constructor's semaphore to `run`; it is set only while a constructor waits.
QSemaphore* gReady = nullptr;
}

// Blocks until `run` has bound its port and released `ready`, so `port()` is valid once
// construction returns.
FakeServer::FakeServer(Handler handler) : handler_(std::move(handler)) {
    QSemaphore ready;
    gReady = &ready;
    start();
    ready.acquire();
    gReady = nullptr;
}

// `quit` ends `exec()` in `run`; `wait` joins the thread, so the server and its sockets are
// destroyed on that thread.
FakeServer::~FakeServer() {
    quit();
    wait();
}

void FakeServer::setHandler(Handler handler) {
    QMutexLocker l(&mutex_);
    handler_ = std::move(handler);
}

void FakeServer::setDropAfterHello(bool drop) {
    QMutexLocker l(&mutex_);
    dropAfterHello_ = drop;
}

QVector<FakeServer::Call> FakeServer::calls() const {
    QMutexLocker l(&mutex_);
    return calls_;
}

QStringList FakeServer::methods() const {
    QMutexLocker l(&mutex_);
    QStringList out;
    for (const Call& c : calls_) out << c.method;
    return out;
}

void FakeServer::setHelloRefusal(const QString& text) {
    QMutexLocker l(&mutex_);
    helloRefusal_ = text;
}

void FakeServer::setNewestVersion(int version) {
    QMutexLocker l(&mutex_);
    newestVersion_ = version;
}

QVector<int> FakeServer::helloVersions() const {
    QMutexLocker l(&mutex_);
    return helloVersions_;
}

int FakeServer::hellos(const QString& object) const {
    QMutexLocker l(&mutex_);
    return int(helloObjects_.count(object));
}

void FakeServer::clear() {
    QMutexLocker l(&mutex_);
    calls_.clear();
    helloObjects_.clear();
    helloVersions_.clear();
}

void FakeServer::run() {
    // TLS like the real server, with the tests' certificate.
    QSslServer server;
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        QFile cert(belq::test::testCertificatePath()), key(belq::test::testKeyPath());
        if (cert.open(QIODevice::ReadOnly)) conf.setLocalCertificate(QSslCertificate(cert.readAll()));
        if (key.open(QIODevice::ReadOnly)) conf.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        conf.setProtocol(QSsl::TlsV1_3OrLater);
        server.setSslConfiguration(conf);
    }
    // Port 0 lets the system pick a free port. It is stored before `ready` is released, so the
    // constructor's caller sees it.
    server.listen(QHostAddress::LocalHost, 0);
    port_ = server.serverPort();
    QSemaphore* ready = gReady;
    connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [this, &server] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            // Each connection has its own frame buffer and hello name, freed when its socket is
            // destroyed (after a disconnect, through `deleteLater`).
            auto* buf = new wire::FrameBuffer;
            auto* object = new QString;
            connect(s, &QObject::destroyed, [buf, object] {
                delete buf;
                delete object;
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QTcpSocket::readyRead, s, [this, s, buf, object] {
                buf->append(s->readAll());
                // Drains every complete frame already buffered. A partial frame returns to wait
                // for more bytes; a framing error aborts the connection.
                for (;;) {
                    QByteArray payload;
                    QString err;
                    const auto r = buf->take(&payload, &err);
                    if (r != wire::FrameBuffer::Result::Frame) {
                        if (r == wire::FrameBuffer::Result::Error) s->abort();
                        return;
                    }
                    wire::Message m;
                    if (!wire::decodeMessage(payload, &m, &err)) {
                        s->abort();
                        return;
                    }
                    if (m.kind == wire::MessageKind::Hello) {
                        bool drop, refuse;
                        QString refusal;
                        {
                            QMutexLocker l(&mutex_);
                            helloObjects_ << m.objectName;
                            helloVersions_ << m.version;
                            drop = dropAfterHello_;
                            // A hello newer than `newestVersion_` is refused; with the default of
                            // 1000000, version 5 is accepted.
                            refuse = m.version > newestVersion_;
                            refusal = helloRefusal_;
                        }
                        *object = m.objectName;
                        if (drop) {
                            s->abort();
                            return;
                        }
                        // A version refusal wins over a set refusal text.
                        if (refuse || !refusal.isEmpty()) {
                            s->write(wire::frameMessage(wire::Message::exception(refuse ? QString::fromLatin1(wire::kBadProtocolVersion) : refusal)));
                            s->disconnectFromHost();
                            return;
                        }
                        // An empty reply accepts the hello, and `continue` goes on to frames that
                        // arrived with it.
                        s->write(wire::frameMessage(wire::Message::reply({})));
                        continue;
                    }
                    Handler h;
                    {
                        QMutexLocker l(&mutex_);
                        // The handler is copied under the lock and run without it, so `setHandler`
                        // may replace it meanwhile.
                        calls_.append({*object, m.method, m.args});
                        h = handler_;
                    }
                    VariantList args = m.args;
                    QString exceptionText;
                    // A handler that throws (a test's own step on the server's thread) answers what it threw,
                    // which the test's call then raises, instead of ending the program.
                    if (h) {
                        const QString thrown = belq::test::ranThrough([&] { h(*object, m.method, args, exceptionText); });
                        if (!thrown.isEmpty()) exceptionText = QStringLiteral("the test's handler ") + thrown;
                    } else
                        exceptionText = QStringLiteral("unknown command");
                    // `kDrop` makes the server abort the connection without answering.
                    if (exceptionText == QLatin1String(FakeServer::kDrop)) {
                        s->abort();
                        return;
                    }
                    // The reply carries the args as the handler changed them.
                    s->write(wire::frameMessage(exceptionText.isEmpty() ? wire::Message::reply(args) : wire::Message::exception(exceptionText)));
                }
            });
        }
    });
    // Released only after listening and wiring the slot. `exec` then serves until `quit`.
    ready->release();
    exec();
}
