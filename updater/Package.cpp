/*
 * Checks and makes Ed25519 signatures of package files with libsodium's multi-part API, and packs
 * single files with zlib. hashFile feeds a file in 1 MiB blocks into a signing state, which
 * VerifyPackage and SignFile then finish. The signing functions call sodiumReady first.
 */
#include "Package.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sodium.h>
#include <zlib.h>

namespace belq::updater {

namespace {

bool sodiumReady() {
    // sodium_init runs once; a negative result means the library is unusable, and every later call
    // gets the same answer.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

bool hashFile(const QString& file, crypto_sign_state* st, QString* error) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取升级包：") + QFileInfo(file).fileName();
        return false;
    }
    // Resets the state, so nothing left from an earlier file enters the hash.
    crypto_sign_init(st);
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buf.data(), buf.size());
        if (n < 0) {
            *error = QStringLiteral("无法读取升级包：") + QFileInfo(file).fileName();
            return false;
        }
        if (n == 0) break;
        crypto_sign_update(st, reinterpret_cast<const unsigned char*>(buf.constData()), quint64(n));
    }
    return true;
}

}  // namespace

bool VerifyPackage(const QString& file, const QString& sigFile, const QString& publicKeyHex, QString* error) {
    if (!sodiumReady()) {
        *error = QStringLiteral("签名库无法初始化");
        return false;
    }
    const QByteArray key = QByteArray::fromHex(publicKeyHex.trimmed().toLatin1());
    // Both lengths are checked because fromHex skips characters that are not hex digits: 64
    // characters with one such character decode to fewer than 32 bytes.
    if (publicKeyHex.trimmed().size() != 2 * kPublicKeyBytes || key.size() != kPublicKeyBytes) {
        *error = QStringLiteral("没有配置升级包的签名公钥");
        return false;
    }
    QFile s(sigFile);
    if (!s.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("升级包的签名文件缺失");
        return false;
    }
    const QByteArray sig = s.readAll();
    // The signature file must be exactly 64 bytes; the package is read only after the key and the
    // signature pass.
    if (sig.size() != kSignatureBytes) {
        *error = QStringLiteral("升级包的签名文件无效");
        return false;
    }
    crypto_sign_state st;
    if (!hashFile(file, &st, error)) return false;
    if (crypto_sign_final_verify(&st, reinterpret_cast<const unsigned char*>(sig.constData()), reinterpret_cast<const unsigned char*>(key.constData())) != 0) {
        *error = QStringLiteral("升级包的签名不符");
        return false;
    }
    return true;
}

QByteArray SignFile(const QString& file, const QByteArray& secretKey) {
    if (!sodiumReady() || secretKey.size() != kSecretKeyBytes) return {};
    crypto_sign_state st;
    QString error;
    if (!hashFile(file, &st, &error)) return {};
    // The signature length is fixed, so the length returned is not used.
    QByteArray sig(kSignatureBytes, '\0');
    unsigned long long len = 0;
    crypto_sign_final_create(&st, reinterpret_cast<unsigned char*>(sig.data()), &len, reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return sig;
}

void MakeKeyPair(QByteArray* publicKey, QByteArray* secretKey) {
    sodiumReady();
    publicKey->resize(kPublicKeyBytes);
    secretKey->resize(kSecretKeyBytes);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey->data()), reinterpret_cast<unsigned char*>(secretKey->data()));
}

void CompressStream(QByteArray& data) {
    if (data.isEmpty()) return;
    uLongf len = compressBound(uLong(data.size()));
    // Example: 1000 bytes of input reserve 4 + compressBound(1000) bytes, which then shrink to 4
    // plus the stream's real length.
    QByteArray out(4 + int(len), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data() + 4), &len, reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 9);
    qToLittleEndian<qint32>(qint32(data.size()), out.data());
    out.resize(4 + int(len));
    data = out;
}

bool DecompressStream(QByteArray& data) {
    if (data.isEmpty()) return true;
    if (data.size() < 4) return false;
    const qint32 size = qFromLittleEndian<qint32>(data.constData());
    if (size < 0) return false;
    QByteArray out(size, Qt::Uninitialized);
    uLongf len = uLongf(size);
    // The stream must expand to exactly the length in the header. `data` is replaced only on
    // success, so a damaged package leaves it as it was.
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.constData() + 4), uLong(data.size() - 4)) != Z_OK ||
        len != uLongf(size))
        return false;
    data = out;
    return true;
}

}  // namespace belq::updater
