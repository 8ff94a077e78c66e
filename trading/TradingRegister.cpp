#include "TradingRegister.h"

namespace belq::trading {

void Register() {
    registerBills();
    registerOrders();
}

}  // namespace belq::trading
