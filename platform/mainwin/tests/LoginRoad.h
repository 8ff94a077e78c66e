// The whole road of a user in the running client, for live GUI tests: the company log-in (demo/demo
// and the captcha), the account set, the user log-in (admin, empty password), the start-up notices,
// then the main window once it is ready. Message boxes on the way are answered with their default
// button. The test's own steps run once on the ready main window; then the window is closed, its
// "really quit" box answered with Yes.
#pragma once

#include "AccountChooser.h"
#include "AppClient.h"
#include "CloudLogin.h"
#include "Dispatcher.h"
#include "LoginHooks.h"
#include "LoginPictures.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "Reconnect.h"
#include "Startup.h"
#include "StartupNotices.h"
#include "UserLogin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

namespace belq::test {

// Sets up the client's log-in hooks, runs the client and drives it down the road; `onMainWindow` is
// called once on the ready main window. `seen` collects the dialogs passed ("company", "account set",
// "user" and the class names of the notices closed), `boxes` the texts of the message boxes answered.
// Returns the client's exit code: 0 after a normal close, 3 when the road took longer than timeoutMs.
inline int RunLoginRoad(const std::function<void(mainwin::TMainForm*)>& onMainWindow, QStringList* seen = nullptr, QStringList* boxes = nullptr,
                        int timeoutMs = 90000) {
    using namespace belq::mainwin;
    InstallLoginHooks();
    startupHooks().createMainWindows = CreateMainWindows;
    mainFormServices().showDateReminder = [](const QString& text) { ShowDateReminder(MainForm, text); };
    mainFormServices().showFirstStepsTip = [] { ShowFirstStepsTip(); };
    mainFormServices().showReconnect = [] { return ShowReconnect(); };

    QStringList seenHere, boxesHere;
    QStringList& passed = seen ? *seen : seenHere;
    QStringList& answered = boxes ? *boxes : boxesHere;
    bool done = false;
    QTimer driver;
    driver.setInterval(100);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // A step run on the main window may end windows that the list still names: each is looked at
        // only while it lives.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
        for (const QPointer<QWidget>& w : windows) {
            if (!w || !w->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                answered << box->text();
                box->defaultButton() ? box->defaultButton()->click() : box->buttons().value(0)->click();
            } else if (auto* login = qobject_cast<TFRM_CloudLogin*>(w)) {
                if (passed.contains(QStringLiteral("company"))) continue;
                passed << QStringLiteral("company");
                login->RzEdit_User->setText(QStringLiteral("demo"));
                login->RzEdit_Pass->setText(QStringLiteral("demo"));
                login->RzEdit_Info->setText(login->CaptchaCode);
                // Clicks are posted: a modal box opened by the click must not stall this driver.
                QMetaObject::invokeMethod(
                    login, [login] { emit login->img9->clicked(); }, Qt::QueuedConnection);
            } else if (auto* chooser = qobject_cast<TFRM_AccountMsg*>(w)) {
                if (!passed.contains(QStringLiteral("account set"))) passed << QStringLiteral("account set");
                QMetaObject::invokeMethod(
                    chooser, [chooser] { emit chooser->btnSelect->clicked(); }, Qt::QueuedConnection);
            } else if (auto* userLogin = qobject_cast<TFormLogin*>(w)) {
                if (!passed.contains(QStringLiteral("user"))) passed << QStringLiteral("user");
                // The recent-user list may name other users: the code is typed.
                userLogin->UserCMB->setEditText(QStringLiteral("admin"));
                userLogin->edtPassword->clear();
                QMetaObject::invokeMethod(
                    userLogin, [userLogin] { emit userLogin->btnOk->clicked(); }, Qt::QueuedConnection);
            } else if (qobject_cast<TFRM_TimeTishi*>(w) || qobject_cast<TFRM_JIBEN1*>(w)) {
                passed << QString::fromLatin1(w->metaObject()->className());
                w->close();
            } else if (auto* main = qobject_cast<TMainForm*>(w)) {
                // Shown (status texts written), and the start-up alert check has run.
                if (done || main->MQSTATU()->text().isEmpty() || main->tmr2()->isActive()) continue;
                done = true;
                if (onMainWindow) onMainWindow(main);
                msgbox::script::begin();
                msgbox::script::queue(msgbox::Yes);  // "你真的要退出本系统吗？"
                main->close();
                msgbox::script::end();
            }
        }
    });
    QTimer::singleShot(timeoutMs, [] { QApplication::exit(3); });
    driver.start();
    const int rc = RunClient(*qApp);
    driver.stop();
    return rc;
}

// The checks after a road that reached the main window: the client ended normally, past the company
// and user log-ins, with an account set in use (`account`, the status text). The caller returns when
// QTest::currentTestFailed().
inline void checkReachedMainWindow(int rc, const QStringList& seen, const QStringList& boxes, const QString& account) {
    qInfo() << "dialogs" << seen << "boxes" << boxes;
    QCOMPARE(rc, 0);
    QVERIFY(seen.contains(QStringLiteral("company")));
    QVERIFY(seen.contains(QStringLiteral("user")));
    QVERIFY2(account.startsWith(QStringLiteral("当前使用账套： ")), qPrintable(account));
}

// Runs the road and triggers the menu actions named in turn on the ready main window; after each, `visit`
// sees every visible window of class W (those opened before too), and when the environment variable
// `screenshotVar` names a folder a picture of the main window is saved there as <action>.png. Answers
// the road's exit code; `seen` and `boxes` as RunLoginRoad.
template <class W>
inline int VisitFromMenu(std::initializer_list<const char*> actions, const char* screenshotVar, const std::function<void(W*)>& visit, QStringList* seen,
                         QStringList* boxes) {
    return RunLoginRoad(
        [&](mainwin::TMainForm* main) {
            const QString dir = qEnvironmentVariable(screenshotVar);
            for (const char* act : actions) {
                main->action(QString::fromLatin1(act))->trigger();
                for (QWidget* t : QApplication::allWidgets()) {
                    auto* w = qobject_cast<W*>(t);
                    if (w && w->isVisible()) visit(w);
                }
                if (!dir.isEmpty()) main->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(act) + QStringLiteral(".png"));
            }
        },
        seen, boxes);
}

// Triggers the main window's menu actions named (one it lacks is passed over) and answers the titles of
// the windows then hosted in its work area. When the environment variable `screenshotVar` names a
// file, a picture of the main window is saved there with the window titled `front` in front.
inline QStringList OpenFromMenu(mainwin::TMainForm* main, std::initializer_list<const char*> actions, const char* screenshotVar, const QString& front) {
    for (const char* act : actions)
        if (QAction* a = main->findChild<QAction*>(QString::fromLatin1(act))) a->trigger();
    QStringList opened;
    for (QMdiSubWindow* s : main->workArea()->subWindowList()) opened << s->widget()->windowTitle();
    const QString file = qEnvironmentVariable(screenshotVar);
    if (!file.isEmpty()) {
        for (QMdiSubWindow* s : main->workArea()->subWindowList())
            if (s->widget()->windowTitle() == front) main->workArea()->setActiveSubWindow(s);
        main->grab().save(file);
    }
    return opened;
}

}  // namespace belq::test
