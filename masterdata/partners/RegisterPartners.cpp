#include "MasterdataRegister.h"

namespace belq::masterdata {

void registerPartners() {}

}  // namespace belq::masterdata
