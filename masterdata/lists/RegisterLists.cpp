#include "MasterdataRegister.h"

namespace belq::masterdata {

void registerLists() {}

}  // namespace belq::masterdata
