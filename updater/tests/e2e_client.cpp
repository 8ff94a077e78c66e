// The client's real start-up sequence with its log-in dialogs replaced by a scripted log-in, built
// twice with two version marks ("111" for the installed client, "112" for the one in the package).
// It leaves "updater.pid" when it hands over to the updater and "started.txt" (its mark) when the
// server's start-up check lets it run; it ends there instead of asking for an account set.
#include "AppClient.h"
#include "Globals.h"
#include "Startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
void leave(const QString& name, const QByteArray& text) {
    QFile f(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
}
}  // namespace

int main(int argc, char** argv) {
    belq::TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Belquarin"));
    belq::ClientVersionMark = QStringLiteral(BELQ_E2E_MARK);
    auto& hooks = belq::startupHooks();
    hooks.companyLogin = [] {
        belq::AppClient->ServerHost = QStringLiteral("127.0.0.1");
        belq::LoginEdition = 1;
        return belq::AppClient->ConnectAppServer();
    };
    hooks.chooseAccountSet = [] {
        leave(QStringLiteral("started.txt"), BELQ_E2E_MARK);
        return false;
    };
    hooks.startUpdater = [](const QString& program) {
        qint64 pid = 0;
        if (QProcess::startDetached(program, {}, QCoreApplication::applicationDirPath(), &pid)) leave(QStringLiteral("updater.pid"), QByteArray::number(pid));
    };
    return belq::RunClient(app);
}
