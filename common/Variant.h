#pragma once
// Values that travel between the client and the application server: scalars, texts, date-times,
// byte strings, arrays, data packets (typed tabular results) and delta packets (a data set's changes).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace belq {

class Variant;
struct DataPacket;
struct DeltaPacket;
using VariantList = std::vector<Variant>;

enum class VariantKind : uint8_t {
    Null = 0,
    Bool,
    Int32,
    Int64,
    Double,
    Text,
    DateTime,
    Bytes,
    Array,
    Packet,
    Delta,
};

// A date-time without a time zone, kept as milliseconds since 0001-01-01 00:00:00 on the
// proleptic Gregorian calendar. Bills and reports only ever deal in local wall-clock time.
struct DateTimeValue {
    int64_t msecs = 0;
    bool operator==(const DateTimeValue&) const = default;
    auto operator<=>(const DateTimeValue&) const = default;

    static DateTimeValue fromQDateTime(const QDateTime& dt);
    static DateTimeValue fromDate(const QDate& d);
    QDateTime toQDateTime() const;
    QDate date() const;
    // "yyyy-MM-dd" when the time is midnight, else "yyyy-MM-dd HH:mm:ss.zzz".
    QString toText() const;
    // Accepts "yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.zzz]]" and the same with 'T'. Returns false on anything else.
    static bool fromText(const QString& text, DateTimeValue* out);
};

// A text cell of a decoded data or delta packet, left as the UTF-8 bytes it arrived in (already
// checked): the packet keeps those bytes, and the text becomes a QString only when it is read. Only a
// packet's own cells hold one; copying or moving such a value out of the packet takes the text as a
// QString.
struct PacketText {
    const char* bytes = nullptr;
    uint32_t size = 0;
    bool ascii = false;
    bool operator==(const PacketText&) const = default;  // the same bytes (Variant compares the texts)
};

class Variant {
public:
    Variant() = default;
    Variant(const Variant& o) : v_(o.v_) {
        if (isPacketText()) v_ = unpackText();
    }
    Variant(Variant&& o) noexcept : v_(std::move(o.v_)) {
        if (isPacketText()) v_ = unpackText();
    }
    Variant& operator=(const Variant& o) {
        if (o.isPacketText())
            v_ = o.unpackText();
        else
            v_ = o.v_;
        return *this;
    }
    Variant& operator=(Variant&& o) noexcept {
        if (o.isPacketText())
            v_ = o.unpackText();
        else
            v_ = std::move(o.v_);
        return *this;
    }
    ~Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool b) : v_(b) {}
    Variant(int32_t i) : v_(i) {}
    Variant(int64_t i) : v_(i) {}
    Variant(double d) : v_(d) {}
    Variant(const QString& s) : v_(s) {}
    Variant(const char* s) : v_(QString::fromUtf8(s)) {}
    Variant(DateTimeValue dt) : v_(dt) {}
    Variant(const QDateTime& dt) : v_(DateTimeValue::fromQDateTime(dt)) {}
    Variant(const QDate& d) : v_(DateTimeValue::fromDate(d)) {}
    Variant(const QByteArray& b) : v_(b) {}
    Variant(VariantList list) : v_(std::make_shared<const VariantList>(std::move(list))) {}
    Variant(DataPacket p);
    Variant(DeltaPacket d);
    Variant(std::shared_ptr<const DataPacket> p) : v_(std::move(p)) {}
    Variant(std::shared_ptr<const DeltaPacket> d) : v_(std::move(d)) {}

    // For the decoder only: a text that lives in the bytes a packet keeps (see PacketText). It must be
    // made in place, in the packet's own row.
    explicit Variant(PacketText t) : v_(t) {}
    // For the decoder only: the bytes a PacketText points into moved by `by` bytes.
    void moveTextBytes(std::ptrdiff_t by) {
        if (isPacketText()) std::get<PacketText>(v_).bytes += by;
    }

    VariantKind kind() const { return isPacketText() ? VariantKind::Text : static_cast<VariantKind>(v_.index()); }
    bool isNull() const { return v_.index() == 0; }
    bool isNumber() const;

    // Loose conversions in the manner of an OLE variant: numbers from texts, texts from numbers.
    bool toBool() const;
    int32_t toInt() const;
    int64_t toInt64() const;
    double toDouble() const;
    QString toString() const;
    DateTimeValue toDateTime() const;
    QByteArray toBytes() const;

    const VariantList& list() const;   // empty list unless Array
    const DataPacket* packet() const;  // nullptr unless Packet
    const DeltaPacket* delta() const;  // nullptr unless Delta
    std::shared_ptr<const DataPacket> packetPtr() const;
    std::shared_ptr<const DeltaPacket> deltaPtr() const;

    // Exact equality of kind and value (packets compare by content).
    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }

    // Raw access for the codec. A text of kind Text is either a QString or, in a decoded packet's
    // cells, a PacketText: read texts with toString() unless both are handled.
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&v_);
    }

private:
    using Storage = std::variant<std::monostate, bool, int32_t, int64_t, double, QString, DateTimeValue, QByteArray, std::shared_ptr<const VariantList>,
                                 std::shared_ptr<const DataPacket>, std::shared_ptr<const DeltaPacket>, PacketText>;
    static constexpr size_t kPacketTextIndex = 11;
    static_assert(std::is_same_v<std::variant_alternative_t<kPacketTextIndex, Storage>, PacketText>);
    bool isPacketText() const { return v_.index() == kPacketTextIndex; }
    QString unpackText() const;

    Storage v_;
};

// Field types of a data packet.
enum class FieldType : uint8_t {
    String = 1,  // 8-bit text of a size
    WideString,  // wide text of a size
    Integer,     // 32-bit
    SmallInt,    // 16-bit
    LargeInt,    // 64-bit
    Boolean,
    Float,
    Currency,
    Date,  // whole day
    DateTime,
    Memo,
    Blob,
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;  // characters for texts, 0 otherwise
    bool required = false;
    bool operator==(const FieldDef&) const = default;
};

// A tabular result: typed fields and rows of values (one value per field).
struct DataPacket {
    QVector<FieldDef> fields;
    std::vector<VariantList> rows;
    // The received bytes the text cells of a decoded packet point into (see PacketText).
    QByteArray storage;

    int fieldIndex(const QString& name) const;  // without regard to case; -1 when missing
    bool operator==(const DataPacket&) const;
};

enum class ChangeKind : uint8_t { Insert = 1, Modify = 2, Delete = 3 };

// One changed row. For Insert, `current` holds the new row and `original` is empty. For Delete,
// `original` holds the row as loaded and `current` is empty. For Modify both are full rows and
// `changed` marks the fields whose values the user changed.
struct DeltaRow {
    ChangeKind kind = ChangeKind::Modify;
    VariantList original;
    VariantList current;
    std::vector<bool> changed;
    bool operator==(const DeltaRow&) const = default;
};

struct DeltaPacket {
    QString table;  // optional: the table the rows belong to
    QVector<FieldDef> fields;
    std::vector<DeltaRow> rows;
    // The received bytes the text cells of a decoded delta's rows point into (see PacketText).
    QByteArray storage;

    int fieldIndex(const QString& name) const;
    bool operator==(const DeltaPacket&) const;
};

inline Variant::Variant(DataPacket p) : v_(std::make_shared<const DataPacket>(std::move(p))) {}
inline Variant::Variant(DeltaPacket d) : v_(std::make_shared<const DeltaPacket>(std::move(d))) {}

// SQL text literal with single quotes doubled: every user-typed text spliced into composed SQL
// goes through here.
QString sqlQuote(const QString& text);

}  // namespace belq
