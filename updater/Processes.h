#pragma once
// The clients the updater ends before it replaces their files: processes of this user whose program
// file lies in the given folder and whose file name equals the given name without regard to case.
// Processes of other users, or started from another folder, are never touched.

#include <QList>
#include <QString>

namespace belq::updater {

QList<qint64> FindPrograms(const QString& folder, const QString& name);
bool ProcessRunning(const QString& folder, const QString& name);
// Asks every matching process to close (SIGTERM: the client closes its windows, asking about unsaved
// work, and may refuse) and waits up to `graceMs` for them to end. True when none is left.
bool KillProcess(const QString& folder, const QString& name, int graceMs);

}  // namespace belq::updater
