// Commands of module SELE for the sales rankings (per customer, per salesman) and the twelve-month
// analysis of one goods.
//
// Every figure comes from the gross-profit lines (report::profitLineSource: the audited, not void lines
// of the sales bills and the sales returns, a return's quantity, amount and cost negated, a red
// reversal netted by its negated lines), so that the rankings agree with the gross-profit reports:
//   quantity          sum of qty
//   gift quantity     the quantity of lines given for nothing (amount after discount 0)
//   before discount   the list price (beunitpricebill) times the bill quantity, or the amount when a
//                     line carries no list price; signed like the amount
//   discount          before discount - after discount (a header rebate included)
//   after discount    the rankings by customer and salesman add up whole bills (every line of a bill the
//                     caller's views show), each with the amount it books (its lines' unrounded amounts
//                     rounded to money once, less its rebate), so that a customer's figure is what these
//                     bills raised his receivable by; the analysis of one goods sums its lines' amounts.
//                     The bills carry no tax, so tax is 0 and the after-tax amount and the total with
//                     tax equal it
//   cost              sum of cost (the unit cost stored at audit times the quantity)
//   gross profit      after discount - cost; profit rate = profit / after discount in per cent
//   shares            the row's after-discount amount and profit in per cent of the totals of all rows
// Money is rounded to 2 places, unit prices to 12, rates and shares to 2.
// A user without LOOKOTHERBILL counts only the bills he made. Without the sales price the amount
// columns are empty; without cost visibility the cost and profit columns are empty (the analysis
// leaves those rows out).
#include "core/Command.h"
#include "query/ReportKit.h"

#include "Rounding.h"

#include <cmath>

namespace belq::server {

namespace {

// The profit lines with their before-discount amount, over whole days ?1 (first day) to ?2 (the day
// after the last), of the bills the caller's views show (`wholeBills`: every line of each).
QString rankedLines(bool wholeBills) {
    return QStringLiteral(
               "SELECT P.*, CASE WHEN ifnull(coalesce(S.beunitpricebill, R.beunitpricebill), 0) <> 0 "
               "THEN (CASE WHEN P.btype = 16 THEN -1 ELSE 1 END) * coalesce(S.beunitpricebill, R.beunitpricebill) * ifnull(coalesce(S.numbill, R.numbill), 0) "
               "ELSE P.amount END AS listAmount "
               "FROM (%1) P LEFT JOIN %2DEIM_SALEBILLSUB S ON P.btype = 14 AND S.IDX = P.subIdx "
               "LEFT JOIN %2DEIM_SALERECEDESUB R ON P.btype = 16 AND R.IDX = P.subIdx "
               "WHERE P.BillDate >= ?1 AND P.BillDate < ?2")
        .arg(report::profitLineSource(wholeBills), wholeBills ? QStringLiteral("main.") : QString());
}

std::vector<Variant> rangeBinds(const CommandContext& c, const QDate& begin, const QDate& endExclusive) {
    return {Variant(begin.isValid() ? report::day(begin) : QString()),
            Variant(endExclusive.isValid() ? report::day(endExclusive) : QStringLiteral("9999-12-31"))};
}

double ratio(double part, double whole, double scale) { return std::fabs(whole) < 1e-9 ? 0.0 : part / whole * scale; }

// One column of a ranking row: its field and the figure it shows.
enum class Figure { Qty, Gift, Before, Discount, After, AfterTax, AfterPrice, Tax, WithTax, CostPrice, Cost, Profit, Rate, SaleShare, ProfitShare };
struct FigureColumn {
    const char* field;
    Figure figure;
    bool customers, salesmen;  // which ranking shows it
    bool price, cost;          // hidden without price / cost visibility
};
constexpr FigureColumn kFigures[] = {
    {"XIAOSHOUSHULIANG", Figure::Qty, true, true, false, false},
    {"QIZHONGZENGSONGLIANG", Figure::Gift, true, true, false, false},
    {"ZEQIANJINE", Figure::Before, true, true, true, false},
    {"ZEKOUJINE", Figure::Discount, true, true, true, false},
    {"ZEHOUJINE", Figure::After, true, true, true, false},
    {"SHUIHOUJINE", Figure::AfterTax, true, false, true, false},
    {"ZEHOUDANJIA", Figure::AfterPrice, false, true, true, false},
    {"SHUIE", Figure::Tax, true, true, true, false},
    {"JIASHUIHEJI", Figure::WithTax, true, true, true, false},
    {"CHENGBENDANJIA", Figure::CostPrice, true, true, false, true},
    {"CHENGBENJINE", Figure::Cost, true, true, false, true},
    {"MAOLI", Figure::Profit, true, true, true, true},
    {"MAOLILV", Figure::Rate, true, true, true, true},
    {"XIAOSHOUBIZHONG", Figure::SaleShare, true, true, false, false},
    {"LIRUNBIZHONG", Figure::ProfitShare, true, true, false, true},
};

struct Sums {
    double qty = 0, gift = 0, before = 0, after = 0, cost = 0;
    double profit() const { return roundMoney(roundMoney(after) - roundMoney(cost)); }
};

double figure(Figure f, const Sums& s, double totalAfter, double totalProfit) {
    const double after = roundMoney(s.after), cost = roundMoney(s.cost), before = roundMoney(s.before);
    switch (f) {
        case Figure::Qty:
            return s.qty;
        case Figure::Gift:
            return s.gift;
        case Figure::Before:
            return before;
        case Figure::Discount:
            return roundMoney(before - after);
        case Figure::After:
        case Figure::AfterTax:
        case Figure::WithTax:
            return after;
        case Figure::AfterPrice:
            return roundPrice(ratio(after, s.qty, 1));
        case Figure::Tax:
            return 0.0;
        case Figure::CostPrice:
            return roundPrice(ratio(cost, s.qty, 1));
        case Figure::Cost:
            return cost;
        case Figure::Profit:
            return s.profit();
        case Figure::Rate:
            return roundTo(ratio(s.profit(), after, 100), 2);
        case Figure::SaleShare:
            return roundTo(ratio(after, totalAfter, 100), 2);
        case Figure::ProfitShare:
            return roundTo(ratio(s.profit(), totalProfit, 100), 2);
    }
    return 0.0;
}

// A ranking: one row per key (customer or salesman), ordered by the amount after discount, largest
// first. `names` answers the key's columns (key first) joined to the grouped rows as X.
bool ranking(CommandContext& c, bool customers) {
    sqlite3* db = c.accountDb();
    const QDate begin = report::dayOf(c.args[2]), end = report::dayOf(c.args[3]);
    const QString key = customers ? QStringLiteral("ifnull(unitIdx, 0)") : QStringLiteral("ifnull(oper, 0)");
    const QString names = customers ? QStringLiteral(
                                          "X.k AS DWIDX, ifnull(nullif(U.ALLNAME, ''), U.UNITNAME) AS DWQUANCHENG, U.ADRRESS AS DWDIZHI, "
                                          "U.OPENBANK AS KAIHUYINHANG FROM (%1) X LEFT JOIN BEIM_TRADEUNIT U ON U.IDX = X.k")
                                    : QStringLiteral("X.k AS YWYBH, E.EMPLOYEENAME AS YWYQM FROM (%1) X LEFT JOIN BEIM_EMPLOYEE E ON E.IDX = X.k");
    // One row per bill (its amount the one it books), then per key.
    const QString grouped =
        QStringLiteral(
            "SELECT k, total(qty) AS qty, total(gift) AS gift, total(listAmt) AS listAmt, total(netAmt) AS netAmt, total(costAmt) AS costAmt "
            "FROM (SELECT max(%1) AS k, total(qty) AS qty, total(CASE WHEN amount = 0 THEN qty ELSE 0 END) AS gift, "
            "total(listAmount) AS listAmt, belq_money(total(billShare), max(favour)) AS netAmt, total(cost) AS costAmt FROM (%2) "
            "GROUP BY btype, hidx) GROUP BY k")
            .arg(key, rankedLines(true));
    Stmt st(db, QStringLiteral("SELECT X.qty, X.gift, X.listAmt, X.netAmt, X.costAmt, %1").arg(names.arg(grouped)));
    const std::vector<Variant> binds = rangeBinds(c, begin, end.isValid() ? end.addDays(1) : QDate());
    for (size_t i = 0; i < binds.size(); ++i) bindVariant(st.get(), int(i + 1), binds[i]);

    struct Row {
        Sums s;
        VariantList names;
    };
    std::vector<Row> rows;
    const int nameColumns = customers ? 4 : 2;
    while (st.step()) {
        Row r;
        r.s = {st.real(0), st.real(1), st.real(2), st.real(3), st.real(4)};
        r.names.push_back(Variant(int32_t(st.int64(5))));
        for (int i = 1; i < nameColumns; ++i) r.names.push_back(Variant(st.text(5 + i)));
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const double x = roundMoney(a.s.after), y = roundMoney(b.s.after);
        return x != y ? x > y : a.names[0].toInt64() < b.names[0].toInt64();
    });
    double totalAfter = 0, totalProfit = 0;
    for (const Row& r : rows) {
        totalAfter += roundMoney(r.s.after);
        totalProfit += r.s.profit();
    }

    const bool prices = report::pricesVisible(db, c.who, 14), costs = report::costsVisible(db, c.who);
    DataPacket p;
    if (customers)
        p.fields = {{QStringLiteral("DWIDX"), FieldType::Integer, 0},
                    {QStringLiteral("DWQUANCHENG"), FieldType::String, 30},
                    {QStringLiteral("DWDIZHI"), FieldType::String, 200},
                    {QStringLiteral("KAIHUYINHANG"), FieldType::String, 30}};
    else
        p.fields = {{QStringLiteral("YWYBH"), FieldType::Integer, 0}, {QStringLiteral("YWYQM"), FieldType::String, 50}};
    std::vector<const FigureColumn*> shown;
    for (const FigureColumn& f : kFigures)
        if (customers ? f.customers : f.salesmen) {
            shown.push_back(&f);
            p.fields.push_back({QString::fromLatin1(f.field), FieldType::Float, 0});
        }
    for (const Row& r : rows) {
        VariantList out = r.names;
        for (const FigureColumn* f : shown)
            out.push_back((f->price && !prices) || (f->cost && !costs) ? Variant() : Variant(figure(f->figure, r.s, totalAfter, totalProfit)));
        p.rows.push_back(std::move(out));
    }
    c.args[4] = Variant(std::move(p));
    return true;
}

bool customerRanking(CommandContext& c) { return ranking(c, true); }
bool salesmanRanking(CommandContext& c) { return ranking(c, false); }

// The analysis of one goods (the second integer) over the twelve months of the year of `begin`: one row
// per item, the whole-year total, then one column per month; a month without sales shows 0.
bool goodsAnalysis(CommandContext& c) {
    sqlite3* db = c.accountDb();
    const QDate given = report::dayOf(c.args[2]);
    const int year = (given.isValid() ? given : QDate::currentDate()).year();
    const int64_t goods = c.args[1].toInt64();

    // Per month (index 1..12, 0 the year): sales and returns apart.
    struct Month {
        double saleQty = 0, saleAmount = 0, returnQty = 0, returnAmount = 0, cost = 0;
    };
    Month m[13];
    Stmt st(db, QStringLiteral("SELECT CAST(substr(BillDate, 6, 2) AS INTEGER), btype, total(qty), total(amount), total(cost) FROM (%1) "
                               "WHERE goodsIdx = ?3 GROUP BY 1, 2")
                    .arg(rankedLines(false)));
    const std::vector<Variant> binds = rangeBinds(c, QDate(year, 1, 1), QDate(year + 1, 1, 1));
    for (size_t i = 0; i < binds.size(); ++i) bindVariant(st.get(), int(i + 1), binds[i]);
    st.bind(3, goods);
    while (st.step()) {
        const int month = int(st.int64(0));
        if (month < 1 || month > 12) continue;
        for (Month* t : {&m[month], &m[0]}) {
            if (st.int64(1) == 16) {
                t->returnQty -= st.real(2);
                t->returnAmount -= st.real(3);
            } else {
                t->saleQty += st.real(2);
                t->saleAmount += st.real(3);
            }
            t->cost += st.real(4);
        }
    }

    const bool prices = report::pricesVisible(db, c.who, 14), costs = report::costsVisible(db, c.who);
    struct Item {
        const char* caption;
        bool price, cost;
        double (*value)(const Month&);
    };
    static const Item items[] = {
        {"销售数量", false, false, [](const Month& x) { return x.saleQty; }},
        {"退货数量", false, false, [](const Month& x) { return x.returnQty; }},
        {"净销售数量", false, false, [](const Month& x) { return x.saleQty - x.returnQty; }},
        {"销售金额", true, false, [](const Month& x) { return roundMoney(x.saleAmount); }},
        {"退货金额", true, false, [](const Month& x) { return roundMoney(x.returnAmount); }},
        {"净销售金额", true, false, [](const Month& x) { return roundMoney(x.saleAmount - x.returnAmount); }},
        {"平均售价", true, false, [](const Month& x) { return roundPrice(ratio(roundMoney(x.saleAmount - x.returnAmount), x.saleQty - x.returnQty, 1)); }},
        {"成本金额", false, true, [](const Month& x) { return roundMoney(x.cost); }},
        {"毛利", true, true, [](const Month& x) { return roundMoney(roundMoney(x.saleAmount - x.returnAmount) - roundMoney(x.cost)); }},
        {"毛利率(%)", true, true,
         [](const Month& x) {
             const double after = roundMoney(x.saleAmount - x.returnAmount);
             return roundTo(ratio(roundMoney(after - roundMoney(x.cost)), after, 100), 2);
         }},
    };
    static const char* const months[] = {"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"};

    DataPacket p;
    p.fields = {{QStringLiteral("序号"), FieldType::Integer, 0},
                {QStringLiteral("分析项目"), FieldType::String, 50},
                {QStringLiteral("全年合计"), FieldType::Float, 0}};
    for (const char* name : months) p.fields.push_back({QString::fromUtf8(name), FieldType::Float, 0});
    int no = 0;
    for (const Item& item : items) {
        if ((item.price && !prices) || (item.cost && !costs)) continue;
        VariantList row{Variant(int32_t(++no)), Variant(QString::fromUtf8(item.caption)), Variant(item.value(m[0]))};
        for (int i = 1; i <= 12; ++i) row.push_back(Variant(item.value(m[i])));
        p.rows.push_back(std::move(row));
    }
    c.args[4] = Variant(std::move(p));
    return true;
}

constexpr CommandDef kSELERankingsCommands[] = {
    {"QSELEGetCustorSaleConpo", "QTwoDataByIntAndDate", Access::Read, 47, 1, &customerRanking, Scope::Account, wholeBills()},
    {"QSELEGetOperatorSaleConpo", "QTwoDataByIntAndDate", Access::Read, 50, 1, &salesmanRanking, Scope::Account, wholeBills()},
    {"QSELEGetGoodsSingleAnalyse", "QTwoDataByIntAndDate", Access::Read, 49, 1, &goodsAnalysis, Scope::Account, reportScope()},
};

}  // namespace

void registerSELERankings(CommandRegistry& r) { r.add(kSELERankingsCommands); }

}  // namespace belq::server
