#include "LastPrices.h"

#include "Store.h"

namespace belq::server {

void ensureLastPriceIndexes(sqlite3* db) {
    Transaction tx(db);
    for (const LastPrice& l : kLastPrices) {
        exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS [IX_%1_Partner] ON [%1] ([%2], ISCANCLE, BILLDATE)")
                     .arg(QLatin1String(l.head), QLatin1String(l.partner)));
        // The lines' goods index gains the bill, so that the page's lines are read from the index
        // alone; it stands in for the goods index of the account-set script (whatever looked lines
        // up by goods through that one finds them the same way through this one).
        exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS [IX_%1_GoodBill] ON [%1] (GoodID, MAINTABLEIDX)").arg(QLatin1String(l.line)));
        exec(db, QStringLiteral("DROP INDEX IF EXISTS [IX_%1_GOOD]").arg(QLatin1String(l.line)));
    }
    tx.commit();
}

}  // namespace belq::server
