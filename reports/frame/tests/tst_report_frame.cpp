// The report frame: the query call, the client filter and conditions, sums, sorting, colours, print
// rows, the export, rights refusals and both drill-downs, against a scripted server.
#include "AppClient.h"
#include "DBGrid.h"
#include "DataModule.h"
#include "FakeServer.h"
#include "FileAsk.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "SharedRoutines.h"
#include "TestAppClient.h"
#include "XlsxRead.h"
#include "frame/ReportFrame.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::reports;
namespace mb = belq::msgbox;

namespace {

DataPacket rows() {
    DataPacket p;
    // The packet holds eight fields, and most tests rely on its three rows: bill types 17, 52 and
    // 99, MAINTABLEIDX 41 to 43, numbers FY-003, TZ-001 and fy-002, a null unit on the third row,
    // and amounts 100.5, 20.25 and -5.0, which sum to 115.75.
    p.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0},          {QStringLiteral("BILLTYPEIDX"), FieldType::Integer, 0},
                {QStringLiteral("MAINTABLEIDX"), FieldType::Integer, 0}, {QStringLiteral("BILLNUMBER"), FieldType::WideString, 50},
                {QStringLiteral("BILLDATE"), FieldType::DateTime, 0},    {QStringLiteral("UNITNAME"), FieldType::WideString, 100},
                {QStringLiteral("SUMMONEY"), FieldType::Float, 0},       {QStringLiteral("ishongchong"), FieldType::Integer, 0}};
    // Each date is midnight of the given day in March 2026, and the rows carry days 3, 1 and 2, so
    // they do not arrive in date order.
    auto at = [](int d) { return Variant(DateTimeValue::fromQDateTime(QDateTime(QDate(2026, 3, d), QTime(0, 0)))); };
    p.rows = {{Variant(int32_t(1)), Variant(int32_t(17)), Variant(int32_t(41)), Variant(QStringLiteral("FY-003")), at(3), Variant(QStringLiteral("东方商贸")),
               Variant(100.5), Variant(int32_t(0))},
              {Variant(int32_t(2)), Variant(int32_t(52)), Variant(int32_t(42)), Variant(QStringLiteral("TZ-001")), at(1), Variant(QStringLiteral("东方百货")),
               Variant(20.25), Variant(int32_t(1))},
              {Variant(int32_t(3)), Variant(int32_t(99)), Variant(int32_t(43)), Variant(QStringLiteral("fy-002")), at(2), Variant(), Variant(-5.0),
               Variant(int32_t(2))}};
    return p;
}

// A function-local static built once by an immediately invoked lambda, so the reference passed to
// RegisterReport stays valid for the whole run.
const ReportSpec& summarySpec() {
    static const ReportSpec s = [] {
        ReportSpec r;
        r.className = QStringLiteral("TFRM_TestMtb");
        r.caption = QStringLiteral("测试汇总");
        r.command = QStringLiteral("QQURYGetTestMtb");
        r.rightsObject = 179;
        r.columns = {{QStringLiteral("UNITNAME"), QStringLiteral("单位"), 100}, {QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 80}};
        // Only SUMMONEY is listed, so SortByTitle on UNITNAME leaves the order unchanged.
        r.sortFields = {QStringLiteral("SUMMONEY")};
        // The summary's drill-down opens this class, and nameField supplies its KeyName, so row 2
        // yields "东方百货".
        r.detailClass = QStringLiteral("TFRM_TestSub");
        r.nameField = QStringLiteral("UNITNAME");
        return r;
    }();
    return s;
}

// The detail report opened without a key sends no query until RunQuery, as clientFilter checks.
const ReportSpec& detailSpec() {
    static const ReportSpec s = [] {
        ReportSpec r;
        r.className = QStringLiteral("TFRM_TestSub");
        r.caption = QStringLiteral("测试明细");
        r.command = QStringLiteral("QQURYGetTestSub");
        r.kind = ReportSpec::Detail;
        r.dates = ReportSpec::NowBoth;
        r.columns = {{QStringLiteral("BILLDATE"), QStringLiteral("单据日期")},
                     {QStringLiteral("BILLNUMBER"), QStringLiteral("单据编号")},
                     {QStringLiteral("UNITNAME"), QStringLiteral("单位名称")},
                     {QStringLiteral("SUMMONEY"), QStringLiteral("金额")}};
        // The filter edits follow this order: filterEdits[0] filters BILLNUMBER and filterEdits[1]
        // filters UNITNAME.
        r.filters = {{QStringLiteral("单据编号："), QStringLiteral("BILLNUMBER")}, {QStringLiteral("往来单位："), QStringLiteral("UNITNAME")}};
        r.conditions = true;
        r.conditionColumns.billNumber = QStringLiteral("BILLNUMBER");
        r.conditionColumns.partner = QStringLiteral("UNITNAME");
        // Only the bill number and partner conditions have columns, so a set department condition
        // rejects every row.
        r.conditionColumns.rejectUntested = true;
        // Only these types open a bill on drill-down; row 3, with type 99, opens nothing.
        r.billTypes = {17, 52};
        r.exportFilter = XlsOrXlsxFilter();
        r.print = {{QStringLiteral("单据日期"), QStringLiteral("BILLDATE"), PrintField::Date},
                   {QStringLiteral("单位名称"), QStringLiteral("UNITNAME"), PrintField::Text, 6},
                   {QStringLiteral("金额"), QStringLiteral("SUMMONEY"), PrintField::FloatText}};
        return r;
    }();
    return s;
}

}  // namespace

// Each test gets a fresh client from init; the fake server and the registered specs live for the
// whole run.
class TestReportFrame : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeServer> server_;
    // This is the answer the handler gives to the rights query; init resets it to true, and
    // refusedViewOpensNothing sets it to false.
    bool viewAllowed_ = true;
    // The report queries sent so far (arguments as the client sent them).
    QVector<VariantList> queries() const {
        // The filter picks out only the report-query calls, so rights checks and other traffic do
        // not count toward the expected query numbers.
        QVector<VariantList> out;
        for (const FakeServer::Call& c : server_->calls())
            if (c.method == QLatin1String("QTwoDataByIntAndDate")) out << c.args;
        return out;
    }

private slots:
    void initTestCase() {
        // The server starts once and both specs are registered once, since the report classes are
        // looked up by name in every test.
        server_ = test::startFakeServer();
        RegisterReport(summarySpec());
        RegisterReport(detailSpec());
    }

    void init() {
        mb::script::begin();
        server_->clear();
        viewAllowed_ = true;
        // The handler answers by writing into the argument list in place: the rights query gets
        // viewAllowed_ in a[5], and the report query gets the rows() packet in a[4] and true in
        // a[7].
        server_->setHandler([this](const QString&, const QString& method, VariantList& a, QString&) {
            if (method == QLatin1String("QTwoDataByTwoInt") && a[4].toString() == QLatin1String("QSYSTPersonHasPur")) {
                a[5] = Variant(viewAllowed_);
            } else if (method == QLatin1String("QTwoDataByIntAndDate")) {
                a[4] = Variant(rows());
                a[7] = Variant(true);
            }
        });
        test::newLocalAppClient();
        // AccountIdx 7 reappears as the first query argument, which summaryQuerySumsAndSort
        // checks.
        AppClient->AccountIdx = 7;
        AppClient->DatabaseName = QStringLiteral("demo");
        AppClient->UserIdx = 2;
        QVERIFY(AppClient->ConnectAppServer());
        BelquarDataModule = new TBelquarDataModule;
    }

    void cleanup() {
        test::releaseFakeServerClient();
        // The condition dialog hook is reset so that a lambda installed by conditions does not
        // carry into later tests.
        masterdata::selectConditionDialog() = {};
    }

    void refusedViewOpensNothing() {
        viewAllowed_ = false;
        // The refusal shows exactly one message, whose caption is the spec's caption.
        QCOMPARE(ShowReport(QStringLiteral("TFRM_TestMtb")), nullptr);
        QCOMPARE(mb::script::count(), 1);
        QCOMPARE(mb::script::last().text, QStringLiteral("您没有查看该单据的权限！"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("测试汇总"));
        // Unknown classes open nothing either.
        QCOMPARE(ShowReport(QStringLiteral("TFRM_Nothing")), nullptr);
    }

    // A summary opens empty with last week's dates; its query sends account set, 0, the pickers and
    // no key; sums follow the rows; only the listed titles sort, ascending then descending.
    void summaryQuerySumsAndSort() {
        std::unique_ptr<TReportForm> f(ShowReport(QStringLiteral("TFRM_TestMtb")));
        QVERIFY(f);
        QVERIFY(queries().isEmpty());
        QCOMPARE(f->dtpBegin->date(), QDate::currentDate().addDays(-7));
        QCOMPARE(f->dtpEnd->date(), QDate::currentDate());
        QVERIFY(f->RunQuery());
        QCOMPARE(queries().size(), 1);
        const VariantList a = queries().front();
        QCOMPARE(a[0].toInt(), 7);
        QCOMPARE(a[1].toInt(), 0);
        // The summary sends no key, so a[4] is null; the detail sends its key in the same slot.
        QVERIFY(a[4].isNull());
        QCOMPARE(a[6].toString(), QStringLiteral("QQURYGetTestMtb"));
        QCOMPARE(f->cdsMain.recordCount(), 3);
        // The sum is 100.5 + 20.25 - 5.0 = 115.75.
        QCOMPARE(f->sumEdits.front()->text(), QStringLiteral("115.75"));

        // The first click sorts ascending, putting -5 on top; the second click on the same title
        // sorts descending, putting 100.5 on top.
        f->SortByTitle(QStringLiteral("SUMMONEY"));
        QCOMPARE(f->cdsMain.valueAt(0, f->cdsMain.fieldIndex(QStringLiteral("SUMMONEY"))).toDouble(), -5.0);
        f->SortByTitle(QStringLiteral("SUMMONEY"));
        QCOMPARE(f->cdsMain.valueAt(0, f->cdsMain.fieldIndex(QStringLiteral("SUMMONEY"))).toDouble(), 100.5);
        f->SortByTitle(QStringLiteral("UNITNAME"));  // not sortable: the order stays
        QCOMPARE(f->cdsMain.valueAt(0, f->cdsMain.fieldIndex(QStringLiteral("SUMMONEY"))).toDouble(), 100.5);

        // RowColor takes the ishongchong value: 2 and 1 give fixed colours, and 0 gives an invalid
        // QColor, meaning no row colour.
        QCOMPARE(TReportForm::RowColor(2), QColor(211, 36, 17));
        QCOMPARE(TReportForm::RowColor(1), QColor(208, 56, 107));
        QVERIFY(!TReportForm::RowColor(0).isValid());
    }

    // Summary double click: the detail opens modally with the row's key, name and the summary's dates
    // and queries at once with the key in the first packet.
    void summaryDrillsToDetail() {
        std::unique_ptr<TReportForm> f(ShowReport(QStringLiteral("TFRM_TestMtb")));
        f->SetDates(QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 31), QTime(0, 0)));
        QVERIFY(f->RunQuery());
        // Record numbers start at 1, so record 2 is IDX 2, "东方百货", which becomes the detail's key.
        f->cdsMain.setRecNo(2);
        int key = 0;
        QString name, begin, end;
        // DrillDown opens the detail modally and blocks; this zero-delay timer runs inside the
        // modal loop, reads the dialog's state and closes it so DrillDown can return.
        QTimer::singleShot(0, this, [&] {
            auto* d = qobject_cast<TReportForm*>(QApplication::activeModalWidget());
            if (!d) return;
            key = d->Key;
            name = d->KeyName;
            begin = d->BeginText();
            end = d->EndText();
            d->Close();
        });
        f->DrillDown();
        QCOMPARE(key, 2);
        QCOMPARE(name, QStringLiteral("东方百货"));
        QCOMPARE(begin, QStringLiteral("2026-03-01"));
        QCOMPARE(end, QStringLiteral("2026-03-31"));
        QCOMPARE(queries().size(), 2);
        // The detail queries at once on opening, with the summary row's IDX 2 in the key slot.
        QCOMPARE(queries().back()[4].toInt(), 2);
        QCOMPARE(queries().back()[6].toString(), QStringLiteral("QQURYGetTestSub"));
    }

    // The client filter: kept texts are case-sensitive substrings; a null value fails a text; empty
    // edits pass every row; the next query shows every row again.
    void clientFilter_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("visible");
        // The rows are traced against rows(): "FY" matches only FY-003 and "fy" only fy-002, since
        // matching is case-sensitive; "-00" matches all three, but "东" fails the null unit,
        // leaving 2; "TZ" with "百货" leaves TZ-001.
        QTest::newRow("empty") << ""
                               << "" << 3;
        QTest::newRow("number part") << "FY"
                                     << "" << 1;
        QTest::newRow("other case") << "fy"
                                    << "" << 1;
        QTest::newRow("unit") << ""
                              << "东方" << 2;
        QTest::newRow("null unit fails") << "-00"
                                         << "东" << 2;
        QTest::newRow("both") << "TZ"
                              << "百货" << 1;
        QTest::newRow("none") << "XX"
                              << "" << 0;
    }
    void clientFilter() {
        QFETCH(QString, number);
        QFETCH(QString, unit);
        QFETCH(int, visible);
        std::unique_ptr<TReportForm> f(ShowReport(QStringLiteral("TFRM_TestSub")));
        QVERIFY(f);
        QVERIFY(queries().isEmpty());  // key -1: no query until the button
        QVERIFY(f->RunQuery());
        f->filterEdits[0]->setText(number);
        f->filterEdits[1]->setText(unit);
        f->ApplyFilter();
        QCOMPARE(f->cdsMain.recordCount(), visible);
        // The filter is applied once and not kept, so the next RunQuery shows all three rows.
        QVERIFY(f->KeptFilters.isEmpty());
        QVERIFY(f->RunQuery());
        QCOMPARE(f->cdsMain.recordCount(), 3);
    }

    // "查询条件": tested conditions filter once; a set condition the report cannot test rejects all.
    void conditions() {
        std::unique_ptr<TReportForm> f(ShowReport(QStringLiteral("TFRM_TestSub")));
        QVERIFY(f->RunQuery());
        // "-00" passes all three bill numbers, but "商贸" passes only row 1 and the null unit fails,
        // leaving 1 row.
        masterdata::selectConditionDialog() = [](masterdata::TSelectConditions& c) {
            c.billNumber = QStringLiteral("-00");
            c.partner = QStringLiteral("商贸");
            return true;
        };
        f->SelectCondition();
        QCOMPARE(f->cdsMain.recordCount(), 1);
        // The department has no condition column and rejectUntested is set, so every row is
        // rejected.
        masterdata::selectConditionDialog() = [](masterdata::TSelectConditions& c) {
            c.department = QStringLiteral("销售部");
            return true;
        };
        f->SelectCondition();
        QCOMPARE(f->cdsMain.recordCount(), 0);
        QVERIFY(f->RunQuery());
        QCOMPARE(f->cdsMain.recordCount(), 3);
    }

    // Detail double click opens the bill of a listed type only.
    void detailDrillsToBill() {
        // Opening with a key and dates queries immediately, sending key 4 and setting the pickers
        // from the given dates.
        std::unique_ptr<TReportForm> f(ShowReport(QStringLiteral("TFRM_TestSub"), 4, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31")));
        QVERIFY(f);
        QCOMPARE(queries().size(), 1);
        QCOMPARE(queries().front()[4].toInt(), 4);
        QCOMPARE(f->dtpBegin->date(), QDate(2026, 3, 1));
        QVector<QPair<QString, int>> opened;
        auto& bills = sharedOpeners().bills;
        // A type whose BillOpenerName is empty gets no recording opener; each opener that is
        // installed records its name and the idx it received and returns no window.
        for (int type : {17, 52, 99}) {
            const QString name = BillOpenerName(type);
            if (!name.isEmpty())
                bills[name] = [&opened, name](bool, int idx, int) -> QWidget* {
                    opened << qMakePair(name, idx);
                    return nullptr;
                };
        }
        // Drilling rows 1 to 3 opens only types 17 and 52, and the idx passed is MAINTABLEIDX (41,
        // 42), not IDX.
        for (int row = 1; row <= 3; ++row) {
            f->cdsMain.setRecNo(row);
            f->DrillDown();
        }
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0], qMakePair(BillOpenerName(17), 41));
        QCOMPARE(opened[1], qMakePair(BillOpenerName(52), 42));
        // The openers are shared beyond this test and capture local variables, so they are cleared
        // before those variables go out of scope.
        bills.clear();
    }

    // Print rows: fields named by captions, texts cut to their GBK size, amounts as text when asked.
    void printRows() {
        std::unique_ptr<TReportForm> f(ShowReport(QStringLiteral("TFRM_TestSub")));
        QVERIFY(f->RunQuery());
        const Variant data = f->PrintData();
        const DataPacket* p = data.packet();
        QVERIFY(p);
        // One field is produced per print entry, named by its caption rather than by the dataset
        // field.
        QCOMPARE(p->fields.size(), 3);
        QCOMPARE(p->fields[0].name, QStringLiteral("单据日期"));
        QCOMPARE(p->fields[0].type, FieldType::DateTime);
        QCOMPARE(p->rows.size(), size_t(3));
        // The six-byte limit holds three two-byte GBK characters, so "东方商贸" loses its last
        // character.
        QCOMPARE(p->rows[0][1].toString(), QStringLiteral("东方商"));  // 6 bytes
        QCOMPARE(p->rows[0][2].toString(), QStringLiteral("100.5"));
        // The null unit prints as an empty string.
        QCOMPARE(p->rows[2][1].toString(), QString());
    }

    // Export: the save dialog offers the report's filter; a name ending in .xlsx gets an .xlsx workbook
    // with the visible columns and the rows in the sheet named by the caption; the summary offers .xls.
    void exportWritesTheChosenFormat() {
        QTemporaryDir dir;
        QStringList filters;
        QString answer;
        // The hook stands in for the save dialog, recording each filter offered and answering with
        // the current answer.
        fileask::setHook([&](const fileask::Request& r) {
            filters << r.filter;
            return answer;
        });
        std::unique_ptr<TReportForm> d(ShowReport(QStringLiteral("TFRM_TestSub")));
        QVERIFY(d->RunQuery());
        answer = dir.filePath(QStringLiteral("明细.xlsx"));
        d->BtnExcel->click();
        std::unique_ptr<TReportForm> s(ShowReport(QStringLiteral("TFRM_TestMtb")));
        QVERIFY(s->RunQuery());
        answer = dir.filePath(QStringLiteral("汇总.xls"));
        s->BtnExcel->click();
        fileask::setHook({});
        QCOMPARE(mb::script::count(), 0);
        // The detail offers its own xls-or-xlsx filter, while the summary, having none set, offers
        // only .xls.
        QCOMPARE(filters, (QStringList{QStringLiteral(".xls|*.xls|.xlsx|*.xlsx"), QStringLiteral(".xls|*.xls")}));

        const xlsxread::Book b = xlsxread::read(dir.filePath(QStringLiteral("明细.xlsx")));
        QVERIFY2(b.ok, qPrintable(b.error));
        QCOMPARE(b.sheetName, QStringLiteral("测试明细"));
        // The sheet has a header row plus the three data rows.
        QCOMPARE(b.rows, 4);
        QCOMPARE((QStringList{b.text(0, 0), b.text(0, 1), b.text(0, 2), b.text(0, 3)}),
                 (QStringList{QStringLiteral("单据日期"), QStringLiteral("单据编号"), QStringLiteral("单位名称"), QStringLiteral("金额")}));
        QCOMPARE((QStringList{b.text(1, 1), b.text(1, 2), b.value(1, 3)}),
                 (QStringList{QStringLiteral("FY-003"), QStringLiteral("东方商贸"), QStringLiteral("100.5")}));
        QVERIFY(b.text(1, 0).startsWith(QStringLiteral("2026")));
        QCOMPARE(b.text(3, 1), QStringLiteral("fy-002"));
        QVERIFY(!b.has(3, 2));  // no unit: blank
        QCOMPARE(b.value(3, 3), QStringLiteral("-5"));

        QFile xls(dir.filePath(QStringLiteral("汇总.xls")));
        QVERIFY(xls.open(QIODevice::ReadOnly));
        // A .xls workbook is checked only by its first four bytes, which are the compound-file
        // signature such files start with.
        QCOMPARE(xls.read(4), QByteArray::fromHex("D0CF11E0"));
    }

    // Empty answers: export, print and the drill-down do nothing and show nothing.
    void emptyDoesNothing() {
        // This handler replaces the one from init, returning the same fields with no rows while
        // still granting the rights check.
        server_->setHandler([this](const QString&, const QString& method, VariantList& a, QString&) {
            if (method == QLatin1String("QTwoDataByIntAndDate")) {
                DataPacket p = rows();
                p.rows.clear();
                a[4] = Variant(p);
                a[7] = Variant(true);
            } else if (method == QLatin1String("QTwoDataByTwoInt")) {
                a[5] = Variant(true);
            }
        });
        std::unique_ptr<TReportForm> f(ShowReport(QStringLiteral("TFRM_TestSub")));
        QVERIFY(f->RunQuery());
        f->ExportRows();
        f->PrintRows();
        f->DrillDown();
        QCOMPARE(mb::script::count(), 0);
        // With no rows, the sum edit shows zero formatted with two decimals.
        QCOMPARE(f->sumEdits.front()->text(), QStringLiteral("0.00"));
    }
};

QTEST_MAIN(TestReportFrame)
#include "tst_report_frame.moc"
