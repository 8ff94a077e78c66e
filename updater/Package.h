#pragma once
// The update package: its detached signature and the single-file packer.
//
// Signature: "Update.zip.sig" holds the 64-byte Ed25519 signature (libsodium's multi-part form,
// crypto_sign_init/update/final, so a package of any size is read in blocks) made with the release's
// secret key; the updater checks it against the public key in "Update.ini" [Sign] PublicKey (64 hex
// digits) before anything is unpacked. updater/tools/SignRelease makes key pairs and signatures.
//
// Its extraction over the program folder is Release.h.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace belq::updater {

inline constexpr int kSignatureBytes = 64;
inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSecretKeyBytes = 64;

// True when `sigFile` is a valid signature of `file` under the hex public key; else false with a text.
bool VerifyPackage(const QString& file, const QString& sigFile, const QString& publicKeyHex, QString* error);
// The signature of a file under a 64-byte secret key; empty on failure.
QByteArray SignFile(const QString& file, const QByteArray& secretKey);
// A new key pair.
void MakeKeyPair(QByteArray* publicKey, QByteArray* secretKey);

// The single-file package: 4-byte little-endian length of the plain data, then one zlib stream at
// level 9; an empty input is an empty package.
void CompressStream(QByteArray& data);
// The inverse; false (data unchanged) when the package is damaged.
bool DecompressStream(QByteArray& data);

}  // namespace belq::updater
