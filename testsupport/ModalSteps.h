#pragma once
// Window tests: a step on the next modal dialog, run as soon as it shows (the caller then opens it).
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <functional>

namespace belq::test {

// Runs `step` on the next modal dialog as soon as it shows, looking until `deadline`: a dialog that
// has not shown by then is waited for no longer (the step is dropped with a warning, and the test's
// own checks of what the dialog should have done fail).
inline void onModalUntil(std::function<void(QWidget*)> step, QDeadlineTimer deadline) {
    QTimer::singleShot(0, [step = std::move(step), deadline]() mutable {
        if (QWidget* w = QApplication::activeModalWidget()) {
            step(w);
            return;
        }
        if (deadline.hasExpired()) {
            qWarning("onModal: no modal dialog showed in time; its step is dropped");
            return;
        }
        onModalUntil(std::move(step), deadline);
    });
}

inline void onModal(std::function<void(QWidget*)> step, int waitMs = 60000) { onModalUntil(std::move(step), QDeadlineTimer(waitMs)); }

}  // namespace belq::test
