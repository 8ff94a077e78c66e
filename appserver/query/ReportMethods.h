#pragma once
// Query-server methods of printing and the bill reference chain.

#include "QueryMethods.h"

namespace belq::server {

// GetBillRelation(account set, database, user, kind, bill type, bill IDX, var packet, var flag): kind 1
// the bills the bill was made from, kind 2 the bills made from it. Rows: IDX, BillTypeIDX, BillType,
// BillNumber, BillDate, Audit, isCancle, isStop, ordered by BillNumber.
void queryGetBillRelation(QueryContext& c);

// SaveReport(var database, packet, var flag): stores ReportFile of each packet row into the Report row
// of the row's ID (the session's own account set only), with the print-setup right of the layout's
// group and within the bounds of a layout (store/FreeSqlPolicy.h); a refusal with a reason answers
// the reason in place of the database name.
void querySaveReport(QueryContext& c);

}  // namespace belq::server
