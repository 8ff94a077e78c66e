// Writes the tests' TLS certificate and key into the folder given (once: an existing pair is kept).
#include "TlsIdentity.h"

#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    belq::tls::Identity id;
    QString err;
    if (!belq::tls::loadOrCreate(dir + QStringLiteral("/server.crt"), dir + QStringLiteral("/server.key"), &id, &err)) {
        fprintf(stderr, "%s\n", err.toUtf8().constData());
        return 1;
    }
    return 0;
}
