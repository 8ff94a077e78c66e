/*
 * Registers the four order and return windows, each by its class name and bill kind, along with
 * its open and copy functions.
 */
#include "OrderBills.h"
#include "TradingRegister.h"

#include "Dispatcher.h"
#include "Openers.h"

namespace belq::trading {

void registerOrders() {
    // The kinds are those in OrderBills.h: 15 sales order, 1 purchase order, 10 purchase return,
    // 16 sales return.
    registerGoodsBill(QStringLiteral("TFRM_SaleOrder"), 15, ShowSaleOrder, CopySaleOrder);
    registerGoodsBill(QStringLiteral("TFRM_STOCK_Order"), 1, ShowStockOrder, CopyStockOrder);
    registerGoodsBill(QStringLiteral("TFRM_ReStock"), 10, ShowReStock, CopyReStock);
    registerGoodsBill(QStringLiteral("TFM_RECEDESALE"), 16, ShowRecedeSale, CopyRecedeSale);
}

}  // namespace belq::trading
