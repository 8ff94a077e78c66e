// Every figure in the one form of its kind, on the real windows against a live server: money with two
// decimals ("1970.00" and a total "1425.00", never "1970"), prices and costs with four ("3.5000",
// "12.0771"), quantities as stored ("20", "2.5"), in the cells, the totals and the exported workbook:
// the stock summary, the receivables and payables, a receivable ledger, the partner picker's 应收
// column and the gross profit by trade unit.
//
//   goods FGG1: 7 in stock at a cost of 84.54 / 7 = 12.07714...; goods FGG2: 20 at 3.5 (70.00)
//   partner FGP1 owes 1970 (a sale of 19 at 75 = 1425 on its own day, and 545 before)
#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "Dispatcher.h"
#include "FileAsk.h"
#include "GridExport.h"
#include "LiveClientTest.h"
#include "ModalSteps.h"
#include "MsgBox.h"
#include "Openers.h"
#include "ReportsRegister.h"
#include "SharedRoutines.h"
#include "XlsSheet.h"
#include "ledgers/Ledgers.h"
#include "partners/Partners.h"
#include "stock/StockQueries.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace belq;
using namespace belq::test;
using namespace belq::reports;
namespace mb = belq::msgbox;

namespace {

const QDate kDay(2024, 5, 7);

// The text the grid shows in `field` of the row whose `keyField` is `key`.
QString cell(DBGrid* grid, ClientDataSet& ds, const char* keyField, const Variant& key, const char* field) {
    auto* m = static_cast<DataSetModel*>(grid->model());
    const int k = ds.fieldIndex(QString::fromLatin1(keyField)), col = m->columnOfField(QString::fromLatin1(field));
    if (k < 0 || col < 0) return QStringLiteral("<no field>");
    for (int r = 0; r < ds.recordCount(); ++r)
        if (ds.valueAt(r, k).toString() == key.toString()) return grid->cellText(m->index(r, col));
    return QStringLiteral("<no row>");
}

}  // namespace

class FigureFormsTest : public LiveClientTest {
    Q_OBJECT

public:
    FigureFormsTest() : LiveClientTest(false) {}

private:
    void fixture() override {
        reports::Register();
        QVERIFY(ExecFixtureSQL(QStringLiteral(
            "INSERT INTO BEIM_TRADEUNIT (IDX, UnitCode, UnitName, SPELLCODE) VALUES (9301, 'FGP1', '格式客户', 'gskh')\n"
            "INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC) VALUES (9301, 'FGG1', '格式零头', ''), (9302, 'FGG2', '格式半元', '')\n"
            "INSERT INTO DEIM_STM (IDX, STMCOD, STMNAM) VALUES (9301, 'W9301', '格式仓')\n"
            "INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) VALUES (9301, 9301, 7, 12.077142857142857, 84.54), "
            "(9302, 9301, 20, 3.5, 70)\n"
            "INSERT INTO DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, TRADEUNITIDX, STMIDX, BillManID, OperID) "
            "VALUES (9301, 'FG-1', '2024-05-07', 14, 1, 0, 0, 9301, 9301, 1, 1)\n"
            "INSERT INTO DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER, numbill, UNITPRICE, AFDISCOUNTMONEY, CostPrice) VALUES "
            "(9301, 9301, 1, 9301, 3, 3, 75, 225, 12.077142857142857), (9302, 9301, 2, 9302, 16, 16, 75, 1200, 3.5)\n"
            "INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney, REMARK) VALUES "
            "(-2, 1, '期初应收', '1900-01-01 00:00:00', 9301, 545, 0, NULL), (14, 9301, 'FG-1', '2024-05-07 00:00:00', 9301, 1425, 0, '货款')")));
    }

private slots:
    void init() { mb::script::begin(); }
    void cleanup() { mb::script::end(); }

    // 库存汇总查询: the cost with four decimals beside the amount with two, the quantity as stored; the
    // totals and the exported workbook the same.
    void stockSummary() {
        AppClient->LookPrice = true;
        std::unique_ptr<warehouse::TFRM_STORAGESELECT> f(warehouse::ShowStorageSelect());
        QVERIFY(f);
        f->RzComboBox1->setCurrentIndex(0);
        f->GLNR->setText(QStringLiteral("FGG"));
        QVERIFY(f->RunQuery());
        QCOMPARE(f->cdsMain.recordCount(), 2);
        QCOMPARE(cell(f->grid, f->cdsMain, "GoodCode", Variant(QStringLiteral("FGG1")), "MovePrice"), QStringLiteral("12.0771"));
        QCOMPARE(cell(f->grid, f->cdsMain, "GoodCode", Variant(QStringLiteral("FGG1")), "Amount"), QStringLiteral("84.54"));
        QCOMPARE(cell(f->grid, f->cdsMain, "GoodCode", Variant(QStringLiteral("FGG2")), "MovePrice"), QStringLiteral("3.5000"));
        QCOMPARE(cell(f->grid, f->cdsMain, "GoodCode", Variant(QStringLiteral("FGG2")), "Amount"), QStringLiteral("70.00"));
        QCOMPARE(cell(f->grid, f->cdsMain, "GoodCode", Variant(QStringLiteral("FGG2")), "Number"), QStringLiteral("20"));
        QCOMPARE(f->EdtSummoney->text(), QStringLiteral("154.54"));
        QCOMPARE(f->EdtNumber->text(), QStringLiteral("27"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("库存.xls"));
        QString error;
        QCOMPARE(xls::exportDataSet(f->cdsMain, xls::visibleGridColumns(*f->grid), path, QStringLiteral("库存"), {}, &error), xls::ExportResult::Done);
        xls::SheetTable t;
        QVERIFY2(xls::readSheet(path, QStringLiteral("库存"), &t, &error), qPrintable(error));
        const int code = t.column(QStringLiteral("货品编号")), price = t.column(QStringLiteral("单价")), amount = t.column(QStringLiteral("金额"));
        QVERIFY2(code >= 0 && price >= 0 && amount >= 0, qPrintable(t.header.join(QLatin1Char(','))));
        QStringList exported;
        for (const xls::SheetRow& r : t.rows) exported << r.cells[code] + QLatin1Char('|') + r.cells[price] + QLatin1Char('|') + r.cells[amount];
        QCOMPARE(exported, (QStringList{QStringLiteral("FGG1|12.0771|84.54"), QStringLiteral("FGG2|3.5|70")}));
    }

    // 应收应付 and the receivable ledger: whole amounts with their two decimals, in cells and totals.
    void receivables() {
        std::unique_ptr<TReportForm> f(ShowReceveStan());
        auto* b = qobject_cast<TFRM_RECEVESTAN*>(f.get());
        QVERIFY(b);
        b->cbKind->setCurrentIndex(1);
        b->edtSearch->setText(QStringLiteral("FGP"));
        QVERIFY(b->RunQuery());
        QCOMPARE(cell(b->dgMain, b->cdsMain, "UNITCODE", Variant(QStringLiteral("FGP1")), "SHOUDRECEVE"), QStringLiteral("1970.00"));
        QCOMPARE(cell(b->dgMain, b->cdsMain, "UNITCODE", Variant(QStringLiteral("FGP1")), "SHOUDPAY"), QStringLiteral("0.00"));
        QCOMPARE(b->sumEdits[0]->text(), QStringLiteral("1970.00"));

        std::unique_ptr<TReportForm> l(ShowShouldReceveDetail(9301, QStringLiteral("格式客户")));
        QVERIFY(l);
        l->SetDates(QDateTime(kDay.addDays(-1), QTime(0, 0)), QDateTime(kDay, QTime(0, 0)));
        QVERIFY(l->RunQuery());
        QCOMPARE(cell(l->dgMain, l->cdsMain, "BILLNUMBER", Variant(QStringLiteral("FG-1")), "ADDMONEY"), QStringLiteral("1425.00"));
        QCOMPARE(cell(l->dgMain, l->cdsMain, "BILLNUMBER", Variant(QStringLiteral("FG-1")), "RECEVEMONEY"), QStringLiteral("1970.00"));
    }

    // The partner picker's 应收 column, searched by code.
    void pickerBalances() {
        AppClient->TableFlag = -1;
        QString shown;
        onModal([&](QWidget* picker) {
            picker->findChild<QComboBox*>(QStringLiteral("cmbField"))->setCurrentIndex(0);
            picker->findChild<QLineEdit*>(QStringLiteral("edtText"))->setText(QStringLiteral("FGP"));
            picker->findChild<QAbstractButton*>(QStringLiteral("btnQuery"))->click();
            auto* grid = picker->findChild<DBGrid*>(QStringLiteral("grid"));
            ClientDataSet* ds = static_cast<DataSetModel*>(grid->model())->dataSet();
            shown = cell(grid, *ds, "UnitCode", Variant(QStringLiteral("FGP1")), "Receivable");
            picker->close();
        });
        int idx = 0;
        QString name;
        SelectTradeUnitIdxName(idx, name);
        QCOMPARE(shown, QStringLiteral("1970.00"));
    }

    // The gross profit by trade unit: the sale's amount, its cost and the profit, and the profit's total,
    // with two decimals.
    void grossProfit() {
        std::unique_ptr<TReportForm> f(ShowReport(QStringLiteral("TFRM_SaleProfitGather")));
        QVERIFY(f);
        f->SetDates(QDateTime(kDay, QTime(0, 0)), QDateTime(kDay, QTime(0, 0)));
        QVERIFY(f->RunQuery());
        QCOMPARE(cell(f->dgMain, f->cdsMain, "UnitName", Variant(QStringLiteral("格式客户")), "SUMMONEY"), QStringLiteral("1425.00"));
        QCOMPARE(cell(f->dgMain, f->cdsMain, "UnitName", Variant(QStringLiteral("格式客户")), "COST"), QStringLiteral("92.23"));
        QCOMPARE(cell(f->dgMain, f->cdsMain, "UnitName", Variant(QStringLiteral("格式客户")), "PROFIT"), QStringLiteral("1332.77"));
        QCOMPARE(f->sumEdits.front()->text(), QStringLiteral("1332.77"));
    }
};

QTEST_MAIN(FigureFormsTest)
#include "tst_figure_forms.moc"
