#pragma once
// Screenshots of the whole screen at the steps of a window test worth looking at: under a real display,
// BELQ_SHOTS names the folder they go to (nothing happens without it).
#include <QCoreApplication>
#include <QProcess>
#include <QString>

namespace belq::test {

inline void shot(const QString& name) {
    const QString dir = qEnvironmentVariable("BELQ_SHOTS");
    if (dir.isEmpty()) return;
    QCoreApplication::processEvents();
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), dir + QStringLiteral("/windows-") + name + QStringLiteral(".png")});
}

}  // namespace belq::test
