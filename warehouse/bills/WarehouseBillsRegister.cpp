/*
 * Adds each warehouse bill spec to the main window's form openers under its class name, and to the
 * shared bill opener table under its opener name and a matching Copy name.
 */
#include "WarehouseBillsRegister.h"

#include "WarehouseBill.h"

#include "Dispatcher.h"
#include "FormInformation.h"
#include "Openers.h"

namespace belq::warehouse {

void registerWarehouseBills() {
    auto& bills = sharedOpeners().bills;
    for (const WarehouseBillSpec& s : WarehouseBillSpecs()) {
        // Each lambda captures its own copy of the bill type, so it still holds that spec's type
        // after the loop moves on.
        const int type = s.kind.billType;
        mainwin::RegisterFormOpener(s.className, [type] { return dynamic_cast<IFormInformation*>(ShowWarehouseBill(type, false, -1)); });
        bills[s.opener] = [type](bool openExisting, int idx, int) { return ShowWarehouseBill(type, openExisting, idx); };
        // "ShowStoAdjust" -> "CopyStoAdjust": the journal's copy button.
        bills[QStringLiteral("Copy") + s.opener.mid(4)] = [type](bool, int idx, int) { return CopyWarehouseBill(type, idx); };
    }
}

}  // namespace belq::warehouse
