#include "RemoteConnection.h"

#include "Settings.h"
#include "TlsIdentity.h"
#include "Wire.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>

namespace belq {

RemoteConnection::RemoteConnection(const QString& serverName, const QString& serverGuid)
    : serverName_(serverName), serverGuid_(serverGuid), port_(defaultPort()), session_(processSession()), version_(wire::kProtocolVersion) {}

RemoteConnection::~RemoteConnection() { close(); }

int RemoteConnection::defaultPort() {
    bool ok = false;
    const int p = qEnvironmentVariableIntValue("BELQ_PORT", &ok);
    return ok && p > 0 && p < 65536 ? p : kDefaultPort;
}

std::shared_ptr<RemoteConnection::SessionToken> RemoteConnection::processSession() {
    static const std::shared_ptr<SessionToken> token = std::make_shared<SessionToken>();
    return token;
}

QString RemoteConnection::processSessionId() { return processSession()->id; }

bool RemoteConnection::connected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

bool RemoteConnection::closedByPeer() {
    if (!socket_) return true;
    socket_->waitForReadyRead(0);
    return socket_->state() != QAbstractSocket::ConnectedState;
}

void RemoteConnection::fail(const QString& what) {
    close();
    throw TransportError(what.toUtf8().toStdString());
}

void RemoteConnection::open() {
    if (connected()) return;
    close();
    socket_ = std::make_unique<QSslSocket>();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setProtocol(QSsl::TlsV1_3OrLater);
    const QString bundle = settings::GetServerCaBundle();
    if (bundle.isEmpty()) {
        // Known by fingerprint (checked below), not by a certificate authority.
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    } else {
        conf.setCaCertificates(QSslCertificate::fromPath(bundle));
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    }
    socket_->setSslConfiguration(conf);
    socket_->connectToHostEncrypted(host_, quint16(port_));
    const int wait = qMin(timeoutMs_, 15000);
    if (!socket_->waitForEncrypted(wait)) {
        if (socket_->state() != QAbstractSocket::ConnectedState && socket_->sslHandshakeErrors().isEmpty()) {
            // Never reached the server, or it closed the connection in the handshake.
            fail(socket_->error() == QAbstractSocket::RemoteHostClosedError || socket_->error() == QAbstractSocket::SslHandshakeFailedError
                     ? text::kTlsFailed
                     : text::kCannotConnect);
        }
        QStringList errors;
        for (const QSslError& e : socket_->sslHandshakeErrors()) errors << e.errorString();
        if (!errors.isEmpty()) fail(text::kCertificateRejected.arg(QStringLiteral("%1:%2").arg(host_).arg(port_), errors.join(QStringLiteral("; "))));
        fail(text::kTlsFailed);
    }
    if (bundle.isEmpty()) checkServerCertificate();
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    handshake();
}

void RemoteConnection::checkServerCertificate() {
    const QString address = QStringLiteral("%1:%2").arg(host_.trimmed().toLower()).arg(port_);
    const QString presented = tls::fingerprintOfDer(socket_->peerCertificate().toDer());
    if (presented.isEmpty()) fail(text::kTlsFailed);
    const QString pinned = settings::GetServerCertificatePin(address);
    if (pinned.isEmpty()) {
        // The first connection to this address: remember the server.
        settings::SetServerCertificatePin(address, presented);
        return;
    }
    if (pinned.compare(presented, Qt::CaseInsensitive) != 0) fail(text::kCertificateChanged.arg(address, pinned, presented, settings::registryFilePath()));
}

void RemoteConnection::handshake() {
    const QString presented = session_->id;
    wire::Message hello = wire::Message::hello(serverName_, serverGuid_, presented);
    hello.version = version_;
    send(wire::frameMessage(hello));
    wire::Message m;
    QString err;
    if (!wire::decodeMessage(receiveFrame(), &m, &err)) fail(text::kBadReply);
    if (m.kind == wire::MessageKind::Exception) {
        const QString text = m.text;
        close();
        // The server no longer knows the session (it restarted, or the session ended): start a new one.
        // A log-in it held is lost with it: the calls stop until the client logs in again.
        if (!presented.isEmpty() && text == QLatin1String(wire::kUnknownSession) && session_->id == presented) {
            session_->id.clear();
            if (session_->logIn == LogIn::Held) session_->logIn = LogIn::Lost;
            open();
            return;
        }
        // A server older than this client: speak the oldest protocol, which every server accepts.
        if (text == QLatin1String(wire::kBadProtocolVersion) && version_ > wire::kOldestProtocolVersion) {
            version_ = wire::kOldestProtocolVersion;
            open();
            return;
        }
        throw ServerError(text.toStdString());
    }
    if (m.kind != wire::MessageKind::Reply || m.status != 0) fail(text::kRefused);
    if (!m.args.empty() && m.args.front().kind() == VariantKind::Text) session_->id = m.args.front().toString();
}

void RemoteConnection::close() {
    if (socket_) {
        socket_->abort();
        socket_.reset();
    }
    pending_.clear();
}

void RemoteConnection::send(const QByteArray& frame) {
    qsizetype done = 0;
    QDeadlineTimer deadline(timeoutMs_);
    while (done < frame.size()) {
        const qint64 n = socket_->write(frame.constData() + done, frame.size() - done);
        if (n < 0) fail(text::kBroken);
        done += n;
        while (socket_->bytesToWrite() > 0) {
            if (deadline.hasExpired() || !socket_->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) fail(text::kBroken);
        }
    }
}

QByteArray RemoteConnection::receiveFrame(wire::EarlyRows* early) {
    wire::FrameBuffer buf(version_ >= wire::kChunkedFrameVersion, version_ >= wire::kWidthHintVersion);
    buf.append(pending_);
    pending_.clear();
    QDeadlineTimer deadline(timeoutMs_);
    for (;;) {
        QByteArray payload;
        QString err;
        switch (buf.take(&payload, &err)) {
            case wire::FrameBuffer::Result::Frame:
                if (early) early->taken(buf, payload);
                return payload;
            case wire::FrameBuffer::Result::Error:
                fail(text::kBadReply);
            case wire::FrameBuffer::Result::NeedMore:
                // The rows whose cells have come are decoded while the rest is on its way.
                // Only while nothing waits to be read: the sender is never held up by it.
                if (early)
                    while (early->advance(buf, 256))
                        if (socket_->bytesAvailable() > 0 || socket_->waitForReadyRead(0)) break;
                break;
        }
        if (socket_->bytesAvailable() == 0) {
            if (deadline.hasExpired()) fail(text::kTimedOut);
            if (!socket_->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                if (socket_->state() != QAbstractSocket::ConnectedState) fail(text::kBroken);
                if (deadline.hasExpired()) fail(text::kTimedOut);
                continue;
            }
        }
        // Straight into the frame's buffer (a chunk's bytes into its body), not through a copy.
        while (socket_->bytesAvailable() > 0) {
            qsizetype room = 0;
            char* at = buf.room(socket_->bytesAvailable(), &room);
            const qint64 got = socket_->read(at, room);
            buf.received(qMax<qint64>(got, 0));
            if (got <= 0) break;
        }
    }
}

int RemoteConnection::call(const QString& method, VariantList& args) {
    if (socket_) {
        // A connection the server closed while it was idle, or one with stray bytes, starts afresh.
        socket_->waitForReadyRead(0);
        if (socket_->state() != QAbstractSocket::ConnectedState || socket_->bytesAvailable() > 0) close();
    }
    if (session_->logIn == LogIn::Lost) throw SessionLost();
    open();
    if (session_->logIn == LogIn::Lost) throw SessionLost();
    send(wire::frameMessage(wire::Message::call(method, args)));
    wire::Message m;
    QString err;
    wire::EarlyRows early;
    if (!wire::decodeMessage(receiveFrame(&early), &m, &err, &early)) fail(text::kBadReply);
    if (m.kind == wire::MessageKind::Exception) throw ServerError(m.text.toStdString());
    if (m.kind != wire::MessageKind::Reply) fail(text::kBadReply);
    // By-reference arguments come back changed; the shape must match the call. Where the reply carries
    // the unchanged mark the caller keeps its own argument.
    if (m.args.size() != args.size()) fail(text::kBadReply);
    auto mark = m.unchangedArgs.begin();
    for (size_t i = 0; i < args.size(); ++i) {
        if (mark != m.unchangedArgs.end() && *mark == i) {
            ++mark;
            continue;
        }
        args[i] = std::move(m.args[i]);
    }
    return m.status;
}

}  // namespace belq
