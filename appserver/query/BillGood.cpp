/*
 * GetBillGood answers the bills and lines a new bill may quote, with the quantities still open on
 * each line. It resolves the quoting bill type from the kind argument and the quoted bill type
 * from that type's quote link. It then builds one header condition, shared by a line query and a
 * bill query, and binds both with the same five values. Lines stream into argument 9 and bills
 * into argument 8, each with its SEL column typed Boolean.
 */
#include "BillGood.h"

#include "QueryMethods.h"
#include "core/Command.h"
#include "posting/Quotes.h"
#include "store/Packet.h"

#include <QDate>

namespace belq::server {

namespace {

// A null or unparsable date becomes 0001-01-01, so a missing begin date leaves the range open at
// its start.
QString dayText(const Variant& v) {
    const QDate d = v.toDateTime().date();
    return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("0001-01-01");
}

}  // namespace

void queryGetBillGood(QueryContext& c) {
    guardedMethod(c, 8, "GetBillGood", [&](QString* error) {
        if (!leadIsSession(c, error)) return false;
        // The kind names the bill type that quotes; its quote link names the bills it quotes and how much
        // each line still holds (posting/Quotes.h: the audit of the quoting bill holds the same rule).
        const int kindNo = c.args[5].toInt();
        const posting::BillType* q = posting::quotingTypeOfKind(kindNo);
        const posting::BillType* from = q ? posting::goodsBillType(q->quote.from) : nullptr;
        // Refused both for a kind that names no quoting type and for a quoting type whose link
        // names no goods bill type.
        if (!from) {
            *error = QStringLiteral("未知的引用类型：%1").arg(kindNo);
            return false;
        }
        sqlite3* db = c.pool.get(c.who.databaseName);
        const int64_t partner = c.args[3].toInt64();
        const int64_t warehouse = c.args[4].toInt64();
        // A non-numeric argument 8, or any value of 0 or less, adds no IDX condition, so every
        // bill in range is listed.
        const int64_t oneBill = c.args[8].isNumber() ? c.args[8].toInt64() : 0;
        const QString sourceHeader = L(from->header), sourceLines = L(from->lines);
        // The out-warehouse column wins over the in-warehouse one; a type with neither gets no
        // warehouse filter on its headers.
        const char* warehouseColumn = from->whOut ? from->whOut : from->whIn;

        // The source bills and lines are read through the caller's views: those he may see.
        const QString open = posting::openQuantity(*q, QStringLiteral("a"));
        QString where = posting::quotableBill(*q, QStringLiteral("h")) + QStringLiteral(" AND date(h.BILLDATE) BETWEEN ?1 AND ?2");
        if (q->quote.samePartner && from->counterpart) where += QStringLiteral(" AND h.%1 = ?3").arg(L(from->counterpart));
        if (warehouseColumn && warehouse > 0) where += QStringLiteral(" AND h.%1 = ?4").arg(L(warehouseColumn));
        if (oneBill > 0) where += QStringLiteral(" AND h.IDX = ?5");
        // Without a warehouse column, the StorageNum subquery compares the argument itself. For
        // example, warehouse 0 gives `0 <= 0`, so stock is summed over every warehouse.
        const QString stockWarehouse = warehouseColumn ? QStringLiteral("h.") + L(warehouseColumn) : QStringLiteral("?4");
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
                .arg(open, stockWarehouse, batchNum, sourceLines, sourceHeader, where);
        // Both statements get the same binding, so the bill list and the line list cover the same
        // date range, partner, warehouse and bill.
        auto bindAll = [&](Stmt& st) { st.bind(1, dayText(c.args[6])).bind(2, dayText(c.args[7])).bind(3, partner).bind(4, warehouse).bind(5, oneBill); };
        Stmt lines(db, lineSql);
        bindAll(lines);
        // The pickers' tick column arrives false.
        AnswerShape tick;
        tick.retype("SEL", FieldType::Boolean);
        answerArg(c.args, c.encoded, 9, lines.get(), &tick);
        // A bill is listed only when at least one of its lines still holds an open quantity,
        // matching the `%1 > 0` filter on the lines.
        Stmt bills(db, QStringLiteral("SELECT h.IDX, 0 AS SEL, h.BILLNUMBER, h.REMARK, h.BILLDATE FROM %1 h WHERE %2 AND EXISTS "
                                      "(SELECT 1 FROM %3 a WHERE a.MAINTABLEIDX = h.IDX AND %4 > 0) ORDER BY h.BILLDATE, h.IDX")
                           .arg(sourceHeader, where, sourceLines, open));
        bindAll(bills);
        answerArg(c.args, c.encoded, 8, bills.get(), &tick);
        return true;
    });
}

}  // namespace belq::server
