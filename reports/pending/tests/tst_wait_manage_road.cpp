// The road of a user to the pending-bills centre: the company log-in, the account set, the user
// log-in and the main window of the demo on a real AppServer, then the centre asked for by its class
// name, its conditions confirmed, hosted in the work area with its rows.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "ReportsRegister.h"
#include "conditions/QuerySetForm.h"
#include "pending/WaitManage.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::mainwin;

class WaitManageRoadTest : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void opensHosted() {
        reports::Register();
        QStringList seen, opened;
        bool dialog = false;
        int rows = -1;
        const int rc = test::RunLoginRoad(
            [&](TMainForm* main) {
                QTimer::singleShot(0, [&dialog] {
                    if (auto* d = qobject_cast<reports::TQuerySetForm*>(QApplication::activeModalWidget())) {
                        dialog = true;
                        d->btnOk->click();
                    }
                });
                main->OpenFormByClass(QStringLiteral("TFRM_WAITMANAGE"));
                for (QMdiSubWindow* s : main->workArea()->subWindowList()) {
                    opened << s->widget()->windowTitle();
                    if (auto* f = qobject_cast<reports::TFRM_WAITMANAGE*>(s->widget())) rows = f->cdsMain.active() ? f->cdsMain.recordCount() : -1;
                }
            },
            &seen);
        QCOMPARE(rc, 0);
        QVERIFY(seen.contains(QStringLiteral("user")));
        QVERIFY(dialog);
        QVERIFY2(opened.contains(QStringLiteral("待处理中心")), qPrintable(opened.join(QLatin1Char(','))));
        // The query ran: the demo's pending bills of today (possibly none), not a failed load.
        QVERIFY(rows >= 0);
    }
};

QTEST_MAIN(WaitManageRoadTest)
#include "tst_wait_manage_road.moc"
