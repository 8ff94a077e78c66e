#pragma once
// A connection of a client session that speaks the wire by hand and answers each reply as the raw frame
// the server sent: for comparing answers byte for byte and for timing the server's part of a call.

#include "ServerSession.h"
#include "TestTls.h"
#include "Wire.h"

#include <QSslSocket>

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
