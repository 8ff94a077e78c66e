#pragma once
// What the server adds to an account set for its lists and summaries (made when it opens one made by an
// older build, see upgradeAccountSet in Upgrade.h).
//
// Totals of the goods lists kept as the data changes, so that the first page of a goods search can
// carry the count and the stock of the whole search without reading every goods and stock row.
//
// - GoodsTotals: per category (SORTIDX, -1 for none), stop flag and warehouse (STMIDX; 0 = every
//   warehouse) the number of goods (on the STMIDX 0 rows) and their stock. Triggers on BEIM_GOODS and
//   BEIM_STOINFOR keep it: a goods counts once under its category and stop flag, each stock row adds
//   its STORAGENUMBER under its warehouse and under 0. A stock row of a goods that does not exist
//   counts nowhere, as in a join of the two tables.
// - GoodsText: a trigram index of the searchable text columns of BEIM_GOODS (external content, kept
//   by triggers), which narrows a "contains" search to the goods that can match before the search's
//   own LIKE decides.
//
// ensureGoodsTotals creates both with their triggers on an account set that lacks them (one made by
// an older build) and fills them from the rows already there, in one transaction; an account set
// still being created (no goods tables yet) is left alone.
#include <sqlite3.h>

#include <QString>

namespace belq::server {

void ensureGoodsTotals(sqlite3* db);
bool hasGoodsTotals(sqlite3* db);

// The stock ledger's index by day that holds the columns of the stock summaries (IX_StorLog_DateMove),
// in place of the older one on the day alone: a month's summary reads that month's index entries and
// nothing else, however long the history before it. Made on an account set of an older build.
constexpr const char* kStockDateIndex = "IX_StorLog_DateMove";
void ensureStockDateIndex(sqlite3* db);
bool hasStockDateIndex(sqlite3* db);


// The full-text query of GoodsText that finds every goods whose `column` contains `text` (a superset
// of what LIKE finds: the index folds letter case more widely); empty when the index cannot narrow
// this search (fewer than three characters).
QString goodsTextMatch(const char* column, const QString& text);

}  // namespace belq::server
