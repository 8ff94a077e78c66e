/*
 * Drives the client's start-up and shut-down. RunClient creates the application-server client,
 * then runs in order the company log-in, the update check, the account-set choice and the user
 * log-in; each step comes through startupHooks, and an absent hook counts as a refusal. A failed
 * check hands over to the updater program, and every exit path runs finish(), which frees the
 * client, the query connection, the settings caches and the globals. TApplication turns stray
 * exceptions into an error box, and the SIGTERM handler turns a termination request into closing
 * all windows.
 */
#include "Startup.h"

#include "AppClient.h"
#include "DataModule.h"
#include "Globals.h"
#include "LaunchMarker.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Settings.h"

#include <QApplication>
#include <QDir>
#include <QProcess>

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

namespace belq {

QString ClientVersionMark = QStringLiteral("111");

StartupHooks& startupHooks() {
    static StartupHooks hooks;
    return hooks;
}

bool CompanyLogin() { return startupHooks().companyLogin && startupHooks().companyLogin(); }
bool ChooseAccountSet() { return startupHooks().chooseAccountSet && startupHooks().chooseAccountSet(); }
bool ShowUserLogin() { return startupHooks().showUserLogin && startupHooks().showUserLogin(); }
LogInAgainResult LogInAgain() { return startupHooks().logInAgain ? startupHooks().logInAgain() : LogInAgainResult::Cancelled; }

int GetUpdateCheckAnswer() {
    Variant data(ClientVersionMark + QLatin1Char(',') + QString::number(LoginEdition));
    bool ok = false;
    OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, AppClient->Edition, data, QStringLiteral("QUSERGetAct"), ok));
    // A false ok from the server counts as answer 0.
    return ok ? data.toInt() : 0;
}

bool UpdateCheckPasses(int expected) { return GetUpdateCheckAnswer() == expected; }

void WriteLaunchMarker() { launchmarker::writeMarker(settings::programIniPath()); }

QString MakeLaunchMarkerValue(char key) { return launchmarker::makeValue(key); }

QString UpdaterProgramPath() { return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("Update")); }

void HandOverToUpdater() {
    WriteLaunchMarker();
    // The marker is written even when the updater already runs; only the second launch is skipped.
    if (launchmarker::updaterRunning()) return;
    const QString program = UpdaterProgramPath();
    if (startupHooks().startUpdater)
        startupHooks().startUpdater(program);
    else
        QProcess::startDetached(program, {}, QCoreApplication::applicationDirPath());
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowApplicationException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowApplicationException(QStringLiteral("未知的错误"));
    }
    // An exception caught here leaves the event unhandled, so false is answered and the event loop
    // goes on.
    return false;
}

void ShowApplicationException(const QString& text) {
    msgbox::showBox(text, msgbox::ApplicationTitle(), msgbox::Icon::Error, msgbox::Buttons::Ok, -1, "ShowException");
}

namespace {
int closeRequestPipe[2] = {-1, -1};
void onCloseRequest(int) {
    const char c = 1;
    // Only write() is used here, since a signal handler may not call into Qt; the byte wakes the
    // notifier in the event loop.
    [[maybe_unused]] const ssize_t n = ::write(closeRequestPipe[1], &c, 1);
}
}  // namespace

void InstallCloseRequestHandler(QApplication& app) {
    // Runs once: a second call finds the socket pair already open, and a failed socketpair leaves
    // SIGTERM unhandled.
    if (closeRequestPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, closeRequestPipe) != 0) return;
    auto* notifier = new QSocketNotifier(closeRequestPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(closeRequestPipe[0], &c, 1);
        QApplication::closeAllWindows();
    });
    struct sigaction sa {};
    sa.sa_handler = onCloseRequest;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by SIGTERM carry on.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

namespace {
void finish() {
    delete AppClient;  // frees the connection and clears AppClientIntf
    ReleaseQueryConnection();
    settings::ClearCaches();
    ClearGlobals();
}
}  // namespace

int RunClient(QApplication& app) {
    InstallCloseRequestHandler(app);
    AppClient = new TAppClient(&app);
    AppClientIntf = AppClient;
    AppClient->Edition = 1;
    msgbox::SetApplicationTitle(kApplicationTitle);
    StartingUp = true;
    // Dates are formatted by the client itself as "yyyy-MM-dd"; the user's settings stay as they are.

    if (!CompanyLogin()) {
        finish();
        return 0;
    }

    bool passes = false;
    try {
        passes = UpdateCheckPasses(kUpdateCheckExpected);
    } catch (const std::exception& e) {
        // The client's own failure text, when set, is shown in place of the exception's.
        const QString reason = AppClient->LastFailureText.isEmpty() ? QString::fromUtf8(e.what()) : AppClient->LastFailureText;
        const QString text = QStringLiteral("启动检查失败，无法连接应用服务器：") + reason;
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        msgbox::ShowMsgBox(text, QStringLiteral("错误"), 2);
        finish();
        return 1;
    }
    if (!passes) {
        HandOverToUpdater();
        finish();
        return 0;
    }

    if (!ChooseAccountSet() || !ShowUserLogin()) {
        finish();
        return 0;
    }

    // The data module is parented to app, so it lives until app ends; the main windows are made
    // only after a complete log-in.
    new TBelquarDataModule(&app);
    const bool haveMainWindow = startupHooks().createMainWindows && startupHooks().createMainWindows();
    int rc = 0;
    if (haveMainWindow) rc = app.exec();
    finish();
    return rc;
}

}  // namespace belq
