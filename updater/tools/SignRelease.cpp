// Signs a release of the client for the updater.
//
//   SignRelease keygen <secret-key-file>
//       makes a key pair, writes the secret key (64 bytes, mode 0600) and prints the line for
//       "Update.ini": [Sign] PublicKey=<64 hex digits>
//   SignRelease sign <secret-key-file> <Update.zip>
//       writes <Update.zip>.sig, the detached Ed25519 signature the updater checks; upload both
//       files side by side to the FTP server.
//   SignRelease verify <public-key-hex> <Update.zip>
//       checks <Update.zip>.sig as the updater does.
#include "Package.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace belq::updater;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    auto usage = [] {
        std::fprintf(stderr, "usage: SignRelease keygen KEYFILE | sign KEYFILE PACKAGE | verify PUBLICKEY PACKAGE\n");
        return 2;
    };
    if (a.size() < 3) return usage();
    if (a[1] == QLatin1String("keygen")) {
        QByteArray pk, sk;
        MakeKeyPair(&pk, &sk);
        QFile f(a[2]);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return std::fprintf(stderr, "cannot write %s\n", qPrintable(a[2])), 1;
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.write(sk);
        std::printf("[Sign]\nPublicKey=%s\n", pk.toHex().constData());
        return 0;
    }
    if (a.size() < 4) return usage();
    if (a[1] == QLatin1String("sign")) {
        QFile f(a[2]);
        if (!f.open(QIODevice::ReadOnly)) return std::fprintf(stderr, "cannot read %s\n", qPrintable(a[2])), 1;
        const QByteArray sig = SignFile(a[3], f.readAll());
        QFile out(a[3] + QStringLiteral(".sig"));
        if (sig.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(sig) != sig.size())
            return std::fprintf(stderr, "signing failed\n"), 1;
        std::printf("%s\n", qPrintable(out.fileName()));
        return 0;
    }
    if (a[1] == QLatin1String("verify")) {
        QString error;
        if (!VerifyPackage(a[3], a[3] + QStringLiteral(".sig"), a[2], &error)) return std::fprintf(stderr, "%s\n", error.toUtf8().constData()), 1;
        std::printf("good signature\n");
        return 0;
    }
    return usage();
}
