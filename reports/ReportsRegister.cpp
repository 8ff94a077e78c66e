#include "ReportsRegister.h"

namespace belq::reports {

void Register() {
    registerConditions();
    registerJournal();
    registerReceipts();
}

}  // namespace belq::reports
