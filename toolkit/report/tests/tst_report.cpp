// The report engine: layouts validated on load, parameters and detail records printed to PDF (read
// back with pdftotext), the designer's edits committed and saved.
#include "Designer.h"
#include "Report.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

using namespace belq;
using namespace belq::report;

namespace {

// Runs pdftotext with -layout and writes to stdout ("-"), so a printed row's cells stay on one
// line separated by spaces; if the process does not finish within 30 seconds, the text is empty
// and the caller's checks fail instead of hanging.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A version 1 layout: three header items and one footer item, so the designer lists four items;
// QTY names two decimals, but as a version 1 figure column it is read as -1 and prints as stored.
const char* kLayout = R"({"format": "belq-report", "version": 1,
 "header": {"height": 20, "items": [
   {"type": "text", "text": "{{表头公司名}} 销售单", "x": 0, "y": 0, "w": 190, "h": 8, "fontSize": 14, "bold": true, "align": "center"},
   {"type": "text", "text": "单号：{{BILLCODE}}", "x": 0, "y": 10, "w": 90, "h": 6},
   {"type": "line", "x": 0, "y": 18, "w": 190, "h": 0}]},
 "detail": {"rowHeight": 7, "columns": [
   {"field": "GOODNAME", "title": "货品名称", "width": 80},
   {"field": "QTY", "title": "数量", "width": 30, "align": "right", "decimals": 2, "sum": true}]},
 "footer": {"height": 10, "items": [{"type": "text", "text": "第{{#PAGE}}页 共{{#PAGES}}页", "x": 0, "y": 2, "w": 60, "h": 6}]}})";

}  // namespace

class TestReport : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // Row i holds the name 货品i and the quantity i, so the QTY total over n rows is n(n+1)/2, for
    // example 1830 for 60 rows.
    void fill(ClientDataSet& ds, int rows) {
        ds.createDataSet({{QStringLiteral("GOODNAME"), FieldType::String, 40}, {QStringLiteral("QTY"), FieldType::Float, 0}});
        for (int i = 1; i <= rows; ++i) {
            ds.append();
            ds.field(0).setValue(QStringLiteral("货品%1").arg(i));
            ds.field(1).setValue(double(i));
            ds.post();
        }
    }

private slots:
    // Each row is a damaged input and a fragment that the load message must contain, so every kind
    // of refusal is told apart.
    void damagedLayoutsGiveMessages_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("part");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("文件为空");
        // The explicit length of 14 keeps the embedded NUL bytes in the array instead of ending
        // the string at the first one.
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe garbage", 14) << QStringLiteral("不是有效的格式文件");
        // The first 200 bytes cut kLayout in the middle of its JSON, so the parser sees an
        // unfinished document.
        QTest::newRow("truncated") << QByteArray(kLayout).left(200) << QStringLiteral("不是有效的格式文件");
        QTest::newRow("other format") << QByteArray(R"({"format": "x", "version": 1})") << QStringLiteral("不是报表格式文件");
        // Any key the format does not know is refused, whatever its value holds.
        QTest::newRow("script key") << QByteArray(R"({"format": "belq-report", "version": 1, "script": "rm -rf /"})") << QStringLiteral("未知的键");
        QTest::newRow("item kind") << QByteArray(R"({"format": "belq-report", "version": 1, "header": {"items": [{"type": "script"}]}})")
                                   << QStringLiteral("未知的项目类型");
        // A width of 1e300 is outside the size bounds, and the message names the offending key.
        QTest::newRow("huge width") << QByteArray(R"({"format": "belq-report", "version": 1, "detail": {"columns": [{"field": "A", "width": 1e300}]}})")
                                    << QStringLiteral("width");
        QTest::newRow("bad align") << QByteArray(R"({"format": "belq-report", "version": 1, "detail": {"columns": [{"field": "A", "align": 3}]}})")
                                   << QStringLiteral("align");
    }
    // The bytes go through a file so that loadFromFile's path is covered; a failed load must give
    // the invalidLayoutText prefix and leave an empty layout.
    void damagedLayoutsGiveMessages() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, part);
        const QString path = dir_.filePath(QStringLiteral("bad.grf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        Report r;
        QVERIFY(!r.loadFromFile(path));
        QVERIFY2(r.loadError().startsWith(QStringLiteral("报表格式文件无效：")), qPrintable(r.loadError()));
        QVERIFY2(r.loadError().contains(part), qPrintable(r.loadError()));
        QVERIFY(r.layout().columns.empty());
        // An empty report still prints (a blank page) without crashing.
        QVERIFY(r.printToPdf(dir_.filePath(QStringLiteral("blank.pdf"))));
    }

    // The test needs pdftotext to read the PDF back, so it is skipped where pdftotext is missing.
    void printsParametersLinesAndTotals() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext is not installed");
        Report r;
        QVERIFY2(r.loadFromBytes(kLayout), qPrintable(r.loadError()));
        // Only {{NAME}} references are listed, in the order the layout uses them; the {{#PAGE}}
        // and {{#PAGES}} page fields are not parameters.
        QCOMPARE(r.parameterNames(), (QStringList{QStringLiteral("表头公司名"), QStringLiteral("BILLCODE")}));
        ClientDataSet ds;
        // At 7 mm a row, 60 rows take 420 mm, more than the 277 mm an A4 page has inside its
        // margins.
        fill(ds, 60);  // more than a page
        r.setDetailDataSet(&ds);
        // Parameters are set in the initialize handler, which runs before every print; using r as
        // the context ends the connection when r is destroyed.
        connect(&r, &Report::initialize, &r, [&r] {
            r.setParameter(QStringLiteral("表头公司名"), QStringLiteral("百川商贸"));
            r.setParameter(QStringLiteral("BILLCODE"), QStringLiteral("XSKD-20261214-0001"));
        });
        const QString pdf = dir_.filePath(QStringLiteral("bill.pdf"));
        QVERIFY(r.printToPdf(pdf));
        QVERIFY(r.lastPageCount() >= 2);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("百川商贸 销售单")), qPrintable(text.left(500)));
        QVERIFY(text.contains(QStringLiteral("XSKD-20261214-0001")));
        // The trailing space or newline keeps 货品10 through 货品19 from satisfying the check for the
        // first row.
        QVERIFY(text.contains(QStringLiteral("货品1 ")) || text.contains(QStringLiteral("货品1\n")));
        QVERIFY(text.contains(QStringLiteral("货品60")));
        // The total of 1..60: a quantity prints as the grids show it, as stored, whatever decimals the
        // layout names.
        QVERIFY2(text.contains(QStringLiteral("1830")) && !text.contains(QStringLiteral("1830.00")), qPrintable(text.right(300)));
        // The footer's {{#PAGES}} must equal the count that render reports.
        QVERIFY(text.contains(QStringLiteral("共%1页").arg(r.lastPageCount())));
    }

    // The interactive paths: the printer dialog answers through the hook; a cancelled dialog prints
    // nothing; the preview renders its pages.
    void printDialogAndPreview() {
        Report r;
        QVERIFY(r.loadFromBytes(kLayout));
        const QString pdf = dir_.filePath(QStringLiteral("dialog.pdf"));
        // The hook stands in for the dialog: it points the printer at a PDF file and confirms, so
        // print renders into that file.
        Report::setPrintDialogHook([&](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        QVERIFY(r.print());
        QVERIFY(QFile(pdf).size() > 0);
        // A hook that answers false acts as a cancelled dialog, and print must return false.
        Report::setPrintDialogHook([](QPrinter&) { return false; });
        QVERIFY(!r.print());
        // The hooks are static, so they are cleared here to keep them from reaching other tests.
        Report::setPrintDialogHook({});
        bool shown = false;
        // This hook runs instead of exec: it shows the dialog and processes events so the preview
        // can render, then closes it.
        Report::setPreviewHook([&](QPrintPreviewDialog& d) {
            shown = true;
            d.show();
            QCoreApplication::processEvents();
            d.close();
        });
        r.preview();
        QVERIFY(shown);
        // The page count comes from the render that the preview triggered.
        QVERIFY(r.lastPageCount() >= 1);
        Report::setPreviewHook({});
    }

    // The designer shows the layout, commits edits and the saved file loads again with them.
    void designerRoundTrip() {
        Report r;
        QVERIFY(r.loadFromBytes(kLayout));
        Designer d;
        d.bind(&r);
        // Four rows: three header items and one footer item of kLayout.
        QCOMPARE(d.items->rowCount(), 4);
        QCOMPARE(d.columns->rowCount(), 2);
        bool saved = false;
        // The handler commits the designer's edits into the report's layout before saving, so the
        // saved file holds them.
        connect(&d, &Designer::saveRequested, &d, [&] {
            d.commit();
            saved = r.saveToFile(dir_.filePath(QStringLiteral("d.grf")));
        });
        // Adds a second footer item, checked at 318, whose {{MAKER}} must then appear among the
        // parameter names.
        d.appendItem(QStringLiteral("表尾"), QStringLiteral("文字"), QStringLiteral("制单人：{{MAKER}}"), 100, 2, 60, 6);
        d.appendColumn(QStringLiteral("PRICE"), QStringLiteral("单价"), 25, QStringLiteral("right"), 2);
        // Column 1 of the columns table is the title; the first column is renamed and checked
        // after reloading.
        d.columns->item(0, 1)->setText(QStringLiteral("品名"));
        d.rowHeight->setValue(8);
        QTest::mouseClick(d.save, Qt::LeftButton);
        QVERIFY(saved);
        Report again;
        QVERIFY2(again.loadFromFile(dir_.filePath(QStringLiteral("d.grf"))), qPrintable(again.loadError()));
        // The two columns of kLayout plus the appended PRICE column.
        QCOMPARE(again.layout().columns.size(), size_t(3));
        QCOMPARE(again.layout().columns[0].title, QStringLiteral("品名"));
        QCOMPARE(again.layout().rowHeight, 8.0);
        QCOMPARE(again.layout().footer.items.size(), size_t(2));
        QVERIFY(again.parameterNames().contains(QStringLiteral("MAKER")));

        // Whatever the designer's fields let through still loads: its largest values too.
        for (QDoubleSpinBox* s : {d.headerHeight, d.footerHeight, d.rowHeight}) s->setValue(s->maximum());
        saved = false;
        QTest::mouseClick(d.save, Qt::LeftButton);
        QVERIFY(saved);
        QVERIFY2(again.loadFromFile(dir_.filePath(QStringLiteral("d.grf"))), qPrintable(again.loadError()));
    }

    // The 小数位 a column is given in the designer is how its figures print, in the lines and in the
    // total; -1 prints a figure as the grids show it. A layout of the first version printed every
    // figure in its kind's form whatever its decimals: it still does, and its designer shows -1 there.
    void designerDecimalsPrint_data() {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QStringList>("printed");  // the price, the amount of the line, the amount total
        // With -1 the price prints as stored, while the amounts print in their kind's form: 84.54,
        // and the total 84.54+1.005=85.545 as 85.55.
        QTest::newRow("as the grids show it") << -1 << QStringList{"12.0771", "84.54", "85.55"};
        QTest::newRow("two places") << 2 << QStringList{"12.08", "84.54", "85.55"};
        // Three places pad 84.54 to 84.540 and keep the total 85.545 exactly.
        QTest::newRow("three places") << 3 << QStringList{"12.077", "84.540", "85.545"};
        // Zero places round half away from zero: 12.0771→12, 84.54→85, 85.545→86.
        QTest::newRow("whole numbers") << 0 << QStringList{"12", "85", "86"};
    }
    void designerDecimalsPrint() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext is not installed");
        QFETCH(int, decimals);
        QFETCH(QStringList, printed);
        // A base layout as the first version wrote them: every figure column named two places.
        const QByteArray first = R"({"format": "belq-report", "version": 1, "detail": {"columns": [
            {"field": "GoodName", "title": "货品名称", "width": 60},
            {"field": "NUMBER", "title": "数量", "width": 20, "align": "right", "decimals": 2, "sum": true},
            {"field": "UNITPRICE", "title": "单价", "width": 30, "align": "right", "decimals": 2},
            {"field": "SUMMONEY", "title": "金额", "width": 30, "align": "right", "decimals": 2, "sum": true}]}})";
        ClientDataSet ds;
        ds.createDataSet({{QStringLiteral("GoodName"), FieldType::String, 40},
                          {QStringLiteral("NUMBER"), FieldType::Float, 0},
                          {QStringLiteral("UNITPRICE"), FieldType::Float, 0},
                          {QStringLiteral("SUMMONEY"), FieldType::Float, 0}});
        // The quantities 7 and 1 total 8; the second row's 1.005 makes the amount total 85.545, a
        // half at the third place.
        for (const auto& [name, n, p, m] : {std::tuple{"黄铜阀门", 7.0, 12.0771, 84.54}, std::tuple{"铜垫片", 1.0, 1.005, 1.005}}) {
            ds.append();
            ds.field(0).setValue(QString::fromUtf8(name));
            ds.field(1).setValue(n);
            ds.field(2).setValue(p);
            ds.field(3).setValue(m);
            ds.post();
        }
        // Prints to the same PDF each time and returns the first text line containing what, with
        // its spaces collapsed; it returns an empty text if printing fails or no line matches.
        const auto printedLine = [&](Report& r, const QString& what) {
            r.setDetailDataSet(&ds);
            const QString pdf = dir_.filePath(QStringLiteral("decimals.pdf"));
            if (!r.printToPdf(pdf)) return QString();
            for (const QString& l : pdfText(pdf).split(QLatin1Char('\n')))
                if (l.contains(what)) return l.simplified();
            return QString();
        };
        Report r;
        QVERIFY2(r.loadFromBytes(first), qPrintable(r.loadError()));
        // Before any edit the version 1 columns print as stored: the price is 12.0771 even though
        // the layout names two decimals.
        QCOMPARE(printedLine(r, QStringLiteral("黄铜阀门")), QStringLiteral("黄铜阀门 7 12.0771 84.54"));
        Designer d;
        d.bind(&r);
        // Column 4 of the columns table holds the decimals; the three figure columns in rows 1 to
        // 3 show -1, as they were read.
        for (int c = 1; c <= 3; ++c) QCOMPARE(d.columns->item(c, 4)->text(), QStringLiteral("-1"));
        // Only UNITPRICE and SUMMONEY are changed; NUMBER stays at -1, so the quantities print as
        // 7 and 8.
        d.columns->item(2, 4)->setText(QString::number(decimals));
        d.columns->item(3, 4)->setText(QString::number(decimals));
        d.commit();
        const QString line = QStringLiteral("黄铜阀门 7 %1 %2").arg(printed[0], printed[1]);
        QCOMPARE(printedLine(r, QStringLiteral("黄铜阀门")), line);
        QCOMPARE(printedLine(r, QStringLiteral("合计")), QStringLiteral("合计 8 %1").arg(printed[2]));
        // Saved, the layout keeps its decimals: loaded again it prints the same.
        QVERIFY(r.saveToFile(dir_.filePath(QStringLiteral("decimals.grf"))));
        Report again;
        QVERIFY2(again.loadFromFile(dir_.filePath(QStringLiteral("decimals.grf"))), qPrintable(again.loadError()));
        // After saving and loading again, the decimals keep their set value, -1 included.
        QCOMPARE(again.layout().columns[2].decimals, decimals);
        QCOMPARE(printedLine(again, QStringLiteral("黄铜阀门")), line);
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
