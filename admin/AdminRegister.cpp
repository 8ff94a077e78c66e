#include "AdminRegister.h"

namespace belq::admin {

void Register() {
    registerUsers();
    registerImport();
}

}  // namespace belq::admin
