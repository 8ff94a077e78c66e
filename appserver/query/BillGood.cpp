#include "BillGood.h"

#include "BillCatalogue.h"
#include "QueryMethods.h"
#include "store/Packet.h"

#include <QDate>

namespace belq::server {

namespace {

// What each quote kind offers: the source bills, the partner and warehouse columns they are chosen
// by, and where their open quantity comes from: the source line's LEAVENUMbill, which audits of quoting
// bills lower, or, for source lines without one, the line's quantity less what audited quoting
// bills (linked through `quoteLink`) already took. Open and quoted quantities are answered in the
// source line's own unit (numbill), whatever its rate: the quoting bill multiplies by the rate.
struct QuoteKind {
    int kind;
    const char* header;
    const char* lines;
    const char* partner;     // "" : not chosen by partner
    const char* warehouse;   // "" : the source bill has no warehouse
    const char* quoteLines;  // "" : the source line keeps LEAVENUM
    const char* quoteHeader;
    const char* quoteLink;
};
// A quote kind: the source bill type's tables, partner and warehouse, and the lines of the bill type that
// quotes it (0: none) with their link column.
constexpr QuoteKind quoteKind(int kind, int source, bool byPartner, int quoting, const char* link) {
    const bills::BillKind& s = bills::billKindOf(source);
    const char* warehouse = s.whOut ? s.whOut : s.whIn;
    const bills::BillKind& q = bills::billKindOf(quoting ? quoting : source);  // read only when quoting
    return {kind, s.header, s.lines, byPartner ? s.counterpart : "", warehouse ? warehouse : "", quoting ? q.lines : "", quoting ? q.header : "", link};
}
constexpr QuoteKind kKinds[] = {
    quoteKind(1, 1, true, 0, ""),    quoteKind(2, 2, true, 10, "STOCKSUBIDX"),   quoteKind(100, 15, false, 1, "SaleSubID"),
    quoteKind(101, 15, true, 0, ""), quoteKind(102, 14, true, 16, "SALESUBIDX"),
};

QString dayText(const Variant& v) {
    const QDate d = v.toDateTime().date();
    return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("0001-01-01");
}

}  // namespace

void queryGetBillGood(QueryContext& c) {
    guardedMethod(c, 8, "GetBillGood", [&](QString* error) {
        if (!leadIsSession(c, error)) return false;
        const int kindNo = c.args[5].toInt();
        const QuoteKind* k = nullptr;
        for (const QuoteKind& e : kKinds)
            if (e.kind == kindNo) k = &e;
        if (!k) {
            *error = QStringLiteral("未知的引用类型：%1").arg(kindNo);
            return false;
        }
        sqlite3* db = c.pool.get(c.who.databaseName);
        const int64_t partner = c.args[3].toInt64();
        const int64_t warehouse = c.args[4].toInt64();
        const int64_t oneBill = c.args[8].isNumber() ? c.args[8].toInt64() : 0;
        const QHash<QString, QString>& hcols = describedTable(k->header).names;

        // What is left to quote counts every audited quoting bill, whoever made it (the full tables,
        // declared by the method's row); the source bills and lines are the caller's own.
        QString open;
        if (*k->quoteLines) {
            open = QStringLiteral(
                       "((a.NUMBER - coalesce((SELECT total(q.NUMBER) FROM main.%1 q JOIN main.%2 qh ON qh.IDX = q.MAINTABLEIDX "
                       "WHERE q.%3 = a.IDX AND qh.AUDIT <> 0 AND qh.ISCANCLE = 0), 0)) / coalesce(nullif(a.unitrate, 0), 1))")
                       .arg(QLatin1String(k->quoteLines), QLatin1String(k->quoteHeader), QLatin1String(k->quoteLink));
        } else {
            open = QStringLiteral("coalesce(a.LEAVENUMbill, a.LEAVENUM, 0)");
        }
        QString where = QStringLiteral("h.AUDIT <> 0 AND h.ISCANCLE = 0 AND coalesce(h.ishongchong, 0) = 0 AND date(h.BILLDATE) BETWEEN ?1 AND ?2");
        if (hcols.contains(QStringLiteral("ISSTOP"))) where += QStringLiteral(" AND h.") + hcols.value(QStringLiteral("ISSTOP")) + QStringLiteral(" = 0");
        if (*k->partner) where += QStringLiteral(" AND h.%1 = ?3").arg(QLatin1String(k->partner));
        if (*k->warehouse && warehouse > 0) where += QStringLiteral(" AND h.%1 = ?4").arg(QLatin1String(k->warehouse));
        if (oneBill > 0) where += QStringLiteral(" AND h.IDX = ?5");
        const QString stockWarehouse = *k->warehouse ? QStringLiteral("h.") + QLatin1String(k->warehouse) : QStringLiteral("?4");
        const QString batchNum = QStringLiteral("coalesce((SELECT t.USABLENUMBER FROM DEIM_INPRICETAB t WHERE t.IDX = a.BatchID), 0)");
        // Lines with something left to quote, of the bills in range.
        const QString lineSql =
            QStringLiteral(
                "SELECT 0 AS SEL, a.IDX, a.MAINTABLEIDX, a.GoodID AS GOODSIDX, a.GoodUnit AS GOODUNIT, a.NUMBER, a.UNITPRICE, a.AGIO, "
                "coalesce(a.numbill, a.NUMBER) - %1 AS QUOTENUM, %1 AS LEAVENUM, a.GoodCode AS GOODCODE, a.REMARK, a.GoodSpec AS GOODSPEC, "
                "a.ZiDingYi3 AS zidingyi3, a.ZiDingYi2 AS zidingyi2, a.ZiDingYi1 AS zidingyi1, a.GoodName AS GOODNAME, "
                "coalesce(g.COSTCHECKIDX, a.CostID) AS CostCheckIDX, a.TiaoMa, a.unitrate AS UnitRate, h.BILLNUMBER AS BillNumber, "
                "a.BatchID AS InPriceIDX, a.Batch AS BatchCode, "
                "(SELECT coalesce(total(s.STORAGENUMBER), 0) FROM BEIM_STOINFOR s WHERE s.GOODSIDX = a.GoodID AND (%2 <= 0 OR s.STMIDX = %2)) AS StorageNum, "
                "%3 AS BatchNum "
                "FROM %4 a JOIN %5 h ON h.IDX = a.MAINTABLEIDX LEFT JOIN BEIM_GOODS g ON g.IDX = a.GoodID "
                "WHERE %6 AND %1 > 0 ORDER BY h.BILLDATE, h.IDX, a.SNO, a.IDX")
                .arg(open, stockWarehouse, batchNum, QLatin1String(k->lines), QLatin1String(k->header), where);
        auto bindAll = [&](Stmt& st) { st.bind(1, dayText(c.args[6])).bind(2, dayText(c.args[7])).bind(3, partner).bind(4, warehouse).bind(5, oneBill); };
        Stmt lines(db, lineSql);
        bindAll(lines);
        // The pickers' tick column arrives false.
        AnswerShape tick;
        tick.retype("SEL", FieldType::Boolean);
        answerArg(c.args, c.encoded, 9, lines.get(), &tick);
        Stmt bills(db, QStringLiteral("SELECT h.IDX, 0 AS SEL, h.BILLNUMBER, h.REMARK, h.BILLDATE FROM %1 h WHERE %2 AND EXISTS "
                                      "(SELECT 1 FROM %3 a WHERE a.MAINTABLEIDX = h.IDX AND %4 > 0) ORDER BY h.BILLDATE, h.IDX")
                           .arg(QLatin1String(k->header), where, QLatin1String(k->lines), open));
        bindAll(bills);
        answerArg(c.args, c.encoded, 8, bills.get(), &tick);
        return true;
    });
}

}  // namespace belq::server
