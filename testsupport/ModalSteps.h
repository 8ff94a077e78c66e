#pragma once
// Window tests: a step on the next modal dialog, run as soon as it shows (the caller then opens it).
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace belq::test {

// Runs `step` on the next modal dialog as soon as it shows.
inline void onModal(std::function<void(QWidget*)> step) {
    QTimer::singleShot(0, [step] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            onModal(step);
            return;
        }
        step(w);
    });
}

}  // namespace belq::test
