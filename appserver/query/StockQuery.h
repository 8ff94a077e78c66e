#pragma once
// The stock queries: the in/out query over the stock ledger (QueryStorageGroup, three levels), the
// stock summary ("QQURYGetStorgeSelect") and the stock by warehouse ("QQURYGetStoInforX").
//
// QueryStorageGroup(account set, database, user, begin, end, warehouse (0 = all), category (modes 1
// and 2, 0 = all) or goods (mode 3), mode, var packet, var flag). Figures per goods (and warehouse):
//   opening  = the balance before the range's first day,
//   in, out  = the moves of the range (StorLog InOutType 1 and 2; a revaluation (3) changes only the
//              amount and counts as an incoming amount),
//   closing  = opening + in - out.
// The opening starts from the last month snapshot (StorMonth of a month listed in MonthClose: the
// balance at that month's end) before the range and adds the ledger rows from there, so the cost of a
// query does not grow with the history before it; without a snapshot it reads the ledger from its start.
//   mode 1: one row per sub-category of the chosen category (the goods of its whole subtree), plus a
//           row of the category itself for goods filed directly in it; IDX is the category.
//   mode 2: one row per goods of the chosen category's subtree; IDX is the goods.
//   mode 3: the opening row, then one row per move of the goods in date order with the running
//           quantity (BalanceNum) and the running value (NowAmount, NowPrice = value / quantity);
//           IDX is the bill, BillTypeIDX its type, ListIndex the row's place.
// Rows whose figures are all zero are left out of modes 1 and 2. Prices and amounts are null for a
// user without price visibility.
//
// The two stock commands take the search as a kind digit (0 code, 1 name, 2 pinyin code, 3
// model (GoodSpec), 4 barcode) followed by the text, which is bound as a parameter ("contains"), and
// a category code (the goods of that category and below it).

namespace belq::server {

struct QueryContext;
class CommandRegistry;

void queryStorageGroup(QueryContext& c);

// "QQURYGetStorgeSelect" and "QQURYGetStoInforX".
void registerQURYStock(CommandRegistry& r);

}  // namespace belq::server
