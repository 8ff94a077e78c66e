/*
 * Runs the stock registration, then the bill-of-materials one.
 */
#include "WarehouseRegister.h"

namespace belq::warehouse {

void Register() {
    registerStock();
    registerBom();
}

}  // namespace belq::warehouse
