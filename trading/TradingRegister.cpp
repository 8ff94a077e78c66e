#include "TradingRegister.h"

namespace belq::trading {

void Register() {
    registerBills();
}

}  // namespace belq::trading
