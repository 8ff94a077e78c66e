#include "WarehouseRegister.h"

namespace belq::warehouse {

void registerBom() {}

}  // namespace belq::warehouse
