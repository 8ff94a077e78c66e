#include "ReportsRegister.h"

namespace belq::reports {

void Register() {
    registerConditions();
    registerJournal();
    registerPending();
    registerReceipts();
    RegisterMoneyReports();
    RegisterProfitUnits();
    RegisterProfitGoods();
}

}  // namespace belq::reports
