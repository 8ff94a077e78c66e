// The receivable and payable windows against a live server: opened by class name through the
// dispatcher, queried over a small ledger fixture, rows and running balances as the server computes
// them, the summary filter, the reconciliation detail's own running balance and filter, the balances
// window's double click through the ledger choice to the ledger, a summary's unit condition, and the
// drill-down from a ledger row to its bill.
#include "ClientLook.h"
#include "DBGrid.h"
#include "Dispatcher.h"
#include "FileAsk.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "Openers.h"
#include "ReportsRegister.h"
#include "SharedRoutines.h"
#include "ledgers/Ledgers.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace belq;
using namespace belq::test;
using namespace belq::reports;
namespace mb = belq::msgbox;

namespace {

// The visible rows of a window's data set over the given columns ("-" for null, numbers as %g).
QStringList rowsOf(ClientDataSet& ds, const QStringList& cols) {
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r) {
        QStringList cells;
        for (const QString& c : cols) {
            const Variant v = ds.valueAt(r, ds.fieldIndex(c));
            if (v.isNull())
                cells << QStringLiteral("-");
            else if (v.kind() == VariantKind::Double)
                cells << QString::number(v.toDouble(), 'g', 12);
            else if (v.kind() == VariantKind::DateTime)
                cells << v.toDateTime().date().toString(QStringLiteral("MM-dd"));
            else
                cells << v.toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

const QDate kMar1(2025, 3, 1), kMar31(2025, 3, 31);
QDateTime at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

}  // namespace

class LedgersWindowTest : public test::LiveClientTest {
    Q_OBJECT

public:
    LedgersWindowTest() : LiveClientTest(false) {}

private:
    QList<std::pair<int, int>> openedBills;

    void fixture() override {
        reports::Register();
        // A customer with an opening balance of 100, a sale of 250 (two goods lines of 200 and 60,
        // a rebate of 10) and a receipt of 80 in March; a supplier with a purchase of 40.
        QVERIFY(ExecFixtureSQL(QStringLiteral(
            "INSERT INTO BEIM_TRADEUNIT (IDX, UnitCode, UnitName, SPELLCODE) VALUES (9101, 'WL1', '窗口客户', 'ckkh'), (9102, 'WL2', '窗口供应商', 'ckgys')\n"
            "INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC) VALUES (9101, 'WG1', 'Bolt', 'M6'), (9102, 'WG2', '垫片', 'D8')\n"
            "INSERT INTO DEIM_STM (IDX, STMCOD, STMNAM) VALUES (9101, 'W9101', '窗口仓')\n"
            "INSERT INTO DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, TRADEUNITIDX, STMIDX, BillManID, FAVOURMONEY) "
            "VALUES (9101, 'XS-9101', '2025-03-05', 14, 1, 0, 0, 9101, 9101, 1, 10)\n"
            "INSERT INTO DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER, numbill, UNITPRICE, AFDISCOUNTMONEY) VALUES "
            "(9101, 9101, 1, 9101, 10, 10, 20, 200), (9102, 9101, 2, 9102, 5, 5, 12, 60)\n"
            "INSERT INTO DEIM_GATHERMTB (IDX, BILLNUMBER, BILLDATE, PAYUNITIDX, AUDIT, ISCANCLE, ishongchong, BillManID, REMARK, SUMMONEY) "
            "VALUES (9101, 'SK-9101', '2025-03-20', 9101, 1, 0, 0, 1, '预收款', 80)\n"
            "INSERT INTO DEIM_STOCKMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, PROVIDERIDX, STORAGEIDX, BillManID) "
            "VALUES (9101, 'CG-9101', '2025-03-02', 2, 1, 0, 0, 9102, 9101, 1)\n"
            "INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney, REMARK) VALUES "
            "(-2, 1, '期初应收', '1900-01-01 00:00:00', 9101, 100, 0, NULL), (14, 9101, 'XS-9101', '2025-03-05 00:00:00', 9101, 250, 0, '货款'), "
            "(19, 9101, 'SK-9101', '2025-03-20 00:00:00', 9101, -80, 0, '预收款'), (2, 9101, 'CG-9101', '2025-03-02 00:00:00', 9102, 0, 40, NULL)")));
        for (int type : {14, 19}) {
            sharedOpeners().bills[BillOpenerName(type)] = [this, type](bool, int idx, int) -> QWidget* {
                openedBills << std::pair{type, idx};
                return nullptr;
            };
        }
    }

private slots:
    void init() { mb::script::begin(); }
    void cleanup() { mb::script::end(); }

    // The dispatcher opens every window of these reports by its class name; the ledger from the menu
    // has no partner and answers no rows.
    void openedByClassName() {
        for (const char* name : {"TFRM_RECEVESTAN", "TFRM_ShouldReceveDetail", "TFRM_ShouldPayDetail", "TFRM_SHOUDRECEVEMTB", "TFRM_SHOUDRECEVESUB",
                                 "TFRM_SHOUDPAYMTB", "TFRM_SHOUDPAYSUB"}) {
            std::unique_ptr<TReportForm> f(dynamic_cast<TReportForm*>(mainwin::CreateFormByClass(QString::fromLatin1(name))));
            QVERIFY2(f, name);
            QCOMPARE(f->objectName(), QString::fromLatin1(name));
            QCOMPARE(f->cdsMain.active(), false);
        }
        std::unique_ptr<TReportForm> menu(dynamic_cast<TReportForm*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_ShouldReceveDetail"))));
        QVERIFY(menu->RunQuery());
        QCOMPARE(menu->cdsMain.recordCount(), 0);
        // The payable summary opens on today, the receivable summary on the last seven days.
        std::unique_ptr<TReportForm> pay(ShowReport(QStringLiteral("TFRM_SHOUDPAYMTB")));
        QCOMPARE(pay->dtpBegin->date(), QDate::currentDate());
        std::unique_ptr<TReportForm> rece(ShowReport(QStringLiteral("TFRM_SHOUDRECEVEMTB")));
        QCOMPARE(rece->dtpBegin->date(), QDate::currentDate().addDays(-7));
    }

    // A partner with a long name: the window grows no wider for it, its summary filter shows its
    // whole hint, and the name shows whole where the row has room, else as the label's tool tip.
    void longPartnerNameStaysWhole() {
        const QString name = QStringLiteral("上海市浦东新区张江高科技园区恒达国际贸易有限公司华东区域营销服务中心第一分部");
        std::unique_ptr<TReportForm> f(ShowShouldReceveDetail(9101, name));
        auto* l = qobject_cast<TShouldLedgerForm*>(f.get());
        QVERIFY(l);
        // The name does not make the window wider than a short one does.
        std::unique_ptr<TReportForm> shortName(ShowShouldReceveDetail(9101, QStringLiteral("窗口客户")));
        QCOMPARE(l->minimumSizeHint().width(), shortName->minimumSizeHint().width());
        l->show();
        QVERIFY(QTest::qWaitForWindowExposed(l));
        QCOMPARE(l->edtFilter->text(), TShouldLedgerForm::HintText());
        QCOMPARE(look::CutText(l->edtFilter), QString());
        QVERIFY(l->edtFilter->width() > l->edtFilter->fontMetrics().horizontalAdvance(TShouldLedgerForm::HintText()));
        QCOMPARE(l->lblUnit->text(), name);
        // The name takes the row's spare room: a window wide enough shows it whole.
        l->resize(l->minimumSizeHint().width() + l->lblUnit->fontMetrics().horizontalAdvance(name), l->height());
        QTRY_VERIFY2(l->lblUnit->width() >= l->lblUnit->fontMetrics().horizontalAdvance(name), qPrintable(QString::number(l->lblUnit->width())));
        // A narrow one cuts it, and the label carries the whole name as its tool tip.
        l->resize(l->minimumSizeHint().width(), l->height());
        QTRY_VERIFY(l->lblUnit->width() < l->lblUnit->fontMetrics().horizontalAdvance(name));
        {
            look::InstallClientLook(*qApp);
            QToolTip::hideText();
            const QPoint at = l->lblUnit->rect().center();
            QHelpEvent help(QEvent::ToolTip, at, l->lblUnit->mapToGlobal(at));
            QApplication::sendEvent(l->lblUnit, &help);
            QTRY_COMPARE(QToolTip::text(), name);
            QToolTip::hideText();
        }
    }

    // The receivable ledger of the customer: no query until "查询"; then the rows with the balance
    // after each and the opening in the hidden label; the summary filter both ways; the drill-down
    // opens the bill of the row.
    void ledgerRowsAndFilter() {
        std::unique_ptr<TReportForm> f(ShowShouldReceveDetail(9101, QStringLiteral("窗口客户")));
        auto* l = qobject_cast<TShouldLedgerForm*>(f.get());
        QVERIFY(l);
        QVERIFY(!l->cdsMain.active());
        QCOMPARE(l->lblUnit->text(), QStringLiteral("窗口客户"));
        QCOMPARE(l->dtpBegin->date(), QDate::currentDate().addDays(-7));
        l->SetDates(at(kMar1), at(kMar31));
        l->btnQuery->click();
        const QStringList cols{"HAPPENDATE", "BILLTYPE", "BILLNUMBER", "ADDMONEY", "DECREEMONEY", "RECEVEMONEY", "remark"};
        QCOMPARE(rowsOf(l->cdsMain, cols), (QStringList{"03-05|销售开单|XS-9101|250|0|350|货款", "03-20|收款单|SK-9101|0|80|270|预收款"}));
        QCOMPARE(l->lblOpening->text(), QStringLiteral("100.00"));
        QVERIFY(!l->lblOpening->isVisible());

        // The hint counts as no filter; "不包含" hides the receipt, "只包含" keeps only it.
        QCOMPARE(l->edtFilter->text(), TShouldLedgerForm::HintText());
        l->btnFilter->click();
        QCOMPARE(l->cdsMain.recordCount(), 2);
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(l->edtFilter, &in);
        QCOMPARE(l->edtFilter->text(), QString());
        l->edtFilter->setText(QStringLiteral("预收"));
        l->cbFilterKind->setCurrentIndex(1);
        l->btnFilter->click();
        QCOMPARE(rowsOf(l->cdsMain, {"BILLNUMBER", "RECEVEMONEY"}), QStringList{"XS-9101|350"});
        l->cbFilterKind->setCurrentIndex(0);
        l->btnFilter->click();
        QCOMPARE(rowsOf(l->cdsMain, {"BILLNUMBER", "RECEVEMONEY"}), QStringList{"SK-9101|270"});

        openedBills.clear();
        l->DrillDown();
        QCOMPARE(openedBills, (QList<std::pair<int, int>>{{19, 9101}}));

        // Export: the sheet ends with a row naming the partner; cancelled or done, the window keeps
        // its rows.
        QStringList lastRow;
        QString proposed;
        fileask::setHook([&](const fileask::Request& r) {
            proposed = r.proposedName;
            lastRow = rowsOf(l->cdsMain, {"BILLNUMBER"});
            return QString();
        });
        l->BtnExcel->click();
        fileask::setHook({});
        QCOMPARE(proposed, QStringLiteral("应收明细账本"));  // the window's caption
        QCOMPARE(lastRow, (QStringList{"SK-9101", "窗口客户"}));
        QCOMPARE(rowsOf(l->cdsMain, {"BILLNUMBER", "RECEVEMONEY"}), QStringList{"SK-9101|270"});
    }

    // The reconciliation detail: the opening row, one row per goods line and the rebate, the receipt;
    // the window recomputes the balance of every row after the first; the goods filter ignores case.
    void reconciliation() {
        std::unique_ptr<TReportForm> f(ShowDzmxBill(9101, QStringLiteral("窗口客户"), 1));
        auto* d = qobject_cast<TFRM_dzmxBill*>(f.get());
        QVERIFY(d);
        QCOMPARE(d->edtUnit->text(), QStringLiteral("窗口客户"));
        d->SetDates(at(kMar1), at(kMar31));
        QVERIFY(d->RunQuery());
        QCOMPARE(rowsOf(d->cdsMain, {"BILLNUMBER", "GOODCODE", "NUM", "ADDMONEY", "DECREEMONEY", "RECEVEMONEY"}),
                 (QStringList{"|-|-|0|0|100", "XS-9101|WG1|10|200|0|300", "XS-9101|WG2|5|60|0|360", "XS-9101|-|-|0|10|350", "SK-9101|-|-|0|80|270"}));
        d->cbFilterKind->setCurrentIndex(1);
        d->edtFilter->setText(QStringLiteral(" BOLT "));
        d->btnFilter->click();
        QCOMPARE(rowsOf(d->cdsMain, {"GOODNAME", "RECEVEMONEY"}), QStringList{"Bolt|300"});
        // The filter texts are emptied afterwards: the next query shows every row.
        QVERIFY(d->RunQuery());
        QCOMPARE(d->cdsMain.recordCount(), 5);

        // Whatever the server sent after the first row is recomputed, in date and number order,
        // rows of one bill keeping their order.
        DataPacket p;
        p.fields = {{QStringLiteral("HAPPENDATE"), FieldType::DateTime, 0},
                    {QStringLiteral("BILLNUMBER"), FieldType::WideString, 30},
                    {QStringLiteral("ADDMONEY"), FieldType::Float, 0},
                    {QStringLiteral("DECREEMONEY"), FieldType::Float, 0},
                    {QStringLiteral("RECEVEMONEY"), FieldType::Float, 0}};
        const auto day = [](int n) { return Variant(DateTimeValue::fromDate(QDate(2025, 3, n))); };
        p.rows = {{day(9), Variant(QStringLiteral("C")), Variant(5.0), Variant(0.0), Variant(-1.0)},
                  {day(2), Variant(QStringLiteral("B")), Variant(100.0), Variant(30.0), Variant(999.0)},
                  {day(1), Variant(QString()), Variant(0.0), Variant(0.0), Variant(50.0)},
                  {day(2), Variant(QStringLiteral("B")), Variant(0.0), Variant(20.0), Variant(7.0)}};
        d->cdsMain.loadPacket(p);
        d->AfterLoad();
        QCOMPARE(rowsOf(d->cdsMain, {"BILLNUMBER", "DECREEMONEY", "RECEVEMONEY"}), (QStringList{"|0|50", "B|30|120", "B|20|100", "C|0|105"}));
    }

    // The balances window: search by code, the two totals; a double click asks which ledger (the
    // receivable one preselected for a row with a receivable) and opens it for the row's partner.
    void balancesToLedger() {
        std::unique_ptr<TReportForm> f(ShowReceveStan());
        auto* b = qobject_cast<TFRM_RECEVESTAN*>(f.get());
        QVERIFY(b);
        QCOMPARE(b->cbKind->currentText(), QStringLiteral("拼音"));
        b->cbKind->setCurrentIndex(1);
        b->edtSearch->setText(QStringLiteral("WL"));
        QVERIFY(b->RunQuery());
        QCOMPARE(rowsOf(b->cdsMain, {"SNO", "UNITNAME", "UNITCODE", "SHOUDRECEVE", "SHOUDPAY"}),
                 (QStringList{"1|窗口客户|WL1|270|0", "2|窗口供应商|WL2|0|40"}));
        QCOMPARE(b->sumEdits[0]->text(), QStringLiteral("270.00"));
        QCOMPARE(b->sumEdits[1]->text(), QStringLiteral("40.00"));

        bool receivablePreselected = false;
        QString ledgerClass, ledgerUnit;
        int ledgerKey = 0;
        QTimer::singleShot(0, this, [&] {
            auto* choice = qobject_cast<TSelectShouFuForm*>(QApplication::activeModalWidget());
            if (!choice) return;
            receivablePreselected = choice->rbReceive->isChecked();
            // The ledger opens modally once the choice is made.
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [&, poll] {
                auto* ledger = qobject_cast<TShouldLedgerForm*>(QApplication::activeModalWidget());
                if (!ledger) return;
                poll->deleteLater();
                ledgerClass = ledger->objectName();
                ledgerUnit = ledger->lblUnit->text();
                ledgerKey = ledger->Key;
                ledger->Close();
            });
            poll->start(0);
            choice->accept();
            choice->Choice = 1;
        });
        b->cdsMain.setRecNo(1);
        b->DrillDown();
        QVERIFY(receivablePreselected);
        QCOMPARE(ledgerClass, QStringLiteral("TFRM_ShouldReceveDetail"));
        QCOMPARE(ledgerUnit, QStringLiteral("窗口客户"));
        QCOMPARE(ledgerKey, 9101);

        // A row without a receivable preselects the payable ledger; cancelling opens nothing.
        bool payPreselected = false;
        QTimer::singleShot(0, this, [&] {
            auto* choice = qobject_cast<TSelectShouFuForm*>(QApplication::activeModalWidget());
            if (!choice) return;
            payPreselected = choice->rbPay->isChecked();
            choice->reject();
        });
        b->cdsMain.setRecNo(2);
        b->DrillDown();
        QVERIFY(payPreselected);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The receivable summary over March (what was raised: the sale, not the receipt); its condition
    // keeps the chosen unit's row across queries; its detail lists the bills behind the unit.
    void summaryAndDetail() {
        std::unique_ptr<TReportForm> f(ShowReport(QStringLiteral("TFRM_SHOUDRECEVEMTB")));
        QVERIFY(f);
        f->SetDates(at(kMar1), at(kMar31));
        QVERIFY(f->RunQuery());
        QVERIFY(rowsOf(f->cdsMain, {"UNITNAME", "SUMMONEY"}).contains(QStringLiteral("窗口客户|250")));
        f->SetFilterExpression(QStringLiteral("TRADEUNITIDX=9101"));
        QVERIFY(f->RunQuery());
        QCOMPARE(rowsOf(f->cdsMain, {"UNITNAME", "SUMMONEY"}), QStringList{"窗口客户|250"});
        QVERIFY(!f->BtnPrint->isEnabled());

        std::unique_ptr<TReportForm> d(ShowReport(QStringLiteral("TFRM_SHOUDRECEVESUB"), 9101, QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31")));
        QVERIFY(d);
        QCOMPARE(rowsOf(d->cdsMain, {"UNITNAME", "HAPPENMONEY", "BILLTYPEIDX", "BILLOFDOCUTYPE", "BILLNUMBER"}),
                 QStringList{"窗口客户|250|14|销售开单|XS-9101"});
        QCOMPARE(d->SumText(0), QStringLiteral("250.00"));
        openedBills.clear();
        d->cdsMain.setRecNo(1);
        d->DrillDown();  // a sale opens
        QCOMPARE(openedBills, (QList<std::pair<int, int>>{{14, 9101}}));

        // The detail's conditions: a salesman rejects every row, a department is not used, the unit
        // and the bill number are tested; the next query shows every row again.
        const struct {
            masterdata::TSelectConditions cond;
            int rows;
        } cases[] = {{{.salesman = QStringLiteral("张")}, 0},
                     {{.department = QStringLiteral("销售部")}, 1},
                     {{.billNumber = QStringLiteral("SK-")}, 0},
                     {{.billNumber = QStringLiteral("XS-")}, 1},
                     {{.partner = QStringLiteral("别家")}, 0}};
        for (const auto& k : cases) {
            masterdata::selectConditionDialog() = [&](masterdata::TSelectConditions& c) {
                c = k.cond;
                return true;
            };
            d->MYC_Button1->click();
            QCOMPARE(d->cdsMain.recordCount(), k.rows);
        }
        masterdata::selectConditionDialog() = {};
        QVERIFY(d->RunQuery());
        QCOMPARE(d->cdsMain.recordCount(), 1);
    }
};

QTEST_MAIN(LedgersWindowTest)
#include "tst_ledgers_window.moc"
