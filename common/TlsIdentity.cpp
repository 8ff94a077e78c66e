/*
 * Makes, loads and writes the server's key and self-signed certificate with OpenSSL, and turns a
 * certificate into the fingerprint clients pin. OpenSSL objects live in unique_ptr aliases, so
 * every early return frees them. loadOrCreate picks load when either file exists and
 * makeSelfSigned plus two writeFile calls when neither does; load and checkPair parse both PEM
 * texts before accepting them. Every failing step returns false and leaves its text in *error,
 * taken from OpenSSL's error queue where OpenSSL failed.
 */
#include "TlsIdentity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace belq::tls {

namespace {

// Lets std::unique_ptr release an OpenSSL object through that library's own free function, given
// as a template argument.
template <typename T, void (*F)(T*)>
struct Deleter {
    void operator()(T* p) const { F(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// Only the oldest queued OpenSSL error is named, and the whole queue is then cleared so it does
// not leak into the next message; with nothing queued the text ends after "what: ".
QString opensslError(const char* what) {
    const unsigned long e = ERR_get_error();
    char buf[256] = "";
    if (e) ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLatin1(buf));
}

// Copies the memory BIO's contents into a QByteArray, so the result outlives the BIO once the Bio
// pointer frees it.
QByteArray bioBytes(BIO* b) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    return QByteArray(data, int(n));
}

// Issuer and subject are the certificate itself, as a self-signed certificate needs. No config
// database is used, so only values written out in full, like those passed below, are accepted.
bool addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Reads the first PEM certificate from a read-only memory BIO over the bytes, with no passphrase
// callback; null when the BIO or the parse fails.
Cert parseCert(const QByteArray& pem) {
    Bio b(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return Cert(b ? PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr) : nullptr);
}

PKey parseKey(const QByteArray& pem) {
    Bio b(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return PKey(b ? PEM_read_bio_PrivateKey(b.get(), nullptr, nullptr, nullptr) : nullptr);
}

// The comma expression stores the message and then returns false.
bool readFile(const QString& path, QByteArray* out, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString()), false;
    *out = f.readAll();
    return true;
}

bool writeFile(const QString& path, const QByteArray& data, QFileDevice::Permissions perms, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(perms) || f.write(data) != data.size() || !f.commit())
        return *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString()), false;
    return true;
}

// X509_check_private_key tests that the key is the private half of the public key inside the
// certificate.
bool checkPair(const Identity& id, QString* error) {
    const Cert cert = parseCert(id.certificatePem);
    if (!cert) return *error = opensslError("bad certificate"), false;
    const PKey key = parseKey(id.privateKeyPem);
    if (!key) return *error = opensslError("bad private key"), false;
    if (X509_check_private_key(cert.get(), key.get()) != 1) return *error = QStringLiteral("the private key does not match the certificate"), false;
    return true;
}

}  // namespace

bool makeSelfSigned(const QString& commonName, Identity* out, QString* error) {
    PKey key(EVP_EC_gen("P-256"));
    if (!key) return *error = opensslError("key generation failed"), false;
    Cert cert(X509_new());
    if (!cert) return *error = opensslError("X509_new"), false;
    // Version value 2 stands for an X.509 v3 certificate, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) return *error = opensslError("no random serial number"), false;
    // Clearing the top bit keeps the 128-bit serial positive when read as a signed ASN.1 integer.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    if (!bn || !BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()))) {
        BN_free(bn);
        return *error = opensslError("serial number"), false;
    }
    BN_free(bn);
    // Valid from an hour back, so a client whose clock runs somewhat behind still accepts a
    // certificate made just now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // 20 × 365 × 24 × 3600 = 630,720,000 seconds, which still fits a 32-bit long.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 20L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    // At most 64 bytes of the UTF-8 name go into the CN.
    const QByteArray cn = commonName.toUtf8().left(64);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // Issuer equals subject: the certificate signs itself.
    X509_set_issuer_name(cert.get(), name);
    if (!addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1"))
        return *error = opensslError("certificate extensions"), false;
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return *error = opensslError("certificate signing failed"), false;

    Bio certBio(BIO_new(BIO_s_mem()));
    Bio keyBio(BIO_new(BIO_s_mem()));
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return *error = opensslError("PEM encoding"), false;
    out->certificatePem = bioBytes(certBio.get());
    out->privateKeyPem = bioBytes(keyBio.get());
    return true;
}

bool load(const QString& certificatePath, const QString& privateKeyPath, Identity* out, QString* error) {
    Identity id;
    // Both files land in a local Identity first, so *out changes only when the whole pair has
    // loaded and matched.
    if (!readFile(certificatePath, &id.certificatePem, error) || !readFile(privateKeyPath, &id.privateKeyPem, error)) return false;
    if (!checkPair(id, error)) return false;
    *out = std::move(id);
    return true;
}

bool loadOrCreate(const QString& certificatePath, const QString& privateKeyPath, Identity* out, QString* error) {
    // A half-present pair is refused before anything is written, so an existing key or certificate
    // is never replaced by a new identity.
    const bool haveCert = QFileInfo::exists(certificatePath), haveKey = QFileInfo::exists(privateKeyPath);
    if (haveCert || haveKey) {
        if (!haveCert || !haveKey)
            return *error = QStringLiteral("%1 exists without %2; remove it or restore the missing file")
                                .arg(haveCert ? certificatePath : privateKeyPath, haveCert ? privateKeyPath : certificatePath),
                   false;
        return load(certificatePath, privateKeyPath, out, error);
    }
    Identity id;
    if (!makeSelfSigned(QStringLiteral("AppServer"), &id, error)) return false;
    // The key first: a certificate on disk always has its key beside it.
    if (!writeFile(privateKeyPath, id.privateKeyPem, QFileDevice::ReadOwner | QFileDevice::WriteOwner, error)) return false;
    // The certificate is readable by everyone, unlike the key; if it cannot be written, the key
    // just written is removed so no key is left without its certificate.
    if (!writeFile(certificatePath, id.certificatePem, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther,
                   error)) {
        QFile::remove(privateKeyPath);
        return false;
    }
    *out = std::move(id);
    return true;
}

QString fingerprintOfPem(const QByteArray& pem) {
    const Cert cert = parseCert(pem);
    if (!cert) return {};
    unsigned char* der = nullptr;
    // i2d_X509 allocates the DER buffer itself; it is copied into a QByteArray and released with
    // OPENSSL_free before hashing.
    const int n = i2d_X509(cert.get(), &der);
    if (n <= 0) return {};
    const QByteArray bytes(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    return fingerprintOfDer(bytes);
}

}  // namespace belq::tls
