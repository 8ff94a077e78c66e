#include "ReportsRegister.h"

namespace belq::reports {

void Register() {
    registerConditions();
    registerJournal();
}

}  // namespace belq::reports
