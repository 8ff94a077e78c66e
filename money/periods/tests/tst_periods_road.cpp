// The road of a user to the books and periods windows: the company log-in, the account set, the user
// log-in and the main window of the demo on a real AppServer, then 开帐, 月结 and the three
// opening-balance lists opened from their menu entries and hosted in the work area.
//
// BELQ_PERIODS_ROAD_SCREENSHOT=<file.png> also saves a picture of the main window with them open.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "periods/PeriodsRegister.h"
#include "MainForm.h"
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

        QStringList seen, boxes;
        QStringList opened;
        const int rc = test::RunLoginRoad([&](TMainForm* main) {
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
        }, &seen, &boxes);
        qInfo() << "dialogs" << seen << "boxes" << boxes << "opened" << opened;
        QCOMPARE(rc, 0);
        for (const char* t : {"开帐", "月结", "应收初始化", "应付初始化", "现金银行初始化"})
            QVERIFY2(opened.contains(QString::fromUtf8(t)), t);
    }
};

QTEST_MAIN(PeriodsRoadTest)
#include "tst_periods_road.moc"
