/*
 * Runs each folder's registration in turn: users, import, system.
 */
#include "AdminRegister.h"

namespace belq::admin {

void Register() {
    registerUsers();
    registerImport();
    registerSystem();
}

}  // namespace belq::admin
