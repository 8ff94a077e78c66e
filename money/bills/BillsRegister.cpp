#include "MoneyBillForm.h"

#include "Dispatcher.h"
#include "Openers.h"

namespace belq::money {

// The money bill windows: new bills from the main window's menus (hosted), stored bills from
// OpenBillByType and the drill-downs (shown modally by the caller).
void registerBills() {
    int n = 0;
    const MoneyBillKind* kinds = moneyBillKinds(&n);
    for (int i = 0; i < n; ++i) {
        const int type = kinds[i].type;
        mainwin::RegisterFormOpener(QString::fromLatin1(kinds[i].className), [type]() -> IFormInformation* { return ShowMoneyBill(type, false, -1); });
        sharedOpeners().bills[QString::fromLatin1(kinds[i].opener)] = [type](bool open, int idx, int) -> QWidget* { return ShowMoneyBill(type, open, idx); };
    }
    // The cash buttons of the goods bills.
    sharedOpeners().newGatherFromSale = &NewGatherFromSale;
    sharedOpeners().newGatherFromRecedeSale = &NewGatherFromRecedeSale;
    sharedOpeners().newPaymentFromStock = &NewPaymentFromStock;
    sharedOpeners().newPaymentFromReStock = &NewPaymentFromReStock;
}

}  // namespace belq::money
