#pragma once
// GetBillGood: the bills and lines a new bill may quote, with their open quantities.

namespace belq::server {

struct QueryContext;

// GetBillGood(account set, database, user, partner, warehouse, quote kind, begin, end, var bills
// (in: 0 for every bill, or one bill's IDX), var lines, var flag).
void queryGetBillGood(QueryContext& c);

}  // namespace belq::server
