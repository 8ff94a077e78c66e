#include "Recost.h"

#include "BillTypes.h"
#include "Ledger.h"

#include "Rounding.h"
#include "core/Command.h"
#include "core/Log.h"
#include "store/WriteQueue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <queue>
#include <set>
#include <tuple>

namespace belq::server::posting {

// The re-costing's own types and statements (named: the re-costing's class keeps them as members).
namespace recosting {

constexpr double kTinyQty = 1e-9;
constexpr double kShortQty = 1e-6;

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
    std::optional<double> weight;  // a disassembled part's weight (ShareWeight)
    QString billNo;
    std::optional<BelowFill> filled;  // its units below nothing filled since (FilledNumber, FilledAmount)
    double delta() const { return inout == 1 ? qty : inout == 2 ? -qty : 0.0; }
    // The change of the stock's value it books.
    double change() const { return inout == 2 ? -amount : amount; }
};

// The statements of a re-costing, composed in one place: each names the index it reads through, so that
// its plan holds whatever statistics the account set keeps.
namespace sqls {

const QString kColumns = QStringLiteral(
    "IDX, BillType, BillID, SubID, GoodID, StmID, BatchID, InOutType, Number, UnitPrice, Amount, CostBefore, CostRule, BillDate, Undone, ShareWeight, BillNo, "
    "FilledNumber, FilledAmount");

Ledger read(const Stmt& st) {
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
    if (!st.isNull(15)) r.weight = st.real(15);
    r.billNo = st.text(16);
    if (!st.isNull(17)) r.filled = BelowFill{st.real(17), st.isNull(18) ? 0.0 : st.real(18)};
    return r;
}

// The moves of a goods from a ledger row on, in posting order.
const QString& keyMoves() {
    static const QString s =
        QStringLiteral("SELECT %1 FROM StorLog INDEXED BY IX_StorLog_GoodsMoves WHERE GoodID = ?1 AND IDX >= ?2 ORDER BY IDX").arg(kColumns);
    return s;
}
// The rows of a bill line of one direction, undone or not (?5).
const QString& lineRows() {
    static const QString s = QStringLiteral(
                                 "SELECT %1 FROM StorLog INDEXED BY IX_StorLog_BillLine WHERE BillType = ?1 AND BillID = ?2 AND SubID = ?3 "
                                 "AND InOutType = ?4 AND Undone = ?5 ORDER BY IDX")
                                 .arg(kColumns);
    return s;
}
// The rows of a bill of one direction, undone or not (?4).
const QString& billRows() {
    static const QString s =
        QStringLiteral(
            "SELECT %1 FROM StorLog INDEXED BY IX_StorLog_BillLine WHERE BillType = ?1 AND BillID = ?2 AND InOutType = ?3 AND Undone = ?4 ORDER BY IDX")
            .arg(kColumns);
    return s;
}
// A bill's moves (not its revaluations), in posting order: a reversed bill's and its mirror's pair up.
const QString& billMoves() {
    static const QString s =
        QStringLiteral("SELECT IDX FROM StorLog INDEXED BY IX_StorLog_BillLine WHERE BillType = ?1 AND BillID = ?2 AND InOutType IN (1, 2) ORDER BY IDX");
    return s;
}
// The moves of a goods before a ledger row, latest first (where its stock last stood at or above nothing).
const QString& keyMovesBack() {
    static const QString s = QStringLiteral(
        "SELECT IDX, StmID, InOutType, Number, Undone FROM StorLog INDEXED BY IX_StorLog_GoodsMoves WHERE GoodID = ?1 AND IDX < ?2 ORDER BY IDX DESC");
    return s;
}
const QString& setFilled() {
    static const QString s = QStringLiteral("UPDATE StorLog SET FilledNumber = ?1, FilledAmount = ?2 WHERE IDX = ?3");
    return s;
}
const QString& rowFigures() {
    static const QString s = QStringLiteral("SELECT Amount, UnitPrice FROM StorLog WHERE IDX = ?1");
    return s;
}
const QString& updateRow() {
    static const QString s = QStringLiteral("UPDATE StorLog SET Amount = ?1, UnitPrice = ?2, CostBefore = ?3 WHERE IDX = ?4");
    return s;
}
// What a bill's moves booked (a sale's cost).
const QString& billCost() {
    static const QString s =
        QStringLiteral("SELECT total(Amount) FROM StorLog INDEXED BY IX_StorLog_BillLine WHERE BillType = ?1 AND BillID = ?2 AND InOutType IN (1, 2)");
    return s;
}
// The price a revaluation set on a batch last before a move.
const QString& batchRevalued() {
    static const QString s = QStringLiteral(
        "SELECT UnitPrice FROM StorLog INDEXED BY IX_StorLog_GoodsMoves WHERE GoodID = ?1 AND IDX < ?2 AND InOutType = 3 AND BatchID = ?3 "
        "ORDER BY IDX DESC LIMIT 1");
    return s;
}
// The price a batch was opened at (its opening move's, else as stored).
const QString& batchOpened() {
    static const QString s = QStringLiteral(
        "SELECT coalesce((SELECT L.UnitPrice FROM StorLog L INDEXED BY IX_StorLog_BillLine WHERE L.BillType = B.BILLTYPE AND L.BillID = B.BILLIDX "
        "AND L.BatchID = B.IDX AND L.InOutType = 1 ORDER BY L.IDX LIMIT 1), B.STOCKPRICE) FROM DEIM_INPRICETAB B WHERE B.IDX = ?1");
    return s;
}
const QString& batchOpener() {
    static const QString s = QStringLiteral("SELECT 1 FROM DEIM_INPRICETAB WHERE IDX = ?1 AND BILLTYPE = ?2 AND BILLIDX = ?3");
    return s;
}
const QString& batchPrice() {
    static const QString s = QStringLiteral("UPDATE DEIM_INPRICETAB SET STOCKPRICE = ?1 WHERE IDX = ?2");
    return s;
}
const QString& goodsName() {
    static const QString s = QStringLiteral("SELECT GOODNAME FROM BEIM_GOODS WHERE IDX = ?1");
    return s;
}
// Whether a bill is reversed (1) or reversing (2), and its other bill.
QString reversal(const BillType& t) { return QStringLiteral("SELECT coalesce(ishongchong, 0), coalesce(hcidx, 0) FROM %1 WHERE IDX = ?1").arg(L(t.header)); }
// The cost a quoted sale line took out.
QString quotedCost(const BillType& t, const BillType& from) {
    return QStringLiteral("SELECT S.%1 FROM %2 R JOIN %3 S ON S.IDX = R.%4 WHERE R.IDX = ?1")
        .arg(L(from.costColumn), L(t.lines), L(from.lines), L(t.quote.lineColumn));
}
// The ledger rows of the returns of type `q` quoting a sale line (?1), through the returns' index by
// quoted line, then the ledger's by bill and line.
QString quotingReturns(const BillType& q) {
    return QStringLiteral(
               "SELECT L.GoodID, L.StmID, L.IDX FROM %1 R INDEXED BY IX_%1_Quote CROSS JOIN StorLog L INDEXED BY IX_StorLog_BillLine "
               "WHERE R.%2 = ?1 AND L.BillType = ?2 AND L.BillID = R.MAINTABLEIDX AND L.SubID = R.IDX")
        .arg(L(q.lines), L(q.quote.lineColumn));
}
QString lineCost(const BillType& t) { return QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE IDX = ?2").arg(L(t.lines), L(t.costColumn)); }
QString kitCost(const BillType& t, bool line) {
    return QStringLiteral("UPDATE %1 SET %2 = ?1, %3 = ?2 WHERE IDX = ?3").arg(L(line ? t.lines : t.header), L(t.kit.price), L(t.kit.amount));
}
QString sold(const BillType& t) { return QStringLiteral("SELECT %1 FROM %2 WHERE IDX = ?1").arg(L(t.profit.sold), L(t.header)); }
QString profit(const BillType& t) {
    return QStringLiteral("UPDATE %1 SET %2 = ?1, %3 = ?2, %4 = ?3 WHERE IDX = ?4").arg(L(t.header), L(t.profit.cost), L(t.profit.profit), L(t.profit.rate));
}
// The last reversing bill of a type (the reversals' generation).
QString lastReversing(const BillType& t) {
    return QStringLiteral("SELECT coalesce(max(IDX), 0) FROM %1 INDEXED BY IX_%1_Reversed WHERE ishongchong <> 0 AND ishongchong = 2").arg(L(t.header));
}

// Whether a bill type's statements apply: its header keeps reversals.
bool keepsReversals(const BillType& t) { return t.effect != StockEffect::None && describedTable(L(t.header)).has("ISHONGCHONG"); }

}  // namespace sqls

bool samePrice(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// Whether the bill of type `type` is reversed (1) or reversing (2) or neither (0), and its other bill.
std::pair<int, int64_t> reversalState(StmtCache& sql, int type, int64_t bill) {
    std::pair<int, int64_t> r{0, 0};
    const BillType* t = goodsBillType(type);
    if (!t || !sqls::keepsReversals(*t)) return r;
    Stmt& st = sql(sqls::reversal(*t));
    st.bind(1, bill);
    if (st.step()) r = {int(st.int64(0)), st.int64(1)};
    st.reset();
    return r;
}

// Whether a ledger row is a disassembled part's (whose cost before a sibling's share reads).
bool partRow(const Ledger& r) {
    if (r.inout != 1) return false;
    if (r.rule) return *r.rule == int(CostRule::KitPart) || *r.rule == int(CostRule::KitPartAtCost);
    const BillType* t = goodsBillType(r.type);
    return t && t->effect == StockEffect::Disassemble;
}

// The reversals a refusal depends on, and the months closed: a refusal stands while both stay.
QString refusalGeneration(sqlite3* db) {
    QString g = closedMonthEnd(db).toString(QStringLiteral("yyyy-MM-dd"));
    for (const BillType& t : allGoodsBillTypes()) {
        if (!t.reversible || !sqls::keepsReversals(t)) continue;
        Stmt st(db, sqls::lastReversing(t));
        if (st.step()) g += QLatin1Char(':') + QString::number(st.int64(0));
    }
    return g;
}

struct Refusals {
    std::mutex m;
    // file -> (bill type, bill) -> (generation, refusal)
    QHash<QString, std::map<std::pair<int, int64_t>, std::pair<QString, QString>>> byFile;
};
Refusals& refusals() {
    static Refusals r;
    return r;
}
QString fileOf(sqlite3* db) {
    const char* f = sqlite3_db_filename(db, "main");
    return QString::fromUtf8(f ? f : "");
}

}  // namespace recosting

using namespace recosting;

KnownRefusal knownRefusal(sqlite3* db, int billType, int64_t bill, const QString& settings) {
    KnownRefusal known{settings + QLatin1Char('|') + refusalGeneration(db), std::nullopt};
    std::lock_guard<std::mutex> g(refusals().m);
    const auto file = refusals().byFile.find(fileOf(db));
    if (file == refusals().byFile.end()) return known;
    const auto it = file->find({billType, bill});
    if (it == file->end()) return known;
    if (it->second.first == known.generation)
        known.refusal = it->second.second;
    else
        file->erase(it);
    return known;
}

void rememberRefusal(sqlite3* db, int billType, int64_t bill, const QString& generation, const QString& refusal) {
    std::lock_guard<std::mutex> g(refusals().m);
    refusals().byFile[fileOf(db)][{billType, bill}] = {generation, refusal};
}

CostRule defaultCostRule(StmtCache& sql, int billType, int inout, int64_t line, bool reversing) {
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
            if (t->inCost == InCost::ReturnCost && t->quote.lineColumn && line > 0) {
                Stmt& st = sql(QStringLiteral("SELECT 1 FROM %1 WHERE IDX = ?1 AND %2 > 0").arg(L(t->lines), L(t->quote.lineColumn)));
                st.bind(1, line);
                const bool quoted = st.step();
                st.reset();
                if (quoted) return CostRule::Quoted;
            }
            return CostRule::Running;
        default:
            return CostRule::Running;
    }
}

QStringList recostStatements() {
    QStringList out{sqls::keyMoves(),   sqls::lineRows(),  sqls::billRows(),      sqls::billMoves(),   sqls::rowFigures(),
                    sqls::updateRow(),  sqls::billCost(),  sqls::batchRevalued(), sqls::batchOpened(), sqls::batchOpener(),
                    sqls::batchPrice(), sqls::goodsName(), sqls::keyMovesBack(),  sqls::setFilled()};
    for (const BillType& t : allGoodsBillTypes()) {
        if (sqls::keepsReversals(t)) out << sqls::reversal(t);
        if (t.reversible && sqls::keepsReversals(t)) out << sqls::lastReversing(t);
        const BillType* from = goodsBillType(t.quote.from);
        if (from && from->costColumn && t.quote.lineColumn) out << sqls::quotedCost(t, *from);
        if (t.inCost == InCost::ReturnCost && t.quote.lineColumn && goodsBillType(t.quote.from)) out << sqls::quotingReturns(t);
        if (t.costColumn) out << sqls::lineCost(t);
        if (t.kit.goods) out << sqls::kitCost(t, true) << sqls::kitCost(t, false);
        if (t.profit.profit && describedTable(L(t.header)).has(t.profit.profit)) out << sqls::sold(t) << sqls::profit(t);
    }
    return out;
}

struct Recoster::Impl {
    sqlite3* db;
    bool perWarehouse;
    QDate closedDate;
    QString closedEnd;  // yyyy-MM-dd, empty: no month closed
    StmtCache sql;
    CostMethods methods{sql};

    // A stock key being booked again: its state before its next move, and its moves from `from` on.
    struct Active {
        int64_t goods = 0, stm = 0, from = 0;
        StockKey key;
        std::vector<Ledger> moves;
        size_t next = 0;
        unsigned generation = 0;
        std::map<int64_t, double> lost;  // per warehouse: the quantity the bills being reversed now brought
        // The moves of this pass that took the key below nothing, first in first out, and the first of
        // them with units not yet filled.
        struct Below {
            int64_t idx = 0;
            double left = 0;                    // units not yet filled
            double standing = 0;                // the value those units stand at on the key
            BelowFill filled;                   // what came in for the others
            std::optional<BelowFill> recorded;  // as the ledger row keeps it
            std::optional<BelowFill> used;      // as this pass booked it
            bool closed = false;
        };
        std::vector<Below> below;
        size_t firstOpen = 0;
    };
    std::vector<std::unique_ptr<Active>> active;
    std::map<std::pair<int64_t, int64_t>, size_t> byKey;
    struct Next {
        int64_t idx;
        size_t at;
        unsigned generation;
        bool operator>(const Next& o) const { return idx > o.idx; }
    };
    std::priority_queue<Next, std::vector<Next>, std::greater<Next>> queue;

    // The figures of the ledger rows this run changed, as the books held them before it.
    struct Before {
        double change;
        std::optional<double> costBefore;
    };
    std::map<int64_t, Before> before;
    std::map<int64_t, double> booked;                       // a part's ledger row -> the cost before it, as booked by this run
    std::map<int64_t, double> batchPrices;                  // batches whose price the run moved
    std::map<int64_t, std::pair<double, double>> revalued;  // revaluation row -> amount, cost before
    std::set<std::pair<int, int64_t>> profitBills;
    std::map<std::pair<int, int64_t>, std::pair<int, int64_t>> reversals;  // bill -> ishongchong, hcidx
    std::map<int64_t, int64_t> originals;                                  // a mirror row -> the reversed bill's row it mirrors
    std::set<std::pair<int, int64_t>> undoingNow;
    bool refuseShortage = false;
    QString refusal;

    // Fills: the change of value each filling move booked for units a closed month took out below
    // nothing (by its ledger row; booked on a row of no bill), the rows of that kind this pass met, the
    // moves whose filled units changed (per key, the earliest: booked again by the next pass), and the
    // keys the passes before reached.
    struct Difference {
        int64_t goods = 0, stm = 0;
        QString date;
        double change = 0, cost = 0;
    };
    std::map<int64_t, Difference> differences;
    std::set<int64_t> differencesMet;
    std::map<std::pair<int64_t, int64_t>, int64_t> refills;
    std::map<std::pair<int64_t, int64_t>, double> reachedBefore;
    std::set<int64_t> bookedBelow;  // the moves out the passes of this re-costing booked

    Impl(sqlite3* d, bool pw, const QDate& closed)
        : db(d), perWarehouse(pw), closedDate(closed), closedEnd(closed.isValid() ? closed.toString(QStringLiteral("yyyy-MM-dd")) : QString()), sql(d) {}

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
        return defaultCostRule(sql, r.type, r.inout, r.sub, reversalOf(r.type, r.bill).first == 2);
    }

    std::pair<int, int64_t> reversalOf(int type, int64_t bill) {
        const auto it = reversals.find({type, bill});
        if (it != reversals.end()) return it->second;
        return reversals[{type, bill}] = reversalState(sql, type, bill);
    }

    // Starts booking the key of `goods` in `stm` again from ledger row `from` (again from there, where it
    // started later).
    void activate(int64_t goods, int64_t stm, int64_t from) {
        const std::pair<int64_t, int64_t> k{goods, perWarehouse ? stm : 0};
        Active* a = nullptr;
        const auto it = byKey.find(k);
        if (it != byKey.end()) {
            a = active[it->second].get();
            if (a->from <= from) return;
        } else {
            byKey.emplace(k, active.size());
            active.push_back(std::make_unique<Active>());
            a = active.back().get();
            a->goods = k.first;
            a->stm = k.second;
        }
        load(*a, from);
        if (!a->moves.empty()) queue.push({a->moves.front().idx, byKey[k], a->generation});
    }

    // The key before `from`: the books now less every move since that is not undone, as the books held
    // them before this run, at the cost the row at `from` kept.
    void load(Active& a, int64_t from) {
        ++a.generation;
        a.from = from;
        a.next = 0;
        a.moves.clear();
        a.lost.clear();
        a.below.clear();
        a.firstOpen = 0;
        a.key = readStockKey(sql, perWarehouse, a.goods, a.stm);
        std::optional<double> startCost;
        bool first = true;
        std::map<int64_t, double> moved;
        double changed = 0;
        {
            Stmt& st = sql(sqls::keyMoves());
            st.bind(1, a.goods).bind(2, from);
            while (st.step()) {
                Ledger r = sqls::read(st);
                if (perWarehouse && r.stm != a.stm) continue;
                const auto was = before.find(r.idx);
                if (first) startCost = was != before.end() ? was->second.costBefore : r.costBefore, first = false;
                if (!r.undone) {
                    moved[r.stm] += r.delta();
                    changed += was != before.end() ? was->second.change : r.change();
                }
                revalued.erase(r.idx);
                booked.erase(r.idx);
                a.moves.push_back(std::move(r));
            }
        }
        const double total = roundMoney(a.key.value() - changed);
        for (const auto& [stm2, q] : moved) {
            StockRow& row = a.key.row(stm2);
            row.qty = roundTo(row.qty - q, 6);
        }
        const double q = a.key.quantity();
        a.key.cost = roundPrice(startCost ? *startCost : q > kTinyQty ? total / q : a.key.cost);
        for (StockRow& r : a.key.rows) r.cost = a.key.cost;
        if (a.key.rows.empty()) a.key.row(a.stm);
        size_t rest = 0;
        for (size_t i = 1; i < a.key.rows.size(); ++i)
            if (std::fabs(a.key.rows[i].qty) > std::fabs(a.key.rows[rest].qty)) rest = i;
        a.key.spread(total, rest);
        // Below nothing here: booked from the move that took it there, so that what comes in fills the
        // units below nothing first in, first out.
        if (q < -kShortQty && !methods.byBatch(a.goods)) {
            const int64_t start = belowSince(a, from, q);
            if (start < from) load(a, start);
        }
    }

    // The move that took the key below nothing, where it stands at `q` before ledger row `from`, since it
    // last stood at or above nothing.
    int64_t belowSince(const Active& a, int64_t from, double q) {
        Stmt& st = sql(sqls::keyMovesBack());
        st.bind(1, a.goods).bind(2, from);
        int64_t start = from;
        while (st.step()) {
            if (perWarehouse && st.int64(1) != a.stm) continue;
            start = st.int64(0);
            if (st.int64(4) != 0) continue;
            const int inout = int(st.int64(2));
            const double delta = inout == 1 ? st.real(3) : inout == 2 ? -st.real(3) : 0.0;
            q -= delta;
            if (delta < 0 && q >= -kShortQty) break;
        }
        st.reset();
        return start;
    }

    bool closed(const QString& date) const { return !closedEnd.isEmpty() && date.left(10) <= closedEnd; }

    bool refuse(const QString& date) {
        refusal = QStringLiteral("红冲将改变已月结的%1年%2月的成本，不能红冲！").arg(date.left(4)).arg(date.mid(5, 2).toInt());
        return false;
    }

    // The ledger rows of a bill line of direction `inout` (any line: `sub` < 0), undone as `undone`.
    std::vector<Ledger> rowsOf(int type, int64_t bill, int64_t sub, int inout, bool undone) {
        std::vector<Ledger> rows;
        Stmt& st = sql(sub < 0 ? sqls::billRows() : sqls::lineRows());
        st.bind(1, int64_t(type)).bind(2, bill);
        if (sub < 0)
            st.bind(3, int64_t(inout)).bind(4, int64_t(undone ? 1 : 0));
        else
            st.bind(3, sub).bind(4, int64_t(inout)).bind(5, int64_t(undone ? 1 : 0));
        while (st.step()) rows.push_back(sqls::read(st));
        return rows;
    }

    // The cost a quoted sale line took out, as it stands (re-costed here when it was).
    std::optional<double> quotedCost(const Ledger& r) {
        const BillType* t = goodsBillType(r.type);
        const BillType* from = t ? goodsBillType(t->quote.from) : nullptr;
        if (!from || !from->costColumn || !t->quote.lineColumn || r.sub <= 0) return std::nullopt;
        Stmt& st = sql(statement(r.type, 4, [&] { return sqls::quotedCost(*t, *from); }));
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
        Stmt& rev = sql(sqls::batchRevalued());
        rev.bind(1, r.goods).bind(2, r.idx).bind(3, r.batch);
        if (rev.step()) return batchPrices[r.batch] = rev.real(0);
        Stmt& opened = sql(sqls::batchOpened());
        opened.bind(1, r.batch);
        if (opened.step()) return batchPrices[r.batch] = opened.real(0);
        return r.price;
    }

    // The cost a disassembled part's key held before the bill: as this run booked it, else as its key
    // stands where the run is about to book it, else as the books kept it.
    double costBeforeOf(const Ledger& p) {
        const auto b = booked.find(p.idx);
        if (b != booked.end()) return b->second;
        const auto k = byKey.find({p.goods, perWarehouse ? p.stm : 0});
        if (k != byKey.end()) {
            // The key stands before the part where the part is being booked or is the next to book.
            const Active& a = *active[k->second];
            if (a.from <= p.idx && ((a.next > 0 && a.moves[a.next - 1].idx == p.idx) || (a.next < a.moves.size() && a.moves[a.next].idx == p.idx)))
                return a.key.cost;
        }
        return p.costBefore.value_or(0.0);
    }

    // A disassembly's part: its share of what the kit left at, in the proportions of the parts' weights:
    // those its audit kept, or (KitPartAtCost) each part's quantity at its cost before the bill as it
    // stands now. A sibling part whose share changes is booked again.
    double partShare(const Ledger& r, CostRule rule) {
        const std::vector<Ledger> rows = rowsOf(r.type, r.bill, -1, 1, r.undone);
        std::vector<Ledger> parts;
        for (const Ledger& p : rows)
            if (p.sub > 0) parts.push_back(p);
        const std::vector<Ledger> kit = rowsOf(r.type, r.bill, 0, 2, r.undone);
        // Kept weights (typed by a user who may see prices); else, as the audit spreads them, the parts'
        // quantities at their costs where none is negative and they add up to more than nothing, else
        // their quantities (shareAmounts shares by count where those add up to nothing).
        std::vector<double> weights;
        const auto spread = [&](const auto& weightOf) {
            weights.clear();
            double sum = 0;
            for (const Ledger& p : parts) {
                const double w = weightOf(p);
                if (!std::isfinite(w) || w < 0) return false;
                weights.push_back(w), sum += w;
            }
            return sum > kTinyQty;
        };
        if (rule == CostRule::KitPart) {
            if (!spread([](const Ledger& p) { return p.weight.value_or(p.amount); })) spread([](const Ledger& p) { return std::max(0.0, p.qty); });
        } else if (!spread([&](const Ledger& p) { return p.qty * costBeforeOf(p); })) {
            spread([](const Ledger& p) { return std::max(0.0, p.qty); });
        }
        const std::vector<double> amounts = shareAmounts(weights, kit.empty() ? 0.0 : kit.front().amount);
        double mine = r.amount;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].idx == r.idx) {
                mine = amounts[i];
            } else if (std::fabs(amounts[i] - parts[i].amount) >= 0.005 && !booked.count(parts[i].idx)) {
                activate(parts[i].goods, parts[i].stm, parts[i].idx);
            }
        }
        if (rule == CostRule::KitPartAtCost) {
            for (size_t i = 0; i < parts.size(); ++i)
                if (parts[i].idx == r.idx) exec(db, QStringLiteral("UPDATE StorLog SET ShareWeight = ?1 WHERE IDX = ?2"), weights[i], r.idx);
        }
        return mine;
    }

    // Where the audit wrote the move's figures besides the ledger.
    void writeThrough(const Ledger& r, bool byBatch) {
        const BillType* t = goodsBillType(r.type);
        if (t && t->costColumn && r.sub > 0) {
            Stmt& up = sql(statement(r.type, 0, [&] { return sqls::lineCost(*t); }));
            up.bind(1, r.price).bind(2, r.sub);
            up.step();
        }
        if (t && t->kit.goods) {
            Stmt& up = sql(statement(r.type, r.sub > 0 ? 1 : 2, [&] { return sqls::kitCost(*t, r.sub > 0); }));
            up.bind(1, r.price).bind(2, r.amount).bind(3, r.sub > 0 ? r.sub : r.bill);
            up.step();
        }
        if (t && t->profit.profit) profitBills.insert({r.type, r.bill});
        if (byBatch && r.inout == 1 && r.batch > 0 && !r.undone) {
            Stmt& opener = sql(sqls::batchOpener());
            opener.bind(1, r.batch).bind(2, int64_t(r.type)).bind(3, r.bill);
            if (opener.step()) {
                const double price = std::fabs(r.qty) > kTinyQty ? roundPrice(r.amount / r.qty) : r.price;
                batchPrices[r.batch] = price;
                Stmt& up = sql(sqls::batchPrice());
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
        if (t->effect == StockEffect::Transfer) fed = rowsOf(r.type, r.bill, r.sub, r.inout == 1 ? 2 : 1, r.undone);
        if (t->effect == StockEffect::Assemble && r.inout == 2 && r.sub > 0) fed = rowsOf(r.type, r.bill, 0, 1, r.undone);
        if (t->effect == StockEffect::Disassemble && r.inout == 2 && r.sub == 0) fed = rowsOf(r.type, r.bill, -1, 1, r.undone);
        for (const Ledger& f : fed)
            if (f.idx > r.idx) activate(f.goods, f.stm, f.idx);
        if (r.sub <= 0) return;
        for (const BillType& q : allGoodsBillTypes()) {
            if (q.inCost != InCost::ReturnCost || q.quote.from != r.type || !q.quote.lineColumn) continue;
            Stmt& st = sql(statement(q.type, 3, [&] { return sqls::quotingReturns(q); }));
            st.bind(1, r.sub).bind(2, int64_t(q.type));
            std::vector<std::tuple<int64_t, int64_t, int64_t>> returns;
            while (st.step()) returns.emplace_back(st.int64(0), st.int64(1), st.int64(2));
            for (const auto& [goods, stm, idx] : returns)
                if (idx > r.idx) activate(goods, stm, idx);
        }
    }

    bool keep(Ledger& r, double amount, double price, double costBefore, bool byBatch, bool feeds = true) {
        if (partRow(r)) booked[r.idx] = costBefore;
        const bool figures = std::fabs(amount - r.amount) >= 0.005 || !samePrice(price, r.price);
        const bool beforeChanged = !r.costBefore || !samePrice(costBefore, *r.costBefore);
        if (!figures && !beforeChanged) return true;
        if (figures && closed(r.date)) return refuse(r.date);
        before.emplace(r.idx, Before{r.change(), r.costBefore});
        Stmt& up = sql(sqls::updateRow());
        up.bind(1, amount).bind(2, price).bind(3, costBefore).bind(4, r.idx);
        up.step();
        r.amount = amount;
        r.price = price;
        r.costBefore = costBefore;
        if (figures && r.inout != 3) {
            writeThrough(r, byBatch);
            if (feeds) feed(r);
        }
        return true;
    }

    // A revaluation row: the first of its line on the key revalues the key; each row of the line takes
    // its warehouse's change (a change where the line has no row goes with its first row).
    bool revalueRow(Active& a, Ledger& r) {
        if (!revalued.count(r.idx)) {
            const double was = a.key.cost;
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
            for (size_t i = 0; i < group.size(); ++i) revalued[group[i]->idx] = {roundMoney(byStm[group[i]->stm] + (i == 0 ? left : 0.0)), was};
        }
        const auto [amount, was] = revalued[r.idx];
        return keep(r, amount, roundPrice(r.price), was, false);
    }

    // The reversed bill's row a mirror row mirrors (0: none found).
    int64_t originalOf(const Ledger& m) {
        const auto it = originals.find(m.idx);
        if (it != originals.end()) return it->second;
        const auto [state, other] = reversalOf(m.type, m.bill);
        if (state == 2 && other > 0) {
            std::vector<int64_t> mine, theirs;
            for (auto [bill, rows] : {std::pair<int64_t, std::vector<int64_t>*>{m.bill, &mine}, {other, &theirs}}) {
                Stmt& st = sql(sqls::billMoves());
                st.bind(1, int64_t(m.type)).bind(2, bill);
                while (st.step()) rows->push_back(st.int64(0));
            }
            for (size_t i = 0; i < mine.size(); ++i) originals[mine[i]] = i < theirs.size() ? theirs[i] : 0;
        }
        return originals[m.idx];
    }

    // A mirror row: the exact negation of the row it mirrors, as that row stands now.
    bool mirrorRow(Active& a, Ledger& r) {
        double amount = r.amount, price = r.price;
        if (const int64_t o = originalOf(r)) {
            Stmt& st = sql(sqls::rowFigures());
            st.bind(1, o);
            if (st.step()) amount = -st.real(0), price = st.real(1);
        }
        return keep(r, amount, price, a.key.cost, methods.byBatch(r.goods), false);
    }

    bool shortOf(const Ledger& r, double q, double had) {
        Stmt& g = sql(sqls::goodsName());
        g.bind(1, r.goods);
        const QString name = g.step() ? g.text(0) : QString();
        const double short_ = had >= 0 ? -q : had - q;
        refusal = QStringLiteral("红冲后%1的单据“%2”将库存不足：%3缺%4，不能红冲！")
                      .arg(r.date.left(10), r.billNo.trimmed(), name, QString::number(roundTo(short_, 6), 'g', 15));
        return false;
    }

    // The move at ledger row `idx` of the key is booked again by the next pass: what its units below
    // nothing took changed.
    void refill(const Active& a, int64_t idx) {
        int64_t& at = refills[{a.goods, a.stm}];
        if (!at || idx < at) at = idx;
    }

    // A move that neither fills nor is filled (besides a reversed bill's): a transfer's between two rows of
    // one key (costed per goods), whose goods never left the key.
    bool withinKey(const Ledger& r) {
        const BillType* t = goodsBillType(r.type);
        return !perWarehouse && t && t->effect == StockEffect::Transfer;
    }

    void recordFilled(int64_t idx, const std::optional<BelowFill>& filled) {
        Stmt& up = sql(sqls::setFilled());
        if (filled)
            up.bind(1, filled->units).bind(2, filled->value);
        else
            up.bindNull(1).bindNull(2);
        up.bind(3, idx);
        up.step();
    }

    // After a move booked on the key that stood at `held` units worth `worth` before it: one that takes
    // the key below nothing joins the units waiting to be filled; one that comes in below nothing fills
    // them, first in first out, each filled unit taking its share of what came in. Units a closed month
    // took out keep what they stood at: the difference goes to the key here, and on a row of no bill
    // dated the fill (differenceRow).
    void fill(Active& a, const Ledger& r, double held, double worth, const Booking& b, const std::optional<BelowFill>& used) {
        const double delta = r.delta();
        if (delta < 0) {
            const double q2 = held + delta;
            if (q2 < -kShortQty) {
                Active::Below e;
                e.idx = r.idx;
                e.left = held > kShortQty ? -q2 : -delta;
                e.standing = roundMoney((held > kShortQty ? 0.0 : worth) - roundMoney(a.key.value()));
                e.recorded = r.filled;
                e.used = used;
                e.closed = closed(r.date);
                a.below.push_back(e);
            } else if (r.filled && !closed(r.date)) {
                recordFilled(r.idx, std::nullopt);
                if (used) refill(a, r.idx);
            }
            return;
        }
        if (delta <= 0 || held >= -kShortQty) return;
        const double m = std::min(delta, -held);
        const double in = m >= delta - kTinyQty ? b.amount : roundMoney(b.amount * m / delta);
        double done = 0, difference = 0;
        while (a.firstOpen < a.below.size() && done < m - kTinyQty) {
            Active::Below& e = a.below[a.firstOpen];
            const double u = std::min(e.left, m - done);
            const double part = roundMoney(roundMoney(in * (done + u) / m) - roundMoney(in * done / m));
            const double stood = u >= e.left - kTinyQty ? e.standing : roundMoney(e.standing * u / e.left);
            e.left = roundTo(e.left - u, 6);
            e.standing = roundMoney(e.standing - stood);
            e.filled.units = roundTo(e.filled.units + u, 6);
            e.filled.value = roundMoney(e.filled.value + part);
            if (e.closed) difference += part - stood;
            done += u;
            if (e.left <= kTinyQty) ++a.firstOpen;
        }
        if (closed(r.date)) return;
        Difference& d = differences[r.idx];
        d = {r.goods, r.stm, r.date, roundMoney(-difference), 0};
        if (std::fabs(d.change) >= 0.005) bookMove(a.key, r.stm, 1, 0.0, 0.0, &d.change);
        d.cost = a.key.cost;
    }

    // A row of what a fill changed of units a closed month took out below nothing: what its fill booked
    // in this pass (the key took it there), else as it stands.
    bool differenceRow(Active& a, Ledger& r) {
        const auto it = differences.find(r.sub);
        if (it == differences.end()) {
            double change = r.amount;
            bookMove(a.key, r.stm, 1, 0.0, 0.0, &change);
            return true;
        }
        differencesMet.insert(r.sub);
        return keep(r, it->second.change, r.price, r.costBefore.value_or(it->second.cost), false);
    }

    // At the end of a pass: each move of it whose units below nothing were filled otherwise than it
    // records keeps what they took now, and where they were booked otherwise, is booked again by the next
    // pass; a fill's difference of no row yet gets its row.
    void finishFills() {
        for (const auto& a : active) {
            for (const Active::Below& e : a->below) {
                if (e.closed) continue;
                const bool any = e.filled.units > kTinyQty;
                const auto differs = [&](const std::optional<BelowFill>& x) {
                    return any ? !x || std::fabs(x->units - e.filled.units) > kTinyQty || std::fabs(x->value - e.filled.value) >= 0.005 : bool(x);
                };
                if (differs(e.recorded)) recordFilled(e.idx, any ? std::optional<BelowFill>(e.filled) : std::nullopt);
                if (differs(e.used)) refill(*a, e.idx);
            }
        }
        LedgerWriter ledger(sql);
        for (const auto& [idx, d] : differences) {
            if (differencesMet.count(idx) || std::fabs(d.change) < 0.005) continue;
            LedgerRow row;
            row.billDate = d.date;
            row.subId = idx;
            row.goodId = d.goods;
            row.stmId = d.stm;
            row.unitPrice = d.cost;
            row.inOutType = 3;
            row.amount = d.change;
            row.costBefore = d.cost;
            row.costRule = int(CostRule::FillDifference);
            ledger.write(row);
        }
    }

    bool book(Active& a, Ledger& r) {
        if (r.inout == 3 && r.rule == int(CostRule::FillDifference)) return differenceRow(a, r);
        if (r.inout == 3) return revalueRow(a, r);
        const bool byBatch = methods.byBatch(r.goods);
        if (r.undone && reversalOf(r.type, r.bill).first == 2) return mirrorRow(a, r);
        const CostRule rule = ruleOf(r);
        const unsigned generation = a.generation;
        MoveFacts f;
        f.own = r.price;
        f.ownAmount = r.amount;
        switch (rule) {
            case CostRule::Running:
            case CostRule::Quoted:
                if (byBatch) f.batch = batchPriceAt(r);
                if (rule == CostRule::Quoted) f.quoted = quotedCost(r);
                break;
            case CostRule::TransferIn: {
                const std::vector<Ledger> other = rowsOf(r.type, r.bill, r.sub, r.inout == 1 ? 2 : 1, r.undone);
                if (!other.empty()) f.sender = {other.front().amount, other.front().price};
                break;
            }
            case CostRule::KitIn: {
                double parts = 0;
                for (const Ledger& p : rowsOf(r.type, r.bill, -1, 2, r.undone))
                    if (p.sub > 0) parts += p.amount;
                f.parts = parts;
                break;
            }
            case CostRule::KitPart:
            case CostRule::KitPartAtCost:
                f.share = partShare(r, rule);
                break;
            case CostRule::Own:
            case CostRule::Revalue:
            case CostRule::FillDifference:
                break;
        }
        // Its own key started again from an earlier row, this one with it: booked there in its turn.
        if (a.generation != generation) return true;
        const bool fills = !byBatch && !r.undone && !withinKey(r);
        // A re-costing books an open move's units below nothing at the running cost the first time it
        // books the move, whatever an earlier fill left: what fills them is found from there, the same
        // whatever came before (a kit taken apart may fill the parts it was made of).
        if (rule == CostRule::Running && fills && (r.delta() >= 0 || !bookedBelow.insert(r.idx).second || closed(r.date))) f.filled = r.filled;
        const MoveValue v = valueOf(rule, r.qty, a.key.cost, f);
        const double* amount = v.amount ? &*v.amount : nullptr;
        if (!fills && r.filled) {
            recordFilled(r.idx, std::nullopt);
            r.filled.reset();
        }
        if (r.undone) {
            // A reversed bill's move: booked where it stood, as the key stands there, and the key left as
            // if it had never been posted.
            StockKey as = a.key;
            const Booking b = bookMove(as, r.stm, r.inout, r.qty, v.price, amount);
            if (undoingNow.count({r.type, r.bill})) a.lost[r.stm] += r.delta();
            return keep(r, b.amount, b.price, b.costBefore, byBatch);
        }
        const double held = a.key.quantity(), worth = roundMoney(a.key.value());
        const Booking b = bookMove(a.key, r.stm, r.inout, r.qty, v.price, amount, v.filled ? &*v.filled : nullptr);
        if (refuseShortage && r.delta() < 0) {
            const double q = a.key.row(r.stm).qty;
            const double had = q + a.lost[r.stm];
            if (q < -kShortQty && q < had - kShortQty) return shortOf(r, q, had);
        }
        if (fills) fill(a, r, held, worth, b, f.filled);
        return keep(r, b.amount, b.price, b.costBefore, byBatch);
    }

    bool run() {
        while (!queue.empty()) {
            const Next n = queue.top();
            queue.pop();
            Active& a = *active[n.at];
            if (n.generation != a.generation || a.next >= a.moves.size() || a.moves[a.next].idx != n.idx) continue;
            // A copy: booking it may start its own key again from an earlier row (a part's sibling).
            Ledger r = a.moves[a.next++];
            if (a.next < a.moves.size()) queue.push({a.moves[a.next].idx, n.at, a.generation});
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
            Stmt& c = sql(sqls::billCost());
            c.bind(1, int64_t(type)).bind(2, bill);
            c.step();
            const double cost = roundMoney(c.real(0));
            Stmt& h = sql(statement(type, 6, [&] { return sqls::sold(*t); }));
            h.bind(1, bill);
            const double sold = h.step() ? h.real(0) : 0.0;
            const double profit = roundMoney(sold - cost);
            Stmt& up = sql(statement(type, 7, [&] { return sqls::profit(*t); }));
            up.bind(1, cost).bind(2, profit).bind(3, std::fabs(sold) > kTinyQty ? roundTo(profit / sold * 100, 2) : 0.0).bind(4, bill);
            up.step();
        }
        finishFills();
        return true;
    }
};

Recoster::Recoster(sqlite3* db, bool perWarehouse, const QDate& closedEnd) : d(std::make_unique<Impl>(db, perWarehouse, closedEnd)) {}
Recoster::~Recoster() = default;

void Recoster::start(int64_t goods, int64_t stm, int64_t from) { d->activate(goods, stm, from); }

void Recoster::undoing(int billType, int64_t bill, bool refuseShortage) {
    d->undoingNow.insert({billType, bill});
    d->refuseShortage = d->refuseShortage || refuseShortage;
}

bool Recoster::run(QString* error) {
    // Where a pass changed what units below nothing took, the moves from the first of them on are booked
    // again by another, until the fills stand. Most histories need two; where what fills them derives
    // from those units themselves (a kit made of parts below nothing, taken apart) each pass comes
    // closer, and the bound stops it.
    for (int pass = 0;; ++pass) {
        if (!d->run()) {
            *error = d->refusal;
            return false;
        }
        if (d->refills.empty() || pass == 30) return true;
        auto next = std::make_unique<Impl>(d->db, d->perWarehouse, d->closedDate);
        next->reachedBefore = d->reachedBefore;
        next->bookedBelow = std::move(d->bookedBelow);
        for (const auto& a : d->active) next->reachedBefore[{a->goods, a->stm}] = a->key.cost;
        const auto refills = d->refills;
        d = std::move(next);
        for (const auto& [key, idx] : refills) d->activate(key.first, key.second, idx);
    }
}

std::vector<Recoster::KeyCost> Recoster::reached() const {
    std::map<std::pair<int64_t, int64_t>, double> all = d->reachedBefore;
    for (const auto& a : d->active) all[{a->goods, a->stm}] = a->key.cost;
    std::vector<KeyCost> out;
    for (const auto& [key, cost] : all) out.push_back({key.first, key.second, cost});
    return out;
}

namespace {

// The rows of an older ledger get their cost rule, from their bill type and direction, and the cost
// before each row that did not keep it: the ledger booked again from its first row in posting order
// through the costing routine (Costing.h), each move at the amount it booked. One pass, one write a row.
void mendRulesAndCosts(sqlite3* db, bool perWarehouse) {
    StmtCache sql(db);
    std::map<std::pair<int64_t, int64_t>, StockKey> keys;
    std::map<std::pair<int, int64_t>, bool> reversing;
    struct Fill {
        int64_t idx;
        std::optional<int> rule;
        std::optional<double> before;
    };
    std::vector<Fill> fills;
    {
        Stmt st(db,
                QStringLiteral("SELECT IDX, GoodID, StmID, InOutType, Number, UnitPrice, Amount, CostBefore, CostRule, BillType, BillID, SubID FROM StorLog "
                               "INDEXED BY IX_StorLog_GoodsMoves ORDER BY GoodID, IDX"));
        while (st.step()) {
            StockKey& k = keys[{st.int64(1), perWarehouse ? st.int64(2) : 0}];
            k.perWarehouse = perWarehouse;
            const int inout = int(st.int64(3));
            Fill fill{st.int64(0), std::nullopt, std::nullopt};
            if (st.isNull(7)) fill.before = k.cost;
            if (st.isNull(8)) {
                const int type = int(st.int64(9));
                const int64_t bill = st.int64(10);
                auto it = reversing.find({type, bill});
                if (it == reversing.end()) it = reversing.emplace(std::make_pair(type, bill), reversalState(sql, type, bill).first == 2).first;
                fill.rule = int(defaultCostRule(sql, type, inout, st.int64(11), it->second));
            }
            if (fill.rule || fill.before) fills.push_back(fill);
            const double amount = st.real(6);
            if (inout == 3)
                revalueKey(k, st.real(5));
            else
                bookMove(k, st.int64(2), inout, st.real(4), st.real(5), &amount);
        }
    }
    Stmt up(db, QStringLiteral("UPDATE StorLog SET CostRule = coalesce(CostRule, ?1), CostBefore = coalesce(CostBefore, ?2) WHERE IDX = ?3"));
    for (const Fill& f : fills) {
        up.reset();
        if (f.rule)
            up.bind(1, int64_t(*f.rule));
        else
            up.bindNull(1);
        if (f.before)
            up.bind(2, *f.before);
        else
            up.bindNull(2);
        up.bind(3, f.idx);
        up.step();
    }
}

// An older red reversal of bill `reversed` of type `t`, by bill `reversing`.
struct Pair {
    const BillType* t;
    int64_t reversed, reversing;
};

// Rewrites an older reversal as a true undo's rows: the reversing bill's rows become the mirror of the
// reversed bill's, both marked undone, and the stock's value follows. Adds where the re-costing starts
// to `starts`. False, with nothing written, for a pair undone already or whose bills are gone, and
// (unless `probe`) one whose reversed bill lies in a closed month.
bool rewritePair(sqlite3* db, const QDate& closedEnd, const Pair& pair, bool probe, std::map<std::pair<int64_t, int64_t>, int64_t>* starts) {
    const BillType& t = *pair.t;
    const int64_t reversed = pair.reversed, reversing = pair.reversing;
    if (exists(db, QStringLiteral("SELECT 1 FROM StorLog INDEXED BY IX_StorLog_BillLine WHERE BillType = ?1 AND BillID = ?2 AND Undone <> 0"), int64_t(t.type),
               reversed))
        return false;
    QString number, date;
    {
        Stmt h(db, QStringLiteral("SELECT BILLNUMBER, BILLDATE FROM %1 WHERE IDX = ?1").arg(L(t.header)));
        h.bind(1, reversing);
        if (!h.step()) return false;
        number = h.text(0);
        date = h.text(1);
        Stmt o(db, QStringLiteral("SELECT BILLDATE FROM %1 WHERE IDX = ?1").arg(L(t.header)));
        o.bind(1, reversed);
        if (!o.step()) return false;
        if (!probe && closedEnd.isValid() && o.text(0).left(10) <= closedEnd.toString(QStringLiteral("yyyy-MM-dd"))) return false;
    }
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
    {
        Stmt st(db, QStringLiteral("SELECT IDX, GoodID, StmID, InOutType, Amount FROM StorLog WHERE BillType = ?1 AND BillID = ?2 AND InOutType IN (1, 2)"));
        st.bind(1, int64_t(t.type)).bind(2, reversed);
        while (st.step()) {
            adjust[{st.int64(1), st.int64(2)}] -= st.int64(3) == 2 ? -st.real(4) : st.real(4);
            auto& s = (*starts)[{st.int64(1), st.int64(2)}];
            if (!s || st.int64(0) < s) s = st.int64(0);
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
            r.costBefore = 0.0;  // booked by the re-costing below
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
    return true;
}

struct Undo {
    bool done = false;                     // the reversals are true undoes now
    std::vector<Recoster::KeyCost> costs;  // probe: the keys they reach, at what the true undo leaves them
};

// Older red reversals made true undoes together: their rows rewritten (rewritePair), and the later moves
// booked again in one re-costing. Nothing changed where that would change a closed month. `probe`: the
// true undo is booked whatever the closed months and undone again, answering the keys it reaches at
// what it leaves them.
Undo mendReversals(sqlite3* db, bool perWarehouse, const QDate& closedEnd, const std::vector<Pair>& pairs, bool probe) {
    Undo undo;
    exec(db, "SAVEPOINT mend_reversal");
    try {
        std::map<std::pair<int64_t, int64_t>, int64_t> starts;
        bool any = false;
        for (const Pair& pair : pairs) any = rewritePair(db, closedEnd, pair, probe, &starts) || any;
        bool ran = any;
        if (any) {
            Recoster again(db, perWarehouse, probe ? QDate() : closedEnd);
            for (const auto& [key, idx] : starts) again.start(key.first, key.second, idx);
            QString refused;
            ran = again.run(&refused);
            if (probe && ran) undo.costs = again.reached();
        }
        if (!ran || probe) {
            exec(db, "ROLLBACK TO mend_reversal");
            exec(db, "RELEASE mend_reversal");
            return undo;
        }
        exec(db, "RELEASE mend_reversal");
        undo.done = true;
        return undo;
    } catch (...) {
        exec(db, "ROLLBACK TO mend_reversal");
        exec(db, "RELEASE mend_reversal");
        throw;
    }
}

// Sets the key of `goods` (in `stm`, costed per warehouse) to `cost` by a revaluation row of no bill dated
// `date`, as a revaluation bill would (each stock row of the key its row, its change of value).
void revalueByMend(sqlite3* db, bool perWarehouse, int64_t goods, int64_t stm, double cost, const QString& date) {
    StmtCache sql(db);
    StockKey key = readStockKey(sql, perWarehouse, goods, stm);
    if (key.rows.empty()) return;
    const double was = key.cost;
    const std::vector<double> changes = revalueKey(key, cost);
    writeStockKey(sql, goods, key);
    LedgerWriter ledger(sql);
    for (size_t i = 0; i < key.rows.size(); ++i) {
        LedgerRow r;
        r.billDate = date;
        r.goodId = goods;
        r.stmId = key.rows[i].stm;
        r.number = key.rows[i].qty;
        r.unitPrice = roundPrice(cost);
        r.inOutType = 3;
        r.amount = changes[i];
        r.costBefore = was;
        r.costRule = int(CostRule::Revalue);
        ledger.write(r);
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
    if (!exists(db, QStringLiteral("SELECT 1 FROM PostingMend LIMIT 1"))) return;
    mendRulesAndCosts(db, perWarehouse);
    // Every older reversal, in the order it was posted.
    const QDate closedEnd = closedMonthEnd(db);
    std::vector<std::pair<int64_t, Pair>> pairs;  // first row of the reversal, the pair
    for (const BillType& t : allGoodsBillTypes()) {
        if (!t.reversible || t.effect == StockEffect::None || !describedTable(L(t.header)).has("ISHONGCHONG")) continue;
        Stmt st(db, QStringLiteral("SELECT H.IDX, H.hcidx, (SELECT min(L.IDX) FROM StorLog L INDEXED BY IX_StorLog_BillLine WHERE L.BillType = ?1 "
                                   "AND L.BillID = H.hcidx) FROM %1 H WHERE H.ishongchong = 1 AND H.hcidx > 0")
                        .arg(L(t.header)));
        st.bind(1, int64_t(t.type));
        while (st.step())
            if (!st.isNull(2)) pairs.push_back({st.int64(2), Pair{&t, st.int64(0), st.int64(1)}});
    }
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Pair> all;
    for (const auto& [first, pair] : pairs) all.push_back(pair);
    // All of them in one re-costing; where a closed month stands in the way of that, one by one in the
    // order they were posted.
    if (!all.empty() && mendReversals(db, perWarehouse, closedEnd, all, false).done) all.clear();
    // A key a closed month keeps from its true undo is brought to what that undo leaves it at, by a
    // revaluation dated the first open day, once every other reversal is mended.
    std::map<std::pair<int64_t, int64_t>, double> kept;
    for (const Pair& pair : all) {
        if (exists(db, QStringLiteral("SELECT 1 FROM StorLog INDEXED BY IX_StorLog_BillLine WHERE BillType = ?1 AND BillID = ?2 AND Undone <> 0"),
                   int64_t(pair.t->type), pair.reversed))
            continue;
        if (mendReversals(db, perWarehouse, closedEnd, {pair}, false).done) continue;
        // A transfer of a closed month whose goods went back by a transfer of today is no undo to make.
        if (exists(db, QStringLiteral("SELECT 1 FROM StorLog INDEXED BY IX_StorLog_BillLine WHERE BillType = ?1 AND BillID = ?2 AND CostRule <> ?3"),
                   int64_t(pair.t->type), pair.reversing, int64_t(CostRule::Own)))
            continue;
        for (const Recoster::KeyCost& k : mendReversals(db, perWarehouse, closedEnd, {pair}, true).costs) kept[{k.goods, k.stm}] = k.cost;
    }
    const QString firstOpen = closedEnd.isValid() ? closedEnd.addDays(1).toString(QStringLiteral("yyyy-MM-dd")) : QString();
    for (const auto& [key, cost] : kept) {
        StmtCache sql(db);
        if (samePrice(readStockKey(sql, perWarehouse, key.first, key.second).cost, roundPrice(cost))) continue;
        revalueByMend(db, perWarehouse, key.first, key.second, cost, firstOpen);
    }
    exec(db, "DELETE FROM PostingMend");
}

bool mendOnOpen(sqlite3* db, const QString& dbName, sqlite3* system) {
    if (!tableInfo(db, QStringLiteral("PostingMend")).exists()) return true;
    if (!exists(db, QStringLiteral("SELECT 1 FROM PostingMend LIMIT 1"))) return true;
    bool perWarehouse = false;
    if (system) {
        Stmt st(system, QStringLiteral("SELECT isFenCang FROM DEIM_SYSACT WHERE DATABASENAME = ?1 COLLATE NOCASE"));
        st.bind(1, dbName);
        if (st.step()) perWarehouse = st.int64(0) != 0;
    }
    QElapsedTimer took;
    took.start();
    exec(db, "BEGIN IMMEDIATE");
    try {
        mendLedger(db, perWarehouse);
        exec(db, "COMMIT");
    } catch (const DbError& e) {
        exec(db, "ROLLBACK");
        logLine(QStringLiteral("帐套 %1 的库存流水修复失败，帐套再次打开时重试：%2").arg(dbName, e.detail()));
        return false;
    }
    logLine(QStringLiteral("帐套 %1 的库存流水已修复（%2 ms）").arg(dbName).arg(took.elapsed()));
    return true;
}

namespace {

// The writer's work before each transaction: a set opened again forgets its remembered refusals (it may
// be another file now: a backup restored), and an older ledger is mended.
void beforeBatch(sqlite3* db, const Store& store, const QString& dbName, bool opened) {
    if (dbName.compare(QLatin1String(Store::kSystemName), Qt::CaseInsensitive) == 0) return;
    // The files whose mend failed since the writer opened them: tried again when it opens them again,
    // not before every command.
    static std::mutex failedLock;
    static QSet<QString> failed;
    const QString file = fileOf(db);
    if (opened) {
        std::lock_guard<std::mutex> g(refusals().m);
        refusals().byFile.remove(file);
        std::lock_guard<std::mutex> f(failedLock);
        failed.remove(file);
    } else {
        std::lock_guard<std::mutex> f(failedLock);
        if (failed.contains(file)) return;
    }
    if (!tableInfo(db, QStringLiteral("PostingMend")).exists()) return;
    if (!exists(db, QStringLiteral("SELECT 1 FROM PostingMend LIMIT 1"))) return;
    sqlite3* system = store.open(QString::fromLatin1(Store::kSystemName));
    bool mended = false;
    try {
        mended = mendOnOpen(db, dbName, system);
    } catch (...) {
        sqlite3_close(system);
        throw;
    }
    sqlite3_close(system);
    if (!mended) {
        std::lock_guard<std::mutex> f(failedLock);
        failed.insert(file);
    }
}

const bool registered = (WriteQueue::setBeforeBatch(&beforeBatch), true);

}  // namespace

}  // namespace belq::server::posting
