// The Pindrel shared library's exports, and the client's wrapper around HzToPy.
#include "pinyin/Pindrel.h"
#include "pinyin/PinyinClient.h"
#include "pinyin/pinyin_core.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QtTest>

#include <dlfcn.h>
#include <algorithm>
#include <cstdlib>

namespace {

// Takes ownership of a text answered by the library.
QString take(char16_t* text, qsizetype len = -1) {
    // A null answer becomes a marker text that no row expects, so a failed call fails the
    // comparison; only non-null answers are freed.
    if (text == nullptr) return QStringLiteral("<null>");
    QString s = len < 0 ? QString::fromUtf16(text) : QString::fromUtf16(text, len);
    // Every answer the library returns is released here with std::free once it has been copied
    // into the QString.
    std::free(text);
    return s;
}

QString hzToPy(const QByteArray& gbk) {
    // n starts at a value no row expects, so a row passes only when HzToPy writes back the length
    // of the text it returns.
    size_t n = 12345;
    // The byte count comes from the array, not from a terminating zero, so a zero byte inside the
    // input is passed along too.
    char16_t* text = HzToPy(gbk.constData(), static_cast<size_t>(gbk.size()), &n);
    // The returned length is used instead of reading to the first zero unit, which keeps the
    // embedded zero in the "embedded zero byte" row.
    return take(text, static_cast<qsizetype>(n));
}

QByteArray readSys(const QString& path) {
    QFile f(path);
    // An unreadable attribute gives an empty array, which fails each of the checks below, so that
    // interface is skipped.
    if (!f.open(QIODevice::ReadOnly)) return {};
    // trimmed drops the line break at the end of each sysfs attribute, so "6" and the 17-character
    // address compare exactly.
    return f.readAll().trimmed();
}

// Network adapters as the kernel lists them: non-loopback interfaces with a 6-byte, non-zero hardware
// address, by interface index.
QStringList expectedAdapters() {
    struct Entry {
        int ifindex;
        QString mac;
    };
    QList<Entry> entries;
    const QDir net(QStringLiteral("/sys/class/net"));
    for (const QString& name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString dir = net.filePath(name) + QLatin1Char('/');
        bool ok = false;
        // flags is read as hexadecimal; if it cannot be parsed the interface is skipped.
        const uint flags = readSys(dir + QStringLiteral("flags")).toUInt(&ok, 16);
        if (!ok || (flags & 0x8)) continue;  // loopback
        if (readSys(dir + QStringLiteral("addr_len")) != "6") continue;
        const QByteArray addr = readSys(dir + QStringLiteral("address"));
        // Six two-digit bytes with five colons make 17 characters; "aa:bb:cc:dd:ee:ff" is stored
        // as "AA-BB-CC-DD-EE-FF".
        if (addr.size() != 17 || addr == "00:00:00:00:00:00") continue;
        entries.append({readSys(dir + QStringLiteral("ifindex")).toInt(), QString::fromLatin1(addr).toUpper().replace(QLatin1Char(':'), QLatin1Char('-'))});
    }
    // Position i in the returned list is the address GetNetMac(i) must answer, so the order by
    // interface index matters.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.ifindex < b.ifindex; });
    QStringList macs;
    for (const Entry& e : entries) macs << e.mac;
    return macs;
}

}  // namespace

class PinyinLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void hzToPyExport_data();
    void hzToPyExport();
    void versionAndDescription();
    void netMac();
    void exportsOnlyTheFourFunctions();
    void clientWrapper_data();
    void clientWrapper();
};

void PinyinLibraryTest::hzToPyExport_data() {
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QString>("expected");
    // Empty input must give an empty text, which also checks that n is written as zero.
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("zhongguo") << QByteArray("\xD6\xD0\xB9\xFA") << QStringLiteral("zg");
    QTest::newRow("A zhong B") << QByteArray(
                                      "A\xD6\xD0"
                                      "B")
                               << QStringLiteral("AzB");
    // Unchanged pairs come back as their characters.
    QTest::newRow("radical and comma") << QByteArray("\xD8\xAD\xA3\xAC") << QStringLiteral("丨，");
    // A final byte with no partner is dropped instead of being paired with nothing.
    QTest::newRow("lone byte dropped") << QByteArray("\xB0\xA1\xB0") << QStringLiteral("a");
    QTest::newRow("high then low") << QByteArray("\xAA\x41") << QStringLiteral("A");
    QTest::newRow("8140 stays") << QByteArray("\x81\x40") << QStringLiteral("丂");
    // The explicit size 4 keeps the zero byte, and the expected text adds it with QChar(0) because
    // a string literal would stop there.
    QTest::newRow("embedded zero byte") << QByteArray("a\0\xD6\xD0", 4) << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("z"));
    // A byte of the result that code page 936 cannot decode becomes '?'.
    QTest::newRow("undecodable") << QByteArray("\xB0\xFF\xA0 \xAA\xA1") << QStringLiteral("b? ?");
    // Each repeat is 24 bytes, so the input is 7200 bytes, to check results far longer than the
    // short rows.
    QTest::newRow("long text") << QByteArray("Name \xD6\xD0\xB9\xFA\xA3\xAC\xD8\xAD 0123456789").repeated(300)
                               << QStringLiteral("Name zg，丨 0123456789").repeated(300);
}

void PinyinLibraryTest::hzToPyExport() {
    QFETCH(QByteArray, gbk);
    QFETCH(QString, expected);
    QCOMPARE(hzToPy(gbk), expected);
}

void PinyinLibraryTest::versionAndDescription() {
    const QString version = take(GetVersion());
    QCOMPARE(version, QStringLiteral("1.0.0.3 ~ 20050204"));
    // The size check also fails if the answer has extra characters after a zero unit.
    QCOMPARE(version.size(), 18);

    const QString description = take(GetDescription());
    QCOMPARE(description, QStringLiteral("GetDescription():widestring;\rGetVersion():widestring;\r"
                                         "GetNetMac(index:integer=0):widestring;\rHzToPy(str:string): widestring;"));
    // 124 characters in four entries joined by three carriage returns, with no line feeds.
    QCOMPARE(description.size(), 124);
    QCOMPARE(description.count(QLatin1Char('\r')), 3);
    QVERIFY(!description.contains(QLatin1Char('\n')));
}

void PinyinLibraryTest::netMac() {
    const QStringList expected = expectedAdapters();
    qInfo() << "adapters:" << expected;
    for (int i = 0; i < expected.size(); ++i) {
        const QString mac = take(GetNetMac(i));
        QCOMPARE(mac, expected[i]);
        QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$")).match(mac).hasMatch());
    }
    // value(0) gives an empty text when the list is empty, so with no adapter index 0 must answer
    // empty.
    QCOMPARE(take(GetNetMac(0)), expected.value(0));  // "" when there is no adapter
    // One past the last adapter, a negative index and INT32_MAX must all answer an empty text.
    QCOMPARE(take(GetNetMac(static_cast<int32_t>(expected.size()))), QString());
    QCOMPARE(take(GetNetMac(-1)), QString());
    QCOMPARE(take(GetNetMac(INT32_MAX)), QString());
}

void PinyinLibraryTest::exportsOnlyTheFourFunctions() {
    // RTLD_NOW resolves every symbol while loading, so an unresolved dependency fails here and
    // dlerror supplies the message.
    void* lib = dlopen(PINDREL_FILE, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(lib != nullptr, dlerror());
    for (const char* name : {"HzToPy", "GetNetMac", "GetVersion", "GetDescription"}) QVERIFY2(dlsym(lib, name) != nullptr, name);
    // Neither the C helper nor the mangled C++ name of pindrel_initials_utf8 may be visible to
    // dlsym.
    QVERIFY(dlsym(lib, "pindrel_hz_to_py") == nullptr);
    QVERIFY(dlsym(lib, "_Z21pindrel_initials_utf8St17basic_string_viewIcSt11char_traitsIcEE") == nullptr);
    dlclose(lib);
}

void PinyinLibraryTest::clientWrapper_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("zhongguo") << QStringLiteral("中国") << QStringLiteral("zg");
    QTest::newRow("company") << QStringLiteral("深圳市华强电子有限公司") << QStringLiteral("szshqdzyxgs");
    QTest::newRow("mixed") << QStringLiteral("螺丝钉M6×20（不锈钢）") << QStringLiteral("lsdM6×20（bxg）");
    QTest::newRow("level 2 and radical") << QStringLiteral("亍丨齄") << QStringLiteral("c丨z");
    QTest::newRow("not in GBK kept") << QStringLiteral("仓😀库") << QStringLiteral("c😀k");
    QTest::newRow("lone surrogate kept") << (QStringLiteral("中") + QChar(0xD800) + QStringLiteral("国"))
                                         << (QStringLiteral("z") + QChar(0xD800) + QStringLiteral("g"));
    QTest::newRow("low lead byte swallows next") << QStringLiteral("仭中") << QStringLiteral("仭?");
}

void PinyinLibraryTest::clientWrapper() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(HzToPyText(input), expected);
    // The server's UTF-8 conversion gives the same search code.
    if (!input.contains(QChar(0xD800))) QCOMPARE(QString::fromStdString(pindrel_initials_utf8(input.toStdString())), expected);
}

// The tests need no application object, so the appless main is enough.
QTEST_APPLESS_MAIN(PinyinLibraryTest)
#include "tst_pinyin_library.moc"
