#pragma once
// The start-up of the client program: the application-server client, the company log-in, the
// server's start-up check (with the hand-over to the updater), the account-set choice, the user
// log-in, then the long-lived windows and the message loop.

#include <QApplication>
#include <QString>

#include <functional>

namespace belq {

// The log-in again after the server lost the session: the company log-in with the company account
// that logged in before (and the server as it is), then, while the company still offers the account set
// in use, the user log-in with the user in use chosen. The account set is not chosen again: the open
// windows hold its rows. Cancelled: a dialog was given up (the log-in state is as it was before).
// AccountSetGone: the company logged in, but the server no longer offers the account set.
enum class LogInAgainResult { LoggedIn, Cancelled, AccountSetGone };

// The dialogs and windows the start-up runs. Each is set by the unit that provides it; an unset
// dialog answers false, so the program ends cleanly.
struct StartupHooks {
    std::function<bool()> companyLogin;
    std::function<bool()> chooseAccountSet;
    std::function<bool()> showUserLogin;
    // The log-in again after the server lost the session (see LogInAgainResult).
    std::function<LogInAgainResult()> logInAgain;
    // Makes the main window, the unit-conversion picture window and the reconnect window after the
    // data module; false when no main window was made.
    std::function<bool()> createMainWindows;
    // Starts the updater program (absolute path, no arguments, no wait).
    std::function<void(const QString& program)> startUpdater;
};
StartupHooks& startupHooks();

// The application's title: the caption of plain messages, never appended to window titles.
inline const QString kApplicationTitle = QStringLiteral("Quorvel");

bool CompanyLogin();
bool ChooseAccountSet();
bool ShowUserLogin();
LogInAgainResult LogInAgain();

// The version mark this client sends with the start-up check ("111"); a server that serves another
// version answers that the client must be renewed.
extern QString ClientVersionMark;

// The server's answer to the start-up check (0 when its flag came back false). A transport failure
// raises.
int GetUpdateCheckAnswer();
bool UpdateCheckPasses(int expected);
inline constexpr int kUpdateCheckExpected = 3;

// The launch marker for the updater, in program.ini next to the program.
void WriteLaunchMarker();
QString MakeLaunchMarkerValue(char key);

// Absolute path of the updater program in the program's own folder.
QString UpdaterProgramPath();
// Writes the marker and starts the updater unless one is running.
void HandOverToUpdater();

// The client's application object. An exception that reaches the event loop (a failed server call
// outside a window opener, which catches its own) is shown by ShowApplicationException and the
// loop goes on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The application's default display of an exception: its text in an error box under the
// application's title.
void ShowApplicationException(const QString& text);

// A request to close (SIGTERM, sent by the updater before it replaces the program) closes the
// windows as the user would: a window with unsaved work may ask and refuse, and the client then runs on.
void InstallCloseRequestHandler(QApplication& app);

// Runs the start-up after the application object exists; answers the process exit code.
int RunClient(QApplication& app);

}  // namespace belq
