#pragma once
// The cost arithmetic of the stock, in memory: one routine books a move on the stock rows that share a
// cost, and one revalues them. The audit reads the rows, books its moves and writes the rows back; a red
// reversal's re-costing (Recost.h) books the later moves again on rows it carries from move to move. Both
// run this code, so a move re-costed is booked exactly as its audit would have booked it.
//
// A stock key is the set of stock rows one unit cost is kept over: the goods in one warehouse when the
// account set costs per warehouse, else all the goods' rows. Each row keeps its quantity and its value
// (BEIM_STOINFOR.AMOUNT); the value moves by exactly the amount of each ledger row, and the cost follows
// as value / quantity (to 12 places), so the ledger and the stock agree to the cent. Costed per goods, the
// rows share the goods' one cost: each row is valued at it, and one row (the moved one, or when that is
// empty the one with the most stock) takes what rounding leaves, so the rows add up to the goods' value.
//
// How a move is valued:
//   - an amount known beforehand (a purchase's line, a transfer's receiving half, a kit, a part) moves
//     the value by that amount; otherwise the quantity at the move's unit price (the running cost for
//     what goes out);
//   - a move that takes the stock out to nothing takes the whole remaining value with it;
//   - units that go out below nothing (where negative stock is allowed) stand at the running cost until
//     stock comes in, and then cost what the units that filled them cost, first in, first out: the move
//     that took them out keeps how many of them are filled and the value they took (BelowFill), and
//     books its units above nothing at the whole remaining value, its filled units at that value and the
//     rest at the running cost. Only a move of its own price (CostRule::Own) fills them, so what fills
//     them never derives from what they took; the re-costing (Recost.h) books them so. Any other move
//     coming in below nothing (a kit, a part, a transfer's receiving half, a return) books its own
//     amount, the units it meets count as filled at what they took, and the difference is booked on a
//     row of no bill dated the move (CostRule::FillDifference), as it is where a move of a closed month
//     keeps what it booked. So the stock below nothing holds exactly the value of its units, and no row
//     ever holds value without quantity, or a value against the sign of its quantity;
//   - with stock above nothing the cost is value / quantity; on a row left at or below nothing an
//     incoming move sets the cost to its unit price, an outgoing one leaves it;
//   - the ledger row's unit price is the one that moved its amount: where the amount is not the
//     quantity at the price (the last units took the rest), it is amount / quantity, so that a line's
//     quantity at its booked cost is the cost the stock ledger booked.

#include <QHash>

#include <optional>
#include <utility>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace belq::server {
class StmtCache;
}

namespace belq::server::posting {

// How a stock move is costed, kept on its ledger row (StorLog.CostRule) so that a re-costing books each
// later move again by its kind (the bill type decides it at the audit).
enum class CostRule : int {
    Own = 1,             // its own amount: a purchase, a receipt, opening stock, a cost typed where the books had none
    Running = 2,         // the running cost (for goods costed by batch, its batch's price): what goes out, a
                         // material return, a count's surplus, a return at the stock's cost
    Quoted = 3,          // a sales return quoting a sale line: the cost that line took out
    TransferIn = 4,      // the receiving half of a transfer: what its sending half took
    KitIn = 5,           // an assembled goods: what its parts took
    KitPart = 6,         // a part of a disassembly: its share of what the goods left at, by a kept weight (the
                         // amounts typed by a user who may see prices)
    Revalue = 7,         // a revaluation row: sets the cost
    KitPartAtCost = 8,   // a part of a disassembly sharing by the parts' own costs (its quantity at its cost
                         // before the bill; where a cost is negative or they add up to nothing, by the
                         // quantities), taken again whenever those costs are
    FillDifference = 9,  // a row of no bill and no quantity: what a move coming in below nothing changed of
                         // its key's value besides its own amount (units a move of a closed month took out
                         // below nothing, which keeps what it booked; units a move of a derived value met)
};

// Of a move that took stock below nothing: how many of its units below nothing have been filled, and the
// value they took from the stock that filled them (StorLog.FilledNumber, FilledAmount).
struct BelowFill {
    double units = 0;
    double value = 0;
};

// What the books give for a move besides the stock key it moves (the key's running cost is the key's):
// each is set where the move's rule reads it.
struct MoveFacts {
    double own = 0;                                   // Own: its own unit price
    std::optional<double> ownAmount;                  // Own: its own amount, where it has one
    std::optional<double> quoted;                     // Quoted: the cost the quoted sale line took out
    std::optional<double> batch;                      // goods costed by batch: its batch's price
    std::optional<std::pair<double, double>> sender;  // TransferIn: the sending half's amount and unit price
    std::optional<double> parts;                      // KitIn: what the parts took
    std::optional<double> share;                      // KitPart, KitPartAtCost: its share of the kit
    std::optional<BelowFill> filled;                  // Running: its units below nothing filled since
};

struct MoveValue {
    double price = 0;
    std::optional<double> amount;       // the move's amount where known beforehand
    std::optional<BelowFill> filled{};  // an outgoing move's units below nothing filled, at what they took
};

// What a move of `qty` units is booked at by its rule: the one choice of the audit, the re-costing and
// the mending of an older ledger, so that a new kind of move is one entry here. A transfer's receiving
// half or a kit without its fact keeps its own booked figures; a part without its share, the running cost.
MoveValue valueOf(CostRule rule, double qty, double runningCost, const MoveFacts& f);

struct StockRow {
    int64_t stm = 0;
    double qty = 0;
    double value = 0;
    double cost = 0;  // the unit cost the row holds (every row of a key takes the key's cost when booked)
    // As read from the books, so that the caller writes back only what changed; `stored` false: a row the
    // books do not have yet.
    bool stored = false;
    double storedQty = 0, storedValue = 0, storedCost = 0;
    bool changed() const { return !stored || qty != storedQty || value != storedValue || cost != storedCost; }
};

struct StockKey {
    std::vector<StockRow> rows;
    double cost = 0;
    bool perWarehouse = false;

    double quantity() const;
    double value() const;
    // The row of the warehouse (added empty at the cost when it has none).
    StockRow& row(int64_t stm);
    // Spreads `total` over the rows at the key's cost; `rest` takes what rounding leaves.
    void spread(double total, size_t rest);
};

struct Booking {
    double amount = 0;      // the ledger amount: the value that came in (in) or went out (out)
    double price = 0;       // the ledger row's unit price
    double costBefore = 0;  // the key's cost before the move
};

// Books a move of `qty` units (as on the bill: negative on a reversing bill) of direction `inout` (1 in,
// 2 out) into or out of warehouse `stm`: at `amount` when known (non-null), else at `price` per unit, its
// units below nothing that were filled (`filled`, going out) at the value they took. A move of no
// quantity at an amount changes the value alone.
Booking bookMove(StockKey& k, int64_t stm, int inout, double qty, double price, const double* amount, const BelowFill* filled = nullptr);

// Sets the key's cost to `price` and values the rows at it: the key's quantity at the price, rounded to
// the cent once, spread over its rows (spread), the row with the most stock taking what rounding leaves;
// answers each row's change of value, in the order of the rows (0 where the value stays). A key below
// nothing takes the cost alone: its value stays, that of units no one holds.
std::vector<double> revalueKey(StockKey& k, double price);

// The parts of `total` in the proportions of `weights`, each to the cent, adding up to `total` exactly:
// the largest weight takes what rounding leaves, unless that would turn its part against the others' (a
// total of a few cents over many weights), where the rounding is carried from part to part instead.
// Weights that add up to nothing share by count.
std::vector<double> shareAmounts(const std::vector<double>& weights, double total);

// The costing method of goods (BEIM_GOODS.COSTCHECKIDX: 10002 moving average, 10003 by batch; none is
// the moving average), read once per goods for the life of the object.
class CostMethods {
public:
    static constexpr int kByBatch = 10003;
    explicit CostMethods(StmtCache& sql) : sql_(sql) {}
    int of(int64_t goods);
    bool byBatch(int64_t goods) { return of(goods) == kByBatch; }

private:
    StmtCache& sql_;
    QHash<int64_t, int> methods_;
};

// The stock key of the goods in warehouse `stm` (per warehouse) or of all the goods' rows, as the books
// hold it: the key's cost is the warehouse's row's, else the highest of the rows (they agree but in sets
// of older builds). A row written before values were kept is worth its quantity at its cost.
StockKey readStockKey(StmtCache& sql, bool perWarehouse, int64_t goods, int64_t stm);
// Writes back the rows that changed (inserts those the books do not have).
void writeStockKey(StmtCache& sql, int64_t goods, StockKey& k);

}  // namespace belq::server::posting
