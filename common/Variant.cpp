/*
 * Implements the travelling values: date-times kept as milliseconds counted from day one of year
 * one through Qt's Julian day numbers, the loose OLE-style conversions, equality, and field lookup
 * in packets. A cell that is a PacketText is handled first by each converter: unpackText turns its
 * bytes into a QString, and the conversion is repeated on a Variant holding that text, so texts
 * from packets and texts built locally give the same results. sqlQuote builds single-quoted SQL
 * literals.
 */
#include "Variant.h"

#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <limits>

namespace belq {

namespace {
constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kJulianDayOfYearOne = 1721426;  // 0001-01-01
// Days from 0001-01-01 whose milliseconds fit in 64 bits (some 290 million years either way).
constexpr int64_t kMaxDays = std::numeric_limits<int64_t>::max() / kMsPerDay - 1;

bool daysInRange(int64_t days) { return days >= -kMaxDays && days <= kMaxDays; }

const VariantList& emptyList() {
    static const VariantList empty;
    return empty;
}
}  // namespace

DateTimeValue DateTimeValue::fromDate(const QDate& d) {
    // An invalid or out-of-range date gives msecs 0, the same value as midnight of the first day
    // of year one.
    if (!d.isValid()) return {};
    const int64_t days = d.toJulianDay() - kJulianDayOfYearOne;
    if (!daysInRange(days)) return {};
    return {days * kMsPerDay};
}

DateTimeValue DateTimeValue::fromQDateTime(const QDateTime& dt) {
    if (!dt.isValid()) return {};
    const int64_t days = dt.date().toJulianDay() - kJulianDayOfYearOne;
    if (!daysInRange(days)) return {};
    return {days * kMsPerDay + dt.time().msecsSinceStartOfDay()};
}

QDate DateTimeValue::date() const {
    int64_t days = msecs / kMsPerDay;
    // Division truncates toward zero, so a negative count that is not a whole number of days is
    // moved down one day: msecs -1 belongs to the day before year one.
    if (msecs < 0 && msecs % kMsPerDay != 0) --days;
    return QDate::fromJulianDay(days + kJulianDayOfYearOne);
}

QDateTime DateTimeValue::toQDateTime() const {
    int64_t days = msecs / kMsPerDay;
    int64_t rest = msecs % kMsPerDay;
    // The same floor division as date(): msecs -1 becomes the day before at 23:59:59.999.
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    return QDateTime(QDate::fromJulianDay(days + kJulianDayOfYearOne), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

QString DateTimeValue::toText() const {
    const QDateTime dt = toQDateTime();
    if (dt.time().msecsSinceStartOfDay() == 0) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

bool DateTimeValue::fromText(const QString& text, DateTimeValue* out) {
    const QString t = text.trimmed();
    // The date part must be exactly ten characters in yyyy-MM-dd form; shorter texts such as an
    // unpadded month are refused.
    if (t.size() < 10) return false;
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return false;
    QTime time(0, 0);
    if (t.size() > 10) {
        if (t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T')) return false;
        QString rest = t.mid(11);
        // Tried longest first; the first format that parses wins.
        static const char* formats[] = {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"};
        time = QTime();
        for (const char* f : formats) {
            time = QTime::fromString(rest, QLatin1String(f));
            if (time.isValid()) break;
        }
        // Extra fraction digits are cut off, not rounded: "12:30:45.123456" is read as
        // "12:30:45.123".
        if (!time.isValid() && rest.size() > 12) {  // more than three fraction digits
            time = QTime::fromString(rest.left(12), QStringLiteral("HH:mm:ss.zzz"));
        }
        if (!time.isValid()) return false;
    }
    *out = fromQDateTime(QDateTime(d, time));
    return true;
}

QString Variant::unpackText() const {
    const PacketText& t = std::get<PacketText>(v_);
    // ASCII bytes decode directly as Latin-1, which is faster than UTF-8 decoding and gives the
    // same result.
    if (t.ascii && t.size > 0) return QString::fromLatin1(t.bytes, qsizetype(t.size));
    // The bytes were checked when the packet was read; a leading U+FEFF is text like any other.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return dec.decode(QByteArrayView(t.bytes, qsizetype(t.size)));
}

bool Variant::isNumber() const {
    switch (kind()) {
        case VariantKind::Int32:
        case VariantKind::Int64:
        case VariantKind::Double:
            return true;
        default:
            return false;
    }
}

bool Variant::toBool() const {
    if (isPacketText()) return Variant(unpackText()).toBool();

    switch (kind()) {
        case VariantKind::Bool:
            return std::get<bool>(v_);
        case VariantKind::Int32:
            return std::get<int32_t>(v_) != 0;
        case VariantKind::Int64:
            return std::get<int64_t>(v_) != 0;
        case VariantKind::Double:
            return std::get<double>(v_) != 0.0;
        // Only "true" in any case or a text that parses to a non-zero number counts as true;
        // "yes", "False" and unparsable texts give false.
        case VariantKind::Text: {
            const QString& s = std::get<QString>(v_);
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
            bool ok = false;
            const double d = s.toDouble(&ok);
            return ok && d != 0.0;
        }
        default:
            return false;
    }
}

int64_t Variant::toInt64() const {
    if (isPacketText()) return Variant(unpackText()).toInt64();

    switch (kind()) {
        case VariantKind::Bool:
            return std::get<bool>(v_) ? 1 : 0;
        case VariantKind::Int32:
            return std::get<int32_t>(v_);
        case VariantKind::Int64:
            return std::get<int64_t>(v_);
        case VariantKind::Double: {
            const double d = std::get<double>(v_);
            if (!std::isfinite(d)) return 0;
            // The clamp stops just below 2^63 (about 9.223e18), so llround can never overflow; in
            // between it rounds half away from zero, 2.5 to 3 and -2.5 to -3.
            if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
            if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
            return static_cast<int64_t>(std::llround(d));
        }
        case VariantKind::Text: {
            const QString s = std::get<QString>(v_).trimmed();
            bool ok = false;
            // Integers are tried first so a 64-bit text keeps every digit; only then is it read as
            // a double, so "2.5" gives 3 and "1e3" gives 1000.
            const qlonglong v = s.toLongLong(&ok);
            if (ok) return v;
            const double d = s.toDouble(&ok);
            return ok ? Variant(d).toInt64() : 0;
        }
        default:
            return 0;
    }
}

int32_t Variant::toInt() const {
    const int64_t v = toInt64();
    // Values outside 32 bits are clamped to the nearest limit, not wrapped.
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

double Variant::toDouble() const {
    if (isPacketText()) return Variant(unpackText()).toDouble();

    switch (kind()) {
        case VariantKind::Bool:
            return std::get<bool>(v_) ? 1.0 : 0.0;
        case VariantKind::Int32:
            return std::get<int32_t>(v_);
        case VariantKind::Int64:
            return static_cast<double>(std::get<int64_t>(v_));
        case VariantKind::Double:
            return std::get<double>(v_);
        case VariantKind::Text: {
            bool ok = false;
            const double d = std::get<QString>(v_).trimmed().toDouble(&ok);
            return ok ? d : 0.0;
        }
        default:
            return 0.0;
    }
}

QString Variant::toString() const {
    if (isPacketText()) return unpackText();

    switch (kind()) {
        case VariantKind::Null:
            return {};
        case VariantKind::Bool:
            // Capitalised in the manner of an OLE variant's text for a flag.
            return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
        case VariantKind::Int32:
            return QString::number(std::get<int32_t>(v_));
        case VariantKind::Int64:
            return QString::number(std::get<int64_t>(v_));
        case VariantKind::Double:
            // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as "0.3".
            return QString::number(std::get<double>(v_), 'g', 15);
        case VariantKind::Text:
            return std::get<QString>(v_);
        case VariantKind::DateTime:
            return std::get<DateTimeValue>(v_).toText();
        case VariantKind::Bytes:
            return QString::fromUtf8(std::get<QByteArray>(v_));
        default:
            return {};
    }
}

DateTimeValue Variant::toDateTime() const {
    if (isPacketText()) return Variant(unpackText()).toDateTime();

    switch (kind()) {
        case VariantKind::DateTime:
            return std::get<DateTimeValue>(v_);
        case VariantKind::Text: {
            DateTimeValue dt;
            // An unparsable text leaves dt at msecs 0, so it reads as midnight of the first day of
            // year one, not as an error.
            DateTimeValue::fromText(std::get<QString>(v_), &dt);
            return dt;
        }
        default:
            return {};
    }
}

QByteArray Variant::toBytes() const {
    // A packet text gives its stored UTF-8 bytes as they are, without decoding.
    if (const PacketText* t = std::get_if<PacketText>(&v_)) return QByteArray(t->bytes, qsizetype(t->size));
    if (auto b = std::get_if<QByteArray>(&v_)) return *b;
    if (auto s = std::get_if<QString>(&v_)) return s->toUtf8();
    return {};
}

// The empty list is a function-local static, so the returned reference stays valid for any caller.
const VariantList& Variant::list() const {
    if (auto l = std::get_if<std::shared_ptr<const VariantList>>(&v_)) return **l;
    return emptyList();
}

const DataPacket* Variant::packet() const {
    if (auto p = std::get_if<std::shared_ptr<const DataPacket>>(&v_)) return p->get();
    return nullptr;
}

const DeltaPacket* Variant::delta() const {
    if (auto p = std::get_if<std::shared_ptr<const DeltaPacket>>(&v_)) return p->get();
    return nullptr;
}

std::shared_ptr<const DataPacket> Variant::packetPtr() const {
    if (auto p = std::get_if<std::shared_ptr<const DataPacket>>(&v_)) return *p;
    return {};
}

std::shared_ptr<const DeltaPacket> Variant::deltaPtr() const {
    if (auto p = std::get_if<std::shared_ptr<const DeltaPacket>>(&v_)) return *p;
    return {};
}

bool Variant::operator==(const Variant& o) const {
    if (kind() != o.kind()) return false;
    switch (kind()) {
        case VariantKind::Array:
            return list() == o.list();
        case VariantKind::Packet:
            return *packet() == *o.packet();
        case VariantKind::Delta:
            return *delta() == *o.delta();
        // NaN equals NaN here so a value always equals its copy; 0.0 and -0.0 also compare equal.
        case VariantKind::Double: {
            const double a = std::get<double>(v_), b = std::get<double>(o.v_);
            return a == b || (std::isnan(a) && std::isnan(b));
        }
        case VariantKind::Text: {
            const PacketText* a = std::get_if<PacketText>(&v_);
            const PacketText* b = std::get_if<PacketText>(&o.v_);
            // Checked UTF-8 spells each text one way only.
            if (a && b) return a->size == b->size && (a->size == 0 || std::memcmp(a->bytes, b->bytes, a->size) == 0);
            // One side a packet text and the other a QString: the decoded texts are compared.
            if (a || b) return toString() == o.toString();
            return v_ == o.v_;
        }
        default:
            return v_ == o.v_;
    }
}

namespace {
// A linear search; with names that differ only in case, the first field wins.
int findField(const QVector<FieldDef>& fields, const QString& name) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}
}  // namespace

int DataPacket::fieldIndex(const QString& name) const { return findField(fields, name); }
// The storage bytes take no part: rows compare cell by cell, and packet texts compare as texts.
bool DataPacket::operator==(const DataPacket& o) const { return fields == o.fields && rows == o.rows; }
int DeltaPacket::fieldIndex(const QString& name) const { return findField(fields, name); }
bool DeltaPacket::operator==(const DeltaPacket& o) const { return table == o.table && fields == o.fields && rows == o.rows; }

QString sqlQuote(const QString& text) {
    QString out;
    // The reserve covers the two quotes; each doubled quote grows the string past it, as "it's"
    // becomes 'it''s'.
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        if (c == QLatin1Char('\'')) out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

}  // namespace belq
