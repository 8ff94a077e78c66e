#include "ReportsRegister.h"

namespace belq::reports {

void Register() {
    registerConditions();
    registerJournal();
    registerPending();
}

}  // namespace belq::reports
