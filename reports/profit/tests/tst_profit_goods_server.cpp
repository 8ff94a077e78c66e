// Gross profit by goods and per sales bill against a live server: sales at two moving-average costs and
// from a batch, a sales return and a red-reversed sale, posted through the save and audit commands,
// then every view's rows and totals, the user who may not see costs, the clerk who sees only his own
// bills, the rights of each command and a bill number that tries to change the SQL.
#include "DemoFiles.h"
#include "LiveAppServer.h"
#include "ReportCalls.h"
#include "ServerSession.h"

#include "posting/BillTypes.h"
#include "store/Store.h"

#include <QTest>

#include <cmath>

using namespace belq;
using namespace belq::test;
using belq::server::posting::BillType;

namespace {

using Answer = ReportAnswer;

// A one-row packet holding one integer KEY, the data 1 of QQURYGetSaleProfitMX: keyPacket(-1) asks
// for every goods (3 rows over this fixture), keyPacket(g2) only for the batch goods (1 row).
Variant keyPacket(int key) {
    DataPacket p;
    p.fields = {{QStringLiteral("KEY"), FieldType::Integer, 0}};
    p.rows.push_back({Variant(int32_t(key))});
    return Variant(std::move(p));
}

}  // namespace

// DemoServerFiles supplies the server, files and database used below; the fields keep the
// fixture's keys so that the queries and their row filter can name them.
class ProfitGoodsServerTest : public QObject, DemoServerFiles {
    Q_OBJECT
    int64_t stm = 0, unitA = 0, unitB = 0, g1 = 0, g2 = 0, salesman = 0, clerk = 0, blind = 0;
    // s1 is the number of the salesman's sale to unit A, and s3 that of the clerk's sale from the
    // batch.
    QString s1, s3;

    // Saves and audits a bill of `type` with (goods, quantity, price) lines; answers its IDX.
    int bill(Client& c, int type, int64_t unit, const QList<GoodsLine>& lines, int64_t oper = 0, const QString& batch = QString(), int64_t batchId = 0) {
        const BillType& t = *server::posting::goodsBillType(type);
        // Each bill goes to the one test warehouse on today's date with department 1; `oper`
        // becomes OperID, and 0 leaves the bill without a salesman.
        const FixtureFields h =
            goodsBillHeader(t, QDate::currentDate(), unit, stm, {{QStringLiteral("DepartID"), Variant(int64_t(1))}, {QStringLiteral("OperID"), Variant(oper)}});
        return postedGoodsBill(c.main, type, QDate::currentDate(), h, goodsBillLines(t, lines, goodsBatch(t, batch, batchId)));
    }
    static void post(Client& c, const char* command, const char* method, int idx) {
        // The fourth value of the answer tells whether the command succeeded; a failure ends the
        // run, since every later figure rests on that bill.
        if (!postBill(c.main, method, command, idx)[3].toBool()) qFatal("%s of bill %d failed", command, idx);
    }
    QString numberOf(int type, int idx) { return files->billNumber(server::posting::goodsBillType(type)->header, idx); }
    // One query; rows of other fixtures (goods and units not of this test) are dropped.
    Answer query(Client& c, const char* command, int second, const Variant& data1, const Variant& data2 = Variant(), int days = 0) {
        // Both dates are the same midnight, `days` from today, so each query covers one day; a
        // `days` of 1 asks for tomorrow, when there are no bills.
        const Variant day(QDateTime(QDate::currentDate().addDays(days), QTime(0, 0)));
        Answer a = reportAnswer(twoDatesCall(c.main, command, second, day, day, data1, data2), 7, 4);
        if (!a.ok) return a;
        // The goods column decides first; an answer without one is filtered by its unit column,
        // and an answer with neither keeps every row.
        const int goods = a.rows.fieldIndex(QStringLiteral("GOODSIDX")), unit = a.rows.fieldIndex(QStringLiteral("TRADEUNITIDX"));
        std::erase_if(a.rows.rows, [&](const VariantList& row) {
            if (goods >= 0) return row[size_t(goods)].toInt64() != g1 && row[size_t(goods)].toInt64() != g2;
            if (unit >= 0) return row[size_t(unit)].toInt64() != unitA && row[size_t(unit)].toInt64() != unitB;
            return false;
        });
        return a;
    }

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        openFiles();
        // Unit A falls under category PS1 and unit B under PS2; g1 is costed by moving average,
        // while g2 carries a COSTCHECKIDX and is sold from a batch.
        stm = files->newWarehouse(QStringLiteral("毛利仓"));
        const int64_t sortA = files->insertRow("BEIM_TRADEUNITSORT", {{"SortCode", "PS1"}, {"SortName", "毛利批发"}});
        const int64_t sortB = files->insertRow("BEIM_TRADEUNITSORT", {{"SortCode", "PS2"}, {"SortName", "毛利零售"}});
        unitA = files->newPartner(QStringLiteral("PA"), QStringLiteral("毛利甲"), {{"SORTIDX", qlonglong(sortA)}});
        unitB = files->newPartner(QStringLiteral("PB"), QStringLiteral("毛利乙"), {{"SORTIDX", qlonglong(sortB)}});
        g1 = files->newGoods(QStringLiteral("PG1"), QStringLiteral("毛利货一"), {{"GOODSPEC", "小"}, {"TIAOMA", "690001"}});
        g2 = files->newGoods(QStringLiteral("PG2"), QStringLiteral("毛利批货"), {{"GOODSPEC", ""}, {"COSTCHECKIDX", 10003}});
        salesman = files->newEmployee(QStringLiteral("毛利张"), QStringLiteral("PE1"));
        clerk = files->newUser(QStringLiteral("pclerk"), QStringLiteral("毛利开单"), true, false);
        blind = files->newUser(QStringLiteral("pblind"), QStringLiteral("不见成本"), false, true);
        // The clerk holds 185, the per-bill object, but not 186, which the blind user holds; the
        // clerk is refused QQURYGetProfitByGoodsSub below.
        files->grantRights(clerk, {{14, 2 | 64}, {185, 1}, {188, 1}});
        files->grantRights(blind, {{185, 1}, {186, 1}, {188, 1}});
        server::exec(db, QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX, SALEPRICE) VALUES (%1, 1)").arg(clerk));

        Client admin(server.port());
        admin.bind();
        // Moving average of g1: 10 are bought at 4, so the sale of 2 below costs 8 against its 20.
        bill(admin, 2, unitB, {{g1, 10, 4}});                                // cost 4
        s1 = numberOf(14, bill(admin, 14, unitA, {{g1, 2, 10}}, salesman));  // 20 at cost 8
        // The 8 left at 4 (32) plus 8 bought at 6 (48) make 16 units worth 80, so each now costs
        // 5.
        bill(admin, 2, unitB, {{g1, 8, 6}});                                 // 16 at a cost of 5
        bill(admin, 14, unitB, {{g1, 3, 10}}, salesman);                     // 30 at cost 15
        bill(admin, 16, unitA, {{g1, 1, 10}}, salesman);                     // return: -10 at cost -5
        // The sale and its red reversal each come back as a bill row, marked in ishongchong, but
        // together they add nothing to the totals.
        const int reversed = bill(admin, 14, unitB, {{g1, 1, 10}}, salesman);
        post(admin, "USALEUpdateUnAuditBill", "UDeltaData", reversed);  // red reversal: nets to 0
        // g2 is bought into batch PB1 at 3 each, so the clerk's sale of 2 later costs 6 against
        // its 12.
        bill(admin, 2, unitB, {{g2, 5, 3}}, 0, QStringLiteral("PB1"));
        int64_t batch = 0;
        {
            // The batch purchase's row gives the IDX that the clerk's sale must name; the block
            // finishes the statement before the clients go on.
            server::Stmt st(db, QStringLiteral("SELECT IDX FROM DEIM_INPRICETAB WHERE GOODSIDX = %1").arg(g2));
            if (st.step()) batch = st.int64(0);
        }
        QVERIFY(batch > 0);
        Client c(server.port());
        // Posted in the clerk's session, so BUILDPSN holds the clerk's name and this is the one
        // bill the clerk sees.
        c.bind(int(clerk));
        s3 = numberOf(14, bill(c, 14, unitA, {{g2, 2, 6}}, 0, QStringLiteral("PB1"), batch));  // 12 at the batch's cost 6
    }
    void cleanupTestCase() { files.reset(); }

    // Every view over the same day: its rows, amount, cost and profit; all of them come to the same
    // totals (amount 52, cost 24, profit 28).
    void viewsAgree() {
        Client c(server.port());
        c.bind();
        struct Case {
            const char* what;
            const char* command;
            int second;
            Variant data1, data2;
            int rows;
            double amount, cost, profit;
            const char* profitField = "PROFIT";
        };
        // Totals: g1 makes 20 + 30 - 10 = 40 at cost 8 + 15 - 5 = 18, and g2 makes 12 at cost 6,
        // giving 52, 24, 28. The six bills include the reversed pair. Unit A's bills are 20 - 10 +
        // 12 = 22 at cost 9. The salesman's five bills are all g1: 40, 18, 22. For
        // QQURYGetSaleProfitMX a second argument of -1 gives one row per goods and customer, 1
        // gives one per line, and a goods IDX with a unit in data 1 gives that goods' lines for
        // that unit: 10 at cost 3.
        const QList<Case> cases{
            {"by goods", "QQURYGetProfitByGoodsMtb", 1, Variant(), Variant(), 2, 52, 24, 28},
            {"lines of every goods", "QQURYGetProfitByGoodsSub", 1, Variant(int32_t(-1)), Variant(), 6, 52, 24, 28},
            {"lines of the moving-average goods", "QQURYGetProfitByGoodsSub", 1, Variant(int32_t(g1)), Variant(), 5, 40, 18, 22},
            {"by goods and customer", "QQURYGetSaleProfitMX", -1, keyPacket(-1), Variant(), 3, 52, 24, 28},
            {"by goods and customer, one goods", "QQURYGetSaleProfitMX", -1, keyPacket(int(g2)), Variant(), 1, 12, 6, 6},
            {"by goods, customer, batch and bill", "QQURYGetSaleProfitMX", 1, keyPacket(-1), Variant(), 6, 52, 24, 28},
            {"lines of one goods for one customer", "QQURYGetSaleProfitMX", int(g1), Variant(int32_t(unitA)), Variant(), 2, 10, 3, 7},
            {"per bill", "QQURYGetXiaoshouMaoliBill", 1, Variant(int32_t(-1)), Variant(int32_t(-1)), 6, 52, 24, 28, "profit"},
            {"per bill, one customer", "QQURYGetXiaoshouMaoliBill", 1, Variant(int32_t(-1)), Variant(int32_t(unitA)), 3, 22, 9, 13, "profit"},
            {"per bill, one salesman", "QQURYGetXiaoshouMaoliBill", 1, Variant(int32_t(salesman)), Variant(int32_t(-1)), 5, 40, 18, 22, "profit"},
        };
        for (const Case& k : cases) {
            const Answer a = query(c, k.command, k.second, k.data1, k.data2);
            QVERIFY2(a.ok, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), a.error)));
            // Comparing one formatted text puts all four figures of a failing case into its
            // message.
            const QString got =
                QStringLiteral("%1 rows, %2 / %3 / %4").arg(a.rows.rows.size()).arg(a.sum("SUMMONEY")).arg(a.sum("COST")).arg(a.sum(k.profitField));
            const QString want = QStringLiteral("%1 rows, %2 / %3 / %4").arg(k.rows).arg(k.amount).arg(k.cost).arg(k.profit);
            QVERIFY2(got == want, qPrintable(QStringLiteral("%1: %2, expected %3").arg(QLatin1String(k.what), got, want)));
        }
        // Per goods: the moving-average goods at two costs less the return, the batch goods at its batch's cost.
        const Answer goods = query(c, "QQURYGetProfitByGoodsMtb", 1, Variant());
        QCOMPARE(goods.texts("GOODCODE"), (QStringList{QStringLiteral("PG1"), QStringLiteral("PG2")}));
        // Profit by goods, in code order: g1 makes 40 - 18 = 22 and g2 makes 12 - 6 = 6.
        QCOMPARE(goods.texts("PROFIT"), (QStringList{QStringLiteral("22"), QStringLiteral("6")}));
        // A day without bills.
        QCOMPARE(query(c, "QQURYGetProfitByGoodsMtb", 1, Variant(), Variant(), 1).rows.rows.size(), size_t(0));
    }

    // What the windows read to show, colour and drill down.
    void columnsForTheWindows() {
        Client c(server.port());
        c.bind();
        const Answer bills = query(c, "QQURYGetXiaoshouMaoliBill", 1, Variant(int32_t(-1)), Variant(int32_t(-1)));
        // The row of s1 is the reference for the column checks that follow.
        const int at = bills.texts("billnumber").indexOf(s1);
        QVERIFY(at >= 0);
        for (const auto& [field, value] : QList<std::pair<const char*, QString>>{{"sortname", QStringLiteral("毛利批发")},
                                                                                 {"SORTCODE", QStringLiteral("PS1")},
                                                                                 {"UNITNAME", QStringLiteral("毛利甲")},
                                                                                 {"EMPLOYEENAME", QStringLiteral("毛利张")},
                                                                                 {"BILLOFDOCUTYPE", QStringLiteral("销售开单")},
                                                                                 {"BILLTYPEIDX", QStringLiteral("14")},
                                                                                 {"NUM", QStringLiteral("2")},
                                                                                 {"ishongchong", QStringLiteral("0")}})
            QVERIFY2(bills.texts(field)[at] == value, field);
        // One return row, and the reversed sale and its reversal carry ishongchong 2 and 1 once
        // each.
        QCOMPARE(bills.texts("BILLOFDOCUTYPE").count(QStringLiteral("销售退货")), 1);
        QCOMPARE(bills.texts("ishongchong").count(QStringLiteral("2")), 1);
        QCOMPARE(bills.texts("ishongchong").count(QStringLiteral("1")), 1);

        // The lines of s1, asked for by its number: one line, 20 at cost 8, for a profit of 12.
        const Answer lines = query(c, "QQURYGetXiaoshouMaoliBillSub", 1, Variant(), Variant(s1));
        QCOMPARE(lines.rows.rows.size(), size_t(1));
        for (const auto& [field, value] : QList<std::pair<const char*, QString>>{{"STMNAM", QStringLiteral("毛利仓")},
                                                                                 {"GOODCODE", QStringLiteral("PG1")},
                                                                                 {"TIAOMA", QStringLiteral("690001")},
                                                                                 {"SUMMONEY", QStringLiteral("20")},
                                                                                 {"COST", QStringLiteral("8")},
                                                                                 {"profit", QStringLiteral("12")}})
            QVERIFY2(lines.texts(field).first() == value, field);
        // The bill number is a value: a quote in it matches no bill; an empty number matches none.
        QCOMPARE(query(c, "QQURYGetXiaoshouMaoliBillSub", 1, Variant(), Variant(QStringLiteral("x' OR '1'='1"))).rows.rows.size(), size_t(0));
        QCOMPARE(query(c, "QQURYGetXiaoshouMaoliBillSub", 1, Variant(), Variant(QString())).rows.rows.size(), size_t(0));

        const Answer sub = query(c, "QQURYGetProfitByGoodsSub", 1, Variant(int32_t(g2)));
        // g2's one line names the batch, the clerk who built it, unit A's category code and the
        // bill s3.
        QCOMPARE(sub.texts("BATCHCODE"), QStringList{QStringLiteral("PB1")});
        QCOMPARE(sub.texts("BUILDPSN"), QStringList{QStringLiteral("毛利开单")});
        QCOMPARE(sub.texts("SORTCODE1"), QStringList{QStringLiteral("PS1")});
        QCOMPARE(sub.texts("BILLNUMBER"), QStringList{s3});
        const Answer batch = query(c, "QQURYGetSaleProfitMX", 1, keyPacket(int(g2)));
        QCOMPARE(batch.texts("BATCHCODE"), QStringList{QStringLiteral("PB1")});
        QCOMPARE(batch.texts("UnitName"), QStringList{QStringLiteral("毛利甲")});
        QCOMPARE(batch.texts("BILLTYPEIDX"), QStringList{QStringLiteral("14")});
    }

    // Identity and rights come from the session: the clerk sees his own bill only, the user without
    // costs gets amounts but no cost or profit, and a command without its right is refused.
    void usersAndRights() {
        Client clerkClient(server.port());
        clerkClient.bind(int(clerk));
        // Even when asked for every key, the clerk gets only s3, and the goods views shrink to its
        // profit of 6 and one row; his session alone limits this.
        const Answer own = query(clerkClient, "QQURYGetXiaoshouMaoliBill", int(1), Variant(int32_t(-1)), Variant(int32_t(-1)));
        QVERIFY2(own.ok, qPrintable(own.error));
        QCOMPARE(own.texts("billnumber"), QStringList{s3});
        QCOMPARE(query(clerkClient, "QQURYGetProfitByGoodsMtb", 1, Variant()).texts("PROFIT"), QStringList{QStringLiteral("6")});
        QCOMPARE(query(clerkClient, "QQURYGetSaleProfitMX", -1, keyPacket(-1)).rows.rows.size(), size_t(1));
        // The goods lines are refused outright, with a message about rights.
        const Answer refused = query(clerkClient, "QQURYGetProfitByGoodsSub", 1, Variant(int32_t(-1)));
        QVERIFY(!refused.ok);
        QVERIFY2(refused.error.contains(QStringLiteral("权限")), qPrintable(refused.error));

        Client blindClient(server.port());
        blindClient.bind(int(blind));
        for (const auto& [command, profit] : QList<std::pair<const char*, const char*>>{
                 {"QQURYGetProfitByGoodsMtb", "PROFIT"}, {"QQURYGetProfitByGoodsSub", "PROFIT"}, {"QQURYGetXiaoshouMaoliBill", "profit"}}) {
            // For each of the three commands the blind user gets the full amount of 52, but COST
            // and the profit column are empty in every row.
            const Answer a = query(blindClient, command, 1, Variant(int32_t(-1)), Variant(int32_t(-1)));
            QVERIFY2(a.ok && !a.rows.rows.empty(), command);
            QVERIFY2(a.sum("SUMMONEY") == 52, command);
            for (const char* hidden : {"COST", profit})
                QVERIFY2(a.texts(hidden).join(QString()).isEmpty(), qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(command), QLatin1String(hidden))));
        }
    }
};

// The test drives the server only, so it runs as an application without a GUI.
QTEST_GUILESS_MAIN(ProfitGoodsServerTest)
#include "tst_profit_goods_server.moc"
