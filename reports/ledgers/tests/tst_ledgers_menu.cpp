// The running client reaches the receivable and payable balances from the main window's menu
// "查询统计 / 应收应付": log-in to the demo company as the super user, the window opens hosted, and its
// query lists every partner of the demo with the balances the partner picker shows.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "ReportsRegister.h"
#include "ledgers/Ledgers.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace belq;
using namespace belq::mainwin;

class TestLedgersMenu : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void menuOpensTheBalances() {
        reports::Register();
        int rows = -1;
        double receivable = 0, payable = 0;
        bool hosted = false;
        const int rc = test::RunLoginRoad([&](TMainForm* main) {
            main->action(QStringLiteral("act735"))->trigger();
            for (QWidget* w : QApplication::allWidgets()) {
                auto* f = qobject_cast<reports::TFRM_RECEVESTAN*>(w);
                if (!f) continue;
                hosted = f->isVisible();
                if (!f->RunQuery()) continue;
                rows = f->cdsMain.recordCount();
                receivable = f->sumEdits[0]->text().toDouble();
                payable = f->sumEdits[1]->text().toDouble();
                const QString dir = qEnvironmentVariable("BELQ_LEDGERS_SCREENSHOT");
                if (!dir.isEmpty()) main->grab().save(dir + QStringLiteral("/balances.png"));
            }
        });
        QCOMPARE(rc, 0);
        QVERIFY(hosted);
        QVERIFY2(rows > 0, "no partner rows");
        // The demo posts a purchase and a sale: both sides carry a balance.
        QVERIFY(receivable > 0);
        QVERIFY(payable > 0);
    }
};

QTEST_MAIN(TestLedgersMenu)
#include "tst_ledgers_menu.moc"
