// Figures a bill may carry and the stock value against a live server: hostile numbers refused at the
// save with the line named and nothing written; a long random run of purchases, sales, returns,
// transfers, revaluations and reversals at odd prices after which every stock row's value, the stock
// ledger and the stock reports agree to the cent, with each costing; the last unit out leaves no value.
#include "BillCalls.h"
#include "LiveBooks.h"

#include "store/Store.h"

#include <QTest>

#include <cmath>
#include <map>
#include <random>

using namespace belq;
using namespace belq::test;
using belq::server::posting::BillType;

namespace {

using Answer = BillAnswer;

Answer saveNew(Client& c, int type, const Fields& header, const std::vector<Fields>& lines, const char* command = "USTOGUpdateProductInSto") {
    return saveNewBill(c.main, type, header, lines, command);
}
Answer post(Client& c, const char* command, const char* method, int idx) { return postBillAnswer(c.main, command, method, idx); }

}  // namespace

class IntegrityTest : public LiveBooks {
    Q_OBJECT
    int64_t w1 = 0, w2 = 0, partner = 0;

    int64_t newGoods() { return nextGoods(QStringLiteral("V"), QStringLiteral("价值")); }
    Fields header(const BillType& t, int64_t out, int64_t in) { return todaysHeader(t, partner, out, in); }
    // Today's header of a bill of type `t` between the two test warehouses; a kit bill's names a new kit
    // goods at `kitQty`.
    Fields kitHeader(const BillType& t, double kitQty) {
        Fields h = header(t, w1, t.whOut ? w2 : w1);
        if (t.kit.goods) h += Fields{{QString::fromLatin1(t.kit.goods), Variant(newGoods())}, {QString::fromLatin1(t.kit.qty), Variant(kitQty)}};
        return h;
    }
    Fields line(const BillType& t, int sno, int64_t goods, const Variant& q, const Variant& price) {
        return {{QStringLiteral("IDX"), Variant(int64_t(-sno))},
                {QStringLiteral("SNO"), Variant(int64_t(sno))},
                {QString::fromLatin1(t.goods), Variant(goods)},
                {QString::fromLatin1(t.qty), q},
                {QStringLiteral("numbill"), q},
                {QStringLiteral("unitrate"), Variant(1.0)},
                {QString::fromLatin1(t.price), price},
                {QString::fromLatin1(t.amount), Variant(0.0)}};
    }
    // The same with the amounts its figures come to.
    Fields line(const BillType& t, int sno, int64_t goods, double q, double price) { return withAmounts(t, line(t, sno, goods, Variant(q), Variant(price))); }
    double stockQty(int64_t goods, int64_t stm) {
        return f->num(QStringLiteral("SELECT ifnull(sum(STORAGENUMBER), 0) FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goods).arg(stm));
    }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), qPrintable(server.errorString()));
        w1 = newWarehouse(QStringLiteral("甲仓"));
        w2 = newWarehouse(QStringLiteral("乙仓"));
        partner = newPartner(QStringLiteral("V1"), QStringLiteral("往来甲"));
    }

    // Hostile figures on the lines and the header of goods and money bills: refused at the save with a
    // text that names the line, nothing stored; the figures a bill kind allows still pass.
    void hostileFigures_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("column");  // the line column set to `value` on line 2 (empty: header)
        QTest::addColumn<Variant>("value");
        QTest::addColumn<QString>("refusal");  // empty: saved
        const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("purchase: NaN price") << 2 << "UNITPRICE" << Variant(nan) << QStringLiteral("第2行：单价（UNITPRICE）不是有效数值！");
        QTest::newRow("purchase: inf quantity") << 2 << "NUMBER" << Variant(inf) << QStringLiteral("第2行：数量（NUMBER）不是有效数值！");
        QTest::newRow("purchase: 1e300 price") << 2 << "UNITPRICE" << Variant(1e300) << QStringLiteral("第2行：单价（UNITPRICE）超出允许范围！");
        QTest::newRow("purchase: -inf amount") << 2 << "AFDISCOUTPRICE" << Variant(-inf) << QStringLiteral("第2行：金额（AFDISCOUTPRICE）不是有效数值！");
        QTest::newRow("purchase: text nan") << 2 << "UNITPRICE" << Variant(QStringLiteral("nan")) << QStringLiteral("第2行：单价（UNITPRICE）不是有效数值！");
        QTest::newRow("purchase: text 1e999") << 2 << "NUMBER" << Variant(QStringLiteral("1e999")) << QStringLiteral("第2行：数量（NUMBER）不是有效数值！");
        QTest::newRow("purchase: text abc") << 2 << "AGIO" << Variant(QStringLiteral("abc")) << QStringLiteral("第2行：折扣（AGIO）不是有效数值！");
        QTest::newRow("purchase: 2e9 quantity") << 2 << "NUMBER" << Variant(2e9) << QStringLiteral("第2行：数量（NUMBER）超出允许范围！");
        QTest::newRow("purchase: quantity × price too large") << 2 << "UNITPRICE" << Variant(5e11) << QStringLiteral("第2行：金额超出允许范围！");
        QTest::newRow("purchase: negative price") << 2 << "UNITPRICE" << Variant(-0.01) << QStringLiteral("第2行：单价（UNITPRICE）不能小于0！");
        QTest::newRow("purchase: negative typed price")
            << 2 << "beunitpricebill" << Variant(-3.0) << QStringLiteral("第2行：单价（beunitpricebill）不能小于0！");
        QTest::newRow("purchase: negative discount") << 2 << "AGIO" << Variant(-0.5) << QStringLiteral("第2行：折扣不能小于0！");
        QTest::newRow("sale: negative quantity") << 14 << "NUMBER" << Variant(-5.0) << QStringLiteral("第2行：数量必须大于0！");
        QTest::newRow("sale: zero quantity") << 14 << "NUMBER" << Variant(0.0) << QStringLiteral("第2行：数量必须大于0！");
        QTest::newRow("sale: negative bill-unit quantity") << 14 << "numbill" << Variant(-1.0) << QStringLiteral("第2行：数量必须大于0！");
        QTest::newRow("sale: header rebate inf") << 14 << "" << Variant(inf) << QStringLiteral("表头：金额（FAVOURMONEY）不是有效数值！");
        QTest::newRow("transfer: NaN quantity") << 12 << "NUMBER" << Variant(nan) << QStringLiteral("第2行：数量（NUMBER）不是有效数值！");
        QTest::newRow("count: negative counted") << 13 << "ACTUALNUMBER" << Variant(-1.0) << QStringLiteral("第2行：盘点数量不能小于0！");
        QTest::newRow("count: counted nothing") << 13 << "ACTUALNUMBER" << Variant(0.0) << QString();
        QTest::newRow("revaluation: stock on hand below 0") << 11 << "NUMBER" << Variant(-4.0) << QString();
        QTest::newRow("revaluation: negative new cost") << 11 << "AFADJUSTPRICE" << Variant(-2.0) << QStringLiteral("第2行：单价（AFADJUSTPRICE）不能小于0！");
        QTest::newRow("sale: odd but sound figures") << 14 << "UNITPRICE" << Variant(0.0) << QString();
    }
    void hostileFigures() {
        QFETCH(int, type);
        QFETCH(QString, column);
        QFETCH(Variant, value);
        QFETCH(QString, refusal);
        Client c(server.port());
        c.bind();
        const BillType& t = typeOf(type);
        const int64_t g = newGoods();
        Fields h = header(t, w1, t.whOut ? w2 : w1);
        std::vector<Fields> lines{line(t, 1, g, 2.0, 3.5), line(t, 2, g, 3.0, 4.25)};
        lines[1].append({QStringLiteral("AGIO"), Variant(1.0)});
        lines[1].append({QStringLiteral("beunitpricebill"), Variant(4.25)});
        lines[0].append({QStringLiteral("AGIO"), Variant(1.0)});
        lines[0].append({QStringLiteral("beunitpricebill"), Variant(3.5)});
        auto set = [&](Fields& row, const QString& name) {
            for (auto& field : row)
                if (field.first.compare(name, Qt::CaseInsensitive) == 0) return void(field.second = value);
            row.append({name, value});
        };
        // The amounts as the line's figures come to, but an amount set here (a figure that is no number
        // leaves them).
        for (Fields& l : lines) l = withAmounts(t, l);
        if (column.isEmpty())
            set(h, QStringLiteral("FAVOURMONEY"));
        else
            set(lines[1], column);
        if (std::none_of(std::begin(t.amounts), std::end(t.amounts),
                         [&](const auto& a) { return a.amount && column.compare(QLatin1String(a.amount), Qt::CaseInsensitive) == 0; }))
            lines[1] = withAmounts(t, lines[1]);
        const QString count = QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t.lines));
        const double before = f->num(count);
        const Answer a = saveNew(c, type, h, lines);
        if (refusal.isEmpty()) {
            QVERIFY2(a.ok, qPrintable(a.error));
            QCOMPARE(f->num(count), before + 2);
            return;
        }
        QVERIFY(!a.ok);
        QCOMPARE(a.error, refusal);
        QCOMPARE(f->num(count), before);
    }

    // A quantity the books would round away or keep as another figure (more than 6 decimals, in base
    // units) is refused at the save of every goods bill, naming its line (a kit's on the header), and
    // nothing is stored; one they keep is saved, and a purchase of it books exactly that. A line in a
    // bill unit is held to its quantity times the rate.
    void quantitiesTheBooksKeep_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("onHeader");  // the kit's quantity of an assembly or disassembly
        QTest::addColumn<double>("qty");     // of line 2, in its bill unit where `rate` is given
        QTest::addColumn<double>("rate");    // 0: no bill unit
        QTest::addColumn<QString>("refusal");
        int n = 0;
        const BillType* types = server::posting::goodsBillTypes(&n);
        for (const BillType* t = types; t != types + n; ++t) {
            const QString kept = QStringLiteral("第2行：数量（%1）最多只能有6位小数！").arg(QLatin1String(t->qty));
            for (const auto& [q, refusal] : {std::pair{0.0000001, kept}, std::pair{1.0000001, kept}, std::pair{0.000001, QString()}, std::pair{1.5, QString()},
                                             std::pair{12.0, QString()}})
                QTest::addRow("%s %s", t->caption, qPrintable(QString::number(q, 'g', 10))) << t->type << false << q << 0.0 << refusal;
            if (!t->kit.qty) continue;
            const QString header = QStringLiteral("表头：数量（%1）最多只能有6位小数！").arg(QLatin1String(t->kit.qty));
            for (const auto& [q, refusal] : {std::pair{0.0000001, header}, std::pair{2.0000001, header}, std::pair{0.000001, QString()}})
                QTest::addRow("%s kit %s", t->caption, qPrintable(QString::number(q, 'g', 10))) << t->type << true << q << 0.0 << refusal;
        }
        const QString converted = QStringLiteral("第2行：单据数量×换算率最多只能有6位小数！");
        QTest::newRow("purchase 0.3333333 boxes of 3") << 2 << false << 0.3333333 << 3.0 << converted;
        QTest::newRow("sale 0.0000004 boxes of 2") << 14 << false << 0.0000004 << 2.0 << converted;
        QTest::newRow("purchase 0.0000001 boxes of 10") << 2 << false << 0.0000001 << 10.0 << QString();
        QTest::newRow("purchase 0.5 dozen") << 2 << false << 0.5 << 12.0 << QString();
    }
    void quantitiesTheBooksKeep() {
        QFETCH(int, type);
        QFETCH(bool, onHeader);
        QFETCH(double, qty);
        QFETCH(double, rate);
        QFETCH(QString, refusal);
        Client c(server.port());
        c.bind();
        const BillType& t = typeOf(type);
        const int64_t g = newGoods();
        const Fields h = kitHeader(t, onHeader ? qty : 1.0);
        std::vector<Fields> lines{line(t, 1, g, Variant(2.0), Variant(3.5)), line(t, 2, g, Variant(onHeader ? 1.0 : qty), Variant(4.25))};
        // In a bill unit: `qty` boxes of `rate`, the base quantity to 6 places as the window writes it.
        if (rate > 0)
            for (auto& [name, value] : lines[1]) {
                if (name == QLatin1String("unitrate")) value = Variant(rate);
                if (name.compare(QLatin1String(t.qty), Qt::CaseInsensitive) == 0) value = Variant(std::round(qty * rate * 1e6) / 1e6);
            }
        for (Fields& l : lines) l = withAmounts(t, l);
        const QString count = QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t.lines));
        const double before = f->num(count);
        const Answer a = saveNew(c, type, h, lines);
        if (!refusal.isEmpty()) {
            QVERIFY(!a.ok);
            QCOMPARE(a.error, refusal);
            QCOMPARE(f->num(count), before);
            return;
        }
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(f->num(count), before + 2);
        if (type != 2) return;
        QVERIFY2(post(c, t.audit, t.auditMethod, a.idx).ok, "audit");
        QCOMPARE(stockQty(g, w1), 2 + std::round(qty * (rate > 0 ? rate : 1) * 1e6) / 1e6);
    }

    // A bill stored before its save held quantities to the books' decimals (the figure written straight
    // into the account set) is refused at its audit with the save's text, and nothing is posted; a figure
    // the books keep is audited.
    void auditHoldsStoredQuantities_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("column");  // of line 2 (the kit's quantity: of the header)
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rate");  // line 2's unit rate, 0: as saved
        QTest::addColumn<QString>("refusal");
        QTest::newRow("purchase 0.0000001") << 2 << "NUMBER" << 0.0000001 << 0.0 << QStringLiteral("第2行：数量（NUMBER）最多只能有6位小数！");
        QTest::newRow("sale 1.0000001") << 14 << "NUMBER" << 1.0000001 << 0.0 << QStringLiteral("第2行：数量（NUMBER）最多只能有6位小数！");
        QTest::newRow("count 0.0000001 counted") << 13 << "ACTUALNUMBER" << 0.0000001 << 0.0
                                                 << QStringLiteral("第2行：数量（ACTUALNUMBER）最多只能有6位小数！");
        QTest::newRow("purchase 0.3333333 boxes of 3") << 2 << "numbill" << 0.3333333 << 3.0 << QStringLiteral("第2行：单据数量×换算率最多只能有6位小数！");
        QTest::newRow("disassembly kit 2.0000001") << 209 << "NUM" << 2.0000001 << 0.0 << QStringLiteral("表头：数量（NUM）最多只能有6位小数！");
        QTest::newRow("purchase 1.5") << 2 << "NUMBER" << 1.5 << 0.0 << QString();
    }
    void auditHoldsStoredQuantities() {
        QFETCH(int, type);
        QFETCH(QString, column);
        QFETCH(double, value);
        QFETCH(double, rate);
        QFETCH(QString, refusal);
        Client c(server.port());
        c.bind();
        const BillType& t = typeOf(type);
        const int64_t g = newGoods();
        const Fields h = kitHeader(t, 1.0);
        const Answer s = saveNew(c, type, h, {line(t, 1, g, 2.0, 3.5), line(t, 2, g, 3.0, 4.25)});
        QVERIFY2(s.ok, qPrintable(s.error));
        const QString figure = QString::number(value, 'g', 17);
        if (t.kit.qty && column == QLatin1String(t.kit.qty))
            f->exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE IDX = %4").arg(QLatin1String(t.header), column, figure).arg(s.idx));
        else
            f->exec(QStringLiteral("UPDATE %1 SET %2 = %3%4 WHERE MAINTABLEIDX = %5 AND SNO = 2")
                        .arg(QLatin1String(t.lines), column, figure, rate > 0 ? QStringLiteral(", unitrate = %1").arg(rate) : QString())
                        .arg(s.idx));
        const Answer a = post(c, t.audit, t.auditMethod, s.idx);
        const QString posted = QStringLiteral("SELECT count(*) FROM StorLog WHERE BillType = %1 AND BillID = %2").arg(type).arg(s.idx);
        if (!refusal.isEmpty()) {
            QVERIFY(!a.ok);
            QCOMPARE(a.error, refusal);
            QCOMPARE(f->num(posted), 0.0);
            QCOMPARE(f->num(QStringLiteral("SELECT AUDIT FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(s.idx)), 0.0);
            return;
        }
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(stockQty(g, w1), 2 + value);
    }

    // A money bill's figures: any sign, but finite and bounded.
    void moneyBillFigures() {
        Client c(server.port());
        c.bind();
        const int64_t item = f->insert(QStringLiteral("INSERT INTO BEIM_ACCOUNTITEM (ITEMNAME, SORTIDX) VALUES ('运费', 0)"));
        const Fields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())}, {QStringLiteral("BALANCEACTIDX"), Variant(int64_t(1))}};
        const double before = f->num(QStringLiteral("SELECT count(*) FROM DEIM_EXPENSESUB"));
        for (const Variant& bad : {Variant(std::numeric_limits<double>::infinity()), Variant(-1e300)}) {
            const Answer a = saveNew(
                c, 17, h,
                {{{QStringLiteral("SNO"), Variant(int64_t(1))}, {QStringLiteral("ITEMIDX"), Variant(item)}, {QStringLiteral("SUMMONEY"), Variant(12.5)}},
                 {{QStringLiteral("SNO"), Variant(int64_t(2))}, {QStringLiteral("ITEMIDX"), Variant(item)}, {QStringLiteral("SUMMONEY"), bad}}},
                "UBANKUpdateExpense");
            QVERIFY(!a.ok);
            QVERIFY2(a.error.startsWith(QStringLiteral("第2行：金额（SUMMONEY）")), qPrintable(a.error));
        }
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_EXPENSESUB")), before);
    }

    // Long random runs at odd prices and quantities, costed per goods and per warehouse: afterwards
    // every stock row's value equals the ledger's to the cent, and so do the two stock reports; the
    // cost price follows the value; the last unit out leaves no value behind.
    void stockValueNeverDrifts_data() {
        QTest::addColumn<bool>("perWarehouse");
        QTest::newRow("costed per goods") << false;
        QTest::newRow("costed per warehouse") << true;
    }
    void stockValueNeverDrifts() {
        QFETCH(bool, perWarehouse);
        server::exec(f->sys, QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = %1").arg(perWarehouse ? 1 : 0));
        Client c(server.port());
        c.bind();
        std::mt19937 rng(perWarehouse ? 20261215u : 7u);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        const std::vector<int64_t> goods{newGoods(), newGoods(), newGoods()};
        const std::vector<int64_t> whs{w1, w2};
        const double prices[] = {3.3333333, 0.07, 12.345678, 7.77, 1.0 / 3, 19.99, 0.015, 2.675};
        const double qtys[] = {7.333, 0.5, 13, 1.125, 2.675, 9.999, 3, 0.001};
        std::vector<std::pair<int, int>> audited;  // (type, idx) that a reversal may take back
        int posted = 0;
        for (int step = 0; step < 260; ++step) {
            const int op = audited.empty() ? 0 : pick(10);
            if (op == 9) {  // a red reversal of an earlier bill (refused when stock went on)
                const auto [type, idx] = audited[size_t(pick(int(audited.size())))];
                const BillType& t = typeOf(type);
                if (t.unaudit) post(c, t.unaudit, t.unauditMethod, idx);
                continue;
            }
            static const int kinds[] = {2, 2, 2, 14, 14, 10, 16, 12, 11};
            const int type = kinds[op];
            const BillType& t = typeOf(type);
            const int64_t from = whs[size_t(pick(2))], to = from == w1 ? w2 : w1;
            std::vector<Fields> lines;
            std::map<int64_t, double> taken;
            const int n = 1 + pick(3);
            for (int i = 0; i < n; ++i) {
                const int64_t g = goods[size_t(pick(3))];
                double q = qtys[pick(8)];
                const double price = prices[pick(8)];
                if (t.effect == server::posting::StockEffect::Out || t.effect == server::posting::StockEffect::Transfer) {
                    const double have = stockQty(g, from) - taken[g];
                    if (have < 0.001) continue;
                    if (pick(5) == 0 || q > have) q = have;  // often the last unit out
                    taken[g] += q;
                }
                if (t.effect == server::posting::StockEffect::Revalue) q = stockQty(g, to);
                lines.push_back(line(t, int(lines.size()) + 1, g, q, price));
            }
            if (lines.empty()) continue;
            const Answer s = saveNew(c, type, header(t, from, t.effect == server::posting::StockEffect::Transfer ? to : from), lines);
            QVERIFY2(s.ok, qPrintable(QStringLiteral("type %1: %2").arg(type).arg(s.error)));
            const Answer a = post(c, t.audit, t.auditMethod, s.idx);
            QVERIFY2(a.ok, qPrintable(QStringLiteral("type %1 audit: %2").arg(type).arg(a.error)));
            audited.push_back({type, s.idx});
            ++posted;
        }
        QVERIFY(posted > 150);

        // Rows, ledger and reports agree to the cent.
        const QString ids = QStringLiteral("%1, %2, %3").arg(goods[0]).arg(goods[1]).arg(goods[2]);
        std::map<std::pair<int64_t, int64_t>, double> ledger;
        {
            server::Stmt st(f->db, QStringLiteral("SELECT GoodID, StmID, total(CASE InOutType WHEN 2 THEN -Amount ELSE Amount END) FROM StorLog "
                                                  "WHERE GoodID IN (%1) GROUP BY GoodID, StmID")
                                       .arg(ids));
            while (st.step()) ledger[{st.int64(0), st.int64(1)}] = sqlite3_column_double(st.get(), 2);
        }
        const VariantList r =
            call(c.main, "QTwoDataByTwoInt",
                 {Variant(int32_t(1)), Variant(int32_t(1)), Variant(QString()), Variant(QString()), Variant("QQURYGetStoInforX"), Variant(false)});
        QVERIFY(r[5].toBool());
        const DataPacket* report = r[2].packet();
        QVERIFY(report);
        std::map<std::pair<int64_t, int64_t>, double> reported;
        for (const VariantList& row : report->rows)
            reported[{row[size_t(report->fieldIndex(QStringLiteral("GOODIDX")))].toInt64(),
                      row[size_t(report->fieldIndex(QStringLiteral("STORAGEIDX")))].toInt64()}] =
                row[size_t(report->fieldIndex(QStringLiteral("Amount")))].toDouble();
        // Costed per warehouse each row is the ledger's for its warehouse; costed per goods the rows of a
        // goods (each its quantity at the goods' one cost) add up to the ledger's for the goods.
        std::map<int64_t, double> goodsValue, goodsLedger;
        for (const auto& [key, l] : ledger) goodsLedger[key.first] += l;
        server::Stmt st(f->db, QStringLiteral("SELECT GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT FROM BEIM_STOINFOR WHERE GOODSIDX IN (%1)").arg(ids));
        int rows = 0;
        while (st.step()) {
            ++rows;
            const std::pair<int64_t, int64_t> key{st.int64(0), st.int64(1)};
            const double q = st.real(2), cost = st.real(3), value = st.real(4);
            const QString what = QStringLiteral("goods %1 in %2: quantity %3, value %4, ledger %5, report %6")
                                     .arg(key.first)
                                     .arg(key.second)
                                     .arg(q, 0, 'g', 12)
                                     .arg(value, 0, 'f', 6)
                                     .arg(ledger[key], 0, 'f', 6)
                                     .arg(reported[key], 0, 'f', 6);
            goodsValue[key.first] += value;
            QVERIFY2(std::fabs(reported[key] - value) < 0.005, qPrintable(what));
            if (perWarehouse) QVERIFY2(std::fabs(value - ledger[key]) < 0.005, qPrintable(what));
            if (std::fabs(q) < 1e-9) QVERIFY2(std::fabs(value) < 0.005, qPrintable(what));
            // The cost follows the value (the row that took the rounding may differ by a cent).
            QVERIFY2(std::fabs(q * cost - value) < 0.015 + std::fabs(q) * 1e-11, qPrintable(what));
        }
        QCOMPARE(rows, int(ledger.size()));
        for (const auto& [g, l] : goodsLedger)
            QVERIFY2(std::fabs(goodsValue[g] - l) < 0.005,
                     qPrintable(QStringLiteral("goods %1: rows %2, ledger %3").arg(g).arg(goodsValue[g], 0, 'f', 6).arg(l, 0, 'f', 6)));
        // The goods totals of the stock summary are the ledger's too.
        const VariantList sum = call(c.main, "QTwoDataByIntAndDate",
                                     {Variant(int32_t(1)), Variant(int32_t(1)), Variant(QDateTime::currentDateTime()), Variant(QDateTime::currentDateTime()),
                                      Variant(QString()), Variant(QString()), Variant("QQURYGetStorgeSelect"), Variant(false)});
        QVERIFY(sum[7].toBool());
        const DataPacket* total = sum[4].packet();
        for (const VariantList& row : total->rows) {
            const int64_t g = row[size_t(total->fieldIndex(QStringLiteral("GoodIDX")))].toInt64();
            if (std::find(goods.begin(), goods.end(), g) == goods.end()) continue;
            double l = 0;
            for (const auto& [key, v] : ledger)
                if (key.first == g) l += v;
            QVERIFY2(std::fabs(row[size_t(total->fieldIndex(QStringLiteral("Amount")))].toDouble() - l) < 0.005, qPrintable(QString::number(g)));
        }

        // Everything out: no value is left anywhere.
        const BillType& sale = typeOf(14);
        for (int64_t wh : whs) {
            std::vector<Fields> lines;
            for (int64_t g : goods)
                if (stockQty(g, wh) > 1e-9) lines.push_back(line(sale, int(lines.size()) + 1, g, Variant(stockQty(g, wh)), Variant(1.0)));
            if (lines.empty()) continue;
            const Answer s = saveNew(c, 14, header(sale, wh, 0), lines);
            QVERIFY2(s.ok && post(c, sale.audit, sale.auditMethod, s.idx).ok, qPrintable(s.error));
        }
        QCOMPARE(f->num(QStringLiteral("SELECT round(total(abs(STORAGENUMBER)), 6) FROM BEIM_STOINFOR WHERE GOODSIDX IN (%1)").arg(ids)), 0.0);
        QCOMPARE(
            f->num(QStringLiteral("SELECT round(total(CASE InOutType WHEN 2 THEN -Amount ELSE Amount END), 6) FROM StorLog WHERE GoodID IN (%1)").arg(ids)),
            0.0);
        QCOMPARE(f->num(QStringLiteral("SELECT total(abs(AMOUNT)) FROM BEIM_STOINFOR WHERE GOODSIDX IN (%1)").arg(ids)), 0.0);
        server::exec(f->sys, QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = 0"));
    }
};

QTEST_GUILESS_MAIN(IntegrityTest)
#include "test_integrity.moc"
