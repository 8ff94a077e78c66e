/*
 * Runs report SQL with values bound to ?1.., either as rows the caller can change or as a streamed
 * wire answer, and adjusts a packet's columns by name afterwards. It also decides whether a user
 * may see prices and costs. It works out partner and account balances at the start of a day:
 * snapshotBefore finds the last closed month, and each balance function adds the ledger rows dated
 * from the day after that month's end up to the day.
 */
#include "ReportKit.h"

#include "BillCatalogue.h"

#include "core/Session.h"
#include "posting/UserScope.h"

namespace belq::server::report {

// SQLite parameters start at 1, so binds[i] goes to ?(i+1): binds[0] binds ?1.
DataPacket runSql(sqlite3* db, const QString& sql, const std::vector<Variant>& binds) {
    Stmt st(db, sql);
    for (size_t i = 0; i < binds.size(); ++i) bindVariant(st.get(), int(i + 1), binds[i]);
    return stepToPacket(st.get());  // as values: the reports total, join and retype the rows they read
}

namespace {

// Binds the same way as runSql but hands the statement back, so answer() and rows() step the same
// bound query in their own ways.
Stmt bound(sqlite3* db, const Query& q) {
    Stmt st(db, q.sql);
    for (size_t i = 0; i < q.binds.size(); ++i) bindVariant(st.get(), int(i + 1), q.binds[i]);
    return st;
}

}  // namespace

std::shared_ptr<const wire::EncodedPacket> answer(sqlite3* db, const Query& q) { return stepToWire(bound(db, q).get(), false, &q.shape); }

// As values, for a caller that counts or reads the rows (the answer itself goes through answer()).
DataPacket rows(sqlite3* db, const Query& q) { return stepToShapedPacket(bound(db, q).get(), q.shape); }

// A column the packet lacks is skipped. figureSafeType may swap the requested type based on the
// field's name, and every row's value is converted to the type it returns.
void retype(DataPacket& p, const char* name, FieldType type, int size) {
    const int i = p.fieldIndex(QString::fromLatin1(name));
    if (i < 0) return;
    type = figureSafeType(p.fields[i].name, type);
    p.fields[i].type = type;
    p.fields[i].size = size;
    for (VariantList& row : p.rows) row[size_t(i)] = retypedValue(row[size_t(i)], type);
}

void retype(DataPacket& p, std::initializer_list<const char*> names, FieldType type, int size) {
    for (const char* n : names) retype(p, n, type, size);
}

// Sets the column to null in every row and keeps the column itself; a missing column changes
// nothing.
void blank(DataPacket& p, const char* name) {
    const int i = p.fieldIndex(QString::fromLatin1(name));
    if (i < 0) return;
    for (VariantList& row : p.rows) row[size_t(i)] = Variant();
}

void rename(DataPacket& p, const char* from, const char* to) {
    const int i = p.fieldIndex(QString::fromLatin1(from));
    if (i >= 0) p.fields[i].name = QString::fromLatin1(to);
}

// User IDX 1 and bill type 193 always pass. So do negative types and the Money family. Every other
// type is decided by billPricesSeen.
bool pricesVisible(sqlite3* db, const Identity& who, int billType) {
    if (who.userIdx == 1 || billType == 193) return true;
    // Money bills (and opening balances, of negative types) carry amounts, not prices: the report's own
    // right guards them.
    const bills::BillKind* k = bills::billKind(billType);
    if (billType < 0 || (k && k->family == bills::Family::Money)) return true;
    return billPricesSeen(db, who, billType);
}

// The database handle is unused: only user IDX 1 or the LookPrice flag grants costs.
bool costsVisible(sqlite3*, const Identity& who) { return who.userIdx == 1 || who.lookPrice; }

QString day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// A null argument gives an invalid date, and so does text that DateTimeValue cannot parse. Any
// other kind goes through its date-time value.
QDate dayOf(const Variant& v) {
    if (v.isNull()) return {};
    if (v.kind() == VariantKind::Text) {
        DateTimeValue dt;
        return DateTimeValue::fromText(v.toString(), &dt) ? dt.date() : QDate();
    }
    return v.toDateTime().toQDateTime().date();
}

// The comparison is on text, and it is strict: a month whose end falls on the day itself does not
// count. An ENDDATE that cannot be parsed gives the empty snapshot, the same as finding no month.
Snapshot snapshotBefore(sqlite3* db, const QDate& d) {
    Snapshot s;
    if (!d.isValid()) return s;
    Stmt st(db, QStringLiteral("SELECT YEARMONTH, ENDDATE FROM MonthClose WHERE ENDDATE < ?1 ORDER BY ENDDATE DESC LIMIT 1"));
    st.bind(1, day(d));
    if (!st.step()) return s;
    DateTimeValue dt;
    if (!DateTimeValue::fromText(st.text(1), &dt)) return s;
    s.yearMonth = int(st.int64(0));
    s.end = dt.date();
    return s;
}

QHash<int, PartnerBalance> partnerBalancesBefore(sqlite3* db, const QDate& d, int tradeId) {
    QHash<int, PartnerBalance> out;
    if (!d.isValid()) return out;
    const Snapshot s = snapshotBefore(db, d);
    if (s.yearMonth) {
        // Two statements: with tradeId 0 the "?2 = 0" term keeps every partner, and with any other
        // tradeId only that partner's row is read.
        Stmt st(db, tradeId ? QStringLiteral("SELECT TradeID, ReceBalance, PayBalance FROM main.RecePayMonth WHERE YEARMONTH = ?1 AND TradeID = ?2")
                            : QStringLiteral("SELECT TradeID, ReceBalance, PayBalance FROM main.RecePayMonth WHERE YEARMONTH = ?1 AND ?2 = 0"));
        st.bind(1, int64_t(s.yearMonth)).bind(2, int64_t(tradeId));
        while (st.step()) out[int(st.int64(0))] = {st.real(1), st.real(2)};
    }
    // One partner reads its own index range (TradeID, BillDate); "?3 = 0 OR ..." would scan the ledger.
    Stmt st(db, tradeId ? QStringLiteral("SELECT TradeID, total(ReceMoney), total(PayMoney) FROM main.RecePayLog WHERE TradeID = ?3 AND BillDate >= ?1 "
                                         "AND BillDate < ?2 GROUP BY TradeID")
                        : QStringLiteral("SELECT TradeID, total(ReceMoney), total(PayMoney) FROM main.RecePayLog WHERE BillDate >= ?1 AND BillDate < ?2 "
                                         "AND ?3 = 0 GROUP BY TradeID"));
    // ?2 is the day itself, so the ledger rows dated on that day are left out. The totals are
    // added to each partner's snapshot balance; a partner with only ledger rows starts from zero.
    st.bind(1, s.after()).bind(2, day(d)).bind(3, int64_t(tradeId));
    while (st.step()) {
        PartnerBalance& b = out[int(st.int64(0))];
        b.rece += st.real(1);
        b.pay += st.real(2);
    }
    return out;
}

QHash<int, double> accountBalancesBefore(sqlite3* db, const QDate& d, int accountId) {
    QHash<int, double> out;
    if (!d.isValid()) return out;
    const Snapshot s = snapshotBefore(db, d);
    if (s.yearMonth) {
        // The single form "?2 = 0 OR AccountID = ?2" covers both cases, one account or all of
        // them.
        Stmt st(db, QStringLiteral("SELECT AccountID, Balance FROM main.AccountMonth WHERE YEARMONTH = ?1 AND (?2 = 0 OR AccountID = ?2)"));
        st.bind(1, int64_t(s.yearMonth)).bind(2, int64_t(accountId));
        while (st.step()) out[int(st.int64(0))] = st.real(1);
    }
    Stmt st(db, QStringLiteral("SELECT AccountID, total(InMoney) - total(OutMoney) FROM main.AccountLog WHERE BillDate >= ?1 AND BillDate < ?2 "
                               "AND (?3 = 0 OR AccountID = ?3) GROUP BY AccountID"));
    st.bind(1, s.after()).bind(2, day(d)).bind(3, int64_t(accountId));
    while (st.step()) out[int(st.int64(0))] += st.real(1);
    return out;
}

}  // namespace belq::server::report

namespace belq::server::report {

// Scalar subquery over every RecePayLog row of the partner, rounded to 6 places. SQLite's total()
// gives 0.0 when there are no rows. tradeIdExpr is pasted in as SQL text, so it must be an
// expression and not a value.
QString partnerBalanceSql(bool receivable, const QString& tradeIdExpr) {
    return QStringLiteral("(SELECT round(total(%1), 6) FROM main.RecePayLog WHERE TradeID = %2)")
        .arg(receivable ? QStringLiteral("ReceMoney") : QStringLiteral("PayMoney"), tradeIdExpr);
}

}  // namespace belq::server::report
