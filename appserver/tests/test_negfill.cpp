// Stock sold before it is bought, against a live server where stock may go negative: the units that went
// out below nothing cost, once stock comes in, what the units that filled them cost (first in, first
// out), on both costing settings; the stock never holds value without quantity or against its sign; a
// sale of a closed month keeps what it booked and the fill books the difference on a row of no bill;
// reversing the fill or the sale, in either order, gives the books of a shop that never posted them.
#include "RecostBooks.h"

#include <QTest>

#include <cmath>

using namespace belq;
using namespace belq::test;

class NegFillTest : public RecostBooks {
    Q_OBJECT

    static QDate lastMonthDay(int day) {
        const QDate lastMonth = QDate::currentDate().addMonths(-1);
        return QDate(lastMonth.year(), lastMonth.month(), day);
    }
    void closeLastMonth() {
        const QDate begin = lastMonthDay(1), end(begin.year(), begin.month(), begin.daysInMonth());
        f->exec(QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (%1, '%2', '%3')")
                    .arg(end.year() * 100 + end.month())
                    .arg(begin.toString(Qt::ISODate), end.toString(Qt::ISODate)));
    }

    // The stock rows of a goods holding value without quantity or against the sign of their quantity.
    QString unsound(int64_t g) {
        QStringList out;
        server::Stmt st(f->db, QStringLiteral("SELECT STMIDX, STORAGENUMBER, AMOUNT FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND "
                                              "((abs(STORAGENUMBER) < 0.000001 AND abs(AMOUNT) >= 0.005) OR (STORAGENUMBER > 0 AND AMOUNT < 0) "
                                              "OR (STORAGENUMBER < 0 AND AMOUNT > 0))")
                                   .arg(g));
        while (st.step()) out << QStringLiteral("%1: %2 units worth %3").arg(st.int64(0)).arg(st.real(1)).arg(st.real(2), 0, 'f', 2);
        return out.join(QStringLiteral(", "));
    }
    // What a stock-out bill took: its standing ledger rows' amounts summed.
    double costOf(int type, int64_t bill) {
        return std::round(num(QStringLiteral("SELECT total(Amount) FROM StorLog WHERE BillType = %1 AND BillID = %2 AND Undone = 0").arg(type).arg(bill)) *
                          100) /
               100;
    }
    double profitOf(int64_t sale) {
        const BillType& t = typeOf(14);
        return num(QStringLiteral("SELECT %1 FROM %2 WHERE IDX = %3").arg(QLatin1String(t.profit.profit), QLatin1String(t.header)).arg(sale));
    }
    QString held(int64_t g, bool perWarehouse) { return stockOf({g}, perWarehouse).join(QStringLiteral("  ")); }
    // As stockOf shows it (costed per warehouse, a row of nothing worth nothing is not shown).
    QString heldAs(bool perWarehouse, double qty, double value, double cost) {
        if (perWarehouse && qty == 0 && value == 0) return QString();
        return QStringLiteral("%1:%2 %3 %4").arg(perWarehouse ? w1 : 0).arg(qty, 0, 'f', 6).arg(value, 0, 'f', 2).arg(cost, 0, 'f', 6);
    }

    // What the books hold of a goods and of the bills named: the stock, and each bill's standing ledger
    // rows, its lines' booked costs and a sale's cost and gross profit.
    QStringList booksOf(int64_t g, bool perWarehouse, const QList<std::pair<int, int64_t>>& bills) {
        QStringList out{held(g, perWarehouse)};
        for (const auto& [type, bill] : bills) {
            const BillType& t = typeOf(type);
            server::Stmt st(f->db, QStringLiteral("SELECT InOutType, Number, Amount, UnitPrice FROM StorLog WHERE BillType = %1 AND BillID = %2 "
                                                  "AND Undone = 0 ORDER BY IDX")
                                       .arg(type)
                                       .arg(bill));
            while (st.step())
                out << QStringLiteral("%1 %2 %3 %4 at %5").arg(type).arg(st.int64(0)).arg(st.real(1)).arg(st.real(2), 0, 'f', 2).arg(st.real(3), 0, 'f', 4);
            if (t.costColumn)
                out << QStringLiteral("line cost %1")
                           .arg(num(QStringLiteral("SELECT total(%1) FROM %2 WHERE MAINTABLEIDX = %3")
                                        .arg(QLatin1String(t.costColumn), QLatin1String(t.lines))
                                        .arg(bill)),
                                0, 'f', 4);
            if (t.profit.profit) out << QStringLiteral("cost %1 profit %2").arg(costOf(type, bill), 0, 'f', 2).arg(profitOf(bill), 0, 'f', 2);
        }
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY2(startRecostBooks(), "AppServer did not start");
        const QDate lastMonth = QDate::currentDate().addMonths(-1);
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET OPENTIME = '%1'").arg(QDate(lastMonth.year(), lastMonth.month(), 1).addMonths(-1).toString(Qt::ISODate)),
                f->sys);
    }
    void cleanup() {
        settings(false, false);
        f->exec(QStringLiteral("DELETE FROM MonthClose"));
    }

    // Each history buys and sells one new goods in one warehouse, sales at 20 a unit; after each step no
    // stock row holds value without quantity or against its sign. The sales then cost what filled them,
    // the stock holds what is left at what it cost, and the next sale of 1 books that cost.
    void soldBeforeBoughtCostsWhatFilledIt() {
        struct Step {
            char kind;  // 'b' bought, 's' sold
            double q, price = 0;
        };
        struct Case {
            const char* what;
            QList<Step> steps;
            QList<double> saleCosts;  // each sale's cost, in order
            double qty, value, cost;  // held at the end
        };
        const Case cases[] = {
            {"sold with nothing held, bought in two", {{'s', 5}, {'b', 5, 12}, {'b', 10, 12}}, {60}, 10, 120, 12},
            {"sold past what was held, filled to nothing", {{'b', 10, 10}, {'s', 12}, {'b', 2, 12}}, {124}, 0, 0, 12},
            {"sold past what was held, filled beyond", {{'b', 10, 10}, {'s', 25}, {'b', 15, 5}, {'b', 1, 10}}, {175}, 1, 10, 10},
            {"one sale filled by two prices", {{'s', 10}, {'b', 4, 5}, {'b', 8, 8}}, {68}, 2, 16, 8},
            {"two sales filled first in, first out", {{'s', 3}, {'s', 4}, {'b', 5, 6}, {'b', 5, 9}}, {18, 30}, 3, 27, 9},
            {"a fill at a price of many places", {{'s', 3}, {'b', 7, 3.3333}}, {10}, 4, 13.33, 3.3325},
        };
        for (bool perWarehouse : {false, true}) {
            settings(perWarehouse, true);
            for (const Case& k : cases) {
                const QString what = (perWarehouse ? QStringLiteral("per warehouse, ") : QStringLiteral("per goods, ")) + QString::fromUtf8(k.what);
                const int64_t g = nextGoods(QStringLiteral("NF"), QStringLiteral("先卖后买"));
                Client c(server.port());
                c.bind();
                QList<int> sales;
                QList<double> sold;
                for (const Step& s : k.steps) {
                    const Answer a = s.kind == 'b' ? buy(c, g, w1, s.q, s.price) : sell(c, g, w1, s.q);
                    QVERIFY2(a.ok, qPrintable(what + QStringLiteral(": ") + a.error));
                    if (s.kind == 's') sales << a.idx, sold << s.q;
                    const QString bad = unsound(g);
                    QVERIFY2(bad.isEmpty(), qPrintable(what + QStringLiteral(", after a step: ") + bad));
                }
                QList<double> costs;
                for (int sale : sales) costs << costOf(14, sale);
                QStringList shown;
                for (double cost : costs) shown << QString::number(cost, 'f', 2);
                QVERIFY2(costs == k.saleCosts, qPrintable(what + QStringLiteral(": the sales cost ") + shown.join(u' ')));
                for (int i = 0; i < sales.size(); ++i) QCOMPARE(profitOf(sales[i]), 20 * sold[i] - k.saleCosts[i]);
                QVERIFY2(held(g, perWarehouse) == heldAs(perWarehouse, k.qty, k.value, k.cost),
                         qPrintable(what + QStringLiteral(": held ") + held(g, perWarehouse)));
                QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(what + QStringLiteral(": stock less ledger %1").arg(unbooked(g))));
                QVERIFY2(std::fabs(profitOffLedger(g)) < 0.001, qPrintable(what + QStringLiteral(": profit's cost less ledger %1").arg(profitOffLedger(g))));
                if (k.qty > 0) {
                    const Answer next = sell(c, g, w1, 1);
                    QVERIFY2(next.ok, qPrintable(next.error));
                    QCOMPARE(costOf(14, next.idx), std::round(k.value / k.qty * 100) / 100);
                }
            }
        }
    }

    // Nothing held, 5 sold from W and 2 moved from W to W2, then 10 @ 12 bought into W: the sale costs
    // 60.00. Costed per goods the transfer's goods never left the key, so it fills nothing and is filled
    // by nothing (its receiving half filling the sale would make the sale cost what the transfer took
    // out): its halves stay at the running cost of 0.00. Costed per warehouse the purchase fills the
    // transfer's 2 units too: both halves 24.00, and W2 holds 2 at 12.
    void transferBelowNothing() {
        for (bool perWarehouse : {false, true}) {
            settings(perWarehouse, true);
            const QString what = perWarehouse ? QStringLiteral("per warehouse: ") : QStringLiteral("per goods: ");
            const int64_t g = nextGoods(QStringLiteral("NFT"), QStringLiteral("先调后买"));
            Client c(server.port());
            c.bind();
            const Answer sale = sell(c, g, w1, 5);
            const Answer moved = transfer(c, g, w1, w2, 2);
            const Answer bought = buy(c, g, w1, 10, 12);
            QVERIFY2(sale.ok && moved.ok && bought.ok, qPrintable(what + sale.error + moved.error + bought.error));
            QCOMPARE(costOf(14, sale.idx), 60.0);
            const QStringList halves =
                QStringList() << QString::number(
                                     num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 12 AND BillID = %1 AND InOutType = 2").arg(moved.idx)),
                                     'f', 2)
                              << QString::number(
                                     num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 12 AND BillID = %1 AND InOutType = 1").arg(moved.idx)),
                                     'f', 2);
            const QString half = perWarehouse ? QStringLiteral("24.00") : QStringLiteral("0.00");
            QCOMPARE(halves, (QStringList{half, half}));
            QCOMPARE(stockOf({g}, perWarehouse),
                     perWarehouse ? (QStringList{QStringLiteral("%1:3.000000 36.00 12.000000").arg(w1), QStringLiteral("%1:2.000000 24.00 12.000000").arg(w2)})
                                  : QStringList{QStringLiteral("0:5.000000 60.00 12.000000")});
            QVERIFY2(unsound(g).isEmpty(), qPrintable(what + unsound(g)));
            QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(what + QStringLiteral("stock less ledger %1").arg(unbooked(g))));
        }
    }

    // A sale of last month below nothing, the fill dated last month and the month closed after: the sale
    // costs what filled it. The month closed before a fill of today: the sale keeps what it booked, and a
    // row of no bill dated today takes the difference off the stock, which holds nothing worth nothing;
    // the next purchase and sale book their own prices.
    void fillOfClosedMonthSale() {
        for (bool perWarehouse : {false, true}) {
            for (bool filledBeforeClosing : {true, false}) {
                settings(perWarehouse, true);
                f->exec(QStringLiteral("DELETE FROM MonthClose"));
                const QString what = QStringLiteral("%1, filled %2: ")
                                         .arg(perWarehouse ? QStringLiteral("per warehouse") : QStringLiteral("per goods"),
                                              filledBeforeClosing ? QStringLiteral("in the month") : QStringLiteral("after it closed"));
                const int64_t g = nextGoods(QStringLiteral("NFM"), QStringLiteral("月结先卖"));
                Client c(server.port());
                c.bind();
                const Answer sale = posted(c, 14, dated(head(14, w1, 0), lastMonthDay(10)), {lineOf(14, 1, g, 5, 20)});
                QVERIFY2(sale.ok, qPrintable(what + sale.error));
                const QString today = QDate::currentDate().toString(Qt::ISODate);
                Answer fill;
                if (filledBeforeClosing) fill = posted(c, 2, dated(head(2, 0, w1), lastMonthDay(20)), {lineOf(2, 1, g, 5, 12)});
                closeLastMonth();
                if (!filledBeforeClosing) fill = buy(c, g, w1, 5, 12);
                QVERIFY2(fill.ok, qPrintable(what + fill.error));
                QCOMPARE(costOf(14, sale.idx), filledBeforeClosing ? 60.0 : 0.0);
                QCOMPARE(held(g, perWarehouse), heldAs(perWarehouse, 0, 0, 12));
                const QString row = f->text(
                    QStringLiteral("SELECT substr(BillDate, 1, 10) || ' ' || BillType || ' ' || printf('%.2f', Amount) FROM StorLog WHERE GoodID = %1 AND "
                                   "InOutType = 3 AND abs(Amount) >= 0.005")
                        .arg(g));
                QCOMPARE(row, filledBeforeClosing ? QString() : today + QStringLiteral(" 0 -60.00"));
                QVERIFY2(unsound(g).isEmpty(), qPrintable(what + unsound(g)));
                QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(what + QStringLiteral("stock less ledger %1").arg(unbooked(g))));
                QVERIFY(buy(c, g, w1, 10, 12).ok);
                const Answer next = sell(c, g, w1, 1);
                QVERIFY2(next.ok, qPrintable(next.error));
                QCOMPARE(costOf(14, next.idx), 12.0);
                QCOMPARE(held(g, perWarehouse), heldAs(perWarehouse, 9, 108, 12));
            }
        }
    }

    // Moves whose value derives from other moves meet units below nothing without filling them: the
    // units count as filled at what they took, the move books its own amount and a row of no bill dated
    // the move takes the difference off the stock; only a later purchase fills what is left. Neither the
    // kit made of parts below nothing and taken apart nor the return quoting a sale below nothing then
    // feeds what it meets.
    void derivedMovesMeetUnitsBelowNothing() {
        struct Case {
            const char* what;
            bool kit;
            QStringList costs;  // the kit case: the assembly's part rows and the kit; the return case: the sale and the return
            QString difference;
            double qty, value, cost;  // the part a (the kit case) or the goods sold (the return case) held at the end
        };
        const Case cases[] = {
            {"a kit of parts below nothing taken apart", true, {QStringLiteral("20.00 30.00 50.00")}, QStringLiteral("-13.33"), 4, 48, 12},
            {"a return quoting a sale below nothing", false, {QStringLiteral("86.00 21.50")}, QStringLiteral("-1.50"), 4, 64, 16},
        };
        const auto amounts = [&](int type, int64_t bill, int inout) {
            QStringList out;
            server::Stmt st(f->db, QStringLiteral("SELECT printf('%.2f', total(Amount)) FROM StorLog WHERE BillType = %1 AND BillID = %2 AND InOutType = %3 "
                                                  "GROUP BY SubID ORDER BY SubID")
                                       .arg(type)
                                       .arg(bill)
                                       .arg(inout));
            while (st.step()) out << st.text(0);
            return out;
        };
        for (bool perWarehouse : {false, true}) {
            settings(perWarehouse, true);
            for (const Case& k : cases) {
                const QString what = (perWarehouse ? QStringLiteral("per warehouse, ") : QStringLiteral("per goods, ")) + QString::fromUtf8(k.what);
                Client c(server.port());
                c.bind();
                const Family fam = newFamily();
                const int64_t g = fam.a;
                QStringList costs;
                Answer made, apart;
                if (k.kit) {
                    // a stands at nothing costing 10, b at 1 unit costing 30: the kit takes a 2 below nothing.
                    QVERIFY(buy(c, fam.a, w1, 2, 10).ok && sell(c, fam.a, w1, 2).ok && buy(c, fam.b, w1, 1, 30).ok);
                    made = assemble(c, fam, w1, w1, 1);
                    apart = takeApart(c, fam, w1, w1, 1);
                    const Answer bought = buy(c, fam.a, w1, 4, 12);
                    QVERIFY2(made.ok && apart.ok && bought.ok, qPrintable(what + made.error + apart.error + bought.error));
                    costs << (amounts(208, made.idx, 2) + amounts(208, made.idx, 1)).join(u' ');
                    QCOMPARE(held(fam.b, perWarehouse), heldAs(perWarehouse, 1, 16.67, 16.67));
                    QCOMPARE(held(fam.kit, perWarehouse), heldAs(perWarehouse, 0, 0, 50));
                } else {
                    QVERIFY(buy(c, g, w1, 5, 10).ok);
                    const Answer sale = sell(c, g, w1, 8);
                    const Answer back = giveBack(c, g, w1, 2, sale.idx);
                    const Answer bought = buy(c, g, w1, 5, 16);
                    QVERIFY2(sale.ok && back.ok && bought.ok, qPrintable(what + sale.error + back.error + bought.error));
                    costs << QStringLiteral("%1 %2").arg(costOf(14, sale.idx), 0, 'f', 2).arg(costOf(16, back.idx), 0, 'f', 2);
                }
                QVERIFY2(costs == k.costs, qPrintable(what + QStringLiteral(": booked ") + costs.join(u' ')));
                const QString row =
                    f->text(QStringLiteral("SELECT group_concat(printf('%.2f', Amount), ' ') FROM StorLog WHERE GoodID = %1 AND InOutType = 3 AND BillType = 0 "
                                           "AND substr(BillDate, 1, 10) = '%2' AND abs(Amount) >= 0.005")
                                .arg(g)
                                .arg(QDate::currentDate().toString(Qt::ISODate)));
                QVERIFY2(row == k.difference, qPrintable(what + QStringLiteral(": the difference booked apart ") + row));
                QVERIFY2(held(g, perWarehouse) == heldAs(perWarehouse, k.qty, k.value, k.cost),
                         qPrintable(what + QStringLiteral(": held ") + held(g, perWarehouse)));
                for (int64_t each : fam.all()) {
                    QVERIFY2(unsound(each).isEmpty(), qPrintable(what + QStringLiteral(": ") + unsound(each)));
                    QVERIFY2(std::fabs(unbooked(each)) < 0.001, qPrintable(what + QStringLiteral(": stock less ledger %1").arg(unbooked(each))));
                }
                QVERIFY2(std::fabs(profitOffLedger(g)) < 0.001, qPrintable(what + QStringLiteral(": profit's cost less ledger %1").arg(profitOffLedger(g))));
                if (!k.kit) continue;
                // Taking the kit apart undone, the purchase fills the parts it took below nothing: the books
                // of a shop that never took it apart, and the difference booked apart goes.
                const Answer undone = reverseOf(c, typeOf(209), apart.idx);
                QVERIFY2(undone.ok, qPrintable(what + undone.error));
                QCOMPARE((amounts(208, made.idx, 2) + amounts(208, made.idx, 1)).join(u' '), QStringLiteral("24.00 30.00 54.00"));
                QCOMPARE(held(fam.a, perWarehouse), heldAs(perWarehouse, 2, 24, 12));
                QCOMPARE(held(fam.kit, perWarehouse), heldAs(perWarehouse, 1, 54, 54));
                QCOMPARE(num(QStringLiteral("SELECT total(abs(Amount)) FROM StorLog WHERE GoodID = %1 AND BillType = 0").arg(g)), 0.0);
                for (int64_t each : fam.all())
                    QVERIFY2(unsound(each).isEmpty() && std::fabs(unbooked(each)) < 0.001,
                             qPrintable(what + QStringLiteral(", taken apart undone: ") + unsound(each) + QString::number(unbooked(each))));
            }
        }
    }

    // 2 @ 10 bought and sold, 5 sold below nothing, the goods revalued to 15, 1 more sold, 10 @ 12
    // bought: the revaluation holds no unit to value and books nothing, the sales cost what filled them
    // (60.00 and 12.00), and the stock holds 4 at 12.
    void revaluedBelowNothing() {
        for (bool perWarehouse : {false, true}) {
            settings(perWarehouse, true);
            const QString what = perWarehouse ? QStringLiteral("per warehouse: ") : QStringLiteral("per goods: ");
            const int64_t g = nextGoods(QStringLiteral("NFV"), QStringLiteral("负库存调价"));
            Client c(server.port());
            c.bind();
            QVERIFY(buy(c, g, w1, 2, 10).ok && sell(c, g, w1, 2).ok);
            const Answer first = sell(c, g, w1, 5);
            const Answer revalued = posted(c, 11, head(11, w1, w1), {lineOf(11, 1, g, -5, 15)});
            QVERIFY2(first.ok && revalued.ok, qPrintable(what + first.error + revalued.error));
            QCOMPARE(num(QStringLiteral("SELECT total(Amount) FROM StorLog WHERE BillType = 11 AND BillID = %1").arg(revalued.idx)), 0.0);
            const Answer second = sell(c, g, w1, 1);
            QVERIFY2(second.ok, qPrintable(what + second.error));
            QCOMPARE(costOf(14, second.idx), 15.0);
            const Answer bought = buy(c, g, w1, 10, 12);
            QVERIFY2(bought.ok, qPrintable(what + bought.error));
            QCOMPARE(QStringList() << QString::number(costOf(14, first.idx), 'f', 2) << QString::number(costOf(14, second.idx), 'f', 2),
                     (QStringList{QStringLiteral("60.00"), QStringLiteral("12.00")}));
            QVERIFY2(held(g, perWarehouse) == heldAs(perWarehouse, 4, 48, 12), qPrintable(what + QStringLiteral("held ") + held(g, perWarehouse)));
            QVERIFY2(unsound(g).isEmpty(), qPrintable(what + unsound(g)));
            QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(what + QStringLiteral("stock less ledger %1").arg(unbooked(g))));
            QVERIFY2(std::fabs(profitOffLedger(g)) < 0.001, qPrintable(what + QStringLiteral("profit's cost less ledger %1").arg(profitOffLedger(g))));
        }
    }

    // 10 @ 10 bought, 12 sold, 2 @ 12 bought (the fill) and 5 @ 8: the fill reversed, the sale reversed,
    // or both in either order, give the books of a shop that never posted them, which holds what its
    // purchases left at what they cost (without the fill, the sale's 2 below nothing cost 8 each).
    void reversalsGiveTheBooksOfAShopThatNeverPostedThem() {
        enum Undo { Fill, Sale, FillThenSale, SaleThenFill };
        const char* names[] = {"the fill reversed", "the sale reversed", "the fill, then the sale", "the sale, then the fill"};
        for (bool perWarehouse : {false, true}) {
            settings(perWarehouse, true);
            for (Undo undo : {Fill, Sale, FillThenSale, SaleThenFill}) {
                const QString what = (perWarehouse ? QStringLiteral("per warehouse, ") : QStringLiteral("per goods, ")) + QString::fromUtf8(names[undo]);
                const bool fillGoes = undo != Sale, saleGoes = undo != Fill;
                Client c(server.port());
                c.bind();
                QStringList books[2];
                for (int shop = 0; shop < 2; ++shop) {  // 0 posts and reverses, 1 never posts
                    const int64_t g = nextGoods(QStringLiteral("NFR"), QStringLiteral("红冲填补"));
                    QList<std::pair<int, int64_t>> shared;
                    const Answer first = buy(c, g, w1, 10, 10);
                    shared << std::make_pair(2, int64_t(first.idx));
                    Answer sale, fill;
                    if (shop == 0 || !saleGoes) sale = sell(c, g, w1, 12);
                    if (shop == 0 || !fillGoes) fill = buy(c, g, w1, 2, 12);
                    const Answer last = buy(c, g, w1, 5, 8);
                    QVERIFY2(first.ok && last.ok && (sale.ok || (shop == 1 && saleGoes)) && (fill.ok || (shop == 1 && fillGoes)),
                             qPrintable(what + first.error + sale.error + fill.error + last.error));
                    if (!saleGoes) shared << std::make_pair(14, int64_t(sale.idx));
                    if (!fillGoes) shared << std::make_pair(2, int64_t(fill.idx));
                    shared << std::make_pair(2, int64_t(last.idx));
                    if (shop == 0) {
                        QList<std::pair<int, int>> order;
                        if (undo == Fill || undo == FillThenSale) order << std::make_pair(2, fill.idx);
                        if (saleGoes) order << std::make_pair(14, sale.idx);
                        if (undo == SaleThenFill) order << std::make_pair(2, fill.idx);
                        for (const auto& [type, bill] : order) {
                            const Answer r = reverseOf(c, typeOf(type), bill);
                            QVERIFY2(r.ok, qPrintable(what + QStringLiteral(": ") + r.error));
                        }
                    }
                    books[shop] = booksOf(g, perWarehouse, shared);
                    QVERIFY2(unsound(g).isEmpty(), qPrintable(what + QStringLiteral(": ") + unsound(g)));
                    QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(what + QStringLiteral(": stock less ledger %1").arg(unbooked(g))));
                    QVERIFY2(std::fabs(profitOffLedger(g)) < 0.001,
                             qPrintable(what + QStringLiteral(": profit's cost less ledger %1").arg(profitOffLedger(g))));
                }
                const QString left = undo == Fill   ? heldAs(perWarehouse, 3, 24, 8)
                                     : undo == Sale ? heldAs(perWarehouse, 17, 164, 164.0 / 17)
                                                    : heldAs(perWarehouse, 15, 140, 140.0 / 15);
                QCOMPARE(books[1].value(0), left);
                QVERIFY2(books[0] == books[1], qPrintable(what + QStringLiteral("\n  reversed: ") + books[0].join(QStringLiteral(" | ")) +
                                                          QStringLiteral("\n  never:    ") + books[1].join(QStringLiteral(" | "))));
            }
        }
    }
};

QTEST_GUILESS_MAIN(NegFillTest)
#include "test_negfill.moc"
