#pragma once
// The layout of an account set and its upgrade. The version (SQLite's user_version) tells which steps an
// account set has had; opening one of an older version runs the later steps in order, each idempotent and
// keeping every row and figure the database holds, then records the version. The first layout is 0 (the
// initial script as it was before any step). A column a step adds is one row of kAddedColumns
// (Upgrade.cpp) with the step's version; an index, trigger or server table it adds one row of
// kAddedDeclarations naming it (made from the description's own text), an index it drops one row of
// kDroppedIndexes; any other step is one more entry in upgradeAccountSet. The schema test checks that
// whatever the description changes from the previous layout has its step.
//   1  BEIM_STOINFOR.AMOUNT, the value of each stock row beside its quantity
//   2  GoodsTotals and GoodsText with their triggers; the stock ledger's index by day with its summed columns
//   3  the column types the schema description settled (see retypeColumns)
//   4  the amount column of ten bills' stored grid layouts (see mendLayoutAmounts)
//   5  an index of the red-reversed bills on every bill header
//   6  the indexes the partner's last prices are found through
//   7  the stock rows closed to servers that do not keep their value (the triggers StockValueGuard_*, see
//      registerLayoutCollation), and the warehouse bills' grid layouts as their lines are (see
//      mendWarehouseLayouts)
//   8  the names of the money bills' rights objects (see mendMoneyRightNames), and the receipt's and the
//      payment's base print styles with their payer or payee and settled bills (see mendMoneyPrintStyles)
//   9  the price columns of the finished-product receipt's and the stock count's grid layouts (see
//      mendLayoutPrices)
//   10 grid layouts written out of bounds before their writes were bounded (see mendGridLayoutBounds)
//   11 the expense's and the other income's base print styles with their lines' items (see
//      mendItemPrintStyles)
//   12 the rights objects of the six by-bill summaries (see addByBillReportRights)
//   13 the warehouse grants' unique (user, warehouse) index, which the scope's grant conditions are looked
//      up on (see mergeWarehouseGrants)
//   14 the orders' grid layouts with the price before discount (see mendOrderLayoutPrices)
//   15 the returns' grid layouts likewise (see mendReturnLayoutPrices)
//   16 grid columns that an earlier form of steps 14 and 15 moved past the highest order (see
//      mendColumnOrders)
//   17 the purchase return's base print style with its amount and total (see mendReturnPrintAmount)
//   18 the workshops the bills name as rows that exist (see mendWorkshopKeys)
//   19 the cost a stock row held before each move (StorLog.CostBefore)
//   21 a goods' costing method fixed once the goods has moved (the trigger GoodsCostMethodFixed)
//   22 the other receipt's and the other issue's grid layouts with the price before discount (see
//      mendOtherLayoutPrices); how each move is costed, the rows a reversal undid and a disassembled
//      part's weight (StorLog.CostRule, Undone, ShareWeight), the stock ledger's index by goods and move,
//      the returns' index by quoted line, and the posting's mending of an older ledger (PostingMend,
//      posting/Recost.h mendLedger)
//   23 the posting's mending once more (PostingMend), for ledgers the mending of step 22 left with an older
//      reversal a closed month kept: each key it reaches is brought to what its true undo leaves
//   24 the posting's mending once more (PostingMend), for ledgers the mending of steps 22 and 23 left with an
//      older reversal not undone (one a closed month kept, dropped when the same run mended another) or with
//      the open months' moves of a kept reversal's span at the mistaken cost
//   25 what a move's units below nothing took from the stock that filled them (StorLog.FilledNumber,
//      FilledAmount)
// An account set of a later version than this server knows is refused: its layout holds what this
// server would not keep.

#include <sqlite3.h>

namespace belq::server {

// The value of each stock row (BEIM_STOINFOR.AMOUNT) beside its quantity: added when missing and
// filled from quantity × cost price. A database without the stock table (not filled yet) is left alone.
// Answers whether it added the column. Throws DbError.
bool ensureStockValue(sqlite3* db);

// The declared types that account sets made before the schema description hold and new ones declare
// otherwise (user names 50 wide in the audit columns and on the money bills, the money bills' numbers as
// wide as the goods bills', the sales order's telephone as text). The stored values stay as they are:
// only the declaration, which the packets' field sizes come from, changes. Answers how many tables it
// changed. Throws DbError.
int retypeColumns(sqlite3* db);

// The amount column of ten bills' stored grid layouts named CalMoney, a field those bills' lines do not
// have, so the window's fixed column list left the column out: it now names the bill's own amount
// field. A layout whose amount column names another field (changed by a user) is left alone. Answers
// how many layout rows it changed. Throws DbError.
int mendLayoutAmounts(sqlite3* db);

// The indexes, triggers and server tables of the steps after `from` up to `to` that the account set
// lacks, made from the description's text (each server table filled from the rows already there), and
// the indexes those steps drop; one transaction. Idempotent. Answers how many it made. Throws DbError.
int makeDeclarations(sqlite3* db, int from, int to);

// Whether the description declares `name` (any letter case) as a table of the books: one the initial
// script makes, not a table the server makes and keeps itself (the goods totals, the goods' text index
// and its own tables) nor any other table of the file.
bool declaredBooksTable(const char* name);

// The collation StockValueLayout (plain byte order), which this server registers on every connection:
// the stock rows' triggers StockValueGuard_* name it in a condition that is false under it, so a server
// that does not register it (a build before the stock value) cannot write a stock row.
void registerLayoutCollation(sqlite3* db);

// The warehouse bills' stored grid layouts as their lines are: the revaluation's quantity column names
// its NUMBER (it has no bill-unit quantity), the material return, other receipt and finished-product
// receipt show no stock left after the line, and the bills whose audit asks a batch-costed line for its
// batch show the batch column. Idempotent. Answers how many layout rows it changed. Throws DbError.
int mendWarehouseLayouts(sqlite3* db);

// The names of the money bills' rights objects as their objects are: a money bill's rights object is
// its bill type (17 费用开支, 18 其它收入, 19 收款单, 20 付款单), and account sets made before held the
// names of 17 to 20 in another order, so the rights window offered under 收款单 the expense bill's
// object. Only the descriptions change: every user keeps the masks he holds on each object, so what
// he may do in each window stays as it was. A name a user of the set changed is left alone.
// Idempotent. Answers how many rows it changed. Throws DbError.
int mendMoneyRightNames(sqlite3* db);

// The receipt's and the payment's base print styles (groups 19 and 20) as new account sets have them:
// under the date, the payer (receipt) or payee (payment) and the bills settled, the remark below them.
// Only a base style whose header is the base layout's (company, title, number, date, remark) changes; a
// layout imported over it, and every style a user added, are left alone. Idempotent. Answers how many
// styles it changed. Throws DbError.
int mendMoneyPrintStyles(sqlite3* db);

// The price column of two stored grid layouts as their bills' lines are: the finished-product receipt's
// 单价 names the price the user types (beunitpricebill; its locked cost proposal and a discount column it
// does not have are gone), the stock count's names the unit cost its lines carry (UNITPRICE).
// Idempotent. Answers how many layout rows it changed. Throws DbError.
int mendLayoutPrices(sqlite3* db);
// The purchase and sales orders' grid layouts (1 and 15) with the price before discount (beunitpricebill,
// "单价"), which the window shows whenever prices may be seen, the price after discount then titled
// "折后单价" beside the discount; a layout that already has the column is left alone. Idempotent. Answers
// how many rows it changed. Throws DbError.
int mendOrderLayoutPrices(sqlite3* db);
// The purchase and sales returns' grid layouts (10 and 16) likewise: their windows show the price before
// discount (the price a line's user types) whenever prices may be seen, as the orders' do.
int mendReturnLayoutPrices(sqlite3* db);
// The other receipt's and the other issue's grid layouts (7 and 8) likewise: the price a line's user
// types (单价, before discount) shows whenever prices may be seen, and the one after the discount is
// titled 折后单价.
int mendOtherLayoutPrices(sqlite3* db);
// Grid columns whose order lies past the highest a layout's writes take (1000), as an earlier form of the
// two steps above left a user's column at 1000: each takes the highest order within the bound that keeps
// the columns in the order the grid showed them (by order, then by key); no other column moves.
// Idempotent. Answers how many rows it changed. Throws DbError.
int mendColumnOrders(sqlite3* db);

// The stored grid layouts within the bounds their writes keep now (a width of 1 to 4000, an order of 0
// to 1000, visibility 0 or 1, a caption of at most 40 characters, never every column of a grid hidden),
// so that no value written before those bounds leaves a grid that cannot be loaded: a width out of
// bounds becomes the nearest bound (80 when it is no integer), an order the nearest bound, any other
// visibility 1, a longer caption its first 40 characters, and a grid with every column hidden shows
// them all. Idempotent. Answers how many layout rows it changed. Throws DbError.
int mendGridLayoutBounds(sqlite3* db);

// The expense's and the other income's base print styles (groups 17 and 18) as new account sets have
// them: their lines carry an item, so the account code and name columns give way to the item's name
// (项目名称, ItemName); the other income is titled "其它收入单". Only a base style is changed, and only
// what still reads as before; every style a user added is left alone. Idempotent. Answers how many
// styles it changed. Throws DbError.
int mendItemPrintStyles(sqlite3* db);
// The purchase return's base print style (group 10) as new account sets have it: its lines' amount after
// discount (AFAGIOMOMEY) printed under 金额 with its total, as the sales return's; a base style that has
// the column already, and every style a user added, is left alone. Idempotent. Answers how many styles it
// changed. Throws DbError.
int mendReturnPrintAmount(sqlite3* db);
// The rights objects of the by-bill summaries 24, 26, 32, 36, 38 and 44 (opened only by drilling down
// from the by-partner summaries, the report number being the rights object), as new account sets seed
// them beside the other numbered reports: added where missing, so that the rights window offers them and
// a user can be granted them. No user's mask changes (his rows for them are made, empty, when the rights
// window lists him, as for any object). Idempotent. Answers how many objects it added. Throws DbError.
int addByBillReportRights(sqlite3* db);

// The warehouse grants (STM_USRSTM) one row per user and warehouse, as their unique index needs: a row
// that repeats an earlier row's user and warehouse grants nothing that row does not, and goes (the
// earliest row of each pair stays). Idempotent. Answers how many rows went. Throws DbError.
int mergeWarehouseGrants(sqlite3* db);

// The workshop a material requisition, material return, assembly or disassembly names (the columns the
// schema declares "scope refers BEIM_WORKSHOP") is a row of BEIM_WORKSHOP, as every write and audit of
// the bill now checks: a key stored before that names no workshop (a made-up or a negative one) becomes
// 0, which names nothing as well, so that such a bill can still be saved and red-reversed. Idempotent.
// Answers how many rows it changed. Throws DbError.
int mendWorkshopKeys(sqlite3* db);

// The highest order a grid layout's column takes (the layouts' writes keep it, and the upgrade steps).
constexpr int kMaxColumnOrder = 1000;

constexpr int kAccountSchemaVersion = 25;
int accountSchemaVersion(sqlite3* db);

// Brings an account set to kAccountSchemaVersion when it is older (an account set still being created,
// without its tables, is left alone). Throws DbError when a step that figures depend on fails; the
// version is then left where it was, and the next opening tries again; and when the account set is of a
// later version than kAccountSchemaVersion (upgraded by a newer server).
void upgradeAccountSet(sqlite3* db);

}  // namespace belq::server
