/*
 * Finds this user's processes that run a given program file from a given folder by scanning /proc,
 * and asks them to end. KillProcess sends SIGTERM to the processes FindPrograms returns. It then
 * polls ProcessRunning until none is left or the grace time runs out.
 */
#include "Processes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

namespace belq::updater {

QList<qint64> FindPrograms(const QString& folder, const QString& name) {
    QList<qint64> found;
    const QString dir = QFileInfo(folder).canonicalFilePath();
    const qint64 self = ::getpid();
    const uid_t me = ::getuid();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& p : pids) {
        bool ok = false;
        const qint64 pid = p.toLongLong(&ok);
        if (!ok || pid == self) continue;
        struct stat st;
        // The owner of /proc/<pid> is the process's user; processes of other users are passed
        // over.
        if (::stat(QFile::encodeName(QStringLiteral("/proc/") + p).constData(), &st) != 0 || st.st_uid != me) continue;
        QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(p));
        if (exe.isEmpty()) continue;
        // A program file that was replaced or deleted while running shows this suffix; cutting it
        // off means such a client is still found.
        if (exe.endsWith(QLatin1String(" (deleted)"))) exe.chop(10);
        const QFileInfo fi(exe);
        if (fi.fileName().compare(name, Qt::CaseInsensitive) != 0) continue;
        const QString exeDir = QFileInfo(fi.absolutePath()).canonicalFilePath();
        if (exeDir != dir) continue;
        found << pid;
    }
    return found;
}

bool ProcessRunning(const QString& folder, const QString& name) { return !FindPrograms(folder, name).isEmpty(); }

bool KillProcess(const QString& folder, const QString& name, int graceMs) {
    const QList<qint64> pids = FindPrograms(folder, name);
    if (pids.isEmpty()) return true;
    for (qint64 pid : pids) ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer t;
    t.start();
    // With graceMs 0 the loop is skipped, and only the final check decides.
    while (t.elapsed() < graceMs) {
        if (!ProcessRunning(folder, name)) return true;
        QThread::msleep(50);
    }
    return !ProcessRunning(folder, name);
}

}  // namespace belq::updater
