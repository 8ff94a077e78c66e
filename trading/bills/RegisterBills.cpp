#include "TradingRegister.h"

#include "Dispatcher.h"
#include "Openers.h"
#include "SaleBill.h"
#include "StockBill.h"
#include "lists/Pickers.h"

namespace belq::trading {

namespace {
IFormInformation* asForm(QWidget* w) { return dynamic_cast<IFormInformation*>(w); }
}  // namespace

void registerBills() {
    mainwin::RegisterFormOpener(QStringLiteral("TFM_SALEBILL"), [] { return asForm(ShowSaleBill(false, -1)); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_STOCK"), [] { return asForm(ShowStock(false, -1)); });
    auto& bills = sharedOpeners().bills;
    bills[QStringLiteral("ShowSaleBill")] = [](bool openExisting, int idx, int) { return ShowSaleBill(openExisting, idx); };
    bills[QStringLiteral("ShowStock")] = [](bool openExisting, int idx, int) { return ShowStock(openExisting, idx); };
    bills[QStringLiteral("CopySaleBill")] = [](bool, int idx, int) { return CopySaleBill(idx); };
    bills[QStringLiteral("CopyStock")] = [](bool, int idx, int) { return CopyStock(idx); };

    SharedOpeners& o = sharedOpeners();
    o.findBill = [](int billType) { return masterdata::FindBill(billType); };
    o.quoteOrder = [](int partnerIdx, int warehouseIdx, int kind, Variant& lines, QString& remark) {
        masterdata::QuoteOrder(partnerIdx, warehouseIdx, kind, lines);
        remark = masterdata::QuotedOrderRemark;
    };
}

}  // namespace belq::trading
