// The gross-profit windows against a live server, on fixture bills of a day of their own (so that no
// other sale counts): the unit summary opened by its class name, its unit condition, the drill-down
// summary -> bills -> lines -> the bill, the salesman bills' edits and the line window's conditions.
//
//   bill   unit  salesman  lines                         amount  cost  profit
//   PW-1   U1    S1        2 @ 10, cost 4                  20     8     12
//   PW-R   U1    S1        return of 1 @ 10, cost 4       -10    -4     -6
//   PW-2   U2    S2        1 @ 5, cost 3 (goods sort 0207)  5     3      2
#include "AppClient.h"
#include "DBGrid.h"
#include "Dispatcher.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "Openers.h"
#include "ReportsRegister.h"
#include "SharedRoutines.h"
#include "lists/Pickers.h"
#include "profit/ProfitBySalesman.h"
#include "profit/ProfitByUnit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::test;
using namespace belq::reports;

namespace {

const QDate kDay(2001, 5, 10);
const QString kDayText = QStringLiteral("2001-05-10");

// "key amount/cost/profit" per shown row.
QStringList figures(TReportForm& f, const char* key, const char* money, const char* cost, const char* profit) {
    QStringList out;
    ClientDataSet& d = f.cdsMain;
    for (int r = 0; r < d.recordCount(); ++r) {
        const auto at = [&](const char* c) { return d.valueAt(r, d.fieldIndex(QString::fromLatin1(c))); };
        out << QStringLiteral("%1 %2/%3/%4").arg(at(key).toString()).arg(at(money).toDouble()).arg(at(cost).toDouble()).arg(at(profit).toDouble());
    }
    return out;
}

// The report window of a class shown now (a modal drill-down), or nullptr.
TReportForm* shown(const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TReportForm*>(w); f && f->isVisible() && f->objectName() == QLatin1String(className)) return f;
    return nullptr;
}

}  // namespace

class ProfitUnitsWindowsTest : public test::LiveClientTest {
    Q_OBJECT

public:
    ProfitUnitsWindowsTest() : LiveClientTest(false) {}

private:
    void fixture() override {
        reports::Register();
        const QString d = QStringLiteral("'") + kDayText + QStringLiteral("'");
        QVERIFY(ExecFixtureSQL(
            QStringLiteral(
                "INSERT INTO BEIM_TRADEUNIT (IDX, UnitCode, UnitName) VALUES (9101, 'PU1', '窗利甲'), (9102, 'PU2', '窗利乙')\n"
                "INSERT INTO BEIM_EMPLOYEE (IDX, EMPLOYEENAME, EMPLOYEENUMBER) VALUES (9101, '窗业务甲', 'PS1'), (9102, '窗业务乙', 'PS2')\n"
                "INSERT INTO BEIM_GOODSORT (IDX, SortCode, SortName) VALUES (9101, '0207', '窗利类')\n"
                "INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC) VALUES (9101, 'PG1', '窗利货', '')\n"
                "INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC, SORTIDX) VALUES (9102, 'PG2', '窗利类货', '', 9101)\n"
                "INSERT INTO DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, TRADEUNITIDX, BillManID, OperID) VALUES "
                "(9101, 'PW-1', %1, 14, 1, 0, 0, 9101, 1, 9101), (9102, 'PW-2', %1, 14, 1, 0, 0, 9102, 1, 9102)\n"
                "INSERT INTO DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER, numbill, UNITPRICE, AFDISCOUNTMONEY, CostPrice) VALUES "
                "(9101, 9101, 1, 9101, 2, 2, 10, 20, 4), (9102, 9102, 1, 9102, 1, 1, 5, 5, 3)\n"
                "INSERT INTO DEIM_SALERECEDEMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, TRADEUNITIDX, BillManID, OperID) VALUES "
                "(9101, 'PW-R', %1, 16, 1, 0, 0, 9101, 1, 9101)\n"
                "INSERT INTO DEIM_SALERECEDESUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER, numbill, UNITPRICE, AFDISCOUNTMONEY, CostPrice) VALUES "
                "(9101, 9101, 1, 9101, 1, 1, 10, 10, 4)")
                .arg(d)));
    }

private slots:
    // The unit summary from its menu key, its condition, and the road down to the bill.
    void unitChain() {
        IFormInformation* opened = mainwin::CreateFormByClass(QStringLiteral("TFRM_SaleProfitGather"));
        auto* f = dynamic_cast<TFRM_SaleProfitGather*>(opened);
        QVERIFY(f);
        std::unique_ptr<TFRM_SaleProfitGather> own(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("毛利汇总_按往来单位"));
        QCOMPARE(f->cdsMain.recordCount(), 0);  // nothing until "查询"
        f->SetDates(kDay.startOfDay(), kDay.startOfDay());
        f->btnQuery->click();
        QCOMPARE(figures(*f, "UnitName", "SUMMONEY", "COST", "PROFIT"), (QStringList{"窗利甲 10/4/6", "窗利乙 5/3/2"}));
        QCOMPARE(f->sumEdits.front()->text(), QStringLiteral("8.00"));

        // A picked unit keeps to it; a cancelled pick keeps the filter; "查询" shows all again.
        for (const auto& [pick, rows] : QList<std::pair<int, int>>{{9102, 1}, {0, 1}}) {
            f->pickTradeUnit = [pick] { return pick; };
            f->btnCondition->click();
            QCOMPARE(f->cdsMain.recordCount(), rows);
        }
        f->btnQuery->click();
        QCOMPARE(f->cdsMain.recordCount(), 2);

        // Summary -> the unit's bills -> the lines of one bill -> the bill itself.
        QStringList bills, lines;
        std::vector<std::pair<int, int>> billsOpened;
        auto& openers = sharedOpeners().bills;
        const QString saleOpener = BillOpenerName(14);
        const auto saved = openers[saleOpener];
        openers[saleOpener] = [&](bool, int idx, int) -> QWidget* {
            billsOpened.push_back({14, idx});
            return nullptr;
        };
        QVERIFY(f->cdsMain.locate(QStringLiteral("TRADEUNITIDX"), Variant(int32_t(9101))));
        QTimer::singleShot(0, [&] {
            TReportForm* b = shown("TFRM_RESTOCKPROFITMTB");
            if (!b) return;
            bills = figures(*b, "billnumber", "SUMMONEY", "COST", "profit");
            b->cdsMain.locate(QStringLiteral("billnumber"), Variant(QStringLiteral("PW-1")));
            QTimer::singleShot(0, [&] {
                TReportForm* l = shown("TFRM_PROFITBILLSUB");
                if (!l) return;
                lines = figures(*l, "GOODNAME", "SUMMONEY", "COST", "profit");
                l->DrillDown();
                l->Close();
            });
            b->DrillDown();
            b->Close();
        });
        f->DrillDown();
        openers[saleOpener] = saved;
        QCOMPARE(bills, (QStringList{"PW-1 20/8/12", "PW-R -10/-4/-6"}));
        QCOMPARE(lines, QStringList{"窗利货 20/8/12"});
        QCOMPARE(billsOpened, (std::vector<std::pair<int, int>>{{14, 9101}}));
    }

    // A double click on an empty summary opens the bills of key 0, which query at once; one on empty
    // bills opens the lines without a bill number, which wait for "查询".
    void emptyDoubleClicks() {
        struct Case {
            const char *summary, *detail;
            bool queried;
        };
        for (const Case& k : {Case{"TFRM_SaleProfitGather", "TFRM_RESTOCKPROFITMTB", true}, Case{"TFRM_ProfitByEmployMtb", "TFRM_RESTOCKPROFITSUB", true},
                              Case{"TFRM_RESTOCKPROFITSUB", "TFRM_PROFITBILLSUB", false}}) {
            std::unique_ptr<TReportForm> f(ShowReport(QString::fromLatin1(k.summary), -1));
            QVERIFY(f);
            f->show();
            QVERIFY(f->cdsMain.isEmpty() || !f->cdsMain.active());
            int key = -2;
            bool active = !k.queried;
            QTimer::singleShot(0, [&] {
                if (TReportForm* d = shown(k.detail)) {
                    key = d->Key;
                    active = d->cdsMain.active();
                    d->Close();
                }
            });
            QTest::mouseDClick(f->dgMain->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            QVERIFY2(key == (k.queried ? 0 : -1), k.summary);
            QVERIFY2(active == k.queried, k.summary);
        }
    }

    // The salesman's bills: the edits hold at every query.
    void salesmanBills() {
        std::unique_ptr<TReportForm> f(ShowReport(QStringLiteral("TFRM_RESTOCKPROFITSUB"), 9101, kDayText, kDayText));
        QVERIFY(f);
        QCOMPARE(figures(*f, "billnumber", "summoney", "cost", "profit"), (QStringList{"PW-1 20/8/12", "PW-R -10/-4/-6"}));
        f->filterEdits[1]->setText(QStringLiteral("W-R"));
        f->btnQuery->click();
        QCOMPARE(f->cdsMain.recordCount(), 1);
        f->btnQuery->click();
        QCOMPARE(f->cdsMain.recordCount(), 1);
        QCOMPARE(f->sumEdits.front()->text(), QStringLiteral("-6.00"));
    }

    // The lines by salesman under the condition dialog.
    void salesmanLineConditions() {
        std::unique_ptr<TReportForm> f(ShowReport(QStringLiteral("TFRM_ProfitByEmplySub"), -1));
        QVERIFY(f);
        f->SetDates(kDay.startOfDay(), kDay.startOfDay());
        QVERIFY(f->RunQuery());
        QCOMPARE(f->cdsMain.recordCount(), 3);
        auto& dialog = masterdata::selectConditionDialog();
        const auto saved = dialog;
        using Cond = masterdata::TSelectConditions;
        struct Case {
            const char* what;
            std::function<void(Cond&)> set;
            int rows;
        };
        const QList<Case> cases{
            {"salesman", [](Cond& c) { c.salesman = QStringLiteral("业务甲"); }, 2},
            {"goods category anywhere in the code", [](Cond& c) { c.goodsSort = QStringLiteral("20"); }, 1},
            {"goods by IDX", [](Cond& c) { c.goodsIdx = 9101; }, 2},
            {"a warehouse empties the list", [](Cond& c) { c.warehouse = QStringLiteral("仓"); }, 0},
            {"a price empties the list", [](Cond& c) { c.price = 5; }, 0},
            {"a department is not tested", [](Cond& c) { c.department = QStringLiteral("x"); }, 3},
        };
        for (const Case& k : cases) {
            QVERIFY(f->RunQuery());
            dialog = [&](Cond& c) {
                k.set(c);
                return true;
            };
            f->MYC_Button1->click();
            QVERIFY2(f->cdsMain.recordCount() == k.rows, k.what);
        }
        dialog = saved;
    }

    // A user without the rights: each guarded window refuses under its own caption and opens nothing;
    // the lines of a bill open, but the server answers them to the holders of a summary's right only.
    void refusals() {
        QVERIFY(ExecFixtureSQL(
            QStringLiteral("INSERT INTO STM_USR (IDX, USRCOD, USRNAM, SYS, LOOKPRICE, LOOKOTHERBILL) VALUES (9101, 'pnone', 'pnone', 0, 1, 1)")));
        bindSession(*AppClient->Connection, 1, 1, 9101);
        AppClient->UserIdx = 9101;
        struct Case {
            const char* className;
            const char* caption;
        };
        const QList<Case> cases{{"TFRM_SaleProfitGather", "销售毛利汇总"},
                                {"TFRM_RESTOCKPROFITMTB", "销售毛利汇总"},
                                {"TFRM_ProfitByEmployMtb", "销售毛利汇总按业务员"},
                                {"TFRM_ProfitByEmplySub", "销售毛利明细按业务员"}};
        msgbox::script::begin();
        for (const Case& k : cases) {
            std::unique_ptr<TReportForm> f(ShowReport(QString::fromLatin1(k.className), 9101, kDayText, kDayText));
            QVERIFY2(!f, k.className);
            QCOMPARE(msgbox::script::last().text, QStringLiteral("您没有查看该单据的权限！"));
            QCOMPARE(msgbox::script::last().caption, QString::fromUtf8(k.caption));
        }
        std::unique_ptr<TReportForm> lines(ShowReport(QStringLiteral("TFRM_PROFITBILLSUB"), 0, kDayText, kDayText, QStringLiteral("PW-1")));
        QVERIFY(lines);
        QVERIFY(!lines->RunQuery());
        QCOMPARE(lines->cdsMain.recordCount(), 0);
        // With the view right only: export and print refuse under the caption of their own.
        QVERIFY(ExecFixtureSQL(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (9101, 183, 1), (9101, 184, 1)")));
        for (const auto& [className, caption] : QList<std::pair<const char*, const char*>>{{"TFRM_ProfitByEmployMtb", "销售毛利汇总_按业务员"},
                                                                                           {"TFRM_ProfitByEmplySub", "销售毛利明细_按业务员"}}) {
            std::unique_ptr<TReportForm> f(ShowReport(QString::fromLatin1(className), -1));
            QVERIFY2(f, className);
            for (const auto& [button, text] : {std::pair{f->BtnExcel, "您没有导出该单据的权限！"}, std::pair{f->BtnPrint, "您没有打印该单据的权限！"}}) {
                button->click();
                QCOMPARE(msgbox::script::last().text, QString::fromUtf8(text));
                QCOMPARE(msgbox::script::last().caption, QString::fromUtf8(caption));
            }
        }
        msgbox::script::end();
        bindSession(*AppClient->Connection);
        AppClient->UserIdx = 1;
    }
};

QTEST_MAIN(ProfitUnitsWindowsTest)
#include "tst_profit_units_windows.moc"
