#include "AdminRegister.h"

namespace belq::admin {

void Register() {
    registerUsers();
    registerSystem();
}

}  // namespace belq::admin
