#include "Rounding.h"

#include <QtTest>

class TestRounding : public QObject {
    Q_OBJECT
private slots:
    void table_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<double>("expected");
        QTest::newRow("half up") << 0.125 << 2 << 0.13;
        QTest::newRow("half away from zero") << -0.125 << 2 << -0.13;
        QTest::newRow("binary 1.005") << 1.005 << 2 << 1.01;
        QTest::newRow("binary 2.675") << 2.675 << 2 << 2.68;
        QTest::newRow("below half") << 0.124999 << 2 << 0.12;
        QTest::newRow("carry") << 9.995 << 2 << 10.0;
        QTest::newRow("carry into new digit") << 0.995 << 2 << 1.0;
        QTest::newRow("tiny") << 0.004 << 2 << 0.0;
        QTest::newRow("tiny half") << 0.005 << 2 << 0.01;
        QTest::newRow("zero places") << 2.5 << 0 << 3.0;
        QTest::newRow("negative zero places") << -2.5 << 0 << -3.0;
        QTest::newRow("integer stays") << 1234567.0 << 2 << 1234567.0;
        QTest::newRow("price 12 places") << 1.0 / 3.0 << 12 << 0.333333333333;
        QTest::newRow("large money") << 12345678.555 << 2 << 12345678.56;
    }
    void table() {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(double, expected);
        QCOMPARE(belq::roundTo(value, places), expected);
    }
};

QTEST_GUILESS_MAIN(TestRounding)
#include "tst_rounding.moc"
