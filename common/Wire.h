#pragma once
// The wire format between the client and the application server: CBOR-encoded values and messages,
// each message framed by a 4-byte big-endian length. Decoding is strict and bounded: every
// malformed input becomes an error, never a crash or an unbounded allocation.

#include "Variant.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <bit>
#include <cstring>

#include <memory>
#include <utility>
#include <vector>

namespace belq::wire {

// The protocol a client announces in its hello. From version 2 a reply may carry the "unchanged" mark
// (CBOR undefined, 0xF7) in place of an argument the server left as the call sent it: the caller keeps
// its own value there. The server marks only on a connection whose hello announced version 2 or later,
// and answers older clients with every argument.
// From version 3 a reply's frame may come in chunks (see FrameBuffer): the cells of a long answer go out
// as they are ready, before the reply itself. The server chunks only for a client whose hello
// announced version 3 or later.
// From version 4 the cells that go ahead in chunks are announced by a width hint (see FrameBuffer): the
// number of cells in a row of their packet, so that the client decodes rows while the rest arrives.
constexpr int kProtocolVersion = 4;
constexpr int kOldestProtocolVersion = 1;
constexpr int kUnchangedMarkVersion = 2;
constexpr int kChunkedFrameVersion = 3;
constexpr int kWidthHintVersion = 4;
constexpr qsizetype kMaxFrame = 64 * 1024 * 1024;  // bytes of one message
// The length word of a chunk that more parts of its frame follow (see FrameBuffer).
constexpr quint32 kMoreChunks = 0x80000000u;
// With kMoreChunks: the chunk is a width hint, not a part of the message (see FrameBuffer).
constexpr quint32 kHintChunk = 0x40000000u;
constexpr int kMaxDepth = 32;  // nesting of arrays and packets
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
    // Cells that follow `cells`, each in a buffer of its own (a packet written in pieces goes out
    // without joining them): the wire form is the same as one buffer of them all.
    std::vector<QByteArray> moreCells;
    // The cells went ahead of the reply in chunks of its frame (CellsAhead); the packet holds none.
    // Such a reply is sent by frameMessageParts only.
    bool sentAhead = false;
};

// Where a command sends the cells of its answer ahead of the reply, in order, as they are ready (a
// connection whose client reads chunked frames). The reply then carries the packet with sentAhead set.
class CellsAhead {
public:
    virtual ~CellsAhead() = default;
    // Sends cells of rows of `width` cells each (every call of one answer: the same width). False when the
    // cells cannot go (the connection broke): the command answers as it would without.
    virtual bool send(const QByteArray& cells, int width) = 0;
    // Bytes sent ahead in the frame being written.
    virtual qsizetype sent() const = 0;
};

namespace detail {
// An unsigned integer stored big-endian at d (the byte swap in line, where Qt's may be a call).
template <class U>
Q_ALWAYS_INLINE void bigEndian(U v, char* d) {
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof(U) == 8)
            v = __builtin_bswap64(v);
        else if constexpr (sizeof(U) == 4)
            v = __builtin_bswap32(v);
        else
            v = __builtin_bswap16(v);
    }
    std::memcpy(d, &v, sizeof v);
}
// The head of a CBOR item at d (major type and value, the shortest form); answers its length (1, 2, 3,
// 5 or 9 bytes).
Q_ALWAYS_INLINE int headAt(char* d, uint8_t major, uint64_t value) {
    const uint8_t m = uint8_t(major << 5);
    if (value < 24) {
        d[0] = char(m | value);
        return 1;
    }
    if (value <= 0xFF) {
        d[0] = char(m | 24);
        d[1] = char(value);
        return 2;
    }
    if (value <= 0xFFFF) {
        d[0] = char(m | 25);
        bigEndian(uint16_t(value), d + 1);
        return 3;
    }
    if (value <= 0xFFFFFFFFu) {
        d[0] = char(m | 26);
        bigEndian(uint32_t(value), d + 1);
        return 5;
    }
    d[0] = char(m | 27);
    bigEndian(value, d + 1);
    return 9;
}
Q_ALWAYS_INLINE int intAt(char* d, int64_t v) { return v >= 0 ? headAt(d, 0, uint64_t(v)) : headAt(d, 1, uint64_t(-(v + 1))); }
}  // namespace detail

// Writes a data packet row by row straight into its wire form, for answers that are too large to be
// held as values first: the server steps its statement into the writer and sends the bytes. The reader
// decodes the result as any other packet. Each row takes exactly one cell per field, in field order.
// The scalar cells are written in place through a raw cursor (inlined into the caller's row loop). The
// cells go into blocks: the first grows in doubling steps up to kBlock, then full blocks are kept as they
// are and the cells go on in a new one (a cell never spans two). A long answer is thus neither copied as
// it grows nor held in one buffer large enough for the allocator to map it afresh for every answer (on
// the server, blocks of 4 MiB or more are: each of its pages would be faulted in again, answer after
// answer), and the blocks go out as they are (EncodedPacket::moreCells).
class PacketWriter {
public:
    explicit PacketWriter(QVector<FieldDef> fields);
    ~PacketWriter();
    PacketWriter(const PacketWriter&) = delete;
    PacketWriter& operator=(const PacketWriter&) = delete;

    Q_ALWAYS_INLINE void null() { put(char(0xF6)); }
    Q_ALWAYS_INLINE void boolean(bool b) { put(char(b ? 0xF5 : 0xF4)); }
    Q_ALWAYS_INLINE void int32(int32_t i) {
        char* d = room(9);
        cur_ = d + detail::intAt(d, i);
    }
    Q_ALWAYS_INLINE void int64(int64_t i) { tagged(0x41, i); }
    Q_ALWAYS_INLINE void real(double v) {
        char* d = room(9);
        d[0] = char(0xFB);
        detail::bigEndian(std::bit_cast<uint64_t>(v), d + 1);
        cur_ = d + 9;
    }
    Q_ALWAYS_INLINE void dateTime(DateTimeValue v) { tagged(0x42, v.msecs); }
    void text(const QString& s);
    // Text as the database stores it: valid UTF-8 is copied as it stands; anything else is read the
    // lenient way (invalid sequences become replacement characters), as QString::fromUtf8 does.
    Q_ALWAYS_INLINE void utf8(const char* p, qsizetype n) {
        if (n < 24 && shortAscii(p, n)) {
            char* d = room(24);
            d[0] = char(0x60 | n);
            if (n > 0) std::memcpy(d + 1, p, size_t(n));
            cur_ = d + 1 + n;
            return;
        }
        longUtf8(p, n);
    }
    // Any scalar value (arrays and packets are not cells).
    void value(const Variant& v);
    // Cells already in their wire form (made once by cells() for a value that repeats row after row, a
    // caption or a day), written as a run of bytes.
    Q_ALWAYS_INLINE void encoded(const char* p, qsizetype n) {
        if (n <= 0) return;
        std::memcpy(room(n), p, size_t(n));
        cur_ += n;
    }
    Q_ALWAYS_INLINE void encoded(const QByteArray& cells) { encoded(cells.constData(), cells.size()); }
    // The wire form of the cells `write` writes into a writer of its own.
    template <class Write>
    static QByteArray cells(Write write) {
        PacketWriter w({});
        write(w);
        return w.takeCells();
    }
    // Ends a row: counts it.
    void endRow() { ++rows_; }

    qint64 rows() const { return rows_; }
    qsizetype bytes() const { return sealed_ + (cur_ - begin_); }
    // True while the packet fits in one message the reader accepts (frame size and element budget).
    bool fits() const { return bytes() + 4096 <= kMaxFrame && rows_ * (qint64(fields_.size()) + kContainerWeight) <= kMaxElements; }
    // The fields may still be changed (the types of computed columns) until the packet is taken.
    QVector<FieldDef>& fields() { return fields_; }
    std::shared_ptr<const EncodedPacket> take();
    // The cells written so far, handed over in the blocks they were written in (their wire form is the
    // blocks one after another; for an answer written in pieces: see EncodedPacket); the writer is empty
    // afterwards.
    std::vector<QByteArray> takeBlocks();
    // The same in one buffer (joined when there are several blocks).
    QByteArray takeCells();
    // The most a block grows to before the cells go on in another.
    static constexpr qsizetype kBlock = qsizetype(1) << 20;

private:
    Q_ALWAYS_INLINE char* room(qsizetype n) {
        if (end_ - cur_ < n) grow(n);
        return cur_;
    }
    Q_ALWAYS_INLINE void put(char c) {
        *room(1) = c;
        ++cur_;
    }
    // A tagged integer: the tag 40001 (64-bit integer) or 40002 (date-time), both 0xD9 0x9C and a low byte.
    Q_ALWAYS_INLINE void tagged(uint8_t tagLow, int64_t i) {
        char* d = room(12);
        d[0] = char(0xD9);
        d[1] = char(0x9C);
        d[2] = char(tagLow);
        cur_ = d + 3 + detail::intAt(d + 3, i);
    }
    static bool shortAscii(const char* p, qsizetype n) {
        unsigned char any = 0;
        for (qsizetype i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
        return any < 0x80;
    }
    void grow(qsizetype n);
    void longUtf8(const char* p, qsizetype n);
    template <class F>
    void through(F f);

    QVector<FieldDef> fields_;
    std::vector<QByteArray> full_;  // the blocks before buf_, each as long as its cells
    qsizetype sealed_ = 0;          // their bytes
    QByteArray buf_;                // the block written now: its size is the room made; the cells are [begin_, cur_)
    QByteArray slow_;               // the cells of a slow path, before they are taken
    char* begin_ = nullptr;
    char* cur_ = nullptr;
    char* end_ = nullptr;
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
// The exception text that answers a hello announcing a protocol the server does not speak.
constexpr const char* kBadProtocolVersion = "Bad protocol version";
// The exception text that answers a call needing the account set after a restore of that account set
// ended the session's log-in to it (the client shows it and returns to the log-in).
constexpr const char* kLoginEndedByRestore = "帐套数据已恢复，当前登录已结束，请重新登录！";

class EarlyRows;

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
    // Reply: the positions (ascending) sent as the unchanged mark; args there are null after decoding.
    // Only top-level reply arguments may carry the mark: anywhere else it makes the message malformed.
    std::vector<size_t> unchangedArgs;

    static Message hello(const QString& object, const QString& guid, const QString& session);
    static Message call(const QString& method, VariantList args);
    static Message reply(VariantList args, int status = 0);
    static Message exception(const QString& text);
};

QByteArray encodeMessage(const Message& m);
// `early`: rows of the frame decoded while it arrived (see EarlyRows below).
bool decodeMessage(const QByteArray& payload, Message* out, QString* error, EarlyRows* early = nullptr);

// Framing.
QByteArray frame(const QByteArray& payload);
QByteArray frameMessage(const Message& m);  // frame(encodeMessage(m)) without the copy
// The same frame in parts to be sent one after another (together they are frameMessage(m)): the cells
// of a large packet a reply carries in wire form go out of their own buffer instead of being copied.
// A reply whose packet was sent ahead ends its chunked frame: a chunk of what follows the packet's
// cells, then the last part, the message up to those cells.
std::vector<QByteArray> frameMessageParts(const Message& m);
// The chunk of a chunked frame that holds `bytes`, as a length word to be sent before them.
QByteArray chunkHead(qsizetype bytes);
// The chunk that drops what came of the frame so far (the answer begun is abandoned).
QByteArray dropChunk();
// The width hint that announces cells of rows of `cells` cells each (sent before the first of them).
QByteArray widthHint(int cells);

// Accumulates received bytes and hands out whole frames.
// Keeps the memory of large messages for reuse: a result of some megabytes is decoded into many
// small values, and handing those pages back to the system after each call makes the next call
// fault them in again. Raises the allocator's thresholds for returning memory (glibc; no effect
// elsewhere). Call once at process start, before threads start.
void keepMemoryForLargeMessages();

// Frames: a 4-byte big-endian length word, then that many bytes. A frame of protocol 3 may come in
// chunks: a word with kMoreChunks set is followed by a chunk of the length in its low bits, and more
// parts of the frame follow; a word without it is the last part. The message is the last part followed
// by the chunks in the order they came (the last part carries the message up to a packet whose cells
// went ahead). A chunk word of length 0 drops the chunks that came so far (the sender abandoned the
// answer it had begun). Strict: the parts of one frame together stay within kMaxFrame, and a chunk of
// nothing where nothing came before is an error.
// From protocol 4 a frame's first chunk may be preceded by a width hint: a word with kMoreChunks and
// kHintChunk set, followed by that many bytes (at most 9) holding a CBOR unsigned integer from 1 to
// 65535: the cells in a row of the packet whose cells the chunks begin with. It is no part of the message
// (a reader may ignore it: see EarlyRows); a drop drops it too. A hint anywhere else is an error.
class FrameBuffer {
public:
    enum class Result { NeedMore, Frame, Error };
    // chunks: whether frames in chunks are read (a client that announced protocol 3 or later); hints:
    // whether width hints are (protocol 4 or later).
    explicit FrameBuffer(bool chunks = true, bool hints = false) : chunks_(chunks), hints_(chunks && hints) {}
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    void append(const char* data, qsizetype n);
    // Room for up to `want` more bytes where they go (the chunk being read, or the buffer), for a reader
    // that fills it straight from its source: answers where, with *n the room made; received(k) then
    // keeps the first k bytes written there (k <= *n). Nothing else may come between the two calls.
    char* room(qsizetype want, qsizetype* n);
    void received(qsizetype k);
    Result take(QByteArray* payload, QString* error);
    qsizetype buffered() const { return buf_.size() - pos_; }
    // The parts the last frame came in (1: a plain frame), and the drops and width hints read so far.
    int lastParts() const { return lastParts_; }
    int drops() const { return drops_; }
    int hints() const { return hints_read_; }
    // The frame being read: its width hint (0: none), and the bytes of its chunks received so far (they
    // begin the message's bytes that follow its last part; *n of them; nullptr when none).
    int widthHint() const { return hint_; }
    const char* chunkBytes(qsizetype* n) const {
        *n = body_.isEmpty() ? 0 : body_.size() - kHeadRoom;
        return *n > 0 ? body_.constData() + kHeadRoom : nullptr;
    }
    // The bytes of the last frame's chunks: the end of its payload.
    qsizetype lastChunkBytes() const { return lastChunkBytes_; }

    // Room kept before a chunked frame's body for its last part (the message up to the cells sent
    // ahead: a few hundred bytes as a rule), so that joining them moves no body bytes.
    static constexpr qsizetype kHeadRoom = 4096;

private:
    void consumed(qsizetype n);

    QByteArray buf_;
    qsizetype pos_ = 0;
    bool chunks_;
    bool hints_;
    int hint_ = 0;
    int hints_read_ = 0;
    qsizetype lastChunkBytes_ = 0;
    // The chunks of the frame being read, behind room for its last part (kHeadRoom).
    QByteArray body_;
    qsizetype chunkLeft_ = 0;  // bytes of the chunk being read still to come: they go straight to body_
    QByteArray* roomIn_ = nullptr;
    qsizetype roomAt_ = 0;
    int chunksRead_ = 0;
    int lastParts_ = 0;
    int drops_ = 0;
};

// The rows of a packet whose cells come ahead of their reply, decoded while the frame arrives: a reader of
// chunked frames calls advance() as bytes come (it decodes the rows all of whose cells have come, when
// the frame carries a width hint) and hands the object to decodeMessage with the frame's payload, which
// takes the rows decoded so far for the packet whose cells begin the chunks, if its width is the hint's,
// and reads the rest as always. The answer is the one decodeMessage gives without it, to the byte; a row
// that does not decode here is left to decodeMessage, which reports what is wrong with it.
class EarlyRows {
public:
    EarlyRows();
    ~EarlyRows();
    EarlyRows(const EarlyRows&) = delete;
    EarlyRows& operator=(const EarlyRows&) = delete;
    // Decodes up to `maxRows` more rows; answers whether more may be decoded now.
    bool advance(const FrameBuffer& buf, int maxRows);
    // The frame was taken from `buf` as `payload`.
    void taken(const FrameBuffer& buf, const QByteArray& payload);
    qsizetype rows() const;

    struct State;  // the codec's
    State* state() const { return s_.get(); }

private:
    std::unique_ptr<State> s_;
};

}  // namespace belq::wire
