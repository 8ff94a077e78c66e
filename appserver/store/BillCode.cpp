#include "BillCode.h"

#include "Store.h"

namespace belq::server {

QString billPrefix(int billType) {
    struct Entry {
        int type;
        const char* prefix;
    };
    static constexpr Entry kPrefixes[] = {
        {1, "CGDD"},   {2, "CGKD"},  {5, "LLD"},   {6, "TLD"},   {7, "QTRK"},  {8, "QTCK"},  {9, "CPJC"},
        {10, "CGTH"},  {11, "KCTJ"}, {12, "KCDB"}, {13, "KCPD"}, {14, "XSKD"}, {15, "XSDD"}, {16, "XSTH"},
        {17, "FYKZ"},  {18, "QTSR"}, {19, "SKD"},  {20, "FKD"},  {21, "YHCQK"}, {51, "ZJZJ"}, {52, "ZJJS"},
        {53, "YSZJ"},  {54, "YSJS"}, {55, "YFZJ"}, {56, "YFJS"}, {208, "ZZD"}, {209, "CXD"},
    };
    for (const Entry& e : kPrefixes)
        if (e.type == billType) return QString::fromLatin1(e.prefix);
    return {};
}

QString billCode(sqlite3* db, int billType, const QDate& day, bool take) {
    const QString pfx = billPrefix(billType);
    if (pfx.isEmpty()) throw DbError(QStringLiteral("未知的单据类型：%1").arg(billType));
    if (!day.isValid()) throw DbError(QStringLiteral("无效的单据日期"));
    const QString dte = day.toString(QStringLiteral("yyyy-MM-dd"));
    int64_t last = 0;
    {
        Stmt st(db, QStringLiteral("SELECT max(idxval) FROM stm_idx WHERE pfx = ?1 AND dte = ?2"));
        st.bind(1, pfx).bind(2, dte);
        if (st.step() && !st.isNull(0)) last = st.int64(0);
    }
    const int64_t n = last + 1;
    if (take) {
        Stmt up(db, QStringLiteral("UPDATE stm_idx SET idxval = ?1 WHERE pfx = ?2 AND dte = ?3"));
        up.bind(1, n).bind(2, pfx).bind(3, dte);
        up.step();
        if (sqlite3_changes(db) == 0) {
            Stmt ins(db, QStringLiteral("INSERT INTO stm_idx (pfx, dte, idxval) VALUES (?1, ?2, ?3)"));
            ins.bind(1, pfx).bind(2, dte).bind(3, n);
            ins.step();
        }
    }
    return pfx + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

}  // namespace belq::server
