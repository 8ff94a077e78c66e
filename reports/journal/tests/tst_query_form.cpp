// The numbered report window against a live server: a sales detail over fixture bills (one plain, one
// reversed, one reversing), row colours, the red-reversal filter kept across queries, the title-row
// double click, the drill-down from a summary with a copy of the conditions, the journal's copy
// refusals, the opening of 210 without the dialog and of other numbers only on confirmation.
#include "DBGrid.h"
#include "DataSetModel.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "Openers.h"
#include "ReportConditions.h"
#include "ReportsRegister.h"
#include "conditions/SelectBillTypeForm.h"
#include "journal/QueryForm.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace belq;
using namespace belq::test;
using belq::reports::TQueryForm;

namespace {

// The condition rows of a packet as "ID=QueryVal1" texts.
QStringList rowsOf(const Variant& packet) {
    QStringList out;
    const DataPacket* p = packet.packet();
    if (!p) return out;
    const int id = p->fieldIndex(QStringLiteral("ID")), v = p->fieldIndex(QStringLiteral("QueryVal1"));
    for (const VariantList& r : p->rows) out << QStringLiteral("%1=%2").arg(r[size_t(id)].toInt()).arg(r[size_t(v)].toString());
    return out;
}

Variant unitPacket(int reportBillType, int unit) {
    Variant p;
    BuildReportConditions(reportBillType, nullptr, p);
    SetTradeUnitCondition(p, unit, QStringLiteral("窗口甲"));
    return p;
}

}  // namespace

class QueryFormTest : public test::LiveClientTest {
    Q_OBJECT

public:
    QueryFormTest() : LiveClientTest(false) {}

private:
    void fixture() override {
        reports::Register();
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (IDX, UnitCode, UnitName) VALUES (9001, 'WA', '窗口甲')\n"
                                          "INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC) VALUES (9001, 'WG', '窗口货', '')\n"
                                          "INSERT INTO DEIM_STM (IDX, STMCOD, STMNAM) VALUES (9001, 'W9001', '窗口仓')\n"
                                          "INSERT INTO DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, TRADEUNITIDX, "
                                          "STMIDX, BillManID, SUMMONEY) VALUES "
                                          "(9001, 'W-1', getdate(), 14, 1, 0, 0, 9001, 9001, 1, 10), (9002, 'W-2', getdate(), 14, 1, 0, 1, 9001, 9001, 1, 20), "
                                          "(9003, 'W-3', getdate(), 14, 1, 0, 2, 9001, 9001, 1, -20)\n"
                                          "INSERT INTO DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER, numbill, UNITPRICE, AFDISCOUNTMONEY) VALUES "
                                          "(9001, 9001, 1, 9001, 1, 1, 10, 10), (9002, 9002, 1, 9001, 2, 2, 10, 20), (9003, 9003, 1, 9001, -2, -2, 10, -20)\n"
                                          "INSERT INTO StorLog (BillNo, BillDate, BillID, SubID, GoodID, StmID, Batch, BatchID, Number, UnitPrice, Amount, "
                                          "InOutType, BillType) VALUES ('W-1', getdate(), 9001, 9001, 9001, 9001, 'WB', 9001, 1, 10, 10, 2, 14), "
                                          "('W-0', getdate(), 0, 0, 9001, 9001, 'WB', 9001, 1, 10, 10, 2, 14)")));
    }

private slots:
    void coloursAndRedFilter() {
        std::unique_ptr<TQueryForm> f(reports::ShowNumberedReportWith(42, unitPacket(14, 9001)));
        QVERIFY(f);
        f->show();
        QCOMPARE(f->windowTitle(), QStringLiteral("销售开单明细"));
        QCOMPARE(f->cdsMain.recordCount(), 3);
        QVERIFY(f->suiButton6->isVisible());
        QVERIFY(!f->suiButton5->isVisible());
        // The grid's colour of each row follows ishongchong.
        QStringList colours;
        for (int r = 0; r < 3; ++r) {
            QColor bg, fg;
            f->MainGrid->cellColorFunction()(f->dsMain->index(r, 0), QString(), bg, fg);
            colours << (bg.isValid() ? bg.name() : QStringLiteral("-"));
        }
        QCOMPARE(colours, (QStringList{QStringLiteral("-"), QColor(208, 56, 107).name(), QColor(211, 36, 17).name()}));

        f->suiButton6->click();
        QCOMPARE(f->suiButton6->text(), QStringLiteral("显示红冲"));
        QCOMPARE(f->cdsMain.recordCount(), 1);
        f->RunQuery();  // a later query keeps the filter
        QCOMPARE(f->cdsMain.recordCount(), 1);
        f->suiButton6->click();
        QCOMPARE(f->suiButton6->text(), QStringLiteral("过滤红冲"));
        QCOMPARE(f->cdsMain.recordCount(), 3);
    }

    // A double click on the title row does nothing; one on a row hands a copy of the conditions with the
    // row's trade unit to the detail report and queries again; the window's own packet stays.
    void drillDown() {
        std::vector<std::pair<int, Variant>> opened;
        SharedOpeners& o = sharedOpeners();
        const auto saved = o.showNumberedReportWith;
        o.showNumberedReportWith = [&](int number, const Variant& c) -> QWidget* {
            opened.push_back({number, c});
            return nullptr;
        };
        Variant start;
        BuildReportConditions(14, nullptr, start);
        std::unique_ptr<TQueryForm> f(reports::ShowNumberedReportWith(37, start));
        QVERIFY(f);
        const QStringList before = rowsOf(f->Conditions);
        QVERIFY(f->cdsMain.recordCount() > 0);
        QVERIFY(f->cdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(9001))));
        f->MouseY = 10;
        f->MainGridDblClick();
        QCOMPARE(opened.size(), size_t(0));
        f->MouseY = 40;
        f->MainGridDblClick();
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(opened[0].first, 38);
        QVERIFY(rowsOf(opened[0].second).contains(QStringLiteral("2=9001")));
        QCOMPARE(rowsOf(f->Conditions), before);
        o.showNumberedReportWith = saved;
    }

    void journalCopyRefusals() {
        msgbox::script::begin();
        std::unique_ptr<TQueryForm> f(reports::ShowNumberedReportWith(193, unitPacket(193, 9001)));
        QVERIFY(f);
        f->show();
        QVERIFY(f->suiButton5->isVisible());
        QCOMPARE(f->cdsMain.recordCount(), 3);
        QVERIFY(f->cdsMain.locate(QStringLiteral("BillNumber"), Variant(QStringLiteral("W-3"))));
        f->suiButton5->click();
        QCOMPARE(msgbox::script::last().text, QStringLiteral("红冲单不能复制！！"));
        QCOMPARE(msgbox::script::last().caption, QStringLiteral("流水账"));
        msgbox::script::end();
    }

    // A bill the journal copies goes to its type's copier with its IDX.
    void journalCopyOpensTheCopier() {
        msgbox::script::begin();
        std::unique_ptr<TQueryForm> f(reports::ShowNumberedReportWith(193, unitPacket(193, 9001)));
        QVERIFY(f);
        f->show();
        QVERIFY(f->cdsMain.locate(QStringLiteral("BillNumber"), Variant(QStringLiteral("W-1"))));
        auto& bills = sharedOpeners().bills;
        const auto saved = bills;
        QList<int> copied;
        bills[QStringLiteral("CopySaleBill")] = [&](bool, int idx, int) -> QWidget* {
            copied << idx;
            return nullptr;
        };
        f->suiButton5->click();
        bills = saved;
        QCOMPARE(copied, QList<int>{9001});
        QVERIFY(msgbox::script::shown().empty());
        msgbox::script::end();
    }

    // The batch detail opens the bill of a move; a move that names no bill (IDX 0: one of a bill the
    // user may not see) opens nothing, and the report keeps its rows either way.
    void batchMoveWithoutBillOpensNothing() {
        auto& bills = sharedOpeners().bills;
        const auto saved = bills;
        const auto restore = qScopeGuard([&] { bills = saved; });
        QList<int> opened;
        bills[QStringLiteral("ShowSaleBill")] = [&opened](bool, int idx, int) -> QWidget* {
            opened << idx;
            return nullptr;
        };
        Variant start;
        BuildReportConditions(898, nullptr, start);
        SetGoodsCondition(start, 9001, QStringLiteral("窗口货"));
        std::unique_ptr<TQueryForm> f(reports::ShowNumberedReportWith(898, start));
        QVERIFY(f);
        QCOMPARE(f->cdsMain.recordCount(), 2);
        f->MouseY = 40;
        QVERIFY(f->cdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(0))));
        f->MainGridDblClick();
        QVERIFY(opened.isEmpty());
        QCOMPARE(f->cdsMain.recordCount(), 2);
        QVERIFY(f->cdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(9001))));
        f->MainGridDblClick();
        QCOMPARE(opened, QList<int>{9001});
    }

    // The bill-type choice's texts: some, all, none, and the preset read back from them.
    void billTypeTexts() {
        std::vector<bool> some(27, false);
        some[1] = some[4] = true;  // 采购开单 2, 销售开单 14
        QString ids, names;
        reports::BillTypeSelectionTexts(some, &ids, &names);
        QCOMPARE(ids, QStringLiteral(",2,14,"));
        QCOMPARE(names, QStringLiteral("采购开单,销售开单"));
        QCOMPARE(reports::BillTypeSelectionPreset(ids, names), some);
        reports::BillTypeSelectionTexts(std::vector<bool>(27, true), &ids, &names);
        QCOMPARE(ids, QString());
        QCOMPARE(names, QStringLiteral("全部单据"));
        QCOMPARE(reports::BillTypeSelectionPreset(ids, names), std::vector<bool>(27, true));
        reports::BillTypeSelectionTexts(std::vector<bool>(27, false), &ids, &names);
        QVERIFY(ids.isEmpty() && names.isEmpty());
        // ",1," must not tick 10 nor 11.
        const std::vector<bool> one = reports::BillTypeSelectionPreset(QStringLiteral(",1,"), QStringLiteral("采购订单"));
        QCOMPARE(std::count(one.begin(), one.end(), true), 1);
    }

    // 210 opens without asking; another number opens only when the dialog is confirmed.
    void openingAsksForConditions() {
        SharedOpeners& o = sharedOpeners();
        const auto saved = o.editQueryParams;
        int asked = 0;
        bool answer = false;
        o.editQueryParams = [&](Variant& packet, const Variant& further) {
            ++asked;
            return AppClient->AutoConfirmQuery ? saved(packet, further) : answer;
        };
        std::unique_ptr<TQueryForm> pending(reports::ShowNumberedReport(210));
        QVERIFY(pending);
        QVERIFY(!AppClient->AutoConfirmQuery);
        QVERIFY(pending->cdsMain.active());
        QVERIFY(!reports::ShowNumberedReport(42));
        answer = true;
        std::unique_ptr<TQueryForm> detail(reports::ShowNumberedReport(42));
        QVERIFY(detail);
        QCOMPARE(asked, 3);
        o.editQueryParams = saved;
    }
};

QTEST_MAIN(QueryFormTest)
#include "tst_query_form.moc"
