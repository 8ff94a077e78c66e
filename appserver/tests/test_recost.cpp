// A red reversal is a true undo, against a live server: after it the books are those of a shop where the
// reversed bill was never posted. Most cases run one history twice in the same account set, on two
// goods (and kits) of their own: once with the mistaken bill and its reversal, once without it; both
// must then hold the same stock, values, costs and booked line costs, and the stock value must be what
// the stock ledger booked and the cost of sales what the profit reports read from the lines.
#include "RecostBooks.h"
#include "ReportCalls.h"

#include "posting/Recost.h"
#include "store/Store.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <map>
#include <set>

using namespace belq;
using namespace belq::test;

class RecostTest : public RecostBooks {
    Q_OBJECT

    // What a bill booked, as the stock log and the bill show it: its ledger rows (a revaluation's as the
    // change of value it made on each stock key), the costs its audit wrote on its lines and header, and
    // the same of the bill that reversed it. Goods are named by their place in the family, so that the
    // bills of two shops compare; each figure with the tolerance it is kept to.
    struct Figure {
        QString what;
        double value = 0, tolerance = 0;
    };
    std::vector<Figure> bookedBy(const Family& fam, int type, int bill, bool perWarehouse) {
        const BillType& t = typeOf(type);
        const QList<int64_t> goods = fam.all();
        std::vector<Figure> out;
        const auto money = [&](const QString& what, double v) { out.push_back({what, v, 0.001}); };
        const auto price = [&](const QString& what, double v) { out.push_back({what, v, 1e-6 * std::max(1.0, std::fabs(v))}); };
        const auto columns = [&](const QString& of, const char* table, const QString& where, std::initializer_list<std::pair<const char*, bool>> named) {
            QStringList list;
            for (const auto& [name, isMoney] : named) list << QLatin1String(name);
            server::Stmt st(f->db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY IDX").arg(list.join(QStringLiteral(", ")), QLatin1String(table), where));
            for (int n = 0; st.step(); ++n) {
                int i = 0;
                for (const auto& [name, isMoney] : named) {
                    const QString what = of + QStringLiteral("%1 %2 of row %3").arg(QLatin1String(table), QLatin1String(name)).arg(n);
                    isMoney ? money(what, st.real(i)) : price(what, st.real(i));
                    ++i;
                }
            }
        };
        const int reversing = int(num(QStringLiteral("SELECT coalesce(hcidx, 0) FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(bill)));
        for (int b : {bill, reversing}) {
            if (b <= 0) continue;
            const QString of = b == bill ? QStringLiteral("bill: ") : QStringLiteral("reversing bill: ");
            server::Stmt rows(f->db, QStringLiteral("SELECT GoodID, InOutType, Number, StmID, Undone, Amount, UnitPrice FROM StorLog "
                                                    "WHERE BillType = %1 AND BillID = %2 AND InOutType <> 3 ORDER BY IDX")
                                         .arg(type)
                                         .arg(b));
            for (int n = 0; rows.step(); ++n) {
                const QString row = of + QStringLiteral("ledger row %1 (goods %2 %3 %4 at %5%6) ")
                                             .arg(n)
                                             .arg(goods.indexOf(rows.int64(0)))
                                             .arg(rows.int64(1) == 1 ? "in" : "out")
                                             .arg(rows.real(2))
                                             .arg(rows.int64(3))
                                             .arg(rows.int64(4) ? ", undone" : "");
                money(row + QStringLiteral("amount"), rows.real(5));
                price(row + QStringLiteral("unit price"), rows.real(6));
            }
            // A revaluation's rows by key: costed per goods the rows it writes follow the stock rows the
            // goods has, which a shop's mistakes may have opened in more warehouses.
            server::Stmt revalued(f->db, QStringLiteral("SELECT GoodID, %3, total(Amount) FROM StorLog WHERE BillType = %1 AND BillID = %2 "
                                                        "AND InOutType = 3 GROUP BY 1, 2 HAVING abs(total(Amount)) >= 0.005 ORDER BY 1, 2")
                                             .arg(type)
                                             .arg(b)
                                             .arg(perWarehouse ? QStringLiteral("StmID") : QStringLiteral("0")));
            while (revalued.step())
                money(of + QStringLiteral("revaluation of goods %1 at %2").arg(goods.indexOf(revalued.int64(0))).arg(revalued.int64(1)), revalued.real(2));
            const QString lines = QStringLiteral("MAINTABLEIDX = %1").arg(b), header = QStringLiteral("IDX = %1").arg(b);
            if (t.costColumn) columns(of, t.lines, lines, {{t.costColumn, false}});
            if (t.kit.goods) {
                columns(of, t.header, header, {{t.kit.price, false}, {t.kit.amount, true}});
                columns(of, t.lines, lines, {{t.kit.price, false}, {t.kit.amount, true}});
            }
            if (t.profit.cost) columns(of, t.header, header, {{t.profit.cost, true}, {t.profit.profit, true}});
        }
        return out;
    }
    // The lowest stock a goods held in any warehouse (of goods costed by batch: in any batch) after any
    // move that stands, in the ledger's order.
    double lowestStock(int64_t g, bool byBatch) {
        return num(QStringLiteral("SELECT coalesce(min(q), 0) FROM (SELECT sum(CASE InOutType WHEN 1 THEN Number WHEN 2 THEN -Number ELSE 0 END) "
                                  "OVER (PARTITION BY StmID%2 ORDER BY IDX) AS q FROM StorLog WHERE GoodID = %1 AND Undone = 0)")
                       .arg(g)
                       .arg(byBatch ? QStringLiteral(", BatchID") : QString()));
    }

    // The shapes of history the generator makes beside plain bills and their mistakes: all of them,
    // unless RECOST_SHAPES names some (a comma list of the names below, or "none"), to tell which one a
    // failure comes from.
    struct Shapes {
        bool otherWarehouse = true;  // "return": a sales return quoting a sale goes into the other warehouse half the time
        bool span = true;            // "span": a mistake's reversal takes along a bill posted since, reversed just before or just after it
        bool partsAtCost = true;     // "apart": half the disassemblies leave the parts' prices empty
        bool quietRevalue = true;    // "revalue": half the revaluations go to the cost one shop holds; costed per goods they name no warehouse
        bool noNegative = true;      // "negative": half the histories in a set that refuses negative stock
    };
    static Shapes shapesToRun() {
        Shapes s;
        if (!qEnvironmentVariableIsSet("RECOST_SHAPES")) return s;
        const QStringList named = qEnvironmentVariable("RECOST_SHAPES").split(QLatin1Char(','));
        s.otherWarehouse = named.contains(QStringLiteral("return"));
        s.span = named.contains(QStringLiteral("span"));
        s.partsAtCost = named.contains(QStringLiteral("apart"));
        s.quietRevalue = named.contains(QStringLiteral("revalue"));
        s.noNegative = named.contains(QStringLiteral("negative"));
        return s;
    }

private slots:
    void initTestCase() { QVERIFY2(startRecostBooks(), "AppServer did not start"); }
    void cleanup() { settings(false, false); }

    // A purchase entered twice and one copy reversed, by a clerk without any price right, on a new
    // goods and on one sold out before: the goods is left at the one purchase's cost, and the clerk's
    // next material return comes back at it.
    void duplicateReversed() {
        const int clerk =
            int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, "
                                         "LOOKGoods, LOOKCangku, LOOKZhanghu) VALUES ('rc_blind', 'rc_blind', '', 0, 0, 0, 0, 1, 1, 1, 1)")));
        for (int object : {2, 6, 14})
            f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (%1, %2, 1023)").arg(object).arg(clerk));
        f->exec(QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX) VALUES (%1)").arg(clerk));
        for (bool perWarehouse : {false, true})
            for (bool soldOut : {false, true}) {
                const QString what = QStringLiteral("per %1, %2: ").arg(perWarehouse ? "warehouse" : "goods", soldOut ? "sold out before" : "new goods");
                settings(perWarehouse, false);
                const int64_t g = nextGoods(QStringLiteral("DUP"), QStringLiteral("重复"));
                Client admin(server.port());
                admin.bind();
                if (soldOut) {
                    QVERIFY(buy(admin, g, w1, 10, 100).ok);
                    QVERIFY(sell(admin, g, w1, 10).ok);
                }
                Client c(server.port());
                c.bind(clerk);
                const Answer first = buy(c, g, w1, 10, 10);
                const Answer second = buy(c, g, w1, 10, 10);
                QVERIFY2(first.ok && second.ok, qPrintable(what + first.error + second.error));
                const Answer undo = reverseOf(c, typeOf(2), first.idx);
                QVERIFY2(undo.ok, qPrintable(what + undo.error));
                QCOMPARE(stockOf({g}, perWarehouse), QStringList{QStringLiteral("%1:10.000000 100.00 10.000000").arg(perWarehouse ? w1 : 0)});
                QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(what + QString::number(unbooked(g))));
                // The reversing bill's rows are the reversed bill's, negated.
                const int64_t rev = int64_t(num(QStringLiteral("SELECT hcidx FROM DEIM_STOCKMTB WHERE IDX = %1").arg(first.idx)));
                QCOMPARE(num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 2 AND BillID = %1").arg(rev)), -100.0);
                const Answer back = posted(c, 6, head(6, 0, w1), {lineOf(6, 1, g, 1, 0)});
                QVERIFY2(back.ok, qPrintable(what + back.error));
                QCOMPARE(num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 6 AND BillID = %1").arg(back.idx)), 10.0);
            }
    }

    // A clerk granted one warehouse, who sees only his own bills, reverses his mistyped purchase: the
    // colleague's transfer into a warehouse the clerk may not use and the sale from there are re-costed
    // with it (the posting writes past his grants; he reads none of it).
    void narrowClerksReversalRecostsColleagues() {
        settings(true, false);
        const int clerk =
            int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, "
                                         "LOOKGoods, LOOKCangku, LOOKZhanghu) VALUES ('rc_narrow', 'rc_narrow', '', 0, 0, 0, 0, 1, 1, 0, 1)")));
        f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (2, %1, 1023)").arg(clerk));
        f->exec(QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX) VALUES (%1)").arg(clerk));
        f->exec(QStringLiteral("INSERT INTO STM_USRSTM (UserIDX, STMIDX) VALUES (%1, %2)").arg(clerk).arg(w1));
        const int64_t g = nextGoods(QStringLiteral("NRW"), QStringLiteral("窄"));
        Client admin(server.port());
        admin.bind();
        QVERIFY(buy(admin, g, w1, 10, 10).ok);
        Client c(server.port());
        c.bind(clerk);
        const Answer wrong = buy(c, g, w1, 1, 1e6);
        QVERIFY2(wrong.ok, qPrintable(wrong.error));
        QVERIFY(transfer(admin, g, w1, w2, 5).ok);
        const Answer sale = sell(admin, g, w2, 2);
        QVERIFY(sale.ok);
        const Answer undo = reverseOf(c, typeOf(2), wrong.idx);
        QVERIFY2(undo.ok, qPrintable(undo.error));
        QCOMPARE(num(QStringLiteral("SELECT CostPrice FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(sale.idx)), 10.0);
        QCOMPARE(stockOf({g}, true),
                 (QStringList{QStringLiteral("%1:5.000000 50.00 10.000000").arg(w1), QStringLiteral("%1:3.000000 30.00 10.000000").arg(w2)}));
        QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(QString::number(unbooked(g))));
    }

    // A mistyped price carried on before its purchase is reversed goes where the posting carried it: a
    // sale and the return quoting it, a kit assembled of the goods and the parts taken apart from it, a
    // transfer's receiving warehouse. After the reversal each holds what it would without the mistake.
    void carriedPricesFollowTheUndo() {
        enum Kind { Buy, Wrong, Sell, Return, Assemble, TakeApart, Transfer, SellThere, Undo };
        struct Step {
            Kind kind;
            double q = 0, price = 0;
        };
        struct Case {
            const char* what;
            bool perWarehouse;
            QList<Step> steps;
        };
        const double wrong = 1e6;
        const Case cases[] = {
            {"a sale and its return", false, {{Buy, 10, 10}, {Wrong, 1, wrong}, {Sell, 1}, {Buy, 10, 10}, {Return, 1}, {Undo}}},
            {"per warehouse: a sale and its return", true, {{Buy, 10, 10}, {Wrong, 1, wrong}, {Sell, 1}, {Buy, 10, 10}, {Return, 1}, {Undo}}},
            {"a kit assembled of it", false, {{Buy, 30, 10}, {Wrong, 1, wrong}, {Assemble, 5}, {Undo}}},
            {"parts taken apart from the kit", false, {{Buy, 30, 10}, {Wrong, 1, wrong}, {Assemble, 5}, {TakeApart, 2}, {Undo}}},
            {"per warehouse: parts taken apart", true, {{Buy, 30, 10}, {Wrong, 1, wrong}, {Assemble, 5}, {TakeApart, 2}, {Sell, 3}, {Undo}}},
            {"per warehouse: a transfer and its next sale", true, {{Buy, 10, 10}, {Wrong, 1, wrong}, {Transfer, 5}, {SellThere, 2}, {Undo}}},
        };
        for (const Case& k : cases) {
            const QString what = QString::fromUtf8(k.what) + QStringLiteral(": ");
            settings(k.perWarehouse, false);
            QStringList books[2];
            for (int shop = 0; shop < 2; ++shop) {
                const Family fam = newFamily();
                Client c(server.port());
                c.bind();
                int mistaken = 0, sale = 0;
                for (const Step& s : k.steps) {
                    if (shop == 1 && (s.kind == Wrong || s.kind == Undo)) continue;
                    Answer a;
                    switch (s.kind) {
                        case Buy:
                            a = buy(c, fam.a, w1, s.q, s.price);
                            if (a.ok) a = buy(c, fam.b, w1, s.q, s.price);
                            break;
                        case Wrong:
                            a = buy(c, fam.a, w1, s.q, s.price);
                            mistaken = a.idx;
                            break;
                        case Sell:
                            a = sell(c, fam.a, w1, s.q);
                            sale = a.idx;
                            break;
                        case Return:
                            a = giveBack(c, fam.a, w1, s.q, sale);
                            break;
                        case Assemble:
                            a = assemble(c, fam, w1, w1, s.q);
                            break;
                        case TakeApart:
                            a = takeApart(c, fam, w1, w2, s.q);
                            break;
                        case Transfer:
                            a = transfer(c, fam.a, w1, w2, s.q);
                            break;
                        case SellThere:
                            a = sell(c, fam.a, w2, s.q);
                            break;
                        case Undo:
                            a = reverseOf(c, typeOf(2), mistaken);
                            break;
                    }
                    QVERIFY2(a.ok, qPrintable(what + QStringLiteral("step %1 of shop %2: ").arg(int(s.kind)).arg(shop) + a.error));
                }
                books[shop] = stockOf(fam.all(), k.perWarehouse);
                for (int64_t g : fam.all()) {
                    QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(what + QStringLiteral("stock less ledger %1").arg(unbooked(g))));
                    QVERIFY2(std::fabs(profitOffLedger(g)) < 0.001, qPrintable(what + QStringLiteral("profit's cost less ledger %1").arg(profitOffLedger(g))));
                }
                // What the next clerk's material return books.
                const Answer back = posted(c, 6, head(6, 0, w1), {lineOf(6, 1, fam.a, 100, 0)});
                QVERIFY2(back.ok, qPrintable(what + back.error));
                books[shop]
                    << QStringLiteral("return %1").arg(num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 6 AND BillID = %1").arg(back.idx)));
            }
            QVERIFY2(books[0] == books[1], qPrintable(what + QStringLiteral("\n  after the reversal: ") + books[0].join(QStringLiteral("  ")) +
                                                      QStringLiteral("\n  never mistaken:     ") + books[1].join(QStringLiteral("  "))));
        }
    }

    // A sale that took stock at a mistyped cost, reversed after the purchase's reversal re-costed it: the
    // pair nets to nothing in the stock ledger and in the profit reports alike.
    void saleReversedAfterRecosting() {
        for (bool perWarehouse : {false, true}) {
            settings(perWarehouse, false);
            const int64_t g = nextGoods(QStringLiteral("SRV"), QStringLiteral("售退"));
            Client c(server.port());
            c.bind();
            QVERIFY(buy(c, g, w1, 10, 10).ok);
            const Answer wrong = buy(c, g, w1, 1, 1e6);
            const Answer sale = sell(c, g, w1, 5);
            QVERIFY(wrong.ok && sale.ok);
            QVERIFY(reverseOf(c, typeOf(2), wrong.idx).ok);
            QCOMPARE(num(QStringLiteral("SELECT CostPrice FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(sale.idx)), 10.0);
            QCOMPARE(num(QStringLiteral("SELECT COSTPRICE FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(sale.idx)), 50.0);
            QVERIFY(reverseOf(c, typeOf(14), sale.idx).ok);
            QCOMPARE(stockOf({g}, perWarehouse), QStringList{QStringLiteral("%1:10.000000 100.00 10.000000").arg(perWarehouse ? w1 : 0)});
            QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(QString::number(unbooked(g))));
            QVERIFY2(std::fabs(profitOffLedger(g)) < 0.001, qPrintable(QString::number(profitOffLedger(g))));
            QCOMPARE(num(QStringLiteral("SELECT total(Amount) FROM StorLog WHERE GoodID = %1 AND BillType = 14").arg(g)), 0.0);
        }
    }

    // Units bought into negative stock up to exactly nothing book what they cost.
    void purchaseFillingNegativeStock() {
        settings(false, true);
        const int64_t g = nextGoods(QStringLiteral("NEG"), QStringLiteral("负库存"));
        Client c(server.port());
        c.bind();
        QVERIFY(sell(c, g, w1, 3).ok);
        const Answer p = buy(c, g, w1, 3, 10);
        QVERIFY2(p.ok, qPrintable(p.error));
        QCOMPARE(num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 2 AND BillID = %1").arg(p.idx)), 30.0);
        QCOMPARE(num(QStringLiteral("SELECT PayMoney FROM RecePayLog WHERE BillType = 2 AND BillID = %1").arg(p.idx)), 30.0);
        QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(QString::number(unbooked(g))));
    }

    // A closed month is never rewritten: a bill of a closed month is not reversed (but a stock transfer,
    // whose goods go back by a transfer of today), and neither is a bill whose re-costing would change
    // a move of a closed month.
    void closedMonthsStay() {
        settings(true, false);
        const QDate today = QDate::currentDate();
        const QDate lastMonth = today.addMonths(-1);
        const QDate closedEnd = QDate(lastMonth.year(), lastMonth.month(), lastMonth.daysInMonth());
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET OPENTIME = '%1'").arg(lastMonth.addDays(-lastMonth.day() + 1).addMonths(-1).toString(Qt::ISODate)),
                f->sys);
        const int64_t g = nextGoods(QStringLiteral("CLM"), QStringLiteral("月结"));
        Client c(server.port());
        c.bind();
        const auto dated = [&](int type, Fields h, const std::vector<Fields>& lines, const QDate& day) {
            for (auto& [name, value] : h)
                if (name == QStringLiteral("BILLDATE")) value = Variant(day);
            return posted(c, type, h, lines);
        };
        const QDate inClosed = QDate(closedEnd.year(), closedEnd.month(), 10);
        const Answer bought = dated(2, head(2, 0, w1), {lineOf(2, 1, g, 10, 10)}, inClosed);
        const Answer moved = dated(12, head(12, w1, w2), {lineOf(12, 1, g, 4, 0)}, inClosed);
        // A purchase of this month, then a sale dated in the month about to close.
        const Answer late = buy(c, g, w1, 10, 1000);
        const Answer sold = dated(14, head(14, w1, 0), {lineOf(14, 1, g, 2, 20)}, inClosed.addDays(5));
        QVERIFY2(bought.ok && moved.ok && late.ok && sold.ok, qPrintable(bought.error + moved.error + late.error + sold.error));
        f->exec(QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (%1, '%2', '%3')")
                    .arg(closedEnd.year() * 100 + closedEnd.month())
                    .arg(QDate(closedEnd.year(), closedEnd.month(), 1).toString(Qt::ISODate), closedEnd.toString(Qt::ISODate)));
        const QString month = QStringLiteral("%1年%2月").arg(closedEnd.year()).arg(closedEnd.month());
        const QStringList before = stockOf({g}, true);
        const double closedSale = num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 14 AND BillID = %1").arg(sold.idx));
        const Answer a = reverseOf(c, typeOf(2), bought.idx);
        QVERIFY2(!a.ok && a.error.contains(month), qPrintable(a.error));
        const Answer b = reverseOf(c, typeOf(2), late.idx);
        QVERIFY2(!b.ok && b.error.contains(month), qPrintable(b.error));
        QCOMPARE(stockOf({g}, true), before);
        QCOMPARE(num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 14 AND BillID = %1").arg(sold.idx)), closedSale);
        // The transfer of the closed month goes back today, at today's cost of its receiving warehouse.
        const Answer back = reverseOf(c, typeOf(12), moved.idx);
        QVERIFY2(back.ok, qPrintable(back.error));
        QCOMPARE(num(QStringLiteral("SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(g).arg(w2)), 0.0);
        QCOMPARE(num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 14 AND BillID = %1").arg(sold.idx)), closedSale);
        QCOMPARE(num(QStringLiteral("SELECT count(*) FROM StorLog WHERE BillDate <= '%1' AND GoodID = %2 AND Undone <> 0")
                         .arg(closedEnd.toString(Qt::ISODate))
                         .arg(g)),
                 0.0);
        QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(QString::number(unbooked(g))));
        f->exec(QStringLiteral("DELETE FROM MonthClose"));
    }

    // A set an older server posted on: its reversal left the emptied row at the reversed price, and a
    // purchase was posted before the ledger kept the cost before a move. Its first posting mends the
    // ledger: the next material return comes back at what the books would hold without the reversed
    // bill, and a reversal now of the older purchase re-costs from the cost the ledger had then.
    void olderLedgerMended() {
        settings(false, false);
        Client c(server.port());
        c.bind();
        const int64_t emptied = nextGoods(QStringLiteral("OLD"), QStringLiteral("旧帐"));
        const Answer wrong = buy(c, emptied, w1, 1, 1e6);
        QVERIFY(wrong.ok && reverseOf(c, typeOf(2), wrong.idx).ok);
        const int64_t held = nextGoods(QStringLiteral("OLD"), QStringLiteral("旧帐"));
        QVERIFY(buy(c, held, w1, 10, 10).ok);
        const Answer later = buy(c, held, w1, 1, 1e6);
        QVERIFY(later.ok);
        // As the older server left them: no rule, no cost before, nothing undone, the emptied row at the
        // reversed price (its reversal booked the plain negation there).
        f->exec(QStringLiteral("UPDATE StorLog SET CostRule = NULL, CostBefore = NULL, Undone = 0 WHERE GoodID IN (%1, %2)").arg(emptied).arg(held));
        f->exec(QStringLiteral("UPDATE BEIM_STOINFOR SET COSTPRICE = 1000000 WHERE GOODSIDX = %1").arg(emptied));
        f->exec(QStringLiteral("INSERT INTO PostingMend (PENDING) VALUES (1)"));
        const Answer back = posted(c, 6, head(6, 0, w1), {lineOf(6, 1, emptied, 100, 0)});
        QVERIFY2(back.ok, qPrintable(back.error));
        QCOMPARE(num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 6 AND BillID = %1").arg(back.idx)), 0.0);
        QCOMPARE(num(QStringLiteral("SELECT count(*) FROM PostingMend")), 0.0);
        QCOMPARE(num(QStringLiteral("SELECT count(*) FROM StorLog WHERE CostRule IS NULL OR CostBefore IS NULL")), 0.0);
        QVERIFY(reverseOf(c, typeOf(2), later.idx).ok);
        QCOMPARE(stockOf({held}, false), QStringList{QStringLiteral("0:10.000000 100.00 10.000000")});
    }

    // Every statement of a re-costing reads through the index it names, whatever statistics the books
    // keep: planned on a copy of the books, under statistics that make the ledger look tiny and the
    // returns' index by quoted line useless (as ANALYZE leaves them where one goods has every return),
    // and under the books' own, none of them reads a table or index whole.
    void recostingReadsThroughItsIndexes() {
        const QString copy = server.dataDir() + QStringLiteral("/plans.db");
        QFile::remove(copy);
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(copy.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_backup* b = sqlite3_backup_init(db, "main", f->db, "main");
        QVERIFY(b);
        QCOMPARE(sqlite3_backup_step(b, -1), SQLITE_DONE);
        sqlite3_backup_finish(b);
        const auto run = [&](const QString& sql) { QCOMPARE(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK); };
        const QStringList statements = server::posting::recostStatements();
        QVERIFY(statements.size() > 20);
        for (const bool skewed : {true, false}) {
            run(QStringLiteral("ANALYZE"));
            if (skewed) {
                run(QStringLiteral("DELETE FROM sqlite_stat1"));
                run(
                    QStringLiteral("INSERT INTO sqlite_stat1 VALUES ('StorLog', NULL, '8'), ('StorLog', 'IX_StorLog_BillLine', '8 8 8 8'), "
                                   "('StorLog', 'IX_StorLog_GoodsMoves', '8 8 1'), ('StorLog', 'IX_StorLog_Goods', '8 1 1 1'), "
                                   "('DEIM_SALERECEDESUB', NULL, '1000000'), ('DEIM_SALERECEDESUB', 'IX_DEIM_SALERECEDESUB_Quote', '1000000 1000000')"));
            }
            run(QStringLiteral("ANALYZE sqlite_schema"));
            for (const QString& text : statements) {
                sqlite3_stmt* st = nullptr;
                const QByteArray plan = (QStringLiteral("EXPLAIN QUERY PLAN ") + text).toUtf8();
                QVERIFY2(sqlite3_prepare_v2(db, plan.constData(), -1, &st, nullptr) == SQLITE_OK, qPrintable(text + QLatin1Char(' ') + sqlite3_errmsg(db)));
                QStringList steps;
                while (sqlite3_step(st) == SQLITE_ROW) steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
                sqlite3_finalize(st);
                for (const QString& step : std::as_const(steps))
                    QVERIFY2(!step.startsWith(QLatin1String("SCAN")), qPrintable(text + QStringLiteral("\n  ") + steps.join(QStringLiteral("\n  "))));
                if (text.contains(QLatin1String("CROSS JOIN StorLog")))
                    QVERIFY2(steps.size() >= 2 && steps[0].contains(QLatin1String("_Quote")), qPrintable(steps.join(QStringLiteral("\n  "))));
            }
        }
        sqlite3_close(db);
        QFile::remove(copy);
    }

    // Generated histories of a few hundred bills of every kind, with mistakes reversed later and bills
    // reversed in both shops, on both costing settings, where negative stock is allowed and where it is
    // refused: the shop with the reversed mistakes holds what the shop without them holds, every bill
    // of both booked the same to the cent (a reversed one and its reversing bill too), and in each shop
    // the stock value, the stock ledger and the profit reports agree.
    void generatedHistory_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("perWarehouse");
        QTest::addColumn<bool>("noNegative");
        // RECOST_SEED runs other histories; a history is its seed, so each runs again alone by its name.
        const quint32 first = qEnvironmentVariableIsSet("RECOST_SEED") ? quint32(qEnvironmentVariableIntValue("RECOST_SEED")) : 815;
        for (quint32 i = 0; i < 4; ++i) {
            const bool perWarehouse = i % 2 == 1, noNegative = i >= 2;
            QTest::addRow("seed %u, per %s, negative stock %s", first + i, perWarehouse ? "warehouse" : "goods", noNegative ? "refused" : "allowed")
                << first + i << perWarehouse << noNegative;
        }
    }
    void generatedHistory() {
        QFETCH(quint32, seed);
        QFETCH(bool, perWarehouse);
        QFETCH(bool, noNegative);
        const Shapes shapes = shapesToRun();
        // In a set that refuses negative stock a mistake only brings goods in (a purchase, a receipt, a
        // material return): the shop with its mistakes outstanding then holds at least what the shop
        // without them holds, in every warehouse and batch and after every move. So a bill or a
        // reversal of both shops goes to the shop without mistakes first, and where that shop refuses it
        // for a shortage it is made in neither; what it accepts the other accepts too; and reversing a
        // mistake takes no later move of the shop below nothing. (A mistake taking goods out or moving
        // them could leave one shop short where the other is not, and the reversal of another mistake
        // refused for a shortage its shop had only through that one.)
        const bool refusing = noNegative && shapes.noNegative;
        enum Kind { Buy, Sell, GiveBack, BuyBack, Draw, Return, In, Out, Move, Kit, Apart, Revalue, Count, BatchBuy, BatchSell, BatchMove, Kinds };
        settings(perWarehouse, !refusing);
        QRandomGenerator rnd(seed);
        const int steps = 200;
        const Family fam[2] = {newFamily(), newFamily()};
        std::unique_ptr<Client> clients[2] = {std::make_unique<Client>(server.port()), std::make_unique<Client>(server.port())};
        Client* c[2] = {clients[0].get(), clients[1].get()};
        c[0]->bind();
        c[1]->bind();
        // A bill of the history: shop 0 holds the mistakes (and their reversals) besides the bills of both.
        struct Done {
            int type = 0;
            int idx[2] = {0, 0};
            bool mistake = false, reversed = false, quoted = false;
            bool spanned = false;  // reversed inside a mistake's span, just before or after the mistake
            double left = 0;       // a sale: what its returns may still take
            int64_t goods = 0;     // which goods of the family (0 a, 1 b, 2 batch, 3 kit)
            int64_t stm = 0;
            double qty = 0;  // what it moved (of the goods its warehouse names)
        };
        std::vector<Done> done;
        std::map<int64_t, int> outstanding;  // goods of the family -> mistakes not reversed yet
        std::set<QString> batches;           // batch codes bought in both shops
        std::map<QString, int> refused;      // the shortage refusals met, by text
        int bills = 0, reversals = 0, spanBefore = 0, spanAfter = 0, otherWarehouse = 0, partsAtCost = 0, quiet = 0;
        QString failure;
        QStringList belowNothing;  // where negative stock is refused: moves a reversal left below nothing
        const auto goodsOf = [&](int shop, int which) {
            const Family& f2 = fam[shop];
            return which == 0 ? f2.a : which == 1 ? f2.b : which == 2 ? f2.batch : f2.kit;
        };
        const auto pending = [&] {
            int n = 0;
            for (const auto& [goods, count] : outstanding) n += count;
            return n;
        };
        // A refusal naming a batch: goods costed by batch never go below nothing, in either setting.
        const auto namesBatch = [](const Answer& a) {
            if (a.error.contains(QStringLiteral("批号“"))) return true;
            const DataPacket* p = a.packet.packet();
            const int name = p ? p->fieldIndex(QStringLiteral("GOODNAME")) : -1;
            if (name < 0) return false;
            for (const VariantList& row : p->rows)
                if (row[size_t(name)].toString().contains(QStringLiteral("批号“"))) return true;
            return false;
        };
        // A refusal for a shortage where the set refuses negative stock (or of a batch): a text that says
        // what is short, or (through the command that answers them) the shortage rows with an empty message.
        const auto refusedShort = [&](const Answer& a, const QString& what) {
            if (a.ok || !(refusing || namesBatch(a)) || !(a.error.contains(QStringLiteral("不足")) || (a.error.isEmpty() && !a.packet.isNull()))) return false;
            ++refused[what + (a.error.isEmpty() ? QStringLiteral(": shortage rows, no text") : QStringLiteral(": ") + a.error)];
            return true;
        };
        // Where the set refuses negative stock, a reversal that would leave a later move without its
        // stock is refused: after one made no move that stands went below nothing, in any warehouse or
        // batch of the family's goods (each goods named when it first goes lower).
        std::map<int64_t, double> lows;
        const auto noneBelowNothing = [&](const QString& after) {
            if (!refusing) return;
            for (int shop = 0; shop < 2; ++shop)
                for (int64_t g : fam[shop].all()) {
                    const double low = lowestStock(g, g == fam[shop].batch);
                    if (low >= lows[g] - 1e-6) continue;
                    lows[g] = low;
                    belowNothing << QStringLiteral("after %1, a move of shop %2's goods %3 went down to %4")
                                        .arg(after)
                                        .arg(shop)
                                        .arg(fam[shop].all().indexOf(g))
                                        .arg(low);
                }
        };
        const auto reversible = [](const Done& d) { return !d.reversed && !d.quoted && d.type != 11 && d.type != 13; };
        // A bill of both shops reversed, in the shop without mistakes first: whether it was.
        const auto reverseBoth = [&](Done& d) {
            const Answer r1 = reverseOf(*c[1], typeOf(d.type), d.idx[1]);
            if (!r1.ok) {
                if (!refusedShort(r1, QStringLiteral("reversal of type %1").arg(d.type))) {
                    failure = QStringLiteral("reversal of type %1: %2").arg(d.type).arg(r1.error);
                } else if (pending() == 0) {
                    // No mistake outstanding: both shops hold the same moves, and the other refuses too.
                    const Answer r0 = reverseOf(*c[0], typeOf(d.type), d.idx[0]);
                    if (!refusedShort(r0, QStringLiteral("reversal of type %1 in the other shop").arg(d.type)))
                        failure = QStringLiteral("reversal of type %1 refused in the shop without mistakes only (%2); in the other: %3")
                                      .arg(d.type)
                                      .arg(r1.error, r0.ok ? QStringLiteral("reversed") : r0.error);
                }
                return false;
            }
            const Answer r0 = reverseOf(*c[0], typeOf(d.type), d.idx[0]);
            if (!r0.ok) {
                failure = QStringLiteral("reversal of type %1 refused in the shop with mistakes only: %2").arg(d.type).arg(r0.error);
                return false;
            }
            d.reversed = true;
            ++reversals;
            noneBelowNothing(QStringLiteral("the reversal of a bill of type %1").arg(d.type));
            return true;
        };
        // A mistake reversed; with the span shape a bill of both shops posted since, on goods the mistake
        // reaches, is reversed just before it or just after it.
        const auto reverseMistake = [&](size_t i) {
            size_t inside = done.size();
            bool before = false;
            if (shapes.span) {
                std::vector<size_t> since;
                for (size_t j = i + 1; j < done.size(); ++j) {
                    const Done& b = done[j];
                    const int64_t g = done[i].goods;
                    if (!b.mistake && reversible(b) && (b.goods == g || (b.goods != 2 && g != 2 && (b.goods == 3 || g == 3)))) since.push_back(j);
                }
                if (!since.empty()) inside = since[rnd.bounded(int(since.size()))], before = rnd.bounded(2) == 0;
            }
            if (inside < done.size() && before && reverseBoth(done[inside])) done[inside].spanned = true, ++spanBefore;
            if (!failure.isEmpty()) return;
            Done& m = done[i];
            const Answer r = reverseOf(*c[0], typeOf(m.type), m.idx[0]);
            if (!r.ok) {
                failure = QStringLiteral("reversal of the mistake of type %1: %2").arg(m.type).arg(r.error);
                return;
            }
            m.reversed = true;
            --outstanding[m.goods];
            ++reversals;
            noneBelowNothing(QStringLiteral("the reversal of a mistake of type %1").arg(m.type));
            if (inside < done.size() && !before && reverseBoth(done[inside])) done[inside].spanned = true, ++spanAfter;
        };
        for (int step = 0; step < steps && failure.isEmpty(); ++step) {
            // Now and then a reversal: a mistake of shop 0, or a bill of both shops.
            if (step > 5 && rnd.bounded(5) == 0) {
                // Where negative stock is refused, half of them take a bill that brought in goods its
                // warehouse still holds but a later bill needed (the stock went below what it brought in
                // since): taking it away leaves today's stock above nothing, not every move since.
                std::vector<size_t> open, in;
                for (size_t i = 0; i < done.size(); ++i) {
                    const Done& d = done[i];
                    if (!reversible(d)) continue;
                    open.push_back(i);
                    if (!refusing || d.mistake || !(d.type == 2 || d.type == 6 || d.type == 7 || d.type == 16)) continue;
                    const int64_t g = goodsOf(1, int(d.goods));
                    const double held = num(QStringLiteral("SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(g).arg(d.stm));
                    const double lowest =
                        num(QStringLiteral("SELECT min(q) FROM (SELECT IDX, sum(CASE InOutType WHEN 1 THEN Number WHEN 2 THEN -Number ELSE 0 END) "
                                           "OVER (ORDER BY IDX) AS q FROM StorLog WHERE GoodID = %1 AND StmID = %2 AND Undone = 0) "
                                           "WHERE IDX >= (SELECT min(IDX) FROM StorLog WHERE BillType = %3 AND BillID = %4)")
                                .arg(g)
                                .arg(d.stm)
                                .arg(d.type)
                                .arg(d.idx[1]));
                    if (held >= d.qty && lowest < d.qty) in.push_back(i);
                }
                if (!open.empty()) {
                    const std::vector<size_t>& from = !in.empty() && rnd.bounded(2) == 0 ? in : open;
                    const size_t i = from[rnd.bounded(int(from.size()))];
                    if (done[i].mistake)
                        reverseMistake(i);
                    else
                        reverseBoth(done[i]);
                    continue;
                }
            }
            // Where negative stock is refused goods come in more often, or most bills taking them out
            // would find none.
            const int drawn = int(rnd.bounded(int(Kinds) + (refusing ? 4 : 0)));
            const Kind kind = drawn < Kinds ? Kind(drawn) : drawn == Kinds + 2 ? BatchBuy : drawn == Kinds + 1 ? In : Buy;
            const bool bringsIn = kind == Buy || kind == In || kind == Return || kind == BatchBuy;
            // A mistake takes no goods costed by batch out: a batch never goes below nothing, so the shop
            // without it would take from a batch what the other may not.
            const bool mistake = kind != Count && kind != Revalue && kind != GiveBack && rnd.bounded(6) == 0 &&
                                 (bringsIn || (!refusing && kind != BatchSell && kind != BatchMove));
            const int which = kind == BatchBuy || kind == BatchSell || kind == BatchMove ? 2 : int(rnd.bounded(2));
            if (kind == Count && pending() > 0) continue;
            const int64_t stm = rnd.bounded(2) ? w1 : w2, other = stm == w1 ? w2 : w1;
            double q = 1 + rnd.bounded(9);
            // Where negative stock is refused, what goes out is mostly what the shop without mistakes holds.
            if (refusing && which < 2 && (kind == Sell || kind == Draw || kind == Out || kind == Move)) {
                const double held =
                    num(QStringLiteral("SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goodsOf(1, which)).arg(stm));
                if (held >= 1) q = std::min(q, std::floor(held));
            }
            double price = (5 + rnd.bounded(100) / 10.0) * (mistake && rnd.bounded(2) ? 1000 : 1);
            const int64_t kitTo = rnd.bounded(2) ? stm : other;
            Done d;
            d.mistake = mistake;
            d.goods = which;
            d.stm = stm;
            d.qty = q;
            const QString code = QStringLiteral("G%1").arg(step);
            size_t quoted = done.size();
            int64_t backTo = 0;
            if (kind == GiveBack) {
                // Any sale of the goods that its returns have not taken whole (returns come in either
                // order of their sales); with the return shape, half the time one made since a mistake
                // in its warehouse that is not reversed yet, whose reversal will change the sale's cost.
                std::vector<size_t> sales, spanned;
                for (size_t i = 0; i < done.size(); ++i) {
                    if (done[i].type != 14 || done[i].mistake || done[i].reversed || done[i].goods != which || done[i].left < 1) continue;
                    sales.push_back(i);
                    for (size_t j = 0; j < i; ++j)
                        if (done[j].mistake && !done[j].reversed && (done[j].type == 2 || done[j].type == 7) && done[j].goods == which &&
                            done[j].stm == done[i].stm) {
                            spanned.push_back(i);
                            break;
                        }
                }
                if (sales.empty()) continue;
                const std::vector<size_t>& from = shapes.otherWarehouse && !spanned.empty() && rnd.bounded(4) != 0 ? spanned : sales;
                quoted = from[rnd.bounded(int(from.size()))];
                backTo = done[quoted].stm;
                if (shapes.otherWarehouse && rnd.bounded(2)) {
                    // Into the other warehouse, after a transfer there from the sale's: a key the
                    // re-costing of the sale's warehouse reaches twice, first by the return and at an
                    // earlier move by the transfer.
                    backTo = backTo == w1 ? w2 : w1;
                    Done t;
                    t.type = 12, t.goods = which, t.stm = done[quoted].stm;
                    const double moved = 1 + rnd.bounded(3);
                    for (int shop : {1, 0}) {
                        const Answer a = transfer(*c[shop], goodsOf(shop, which), t.stm, backTo, moved);
                        if (shop == 1 && refusedShort(a, QStringLiteral("audit of type 12"))) break;
                        QVERIFY2(a.ok, qPrintable(QStringLiteral("step %1, a transfer before a return, shop %2: %3").arg(step).arg(shop).arg(a.error)));
                        t.idx[shop] = a.idx;
                        ++bills;
                    }
                    if (t.idx[0]) done.push_back(t);
                }
            }
            // Costed per goods a revaluation names no warehouse: of goods without any stock row it would
            // have nothing to set the cost on.
            if (kind == Revalue && !perWarehouse && shapes.quietRevalue &&
                num(QStringLiteral("SELECT count(*) FROM BEIM_STOINFOR WHERE GOODSIDX = %1").arg(goodsOf(1, which))) == 0)
                continue;
            const bool typed = kind != Apart || !shapes.partsAtCost || rnd.bounded(2) == 0;
            bool quietly = kind == Revalue && shapes.quietRevalue && rnd.bounded(2) == 0;
            if (quietly) {
                // A revaluation that changes no value in one shop: of goods it holds none of (sold out,
                // or only in the other shop), at any price; else to the cost it holds.
                const int64_t g = goodsOf(int(rnd.bounded(2)), which);
                const QString where = perWarehouse ? QStringLiteral("GOODSIDX = %1 AND STMIDX = %2").arg(g).arg(stm) : QStringLiteral("GOODSIDX = %1").arg(g);
                const double held = num(QStringLiteral("SELECT total(STORAGENUMBER) FROM BEIM_STOINFOR WHERE ") + where);
                const double cost = num(QStringLiteral("SELECT max(COSTPRICE) FROM BEIM_STOINFOR WHERE ") + where);
                if (held != 0 && cost > 0) price = cost;
                quietly = held == 0 || cost > 0;
            }
            QString codeToSell;
            if (kind == BatchSell || kind == BatchMove) {
                if (batches.empty()) continue;
                auto it = batches.begin();
                std::advance(it, rnd.bounded(int(batches.size())));
                codeToSell = *it;
            }
            bool skipped = false;
            for (int shop : mistake ? std::vector<int>{0} : std::vector<int>{1, 0}) {
                const int64_t g = goodsOf(shop, which);
                Answer a;
                switch (kind) {
                    case Buy:
                        a = buy(*c[shop], g, stm, q, price), d.type = 2;
                        break;
                    case Sell:
                        a = sell(*c[shop], g, stm, q), d.type = 14, d.left = q;
                        break;
                    case GiveBack:
                        a = giveBack(*c[shop], g, backTo, 1, done[quoted].idx[shop]), d.type = 16, d.stm = backTo, d.qty = 1;
                        break;
                    case BuyBack:
                        a = posted(*c[shop], 10, head(10, stm, 0), {lineOf(10, 1, g, 1, 10)}), d.type = 10;
                        break;
                    case Draw:
                        a = posted(*c[shop], 5, head(5, stm, 0), {lineOf(5, 1, g, q, 0)}), d.type = 5;
                        break;
                    case Return:
                        a = posted(*c[shop], 6, head(6, 0, stm), {lineOf(6, 1, g, 1, 0)}), d.type = 6, d.qty = 1;
                        break;
                    case In:
                        a = posted(*c[shop], 7, head(7, 0, stm), {lineOf(7, 1, g, q, price)}), d.type = 7;
                        break;
                    case Out:
                        a = posted(*c[shop], 8, head(8, stm, 0), {lineOf(8, 1, g, q, 0)}), d.type = 8;
                        break;
                    case Move:
                        a = transfer(*c[shop], g, stm, other, q), d.type = 12;
                        break;
                    case Kit:
                        a = assemble(*c[shop], fam[shop], stm, kitTo, 1), d.type = 208, d.goods = 3;
                        break;
                    case Apart:
                        a = takeApart(*c[shop], fam[shop], stm, kitTo, 1, typed ? 1 : 0), d.type = 209, d.goods = 3;
                        break;
                    case Revalue: {
                        Fields h = head(11, stm, stm);
                        // Costed per goods the revaluation window shows no warehouse.
                        if (!perWarehouse && shapes.quietRevalue)
                            h.removeIf([](const auto& field) {
                                return field.first == QLatin1String(typeOf(11).whIn) || field.first == QLatin1String(typeOf(11).whOut);
                            });
                        a = posted(*c[shop], 11, h, {lineOf(11, 1, g, 0, price)}), d.type = 11;
                        break;
                    }
                    case Count:
                        a = posted(*c[shop], 13, head(13, stm, stm), {lineOf(13, 1, g, q, 0)}), d.type = 13;
                        break;
                    case BatchBuy:
                        a = buy(*c[shop], g, stm, q, price, code), d.type = 2;
                        break;
                    case BatchSell: {
                        const int64_t batch = batchOf(g, codeToSell);
                        const int64_t at = int64_t(num(QStringLiteral("SELECT STMIDX FROM DEIM_INPRICETAB WHERE IDX = %1").arg(batch)));
                        a = sell(*c[shop], g, at, 1, batch), d.type = 14, d.stm = at;
                        break;
                    }
                    case BatchMove: {
                        const int64_t batch = batchOf(g, codeToSell);
                        const int64_t at = int64_t(num(QStringLiteral("SELECT STMIDX FROM DEIM_INPRICETAB WHERE IDX = %1").arg(batch)));
                        a = transfer(*c[shop], g, at, at == w1 ? w2 : w1, 1, batch), d.type = 12, d.stm = at;
                        break;
                    }
                    case Kinds:
                        break;
                }
                // Short in the shop without mistakes (posted first): the bill is made in neither.
                if (shop == 1 && refusedShort(a, QStringLiteral("audit of type %1").arg(d.type))) {
                    skipped = true;
                    break;
                }
                QVERIFY2(a.ok, qPrintable(QStringLiteral("step %1, kind %2, shop %3: %4").arg(step).arg(int(kind)).arg(shop).arg(a.error)));
                d.idx[shop] = a.idx;
                ++bills;
            }
            if (skipped) continue;
            if (kind == GiveBack) {
                done[quoted].quoted = true;
                done[quoted].left -= 1;
                if (backTo != done[quoted].stm) ++otherWarehouse;
            }
            if (kind == Apart && !typed) ++partsAtCost;
            if (kind == Revalue && quietly) ++quiet;
            if (kind == BatchBuy && !mistake) batches.insert(code);
            if (mistake) ++outstanding[d.goods];
            done.push_back(d);
        }
        // The mistakes not reversed yet are reversed now.
        for (size_t i = 0; i < done.size() && failure.isEmpty(); ++i)
            if (done[i].mistake && !done[i].reversed) reverseMistake(i);
        QStringList met;
        for (const auto& [text, n] : refused) met << QStringLiteral("%1 × %2").arg(n).arg(text);
        qInfo(
            "%d bills, %d reversals (%d just before the mistake whose span holds them, %d just after), %d returns into the other warehouse, "
            "%d disassemblies at the parts' costs, %d revaluations of no change in a shop; refused for a shortage: %s",
            bills, reversals, spanBefore, spanAfter, otherWarehouse, partsAtCost, quiet, met.isEmpty() ? "none" : qPrintable(met.join(QStringLiteral("; "))));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(bills > steps * 3 / 4, qPrintable(QString::number(bills)));

        // Every difference is listed before the test fails, to tell the shapes apart.
        QStringList wrong;
        const QStringList stock[2] = {stockOf(fam[0].all(), perWarehouse), stockOf(fam[1].all(), perWarehouse)};
        if (stock[0] != stock[1])
            wrong << QStringLiteral("stock after the reversals: %1\n    never mistaken: %2")
                         .arg(stock[0].join(QStringLiteral("  ")), stock[1].join(QStringLiteral("  ")));
        std::map<int, int> differing;  // bill type -> bills booked differently
        int reversedDiffering = 0, spannedDiffering = 0;
        QString firstDifference[2];  // of a bill that stands, of a reversed one
        for (const Done& d : done) {
            if (d.mistake) continue;
            const std::vector<Figure> books[2] = {bookedBy(fam[0], d.type, d.idx[0], perWarehouse), bookedBy(fam[1], d.type, d.idx[1], perWarehouse)};
            QStringList diff;
            for (size_t i = 0; i < std::max(books[0].size(), books[1].size()); ++i) {
                const Figure* x = i < books[0].size() ? &books[0][i] : nullptr;
                const Figure* y = i < books[1].size() ? &books[1][i] : nullptr;
                if (x && y && x->what == y->what && std::fabs(x->value - y->value) <= y->tolerance) continue;
                diff << QStringLiteral("%1 %2 against %3 %4")
                            .arg(x ? x->what : QStringLiteral("nothing"), x ? QString::number(x->value, 'f', 6) : QString(),
                                 y ? y->what : QStringLiteral("nothing"), y ? QString::number(y->value, 'f', 6) : QString());
            }
            if (diff.isEmpty()) continue;
            ++differing[d.type];
            reversedDiffering += d.reversed ? 1 : 0;
            spannedDiffering += d.spanned ? 1 : 0;
            if (firstDifference[d.reversed].isEmpty())
                firstDifference[d.reversed] =
                    QStringLiteral("the first%1, of type %2:\n      %3")
                        .arg(d.reversed ? (d.spanned ? QStringLiteral(" reversed inside a mistake's span") : QStringLiteral(" reversed"))
                                        : QStringLiteral(" that stands"))
                        .arg(d.type)
                        .arg(diff.mid(0, 6).join(QStringLiteral("\n      ")));
        }
        if (!differing.empty()) {
            QStringList types;
            int n = 0;
            for (const auto& [type, count] : differing) types << QStringLiteral("%1 of type %2").arg(count).arg(type), n += count;
            wrong << QStringLiteral("%1 bills of both shops booked differently (%2; %3 of them reversed, %4 inside a mistake's span); %5")
                         .arg(n)
                         .arg(types.join(QStringLiteral(", ")))
                         .arg(reversedDiffering)
                         .arg(spannedDiffering)
                         .arg(firstDifference[0].isEmpty()   ? firstDifference[1]
                              : firstDifference[1].isEmpty() ? firstDifference[0]
                                                             : firstDifference[0] + QStringLiteral("\n    ") + firstDifference[1]);
        }
        wrong += belowNothing;
        // The profit reports as a clerk opens them: by goods, each goods' cost is the stock ledger's
        // cost of its sales; by customer, the partner's is.
        const QDate today = QDate::currentDate();
        const ReportAnswer byGoods = reportAnswer(
            twoDatesCall(c[0]->main, "QQURYGetProfitByGoodsMtb", 1, Variant(today.addYears(-1)), Variant(today.addDays(1)), Variant(int32_t(-1))), 7, 4);
        const ReportAnswer byPartner = reportAnswer(
            twoDatesCall(c[0]->main, "QQURYGetSaleProfitHZ", 1, Variant(today.addYears(-1)), Variant(today.addDays(1)), Variant(int32_t(-1))), 7, 4);
        QVERIFY2(byGoods.ok && byPartner.ok, qPrintable(byGoods.error + byPartner.error));
        const auto reported = [](const ReportAnswer& r, const char* keyField, const Variant& key) {
            const int k = r.col(keyField), cost = r.col("COST");
            for (const VariantList& row : r.rows.rows)
                if (row[size_t(k)].toString() == key.toString()) return row[size_t(cost)].toDouble();
            return std::nan("");  // not in the report
        };
        for (int shop = 0; shop < 2; ++shop)
            for (int64_t g : fam[shop].all()) {
                const QString code = f->text(QStringLiteral("SELECT GOODCODE FROM BEIM_GOODS WHERE IDX = %1").arg(g));
                const double ledger = num(QStringLiteral("SELECT total(CASE BillType WHEN 14 THEN Amount ELSE -Amount END) FROM StorLog "
                                                         "WHERE GoodID = %1 AND BillType IN (14, 16)")
                                              .arg(g));
                const double cost = reported(byGoods, "GOODCODE", Variant(code));
                // A goods never sold is in no row of the report.
                if (std::isnan(cost) ? ledger != 0 : std::fabs(cost - ledger) >= 0.001)
                    wrong << QStringLiteral("%1 by goods: %2 against the ledger's %3").arg(code).arg(cost).arg(ledger);
                if (std::fabs(unbooked(g)) >= 0.001) wrong << QStringLiteral("%1: stock less ledger %2").arg(code).arg(unbooked(g));
                if (std::fabs(profitOffLedger(g)) >= 0.001) wrong << QStringLiteral("%1: profit's cost less ledger %2").arg(code).arg(profitOffLedger(g));
            }
        const double partnerLedger = num(QStringLiteral("SELECT total(CASE BillType WHEN 14 THEN Amount ELSE -Amount END) FROM StorLog "
                                                        "WHERE TradeID = %1 AND BillType IN (14, 16)")
                                             .arg(partner));
        const double partnerCost = reported(byPartner, "TRADEUNITIDX", Variant(partner));
        if (std::fabs(partnerCost - partnerLedger) >= 0.001)
            wrong << QStringLiteral("by customer: %1 against the ledger's %2").arg(partnerCost).arg(partnerLedger);
        // The whole of each difference as a warning (a failure's message is cut short), their first
        // lines in the failure.
        QStringList heads;
        for (const QString& w : wrong) {
            qWarning("%s", qPrintable(w));
            heads << w.section(QLatin1Char('\n'), 0, 0).left(200);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(heads.join(QStringLiteral("\n  "))));
    }
};

QTEST_GUILESS_MAIN(RecostTest)
#include "test_recost.moc"
