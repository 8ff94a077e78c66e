// Digest, settings-side globals, data routines, component classes.
#include "ClientDataSet.h"
#include "Components.h"
#include "DataModule.h"
#include "Globals.h"
#include "MD5Text.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QTest>

using namespace belq;

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a text, its 32-digit uppercase digest and its 16-digit short form. In every
    // row the short form is the full digest from offset 8, e.g. "900150983CD24FB0…" gives
    // "3CD24FB0D6963F7D".
    void md5Text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("shortForm");
        QTest::newRow("abc") << "abc"
                             << "900150983CD24FB0D6963F7D28E17F72"
                             << "3CD24FB0D6963F7D";
        QTest::newRow("中") << QStringLiteral("中") << "6CBA308F8D5F2B49971DBB43879A078C"
                            << "8D5F2B49971DBB43";
        QTest::newRow("empty") << ""
                               << "D41D8CD98F00B204E9800998ECF8427E"
                               << "8F00B204E9800998";
    }
    void md5Text() {
        QFETCH(QString, text);
        QFETCH(QString, full);
        QFETCH(QString, shortForm);
        QCOMPARE(MD5Text(text, true), full);
        QCOMPARE(MD5Text(text, false), shortForm);
        // The one-argument call must equal the short form, so leaving out the flag acts as false.
        QCOMPARE(MD5Text(text), shortForm);
    }

    // ASCII texts of any length are plain MD5, including those spanning two or three blocks.
    void md5TextAsciiBlocks() {
        // The lengths sit on padding edges. 55 bytes plus the 0x80 byte and the 8-byte length
        // still fit one 64-byte block, but 56 do not. 119 and 120 make the same split between two
        // and three blocks, and 130 needs three.
        for (int n : {55, 56, 63, 64, 119, 120, 130}) {
            const QByteArray bytes(n, 'x');
            const QString expected = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
            QCOMPARE(MD5Text(QString::fromLatin1(bytes), true), expected);
        }
        // MD5PrepareBlocks returns 32-bit words, 16 per 64-byte block, so 56 'a's give 32 words
        // and 55 give 16.
        QCOMPARE(MD5PrepareBlocks(QString(56, QLatin1Char('a'))).size(), size_t(32));
        QCOMPARE(MD5PrepareBlocks(QString(55, QLatin1Char('a'))).size(), size_t(16));
    }

    // The feed of a two-byte character: trail byte at its own position, lead byte in the next,
    // FF up to the end of the word; following bytes are ORed over it.
    void md5FeedOfChineseText() {
        // CharCode gives the code-page value: two bytes for this Chinese character and the plain
        // code for ASCII.
        QCOMPARE(CharCode(QChar(0x4E2D)), uint16_t(0xD6D0));
        QCOMPARE(CharCode(QLatin1Char('a')), uint16_t(0x61));
        const std::vector<uint32_t> w = MD5PrepareBlocks(QStringLiteral("a中b"));
        // 'a' = 61, trail D0, lead D6 ORed with 'b' (62) = F6, FF; the closing 80 falls on the FF.
        QCOMPARE(w[0], 0xFFF6D061u);
        QCOMPARE(w[1], 0x00000000u);
        // Word 14 carries the bit length. 'a', the trail byte and the lead byte give three byte
        // positions, so 3 × 8 = 24, because 'b' was ORed into the lead position instead of taking
        // a byte of its own.
        QCOMPARE(w[14], 24u);
        // Long Chinese text spans two blocks and differs from plain MD5 of its GBK bytes.
        const QString longText = QString(60, QChar(0x4E2D));
        // Sixty two-byte characters overflow one 64-byte block, so two blocks (32 words) are
        // expected.
        QCOMPARE(MD5PrepareBlocks(longText).size(), size_t(32));
        QCOMPARE(MD5Text(longText, true).size(), 32);
        // Texts of the same length made of different characters must give different digests.
        QVERIFY(MD5Text(longText, true) != MD5Text(QString(60, QChar(0x6587)), true));
        // Characters outside the code page are digested as '?'.
        QCOMPARE(CharCode(QChar(0x0E01)), uint16_t('?'));
        // The unmappable character and a literal '?' produce the same digest.
        QCOMPARE(MD5Text(QStringLiteral("a\u0E01")), MD5Text(QStringLiteral("a?")));
    }

    void splitToStrings_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("a;;b;") << "a;;b;" << QChar(';') << false << QStringList{"a", "", "b"};
        // A null separator means comma. A trailing separator adds no final empty piece, but a
        // leading one does.
        QTest::newRow("default comma") << "5,1," << QChar(0) << false << QStringList{"5", "1"};
        QTest::newRow("leading separator") << ",x" << QChar(0) << false << QStringList{"", "x"};
        QTest::newRow("trim") << " idx ; name " << QChar(';') << true << QStringList{"idx", "name"};
        QTest::newRow("no trim") << " idx ; name " << QChar(';') << false << QStringList{" idx ", " name "};
        QTest::newRow("empty") << "" << QChar(';') << false << QStringList{};
        // A lone separator yields one empty piece, while an empty text yields none.
        QTest::newRow("only separator") << ";" << QChar(';') << false << QStringList{""};
    }
    void splitToStrings() {
        QFETCH(QString, text);
        QFETCH(QChar, sep);
        QFETCH(bool, trim);
        QFETCH(QStringList, pieces);
        // The list starts with "kept", so the test checks that pieces are appended, not replaced,
        // and that the return value counts only the added pieces.
        QStringList list{QStringLiteral("kept")};
        QCOMPARE(SplitToStrings(text, &list, sep, trim), int(pieces.size()));
        QCOMPARE(list, QStringList{QStringLiteral("kept")} + pieces);
        // With no list to fill, the count is 0 even when the text has pieces.
        QCOMPARE(SplitToStrings(text, nullptr, sep, trim), 0);
    }

    void appendDataSetRecords() {
        DataPacket src;
        // Names differ from the target only in case (IDX/idx, Name/NAME, CODE/Code), and ONLYSRC
        // has no target field at all.
        src.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0},
                      {QStringLiteral("Name"), FieldType::String, 20},
                      {QStringLiteral("CODE"), FieldType::String, 20},
                      {QStringLiteral("ONLYSRC"), FieldType::String, 20}};
        src.rows.push_back({1, QStringLiteral("甲"), QStringLiteral("A1"), QStringLiteral("s")});
        src.rows.push_back({2, QStringLiteral("乙"), Variant(), QStringLiteral("s")});
        ClientDataSet target;
        target.createDataSet(
            {{QStringLiteral("idx"), FieldType::Integer, 0}, {QStringLiteral("NAME"), FieldType::String, 20}, {QStringLiteral("Code"), FieldType::String, 20}});
        ClientDataSet closed;
        // A closed source dataset appends nothing and returns 0.
        QCOMPARE(AppendDataSetRecords(target, closed, QString()), 0);
        QCOMPARE(AppendDataPacket(target, Variant(src), QStringLiteral("idx; name")), 1);
        QCOMPARE(target.state(), DataSetState::Insert);  // the last record is left being inserted
        target.post();
        QCOMPARE(target.recordCount(), 2);
        target.first();
        // The fields named in the third argument ("idx; name") are not copied, so they stay null,
        // while CODE is copied.
        QVERIFY(target.value(QStringLiteral("IDX")).isNull());
        QVERIFY(target.value(QStringLiteral("NAME")).isNull());
        QCOMPARE(target.value(QStringLiteral("CODE")).toString(), QStringLiteral("A1"));
        target.next();
        // A null source value arrives as null.
        QVERIFY(target.value(QStringLiteral("CODE")).isNull());
    }

    void shortDates() {
        // FormatShortDate writes yyyy-MM-dd and drops any time part.
        QCOMPARE(FormatShortDate(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
        QCOMPARE(FormatShortDate(QDateTime(QDate(2024, 12, 31), QTime(23, 59))), QStringLiteral("2024-12-31"));
        // ParseShortDate trims surrounding spaces but rejects any other layout with an invalid
        // date.
        QCOMPARE(ParseShortDate(QStringLiteral(" 2024-03-05 ")), QDate(2024, 3, 5));
        QVERIFY(!ParseShortDate(QStringLiteral("05/03/2024")).isValid());
    }

    void components() {
        TMYC_Edit edit;
        // The edit is pinned at 18 pixels, with minimum and maximum equal to the height.
        QCOMPARE(edit.height(), 18);
        QCOMPARE(edit.minimumHeight(), 18);
        QCOMPARE(edit.maximumHeight(), 18);

        TMYC_DBEdit db;
        db.setToolTip(QStringLiteral("form hint"));
        db.setText(QStringLiteral("货品名称"));
        // Setting the text replaced the tooltip the form had set.
        QCOMPARE(db.toolTip(), QStringLiteral("货品名称"));
        int changes = 0;
        db.setOnChange([&] { ++changes; });
        db.setText(QStringLiteral("other"));
        // The change callback fires once for the setText that follows its registration.
        QCOMPARE(changes, 1);
        // The later text leaves the tooltip at the first text.
        QCOMPARE(db.toolTip(), QStringLiteral("货品名称"));

        TMYC_DateTimePicker picker;
        picker.setDate(QDate(2024, 1, 2));
        QCOMPARE(picker.text(), QStringLiteral("2024-01-02"));
    }

    void dataModuleGlobal() {
        // The global must be null before the module exists, point at the live instance during its
        // lifetime, and be null again after destruction.
        QVERIFY(!BelquarDataModule);
        {
            TBelquarDataModule dm;
            QCOMPARE(BelquarDataModule, &dm);
            QVERIFY(!dm.cdsLimit.active());
        }
        QVERIFY(!BelquarDataModule);
    }
};

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
