/*
 * Maps a numeric bill type to its code prefix and to its master and detail table names, and issues
 * bill codes from a counter kept per prefix and day in stm_idx. billCode reads the highest counter
 * for the prefix and day and adds one. Only a call with take stores that number, so a call without
 * take can preview the next code. An unknown type gets an empty prefix or a null table entry, and
 * billCode throws for it.
 */
#include "BillCode.h"

#include "Store.h"

namespace belq::server {

QString billPrefix(int billType) {
    struct Entry {
        int type;
        const char* prefix;
    };
    // Searched in order; each type appears once, so the first match is the only one.
    static constexpr Entry kPrefixes[] = {
        {1, "CGDD"},   {2, "CGKD"},  {5, "LLD"},   {6, "TLD"},   {7, "QTRK"},  {8, "QTCK"},  {9, "CPJC"},
        {10, "CGTH"},  {11, "KCTJ"}, {12, "KCDB"}, {13, "KCPD"}, {14, "XSKD"}, {15, "XSDD"}, {16, "XSTH"},
        {17, "FYKZ"},  {18, "QTSR"}, {19, "SKD"},  {20, "FKD"},  {21, "YHCQK"}, {51, "ZJZJ"}, {52, "ZJJS"},
        {53, "YSZJ"},  {54, "YSJS"}, {55, "YFZJ"}, {56, "YFJS"}, {208, "ZZD"}, {209, "CXD"},
    };
    for (const Entry& e : kPrefixes)
        if (e.type == billType) return QString::fromLatin1(e.prefix);
    // An unknown type gives an empty string, which billCode turns into a DbError.
    return {};
}

const BillTables* billTables(int billType) {
    // Types 51 and 52 share one pair of tables, and so do types 53 to 56; type 21 has no detail
    // table, so its second name is null.
    static constexpr BillTables kTables[] = {
        {1, "DEIM_STOCKORDERMTB", "DEIM_STOCKORDERSUB", false},
        {2, "DEIM_STOCKMTB", "DEIM_STOCKSUB", false},
        {5, "DEIM_DRAWSTUFFMTB", "DEIM_DRAWSTUFFSUB", false},
        {6, "DEIM_RECEDESTUFFMTB", "DEIM_RECEDESTUFFSUB", false},
        {7, "DEIM_BSCINSTOMTB", "DEIM_BSCINSTOSUB", false},
        {8, "DEIM_BSCOUTSTOMTB", "DEIM_BSCOUTSTOSUB", false},
        {9, "DEIM_PRODUCTINSTOMTB", "DEIM_PRODUCTINSTOSUB", false},
        {10, "DEIM_RESTOCKMTB", "DEIM_RESTOCKSUB", false},
        {11, "DEIM_STOADJUSTPRICEMTB", "DEIM_STOADJUSTPRICESUB", false},
        {12, "DEIM_STOADJUSTMTB", "DEIM_STOADJUSTSUB", false},
        {13, "DEIM_STOCHECKMTB", "DEIM_STOCHECKSUB", false},
        {14, "DEIM_SALEBILLMTB", "DEIM_SALEBILLSUB", false},
        {15, "DEIM_SALEORDERMTB", "DEIM_SALEORDERSUB", false},
        {16, "DEIM_SALERECEDEMTB", "DEIM_SALERECEDESUB", false},
        {17, "DEIM_EXPENSEMTB", "DEIM_EXPENSESUB", false},
        {18, "DEIM_OTHERINCOMEMTB", "DEIM_OTHERINCOMESUB", false},
        {19, "DEIM_GATHERMTB", "DEIM_GATHERSUB", false},
        {20, "DEIM_PAYMENTMTB", "DEIM_PAYMENTSUB", false},
        {21, "DEIM_BANKINOUT", nullptr, false},
        {51, "DEIM_ADJUSTACCOUNTMTB", "DEIM_ADJUSTACCOUNTSUB", true},
        {52, "DEIM_ADJUSTACCOUNTMTB", "DEIM_ADJUSTACCOUNTSUB", true},
        {53, "DEIM_ADJUSTRECEPAYMTB", "DEIM_ADJUSTRECEPAYSUB", true},
        {54, "DEIM_ADJUSTRECEPAYMTB", "DEIM_ADJUSTRECEPAYSUB", true},
        {55, "DEIM_ADJUSTRECEPAYMTB", "DEIM_ADJUSTRECEPAYSUB", true},
        {56, "DEIM_ADJUSTRECEPAYMTB", "DEIM_ADJUSTRECEPAYSUB", true},
        {208, "DEIM_ZUZHUANGMTB", "DEIM_ZUZHUANGSUB", false},
        {209, "DEIM_CHAIXIEMTB", "DEIM_CHAIXIESUB", false},
    };
    // The returned pointer points into a static array, so it stays valid for the whole run.
    for (const BillTables& t : kTables)
        if (t.type == billType) return &t;
    return nullptr;
}

QString billCode(sqlite3* db, int billType, const QDate& day, bool take) {
    const QString pfx = billPrefix(billType);
    if (pfx.isEmpty()) throw DbError(QStringLiteral("未知的单据类型：%1").arg(billType));
    if (!day.isValid() || day.year() < 1900 || day.year() > 9999) throw DbError(QStringLiteral("无效的单据日期（只能是1900至9999年）"));
    const QString dte = day.toString(QStringLiteral("yyyy-MM-dd"));
    int64_t last = 0;
    {
        Stmt st(db, QStringLiteral("SELECT max(idxval) FROM stm_idx WHERE pfx = ?1 AND dte = ?2"));
        st.bind(1, pfx).bind(2, dte);
        // max() over no rows gives NULL, so the first code for a prefix and day uses 1.
        if (st.step() && !st.isNull(0)) last = st.int64(0);
    }
    const int64_t n = last + 1;
    // Without take nothing is written, so two such calls in a row return the same code.
    if (take) {
        Stmt up(db, QStringLiteral("UPDATE stm_idx SET idxval = ?1 WHERE pfx = ?2 AND dte = ?3"));
        up.bind(1, n).bind(2, pfx).bind(3, dte);
        up.step();
        // No updated row means the day has no counter row yet, so one is inserted holding n.
        if (sqlite3_changes(db) == 0) {
            Stmt ins(db, QStringLiteral("INSERT INTO stm_idx (pfx, dte, idxval) VALUES (?1, ?2, ?3)"));
            ins.bind(1, pfx).bind(2, dte).bind(3, n);
            ins.step();
        }
    }
    // The number is padded to at least four digits. For type 14 with a stored 7, the code is XSKD,
    // then the day as yyyyMMdd, then 0008; past 9999 it simply grows to five digits.
    return pfx + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

}  // namespace belq::server
