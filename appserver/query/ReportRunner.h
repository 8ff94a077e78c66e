#pragma once
// The numbered journal reports: one table of report numbers and one runner that computes any of them
// from the bills.
//
// QueryReport(account set, database, user, SYS, LOOKOTHERBILL, report number, var packet, var flag):
// the lead must be the session's; SYS and LOOKOTHERBILL are read from the session, the arguments are
// ignored. In: the condition packet (ID, isUse, FieldName, ShowName, QueryType, QueryTypeStr, QueryVal1,
// QueryVal2, QueryStr). Out: the report's rows, or the refusal text with the flag false.
//
// What each kind of report answers (field names as the stored grid layouts name them):
//   by trade unit   IDX (partner), UnitCode, UnitName, NUMBER, SUMMONEY
//   by bill number  IDX (bill), BillTypeIDX, BillNumber, BillDate, UnitName, STMNAM, NUMBER, SUMMONEY, ishongchong
//   by goods        IDX (goods), GoodCode, GoodName, GoodSpec, GoodUnit, NUMBER, SUMMONEY
//   by warehouse    IDX (warehouse), STMNAM, StmName, NUMBER, SUMMONEY
//   detail          IDX (bill), BillTypeIDX, BillNumber, BillDate, UnitName, STMNAM, InSTMNAM, GoodCode, GoodName,
//                   GoodSpec, GoodUnit, Batch, NUMBER, UNITPRICE, SUMMONEY, ishongchong
//   journal (193) and pending (210): IDX, BillTypeIDX, billtype (the bill type's name), BillNumber, BillDate,
//                   UnitName, STMNAM, SUMMONEY, BillMan, AuditMan, memo, AUDIT, ISCANCLE, ishongchong
//   batch summary (899): IDX (goods), GoodCode, GoodName, GoodSpec, StmID, StmName, STMNAM, BatchID,
//                   BatchCode, Batch, NUMBER (stock of the batch), UNITPRICE, SUMMONEY
//   batch detail (898): the moves of the batches: IDX (bill), BillTypeIDX, BillNumber, BillDate, GoodCode,
//                   GoodName, GoodSpec, STMNAM, Batch, NUMBER and SUMMONEY (both negative going out), UNITPRICE;
//                   every move of a goods and warehouse the caller's views show, so that a batch's moves add
//                   up to its stock in 899; a move of a bill his views do not show has no number, IDX 0
//                   and subIdx 0
//
// The goods families count audited, not void bills; the journal every bill that is not void unless the
// bill-state row asks otherwise (0 all, 1 audited, 2 void, 3 reversed, 4 reversing); the pending bills are
// those neither audited nor void. Condition rows: 1 date range, 2 trade unit, 3 warehouse (the out- or
// in-warehouse of the bill), 4 goods category (the category and its sub-categories), 5 goods, 6 bill
// types (a comma list of type numbers), 7 bill state, 10 department, 11 salesman, 12 bill maker,
// 13 auditor, 15 receiving warehouse, 16 batch; rows of ID 100 and more filter the report's own columns
// with the operators the dialog offers. Every value is bound; a column row naming a field the report
// does not answer is refused. Without LOOKOTHERBILL a user sees only the bills he made. A total by bill,
// partner or warehouse counts a bill with what it books when the conditions take all of its lines, and
// the net amounts of the lines they take otherwise; lines count with their net amount (report::lineNet). Prices and
// amounts are empty for a user who may not see the prices of the report's bill type.

#include "QueryMethods.h"
#include "ReportKit.h"

namespace belq::server {

struct ReportDef {
    int number;
    int billType;  // the bill type the report reads (193, 210, 898, 899: itself)
    enum Kind { ByUnit, ByBill, ByGoods, ByWarehouse, Detail, Journal, Pending, BatchSummary, BatchDetail } kind;
};

// The report of a number, or null.
const ReportDef* reportDef(int number);
const ReportDef* reportDefs(int* count);

// Report `number` over `conditions` for the user: its statement, the values bound to ?1.., and how its
// answer is typed (the shape reads the session's price rights as rows go by, so `db` and `who` must
// outlive it). Throws DbError on a refusal. The view right is checked on `rightsObject` (0: the report
// number).
report::Query reportQuery(sqlite3* db, const Identity& who, int number, const DataPacket* conditions, int rightsObject = 0);

void queryQueryReport(QueryContext& c);

}  // namespace belq::server
