// The goods windows in the running client: the road of the log-ins against a real AppServer with
// its demo data, then the main window's menus open the goods list (which lists the demo catalogue),
// the units of measure and the area window.
//
// BELQ_GOODS_SCREENSHOT=<file.png> also saves a picture of the main window with the goods list.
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
#include "goods/AreaForm.h"
#include "goods/GoodsList.h"
#include "goods/GoodsWindows.h"
#include "MasterdataRegister.h"
#include "ClientDataSet.h"
#include "DragTreeWidget.h"
#include <QLabel>
#include <QTreeWidget>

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

class TestGoodsRoad : public QObject {
    Q_OBJECT
    test::LiveAppServer server_{{.testHooks = false, .exportPort = true}};

private slots:
    void initTestCase() {
        if (!test::LiveAppServer::built()) QSKIP("AppServer is not built");
        QVERIFY2(server_.start(), qPrintable(server_.errorString()));
    }

    void cleanupTestCase() { server_.stop(); }

    void goodsWindowsFromTheMenus() {
        belq::masterdata::Register();
        InstallLoginHooks();
        startupHooks().createMainWindows = CreateMainWindows;
        mainFormServices().showDateReminder = [](const QString& text) { ShowDateReminder(MainForm, text); };
        mainFormServices().showFirstStepsTip = [] { ShowFirstStepsTip(); };
        mainFormServices().showReconnect = [] { return ShowReconnect(); };

        QStringList seen, boxes;
        QString account, user;
        bool grabbed = false;
        int goodsRows = -1, unitRows = -1, areaRoot = -1;
        QString goodsStatus;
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
                    if (grabbed) continue;
                    grabbed = true;
                    msgbox::script::begin();
                    // 货品维护: the root category lists the demo catalogue.
                    main->action(QStringLiteral("act102"))->trigger();
                    if (auto* goods = main->findChild<belq::masterdata::TFRM_BSC_GOODS*>()) {
                        goods->SortTree->setCurrentItem(goods->SortTree->topLevelItem(0));
                        goodsRows = goods->cltdsMain.recordCount();
                        goodsStatus = goods->lblStatus->text();
                        const QString file = qEnvironmentVariable("BELQ_GOODS_SCREENSHOT");
                        if (!file.isEmpty()) main->grab().save(file);
                    }
                    main->action(QStringLiteral("act124"))->trigger();
                    if (auto* units = main->findChild<belq::masterdata::TFRM_Unit*>()) unitRows = units->cltdsMain.recordCount();
                    main->action(QStringLiteral("act126"))->trigger();
                    if (auto* areas = main->findChild<belq::masterdata::TAreaForm*>()) areaRoot = areas->AreaSort->topLevelItemCount();
                    msgbox::script::end();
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
        qInfo() << account << user << goodsStatus;
        QCOMPARE(goodsRows, 30);
        QCOMPARE(goodsStatus, QStringLiteral("已加载所有记录！ 共计 30 条。"));
        QVERIFY(unitRows >= 10);
        QCOMPARE(areaRoot, 1);
    }
};

QTEST_MAIN(TestGoodsRoad)
#include "tst_goods_road.moc"
