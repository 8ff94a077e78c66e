#include "MoneyRegister.h"

namespace belq::money {

void registerBills();  // bills/

void Register() { registerBills(); }

}  // namespace belq::money
