// The running client reaches the partner list, the employees and the company print data from the
// main window's menu: log-in to the demo company as the super user, then the menu entries, each
// window hosted in the work area with the demo rows.
//
// BELQ_PARTNERS_SCREENSHOT=<folder> also saves a picture of each window.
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
#include "MasterdataRegister.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FrmSxjg.h"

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

class TestPartnersMenu : public QObject {
    Q_OBJECT
    test::LiveAppServer server_{{.testHooks = false, .exportPort = true}};

private slots:
    void initTestCase() {
        if (!test::LiveAppServer::built()) QSKIP("AppServer is not built");
        QVERIFY2(server_.start(), qPrintable(server_.errorString()));
    }

    void cleanupTestCase() { server_.stop(); }

    void menusReachTheWindows() {
        masterdata::registerPartners();
        QMap<QString, int> rows;
        InstallLoginHooks();
        startupHooks().createMainWindows = CreateMainWindows;
        mainFormServices().showDateReminder = [](const QString& text) { ShowDateReminder(MainForm, text); };
        mainFormServices().showFirstStepsTip = [] { ShowFirstStepsTip(); };
        mainFormServices().showReconnect = [] { return ShowReconnect(); };

        QStringList seen, boxes;
        QString account;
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
                    if (rows.isEmpty()) {
                        const QString dir = qEnvironmentVariable("BELQ_PARTNERS_SCREENSHOT");
                        for (const auto& [act, name, gridName] : {std::tuple{"act116", "FRM_TRADUNIT", "dbgrdMain"},
                                                                  {"act125", "FRM_EMPLOYMANAGE", "dbgrdEmploy"},
                                                                  {"act901", "Frm_CorpSetting", ""}}) {
                            main->action(QString::fromLatin1(act))->trigger();
                            QWidget* window = nullptr;
                            for (QWidget* t : QApplication::allWidgets())
                                if (t->objectName() == QLatin1String(name) && t->isVisible()) window = t;
                            if (!window) {
                                rows.insert(QString::fromLatin1(name), -1);
                                continue;
                            }
                            int count = 0;
                            if (*gridName) {
                                auto* grid = window->findChild<QAbstractItemView*>(QString::fromLatin1(gridName));
                                count = grid && grid->model() ? grid->model()->rowCount() : -2;
                            }
                            rows.insert(QString::fromLatin1(name), count);
                            if (!dir.isEmpty()) main->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
                        }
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
        qInfo() << "dialogs" << seen << "boxes" << boxes;
        QCOMPARE(rc, 0);
        QVERIFY(seen.contains(QStringLiteral("company")));
        QVERIFY(seen.contains(QStringLiteral("user")));
        QVERIFY2(account.startsWith(QStringLiteral("当前使用账套： ")), qPrintable(account));
        qInfo() << "windows" << rows;
        QVERIFY2(rows.value(QStringLiteral("FRM_TRADUNIT")) >= 15, "partner list with the demo partners");
        QVERIFY2(rows.value(QStringLiteral("FRM_EMPLOYMANAGE")) >= 5, "employees with the demo staff");
        QCOMPARE(rows.value(QStringLiteral("Frm_CorpSetting")), 0);
    }
};

QTEST_MAIN(TestPartnersMenu)
#include "tst_partners_menu.moc"
