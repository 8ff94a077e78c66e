// The alert commands against a live server: orders, sales and purchase bills, returns, a receipt and a
// payment saved and audited through the server commands by the super user and by a clerk; the four
// due-date lists and their counts against the days in advance, the stock rows outside their limits, the
// settings saved and read back (a bad number writes nothing), and the settlement per bill.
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

QDate day(int offset) { return QDate::currentDate().addDays(offset); }

using Answer = ReportAnswer;

Answer query(Client& c, int list, const char* command = "QQURYGetBaojing") {
    return reportAnswer(call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(list)), Variant(), Variant(command), Variant(false)}), 4, 2);
}

Answer twoDates(Client& c, const char* command, const QDate& begin, const QDate& end) {
    return reportAnswer(
        twoDatesCall(c.main, command, 1, Variant(QDateTime(begin, QTime(0, 0))), Variant(QDateTime(end, QTime(0, 0))), Variant(), Variant(int32_t(0))), 7, 4);
}

// Saves the settings rows (item, days as typed); answers the error text ("" when saved).
QString saveSettings(Client& c, const QList<std::pair<QString, QString>>& rows) {
    DataPacket p;
    p.fields = {{QStringLiteral("ALARMCOMPUTE"), FieldType::String, 50}, {QStringLiteral("daycount"), FieldType::String, 20}};
    for (const auto& [item, days] : rows) p.rows.push_back({Variant(item), Variant(days)});
    const VariantList r =
        call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("x"), Variant(std::move(p)), Variant(false), Variant(), Variant("UQURYUpdateBaojingInfo")});
    return r[3].toBool() ? QString() : r[4].toString();
}

}  // namespace

class AlertsServerTest : public QObject, DemoServerFiles {
    Q_OBJECT
    int64_t w1 = 0, w2 = 0, unitA = 0, goodsA = 0, goodsB = 0, clerk = 0, account = 0;
    QString po1, po2, po3, so1, p1, r1, s1, s2, s3, s4, sr1;

    // Saves a goods bill of `type` with (goods, quantity, price) lines and extra header columns, and
    // audits it unless asked not to; answers its number.
    QString bill(Client& c, int type, const QList<GoodsLine>& lines, const FixtureFields& extra, bool auditIt = true) {
        const BillType& t = *server::posting::goodsBillType(type);
        const FixtureFields h =
            goodsBillHeader(t, QDate::currentDate(), unitA, w1,
                            FixtureFields{{QStringLiteral("DepartID"), Variant(int64_t(1))}, {QStringLiteral("OperID"), Variant(int64_t(1))}} + extra);
        const int idx = postedGoodsBill(c.main, type, QDate::currentDate(), h, goodsBillLines(t, lines), auditIt);
        return files->billNumber(t.header, idx);
    }
    void post(Client& c, const char* method, const char* command, int idx) {
        const VariantList r = postBill(c.main, method, command, idx);
        if (!r[3].toBool()) qFatal("%s failed: %s", command, qPrintable(r[4].toString()));
    }
    // An audited receipt (19) or payment (20) of `amount` settling `number` with it.
    void settle(Client& c, int type, const QString& number, double amount) {
        const bool receipt = type == 19;
        const FixtureFields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                              {QString::fromLatin1(receipt ? "PAYUNITIDX" : "GATHERUNITIDX"), Variant(unitA)},
                              {QStringLiteral("DepartID"), Variant(int64_t(1))},
                              {QStringLiteral("OperID"), Variant(int64_t(1))}};
        const FixtureFields line{{QStringLiteral("ACCOUNTIDX"), Variant(account)}, {QStringLiteral("SUMMONEY"), Variant(amount)}};
        const FixtureFields settled{{QStringLiteral("BILLNUMBER"), Variant(number)},
                                    {QString::fromLatin1(receipt ? "RECEMONEY" : "BALANCEMONEY"), Variant(amount)}};
        const VariantList r =
            saveMoneyBill(c.main, receipt ? "UBANKUpdateGather" : "UBANKUpdatePayMent", QDate::currentDate(), h, {line}, Variant(insertRows({settled})));
        if (!r[7].toBool()) qFatal("money bill %d failed: %s", type, qPrintable(r[8].toString()));
        post(c, "UDeltaData", receipt ? "UBANKUpdateGatherAudit" : "UBANKUpdatePayMentAudit", r[6].toInt());
    }

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        openFiles();
        files->openBooks();
        // Nothing of the demo's bills or stock limits: only the fixture below is due.
        files->clearTables({"DEIM_STOCKORDERMTB", "DEIM_SALEORDERMTB", "DEIM_SALEBILLMTB", "DEIM_SALERECEDEMTB", "DEIM_STOCKMTB", "DEIM_RESTOCKMTB"});
        server::exec(db, "UPDATE BEIM_STOINFOR SET STOUP = 0, STODOWN = 0");
        w1 = files->newWarehouse(QStringLiteral("W1仓"));
        w2 = files->newWarehouse(QStringLiteral("W2仓"));
        unitA = files->newPartner(QStringLiteral("AL"), QStringLiteral("报警单位"));
        goodsA = files->newGoods(QStringLiteral("AGA"), QStringLiteral("报警货甲"), {{"GOODSPEC", "大"}, {"GoodUnit", "个"}});
        goodsB = files->newGoods(QStringLiteral("AGB"), QStringLiteral("报警货乙"), {{"GOODSPEC", ""}, {"GoodUnit", "件"}});
        account = files->newAccount(QStringLiteral("报警现金"), QStringLiteral("AL1"));
        clerk = files->newUser(QStringLiteral("aclerk"), QStringLiteral("报警员"), true, false);
        files->grantRights(clerk, {{14, 2 | 64}, {231, 1}, {233, 1}});
        server::exec(db, QStringLiteral("INSERT INTO STM_USRSTM (UserIDX, STMIDX) VALUES (%1, %2)").arg(clerk).arg(w2));

        Client admin(server.port());
        admin.bind();
        auto at = [](const char* column, int offset) { return FixtureFields{{QString::fromLatin1(column), Variant(QDateTime(day(offset), QTime(0, 0)))}}; };
        po1 = bill(admin, 1, {{goodsA, 5, 2}}, at("ARRICETIME", 3));
        po2 = bill(admin, 1, {{goodsA, 5, 2}}, at("ARRICETIME", 4));
        po3 = bill(admin, 1, {{goodsB, 2, 2}}, at("ARRICETIME", -2));
        bill(admin, 1, {{goodsB, 1, 2}}, at("ARRICETIME", 0), false);  // saved, not audited
        so1 = bill(admin, 15, {{goodsA, 3, 10}}, at("jiaohuodate", 0));
        bill(admin, 15, {{goodsA, 3, 10}}, at("jiaohuodate", 10));
        p1 = bill(admin, 2, {{goodsA, 10, 4}, {goodsB, 10, 2}}, at("PAYMENTDATE", 2));  // 60, 20 paid
        r1 = bill(admin, 10, {{goodsA, 1, 4}}, at("PAYMENTDATE", -1));                  // -4
        bill(admin, 2, {{goodsB, 1, 2}}, at("PAYMENTDATE", 5));                         // due later
        s1 = bill(admin, 14, {{goodsA, 2, 10}}, at("PROMPT", 3));                       // 20, 5 received
        s2 = bill(admin, 14, {{goodsB, 1, 10}}, at("PROMPT", 4));                       // due later
        s3 = bill(admin, 14, {{goodsB, 1, 10}}, at("PROMPT", -5));                      // settled in full
        sr1 = bill(admin, 16, {{goodsA, 1, 10}}, at("GATHERINGTERM", 0));               // -10
        settle(admin, 20, p1, 20);
        settle(admin, 19, s1, 5);
        settle(admin, 19, s3, 10);
        Client c(server.port());
        c.bind(int(clerk));
        s4 = bill(c, 14, {{goodsB, 1, 10}}, at("PROMPT", 0));  // the clerk's own

        // Stock in W1 after the bills: goods A 10 - 1 - 2 + 1 = 8, goods B 10 + 1 - 3 = 8.
        server::exec(db, QStringLiteral("UPDATE BEIM_STOINFOR SET STOUP = 5 WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goodsA).arg(w1));
        server::exec(db, QStringLiteral("UPDATE BEIM_STOINFOR SET STODOWN = 9 WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goodsB).arg(w1));
        server::exec(db, QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STODOWN, STORAGENUMBER) VALUES (%1, %2, 1, 0)").arg(goodsA).arg(w2));
        server::exec(
            db, QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STOUP, STODOWN, STORAGENUMBER) VALUES (%1, %2, 10, 1, 5)").arg(goodsB).arg(w2));
    }
    void cleanupTestCase() { files.reset(); }

    // Settings: saved together and read back; a bad number, an unknown item or a reminder other than
    // 0 or 1 is refused with its message and writes nothing.
    void settings() {
        Client c(server.port());
        c.bind();
        QCOMPARE(saveSettings(c, {{QStringLiteral("采购订单"), QStringLiteral("3")},
                                  {QStringLiteral("销售订单"), QStringLiteral(" 3 ")},
                                  {QStringLiteral("应收款"), QStringLiteral("3")},
                                  {QStringLiteral("应付款"), QStringLiteral("3")},
                                  {QStringLiteral("开机提醒"), QStringLiteral("0")}}),
                 QString());
        const Answer read = query(c, 0, "QQURYGetBaojingInfo");
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.texts("ALARMCOMPUTE"), QStringList({QStringLiteral("采购订单"), QStringLiteral("销售订单"), QStringLiteral("应收款"),
                                                          QStringLiteral("应付款"), QStringLiteral("开机提醒")}));
        QCOMPARE(read.texts("daycount"), QStringList({"3", "3", "3", "3", "0"}));

        const struct {
            const char* what;
            QString item, days, error;
        } bad[] = {
            {"letters", QStringLiteral("应收款"), QStringLiteral("3x"), QStringLiteral("“应收款”的报警提前天数必须是0到9999之间的整数！")},
            {"negative", QStringLiteral("应付款"), QStringLiteral("-1"), QStringLiteral("“应付款”的报警提前天数必须是0到9999之间的整数！")},
            {"too large", QStringLiteral("采购订单"), QStringLiteral("99999999999"), QStringLiteral("“采购订单”的报警提前天数必须是0到9999之间的整数！")},
            {"empty", QStringLiteral("销售订单"), QString(), QStringLiteral("“销售订单”的报警提前天数必须是0到9999之间的整数！")},
            {"SQL in the number", QStringLiteral("应收款"), QStringLiteral("1 where 1=1"), QStringLiteral("“应收款”的报警提前天数必须是0到9999之间的整数！")},
            {"reminder 2", QStringLiteral("开机提醒"), QStringLiteral("2"), QStringLiteral("开机提醒只能是0或1！")},
            {"unknown item", QStringLiteral("x' or '1'='1"), QStringLiteral("1"), QStringLiteral("报警项目“x' or '1'='1”不存在！")},
        };
        // Free SQL does not write the settings: only the command does, after its checks.
        VariantList sql{Variant(kDemoDatabase), Variant(QStringLiteral("update BEIM_ALARMCOMPUTE set daycount=99 where ALARMCOMPUTE='应收款'")), Variant(),
                        Variant(false)};
        c.query.call(QStringLiteral("ExecSQL"), sql);
        QVERIFY(!sql[3].toBool());
        for (const auto& b : bad) {
            // A good row first: it must not be written either.
            QCOMPARE(saveSettings(c, {{QStringLiteral("采购订单"), QStringLiteral("77")}, {b.item, b.days}}), b.error);
            QCOMPARE(query(c, 0, "QQURYGetBaojingInfo").texts("daycount"), QStringList({"3", "3", "3", "3", "0"}));
        }
    }

    // The four lists and the counts against the days in advance (3): due in at most three days or past.
    void dueLists() {
        Client admin(server.port());
        admin.bind();
        QCOMPARE(saveSettings(admin, {{QStringLiteral("采购订单"), QStringLiteral("3")},
                                      {QStringLiteral("销售订单"), QStringLiteral("3")},
                                      {QStringLiteral("应收款"), QStringLiteral("3")},
                                      {QStringLiteral("应付款"), QStringLiteral("3")}}),
                 QString());
        const QString d = QStringLiteral("yyyy-MM-dd");
        struct Case {
            const char* what;
            int list;
            QStringList numbers, due, extra;
            const char* extraField;
        };
        const QList<Case> cases{
            {"purchase orders", 1, {po3, po1}, {day(-2).toString(d), day(3).toString(d)}, {"2", "5"}, "LeaveNumBill"},
            {"sales orders", 2, {so1}, {day(0).toString(d)}, {"3"}, "LeaveNumBill"},
            {"receivables", 3, {sr1, s4, s1}, {day(0).toString(d), day(0).toString(d), day(3).toString(d)}, {"-10", "10", "15"}, "leavemoney"},
            {"payables", 4, {r1, p1}, {day(-1).toString(d), day(2).toString(d)}, {"-4", "40"}, "leavemoney"},
        };
        const char* dueField[] = {"", "ARRIVETIME", "ARRIVETIME", "GatherDate", "PaymentDate"};
        for (const Case& k : cases) {
            const Answer a = query(admin, k.list);
            QVERIFY2(a.ok, qPrintable(a.error));
            // Same-day rows come by number; compare as sets where the due day ties.
            QStringList got = a.texts("BILLNUMBER"), want = k.numbers;
            QCOMPARE(QSet<QString>(got.begin(), got.end()), QSet<QString>(want.begin(), want.end()));
            QCOMPARE(a.texts(dueField[k.list]), k.due);
            for (int i = 0; i < int(got.size()); ++i)
                QVERIFY2(a.texts(k.extraField)[i] == k.extra[int(want.indexOf(got[i]))],
                         qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), got[i])));
        }
        // Receivable amounts: the bill, what was received, what is open.
        const Answer rece = query(admin, 3);
        const int row = int(rece.texts("BILLNUMBER").indexOf(s1));
        QCOMPARE(rece.texts("AFDISCNTMONEY")[row], QStringLiteral("20"));
        QCOMPARE(rece.texts("RECEVEMONEY")[row], QStringLiteral("5"));
        QCOMPARE(rece.texts("CUSTNAME")[row], QStringLiteral("报警单位"));

        const Answer count = query(admin, 0, "QQURYGetBaojingCount");
        QVERIFY2(count.ok, qPrintable(count.error));
        QCOMPARE(count.rows.rows.size(), size_t(1));
        QStringList counts;
        for (const Variant& v : count.rows.rows[0]) counts << v.toString();
        QCOMPARE(counts, QStringList({"2", "1", "3", "2", "3"}));

        // Zero days: only what is due today or past.
        QCOMPARE(saveSettings(admin, {{QStringLiteral("采购订单"), QStringLiteral("0")}}), QString());
        QCOMPARE(query(admin, 1).texts("BILLNUMBER"), QStringList({po3}));
    }

    // The clerk without LOOKOTHERBILL sees only his own bill (nothing of the orders: the empty case),
    // and the stock of every warehouse while his "all warehouses" flag is set, else of his granted one.
    void clerksView() {
        Client c(server.port());
        c.bind(int(clerk));
        QStringList sizes;
        for (int list = 1; list <= 4; ++list) {
            const Answer a = query(c, list);
            QVERIFY2(a.ok, qPrintable(a.error));
            sizes << QString::number(a.rows.rows.size());
        }
        QCOMPARE(sizes, QStringList({"0", "0", "1", "0"}));
        QCOMPARE(query(c, 3).texts("BILLNUMBER"), QStringList({s4}));
        const Answer every = twoDates(c, "QQURYGetKucunBaojin", QDate(), QDate());
        QVERIFY2(every.ok, qPrintable(every.error));
        QCOMPARE(every.texts("STMName"), QStringList({QStringLiteral("W1仓"), QStringLiteral("W1仓"), QStringLiteral("W2仓")}));
        server::exec(db, QStringLiteral("UPDATE STM_USR SET LOOKCangku = 0 WHERE IDX = %1").arg(clerk));
        const Answer stock = twoDates(c, "QQURYGetKucunBaojin", QDate(), QDate());
        server::exec(db, QStringLiteral("UPDATE STM_USR SET LOOKCangku = 1 WHERE IDX = %1").arg(clerk));
        QVERIFY2(stock.ok, qPrintable(stock.error));
        QCOMPARE(stock.texts("STMName"), QStringList({QStringLiteral("W2仓")}));
        const Answer bills = twoDates(c, "QQURYGetShouKuanQK", day(0), day(0));
        QCOMPARE(bills.texts("BILLNUMBER"), QStringList({s4}));
        QVERIFY(!query(c, 5).ok);  // no such list
    }

    // The stock rows outside their limits, by warehouse and goods code, with how far outside.
    void stockRows() {
        Client c(server.port());
        c.bind();
        const Answer a = twoDates(c, "QQURYGetKucunBaojin", QDate(), QDate());
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(a.texts("STMName"), QStringList({QStringLiteral("W1仓"), QStringLiteral("W1仓"), QStringLiteral("W2仓")}));
        QCOMPARE(a.texts("GoodCode"), QStringList({"AGA", "AGB", "AGA"}));
        QCOMPARE(a.texts("Number"), QStringList({"8", "8", "0"}));
        QCOMPARE(a.texts("ZCNum"), QStringList({"3", "-1", "-1"}));
        QCOMPARE(a.texts("GoodUnit"), QStringList({QStringLiteral("个"), QStringLiteral("件"), QStringLiteral("个")}));
        QCOMPARE(a.rows.fields[size_t(a.rows.fieldIndex(QStringLiteral("DownNum")))].type, FieldType::Float);
    }

    // The settlement per bill: amount, settled, open of every audited sale and return of the range.
    void settlementPerBill() {
        Client c(server.port());
        c.bind();
        const Answer a = twoDates(c, "QQURYGetShouKuanQK", day(0), day(0));
        QVERIFY2(a.ok, qPrintable(a.error));
        const QStringList numbers = a.texts("BILLNUMBER");
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()), QSet<QString>({s1, s2, s3, s4, sr1}));
        const QHash<QString, QStringList> want{{s1, {"20", "5", "15", "14"}},
                                               {s2, {"10", "0", "10", "14"}},
                                               {s3, {"10", "10", "0", "14"}},
                                               {s4, {"10", "0", "10", "14"}},
                                               {sr1, {"-10", "0", "-10", "16"}}};
        for (int i = 0; i < int(numbers.size()); ++i)
            QCOMPARE(QStringList({a.texts("AFDISCNTMONEY")[i], a.texts("RECEVEMONEY")[i], a.texts("LeftJieSuan")[i], a.texts("BILLTYPEIDX")[i]}),
                     want[numbers[i]]);
        QCOMPARE(a.texts("BILLOFDOCUTYPE")[int(numbers.indexOf(sr1))], QStringLiteral("销售退货"));
        QCOMPARE(twoDates(c, "QQURYGetShouKuanQK", day(1), day(7)).rows.rows.size(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(AlertsServerTest)
#include "tst_alerts_server.moc"
