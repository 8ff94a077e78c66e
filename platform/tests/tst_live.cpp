// The application-server client and the query-server routines against a real AppServer started by
// the test (127.0.0.1, free port, temporary data folder, demo company). Commands the server does not
// know yet are skipped with their name.
#include "AppClient.h"
#include "LiveAppServer.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "TestAppClient.h"

#include <QApplication>
#include <QTest>

using namespace belq;
namespace mb = belq::msgbox;

class TestLive : public QObject {
    Q_OBJECT
    test::LiveAppServer server_{{.exportPort = true}};

private slots:
    void initTestCase() {
        BELQ_SKIP_WITHOUT_APPSERVER();
        const QString failed = test::startDemoClient(server_);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // The account set's database as the account sets of the company name it.
        Variant sets;
        QVERIFY(FetchAccountSets(1, 1, sets));
        QVERIFY(sets.packet() && !sets.packet()->rows.empty());
        const int db = sets.packet()->fieldIndex(QStringLiteral("DatabaseName"));
        QVERIFY(db >= 0);
        AppClient->DatabaseName = sets.packet()->rows.front()[size_t(db)].toString();
        mb::script::begin();
    }

    void cleanupTestCase() {
        test::stopDemoClient(server_);
        mb::script::end();
    }

    void startUpCheckAnswersThree() {
        Variant data(QStringLiteral("111,1"));
        bool ok = false;
        OleCheck(AppClientIntf->QDataByInt(0, 1, data, QStringLiteral("QUSERGetAct"), ok));
        QVERIFY2(ok, qPrintable(data.toString()));
        QCOMPARE(data.toInt(), 3);
    }

    void billNumbers() {
        const QDateTime day(QDate::currentDate(), QTime(0, 0));
        Variant p1, p2;
        bool ok = false;
        OleCheck(AppClientIntf->QTwoDataByIntAndDate(12, 1, day, zeroDate(), p1, p2, QStringLiteral("QSYSTGetCodeByDJAndDate"), ok));
        QVERIFY2(ok, qPrintable(p1.toString()));
        const QString proposed = AppClient->GetBillCode(12, 1, day);
        QVERIFY(!proposed.isEmpty());
        QCOMPARE(AppClient->GetBillCode(12, 1, day), proposed);         // proposing does not consume
        QCOMPARE(AppClient->GetBillCodeForSave(12, 1, day), proposed);  // taking does
        QVERIFY(AppClient->GetBillCode(12, 1, day) != proposed);
    }

    void closedMonthQuestion() {
        bool f1 = true, f2 = true;
        OleCheck(AppClientIntf->ServerIfCarried(1, QDateTime::currentDateTime(), f1, f2));
        QVERIFY(!AppClient->IsDateCarried(1, QDateTime::currentDateTime()));
    }

    void accountSql() {
        Variant data;
        QVERIFY(QueryAccountSQL(QStringLiteral("select 1 as X"), data));
        QVERIFY(data.packet());
        QCOMPARE(data.packet()->rows.size(), size_t(1));
        QVERIFY(!QueryAccountSQL(QStringLiteral("select nothing from NO_SUCH_TABLE"), data));
        QVERIFY(mb::script::last().text.startsWith(QStringLiteral("::")));
    }

    // Last: the server goes away; the system SQL routine answers false without a message.
    void execSystemSqlWhenServerStops() {
        QVERIFY2(server_.stop(), qPrintable(server_.errorString()));
        mb::script::clearShown();
        QVERIFY(!ExecSystemSQL(QStringLiteral("select 1")));
        QCOMPARE(mb::script::count(), 0);
    }
};

QTEST_MAIN(TestLive)
#include "tst_live.moc"
