#pragma once
// Screenshots of the whole screen at the steps of a window test worth looking at: under a real display,
// BELQ_SHOTS names the folder they go to (nothing happens without it). The screen is read through the
// display itself, so the shot shows what an X server (Xvfb) shows.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>

namespace belq::test {

inline void shot(const QString& name) {
    const QString dir = qEnvironmentVariable("BELQ_SHOTS");
    if (dir.isEmpty()) return;
    QCoreApplication::processEvents();
    if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(dir + QStringLiteral("/windows-") + name + QStringLiteral(".png"));
}

}  // namespace belq::test
