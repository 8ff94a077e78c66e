#pragma once
// A connection of a client session that speaks the wire by hand and answers each reply as the raw frame
// the server sent: for comparing answers byte for byte and for timing the server's part of a call.

#include "ServerSession.h"
#include "TestTls.h"
#include "Wire.h"

#include <QSslSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace belq::test {

struct RawSession {
    QSslSocket s;
    wire::FrameBuffer buf;

    // Opens a main-object connection of the session `session` (empty: a new one) whose hello announces
    // protocol `version`; false when the handshake or the hello fails.
    bool open(int port, const QString& session, int version = wire::kProtocolVersion) {
        if (!connectEncrypted(s, port)) return false;
        s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        buf = wire::FrameBuffer(version >= wire::kChunkedFrameVersion, version >= wire::kWidthHintVersion);
        wire::Message hello = wire::Message::hello(QString::fromLatin1(kMain), QString::fromLatin1(kMainGuid), session);
        hello.version = version;
        return !exchange(wire::frameMessage(hello)).isEmpty();
    }
    // Sends a frame and answers the payload of the next frame received (empty on an error).
    QByteArray exchange(const QByteArray& frame) {
        s.write(frame);
        while (s.bytesToWrite() > 0)
            if (!s.waitForBytesWritten(60000)) return {};
        for (;;) {
            QByteArray payload;
            switch (buf.take(&payload, nullptr)) {
                case wire::FrameBuffer::Result::Frame:
                    return payload;
                case wire::FrameBuffer::Result::Error:
                    return {};
                case wire::FrameBuffer::Result::NeedMore:
                    break;
            }
            if (s.bytesAvailable() == 0 && !s.waitForReadyRead(60000)) return {};
            buf.append(s.readAll());
        }
    }
};

}  // namespace belq::test

namespace belq::test {

// A bare TCP connection to the server on 127.0.0.1 made from the loopback address 127.0.0.(2 + address),
// so that the server takes each address for another machine; with `halfHandshake`, an encryption
// handshake record of 512 bytes announced and only its first 9 sent. Answers the descriptor.
inline int connectFromLoopback(quint32 address, int port, bool halfHandshake) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (halfHandshake) {
        static const unsigned char begun[] = {0x16, 0x03, 0x01, 0x02, 0x00, 0x01, 0x00, 0x01, 0xfc, 0x03, 0x03, 0x00, 0x00, 0x00};
        ::send(fd, begun, sizeof begun, MSG_NOSIGNAL);
    }
    return fd;
}

}  // namespace belq::test
