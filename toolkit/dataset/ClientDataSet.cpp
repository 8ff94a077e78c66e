/*
 * Holds a table of rows loaded from data packets and gives it a cursor, an edit buffer, a change
 * log, an index order and a text filter. Each row lives in rows_ under a fixed row id. natural_
 * lists ids in load and insert order, order_ is natural_ sorted by the current keys, view_ is
 * order_ without the rows the filter rejects, and pos_ is a position in view_. Edits collect in
 * buf_ and post stores them in the row's own list and marks it for the change log, which
 * deltaPacket reports and mergeChangeLog or cancelUpdates settle. Listeners hear of resets, row
 * inserts, row removals and cursor moves, and most calls first post or cancel a pending edit
 * through checkBrowseMode.
 */
#include "ClientDataSet.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace belq {

namespace {

// Every message a data set raises, in one place.
namespace msg {
QString fieldNotFound(const QString& n) { return QStringLiteral("找不到字段 '%1'").arg(n); }
QString required(const QString& n) { return QStringLiteral("字段 '%1' 必须有值").arg(n); }
QString readOnly() { return QStringLiteral("数据集是只读的，不能修改"); }
QString notEditing() { return QStringLiteral("数据集不在编辑或插入状态"); }
QString inactive() { return QStringLiteral("数据集没有打开"); }
QString emptySet() { return QStringLiteral("数据集为空，没有可删除的记录"); }
QString notDate(const QString& v) { return QStringLiteral("'%1' 不是有效的日期").arg(v); }
QString notNumber(const QString& v) { return QStringLiteral("'%1' 不是有效的数值").arg(v); }
QString notBoolean(const QString& v) { return QStringLiteral("'%1' 不是有效的逻辑值").arg(v); }
QString calcWrite(const QString& n) { return QStringLiteral("计算字段 '%1' 只能在计算时赋值").arg(n); }
QString calcOnlyWrite(const QString& n) { return QStringLiteral("计算时不能修改字段 '%1'").arg(n); }
// pos is a 0-based offset into the filter text and the message shows it 1-based, so an error at
// the first character reports 1.
QString filterSyntax(const QString& what, int pos) { return QStringLiteral("过滤条件有误：%1（第 %2 个字符）").arg(what).arg(pos + 1); }
QString filterField(const QString& n) { return QStringLiteral("过滤条件中的字段 '%1' 不存在").arg(n); }
QString indexNotFound(const QString& n) { return QStringLiteral("找不到索引 '%1'").arg(n); }
QString valueCount() { return QStringLiteral("查找的值与字段的个数不一致"); }
QString fieldIndexRange(int i) { return QStringLiteral("字段序号 %1 超出范围").arg(i); }
}  // namespace msg

// Rows keep their status for as long as they stay in rows_; Pending marks the row open in buf_
// after append or insert, which cancel removes again by popping the last row.
enum RowStatus : uint8_t {
    Unchanged,
    Modified,
    Inserted,
    Deleted,
    Pending,  // appended or inserted, not yet posted
    Dropped,  // inserted, then deleted: leaves no trace in the log
};

// Only these three states count in changeCount_ and reach deltaPacket; Unchanged, Pending and
// Dropped rows are left out.
bool logged(uint8_t s) { return s == Modified || s == Inserted || s == Deleted; }

// How values of a field compare.
enum class Cat : uint8_t { Text, Int, Float, Bool, Date, Bytes };

// Groups field types by how their values compare, convert and sort; several field types share one
// category.
Cat catOf(FieldType t) {
    switch (t) {
        case FieldType::String:
        case FieldType::WideString:
        case FieldType::Memo:
            return Cat::Text;
        case FieldType::Integer:
        case FieldType::SmallInt:
        case FieldType::LargeInt:
            return Cat::Int;
        case FieldType::Float:
        case FieldType::Currency:
            return Cat::Float;
        case FieldType::Boolean:
            return Cat::Bool;
        case FieldType::Date:
        case FieldType::DateTime:
            return Cat::Date;
        case FieldType::Blob:
            return Cat::Bytes;
    }
    // Reached only for a FieldType value outside the listed enumerators, which then behaves as
    // text.
    return Cat::Text;
}

// Used to cut the time of day off values of Date fields.
constexpr int64_t kMsPerDay = 86400000;

// Returns the stored string itself when the variant holds a QString and the variant's own
// conversion otherwise.
QString textOf(const Variant& v) {
    if (const QString* s = v.get_if<QString>()) return *s;
    return v.toString();
}

// Text of a value in the manner of its field: dates as "yyyy-MM-dd" (with the time when not midnight).
QString displayText(FieldType t, const Variant& v) {
    // A null value shows as empty text. A DateTime at midnight shows only "yyyy-MM-dd", one at
    // another time adds " HH:mm:ss", and a Date field always shows the date alone.
    if (v.isNull()) return {};
    if (catOf(t) == Cat::Date) {
        const QDateTime dt = v.toDateTime().toQDateTime();
        if (t == FieldType::Date || dt.time().msecsSinceStartOfDay() == 0) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return textOf(v);
}

// Surrounding spaces are ignored, so " 12.5 " gives 12.5, while "12a" or empty text raises the
// notNumber message quoting the text as given.
double numberFromText(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok) throw DataSetError(msg::notNumber(text));
    return d;
}

// A value converted to a field's type.
Variant coerce(const FieldDef& f, const Variant& v) {
    // A null stays null whatever the field's type, so clearing a field never fails conversion.
    if (v.isNull()) return v;
    const Cat cat = catOf(f.type);
    const QString* text = v.get_if<QString>();
    // A value of kind Text that is not held as a QString, such as a packet's own text cell, is
    // turned into a QString and converted again, so the branches below only see QString text.
    if (!text && v.kind() == VariantKind::Text) return coerce(f, Variant(v.toString()));  // a packet's own text cell
    // Blank text becomes null for numeric, boolean and date fields, so an emptied editor clears
    // the field; text and blob fields keep the blank text.
    if (text && cat != Cat::Text && cat != Cat::Bytes && text->trimmed().isEmpty()) return Variant();
    switch (cat) {
        case Cat::Text:
            if (text) return v;
            // A date put into a text field takes the same form displayText gives it.
            if (v.kind() == VariantKind::DateTime) return Variant(displayText(f.type, v));
            return Variant(v.toString());
        case Cat::Int: {
            int64_t i = 0;
            if (text) {
                bool ok = false;
                i = text->trimmed().toLongLong(&ok);
                // Text is first read as a whole integer; when that fails, as for "12.7", it is
                // read as a double and turned into an integer through Variant, and text that is no
                // number at all raises.
                if (!ok) i = Variant(numberFromText(*text)).toInt64();
            } else {
                i = v.toInt64();
            }
            // LargeInt fields keep the 64-bit value; Integer and SmallInt fields take it through
            // Variant::toInt.
            if (f.type == FieldType::LargeInt) return Variant(i);
            return Variant(Variant(i).toInt());
        }
        case Cat::Float:
            return Variant(text ? numberFromText(*text) : v.toDouble());
        case Cat::Bool:
            if (text) {
                const QString t = text->trimmed();
                // Boolean text accepts "true" and "false" in any case, then any number, nonzero
                // meaning true: "2" gives true, "0" false, "yes" raises.
                if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return Variant(true);
                if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return Variant(false);
                bool ok = false;
                const double d = t.toDouble(&ok);
                if (!ok) throw DataSetError(msg::notBoolean(*text));
                return Variant(d != 0.0);
            }
            return Variant(v.toBool());
        case Cat::Date: {
            DateTimeValue dt;
            if (text) {
                // Dates come only from text that DateTimeValue::fromText reads or from a DateTime
                // value; a number or any other kind raises the notDate message.
                if (!DateTimeValue::fromText(*text, &dt)) throw DataSetError(msg::notDate(*text));
            } else if (v.kind() == VariantKind::DateTime) {
                dt = v.toDateTime();
            } else {
                throw DataSetError(msg::notDate(v.toString()));
            }
            if (f.type == FieldType::Date) {
                // The time of day is removed by subtracting the remainder modulo one day; the
                // correction for a negative remainder rounds down, so msecs -1 becomes -86400000,
                // the start of that day, not 0.
                int64_t rest = dt.msecs % kMsPerDay;
                if (rest < 0) rest += kMsPerDay;
                dt.msecs -= rest;
            }
            return Variant(dt);
        }
        case Cat::Bytes:
            // Blob fields keep the value's bytes.
            return Variant(v.toBytes());
    }
    return v;
}

// Typed three-way comparison; null sorts first.
int compareTyped(Cat cat, const Variant& a, const Variant& b, Qt::CaseSensitivity cs = Qt::CaseInsensitive) {
    // Returns -1, 0 or 1. Nulls come first: two nulls compare 0, and a null a against a value b
    // gives 0 - 1 = -1.
    const bool na = a.isNull(), nb = b.isNull();
    if (na || nb) return int(na ? 0 : 1) - int(nb ? 0 : 1);
    switch (cat) {
        case Cat::Text: {
            // Text compares case-insensitively unless the caller asks otherwise, so filters and
            // sorting treat "abc" and "ABC" as equal.
            const int c = QString::compare(textOf(a), textOf(b), cs);
            return (c > 0) - (c < 0);
        }
        case Cat::Int:
            // Integers compare as 64-bit values unless either side holds a double, as a filter
            // literal converted by numberFromText does; then both compare as doubles, so 2 against
            // 2.5 gives -1 rather than equal.
            if (a.kind() != VariantKind::Double && b.kind() != VariantKind::Double) {
                const int64_t x = a.toInt64(), y = b.toInt64();
                return (x > y) - (x < y);
            }
            [[fallthrough]];
        case Cat::Float: {
            const double x = a.toDouble(), y = b.toDouble();
            return (x > y) - (x < y);
        }
        case Cat::Bool:
            // false orders before true.
            return int(a.toBool()) - int(b.toBool());
        case Cat::Date: {
            // Dates order by their millisecond count.
            const int64_t x = a.toDateTime().msecs, y = b.toDateTime().msecs;
            return (x > y) - (x < y);
        }
        case Cat::Bytes: {
            const int c = a.toBytes().compare(b.toBytes());
            return (c > 0) - (c < 0);
        }
    }
    return 0;
}

// Exact equality for the change log: text compares case-sensitively, so changing only the letter
// case of a value still counts as a change.
bool sameValue(Cat cat, const Variant& a, const Variant& b) { return compareTyped(cat, a, b, Qt::CaseSensitive) == 0; }

// LIKE with '%' (any run) and '_' (one character); `pattern` is already case-folded.
bool likeMatch(const QString& subject, const QString& pattern) {
    // Greedy matching that backtracks to the last '%': starP is where that '%' sits in the pattern
    // and starS the subject position it last stopped at. On a mismatch the '%' takes one more
    // character and matching resumes after it. Trace "abcbd" against "%bd": 'a' and 'c' fail
    // against 'b' and are absorbed, "bd" then matches the rest, and the pattern is used up, so it
    // matches.
    const qsizetype n = subject.size(), m = pattern.size();
    qsizetype s = 0, p = 0, starP = -1, starS = 0;
    while (s < n) {
        if (p < m && pattern[p] == QLatin1Char('%')) {
            starP = p++;
            starS = s;
        } else if (p < m && (pattern[p] == QLatin1Char('_') || pattern[p] == subject[s].toCaseFolded())) {
            ++s;
            ++p;
        } else if (starP >= 0) {
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (p < m && pattern[p] == QLatin1Char('%')) ++p;
    // Trailing '%' signs have matched the empty rest; a match needs the whole pattern used, so
    // "ab" matches "ab%%" but not "ab_".
    return p == m;
}

// Semicolon-separated names with blank parts dropped: "A; ;B;" gives A and B.
QStringList splitNames(const QString& names) {
    QStringList out;
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

}  // namespace

// Keeps the QString text for text() besides the std::string message that what() returns.
DataSetError::DataSetError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

// ---------------------------------------------------------------------------------------------------
// Internal structures

struct ClientDataSet::Row {
    // Points at the first of dataFieldCount_ values inside a packet held by chunks_ or inside
    // owned; nothing is freed through this pointer.
    const Variant* orig = nullptr;       // data fields as loaded or merged; null for rows inserted since
    std::unique_ptr<VariantList> cur;    // current values of an inserted or modified row
    std::unique_ptr<VariantList> owned;  // holds `orig` when it does not live in a loaded packet
    // deltaPacket orders changes by this number, and a row gets a new one each time it re-enters
    // the log.
    uint32_t seq = 0;                    // when the row first entered the change log
    uint8_t status = Unchanged;
};

// Sort keys of one field by row id, in a form that compares fast: integers, doubles, case-folded texts.
struct ClientDataSet::SortKey {
    int field = -1;
    bool desc = false;
    Cat cat = Cat::Text;
    // Each column is indexed by row id and sized to rows_.size(); only one of i, d and s is used,
    // chosen by cat: Text in s, Float in d, integers, booleans and dates in i.
    std::vector<uint8_t> null;
    std::vector<int64_t> i;
    std::vector<double> d;
    std::vector<QString> s;

    void resize(size_t n) {
        // New slots start as null until set fills them.
        null.resize(n, 1);
        switch (cat) {
            case Cat::Text:
                s.resize(n);
                break;
            case Cat::Float:
                d.resize(n);
                break;
            default:
                i.resize(n);
                break;
        }
    }
    void set(size_t id, const Variant& v) {
        // Blob values are always stored as null, so they never order rows.
        null[id] = v.isNull() || cat == Cat::Bytes;
        if (null[id]) return;
        switch (cat) {  // the value's own type first: it nearly always matches the field
            case Cat::Text:
                // Texts are case-folded once here so that compare works on plain code units
                // without folding each time.
                s[id] = textOf(v).toCaseFolded();
                break;
            case Cat::Float:
                if (const double* x = v.get_if<double>())
                    d[id] = *x;
                else
                    d[id] = v.toDouble();
                break;
            case Cat::Date:
                if (const DateTimeValue* x = v.get_if<DateTimeValue>())
                    i[id] = x->msecs;
                else
                    i[id] = v.toDateTime().msecs;
                break;
            case Cat::Bool:
                // Booleans are stored as 0 and 1 so that false sorts first.
                i[id] = v.toBool() ? 1 : 0;
                break;
            default:
                if (const int32_t* x = v.get_if<int32_t>())
                    i[id] = *x;
                else
                    i[id] = v.toInt64();
                break;
        }
    }
    int compare(int a, int b) const {
        int c;
        if (null[a] | null[b]) {
            // Nulls come first in ascending order: null a against a value b gives 0 - 1 = -1, and
            // two nulls are equal.
            c = int(null[b]) - int(null[a]);
        } else {
            switch (cat) {
                case Cat::Text: {
                    const int r = QStringView(s[a]).compare(QStringView(s[b]));
                    c = (r > 0) - (r < 0);
                    break;
                }
                case Cat::Float:
                    c = (d[a] > d[b]) - (d[a] < d[b]);
                    break;
                default:
                    c = (i[a] > i[b]) - (i[a] < i[b]);
                    break;
            }
        }
        // desc negates the whole result, nulls included, so a descending key puts nulls last.
        return desc ? -c : c;
    }
};

// A compiled filter expression: inner nodes combine their kids, and each leaf compares two
// operands, each a field index or a literal.
struct ClientDataSet::FilterNode {
    enum Op : uint8_t { And, Or, Not, Eq, Ne, Lt, Gt, Le, Ge, Like, IsNull, IsNotNull };
    struct Operand {
        // An operand with field >= 0 reads that field of the row being tested; otherwise value
        // holds the literal, and folded holds a LIKE pattern.
        int field = -1;  // or a literal:
        Variant value;
        QString folded;  // LIKE pattern, case-folded
    };
    Op op = And;
    // The comparison category comes from the field side at parse time, and literals are converted
    // to it, so evaluation compares values of matching types.
    Cat cat = Cat::Text;
    std::vector<std::unique_ptr<FilterNode>> kids;  // AND and OR: two or more terms; NOT: one
    Operand l, r;
};

// Recursive descent over the filter text:
//   or := and {OR and}   and := not {AND not}   not := NOT not | primary
//   primary := '(' or ')' | operand (= <> < > <= >= LIKE) operand | operand IS [NOT] NULL
//   operand := field | [field] | 'text' | number
// A comparison with a null is unknown, as in SQL: the row passes only when the whole is true.
// A run of ORs (or ANDs) becomes one node with all its terms, so long generated lists of
// conditions neither deepen the tree nor the evaluation; nesting by parentheses and NOT is limited.
struct ClientDataSet::FilterParser {
    // Bounds how deep parentheses and NOT may nest, so over-deep text raises a message instead of
    // recursing without limit.
    static constexpr int kMaxNesting = 200;
    // Ident is a bare word, either a field or a keyword; Name is a [bracketed] field name; Op
    // holds a comparison sign in text.
    enum Tok { End, LParen, RParen, Op, Text, Number, Ident, Name };
    const ClientDataSet& ds;
    const QString& s;
    // i is the next character to read, tokPos where the current token began (used in messages),
    // and text the current token's spelling.
    qsizetype i = 0;
    Tok tok = End;
    QString text;
    qsizetype tokPos = 0;
    int nesting = 0;

    [[noreturn]] void fail(const QString& what) const { throw DataSetError(msg::filterSyntax(what, int(tokPos))); }

    // Reads one token into tok and text, skipping white space, and sets End at the end of the
    // text.
    void advance() {
        while (i < s.size() && s[i].isSpace()) ++i;
        tokPos = i;
        text.clear();
        if (i >= s.size()) {
            tok = End;
            return;
        }
        const QChar c = s[i];
        if (c == QLatin1Char('(')) {
            tok = LParen;
            ++i;
            return;
        }
        if (c == QLatin1Char(')')) {
            tok = RParen;
            ++i;
            return;
        }
        if (c == QLatin1Char('=')) {
            tok = Op;
            text = QStringLiteral("=");
            ++i;
            return;
        }
        if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            tok = Op;
            text = c;
            ++i;
            // Makes "<=", ">=" and "<>"; ">" followed by "<" stays a lone ">" and leaves "<" as
            // the next token.
            if (i < s.size() && (s[i] == QLatin1Char('=') || (c == QLatin1Char('<') && s[i] == QLatin1Char('>')))) text += s[i++];
            return;
        }
        // Quoted text: a doubled quote stands for one, so 'it''s' reads as it's, and text that
        // ends before the closing quote raises.
        if (c == QLatin1Char('\'')) {
            tok = Text;
            ++i;
            for (;;) {
                if (i >= s.size()) fail(QStringLiteral("文本缺少结尾的引号"));
                if (s[i] == QLatin1Char('\'')) {
                    // A quote followed by another quote is one literal quote, not the end of the
                    // text.
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    return;
                }
                text += s[i++];
            }
        }
        if (c == QLatin1Char('[')) {
            // A bracketed name runs to the first ']' and may hold spaces or keyword spellings; it
            // is trimmed, so "[ Unit Price ]" names Unit Price.
            const qsizetype close = s.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0) fail(QStringLiteral("字段名缺少 ']'"));
            tok = Name;
            text = s.mid(i + 1, close - i - 1).trimmed();
            i = close + 1;
            return;
        }
        const auto digitAt = [&](qsizetype k) { return k < s.size() && s[k].isDigit(); };
        // A number starts with a digit, with '-' or '.' before a digit, or with "-." before a
        // digit, so "-5", ".5" and "-.5" count while a lone "-" raises; only digits and dots
        // follow, with no exponent.
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) &&
                            (digitAt(i + 1) || (c == QLatin1Char('-') && s.mid(i + 1, 1) == QLatin1String(".") && digitAt(i + 2))))) {
            tok = Number;
            text += s[i++];
            while (i < s.size() && (s[i].isDigit() || s[i] == QLatin1Char('.'))) text += s[i++];
            return;
        }
        // Identifiers start with a letter or underscore and go on with letters, digits and
        // underscores; Unicode letters count.
        if (c.isLetter() || c == QLatin1Char('_')) {
            tok = Ident;
            while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_'))) text += s[i++];
            return;
        }
        // Any other character, such as '!' or '"', raises with its position.
        fail(QStringLiteral("无法识别的字符 '%1'").arg(c));
    }

    // Keywords match in any case; a field named like a keyword must be bracketed, since
    // parseOperand refuses bare AND, OR, NOT, LIKE, IS and NULL.
    bool keyword(const char* k) const { return tok == Ident && text.compare(QLatin1String(k), Qt::CaseInsensitive) == 0; }

    // An empty or all-space filter gives no tree, which lets every row pass.
    std::unique_ptr<FilterNode> parse() {
        advance();
        if (tok == End) return nullptr;
        auto n = parseOr();
        // Tokens left after a whole expression, such as a stray ')', raise.
        if (tok != End) fail(QStringLiteral("多余的内容 '%1'").arg(text));
        return n;
    }

    void enter() {
        if (++nesting > kMaxNesting) fail(QStringLiteral("嵌套层数过多"));
    }

    // OR binds looser than AND, so "A=1 OR B=2 AND C=3" becomes OR(A=1, AND(B=2, C=3)); a single
    // term is returned unwrapped.
    std::unique_ptr<FilterNode> parseOr() {
        auto first = parseAnd();
        if (!keyword("OR")) return first;
        auto n = std::make_unique<FilterNode>();
        n->op = FilterNode::Or;
        n->kids.push_back(std::move(first));
        while (keyword("OR")) {
            advance();
            n->kids.push_back(parseAnd());
        }
        return n;
    }

    // Same as parseOr one level down: terms joined by AND form one node, and a single term comes
    // back as it is.
    std::unique_ptr<FilterNode> parseAnd() {
        auto first = parseNot();
        if (!keyword("AND")) return first;
        auto n = std::make_unique<FilterNode>();
        n->op = FilterNode::And;
        n->kids.push_back(std::move(first));
        while (keyword("AND")) {
            advance();
            n->kids.push_back(parseNot());
        }
        return n;
    }

    // Each NOT counts one level against kMaxNesting while its operand is parsed, so "NOT NOT A=1"
    // uses two levels.
    std::unique_ptr<FilterNode> parseNot() {
        if (keyword("NOT")) {
            enter();
            advance();
            auto n = std::make_unique<FilterNode>();
            n->op = FilterNode::Not;
            n->kids.push_back(parseNot());
            --nesting;
            return n;
        }
        return parsePrimary();
    }

    // Reports the token kind through kind so that convert can treat numbers and quoted text
    // differently; both stay text until the other side's category is known.
    FilterNode::Operand parseOperand(Tok* kind) {
        FilterNode::Operand o;
        *kind = tok;
        switch (tok) {
            case Text:
                o.value = Variant(text);
                break;
            case Number:
                o.value = Variant(text);
                break;  // converted once the other side's type is known
            case Ident:
                if (keyword("AND") || keyword("OR") || keyword("NOT") || keyword("LIKE") || keyword("IS") || keyword("NULL"))
                    fail(QStringLiteral("此处需要字段名或值"));
                [[fallthrough]];
            case Name:
                o.field = ds.fieldIndex(text);
                // An unknown field raises the filterField message, which names the field but no
                // position.
                if (o.field < 0) throw DataSetError(msg::filterField(text));
                break;
            default:
                fail(QStringLiteral("此处需要字段名或值"));
        }
        advance();
        return o;
    }

    // Literals take the type of the field they are compared with.
    void convert(FilterNode::Operand& o, Tok kind, Cat cat, bool like) {
        // Field operands need no conversion. For LIKE the right-hand literal is only case-folded,
        // never turned into a number or a date.
        if (o.field >= 0) return;
        const QString t = o.value.toString();
        if (like) {
            o.folded = t.toCaseFolded();
            return;
        }
        switch (cat) {
            case Cat::Text:
            case Cat::Bytes:
                return;
            case Cat::Int:
            case Cat::Float:
                // Integer and float literals both become doubles, so "Qty = 3" compares Qty with
                // 3.0 on the double path of compareTyped.
                o.value = Variant(numberFromText(t));
                return;
            case Cat::Bool:
                // A boolean literal may be 'true', 'false' or a number, as coerce reads it.
                o.value = coerce(FieldDef{QString(), FieldType::Boolean}, o.value);
                return;
            case Cat::Date:
                // A bare number against a date field raises; a date must be quoted text that
                // DateTimeValue::fromText reads, and it keeps its time of day.
                if (kind == Number) throw DataSetError(msg::notDate(t));
                o.value = coerce(FieldDef{QString(), FieldType::DateTime}, o.value);
                return;
        }
    }

    std::unique_ptr<FilterNode> parsePrimary() {
        if (tok == LParen) {
            enter();
            advance();
            auto n = parseOr();
            if (tok != RParen) fail(QStringLiteral("缺少 ')'"));
            advance();
            --nesting;
            return n;
        }
        auto n = std::make_unique<FilterNode>();
        Tok lk, rk;
        n->l = parseOperand(&lk);
        // IS NULL and IS NOT NULL take only the left operand and leave r empty.
        if (keyword("IS")) {
            advance();
            n->op = FilterNode::IsNull;
            if (keyword("NOT")) {
                n->op = FilterNode::IsNotNull;
                advance();
            }
            if (!keyword("NULL")) fail(QStringLiteral("此处需要 NULL"));
            advance();
            return n;
        }
        if (keyword("LIKE")) {
            n->op = FilterNode::Like;
        } else if (tok == Op) {
            // Op tokens only ever hold one of these six spellings, so the loop always sets op.
            static const char* const ops[] = {"=", "<>", "<", ">", "<=", ">="};
            static const FilterNode::Op codes[] = {FilterNode::Eq, FilterNode::Ne, FilterNode::Lt, FilterNode::Gt, FilterNode::Le, FilterNode::Ge};
            for (int k = 0; k < 6; ++k)
                if (text == QLatin1String(ops[k])) n->op = codes[k];
        } else {
            fail(QStringLiteral("缺少比较运算符"));
        }
        advance();
        n->r = parseOperand(&rk);
        // The category comes from whichever side is a field, the left side first. With two
        // literals, two numbers compare as Float and anything else as Text, so 1 < 2 is numeric
        // while '10' < '9' compares text.
        const FilterNode::Operand& typed = n->l.field >= 0 ? n->l : n->r;
        if (typed.field >= 0)
            n->cat = catOf(ds.fields_[typed.field].type);
        else
            n->cat = (lk == Number && rk == Number) ? Cat::Float : Cat::Text;
        const bool like = n->op == FilterNode::Like;
        // The left literal is never folded for LIKE, so a literal on the left of LIKE is compared
        // as plain text.
        convert(n->l, lk, n->cat, false);
        convert(n->r, rk, n->cat, like);
        return n;
    }
};

// ---------------------------------------------------------------------------------------------------
// Field

const FieldDef& Field::def() const { return ds_->fields_[index_]; }
// Field is a handle of a data set and a field index; every read goes through the data set's
// current row.
bool Field::isCalculated() const { return ds_->isCalcField(index_); }
// Reads the current row, which during onCalcFields is the row being calculated.
Variant Field::asVariant() const { return ds_->value(index_); }
// Dates come out as displayText formats them, other values as their text; null gives empty text.
QString Field::asString() const {
    const Variant v = asVariant();
    if (v.isNull()) return {};
    return displayText(type(), v);
}
int32_t Field::asInteger() const { return asVariant().toInt(); }
int64_t Field::asLargeInt() const { return asVariant().toInt64(); }
double Field::asFloat() const { return asVariant().toDouble(); }
bool Field::asBoolean() const { return asVariant().toBool(); }
QDateTime Field::asDateTime() const {
    const Variant v = asVariant();
    // A null value gives an invalid QDateTime.
    return v.isNull() ? QDateTime() : v.toDateTime().toQDateTime();
}
bool Field::isNull() const { return asVariant().isNull(); }
// Writes through setFieldValue, which requires Edit or Insert state, or CalcFields for a
// calculated field.
void Field::setValue(const Variant& v) const { ds_->setFieldValue(index_, v); }

// ---------------------------------------------------------------------------------------------------
// Construction, loading, producing packets

ClientDataSet::ClientDataSet() = default;

// Listeners hear Destroyed before the members go, so they can drop their references.
ClientDataSet::~ClientDataSet() { notify(DataSetEvent::Destroyed); }

// Listeners are called in the order they were added, each with the event kind and the row
// position.
void ClientDataSet::notify(DataSetEvent::Kind kind, int row) {
    const DataSetEvent ev{kind, row};
    for (size_t k = 0; k < listeners_.size(); ++k) listeners_[k].second(ev);
}

// Ids only grow from nextListener_, so an id handed out earlier never names a later listener;
// removing an unknown id does nothing.
int ClientDataSet::addListener(Listener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void ClientDataSet::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void ClientDataSet::setData(const Variant& packet) {
    // A null packet closes the data set instead of raising.
    if (packet.isNull()) {
        close();
        return;
    }
    // A read the server refused answers its reason where the packet goes: the reason is what the user reads.
    if (!packet.packet() && packet.kind() == VariantKind::Text && !packet.toString().trimmed().isEmpty()) throw DataSetError(packet.toString());
    // A non-packet value, or a packet whose rows differ in width from its fields, raises the
    // invalid-packet message.
    if (!packet.packet() || !loadPacket(packet.packetPtr())) throw DataSetError(QStringLiteral("数据包无效"));
}

bool ClientDataSet::loadPacket(const DataPacket& packet) { return loadPacket(std::make_shared<const DataPacket>(packet)); }

// Every row must have exactly one value per field, else the load is refused with nothing changed.
// Calculated field definitions after dataFieldCount_ are kept and placed after the new data
// fields.
bool ClientDataSet::loadPacket(std::shared_ptr<const DataPacket> packet) {
    if (!packet) return false;
    const size_t width = size_t(packet->fields.size());
    for (const VariantList& row : packet->rows)
        if (row.size() != width) return false;
    const QVector<FieldDef> calcDefs = fields_.mid(dataFieldCount_);
    fields_ = packet->fields;
    fields_ += calcDefs;
    dataFieldCount_ = int(width);
    std::vector<std::shared_ptr<const DataPacket>> chunks;
    chunks.push_back(std::move(packet));
    reload(std::move(chunks), true);
    // Set after reload, which clears it, so data() can hand back this very packet while nothing
    // has changed.
    pristine_ = true;
    return true;
}

// Opens the data set with the given fields and no rows.
void ClientDataSet::createDataSet(const QVector<FieldDef>& fields) {
    auto p = std::make_shared<DataPacket>();
    p->fields = fields;
    loadPacket(std::move(p));
}

// Replaces all rows by those of `chunks`, clears the change log and resets order and filter.
void ClientDataSet::reload(std::vector<std::shared_ptr<const DataPacket>> chunks, bool keepKeysAndFilter) {
    // Drops any open edit without posting it, since every row id is about to change.
    buf_.clear();
    editRow_ = -1;
    modified_ = false;
    notify(DataSetEvent::BeginReset);
    chunks_ = std::move(chunks);
    rows_.clear();
    size_t total = 0;
    for (const auto& c : chunks_) total += c->rows.size();
    rows_.resize(total);
    size_t id = 0;
    for (const auto& c : chunks_)
        for (const VariantList& row : c->rows) rows_[id++].orig = row.data();
    natural_.resize(total);
    std::iota(natural_.begin(), natural_.end(), 0);
    changeCount_ = 0;
    changeSeq_ = 0;
    pristine_ = false;
    state_ = DataSetState::Browse;
    resetDerived();
    // The index and the filter are kept by name; fields that no longer exist raise after the reset.
    QString error;
    keys_.clear();
    filterTree_.reset();
    // The index and the filter are rebuilt from their names and text. A failure is held until
    // EndReset and CursorMoved have been sent so views are not left in the middle of a reset, and
    // the part that failed stays empty. close passes false and keeps neither.
    if (keepKeysAndFilter) {
        try {
            keys_ = currentKeys();
            if (filtered_) filterTree_ = compileFilter(filterText_);
        } catch (const DataSetError& e) {
            error = e.text();
        }
    }
    applyOrderAndFilter(-1);
    notify(DataSetEvent::EndReset);
    notify(DataSetEvent::CursorMoved, pos_);
    afterScrolled();
    if (!error.isEmpty()) throw DataSetError(error);
}

// Drops cached calculated values and filter matches, sizing the validity flags to the rows.
void ClientDataSet::resetDerived() {
    calc_.clear();
    calcValid_.assign(rows_.size(), 0);
    match_.clear();
}

bool ClientDataSet::appendData(const DataPacket& packet) { return appendData(std::make_shared<const DataPacket>(packet)); }

bool ClientDataSet::appendData(std::shared_ptr<const DataPacket> packet) {
    if (!packet) return false;
    // An inactive data set loads the packet as its first instead.
    if (!active()) return loadPacket(std::move(packet));
    const size_t width = size_t(packet->fields.size());
    for (const VariantList& row : packet->rows)
        if (row.size() != width) return false;
    checkBrowseMode();
    // Data fields are matched by name in any case, so the packet's columns may come in any order;
    // missing fields become null and extra ones are ignored.
    std::vector<int> src(static_cast<size_t>(dataFieldCount_), -1);
    // same holds when the packet has exactly the data fields in the same places; then rows point
    // into it, otherwise each row's values are copied into owned.
    bool same = int(width) == dataFieldCount_;
    for (int f = 0; f < dataFieldCount_; ++f) {
        src[size_t(f)] = packet->fieldIndex(fields_[f].name);
        same = same && src[size_t(f)] == f;
    }
    changeView([&] {
        for (const VariantList& row : packet->rows) {
            Row r;
            if (same) {
                r.orig = row.data();
            } else {
                r.owned = std::make_unique<VariantList>(size_t(dataFieldCount_));
                for (int f = 0; f < dataFieldCount_; ++f)
                    if (src[size_t(f)] >= 0) (*r.owned)[size_t(f)] = row[size_t(src[size_t(f)])];
                r.orig = r.owned->data();
            }
            natural_.push_back(int(rows_.size()));
            rows_.push_back(std::move(r));
        }
        // The packet is kept alive only when rows point into it.
        if (same) chunks_.push_back(std::move(packet));
        pristine_ = false;
        // Appended rows start with no calculated values cached.
        calcValid_.resize(rows_.size(), 0);
    });
    return true;
}

// Discards an open edit, then all rows and the change log, keeping the index and the filter.
void ClientDataSet::emptyDataSet() {
    if (!active()) return;
    cancel();
    reload({}, true);
}

// Leaves no keys or filter tree but keeps their names and text, so loading again rebuilds them.
void ClientDataSet::close() {
    if (!active()) return;
    cancel();
    reload({}, false);
    state_ = DataSetState::Inactive;
}

// Posted values of a row: the edited or inserted values when it has them, else its original; buf_
// is not consulted.
const Variant* ClientDataSet::postedValues(int rowId) const {
    const Row& r = rows_[size_t(rowId)];
    return r.cur ? r.cur->data() : r.orig;
}

// When nothing changed since the load this copies the loaded packet. Otherwise rows are rebuilt in
// natural order from their posted values, skipping the Pending row; deleted rows are already out
// of natural_, and calculated fields are never included.
DataPacket ClientDataSet::dataPacket() const {
    if (pristine_ && changeCount_ == 0 && chunks_.size() == 1 && rows_.size() == chunks_[0]->rows.size() && state_ != DataSetState::Insert) return *chunks_[0];
    DataPacket p;
    p.fields = fields_.mid(0, dataFieldCount_);
    p.rows.reserve(natural_.size());
    for (int id : natural_) {
        if (rows_[size_t(id)].status == Pending) continue;
        const Variant* v = postedValues(id);
        p.rows.emplace_back(v, v + dataFieldCount_);
    }
    return p;
}

Variant ClientDataSet::data() const {
    if (!active()) return Variant();
    // An untouched load hands back the very packet it came from.
    if (pristine_ && changeCount_ == 0 && chunks_.size() == 1 && rows_.size() == chunks_[0]->rows.size() && state_ != DataSetState::Insert)
        return Variant(chunks_[0]);
    return Variant(dataPacket());
}

// Carries only logged rows, in the order they first entered the log: inserts with their current
// values, deletes with their originals, modifications with both plus a changed flag per field. A
// row inserted and then deleted is absent.
DeltaPacket ClientDataSet::deltaPacket() const {
    DeltaPacket d;
    d.table = tableName_;
    d.fields = fields_.mid(0, dataFieldCount_);
    std::vector<int> ids;
    for (size_t id = 0; id < rows_.size(); ++id)
        if (logged(rows_[id].status)) ids.push_back(int(id));
    std::sort(ids.begin(), ids.end(), [&](int a, int b) { return rows_[size_t(a)].seq < rows_[size_t(b)].seq; });
    const size_t w = size_t(dataFieldCount_);
    for (int id : ids) {
        const Row& r = rows_[size_t(id)];
        DeltaRow out;
        switch (r.status) {
            case Inserted:
                out.kind = ChangeKind::Insert;
                out.current = *r.cur;
                break;
            case Deleted:
                out.kind = ChangeKind::Delete;
                out.original.assign(r.orig, r.orig + w);
                break;
            default:
                out.kind = ChangeKind::Modify;
                out.original.assign(r.orig, r.orig + w);
                out.current = *r.cur;
                out.changed.resize(w);
                // Flags use sameValue, so a change of letter case alone marks the field changed.
                for (size_t f = 0; f < w; ++f) out.changed[f] = !sameValue(catOf(fields_[int(f)].type), out.original[f], out.current[f]);
                break;
        }
        d.rows.push_back(std::move(out));
    }
    return d;
}

Variant ClientDataSet::delta() const { return Variant(deltaPacket()); }

// ---------------------------------------------------------------------------------------------------
// Change log

void ClientDataSet::markChanged(Row& r, uint8_t status) {
    // The count moves only when a row crosses in or out of the logged set: Unchanged to Modified
    // adds 1 and takes a new seq, Modified to Modified changes nothing, Modified to Unchanged and
    // Inserted to Dropped each take 1 away.
    if (logged(r.status) != logged(status)) changeCount_ += logged(status) ? 1 : -1;
    if (!logged(r.status) && logged(status)) r.seq = ++changeSeq_;
    r.status = status;
}

// A row without an original, one inserted since the last merge, never matches.
bool ClientDataSet::sameAsOriginal(const Row& r, const VariantList& values) const {
    if (!r.orig) return false;
    for (int f = 0; f < dataFieldCount_; ++f)
        if (!sameValue(catOf(fields_[f].type), r.orig[f], values[size_t(f)])) return false;
    return true;
}

// Makes the posted values the new originals. Rows are renumbered in natural order, deleted and
// dropped rows vanish, and current values become owned originals. order_ and view_ are mapped to
// the new ids so the order and cursor stay put; the keys are rebuilt because the ids changed.
void ClientDataSet::mergeChangeLog() {
    if (!active()) return;
    checkBrowseMode();
    // Nothing to merge when no change is logged and no row has left natural_.
    if (changeCount_ == 0 && rows_.size() == natural_.size()) return;
    std::vector<int> map(rows_.size(), -1);
    std::vector<Row> rows;
    rows.reserve(natural_.size());
    for (int id : natural_) {
        Row& r = rows_[size_t(id)];
        map[size_t(id)] = int(rows.size());
        Row n;
        // A changed row's current values become its original; an unchanged row takes its owned
        // storage along, since orig may point there.
        if (r.cur) {
            n.owned = std::move(r.cur);
            n.orig = n.owned->data();
        } else {
            n.owned = std::move(r.owned);
            n.orig = r.orig;
        }
        rows.push_back(std::move(n));
    }
    rows_ = std::move(rows);
    std::iota(natural_.begin(), natural_.end(), 0);
    for (int& id : order_) id = map[size_t(id)];
    for (int& id : view_) id = map[size_t(id)];
    changeCount_ = 0;
    changeSeq_ = 0;
    pristine_ = false;  // originals now partly live outside the loaded packet
    resetDerived();
    rebuildKeys();
    if (filtering()) {
        match_.assign(rows_.size(), 0);
        for (int id : view_) match_[size_t(id)] = 1;
    }
}

void ClientDataSet::cancelUpdates() {
    if (!active()) return;
    cancel();
    // After the open edit is cancelled there may be nothing to undo.
    if (changeCount_ == 0 && rows_.size() == natural_.size()) return;
    const int keep = currentRowId();
    notify(DataSetEvent::BeginReset);
    // Rows inserted since the last merge go; the others return to their original values, and
    // (row ids following the original order) to their original places.
    std::vector<int> map(rows_.size(), -1);
    std::vector<Row> rows;
    rows.reserve(rows_.size());
    for (size_t id = 0; id < rows_.size(); ++id) {
        Row& r = rows_[id];
        // Rows added since the last merge go, whatever happened to them since; surviving rows keep
        // ascending ids, which puts them back in their original order.
        if (r.status == Inserted || r.status == Dropped || r.status == Pending) continue;
        map[id] = int(rows.size());
        Row n;
        n.orig = r.orig;
        n.owned = std::move(r.owned);
        rows.push_back(std::move(n));
    }
    rows_ = std::move(rows);
    natural_.resize(rows_.size());
    std::iota(natural_.begin(), natural_.end(), 0);
    changeCount_ = 0;
    changeSeq_ = 0;
    resetDerived();
    // The cursor stays on the same row when it survives; when it was on a removed row, keep maps
    // to -1 and the cursor goes to the first row.
    applyOrderAndFilter(keep >= 0 ? map[size_t(keep)] : -1);
    notify(DataSetEvent::EndReset);
    notify(DataSetEvent::CursorMoved, pos_);
}

// ---------------------------------------------------------------------------------------------------
// Fields and values

int ClientDataSet::fieldIndex(const QString& name) const {
    // Case-insensitive, first match wins, calculated fields included; the size test rejects most
    // names before the comparison.
    for (int i = 0; i < fields_.size(); ++i) {
        const QString& n = fields_[i].name;
        if (n.size() == name.size() && n.compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// Returns an empty Field for an unknown name, where fieldByName raises.
Field ClientDataSet::findField(const QString& name) {
    const int i = fieldIndex(name);
    return i < 0 ? Field() : Field(this, i);
}

Field ClientDataSet::fieldByName(const QString& name) {
    const int i = fieldIndex(name);
    if (i < 0) throw DataSetError(msg::fieldNotFound(name));
    return Field(this, i);
}

Field ClientDataSet::field(int index) {
    if (index < 0 || index >= fieldCount()) throw DataSetError(msg::fieldIndexRange(index));
    return Field(this, index);
}

// Appended after every field; the cache is cleared because the number of calculated fields is the
// stride of calc_.
void ClientDataSet::addCalcField(const FieldDef& def) {
    fields_.append(def);
    calc_.clear();
    std::fill(calcValid_.begin(), calcValid_.end(), 0);
}

const Variant& ClientDataSet::cell(int rowId, int field) const {
    // The row being edited reads buf_, so calculated fields, keys and filters see unposted values.
    if (rowId == editRow_) return buf_[size_t(field)];
    return postedValues(rowId)[field];
}

int ClientDataSet::currentRowId() const {
    // Inside onCalcFields the current row is the one being calculated, whatever pos_ says.
    if (calcRow_ >= 0) return calcRow_;
    return pos_ >= 0 && pos_ < int(view_.size()) ? view_[size_t(pos_)] : -1;
}

Variant ClientDataSet::fieldValue(int rowId, int field) {
    // Data fields are read directly. Calculated values sit in calc_ with a stride of nc per row:
    // with 2 calculated fields, row 5's second one is slot 5 * 2 + 1 = 11.
    if (field < dataFieldCount_) return cell(rowId, field);
    const size_t nc = size_t(fieldCount() - dataFieldCount_);
    if (calcValid_.size() < rows_.size()) calcValid_.resize(rows_.size(), 0);
    // Both caches grow lazily, since rows may be added after they were sized.
    if (calc_.size() < rows_.size() * nc) calc_.resize(rows_.size() * nc);
    if (!calcValid_[size_t(rowId)]) computeCalc(rowId);
    return calc_[size_t(rowId) * nc + size_t(field - dataFieldCount_)];
}

void ClientDataSet::computeCalc(int rowId) {
    const size_t nc = size_t(fieldCount() - dataFieldCount_);
    // The row's slots are cleared and marked valid before the handler runs, so a calculated field
    // read inside the handler gives the value set so far instead of recursing.
    for (size_t k = 0; k < nc; ++k) calc_[size_t(rowId) * nc + k] = Variant();
    calcValid_[size_t(rowId)] = 1;
    if (!onCalcFields) return;
    const DataSetState saved = state_;
    const int savedRow = calcRow_;
    state_ = DataSetState::CalcFields;
    calcRow_ = rowId;
    try {
        // State CalcFields lets setFieldValue write this row's calculated slots; state and row are
        // restored even when the handler throws, and saving the previous row allows a nested
        // calculation of another row.
        onCalcFields(*this);
    } catch (...) {
        state_ = saved;
        calcRow_ = savedRow;
        throw;
    }
    state_ = saved;
    calcRow_ = savedRow;
}

Variant ClientDataSet::value(int field) const {
    const int id = currentRowId();
    if (id < 0 || field < 0 || field >= fieldCount()) return Variant();
    // const_cast because reading may fill the calculated-value cache.
    return const_cast<ClientDataSet*>(this)->fieldValue(id, field);
}

Variant ClientDataSet::value(const QString& name) const {
    const int f = fieldIndex(name);
    if (f < 0) throw DataSetError(msg::fieldNotFound(name));
    return value(f);
}

Variant ClientDataSet::valueAt(int row, int field) const {
    if (row < 0 || row >= int(view_.size()) || field < 0 || field >= fieldCount()) return Variant();
    // row is a position in the view, not a row id.
    return const_cast<ClientDataSet*>(this)->fieldValue(view_[size_t(row)], field);
}

void ClientDataSet::setFieldValue(int field, const Variant& v) {
    const FieldDef& def = fields_[field];
    if (state_ == DataSetState::CalcFields) {
        // While calculating, only calculated fields may be written, and only into the row being
        // calculated.
        if (!isCalcField(field)) throw DataSetError(msg::calcOnlyWrite(def.name));
        const size_t nc = size_t(fieldCount() - dataFieldCount_);
        calc_[size_t(calcRow_) * nc + size_t(field - dataFieldCount_)] = coerce(def, v);
        return;
    }
    if (isCalcField(field)) throw DataSetError(msg::calcWrite(def.name));
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) throw DataSetError(msg::notEditing());
    // Data fields take values only in Edit or Insert state, converted to the field's type; a
    // failed conversion raises before buf_ changes.
    buf_[size_t(field)] = coerce(def, v);
    // Makes checkBrowseMode post rather than cancel the edit.
    modified_ = true;
    // Calculated fields of the edited row must be computed again from the new buffer.
    if (size_t(editRow_) < calcValid_.size()) calcValid_[size_t(editRow_)] = 0;
    notify(DataSetEvent::RowChanged, pos_);
}

// ---------------------------------------------------------------------------------------------------
// Cursor

void ClientDataSet::afterScrolled() {
    // Runs the afterScroll hook, when set, after each cursor move.
    if (afterScroll) afterScroll(*this);
}

void ClientDataSet::first() {
    checkBrowseMode();
    // An empty view leaves no current row, with bof and eof both true.
    pos_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    notify(DataSetEvent::CursorMoved, pos_);
    afterScrolled();
}

void ClientDataSet::last() {
    checkBrowseMode();
    pos_ = int(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
    notify(DataSetEvent::CursorMoved, pos_);
    afterScrolled();
}

void ClientDataSet::next() {
    checkBrowseMode();
    // At the last row next does not move or notify, it only sets eof, which ends a while-not-eof
    // loop.
    if (pos_ + 1 < int(view_.size())) {
        ++pos_;
        bof_ = eof_ = false;
        notify(DataSetEvent::CursorMoved, pos_);
        afterScrolled();
    } else {
        eof_ = true;
    }
}

void ClientDataSet::prior() {
    checkBrowseMode();
    if (pos_ > 0) {
        --pos_;
        bof_ = eof_ = false;
        notify(DataSetEvent::CursorMoved, pos_);
        afterScrolled();
    } else {
        bof_ = true;
    }
}

void ClientDataSet::setRecNo(int recNo) {
    checkBrowseMode();
    // recNo counts from 1; out-of-range or current positions are ignored without notice.
    if (recNo < 1 || recNo > int(view_.size()) || recNo - 1 == pos_) return;
    pos_ = recNo - 1;
    bof_ = eof_ = false;
    notify(DataSetEvent::CursorMoved, pos_);
    afterScrolled();
}

// ---------------------------------------------------------------------------------------------------
// Editing

void ClientDataSet::checkBrowseMode() {
    // Posting may raise, for a required field left empty, and then the edit stays open.
    if (state_ == DataSetState::Inactive) throw DataSetError(msg::inactive());
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    if (modified_)
        post();
    else
        cancel();
}

void ClientDataSet::append() { newRecord(true); }
void ClientDataSet::insert() { newRecord(false); }

// The new row always takes the highest id, which cancel relies on. insert places it before the
// current row in natural_ and order_ and at the cursor in view_, append at the end; either way it
// is not sorted by the index until it is posted.
void ClientDataSet::newRecord(bool appendAtEnd) {
    if (!active()) throw DataSetError(msg::inactive());
    if (readOnly_) throw DataSetError(msg::readOnly());
    checkBrowseMode();
    const int cur = currentRowId();
    const int id = int(rows_.size());
    rows_.emplace_back();
    rows_.back().status = Pending;
    if (calcValid_.size() < rows_.size()) calcValid_.resize(rows_.size(), 0);
    calcValid_[size_t(id)] = 0;
    const auto place = [&](std::vector<int>& v) {
        // Without a current row the new row goes at the end even for insert.
        auto at = appendAtEnd || cur < 0 ? v.end() : std::find(v.begin(), v.end(), cur);
        v.insert(at, id);
    };
    place(natural_);
    place(order_);
    const int p = appendAtEnd || pos_ < 0 ? int(view_.size()) : pos_;
    notify(DataSetEvent::BeginInsertRow, p);
    view_.insert(view_.begin() + p, id);
    pos_ = p;
    editRow_ = id;
    buf_.assign(size_t(dataFieldCount_), Variant());
    state_ = DataSetState::Insert;
    bof_ = eof_ = false;
    notify(DataSetEvent::EndInsertRow, p);
    // onNewRecord may fill defaults; if it throws, the new row is removed again before the
    // exception goes on.
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    modified_ = false;  // defaults alone do not make the record worth posting
    notify(DataSetEvent::CursorMoved, pos_);
    afterScrolled();
}

// Does nothing while already editing, and on an empty view starts an append instead. The row's
// posted values are copied into buf_.
void ClientDataSet::edit() {
    if (!active()) throw DataSetError(msg::inactive());
    if (readOnly_) throw DataSetError(msg::readOnly());
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    if (view_.empty()) {
        append();
        return;
    }
    const int id = view_[size_t(pos_)];
    const Variant* v = postedValues(id);
    buf_.assign(v, v + dataFieldCount_);
    editRow_ = id;
    state_ = DataSetState::Edit;
    modified_ = false;
}

// beforePost may refuse by throwing or give up the edit by calling cancel, after which post
// returns quietly.
void ClientDataSet::post() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) throw DataSetError(msg::notEditing());
    if (beforePost) {
        beforePost(*this);
        if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;  // the hook cancelled
    }
    for (int f = 0; f < dataFieldCount_; ++f) {
        const FieldDef& def = fields_[f];
        if (!def.required) continue;
        const Variant& v = buf_[size_t(f)];
        // A required field fails when null or, for text fields, blank; the buffer is kept so the
        // user can correct it.
        if (v.isNull() || (catOf(def.type) == Cat::Text && textOf(v).trimmed().isEmpty())) throw DataSetError(msg::required(def.name));
    }
    const int id = editRow_;
    Row& r = rows_[size_t(id)];
    // A new row becomes Inserted; editing an inserted row keeps it Inserted with new values; an
    // edit that restores every original value takes the row out of the log; any other edit makes
    // it Modified.
    if (state_ == DataSetState::Insert) {
        r.cur = std::make_unique<VariantList>(std::move(buf_));
        markChanged(r, Inserted);
    } else if (r.status == Inserted) {
        *r.cur = std::move(buf_);
    } else if (sameAsOriginal(r, buf_)) {
        r.cur.reset();
        markChanged(r, Unchanged);
    } else {
        if (!r.cur) r.cur = std::make_unique<VariantList>();
        *r.cur = std::move(buf_);
        markChanged(r, Modified);
    }
    buf_.clear();
    state_ = DataSetState::Browse;
    editRow_ = -1;
    modified_ = false;
    // The row's calculated values are stale; the row moves to where index and filter want it
    // before afterPost runs.
    calcValid_[size_t(id)] = 0;
    placePostedRow(id);
    if (afterPost) afterPost(*this);
}

void ClientDataSet::cancel() {
    // An edit is just dropped; in Browse state cancel does nothing.
    if (state_ == DataSetState::Edit) {
        const int id = editRow_;
        state_ = DataSetState::Browse;
        editRow_ = -1;
        buf_.clear();
        modified_ = false;
        calcValid_[size_t(id)] = 0;
        notify(DataSetEvent::RowChanged, pos_);
    } else if (state_ == DataSetState::Insert) {
        const int id = editRow_;
        state_ = DataSetState::Browse;
        editRow_ = -1;
        buf_.clear();
        modified_ = false;
        std::erase(natural_, id);
        std::erase(order_, id);
        const int p = pos_;
        notify(DataSetEvent::BeginRemoveRow, p);
        view_.erase(view_.begin() + p);
        rows_.pop_back();  // a pending row is always the last one
        if (pos_ >= int(view_.size())) pos_ = int(view_.size()) - 1;
        notify(DataSetEvent::EndRemoveRow, p);
        notify(DataSetEvent::CursorMoved, pos_);
    }
}

// Deleting the row being inserted only cancels it. Otherwise an open edit is discarded, not
// posted, and beforeDelete may throw to stop the delete.
void ClientDataSet::deleteRecord() {
    if (!active()) throw DataSetError(msg::inactive());
    if (readOnly_) throw DataSetError(msg::readOnly());
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    cancel();
    if (view_.empty()) throw DataSetError(msg::emptySet());
    if (beforeDelete) beforeDelete(*this);
    const int id = view_[size_t(pos_)];
    Row& r = rows_[size_t(id)];
    // The row stays in rows_ for the delta: a Deleted row keeps its original values, while a row
    // inserted since the last merge becomes Dropped and leaves the log.
    r.cur.reset();
    markChanged(r, r.status == Inserted ? Dropped : Deleted);
    std::erase(natural_, id);
    std::erase(order_, id);
    const int p = pos_;
    notify(DataSetEvent::BeginRemoveRow, p);
    view_.erase(view_.begin() + p);
    if (pos_ >= int(view_.size())) pos_ = int(view_.size()) - 1;
    notify(DataSetEvent::EndRemoveRow, p);
    if (view_.empty()) bof_ = eof_ = true;
    notify(DataSetEvent::CursorMoved, pos_);
    if (afterDelete) afterDelete(*this);
    afterScrolled();
}

// Puts a posted row where the index and the filter want it, telling views what moved.
void ClientDataSet::placePostedRow(int id) {
    // With no index and the row still visible, views are only told the row changed. Otherwise the
    // row is placed again in order_, the view rebuilt, and a move reported as a removal at the old
    // position and an insert at the new; a row the filter now rejects is removed and the cursor
    // stays at the same position or the last row.
    const int oldPos = pos_;
    bool visible = true;
    if (filtering()) {
        if (match_.size() < rows_.size()) match_.resize(rows_.size(), 0);
        match_[size_t(id)] = passes(id) ? 1 : 0;
        visible = match_[size_t(id)] != 0;
    }
    const bool indexed = !keys_.empty();
    if (!indexed && visible) {
        notify(DataSetEvent::RowChanged, oldPos);
        return;
    }
    if (indexed) {
        updateKeys(id);
        std::erase(order_, id);
        // upper_bound needs order_ already sorted by keyLess, which applyOrderAndFilter and these
        // single insertions keep; equal keys put the posted row after its peers.
        auto at = std::upper_bound(order_.begin(), order_.end(), id, [this](int a, int b) { return keyLess(a, b); });
        order_.insert(at, id);
    }
    std::vector<int> nv;
    if (filtering()) {
        nv.reserve(view_.size());
        for (int x : order_)
            if (match_[size_t(x)]) nv.push_back(x);
    } else {
        nv = order_;
    }
    const int newPos = visible ? int(std::find(nv.begin(), nv.end(), id) - nv.begin()) : -1;
    if (newPos == oldPos) {
        view_ = std::move(nv);
        notify(DataSetEvent::RowChanged, oldPos);
        return;
    }
    notify(DataSetEvent::BeginRemoveRow, oldPos);
    view_.erase(view_.begin() + oldPos);
    pos_ = std::min(oldPos, int(view_.size()) - 1);
    notify(DataSetEvent::EndRemoveRow, oldPos);
    if (visible) {
        notify(DataSetEvent::BeginInsertRow, newPos);
        view_ = std::move(nv);
        pos_ = newPos;
        notify(DataSetEvent::EndInsertRow, newPos);
    }
    if (view_.empty()) bof_ = eof_ = true;
    notify(DataSetEvent::CursorMoved, pos_);
}

// ---------------------------------------------------------------------------------------------------
// Order and filter

std::vector<ClientDataSet::SortKey> ClientDataSet::makeKeys(const QString& fields, const QString& descFields) const {
    // An unknown field raises. Descending names are matched case-insensitively against the key
    // names; one not among them has no effect.
    std::vector<SortKey> keys;
    const QStringList desc = splitNames(descFields);
    for (const QString& name : splitNames(fields)) {
        SortKey k;
        k.field = fieldIndex(name);
        if (k.field < 0) throw DataSetError(msg::fieldNotFound(name));
        k.cat = catOf(fields_[k.field].type);
        k.desc = desc.contains(name, Qt::CaseInsensitive);
        keys.push_back(std::move(k));
    }
    return keys;
}

std::vector<ClientDataSet::SortKey> ClientDataSet::currentKeys() const {
    // A named index wins over field names and an unknown name raises; no names at all give no
    // keys, meaning natural order.
    if (!indexName_.isEmpty()) {
        for (const IndexDef& ix : indexes_)
            if (ix.name.compare(indexName_, Qt::CaseInsensitive) == 0) return makeKeys(ix.fields, ix.descFields);
        throw DataSetError(msg::indexNotFound(indexName_));
    }
    return makeKeys(indexFieldNames_, QString());
}

void ClientDataSet::rebuildKeys() {
    for (SortKey& k : keys_) {
        k.resize(rows_.size());
        // Data fields are read directly, from buf_ for the row being edited; calculated fields go
        // through fieldValue and may run onCalcFields for each row. Only rows in natural_ are
        // filled.
        if (k.field < dataFieldCount_) {
            for (int id : natural_) {
                const Row& r = rows_[size_t(id)];
                const Variant* values = id == editRow_ ? buf_.data() : r.cur ? r.cur->data() : r.orig;
                k.set(size_t(id), values[k.field]);
            }
        } else {
            for (int id : natural_) k.set(size_t(id), fieldValue(id, k.field));
        }
    }
}

namespace {
// Sorts `order` by up to N keys without texts: each key becomes an unsigned integer that orders like
// the value (null = 0 ascending, all ones descending), and a radix sort orders the entries in one
// contiguous array. False when a value would be confused with null (the caller then sorts the
// general way).
template <size_t N, class Keys>
bool sortPacked(std::vector<int>& order, const Keys& keys) {
    // One entry per row: its packed keys and its place in order, so the sorted result can be read
    // back.
    struct Entry {
        uint64_t k[N];
        uint32_t pos;
    };
    std::vector<Entry> e(order.size());
    // Doubles are mapped so unsigned order equals numeric order: positives get the sign bit set,
    // negatives have every bit flipped, so -1.0 < 0.0 < 1.0 stays ascending.
    constexpr uint64_t kSign = uint64_t(1) << 63;
    for (size_t j = 0; j < N; ++j) {
        const auto& key = keys[j];
        const uint64_t flip = key.desc ? ~uint64_t(0) : 0;
        bool clash = false;
        for (size_t p = 0; p < order.size(); ++p) {
            const size_t id = size_t(order[p]);
            uint64_t u = 0;
            if (!key.null[id]) {
                if (key.cat == Cat::Float) {
                    double d = key.d[id];
                    if (d == 0) d = 0;  // -0 sorts with 0
                    std::memcpy(&u, &d, sizeof u);
                    u = (u & kSign) ? ~u : (u | kSign);
                } else {
                    // Integers, dates and booleans flip the sign bit: INT64_MIN maps to 0, -1 to
                    // 0x7FFFFFFFFFFFFFFF and 0 to 0x8000000000000000.
                    u = uint64_t(key.i[id]) ^ kSign;
                }
                // 0 is the code for null, so an integer equal to INT64_MIN would sort as null; the
                // packed sort then gives up.
                clash |= u == 0;
            }
            // A descending key flips all bits, which turns nulls into all ones and puts them last,
            // as SortKey::compare does.
            e[p].k[j] = u ^ flip;
            e[p].pos = uint32_t(p);
        }
        if (clash) return false;
    }
    // Least significant digit radix sort, a byte at a time from the last key's low byte to the first
    // key's high byte; every pass is stable, bytes equal in all entries are skipped.
    const size_t n = e.size();
    // Counts of every byte value at every byte position of every key, gathered in one pass.
    std::vector<uint32_t> counts(N * 8 * 256, 0);
    for (const Entry& x : e)
        for (size_t j = 0; j < N; ++j)
            for (size_t b = 0; b < 8; ++b) ++counts[(j * 8 + b) * 256 + ((x.k[j] >> (8 * b)) & 0xFF)];
    std::vector<Entry> tmp(n);
    // Passes run from the last key's low byte to the first key's high byte, so the first key's
    // high byte decides last and the result is ordered by the keys in turn.
    for (size_t j = N; j-- > 0;) {
        for (size_t b = 0; b < 8; ++b) {
            uint32_t* c = &counts[(j * 8 + b) * 256];
            // A pass where one byte value is held by all n entries would change nothing: for small
            // non-negative integers the upper bytes are all equal, so only the low byte is sorted.
            if (std::any_of(c, c + 256, [n](uint32_t v) { return v == n; })) continue;
            // Turns the counts into the starting offset of each byte value.
            uint32_t sum = 0;
            for (size_t v = 0; v < 256; ++v) {
                const uint32_t t = c[v];
                c[v] = sum;
                sum += t;
            }
            const unsigned shift = unsigned(8 * b);
            // Entries are placed in their current order, so each pass is stable and ties keep
            // natural order.
            for (const Entry& x : e) tmp[c[(x.k[j] >> shift) & 0xFF]++] = x;
            e.swap(tmp);
        }
    }
    std::vector<int> sorted(order.size());
    for (size_t p = 0; p < e.size(); ++p) sorted[p] = order[e[p].pos];
    order.swap(sorted);
    return true;
}
}  // namespace

// Grows the key columns for rows added since the last rebuild and refreshes one row's keys.
void ClientDataSet::updateKeys(int id) {
    for (SortKey& k : keys_) {
        if (k.null.size() < rows_.size()) k.resize(rows_.size());
        k.set(size_t(id), fieldValue(id, k.field));
    }
}

// Compares key by key; equal rows give false, so stable_sort and upper_bound keep earlier rows
// first.
bool ClientDataSet::keyLess(int a, int b) const {
    for (const SortKey& k : keys_) {
        const int c = k.compare(a, b);
        if (c != 0) return c < 0;
    }
    return false;
}

void ClientDataSet::applyOrderAndFilter(int keepRowId) {
    order_ = natural_;
    if (!keys_.empty()) {
        rebuildKeys();
        // The packed radix sort serves one to three keys with no text key; others, or a refusal
        // from sortPacked, fall back to stable_sort with keyLess.
        const bool packable = std::none_of(keys_.begin(), keys_.end(), [](const SortKey& k) { return k.cat == Cat::Text; });
        const bool done = packable && ((keys_.size() == 1 && sortPacked<1>(order_, keys_)) || (keys_.size() == 2 && sortPacked<2>(order_, keys_)) ||
                                       (keys_.size() == 3 && sortPacked<3>(order_, keys_)));
        if (!done) std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) { return keyLess(a, b); });
    }
    if (filtering()) {
        match_.assign(rows_.size(), 0);
        view_.clear();
        for (int id : order_) {
            if (passes(id)) {
                match_[size_t(id)] = 1;
                view_.push_back(id);
            }
        }
    } else {
        view_ = order_;
    }
    // The cursor goes to keepRowId when that row is still visible, otherwise to the first row, or
    // -1 on an empty view.
    pos_ = view_.empty() ? -1 : 0;
    if (keepRowId >= 0) {
        auto it = std::find(view_.begin(), view_.end(), keepRowId);
        if (it != view_.end()) pos_ = int(it - view_.begin());
    }
    bof_ = pos_ <= 0;
    eof_ = view_.empty();
}

// Wraps a change of rows, order or filter in BeginReset and EndReset with the order and filter
// recomputed and the cursor kept on its row. If the change throws, the view is rebuilt from
// whatever state it left and EndReset is still sent before the exception goes on; CursorMoved is
// sent only on success.
void ClientDataSet::changeView(const std::function<void()>& change) {
    const int keep = currentRowId();
    notify(DataSetEvent::BeginReset);
    try {
        change();
    } catch (...) {
        applyOrderAndFilter(keep);
        notify(DataSetEvent::EndReset);
        throw;
    }
    applyOrderAndFilter(keep);
    notify(DataSetEvent::EndReset);
    notify(DataSetEvent::CursorMoved, pos_);
}

// While inactive the names are only recorded. When active the keys are built before anything
// changes, so an unknown field raises with the old order in place; field names and an index name
// exclude each other.
void ClientDataSet::setIndexFieldNames(const QString& fields) {
    if (!active()) {
        indexFieldNames_ = fields;
        indexName_.clear();
        return;
    }
    checkBrowseMode();
    auto keys = makeKeys(fields, QString());
    changeView([&] {
        indexFieldNames_ = fields;
        indexName_.clear();
        keys_ = std::move(keys);
    });
}

void ClientDataSet::addIndex(const QString& name, const QString& fields, const QString& descFields) {
    // A definition with the same name in any case is replaced; the view is not sorted again, even
    // when that index is the current one.
    std::erase_if(indexes_, [&](const IndexDef& ix) { return ix.name.compare(name, Qt::CaseInsensitive) == 0; });
    indexes_.push_back({name, fields, descFields});
}

void ClientDataSet::setIndexName(const QString& name) {
    const IndexDef* found = nullptr;
    for (const IndexDef& ix : indexes_)
        if (ix.name.compare(name, Qt::CaseInsensitive) == 0) found = &ix;
    // An unknown name raises even while inactive; an empty name clears the index and returns to
    // natural order.
    if (!name.isEmpty() && !found) throw DataSetError(msg::indexNotFound(name));
    if (!active()) {
        indexName_ = name;
        indexFieldNames_.clear();
        return;
    }
    checkBrowseMode();
    auto keys = found ? makeKeys(found->fields, found->descFields) : std::vector<SortKey>();
    changeView([&] {
        indexName_ = name;
        indexFieldNames_.clear();
        keys_ = std::move(keys);
    });
}

// Fields are resolved against this data set as it stands now.
std::unique_ptr<ClientDataSet::FilterNode> ClientDataSet::compileFilter(const QString& text) const {
    FilterParser p{*this, text, 0, FilterParser::End, QString(), 0, 0};
    return p.parse();
}

int ClientDataSet::evalFilter(const FilterNode& n, int id) {
    // Three-valued logic: AND is false when any term is false, else unknown when any is unknown;
    // OR is true when any is true, else unknown when any is unknown; NOT leaves unknown alone.
    // With A null, "A = 1 OR B IS NULL" is true when B is null.
    enum { F = 0, T = 1, U = 2 };  // false, true, unknown
    switch (n.op) {
        case FilterNode::And: {
            int r = T;
            for (const auto& k : n.kids) {
                const int v = evalFilter(*k, id);
                if (v == F) return F;
                if (v == U) r = U;
            }
            return r;
        }
        case FilterNode::Or: {
            int r = F;
            for (const auto& k : n.kids) {
                const int v = evalFilter(*k, id);
                if (v == T) return T;
                if (v == U) r = U;
            }
            return r;
        }
        case FilterNode::Not: {
            const int a = evalFilter(*n.kids.front(), id);
            return a == U ? U : a == T ? F : T;
        }
        default:
            break;
    }
    const Variant lv = n.l.field >= 0 ? fieldValue(id, n.l.field) : n.l.value;
    // IS NULL and IS NOT NULL are never unknown.
    if (n.op == FilterNode::IsNull) return lv.isNull() ? T : F;
    if (n.op == FilterNode::IsNotNull) return lv.isNull() ? F : T;
    const Variant rv = n.r.field >= 0 ? fieldValue(id, n.r.field) : n.r.value;
    if (lv.isNull() || rv.isNull()) return U;
    if (n.op == FilterNode::Like) {
        // LIKE works on display text, so an integer field matches "Code LIKE '12%'" when it holds
        // 123, and dates match their "yyyy-MM-dd" form.
        const FieldType lt = n.l.field >= 0 ? fields_[n.l.field].type : FieldType::String;
        // A pattern taken from a field is its display text, folded again for each row.
        const QString pattern = n.r.field >= 0 ? displayText(fields_[n.r.field].type, rv).toCaseFolded() : n.r.folded;
        return likeMatch(displayText(lt, lv), pattern) ? T : F;
    }
    // Comparison is case-insensitive, so "Name = 'abc'" accepts "ABC".
    const int c = compareTyped(n.cat, lv, rv);
    bool r = false;
    switch (n.op) {
        case FilterNode::Eq:
            r = c == 0;
            break;
        case FilterNode::Ne:
            r = c != 0;
            break;
        case FilterNode::Lt:
            r = c < 0;
            break;
        case FilterNode::Gt:
            r = c > 0;
            break;
        case FilterNode::Le:
            r = c <= 0;
            break;
        case FilterNode::Ge:
            r = c >= 0;
            break;
        default:
            break;
    }
    return r ? T : F;
}

bool ClientDataSet::passes(int id) {
    // A row must pass both the compiled tree and, when filtered, the onFilterRecord hook.
    if (filterTree_ && evalFilter(*filterTree_, id) != 1) return false;
    return !filtered_ || !onFilterRecord || onFilterRecord(*this, id);
}

// Reads by row id, as onFilterRecord receives an id rather than a position.
Variant ClientDataSet::valueOfRow(int rowId, int field) const {
    if (rowId < 0 || size_t(rowId) >= rows_.size() || field < 0 || field >= fieldCount()) return Variant();
    return const_cast<ClientDataSet*>(this)->fieldValue(rowId, field);
}

void ClientDataSet::setFilter(const QString& filter) {
    // While inactive or unfiltered the text is only stored, to be compiled by setFiltered or a
    // reload.
    if (!active() || !filtered_) {
        filterText_ = filter;
        return;
    }
    checkBrowseMode();
    // Compiled before anything changes, so a syntax error raises with the old filter still in
    // force.
    auto tree = compileFilter(filter);
    changeView([&] {
        filterText_ = filter;
        filterTree_ = std::move(tree);
    });
}

void ClientDataSet::setFiltered(bool filtered) {
    if (!active()) {
        filtered_ = filtered;
        return;
    }
    if (filtered == filtered_) return;
    checkBrowseMode();
    // Turning the filter off drops the tree; turning it on compiles the stored text first, so bad
    // text raises and leaves the filter off.
    auto tree = filtered ? compileFilter(filterText_) : nullptr;
    changeView([&] {
        filtered_ = filtered;
        filterTree_ = std::move(tree);
    });
}

// ---------------------------------------------------------------------------------------------------
// Searching and totals

std::vector<int> ClientDataSet::resolveFields(const QString& names) const {
    // Unknown names raise; the order of names is the order of values expected.
    std::vector<int> out;
    for (const QString& n : splitNames(names)) {
        const int f = fieldIndex(n);
        if (f < 0) throw DataSetError(msg::fieldNotFound(n));
        out.push_back(f);
    }
    return out;
}

namespace {
VariantList valuesFor(size_t n, const Variant& values) {
    // A single value serves one field, an array several; their number must equal the number of
    // fields.
    VariantList list = values.kind() == VariantKind::Array ? values.list() : VariantList{values};
    if (list.size() != n) throw DataSetError(msg::valueCount());
    return list;
}
}  // namespace

// Scans the view in order and returns the first matching position, or -1. Text fields compare as
// text, exactly or as a prefix with LocatePartialKey, in the case sensitivity asked; other fields
// compare after converting the wanted value, so '12' finds the integer 12.
int ClientDataSet::findRow(const std::vector<int>& fieldIdx, const VariantList& values, LocateOptions options) {
    const Qt::CaseSensitivity cs = (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options & LocatePartialKey;
    VariantList wanted(values.size());
    std::vector<Cat> cats(values.size());
    for (size_t k = 0; k < values.size(); ++k) {
        const FieldDef& def = fields_[fieldIdx[k]];
        cats[k] = catOf(def.type);
        // Text keys are not converted; other keys are coerced, which raises when the value does
        // not fit the field's type.
        wanted[k] = cats[k] == Cat::Text ? (values[k].isNull() ? Variant() : Variant(textOf(values[k]))) : coerce(def, values[k]);
    }
    for (size_t p = 0; p < view_.size(); ++p) {
        const int id = view_[p];
        bool ok = true;
        for (size_t k = 0; k < wanted.size() && ok; ++k) {
            const Variant v = fieldValue(id, fieldIdx[k]);
            // A null wanted value matches only null, and a null field matches only a null wanted
            // value.
            if (wanted[k].isNull() || v.isNull()) {
                ok = wanted[k].isNull() && v.isNull();
            } else if (cats[k] == Cat::Text) {
                const QString t = textOf(v), w = textOf(wanted[k]);
                ok = partial ? t.startsWith(w, cs) : t.compare(w, cs) == 0;
            } else {
                ok = compareTyped(cats[k], v, wanted[k]) == 0;
            }
        }
        if (ok) return int(p);
    }
    return -1;
}

// Moves the cursor only on a match; on no match it answers false and stays where it was.
bool ClientDataSet::locate(const QString& fields, const Variant& values, LocateOptions options) {
    checkBrowseMode();
    const std::vector<int> idx = resolveFields(fields);
    const int p = findRow(idx, valuesFor(idx.size(), values), options);
    if (p < 0) return false;
    pos_ = p;
    bof_ = eof_ = false;
    notify(DataSetEvent::CursorMoved, pos_);
    afterScrolled();
    return true;
}

// Does not move the cursor or close an open edit, and matches exactly and case-sensitively. One
// result field answers its value, several an array; no match or an inactive data set gives null.
Variant ClientDataSet::lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields) {
    if (!active()) return Variant();
    const std::vector<int> idx = resolveFields(keyFields);
    const std::vector<int> res = resolveFields(resultFields);
    const int p = findRow(idx, valuesFor(idx.size(), keyValues), 0);
    if (p < 0) return Variant();
    const int id = view_[size_t(p)];
    if (res.size() == 1) return fieldValue(id, res[0]);
    VariantList out;
    for (int f : res) out.push_back(fieldValue(id, f));
    return Variant(std::move(out));
}

double ClientDataSet::sum(const QString& field) {
    const int f = fieldIndex(field);
    if (f < 0) throw DataSetError(msg::fieldNotFound(field));
    // Sums over visible rows only, skipping nulls; a long double total limits rounding over many
    // rows, and an empty view gives 0.
    long double total = 0;
    for (int id : view_) {
        const Variant v = fieldValue(id, f);
        if (!v.isNull()) total += v.toDouble();
    }
    return double(total);
}

int ClientDataSet::count(const QString& field) {
    const int f = fieldIndex(field);
    if (f < 0) throw DataSetError(msg::fieldNotFound(field));
    int n = 0;
    // Counts non-null values in visible rows only.
    for (int id : view_) n += fieldValue(id, f).isNull() ? 0 : 1;
    return n;
}

}  // namespace belq
