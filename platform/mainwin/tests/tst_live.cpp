// The client's road to the main window against a real AppServer with its demo data: the company
// log-in ("demo"/"demo"), the account-set chooser, the user log-in (the super user, empty
// password), the start-up notices, then the main window with the demo account set.
//
// BELQ_MAINWIN_SCREENSHOT=<file.png> also saves a picture of the main window.
#include "AccountChooser.h"
#include "AppClient.h"
#include "CloudLogin.h"
#include "Dispatcher.h"
#include "LiveAppServer.h"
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
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::mainwin;

class TestMainWindowLive : public QObject {
    Q_OBJECT
    test::LiveAppServer server_{{.testHooks = false, .exportPort = true}};

private slots:
    void initTestCase() {
        if (!test::LiveAppServer::built()) QSKIP("AppServer is not built");
        QVERIFY2(server_.start(), qPrintable(server_.errorString()));
    }

    void cleanupTestCase() { server_.stop(); }

    void reachesTheMainWindow() {
        InstallLoginHooks();
        startupHooks().createMainWindows = CreateMainWindows;
        mainFormServices().showDateReminder = [](const QString& text) { ShowDateReminder(MainForm, text); };
        mainFormServices().showFirstStepsTip = [] { ShowFirstStepsTip(); };
        mainFormServices().showReconnect = [] { return ShowReconnect(); };

        QStringList seen, boxes;
        QString account, user;
        bool grabbed = false;
        QTimer driver;
        driver.setInterval(100);
        connect(&driver, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    boxes << box->text();
                    box->defaultButton() ? box->defaultButton()->click() : box->buttons().value(0)->click();
                } else if (auto* login = qobject_cast<TFRM_CloudLogin*>(w)) {
                    if (seen.contains(QStringLiteral("company"))) continue;
                    seen << QStringLiteral("company");
                    login->RzEdit_User->setText(QStringLiteral("demo"));
                    login->RzEdit_Pass->setText(QStringLiteral("demo"));
                    login->RzEdit_Info->setText(login->CaptchaCode);
                    // Clicks are posted: a modal box opened by the click must not stall this driver.
                    QMetaObject::invokeMethod(login, [login] { emit login->img9->clicked(); }, Qt::QueuedConnection);
                } else if (auto* chooser = qobject_cast<TFRM_AccountMsg*>(w)) {
                    if (!seen.contains(QStringLiteral("account set"))) seen << QStringLiteral("account set");
                    QMetaObject::invokeMethod(chooser, [chooser] { emit chooser->btnSelect->clicked(); },
                                              Qt::QueuedConnection);
                } else if (auto* userLogin = qobject_cast<TFormLogin*>(w)) {
                    if (!seen.contains(QStringLiteral("user"))) seen << QStringLiteral("user");
                    // The recent-user list may name other users: the code is typed.
                    userLogin->UserCMB->setEditText(QStringLiteral("admin"));
                    userLogin->edtPassword->clear();
                    QMetaObject::invokeMethod(userLogin, [userLogin] { emit userLogin->btnOk->clicked(); },
                                              Qt::QueuedConnection);
                } else if (qobject_cast<TFRM_TimeTishi*>(w) || qobject_cast<TFRM_JIBEN1*>(w)) {
                    seen << QString::fromLatin1(w->metaObject()->className());
                    w->close();
                } else if (auto* main = qobject_cast<TMainForm*>(w)) {
                    // Shown (status texts written), and the start-up alert check has run.
                    if (main->MQSTATU()->text().isEmpty() || main->tmr2()->isActive()) continue;
                    account = main->MQSTATU()->text();
                    user = main->fsOperationAction()->text();
                    const QString file = qEnvironmentVariable("BELQ_MAINWIN_SCREENSHOT");
                    if (!file.isEmpty() && !grabbed) grabbed = main->grab().save(file);
                    msgbox::script::begin();
                    msgbox::script::queue(msgbox::Yes);   // "你真的要退出本系统吗？"
                    main->close();
                    msgbox::script::end();
                }
            }
        });
        QTimer::singleShot(90000, [] { QApplication::exit(3); });
        driver.start();
        const int rc = RunClient(*qApp);
        driver.stop();
        qInfo() << "dialogs" << seen << "boxes" << boxes;
        QCOMPARE(rc, 0);
        QVERIFY(seen.contains(QStringLiteral("company")));
        QVERIFY(seen.contains(QStringLiteral("user")));
        QVERIFY2(account.startsWith(QStringLiteral("当前使用账套： ")), qPrintable(account));
        QVERIFY2(user.startsWith(QStringLiteral("当前制单人：")), qPrintable(user));
        qInfo() << account << user;
    }
};

QTEST_MAIN(TestMainWindowLive)
#include "tst_live.moc"
