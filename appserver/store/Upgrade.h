#pragma once
// What an account-set database made by an older build lacks, added when the server opens it. Each step
// is idempotent and keeps the figures the database already holds.

#include <sqlite3.h>

namespace belq::server {

// The value of each stock row (BEIM_STOINFOR.AMOUNT) beside its quantity: added when missing and
// filled from quantity × cost price. A database without the stock table (not filled yet) is left alone.
// Answers whether it added the column. Throws DbError.
bool ensureStockValue(sqlite3* db);

}  // namespace belq::server
