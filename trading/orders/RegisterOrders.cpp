#include "OrderBills.h"
#include "TradingRegister.h"

#include "Dispatcher.h"
#include "Openers.h"

namespace belq::trading {

namespace {
IFormInformation* asForm(QWidget* w) { return dynamic_cast<IFormInformation*>(w); }
}  // namespace

void registerOrders() {
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_SaleOrder"), [] { return asForm(ShowSaleOrder(false, -1)); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_STOCK_Order"), [] { return asForm(ShowStockOrder(false, -1)); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_ReStock"), [] { return asForm(ShowReStock(false, -1)); });
    mainwin::RegisterFormOpener(QStringLiteral("TFM_RECEDESALE"), [] { return asForm(ShowRecedeSale(false, -1)); });
    auto& bills = sharedOpeners().bills;
    bills[QStringLiteral("ShowSaleOrder")] = [](bool openExisting, int idx, int) { return ShowSaleOrder(openExisting, idx); };
    bills[QStringLiteral("ShowStockOrder")] = [](bool openExisting, int idx, int) { return ShowStockOrder(openExisting, idx); };
    bills[QStringLiteral("ShowReStock")] = [](bool openExisting, int idx, int) { return ShowReStock(openExisting, idx); };
    bills[QStringLiteral("ShowRecedeSale")] = [](bool openExisting, int idx, int) { return ShowRecedeSale(openExisting, idx); };
    bills[QStringLiteral("CopySaleOrder")] = [](bool, int idx, int) { return CopySaleOrder(idx); };
    bills[QStringLiteral("CopyStockOrder")] = [](bool, int idx, int) { return CopyStockOrder(idx); };
    bills[QStringLiteral("CopyReStock")] = [](bool, int idx, int) { return CopyReStock(idx); };
    bills[QStringLiteral("CopyRecedeSale")] = [](bool, int idx, int) { return CopyRecedeSale(idx); };
}

}  // namespace belq::trading
