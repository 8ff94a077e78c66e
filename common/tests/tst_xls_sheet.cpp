// The .xls sheet reader on workbooks whose shared strings include zero-length texts (fixtures made by
// data/make_empty_texts.py): every sheet is listed and such a text reads as an empty cell, in a small
// workbook and in one whose strings span many records; a file that is no workbook is refused with a text
// that says so.
#include "XlsSheet.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace belq;

namespace {

QString fixture(const char* name) { return qEnvironmentVariable("BELQ_SOURCE_DIR") + QStringLiteral("/common/tests/data/") + QString::fromLatin1(name); }

// A row as "sheet row: cell|cell|..." with "<null>" for an empty cell.
QString rowText(const xls::SheetRow& r) {
    QStringList cells;
    for (const QString& c : r.cells) cells << (c.isNull() ? QStringLiteral("<null>") : c);
    return QStringLiteral("%1: %2").arg(r.sheetRow).arg(cells.join(u'|'));
}

}  // namespace

class XlsSheetTest : public QObject {
    Q_OBJECT

private slots:
    // The same workbook with its stream padded to a whole sector, and unpadded in the mini stream.
    void emptyTextsReadAsEmptyCells_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("stream") << fixture("empty_texts_small.xls");
        QTest::newRow("mini stream") << fixture("empty_texts_mini.xls");
    }
    void emptyTextsReadAsEmptyCells() {
        QFETCH(QString, path);
        QStringList names;
        QString error;
        QVERIFY2(xls::listSheets(path, &names, &error), qPrintable(error));
        QCOMPARE(names, (QStringList{QStringLiteral("往来单位信息"), QStringLiteral("第二页")}));
        xls::SheetTable t;
        QVERIFY2(xls::readSheet(path, QStringLiteral("往来单位信息"), &t, &error), qPrintable(error));
        QCOMPARE(t.header, (QStringList{QStringLiteral("单位编码"), QStringLiteral("往来单位"), QStringLiteral("联系人"), QStringLiteral("电话")}));
        QStringList rows;
        for (const xls::SheetRow& r : t.rows) rows << rowText(r);
        // Row 3 holds empty texts only: no data row.
        QCOMPARE(rows, (QStringList{QStringLiteral("2: W01|甲公司|<null>|1234"), QStringLiteral("4: W02|<null>|李四|<null>")}));
        QVERIFY2(xls::readSheet(path, QStringLiteral("第二页"), &t, &error), qPrintable(error));
        QCOMPARE(t.header, QStringList{QStringLiteral("说明")});
        QVERIFY(t.rows.empty());
    }

    void emptyTextsAmongManyStrings() {
        xls::SheetTable t;
        QString error;
        QVERIFY2(xls::readSheet(fixture("empty_texts_large.xls"), QStringLiteral("货品资料基本信息"), &t, &error), qPrintable(error));
        QCOMPARE(t.header, (QStringList{QStringLiteral("货品编码"), QStringLiteral("货品名称")}));
        QCOMPARE(int(t.rows.size()), 500);
        for (int r = 1; r <= 500; ++r) {
            const xls::SheetRow& row = t.rows[size_t(r - 1)];
            const QString name = r % 7 == 0 ? QString() : QStringLiteral("货品%1").arg(r) + QString(r % 40, u'长');
            QCOMPARE(rowText(row), rowText({r + 1, {QStringLiteral("G%1").arg(r, 4, 10, QLatin1Char('0')), name}}));
        }
    }

    // What is no .xls workbook (a text, a truncated workbook) is refused, naming the file and what to do.
    void unreadableWorkbookSaysSo() {
        QTemporaryDir dir;
        QFile whole(fixture("empty_texts_small.xls"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        for (const QByteArray& content : {QByteArray("这不是EXCEL文件"), bytes.left(bytes.size() / 2)}) {
            const QString path = dir.filePath(QStringLiteral("坏的.xls"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
            f.close();
            QStringList names{QStringLiteral("x")};
            QString error;
            QVERIFY(!xls::listSheets(path, &names, &error));
            QVERIFY(names.isEmpty());
            QVERIFY2(error.startsWith(QStringLiteral("无法读取EXCEL文件“坏的.xls”")), qPrintable(error));
            xls::SheetTable t;
            QVERIFY(!xls::readSheet(path, QStringLiteral("往来单位信息"), &t, &error));
            QVERIFY2(error.startsWith(QStringLiteral("无法读取EXCEL文件“坏的.xls”")), qPrintable(error));
        }
    }
};

QTEST_GUILESS_MAIN(XlsSheetTest)
#include "tst_xls_sheet.moc"
