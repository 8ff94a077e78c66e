#pragma once
// The paged goods search of the query server object: the goods picker (mode 1) and the goods list
// (mode 2).

#include "QueryMethods.h"

namespace belq::server {

// QuerySelectGood(mode, database, user, system user, partner or list kind, warehouse, condition, var
// paging key, var packet, var flag, var total count, var total quantity, page size, flag).
//
// - Mode 1 (picker): argument 4 is the bill's partner (below 1: none), whose last prices and discounts
//   per price kind come with each row; argument 5 the bill's warehouse (below 1: all), whose stock
//   comes as StmStorageNum beside the total FACTSTORAGE. Stopped goods are left out unless the last
//   flag is set.
// - Mode 2 (list): argument 4 is the list's kind: 0 all goods, 1 a category, 2 a text search, 4 the
//   stopped goods; for 1 and 2 the last flag lets stopped goods in.
// - The condition is the structured text of GoodsFilter.h; anything else is refused.
// - Pages are ordered by goods code; the paging key is opaque: empty for the first page, and the
//   server's value afterwards gives the rows after those already sent. Page size 0 sends all the rows
//   that remain. The totals (rows and stock of the whole search) come with the first page.
// - Without the session user's cost-price visibility the cost columns (MOVEPRICE) are left out.
// The database and the user must be the session's; identity and visibility come from the session.
void querySelectGood(QueryContext& c);

}  // namespace belq::server
