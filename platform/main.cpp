/*
 * Starts the client program. It creates the application object, installs the log-in hooks, and
 * lets the printing, master-data, trading, admin and money units register their windows. It then
 * plugs the main window's constructor and the dialogs it runs into the shared hooks and services
 * before handing control to RunClient. The services must be filled before RunClient, because the
 * main window reads them as soon as it is made.
 */
#include "LoginHooks.h"
#include "MainForm.h"
#include "PrintingSetup.h"
#include "Dispatcher.h"
#include "GridLayout.h"
#include "ReportConditions.h"
#include "SharedRoutines.h"
#include "Reconnect.h"
#include "StartupNotices.h"
#include "Startup.h"
#include "MasterdataRegister.h"
#include "TradingRegister.h"
#include "AdminRegister.h"
#include "MoneyRegister.h"

#include <QApplication>

int main(int argc, char** argv) {
    belq::TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Belquarin"));
    belq::InstallLoginHooks();
    belq::printing::RegisterPrinting();
    belq::masterdata::Register();
    belq::trading::Register();
    belq::admin::Register();
    belq::money::Register();
    // The main window and the notices and windows it runs.
    belq::startupHooks().createMainWindows = belq::mainwin::CreateMainWindows;
    // Each service forwards to a dialog defined outside the main window, which calls only through
    // these members and skips any that is unset.
    auto& mainServices = belq::mainwin::mainFormServices();
    mainServices.showDateReminder = [](const QString& text) { belq::ShowDateReminder(belq::mainwin::MainForm, text); };
    mainServices.showFirstStepsTip = [] { belq::ShowFirstStepsTip(); };
    mainServices.showReconnect = [] { return belq::ShowReconnect(); };
    mainServices.createReportForm = [](int reportNo) { return belq::CreateReportForm(reportNo); };
    // 0 and nullptr open the grid layout editor with no grid preselected.
    mainServices.editGridLayout = [] { belq::EditGridLayout(0, nullptr); };
    mainServices.resetFindGoodsParams = [] { belq::ResetFindGoodsParams(); };
    // RunClient's result becomes the process exit code.
    return belq::RunClient(app);
}
