#pragma once
// A blocking connection to one server object of the application server: TLS 1.3 over TCP, framed
// CBOR messages. The server is known by the fingerprint of its certificate, remembered per address on
// the first connection (settings: ServerCertificates) and required on every later one; a configured
// CA bundle (ServerCABundle) verifies the server's name instead.
// The first message names the object, its GUID and the session shared by the client's connections;
// then every call sends a method name with its arguments and waits for the reply, which carries the
// arguments back (by-reference ones changed by the server) and a status.

#include "Variant.h"

#include <QString>

#include <memory>
#include <stdexcept>

class QSslSocket;

namespace belq {

namespace wire {
class EarlyRows;
}

// The texts of transport failures, as the user reads them (the socket layer's own English texts
// never reach a window).
namespace text {
inline const QString kCannotConnect = QStringLiteral("连接服务器失败！");
inline const QString kBroken = QStringLiteral("网络连接中断，请检查网络后重试！");
inline const QString kTimedOut = QStringLiteral("服务器没有应答，请稍后重试！");
inline const QString kBadReply = QStringLiteral("服务器应答有误，连接已断开！");
inline const QString kRefused = QStringLiteral("服务器拒绝了连接！");
inline const QString kNotConnected = QStringLiteral("尚未连接服务器！");
inline const QString kTlsFailed = QStringLiteral("与服务器建立加密连接失败！");
inline const QString kSessionLost = QStringLiteral("与服务器的会话已失效（服务器可能已重新启动），请重新登录。");
// %1 the server address, %2 the remembered fingerprint, %3 the presented one, %4 the settings file.
inline const QString kCertificateChanged = QStringLiteral(
    "服务器 %1 出示的证书与以前记住的不同，连接已拒绝。\n"
    "记住的证书指纹：%2\n"
    "这次的证书指纹：%3\n"
    "如果服务器确实更换了证书，请管理员核对新指纹后，在设置文件 %4 的 [ServerCertificates] 一节中删除 %1 这一项，再重新连接。");
// %1 the server address, %2 the verification errors.
inline const QString kCertificateRejected = QStringLiteral("服务器 %1 的证书未通过验证：%2");
}  // namespace text

// Base of the errors a remote call can raise.
class RemoteException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromUtf8(what()); }
};

// The connection could not be made, broke, timed out or carried garbage.
class TransportError : public RemoteException {
public:
    using RemoteException::RemoteException;
};

// The server answered the call with an exception text (unknown method, wrong arguments, ...).
class ServerError : public RemoteException {
public:
    using RemoteException::RemoteException;
};

// The server no longer knows the session that held the client's log-in (it restarted, or kept the
// session past its grace): the call was not sent, and no call is until a new log-in begins.
class SessionLost : public RemoteException {
public:
    SessionLost() : RemoteException(text::kSessionLost.toStdString()) {}
};

class RemoteConnection {
public:
    static constexpr int kDefaultPort = 211;

    RemoteConnection(const QString& serverName, const QString& serverGuid);
    ~RemoteConnection();
    RemoteConnection(const RemoteConnection&) = delete;
    RemoteConnection& operator=(const RemoteConnection&) = delete;

    // 211 unless the environment variable BELQ_PORT names another port.
    static int defaultPort();
    // The session id the server issued to this process's connections (empty before the first hello).
    static QString processSessionId();

    void setHost(const QString& host) { host_ = host; }
    const QString& host() const { return host_; }
    void setPort(int port) { port_ = port; }
    int port() const { return port_; }
    // Sessions: the server issues the id in its answer to a hello that names none; every connection
    // sharing this connection's session presents it afterwards. By default all connections of the
    // process share one session; a connection can start a session of its own or join another's.
    const QString& sessionId() const { return session_->id; }
    void useNewSession() { session_ = std::make_shared<SessionToken>(); }
    // Presents `id` (one the server issued earlier) in the next hello, in a session token of its own.
    void useSession(const QString& id) {
        useNewSession();
        session_->id = id;
    }
    void shareSessionWith(const RemoteConnection& other) { session_ = other.session_; }
    // The log-in the session holds, shared by the connections of the session. A hello whose session the
    // server no longer knows starts a new one, silently while the lost one held no log-in (a company
    // log-in never finished in time); when it held one (Held), the state becomes Lost: every call of
    // the connections sharing the session then throws SessionLost, unsent, so that nothing runs in a
    // session that holds nobody's log-in, until the client begins a new log-in (None).
    enum class LogIn { None, Held, Lost };
    LogIn logIn() const { return session_->logIn; }
    void setLogIn(LogIn state) { session_->logIn = state; }
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    const QString& serverName() const { return serverName_; }
    // The protocol this connection speaks (the newest until a server refuses it in the hello).
    int protocolVersion() const { return version_; }
    const QString& serverGuid() const { return serverGuid_; }

    bool connected() const;
    // Takes in what the socket has received so far; true when the server has closed the connection.
    bool closedByPeer();
    void open();  // throws TransportError or ServerError (object refused)
    void close();

    // Calls `method` with `args`; the arguments come back as the server left them. Opens the
    // connection when it is closed. Returns the status of the reply (0 = success).
    int call(const QString& method, VariantList& args);

private:
    void send(const QByteArray& frame);
    // The next frame's payload; `early` (if any) decodes the rows that come ahead while it arrives.
    QByteArray receiveFrame(wire::EarlyRows* early = nullptr);
    [[noreturn]] void fail(const QString& what);

    QString serverName_;
    QString serverGuid_;
    QString host_ = QStringLiteral("127.0.0.1");
    int port_;
    struct SessionToken {
        QString id;
        LogIn logIn = LogIn::None;
    };
    static std::shared_ptr<SessionToken> processSession();
    void handshake();

    std::shared_ptr<SessionToken> session_;
    int timeoutMs_ = 120000;
    void checkServerCertificate();

    std::unique_ptr<QSslSocket> socket_;
    QByteArray pending_;
    // The protocol announced in the hello: the newest, or the oldest once a server refused the newest.
    int version_;
};

}  // namespace belq
