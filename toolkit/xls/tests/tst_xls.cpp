// Workbooks written by the BIFF writer and the grid export, read back with FreeXL; the bare record
// stream checked byte by byte where the record layout matters. The .xlsx workbooks are read back
// with a small zip and XML reader (XlsxRead.h).
#include "ClientDataSet.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FileAsk.h"
#include "GridExport.h"
#include "MsgBox.h"
#include "XlsWriter.h"
#include "XlsxRead.h"
#include "XlsxWriter.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QtEndian>

#include <QDir>

#include <cmath>
#include <functional>

#include <freexl.h>

using namespace belq;
using namespace belq::xls;

namespace {

// One cell as FreeXL reported it. `type` holds a FreeXL cell type, and only the member that
// matches it is filled. A cell whose read fails keeps FREEXL_CELL_NULL, the same as a blank cell.
struct Cell {
    int type = FREEXL_CELL_NULL;
    QString text;
    double number = 0;
    qint64 integer = 0;
};

// Reads the first sheet; empty optional on any FreeXL error.
struct Book {
    // Set only once every requested row has been read. Any failure in opening, selecting the first
    // sheet or reading its dimensions returns the Book with `ok` still false.
    bool ok = false;
    QString sheetName;
    // The sheet's full dimensions as FreeXL gives them. They are kept even when `maxRows` limits
    // how many rows end up in `cells`.
    unsigned rows = 0;
    unsigned short cols = 0;
    // Indexed [row][column]. It holds min(rows, maxRows) rows, and each row has all `cols` cells,
    // so any index below those bounds is valid.
    std::vector<std::vector<Cell>> cells;
};

// Reads worksheet 0 only. `maxRows` bounds how many rows are copied into `cells`, and a value of 0
// reads just the name and dimensions. The handle is closed on every path after a successful open.
Book readBook(const QString& path, unsigned maxRows = 100000) {
    Book b;
    const void* h = nullptr;
    // A failed open leaves no handle, so this is the only early return that skips freexl_close.
    if (freexl_open(QFile::encodeName(path).constData(), &h) != FREEXL_OK) return b;
    const char* name = nullptr;
    if (freexl_get_worksheet_name(h, 0, &name) == FREEXL_OK && name) b.sheetName = QString::fromUtf8(name);
    // The handle is open by now, so it must be closed before giving up on a sheet that cannot be
    // selected or measured.
    if (freexl_select_active_worksheet(h, 0) != FREEXL_OK || freexl_worksheet_dimensions(h, &b.rows, &b.cols) != FREEXL_OK) {
        freexl_close(h);
        return b;
    }
    for (unsigned r = 0; r < b.rows && r < maxRows; ++r) {
        std::vector<Cell> row;
        for (unsigned short c = 0; c < b.cols; ++c) {
            FreeXL_CellValue v;
            Cell cell;
            if (freexl_get_cell_value(h, r, c, &v) == FREEXL_OK) {
                cell.type = v.type;
                // Texts, whether written in the cell or taken from the shared string table, come
                // back as UTF-8. Any other type, such as a blank, keeps only its type.
                if (v.type == FREEXL_CELL_INT)
                    cell.integer = v.value.int_value;
                else if (v.type == FREEXL_CELL_DOUBLE)
                    cell.number = v.value.double_value;
                else if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT)
                    cell.text = QString::fromUtf8(v.value.text_value);
            }
            // Failed and blank cells are pushed as well, so column indexes stay aligned with the
            // sheet's columns.
            row.push_back(cell);
        }
        b.cells.push_back(row);
    }
    freexl_close(h);
    b.ok = true;
    return b;
}

// The records of a bare stream: (id, body).
std::vector<std::pair<int, QByteArray>> records(const QByteArray& bytes) {
    // Each record starts with a 4-byte header: a little-endian 16-bit id, then a 16-bit body
    // length. For example, the header 7E 02 0A 00 gives id 0x027E and a 10-byte body.
    std::vector<std::pair<int, QByteArray>> out;
    int p = 0;
    // Stops once fewer than 4 bytes remain, so a trailing fragment shorter than a header is
    // ignored.
    while (p + 4 <= bytes.size()) {
        const int id = qFromLittleEndian<quint16>(bytes.constData() + p);
        const int len = qFromLittleEndian<quint16>(bytes.constData() + p + 2);
        // QByteArray::mid returns only the bytes that exist, so a body whose length runs past the
        // end comes back short instead of reading out of bounds.
        out.push_back({id, bytes.mid(p + 4, len)});
        p += 4 + len;
    }
    return out;
}

// The shared strings of a workbook this writer made (its stream starts right after the 512-byte
// compound header): SST and its CONTINUE records put together. `splitPair` tells whether a record
// boundary fell between the two halves of a surrogate pair.
QStringList sharedStrings(const QString& path, bool* splitPair) {
    // An unreadable file gives an empty list and leaves `*splitPair` untouched.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Dropping the first 512 bytes skips the compound file's header, so the workbook stream is
    // parsed from its first record.
    const auto recs = records(f.readAll().mid(512));
    QStringList out;
    *splitPair = false;
    size_t k = 0;
    // Walks forward to the first SST record. An EOF found after the first record marks the end of
    // the workbook globals, which means there is no shared string table.
    while (k < recs.size() && recs[k].first != 0x00FC) {
        if (recs[k].first == 0x000A && k > 0) break;  // the globals' EOF: no SST
        ++k;
    }
    // With no SST the result is an empty list.
    if (k >= recs.size() || recs[k].first != 0x00FC) return out;
    QByteArray body = recs[k].second;
    // The SST body starts with two 32-bit counts: all string uses, then unique strings. The
    // strings therefore begin at offset 8, and only the unique count drives the loop.
    int pos = 8;
    const quint32 unique = qFromLittleEndian<quint32>(body.constData() + 4);
    for (quint32 n = 0; n < unique; ++n) {
        // A string that starts exactly where a record ends begins at the first byte of the next
        // CONTINUE record, with its own header there.
        if (pos >= body.size()) {  // the next string starts a CONTINUE record
            body = recs[++k].second;
            pos = 0;
        }
        const int count = qFromLittleEndian<quint16>(body.constData() + pos);
        // Skips the 2-byte unit count and the flags byte. Every unit is then read as two bytes
        // without looking at the flags, which matches strings stored as 16-bit units.
        pos += 3;  // count, flags
        QString str;
        while (str.size() < count) {
            // A string that runs past the record's end continues in the next CONTINUE record. That
            // record starts with one flags byte again, so reading resumes at offset 1.
            if (pos >= body.size()) {
                body = recs[++k].second;
                pos = 1;  // the repeated flags byte
                // If the last unit before the boundary is a high surrogate, the boundary fell
                // inside a surrogate pair.
                if (!str.isEmpty() && str.back().isHighSurrogate()) *splitPair = true;
            }
            str += QChar(qFromLittleEndian<quint16>(body.constData() + pos));
            pos += 2;
        }
        out << str;
    }
    return out;
}

// Six fields, in the order that appendRow and the column indexes of the tests rely on: text,
// hidden text, integer, float, boolean and a second text.
QVector<FieldDef> sampleFields() {
    return {{QStringLiteral("NAME"), FieldType::String, 40}, {QStringLiteral("HIDDEN"), FieldType::String, 10},
            {QStringLiteral("QTY"), FieldType::Integer, 0},  {QStringLiteral("PRICE"), FieldType::Float, 0},
            {QStringLiteral("OK"), FieldType::Boolean, 0},   {QStringLiteral("NOTE"), FieldType::String, 20}};
}

// Appends a row of values in field order.
void appendRow(ClientDataSet& ds, const VariantList& v) {
    // Values go to fields by position. `v` must follow the field order, and fields past its end
    // stay unset in the posted record.
    ds.append();
    for (int i = 0; i < int(v.size()); ++i) ds.field(i).setValue(v[size_t(i)]);
    ds.post();
}

}  // namespace

// `dir_` lives for the whole test run. Each test writes files under its own names there, except
// where a test makes its own folder so it can check that nothing is left behind.
class TestXls : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase() { msgbox::script::begin(); }

    // Chinese text, integers (also beyond the RK range), doubles, booleans, empties and nulls; a
    // hidden middle column leaves no gap; the title row holds the title hints.
    void gridExportReadsBack() {
        ClientDataSet ds;
        ds.createDataSet(sampleFields());
        auto add = [&](const VariantList& v) { appendRow(ds, v); };
        add({QStringLiteral("螺丝刀"), QStringLiteral("x"), int32_t(-3), 12.5, true, QString()});
        add({QStringLiteral("扳手"), QStringLiteral("y"), int32_t(5), 0.25, false, QStringLiteral("备注")});
        // A record in which every field is null, read back as row 3 below.
        add({Variant(), Variant(), Variant(), Variant(), Variant(), Variant()});
        // Only NAME is set, so every other field of this record stays unset.
        ds.append();
        ds.field(0).setValue(QStringLiteral("big"));
        ds.post();
        DataSetModel model(&ds);
        DBGrid grid;
        grid.setModel(&model);
        // Listed in field order. Because HIDDEN is invisible, the remaining columns map to sheet
        // columns 0 to 4 as NAME, QTY, PRICE, OK and NOTE.
        const QStringList names{"NAME", "HIDDEN", "QTY", "PRICE", "OK", "NOTE"};
        for (const QString& n : names) {
            DBGridColumn c;
            c.fieldName = n;
            // The caption is set but never expected in the file. The assertions show that the
            // title row takes `titleHint`, and that an empty hint, as NOTE has, gives a blank
            // title cell.
            c.title = n + QStringLiteral("-caption");
            c.titleHint = n == QLatin1String("NOTE") ? QString() : QStringLiteral("标题") + n;
            c.visible = n != QLatin1String("HIDDEN");
            grid.addColumn(c);
        }
        const QString path = dir_.filePath(QStringLiteral("grid.xls"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));  // an older file is replaced, not appended to
        old.close();
        QCOMPARE(ExportGridToExcel(grid, path), ExportResult::Done);
        const Book b = readBook(path);
        QVERIFY(b.ok);
        // Six columns minus the hidden one give 5. The rows are the title row plus the four
        // records.
        QCOMPARE(b.cols, (unsigned short)5);
        QCOMPARE(b.rows, 5u);
        QCOMPARE(b.cells[0][0].text, QStringLiteral("标题NAME"));
        QCOMPARE(b.cells[0][1].text, QStringLiteral("标题QTY"));  // no gap for the hidden column
        QCOMPARE(b.cells[0][4].type, FREEXL_CELL_NULL);           // empty hint: BLANK
        QCOMPARE(b.cells[1][0].text, QStringLiteral("螺丝刀"));
        QCOMPARE(b.cells[1][1].type, FREEXL_CELL_INT);
        QCOMPARE(b.cells[1][1].integer, -3);
        QCOMPARE(b.cells[1][2].number, 12.5);
        // A true boolean is written as the text "是".
        QCOMPARE(b.cells[1][3].text, QStringLiteral("是"));
        QCOMPARE(b.cells[2][3].type, FREEXL_CELL_NULL);  // false: BLANK
        QCOMPARE(b.cells[2][4].text, QStringLiteral("备注"));
        // Row 3 is the all-null record. Its null integer and null float still come back as numbers
        // with value 0.
        QCOMPARE(b.cells[3][1].integer, 0);              // null integer: 0
        QCOMPARE(b.cells[3][2].number, 0.0);             // null float: 0
        QCOMPARE(b.cells[3][0].type, FREEXL_CELL_NULL);  // null text: BLANK
    }

    // The record layout of the bare stream: BOF and EOF bytes, RK values, NUMBER for large integers,
    // BLANK with format 23, the LABEL body length.
    void recordLayout() {
        const QString path = dir_.filePath(QStringLiteral("plain.xls"));
        BiffWriter w;
        // The plain stream has no compound file header, so `records` can parse the file from byte
        // 0.
        QVERIFY(w.open(path, QString(), FileForm::PlainStream));
        // Expected record order: BOF, the four integer cells, BLANK, LABEL, EOF. That makes the 8
        // records counted below.
        w.writeInteger(0, 0, -3);
        w.writeInteger(0, 1, 5);
        w.writeInteger(0, 2, kRkMax + 1);
        w.writeInteger(0, 3, kRkMin);
        w.writeBlank(1, 0);
        w.writeLabel(1, 1, QStringLiteral("中文abcdef"));  // 10 GBK bytes
        QVERIFY(w.commit());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes.left(12), QByteArray::fromHex("090808000000100000000000"));
        QCOMPARE(bytes.right(4), QByteArray::fromHex("0A000000"));
        const auto recs = records(bytes);
        QCOMPARE(int(recs.size()), 8);
        QCOMPARE(recs[1].first, 0x027E);
        // An RK integer sits at body offset 6, after row, column and format. It stores the integer
        // shifted left by two with the integer flag 0x02 set: -3 gives -12 | 2 = -10, and 5 gives
        // 20 | 2 = 22.
        QCOMPARE(qFromLittleEndian<qint32>(recs[1].second.constData() + 6), -10);
        QCOMPARE(qFromLittleEndian<qint32>(recs[2].second.constData() + 6), 22);
        // kRkMax + 1 is too large for an RK integer, so the cell becomes a NUMBER record holding
        // an IEEE double at offset 6.
        QCOMPARE(recs[3].first, 0x0203);  // outside the RK range
        double d;
        quint64 bits = qFromLittleEndian<quint64>(recs[3].second.constData() + 6);
        // The little-endian bits are copied into a double instead of being cast, so the compare
        // sees the exact stored value.
        memcpy(&d, &bits, 8);
        QCOMPARE(d, double(kRkMax + 1));
        QCOMPARE(recs[4].first, 0x027E);  // the lowest RK integer still fits
        QCOMPARE(recs[5].first, 0x0201);
        // The BLANK body is row, column, then the 16-bit format index at offset 4.
        QCOMPARE(qFromLittleEndian<quint16>(recs[5].second.constData() + 4), quint16(23));
        QCOMPARE(recs[6].first, 0x0204);
        // 6 bytes of row, column and format, a 2-byte length, then the 10 GBK bytes: 18 in all.
        QCOMPARE(recs[6].second.size(), 18);
    }

    // Long texts: up to 32,767 units through the shared string table, never cut or split between
    // records inside a surrogate pair; the file stays readable.
    void longTextsAndSurrogatePairs() {
        const QString smile = QStringLiteral("\U0001F600");
        struct Case {
            QString written;
            QString read;
        };
        // The 4,105 units before the emoji are chosen so that the pair lies on the first SST
        // record's edge, where a careless split would separate its halves.
        const QString straddle = QString(4105, u'z') + smile + QString(100, u'z');  // pair on the first SST record's edge
        const QString fiveK(5000, u'a');
        const std::vector<Case> cases{
            {straddle, straddle},
            {fiveK, fiveK},
            {QString(kMaxLabelChars, u'b'), QString(kMaxLabelChars, u'b')},                          // the longest LABEL
            {QString(kMaxLabelChars - 1, u'c') + smile, QString(kMaxLabelChars - 1, u'c') + smile},  // one unit over: SST
            {fiveK, fiveK},                                                                          // a repeated shared string
            {QStringLiteral("短") + smile, QStringLiteral("短") + smile},
        };
        // FreeXL reads back every cell (it reads no shared string beyond some 18,000 bytes, so the
        // texts up to the cell limit are checked in the records below).
        const QString path = dir_.filePath(QStringLiteral("long.xls"));
        BiffWriter w;
        QVERIFY(w.open(path));
        // One text per row in column 0. Row order is also the order in which new shared strings
        // enter the table.
        for (size_t i = 0; i < cases.size(); ++i) w.writeLabel(int(i), 0, cases[i].written);
        // An integer after the texts, in column 1, so the sheet has cases.size() + 1 rows and the
        // file stays readable after the long strings.
        w.writeInteger(int(cases.size()), 1, 7);
        QVERIFY(w.commit());
        const Book b = readBook(path);
        QVERIFY(b.ok);
        QCOMPARE(b.rows, unsigned(cases.size() + 1));
        // Lengths are compared first, so a cut or padded text fails with a small message before
        // the full, very long texts are compared.
        for (size_t i = 0; i < cases.size(); ++i) QCOMPARE(b.cells[i][0].text.size(), cases[i].read.size());
        for (size_t i = 0; i < cases.size(); ++i) QCOMPARE(b.cells[i][0].text, cases[i].read);
        QCOMPARE(b.cells[cases.size()][1].integer, 7);
        // Starting at true proves that sharedStrings resets the flag and really found no split.
        bool splitPair = true;
        // Only texts longer than kMaxLabelChars, or needing the surrogate pair at that length, go
        // into the table. The repeated fiveK appears once, and the short "短" text and the longest
        // plain LABEL stay out of it.
        QCOMPARE(sharedStrings(path, &splitPair), (QStringList{straddle, fiveK, cases[3].read}));
        QVERIFY(!splitPair);

        // Up to the cell limit: whole, each once, cut only at the limit and never inside a pair.
        const std::vector<Case> longer{
            {QString(40000, QChar(0x4E2D)), QString(kMaxCellChars, QChar(0x4E2D))},
            {QString(kMaxCellChars - 1, u'y') + smile, QString(kMaxCellChars - 1, u'y')},  // the cut drops the whole pair
            {QString(9000, u'x') + smile + QString(9000, u'x'), QString(9000, u'x') + smile + QString(9000, u'x')},
            {QString(kMaxLabelChars - 1, u'd') + smile + QStringLiteral("e"), QString(kMaxLabelChars - 1, u'd') + smile + QStringLiteral("e")},
        };
        const QString path2 = dir_.filePath(QStringLiteral("longer.xls"));
        // The same writer is opened again after its commit and writes a second, separate workbook.
        QVERIFY(w.open(path2));
        for (size_t i = 0; i < longer.size(); ++i) w.writeLabel(int(i), 0, longer[i].written);
        QVERIFY(w.commit());
        QStringList expected;
        for (const Case& c : longer) expected << c.read;
        QCOMPARE(sharedStrings(path2, &splitPair), expected);
        QVERIFY(!splitPair);
        // No stray temporary file beside the workbooks.
        QCOMPARE(QDir(dir_.path()).entryList(QStringList{QStringLiteral(".xls-sheet-*")}, QDir::Files | QDir::Hidden).size(), 0);
        // cellText limits a text to the given number of UTF-16 units. "ab" plus the pair is 4
        // units, so a limit of 3 drops both halves of the pair and a limit of 4 keeps it.
        QCOMPARE(cellText(QStringLiteral("ab") + smile, 3), QStringLiteral("ab"));
        QCOMPARE(cellText(QStringLiteral("ab") + smile, 4), QStringLiteral("ab") + smile);
    }

    // An empty data set gives the title row alone; a cancelled or failing export leaves no file.
    void emptyCancelledAndFailed() {
        ClientDataSet ds;
        ds.createDataSet(sampleFields());
        // One column: the title "名称" over the NAME field.
        const std::vector<ExportColumn> cols{{QStringLiteral("名称"), QStringLiteral("NAME")}};
        const QString path = dir_.filePath(QStringLiteral("empty.xls"));
        // Arguments after the path: sheet name, progress callback (none here) and error text
        // output (not wanted).
        QCOMPARE(exportDataSet(ds, cols, path, QStringLiteral("库存提示清单"), {}, nullptr), ExportResult::Done);
        Book b = readBook(path);
        QVERIFY(b.ok);
        QCOMPARE(b.sheetName, QStringLiteral("库存提示清单"));
        QCOMPARE(b.rows, 1u);
        QCOMPARE(b.cells[0][0].text, QStringLiteral("名称"));

        // Ten records give the progress callback enough calls to reach the cancelling one.
        for (int i = 0; i < 10; ++i) {
            ds.append();
            ds.field(0).setValue(QString::number(i));
            ds.post();
        }
        const QString cancelled = dir_.filePath(QStringLiteral("cancelled.xls"));
        // The cancelled export targets a path that already holds a workbook, so the check below
        // also proves that an older file is removed.
        QFile::copy(path, cancelled);
        int steps = 0;
        // The callback returns true on calls 1 to 4 and false on the 5th, which cancels the export
        // in the middle of the rows.
        QCOMPARE(exportDataSet(
                     ds, cols, cancelled, QString(), [&](int, int, const QString&) { return ++steps < 5; }, nullptr),
                 ExportResult::Cancelled);
        QVERIFY(!QFile::exists(cancelled));
        QString error;
        const QString bad = dir_.filePath(QStringLiteral("bad.xls"));
        // An unknown field fails the export before any file is kept, and the error text names the
        // field.
        QCOMPARE(exportDataSet(ds, {{QStringLiteral("x"), QStringLiteral("NO_FIELD")}}, bad, QString(), {}, &error), ExportResult::Failed);
        QVERIFY(error.contains(QStringLiteral("NO_FIELD")));
        QVERIFY(!QFile::exists(bad));
        QCOMPARE(exportDataSet(ds, cols, dir_.filePath(QStringLiteral("no/such/dir/x.xls")), QString(), {}, &error), ExportResult::Failed);
    }

    // The export window: Escape while the export runs cancels it like "取 消" (the window does not
    // just hide while the export goes on); either way nothing stays on disk.
    void exportWindowCancel() {
        ClientDataSet ds;
        ds.createDataSet({{QStringLiteral("N"), FieldType::Integer, 0}});
        DataPacket p;
        p.fields = ds.fields();
        // 20,000 rows keep the export running long enough for the timer to reach the window while
        // progress is still under way.
        for (int i = 0; i < 20000; ++i) p.rows.push_back(VariantList{int32_t(i)});
        QVERIFY(ds.loadPacket(p));
        DataSetModel model(&ds);
        DBGrid grid;
        grid.setModel(&model);
        DBGridColumn c;
        c.fieldName = QStringLiteral("N");
        c.titleHint = QStringLiteral("序号");
        grid.addColumn(c);
        for (const bool escape : {true, false}) {
            const QString path = dir_.filePath(escape ? QStringLiteral("escape.xls") : QStringLiteral("button.xls"));
            bool asked = false;
            QTimer driver;
            driver.setInterval(1);
            // Polls every millisecond. It does nothing until the export window exists and its
            // progress bar has reached 10, and `asked` makes it act only once. It can fire only
            // while the export lets events run.
            connect(&driver, &QTimer::timeout, this, [&] {
                TExcelExportForm* f = CurrentExcelExport();
                if (asked || !f || f->progress->value() < 10) return;
                asked = true;  // both only set the cancel flag: no box can open here
                if (escape)
                    QTest::keyClick(f, Qt::Key_Escape);
                else
                    f->cancelButton->click();
            });
            driver.start();
            QCOMPARE(ExportGridToExcel(grid, path), ExportResult::Cancelled);
            driver.stop();
            QVERIFY(asked);
            QVERIFY(!QFile::exists(path));
            // After either way of cancelling, the window no longer exists.
            QVERIFY(!CurrentExcelExport());
        }
    }

    // 70,000 records: the title row and rows 1 to 65,535.
    void rowCap() {
        ClientDataSet ds;
        ds.createDataSet({{QStringLiteral("N"), FieldType::Integer, 0}});
        DataPacket p;
        p.fields = ds.fields();
        // Record i holds i + 1, so the data in sheet row r has value r.
        for (int i = 0; i < 70000; ++i) p.rows.push_back(VariantList{int32_t(i + 1)});
        QVERIFY(ds.loadPacket(p));
        const QString path = dir_.filePath(QStringLiteral("cap.xls"));
        int lastTotal = 0;
        QCOMPARE(exportDataSet(
                     ds, {{QStringLiteral("N"), QStringLiteral("N")}}, path, QString(),
                     [&](int, int total, const QString&) {
                         // Keeps the last total the export reported. The expected 70,004 is larger
                         // than the 65,535 rows written, so the row cap does not shrink the total
                         // the callback sees.
                         lastTotal = total;
                         return true;
                     },
                     nullptr),
                 ExportResult::Done);
        QCOMPARE(lastTotal, 70004);
        // maxRows 0 reads only the dimensions and copies no cells.
        const Book b = readBook(path, 0);
        QVERIFY(b.ok);
        // The title row plus 65,535 data rows. The records past that are not written.
        QCOMPARE(b.rows, 65536u);
        const void* h = nullptr;
        QCOMPARE(freexl_open(QFile::encodeName(path).constData(), &h), FREEXL_OK);
        QCOMPARE(freexl_select_active_worksheet(h, 0), FREEXL_OK);
        FreeXL_CellValue v;
        // The last row allowed holds record 65,534, whose value is 65,535.
        QCOMPARE(freexl_get_cell_value(h, 65535, 0, &v), FREEXL_OK);
        QCOMPARE(v.value.int_value, 65535);
        freexl_close(h);
    }

    // A workbook beyond 7 MB needs the extra FAT index sectors of the compound file; it still reads back.
    void largeWorkbook() {
        const QString path = dir_.filePath(QStringLiteral("large.xls"));
        BiffWriter w;
        QVERIFY(w.open(path, QStringLiteral("货品")));
        // Rows 0 to kMaxDataRows inclusive, 10 distinct labels each, so the file grows past the
        // size checked below.
        for (int r = 0; r <= kMaxDataRows; ++r)
            for (int c = 0; c < 10; ++c) w.writeLabel(r, c, QStringLiteral("货品名称%1-%2").arg(r).arg(c));
        QVERIFY(w.commit());
        // 109 × 128 × 512 = 7,135,232 bytes is the most that the header's own list of FAT sectors
        // can map. A larger file needs the extra index sectors.
        QVERIFY(QFileInfo(path).size() > 109 * 128 * 512);
        const void* h = nullptr;
        QCOMPARE(freexl_open(QFile::encodeName(path).constData(), &h), FREEXL_OK);
        QCOMPARE(freexl_select_active_worksheet(h, 0), FREEXL_OK);
        FreeXL_CellValue v;
        QCOMPARE(freexl_get_cell_value(h, kMaxDataRows, 9, &v), FREEXL_OK);
        QCOMPARE(QString::fromUtf8(v.value.text_value), QStringLiteral("货品名称65535-9"));
        freexl_close(h);
    }

    // The .xlsx writer read back: texts with XML specials, Chinese, control characters, lone surrogate
    // halves, a pair at the cell limit and the format's own escape pattern; integers and doubles; blanks.
    void xlsxCellsReadBack() {
        const QString smile = QStringLiteral("\U0001F600");
        struct Case {
            QString written;
            QString read;  // empty: a blank cell
        };
        // The literal "&amp;" must come back as the five characters written, which shows that the
        // writer escapes it instead of passing it through.
        const QString specials = QStringLiteral("a & b < c > d \" e ' f &amp;");
        // BEL, NUL, ESC and U+FFFE are not allowed in XML 1.0. They are dropped, and only the
        // spaces and letters between them remain.
        const QString controls = QStringLiteral("bell") + QChar(7) + QStringLiteral(" nul") + QChar(0) + QStringLiteral(" esc") + QChar(0x1B) + QChar(0xFFFE);
        // A high half and a low half that are not next to each other pair with nothing, so both
        // are dropped.
        const QString lone = QStringLiteral("lone") + QChar(0xD800) + QStringLiteral("half") + QChar(0xDC00) + QStringLiteral("!");
        const std::vector<Case> texts{
            {specials, specials},
            {QStringLiteral("螺丝刀 M6×20 规格"), QStringLiteral("螺丝刀 M6×20 规格")},
            {QStringLiteral("tab\tline\nreturn\r\nend"), QStringLiteral("tab\tline\nreturn\r\nend")},
            {QStringLiteral("  spaces  "), QStringLiteral("  spaces  ")},
            {controls, QStringLiteral("bell nul esc")},
            {lone, QStringLiteral("lonehalf!")},
            {QStringLiteral("_x0041_ and _X005f_ and _x12_"), QStringLiteral("_x0041_ and _X005f_ and _x12_")},
            {QString(kMaxCellChars - 1, u'y') + smile, QString(kMaxCellChars - 1, u'y')},  // the cut drops the whole pair
            {QString(kMaxCellChars - 2, u'y') + smile, QString(kMaxCellChars - 2, u'y') + smile},
            {QString(40000, QChar(0x4E2D)), QString(kMaxCellChars, QChar(0x4E2D))},
            {QStringLiteral("短") + smile, QStringLiteral("短") + smile},
            {QString(QChar(1)), QString()},
            {QString(), QString()},
        };
        // `write` puts one kind of number into a cell. `value` is the exact <v> text expected
        // back.
        struct Number {
            std::function<void(XlsxWriter&, int, int)> write;
            QString value;  // as the cell holds it; empty: a blank cell
        };
        // INT64_MIN must come out with all its digits. 1/3 appears with the shortest digits that
        // round-trip. A NaN or an infinity leaves the cell blank, as a blank does.
        const std::vector<Number> numbers{
            {[](XlsxWriter& w, int r, int c) { w.writeInteger(r, c, 0); }, QStringLiteral("0")},
            {[](XlsxWriter& w, int r, int c) { w.writeInteger(r, c, -3); }, QStringLiteral("-3")},
            {[](XlsxWriter& w, int r, int c) { w.writeInteger(r, c, kRkMax + 1); }, QStringLiteral("536870912")},
            {[](XlsxWriter& w, int r, int c) { w.writeInteger(r, c, INT64_MIN); }, QStringLiteral("-9223372036854775808")},
            {[](XlsxWriter& w, int r, int c) { w.writeNumber(r, c, 12.5); }, QStringLiteral("12.5")},
            {[](XlsxWriter& w, int r, int c) { w.writeNumber(r, c, -0.1); }, QStringLiteral("-0.1")},
            {[](XlsxWriter& w, int r, int c) { w.writeNumber(r, c, 1.0 / 3); }, QStringLiteral("0.3333333333333333")},
            {[](XlsxWriter& w, int r, int c) { w.writeNumber(r, c, 1e300); }, QStringLiteral("1e+300")},
            {[](XlsxWriter& w, int r, int c) { w.writeNumber(r, c, 123456789012.0); }, QStringLiteral("123456789012")},
            {[](XlsxWriter& w, int r, int c) { w.writeNumber(r, c, std::nan("")); }, QString()},
            {[](XlsxWriter& w, int r, int c) { w.writeNumber(r, c, -HUGE_VAL); }, QString()},
            {[](XlsxWriter& w, int r, int c) { w.writeBlank(r, c); }, QString()},
        };
        const QString path = dir_.filePath(QStringLiteral("cells.xlsx"));
        XlsxWriter w;
        QVERIFY(w.open(path, QStringLiteral("货品")));
        // 13 texts and 12 numbers, so the last row has a text but no number.
        const int rows = int(std::max(texts.size(), numbers.size()));
        for (int r = 0; r < rows; ++r) {
            if (r < int(texts.size())) w.writeLabel(r, 0, texts[size_t(r)].written);
            // Column 27 is AB, which makes the cell references take two letters.
            if (r < int(numbers.size())) numbers[size_t(r)].write(w, r, 27);  // column AB
        }
        QVERIFY2(w.commit(), qPrintable(w.errorText()));
        const xlsxread::Book b = xlsxread::read(path);
        QVERIFY2(b.ok, qPrintable(b.error));
        // [Content_Types].xml must be the zip's first entry. The other parts are only required to
        // be present.
        QCOMPARE(b.entries.value(0), QStringLiteral("[Content_Types].xml"));
        for (const char* part : {"_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/worksheets/sheet1.xml"})
            QVERIFY2(b.entries.contains(QString::fromLatin1(part)), part);
        QCOMPARE(b.sheetName, QStringLiteral("货品"));
        for (size_t i = 0; i < texts.size(); ++i) {
            QCOMPARE(b.has(int(i), 0), !texts[i].read.isEmpty());
            // Every non-blank text cell is an inline string, not a shared string.
            if (!texts[i].read.isEmpty()) QCOMPARE(b.cells.at({int(i), 0}).type, QStringLiteral("inlineStr"));
            QCOMPARE(b.text(int(i), 0), texts[i].read);
        }
        for (size_t i = 0; i < numbers.size(); ++i) {
            QCOMPARE(b.has(int(i), 27), !numbers[i].value.isEmpty());
            QCOMPARE(b.value(int(i), 27), numbers[i].value);
        }
        // The shortest text form of 1/3 parses back to the same double.
        QCOMPARE(b.value(6, 27).toDouble(), 1.0 / 3);  // the shortest text still reads back exactly
        QCOMPARE(XlsxWriter::cellRef(0, 0), QByteArray("A1"));
        QCOMPARE(XlsxWriter::cellRef(9, 27), QByteArray("AB10"));
        // The last cell of a sheet: the last row and column XFD.
        QCOMPARE(XlsxWriter::cellRef(1048575, kMaxXlsxColumns - 1), QByteArray("XFD1048576"));
    }

    // Sheet names follow the spreadsheet rules in both formats.
    void sheetNames() {
        const QString smile = QStringLiteral("\U0001F600");
        const std::vector<std::pair<QString, QString>> cases{
            {QStringLiteral("库存报警"), QStringLiteral("库存报警")},
            {QStringLiteral("销售毛利单据明细(按货品\\客户)"), QStringLiteral("销售毛利单据明细(按货品_客户)")},
            {QStringLiteral("a[b]:c*d?e/f"), QStringLiteral("a_b__c_d_e_f")},
            {QStringLiteral("R&D <\"x\">"), QStringLiteral("R&D <\"x\">")},
            {QString(40, u'n'), QString(31, u'n')},
            {QString(30, u'p') + smile, QString(30, u'p')},
            {QStringLiteral("'引号'"), QStringLiteral("_引号_")},
            {QString(), QStringLiteral("Sheet1")},
            {QString(QChar(1)) + QChar(2), QStringLiteral("Sheet1")},
        };
        for (size_t i = 0; i < cases.size(); ++i) {
            const QString xlsx = dir_.filePath(QStringLiteral("name%1.xlsx").arg(i));
            const QString xls = dir_.filePath(QStringLiteral("name%1.xls").arg(i));
            for (const QString& path : {xlsx, xls}) {
                // writerFor picks the .xlsx or BIFF writer by the path's extension, so both
                // formats get the same name.
                std::unique_ptr<SheetWriter> w = writerFor(path);
                QVERIFY(w->open(path, cases[i].first));
                w->writeInteger(0, 0, 1);
                QVERIFY(w->commit());
            }
            const xlsxread::Book b = xlsxread::read(xlsx);
            QVERIFY2(b.ok, qPrintable(b.error));
            QCOMPARE(b.sheetName, cases[i].second);
            // The BIFF file's sheet name is read with FreeXL and must match the .xlsx result.
            QCOMPARE(readBook(xls).sheetName, cases[i].second);
        }
    }

    // The export picks the writer by the file's extension; the grid window writes .xlsx the same way,
    // into the sheet it is given.
    void exportPicksWriterByExtension() {
        ClientDataSet ds;
        ds.createDataSet(sampleFields());
        auto add = [&](const VariantList& v) { appendRow(ds, v); };
        add({QStringLiteral("螺丝刀<M6>"), QStringLiteral("x"), int32_t(-3), 12.5, true, QString()});
        add({Variant(), Variant(), Variant(), Variant(), false, QStringLiteral("备注")});
        const std::vector<ExportColumn> cols{{QStringLiteral("名称"), QStringLiteral("NAME")},
                                             {QStringLiteral("数量"), QStringLiteral("QTY")},
                                             {QStringLiteral("单价"), QStringLiteral("PRICE")},
                                             {QStringLiteral("是否"), QStringLiteral("OK")},
                                             {QString(), QStringLiteral("NOTE")}};
        // The first four bytes tell the zip form apart from the compound file form. An upper-case
        // .XLSX still gives a zip, and a name without an extension gives the .xls form.
        const std::vector<std::pair<QString, QByteArray>> files{{QStringLiteral("pick.xlsx"), QByteArray("PK\x03\x04", 4)},
                                                                {QStringLiteral("PICK2.XLSX"), QByteArray("PK\x03\x04", 4)},
                                                                {QStringLiteral("pick.xls"), QByteArray::fromHex("D0CF11E0")},
                                                                {QStringLiteral("pick"), QByteArray::fromHex("D0CF11E0")}};
        for (const auto& [name, magic] : files) {
            const QString path = dir_.filePath(name);
            QString error;
            QCOMPARE(exportDataSet(ds, cols, path, QStringLiteral("货品"), {}, &error), ExportResult::Done);
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.read(4), magic);
        }
        const xlsxread::Book b = xlsxread::read(dir_.filePath(QStringLiteral("pick.xlsx")));
        QVERIFY2(b.ok, qPrintable(b.error));
        // The title row and the two records.
        QCOMPARE(b.rows, 3);
        QCOMPARE(b.text(0, 0), QStringLiteral("名称"));
        // The NOTE column has an empty title, so its title cell is blank.
        QVERIFY(!b.has(0, 4));  // empty title: blank
        QCOMPARE(b.text(1, 0), QStringLiteral("螺丝刀<M6>"));
        QCOMPARE(b.value(1, 1), QStringLiteral("-3"));
        QCOMPARE(b.value(1, 2), QStringLiteral("12.5"));
        QCOMPARE(b.text(1, 3), QStringLiteral("是"));
        QVERIFY(!b.has(1, 4));
        QVERIFY(!b.has(2, 0));                         // null text: blank
        // As in the .xls export, a null integer and a null float are written as 0, not left blank.
        QCOMPARE(b.value(2, 1), QStringLiteral("0"));  // null integer: 0
        QCOMPARE(b.value(2, 2), QStringLiteral("0"));
        QVERIFY(!b.has(2, 3));  // false: blank
        QCOMPARE(b.text(2, 4), QStringLiteral("备注"));

        DataSetModel model(&ds);
        DBGrid grid;
        grid.setModel(&model);
        for (const QString& n : {QStringLiteral("NAME"), QStringLiteral("QTY")}) {
            DBGridColumn c;
            c.fieldName = n;
            c.titleHint = QStringLiteral("标题") + n;
            grid.addColumn(c);
        }
        const QString path = dir_.filePath(QStringLiteral("window.xlsx"));
        // The third argument names the sheet that the grid window writes into.
        QCOMPARE(ExportGridToExcel(grid, path, QStringLiteral("窗口")), ExportResult::Done);
        const xlsxread::Book g = xlsxread::read(path);
        QVERIFY2(g.ok, qPrintable(g.error));
        QCOMPARE(g.sheetName, QStringLiteral("窗口"));
        QCOMPARE(g.text(0, 1), QStringLiteral("标题QTY"));
        QCOMPARE(g.value(1, 1), QStringLiteral("-3"));
    }

    // A cancelled or failing .xlsx export leaves nothing in the folder: no workbook (an older one is
    // gone too), no temporary sheet, no half-written zip.
    void xlsxCancelAndFailLeaveNothing() {
        // A separate folder, so that `empty` sees only what this test leaves behind.
        QTemporaryDir folder;
        ClientDataSet ds;
        ds.createDataSet(sampleFields());
        for (int i = 0; i < 10; ++i) {
            ds.append();
            ds.field(0).setValue(QString::number(i));
            ds.post();
        }
        const std::vector<ExportColumn> cols{{QStringLiteral("名称"), QStringLiteral("NAME")}};
        const QString path = folder.filePath(QStringLiteral("out.xlsx"));
        // Lists hidden entries and folders as well, so a leftover temporary sheet or half-written
        // zip would show up.
        auto empty = [&] { return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
        // Cancels at the first progress call and at later ones, so cancelling at different points
        // of the export is covered.
        for (const int stopAt : {1, 2, 5, 12}) {
            // An older workbook is put back before each run. Cancelling must remove it as well.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older");
            old.close();
            int steps = 0;
            QCOMPARE(exportDataSet(
                         ds, cols, path, QString(), [&](int, int, const QString&) { return ++steps < stopAt; }, nullptr),
                     ExportResult::Cancelled);
            QCOMPARE(empty(), QStringList());
        }
        QString error;
        QCOMPARE(exportDataSet(ds, {{QStringLiteral("x"), QStringLiteral("NO_FIELD")}}, path, QString(), {}, &error), ExportResult::Failed);
        QCOMPARE(exportDataSet(ds, cols, folder.filePath(QStringLiteral("no/such/x.xlsx")), QString(), {}, &error), ExportResult::Failed);
        QVERIFY(!error.isEmpty());
        {
            XlsxWriter w;  // cells out of order fail the commit
            QVERIFY(w.open(path));
            // Row 1 and then row 0 goes back, so the commit fails and sets an error text.
            w.writeInteger(1, 0, 1);
            w.writeInteger(0, 0, 2);
            QVERIFY(!w.commit());
            QVERIFY(!w.errorText().isEmpty());
        }
        {
            // Destroyed without commit(), so the destructor discards the temporary sheet and
            // writes no workbook.
            XlsxWriter w;  // dropped without a commit
            QVERIFY(w.open(path));
            w.writeInteger(0, 0, 1);
        }
        QCOMPARE(empty(), QStringList());
    }

    // An .xlsx holds the title row and 1,048,575 data rows.
    void xlsxRowCap() {
        ClientDataSet ds;
        ds.createDataSet({{QStringLiteral("N"), FieldType::Integer, 0}});
        {
            DataPacket p;
            p.fields = ds.fields();
            // Two more records than the data rows allowed, so the cap must drop the extra ones.
            const int n = kMaxXlsxDataRows + 2;
            p.rows.reserve(size_t(n));
            for (int i = 0; i < n; ++i) p.rows.push_back(VariantList{int32_t(i + 1)});
            QVERIFY(ds.loadPacket(std::move(p)));
        }
        const QString path = dir_.filePath(QStringLiteral("cap.xlsx"));
        QCOMPARE(exportDataSet(ds, {{QStringLiteral("N"), QStringLiteral("N")}}, path, QString(), {}, nullptr), ExportResult::Done);
        // keepRows 2 keeps only the title row and the first data row in `cells`, but every row is
        // still counted and `last` is still set.
        const xlsxread::Book b = xlsxread::read(path, 2);
        QVERIFY2(b.ok, qPrintable(b.error));
        // The title row plus kMaxXlsxDataRows data rows. The last one holds record 1,048,574,
        // whose value is 1,048,575.
        QCOMPARE(b.rows, 1048576);
        QCOMPARE(b.value(1, 0), QStringLiteral("1"));
        QCOMPARE(b.last.value, QStringLiteral("1048575"));
    }

    // The save dialog: a name typed without an extension takes the one of the filter chosen.
    void saveDialogTakesTheFilterExtension() {
        // Qt's own dialog is needed so that its combo box and name field can be found by object
        // name.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        for (const bool second : {false, true}) {
            QTimer driver;
            driver.setInterval(1);
            connect(&driver, &QTimer::timeout, this, [&] {
                auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!d) return;
                // The timer stops first, so the dialog is driven only once.
                driver.stop();
                auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // If the widgets are not found, the dialog is rejected, and the file name compare
                // below then fails.
                if (!types || !name) return d->reject();
                // Moves the type combo from the first filter (.xls) to the second (.xlsx), as a
                // keyboard user would.
                if (second) QTest::keyClick(types, Qt::Key_Down);  // as the user picks it
                name->setText(dir_.filePath(QStringLiteral("typed")));
                QMetaObject::invokeMethod(d, "accept");
            });
            driver.start();
            // The filter is pairs of "label|pattern"; "xls" is the default extension. The typed
            // name has no extension, so the chosen filter supplies it.
            const QString file = fileask::askSave(QStringLiteral(".xls|*.xls|.xlsx|*.xlsx"), QStringLiteral("xls"), QString());
            QCOMPARE(QFileInfo(file).fileName(), second ? QStringLiteral("typed.xlsx") : QStringLiteral("typed.xls"));
        }
    }

    void estimateFormat() {
        // Only the text form is checked: seconds with one decimal place, including an estimate of
        // zero.
        QCOMPARE(estimateText(1000, 2, 9), QStringLiteral("预计剩余时间: 4.0 秒。"));
        QCOMPARE(estimateText(0, 1, 0), QStringLiteral("预计剩余时间: 0.0 秒。"));
    }

    // The file dialog is Qt's own, and its list names types and dates in the client's words.
    void fileDialogSpeaksTheClientsWords() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // One file and one subfolder, so the list has exactly two rows with two different type
        // texts.
        QFile f(dir.filePath(QStringLiteral("货品.xls")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QFileDialog dlg;
        fileask::prepare(dlg, fileask::Request{false, QStringLiteral("Excel(*.xls)|*.xls"), {}, {}});
        QVERIFY(dlg.testOption(QFileDialog::DontUseNativeDialog));
        dlg.setDirectory(dir.path());
        dlg.show();
        QAbstractProxyModel* list = dlg.proxyModel();
        QVERIFY(list);
        auto* files = qobject_cast<QFileSystemModel*>(list->sourceModel());
        QVERIFY(files);
        const QModelIndex root = list->mapFromSource(files->index(dir.path()));
        // QFileSystemModel fills its rows asynchronously, so the count is retried until it reaches
        // 2.
        QTRY_COMPARE(list->rowCount(root), 2);
        QStringList types, dates;
        for (int r = 0; r < 2; ++r) {
            // Columns 2 and 3 of QFileSystemModel are the type and the date modified.
            types << list->index(r, 2, root).data().toString();
            dates << list->index(r, 3, root).data().toString();
        }
        // Sorted because the order of the file and the folder in the list is not fixed.
        types.sort();
        QCOMPARE(types, (QStringList{QStringLiteral("XLS 文件"), QStringLiteral("文件夹")}));
        // Both entries were made just now, so each date starts with today's date in the yyyy-MM-dd
        // form.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        for (const QString& d : dates) QVERIFY2(d.startsWith(today), qPrintable(d));
        // The detail list shows the type, the date and their titles whole.
        dlg.setViewMode(QFileDialog::Detail);
        auto* details = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(details && details->isVisible());
        // A cell's text keeps the view's margin on either side.
        const int cellMargin = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
        for (int c : {2, 3}) {
            // The widest of the column title and each cell text plus its margins. The section must
            // be strictly wider than that.
            int widest = details->header()->fontMetrics().horizontalAdvance(list->headerData(c, Qt::Horizontal).toString());
            for (int r = 0; r < 2; ++r)
                widest = std::max(widest, details->fontMetrics().horizontalAdvance(list->index(r, c, root).data().toString()) + cellMargin);
            QVERIFY2(details->header()->sectionSize(c) > widest,
                     qPrintable(QStringLiteral("column %1: %2 px for %3 px").arg(c).arg(details->header()->sectionSize(c)).arg(widest)));
        }
        // The list shows every column within its width: the date is not cut at its right edge.
        QTRY_VERIFY2(details->header()->length() <= details->viewport()->width(),
                     qPrintable(QStringLiteral("%1 px of columns in %2 px").arg(details->header()->length()).arg(details->viewport()->width())));
        dlg.hide();
    }
};

QTEST_MAIN(TestXls)
#include "tst_xls.moc"
