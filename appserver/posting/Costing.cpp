/*
 * Keeps moving-average stock cost for a goods, either over all its warehouses or per warehouse.
 * readStockKey loads the goods' BEIM_STOINFOR rows into a StockKey, and bookMove and revalueKey
 * change the quantities, values and shared unit cost in memory. writeStockKey then writes back the
 * changed rows, so a caller reads, books every move, then writes. valueOf picks what a move books
 * under each CostRule, shareAmounts splits a total among weights to the cent, and CostMethods
 * caches each goods' costing method.
 */
#include "Costing.h"

#include "Rounding.h"
#include "store/Store.h"

#include <algorithm>
#include <cmath>

namespace belq::server::posting {

namespace {
// Quantities whose size is below this count as nothing.
constexpr double kNothing = 1e-9;
}

double StockKey::quantity() const {
    double q = 0;
    for (const StockRow& r : rows) q += r.qty;
    return q;
}

double StockKey::value() const {
    double v = 0;
    for (const StockRow& r : rows) v += r.value;
    return v;
}

// Finds the warehouse's row, or appends one at the key's current cost. Appending can move the
// rows, which is why bookMove finds its row again by index.
StockRow& StockKey::row(int64_t stm) {
    for (StockRow& r : rows)
        if (r.stm == stm) return r;
    StockRow r;
    r.stm = stm;
    r.cost = cost;
    rows.push_back(r);
    return rows.back();
}

// Every row except `rest` takes quantity times cost rounded to money, and `rest` takes what
// remains, so the rows add up to `total`. For example, 1 and 2 units at 3.333333 with a total of
// 10.00 give 3.33 and 6.67.
void StockKey::spread(double total, size_t rest) {
    double others = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (i != rest) others += rows[i].value = roundMoney(rows[i].qty * cost);
    if (rest < rows.size()) rows[rest].value = roundMoney(total - others);
}

// Returns a booked amount that is positive in both directions. Example: 10 units worth 100.00, 4
// out at 10 → change -40.00, value 60.00, and the cost stays 10. A given amount is added inbound
// and subtracted outbound.
Booking bookMove(StockKey& k, int64_t stm, int inout, double qty, double price, const double* amount, const BelowFill* filled) {
    Booking b;
    const double delta = inout == 1 ? qty : inout == 2 ? -qty : 0;
    b.costBefore = k.cost;
    k.row(stm);  // the moved row exists from here on
    const double q = k.quantity();
    const double v = roundMoney(k.value());
    const double q2 = roundTo(q + delta, 6);
    double change = amount ? (inout == 1 ? *amount : -*amount) : roundMoney(delta * price);
    // The last units out take the whole remaining value; units in that fill negative stock up to
    // nothing book their own amount (what the units they filled took, once those are booked again).
    if (std::fabs(q2) < kNothing && delta < 0) change = -v;
    // Units going out below nothing: those filled since at the value they took, the rest at the price;
    // the units above nothing take what remains.
    if (delta < 0 && !amount && q2 < -kNothing) {
        // Example: 2 units worth 20.00, 5 out at 10, nothing filled → below 3, change -(30.00 +
        // 20.00), booked amount 50.00. Stock already at or below nothing puts the whole move
        // below.
        const double below = q > kNothing ? -q2 : -delta;
        double units = 0, value = 0;
        if (filled && filled->units > kNothing) {
            units = std::min(filled->units, below);
            value = units < filled->units ? roundMoney(filled->value * units / filled->units) : filled->value;
        }
        change = -(roundMoney((below - units) * price) + value + (q > kNothing ? v : 0.0));
    }
    const double v2 = roundMoney(v + change);
    // Positive stock averages value over quantity. An inbound move leaving stock at or below
    // nothing takes its price; an outbound one keeps the old cost.
    double c2 = k.cost;
    if (q2 > kNothing)
        c2 = v2 / q2;
    else if (delta > 0)
        c2 = price;
    c2 = roundPrice(c2);
    const double moved = roundMoney(v2 - v);
    b.amount = inout == 1 ? moved : -moved;
    b.price = price;
    // The returned price stays as given unless the booked amount differs from quantity × price by
    // half a cent or more. Then it is amount / quantity, so 100.01 for 10 units gives 10.001.
    if (std::fabs(qty) > kNothing && std::fabs(roundMoney(qty * price) - b.amount) >= 0.005) b.price = roundPrice(b.amount / qty);

    k.cost = c2;
    size_t self = 0;
    while (k.rows[self].stm != stm) ++self;
    k.rows[self].qty = roundTo(k.rows[self].qty + delta, 6);
    for (StockRow& r : k.rows) r.cost = c2;
    if (k.perWarehouse) {
        k.rows[self].value = v2;
    } else {
        // The moved row takes the rounding remainder unless it is left with no units. Then the row
        // with the largest absolute quantity takes it, so no value sits on an empty row.
        size_t rest = self;
        if (std::fabs(k.rows[self].qty) < kNothing)
            for (size_t i = 0; i < k.rows.size(); ++i)
                if (std::fabs(k.rows[i].qty) > std::fabs(k.rows[rest].qty)) rest = i;
        k.spread(v2, rest);
    }
    return b;
}

// Own, Revalue and FillDifference book the line's own figures. Running uses the batch price, else
// the running cost carrying the filled units. Quoted uses the batch, else the quoted price, else
// running. TransferIn uses the sending half's price and amount, KitIn the parts' rounded total,
// and kit parts their share, each with the fallback shown.
MoveValue valueOf(CostRule rule, double qty, double runningCost, const MoveFacts& f) {
    // A zero quantity gives a price of 0 instead of a division.
    const auto perUnit = [&](double amount) { return std::fabs(qty) > kNothing ? roundPrice(amount / qty) : 0.0; };
    switch (rule) {
        case CostRule::Own:
        case CostRule::Revalue:
            return {f.own, f.ownAmount, std::nullopt};
        case CostRule::Running:
            if (f.batch) return {*f.batch, std::nullopt, std::nullopt};
            return {runningCost, std::nullopt, f.filled};
        case CostRule::Quoted:
            return {f.batch ? *f.batch : f.quoted.value_or(runningCost), std::nullopt};
        case CostRule::TransferIn:
            if (f.sender) return {f.sender->second, f.sender->first};
            return {f.own, f.ownAmount};
        case CostRule::KitIn:
            if (f.parts) return {perUnit(roundMoney(*f.parts)), roundMoney(*f.parts)};
            return {f.own, f.ownAmount};
        case CostRule::KitPart:
        case CostRule::KitPartAtCost:
            if (f.share) return {perUnit(*f.share), *f.share};
            return {runningCost, std::nullopt};
        case CostRule::FillDifference:
            return {f.own, f.ownAmount};
    }
    return {runningCost, std::nullopt};
}

// Returns each row's value change in row order. Example: 1 and 2 units revalued at 3.333 → a total
// of 10.00, split 3.33 and 6.67 with the larger row taking the remainder.
std::vector<double> revalueKey(StockKey& k, double price) {
    price = roundPrice(price);
    k.cost = price;
    std::vector<double> changes;
    changes.reserve(k.rows.size());
    // Below nothing the key holds no unit to value: its units below nothing keep what they took until
    // stock comes in (what fills them decides what they cost), and only what later units go out at moves.
    if (!(k.quantity() > -kNothing)) {
        for (StockRow& r : k.rows) {
            changes.push_back(0.0);
            r.cost = price;
        }
        return changes;
    }
    std::vector<double> before;
    before.reserve(k.rows.size());
    size_t rest = 0;
    for (size_t i = 0; i < k.rows.size(); ++i) {
        before.push_back(k.rows[i].value);
        k.rows[i].cost = price;
        if (std::fabs(k.rows[i].qty) > std::fabs(k.rows[rest].qty)) rest = i;
    }
    // The key's whole quantity at the new cost, rounded once; the row with the most stock takes what
    // rounding the others leaves.
    k.spread(roundMoney(roundTo(k.quantity(), 6) * price), rest);
    for (size_t i = 0; i < k.rows.size(); ++i) changes.push_back(roundMoney(k.rows[i].value - before[i]));
    return changes;
}

// Each share is rounded to money, and the largest weight (the first on a tie) takes what rounding
// leaves: {1, 1, 1} of 10.00 gives 3.34, 3.33, 3.33. A weight sum of nothing or less counts the
// weights as equal.
std::vector<double> shareAmounts(const std::vector<double>& given, double total) {
    std::vector<double> weights = given;
    double sum = 0;
    for (double w : weights) sum += w;
    if (!(sum > kNothing)) {
        weights.assign(weights.size(), 1.0);
        sum = double(weights.size());
    }
    std::vector<double> amounts(weights.size());
    if (weights.empty()) return amounts;
    size_t largest = 0;
    for (size_t i = 1; i < weights.size(); ++i)
        if (weights[i] > weights[largest]) largest = i;
    double others = 0;
    for (size_t i = 0; i < weights.size(); ++i)
        if (i != largest) others += amounts[i] = roundMoney(total * weights[i] / sum);
    amounts[largest] = roundMoney(total - others);
    // When the remainder's sign opposes the total, each share becomes the rounded running total
    // minus the previous one, ending exactly on the rounded total.
    if (amounts[largest] * total < 0) {
        double before = 0, running = 0;
        for (size_t i = 0; i < weights.size(); ++i) {
            running += weights[i];
            const double upTo = i + 1 == weights.size() ? roundMoney(total) : roundMoney(total * running / sum);
            amounts[i] = roundMoney(upTo - before);
            before = upTo;
        }
    }
    return amounts;
}

// Reads COSTCHECKIDX once per goods. Goods without a row or a method get 10002, and that answer is
// cached too.
int CostMethods::of(int64_t goods) {
    const auto it = methods_.constFind(goods);
    if (it != methods_.cend()) return it.value();
    Stmt& st = sql_(QStringLiteral("SELECT COSTCHECKIDX FROM BEIM_GOODS WHERE IDX = ?1"));
    st.bind(1, goods);
    const int m = st.step() && !st.isNull(0) ? int(st.int64(0)) : 10002;
    methods_.insert(goods, m);
    return m;
}

// Per warehouse, reads only warehouse `stm`; otherwise reads every warehouse of the goods. The
// key's cost is that warehouse row's cost, or the highest cost among the rows when it has none.
StockKey readStockKey(StmtCache& sql, bool perWarehouse, int64_t goods, int64_t stm) {
    StockKey k;
    k.perWarehouse = perWarehouse;
    Stmt& st = sql(perWarehouse ? QStringLiteral("SELECT STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT FROM BEIM_STOINFOR WHERE GOODSIDX = ?1 AND STMIDX = ?2")
                                : QStringLiteral("SELECT STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT FROM BEIM_STOINFOR WHERE GOODSIDX = ?1"));
    st.bind(1, goods).bind(2, stm);
    bool self = false;
    while (st.step()) {
        StockRow r;
        r.stm = st.int64(0);
        r.qty = st.real(1);
        r.cost = st.real(2);
        // A null AMOUNT is taken as quantity × cost, and its stored copy stays NaN, which equals
        // no value.
        r.value = st.isNull(3) ? roundMoney(r.qty * r.cost) : st.real(3);
        r.stored = true;
        r.storedQty = r.qty;
        r.storedCost = r.cost;
        r.storedValue = st.isNull(3) ? std::nan("") : r.value;
        if (r.stm == stm)
            self = true, k.cost = r.cost;
        else if (!self)
            k.cost = std::max(k.cost, r.cost);
        k.rows.push_back(r);
    }
    return k;
}

// Inserts rows never stored and updates stored ones, skipping unchanged rows. Each written row's
// stored copies then take the written figures.
void writeStockKey(StmtCache& sql, int64_t goods, StockKey& k) {
    for (StockRow& r : k.rows) {
        if (!r.changed()) continue;
        if (!r.stored) {
            Stmt& ins = sql(QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) VALUES (?1, ?2, ?3, ?4, ?5)"));
            ins.bind(1, goods).bind(2, r.stm).bind(3, r.qty).bind(4, r.cost).bind(5, r.value);
            ins.step();
        } else {
            Stmt& up = sql(QStringLiteral("UPDATE BEIM_STOINFOR SET STORAGENUMBER = ?1, COSTPRICE = ?2, AMOUNT = ?3 WHERE GOODSIDX = ?4 AND STMIDX = ?5"));
            up.bind(1, r.qty).bind(2, r.cost).bind(3, r.value).bind(4, goods).bind(5, r.stm);
            up.step();
        }
        r.stored = true;
        r.storedQty = r.qty;
        r.storedCost = r.cost;
        r.storedValue = r.value;
    }
}

}  // namespace belq::server::posting
