#pragma once
// The writer of the stock ledger (StorLog) with the one column list the posting writes: an imported goods'
// opening stock and the balance a clearing carries into the cleared books go through LedgerWriter, and
// the posting's moves (an audit's or a reversal's, a revaluation's change of value) are rows of the same
// shape. A row carries the unit cost its stock row held before it (CostBefore), so that a later reversal
// re-costing the moves after a bill starts from a known cost; a row brought in with no bill (openingRow)
// starts from the cost the row held before, 0 for a goods new to the books.

#include "store/Store.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace belq::server::posting {

// One StorLog row: every column the books write.
struct LedgerRow {
    QString billNo;
    QString billDate;  // stored text ("yyyy-MM-dd hh:mm:ss" or a day)
    int64_t billId = 0;
    int64_t subId = 0;  // the bill line
    int64_t goodId = 0;
    int64_t stmId = 0;
    int64_t operId = 0;
    QString batch;
    int64_t batchId = 0;
    double number = 0;     // the quantity moved (its direction is inOutType; negative on a reversing bill)
    double unitPrice = 0;  // the unit cost of the move
    int64_t tradeId = 0;
    int inOutType = 1;  // 1 in, 2 out, 3 revaluation
    int billType = 0;   // 0: no bill (opening stock, carried balance)
    double amount = 0;  // the value moved (in or out), or a revaluation's change of value
    // The unit cost the stock row held before the move; unset writes NULL (a cost nobody knows).
    std::optional<double> costBefore;
    // How the move is costed (posting/Costing.h CostRule); unset writes NULL (read by its bill type).
    std::optional<int> costRule;
    bool undone = false;                // a reversed bill's row or its reversing bill's mirror (Recost.h)
    std::optional<double> shareWeight;  // a disassembled part's weight in the kit's cost
};

// A goods' stock brought into the books with no bill (bill type 0, no bill, no line, no partner): an
// imported goods' opening stock, the balance a clearing carries. `costBefore` is the cost the stock row
// held before it, 0 for a goods new to the books (and for the cleared books, which start from nothing).
// It keeps its own amount whatever a re-costing finds (CostRule::Own).
LedgerRow openingRow(const QString& billNo, const QString& billDate, int64_t goods, int64_t stm, int inOutType, double number, double unitPrice, double amount,
                     double costBefore);

// Writes StorLog rows through one prepared statement. Built on a connection, it takes the statement
// kept on the database's writer when the calling thread runs a command of that writer
// (WriteQueue::statements), else one of its own; built on a StmtCache (the posting's), it takes the
// statement from there. The statement is left reset and unbound after every row.
class LedgerWriter {
public:
    explicit LedgerWriter(sqlite3* db);
    explicit LedgerWriter(StmtCache& cache);
    LedgerWriter(const LedgerWriter&) = delete;
    LedgerWriter& operator=(const LedgerWriter&) = delete;

    // Inserts the row. Throws DbError.
    void write(const LedgerRow& row);

private:
    std::unique_ptr<StmtCache> own_;
    StmtCache* cache_;
};

}  // namespace belq::server::posting
