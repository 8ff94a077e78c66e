#include "ReportsRegister.h"

namespace belq::reports {

void Register() {
    registerConditions();
    registerJournal();
    registerLedgers();
}

}  // namespace belq::reports
