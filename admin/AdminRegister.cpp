#include "AdminRegister.h"

namespace belq::admin {

void Register() {
    registerUsers();
}

}  // namespace belq::admin
