// The gross-profit windows by goods and per sales bill against a live server: opened by their class
// names through the dispatcher, queried over a small fixture of audited sales and a return with their
// stored costs, the per-bill filter texts, the dialog's conditions of the lists, the footer totals,
// the print rows, and the drill-downs from summary to detail to the bill.
//
// BELQ_PROFIT_SCREENSHOT=<folder> also saves a picture of the per-bill window.
#include "DBGrid.h"
#include "Dispatcher.h"
#include "LiveClientTest.h"
#include "Openers.h"
#include "ReportsRegister.h"
#include "lists/Pickers.h"
#include "profit/ProfitByGoods.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::test;
using belq::reports::TReportForm;

namespace {

TReportForm* openByClass(const char* className) { return dynamic_cast<TReportForm*>(mainwin::CreateFormByClass(QString::fromLatin1(className))); }

// Runs `inside` on the modal window a drill-down opens, then closes it.
template <typename F>
void onModal(QObject* context, F inside) {
    QTimer::singleShot(0, context, [inside] {
        auto* w = qobject_cast<TReportForm*>(QApplication::activeModalWidget());
        if (!w) return;
        inside(w);
        w->Close();
    });
}

QString sumOf(TReportForm* f, int i) { return f->sumEdits[size_t(i)]->text(); }

// The day of the fixture's bills.
const QDate kDay(2025, 6, 10);
void onFixtureDay(TReportForm* f) { f->SetDates(QDateTime(kDay, QTime(0, 0)), QDateTime(kDay, QTime(0, 0))); }

}  // namespace

class ProfitGoodsWindowsTest : public test::LiveClientTest {
    Q_OBJECT

public:
    ProfitGoodsWindowsTest() : LiveClientTest(false) {}

private:
    std::vector<std::pair<int, int>> opened;  // bills the drill-downs opened (type, IDX)

    void fixture() override {
        reports::Register();
        for (const auto& [type, name] : {std::pair{14, "ShowSaleBill"}, {16, "ShowRecedeSale"}})
            sharedOpeners().bills[QString::fromLatin1(name)] = [this, type](bool, int idx, int) -> QWidget* {
                opened.push_back({type, idx});
                return nullptr;
            };
        // Two sales (one by a salesman, one from a batch without one) and a return, audited, with the
        // unit costs their audit stored: amount 25, cost 13, profit 12.
        QVERIFY(ExecFixtureSQL(QStringLiteral(
            "INSERT INTO BEIM_TRADEUNITSORT (IDX, SortCode, SortName) VALUES (9101, 'QS1', '批发类'), (9102, 'QS2', '零售类')\n"
            "INSERT INTO BEIM_TRADEUNIT (IDX, UnitCode, UnitName, SORTIDX) VALUES (9101, 'QA', '窗甲', 9101), (9102, 'QB', '窗乙', 9102)\n"
            "INSERT INTO BEIM_EMPLOYEE (IDX, EMPLOYEENAME, EMPLOYEENUMBER) VALUES (9101, '窗张', 'QE1')\n"
            "INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC, COSTCHECKIDX) VALUES (9101, 'QG1', '窗货一', '红', 10002), "
            "(9102, 'QG2', '窗货二', '蓝', 10003)\n"
            "INSERT INTO DEIM_STM (IDX, STMCOD, STMNAM) VALUES (9101, 'W9101', '窗仓')\n"
            "INSERT INTO DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, TRADEUNITIDX, STMIDX, OperID, BillManID) "
            "VALUES "
            "(9101, 'Q-1', '2025-06-10 10:00:00', 14, 1, 0, 0, 9101, 9101, 9101, 1), (9102, 'Q-2', '2025-06-10 10:00:00', 14, 1, 0, 0, 9102, 9101, NULL, 1)\n"
            "INSERT INTO DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER, numbill, UNITPRICE, AFDISCOUNTMONEY, CostPrice, Batch) VALUES "
            "(9101, 9101, 1, 9101, 2, 2, 10, 20, 4, NULL), (9102, 9102, 1, 9102, 1, 1, 15, 15, 9, 'QB1')\n"
            "INSERT INTO DEIM_SALERECEDEMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, TRADEUNITIDX, STMIDX, OperID, BillManID) "
            "VALUES "
            "(9101, 'QT-1', '2025-06-10 10:00:00', 16, 1, 0, 0, 9101, 9101, 9101, 1)\n"
            "INSERT INTO DEIM_SALERECEDESUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER, numbill, UNITPRICE, AFDISCOUNTMONEY, CostPrice) VALUES "
            "(9101, 9101, 1, 9101, 1, 1, 10, 10, 4)")));
    }

private slots:
    // Per bill, opened by its class name: one row a bill, four totals, the four texts filter after
    // "查找" and stay for the next query, printing takes every loaded row, a row opens its lines and a
    // line its bill.
    void perBill() {
        std::unique_ptr<TReportForm> f(openByClass("TFRM_XiaoshoumaoliBill"));
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("销售毛利按单查询"));
        QCOMPARE(f->dtpBegin->date(), QDate::currentDate().addDays(-6));
        onFixtureDay(f.get());
        QVERIFY(f->RunQuery());
        QCOMPARE(f->cdsMain.recordCount(), 3);
        QCOMPARE((QStringList{sumOf(f.get(), 0), sumOf(f.get(), 1), sumOf(f.get(), 2), sumOf(f.get(), 3)}),
                 (QStringList{QStringLiteral("2"), QStringLiteral("25.00"), QStringLiteral("13.00"), QStringLiteral("12.00")}));

        auto* sort = f->findChild<QLineEdit*>(QStringLiteral("edtSort"));
        auto* number = f->findChild<QLineEdit*>(QStringLiteral("edtNumber"));
        auto* salesman = f->findChild<QLineEdit*>(QStringLiteral("edtSalesman"));
        auto* unit = f->findChild<QLineEdit*>(QStringLiteral("edtUnit"));
        auto* find = f->findChild<QPushButton*>(QStringLiteral("btnFind"));
        QVERIFY(sort && number && salesman && unit && find);
        struct Case {
            const char *sort, *number, *salesman, *unit;
            int rows;
            const char* profit;
        };
        const Case cases[] = {
            {"批发", "", "", "", 2, "6.00"}, {"", "Q-1", "", "", 1, "12.00"},   {"", "q-1", "", "", 0, "0.00"}, {"", "", "窗张", "", 2, "6.00"},
            {"", "", "", "窗乙", 1, "6.00"}, {"零售", "", "窗", "", 0, "0.00"}, {"", "", "", "", 3, "12.00"},
        };
        for (const Case& k : cases) {
            sort->setText(QString::fromUtf8(k.sort));
            number->setText(QString::fromUtf8(k.number));
            salesman->setText(QString::fromUtf8(k.salesman));
            unit->setText(QString::fromUtf8(k.unit));
            find->click();
            const QString what = QStringLiteral("%1/%2/%3/%4").arg(sort->text(), number->text(), salesman->text(), unit->text());
            QVERIFY2(f->cdsMain.recordCount() == k.rows, qPrintable(what));
            QVERIFY2(sumOf(f.get(), 3) == QString::fromLatin1(k.profit), qPrintable(what + QStringLiteral(": ") + sumOf(f.get(), 3)));
        }
        if (const QString dir = qEnvironmentVariable("BELQ_PROFIT_SCREENSHOT"); !dir.isEmpty()) {
            f->show();
            f->grab().save(dir + QStringLiteral("/TFRM_XiaoshoumaoliBill.png"));
        }
        // The texts stay: the next query is filtered again; printing still takes every loaded row.
        salesman->setText(QStringLiteral("窗张"));
        QVERIFY(f->RunQuery());
        QCOMPARE(f->cdsMain.recordCount(), 2);
        QCOMPARE(f->PrintData().packet()->rows.size(), size_t(3));

        // Row -> the lines of its bill -> the bill.
        QVERIFY(f->cdsMain.locate(QStringLiteral("billnumber"), Variant(QStringLiteral("QT-1"))));
        QStringList lines;
        opened.clear();
        onModal(this, [&](TReportForm* d) {
            lines << d->windowTitle() << QString::number(d->cdsMain.recordCount()) << sumOf(d, 3);
            d->DrillDown();
        });
        f->DrillDown();
        QCOMPARE(lines, (QStringList{QStringLiteral("销售毛利按单明细"), QStringLiteral("1"), QStringLiteral("-6.00")}));
        QCOMPARE(opened, (std::vector<std::pair<int, int>>{{16, 9101}}));

        // A double click on an empty list opens the lines of no bill number, queried at once.
        f->SetDates(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
        QVERIFY(f->RunQuery());
        QCOMPARE(f->cdsMain.recordCount(), 0);
        lines.clear();
        onModal(this, [&](TReportForm* d) { lines << d->windowTitle() << QString::number(d->cdsMain.active()) << QString::number(d->cdsMain.recordCount()); });
        QTest::mouseDClick(f->dgMain->viewport(), Qt::LeftButton);
        QCOMPARE(lines, (QStringList{QStringLiteral("销售毛利按单明细"), QStringLiteral("1"), QStringLiteral("0")}));
    }

    // By goods, opened by its class name: one row a goods with the total profit; a row opens the lines
    // of its goods over the same days, and a line its bill.
    void byGoods() {
        std::unique_ptr<TReportForm> f(openByClass("TFRM_PROFITMTBBYGOODS"));
        QVERIFY(f);
        onFixtureDay(f.get());
        QVERIFY(f->RunQuery());
        QCOMPARE(f->cdsMain.recordCount(), 2);
        QCOMPARE(sumOf(f.get(), 0), QStringLiteral("12.00"));
        QVERIFY(f->cdsMain.locate(QStringLiteral("GOODCODE"), Variant(QStringLiteral("QG1"))));
        QStringList detail;
        opened.clear();
        onModal(this, [&](TReportForm* d) {
            detail << d->windowTitle() << QString::number(d->cdsMain.recordCount()) << sumOf(d, 0) << d->BeginText();
            d->cdsMain.setRecNo(1);
            d->DrillDown();
        });
        f->DrillDown();
        QCOMPARE(detail, (QStringList{QStringLiteral("销售毛利明细_按货品"), QStringLiteral("2"), QStringLiteral("6.00"),
                                      kDay.toString(QStringLiteral("yyyy-MM-dd"))}));
        QCOMPARE(opened.size(), size_t(1));
        QVERIFY(opened[0] == std::make_pair(14, 9101) || opened[0] == std::make_pair(16, 9101));
    }

    // The lists' conditions: the goods lines test texts in their columns and category codes from the
    // start; the goods-and-customer list matches the unit by its name and passes no row for a
    // condition it has no column for.
    void conditions() {
        masterdata::TSelectConditions answer;
        masterdata::selectConditionDialog() = [&answer](masterdata::TSelectConditions& c) {
            c = answer;
            return true;
        };
        struct Case {
            const char* window;
            masterdata::TSelectConditions cond;
            int rows;
        };
        auto with = [](auto set) {
            masterdata::TSelectConditions c;
            set(c);
            return c;
        };
        const QList<Case> cases{
            {"TFRM_PROFITSUBBYGOODS", {}, 3},
            {"TFRM_PROFITSUBBYGOODS", with([](auto& c) { c.salesman = QStringLiteral("窗张"); }), 2},
            {"TFRM_PROFITSUBBYGOODS", with([](auto& c) { c.billNumber = QStringLiteral("Q-2"); }), 1},
            {"TFRM_PROFITSUBBYGOODS", with([](auto& c) { c.tradeSort = QStringLiteral("QS"); }), 3},
            {"TFRM_PROFITSUBBYGOODS", with([](auto& c) { c.tradeSort = QStringLiteral("S1"); }), 0},
            {"TFRM_PROFITSUBBYGOODS", with([](auto& c) { c.batch = QStringLiteral("QB"); }), 1},
            {"TFRM_PROFITSUBBYGOODS", with([](auto& c) { c.warehouse = QStringLiteral("窗仓"); }), 0},
            {"TFRM_ProfitUnitGoods", {}, 2},
            {"TFRM_ProfitUnitGoods", with([](auto& c) { c.partner = QStringLiteral("窗甲"); }), 1},
            {"TFRM_ProfitUnitGoods", with([](auto& c) { c.partner = QStringLiteral("窗"); }), 0},
            {"TFRM_ProfitUnitGoods", with([](auto& c) { c.salesman = QStringLiteral("窗张"); }), 0},
            {"TFRM_ProfitUnitGoods", with([](auto& c) { c.goodsIdx = 9102; }), 1},
            {"TFRM_ProfitUnitGoods", with([](auto& c) { c.spec = QStringLiteral("红"); }), 1},
            {"TFRM_ProfitUnitGoods", with([](auto& c) { c.price = 1; }), 0},
            {"TFRM_SaleProfitList", {}, 3},
            {"TFRM_SaleProfitList", with([](auto& c) { c.partner = QStringLiteral("窗乙"); }), 1},
        };
        for (const Case& k : cases) {
            std::unique_ptr<TReportForm> f(openByClass(k.window));
            QVERIFY2(f, k.window);
            onFixtureDay(f.get());
            QVERIFY2(f->RunQuery(), k.window);
            answer = k.cond;
            f->MYC_Button1->click();
            QVERIFY2(f->cdsMain.recordCount() == k.rows, qPrintable(QStringLiteral("%1: %2 rows").arg(QLatin1String(k.window)).arg(f->cdsMain.recordCount())));
            // The next query shows every row again.
            QVERIFY(f->RunQuery());
            QVERIFY(f->cdsMain.recordCount() >= k.rows);
        }
        masterdata::selectConditionDialog() = {};
    }

    // One goods for one customer: the goods and the unit reach the server; the batch column hides for
    // goods costed by moving average.
    void goodsForOneCustomer() {
        const QString day = kDay.toString(QStringLiteral("yyyy-MM-dd"));
        struct Case {
            int goods, unit, rows;
            bool batchShown;
            const char* profit;
        };
        for (const Case& k : {Case{9101, 9101, 2, false, "6.00"}, Case{9102, 9102, 1, true, "6.00"}, Case{9102, 9101, 0, true, "0.00"}}) {
            std::unique_ptr<TReportForm> f(reports::ShowProfitUnitGoodsDetail(k.goods, k.unit, day, day));
            QVERIFY(f);
            QCOMPARE(f->cdsMain.recordCount(), k.rows);
            QCOMPARE(sumOf(f.get(), 0), QString::fromLatin1(k.profit));
            QCOMPARE(f->dgMain->column(QStringLiteral("Batchcode"))->visible, k.batchShown);
        }
    }
};

QTEST_MAIN(ProfitGoodsWindowsTest)
#include "tst_profit_goods_windows.moc"
