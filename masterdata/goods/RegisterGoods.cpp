#include "MasterdataRegister.h"

namespace belq::masterdata {

void registerGoods() {}

}  // namespace belq::masterdata
