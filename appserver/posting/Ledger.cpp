/*
 * Writes stock ledger rows through one cached INSERT of all nineteen columns. The statement comes
 * from the writer connection's cache when the calling thread runs one of its commands, else from a
 * cache the writer owns. openingRow builds a row with no bill that keeps its own amount.
 */
#include "Ledger.h"

#include "Costing.h"

#include "store/WriteQueue.h"

namespace belq::server::posting {

namespace {

// The placeholders ?1–?19 follow this column order, which is also the bind order in write: a new
// column needs its own bind there.
const QString kLedgerInsert = QStringLiteral(
    "INSERT INTO StorLog (BillNo, BillDate, BillID, SubID, GoodID, StmID, OperID, Batch, BatchID, Number, UnitPrice, TradeID, InOutType, "
    "BillType, Amount, CostBefore, CostRule, Undone, ShareWeight) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
    "?19)");

}  // namespace

// billId, subId, operId, tradeId, batch and billType stay at 0 or empty, so the row reads as one
// with no bill.
LedgerRow openingRow(const QString& billNo, const QString& billDate, int64_t goods, int64_t stm, int inOutType, double number, double unitPrice, double amount,
                     double costBefore) {
    LedgerRow r;
    r.billNo = billNo;
    r.billDate = billDate;
    r.goodId = goods;
    r.stmId = stm;
    r.inOutType = inOutType;
    r.number = number;
    r.unitPrice = unitPrice;
    r.amount = amount;
    r.costBefore = costBefore;
    r.costRule = int(CostRule::Own);
    return r;
}

// own_ keeps the fallback cache alive for as long as the writer, and cache_ points into it.
LedgerWriter::LedgerWriter(sqlite3* db) : cache_(WriteQueue::statements(db)) {
    if (!cache_) {
        own_ = std::make_unique<StmtCache>(db);
        cache_ = own_.get();
    }
}

LedgerWriter::LedgerWriter(StmtCache& cache) : cache_(&cache) {}

void LedgerWriter::write(const LedgerRow& r) {
    Stmt& ins = (*cache_)(kLedgerInsert);
    // Resets the statement whether write returns or throws, so the cached statement is ready for
    // the next row.
    const ResetOnExit done{ins.get()};
    ins.bind(1, r.billNo).bind(2, r.billDate).bind(3, r.billId).bind(4, r.subId).bind(5, r.goodId).bind(6, r.stmId).bind(7, r.operId);
    ins.bind(8, r.batch).bind(9, r.batchId).bind(10, r.number).bind(11, r.unitPrice).bind(12, r.tradeId).bind(13, int64_t(r.inOutType));
    ins.bind(14, int64_t(r.billType)).bind(15, r.amount);
    // An unset optional binds NULL, not 0, so an unknown cost stays distinguishable from a cost of
    // zero.
    if (r.costBefore)
        ins.bind(16, *r.costBefore);
    else
        ins.bindNull(16);
    if (r.costRule)
        ins.bind(17, int64_t(*r.costRule));
    else
        ins.bindNull(17);
    ins.bind(18, int64_t(r.undone ? 1 : 0));
    if (r.shareWeight)
        ins.bind(19, *r.shareWeight);
    else
        ins.bindNull(19);
    ins.step();
}

}  // namespace belq::server::posting
