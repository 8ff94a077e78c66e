#pragma once
// Query-server methods of printing and the bill reference chain.

#include "QueryMethods.h"

namespace belq::server {

// GetBillRelation(account set, database, user, kind, bill type, bill IDX, var packet, var flag): kind 1
// the bills the bill was made from, kind 2 the bills made from it. Rows: IDX, BillTypeIDX, BillType,
// BillNumber, BillDate, Audit, isCancle, isStop, ordered by BillNumber.
void queryGetBillRelation(QueryContext& c);

// SaveReport(database, packet, var flag): stores ReportFile of each packet row into the Report row
// of the row's ID (the session's own account set only).
void querySaveReport(QueryContext& c);

}  // namespace belq::server
