// Conversion of GBK text to pinyin initials, and the UTF-8 convenience on top of it.
#include "pinyin/pinyin_core.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtTest>

#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

// Sizes the output like the input because the result is never longer, calls the dispatching entry
// (which may take the vector path), then truncates to the returned count so that bytes overwritten
// past the result are dropped.
QByteArray convert(const QByteArray& in) {
    QByteArray out(in.size(), '\0');
    const size_t n =
        pindrel_hz_to_py(reinterpret_cast<const unsigned char*>(in.constData()), static_cast<size_t>(in.size()), reinterpret_cast<unsigned char*>(out.data()));
    out.truncate(static_cast<qsizetype>(n));
    return out;
}

// Builds the two GBK bytes of a 16-bit code, high byte first; for example 0xD6D0 gives 0xD6 then
// 0xD0.
QByteArray pair(unsigned code) {
    QByteArray b;
    b.append(char(code >> 8));
    b.append(char(code & 0xFF));
    return b;
}

// The one-byte result that a converted pair should give.
QByteArray letter(char c) { return QByteArray(1, c); }

}  // namespace

// The tests call only the plain conversion functions, so no application object or event loop is
// needed.
class PinyinCoreTest : public QObject {
    Q_OBJECT

private slots:
    void convertsGbk_data();
    void convertsGbk();
    void convertsInPlace();
    void longTextsMatchBytewise();
    void decodingTableMatchesConverter();
    void level2LetterCountsAndRadicals();
    void utf8Wrapper_data();
    void utf8Wrapper();
    void utf8WrapperFromSeveralThreads();
};

void PinyinCoreTest::convertsGbk_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // Level-1 rows: first and last code of each row; neighbouring rows meet at these codes.
    struct Row {
        unsigned first, last;
        char letter;
    };
    // Neighbouring rows share a boundary, for example 0xB0C4 'a' and 0xB0C5 'b', so an off-by-one
    // in the range table shows up as a wrong letter on one of these two codes.
    const Row rows[] = {
        {0xB0A1, 0xB0C4, 'a'}, {0xB0C5, 0xB2C0, 'b'}, {0xB2C1, 0xB4ED, 'c'}, {0xB4EE, 0xB6E9, 'd'}, {0xB6EA, 0xB7A1, 'e'}, {0xB7A2, 0xB8C0, 'f'},
        {0xB8C1, 0xB9FD, 'g'}, {0xB9FE, 0xBBF6, 'h'}, {0xBBF7, 0xBFA5, 'j'}, {0xBFA6, 0xC0AB, 'k'}, {0xC0AC, 0xC2E7, 'l'}, {0xC2E8, 0xC4C2, 'm'},
        {0xC4C3, 0xC5B5, 'n'}, {0xC5B6, 0xC5BD, 'o'}, {0xC5BE, 0xC6D9, 'p'}, {0xC6DA, 0xC8BA, 'q'}, {0xC8BB, 0xC8F5, 'r'}, {0xC8F6, 0xCBF9, 's'},
        {0xCBFA, 0xCDD9, 't'}, {0xCDDA, 0xCEF3, 'w'}, {0xCEF4, 0xD1B8, 'x'}, {0xD1B9, 0xD4D0, 'y'}, {0xD4D1, 0xD7F9, 'z'},
    };
    // Names each data row after its code, so a failing row identifies the code.
    for (const Row& r : rows) {
        QTest::addRow("L1 %04X first", r.first) << pair(r.first) << letter(r.letter);
        QTest::addRow("L1 %04X last", r.last) << pair(r.last) << letter(r.letter);
    }
    // Just outside the level-1 span: unchanged.
    QTest::newRow("before level 1 (AFFE)") << pair(0xAFFE) << pair(0xAFFE);
    // 0xD7FA to 0xD7FE share lead byte 0xD7 with level 1 but lie past its last code 0xD7F9.
    QTest::newRow("empty cells after level 1 (D7FA)") << pair(0xD7FA) << pair(0xD7FA);
    QTest::newRow("empty cells after level 1 (D7FE)") << pair(0xD7FE) << pair(0xD7FE);
    // Inside the span, a second byte that is no GB2312 cell still takes the row's letter.
    QTest::newRow("B1FF in row b") << pair(0xB1FF) << letter('b');
    QTest::newRow("D6FF in row z") << pair(0xD6FF) << letter('z');
    QTest::newRow("D7FF past the span") << pair(0xD7FF) << pair(0xD7FF);

    // Level-1 words.
    QTest::newRow("zhongguo") << QByteArray("\xD6\xD0\xB9\xFA") << QByteArray("zg");
    // Row 'o' spans only the eight codes 0xC5B6..0xC5BD.
    QTest::newRow("o (C5B6)") << pair(0xC5B6) << letter('o');

    // Level-2 characters from several lead bytes, with their readings.
    QTest::newRow("chu D8A1 first cell") << pair(0xD8A1) << letter('c');
    QTest::newRow("tao D8BB") << pair(0xD8BB) << letter('t');
    QTest::newRow("ji D8BD") << pair(0xD8BD) << letter('j');
    QTest::newRow("yue D9DF") << pair(0xD9DF) << letter('y');
    QTest::newRow("lin DDFE") << pair(0xDDFE) << letter('l');
    QTest::newRow("liao E0DA") << pair(0xE0DA) << letter('l');
    QTest::newRow("chi E1DC") << pair(0xE1DC) << letter('c');
    QTest::newRow("jie E6DD") << pair(0xE6DD) << letter('j');
    QTest::newRow("miao E7D1") << pair(0xE7D1) << letter('m');
    QTest::newRow("qing F7F4") << pair(0xF7F4) << letter('q');
    QTest::newRow("zha F7FE last cell") << pair(0xF7FE) << letter('z');
    QTest::newRow("E5A1 first of row") << pair(0xE5A1) << letter('s');
    QTest::newRow("EAFE last of row") << pair(0xEAFE) << letter('b');
    // The level-2 block ends at 0xF7FE, so these high pairs are copied unchanged.
    QTest::newRow("F7FF past the block") << pair(0xF7FF) << pair(0xF7FF);
    QTest::newRow("F8A1 past the block") << pair(0xF8A1) << pair(0xF8A1);
    QTest::newRow("FFFF") << pair(0xFFFF) << pair(0xFFFF);

    // All 42 radicals of the level-2 block stay as they are.
    const unsigned radicals[] = {0xD8AD, 0xD8AF, 0xD8BC, 0xD8CE, 0xD8D6, 0xD8E7, 0xD8E9, 0xD9E8, 0xD9EF, 0xD9FB, 0xDAA2, 0xDAA5, 0xDAE0, 0xDAE2,
                                 0xDBC8, 0xDBC9, 0xDCB3, 0xDEC3, 0xDED0, 0xE0ED, 0xE1EA, 0xE1EB, 0xE2BA, 0xE2BB, 0xE2E0, 0xE3DC, 0xE3DF, 0xE5B2,
                                 0xE5C1, 0xE5E6, 0xE5F8, 0xE6F9, 0xE7DD, 0xEBB6, 0xECE1, 0xECEA, 0xEDB1, 0xEEC4, 0xF0DA, 0xF1C2, 0xF2AE, 0xF4E9};
    // Ties the array to the count stated above, so a dropped entry fails at compile time.
    static_assert(sizeof radicals / sizeof radicals[0] == 42);
    for (unsigned r : radicals) QTest::addRow("radical %04X", r) << pair(r) << pair(r);

    // Symbols stay.
    QTest::newRow("full-width comma") << pair(0xA3AC) << pair(0xA3AC);
    QTest::newRow("ideographic space") << pair(0xA1A1) << pair(0xA1A1);
    QTest::newRow("symbol row end A9FE") << pair(0xA9FE) << pair(0xA9FE);

    // Single bytes.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("ascii") << QByteArray("Abc xyz 0123456789 ~!@#") << QByteArray("Abc xyz 0123456789 ~!@#");
    // Every byte here is at or below 0xA0, including the boundary 0xA0 itself, so each one is
    // copied.
    QTest::newRow("control and 0x80-0xA0") << QByteArray("\x00\x01\x7F\x80\x9F\xA0", 6) << QByteArray("\x00\x01\x7F\x80\x9F\xA0", 6);
    // 16 ASCII bytes, one pair, then 18 more, so the pair sits off the start of the text.
    QTest::newRow("long ascii run around a pair") << QByteArray(
                                                         "0123456789abcdef\xD6\xD0"
                                                         "0123456789abcdefgh")
                                                  << QByteArray("0123456789abcdefz0123456789abcdefgh");
    QTest::newRow("A zhong B") << QByteArray(
                                      "A\xD6\xD0"
                                      "B")
                               << QByteArray("AzB");
    // Traced: 0xB1B1 'b', 0xBEA9 'j', space and '5' copied, 0xBAC5 'h', comma and space copied,
    // 0xA3AC a symbol kept as two bytes.
    QTest::newRow("mixed") << QByteArray("\xB1\xB1\xBE\xA9 5\xBA\xC5, \xA3\xAC") << QByteArray("bj 5h, \xA3\xAC");

    // Pending byte rules.
    QTest::newRow("lone high byte at end") << QByteArray("\xD6\xD0\xB9") << QByteArray("z");
    QTest::newRow("lone high byte only") << QByteArray("\xD6") << QByteArray();
    // 0xAA waits, 0x41 is at or below 0xA0, so 0xAA is dropped and 'A' is copied.
    QTest::newRow("high then low byte") << QByteArray("\xAA\x41") << QByteArray("A");
    QTest::newRow("high, low, pair") << QByteArray("\xD6\x41\xD6\xD0") << QByteArray("Az");
    // 0xA0 counts as a low byte, so it cancels the pending 0xD6.
    QTest::newRow("high, 0xA0") << QByteArray("\xD6\xA0") << QByteArray("\xA0");
    // 0x81 is not above 0xA0, so it is copied as a single byte rather than taken as a lead byte.
    QTest::newRow("low lead byte 8140") << QByteArray("\x81\x40") << QByteArray("\x81\x40");
    // 0x81 is copied, 0xA1 pairs with 0xD6 into a symbol code kept as it is, and 0xD0 is left
    // pending and dropped at the end.
    QTest::newRow("low lead, high trail pairs onward") << QByteArray("\x81\xA1\xD6\xD0") << QByteArray("\x81\xA1\xD6");
    // An odd fifth high byte never finds a partner.
    QTest::newRow("five high bytes") << QByteArray("\xD6\xD0\xB9\xFA\xB0") << QByteArray("zg");
}

void PinyinCoreTest::convertsGbk() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(convert(input), expected);
}

// Writing into the input buffer is allowed: traced, 'A', 0xD6D0 'z', 0xB9FA 'g', digits, radical
// 0xD8AD kept, 0xAA dropped before 'A', 0xF7FE 'z', trailing 0xB0 dropped.
void PinyinCoreTest::convertsInPlace() {
    QByteArray buf(
        "A\xD6\xD0\xB9\xFA"
        "0123456789\xD8\xAD\xAA\x41\xF7\xFE\xB0");
    auto* p = reinterpret_cast<unsigned char*>(buf.data());
    buf.truncate(static_cast<qsizetype>(pindrel_hz_to_py(p, static_cast<size_t>(buf.size()), p)));
    QCOMPARE(buf, QByteArray("Azg0123456789\xD8\xAD"
                             "Az"));
}

// Long texts may take a vector path: it must give exactly what the byte-wise conversion gives, for texts
// whose pairs and odd bytes fall on every position of a 64-byte block, in place too.
void PinyinCoreTest::longTextsMatchBytewise() {
    // Checks the dispatching entry, both into a separate buffer and in place, against the portable
    // result. It returns a bool for the caller's QVERIFY because the QTest macros return from the
    // function they appear in.
    auto check = [](const QByteArray& in, const char* what) {
        const auto* src = reinterpret_cast<const unsigned char*>(in.constData());
        const auto n = static_cast<size_t>(in.size());
        QByteArray expected(in.size(), '\0');
        expected.truncate(static_cast<qsizetype>(pindrel_hz_to_py_portable(src, n, reinterpret_cast<unsigned char*>(expected.data()))));
        QByteArray inPlace = in;
        auto* p = reinterpret_cast<unsigned char*>(inPlace.data());
        inPlace.truncate(static_cast<qsizetype>(pindrel_hz_to_py(p, n, p)));
        if (convert(in) == expected && inPlace == expected) return true;
        qWarning("%s, %lld bytes: differs from the byte-wise result", what, static_cast<long long>(in.size()));
        return false;
    };

    // Every pair of 0xA1-0xFF bytes, once starting on an even and once on an odd position.
    QByteArray all;
    // 95 lead values times 95 trail values gives 9025 pairs, 18050 bytes.
    for (unsigned lead = 0xA1; lead <= 0xFF; ++lead)
        for (unsigned trail = 0xA1; trail <= 0xFF; ++trail) all += pair(lead * 256 + trail);
    QVERIFY(check(all, "all pairs"));
    // The leading "x" moves every pair by one byte, so pairs straddle block boundaries at the
    // other parity.
    QVERIFY(check("x" + all, "all pairs, shifted"));

    // Random texts drawn from byte mixes around the 0xA0 boundary.
    struct Mix {
        const char* what;
        int highPercent;
    };
    const Mix mixes[] = {{"mostly ASCII", 10}, {"mixed", 55}, {"mostly high", 90}, {"all high", 100}};
    // Lengths just below, at and just above multiples of 64, plus longer ones, so partial tail
    // blocks after whole blocks are covered.
    const int lengths[] = {64, 65, 66, 127, 128, 129, 130, 191, 256, 1000, 4099};
    // A fixed seed makes any failing text repeat on every run.
    std::mt19937 rng(7);
    for (const Mix& mix : mixes) {
        for (int len : lengths) {
            for (int round = 0; round < 20; ++round) {
                QByteArray text(len, '\0');
                for (char& c : text) {
                    const bool high = int(rng() % 100) < mix.highPercent;
                    const unsigned r = rng() % 8;
                    // One in eight high bytes is 0xA1 and one in eight is 0xFF, the rest fall in
                    // 0xA1..0xFF. Low bytes likewise favour the boundary values 0xA0 and 0x80 over
                    // 0x00..0x7F.
                    unsigned b = high ? (r == 0 ? 0xA1u : r == 1 ? 0xFFu : 0xA1u + rng() % 95) : (r == 0 ? 0xA0u : r == 1 ? 0x80u : rng() % 0x80);
                    c = char(b);
                }
                QVERIFY(check(text, mix.what));
            }
        }
    }
}

// The UTF-16 decoding reads a table built once from the system converter; the UTF-8 decoding runs the
// converter itself. Both must agree on every pair of bytes (valid, invalid, cut off) and on mixed texts.
void PinyinCoreTest::decodingTableMatchesConverter() {
    // Both results are compared as QString, so they must decode to the same characters, including
    // every '?'.
    auto same = [](const std::string& gbk) { return QString::fromStdU16String(pindrel_gbk_to_utf16(gbk)) == QString::fromUtf8(pindrel_gbk_to_utf8(gbk)); };
    // Each lead byte is tested alone (cut off), with every trail byte, and between ASCII letters.
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        QVERIFY2(same(std::string(1, char(lead))), qPrintable(QString::number(lead, 16)));
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            const std::string two{char(lead), char(trail)};
            if (!same(two) || !same("a" + two + "b")) QFAIL(qPrintable(QStringLiteral("%1 %2").arg(lead, 0, 16).arg(trail, 0, 16)));
        }
    }
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::string text(rng() % 60, '\0');
        // About one byte in three is ASCII and the rest are 0x80..0xFF, so many sequences are
        // invalid or cut off.
        for (char& c : text) c = char(rng() % 3 == 0 ? rng() % 0x80 : 0x80 + rng() % 0x80);
        QVERIFY(same(text));
    }
    // A known-good decoding, so the two functions cannot agree on a wrong answer unnoticed.
    QCOMPARE(QString::fromStdU16String(pindrel_gbk_to_utf16("A\xD6\xD0\xB9\xFA")), QStringLiteral("A中国"));
}

// Every cell of the level-2 block: the letters add up to the known per-letter counts, and exactly the
// 42 radicals come back unchanged.
void PinyinCoreTest::level2LetterCountsAndRadicals() {
    std::map<char, int> counts;
    int unchanged = 0;
    // 32 lead bytes times 94 trail bytes gives 3008 cells, and the expected counts below sum to
    // 2966, leaving exactly the 42 radicals.
    for (unsigned lead = 0xD8; lead <= 0xF7; ++lead) {
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            const QByteArray in = pair(lead * 256 + trail);
            const QByteArray out = convert(in);
            if (out == in) {
                ++unchanged;
            } else {
                // A changed pair must become exactly one lower-case letter.
                QCOMPARE(out.size(), 1);
                QVERIFY(out[0] >= 'a' && out[0] <= 'z');
                ++counts[out[0]];
            }
        }
    }
    QCOMPARE(unchanged, 42);
    const std::map<char, int> expected = {{'a', 36},  {'b', 131}, {'c', 190}, {'d', 140}, {'e', 26},  {'f', 79},  {'g', 141}, {'h', 145},
                                          {'j', 227}, {'k', 97},  {'l', 224}, {'m', 131}, {'n', 78},  {'o', 6},   {'p', 99},  {'q', 161},
                                          {'r', 41},  {'s', 179}, {'t', 107}, {'w', 81},  {'x', 169}, {'y', 262}, {'z', 216}};
    // The map comparison also fails if a letter missing from the expected counts ever appears.
    QCOMPARE(counts, expected);
}

void PinyinCoreTest::utf8Wrapper_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("zhongguo") << QStringLiteral("中国") << QStringLiteral("zg");
    QTest::newRow("address") << QStringLiteral("北京市 Road 5号") << QStringLiteral("bjs Road 5h");
    QTest::newRow("goods name") << QStringLiteral("螺丝钉M6×20") << QStringLiteral("lsdM6×20");
    QTest::newRow("level 2") << QStringLiteral("亍齄") << QStringLiteral("cz");
    QTest::newRow("radical and punctuation") << QStringLiteral("丨，。") << QStringLiteral("丨，。");
    // The euro sign encodes to one byte at or below 0xA0, so it is copied and decodes back.
    QTest::newRow("euro is one GBK byte") << QStringLiteral("€5") << QStringLiteral("€5");
    // The emoji has no GBK form, so it is kept and separates 中 ('z') from 国 ('g').
    QTest::newRow("not in GBK kept") << QStringLiteral("中😀国") << QStringLiteral("z😀g");
    QTest::newRow("not in GBK only") << QStringLiteral("😀") << QStringLiteral("😀");
    // 仭 is 0x81A1: its second byte pairs with the lead byte of 中 (0xA1D6 stays), the last byte is
    // dropped; the stray 0xD6 does not decode and becomes '?'.
    QTest::newRow("low lead byte swallows next") << QStringLiteral("仭中") << QStringLiteral("仭?");
}

void PinyinCoreTest::utf8Wrapper() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const QByteArray in = input.toUtf8();
    // The view carries an explicit size, so it does not depend on a terminating null.
    const std::string out = pindrel_initials_utf8(std::string_view(in.constData(), static_cast<size_t>(in.size())));
    QCOMPARE(QString::fromStdString(out), expected);
}

void PinyinCoreTest::utf8WrapperFromSeveralThreads() {
    // toStdString yields UTF-8, the encoding the wrapper takes and returns.
    const std::string in = QStringLiteral("上海浦东新区 ABC 仓库😀一号").toStdString();
    const std::string expected = QStringLiteral("shpdxq ABC ck😀yh").toStdString();
    std::vector<std::thread> threads;
    // Each thread writes only its own counter, so no locking is needed, and the counters are read
    // only after every join.
    std::vector<int> bad(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (pindrel_initials_utf8(in) != expected) ++bad[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int b : bad) QCOMPARE(b, 0);
}

// Builds the test runner without an application object, which these tests do not need.
QTEST_APPLESS_MAIN(PinyinCoreTest)
#include "tst_pinyin_core.moc"
