// Commands of the bill pickers: the bill finder's list of one bill type over dates, the inbound
// batches of a goods in a warehouse, the bills and lines a later bill takes over, and the balances of
// the money accounts.
#include "BSCE_lists_util.h"

#include "BSCE_lists_billtypes.h"
#include "posting/UserScope.h"

#include "posting/BillTypes.h"
#include "store/FreeSqlPolicy.h"

namespace belq::server {

namespace {

using namespace lists;

// The pickers' tick column: a computed column made a boolean one, false in every row.
AnswerShape ticked(const char* name) {
    AnswerShape s;
    s.retype(name, FieldType::Boolean);
    return s;
}

// QTwoDataByIntAndDate(bill type, account set, begin, end, var bills (in: user IDX), var packet,
// command, var flag): the bills of the type dated from begin to end (whole days), newest last. A user
// who may not see other users' bills gets his own only.
bool getBillByDate(CommandContext& c) {
    const BillTable* t = billTable(c.args[0].toInt());
    if (!t) return c.fail(QStringLiteral("未知的单据类型：%1").arg(c.args[0].toInt()));
    sqlite3* db = c.accountDb();
    const QHash<QString, QString>& cols = describedTable(t->header).names;
    QString where = QStringLiteral("date(BILLDATE) BETWEEN ?1 AND ?2");
    if (cols.contains(QStringLiteral("BILLTYPEIDX"))) where += QStringLiteral(" AND (BILLTYPEIDX = ?3 OR BILLTYPEIDX IS NULL)");
    Stmt st(db, QStringLiteral("SELECT IDX, BILLNUMBER, BILLDATE, AUDIT, ISCANCLE, REMARK AS remark FROM %1 h WHERE %2 ORDER BY BILLDATE, IDX")
                    .arg(QLatin1String(t->header), where));
    st.bind(1, dayText(c.args[2])).bind(2, dayText(c.args[3])).bind(3, int64_t(t->type));
    answer(c, st, 4);
    return true;
}

// The first of the columns the table has, as "h.<column>"; "NULL" when none.
QString firstColumn(const QHash<QString, QString>& cols, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        const auto it = cols.find(QString::fromLatin1(n).toUpper());
        if (it != cols.end()) return QStringLiteral("h.") + it.value();
    }
    return QStringLiteral("NULL");
}

// QTwoDataByIntAndDate(account set, bill IDX (0: the list), now, tomorrow, var bills (in: bill type),
// var packet (in: 1 for the one bill), command, var flag): the audited, not voided bills of a type
// that a later bill can take lines from, with partner, salesman and warehouse names; with 1 in the
// second packet only the bill of that IDX, whatever its state.
bool qqGetBillByDate(CommandContext& c) {
    const BillTable* t = billTable(c.args[4].toInt());
    if (!t) return c.fail(QStringLiteral("未知的单据类型：%1").arg(c.args[4].toInt()));
    sqlite3* db = c.accountDb();
    const QHash<QString, QString>& cols = describedTable(t->header).names;
    const QString partner = firstColumn(cols, {"PROVIDERIDX", "PRIVIDERIDX", "TRADEUNITIDX", "PAYUNITIDX", "GATHERUNITIDX"});
    const QString stm = firstColumn(cols, {"STORAGEIDX", "STMIDX", "OUTSTOIDX"});
    const QString oper = firstColumn(cols, {"OperID"});
    const bool one = c.args[5].toInt() == 1;
    QString where = one ? QStringLiteral("h.IDX = ?1") : QStringLiteral("h.AUDIT <> 0 AND h.ISCANCLE = 0");
    if (cols.contains(QStringLiteral("BILLTYPEIDX"))) where += QStringLiteral(" AND (h.BILLTYPEIDX = ?2 OR h.BILLTYPEIDX IS NULL)");
    // What the lines hold, for the picker's line conditions: their remarks, models (GoodSpec), goods and
    // prices, each as one text ("," around every goods IDX and price). The lines of a bill are read once,
    // in one subquery that answers the four texts as a JSON array, taken apart over the bills made first
    // (a subquery named four times would be read four times).
    QString lines = QStringLiteral("NULL");
    QString lineColumns = QStringLiteral("'' AS SUBREMARK, '' AS SUBSPEC, '' AS SUBGOODS, '' AS SUBPRICE");
    if (t->lines) {
        lines = QStringLiteral(
                    "(SELECT json_array(group_concat(ifnull(l.REMARK, ''), char(10)), group_concat(ifnull(l.GoodSpec, ''), char(10)), "
                    "group_concat(l.GoodID, ','), group_concat(CAST(l.UNITPRICE AS REAL), ',')) FROM %1 l WHERE l.MAINTABLEIDX = h.IDX)")
                    .arg(QLatin1String(t->lines));
        lineColumns = QStringLiteral(
            "lines ->> 0 AS SUBREMARK, lines ->> 1 AS SUBSPEC, ',' || (lines ->> 2) || ',' AS SUBGOODS, "
            "',' || (lines ->> 3) || ',' AS SUBPRICE");
    }
    Stmt st(db, QStringLiteral("WITH b AS MATERIALIZED (SELECT h.IDX, h.BILLNUMBER, h.BILLDATE, h.REMARK, u.UnitName AS UNITNAME, e.EMPLOYEENAME, "
                               "s.STMNAM, %1 AS STORAGEIDX, %2 AS PROVIDERIDX, %3 AS OPRATEPSNIDX, %6 AS lines FROM %4 h "
                               "LEFT JOIN BEIM_TRADEUNIT u ON u.IDX = %2 LEFT JOIN BEIM_EMPLOYEE e ON e.IDX = %3 LEFT JOIN DEIM_STM s ON s.IDX = %1 "
                               "WHERE %5) "
                               "SELECT IDX, BILLNUMBER, BILLDATE, REMARK, UNITNAME, EMPLOYEENAME, STMNAM, STORAGEIDX, PROVIDERIDX, OPRATEPSNIDX, %7 "
                               "FROM b ORDER BY BILLDATE DESC, IDX DESC")
                    .arg(stm, partner, oper, QLatin1String(t->header), where, lines, lineColumns));
    st.bind(1, c.args[1].toInt64()).bind(2, int64_t(t->type));
    answer(c, st, 4);
    return true;
}

// QTwoDataByIntAndDate(account set, bill IDX, now, tomorrow, var lines (in: bill type), var packet,
// command, var flag): the lines of one bill with an unticked SEL column.
bool qqGetBillDetailByDate(CommandContext& c) {
    const BillTable* t = billTable(c.args[4].toInt());
    if (!t || !t->lines) return c.fail(QStringLiteral("未知的单据类型：%1").arg(c.args[4].toInt()));
    sqlite3* db = c.accountDb();
    Stmt st(db, QStringLiteral("SELECT 0 AS SEL, a.GoodCode AS GOODCODE, a.GoodName AS GOODNAME, a.NUMBER, a.AGIO, a.Batch AS BATCHCODE, "
                               "a.GoodID AS GOODIDX, a.CostID AS COSTCHECKIDX, a.UNITPRICE AS UPRICE, a.BatchID AS INPRICEIDX, a.IDX "
                               "FROM %1 a WHERE a.MAINTABLEIDX = ?1 ORDER BY a.SNO, a.IDX")
                    .arg(QLatin1String(t->lines)));
    st.bind(1, c.args[1].toInt64());
    AnswerShape shape = ticked("SEL");
    // UPRICE is the line's price; on the kit lines that is their cost.
    if (!UserScope(db, c.who).seesCosts() && freeSqlCostColumn(t->lines, "UNITPRICE")) shape.blank(QStringLiteral("UPRICE"));
    c.answer(4, st.get(), &shape);
    return true;
}

// QTwoDataByTwoInt(warehouse IDX, goods IDX, var batches, var packet (in: account set), command, var
// flag (in: true to leave out batches without usable stock)): the inbound batches of the goods in the
// warehouse (every warehouse for 0), oldest first.
bool getBatchData(CommandContext& c) {
    sqlite3* db = c.accountDb();
    const bool hideEmpty = c.args[5].toBool();
    const QHash<QString, QString>& cols = describedTable("DEIM_INPRICETAB").names;
    auto col = [&](std::initializer_list<const char*> names, const char* as) {
        for (const char* n : names) {
            const auto it = cols.find(QString::fromLatin1(n).toUpper());
            if (it != cols.end()) return QStringLiteral("t.%1 AS %2").arg(it.value(), QLatin1String(as));
        }
        return QStringLiteral("NULL AS %1").arg(QLatin1String(as));
    };
    const AnswerShape shape = ticked("Sel");
    if (cols.isEmpty()) {
        // No batch has been received yet: the empty layout.
        Stmt st(db, QStringLiteral("SELECT 0 AS Sel, 0 AS IDX, 0 AS STORAGEIDX, '' AS BATCHCODE, '' AS BILLNUMBER, 0.0 AS QUOTENUMBER, "
                                   "0.0 AS USABLENUMBER, '' AS STOCKTIME, 0.0 AS STOCKPRICE WHERE 0"));
        c.answer(2, st.get(), &shape);
    } else {
        const QString stm = cols.value(QStringLiteral("STORAGEIDX"), cols.value(QStringLiteral("STMIDX"), QStringLiteral("STORAGEIDX")));
        const QString goods = cols.value(QStringLiteral("GOODSIDX"), cols.value(QStringLiteral("GOODID"), QStringLiteral("GOODSIDX")));
        const QString usable = cols.value(QStringLiteral("USABLENUMBER"), QStringLiteral("USABLENUMBER"));
        QString where = QStringLiteral("t.%1 = ?2").arg(goods);
        if (c.args[0].toInt() > 0) where += QStringLiteral(" AND t.%1 = ?1").arg(stm);
        // Every warehouse: those the caller's views show (a named warehouse the dispatcher checked).
        if (hideEmpty) where += QStringLiteral(" AND t.%1 <> 0").arg(usable);
        Stmt st(db, QStringLiteral("SELECT 0 AS Sel, t.IDX, %1, %2, %3, %4, %5, %6, %7 FROM DEIM_INPRICETAB t WHERE %8 ORDER BY t.IDX")
                        .arg(col({"STORAGEIDX", "STMIDX"}, "STORAGEIDX"), col({"BATCHCODE"}, "BATCHCODE"), col({"BILLNUMBER"}, "BILLNUMBER"),
                             col({"QUOTENUMBER"}, "QUOTENUMBER"), col({"USABLENUMBER"}, "USABLENUMBER"), col({"STOCKTIME", "INDATE"}, "STOCKTIME"),
                             col({"STOCKPRICE"}, "STOCKPRICE"), where));
        st.bind(1, c.args[0].toInt64()).bind(2, c.args[1].toInt64());
        c.answer(2, st.get(), &shape);
    }
    return true;
}

constexpr CommandDef kBSCEListsBillsCommands[] = {
    {"QSTOCGetBillByDate", "QTwoDataByIntAndDate", Access::Read, 0, 0, &getBillByDate, Scope::Account,
     Reach{.what = kBills | kPartners | kWarehouses | kGoods | kAccounts, .how = "the bills the caller's views show", .billTypeArg = 0}},
    {"QSALEGetBatchData", "QTwoDataByTwoInt", Access::Read, 0, 0, &getBatchData, Scope::Account,
     Reach{.what = kWarehouses | kGoods | kCosts, .costTable = "DEIM_INPRICETAB", .warehouseArg = 0, .goodsArg = 1}},
    {"QQURYGetBillByDate", "QTwoDataByIntAndDate", Access::Read, 0, 0, &qqGetBillByDate, Scope::Account,
     Reach{.what = kBills | kPartners | kWarehouses | kGoods | kAccounts, .how = "the bills the caller's views show", .billIdxArg = 1, .billTypeArg = 4}},
    {"QQURYGetBillDetailByDate", "QTwoDataByIntAndDate", Access::Read, 0, 0, &qqGetBillDetailByDate, Scope::Account,
     Reach{.what = kBills | kPartners | kWarehouses | kGoods | kAccounts | kCosts,
           .how = "the lines' cost columns emptied by the handler",
           .billIdxArg = 1,
           .billTypeArg = 4}},
};

}  // namespace

void registerBSCEListsBills(CommandRegistry& r) { r.add(kBSCEListsBillsCommands); }

}  // namespace belq::server
