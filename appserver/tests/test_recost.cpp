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

    // A generated history of several hundred bills of every kind, with mistakes reversed later (and
    // bills reversed in both shops), on both costing settings: the shop with the reversed mistakes
    // holds what the shop without them holds, to the cent, and its stock value, stock ledger and
    // profit reports agree.
    void generatedHistory() {
        enum Kind { Buy, Sell, GiveBack, BuyBack, Draw, Return, In, Out, Move, Kit, Apart, Revalue, Count, BatchBuy, BatchSell, BatchMove, Kinds };
        for (bool perWarehouse : {false, true}) {
            settings(perWarehouse, true);
            // RECOST_SEED runs another history.
            const quint32 seed = qEnvironmentVariableIsSet("RECOST_SEED") ? quint32(qEnvironmentVariableIntValue("RECOST_SEED")) : 815;
            QRandomGenerator rnd(seed + (perWarehouse ? 1 : 0));
            const Family fam[2] = {newFamily(), newFamily()};
            std::unique_ptr<Client> clients[2] = {std::make_unique<Client>(server.port()), std::make_unique<Client>(server.port())};
            Client* c[2] = {clients[0].get(), clients[1].get()};
            c[0]->bind();
            c[1]->bind();
            struct Done {
                int type = 0;
                int idx[2] = {0, 0};
                bool mistake = false, reversed = false, quoted = false;
                double left = 0;    // a sale: what its returns may still take
                int64_t goods = 0;  // which goods of the family (0 a, 1 b, 2 batch, 3 kit)
                int64_t stm = 0;
            };
            std::vector<Done> done;
            std::map<int64_t, int> outstanding;  // goods of the family -> mistakes not reversed yet
            std::set<QString> batches;           // batch codes bought in both shops
            const auto goodsOf = [&](int shop, int which) {
                const Family& f2 = fam[shop];
                return which == 0 ? f2.a : which == 1 ? f2.b : which == 2 ? f2.batch : f2.kit;
            };
            int bills = 0;
            for (int step = 0; step < 300; ++step) {
                // Now and then a reversal: a mistake of shop 0, or a plain bill in both shops.
                if (step > 5 && rnd.bounded(5) == 0) {
                    std::vector<size_t> open;
                    for (size_t i = 0; i < done.size(); ++i)
                        if (!done[i].reversed && !done[i].quoted && done[i].type != 11 && done[i].type != 13) open.push_back(i);
                    if (!open.empty()) {
                        Done& d = done[open[rnd.bounded(int(open.size()))]];
                        for (int shop = 0; shop < (d.mistake ? 1 : 2); ++shop) {
                            const Answer r = reverseOf(*c[shop], typeOf(d.type), d.idx[shop]);
                            QVERIFY2(r.ok, qPrintable(QStringLiteral("reversal of type %1 at step %2: %3").arg(d.type).arg(step).arg(r.error)));
                        }
                        d.reversed = true;
                        if (d.mistake) --outstanding[d.goods];
                        continue;
                    }
                }
                const Kind kind = Kind(rnd.bounded(int(Kinds)));
                const bool mistake = kind != Count && kind != Revalue && kind != GiveBack && rnd.bounded(6) == 0;
                const int which = kind == BatchBuy || kind == BatchSell || kind == BatchMove ? 2 : int(rnd.bounded(2));
                int pending = 0;
                for (const auto& [goods, n] : outstanding) pending += n;
                if (kind == Count && pending > 0) continue;
                const int64_t stm = rnd.bounded(2) ? w1 : w2, other = stm == w1 ? w2 : w1;
                const double q = 1 + rnd.bounded(9);
                const double price = (5 + rnd.bounded(100) / 10.0) * (mistake && rnd.bounded(2) ? 1000 : 1);
                const int64_t kitTo = rnd.bounded(2) ? stm : other;
                Done d;
                d.mistake = mistake;
                d.goods = which;
                d.stm = stm;
                const QString code = QStringLiteral("G%1").arg(step);
                size_t quoted = done.size();
                if (kind == GiveBack) {
                    for (size_t i = done.size(); i-- > 0;)
                        if (done[i].type == 14 && !done[i].mistake && !done[i].reversed && done[i].goods == which && done[i].left >= 1) {
                            quoted = i;
                            break;
                        }
                    if (quoted == done.size()) continue;
                    done[quoted].quoted = true;
                    done[quoted].left -= 1;
                }
                QString codeToSell;
                if (kind == BatchSell || kind == BatchMove) {
                    if (batches.empty()) continue;
                    auto it = batches.begin();
                    std::advance(it, rnd.bounded(int(batches.size())));
                    codeToSell = *it;
                }
                for (int shop = 0; shop < (mistake ? 1 : 2); ++shop) {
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
                            a = giveBack(*c[shop], g, done[quoted].stm, 1, done[quoted].idx[shop]), d.type = 16;
                            d.stm = done[quoted].stm;
                            break;
                        case BuyBack:
                            a = posted(*c[shop], 10, head(10, stm, 0), {lineOf(10, 1, g, 1, 10)}), d.type = 10;
                            break;
                        case Draw:
                            a = posted(*c[shop], 5, head(5, stm, 0), {lineOf(5, 1, g, q, 0)}), d.type = 5;
                            break;
                        case Return:
                            a = posted(*c[shop], 6, head(6, 0, stm), {lineOf(6, 1, g, 1, 0)}), d.type = 6;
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
                            a = takeApart(*c[shop], fam[shop], stm, kitTo, 1), d.type = 209, d.goods = 3;
                            break;
                        case Revalue:
                            a = posted(*c[shop], 11, head(11, stm, stm), {lineOf(11, 1, g, 0, price)}), d.type = 11;
                            break;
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
                    QVERIFY2(a.ok, qPrintable(QStringLiteral("step %1, kind %2, shop %3: %4").arg(step).arg(int(kind)).arg(shop).arg(a.error)));
                    d.idx[shop] = a.idx;
                    ++bills;
                }
                if (kind == BatchBuy && !mistake) batches.insert(code);
                if (mistake) ++outstanding[d.goods];
                done.push_back(d);
            }
            // The mistakes not reversed yet are reversed now.
            for (Done& d : done)
                if (d.mistake && !d.reversed) {
                    const Answer r = reverseOf(*c[0], typeOf(d.type), d.idx[0]);
                    QVERIFY2(r.ok, qPrintable(QStringLiteral("late reversal of type %1: %2").arg(d.type).arg(r.error)));
                    d.reversed = true;
                }
            QVERIFY2(bills > 300, qPrintable(QString::number(bills)));
            const QString setting = perWarehouse ? QStringLiteral("per warehouse: ") : QStringLiteral("per goods: ");
            QCOMPARE(stockOf(fam[0].all(), perWarehouse), stockOf(fam[1].all(), perWarehouse));
            for (const Done& d : done) {
                if (d.mistake || d.reversed || (d.type != 14 && d.type != 16)) continue;
                const auto booked = [&](int shop) {
                    return num(QStringLiteral("SELECT CostPrice FROM %1 WHERE MAINTABLEIDX = %2").arg(QLatin1String(typeOf(d.type).lines)).arg(d.idx[shop]));
                };
                QVERIFY2(std::fabs(booked(0) - booked(1)) < 1e-6,
                         qPrintable(setting + QStringLiteral("bill %1: %2 against %3").arg(d.idx[0]).arg(booked(0)).arg(booked(1))));
            }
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
                    QVERIFY2(std::isnan(cost) ? ledger == 0 : std::fabs(cost - ledger) < 0.001,
                             qPrintable(setting + QStringLiteral("%1 by goods: %2 against the ledger's %3").arg(code).arg(cost).arg(ledger)));
                }
            const double partnerLedger = num(QStringLiteral("SELECT total(CASE BillType WHEN 14 THEN Amount ELSE -Amount END) FROM StorLog "
                                                            "WHERE TradeID = %1 AND BillType IN (14, 16)")
                                                 .arg(partner));
            const double partnerCost = reported(byPartner, "TRADEUNITIDX", Variant(partner));
            QVERIFY2(std::fabs(partnerCost - partnerLedger) < 0.001,
                     qPrintable(setting + QStringLiteral("by customer: %1 against the ledger's %2").arg(partnerCost).arg(partnerLedger)));
            for (int shop = 0; shop < 2; ++shop)
                for (int64_t g : fam[shop].all()) {
                    QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(setting + QStringLiteral("stock less ledger %1").arg(unbooked(g))));
                    QVERIFY2(std::fabs(profitOffLedger(g)) < 0.001,
                             qPrintable(setting + QStringLiteral("profit's cost less ledger %1").arg(profitOffLedger(g))));
                }
        }
    }
};

QTEST_GUILESS_MAIN(RecostTest)
#include "test_recost.moc"
