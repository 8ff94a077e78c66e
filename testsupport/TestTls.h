#pragma once
// TLS for tests: the build makes one test certificate and key (test-tls/ in the build folder) which
// every AppServer a test starts serves, so that the fingerprint a client remembers for 127.0.0.1:port
// is the same whichever test server held that port before; and sockets that speak the wire protocol
// by hand (hostile frames, raw hellos) open their TLS session here.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QString>

namespace belq::test {

inline QString testTlsFolder() {
    const QString build = qEnvironmentVariable("BELQ_BUILD_DIR");
    return (build.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("..")) : build) + QStringLiteral("/test-tls");
}
inline QString testCertificatePath() { return testTlsFolder() + QStringLiteral("/server.crt"); }
inline QString testKeyPath() { return testTlsFolder() + QStringLiteral("/server.key"); }
inline bool haveTestIdentity() { return QFileInfo::exists(testCertificatePath()) && QFileInfo::exists(testKeyPath()); }

// Connects `s` to 127.0.0.1:port and finishes the TLS handshake (any server certificate: these
// sockets test the server, not its identity). False when either step fails within ms.
inline bool connectEncrypted(QSslSocket& s, int port, int ms = 10000) {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    c.setProtocol(QSsl::TlsV1_3OrLater);
    s.setSslConfiguration(c);
    s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
    return s.waitForEncrypted(ms);
}

}  // namespace belq::test
