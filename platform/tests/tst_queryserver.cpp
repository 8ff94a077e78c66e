// The query-server routines against a scripted server.
#include "AppClient.h"
#include "ClientDataSet.h"
#include "FakeServer.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "TestAppClient.h"

#include <QApplication>
#include <QTcpServer>
#include <QTest>

using namespace belq;
namespace mb = belq::msgbox;

// init gives every test a fresh fake-server client connected on both the main and the query
// connection, then clears the recorded calls so each test sees only its own traffic. cleanup
// releases the client.
class TestQueryServer : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeServer> server_;

    // The first unit name is padded to show the trimming in FillUnitPickList. The rates 12 and 1
    // make sorting by UnitRate reverse the row order.
    static DataPacket unitsPacket() {
        DataPacket p;
        p.fields = {{QStringLiteral("Unit"), FieldType::String, 20}, {QStringLiteral("UnitRate"), FieldType::Float, 0}};
        p.rows.push_back({QStringLiteral(" 箱 "), 12.0});
        p.rows.push_back({QStringLiteral("个"), 1.0});
        return p;
    }

private slots:
    void initTestCase() { server_ = test::startFakeServer(); }

    void init() {
        // A previous test may have left drop-after-hello switched on.
        server_->setDropAfterHello(false);
        // The values 3, "acct_2024" and 4 come back later as the leading arguments of
        // CheckSortHasItems and LoadRightsAndPrices.
        test::newFakeServerClient(*server_, 3, QStringLiteral("acct_2024"), 4);
        AppClient->SysUser = true;
        QVERIFY(AppClient->ConnectAppServer());
        QVERIFY(ConnectQueryServer());
        server_->clear();
    }

    void cleanup() { test::releaseFakeServerClient(); }

    // Both connections of one client share one session and name their objects.
    void connectionsNameTheirObjects() {
        QVERIFY(ConnectQueryServer());
        QVERIFY(AppClient->ConnectAppServer());
        QCOMPARE(server_->hellos(kQueryServerName), 1);
        QCOMPARE(server_->hellos(kMainServerName), 1);
        QCOMPARE(QueryConnection()->sessionId(), AppClient->Connection->sessionId());
    }

    void execSystemSQL() {
        server_->setHandler(
            [](const QString& object, const QString&, VariantList& a, QString&) { a[3] = object == kQueryServerName && a[0].toString() == kSystemDatabase; });
        QVERIFY(ExecSystemSQL(QStringLiteral("update SYS_Corp set x = 1")));
        QCOMPARE(server_->calls().first().method, QStringLiteral("ExecSQL"));
        // ExecSQL receives the database, the statement, an empty error-text slot and a false
        // result flag.
        QCOMPARE(server_->calls().first().args, (VariantList{kSystemDatabase, QStringLiteral("update SYS_Corp set x = 1"), QString(), false}));
        server_->setHandler([](const QString&, const QString&, VariantList& a, QString&) {
            a[2] = QStringLiteral("refused");
            a[3] = false;
        });
        QVERIFY(!ExecSystemSQL(QStringLiteral("x")));
        // A refusal with text returns false without a message, unlike the account routines.
        QCOMPARE(mb::script::count(), 0);
    }

    // The server stops answering: three reconnects of both connections, false, no message, and the
    // statement is not sent again.
    void execSystemSQLServerGone() {
        // The kDrop exception makes the fake server drop the connection, and with drop-after-hello
        // each reconnect is dropped as well.
        server_->setHandler([](const QString&, const QString&, VariantList&, QString& ex) { ex = QLatin1String(FakeServer::kDrop); });
        server_->setDropAfterHello(true);
        QVERIFY(!ExecSystemSQL(QStringLiteral("update SYS_Corp set x = 1")));
        // Only one ExecSQL is recorded: the retries reconnect but do not resend the statement.
        QCOMPARE(server_->methods(), QStringList{QStringLiteral("ExecSQL")});
        QCOMPARE(server_->hellos(kQueryServerName), 3);
        QCOMPARE(server_->hellos(kMainServerName), 3);
        QCOMPARE(mb::script::count(), 0);
    }

    // Nothing listens at all.
    void execSystemSQLServerStopped() {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        // Binding port 0 and closing again yields a port on which nothing listens.
        const quint16 dead = probe.serverPort();
        probe.close();
        QueryConnection()->close();
        QueryConnection()->setPort(dead);
        test::exportPort(dead);
        const bool ok = ExecSystemSQL(QStringLiteral("select 1"));
        // The port is restored before the checks, so a failing QVERIFY, which returns from the
        // slot, cannot leave later tests aimed at the dead port.
        test::exportPort(server_->port());
        QVERIFY(!ok);
        QCOMPARE(mb::script::count(), 0);
        // After the failure, both connections end up closed.
        QVERIFY(!QueryConnection()->connected());
        QVERIFY(!AppClient->Connection->connected());
    }

    void accountSqlFailuresShowTheServerText() {
        server_->setHandler([](const QString&, const QString& method, VariantList& a, QString&) {
            if (method == QLatin1String("QuerySQL"))
                a[2] = QStringLiteral("列名 'X' 无效。");
            else
                a[2] = QStringLiteral("语法错误");
            a[3] = false;
        });
        Variant data;
        QVERIFY(!QueryAccountSQL(QStringLiteral("select X from T"), data));
        // On failure, data holds the server text and the message shows it behind a "::" prefix
        // through ShowMessage.
        QCOMPARE(data.toString(), QStringLiteral("列名 'X' 无效。"));
        QCOMPARE(mb::script::last().text, QStringLiteral("::列名 'X' 无效。"));
        QCOMPARE(mb::script::last().routine, QStringLiteral("ShowMessage"));
        // The first argument is the account database set up in init.
        QCOMPARE(server_->calls().first().args.at(0), Variant(QStringLiteral("acct_2024")));

        QVERIFY(!ExecAccountSQL(QStringLiteral("delete")));
        QCOMPARE(mb::script::last().text, QStringLiteral("::语法错误"));

        // A refusal for a right the user lacks shows as it stands.
        server_->setHandler([](const QString&, const QString&, VariantList& a, QString&) {
            a[2] = QStringLiteral("您没有【打印设置】该单据的权限！");
            a[3] = false;
        });
        QVERIFY(!ExecAccountSQL(QStringLiteral("UPDATE Report SET isDefault = 1 WHERE ID = 3")));
        // This refusal text is shown without the "::" prefix, both for ExecAccountSQL and for
        // QueryAccountSQL.
        QCOMPARE(mb::script::last().text, QStringLiteral("您没有【打印设置】该单据的权限！"));
        QVERIFY(!QueryAccountSQL(QStringLiteral("select 1"), data));
        QCOMPARE(mb::script::last().text, QStringLiteral("您没有【打印设置】该单据的权限！"));

        // A failed query means "in use" to the partner check.
        server_->setHandler([](const QString&, const QString&, VariantList& a, QString&) {
            a[2] = QStringLiteral("语法错误");
            a[3] = false;
        });
        // IsTradeUnitUnused answers false when its query fails.
        QVERIFY(!IsTradeUnitUnused(9));
    }

    void listRoutines() {
        server_->setHandler([](const QString&, const QString& method, VariantList& a, QString&) {
            if (method == QLatin1String("GetRealStorNum")) {
                // For GetRealStorNum, a[1] is the item. The answer goes in a[3] and the success
                // flag in a[4], so item 8 gets a text and a false flag.
                a[3] = a[1].toInt() == 1 ? Variant(12.5) : Variant(QStringLiteral("没有该货品"));
                a[4] = a[1].toInt() == 1;
            } else if (method == QLatin1String("CheckSortHaveSub")) {
                a[5] = true;
            } else if (method == QLatin1String("GetDepartOper")) {
                a[1] = QStringLiteral("部门");
                a[2] = QStringLiteral("人员");
                a[3] = true;
            } else if (method == QLatin1String("GetLimitPrice")) {
                a[3] = QStringLiteral("没有权限数据");
                a[5] = false;
            } else if (method == QLatin1String("QuerySelectGood")) {
                a[7] = QStringLiteral("page2");
                a[9] = true;
                a[10] = 120;
                a[11] = 33.5;
            }
        });
        QCOMPARE(FetchStockQuantity(1, 2), 12.5);
        // The arguments are the database, both inputs, an empty output slot and a false flag.
        QCOMPARE(server_->calls().last().args, (VariantList{QStringLiteral("acct_2024"), 1, 2, Variant(), false}));
        QCOMPARE(FetchStockQuantity(8, 2), 0.0);
        // On failure, the answer text becomes a message and the quantity comes back as 0.
        QCOMPARE(mb::script::last().text, QStringLiteral("没有该货品"));

        server_->clear();
        // A zero first argument returns false without contacting the server.
        QVERIFY(!CheckSortHasItems(0, 1));
        QVERIFY(server_->calls().isEmpty());
        QVERIFY(CheckSortHasItems(5, 1));
        // The init triple leads, then the inputs 5 and 1, then the output flag that the handler
        // sets at a[5].
        QCOMPARE(server_->calls().last().args, (VariantList{3, QStringLiteral("acct_2024"), 4, 5, 1, false}));

        Variant deps, opers;
        QVERIFY(FetchDepartmentsAndOperators(deps, opers));
        QCOMPARE(deps.toString(), QStringLiteral("部门"));
        QCOMPARE(opers.toString(), QStringLiteral("人员"));

        Variant rights, prices;
        mb::script::clearShown();
        // LoadRightsAndPrices fails when a[5] is false and shows the text from a[3].
        QVERIFY(!LoadRightsAndPrices(rights, prices));
        QCOMPARE(mb::script::last().text, QStringLiteral("没有权限数据"));
        const VariantList la = server_->calls().last().args;
        QCOMPARE(VariantList(la.begin(), la.begin() + 3), (VariantList{3, QStringLiteral("acct_2024"), 4}));

        // The goods search leads with the mode, not the account set.
        Variant key, data;
        int total = 0;
        double qty = 0;
        // The outputs come from a[7] (key), a[10] (total) and a[11] (qty), with a[9] as the
        // success flag. The 50 passed ninth lands at index 12.
        QVERIFY(FetchSelectGoods(1, 11, 12, QStringLiteral(" AND 1=1"), key, data, total, qty, 50, false));
        const VariantList a = server_->calls().last().args;
        QCOMPARE(a.size(), size_t(14));
        QCOMPARE(a[0], Variant(1));
        QCOMPARE(a[1], Variant(QStringLiteral("acct_2024")));
        QCOMPARE(a[3], Variant(true));
        QCOMPARE(a[12], Variant(50));
        QCOMPARE(key.toString(), QStringLiteral("page2"));
        QCOMPARE(total, 120);
        QCOMPARE(qty, 33.5);
    }

    // Exceptions of the list routines reach the caller.
    void listRoutinesRaise() {
        // Any exception text other than kDrop reaches the caller as ServerError instead of a false
        // return.
        server_->setHandler([](const QString&, const QString&, VariantList&, QString& ex) { ex = QStringLiteral("unknown command"); });
        Variant d1, d2;
        QVERIFY_THROWS_EXCEPTION(ServerError, FetchDepartmentsAndOperators(d1, d2));
        QVERIFY_THROWS_EXCEPTION(ServerError, QueryAccountSQL(QStringLiteral("select 1"), d1));
    }

    void sqlHelpers() {
        QStringList sent;
        server_->setHandler([&sent](const QString&, const QString& method, VariantList& a, QString&) {
            // The handler records each statement from a[1]. It returns the units packet for the
            // goods-unit table and an empty IDX-only packet otherwise.
            sent << a[1].toString();
            if (method == QLatin1String("QuerySQL")) {
                DataPacket p;
                if (a[1].toString().contains(QLatin1String("BEIM_GOODSUB")))
                    p = unitsPacket();
                else
                    p.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0}};
                a[2] = p;
            }
            a[3] = true;
        });
        // The empty result means unused.
        QVERIFY(IsTradeUnitUnused(17));
        QVERIFY(sent.last().startsWith(QStringLiteral("SELECT IDX FROM DEIM_STOCKORDERMTB    where PRIVIDERIDX = 17 union SELECT IDX FROM DEIM_STOCKMTB ")));
        QVERIFY(sent.last().endsWith(QStringLiteral(" union SELECT IDX FROM DEIM_ADJUSTRECEPAYMTB where TRADEUNITIDX = 17")));
        // Ten unions join eleven SELECTs, and the partner column differs between the first and the
        // last table.
        QCOMPARE(sent.last().count(QStringLiteral(" union ")), 10);

        QStringList pick{QStringLiteral("old")};
        ClientDataSet units;
        FillUnitPickList(21, pick, units);
        QCOMPARE(sent.last(),
                 QStringLiteral("SELECT B.Unit,A.UnitRate FROM BEIM_GOODSUB A  INNER JOIN BEIM_UNIT B ON A.UNITIDX=B.IDX  WHERE A.MAINTABLEIDX = 21"));
        // The previous contents ("old") are replaced, and " 箱 " is trimmed to "箱".
        QCOMPARE(pick, (QStringList{QStringLiteral("箱"), QStringLiteral("个")}));
        QCOMPARE(units.recordCount(), 2);
        QVERIFY(!IsDataSetEmpty(&units));
        // A null dataset counts as empty.
        QVERIFY(IsDataSetEmpty(nullptr));
        SortDataSetBy(units, QStringLiteral("UnitRate"));
        units.first();
        // After sorting by UnitRate, 个 (rate 1) comes before 箱 (rate 12).
        QCOMPARE(units.value(QStringLiteral("Unit")).toString(), QStringLiteral("个"));
    }
};

QTEST_MAIN(TestQueryServer)
#include "tst_queryserver.moc"
