/*
 * Registers five form names with the main window's dispatcher, each paired with a builder for its
 * user-management window; the operator-rights window is opened with -1, so it starts on the first
 * operator listed.
 */
#include "AdminRegister.h"
#include "UserWindows.h"

#include "Dispatcher.h"

namespace belq::admin {

void registerUsers() {
    mainwin::RegisterFormOpener(QStringLiteral("TFrm_UserPower"), [] { return ShowUserPowerManage(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_OpraPurview"), [] { return ShowOpraPurview(-1); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_Jbxxsq"), [] { return ShowJbxxsq(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_UserBillPrice"), [] { return ShowUserBillPrice(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFM_USERGRPFRM"), [] { return ShowUserGrpForm(); });
}

}  // namespace belq::admin
