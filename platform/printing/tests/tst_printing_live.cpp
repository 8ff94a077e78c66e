// Printing, layouts, the grid editors, the reference chain and the stock-shortage list against a real
// AppServer (127.0.0.1, port 0, temporary data folder, demo company) started by the test.
#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <memory>
#include "AppClient.h"
#include "BillRelation.h"
#include "ClientDataSet.h"
#include "ColorText.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "Designer.h"
#include "Dispatcher.h"
#include "FileAsk.h"
#include "GridConfigEditor.h"
#include "GrideConfig.h"
#include "ImportLauncher.h"
#include "LiveAppServer.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "PrintStyles.h"
#include "PrintToPdf.h"
#include "PrintingSetup.h"
#include "QueryServer.h"
#include "Report.h"
#include "ShellOpen.h"
#include "SmallDialogs.h"
#include "StockShortage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <freexl.h>

using namespace belq;
using namespace belq::printing;
namespace mb = belq::msgbox;

namespace {

// Queues f for the next turn of the event loop. When the call that follows opens a modal dialog, f
// runs inside that dialog's exec, which is how these tests drive forms that block their caller.
void later(std::function<void()> f) { QTimer::singleShot(0, qApp, std::move(f)); }

// Returns an empty Variant when the query fails, so callers must check packet() before reading
// rows.
Variant query(const QString& sql) {
    Variant data;
    if (!QueryAccountSQL(sql, data)) return {};
    return data;
}

// Reads column 0 of the first row as an int, and gives -1 when the query failed or returned no
// rows.
int scalar(const QString& sql) {
    const Variant v = query(sql);
    return v.packet() && !v.packet()->rows.empty() ? v.packet()->rows.front()[0].toInt() : -1;
}

// Runs pdftotext with -layout and "-" so the text arrives on stdout with each printed line kept on
// one text line, which lets the checks below match line endings. Output not read within 30 s is
// lost, and the result is then empty.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Searches every box recorded since the last clearShown, not just the last one, so a refusal shown
// before a later success message still counts.
bool shownText(const QString& text) {
    for (const mb::ShownBox& b : mb::script::shown())
        if (b.text == text) return true;
    return false;
}

}  // namespace

// One object runs every slot, so work_ and the server's data are shared. Rows inserted or styles
// hidden by one slot stay visible to the slots declared after it unless the slot restores them.
class TestPrintingLive : public test::LiveClientTest {
    Q_OBJECT
    QTemporaryDir work_;

    // The company name carries a trailing space on purpose; the printed header is expected without
    // it. The reports folder is moved into work_ so that layout caches never touch a real folder.
    void fixture() override {
        AppClient->CompanyName = QStringLiteral("百川商贸 ");
        AppClient->CompanyPhone = QStringLiteral("010-12345678");
        Variant sets;
        // Takes DatabaseName from the first account set's row, found by field name. If the field
        // is missing the name stays empty and the QVERIFY below fails.
        if (FetchAccountSets(1, 1, sets) && sets.packet() && !sets.packet()->rows.empty()) {
            const int db = sets.packet()->fieldIndex(QStringLiteral("DatabaseName"));
            if (db >= 0) AppClient->DatabaseName = sets.packet()->rows.front()[size_t(db)].toString();
        }
        QVERIFY(!AppClient->DatabaseName.isEmpty());
        SetReportsFolder(work_.filePath(QStringLiteral("Reports")));
        QVERIFY2(scalar(QStringLiteral("SELECT count(*) FROM Report WHERE isBasic = 1")) >= 20, "base styles are not seeded");
    }
    // Resets every hook after each slot, so a slot that fails halfway cannot leave a print-dialog
    // or file-question answer behind for the next one.
    void teardown() override {
        report::Report::setPrintDialogHook({});
        fileask::setHook({});
        shell::setOpenHook({});
    }

private slots:
    // Preselection, base styles hidden not deleted, the name check including hidden styles, the
    // groups of assembly and disassembly bills, "调整样式" refused on a base style.
    void styleChooserRules() {
        // Assembly and disassembly bill types map onto their own print groups, while an ordinary
        // type such as 14 is its own group.
        QCOMPARE(PrintGroupOfBillType(208), 200);
        QCOMPARE(PrintGroupOfBillType(209), 201);
        QCOMPARE(PrintGroupOfBillType(14), 14);
        std::vector<PrintStyle> styles;
        QVERIFY(LoadPrintStyles(200, styles));
        QCOMPARE(int(styles.size()), 1);
        QCOMPARE(styles[0].name, QStringLiteral("组装单基本样式"));
        QVERIFY(LoadPrintStyles(201, styles));
        QCOMPARE(styles[0].name, QStringLiteral("拆卸单基本样式"));

        // A new style of group 14 copied from the base style: MaxRow + 1, the layout copied.
        QVERIFY(LoadPrintStyles(14, styles));
        // The base style's ID is kept because the chooser checks below identify it by ID after
        // other styles are added.
        const int base = styles[0].id;
        // The first confirm uses a name that already exists, so it only shows the refusal and the
        // dialog stays open. The second name carries a single quote, which must reach the database
        // unchanged.
        later([] {
            TAddPrintStyleForm* f = CurrentAddPrintStyle();
            f->nameEdit->setText(QStringLiteral("销售开单基本样式"));  // taken
            f->confirm();
            f->nameEdit->setText(QStringLiteral("客户's 样式"));  // a quote in the name
            f->confirm();
        });
        mb::script::clearShown();
        QVERIFY(AddPrintStyle(14));
        QVERIFY(shownText(QStringLiteral("该打印样式名称已存在！")));
        QVERIFY(LoadPrintStyles(14, styles));
        QCOMPARE(int(styles.size()), 2);
        const PrintStyle added = styles[1];
        QCOMPARE(added.name, QStringLiteral("客户's 样式"));
        // With only the base style in group 14, the copy gets the next MaxRow, 2, and is not a
        // base style.
        QCOMPARE(added.maxRow, 2);
        QVERIFY(!added.isBasic);

        // Preselect: the last default by ID; with two defaults the higher ID.
        QCOMPARE(PreselectedStyle(styles), 0);
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE Report SET isDefault = 1 WHERE ID = ") + QString::number(added.id)));
        QVERIFY(LoadPrintStyles(14, styles));
        QCOMPARE(PreselectedStyle(styles), 1);
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE Report SET isDefault = 0 WHERE GroupID = 14")));
        QVERIFY(LoadPrintStyles(14, styles));
        QCOMPARE(PreselectedStyle(styles), 0);

        // The chooser: without the print-setup right no style menu; "调整样式" refused on a base style;
        // deleting the base style hides it, deleting the other removes the row.
        later([base] {
            TPrintMainForm* f = CurrentPrintStyles();
            QVERIFY(f->styleMenuButton->isHidden());
            QCOMPARE(f->styleBox->count(), 2);
            f->styleBox->setCurrentIndex(0);
            QCOMPARE(f->chosen()->id, base);
            f->designChosen();
            f->reject();
        });
        mb::script::clearShown();
        ShowPrintStyles(14, Variant(), Variant(), false);
        QCOMPARE(mb::script::last().text, QStringLiteral("基本样式不可调整！请新增样式后调整！"));

        later([base] {
            TPrintMainForm* f = CurrentPrintStyles();
            QVERIFY(!f->styleMenuButton->isHidden());
            // The caption "打印样式" and the drop-down arrow each have their room in the button.
            QToolButton* b = f->styleMenuButton;
            // The button must be wide enough for its caption plus two indicator widths, so neither
            // the text nor the arrow is clipped.
            const int arrow = b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, b);
            QVERIFY(b->width() >= b->fontMetrics().horizontalAdvance(b->text()) + 2 * arrow);
            f->styleBox->setCurrentIndex(0);
            // Deleting the base style asks first, then hides it: it leaves the box, but its row
            // stays with isDelete = 1, as checked after the chooser closes.
            f->deleteChosen();  // the base style: hidden
            QCOMPARE(f->styleBox->count(), 1);
            f->reject();
        });
        mb::script::clearShown();
        ShowPrintStyles(14, Variant(), Variant(), true);
        QVERIFY(shownText(QStringLiteral("确定要删除\"销售开单基本样式\"吗？")));
        QVERIFY(shownText(QStringLiteral("删除完成！")));
        QCOMPARE(scalar(QStringLiteral("SELECT isDelete FROM Report WHERE ID = ") + QString::number(base)), 1);

        // The hidden base style's name still counts.
        QVERIFY(IsPrintStyleNameTaken(14, QStringLiteral("销售开单基本样式"), QStringLiteral("-1")));
        QVERIFY(!IsPrintStyleNameTaken(14, QStringLiteral("客户's 样式"), QString::number(added.id)));

        // The newest row of group 14 is the style added above. Deleting it removes the row, and
        // printing with an empty box must do nothing.
        const int other = scalar(QStringLiteral("SELECT max(ID) FROM Report WHERE GroupID = 14"));
        later([] {
            TPrintMainForm* f = CurrentPrintStyles();
            f->styleBox->setCurrentIndex(0);
            f->deleteChosen();
            QCOMPARE(f->styleBox->count(), 0);
            f->printChosen();  // nothing chosen: nothing happens
            f->reject();
        });
        ShowPrintStyles(14, Variant(), Variant(), true);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Report WHERE ID = ") + QString::number(other)), 0);
        // Restores the base style of group 14 for the slots that follow, which print sales bills
        // on it.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE Report SET isDelete = 0 WHERE ID = ") + QString::number(base)));
    }

    // Design a new style, save, upload; the cache goes away; print to PDF after the download; the
    // PDF has the bill's number and lines. A print makes the style the default in its group only,
    // and a cancelled print changes nothing.
    void layoutRoundTrip() {
        // Every PDF check reads the output through pdftotext, so without it the slot is skipped
        // rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext is not installed");
        later([] {
            TAddPrintStyleForm* f = CurrentAddPrintStyle();
            f->nameEdit->setText(QStringLiteral("带单号样式"));
            f->confirm();
        });
        QVERIFY(AddPrintStyle(2));
        // The style just added has the highest ID in group 2.
        const int id = scalar(QStringLiteral("SELECT max(ID) FROM Report WHERE GroupID = 2"));
        // The designer opens on the layout copied from the base style. The appended text item
        // carries the placeholder {{BILLNUMBER}}, which the print must fill from the header row.
        later([] {
            TReportPrintForm* w = CurrentPrintWindow();
            QVERIFY(w);
            report::Designer* d = w->designer();
            QVERIFY(d->items->rowCount() > 0);  // the copied base layout
            d->appendItem(QStringLiteral("表头"), QStringLiteral("文字"), QStringLiteral("NO.{{BILLNUMBER}}"), 120, 0, 70, 6);
            QTest::mouseClick(d->save, Qt::LeftButton);
            w->accept();
        });
        QVERIFY(RunReportStyle(Variant(), Variant(), id, QStringLiteral("Design"), false, 2));
        // Removing the cache succeeds only if the design run wrote it. Without it, the print below
        // has to download the layout, which shows that saving uploaded it.
        QVERIFY(QFile::remove(ReportCacheFile(id)));  // the server has it now

        // The bill: header and lines as the bill load returns them.
        DataPacket head;
        head.fields = {{QStringLiteral("BILLNUMBER"), FieldType::String, 50},
                       {QStringLiteral("BILLDATE"), FieldType::DateTime, 0},
                       {QStringLiteral("REMARK"), FieldType::String, 300}};
        head.rows.push_back(VariantList{QStringLiteral("CGKD-20261214-0007"), Variant(QDate(2026, 12, 14)), QStringLiteral("加急")});
        DataPacket lines;
        lines.fields = {{QStringLiteral("SNO"), FieldType::Integer, 0},       {QStringLiteral("GoodCode"), FieldType::String, 50},
                        {QStringLiteral("GoodName"), FieldType::String, 100}, {QStringLiteral("NUMBER"), FieldType::Float, 0},
                        {QStringLiteral("UNITPRICE"), FieldType::Float, 0},   {QStringLiteral("CalMoney"), FieldType::Float, 0}};
        // The line amounts 15 and 40 make the 55.00 total checked in the PDF.
        lines.rows.push_back(VariantList{int32_t(1), QStringLiteral("G001"), QStringLiteral("不锈钢螺丝"), 10.0, 1.5, 15.0});
        lines.rows.push_back(VariantList{int32_t(2), QStringLiteral("G002"), QStringLiteral("六角扳手"), 2.0, 20.0, 40.0});

        // Other groups keep their default; a cancelled print changes nothing.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE Report SET isDefault = 1 WHERE GroupID = 1")));
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE Report SET isDefault = 0 WHERE ID = ") + QString::number(id)));
        // The hook answers the print dialog with a cancel. RunReportStyle returns false and the
        // style must not become the default.
        report::Report::setPrintDialogHook([](QPrinter&) { return false; });
        QVERIFY(!RunReportStyle(Variant(head), Variant(lines), id, QStringLiteral("Print"), false, 2));
        QCOMPARE(scalar(QStringLiteral("SELECT isDefault FROM Report WHERE ID = ") + QString::number(id)), 0);

        const QString pdf = work_.filePath(QStringLiteral("bill.pdf"));
        auto toPdf = std::make_unique<test::PrintToPdf>(pdf);
        QVERIFY(RunReportStyle(Variant(head), Variant(lines), id, QStringLiteral("Print"), false, 2));
        // The PDF is read only after the redirect object is destroyed.
        toPdf.reset();
        QCOMPARE(scalar(QStringLiteral("SELECT isDefault FROM Report WHERE ID = ") + QString::number(id)), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Report WHERE GroupID = 2 AND isDefault = 1")), 1);
        QVERIFY(scalar(QStringLiteral("SELECT count(*) FROM Report WHERE GroupID = 1 AND isDefault = 1")) >= 1);
        const QString text = pdfText(pdf);
        // The bill number must appear twice: through the placeholder item added in the designer
        // and through the base layout's own number line.
        QVERIFY2(text.contains(QStringLiteral("NO.CGKD-20261214-0007")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("单据编号：CGKD-20261214-0007")));
        QVERIFY(text.contains(QStringLiteral("不锈钢螺丝")));
        QVERIFY(text.contains(QStringLiteral("六角扳手")));
        QVERIFY(text.contains(QStringLiteral("55.00")));     // the total
        QVERIFY(text.contains(QStringLiteral("百川商贸")));  // the own company, trimmed
        QVERIFY(text.contains(QStringLiteral("2026-12-14")));

        // Export and import through the chooser: the messages only after the step succeeded.
        const QString exported = work_.filePath(QStringLiteral("exported.grf"));
        // Save questions get the export path and open questions get an empty name, the same as a
        // cancel.
        fileask::setHook([exported](const fileask::Request& r) { return r.save ? exported : QString(); });
        later([id] {
            TPrintMainForm* f = CurrentPrintStyles();
            f->styleBox->setCurrentIndex(f->styleBox->findData(id));
            f->exportChosen();
            f->reject();
        });
        ShowPrintStyles(2, Variant(), Variant(), true);
        fileask::setHook({});
        QCOMPARE(mb::script::last().text, QStringLiteral("导出完成！"));
        report::Report check;
        // The exported file must load again as a layout, not only exist.
        QVERIFY(check.loadFromFile(exported));
    }

    // A report group without any style prints through the base style it gets on its first print: a
    // table of every detail field under the date range; a second print adds no other style.
    void reportGroupGetsItsBaseStyle() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext is not installed");
        // Group 4242 has no seeded styles, as the count below confirms before anything prints.
        const int group = 4242;
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Report WHERE GroupID = 4242")), 0);
        DataPacket head;
        head.fields = {{QStringLiteral("begindate"), FieldType::String, 12}, {QStringLiteral("enddate"), FieldType::String, 12}};
        head.rows.push_back(VariantList{QStringLiteral("2026-12-01"), QStringLiteral("2026-12-14")});
        DataPacket rows;
        rows.fields = {{QStringLiteral("往来单位"), FieldType::String, 50},
                       {QStringLiteral("金额"), FieldType::Float, 0},
                       {QStringLiteral("笔数"), FieldType::Integer, 0}};
        rows.rows.push_back(VariantList{QStringLiteral("宏远原料厂"), 1234.5, int32_t(3)});
        rows.rows.push_back(VariantList{QStringLiteral("金丰化工"), 20.0, int32_t(1)});
        const QString pdf = work_.filePath(QStringLiteral("report.pdf"));
        auto toPdf = std::make_unique<test::PrintToPdf>(pdf);
        // Both rounds must find exactly one style. The first print creates the group's base style
        // and the second reuses it, so one base row remains.
        for (int round = 0; round < 2; ++round) {
            later([] {
                TPrintMainForm* f = CurrentPrintStyles();
                QVERIFY(f);
                QCOMPARE(f->styleBox->count(), 1);
                f->printChosen();
                f->reject();
            });
            PrintReportGroup(group, Variant(head), Variant(rows), false);
        }
        toPdf.reset();
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Report WHERE GroupID = 4242 AND isBasic = 1")), 1);
        const QString text = pdfText(pdf);
        // The headers come from the field names, floats print with two decimals (1234.5 as
        // "1234.50"), the date range comes from the head row, and the page footer must be there.
        for (const char* expected : {"往来单位", "金额", "笔数", "宏远原料厂", "1234.50", "金丰化工", "20.00", "2026-12-01", "2026-12-14", "第1页"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + QStringLiteral(" in ") + text));
        report::Layout layout;
        QString why;
        // The group base layout must also parse on its own, with the parser's reason shown when it
        // does not.
        QVERIFY2(report::Layout::parse(GroupBaseLayout(), &layout, &why), qPrintable(why));
    }

    // Rename: a name another style has is refused (also when that style is hidden), the new name is
    // stored with its quote intact, and the question comes back until cancelled.
    void renameStyle() {
        later([] {
            TAddPrintStyleForm* f = CurrentAddPrintStyle();
            f->nameEdit->setText(QStringLiteral("待改名"));
            f->confirm();
        });
        QVERIFY(AddPrintStyle(15));
        const int id = scalar(QStringLiteral("SELECT max(ID) FROM Report WHERE GroupID = 15"));
        // Hiding group 15's base style makes the first answer below collide with a hidden style,
        // which must still be refused.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE Report SET isDelete = 1 WHERE GroupID = 15 AND isBasic = 1")));
        // The answers are a taken name, a name with a quote, and an empty entry. The empty entry,
        // and any question beyond the list, is cancelled with btn2.
        const QStringList answers{QStringLiteral("销售订单基本样式"), QStringLiteral("O'Brien 样式"), QString()};
        int step = 0;
        QStringList proposed;
        // The rename question opens again after each answer inside renameChosen, so a single
        // later() call cannot answer them all. This timer polls every 10 ms and answers whichever
        // input form is visible.
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, this, [&] {
            TInputEditForm* f = CurrentInputEditForm();
            if (!f || !f->isVisible()) return;
            // Records the text each question proposes: the current name first, and after the
            // accepted rename the new name (index 2).
            proposed << f->edt1->text();
            if (step >= answers.size() || answers[step].isEmpty()) {
                ++step;
                f->btn2->click();
                return;
            }
            f->edt1->setText(answers[step++]);
            f->btn1->click();
        });
        driver.start();
        later([id] {
            TPrintMainForm* c = CurrentPrintStyles();
            c->styleBox->setCurrentIndex(c->styleBox->findData(id));
            c->renameChosen();
            QCOMPARE(c->styleBox->currentText(), QStringLiteral("O'Brien 样式"));
            c->reject();
        });
        mb::script::clearShown();
        ShowPrintStyles(15, Variant(), Variant(), true);
        // Stopped only after the chooser closed, so no question is left unanswered.
        driver.stop();
        QVERIFY(shownText(QStringLiteral("该打印样式名称已存在！")));
        QCOMPARE(proposed.value(0), QStringLiteral("待改名"));
        QCOMPARE(proposed.value(2), QStringLiteral("O'Brien 样式"));
        const Variant v = query(QStringLiteral("SELECT ReportName FROM Report WHERE ID = ") + QString::number(id));
        QCOMPARE(v.packet()->rows.front()[0].toString(), QStringLiteral("O'Brien 样式"));
        // Unhides group 15's styles for the slots that follow.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE Report SET isDelete = 0 WHERE GroupID = 15")));
    }

    // The report header: the own company's print data trimmed, the dates of condition row 1.
    void printHeader() {
        DataPacket cond;
        cond.fields = {{QStringLiteral("ID"), FieldType::Integer, 0},
                       {QStringLiteral("QueryVal1"), FieldType::String, 20},
                       {QStringLiteral("QueryVal2"), FieldType::String, 20}};
        cond.rows.push_back(VariantList{int32_t(2), QStringLiteral("x"), QStringLiteral("y")});
        // The dates come from the condition row whose ID is 1, not from the first row (ID 2),
        // whose values would be "x" and "y".
        cond.rows.push_back(VariantList{int32_t(1), QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31")});
        const Variant h = BuildPrintHeader(Variant(cond));
        const DataPacket* p = h.packet();
        QVERIFY(p);
        QCOMPARE(p->fields.size(), 6);
        QCOMPARE(p->fields[0].name, QStringLiteral("表头公司名"));
        QCOMPARE(p->fields[4].size, 12);
        QCOMPARE(p->rows.front()[0].toString(), QStringLiteral("百川商贸"));
        QCOMPARE(p->rows.front()[4].toString(), QStringLiteral("2026-12-01"));
        QCOMPARE(p->rows.front()[5].toString(), QStringLiteral("2026-12-31"));
        // Without conditions there is still one row, with empty dates.
        const Variant empty = BuildPrintHeader(Variant());
        QCOMPARE(empty.packet()->rows.front()[4].toString(), QString());

        // The detail packet of a report: one field per grid column (hidden ones too), named by the
        // title hint, typed like the data field, rows copied in order.
        DataPacket data;
        data.fields = {{QStringLiteral("A"), FieldType::String, 30}, {QStringLiteral("B"), FieldType::Float, 0}};
        data.rows.push_back(VariantList{QStringLiteral("甲"), 1.5});
        data.rows.push_back(VariantList{QStringLiteral("乙"), 2.5});
        ClientDataSet ds;
        ds.loadPacket(data);
        DataSetModel model(&ds);
        DBGrid grid;
        grid.setModel(&model);
        // The hidden column b is added first. The detail packet must follow the grid's column
        // order, include hidden columns, take names from titleHint, and take type and size from
        // the data field (B is Float, A has size 30).
        DBGridColumn b, a;
        b.fieldName = QStringLiteral("B");
        b.titleHint = QStringLiteral("金额");
        b.visible = false;
        a.fieldName = QStringLiteral("A");
        a.titleHint = QStringLiteral("名称");
        grid.addColumn(b);
        grid.addColumn(a);
        const Variant detail = BuildPrintDataFromGrid(grid, Variant(data));
        const DataPacket* d = detail.packet();
        QCOMPARE(d->fields.size(), 2);
        QCOMPARE(d->fields[0].name, QStringLiteral("金额"));
        QCOMPARE(d->fields[0].type, FieldType::Float);
        QCOMPARE(d->fields[1].size, 30);
        QCOMPARE(d->rows.size(), size_t(2));
        // Row 1 holds B's 2.5 in field 0 and A's "乙" in field 1: the values are reordered with the
        // fields.
        QCOMPARE(d->rows[1][0].toDouble(), 2.5);
        QCOMPARE(d->rows[1][1].toString(), QStringLiteral("乙"));
    }

    // A damaged layout: refused on import with a message, and a damaged stored layout prints nothing
    // and says why.
    void damagedLayout() {
        // The highest style in group 2 is the one layoutRoundTrip added, when that slot has run
        // first.
        const int id = scalar(QStringLiteral("SELECT max(ID) FROM Report WHERE GroupID = 2"));
        const QString bad = work_.filePath(QStringLiteral("bad.grf"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A layout file that the import must refuse with the invalid-layout message, leaving the
        // stored layout unchanged.
        f.write("{\"format\": \"belq-report\", \"version\": 1, \"header\": {\"items\": [{\"type\": \"exec\"}]}}");
        f.close();
        // Every file question, open or save, gets the damaged file.
        fileask::setHook([bad](const fileask::Request&) { return bad; });
        mb::script::clearShown();
        later([id] {
            TPrintMainForm* c = CurrentPrintStyles();
            c->styleBox->setCurrentIndex(c->styleBox->findData(id));
            c->importChosen();
            c->reject();
        });
        ShowPrintStyles(2, Variant(), Variant(), true);
        fileask::setHook({});
        QVERIFY(mb::script::last().text.startsWith(QStringLiteral("报表格式文件无效：")));
        QVERIFY(!shownText(QStringLiteral("导入完成！")));

        // Stored damaged bytes reach the cache by download; the print run stops with the message.
        QDir().mkpath(ReportsFolder());
        QFile cache(ReportCacheFile(id));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        // Bytes that are not a layout are written to the cache and uploaded as the stored layout.
        // The cache is then removed so the print has to download them.
        cache.write("\x89PNG not a layout");
        cache.close();
        QVERIFY(UploadReportFile(QString::number(id)));
        QFile::remove(ReportCacheFile(id));
        bool asked = false;
        // The hook records whether the print dialog was reached. It must not be, because loading
        // the layout fails first.
        report::Report::setPrintDialogHook([&](QPrinter&) {
            asked = true;
            return false;
        });
        mb::script::clearShown();
        QVERIFY(!RunReportStyle(Variant(), Variant(), id, QStringLiteral("Print"), false, 2));
        report::Report::setPrintDialogHook({});
        QVERIFY(!asked);
        QVERIFY(mb::script::last().text.startsWith(QStringLiteral("报表格式文件无效：")));
    }

    // The designer's save refuses a layout that would not load again; the stored layout stays usable.
    void designerRefusesUnloadableLayout() {
        later([] {
            TAddPrintStyleForm* f = CurrentAddPrintStyle();
            f->nameEdit->setText(QStringLiteral("项目过多"));
            f->confirm();
        });
        QVERIFY(AddPrintStyle(16));
        const int id = scalar(QStringLiteral("SELECT max(ID) FROM Report WHERE GroupID = 16"));
        QString shown;
        later([&shown] {
            TReportPrintForm* w = CurrentPrintWindow();
            QVERIFY(w);
            report::Designer* d = w->designer();
            // 501 text items make a layout that the designer's own save must refuse, showing the
            // message that is read after the click.
            for (int i = 0; i < 501; ++i) d->appendItem(QStringLiteral("表头"), QStringLiteral("文字"), QStringLiteral("x"), 0, 0, 10, 6);
            mb::script::clearShown();
            QTest::mouseClick(d->save, Qt::LeftButton);
            shown = mb::script::last().text;
            w->accept();
        });
        QVERIFY(RunReportStyle(Variant(), Variant(), id, QStringLiteral("Design"), false, 2));
        QVERIFY2(shown.startsWith(QStringLiteral("报表格式文件无效：")), qPrintable(shown));
        // The stored layout is downloaded again after a refused save. It must still load and still
        // hold the copied base layout's columns, which shows that nothing was uploaded.
        QVERIFY(QFile::remove(ReportCacheFile(id)));
        report::Report check;
        QVERIFY(DownloadReportFile(QString::number(id)));
        QVERIFY2(check.loadFromFile(ReportCacheFile(id)), qPrintable(check.loadError()));
        QVERIFY(!check.layout().columns.empty());  // the copied base layout
    }

    // Frozen columns at most the rows, record limit 1 to 1000, renumbering, move buttons.
    void gridEditorLimits() {
        // The smallest seeded grid, with its record limit set to 500 so that the accepted cases
        // below are real changes.
        const int grid = scalar(QStringLiteral("SELECT min(ListID) FROM GridItem"));
        if (grid <= 0) QSKIP("no grid layouts seeded");
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE GridList SET RecordLimit = 500 WHERE ID = ") + QString::number(grid)));
        const int rows = scalar(QStringLiteral("SELECT count(*) FROM GridItem WHERE ListID = ") + QString::number(grid));
        QVERIFY(rows >= 3);
        // Items numbered with a gap at the end are renumbered 1..n on load.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE GridItem SET ItemIndex = ItemIndex + 2 WHERE ListID = ") + QString::number(grid) +
                                     QStringLiteral(" AND ItemIndex = ") + QString::number(rows)));
        TGridConfigForm form;
        QVERIFY(form.SelectGrid(grid));
        QCOMPARE(form.gridId(), grid);
        form.items->last();
        QCOMPARE(form.items->value(QStringLiteral("ItemIndex")).toInt(), rows);
        form.items->first();
        form.UpdateButtons();
        // On the first row Up is disabled and Down enabled. After MoveDown the current row has
        // index 2, so it moved with the cursor.
        QVERIFY(!form.btnUp->isEnabled());
        QVERIFY(form.btnDown->isEnabled());
        form.MoveDown();
        QCOMPARE(form.items->value(QStringLiteral("ItemIndex")).toInt(), 2);
        form.items->last();
        form.UpdateButtons();
        QVERIFY(!form.btnDown->isEnabled());
        // The colour box reads a stored colour text as the grid does (the layout's own names and
        // hexadecimal values, not the toolkit's colour names).
        const Variant storedColor = form.items->value(QStringLiteral("Color"));
        // Two layout colour names, a $-prefixed hexadecimal value and a decimal number. The box
        // must show the same colour that ColorFromText gives the grid.
        for (const QString& text : {QStringLiteral("clMoneyGreen"), QStringLiteral("clSkyBlue"), QStringLiteral("$00123456"), QStringLiteral("255")}) {
            form.items->edit();
            form.items->fieldByName(QStringLiteral("Color")).setValue(text);
            form.items->post();
            form.UpdateButtons();
            QCOMPARE(form.colorBox->palette().color(QPalette::Window), ColorFromText(text));
        }
        // Puts the stored colour back so the saves below send only the frozen columns and the
        // limit.
        form.items->edit();
        form.items->fieldByName(QStringLiteral("Color")).setValue(storedColor);
        form.items->post();

        struct Case {
            QString frozen, limit;
            QString message;  // empty: accepted
        };
        const QString frozenText = QStringLiteral("请输入正确的左固定列数！");
        const QString limitText = QStringLiteral("请输入正确的单据记录上限！\r\n单据记录范围: 1 ～ 1000。");
        // A frozen count of rows + 1 or not a number is refused. Limits 0 and 1001 are refused.
        // rows with 1000, and 0 with 1, are accepted, so the last accepted save leaves the record
        // limit at 1.
        const Case cases[] = {{QString::number(rows + 1), QStringLiteral("500"), frozenText}, {QStringLiteral("abc"), QStringLiteral("500"), frozenText},
                              {QStringLiteral("1"), QStringLiteral("0"), limitText},          {QStringLiteral("1"), QStringLiteral("1001"), limitText},
                              {QString::number(rows), QStringLiteral("1000"), QString()},     {QStringLiteral("0"), QStringLiteral("1"), QString()}};
        for (const Case& c : cases) {
            form.frozenEdit->setText(c.frozen);
            form.limitEdit->setText(c.limit);
            mb::script::clearShown();
            const bool saved = form.SaveGridItems();
            QCOMPARE(saved, c.message.isEmpty());
            if (!c.message.isEmpty()) QCOMPARE(mb::script::last().text, c.message);
        }
        QCOMPARE(scalar(QStringLiteral("SELECT RecordLimit FROM GridList WHERE ID = ") + QString::number(grid)), 1);
        // The renumbered indexes were saved: the gap made above is gone.
        QCOMPARE(scalar(QStringLiteral("SELECT max(ItemIndex) FROM GridItem WHERE ListID = ") + QString::number(grid)), rows);
        // Nothing changed: nothing sent, nothing shown.
        mb::script::clearShown();
        // A save with nothing changed returns false and shows no message at all.
        QVERIFY(!form.SaveGridItems());
        QCOMPARE(mb::script::count(), 0);
    }

    // A caller's grid with its columns reordered and resized: the editor takes the live order and
    // widths over, and saving stores them.
    void gridEditorTakesLiveColumns() {
        // The largest grid, whose first two fields by ItemIndex become the live grid's columns in
        // swapped order.
        const int grid = scalar(QStringLiteral("SELECT max(ListID) FROM GridItem"));
        if (grid <= 0) QSKIP("no grid layouts seeded");
        const Variant items = query(QStringLiteral("SELECT FieldName FROM GridItem WHERE ListID = %1 ORDER BY ItemIndex").arg(grid));
        QVERIFY(items.packet() && items.packet()->rows.size() >= 2);
        const QString first = items.packet()->rows[0][0].toString();
        const QString second = items.packet()->rows[1][0].toString();
        ClientDataSet ds;
        ds.createDataSet({{first, FieldType::String, 20}, {second, FieldType::String, 20}});
        DataSetModel model(&ds);
        DBGrid live;
        live.setModel(&model);
        DBGridColumn a, b;
        // The second field is given in lower case to show that names are matched without regard to
        // case. It comes first with width 133, and the first field follows with width 77.
        a.fieldName = second.toLower();  // field names compare without regard to case
        a.width = 133;
        b.fieldName = first;
        b.width = 77;
        live.addColumn(a);
        live.addColumn(b);
        mb::script::clearShown();
        SaveGridLayout(grid, &live);
        QCOMPARE(mb::script::last().text, QStringLiteral("保存完成！"));
        // The live order and width were stored: the second field is now index 1 with width 133,
        // and the first field is index 2.
        QCOMPARE(scalar(QStringLiteral("SELECT ItemIndex FROM GridItem WHERE ListID = %1 AND FieldName = '%2'").arg(grid).arg(second)), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT Width FROM GridItem WHERE ListID = %1 AND FieldName = '%2'").arg(grid).arg(second)), 133);
        QCOMPARE(scalar(QStringLiteral("SELECT ItemIndex FROM GridItem WHERE ListID = %1 AND FieldName = '%2'").arg(grid).arg(first)), 2);
        // The same again: nothing changed, nothing saved, no message.
        mb::script::clearShown();
        SaveGridLayout(grid, &live);
        QCOMPARE(mb::script::count(), 0);
    }

    // Tabs per bill type, counts, order by number, state colours.
    void referenceChain() {
        // The forms built below agree with reading the result as flags: 1 gives the " 引用过程 " tab,
        // 2 the " 被引用过程 " tab, 3 both, and 0 none.
        QCOMPARE(RelationTabsOfBillType(1), 3);
        QCOMPARE(RelationTabsOfBillType(15), 2);
        QCOMPARE(RelationTabsOfBillType(19), 1);
        QCOMPARE(RelationTabsOfBillType(12), 0);
        // Read with the audited flag first and the cancelled flag second: cancelled alone is red,
        // unaudited is black, and audited wins over cancelled with a colour that is neither.
        QCOMPARE(BillStateColor(false, true), QColor(Qt::red));
        QCOMPARE(BillStateColor(true, true), BillStateColor(true, false));
        QVERIFY(BillStateColor(true, false) != QColor(Qt::red) && BillStateColor(true, false) != QColor(Qt::black));
        QCOMPARE(BillStateColor(false, false), QColor(Qt::black));
        {
            TBillRelationForm none(12, 1);
            QVERIFY(none.tabs->isHidden());
            TBillRelationForm order(15, 1);
            QCOMPARE(order.tabs->count(), 1);
            QCOMPARE(order.tabs->tabText(0), QStringLiteral(" 被引用过程 "));
            TBillRelationForm receipt(19, 1);
            QCOMPARE(receipt.tabs->tabText(0), QStringLiteral(" 引用过程 "));
        }
        // A purchase order with two purchase bills made from it (one voided, one audited).
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_STOCKORDERMTB (BILLNUMBER, BILLDATE, BILLTYPEIDX) VALUES ('CGDD-T-1', getdate(), 1)")));
        const int order = scalar(QStringLiteral("SELECT max(IDX) FROM DEIM_STOCKORDERMTB"));
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_STOCKORDERSUB (MAINTABLEIDX) VALUES (") + QString::number(order) + QStringLiteral(")")));
        const int orderLine = scalar(QStringLiteral("SELECT max(IDX) FROM DEIM_STOCKORDERSUB"));
        // The audited bill is inserted first. The list must still show the cancelled "CGKD-T-1"
        // first, because rows are ordered by bill number, not by IDX.
        const std::pair<const char*, const char*> bills[] = {{"CGKD-T-2", "AUDIT = 1"}, {"CGKD-T-1", "ISCANCLE = 1"}};
        for (const auto& [number, state] : bills) {
            QVERIFY(test::ExecFixtureSQL(
                QStringLiteral("INSERT INTO DEIM_STOCKMTB (BILLNUMBER, BILLDATE, BILLTYPEIDX) VALUES ('%1', getdate(), 2)").arg(QLatin1String(number))));
            const int bill = scalar(QStringLiteral("SELECT max(IDX) FROM DEIM_STOCKMTB"));
            QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE DEIM_STOCKMTB SET %1 WHERE IDX = %2").arg(QLatin1String(state)).arg(bill)));
            // Each bill line refers to the order line through QuoteSubID, with QuoteBillType 1 as
            // the order's type, which is what makes both bills appear under the order.
            QVERIFY(test::ExecFixtureSQL(
                QStringLiteral("INSERT INTO DEIM_STOCKSUB (MAINTABLEIDX, QuoteSubID, QuoteBillType) VALUES (%1, %2, 1)").arg(bill).arg(orderLine)));
        }
        TBillRelationForm form(1, order);
        form.LoadTabs();
        // After LoadTabs each tab's caption carries its row count: two bills made from the order,
        // and nothing the order was made from.
        QCOMPARE(form.tabs->tabText(1), QStringLiteral(" 被引用过程(2) "));
        QCOMPARE(form.tabs->tabText(0), QStringLiteral(" 引用过程(0) "));
        ClientDataSet* made = form.chains[1];
        QCOMPARE(made->valueAt(0, made->fieldIndex(QStringLiteral("BillNumber"))).toString(), QStringLiteral("CGKD-T-1"));
        QCOMPARE(made->valueAt(1, made->fieldIndex(QStringLiteral("BillNumber"))).toString(), QStringLiteral("CGKD-T-2"));
        QColor bg, fg;
        // The state colour is asked for the BillState column of row 0 (the cancelled bill, red)
        // and row 1 (the audited bill).
        form.grids[1]->cellColorFunction()(form.grids[1]->model()->index(0, 0), QStringLiteral("BillState"), bg, fg);
        QCOMPARE(fg, QColor(Qt::red));
        form.grids[1]->cellColorFunction()(form.grids[1]->model()->index(1, 0), QStringLiteral("BillState"), bg, fg);
        QCOMPARE(fg, BillStateColor(true, false));
        // Made from, seen from the purchase bill.
        const int bill = scalar(QStringLiteral("SELECT max(IDX) FROM DEIM_STOCKMTB"));
        TBillRelationForm back(2, bill);
        back.LoadTabs();
        QCOMPARE(back.tabs->tabText(0), QStringLiteral(" 引用过程(1) "));
        // An empty list ignores a double click.
        form.OpenRow(0, 0);
    }

    // A stored bill printed by type and IDX: the bill load (move 9) feeds the chooser of its group.
    void printBillByTypeAndIdx() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext is not installed");
        QVERIFY(test::ExecFixtureSQL(
            QStringLiteral("INSERT INTO DEIM_STOCKMTB (BILLNUMBER, BILLDATE, BILLTYPEIDX, REMARK) VALUES ('CGKD-P-9', getdate(), 2, '')")));
        const int bill = scalar(QStringLiteral("SELECT max(IDX) FROM DEIM_STOCKMTB"));
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_STOCKSUB (MAINTABLEIDX, SNO, GoodCode, GoodName, NUMBER, UNITPRICE, CalMoney) "
                                                    "VALUES (%1, 1, 'A1', '铜管接头', 3, 2, 6)")
                                         .arg(bill)));
        const QString pdf = work_.filePath(QStringLiteral("stored.pdf"));
        auto toPdf = std::make_unique<test::PrintToPdf>(pdf);
        int group = 0;
        // The group is read from the chooser's preselected style, which shows that PrintBill fed
        // the chooser group 2. Index 0 is then printed as the base style.
        later([&group] {
            TPrintMainForm* c = CurrentPrintStyles();
            QVERIFY(c);
            group = c->chosen() ? scalar(QStringLiteral("SELECT GroupID FROM Report WHERE ID = ") + QString::number(c->chosen()->id)) : -1;
            c->styleBox->setCurrentIndex(0);  // the base style
            c->printChosen();
            c->reject();
        });
        PrintBill(2, bill, false);
        toPdf.reset();
        QCOMPARE(group, 2);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("CGKD-P-9")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("铜管接头")));
        QVERIFY(text.contains(QStringLiteral("6.00")));

        // Prices of four places print as the bill's window shows them: 单价 "12.0771" beside the quantity
        // "7" and the amount "84.54", never "12.08" and "7.00"; money rounds half away from zero, as the
        // grid does ("1.01" of 1.005), in the lines and in the totals.
        QVERIFY(test::ExecFixtureSQL(
            QStringLiteral("INSERT INTO DEIM_STOCKMTB (BILLNUMBER, BILLDATE, BILLTYPEIDX, REMARK) VALUES ('CGKD-P-10', getdate(), 2, '')")));
        const int priced = scalar(QStringLiteral("SELECT max(IDX) FROM DEIM_STOCKMTB"));
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_STOCKSUB (MAINTABLEIDX, SNO, GoodCode, GoodName, NUMBER, UNITPRICE, CalMoney) "
                                                    "VALUES (%1, 1, 'A2', '黄铜阀门', 7, 12.0771, 84.54), (%1, 2, 'A3', '铜垫片', 1, 1.005, 1.005)")
                                         .arg(priced)));
        const QString pricedPdf = work_.filePath(QStringLiteral("priced.pdf"));
        {
            test::PrintToPdf toPdf(pricedPdf);
            test::printBaseStyleWhenAsked();
            PrintBill(2, priced, false);
        }
        const QString pricedText = pdfText(pricedPdf);
        const auto lineOf = [&pricedText](const QString& goods) {
            for (const QString& l : pricedText.split(QLatin1Char('\n')))
                if (l.contains(goods)) return l.simplified();
            return QString();
        };
        // Quantities print without decimals, prices with four and amounts with two. 1.005 is
        // stored slightly below 1.005 as a double, so a plain round would give 1.00; the grid's
        // half-away-from-zero rounding must give 1.01.
        QVERIFY2(lineOf(QStringLiteral("黄铜阀门")).endsWith(QStringLiteral(" 7 12.0771 84.54")), qPrintable(pricedText));
        QVERIFY2(lineOf(QStringLiteral("铜垫片")).endsWith(QStringLiteral(" 1 1.0050 1.01")), qPrintable(pricedText));
        QVERIFY2(!pricedText.contains(QStringLiteral("12.08")) && !pricedText.contains(QStringLiteral("7.00")), qPrintable(pricedText));
        // The total 85.545 must round up in the same way.
        QVERIFY2(pricedText.contains(QStringLiteral("85.55")), qPrintable(pricedText));  // 84.54 + 1.005
        // The header's date prints as the window shows it, the day alone.
        const QRegularExpressionMatch printedDay = QRegularExpression(QStringLiteral("日期：(\\S+)( +\\d+:\\d+)?")).match(pricedText);
        QCOMPARE(printedDay.captured(1), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QVERIFY2(printedDay.captured(2).isEmpty(), qPrintable(printedDay.captured(0)));
        // Renders the PDF to an image only when the environment variable names a folder.
        if (const QString dir = qEnvironmentVariable("BELQ_SHOTS"); !dir.isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                                                           pricedPdf, dir + QStringLiteral("/windows-printed-bill")});

        // A demo sale on its base style carries the own company's phone and address as stored.
        const QString name = AppClient->CompanyName, phone = AppClient->CompanyPhone;
        AppClient->LoadOwnCompanyInfo();
        const QString demoPhone = AppClient->CompanyPhone, demoAddress = AppClient->CompanyAddress;
        QVERIFY(!demoPhone.isEmpty());
        QVERIFY(!demoAddress.isEmpty());
        const int sale = scalar(QStringLiteral("SELECT min(IDX) FROM DEIM_SALEBILLMTB"));
        QVERIFY(sale > 0);
        const QString salePdf = work_.filePath(QStringLiteral("sale.pdf"));
        {
            test::PrintToPdf toPdf(salePdf);
            test::printBaseStyleWhenAsked();
            PrintBill(14, sale, false);
        }
        AppClient->CompanyName = name;
        AppClient->CompanyPhone = phone;
        AppClient->CompanyAddress.clear();
        const QString saleText = pdfText(salePdf);
        QVERIFY2(saleText.contains(demoPhone), qPrintable(saleText));
        QVERIFY(saleText.contains(demoAddress));

        // A bill that does not exist prints nothing and opens nothing.
        bool opened = false;
        // PrintBill for an IDX that does not exist must return without a chooser. processEvents
        // runs the queued check, which would otherwise only run at the next event loop.
        later([&opened] {
            if (TPrintMainForm* c = CurrentPrintStyles()) {
                opened = true;
                c->reject();
            }
        });
        PrintBill(2, 999999, false);
        QCoreApplication::processEvents();
        QVERIFY(!opened);
    }

    // Both returns print, on their base style, the amount of every line under 金额 and its total: the
    // purchase return's amount after discount (AFAGIOMOMEY) as the sales return's (AFDISCOUNTMONEY).
    void returnsPrintTheirAmounts_data() {
        // Each row gives the bill type, its header and line tables, and the line field that holds
        // the amount after discount.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("amount");
        QTest::newRow("purchase return") << 10 << QStringLiteral("DEIM_RESTOCKMTB") << QStringLiteral("DEIM_RESTOCKSUB") << QStringLiteral("AFAGIOMOMEY");
        QTest::newRow("sales return") << 16 << QStringLiteral("DEIM_SALERECEDEMTB") << QStringLiteral("DEIM_SALERECEDESUB")
                                      << QStringLiteral("AFDISCOUNTMONEY");
    }
    void returnsPrintTheirAmounts() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext is not installed");
        QFETCH(int, type);
        QFETCH(QString, header);
        QFETCH(QString, lines);
        QFETCH(QString, amount);
        const QString number = QStringLiteral("TH-P-%1").arg(type);
        QVERIFY(test::ExecFixtureSQL(
            QStringLiteral("INSERT INTO %1 (BILLNUMBER, BILLDATE, BILLTYPEIDX, REMARK) VALUES ('%2', getdate(), %3, '')").arg(header, number).arg(type)));
        // The IDX is looked up by the bill number made from the type, so the two rows never pick
        // each other's bill.
        const int bill = scalar(QStringLiteral("SELECT IDX FROM %1 WHERE BILLNUMBER = '%2'").arg(header, number));
        QVERIFY(bill > 0);
        // A discounted line (9 at 12.0771 less 10 %: 97.82) and a plain one (2 at 3.5: 7.00).
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO %1 (MAINTABLEIDX, SNO, GoodCode, GoodName, NUMBER, UNITPRICE, %2) "
                                                    "VALUES (%3, 1, 'R1', '退货阀门', 9, 10.86939, 97.82), (%3, 2, 'R2', '退货垫片', 2, 3.5, 7)")
                                         .arg(lines, amount)
                                         .arg(bill)));
        const QString pdf = work_.filePath(QStringLiteral("return-%1.pdf").arg(type));
        {
            test::PrintToPdf toPdf(pdf);
            test::printBaseStyleWhenAsked();
            PrintBill(type, bill, false);
        }
        const QString text = pdfText(pdf);
        const auto lineOf = [&text](const QString& what) {
            for (const QString& l : text.split(QLatin1Char('\n')))
                if (l.contains(what)) return l.simplified();
            return QString();
        };
        // The header line ends with the quantity, price and amount titles, so 金额 is the last
        // column on both returns.
        QVERIFY2(lineOf(QStringLiteral("货品名称")).endsWith(QStringLiteral("数量 单价 金额")), qPrintable(text));
        QVERIFY2(lineOf(QStringLiteral("退货阀门")).endsWith(QStringLiteral(" 9 10.8694 97.82")), qPrintable(text));
        QVERIFY2(lineOf(QStringLiteral("退货垫片")).endsWith(QStringLiteral(" 2 3.5000 7.00")), qPrintable(text));
        // The totals row sums the quantities 9 + 2 = 11 and the amounts 97.82 + 7.00 = 104.82.
        QVERIFY2(lineOf(QStringLiteral("合计")).endsWith(QStringLiteral(" 11 104.82")), qPrintable(text));
    }

    // The bill-type grid configuration: saving a caption; making 批号 visible asks to apply it to
    // every type; the batch and barcode switch on the grid layouts.
    void grideConfigAndSwitch() {
        // "0101" is inserted as a child code of "01" for the tree check below.
        QVERIFY(
            test::ExecFixtureSQL(QStringLiteral("INSERT INTO STM_GRIDETYPE (TYPECODE, TYPENAME) VALUES ('01', '采购订单') "
                                                "INSERT INTO STM_GRIDETYPE (TYPECODE, TYPENAME) VALUES ('0101', '采购明细') "
                                                "INSERT INTO STM_GRIDETYPE (TYPECODE, TYPENAME) VALUES ('02', '销售开单')")));
        const int t1 = scalar(QStringLiteral("SELECT IDX FROM STM_GRIDETYPE WHERE TYPECODE = '01'"));
        const int t2 = scalar(QStringLiteral("SELECT IDX FROM STM_GRIDETYPE WHERE TYPECODE = '02'"));
        // Each top-level type gets two hidden rows whose display names begin with 批号 and one
        // visible name row. The rows of t2 show whether the question below reaches other types.
        for (int t : {t1, t2})
            QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO STM_GRIDECONFIG (TYPEIDX, ITEMNAME, XIANSHINAME, NAMECAPTION, ISVISIBLE) VALUES "
                                                        "(%1, 'Batch', '批号', '批号', 0) "
                                                        "INSERT INTO STM_GRIDECONFIG (TYPEIDX, ITEMNAME, XIANSHINAME, NAMECAPTION, ISVISIBLE) VALUES "
                                                        "(%1, 'Batch2', '批号2', '批号2', 0) "
                                                        "INSERT INTO STM_GRIDECONFIG (TYPEIDX, ITEMNAME, XIANSHINAME, NAMECAPTION, ISVISIBLE) VALUES "
                                                        "(%1, 'Name', '名称', '名称', 1)")
                                             .arg(t)));
        TFRM_GRIDECONFIG* w = ShowGrideConfig(t1);
        QVERIFY(w);
        // The grid types' own code format, two characters a level, from the server: "0101" sits under "01".
        QCOMPARE(w->FCodeFormat, QStringLiteral("2222222222"));
        QTreeWidgetItem* sub = w->FindNodeByCode(QStringLiteral("0101"));
        QVERIFY(sub && sub->parent());
        QCOMPARE(sub->parent()->text(0), QStringLiteral("(01)采购订单"));
        QVERIFY(w->columns.active());
        // Only t1's three rows are loaded, and its batch column is hidden.
        QCOMPARE(w->columns.recordCount(), 3);
        QVERIFY(!w->batchVisible);
        // 修改 and 保存 on the tool bar and in the list's menu.
        for (QAction* a : {w->acts.ActModify, w->acts.actSaveData}) {
            QVERIFY(w->tlbr_main->actions().contains(a));
            QVERIFY(w->listMenu->actions().contains(a));
        }
        // No change: nothing saved.
        QVERIFY(!w->SaveColumns());
        // A caption only, through 修改 and 保存: saved, no question.
        w->columns.locate(QStringLiteral("XIANSHINAME"), Variant(QStringLiteral("名称")));
        w->acts.ActModify->trigger();
        QVERIFY(w->columns.state() == DataSetState::Edit);
        w->columns.fieldByName(QStringLiteral("NAMECAPTION")).setValue(QStringLiteral("品名"));
        mb::script::clearShown();
        w->acts.actSaveData->trigger();
        // A caption change saves with exactly one message, and no visibility question is asked.
        QCOMPARE(mb::script::count(), 1);
        QCOMPARE(mb::script::last().text, QStringLiteral("保存成功！"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM STM_GRIDECONFIG WHERE NAMECAPTION = '品名'")), 1);
        // 批号 visible: the question, and yes sets every type's rows beginning with 批号.
        w->columns.locate(QStringLiteral("XIANSHINAME"), Variant(QStringLiteral("批号")));
        w->columns.edit();
        w->columns.fieldByName(QStringLiteral("ISVISIBLE")).setValue(true);
        w->columns.post();
        mb::script::clearShown();
        // The queued answers are used in order by the boxes that SaveItem shows; the Yes applies
        // the visibility to every type.
        mb::script::queue(mb::Ok);
        mb::script::queue(mb::Yes);
        w->SaveItem();
        QVERIFY(shownText(QStringLiteral("是否希望设置所有 批号 可见？")));
        // No hidden 批号 row remains in any type, t2's included.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM STM_GRIDECONFIG WHERE XIANSHINAME LIKE '批号%' AND ISVISIBLE = 0")), 0);
        delete w;

        // The switch dialog: barcode page, hide.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE GridItem SET Visible = 1 WHERE ItemName = '条码'")));
        later([] {
            TSetGridPHandTMForm* d = CurrentColumnSwitch();
            QCOMPARE(d->windowTitle(), QStringLiteral("条码 显示设置"));
            d->hideChoice->setChecked(true);
            d->confirm();
        });
        QVERIFY(SetBillColumnVisibility(2));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM GridItem WHERE ItemName = '条码' AND Visible = 1")), 0);
        // Rejecting the switch dialog returns false.
        later([] { CurrentColumnSwitch()->reject(); });
        QVERIFY(!SetBillColumnVisibility(1));
    }

    // The import launcher: each template button hands its file of "Reports/" to the desktop's default
    // program; both import buttons open the one data-import window, modally, and free it afterwards;
    // without an import window nothing opens. The shipped templates are workbooks.
    void importLauncher() {
        TFRM_Daoru* w = ShowDaoru();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("导入模块"));
        QVERIFY(w->instructions->text().startsWith(QStringLiteral("第一步. 商品类别")));
        const QStringList templates{QStringLiteral("货品资料基本信息.xls"), QStringLiteral("往来单位信息.xls")};
        const QDir folder(ReportsFolder());
        // The goods template exists as an empty file and the units template is removed, so one
        // click opens a file and the other must show a message naming the missing file.
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        QFile::remove(folder.filePath(templates[1]));
        QFile goods(folder.filePath(templates[0]));
        QVERIFY(goods.open(QIODevice::WriteOnly));
        goods.close();
        QStringList opened;
        // Records each opened path instead of starting a program; true reports the open as done.
        shell::setOpenHook([&](const QUrl& u) {
            opened << u.toLocalFile();
            return true;
        });
        mb::script::clearShown();
        w->btnGoodsTemplate->click();
        QCOMPARE(mb::script::count(), 0);
        w->btnUnitsTemplate->click();  // missing: nothing opens, the message names the file
        shell::setOpenHook({});
        QCOMPARE(opened, QStringList{folder.absoluteFilePath(templates[0])});
        QVERIFY(mb::script::last().text.contains(templates[1]));

        int calls = 0;
        QPointer<TFRM_Daoru> shown;
        // The first call returns a form that is rejected from inside its modal run, the second
        // refuses with nullptr, and the third opens again, making 3 calls. The QPointer becomes
        // null once each form is freed after its run.
        QVERIFY(mainwin::RegisterFormOpener(QStringLiteral("TFRM_DATAINPORT"), [&]() -> IFormInformation* {
            ++calls;
            if (calls == 2) return nullptr;  // refused: nothing more happens
            shown = new TFRM_Daoru;
            later([&shown] {
                QVERIFY(shown && shown->isVisible() && shown->isModal());
                shown->reject();
            });
            return shown.data();
        }));
        w->btnGoodsImport->click();
        QVERIFY(shown.isNull());  // freed after the modal run
        w->btnUnitsImport->click();
        w->btnUnitsImport->click();
        QVERIFY(shown.isNull());
        mainwin::UnregisterFormOpener(QStringLiteral("TFRM_DATAINPORT"));
        QCOMPARE(calls, 3);
        delete w;

        // The templates next to the executable must open as .xls workbooks. The rest of the slot
        // is skipped when they are not there.
        const QDir shipped(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Reports")));
        for (const QString& t : templates) {
            if (!shipped.exists(t)) QSKIP("the templates are not next to the test program");
            const void* h = nullptr;
            QCOMPARE(freexl_open(QFile::encodeName(shipped.filePath(t)).constData(), &h), FREEXL_OK);
            freexl_close(h);
        }
    }

    // The list of a refused audit or reversal, headed by what was refused: empty list exports nothing; an export writes the sheet
    // "库存提示清单" and opens the workbook.
    void stockShortageList() {
        DataPacket p;
        // Field names match the list's column table; the one row is short by 6.
        p.fields = {{QStringLiteral("GOODNAME"), FieldType::String, 100}, {QStringLiteral("GOODCODE"), FieldType::String, 50},
                    {QStringLiteral("GOODSPEC"), FieldType::String, 50},  {QStringLiteral("OUTNUM"), FieldType::Float, 0},
                    {QStringLiteral("STORAGENUM"), FieldType::Float, 0},  {QStringLiteral("QUENUM"), FieldType::Float, 0}};
        p.rows.push_back(VariantList{QStringLiteral("不锈钢螺丝"), QStringLiteral("G001"), QStringLiteral("M6"), 10.0, 4.0, 6.0});
        const QString file = work_.filePath(QStringLiteral("short.xls"));
        QStringList opened;
        shell::setOpenHook([&](const QUrl& u) {
            opened << u.toLocalFile();
            return true;
        });
        int asked = 0;
        // Returns the path only for the expected filter and the window title as the proposed name.
        // Any other request gets an empty name, which would make the export fail.
        fileask::setHook([&](const fileask::Request& r) {
            ++asked;
            return r.filter == QStringLiteral("Excel文件(*.xls)|*.xls") && r.proposedName == QStringLiteral("明细库存情况") ? file : QString();
        });
        later([] {
            TFRM_StoSubQinDan* l = CurrentStockShortage();
            QCOMPARE(l->windowTitle(), QStringLiteral("明细库存情况"));
            QCOMPARE(l->lblReason->text(), QStringLiteral("库存不足，以下货品的出库数量大于库存数量，单据未审核："));
            QVERIFY(l->exportList());
            l->close();
        });
        printing::ShowStockShortage(Variant(p), ShortageOf::Audit);
        // A red reversal refused: the line above the rows says so, not that the bill is unaudited.
        later([] {
            TFRM_StoSubQinDan* l = CurrentStockShortage();
            QCOMPARE(l->lblReason->text(), QStringLiteral("库存不足，以下货品的出库数量大于库存数量，单据不能红冲："));
            QVERIFY(!l->exportList());  // empty
            l->close();
        });
        p.rows.clear();
        // The second list is empty, so its export returns before asking for a file, which keeps
        // the question count at 1.
        printing::ShowStockShortage(Variant(p), ShortageOf::Reversal);
        shell::setOpenHook({});
        fileask::setHook({});
        QCOMPARE(asked, 1);
        QCOMPARE(opened, QStringList{file});
        const void* h = nullptr;
        QCOMPARE(freexl_open(QFile::encodeName(file).constData(), &h), FREEXL_OK);
        const char* name = nullptr;
        QCOMPARE(freexl_get_worksheet_name(h, 0, &name), FREEXL_OK);
        QCOMPARE(QString::fromUtf8(name), QStringLiteral("库存提示清单"));
        QCOMPARE(freexl_select_active_worksheet(h, 0), FREEXL_OK);
        FreeXL_CellValue v;
        // Row 0 holds the titles and row 1 the data, so (0,5) is the last title and (1,5) the
        // shortfall as a number.
        QCOMPARE(freexl_get_cell_value(h, 0, 5, &v), FREEXL_OK);
        QCOMPARE(QString::fromUtf8(v.value.text_value), QStringLiteral("差数量"));
        QCOMPARE(freexl_get_cell_value(h, 1, 0, &v), FREEXL_OK);
        QCOMPARE(QString::fromUtf8(v.value.text_value), QStringLiteral("不锈钢螺丝"));
        QCOMPARE(freexl_get_cell_value(h, 1, 5, &v), FREEXL_OK);
        QCOMPARE(v.value.double_value, 6.0);
        freexl_close(h);
    }

    // A user without the print-setup right uploads no layout, and one without the grid configuration's
    // right saves no grid layout: each refusal shows the server's reason.
    void refusedLayoutsShowTheReason() {
        // A user with no rights, used to reach the server's refusals.
        QVERIFY(
            test::ExecFixtureSQL(QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL) "
                                                "values ('lclerk', '样式店员', '', 0, 0, 0, 0)")));
        const int clerk = scalar(QStringLiteral("select IDX from STM_USR where USRCOD = 'lclerk'"));
        const int id = scalar(QStringLiteral("SELECT min(ID) FROM Report WHERE GroupID = 2"));
        // The clerk must be a user other than 1, the user the guard below switches back to.
        QVERIFY(clerk > 1 && id > 0);
        int frozen = 0, limit = 0;
        ClientDataSet items;
        // A changed layout of grid 14 with its frozen columns and record limit, ready to send.
        QVERIFY(test::layoutWithFirstWidth(14, 111, items, frozen, limit));
        QDir().mkpath(ReportsFolder());
        QFile cache(ReportCacheFile(id));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        // A minimal layout in the cache, so the upload has a file to send and reaches the server's
        // rights check.
        cache.write("{\"format\": \"belq-report\", \"version\": 1}");
        cache.close();
        test::bindSession(*AppClient->Connection, 1, 1, clerk);
        AppClient->UserIdx = clerk;
        // Switches the session back to user 1 even when a check fails.
        const auto back = qScopeGuard([] {
            test::bindSession(*AppClient->Connection, 1, 1, 1);
            AppClient->UserIdx = 1;
        });
        mb::script::clearShown();
        QVERIFY(!UploadReportFile(QString::number(id)));
        // The server's reason follows the client's "保存失败！" line.
        QCOMPARE(mb::script::last().text, QStringLiteral("保存失败！\n您没有【打印设置】该单据的权限！"));
        mb::script::clearShown();
        QVERIFY(!UpdateGridLayout(items.delta(), 14, frozen, limit));
        QCOMPARE(mb::script::last().text, QStringLiteral("您没有修改单据配置的权限！"));
    }

    // The main window's "系统单据配置" opens the grid layout editor, from which every grid's layout is
    // reached, only with the grid configuration's right (216): a user without it is told so under
    // "单据配置" and nothing opens; given the right, the editor opens.
    void systemGridConfigNeedsItsRight() {
        // Installs the main window's service so the menu entry can be called directly.
        RegisterPrinting();
        QVERIFY(mainwin::mainFormServices().editGridLayout);
        QVERIFY(
            test::ExecFixtureSQL(QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL) "
                                                "values ('gclerk', '配置店员', '', 0, 0, 0, 0)")));
        const int clerk = scalar(QStringLiteral("select IDX from STM_USR where USRCOD = 'gclerk'"));
        QVERIFY(clerk > 1);
        test::bindSession(*AppClient->Connection, 1, 1, clerk);
        AppClient->UserIdx = clerk;
        const auto back = qScopeGuard([] {
            test::bindSession(*AppClient->Connection, 1, 1, 1);
            AppClient->UserIdx = 1;
        });
        bool opened = false;
        // Resets the flag, queues a check that closes any grid layout editor, calls the menu entry
        // and runs the queue, so the check runs whether or not a modal window opened.
        const auto openMenu = [&opened] {
            opened = false;
            later([&opened] {
                if (TGridConfigForm* f = CurrentGridConfig()) {
                    opened = true;
                    f->reject();
                }
            });
            mainwin::mainFormServices().editGridLayout();
            QCoreApplication::processEvents();
        };
        mb::script::clearShown();
        openMenu();
        QVERIFY(!opened);
        QCOMPARE(mb::script::count(), 1);
        QCOMPARE(mb::script::last().text, QStringLiteral("您没有查看该单据的权限！"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("单据配置"));
        QCOMPARE(mb::script::last().kind, 1);
        // Grants the clerk right 216; the same call must now open the editor without a message.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (216, %1, 1)").arg(clerk)));
        mb::script::clearShown();
        openMenu();
        QVERIFY(opened);
        QCOMPARE(mb::script::count(), 0);
    }

    // A lost query connection (kept last): the print and layout windows show the failure instead
    // of throwing out of their buttons, and the chooser does not open.
    void lostQueryConnection() {
        // The chooser is built and loaded while the connection still works, so a style is chosen
        // before it is released.
        TPrintMainForm chooser(2, Variant(), Variant(), true);
        QVERIFY(chooser.LoadStyles());
        QVERIFY(chooser.chosen());
        ReleaseQueryConnection();
        mb::script::clearShown();
        // The preview needs a layout download, which now fails with exactly one message instead of
        // an exception out of the button.
        chooser.btnPreview->click();  // the layout download fails
        QCOMPARE(mb::script::count(), 1);
        bool opened = false;
        later([&opened] {
            if (TPrintMainForm* c = CurrentPrintStyles()) {
                opened = true;
                c->reject();
            }
        });
        // The chooser cannot load its styles, so it shows a second message and never opens.
        ShowPrintStyles(2, Variant(), Variant(), true);
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        QCOMPARE(mb::script::count(), 2);
        // Saving a grid layout without a live grid must not leave an editor open.
        SaveGridLayout(1, nullptr);
        QVERIFY(!CurrentGridConfig());
        // Restores the query connection released above.
        QVERIFY(ConnectQueryServer());
    }
};

QTEST_MAIN(TestPrintingLive)
#include "tst_printing_live.moc"
