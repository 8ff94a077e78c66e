#pragma once
// The server's TLS identity: a key pair and a self-signed certificate, made on first start and kept in
// PEM files, and the certificate fingerprint clients pin. No certificate authority is needed: the
// client remembers the fingerprint of the first certificate a server address showed it and refuses a
// changed one (see RemoteConnection).

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

namespace belq::tls {

struct Identity {
    QByteArray certificatePem;
    QByteArray privateKeyPem;
};

// A new EC P-256 key and a self-signed certificate for `commonName`, valid for 20 years, whose subject
// names "localhost" and 127.0.0.1 as well. False with a text when OpenSSL fails.
bool makeSelfSigned(const QString& commonName, Identity* out, QString* error);

// Reads the certificate and key from their files; when neither exists, makes a new identity and writes
// it (the key readable by its owner only, each file written under a temporary name and renamed whole).
// One file without the other, an unreadable file or a key that does not match the certificate is an
// error: nothing is overwritten.
bool loadOrCreate(const QString& certificatePath, const QString& privateKeyPath, Identity* out, QString* error);

// Reads an existing pair (a configured certificate and key). Checks that they match.
bool load(const QString& certificatePath, const QString& privateKeyPath, Identity* out, QString* error);

// SHA-256 of the certificate's DER form as upper-case hex pairs joined by ':' (empty for bad PEM).
QString fingerprintOfPem(const QByteArray& certificatePem);
// The same from DER bytes (inline: the client computes it without linking the identity code).
inline QString fingerprintOfDer(const QByteArray& certificateDer) {
    if (certificateDer.isEmpty()) return {};
    return QString::fromLatin1(QCryptographicHash::hash(certificateDer, QCryptographicHash::Sha256).toHex(':').toUpper());
}

}  // namespace belq::tls
