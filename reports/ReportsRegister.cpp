#include "ReportsRegister.h"

namespace belq::reports {

void Register() {
    registerConditions();
    registerJournal();
    RegisterMoneyReports();
}

}  // namespace belq::reports
