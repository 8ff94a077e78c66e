#include "ReportsRegister.h"

namespace belq::reports {

void Register() {
    registerConditions();
    registerJournal();
    registerPending();
    registerReceipts();
    registerAlerts();
}

}  // namespace belq::reports
