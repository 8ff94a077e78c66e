#include "ReportsRegister.h"

namespace belq::reports {

void Register() {
    registerConditions();
    registerJournal();
    RegisterProfitGoods();
}

}  // namespace belq::reports
