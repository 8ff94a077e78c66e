#pragma once
// The posting engine: the generic save of a goods bill, and its audit, red reversal and order stop,
// driven by the rows of BillTypes.h. Every routine runs inside the caller's immediate transaction and
// throws DbError or answers false with a text; the caller rolls back on either.
//
// An audit checks the state (saved, not audited, not void, not stopped), the books (opened, the bill
// date on or after the opening day, not in a closed month), then turns the bill into stock moves,
// refuses a move that would make stock negative unless the account set allows negative stock, and one
// that would make a batch negative in every setting (answering TStockShortageRow rows, a batch's named
// by its goods and batch number), and applies each move in line order:
//   BEIM_STOINFOR quantity and moving-average cost (per goods and warehouse when the account set costs
//   per warehouse, else per goods across its warehouses), DEIM_INPRICETAB batches of goods costed by
//   batch (an incoming line opens a batch, an outgoing line draws on its batch at the batch's price),
//   one StorLog row per move (InOutType 1 in, 2 out, 3 revaluation: one per stock row whose value it
//   changes, none where the value stays; the unit cost of the move), the unit cost on the line where the
//   bill type keeps one, and a line priced at the cost its prices and amount (BillType::costLine).
// Then the open quantities of the quoted lines, one RecePayLog row for the partner's receivable or
// payable, and AUDIT with the auditor.
// A red reversal writes the reversing bill (ishongchong 2, quantities and amounts negated, hcidx both
// ways, the original becomes 1) and makes the books those of a shop where the original was never
// posted: its ledger rows mirror the original's exactly (quantities, amounts, batches), both marked
// undone, and every later move on the stock rows the original touched, and on the rows those moves fed,
// is booked again by the audit's own arithmetic (Recost.h), the lines' and headers' costs with it. Its
// money rows mirror the original's. A bill of a closed month is refused (it would change that month),
// but a stock transfer, whose goods go back by a transfer of today; a re-costing that would change a
// move of a closed month is refused, naming the month.

#include "BillTypes.h"

#include "Variant.h"
#include "core/Session.h"
#include "store/Store.h"

#include <QDate>
#include <QDateTime>

namespace belq::server::posting {

// The account set's switches (system database, DEIM_SYSACT).
struct Settings {
    bool booksOpen = false;
    QDate openDay;
    bool perWarehouse = false;   // isFenCang
    bool allowNegative = false;  // isDOWNZROE
};
Settings accountSettings(sqlite3* sys, int accountIdx);

struct Outcome {
    QString error;          // the refusal text; empty with shortage rows
    bool shortage = false;  // refused because stock would go short: `rows` holds TStockShortageRow rows
    DataPacket rows;
    int64_t idx = 0;  // the reversing bill of a red reversal
};

// The generic save of every goods bill. `idx` in: the bill's IDX when the header delta is empty; out:
// the saved bill's IDX.
// Money bills come through the same save with a third delta of settled rows (receipt, payment).
bool saveBill(sqlite3* db, const Identity& who, int type, const Variant& header, const Variant& lines, int64_t* idx, QString* error,
              const Variant& settled = Variant());

bool auditBill(sqlite3* db, const Settings& s, const Identity& who, const BillType& t, int64_t idx, const Variant& costRows, Outcome* out);
bool reverseBill(sqlite3* db, const Settings& s, const Identity& who, const BillType& t, int64_t idx, const QDate& today, Outcome* out);
// The money bills' audit and red reversal (BillTypes.h, MoneyBill). An audit re-checks, under the
// write lock it runs in, that no settled row takes more than its bill's open amount, so two bills
// settling one sale at once cannot both take the same amount.
bool auditMoneyBill(sqlite3* db, const Settings& s, const Identity& who, const BillType& t, int64_t idx, Outcome* out);
bool reverseMoneyBill(sqlite3* db, const Settings& s, const Identity& who, const BillType& t, int64_t idx, const QDate& today, Outcome* out);
// The open amount (WJJE) of an audited bill of a settled type: its amount in RecePayLog less what the
// audited settled rows of other bills took (0 for a bill not audited, void or reversed). `exceptBill`
// leaves one money bill's own rows out.
double openAmount(sqlite3* db, const MoneyBill& m, int settledType, int64_t settledIdx, int64_t exceptBill = -1);
// The bill type whose money side `m` is.
const BillType* moneyBillOwner(const MoneyBill& m);

bool stopOrder(sqlite3* db, const Identity& who, const BillType& t, int64_t idx, Outcome* out);

// The index of the lines delta's MAINTABLEIDX field. A delta without one gets it appended, empty in
// every row, so that the caller can tie each new line to its header.
int mainTableField(DeltaPacket& d);

// The header totals that sum a bill's lines (the catalogue's `totals`), from the lines as stored now.
void keepLineTotals(sqlite3* db, const BillType& t, int64_t bill);
// Writes what a move of bill line `line` booked where the line keeps it: its unit cost (the type's
// costColumn) and, on a line priced at the cost (costLine), its prices and amount, taken from the move
// out of the sending warehouse of a transfer. True where the line's amount was written (its bill's
// header totals are then to be kept again).
bool writeLineCost(StmtCache& sql, const BillType& t, int64_t line, int inout, double price, double amount);

// Whether a reversing bill carries the column (upper-case name) negated: its quantities and amounts (a
// header's cost total too).
bool negatedOnReversal(const QString& upperName, bool header);

// Whether the day lies in a closed month (on or before the end of the last month in MonthClose).
bool inClosedMonth(sqlite3* db, const QDate& day);

// The header select of a bill with its display columns (ProvideName, STMNAME) for QSYSTGetDataByBtAndId;
// "SELECT * FROM <header>" for other bill types. ?1 binds the IDX.
// `forPrint`: the header a bill prints from. A money bill's header names people and partners by key
// only, so it gets the names its print styles show: the maker and the auditor (BillMan, AuditMan, the
// users' names), the partner (UnitName) and, for a bill that settles others, those bills (SettledBills,
// bound as ?2: settledBillsText).
QString headerSelect(int type, const QString& header, bool forPrint = false);
// The bills a receipt or payment settles, as its print shows them: each settled bill's number and the
// amount settled now, in the order of the rows ("XSKD202612150001 950.00；…"); empty for a bill of
// another type or one that settles nothing.
QString settledBillsText(sqlite3* db, int type, int64_t idx);

}  // namespace belq::server::posting
