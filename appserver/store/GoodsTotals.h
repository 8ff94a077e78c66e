#pragma once
// What the server keeps in an account set for its lists and summaries. Their declarations are in the
// schema description (data/AccountSchema.txt): the server makes them on an account set that lacks them
// (makeDeclarations in Upgrade.h) and fills them here from the rows already there; their triggers keep
// them after that.
//
// - GoodsTotals: per category, stop flag and warehouse the number of goods and their stock, so that the
//   first page of a goods search can carry the count and the stock of the whole search without reading
//   every goods and stock row.
// - GoodsText: a trigram index of the searchable text columns of BEIM_GOODS (external content), which
//   narrows a "contains" search to the goods that can match before the search's own LIKE decides.
#include <sqlite3.h>

#include <QString>

namespace belq::server {

void fillGoodsTotals(sqlite3* db);
void fillGoodsText(sqlite3* db);

// The stock ledger's index by day that holds the columns of the stock summaries: a month's summary
// reads that month's index entries and nothing else, however long the history before it.
constexpr const char* kStockDateIndex = "IX_StorLog_DateMove";

// The full-text query of GoodsText that finds every goods whose `column` contains `text` (a superset
// of what LIKE finds: the index folds letter case more widely); empty when the index cannot narrow
// this search (fewer than three characters).
QString goodsTextMatch(const char* column, const QString& text);

}  // namespace belq::server
