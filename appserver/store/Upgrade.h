#pragma once
// The layout of an account set and its upgrade. The version (SQLite's user_version) tells which steps an
// account set has had; opening one of an older version runs the later steps in order, each idempotent and
// keeping every row and figure the database holds, then records the version. The first layout is 0 (the
// initial script as it was before any step); a new step is one more entry in upgradeAccountSet.
//   1  BEIM_STOINFOR.AMOUNT, the value of each stock row beside its quantity
//   2  GoodsTotals and GoodsText with their triggers; the stock ledger's index by day with its summed columns

#include <sqlite3.h>

namespace belq::server {

// The value of each stock row (BEIM_STOINFOR.AMOUNT) beside its quantity: added when missing and
// filled from quantity × cost price. A database without the stock table (not filled yet) is left alone.
// Answers whether it added the column. Throws DbError.
bool ensureStockValue(sqlite3* db);

constexpr int kAccountSchemaVersion = 2;
int accountSchemaVersion(sqlite3* db);

// Brings an account set to kAccountSchemaVersion when it is older (an account set still being created,
// without its tables, is left alone). Throws DbError when a step that figures depend on fails; the
// version is then left where it was, and the next opening tries again.
void upgradeAccountSet(sqlite3* db);

}  // namespace belq::server
