// The receipt and payment queries, the sales rankings and the single-goods analysis against a live
// server, over one fixture posted through the real save, audit and reversal commands: a goods bought at
// two costs and sold by two salesmen to two customers (a discounted line, a gift line, a return, a
// reversed sale, a sale made by a clerk), and receipts and payments on two money accounts by two
// operators (a reversed receipt, an unaudited one, one made by the clerk).
#include "DemoFiles.h"
#include "LiveAppServer.h"
#include "ReportCalls.h"
#include "ServerSession.h"

#include "posting/BillTypes.h"
#include "query/ReportKit.h"
#include "store/Store.h"

#include <QTest>

#include <array>
#include <cmath>

using namespace belq;
using namespace belq::test;

namespace {

using Answer = ReportAnswer;

// One goods line: qty units at listPrice, with agio the factor giving the net price. For example,
// {5, 12.5, 0.8} nets 10 a unit, 50 in all against 62.5 before the discount.
struct Line {
    double qty, listPrice, agio;
};

}  // namespace

class ReceiptsServerTest : public QObject, DemoServerFiles {
    Q_OBJECT
    int64_t stm = 0, custA = 0, custB = 0, supplier = 0, goods = 0, e1 = 0, e2 = 0, acc1 = 0, acc2 = 0, clerk = 0, viewer = 0;
    // earlier is set in initTestCase and fixes the date of the first sale.
    QDate today = QDate::currentDate(), earlier;
    // Filled while posting, so expected rows can name bills by their generated numbers.
    QMap<QString, QString> numbers;  // fixture name -> bill number

    // In the answer, r[3] is success and r[4] the message; any failure stops the whole run, since
    // later cases assume the bill was posted.
    static void post(Client& c, const char* method, const char* command, int idx) {
        const VariantList r = postBill(c.main, method, command, idx);
        if (!r[3].toBool()) qFatal("%s of %d failed: %s", command, idx, qPrintable(r[4].toString()));
    }

    // A purchase (2), sale (14) or sales return (16) of the one goods, saved and audited.
    int goodsBill(Client& c, int type, int64_t unit, int64_t salesman, const QDate& date, const QList<Line>& lines) {
        // The bill type supplies the amount field names and whether the base price is taken before
        // the discount.
        const server::posting::BillType& t = *server::posting::goodsBillType(type);
        double total = 0;
        std::vector<FixtureFields> ls;
        int sno = 0;
        for (const Line& l : lines) {
            // Totals run over net amounts: {{5, 12.5, 0.8}, {1, 0, 1}} gives 50 + 0 = 50 as the
            // header SUMMONEY.
            const double net = l.listPrice * l.agio;
            total += l.qty * net;
            // Lines are numbered in order, with IDX -1, -2, … and SNO 1, 2, ….
            ls.push_back({{QStringLiteral("IDX"), Variant(int64_t(-++sno))},
                          {QStringLiteral("SNO"), Variant(int64_t(sno))},
                          {QStringLiteral("GoodID"), Variant(goods)},
                          {QStringLiteral("NUMBER"), Variant(l.qty)},
                          {QStringLiteral("numbill"), Variant(l.qty)},
                          {QStringLiteral("unitrate"), Variant(1.0)},
                          {QStringLiteral("beunitpricebill"), Variant(l.listPrice)},
                          {QStringLiteral("AGIO"), Variant(l.agio)},
                          {QStringLiteral("UNITPRICEBILL"), Variant(net)},
                          // The sales bill's base price is before the discount, the others' after it.
                          {QStringLiteral("UNITPRICE"), Variant(t.amounts[1].agio ? l.listPrice : net)},
                          {QString::fromLatin1(t.amounts[0].amount), Variant(l.qty * l.listPrice)},
                          {QString::fromLatin1(t.amount), Variant(l.qty * net)}});
        }
        const FixtureFields h = goodsBillHeader(
            t, date, unit, stm,
            {{QStringLiteral("DepartID"), Variant(int64_t(1))}, {QStringLiteral("OperID"), Variant(salesman)}, {QStringLiteral("SUMMONEY"), Variant(total)}});
        // The new bill's IDX is returned, so a caller can reverse it later.
        return postedGoodsBill(c.main, type, date, h, ls);
    }

    // A receipt (19) or payment (20) by `operatorIdx` with one line per (account, amount); audited
    // unless asked not to.
    int moneyBill(Client& c, int type, int64_t unit, int64_t operatorIdx, const QList<std::pair<int64_t, double>>& lines, bool audit = true) {
        std::vector<FixtureFields> ls;
        for (const auto& [account, amount] : lines)
            ls.push_back({{QStringLiteral("ACCOUNTIDX"), Variant(account)}, {QStringLiteral("SUMMONEY"), Variant(amount)}});
        // A receipt names its unit in PAYUNITIDX, a payment in GATHERUNITIDX; the remark carries
        // the operator index.
        FixtureFields h{{QStringLiteral("BILLDATE"), Variant(today)},
                        {QString::fromLatin1(type == 19 ? "PAYUNITIDX" : "GATHERUNITIDX"), Variant(unit)},
                        {QStringLiteral("DepartID"), Variant(int64_t(1))},
                        {QStringLiteral("OperID"), Variant(operatorIdx)},
                        {QStringLiteral("REMARK"), Variant(QStringLiteral("备注%1").arg(operatorIdx))}};
        const VariantList s = saveMoneyBill(c.main, type == 19 ? "UBANKUpdateGather" : "UBANKUpdatePayMent", today, h, ls);
        // In the save's answer, s[7] is success and s[8] the message; s[6] is the new bill's IDX.
        if (!s[7].toBool()) qFatal("save of money bill %d failed: %s", type, qPrintable(s[8].toString()));
        const int idx = s[6].toInt();
        // Unaudited bills, like the 999 receipt below, stay out of every query.
        if (audit) post(c, "UDeltaData", type == 19 ? "UBANKUpdateGatherAudit" : "UBANKUpdatePayMentAudit", idx);
        return idx;
    }

    // Each call opens a fresh client bound to the given user, so that user's rights and own-bill
    // limit decide the answer; both dates are sent as midnight.
    Answer query(int user, const char* command, int second, const QDate& begin, const QDate& end, const Variant& first = Variant()) {
        Client c(server.port());
        c.bind(user);
        return reportAnswer(twoDatesCall(c.main, command, second, Variant(QDateTime(begin, QTime(0, 0))), Variant(QDateTime(end, QTime(0, 0))), first), 7, 4);
    }

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        openFiles();
        files->openBooks();
        // Only the fixture's bills: the demo's own sales and money bills go.
        files->clearTables({"DEIM_SALEBILLSUB", "DEIM_SALEBILLMTB", "DEIM_SALERECEDESUB", "DEIM_SALERECEDEMTB", "DEIM_GATHERSUB", "DEIM_GATHERMTB",
                            "DEIM_PAYMENTSUB", "DEIM_PAYMENTMTB"});
        // The earlier sale lies in the month before, when that month is still in this year.
        earlier = today.month() > 1 ? QDate(today.year(), today.month() - 1, 15) : today;

        stm = files->newWarehouse(QStringLiteral("收付仓"));
        // Only custA has an address and bank, and custB only a full name, which is why custB's
        // ranking row has empty address and bank columns.
        custA = files->newPartner(QStringLiteral("SA"), QStringLiteral("客户甲"), {{"ADRRESS", "甲地"}, {"OPENBANK", "甲行"}});
        custB = files->newPartner(QStringLiteral("SB"), QStringLiteral("客户乙"), {{"ALLNAME", "客户乙全称"}});
        supplier = files->newPartner(QStringLiteral("SP"), QStringLiteral("供应丙"), {{"ISPROVIDER", 1}});
        goods = files->newGoods(QStringLiteral("SG"), QStringLiteral("排行货"), {{"GOODSPEC", ""}});
        e1 = files->newEmployee(QStringLiteral("业务一"), QStringLiteral("Y1"));
        e2 = files->newEmployee(QStringLiteral("业务二"), QStringLiteral("Y2"));
        acc1 = files->newAccount(QStringLiteral("现金"), QStringLiteral("A1"));
        acc2 = files->newAccount(QStringLiteral("银行"), QStringLiteral("A2"));
        // The clerk sees his own bills only, with costs; the viewer sees every bill, without costs, and
        // holds no right on the receipt and payment queries.
        clerk = files->newUser(QStringLiteral("sclerk"), QStringLiteral("收款员"), true, false);
        viewer = files->newUser(QStringLiteral("sview"), QStringLiteral("查看员"), false, true);
        // The clerk holds the chain rights 204 to 207 and the ranking and analysis rights 47, 49
        // and 50; the viewer holds only the last three.
        files->grantRights(clerk, {{14, 2 | 64}, {19, 2 | 64}, {20, 2 | 64}, {47, 1}, {49, 1}, {50, 1}, {204, 1}, {205, 1}, {206, 1}, {207, 1}});
        files->grantRights(viewer, {{47, 1}, {49, 1}, {50, 1}});
        for (const int64_t u : {clerk, viewer}) server::exec(db, QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX, SALEPRICE) VALUES (%1, 1)").arg(u));

        Client admin(server.port());
        admin.bind();
        Client clerkClient(server.port());
        clerkClient.bind(int(clerk));
        // Both purchases are dated 1 January, so they come before both sales whatever today is.
        const QDate firstDay(today.year(), 1, 1);
        // Cost 4 for the first sale; then 4 left at 4 and 4 more at 8: cost 6 for the rest.
        goodsBill(admin, 2, supplier, e1, firstDay, {{10, 4, 1}});
        // Six units leave at cost 4, 24 in all; the gift line counts in quantity but not in money.
        goodsBill(admin, 14, custA, e1, earlier, {{5, 12.5, 0.8}, {1, 0, 1}});  // 50 after 62.5 before discount; one given away
        goodsBill(admin, 2, supplier, e1, firstDay, {{4, 8, 1}});
        // Today's costs come from the 4 left at 4 and the 4 bought at 8: (16 + 32) / 8 = 6 a unit.
        goodsBill(admin, 14, custB, e2, today, {{3, 10, 1}});
        const int reversed = goodsBill(admin, 14, custA, e2, today, {{2, 11, 1}});
        // Reversing the 2-at-11 sale removes it from every ranking and from the analysis.
        post(admin, server::posting::goodsBillType(14)->unauditMethod, server::posting::goodsBillType(14)->unaudit, reversed);
        goodsBill(admin, 16, custB, e2, today, {{1, 10, 1}});
        // The clerk's only sale, made under salesman e1 to custB, is the one row the clerk's
        // customer ranking shows.
        goodsBill(clerkClient, 14, custB, e1, today, {{1, 9, 1}});

        // Two lines for e1: 100 in cash and 50 in the bank, 150 in all.
        numbers[QStringLiteral("rc1")] = files->billNumber("DEIM_GATHERMTB", moneyBill(admin, 19, custA, e1, {{acc1, 100}, {acc2, 50}}));
        numbers[QStringLiteral("rc2")] = files->billNumber("DEIM_GATHERMTB", moneyBill(admin, 19, custB, e2, {{acc1, 70}}));
        const int rc3 = moneyBill(admin, 19, custB, e1, {{acc1, 30}});
        numbers[QStringLiteral("rc3")] = files->billNumber("DEIM_GATHERMTB", rc3);
        // Unauditing rc3 leaves it in place and adds a reversal bill of -30, which the next query
        // finds.
        post(admin, "UDeltaData", "UBANKUpdateGatherUnAudit", rc3);
        {
            server::Stmt st(db, QStringLiteral("SELECT BILLNUMBER FROM DEIM_GATHERMTB WHERE hcidx = %1 AND ishongchong = 2").arg(rc3));
            QVERIFY(st.step());
            numbers[QStringLiteral("rc3rev")] = st.text(0);
        }
        // Entered by the clerk under operator e2, this is the only receipt the clerk's queries
        // return.
        numbers[QStringLiteral("rc4")] = files->billNumber("DEIM_GATHERMTB", moneyBill(clerkClient, 19, custA, e2, {{acc2, 20}}));
        moneyBill(admin, 19, custA, e1, {{acc1, 999}}, false);
        numbers[QStringLiteral("pm1")] = files->billNumber("DEIM_PAYMENTMTB", moneyBill(admin, 20, supplier, e1, {{acc1, 40}}));
        numbers[QStringLiteral("pm2")] = files->billNumber("DEIM_PAYMENTMTB", moneyBill(admin, 20, supplier, e2, {{acc2, 25}}));
        // The clerk's payment, under operator e1, is the only one the clerk sees.
        numbers[QStringLiteral("pm3")] = files->billNumber("DEIM_PAYMENTMTB", moneyBill(clerkClient, 20, supplier, e1, {{acc2, 15}}));
    }
    void cleanupTestCase() { files.reset(); }

    // Each level of the two chains, as the windows query them: by the super user, the clerk (his own
    // bills) and a user without the right.
    void receiptsAndPayments() {
        const QString sum = QStringLiteral("SUMMONEY"), name = QStringLiteral("EMPLOYEENAME");
        const QStringList summary{QStringLiteral("OPRATEPSNIDX"), name, sum};
        const QStringList detail{QStringLiteral("unitname"), QStringLiteral("GATHERINGPAYMENTACCOUNT"), sum, QStringLiteral("AccountIdx")};
        const QStringList bills{
            QStringLiteral("BILLNUMBER"), QStringLiteral("GATHERINGPAYMENTACCOUNT"), sum, name, QStringLiteral("TradeUnit"), QStringLiteral("ishongchong"),
            QStringLiteral("BILLTYPEIDX")};
        const QString s1 = QString::number(e1), s2 = QString::number(e2), a1 = QString::number(acc1), a2 = QString::number(acc2);
        const auto n = [&](const char* k) { return numbers.value(QString::fromLatin1(k)); };
        struct Case {
            const char* what;
            int user;
            const char* command;
            int second;
            Variant first;
            QStringList fields;
            QStringList rows;  // empty with ok false: refused
            bool ok = true;
        };
        // User 1 is the super user; the summary's second integer is the querying user, as the
        // window sends it.
        const int admin = 1, c = int(clerk), v = int(viewer);
        // Receipt summary: e1 has 100 + 50 = 150, while rc3's 30 and its -30 reversal cancel; e2
        // has 70 + the clerk's 20 = 90. Payments: e1 has 40 + 15 = 55 and e2 has 25. In the
        // operator 1 detail, custB's cash nets to 0.
        const QList<Case> cases{
            {"receipt summary", admin, "QQURYGetShouKuanMtb", admin, {}, summary, {s1 + QStringLiteral("|业务一|150"), s2 + QStringLiteral("|业务二|90")}},
            {"receipt detail of operator 1",
             admin,
             "QQURYGetShouKuanSub",
             int(e1),
             {},
             detail,
             {QStringLiteral("客户甲|现金|100|") + a1, QStringLiteral("客户乙|现金|0|") + a1, QStringLiteral("客户甲|银行|50|") + a2}},
            {"receipt detail of all operators",
             admin,
             "QQURYGetShouKuanSub",
             -1,
             {},
             detail,
             {QStringLiteral("客户甲|现金|100|") + a1, QStringLiteral("客户乙|现金|70|") + a1, QStringLiteral("客户甲|银行|70|") + a2}},
            {"receipt bills of operator 1, cash",
             admin,
             "QQURYGetShouKuanSubBill",
             int(e1),
             Variant(int32_t(acc1)),
             bills,
             {n("rc1") + QStringLiteral("|现金|100|业务一|客户甲|0|19"), n("rc3") + QStringLiteral("|现金|30|业务一|客户乙|1|19"),
              n("rc3rev") + QStringLiteral("|现金|-30|业务一|客户乙|2|19")}},
            {"receipt bills of every operator and account",
             admin,
             "QQURYGetShouKuanSubBill",
             -1,
             Variant(int32_t(-1)),
             {QStringLiteral("BILLNUMBER"), sum},
             {n("rc1") + QStringLiteral("|100"), n("rc1") + QStringLiteral("|50"), n("rc2") + QStringLiteral("|70"), n("rc3") + QStringLiteral("|30"),
              n("rc3rev") + QStringLiteral("|-30"), n("rc4") + QStringLiteral("|20")}},
            {"payment summary", admin, "QQURYGetFuKuanMtb", admin, {}, summary, {s1 + QStringLiteral("|业务一|55"), s2 + QStringLiteral("|业务二|25")}},
            {"payment detail of operator 1",
             admin,
             "QQURYGetFuKuanSub",
             int(e1),
             {},
             detail,
             {QStringLiteral("供应丙|现金|40|") + a1, QStringLiteral("供应丙|银行|15|") + a2}},
            {"payment bills of operator 2",
             admin,
             "QQURYGetFuKuanSubBill",
             int(e2),
             Variant(int32_t(-1)),
             bills,
             {n("pm2") + QStringLiteral("|银行|25|业务二|供应丙|0|20")}},
            {"the clerk's receipts only", c, "QQURYGetShouKuanMtb", c, {}, summary, {s2 + QStringLiteral("|业务二|20")}},
            {"the clerk's receipt bills only",
             c,
             "QQURYGetShouKuanSubBill",
             -1,
             Variant(int32_t(-1)),
             {QStringLiteral("BILLNUMBER"), sum},
             {n("rc4") + QStringLiteral("|20")}},
            {"the clerk's payments only", c, "QQURYGetFuKuanSub", -1, {}, detail, {QStringLiteral("供应丙|银行|15|") + a2}},
            {"summary without the right", v, "QQURYGetShouKuanMtb", v, {}, summary, {}, false},
            {"bill list without a right of its chain", v, "QQURYGetFuKuanSubBill", -1, Variant(int32_t(-1)), bills, {}, false},
        };
        for (const Case& k : cases) {
            // Every chain case queries yesterday to today; all money bills are dated today.
            const Answer a = query(k.user, k.command, k.second, today.addDays(-1), today, k.first);
            QVERIFY2(a.ok == k.ok, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), a.error)));
            if (!k.ok) {
                // A refusal must carry its reason as text mentioning 权限, not merely a failed
                // status.
                QVERIFY2(a.error.contains(QStringLiteral("权限")), qPrintable(a.error));
                continue;
            }
            QCOMPARE(a.lines(k.fields), k.rows);
        }
        // A range before the bills answers no rows; the unaudited receipt of 999 never shows.
        QCOMPARE(query(1, "QQURYGetShouKuanMtb", 1, today.addDays(-30), today.addDays(-29)).rows.rows.size(), size_t(0));
        // The bill list must type its date as DateTime and its amount as Float.
        const Answer typed = query(1, "QQURYGetShouKuanSubBill", -1, today, today, Variant(int32_t(-1)));
        QCOMPARE(typed.rows.fields[typed.rows.fieldIndex(QStringLiteral("BillDate"))].type, FieldType::DateTime);
        QCOMPARE(typed.rows.fields[typed.rows.fieldIndex(QStringLiteral("SUMMONEY"))].type, FieldType::Float);
    }

    // The rankings over the sales, returns and reversal: per user, every figure of each row in the
    // server's order (largest amount after discount first).
    void rankings() {
        const QStringList figures{QStringLiteral("XIAOSHOUSHULIANG"), QStringLiteral("QIZHONGZENGSONGLIANG"),
                                  QStringLiteral("ZEQIANJINE"),       QStringLiteral("ZEKOUJINE"),
                                  QStringLiteral("ZEHOUJINE"),        QStringLiteral("SHUIE"),
                                  QStringLiteral("JIASHUIHEJI"),      QStringLiteral("CHENGBENDANJIA"),
                                  QStringLiteral("CHENGBENJINE"),     QStringLiteral("MAOLI"),
                                  QStringLiteral("MAOLILV"),          QStringLiteral("XIAOSHOUBIZHONG"),
                                  QStringLiteral("LIRUNBIZHONG")};
        // The customer ranking adds five columns of its own to the 13 shared figures; the salesman
        // ranking adds three.
        const QStringList customer = QStringList{QStringLiteral("DWIDX"), QStringLiteral("DWQUANCHENG"), QStringLiteral("DWDIZHI"),
                                                 QStringLiteral("KAIHUYINHANG"), QStringLiteral("SHUIHOUJINE")} +
                                     figures;
        const QStringList salesman = QStringList{QStringLiteral("YWYBH"), QStringLiteral("YWYQM"), QStringLiteral("ZEHOUDANJIA")} + figures;
        const QString a = QString::number(custA), b = QString::number(custB), s1 = QString::number(e1), s2 = QString::number(e2);
        struct Case {
            const char* what;
            int user;
            const char* command;
            QStringList fields, rows;
        };
        // Customer A sold 6 (1 given away) at 62.5 before and 50 after discount, costing 24 for a
        // profit of 26. Customer B has 3 + 1 - 1 = 3 units for 30 + 9 - 10 = 29, costing 18 for a
        // profit of 11. The shares are 50 / 79 = 63.29% of sales and 26 / 37 = 70.27% of profit.
        const QList<Case> cases{
            {"customers",
             1,
             "QSELEGetCustorSaleConpo",
             customer,
             {a + QStringLiteral("|客户甲|甲地|甲行|50|6|1|62.5|12.5|50|0|50|4|24|26|52|63.29|70.27"),
              b + QStringLiteral("|客户乙全称|||29|3|0|29|0|29|0|29|6|18|11|37.93|36.71|29.73")}},
            {"salesmen",
             1,
             "QSELEGetOperatorSaleConpo",
             salesman,
             {s1 + QStringLiteral("|业务一|8.42857142857|7|1|71.5|12.5|59|0|59|4.28571428571|30|29|49.15|74.68|78.38"),
              s2 + QStringLiteral("|业务二|10|2|0|20|0|20|0|20|6|12|8|40|25.32|21.62")}},
            {"the clerk's own sale",
             int(clerk),
             "QSELEGetCustorSaleConpo",
             customer,
             {b + QStringLiteral("|客户乙全称|||9|1|0|9|0|9|0|9|6|6|3|33.33|100|100")}},
            {"costs hidden from the viewer",
             int(viewer),
             "QSELEGetOperatorSaleConpo",
             salesman,
             {s1 + QStringLiteral("|业务一|8.42857142857|7|1|71.5|12.5|59|0|59|-|-|-|-|74.68|-"),
              s2 + QStringLiteral("|业务二|10|2|0|20|0|20|0|20|-|-|-|-|25.32|-")}},
        };
        for (const Case& k : cases) {
            // The rankings take 0 as the second integer and run from the first sale's day to
            // today.
            const Answer r = query(k.user, k.command, 0, earlier, today);
            QVERIFY2(r.ok, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), r.error)));
            QCOMPARE(r.lines(k.fields), k.rows);
        }
        // A range that holds only the earlier sale (when it lies in another month).
        if (earlier != today) {
            // Only the earlier sale falls in this range: 50 after discount against cost 24, a
            // profit of 26.
            const Answer r = query(1, "QSELEGetOperatorSaleConpo", 0, earlier, earlier);
            QCOMPARE(r.lines({QStringLiteral("YWYQM"), QStringLiteral("ZEHOUJINE"), QStringLiteral("MAOLI")}), QStringList{QStringLiteral("业务一|50|26")});
        }
        // The salesman ranking has no customer columns, and the reverse.
        const Answer r = query(1, "QSELEGetOperatorSaleConpo", 0, earlier, today);
        // Neither a customer column nor SHUIHOUJINE may appear in the salesman ranking.
        QCOMPARE(r.rows.fieldIndex(QStringLiteral("DWIDX")), -1);
        QCOMPARE(r.rows.fieldIndex(QStringLiteral("SHUIHOUJINE")), -1);
    }

    // Each ranking's profit equals the sum of amount - cost of the gross-profit lines of its key.
    void rankingProfitIsTheProfitLines() {
        // The key field in the ranking maps to the profit lines' own key column: DWIDX to unitIdx,
        // YWYBH to oper.
        for (const auto& [command, keyField, lineKey] :
             QList<std::tuple<const char*, QString, QString>>{{"QSELEGetCustorSaleConpo", QStringLiteral("DWIDX"), QStringLiteral("unitIdx")},
                                                              {"QSELEGetOperatorSaleConpo", QStringLiteral("YWYBH"), QStringLiteral("oper")}}) {
            const Answer r = query(1, command, 0, earlier, today);
            QVERIFY(r.ok);
            const int fk = r.rows.fieldIndex(keyField), fp = r.rows.fieldIndex(QStringLiteral("MAOLI"));
            QCOMPARE(r.rows.rows.size(), size_t(2));
            for (const VariantList& row : r.rows.rows) {
                server::Stmt st(db, QStringLiteral("SELECT total(amount - cost) FROM (%1) WHERE %2 = ?1 AND BillDate >= ?2 AND BillDate < ?3")
                                        .arg(server::report::profitLineSource(), lineKey));
                // The upper bound is tomorrow's start, so the query includes everything dated
                // today.
                st.bind(1, row[size_t(fk)].toInt64()).bind(2, server::report::day(earlier)).bind(3, server::report::day(today.addDays(1)));
                QVERIFY(st.step());
                // A difference under half a cent counts as equal.
                QVERIFY2(std::fabs(st.real(0) - row[size_t(fp)].toDouble()) < 0.005, command);
            }
        }
    }

    // The twelve months of the goods: the months of the two sale days carry their figures, every other
    // month a column of zeros; the year total holds the ratios of the year.
    void goodsAnalysis() {
        // The range covers only today and tomorrow, yet the year total still includes the earlier
        // sale.
        const Answer r = query(1, "QSELEGetGoodsSingleAnalyse", int(goods), today, today.addDays(1));
        QVERIFY2(r.ok, qPrintable(r.error));
        const QStringList items{QStringLiteral("销售数量"), QStringLiteral("退货数量"),   QStringLiteral("净销售数量"), QStringLiteral("销售金额"),
                                QStringLiteral("退货金额"), QStringLiteral("净销售金额"), QStringLiteral("平均售价"),   QStringLiteral("成本金额"),
                                QStringLiteral("毛利"),     QStringLiteral("毛利率(%)")};
        QCOMPARE(r.lines({QStringLiteral("序号"), QStringLiteral("分析项目")}).size(), items.size());
        // Sales 6 + 4 = 10 for 50 + 39 = 89, one return worth 10, net 9 for 79, average 79 / 9 =
        // 8.78, cost 24 + 18 = 42, profit 37, margin 37 / 79 = 46.84%.
        QCOMPARE(r.lines({QStringLiteral("分析项目"), QStringLiteral("全年合计")}),
                 (QStringList{QStringLiteral("销售数量|10"), QStringLiteral("退货数量|1"), QStringLiteral("净销售数量|9"), QStringLiteral("销售金额|89"),
                              QStringLiteral("退货金额|10"), QStringLiteral("净销售金额|79"), QStringLiteral("平均售价|8.77777777778"),
                              QStringLiteral("成本金额|42"), QStringLiteral("毛利|37"), QStringLiteral("毛利率(%)|46.84")}));
        // The additive items per month: the earlier day (sale 6 for 50 at cost 24) and today (sales 4 for
        // 39, a return of 1 for 10, cost 24 - 6).
        static const char* const months[] = {"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"};
        const QList<std::pair<int, std::array<double, 6>>> days{{earlier.month(), {6, 0, 50, 0, 24, 26}}, {today.month(), {4, 1, 39, 10, 18, 11}}};
        // Picks out the rows of the six additive items: sales and return quantity, sales and
        // return amount, cost and profit.
        const int rowOf[6] = {0, 1, 3, 4, 7, 8};
        for (int m = 1; m <= 12; ++m) {
            std::array<double, 6> want{};
            // Summing rather than assigning matters in January, where earlier equals today and
            // both days land in one column: 10, 1, 89, 10, 42, 37.
            for (const auto& [month, v] : days)
                if (month == m)
                    for (int i = 0; i < 6; ++i) want[size_t(i)] += v[size_t(i)];
            const int f = r.rows.fieldIndex(QString::fromUtf8(months[m - 1]));
            QVERIFY(f >= 0);
            for (int i = 0; i < 6; ++i)
                QVERIFY2(std::fabs(r.rows.rows[size_t(rowOf[i])][size_t(f)].toDouble() - want[size_t(i)]) < 1e-9,
                         qPrintable(QStringLiteral("%1 %2").arg(QString::fromUtf8(months[m - 1]), items[rowOf[i]])));
            // Months without a sale must be zero in every row, the ratio rows included.
            if (m != earlier.month() && m != today.month())
                for (const VariantList& row : r.rows.rows) QCOMPARE(row[size_t(f)].toDouble(), 0.0);
        }
        // Without cost visibility the cost rows are left out; another goods answers zeros throughout.
        const Answer hidden = query(int(viewer), "QSELEGetGoodsSingleAnalyse", int(goods), today, today.addDays(1));
        // Without cost visibility only the first seven items remain, ending at 平均售价.
        QCOMPARE(hidden.lines({QStringLiteral("分析项目")}), items.mid(0, 7));
        // An index with no sales still gets all ten item rows, with zeros in every column after
        // the first two.
        const Answer none = query(1, "QSELEGetGoodsSingleAnalyse", int(goods) + 1000, today, today.addDays(1));
        QCOMPARE(none.rows.rows.size(), size_t(items.size()));
        for (const VariantList& row : none.rows.rows)
            for (size_t i = 2; i < row.size(); ++i) QCOMPARE(row[i].toDouble(), 0.0);
    }
};

// Runs without a GUI, since every check goes through the server session.
QTEST_GUILESS_MAIN(ReceiptsServerTest)
#include "tst_receipts_server.moc"
