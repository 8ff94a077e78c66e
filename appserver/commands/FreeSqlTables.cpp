// The tables a client may write with SQL it composes itself (ExecSQL, QuerySQL), next to the command
// tables: every other table changes only through commands, whose rights the server checks. A business
// window whose own SQL writes a table adds the table here; users (STM_USR, STM_USRGROUP), rights
// (STM_OPRATORPURVIEW), grants and price visibility (STM_USRPRICE) never belong here.
#include "store/FreeSqlPolicy.h"

namespace belq::server {

const QSet<QString>& freeSqlWritableTables() {
    static const QSet<QString> tables = {
        // print layouts: rename, default, delete, copy
        QStringLiteral("REPORT"),
        // key counters
        QStringLiteral("STM_IDX"),
        // per-user picker and grid customisation
        QStringLiteral("USERCUSTOM"),
        // grid layouts: bill-type columns and the batch/barcode column switch
        QStringLiteral("STM_GRIDECONFIG"),
        QStringLiteral("GRIDITEM"),
        // category trees: rename and delete
        QStringLiteral("BEIM_GOODSORT"),
        QStringLiteral("BEIM_TRADEUNITSORT"),
        QStringLiteral("AREASORT"),
    };
    return tables;
}

}  // namespace belq::server
