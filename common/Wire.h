#pragma once
// The wire format between the client and the application server: CBOR-encoded values and messages,
// each message framed by a 4-byte big-endian length. Decoding is strict and bounded: every
// malformed input becomes an error, never a crash or an unbounded allocation.

#include "Variant.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace belq::wire {

constexpr int kProtocolVersion = 1;
constexpr qsizetype kMaxFrame = 64 * 1024 * 1024;   // bytes of one message
constexpr int kMaxDepth = 32;                        // nesting of arrays and packets
// Values in one message, all levels together; an array or a packet row also counts as
// kContainerWeight values, for the memory it takes beyond its elements. This bounds what one
// hostile frame can make the decoder allocate (a frame of empty arrays would otherwise cost some
// eighty times its size).
constexpr qint64 kMaxElements = 16 * 1024 * 1024;
constexpr qint64 kContainerWeight = 4;

// Values.
void encodeValue(const Variant& v, QByteArray& out);
QByteArray encodeValue(const Variant& v);
bool decodeValue(const QByteArray& data, Variant* out, QString* error);

// A data packet already in its wire form: its fields, its row count and the cells of every row, one
// after another, as the encoder would write them. Made by PacketWriter; a reply sends it as it stands.
struct EncodedPacket {
    QVector<FieldDef> fields;
    qint64 rows = 0;
    QByteArray cells;
};

// Writes a data packet row by row straight into its wire form, for answers that are too large to be
// held as values first: the server steps its statement into the writer and sends the bytes. The reader
// decodes the result as any other packet. Each row takes exactly one cell per field, in field order.
class PacketWriter {
public:
    explicit PacketWriter(QVector<FieldDef> fields);
    ~PacketWriter();
    PacketWriter(const PacketWriter&) = delete;
    PacketWriter& operator=(const PacketWriter&) = delete;

    void null();
    void boolean(bool b);
    void int32(int32_t i);
    void int64(int64_t i);
    void real(double d);
    void dateTime(DateTimeValue v);
    void text(const QString& s);
    // Text as the database stores it: valid UTF-8 is copied as it stands; anything else is read the
    // lenient way (invalid sequences become replacement characters), as QString::fromUtf8 does.
    void utf8(const char* p, qsizetype n);
    // Any scalar value (arrays and packets are not cells).
    void value(const Variant& v);
    // Ends a row: counts it.
    void endRow() { ++rows_; }

    qint64 rows() const { return rows_; }
    qsizetype bytes() const;
    // True while the packet fits in one message the reader accepts (frame size and element budget).
    bool fits() const;
    // The fields may still be changed (the types of computed columns) until the packet is taken.
    QVector<FieldDef>& fields();
    std::shared_ptr<const EncodedPacket> take();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    qint64 rows_ = 0;
};

// Checks UTF-8 as strictly as the reader does (no overlong forms, no surrogates, nothing past U+10FFFF).
bool isValidUtf8(const char* p, qsizetype n);

// An encoded packet read back into values (tests, and servers that must look at what they stream).
bool decodePacket(const EncodedPacket& p, DataPacket* out, QString* error);

// Messages.
enum class MessageKind : int { Hello = 1, Call = 2, Reply = 3, Exception = 4 };

// Sessions: a client's first hello names no session; the server's reply to it carries the session id it
// issued (the reply's only argument), and the client's other connections and reconnects name that id.
// A hello naming an id the server does not know is refused with this exception text.
constexpr const char* kUnknownSession = "Unknown session";

struct Message {
    MessageKind kind = MessageKind::Call;
    // Hello: the server object asked for, its GUID, the session shared by a client's connections.
    QString objectName;
    QString guid;
    QString sessionId;
    int version = kProtocolVersion;
    // Call: the method and its arguments. Reply: the arguments after the call (by-reference ones changed).
    QString method;
    VariantList args;
    int status = 0;
    // Exception: the error text.
    QString text;
    // Reply: arguments sent as packets already in their wire form, in place of args[index].
    std::vector<std::pair<size_t, std::shared_ptr<const EncodedPacket>>> encodedArgs;

    static Message hello(const QString& object, const QString& guid, const QString& session);
    static Message call(const QString& method, VariantList args);
    static Message reply(VariantList args, int status = 0);
    static Message exception(const QString& text);
};

QByteArray encodeMessage(const Message& m);
bool decodeMessage(const QByteArray& payload, Message* out, QString* error);

// Framing.
QByteArray frame(const QByteArray& payload);
QByteArray frameMessage(const Message& m);   // frame(encodeMessage(m)) without the copy

// Accumulates received bytes and hands out whole frames.
// Keeps the memory of large messages for reuse: a result of some megabytes is decoded into many
// small values, and handing those pages back to the system after each call makes the next call
// fault them in again. Raises the allocator's thresholds for returning memory (glibc; no effect
// elsewhere). Call once at process start, before threads start.
void keepMemoryForLargeMessages();

class FrameBuffer {
public:
    enum class Result { NeedMore, Frame, Error };
    void append(const QByteArray& bytes) { buf_.append(bytes); }
    void append(const char* data, qsizetype n) { buf_.append(data, n); }
    Result take(QByteArray* payload, QString* error);
    qsizetype buffered() const { return buf_.size() - pos_; }

private:
    QByteArray buf_;
    qsizetype pos_ = 0;
};

}  // namespace belq::wire
