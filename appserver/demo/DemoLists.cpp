// The demo account set's master lists: warehouses, workshops, areas, the simple item
// lists and a fourth money account (departments come with the staff). The initial script already holds the money accounts 001 to 003,
// the income and expense categories and items, invoice types and balance modes.
#include "demo/Demo.h"

#include "store/Store.h"

namespace belq::server {

namespace {

struct Rows {
    const char* table;
    const char* columns;
    std::initializer_list<const char*> values;  // one "(...)" per row
};

}  // namespace

bool seedDemoLists(sqlite3* db, QString* error) {
    static const Rows kRows[] = {
        {"DEIM_STM",
         "IDX, STMCOD, STMNAM, isstop, SPLSHT",
         {"(11, '001', '总仓', 0, 'ZC')", "(12, '002', '门市仓', 0, 'MSC')", "(13, '003', '原料仓', 0, 'YLC')", "(14, '004', '旧仓', 1, 'JC')"}},
        {"BEIM_WORKSHOP", "IDX, WorkShopCode, WorkShopName, SPLSHT", {"(1, '01', '一车间', 'YCJ')", "(2, '02', '二车间', 'ECJ')"}},
        {"BEIM_AREA", "IDX, AreaCode, AreaName, SPLSHT", {"(1, '01', '华东', 'HD')", "(2, '02', '华南', 'HN')", "(3, '03', '华北', 'HB')"}},
        {"BEIM_INCOMPAYSORT", "IDX, INCOMEPAYOUTTYPECODE, INCOMEPAYOUTTYPENAME", {"(1, '01', '经营收入')", "(2, '02', '经营支出')"}},
        {"BEIM_SAVEGOODTYPE", "IDX, SAVEGOODTYPE", {"(1, '原材料')", "(2, '产成品')", "(3, '商品')"}},
        {"BEIM_INOUTYPE", "IDX, INOUTYPE, OUTSTORAGE", {"(1, '领用出库', 1)", "(2, '盘盈入库', 0)", "(3, '赠品出库', 1)"}},
        {"BEIM_EXPENSEITEM", "IDX, EXPENITEMNAME", {"(1, '水电费')", "(2, '房租')"}},
        {"BEIM_OTHERINCOMEITM", "IDX, OTHERINITMNAME", {"(1, '废品收入')"}},
        {"BEIM_PAYMENTACCOUNT", "IDX, ACCOUNTCODE, GATHERINGPAYMENTACCOUNT, isstop", {"(4, '004', '工商银行', 0)"}},
    };
    try {
        for (const Rows& r : kRows) {
            for (const char* v : r.values) {
                exec(db, QStringLiteral("INSERT INTO %1 (%2, BUILDPSN, BUILDATE, UPDATEDEGREE) VALUES %3")
                             .arg(QLatin1String(r.table), QLatin1String(r.columns),
                                  QString::fromUtf8(v).chopped(1) + QStringLiteral(", 'admin', '") + todayText() + QStringLiteral("', 0)")));
            }
        }
    } catch (const DbError& e) {
        if (error) *error = QStringLiteral("演示基础资料：%1").arg(e.text());
        return false;
    }
    return true;
}

}  // namespace belq::server
