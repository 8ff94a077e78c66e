#include "Upgrade.h"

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

}  // namespace belq::server
