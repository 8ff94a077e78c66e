#include "LoginHooks.h"

#include "AccountChooser.h"
#include "CloudLogin.h"
#include "Startup.h"
#include "UserLogin.h"

namespace belq {

void InstallLoginHooks() {
    StartupHooks& h = startupHooks();
    h.companyLogin = [] { return RunCompanyLogin(); };
    h.chooseAccountSet = [] { return RunChooseAccountSet(); };
    h.showUserLogin = [] { return RunUserLogin(); };
}

}  // namespace belq
