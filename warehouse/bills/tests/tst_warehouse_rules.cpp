// The line arithmetic of the warehouse bills: stock lines keep the stock left through quantity and
// unit changes, priced lines follow the typed price, counts and revaluations give their differences
// and refuse values below 0.
#include "bills/WarehouseLineRules.h"

#include <QTest>

using namespace belq::warehouse;
using belq::goodsbill::LineField;

class TestWarehouseRules : public QObject {
    Q_OBJECT
private slots:
    void stockLine_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("rateBefore");
        QTest::addColumn<double>("numbill");
        QTest::addColumn<double>("number");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("newRate");
        QTest::addColumn<double>("wantNumber");
        QTest::addColumn<double>("wantLeft");
        QTest::addColumn<double>("wantPriceBill");
        QTest::addColumn<double>("wantAmount");
        QTest::addColumn<QString>("message");
        // 24 pieces in stock, 2 on the line at 3 a piece.
        QTest::newRow("quantity 5") << int(LineField::Number) << 1.0 << 5.0 << 2.0 << 22.0 << 0.0 << 5.0 << 19.0 << 3.0 << 15.0 << QString();
        QTest::newRow("quantity 0 becomes 1") << int(LineField::Number) << 1.0 << 0.0 << 2.0 << 22.0 << 0.0 << 1.0 << 23.0 << 3.0 << 3.0
                                              << QStringLiteral("数量不可小于等于0！");
        // Pieces to boxes of 12: the line's 2 units are now boxes, the stock left is counted in boxes.
        QTest::newRow("unit piece to box") << int(LineField::Unit) << 1.0 << 2.0 << 2.0 << 22.0 << 12.0 << 24.0 << 0.0 << 36.0 << 72.0 << QString();
        // One box of 12 with one box left, back to pieces: 24 pieces in all, 23 left after the line.
        QTest::newRow("unit box to piece") << int(LineField::Unit) << 12.0 << 1.0 << 12.0 << 1.0 << 1.0 << 1.0 << 23.0 << 3.0 << 3.0 << QString();
    }
    void stockLine() {
        QFETCH(int, field);
        QFETCH(double, rateBefore);
        QFETCH(double, numbill);
        QFETCH(double, number);
        QFETCH(double, left);
        QFETCH(double, newRate);
        StockLine f;
        f.unitrate = rateBefore;
        f.numbill = numbill;
        f.NUMBER = number;
        f.MORELESSNUM = left;
        f.UNITPRICE = 3;
        f.UNITPRICEBILL = 3 * rateBefore;
        const QString message = RecalcStockLine(LineField(field), f, newRate > 0 ? std::optional<double>(newRate) : std::nullopt);
        QTEST(message, "message");
        QTEST(f.NUMBER, "wantNumber");
        QTEST(f.MORELESSNUM, "wantLeft");
        QTEST(f.UNITPRICEBILL, "wantPriceBill");
        QTEST(f.amount, "wantAmount");
    }

    void stockLineUnitNotInList() {
        StockLine f;
        f.numbill = 2;
        f.NUMBER = 2;
        f.MORELESSNUM = 5;
        f.UNITPRICEBILL = 1.005;
        QVERIFY(RecalcStockLine(LineField::Unit, f, std::nullopt).isEmpty());
        QCOMPARE(f.unitrate, 1.0);
        QCOMPARE(f.NUMBER, 2.0);
        QCOMPARE(f.amount, 2.01);  // rounded half away from zero
    }

    void pricedLine() {
        StockLine f;
        f.unitrate = 6;
        f.numbill = 1;
        f.beunitpricebill = 12;
        QVERIFY(RecalcPricedLine(LineField::Price, f).isEmpty());
        QCOMPARE(f.UNITPRICE, 2.0);
        f.numbill = 5;
        RecalcPricedLine(LineField::Number, f);
        QCOMPARE(f.NUMBER, 30.0);
        QCOMPARE(f.amount, 60.0);
        // Another unit keeps the quantity typed and the base-unit price.
        RecalcPricedLine(LineField::Unit, f, 12.0);
        QCOMPARE(f.numbill, 5.0);
        QCOMPARE(f.UNITPRICE, 2.0);
        QCOMPARE(f.beunitpricebill, 24.0);
        QCOMPARE(f.NUMBER, 60.0);
        f.beunitpricebill = -1;
        QCOMPARE(RecalcPricedLine(LineField::Price, f), QStringLiteral("单价不可小于0！"));
        QCOMPARE(f.beunitpricebill, 0.0);
        QCOMPARE(f.amount, 0.0);
    }

    void countLine_data() {
        QTest::addColumn<double>("actual");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("difference");
        QTest::addColumn<double>("amount");
        QTest::newRow("short 3") << 7.0 << true << -3.0 << -7.5;
        QTest::newRow("surplus") << 12.0 << true << 2.0 << 5.0;
        QTest::newRow("none left") << 0.0 << true << -10.0 << -25.0;
        QTest::newRow("below 0") << -0.5 << false << 0.0 << 0.0;
    }
    void countLine() {
        QFETCH(double, actual);
        CountLine c;
        c.account = 10;
        c.actual = actual;
        c.price = 2.5;
        QTEST(RecalcCountLine(c), "accepted");
        QTEST(c.difference, "difference");
        QTEST(c.amount, "amount");
    }

    void revalueLine() {
        RevalueLine r;
        r.number = 4;
        r.before = 10;
        r.after = 12.5;
        QVERIFY(RecalcRevalueLine(r));
        QCOMPARE(r.change, 2.5);
        QCOMPARE(r.amount, 10.0);
        r.after = 8;
        QVERIFY(RecalcRevalueLine(r));
        QCOMPARE(r.amount, -8.0);
        r.after = -1;
        QVERIFY(!RecalcRevalueLine(r));
        QCOMPARE(r.amount, -8.0);
    }
};

QTEST_APPLESS_MAIN(TestWarehouseRules)
#include "tst_warehouse_rules.moc"
