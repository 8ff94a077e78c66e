#pragma once
// Helpers shared by the master-list commands (BSCE_lists*.cpp) and the quotation method: reading a
// table or statement into a by-reference packet, the values a delta row will leave in a table, where
// a key is used across the account set, and which warehouses and money accounts a user may use.

#include "Command.h"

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

// Runs a statement (already bound) into the packet argument.
inline void answer(CommandContext& c, Stmt& st, size_t arg) { c.args[arg] = Variant(stepToPacket(st.get())); }

// The value a delta row leaves in a field: the new value when the row is inserted or the field was
// changed, else the original. Null when the delta does not carry the field.
Variant valueAfter(const DeltaPacket& d, const DeltaRow& r, const QString& field);
// The value a row had before the change (null for an inserted row or a missing field).
Variant valueBefore(const DeltaPacket& d, const DeltaRow& r, const QString& field);
// Whether a modify row changes the field.
bool changes(const DeltaPacket& d, const DeltaRow& r, const QString& field);

// The first row of any table of the account set (other than `skipTables`) whose column, one of
// `columns`, holds `key`: "table: bill number" or "table" as the text; nullopt when none. Every
// table is scanned, so bill tables added later are covered without a list to keep.
std::optional<QString> firstUse(sqlite3* db, const QStringList& columns, int64_t key, const QStringList& skipTables);

// The readable name of a table for refusal texts ("采购单" for DEIM_STOCKMTB); the table name itself
// when it has none.
QString tableCaption(const QString& table);

// The keys of the warehouses, money accounts or partners a user may use: nullopt for "all" (a system
// user, user 1, a user whose "all" flag is set), else the union of the user's grants in the grant
// tables (STM_USR* and BEIM_USER* tables with a user column and the key column).
enum class GrantKind { Warehouse, MoneyAccount, TradeUnit };
std::optional<QList<int64_t>> grantedKeys(sqlite3* db, int userIdx, bool sysUser, GrantKind kind);
// "IN (1,2,3)" of a key list (integers only); "IN (NULL)" for an empty list.
QString inList(const QList<int64_t>& keys);

// The stock held in a warehouse: the sum of the absolute quantities of its stock rows, so that any
// stock, positive or negative, counts and +3 and -3 of two goods do not cancel out.
double warehouseStock(sqlite3* db, int64_t warehouseIdx);
// The balance of each money account from the audited money movements, keyed by account IDX.
QHash<int64_t, double> moneyBalances(sqlite3* db);
// How many bills name the money account (audited or not).
int64_t moneyAccountUses(sqlite3* db, int64_t accountIdx);

// The day text 'yyyy-MM-dd' of a date argument.
QString dayText(const Variant& v);

}  // namespace belq::server::lists
