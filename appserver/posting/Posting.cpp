#include "Posting.h"

#include "posting/UserScope.h"

#include "Costing.h"
#include "Figures.h"
#include "Ledger.h"
#include "Quotes.h"
#include "Recost.h"

#include "BillCatalogue.h"
#include "FigureKind.h"
#include "Rounding.h"
#include "core/Command.h"
#include "core/Log.h"
#include "posting/BillCode.h"
#include "store/DeltaValues.h"
#include "store/Packet.h"
#include "store/Resolver.h"
#include "store/WriteQueue.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace belq::server::posting {

namespace {

constexpr double kEps = 1e-9;
constexpr int kBatchCost = 10003;
constexpr int kPurchaseBill = 2;  // the purchase bill: its audit books what the goods were bought at

// One row read by column name (upper case).
struct Row {
    QHash<QString, Variant> v;
    Variant get(const char* name) const { return name ? v.value(QString::fromLatin1(name).toUpper()) : Variant(); }
    double num(const char* name) const { return get(name).toDouble(); }
    int64_t id(const char* name) const { return get(name).toInt64(); }
    QString text(const char* name) const { return get(name).toString(); }
};

Variant columnValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            return Variant(int64_t(sqlite3_column_int64(st, i)));
        case SQLITE_FLOAT:
            return Variant(sqlite3_column_double(st, i));
        case SQLITE_TEXT:
            return Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
        default:
            return Variant();
    }
}

std::vector<Row> readRows(sqlite3* db, const QString& sql, int64_t bind1) {
    Stmt st(db, sql);
    st.bind(1, bind1);
    std::vector<Row> rows;
    const int n = sqlite3_column_count(st.get());
    while (st.step()) {
        Row r;
        for (int i = 0; i < n; ++i) r.v.insert(QString::fromUtf8(sqlite3_column_name(st.get(), i)).toUpper(), columnValue(st.get(), i));
        rows.push_back(std::move(r));
    }
    return rows;
}

QDate billDayOf(const Variant& v) {
    if (v.isNull()) return {};
    if (v.kind() == VariantKind::DateTime) return v.toDateTime().date();
    DateTimeValue dt;
    if (DateTimeValue::fromText(v.toString(), &dt)) return dt.date();
    return {};
}

bool truthy(const Variant& v) { return !v.isNull() && v.toDouble() != 0; }

// ---------------------------------------------------------------- stock

struct Move {
    int64_t goods = 0;
    int64_t stm = 0;
    int inout = 1;     // 1 in, 2 out, 3 revaluation
    double qty = 0;    // as on the bill: negative on a reversing bill
    double price = 0;  // the line's own unit price (CostRule::Own); the unit cost it booked once applied
    int64_t batchId = 0;
    QString batchCode;
    int64_t line = 0;  // the bill line (0: the header's goods)
    // The ledger amount of the move (StorLog.Amount: the value that came in or went out), set when
    // applied (a reversal's mirror: the original's, negated).
    double amount = 0;
    double share = 0;                   // a disassembly's part: its weight in the kit's cost (InCost::KitShare)
    double costBefore = 0;              // the unit cost its stock row held before it (StorLog.CostBefore), set when applied
    CostRule rule = CostRule::Running;  // how it is costed (valueOf), kept on its ledger row for a re-costing
    MoveFacts facts;                    // what its rule reads besides its own price and the stock key
    double delta() const { return inout == 1 ? qty : inout == 2 ? -qty : 0; }
};

// InCost::KitShare: the parts of a disassembly (the moves of lines) share `total`, the value the kit left
// at by the books, in the proportions of their weights, each to the cent. The part of the largest share
// takes what rounding leaves, so that the parts add up to `total` exactly; only where that would turn its
// amount against the others' (a cost of a few cents over many parts) is the rounding carried from part to
// part instead (each part the rounded running total less the parts before it), which is exact as well.
void shareKitCost(std::vector<Move>& moves, double total) {
    std::vector<Move*> parts;
    std::vector<double> weights;
    for (Move& m : moves)
        if (m.line > 0) parts.push_back(&m), weights.push_back(m.share);
    if (parts.empty()) return;
    double sum = 0;
    for (double w : weights) sum += w;
    if (sum <= 0) return;
    const std::vector<double> amounts = shareAmounts(weights, total);
    for (size_t i = 0; i < parts.size(); ++i) parts[i]->facts.share = amounts[i];
}

struct Poster {
    sqlite3* db;
    const Settings& s;
    const BillType& t;
    int64_t billIdx;
    QString billNo;
    QString billDate;  // stored text
    int64_t oper = 0;
    int64_t trade = 0;
    UserScope* scope = nullptr;  // the caller's: what the shortage rows may show him
    StmtCache sql{db};           // the posting's statements, prepared once
    LedgerWriter ledger{sql};
    CostMethods methods{sql};
    // The moves applied that came in where their key stood below nothing: goods, warehouse, ledger row.
    std::vector<std::tuple<int64_t, int64_t, int64_t>> fills{};

    int methodOf(int64_t goods) { return methods.of(goods); }

    double stockOf(int64_t goods, int64_t stm) {
        Stmt& st = sql(QStringLiteral("SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = ?1 AND STMIDX = ?2"));
        st.bind(1, goods).bind(2, stm);
        return st.step() ? sqlite3_column_double(st.get(), 0) : 0.0;
    }

    // The current unit cost of the goods in the warehouse (per goods: any of its rows, they agree).
    double costOf(int64_t goods, int64_t stm) {
        Stmt& st = sql(s.perWarehouse ? QStringLiteral("SELECT COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = ?1 AND STMIDX = ?2")
                                      : QStringLiteral("SELECT COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = ?1 ORDER BY (STMIDX = ?2) DESC, IDX LIMIT 1"));
        st.bind(1, goods).bind(2, stm);
        return st.step() ? sqlite3_column_double(st.get(), 0) : 0.0;
    }

    bool batchRow(int64_t batch, int64_t goods, int64_t stm, double* usable, double* price) {
        Stmt& st = sql(QStringLiteral("SELECT USABLENUMBER, STOCKPRICE FROM DEIM_INPRICETAB WHERE IDX = ?1 AND GOODSIDX = ?2 AND STMIDX = ?3"));
        st.bind(1, batch).bind(2, goods).bind(3, stm);
        if (!st.step()) return false;
        if (usable) *usable = sqlite3_column_double(st.get(), 0);
        if (price) *price = sqlite3_column_double(st.get(), 1);
        return true;
    }

    // Whether the books hold a cost for goods coming into the warehouse: for goods costed by batch, the
    // batch the move names there; otherwise a stock row with a quantity or a cost (the warehouse's when
    // the account set costs per warehouse, else any of the goods').
    bool holdsCost(const Move& m) {
        if (methodOf(m.goods) == kBatchCost) return m.batchId > 0 && batchRow(m.batchId, m.goods, m.stm, nullptr, nullptr);
        if (s.perWarehouse) {
            Stmt& st =
                sql(QStringLiteral("SELECT 1 FROM BEIM_STOINFOR WHERE GOODSIDX = ?1 AND STMIDX = ?2 AND (STORAGENUMBER <> 0 OR COSTPRICE <> 0) LIMIT 1"));
            st.bind(1, m.goods).bind(2, m.stm);
            return st.step();
        }
        Stmt& st = sql(QStringLiteral("SELECT 1 FROM BEIM_STOINFOR WHERE GOODSIDX = ?1 AND (STORAGENUMBER <> 0 OR COSTPRICE <> 0) LIMIT 1"));
        st.bind(1, m.goods);
        return st.step();
    }

    // Whether the batch was opened by a bill that has since been red-reversed. Such a batch takes nothing
    // in and prices nothing that comes in: the reversal undid the purchase (or receipt) that set its
    // price. What it may still hold of other bills goes out at its price while the opening move stands
    // (a transfer of a closed month goes back without undoing it), else at the running cost (batchPriced).
    bool batchClosed(int64_t batch) {
        Stmt& st = sql(QStringLiteral("SELECT BILLTYPE, BILLIDX FROM DEIM_INPRICETAB WHERE IDX = ?1"));
        st.bind(1, batch);
        if (!st.step()) return false;
        const BillType* opener = goodsBillType(int(st.int64(0)));
        const int64_t bill = st.int64(1);
        if (!opener || !opener->reversible || bill <= 0 || !describedTable(L(opener->header)).has("ISHONGCHONG")) return false;
        Stmt& h = sql(QStringLiteral("SELECT 1 FROM %1 WHERE IDX = ?1 AND ishongchong = 1").arg(L(opener->header)));
        h.bind(1, bill);
        return h.step();
    }

    // Whether a move that stands priced the batch, as the re-costing reads it: the move that opened it
    // (where the books keep one) is not undone, or a revaluation of the batch priced it since.
    bool batchPriced(int64_t goods, int64_t batch) {
        Stmt& opened =
            sql(QStringLiteral("SELECT L.Undone FROM DEIM_INPRICETAB B JOIN StorLog L INDEXED BY IX_StorLog_BillLine ON L.BillType = B.BILLTYPE "
                               "AND L.BillID = B.BILLIDX AND L.BatchID = B.IDX AND L.InOutType = 1 WHERE B.IDX = ?1 ORDER BY L.IDX LIMIT 1"));
        opened.bind(1, batch);
        if (!opened.step() || opened.int64(0) == 0) return true;
        Stmt& revalued =
            sql(QStringLiteral("SELECT 1 FROM StorLog INDEXED BY IX_StorLog_GoodsMoves WHERE GoodID = ?1 AND InOutType = 3 AND BatchID = ?2 LIMIT 1"));
        revalued.bind(1, goods).bind(2, batch);
        return revalued.step();
    }

    // A returned line of goods costed by batch goes back into the batch it names in the receiving
    // warehouse (BatchIn): its key, where that is a batch of the goods there under the line's code (or the
    // line has no code), else the first batch there of the code the user typed (the return windows have no
    // batch picker; the first is the one the code named before any other). A batch whose bill was
    // red-reversed counts as none (batchClosed). The move takes that batch and its code. A line that
    // names none opens a batch of its code (Back) or is refused (BackOnly); a line with neither key nor
    // code is refused. False with the text.
    bool returnedBatch(const BillType& bt, const Row& l, Move* m, QString* error) {
        const QString at = QStringLiteral("第%1行：").arg(l.id("SNO"));
        const QString code = m->batchCode.trimmed();
        int64_t found = 0;
        QString foundCode;
        if (m->batchId > 0) {
            Stmt& st = sql(QStringLiteral("SELECT BATCHCODE FROM DEIM_INPRICETAB WHERE IDX = ?1 AND GOODSIDX = ?2 AND STMIDX = ?3"));
            st.bind(1, m->batchId).bind(2, m->goods).bind(3, m->stm);
            if (st.step() && (code.isEmpty() || st.text(0).trimmed() == code) && !batchClosed(m->batchId)) found = m->batchId, foundCode = st.text(0);
        }
        if (!found && !code.isEmpty()) {
            Stmt& st =
                sql(QStringLiteral("SELECT IDX, BATCHCODE FROM DEIM_INPRICETAB WHERE GOODSIDX = ?1 AND STMIDX = ?2 AND trim(BATCHCODE) = ?3 ORDER BY IDX"));
            st.bind(1, m->goods).bind(2, m->stm).bind(3, code);
            while (!found && st.step())
                if (!batchClosed(st.int64(0))) found = st.int64(0), foundCode = st.text(1);
        }
        if (found) {
            m->batchId = found;
            m->batchCode = foundCode;
            return true;
        }
        if (code.isEmpty()) return *error = at + QStringLiteral("请输入批号！"), false;
        if (bt.batchIn == BatchIn::BackOnly) return *error = at + QStringLiteral("仓库中没有该货品的批号“%1”！").arg(code), false;
        m->batchId = 0;
        m->batchCode = code;
        return true;
    }

    // The highest unit cost a returned line that the books cannot cost may come back at (a cost typed
    // for it): what the books know of the goods, its cost in any warehouse and the unit price of its
    // last purchase (one that stands: a red-reversed purchase was never made), or the price a sales
    // return books for it (per base unit; 0 for a material return, whose price is the cost typed),
    // whichever is highest. A cost beyond all of them was never paid nor booked for these goods.
    double returnCostBound(int64_t goods, double returnPrice) {
        double bound = std::max(0.0, returnPrice);
        Stmt& c = sql(QStringLiteral("SELECT max(COSTPRICE) FROM BEIM_STOINFOR WHERE GOODSIDX = ?1"));
        c.bind(1, goods);
        if (c.step() && !c.isNull(0)) bound = std::max(bound, c.real(0));
        Stmt& bought =
            sql(QStringLiteral("SELECT L.UnitPrice FROM StorLog L JOIN %1 H ON H.IDX = L.BillID WHERE L.GoodID = ?1 AND L.BillType = ?2 "
                               "AND L.InOutType = 1 AND L.Number > 0 AND coalesce(H.ishongchong, 0) = 0 ORDER BY L.BillDate DESC, L.IDX DESC LIMIT 1")
                    .arg(L(billType(kPurchaseBill)->header)));
        bought.bind(1, goods).bind(2, int64_t(kPurchaseBill));
        if (bought.step() && !bought.isNull(0)) bound = std::max(bound, bought.real(0));
        return bound;
    }

    // Stock (`stock`: where the account set refuses negative stock) and batches (`batches`: in every
    // setting, goods costed by batch never go below nothing) that the moves would take below zero:
    // TStockShortageRow rows, a batch's named by its goods and its batch number. A batch counts only as
    // the batch of the move's goods in the move's warehouse (the audit refused any other), and a goods
    // the caller may not use shows no stock figure.
    bool shortages(const std::vector<Move>& moves, DataPacket* rows, bool stock, bool batches) {
        std::map<std::pair<int64_t, int64_t>, double> out;
        std::map<std::tuple<int64_t, int64_t, int64_t>, double> batchOut;  // (batch, goods, warehouse)
        for (const Move& m : moves) {
            if (m.delta() >= -kEps) continue;
            if (stock) out[{m.goods, m.stm}] += -m.delta();
            if (batches && m.batchId > 0 && methodOf(m.goods) == kBatchCost) batchOut[{m.batchId, m.goods, m.stm}] += -m.delta();
        }
        rows->fields = {
            FieldDef{QStringLiteral("GOODNAME"), FieldType::WideString, 100, false}, FieldDef{QStringLiteral("GOODCODE"), FieldType::String, 30, false},
            FieldDef{QStringLiteral("GOODSPEC"), FieldType::WideString, 100, false}, FieldDef{QStringLiteral("OUTNUM"), FieldType::Float, 0, false},
            FieldDef{QStringLiteral("STORAGENUM"), FieldType::Float, 0, false},      FieldDef{QStringLiteral("QUENUM"), FieldType::Float, 0, false}};
        auto addRow = [&](int64_t goods, double need, double have, const QString* batch) {
            Stmt& g = sql(QStringLiteral("SELECT GOODNAME, GOODCODE, GOODSPEC FROM BEIM_GOODS WHERE IDX = ?1"));
            g.bind(1, goods);
            const bool found = g.step();
            const bool seen = !scope || scope->allows(Granted::Goods, goods);
            QString name = found ? g.text(0) : QString();
            if (batch) name += QStringLiteral("批号“%1”").arg(batch->trimmed());
            rows->rows.push_back({Variant(name), Variant(found ? g.text(1) : QString()), Variant(found ? g.text(2) : QString()), Variant(need),
                                  seen ? Variant(have) : Variant(), seen ? Variant(need - have) : Variant()});
        };
        for (const auto& [key, need] : out) {
            const double have = stockOf(key.first, key.second);
            if (need - have > kEps) addRow(key.first, need, have, nullptr);
        }
        for (const auto& [key, need] : batchOut) {
            const auto& [batch, goods, stm] = key;
            double have = 0;
            batchRow(batch, goods, stm, &have, nullptr);
            if (need - have <= kEps) continue;
            Stmt& code = sql(QStringLiteral("SELECT BATCHCODE FROM DEIM_INPRICETAB WHERE IDX = ?1"));
            code.bind(1, batch);
            const QString named = code.step() ? code.text(0) : QString();
            addRow(goods, need, have, &named);
        }
        return !rows->rows.empty();
    }

    // Applies one move: its value by its rule (valueOf: the key's running cost, its batch's price for
    // goods costed by batch, or what its facts carry), its batch, then its quantity and value on its stock
    // key (Costing.h), then its ledger row.
    void apply(Move& m) {
        const bool batchGoods = methodOf(m.goods) == kBatchCost;
        const double delta = m.delta();
        double batchPrice = 0;
        const bool batchExists = m.batchId > 0 && batchRow(m.batchId, m.goods, m.stm, nullptr, &batchPrice);
        StockKey key = readStockKey(sql, s.perWarehouse, m.goods, m.stm);
        MoveFacts facts = m.facts;
        facts.own = m.price;
        if (batchGoods && batchExists && batchPriced(m.goods, m.batchId)) facts.batch = batchPrice;
        const MoveValue value = valueOf(m.rule, m.qty, key.cost, facts);
        m.price = value.price;
        // Batches of goods costed by batch.
        if (batchGoods) {
            if (batchExists) {
                Stmt& up = sql(QStringLiteral("UPDATE DEIM_INPRICETAB SET USABLENUMBER = round(USABLENUMBER + ?1, 6) WHERE IDX = ?2"));
                up.bind(1, delta).bind(2, m.batchId);
                up.step();
            } else if (delta > 0) {
                Stmt& ins =
                    sql(QStringLiteral("INSERT INTO DEIM_INPRICETAB (GOODSIDX, STMIDX, BATCHCODE, STOCKPRICE, STOCKNUMBER, USABLENUMBER, INDATE, "
                                       "BILLTYPE, BILLIDX, BILLNUMBER, TRADEUNITIDX) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, ?10)"));
                ins.bind(1, m.goods).bind(2, m.stm).bind(3, m.batchCode).bind(4, m.price).bind(5, delta).bind(6, billDate);
                ins.bind(7, int64_t(t.type)).bind(8, billIdx).bind(9, billNo).bind(10, trade);
                ins.step();
                m.batchId = sqlite3_last_insert_rowid(db);
            } else {
                throw DbError(QStringLiteral("请输入批号！"));
            }
        }
        const double held = key.quantity();
        const Booking b = bookMove(key, m.stm, m.inout, m.qty, m.price, value.amount ? &*value.amount : nullptr);
        m.amount = b.amount;
        m.price = b.price;
        m.costBefore = b.costBefore;
        writeStockKey(sql, m.goods, key);
        log(m);
        // (A transfer between two rows of one key brings nothing into it.)
        if (!batchGoods && delta > kEps && held < -kEps && (s.perWarehouse || t.effect != StockEffect::Transfer))
            fills.emplace_back(m.goods, m.stm, sqlite3_last_insert_rowid(db));
    }

    // Stock that came in below nothing meets the units that went out there, first in first out: the
    // moves since its key last stood at or above nothing are booked again, those a move of its own price
    // filled at what filled them, and the rest of what the stock that came in changed on a row of the
    // difference (Recost.h). False with the refusal.
    bool fillBelow(QString* error) {
        if (fills.empty()) return true;
        Recoster again(db, s.perWarehouse, closedMonthEnd(db));
        for (const auto& [goods, stm, row] : fills) again.start(goods, stm, row);
        fills.clear();
        return again.run(error);
    }

    void log(const Move& m, bool undone = false) {
        LedgerRow r;
        r.billNo = billNo;
        r.billDate = billDate;
        r.billId = billIdx;
        r.subId = m.line;
        r.goodId = m.goods;
        r.stmId = m.stm;
        r.operId = oper;
        r.batch = m.batchCode;
        r.batchId = m.batchId;
        r.number = m.qty;
        r.unitPrice = m.price;
        r.tradeId = trade;
        r.inOutType = m.inout;
        r.billType = t.type;
        r.amount = m.amount;
        r.costBefore = m.costBefore;
        r.costRule = int(m.rule);
        r.undone = undone;
        if (m.rule == CostRule::KitPart || m.rule == CostRule::KitPartAtCost) r.shareWeight = m.share;
        ledger.write(r);
    }

    // A new unit cost for the stock on hand: each stock row's value becomes its quantity at the new
    // cost (Costing.h), and one StorLog row per stock row whose value it changes carries the change. A
    // stock row whose value stays (none held there, or held at that cost already) gets no ledger row
    // (the revaluation names no warehouse it did not touch), but the warehouse the bill names, and where
    // it names none and changes nothing, the warehouse the goods moved last: a row, if need be of no
    // change, keeps the revaluation's place among the moves, so that a re-costing sets the cost as the
    // bill did.
    void revalue(int64_t goods, int64_t stm, double price, int64_t batch, int64_t line) {
        price = roundPrice(price);
        StockKey key = readStockKey(sql, s.perWarehouse && stm > 0, goods, stm);
        if (key.rows.empty() && stm > 0) key.row(stm);
        const double before = key.cost;
        const std::vector<double> changes = revalueKey(key, price);
        writeStockKey(sql, goods, key);
        if (batch > 0) {
            Stmt& b = sql(QStringLiteral("UPDATE DEIM_INPRICETAB SET STOCKPRICE = ?1 WHERE IDX = ?2 AND GOODSIDX = ?3"));
            b.bind(1, price).bind(2, batch).bind(3, goods);
            b.step();
        }
        std::vector<std::pair<int64_t, double>> rows;
        bool named = stm <= 0;
        for (size_t i = 0; i < key.rows.size(); ++i) {
            if (changes[i] == 0 && key.rows[i].stm != stm) continue;
            rows.push_back({key.rows[i].stm, key.rows[i].qty});
            named = named || key.rows[i].stm == stm;
        }
        if (!named) rows.push_back({stm, 0.0});
        if (rows.empty() && !key.rows.empty()) {
            // Named no warehouse and changed no value (the goods sold out, or held at that cost): one row
            // of no change keeps its place all the same, where the goods moved last (a warehouse its
            // ledger names already), else at its first stock row.
            Stmt& last = sql(QStringLiteral("SELECT StmID FROM StorLog INDEXED BY IX_StorLog_GoodsMoves WHERE GoodID = ?1 ORDER BY IDX DESC LIMIT 1"));
            last.bind(1, goods);
            const int64_t at = last.step() ? last.int64(0) : key.rows.front().stm;
            const auto held = std::find_if(key.rows.begin(), key.rows.end(), [&](const StockRow& r) { return r.stm == at; });
            rows.push_back({at, held == key.rows.end() ? 0.0 : held->qty});
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto at = std::find_if(key.rows.begin(), key.rows.end(), [&](const StockRow& r) { return r.stm == rows[i].first; });
            const double change = at == key.rows.end() ? 0.0 : changes[size_t(at - key.rows.begin())];
            LedgerRow r;
            r.billNo = billNo;
            r.billDate = billDate;
            r.billId = billIdx;
            r.subId = line;
            r.goodId = goods;
            r.stmId = rows[i].first;
            r.operId = oper;
            r.batchId = batch;
            r.number = rows[i].second;
            r.unitPrice = price;
            r.inOutType = 3;
            r.billType = t.type;
            r.amount = change;
            r.costBefore = before;
            r.costRule = int(CostRule::Revalue);
            ledger.write(r);
        }
    }
};

// ---------------------------------------------------------------- helpers of the bill tables

QString headerTable(const BillType& t) { return L(t.header); }
QString lineTable(const BillType& t) { return L(t.lines); }

Row loadHeader(sqlite3* db, const BillType& t, int64_t idx, bool* found) {
    auto rows = readRows(db, QStringLiteral("SELECT * FROM %1 WHERE IDX = ?1").arg(headerTable(t)), idx);
    *found = !rows.empty();
    return rows.empty() ? Row() : rows.front();
}

// The lines of a bill in SNO order: every column, or (`posting`) only those an audit reads.
std::vector<Row> loadLines(sqlite3* db, const BillType& t, int64_t idx, bool posting = false) {
    const QString lt = lineTable(t);
    const bool sno = describedTable(lt).has("SNO");
    QString cols = QStringLiteral("*");
    if (posting) {
        cols = QStringLiteral("IDX");
        for (const char* c : {"SNO", t.goods, t.qty, t.price, t.amount, t.batchId, t.batchCode, t.quote.lineColumn})
            if (describedTable(lt).has(c)) cols += QStringLiteral(", ") + L(c);
    }
    return readRows(db, QStringLiteral("SELECT %1 FROM %2 WHERE MAINTABLEIDX = ?1 ORDER BY %3IDX").arg(cols, lt, sno ? QStringLiteral("SNO, ") : QString()),
                    idx);
}

bool stopped(const BillType& t, const Row& h) { return t.stopColumn && truthy(h.get(t.stopColumn)); }

bool checkPeriod(sqlite3* db, const Settings& s, const QDate& day, QString* error, bool openingStock = false) {
    // Opening stock entered before the books are opened carries any date; a closed month still refuses it.
    const bool opening = openingStock && !s.booksOpen;
    if (!s.booksOpen && !opening) return *error = QStringLiteral("系统未开帐，请先开帐!"), false;
    if (!day.isValid()) return *error = QStringLiteral("单据日期无效"), false;
    if (!opening && s.openDay.isValid() && day < s.openDay)
        return *error = QStringLiteral("日期不能选择开帐日期") + s.openDay.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("以前!"), false;
    if (inClosedMonth(db, day)) return *error = QStringLiteral("已经月结，不能审核！"), false;
    return true;
}

void setHeader(sqlite3* db, const BillType& t, int64_t idx, const QList<std::pair<const char*, Variant>>& values) {
    QString sets;
    std::vector<Variant> vals;
    for (const auto& [col, v] : values) {
        if (!describedTable(headerTable(t)).has(col)) continue;
        if (!sets.isEmpty()) sets += QLatin1Char(',');
        sets += L(col) + QStringLiteral(" = ?") + QString::number(vals.size() + 2);
        vals.push_back(v);
    }
    if (sets.isEmpty()) return;
    Stmt st(db, QStringLiteral("UPDATE %1 SET %2 WHERE IDX = ?1").arg(headerTable(t), sets));
    st.bind(1, idx);
    for (size_t i = 0; i < vals.size(); ++i) bindVariant(st.get(), int(i + 2), vals[i]);
    st.step();
}

// A line a bill quotes, as stored: its bill, goods and that bill's partner, whether that bill stands,
// and what the line still holds in its own bill unit (Quotes.h).
struct QuotedLine {
    bool found = false;
    int64_t bill = 0, goods = 0, partner = 0;
    bool stands = false;
    double open = 0;
    double rate = 1;
};

QuotedLine quotedLine(sqlite3* db, const BillType& t, int64_t link) {
    QuotedLine q;
    const BillType* from = goodsBillType(t.quote.from);
    if (!from || link <= 0) return q;
    Stmt st(db, QStringLiteral("SELECT a.MAINTABLEIDX, a.%1, %2, CASE WHEN %3 THEN 1 ELSE 0 END, %4, a.unitrate FROM %5 a JOIN %6 h ON h.IDX = a.MAINTABLEIDX "
                               "WHERE a.IDX = ?1")
                    .arg(L(from->goods), from->counterpart ? QStringLiteral("h.") + L(from->counterpart) : QStringLiteral("0"),
                         quotableBill(t, QStringLiteral("h")), openQuantity(t, QStringLiteral("a")), L(from->lines), L(from->header)));
    st.bind(1, link);
    if (!st.step()) return q;
    q.found = true;
    q.bill = st.int64(0);
    q.goods = st.int64(1);
    q.partner = st.int64(2);
    q.stands = st.int64(3) != 0;
    q.open = st.real(4);
    q.rate = st.real(5) > kEps ? st.real(5) : 1.0;
    return q;
}

// The lines of bill `h` that quote other lines, held to the rule of Quotes.h: each quoted line exists
// and is one the caller may see (for the links in `written`, those the caller writes now; null: every
// link, as the audit asks), of the line's goods and, where the link ties them, of the bill's partner.
// `posting` (the audit): the quoted bills stand and hold what the lines take, several lines of the bill
// drawing on one quoted line together. A line the caller may not see is refused as one that does not
// exist, before any figure of it is named. False with the text.
bool quotesAllowed(sqlite3* db, UserScope& scope, const BillType& t, const Row& h, const std::vector<Row>& lines, const QSet<int64_t>* written, bool posting,
                   QString* error) {
    const QuoteLink& q = t.quote;
    const BillType* from = goodsBillType(q.from);
    if (!q.lineColumn || !from || !describedTable(lineTable(t)).has(q.lineColumn)) return true;
    const int64_t partner = t.counterpart ? h.id(t.counterpart) : 0;
    QHash<int64_t, QuotedLine> quoted;
    QHash<int64_t, double> taken;
    QHash<int64_t, int64_t> goodsOf;  // the goods of the first line taking from each quoted line
    QList<int64_t> order;
    for (const Row& l : lines) {
        const int64_t link = l.id(q.lineColumn);
        if (link <= 0) continue;
        const QString at = QStringLiteral("第%1行：").arg(l.id("SNO"));
        auto it = quoted.find(link);
        if (it == quoted.end()) it = quoted.insert(link, quotedLine(db, t, link));
        const QuotedLine& s = it.value();
        QString outside;
        if (!s.found || ((!written || written->contains(link)) && (!scope.billInScope(*from, s.bill, &outside) || !scope.allows(Granted::Goods, s.goods))))
            return *error = at + QStringLiteral("引用的单据明细不存在！"), false;
        if (s.goods != l.id(t.goods)) return *error = at + QStringLiteral("引用的单据明细不是该货品！"), false;
        if (q.samePartner && s.partner != partner) return *error = at + QStringLiteral("引用的单据不属于该往来单位！"), false;
        if (!posting) continue;
        if (!s.stands) return *error = at + QStringLiteral("引用的单据未审核，或已作废、红冲、终止！"), false;
        if (!taken.contains(link)) {
            order << link;
            goodsOf.insert(link, l.id(t.goods));
        }
        taken[link] += l.num(t.qty) / s.rate;
    }
    for (int64_t link : order) {
        const double left = quoted.value(link).open;
        if (taken.value(link) <= left + 1e-6) continue;
        Stmt g(db, QStringLiteral("SELECT GOODNAME FROM BEIM_GOODS WHERE IDX = ?1"));
        g.bind(1, goodsOf.value(link));
        const QString name = g.step() ? g.text(0) : QString();
        const double shown = std::max(left, 0.0);
        if (from->effect == StockEffect::None) return *error = QStringLiteral("引用数量超过订单未执行数量：%1（未执行 %2）").arg(name).arg(shown), false;
        return *error = QStringLiteral("退货数量超过可退数量：%1（可退 %2）").arg(name).arg(shown), false;
    }
    return true;
}

// The batches the lines (and a disassembly's header) name: a batch of the line's goods, and, for the
// audit (`posting`), of goods the caller may use and, where the line takes its goods out of a warehouse
// (or counts or revalues them there), of that warehouse. A batch that does not exist is left to the
// posting (an incoming line opens a batch of its own; an outgoing one is refused for want of a batch).
bool batchesAllowed(sqlite3* db, UserScope& scope, const BillType& t, const Row& h, const std::vector<Row>& lines, bool posting, QString* error) {
    int64_t lineStm = 0;
    if (posting) {
        switch (t.effect) {
            case StockEffect::Out:
            case StockEffect::Transfer:
            case StockEffect::Assemble:
            case StockEffect::Count:
                lineStm = t.whOut ? h.id(t.whOut) : 0;
                break;
            case StockEffect::Revalue:
                lineStm = t.whIn ? h.id(t.whIn) : 0;
                break;
            default:
                break;
        }
    }
    auto check = [&](int64_t batch, int64_t goods, int64_t stm, const QString& at) {
        if (batch <= 0) return true;
        Stmt st(db, QStringLiteral("SELECT GOODSIDX, STMIDX FROM DEIM_INPRICETAB WHERE IDX = ?1"));
        st.bind(1, batch);
        if (!st.step()) return true;
        if (st.int64(0) != goods) return *error = at + QStringLiteral("批号不属于该货品！"), false;
        if (!posting) return true;
        if (!scope.allows(Granted::Goods, goods)) return *error = at + notGrantedText(Granted::Goods), false;
        if (stm > 0 && st.int64(1) != stm) return *error = at + QStringLiteral("批号不属于该仓库！"), false;
        return true;
    };
    if (t.batchId && t.goods && describedTable(lineTable(t)).has(t.batchId))
        for (const Row& l : lines)
            if (!check(l.id(t.batchId), l.id(t.goods), lineStm, QStringLiteral("第%1行：").arg(l.id("SNO")))) return false;
    if (t.kit.goods && t.effect == StockEffect::Disassemble)
        return check(h.id(t.kit.batchId), h.id(t.kit.goods), posting && t.whOut ? h.id(t.whOut) : 0, QStringLiteral("表头："));
    return true;
}

// Lowers (a negative quantity raises) the open quantities the lines a bill quotes keep.
void lowerQuoted(sqlite3* db, const BillType& t, const std::vector<Row>& lines) {
    const QuoteLink& q = t.quote;
    if (!q.lineColumn || !q.open || !q.source || !describedTable(lineTable(t)).has(q.lineColumn)) return;
    const QString src = L(q.source);
    for (const Row& l : lines) {
        const int64_t link = l.id(q.lineColumn);
        const double n = l.num(t.qty);
        if (link <= 0 || std::fabs(n) < kEps) continue;
        double rate = 1;
        {
            Stmt st(db, QStringLiteral("SELECT unitrate FROM %1 WHERE IDX = ?1").arg(src));
            st.bind(1, link);
            if (!st.step()) continue;
            const double r = sqlite3_column_double(st.get(), 0);
            if (r > kEps) rate = r;
        }
        QString sets = L(q.open) + QStringLiteral(" = round(ifnull(") + L(q.open) + QStringLiteral(", 0) - ?1, 6)");
        if (q.openBase) sets += QStringLiteral(", ") + L(q.openBase) + QStringLiteral(" = round(ifnull(") + L(q.openBase) + QStringLiteral(", 0) - ?2, 6)");
        exec(db, QStringLiteral("UPDATE %1 SET %2 WHERE IDX = ?3").arg(src, sets), n / rate, q.openInBillUnits ? n / rate : n, link);
    }
}

// The money ledger row of a bill: the partner's receivable or payable moves by the bill's amount.
void postMoney(sqlite3* db, const BillType& t, const Row& h, const std::vector<Row>& lines, const QString& date) {
    if (t.money == MoneyEffect::None || !t.counterpart) return;
    const int64_t trade = h.id(t.counterpart);
    if (trade <= 0) return;
    double amount = 0;
    for (const Row& l : lines) amount += l.num(t.amount);
    amount = billMoney(amount, t.favour ? h.num(t.favour) : 0.0) * t.moneySign;
    Stmt ins(db, QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney, OperID, DepartID, REMARK) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
    ins.bind(1, int64_t(t.type)).bind(2, h.id("IDX")).bind(3, h.text("BILLNUMBER")).bind(4, date).bind(5, trade);
    ins.bind(6, t.money == MoneyEffect::Receivable ? amount : 0.0).bind(7, t.money == MoneyEffect::Payable ? amount : 0.0);
    ins.bind(8, h.id("OPERID")).bind(9, h.id("DEPARTID")).bind(10, h.text("REMARK"));
    ins.step();
}

// The cost rows a sales return's audit sends (rows IDX = the line's IDX, price per base unit), for the
// lines of the bill: line IDX -> unit cost. A price is typed like any price of a bill (Figures.h): a
// finite number, not below 0, within kMaxAmount and, at the line's quantity, within kMaxAmount; a
// refusal names the line. A price of 0 was not typed and is not taken.
bool returnCosts(const Variant& packet, const BillType& t, const std::vector<Row>& lines, QHash<int64_t, double>* out, QString* error) {
    const DataPacket* p = packet.packet();
    if (!p) return true;
    const int fi = p->fieldIndex(QStringLiteral("IDX")), fp = p->fieldIndex(QStringLiteral("price"));
    if (fi < 0 || fp < 0) return true;
    QHash<int64_t, const Row*> byIdx;
    for (const Row& l : lines) byIdx.insert(l.id("IDX"), &l);
    for (const VariantList& r : p->rows) {
        if (size_t(std::max(fi, fp)) >= r.size()) continue;
        const Row* l = byIdx.value(r[size_t(fi)].toInt64());
        const Variant& v = r[size_t(fp)];
        if (!l || v.isNull()) continue;
        const QString at = QStringLiteral("第%1行：").arg(l->id("SNO"));
        bool number = v.kind() == VariantKind::Int32 || v.kind() == VariantKind::Int64 || v.kind() == VariantKind::Double;
        double price = number ? v.toDouble() : 0.0;
        if (v.kind() == VariantKind::Text) price = v.toString().trimmed().toDouble(&number);
        if (!number || !std::isfinite(price)) return *error = at + QStringLiteral("成本价不是有效数值！"), false;
        if (price < 0) return *error = at + QStringLiteral("成本价不能小于0！"), false;
        if (price > kMaxAmount) return *error = at + QStringLiteral("成本价超出允许范围！"), false;
        if (std::fabs(l->num(t.qty) * price) > kMaxAmount) return *error = at + QStringLiteral("金额超出允许范围！"), false;
        if (price > 0) out->insert(l->id("IDX"), price);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- settings and display

bool inClosedMonth(sqlite3* db, const QDate& day) {
    const QDate end = closedMonthEnd(db);
    return end.isValid() && day.isValid() && day <= end;
}

Settings accountSettings(sqlite3* sys, int accountIdx) {
    Settings s;
    Stmt st(sys, QStringLiteral("SELECT HASOPEN, OPENTIME, isFenCang, isDOWNZROE FROM DEIM_SYSACT WHERE IDX = ?1"));
    st.bind(1, int64_t(accountIdx));
    if (st.step()) {
        s.booksOpen = st.int64(0) != 0;
        DateTimeValue dt;
        if (!st.isNull(1) && DateTimeValue::fromText(st.text(1), &dt)) s.openDay = dt.date();
        s.perWarehouse = st.int64(2) != 0;
        s.allowNegative = st.int64(3) != 0;
    }
    return s;
}

namespace {

// The print header of a money bill: its own columns (but the names computed below, which the expense
// and other-income headers also store, often empty), then the names of its maker, auditor and
// partner and the text of the bills it settles.
QString moneyPrintSelect(const bills::BillKind& k, const QString& header) {
    static const QStringList computed{QStringLiteral("BILLMAN"), QStringLiteral("AUDITMAN"), QStringLiteral("UNITNAME"), QStringLiteral("SETTLEDBILLS")};
    QStringList own;
    const TableInfo& info = describedTable(header);
    for (auto it = info.names.cbegin(); it != info.names.cend(); ++it)
        if (!computed.contains(it.value().toUpper())) own << QStringLiteral("A.[%1]").arg(it.value());
    own.sort();
    QString cols = own.join(QStringLiteral(", ")) + QStringLiteral(", U1.USRNAM AS BillMan, U2.USRNAM AS AuditMan");
    QString joins = QStringLiteral(" LEFT JOIN STM_USR U1 ON U1.IDX = A.BillManID LEFT JOIN STM_USR U2 ON U2.IDX = A.AuditManID");
    if (k.partner) {
        cols += QStringLiteral(", B.UNITNAME AS UnitName");
        joins += QStringLiteral(" LEFT JOIN BEIM_TRADEUNIT B ON B.IDX = A.%1").arg(L(k.partner));
    }
    if (k.settled) cols += QStringLiteral(", ?2 AS SettledBills");
    return QStringLiteral("SELECT %1 FROM %2 A%3 WHERE A.IDX = ?1").arg(cols, header, joins);
}

}  // namespace

QString settledBillsText(sqlite3* db, int type, int64_t idx) {
    const bills::BillKind* k = bills::billKind(type);
    if (!k || !k->settled || !k->settledAmount) return QString();
    QStringList settled;
    Stmt st(db, QStringLiteral("SELECT BILLNUMBER, %1 FROM %2 WHERE MAINTABLEIDX = ?1 ORDER BY IDX").arg(L(k->settledAmount), L(k->settled)));
    st.bind(1, idx);
    while (st.step()) settled << st.text(0).trimmed() + QLatin1Char(' ') + QString::number(roundMoney(st.real(1)), 'f', 2);
    return settled.join(QStringLiteral("；"));
}

QString headerSelect(int type, const QString& header, bool forPrint) {
    const BillType* t = goodsBillType(type);
    if (!t) {
        const bills::BillKind* k = bills::billKind(type);
        if (forPrint && k && k->family == bills::Family::Money) return moneyPrintSelect(*k, header);
        return QStringLiteral("SELECT * FROM %1 WHERE IDX = ?1").arg(header);
    }
    QString cols = QStringLiteral("A.*");
    QString joins;
    if (t->counterpart && t->tradeUnit) {
        cols += QStringLiteral(", B.UNITNAME AS ProvideName");
        joins += QStringLiteral(" LEFT JOIN BEIM_TRADEUNIT B ON B.IDX = A.%1").arg(L(t->counterpart));
    }
    const bool two = t->whOut && t->whIn && qstrcmp(t->whOut, t->whIn) != 0;
    const char* wh = two ? nullptr : t->whOut ? t->whOut : t->whIn;
    if (wh) {
        cols += QStringLiteral(", C.STMNAM AS STMNAME");
        joins += QStringLiteral(" LEFT JOIN DEIM_STM C ON C.IDX = A.%1").arg(L(wh));
    }
    return QStringLiteral("SELECT %1 FROM %2 A%3 WHERE A.IDX = ?1").arg(cols, header, joins);
}

// ---------------------------------------------------------------- save

int mainTableField(DeltaPacket& d) {
    const int found = d.fieldIndex(QStringLiteral("MAINTABLEIDX"));
    if (found >= 0) return found;
    d.fields.push_back(FieldDef{QStringLiteral("MAINTABLEIDX"), FieldType::Integer, 0, false});
    const size_t n = d.fields.size();
    for (DeltaRow& r : d.rows) {
        if (!r.original.empty()) r.original.resize(n);
        if (!r.current.empty()) r.current.resize(n);
        if (!r.changed.empty()) r.changed.resize(n, false);
    }
    return int(n - 1);
}

namespace {

// A stored goods line names its goods with code, GOODSPEC, barcode and unit beside the IDX:
// what a line left empty is taken from the goods (the first unit of its unit list), so that the
// bill shows and prints them when it is opened again.
void fillGoodsIdentity(sqlite3* db, const BillType& t, int64_t bill) {
    const QString lt = lineTable(t);
    const QString goods = L(t.goods);
    const char* const cols[][2] = {{"GoodCode", "g.GOODCODE"},
                                   {"GoodName", "g.GOODNAME"},
                                   {"GoodSpec", "g.GOODSPEC"},
                                   {"TiaoMa", "g.TIAOMA"},
                                   {"GoodUnit",
                                    "(SELECT U.UNIT FROM BEIM_GOODSUB S JOIN BEIM_UNIT U ON U.IDX = S.UNITIDX "
                                    "WHERE S.MAINTABLEIDX = g.IDX ORDER BY S.IDX LIMIT 1)"}};
    for (const auto& c : cols) {
        if (!describedTable(lt).has(c[0])) continue;
        const QString col = L(c[0]);
        Stmt st(db, QStringLiteral("UPDATE %1 SET %2 = (SELECT %3 FROM BEIM_GOODS g WHERE g.IDX = %1.%4) "
                                   "WHERE MAINTABLEIDX = ?1 AND ifnull(%2, '') = '' AND %4 > 0")
                        .arg(lt, col, QLatin1String(c[1]), goods));
        st.bind(1, bill);
        st.step();
    }
}

// A copy of a delta whose fields named in `blocked` are never written.
DeltaPacket withoutFields(const DeltaPacket& d, const QStringList& blocked) {
    DeltaPacket out = d;
    for (int i = 0; i < out.fields.size(); ++i) {
        if (!blocked.contains(out.fields[i].name.toUpper())) continue;
        for (DeltaRow& r : out.rows) {
            if (r.kind != ChangeKind::Modify) continue;
            if (r.changed.size() < size_t(out.fields.size())) {
                r.changed.resize(size_t(out.fields.size()));
                for (size_t k = 0; k < r.changed.size(); ++k)
                    r.changed[k] = k >= r.original.size() || k >= r.current.size() || !(r.original[k] == r.current[k]);
            }
            r.changed[size_t(i)] = false;
        }
        for (DeltaRow& r : out.rows)
            if (r.kind == ChangeKind::Insert && size_t(i) < r.current.size()) r.current[size_t(i)] = Variant();
    }
    return out;
}

// Whether a modify row changes any field (as the resolver reads it: the row's changed flags, else the
// fields whose value differs from the original).
bool changesAny(const DeltaPacket& d, const DeltaRow& r) {
    for (size_t k = 0; k < size_t(d.fields.size()); ++k) {
        const bool changed = k < r.changed.size() ? bool(r.changed[k]) : k >= r.original.size() || k >= r.current.size() || !(r.original[k] == r.current[k]);
        if (changed) return true;
    }
    return false;
}

const DeltaPacket* deltaOf(const Variant& v) {
    const DeltaPacket* d = v.delta();
    return d && !d->rows.empty() ? d : nullptr;
}

// The statements that keep a bill type's header totals (the catalogue's `totals`): the sum of the lines'
// columns and the update of the header's, composed once per type of the bill types' table.
struct LineTotalsSql {
    QString sum, update;
    QList<const bills::LineTotal*> totals;
    // Per total: a figure of money (a sum of a money column, FigureKind.h; one held to the cent; the
    // amount a goods bill books on a partner's ledger), kept as the books keep it: the stored lines
    // summed and rounded to the cent once (billMoney).
    QList<bool> money;
};

const LineTotalsSql* lineTotalsSql(const BillType& t) {
    static const QHash<const BillType*, LineTotalsSql> all = [] {
        QHash<const BillType*, LineTotalsSql> out;
        int n = 0;
        const BillType* types = billTypes(&n);
        for (const BillType* type = types; type != types + n; ++type) {
            const bills::BillKind* k = bills::billKind(type->type);
            if (!k || !type->lines) continue;
            LineTotalsSql s;
            QString cols, sets;
            for (const bills::LineTotal& total : k->totals) {
                if (!total.header || !describedTable(headerTable(*type)).has(total.header)) continue;
                s.totals << &total;
                s.money << (total.places == 2 || figureKindOfField(QString::fromLatin1(total.line)) == FigureKind::Money ||
                            (type->money != MoneyEffect::None && type->amount && qstricmp(total.line, type->amount) == 0));
                cols += (cols.isEmpty() ? QString() : QStringLiteral(", ")) + L(total.line);
                sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("%1 = ?%2").arg(L(total.header)).arg(s.totals.size() + 1);
            }
            if (s.totals.isEmpty()) continue;
            s.sum = QStringLiteral("SELECT %1 FROM %2 WHERE MAINTABLEIDX = ?1").arg(cols, lineTable(*type));
            s.update = QStringLiteral("UPDATE %1 SET %2 WHERE IDX = ?1").arg(headerTable(*type), sets);
            out.insert(type, s);
        }
        return out;
    }();
    const auto it = all.constFind(&t);
    return it == all.constEnd() ? nullptr : &it.value();
}

}  // namespace

// The header totals that are sums of the lines, from the lines as stored now: every save writes them, so
// that a header never keeps totals of lines another save changed since. A total of money is the figure the
// bill books (the lines' stored amounts summed, rounded to the cent once: billMoney without a rebate, the
// rebate being a column of its own); the others (quantities) carry each line to four places, as the
// windows' footers do. Its two statements stay prepared on the writer connection from save to save (WriteQueue::statements).
void keepLineTotals(sqlite3* db, const BillType& t, int64_t bill) {
    const LineTotalsSql* q = lineTotalsSql(t);
    if (!q) return;
    StmtCache own(db);
    StmtCache* kept = WriteQueue::statements(db);
    StmtCache& cache = kept ? *kept : own;
    std::vector<double> sums(size_t(q->totals.size()), 0.0);
    {
        Stmt& st = cache(q->sum);
        const ResetOnExit done{st.get()};
        st.bind(1, bill);
        while (st.step())
            for (size_t i = 0; i < sums.size(); ++i) sums[i] += q->money[int(i)] ? st.real(int(i)) : roundTo(st.real(int(i)), 4);
    }
    Stmt& up = cache(q->update);
    const ResetOnExit done{up.get()};
    up.bind(1, bill);
    for (size_t i = 0; i < sums.size(); ++i) up.bind(int(i) + 2, q->money[int(i)] ? billMoney(sums[i], 0.0) : roundTo(sums[i], q->totals[int(i)]->places));
    up.step();
}

bool writeLineCost(StmtCache& sql, const BillType& t, int64_t line, int inout, double price, double amount) {
    if (line <= 0) return false;
    // The two statements of a bill type, composed once per thread (a re-costing writes through every
    // move it books again).
    struct Texts {
        QString cost, line;
    };
    thread_local QHash<int, Texts> composed;
    auto it = composed.constFind(t.type);
    if (it == composed.cend()) {
        const CostLineColumns& c = t.costLine;
        Texts x;
        if (t.costColumn) x.cost = QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE IDX = ?2").arg(lineTable(t), L(t.costColumn));
        if (c.price)
            x.line = QStringLiteral("UPDATE %1 SET %2 = ?1, %3 = ?1 * (CASE WHEN coalesce(%4, 0) > 0 THEN %4 ELSE 1 END), %5 = ?2 WHERE IDX = ?3")
                         .arg(lineTable(t), L(c.price), L(c.billPrice), L(c.rate), L(c.amount));
        it = composed.insert(t.type, x);
    }
    if (!it->cost.isEmpty()) {
        Stmt& up = sql(it->cost);
        up.bind(1, price).bind(2, line);
        up.step();
    }
    if (it->line.isEmpty() || (t.effect == StockEffect::Transfer && inout != 2)) return false;
    Stmt& up = sql(it->line);
    up.bind(1, price).bind(2, amount).bind(3, line);
    up.step();
    return true;
}

namespace {

// Refuses edits of a bill that is audited, void or stopped (whatever its month).
bool editable(sqlite3* db, const BillType& t, int64_t idx, QString* error) {
    bool found = false;
    const Row h = loadHeader(db, t, idx, &found);
    if (!found || (t.shared && h.id("BILLTYPEIDX") != t.type)) return *error = QStringLiteral("单据不存在"), false;
    if (truthy(h.get("AUDIT"))) return *error = QStringLiteral("单据已审核，不能修改！"), false;
    if (truthy(h.get("ISCANCLE"))) return *error = QStringLiteral("单据已作废，不能修改！"), false;
    if (stopped(t, h)) return *error = QStringLiteral("订单已终止，不能修改！"), false;
    // A closed month keeps an unaudited bill open to changes: it touches no books until its audit, which
    // the closed month refuses (checkPeriod).
    return true;
}

bool numberTaken(sqlite3* db, const BillType& t, const QString& number, int64_t self) {
    return exists(db, QStringLiteral("SELECT 1 FROM %1 WHERE BILLNUMBER = ?1 AND IDX <> ?2 LIMIT 1").arg(headerTable(t)), number, self);
}

// Gives the bill the next number of its day when it has none, holds another bill's, or its day moved.
void settleNumber(sqlite3* db, const BillType& t, int64_t idx, const QDate& oldDay) {
    bool found = false;
    const Row h = loadHeader(db, t, idx, &found);
    if (!found) return;
    const QDate day = billDayOf(h.get("BILLDATE"));
    const QString number = h.text("BILLNUMBER").trimmed();
    const bool moved = oldDay.isValid() && day.isValid() && day != oldDay;
    if (!number.isEmpty() && !moved && !numberTaken(db, t, number, idx)) {
        // A number of the day's series that was only proposed is consumed here, so that nobody takes
        // it again.
        const QString pfx = billPrefix(t.type);
        if (day.isValid() && number.size() == pfx.size() + 12 && number.startsWith(pfx, Qt::CaseInsensitive) &&
            number.mid(pfx.size(), 8) == day.toString(QStringLiteral("yyyyMMdd"))) {
            bool ok = false;
            const int n = number.right(4).toInt(&ok);
            const QString dte = day.toString(QStringLiteral("yyyy-MM-dd"));
            if (ok) {
                Stmt st(db, QStringLiteral("SELECT max(idxval) FROM stm_idx WHERE pfx = ?1 AND dte = ?2"));
                st.bind(1, pfx).bind(2, dte);
                const bool known = st.step() && !st.isNull(0);
                if (!known) {
                    exec(db, QStringLiteral("INSERT INTO stm_idx (pfx, dte, idxval) VALUES (?1, ?2, ?3)"), pfx, dte, int64_t(n));
                } else if (st.int64(0) < n) {
                    exec(db, QStringLiteral("UPDATE stm_idx SET idxval = ?1 WHERE pfx = ?2 AND dte = ?3"), int64_t(n), pfx, dte);
                }
            }
        }
        return;
    }
    QString fresh;
    do fresh = billCode(db, t.type, day.isValid() ? day : QDate::currentDate(), true);
    while (numberTaken(db, t, fresh, idx));
    setHeader(db, t, idx, {{"BILLNUMBER", Variant(fresh)}});
}

// ---------------------------------------------------------------- money bills: save

// The settled bill a settled row names: its type and IDX among the types the money bill settles, or
// an advance of the money bill's own type, of the money bill's partner.
bool resolveSettled(sqlite3* db, const MoneyBill& m, const QString& number, int64_t partner, int* type, int64_t* idx) {
    for (int st : m.settles) {
        const BillType* s = billType(st);
        if (!s || !s->counterpart) continue;
        Stmt q(db, QStringLiteral("SELECT IDX FROM %1 WHERE BILLNUMBER = ?1 AND %2 = ?2").arg(L(s->header), L(s->counterpart)));
        q.bind(1, number).bind(2, partner);
        if (q.step()) {
            *type = st;
            *idx = q.int64(0);
            return true;
        }
    }
    const BillType* own = m.advance ? moneyBillOwner(m) : nullptr;
    if (!own) return false;
    Stmt q(db, QStringLiteral("SELECT IDX FROM %1 WHERE BILLNUMBER = ?1 AND %2 = ?2 AND %3 <> 0").arg(L(own->header), L(m.partner), L(m.advance)));
    q.bind(1, number).bind(2, partner);
    if (!q.step()) return false;
    *type = own->type;
    *idx = q.int64(0);
    return true;
}

// Checks the settled rows of a money bill against the open amounts of their bills (rounded to the
// cent), and the settled total against the bill's amount. `refresh` writes the open amount seen now
// into SHOUDPAYMONEY and LEAVEMONEY (the save); the audit only checks.
bool checkSettled(sqlite3* db, const BillType& t, int64_t bill, int64_t partner, double amount, bool refresh, QString* error) {
    const MoneyBill& m = *t.cash;
    if (!m.settled) return true;
    const QString table = L(m.settled), col = L(m.settledAmount);
    const auto rows = readRows(db, QStringLiteral("SELECT IDX, BILLNUMBER, %1 AS AMT FROM %2 WHERE MAINTABLEIDX = ?1 ORDER BY IDX").arg(col, table), bill);
    if (rows.empty()) return true;
    QHash<QString, double> taken;  // per settled bill: what this bill takes
    double total = 0;
    for (const Row& r : rows) {
        int type = 0;
        int64_t idx = 0;
        const QString number = r.text("BILLNUMBER").trimmed();
        if (!resolveSettled(db, m, number, partner, &type, &idx)) return *error = QStringLiteral("结算单据%1不存在或不属于该单位！").arg(number), false;
        const double amt = roundMoney(r.num("AMT"));
        const double open = roundMoney(openAmount(db, m, type, idx, bill));
        const QString key = QString::number(type) + QLatin1Char('|') + QString::number(idx);
        const double sum = roundMoney(taken.value(key) + amt);
        taken.insert(key, sum);
        total = roundMoney(total + amt);
        if (std::fabs(sum) > std::fabs(open) + kEps || (sum > 0 && open < 0) || (sum < 0 && open > 0))
            return *error = QStringLiteral("结算金额不可大于单据金额!"), false;
        if (refresh) {
            Stmt up(db, QStringLiteral("UPDATE %1 SET SETTLEBILLTYPE = ?1, SETTLEBILLIDX = ?2, SHOUDPAYMONEY = ?3, LEAVEMONEY = ?4, tradeunitidx = ?5 "
                                       "WHERE IDX = ?6")
                            .arg(table));
            up.bind(1, int64_t(type)).bind(2, idx).bind(3, open).bind(4, roundMoney(open - amt)).bind(5, partner).bind(6, r.id("IDX"));
            up.step();
        }
    }
    if (std::fabs(total - roundMoney(amount)) > kEps) return *error = QStringLiteral("金额不一致!"), false;
    return true;
}

// What the server writes after a money bill's deltas (its amount from its lines comes before, with the
// totals of every bill: keepLineTotals): its type flags and the checked settled rows.
bool finishMoneySave(sqlite3* db, const BillType& t, int64_t bill, QString* error) {
    const MoneyBill& m = *t.cash;
    if (m.isAdd >= 0) setHeader(db, t, bill, {{"ISADD", Variant(int64_t(m.isAdd))}});
    if (m.oprate > 0) setHeader(db, t, bill, {{"OPRATEID", Variant(int64_t(m.oprate))}});
    bool found = false;
    const Row h = loadHeader(db, t, bill, &found);
    if (!found) return true;  // deleted
    if (t.cash->account == AccountFrom::Transfer && h.id(m.accountColumn) > 0 && h.id(m.accountColumn) == h.id(m.accountIn))
        return *error = QStringLiteral("付款账户和收款账户不能相同！"), false;
    return checkSettled(db, t, bill, m.partner ? h.id(m.partner) : 0, h.num("SUMMONEY"), true, error);
}

// After a goods bill's save, the links its stored lines carry: the lines they quote (those the caller
// wrote now must be ones he may see; every one of the line's goods and the bill's partner) and the
// batches they name (of the line's goods). The audit asks again, with the quantities.
bool linksAllowed(sqlite3* db, UserScope& scope, const BillType& t, int64_t bill, const DeltaPacket* lines, QString* error) {
    QSet<int64_t> written;
    if (lines && t.quote.lineColumn) {
        const QString field = L(t.quote.lineColumn);
        for (const DeltaRow& r : lines->rows) {
            if (r.kind == ChangeKind::Delete || (r.kind == ChangeKind::Modify && !lists::changes(*lines, r, field))) continue;
            const int64_t link = lists::valueAfter(*lines, r, field).toInt64();
            if (link > 0) written.insert(link);
        }
    }
    bool found = false;
    const Row h = loadHeader(db, t, bill, &found);
    if (!found) return true;
    const std::vector<Row> stored = loadLines(db, t, bill, true);
    return quotesAllowed(db, scope, t, h, stored, &written, false, error) && batchesAllowed(db, scope, t, h, stored, false, error);
}

}  // namespace

bool saveBill(sqlite3* db, const Identity& who, int type, const Variant& headerV, const Variant& linesV, int64_t* idx, QString* error,
              const Variant& settledV) {
    const BillType* t = billType(type);
    if (!t || (!t->goods && !t->cash)) return *error = QStringLiteral("未知的单据类型：%1").arg(type), false;
    const DeltaPacket* header = deltaOf(headerV);
    const DeltaPacket* lines = deltaOf(linesV);
    const DeltaPacket* settled = t->cash && t->cash->settled ? deltaOf(settledV) : nullptr;
    if (lines && !t->lines) return *error = QStringLiteral("该单据没有明细"), false;
    if (!header && !lines && !settled) return true;  // nothing changed
    // Every figure is a finite, bounded number before anything is written (Figures.h).
    if (header && !checkDeltaFigures(db, headerTable(*t), *header, true, QString(), error)) return false;
    if (lines && !checkDeltaFigures(db, lineTable(*t), *lines, false, QString(), error)) return false;
    if (settled && !checkDeltaFigures(db, L(t->cash->settled), *settled, false, QStringLiteral("结算明细"), error)) return false;
    // What is written of them is as the books keep it: money at its cents, prices at their places
    // (figuresAsKept); the header totals the save computes from the lines are at the cent too
    // (keepLineTotals).
    DeltaPacket headerKept, linesKept, settledKept;
    if (header) header = &(headerKept = figuresAsKept(headerTable(*t), *header));
    if (lines) lines = &(linesKept = figuresAsKept(lineTable(*t), *lines));
    if (settled) settled = &(settledKept = figuresAsKept(L(t->cash->settled), *settled));
    QStringList serverOwned = {QStringLiteral("IDX"),       QStringLiteral("AUDIT"),      QStringLiteral("ISCANCLE"),    QStringLiteral("ISHONGCHONG"),
                               QStringLiteral("HCIDX"),     QStringLiteral("AUDITMANID"), QStringLiteral("AUDITMAN"),    QStringLiteral("AUDITDATE"),
                               QStringLiteral("BILLMANID"), QStringLiteral("BILLMAN"),    QStringLiteral("BILLTYPEIDX"), QStringLiteral("ISSTOP"),
                               QStringLiteral("MEMO")};
    // The header totals that sum the lines are the server's too (keepLineTotals).
    if (const bills::BillKind* k = bills::billKind(type))
        for (const bills::LineTotal& total : k->totals)
            if (total.header) serverOwned << L(total.header).toUpper();
    // The scope: every partner, warehouse, goods and money account the deltas leave on the bill is
    // granted; a stored bill is changed only when the user may see it (UserScope).
    UserScope scope(db, who);
    if (!scope.deltasInScope(*t, header, lines, error)) return false;
    const bool mayAdd = userHasRight(db, who.userIdx, type, 2);
    const bool mayEdit = mayAdd || userHasRight(db, who.userIdx, type, 4);
    int64_t bill = *idx;
    QDate oldDay;
    bool inserted = false;
    // A header change left with nothing the server takes from it (the window posts its header whenever
    // the line totals move) is no change of the header: the save is one of the lines.
    if (header && header->rows.size() == 1 && header->rows.front().kind == ChangeKind::Modify) {
        const DeltaPacket own = withoutFields(*header, serverOwned);
        if (!changesAny(own, own.rows.front())) {
            bill = lists::originalIdx(*header, header->rows.front());
            header = nullptr;
        }
    }
    if (header) {
        if (header->rows.size() != 1) return *error = QStringLiteral("单据表头只能有一行"), false;
        const DeltaRow& r = header->rows.front();
        const int fIdx = header->fieldIndex(QStringLiteral("IDX"));
        if (r.kind == ChangeKind::Insert) {
            if (!mayAdd) return *error = QStringLiteral("您没有新增该单据的权限！"), false;
            DeltaPacket clean = withoutFields(*header, serverOwned);
            // A number that another bill of the type holds is not stored: the bill takes the next one.
            const int fNo = clean.fieldIndex(QStringLiteral("BILLNUMBER"));
            if (fNo >= 0 && size_t(fNo) < r.current.size() && !r.current[size_t(fNo)].isNull() &&
                numberTaken(db, *t, r.current[size_t(fNo)].toString().trimmed(), -1))
                clean.rows.front().current[size_t(fNo)] = Variant();
            const auto keys = applyDelta(db, headerTable(*t), clean, who.userName);
            bill = keys.front();
            inserted = true;
            setHeader(db, *t, bill,
                      {{"BILLTYPEIDX", Variant(int64_t(type))},
                       {"AUDIT", Variant(int64_t(0))},
                       {"ISCANCLE", Variant(int64_t(0))},
                       {"ishongchong", Variant(int64_t(0))},
                       {"hcidx", Variant(int64_t(0))},
                       {"BillManID", Variant(int64_t(who.userIdx))},
                       {"BillMan", Variant(who.userName)},
                       {"AuditManID", Variant()},
                       {"AuditMan", Variant()},
                       {"AuditDate", Variant()}});
            if (t->stopColumn) setHeader(db, *t, bill, {{t->stopColumn, Variant(int64_t(0))}});
            bool found = false;
            if (!billDayOf(loadHeader(db, *t, bill, &found).get("BILLDATE")).isValid()) return *error = QStringLiteral("单据日期不能为空"), false;
        } else {
            if (!mayEdit) return *error = QStringLiteral("您没有修改该单据的权限！"), false;
            const VariantList& orig = r.original.empty() ? r.current : r.original;
            if (fIdx < 0 || size_t(fIdx) >= orig.size() || orig[size_t(fIdx)].isNull()) return *error = QStringLiteral("修改的记录没有 IDX"), false;
            bill = orig[size_t(fIdx)].toInt64();
            if (!scope.billInScope(*t, bill, error)) return false;
            if (!editable(db, *t, bill, error)) return false;
            bool found = false;
            oldDay = billDayOf(loadHeader(db, *t, bill, &found).get("BILLDATE"));
            if (r.kind == ChangeKind::Delete) {
                for (const char* sub : {t->lines, t->cash ? t->cash->settled : nullptr}) {
                    if (!sub) continue;
                    exec(db, QStringLiteral("DELETE FROM %1 WHERE MAINTABLEIDX = ?1").arg(L(sub)), bill);
                }
                applyDelta(db, headerTable(*t), *header, who.userName);
                *idx = bill;
                return true;
            }
            applyDelta(db, headerTable(*t), withoutFields(*header, serverOwned), who.userName);
        }
    } else {
        if (bill <= 0) return *error = QStringLiteral("没有单据表头"), false;
        if (!mayEdit) return *error = QStringLiteral("您没有修改该单据的权限！"), false;
        if (!scope.billInScope(*t, bill, error)) return false;
        if (!editable(db, *t, bill, error)) return false;
    }
    auto saveSub = [&](const DeltaPacket* delta, const QString& lt, const char* key) -> bool {
        DeltaPacket d = withoutFields(*delta, {QStringLiteral("IDX"), QStringLiteral("MAINTABLEIDX")});
        const int fMain = mainTableField(d);
        const int fIdx = d.fieldIndex(QStringLiteral("IDX"));
        const int fGoods = d.fieldIndex(L(key));
        std::vector<DeltaRow> kept;
        for (DeltaRow& r : d.rows) {
            if (r.kind == ChangeKind::Insert) {
                // A blank line (no goods, account, item or settled bill) is not stored.
                if (fGoods >= 0 && (size_t(fGoods) >= r.current.size() || r.current[size_t(fGoods)].isNull() ||
                                    (d.fields[size_t(fGoods)].type != FieldType::String && d.fields[size_t(fGoods)].type != FieldType::WideString &&
                                     r.current[size_t(fGoods)].toInt64() < 1) ||
                                    r.current[size_t(fGoods)].toString().trimmed().isEmpty()))
                    continue;
                r.current[size_t(fMain)] = Variant(bill);
            } else {
                const VariantList& orig = r.original.empty() ? r.current : r.original;
                if (fIdx < 0 || size_t(fIdx) >= orig.size()) return *error = QStringLiteral("修改的记录没有 IDX"), false;
                Stmt st(db, QStringLiteral("SELECT MAINTABLEIDX FROM %1 WHERE IDX = ?1").arg(lt));
                st.bind(1, orig[size_t(fIdx)].toInt64());
                if (!st.step()) return *error = staleRowText(r.kind, true), false;  // deleted by another user since it was loaded
                if (st.int64(0) != bill) return *error = QStringLiteral("明细记录不属于该单据"), false;
            }
            kept.push_back(std::move(r));
        }
        d.rows = std::move(kept);
        if (!d.rows.empty()) applyDelta(db, lt, d, who.userName);
        return true;
    };
    if (lines && !saveSub(lines, lineTable(*t), t->goods ? t->goods : t->cash->lineKey)) return false;
    if (lines && t->goods) fillGoodsIdentity(db, *t, bill);
    if (lines && t->goods && !checkLineFigures(db, *t, bill, error)) return false;
    if (t->goods && !checkKeptQuantities(db, *t, bill, error)) return false;
    // Each line's amounts are its quantity at its price and discount (BillType::amounts).
    if (lines && t->goods && !checkLineAmounts(db, *t, bill, scope.seesCosts(), error)) return false;
    keepLineTotals(db, *t, bill);
    if (t->goods && !linksAllowed(db, scope, *t, bill, lines, error)) return false;
    if (settled && !saveSub(settled, L(t->cash->settled), "BILLNUMBER")) return false;
    if (inserted || header) settleNumber(db, *t, bill, oldDay);
    if (t->cash && !finishMoneySave(db, *t, bill, error)) return false;
    *idx = bill;
    return true;
}

// ---------------------------------------------------------------- audit

namespace {

// The moves of a bill's lines; false with the refusal when a line cannot move as it stands (a cost
// typed for a returned line beyond what the books know of its goods, a returned batch that is not there).
// `pricesSeen`: the caller may see the bill's prices (a price he could not see is not his to set as a
// cost, nor as the spread of a kit's cost).
bool movesOf(sqlite3* db, Poster& p, const BillType& t, const Row& h, const std::vector<Row>& lines, const QHash<int64_t, double>& costs, bool pricesSeen,
             std::vector<Move>* result, QString* error) {
    std::vector<Move>& moves = *result;
    const int64_t out = t.whOut ? h.id(t.whOut) : 0;
    const int64_t in = t.whIn ? h.id(t.whIn) : 0;
    auto lineMove = [&](const Row& l, int64_t stm, int inout) {
        Move m;
        m.goods = l.id(t.goods);
        m.stm = stm;
        m.inout = inout;
        m.qty = l.num(t.qty);
        m.batchId = l.id(t.batchId);
        m.batchCode = l.text(t.batchCode);
        m.line = l.id("IDX");
        return m;
    };
    for (const Row& l : lines) {
        if (l.id(t.goods) <= 0 || std::fabs(l.num(t.qty)) < kEps) {
            if (t.effect != StockEffect::Count && t.effect != StockEffect::Revalue) continue;
            if (l.id(t.goods) <= 0) continue;
        }
        switch (t.effect) {
            case StockEffect::In: {
                Move m = lineMove(l, in, 1);
                m.price = l.num(t.price);
                m.rule = CostRule::Own;
                // Goods costed by batch: a purchase or a receipt opens a batch of its own; a return goes
                // back into the batch it names there, at that batch's price (BatchIn).
                bool intoBatch = false;
                if (p.methodOf(m.goods) == kBatchCost) {
                    if (t.batchIn == BatchIn::Opens)
                        m.batchId = 0;
                    else if (!p.returnedBatch(t, l, &m, error))
                        return false;
                    intoBatch = m.batchId > 0;
                }
                if (t.inCost == InCost::HeldCost) {
                    // Material comes back from the workshop at the cost the books hold for it: the
                    // stock's (its batch's), found when the move is applied, so a return never moves the
                    // moving average. Only a line the books cannot cost takes its own price, and only
                    // from a user who may see the bill's prices and within what the books know of the
                    // goods (not counting that price); any other comes back at the current cost.
                    const double typed = m.price;
                    m.rule = CostRule::Running;
                    if (typed > kEps && pricesSeen && !p.holdsCost(m)) {
                        if (roundPrice(typed) > roundPrice(p.returnCostBound(m.goods, 0.0)))
                            return *error = QStringLiteral("第%1行：成本价超出允许范围！").arg(l.id("SNO")), false;
                        m.rule = CostRule::Own;
                    }
                }
                if (t.inCost == InCost::ReturnCost) {
                    // A returned line goes back at a cost the books hold: a quoted line at the cost its
                    // sale line took out (stored there by the sale's audit), any other at the stock's
                    // (apply). Only a line the books cannot cost takes the cost typed for it.
                    m.rule = CostRule::Running;
                    const int64_t link = t.quote.lineColumn ? l.id(t.quote.lineColumn) : 0;
                    const BillType* sold = goodsBillType(t.quote.from);
                    if (link > 0) {
                        if (sold && sold->costColumn) {
                            Stmt st(db, QStringLiteral("SELECT %1 FROM %2 WHERE IDX = ?1").arg(L(sold->costColumn), L(sold->lines)));
                            st.bind(1, link);
                            if (st.step() && !st.isNull(0)) m.facts.quoted = st.real(0), m.rule = CostRule::Quoted;
                        }
                    } else if (!p.holdsCost(m)) {
                        const auto c = costs.find(l.id("IDX"));
                        if (c != costs.end()) {
                            if (roundPrice(c.value()) > roundPrice(p.returnCostBound(m.goods, l.num(t.price))))
                                return *error = QStringLiteral("第%1行：成本价超出允许范围！").arg(l.id("SNO")), false;
                            m.price = c.value(), m.rule = CostRule::Own;
                        }
                    }
                }
                // A batch keeps one price for all it holds: what comes back into it comes at that price.
                if (intoBatch) m.rule = CostRule::Running;
                moves.push_back(m);
                break;
            }
            case StockEffect::Out:
                moves.push_back(lineMove(l, out, 2));
                break;
            case StockEffect::Transfer: {
                Move o = lineMove(l, out, 2);
                moves.push_back(o);
                Move i = lineMove(l, in, 1);
                i.batchId = -1;  // priced and batched from its outgoing half when applied
                i.rule = CostRule::TransferIn;
                moves.push_back(i);
                break;
            }
            case StockEffect::Count: {
                const int64_t goods = l.id(t.goods);
                const bool batch = p.methodOf(goods) == kBatchCost && l.id(t.batchId) > 0;
                double have = 0;
                if (batch)
                    p.batchRow(l.id(t.batchId), goods, in, &have, nullptr);
                else
                    have = p.stockOf(goods, in);
                const double diff = l.num(t.qty) - have;
                exec(db, QStringLiteral("UPDATE %1 SET ACCOUNTNUMBER = ?1, MOREORLESSNUMBER = ?2 WHERE IDX = ?3").arg(lineTable(t)), have, diff, l.id("IDX"));
                if (std::fabs(diff) < kEps) break;
                Move m = lineMove(l, in, diff > 0 ? 1 : 2);
                m.qty = std::fabs(diff);
                if (!batch) m.batchId = 0;
                if (diff > 0 && batch && p.batchClosed(m.batchId))
                    return *error = QStringLiteral("第%1行：批号“%2”的入库单据已红冲，该批号不能再入库！").arg(l.id("SNO")).arg(m.batchCode.trimmed()), false;
                // A surplus of a batch comes in at the batch's price (valueOf, as any move into a batch).
                moves.push_back(m);
                break;
            }
            case StockEffect::Assemble:
                moves.push_back(lineMove(l, out, 2));
                break;
            case StockEffect::Disassemble: {
                // A part opens a batch of its own; its cost is its share of the kit's (shareKitCost),
                // the price typed on its line only a weight of that share.
                Move m = lineMove(l, in, 1);
                m.price = l.num(t.price);
                m.rule = CostRule::KitPart;
                if (p.methodOf(m.goods) == kBatchCost) m.batchId = 0;
                moves.push_back(m);
                break;
            }
            case StockEffect::Revalue:
            case StockEffect::None:
                break;
        }
    }
    // The header's goods of an assembly (in, priced after its components) and a disassembly (out).
    if (t.kit.goods) {
        Move m;
        m.goods = h.id(t.kit.goods);
        m.qty = h.num(t.kit.qty);
        m.batchCode = h.text(t.kit.batchCode);
        m.batchId = h.id(t.kit.batchId);
        m.line = 0;
        if (t.effect == StockEffect::Assemble) {
            m.stm = in;
            m.inout = 1;
            m.batchId = 0;
            m.rule = CostRule::KitIn;
            moves.push_back(m);
        } else {
            m.stm = out;
            m.inout = 2;
            moves.insert(moves.begin(), m);
        }
    }
    // The weights of a disassembly's parts in the kit's cost (InCost::KitShare), read before any move:
    // the amounts typed on the lines (quantity × price), where the caller may see the bill's prices and
    // they add up to more than 0; else the parts' own costs in the receiving warehouse at their
    // quantities; else their quantities. A typed price thus sets only how the kit's cost is spread,
    // never how much comes in.
    if (t.inCost == InCost::KitShare) {
        std::vector<Move*> parts;
        for (Move& m : moves)
            if (m.line > 0) parts.push_back(&m);
        const auto spread = [&](const auto& weightOf, CostRule rule = CostRule::KitPart) {
            double sum = 0;
            for (Move* m : parts) {
                m->share = weightOf(*m);
                if (!std::isfinite(m->share) || m->share < 0) return false;
                sum += m->share;
                m->rule = rule;
            }
            return sum > kEps;
        };
        if (!(pricesSeen && spread([](const Move& m) { return m.qty * m.price; })) &&
            !spread([&](const Move& m) { return m.qty * p.costOf(m.goods, m.stm); }, CostRule::KitPartAtCost) &&
            !spread([](const Move& m) { return m.qty; }, CostRule::KitPartAtCost))
            spread([](const Move&) { return 1.0; }, CostRule::KitPartAtCost);
    }
    return true;
}

}  // namespace

bool auditBill(sqlite3* db, const Settings& s, const Identity& who, const BillType& t, int64_t idx, const Variant& costRows, Outcome* out) {
    bool found = false;
    const Row h = loadHeader(db, t, idx, &found);
    if (!found) return out->error = QStringLiteral("单据不存在"), false;
    if (truthy(h.get("ISCANCLE"))) return out->error = QStringLiteral("单据已作废，不能审核！"), false;
    if (truthy(h.get("AUDIT"))) return out->error = QStringLiteral("单据已审核，不能重复审核！"), false;
    if (stopped(t, h)) return out->error = QStringLiteral("订单已终止，不能审核！"), false;
    const QDate day = billDayOf(h.get("BILLDATE"));
    if (t.periodChecked && !checkPeriod(db, s, day, &out->error, t.openingStock)) return false;
    const std::vector<Row> lines = loadLines(db, t, idx, true);
    // A bill stored before its save held quantities to the books' decimals is held to them here.
    if (!checkKeptQuantities(db, t, idx, &out->error)) return false;
    // The lines it quotes and the batches it names, read as stored, under the caller's scope.
    UserScope scope(db, who);
    if (!quotesAllowed(db, scope, t, h, lines, nullptr, true, &out->error)) return false;
    if (!batchesAllowed(db, scope, t, h, lines, true, &out->error)) return false;
    // A bill of a customer or supplier names one, as its window refuses to save one without, and a
    // production bill its workshop (a key that names no row, a negative one too, the key triggers refuse:
    // store/WriteScope.h). A red reversal does not ask: a bill the upgrade left without one still reverses.
    if (t.counterpartNeeded && h.id(t.counterpart) == 0) return out->error = QString::fromUtf8(t.counterpartNeeded), false;
    if (t.effect != StockEffect::None) {
        if (t.kit.goods) {
            if (h.id(t.kit.goods) <= 0 || h.num(t.kit.qty) <= kEps) return out->error = QStringLiteral("请选择组装/拆卸的货品和数量！"), false;
        } else if (lines.empty()) {
            return out->error = QStringLiteral("货品信息不能为空!"), false;
        }
        if (t.whOut && h.id(t.whOut) <= 0) return out->error = QStringLiteral("请选择仓库！"), false;
        if (t.whIn && t.effect != StockEffect::Revalue && h.id(t.whIn) <= 0) return out->error = QStringLiteral("请选择仓库！"), false;
    }
    const QString date = h.text("BILLDATE");
    Poster p{db, s, t, idx, h.text("BILLNUMBER"), date};
    p.scope = &scope;
    if (t.effect == StockEffect::Transfer || t.effect == StockEffect::Count || t.effect == StockEffect::Revalue) {
        for (const Row& l : lines) {
            if (l.id(t.goods) <= 0) continue;
            if (t.effect == StockEffect::Count && l.num(t.qty) < 0) return out->error = QStringLiteral("盘点数量不能小于0！"), false;
            if (p.methodOf(l.id(t.goods)) == kBatchCost && l.id(t.batchId) <= 0) return out->error = QStringLiteral("请输入批号！"), false;
        }
    }
    p.oper = h.id("OPERID");
    p.trade = t.counterpart && t.tradeUnit ? h.id(t.counterpart) : 0;

    if (t.openFrom) {
        // A bill becomes open to quoting for its whole quantity when it is audited.
        const QString leave = describedTable(lineTable(t)).has("LEAVENUM") ? QStringLiteral(", LEAVENUM = ") + L(t.openFrom) : QString();
        Stmt& up = p.sql(QStringLiteral("UPDATE %1 SET LEAVENUMbill = numbill%2 WHERE MAINTABLEIDX = ?1").arg(lineTable(t), leave));
        up.bind(1, idx);
        up.step();
    }
    if (t.effect == StockEffect::Revalue) {
        const int64_t stm = t.whIn ? h.id(t.whIn) : 0;
        if (s.perWarehouse && stm <= 0) return out->error = QStringLiteral("请选择仓库！"), false;
        for (const Row& l : lines)
            if (l.id(t.goods) > 0) p.revalue(l.id(t.goods), stm, l.num(t.price), l.id(t.batchId), l.id("IDX"));
    } else if (t.effect != StockEffect::None) {
        QHash<int64_t, double> typed;
        if (t.inCost == InCost::ReturnCost && !returnCosts(costRows, t, lines, &typed, &out->error)) return false;
        std::vector<Move> moves;
        const bool pricesSeen = (t.inCost == InCost::HeldCost || t.inCost == InCost::KitShare) && billPricesSeen(db, who, t.type);
        if (!movesOf(db, p, t, h, lines, typed, pricesSeen, &moves, &out->error)) return false;
        for (const Move& m : moves)
            if (m.delta() < 0 && p.methodOf(m.goods) == kBatchCost && m.batchId <= 0) return out->error = QStringLiteral("请输入批号！"), false;
        if (p.shortages(moves, &out->rows, !s.allowNegative, true)) return out->shortage = true, false;
        double componentCost = 0;
        bool linesCosted = false;  // a line priced at the cost took what its move booked
        for (size_t i = 0; i < moves.size(); ++i) {
            Move& m = moves[i];
            if (t.effect == StockEffect::Transfer && m.inout == 1 && i > 0) {
                const Move& o = moves[i - 1];
                m.facts.sender = {o.amount, o.price};
                m.batchId = 0;
                m.batchCode = o.batchCode;
            }
            if (t.effect == StockEffect::Assemble && m.line == 0 && m.inout == 1) m.facts.parts = componentCost;
            p.apply(m);
            if (t.effect == StockEffect::Assemble && m.inout == 2) {
                componentCost += m.amount;
                Stmt& up = p.sql(QStringLiteral("UPDATE %1 SET %2 = ?1, %3 = ?2 WHERE IDX = ?3").arg(lineTable(t), L(t.kit.price), L(t.kit.amount)));
                up.bind(1, m.price).bind(2, m.amount).bind(3, m.line);
                up.step();
            }
            if (t.effect == StockEffect::Assemble && m.line == 0)
                setHeader(db, t, idx, {{t.kit.price, Variant(m.price)}, {t.kit.amount, Variant(roundMoney(componentCost))}});
            // A disassembly: the kit left at its cost, which its parts now share; the bill keeps what it
            // booked, the kit's cost on the header and each part's on its line.
            if (t.inCost == InCost::KitShare && m.line == 0) {
                shareKitCost(moves, m.amount);
                setHeader(db, t, idx, {{t.kit.price, Variant(m.price)}, {t.kit.amount, Variant(m.amount)}});
            }
            if (t.inCost == InCost::KitShare && m.line > 0) {
                Stmt& up = p.sql(QStringLiteral("UPDATE %1 SET %2 = ?1, %3 = ?2 WHERE IDX = ?3").arg(lineTable(t), L(t.kit.price), L(t.kit.amount)));
                up.bind(1, m.price).bind(2, m.amount).bind(3, m.line);
                up.step();
            }
            if (writeLineCost(p.sql, t, m.line, m.inout, m.price, m.amount)) linesCosted = true;
            if (m.line > 0 && m.inout == 1 && t.effect != StockEffect::Transfer && t.effect != StockEffect::Count && m.batchId > 0 && t.batchId) {
                Stmt& up = p.sql(QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE IDX = ?2").arg(lineTable(t), L(t.batchId)));
                up.bind(1, m.batchId).bind(2, m.line);
                up.step();
            }
            if (t.effect == StockEffect::Assemble && m.line == 0 && m.batchId > 0) setHeader(db, t, idx, {{t.kit.batchId, Variant(m.batchId)}});
        }
        if (!p.fillBelow(&out->error)) return false;
        if (linesCosted) keepLineTotals(db, t, idx);
        lowerQuoted(db, t, lines);
        postMoney(db, t, h, lines, date);
        // A sale keeps its cost, sales value (what it books) and gross profit on its header.
        if (t.profit.profit && describedTable(headerTable(t)).has(t.profit.profit)) {
            double costTotal = 0, sold = 0;
            for (const Move& m : moves) costTotal += m.amount;
            for (const Row& l : lines) sold += l.num(t.amount);
            costTotal = roundMoney(costTotal);
            sold = billMoney(sold, t.favour ? h.num(t.favour) : 0.0);
            const double profit = roundMoney(sold - costTotal);
            setHeader(db, t, idx,
                      {{t.profit.cost, Variant(costTotal)},
                       {t.profit.sold, Variant(sold)},
                       {t.profit.profit, Variant(profit)},
                       {t.profit.rate, Variant(std::fabs(sold) > kEps ? roundTo(profit / sold * 100, 2) : 0.0)}});
        }
    }
    setHeader(db, t, idx,
              {{"AUDIT", Variant(int64_t(1))},
               {"AuditManID", Variant(int64_t(who.userIdx))},
               {"AuditMan", Variant(who.userName)},
               {"AuditDate", Variant(nowText())}});
    return true;
}

// ---------------------------------------------------------------- red reversal

bool negatedOnReversal(const QString& upperName, bool header) {
    if (header && upperName == QLatin1String("COSTPRICE")) return true;  // the header's cost total
    static const QStringList names = {QStringLiteral("NUMBER"),       QStringLiteral("NUMBILL"),        QStringLiteral("NUM"),
                                      QStringLiteral("AFAGIOPRICE"),  QStringLiteral("AFDISCOUTPRICE"), QStringLiteral("SELLPRICE"),
                                      QStringLiteral("GROSSPROFIT"),  QStringLiteral("SHOULDPAYSUM"),   QStringLiteral("HAVEPAYSUM"),
                                      QStringLiteral("ACTUALNUMBER"), QStringLiteral("ACCOUNTNUMBER"),  QStringLiteral("MOREORLESSNUMBER")};
    return upperName.contains(QLatin1String("MONEY")) || upperName.contains(QLatin1String("MOMEY")) || names.contains(upperName);
}

namespace {

// Copies a row of `table` into a new row with a new key; the columns in `set` take the given values and
// the quantity and amount columns are negated.
int64_t copyRow(sqlite3* db, const QString& table, const Row& src, const QHash<QString, Variant>& set, bool header) {
    const int64_t key = takeKeys(db, table);
    QString names, marks;
    std::vector<Variant> vals;
    const QHash<QString, QString>& columns = describedTable(table).names;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it) {
        const QString up = it.key();
        Variant v;
        if (up == QLatin1String("IDX"))
            v = Variant(key);
        else if (set.contains(up))
            v = set.value(up);
        else {
            v = src.v.value(up);
            if (negatedOnReversal(up, header) && (v.kind() == VariantKind::Double || v.kind() == VariantKind::Int64)) v = Variant(-v.toDouble());
        }
        if (v.isNull()) continue;
        if (!names.isEmpty()) {
            names += QLatin1Char(',');
            marks += QLatin1Char(',');
        }
        names += it.value();
        marks += QStringLiteral("?");
        vals.push_back(v);
    }
    Stmt st(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names, marks));
    for (size_t i = 0; i < vals.size(); ++i) bindVariant(st.get(), int(i + 1), vals[i]);
    st.step();
    return key;
}

// The header of the reversing bill of `h` (bill `idx`): a copy dated `day` under a new number, audited by
// the reverser, pointing at the original. Answers its IDX; `number` is its bill number.
int64_t writeReversingHeader(sqlite3* db, const BillType& t, const Identity& who, const Row& h, int64_t idx, const QDate& day, QString* number) {
    *number = billCode(db, t.type, day, true);
    QHash<QString, Variant> hset;
    hset.insert(QStringLiteral("BILLNUMBER"), Variant(*number));
    hset.insert(QStringLiteral("BILLDATE"), Variant(day.toString(QStringLiteral("yyyy-MM-dd"))));
    hset.insert(QStringLiteral("AUDIT"), Variant(int64_t(1)));
    hset.insert(QStringLiteral("ISCANCLE"), Variant(int64_t(0)));
    hset.insert(QStringLiteral("ISHONGCHONG"), Variant(int64_t(2)));
    hset.insert(QStringLiteral("HCIDX"), Variant(idx));
    hset.insert(QStringLiteral("MEMO"), Variant(QStringLiteral("红冲单，原单：") + h.text("BILLNUMBER")));
    hset.insert(QStringLiteral("BILLMANID"), Variant(int64_t(who.userIdx)));
    hset.insert(QStringLiteral("BILLMAN"), Variant(who.userName));
    hset.insert(QStringLiteral("AUDITMANID"), Variant(int64_t(who.userIdx)));
    hset.insert(QStringLiteral("AUDITMAN"), Variant(who.userName));
    hset.insert(QStringLiteral("AUDITDATE"), Variant(nowText()));
    hset.insert(QStringLiteral("BUILDPSN"), Variant(who.userName));
    hset.insert(QStringLiteral("BUILDATE"), Variant(nowText()));
    hset.insert(QStringLiteral("UPDATEPSN"), Variant());
    hset.insert(QStringLiteral("UPDATEDAY"), Variant());
    hset.insert(QStringLiteral("UPDATEDEGREE"), Variant(int64_t(0)));
    return copyRow(db, headerTable(t), h, hset, true);
}

}  // namespace

bool reverseBill(sqlite3* db, const Settings& s, const Identity& who, const BillType& t, int64_t idx, const QDate& today, Outcome* out) {
    if (!t.reversible) return out->error = QStringLiteral("%1不能红冲！").arg(QString::fromUtf8(t.caption)), false;
    bool found = false;
    const Row h = loadHeader(db, t, idx, &found);
    if (!found) return out->error = QStringLiteral("单据不存在"), false;
    if (!truthy(h.get("AUDIT"))) return out->error = QStringLiteral("单据未审核，不能红冲！"), false;
    const int64_t hc = h.id("ISHONGCHONG");
    if (hc == 1) return out->error = QStringLiteral("单据已红冲，不能再次红冲！"), false;
    if (hc == 2) return out->error = QStringLiteral("红冲单不能红冲！"), false;
    if (stopped(t, h)) return out->error = QStringLiteral("订单已终止，不能红冲！"), false;
    const QDate billDay = billDayOf(h.get("BILLDATE"));
    const QDate day = billDay.isValid() && billDay > today ? billDay : today;
    if (t.periodChecked && !checkPeriod(db, s, day, &out->error, t.openingStock)) return false;
    // A bill of a closed month stays in that month's books: undoing it would change them. Only a stock
    // transfer may be reversed there: its goods go back by a transfer of today, which changes no closed
    // figure.
    const bool ofClosedMonth = t.effect != StockEffect::None && inClosedMonth(db, billDay);
    if (ofClosedMonth && t.effect != StockEffect::Transfer)
        return out->error = QStringLiteral("单据所在的%1年%2月已月结，红冲将改变已月结的数据，不能红冲！").arg(billDay.year()).arg(billDay.month()), false;
    const std::vector<Row> lines = loadLines(db, t, idx);
    // An order whose lines were drawn on cannot be reversed.
    if (t.effect == StockEffect::None && describedTable(lineTable(t)).has("LEAVENUMBILL")) {
        for (const Row& l : lines)
            if (l.num("LEAVENUMBILL") + kEps < l.num("NUMBILL")) return out->error = QStringLiteral("订单已被引用，不能红冲！"), false;
    }
    // A bill whose lines an audited, standing bill of another type quotes (a purchase bill and its
    // purchase return, a sales bill and its sales return) stays: reversing it would leave the quoting
    // bill's quantities pointing at a reversed bill. The quoting bill is named.
    if (t.effect != StockEffect::None) {
        for (const BillType& q : allGoodsBillTypes()) {
            if (!q.quote.lineColumn || !q.quote.source || lineTable(t).compare(L(q.quote.source), Qt::CaseInsensitive) != 0) continue;
            Stmt st(db, QStringLiteral("SELECT H.BILLNUMBER FROM %3 O JOIN %2 S ON S.%4 = O.IDX JOIN %1 H ON H.IDX = S.MAINTABLEIDX "
                                       "WHERE O.MAINTABLEIDX = ?1 AND coalesce(H.AUDIT, 0) <> 0 "
                                       "AND coalesce(H.ISHONGCHONG, 0) = 0 AND coalesce(H.ISCANCLE, 0) = 0 ORDER BY H.BILLNUMBER LIMIT 1")
                            .arg(headerTable(q), lineTable(q), lineTable(t), L(q.quote.lineColumn)));
            st.bind(1, idx);
            if (st.step()) return out->error = QStringLiteral("单据已被%1“%2”引用，不能红冲！").arg(QString::fromUtf8(q.caption), st.text(0).trimmed()), false;
        }
    }
    // A re-costing refused before stays refused until something before the move it met changes.
    const KnownRefusal known = t.effect != StockEffect::None
                                   ? knownRefusal(db, t.type, idx, QStringLiteral("%1%2").arg(int(s.perWarehouse)).arg(int(s.allowNegative)))
                                   : KnownRefusal{};
    if (known.refusal) return out->error = *known.refusal, false;

    // The original's stock moves, as its audit booked them (never the lines as they stand now).
    struct Booked {
        int64_t idx, goods, stm, batch, line;
        int inout;
        double qty, price, amount;
        QString batchCode;
        CostRule rule;
    };
    std::vector<Booked> booked;
    if (t.effect != StockEffect::None) {
        Stmt st(db, QStringLiteral("SELECT IDX, GoodID, StmID, BatchID, SubID, InOutType, Number, UnitPrice, Amount, Batch, CostRule FROM StorLog "
                                   "WHERE BillType = ?1 AND BillID = ?2 AND InOutType IN (1, 2) ORDER BY IDX"));
        st.bind(1, int64_t(t.type)).bind(2, idx);
        while (st.step())
            booked.push_back({st.int64(0), st.int64(1), st.int64(2), st.int64(3), st.int64(4), int(st.int64(5)), st.real(6), st.real(7), st.real(8), st.text(9),
                              st.isNull(10) ? CostRule::Own : CostRule(st.int64(10))});
    }

    QString number;
    const int64_t rev = writeReversingHeader(db, t, who, h, idx, day, &number);
    const QString dateText = day.toString(QStringLiteral("yyyy-MM-dd"));
    QHash<int64_t, int64_t> lineMap;
    std::vector<Row> revLines;
    for (const Row& l : lines) {
        QHash<QString, Variant> lset;
        lset.insert(QStringLiteral("MAINTABLEIDX"), Variant(rev));
        lset.insert(QStringLiteral("LEAVENUM"), Variant(0.0));
        lset.insert(QStringLiteral("LEAVENUMBILL"), Variant(0.0));
        const int64_t k = copyRow(db, lineTable(t), l, lset, false);
        lineMap.insert(l.id("IDX"), k);
        // What the audit drew on a quoted line is given back: the line's quantity as its ledger row
        // booked it.
        double drawn = 0;
        for (const Booked& b : booked)
            if (b.line == l.id("IDX")) {
                drawn = b.qty;
                break;
            }
        Row r = l;
        r.v.insert(QStringLiteral("IDX"), Variant(k));
        r.v.insert(QString::fromLatin1(t.qty).toUpper(), Variant(-drawn));
        revLines.push_back(std::move(r));
    }
    setHeader(db, t, idx, {{"ishongchong", Variant(int64_t(1))}, {"hcidx", Variant(rev)}, {"memo", Variant(QStringLiteral("已红冲，红冲单：") + number)}});

    // The reversed bill is no longer open to quoting.
    if (describedTable(lineTable(t)).has("LEAVENUMBILL")) {
        Stmt up(db, QStringLiteral("UPDATE %1 SET %2 WHERE MAINTABLEIDX = ?1")
                        .arg(lineTable(t), describedTable(lineTable(t)).has("LEAVENUM") ? QStringLiteral("LEAVENUMbill = 0, LEAVENUM = 0")
                                                                                        : QStringLiteral("LEAVENUMbill = 0")));
        up.bind(1, idx);
        up.step();
    }
    if (t.effect == StockEffect::None) {
        out->idx = rev;
        return true;
    }

    Poster p{db, s, t, rev, number, dateText};
    UserScope scope(db, who);
    p.scope = &scope;
    p.oper = h.id("OPERID");
    p.trade = t.counterpart && t.tradeUnit ? h.id(t.counterpart) : 0;
    // The reversing bill's moves: the original's, negated.
    std::vector<Move> moves;
    for (const Booked& b : booked) {
        Move m;
        m.goods = b.goods;
        m.stm = b.stm;
        m.inout = b.inout;
        m.qty = -b.qty;
        m.price = b.price;
        m.batchId = b.batch;
        m.batchCode = b.batchCode;
        m.line = lineMap.value(b.line, 0);
        m.amount = -b.amount;
        m.rule = b.rule;
        moves.push_back(m);
    }
    // A batch is checked here only for a transfer of a closed month (its goods go back today); otherwise
    // the re-costing walks every later move of the batch and names the first it leaves short.
    if (p.shortages(moves, &out->rows, !s.allowNegative, ofClosedMonth)) return out->shortage = true, false;

    if (ofClosedMonth) {
        // A transfer of a closed month: its goods go back by a transfer of today, at today's cost, from
        // the warehouse they went into (its batch) to the one they came from. Each line's receiving half
        // follows its sending half.
        for (size_t i = 0; i + 1 < moves.size(); i += 2) {
            Move& send = moves[i + 1];  // the original's receiving half, negated
            Move& take = moves[i];      // the original's sending half, negated
            send.rule = CostRule::Running;
            p.apply(send);
            take.facts.sender = {send.amount, send.price};
            take.rule = CostRule::TransferIn;
            p.apply(take);
            // The line shows what the goods went back at (the move out of the warehouse they came into).
            writeLineCost(p.sql, t, send.line, 2, send.price, send.amount);
        }
        if (!p.fillBelow(&out->error)) return false;
        keepLineTotals(db, t, rev);
    } else {
        // The reversing bill's moves change the stock's quantities and value by exactly the original's,
        // negated, and its mirror rows are written, undone with the original's; then every move the
        // re-costing reaches from the original's rows on is booked again as if it had never been posted
        // (Recost.h), the mirror rows with it.
        for (const Move& m : moves) {
            const double delta = m.delta();
            const double change = m.inout == 1 ? m.amount : -m.amount;
            Stmt& up =
                p.sql(QStringLiteral("UPDATE BEIM_STOINFOR SET STORAGENUMBER = round(STORAGENUMBER + ?1, 6), "
                                     "AMOUNT = round(coalesce(AMOUNT, round(STORAGENUMBER * COSTPRICE, 2)) + ?2, 2) WHERE GOODSIDX = ?3 AND STMIDX = ?4"));
            up.bind(1, delta).bind(2, change).bind(3, m.goods).bind(4, m.stm);
            up.step();
            if (sqlite3_changes(db) == 0) {
                Stmt& ins = p.sql(QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) VALUES (?1, ?2, ?3, 0, ?4)"));
                ins.bind(1, m.goods).bind(2, m.stm).bind(3, delta).bind(4, change);
                ins.step();
            }
            if (m.batchId > 0 && p.methodOf(m.goods) == kBatchCost) {
                Stmt& b = p.sql(QStringLiteral("UPDATE DEIM_INPRICETAB SET USABLENUMBER = round(USABLENUMBER + ?1, 6) WHERE IDX = ?2"));
                b.bind(1, delta).bind(2, m.batchId);
                b.step();
            }
        }
        exec(db, QStringLiteral("UPDATE StorLog SET Undone = 1 WHERE BillType = ?1 AND BillID = ?2"), int64_t(t.type), idx);
        for (const Move& m : moves) p.log(m, true);
        Recoster again(db, s.perWarehouse, closedMonthEnd(db));
        again.undoing(t.type, idx, !s.allowNegative);
        for (const Booked& b : booked) again.start(b.goods, b.stm, b.idx);
        if (!again.run(&out->error)) {
            rememberRefusal(db, t.type, idx, known.generation, out->error, again);
            logLine(QStringLiteral("红冲“%1”被拒绝（重算成本读库存流水 %2 行，重记 %3 行）：%4")
                        .arg(h.text("BILLNUMBER").trimmed())
                        .arg(again.rowsRead())
                        .arg(again.movesBooked())
                        .arg(out->error));
            return false;
        }
    }
    lowerQuoted(db, t, revLines);
    {
        Stmt st(db, QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney, OperID, DepartID, REMARK) "
                                   "SELECT BillType, ?1, ?2, ?3, TradeID, -ReceMoney, -PayMoney, OperID, DepartID, REMARK FROM RecePayLog "
                                   "WHERE BillType = ?4 AND BillID = ?5"));
        st.bind(1, rev).bind(2, number).bind(3, dateText).bind(4, int64_t(t.type)).bind(5, idx);
        st.step();
    }
    out->idx = rev;
    return true;
}

bool stopOrder(sqlite3* db, const Identity&, const BillType& t, int64_t idx, Outcome* out) {
    if (!t.stopColumn) return out->error = QStringLiteral("该单据不能中止"), false;
    bool found = false;
    const Row h = loadHeader(db, t, idx, &found);
    if (!found) return out->error = QStringLiteral("单据不存在"), false;
    if (truthy(h.get("ISCANCLE"))) return out->error = QStringLiteral("单据已作废，不能中止！"), false;
    if (!truthy(h.get("AUDIT"))) return out->error = QStringLiteral("单据没审核，不能中止！"), false;
    if (h.id("ISHONGCHONG") != 0) return out->error = QStringLiteral("单据已红冲，不能中止！"), false;
    if (stopped(t, h)) return out->error = QStringLiteral("订单已终止！"), false;
    setHeader(db, t, idx, {{t.stopColumn, Variant(int64_t(1))}});
    return true;
}

// ---------------------------------------------------------------- money bills: audit and red reversal

const BillType* moneyBillOwner(const MoneyBill& m) {
    for (const BillType& t : allBillTypes())
        if (t.cash == &m) return &t;
    return nullptr;
}

double openAmount(sqlite3* db, const MoneyBill& m, int settledType, int64_t settledIdx, int64_t exceptBill) {
    const BillType* s = billType(settledType);
    if (!s || !m.settled) return 0;
    const BillType* own = moneyBillOwner(m);
    // An advance of the bill's own type is open for what its own settled rows did not take.
    const bool advance = own && settledType == own->type;
    if (advance && !m.advance) return 0;
    {
        Stmt st(db, QStringLiteral("SELECT AUDIT, ISCANCLE, ifnull(ishongchong, 0), %2 FROM %1 WHERE IDX = ?1")
                        .arg(L(s->header), advance ? L(m.advance) : QStringLiteral("1")));
        st.bind(1, settledIdx);
        if (!st.step() || st.int64(0) == 0 || st.int64(1) != 0 || st.int64(2) != 0 || st.int64(3) == 0) return 0;
    }
    double amount = 0;
    {
        Stmt st(db, QStringLiteral("SELECT ifnull(sum(%1), 0) FROM RecePayLog WHERE BillType = ?1 AND BillID = ?2")
                        .arg(m.ledger == MoneyEffect::Payable ? QStringLiteral("PayMoney") : QStringLiteral("ReceMoney")));
        st.bind(1, int64_t(settledType)).bind(2, settledIdx);
        if (st.step()) amount = sqlite3_column_double(st.get(), 0);
    }
    if (advance) {
        Stmt st(db, QStringLiteral("SELECT ifnull(sum(%1), 0) FROM %2 WHERE MAINTABLEIDX = ?1").arg(L(m.settledAmount), L(m.settled)));
        st.bind(1, settledIdx);
        if (st.step()) amount += sqlite3_column_double(st.get(), 0);
    }
    if (!own) return roundMoney(amount);
    Stmt st(db, QStringLiteral("SELECT ifnull(sum(S.%1), 0) FROM %2 S JOIN %3 H ON H.IDX = S.MAINTABLEIDX "
                               "WHERE S.SETTLEBILLTYPE = ?1 AND S.SETTLEBILLIDX = ?2 AND H.AUDIT <> 0 AND H.IDX <> ?3")
                    .arg(L(m.settledAmount), L(m.settled), L(own->header)));
    st.bind(1, int64_t(settledType)).bind(2, settledIdx).bind(3, exceptBill);
    const double taken = st.step() ? sqlite3_column_double(st.get(), 0) : 0.0;
    return roundMoney(amount - taken);
}

namespace {

// The bill settles a nonzero amount on some bill.
bool settlesAnything(sqlite3* db, const MoneyBill& m, int64_t bill) {
    if (!m.settled) return false;
    Stmt st(db, QStringLiteral("SELECT count(*) FROM %1 WHERE MAINTABLEIDX = ?1 AND abs(ifnull(%2, 0)) >= 0.005").arg(L(m.settled), L(m.settledAmount)));
    st.bind(1, bill);
    return st.step() && st.int64(0) > 0;
}

void accountRow(sqlite3* db, const BillType& t, const Row& h, int64_t account, double in, double out) {
    Stmt ins(db, QStringLiteral("INSERT INTO AccountLog (BillType, BillID, BillNo, BillDate, AccountID, InMoney, OutMoney, TradeID, REMARK) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
    ins.bind(1, int64_t(t.type)).bind(2, h.id("IDX")).bind(3, h.text("BILLNUMBER")).bind(4, h.text("BILLDATE")).bind(5, account);
    ins.bind(6, roundMoney(in)).bind(7, roundMoney(out)).bind(8, t.cash->partner ? h.id(t.cash->partner) : 0).bind(9, h.text("REMARK"));
    ins.step();
}

// The bills a money bill settles keep the amount settled on them in their header (HAVEPAYSUM,
// "已结金额", where the header has it): the settled amounts of every audited money bill of this kind.
// A reversing bill carries the settled rows negated, so a red reversal gives the amount back.
void keepSettledAmounts(sqlite3* db, const BillType& t, int64_t bill) {
    const MoneyBill& m = *t.cash;
    if (!m.settled) return;
    const QString table = L(m.settled);
    for (const Row& r : readRows(db,
                                 QStringLiteral("SELECT DISTINCT SETTLEBILLTYPE, SETTLEBILLIDX FROM %1 WHERE MAINTABLEIDX = ?1 "
                                                "AND SETTLEBILLIDX > 0")
                                     .arg(table),
                                 bill)) {
        const BillType* settled = billType(int(r.id("SETTLEBILLTYPE")));
        if (!settled) continue;
        Stmt st(db, QStringLiteral("SELECT ifnull(sum(S.%1), 0) FROM %2 S JOIN %3 H ON H.IDX = S.MAINTABLEIDX "
                                   "WHERE S.SETTLEBILLTYPE = ?1 AND S.SETTLEBILLIDX = ?2 AND H.AUDIT <> 0")
                        .arg(L(m.settledAmount), table, headerTable(t)));
        st.bind(1, r.id("SETTLEBILLTYPE")).bind(2, r.id("SETTLEBILLIDX"));
        const double sum = st.step() ? sqlite3_column_double(st.get(), 0) : 0.0;
        setHeader(db, *settled, r.id("SETTLEBILLIDX"), {{"HAVEPAYSUM", Variant(roundMoney(sum))}});
    }
}

}  // namespace

bool auditMoneyBill(sqlite3* db, const Settings& s, const Identity& who, const BillType& t, int64_t idx, Outcome* out) {
    const MoneyBill& m = *t.cash;
    bool found = false;
    const Row h = loadHeader(db, t, idx, &found);
    if (!found || (t.shared && h.id("BILLTYPEIDX") != t.type)) return out->error = QStringLiteral("单据不存在"), false;
    if (truthy(h.get("ISCANCLE"))) return out->error = QStringLiteral("单据已作废，不能审核！"), false;
    if (truthy(h.get("AUDIT"))) return out->error = QStringLiteral("单据已审核，不能重复审核！"), false;
    if (!checkPeriod(db, s, billDayOf(h.get("BILLDATE")), &out->error)) return false;
    const std::vector<Row> lines = t.lines ? loadLines(db, t, idx) : std::vector<Row>();
    double amount = 0;
    if (t.lines) {
        for (const Row& l : lines) amount += l.num("SUMMONEY");
        amount = roundMoney(amount);
    } else {
        amount = roundMoney(h.num("SUMMONEY"));
    }
    // A bill of no money is audited only when it sets open bills against one another (a sale against
    // an advance or a return): its settled rows then add up to 0 and it books nothing.
    const bool offset = std::fabs(amount) < 0.005 && settlesAnything(db, m, idx);
    if (std::fabs(amount) < 0.005 && !offset) return out->error = QStringLiteral("金额不能为零！"), false;
    const int64_t partner = m.partner ? h.id(m.partner) : 0;
    if (m.ledger != MoneyEffect::None && partner <= 0) return out->error = QStringLiteral("往来单位不能为空!"), false;
    // The open amounts are read again here, inside the audit's write transaction: a concurrent
    // settlement of the same bill is either fully before this one or sees it.
    if (!checkSettled(db, t, idx, partner, amount, false, &out->error)) return false;

    switch (offset ? AccountFrom::None : m.account) {
        case AccountFrom::None:
            break;
        case AccountFrom::Lines:
            for (const Row& l : lines)
                if (l.id(m.accountColumn) <= 0) return out->error = QStringLiteral("账户信息不能为空!"), false;
            for (const Row& l : lines) {
                const double v = roundMoney(l.num("SUMMONEY"));
                accountRow(db, t, h, l.id(m.accountColumn), m.accountSign > 0 ? v : 0.0, m.accountSign > 0 ? 0.0 : v);
            }
            break;
        case AccountFrom::Header:
            if (h.id(m.accountColumn) <= 0) return out->error = QStringLiteral("账户信息不能为空!"), false;
            accountRow(db, t, h, h.id(m.accountColumn), m.accountSign > 0 ? amount : 0.0, m.accountSign > 0 ? 0.0 : amount);
            break;
        case AccountFrom::Transfer: {
            const int64_t from = h.id(m.accountColumn), to = h.id(m.accountIn);
            if (from <= 0 || to <= 0) return out->error = QStringLiteral("账户信息不能为空!"), false;
            if (from == to) return out->error = QStringLiteral("付款账户和收款账户不能相同！"), false;
            accountRow(db, t, h, from, 0.0, amount);
            accountRow(db, t, h, to, amount, 0.0);
            break;
        }
    }
    if (m.ledger != MoneyEffect::None && !offset) {
        const double v = roundMoney(amount * m.ledgerSign);
        Stmt ins(db, QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney, OperID, DepartID, REMARK) "
                                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
        ins.bind(1, int64_t(t.type)).bind(2, idx).bind(3, h.text("BILLNUMBER")).bind(4, h.text("BILLDATE")).bind(5, partner);
        ins.bind(6, m.ledger == MoneyEffect::Receivable ? v : 0.0).bind(7, m.ledger == MoneyEffect::Payable ? v : 0.0);
        ins.bind(8, h.id("OPERID")).bind(9, h.id("DEPARTID")).bind(10, h.text("REMARK"));
        ins.step();
    }
    setHeader(db, t, idx,
              {{"SUMMONEY", Variant(amount)},
               {"AUDIT", Variant(int64_t(1))},
               {"AuditManID", Variant(int64_t(who.userIdx))},
               {"AuditMan", Variant(who.userName)},
               {"AuditDate", Variant(nowText())}});
    keepSettledAmounts(db, t, idx);
    return true;
}

bool reverseMoneyBill(sqlite3* db, const Settings& s, const Identity& who, const BillType& t, int64_t idx, const QDate& today, Outcome* out) {
    const MoneyBill& m = *t.cash;
    bool found = false;
    const Row h = loadHeader(db, t, idx, &found);
    if (!found || (t.shared && h.id("BILLTYPEIDX") != t.type)) return out->error = QStringLiteral("单据不存在"), false;
    if (!truthy(h.get("AUDIT"))) return out->error = QStringLiteral("单据未审核，不能红冲！"), false;
    const int64_t hc = h.id("ISHONGCHONG");
    if (hc == 1) return out->error = QStringLiteral("单据已红冲，不能再次红冲！"), false;
    if (hc == 2) return out->error = QStringLiteral("红冲单不能红冲！"), false;
    const QDate billDay = billDayOf(h.get("BILLDATE"));
    const QDate day = billDay.isValid() && billDay > today ? billDay : today;
    if (!checkPeriod(db, s, day, &out->error)) return false;

    QString number;
    const int64_t rev = writeReversingHeader(db, t, who, h, idx, day, &number);
    const QString dateText = day.toString(QStringLiteral("yyyy-MM-dd"));
    // Lines and settled rows, amounts negated: the settled rows of the reversing bill give the open
    // amounts back.
    for (const char* sub : {t.lines, m.settled}) {
        if (!sub) continue;
        for (const Row& l : readRows(db, QStringLiteral("SELECT * FROM %1 WHERE MAINTABLEIDX = ?1 ORDER BY IDX").arg(L(sub)), idx)) {
            QHash<QString, Variant> lset;
            lset.insert(QStringLiteral("MAINTABLEIDX"), Variant(rev));
            copyRow(db, L(sub), l, lset, false);
        }
    }
    setHeader(db, t, idx, {{"ishongchong", Variant(int64_t(1))}, {"hcidx", Variant(rev)}, {"memo", Variant(QStringLiteral("已红冲，红冲单：") + number)}});
    {
        Stmt st(db, QStringLiteral("INSERT INTO AccountLog (BillType, BillID, BillNo, BillDate, AccountID, InMoney, OutMoney, TradeID, REMARK) "
                                   "SELECT BillType, ?1, ?2, ?3, AccountID, -InMoney, -OutMoney, TradeID, REMARK FROM AccountLog "
                                   "WHERE BillType = ?4 AND BillID = ?5"));
        st.bind(1, rev).bind(2, number).bind(3, dateText).bind(4, int64_t(t.type)).bind(5, idx);
        st.step();
    }
    {
        Stmt st(db, QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney, OperID, DepartID, REMARK) "
                                   "SELECT BillType, ?1, ?2, ?3, TradeID, -ReceMoney, -PayMoney, OperID, DepartID, REMARK FROM RecePayLog "
                                   "WHERE BillType = ?4 AND BillID = ?5"));
        st.bind(1, rev).bind(2, number).bind(3, dateText).bind(4, int64_t(t.type)).bind(5, idx);
        st.step();
    }
    keepSettledAmounts(db, t, rev);
    out->idx = rev;
    return true;
}

}  // namespace belq::server::posting
