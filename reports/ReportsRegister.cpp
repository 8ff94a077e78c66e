#include "ReportsRegister.h"

namespace belq::reports {

void Register() {
    registerConditions();
    registerJournal();
    registerPending();
    registerReceipts();
    RegisterProfitUnits();
}

}  // namespace belq::reports
