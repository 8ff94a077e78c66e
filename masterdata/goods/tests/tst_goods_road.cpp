// The goods windows in the running client: the road of the log-ins against a real AppServer with
// its demo data, then the main window's menus open the goods list (which lists the demo catalogue),
// the units of measure and the area window.
//
// BELQ_GOODS_SCREENSHOT=<file.png> also saves a picture of the main window with the goods list.
#include <QLabel>
#include <QTreeWidget>
#include "ClientDataSet.h"
#include "DragTreeWidget.h"
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "MasterdataRegister.h"
#include "MsgBox.h"
#include "goods/AreaForm.h"
#include "goods/GoodsList.h"
#include "goods/GoodsWindows.h"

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

class TestGoodsRoad : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void goodsWindowsFromTheMenus() {
        belq::masterdata::Register();

        QStringList seen, boxes;
        QString account, user;
        bool grabbed = false;
        int goodsRows = -1, unitRows = -1, areaRoot = -1;
        QString goodsStatus;
        const int rc = test::RunLoginRoad(
            [&](TMainForm* main) {
                account = main->MQSTATU()->text();
                user = main->fsOperationAction()->text();
                if (grabbed) return;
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
            },
            &seen, &boxes);
        test::checkReachedMainWindow(rc, seen, boxes, account);
        if (QTest::currentTestFailed()) return;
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
