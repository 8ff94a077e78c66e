#include "Recost.h"

#include "BillTypes.h"
#include "Ledger.h"

#include "Rounding.h"
#include "core/Command.h"
#include "store/WriteQueue.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <queue>
#include <tuple>

namespace belq::server::posting {

namespace {

constexpr double kTinyQty = 1e-9;

// One stock ledger row as the re-costing reads it.
struct Ledger {
    int64_t idx = 0;
    int type = 0;
    int64_t bill = 0, sub = 0, goods = 0, stm = 0, batch = 0;
    int inout = 1;
    double qty = 0, price = 0, amount = 0;
    std::optional<double> costBefore;
    std::optional<int> rule;
    QString date;
    bool undone = false;
    double delta() const { return inout == 1 ? qty : inout == 2 ? -qty : 0.0; }
    // The change of the stock's value it books.
    double change() const { return inout == 2 ? -amount : amount; }
};

const QString kLedgerColumns =
    QStringLiteral("IDX, BillType, BillID, SubID, GoodID, StmID, BatchID, InOutType, Number, UnitPrice, Amount, CostBefore, CostRule, BillDate, Undone");

Ledger ledgerOf(const Stmt& st) {
    Ledger r;
    r.idx = st.int64(0);
    r.type = int(st.int64(1));
    r.bill = st.int64(2);
    r.sub = st.int64(3);
    r.goods = st.int64(4);
    r.stm = st.int64(5);
    r.batch = st.int64(6);
    r.inout = int(st.int64(7));
    r.qty = st.real(8);
    r.price = st.real(9);
    r.amount = st.real(10);
    if (!st.isNull(11)) r.costBefore = st.real(11);
    if (!st.isNull(12)) r.rule = int(st.int64(12));
    r.date = st.text(13);
    r.undone = st.int64(14) != 0;
    return r;
}

bool samePrice(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// Whether the bill of type `type` is a reversing bill (ishongchong 2).
bool reversingBill(sqlite3* db, int type, int64_t bill) {
    const BillType* t = goodsBillType(type);
    if (!t || !describedTable(L(t->header)).has("ISHONGCHONG")) return false;
    return exists(db, QStringLiteral("SELECT 1 FROM %1 WHERE IDX = ?1 AND ishongchong = 2").arg(L(t->header)), bill);
}

}  // namespace

CostRule defaultCostRule(sqlite3* db, int billType, int inout, int64_t line, bool reversing) {
    if (inout == 3) return CostRule::Revalue;
    if (reversing) return CostRule::Own;
    const BillType* t = goodsBillType(billType);
    if (!t) return CostRule::Own;  // goods imported, balances carried: their own amounts
    switch (t->effect) {
        case StockEffect::Transfer:
            return inout == 1 ? CostRule::TransferIn : CostRule::Running;
        case StockEffect::Assemble:
            return inout == 1 ? CostRule::KitIn : CostRule::Running;
        case StockEffect::Disassemble:
            return inout == 1 ? CostRule::KitPart : CostRule::Running;
        case StockEffect::In:
            if (inout != 1 || t->inCost == InCost::LinePrice) return inout == 1 ? CostRule::Own : CostRule::Running;
            if (t->inCost == InCost::ReturnCost && t->quote.lineColumn && line > 0 &&
                exists(db, QStringLiteral("SELECT 1 FROM %1 WHERE IDX = ?1 AND %2 > 0").arg(L(t->lines), L(t->quote.lineColumn)), line))
                return CostRule::Quoted;
            return CostRule::Running;
        default:
            return CostRule::Running;
    }
}

struct Recoster::Impl {
    sqlite3* db;
    bool perWarehouse;
    QString closedEnd;  // yyyy-MM-dd, empty: no month closed
    StmtCache sql;

    struct Active {
        int64_t goods = 0, stm = 0;
        StockKey key;
        std::vector<Ledger> moves;
        size_t next = 0;
    };
    std::vector<std::unique_ptr<Active>> active;
    std::map<std::pair<int64_t, int64_t>, Active*> byKey;
    using Next = std::pair<int64_t, size_t>;  // the next ledger row of an active key, and the key
    std::priority_queue<Next, std::vector<Next>, std::greater<Next>> queue;
    CostMethods methods{sql};
    std::map<int64_t, double> batchPrices;                              // batches whose price the re-costing moved
    std::map<std::pair<int, int64_t>, std::map<int64_t, double>> kits;  // a disassembly's parts: ledger row -> share
    std::map<int64_t, std::pair<double, double>> revalued;              // revaluation row -> amount, cost before
    std::set<std::pair<int, int64_t>> profitBills;
    QString refusal;

    Impl(sqlite3* d, bool pw, const QDate& closed)
        : db(d), perWarehouse(pw), closedEnd(closed.isValid() ? closed.toString(QStringLiteral("yyyy-MM-dd")) : QString()), sql(d) {}

    // The text of a statement of a bill type, composed once per re-costing (`which` tells them apart).
    std::map<std::pair<int, int>, QString> texts;
    template <class Compose>
    const QString& statement(int type, int which, Compose compose) {
        auto it = texts.find({type, which});
        if (it == texts.end()) it = texts.emplace(std::make_pair(type, which), compose()).first;
        return it->second;
    }

    CostRule ruleOf(const Ledger& r) {
        if (r.rule) return CostRule(*r.rule);
        return defaultCostRule(db, r.type, r.inout, r.sub, reversingBill(db, r.type, r.bill));
    }

    void activate(int64_t goods, int64_t stm, int64_t from) {
        const std::pair<int64_t, int64_t> k{goods, perWarehouse ? stm : 0};
        if (byKey.count(k)) return;
        auto a = std::make_unique<Active>();
        a->goods = k.first;
        a->stm = k.second;
        a->key = readStockKey(sql, perWarehouse, k.first, k.second);
        // The key before `from`: the books now less every move since that is not undone, at the cost the
        // row at `from` kept.
        std::optional<double> startCost;
        bool first = true;
        std::map<int64_t, double> moved;
        double changed = 0;
        {
            Stmt& st = sql(QStringLiteral("SELECT %1 FROM StorLog WHERE GoodID = ?1 AND IDX >= ?2 ORDER BY IDX").arg(kLedgerColumns));
            st.bind(1, k.first).bind(2, from);
            while (st.step()) {
                Ledger r = ledgerOf(st);
                if (perWarehouse && r.stm != k.second) continue;
                if (first) startCost = r.costBefore, first = false;
                if (r.undone) continue;
                moved[r.stm] += r.delta();
                changed += r.change();
                a->moves.push_back(std::move(r));
            }
        }
        const double total = roundMoney(a->key.value() - changed);
        for (const auto& [stm2, q] : moved) {
            StockRow& row = a->key.row(stm2);
            row.qty = roundTo(row.qty - q, 6);
        }
        const double q = a->key.quantity();
        a->key.cost = roundPrice(startCost ? *startCost : q > kTinyQty ? total / q : a->key.cost);
        for (StockRow& r : a->key.rows) r.cost = a->key.cost;
        if (a->key.rows.empty()) a->key.row(k.second);
        size_t rest = 0;
        for (size_t i = 1; i < a->key.rows.size(); ++i)
            if (std::fabs(a->key.rows[i].qty) > std::fabs(a->key.rows[rest].qty)) rest = i;
        a->key.spread(total, rest);
        if (!a->moves.empty()) queue.push({a->moves.front().idx, active.size()});
        byKey.emplace(k, a.get());
        active.push_back(std::move(a));
    }

    bool closed(const QString& date) const { return !closedEnd.isEmpty() && date.left(10) <= closedEnd; }

    bool refuse(const QString& date) {
        refusal = QStringLiteral("红冲将改变已月结的%1年%2月的成本，不能红冲！").arg(date.left(4)).arg(date.mid(5, 2).toInt());
        return false;
    }

    // The ledger rows of a bill line of direction `inout` (any line: `sub` < 0), not undone.
    std::vector<Ledger> rowsOf(int type, int64_t bill, int64_t sub, int inout) {
        static const QString ofBill =
            QStringLiteral("SELECT %1 FROM StorLog WHERE BillType = ?1 AND BillID = ?2 AND InOutType = ?3 AND Undone = 0 ORDER BY IDX").arg(kLedgerColumns);
        static const QString ofLine =
            QStringLiteral("SELECT %1 FROM StorLog WHERE BillType = ?1 AND BillID = ?2 AND SubID = ?4 AND InOutType = ?3 AND Undone = 0 ORDER BY IDX")
                .arg(kLedgerColumns);
        std::vector<Ledger> rows;
        Stmt& st = sql(sub < 0 ? ofBill : ofLine);
        st.bind(1, int64_t(type)).bind(2, bill).bind(3, int64_t(inout));
        if (sub >= 0) st.bind(4, sub);
        while (st.step()) rows.push_back(ledgerOf(st));
        return rows;
    }

    // The cost a quoted sale line took out, as it stands (re-costed here when it was).
    std::optional<double> quotedCost(const Ledger& r) {
        const BillType* t = goodsBillType(r.type);
        const BillType* from = t ? goodsBillType(t->quote.from) : nullptr;
        if (!from || !from->costColumn || !t->quote.lineColumn || r.sub <= 0) return std::nullopt;
        Stmt& st = sql(statement(r.type, 4, [&] {
            return QStringLiteral("SELECT S.%1 FROM %2 R JOIN %3 S ON S.IDX = R.%4 WHERE R.IDX = ?1")
                .arg(L(from->costColumn), L(t->lines), L(from->lines), L(t->quote.lineColumn));
        }));
        st.bind(1, r.sub);
        if (st.step() && !st.isNull(0)) return st.real(0);
        return std::nullopt;
    }

    // The price of the batch a move of goods costed by batch draws on, as it stood at the move: as the
    // re-costing moved it (a batch it opened, a revaluation it booked again), else as the last
    // revaluation of the batch before the move set it, else as the batch was opened.
    double batchPriceAt(const Ledger& r) {
        const auto it = batchPrices.find(r.batch);
        if (it != batchPrices.end()) return it->second;
        Stmt& rev =
            sql(QStringLiteral("SELECT UnitPrice FROM StorLog WHERE GoodID = ?1 AND IDX < ?2 AND InOutType = 3 AND BatchID = ?3 "
                               "ORDER BY IDX DESC LIMIT 1"));
        rev.bind(1, r.goods).bind(2, r.idx).bind(3, r.batch);
        if (rev.step()) return batchPrices[r.batch] = rev.real(0);
        Stmt& opened =
            sql(QStringLiteral("SELECT coalesce((SELECT L.UnitPrice FROM StorLog L WHERE L.BillType = B.BILLTYPE AND L.BillID = B.BILLIDX "
                               "AND L.BatchID = B.IDX AND L.InOutType = 1 ORDER BY L.IDX LIMIT 1), B.STOCKPRICE) FROM DEIM_INPRICETAB B WHERE B.IDX = ?1"));
        opened.bind(1, r.batch);
        if (opened.step()) return batchPrices[r.batch] = opened.real(0);
        return r.price;
    }

    // A disassembly's part: its share of what the kit left at, in the proportions of the parts' booked
    // amounts (their quantities where those add up to nothing).
    double partShare(const Ledger& r) {
        auto& shares = kits[{r.type, r.bill}];
        if (shares.empty()) {
            const std::vector<Ledger> parts = rowsOf(r.type, r.bill, -1, 1);
            const std::vector<Ledger> kit = rowsOf(r.type, r.bill, 0, 2);
            // The weights its audit shared the kit's cost by, kept on the parts' rows (older rows: their
            // booked amounts).
            std::vector<double> weights;
            double sum = 0;
            for (const Ledger& p : parts) {
                Stmt& w = sql(QStringLiteral("SELECT coalesce(ShareWeight, Amount) FROM StorLog WHERE IDX = ?1"));
                w.bind(1, p.idx);
                const double weight = w.step() ? w.real(0) : p.amount;
                weights.push_back(weight), sum += weight;
            }
            if (!(sum > 0)) {
                weights.clear();
                for (const Ledger& p : parts) weights.push_back(std::max(0.0, p.qty));
            }
            const std::vector<double> amounts = shareAmounts(weights, kit.empty() ? 0.0 : kit.front().amount);
            for (size_t i = 0; i < parts.size(); ++i)
                if (parts[i].sub > 0) shares[parts[i].idx] = amounts[i];
        }
        const auto it = shares.find(r.idx);
        return it == shares.end() ? r.amount : it->second;
    }

    // Where the audit wrote the move's figures besides the ledger.
    void writeThrough(const Ledger& r, bool byBatch) {
        const BillType* t = goodsBillType(r.type);
        if (t && t->costColumn && r.sub > 0) {
            Stmt& up = sql(statement(r.type, 0, [&] { return QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE IDX = ?2").arg(L(t->lines), L(t->costColumn)); }));
            up.bind(1, r.price).bind(2, r.sub);
            up.step();
        }
        if (t && t->kit.goods) {
            Stmt& up = sql(statement(r.type, r.sub > 0 ? 1 : 2, [&] {
                return QStringLiteral("UPDATE %1 SET %2 = ?1, %3 = ?2 WHERE IDX = ?3")
                    .arg(L(r.sub > 0 ? t->lines : t->header), L(t->kit.price), L(t->kit.amount));
            }));
            up.bind(1, r.price).bind(2, r.amount).bind(3, r.sub > 0 ? r.sub : r.bill);
            up.step();
        }
        if (t && t->profit.profit) profitBills.insert({r.type, r.bill});
        if (byBatch && r.inout == 1 && r.batch > 0) {
            Stmt& opener = sql(QStringLiteral("SELECT 1 FROM DEIM_INPRICETAB WHERE IDX = ?1 AND BILLTYPE = ?2 AND BILLIDX = ?3"));
            opener.bind(1, r.batch).bind(2, int64_t(r.type)).bind(3, r.bill);
            if (opener.step()) {
                const double price = std::fabs(r.qty) > kTinyQty ? roundPrice(r.amount / r.qty) : r.price;
                batchPrices[r.batch] = price;
                Stmt& up = sql(QStringLiteral("UPDATE DEIM_INPRICETAB SET STOCKPRICE = ?1 WHERE IDX = ?2"));
                up.bind(1, price).bind(2, r.batch);
                up.step();
            }
        }
    }

    // The moves a changed move feeds, booked again from there on.
    void feed(const Ledger& r) {
        const BillType* t = goodsBillType(r.type);
        if (!t) return;
        std::vector<Ledger> fed;
        if (t->effect == StockEffect::Transfer) fed = rowsOf(r.type, r.bill, r.sub, r.inout == 1 ? 2 : 1);
        if (t->effect == StockEffect::Assemble && r.inout == 2 && r.sub > 0) fed = rowsOf(r.type, r.bill, 0, 1);
        if (t->effect == StockEffect::Disassemble && r.inout == 2 && r.sub == 0) fed = rowsOf(r.type, r.bill, -1, 1);
        for (const Ledger& f : fed)
            if (f.idx > r.idx) activate(f.goods, f.stm, f.idx);
        if (r.sub <= 0) return;
        for (const BillType& q : allGoodsBillTypes()) {
            if (q.inCost != InCost::ReturnCost || q.quote.from != r.type || !q.quote.lineColumn) continue;
            Stmt& st = sql(statement(q.type, 3, [&] {
                return QStringLiteral(
                           "SELECT L.GoodID, L.StmID, L.IDX FROM %1 R JOIN StorLog L ON L.BillType = ?2 AND L.BillID = R.MAINTABLEIDX "
                           "AND L.SubID = R.IDX AND L.Undone = 0 WHERE R.%2 = ?1")
                    .arg(L(q.lines), L(q.quote.lineColumn));
            }));
            st.bind(1, r.sub).bind(2, int64_t(q.type));
            std::vector<std::tuple<int64_t, int64_t, int64_t>> returns;
            while (st.step()) returns.emplace_back(st.int64(0), st.int64(1), st.int64(2));
            for (const auto& [goods, stm, idx] : returns)
                if (idx > r.idx) activate(goods, stm, idx);
        }
    }

    bool keep(Ledger& r, double amount, double price, double costBefore, bool byBatch) {
        const bool figures = std::fabs(amount - r.amount) >= 0.005 || !samePrice(price, r.price);
        const bool before = !r.costBefore || !samePrice(costBefore, *r.costBefore);
        if (!figures && !before) return true;
        if (figures && closed(r.date)) return refuse(r.date);
        Stmt& up = sql(QStringLiteral("UPDATE StorLog SET Amount = ?1, UnitPrice = ?2, CostBefore = ?3 WHERE IDX = ?4"));
        up.bind(1, amount).bind(2, price).bind(3, costBefore).bind(4, r.idx);
        up.step();
        r.amount = amount;
        r.price = price;
        r.costBefore = costBefore;
        if (figures && r.inout != 3) {
            writeThrough(r, byBatch);
            feed(r);
        }
        return true;
    }

    // A revaluation row: the first of its line on the key revalues the key; each row of the line takes
    // its warehouse's change (a change where the line has no row goes with its first row).
    bool revalueRow(Active& a, Ledger& r) {
        if (!revalued.count(r.idx)) {
            const double before = a.key.cost;
            const std::vector<double> changes = revalueKey(a.key, r.price);
            if (methods.byBatch(r.goods) && r.batch > 0) batchPrices[r.batch] = roundPrice(r.price);
            std::vector<Ledger*> group;
            for (size_t i = a.next - 1; i < a.moves.size(); ++i) {
                Ledger& g = a.moves[i];
                if (g.inout != 3 || g.type != r.type || g.bill != r.bill || g.sub != r.sub) break;
                group.push_back(&g);
            }
            std::map<int64_t, double> byStm;
            for (size_t i = 0; i < a.key.rows.size(); ++i) byStm[a.key.rows[i].stm] += changes[i];
            double left = 0;
            for (const auto& [stm, change] : byStm) {
                bool has = false;
                for (Ledger* g : group) has = has || g->stm == stm;
                if (!has) left += change;
            }
            for (size_t i = 0; i < group.size(); ++i) revalued[group[i]->idx] = {roundMoney(byStm[group[i]->stm] + (i == 0 ? left : 0.0)), before};
        }
        const auto [amount, before] = revalued[r.idx];
        return keep(r, amount, roundPrice(r.price), before, false);
    }

    bool book(Active& a, Ledger& r) {
        if (r.inout == 3) return revalueRow(a, r);
        const bool byBatch = methods.byBatch(r.goods);
        double price = r.price;
        std::optional<double> amount;
        const CostRule rule = ruleOf(r);
        switch (rule) {
            case CostRule::Own:
            case CostRule::Revalue:
                amount = r.amount;
                break;
            case CostRule::Running:
            case CostRule::Quoted:
                if (byBatch) {
                    price = batchPriceAt(r);
                } else if (rule == CostRule::Quoted) {
                    price = quotedCost(r).value_or(a.key.cost);
                } else {
                    price = a.key.cost;
                }
                break;
            case CostRule::TransferIn: {
                const std::vector<Ledger> other = rowsOf(r.type, r.bill, r.sub, r.inout == 1 ? 2 : 1);
                amount = other.empty() ? r.amount : other.front().amount;
                if (!other.empty()) price = other.front().price;
                break;
            }
            case CostRule::KitIn: {
                double parts = 0;
                for (const Ledger& p : rowsOf(r.type, r.bill, -1, 2))
                    if (p.sub > 0) parts += p.amount;
                amount = roundMoney(parts);
                price = std::fabs(r.qty) > kTinyQty ? roundPrice(*amount / r.qty) : 0.0;
                break;
            }
            case CostRule::KitPart:
                amount = partShare(r);
                price = std::fabs(r.qty) > kTinyQty ? roundPrice(*amount / r.qty) : 0.0;
                break;
        }
        const Booking b = bookMove(a.key, r.stm, r.inout, r.qty, price, amount ? &*amount : nullptr);
        return keep(r, b.amount, b.price, b.costBefore, byBatch);
    }

    bool run() {
        while (!queue.empty()) {
            const auto [idx, at] = queue.top();
            queue.pop();
            Active& a = *active[at];
            Ledger& r = a.moves[a.next++];
            if (a.next < a.moves.size()) queue.push({a.moves[a.next].idx, at});
            if (!book(a, r)) return false;
        }
        for (const auto& a : active) {
            // The quantities are the books' (a re-costing moves none).
            for (StockRow& row : a->key.rows)
                if (row.stored) row.qty = row.storedQty;
            writeStockKey(sql, a->goods, a->key);
        }
        for (const auto& [type, bill] : profitBills) {
            const BillType* t = goodsBillType(type);
            if (!t || !describedTable(L(t->header)).has(t->profit.profit)) continue;
            Stmt& c = sql(QStringLiteral("SELECT total(Amount) FROM StorLog WHERE BillType = ?1 AND BillID = ?2 AND InOutType IN (1, 2)"));
            c.bind(1, int64_t(type)).bind(2, bill);
            c.step();
            const double cost = roundMoney(c.real(0));
            Stmt& h = sql(QStringLiteral("SELECT %1 FROM %2 WHERE IDX = ?1").arg(L(t->profit.sold), L(t->header)));
            h.bind(1, bill);
            const double sold = h.step() ? h.real(0) : 0.0;
            const double profit = roundMoney(sold - cost);
            Stmt& up = sql(QStringLiteral("UPDATE %1 SET %2 = ?1, %3 = ?2, %4 = ?3 WHERE IDX = ?4")
                               .arg(L(t->header), L(t->profit.cost), L(t->profit.profit), L(t->profit.rate)));
            up.bind(1, cost).bind(2, profit).bind(3, std::fabs(sold) > kTinyQty ? roundTo(profit / sold * 100, 2) : 0.0).bind(4, bill);
            up.step();
        }
        return true;
    }
};

Recoster::Recoster(sqlite3* db, bool perWarehouse, const QDate& closedEnd) : d(std::make_unique<Impl>(db, perWarehouse, closedEnd)) {}
Recoster::~Recoster() = default;

void Recoster::start(int64_t goods, int64_t stm, int64_t from) { d->activate(goods, stm, from); }

bool Recoster::run(QString* error) {
    if (d->run()) return true;
    *error = d->refusal;
    return false;
}

double Recoster::finalCost(int64_t goods, int64_t stm) const {
    const auto it = d->byKey.find({goods, d->perWarehouse ? stm : 0});
    return it == d->byKey.end() ? 0.0 : it->second->key.cost;
}

namespace {

// The rows of an older ledger get their cost rule, from their bill type and direction.
void mendRules(sqlite3* db) {
    std::vector<std::tuple<int64_t, int, int64_t, int, int64_t>> rows;  // IDX, bill type, bill, direction, line
    {
        Stmt st(db, QStringLiteral("SELECT IDX, BillType, BillID, InOutType, SubID FROM StorLog WHERE CostRule IS NULL"));
        while (st.step()) rows.emplace_back(st.int64(0), int(st.int64(1)), st.int64(2), int(st.int64(3)), st.int64(4));
    }
    std::map<std::pair<int, int64_t>, bool> reversing;
    Stmt up(db, QStringLiteral("UPDATE StorLog SET CostRule = ?1 WHERE IDX = ?2"));
    for (const auto& [idx, type, bill, inout, line] : rows) {
        auto it = reversing.find({type, bill});
        if (it == reversing.end()) it = reversing.emplace(std::make_pair(type, bill), reversingBill(db, type, bill)).first;
        up.reset();
        up.bind(1, int64_t(defaultCostRule(db, type, inout, line, it->second))).bind(2, idx);
        up.step();
    }
}

// The cost before each row of an older ledger that did not keep it: the ledger booked again from its
// first row in posting order through the costing routine (Costing.h), each move at the amount it booked.
void mendCostsBefore(sqlite3* db, bool perWarehouse) {
    std::map<std::pair<int64_t, int64_t>, StockKey> keys;
    std::vector<std::pair<int64_t, double>> fills;
    {
        Stmt st(db, QStringLiteral("SELECT IDX, GoodID, StmID, InOutType, Number, UnitPrice, Amount, CostBefore FROM StorLog ORDER BY GoodID, IDX"));
        while (st.step()) {
            StockKey& k = keys[{st.int64(1), perWarehouse ? st.int64(2) : 0}];
            k.perWarehouse = perWarehouse;
            if (st.isNull(7)) fills.emplace_back(st.int64(0), k.cost);
            const int inout = int(st.int64(3));
            const double amount = st.real(6);
            if (inout == 3)
                revalueKey(k, st.real(5));
            else
                bookMove(k, st.int64(2), inout, st.real(4), st.real(5), &amount);
        }
    }
    Stmt up(db, QStringLiteral("UPDATE StorLog SET CostBefore = ?1 WHERE IDX = ?2"));
    for (const auto& [idx, cost] : fills) {
        up.reset();
        up.bind(1, cost).bind(2, idx);
        up.step();
    }
}

// An older red reversal made a true undo: the reversing bill's rows become the mirror of the reversed
// bill's, both are marked undone, and the later moves are booked again. False, with nothing changed,
// where that would change a closed month.
bool mendReversal(sqlite3* db, bool perWarehouse, const QDate& closedEnd, const BillType& t, int64_t reversed, int64_t reversing) {
    if (exists(db, QStringLiteral("SELECT 1 FROM StorLog WHERE BillType = ?1 AND BillID = ?2 AND Undone <> 0"), int64_t(t.type), reversed)) return false;
    QString number, date;
    {
        Stmt h(db, QStringLiteral("SELECT BILLNUMBER, BILLDATE FROM %1 WHERE IDX = ?1").arg(L(t.header)));
        h.bind(1, reversing);
        if (!h.step()) return false;
        number = h.text(0);
        date = h.text(1);
        Stmt o(db, QStringLiteral("SELECT BILLDATE FROM %1 WHERE IDX = ?1").arg(L(t.header)));
        o.bind(1, reversed);
        if (!o.step() || (closedEnd.isValid() && o.text(0).left(10) <= closedEnd.toString(QStringLiteral("yyyy-MM-dd")))) return false;
    }
    exec(db, "SAVEPOINT mend_reversal");
    try {
        // The lines of the reversing bill are the reversed bill's, copied in order.
        const QString order = describedTable(L(t.lines)).has("SNO") ? QStringLiteral("SNO, IDX") : QStringLiteral("IDX");
        std::vector<int64_t> from, to;
        for (auto [bill, keys] : {std::pair<int64_t, std::vector<int64_t>*>{reversed, &from}, {reversing, &to}}) {
            Stmt st(db, QStringLiteral("SELECT IDX FROM %1 WHERE MAINTABLEIDX = ?1 ORDER BY %2").arg(L(t.lines), order));
            st.bind(1, bill);
            while (st.step()) keys->push_back(st.int64(0));
        }
        std::map<int64_t, int64_t> lineOf;
        for (size_t i = 0; i < from.size() && i < to.size(); ++i) lineOf[from[i]] = to[i];
        // The stock's value loses what the old rows booked and takes what the mirror books.
        std::map<std::pair<int64_t, int64_t>, double> adjust;
        {
            Stmt st(db, QStringLiteral("SELECT GoodID, StmID, InOutType, Amount FROM StorLog WHERE BillType = ?1 AND BillID = ?2"));
            st.bind(1, int64_t(t.type)).bind(2, reversing);
            while (st.step()) adjust[{st.int64(0), st.int64(1)}] -= st.int64(2) == 2 ? -st.real(3) : st.real(3);
        }
        exec(db, QStringLiteral("DELETE FROM StorLog WHERE BillType = ?1 AND BillID = ?2"), int64_t(t.type), reversing);
        std::map<std::pair<int64_t, int64_t>, int64_t> starts;
        {
            Stmt st(db,
                    QStringLiteral("SELECT IDX, GoodID, StmID, InOutType, Amount FROM StorLog WHERE BillType = ?1 AND BillID = ?2 AND InOutType IN (1, 2)"));
            st.bind(1, int64_t(t.type)).bind(2, reversed);
            while (st.step()) {
                adjust[{st.int64(1), st.int64(2)}] -= st.int64(3) == 2 ? -st.real(4) : st.real(4);
                auto& s = starts[{st.int64(1), st.int64(2)}];
                if (!s) s = st.int64(0);
            }
        }
        {
            Stmt st(db, QStringLiteral("SELECT SubID, GoodID, StmID, OperID, Batch, BatchID, Number, UnitPrice, TradeID, InOutType, Amount, CostRule "
                                       "FROM StorLog WHERE BillType = ?1 AND BillID = ?2 AND InOutType IN (1, 2) ORDER BY IDX"));
            st.bind(1, int64_t(t.type)).bind(2, reversed);
            LedgerWriter ledger(db);
            while (st.step()) {
                LedgerRow r;
                r.billNo = number;
                r.billDate = date;
                r.billId = reversing;
                r.subId = lineOf.count(st.int64(0)) ? lineOf[st.int64(0)] : int64_t(0);
                r.goodId = st.int64(1);
                r.stmId = st.int64(2);
                r.operId = st.int64(3);
                r.batch = st.text(4);
                r.batchId = st.int64(5);
                r.number = -st.real(6);
                r.unitPrice = st.real(7);
                r.tradeId = st.int64(8);
                r.inOutType = int(st.int64(9));
                r.billType = t.type;
                r.amount = -st.real(10);
                r.costBefore = 0.0;
                if (!st.isNull(11)) r.costRule = int(st.int64(11));
                r.undone = true;
                ledger.write(r);
            }
        }
        Stmt value(db, QStringLiteral("UPDATE BEIM_STOINFOR SET AMOUNT = round(coalesce(AMOUNT, round(STORAGENUMBER * COSTPRICE, 2)) + ?1, 2) "
                                      "WHERE GOODSIDX = ?2 AND STMIDX = ?3"));
        for (const auto& [key, change] : adjust) {
            value.reset();
            value.bind(1, change).bind(2, key.first).bind(3, key.second);
            value.step();
        }
        exec(db, QStringLiteral("UPDATE StorLog SET Undone = 1 WHERE BillType = ?1 AND BillID = ?2"), int64_t(t.type), reversed);
        Recoster again(db, perWarehouse, closedEnd);
        for (const auto& [key, idx] : starts) again.start(key.first, key.second, idx);
        QString refused;
        if (!again.run(&refused)) {
            exec(db, "ROLLBACK TO mend_reversal");
            exec(db, "RELEASE mend_reversal");
            return false;
        }
        for (const auto& [key, idx] : starts)
            exec(db, QStringLiteral("UPDATE StorLog SET CostBefore = ?1 WHERE BillType = ?2 AND BillID = ?3 AND GoodID = ?4 AND StmID = ?5"),
                 again.finalCost(key.first, key.second), int64_t(t.type), reversing, key.first, key.second);
        exec(db, "RELEASE mend_reversal");
        return true;
    } catch (...) {
        exec(db, "ROLLBACK TO mend_reversal");
        exec(db, "RELEASE mend_reversal");
        throw;
    }
}

}  // namespace

QDate closedMonthEnd(sqlite3* db) {
    Stmt st(db, QStringLiteral("SELECT max(ENDDATE) FROM MonthClose"));
    if (!st.step() || st.isNull(0)) return {};
    return QDate::fromString(st.text(0).left(10), QStringLiteral("yyyy-MM-dd"));
}

void mendLedger(sqlite3* db, bool perWarehouse) {
    // A set still being made has no server tables yet (and no older ledger).
    if (!tableInfo(db, QStringLiteral("PostingMend")).exists()) return;
    // Asked at every audit: on the writer, through its kept statement.
    if (StmtCache* kept = WriteQueue::statements(db)) {
        Stmt& pending = (*kept)(QStringLiteral("SELECT 1 FROM PostingMend LIMIT 1"));
        const ResetOnExit done{pending.get()};
        if (!pending.step()) return;
    } else if (!exists(db, QStringLiteral("SELECT 1 FROM PostingMend LIMIT 1"))) {
        return;
    }
    mendRules(db);
    mendCostsBefore(db, perWarehouse);
    // Every older reversal, in the order it was posted.
    const QDate closedEnd = closedMonthEnd(db);
    std::vector<std::tuple<int64_t, const BillType*, int64_t, int64_t>> pairs;  // first row of the reversal, type, reversed, reversing
    for (const BillType& t : allGoodsBillTypes()) {
        if (!t.reversible || t.effect == StockEffect::None || !describedTable(L(t.header)).has("ISHONGCHONG")) continue;
        Stmt st(db, QStringLiteral("SELECT H.IDX, H.hcidx, (SELECT min(L.IDX) FROM StorLog L WHERE L.BillType = ?1 AND L.BillID = H.hcidx) FROM %1 H "
                                   "WHERE H.ishongchong = 1 AND H.hcidx > 0")
                        .arg(L(t.header)));
        st.bind(1, int64_t(t.type));
        while (st.step())
            if (!st.isNull(2)) pairs.emplace_back(st.int64(2), &t, st.int64(0), st.int64(1));
    }
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    for (const auto& [first, t, reversed, reversing] : pairs) mendReversal(db, perWarehouse, closedEnd, *t, reversed, reversing);
    exec(db, "DELETE FROM PostingMend");
}

}  // namespace belq::server::posting
