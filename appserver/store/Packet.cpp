#include "Packet.h"

#include "FigureKind.h"
#include "FreeSqlPolicy.h"
#include "Store.h"
#include "Wire.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace belq::server {

namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days from 0001-01-01 (proleptic Gregorian) to y-m-d.
int64_t daysFromYearOne(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * unsigned(m + (m > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468 + 719162;  // 1970-01-01 is day 719162
}

bool digits(const char* p, int n, int* out) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        v = v * 10 + (p[i] - '0');
    }
    *out = v;
    return true;
}

bool ieq(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n) == 0; }

// The shared budget of free-SQL answers, what is drawn from it, and what this thread's answers drew.
constexpr qint64 kAnswerChunk = 1 << 20;
std::atomic<qint64> answerBudget{qint64(512) << 20};
std::atomic<qint64> answerDrawn{0};
std::atomic<qint64> answerPeak{0};  // the most drawn at once since the last restartAnswerMemoryPeak
thread_local qint64 drawnHere = 0;

// Draws at least `bytes` more for this thread, in whole chunks; answers what it drew, 0 when the budget
// cannot give them.
qint64 drawAnswerMemory(qint64 bytes) {
    const qint64 n = (bytes + kAnswerChunk - 1) / kAnswerChunk * kAnswerChunk;
    const qint64 now = answerDrawn.fetch_add(n) + n;
    if (now > answerBudget.load()) {
        answerDrawn -= n;
        return 0;
    }
    for (qint64 high = answerPeak.load(); now > high && !answerPeak.compare_exchange_weak(high, now);) {
    }
    drawnHere += n;
    return n;
}

// A value of a 4-byte integer column as it travels: one that does not fit is refused, never cut (a key
// cut to 32 bits would name another row).
int32_t fourByteInteger(int64_t x) {
    if (x < INT32_MIN || x > INT32_MAX) throw DbError(QStringLiteral("数值 %1 超出 4 字节整数列的范围，不能返回").arg(x));
    return int32_t(x);
}

// Steps the statement: true on a row, false when it is done; an error of the engine is thrown.
bool nextRow(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3* db = sqlite3_db_handle(st);
    throw DbError(errorText(db), sqlite3_extended_errcode(db));
}

// Characters (UTF-16 code units) of a UTF-8 text.
int utf16Length(const char* p, int n) {
    int units = 0;
    for (int i = 0; i < n; ++i) {
        const auto b = uint8_t(p[i]);
        if ((b & 0xC0) != 0x80) ++units;
        if (b >= 0xF0) ++units;  // a surrogate pair
    }
    return units;
}

// The typing of a computed column (one without a declared type), for both forms of an answer, by one
// rule: the column is never narrower than a value it carries. A column whose first non-null value is a
// text or a blob is a text or blob column (a text column as wide as its longest value read as text, at
// least 1); a column of numbers is a float column when its name says it holds a figure (a price, cost,
// amount or quantity: FigureKind.h) whatever its rows hold, and when any of its values is a real;
// otherwise an integer column, 4-byte while every integer in it fits, else 8-byte. Other columns have
// size 1. Every non-null cell is seen as the statement steps. The figure kind is known before the first
// row, so a figure column's integers are written as reals from the start; a column that turns float only
// at a later row (a real after integers) is written again at the end (floated()).
class ComputedColumn {
public:
    void name(const QString& n) { figure_ = figureKindOfField(n) != FigureKind::None; }
    void see(sqlite3_stmt* st, int c, int ct) {
        if (storage_ == SQLITE_NULL) storage_ = ct;
        switch (ct) {
            case SQLITE_INTEGER: {
                const int64_t x = sqlite3_column_int64(st, c);
                if (storage_ == SQLITE_INTEGER && (x < INT32_MIN || x > INT32_MAX)) wide_ = true;
                if (storage_ == SQLITE_TEXT) widen(QString::number(x).size());
                break;
            }
            case SQLITE_FLOAT:
                if (storage_ == SQLITE_INTEGER) real_ = true;
                if (storage_ == SQLITE_TEXT) widen(Variant(sqlite3_column_double(st, c)).toString().size());
                break;
            case SQLITE_BLOB:
                if (storage_ == SQLITE_TEXT) widen(QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)).size());
                break;
            default:
                if (storage_ == SQLITE_TEXT) widen(utf16Length(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)));
                break;
        }
    }
    // The type a cell of storage class `ct` is read as (before the column's integers are narrowed): an
    // integer of a figure column, or of a column whose numbers began as reals, is read as a real.
    FieldType cellType(int ct) const {
        if (ct == SQLITE_INTEGER) return figure_ || storage_ == SQLITE_FLOAT ? FieldType::Float : FieldType::LargeInt;
        return ct == SQLITE_FLOAT ? FieldType::Float : ct == SQLITE_BLOB ? FieldType::Blob : FieldType::WideString;
    }
    // Whether the column's numbers make it a float column.
    bool floating() const { return storage_ == SQLITE_FLOAT || (storage_ == SQLITE_INTEGER && (figure_ || real_)); }
    // Whether integers of it went out as integers before a real made it a float column.
    bool floated() const { return storage_ == SQLITE_INTEGER && !figure_ && real_; }
    bool integral() const { return storage_ == SQLITE_INTEGER && !figure_ && !real_; }
    // Whether an integer of the column travels as a 4-byte one (its integers are so far all 32-bit).
    bool narrow(int64_t x) const { return integral() && !wide_ && x >= INT32_MIN && x <= INT32_MAX; }
    // Whether the column ended as a 4-byte integer column.
    bool narrowed() const { return integral() && !wide_; }
    // Whether it ended as an 8-byte integer column (integers written 4-byte before one did not fit).
    bool widened() const { return integral() && wide_; }
    void typeField(FieldDef& f) const {
        f.size = 1;
        if (floating()) {
            f.type = FieldType::Float;
            return;
        }
        switch (storage_) {
            case SQLITE_INTEGER:
                f.type = wide_ ? FieldType::LargeInt : FieldType::Integer;
                break;
            case SQLITE_BLOB:
                f.type = FieldType::Blob;
                break;
            default:
                f.type = FieldType::WideString;
                f.size = std::max(1, size_);
                break;
        }
    }

private:
    void widen(qsizetype n) { size_ = std::max(size_, int(n)); }
    int storage_ = SQLITE_NULL;  // of the first non-null value
    int size_ = 0;
    bool wide_ = false;
    bool real_ = false;    // a real after integers
    bool figure_ = false;  // named as a figure
};

}  // namespace

void setAnswerBudget(qint64 bytes) { answerBudget = bytes; }

qint64 answerMemoryInUse() { return answerDrawn.load(); }

qint64 restartAnswerMemoryPeak() { return answerPeak.exchange(answerDrawn.load()); }

void releaseAnswerMemory() {
    if (drawnHere == 0) return;
    const qint64 n = drawnHere;
    drawnHere = 0;
    answerDrawn -= n;
#if defined(__GLIBC__)
    // The allocator keeps freed memory up to a high threshold (large messages reuse it); a large answer
    // gives its memory back at once.
    if (n >= 16 * kAnswerChunk) malloc_trim(0);
#endif
}

bool parseDateTimeText(const char* p, int n, DateTimeValue* out) {
    while (n > 0 && p[n - 1] == ' ') --n;
    int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
    if (n < 10 || p[4] != '-' || p[7] != '-') return false;
    if (!digits(p, 4, &y) || !digits(p + 5, 2, &mo) || !digits(p + 8, 2, &d)) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || y < 1) return false;
    if (n > 10) {
        if ((p[10] != ' ' && p[10] != 'T') || n < 16 || p[13] != ':') return false;
        if (!digits(p + 11, 2, &h) || !digits(p + 14, 2, &mi)) return false;
        if (n > 16) {
            if (n < 19 || p[16] != ':' || !digits(p + 17, 2, &s)) return false;
            if (n > 19) {
                if (p[19] != '.' || n > 23 || n < 21) return false;
                int frac;
                if (!digits(p + 20, n - 20, &frac)) return false;
                ms = n - 20 == 1 ? frac * 100 : n - 20 == 2 ? frac * 10 : frac;
            }
        }
        if (h > 23 || mi > 59 || s > 59) return false;
    }
    out->msecs = daysFromYearOne(y, mo, d) * kMsPerDay + ((h * 60 + mi) * 60 + s) * 1000 + ms;
    return true;
}

QString dateTimeText(const DateTimeValue& v) { return v.toText(); }

bool fieldTypeFromDecl(const char* decl, FieldType* type, int* size) {
    *size = 0;
    if (!decl || !*decl) return false;
    while (*decl == ' ' || *decl == '"' || *decl == '[') ++decl;
    const char* paren = strchr(decl, '(');
    size_t len = paren ? size_t(paren - decl) : strlen(decl);
    while (len > 0 && (decl[len - 1] == ' ' || decl[len - 1] == '"' || decl[len - 1] == ']')) --len;
    auto is = [&](const char* name) { return len == strlen(name) && ieq(decl, name, len); };
    int n = 0;
    if (paren) n = atoi(paren + 1);
    if (is("bit") || is("boolean") || is("bool"))
        *type = FieldType::Boolean;
    else if (is("int") || is("integer") || is("tinyint") || is("mediumint"))
        *type = FieldType::Integer;
    else if (is("smallint"))
        *type = FieldType::SmallInt;
    else if (is("bigint"))
        *type = FieldType::LargeInt;
    else if (is("money") || is("smallmoney"))
        *type = FieldType::Currency;
    else if (is("decimal") || is("numeric") || is("float") || is("real") || is("double") || is("double precision"))
        *type = FieldType::Float;
    else if (is("datetime") || is("smalldatetime") || is("datetime2") || is("timestamp"))
        *type = FieldType::DateTime;
    else if (is("date"))
        *type = FieldType::Date;
    else if (is("varchar") || is("char")) {
        *type = FieldType::String;
        *size = n > 0 ? n : 8000;
    } else if (is("nvarchar") || is("nchar")) {
        *type = FieldType::WideString;
        *size = n > 0 ? n : 4000;
    } else if (is("text") || is("ntext") || is("clob"))
        *type = FieldType::Memo;
    else if (is("image") || is("varbinary") || is("binary") || is("blob"))
        *type = FieldType::Blob;
    else if (is("uniqueidentifier")) {
        *type = FieldType::String;
        *size = 38;
    } else
        *type = FieldType::WideString, *size = n > 0 ? n : 255;
    return true;
}

DataPacket stepToPacket(sqlite3_stmt* st, bool freeSql) {
    DataPacket p;
    const int nc = sqlite3_column_count(st);
    p.fields.resize(nc);
    std::vector<char> typed(size_t(nc), 0);
    for (int c = 0; c < nc; ++c) {
        FieldDef& f = p.fields[c];
        f.name = QString::fromUtf8(sqlite3_column_name(st, c));
        typed[size_t(c)] = fieldTypeFromDecl(sqlite3_column_decltype(st, c), &f.type, &f.size) ? 1 : 0;
    }
    // The last text of each column: a row that repeats it (a unit, a warehouse, a goods name down the
    // lines of a report) shares its QString instead of decoding and allocating another.
    struct TextMemo {
        std::string bytes;
        QString text;
        bool have = false;
    };
    std::vector<TextMemo> memo{size_t(nc)};
    std::vector<ComputedColumn> computed{size_t(nc)};
    for (int c = 0; c < nc; ++c)
        if (!typed[size_t(c)]) computed[size_t(c)].name(p.fields[c].name);
    // One answer travels in one frame: a result that cannot is refused before it exhausts memory.
    int64_t bytes = 0;
    // Memory the answer holds (values, rows, text), and what it drew from the shared budget.
    qint64 held = 0, drawn = 0;
    while (nextRow(st)) {
        VariantList row;
        row.reserve(size_t(nc));
        for (int c = 0; c < nc; ++c) {
            const int ct = sqlite3_column_type(st, c);
            bytes += 9 + (ct == SQLITE_TEXT || ct == SQLITE_BLOB ? sqlite3_column_bytes(st, c) : 0);
            if (ct == SQLITE_NULL) {
                row.emplace_back();
                continue;
            }
            FieldType ft = p.fields[c].type;
            if (!typed[size_t(c)]) {
                computed[size_t(c)].see(st, c, ct);
                ft = computed[size_t(c)].cellType(ct);
            }
            switch (ft) {
                case FieldType::Boolean:
                    row.emplace_back(sqlite3_column_int64(st, c) != 0);
                    break;
                case FieldType::Integer:
                case FieldType::SmallInt:
                    row.emplace_back(fourByteInteger(sqlite3_column_int64(st, c)));
                    break;
                case FieldType::LargeInt:
                    row.emplace_back(int64_t(sqlite3_column_int64(st, c)));
                    break;
                case FieldType::Float:
                case FieldType::Currency:
                    row.emplace_back(sqlite3_column_double(st, c));
                    break;
                case FieldType::Date:
                case FieldType::DateTime: {
                    if (ct == SQLITE_TEXT) {
                        DateTimeValue dv;
                        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                        if (parseDateTimeText(t, sqlite3_column_bytes(st, c), &dv))
                            row.emplace_back(dv);
                        else
                            row.emplace_back();
                    } else {
                        row.emplace_back();
                    }
                    break;
                }
                case FieldType::Blob:
                    held += sqlite3_column_bytes(st, c) + 32;
                    row.emplace_back(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
                    break;
                default: {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    const int n = sqlite3_column_bytes(st, c);
                    if (!t) {
                        row.emplace_back(QString::fromUtf8(t, n));
                        break;
                    }
                    TextMemo& m = memo[size_t(c)];
                    if (!m.have || m.bytes.size() != size_t(n) || std::memcmp(m.bytes.data(), t, size_t(n)) != 0) {
                        held += 2 * qint64(n) + 32;
                        m.have = true;
                        m.bytes.assign(t, size_t(n));
                        m.text = QString::fromUtf8(t, n);
                    }
                    row.emplace_back(m.text);
                    break;
                }
            }
        }
        p.rows.push_back(std::move(row));
        held += 2 * qint64(sizeof(VariantList)) + qint64(nc) * qint64(sizeof(Variant));
        if (freeSql && held > drawn) {
            const qint64 got = drawAnswerMemory(held - drawn);
            if (got == 0)
                throw DbError(
                    QStringLiteral("查询结果过大：服务器上同时在建的查询结果已用完内存（%1 MB），请缩小查询范围或稍后再试").arg(answerBudget.load() >> 20));
            drawn += got;
        }
        // The client's decoder refuses a message over either limit, so the answer is refused here.
        if (bytes > wire::kMaxFrame || qint64(p.rows.size()) * (nc + wire::kContainerWeight) > wire::kMaxElements)
            throw DbError(QStringLiteral("查询结果过大（超过 %1 MB），请缩小查询范围").arg(wire::kMaxFrame >> 20));
    }
    for (int c = 0; c < nc; ++c) {
        if (typed[size_t(c)]) continue;
        const ComputedColumn& k = computed[size_t(c)];
        k.typeField(p.fields[c]);
        if (k.floated()) {
            for (auto& row : p.rows) {
                Variant& v = row[size_t(c)];
                if (v.kind() == VariantKind::Int64) v = Variant(double(v.toInt64()));
            }
        }
        if (!k.narrowed()) continue;
        for (auto& row : p.rows) {
            Variant& v = row[size_t(c)];
            if (v.kind() == VariantKind::Int64) v = Variant(int32_t(v.toInt64()));
        }
    }
    return p;
}

namespace {

[[noreturn]] void refuseTooLarge() { throw DbError(QStringLiteral("查询结果过大（超过 %1 MB），请缩小查询范围").arg(wire::kMaxFrame >> 20)); }

}  // namespace

AnswerShape& AnswerShape::retype(const char* name, FieldType type, int size) { return retype(QString::fromLatin1(name), type, size); }

AnswerShape& AnswerShape::retype(std::initializer_list<const char*> names, FieldType type, int size) {
    for (const char* n : names) retype(QString::fromLatin1(n), type, size);
    return *this;
}

FieldType figureSafeType(const QString& name, FieldType type) {
    const bool integer = type == FieldType::Integer || type == FieldType::SmallInt || type == FieldType::LargeInt;
    return integer && figureKindOfField(name) != FigureKind::None ? FieldType::Float : type;
}

AnswerShape& AnswerShape::retype(const QString& name, FieldType type, int size) {
    rules_.push_back({.op = Op::Retype, .name = name, .type = figureSafeType(name, type), .size = size});
    return *this;
}

AnswerShape& AnswerShape::blank(const QString& name) {
    rules_.push_back({.op = Op::Blank, .name = name});
    return *this;
}

AnswerShape& AnswerShape::blankCosts(sqlite3_stmt* st, const char* table) {
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
        QString name = QString::fromUtf8(sqlite3_column_name(st, c));
        for (const Rule& r : rules_)
            if (r.op == Op::Rename && name.compare(r.name, Qt::CaseInsensitive) == 0) name = r.to;
        if (freeSqlCostColumn(table, name.toUtf8().constData())) blank(name);
    }
    return *this;
}

AnswerShape& AnswerShape::blankWhen(const QString& name, std::function<bool(sqlite3_stmt*)> when) {
    rules_.push_back({.op = Op::BlankWhen, .name = name, .when = std::move(when)});
    return *this;
}

AnswerShape& AnswerShape::rename(const QString& from, const QString& to) {
    rules_.push_back({.op = Op::Rename, .name = from, .to = to});
    return *this;
}

Variant retypedValue(const Variant& v, FieldType type) {
    switch (type) {
        case FieldType::Float:
            return v.isNull() ? Variant() : Variant(v.toDouble());
        case FieldType::Integer:
            return v.isNull() ? Variant(int32_t(0)) : Variant(fourByteInteger(v.toInt64()));
        case FieldType::Boolean:
            return Variant(v.toInt64() != 0);
        case FieldType::WideString:
        case FieldType::String:
            return v.isNull() ? Variant(QString()) : Variant(v.toString());
        case FieldType::DateTime: {
            DateTimeValue dt;
            if (v.kind() == VariantKind::Text && DateTimeValue::fromText(v.toString(), &dt)) return Variant(dt);
            return v;
        }
        default:
            return v;
    }
}

namespace {

// Whether a conversion gives every value a type of its own (a computed column's integers then no
// longer decide its width).
bool convertsIntegers(FieldType t) {
    return t == FieldType::Float || t == FieldType::Integer || t == FieldType::Boolean || t == FieldType::WideString || t == FieldType::String;
}

// What the shape does to one column: its steps in order (a retype, or emptying), and its name.
struct ColumnPlan {
    struct Step {
        AnswerShape::Op op;
        FieldType type;
        const std::function<bool(sqlite3_stmt*)>* when;
    };
    std::vector<Step> steps;
    bool retyped = false;
    FieldType type = FieldType::WideString;
    int size = 0;
    // Fast forms: one retype, then only emptying.
    bool simple = true;
};

std::vector<ColumnPlan> planColumns(QVector<FieldDef>& fields, const AnswerShape* shape) {
    std::vector<ColumnPlan> plans;
    if (!shape || shape->rules().empty()) return plans;
    plans.resize(size_t(fields.size()));
    for (const AnswerShape::Rule& r : shape->rules()) {
        int c = -1;
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(r.name, Qt::CaseInsensitive) == 0) {
                c = i;
                break;
            }
        if (c < 0) continue;
        ColumnPlan& p = plans[size_t(c)];
        switch (r.op) {
            case AnswerShape::Op::Rename:
                fields[c].name = r.to;
                break;
            case AnswerShape::Op::Retype:
                if (!p.steps.empty()) p.simple = false;
                p.steps.push_back({r.op, r.type, nullptr});
                p.retyped = true;
                p.type = r.type;
                p.size = r.size;
                break;
            case AnswerShape::Op::Blank:
            case AnswerShape::Op::BlankWhen:
                p.steps.push_back({r.op, FieldType::WideString, r.op == AnswerShape::Op::BlankWhen ? &r.when : nullptr});
                break;
        }
    }
    return plans;
}

// The value stepToPacket holds for a cell of type `ft` (a computed column: the type of its storage),
// before a computed column's integers are narrowed.
Variant naturalValue(sqlite3_stmt* st, int c, int ct, FieldType ft) {
    if (ct == SQLITE_NULL) return {};
    switch (ft) {
        case FieldType::Boolean:
            return Variant(sqlite3_column_int64(st, c) != 0);
        case FieldType::Integer:
        case FieldType::SmallInt:
            return Variant(fourByteInteger(sqlite3_column_int64(st, c)));
        case FieldType::LargeInt:
            return Variant(int64_t(sqlite3_column_int64(st, c)));
        case FieldType::Float:
        case FieldType::Currency:
            return Variant(sqlite3_column_double(st, c));
        case FieldType::Date:
        case FieldType::DateTime: {
            DateTimeValue dv;
            if (ct == SQLITE_TEXT && parseDateTimeText(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c), &dv))
                return Variant(dv);
            return {};
        }
        case FieldType::Blob:
            return Variant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
        default: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            return Variant(QString::fromUtf8(t, sqlite3_column_bytes(st, c)));
        }
    }
}

}  // namespace

std::shared_ptr<const wire::EncodedPacket> stepToWire(sqlite3_stmt* st, bool freeSql, const AnswerShape* shape) {
    const int nc = sqlite3_column_count(st);
    QVector<FieldDef> fields(nc);
    std::vector<char> typed(size_t(nc), 0);
    for (int c = 0; c < nc; ++c) {
        FieldDef& f = fields[c];
        f.name = QString::fromUtf8(sqlite3_column_name(st, c));
        typed[size_t(c)] = fieldTypeFromDecl(sqlite3_column_decltype(st, c), &f.type, &f.size) ? 1 : 0;
    }
    const std::vector<ColumnPlan> plans = planColumns(fields, shape);
    std::vector<ComputedColumn> computed{size_t(nc)};
    for (int c = 0; c < nc; ++c)
        if (!typed[size_t(c)]) computed[size_t(c)].name(fields[c].name);
    wire::PacketWriter w(fields);
    // A computed column's integer: 32-bit while the column's integers fit (widened at the end when one
    // does not); in a column typed by another kind of first value, 64-bit as it is held there.
    auto integer = [&](const ComputedColumn& k, int64_t x) {
        if (k.narrow(x))
            w.int32(int32_t(x));
        else
            w.int64(x);
    };
    // A shaped cell: emptied, converted, or as it is.
    auto shaped = [&](const ColumnPlan& p, int c, int ct, FieldType ft) -> bool {
        if (p.simple) {
            for (size_t i = p.retyped ? 1 : 0; i < p.steps.size(); ++i)
                if (!p.steps[i].when || (*p.steps[i].when)(st)) {
                    w.null();
                    return true;
                }
            if (!p.retyped) return false;
            // One conversion: the common ones straight from the statement.
            const FieldType to = p.steps.front().type;
            const bool number =
                ft == FieldType::Integer || ft == FieldType::SmallInt || ft == FieldType::LargeInt || ft == FieldType::Float || ft == FieldType::Currency;
            if (ct != SQLITE_NULL && number && to == FieldType::Float) {
                const double d = ft == FieldType::Integer || ft == FieldType::SmallInt ? double(fourByteInteger(sqlite3_column_int64(st, c)))
                                 : ft == FieldType::LargeInt                           ? double(sqlite3_column_int64(st, c))
                                                                                       : sqlite3_column_double(st, c);
                return w.real(d), true;
            }
            if (ct != SQLITE_NULL && number && ft != FieldType::Float && ft != FieldType::Currency && to == FieldType::Integer)
                return w.int32(fourByteInteger(sqlite3_column_int64(st, c))), true;
            if (ct == SQLITE_TEXT && (to == FieldType::String || to == FieldType::WideString) &&
                (ft == FieldType::String || ft == FieldType::WideString || ft == FieldType::Memo)) {
                return w.utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)), true;
            }
            if ((ft == FieldType::Date || ft == FieldType::DateTime) && to == FieldType::DateTime) return false;
        }
        Variant v = naturalValue(st, c, ct, ft);
        for (const ColumnPlan::Step& s : p.steps) {
            if (s.op == AnswerShape::Op::Retype)
                v = retypedValue(v, s.type);
            else if (!s.when || (*s.when)(st))
                v = Variant();
        }
        if (v.kind() == VariantKind::Int64 && !typed[size_t(c)])
            integer(computed[size_t(c)], v.toInt64());
        else
            w.value(v);
        return true;
    };
    qint64 drawn = 0;
    while (nextRow(st)) {
        for (int c = 0; c < nc; ++c) {
            const int ct = sqlite3_column_type(st, c);
            const ColumnPlan* plan = plans.empty() || plans[size_t(c)].steps.empty() ? nullptr : &plans[size_t(c)];
            if (ct == SQLITE_NULL && !plan) {
                w.null();
                continue;
            }
            FieldType ft = fields[c].type;
            if (!typed[size_t(c)] && ct != SQLITE_NULL) {
                computed[size_t(c)].see(st, c, ct);
                ft = computed[size_t(c)].cellType(ct);
            }
            if (plan && shaped(*plan, c, ct, ft)) continue;
            if (ct == SQLITE_NULL) {
                w.null();
                continue;
            }
            switch (ft) {
                case FieldType::Boolean:
                    w.boolean(sqlite3_column_int64(st, c) != 0);
                    break;
                case FieldType::Integer:
                case FieldType::SmallInt:
                    w.int32(fourByteInteger(sqlite3_column_int64(st, c)));
                    break;
                case FieldType::LargeInt:
                    if (typed[size_t(c)])
                        w.int64(sqlite3_column_int64(st, c));
                    else
                        integer(computed[size_t(c)], sqlite3_column_int64(st, c));
                    break;
                case FieldType::Float:
                case FieldType::Currency:
                    w.real(sqlite3_column_double(st, c));
                    break;
                case FieldType::Date:
                case FieldType::DateTime: {
                    DateTimeValue dv;
                    if (ct == SQLITE_TEXT && parseDateTimeText(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c), &dv))
                        w.dateTime(dv);
                    else
                        w.null();
                    break;
                }
                case FieldType::Blob:
                    w.value(Variant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c))));
                    break;
                default: {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    if (t)
                        w.utf8(t, sqlite3_column_bytes(st, c));
                    else
                        w.utf8("", 0);
                    break;
                }
            }
        }
        w.endRow();
        if (freeSql && w.bytes() > drawn) {
            const qint64 got = drawAnswerMemory(w.bytes() - drawn);
            if (got == 0)
                throw DbError(
                    QStringLiteral("查询结果过大：服务器上同时在建的查询结果已用完内存（%1 MB），请缩小查询范围或稍后再试").arg(answerBudget.load() >> 20));
            drawn += got;
        }
        // The client's decoder refuses a message over either limit, so the answer is refused here.
        if (!w.fits()) refuseTooLarge();
    }
    // Columns whose 32-bit integers are written again as 64-bit ones (1), or whose integers are written
    // again as reals (2).
    std::vector<char> widen(size_t(nc), 0);
    bool retype = false;
    for (int c = 0; c < nc; ++c) {
        const ColumnPlan* plan = plans.empty() ? nullptr : &plans[size_t(c)];
        FieldDef& f = w.fields()[c];
        if (!typed[size_t(c)]) {
            const ComputedColumn& k = computed[size_t(c)];
            k.typeField(f);
            if (k.widened() || k.floated()) {
                bool keepsIntegers = true;
                if (plan)
                    for (const ColumnPlan::Step& s : plan->steps)
                        if (s.op == AnswerShape::Op::Retype && convertsIntegers(s.type)) keepsIntegers = false;
                widen[size_t(c)] = keepsIntegers ? (k.floated() ? 2 : 1) : 0;
                retype = retype || keepsIntegers;
            }
        }
        if (plan && plan->retyped) {
            f.type = plan->type;
            if (plan->size >= 0) f.size = plan->size;
        }
    }
    std::shared_ptr<const wire::EncodedPacket> out = w.take();
    if (!retype) return out;
    // A computed column with integers beyond 32 bits carries all its integers as 64-bit ones, and one
    // whose reals came after integers carries them all as reals: rare enough to be read back and
    // written again.
    DataPacket p;
    QString error;
    if (!wire::decodePacket(*out, &p, &error)) throw DbError(error);
    wire::PacketWriter again(p.fields);
    for (const VariantList& row : p.rows) {
        for (int c = 0; c < nc; ++c) {
            const Variant& v = row[size_t(c)];
            if (widen[size_t(c)] == 2 && (v.kind() == VariantKind::Int32 || v.kind() == VariantKind::Int64))
                again.real(double(v.toInt64()));
            else if (widen[size_t(c)] == 1 && v.kind() == VariantKind::Int32)
                again.int64(v.toInt64());
            else
                again.value(v);
        }
        again.endRow();
    }
    return again.take();
}

void answerArg(VariantList& args, EncodedArgs& encoded, size_t arg, sqlite3_stmt* st, const AnswerShape* shape) {
    answerArg(args, encoded, arg, stepToWire(st, false, shape));
}

void answerArg(VariantList& args, EncodedArgs& encoded, size_t arg, std::shared_ptr<const wire::EncodedPacket> answer) {
    args[arg] = Variant();
    for (auto& e : encoded)
        if (e.first == arg) {
            e.second = std::move(answer);
            return;
        }
    encoded.emplace_back(arg, std::move(answer));
}

DataPacket stepToShapedPacket(sqlite3_stmt* st, const AnswerShape& shape) {
    DataPacket p;
    QString error;
    if (!wire::decodePacket(*stepToWire(st, false, &shape), &p, &error)) throw DbError(error);
    return p;
}

void bindVariant(sqlite3_stmt* st, int i, const Variant& v) {
    switch (v.kind()) {
        case VariantKind::Null:
            sqlite3_bind_null(st, i);
            break;
        case VariantKind::Bool:
            sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
            break;
        case VariantKind::Int32:
        case VariantKind::Int64:
            sqlite3_bind_int64(st, i, v.toInt64());
            break;
        case VariantKind::Double:
            sqlite3_bind_double(st, i, v.toDouble());
            break;
        case VariantKind::DateTime: {
            // A date a row keeps lies in the years 1900 to 9999; anything else is a client's error, refused
            // before it is stored as text that no date routine reads back.
            const DateTimeValue& dt = *v.get_if<DateTimeValue>();
            const QDate day = dt.date();
            if (!day.isValid() || day.year() < 1900 || day.year() > 9999) throw DbError(QStringLiteral("日期超出范围：只能是1900年至9999年的日期"));
            const QByteArray t = dt.toText().toUtf8();
            sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case VariantKind::Bytes: {
            const QByteArray& b = *v.get_if<QByteArray>();
            sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case VariantKind::Text: {
            const QByteArray t = v.toBytes();
            sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            sqlite3_bind_null(st, i);
            break;
    }
}

}  // namespace belq::server
