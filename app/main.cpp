/*
 * Starts the desktop client. It prepares message memory, creates the application, and installs the
 * look, dialog placement and login hooks. It then registers each module's parts before the main
 * window's services are wired up. Everything is set up before RunClient takes control, so the
 * client runs with all modules and services in place.
 */
#include "AdminRegister.h"
#include "ClientLook.h"
#include "DialogPlacement.h"
#include "Dispatcher.h"
#include "LoginHooks.h"
#include "MainForm.h"
#include "MasterdataRegister.h"
#include "MoneyRegister.h"
#include "PrintingSetup.h"
#include "Reconnect.h"
#include "ReportConditions.h"
#include "ReportsRegister.h"
#include "SharedRoutines.h"
#include "Startup.h"
#include "StartupNotices.h"
#include "TradingRegister.h"
#include "WarehouseRegister.h"
#include "Wire.h"
#include "bills/WarehouseBillsRegister.h"
#include "periods/PeriodsRegister.h"

#include <QApplication>

int main(int argc, char** argv) {
    belq::wire::keepMemoryForLargeMessages();
    belq::TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Belquarin"));
    belq::look::InstallClientLook(app);
    belq::InstallDialogPlacement(app);
    belq::InstallLoginHooks();
    belq::printing::RegisterPrinting();  // also the main window's "系统单据配置"
    belq::masterdata::Register();
    belq::trading::Register();
    belq::warehouse::registerWarehouseBills();
    belq::warehouse::Register();
    belq::admin::Register();
    belq::reports::Register();
    belq::money::Register();
    belq::money::registerPeriods();
    // The main window and the notices and windows it runs.
    belq::startupHooks().createMainWindows = belq::mainwin::CreateMainWindows;
    auto& mainServices = belq::mainwin::mainFormServices();
    // The lambda reads MainForm when the reminder is shown, not when it is assigned, so it uses
    // whichever main form exists at that time.
    mainServices.showDateReminder = [](const QString& text) { belq::ShowDateReminder(belq::mainwin::MainForm, text); };
    mainServices.showFirstStepsTip = [] { belq::ShowFirstStepsTip(); };
    mainServices.showReconnect = [] { return belq::ShowReconnect(); };
    mainServices.createReportForm = [](int reportNo) { return belq::CreateReportForm(reportNo); };
    mainServices.resetFindGoodsParams = [] { belq::ResetFindGoodsParams(); };
    // The value RunClient returns becomes the process exit code.
    return belq::RunClient(app);
}
