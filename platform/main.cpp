#include "LoginHooks.h"
#include "MainForm.h"
#include "Dispatcher.h"
#include "Reconnect.h"
#include "StartupNotices.h"
#include "Startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Belquarin"));
    belq::InstallLoginHooks();
    // The main window and the notices and windows it runs.
    belq::startupHooks().createMainWindows = belq::mainwin::CreateMainWindows;
    auto& mainServices = belq::mainwin::mainFormServices();
    mainServices.showDateReminder = [](const QString& text) { belq::ShowDateReminder(belq::mainwin::MainForm, text); };
    mainServices.showFirstStepsTip = [] { belq::ShowFirstStepsTip(); };
    mainServices.showReconnect = [] { return belq::ShowReconnect(); };
    return belq::RunClient(app);
}
