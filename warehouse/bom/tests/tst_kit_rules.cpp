// The arithmetic of the assembly and disassembly bills: rescaling (also from a quantity of 0), the
// line figures, the assembly's cost roll-up and the disassembly's balance to the cent.
#include "KitRules.h"

#include <QTest>

using namespace belq::warehouse::kit;

class KitRulesTest : public QObject {
    Q_OBJECT
private slots:
    // A BOM of quantity 2 with components 3 and 1: 5 gives 7.5 and 2.5; 0 or a negative quantity
    // puts 5 back and leaves the lines.
    void assemblyRescaling() {
        std::vector<Line> lines{{3, 2}, {1, 4}};
        for (Line& l : lines) recalcLine(l, Kind::Assembly);
        double base = 2;
        Rescale r = rescale(base, 5, lines, Kind::Assembly);
        QCOMPARE(r.num, 5.0);
        QVERIFY(r.linesChanged);
        QCOMPARE(lines[0].num, 7.5);
        QCOMPARE(lines[1].num, 2.5);
        QCOMPARE(lines[0].amount, 15.0);
        for (double typed : {0.0, -3.0}) {
            r = rescale(base, typed, lines, Kind::Assembly);
            QCOMPARE(r.num, 5.0);
            QVERIFY(!r.linesChanged);
            QCOMPARE(lines[0].num, 7.5);
        }
        QCOMPARE(base, 5.0);
    }

    // Lines added by hand in a fresh window (base 0): the first quantity becomes the base without a
    // division, a quantity of 0 is not set back to 0 again, and the next change rescales from there.
    void rescalingFromZero() {
        std::vector<Line> lines{{4, 1}};
        double base = 0;
        Rescale r = rescale(base, 0, lines, Kind::Assembly);
        QCOMPARE(r.num, 0.0);
        QVERIFY(!r.linesChanged);
        r = rescale(base, 2, lines, Kind::Assembly);
        QCOMPARE(base, 2.0);
        QCOMPARE(lines[0].num, 4.0);
        rescale(base, 3, lines, Kind::Assembly);
        QCOMPARE(lines[0].num, 6.0);
        std::vector<Line> none;
        base = 2;
        QCOMPARE(rescale(base, 9, none, Kind::Assembly).num, 9.0);
        QCOMPARE(base, 2.0);
    }

    void assemblyLineAndCost() {
        struct Case {
            double num, stock, shortage, left;
        };
        for (const Case& c : {Case{10, 4, 6, 0}, Case{10, 15, 0, 5}}) {
            Line l{c.num, 1, 0, c.stock};
            recalcLine(l, Kind::Assembly);
            QCOMPARE(l.shortage, c.shortage);
            QCOMPARE(l.left, c.left);
        }
        // 1.2345 × 3 = 3.7035 is 3.70; the finished good's unit cost is the total / quantity, unrounded.
        std::vector<Line> lines{{3, 1.2345}, {1, 0.3333}};
        for (Line& l : lines) recalcLine(l, Kind::Assembly);
        QCOMPARE(lines[0].amount, 3.70);
        const Cost c = assemblyCost(lines, 3);
        QCOMPARE(c.amount, 3.70 + 0.33);
        QCOMPARE(c.unitPrice, (3.70 + 0.33) / 3);
        QCOMPARE(assemblyCost(lines, 0).unitPrice, 0.0);
    }

    // Header 2 × 15 = 30: lines 3 × 4.5 and 1 × 16.5 balance, 29.99 does not; doubling the quantity
    // doubles the lines, and the lines' amounts keep their decimals.
    void disassembly() {
        std::vector<Line> lines{{3, 4.5}, {1, 16.5}};
        for (Line& l : lines) recalcLine(l, Kind::Disassembly);
        QVERIFY(disassemblyBalanced(lines, 2 * 15.0));
        lines[1].price = 16.49;
        recalcLine(lines[1], Kind::Disassembly);
        QVERIFY(!disassemblyBalanced(lines, 30));
        lines[1].price = 16.5;
        recalcLine(lines[1], Kind::Disassembly);
        double base = 2;
        const Rescale r = rescale(base, 4, lines, Kind::Disassembly);
        QCOMPARE(lines[0].num, 6.0);
        QCOMPARE(lines[1].num, 2.0);
        QVERIFY(disassemblyBalanced(lines, r.num * 15));
        Line odd{1, 1.005};
        recalcLine(odd, Kind::Disassembly);
        QCOMPARE(odd.amount, 1.005);
    }
};

QTEST_APPLESS_MAIN(KitRulesTest)
#include "tst_kit_rules.moc"
