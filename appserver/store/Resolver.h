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

// Whether applyDelta compares the rows a delta changes or deletes with what the client loaded
// (refuseStaleRows), or a caller did so already, before a step of its own that moves the row.
enum class StaleRows { Refuse, Checked };

// Applies the delta to `table`: inserts get keys from takeKeys, modifies write only the changed
// fields of the row whose key is the original IDX, deletes remove the row of the original IDX.
// Unless `stale` says it was done, the rows are first held to what the client loaded (refuseStaleRows).
// Field names are matched against the table's real columns (others are ignored, never spliced);
// values are bound as parameters. The audit columns BUILDPSN, BUILDATE, UPDATEPSN, UPDATEDAY and
// UPDATEDEGREE are filled from `user` when the table has them. Returns the keys given to the
// inserted rows in row order. Throws DbError with the server's text ("重复键" for a unique
// violation, "DELETE" for a delete refused by a reference).
std::vector<int64_t> applyDelta(sqlite3* db, const QString& table, const DeltaPacket& delta, const QString& user, StaleRows stale = StaleRows::Refuse);

// A change made from a copy of a row that another user has changed since it was loaded is refused
// rather than written over his: a modify row is held to the original values of the fields it changes
// (changes to different fields of one row both stand), a delete row to every original value it
// carries; a row gone since is refused too. The audit columns are never compared, nor the cost columns
// of a caller who may not see costs (CopiesWithoutCosts). Throws DbError with
// the text of staleRowText; the caller's transaction then takes nothing of the save. `key` names the
// table's key column, carried by the delta under the same name (a number, or a text that keys a row,
// as a setting's name does).
void refuseStaleRows(sqlite3* db, const QString& table, const DeltaPacket& delta, const QString& key = QStringLiteral("IDX"));

// Around one write command, on the thread that runs it: whether its caller's copies carry cost figures.
// A caller who may not see costs loads them empty, so refuseStaleRows does not hold his rows to them
// (his copy is no older for it) and applyDelta's modify rows leave them as stored (what he sends there
// comes from nothing he saw). The dispatcher sets it for every write.
struct CopiesWithoutCosts {
    explicit CopiesWithoutCosts(bool hidden);
    ~CopiesWithoutCosts();
    const bool was;  // what the thread had before, back at the end
};

// The texts of a refused change: a row changed since it was loaded (modified or deleted by the
// delta), or one deleted since.
QString staleRowText(ChangeKind kind, bool gone);

// Whether the value a client loaded for a field of `type` is the one the statement's column holds,
// as the server reads it into an answer (dates by their day and time, numbers by value, currency to
// its four places, an empty text as none).
bool sameAsStored(sqlite3_stmt* st, int col, const Variant& loaded, FieldType type);

// Turns an SQLite failure into the server's text, mapping unique and reference violations.
QString constraintText(int extendedCode, const QString& engineText, const QString& table, bool deleting);

}  // namespace belq::server
