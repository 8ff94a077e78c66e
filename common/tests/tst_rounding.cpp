/*
 * Tests belq::roundTo, which rounds half away from zero at a given number of decimal places. A
 * small table covers known cases. A reference rounding works on the value's 15-significant-digit
 * decimal text, and roundTo must match it bit for bit on fixed edge values and on random values,
 * at places from -1 to 16.
 */
#include "Rounding.h"

#include <algorithm>

#include <QtTest>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// The rounding written plainly on decimal text, step by step: what roundTo must agree with bit for bit.
double roundByText(double value, int places) {
    // Infinities, NaN and both zeros come back unchanged, so -0.0 keeps its sign.
    if (!std::isfinite(value) || value == 0.0) return value;
    // Places outside 0..15 are clamped, so -1 rounds like 0 and 16 rounds like 15.
    places = std::clamp(places, 0, 15);
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    std::string text(buf, res.ptr);
    const auto e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    // The decimal point is removed. 1.005 gives "100500000000000" with exponent 0.
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    // The number of leading digits to keep. For 1.005 at 2 places keep = 0+1+2 = 3; digit '5'
    // rounds up, giving "101", which is 1.01.
    const int keep = exponent + 1 + places;
    // Every digit already lies within the asked places, so the value needs no rounding.
    if (keep >= int(digits.size())) return value;
    // Even the first digit lies past the half of the last kept place, e.g. 0.0004 at 2 places
    // (keep -1).
    if (keep < 0) return 0.0 * (value < 0 ? -1 : 1);
    const bool up = digits[size_t(keep)] >= '5';
    std::string kept = digits.substr(0, size_t(keep));
    int exp10 = exponent;
    if (up) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[size_t(i)] == '9') kept[size_t(i--)] = '0';
        if (i >= 0)
            kept[size_t(i)]++;
        else {
            kept.insert(kept.begin(), '1');
            ++exp10;
        }
    }
    // keep is 0 and the first digit is below 5, e.g. 0.004 at 2 places. With a 5, 0.005 carries to
    // "1" at exponent -2, giving 0.01.
    if (kept.empty()) return 0.0;
    std::string out = kept.substr(0, 1) + "." + (kept.size() > 1 ? kept.substr(1) : "0") + "e" + std::to_string(exp10);
    double r = 0;
    std::from_chars(out.data(), out.data() + out.size(), r);
    return value < 0 ? -r : r;
}

// Compares bits rather than with ==, so -0.0 and 0.0 count as different results.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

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
        QTest::newRow("binary 0.285") << 0.285 << 2 << 0.29;
        QTest::newRow("below half") << 0.124999 << 2 << 0.12;
        QTest::newRow("carry") << 9.995 << 2 << 10.0;
        QTest::newRow("carry into new digit") << 0.995 << 2 << 1.0;
        QTest::newRow("tiny") << 0.004 << 2 << 0.0;
        QTest::newRow("tiny half") << 0.005 << 2 << 0.01;
        QTest::newRow("zero places") << 2.5 << 0 << 3.0;
        QTest::newRow("negative zero places") << -2.5 << 0 << -3.0;
        QTest::newRow("integer stays") << 1234567.0 << 2 << 1234567.0;
        // Twelve places, as prices may carry.
        QTest::newRow("price 12 places") << 1.0 / 3.0 << 12 << 0.333333333333;
        QTest::newRow("large money") << 12345678.555 << 2 << 12345678.56;
    }
    void table() {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(double, expected);
        // QCOMPARE on doubles is fuzzy; the exact bitwise agreement is checked in
        // agreesWithTextRounding.
        QCOMPARE(belq::roundTo(value, places), expected);
    }

    // Values on the grid, just off it, halves, sums with binary error and random doubles of every
    // magnitude, at every number of places: the same bits as the rounding on decimal text.
    void agreesWithTextRounding() {
        // Fixed seed, so a failure repeats on every run.
        std::mt19937_64 rng(20261214);
        // Whole cents up to about ±10^12, i.e. money amounts up to about ten billion.
        std::uniform_int_distribution<int64_t> cents(-999999999999, 999999999999);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_int_distribution<int> exp10(-20, 20);
        auto check = [](double v) {
            for (int places = -1; places <= 16; ++places) {
                const double got = belq::roundTo(v, places), want = roundByText(v, places);
                if (!sameBits(got, want))
                    QFAIL(qPrintable(
                        QStringLiteral("%1 at %2 places: %3, expected %4").arg(v, 0, 'g', 17).arg(places).arg(got, 0, 'g', 17).arg(want, 0, 'g', 17)));
            }
        };
        for (double v : {0.005, 0.015, 0.045, 1.005, 2.675, 9.995, 0.995, 1e15, 1e15 + 1, 999999999999999.0, 123456789012345.6, 0.1 + 0.2, 1e-300, 5e-324,
                         1.7976931348623157e308, 4503599627370496.5, 0.5, 1.5, -0.5})
            check(v), check(-v);
        for (int i = 0; i < 20000; ++i) {
            const double c = double(cents(rng));
            // The first check is on the cent grid; the next three are just off it, on a half at
            // the third place, and a sum carrying binary error.
            check(c / 100);
            check(c / 100 + c / 1e6);
            check(c / 1000 + 0.0005);
            check(c / 100 + double(cents(rng)) / 100);
            check((unit(rng) - 0.5) * std::pow(10.0, exp10(rng)));
        }
    }
};

QTEST_GUILESS_MAIN(TestRounding)
#include "tst_rounding.moc"
