#pragma once
// The re-costing of a red reversal: the books become those of a shop where the reversed bill was never
// posted.
//
// The reversed bill's ledger rows and its reversing bill's mirror rows (the same quantities and amounts,
// negated) are marked undone (StorLog.Undone): they net to nothing, and no cost is made of them. Every
// later move on every stock key (Costing.h) the reversed bill touched is booked again in posting order
// (the ledger's IDX) by the cost arithmetic the audit runs (bookMove), each by the rule its audit kept on
// its ledger row (CostRule): its own amount; the running cost; a quoted sale line's cost as re-costed; a
// transfer's receiving half at what its sending half took; a kit at what its parts took; a part at its
// share of the kit; a revaluation sets the cost; goods costed by batch at their batch's price. A move
// whose figures change feeds the keys it reaches (a transfer's receiving row, an assembly's kit, a
// disassembly's parts, the returns quoting a sale line), which are booked again from there.
//
// A key's state before its first move booked again is read back from the books: its quantities and
// value now less every move since that is not undone (a reversed pair straddling that point nets to
// nothing in both), at the cost its first move's ledger row kept (CostBefore).
//
// What a move booked again changes is written where its audit wrote it: the ledger row (amount, unit
// price, cost before), the line's booked cost, a kit's and its parts' costs, a batch's price when the
// move opened it, a sale's cost and gross profit on its header; the stock rows at the end. A move of a
// closed month whose figures would change refuses the whole reversal, naming the month.

#include "Costing.h"

#include "store/Store.h"

#include <QDate>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace belq::server::posting {

// The cost rule of a ledger row that an older layout wrote without one, from its bill type and
// direction (the audit of that type costs it so); `reversing`: the row of a reversing bill posted by an
// older layout, which keeps its booked amount.
CostRule defaultCostRule(sqlite3* db, int billType, int inout, int64_t line, bool reversing);

class Recoster {
public:
    Recoster(sqlite3* db, bool perWarehouse, const QDate& closedEnd);
    ~Recoster();
    // Books again the moves of the key of `goods` in `stm` from ledger row `from` on.
    void start(int64_t goods, int64_t stm, int64_t from);
    // Runs; false with the refusal when a figure of a closed month would change (nothing is undone here:
    // the caller's transaction is).
    bool run(QString* error);
    // The key's cost at the end (0 for a key never started).
    double finalCost(int64_t goods, int64_t stm) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The last day of the last closed month (invalid: none closed).
QDate closedMonthEnd(sqlite3* db);

// Mends a ledger an older layout wrote, once (the PostingMend row): every row gets its cost rule and the
// cost before it, and every red reversal an older server posted becomes a true undo where the books
// allow it (no closed month changes). Runs inside the caller's write transaction.
void mendLedger(sqlite3* db, bool perWarehouse);

}  // namespace belq::server::posting
