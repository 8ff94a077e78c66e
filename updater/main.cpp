// Update: replaces the client with the package on the FTP server and starts it again. Started only by
// the client, which leaves a one-shot launch marker in "program.ini" beside both programs.
#include "Form2.h"
#include "LaunchCheck.h"
#include "LaunchMarker.h"
#include "MsgBox.h"

#include <QApplication>
#include <QFile>

#include <csignal>

using namespace belq::updater;

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Update"));
    const QString folder = ProgramFolder();
    const QString programIni = ProgramFile(folder, QStringLiteral("program.ini"));
    if (!QFile::exists(programIni) || !CheckLaunchMarker(folder)) return 0;
    if (!ScrambleLaunchMarker(folder)) {
        belq::msgbox::showBox(QStringLiteral("无法写入文件：") + programIni, QCoreApplication::applicationName(), belq::msgbox::Icon::Error,
                              belq::msgbox::Buttons::Ok, -1, "ShowException");
        return 1;
    }
    QFile::remove(programIni);
    // One updater per user: it also tells the client that an updater is running.
    const auto lock = belq::launchmarker::acquireUpdaterLock();
    if (!lock) return 0;
    TForm2 form(folder);
    form.show();
    return app.exec();
}
