#include "WarehouseRegister.h"

namespace belq::warehouse {

void registerStock() {}

}  // namespace belq::warehouse
