// What a narrowed user's reports show, against a live server and a small shop: two customers, two
// suppliers, two warehouses, goods of two categories, bills of the administrator and of a salesman who
// holds every right and sees other users' bills and prices, but is granted one customer, one warehouse
// and the goods of one category (and a clerk granted the same, who sees neither). The salesman's
// figures of a bill, of a goods in a warehouse and of a goods' gross profit are those the administrator
// sees over the same rows; every numbered report and query method answers both in the system's words,
// never with the engine's. And one bill, one amount: purchases whose line amounts carry four places
// count in the reports with the amount their payable takes; a customer's sales with line discounts, a
// header rebate, a return and a reversed sale count alike in every report of a bill's or a partner's
// money, for the administrator and for the salesman, who may not use all of their goods.
#include "BillCalls.h"
#include "LiveBooks.h"
#include "ReportCalls.h"
#include "ShapeArgs.h"

#include "core/Command.h"
#include "net/Methods.h"
#include "query/ReportRunner.h"

#include "Rounding.h"

#include <QTest>

#include <sqlite3.h>

#include <cmath>
#include <functional>

using namespace belq;
using namespace belq::test;

namespace {

// A text of the engine's in an answer: SQLite's own messages, which the system never shows as they are.
QString engineText(const QString& s) {
    static const QStringList texts = [] {
        QStringList t{QStringLiteral("not authorized"),   QStringLiteral("no such table"),     QStringLiteral("no such column"),
                      QStringLiteral("no such function"), QStringLiteral("syntax error"),      QStringLiteral("ambiguous column name"),
                      QStringLiteral("misuse of"),        QStringLiteral("unrecognized token")};
        for (int rc = 1; rc <= 28; ++rc)
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) t << QString::fromUtf8(sqlite3_errstr(rc));
        t.removeAll(QStringLiteral("unknown error"));
        return t;
    }();
    for (const QString& t : texts)
        if (s.contains(t, Qt::CaseInsensitive)) return s.left(160);
    return {};
}

QString engineTextIn(const Variant& v) {
    if (v.kind() == VariantKind::Text) return engineText(v.toString());
    if (const DataPacket* p = v.packet())
        for (const VariantList& r : p->rows)
            for (const Variant& c : r)
                if (const QString t = engineTextIn(c); !t.isEmpty()) return t;
    return {};
}

// The rows of a packet keyed by `key` (texts joined by '|'), each row's `field` as a number.
QHash<QString, double> figuresBy(const DataPacket& p, const QStringList& key, const char* field) {
    QHash<QString, double> out;
    const int f = p.fieldIndex(QString::fromLatin1(field));
    for (const VariantList& r : p.rows) {
        QStringList k;
        for (const QString& n : key) k << r[size_t(p.fieldIndex(n))].toString();
        out[k.join(QLatin1Char('|'))] += f < 0 ? 0.0 : r[size_t(f)].toDouble();
    }
    return out;
}

}  // namespace

class NarrowedTest : public LiveBooks {
    Q_OBJECT
    int salesman = 0, clerk = 0;
    int64_t customer = 0, otherCustomer = 0, supplier = 0, fourPlaces = 0, shop = 0, store = 0;
    int64_t catA = 0, catB = 0, goodsA1 = 0, goodsA2 = 0, goodsB1 = 0;
    int mixedSale = 0;       // the administrator's sale to the granted customer: goods of both categories
    int fourPlacesSale = 0;  // two lines of 10.004
    // A granted customer's bills, all by one salesman (employee `rep`): two sales with line discounts
    // and a header rebate (one of them the salesman's), a return with a rebate, and a sale reversed.
    int64_t rebated = 0, rep = 0, rebatedSupplier = 0;
    int rebatedSale = 0, ownRebatedSale = 0, rebatedReturn = 0, reversedSale = 0, rebatedPurchase = 0;
    const QDate today = QDate::currentDate();

    void fixture(Client& c, const QString& sql) { QVERIFY2(execFixture(c, sql), qPrintable(sql)); }
    int64_t goodsOf(int64_t category, const QString& name) {
        const int64_t g = nextGoods(QStringLiteral("NG"), name);
        f->exec(QStringLiteral("UPDATE BEIM_GOODS SET SORTIDX = %1 WHERE IDX = %2").arg(category).arg(g));
        return g;
    }
    // An audited goods bill of `type` by the user of `c` from (or into) `wh`: lines of (goods, quantity, price).
    // `header` adds to (or replaces) the header's columns; each line's price before discount is `list`
    // (none: the price) with its discount rate.
    int bill(Client& c, int type, int64_t partner, int64_t wh, const std::vector<std::tuple<int64_t, double, double>>& lines, const Fields& header = {},
             const std::vector<double>& list = {}) {
        const auto& t = typeOf(type);
        std::vector<Fields> rows;
        for (const auto& [goods, q, price] : lines) {
            rows.push_back(billLine(t, int(rows.size()) + 1, goods, q, price));
            if (rows.size() <= list.size()) {
                // A list price less a discount: the amount before the discount is the list price's, and
                // the sales bill's base price is the list price too (its discount applies to it).
                const double l = list[rows.size() - 1];
                Fields& line = rows.back();
                line.removeIf([&](const auto& f) { return f.first.compare(QLatin1String("AGIO"), Qt::CaseInsensitive) == 0; });
                line << std::pair{QStringLiteral("beunitpricebill"), Variant(l)} << std::pair{QStringLiteral("AGIO"), Variant(price / l)}
                     << std::pair{QString::fromLatin1(t.amounts[0].amount), Variant(q * l)};
                if (t.amounts[1].agio)
                    for (auto& [column, value] : line)
                        if (column == QLatin1String(t.price)) value = Variant(l);
            }
        }
        Fields h = todaysHeader(t, partner, wh, wh);
        for (const auto& [column, value] : header) {
            h.removeIf([&](const auto& f) { return f.first.compare(column, Qt::CaseInsensitive) == 0; });
            h << std::pair{column, value};
        }
        const BillAnswer a = saveNewBill(c.main, type, h, rows);
        if (!a.ok) qWarning("save of a bill of type %d: %s", type, qPrintable(a.error));
        const BillAnswer p = postBillAnswer(c.main, t.audit, t.auditMethod, a.idx);
        if (!p.ok) qWarning("audit of a bill of type %d: %s", type, qPrintable(p.error));
        return a.ok && p.ok ? a.idx : 0;
    }
    // The key of every goods, as a packet holding one integer.
    static Variant everyGoods() {
        DataPacket p;
        p.fields = {FieldDef{QStringLiteral("K"), FieldType::Integer, 0, false}};
        p.rows = {{Variant(int32_t(-1))}};
        return Variant(std::move(p));
    }
    VariantList queryReport(Client& c, int user, int number, const Variant& conditions = Variant()) {
        return call(
            c.query, "QueryReport",
            {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(false), Variant(false), Variant(int32_t(number)), conditions, Variant(false)});
    }
    ReportAnswer report(int user, int number, const Variant& conditions = Variant()) {
        Client c(server.port());
        c.bind(user);
        return reportAnswer(queryReport(c, user, number, conditions), 7, 6);
    }
    ReportAnswer stockMoves(int user, int64_t wh, int64_t goods, int mode) {
        Client c(server.port());
        c.bind(user);
        return reportAnswer(call(c.query, "QueryStorageGroup",
                                 {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(today.addDays(-400)), Variant(today.addDays(1)),
                                  Variant(int32_t(wh)), Variant(int32_t(goods)), Variant(int32_t(mode)), Variant(), Variant(false)}),
                            9, 8);
    }
    ReportAnswer twoDates(int user, const char* command, int second, const Variant& first, const Variant& second2 = Variant(), bool flag = false) {
        Client c(server.port());
        c.bind(user);
        return reportAnswer(twoDatesCall(c.main, command, second, Variant(today.addDays(-400)), Variant(today.addDays(1)), first, second2, flag), 7, 4);
    }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        customer = newPartner(QStringLiteral("NC1"), QStringLiteral("东街超市"));
        otherCustomer = newPartner(QStringLiteral("NC2"), QStringLiteral("西街便利店"));
        supplier = newPartner(QStringLiteral("NS1"), QStringLiteral("南方批发"));
        fourPlaces = newPartner(QStringLiteral("NS2"), QStringLiteral("北方食品厂"));
        shop = newWarehouse(QStringLiteral("门店仓"));
        store = newWarehouse(QStringLiteral("总仓"));
        catA = f->insert(QStringLiteral("INSERT INTO BEIM_GOODSORT (SortCode, SortName) VALUES ('N01', '饮料')"));
        catB = f->insert(QStringLiteral("INSERT INTO BEIM_GOODSORT (SortCode, SortName) VALUES ('N02', '烟酒')"));
        goodsA1 = goodsOf(catA, QStringLiteral("矿泉水"));
        goodsA2 = goodsOf(catA, QStringLiteral("果汁"));
        goodsB1 = goodsOf(catB, QStringLiteral("白酒"));
        Client admin(server.port());
        admin.bind();
        salesman = addUser(admin, "nsales", QStringLiteral("门店业务员"), false, true, true);
        clerk = addUser(admin, "nclerk", QStringLiteral("门店店员"), false, false, false);
        QVERIFY(salesman > 1 && clerk > 1);
        // Both: every right on every object; granted one customer, one warehouse and the goods of
        // category A. The salesman also sees other users' bills and the prices of every bill type.
        QStringList prices;
        for (const char* c : {"STOCKORDERPRICE", "STOCKPRICE", "STOCKRECEDEPRICE", "SALEORDERPRICE", "SALEPRICE", "SALERECEDEPRICE", "DRAWPRICE",
                              "RESTUFFPRICE", "BSCINPRICE", "BSCOUTPRICE", "PRODUCTINPRICE", "PANDIANPRICE", "DIAOBOPRICE", "ZUZHUANGPRICE", "CHAIXIEPRICE"})
            prices << QString::fromLatin1(c);
        f->exec(QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX, %1) VALUES (%2%3)")
                    .arg(prices.join(QLatin1Char(',')))
                    .arg(salesman)
                    .arg(QStringLiteral(", 1").repeated(int(prices.size()))));
        for (const int user : {salesman, clerk}) {
            f->exec(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1200) "
                                   "INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) SELECT x, %1, 65535 FROM n")
                        .arg(user));
            fixture(admin, QStringLiteral("insert into BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) values (%1, %2)").arg(user).arg(customer));
            fixture(admin, QStringLiteral("insert into STM_USRSTM (UserIDX, STMIDX) values (%1, %2)").arg(user).arg(shop));
            fixture(admin,
                    QStringLiteral("insert into STM_USRGOODS (USERIDX, GOODSIDX) select %1, IDX from BEIM_GOODS where SORTIDX = %2").arg(user).arg(catA));
        }

        // The administrator buys every goods into the shop and some into the store, sells to both
        // customers from the shop (one sale of goods of both categories to the granted customer); the
        // salesman sells to his customer.
        QVERIFY(bill(admin, 2, supplier, shop, {{goodsA1, 40, 2.35}, {goodsA2, 24, 4.1}, {goodsB1, 12, 35}}));
        QVERIFY(bill(admin, 2, supplier, store, {{goodsA1, 100, 2.3}}));
        mixedSale = bill(admin, 14, customer, shop, {{goodsA1, 2, 3.5}, {goodsB1, 1.5, 59.64}});
        QVERIFY(mixedSale);
        QVERIFY(bill(admin, 14, otherCustomer, shop, {{goodsA1, 6, 3.4}, {goodsA2, 5, 6.5}}));
        Client own(server.port());
        own.bind(salesman);
        QVERIFY(bill(own, 14, customer, shop, {{goodsA1, 3, 3.6}, {goodsA2, 2, 6.8}}));
        // Three purchases whose line amount is computed to four places, and a sale of two such lines: each
        // amount is stored at its cent.
        for (int i = 0; i < 3; ++i) QVERIFY(bill(admin, 2, fourPlaces, store, {{goodsA2, 1, 10.0049}}));
        fourPlacesSale = bill(admin, 14, otherCustomer, store, {{goodsA1, 1, 10.004}, {goodsA2, 1, 10.004}});
        QVERIFY(fourPlacesSale);

        // The rebated customer's bills (what each books in brackets, of line amounts stored at their cents):
        // a sale of 3 × 3.3335 (list 3.70) and 1 × 59.6449 of goods the salesman may not use, less 0.50
        // (10.00 + 59.64 - 0.50 = 69.14); the salesman's sale of 6.8025 and 3.4025 less 0.21 (6.80 + 3.40 -
        // 0.21 = 9.99); a return of 1 × 3.3325 less 0.03 (3.33 - 0.03 = 3.30 off); a sale of 2 × 1.0025 less
        // 0.01 (2.01 - 0.01 = 2.00), reversed. And a purchase from a granted supplier of 2 × 2.3345 and
        // 1 × 35.0049 less 0.67 (4.67 + 35.00 - 0.67 = 39.00).
        rebated = newPartner(QStringLiteral("NC3"), QStringLiteral("南街商店"));
        rebatedSupplier = newPartner(QStringLiteral("NS3"), QStringLiteral("东方贸易"));
        rep = f->insert(QStringLiteral("INSERT INTO BEIM_EMPLOYEE (EMPLOYEENUMBER, EMPLOYEENAME) VALUES ('N9', '南街业务员')"));
        for (const int user : {salesman, clerk})
            for (const int64_t partner : {rebated, rebatedSupplier})
                fixture(admin, QStringLiteral("insert into BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) values (%1, %2)").arg(user).arg(partner));
        const auto rebate = [&](double v) { return Fields{{QStringLiteral("FAVOURMONEY"), Variant(v)}, {QStringLiteral("OperID"), Variant(rep)}}; };
        rebatedSale = bill(admin, 14, rebated, shop, {{goodsA1, 3, 3.3335}, {goodsB1, 1, 59.6449}}, rebate(0.5), {3.7, 59.6449});
        ownRebatedSale = bill(own, 14, rebated, shop, {{goodsA2, 1, 6.8025}, {goodsA1, 1, 3.4025}}, rebate(0.21));
        rebatedReturn = bill(admin, 16, rebated, shop, {{goodsA1, 1, 3.3325}}, rebate(0.03));
        reversedSale = bill(admin, 14, rebated, shop, {{goodsA1, 2, 1.0025}}, rebate(0.01));
        rebatedPurchase = bill(admin, 2, rebatedSupplier, shop, {{goodsA1, 2, 2.3345}, {goodsB1, 1, 35.0049}}, rebate(0.67));
        QVERIFY(rebatedSale && ownRebatedSale && rebatedReturn && reversedSale && rebatedPurchase);
        const BillAnswer reversal = postBillAnswer(admin.main, typeOf(14).unaudit, typeOf(14).unauditMethod, reversedSale);
        QVERIFY2(reversal.ok, qPrintable(reversal.error));
    }

    // The movements of a granted goods in his warehouse: every movement counts, whoever made the bill
    // and whatever partner it names, so that his running balance is the administrator's, and his
    // summary of the goods as well; the number of a bill he may not see is blank. An ungranted goods or
    // warehouse shows nothing.
    void stockDetailCountsEveryMovement() {
        const QStringList visible = report(salesman, 193).texts("BillNumber");
        QVERIFY(!visible.isEmpty());
        for (const int64_t goods : {goodsA1, goodsA2}) {
            const ReportAnswer admin = stockMoves(1, shop, goods, 3), own = stockMoves(salesman, shop, goods, 3);
            QVERIFY2(admin.ok && own.ok, qPrintable(admin.error + own.error));
            const QStringList columns = {QStringLiteral("DoDate"), QStringLiteral("BillTypeIDX"), QStringLiteral("InNum"),
                                         QStringLiteral("OutNum"), QStringLiteral("BalanceNum"),  QStringLiteral("NowAmount")};
            QCOMPARE(own.lines(columns), admin.lines(columns));
            QStringList numbers = admin.texts("BillNo");
            for (QString& n : numbers)
                if (!visible.contains(n)) n.clear();
            QCOMPARE(own.texts("BillNo"), numbers);
            QVERIFY(numbers.count(QString()) > 1);  // the opening row and the administrator's bills of other partners
            const double stock = f->num(QStringLiteral("SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goods).arg(shop));
            QCOMPARE(own.rows.rows.back()[size_t(own.col("BalanceNum"))].toDouble(), stock);
            const ReportAnswer adminSum = stockMoves(1, shop, catA, 2), ownSum = stockMoves(salesman, shop, catA, 2);
            QVERIFY(adminSum.ok && ownSum.ok);
            QCOMPARE(ownSum.lines({QStringLiteral("IDX"), QStringLiteral("InNum"), QStringLiteral("OutNum"), QStringLiteral("EndNum")}),
                     adminSum.lines({QStringLiteral("IDX"), QStringLiteral("InNum"), QStringLiteral("OutNum"), QStringLiteral("EndNum")}));
        }
        for (const auto& [wh, goods] : {std::pair{shop, goodsB1}, std::pair{store, goodsA1}}) {
            const ReportAnswer own = stockMoves(salesman, wh, goods, 3);
            QVERIFY(own.ok);
            QCOMPARE(own.rows.rows.size(), size_t(1));  // the opening row alone
            QCOMPARE(own.rows.rows.front()[size_t(own.col("BalanceNum"))].toDouble(), 0.0);
        }
    }

    // A bill he may see shows the bill's figures: its amount in the journal, its quantity and amount in
    // the totals by bill and by customer, the lines of goods he may not use included.
    void billFiguresAreTheBills() {
        struct Case {
            int number;
            QStringList key;
        };
        for (const Case& k :
             {Case{193, {QStringLiteral("BillTypeIDX"), QStringLiteral("IDX")}}, Case{38, {QStringLiteral("IDX")}}, Case{37, {QStringLiteral("IDX")}}}) {
            const ReportAnswer admin = report(1, k.number), own = report(salesman, k.number);
            QVERIFY2(admin.ok && own.ok, qPrintable(admin.error + own.error));
            QVERIFY(!own.rows.rows.empty());
            for (const char* field : {"SUMMONEY", "NUMBER"}) {
                if (own.col(field) < 0) continue;
                const QHash<QString, double> all = figuresBy(admin.rows, k.key, field), his = figuresBy(own.rows, k.key, field);
                for (auto it = his.cbegin(); it != his.cend(); ++it)
                    QVERIFY2(all.contains(it.key()) && std::fabs(all.value(it.key()) - it.value()) < 1e-9,
                             qPrintable(QStringLiteral("report %1 row %2 %3: %4, the administrator's %5")
                                            .arg(k.number)
                                            .arg(it.key(), QLatin1String(field))
                                            .arg(it.value())
                                            .arg(all.value(it.key()))));
            }
        }
        // The administrator's mixed sale: 2 + 1.5 units, 7.00 + 89.46.
        const ReportAnswer byBill = report(salesman, 38);
        const QHash<QString, double> number = figuresBy(byBill.rows, {QStringLiteral("IDX")}, "NUMBER"),
                                     amount = figuresBy(byBill.rows, {QStringLiteral("IDX")}, "SUMMONEY");
        QCOMPARE(number.value(QString::number(mixedSale)), 3.5);
        QCOMPARE(amount.value(QString::number(mixedSale)), 96.46);
        // His detail shows only the lines of goods he may use, with their own figures.
        const ReportAnswer detail = report(salesman, 42);
        QVERIFY(detail.ok);
        QVERIFY(!detail.texts("GoodName").join(QLatin1Char('|')).contains(QStringLiteral("白酒")));
    }

    // Gross profit by goods answers him: the profit of each goods and customer he may see is the
    // administrator's over the same bills.
    void grossProfitAnswers() {
        const ReportAnswer admin = twoDates(1, "QQURYGetSaleProfitMX", -1, everyGoods());
        const ReportAnswer own = twoDates(salesman, "QQURYGetSaleProfitMX", -1, everyGoods());
        QVERIFY2(admin.ok && own.ok, qPrintable(admin.error + QLatin1Char(' ') + own.error));
        const QStringList key = {QStringLiteral("GOODSIDX"), QStringLiteral("TRADEUNITIDX")};
        const QHash<QString, double> all = figuresBy(admin.rows, key, "PROFIT"), his = figuresBy(own.rows, key, "PROFIT");
        QVERIFY(his.contains(QStringLiteral("%1|%2").arg(goodsA1).arg(customer)));
        for (auto it = his.cbegin(); it != his.cend(); ++it) QCOMPARE(it.value(), all.value(it.key()));
        QVERIFY(!his.contains(QStringLiteral("%1|%2").arg(goodsA1).arg(otherCustomer)));
        for (const char* command : {"QQURYGetProfitByGoodsMtb", "QQURYGetProfitByGoodsSub"}) {
            const ReportAnswer r = twoDates(salesman, command, salesman, Variant(int32_t(-1)));
            QVERIFY2(r.ok, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(command), r.error)));
            QVERIFY(!r.rows.rows.empty());
        }
    }

    // One bill, one amount: three purchases of one line at 10.0049 each owe 10.00 on the payable, and
    // the reports count each bill so: 30.00 for the supplier, 10.00 a bill in the journal; the detail
    // shows each line's net amount in money (10.00), as the reports by goods count it. A sale of two lines
    // at 10.004 (each stored as 10.00) is owed 20.00, and its gross profit by bill, by customer and by
    // salesman counts 20.00 of sales for it.
    void oneBillOneAmount() {
        const ReportAnswer ledger = twoDates(1, "QQURYGetShouldPaySub", 0, Variant(int32_t(fourPlaces)), Variant(QString()));
        QVERIFY2(ledger.ok, qPrintable(ledger.error));
        QCOMPARE(ledger.rows.rows.size(), size_t(3));
        QCOMPARE(ledger.sum("ADDMONEY"), 30.0);
        const QString supplierKey = QString::number(fourPlaces);
        QCOMPARE(figuresBy(report(1, 25).rows, {QStringLiteral("IDX")}, "SUMMONEY").value(supplierKey), 30.0);
        QCOMPARE(figuresBy(report(1, 26).rows, {QStringLiteral("UnitName")}, "SUMMONEY").value(QStringLiteral("北方食品厂")), 30.0);
        QCOMPARE(figuresBy(report(1, 30).rows, {QStringLiteral("UnitName")}, "SUMMONEY").value(QStringLiteral("北方食品厂")), 30.0);
        // The journal's rows are amounts of money, so that its total is the sum of what it shows.
        const ReportAnswer journal = report(1, 193);
        QVERIFY(journal.ok);
        const int fAmount = journal.col("SUMMONEY"), fUnit = journal.rows.fieldIndex(QStringLiteral("UnitName"));
        for (const VariantList& r : journal.rows.rows) {
            const double a = r[size_t(fAmount)].toDouble();
            QVERIFY2(std::fabs(a * 100 - std::round(a * 100)) < 1e-6, qPrintable(QString::number(a, 'f', 6)));
            if (r[size_t(fUnit)].toString() == QLatin1String("北方食品厂")) QCOMPARE(a, 10.0);
        }
        const QString sale = f->billNumber(typeOf(14).header, fourPlacesSale);
        const ReportAnswer receivable = twoDates(1, "QQURYGetShouldReceveSub", 0, Variant(int32_t(otherCustomer)), Variant(QString()));
        QVERIFY(receivable.ok);
        QCOMPARE(figuresBy(receivable.rows, {QStringLiteral("BILLNUMBER")}, "ADDMONEY").value(sale), 20.00);
        const QString bill = QString::number(fourPlacesSale);
        QCOMPARE(figuresBy(twoDates(1, "QQURYGetXiaoshouMaoliBill", 0, Variant(int32_t(-1)), Variant(int32_t(-1))).rows, {QStringLiteral("MAINTABLEIDX")},
                           "SUMMONEY")
                     .value(bill),
                 20.00);
        QCOMPARE(figuresBy(twoDates(1, "QQURYGetRestockProfitMtb", 0, Variant(int32_t(otherCustomer))).rows, {QStringLiteral("MAINTABLEIDX")}, "SUMMONEY")
                     .value(bill),
                 20.00);
        // The customer's other sale: 6 × 3.40 + 5 × 6.50.
        QCOMPARE(figuresBy(twoDates(1, "QQURYGetSaleProfitHZ", 0, Variant()).rows, {QStringLiteral("TRADEUNITIDX")}, "SUMMONEY")
                     .value(QString::number(otherCustomer)),
                 52.9 + 20.00);
    }

    // Every report and query that shows a bill's or a partner's money counts each of the rebated
    // customer's bills with what it books on his receivable, for the administrator and for the salesman
    // alike: report × rows of (key) × figure × the cents expected. The views by goods keep the lines'.
    void everyFigureIsTheLedgers_data() {
        QTest::addColumn<int>("user");
        QTest::newRow("administrator") << 1;
        QTest::newRow("salesman") << salesman;
    }
    void everyFigureIsTheLedgers() {
        QFETCH(int, user);
        const QString sale = f->billNumber(typeOf(14).header, rebatedSale), ownSale = f->billNumber(typeOf(14).header, ownRebatedSale),
                      back = f->billNumber(typeOf(16).header, rebatedReturn), reversed = f->billNumber(typeOf(14).header, reversedSale);
        const QString purchase = f->billNumber(typeOf(2).header, rebatedPurchase);
        const QString unit = QString::number(rebated), seller = QString::number(rep), saleIdx = QString::number(rebatedSale),
                      supplierKey = QString::number(rebatedSupplier);
        // The sources, each as the user asks it.
        const auto numbered = [&](int number, const Variant& conditions = Variant()) {
            return [this, number, conditions](int u) { return report(u, number, conditions); };
        };
        const auto dates = [&](const char* command, int second, const Variant& first, const Variant& second2 = Variant(), bool flag = false) {
            return [=, this](int u) { return twoDates(u, command, second, first, second2, flag); };
        };
        const auto openBills = [&](const char* command, int64_t partner) {
            return [this, command, partner](int u) {
                Client c(server.port());
                c.bind(u);
                return reportAnswer(call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(partner)), Variant(), Variant(command), Variant(false)}),
                                    4, 2);
            };
        };
        struct Case {
            const char* what;
            std::function<ReportAnswer(int)> source;
            QStringList key;
            QString row;  // the key's value (texts joined by '|'); the rows of one key add up
            const char* field;
            double expected;
            bool adminOnly = false;  // a view by goods or line: the salesman sees only his goods' lines
        };
        const QList<Case> cases = {
            {"receivable ledger",
             dates("QQURYGetShouldReceveSub", 0, Variant(int32_t(rebated)), Variant(QString())),
             {"TRADEUNITIDX"},
             unit,
             "ADDMONEY",
             81.13},
            {"receivable ledger",
             dates("QQURYGetShouldReceveSub", 0, Variant(int32_t(rebated)), Variant(QString())),
             {"TRADEUNITIDX"},
             unit,
             "DECREEMONEY",
             5.30},
            {"receivable ledger", dates("QQURYGetShouldReceveSub", 0, Variant(int32_t(rebated)), Variant(QString())), {"BILLNUMBER"}, sale, "ADDMONEY", 69.14},
            {"balances",
             dates("QQURYGetShouldReceAndPayx", user, Variant(int32_t(3)), Variant(QStringLiteral("南街商店"))),
             {"TRADEUNITIDX"},
             unit,
             "SHOUDRECEVE",
             75.83},
            {"receivable summary", dates("QQURYGetShoudReceveMtb", 0, Variant()), {"TRADEUNITIDX"}, unit, "SUMMONEY", 79.13},
            {"receivable detail", dates("QQURYGetShoudReceveSub", 0, Variant(int32_t(rebated))), {"BILLNUMBER"}, sale, "HAPPENMONEY", 69.14},
            {"reconciliation", dates("QQURYGetShouldReceveSubGood", 0, Variant(int32_t(rebated)), Variant(), true), {"BILLNUMBER"}, sale, "HAPPENMONEY", 69.14},
            {"settlement per bill", dates("QQURYGetShouKuanQK", user, Variant()), {"BILLNUMBER"}, sale, "AFDISCNTMONEY", 69.14},
            {"a receipt's open bills", openBills("QBANKGetGatherSaleMtb", rebated), {"BILLNUMBER"}, sale, "WJJE", 69.14},
            {"payable ledger",
             dates("QQURYGetShouldPaySub", 0, Variant(int32_t(rebatedSupplier)), Variant(QString())),
             {"BILLNUMBER"},
             purchase,
             "ADDMONEY",
             39.00},
            {"payable summary", dates("QQURYGetShoudPayMtb", 0, Variant()), {"PROVIDERIDX"}, supplierKey, "SUMMONEY", 39.00},
            {"a payment's open bills", openBills("QBANKGetPayMentStockMtb", rebatedSupplier), {"BILLNUMBER"}, purchase, "WJJE", 39.00},
            {"journal", numbered(193), {"BillNumber"}, purchase, "SUMMONEY", 39.00},
            {"purchases by bill", numbered(26), {"BillNumber"}, purchase, "SUMMONEY", 39.00},
            {"purchases by supplier", numbered(25), {"IDX"}, supplierKey, "SUMMONEY", 39.00},
            {"settlement per bill", dates("QQURYGetShouKuanQK", user, Variant()), {"BILLNUMBER"}, back, "LeftJieSuan", -3.30},
            {"journal", numbered(193), {"BillNumber"}, sale, "SUMMONEY", 69.14},
            {"journal", numbered(193), {"BillNumber"}, ownSale, "SUMMONEY", 9.99},
            {"journal", numbered(193), {"BillNumber"}, back, "SUMMONEY", 3.30},
            {"journal", numbered(193), {"BillNumber"}, reversed, "SUMMONEY", 2.00},
            {"journal", numbered(193), {"UnitName", "BillTypeIDX"}, QStringLiteral("南街商店|14"), "SUMMONEY", 79.13},
            {"sales by bill", numbered(38), {"BillNumber"}, sale, "SUMMONEY", 69.14},
            {"sales by customer", numbered(37), {"IDX"}, unit, "SUMMONEY", 79.13},
            // Of one goods, a bill counts with those lines only: the rebate belongs to none of them.
            {"sales by bill of one goods", numbered(38, conditionPacket({{5, QString::number(goodsA1)}})), {"BillNumber"}, sale, "SUMMONEY", 10.00},
            {"returns by bill", numbered(44), {"BillNumber"}, back, "SUMMONEY", 3.30},
            {"returns by customer", numbered(43), {"IDX"}, unit, "SUMMONEY", 3.30},
            {"sales detail", numbered(42), {"BillNumber"}, sale, "SUMMONEY", 10.00 + 59.64, true},
            {"gross profit by customer", dates("QQURYGetSaleProfitHZ", 0, Variant()), {"TRADEUNITIDX"}, unit, "SUMMONEY", 75.83},
            {"gross profit of a customer's bills",
             dates("QQURYGetRestockProfitMtb", 0, Variant(int32_t(rebated))),
             {"MAINTABLEIDX"},
             saleIdx,
             "SUMMONEY",
             69.14},
            {"gross profit of a customer's bills", dates("QQURYGetRestockProfitMtb", 0, Variant(int32_t(rebated))), {"billnumber"}, back, "SUMMONEY", -3.30},
            {"gross profit by salesman", dates("QQURYGetProfitByEmplyMtb", 0, Variant()), {"IDX"}, seller, "SUMMONEY", 75.83},
            {"gross profit of a salesman's bills", dates("QQURYGetRestockProfitSub", 0, Variant(int32_t(rep))), {"billnumber"}, sale, "summoney", 69.14},
            {"gross profit per sales bill",
             dates("QQURYGetXiaoshouMaoliBill", 0, Variant(int32_t(-1)), Variant(int32_t(rebated))),
             {"TRADEUNITIDX"},
             unit,
             "SUMMONEY",
             75.83},
            {"gross profit per sales bill",
             dates("QQURYGetXiaoshouMaoliBill", 0, Variant(int32_t(-1)), Variant(int32_t(-1))),
             {"billnumber"},
             sale,
             "SUMMONEY",
             69.14},
            {"gross profit by goods and customer",
             dates("QQURYGetSaleProfitMX", -1, everyGoods()),
             {"GOODSIDX", "TRADEUNITIDX"},
             QStringLiteral("%1|%2").arg(goodsB1).arg(rebated),
             "SUMMONEY",
             59.64,
             true},
            {"business status, sales", dates("QQURYGetFareStatusItem", 1, Variant(int32_t(-1)), Variant(int32_t(-1))), {"BILLNUMBER"}, sale, "ADDMONEY", 69.14},
            {"business status, sales", dates("QQURYGetFareStatusItem", 1, Variant(int32_t(-1)), Variant(int32_t(-1))), {"BILLNUMBER"}, back, "DEMONEY", 3.30},
            {"ranking by customer", dates("QSELEGetCustorSaleConpo", 0, Variant()), {"DWIDX"}, unit, "ZEHOUJINE", 75.83},
            {"ranking by customer", dates("QSELEGetCustorSaleConpo", 0, Variant()), {"DWIDX"}, unit, "ZEKOUJINE", 1.78},
            {"ranking by salesman", dates("QSELEGetOperatorSaleConpo", 0, Variant()), {"YWYBH"}, seller, "ZEHOUJINE", 75.83},
        };
        QStringList wrong;
        for (const Case& k : cases) {
            if (k.adminOnly && user != 1) continue;
            const ReportAnswer a = k.source(user);
            if (!a.ok) {
                wrong << QStringLiteral("%1: %2").arg(QLatin1String(k.what), a.error);
                continue;
            }
            const QHash<QString, double> rows = figuresBy(a.rows, k.key, k.field);
            const double got = rows.value(k.row, std::nan(""));
            if (!(std::fabs(got - k.expected) < 1e-9))
                wrong << QStringLiteral("%1 %2 %3: %4, expected %5").arg(QLatin1String(k.what), k.row, QLatin1String(k.field)).arg(got).arg(k.expected);
        }
        // The sale keeps on its header the sales value it books.
        const QString header = QStringLiteral("SELECT %2 FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(rebatedSale);
        if (const double sold = f->num(header.arg(QStringLiteral("SELLPRICE"))); std::fabs(sold - 69.14) > 1e-9)
            wrong << QStringLiteral("the sale's header SELLPRICE: %1, expected 69.14").arg(sold);
        for (const QString& w : wrong) qWarning("%s", qPrintable(w));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 figures disagree").arg(wrong.size()).arg(cases.size())));
    }

    // One amount per bill under any condition. A condition on goods, a category or a batch that takes
    // every line of a bill counts the bill with what it books, its rebate included: its row in the
    // totals by bill is the one it has without the condition. One that takes some of its lines counts
    // those lines, each with its net amount in money, and no rebate. The totals by partner add up the
    // rows by bill. For the administrator and for the salesman, who may not use every goods of a bill.
    void billsCountWhatTheyBookUnderAnyCondition_data() { everyFigureIsTheLedgers_data(); }
    void billsCountWhatTheyBookUnderAnyCondition() {
        QFETCH(int, user);
        struct Family {
            int type, byUnit, byBill;
        };
        struct Condition {
            int id;
            int64_t key;
        };
        QStringList wrong;
        int wholeRebated = 0, partial = 0;
        for (const Family& fam : {Family{2, 25, 26}, Family{10, 31, 32}, Family{14, 37, 38}, Family{16, 43, 44}}) {
            const auto& t = typeOf(fam.type);
            const QHash<QString, double> plain = figuresBy(report(user, fam.byBill).rows, {QStringLiteral("IDX")}, "SUMMONEY");
            for (const Condition& k : {Condition{4, catA}, Condition{4, catB}, Condition{5, goodsA1}, Condition{5, goodsA2}, Condition{5, goodsB1}}) {
                const Variant conditions = conditionPacket({{k.id, QString::number(k.key)}});
                const ReportAnswer byBill = report(user, fam.byBill, conditions), byUnit = report(user, fam.byUnit, conditions);
                QVERIFY2(byBill.ok && byUnit.ok, qPrintable(byBill.error + byUnit.error));
                const QString what = QStringLiteral("report %1, condition %2 = %3").arg(fam.byBill).arg(k.id).arg(k.key);
                // Every bill of the plain report with a line the condition takes, and no other, has a row.
                const QHash<QString, double> taken = figuresBy(byBill.rows, {QStringLiteral("IDX")}, "SUMMONEY");
                for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
                    // The lines of the bill, as stored: how many, how many the condition takes, their net amounts.
                    server::Stmt st(f->db, QStringLiteral("SELECT L.%1, G.SORTIDX, L.%2 FROM %3 L LEFT JOIN BEIM_GOODS G ON G.IDX = L.%1 "
                                                          "WHERE L.MAINTABLEIDX = %4")
                                               .arg(QLatin1String(t.goods), QLatin1String(t.amount), QLatin1String(t.lines), it.key()));
                    int lines = 0, matched = 0;
                    double net = 0;
                    while (st.step()) {
                        ++lines;
                        if ((k.id == 5 ? st.int64(0) : st.int64(1)) != k.key) continue;
                        ++matched;
                        net += roundMoney(st.real(2));
                    }
                    if (matched == 0) {
                        if (taken.contains(it.key())) wrong << QStringLiteral("%1: bill %2 has a row, no line taken").arg(what, it.key());
                        continue;
                    }
                    const double rebate = f->num(QStringLiteral("SELECT ifnull(FAVOURMONEY, 0) FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header), it.key()));
                    const double want = matched == lines ? it.value() : roundMoney(net);
                    if (matched == lines && std::fabs(rebate) > 0.001) ++wholeRebated;
                    if (matched < lines) ++partial;
                    const double got = taken.value(it.key(), std::nan(""));
                    if (!(std::fabs(got - want) < 1e-9))
                        wrong << QStringLiteral("%1: bill %2 (%3 of %4 lines) %5, expected %6").arg(what, it.key()).arg(matched).arg(lines).arg(got).arg(want);
                }
                // The totals by partner are those of its bills.
                const QHash<QString, double> units = figuresBy(byBill.rows, {QStringLiteral("UnitName")}, "SUMMONEY"),
                                             unitRows = figuresBy(byUnit.rows, {QStringLiteral("UnitName")}, "SUMMONEY");
                if (units.keys().size() != unitRows.keys().size())
                    wrong << QStringLiteral("%1: %2 partners by bill, %3 by partner").arg(what).arg(units.size()).arg(unitRows.size());
                for (auto it = units.cbegin(); it != units.cend(); ++it)
                    if (!(std::fabs(unitRows.value(it.key(), std::nan("")) - it.value()) < 1e-6))
                        wrong << QStringLiteral("%1: partner %2 %3 by partner, %4 by bill").arg(what, it.key()).arg(unitRows.value(it.key())).arg(it.value());
            }
        }
        for (const QString& w : wrong) qWarning("%s", qPrintable(w));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 figures disagree").arg(wrong.size())));
        // The rebated sales and return taken whole, and bills taken in part, were among them.
        QVERIFY2(wholeRebated >= 3 && partial >= 3, qPrintable(QStringLiteral("%1 whole rebated, %2 partial").arg(wholeRebated).arg(partial)));
    }

    // The lines of one goods add up alike in every report: the sales less the returns by goods (41, 45)
    // are the gross profit by goods' amount of each goods, to the cent, and the details (42, 46) add up
    // to them; the administrator's and the salesman's, whose reports show only the goods he may use.
    void linesOfOneGoodsSumAlike_data() { everyFigureIsTheLedgers_data(); }
    void linesOfOneGoodsSumAlike() {
        QFETCH(int, user);
        const ReportAnswer sales = report(user, 41), returns = report(user, 45), salesLines = report(user, 42), returnLines = report(user, 46);
        const ReportAnswer profit = twoDates(user, "QQURYGetProfitByGoodsMtb", 0, Variant(int32_t(-1)));
        QVERIFY2(sales.ok && returns.ok && salesLines.ok && returnLines.ok && profit.ok,
                 qPrintable(sales.error + returns.error + salesLines.error + returnLines.error + profit.error));
        QHash<QString, double> byGoods = figuresBy(sales.rows, {QStringLiteral("IDX")}, "SUMMONEY");
        for (auto [key, v] : figuresBy(returns.rows, {QStringLiteral("IDX")}, "SUMMONEY").asKeyValueRange()) byGoods[key] -= v;
        const QHash<QString, double> profits = figuresBy(profit.rows, {QStringLiteral("GOODSIDX")}, "SUMMONEY");
        QHash<QString, double> lines = figuresBy(salesLines.rows, {QStringLiteral("GoodName")}, "SUMMONEY");
        for (auto [key, v] : figuresBy(returnLines.rows, {QStringLiteral("GoodName")}, "SUMMONEY").asKeyValueRange()) lines[key] -= v;
        const QHash<QString, double> names = figuresBy(sales.rows, {QStringLiteral("IDX"), QStringLiteral("GoodName")}, "SUMMONEY");
        QStringList wrong;
        for (auto it = byGoods.cbegin(); it != byGoods.cend(); ++it) {
            const double cents = std::round(it.value() * 100);
            if (std::fabs(it.value() * 100 - cents) > 1e-6)
                wrong << QStringLiteral("goods %1: %2 is no amount of money").arg(it.key()).arg(it.value(), 0, 'f', 6);
            if (!(std::fabs(profits.value(it.key(), std::nan("")) - it.value()) < 1e-6))
                wrong << QStringLiteral("goods %1: %2 by goods, %3 in gross profit by goods").arg(it.key()).arg(it.value()).arg(profits.value(it.key()));
        }
        for (const QString& key : names.keys()) {
            const QString idx = key.section(QLatin1Char('|'), 0, 0), name = key.section(QLatin1Char('|'), 1);
            if (!(std::fabs(lines.value(name, std::nan("")) - byGoods.value(idx)) < 1e-6))
                wrong << QStringLiteral("goods %1: %2 by goods, %3 in the details").arg(name).arg(byGoods.value(idx)).arg(lines.value(name));
        }
        QCOMPARE(profits.size(), byGoods.size());
        QVERIFY(byGoods.contains(QString::number(goodsA1)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // Every numbered report answers the salesman and the clerk (who sees neither other users' bills nor
    // prices); no read command or query method answers them with the engine's text, whatever keys it is
    // given.
    void everyReportAnswers_data() {
        QTest::addColumn<bool>("salesmanWalks");
        QTest::newRow("salesman") << true;
        QTest::newRow("clerk") << false;
    }
    void everyReportAnswers() {
        QFETCH(bool, salesmanWalks);
        const int user = salesmanWalks ? salesman : clerk;
        Client c(server.port());
        c.bind(user);
        int count = 0;
        const server::ReportDef* reports = server::reportDefs(&count);
        QStringList failed;
        for (int i = 0; i < count; ++i) {
            const ReportAnswer r = reportAnswer(queryReport(c, user, reports[i].number), 7, 6);
            if (!r.ok) failed << QStringLiteral("report %1: %2").arg(reports[i].number).arg(r.error);
        }
        const QList<int> keys = {int(customer), int(shop), int(goodsA1), int(catA), mixedSale, 0, -1};
        auto walk = [&](RemoteConnection& on, const char* method, VariantList a, const QString& row) {
            QString text;
            try {
                on.call(QString::fromLatin1(method), a);
                for (const Variant& v : a)
                    if (text.isEmpty()) text = engineTextIn(v);
            } catch (const std::exception& e) {
                text = engineText(QString::fromUtf8(e.what()));
            }
            if (!text.isEmpty()) failed << QStringLiteral("%1: %2").arg(row, text);
        };
        for (const server::CommandDef* d : server::CommandRegistry::instance().all()) {
            if (d->access != server::Access::Read) continue;
            const server::MainMethod* m = server::findMainMethod(QString::fromLatin1(d->method));
            if (!m || m->commandArg < 0 || m->write) continue;
            for (int first : {INT32_MIN, 1})
                for (int x : keys) {
                    VariantList a = argsOfShape(m->shape, first, x, QString::number(x));
                    a[size_t(m->commandArg)] = Variant(QString::fromLatin1(d->name));
                    walk(c.main, m->name, a, QString::fromLatin1(d->name));
                }
        }
        for (int i = 0; i < server::queryMethodCount(); ++i) {
            const server::QueryMethod& q = server::queryMethodAt(i);
            if (qstrcmp(q.name, "ExecSQL") == 0 || qstrcmp(q.name, "QuerySQL") == 0) continue;
            const bool lead = qstrnicmp(q.shape, "isi", 3) == 0;
            for (int first : {INT32_MIN, 1})
                for (int x : keys) {
                    VariantList a = argsOfShape(q.shape, first, x, kDb);
                    if (lead) {
                        a[0] = Variant(int32_t(1));
                        a[2] = Variant(int32_t(user));
                    }
                    walk(c.query, q.name, a, QString::fromLatin1(q.name));
                }
        }
        failed.removeDuplicates();
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
    }

    // The batch detail is the batch's stock, as the stock in/out detail: the moves of a granted batch
    // goods in his warehouse add up, batch by batch, to the batch summary, for the salesman (who may not
    // see the purchases from a supplier not granted to him) and for the clerk (who sees no bill of
    // another user); the moves keep the administrator's days, types, warehouses, batches and
    // quantities, and name only the bills the user may see. (Run last: it adds bills.)
    void batchDetailIsTheBatchSummary() {
        const int64_t powder = goodsOf(catA, QStringLiteral("批次奶粉"));
        f->exec(QStringLiteral("UPDATE BEIM_GOODS SET COSTCHECKIDX = 10003 WHERE IDX = %1").arg(powder));
        Client admin(server.port());
        admin.bind();
        for (const int user : {salesman, clerk})
            fixture(admin, QStringLiteral("insert into STM_USRGOODS (USERIDX, GOODSIDX) values (%1, %2)").arg(user).arg(powder));
        // The administrator buys 10 of batch B1 and 6 of B2 from a supplier neither user is granted; the
        // salesman sells 3 of B1 to his customer.
        const auto& buy = typeOf(2);
        const BillAnswer p = saveNewBill(admin.main, 2, todaysHeader(buy, supplier, shop, shop),
                                         {billLine(buy, 1, powder, 10, 20.5, QStringLiteral("B1")), billLine(buy, 2, powder, 6, 21, QStringLiteral("B2"))});
        QVERIFY2(p.ok, qPrintable(p.error));
        const BillAnswer pa = postBillAnswer(admin.main, buy.audit, buy.auditMethod, p.idx);
        QVERIFY2(pa.ok, qPrintable(pa.error));
        const int64_t b1 = int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_INPRICETAB WHERE GOODSIDX = %1 AND BATCHCODE = 'B1'").arg(powder)));
        QVERIFY(b1 > 0);
        Client own(server.port());
        own.bind(salesman);
        const auto& sell = typeOf(14);
        Fields line = billLine(sell, 1, powder, 3, 30, QStringLiteral("B1"));
        line << std::pair{QStringLiteral("BatchID"), Variant(b1)};
        const BillAnswer s = saveNewBill(own.main, 14, todaysHeader(sell, customer, shop, shop), {line});
        QVERIFY2(s.ok, qPrintable(s.error));
        const BillAnswer sa = postBillAnswer(own.main, sell.audit, sell.auditMethod, s.idx);
        QVERIFY2(sa.ok, qPrintable(sa.error));
        const QString sale = f->billNumber(sell.header, s.idx), purchase = f->billNumber(buy.header, p.idx);

        const Variant ofPowder = conditionPacket({{5, QString::number(powder)}});
        const QStringList moveColumns = {QStringLiteral("BillDate"), QStringLiteral("BillTypeIDX"), QStringLiteral("STMNAM"), QStringLiteral("Batch"),
                                         QStringLiteral("NUMBER")};
        const ReportAnswer adminMoves = report(1, 898, ofPowder);
        QVERIFY2(adminMoves.ok, qPrintable(adminMoves.error));
        QCOMPARE(adminMoves.rows.rows.size(), size_t(3));
        QStringList adminLines = adminMoves.lines(moveColumns);
        adminLines.sort();
        for (const int user : {salesman, clerk}) {
            const ReportAnswer summary = report(user, 899, ofPowder), moves = report(user, 898, ofPowder);
            QVERIFY2(summary.ok && moves.ok, qPrintable(summary.error + moves.error));
            const QHash<QString, double> stock = figuresBy(summary.rows, {QStringLiteral("Batch")}, "NUMBER");
            QCOMPARE(stock.value(QStringLiteral("B1")), 7.0);
            QCOMPARE(stock.value(QStringLiteral("B2")), 6.0);
            QCOMPARE(figuresBy(moves.rows, {QStringLiteral("Batch")}, "NUMBER"), stock);
            QStringList lines = moves.lines(moveColumns);
            lines.sort();
            QCOMPARE(lines, adminLines);
            // The bills he may not see are neither numbered nor keyed; his own sale is the salesman's to open.
            const QStringList numbers = moves.texts("BillNumber");
            QVERIFY(!numbers.contains(purchase));
            QCOMPARE(numbers.contains(sale), user == salesman);
            const int fIdx = moves.col("IDX"), fNumber = moves.col("BillNumber");
            for (const VariantList& r : moves.rows.rows)
                if (r[size_t(fNumber)].toString().isEmpty()) QCOMPARE(r[size_t(fIdx)].toInt64(), int64_t(0));
        }
        // The clerk sees no prices: his moves carry none.
        QVERIFY(report(clerk, 898, ofPowder).texts("UNITPRICE").join(QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(NarrowedTest)
#include "test_narrowed.moc"
