/*
 * Maps six form class keys to functions that show the books-opening, month-closing, year-closing
 * and opening-balance windows, so the dispatcher can create them by key.
 */
#include "PeriodsRegister.h"

#include "OpeningLists.h"
#include "PeriodWindows.h"

#include "Dispatcher.h"

namespace belq::money {

void registerPeriods() {
    // Each lambda calls its Show function only when invoked, so registering opens no window.
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_OPENACCOUNT"), [] { return ShowOpenAccount(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_MONTHBANANCE"), [] { return ShowMonthBalance(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_YEARBALANCE"), [] { return ShowYearBalance(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_BankMoneyInitia"), [] { return ShowBankMoneyInitia(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_SHLDRECEVEINI"), [] { return ShowShldReceveIni(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_SHLDPAYINI"), [] { return ShowShldPayIni(); });
}

}  // namespace belq::money
