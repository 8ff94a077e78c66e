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
}

}  // namespace belq::reports
