#pragma once
// Applying a client's delta packet to one table keyed by IDX, and the per-table key counters of
// stm_idx. Both run inside the caller's (immediate) transaction.

#include "Variant.h"

#include <QString>

#include <sqlite3.h>

#include <vector>

namespace belq::server {

// The largest key a table hands out: keys travel as 64-bit integers on the server and the wire, but
// the client's windows and the key columns of the books hold 32 bits, so a key beyond is refused
// rather than cut.
constexpr int64_t kMaxKey = 2147483647;

// Reserves `count` consecutive keys of a table from its counter row in stm_idx (TBLNAM, DTE, IDXVAL:
// IDXVAL is the next free key) and returns the first. A counter behind the table's largest IDX is
// moved past it. The arithmetic is checked: keys past kMaxKey throw a DbError that says the table's
// keys are used up (the counter is left as it was). Throws DbError.
int64_t takeKeys(sqlite3* db, const QString& table, int64_t count = 1);

// Applies the delta to `table`: inserts get keys from takeKeys, modifies write only the changed
// fields of the row whose key is the original IDX, deletes remove the row of the original IDX.
// Field names are matched against the table's real columns (others are ignored, never spliced);
// values are bound as parameters. The audit columns BUILDPSN, BUILDATE, UPDATEPSN, UPDATEDAY and
// UPDATEDEGREE are filled from `user` when the table has them. Returns the keys given to the
// inserted rows in row order. Throws DbError with the server's text ("重复键" for a unique
// violation, "DELETE" for a delete refused by a reference).
std::vector<int64_t> applyDelta(sqlite3* db, const QString& table, const DeltaPacket& delta, const QString& user);

// Turns an SQLite failure into the server's text, mapping unique and reference violations.
QString constraintText(int extendedCode, const QString& engineText, const QString& table, bool deleting);

}  // namespace belq::server
