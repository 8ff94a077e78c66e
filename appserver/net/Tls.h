#pragma once
// TLS 1.3 on every connection: the server's context (its identity from the data folder or from
// configured files) and one stream per accepted socket. The socket is non-blocking; the connection's
// own deadlines decide how long a read or a write may wait (see Server.cpp).

#include "TlsIdentity.h"

#include <QString>

#include <sys/types.h>
#include <memory>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace belq::server {

class TlsContext {
public:
    ~TlsContext();
    // The context for `identity`, TLS 1.3 only. Null with a text on failure.
    static std::shared_ptr<TlsContext> create(const tls::Identity& identity, QString* error);
    // The identity of a server: the configured files when both are given, else server.crt and
    // server.key in the data folder, made on the first start.
    static std::shared_ptr<TlsContext> forDataFolder(const QString& dataDir, const QString& certFile, const QString& keyFile, QString* error);
    SSL_CTX* handle() const { return ctx_; }
    const QString& fingerprint() const { return fingerprint_; }

private:
    SSL_CTX* ctx_ = nullptr;
    QString fingerprint_;
};

class TlsStream {
public:
    TlsStream(const TlsContext& context, int fd);
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // The server side of the handshake within timeoutMs. False with a short reason.
    bool accept(qint64 timeoutMs, QString* reason);
    // Decrypted bytes already held (a poll on the socket would not see them).
    bool hasPending() const;
    // > 0 bytes read; 0 the peer closed; -1 with errno EAGAIN when the stream must wait (waitEvents()
    // tells for what), other errno on failure.
    ssize_t read(void* buffer, size_t size);
    // > 0 bytes written (into the stream's write buffer, see flush()); -1 with errno EAGAIN when it must
    // wait, other errno on failure.
    ssize_t write(const void* data, size_t size);
    // Sends what the write buffer holds: 1 done; -1 with errno EAGAIN when it must wait, other errno
    // on failure.
    int flush();
    // The poll events the last read or write that answered EAGAIN waits for.
    short waitEvents() const { return waitEvents_; }
    // Sends the closing alert (best effort, never waits).
    void close();

private:
    ssize_t finish(int result);

    SSL* ssl_ = nullptr;
    int fd_;
    short waitEvents_;
};

}  // namespace belq::server
