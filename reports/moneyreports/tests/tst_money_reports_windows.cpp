// The money report windows against a live server over the book of MoneyBook.h: each window opened by
// its class name through the dispatcher, queried with its own button, its rows and footer against the
// hand figures; the drill-downs (summary to detail with the row's key and the window's dates, business
// status to its bills, detail rows to the bill openers of their types), the ledger's summary texts,
// the income detail's prefix filter and the export to .xlsx.
#include "DBGrid.h"
#include "Dispatcher.h"
#include "FileAsk.h"
#include "LiveAppServer.h"
#include "LiveClientTest.h"
#include "MoneyBook.h"
#include "Openers.h"
#include "ReportsRegister.h"
#include "SharedRoutines.h"
#include "XlsxRead.h"
#include "moneyreports/MoneyReports.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::test;
using belq::reports::TReportForm;

namespace {

std::unique_ptr<TReportForm> open(const char* className) {
    return std::unique_ptr<TReportForm>(dynamic_cast<TReportForm*>(mainwin::CreateFormByClass(QString::fromLatin1(className))));
}

// The value of `field` in the row where `key` holds `text`; null when no row does.
Variant valueWhere(TReportForm& f, const char* key, const QString& text, const char* field) {
    const int k = f.cdsMain.fieldIndex(QString::fromLatin1(key)), v = f.cdsMain.fieldIndex(QString::fromLatin1(field));
    for (int r = 0; r < f.cdsMain.recordCount(); ++r)
        if (f.cdsMain.valueAt(r, k).toString() == text) return f.cdsMain.valueAt(r, v);
    return Variant();
}

bool moveTo(TReportForm& f, const char* key, const QString& text) { return f.cdsMain.locate(QString::fromLatin1(key), Variant(text)); }

// What a modal window showed: runs `action`, which opens one, reads it and closes it.
struct Seen {
    QString className;
    int key = 0, rows = -1;
    QString begin, end, sum, label;
};
Seen whileModal(const std::function<void()>& action) {
    Seen seen;
    QTimer::singleShot(0, [&seen] {
        auto* w = qobject_cast<TReportForm*>(QApplication::activeModalWidget());
        if (!w) return;
        seen = {w->objectName(), w->Key, w->cdsMain.recordCount(), w->BeginText(), w->EndText(), w->SumText(0), w->KeyName};
        if (auto* item = qobject_cast<reports::TFRM_FARESTATUSITEM*>(w)) seen.sum = item->SumText(1);
        w->close();
    });
    action();
    QCoreApplication::processEvents();  // no window opened: the check runs now and finds none
    return seen;
}

}  // namespace

class MoneyReportsWindowsTest : public test::LiveClientTest {
    Q_OBJECT

public:
    MoneyReportsWindowsTest() : LiveClientTest(false) {}

private:
    MoneyBook book;
    QList<std::pair<int, int>> opened;  // (bill type, IDX) the bill openers were asked for

    void fixture() override {
        reports::Register();
        book.build(server_.dataDir(), server_.port());
        // Bill windows record what they were asked to open.
        for (int type : {2, 8, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 51, 52, 53, 54, 55, 56})
            sharedOpeners().bills[BillOpenerName(type)] = [this, type](bool, int idx, int) -> QWidget* {
                opened.append({type, idx});
                return nullptr;
            };
    }

private slots:
    // Each window from the menu, queried over March 2001 (the account summary over its own week).
    void windowsAndRows() {
        struct Case {
            const char* className;
            const char* caption;
            bool dated;
            int rows;         // -1: not compared (accounts of the demo data take part)
            const char* key;  // a row's key column and value, and the figure of that row
            const char* keyText;
            const char* field;
            double figure;
            const char* footer;  // the first footer total (empty: none compared)
        };
        const Case cases[] = {
            {"TFrm_PutOutMtb", "费用汇总", true, 4, "ITEMNAME", "办公费", "SUMMONEY", 150, "330.00"},
            {"TFRM_PutInMtb", "收入汇总", true, 2, "ITEMNAME", "其他收入", "SUMMONEY", 1000, "1050.00"},
            {"TFRM_PutOutSub", "费用明细", true, 5, "ITEMNAME", "差旅费", "SUMMONEY", 80, "330.00"},
            {"TFRM_PutInSub", "收入明细", true, 2, "BILLOFDOCUTYPE", "其它收入单", "SUMMONEY", 50, "1050.00"},
            {"TFRM_MoneyAccMtb", "现金银行汇总", false, -1, "GATHERINGPAYMENTACCOUNT", "报表现金", "SUMMONEY", 410, ""},
            {"TFRM_MoneyAccSub", "现金银行明细", true, 11, "BILLOFDOCUTYPE", "付款单", "DECMONEY", 100, ""},
            {"TFRM_BANKROLLMID", "资金查询", true, -1, "ACCOUNTNAME", "报表银行", "SUMMONEY", 570, ""},
            {"TFRM_FARESTATUSMTB", "经营状况汇总", true, -1, "CODENAME", "06", "SUMMONEY", 738, ""},
        };
        for (const Case& k : cases) {
            std::unique_ptr<TReportForm> f = open(k.className);
            QVERIFY2(f, k.className);
            QCOMPARE(f->windowTitle(), QString::fromUtf8(k.caption));
            QCOMPARE(f->cdsMain.active() ? f->cdsMain.recordCount() : 0, 0);  // nothing before the query
            if (k.dated) f->SetDates(QDateTime(MoneyBook::d1, QTime(0, 0)), QDateTime(MoneyBook::d3, QTime(23, 59)));
            QTest::mouseClick(f->btnQuery, Qt::LeftButton);
            if (k.rows >= 0) QVERIFY2(f->cdsMain.recordCount() == k.rows, k.className);
            QVERIFY2(valueWhere(*f, k.key, QString::fromUtf8(k.keyText), k.field).toDouble() == k.figure, k.className);
            if (*k.footer) QVERIFY2(f->SumText(0) == QLatin1String(k.footer), qPrintable(f->SumText(0)));
        }
        // The business status opens on the first day of the month, the details at the current time.
        QCOMPARE(open("TFRM_FARESTATUSMTB")->dtpBegin->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
        QVERIFY(open("TFRM_PutOutSub")->dtpBegin->time() != QTime(0, 0) || QTime::currentTime() < QTime(0, 1));
        QVERIFY(open("TFRM_MoneyAccMtb")->dtpBegin->isHidden());
    }

    // Summary rows open their detail modally with the row's key and the summary's days; the business
    // status opens the bills of a heading, and a computed heading opens nothing.
    void summaryDrillDown() {
        std::unique_ptr<TReportForm> out = open("TFrm_PutOutMtb");
        out->SetDates(QDateTime(MoneyBook::d1, QTime(0, 0)), QDateTime(MoneyBook::d3, QTime(0, 0)));
        QVERIFY(out->RunQuery());
        QVERIFY(moveTo(*out, "ITEMNAME", QStringLiteral("办公费")));
        Seen s = whileModal([&] { out->DrillDown(); });
        QCOMPARE(s.className, QStringLiteral("TFRM_PutOutSub"));
        QCOMPARE(s.key, 71);
        QCOMPARE(s.rows, 2);
        QCOMPARE(s.begin, QStringLiteral("2001-03-01"));
        QCOMPARE(s.end, QStringLiteral("2001-03-10"));
        QCOMPARE(s.sum, QStringLiteral("150.00"));

        std::unique_ptr<TReportForm> acc = open("TFRM_MoneyAccMtb");
        QVERIFY(acc->RunQuery());
        QVERIFY(moveTo(*acc, "GATHERINGPAYMENTACCOUNT", QStringLiteral("报表银行")));
        s = whileModal([&] { acc->DrillDown(); });
        QCOMPARE(s.className, QStringLiteral("TFRM_MoneyAccSub"));
        QCOMPARE(s.key, int(book.accB));
        QCOMPARE(s.label, QStringLiteral("报表银行"));
        QCOMPARE(s.rows, 1);  // the seven days up to today: the opening row only

        std::unique_ptr<TReportForm> fare = open("TFRM_FARESTATUSMTB");
        fare->SetDates(QDateTime(MoneyBook::d1, QTime(0, 0)), QDateTime(MoneyBook::d3, QTime(0, 0)));
        QVERIFY(fare->RunQuery());
        QVERIFY(moveTo(*fare, "CODENAME", QStringLiteral("04")));
        s = whileModal([&] { fare->DrillDown(); });
        QCOMPARE(s.className, QStringLiteral("TFRM_FARESTATUSITEM"));
        QCOMPARE(s.rows, 5);
        QCOMPARE(s.sum, QStringLiteral("330.00"));  // the footer's 增加金额
        QCOMPARE(s.begin, QStringLiteral("2001-03-01"));
        QVERIFY(moveTo(*fare, "CODENAME", QStringLiteral("03")));
        s = whileModal([&] { fare->DrillDown(); });
        QCOMPARE(s.rows, -1);
    }

    // Detail rows open the bill of their type; types outside the window's list open nothing.
    void billDrillDown() {
        struct Case {
            const char* className;
            const char* keyField;
            QString keyText;
            int type;  // 0: nothing opens
        };
        const Case cases[] = {
            {"TFRM_PutOutSub", "ITEMNAME", QStringLiteral("差旅费"), 17},
            {"TFRM_PutOutSub", "BILLTYPEIDX", QStringLiteral("52"), 52},
            {"TFRM_PutInSub", "BILLTYPEIDX", QStringLiteral("51"), 51},
            {"TFRM_PutInSub", "BILLTYPEIDX", QStringLiteral("18"), 18},
            {"TFRM_MoneyAccSub", "BILLTYPEIDX", QStringLiteral("21"), 21},
            {"TFRM_MoneyAccSub", "BILLTYPEIDX", QStringLiteral("19"), 19},
            {"TFRM_MoneyAccSub", "BILLOFDOCUTYPE", QStringLiteral("期初余额"), 0},
            {"TFRM_FARESTATUSITEM", "BILLTYPE", QStringLiteral("14"), 14},
        };
        for (const Case& k : cases) {
            std::unique_ptr<TReportForm> f;
            if (QLatin1String(k.className) == QLatin1String("TFRM_FARESTATUSITEM"))
                f.reset(reports::ShowFareStatusItem(1, -1, -1, QStringLiteral("2001-03-01"), QStringLiteral("2001-03-10")));
            else
                f.reset(reports::ShowReport(QString::fromLatin1(k.className), -1, QStringLiteral("2001-03-01"), QStringLiteral("2001-03-10")));
            QVERIFY(f);
            if (!f->cdsMain.active()) QVERIFY(f->RunQuery());
            QVERIFY2(moveTo(*f, k.keyField, k.keyText), k.className);
            opened.clear();
            f->DrillDown();
            if (!k.type) {
                QVERIFY(opened.isEmpty());
                continue;
            }
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened[0].first, k.type);
            QCOMPARE(opened[0].second, f->cdsMain.value(f->spec().billField).toInt());
        }
    }

    // The ledger's summary texts come from the bill headers by the number's prefix; the income
    // detail's Enter filter takes a prefix of the first text given, and the next query shows all rows.
    void ledgerTextsAndIncomeFilter() {
        std::unique_ptr<TReportForm> f(reports::ShowReport(QStringLiteral("TFRM_MoneyAccSub"), int(book.accB), QStringLiteral("2001-03-01"),
                                                           QStringLiteral("2001-03-10"), QStringLiteral("报表银行")));
        QVERIFY(f);
        QCOMPARE(f->cdsMain.recordCount(), 5);
        QVERIFY(moveTo(*f, "BILLOFDOCUTYPE", QStringLiteral("收款单")));
        QCOMPARE(f->cdsMain.value(QStringLiteral("remark")).toString(), QStringLiteral("摘要UBANKUpdateGather"));
        QVERIFY(moveTo(*f, "BILLOFDOCUTYPE", QStringLiteral("期初余额")));
        QCOMPARE(f->cdsMain.value(QStringLiteral("remark")).toString(), QString());
        QCOMPARE(f->cdsMain.valueAt(4, f->cdsMain.fieldIndex(QStringLiteral("LEFTMONEY"))).toDouble(), 570.0);
        // The bills that move an account, by their first three letters; no other bill, nor a shorter number.
        const std::pair<const char*, int> prefixes[] = {{"FKD1", 20}, {"FYKZ", 17}, {"QTSR", 18}, {"SKD", 19},  {"YHCQK", 21},
                                                        {"ZJJS", 52}, {"ZJZJ", 51}, {"XSKD", 0},  {"YSZJ1", 0}, {"SK", 0}};
        for (const auto& [number, type] : prefixes) QCOMPARE(reports::TFRM_MoneyAccSub::BillTypeOfNumber(QString::fromLatin1(number)), type);

        std::unique_ptr<TReportForm> in(reports::ShowReport(QStringLiteral("TFRM_PutInSub"), -1, QStringLiteral("2001-03-01"), QStringLiteral("2001-03-10")));
        QVERIFY(in->RunQuery());
        QCOMPARE(in->cdsMain.recordCount(), 2);
        const auto enter = [&](const QString& item, const QString& salesman) {
            in->filterEdits[0]->setText(item);
            in->filterEdits[1]->setText(salesman);
            QTest::keyClick(in->filterEdits[0], Qt::Key_Return);
            return in->cdsMain.recordCount();
        };
        QCOMPARE(enter(QString(), QStringLiteral("报表")), 2);
        QCOMPARE(enter(QStringLiteral("利息"), QStringLiteral("报表")), 1);  // the item edit comes first
        QCOMPARE(enter(QString(), QStringLiteral("表员")), 0);               // a prefix, not a substring
        QCOMPARE(enter(QStringLiteral("利息"), QString()), 0);               // nothing shown: Enter does nothing
        QVERIFY(in->RunQuery());
        QCOMPARE(in->cdsMain.recordCount(), 2);
        QCOMPARE(enter(QStringLiteral("利息'"), QString()), 0);  // a quote is only searched for
        QVERIFY(in->RunQuery());
        QCOMPARE(in->cdsMain.recordCount(), 2);
        // "过滤" in the expense detail: a substring of the item, then every row again on the next query.
        std::unique_ptr<TReportForm> out(reports::ShowReport(QStringLiteral("TFRM_PutOutSub"), -1, QStringLiteral("2001-03-01"), QStringLiteral("2001-03-10")));
        QVERIFY(out->RunQuery());
        out->filterEdits[0]->setText(QStringLiteral("公"));
        QTest::mouseClick(out->Button2, Qt::LeftButton);
        QCOMPARE(out->cdsMain.recordCount(), 2);
        QCOMPARE(out->SumText(0), QStringLiteral("150.00"));
        QVERIFY(out->RunQuery());
        QCOMPARE(out->cdsMain.recordCount(), 5);
    }

    // Export: the expense detail's dialog offers .xlsx, and a name ending in .xlsx gets a workbook of
    // the window's rows in the sheet "费用明细"; the expense summary's dialog offers .xls only.
    void exportToXlsx() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("费用明细.xlsx"));
        QStringList filters;
        fileask::setHook([&](const fileask::Request& r) {
            filters << r.filter;
            return filters.size() == 1 ? path : QString();
        });
        for (const char* className : {"TFRM_PutOutSub", "TFrm_PutOutMtb"}) {
            std::unique_ptr<TReportForm> f = open(className);
            f->SetDates(QDateTime(MoneyBook::d1, QTime(0, 0)), QDateTime(MoneyBook::d3, QTime(23, 59)));
            QTest::mouseClick(f->btnQuery, Qt::LeftButton);
            QTest::mouseClick(f->BtnExcel, Qt::LeftButton);
        }
        fileask::setHook({});
        QCOMPARE(filters, (QStringList{QStringLiteral(".xls|*.xls|.xlsx|*.xlsx"), QStringLiteral(".xls|*.xls")}));
        const xlsxread::Book b = xlsxread::read(path);
        QVERIFY2(b.ok, qPrintable(b.error));
        QCOMPARE(b.sheetName, QStringLiteral("费用明细"));
        QCOMPARE(b.rows, 6);
        QCOMPARE((QStringList{b.text(0, 0), b.text(0, 1), b.text(0, 3), b.text(0, 5)}),
                 (QStringList{QStringLiteral("单据日期"), QStringLiteral("单据编号"), QStringLiteral("项目名称"), QStringLiteral("金额")}));
        QStringList travel;
        for (int r = 1; r < b.rows; ++r)
            if (b.text(r, 3) == QStringLiteral("差旅费")) travel << b.value(r, 5);
        QCOMPARE(travel, QStringList{QStringLiteral("80")});
    }

    // The print rows by their captions: the income detail carries the amount as text, the business
    // status prints its own rows.
    void printRows() {
        struct Case {
            const char* className;
            const char* caption;  // a print field and its type
            FieldType type;
            int fields;
        };
        const Case cases[] = {
            {"TFRM_PutInSub", "金额", FieldType::WideString, 11},     {"TFRM_PutOutSub", "金额", FieldType::Float, 10},
            {"TFRM_PutOutSub", "单据日期", FieldType::DateTime, 10},  {"TFRM_MoneyAccSub", "剩余金额", FieldType::Float, 8},
            {"TFRM_FARESTATUSMTB", "SORTIDX", FieldType::Integer, 6},
        };
        for (const Case& k : cases) {
            std::unique_ptr<TReportForm> f(
                reports::ShowReport(QString::fromLatin1(k.className), -1, QStringLiteral("2001-03-01"), QStringLiteral("2001-03-10")));
            QVERIFY(f && f->RunQuery());
            const Variant v = f->PrintData();
            const DataPacket* p = v.packet();
            QVERIFY2(p && p->fields.size() == k.fields, k.className);
            const int i = p->fieldIndex(QString::fromUtf8(k.caption));
            QVERIFY2(i >= 0 && p->fields[i].type == k.type, k.className);
            QCOMPARE(int(p->rows.size()), f->cdsMain.recordCount());
        }
        // Opened with an item, the detail queries at once.
        std::unique_ptr<TReportForm> all(reports::ShowReport(QStringLiteral("TFRM_PutInSub"), 65, QStringLiteral("2001-03-01"), QStringLiteral("2001-03-10")));
        const DataPacket p = *all->PrintData().packet();
        QCOMPARE(p.rows[0][size_t(p.fieldIndex(QStringLiteral("金额")))].toString(), QStringLiteral("1000"));
    }
};

QTEST_MAIN(MoneyReportsWindowsTest)
#include "tst_money_reports_windows.moc"
