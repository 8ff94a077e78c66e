// The road of a user to the books and periods windows: the company log-in, the account set, the user
// log-in and the main window of the demo on a real AppServer, then 开帐, 月结 and the three
// opening-balance lists opened from their menu entries and hosted in the work area.
//
// BELQ_PERIODS_ROAD_SCREENSHOT=<file.png> also saves a picture of the main window with them open.
#include "AccountChooser.h"
#include "AppClient.h"
#include "CloudLogin.h"
#include "Dispatcher.h"
#include "LiveAppServer.h"
#include "LoginHooks.h"
#include "periods/PeriodsRegister.h"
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
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::mainwin;

class PeriodsRoadTest : public QObject {
    Q_OBJECT
    test::LiveAppServer server_{{.testHooks = false, .exportPort = true}};

private slots:
    void initTestCase() {
        if (!test::LiveAppServer::built()) QSKIP("AppServer is not built");
        QVERIFY2(server_.start(), qPrintable(server_.errorString()));
    }

    void cleanupTestCase() { server_.stop(); }

    void reachesTheMainWindow() {
        money::registerPeriods();
        InstallLoginHooks();
        startupHooks().createMainWindows = CreateMainWindows;
        mainFormServices().showDateReminder = [](const QString& text) { ShowDateReminder(MainForm, text); };
        mainFormServices().showFirstStepsTip = [] { ShowFirstStepsTip(); };
        mainFormServices().showReconnect = [] { return ShowReconnect(); };

        QStringList seen, boxes;
        QStringList opened;
        bool done = false;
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
                    if (main->MQSTATU()->text().isEmpty() || main->tmr2()->isActive() || done) continue;
                    done = true;
                    // The windows from their menu entries ("帐套管理"), hosted in the work area.
                    for (const char* act : {"act905", "act902", "act607", "act608", "act415"}) {
                        QAction* a = main->findChild<QAction*>(QString::fromLatin1(act));
                        if (a) a->trigger();
                    }
                    for (QMdiSubWindow* s : main->workArea()->subWindowList()) opened << s->widget()->windowTitle();
                    const QString file = qEnvironmentVariable("BELQ_PERIODS_ROAD_SCREENSHOT");
                    if (!file.isEmpty()) {
                        for (QMdiSubWindow* s : main->workArea()->subWindowList())
                            if (s->widget()->windowTitle() == QStringLiteral("应收初始化")) main->workArea()->setActiveSubWindow(s);
                        main->grab().save(file);
                    }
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
        qInfo() << "dialogs" << seen << "boxes" << boxes << "opened" << opened;
        QCOMPARE(rc, 0);
        for (const char* t : {"开帐", "月结", "应收初始化", "应付初始化", "现金银行初始化"})
            QVERIFY2(opened.contains(QString::fromUtf8(t)), t);
    }
};

QTEST_MAIN(PeriodsRoadTest)
#include "tst_periods_road.moc"
