#include "OrderBills.h"
#include "TradingRegister.h"

#include "Dispatcher.h"
#include "Openers.h"

namespace belq::trading {

void registerOrders() {
    registerGoodsBill(QStringLiteral("TFRM_SaleOrder"), QStringLiteral("SaleOrder"), ShowSaleOrder, CopySaleOrder);
    registerGoodsBill(QStringLiteral("TFRM_STOCK_Order"), QStringLiteral("StockOrder"), ShowStockOrder, CopyStockOrder);
    registerGoodsBill(QStringLiteral("TFRM_ReStock"), QStringLiteral("ReStock"), ShowReStock, CopyReStock);
    registerGoodsBill(QStringLiteral("TFM_RECEDESALE"), QStringLiteral("RecedeSale"), ShowRecedeSale, CopyRecedeSale);
}

}  // namespace belq::trading
