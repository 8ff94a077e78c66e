// The condition dialogs take their places in the shared opener table and in the bill picker's hook.
#include "Openers.h"
#include "QueryParamForm.h"
#include "QuerySetForm.h"
#include "ReportsRegister.h"
#include "SelectCondition.h"

namespace belq::reports {

void registerConditions() {
    SharedOpeners& o = sharedOpeners();
    o.editQueryParams = [](Variant& packet, const Variant& further) { return EditQueryParams(packet, further); };
    o.editQueryConditions = [](int callerCode, Variant& packet) { return EditQueryConditions(callerCode, packet); };
    // Every way the dialog closes answers conditions (cancel: all empty), so the caller always re-filters.
    masterdata::selectConditionDialog() = [](masterdata::TSelectConditions& c) {
        GetSelectCondition(c);
        return true;
    };
}

}  // namespace belq::reports
