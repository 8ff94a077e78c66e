#include "Upgrade.h"

#include "GoodsTotals.h"
#include "Store.h"

namespace belq::server {

bool ensureStockValue(sqlite3* db) {
    auto state = [db] {
        const QHash<QString, QString> cols = tableColumns(db, QStringLiteral("BEIM_STOINFOR"));
        return cols.isEmpty() ? 0 : cols.contains(QStringLiteral("AMOUNT")) ? 1 : 2;   // no table, has it, lacks it
    };
    if (state() != 2) return false;
    Transaction tx(db);
    if (state() != 2) return false;   // another connection added it meanwhile
    exec(db, "ALTER TABLE BEIM_STOINFOR ADD COLUMN AMOUNT decimal(18, 2) NULL");
    exec(db, "UPDATE BEIM_STOINFOR SET AMOUNT = round(STORAGENUMBER * COSTPRICE, 2)");
    tx.commit();
    return true;
}

int accountSchemaVersion(sqlite3* db) {
    Stmt st(db, QStringLiteral("PRAGMA user_version"));
    return st.step() ? int(st.int64(0)) : 0;
}

void upgradeAccountSet(sqlite3* db) {
    const int from = accountSchemaVersion(db);
    if (from >= kAccountSchemaVersion) return;
    if (from < 1) ensureStockValue(db);
    // An account set still being created (or not a whole one) gets the later steps once it has the
    // tables they build on.
    for (const char* table : {"BEIM_GOODS", "BEIM_STOINFOR", "StorLog"})
        if (tableColumns(db, QString::fromLatin1(table)).isEmpty()) return;
    if (from < 2) {
        // The lists' totals and the ledger index only speed reads up: their readers fall back to the
        // slower ways, so a failure here leaves the version to try again later.
        try {
            ensureGoodsTotals(db);
            ensureStockDateIndex(db);
        } catch (const DbError&) {
            return;
        }
    }
    exec(db, QStringLiteral("PRAGMA user_version = %1").arg(kAccountSchemaVersion));
}

}  // namespace belq::server
