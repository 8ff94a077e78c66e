#pragma once
// Shared pieces of every report the server computes: running report SQL with bound values, typing the
// answer's columns, the user's view of other users' bills and of prices, and the balances that the
// ledgers give at the start of a day (from the last month snapshot before it, plus the ledger rows
// after that snapshot).
//
// Dates: ledger and bill dates are stored as text "yyyy-MM-dd hh:mm:ss", so "before day D" is
// `BillDate < 'D'` and "on or before day D" is `BillDate < 'D+1'`.

#include "Variant.h"
#include "store/Packet.h"
#include "store/Store.h"

#include <QDate>
#include <QHash>

#include <memory>
#include <vector>

namespace belq::server {

struct Identity;
namespace posting {
struct BillType;
}

namespace report {

// Runs `sql` with ?1.. bound to `binds` and answers the rows.
DataPacket runSql(sqlite3* db, const QString& sql, const std::vector<Variant>& binds);

// A report's statement, the values bound to ?1.., and how its answer is typed. A command sends the
// answer as it steps (`answer`); `rows` gives the same rows as values to code that looks at them.
struct Query {
    QString sql;
    std::vector<Variant> binds;
    AnswerShape shape;
};
std::shared_ptr<const wire::EncodedPacket> answer(sqlite3* db, const Query& q);
DataPacket rows(sqlite3* db, const Query& q);

// Gives a column its type whatever its values were (sums of nothing, ids of missing rows); text
// columns get `size`. Date-time columns convert their stored text.
void retype(DataPacket& p, const char* name, FieldType type, int size = 0);
// Several columns at once.
void retype(DataPacket& p, std::initializer_list<const char*> names, FieldType type, int size = 0);
// Empties a column in every row (a figure the user may not see).
void blank(DataPacket& p, const char* name);
// Renames a column (when the window reads another name than the SQL answers).
void rename(DataPacket& p, const char* from, const char* to);

// True when the user may see prices and amounts of `billType` (STM_USRPRICE; the super user always).
// Money bills and the bill types without a price column: the super user, or a user with LookPrice.
bool pricesVisible(sqlite3* db, const Identity& who, int billType);
// True when the user may see costs and profits (the purchase-price column of STM_USRPRICE).
bool costsVisible(sqlite3* db, const Identity& who);

// "yyyy-MM-dd" of a date.
QString day(const QDate& d);
// The day of a date-time argument (invalid: none given).
QDate dayOf(const Variant& v);

// The last month snapshot whose end lies before `day` (YEARMONTH 0 and an invalid end when none).
struct Snapshot {
    int yearMonth = 0;
    QDate end;
    // The first ledger day the snapshot does not cover ("" when there is no snapshot).
    QString after() const { return end.isValid() ? day(end.addDays(1)) : QString(); }
};
Snapshot snapshotBefore(sqlite3* db, const QDate& day);

// Receivable (ReceMoney) and payable (PayMoney) of every partner with a ledger row before `day`:
// the snapshot's balances plus the ledger rows from the snapshot's end to the day. Invalid `day`:
// nothing. Opening balances are ledger rows (negative bill types) once audited.
// A balance is a fact of its partner or account, whoever made the bills: these and partnerBalanceSql
// read the whole ledgers (main.T), so a narrowed call may use them only in a row that declares
// `fullTables` (core/Command.h), and answers only the partners or accounts the caller's views show.
struct PartnerBalance {
    double rece = 0, pay = 0;
};
QHash<int, PartnerBalance> partnerBalancesBefore(sqlite3* db, const QDate& day, int tradeId = 0);
// The balance of every money account before `day` (in - out), the same way.
QHash<int, double> accountBalancesBefore(sqlite3* db, const QDate& day, int accountId = 0);

// The lines of one goods bill type with their header, one row per line; the columns every report
// and condition may name: hidx (bill IDX), btype, BillNumber, BillDate, unitIdx, UnitCode, UnitName,
// stmIdx, STMNAM, stmInIdx, InSTMNAM, goodsIdx, GoodCode, GoodName, GoodSpec, GoodUnit, sortCode,
// batchIdx, Batch, qty, price, amount (after discount, as stored), net (the line's net amount: lineNet of
// amount, what every report that shows or totals lines counts), dept, oper (salesman), maker, auditor, audit,
// void, hc (ishongchong), subIdx (line IDX), cost (the unit cost stored at audit times the quantity; 0
// for a type that stores none), favour (the header's rebate, on every line of the bill; 0 for a type
// without one: a whole bill counts belq_money(sum of amount, its favour), what its ledger row books). A reversing bill's lines carry negated quantities and
// amounts, so sums over the audited, not void lines net reversals out. `uses`, when given, is the text of what the statement reads of the rows (its select
// list, grouping, order and conditions): the partner, warehouse and goods names are joined only where it names them (a name it does not name is NULL), so that
// a report by goods reads no partner and a report by partner no goods. `wholeBills`: every line of each bill the caller's header view shows, whatever its goods
// (the figures of a bill are the bill's; the goods' names stay NULL), read from the full lines table, so only in a row that declares `fullTables`.
QString billLineSource(const posting::BillType& t, const QString& uses = QString(), bool wholeBills = false);
// A line's net amount, as SQL over its amount after discount: rounded to money (belq_money, the books'
// one rounding). Every view of lines (by goods, detail, gross profit, rankings, a ledger's lines) counts a
// line with it, so that the lines of one goods add up alike wherever they are totalled; a whole bill
// counts what it books instead (belq_money of its stored amounts, its rebate).
QString lineNet(const QString& amount);
// Whether the caller's views show the bill of type `type` and IDX `bill` (SQL over both), as SQL: a
// movement or ledger row read whole (`main.T`) names its bill only where this holds.
QString billSeen(const QString& type, const QString& bill);
// The header's rebate of a bill of type `t` whose header is `alias`, as SQL (0.0 for a type without one).
QString rebate(const posting::BillType& t, const char* alias);

// The lines gross profit is computed from: the audited, not void lines of the sales bills (btype 14)
// and of the sales returns (btype 16), with the columns of billLineSource; for a return qty, amount
// and cost are negated, so that any sum nets sales, returns and red reversals. Gross profit is
// amount - cost (amount is the line's net amount, lineNet; cost the unit cost stored at audit times
// the quantity, rounded alike), so that every grouping of the lines adds up to the same totals. A view of whole bills (by bill, partner or salesman) takes each
// bill's amount as its ledger row does instead: belq_money(the sum of its lines' unrounded amounts (`billShare`, signed as `amount`), its rebate (`favour`,
// signed alike)). `wholeBills`: every line of each bill the caller's views show, as billLineSource's, for the views that count whole bills (no goods named).
QString profitLineSource(bool wholeBills = false);

}  // namespace report
}  // namespace belq::server

// ---- Partner ledgers (receivables and payables)
namespace belq::server::report {

// The one balance rule of every partner figure (lists, pickers, balances, ledgers, summaries): a
// partner's receivable (payable) is the sum of its RecePayLog rows, that is the posted sales,
// purchases, returns, receipts, payments and adjustments, plus its opening balance once audited (the
// audit writes the row, dated 1900-01-01). An opening balance not yet audited is a draft, like an
// unaudited bill, and counts nowhere; month snapshots, settlements and reports read the same rows.
// `tradeIdExpr` is the SQL naming the partner (e.g. "T.IDX").
QString partnerBalanceSql(bool receivable, const QString& tradeIdExpr);

}  // namespace belq::server::report
