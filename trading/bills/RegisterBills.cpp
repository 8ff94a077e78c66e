#include "TradingRegister.h"

namespace belq::trading {

void registerBills() {}

}  // namespace belq::trading
