// The posting engine against a live server: every goods bill type's audit and red reversal (stock,
// cost, batch and ledger rows, the reversal restoring exactly), moving-average and batch costs, stock
// shortage answers and the negative-stock switch, concurrent sales, bill numbers, the save's rules and
// the opening of the books.
#include "BillCalls.h"
#include "LiveBooks.h"
#include "ReportCalls.h"

#include "BillCatalogue.h"
#include "demo/Demo.h"
#include "store/Store.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace belq;
using namespace belq::test;
using belq::server::posting::BillType;
using belq::server::posting::StockEffect;

namespace {

using Answer = BillAnswer;

Answer save(Client& c, int type, const Variant& header, const Variant& lines, int idx = -1, const QDate& day = QDate::currentDate()) {
    return saveBill(c.main, type, header, lines, idx, day);
}
Answer saveNew(Client& c, int type, const Fields& header, const std::vector<Fields>& lines) { return saveNewBill(c.main, type, header, lines); }
Answer post(Client& c, const char* command, const char* method, int idx, const Variant& packet = Variant()) {
    return postBillAnswer(c.main, command, method, idx, packet);
}

Answer audit(Client& c, const BillType& t, int idx, const Variant& packet = Variant()) { return post(c, t.audit, t.auditMethod, idx, packet); }

// A change of the row `idx` as a window sends it from its copy: each figure from its value then to its
// value now.
struct Change {
    const char* field;
    double before, after;
};
DeltaPacket changeOf(int64_t idx, std::initializer_list<Change> changes) {
    DeltaPacket d;
    d.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}};
    DeltaRow r;
    r.kind = ChangeKind::Modify;
    r.original = {Variant(idx)};
    r.current = {Variant(idx)};
    r.changed = {false};
    for (const Change& c : changes) {
        d.fields.push_back(FieldDef{QString::fromLatin1(c.field), FieldType::Float, 0, false});
        r.original.push_back(Variant(c.before));
        r.current.push_back(Variant(c.after));
        r.changed.push_back(true);
    }
    d.rows.push_back(std::move(r));
    return d;
}
Answer reverse(Client& c, const BillType& t, int idx) { return post(c, t.unaudit, t.unauditMethod, idx); }

}  // namespace

class PostingTest : public LiveBooks {
    Q_OBJECT
    int64_t w1 = 0, w2 = 0, partner = 0;

    int64_t newGoods(int costMethod = 10002) { return nextGoods(QStringLiteral("T"), QStringLiteral("货品"), costMethod, QStringLiteral("规格")); }
    void setStock(int64_t goods, int64_t stm, double qty, double cost) {
        f->exec(QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) VALUES (%1, %2, %3, %4)")
                    .arg(goods)
                    .arg(stm)
                    .arg(qty)
                    .arg(cost));
    }
    double qty(int64_t goods, int64_t stm) {
        return f->num(QStringLiteral("SELECT ifnull(sum(STORAGENUMBER), 0) FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goods).arg(stm));
    }
    double cost(int64_t goods, int64_t stm) {
        return f->num(QStringLiteral("SELECT COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goods).arg(stm));
    }
    // All stock rows of some goods: (warehouse, quantity, cost).
    QList<std::tuple<int64_t, double, double>> stockOf(const QList<int64_t>& goods) {
        QList<std::tuple<int64_t, double, double>> out;
        for (int64_t g : goods) {
            server::Stmt st(f->db, QStringLiteral("SELECT STMIDX, STORAGENUMBER, COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = %1 ORDER BY STMIDX").arg(g));
            while (st.step()) out.append({st.int64(0), sqlite3_column_double(st.get(), 1), sqlite3_column_double(st.get(), 2)});
        }
        return out;
    }
    // The same stock, a row that the posting opened and its reversal emptied counting as no row.
    static bool sameStock(QList<std::tuple<int64_t, double, double>> a, QList<std::tuple<int64_t, double, double>> b) {
        const auto dropEmpty = [](QList<std::tuple<int64_t, double, double>>& l) {
            l.removeIf([](const auto& r) { return std::fabs(std::get<1>(r)) < 1e-9; });
        };
        dropEmpty(a);
        dropEmpty(b);
        if (a.size() != b.size()) return false;
        for (int i = 0; i < a.size(); ++i)
            if (std::get<0>(a[i]) != std::get<0>(b[i]) || std::fabs(std::get<1>(a[i]) - std::get<1>(b[i])) > 1e-6 ||
                std::fabs(std::get<2>(a[i]) - std::get<2>(b[i])) > 1e-9)
                return false;
        return true;
    }
    Fields header(const BillType& t, int64_t out, int64_t in) { return todaysHeader(t, partner, out, in); }
    // A clerk who may use every partner, warehouse, goods and account and holds every right on bill type
    // `object`; he may see its prices (its price column `priceColumn` and LOOKPRICE) or not.
    int clerk(const char* code, int object, const char* priceColumn, bool prices) {
        const int u = int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, "
                                                   "LOOKGoods, LOOKCangku, LOOKZhanghu) VALUES ('%1', '%1', '', 0, 0, %2, 1, 1, 1, 1, 1)")
                                        .arg(QLatin1String(code))
                                        .arg(prices ? 1 : 0)));
        f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (%1, %2, 1023)").arg(object).arg(u));
        f->exec(QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX, %1) VALUES (%2, %3)").arg(QLatin1String(priceColumn)).arg(u).arg(prices ? 1 : 0));
        return u;
    }
    // The kit of a disassembly's header: `q` of `goods`.
    static Fields kitOf(const BillType& t, int64_t goods, double q) {
        return {{QString::fromLatin1(t.kit.goods), Variant(goods)}, {QString::fromLatin1(t.kit.qty), Variant(q)}};
    }
    // What bill `idx` of type `type` booked per line, in SNO order, from the stock ledger: the value of
    // each line's move (a disassembly's kit first, as line 0).
    QList<double> booked(const BillType& t, int64_t idx) {
        QList<double> out;
        server::Stmt st(f->db, QStringLiteral("SELECT L.Amount FROM StorLog L LEFT JOIN %1 S ON S.IDX = L.SubID WHERE L.BillType = %2 AND L.BillID = %3 "
                                              "ORDER BY L.SubID <> 0, S.SNO")
                                   .arg(QLatin1String(t.lines))
                                   .arg(t.type)
                                   .arg(idx));
        while (st.step()) out << st.real(0);
        return out;
    }
    Fields line(const BillType& t, int sno, int64_t goods, double q, double price) { return billLine(t, sno, goods, q, price); }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        w1 = newWarehouse(QStringLiteral("一号仓"));
        w2 = newWarehouse(QStringLiteral("二号仓"));
        partner = newPartner(QStringLiteral("P1"), QStringLiteral("往来一"));
    }

    // Every goods bill type: audit moves stock as its row says, writes ledger rows, and the red reversal
    // brings stock, cost and balances back exactly.
    void everyBillType() {
        Client c(server.port());
        c.bind();
        int n = 0;
        const BillType* types = server::posting::goodsBillTypes(&n);
        QCOMPARE(n, 16);
        for (int i = 0; i < n; ++i) {
            const BillType& t = types[i];
            const QString what = QStringLiteral("type %1").arg(t.type);
            const int64_t g = newGoods(), fin = newGoods();
            setStock(g, w1, 100, 10);
            setStock(fin, w1, 100, 50);
            Fields h = header(t, w1, t.whOut ? w2 : w1);
            const bool kit = t.effect == StockEffect::Assemble || t.effect == StockEffect::Disassemble;
            if (kit) h += Fields{{QStringLiteral("GOODIDX"), Variant(fin)}, {QStringLiteral("NUM"), Variant(1.0)}};
            const double q = t.effect == StockEffect::Count ? 80 : 5;
            const Answer s = saveNew(c, t.type, h, {line(t, 1, g, q, 12)});
            QVERIFY2(s.ok && s.idx > 0, qPrintable(what + s.error));
            // The header totals that sum the lines are the server's, from the stored lines.
            for (const belq::bills::LineTotal& total : belq::bills::billKindOf(t.type).totals)
                if (total.header)
                    QVERIFY2(
                        std::fabs(
                            f->num(QStringLiteral("SELECT %1 FROM %2 WHERE IDX = %3").arg(QLatin1String(total.header), QLatin1String(t.header)).arg(s.idx)) -
                            f->num(QStringLiteral("SELECT total(%1) FROM %2 WHERE MAINTABLEIDX = %3")
                                       .arg(QLatin1String(total.line), QLatin1String(t.lines))
                                       .arg(s.idx))) < 1e-9,
                        qPrintable(what + QStringLiteral(": ") + QLatin1String(total.header)));
            const auto before = stockOf({g, fin});
            const Answer a = audit(c, t, s.idx);
            QVERIFY2(a.ok, qPrintable(what + QStringLiteral(": ") + a.error));
            QCOMPARE(f->num(QStringLiteral("SELECT AUDIT FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(s.idx)), 1.0);
            QVERIFY2(!audit(c, t, s.idx).ok, qPrintable(what + QStringLiteral(": audited twice")));
            struct Expect {
                int64_t goods, stm;
                double qty, cost;
            };
            QList<Expect> expect;
            switch (t.effect) {
                case StockEffect::In:
                    expect = {{g, w1, 105,
                               t.inCost == server::posting::InCost::ReturnCost || t.inCost == server::posting::InCost::HeldCost ? 10.0 : (1000.0 + 60) / 105}};
                    break;
                case StockEffect::Out:
                    expect = {{g, w1, 95, 10}};
                    break;
                case StockEffect::Transfer:
                    expect = {{g, w1, 95, 10}, {g, w2, 5, 10}};
                    break;
                case StockEffect::Count:
                    expect = {{g, w1, 80, 10}};
                    break;
                case StockEffect::Revalue:
                    expect = {{g, w1, 100, 12}};
                    break;
                case StockEffect::Assemble:
                    expect = {{g, w1, 95, 10}, {fin, w1, 100, 50}, {fin, w2, 1, (5000.0 + 50) / 101}};
                    break;
                case StockEffect::Disassemble:  // the parts share the 50 the kit left at
                    expect = {{fin, w1, 99, 50}, {g, w1, 100, (1000.0 + 50) / 105}, {g, w2, 5, (1000.0 + 50) / 105}};
                    break;
                case StockEffect::None:
                    expect = {{g, w1, 100, 10}};
                    break;
            }
            for (const Expect& e : expect) {
                QVERIFY2(std::fabs(qty(e.goods, e.stm) - e.qty) < 1e-6, qPrintable(what + QStringLiteral(": qty %1").arg(qty(e.goods, e.stm))));
                QVERIFY2(std::fabs(cost(e.goods, e.stm) - e.cost) < 1e-9, qPrintable(what + QStringLiteral(": cost %1").arg(cost(e.goods, e.stm), 0, 'g', 15)));
            }
            // The unit cost the line was posted at stays on the line where the bill type keeps one.
            if (t.costColumn)
                QCOMPARE(
                    f->num(QStringLiteral("SELECT %1 FROM %2 WHERE MAINTABLEIDX = %3").arg(QLatin1String(t.costColumn), QLatin1String(t.lines)).arg(s.idx)),
                    10.0);
            const double logRows = f->num(QStringLiteral("SELECT count(*) FROM StorLog WHERE BillType = %1 AND BillID = %2").arg(t.type).arg(s.idx));
            QVERIFY2((t.effect == StockEffect::None) == (logRows == 0), qPrintable(what));
            const double money = f->num(
                QStringLiteral("SELECT ifnull(sum(ReceMoney + PayMoney), 0) FROM RecePayLog WHERE BillType = %1 AND BillID = %2").arg(t.type).arg(s.idx));
            QCOMPARE(money, t.money == server::posting::MoneyEffect::None ? 0.0 : 60.0 * t.moneySign);
            if (t.stop) {
                QVERIFY(post(c, t.stop, "UDeltaData", s.idx).ok);
                QVERIFY(!post(c, t.stop, "UDeltaData", s.idx).ok);
                QVERIFY(!reverse(c, t, s.idx).ok);
                continue;
            }
            if (!t.unaudit) continue;
            const Answer r = reverse(c, t, s.idx);
            QVERIFY2(r.ok, qPrintable(what + QStringLiteral(" reversal: ") + r.error));
            QVERIFY2(sameStock(before, stockOf({g, fin})), qPrintable(what + QStringLiteral(": reversal did not restore the stock")));
            const int rev = int(f->num(QStringLiteral("SELECT hcidx FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(s.idx)));
            QCOMPARE(f->num(QStringLiteral("SELECT ishongchong FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(s.idx)), 1.0);
            QCOMPARE(f->num(QStringLiteral("SELECT ishongchong FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(rev)), 2.0);
            QCOMPARE(int(f->num(QStringLiteral("SELECT hcidx FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(rev))), s.idx);
            QCOMPARE(f->num(QStringLiteral("SELECT -sum(%1) FROM %2 WHERE MAINTABLEIDX = %3").arg(QLatin1String(t.qty), QLatin1String(t.lines)).arg(rev)), q);
            QCOMPARE(f->num(QStringLiteral("SELECT ifnull(sum(ReceMoney + PayMoney), 0) FROM RecePayLog WHERE BillType = %1 AND BillID IN (%2, %3)")
                                .arg(t.type)
                                .arg(s.idx)
                                .arg(rev)),
                     0.0);
            QVERIFY2(!reverse(c, t, s.idx).ok && !reverse(c, t, rev).ok, qPrintable(what + QStringLiteral(": reversed twice")));
        }
    }

    // 100 @ 10, then 50 @ 13: 150 @ 11; a sale of 30 leaves at cost 11, stored on the line; the sale
    // lowers the open quantity of the order line it quotes, its reversal raises it again.
    void movingAverageAndQuotes() {
        Client c(server.port());
        c.bind();
        const int64_t g = newGoods();
        const BillType& buy = typeOf(2);
        const BillType& sell = typeOf(14);
        for (auto [q, p] : {std::pair{100.0, 10.0}, std::pair{50.0, 13.0}}) {
            const Answer s = saveNew(c, 2, header(buy, w1, w1), {line(buy, 1, g, q, p)});
            QVERIFY(s.ok);
            QVERIFY(audit(c, buy, s.idx).ok);
        }
        QCOMPARE(qty(g, w1), 150.0);
        QCOMPARE(cost(g, w1), 11.0);
        const BillType& order = typeOf(15);
        // The order line arrives without open quantities: its audit opens the whole quantity.
        const Answer o = saveNew(c, 15, header(order, 0, 0), {line(order, 1, g, 50, 20)});
        QVERIFY(o.ok);
        QVERIFY(audit(c, order, o.idx).ok);
        const int orderLine = int(f->num(QStringLiteral("SELECT IDX FROM DEIM_SALEORDERSUB WHERE MAINTABLEIDX = %1").arg(o.idx)));
        const Answer s = saveNew(c, 14, header(sell, w1, 0), {line(sell, 1, g, 30, 20) + Fields{{QStringLiteral("QuoteSubID"), Variant(int64_t(orderLine))}}});
        QVERIFY(s.ok);
        QVERIFY(audit(c, sell, s.idx).ok);
        QCOMPARE(qty(g, w1), 120.0);
        QCOMPARE(cost(g, w1), 11.0);
        QCOMPARE(f->num(QStringLiteral("SELECT CostPrice FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(s.idx)), 11.0);
        QCOMPARE(f->num(QStringLiteral("SELECT Amount FROM StorLog WHERE BillType = 14 AND BillID = %1 AND InOutType = 2").arg(s.idx)), 330.0);
        QCOMPARE(f->num(QStringLiteral("SELECT ReceMoney FROM RecePayLog WHERE BillType = 14 AND BillID = %1").arg(s.idx)), 600.0);
        QCOMPARE(f->num(QStringLiteral("SELECT COSTPRICE FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(s.idx)), 330.0);
        QCOMPARE(f->num(QStringLiteral("SELECT GROSSPROFIT FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(s.idx)), 270.0);
        QCOMPARE(f->num(QStringLiteral("SELECT GROSSPROFITRATE FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(s.idx)), 45.0);
        QCOMPARE(f->num(QStringLiteral("SELECT LEAVENUM FROM DEIM_SALEORDERSUB WHERE IDX = %1").arg(orderLine)), 20.0);
        // An order that was drawn on is not reversed.
        QCOMPARE(reverse(c, order, o.idx).error, QStringLiteral("订单已被引用，不能红冲！"));
        // The audited sale is open to its returns for its whole quantity; its reversal closes it.
        const QString saleOpen = QStringLiteral("SELECT LEAVENUMbill FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(s.idx);
        QCOMPARE(f->num(saleOpen), 30.0);
        QVERIFY(reverse(c, sell, s.idx).ok);
        QCOMPARE(f->num(saleOpen), 0.0);
        QCOMPARE(f->num(QStringLiteral("SELECT LEAVENUM FROM DEIM_SALEORDERSUB WHERE IDX = %1").arg(orderLine)), 50.0);
        QCOMPARE(qty(g, w1), 150.0);
        QCOMPARE(cost(g, w1), 11.0);
        // The load answers the display columns the bill window reads.
        const VariantList r = call(c.main, "QTwoDataByThreeIntAndStr",
                                   {Variant(int32_t(14)), Variant(int32_t(0)), Variant(int32_t(s.idx)), Variant(""), Variant(int32_t(1)), Variant(int32_t(1)),
                                    Variant("QSYSTGetDataByBtAndId"), Variant(false)});
        QVERIFY(r[7].toBool());
        const DataPacket* head = r[4].packet();
        QCOMPARE(head->rows[0][size_t(head->fieldIndex(QStringLiteral("ProvideName")))].toString(), QStringLiteral("往来一"));
        QCOMPARE(head->rows[0][size_t(head->fieldIndex(QStringLiteral("STMNAME")))].toString(), QStringLiteral("一号仓"));
        QCOMPARE(int(r[5].packet()->rows.size()), 1);
        // A sales return brings a quoted line back at the cost its sale line took out, and an unquoted
        // line of goods the books cost at that cost: the cost row typed for it (keyed by the line's IDX)
        // is not taken.
        const BillType& ret = typeOf(16);
        // Nothing is left to return on the reversed sale's line.
        const int reversedLine = int(f->num(QStringLiteral("SELECT IDX FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(s.idx)));
        const Answer refused =
            saveNew(c, 16, header(ret, 0, w1), {line(ret, 1, g, 1, 20) + Fields{{QStringLiteral("SALESUBIDX"), Variant(int64_t(reversedLine))}}});
        QVERIFY(!audit(c, ret, refused.idx).ok);
        const Answer s2 = saveNew(c, 14, header(sell, w1, 0), {line(sell, 1, g, 30, 20)});
        QVERIFY(audit(c, sell, s2.idx).ok);
        const int saleLine = int(f->num(QStringLiteral("SELECT IDX FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(s2.idx)));
        const Answer back = saveNew(c, 16, header(ret, 0, w1),
                                    {line(ret, 1, g, 10, 20) + Fields{{QStringLiteral("SALESUBIDX"), Variant(int64_t(saleLine))}}, line(ret, 2, g, 10, 20)});
        DataPacket costs;
        costs.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("MAINTABLEIDX"), FieldType::Integer, 0, false},
                        FieldDef{QStringLiteral("price"), FieldType::Float, 0, false}};
        const int secondLine = int(f->num(QStringLiteral("SELECT IDX FROM DEIM_SALERECEDESUB WHERE MAINTABLEIDX = %1 AND SNO = 2").arg(back.idx)));
        costs.rows.push_back({Variant(int32_t(secondLine)), Variant(int32_t(back.idx)), Variant(14.0)});
        QVERIFY(audit(c, ret, back.idx, Variant(costs)).ok);
        QCOMPARE(f->num(QStringLiteral("SELECT CostPrice FROM DEIM_SALERECEDESUB WHERE MAINTABLEIDX = %1 AND SNO = 1").arg(back.idx)), 11.0);
        QCOMPARE(f->num(QStringLiteral("SELECT CostPrice FROM DEIM_SALERECEDESUB WHERE MAINTABLEIDX = %1 AND SNO = 2").arg(back.idx)), 11.0);
        QCOMPARE(cost(g, w1), 11.0);
        QCOMPARE(f->num(QStringLiteral("SELECT LEAVENUMbill FROM DEIM_SALEBILLSUB WHERE IDX = %1").arg(saleLine)), 20.0);

        // A bill quoted by an audited return is not reversed; the refusal names the return. Once the
        // return is reversed, the bill may be. The same for a purchase bill and its purchase return.
        const QString backNumber = f->text(QStringLiteral("SELECT BILLNUMBER FROM DEIM_SALERECEDEMTB WHERE IDX = %1").arg(back.idx));
        QCOMPARE(reverse(c, sell, s2.idx).error, QStringLiteral("单据已被销售退货“%1”引用，不能红冲！").arg(backNumber));
        QVERIFY(reverse(c, ret, back.idx).ok);
        QVERIFY(reverse(c, sell, s2.idx).ok);
        const BillType& giveBack = typeOf(10);
        const Answer bought = saveNew(c, 2, header(buy, w1, w1), {line(buy, 1, g, 10, 12)});
        QVERIFY(audit(c, buy, bought.idx).ok);
        const int boughtLine = int(f->num(QStringLiteral("SELECT IDX FROM DEIM_STOCKSUB WHERE MAINTABLEIDX = %1").arg(bought.idx)));
        const Answer returned =
            saveNew(c, 10, header(giveBack, w1, 0), {line(giveBack, 1, g, 4, 12) + Fields{{QStringLiteral("STOCKSUBIDX"), Variant(int64_t(boughtLine))}}});
        QVERIFY(returned.ok);
        const QString returnedNumber = f->text(QStringLiteral("SELECT BILLNUMBER FROM DEIM_RESTOCKMTB WHERE IDX = %1").arg(returned.idx));
        QVERIFY(audit(c, giveBack, returned.idx).ok);
        QCOMPARE(reverse(c, buy, bought.idx).error, QStringLiteral("单据已被采购退货“%1”引用，不能红冲！").arg(returnedNumber));
        QVERIFY(reverse(c, giveBack, returned.idx).ok);
        QVERIFY(reverse(c, buy, bought.idx).ok);
    }

    // Costing per warehouse keeps a cost per goods and warehouse; per goods one cost across warehouses.
    void costPerWarehouse() {
        Client c(server.port());
        c.bind();
        const BillType& buy = typeOf(2);
        const int64_t g = newGoods(), h = newGoods();
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = 1"), f->sys);
        for (auto [stm, price] : {std::pair{w1, 10.0}, std::pair{w2, 20.0}})
            QVERIFY(audit(c, buy, saveNew(c, 2, header(buy, 0, stm), {line(buy, 1, g, 10, price)}).idx).ok);
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = 0"), f->sys);
        QCOMPARE(cost(g, w1), 10.0);
        QCOMPARE(cost(g, w2), 20.0);
        for (auto [stm, price] : {std::pair{w1, 10.0}, std::pair{w2, 20.0}})
            QVERIFY(audit(c, buy, saveNew(c, 2, header(buy, 0, stm), {line(buy, 1, h, 10, price)}).idx).ok);
        QCOMPARE(cost(h, w1), 15.0);
        QCOMPARE(cost(h, w2), 15.0);
    }

    // An unquoted return of goods its warehouse holds no stock or cost of takes the cost typed for it
    // only within what the books know of the goods: its cost in another warehouse, its last purchase,
    // or the return's own price, whichever is highest. A shop costing per warehouse bought a goods twice
    // into the second warehouse (20 at 9.80, then 10 at 12.50: cost 10.70 there); a customer brings one
    // back into the first at 11.00.
    void returnCostWithinTheBooks() {
        Client c(server.port());
        c.bind();
        const BillType& buy = typeOf(2);
        const BillType& ret = typeOf(16);
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = 1"), f->sys);
        struct Back {
            Files* f;
            ~Back() { f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = 0"), f->sys); }
        } back{f.get()};
        const int64_t g = newGoods(), never = newGoods();
        for (auto [n, price] : {std::pair{20.0, 9.80}, std::pair{10.0, 12.50}})
            QVERIFY(audit(c, buy, saveNew(c, 2, header(buy, 0, w2), {line(buy, 1, g, n, price)}).idx).ok);
        QCOMPARE(cost(g, w2), 10.70);
        struct Case {
            int64_t goods;
            double returnPrice, typed;
            const char* refusal;  // null: audited at the typed cost
        };
        const Case cases[] = {
            {g, 11.00, 9.9e11, "第2行：成本价超出允许范围！"},
            {g, 11.00, 12.51, "第2行：成本价超出允许范围！"},    // past the last purchase, the highest figure
            {g, 11.00, 12.50, nullptr},                          // the last purchase
            {g, 11.00, 10.70, nullptr},                          // the cost in the other warehouse
            {g, 13.00, 13.00, nullptr},                          // the return's own price
            {never, 8.00, 8.01, "第2行：成本价超出允许范围！"},  // never bought, costed nowhere: its price alone
            {never, 8.00, 8.00, nullptr},
        };
        for (const Case& k : cases) {
            const QString what = QStringLiteral("goods %1 returned at %2, cost %3: ").arg(k.goods).arg(k.returnPrice).arg(k.typed);
            const int64_t held = newGoods();  // the first line: goods the books cost (their stock's)
            setStock(held, w1, 5, 4);
            const Answer returned = saveNew(c, 16, header(ret, 0, w1), {line(ret, 1, held, 1, 6), line(ret, 2, k.goods, 1, k.returnPrice)});
            QVERIFY2(returned.ok, qPrintable(what + returned.error));
            DataPacket costs;
            costs.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false},
                            FieldDef{QStringLiteral("MAINTABLEIDX"), FieldType::Integer, 0, false},
                            FieldDef{QStringLiteral("price"), FieldType::Float, 0, false}};
            const int secondLine = int(f->num(QStringLiteral("SELECT IDX FROM DEIM_SALERECEDESUB WHERE MAINTABLEIDX = %1 AND SNO = 2").arg(returned.idx)));
            costs.rows.push_back({Variant(int32_t(secondLine)), Variant(int32_t(returned.idx)), Variant(k.typed)});
            const Answer a = audit(c, ret, returned.idx, Variant(costs));
            if (k.refusal) {
                QVERIFY2(!a.ok && a.error == QString::fromUtf8(k.refusal), qPrintable(what + a.error));
                QCOMPARE(qty(k.goods, w1), 0.0);
                QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM StorLog WHERE BillType = 16 AND BillID = %1").arg(returned.idx)), 0.0);
                continue;
            }
            QVERIFY2(a.ok, qPrintable(what + a.error));
            QCOMPARE(f->num(QStringLiteral("SELECT CostPrice FROM DEIM_SALERECEDESUB WHERE IDX = %1").arg(secondLine)), k.typed);
            QCOMPARE(cost(k.goods, w1), k.typed);
            // Taken back out, so that the next case finds the first warehouse without stock or cost again.
            QVERIFY(reverse(c, ret, returned.idx).ok);
            f->exec(QStringLiteral("DELETE FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(k.goods).arg(w1));
        }
    }

    // Material comes back from the workshop at the cost the books hold for its goods in the receiving
    // warehouse, whatever price its line carries: 1 unit typed at 1e9, or at 1000 for 10.00, leaves the
    // moving cost at 10 whoever typed it. Only goods the warehouse holds no cost of (costed per warehouse,
    // bought at 12.50 into the second) take the typed price, from a user who may see the return's prices
    // and within what the books know of the goods; for one who may not, the current cost (none there).
    void materialReturnAtTheBooksCost() {
        const BillType& back = typeOf(6);
        // Clerks with every right on the return and every "all" flag: one holds its price right, one not.
        auto clerk = [&](const char* code, bool priceRight) {
            const int u = int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, "
                                                       "LOOKGoods, LOOKCangku, LOOKZhanghu) VALUES ('%1', '%1', '', 0, 0, 1, 1, 1, 1, 1, 1)")
                                            .arg(QLatin1String(code))));
            f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (6, %1, 1023)").arg(u));
            f->exec(QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX, RESTUFFPRICE) VALUES (%1, %2)").arg(u).arg(priceRight ? 1 : 0));
            return u;
        };
        const int pricer = clerk("tl_price", true), blind = clerk("tl_blind", false);
        const int64_t held = newGoods(), elsewhere = newGoods();
        setStock(held, w1, 10, 10);
        setStock(elsewhere, w2, 5, 12.5);
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = 1"), f->sys);
        struct Back {
            Files* f;
            ~Back() { f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = 0"), f->sys); }
        } restore{f.get()};
        struct Case {
            int user;
            int64_t goods;
            double typed;
            double cost;          // the unit cost it came back at
            const char* refusal;  // or refused
        };
        const Case cases[] = {
            {1, held, 1e9, 10, nullptr},
            {1, held, 1000, 10, nullptr},
            {pricer, held, 1e9, 10, nullptr},
            {blind, held, 1000, 10, nullptr},
            {1, elsewhere, 1e9, 0, "第1行：成本价超出允许范围！"},
            {pricer, elsewhere, 12.51, 0, "第1行：成本价超出允许范围！"},
            {1, elsewhere, 12.5, 12.5, nullptr},
            {pricer, elsewhere, 11, 11, nullptr},
            {blind, elsewhere, 11, 0, nullptr},
        };
        for (const Case& k : cases) {
            const QString what = QStringLiteral("user %1, goods %2 typed at %3: ").arg(k.user).arg(k.goods).arg(k.typed);
            Client c(server.port());
            c.bind(k.user);
            const double heldQty = qty(held, w1);
            const Answer saved = saveNew(c, 6, header(back, 0, w1), {line(back, 1, k.goods, 1, k.typed)});
            QVERIFY2(saved.ok, qPrintable(what + saved.error));
            const Answer a = audit(c, back, saved.idx);
            const auto moves = [&](const char* column) {
                return f->num(QStringLiteral("SELECT %1 FROM StorLog WHERE BillType = 6 AND BillID = %2").arg(QLatin1String(column)).arg(saved.idx));
            };
            if (k.refusal) {
                QVERIFY2(!a.ok && a.error == QString::fromUtf8(k.refusal), qPrintable(what + a.error));
                QCOMPARE(moves("count(*)"), 0.0);
                QCOMPARE(qty(k.goods, w1), 0.0);
                continue;
            }
            QVERIFY2(a.ok, qPrintable(what + a.error));
            QCOMPARE(moves("UnitPrice"), k.cost);
            QCOMPARE(cost(k.goods, w1), k.cost);
            if (k.goods == held) {
                QCOMPARE(qty(held, w1), heldQty + 1);
                continue;
            }
            // Taken back out, so that the next case finds the first warehouse without a cost again.
            QVERIFY(reverse(c, back, saved.idx).ok);
            f->exec(QStringLiteral("DELETE FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(k.goods).arg(w1));
        }
        QCOMPARE(cost(elsewhere, w2), 12.5);
    }

    // A disassembly takes the kit out at its cost by the books, and its one part comes in at exactly that,
    // whatever price its line carries: a kit of cost 10 into a part typed at 1,000, 1e6 and 1e9, by a clerk
    // who may not see the bill's prices and by the administrator, books the part at 10.00 every time, and
    // the part's moving cost (100 held at 10) stays 10. The bill shows what it booked; a red reversal
    // undoes it exactly.
    void disassemblyWithinTheKitsCost() {
        const BillType& t = typeOf(209);
        const int blind = clerk("cx_blind", 209, "CHAIXIEPRICE", false);
        const int64_t kit = newGoods(), part = newGoods();
        setStock(kit, w1, 100, 10);
        setStock(part, w2, 100, 10);
        const auto column = [&](const char* table, const char* col, const char* key, int64_t idx) {
            return f->num(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(QLatin1String(col), QLatin1String(table), QLatin1String(key)).arg(idx));
        };
        for (const int user : {blind, 1}) {
            Client c(server.port());
            c.bind(user);
            for (const double typed : {1000.0, 1e6, 1e9}) {
                const QString what = QStringLiteral("user %1, part typed at %2: ").arg(user).arg(typed);
                const auto before = stockOf({kit, part});
                const Answer s = saveNew(c, 209, header(t, w1, w2) + kitOf(t, kit, 1), {line(t, 1, part, 1, typed)});
                QVERIFY2(s.ok, qPrintable(what + s.error));
                const Answer a = audit(c, t, s.idx);
                QVERIFY2(a.ok, qPrintable(what + a.error));
                QVERIFY2(booked(t, s.idx) == (QList<double>{10.0, 10.0}), qPrintable(what));
                QVERIFY2(std::fabs(cost(part, w2) - 10) < 1e-9, qPrintable(what + QString::number(cost(part, w2), 'g', 15)));
                QCOMPARE(column(t.lines, "UPRICE", "MAINTABLEIDX", s.idx), 10.0);
                QCOMPARE(column(t.lines, "SUMMONEY", "MAINTABLEIDX", s.idx), 10.0);
                QCOMPARE(column(t.header, "SUMMONEY", "IDX", s.idx), 10.0);
                if (typed < 1e9) continue;
                QVERIFY2(reverse(c, t, s.idx).ok, qPrintable(what));
                QVERIFY2(sameStock(before, stockOf({kit, part})), qPrintable(what + QStringLiteral("the reversal did not restore the stock")));
            }
        }
        QCOMPARE(qty(part, w2), 104.0);
        QVERIFY(std::fabs(cost(part, w2) - 10) < 1e-9);
    }

    // The parts of a disassembly share the kit's cost to the cent: in the proportions of the amounts typed
    // on their lines where the auditor may see the bill's prices and they are not all 0, else of their own
    // costs in the receiving warehouse, else of their quantities; the largest share takes what rounding
    // leaves, and no part goes below 0 however small the cost. The reversal undoes each exactly.
    void disassemblySharesTheKitsCost() {
        const BillType& t = typeOf(209);
        const int blind = clerk("cx_share", 209, "CHAIXIEPRICE", false);
        struct Part {
            double qty, typed, own;  // own: its cost held in the receiving warehouse (0: none)
        };
        struct Case {
            const char* what;
            int user;
            double kitCost;
            QList<Part> parts;
            QList<double> amounts;  // what each part books (empty: only the share rules)
        };
        const QList<Part> tenEqual(10, Part{1, 1, 0});
        const Case cases[] = {
            {"typed 1:4", 1, 10, {{1, 1000, 5}, {2, 2000, 5}}, {2.00, 8.00}},
            {"typed thirds", 1, 10, {{1, 5, 0}, {1, 5, 0}, {1, 5, 0}}, {3.34, 3.33, 3.33}},
            {"not seen: own costs 1:3", blind, 10, {{1, 1000, 1}, {1, 4000, 3}}, {2.50, 7.50}},
            {"typed 0: own costs 1:3", 1, 10, {{1, 0, 1}, {1, 0, 3}}, {2.50, 7.50}},
            {"no figures: quantities 1:3", 1, 10, {{1, 0, 0}, {3, 0, 0}}, {2.50, 7.50}},
            {"odd cost", 1, 9.99, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, {}},
            {"seven cents over ten parts", 1, 0.07, tenEqual, {}},
        };
        for (const Case& k : cases) {
            const QString what = QString::fromLatin1(k.what) + QStringLiteral(": ");
            Client c(server.port());
            c.bind(k.user);
            const int64_t kit = newGoods();
            setStock(kit, w1, 10, k.kitCost);
            QList<int64_t> goods{kit};
            std::vector<Fields> lines;
            double weights = 0;
            for (const Part& p : k.parts) {
                const int64_t g = newGoods();
                if (p.own > 0) setStock(g, w2, 10, p.own);
                goods << g;
                lines.push_back(line(t, int(lines.size()) + 1, g, p.qty, p.typed));
                weights += p.qty * (k.user == 1 && k.parts.front().typed > 0 ? p.typed : p.own > 0 ? p.own : 1);
            }
            const auto before = stockOf(goods);
            const Answer s = saveNew(c, 209, header(t, w1, w2) + kitOf(t, kit, 1), lines);
            QVERIFY2(s.ok, qPrintable(what + s.error));
            const Answer a = audit(c, t, s.idx);
            QVERIFY2(a.ok, qPrintable(what + a.error));
            QList<double> got = booked(t, s.idx);
            QCOMPARE(got.size(), k.parts.size() + 1);
            QCOMPARE(got.takeFirst(), k.kitCost);
            if (!k.amounts.isEmpty()) QVERIFY2(got == k.amounts, qPrintable(what));
            // Every part but the largest (the first of the largest shares), which takes what rounding
            // leaves, within a cent of its exact share; none below 0; the total exact.
            QList<double> exact;
            for (const Part& p : k.parts) exact << k.kitCost * p.qty * (k.user == 1 && k.parts.front().typed > 0 ? p.typed : p.own > 0 ? p.own : 1) / weights;
            const int first = int(std::max_element(exact.begin(), exact.end()) - exact.begin());
            double total = 0;
            for (int i = 0; i < got.size(); ++i) {
                QVERIFY2(got[i] >= 0 && (i == first || std::fabs(got[i] - exact[i]) <= 0.01 + 1e-9),
                         qPrintable(what + QStringLiteral("part %1 booked %2").arg(i + 1).arg(got[i])));
                QCOMPARE(std::round(got[i] * 100), got[i] * 100);
                total += got[i];
            }
            QVERIFY2(std::fabs(total - k.kitCost) < 1e-9, qPrintable(what + QString::number(total, 'f', 6)));
            QCOMPARE(f->num(QStringLiteral("SELECT round(sum(SUMMONEY), 2) FROM %1 WHERE MAINTABLEIDX = %2").arg(QLatin1String(t.lines)).arg(s.idx)),
                     k.kitCost);
            QVERIFY2(reverse(c, t, s.idx).ok, qPrintable(what));
            QVERIFY2(sameStock(before, stockOf(goods)), qPrintable(what + QStringLiteral("the reversal did not restore the stock")));
        }
    }

    // A return types its batch's code (the return windows have no batch picker). A code that names the
    // goods' batch in the receiving warehouse brings the line back into that batch at its price: the
    // batch grows and the batch summary lists it once. A material return's code that names no batch
    // there (one only in another warehouse, or none typed) is refused and moves nothing; a sales return's
    // opens a batch of that code. The reversal takes the return out of its batch again.
    void batchComesBackByItsCode() {
        Client c(server.port());
        c.bind();
        const BillType& buy = typeOf(2);
        const BillType& draw = typeOf(5);
        const BillType& back = typeOf(6);
        const BillType& ret = typeOf(16);
        const int64_t g = newGoods(10003);
        const auto batchOf = [&](int64_t stm, const char* code) {
            return int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_INPRICETAB WHERE GOODSIDX = %1 AND STMIDX = %2 AND BATCHCODE = '%3'")
                                      .arg(g)
                                      .arg(stm)
                                      .arg(QLatin1String(code))));
        };
        QVERIFY(audit(c, buy, saveNew(c, 2, header(buy, 0, w1), {line(buy, 1, g, 10, 7.25) + Fields{{QStringLiteral("Batch"), Variant("B1")}}}).idx).ok);
        QVERIFY(audit(c, buy, saveNew(c, 2, header(buy, 0, w2), {line(buy, 1, g, 3, 9) + Fields{{QStringLiteral("Batch"), Variant("B2")}}}).idx).ok);
        const int64_t b1 = batchOf(w1, "B1");
        QVERIFY(b1 > 0);
        const Answer drawn = saveNew(c, 5, header(draw, w1, 0),
                                     {line(draw, 1, g, 4, 7.25) + Fields{{QStringLiteral("BatchID"), Variant(b1)}, {QStringLiteral("Batch"), Variant("B1")}}});
        QVERIFY(audit(c, draw, drawn.idx).ok);
        const auto usable = [&] { return f->num(QStringLiteral("SELECT USABLENUMBER FROM DEIM_INPRICETAB WHERE IDX = %1").arg(b1)); };
        QCOMPARE(usable(), 6.0);
        struct Case {
            const BillType& t;
            const char* code;
            double qty;
            const char* refusal;  // null: back into batch B1, or (code other than B1) a batch of its own
        };
        const Case cases[] = {
            {back, "B1", 2, nullptr}, {back, "B2", 1, "第1行：仓库中没有该货品的批号“B2”！"}, {back, "", 1, "第1行：请输入批号！"}, {ret, "B1", 1, nullptr},
            {ret, "B3", 1, nullptr},
        };
        int materialReturn = 0;
        double held = usable();
        for (const Case& k : cases) {
            const QString what = QStringLiteral("type %1, batch '%2': ").arg(k.t.type).arg(QLatin1String(k.code));
            const Answer s = saveNew(c, k.t.type, header(k.t, 0, w1), {line(k.t, 1, g, k.qty, 7.7671) + Fields{{QStringLiteral("Batch"), Variant(k.code)}}});
            QVERIFY2(s.ok, qPrintable(what + s.error));
            const Answer a = audit(c, k.t, s.idx);
            if (k.refusal) {
                QVERIFY2(!a.ok && a.error == QString::fromUtf8(k.refusal), qPrintable(what + a.error));
                QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM StorLog WHERE BillType = %1 AND BillID = %2").arg(k.t.type).arg(s.idx)), 0.0);
                continue;
            }
            QVERIFY2(a.ok, qPrintable(what + a.error));
            QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_INPRICETAB WHERE GOODSIDX = %1 AND BATCHCODE = '%2'").arg(g).arg(QLatin1String(k.code))),
                     1.0);
            if (qstrcmp(k.code, "B1") != 0) continue;
            held += k.qty;
            QCOMPARE(usable(), held);
            QCOMPARE(f->num(QStringLiteral("SELECT UnitPrice FROM StorLog WHERE BillType = %1 AND BillID = %2").arg(k.t.type).arg(s.idx)), 7.25);
            QCOMPARE(int64_t(f->num(QStringLiteral("SELECT BatchID FROM %1 WHERE MAINTABLEIDX = %2").arg(QLatin1String(k.t.lines)).arg(s.idx))), b1);
            if (k.t.type == 6) materialReturn = s.idx;
        }
        // The batch summary: B1 once in the first warehouse, all it holds at its one price.
        Client q(server.port());
        q.bind();
        const ReportAnswer summary = reportAnswer(call(q.query, "QueryReport",
                                                       {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(false), Variant(false),
                                                        Variant(int32_t(899)), conditionPacket({{5, QString::number(g)}}), Variant(false)}),
                                                  7, 6);
        QVERIFY2(summary.ok, qPrintable(summary.error));
        QStringList rows = summary.lines({QStringLiteral("StmID"), QStringLiteral("Batch"), QStringLiteral("NUMBER"), QStringLiteral("UNITPRICE")});
        rows.sort();
        QCOMPARE(rows.filter(QStringLiteral("|B1|")), QStringList{QStringLiteral("%1|B1|9|7.25").arg(w1)});
        QVERIFY(materialReturn > 0);
        QVERIFY(reverse(c, back, materialReturn).ok);
        QCOMPARE(usable(), held - 2);
    }

    // A red reversal undoes its bill in the books: every stock row it moves, emptied or still holding
    // stock, goes to the cost it would hold without the bill, and a batch the bill opened prices nothing
    // after it. Two twin goods live the same history of a shop's bills (a colleague's purchases, transfers,
    // sales, returns and reversals among them); only the first also gets a purchase typed wrong (1 at
    // 1,000,000) and its red reversal. After it both hold the same stock at the same cost and value, then
    // an incoming bill that takes the books' cost (or a purchase and a sale) books the same on both, at the
    // cost the row held before the mistake (none: as on goods never bought; or what real moves made it), a
    // typed cost is held to the same bound, and the stock's value is what the ledger booked.
    void reversalLeavesNoCostBehind() {
        const BillType& buy = typeOf(2);
        const BillType& sell = typeOf(14);
        const BillType& move = typeOf(12);
        const BillType& back = typeOf(6);
        const BillType& count = typeOf(13);
        const BillType& ret = typeOf(16);
        const int blind = clerk("rv_blind", 6, "RESTUFFPRICE", false);  // a material return without its price right
        const int counter = clerk("rv_count", 13, "PANDIANPRICE", false);
        const int colleague = clerk("rv_colleague", 2, "STOCKPRICE", true);
        for (int object : {12, 14})
            f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (%1, %2, 1023)").arg(object).arg(colleague));
        f->exec(QStringLiteral("UPDATE STM_USRPRICE SET SALEPRICE = 1, DIAOBOPRICE = 1 WHERE USERIDX = %1").arg(colleague));
        struct Back {
            Files* f;
            ~Back() { f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = 0"), f->sys); }
        } restore{f.get()};

        // Wrong and Undo: the mistyped purchase and its reversal; Unbuy: the colleague's reversal of his
        // last purchase; Returned: a material return by a clerk without its price right (at the books' cost).
        enum Kind { Buy, Sell, Transfer, Returned, Unbuy, Wrong, Undo };
        struct Step {
            Kind kind;
            double qty = 0, price = 0;
            int64_t from = 0, to = 0;
        };
        enum Then { MaterialReturn, CountSurplus, SalesReturn, MaterialReturnByCode, SalesReturnByCode, BuyThenSell };
        struct Case {
            const char* what;
            bool perWarehouse, byBatch;
            QList<Step> history;  // Wrong and Undo only for the first twin
            Then then;
            double typed;         // the cost the sales return's dialog sends (0: none)
            double cost;          // the unit cost the incoming bill books (BuyThenSell: the sale)
            const char* refusal;  // or its refusal
            double undone = 0;    // what the reversal books: the reversed bill's amount, negated (0: not checked)
        };
        const double wrong = 1e6;
        const QList<Step> fresh{{Wrong, 1, wrong, 0, w1}, {Undo}};
        const QList<Step> colleagues{{Wrong, 1, wrong, 0, w1}, {Buy, 5, 10, 0, w2},  {Transfer, 2, 0, w2, w1},
                                     {Sell, 2, 20, w1, 0},     {Sell, 3, 20, w2, 0}, {Undo}};
        const QList<Step> soldOut{{Buy, 10, 10, 0, w1}, {Sell, 10, 20, w1, 0}, {Wrong, 1, wrong, 0, w1}, {Undo}};
        const QList<Step> stillHeld{{Buy, 100, 10, 0, w1}, {Wrong, 10, 12, 0, w1}, {Undo}};
        const QList<Step> otherWarehouse{{Wrong, 1, wrong, 0, w1}, {Buy, 5, 10, 0, w2}, {Undo}};
        // Rows that still hold stock after the reversal, sold from at the mistaken cost in between.
        const QList<Step> soldBetween{{Buy, 100, 10, 0, w1}, {Wrong, 1, wrong, 0, w1}, {Sell, 50, 20, w1, 0}, {Undo}};
        const QList<Step> soldElsewhere{{Buy, 60, 10, 0, w1}, {Buy, 40, 10, 0, w2}, {Wrong, 1, wrong, 0, w1}, {Sell, 30, 20, w2, 0}, {Undo}};
        const QList<Step> returnedBetween{{Buy, 100, 10, 0, w1}, {Wrong, 1, wrong, 0, w1}, {Sell, 50, 20, w1, 0}, {Returned, 10, 10, 0, w1}, {Undo}};
        const QList<Step> reversedBetween{{Buy, 100, 10, 0, w1}, {Wrong, 1, wrong, 0, w1}, {Buy, 10, 20, 0, w1}, {Sell, 50, 20, w1, 0}, {Unbuy}, {Undo}};
        const QList<Step> reversedAround{{Buy, 100, 10, 0, w1}, {Buy, 10, 20, 0, w1}, {Wrong, 1, wrong, 0, w1}, {Sell, 50, 20, w1, 0}, {Unbuy}, {Undo}};
        const Case cases[] = {
            {"material return, never bought", false, false, fresh, MaterialReturn, 0, 0, nullptr},
            {"count surplus, never bought", false, false, fresh, CountSurplus, 0, 0, nullptr},
            {"unquoted sales return at its own price", false, false, fresh, SalesReturn, 20, 20, nullptr},
            {"unquoted sales return at the reversed price", false, false, fresh, SalesReturn, wrong, 0, "第1行：成本价超出允许范围！"},
            {"colleague's bills between: their cost", false, false, colleagues, MaterialReturn, 0, 10, nullptr},
            {"colleague's bills between: count", false, false, colleagues, CountSurplus, 0, 10, nullptr},
            {"emptied by a sale before: its cost kept", false, false, soldOut, MaterialReturn, 0, 10, nullptr},
            {"100 at 10, 10 at 12 reversed", false, false, stillHeld, MaterialReturn, 0, 10, nullptr},
            {"per warehouse: the other warehouse's purchase", true, false, otherWarehouse, MaterialReturn, 0, 0, nullptr},
            {"per warehouse: typed past the books", true, false, otherWarehouse, SalesReturn, wrong, 0, "第1行：成本价超出允许范围！"},
            {"per warehouse: count", true, false, otherWarehouse, CountSurplus, 0, 0, nullptr},
            {"batch returned by its code", false, true, fresh, SalesReturnByCode, 20, 20, nullptr},
            {"batch material return by its code", false, true, fresh, MaterialReturnByCode, 0, 0, "第1行：仓库中没有该货品的批号“B9”！"},
            {"100 at 10, 10 at 12 reversed: the reversal's value", false, false, stillHeld, BuyThenSell, 0, 10.666666666667, nullptr, -120},
            {"sold between at the mistaken cost", false, false, soldBetween, BuyThenSell, 0, 11, nullptr, -1000000},
            {"per warehouse: sold between", true, false, soldBetween, BuyThenSell, 0, 11, nullptr, -1000000},
            {"per goods: sold from the other warehouse", false, false, soldElsewhere, BuyThenSell, 0, 10.833333333333, nullptr},
            {"returned between at the books' cost", false, false, returnedBetween, BuyThenSell, 0, 10.909090909091, nullptr},
            {"a colleague's purchase reversed between", false, false, reversedBetween, BuyThenSell, 0, 11, nullptr},
            {"per warehouse: a colleague's earlier purchase reversed between", true, false, reversedAround, BuyThenSell, 0, 11, nullptr},
        };
        const auto costRow = [&](int bill, double typed) {
            DataPacket costs;
            costs.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false},
                            FieldDef{QStringLiteral("MAINTABLEIDX"), FieldType::Integer, 0, false},
                            FieldDef{QStringLiteral("price"), FieldType::Float, 0, false}};
            const int line = int(f->num(QStringLiteral("SELECT IDX FROM DEIM_SALERECEDESUB WHERE MAINTABLEIDX = %1").arg(bill)));
            if (typed > 0) costs.rows.push_back({Variant(int32_t(line)), Variant(int32_t(bill)), Variant(typed)});
            return Variant(costs);
        };
        // The books of one goods after the incoming bill: its answer, the stock after the history, the
        // incoming bills' ledger rows, the stock after them (a row without quantity, cost or value
        // counting as none) and the batches that hold something; the change of value the reversal booked.
        struct Books {
            Answer answer;
            int type = 0, bill = 0;
            QStringList rows;
            double undone = 0;
            double unbooked = 0;  // the stock's value less what the ledger booked
            double offPrice = 0;  // the most a reversal's ledger row's amount differs from its quantity at its unit cost
        };
        const auto live = [&](const Case& k, int64_t g, bool twin) {
            const QString code = k.byBatch ? QStringLiteral("B9") : QString();
            Books b;
            const auto read = [&](const QString& sql, const QString& label) {
                server::Stmt st(f->db, sql);
                while (st.step()) {
                    QStringList cells{label};
                    for (int i = 0; i < sqlite3_column_count(st.get()); ++i) cells << QString::number(sqlite3_column_double(st.get(), i), 'g', 12);
                    b.rows << cells.join(QLatin1Char('|'));
                }
            };
            const auto readStock = [&](const QString& label) {
                read(QStringLiteral("SELECT STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT FROM BEIM_STOINFOR WHERE GOODSIDX = %1 "
                                    "AND (STORAGENUMBER <> 0 OR COSTPRICE <> 0 OR AMOUNT <> 0) ORDER BY STMIDX")
                         .arg(g),
                     label);
            };
            int mistaken = 0, bought = 0;
            for (const Step& s : k.history) {
                if (!twin && (s.kind == Wrong || s.kind == Undo)) continue;
                Client c(server.port());
                c.bind(s.kind == Wrong || s.kind == Undo ? 1 : s.kind == Returned ? blind : colleague);
                Answer a;
                switch (s.kind) {
                    case Buy:
                    case Wrong:
                        a = saveNew(c, 2, header(buy, 0, s.to), {line(buy, 1, g, s.qty, s.price) + Fields{{QStringLiteral("Batch"), Variant(code)}}});
                        (s.kind == Wrong ? mistaken : bought) = a.idx;
                        if (a.ok) a = audit(c, buy, a.idx);
                        break;
                    case Returned:
                        a = saveNew(c, 6, header(back, 0, s.to), {line(back, 1, g, s.qty, s.price)});
                        if (a.ok) a = audit(c, back, a.idx);
                        break;
                    case Unbuy:
                        a = reverse(c, buy, bought);
                        break;
                    case Sell:
                        a = saveNew(c, 14, header(sell, s.from, 0), {line(sell, 1, g, s.qty, s.price)});
                        if (a.ok) a = audit(c, sell, a.idx);
                        break;
                    case Transfer:
                        a = saveNew(c, 12, header(move, s.from, s.to), {line(move, 1, g, s.qty, 0)});
                        if (a.ok) a = audit(c, move, a.idx);
                        break;
                    case Undo:
                        a = reverse(c, buy, mistaken);
                        if (a.ok) {
                            const int64_t reversing =
                                int64_t(f->num(QStringLiteral("SELECT hcidx FROM %1 WHERE IDX = %2").arg(QLatin1String(buy.header)).arg(mistaken)));
                            b.undone = f->num(
                                QStringLiteral("SELECT total(Amount) FROM StorLog WHERE BillType = 2 AND BillID = %1 AND GoodID = %2").arg(reversing).arg(g));
                            // Each of its ledger rows books its amount as its quantity at its unit cost.
                            b.offPrice = f->num(QStringLiteral("SELECT max(abs(round(Number * UnitPrice, 2) - Amount)) FROM StorLog "
                                                               "WHERE BillType = 2 AND BillID = %1 AND GoodID = %2")
                                                    .arg(reversing)
                                                    .arg(g));
                        }
                        break;
                }
                if (!a.ok) return Books{a, 0, 0, {QStringLiteral("step %1: %2").arg(int(s.kind)).arg(a.error)}};
            }
            readStock(QStringLiteral("held"));
            QList<std::pair<int, int>> incoming;
            switch (k.then) {
                case MaterialReturn:
                case MaterialReturnByCode: {
                    Client c(server.port());
                    c.bind(k.then == MaterialReturn ? blind : 1);
                    const Answer s = saveNew(c, 6, header(back, 0, w1), {line(back, 1, g, 100, 10) + Fields{{QStringLiteral("Batch"), Variant(code)}}});
                    b.answer = s.ok ? audit(c, back, b.bill = s.idx) : s;
                    break;
                }
                case CountSurplus: {
                    Client c(server.port());
                    c.bind(counter);
                    const Answer s = saveNew(c, 13, header(count, w1, w1), {line(count, 1, g, 100, 0)});
                    b.answer = s.ok ? audit(c, count, b.bill = s.idx) : s;
                    break;
                }
                case SalesReturn:
                case SalesReturnByCode: {
                    Client c(server.port());
                    c.bind();
                    const Answer s = saveNew(c, 16, header(ret, 0, w1), {line(ret, 1, g, 10, 20) + Fields{{QStringLiteral("Batch"), Variant(code)}}});
                    b.answer = s.ok ? audit(c, ret, b.bill = s.idx, costRow(s.idx, k.typed)) : s;
                    break;
                }
                case BuyThenSell: {
                    // The next purchase and a sale after it, by the colleague.
                    Client c(server.port());
                    c.bind(colleague);
                    const Answer p = saveNew(c, 2, header(buy, 0, w1), {line(buy, 1, g, 50, 12)});
                    b.answer = p.ok ? audit(c, buy, p.idx) : p;
                    incoming << std::pair{2, p.idx};
                    if (!b.answer.ok) break;
                    const Answer s = saveNew(c, 14, header(sell, w1, 0), {line(sell, 1, g, 30, 20)});
                    b.answer = s.ok ? audit(c, sell, b.bill = s.idx) : s;
                    break;
                }
            }
            b.type = k.then == CountSurplus ? 13 : k.then == SalesReturn || k.then == SalesReturnByCode ? 16 : k.then == BuyThenSell ? 14 : 6;
            incoming << std::pair{b.type, b.bill};
            for (const auto& [type, bill] : incoming)
                read(QStringLiteral("SELECT InOutType, Number, UnitPrice, Amount FROM StorLog WHERE BillType = %1 AND BillID = %2 ORDER BY IDX")
                         .arg(type)
                         .arg(bill),
                     QStringLiteral("moved"));
            readStock(QStringLiteral("stock"));
            b.unbooked = f->num(QStringLiteral("SELECT total(AMOUNT) FROM BEIM_STOINFOR WHERE GOODSIDX = %1").arg(g)) -
                         f->num(QStringLiteral("SELECT total(CASE InOutType WHEN 2 THEN -Amount ELSE Amount END) FROM StorLog WHERE GoodID = %1").arg(g));
            read(QStringLiteral("SELECT STMIDX, STOCKPRICE, USABLENUMBER FROM DEIM_INPRICETAB WHERE GOODSIDX = %1 AND USABLENUMBER <> 0 ORDER BY IDX").arg(g),
                 QStringLiteral("batch"));
            return b;
        };
        for (const Case& k : cases) {
            const QString what = QString::fromUtf8(k.what) + QStringLiteral(": ");
            f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = %1").arg(k.perWarehouse ? 1 : 0), f->sys);
            const int method = k.byBatch ? 10003 : 10002;
            const Books mistaken = live(k, newGoods(method), true);
            const Books plain = live(k, newGoods(method), false);
            QVERIFY2(plain.answer.ok == !k.refusal, qPrintable(what + plain.answer.error + plain.rows.join(QLatin1Char(' '))));
            if (k.refusal) {
                QCOMPARE(plain.answer.error, QString::fromUtf8(k.refusal));
            } else {
                const double booked =
                    f->num(QStringLiteral("SELECT UnitPrice FROM StorLog WHERE BillType = %1 AND BillID = %2").arg(plain.type).arg(plain.bill));
                QVERIFY2(std::fabs(booked - k.cost) < 1e-9, qPrintable(what + QString::number(booked, 'g', 15)));
            }
            QVERIFY2(mistaken.answer.ok == plain.answer.ok && mistaken.answer.error == plain.answer.error,
                     qPrintable(what + QStringLiteral("after the reversal: %1 %2").arg(mistaken.answer.ok).arg(mistaken.answer.error)));
            QVERIFY2(mistaken.rows == plain.rows, qPrintable(what + QStringLiteral("\n  after the reversal: ") + mistaken.rows.join(QStringLiteral("  ")) +
                                                             QStringLiteral("\n  never mistaken:     ") + plain.rows.join(QStringLiteral("  "))));
            QVERIFY2(std::fabs(mistaken.unbooked) < 0.001, qPrintable(what + QStringLiteral("stock value less ledger %1").arg(mistaken.unbooked)));
            QVERIFY2(mistaken.offPrice < 0.011, qPrintable(what + QStringLiteral("reversal's amount less quantity x unit cost %1").arg(mistaken.offPrice)));
            if (k.undone != 0) QVERIFY2(std::fabs(mistaken.undone - k.undone) < 0.001, qPrintable(what + QString::number(mistaken.undone, 'f', 2)));
        }
        // A count cannot add to the batch a reversed purchase opened either.
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = 0"), f->sys);
        Client c(server.port());
        c.bind();
        const int64_t g = newGoods(10003);
        const Answer p = saveNew(c, 2, header(buy, 0, w1), {line(buy, 1, g, 1, wrong) + Fields{{QStringLiteral("Batch"), Variant("B9")}}});
        QVERIFY(audit(c, buy, p.idx).ok);
        QVERIFY(reverse(c, buy, p.idx).ok);
        const int64_t closed = int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_INPRICETAB WHERE GOODSIDX = %1").arg(g)));
        const Answer up = saveNew(c, 13, header(count, w1, w1),
                                  {line(count, 1, g, 5, 0) + Fields{{QStringLiteral("BatchID"), Variant(closed)}, {QStringLiteral("Batch"), Variant("B9")}}});
        QCOMPARE(audit(c, count, up.idx).error, QStringLiteral("第1行：批号“B9”的入库单据已红冲，该批号不能再入库！"));
        QCOMPARE(qty(g, w1), 0.0);
    }

    // A revaluation writes a ledger row only where it changes the value of stock: the warehouse that holds
    // the goods, and one where a value stayed without quantity; a warehouse whose stock row holds nothing
    // gets none, and no bill naming it, it can be stopped. One it touched cannot, and the refusal names the
    // bill, never a table.
    void revaluationTouchesOnlyWhatItRevalues() {
        Client c(server.port());
        c.bind();
        const BillType& t = typeOf(11);
        const int64_t g = newGoods(), empty = newWarehouse(QStringLiteral("空仓")), valued = newWarehouse(QStringLiteral("余值仓"));
        setStock(g, w1, 10, 10);
        setStock(g, empty, 0, 10);
        setStock(g, valued, 0, 10);
        f->exec(QStringLiteral("UPDATE BEIM_STOINFOR SET AMOUNT = round(STORAGENUMBER * COSTPRICE, 2) WHERE GOODSIDX = %1").arg(g));
        f->exec(QStringLiteral("UPDATE BEIM_STOINFOR SET AMOUNT = 5 WHERE GOODSIDX = %1 AND STMIDX = %2").arg(g).arg(valued));
        const Answer s = saveNew(c, 11, header(t, w1, w1), {line(t, 1, g, 5, 12)});
        QVERIFY2(s.ok, qPrintable(s.error));
        const Answer a = audit(c, t, s.idx);
        QVERIFY2(a.ok, qPrintable(a.error));
        QList<std::pair<int64_t, double>> rows;
        {
            server::Stmt st(f->db, QStringLiteral("SELECT StmID, Amount FROM StorLog WHERE BillType = 11 AND BillID = %1 ORDER BY StmID").arg(s.idx));
            while (st.step()) rows.append({st.int64(0), st.real(1)});
        }
        QCOMPARE(rows, (QList<std::pair<int64_t, double>>{{w1, 20.0}, {valued, -5.0}}));
        const QString number = f->text(QStringLiteral("SELECT BILLNUMBER FROM DEIM_STOADJUSTPRICEMTB WHERE IDX = %1").arg(s.idx));
        auto stop = [&](int64_t stm) {
            const ChangeFields key{{QStringLiteral("IDX"), Variant(stm)}, {QStringLiteral("isstop"), Variant(false)}};
            const VariantList r =
                call(c.main, "UDeltaData",
                     {Variant(int32_t(1)), Variant("admin"), Variant(oneRowDelta(ChangeKind::Modify, key, {{QStringLiteral("isstop"), Variant(true)}})),
                      Variant(false), Variant(), Variant("UBSCEUpdateStorageInfo")});
            return r[3].toBool() ? QStringLiteral("stopped") : r[4].toString();
        };
        QCOMPARE(stop(empty), QStringLiteral("stopped"));
        QCOMPARE(stop(valued), QStringLiteral("仓库“余值仓”已被单据引用（调价单 %1），不能停用！").arg(number));
        const QString used = stop(w1);
        QVERIFY2(used.startsWith(QStringLiteral("仓库“一号仓”已被单据引用（")) && !used.contains(QLatin1Char('_')) && !used.contains(QStringLiteral("StorLog")),
                 qPrintable(used));
    }

    // A revaluation of goods costed over all their warehouses values their whole stock at the new cost,
    // rounded once, and one row takes what rounding leaves: a unit in each of three warehouses worth 30.01
    // stays at 30.01 revalued to the cost it has, and comes to 30.02 at 10.005 (3 × 10.005 = 30.015), not
    // the sum of three rows rounded apart (30.00, 30.03). The ledger rows carry the change of value.
    void revaluationRoundsTheGoodsOnce() {
        Client c(server.port());
        c.bind();
        const BillType& t = typeOf(11);
        const int64_t g = newGoods();
        QList<int64_t> whs;
        for (const char* name : {"调价一仓", "调价二仓", "调价三仓"}) whs << newWarehouse(QString::fromUtf8(name));
        for (int i = 0; i < 3; ++i) {
            setStock(g, whs[i], 1, 10.003333333333);
            f->exec(QStringLiteral("UPDATE BEIM_STOINFOR SET AMOUNT = %1 WHERE GOODSIDX = %2 AND STMIDX = %3").arg(i == 2 ? 10.01 : 10.0).arg(g).arg(whs[i]));
        }
        const auto value = [&] { return f->num(QStringLiteral("SELECT round(sum(AMOUNT), 2) FROM BEIM_STOINFOR WHERE GOODSIDX = %1").arg(g)); };
        QCOMPARE(value(), 30.01);
        struct Case {
            double price, value;
        };
        for (const Case& k : {Case{10.003333, 30.01}, Case{10.005, 30.02}}) {
            const QString what = QStringLiteral("revalued to %1: ").arg(k.price);
            const double before = value();
            const Answer s = saveNew(c, 11, header(t, 0, 0), {line(t, 1, g, 3, k.price)});
            QVERIFY2(s.ok, qPrintable(what + s.error));
            const Answer a = audit(c, t, s.idx);
            QVERIFY2(a.ok, qPrintable(what + a.error));
            QVERIFY2(value() == k.value, qPrintable(what + QString::number(value(), 'f', 2)));
            const double moved = f->num(QStringLiteral("SELECT round(total(Amount), 2) FROM StorLog WHERE BillType = 11 AND BillID = %1").arg(s.idx));
            QVERIFY2(std::fabs(moved - (k.value - before)) < 1e-9, qPrintable(what + QString::number(moved, 'f', 2)));
            // Every row holds its unit at the new cost but for the cent one of them carries.
            QVERIFY(
                f->num(QStringLiteral("SELECT max(abs(AMOUNT - round(STORAGENUMBER * %1, 2))) FROM BEIM_STOINFOR WHERE GOODSIDX = %2").arg(k.price).arg(g)) <
                0.0100001);
        }
    }

    // Goods costed by batch: each incoming line opens a batch at its price; a sale draws on its batch at
    // the batch's price; an outgoing batch line without a batch is refused.
    void batchCost() {
        Client c(server.port());
        c.bind();
        const int64_t g = newGoods(10003);
        const BillType& buy = typeOf(2);
        const BillType& sell = typeOf(14);
        const Answer s = saveNew(c, 2, header(buy, w1, w1),
                                 {line(buy, 1, g, 10, 5) + Fields{{QStringLiteral("Batch"), Variant("A")}},
                                  line(buy, 2, g, 10, 7) + Fields{{QStringLiteral("Batch"), Variant("B")}}});
        QVERIFY(s.ok);
        QVERIFY(audit(c, buy, s.idx).ok);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_INPRICETAB WHERE GOODSIDX = %1").arg(g)), 2.0);
        const int64_t batchB = int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_INPRICETAB WHERE GOODSIDX = %1 AND BATCHCODE = 'B'").arg(g)));
        QCOMPARE(int64_t(f->num(QStringLiteral("SELECT BatchID FROM DEIM_STOCKSUB WHERE MAINTABLEIDX = %1 AND SNO = 2").arg(s.idx))), batchB);
        QCOMPARE(cost(g, w1), 6.0);
        const Answer noBatch = saveNew(c, 14, header(sell, w1, 0), {line(sell, 1, g, 4, 9)});
        QCOMPARE(audit(c, sell, noBatch.idx).error, QStringLiteral("请输入批号！"));
        const Answer sale = saveNew(c, 14, header(sell, w1, 0), {line(sell, 1, g, 4, 9) + Fields{{QStringLiteral("BatchID"), Variant(batchB)}}});
        QVERIFY(audit(c, sell, sale.idx).ok);
        QCOMPARE(f->num(QStringLiteral("SELECT CostPrice FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(sale.idx)), 7.0);
        QCOMPARE(f->num(QStringLiteral("SELECT USABLENUMBER FROM DEIM_INPRICETAB WHERE IDX = %1").arg(batchB)), 6.0);
        // More than the batch holds is short even though the warehouse holds enough.
        const Answer big = saveNew(c, 14, header(sell, w1, 0), {line(sell, 1, g, 7, 9) + Fields{{QStringLiteral("BatchID"), Variant(batchB)}}});
        const Answer refused = audit(c, sell, big.idx);
        QVERIFY(!refused.ok && refused.error.isEmpty() && refused.packet.packet());
        // Reversing the purchase would take batch B below what was sold from it.
        QVERIFY(!reverse(c, buy, s.idx).ok);
        // A transfer moves part of batch A into a batch of the same code and price in the other warehouse;
        // its reversal puts it back.
        const int64_t batchA = int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_INPRICETAB WHERE GOODSIDX = %1 AND BATCHCODE = 'A'").arg(g)));
        const BillType& move = typeOf(12);
        const Answer tr = saveNew(c, 12, header(move, w1, w2),
                                  {line(move, 1, g, 2, 0) + Fields{{QStringLiteral("BatchID"), Variant(batchA)}, {QStringLiteral("Batch"), Variant("A")}}});
        QVERIFY(audit(c, move, tr.idx).ok);
        QCOMPARE(f->num(QStringLiteral("SELECT USABLENUMBER FROM DEIM_INPRICETAB WHERE IDX = %1").arg(batchA)), 8.0);
        const auto inW2 = [&](const char* col) {
            return f->num(QStringLiteral("SELECT %1 FROM DEIM_INPRICETAB WHERE GOODSIDX = %2 AND STMIDX = %3 AND BATCHCODE = 'A'")
                              .arg(QLatin1String(col))
                              .arg(g)
                              .arg(w2));
        };
        QCOMPARE(inW2("USABLENUMBER"), 2.0);
        QCOMPARE(inW2("STOCKPRICE"), 5.0);
        QVERIFY(reverse(c, move, tr.idx).ok);
        QCOMPARE(f->num(QStringLiteral("SELECT USABLENUMBER FROM DEIM_INPRICETAB WHERE IDX = %1").arg(batchA)), 10.0);
        QCOMPARE(inW2("USABLENUMBER"), 0.0);
    }

    // Without negative stock a short posting answers TStockShortageRow rows and changes nothing; with
    // the account set's switch it posts.
    void shortageAndSwitch() {
        Client c(server.port());
        c.bind();
        const int64_t g = newGoods();
        setStock(g, w1, 3, 10);
        const BillType& sell = typeOf(14);
        const Answer s = saveNew(c, 14, header(sell, w1, 0), {line(sell, 1, g, 2, 20), line(sell, 2, g, 3, 20)});
        const Answer a = audit(c, sell, s.idx);
        QVERIFY(!a.ok);
        QVERIFY(a.error.isEmpty());
        const DataPacket* rows = a.packet.packet();
        QVERIFY(rows);
        QCOMPARE(int(rows->rows.size()), 1);
        const auto col = [&](const char* n) { return rows->rows[0][size_t(rows->fieldIndex(QString::fromLatin1(n)))]; };
        QCOMPARE(col("GOODCODE").toString(), QStringLiteral("T%1").arg(goodsSeq));
        QCOMPARE(col("OUTNUM").toDouble(), 5.0);
        QCOMPARE(col("STORAGENUM").toDouble(), 3.0);
        QCOMPARE(col("QUENUM").toDouble(), 2.0);
        QCOMPARE(qty(g, w1), 3.0);
        QCOMPARE(f->num(QStringLiteral("SELECT AUDIT FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(s.idx)), 0.0);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM StorLog WHERE BillType = 14 AND BillID = %1").arg(s.idx)), 0.0);
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET isDOWNZROE = 1"), f->sys);
        const Answer allowed = audit(c, sell, s.idx);
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET isDOWNZROE = 0"), f->sys);
        QVERIFY2(allowed.ok, qPrintable(allowed.error));
        QCOMPARE(qty(g, w1), -2.0);
    }

    // 20 clients each audit a sale of 10 against 100 in stock at once: exactly 10 succeed.
    void concurrentSales() {
        const int64_t g = newGoods();
        setStock(g, w1, 100, 10);
        const BillType& sell = typeOf(14);
        std::vector<int> bills;
        {
            Client c(server.port());
            c.bind();
            for (int i = 0; i < 20; ++i) bills.push_back(saveNew(c, 14, header(sell, w1, 0), {line(sell, 1, g, 10, 20)}).idx);
        }
        const PostedAtOnce posted = postAtOnce(server.port(), bills, [&](Client& c, int idx) { return audit(c, sell, idx).ok; });
        QVERIFY2(posted.failed.isEmpty(), qPrintable(posted.failed.join(QLatin1Char('\n'))));
        QCOMPARE(posted.ok, 10);
        QCOMPARE(posted.refused, 10);
        QCOMPARE(qty(g, w1), 0.0);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM StorLog WHERE GoodID = %1").arg(g)), 10.0);
    }

    // Numbers: a proposal takes nothing, a save keeps a consumed number, a duplicate or missing number
    // gets the next one, a bill moved to another day gets that day's next number and the day's counter
    // moves by exactly one. The save's refusals and the empty save.
    void numberingAndSaveRules() {
        Client c(server.port());
        c.bind();
        const QDate day(QDate::currentDate().year(), 6, 15), moved = day.addDays(1);
        auto code = [&](const QDate& d, bool take) {
            const VariantList r = call(c.main, "QTwoDataByIntAndDate",
                                       {Variant(int32_t(14)), Variant(int32_t(1)), Variant(d), Variant(int32_t(0)), Variant(), Variant(),
                                        Variant("QSYSTGetCodeByDJAndDate"), Variant(take)});
            return r[4].toString();
        };
        const QString proposed = code(day, false);
        QCOMPARE(code(day, false), proposed);
        const QString taken = code(day, true);
        QCOMPARE(taken, proposed);
        const BillType& sell = typeOf(14);
        const int64_t g = newGoods();
        Fields h = header(sell, w1, 0);
        h[0].second = Variant(day);
        const Answer a = saveNew(c, 14, h + Fields{{QStringLiteral("BILLNUMBER"), Variant(taken)}}, {line(sell, 1, g, 1, 1)});
        QVERIFY(a.ok);
        QCOMPARE(f->text(QStringLiteral("SELECT BILLNUMBER FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(a.idx)), taken);
        // A number that was only proposed is consumed by the save that stores it.
        const QString onlyProposed = code(day, false);
        QVERIFY(saveNew(c, 14, h + Fields{{QStringLiteral("BILLNUMBER"), Variant(onlyProposed)}}, {}).ok);
        QVERIFY(code(day, false) != onlyProposed);
        // The same number again, and none at all: the next numbers of the day.
        const Answer dup = saveNew(c, 14, h + Fields{{QStringLiteral("BILLNUMBER"), Variant(taken)}}, {});
        const Answer none = saveNew(c, 14, h, {});
        QVERIFY(dup.ok && none.ok);
        const QString dupNo = f->text(QStringLiteral("SELECT BILLNUMBER FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(dup.idx));
        const QString noneNo = f->text(QStringLiteral("SELECT BILLNUMBER FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(none.idx));
        QVERIFY(dupNo != taken && noneNo != taken && dupNo != noneNo);
        QVERIFY(dupNo.startsWith(QStringLiteral("XSKD") + day.toString(QStringLiteral("yyyyMMdd"))));
        // Moving a saved bill to another day.
        const QString next = code(moved, false);
        DeltaPacket mod;
        mod.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("BILLDATE"), FieldType::DateTime, 0, false},
                      FieldDef{QStringLiteral("AUDIT"), FieldType::Boolean, 0, false}};
        DeltaRow r;
        r.kind = ChangeKind::Modify;
        r.original = {Variant(int32_t(a.idx)), Variant(day), Variant(false)};
        r.current = {Variant(int32_t(a.idx)), Variant(moved), Variant(true)};
        r.changed = {false, true, true};
        mod.rows.push_back(r);
        QVERIFY(save(c, 14, Variant(mod), Variant(), a.idx).ok);
        QCOMPARE(f->text(QStringLiteral("SELECT BILLNUMBER FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(a.idx)), next);
        QCOMPARE(code(moved, false), next.left(next.size() - 4) + QStringLiteral("%1").arg(next.right(4).toInt() + 1, 4, 10, QLatin1Char('0')));
        // AUDIT is the server's: the edit did not audit the bill.
        QCOMPARE(f->num(QStringLiteral("SELECT AUDIT FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(a.idx)), 0.0);
        // Both deltas empty: accepted, the IDX answered as sent.
        const Answer empty = save(c, 14, Variant(), Variant(), a.idx);
        QVERIFY(empty.ok);
        QCOMPARE(empty.idx, a.idx);
        // Lines of another bill are not edited through this one; audited and void bills are not edited.
        DeltaPacket lineMod;
        lineMod.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("NUMBER"), FieldType::Float, 0, false}};
        DeltaRow lr;
        lr.kind = ChangeKind::Modify;
        const int otherLine = int(f->num(QStringLiteral("SELECT min(IDX) FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX <> %1").arg(a.idx)));
        lr.original = {Variant(int32_t(otherLine)), Variant(1.0)};
        lr.current = {Variant(int32_t(otherLine)), Variant(99.0)};
        lr.changed = {false, true};
        lineMod.rows.push_back(lr);
        QCOMPARE(save(c, 14, Variant(), Variant(lineMod), a.idx).error, QStringLiteral("明细记录不属于该单据"));
        setStock(g, w1, 10, 1);
        QVERIFY(audit(c, sell, a.idx).ok);
        const Answer late = save(c, 14, Variant(), Variant(insertRows({line(sell, 2, g, 1, 1)})), a.idx);
        QCOMPARE(late.error, QStringLiteral("单据已审核，不能修改！"));
        // A new bill's inserted lines take server keys and the header's IDX, whatever they carried.
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1 AND IDX > 0").arg(a.idx)), 1.0);
    }

    // Two sessions each change a different line of one sale from the same copy, each sending the header
    // totals its copy shows: both lines stand, the header holds the sums of the stored lines (whatever
    // totals came with a save, also a header saved alone), and the audit books that same figure.
    void headerTotalsFollowTheLines() {
        Client a(server.port()), b(server.port());
        a.bind();
        b.bind();
        const BillType& sell = typeOf(14);
        const int64_t g = newGoods();
        setStock(g, w1, 100, 10);
        // 20 before discount, 18 after.
        const auto saleLine = [&](int sno, double q) {
            Fields l = line(sell, sno, g, q, 20);
            for (auto& [column, value] : l) {
                if (column == QLatin1String("AGIO")) value = Variant(0.9);
                if (column == QLatin1String(sell.amount)) value = Variant(q * 18);
            }
            return l + Fields{{QStringLiteral("beunitpricebill"), Variant(20.0)}, {QStringLiteral("AFAGIOPRICE"), Variant(q * 20)}};
        };
        const Answer s = saveNew(a, 14, header(sell, w1, 0) + Fields{{QStringLiteral("NUM"), Variant(999.0)}, {QStringLiteral("AFDISCNTMONEY"), Variant(1.0)}},
                                 {saleLine(1, 5), saleLine(2, 4)});
        QVERIFY2(s.ok, qPrintable(s.error));
        const auto totals = [&] {
            return QStringLiteral("%1 %2 %3")
                .arg(f->num(QStringLiteral("SELECT NUM FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(s.idx)))
                .arg(f->num(QStringLiteral("SELECT SUNMONEY FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(s.idx)))
                .arg(f->num(QStringLiteral("SELECT AFDISCNTMONEY FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(s.idx)));
        };
        QCOMPARE(totals(), QStringLiteral("9 180 162"));
        const auto lineOf = [&](int sno) {
            return int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1 AND SNO = %2").arg(s.idx).arg(sno)));
        };
        // Session a: line 1 from 5 to 7, its header 11 / 220 / 198.
        const Answer first =
            save(a, 14, Variant(changeOf(s.idx, {{"NUM", 9, 11}, {"SUNMONEY", 180, 220}, {"AFDISCNTMONEY", 162, 198}})),
                 Variant(changeOf(lineOf(1), {{"NUMBER", 5, 7}, {"numbill", 5, 7}, {"AFAGIOPRICE", 100, 140}, {"AFDISCOUNTMONEY", 90, 126}})), s.idx);
        QVERIFY2(first.ok, qPrintable(first.error));
        QCOMPARE(totals(), QStringLiteral("11 220 198"));
        // Session b, from the copy before a's save: line 2 from 4 to 3, its header 8 / 160 / 144.
        const Answer second =
            save(b, 14, Variant(changeOf(s.idx, {{"NUM", 9, 8}, {"SUNMONEY", 180, 160}, {"AFDISCNTMONEY", 162, 144}})),
                 Variant(changeOf(lineOf(2), {{"NUMBER", 4, 3}, {"numbill", 4, 3}, {"AFAGIOPRICE", 80, 60}, {"AFDISCOUNTMONEY", 72, 54}})), s.idx);
        QVERIFY2(second.ok, qPrintable(second.error));
        QCOMPARE(f->num(QStringLiteral("SELECT total(NUMBER) FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(s.idx)), 10.0);
        QCOMPARE(totals(), QStringLiteral("10 200 180"));
        // A header saved alone with totals of its own keeps the lines' sums.
        const Answer alone = save(a, 14, Variant(changeOf(s.idx, {{"NUM", 11, 1}, {"AFDISCNTMONEY", 198, 1}})), Variant(), s.idx);
        QVERIFY2(alone.ok, qPrintable(alone.error));
        QCOMPARE(totals(), QStringLiteral("10 200 180"));
        // The audit books the header's figure: 180 receivable, 10 units out.
        QVERIFY(audit(a, sell, s.idx).ok);
        QCOMPARE(f->num(QStringLiteral("SELECT ReceMoney FROM RecePayLog WHERE BillType = 14 AND BillID = %1").arg(s.idx)), 180.0);
        QCOMPARE(qty(g, w1), 90.0);
    }

    // A save answers the new bill's IDX (a by-reference integer it changed); the deltas it only read come
    // back as the unchanged mark, so the caller keeps its own (the very same values it sent).
    void saveAnswersItsKeyAndKeepsTheDeltas() {
        Client c(server.port());
        c.bind();
        const BillType& buy = typeOf(2);
        const auto header = std::make_shared<const DeltaPacket>(insertRows({this->header(buy, w1, w1)}));
        const auto lines = std::make_shared<const DeltaPacket>(insertRows({line(buy, 1, newGoods(), 2, 3)}));
        VariantList a{Variant(int32_t(1)),
                      Variant(int32_t(0)),
                      Variant(QDate::currentDate()),
                      Variant("admin"),
                      Variant(header),
                      Variant(lines),
                      Variant(int32_t(-1)),
                      Variant(false),
                      Variant(int32_t(2)),
                      Variant("USTOGUpdateProductInSto")};
        c.main.call(QStringLiteral("UTwoDeltaDataAndOutInt"), a);
        QVERIFY2(a[7].toBool(), qPrintable(a[8].toString()));
        QVERIFY(a[6].toInt() > 0);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_STOCKMTB WHERE IDX = %1").arg(a[6].toInt())), 1.0);
        QCOMPARE(a[4].delta(), header.get());
        QCOMPARE(a[5].delta(), lines.get());
    }

    // Opening the books: postings need opened books and a date on or after the opening day; taking the
    // opening back is refused once bills were posted; rights come from the session's user.
    void booksAndRights() {
        Client c(server.port());
        c.bind();
        auto books = [&](const char* command, const Variant& when) {
            const VariantList r = call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("admin"), when, Variant(false), Variant(), Variant(command)});
            return std::make_pair(r[3].toBool(), r[4].toString());
        };
        QCOMPARE(books("UACNTOPENSYSACCOUT", Variant(QDateTime::currentDateTime())).second, QStringLiteral("帐套已开帐！"));
        QCOMPARE(books("UACNTUNOPENSYSACCOUT", Variant()).second, QStringLiteral("已有审核过账的单据，不能反开帐！"));
        const BillType& sell = typeOf(14);
        const int64_t g = newGoods();
        setStock(g, w1, 10, 1);
        Fields h = header(sell, w1, 0);
        h[0].second = Variant(QDate(QDate::currentDate().year() - 1, 12, 31));
        const Answer early = saveNew(c, 14, h, {line(sell, 1, g, 1, 1)});
        QVERIFY(early.ok);
        QVERIFY(audit(c, sell, early.idx).error.startsWith(QStringLiteral("日期不能选择开帐日期")));
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET HASOPEN = 0"), f->sys);
        const Answer closed = audit(c, sell, early.idx);
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET HASOPEN = 1"), f->sys);
        QCOMPARE(closed.error, QStringLiteral("系统未开帐，请先开帐!"));
        // A bill dated in a closed month is not posted.
        const QDate today = QDate::currentDate();
        Fields inClosed = header(sell, w1, 0);
        inClosed[0].second = Variant(today.addDays(-1));
        const Answer old = saveNew(c, 14, inClosed, {line(sell, 1, g, 1, 1)});
        f->exec(QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (1, '%1', '%2')")
                    .arg(today.addDays(-40).toString(Qt::ISODate), today.addDays(-1).toString(Qt::ISODate)));
        const Answer carried = audit(c, sell, old.idx);
        auto isCarried = [&](const QDate& d) {
            const VariantList r = call(c.main, "ServerIfCarried", {Variant(int32_t(1)), Variant(d), Variant(false), Variant(false)});
            return r[2].toBool() && r[3].toBool();
        };
        QVERIFY(isCarried(today.addDays(-1)));
        QVERIFY(!isCarried(today));
        f->exec(QStringLiteral("DELETE FROM MonthClose"));
        QCOMPARE(carried.error, QStringLiteral("已经月结，不能审核！"));
        // A user with the add right but not the audit right saves and cannot audit (he may use every
        // partner, warehouse and goods: no grant narrows him).
        f->exec(
            QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKDanwei, LOOKGoods, LOOKCangku, LOOKZhanghu) "
                           "VALUES ('clerk', '店员', '', 0, 0, 1, 1, 1, 1)"));
        const int clerk = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'clerk'")));
        f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (14, %1, 3)").arg(clerk));
        Client u(server.port());
        u.bind(clerk);
        const Answer mine = saveNew(u, 14, header(sell, w1, 0), {line(sell, 1, g, 1, 1)});
        QVERIFY(mine.ok);
        QCOMPARE(f->text(QStringLiteral("SELECT BillMan FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(mine.idx)), QStringLiteral("店员"));
        QVERIFY(!audit(u, sell, mine.idx).ok);
        QVERIFY(!saveNew(u, 2, header(typeOf(2), w1, w1), {line(typeOf(2), 1, g, 1, 1)}).ok);
    }

    // The finished-product receipt is also the opening stock: before the books are opened it posts at
    // any date, afterwards it is dated like every bill; a closed month refuses it either way.
    void openingStock() {
        Client c(server.port());
        c.bind();
        const BillType& in = typeOf(9);
        const int64_t g = newGoods();
        Fields h = header(in, 0, w1);
        const QDate lastYear(QDate::currentDate().year() - 1, 12, 31);
        h[0].second = Variant(lastYear);
        const Answer early = saveNew(c, 9, h, {line(in, 1, g, 3, 4)});
        QVERIFY(early.ok);
        QVERIFY(audit(c, in, early.idx).error.startsWith(QStringLiteral("日期不能选择开帐日期")));
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET HASOPEN = 0"), f->sys);
        f->exec(QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (2, '%1', '%2')")
                    .arg(lastYear.addDays(-30).toString(Qt::ISODate), lastYear.toString(Qt::ISODate)));
        const Answer carried = audit(c, in, early.idx);
        f->exec(QStringLiteral("DELETE FROM MonthClose"));
        const Answer opening = audit(c, in, early.idx);
        const Answer sale = saveNew(c, 14, header(typeOf(14), w1, 0), {line(typeOf(14), 1, g, 1, 9)});
        const Answer notOpened = audit(c, typeOf(14), sale.idx);
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET HASOPEN = 1"), f->sys);
        QCOMPARE(carried.error, QStringLiteral("已经月结，不能审核！"));
        QVERIFY2(opening.ok, qPrintable(opening.error));
        QCOMPARE(qty(g, w1), 3.0);
        QCOMPARE(notOpened.error, QStringLiteral("系统未开帐，请先开帐!"));
    }

    // Transfers, counts and revaluations of batch-costed goods name their batch; a count is never below 0.
    void batchAndCountRefusals() {
        Client c(server.port());
        c.bind();
        const int64_t g = newGoods(10003);
        const int64_t m = newGoods();
        setStock(m, w1, 5, 2);
        const BillType& move = typeOf(12);
        const BillType& count = typeOf(13);
        const BillType& revalue = typeOf(11);
        const Answer tr = saveNew(c, 12, header(move, w1, w2), {line(move, 1, g, 1, 0)});
        QCOMPARE(audit(c, move, tr.idx).error, QStringLiteral("请输入批号！"));
        // A count above the book quantity would open stock without a batch.
        const Answer up = saveNew(c, 13, header(count, w1, w1), {line(count, 1, g, 4, 1)});
        QCOMPARE(audit(c, count, up.idx).error, QStringLiteral("请输入批号！"));
        const Answer rv = saveNew(c, 11, header(revalue, 0, w1), {line(revalue, 1, g, 0, 3)});
        QCOMPARE(audit(c, revalue, rv.idx).error, QStringLiteral("请输入批号！"));
        const Answer below = saveNew(c, 13, header(count, w1, w1), {line(count, 1, m, -1, 2)});
        QVERIFY(!below.ok);
        QCOMPARE(below.error, QStringLiteral("第1行：盘点数量不能小于0！"));
        QCOMPARE(qty(m, w1), 5.0);
        const Answer fine = saveNew(c, 13, header(count, w1, w1), {line(count, 1, m, 0, 2)});
        QVERIFY(audit(c, count, fine.idx).ok);
        QCOMPARE(qty(m, w1), 0.0);
    }

    // The demo's first postings run through the same routines: a purchase and a sale of the first goods.
    void demoPostings() {
        const double before = f->num(QStringLiteral("SELECT count(*) FROM StorLog"));
        // The server's own demo seeding may have posted them once already.
        const double sales = f->num(QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLMTB WHERE REMARK = '演示数据' AND AUDIT = 1"));
        {
            server::Transaction tx(f->db);
            QString error;
            QVERIFY2(server::seedDemoPostings(f->db, &error), qPrintable(error));
            tx.commit();
        }
        QVERIFY(f->num(QStringLiteral("SELECT count(*) FROM StorLog")) > before);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLMTB WHERE REMARK = '演示数据' AND AUDIT = 1")), sales + 1);
        QVERIFY(f->num(QStringLiteral("SELECT sum(ReceMoney) FROM RecePayLog WHERE BillType = 14")) > 0);
        // Their headers carry the lines' totals, as a bill saved in the client does.
        for (const char* sql :
             {"SELECT count(*) FROM DEIM_STOCKMTB m WHERE REMARK = '演示数据' AND (NUM <> (SELECT sum(NUMBER) FROM DEIM_STOCKSUB "
              "WHERE MAINTABLEIDX = m.IDX) OR AFDISCOUNTMONEY <> (SELECT sum(AFDISCOUTPRICE) FROM DEIM_STOCKSUB WHERE MAINTABLEIDX = m.IDX) "
              "OR SUMMONEY <> (SELECT sum(CalMoney) FROM DEIM_STOCKSUB WHERE MAINTABLEIDX = m.IDX))",
              "SELECT count(*) FROM DEIM_SALEBILLMTB m WHERE REMARK = '演示数据' AND (NUM <> (SELECT sum(NUMBER) FROM DEIM_SALEBILLSUB "
              "WHERE MAINTABLEIDX = m.IDX) OR AFDISCNTMONEY <> (SELECT sum(AFDISCOUNTMONEY) FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = m.IDX) "
              "OR SUNMONEY <> (SELECT sum(AFAGIOPRICE) FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = m.IDX))"})
            QCOMPARE(f->num(QString::fromUtf8(sql)), 0.0);
        // Without a discount a demo line's amount before discount equals its amount after it.
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLSUB S JOIN DEIM_SALEBILLMTB M ON M.IDX = S.MAINTABLEIDX "
                                       "WHERE M.REMARK = '演示数据' AND (S.AFAGIOPRICE <> S.AFDISCOUNTMONEY OR S.AFDISCOUNTMONEY = 0)")),
                 0.0);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_STOCKSUB S JOIN DEIM_STOCKMTB M ON M.IDX = S.MAINTABLEIDX "
                                       "WHERE M.REMARK = '演示数据' AND (S.CalMoney <> S.AFDISCOUTPRICE OR S.AFDISCOUTPRICE = 0)")),
                 0.0);
    }
};

QTEST_GUILESS_MAIN(PostingTest)
#include "test_posting.moc"
