// SQLite functions that give the translated statements SQL Server's meaning.
#include "Dialect.h"
#include "Rounding.h"
#include "Tokenizer.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

#ifdef BELQ_HAVE_PINYIN_CORE
#include "pinyin/pinyin_core.h"
#endif

namespace belq::sql {

QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

bool lenientNumberText(const QString& raw, double* value) {
    // [blanks] [sign] [currency] [sign] digits-with-commas [. digits] [e [sign] digits] [blanks]
    const QString s = raw.trimmed();
    static const QString currencies = QStringLiteral("$¥￥£€");
    int i = 0;
    const int n = s.size();
    double sign = 1;
    bool signSeen = false;
    auto takeSign = [&] {
        if (!signSeen && i < n && (s[i] == u'+' || s[i] == u'-')) {
            if (s[i] == u'-') sign = -1;
            signSeen = true;
            ++i;
        }
    };
    takeSign();
    if (i < n && currencies.contains(s[i])) ++i;
    takeSign();
    QString digits;
    int count = 0;
    bool point = false;
    while (i < n && (s[i].isDigit() || s[i] == u',')) {
        if (s[i] != u',') digits += s[i], ++count;
        ++i;
    }
    if (i < n && s[i] == u'.') {
        point = true;
        digits += u'.';
        ++i;
        while (i < n && s[i].isDigit()) digits += s[i], ++count, ++i;
    }
    if (count > 0 && i < n && (s[i] == u'e' || s[i] == u'E')) {
        int j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-')) ++j;
        const int expStart = j;
        while (j < n && s[j].isDigit()) ++j;
        if (j == expStart) return false;
        digits += s.mid(i, j - i);
        i = j;
    }
    if (i != n) return false;
    // SQL Server's money reading takes a bare sign, currency sign or point as 0.
    if (count == 0) {
        if (value) *value = 0;
        return signSeen || point || (n > 0 && currencies.contains(s[0])) || (n > 1 && currencies.contains(s[1]));
    }
    bool ok = false;
    const double d = digits.toDouble(&ok);
    if (!ok) return false;
    if (value) *value = sign * d;
    return true;
}

namespace {

// ---------------------------------------------------------------------------------------------------
// values

QString text(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_error(ctx, u.constData(), static_cast<int>(u.size()));
}

QString realText(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'g', 15);
}

// The text form of any value, as SQL Server's implicit conversion to varchar gives it.
QString asText(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return QString::number(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return realText(sqlite3_value_double(v));
        default:
            return text(v);
    }
}

// A decimal number written as text: optional sign, digits with an optional point, optional exponent.
bool numericText(const QString& raw, double* out, bool* integral) {
    const QString s = raw.trimmed();
    int i = 0;
    const int n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
    int digits = 0;
    bool point = false, exp = false;
    while (i < n && s[i].isDigit()) ++i, ++digits;
    if (i < n && s[i] == u'.') {
        point = true;
        ++i;
        while (i < n && s[i].isDigit()) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        exp = true;
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
        int ed = 0;
        while (i < n && s[i].isDigit()) ++i, ++ed;
        if (ed == 0) return false;
    }
    if (i != n) return false;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok) return false;
    if (out) *out = d;
    if (integral) *integral = !point && !exp;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// dates

struct Moment {
    QDate date;
    QTime time{0, 0};
    bool hasTime = false;
    QDateTime dt() const { return QDateTime(date, time); }
};

const QDate kBaseDate(1900, 1, 1);

bool readInt(const QString& s, int& i, int maxDigits, int* value, int* count = nullptr) {
    int v = 0, c = 0;
    while (i < s.size() && s[i].isDigit() && c < maxDigits) {
        v = v * 10 + s[i].digitValue();
        ++i;
        ++c;
    }
    if (count) *count = c;
    *value = v;
    return c > 0;
}

bool parseTime(const QString& s, int& i, QTime* t) {
    int h = 0, m = 0, sec = 0, ms = 0;
    if (!readInt(s, i, 2, &h) || i >= s.size() || s[i] != u':') return false;
    ++i;
    if (!readInt(s, i, 2, &m)) return false;
    if (i < s.size() && s[i] == u':') {
        ++i;
        if (!readInt(s, i, 2, &sec)) return false;
        if (i < s.size() && s[i] == u'.') {
            ++i;
            int frac = 0, cnt = 0;
            if (!readInt(s, i, 9, &frac, &cnt)) return false;
            double f = frac / std::pow(10.0, cnt);
            ms = static_cast<int>(std::lround(f * 1000));
            if (ms > 999) ms = 999;
        }
    }
    while (i < s.size() && s[i] == u' ') ++i;
    if (i + 1 < s.size() &&
        (s.mid(i, 2).compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0 || s.mid(i, 2).compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0)) {
        const bool pm = s[i].toUpper() == u'P';
        if (h == 12) h = 0;
        if (pm) h += 12;
        i += 2;
    }
    *t = QTime(h, m, sec, ms);
    return t->isValid();
}

bool parseMoment(const QString& raw, Moment* out) {
    const QString s = raw.trimmed();
    int i = 0;
    Moment m;
    int y = 0, mo = 0, d = 0, cnt = 0;
    if (!readInt(s, i, 8, &y, &cnt)) {
        return false;
    }
    if (cnt == 8 && (i == s.size() || s[i] == u' ' || s[i] == u'T')) {  // yyyyMMdd
        const int v = y;
        y = v / 10000;
        mo = (v / 100) % 100;
        d = v % 100;
    } else if (cnt <= 2 && i < s.size() && s[i] == u':') {  // time only
        i = 0;
        if (!parseTime(s, i, &m.time) || i != s.size()) return false;
        m.date = kBaseDate;
        m.hasTime = true;
        *out = m;
        return true;
    } else {
        if (cnt != 4 || i >= s.size()) return false;
        const QChar sep = s[i];
        if (sep != u'-' && sep != u'/' && sep != u'.') return false;
        ++i;
        if (!readInt(s, i, 2, &mo) || i >= s.size() || s[i] != sep) return false;
        ++i;
        if (!readInt(s, i, 2, &d)) return false;
    }
    m.date = QDate(y, mo, d);
    if (!m.date.isValid()) return false;
    if (i < s.size()) {
        if (s[i] != u' ' && s[i] != u'T') return false;
        while (i < s.size() && (s[i] == u' ' || s[i] == u'T')) ++i;
        if (i < s.size()) {
            if (!parseTime(s, i, &m.time)) return false;
            m.hasTime = true;
        }
        if (i != s.size()) return false;
    }
    *out = m;
    return true;
}

bool momentOf(sqlite3_value* v, Moment* out) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: {  // days since 1900-01-01
            const double days = sqlite3_value_double(v);
            const double whole = std::floor(days);
            Moment m;
            m.date = kBaseDate.addDays(static_cast<qint64>(whole));
            const qint64 ms = std::llround((days - whole) * 86400000.0);
            m.time = QTime(0, 0).addMSecs(static_cast<int>(ms % 86400000));
            m.hasTime = ms != 0;
            *out = m;
            return true;
        }
        case SQLITE_NULL:
            return false;
        default:
            return parseMoment(text(v), out);
    }
}

QString fullText(const Moment& m) { return m.dt().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

// The stored form: a whole day as yyyy-MM-dd, anything else with its time.
QString storedText(const Moment& m) {
    if (m.time == QTime(0, 0)) return m.date.toString(QStringLiteral("yyyy-MM-dd"));
    return fullText(m);
}

}  // namespace

bool storedDateOfLiteral(const QString& literal, QString* stored) {
    const QString t = literal.trimmed();
    // A year of four digits first, then a separator or the rest of eight digits: no time alone.
    if (t.size() < 8) return false;
    for (int k = 0; k < 4; ++k)
        if (!t[k].isDigit()) return false;
    const bool eightDigits = t.size() == 8 || (t.size() > 8 && (t[8] == u' ' || t[8] == u'T'));
    if (!eightDigits && t[4] != u'-' && t[4] != u'/' && t[4] != u'.') return false;
    Moment m;
    if (!parseMoment(t, &m)) return false;
    if (stored) *stored = storedText(m);
    return true;
}

namespace {

enum class Unit { Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Millisecond, Bad };

Unit unitOf(const QString& raw) {
    const QString u = raw.trimmed().toLower();
    if (u == QLatin1String("year") || u == QLatin1String("yy") || u == QLatin1String("yyyy")) return Unit::Year;
    if (u == QLatin1String("quarter") || u == QLatin1String("qq") || u == QLatin1String("q")) return Unit::Quarter;
    if (u == QLatin1String("month") || u == QLatin1String("mm") || u == QLatin1String("m")) return Unit::Month;
    if (u == QLatin1String("dayofyear") || u == QLatin1String("dy") || u == QLatin1String("y")) return Unit::DayOfYear;
    if (u == QLatin1String("day") || u == QLatin1String("dd") || u == QLatin1String("d")) return Unit::Day;
    if (u == QLatin1String("week") || u == QLatin1String("wk") || u == QLatin1String("ww")) return Unit::Week;
    if (u == QLatin1String("weekday") || u == QLatin1String("dw") || u == QLatin1String("w")) return Unit::Weekday;
    if (u == QLatin1String("hour") || u == QLatin1String("hh")) return Unit::Hour;
    if (u == QLatin1String("minute") || u == QLatin1String("mi") || u == QLatin1String("n")) return Unit::Minute;
    if (u == QLatin1String("second") || u == QLatin1String("ss") || u == QLatin1String("s")) return Unit::Second;
    if (u == QLatin1String("millisecond") || u == QLatin1String("ms")) return Unit::Millisecond;
    return Unit::Bad;
}

const char* kBadDate = "Conversion failed when converting date and/or time from character string.";

qint64 dayNumber(const QDate& d) { return d.toJulianDay(); }

// Week boundaries are Sundays.
qint64 weekNumber(const QDate& d) {
    const qint64 jd = d.toJulianDay();
    // Julian day 0 is a Monday; shifting by one puts Sunday at the start of a week.
    return static_cast<qint64>(std::floor((jd + 1) / 7.0));
}

void fnDatediff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const Unit u = unitOf(text(argv[0]));
    if (u == Unit::Bad) return resultError(ctx, QStringLiteral("'%1' is not a recognized datediff option.").arg(text(argv[0])));
    if (isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
    Moment a, b;
    if (!momentOf(argv[1], &a) || !momentOf(argv[2], &b)) return resultError(ctx, QString::fromLatin1(kBadDate));
    qint64 r = 0;
    const qint64 da = dayNumber(a.date), db = dayNumber(b.date);
    const qint64 sa = a.time.msecsSinceStartOfDay(), sb = b.time.msecsSinceStartOfDay();
    switch (u) {
        case Unit::Year:
            r = b.date.year() - a.date.year();
            break;
        case Unit::Quarter:
            r = (b.date.year() * 4 + (b.date.month() - 1) / 3) - (a.date.year() * 4 + (a.date.month() - 1) / 3);
            break;
        case Unit::Month:
            r = (b.date.year() * 12 + b.date.month()) - (a.date.year() * 12 + a.date.month());
            break;
        case Unit::DayOfYear:
        case Unit::Day:
        case Unit::Weekday:
            r = db - da;
            break;
        case Unit::Week:
            r = weekNumber(b.date) - weekNumber(a.date);
            break;
        case Unit::Hour:
            r = (db * 24 + sb / 3600000) - (da * 24 + sa / 3600000);
            break;
        case Unit::Minute:
            r = (db * 1440 + sb / 60000) - (da * 1440 + sa / 60000);
            break;
        case Unit::Second:
            r = (db * 86400 + sb / 1000) - (da * 86400 + sa / 1000);
            break;
        case Unit::Millisecond:
            r = (db * 86400000 + sb) - (da * 86400000 + sa);
            break;
        case Unit::Bad:
            break;
    }
    sqlite3_result_int64(ctx, r);
}

void fnDateadd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const Unit u = unitOf(text(argv[0]));
    if (u == Unit::Bad) return resultError(ctx, QStringLiteral("'%1' is not a recognized dateadd option.").arg(text(argv[0])));
    if (isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
    double nd = 0;
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        if (!numericText(text(argv[1]), &nd, nullptr))
            return resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.").arg(text(argv[1])));
    } else {
        nd = sqlite3_value_double(argv[1]);
    }
    const qint64 n = static_cast<qint64>(std::trunc(nd));
    Moment m;
    if (!momentOf(argv[2], &m)) return resultError(ctx, QString::fromLatin1(kBadDate));
    QDateTime dt = m.dt();
    switch (u) {
        case Unit::Year:
            dt = dt.addYears(static_cast<int>(n));
            break;
        case Unit::Quarter:
            dt = dt.addMonths(static_cast<int>(n * 3));
            break;
        case Unit::Month:
            dt = dt.addMonths(static_cast<int>(n));
            break;
        case Unit::DayOfYear:
        case Unit::Day:
        case Unit::Weekday:
            dt = dt.addDays(n);
            break;
        case Unit::Week:
            dt = dt.addDays(n * 7);
            break;
        case Unit::Hour:
            dt = dt.addMSecs(n * 3600000);
            break;
        case Unit::Minute:
            dt = dt.addMSecs(n * 60000);
            break;
        case Unit::Second:
            dt = dt.addMSecs(n * 1000);
            break;
        case Unit::Millisecond:
            dt = dt.addMSecs(n);
            break;
        case Unit::Bad:
            break;
    }
    Moment r{dt.date(), dt.time(), m.hasTime};
    // a whole day moved by whole days stays a whole day; anything else carries its time
    resultText(ctx, m.hasTime ? fullText(r) : storedText(r));
}

int datepart(Unit u, const Moment& m) {
    switch (u) {
        case Unit::Year:
            return m.date.year();
        case Unit::Quarter:
            return (m.date.month() - 1) / 3 + 1;
        case Unit::Month:
            return m.date.month();
        case Unit::DayOfYear:
            return m.date.dayOfYear();
        case Unit::Day:
            return m.date.day();
        case Unit::Week: {  // week 1 holds January 1st; weeks start on Sunday
            const QDate jan1(m.date.year(), 1, 1);
            return static_cast<int>(weekNumber(m.date) - weekNumber(jan1) + 1);
        }
        case Unit::Weekday:
            return m.date.dayOfWeek() % 7 + 1;  // Sunday = 1
        case Unit::Hour:
            return m.time.hour();
        case Unit::Minute:
            return m.time.minute();
        case Unit::Second:
            return m.time.second();
        case Unit::Millisecond:
            return m.time.msec();
        case Unit::Bad:
            break;
    }
    return 0;
}

void fnDatepart(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const Unit u = unitOf(text(argv[0]));
    if (u == Unit::Bad) return resultError(ctx, QStringLiteral("'%1' is not a recognized datepart option.").arg(text(argv[0])));
    if (isNull(argv[1])) return sqlite3_result_null(ctx);
    Moment m;
    if (!momentOf(argv[1], &m)) return resultError(ctx, QString::fromLatin1(kBadDate));
    sqlite3_result_int(ctx, datepart(u, m));
}

template <Unit U>
void fnPart(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    Moment m;
    if (!momentOf(argv[0], &m)) return resultError(ctx, QString::fromLatin1(kBadDate));
    sqlite3_result_int(ctx, datepart(U, m));
}

void fnGetdate(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, nowText()); }

QString styled(const Moment& m, int style) {
    const QDateTime dt = m.dt();
    switch (style) {
        case 20:
        case 120:
            return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case 21:
        case 25:
        case 121:
            return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        case 23:
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        case 126:
        case 127:
            return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        case 111:
            return dt.toString(QStringLiteral("yyyy/MM/dd"));
        case 11:
            return dt.toString(QStringLiteral("yy/MM/dd"));
        case 112:
            return dt.toString(QStringLiteral("yyyyMMdd"));
        case 12:
            return dt.toString(QStringLiteral("yyMMdd"));
        case 102:
            return dt.toString(QStringLiteral("yyyy.MM.dd"));
        case 2:
            return dt.toString(QStringLiteral("yy.MM.dd"));
        case 101:
            return dt.toString(QStringLiteral("MM/dd/yyyy"));
        case 1:
            return dt.toString(QStringLiteral("MM/dd/yy"));
        case 103:
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        case 3:
            return dt.toString(QStringLiteral("dd/MM/yy"));
        case 104:
            return dt.toString(QStringLiteral("dd.MM.yyyy"));
        case 4:
            return dt.toString(QStringLiteral("dd.MM.yy"));
        case 105:
            return dt.toString(QStringLiteral("dd-MM-yyyy"));
        case 5:
            return dt.toString(QStringLiteral("dd-MM-yy"));
        case 110:
            return dt.toString(QStringLiteral("MM-dd-yyyy"));
        case 10:
            return dt.toString(QStringLiteral("MM-dd-yy"));
        case 8:
        case 24:
        case 108:
            return dt.toString(QStringLiteral("HH:mm:ss"));
        default: {  // 0, 100: mon dd yyyy hh:miAM
            static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            int h = m.time.hour() % 12;
            if (h == 0) h = 12;
            return QStringLiteral("%1 %2 %3 %4:%5%6")
                .arg(QLatin1String(months[m.date.month() - 1]))
                .arg(m.date.day(), 2)
                .arg(m.date.year())
                .arg(h, 2)
                .arg(m.time.minute(), 2, 10, QLatin1Char('0'))
                .arg(m.time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// convert / cast

struct TypeSpec {
    QString base;
    int a = -1, b = -1;  // length or precision, scale; -1 when not given, -2 for max
};

TypeSpec parseType(const QString& raw) {
    TypeSpec t;
    const QString s = raw.simplified().toLower();
    const int p = s.indexOf(u'(');
    t.base = (p < 0 ? s : s.left(p)).trimmed();
    if (p >= 0) {
        const QString inner = s.mid(p + 1).section(u')', 0, 0);
        const QStringList parts = inner.split(u',');
        if (!parts.isEmpty()) t.a = parts[0].trimmed() == QLatin1String("max") ? -2 : parts[0].trimmed().toInt();
        if (parts.size() > 1) t.b = parts[1].trimmed().toInt();
    }
    return t;
}

bool isTextBase(const QString& b) {
    return b == QLatin1String("char") || b == QLatin1String("varchar") || b == QLatin1String("nchar") || b == QLatin1String("nvarchar") ||
           b == QLatin1String("text") || b == QLatin1String("ntext") || b == QLatin1String("sysname");
}

// round(x, n): the shared decimal rounding (half away from zero on the decimal digits), so that
// the books' SQL rounds money as the client and the engine do; scales outside 0..15 keep scaling.
double roundHalfAway(double v, int scale) {
    if (scale >= 0 && scale <= 15) return belq::roundTo(v, scale);
    const double f = std::pow(10.0, scale);
    return std::round(v * f) / f;
}

void fnConvert(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const TypeSpec t = parseType(text(argv[0]));
    sqlite3_value* v = argv[1];
    if (isNull(v)) return sqlite3_result_null(ctx);
    const int vt = sqlite3_value_type(v);
    const bool hasStyle = argc > 2 && !isNull(argv[2]);
    const int style = hasStyle ? sqlite3_value_int(argv[2]) : 0;

    if (isTextBase(t.base)) {
        const bool national = t.base.startsWith(u'n');
        const bool fixed = t.base == QLatin1String("char") || t.base == QLatin1String("nchar");
        int len = t.a == -1 ? 30 : t.a;
        if (t.base == QLatin1String("text") || t.base == QLatin1String("ntext")) len = -2;
        if (t.base == QLatin1String("sysname")) len = 128;
        QString s;
        Moment m;
        if (hasStyle && vt == SQLITE_TEXT && parseMoment(text(v), &m)) {
            s = styled(m, style);
        } else {
            s = asText(v);
            if ((vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) && len >= 0 && s.size() > len) {
                if (national) return resultError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(t.base));
                return resultText(ctx, QStringLiteral("*"));
            }
        }
        if (len >= 0 && s.size() > len) s.truncate(len);
        if (fixed && len >= 0 && s.size() < len) s = s.leftJustified(len, u' ');
        return resultText(ctx, s);
    }
    if (t.base == QLatin1String("int") || t.base == QLatin1String("bigint") || t.base == QLatin1String("smallint") || t.base == QLatin1String("tinyint")) {
        if (vt == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
        if (vt == SQLITE_FLOAT) return sqlite3_result_int64(ctx, static_cast<qint64>(std::trunc(sqlite3_value_double(v))));
        const QString s = text(v).trimmed();
        if (s.isEmpty()) return sqlite3_result_int64(ctx, 0);
        bool ok = false;
        qint64 n = s.toLongLong(&ok);
        double d = 0;
        // A text ISNUMERIC accepts converts too: a bare sign, "$12", "1,000" (whole numbers only).
        if (!ok && lenientNumberText(s, &d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
            ok = true;
            n = static_cast<qint64>(d);
        }
        if (!ok) return resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.").arg(text(v), t.base));
        return sqlite3_result_int64(ctx, n);
    }
    if (t.base == QLatin1String("bit")) {
        if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) return sqlite3_result_int(ctx, sqlite3_value_double(v) != 0 ? 1 : 0);
        const QString s = text(v).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return sqlite3_result_int(ctx, 1);
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return sqlite3_result_int(ctx, 0);
        double d = 0;
        if (!numericText(s, &d, nullptr))
            return resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type bit.").arg(s));
        return sqlite3_result_int(ctx, d != 0 ? 1 : 0);
    }
    if (t.base == QLatin1String("decimal") || t.base == QLatin1String("numeric") || t.base == QLatin1String("money") || t.base == QLatin1String("smallmoney") ||
        t.base == QLatin1String("float") || t.base == QLatin1String("real")) {
        double d = 0;
        if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) {
            d = sqlite3_value_double(v);
        } else if (!numericText(text(v), &d, nullptr) && !lenientNumberText(text(v), &d)) {
            return resultError(ctx, QStringLiteral("Error converting data type varchar to %1.").arg(t.base));
        }
        if (t.base == QLatin1String("float") || t.base == QLatin1String("real")) return sqlite3_result_double(ctx, d);
        int scale = t.b >= 0 ? t.b : 0;
        if (t.base.endsWith(QLatin1String("money"))) scale = 4;
        const double r = roundHalfAway(d, scale);
        if (scale == 0 && std::fabs(r) < 9.2e18) return sqlite3_result_int64(ctx, static_cast<qint64>(r));
        return sqlite3_result_double(ctx, r);
    }
    if (t.base == QLatin1String("datetime") || t.base == QLatin1String("smalldatetime") || t.base == QLatin1String("datetime2") ||
        t.base == QLatin1String("date")) {
        Moment m;
        if (!momentOf(v, &m)) return resultError(ctx, QString::fromLatin1(kBadDate));
        if (t.base == QLatin1String("date")) return resultText(ctx, m.date.toString(QStringLiteral("yyyy-MM-dd")));
        return resultText(ctx, storedText(m));
    }
    sqlite3_result_value(ctx, v);
}

// ---------------------------------------------------------------------------------------------------
// strings and numbers

// a + b with SQL Server's choice between concatenation and addition, taken from the values' storage
// classes: text + text concatenates, a number on either side makes it an addition.
void fnPlus(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* a = argv[0];
    sqlite3_value* b = argv[1];
    if (isNull(a) || isNull(b)) return sqlite3_result_null(ctx);
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT;
    const bool nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (!na && !nb) return resultText(ctx, text(a) + text(b));
    auto number = [&](sqlite3_value* v, bool wantInt, double* d, qint64* i, bool* isInt) -> bool {
        const int t = sqlite3_value_type(v);
        if (t == SQLITE_INTEGER) {
            *i = sqlite3_value_int64(v);
            *d = static_cast<double>(*i);
            *isInt = true;
            return true;
        }
        if (t == SQLITE_FLOAT) {
            *d = sqlite3_value_double(v);
            *isInt = false;
            return true;
        }
        const QString s = text(v).trimmed();
        if (s.isEmpty()) {
            *i = 0;
            *d = 0;
            *isInt = true;
            return true;
        }
        bool integral = false;
        if (!numericText(s, d, &integral)) {
            // The forms ISNUMERIC accepts ("$12", "1,000", a bare sign) add as their value.
            if (!lenientNumberText(s, d)) return false;
            integral = *d == std::trunc(*d) && std::fabs(*d) < 9.2e18 && !s.contains(u'.');
        }
        if (wantInt && !integral) return false;
        *isInt = integral;
        if (integral) {
            bool whole = false;
            const qint64 exact = s.toLongLong(&whole);
            *i = whole ? exact : static_cast<qint64>(*d);
        }
        return true;
    };
    double da = 0, db = 0;
    qint64 ia = 0, ib = 0;
    bool ia_ = false, ib_ = false;
    const bool wantInt = (ta == SQLITE_INTEGER && !nb) || (tb == SQLITE_INTEGER && !na);
    if (!number(a, wantInt, &da, &ia, &ia_) || !number(b, wantInt, &db, &ib, &ib_)) {
        const QString bad = na ? text(b) : text(a);
        return resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                                    .arg(bad, wantInt ? QStringLiteral("int") : QStringLiteral("numeric")));
    }
    if (ia_ && ib_) {
        qint64 r = 0;
        if (!__builtin_add_overflow(ia, ib, &r)) return sqlite3_result_int64(ctx, r);
    }
    sqlite3_result_double(ctx, da + db);
}

void fnIsnumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_result_int(ctx, 1);
    if (t == SQLITE_NULL) return sqlite3_result_int(ctx, 0);
    sqlite3_result_int(ctx, lenientNumberText(text(argv[0]), nullptr) ? 1 : 0);
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    QString s = asText(argv[0]);
    int n = s.size();
    while (n > 0 && s[n - 1] == u' ') --n;
    sqlite3_result_int(ctx, n);
}

bool lengthArg(sqlite3_context* ctx, sqlite3_value* v, const char* fn, qint64* n) {
    *n = sqlite3_value_int64(v);
    if (*n < 0) {
        resultError(ctx, QStringLiteral("Invalid length parameter passed to the %1 function.").arg(QLatin1String(fn)));
        return false;
    }
    return true;
}

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    qint64 n = 0;
    if (!lengthArg(ctx, argv[1], "left", &n)) return;
    resultText(ctx, asText(argv[0]).left(static_cast<int>(std::min<qint64>(n, INT32_MAX))));
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    qint64 n = 0;
    if (!lengthArg(ctx, argv[1], "right", &n)) return;
    resultText(ctx, asText(argv[0]).right(static_cast<int>(std::min<qint64>(n, INT32_MAX))));
}

void fnSubstring(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
    qint64 len = 0;
    if (!lengthArg(ctx, argv[2], "substring", &len)) return;
    const QString s = asText(argv[0]);
    const qint64 start = sqlite3_value_int64(argv[1]);
    const qint64 from = std::max<qint64>(start, 1);
    const qint64 to = std::min<qint64>(start + len, static_cast<qint64>(s.size()) + 1);  // exclusive
    if (to <= from) return resultText(ctx, QString());
    resultText(ctx, s.mid(static_cast<int>(from - 1), static_cast<int>(to - from)));
}

void fnCharindex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) return sqlite3_result_null(ctx);
    const QString find = asText(argv[0]);
    const QString in = asText(argv[1]);
    qint64 start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (start < 1) start = 1;
    if (find.isEmpty() || start > in.size()) return sqlite3_result_int(ctx, 0);
    const int at = in.indexOf(find, static_cast<int>(start - 1), Qt::CaseInsensitive);
    sqlite3_result_int(ctx, at < 0 ? 0 : at + 1);
}

void fnSpace(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0) return sqlite3_result_null(ctx);
    resultText(ctx, QString(static_cast<int>(std::min<qint64>(n, 8000)), u' '));
}

void fnReplicate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) return sqlite3_result_null(ctx);
    const QString s = asText(argv[0]);
    if (s.size() * n > 8000 * 4) return resultError(ctx, QStringLiteral("REPLICATE result too long."));
    resultText(ctx, s.repeated(static_cast<int>(n)));
}

// ---------------------------------------------------------------------------------------------------
// One call's work within the connection's bound of one value
//
// No progress handler is asked while one function call runs, so a call may not work much longer than a
// pass over the values it reads and builds, which the connection bounds (SQLITE_LIMIT_LENGTH, 16 MB in
// free SQL). SQLite checks each value it builds against that bound, but some calls work far longer than
// their values are long: a search tries its pattern at every place of the text (instr, replace, like,
// glob, trim and its kin with a set of characters, charindex: up to the text's length times the
// pattern's, hours on values of the bound), and SQLite's printf walks the whole width of a conversion it
// has stopped writing at the bound. Such a function is registered with its work (Fn::work), reckoned
// from its arguments before any of it is done, and a call beyond the bound is refused at once: a
// conversion wider than the bound of one value as too big, a search of more than kWorkPerValueByte
// comparisons per byte of the bound (64 M on 16 MB, a tenth of a second or so, no longer than building
// one value of the bound takes) in the server's words, naming the function; a call of fewer than
// kLongCallWork comparisons, microseconds whatever the bound, never is. Every other call does what
// the function does, unless the statement's time has passed (CallDeadline): every call of a long search
// and every 64th of short ones look at the clock first, and a long search again as it goes.

constexpr qint64 kWorkPerValueByte = 4;
constexpr qint64 kBeyondValue = -1;  // the call would build a value beyond the bound
// A call whose work is at least this looks at the clock before it starts and after each such share of it;
// of shorter calls every kCallsPerClock-th looks.
constexpr qint64 kLongCallWork = 1 << 16;
constexpr int kCallsPerClock = 64;

thread_local CallDeadline* innermostDeadline = nullptr;
thread_local int callsUntilClock = kCallsPerClock;

// Whether the statement calling on ctx's connection has passed its time: then the call stops it.
bool stopAtDeadline(sqlite3_context* ctx) {
    if (!innermostDeadline || !CallDeadline::passedOn(sqlite3_context_db_handle(ctx))) return false;
    sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    return true;
}

struct Fn {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool pure;
    bool internal = false;  // changes the schema: never callable from client SQL
    // The comparisons a call makes at most, or kBeyondValue, given the bound of one value; none: the call
    // works in proportion to the values it reads and builds.
    qint64 (*work)(int argc, sqlite3_value** argv, qint64 bound) = nullptr;
    const char* shown = nullptr;  // the name a refusal gives the function, where the statement wrote another
};

// The bytes of a value as the functions compare it (a blob's own, a number's text), without changing
// its type.
qint64 valueBytes(sqlite3_value* v) { return isNull(v) ? 0 : sqlite3_value_bytes(v); }

// A search of argument `pattern` at every place of argument `text`.
template <int text, int pattern>
qint64 searchWork(int, sqlite3_value** argv, qint64) {
    return valueBytes(argv[text]) * valueBytes(argv[pattern]);
}

// like(pattern, text [, escape]) and glob(pattern, text): what stands before the pattern's first
// `wildcard` (% or *) is compared once, what follows it at every place of the text.
template <char wildcard>
qint64 patternWork(int, sqlite3_value** argv, qint64) {
    const qint64 bytes = valueBytes(argv[0]);
    // A blob is read as it is: reading it as text would make it one.
    const void* p = sqlite3_value_type(argv[0]) == SQLITE_BLOB ? sqlite3_value_blob(argv[0]) : sqlite3_value_text(argv[0]);
    const void* at = p ? std::memchr(p, wildcard, size_t(bytes)) : nullptr;
    const qint64 after = at ? bytes - (static_cast<const char*>(at) - static_cast<const char*>(p)) : 0;
    return bytes + valueBytes(argv[1]) * after;
}

// printf(FORMAT, ...) and format(FORMAT, ...): a width or precision beyond the bound is beyond it
// ('%.*c' with 900000000 would repeat its character 900 million times and answer NULL); any other call
// writes at most the bound.
qint64 printfWork(int argc, sqlite3_value** argv, qint64 bound) {
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) return 0;
    const auto* f = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int next = 1;  // the next argument a conversion or a '*' takes
    auto number = [&](const char*& p) -> qint64 {
        if (*p == '*') {
            ++p;
            const qint64 v = next < argc ? sqlite3_value_int64(argv[next]) : 0;
            ++next;
            return v < 0 ? -v : v;  // a negative width is a left-justified one
        }
        qint64 v = 0;
        while (*p >= '0' && *p <= '9') v = std::min<qint64>(v * 10 + (*p++ - '0'), qint64(1) << 40);
        return v;
    };
    for (const char* p = f; p && *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ 0#,!", *p)) ++p;
        if (number(p) > bound) return kBeyondValue;
        if (*p == '.') {
            ++p;
            if (number(p) > bound) return kBeyondValue;
        }
        while (*p == 'l') ++p;
        if (!*p) break;
        ++next;
    }
    return 0;
}

// SQLite's own function `name` on the arguments, run on a connection of the thread's own, where no
// function of the dialect replaces it, with the bounds of the caller's connection.
void runSqliteOwn(sqlite3_context* ctx, const char* name, int argc, sqlite3_value** argv) {
    // The thread's own connection and its statement for each function and count of arguments.
    struct Helper {
        sqlite3* db = nullptr;
        QHash<QByteArray, sqlite3_stmt*> statements;
        ~Helper() {
            for (sqlite3_stmt* st : std::as_const(statements)) sqlite3_finalize(st);
            sqlite3_close(db);
        }
    };
    thread_local Helper helper;
    if (!helper.db && sqlite3_open_v2(":memory:", &helper.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
        sqlite3_close(helper.db);
        helper.db = nullptr;
        return sqlite3_result_error_nomem(ctx);
    }
    const QByteArray key = QByteArray(name) + '/' + QByteArray::number(argc);
    sqlite3_stmt*& st = helper.statements[key];
    if (!st) {
        QByteArray sql = "SELECT " + QByteArray(name) + "(";
        for (int i = 1; i <= argc; ++i) sql += (i > 1 ? ", ?" : "?") + QByteArray::number(i);
        sql += ")";
        if (sqlite3_prepare_v2(helper.db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            helper.statements.remove(key);
            return resultError(ctx, QString::fromUtf8(sqlite3_errmsg(helper.db)));
        }
    }
    sqlite3* caller = sqlite3_context_db_handle(ctx);
    for (const int limit : {SQLITE_LIMIT_LENGTH, SQLITE_LIMIT_LIKE_PATTERN_LENGTH}) sqlite3_limit(helper.db, limit, sqlite3_limit(caller, limit, -1));
    for (int i = 0; i < argc; ++i) sqlite3_bind_value(st, i + 1, argv[i]);
    if (sqlite3_step(st) == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else if (sqlite3_errcode(helper.db) == SQLITE_TOOBIG)
        sqlite3_result_error_toobig(ctx);
    else if (sqlite3_errcode(helper.db) == SQLITE_NOMEM)
        sqlite3_result_error_nomem(ctx);
    else
        resultError(ctx, QString::fromUtf8(sqlite3_errmsg(helper.db)));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

// The refusal of a call whose work is beyond the bound (fnBounded).
void refuseWork(sqlite3_context* ctx, const char* name) {
    resultError(ctx, QStringLiteral("语句中的值过大：函数 %1 的一次调用在这样长的值上要做的比较超出服务器的限制，请缩短其中的值").arg(QLatin1String(name)));
}

// What fnBounded does before a call, for a function that reckons its own work as it reads its values
// (instr, replace: one pass over their arguments, as cheap as the engine's own call): false when the
// call is refused or the statement's time has passed.
bool mayWork(sqlite3_context* ctx, const char* name, qint64 work) {
    if (work >= kLongCallWork && work > kWorkPerValueByte * sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1)) {
        refuseWork(ctx, name);
        return false;
    }
    if (innermostDeadline && (work >= kLongCallWork || --callsUntilClock <= 0)) {
        callsUntilClock = kCallsPerClock;
        if (stopAtDeadline(ctx)) return false;
    }
    return true;
}

// instr(text, pattern) as SQLite's own computes it: the place of the pattern's first occurrence in
// characters (in bytes where both are blobs), 1 for an empty pattern, 0 where it does not occur, NULL for
// a NULL; a blob beside a text or number is compared as text.
void fnInstr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int typeText = sqlite3_value_type(argv[0]);
    const int typePattern = sqlite3_value_type(argv[1]);
    if (typeText == SQLITE_NULL || typePattern == SQLITE_NULL) return;
    int nText = sqlite3_value_bytes(argv[0]);
    int nPattern = sqlite3_value_bytes(argv[1]);
    if (!mayWork(ctx, "instr", qint64(nText) * nPattern)) return;
    int n = 1;
    if (nPattern > 0) {
        const unsigned char* text = nullptr;
        const unsigned char* pattern = nullptr;
        bool isText = true;
        struct Copies {
            sqlite3_value* text = nullptr;
            sqlite3_value* pattern = nullptr;
            ~Copies() {
                sqlite3_value_free(text);
                sqlite3_value_free(pattern);
            }
        } copies;
        if (typeText == SQLITE_BLOB && typePattern == SQLITE_BLOB) {
            text = static_cast<const unsigned char*>(sqlite3_value_blob(argv[0]));
            pattern = static_cast<const unsigned char*>(sqlite3_value_blob(argv[1]));
            isText = false;
        } else if (typeText != SQLITE_BLOB && typePattern != SQLITE_BLOB) {
            text = sqlite3_value_text(argv[0]);
            pattern = sqlite3_value_text(argv[1]);
        } else {
            // A blob beside a text: both read as text, without changing the statement's own values.
            copies.text = sqlite3_value_dup(argv[0]);
            text = copies.text ? sqlite3_value_text(copies.text) : nullptr;
            if (!text) return sqlite3_result_error_nomem(ctx);
            nText = sqlite3_value_bytes(copies.text);
            copies.pattern = sqlite3_value_dup(argv[1]);
            pattern = copies.pattern ? sqlite3_value_text(copies.pattern) : nullptr;
            if (!pattern) return sqlite3_result_error_nomem(ctx);
            nPattern = sqlite3_value_bytes(copies.pattern);
        }
        if (!pattern || (nText && !text)) return sqlite3_result_error_nomem(ctx);
        const unsigned char first = pattern[0];
        const bool longCall = qint64(nText) * nPattern >= kLongCallWork;
        qint64 untilClock = kLongCallWork;
        while (nPattern <= nText && (text[0] != first || std::memcmp(text, pattern, size_t(nPattern)) != 0)) {
            ++n;
            do {
                --nText;
                ++text;
            } while (isText && (text[0] & 0xc0) == 0x80);
            if (longCall && (untilClock -= nPattern) <= 0) {
                if (stopAtDeadline(ctx)) return;
                untilClock = kLongCallWork;
            }
        }
        if (nPattern > nText) n = 0;
    }
    sqlite3_result_int(ctx, n);
}

// replace(text, pattern, replacement) as SQLite's own computes it: every occurrence of the pattern, left
// to right and not overlapping, replaced; the text as it is for an empty pattern; NULL where any is NULL;
// a text (a blob's bytes, a number's digits) within the connection's bound of one value, else too big.
void fnReplace(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const unsigned char* str = sqlite3_value_text(argv[0]);
    if (!str) return;
    const int nStr = sqlite3_value_bytes(argv[0]);
    const unsigned char* pattern = sqlite3_value_text(argv[1]);
    if (!pattern) return;
    const int nPattern = sqlite3_value_bytes(argv[1]);
    if (!mayWork(ctx, "replace", qint64(nStr) * nPattern)) return;
    if (pattern[0] == 0) return sqlite3_result_value(ctx, argv[0]);
    const unsigned char* rep = sqlite3_value_text(argv[2]);
    if (!rep) return;
    const int nRep = sqlite3_value_bytes(argv[2]);
    const qint64 limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    qint64 nOut = qint64(nStr) + 1;
    if (nOut > limit) return sqlite3_result_error_toobig(ctx);
    auto* out = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(nOut)));
    if (!out) return sqlite3_result_error_nomem(ctx);
    const bool longCall = qint64(nStr) * nPattern >= kLongCallWork;
    qint64 untilClock = kLongCallWork;
    const int last = nStr - nPattern;  // the last place the pattern may start at
    unsigned grown = 0;
    int i = 0, j = 0;
    for (; i <= last; ++i) {
        if (str[i] != pattern[0] || std::memcmp(&str[i], pattern, size_t(nPattern)) != 0) {
            out[j++] = str[i];
        } else {
            if (nRep > nPattern) {
                nOut += nRep - nPattern;
                if (nOut - 1 > limit) {
                    sqlite3_free(out);
                    return sqlite3_result_error_toobig(ctx);
                }
                // The room doubles at the occurrences whose count is a power of two.
                ++grown;
                if ((grown & (grown - 1)) == 0) {
                    auto* more = static_cast<unsigned char*>(sqlite3_realloc64(out, sqlite3_uint64(nOut + (nOut - nStr - 1))));
                    if (!more) {
                        sqlite3_free(out);
                        return sqlite3_result_error_nomem(ctx);
                    }
                    out = more;
                }
            }
            std::memcpy(&out[j], rep, size_t(nRep));
            j += nRep;
            i += nPattern - 1;
        }
        if (longCall && (untilClock -= nPattern) <= 0) {
            if (stopAtDeadline(ctx)) return sqlite3_free(out);
            untilClock = kLongCallWork;
        }
    }
    std::memcpy(&out[j], &str[i], size_t(nStr - i));
    j += nStr - i;
    out[j] = 0;
    sqlite3_result_text(ctx, reinterpret_cast<char*>(out), j, sqlite3_free);
}

// The SQLite function the call's entry names.
void fnSqliteOwn(sqlite3_context* ctx, int argc, sqlite3_value** argv) { runSqliteOwn(ctx, static_cast<const Fn*>(sqlite3_user_data(ctx))->name, argc, argv); }

// LIKE's comparison as regexp(pattern, text [, escape]) (the translation's REGEXP, where it cannot keep
// SQLite's own LIKE) and glob(pattern, text): SQLite's own comparison (sqlite3_strlike, sqlite3_strglob)
// for texts and numbers with no escape or an escape of one byte that is no wildcard; any other call (a
// blob, a pattern longer than the connection allows, any other escape) SQLite's own function.
template <bool glob>
void fnMatch(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const char* name = glob ? "glob" : "like";
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_BLOB) return runSqliteOwn(ctx, name, argc, argv);
    if (valueBytes(argv[0]) > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) return runSqliteOwn(ctx, name, argc, argv);
    unsigned escape = 0;
    if (argc == 3) {
        if (isNull(argv[2])) return sqlite3_result_null(ctx);
        const unsigned char* e = sqlite3_value_text(argv[2]);
        if (!e || sqlite3_value_bytes(argv[2]) != 1 || e[0] == 0 || e[0] >= 0x80 || e[0] == '%' || e[0] == '_') return runSqliteOwn(ctx, name, argc, argv);
        escape = e[0];
    }
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!pattern || !text) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, (glob ? sqlite3_strglob(pattern, text) : sqlite3_strlike(pattern, text, escape)) == 0);
}

// A function registered with its work: the call is refused before any of it is done when its work is
// beyond the bound, else it runs.
void fnBounded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const Fn& f = *static_cast<const Fn*>(sqlite3_user_data(ctx));
    const qint64 bound = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    const qint64 work = f.work(argc, argv, bound);
    if (work == kBeyondValue) return sqlite3_result_error_toobig(ctx);
    if (work >= kLongCallWork && work > kWorkPerValueByte * bound) return refuseWork(ctx, f.shown ? f.shown : f.name);
    if (innermostDeadline && (work >= kLongCallWork || --callsUntilClock <= 0)) {
        callsUntilClock = kCallsPerClock;
        if (stopAtDeadline(ctx)) return;
    }
    f.fn(ctx, argc, argv);
}

#ifdef BELQ_HAVE_PINYIN_CORE
void fnGetPy(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string r = pindrel_initials_utf8(std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(argv[0]))));
    sqlite3_result_text(ctx, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}
#endif

// ---------------------------------------------------------------------------------------------------
// ALTER TABLE ... ADD [CONSTRAINT x] DEFAULT expr FOR column: SQLite keeps defaults in the CREATE TABLE
// text, so the column's definition there gets the new default (a change that leaves the stored rows
// as they are).

// Words of SQLite's own text (AUTOINCREMENT, ...) must come back as they are, never quoted.
void toRaw(detail::Seq& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        detail::Node& n = s[i];
        const bool call = i + 1 < s.size() && s[i + 1].kind == detail::Kind::Group;
        if (n.kind == detail::Kind::Word && !call) n.kind = detail::Kind::Raw;
        if (n.kind == detail::Kind::Group) toRaw(n.kids);
    }
}

bool withDefault(const QString& createSql, const QString& column, const QString& expr, QString* out, QString* err) {
    using namespace detail;
    Seq flat, tree;
    if (!tokenize(createSql, flat, err) || !buildTree(flat, tree, err)) return false;
    toRaw(tree);
    Node* defs = nullptr;
    for (Node& n : tree)
        if (n.kind == Kind::Group) {
            defs = &n;
            break;
        }
    if (!defs) {
        *err = QStringLiteral("Unexpected table definition.");
        return false;
    }
    // split the definitions, find the column's
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t b = 0;
    for (size_t i = 0; i <= defs->kids.size(); ++i)
        if (i == defs->kids.size() || defs->kids[i].kind == Kind::Comma) {
            ranges.emplace_back(b, i);
            b = i + 1;
        }
    for (auto [from, to] : ranges) {
        if (from >= to) continue;
        const Node& first = defs->kids[from];
        if ((first.kind != Kind::Name && first.kind != Kind::Raw) || first.text.compare(column, Qt::CaseInsensitive) != 0) continue;
        Seq def(defs->kids.begin() + static_cast<long>(from), defs->kids.begin() + static_cast<long>(to));
        Seq kept;
        for (size_t i = 0; i < def.size(); ++i) {
            if (def[i].isWord("DEFAULT")) {
                size_t j = i + 1;
                if (j < def.size() && (def[j].isOp("-") || def[j].isOp("+"))) ++j;
                if (j < def.size()) ++j;
                i = j - 1;
                continue;
            }
            kept.push_back(def[i]);
        }
        kept.push_back(raw(QStringLiteral("DEFAULT ") + expr));
        Seq rebuilt(defs->kids.begin(), defs->kids.begin() + static_cast<long>(from));
        rebuilt.insert(rebuilt.end(), kept.begin(), kept.end());
        rebuilt.insert(rebuilt.end(), defs->kids.begin() + static_cast<long>(to), defs->kids.end());
        defs->kids = rebuilt;
        *out = sqlText(tree);
        return true;
    }
    *err = QStringLiteral("Invalid column name '%1'.").arg(column);
    return false;
}

int execSimple(sqlite3* db, const QString& sql, const QStringList& args, QString* err) {
    sqlite3_stmt* st = nullptr;
    const QByteArray q = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, q.constData(), static_cast<int>(q.size()), &st, nullptr);
    if (rc == SQLITE_OK) {
        std::vector<QByteArray> keep;
        for (int i = 0; i < args.size(); ++i) {
            keep.push_back(args[i].toUtf8());
            sqlite3_bind_text(st, i + 1, keep.back().constData(), static_cast<int>(keep.back().size()), SQLITE_TRANSIENT);
        }
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK && err) *err = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return rc;
}

void fnSetDefault(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const QString table = text(argv[0]), column = text(argv[1]), expr = text(argv[2]);
    sqlite3_stmt* st = nullptr;
    QString createSql, realName;
    if (sqlite3_prepare_v2(db, "SELECT sql, name FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE", -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray t = table.toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            createSql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            realName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        }
    }
    sqlite3_finalize(st);
    if (createSql.isEmpty()) return resultError(ctx, QStringLiteral("Invalid object name '%1'.").arg(table));
    {
        // The default goes into the stored table text: it must be one complete expression, nothing more.
        const QByteArray probe = (QStringLiteral("SELECT (") + expr + QStringLiteral(")")).toUtf8();
        const char* tail = nullptr;
        sqlite3_stmt* check = nullptr;
        const int rc = sqlite3_prepare_v2(db, probe.constData(), static_cast<int>(probe.size()), &check, &tail);
        bool single = rc == SQLITE_OK && check && sqlite3_column_count(check) == 1 && (!tail || QByteArray(tail).trimmed().isEmpty());
        sqlite3_finalize(check);
        detail::Seq tokens;
        int depth = 0;
        single = single && detail::tokenize(expr, tokens, nullptr);
        for (const detail::Node& t : tokens) {
            if (t.kind == detail::Kind::Group) depth += t.text == QLatin1String("(") ? 1 : -1;
            single = single && depth >= 0 && t.kind != detail::Kind::Semicolon && (t.kind != detail::Kind::Comma || depth > 0);
        }
        single = single && depth == 0;
        if (!single) return resultError(ctx, QStringLiteral("Incorrect default expression '%1'.").arg(expr.left(100)));
    }
    QString newSql, err;
    if (!withDefault(createSql, column, expr, &newSql, &err)) return resultError(ctx, err);
    int version = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    int old = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, -1, &old);
    sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
    int rc = execSimple(db, QStringLiteral("UPDATE sqlite_schema SET sql = ?1 WHERE type = 'table' AND name = ?2"), {newSql, realName}, &err);
    if (rc == SQLITE_OK) rc = execSimple(db, QStringLiteral("PRAGMA schema_version = %1").arg(version + 1), {}, &err);
    sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, old, nullptr);
    if (rc != SQLITE_OK) return resultError(ctx, err);
    sqlite3_result_int(ctx, 1);
}

const Fn* functionTable(size_t* count);

}  // namespace

bool registerFunctions(sqlite3* db) {
    size_t n = 0;
    const Fn* fns = functionTable(&n);
    for (size_t i = 0; i < n; ++i) {
        const Fn& f = fns[i];
        const int flags = SQLITE_UTF8 | (f.pure ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0) | (f.internal ? SQLITE_DIRECTONLY : 0);
        void* data = f.work ? const_cast<Fn*>(&f) : nullptr;
        if (sqlite3_create_function_v2(db, f.name, f.args, flags, data, f.work ? fnBounded : f.fn, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    }
    return true;
}

qint64 steadyMs() { return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

CallDeadline::CallDeadline(sqlite3* db, qint64 untilMs, bool* passed) : db_(db), untilMs_(untilMs), passed_(passed), outer_(innermostDeadline) {
    innermostDeadline = this;
}

CallDeadline::~CallDeadline() {
    // Ended in the order they began; one ended out of order is taken out where it stands.
    for (CallDeadline** at = &innermostDeadline; *at; at = &(*at)->outer_)
        if (*at == this) {
            *at = outer_;
            break;
        }
}

bool CallDeadline::passedOn(sqlite3* db) {
    for (const CallDeadline* d = innermostDeadline; d; d = d->outer_) {
        if (d->db_ != db) continue;
        if (steadyMs() <= d->untilMs_) return false;
        *d->passed_ = true;
        return true;
    }
    return false;
}

bool isDialectFunction(const char* name, bool* internal) {
    size_t n = 0;
    const Fn* fns = functionTable(&n);
    for (size_t i = 0; i < n; ++i)
        if (sqlite3_stricmp(fns[i].name, name) == 0) {
            if (internal) *internal = fns[i].internal;
            return true;
        }
    return false;
}

namespace {

const Fn* functionTable(size_t* count) {
    static const Fn fns[] = {
        {"getdate", 0, fnGetdate, false},
        {"datediff", 3, fnDatediff, true},
        {"dateadd", 3, fnDateadd, true},
        {"datepart", 2, fnDatepart, true},
        {"year", 1, fnPart<Unit::Year>, true},
        {"month", 1, fnPart<Unit::Month>, true},
        {"day", 1, fnPart<Unit::Day>, true},
        {"tsql_convert", 2, fnConvert, true},
        {"tsql_convert", 3, fnConvert, true},
        {"tsql_plus", 2, fnPlus, true},
        {"isnumeric", 1, fnIsnumeric, true},
        {"len", 1, fnLen, true},
        {"tsql_left", 2, fnLeft, true},
        {"tsql_right", 2, fnRight, true},
        {"substring", 3, fnSubstring, true},
        {"charindex", 2, fnCharindex, true, false, searchWork<1, 0>},
        {"charindex", 3, fnCharindex, true, false, searchWork<1, 0>},
        {"space", 1, fnSpace, true},
        {"replicate", 2, fnReplicate, true},
        // SQLite's own functions within the bound of one call's work (fnBounded)
        {"printf", -1, fnSqliteOwn, true, false, printfWork},
        {"format", -1, fnSqliteOwn, true, false, printfWork},
        // (these two reckon their work themselves, mayWork)
        {"instr", 2, fnInstr, true},
        {"replace", 3, fnReplace, true},
        {"trim", 2, fnSqliteOwn, true, false, searchWork<0, 1>},
        {"ltrim", 2, fnSqliteOwn, true, false, searchWork<0, 1>},
        {"rtrim", 2, fnSqliteOwn, true, false, searchWork<0, 1>},
        // LIKE stays SQLite's own (its planner's index use); what the translation cannot keep as LIKE it
        // writes as REGEXP
        {"regexp", 2, fnMatch<false>, true, false, patternWork<'%'>, "like"},
        {"regexp", 3, fnMatch<false>, true, false, patternWork<'%'>, "like"},
        {"glob", 2, fnMatch<true>, true, false, patternWork<'*'>},
#ifdef BELQ_HAVE_PINYIN_CORE
        {"fun_GetPY", 1, fnGetPy, true},
#endif
        {"tsql_set_default", 3, fnSetDefault, false, true},
    };
    *count = std::size(fns);
    return fns;
}

}  // namespace

}  // namespace belq::sql
