#include "AdminRegister.h"

namespace belq::admin {

void registerUsers() {}

}  // namespace belq::admin
