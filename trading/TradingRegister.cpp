#include "TradingRegister.h"

#include "Dispatcher.h"
#include "FormInformation.h"
#include "Openers.h"

namespace belq::trading {

void Register() {
    registerBills();
    registerOrders();
}

void registerGoodsBill(const QString& className, const QString& name, QWidget* (*show)(bool openExisting, int billIdx),
                       QWidget* (*copy)(int sourceIdx)) {
    mainwin::RegisterFormOpener(className, [show] { return dynamic_cast<IFormInformation*>(show(false, -1)); });
    auto& bills = sharedOpeners().bills;
    bills[QStringLiteral("Show") + name] = [show](bool openExisting, int idx, int) { return show(openExisting, idx); };
    bills[QStringLiteral("Copy") + name] = [copy](bool, int idx, int) { return copy(idx); };
}

}  // namespace belq::trading
