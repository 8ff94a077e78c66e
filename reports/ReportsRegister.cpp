#include "ReportsRegister.h"

namespace belq::reports {

void Register() {
    registerConditions();
    registerJournal();
    RegisterProfitUnits();
}

}  // namespace belq::reports
