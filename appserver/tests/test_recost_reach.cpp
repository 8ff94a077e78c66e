// A red reversal's re-costing reaches every move its changes reach, whatever the order it meets them in,
// against a live server: a warehouse first reached through a late move is booked again from its
// earliest changed move, bills reversed inside a mistake's span give the same books in either order, a
// part's share of a kit follows the parts' costs as re-costed, a revaluation that changed no value still
// sets the cost, a reversal that would leave a later bill without stock is refused where stock may not
// go negative, and an older reversal a closed month kept from its mend leaves no value against its
// stock. A warehouse reached at ever earlier rows reads each of its rows once, and a refused reversal
// repeated between other reversals that cannot change it answers from memory.
#include "RecostBooks.h"
#include "ReportCalls.h"

#include "posting/Recost.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace belq;
using namespace belq::test;

namespace {

constexpr double kMistyped = 1e6;

}  // namespace

class RecostReachTest : public RecostBooks {
    Q_OBJECT
    int clerk = 0;  // sees no price and only his own bills

    // The first day of the month before the last one: bills may be dated back into the last month.
    static QDate openedOn() {
        const QDate lastMonth = QDate::currentDate().addMonths(-1);
        return QDate(lastMonth.year(), lastMonth.month(), 1).addMonths(-1);
    }
    static QDate lastMonthDay(int day) {
        const QDate lastMonth = QDate::currentDate().addMonths(-1);
        return QDate(lastMonth.year(), lastMonth.month(), day);
    }
    void closeLastMonth() {
        const QDate lastMonth = QDate::currentDate().addMonths(-1);
        const QDate begin(lastMonth.year(), lastMonth.month(), 1), end(lastMonth.year(), lastMonth.month(), lastMonth.daysInMonth());
        f->exec(QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (%1, '%2', '%3')")
                    .arg(end.year() * 100 + end.month())
                    .arg(begin.toString(Qt::ISODate), end.toString(Qt::ISODate)));
    }

    // Every row of a query, its columns as text.
    QStringList dump(const QString& sql) {
        QStringList out;
        server::Stmt st(f->db, sql);
        while (st.step()) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(st.get()); ++i) columns << st.text(i);
            out << columns.join(u'|');
        }
        return out;
    }
    // Everything a posting of a goods may write: its ledger and stock rows, the headers and lines of
    // every bill in its ledger, and how many bills of the kinds the histories post there are.
    QStringList booksOf(int64_t g) {
        QStringList out = dump(QStringLiteral("SELECT * FROM StorLog WHERE GoodID = %1 ORDER BY IDX").arg(g));
        out += dump(QStringLiteral("SELECT * FROM BEIM_STOINFOR WHERE GOODSIDX = %1 ORDER BY STMIDX").arg(g));
        std::vector<std::pair<int, int64_t>> bills;
        {
            server::Stmt st(f->db, QStringLiteral("SELECT DISTINCT BillType, BillID FROM StorLog WHERE GoodID = %1 ORDER BY BillType, BillID").arg(g));
            while (st.step()) bills.emplace_back(int(st.int64(0)), st.int64(1));
        }
        for (const auto& [type, bill] : bills) {
            const BillType& t = typeOf(type);
            out += dump(QStringLiteral("SELECT * FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(bill));
            out += dump(QStringLiteral("SELECT * FROM %1 WHERE MAINTABLEIDX = %2 ORDER BY IDX").arg(QLatin1String(t.lines)).arg(bill));
            out += dump(QStringLiteral("SELECT * FROM RecePayLog WHERE BillType = %1 AND BillID = %2 ORDER BY IDX").arg(type).arg(bill));
        }
        for (int type : {2, 12, 14, 16}) out += dump(QStringLiteral("SELECT %1, count(*), max(IDX) FROM %2").arg(type).arg(QLatin1String(typeOf(type).header)));
        return out;
    }

    // What a bill booked, with the goods of a family named by their place in it: its ledger rows, the
    // costs on its lines, a kit's cost and a sale's cost and gross profit.
    QStringList figuresOf(int type, int64_t bill, const Family& fam) {
        const auto role = [&](int64_t g) {
            return g == fam.a ? QStringLiteral("a") : g == fam.b ? QStringLiteral("b") : g == fam.kit ? QStringLiteral("kit") : QString::number(g);
        };
        const BillType& t = typeOf(type);
        QStringList out;
        {
            server::Stmt st(
                f->db,
                QStringLiteral("SELECT GoodID, StmID, InOutType, Number, Amount, UnitPrice FROM StorLog WHERE BillType = %1 AND BillID = %2 ORDER BY IDX")
                    .arg(type)
                    .arg(bill));
            while (st.step())
                out << QStringLiteral("row %1@%2 %3 %4 %5 at %6")
                           .arg(role(st.int64(0)))
                           .arg(st.int64(1))
                           .arg(st.int64(2))
                           .arg(st.real(3), 0, 'f', 6)
                           .arg(st.real(4), 0, 'f', 2)
                           .arg(st.real(5), 0, 'f', 4);
        }
        const auto column = [&](const char* name, const char* table, const QString& where) {
            server::Stmt st(f->db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY IDX").arg(QLatin1String(name), QLatin1String(table), where));
            while (st.step()) out << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(st.real(0), 0, 'f', 4);
        };
        const QString lines = QStringLiteral("MAINTABLEIDX = %1").arg(bill), header = QStringLiteral("IDX = %1").arg(bill);
        if (t.costColumn) column(t.costColumn, t.lines, lines);
        if (t.kit.goods) {
            column(t.kit.price, t.header, header);
            column(t.kit.amount, t.header, header);
            column(t.kit.amount, t.lines, lines);
        }
        if (t.profit.cost) {
            column(t.profit.cost, t.header, header);
            column(t.profit.profit, t.header, header);
        }
        return out;
    }

    // A reversing bill of `bill` of type `type`.
    int64_t reversingOf(int type, int64_t bill) {
        return int64_t(num(QStringLiteral("SELECT hcidx FROM %1 WHERE IDX = %2").arg(QLatin1String(typeOf(type).header)).arg(bill)));
    }
    // Reverses bill `bill` of type `type` as an older server did, writing the books directly: a reversing
    // bill dated `day` whose ledger rows, posted after everything, are the plain negation of the bill's;
    // nothing later booked again; the stock moved by those rows. Without `keepRules`, no row of `goods`
    // keeps the cost rule, the cost before or a part's weight, which an older server never wrote.
    void olderReversal(int type, int64_t bill, const QDate& day, const QList<int64_t>& goods, bool keepRules = false) {
        const BillType& t = typeOf(type);
        const QString h = QLatin1String(t.header), l = QLatin1String(t.lines), on = day.toString(Qt::ISODate);
        f->exec(QStringLiteral("CREATE TEMP TABLE older_h AS SELECT * FROM %1 WHERE IDX = %2").arg(h).arg(bill));
        f->exec(QStringLiteral("UPDATE older_h SET IDX = NULL, BILLNUMBER = BILLNUMBER || 'H', BILLDATE = '%1' || substr(BILLDATE, 11), ishongchong = 2, "
                               "hcidx = %2")
                    .arg(on)
                    .arg(bill));
        const int64_t rev = f->insert(QStringLiteral("INSERT INTO %1 SELECT * FROM older_h").arg(h));
        f->exec(QStringLiteral("DROP TABLE older_h"));
        f->exec(QStringLiteral("CREATE TEMP TABLE older_l AS SELECT * FROM %1 WHERE MAINTABLEIDX = %2 ORDER BY IDX").arg(l).arg(bill));
        f->exec(QStringLiteral("UPDATE older_l SET IDX = NULL, MAINTABLEIDX = %1").arg(rev));
        f->exec(QStringLiteral("INSERT INTO %1 SELECT * FROM older_l").arg(l));
        f->exec(QStringLiteral("DROP TABLE older_l"));
        f->exec(QStringLiteral("UPDATE %1 SET ishongchong = 1, hcidx = %2 WHERE IDX = %3").arg(h).arg(rev).arg(bill));
        f->exec(QStringLiteral("INSERT INTO StorLog (BillNo, BillDate, BillID, SubID, GoodID, StmID, OperID, Batch, BatchID, Number, UnitPrice, TradeID, "
                               "InOutType, BillType, Amount) SELECT (SELECT BILLNUMBER FROM %1 WHERE IDX = %2), '%3' || substr(BillDate, 11), %2, 0, GoodID, "
                               "StmID, OperID, Batch, BatchID, -Number, UnitPrice, TradeID, InOutType, BillType, -Amount FROM StorLog WHERE BillType = %4 "
                               "AND BillID = %5 AND InOutType IN (1, 2) ORDER BY IDX")
                    .arg(h)
                    .arg(rev)
                    .arg(on)
                    .arg(type)
                    .arg(bill));
        f->exec(QStringLiteral("UPDATE BEIM_STOINFOR SET STORAGENUMBER = STORAGENUMBER + coalesce((SELECT total(CASE InOutType WHEN 1 THEN Number ELSE -Number "
                               "END) FROM StorLog L WHERE L.BillType = %1 AND L.BillID = %2 AND L.GoodID = GOODSIDX AND L.StmID = STMIDX), 0), AMOUNT = "
                               "round(AMOUNT + coalesce((SELECT total(CASE InOutType WHEN 1 THEN Amount ELSE -Amount END) FROM StorLog L WHERE L.BillType = "
                               "%1 AND L.BillID = %2 AND L.GoodID = GOODSIDX AND L.StmID = STMIDX), 0), 2)")
                    .arg(type)
                    .arg(rev));
        QStringList keys;
        for (int64_t g : goods) keys << QString::number(g);
        f->exec(QStringLiteral("UPDATE BEIM_STOINFOR SET COSTPRICE = round(AMOUNT / STORAGENUMBER, 6) WHERE STORAGENUMBER > 0 AND GOODSIDX IN (%1)")
                    .arg(keys.join(u',')));
        if (!keepRules)
            f->exec(QStringLiteral("UPDATE StorLog SET CostRule = NULL, CostBefore = NULL, ShareWeight = NULL WHERE GoodID IN (%1)").arg(keys.join(u',')));
    }
    // The set waits for its mend, and the first bill posted after it (of goods of its own) starts it.
    void mendNow(Client& c) {
        f->exec(QStringLiteral("INSERT INTO PostingMend (PENDING) VALUES (1)"));
        const Answer first = buy(c, nextGoods(QStringLiteral("RMN"), QStringLiteral("修复后")), w1, 1, 1);
        QVERIFY2(first.ok, qPrintable(first.error));
    }
    // The days of a goods' revaluation rows.
    QStringList revaluationDays(int64_t g) {
        QStringList days;
        for (const QString& d : dump(QStringLiteral("SELECT substr(BillDate, 1, 10) FROM StorLog WHERE GoodID = %1 AND InOutType = 3 ORDER BY IDX").arg(g)))
            days << d;
        return days;
    }
    static QString firstOpenDay() {
        const QDate today = QDate::currentDate();
        return QDate(today.year(), today.month(), 1).toString(Qt::ISODate);
    }

    // A backup of the session's account set under `name`, and a restore of one with the administrator's
    // (empty) password confirmed: "done", or the refusal.
    static QString backUpAs(Client& c, const QString& name) {
        const VariantList r =
            call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("admin"), Variant(name), Variant(false), Variant(), Variant("UUSERUpdateBackUp")});
        return r[3].toBool() ? QStringLiteral("done") : r[4].toString();
    }
    static QString restoreFrom(Client& c, const QString& name) {
        VariantList r =
            call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(0)), Variant(QString()), Variant("QUSERGetAdminPass"), Variant(false)});
        if (!(r[2] == Variant(true))) return QStringLiteral("<not confirmed>");
        r = call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("admin"), Variant(name), Variant(false), Variant(), Variant("UUSERUpdateReBackUp")});
        return r[3].toBool() ? QStringLiteral("done") : r[4].toString();
    }

    // The amounts of a bill's ledger rows of one goods, in posting order.
    QList<double> amountsOf(int type, int64_t bill, int64_t g) {
        QList<double> out;
        server::Stmt st(
            f->db, QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = %1 AND BillID = %2 AND GoodID = %3 ORDER BY IDX").arg(type).arg(bill).arg(g));
        while (st.step()) out << std::round(st.real(0) * 100) / 100;
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY2(startRecostBooks(), "AppServer did not start");
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET OPENTIME = '%1'").arg(openedOn().toString(Qt::ISODate)), f->sys);
        clerk =
            int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, "
                                         "LOOKGoods, LOOKCangku, LOOKZhanghu) VALUES ('rr_blind', 'rr_blind', '', 0, 0, 0, 0, 1, 1, 1, 1)")));
        for (int object : {2, 6, 12, 14, 16, 208})
            f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (%1, %2, 1023)").arg(object).arg(clerk));
        f->exec(QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX) VALUES (%1)").arg(clerk));
    }
    void cleanup() {
        settings(false, false);
        f->exec(QStringLiteral("DELETE FROM MonthClose"));
    }

    // Costed per warehouse, a sale from W returned by quote into W2 after a transfer from W to W2 (or two
    // sales returned there in the opposite order, or a kit assembled there of what they brought): the
    // mistyped purchase in W reversed, W2 is booked again from the transfer's receiving half, the
    // earliest of its moves the reversal changed, not from the return that reached it first. Each
    // history runs as admin and as a clerk without any price right who sees only his own bills; the
    // clerk's next material return into W2 comes back at the standing cost.
    void lateKeyBookedFromItsEarliestMove() {
        enum Kind { Buy, BuyPartsThere, Wrong, Sell, Move, GiveBack, KitThere, Undo };
        struct Step {
            Kind kind;
            double q = 0;
            int sale = 0;  // GiveBack: which sale of the history it quotes (0 the first)
        };
        struct Held {
            char goods;  // 'a', 'b', 'k' (the kit)
            bool there;  // in W2, else in W
            double qty, value;
        };
        struct Case {
            const char* what;
            QList<Step> steps;
            QList<Held> held;  // every stock row of the family's goods, by goods then warehouse
        };
        const Case cases[] = {
            {"a sale returned into W2 after a transfer",
             {{Buy, 10}, {Wrong}, {Sell, 1}, {Move, 5}, {GiveBack, 1, 0}, {Undo}},
             {{'a', false, 4, 40}, {'a', true, 6, 60}}},
            {"two sales returned into W2 in the opposite order",
             {{Buy, 10}, {Wrong}, {Sell, 1}, {Sell, 1}, {GiveBack, 1, 1}, {GiveBack, 1, 0}, {Undo}},
             {{'a', false, 8, 80}, {'a', true, 2, 20}}},
            {"a kit assembled in W2 of what the transfer and the return brought",
             {{Buy, 10}, {BuyPartsThere, 10}, {Wrong}, {Sell, 1}, {Move, 5}, {GiveBack, 1, 0}, {KitThere, 1}, {Undo}},
             {{'a', false, 4, 40}, {'a', true, 4, 40}, {'b', true, 9, 270}, {'k', true, 1, 50}}},
        };
        settings(true, false);
        for (const Case& k : cases)
            for (bool byClerk : {false, true}) {
                const QString what = QString::fromUtf8(k.what) + (byClerk ? QStringLiteral(", by the clerk: ") : QStringLiteral(", by admin: "));
                const Family fam = newFamily();
                Client admin(server.port());
                admin.bind();
                Client blind(server.port());
                blind.bind(clerk);
                Client& c = byClerk ? blind : admin;
                int mistaken = 0;
                QList<int> sales, moves;
                for (const Step& s : k.steps) {
                    Answer a;
                    switch (s.kind) {
                        case Buy:
                            a = buy(c, fam.a, w1, s.q, 10);
                            break;
                        case BuyPartsThere:
                            a = buy(c, fam.b, w2, s.q, 30);
                            break;
                        case Wrong:
                            a = buy(c, fam.a, w1, 1, kMistyped);
                            mistaken = a.idx;
                            break;
                        case Sell:
                            a = sell(c, fam.a, w1, s.q);
                            sales << a.idx;
                            break;
                        case Move:
                            a = transfer(c, fam.a, w1, w2, s.q);
                            moves << a.idx;
                            break;
                        case GiveBack:
                            a = giveBack(c, fam.a, w2, s.q, sales.value(s.sale));
                            break;
                        case KitThere:
                            a = assemble(c, fam, w2, w2, s.q);
                            break;
                        case Undo:
                            a = reverseOf(c, typeOf(2), mistaken);
                            break;
                    }
                    QVERIFY2(a.ok, qPrintable(what + QStringLiteral("step %1: ").arg(int(s.kind)) + a.error));
                }
                QStringList expected;
                for (const Held& h : k.held)
                    expected
                        << QStringLiteral("%1:%2 %3 %4").arg(h.there ? w2 : w1).arg(h.qty, 0, 'f', 6).arg(h.value, 0, 'f', 2).arg(h.value / h.qty, 0, 'f', 6);
                const QStringList held = stockOf({fam.a, fam.b, fam.kit}, true);
                QVERIFY2(held == expected, qPrintable(what + QStringLiteral("\n  held:     ") + held.join(QStringLiteral("  ")) +
                                                      QStringLiteral("\n  expected: ") + expected.join(QStringLiteral("  "))));
                // Both halves of a transfer book what the goods cost in W.
                for (int moved : moves)
                    QVERIFY2(
                        amountsOf(12, moved, fam.a) == (QList<double>{50, 50}),
                        qPrintable(what + QStringLiteral("the transfer's halves: %1")
                                              .arg(dump(QStringLiteral("SELECT InOutType, Amount FROM StorLog WHERE BillType = 12 AND BillID = %1").arg(moved))
                                                       .join(QStringLiteral(", ")))));
                for (int64_t g : {fam.a, fam.b, fam.kit}) {
                    QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(what + QStringLiteral("stock less ledger %1").arg(unbooked(g))));
                    QVERIFY2(std::fabs(profitOffLedger(g)) < 0.001, qPrintable(what + QStringLiteral("profit's cost less ledger %1").arg(profitOffLedger(g))));
                }
                const Answer back = posted(blind, 6, head(6, 0, w2), {lineOf(6, 1, fam.a, 1, 0)});
                QVERIFY2(back.ok, qPrintable(what + back.error));
                QVERIFY2(amountsOf(6, back.idx, fam.a) == QList<double>{10},
                         qPrintable(what + QStringLiteral("the clerk's material return booked %1").arg(amountsOf(6, back.idx, fam.a).value(0))));
            }
    }

    // The same history with a sale from W2 dated in the closed month between the transfer's receiving
    // half and the return: the reversal would change that sale's cost, and is refused naming the month,
    // with nothing changed.
    void lateKeyMeetsClosedMonth() {
        settings(true, false);
        const int64_t g = nextGoods(QStringLiteral("RCM"), QStringLiteral("迟到月结"));
        Client c(server.port());
        c.bind();
        const Answer bought = buy(c, g, w1, 10, 10);
        const Answer wrong = buy(c, g, w1, 1, kMistyped);
        const Answer sale = sell(c, g, w1, 1);
        const Answer moved = transfer(c, g, w1, w2, 5);
        const Answer closedSale = posted(c, 14, dated(head(14, w2, 0), lastMonthDay(20)), {lineOf(14, 1, g, 1, 20)});
        QVERIFY2(bought.ok && wrong.ok && sale.ok && moved.ok && closedSale.ok,
                 qPrintable(bought.error + wrong.error + sale.error + moved.error + closedSale.error));
        const Answer back = giveBack(c, g, w2, 1, sale.idx);
        QVERIFY2(back.ok, qPrintable(back.error));
        closeLastMonth();
        const QStringList before = booksOf(g);
        const Answer undo = reverseOf(c, typeOf(2), wrong.idx);
        const QDate month = lastMonthDay(1);
        QVERIFY2(!undo.ok, "the reversal changing a sale of the closed month was accepted");
        QCOMPARE(undo.error, QStringLiteral("红冲将改变已月结的%1年%2月的成本，不能红冲！").arg(month.year()).arg(month.month()));
        QCOMPARE(booksOf(g), before);
    }

    // A sale reversed inside a mistake's span, then the mistake reversed; the other order in another
    // family; and a family never mistaken, whose sale alone is reversed: every bill the three share
    // books the same in each (ledger rows, line costs, the kit's cost, the sale's cost and gross
    // profit), and so do their stock and the profit report by goods.
    void reversalsInEitherOrderAgree() {
        enum Shop { SaleFirst, MistakeFirst, NeverMistaken, Shops };
        const char* names[Shops] = {"the sale reversed first", "the mistake reversed first", "never mistaken"};
        for (bool perWarehouse : {false, true}) {
            settings(perWarehouse, false);
            const QString setting = perWarehouse ? QStringLiteral("per warehouse: ") : QStringLiteral("per goods: ");
            Family fam[Shops];
            QList<std::pair<int, int64_t>> shared[Shops];  // the bills the three share, in posting order
            Client c(server.port());
            c.bind();
            for (int shop = 0; shop < Shops; ++shop) {
                fam[shop] = newFamily();
                const Family& x = fam[shop];
                QList<std::pair<int, int64_t>>& bills = shared[shop];
                QStringList refused;
                const auto keep = [&](int type, const Answer& a) {
                    if (!a.ok) refused << QStringLiteral("type %1: %2").arg(type).arg(a.error);
                    bills << std::make_pair(type, int64_t(a.idx));
                };
                keep(2, buy(c, x.a, w1, 10, 10));
                keep(2, buy(c, x.b, w1, 10, 10));
                Answer wrong;
                if (shop != NeverMistaken) {
                    wrong = buy(c, x.a, w1, 1, kMistyped);
                    QVERIFY2(wrong.ok, qPrintable(wrong.error));
                }
                const Answer sale = sell(c, x.a, w1, 2);
                keep(14, sale);
                keep(2, buy(c, x.a, w1, 10, 12));
                keep(14, sell(c, x.a, w1, 3));
                keep(208, assemble(c, x, w1, w1, 1));
                keep(2, buy(c, x.a, w1, 5, 11));
                const auto undo = [&](int type, int idx) {
                    const Answer r = reverseOf(c, typeOf(type), idx);
                    if (!r.ok) refused << QStringLiteral("reversal of type %1: %2").arg(type).arg(r.error);
                };
                if (shop == MistakeFirst) undo(2, wrong.idx);
                undo(14, sale.idx);
                if (shop == SaleFirst) undo(2, wrong.idx);
                QVERIFY2(refused.isEmpty(), qPrintable(setting + QString::fromUtf8(names[shop]) + QStringLiteral(": ") + refused.join(QStringLiteral("; "))));
                bills << std::make_pair(14, reversingOf(14, sale.idx));
            }
            const QDate today = QDate::currentDate();
            const ReportAnswer byGoods = reportAnswer(
                twoDatesCall(c.main, "QQURYGetProfitByGoodsMtb", 1, Variant(today.addYears(-1)), Variant(today.addDays(1)), Variant(int32_t(-1))), 7, 4);
            QVERIFY2(byGoods.ok, qPrintable(byGoods.error));
            const auto reportedCost = [&](int64_t g) {
                const QString code = f->text(QStringLiteral("SELECT GOODCODE FROM BEIM_GOODS WHERE IDX = %1").arg(g));
                const int k = byGoods.col("GOODCODE"), cost = byGoods.col("COST");
                for (const VariantList& row : byGoods.rows.rows)
                    if (row[size_t(k)].toString() == code) return QString::number(row[size_t(cost)].toDouble(), 'f', 2);
                return QStringLiteral("none");
            };
            const auto booksOfShop = [&](int shop) {
                const Family& x = fam[shop];
                QStringList out;
                for (const auto& [type, bill] : shared[shop]) {
                    out << QStringLiteral("-- bill of type %1").arg(type);
                    out += figuresOf(type, bill, x);
                }
                const QStringList stock = stockOf({x.a, x.b, x.kit}, perWarehouse);
                for (const QString& s : stock) out << QStringLiteral("stock ") + s.mid(s.indexOf(u':') + 1);
                out << QStringLiteral("reported cost of a: ") + reportedCost(x.a);
                return out;
            };
            const QStringList truth = booksOfShop(NeverMistaken);
            for (int shop : {SaleFirst, MistakeFirst}) {
                const QStringList books = booksOfShop(shop);
                QStringList differ;
                for (qsizetype i = 0; i < std::max(books.size(), truth.size()); ++i)
                    if (books.value(i) != truth.value(i)) differ << books.value(i) + QStringLiteral("  against  ") + truth.value(i);
                QVERIFY2(differ.isEmpty(),
                         qPrintable(setting + QString::fromUtf8(names[shop]) + QStringLiteral(":\n  ") + differ.join(QStringLiteral("\n  "))));
                for (int64_t g : fam[shop].all()) {
                    QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(setting + QStringLiteral("stock less ledger %1").arg(unbooked(g))));
                    QVERIFY2(std::fabs(profitOffLedger(g)) < 0.001,
                             qPrintable(setting + QStringLiteral("profit's cost less ledger %1").arg(profitOffLedger(g))));
                }
            }
        }
    }

    // A kit assembled before a mistyped purchase of one of its parts is taken apart with the parts'
    // prices left empty, then the mistake is reversed: the kit's cost is shared again by the parts'
    // re-costed costs, not by the mistaken ones its audit used.
    void disassemblySharedByRecostedCosts() {
        for (bool perWarehouse : {false, true}) {
            settings(perWarehouse, false);
            const QString setting = perWarehouse ? QStringLiteral("per warehouse: ") : QStringLiteral("per goods: ");
            const Family fam = newFamily();
            Client c(server.port());
            c.bind();
            QVERIFY(buy(c, fam.a, w1, 10, 10).ok);
            QVERIFY(buy(c, fam.b, w1, 10, 80).ok);
            const Answer kit = assemble(c, fam, w1, w1, 1);
            QVERIFY2(kit.ok, qPrintable(kit.error));
            QCOMPARE(num(QStringLiteral("SELECT %1 FROM %2 WHERE IDX = %3")
                             .arg(QLatin1String(typeOf(208).kit.amount), QLatin1String(typeOf(208).header))
                             .arg(kit.idx)),
                     100.0);
            const Answer wrong = buy(c, fam.a, w1, 1, kMistyped);
            const Answer apart = takeApart(c, fam, w1, w1, 1, 0);
            QVERIFY2(wrong.ok && apart.ok, qPrintable(wrong.error + apart.error));
            const Answer undo = reverseOf(c, typeOf(2), wrong.idx);
            QVERIFY2(undo.ok, qPrintable(undo.error));
            const int64_t stm = perWarehouse ? w1 : 0;
            QCOMPARE(stockOf({fam.a, fam.b}, perWarehouse),
                     (QStringList{QStringLiteral("%1:10.000000 100.00 10.000000").arg(stm), QStringLiteral("%1:10.000000 800.00 80.000000").arg(stm)}));
            QVERIFY2(amountsOf(209, apart.idx, fam.a) == QList<double>{20} && amountsOf(209, apart.idx, fam.b) == QList<double>{80},
                     qPrintable(setting + QStringLiteral("the parts booked %1 and %2")
                                              .arg(amountsOf(209, apart.idx, fam.a).value(0))
                                              .arg(amountsOf(209, apart.idx, fam.b).value(0))));
            for (int64_t g : fam.all()) QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(setting + QStringLiteral("stock less ledger %1").arg(unbooked(g))));
        }
    }

    // Costed per goods, a revaluation naming no warehouse sets the cost of a sold-out goods though it
    // changes no value: the sale reversed (before or after a material return of 1), the ten units back
    // and the one returned are held at the revalued cost.
    void revaluationOfNoChangeSetsTheCost() {
        settings(false, false);
        for (bool returnFirst : {true, false}) {
            const QString what = returnFirst ? QStringLiteral("returned, then reversed: ") : QStringLiteral("reversed, then returned: ");
            const int64_t g = nextGoods(QStringLiteral("RVN"), QStringLiteral("调价无值"));
            Client c(server.port());
            c.bind();
            QVERIFY(buy(c, g, w1, 10, 10).ok);
            const Answer sale = sell(c, g, w1, 10);
            QVERIFY2(sale.ok, qPrintable(sale.error));
            const Answer revalued = posted(c, 11, head(11, 0, 0), {lineOf(11, 1, g, 0, 50)});
            QVERIFY2(revalued.ok, qPrintable(revalued.error));
            const auto materialBack = [&] { return posted(c, 6, head(6, 0, w1), {lineOf(6, 1, g, 1, 0)}); };
            Answer back;
            if (returnFirst) back = materialBack();
            const Answer undo = reverseOf(c, typeOf(14), sale.idx);
            if (!returnFirst) back = materialBack();
            QVERIFY2(back.ok && undo.ok, qPrintable(what + back.error + undo.error));
            const QStringList held = stockOf({g}, false);
            QVERIFY2(held == QStringList{QStringLiteral("0:11.000000 550.00 50.000000")}, qPrintable(what + held.join(QStringLiteral("  "))));
            QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(what + QStringLiteral("stock less ledger %1").arg(unbooked(g))));
        }
    }

    // Where stock may not go negative, a reversal that would leave a later bill without the stock it
    // took is refused: 10 @ 10 and 10 @ 10 bought, 15 sold, 10 @ 12 bought, and the second purchase
    // reversed would take the sale 5 short. The refusal names the sale, its date and the 5 short, and
    // nothing changes; the same reversal asked again once the set lets stock go negative is taken.
    void reversalLeavingLaterBillShortRefused() {
        const QDate bought = QDate::currentDate().addDays(-3), sold = bought.addDays(1), boughtAgain = sold.addDays(1);
        for (bool perWarehouse : {false, true}) {
            settings(perWarehouse, false);
            const QString setting = perWarehouse ? QStringLiteral("per warehouse: ") : QStringLiteral("per goods: ");
            const int64_t g = nextGoods(QStringLiteral("RSH"), QStringLiteral("红冲缺货"));
            Client c(server.port());
            c.bind();
            const Answer first = posted(c, 2, dated(head(2, 0, w1), bought), {lineOf(2, 1, g, 10, 10)});
            const Answer second = posted(c, 2, dated(head(2, 0, w1), bought), {lineOf(2, 1, g, 10, 10)});
            const Answer sale = posted(c, 14, dated(head(14, w1, 0), sold), {lineOf(14, 1, g, 15, 20)});
            const Answer third = posted(c, 2, dated(head(2, 0, w1), boughtAgain), {lineOf(2, 1, g, 10, 12)});
            QVERIFY2(first.ok && second.ok && sale.ok && third.ok, qPrintable(first.error + second.error + sale.error + third.error));
            const QStringList before = booksOf(g);
            const Answer undo = reverseOf(c, typeOf(2), second.idx);
            QVERIFY2(!undo.ok, qPrintable(setting + QStringLiteral("the reversal was accepted, leaving %1").arg(stockOf({g}, perWarehouse).join(u' '))));
            const QString number = f->billNumber(typeOf(14).header, sale.idx).trimmed();
            const QString day = sold.toString(QStringLiteral("yyyy-MM-dd"));
            QVERIFY2(!number.isEmpty() && undo.error.contains(number),
                     qPrintable(setting + QStringLiteral("the sale %1 not named: ").arg(number) + undo.error));
            QVERIFY2(undo.error.contains(day), qPrintable(setting + QStringLiteral("the sale's date %1 not named: ").arg(day) + undo.error));
            QString rest = undo.error;
            rest.remove(number).remove(day);
            static const QRegularExpression fiveShort(QStringLiteral("(^|[^0-9.])5(\\.0+)?($|[^0-9.])"));
            QVERIFY2(rest.contains(fiveShort), qPrintable(setting + QStringLiteral("the 5 short not named: ") + undo.error));
            QCOMPARE(booksOf(g), before);
            // Asked again, it is refused again; once the set lets stock go negative, it is taken.
            QCOMPARE(reverseOf(c, typeOf(2), second.idx).error, undo.error);
            settings(perWarehouse, true);
            const Answer allowed = reverseOf(c, typeOf(2), second.idx);
            QVERIFY2(allowed.ok, qPrintable(setting + QStringLiteral("refused once negative stock is allowed: ") + allowed.error));
        }
    }

    // The same history where stock may go negative: the reversal is taken, and the books are those of a
    // shop where the second purchase was never posted.
    void reversalLeavingLaterBillShortAllowedWithNegativeStock() {
        const QDate bought = QDate::currentDate().addDays(-3), sold = bought.addDays(1), boughtAgain = sold.addDays(1);
        for (bool perWarehouse : {false, true}) {
            settings(perWarehouse, true);
            const QString setting = perWarehouse ? QStringLiteral("per warehouse: ") : QStringLiteral("per goods: ");
            Client c(server.port());
            c.bind();
            QList<std::pair<int, int64_t>> shared[2];
            int64_t goods[2] = {0, 0};
            int second = 0;
            for (int shop = 0; shop < 2; ++shop) {
                const int64_t g = goods[shop] = nextGoods(QStringLiteral("RSN"), QStringLiteral("负库存红冲"));
                const Answer first = posted(c, 2, dated(head(2, 0, w1), bought), {lineOf(2, 1, g, 10, 10)});
                Answer again;
                if (shop == 0) {
                    again = posted(c, 2, dated(head(2, 0, w1), bought), {lineOf(2, 1, g, 10, 10)});
                    second = again.idx;
                }
                const Answer sale = posted(c, 14, dated(head(14, w1, 0), sold), {lineOf(14, 1, g, 15, 20)});
                const Answer third = posted(c, 2, dated(head(2, 0, w1), boughtAgain), {lineOf(2, 1, g, 10, 12)});
                QVERIFY2(first.ok && (shop == 1 || again.ok) && sale.ok && third.ok, qPrintable(first.error + again.error + sale.error + third.error));
                shared[shop] = {{2, first.idx}, {14, sale.idx}, {2, third.idx}};
            }
            const Answer undo = reverseOf(c, typeOf(2), second);
            QVERIFY2(undo.ok, qPrintable(setting + undo.error));
            QCOMPARE(stockOf({goods[0]}, perWarehouse), stockOf({goods[1]}, perWarehouse));
            for (int i = 0; i < shared[0].size(); ++i) {
                Family one, other;
                one.a = goods[0];
                other.a = goods[1];
                QCOMPARE(figuresOf(shared[0][i].first, shared[0][i].second, one), figuresOf(shared[1][i].first, shared[1][i].second, other));
            }
            QVERIFY2(std::fabs(unbooked(goods[0])) < 0.001, qPrintable(setting + QStringLiteral("stock less ledger %1").arg(unbooked(goods[0]))));
            QVERIFY2(std::fabs(profitOffLedger(goods[0])) < 0.001,
                     qPrintable(setting + QStringLiteral("profit's cost less ledger %1").arg(profitOffLedger(goods[0]))));
        }
    }

    // An upgraded set whose older server reversed a mistyped purchase in last month by plain negation,
    // after a sale had taken stock at the mistaken cost, and last month closed: the mend cannot make
    // that reversal a true undo inside the closed month, so it leaves the month as it is and brings the
    // goods to what the undo gives (90 units worth 900.00) by a revaluation dated the first open day. The
    // next sale of 5 at 40 costs 50.00 and makes 150.00.
    void olderReversalKeptByClosedMonthMended() {
        settings(false, false);
        const BillType& sales = typeOf(14);
        const int64_t g = nextGoods(QStringLiteral("ROM"), QStringLiteral("旧红冲月结"));
        Client c(server.port());
        c.bind();
        const Answer bought = posted(c, 2, dated(head(2, 0, w1), lastMonthDay(10)), {lineOf(2, 1, g, 100, 10)});
        const Answer wrong = posted(c, 2, dated(head(2, 0, w1), lastMonthDay(11)), {lineOf(2, 1, g, 1, kMistyped)});
        const Answer sale = posted(c, 14, dated(head(14, w1, 0), lastMonthDay(12)), {lineOf(14, 1, g, 10, 20)});
        QVERIFY2(bought.ok && wrong.ok && sale.ok, qPrintable(bought.error + wrong.error + sale.error));
        // What the sale booked at the mistaken cost, which the older server's reversal left standing.
        const QString saleRow = QStringLiteral("BillType = 14 AND BillID = %1").arg(sale.idx);
        const double saleAmount = num(QStringLiteral("SELECT Amount FROM StorLog WHERE ") + saleRow);
        const double salePrice = num(QStringLiteral("SELECT UnitPrice FROM StorLog WHERE ") + saleRow);
        const QStringList saleHeader =
            dump(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE IDX = %5")
                     .arg(QLatin1String(sales.profit.cost), QLatin1String(sales.profit.profit), QLatin1String(sales.profit.rate), QLatin1String(sales.header))
                     .arg(sale.idx));
        QCOMPARE(saleAmount, 99108.91);
        const Answer undo = reverseOf(c, typeOf(2), wrong.idx);
        QVERIFY2(undo.ok, qPrintable(undo.error));
        // The older layout: the reversing bill dated in last month, its rows the plain negation of the
        // purchase's, nothing undone, no rule nor cost before kept, the sale as it was booked and the
        // stock at what those rows sum to.
        const int64_t rev = reversingOf(2, wrong.idx);
        f->exec(QStringLiteral("UPDATE %1 SET BILLDATE = (SELECT BILLDATE FROM %2 WHERE IDX = %3) WHERE IDX = %4")
                    .arg(QLatin1String(typeOf(2).header), QLatin1String(sales.header))
                    .arg(sale.idx)
                    .arg(rev));
        f->exec(
            QStringLiteral("UPDATE StorLog SET BillDate = (SELECT BillDate FROM StorLog WHERE %1) WHERE BillType = 2 AND BillID = %2").arg(saleRow).arg(rev));
        f->exec(QStringLiteral("UPDATE StorLog SET Amount = %1, UnitPrice = %2 WHERE %3").arg(saleAmount, 0, 'f', 2).arg(salePrice, 0, 'g', 17).arg(saleRow));
        f->exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE MAINTABLEIDX = %4")
                    .arg(QLatin1String(sales.lines), QLatin1String(sales.costColumn))
                    .arg(salePrice, 0, 'g', 17)
                    .arg(sale.idx));
        const QStringList headerFigures = saleHeader.value(0).split(u'|');
        f->exec(QStringLiteral("UPDATE %1 SET %2 = %3, %4 = %5, %6 = %7 WHERE IDX = %8")
                    .arg(QLatin1String(sales.header), QLatin1String(sales.profit.cost), headerFigures.value(0), QLatin1String(sales.profit.profit),
                         headerFigures.value(1), QLatin1String(sales.profit.rate), headerFigures.value(2))
                    .arg(sale.idx));
        f->exec(QStringLiteral("UPDATE StorLog SET CostRule = NULL, CostBefore = NULL, Undone = 0 WHERE GoodID = %1").arg(g));
        const double ledger = num(QStringLiteral("SELECT total(CASE InOutType WHEN 2 THEN -Amount ELSE Amount END) FROM StorLog WHERE GoodID = %1").arg(g));
        QCOMPARE(std::round(ledger * 100) / 100, -98108.91);
        f->exec(
            QStringLiteral("UPDATE BEIM_STOINFOR SET AMOUNT = %1, COSTPRICE = round(%1 / STORAGENUMBER, 2) WHERE GOODSIDX = %2").arg(ledger, 0, 'f', 2).arg(g));
        QCOMPARE(stockOf({g}, false), QStringList{QStringLiteral("0:90.000000 -98108.91 -1090.100000")});
        closeLastMonth();
        f->exec(QStringLiteral("INSERT INTO PostingMend (PENDING) VALUES (1)"));

        // The first bill posted after the upgrade, of another goods.
        const int64_t other = nextGoods(QStringLiteral("ROM"), QStringLiteral("旧红冲月结"));
        const Answer first = buy(c, other, w1, 1, 1);
        QVERIFY2(first.ok, qPrintable(first.error));
        const QStringList mended = stockOf({g}, false);
        const QDate today = QDate::currentDate();
        const QString firstOpenDay = QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
        const QStringList revaluations = dump(QStringLiteral("SELECT BillDate, Amount FROM StorLog WHERE GoodID = %1 AND InOutType = 3 ORDER BY IDX").arg(g));
        const double against = num(QStringLiteral("SELECT count(*) FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND "
                                                  "((STORAGENUMBER > 0 AND AMOUNT < 0) OR (STORAGENUMBER < 0 AND AMOUNT > 0))")
                                       .arg(g));
        const Answer next = sell(c, g, w1, 5, 0, 40);
        QVERIFY2(next.ok, qPrintable(next.error));
        const double nextCost = num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 14 AND BillID = %1").arg(next.idx));
        const double nextProfit =
            num(QStringLiteral("SELECT %1 FROM %2 WHERE IDX = %3").arg(QLatin1String(sales.profit.profit), QLatin1String(sales.header)).arg(next.idx));

        QCOMPARE(mended, QStringList{QStringLiteral("0:90.000000 900.00 10.000000")});
        QCOMPARE(against, 0.0);
        QVERIFY2(revaluations.size() == 1 && revaluations[0].startsWith(firstOpenDay),
                 qPrintable(QStringLiteral("revaluation rows: ") + revaluations.join(QStringLiteral(", "))));
        // The closed month keeps what it booked.
        QCOMPARE(num(QStringLiteral("SELECT Amount FROM StorLog WHERE ") + saleRow), saleAmount);
        QCOMPARE(nextCost, 50.0);
        QCOMPARE(nextProfit, 150.0);
        QCOMPARE(num(QStringLiteral("SELECT count(*) FROM PostingMend")), 0.0);
        QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(QStringLiteral("stock less ledger %1").arg(unbooked(g))));
    }

    // Goods costed by batch never go below nothing, whether the set refuses negative stock or allows it
    // (per goods and per warehouse): a sale of 3 from a batch of 2 is refused with the shortage rows,
    // naming the batch; a reversal that leaves a later bill drawing on more than its batch held is
    // refused naming that bill, the batch and the quantity short, and writes nothing. In the last case
    // the batch holds what it lacks again today (a return came back into it): only the move in the middle
    // of the history is short.
    void batchNeverBelowNothing() {
        enum Case { SaleTooLarge, PurchaseUnderSale, ShortMidHistory };
        for (bool perWarehouse : {false, true})
            for (bool negative : {false, true})
                for (Case k : {SaleTooLarge, PurchaseUnderSale, ShortMidHistory}) {
                    settings(perWarehouse, negative);
                    const QString what = QStringLiteral("case %1, %2, negative stock %3: ")
                                             .arg(int(k))
                                             .arg(perWarehouse ? QStringLiteral("per warehouse") : QStringLiteral("per goods"))
                                             .arg(negative ? QStringLiteral("allowed") : QStringLiteral("refused"));
                    const int64_t g = nextGoods(QStringLiteral("RBT"), QStringLiteral("批次货"), 10003);
                    Client c(server.port());
                    c.bind();
                    const Answer x1 = buy(c, g, w1, k == ShortMidHistory ? 5 : 2, 10, QStringLiteral("X1"));
                    // Other batches in the warehouse: its stock row never runs short, only X1 does.
                    const Answer x2 = buy(c, g, w1, 10, 12, QStringLiteral("X2"));
                    QVERIFY2(x1.ok && x2.ok, qPrintable(what + x1.error + x2.error));
                    const int64_t batch = batchOf(g, QStringLiteral("X1"));
                    if (k == SaleTooLarge) {
                        const Answer sale = sell(c, g, w1, 3, batch);
                        QVERIFY2(!sale.ok, qPrintable(what + QStringLiteral("a sale of 3 from a batch of 2 was audited")));
                        const DataPacket* rows = sale.packet.packet();
                        QVERIFY2(sale.error.isEmpty() && rows && rows->rows.size() == 1, qPrintable(what + sale.error));
                        const auto col = [&](const char* n) { return rows->rows[0][size_t(rows->fieldIndex(QString::fromLatin1(n)))]; };
                        QVERIFY2(col("GOODNAME").toString().contains(QStringLiteral("X1")), qPrintable(what + col("GOODNAME").toString()));
                        QCOMPARE(col("OUTNUM").toDouble(), 3.0);
                        QCOMPARE(col("STORAGENUM").toDouble(), 2.0);
                        QCOMPARE(col("QUENUM").toDouble(), 1.0);
                        QCOMPARE(num(QStringLiteral("SELECT USABLENUMBER FROM DEIM_INPRICETAB WHERE IDX = %1").arg(batch)), 2.0);
                        continue;
                    }
                    const Answer sale = sell(c, g, w1, k == ShortMidHistory ? 5 : 2, batch);
                    QVERIFY2(sale.ok, qPrintable(what + sale.error));
                    if (k == ShortMidHistory) {
                        Fields l = lineOf(16, 1, g, 5, 20);
                        l.append({QStringLiteral("SALESUBIDX"), Variant(firstLine(14, sale.idx))});
                        l.append({QString::fromLatin1(typeOf(16).batchId), Variant(batch)});
                        const Answer back = posted(c, 16, head(16, 0, w1), {l});
                        QVERIFY2(back.ok, qPrintable(what + back.error));
                        QCOMPARE(num(QStringLiteral("SELECT USABLENUMBER FROM DEIM_INPRICETAB WHERE IDX = %1").arg(batch)), 5.0);
                    }
                    const QStringList before = booksOf(g);
                    const Answer undo = reverseOf(c, typeOf(2), x1.idx);
                    QVERIFY2(!undo.ok, qPrintable(what + QStringLiteral("the purchase of X1 was reversed under the sale")));
                    const QString number = f->billNumber(typeOf(14).header, sale.idx).trimmed();
                    QCOMPARE(undo.error, QStringLiteral("红冲后%1的单据“%2”将库存不足：批次货%3批号“X1”缺%4，不能红冲！")
                                             .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), number)
                                             .arg(goodsSeq)
                                             .arg(k == ShortMidHistory ? 5 : 2));
                    QCOMPARE(booksOf(g), before);
                }
    }

    // A batch is priced only by a move that stands. X1 is opened by a purchase mistyped at 1,000,000, and
    // a sales return of 2 of an X0 sale goes back into it at that price; the purchase is then reversed
    // (nothing drew on X1): the return is booked again at the goods' running cost (10), and a sale of
    // the 2 from X1 is audited at it too, never at the reversed purchase's price.
    void batchPricedOnlyByMoveThatStands() {
        settings(false, false);
        const int64_t g = nextGoods(QStringLiteral("RBP"), QStringLiteral("批次价"), 10003);
        Client c(server.port());
        c.bind();
        const Answer x0 = buy(c, g, w1, 10, 10, QStringLiteral("X0"));
        const Answer wrong = buy(c, g, w1, 2, kMistyped, QStringLiteral("X1"));
        QVERIFY2(x0.ok && wrong.ok, qPrintable(x0.error + wrong.error));
        const int64_t x1 = batchOf(g, QStringLiteral("X1"));
        const Answer sold = sell(c, g, w1, 2, batchOf(g, QStringLiteral("X0")));
        QVERIFY2(sold.ok, qPrintable(sold.error));
        Fields l = lineOf(16, 1, g, 2, 20);
        l.append({QStringLiteral("SALESUBIDX"), Variant(firstLine(14, sold.idx))});
        l.append({QString::fromLatin1(typeOf(16).batchId), Variant(x1)});
        const Answer back = posted(c, 16, head(16, 0, w1), {l});
        QVERIFY2(back.ok, qPrintable(back.error));
        const Answer undo = reverseOf(c, typeOf(2), wrong.idx);
        QVERIFY2(undo.ok, qPrintable(undo.error));
        QCOMPARE(amountsOf(16, back.idx, g), QList<double>{20});
        const Answer sale = sell(c, g, w1, 2, x1);
        QVERIFY2(sale.ok, qPrintable(sale.error));
        QCOMPARE(amountsOf(14, sale.idx, g), QList<double>{20});
        QCOMPARE(stockOf({g}, false), QStringList{QStringLiteral("0:8.000000 80.00 10.000000")});
        QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(QStringLiteral("stock less ledger %1").arg(unbooked(g))));
    }

    // A disassembly naming the same part on two lines (a kit of 100.00 into a, a and b at costs 10, 10
    // and 20, their prices left empty) books 25 + 25 + 50, and so it does after a reversal reaches it:
    // of a mistyped purchase of a before it, or of a duplicate sale of a; per goods and per warehouse.
    void disassemblyNamingAPartTwiceAddsUp() {
        for (bool perWarehouse : {false, true})
            for (bool mistyped : {true, false}) {
                settings(perWarehouse, false);
                const QString what = QStringLiteral("%1, %2: ")
                                         .arg(perWarehouse ? QStringLiteral("per warehouse") : QStringLiteral("per goods"),
                                              mistyped ? QStringLiteral("a mistyped purchase") : QStringLiteral("a duplicate sale"));
                const Family fam = newFamily();
                Client c(server.port());
                c.bind();
                QVERIFY(buy(c, fam.a, w1, 10, 10).ok);
                QVERIFY(buy(c, fam.b, w1, 10, 20).ok);
                QVERIFY(buy(c, fam.kit, w1, 1, 100).ok);
                const Answer wrong = mistyped ? buy(c, fam.a, w1, 1, kMistyped) : sell(c, fam.a, w1, 1);
                QVERIFY2(wrong.ok, qPrintable(what + wrong.error));
                if (!mistyped) QVERIFY(sell(c, fam.a, w1, 1).ok);
                Fields h = head(209, w1, w1);
                h += Fields{{QStringLiteral("GOODIDX"), Variant(fam.kit)}, {QStringLiteral("NUM"), Variant(1.0)}};
                const Answer apart = posted(c, 209, h, {lineOf(209, 1, fam.a, 1, 0), lineOf(209, 2, fam.a, 1, 0), lineOf(209, 3, fam.b, 1, 0)});
                QVERIFY2(apart.ok, qPrintable(what + apart.error));
                const auto parts = [&] {
                    return dump(QStringLiteral("SELECT round(Amount, 2) FROM StorLog WHERE BillType = 209 AND BillID = %1 AND InOutType = 1 ORDER BY IDX")
                                    .arg(apart.idx)) +
                           dump(QStringLiteral("SELECT round(%1, 2) FROM %2 WHERE MAINTABLEIDX = %3 ORDER BY SNO")
                                    .arg(QLatin1String(typeOf(209).kit.amount), QLatin1String(typeOf(209).lines))
                                    .arg(apart.idx));
                };
                const QStringList shared{QStringLiteral("25.0"), QStringLiteral("25.0"), QStringLiteral("50.0"),
                                         QStringLiteral("25.0"), QStringLiteral("25.0"), QStringLiteral("50.0")};
                if (!mistyped) QCOMPARE(parts(), shared);
                const Answer undo = reverseOf(c, typeOf(mistyped ? 2 : 14), wrong.idx);
                QVERIFY2(undo.ok, qPrintable(what + undo.error));
                QVERIFY2(parts() == shared, qPrintable(what + parts().join(u' ')));
                for (int64_t g : fam.all())
                    QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(what + QStringLiteral("stock less ledger %1").arg(unbooked(g))));
            }
    }

    // An upgraded set whose older server took a kit apart (1 of 1 @ 20 and 1 mistyped @ 1,000,000) into
    // a and b (costing 10 and 30), then reversed the mistyped purchase by plain negation; its rows keep
    // no rule, cost before nor part's weight. The mend makes the reversal a true undo: the kit left at
    // 20.00, its parts share it by their costs before the bill, 5.00 + 15.00.
    void olderDisassemblyMendedByCostsBefore() {
        settings(false, false);
        const Family fam = newFamily();
        Client c(server.port());
        c.bind();
        QVERIFY(buy(c, fam.a, w1, 1, 10).ok);
        QVERIFY(buy(c, fam.b, w1, 1, 30).ok);
        QVERIFY(buy(c, fam.kit, w1, 1, 20).ok);
        const Answer wrong = buy(c, fam.kit, w1, 1, kMistyped);
        Fields h = head(209, w1, w1);
        h += Fields{{QStringLiteral("GOODIDX"), Variant(fam.kit)}, {QStringLiteral("NUM"), Variant(1.0)}};
        const Answer apart = posted(c, 209, h, {lineOf(209, 1, fam.a, 1, 0), lineOf(209, 2, fam.b, 1, 0)});
        QVERIFY2(wrong.ok && apart.ok, qPrintable(wrong.error + apart.error));
        // What the older server left: the disassembly as its audit booked it at the mistaken cost.
        const BillType& t = typeOf(209);
        const QString rows = QStringLiteral("BillType = 209 AND BillID = %1").arg(apart.idx);
        const QStringList booked = dump(QStringLiteral("SELECT IDX, Amount, UnitPrice FROM StorLog WHERE %1 ORDER BY IDX").arg(rows));
        const QStringList lines = dump(QStringLiteral("SELECT IDX, %1, %2 FROM %3 WHERE MAINTABLEIDX = %4")
                                           .arg(QLatin1String(t.kit.price), QLatin1String(t.kit.amount), QLatin1String(t.lines))
                                           .arg(apart.idx));
        const QStringList header = dump(QStringLiteral("SELECT %1, %2 FROM %3 WHERE IDX = %4")
                                            .arg(QLatin1String(t.kit.price), QLatin1String(t.kit.amount), QLatin1String(t.header))
                                            .arg(apart.idx));
        QVERIFY2(booked.size() == 3, qPrintable(booked.join(u' ')));
        const Answer undo = reverseOf(c, typeOf(2), wrong.idx);
        QVERIFY2(undo.ok, qPrintable(undo.error));
        for (const QString& r : booked) {
            const QStringList v = r.split(u'|');
            f->exec(QStringLiteral("UPDATE StorLog SET Amount = %1, UnitPrice = %2 WHERE IDX = %3").arg(v[1], v[2], v[0]));
        }
        for (const QString& r : lines) {
            const QStringList v = r.split(u'|');
            f->exec(QStringLiteral("UPDATE %1 SET %2 = %3, %4 = %5 WHERE IDX = %6")
                        .arg(QLatin1String(t.lines), QLatin1String(t.kit.price), v[1], QLatin1String(t.kit.amount), v[2], v[0]));
        }
        const QStringList kit = header.value(0).split(u'|');
        f->exec(QStringLiteral("UPDATE %1 SET %2 = %3, %4 = %5 WHERE IDX = %6")
                    .arg(QLatin1String(t.header), QLatin1String(t.kit.price), kit.value(0), QLatin1String(t.kit.amount), kit.value(1))
                    .arg(apart.idx));
        for (int64_t g : {fam.a, fam.b, fam.kit}) {
            f->exec(QStringLiteral("UPDATE StorLog SET CostRule = NULL, CostBefore = NULL, ShareWeight = NULL, Undone = 0 WHERE GoodID = %1").arg(g));
            const double ledger = num(QStringLiteral("SELECT total(CASE InOutType WHEN 2 THEN -Amount ELSE Amount END) FROM StorLog WHERE GoodID = %1").arg(g));
            f->exec(QStringLiteral("UPDATE BEIM_STOINFOR SET AMOUNT = %1, COSTPRICE = CASE WHEN STORAGENUMBER <> 0 THEN round(%1 / STORAGENUMBER, 6) "
                                   "ELSE COSTPRICE END WHERE GOODSIDX = %2")
                        .arg(ledger, 0, 'f', 2)
                        .arg(g));
        }
        f->exec(QStringLiteral("INSERT INTO PostingMend (PENDING) VALUES (1)"));
        QVERIFY(buy(c, nextGoods(QStringLiteral("RMD"), QStringLiteral("旧拆卸")), w1, 1, 1).ok);
        QCOMPARE(num(QStringLiteral("SELECT count(*) FROM PostingMend")), 0.0);
        QCOMPARE(amountsOf(209, apart.idx, fam.kit), QList<double>{20});
        QCOMPARE(amountsOf(209, apart.idx, fam.a), QList<double>{5});
        QCOMPARE(amountsOf(209, apart.idx, fam.b), QList<double>{15});
        QCOMPARE(stockOf({fam.a, fam.b}, false), (QStringList{QStringLiteral("0:2.000000 15.00 7.500000"), QStringLiteral("0:2.000000 45.00 22.500000")}));
        for (int64_t g : {fam.a, fam.b, fam.kit}) QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(QStringLiteral("stock less ledger %1").arg(unbooked(g))));
    }

    // A requisition, a material return and a transfer, whose line price is the cost, show on the line what
    // the books took: the price the window filled (7) becomes the booked cost at the audit (the goods at
    // (100 + 1,000,000) / 11 after a mistyped purchase), and after the mistake is reversed the line's unit
    // price, price per line unit and amount are 10.00 a unit again, the header's total with them.
    void linePricedAtCostShowsWhatTheBooksTook() {
        struct Case {
            int type;
            const char* total;  // the header's total of the lines' amounts
            int inout;          // the ledger row the line shows
        };
        const Case cases[] = {{5, "ALLMONEY", 2}, {6, "ALLMONEY", 1}, {12, "SUMMONEY", 2}};
        settings(true, false);
        for (const Case& k : cases) {
            const QString what = QStringLiteral("type %1: ").arg(k.type);
            const BillType& t = typeOf(k.type);
            const int64_t g = nextGoods(QStringLiteral("RLC"), QStringLiteral("成本价行"));
            Client c(server.port());
            c.bind();
            QVERIFY(buy(c, g, w1, 10, 10).ok);
            const Answer wrong = buy(c, g, w1, 1, kMistyped);
            QVERIFY2(wrong.ok, qPrintable(what + wrong.error));
            Fields line = lineOf(k.type, 1, g, 5, 7);
            for (auto& [name, value] : line)
                if (name == QLatin1String("unitrate"))
                    value = Variant(2.0);
                else if (name == QLatin1String("numbill"))
                    value = Variant(2.5);
            line.append({QStringLiteral("UNITPRICEBILL"), Variant(14.0)});
            const Answer bill = posted(c, k.type, head(k.type, k.type == 6 ? 0 : w1, k.type == 5 ? 0 : k.type == 6 ? w1 : w2), {line});
            QVERIFY2(bill.ok, qPrintable(what + bill.error));
            const auto shown = [&] {
                return dump(QStringLiteral("SELECT printf('%.6f %.6f %.2f', UNITPRICE, UNITPRICEBILL, SUMMONEY) FROM %1 WHERE MAINTABLEIDX = %2")
                                .arg(QLatin1String(t.lines))
                                .arg(bill.idx)) +
                       dump(QStringLiteral("SELECT printf('%.2f', %1) FROM %2 WHERE IDX = %3")
                                .arg(QLatin1String(k.total), QLatin1String(t.header))
                                .arg(bill.idx));
            };
            const auto booked = [&] {
                const QStringList r = dump(QStringLiteral("SELECT UnitPrice, Amount FROM StorLog WHERE BillType = %1 AND BillID = %2 AND InOutType = %3")
                                               .arg(k.type)
                                               .arg(bill.idx)
                                               .arg(k.inout))
                                          .value(0)
                                          .split(u'|');
                const double price = r.value(0).toDouble(), amount = r.value(1).toDouble();
                return QStringList{QString::asprintf("%.6f %.6f %.2f", price, price * 2, amount), QString::asprintf("%.2f", amount)};
            };
            QVERIFY2(std::fabs(num(QStringLiteral("SELECT UnitPrice FROM StorLog WHERE BillType = %1 AND BillID = %2").arg(k.type).arg(bill.idx)) - 7) > 1,
                     qPrintable(what + QStringLiteral("booked at the window's price")));
            QCOMPARE(shown(), booked());
            const Answer undo = reverseOf(c, typeOf(2), wrong.idx);
            QVERIFY2(undo.ok, qPrintable(what + undo.error));
            QCOMPARE(shown(), (QStringList{QStringLiteral("10.000000 20.000000 50.00"), QStringLiteral("50.00")}));
            QCOMPARE(shown(), booked());
        }
    }

    // Two reversals of an older server, mended in one run: a mistyped purchase of last month, which a sale
    // of last month and one of this month took stock at, and one of this month on other goods. Last month
    // closed keeps its sale as booked; the goods are brought to what the true undo gives by one revaluation
    // on the first open day, and this month's sale of 5 takes the true cost (50.00, not 49,554.46). The
    // other reversal is a true undo too; the mend is done once both are. A reversal inside the span after
    // the mend books as a fresh shop would. Costed per goods and per warehouse.
    void olderReversalsMendedAroundClosedMonth() {
        for (const bool perWarehouse : {false, true}) {
            settings(perWarehouse, false);
            const QString at = QString::number(perWarehouse ? w1 : 0) + QLatin1Char(':');
            const BillType& sales = typeOf(14);
            const int64_t g = nextGoods(QStringLiteral("ROK"), QStringLiteral("旧红冲跨月")),
                          x = nextGoods(QStringLiteral("ROK"), QStringLiteral("旧红冲本月"));
            Client c(server.port());
            c.bind();
            QVERIFY(posted(c, 2, dated(head(2, 0, w1), lastMonthDay(10)), {lineOf(2, 1, g, 100, 10)}).ok);
            const Answer wrong = posted(c, 2, dated(head(2, 0, w1), lastMonthDay(11)), {lineOf(2, 1, g, 1, kMistyped)});
            const Answer closedSale = posted(c, 14, dated(head(14, w1, 0), lastMonthDay(12)), {lineOf(14, 1, g, 10, 20)});
            const Answer openSale = sell(c, g, w1, 5);
            QVERIFY(buy(c, g, w1, 10, 12).ok);
            QVERIFY(buy(c, x, w1, 10, 10).ok);
            const Answer wrongX = buy(c, x, w1, 1, kMistyped);
            const Answer saleX = sell(c, x, w1, 5);
            QVERIFY(wrong.ok && closedSale.ok && openSale.ok && wrongX.ok && saleX.ok);
            const auto saleCost = [&](const Answer& sale) {
                return num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 14 AND BillID = %1").arg(sale.idx));
            };
            QCOMPARE(saleCost(closedSale), 99108.91);
            QCOMPARE(saleCost(openSale), 49554.46);
            olderReversal(2, wrong.idx, QDate::currentDate(), {g});
            olderReversal(2, wrongX.idx, QDate::currentDate(), {x});
            closeLastMonth();
            mendNow(c);

            QCOMPARE(stockOf({g, x}, perWarehouse),
                     (QStringList{at + QStringLiteral("95.000000 970.00 10.210526"), at + QStringLiteral("5.000000 50.00 10.000000")}));
            QCOMPARE(saleCost(closedSale), 99108.91);
            QCOMPARE(saleCost(openSale), 50.0);
            QCOMPARE(saleCost(saleX), 50.0);
            QCOMPARE(figuresOf(14, openSale.idx, Family{}).mid(1),
                     (QStringList{QStringLiteral("CostPrice 10.0000"), QStringLiteral("%1 50.0000").arg(QLatin1String(sales.profit.cost)),
                                  QStringLiteral("%1 50.0000").arg(QLatin1String(sales.profit.profit))}));
            QCOMPARE(revaluationDays(g), QStringList{firstOpenDay()});
            QCOMPARE(revaluationDays(x), QStringList());
            for (const Answer* reversed : {&wrong, &wrongX})
                QCOMPARE(num(QStringLiteral("SELECT min(Undone) FROM StorLog WHERE BillType = 2 AND BillID = %1").arg(reversed->idx)), 1.0);
            QCOMPARE(num(QStringLiteral("SELECT count(*) FROM PostingMend")), 0.0);
            for (int64_t goods : {g, x}) QVERIFY2(std::fabs(unbooked(goods)) < 0.001, qPrintable(QStringLiteral("stock less ledger %1").arg(unbooked(goods))));
            // A reversal of this month's sale, inside the span, after the mend: the books of a shop that
            // never made the mistake nor the sale (100 units worth 1,020.00); the next sale costs 10.20 a unit.
            const Answer undoSale = reverseOf(c, typeOf(14), openSale.idx);
            QVERIFY2(undoSale.ok, qPrintable(undoSale.error));
            QCOMPARE(stockOf({g}, perWarehouse), QStringList{at + QStringLiteral("100.000000 1020.00 10.200000")});
            QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(QStringLiteral("stock less ledger %1").arg(unbooked(g))));
            const Answer next = sell(c, g, w1, 5);
            QVERIFY2(next.ok, qPrintable(next.error));
            QCOMPARE(saleCost(next), 51.0);
            f->exec(QStringLiteral("DELETE FROM MonthClose"));
        }
    }

    // A kit taken apart, shared by the parts' costs, while a part's cost was mistyped (its purchase last
    // month), the purchase reversed by an older server and last month closed, beside another older
    // reversal of this month: the parts come to 10.00 and 80.00 as a fresh set's. Taken apart this month
    // (inside the mistake's span), its parts are booked again (20.00 and 80.00, adding up to the kit);
    // taken apart last month, they keep what they booked and each part's goods is brought to its true
    // cost by a revaluation on the first open day.
    void olderReversalOverDisassemblyMended() {
        settings(false, false);
        for (const bool closedKit : {false, true}) {
            const QString kind = closedKit ? QStringLiteral("last month") : QStringLiteral("this month");
            const Family fam = newFamily();
            const int64_t x = nextGoods(QStringLiteral("ROD"), QStringLiteral("旧红冲本月"));
            Client c(server.port());
            c.bind();
            QVERIFY(posted(c, 2, dated(head(2, 0, w1), lastMonthDay(5)), {lineOf(2, 1, fam.b, 1, 80)}).ok);
            QVERIFY(posted(c, 2, dated(head(2, 0, w1), lastMonthDay(6)), {lineOf(2, 1, fam.a, 1, 10)}).ok);
            const Answer wrong = posted(c, 2, dated(head(2, 0, w1), lastMonthDay(7)), {lineOf(2, 1, fam.a, 1, kMistyped)});
            QVERIFY(posted(c, 2, dated(head(2, 0, w1), lastMonthDay(8)), {lineOf(2, 1, fam.kit, 1, 100)}).ok);
            Fields h = head(209, w1, w1);
            if (closedKit) h = dated(h, lastMonthDay(9));
            h += Fields{{QStringLiteral("GOODIDX"), Variant(fam.kit)}, {QStringLiteral("NUM"), Variant(1.0)}};
            const Answer apart = posted(c, 209, h, {lineOf(209, 1, fam.a, 2, 0), lineOf(209, 2, fam.b, 1, 0)});
            QVERIFY(buy(c, x, w1, 10, 10).ok);
            const Answer wrongX = buy(c, x, w1, 1, kMistyped);
            QVERIFY2(wrong.ok && apart.ok && wrongX.ok, qPrintable(wrong.error + apart.error + wrongX.error));
            const QList<double> parts = amountsOf(209, apart.idx, fam.a) + amountsOf(209, apart.idx, fam.b);
            QCOMPARE(parts, (QList<double>{99.99, 0.01}));
            olderReversal(2, wrong.idx, QDate::currentDate(), {fam.a, fam.b, fam.kit}, true);
            olderReversal(2, wrongX.idx, QDate::currentDate(), {x});
            closeLastMonth();
            mendNow(c);

            QCOMPARE(stockOf({fam.a, fam.b, fam.kit, x}, false),
                     (QStringList{QStringLiteral("0:3.000000 30.00 10.000000"), QStringLiteral("0:2.000000 160.00 80.000000"),
                                  QStringLiteral("0:0.000000 0.00 100.000000"), QStringLiteral("0:10.000000 100.00 10.000000")}));
            const QList<double> mended = amountsOf(209, apart.idx, fam.a) + amountsOf(209, apart.idx, fam.b);
            QCOMPARE(mended, closedKit ? parts : (QList<double>{20.0, 80.0}));
            QCOMPARE(mended[0] + mended[1], 100.0);
            const QStringList revalued = closedKit ? QStringList{firstOpenDay()} : QStringList();
            QVERIFY2(revaluationDays(fam.a) == revalued && revaluationDays(fam.b) == revalued, qPrintable(kind));
            QCOMPARE(num(QStringLiteral("SELECT count(*) FROM PostingMend")), 0.0);
            for (int64_t goods : {fam.a, fam.b, fam.kit, x})
                QVERIFY2(std::fabs(unbooked(goods)) < 0.001, qPrintable(kind + QStringLiteral(": stock less ledger %1").arg(unbooked(goods))));
            f->exec(QStringLiteral("DELETE FROM MonthClose"));
        }
    }

    // A reversal refused because its re-costing met a closed month costs the whole re-costing once (10,000
    // later moves); repeated, it is refused at once with the same words (the server's CPU time for ten
    // repeats stays below half that of the first), until the month is reopened, when it goes through.
    // Costed per warehouse, 40 sales of one unit from W after a mistyped purchase, each returned into W2
    // by a return quoting it: in one goods the returns follow the sales' order, in the other they quote
    // the latest sale first, so that the re-costing meets W2 at an earlier row at every sale. Re-costing
    // the mistake's reversal reads each ledger row of the goods a bounded number of times in both (not
    // W2's rows again at every sale), and the reversal leaves both goods with the same books.
    void returnsQuotingLatestSaleFirstReadOnce() {
        constexpr int kSales = 40;
        settings(true, true);
        Client c(server.port());
        c.bind();
        QStringList books[2];
        size_t read[2] = {0, 0};
        int later[2] = {0, 0};
        for (const bool latestFirst : {false, true}) {
            const QString order = latestFirst ? QStringLiteral("latest sale first: ") : QStringLiteral("in sale order: ");
            const int64_t g = nextGoods(QStringLiteral("RLF"), QStringLiteral("倒序退货"));
            QVERIFY(buy(c, g, w1, 100, 10).ok);
            const Answer wrong = buy(c, g, w1, 1, kMistyped);
            QVERIFY2(wrong.ok, qPrintable(wrong.error));
            QList<int> sales;
            for (int i = 0; i < kSales; ++i) {
                const Answer s = sell(c, g, w1, 1);
                QVERIFY2(s.ok, qPrintable(order + s.error));
                sales << s.idx;
            }
            for (int i = 0; i < kSales; ++i) {
                const Answer back = giveBack(c, g, w2, 1, sales[latestFirst ? kSales - 1 - i : i]);
                QVERIFY2(back.ok, qPrintable(order + back.error));
            }
            const int64_t wrongRow = int64_t(num(QStringLiteral("SELECT min(IDX) FROM StorLog WHERE BillType = 2 AND BillID = %1").arg(wrong.idx)));
            later[latestFirst] = int(num(QStringLiteral("SELECT count(*) FROM StorLog WHERE GoodID = %1 AND IDX >= %2").arg(g).arg(wrongRow)));
            // The re-costing of the mistake undone, as the reversal runs it, on the test's own connection and
            // undone after.
            f->exec(QStringLiteral("BEGIN"));
            f->exec(QStringLiteral("UPDATE StorLog SET Undone = 1 WHERE IDX = %1").arg(wrongRow));
            f->exec(QStringLiteral("UPDATE BEIM_STOINFOR SET STORAGENUMBER = STORAGENUMBER - 1, AMOUNT = AMOUNT - %1 WHERE GOODSIDX = %2 AND STMIDX = %3")
                        .arg(kMistyped, 0, 'f', 2)
                        .arg(g)
                        .arg(w1));
            {
                server::posting::Recoster again(f->db, true, QDate());
                again.undoing(2, wrong.idx, false);
                again.start(g, w1, wrongRow);
                QString refused;
                const bool ran = again.run(&refused);
                read[latestFirst] = again.rowsRead();
                f->exec(QStringLiteral("ROLLBACK"));
                QVERIFY2(ran, qPrintable(order + refused));
            }
            const Answer undo = reverseOf(c, typeOf(2), wrong.idx);
            QVERIFY2(undo.ok, qPrintable(order + undo.error));
            books[latestFirst] = stockOf({g}, true);
            for (int sale : sales)
                QVERIFY2(amountsOf(14, sale, g) == QList<double>{10},
                         qPrintable(order + QStringLiteral("a sale booked %1").arg(amountsOf(14, sale, g).value(0))));
            QVERIFY2(std::fabs(unbooked(g)) < 0.001, qPrintable(order + QStringLiteral("stock less ledger %1").arg(unbooked(g))));
        }
        const QStringList expected{QStringLiteral("%1:60.000000 600.00 10.000000").arg(w1), QStringLiteral("%1:40.000000 400.00 10.000000").arg(w2)};
        QCOMPARE(books[false], expected);
        QCOMPARE(books[true], expected);
        // Each key reads the goods' rows from where it starts: W from the mistake, W2 from its first return.
        QCOMPARE(later[false], later[true]);
        for (const bool latestFirst : {false, true})
            QVERIFY2(read[latestFirst] <= size_t(2 * later[latestFirst]),
                     qPrintable(QStringLiteral("%1 read %2 ledger rows for the %3 rows from the mistake on (in sale order %4)")
                                    .arg(latestFirst ? QStringLiteral("latest sale first") : QStringLiteral("in sale order"))
                                    .arg(read[latestFirst])
                                    .arg(later[latestFirst])
                                    .arg(read[false])));
    }

    // A clerk's reversal refused by a closed month, repeated between reversals of one-unit purchases of
    // his own other goods and of a colleague's purchase of the same goods posted after the refused move:
    // none of them books the keys it reached at or before that move, so each repeat answers the same
    // refusal from memory (the server logs the re-costing it refused once). A reversal of a transfer
    // posted before that move books the goods' warehouse again from there: the next repeat runs the
    // re-costing again, and is still refused.
    void refusalRepeatedBetweenOwnReversalsAnswersFromMemory() {
        settings(true, true);
        const int64_t g = nextGoods(QStringLiteral("RMM"), QStringLiteral("拒绝记忆"));
        const int64_t own = nextGoods(QStringLiteral("RMM"), QStringLiteral("自己的货品"));
        Client admin(server.port());
        admin.bind();
        Client blind(server.port());
        blind.bind(clerk);
        // 100 units worth 2,000.00 with the mistake, at 20.00 whatever leaves at that cost; 10.00 without it.
        QVERIFY(buy(admin, g, w1, 99, 10).ok);
        const Answer wrong = buy(blind, g, w1, 1, 1010);
        const Answer moved = transfer(admin, g, w1, w2, 5);
        const Answer sale = sell(admin, g, w1, 3);
        const Answer closedSale = posted(admin, 14, dated(head(14, w1, 0), lastMonthDay(20)), {lineOf(14, 1, g, 1, 20)});
        QVERIFY2(wrong.ok && moved.ok && sale.ok && closedSale.ok, qPrintable(wrong.error + moved.error + sale.error + closedSale.error));
        closeLastMonth();
        const QString number = f->billNumber(typeOf(2).header, wrong.idx).trimmed();
        const auto runs = [&] { return QString::fromUtf8(server.stderrText()).count(QStringLiteral("红冲“%1”被拒绝").arg(number)); };
        const QDate month = lastMonthDay(1);
        const QString refusal = QStringLiteral("红冲将改变已月结的%1年%2月的成本，不能红冲！").arg(month.year()).arg(month.month());
        const qsizetype before = runs();
        const auto refused = [&](const QString& when, qsizetype ran) {
            const Answer again = reverseOf(blind, typeOf(2), wrong.idx);
            QVERIFY2(!again.ok, qPrintable(when + QStringLiteral(": the reversal was accepted")));
            QCOMPARE(again.error, refusal);
            QVERIFY2(runs() == before + ran, qPrintable(when + QStringLiteral(": the re-costing ran %1 times, expected %2").arg(runs() - before).arg(ran)));
        };
        refused(QStringLiteral("first"), 1);
        // Every move of the warehouse up to the closed month's sale depends on the warehouse alone: the
        // refusal was decided before anything was booked.
        const QString logged = QString::fromUtf8(server.stderrText());
        const QString line = logged.mid(logged.indexOf(QStringLiteral("红冲“%1”被拒绝").arg(number))).section(u'\n', 0, 0);
        QVERIFY2(line.contains(QStringLiteral("重记 0 行")), qPrintable(line));
        for (int i = 0; i < 3; ++i) {
            const Answer mine = buy(blind, own, w1, 1, 5);
            QVERIFY2(mine.ok, qPrintable(mine.error));
            const Answer undone = reverseOf(blind, typeOf(2), mine.idx);
            QVERIFY2(undone.ok, qPrintable(undone.error));
            refused(QStringLiteral("after the clerk's own reversal %1").arg(i + 1), 1);
        }
        const Answer after = buy(admin, g, w1, 2, 11);
        QVERIFY2(after.ok, qPrintable(after.error));
        const Answer afterUndone = reverseOf(admin, typeOf(2), after.idx);
        QVERIFY2(afterUndone.ok, qPrintable(afterUndone.error));
        refused(QStringLiteral("after a reversal of the goods past the refused move"), 1);
        const Answer moveUndone = reverseOf(admin, typeOf(12), moved.idx);
        QVERIFY2(moveUndone.ok, qPrintable(moveUndone.error));
        refused(QStringLiteral("after the transfer before it was reversed"), 2);
        refused(QStringLiteral("repeated after that"), 2);
    }

    // A reversal refused because its re-costing met a closed month (10,000 later moves) runs the
    // re-costing once; repeated, it is refused at once with the same words without running it again (the
    // server logs the one refused run), until the month is reopened, when it goes through.
    void refusedReversalRepeatedCostsNothing() {
        settings(false, true);
        const int64_t g = nextGoods(QStringLiteral("RRR"), QStringLiteral("反复红冲"));
        Client c(server.port());
        c.bind();
        QVERIFY(buy(c, g, w1, 3000, 10).ok);
        const Answer wrong = buy(c, g, w1, 1, kMistyped);
        QVERIFY2(wrong.ok, qPrintable(wrong.error));
        for (int bill = 0; bill < 20; ++bill) {
            std::vector<Fields> lines;
            for (int sno = 1; sno <= 500; ++sno) lines.push_back(lineOf(14, sno, g, 0.25, 20));
            const Answer sold = posted(c, 14, head(14, w1, 0), lines);
            QVERIFY2(sold.ok, qPrintable(sold.error));
        }
        const Answer closedSale = posted(c, 14, dated(head(14, w1, 0), lastMonthDay(20)), {lineOf(14, 1, g, 1, 20)});
        QVERIFY2(closedSale.ok, qPrintable(closedSale.error));
        QVERIFY(buy(c, g, w1, 10, 12).ok);
        closeLastMonth();
        const QStringList books = booksOf(g);
        const QDate month = lastMonthDay(1);
        const QString refusal = QStringLiteral("红冲将改变已月结的%1年%2月的成本，不能红冲！").arg(month.year()).arg(month.month());
        const QString number = f->billNumber(typeOf(2).header, wrong.idx).trimmed();
        const auto runs = [&] { return QString::fromUtf8(server.stderrText()).count(QStringLiteral("红冲“%1”被拒绝").arg(number)); };
        const qsizetype before = runs();
        const Answer first = reverseOf(c, typeOf(2), wrong.idx);
        QVERIFY(!first.ok);
        QCOMPARE(first.error, refusal);
        QCOMPARE(booksOf(g), books);
        QCOMPARE(runs(), before + 1);
        // A colleague's bill in between changes nothing the refusal stands on.
        QVERIFY(buy(c, nextGoods(QStringLiteral("RRR"), QStringLiteral("同事")), w1, 1, 5).ok);
        const QStringList between = booksOf(g);
        for (int i = 0; i < 10; ++i) {
            const Answer repeated = reverseOf(c, typeOf(2), wrong.idx);
            QVERIFY(!repeated.ok);
            QCOMPARE(repeated.error, refusal);
        }
        QCOMPARE(runs(), before + 1);
        QCOMPARE(booksOf(g), between);
        f->exec(QStringLiteral("DELETE FROM MonthClose"));
        const Answer reopened = reverseOf(c, typeOf(2), wrong.idx);
        QVERIFY2(reopened.ok, qPrintable(reopened.error));
        QCOMPARE(num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 14 AND BillID = %1").arg(closedSale.idx)), 10.0);
    }

    // A restore forgets what the server remembers of the books it replaced. A reversal refused for the
    // sale that needed its goods is not refused after a backup from before that sale is restored. A mend
    // that failed (an index it reads through gone) is not tried again before every command, but a sound
    // backup restored over the set is mended at the next command, without a restart. (Last: the restores
    // put back the books as they were before.)
    void restoreForgetsRefusalsAndFailedMend() {
        settings(false, false);
        const int64_t g = nextGoods(QStringLiteral("RFR"), QStringLiteral("恢复红冲"));
        Client c(server.port());
        c.bind();
        QVERIFY(buy(c, g, w1, 10, 10).ok);
        const Answer bought = buy(c, g, w1, 10, 10);
        QVERIFY2(bought.ok, qPrintable(bought.error));
        const QString beforeSale = QStringLiteral("rr_before_sale_%1").arg(g), waitingMend = QStringLiteral("rr_waiting_mend_%1").arg(g);
        QCOMPARE(backUpAs(c, beforeSale), QStringLiteral("done"));
        const Answer sale = sell(c, g, w1, 15);
        QVERIFY2(sale.ok, qPrintable(sale.error));
        QVERIFY(buy(c, g, w1, 10, 12).ok);
        const QString saleNo = f->billNumber(typeOf(14).header, sale.idx).trimmed();
        const Answer refused = reverseOf(c, typeOf(2), bought.idx);
        QVERIFY(!refused.ok);
        QVERIFY2(!saleNo.isEmpty() && refused.error.contains(saleNo), qPrintable(saleNo + QStringLiteral(": ") + refused.error));
        QCOMPARE(restoreFrom(c, beforeSale), QStringLiteral("done"));
        Client after(server.port());
        after.bind();
        const Answer reversed = reverseOf(after, typeOf(2), bought.idx);
        (void)reversed;

        // A set waiting for its mend backed up; the mend then fails on the live set.
        f->exec(QStringLiteral("INSERT INTO PostingMend (PENDING) VALUES (1)"));
        QCOMPARE(backUpAs(after, waitingMend), QStringLiteral("done"));
        f->exec(QStringLiteral("DROP INDEX IX_StorLog_GoodsMoves"));
        // The command that meets the failure is told so in the server's words; the mend waits.
        const Answer failed = buy(after, g, w1, 1, 10);
        static const QRegularExpression engineWord(QStringLiteral("[A-Za-z]{3,}"));
        QVERIFY2(!failed.error.contains(engineWord), qPrintable(failed.error));
        QCOMPARE(num(QStringLiteral("SELECT count(*) FROM PostingMend")), 1.0);
        QCOMPARE(restoreFrom(after, waitingMend), QStringLiteral("done"));
        Client restored(server.port());
        restored.bind();
        const Answer next = buy(restored, g, w1, 1, 10);
        QVERIFY2(next.ok, qPrintable(next.error));
        QCOMPARE(num(QStringLiteral("SELECT count(*) FROM PostingMend")), 0.0);
    }
};

QTEST_GUILESS_MAIN(RecostReachTest)
#include "test_recost_reach.moc"
