// The numbered reports against a live server: purchase and sales bills saved and audited through the
// server commands by the super user and by a clerk, then every family's summaries and detail queried
// with condition rows, the journal and the pending bills, the clerk's view, rights and price hiding,
// and condition values that try to change the SQL.
#include "DemoFiles.h"
#include "LiveAppServer.h"
#include "ReportCalls.h"
#include "ServerSession.h"

#include "posting/BillTypes.h"
#include "query/ReportRunner.h"
#include "store/Store.h"

#include <QTest>

#include <cmath>

using namespace belq;
using namespace belq::test;
using belq::server::posting::BillType;

namespace {

using Row = ConditionRow;

using Answer = ReportAnswer;

// Calls QueryReport as `user` on the demo database for report `number`. clerkView sends sys and
// lookOther both ways to show they do not widen a clerk's view.
Answer report(Client& c, int user, int number, const Variant& packet, bool sys = false, bool lookOther = false) {
    const VariantList r = call(c.query, "QueryReport",
                               {Variant(int32_t(1)), Variant(kDemoDatabase), Variant(int32_t(user)), Variant(sys), Variant(lookOther), Variant(int32_t(number)),
                                packet, Variant(false)});
    return reportAnswer(r, 7, 6);
}

}  // namespace

// Fixtures live in the demo database opened in initTestCase. Every slot reads the ids kept in the
// fields below, so each slot depends on initTestCase having run first.
class ReportRunnerTest : public QObject, DemoServerFiles {
    Q_OBJECT
    int64_t stm = 0, unitA = 0, unitB = 0, goodsA = 0, goodsB = 0, goodsC = 0, batchC = 0;
    QString s1;  // the number of the first sale to A
    // The clerk's user id; he is granted a few reports and the sale price right.
    int64_t clerk = 0;

    // Saves a bill of `type` to `unit` with (goods, quantity, price) lines; audits it unless asked not to.
    QString bill(Client& c, int type, int64_t unit, const QList<GoodsLine>& lines, bool auditIt = true, const QString& batchCode = QString(),
                 int64_t batchId = 0) {
        // type must name a goods bill type known to server::posting.
        const BillType& t = *server::posting::goodsBillType(type);
        // SUMMONEY is the sum of qty times price. Lines (2 at 10) and (3 at 5) give 35, the s1
        // total the settlement check expects.
        double total = 0;
        for (const GoodsLine& l : lines) total += l.qty * l.price;
        // Every header gets today, the shared warehouse, department and operator 1, and the
        // computed total.
        const FixtureFields h = goodsBillHeader(
            t, QDate::currentDate(), unit, stm,
            {{QStringLiteral("DepartID"), Variant(int64_t(1))}, {QStringLiteral("OperID"), Variant(int64_t(1))}, {QStringLiteral("SUMMONEY"), Variant(total)}});
        const int idx = postedGoodsBill(c.main, type, QDate::currentDate(), h, goodsBillLines(t, lines, goodsBatch(t, batchCode, batchId)), auditIt);
        // The bill number is read back from the header table by the posted idx.
        return files->billNumber(t.header, idx);
    }

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        openFiles();
        stm = files->newWarehouse(QStringLiteral("报表仓"));
        unitA = files->newPartner(QStringLiteral("RA"), QStringLiteral("报表甲"));
        unitB = files->newPartner(QStringLiteral("RB"), QStringLiteral("报表乙"));
        goodsA = files->newGoods(QStringLiteral("RGA"), QStringLiteral("报表货甲"), {{"GOODSPEC", "大"}});
        goodsB = files->newGoods(QStringLiteral("RGB"), QStringLiteral("报表货乙"), {{"GOODSPEC", ""}});
        clerk = files->newUser(QStringLiteral("rclerk"), QStringLiteral("开单员"), true, false);
        // Report 30 and reports 24 to 26 are left out, so clerkView's refusal of 30 follows from
        // this grant list.
        files->grantRights(clerk, {{14, 2 | 64}, {37, 1}, {38, 1}, {41, 1}, {42, 1}, {193, 1}, {210, 1}});
        // SALEPRICE 1 lets the clerk see amounts; clerkView sets it to 0 to hide them, then back
        // to 1.
        server::exec(db, QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX, SALEPRICE) VALUES (%1, 1)").arg(clerk));

        Client admin(server.port());
        admin.bind();
        // The purchase from A is 10 goodsA at 4 and 10 goodsB at 2, 60 in all, so each goods
        // starts with 10 in stock.
        bill(admin, 2, unitA, {{goodsA, 10, 4}, {goodsB, 10, 2}});
        // Audited sales: s1 to A comes to 35 over 5 units and the sale to B to 10. The unaudited
        // sale of 20 counts only in the journal and the pending list.
        s1 = bill(admin, 14, unitA, {{goodsA, 2, 10}, {goodsB, 3, 5}});
        bill(admin, 14, unitB, {{goodsA, 1, 10}});
        bill(admin, 14, unitA, {{goodsB, 4, 5}}, false);  // saved, not audited
        bill(admin, 5, 1, {{goodsA, 1, 4}});              // a requisition from the same warehouse
        // Goods costed by batch: 5 in under batch "RB1", 2 of them sold from it.
        goodsC = files->newGoods(QStringLiteral("RGC"), QStringLiteral("报表批货"), {{"GOODSPEC", ""}, {"COSTCHECKIDX", 10003}});
        // 5 of goodsC come in at 3 under RB1. The sale of 2 from batchC below leaves 3 units worth
        // 9 for the batch reports.
        bill(admin, 2, unitB, {{goodsC, 5, 3}}, true, QStringLiteral("RB1"));
        {
            // The braces limit the statement's life to this lookup of the batch row for goodsC.
            server::Stmt st(db, QStringLiteral("SELECT IDX FROM DEIM_INPRICETAB WHERE GOODSIDX = %1").arg(goodsC));
            if (st.step()) batchC = st.int64(0);
        }
        QVERIFY(batchC > 0);
        bill(admin, 14, unitB, {{goodsC, 2, 6}}, true, QStringLiteral("RB1"), batchC);
        Client c(server.port());
        c.bind(int(clerk));
        // The clerk's own sale to A, 1 goodsB at 5, is the only bill clerkView lets him see.
        bill(c, 14, unitA, {{goodsB, 1, 5}});
    }
    // Releases files after the last slot.
    void cleanupTestCase() { files.reset(); }

    // One summary and the detail of each family, narrowed by the condition rows.
    void familiesAndConditions() {
        Client c(server.port());
        c.bind();
        const QString a = QString::number(unitA), ga = QString::number(goodsA), gb = QString::number(goodsB);
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // tomorrow makes a date range after every bill, so the case using it expects nothing.
        const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        // Each case gives a report, its condition rows, and the expected row count, NUMBER sum and
        // SUMMONEY sum.
        struct Case {
            const char* what;
            int number;
            QList<Row> rows;
            int count;
            double number_, money;
        };
        // Sales by unit A: s1 (5 units, 35) plus the clerk's sale (1, 5) give 6 and 40. Adding B's
        // 1 goodsA at 10 and 2 goodsC at 6 gives 9 and 62. NUMBER above 1 keeps s1's lines of 2
        // and 3 (35) and drops the clerk's 1. The journal of A counts the unaudited bill too: 60 +
        // 35 + 5 + 20 = 120, and the pending list holds that bill alone.
        const QList<Case> cases{
            {"sales by unit", 37, {{2, a, {}}}, 1, 6, 40},
            {"sales by unit, two units", 37, {{2, a + QStringLiteral(",") + QString::number(unitB), {}}}, 2, 9, 62},
            {"sales by bill", 38, {{2, a, {}}}, 2, 6, 40},
            {"sales by goods, one goods, today", 41, {{5, ga, {}}, {1, today, today}}, 1, 3, 30},
            {"sales detail, unit and goods", 42, {{2, a, {}}, {5, gb, {}}}, 2, 4, 20},
            {"sales detail, a date range after the bills", 42, {{2, a, {}}, {1, tomorrow, tomorrow}}, 0, 0, 0},
            {"sales detail, one bill number", 42, {{2, a, {}}, {100, s1, {}, QStringLiteral("BillNumber"), 2, QStringLiteral("等于")}}, 2, 5, 35},
            {"sales detail, goods name contains",
             42,
             {{2, a, {}}, {105, QStringLiteral("货乙"), {}, QStringLiteral("GoodName"), 2, QStringLiteral("包含")}},
             2,
             4,
             20},
            {"sales detail, quantity above 1", 42, {{2, a, {}}, {108, QStringLiteral("1"), {}, QStringLiteral("NUMBER"), 1, QStringLiteral("大于")}}, 2, 5, 35},
            {"sales detail, the warehouse", 42, {{3, QString::number(stm), {}}}, 5, 9, 62},
            {"purchases by unit", 25, {{2, a, {}}}, 1, 20, 60},
            {"purchases by goods", 29, {{2, a, {}}, {5, ga, {}}}, 1, 10, 40},
            {"purchase detail", 30, {{2, a, {}}}, 2, 20, 60},
            {"sales orders: none posted", 40, {{2, a, {}}}, 0, 0, 0},
            {"batch summary of one goods", 899, {{5, QString::number(goodsC), {}}}, 1, 3, 9},
            {"batch detail of the batch", 898, {{5, QString::number(goodsC), {}}, {16, QString::number(batchC), {}}, {99, {}, {}}}, 2, 3, 15 - 6},
            {"requisitions by warehouse", 151, {{3, QString::number(stm), {}}}, 1, 1, 4},
            {"requisitions by goods", 153, {{3, QString::number(stm), {}}, {5, ga, {}}}, 1, 1, 4},
            {"requisition detail", 154, {{3, QString::number(stm), {}}}, 1, 1, 4},
            {"journal of the unit", 193, {{2, a, {}}}, 4, 0, 120},
            {"journal, sales bills only", 193, {{2, a, {}}, {6, QStringLiteral("14"), {}}}, 3, 0, 60},
            {"journal, audited only", 193, {{2, a, {}}, {7, QStringLiteral("1"), {}}}, 3, 0, 100},
            {"pending bills of the unit", 210, {{2, a, {}}}, 1, 0, 20},
            {"a quoted value stays a value",
             42,
             {{2, a, {}}, {106, QStringLiteral("x' OR '1'='1"), {}, QStringLiteral("GoodName"), 2, QStringLiteral("包含")}},
             0,
             0,
             0},
            {"a field the report lacks is no filter",
             42,
             {{2, a, {}}, {107, QStringLiteral("1"), {}, QStringLiteral("NUMBER) OR (1"), 1, QStringLiteral("等于")}},
             3,
             6,
             40},
        };
        // NUMBER is summed only when the report has that field; SUMMONEY is always checked. The
        // quoted-value case must find 0 rows. A condition on a field the report lacks is ignored,
        // leaving A's 3 lines, 6 units and 40.
        for (const Case& k : cases) {
            const Answer r = report(c, 1, k.number, conditionPacket(k.rows));
            QVERIFY2(r.ok, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), r.error)));
            QVERIFY2(r.rows.rows.size() == size_t(k.count), qPrintable(QStringLiteral("%1: %2 rows").arg(QLatin1String(k.what)).arg(r.rows.rows.size())));
            if (r.rows.fieldIndex(QStringLiteral("NUMBER")) >= 0) QVERIFY2(std::fabs(r.sum("NUMBER") - k.number_) < 1e-9, k.what);
            QVERIFY2(std::fabs(r.sum("SUMMONEY") - k.money) < 1e-9,
                     qPrintable(QStringLiteral("%1: money %2").arg(QLatin1String(k.what)).arg(r.sum("SUMMONEY"))));
        }
    }

    // The totals by partner, goods and warehouse answer the names of what each row is of, and a goods
    // category narrows the lines whichever of their names the report shows.
    void namesOfTotalsAndCategories() {
        Client c(server.port());
        c.bind();
        // A new category holds goodsA alone. The slot ends by setting SORTIDX back to 0, so later
        // slots see the goods uncategorised.
        const int64_t sort = files->insert(QStringLiteral("INSERT INTO BEIM_GOODSORT (SortCode, SortName) VALUES ('RS', '报表类')"));
        server::exec(db, QStringLiteral("UPDATE BEIM_GOODS SET SORTIDX = %1 WHERE IDX = %2").arg(sort).arg(goodsA));
        const QString a = QString::number(unitA), ga = QString::number(goodsA), category = QString::number(sort);
        // The category's sales are 2 goodsA at 10 to A and 1 at 10 to B, 30 in all; that is why
        // both unit names show under the by-unit summary.
        const struct {
            const char* what;
            int number;
            QList<Row> rows;
            const char* field;
            QStringList texts;
            double money;
        } cases[] = {
            {"sales by unit: its code", 37, {{2, a, {}}}, "UnitCode", {QStringLiteral("RA")}, 40},
            {"sales by unit: its name", 37, {{2, a, {}}}, "UnitName", {QStringLiteral("报表甲")}, 40},
            {"sales by goods: its name", 41, {{5, ga, {}}}, "GoodName", {QStringLiteral("报表货甲")}, 30},
            {"sales by goods: its spec", 41, {{5, ga, {}}}, "GoodSpec", {QStringLiteral("大")}, 30},
            {"sales by goods of the category", 41, {{4, category, {}}}, "GoodCode", {QStringLiteral("RGA")}, 30},
            {"sales by unit of the category", 37, {{4, category, {}}}, "UnitName", {QStringLiteral("报表乙"), QStringLiteral("报表甲")}, 30},
            {"sales detail of the category", 42, {{4, category, {}}}, "GoodName", {QStringLiteral("报表货甲"), QStringLiteral("报表货甲")}, 30},
            {"requisitions by warehouse: its name", 151, {{3, QString::number(stm), {}}}, "STMNAM", {QStringLiteral("报表仓")}, 4},
        };
        for (const auto& k : cases) {
            const Answer r = report(c, 1, k.number, conditionPacket(k.rows));
            QVERIFY2(r.ok, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), r.error)));
            QStringList texts = r.texts(k.field);
            // Texts are sorted before comparing, so the row order of the answer is not tested.
            texts.sort();
            QCOMPARE(texts, k.texts);
            QVERIFY2(std::fabs(r.sum("SUMMONEY") - k.money) < 1e-9,
                     qPrintable(QStringLiteral("%1: money %2").arg(QLatin1String(k.what)).arg(r.sum("SUMMONEY"))));
        }
        server::exec(db, QStringLiteral("UPDATE BEIM_GOODS SET SORTIDX = 0 WHERE IDX = %1").arg(goodsA));
    }

    // The fields the report window reads to drill down, open bills and colour rows.
    void fieldsForDrillDown() {
        Client c(server.port());
        c.bind();
        const Variant unit = conditionPacket({{2, QString::number(unitA), {}}});
        const Answer byUnit = report(c, 1, 37, unit);
        QCOMPARE(byUnit.texts("IDX"), QStringList{QString::number(unitA)});
        QCOMPARE(byUnit.texts("UnitName"), QStringList{QStringLiteral("报表甲")});
        const Answer detail = report(c, 1, 42, unit);
        // These are the fields MainGridDblClick, the copy button and the reversal filter read from
        // report answers.
        for (const char* f : {"IDX", "BillTypeIDX", "BillNumber", "ishongchong", "GoodName", "GoodSpec", "UNITPRICE"})
            QVERIFY2(detail.rows.fieldIndex(QString::fromLatin1(f)) >= 0, f);
        QCOMPARE(detail.texts("BillTypeIDX").first(), QStringLiteral("14"));
        const Answer journal = report(c, 1, 193, unit);
        QVERIFY(journal.texts("billtype").contains(QStringLiteral("销售开单")));
        QVERIFY(journal.texts("billtype").contains(QStringLiteral("采购开单")));
        QVERIFY(journal.rows.fieldIndex(QStringLiteral("ishongchong")) >= 0);
        // The sales window keeps its totals in other header columns than SUMMONEY: a goods bill's
        // amount in the journal comes from its lines.
        server::exec(db, QStringLiteral("UPDATE DEIM_SALEBILLMTB SET SUMMONEY = 0 WHERE BILLNUMBER = '%1'").arg(s1));
        QCOMPARE(report(c, 1, 193, unit).sum("SUMMONEY"), journal.sum("SUMMONEY"));
        server::exec(db, QStringLiteral("UPDATE DEIM_SALEBILLMTB SET SUMMONEY = 35 WHERE BILLNUMBER = '%1'").arg(s1));
        // A goods summary's drill-down carries the goods IDX.
        const Answer goods = report(c, 1, 41, unit);
        // IDX in the goods summary is the goods id, the value the form's goods drill-down passes
        // to SetGoodsCondition.
        QCOMPARE(goods.texts("IDX"), (QStringList{QString::number(goodsA), QString::number(goodsB)}));
    }

    // A clerk without LOOKOTHERBILL sees only his own bills, whatever flags he sends; a report he
    // holds no right to is refused; without the price right the amounts are empty.
    void clerkView() {
        Client c(server.port());
        c.bind(int(clerk));
        const Variant unit = conditionPacket({{2, QString::number(unitA), {}}});
        // claim sends sys and lookOther both true or both false. Either way the clerk sees 1 line
        // of 1 unit, 5 in the by-unit summary and 1 bill in the journal.
        for (const bool claim : {false, true}) {
            const Answer d = report(c, int(clerk), 42, unit, claim, claim);
            QVERIFY2(d.ok, qPrintable(d.error));
            QCOMPARE(d.rows.rows.size(), size_t(1));
            QCOMPARE(d.sum("NUMBER"), 1.0);
            QCOMPARE(report(c, int(clerk), 37, unit, claim, claim).sum("SUMMONEY"), 5.0);
            QCOMPARE(report(c, int(clerk), 193, unit, claim, claim).rows.rows.size(), size_t(1));
        }
        // No right on report 30 was granted to the clerk, so its answer fails with a rights
        // message.
        const Answer refused = report(c, int(clerk), 30, unit);
        QVERIFY(!refused.ok);
        QVERIFY2(refused.error.contains(QStringLiteral("权限")), qPrintable(refused.error));
        // Another user's lead is refused.
        QVERIFY(!report(c, 1, 42, unit).ok);

        // With SALEPRICE 0, amount and price come back as empty texts while the quantity stays.
        // The right is restored for the slots that follow.
        server::exec(db, QStringLiteral("UPDATE STM_USRPRICE SET SALEPRICE = 0 WHERE USERIDX = %1").arg(clerk));
        const Answer hidden = report(c, int(clerk), 42, unit);
        QVERIFY(hidden.ok);
        QCOMPARE(hidden.texts("SUMMONEY"), QStringList{QString()});
        QCOMPARE(hidden.texts("UNITPRICE"), QStringList{QString()});
        QCOMPARE(hidden.sum("NUMBER"), 1.0);
        server::exec(db, QStringLiteral("UPDATE STM_USRPRICE SET SALEPRICE = 1 WHERE USERIDX = %1").arg(clerk));
    }

    // The by-bill summaries open only by drilling down from a by-partner summary; each is its own
    // rights object, which the rights window offers beside the others: a clerk given every right there
    // (or 25 and 26 one by one) drills down from 25 to 26, and without 26 the drill-down is refused.
    void byBillSummariesAreGrantable() {
        // A fresh user with no report rights yet, so report 26 is refused until every right is
        // set.
        const int64_t buyer = files->newUser(QStringLiteral("rbuyer"), QStringLiteral("采购汇总员"), true, true);
        Client admin(server.port());
        admin.bind();
        // The rights window lists the six objects under 查询统计.
        const VariantList listed =
            call(admin.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(buyer)), Variant(), Variant("QSYSTGetOpraPruview"), Variant(false)});
        // The six by-bill codes must each appear with TYPEIDX 5 among the rights objects listed
        // for the buyer.
        QVERIFY(listed[4].toBool());
        const DataPacket* rows = listed[2].packet();
        QVERIFY(rows);
        QStringList byBill;
        const int code = rows->fieldIndex(QStringLiteral("ObjectCode")), type = rows->fieldIndex(QStringLiteral("TYPEIDX"));
        for (const VariantList& r : rows->rows)
            for (const char* c : {"050024", "050026", "050032", "050036", "050038", "050044"})
                if (r[size_t(code)].toString() == QLatin1String(c) && r[size_t(type)].toInt() == 5) byBill << r[size_t(code)].toString();
        QCOMPARE(byBill.size(), 6);

        Client c(server.port());
        c.bind(int(buyer));
        const Variant unit = conditionPacket({{2, QString::number(unitA), {}}});
        QVERIFY(!report(c, int(buyer), 26, unit).ok);
        // Every right, as the rights window's "设置所有权限" gives it.
        const VariantList all = call(admin.main, "UTwoDeltaData",
                                     {Variant(int32_t(1)), Variant(int32_t(buyer)), Variant(QString()), Variant(), Variant(int32_t(1)), Variant(false),
                                      Variant(), Variant("USYSTUpdateAllPruview")});
        QVERIFY2(all[5].toBool(), qPrintable(all[6].toString()));
        const Answer byUnit = report(c, int(buyer), 25, unit);
        QVERIFY2(byUnit.ok, qPrintable(byUnit.error));
        QCOMPARE(byUnit.texts("IDX"), QStringList{QString::number(unitA)});
        const Answer bills = report(c, int(buyer), 26, unit);
        QVERIFY2(bills.ok, qPrintable(bills.error));
        // The by-bill summary of A holds the single purchase bill, and it must carry a bill
        // number.
        QCOMPARE(bills.rows.rows.size(), size_t(1));
        QVERIFY(!bills.texts("BillNumber").first().isEmpty());

        // Granted 25 and 26 alone: the same drill-down; 24 stays refused.
        const int64_t clerk2 = files->newUser(QStringLiteral("rbuyer2"), QStringLiteral("采购汇总员乙"), true, true);
        // Only 25 and 26 are granted. The bill numbers must match those the fully granted buyer
        // saw, and 24 stays refused.
        files->grantRights(clerk2, {{25, 1}, {26, 1}});
        Client c2(server.port());
        c2.bind(int(clerk2));
        QVERIFY(report(c2, int(clerk2), 25, unit).ok);
        QCOMPARE(report(c2, int(clerk2), 26, unit).texts("BillNumber"), bills.texts("BillNumber"));
        QVERIFY(!report(c2, int(clerk2), 24, unit).ok);
    }

    // The pending-bills centre and the stock alert list through their commands.
    void centreAndStockAlerts() {
        // Every command covers 3000 days back to today and takes the packet as its last argument.
        auto command = [&](Client& c, const char* name, const Variant& packet) {
            return twoDatesCall(c.main, name, 0, Variant(QDate::currentDate().addDays(-3000)), Variant(QDate::currentDate()), Variant(int32_t(1)), packet);
        };
        DataPacket centre;
        centre.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0},
                         {QStringLiteral("QueryCode"), FieldType::String, 10},
                         {QStringLiteral("QueryVal"), FieldType::String, 200},
                         {QStringLiteral("QueryVal1"), FieldType::String, 200},
                         {QStringLiteral("QueryText"), FieldType::String, 200}};
        // A one-row condition packet in the centre's query layout. The checks rely only on it
        // listing bills that are not audited.
        centre.rows.push_back(
            {Variant(int32_t(3)), Variant(QString()), Variant(QStringLiteral("0")), Variant(QStringLiteral("DCL")), Variant(QStringLiteral("全部"))});
        Client admin(server.port());
        admin.bind();
        VariantList r = command(admin, "QQURYGetGlideBill", Variant(centre));
        QVERIFY2(r[7].toBool(), qPrintable(r[4].toString()));
        Answer a;
        a.rows = *r[4].packet();
        QVERIFY(!a.rows.rows.empty());
        // No listed bill is audited, and the fixture's unaudited sale to A shows under A's unit
        // name.
        QVERIFY(a.texts("Audit").indexOf(QStringLiteral("true")) < 0);
        for (const char* f : {"BILLDATE", "UNITNAME", "BILLOFDOCUTYPE", "BILLNUMBER", "BILLMan", "Amount", "REMARK", "IDX", "BILLTYPEIDX", "Audit"})
            QVERIFY2(a.rows.fieldIndex(QString::fromLatin1(f)) >= 0, f);
        QVERIFY(a.texts("UNITNAME").contains(QStringLiteral("报表甲")));
        // The clerk's only bill is audited: nothing waits for him, and no one else's bill shows.
        Client clerkClient(server.port());
        clerkClient.bind(int(clerk));
        r = command(clerkClient, "QQURYGetGlideBill", Variant(centre));
        QVERIFY(r[7].toBool());
        // The clerk's list is empty: his only bill is audited and other users' bills are not
        // shown.
        QCOMPARE(r[4].packet()->rows.size(), size_t(0));

        // The expected ZCNum values match stock less the limit set. goodsA holds 10 - 2 - 1 - 1 =
        // 6 against a lower limit of 100, giving -94. goodsB holds 10 - 3 - 1 = 6 against an upper
        // limit of 1, giving 5; the unaudited 4 is not counted.
        server::exec(db, QStringLiteral("UPDATE BEIM_STOINFOR SET STODOWN = 100 WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goodsA).arg(stm));
        server::exec(db, QStringLiteral("UPDATE BEIM_STOINFOR SET STOUP = 1 WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goodsB).arg(stm));
        r = command(admin, "QQURYGetKucunBaojin", Variant(int32_t(0)));
        QVERIFY2(r[7].toBool(), qPrintable(r[4].toString()));
        Answer stock;
        stock.rows = *r[4].packet();
        const int code = stock.rows.fieldIndex(QStringLiteral("GoodCode")), zc = stock.rows.fieldIndex(QStringLiteral("ZCNum"));
        QStringList ours;
        // Only goods whose codes start with RG, the ones this test made, are compared.
        for (const VariantList& row : stock.rows.rows)
            if (row[size_t(code)].toString().startsWith(QStringLiteral("RG")))
                ours << QStringLiteral("%1:%2").arg(row[size_t(code)].toString()).arg(row[size_t(zc)].toDouble());
        QCOMPARE(ours, (QStringList{QStringLiteral("RGA:-94"), QStringLiteral("RGB:5")}));
        // The clerk holds no right on the stock alert list.
        QVERIFY(!command(clerkClient, "QQURYGetKucunBaojin", Variant(int32_t(0)))[7].toBool());

        // Settlement per bill: what the bill comes to, what receipts settled on it (none here), what is
        // open; the header's own RECEVEMONEY is not what settles a bill.
        server::exec(db, QStringLiteral("UPDATE DEIM_SALEBILLMTB SET RECEVEMONEY = 15 WHERE BILLNUMBER = '%1'").arg(s1));
        r = command(admin, "QQURYGetShouKuanQK", Variant(int32_t(0)));
        QVERIFY2(r[7].toBool(), qPrintable(r[4].toString()));
        Answer settle;
        settle.rows = *r[4].packet();
        const int at = settle.texts("BILLNUMBER").indexOf(s1);
        QVERIFY(at >= 0);
        QCOMPARE(settle.texts("AFDISCNTMONEY")[at].toDouble(), 35.0);
        QCOMPARE(settle.texts("RECEVEMONEY")[at].toDouble(), 0.0);
        QCOMPARE(settle.texts("LeftJieSuan")[at].toDouble(), 35.0);
        QCOMPARE(settle.texts("UNITNAME")[at], QStringLiteral("报表甲"));
        // The clerk holds no right on the settlement list either.
        QVERIFY(!command(clerkClient, "QQURYGetShouKuanQK", Variant(int32_t(0)))[7].toBool());
    }

    // Every report number answers, with nothing but the date row.
    void everyNumberAnswers() {
        Client c(server.port());
        c.bind();
        int n = 0;
        const server::ReportDef* defs = server::reportDefs(&n);
        QCOMPARE(n, 52);
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        for (int i = 0; i < n; ++i) {
            // Each of the 52 definitions is queried with only today's date row and the empty row
            // 99, which the batch detail case also sends.
            const Answer r = report(c, 1, defs[i].number, conditionPacket({{1, today, today}, {99, {}, {}}}));
            QVERIFY2(r.ok, qPrintable(QStringLiteral("%1: %2").arg(defs[i].number).arg(r.error)));
        }
        QVERIFY(!report(c, 1, 152, conditionPacket({})).ok);
    }
};

// Runs without a GUI application, since the slots only make server calls and database updates.
QTEST_GUILESS_MAIN(ReportRunnerTest)
#include "tst_report_runner.moc"
