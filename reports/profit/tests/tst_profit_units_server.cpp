// Gross profit by trade unit, by bill and by salesman against a live server. One fixture posted
// through the server's save, audit and red-reversal commands: goods bought at 4, sold, bought again
// (the moving cost becomes 5.5), sold at the new cost, a sale red-reversed, a return, two customers,
// two salesmen and one sale made by a clerk who may not see other users' bills.
//
//   bill  unit  salesman  amount   cost   profit
//   S1    A     E1          20      8      12      2 @ 10, cost 4
//   S2    B     E2          36     22      14      4 @ 9, cost 5.5
//   S3    A     E1          30     16.5    13.5    3 @ 10, red-reversed (the reversal nets it out)
//   R1    B     E2          -9     -5.5    -3.5    return of 1 @ 9
//   S4    B     E1          12      5.5     6.5    1 @ 12, made by the clerk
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

struct Answer : ReportAnswer {
    // "name amount/cost/profit" per row, the way the cases below spell them.
    QStringList figures(const char* name, const char* money, const char* cost, const char* profit) const {
        QStringList out;
        for (const VariantList& r : rows.rows) {
            const auto num = [&](const char* f) { return r[size_t(col(f))].isNull() ? QStringLiteral("-") : QString::number(r[size_t(col(f))].toDouble()); };
            out << QStringLiteral("%1 %2/%3/%4").arg(r[size_t(col(name))].toString(), num(money), num(cost), num(profit));
        }
        return out;
    }
};

Answer query(Client& c, const char* command, const Variant& key = Variant(), const QDate& begin = QDate::currentDate(),
             const QDate& end = QDate::currentDate()) {
    return reportAnswer<Answer>(twoDatesCall(c.main, command, 1, Variant(begin.startOfDay()), Variant(end.startOfDay()), key), 7, 4);
}

}  // namespace

class ProfitUnitsServerTest : public QObject, DemoServerFiles {
    Q_OBJECT
    int64_t stm = 0, unitA = 0, unitB = 0, goods = 0, e1 = 0, e2 = 0, clerk = 0, blind = 0, outsider = 0;
    QString s1, s3, s3rev, r1, s4;

    // Saves a bill of `type` to `unit` by salesman `oper` with one line and audits it; answers its IDX.
    int save(Client& c, int type, int64_t unit, int64_t oper, double q, double price) {
        const BillType& t = *server::posting::goodsBillType(type);
        const FixtureFields h = goodsBillHeader(
            t, QDate::currentDate(), unit, stm,
            {{QStringLiteral("DepartID"), Variant(int64_t(1))}, {QStringLiteral("OperID"), Variant(oper)}, {QStringLiteral("SUMMONEY"), Variant(q * price)}});
        return postedGoodsBill(c.main, type, QDate::currentDate(), h, goodsBillLines(t, {{goods, q, price}}));
    }
    void post(Client& c, const char* command, const char* method, int idx) {
        if (!postBill(c.main, method, command, idx)[3].toBool()) qFatal("%s of %d failed", command, idx);
    }
    QString number(int type, int idx) { return files->billNumber(server::posting::goodsBillType(type)->header, idx); }
    // A user named by his code with the rights given, (object, bits), and the sale and return price rights.
    int64_t user(const char* code, bool lookPrice, bool lookOther, const QList<std::pair<int, int>>& rights) {
        const int64_t u = files->newUser(QLatin1String(code), QLatin1String(code), lookPrice, lookOther);
        files->grantRights(u, rights);
        server::exec(db, QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX, SALEPRICE, SALERECEDEPRICE) VALUES (%1, 1, 1)").arg(u));
        return u;
    }

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        openFiles();
        // Only this fixture's sales count: the demo's own sales and returns go.
        files->clearTables({"DEIM_SALEBILLSUB", "DEIM_SALEBILLMTB", "DEIM_SALERECEDESUB", "DEIM_SALERECEDEMTB"});
        stm = files->newWarehouse(QStringLiteral("毛利仓"));
        unitA = files->newPartner(QStringLiteral("PA"), QStringLiteral("毛利甲"));
        unitB = files->newPartner(QStringLiteral("PB"), QStringLiteral("毛利乙"));
        goods = files->newGoods(QStringLiteral("PG"), QStringLiteral("毛利货"), {{"GOODSPEC", ""}, {"COSTCHECKIDX", 10002}});
        e1 = files->newEmployee(QStringLiteral("业务甲"), QStringLiteral("PE1"));
        e2 = files->newEmployee(QStringLiteral("业务乙"), QStringLiteral("PE2"));
        clerk = user("pclerk", true, false, {{14, 1 | 2 | 64}, {183, 1}, {184, 1}, {187, 1}});
        blind = user("pblind", false, true, {{183, 1}, {184, 1}, {187, 1}});
        outsider = user("poutside", true, true, {{184, 1}});

        Client admin(server.port());
        admin.bind();
        save(admin, 2, unitA, e1, 10, 4);
        s1 = number(14, save(admin, 14, unitA, e1, 2, 10));
        save(admin, 2, unitA, e1, 8, 7);
        save(admin, 14, unitB, e2, 4, 9);
        const int i3 = save(admin, 14, unitA, e1, 3, 10);
        s3 = number(14, i3);
        const BillType& sale = *server::posting::goodsBillType(14);
        post(admin, sale.unaudit, sale.unauditMethod, i3);
        s3rev = number(14, text(QStringLiteral("SELECT hcidx FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(i3)).toInt());
        r1 = number(16, save(admin, 16, unitB, e2, 1, 9));
        Client c(server.port());
        c.bind(int(clerk));
        s4 = number(14, save(c, 14, unitB, e1, 1, 12));
        QVERIFY(!s3rev.isEmpty() && !r1.isEmpty() && !s4.isEmpty());
    }
    void cleanupTestCase() { files.reset(); }

    // Each view over the fixture, as the table at the top of the file sums it.
    void views() {
        Client c(server.port());
        c.bind();
        const QString s2 =
            text(QStringLiteral("SELECT BILLNUMBER FROM DEIM_SALEBILLMTB WHERE TRADEUNITIDX = %1 AND OperID = %2 AND ishongchong = 0").arg(unitB).arg(e2));
        struct Case {
            const char* what;
            const char* command;
            Variant key;
            const char *name, *money, *cost, *profit;
            QStringList rows;
        };
        const QList<Case> cases{
            {"by trade unit", "QQURYGetSaleProfitHZ", {}, "UnitName", "SUMMONEY", "COST", "PROFIT", {"毛利甲 20/8/12", "毛利乙 39/22/17"}},
            {"by salesman", "QQURYGetProfitByEmplyMtb", {}, "EMPLOYEENAME", "SUMMONEY", "COST", "PROFIT", {"业务甲 32/13.5/18.5", "业务乙 27/16.5/10.5"}},
            {"bills of unit A",
             "QQURYGetRestockProfitMtb",
             Variant(int32_t(unitA)),
             "billnumber",
             "SUMMONEY",
             "COST",
             "profit",
             {s1 + " 20/8/12", s3 + " 30/16.5/13.5", s3rev + " -30/-16.5/-13.5"}},
            {"bills of no unit", "QQURYGetRestockProfitMtb", Variant(int32_t(0)), "billnumber", "SUMMONEY", "COST", "profit", {}},
            {"bills of salesman E2",
             "QQURYGetRestockProfitSub",
             Variant(int32_t(e2)),
             "billnumber",
             "summoney",
             "cost",
             "profit",
             {s2 + " 36/22/14", r1 + " -9/-5.5/-3.5"}},
            {"lines of the return", "QQURYGetProfitBillSub", Variant(r1), "GOODNAME", "SUMMONEY", "COST", "profit", {"毛利货 -9/-5.5/-3.5"}},
            {"lines of salesman E1",
             "QQURYGetProfitByEmplySub",
             Variant(int32_t(e1)),
             "BILLNUMBER",
             "SUMMONEY",
             "COST",
             "PROFIT",
             {s1 + " 20/8/12", s3 + " 30/16.5/13.5", s3rev + " -30/-16.5/-13.5", s4 + " 12/5.5/6.5"}},
        };
        for (const Case& k : cases) {
            const Answer a = query(c, k.command, k.key);
            QVERIFY2(a.ok, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), a.error)));
            QCOMPARE(a.figures(k.name, k.money, k.cost, k.profit), k.rows);
        }
        // The columns the windows colour, name and drill down by.
        const Answer bills = query(c, "QQURYGetRestockProfitMtb", Variant(int32_t(unitA)));
        QCOMPARE(bills.texts("ishongchong"), (QStringList{"0", "1", "2"}));
        QCOMPARE(bills.texts("BILLOFDOCUTYPE"), (QStringList{"销售开单", "销售开单", "销售开单"}));
        QCOMPARE(bills.texts("EMPLOYEENAME"), (QStringList{"业务甲", "业务甲", "业务甲"}));
        const Answer lines = query(c, "QQURYGetProfitByEmplySub", Variant(int32_t(e2)));
        QCOMPARE(lines.texts("BILLTYPEIDX"), (QStringList{"14", "16"}));
        QCOMPARE(lines.texts("PROFITYPENAME"), (QStringList{"销售毛利", "退货毛利"}));
        QCOMPARE(lines.texts("PROFITTYPEIDX"), (QStringList{"14", "16"}));
        QCOMPARE(lines.texts("BUILDPSN"), (QStringList{"admin", "admin"}).replaceInStrings("admin", text("SELECT USRNAM FROM STM_USR WHERE IDX = 1")));
        for (const char* f : {"MAINTABLEIDX", "GOODSIDX", "TRADEUNITIDX", "OPRATORIDX", "SORTCODE", "UNITNAME", "BATCHCODE", "NUM"})
            QVERIFY2(lines.col(f) >= 0, f);
        // A range after the bills holds nothing.
        QCOMPARE(query(c, "QQURYGetSaleProfitHZ", {}, QDate::currentDate().addDays(1), QDate::currentDate().addDays(2)).rows.rows.size(), size_t(0));
    }

    // Every view adds up to the same amount, cost and profit: by unit, by salesman, over the bills,
    // and over the lines of each bill asked for one by one.
    void totalsAgree() {
        Client c(server.port());
        c.bind();
        const Answer units = query(c, "QQURYGetSaleProfitHZ"), salesmen = query(c, "QQURYGetProfitByEmplyMtb");
        const Answer bills = query(c, "QQURYGetRestockProfitMtb", Variant(int32_t(-1))),
                     bySalesman = query(c, "QQURYGetRestockProfitSub", Variant(int32_t(-1)));
        const Answer lines = query(c, "QQURYGetProfitByEmplySub", Variant(int32_t(-1)));
        double perBill = 0, perBillMoney = 0;
        for (const QString& n : bills.texts("billnumber")) {
            const Answer one = query(c, "QQURYGetProfitBillSub", Variant(n));
            QVERIFY(one.ok && !one.rows.rows.empty());
            perBill += one.sum("profit");
            perBillMoney += one.sum("SUMMONEY");
        }
        QCOMPARE(bills.rows.rows.size(), size_t(6));
        const QList<std::pair<const char*, double>> profits{{"by unit", units.sum("PROFIT")}, {"by salesman", salesmen.sum("PROFIT")},
                                                            {"bills", bills.sum("profit")},   {"bills by salesman", bySalesman.sum("profit")},
                                                            {"lines", lines.sum("PROFIT")},   {"each bill's lines", perBill}};
        for (const auto& [what, p] : profits) QVERIFY2(std::fabs(p - 29) < 1e-9, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(what)).arg(p)));
        for (double m : {units.sum("SUMMONEY"), salesmen.sum("SUMMONEY"), bills.sum("SUMMONEY"), lines.sum("SUMMONEY"), perBillMoney})
            QVERIFY(std::fabs(m - 59) < 1e-9);
    }

    // A clerk without LOOKOTHERBILL sees his own sale only, whatever user IDX he sends; a user who may not
    // see costs gets amounts without cost and profit; without the view right a summary is refused.
    void usersSeeWhatTheyMay() {
        Client clerkSession(server.port());
        clerkSession.bind(int(clerk));
        QCOMPARE(query(clerkSession, "QQURYGetSaleProfitHZ").figures("UnitName", "SUMMONEY", "COST", "PROFIT"), QStringList{"毛利乙 12/5.5/6.5"});
        QCOMPARE(query(clerkSession, "QQURYGetProfitByEmplySub", Variant(int32_t(-1))).texts("BILLNUMBER"), QStringList{s4});
        QCOMPARE(query(clerkSession, "QQURYGetProfitBillSub", Variant(s1)).rows.rows.size(), size_t(0));

        Client blindSession(server.port());
        blindSession.bind(int(blind));
        QCOMPARE(query(blindSession, "QQURYGetSaleProfitHZ").figures("UnitName", "SUMMONEY", "COST", "PROFIT"),
                 (QStringList{"毛利甲 20/-/-", "毛利乙 39/-/-"}));
        const Answer lines = query(blindSession, "QQURYGetProfitBillSub", Variant(r1));
        QCOMPARE(lines.figures("GOODNAME", "SUMMONEY", "COST", "profit"), QStringList{"毛利货 -9/-/-"});

        Client outsiderSession(server.port());
        outsiderSession.bind(int(outsider));
        for (const char* command :
             {"QQURYGetSaleProfitHZ", "QQURYGetRestockProfitMtb", "QQURYGetProfitByEmplyMtb", "QQURYGetRestockProfitSub", "QQURYGetProfitBillSub"})
            QVERIFY2(!query(outsiderSession, command, Variant(int32_t(-1))).ok, command);
        QVERIFY(query(outsiderSession, "QQURYGetProfitByEmplySub", Variant(int32_t(-1))).ok);
    }
};

QTEST_GUILESS_MAIN(ProfitUnitsServerTest)
#include "tst_profit_units_server.moc"
