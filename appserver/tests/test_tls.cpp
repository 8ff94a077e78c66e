// The encrypted connection: the server's own identity made on its first start and kept, the client's
// remembered fingerprint per address, the refusal of a changed certificate with both fingerprints,
// the administrator's way to accept a new one, a CA bundle verifying by name, and reconnection.
#include "LiveAppServer.h"
#include "RemoteConnection.h"
#include "Settings.h"
#include "TestTls.h"
#include "TlsIdentity.h"
#include "net/Server.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace belq;
using namespace belq::test;

namespace {

QString address(int port) { return QStringLiteral("127.0.0.1:%1").arg(port); }

// Opens a connection of its own session on the main object and makes one call.
QString connectAndCall(int port) {
    RemoteConnection c(QString::fromLatin1(server::kMainObject), QString::fromLatin1(server::kMainGuid));
    c.useNewSession();
    c.setPort(port);
    c.setTimeoutMs(15000);
    try {
        VariantList args{Variant(int32_t(0)), Variant(QDateTime::currentDateTime()), Variant(false), Variant(false)};
        c.call(QStringLiteral("ServerIfCarried"), args);
        return {};
    } catch (const RemoteException& e) {
        return e.text();
    }
}

QString fileFingerprint(const QString& certPath) {
    QFile f(certPath);
    return f.open(QIODevice::ReadOnly) ? tls::fingerprintOfPem(f.readAll()) : QString();
}

void forgetPins() {
    QSettings s(settings::registryFilePath(), QSettings::IniFormat);
    s.remove(QStringLiteral("SOFTWARE/Kolvex/Client/ServerCertificates"));
    s.remove(QStringLiteral("SOFTWARE/Kolvex/Client/ServerCABundle"));
    s.sync();
}

}  // namespace

class TlsTest : public QObject {
    Q_OBJECT
    // Makes its own identity in its data folder, like a server on a customer's machine.
    LiveAppServer server{{.demo = false, .testHooks = false, .testIdentity = false}};

private slots:
    void initTestCase() {
        forgetPins();
        QVERIFY2(server.start(), qPrintable(server.errorString()));
    }

    void identityMadeOnceAndKept() {
        const QString crt = server.dataDir() + QStringLiteral("/server.crt"), key = server.dataDir() + QStringLiteral("/server.key");
        QVERIFY(QFileInfo::exists(crt));
        QCOMPARE(QFileInfo(key).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        const QString fp = fileFingerprint(crt);
        QVERIFY(!fp.isEmpty());
        QVERIFY(server.stderrText().contains(fp.toUtf8()));
        // A restart serves the same certificate.
        QVERIFY2(server.stop(), qPrintable(server.errorString()));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QCOMPARE(fileFingerprint(crt), fp);
    }

    // The first connection remembers the server; later ones and reconnections after a restart pass.
    void pinnedOnFirstUseAndReconnects() {
        const QString fp = fileFingerprint(server.dataDir() + QStringLiteral("/server.crt"));
        QCOMPARE(settings::GetServerCertificatePin(address(server.port())), QString());
        QCOMPARE(connectAndCall(server.port()), QString());
        QCOMPARE(settings::GetServerCertificatePin(address(server.port())), fp);

        RemoteConnection c(QString::fromLatin1(server::kMainObject), QString::fromLatin1(server::kMainGuid));
        c.useNewSession();
        c.setPort(server.port());
        VariantList args{Variant(int32_t(0)), Variant(QDateTime::currentDateTime()), Variant(false), Variant(false)};
        QCOMPARE(c.call(QStringLiteral("ServerIfCarried"), args), 0);
        // The server restarts (on another port): the connection opens again, re-pinned for the new address.
        QVERIFY2(server.stop(), qPrintable(server.errorString()));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        c.setPort(server.port());
        args = {Variant(int32_t(0)), Variant(QDateTime::currentDateTime()), Variant(false), Variant(false)};
        QCOMPARE(c.call(QStringLiteral("ServerIfCarried"), args), 0);
        QCOMPARE(settings::GetServerCertificatePin(address(server.port())), fp);
    }

    // Another certificate at a remembered address is refused, naming both fingerprints and the way
    // out; once the administrator removes the remembered value, the new one is accepted.
    void changedCertificateRefused() {
        tls::Identity other;
        QString err;
        QVERIFY(tls::makeSelfSigned(QStringLiteral("someone else"), &other, &err));
        const QString otherFp = tls::fingerprintOfPem(other.certificatePem);
        const QString fp = fileFingerprint(server.dataDir() + QStringLiteral("/server.crt"));
        QVERIFY(settings::SetServerCertificatePin(address(server.port()), otherFp));

        const QString refusal = connectAndCall(server.port());
        QVERIFY2(refusal.contains(otherFp) && refusal.contains(fp), qPrintable(refusal));
        QVERIFY(refusal.contains(QStringLiteral("证书")));
        QVERIFY(refusal.contains(settings::registryFilePath()));
        // The remembered value stays until an administrator clears it.
        QCOMPARE(settings::GetServerCertificatePin(address(server.port())), otherFp);

        QSettings s(settings::registryFilePath(), QSettings::IniFormat);
        s.remove(QStringLiteral("SOFTWARE/Kolvex/Client/ServerCertificates/") + address(server.port()));
        s.sync();
        QCOMPARE(connectAndCall(server.port()), QString());
        QCOMPARE(settings::GetServerCertificatePin(address(server.port())), fp);
    }

    // With a CA bundle the client verifies the certificate and the name instead of the fingerprint.
    void caBundleVerifiesName() {
        forgetPins();
        QVERIFY(settings::WriteRegStr(settings::kClientKey, QStringLiteral("ServerCABundle"), server.dataDir() + QStringLiteral("/server.crt")));
        QCOMPARE(connectAndCall(server.port()), QString());
        QCOMPARE(settings::GetServerCertificatePin(address(server.port())), QString());  // nothing remembered

        QTemporaryDir dir;
        tls::Identity other;
        QString err;
        QVERIFY(tls::makeSelfSigned(QStringLiteral("someone else"), &other, &err));
        QFile f(dir.filePath(QStringLiteral("ca.pem")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(other.certificatePem);
        f.close();
        QVERIFY(settings::WriteRegStr(settings::kClientKey, QStringLiteral("ServerCABundle"), f.fileName()));
        const QString refusal = connectAndCall(server.port());
        QVERIFY2(refusal.contains(QStringLiteral("未通过验证")) && refusal.contains(address(server.port())), qPrintable(refusal));
        forgetPins();
    }

    // A configured certificate must come with its key; a damaged identity stops the start, untouched.
    void configuredAndDamagedIdentities() {
        QVERIFY2(server.stop(), qPrintable(server.errorString()));
        LiveAppServer other{{.demo = false, .testHooks = false, .testIdentity = false}};
        QVERIFY(!other.start({QStringLiteral("--cert"), testCertificatePath()}));
        QVERIFY(other.stderrText().contains("key"));
        QVERIFY2(other.start({QStringLiteral("--cert"), testCertificatePath(), QStringLiteral("--key"), testKeyPath()}), qPrintable(other.errorString()));
        QVERIFY(!QFileInfo::exists(other.dataDir() + QStringLiteral("/server.crt")));
        QVERIFY(other.stderrText().contains(fileFingerprint(testCertificatePath()).toUtf8()));
        QVERIFY2(other.stop(), qPrintable(other.errorString()));

        // The key without its certificate: refused, and the key is not replaced.
        const QString crt = server.dataDir() + QStringLiteral("/server.crt");
        QVERIFY(QFile::remove(crt));
        QFile key(server.dataDir() + QStringLiteral("/server.key"));
        QVERIFY(key.open(QIODevice::ReadOnly));
        const QByteArray keyBytes = key.readAll();
        key.close();
        QVERIFY(!server.start());
        QVERIFY(!QFileInfo::exists(crt));
        QVERIFY(key.open(QIODevice::ReadOnly));
        QCOMPARE(key.readAll(), keyBytes);
    }
};

QTEST_GUILESS_MAIN(TlsTest)
#include "test_tls.moc"
