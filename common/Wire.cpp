#include "Wire.h"

#include "FreeLater.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <optional>

namespace belq::wire {

namespace {

// Tags of our own for the kinds that plain CBOR does not tell apart.
constexpr uint64_t kTagInt64 = 40001;
constexpr uint64_t kTagDateTime = 40002;
constexpr uint64_t kTagPacket = 40003;
constexpr uint64_t kTagDelta = 40004;

// Appends to a QByteArray through a raw cursor. Room is made in geometric steps (QByteArray::resize
// alone grows exactly), and the array is cut back to what was written when the writer ends; its
// capacity stays for the frame that follows.
class Writer {
public:
    explicit Writer(QByteArray& out) { bind(out); }
    ~Writer() { out_->resize(used_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Ends the bytes written so far and goes on at the end of `next`.
    void moveTo(QByteArray& next) {
        out_->resize(used_);
        bind(next);
    }

    // At least n bytes of room at the cursor; they count once advance() says how many were used.
    char* room(qsizetype n) {
        if (cap_ - used_ < n) grow(n);
        return base_ + used_;
    }
    void advance(qsizetype n) { used_ += n; }
    void put(char c) {
        *room(1) = c;
        ++used_;
    }
    void put(const char* p, qsizetype n) {
        if (n > 0) std::memcpy(room(n), p, size_t(n));
        used_ += n;
    }
    qsizetype size() const { return used_; }
    char* at(qsizetype pos) { return base_ + pos; }

private:
    void bind(QByteArray& out) {
        out_ = &out;
        used_ = out.size();
        base_ = out.data();
        cap_ = out.size();
    }
    void grow(qsizetype n) {
        const qsizetype want = qMax(used_ + n, qMax<qsizetype>(cap_ * 2, 256));
        out_->resize(want);
        base_ = out_->data();
        cap_ = out_->size();
    }

    QByteArray* out_ = nullptr;
    char* base_ = nullptr;
    qsizetype used_ = 0;
    qsizetype cap_ = 0;
};

using detail::headAt;

inline void putHead(Writer& w, uint8_t major, uint64_t value) { w.advance(headAt(w.room(9), major, value)); }

inline void putInt(Writer& w, int64_t v) {
    if (v >= 0)
        putHead(w, 0, uint64_t(v));
    else
        putHead(w, 1, uint64_t(-(v + 1)));
}

void putText(Writer& w, const QString& s) {
    // constData(), not utf16(): the latter copies texts that do not own their data.
    const qsizetype n = s.size();
    const char16_t* u = reinterpret_cast<const char16_t*>(s.constData());
    qsizetype i = 0;
    while (i < n && u[i] < 0x80) ++i;
    if (i == n) {
        // Plain ASCII (codes, numbers, most names) is copied byte for byte after a minimal head.
        char* d = w.room(n + 9);
        const int h = headAt(d, 3, uint64_t(n));
        d += h;
        for (qsizetype k = 0; k < n; ++k) d[k] = char(u[k]);
        w.advance(h + n);
        return;
    }
    // Other texts are encoded straight into the output behind a 4-byte length head, which is filled in
    // afterwards. Texts without surrogates (all of the basic plane) are encoded here; the rest goes
    // through Qt's encoder, which also decides what an unpaired surrogate becomes.
    qsizetype j = i;
    while (j < n && (u[j] < 0xD800 || u[j] > 0xDFFF)) ++j;
    const qsizetype maxBytes = n * 3;
    char* const head = w.room(maxBytes + 5);
    char* const start = head + 5;
    char* d = start;
    if (j == n) {
        for (qsizetype k = 0; k < i; ++k) *d++ = char(u[k]);
        for (qsizetype k = i; k < n; ++k) {
            const char16_t c = u[k];
            if (c < 0x80) {
                *d++ = char(c);
            } else if (c < 0x800) {
                *d++ = char(0xC0 | (c >> 6));
                *d++ = char(0x80 | (c & 0x3F));
            } else {
                *d++ = char(0xE0 | (c >> 12));
                *d++ = char(0x80 | ((c >> 6) & 0x3F));
                *d++ = char(0x80 | (c & 0x3F));
            }
        }
    } else {
        // Stateless: an unpaired high surrogate at the very end becomes U+FFFD as one elsewhere does,
        // instead of being held back for a low surrogate that never comes.
        QStringEncoder enc(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        d = enc.appendToBuffer(start, QStringView(s));
    }
    const qsizetype len = d - start;
    head[0] = char(0x7A);  // text, 4-byte length
    head[1] = char(len >> 24);
    head[2] = char(len >> 16);
    head[3] = char(len >> 8);
    head[4] = char(len);
    w.advance(5 + len);
}

void encodeInto(const Variant& v, Writer& w);

void putFields(Writer& w, const QVector<FieldDef>& fields) {
    putHead(w, 4, uint64_t(fields.size()));
    for (const FieldDef& f : fields) {
        putHead(w, 4, 4);
        putText(w, f.name);
        putInt(w, int(f.type));
        putInt(w, f.size);
        w.put(char(f.required ? 0xF5 : 0xF4));
    }
}

void putList(Writer& w, const VariantList& l) {
    putHead(w, 4, uint64_t(l.size()));
    for (const Variant& v : l) encodeInto(v, w);
}

// A packet up to its cells: [tag [fields, rows, [cells...]]].
void putPacketHead(Writer& w, const QVector<FieldDef>& fields, int64_t rows) {
    putHead(w, 6, kTagPacket);
    putHead(w, 4, 3);
    putFields(w, fields);
    putInt(w, rows);
    putHead(w, 4, uint64_t(rows) * uint64_t(fields.size()));
}

void putEncodedPacket(Writer& w, const EncodedPacket& p) {
    putPacketHead(w, p.fields, p.rows);
    w.put(p.cells.constData(), p.cells.size());
    for (const QByteArray& more : p.moreCells) w.put(more.constData(), more.size());
}

using EncodedArgs = std::vector<std::pair<size_t, std::shared_ptr<const EncodedPacket>>>;

// Copies a packet's cells into the message.
struct CopyCells {
    void operator()(Writer& w, const QByteArray& cells) const { w.put(cells.constData(), cells.size()); }
};

// The unchanged mark of a reply argument (CBOR undefined).
constexpr char kUnchangedMark = char(0xF7);

// Arguments of a message, some of them (by index) already encoded packets, whose cells go through
// `cells` (w, the cells' bytes), some (by index) sent as the unchanged mark. An encoded packet is an
// answer: it goes even where a mark was asked for.
template <class Cells = CopyCells>
void putArgs(Writer& w, const VariantList& l, const EncodedArgs& encoded, const std::vector<size_t>& unchanged, Cells cells = {}) {
    if (encoded.empty() && unchanged.empty()) return putList(w, l);
    putHead(w, 4, uint64_t(l.size()));
    for (size_t i = 0; i < l.size(); ++i) {
        const EncodedPacket* e = nullptr;
        for (const auto& [index, packet] : encoded)
            if (index == i) e = packet.get();
        if (e) {
            putPacketHead(w, e->fields, e->rows);
            cells(w, e->cells);
            for (const QByteArray& more : e->moreCells) cells(w, more);
        } else if (std::find(unchanged.begin(), unchanged.end(), i) != unchanged.end()) {
            w.put(kUnchangedMark);
        } else {
            encodeInto(l[i], w);
        }
    }
}

// Strict UTF-8: a malformed sequence makes the text (and so the message) invalid instead of
// turning into replacement characters; a leading U+FEFF is text like any other.
bool decodeUtf8(const uint8_t* p, qsizetype n, QString* out) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *out = dec.decode(QByteArrayView(p, n));
    return !dec.hasError();
}

bool isAscii(const uint8_t* p, qsizetype n) {
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < n; ++i)
        if (p[i] & 0x80) return false;
    return true;
}

// Checks a text's bytes as strictly as the decoder does; `ascii` tells whether every byte is below 0x80.
// The bytes before the first non-ASCII one are not looked at twice. `readable` bytes from p are in the
// buffer: a short text with eight of them is checked in one word.
inline bool checkUtf8(const uint8_t* p, qsizetype n, qsizetype readable, bool* ascii) {
    if constexpr (std::endian::native == std::endian::little) {
        if (n < 8 && readable >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            const uint64_t text = n == 0 ? 0 : ~uint64_t(0) >> (64 - 8 * n);  // the text's bytes of the word
            if (!(w & text & 0x8080808080808080ull)) {
                *ascii = true;
                return true;
            }
        }
    }
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) break;
    }
    while (i < n && !(p[i] & 0x80)) ++i;
    *ascii = i == n;
    return *ascii || isValidUtf8(reinterpret_cast<const char*>(p + i), n - i);
}

// A text's bytes as a QString: ASCII (valid UTF-8 as it stands) is widened directly, the rest goes
// through the strict decoder.
bool decodeText(const uint8_t* p, qsizetype n, QString* out) {
    if (n > 0 && isAscii(p, n)) {
        *out = QString::fromLatin1(reinterpret_cast<const char*>(p), n);
        return true;
    }
    return decodeUtf8(p, n, out);
}

class Reader {
public:
    Reader(const char* p, qsizetype n) : p_(reinterpret_cast<const uint8_t*>(p)), end_(p_ + n) {}
    // Reads `bytes` whole. The texts of its packets are left in those bytes (see PacketText) when the
    // array owns them: each packet then keeps a reference to them.
    explicit Reader(const QByteArray& bytes) : Reader(bytes.constData(), bytes.size()) {
        if (const_cast<QByteArray&>(bytes).data_ptr().isMutable()) anchor_ = &bytes;  // not raw data
    }

    bool fail(const char* what) {
        if (error_.isEmpty()) error_ = QString::fromLatin1(what);
        return false;
    }
    const uint8_t* pos() const { return p_; }
    qint64 packedTexts() const { return packedTexts_; }
    // Rows decoded ahead for the packet whose cells begin where they say (see EarlyRows).
    void useEarly(EarlyRows::State* early) { early_ = early; }
    const QString& error() const { return error_; }
    bool atEnd() const { return p_ == end_; }
    qsizetype remaining() const { return end_ - p_; }

    bool head(uint8_t* major, uint8_t* info, uint64_t* value) {
        if (p_ >= end_) return fail("truncated input");
        const uint8_t b = *p_++;
        *major = b >> 5;
        *info = b & 0x1F;
        if (*info < 24) {
            *value = *info;
            return true;
        }
        int n = 0;
        switch (*info) {
            case 24:
                n = 1;
                break;
            case 25:
                n = 2;
                break;
            case 26:
                n = 4;
                break;
            case 27:
                n = 8;
                break;
            default:
                return fail("unsupported CBOR encoding");
        }
        if (remaining() < n) return fail("truncated input");
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | *p_++;
        *value = v;
        return true;
    }

    // A count of elements that follow: each element takes at least one byte.
    bool count(uint64_t n, qint64 perElement = 1) {
        if (n > uint64_t(remaining()) / uint64_t(perElement)) return fail("element count exceeds input");
        return charge(qint64(n));
    }

    // Adds to the message's element budget.
    bool charge(qint64 n) {
        elements_ += n;
        if (elements_ > kMaxElements) return fail("too many elements");
        return true;
    }

    bool text(QString* out) {
        uint8_t major, info;
        uint64_t len;
        if (!head(&major, &info, &len)) return false;
        if (major != 3) return fail("text expected");
        if (len > uint64_t(remaining())) return fail("truncated text");
        if (!decodeText(p_, qsizetype(len), out)) return fail("invalid UTF-8 in text");
        p_ += len;
        return true;
    }

    bool integer(int64_t* out) {
        uint8_t major, info;
        uint64_t v;
        if (!head(&major, &info, &v)) return false;
        if (major == 0) {
            if (v > uint64_t(INT64_MAX)) return fail("integer out of range");
            *out = int64_t(v);
            return true;
        }
        if (major == 1) {
            if (v > uint64_t(INT64_MAX)) return fail("integer out of range");
            *out = -int64_t(v) - 1;
            return true;
        }
        return fail("integer expected");
    }

    bool boolean(bool* out) {
        if (p_ >= end_) return fail("truncated input");
        if (*p_ == 0xF4 || *p_ == 0xF5) {
            *out = *p_++ == 0xF5;
            return true;
        }
        return fail("boolean expected");
    }

    bool arrayHead(uint64_t* n) {
        uint8_t major, info;
        if (!head(&major, &info, n)) return false;
        if (major != 4) return fail("array expected");
        return charge(kContainerWeight) && count(*n);
    }

    bool fields(QVector<FieldDef>* out) {
        uint64_t n;
        if (!arrayHead(&n)) return false;
        out->reserve(qsizetype(n));
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t m;
            if (!arrayHead(&m)) return false;
            if (m != 4) return fail("field definition expected");
            FieldDef f;
            int64_t type, size;
            if (!text(&f.name) || !integer(&type) || !integer(&size) || !boolean(&f.required)) return false;
            if (type < int(FieldType::String) || type > int(FieldType::Blob)) return fail("unknown field type");
            if (size < 0 || size > 0x7FFFFFFF) return fail("bad field size");
            f.type = FieldType(type);
            f.size = int(size);
            out->append(std::move(f));
        }
        return true;
    }

    // A reply's arguments: each a value or the unchanged mark (recorded by position, a null in `out`).
    bool replyArgs(VariantList* out, std::vector<size_t>* unchanged) {
        uint64_t n;
        if (!arrayHead(&n)) return false;
        out->reserve(size_t(n));
        for (uint64_t i = 0; i < n; ++i) {
            if (p_ < end_ && *p_ == uint8_t(kUnchangedMark)) {
                ++p_;
                out->emplace_back();
                unchanged->push_back(size_t(i));
                continue;
            }
            Variant v;
            if (!value(&v, 1)) return false;
            out->push_back(std::move(v));
        }
        return true;
    }

    bool list(VariantList* out, int depth) {
        uint64_t n;
        if (!arrayHead(&n)) return false;
        out->reserve(size_t(n));
        for (uint64_t i = 0; i < n; ++i) {
            Variant v;
            if (!value(&v, depth)) return false;
            out->push_back(std::move(v));
        }
        return true;
    }

    // Rows of a packet or delta hold scalar values only.
    // The common scalars of a row are made straight into it, with what value() would answer for them:
    // null, booleans, integers with heads of up to five bytes, doubles, the 64-bit integers and
    // date-times of our tags, and in a packet's rows (Packed) texts, as PacketTexts that point into the
    // bytes being read. Anything else, and every malformed cell, goes through value() (or integer()
    // after one of our tags), so errors are the same either way.
    template <bool Packed>
    bool scalarRow(VariantList* out, uint64_t n, int depth) {
        if (n == 0) return true;
        if (depth > kMaxDepth) return fail("nesting too deep");
        out->reserve(size_t(n));
        for (uint64_t i = 0; i < n; ++i) {
            if (p_ >= end_) return fail("truncated input");
            const uint8_t b = *p_;
            switch (b >> 5) {
                case 0:
                case 1: {
                    const uint8_t info = b & 0x1F;
                    if (info > 26) break;
                    uint64_t v;
                    if (!shortUint(info, &v)) return false;
                    if (v <= uint64_t(INT32_MAX))
                        out->emplace_back(b < 0x20 ? int32_t(v) : int32_t(-int64_t(v) - 1));
                    else
                        out->emplace_back(b < 0x20 ? int64_t(v) : -int64_t(v) - 1);
                    continue;
                }
                case 3:
                    if constexpr (Packed) {
                        if (!packedText(out)) return false;
                        continue;
                    }
                    break;
                case 6:
                    if (b == 0xD9 && remaining() >= 3) {
                        const uint16_t tag = qFromBigEndian<uint16_t>(p_ + 1);
                        if (tag != kTagDateTime && tag != kTagInt64) break;
                        p_ += 3;
                        int64_t v;
                        if (!cellInteger(&v)) return false;
                        if (tag == kTagDateTime)
                            out->emplace_back(DateTimeValue{v});
                        else
                            out->emplace_back(v);
                        continue;
                    }
                    break;
                case 7:
                    if (b == 0xF6) {
                        ++p_;
                        out->emplace_back();
                        continue;
                    }
                    if (b == 0xF4 || b == 0xF5) {
                        ++p_;
                        out->emplace_back(b == 0xF5);
                        continue;
                    }
                    if (b == 0xFB && remaining() >= 9) {
                        const double d = std::bit_cast<double>(qFromBigEndian<uint64_t>(p_ + 1));
                        p_ += 9;
                        out->emplace_back(d);
                        continue;
                    }
                    break;
                default:
                    break;
            }
            if (!otherCell(out, depth)) return false;
        }
        return true;
    }

    // A packet row of `n` cells read ahead of its packet (see EarlyRows).
    bool packedRow(VariantList* out, uint64_t n) { return scalarRow<true>(out, n, 2); }

    // The value of a head whose info is at most 26, read from p_ (which moves past it).
    Q_ALWAYS_INLINE bool shortUint(uint8_t info, uint64_t* v) {
        if (info < 24) {
            *v = info;
            ++p_;
            return true;
        }
        const qsizetype n = qsizetype(1) << (info - 24);  // 1, 2 or 4 bytes
        if (remaining() - 1 < n) return fail("truncated input");
        if (info == 24)
            *v = p_[1];
        else if (info == 25)
            *v = qFromBigEndian<uint16_t>(p_ + 1);
        else
            *v = qFromBigEndian<uint32_t>(p_ + 1);
        p_ += 1 + n;
        return true;
    }

    // integer() for a well-formed integer of any head size, read in place; anything else (and every
    // error) through integer() itself.
    Q_ALWAYS_INLINE bool cellInteger(int64_t* out) {
        if (p_ < end_) {
            const uint8_t b = *p_, info = b & 0x1F;
            if (b < 0x40 && info <= 27) {
                const qsizetype n = info < 24 ? 0 : qsizetype(1) << (info - 24);
                if (remaining() > n) {
                    const uint64_t v = n == 0   ? info
                                       : n == 1 ? p_[1]
                                       : n == 2 ? qFromBigEndian<uint16_t>(p_ + 1)
                                       : n == 4 ? qFromBigEndian<uint32_t>(p_ + 1)
                                                : qFromBigEndian<uint64_t>(p_ + 1);
                    if (v <= uint64_t(INT64_MAX)) {
                        p_ += 1 + n;
                        *out = b < 0x20 ? int64_t(v) : -int64_t(v) - 1;
                        return true;
                    }
                }
            }
        }
        return integer(out);
    }

    // A text cell of a packet's row, left in the bytes being read (p_ at its head).
    Q_ALWAYS_INLINE bool packedText(VariantList* out) {
        const uint8_t info = *p_ & 0x1F;
        uint64_t len;
        if (info <= 26) {
            if (!shortUint(info, &len)) return false;
        } else {
            uint8_t major, in;
            if (!head(&major, &in, &len)) return false;
        }
        if (len > uint64_t(remaining())) return fail("truncated text");
        bool ascii;
        if (!checkUtf8(p_, qsizetype(len), remaining(), &ascii)) return fail("invalid UTF-8 in text");
        out->emplace_back(PacketText{reinterpret_cast<const char*>(p_), uint32_t(len), ascii});
        ++packedTexts_;
        p_ += len;
        return true;
    }

    // A cell value() reads: a scalar of any other form, or an error.
    Q_NEVER_INLINE bool otherCell(VariantList* out, int depth) {
        Variant& v = out->emplace_back();
        if (!value(&v, depth)) return false;
        switch (v.kind()) {
            case VariantKind::Array:
            case VariantKind::Packet:
            case VariantKind::Delta:
                return fail("nested value inside a packet row");
            default:
                return true;
        }
    }

    bool packet(Variant* out, int depth) {
        uint64_t n;
        if (!arrayHead(&n)) return false;
        if (n != 3) return fail("packet expected");
        DataPacket p;
        if (!fields(&p.fields)) return false;
        int64_t rows;
        if (!integer(&rows)) return false;
        uint64_t cells;
        if (!arrayHead(&cells)) return false;
        const uint64_t width = uint64_t(p.fields.size());
        if (rows < 0 || (width == 0 ? cells != 0 : (cells % width != 0 || cells / width != uint64_t(rows)))) return fail("packet cell count does not match");
        if (width == 0 && rows > 0) return fail("packet rows without fields");
        if (!charge(rows * kContainerWeight)) return false;
        const qint64 packedBefore = packedTexts_;
        const size_t first = rows > 0 && anchor_ && depth <= kMaxDepth ? takeEarlyRows(&p, uint64_t(rows), width) : 0;
        p.rows.resize(size_t(rows));
        if (anchor_) {
            for (size_t i = first; i < p.rows.size(); ++i)
                if (!scalarRow<true>(&p.rows[i], width, depth)) return false;
        } else {
            for (auto& row : p.rows)
                if (!scalarRow<false>(&row, width, depth)) return false;
        }
        if (packedTexts_ != packedBefore) p.storage = *anchor_;  // only a packet with texts keeps the bytes
        if (qint64(rows) * qint64(width) >= freelater::kMinCells)
            *out = Variant(freelater::share(std::move(p)));
        else
            *out = Variant(std::move(p));
        return true;
    }

    // The rows decoded ahead of time (EarlyRows) for a packet whose cells begin at p_, moved into `p`:
    // answers how many (0: none), with p_ past their cells. They are the rows scalarRow<true> reads
    // from those very bytes, at any depth the packet may have here, as each of them decoded whole.
    size_t takeEarlyRows(DataPacket* p, uint64_t rows, uint64_t width);

    // A row's cells: texts left in the bytes being read when they are kept (see Reader(QByteArray)).
    bool cells(VariantList* out, uint64_t n, int depth) { return anchor_ ? scalarRow<true>(out, n, depth) : scalarRow<false>(out, n, depth); }

    bool delta(Variant* out, int depth) {
        uint64_t n;
        if (!arrayHead(&n)) return false;
        if (n != 3) return fail("delta expected");
        DeltaPacket d;
        if (!text(&d.table) || !fields(&d.fields)) return false;
        uint64_t rows;
        if (!arrayHead(&rows)) return false;
        const uint64_t width = uint64_t(d.fields.size());
        d.rows.reserve(size_t(rows));
        const qint64 packedBefore = packedTexts_;
        for (uint64_t r = 0; r < rows; ++r) {
            uint64_t m;
            if (!arrayHead(&m)) return false;
            if (m != 4) return fail("delta row expected");
            DeltaRow row;
            int64_t kind;
            if (!integer(&kind)) return false;
            if (kind < 1 || kind > 3) return fail("unknown change kind");
            row.kind = ChangeKind(kind);
            uint64_t no, nc;
            if (!arrayHead(&no) || !cells(&row.original, no, depth)) return false;
            if (!arrayHead(&nc) || !cells(&row.current, nc, depth)) return false;
            uint8_t major, info;
            uint64_t len;
            if (!head(&major, &info, &len)) return false;
            if (major != 2 || len > uint64_t(remaining())) return fail("change mask expected");
            const bool shapeOk = (row.kind == ChangeKind::Insert && no == 0 && nc == width) || (row.kind == ChangeKind::Delete && no == width && nc == 0) ||
                                 (row.kind == ChangeKind::Modify && no == width && nc == width);
            if (!shapeOk) return fail("delta row does not match its fields");
            if (len != (row.kind == ChangeKind::Modify ? (width + 7) / 8 : 0)) return fail("bad change mask");
            row.changed.assign(row.kind == ChangeKind::Modify ? size_t(width) : 0, false);
            for (size_t i = 0; i < row.changed.size(); ++i) row.changed[i] = (p_[i / 8] >> (i % 8)) & 1;
            p_ += len;
            d.rows.push_back(std::move(row));
        }
        if (packedTexts_ != packedBefore) d.storage = *anchor_;  // only a delta with texts keeps the bytes
        *out = Variant(std::move(d));
        return true;
    }

    bool value(Variant* out, int depth) {
        if (depth > kMaxDepth) return fail("nesting too deep");
        uint8_t major, info;
        uint64_t v;
        if (!head(&major, &info, &v)) return false;
        switch (major) {
            case 0:
                if (v <= uint64_t(INT32_MAX))
                    *out = Variant(int32_t(v));
                else if (v <= uint64_t(INT64_MAX))
                    *out = Variant(int64_t(v));
                else
                    return fail("integer out of range");
                return true;
            case 1:
                if (v <= uint64_t(INT32_MAX))
                    *out = Variant(int32_t(-int64_t(v) - 1));
                else if (v <= uint64_t(INT64_MAX))
                    *out = Variant(int64_t(-int64_t(v) - 1));
                else
                    return fail("integer out of range");
                return true;
            case 2:
                if (v > uint64_t(remaining())) return fail("truncated bytes");
                *out = Variant(QByteArray(reinterpret_cast<const char*>(p_), qsizetype(v)));
                p_ += v;
                return true;
            case 3: {
                if (v > uint64_t(remaining())) return fail("truncated text");
                QString t;
                if (!decodeText(p_, qsizetype(v), &t)) return fail("invalid UTF-8 in text");
                *out = Variant(std::move(t));
                p_ += v;
                return true;
            }
            case 4: {
                if (!charge(kContainerWeight) || !count(v)) return false;
                VariantList l;
                l.reserve(size_t(v));
                for (uint64_t i = 0; i < v; ++i) {
                    Variant e;
                    if (!value(&e, depth + 1)) return false;
                    l.push_back(std::move(e));
                }
                *out = Variant(std::move(l));
                return true;
            }
            case 6:
                switch (v) {
                    case kTagInt64: {
                        int64_t i;
                        if (!integer(&i)) return false;
                        *out = Variant(i);
                        return true;
                    }
                    case kTagDateTime: {
                        int64_t ms;
                        if (!integer(&ms)) return false;
                        *out = Variant(DateTimeValue{ms});
                        return true;
                    }
                    case kTagPacket:
                        return packet(out, depth + 1);
                    case kTagDelta:
                        return delta(out, depth + 1);
                    default:
                        return fail("unknown tag");
                }
            case 7:
                if (info == 20 || info == 21) {
                    *out = Variant(info == 21);
                    return true;
                }
                if (info == 22) {
                    *out = Variant();
                    return true;
                }
                if (info == 23) return fail("unchanged mark outside a reply's arguments");
                if (info == 27) {
                    uint64_t bits = v;
                    double d;
                    std::memcpy(&d, &bits, sizeof d);
                    *out = Variant(d);
                    return true;
                }
                return fail("unsupported simple value");
            default:
                return fail("unsupported CBOR major type");
        }
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    const QByteArray* anchor_ = nullptr;
    EarlyRows::State* early_ = nullptr;
    qint64 packedTexts_ = 0;
    qint64 elements_ = 0;
    QString error_;
};

}  // namespace

namespace {

const Variant& nullValue() {
    static const Variant v;
    return v;
}

// Cells of a packet or delta row: missing trailing cells go as null.
void putCells(Writer& w, const VariantList& row, size_t width) {
    const size_t have = qMin(row.size(), width);
    for (size_t i = 0; i < have; ++i) encodeInto(row[i], w);
    for (size_t i = have; i < width; ++i) encodeInto(nullValue(), w);
}

void encodeInto(const Variant& v, Writer& w) {
    switch (v.kind()) {
        case VariantKind::Null:
            w.put(char(0xF6));
            break;
        case VariantKind::Bool:
            w.put(char(*v.get_if<bool>() ? 0xF5 : 0xF4));
            break;
        case VariantKind::Int32:
            putInt(w, *v.get_if<int32_t>());
            break;
        case VariantKind::Int64:
            putHead(w, 6, kTagInt64);
            putInt(w, *v.get_if<int64_t>());
            break;
        case VariantKind::Double: {
            const double d = *v.get_if<double>();
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            char* b = w.room(9);
            b[0] = char(0xFB);
            for (int i = 0; i < 8; ++i) b[1 + i] = char(bits >> (56 - 8 * i));
            w.advance(9);
            break;
        }
        case VariantKind::Text:
            if (const PacketText* t = v.get_if<PacketText>()) {
                // Checked UTF-8 already: written as it stands, with the head putText gives the same text.
                char* d = w.room(qsizetype(t->size) + 9);
                int h;
                if (t->ascii || t->size == 0) {
                    h = headAt(d, 3, t->size);
                } else {
                    d[0] = char(0x7A);
                    for (int i = 0; i < 4; ++i) d[1 + i] = char(t->size >> (24 - 8 * i));
                    h = 5;
                }
                if (t->size > 0) std::memcpy(d + h, t->bytes, t->size);
                w.advance(h + qsizetype(t->size));
            } else {
                putText(w, *v.get_if<QString>());
            }
            break;
        case VariantKind::DateTime:
            putHead(w, 6, kTagDateTime);
            putInt(w, v.get_if<DateTimeValue>()->msecs);
            break;
        case VariantKind::Bytes: {
            const QByteArray& b = *v.get_if<QByteArray>();
            putHead(w, 2, uint64_t(b.size()));
            w.put(b.constData(), b.size());
            break;
        }
        case VariantKind::Array:
            putList(w, v.list());
            break;
        case VariantKind::Packet: {
            const DataPacket& p = *v.packet();
            const size_t width = size_t(p.fields.size());
            putPacketHead(w, p.fields, int64_t(p.rows.size()));
            w.room(qsizetype(p.rows.size() * width) * 4);  // a first guess of the size; texts add to it
            for (const VariantList& row : p.rows) putCells(w, row, width);
            break;
        }
        case VariantKind::Delta: {
            const DeltaPacket& d = *v.delta();
            putHead(w, 6, kTagDelta);
            putHead(w, 4, 3);
            putText(w, d.table);
            putFields(w, d.fields);
            putHead(w, 4, uint64_t(d.rows.size()));
            const size_t width = size_t(d.fields.size());
            for (const DeltaRow& r : d.rows) {
                putHead(w, 4, 4);
                putInt(w, int(r.kind));
                const bool hasOrig = r.kind != ChangeKind::Insert;
                const bool hasCur = r.kind != ChangeKind::Delete;
                putHead(w, 4, hasOrig ? width : 0);
                if (hasOrig) putCells(w, r.original, width);
                putHead(w, 4, hasCur ? width : 0);
                if (hasCur) putCells(w, r.current, width);
                if (r.kind == ChangeKind::Modify) {
                    QByteArray mask(qsizetype((width + 7) / 8), '\0');
                    for (size_t i = 0; i < width && i < r.changed.size(); ++i)
                        if (r.changed[i]) mask[qsizetype(i / 8)] = char(mask[qsizetype(i / 8)] | (1 << (i % 8)));
                    putHead(w, 2, uint64_t(mask.size()));
                    w.put(mask.constData(), mask.size());
                } else {
                    putHead(w, 2, 0);
                }
            }
            break;
        }
    }
}

}  // namespace

void encodeValue(const Variant& v, QByteArray& out) {
    Writer w(out);
    encodeInto(v, w);
}

QByteArray encodeValue(const Variant& v) {
    QByteArray out;
    encodeValue(v, out);
    return out;
}

bool decodeValue(const QByteArray& data, Variant* out, QString* error) {
    if (data.size() > kMaxFrame) {
        if (error) *error = QStringLiteral("value too large");
        return false;
    }
    Reader r(data);
    Variant v;
    if (!r.value(&v, 0) || (!r.atEnd() && !r.fail("trailing bytes after value"))) {
        if (error) *error = r.error();
        return false;
    }
    *out = std::move(v);
    return true;
}

Message Message::hello(const QString& object, const QString& guid, const QString& session) {
    Message m;
    m.kind = MessageKind::Hello;
    m.objectName = object;
    m.guid = guid;
    m.sessionId = session;
    return m;
}

Message Message::call(const QString& method, VariantList args) {
    Message m;
    m.kind = MessageKind::Call;
    m.method = method;
    m.args = std::move(args);
    return m;
}

Message Message::reply(VariantList args, int status) {
    Message m;
    m.kind = MessageKind::Reply;
    m.args = std::move(args);
    m.status = status;
    return m;
}

Message Message::exception(const QString& text) {
    Message m;
    m.kind = MessageKind::Exception;
    m.text = text;
    return m;
}

// A message is a CBOR array whose first element is its kind:
//   [1, object, guid, session, version]  [2, method, [args]]  [3, status, [args]]  [4, text]
namespace {
template <class Cells = CopyCells>
void encodeMessageInto(const Message& m, Writer& w, Cells cells = {}) {
    switch (m.kind) {
        case MessageKind::Hello:
            putHead(w, 4, 5);
            putInt(w, 1);
            putText(w, m.objectName);
            putText(w, m.guid);
            putText(w, m.sessionId);
            putInt(w, m.version);
            break;
        case MessageKind::Call:
            putHead(w, 4, 3);
            putInt(w, 2);
            putText(w, m.method);
            putList(w, m.args);
            break;
        case MessageKind::Reply:
            putHead(w, 4, 3);
            putInt(w, 3);
            putInt(w, m.status);
            putArgs(w, m.args, m.encodedArgs, m.unchangedArgs, cells);
            break;
        case MessageKind::Exception:
            putHead(w, 4, 2);
            putInt(w, 4);
            putText(w, m.text);
            break;
    }
}
}  // namespace

QByteArray encodeMessage(const Message& m) {
    QByteArray out;
    {
        Writer w(out);
        encodeMessageInto(m, w);
    }
    return out;
}

QByteArray frameMessage(const Message& m) {
    // The message is encoded behind room for its length, which is filled in afterwards: a large
    // answer is not copied once more into a frame.
    QByteArray out(4, '\0');
    {
        Writer w(out);
        encodeMessageInto(m, w);
    }
    const quint32 n = quint32(out.size() - 4);
    out[0] = char(n >> 24);
    out[1] = char(n >> 16);
    out[2] = char(n >> 8);
    out[3] = char(n);
    return out;
}

std::vector<QByteArray> frameMessageParts(const Message& m) {
    // Cells up to this size are copied into the frame: a part of its own would make a small write.
    constexpr qsizetype kCopyBelow = 64 * 1024;
    const EncodedPacket* ahead = nullptr;
    for (const auto& e : m.encodedArgs)
        if (e.second->sentAhead) ahead = e.second.get();
    std::vector<QByteArray> parts;
    size_t buffers = 0;
    for (const auto& e : m.encodedArgs) buffers += 1 + e.second->moreCells.size();
    parts.reserve(2 + 2 * buffers);  // the writer holds on to the last part
    parts.emplace_back(4, '\0');
    QByteArray rest(4, '\0');  // what follows cells sent ahead, behind room for its chunk word
    {
        Writer w(parts.front());
        encodeMessageInto(m, w, [&](Writer& wr, const QByteArray& cells) {
            if (ahead && &cells == &ahead->cells) return wr.moveTo(rest);
            if (cells.size() < kCopyBelow) return wr.put(cells.constData(), cells.size());
            parts.push_back(cells);
            wr.moveTo(parts.emplace_back());
        });
    }
    if (ahead) {
        // The rest goes as the frame's last chunk, then the message up to the cells as its last part.
        QByteArray& head = parts.front();
        qToBigEndian(quint32(head.size() - 4), head.data());
        std::vector<QByteArray> chunked;
        if (rest.size() > 4) {
            qToBigEndian(quint32(rest.size() - 4) | kMoreChunks, rest.data());
            chunked.push_back(std::move(rest));
        }
        chunked.push_back(std::move(head));
        return chunked;
    }
    qsizetype total = 0;
    for (const QByteArray& p : parts) total += p.size();
    qToBigEndian(quint32(total - 4), parts.front().data());
    // (Cells that follow cells leave an empty part between them, as does the end.)
    parts.erase(std::remove_if(parts.begin() + 1, parts.end(), [](const QByteArray& p) { return p.isEmpty(); }), parts.end());
    return parts;
}

QByteArray chunkHead(qsizetype bytes) {
    QByteArray word(4, '\0');
    qToBigEndian(quint32(bytes) | kMoreChunks, word.data());
    return word;
}

QByteArray dropChunk() { return chunkHead(0); }

QByteArray widthHint(int cells) {
    QByteArray hint(4, '\0');
    {
        Writer w(hint);
        putInt(w, std::clamp(cells, 1, 65535));
    }
    qToBigEndian(quint32(hint.size() - 4) | kMoreChunks | kHintChunk, hint.data());
    return hint;
}

// ---------------------------------------------------------------- rows decoded while they arrive

struct EarlyRows::State {
    int width = 0;               // the frame's width hint (0: none seen)
    int drops = 0;               // the reader's drops when these rows began
    const char* base = nullptr;  // where the chunk bytes were when the rows were decoded
    qsizetype done = 0;          // chunk bytes the rows took
    qsizetype stuckAt = -1;      // chunk bytes there were when the next row did not decode
    std::vector<VariantList> rows;
    std::vector<qsizetype> ends;  // chunk bytes after each row
    bool texts = false;           // some row holds a text left in the bytes
    const char* cells = nullptr;  // after taken(): where the chunks begin in the payload

    void clear() {
        width = 0;
        base = cells = nullptr;
        done = 0;
        stuckAt = -1;
        if (rows.size() >= 4096) {
            // Rows of a frame that was dropped or did not use them: freed off the receiving thread.
            DataPacket gone;
            gone.rows = std::move(rows);
            freelater::share(std::move(gone));
        }
        rows = {};
        ends = {};
        texts = false;
    }
    // The bytes the rows' texts point into moved to `to`.
    void rebase(const char* to) {
        if (base && to != base && texts)
            for (VariantList& row : rows)
                for (Variant& v : row) v.moveTextBytes(to - base);
        base = to;
    }
};

EarlyRows::EarlyRows() : s_(std::make_unique<State>()) {}
EarlyRows::~EarlyRows() { s_->clear(); }
qsizetype EarlyRows::rows() const { return qsizetype(s_->rows.size()); }

bool EarlyRows::advance(const FrameBuffer& buf, int maxRows) {
    State& s = *s_;
    if (buf.drops() != s.drops) {
        s.clear();
        s.drops = buf.drops();
    }
    const int width = buf.widthHint();
    if (width == 0) return false;
    if (s.width != width) {
        s.clear();
        s.width = width;
    }
    qsizetype n = 0;
    const char* bytes = buf.chunkBytes(&n);
    if (!bytes || n <= s.done || n == s.stuckAt) return false;
    s.rebase(bytes);
    Reader r(bytes + s.done, n - s.done);
    const auto* start = reinterpret_cast<const uint8_t*>(bytes);
    bool more = false;
    for (int k = 0; !r.atEnd(); ++k) {
        if (k == maxRows) {
            more = true;
            break;
        }
        if (qint64(s.rows.size() + 1) * (width + kContainerWeight) > kMaxElements) break;
        VariantList row;
        if (!r.packedRow(&row, uint64_t(width))) {
            s.stuckAt = n;  // the row's cells have not all come (or are malformed): tried again on more
            break;
        }
        s.rows.push_back(std::move(row));
        s.done = r.pos() - start;
        s.ends.push_back(s.done);
    }
    if (r.packedTexts() > 0) s.texts = true;
    return more;
}

namespace {
size_t Reader::takeEarlyRows(DataPacket* p, uint64_t rows, uint64_t width) {
    EarlyRows::State* e = early_;
    if (!e || reinterpret_cast<const char*>(p_) != e->cells || width != uint64_t(e->width) || e->rows.empty()) return 0;
    early_ = nullptr;
    const size_t k = size_t(std::min<uint64_t>(e->rows.size(), rows));
    // Rows read past the packet's cells (from what follows them) are not its rows.
    e->rows.resize(k);
    p->rows = std::move(e->rows);
    e->rows = {};
    p_ += e->ends[k - 1];
    if (e->texts) ++packedTexts_;
    e->cells = nullptr;
    return k;
}
}  // namespace

void EarlyRows::taken(const FrameBuffer& buf, const QByteArray& payload) {
    State& s = *s_;
    const qsizetype chunks = buf.lastChunkBytes();
    if (buf.drops() != s.drops || s.rows.empty() || chunks <= 0 || chunks > payload.size() || s.done > chunks) {
        s.clear();
        s.drops = buf.drops();
        return;
    }
    s.cells = payload.constData() + (payload.size() - chunks);
    s.rebase(s.cells);
}

bool decodeMessage(const QByteArray& payload, Message* out, QString* error, EarlyRows* early) {
    auto failWith = [&](const QString& e) {
        if (error) *error = e;
        return false;
    };
    if (payload.size() > kMaxFrame) return failWith(QStringLiteral("message too large"));
    Reader r(payload);
    if (early && early->state()->cells) r.useEarly(early->state());
    uint64_t n;
    int64_t kind;
    if (!r.arrayHead(&n) || n < 2 || !r.integer(&kind)) return failWith(r.error().isEmpty() ? QStringLiteral("bad message") : r.error());
    Message m;
    bool ok = false;
    switch (kind) {
        case 1: {
            int64_t version = 0;
            m.kind = MessageKind::Hello;
            ok = n == 5 && r.text(&m.objectName) && r.text(&m.guid) && r.text(&m.sessionId) && r.integer(&version);
            if (ok && (version < 0 || version > 1000000)) ok = r.fail("bad protocol version");
            m.version = int(version);
            break;
        }
        case 2:
            m.kind = MessageKind::Call;
            ok = n == 3 && r.text(&m.method) && r.list(&m.args, 1);
            break;
        case 3: {
            int64_t status = 0;
            m.kind = MessageKind::Reply;
            ok = n == 3 && r.integer(&status) && r.replyArgs(&m.args, &m.unchangedArgs);
            if (ok && (status < INT32_MIN || status > INT32_MAX)) ok = r.fail("bad status");
            m.status = int(status);
            break;
        }
        case 4:
            m.kind = MessageKind::Exception;
            ok = n == 2 && r.text(&m.text);
            break;
        default:
            return failWith(QStringLiteral("unknown message kind"));
    }
    if (ok && !r.atEnd()) ok = r.fail("trailing bytes after message");
    if (!ok) return failWith(r.error().isEmpty() ? QStringLiteral("bad message") : r.error());
    *out = std::move(m);
    return true;
}

QByteArray frame(const QByteArray& payload) {
    QByteArray out;
    out.reserve(payload.size() + 4);
    const quint32 n = quint32(payload.size());
    out.append(char(n >> 24));
    out.append(char(n >> 16));
    out.append(char(n >> 8));
    out.append(char(n));
    out.append(payload);
    return out;
}

void keepMemoryForLargeMessages() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

bool isValidUtf8(const char* s, qsizetype n) {
    const auto* p = reinterpret_cast<const uint8_t*>(s);
    const uint8_t* const e = p + n;
    auto cont = [](uint8_t b) { return (b & 0xC0) == 0x80; };
    while (p < e) {
        if (e - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if (!(w & 0x8080808080808080ull)) {
                p += 8;
                continue;
            }
        }
        // A run of three-byte characters (most Chinese text) that can be neither overlong (0xE0) nor
        // surrogates (0xED) needs only its continuation bytes checked.
        const uint8_t* const run = p;
        while (e - p >= 3 && p[0] >= 0xE1 && p[0] <= 0xEF && p[0] != 0xED && cont(p[1]) && cont(p[2])) p += 3;
        if (p != run) continue;
        const uint8_t c = *p;
        if (c < 0x80) {
            ++p;
        } else if (c < 0xC2) {
            return false;  // a continuation byte, or an overlong two-byte form
        } else if (c < 0xE0) {
            if (e - p < 2 || !cont(p[1])) return false;
            p += 2;
        } else if (c < 0xF0) {
            if (e - p < 3 || !cont(p[1]) || !cont(p[2])) return false;
            if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0)) return false;  // overlong; surrogate
            p += 3;
        } else if (c < 0xF5) {
            if (e - p < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3])) return false;
            if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90)) return false;  // overlong; past U+10FFFF
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

PacketWriter::PacketWriter(QVector<FieldDef> fields) : fields_(std::move(fields)) {}
PacketWriter::~PacketWriter() = default;

void PacketWriter::grow(qsizetype n) {
    qsizetype used = cur_ - begin_;
    if (used + n > kBlock && used > 0) {
        // The block is full: kept as it is, and the cells go on in a new one.
        buf_.resize(used);
        sealed_ += used;
        full_.push_back(std::move(buf_));
        buf_ = QByteArray();
        used = 0;
    }
    // Doubling steps from 64 KiB up to a block; a block after a full one at once (a cell larger than a
    // block takes one of its own).
    const qsizetype size = used + n > kBlock ? used + n
                           : !full_.empty()  ? kBlock
                                             : std::max(used + n, std::min(std::max(qsizetype(end_ - begin_) * 2, qsizetype(64 * 1024)), kBlock));
    QByteArray next(size, Qt::Uninitialized);
    if (used > 0) std::memcpy(next.data(), begin_, size_t(used));
    buf_ = std::move(next);
    begin_ = buf_.data();
    cur_ = begin_ + used;
    end_ = begin_ + buf_.size();
}

// The slow paths write through the encoder's own writer, then take their bytes as cells.
template <class F>
void PacketWriter::through(F f) {
    slow_.resize(0);
    {
        Writer w(slow_);
        f(w);
    }
    encoded(slow_);
}

void PacketWriter::text(const QString& s) {
    through([&](Writer& w) { putText(w, s); });
}
void PacketWriter::longUtf8(const char* p, qsizetype n) {
    if (!isValidUtf8(p, n)) return text(QString::fromUtf8(p, n));
    char* d = room(n + 9);
    const int h = headAt(d, 3, uint64_t(n));
    if (n > 0) std::memcpy(d + h, p, size_t(n));
    cur_ = d + h + n;
}
void PacketWriter::value(const Variant& v) {
    switch (v.kind()) {
        case VariantKind::Null:
            null();
            break;
        case VariantKind::Bool:
            boolean(*v.get_if<bool>());
            break;
        case VariantKind::Int32:
            int32(*v.get_if<int32_t>());
            break;
        case VariantKind::Int64:
            int64(*v.get_if<int64_t>());
            break;
        case VariantKind::Double:
            real(*v.get_if<double>());
            break;
        case VariantKind::DateTime:
            dateTime(*v.get_if<DateTimeValue>());
            break;
        case VariantKind::Array:
        case VariantKind::Packet:
        case VariantKind::Delta:
            null();
            break;
        default:
            through([&](Writer& w) { encodeInto(v, w); });
            break;
    }
}

std::vector<QByteArray> PacketWriter::takeBlocks() {
    std::vector<QByteArray> blocks = std::move(full_);
    full_ = {};
    if (cur_ != begin_ || blocks.empty()) {
        buf_.resize(cur_ - begin_);
        blocks.push_back(std::move(buf_));
    }
    buf_ = QByteArray();
    begin_ = cur_ = end_ = nullptr;
    sealed_ = 0;
    rows_ = 0;
    return blocks;
}

QByteArray PacketWriter::takeCells() {
    std::vector<QByteArray> blocks = takeBlocks();
    QByteArray cells = std::move(blocks.front());
    for (size_t i = 1; i < blocks.size(); ++i) cells += blocks[i];
    return cells;
}

std::shared_ptr<const EncodedPacket> PacketWriter::take() {
    auto p = std::make_shared<EncodedPacket>();
    p->rows = rows_;
    std::vector<QByteArray> blocks = takeBlocks();
    p->cells = std::move(blocks.front());
    p->moreCells.assign(std::make_move_iterator(blocks.begin() + 1), std::make_move_iterator(blocks.end()));
    p->fields = std::move(fields_);
    fields_ = {};
    return p;
}

bool decodePacket(const EncodedPacket& p, DataPacket* out, QString* error) {
    QByteArray bytes;
    {
        Writer w(bytes);
        putEncodedPacket(w, p);
    }
    Variant v;
    if (!decodeValue(bytes, &v, error)) return false;
    if (!v.packet()) {
        if (error) *error = QStringLiteral("packet expected");
        return false;
    }
    *out = *v.packet();
    return true;
}

FrameBuffer::Result FrameBuffer::take(QByteArray* payload, QString* error) {
    const auto failWith = [&](const QString& e) {
        if (error) *error = e;
        return Result::Error;
    };
    for (;;) {
        if (chunkLeft_ > 0 || buffered() < 4) return Result::NeedMore;
        const auto* p = reinterpret_cast<const uint8_t*>(buf_.constData() + pos_);
        const quint32 word = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
        // The bytes of this frame's chunks so far.
        const qsizetype body = body_.isEmpty() ? 0 : body_.size() - kHeadRoom;
        if ((word & (kMoreChunks | kHintChunk)) == (kMoreChunks | kHintChunk) && hints_) {
            // A width hint: before the frame's first chunk, once.
            const qsizetype n = qsizetype(word & ~(kMoreChunks | kHintChunk));
            if (n < 1 || n > 9) return failWith(QStringLiteral("bad width hint"));
            if (body > 0 || hint_ != 0) return failWith(QStringLiteral("width hint out of place"));
            if (buffered() < 4 + n) return Result::NeedMore;
            Reader r(buf_.constData() + pos_ + 4, n);
            int64_t width = 0;
            if (!r.integer(&width) || !r.atEnd() || width < 1 || width > 65535) return failWith(QStringLiteral("bad width hint"));
            hint_ = int(width);
            ++hints_read_;
            consumed(4 + n);
            continue;
        }
        if ((word & kMoreChunks) && chunks_) {
            const qsizetype n = qsizetype(word & ~kMoreChunks);
            if (n == 0) {
                if (body == 0) return failWith(QStringLiteral("chunk drops nothing"));
                body_ = QByteArray();
                hint_ = 0;
                chunksRead_ = 0;
                ++drops_;
                consumed(4);
                continue;
            }
            if (n > kMaxFrame - body) return failWith(QStringLiteral("chunked frame over the limit"));
            if (body_.isEmpty()) {
                body_.reserve(kHeadRoom + n);
                body_.resize(kHeadRoom);
            }
            // What has come of the chunk goes to the body now, the rest straight there as it comes.
            const qsizetype have = std::min(n, buffered() - 4);
            body_.append(buf_.constData() + pos_ + 4, have);
            consumed(4 + have);
            if (have < n) {
                chunkLeft_ = n - have;
                return Result::NeedMore;
            }
            ++chunksRead_;
            continue;
        }
        const qsizetype n = qsizetype(word);
        if (n > kMaxFrame - body) {
            if (error) *error = QStringLiteral("frame length %1 over the limit").arg(word);
            return Result::Error;
        }
        if (buffered() < 4 + n) {
            buf_.reserve(pos_ + 4 + n);  // the rest of the frame arrives without reallocations
            return Result::NeedMore;
        }
        if (body > 0) {
            // The last part of a chunked frame: the message's start, before the chunks.
            const char* head = buf_.constData() + pos_ + 4;
            if (n <= kHeadRoom) {
                std::memcpy(body_.data() + kHeadRoom - n, head, size_t(n));
                *payload = std::move(body_);
                payload->remove(0, kHeadRoom - n);  // moves no bytes
            } else {
                QByteArray joined;
                joined.reserve(n + body);
                joined.append(head, n);
                joined.append(body_.constData() + kHeadRoom, body);
                *payload = std::move(joined);
            }
            body_ = QByteArray();
            lastParts_ = chunksRead_ + 1;
            lastChunkBytes_ = body;
            hint_ = 0;
            chunksRead_ = 0;
            consumed(4 + n);
            return Result::Frame;
        }
        lastParts_ = 1;
        lastChunkBytes_ = 0;
        hint_ = 0;
        if (buffered() == 4 + n) {
            // The buffer holds this frame alone (a large answer, as a rule): hand its bytes over instead of
            // copying them. Dropping the head moves no bytes.
            *payload = std::move(buf_);
            payload->remove(0, pos_ + 4);
            buf_ = QByteArray();
            pos_ = 0;
            return Result::Frame;
        }
        *payload = buf_.mid(pos_ + 4, n);
        consumed(4 + n);
        return Result::Frame;
    }
}

void FrameBuffer::append(const char* data, qsizetype n) {
    if (chunkLeft_ > 0) {
        const qsizetype k = std::min(n, chunkLeft_);
        body_.append(data, k);
        if ((chunkLeft_ -= k) == 0) ++chunksRead_;
        data += k;
        n -= k;
    }
    if (n > 0) buf_.append(data, n);
}

char* FrameBuffer::room(qsizetype want, qsizetype* n) {
    roomIn_ = chunkLeft_ > 0 ? &body_ : &buf_;
    *n = chunkLeft_ > 0 ? std::min(want, chunkLeft_) : want;
    roomAt_ = roomIn_->size();
    // The body grows in doubling steps: rows decoded from it while it arrives point into it.
    if (roomIn_ == &body_ && roomAt_ + *n > body_.capacity()) body_.reserve(std::max(roomAt_ + *n, 2 * body_.capacity()));
    roomIn_->resize(roomAt_ + *n);
    return roomIn_->data() + roomAt_;
}

void FrameBuffer::received(qsizetype k) {
    roomIn_->resize(roomAt_ + k);
    if (roomIn_ == &body_ && (chunkLeft_ -= k) == 0) ++chunksRead_;
    roomIn_ = nullptr;
}

void FrameBuffer::consumed(qsizetype n) {
    pos_ += n;
    // Drop consumed bytes once they dominate the buffer, so a long connection does not grow. A buffer
    // read to its end starts afresh: a large frame's bytes are not moved, and the next frame gets room
    // for itself alone.
    if (pos_ == buf_.size()) {
        buf_.clear();
        pos_ = 0;
    } else if (pos_ > 65536 && pos_ * 2 > buf_.size()) {
        buf_.remove(0, pos_);
        pos_ = 0;
    }
}

}  // namespace belq::wire
