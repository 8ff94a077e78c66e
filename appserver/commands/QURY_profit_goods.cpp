// Commands of module QURY for the gross profit by goods and per sales bill. Every figure comes from the
// one source of profit lines (report::profitLineSource: audited, not void sales and sales-return lines,
// signed), read line by line and grouped here, so that every view partitions the same lines and their
// totals agree: a line's amount and cost are rounded to money first, a group sums them, and its profit
// is amount - cost; the view by bill counts every line of a bill the caller's views show and takes the
// bill's amount as its ledger row does (its lines' unrounded amounts summed, rounded to money once,
// less its rebate).
//
// All of them come through QTwoDataByIntAndDate(account set, second integer, begin, end, var data 1,
// data 2, command, var flag); the range is whole days (the time of day of begin and end is ignored; an
// empty date leaves that side open). Identity is the session's: a user without LOOKOTHERBILL sees the
// lines of the bills he made only, and a user who may not see costs gets COST and PROFIT empty.
//
//   QQURYGetProfitByGoodsMtb      one row per goods: GOODNAME, GOODCODE, GOODSPEC, PROFIT, COST, SUMMONEY,
//                                 GOODSIDX.
//   QQURYGetProfitByGoodsSub      the lines of one goods (data 1: its IDX, -1 every goods).
//   QQURYGetSaleProfitMX          data 1 a packet holding the goods key (-1 every goods): one row per goods
//                                 and trade unit when the second integer is -1, else one row per goods,
//                                 trade unit, batch and bill; data 1 an integer: the lines of the goods
//                                 named by the second integer (-1 every goods) for that trade unit.
//   QQURYGetXiaoshouMaoliBill     one row per bill; data 2 a trade unit and data 1 a salesman (-1: all).
//   QQURYGetXiaoshouMaoliBillSub  the lines of the bills numbered as data 2 (a text, bound).
#include "core/Command.h"
#include "posting/BillTypes.h"
#include "query/ReportKit.h"
#include "store/Packet.h"

#include "Rounding.h"

#include <QHash>
#include <QRegularExpression>

namespace belq::server {

namespace {

using report::retype;

// What a view selects of a profit line, in the names its window reads. Neutral columns of the FROM
// clause below: P (the profit line), TU/TS (trade unit, its category), E (salesman), M (bill maker),
// G (goods).
struct GoodsProfitView {
    const char* select;
    const char* where;  // extra condition on ?3, ?4 (empty: none)
    const char* order;
    std::vector<const char*> groupBy;  // empty: one row per line
    const char* profit = "PROFIT";     // the profit column's name
    // One row per bill: every line of a bill the caller's views show, and SUMMONEY the amount the bill
    // books (on each of its lines: its lines' unrounded amounts summed and rounded to money once, less
    // its rebate), as its ledger row takes it.
    bool billAmounts = false;
};

// The lines of a view, one row per line, amount and cost rounded to money.
DataPacket lines(sqlite3* db, const Identity& who, const GoodsProfitView& v, const VariantList& args, const std::vector<Variant>& extra) {
    const QDate begin = report::dayOf(args[2]), end = report::dayOf(args[3]);
    // The names a view reads, joined only where it reads them (a table joined and never read is a read
    // of the whole table all the same, which a narrowed caller's call may not make past his views).
    const QString uses = QStringLiteral("%1 %2 %3").arg(QLatin1String(v.select), QLatin1String(v.where), QLatin1String(v.order));
    const auto reads = [&uses](const char* alias) { return uses.contains(QRegularExpression(QStringLiteral("\\b%1\\.").arg(QLatin1String(alias)))); };
    QString joins;
    if (reads("TU") || reads("TS")) joins += QStringLiteral(" LEFT JOIN BEIM_TRADEUNIT TU ON TU.IDX = P.unitIdx");
    if (reads("TS")) joins += QStringLiteral(" LEFT JOIN BEIM_TRADEUNITSORT TS ON TS.IDX = TU.SORTIDX");
    if (reads("E")) joins += QStringLiteral(" LEFT JOIN BEIM_EMPLOYEE E ON E.IDX = P.oper");
    if (reads("M")) joins += QStringLiteral(" LEFT JOIN STM_USR M ON M.IDX = P.maker");
    if (reads("G")) joins += QStringLiteral(" LEFT JOIN BEIM_GOODS G ON G.IDX = P.goodsIdx");
    const QString sql = QStringLiteral(
                            "SELECT %1 FROM (%2) P%5 "
                            "WHERE (?1 = '' OR P.BillDate >= ?1) AND (?2 = '' OR P.BillDate < ?2)%3 "
                            "ORDER BY %4, P.subIdx")
                            .arg(QLatin1String(v.select), report::profitLineSource(v.billAmounts),
                                 *v.where ? QStringLiteral(" AND (%1)").arg(QLatin1String(v.where)) : QString(), QLatin1String(v.order), joins);
    // The bills are those the caller's views show.
    std::vector<Variant> binds{Variant(begin.isValid() ? report::day(begin) : QString()), Variant(end.isValid() ? report::day(end.addDays(1)) : QString())};
    binds.insert(binds.end(), extra.begin(), extra.end());
    DataPacket p = report::runSql(db, sql, binds);
    retype(p, {"NUM", "SUMMONEY", "COST"}, FieldType::Float);
    for (const char* money : {"SUMMONEY", "COST"}) {
        const int i = p.fieldIndex(QString::fromLatin1(money));
        for (VariantList& r : p.rows) r[size_t(i)] = Variant(roundMoney(r[size_t(i)].toDouble()));
    }
    return p;
}

// Rows with equal key columns become one (the first row's other columns), NUM, SUMMONEY (but for a
// view of bill amounts, where each line carries its bill's) and COST summed (the amounts rounded to
// money, the quantity to six places); groups keep the order of their first line.
void group(DataPacket& p, const std::vector<const char*>& keys, bool billAmounts) {
    if (keys.empty()) return;
    std::vector<int> k, sums;
    for (const char* n : keys) k.push_back(p.fieldIndex(QString::fromLatin1(n)));
    for (const char* n : {"NUM", "SUMMONEY", "COST"})
        if (const int i = p.fieldIndex(QString::fromLatin1(n)); i >= 0 && !(billAmounts && qstrcmp(n, "SUMMONEY") == 0)) sums.push_back(i);
    const bool hasNum = p.fieldIndex(QStringLiteral("NUM")) >= 0;
    QHash<QString, size_t> at;
    std::vector<VariantList> out;
    std::vector<std::vector<double>> totals;  // by group, in the order of `sums`
    for (VariantList& r : p.rows) {
        QString key;
        for (int i : k) key += r[size_t(i)].toString() + QChar(0x1f);
        auto it = at.constFind(key);
        if (it == at.cend()) {
            it = at.insert(key, out.size());
            out.push_back(std::move(r));
            totals.emplace_back(sums.size(), 0.0);
            for (size_t j = 0; j < sums.size(); ++j) totals.back()[j] = out.back()[size_t(sums[j])].toDouble();
            continue;
        }
        for (size_t j = 0; j < sums.size(); ++j) totals[*it][j] += r[size_t(sums[j])].toDouble();
    }
    for (size_t g = 0; g < out.size(); ++g)
        for (size_t j = 0; j < sums.size(); ++j) out[g][size_t(sums[j])] = Variant(roundTo(totals[g][j], j == 0 && hasNum ? 6 : 2));
    p.rows = std::move(out);
}

// Runs a view: lines, groups, profit, bill-type captions, column types, hidden costs.
bool answer(CommandContext& c, const GoodsProfitView& v, const std::vector<Variant>& extra) {
    sqlite3* db = c.accountDb();
    DataPacket p = lines(db, c.who, v, c.args, extra);
    group(p, v.groupBy, v.billAmounts);
    const int amount = p.fieldIndex(QStringLiteral("SUMMONEY")), cost = p.fieldIndex(QStringLiteral("COST")),
              profit = p.fieldIndex(QString::fromLatin1(v.profit)), type = p.fieldIndex(QStringLiteral("BILLTYPEIDX")),
              typeName = p.fieldIndex(QStringLiteral("BILLOFDOCUTYPE"));
    for (VariantList& r : p.rows) {
        r[size_t(profit)] = Variant(roundMoney(r[size_t(amount)].toDouble() - r[size_t(cost)].toDouble()));
        if (typeName >= 0) {
            const posting::BillType* t = posting::billType(int(r[size_t(type)].toInt64()));
            r[size_t(typeName)] = Variant(t ? QString::fromUtf8(t->caption) : QString());
        }
    }
    retype(p, v.profit, FieldType::Float);
    retype(p, {"GOODSIDX", "TRADEUNITIDX", "OPRATORIDX", "BILLTYPEIDX", "MAINTABLEIDX", "ishongchong", "PROFITTYPEIDX"}, FieldType::Integer);
    retype(p, "BILLDATE", FieldType::DateTime);
    retype(p, {"GOODNAME", "GOODSPEC", "BATCHCODE", "UNITNAME", "sortname", "TIAOMA", "BILLOFDOCUTYPE", "EMPLOYEENAME", "BUILDPSN"}, FieldType::String, 100);
    retype(p, {"GOODCODE", "BILLNUMBER", "STMNAM", "SORTCODE", "SORTCODE1", "GOODSORTCODE"}, FieldType::String, 50);
    if (!report::costsVisible(db, c.who)) {
        report::blank(p, "COST");
        report::blank(p, v.profit);
    }
    c.args[4] = Variant(std::move(p));
    return true;
}

// An integer key of a packet holding one (its first field of its first row), or a plain integer.
int keyOf(const Variant& v) {
    if (const DataPacket* p = v.packet()) return p->rows.empty() || p->rows.front().empty() ? -1 : p->rows.front().front().toInt();
    return v.isNull() ? -1 : v.toInt();
}

bool profitByGoodsMtb(CommandContext& c) {
    static const GoodsProfitView v{
        "P.GoodName AS GOODNAME, P.GoodCode AS GOODCODE, P.GoodSpec AS GOODSPEC, 0.0 AS PROFIT, P.cost AS COST, "
        "P.amount AS SUMMONEY, P.goodsIdx AS GOODSIDX",
        "",
        "P.GoodCode, P.goodsIdx",
        {"GOODSIDX"}};
    return answer(c, v, {});
}

bool profitByGoodsSub(CommandContext& c) {
    static const GoodsProfitView v{
        "'' AS BILLOFDOCUTYPE, P.BillNumber AS BILLNUMBER, P.GoodCode AS GOODCODE, P.GoodName AS GOODNAME, "
        "P.GoodSpec AS GOODSPEC, P.Batch AS BATCHCODE, P.UnitName AS UNITNAME, P.qty AS NUM, P.amount AS SUMMONEY, "
        "P.cost AS COST, 0.0 AS PROFIT, M.USRNAM AS BUILDPSN, E.EMPLOYEENAME AS EMPLOYEENAME, P.sortCode AS SORTCODE, "
        "TS.SortCode AS SORTCODE1, P.btype AS PROFITTYPEIDX, P.unitIdx AS TRADEUNITIDX, P.goodsIdx AS GOODSIDX, "
        "P.oper AS OPRATORIDX, P.btype AS BILLTYPEIDX, P.hidx AS MAINTABLEIDX, P.hc AS ishongchong, P.BillDate AS BILLDATE",
        "?3 = -1 OR P.goodsIdx = ?3",
        "P.BillDate, P.BillNumber",
        {}};
    return answer(c, v, {Variant(int64_t(keyOf(c.args[4])))});
}

bool saleProfitMX(CommandContext& c) {
    // The goods and trade-unit list of a packet key; with the second integer not -1 also by batch and bill.
    static const GoodsProfitView byUnit{
        "TU.UNITNAME AS UnitName, P.GoodName AS GoodName, P.GoodSpec AS GoodSpec, P.qty AS NUM, P.amount AS SUMMONEY, "
        "P.cost AS COST, 0.0 AS PROFIT, P.goodsIdx AS GOODSIDX, ifnull(P.unitIdx, 0) AS TRADEUNITIDX, "
        "TS.SortCode AS SORTCODE, P.sortCode AS GOODSORTCODE",
        "?3 = -1 OR P.goodsIdx = ?3",
        "TU.UNITNAME, P.GoodCode",
        {"GOODSIDX", "TRADEUNITIDX"}};
    static const GoodsProfitView byBatch{
        "TU.UNITNAME AS UnitName, P.GoodName AS GoodName, P.GoodSpec AS GoodSpec, P.Batch AS BATCHCODE, P.qty AS NUM, "
        "P.amount AS SUMMONEY, P.cost AS COST, 0.0 AS PROFIT, P.goodsIdx AS GOODSIDX, ifnull(P.unitIdx, 0) AS TRADEUNITIDX, "
        "TS.SortCode AS SORTCODE, P.sortCode AS GOODSORTCODE, P.hidx AS MAINTABLEIDX, P.btype AS BILLTYPEIDX, "
        "P.hc AS ishongchong",
        "?3 = -1 OR P.goodsIdx = ?3",
        "TU.UNITNAME, P.GoodCode, P.BillDate, P.BillNumber",
        {"GOODSIDX", "TRADEUNITIDX", "BATCHCODE", "BILLTYPEIDX", "MAINTABLEIDX"}};
    static const GoodsProfitView billLines{
        "P.BillDate AS billdate, P.BillNumber AS Billnumber, '' AS BILLOFDOCUTYPE, TU.UNITNAME AS UnitName, "
        "P.GoodName AS GoodName, P.GoodSpec AS GoodSpec, P.Batch AS Batchcode, P.qty AS NUM, P.amount AS SUMMONEY, "
        "P.cost AS COST, 0.0 AS PROFIT, P.goodsIdx AS GOODSIDX, ifnull(P.unitIdx, 0) AS TRADEUNITIDX, "
        "TS.SortCode AS SORTCODE, P.sortCode AS GOODSORTCODE, P.hidx AS MAINTABLEIDX, P.btype AS BILLTYPEIDX, "
        "P.hc AS ishongchong",
        "(?3 = -1 OR P.goodsIdx = ?3) AND ifnull(P.unitIdx, 0) = ?4",
        "P.BillDate, P.BillNumber",
        {}};
    const int second = c.args[1].isNull() ? -1 : c.args[1].toInt();
    if (c.args[4].packet()) return answer(c, second == -1 ? byUnit : byBatch, {Variant(int64_t(keyOf(c.args[4])))});
    return answer(c, billLines, {Variant(int64_t(second)), Variant(int64_t(keyOf(c.args[4])))});
}

bool xiaoshouMaoliBill(CommandContext& c) {
    static const GoodsProfitView v{
        "P.BillDate AS BILLDATE, P.BillNumber AS billnumber, TS.SortCode AS SORTCODE, TS.SortName AS sortname, "
        "ifnull(P.unitIdx, 0) AS TRADEUNITIDX, TU.UNITNAME AS UNITNAME, P.btype AS BILLTYPEIDX, '' AS BILLOFDOCUTYPE, "
        "P.oper AS OPRATORIDX, E.EMPLOYEENAME AS EMPLOYEENAME, P.qty AS NUM, "
        "belq_money(total(P.billShare) OVER (PARTITION BY P.btype, P.hidx), max(P.favour) OVER (PARTITION BY P.btype, P.hidx)) AS SUMMONEY, P.cost AS COST, "
        "0.0 AS profit, P.hc AS ishongchong, P.hidx AS MAINTABLEIDX",
        "(?3 = -1 OR P.unitIdx = ?3) AND (?4 = -1 OR P.oper = ?4)",
        "P.BillDate, P.BillNumber, P.btype",
        {"BILLTYPEIDX", "MAINTABLEIDX"},
        "profit",
        true};
    return answer(c, v, {Variant(int64_t(keyOf(c.args[5]))), Variant(int64_t(keyOf(c.args[4])))});
}

bool xiaoshouMaoliBillSub(CommandContext& c) {
    static const GoodsProfitView v{
        "P.BillNumber AS billnumber, TU.UNITNAME AS UNITNAME, P.STMNAM AS STMNAM, P.GoodCode AS GOODCODE, "
        "P.GoodName AS GOODNAME, P.GoodSpec AS GOODSPEC, G.TIAOMA AS TIAOMA, P.Batch AS BATCHCODE, P.qty AS NUM, "
        "P.amount AS SUMMONEY, P.cost AS COST, 0.0 AS profit, P.hidx AS MAINTABLEIDX, P.btype AS BILLTYPEIDX, "
        "P.hc AS ishongchong",
        "P.BillNumber = ?3",
        "P.BillDate, P.BillNumber",
        {},
        "profit"};
    const QString number = c.args[5].isNull() ? QString() : c.args[5].toString().trimmed();
    return answer(c, v, {Variant(number)});
}

constexpr CommandDef kQURYProfitGoodsCommands[] = {
    {"QQURYGetProfitByGoodsMtb", "QTwoDataByIntAndDate", Access::Read, 185, 1, &profitByGoodsMtb, Scope::Account, reportScope()},
    {"QQURYGetProfitByGoodsSub", "QTwoDataByIntAndDate", Access::Read, 186, 1, &profitByGoodsSub, Scope::Account, reportScope()},
    {"QQURYGetSaleProfitMX", "QTwoDataByIntAndDate", Access::Read, 188, 1, &saleProfitMX, Scope::Account, reportScope()},
    {"QQURYGetXiaoshouMaoliBill", "QTwoDataByIntAndDate", Access::Read, 185, 1, &xiaoshouMaoliBill, Scope::Account, wholeBills()},
    {"QQURYGetXiaoshouMaoliBillSub", "QTwoDataByIntAndDate", Access::Read, 185, 1, &xiaoshouMaoliBillSub, Scope::Account, reportScope()},
};

}  // namespace

void registerQURYProfitGoods(CommandRegistry& r) { r.add(kQURYProfitGoodsCommands); }

}  // namespace belq::server
