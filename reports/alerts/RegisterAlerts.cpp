// The alert windows and the settlement per bill: their dispatcher keys and the main window's
// start-up alert check.
#include "Alerts.h"
#include "ReportsRegister.h"

#include "Dispatcher.h"
#include "Openers.h"

namespace belq::reports {

void registerAlertWindows();  // Alerts.cpp: the report rows

void registerAlerts() {
    registerAlertWindows();
    using mainwin::RegisterFormOpener;
    // The lists load when they open; the settlement loads its trade units.
    RegisterFormOpener(QStringLiteral("TFRM_StockOrderBaojing"), []() -> IFormInformation* { return ShowStockOrderBaojing(); });
    RegisterFormOpener(QStringLiteral("TFRM_SaleOrderBaojing"), []() -> IFormInformation* { return ShowSaleOrderBaojing(); });
    RegisterFormOpener(QStringLiteral("TFRM_GatherBaojing"), []() -> IFormInformation* { return ShowGatherBaojing(); });
    RegisterFormOpener(QStringLiteral("TFRM_PaymentBaojing"), []() -> IFormInformation* { return ShowPaymentBaojing(); });
    RegisterFormOpener(QStringLiteral("TFRM_KucunBaojin"), []() -> IFormInformation* { return ShowKucunBaojin(); });
    RegisterFormOpener(QStringLiteral("TFRM_SkDjCx"), []() -> IFormInformation* { return ShowSkDjCx(); });
    RegisterFormOpener(QStringLiteral("TFRM_BaoJingList"), []() -> IFormInformation* { return ShowBaoJingList(); });
    RegisterFormOpener(QStringLiteral("TFRM_BaojingInfo"), []() -> IFormInformation* { return ShowBaojingInfo(); });
    auto& main = mainwin::mainFormServices();
    main.alertCounts = [] { return AlertCounts(); };
    main.showAlertList = [](const std::array<int, 5>& counts) {
        if (TFRM_BaoJingList* w = ShowBaoJingListWith(counts)) ShowModalAndFree(w);
    };
}

}  // namespace belq::reports
