// The rights table and price row of a user other than the super user, loaded from a real AppServer
// (127.0.0.1, free port, temporary data folder, demo company) and read back through the checks.
#include "AppClient.h"
#include "DataModule.h"
#include "LiveAppServer.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Rights.h"

#include <QApplication>
#include <QTest>

using namespace belq;
namespace mb = belq::msgbox;

class TestRightsLive : public test::LiveClientTest {
    Q_OBJECT
    TBelquarDataModule* module_ = nullptr;

    void exec(const QString& sql) { QVERIFY2(test::ExecFixtureSQL(sql), qPrintable(sql)); }

    void fixture() override { module_ = new TBelquarDataModule; }
    void teardown() override { delete module_; }

private slots:
    void rightsOfAnotherUser() {
        // A clerk who may view and add sales bills (14), view purchase orders (1) with print setup
        // only, and see prices in sales bills and disassembly bills.
        exec(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKOTHERBILL) VALUES ('clerk', '店员', '', 0, 0, 0)"));
        Variant d;
        QVERIFY(QueryAccountSQL(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'clerk'"), d) && d.packet());
        QCOMPARE(d.packet()->rows.size(), size_t(1));
        const int clerk = d.packet()->rows.front()[0].toInt();
        exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 14, 3)").arg(clerk));
        exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 1, 17)").arg(clerk));
        exec(QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX, SALEPRICE, CHAIXIEPRICE) VALUES (%1, 1, 1)").arg(clerk));

        test::bindSession(*AppClient->Connection, 1, 1, clerk);
        AppClient->UserIdx = clerk;
        QVERIFY(LoadRightsAndPrices());
        QCOMPARE(mb::script::count(), 0);

        QCOMPARE(GetRightsMask(14), 3);
        QCOMPARE(GetRightsMask(1), 17);
        QCOMPARE(GetRightsMask(2), 0);
        QVERIFY(CheckRight(GetRightsMask(14), kRightAdd));
        QVERIFY(!CheckRight(GetRightsMask(14), kRightAudit));
        QCOMPARE(mb::script::last().text, QStringLiteral("您没有【审核】该单据的权限！"));
        mb::script::clearShown();
        QVERIFY(CheckRight(GetRightsMask(1), kRightDesign));
        QVERIFY(!CheckRight(GetRightsMask(14), kRightDesign));  // refused silently
        QCOMPARE(mb::script::count(), 0);

        QVERIFY(CanSeePrices(14));
        QVERIFY(CanSeePrices(209));
        QVERIFY(!CanSeePrices(2));
        QVERIFY(!CanSeePrices(15));
        QVERIFY(CanSeePrices(193));

        // Back to the super user: every check passes without the tables.
        test::bindSession(*AppClient->Connection, 1, 1, 1);
        AppClient->UserIdx = 1;
        QVERIFY(LoadRightsAndPrices());
        QVERIFY(CheckRight(GetRightsMask(2), kRightUnCancle));
        QVERIFY(CanSeePrices(2));
        QCOMPARE(mb::script::count(), 0);
    }
};

QTEST_MAIN(TestRightsLive)
#include "tst_rights_live.moc"
