/*
 * Computes stock figures for the stock query method and serves two stock-list commands. For a day
 * range, a goods' opening comes from the latest month snapshot before the range plus the ledger
 * moves after that snapshot, and the range's in and out sums are added to it. These per-goods
 * Figures are then totalled into category rows, listed per goods, or, for one goods, replayed move
 * by move with a running balance. QueryStorageGroup picks one of the three by a mode number, while
 * the two commands read the current stock table filtered by a goods search and a category prefix.
 * Amounts and prices are null for a user who may not see prices.
 */
#include "StockQuery.h"

#include "GoodsFilter.h"
#include "QueryMethods.h"
#include "Rounding.h"
#include "core/Command.h"
#include "posting/BillTypes.h"
#include "posting/UserScope.h"
#include "store/GoodsTotals.h"
#include "store/Packet.h"
#include "store/ScopeViews.h"
#include "store/SqlText.h"

#include <QDate>
#include <QHash>

#include <cmath>
#include <map>

namespace belq::server {

namespace {

// Below this magnitude a quantity or amount counts as zero: for empty Figures, the running unit
// price and the stock-list price.
constexpr double kEps = 1e-9;

// User 1 always sees prices; any other user only with the session's price right.
bool seesPrices(const Identity& who) { return who.userIdx == 1 || who.lookPrice; }

QDate stockDay(const Variant& v) { return v.toDateTime().toQDateTime().date(); }
// Days are bound as yyyy-MM-dd text and compared with the ledger's BillDate text.
QString text(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// A user without the price right gets a null cell, not zero.
Variant money(double v, bool see) { return see ? Variant(roundMoney(v)) : Variant(); }
Variant price(double v, bool see) { return see ? Variant(roundPrice(v)) : Variant(); }
Variant quantity(double v) { return Variant(roundTo(v, 6)); }

// Per-goods totals: opening, in and out, each as a quantity and an amount; the closing figure is
// derived, so opening 10, in 5 and out 3 close at 12.
struct Figures {
    double openQ = 0, openA = 0, inQ = 0, inA = 0, outQ = 0, outA = 0;
    double closeQ() const { return openQ + inQ - outQ; }
    double closeA() const { return openA + inA - outA; }
    bool empty() const {
        return std::fabs(openQ) < kEps && std::fabs(openA) < kEps && std::fabs(inQ) < kEps && std::fabs(inA) < kEps && std::fabs(outQ) < kEps &&
               std::fabs(outA) < kEps;
    }
    // Totals goods into a category row.
    void add(const Figures& o) {
        openQ += o.openQ;
        openA += o.openA;
        inQ += o.inQ;
        inA += o.inA;
        outQ += o.outQ;
        outA += o.outA;
    }
};

// The ledger filter of the warehouse and the goods (0: all), bound as ?3 and ?4. The stock of a goods in
// a warehouse is a fact of the goods and the warehouse: the ledger is read whole (main.StorLog, every
// bill's movements, whoever made it and whatever partner it names), of the goods and warehouses the
// caller's views show.
QString ledgerFilter(sqlite3* db, int64_t stm, int64_t goods, const char* alias = "") {
    QString f;
    // The alias prefixes every column, so the same text serves the joined movement query (l.) and
    // the single-table sums.
    if (stm > 0) f += QStringLiteral(" AND %1StmID = ?3").arg(QLatin1String(alias));
    if (goods > 0) f += QStringLiteral(" AND %1GoodID = ?4").arg(QLatin1String(alias));
    // When reads are narrowed, the goods and the warehouse must also appear in the BEIM_GOODS and
    // DEIM_STM views.
    if (narrowedReads(db))
        f += QStringLiteral(" AND %1GoodID IN (SELECT IDX FROM BEIM_GOODS) AND %1StmID IN (SELECT IDX FROM DEIM_STM)").arg(QLatin1String(alias));
    return f;
}

// The stock ledger for the sums of a day range over all goods: read through the day index that holds
// the summed columns (the planner would otherwise walk the goods index for every goods and warehouse).
// For one goods its own index is the better one.
QString rangeSource(int64_t goods) {
    // Used by the two grouped sums; the movement list reads main.StorLog without an index hint.
    return goods <= 0 ? QStringLiteral("main.StorLog INDEXED BY %1").arg(QLatin1String(kStockDateIndex)) : QStringLiteral("main.StorLog");
}

// The opening balance of each goods at the start of `begin` (summed over the chosen warehouses).
QHash<int64_t, Figures> openings(sqlite3* db, const QDate& begin, int64_t stm, int64_t goods) {
    QHash<int64_t, Figures> out;
    // The last closed month before the range that left a snapshot.
    int snapshot = 0;
    {
        Stmt st(db, QStringLiteral("SELECT m.YEARMONTH FROM MonthClose m WHERE m.YEARMONTH < ?1 AND EXISTS "
                                   "(SELECT 1 FROM StorMonth s WHERE s.YEARMONTH = m.YEARMONTH) ORDER BY m.YEARMONTH DESC LIMIT 1"));
        // Months are keyed year*100+month: a begin in March of year Y looks for a closed month
        // below Y*100+3.
        st.bind(1, int64_t(begin.year() * 100 + begin.month()));
        if (st.step()) snapshot = int(st.int64(0));
    }
    QString from;
    if (snapshot > 0) {
        // The snapshot's rows stand for the balance at the end of that month, summed per goods
        // over the chosen warehouses.
        Stmt st(db, QStringLiteral("SELECT GoodID, total(Number), total(Amount) FROM StorMonth WHERE YEARMONTH = ?1%1 GROUP BY GoodID")
                        .arg(ledgerFilter(db, stm, goods)));
        st.bind(1, int64_t(snapshot)).bind(3, stm).bind(4, goods);
        while (st.step()) {
            Figures& f = out[st.int64(0)];
            f.openQ += sqlite3_column_double(st.get(), 1);
            f.openA += sqlite3_column_double(st.get(), 2);
        }
        // The ledger is then read from the first day of the following month; a snapshot keyed
        // Y*100+12 rolls over, through addMonths, to the first of January of Y+1.
        from = text(QDate(snapshot / 100, snapshot % 100, 1).addMonths(1));
    }
    // For quantity, type 1 adds, type 2 subtracts and any other type adds nothing; for amount,
    // type 2 subtracts and every other type adds, so a revaluation changes only the value.
    Stmt st(db, QStringLiteral("SELECT GoodID, total(CASE InOutType WHEN 1 THEN Number WHEN 2 THEN -Number ELSE 0 END), "
                               "total(CASE InOutType WHEN 2 THEN -Amount ELSE Amount END) FROM %2 "
                               "WHERE BillDate >= ?1 AND BillDate < ?2%1 GROUP BY GoodID")
                    .arg(ledgerFilter(db, stm, goods), rangeSource(goods)));
    // The begin day is an excluded upper bound, so a move on the first day of the range counts in
    // the range's in and out, not in the opening.
    st.bind(1, from).bind(2, text(begin)).bind(3, stm).bind(4, goods);
    while (st.step()) {
        Figures& f = out[st.int64(0)];
        f.openQ += sqlite3_column_double(st.get(), 1);
        f.openA += sqlite3_column_double(st.get(), 2);
    }
    return out;
}

// Opening, in and out of each goods for the days begin..end.
QHash<int64_t, Figures> figures(sqlite3* db, const QDate& begin, const QDate& end, int64_t stm, int64_t goods) {
    // Starts from the openings, so a goods with an opening but no moves in the range still gets
    // its figures.
    QHash<int64_t, Figures> out = openings(db, begin, stm, goods);
    // total() gives 0.0 for a group with no matching moves, so each sum is a number; the in-amount
    // takes types 1 and 3, so a revaluation's value comes in while its quantity does not.
    Stmt st(db, QStringLiteral("SELECT GoodID, total(CASE WHEN InOutType = 1 THEN Number END), total(CASE WHEN InOutType IN (1, 3) THEN Amount END), "
                               "total(CASE WHEN InOutType = 2 THEN Number END), total(CASE WHEN InOutType = 2 THEN Amount END) "
                               "FROM %2 WHERE BillDate >= ?1 AND BillDate < ?2%1 GROUP BY GoodID")
                    .arg(ledgerFilter(db, stm, goods), rangeSource(goods)));
    // end.addDays(1) as an excluded bound takes every move of the end day, whatever its time of
    // day.
    st.bind(1, text(begin)).bind(2, text(end.addDays(1))).bind(3, stm).bind(4, goods);
    while (st.step()) {
        Figures& f = out[st.int64(0)];
        f.inQ += sqlite3_column_double(st.get(), 1);
        f.inA += sqlite3_column_double(st.get(), 2);
        f.outQ += sqlite3_column_double(st.get(), 3);
        f.outA += sqlite3_column_double(st.get(), 4);
    }
    return out;
}

struct Category {
    int64_t idx = 0;
    QString code, name;
};

struct GoodsInfo {
    QString code, name, spec, unit, sortCode;
};

// Reads every row BEIM_GOODS yields, with its category code or an empty one; a goods missing here
// looks up as all-empty text.
QHash<int64_t, GoodsInfo> goodsInfo(sqlite3* db) {
    QHash<int64_t, GoodsInfo> out;
    Stmt st(db, QStringLiteral("SELECT g.IDX, g.GOODCODE, g.GOODNAME, g.GOODSPEC, g.GoodUnit, coalesce(s.SortCode, '') "
                               "FROM BEIM_GOODS g LEFT JOIN BEIM_GOODSORT s ON s.IDX = g.SORTIDX"));
    while (st.step()) out.insert(st.int64(0), {st.text(1), st.text(2), st.text(3), st.text(4), st.text(5)});
    return out;
}

// The chosen category (0: the root, code ""); false when there is no such category.
bool categoryOf(sqlite3* db, int64_t idx, Category* c) {
    // With no category chosen, *c stays as the caller made it: the root, with idx 0 and an empty
    // code.
    if (idx <= 0) return true;
    Stmt st(db, QStringLiteral("SELECT IDX, SortCode, SortName FROM BEIM_GOODSORT WHERE IDX = ?1"));
    st.bind(1, idx);
    if (!st.step()) return false;
    *c = {st.int64(0), st.text(1).trimmed(), st.text(2).trimmed()};
    return true;
}

// Builders for the answer's field definitions; text fields carry their declared size.
FieldDef num(const char* name) { return FieldDef{QString::fromLatin1(name), FieldType::Float, 0, false}; }
FieldDef str(const char* name, int size) { return FieldDef{QString::fromLatin1(name), FieldType::WideString, size, false}; }
FieldDef integer(const char* name) { return FieldDef{QString::fromLatin1(name), FieldType::Integer, 0, false}; }

// The eight figure columns in the order appendFigures fills them: opening, in, out and closing,
// each as quantity then amount.
const QVector<FieldDef>& figureFields() {
    static const QVector<FieldDef> f{num("BeginNum"), num("BeginAmount"), num("InNum"),  num("InAmount"),
                                     num("OutNum"),   num("OutAmount"),   num("EndNum"), num("EndAmount")};
    return f;
}

void appendFigures(VariantList& row, const Figures& f, bool see) {
    row.push_back(quantity(f.openQ));
    row.push_back(money(f.openA, see));
    row.push_back(quantity(f.inQ));
    row.push_back(money(f.inA, see));
    row.push_back(quantity(f.outQ));
    row.push_back(money(f.outA, see));
    row.push_back(quantity(f.closeQ()));
    row.push_back(money(f.closeA(), see));
}

// Category codes nest by prefix; an empty root takes every code, including the empty code of goods
// with no category.
bool inSubtree(const QString& code, const QString& root) { return root.isEmpty() || code.startsWith(root); }

// One row for the root and one per direct sub-category, each holding the totals of all goods in
// its subtree.
DataPacket byCategory(sqlite3* db, const Category& root, const QHash<int64_t, Figures>& figs, bool see) {
    // The rows: the direct sub-categories of the root (their code is the root's plus three characters).
    std::map<QString, Category> rows;
    {
        Stmt st(db, QStringLiteral("SELECT IDX, SortCode, SortName FROM BEIM_GOODSORT"));
        while (st.step()) {
            const QString code = st.text(1).trimmed();
            // Under root 001, the code 001004 makes a row, while 001 and 001004002 do not.
            if (code.size() == root.code.size() + 3 && inSubtree(code, root.code)) rows[code] = {st.int64(0), code, st.text(2).trimmed()};
        }
    }
    const QHash<int64_t, GoodsInfo> goods = goodsInfo(db);
    std::map<QString, Figures> sums;
    for (auto it = figs.constBegin(); it != figs.constEnd(); ++it) {
        // A goods missing from goodsInfo reads as code "", so it counts only when the root is
        // empty.
        const QString code = goods.value(it.key()).sortCode.trimmed();
        if (!inSubtree(code, root.code)) continue;
        // Goods filed in the root itself (or in no category under the root) count on the root's row.
        QString key = code.size() > root.code.size() ? code.left(root.code.size() + 3) : root.code;
        // A goods whose longer prefix names no category row also falls back to the root's row.
        if (!rows.count(key)) key = root.code;
        sums[key].add(it.value());
    }
    DataPacket p;
    p.fields = {integer("IDX"), str("SortCode", 20), str("SortName", 50)};
    p.fields += figureFields();
    auto addRow = [&](const Category& c, const Figures& f) {
        // A row whose six totals are all below kEps is left out.
        if (f.empty()) return;
        VariantList row{Variant(c.idx), Variant(c.code), Variant(c.name)};
        appendFigures(row, f, see);
        p.rows.push_back(std::move(row));
    };
    // The root's row comes first; with no category chosen it is labelled 未分类 (uncategorised) with
    // IDX 0. The sub-category rows follow in code order, as the map keeps them.
    if (sums.count(root.code)) addRow(root.idx > 0 ? root : Category{0, QString(), QStringLiteral("未分类")}, sums[root.code]);
    for (const auto& [code, c] : rows)
        if (sums.count(code)) addRow(c, sums[code]);
    return p;
}

// One row per goods in the subtree with non-zero figures, sorted by category code and then goods
// code through the ordered map.
DataPacket byGoods(sqlite3* db, const Category& root, const QHash<int64_t, Figures>& figs, bool see) {
    const QHash<int64_t, GoodsInfo> goods = goodsInfo(db);
    std::map<std::pair<QString, QString>, int64_t> order;  // by category code, then goods code
    for (auto it = figs.constBegin(); it != figs.constEnd(); ++it) {
        const GoodsInfo g = goods.value(it.key());
        if (!inSubtree(g.sortCode.trimmed(), root.code) || it.value().empty()) continue;
        order[{g.sortCode, g.code}] = it.key();
    }
    DataPacket p;
    p.fields = {integer("IDX"), str("SortCode", 20), str("GoodCode", 30), str("GoodName", 100), str("GoodSpec", 100), str("GoodUnit", 20)};
    p.fields += figureFields();
    for (const auto& [key, idx] : order) {
        const GoodsInfo g = goods.value(idx);
        VariantList row{Variant(idx), Variant(g.sortCode), Variant(g.code), Variant(g.name), Variant(g.spec), Variant(g.unit)};
        appendFigures(row, figs.value(idx), see);
        p.rows.push_back(std::move(row));
    }
    return p;
}

// Lists one goods' moves in the range in ledger order after an opening row, with the balance
// quantity, unit price and value after each move.
DataPacket movements(sqlite3* db, const QDate& begin, const QDate& end, int64_t stm, int64_t goods, bool see) {
    // value(goods) gives all-zero Figures when the goods had no opening.
    const Figures open = openings(db, begin, stm, goods).value(goods);
    DataPacket p;
    p.fields = {integer("ListIndex"),    FieldDef{QStringLiteral("DoDate"), FieldType::DateTime, 0, false},
                integer("IDX"),          integer("BillTypeIDX"),
                str("BillTypeName", 20), str("BillNo", 50),
                str("StmName", 50),      num("InNum"),
                num("InPrice"),          num("InAmount"),
                num("OutNum"),           num("OutPrice"),
                num("OutAmount"),        num("BalanceNum"),
                num("NowPrice"),         num("NowAmount"),
                integer("ishongchong")};
    // For example, 10 units worth 50 give a unit price of 5; an out of 4 worth 20 leaves 6 worth
    // 30, still 5. A zero quantity shows price 0 instead of dividing.
    double q = open.openQ, a = open.openA;
    auto nowPrice = [&] { return std::fabs(q) > kEps ? a / q : 0.0; };
    // The opening row has ListIndex 0, is dated at the start of the begin day, has no bill, and
    // fills only the balance columns.
    p.rows.push_back({Variant(int32_t(0)), Variant(QDateTime(begin, QTime(0, 0))), Variant(int32_t(0)), Variant(int32_t(0)),
                      Variant(QStringLiteral("期初结存")), Variant(QString()), Variant(QString()), Variant(), Variant(), Variant(), Variant(), Variant(),
                      Variant(), quantity(q), price(nowPrice(), see), money(a, see), Variant(int32_t(0))});
    // What a movement shows of its bill: the bill's red-reversal mark, whoever made it, and whether the
    // caller's views show the bill (its header's view); one they do not show keeps its day, type and
    // figures (they are the stock's) but not its number nor its key, as the bill is not his to open.
    struct BillMark {
        int hc = 0;
        bool seen = true;
    };
    // Built once per bill type; a type with no header table caches an empty text, and its moves
    // keep the default mark.
    QHash<int, QString> markSql;  // per bill type ("": none)
    auto markOf = [&](int type, int64_t bill) -> BillMark {
        if (!markSql.contains(type)) {
            const posting::BillType* t = posting::billType(type);
            QString sql;
            // The EXISTS reads the unqualified header name, the caller's view, while the row
            // itself comes from main, so a bill outside the view still gives its red-reversal
            // mark.
            if (t && t->header)
                sql = QStringLiteral("SELECT coalesce(H.ishongchong, 0), EXISTS (SELECT 1 FROM %1 V WHERE V.IDX = H.IDX) FROM main.%1 H WHERE H.IDX = ?1")
                          .arg(QLatin1String(t->header));
            markSql.insert(type, sql);
        }
        const QString sql = markSql.value(type);
        // With no header, or no such bill, the move shows mark 0 and counts as seen.
        if (sql.isEmpty()) return {};
        Stmt st(db, sql);
        st.bind(1, bill);
        if (!st.step()) return {};
        return {int(st.int64(0)), st.int64(1) != 0};
    };
    // Ordered by day and then by ledger IDX, so the running balance follows the ledger's own order
    // within a day.
    Stmt st(db, QStringLiteral("SELECT l.BillDate, l.BillID, l.BillType, l.BillNo, coalesce(s.STMNAM, ''), l.InOutType, l.Number, l.UnitPrice, l.Amount "
                               "FROM main.StorLog l LEFT JOIN DEIM_STM s ON s.IDX = l.StmID WHERE l.BillDate >= ?1 AND l.BillDate < ?2%1 "
                               "ORDER BY l.BillDate, l.IDX")
                    .arg(ledgerFilter(db, stm, goods, "l.")));
    st.bind(1, text(begin)).bind(2, text(end.addDays(1))).bind(3, stm).bind(4, goods);
    int n = 0;
    while (st.step()) {
        const int type = int(st.int64(2));
        const int inout = int(st.int64(5));
        const double number = sqlite3_column_double(st.get(), 6);
        const double unit = sqlite3_column_double(st.get(), 7);
        const double amount = sqlite3_column_double(st.get(), 8);
        DateTimeValue when;
        const QByteArray d = st.text(0).toUtf8();
        parseDateTimeText(d.constData(), int(d.size()), &when);
        const posting::BillType* t = posting::billType(type);
        const BillMark mark = markOf(type, st.int64(1));
        // ListIndex counts from 1, after the opening row's 0.
        VariantList row{Variant(int32_t(++n)),
                        Variant(when),
                        Variant(mark.seen ? st.int64(1) : int64_t(0)),
                        Variant(int32_t(type)),
                        Variant(t ? QString::fromUtf8(t->caption) : QString::number(type)),
                        Variant(mark.seen ? st.text(3) : QString()),
                        Variant(st.text(4))};
        // Type 2 goes out: quantity and value fall, and only the out columns are filled.
        if (inout == 2) {
            q -= number;
            a -= amount;
            row.insert(row.end(), {Variant(), Variant(), Variant(), quantity(number), price(unit, see), money(amount, see)});
        } else {
            // Any type other than 2 adds its amount, but only type 1 adds quantity.
            if (inout == 1) q += number;
            a += amount;
            // A revaluation moves no quantity: only its change of value comes in.
            row.insert(row.end(),
                       {quantity(inout == 1 ? number : 0.0), price(inout == 1 ? unit : 0.0, see), money(amount, see), Variant(), Variant(), Variant()});
        }
        // The balance after this move: quantity, average price (value over quantity) and value.
        row.insert(row.end(), {quantity(q), price(nowPrice(), see), money(a, see), Variant(int32_t(mark.hc))});
        p.rows.push_back(std::move(row));
    }
    return p;
}

// ---- the two stock commands

// "<kind digit><text>": the condition on BEIM_GOODS g bound as ?1, or empty when there is none.
QString searchCondition(const QString& search, QString* pattern) {
    // The leading digit picks a column by position: 0 code, 1 name, 2 PINYINCODE, 3 spec, 4
    // TIAOMA. So "1bolt" searches only names for bolt, while "bolt" searches code and name.
    static const char* const kColumns[] = {"GOODCODE", "GOODNAME", "PINYINCODE", "GOODSPEC", "TIAOMA"};
    QString body = search;
    QString where;
    if (!body.isEmpty() && body[0] >= QLatin1Char('0') && body[0] <= QLatin1Char('4')) {
        where = QStringLiteral(" AND g.%1 LIKE ?1 ESCAPE '\\'").arg(QLatin1String(kColumns[body[0].unicode() - '0']));
        body = body.mid(1);
    } else {
        where = QStringLiteral(" AND (g.GOODCODE LIKE ?1 ESCAPE '\\' OR g.GOODNAME LIKE ?1 ESCAPE '\\')");
    }
    // Text that is blank after the digit gives no condition, and pattern is left untouched.
    if (body.trimmed().isEmpty()) return QString();
    *pattern = goodsfilter::containsPattern(body.trimmed());
    return where;
}

// The goods columns both stock lists carry (g: BEIM_GOODS, s: BEIM_GOODSORT, m: the auxiliary unit).
const char* const kGoodsColumns =
    "g.GOODCODE AS GoodCode, g.GOODNAME AS GoodName, g.GOODSPEC AS GoodSpec, g.TIAOMA AS TiaoMa, g.GoodUnit AS GoodUnit, "
    "g.PINYINCODE AS PinYinCode, (SELECT u.UNIT FROM BEIM_GOODSUB x JOIN BEIM_UNIT u ON u.IDX = x.UNITIDX WHERE x.MAINTABLEIDX = g.IDX "
    "AND x.BASICUNIT = 0 AND g.isMUnit <> 0 ORDER BY x.UNITRATE DESC LIMIT 1) AS MUnit, "
    "coalesce((SELECT x.UNITRATE FROM BEIM_GOODSUB x WHERE x.MAINTABLEIDX = g.IDX AND x.BASICUNIT = 0 AND g.isMUnit <> 0 "
    "ORDER BY x.UNITRATE DESC LIMIT 1), g.UnitRate, 1) AS UNITRATE, g.SORTIDX AS SORTIDX, coalesce(s.SortCode, '') AS SortCode, "
    "s.SortName AS SortName, g.ZIDINGYI1 AS ZiDingYi1, g.ZIDINGYI2 AS ZiDingYi2, g.ZIDINGYI3 AS ZiDingYi3";

// QTwoDataByIntAndDate(account set, user, now, now, var search / result, var category code, command,
// var flag): one row per goods with its stock over all warehouses.
bool storageSelect(CommandContext& c) {
    sqlite3* db = c.accountDb();
    QString pattern;
    const QString where = searchCondition(c.args[4].toString(), &pattern);
    // The category code matches by prefix, so a parent category's code takes in all its
    // sub-categories.
    const QString code = c.args[5].toString().trimmed();
    const bool see = seesPrices(c.who);
    // A narrowed caller's views give his granted goods and their stock in his granted warehouses.
    Stmt st(db, QStringLiteral("SELECT g.IDX AS GoodIDX, %1, round(coalesce(k.num, 0), 6) AS Number, "
                               "CASE WHEN ?3 THEN (CASE WHEN abs(coalesce(k.num, 0)) > 1e-9 THEN k.val / k.num ELSE coalesce(k.cost, 0) END) END AS MovePrice, "
                               "CASE WHEN ?3 THEN round(coalesce(k.val, 0), 2) END AS Amount "
                               "FROM BEIM_GOODS g LEFT JOIN BEIM_GOODSORT s ON s.IDX = g.SORTIDX "
                               "LEFT JOIN (SELECT GOODSIDX, total(STORAGENUMBER) AS num, total(coalesce(AMOUNT, round(STORAGENUMBER * COSTPRICE, 2))) AS val, "
                               "max(COSTPRICE) AS cost "
                               "FROM BEIM_STOINFOR GROUP BY GOODSIDX) k ON k.GOODSIDX = g.IDX "
                               "WHERE (?2 = '' OR substr(coalesce(s.SortCode, ''), 1, length(?2)) = ?2)%2 ORDER BY g.GOODCODE")
                    .arg(QLatin1String(kGoodsColumns), where));
    // ?2 is the category prefix (empty: all) and ?3 the price flag, without which MovePrice and
    // Amount are null. MovePrice is value over quantity when the stock is non-zero, else the
    // largest stored cost price; 4 units worth 10 give 2.5.
    st.bind(1, pattern).bind(2, code).bind(3, int64_t(see ? 1 : 0));
    // Answers in argument 4, where the search text came in; the left join lists goods with no
    // stock row at quantity 0.
    c.answer(4, st.get());
    return true;
}

// QTwoDataByTwoInt(account set, user, var search / result, var category code, command, var flag): one
// row per warehouse and goods with a stock row, over the warehouses the user may use.
bool stoInforX(CommandContext& c) {
    sqlite3* db = c.accountDb();
    QString pattern;
    const QString where = searchCondition(c.args[2].toString(), &pattern);
    const QString code = c.args[3].toString().trimmed();
    const bool see = seesPrices(c.who);
    // A narrowed caller's views give the stock rows of his granted warehouses and goods.
    Stmt st(db,
            QStringLiteral(
                "SELECT w.STMNAM AS StmName, k.STMIDX AS STORAGEIDX, g.IDX AS GOODIDX, %1, round(k.STORAGENUMBER, 6) AS Number, "
                "CASE WHEN ?3 THEN k.COSTPRICE END AS MovePrice, CASE WHEN ?3 THEN round(coalesce(k.AMOUNT, k.STORAGENUMBER * k.COSTPRICE), 2) END AS Amount "
                "FROM BEIM_STOINFOR k JOIN BEIM_GOODS g ON g.IDX = k.GOODSIDX JOIN DEIM_STM w ON w.IDX = k.STMIDX "
                "LEFT JOIN BEIM_GOODSORT s ON s.IDX = g.SORTIDX "
                "WHERE (?2 = '' OR substr(coalesce(s.SortCode, ''), 1, length(?2)) = ?2)%2 ORDER BY w.STMCOD, w.IDX, g.GOODCODE")
                .arg(QLatin1String(kGoodsColumns), where));
    // The inner join lists only warehouse and goods pairs that have a stock row, ordered by
    // warehouse code; Amount falls back to quantity times cost price when AMOUNT is null.
    st.bind(1, pattern).bind(2, code).bind(3, int64_t(see ? 1 : 0));
    // Answers in argument 2, in place of the search text.
    c.answer(2, st.get());
    return true;
}

// Each entry gives the command, the method it answers and its handler, with scopedBy stating what
// narrows its rows.
constexpr CommandDef kQURYStockCommands[] = {
    {"QQURYGetStorgeSelect", "QTwoDataByIntAndDate", Access::Read, 0, 0, &storageSelect, Scope::Account,
     scopedBy(kGoods | kWarehouses | kCosts, "stock of the granted goods in the granted warehouses; cost columns only with LOOKPRICE")},
    {"QQURYGetStoInforX", "QTwoDataByTwoInt", Access::Read, 0, 0, &stoInforX, Scope::Account,
     scopedBy(kGoods | kWarehouses | kCosts, "stock of the granted goods in the granted warehouses; cost columns only with LOOKPRICE")},
};

}  // namespace

// Arguments 3 and 4 are the day range (date parts only), 5 the warehouse (0: all), 6 the category
// for modes 1 and 2 or the goods for mode 3, and 7 the mode; the packet goes back in argument 8.
void queryStorageGroup(QueryContext& c) {
    guardedMethod(c, 8, "QueryStorageGroup", [&](QString* error) {
        if (!leadIsSession(c, error)) return false;
        const QDate begin = stockDay(c.args[3]);
        const QDate end = stockDay(c.args[4]);
        // An invalid day refuses the call before the database is opened.
        if (!begin.isValid() || !end.isValid()) return *error = QStringLiteral("日期不正确"), false;
        const int64_t stm = c.args[5].toInt();
        const int64_t key = c.args[6].toInt();
        const int mode = c.args[7].toInt();
        const bool see = seesPrices(c.who);
        sqlite3* db = c.pool.get(c.who.databaseName);
        DataPacket p;
        if (mode == 1 || mode == 2) {
            Category root;
            if (!categoryOf(db, key, &root)) return *error = QStringLiteral("货品类别不存在"), false;
            // The figures always cover all goods; the category only decides which goods the rows
            // show.
            const QHash<int64_t, Figures> figs = figures(db, begin, end, stm, 0);
            p = mode == 1 ? byCategory(db, root, figs, see) : byGoods(db, root, figs, see);
        } else if (mode == 3) {
            // Mode 3 needs one goods; the refusal text asks the user to pick one.
            if (key <= 0) return *error = QStringLiteral("请选择一个货品！"), false;
            p = movements(db, begin, end, stm, key, see);
        } else {
            return *error = QStringLiteral("查询方式不正确：%1").arg(mode), false;
        }
        c.args[8] = Variant(std::move(p));
        return true;
    });
}

// Adds both stock commands to the registry.
void registerQURYStock(CommandRegistry& r) { r.add(kQURYStockCommands); }

}  // namespace belq::server
