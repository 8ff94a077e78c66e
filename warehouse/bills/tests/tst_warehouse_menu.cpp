// The running client against a real AppServer: the company, account-set and user log-ins, then the
// main window's eight warehouse menu entries and "库存初始化" open their bills in the work area, each on
// a new bill with a proposed number of its prefix.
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
#include "bills/WarehouseBill.h"
#include "bills/WarehouseBillsRegister.h"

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

class TestWarehouseMenu : public QObject {
    Q_OBJECT
    test::LiveAppServer server_{{.testHooks = false, .exportPort = true}};

private slots:
    void initTestCase() {
        if (!test::LiveAppServer::built()) QSKIP("AppServer is not built");
        QVERIFY2(server_.start(), qPrintable(server_.errorString()));
    }

    void cleanupTestCase() { server_.stop(); }

    void menusReachTheBills() {
        warehouse::registerWarehouseBills();
        InstallLoginHooks();
        startupHooks().createMainWindows = CreateMainWindows;
        mainFormServices().showDateReminder = [](const QString& text) { ShowDateReminder(MainForm, text); };
        mainFormServices().showFirstStepsTip = [] { ShowFirstStepsTip(); };
        mainFormServices().showReconnect = [] { return ShowReconnect(); };

        QStringList seen, boxes;
        QMap<QString, QString> numbers;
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
                    QMetaObject::invokeMethod(login, [login] { emit login->img9->clicked(); }, Qt::QueuedConnection);
                } else if (auto* chooser = qobject_cast<TFRM_AccountMsg*>(w)) {
                    if (!seen.contains(QStringLiteral("account set"))) seen << QStringLiteral("account set");
                    QMetaObject::invokeMethod(chooser, [chooser] { emit chooser->btnSelect->clicked(); },
                                              Qt::QueuedConnection);
                } else if (auto* userLogin = qobject_cast<TFormLogin*>(w)) {
                    if (!seen.contains(QStringLiteral("user"))) seen << QStringLiteral("user");
                    userLogin->UserCMB->setEditText(QStringLiteral("admin"));
                    userLogin->edtPassword->clear();
                    QMetaObject::invokeMethod(userLogin, [userLogin] { emit userLogin->btnOk->clicked(); },
                                              Qt::QueuedConnection);
                } else if (qobject_cast<TFRM_TimeTishi*>(w) || qobject_cast<TFRM_JIBEN1*>(w)) {
                    seen << QString::fromLatin1(w->metaObject()->className());
                    w->close();
                } else if (auto* main = qobject_cast<TMainForm*>(w)) {
                    if (done || main->MQSTATU()->text().isEmpty() || main->tmr2()->isActive()) continue;
                    done = true;
                    const QString dir = qEnvironmentVariable("BELQ_WAREHOUSE_SCREENSHOT");
                    for (const char* act : {"act401", "act402", "act403", "act404", "act405", "act406", "act407", "act408", "N181Click"}) {
                        main->action(QString::fromLatin1(act))->trigger();
                        for (QWidget* t : QApplication::allWidgets()) {
                            auto* bill = qobject_cast<warehouse::TWarehouseBillForm*>(t);
                            if (bill && bill->isVisible()) numbers.insert(bill->windowTitle(), bill->edtBillNumber->text());
                        }
                        if (!dir.isEmpty())
                            main->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(act) + QStringLiteral(".png"));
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
        qInfo() << "dialogs" << seen << "boxes" << boxes << "bills" << numbers;
        QCOMPARE(rc, 0);
        QVERIFY(seen.contains(QStringLiteral("user")));
        QCOMPARE(numbers.size(), int(warehouse::WarehouseBillSpecs().size()));
        for (const warehouse::WarehouseBillSpec& s : warehouse::WarehouseBillSpecs())
            QVERIFY2(numbers.value(s.kind.caption).startsWith(s.kind.prefix), qPrintable(s.kind.caption));
    }
};

QTEST_MAIN(TestWarehouseMenu)
#include "tst_warehouse_menu.moc"
