#include "Recost.h"

#include "BillTypes.h"
#include "Ledger.h"
#include "Posting.h"

#include "Rounding.h"
#include "core/Command.h"
#include "core/Log.h"
#include "store/WriteQueue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <deque>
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
// The moves of a goods between two ledger rows (from ?2 up to ?3), in posting order.
const QString& keyMovesBefore() {
    static const QString s =
        QStringLiteral("SELECT %1 FROM StorLog INDEXED BY IX_StorLog_GoodsMoves WHERE GoodID = ?1 AND IDX >= ?2 AND IDX < ?3 ORDER BY IDX").arg(kColumns);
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
// The price a batch was opened at as stored, and its opening move's price and whether that move is
// undone (null: the books keep no opening move).
const QString& batchOpened() {
    static const QString s = QStringLiteral(
        "SELECT B.STOCKPRICE, L.UnitPrice, L.Undone FROM DEIM_INPRICETAB B LEFT JOIN StorLog L INDEXED BY IX_StorLog_BillLine "
        "ON L.BillType = B.BILLTYPE AND L.BillID = B.BILLIDX AND L.BatchID = B.IDX AND L.InOutType = 1 WHERE B.IDX = ?1 ORDER BY L.IDX LIMIT 1");
    return s;
}
// What a batch holds now.
const QString& batchHeld() {
    static const QString s = QStringLiteral("SELECT USABLENUMBER, BATCHCODE FROM DEIM_INPRICETAB WHERE IDX = ?1");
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
    return QStringLiteral("SELECT S.%1, S.IDX FROM %2 R JOIN %3 S ON S.IDX = R.%4 WHERE R.IDX = ?1")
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

// The months closed: a refusal stands while they stay (and the settings it was met under).
QString refusalGeneration(sqlite3* db) { return closedMonthEnd(db).toString(QStringLiteral("yyyy-MM-dd")); }

// A refusal remembered for a bill: what it was met under, the keys its re-costing reached (each from the
// earliest row it reached it at) and the ledger row it met the refusal at. It depends on nothing but the
// moves of those keys up to that row.
struct Remembered {
    QString generation;
    QString refusal;
    std::vector<Recoster::Reach> reach;
    int64_t refusedAt = 0;
};
struct Refusals {
    std::mutex m;
    // file -> (bill type, bill) -> the refusal
    QHash<QString, std::map<std::pair<int, int64_t>, Remembered>> byFile;
};
Refusals& refusals() {
    static Refusals r;
    return r;
}
QString fileOf(sqlite3* db) {
    const char* f = sqlite3_db_filename(db, "main");
    return QString::fromUtf8(f ? f : "");
}

// A re-costing went through that booked `reached` again, each key from its row on: a remembered refusal
// whose re-costing reached one of those keys and met its refusal at that row or later (a key of a goods
// costed per goods standing for each of its warehouses') may not stand any more, and is forgotten.
void forgetRefusalsReaching(sqlite3* db, const std::vector<Recoster::Reach>& reached) {
    if (reached.empty()) return;
    std::multimap<int64_t, const Recoster::Reach*> byGoods;
    for (const Recoster::Reach& r : reached) byGoods.emplace(r.goods, &r);
    std::lock_guard<std::mutex> g(refusals().m);
    const auto file = refusals().byFile.find(fileOf(db));
    if (file == refusals().byFile.end()) return;
    std::erase_if(*file, [&](const auto& entry) {
        const Remembered& known = entry.second;
        for (const Recoster::Reach& k : known.reach) {
            const auto [first, last] = byGoods.equal_range(k.goods);
            for (auto it = first; it != last; ++it) {
                const Recoster::Reach& r = *it->second;
                if ((r.stm == k.stm || r.stm == 0 || k.stm == 0) && r.from <= known.refusedAt) return true;
            }
        }
        return false;
    });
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
    if (it->second.generation == known.generation)
        known.refusal = it->second.refusal;
    else
        file->erase(it);
    return known;
}

void rememberRefusal(sqlite3* db, int billType, int64_t bill, const QString& generation, const QString& refusal, const Recoster& refused) {
    std::lock_guard<std::mutex> g(refusals().m);
    refusals().byFile[fileOf(db)][{billType, bill}] = Remembered{generation, refusal, refused.reach(), refused.refusedAt()};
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
            // An older layout kept no part's weight: its parts share by their costs before the bill.
            return inout == 1 ? CostRule::KitPartAtCost : CostRule::Running;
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
    QStringList out{sqls::keyMoves(),    sqls::keyMovesBefore(), sqls::lineRows(), sqls::billRows(),      sqls::billMoves(),
                    sqls::rowFigures(),  sqls::updateRow(),      sqls::billCost(), sqls::batchRevalued(), sqls::batchOpened(),
                    sqls::batchOpener(), sqls::batchPrice(),     sqls::goodsName()};
    out << sqls::batchHeld() << sqls::keyMovesBack() << sqls::setFilled();
    for (const BillType& t : allGoodsBillTypes()) {
        if (sqls::keepsReversals(t)) out << sqls::reversal(t);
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
    QString closedEnd;  // yyyy-MM-dd, empty: no month closed
    StmtCache sql;
    CostMethods methods{sql};

    // A stock key being booked again: its state before its next move, and its moves from `from` on.
    struct Active {
        int64_t goods = 0, stm = 0, from = 0;
        StockKey key;
        std::deque<Ledger> moves;
        size_t next = 0;
        unsigned generation = 0;
        std::map<int64_t, double> lost;  // per warehouse: the quantity the bills being reversed now brought
        // Goods costed by batch, per batch: what the moves from `from` on that stand moved (as the books
        // hold them), what the batch holds before the next move (from the first move of it met), and
        // what the bills being reversed now brought into it.
        std::map<int64_t, double> batchMoved, batchHeld, batchLost;
        // What its moves from `from` on that stand moved, as the books held them before this run: the
        // quantity per warehouse and the value.
        std::map<int64_t, double> moved;
        double changed = 0;
        // The mend's corrections of the value (anchoredRow) among the moves: those the key's state holds
        // already, and the places in `moves` of those still to take.
        std::set<int64_t> anchorsIn;
        std::vector<size_t> anchorsDue;
        // Units below nothing (Costing.h). Planned from the quantities alone when the key's first move
        // of a load is booked: what each move out below nothing takes from the moves of their own price
        // that fill it (first in, first out), and the units of which moves out each move coming in below
        // nothing meets. As the key is booked: of each move out below nothing, the units no move of their
        // own price fills and the value they stand at. The rows of what fills changed (FillDifference),
        // by the filling row: what they changed, as the books held it before this run.
        struct Meet {
            int64_t out;  // the move out (0: units below nothing before the key's first move)
            double units;
        };
        struct Standing {
            double units = 0, value = 0;
            bool closed = false;  // a closed month's move: it keeps what it booked
        };
        unsigned planned = 0;  // the generation planned
        std::map<int64_t, BelowFill> fills;
        std::map<int64_t, std::vector<Meet>> meets;
        std::map<int64_t, Standing> standing;
        std::map<int64_t, double> fillDifferences;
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
    size_t rowsRead = 0;     // the ledger rows the keys' loads read
    size_t movesBooked = 0;  // the moves booked again

    // The figures of the ledger rows this run changed, as the books held them before it.
    struct Before {
        double change;
        std::optional<double> costBefore;
    };
    std::map<int64_t, Before> before;
    std::map<int64_t, double> booked;                       // a part's ledger row -> the cost before it, as booked by this run
    std::map<int64_t, std::optional<double>> batchPrices;   // batches whose price the run found or moved (none: no move that stands priced it)
    std::map<int64_t, std::pair<double, double>> revalued;  // revaluation row -> amount, cost before
    std::set<std::pair<int, int64_t>> profitBills;
    std::set<std::pair<int, int64_t>> totalBills;                          // bills whose lines priced at the cost took new amounts
    std::map<std::pair<int, int64_t>, std::pair<int, int64_t>> reversals;  // bill -> ishongchong, hcidx
    std::map<int64_t, int64_t> originals;                                  // a mirror row -> the reversed bill's row it mirrors
    std::set<std::pair<int, int64_t>> undoingNow;
    std::set<std::pair<int, int64_t>> rewrittenBills;  // reversing bills the mend rewrote (Recoster::rewritten)
    bool refuseShortage = false;
    QString refusal;
    int64_t refusedAt = 0;  // the ledger row the refusal met

    // The mend of an older ledger (keepClosedMonths): a closed month's move whose figures change keeps
    // them on the books, while its key moves by what it books now; what it keeps apart from that is
    // booked back on the first open day (bookKeptDifferences).
    bool keepClosed = false;
    struct Kept {
        int64_t goods, stm;
        double difference;  // its change of value kept less the one booked now
    };
    std::map<int64_t, Kept> kept;
    std::map<int64_t, std::pair<double, double>> keptFigures;  // such a row -> the amount and price booked now
    std::map<std::pair<int, int64_t>, double> keptLineCosts;   // its bill line (type, line) -> the cost booked now

    // What each move coming in below nothing changed of the key's value besides its own amount (by its
    // ledger row; booked on a row of no bill, FillDifference), and the rows of that kind this run met.
    struct Difference {
        int64_t goods = 0, stm = 0;
        QString date;
        double change = 0, cost = 0;
    };
    std::map<int64_t, Difference> differences;
    std::set<int64_t> differencesMet;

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
        return defaultCostRule(sql, r.type, r.inout, r.sub, reversalOf(r.type, r.bill).first == 2);
    }

    std::pair<int, int64_t> reversalOf(int type, int64_t bill) {
        const auto it = reversals.find({type, bill});
        if (it != reversals.end()) return it->second;
        return reversals[{type, bill}] = reversalState(sql, type, bill);
    }

    // Starts booking the key of `goods` in `stm` again from ledger row `from`. A key reached at a row
    // earlier than the one it starts from starts from there: while none of its moves is booked yet, by
    // reading only the moves between the two rows; once some are, by reading its moves again (a
    // disassembly's part met after a sibling's key went past it: rare).
    void activate(int64_t goods, int64_t stm, int64_t from) {
        const std::pair<int64_t, int64_t> k{goods, perWarehouse ? stm : 0};
        Active* a = nullptr;
        const auto it = byKey.find(k);
        if (it != byKey.end()) {
            a = active[it->second].get();
            if (a->from <= from) return;
            if (a->next == 0)
                extend(*a, from);
            else
                load(*a, from);
        } else {
            byKey.emplace(k, active.size());
            active.push_back(std::make_unique<Active>());
            a = active.back().get();
            a->goods = k.first;
            a->stm = k.second;
            load(*a, from);
        }
        if (!a->moves.empty()) queue.push({a->moves.front().idx, byKey[k], a->generation});
    }

    // The key's moves from ledger row `from` up to `to` (0: to the end), in posting order; what those
    // that stand moved, as the books held them before this run, is added to the key's `moved` and
    // `changed`.
    std::vector<Ledger> readMoves(Active& a, int64_t from, int64_t to) {
        std::vector<Ledger> out;
        Stmt& st = sql(to > 0 ? sqls::keyMovesBefore() : sqls::keyMoves());
        st.bind(1, a.goods).bind(2, from);
        if (to > 0) st.bind(3, to);
        while (st.step()) {
            ++rowsRead;
            Ledger r = sqls::read(st);
            if (perWarehouse && r.stm != a.stm) continue;
            if (!r.undone) {
                const auto was = before.find(r.idx);
                a.moved[r.stm] += r.delta();
                const double change = was != before.end() ? was->second.change : r.change();
                if (fillDifference(r))
                    a.fillDifferences[r.sub] += change;
                else
                    a.changed += change;
                if (r.batch > 0 && r.inout != 3 && methods.byBatch(r.goods)) a.batchMoved[r.batch] += r.delta();
            }
            revalued.erase(r.idx);
            booked.erase(r.idx);
            out.push_back(std::move(r));
        }
        return out;
    }

    // Books the key again from `from` on: all its moves read again.
    void load(Active& a, int64_t from) {
        ++a.generation;
        a.from = from;
        a.next = 0;
        a.moves.clear();
        a.lost.clear();
        a.batchMoved.clear();
        a.batchHeld.clear();
        a.batchLost.clear();
        a.moved.clear();
        a.changed = 0;
        a.anchorsIn.clear();
        a.anchorsDue.clear();
        a.fillDifferences.clear();
        for (Ledger& r : readMoves(a, from, 0)) a.moves.push_back(std::move(r));
        settle(a);
    }

    // Books the key, none of whose moves is booked yet, from the earlier row `from` on: the moves
    // between it and the row it started from are read and put before the others.
    void extend(Active& a, int64_t from) {
        ++a.generation;
        std::vector<Ledger> earlier = readMoves(a, from, a.from);
        a.from = from;
        for (auto r = earlier.rbegin(); r != earlier.rend(); ++r) a.moves.push_front(std::move(*r));
        settle(a);
    }

    // The key before `from`: the books now less every move since that is not undone, as the books held
    // them before this run, at the cost its first move kept.
    void settle(Active& a) {
        a.key = readStockKey(sql, perWarehouse, a.goods, a.stm);
        std::optional<double> startCost;
        if (!a.moves.empty()) {
            const Ledger& r = a.moves.front();
            const auto was = before.find(r.idx);
            startCost = was != before.end() ? was->second.costBefore : r.costBefore;
        }
        // The mend's corrections among the moves (anchoredRow): one dated at or before the first move
        // booked again stands before it, so the state before that move holds it; a later one is taken by
        // the first move of its day or later.
        a.anchorsIn.clear();
        a.anchorsDue.clear();
        // A row of what a fill changed stands after its filling move: before the first move booked again
        // where that move does.
        double changed = a.changed;
        for (auto it = a.fillDifferences.lower_bound(a.from); it != a.fillDifferences.end(); ++it) changed += it->second;
        const QString fromDay = a.moves.empty() ? QString() : a.moves.front().date.left(10);
        for (size_t i = 1; i < a.moves.size(); ++i) {
            const Ledger& r = a.moves[i];
            if (!anchoredRow(r)) continue;
            if (r.date.left(10) <= fromDay) {
                a.anchorsIn.insert(r.idx);
                if (!r.undone) changed -= r.change();
            } else {
                a.anchorsDue.push_back(i);
            }
        }
        const double total = roundMoney(a.key.value() - changed);
        for (const auto& [stm2, q] : a.moved) {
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
        // units below nothing first in, first out. None of its moves is booked yet.
        if (q < -kShortQty && !methods.byBatch(a.goods)) {
            const int64_t start = belowSince(a, a.from, q);
            if (start < a.from) extend(a, start);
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
        while (st.step()) rows.push_back(asBooked(sqls::read(st)));
        return rows;
    }

    // A row as this run booked it: a closed month's row that keeps its figures carries those booked now.
    Ledger asBooked(Ledger r) const {
        const auto it = keptFigures.find(r.idx);
        if (it != keptFigures.end()) r.amount = it->second.first, r.price = it->second.second;
        return r;
    }

    // The cost a quoted sale line took out, as it stands (re-costed here when it was).
    std::optional<double> quotedCost(const Ledger& r) {
        const BillType* t = goodsBillType(r.type);
        const BillType* from = t ? goodsBillType(t->quote.from) : nullptr;
        if (!from || !from->costColumn || !t->quote.lineColumn || r.sub <= 0) return std::nullopt;
        Stmt& st = sql(statement(r.type, 4, [&] { return sqls::quotedCost(*t, *from); }));
        st.bind(1, r.sub);
        if (!st.step() || st.isNull(0)) return std::nullopt;
        const auto kept = keptLineCosts.find({from->type, st.int64(1)});
        return kept != keptLineCosts.end() ? kept->second : st.real(0);
    }

    // The price of the batch a move of goods costed by batch draws on, as it stood at the move: as the
    // re-costing moved it (a batch it opened, a revaluation it booked again), else as the last
    // revaluation of the batch before the move set it, else as the move that opened the batch booked
    // it (as stored, where the books keep no such move). A batch whose opening move is undone has no
    // price (none: the key's running cost): only a move that stands prices a batch.
    std::optional<double> batchPriceAt(const Ledger& r) {
        const auto it = batchPrices.find(r.batch);
        if (it != batchPrices.end()) return it->second;
        Stmt& rev = sql(sqls::batchRevalued());
        rev.bind(1, r.goods).bind(2, r.idx).bind(3, r.batch);
        if (rev.step()) return batchPrices[r.batch] = rev.real(0);
        Stmt& opened = sql(sqls::batchOpened());
        opened.bind(1, r.batch);
        if (!opened.step()) return r.price;
        if (opened.isNull(1)) return batchPrices[r.batch] = opened.real(0);
        if (opened.int64(2) != 0) return batchPrices[r.batch] = std::nullopt;
        return batchPrices[r.batch] = opened.real(1);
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

    // The first of a disassembly's parts on the key of part `p`: the cost before it is the cost before
    // the bill (a later line of the same goods finds the key already moved by the earlier one).
    const Ledger& firstOnKey(const std::vector<Ledger>& parts, const Ledger& p) const {
        for (const Ledger& q : parts)
            if (q.goods == p.goods && (!perWarehouse || q.stm == p.stm)) return q;
        return p;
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
        } else if (!spread([&](const Ledger& p) { return p.qty * costBeforeOf(firstOnKey(parts, p)); })) {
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

    // Where the audit wrote the move's figures besides the ledger (`onBooks` false: a closed month's
    // move that keeps its figures, whose cost the run reads from memory).
    void writeThrough(const Ledger& r, bool byBatch, bool onBooks = true) {
        const BillType* t = goodsBillType(r.type);
        if (!onBooks) {
            if (t && t->costColumn && r.sub > 0) keptLineCosts[{r.type, r.sub}] = r.price;
        } else if (t && writeLineCost(sql, *t, r.sub, r.inout, r.price, r.amount)) {
            totalBills.insert({r.type, r.bill});
        }
        if (onBooks && t && t->kit.goods) {
            Stmt& up = sql(statement(r.type, r.sub > 0 ? 1 : 2, [&] { return sqls::kitCost(*t, r.sub > 0); }));
            up.bind(1, r.price).bind(2, r.amount).bind(3, r.sub > 0 ? r.sub : r.bill);
            up.step();
        }
        if (onBooks && t && t->profit.profit) profitBills.insert({r.type, r.bill});
        if (byBatch && r.inout == 1 && r.batch > 0 && !r.undone) {
            Stmt& opener = sql(sqls::batchOpener());
            opener.bind(1, r.batch).bind(2, int64_t(r.type)).bind(3, r.bill);
            if (opener.step()) {
                const double price = std::fabs(r.qty) > kTinyQty ? roundPrice(r.amount / r.qty) : r.price;
                batchPrices[r.batch] = price;
                if (!onBooks) return;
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
        if (keepClosed && kept.erase(r.idx)) {
            keptFigures.erase(r.idx);
            keptLineCosts.erase({r.type, r.sub});
        }
        const bool figures = std::fabs(amount - r.amount) >= 0.005 || !samePrice(price, r.price);
        const bool beforeChanged = !r.costBefore || !samePrice(costBefore, *r.costBefore);
        if (!figures && !beforeChanged) return true;
        const bool keeps = figures && closed(r.date);
        if (keeps && !keepClosed) return refusedAt = r.idx, refuse(r.date);
        before.emplace(r.idx, Before{r.change(), r.costBefore});
        Stmt& up = sql(sqls::updateRow());
        // A closed month's move kept: only the cost before it follows the key.
        up.bind(1, keeps ? r.amount : amount).bind(2, keeps ? r.price : price).bind(3, costBefore).bind(4, r.idx);
        up.step();
        const double keptChange = r.change();
        r.amount = amount;
        r.price = price;
        r.costBefore = costBefore;
        if (keeps) {
            kept[r.idx] = {r.goods, r.stm, keptChange - r.change()};
            keptFigures[r.idx] = {amount, price};
        }
        if (figures && r.inout != 3) {
            writeThrough(r, byBatch, !keeps);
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
                if (g.inout != 3 || g.type != r.type || g.bill != r.bill || g.sub != r.sub || anchoredRow(g)) break;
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
            st.reset();
            const auto k = keptFigures.find(o);
            if (k != keptFigures.end()) amount = -k->second.first, price = k->second.second;
        }
        const bool same = std::fabs(amount - r.amount) < 0.005 && samePrice(price, r.price);
        const bool byBatch = methods.byBatch(r.goods);
        if (!keep(r, amount, price, a.key.cost, byBatch, false)) return false;
        // A bill the mend rewrote shows what its rows book (keep writes it through where they change).
        if (same && !closed(r.date) && rewrittenBills.count({r.type, r.bill})) writeThrough(r, byBatch);
        return true;
    }

    // `batch`: the batch left short, named after the goods.
    bool shortOf(const Ledger& r, double q, double had, const QString* batch = nullptr) {
        Stmt& g = sql(sqls::goodsName());
        g.bind(1, r.goods);
        QString name = g.step() ? g.text(0) : QString();
        if (batch) name += QStringLiteral("批号“%1”").arg(batch->trimmed());
        const double short_ = had >= 0 ? -q : had - q;
        refusedAt = r.idx;
        refusal = QStringLiteral("红冲后%1的单据“%2”将库存不足：%3缺%4，不能红冲！")
                      .arg(r.date.left(10), r.billNo.trimmed(), name, QString::number(roundTo(short_, 6), 'g', 15));
        return false;
    }

    // Moves the batch of a move that stands by its quantity; false, with the refusal, where the move
    // takes the batch below nothing and the bills being reversed now brought what it lacks.
    bool batchMoves(Active& a, const Ledger& r) {
        auto held = a.batchHeld.find(r.batch);
        QString code;
        const auto read = [&] {
            Stmt& st = sql(sqls::batchHeld());
            st.bind(1, r.batch);
            const bool found = st.step();
            code = found ? st.text(1) : QString();
            return found ? st.real(0) : 0.0;
        };
        if (held == a.batchHeld.end()) held = a.batchHeld.emplace(r.batch, roundTo(read() - a.batchMoved[r.batch], 6)).first;
        const double q = held->second = roundTo(held->second + r.delta(), 6);
        if (r.delta() >= 0 || q >= -kShortQty) return true;
        const double had = q + a.batchLost[r.batch];
        if (q >= had - kShortQty) return true;
        read();
        return shortOf(r, q, had, &code);
    }

    // A correction of a key's value the mend booked where a closed month kept a move's figures: a
    // revaluation row of no bill whose amount is its own. It stands on its day, the first open day after
    // those months, before every move of that day or later whatever its place in the ledger, and its
    // amount stays (the closed months' figures it makes up for stay too).
    static bool anchoredRow(const Ledger& r) { return r.inout == 3 && r.type == 0 && r.bill == 0 && r.rule && *r.rule == int(CostRule::Own); }

    void takeAnchor(Active& a, const Ledger& m) {
        if (!a.anchorsIn.insert(m.idx).second) return;
        StockRow& row = a.key.row(m.stm);
        row.value = roundMoney(row.value + m.amount);
        const double q = a.key.quantity();
        if (q > kTinyQty) a.key.cost = roundPrice(a.key.value() / q);
        for (StockRow& r : a.key.rows) r.cost = a.key.cost;
    }

    // A row of what a move coming in below nothing changed of its key's value besides its own amount.
    static bool fillDifference(const Ledger& r) { return r.inout == 3 && r.rule && *r.rule == int(CostRule::FillDifference); }

    // A move that neither fills nor is filled (besides a reversed bill's): a transfer's between two rows of
    // one key (costed per goods), whose goods never left the key.
    bool withinKey(const Ledger& r) {
        const BillType* t = goodsBillType(r.type);
        return !perWarehouse && t && t->effect == StockEffect::Transfer;
    }

    void recordFilled(Ledger& r, const std::optional<BelowFill>& filled) {
        const auto same = [](const BelowFill& x, const BelowFill& y) {
            return std::fabs(x.units - y.units) <= kTinyQty && std::fabs(x.value - y.value) < 0.005;
        };
        if (filled ? r.filled && same(*r.filled, *filled) : !r.filled) return;
        Stmt& up = sql(sqls::setFilled());
        if (filled)
            up.bind(1, filled->units).bind(2, filled->value);
        else
            up.bindNull(1).bindNull(2);
        up.bind(3, r.idx);
        up.step();
        r.filled = filled;
    }

    // Plans the key's units below nothing from its quantities, as the key stands before its first move:
    // each move out below nothing joins them, each move coming in below nothing meets them first in, first
    // out, and one of its own price (CostRule::Own: a purchase, a receipt, an opening, a return at its own
    // price) fills those it meets with its units, each at its share of its amount. Its amount is its own,
    // so what a move out below nothing takes is known before any move of the run is booked: a move whose
    // value derives from other moves (a kit, a part, a transfer's receiving half, a quoted return, a move
    // at the running cost) meets the units without filling them (fill).
    void planFills(Active& a) {
        a.planned = a.generation;
        a.fills.clear();
        a.meets.clear();
        a.standing.clear();
        struct Open {
            int64_t out;
            double left;
            BelowFill own;
            bool closed;
        };
        std::deque<Open> open;
        double q = a.key.quantity();
        if (q < -kShortQty) {
            open.push_back({0, -q, {}, true});
            a.standing[0] = {-q, roundMoney(-a.key.value()), true};
        }
        const auto close = [&](const Open& e) {
            if (!e.closed && e.own.units > kTinyQty) a.fills[e.out] = e.own;
        };
        for (const Ledger& r : a.moves) {
            if (r.inout == 3 || r.undone || withinKey(r)) continue;
            const double delta = r.delta();
            const double q2 = roundTo(q + delta, 6);
            if (delta < 0 && q2 < -kShortQty) {
                open.push_back({r.idx, q > kShortQty ? -q2 : -delta, {}, closed(r.date)});
            } else if (delta > 0 && q < -kShortQty) {
                const double met = std::min(delta, -q);
                const bool own = ruleOf(r) == CostRule::Own;
                const double in = met >= delta - kTinyQty ? r.amount : roundMoney(r.amount * met / delta);
                double done = 0;
                std::vector<Active::Meet>& meets = a.meets[r.idx];
                while (!open.empty() && done < met - kTinyQty) {
                    Open& e = open.front();
                    const double u = std::min(e.left, met - done);
                    meets.push_back({e.out, u});
                    if (own && !e.closed) {
                        e.own.units = roundTo(e.own.units + u, 6);
                        e.own.value = roundMoney(e.own.value + roundMoney(in * (done + u) / met) - roundMoney(in * done / met));
                    }
                    e.left = roundTo(e.left - u, 6);
                    done += u;
                    if (e.left <= kTinyQty) {
                        close(e);
                        open.pop_front();
                    }
                }
            }
            q = q2;
        }
        for (const Open& e : open) close(e);
    }

    // After a move booked on the key that stood at `held` units worth `worth` before it. One that takes
    // the key below nothing stands there with its units no move of their own price fills, at what it
    // took for them. One coming in below nothing books its own amount: of the units it meets, those it
    // fills by its own price took just that where they are booked again (an open month's); the others
    // (units a closed month took out, which keep what they took, and every unit a move of a derived
    // value meets, which counts as filled at what it took) leave the key short or over by what they took
    // less the incoming value that went to them. That difference is booked on the key here and on a row
    // of no bill dated the move (differenceRow), so that no stock row holds value without quantity or
    // against its sign, and nothing booked depends on a move booked after it.
    void fill(Active& a, const Ledger& r, CostRule rule, double held, double worth, const Booking& b, const std::optional<BelowFill>& used) {
        const double delta = r.delta();
        if (delta < 0) {
            const double q2 = held + delta;
            if (q2 >= -kShortQty) return;
            Active::Standing s;
            s.closed = closed(r.date);
            s.units = held > kShortQty ? -q2 : -delta;
            s.value = roundMoney((held > kShortQty ? 0.0 : worth) - roundMoney(a.key.value()));
            if (used && !s.closed) {
                const double units = std::min(used->units, s.units);
                s.value = roundMoney(s.value - (units < used->units ? roundMoney(used->value * units / used->units) : used->value));
                s.units = roundTo(s.units - units, 6);
            }
            a.standing[r.idx] = s;
            return;
        }
        const auto meets = a.meets.find(r.idx);
        if (delta <= 0 || held >= -kShortQty || meets == a.meets.end()) return;
        const bool own = rule == CostRule::Own;
        const double met = std::min(delta, -held);
        const double in = met >= delta - kTinyQty ? b.amount : roundMoney(b.amount * met / delta);
        double done = 0, change = 0;
        for (const Active::Meet& m : meets->second) {
            const double part = roundMoney(roundMoney(in * (done + m.units) / met) - roundMoney(in * done / met));
            done += m.units;
            const auto it = a.standing.find(m.out);
            if (it == a.standing.end() || (own && !it->second.closed)) continue;
            Active::Standing& s = it->second;
            const double stood = m.units >= s.units - kTinyQty ? s.value : roundMoney(s.value * m.units / s.units);
            s.units = roundTo(std::max(0.0, s.units - m.units), 6);
            s.value = roundMoney(s.value - stood);
            change += stood - part;
        }
        Difference& d = differences[r.idx];
        d = {r.goods, r.stm, r.date, roundMoney(change), 0};
        if (std::fabs(d.change) >= 0.005) bookMove(a.key, r.stm, 1, 0.0, 0.0, &d.change);
        d.cost = a.key.cost;
    }

    // A row of what a move coming in below nothing changed: as its move booked it in this run; one whose
    // move lies before the key's first move booked again stands in the key's state already.
    bool differenceRow(Active& a, Ledger& r) {
        if (r.sub < a.from) return true;
        differencesMet.insert(r.sub);
        const auto it = differences.find(r.sub);
        if (it == differences.end()) return keep(r, 0.0, r.price, r.costBefore.value_or(a.key.cost), false);
        return keep(r, it->second.change, roundPrice(it->second.cost), it->second.cost, false);
    }

    // At the end of a run: each difference of no row yet gets its row.
    void writeDifferences() {
        LedgerWriter ledger(sql);
        for (const auto& [idx, d] : differences) {
            if (differencesMet.count(idx) || std::fabs(d.change) < 0.005) continue;
            LedgerRow row;
            row.billDate = d.date;
            row.subId = idx;
            row.goodId = d.goods;
            row.stmId = d.stm;
            row.unitPrice = roundPrice(d.cost);
            row.inOutType = 3;
            row.amount = d.change;
            row.costBefore = d.cost;
            row.costRule = int(CostRule::FillDifference);
            ledger.write(row);
        }
    }

    bool book(Active& a, Ledger& r) {
        const bool byBatch = methods.byBatch(r.goods);
        if (!byBatch && a.planned != a.generation) planFills(a);
        if (anchoredRow(r)) {
            takeAnchor(a, r);
            return true;
        }
        for (size_t i : a.anchorsDue)
            if (a.moves[i].idx > r.idx && a.moves[i].date.left(10) <= r.date.left(10)) takeAnchor(a, a.moves[i]);
        if (fillDifference(r)) return differenceRow(a, r);
        if (r.inout == 3) return revalueRow(a, r);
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
        // Units it takes below nothing: as planned (a closed month's move: as it booked them).
        const bool fills = !byBatch && !r.undone && !withinKey(r);
        if (fills && r.delta() < 0) {
            if (closed(r.date)) {
                f.filled = r.filled;
            } else {
                const auto planned = a.fills.find(r.idx);
                recordFilled(r, planned != a.fills.end() ? std::optional<BelowFill>(planned->second) : std::nullopt);
                f.filled = r.filled;
            }
        } else if (r.filled && !closed(r.date)) {
            recordFilled(r, std::nullopt);
        }
        differences.erase(r.idx);  // as an earlier load of the key booked it
        const MoveValue v = valueOf(rule, r.qty, a.key.cost, f);
        const double* amount = v.amount ? &*v.amount : nullptr;
        if (r.undone) {
            // A reversed bill's move: booked where it stood, as the key stands there, and the key left as
            // if it had never been posted.
            StockKey as = a.key;
            const Booking b = bookMove(as, r.stm, r.inout, r.qty, v.price, amount);
            if (undoingNow.count({r.type, r.bill})) {
                a.lost[r.stm] += r.delta();
                if (byBatch && r.batch > 0) a.batchLost[r.batch] += r.delta();
            }
            return keep(r, b.amount, b.price, b.costBefore, byBatch);
        }
        const double held = a.key.quantity(), worth = roundMoney(a.key.value());
        const Booking b = bookMove(a.key, r.stm, r.inout, r.qty, v.price, amount, v.filled ? &*v.filled : nullptr);
        // Goods costed by batch never go below nothing, whatever the setting: a move the reversal leaves
        // drawing on more than its batch holds refuses it, naming the batch.
        if (byBatch && r.batch > 0 && !batchMoves(a, r)) return false;
        if (refuseShortage && r.delta() < 0) {
            const double q = a.key.row(r.stm).qty;
            const double had = q + a.lost[r.stm];
            if (q < -kShortQty && q < had - kShortQty) return shortOf(r, q, had);
        }
        if (fills) fill(a, r, rule, held, worth, b, v.filled);
        return keep(r, b.amount, b.price, b.costBefore, byBatch);
    }

    // Decides before booking anything what a started key's own moves decide: where the moves of the key
    // from its start up to its first move dated in a closed month depend on nothing but the key (moves at
    // the running cost or at their own figures of goods not costed by batch, a transfer's receiving half
    // after its sending half, the bills being reversed now, the stock never below nothing), no other
    // key's change can reach them and they are booked here as the run would book them. False with the
    // refusal where that move's figures change, or one of them is left short. Anything else is left to
    // the run.
    bool foresee() {
        if (closedEnd.isEmpty()) return true;
        for (const auto& owned : active) {
            const Active& a = *owned;
            size_t last = 0;
            while (last < a.moves.size() && !closed(a.moves[last].date)) ++last;
            if (last == a.moves.size()) continue;
            StockKey key = a.key;
            std::map<int64_t, double> lost;
            std::map<std::pair<int64_t, int64_t>, std::pair<double, double>> sent;  // a transfer's line -> its sending half's figures
            bool known = key.quantity() > -kTinyQty;
            for (size_t i = 0; known && i <= last; ++i) {
                const Ledger& r = a.moves[i];
                const BillType* t = goodsBillType(r.type);
                const bool now = undoingNow.count({r.type, r.bill}) > 0;
                if (r.inout == 3 || !t || methods.byBatch(r.goods) || (r.undone && !now)) {
                    known = false;
                    break;
                }
                const CostRule rule = ruleOf(r);
                MoveFacts f;
                f.own = r.price;
                f.ownAmount = r.amount;
                if (rule == CostRule::TransferIn) {
                    const auto s = sent.find({r.bill, r.sub});
                    if (s == sent.end()) {
                        known = false;
                        break;
                    }
                    f.sender = s->second;
                } else if (rule != CostRule::Running && rule != CostRule::Own) {
                    known = false;
                    break;
                }
                const MoveValue v = valueOf(rule, r.qty, key.cost, f);
                const double* amount = v.amount ? &*v.amount : nullptr;
                if (r.undone) {
                    StockKey as = key;
                    bookMove(as, r.stm, r.inout, r.qty, v.price, amount);
                    lost[r.stm] += r.delta();
                    continue;
                }
                const Booking b = bookMove(key, r.stm, r.inout, r.qty, v.price, amount);
                if (t->effect == StockEffect::Transfer && r.inout == 2) sent[{r.bill, r.sub}] = {b.amount, b.price};
                const double q = key.row(r.stm).qty;
                if (refuseShortage && r.delta() < 0 && q < -kShortQty && q < q + lost[r.stm] - kShortQty) return shortOf(r, q, q + lost[r.stm]);
                if (q < -kTinyQty || key.quantity() < -kTinyQty) {
                    known = false;
                    break;
                }
                if (i == last && (std::fabs(b.amount - r.amount) >= 0.005 || !samePrice(b.price, r.price))) return refusedAt = r.idx, refuse(r.date);
            }
        }
        return true;
    }

    bool run() {
        if (!keepClosed && !foresee()) return false;
        while (!queue.empty()) {
            const Next n = queue.top();
            queue.pop();
            Active& a = *active[n.at];
            if (n.generation != a.generation || a.next >= a.moves.size() || a.moves[a.next].idx != n.idx) continue;
            // A copy: booking it may start its own key again from an earlier row (a part's sibling).
            Ledger r = a.moves[a.next++];
            if (a.next < a.moves.size()) queue.push({a.moves[a.next].idx, n.at, a.generation});
            ++movesBooked;
            if (!book(a, r)) return false;
        }
        for (const auto& a : active) {
            // The quantities are the books' (a re-costing moves none).
            for (StockRow& row : a->key.rows)
                if (row.stored) row.qty = row.storedQty;
            writeStockKey(sql, a->goods, a->key);
        }
        for (const auto& [type, bill] : totalBills) keepLineTotals(db, *goodsBillType(type), bill);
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
        if (keepClosed) bookKeptDifferences();
        writeDifferences();
        return true;
    }

    // What the closed months' moves kept apart from what they book now, per stock row: booked back by a
    // revaluation row of no bill dated the first open day, at the cost the key stands at, so that the
    // ledger adds up to the stock, which stands where the moves booked now leave it.
    void bookKeptDifferences() {
        std::map<std::pair<int64_t, int64_t>, double> differences;
        for (const auto& [idx, k] : kept) differences[{k.goods, k.stm}] += k.difference;
        const QString firstOpen = QDate::fromString(closedEnd, QStringLiteral("yyyy-MM-dd")).addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        LedgerWriter ledger(sql);
        for (const auto& [key, difference] : differences) {
            const double amount = roundMoney(-difference);
            if (std::fabs(amount) < 0.005) continue;
            const auto a = byKey.find({key.first, perWarehouse ? key.second : 0});
            if (a == byKey.end()) continue;
            const StockKey& k = active[a->second]->key;
            double qty = 0;
            for (const StockRow& row : k.rows)
                if (row.stm == key.second) qty = row.qty;
            LedgerRow r;
            r.billDate = firstOpen;
            r.goodId = key.first;
            r.stmId = key.second;
            r.number = qty;
            r.unitPrice = roundPrice(k.cost);
            r.inOutType = 3;
            r.amount = amount;
            r.costBefore = k.cost;
            r.costRule = int(CostRule::Own);  // a correction of its own amount (anchoredRow)
            ledger.write(r);
        }
    }
};

Recoster::Recoster(sqlite3* db, bool perWarehouse, const QDate& closedEnd) : d(std::make_unique<Impl>(db, perWarehouse, closedEnd)) {}
Recoster::~Recoster() = default;

void Recoster::start(int64_t goods, int64_t stm, int64_t from) { d->activate(goods, stm, from); }

void Recoster::keepClosedMonths() { d->keepClosed = !d->closedEnd.isEmpty(); }

void Recoster::rewritten(int billType, int64_t bill) { d->rewrittenBills.insert({billType, bill}); }

void Recoster::undoing(int billType, int64_t bill, bool refuseShortage) {
    d->undoingNow.insert({billType, bill});
    d->refuseShortage = d->refuseShortage || refuseShortage;
}

bool Recoster::run(QString* error) {
    if (d->run()) {
        forgetRefusalsReaching(d->db, reach());
        return true;
    }
    *error = d->refusal;
    return false;
}

std::vector<Recoster::Reach> Recoster::reach() const {
    std::vector<Reach> out;
    for (const auto& a : d->active) out.push_back({a->goods, a->stm, a->from});
    return out;
}

int64_t Recoster::refusedAt() const { return d->refusedAt; }

size_t Recoster::rowsRead() const { return d->rowsRead; }

size_t Recoster::movesBooked() const { return d->movesBooked; }

namespace {

// The rows of an older ledger get their cost rule, from their bill type and direction, and the cost
// before each row that did not keep it: the ledger booked again from its first row in posting order
// through the costing routine (Costing.h), each move at the amount it booked. One pass, one write a row.
// Answers whether it filled any row.
bool mendRulesAndCosts(sqlite3* db, bool perWarehouse) {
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
    return !fills.empty();
}

// An older red reversal of bill `reversed` of type `t`, by bill `reversing`.
struct Pair {
    const BillType* t;
    int64_t reversed, reversing;
};

// Rewrites an older reversal as a true undo's rows: the reversing bill's rows become the mirror of the
// reversed bill's, both marked undone, and the stock's value follows. A reversing bill of a closed month
// keeps the figures its rows booked (the re-costing keeps them: Recoster::keepClosedMonths). Adds where
// the re-costing starts to `starts`. False, with nothing written, for a pair undone already or whose
// bills are gone.
bool rewritePair(sqlite3* db, const QDate& closedEnd, const Pair& pair, std::map<std::pair<int64_t, int64_t>, int64_t>* starts) {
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
        if (!exists(db, QStringLiteral("SELECT 1 FROM %1 WHERE IDX = ?1").arg(L(t.header)), reversed)) return false;
    }
    const bool closedReversing = closedEnd.isValid() && date.left(10) <= closedEnd.toString(QStringLiteral("yyyy-MM-dd"));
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
    // The stock's value loses what the old rows booked and what the reversed bill booked: undone rows
    // move no stock.
    std::map<std::pair<int64_t, int64_t>, double> adjust;
    std::vector<std::pair<double, double>> old;  // the reversing bill's moves' amounts and prices, in order
    {
        Stmt st(db, QStringLiteral("SELECT GoodID, StmID, InOutType, Amount, UnitPrice FROM StorLog WHERE BillType = ?1 AND BillID = ?2 ORDER BY IDX"));
        st.bind(1, int64_t(t.type)).bind(2, reversing);
        while (st.step()) {
            adjust[{st.int64(0), st.int64(1)}] -= st.int64(2) == 2 ? -st.real(3) : st.real(3);
            if (st.int64(2) != 3) old.emplace_back(st.real(3), st.real(4));
        }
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
        for (size_t i = 0; st.step(); ++i) {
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
            if (closedReversing && i < old.size()) r.amount = old[i].first, r.unitPrice = old[i].second;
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

// Older red reversals made true undoes together: their rows rewritten (rewritePair), and the later moves
// booked again in one re-costing, a closed month's moves keeping their figures and what they keep apart
// booked back on the first open day (Recoster::keepClosedMonths). Answers whether it rewrote any.
bool mendReversals(sqlite3* db, bool perWarehouse, const QDate& closedEnd, const std::vector<Pair>& pairs) {
    std::map<std::pair<int64_t, int64_t>, int64_t> starts;
    Recoster again(db, perWarehouse, closedEnd);
    bool any = false;
    for (const Pair& pair : pairs)
        if (rewritePair(db, closedEnd, pair, &starts)) {
            again.rewritten(pair.t->type, pair.reversing);
            any = true;
        }
    if (!any) return false;
    again.keepClosedMonths();
    for (const auto& [key, idx] : starts) again.start(key.first, key.second, idx);
    QString refused;
    if (!again.run(&refused)) throw DbError(QStringLiteral("库存流水修复未完成：%1").arg(refused));
    return true;
}

}  // namespace

QDate closedMonthEnd(sqlite3* db) {
    Stmt st(db, QStringLiteral("SELECT max(ENDDATE) FROM MonthClose"));
    if (!st.step() || st.isNull(0)) return {};
    return QDate::fromString(st.text(0).left(10), QStringLiteral("yyyy-MM-dd"));
}

bool mendLedger(sqlite3* db, bool perWarehouse) {
    // A set still being made has no server tables yet (and no older ledger).
    if (!tableInfo(db, QStringLiteral("PostingMend")).exists()) return false;
    if (!exists(db, QStringLiteral("SELECT 1 FROM PostingMend LIMIT 1"))) return false;
    bool changed = mendRulesAndCosts(db, perWarehouse);
    // Every older reversal, in the order it was posted. A transfer of a closed month whose goods went back
    // by a transfer of today (its rows costed by their own rules) is no reversal to undo.
    const QDate closedEnd = closedMonthEnd(db);
    std::vector<std::pair<int64_t, Pair>> pairs;  // first row of the reversal, the pair
    for (const BillType& t : allGoodsBillTypes()) {
        if (!t.reversible || t.effect == StockEffect::None || !describedTable(L(t.header)).has("ISHONGCHONG")) continue;
        Stmt st(db, QStringLiteral("SELECT H.IDX, H.hcidx, (SELECT min(L.IDX) FROM StorLog L INDEXED BY IX_StorLog_BillLine WHERE L.BillType = ?1 "
                                   "AND L.BillID = H.hcidx) FROM %1 H WHERE H.ishongchong = 1 AND H.hcidx > 0 AND NOT EXISTS (SELECT 1 FROM StorLog L "
                                   "INDEXED BY IX_StorLog_BillLine WHERE L.BillType = ?1 AND L.BillID = H.hcidx AND L.CostRule <> ?2)")
                        .arg(L(t.header)));
        st.bind(1, int64_t(t.type)).bind(2, int64_t(CostRule::Own));
        while (st.step())
            if (!st.isNull(2)) pairs.push_back({st.int64(2), Pair{&t, st.int64(0), st.int64(1)}});
    }
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Pair> all;
    for (const auto& [first, pair] : pairs) all.push_back(pair);
    if (!all.empty()) changed = mendReversals(db, perWarehouse, closedEnd, all) || changed;
    // Done only once every older reversal is a true undo (its rows undone, what a closed month kept of it
    // booked back).
    for (const Pair& pair : all)
        if (exists(db,
                   QStringLiteral(
                       "SELECT 1 FROM StorLog INDEXED BY IX_StorLog_BillLine WHERE BillType = ?1 AND BillID = ?2 AND Undone = 0 AND InOutType IN (1, 2)"),
                   int64_t(pair.t->type), pair.reversed) &&
            exists(db, QStringLiteral("SELECT 1 FROM %1 WHERE IDX = ?1").arg(L(pair.t->header)), pair.reversed) &&
            exists(db, QStringLiteral("SELECT 1 FROM %1 WHERE IDX = ?1").arg(L(pair.t->header)), pair.reversing)) {
            Stmt h(db, QStringLiteral("SELECT BILLNUMBER FROM %1 WHERE IDX = ?1").arg(L(pair.t->header)));
            h.bind(1, pair.reversed);
            throw DbError(QStringLiteral("库存流水修复未完成：单据“%1”的红冲未能改为撤销").arg(h.step() ? h.text(0).trimmed() : QString()));
        }
    exec(db, "DELETE FROM PostingMend");
    return changed;
}

bool mendOnOpen(sqlite3* db, const QString& dbName, sqlite3* system, QString* error) {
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
    bool changed = false;
    QString failure, detail;
    try {
        exec(db, "BEGIN IMMEDIATE");
        changed = mendLedger(db, perWarehouse);
        exec(db, "COMMIT");
    } catch (const DbError& e) {
        // The server's words for a failure of the disk, the file or the memory; any other in the log only.
        failure = wordedByServer(e.code()) ? e.text() : QStringLiteral("库存流水修复失败，帐套再次打开时重试");
        detail = e.detail() == e.text() ? e.text() : e.text() + QStringLiteral("（") + e.detail() + QStringLiteral("）");
    } catch (const std::bad_alloc&) {
        failure = detail = QStringLiteral("服务器内存不足");
    }
    if (!failure.isEmpty()) {
        // The engine ends the transaction itself on some failures (a full disk, no memory): a rollback
        // then has nothing to end.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        logLine(QStringLiteral("帐套 %1 的库存流水修复失败，帐套再次打开时重试：%2").arg(dbName, detail));
        if (error) *error = failure;
        return false;
    }
    if (changed) logLine(QStringLiteral("帐套 %1 的库存流水已修复（%2 ms）").arg(dbName).arg(took.elapsed()));
    return true;
}

namespace {

// The files whose mend failed since the writer opened them: tried again when the set is opened again
// (or its file replaced), not before every command.
struct FailedMends {
    std::mutex m;
    QSet<QString> files;
};
FailedMends& failedMends() {
    static FailedMends f;
    return f;
}

// The writer's work before each transaction: a set opened again forgets what the server remembers of it
// (forgetSet), and an older ledger is mended; a mend that failed answers its failure to the command that
// met it.
void beforeBatch(sqlite3* db, const Store& store, const QString& dbName, bool opened) {
    if (dbName.compare(QLatin1String(Store::kSystemName), Qt::CaseInsensitive) == 0) return;
    const QString file = fileOf(db);
    if (opened) {
        forgetSet(file);
    } else {
        std::lock_guard<std::mutex> f(failedMends().m);
        if (failedMends().files.contains(file)) return;
    }
    if (!tableInfo(db, QStringLiteral("PostingMend")).exists()) return;
    if (!exists(db, QStringLiteral("SELECT 1 FROM PostingMend LIMIT 1"))) return;
    sqlite3* system = store.open(QString::fromLatin1(Store::kSystemName));
    bool mended = false;
    QString error;
    try {
        mended = mendOnOpen(db, dbName, system, &error);
    } catch (...) {
        sqlite3_close(system);
        throw;
    }
    sqlite3_close(system);
    if (!mended) {
        {
            std::lock_guard<std::mutex> f(failedMends().m);
            failedMends().files.insert(file);
        }
        throw DbError(error);
    }
}

}  // namespace

void forgetSet(const QString& file) {
    {
        std::lock_guard<std::mutex> g(refusals().m);
        refusals().byFile.remove(file);
    }
    std::lock_guard<std::mutex> f(failedMends().m);
    failedMends().files.remove(file);
}

namespace {

const bool registered = (WriteQueue::setBeforeBatch(&beforeBatch), true);

}  // namespace

}  // namespace belq::server::posting
