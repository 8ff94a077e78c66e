// The road of a user to the books and periods windows: the company log-in, the account set, the user
// log-in and the main window of the demo on a real AppServer, then 开帐, 月结 and the three
// opening-balance lists opened from their menu entries and hosted in the work area.
//
// BELQ_PERIODS_ROAD_SCREENSHOT=<file.png> also saves a picture of the main window with them open.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "periods/PeriodsRegister.h"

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

class PeriodsRoadTest : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void reachesTheMainWindow() {
        money::registerPeriods();

        QStringList seen, boxes;
        QStringList opened;
        const int rc = test::RunLoginRoad(
            [&](TMainForm* main) {
                // The windows from their menu entries ("帐套管理"), hosted in the work area.
                opened =
                    test::OpenFromMenu(main, {"act905", "act902", "act607", "act608", "act415"}, "BELQ_PERIODS_ROAD_SCREENSHOT", QStringLiteral("应收初始化"));
            },
            &seen, &boxes);
        qInfo() << "dialogs" << seen << "boxes" << boxes << "opened" << opened;
        QCOMPARE(rc, 0);
        for (const char* t : {"开帐", "月结", "应收初始化", "应付初始化", "现金银行初始化"}) QVERIFY2(opened.contains(QString::fromUtf8(t)), t);
    }
};

QTEST_MAIN(PeriodsRoadTest)
#include "tst_periods_road.moc"
