#pragma once
// Bill numbers: prefix of the bill type + yyyyMMdd + a 4-digit counter from the per-prefix, per-day
// rows of stm_idx (pfx, dte, idxval: idxval is the last number taken that day).

#include <QDate>
#include <QString>

#include <sqlite3.h>

namespace belq::server {

// The number prefix of a bill type; empty for an unknown type.
QString billPrefix(int billType);

// The header and line tables of a bill type. `lines` is null for a bill without lines; `shared` marks a
// header table that holds several bill types (told apart by BILLTYPEIDX).
struct BillTables {
    int type;
    const char* header;
    const char* lines;
    bool shared;
};
const BillTables* billTables(int billType);

constexpr int kBillNumbersPerDay = 9999;

// The next number of the day, always prefix + yyyyMMdd + 4 digits; a day whose numbers are all taken
// throws a DbError that says so. `take` false: a proposal, nothing is consumed; true: the counter is
// advanced (inside the caller's immediate transaction). Throws DbError.
QString billCode(sqlite3* db, int billType, const QDate& day, bool take);

}  // namespace belq::server
