/*
 * Calls the registration function of each of the nine reports folders in turn, through one
 * Register entry point.
 */
#include "ReportsRegister.h"

namespace belq::reports {

void Register() {
    registerConditions();
    registerJournal();
    registerPending();
    registerReceipts();
    RegisterMoneyReports();
    RegisterProfitUnits();
    registerLedgers();
    registerAlerts();
    RegisterProfitGoods();
}

}  // namespace belq::reports
