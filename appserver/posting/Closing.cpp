// Month closing, taking back the last closing and the year-end closing. What each does: Closing.h.
#include "Closing.h"

#include "Posting.h"

#include "core/Command.h"

#include <QDate>
#include <QDateTime>

namespace belq::server {

namespace {

// The rights object that all three closing commands in the table below are checked against.
constexpr int roMonthBalance = 225;

// Dates are bound and compared as yyyy-MM-dd text, so text order is date order. Stored end dates
// append " 00:00:00".
QString day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Takes a DateTime argument, or text that DateTimeValue can parse. A null or unparsable argument
// gives an invalid date, which closeTo refuses.
QDate dateOf(const Variant& v) {
    if (v.kind() == VariantKind::DateTime) return v.toDateTime().toQDateTime().date();
    DateTimeValue dt;
    if (!v.isNull() && DateTimeValue::fromText(v.toString(), &dt)) return dt.date();
    return {};
}

QDate textDate(const QString& t) {
    DateTimeValue dt;
    return DateTimeValue::fromText(t, &dt) ? dt.date() : QDate();
}

// The end day of the last month closing (invalid when none).
QDate lastClosing(sqlite3* db) {
    // ENDDATE is written as "yyyy-MM-dd 00:00:00" text, so a text sort puts the latest closing
    // first. A null or unreadable value counts as no closing.
    Stmt st(db, QStringLiteral("SELECT ENDDATE FROM MonthClose ORDER BY ENDDATE DESC LIMIT 1"));
    return st.step() && !st.isNull(0) ? textDate(st.text(0)) : QDate();
}

// The last day a year-end closing covers (invalid when none).
QDate lastYearEnd(sqlite3* db) {
    Stmt st(db, QStringLiteral("SELECT max(YEARNO) FROM YearClose"));
    // A year-end row records only its year, so the covered day is 31 December of the highest
    // YEARNO.
    return st.step() && !st.isNull(0) ? QDate(int(st.int64(0)), 12, 31) : QDate();
}

// Closes the books up to the end of `end`: the MonthClose row and the three snapshots, in the caller's
// transaction.
bool closeTo(sqlite3* db, const posting::Settings& s, const QDate& end, const QString& user, QString* error) {
    // The refusals come in this order: books not opened, invalid date, a date not before today, a
    // date before the opening day, a date not after the last closing.
    if (!s.booksOpen) return *error = QStringLiteral("系统未开帐，请先开帐!"), false;
    if (!end.isValid()) return *error = QStringLiteral("月结日期无效"), false;
    if (end >= QDate::currentDate()) return *error = QStringLiteral("请选择今天以前的日期月结！"), false;
    if (s.openDay.isValid() && end < s.openDay) return *error = QStringLiteral("月结日期不能在开帐日期%1以前！").arg(day(s.openDay)), false;
    const QDate last = lastClosing(db);
    if (last.isValid() && end <= last) return *error = QStringLiteral("%1以前已经月结！").arg(day(last)), false;
    // The closing's key: an end of 31 March 2024 gives 202403, the value every snapshot row and
    // the take-back use.
    const int64_t ym = end.year() * 100 + end.month();
    // One closing per calendar month. With the last closing ending on 15 March 2024, an end of 31
    // March is refused until that closing is taken back.
    if (last.isValid() && last.year() * 100 + last.month() == ym)
        return *error = QStringLiteral("%1年%2月已经月结，请先反月结！").arg(end.year()).arg(end.month()), false;
    // The span starts the day after the last closing. The first closing starts on the opening day,
    // or on the first of the end's month when there is no opening day.
    const QDate begin = last.isValid() ? last.addDays(1) : (s.openDay.isValid() ? s.openDay : QDate(end.year(), end.month(), 1));
    exec(db, QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE, CLOSEPSN, CLOSEDATE) VALUES (?1, ?2, ?3, ?4, ?5)"), ym, day(begin),
         QString(day(end) + QStringLiteral(" 00:00:00")), user, nowText());
    // Ledger rows dated before the next day belong to the closed span (dates are kept as text).
    const QString before = day(end.addDays(1));
    // Quantity counts in (1) minus out (2) and ignores revaluations (3), while value also adds
    // their Amount. The unit cost is value / quantity to 12 places, or 0 when |quantity| is at
    // most 0.0000005.
    exec(db,
         QStringLiteral("INSERT INTO StorMonth (YEARMONTH, GoodID, StmID, Number, Amount, CostPrice) "
                        "SELECT ?1, GoodID, StmID, q, a, CASE WHEN abs(q) > 0.0000005 THEN round(a / q, 12) ELSE 0 END FROM ("
                        " SELECT GoodID, StmID,"
                        "  round(total(CASE InOutType WHEN 1 THEN Number WHEN 2 THEN -Number ELSE 0 END), 6) AS q,"
                        "  round(total(CASE InOutType WHEN 1 THEN Amount WHEN 2 THEN -Amount ELSE Amount END), 6) AS a"
                        " FROM StorLog WHERE BillDate < ?2 GROUP BY GoodID, StmID)"),
         ym, before);
    exec(db,
         QStringLiteral("INSERT INTO RecePayMonth (YEARMONTH, TradeID, ReceBalance, PayBalance) "
                        "SELECT ?1, TradeID, round(total(ReceMoney), 6), round(total(PayMoney), 6) FROM RecePayLog "
                        "WHERE BillDate < ?2 GROUP BY TradeID"),
         ym, before);
    exec(db,
         QStringLiteral("INSERT INTO AccountMonth (YEARMONTH, AccountID, Balance) "
                        "SELECT ?1, AccountID, round(total(InMoney) - total(OutMoney), 6) FROM AccountLog "
                        "WHERE BillDate < ?2 GROUP BY AccountID"),
         ym, before);
    return true;
}

// An argument 0 of 0 stands for the session's own account set; any other value must equal it.
bool sameAccount(CommandContext& c) { return c.args[0].toInt() == 0 || c.args[0].toInt() == c.who.accountIdx; }

// UTwoDeltaDataAndOutInt(account set, not read, end date, user name, delta, delta, var integer (out:
// the closed month as yyyymm), var ok, var error, command).
bool monthBalance(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    if (!sameAccount(c)) return c.fail(QStringLiteral("帐套不符"));
    const QDate end = dateOf(c.args[2]);
    QString error;
    if (!closeTo(c.accountDb(), posting::accountSettings(c.pool.system(), c.who.accountIdx), end, c.who.userName, &error)) return c.fail(error);
    // The closed month goes back in argument 6 as yyyymm, and the error text in argument 8 is
    // cleared.
    c.args[6] = Variant(int32_t(end.year() * 100 + end.month()));
    c.args[8] = Variant();
    return true;
}

// UDeltaData(account set, user name, var value, var ok, var error, command): takes back the last month
// closing and its snapshots.
bool unbalanceMonth(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    if (!sameAccount(c)) return c.fail(QStringLiteral("帐套不符"));
    sqlite3* db = c.accountDb();
    int64_t ym = 0;
    QDate end;
    {
        // Only the latest closing can be taken back; with no closing at all the command is
        // refused.
        Stmt st(db, QStringLiteral("SELECT YEARMONTH, ENDDATE FROM MonthClose ORDER BY ENDDATE DESC LIMIT 1"));
        if (!st.step()) return c.fail(QStringLiteral("没有已月结的月份！"));
        ym = st.int64(0);
        end = textDate(st.text(1));
    }
    const QDate yearEnd = lastYearEnd(db);
    // An unreadable end date skips this check. Otherwise a closing on or before the last closed
    // year's 31 December stays.
    if (yearEnd.isValid() && end.isValid() && end <= yearEnd) return c.fail(QStringLiteral("%1年已经年结，不能反月结！").arg(yearEnd.year()));
    // closeTo allows one closing per calendar month, so deleting by YEARMONTH removes that
    // closing's snapshots and its row.
    for (const char* table : {"StorMonth", "RecePayMonth", "AccountMonth", "MonthClose"}) {
        exec(db, QStringLiteral("DELETE FROM %1 WHERE YEARMONTH = ?1").arg(QLatin1String(table)), ym);
    }
    return true;
}

// UDeltaData(account set, user name, var value, var ok, var error, command): the year-end closing.
bool yearBalance(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    if (!sameAccount(c)) return c.fail(QStringLiteral("帐套不符"));
    sqlite3* db = c.accountDb();
    const posting::Settings s = posting::accountSettings(c.pool.system(), c.who.accountIdx);
    if (!s.booksOpen) return c.fail(QStringLiteral("系统未开帐，请先开帐!"));
    const QDate lastYear = lastYearEnd(db);
    // The year to close is the one after the last closed year, else the opening day's year, else
    // last calendar year.
    const int year = lastYear.isValid() ? lastYear.year() + 1 : (s.openDay.isValid() ? s.openDay.year() : QDate::currentDate().year() - 1);
    const QDate end(year, 12, 31);
    // For example, 2023 can be closed from 1 January 2024 on.
    if (end >= QDate::currentDate()) return c.fail(QStringLiteral("%1年尚未结束，不能年结！").arg(year));
    const QDate last = lastClosing(db);
    // Closes the unclosed months up to 31 December in one step. closeTo's rules still apply, so an
    // earlier closing in that same December is refused until it is taken back.
    if (!last.isValid() || last < end) {
        QString error;
        if (!closeTo(db, s, end, c.who.userName, &error)) return c.fail(error);
    } else if (last > end) {
        if (!exists(db, QStringLiteral("SELECT 1 FROM MonthClose WHERE ENDDATE >= ?1 AND ENDDATE < ?2"), day(end), day(end.addDays(1))))
            return c.fail(QStringLiteral("%1年12月31日没有月结，请先反月结到该日以前！").arg(year));
    }
    // When the last closing ends exactly on 31 December, neither branch runs and only this row is
    // written.
    exec(db, QStringLiteral("INSERT INTO YearClose (YEARNO, ENDDATE, CLOSEPSN, CLOSEDATE) VALUES (?1, ?2, ?3, ?4)"), int64_t(year),
         day(end) + QStringLiteral(" 00:00:00"), c.who.userName, nowText());
    return true;
}

// Shared by all three commands: each writes figures of the whole account set.
constexpr Reach kClosingReach = writingPast(unscoped("month and year closing post the whole account set under the closing right"),
                                            "a close carries every partner's, account's and goods' figures into the next period");

// Each row gives the command name, transport method, write access, rights object, handler and
// account scope.
constexpr CommandDef kClosingCommands[] = {
    {"UACNTMONTHBALANCE", "UTwoDeltaDataAndOutInt", Access::Write, roMonthBalance, 1, &monthBalance, Scope::Account, kClosingReach},
    {"UACNTUNBALANMONTH", "UDeltaData", Access::Write, roMonthBalance, 1, &unbalanceMonth, Scope::Account, kClosingReach},
    {"UACNTSYSYEARBALANCE", "UDeltaData", Access::Write, roMonthBalance, 1, &yearBalance, Scope::Account, kClosingReach},
};

}  // namespace

void registerClosing(CommandRegistry& r) { r.add(kClosingCommands); }

}  // namespace belq::server
