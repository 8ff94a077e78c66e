/*
 * Builds the server's TLS 1.3 context from a PEM certificate and key, and wraps each accepted
 * socket in a non-blocking TLS stream. forDataFolder chooses the configured pair of files or the
 * pair in the data folder, then hands the loaded identity to create. Each TlsStream puts a write
 * buffer in front of its socket. accept runs the handshake to a deadline with poll. read and write
 * map OpenSSL's results, through finish, onto a -1/EAGAIN convention and record in waitEvents what
 * the caller should poll for. Written bytes sit in the buffer until flush sends them.
 */
#include "Tls.h"

#include <QDir>
#include <QElapsedTimer>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <poll.h>
#include <cerrno>

namespace belq::server {

namespace {

// Takes the oldest queued OpenSSL error and clears the rest of the queue; the text is empty when
// nothing was queued, which accept uses to report a plain close.
QString sslErrorText() {
    const unsigned long e = ERR_get_error();
    char buf[256] = "";
    if (e) ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return QString::fromLatin1(buf);
}

}  // namespace

TlsContext::~TlsContext() { SSL_CTX_free(ctx_); }

std::shared_ptr<TlsContext> TlsContext::create(const tls::Identity& identity, QString* error) {
    auto c = std::shared_ptr<TlsContext>(new TlsContext);
    c->ctx_ = SSL_CTX_new(TLS_server_method());
    // The comma operator sets the error text and returns null in one statement; the same form is
    // used below.
    if (!c->ctx_) return *error = sslErrorText(), nullptr;
    SSL_CTX_set_min_proto_version(c->ctx_, TLS1_3_VERSION);
    // Partial writes let SSL_write_ex report fewer bytes than asked; the moving buffer lets a
    // retry after WANT_WRITE pass a different pointer to the same pending data.
    SSL_CTX_set_mode(c->ctx_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Every connection makes a full handshake: no tickets or session cache to keep or leak.
    SSL_CTX_set_session_cache_mode(c->ctx_, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(c->ctx_, 0);
    // If the memory BIO cannot be made, cert stays null and ok turns false below.
    BIO* cb = BIO_new_mem_buf(identity.certificatePem.constData(), int(identity.certificatePem.size()));
    X509* cert = cb ? PEM_read_bio_X509(cb, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(cb);
    BIO* kb = BIO_new_mem_buf(identity.privateKeyPem.constData(), int(identity.privateKeyPem.size()));
    EVP_PKEY* key = kb ? PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(kb);
    // The chain stops at its first failure; the last check refuses a key that does not match the
    // certificate.
    const bool ok =
        cert && key && SSL_CTX_use_certificate(c->ctx_, cert) == 1 && SSL_CTX_use_PrivateKey(c->ctx_, key) == 1 && SSL_CTX_check_private_key(c->ctx_) == 1;
    // The context keeps its own references, so the parsed objects are freed on success and failure
    // alike.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok) return *error = QStringLiteral("the certificate or key cannot be used: ") + sslErrorText(), nullptr;
    c->fingerprint_ = tls::fingerprintOfPem(identity.certificatePem);
    return c;
}

std::shared_ptr<TlsContext> TlsContext::forDataFolder(const QString& dataDir, const QString& certFile, const QString& keyFile, QString* error) {
    tls::Identity id;
    if (!certFile.isEmpty() || !keyFile.isEmpty()) {
        // Only one of the two files given is refused before either is read.
        if (certFile.isEmpty() || keyFile.isEmpty()) return *error = QStringLiteral("a certificate needs its key and a key its certificate"), nullptr;
        if (!tls::load(certFile, keyFile, &id, error)) return nullptr;
    } else {
        const QDir dir(dataDir);
        // A missing folder is created so that loadOrCreate can write the pair on the first start.
        if (!dir.exists() && !QDir().mkpath(dataDir)) return *error = QStringLiteral("cannot create the data folder %1").arg(dataDir), nullptr;
        if (!tls::loadOrCreate(dir.filePath(QStringLiteral("server.crt")), dir.filePath(QStringLiteral("server.key")), &id, error)) return nullptr;
    }
    return create(id, error);
}

TlsStream::TlsStream(const TlsContext& context, int fd) : ssl_(SSL_new(context.handle())), fd_(fd), waitEvents_(POLLIN) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    // With the socket non-blocking, OpenSSL answers WANT_READ or WANT_WRITE instead of waiting, so
    // the caller's deadlines govern.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (!ssl_) return;
    // Records are written into a buffer in front of the socket and leave it in large writes (a large
    // answer takes a few system calls, not one per record); flush() sends what it holds.
    constexpr int kWriteBuffer = 256 * 1024;
    BIO* socket = BIO_new_socket(fd, BIO_NOCLOSE);
    BIO* buffer = BIO_new(BIO_f_buffer());
    // The second reference on the socket BIO lets SSL use it as its read side while the buffer
    // chain holds it for writing.
    if (socket && buffer && BIO_set_write_buffer_size(buffer, kWriteBuffer) == 1 && BIO_up_ref(socket) == 1) {
        BIO_push(buffer, socket);
        SSL_set_bio(ssl_, socket, buffer);  // takes one reference of each; the buffer's chain holds the other
        return;
    }
    // If the buffer cannot be set up, SSL works on the bare descriptor and writes go straight to
    // the socket.
    BIO_free(buffer);
    BIO_free(socket);
    SSL_set_fd(ssl_, fd);
}

TlsStream::~TlsStream() { SSL_free(ssl_); }

bool TlsStream::accept(qint64 timeoutMs, QString* reason) {
    if (!ssl_) return *reason = sslErrorText(), false;
    QElapsedTimer t;
    t.start();
    for (;;) {
        // Clearing first makes a later sslErrorText report only this round's failure.
        ERR_clear_error();
        const int r = SSL_accept(ssl_);
        if (r == 1) return true;
        const int e = SSL_get_error(ssl_, r);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
            const QString text = sslErrorText();
            *reason = text.isEmpty() ? QStringLiteral("closed during the handshake") : text;
            return false;
        }
        // The deadline counts from the first round, so retries share timeoutMs rather than each
        // getting it anew.
        const qint64 left = timeoutMs - t.elapsed();
        pollfd p{fd_, short(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
        if (left <= 0) return *reason = QStringLiteral("handshake timed out"), false;
        const int pr = ::poll(&p, 1, int(left));
        // An interrupted poll or one that timed out loops back; the deadline check then ends the
        // handshake.
        if (pr < 0 && errno != EINTR) return *reason = QStringLiteral("poll failed"), false;
    }
}

bool TlsStream::hasPending() const { return ssl_ && SSL_pending(ssl_) > 0; }

ssize_t TlsStream::finish(int result) {
    if (result > 0) return result;
    const int e = SSL_get_error(ssl_, result);
    switch (e) {
        case SSL_ERROR_WANT_READ:
            waitEvents_ = POLLIN;
            errno = EAGAIN;
            return -1;
        case SSL_ERROR_WANT_WRITE:
            waitEvents_ = POLLOUT;
            errno = EAGAIN;
            return -1;
        case SSL_ERROR_ZERO_RETURN:
            return 0;
        // read and write set errno to 0 before the call, so an errno still 0 here means end of
        // file rather than a socket error.
        case SSL_ERROR_SYSCALL:
            ERR_clear_error();
            // An end of file without the closing alert: the peer went away.
            if (errno == 0) return 0;
            return -1;
        default:
            ERR_clear_error();
            // Protocol and other library failures reach the caller as EPROTO.
            errno = EPROTO;
            return -1;
    }
}

ssize_t TlsStream::read(void* buffer, size_t size) {
    ERR_clear_error();
    errno = 0;
    size_t n = 0;
    const int r = SSL_read_ex(ssl_, buffer, size, &n);
    return r == 1 ? ssize_t(n) : finish(r);
}

ssize_t TlsStream::write(const void* data, size_t size) {
    ERR_clear_error();
    errno = 0;
    size_t n = 0;
    const int r = SSL_write_ex(ssl_, data, size, &n);
    return r == 1 ? ssize_t(n) : finish(r);
}

int TlsStream::flush() {
    ERR_clear_error();
    errno = 0;
    BIO* out = SSL_get_wbio(ssl_);
    // A flush that returns above 0 means the buffer has been handed to the socket.
    if (!out || BIO_flush(out) > 0) return 1;
    if (BIO_should_retry(out)) {
        waitEvents_ = POLLOUT;
        errno = EAGAIN;
        return -1;
    }
    ERR_clear_error();
    // A failure without a retry flag must not look like EAGAIN, or the caller would wait for a
    // POLLOUT that never helps; it is reported as EPIPE.
    if (errno == 0 || errno == EAGAIN) errno = EPIPE;
    return -1;
}

void TlsStream::close() {
    if (!ssl_) return;
    ERR_clear_error();
    // A single SSL_shutdown call sends the closing alert without waiting for the peer's; the
    // errors it leaves are cleared.
    SSL_shutdown(ssl_);
    ERR_clear_error();
}

}  // namespace belq::server
