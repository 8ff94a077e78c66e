// The road of a user to the master lists: the company log-in, the account set, the user log-in and
// the main window of the demo on a real AppServer, then the lists opened from their menu entries and
// hosted in the work area.
//
// BELQ_LISTS_ROAD_SCREENSHOT=<file.png> also saves a picture of the main window with the lists open.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "MasterdataRegister.h"
#include "MsgBox.h"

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

class ListsRoadTest : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void reachesTheMainWindow() {
        masterdata::registerLists();

        QStringList seen, boxes;
        QStringList opened;
        const int rc = test::RunLoginRoad(
            [&](TMainForm* main) {
                // The master lists from their menu entries, hosted in the work area.
                opened = test::OpenFromMenu(main, {"act103", "act112", "act104", "act106", "act108", "act109", "act128"}, "BELQ_LISTS_ROAD_SCREENSHOT",
                                            QStringLiteral("仓库管理"));
            },
            &seen, &boxes);
        qInfo() << "dialogs" << seen << "boxes" << boxes << "opened" << opened;
        QCOMPARE(rc, 0);
        for (const char* t : {"仓库管理", "部门管理", "车间管理", "发票类型", "结算方式", "收付款账户", "收入支出项目维护"})
            QVERIFY2(opened.contains(QString::fromUtf8(t)), t);
    }
};

QTEST_MAIN(ListsRoadTest)
#include "tst_lists_road.moc"
