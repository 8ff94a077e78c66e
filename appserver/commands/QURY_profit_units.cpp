// Commands of module QURY for the gross-profit reports by trade unit, by bill and by salesman. Every
// figure comes from the one source of profit lines (report::profitLineSource: audited, not void sales
// and sales-return lines, signed, so that returns and red reversals net out); the views only group it.
// A line's cost is rounded to cents once, and its profit is its amount less that cost; the views by
// partner, salesman and bill add up whole bills (every line of a bill the caller's views show), each
// with the amount it books (its lines rounded to money once, less its rebate), as its ledger row takes
// it (so a bill shows the amount its receivable does), and the lines' costs.
//
// All six come through QTwoDataByIntAndDate(account set, user IDX, begin, end, var rows, 0, command,
// var flag). The user is the session's; the second integer is not read. Dates count as whole days.
// A user without LOOKOTHERBILL sees only the bills he made; costs and profits need cost visibility,
// amounts the price right of the bill type (and profits both).
#include "core/Command.h"
#include "posting/BillTypes.h"
#include "query/ReportKit.h"
#include "store/Packet.h"

#include "Rounding.h"

#include <cmath>

namespace belq::server {

namespace {

// The level the lines are summed to.
enum class Grain { Unit, Salesman, Bill, Line };

// Which lines a view takes besides the date range and the user's own bills.
enum class KeyOn { None, Unit, Salesman, BillNumber };

QString grainSql(Grain g) {
    // L: the profit lines of the range with their cost in cents and the salesman's name. B: one row per
    // bill, the amount it books (its lines rounded to money once, less its rebate: its ledger row's)
    // and its lines' costs.
    static const QString bills = QStringLiteral(
        "(SELECT btype, hidx, max(BillDate) AS BillDate, max(BillNumber) AS BillNumber, max(unitIdx) AS unitIdx, max(UnitName) AS UnitName, "
        "max(UnitCode) AS UnitCode, max(oper) AS oper, max(EMPLOYEENAME) AS EMPLOYEENAME, max(EMPLOYEENUMBER) AS EMPLOYEENUMBER, max(hc) AS hc, "
        "total(qty) AS qty, belq_money(total(billShare), max(favour)) AS amount, total(lcost) AS lcost FROM L GROUP BY btype, hidx) B");
    switch (g) {
        case Grain::Unit:
            return QStringLiteral(
                       "SELECT ifnull(unitIdx, 0) AS TRADEUNITIDX, max(UnitName) AS UnitName, total(amount) AS SUMMONEY, total(lcost) AS COST, "
                       "total(amount - lcost) AS PROFIT, 0 AS BILLTYPEIDX FROM %1 GROUP BY ifnull(unitIdx, 0) ORDER BY max(UnitCode), ifnull(unitIdx, 0)")
                .arg(bills);
        case Grain::Salesman:
            return QStringLiteral(
                       "SELECT ifnull(oper, 0) AS IDX, max(EMPLOYEENAME) AS EMPLOYEENAME, total(amount) AS SUMMONEY, total(lcost) AS COST, "
                       "total(amount - lcost) AS PROFIT, 0 AS BILLTYPEIDX FROM %1 GROUP BY ifnull(oper, 0) ORDER BY max(EMPLOYEENUMBER), ifnull(oper, 0)")
                .arg(bills);
        case Grain::Bill:
            return QStringLiteral(
                       "SELECT BillDate AS BILLDATE, btype AS BILLTYPEIDX, BillNumber AS BILLNUMBER, ifnull(unitIdx, 0) AS TRADEUNITIDX, "
                       "UnitName AS UNITNAME, ifnull(oper, 0) AS OPRATORIDX, EMPLOYEENAME, hc AS ishongchong, "
                       "hidx AS MAINTABLEIDX, qty AS NUM, amount AS SUMMONEY, lcost AS COST, amount - lcost AS PROFIT "
                       "FROM %1 ORDER BY BillDate, BillNumber, btype, hidx")
                .arg(bills);
        case Grain::Line:
            return QStringLiteral(
                "SELECT BillDate AS BILLDATE, btype AS BILLTYPEIDX, BillNumber AS BILLNUMBER, ifnull(unitIdx, 0) AS TRADEUNITIDX, UnitName AS UNITNAME, "
                "goodsIdx AS GOODSIDX, GoodName AS GOODNAME, sortCode AS SORTCODE, Batch AS BATCHCODE, ifnull(oper, 0) AS OPRATORIDX, "
                "EMPLOYEENAME, BUILDPSN, hc AS ishongchong, hidx AS MAINTABLEIDX, qty AS NUM, amount AS SUMMONEY, lcost AS COST, "
                "amount - lcost AS PROFIT FROM L ORDER BY BillDate, BillNumber, btype, hidx, subIdx");
    }
    return {};
}

DataPacket profitRows(sqlite3* db, const Identity& who, const VariantList& args, Grain grain, KeyOn keyOn) {
    const QDate begin = report::dayOf(args[2]), end = report::dayOf(args[3]);
    // The bills are those the caller's views show.
    QString where = QStringLiteral("BillDate >= ?1 AND BillDate < ?2");
    std::vector<Variant> binds{Variant(begin.isValid() ? report::day(begin) : QString()),
                               Variant(end.isValid() ? report::day(end.addDays(1)) : QStringLiteral("9999"))};
    const Variant& key = args[4];
    switch (keyOn) {
        case KeyOn::None:
            break;
        case KeyOn::Unit:
        case KeyOn::Salesman: {
            // -1 (or nothing sent): every key; 0: the lines without one.
            const int64_t k = key.isNull() ? -1 : key.toInt64();
            if (k != -1) {
                where += keyOn == KeyOn::Unit ? QStringLiteral(" AND ifnull(unitIdx, 0) = ?3") : QStringLiteral(" AND ifnull(oper, 0) = ?3");
                binds.push_back(Variant(k));
            }
            break;
        }
        case KeyOn::BillNumber: {
            // One bill by its number; none given: every bill of the range.
            const QString number = key.isNull() ? QString() : key.toString().trimmed();
            if (!number.isEmpty()) {
                where += QStringLiteral(" AND BillNumber = ?3");
                binds.push_back(Variant(number));
            }
            break;
        }
    }
    const QString sql = QStringLiteral(
                            "WITH L AS (SELECT P.*, round(P.cost, 2) AS lcost, E.EMPLOYEENAME AS EMPLOYEENAME, E.EMPLOYEENUMBER AS EMPLOYEENUMBER, "
                            "M.USRNAM AS BUILDPSN FROM (%1) P LEFT JOIN BEIM_EMPLOYEE E ON E.IDX = P.oper LEFT JOIN STM_USR M ON M.IDX = P.maker "
                            "WHERE %2) %3")
                            .arg(report::profitLineSource(grain != Grain::Line), where, grainSql(grain));
    DataPacket p = report::runSql(db, sql, binds);
    report::retype(p, {"TRADEUNITIDX", "IDX", "BILLTYPEIDX", "OPRATORIDX", "ishongchong", "MAINTABLEIDX", "GOODSIDX"}, FieldType::Integer);
    report::retype(p, {"UnitName", "UNITNAME", "GOODNAME", "BATCHCODE", "BUILDPSN"}, FieldType::String, 100);
    report::retype(p, {"EMPLOYEENAME", "BILLNUMBER"}, FieldType::String, 50);
    report::retype(p, "SORTCODE", FieldType::String, 30);
    report::retype(p, {"NUM", "SUMMONEY", "COST", "PROFIT"}, FieldType::Float);
    report::retype(p, "BILLDATE", FieldType::DateTime);
    for (const char* f : {"SUMMONEY", "COST", "PROFIT"}) {
        const int i = p.fieldIndex(QString::fromLatin1(f));
        if (i < 0) continue;
        for (VariantList& r : p.rows) r[size_t(i)] = Variant(roundMoney(r[size_t(i)].toDouble()));
    }
    return p;
}

// The bill-type text, the profit type (the bill type the profit comes from: 14 a sale, 16 a return)
// and what the user may see.
void finish(DataPacket& p, sqlite3* db, const Identity& who, bool lineTypes) {
    const bool costs = report::costsVisible(db, who);
    const bool sales = report::pricesVisible(db, who, 14), returns = report::pricesVisible(db, who, 16);
    const int fType = p.fieldIndex(QStringLiteral("BILLTYPEIDX")), fMoney = p.fieldIndex(QStringLiteral("SUMMONEY")),
              fCost = p.fieldIndex(QStringLiteral("COST")), fProfit = p.fieldIndex(QStringLiteral("PROFIT"));
    if (lineTypes) {
        p.fields.push_back({QStringLiteral("BILLOFDOCUTYPE"), FieldType::String, 20, false});
        p.fields.push_back({QStringLiteral("PROFITTYPEIDX"), FieldType::Integer, 0, false});
        p.fields.push_back({QStringLiteral("PROFITYPENAME"), FieldType::String, 50, false});
    }
    for (VariantList& r : p.rows) {
        const int type = r[size_t(fType)].toInt();
        // A summed row mixes sales and returns: its amount needs both rights.
        const bool money = type == 14 ? sales : type == 16 ? returns : (sales && returns);
        if (lineTypes) {
            const posting::BillType* t = posting::goodsBillType(type);
            r.push_back(Variant(t ? QString::fromUtf8(t->caption) : QString()));
            r.push_back(Variant(int32_t(type)));
            r.push_back(Variant(type == 16 ? QStringLiteral("退货毛利") : QStringLiteral("销售毛利")));
        }
        if (!money) r[size_t(fMoney)] = Variant();
        if (!costs) r[size_t(fCost)] = Variant();
        if (!costs || !money) r[size_t(fProfit)] = Variant();
    }
}

struct UnitsProfitView {
    Grain grain;
    KeyOn keyOn;
    // The names the window reads, where they differ from the rows' own.
    std::initializer_list<std::pair<const char*, const char*>> names;
};

bool answer(CommandContext& c, const UnitsProfitView& v) {
    sqlite3* db = c.accountDb();
    DataPacket p = profitRows(db, c.who, c.args, v.grain, v.keyOn);
    finish(p, db, c.who, v.grain == Grain::Bill || v.grain == Grain::Line);
    for (const auto& [from, to] : v.names) report::rename(p, from, to);
    c.args[4] = Variant(std::move(p));
    return true;
}

// The lines of one bill are opened from both chains: either summary's right will do.
bool mayOpenBillLines(CommandContext& c) {
    sqlite3* db = c.accountDb();
    if (userHasRight(db, c.who.userIdx, 187, 1) || userHasRight(db, c.who.userIdx, 183, 1)) return true;
    return c.fail(QStringLiteral("您没有查看该单据的权限！"));
}

// Per trade unit: TRADEUNITIDX, UnitName, SUMMONEY, COST, PROFIT.
bool getSaleProfitHZ(CommandContext& c) { return answer(c, {Grain::Unit, KeyOn::None, {}}); }

// The bills of one trade unit (rows in: its IDX; -1 all): BILLDATE, BILLOFDOCUTYPE, billnumber,
// UNITNAME, COST, SUMMONEY, profit, EMPLOYEENAME, TRADEUNITIDX, BILLTYPEIDX, OPRATORIDX, ishongchong,
// MAINTABLEIDX.
bool getRestockProfitMtb(CommandContext& c) { return answer(c, {Grain::Bill, KeyOn::Unit, {{"BILLNUMBER", "billnumber"}, {"PROFIT", "profit"}}}); }

// The lines of one bill (rows in: its number; empty: every bill): BILLDATE, BILLOFDOCUTYPE,
// billnumber, UNITNAME, GOODNAME, BATCHCODE, PROFITYPENAME, NUM, COST, SUMMONEY, profit, EMPLOYEENAME
// and the keys TRADEUNITIDX, GOODSIDX, BILLTYPEIDX, PROFITTYPEIDX, OPRATORIDX, MAINTABLEIDX, ishongchong.
bool getProfitBillSub(CommandContext& c) {
    if (!mayOpenBillLines(c)) return false;
    return answer(c, {Grain::Line, KeyOn::BillNumber, {{"BILLNUMBER", "billnumber"}, {"PROFIT", "profit"}}});
}

// Per salesman: IDX (the salesman; 0 none), EMPLOYEENAME, SUMMONEY (and COST, PROFIT).
bool getProfitByEmplyMtb(CommandContext& c) { return answer(c, {Grain::Salesman, KeyOn::None, {}}); }

// The bills of one salesman (rows in: his IDX; -1 all): EMPLOYEENAME, billnumber, UNITNAME, profit,
// NUM, cost, summoney, PROFITYPENAME and the keys.
bool getRestockProfitSub(CommandContext& c) {
    return answer(c, {Grain::Bill, KeyOn::Salesman, {{"BILLNUMBER", "billnumber"}, {"PROFIT", "profit"}, {"COST", "cost"}, {"SUMMONEY", "summoney"}}});
}

// The lines of one salesman (rows in: his IDX; -1 all): BILLOFDOCUTYPE, BILLNUMBER, UNITNAME,
// GOODNAME, BATCHCODE, NUM, COST, PROFIT, SUMMONEY, EMPLOYEENAME, BUILDPSN, SORTCODE and the keys.
bool getProfitByEmplySub(CommandContext& c) { return answer(c, {Grain::Line, KeyOn::Salesman, {}}); }

constexpr CommandDef kQURYProfitUnitsCommands[] = {
    {"QQURYGetSaleProfitHZ", "QTwoDataByIntAndDate", Access::Read, 187, 1, &getSaleProfitHZ, Scope::Account, wholeBills()},
    {"QQURYGetRestockProfitMtb", "QTwoDataByIntAndDate", Access::Read, 187, 1, &getRestockProfitMtb, Scope::Account, wholeBills()},
    {"QQURYGetProfitBillSub", "QTwoDataByIntAndDate", Access::Read, 0, 0, &getProfitBillSub, Scope::Account, reportScope()},
    {"QQURYGetProfitByEmplyMtb", "QTwoDataByIntAndDate", Access::Read, 183, 1, &getProfitByEmplyMtb, Scope::Account, wholeBills()},
    {"QQURYGetRestockProfitSub", "QTwoDataByIntAndDate", Access::Read, 183, 1, &getRestockProfitSub, Scope::Account, wholeBills()},
    {"QQURYGetProfitByEmplySub", "QTwoDataByIntAndDate", Access::Read, 184, 1, &getProfitByEmplySub, Scope::Account, reportScope()},
};

}  // namespace

void registerQURYProfitUnits(CommandRegistry& r) { r.add(kQURYProfitUnitsCommands); }

}  // namespace belq::server
