/*
 * Registers the sale and stock bills through registerGoodsBill, then fills the shared table's bill
 * finder and order quoting with the master-data routines.
 */
#include "TradingRegister.h"

#include "Dispatcher.h"
#include "Openers.h"
#include "SaleBill.h"
#include "StockBill.h"
#include "lists/Pickers.h"

namespace belq::trading {

void registerBills() {
    registerGoodsBill(QStringLiteral("TFM_SALEBILL"), 14, ShowSaleBill, CopySaleBill);
    registerGoodsBill(QStringLiteral("TFRM_STOCK"), 2, ShowStock, CopyStock);

    SharedOpeners& o = sharedOpeners();
    o.findBill = [](int billType) { return masterdata::FindBill(billType); };
    o.quoteOrder = [](int partnerIdx, int warehouseIdx, int kind, Variant& lines, QString& remark) {
        masterdata::QuoteOrder(partnerIdx, warehouseIdx, kind, lines);
        // The remark is read only after QuoteOrder returns, so it is whatever that call left in
        // QuotedOrderRemark.
        remark = masterdata::QuotedOrderRemark;
    };
}

}  // namespace belq::trading
