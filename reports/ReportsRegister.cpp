#include "ReportsRegister.h"

namespace belq::reports {

void Register() {
    registerConditions();
    registerJournal();
    registerPending();
    registerReceipts();
    registerLedgers();
}

}  // namespace belq::reports
