#pragma once
// Helpers shared by the master-list commands (BSCE_lists*.cpp): reading a table or statement into a
// by-reference packet and where a key is used across the account set. The values a delta row will
// leave in a table (store/DeltaValues.h) and which warehouses and money accounts a user may use
// (posting/UserScope.h) come with it.

#include "core/Command.h"
#include "posting/UserScope.h"
#include "store/DeltaValues.h"
#include "store/Packet.h"

#include <QStringList>

#include <optional>

namespace belq::server::lists {

// The delta argument `arg` of an update command: nullptr when nothing was sent; *bad when it is not a delta.
inline const DeltaPacket* deltaArg(CommandContext& c, size_t arg, bool* bad) {
    *bad = false;
    const Variant& d = c.args[arg];
    if (d.isNull()) return nullptr;
    const DeltaPacket* delta = d.delta();
    if (!delta) *bad = true;
    return delta;
}

// Whether the user may apply the delta: logged in, and holding Add on the rights object for inserted
// rows and Modify for changed and deleted ones (no right needed for object 0).
bool rowsAllowed(CommandContext& c, const DeltaPacket& d, int rightsObject);

// The delta argument 2 of an update command when there is something to apply and the user may apply
// it; else nullptr, and the command's answer in `result` (true when nothing was sent, false after a
// refusal).
const DeltaPacket* deltaToApply(CommandContext& c, int rightsObject, bool* result);

// Answers the packet argument with the rows of a statement (already bound), streamed.
inline void answer(CommandContext& c, Stmt& st, size_t arg) { c.answer(arg, st.get()); }

// The first row of any table of the account set (other than `skipTables`) whose column, one of
// `columns`, holds `key`: "table: bill number" or "table" as the text; nullopt when none. Every
// table is scanned, so bill tables added later are covered without a list to keep, and every row
// counts (main.T, past a narrowed caller's views: a read row that uses it declares `fullTables`).
std::optional<QString> firstUse(sqlite3* db, const QStringList& columns, int64_t key, const QStringList& skipTables);

// The readable name of a table for refusal texts ("采购单" for DEIM_STOCKMTB); the table name itself
// when it has none.
QString tableCaption(const QString& table);

// The stock held in a warehouse: the sum of the absolute quantities of its stock rows, so that any
// stock, positive or negative, counts and +3 and -3 of two goods do not cancel out. The rows the
// caller's views show, or all of them (main.T: for a read row that declares `fullTables`).
enum class StockRows { Viewed, All };
double warehouseStock(sqlite3* db, int64_t warehouseIdx, StockRows rows = StockRows::Viewed);
// The balance of each money account from the audited money movements, keyed by account IDX.
QHash<int64_t, double> moneyBalances(sqlite3* db);
// How many bills name the money account (audited or not).
int64_t moneyAccountUses(sqlite3* db, int64_t accountIdx);

// The day text 'yyyy-MM-dd' of a date argument.
QString dayText(const Variant& v);

}  // namespace belq::server::lists
