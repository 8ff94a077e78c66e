/*
 * Registers the gross-profit reports by trade unit, then by salesman.
 */
#include "ProfitBySalesman.h"
#include "ProfitByUnit.h"
#include "ReportsRegister.h"

namespace belq::reports {

void RegisterProfitUnits() {
    registerProfitByUnit();
    registerProfitBySalesman();
}

}  // namespace belq::reports
