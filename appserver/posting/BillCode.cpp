#include "BillCode.h"

#include "posting/BillTypes.h"
#include "store/Store.h"

#include <vector>

namespace belq::server {

// Both read the one bill-type table (posting/BillTypes.cpp).
QString billPrefix(int billType) {
    const posting::BillType* t = posting::billType(billType);
    return t && t->prefix ? QString::fromLatin1(t->prefix) : QString();
}

const BillTables* billTables(int billType) {
    static const std::vector<BillTables> tables = [] {
        std::vector<BillTables> v;
        for (const posting::BillType& t : posting::allBillTypes()) v.push_back({t.type, t.header, t.lines, t.shared});
        return v;
    }();
    for (const BillTables& t : tables)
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
        if (st.step() && !st.isNull(0)) last = st.int64(0);
    }
    // The counter is the server's; a value outside the day's series (below 0) starts it again, and a
    // day whose 9999 numbers are taken answers so rather than a number of another form.
    if (last < 0) last = 0;
    if (last >= kBillNumbersPerDay)
        throw DbError(
            QStringLiteral("%1 的单据编号已用完（每天最多 %2 张），请改用其他日期").arg(day.toString(QStringLiteral("yyyy-MM-dd"))).arg(kBillNumbersPerDay));
    const int64_t n = last + 1;
    if (take) {
        exec(db, QStringLiteral("UPDATE stm_idx SET idxval = ?1 WHERE pfx = ?2 AND dte = ?3"), n, pfx, dte);
        if (sqlite3_changes(db) == 0) {
            exec(db, QStringLiteral("INSERT INTO stm_idx (pfx, dte, idxval) VALUES (?1, ?2, ?3)"), pfx, dte, n);
        }
    }
    return pfx + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

}  // namespace belq::server
