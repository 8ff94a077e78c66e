// The receipt and payment windows, the ranking and the goods analysis in the client against a live
// server: opened by class name through the dispatcher, queried, totalled, and drilled down from the
// summary to the detail and the bill list (modal windows, inspected and closed from inside their loop)
// and from the bill list to the receipt bill.
#include "DBGrid.h"
#include "DataSetModel.h"
#include "Dispatcher.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "Openers.h"
#include "ReportsRegister.h"
#include "receipts/ReceiptReports.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::test;
using belq::reports::TReportForm;

namespace {

// Each row of a window as "a|b" of the named fields.
QStringList rowsOf(const TReportForm& f, const QStringList& fields) {
    QStringList out;
    for (int r = 0; r < f.cdsMain.recordCount(); ++r) {
        QStringList cells;
        for (const QString& name : fields) {
            const Variant v = f.cdsMain.valueAt(r, f.cdsMain.fieldIndex(name));
            cells << (v.kind() == VariantKind::Double ? QString::number(v.toDouble(), 'g', 12) : v.toString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Runs `action`, which opens a modal report window; `inspect` sees that window from inside its loop,
// which is then closed. Answers the class name of the window seen (empty: none opened).
QString withModal(const std::function<void()>& action, const std::function<void(TReportForm&)>& inspect) {
    QString seen;
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TReportForm*>(QApplication::activeModalWidget());
        if (!f) return;
        seen = f->objectName();
        inspect(*f);
        f->close();
    });
    action();
    return seen;
}

const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

}  // namespace

class ReceiptsWindowTest : public test::LiveClientTest {
    Q_OBJECT

public:
    ReceiptsWindowTest() : LiveClientTest(false) {}

private:
    std::vector<int> openedBills;

    void fixture() override {
        reports::Register();
        // The receipt opener records which bill a drill-down asks for.
        sharedOpeners().bills[QStringLiteral("ShowGather")] = [this](bool, int idx, int) -> QWidget* {
            openedBills.push_back(idx);
            return nullptr;
        };
        QVERIFY(ExecFixtureSQL(QStringLiteral(
            "DELETE FROM DEIM_GATHERSUB\nDELETE FROM DEIM_GATHERMTB\nDELETE FROM DEIM_PAYMENTSUB\nDELETE FROM DEIM_PAYMENTMTB\n"
            "DELETE FROM DEIM_SALEBILLSUB\nDELETE FROM DEIM_SALEBILLMTB\nDELETE FROM DEIM_SALERECEDESUB\nDELETE FROM DEIM_SALERECEDEMTB\n"
            "INSERT INTO BEIM_EMPLOYEE (IDX, EMPLOYEENAME, EMPLOYEENUMBER) VALUES (9101, '窗员一', 'W1'), (9102, '窗员二', 'W2')\n"
            "INSERT INTO BEIM_PAYMENTACCOUNT (IDX, GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES (9101, '窗现金', 'W1'), (9102, '窗银行', 'W2')\n"
            "INSERT INTO BEIM_TRADEUNIT (IDX, UnitCode, UnitName) VALUES (9101, 'WU1', '窗客甲'), (9102, 'WU2', '窗客乙')\n"
            "INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC) VALUES (9101, 'WG1', '窗货', '')\n"
            "INSERT INTO DEIM_GATHERMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, SUMMONEY, OperID, AUDIT, ISCANCLE, ishongchong, BillManID, PAYUNITIDX) VALUES "
            "(9101, 'WSK-1', getdate(), 19, 150, 9101, 1, 0, 0, 1, 9101), (9102, 'WSK-2', getdate(), 19, 40, 9102, 1, 0, 0, 1, 9102), "
            "(9103, 'WSK-3', getdate(), 19, -40, 9102, 1, 0, 2, 1, 9102)\n"
            "INSERT INTO DEIM_GATHERSUB (IDX, MAINTABLEIDX, ACCOUNTIDX, SUMMONEY) VALUES (9101, 9101, 9101, 100), (9102, 9101, 9102, 50), "
            "(9103, 9102, 9101, 40), (9104, 9103, 9101, -40)\n"
            "INSERT INTO DEIM_PAYMENTMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, SUMMONEY, OperID, AUDIT, ISCANCLE, ishongchong, BillManID, GATHERUNITIDX) "
            "VALUES "
            "(9101, 'WFK-1', getdate(), 20, 30, 9102, 1, 0, 0, 1, 9102)\n"
            "INSERT INTO DEIM_PAYMENTSUB (IDX, MAINTABLEIDX, ACCOUNTIDX, SUMMONEY) VALUES (9101, 9101, 9102, 30)\n"
            "INSERT INTO DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, TRADEUNITIDX, OperID, BillManID) VALUES "
            "(9101, 'WXS-1', getdate(), 14, 1, 0, 0, 9101, 9101, 1), (9102, 'WXS-2', getdate(), 14, 1, 0, 0, 9102, 9102, 1)\n"
            "INSERT INTO DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER, numbill, beunitpricebill, AFDISCOUNTMONEY, CostPrice) VALUES "
            "(9101, 9101, 1, 9101, 2, 2, 10, 20, 4), (9102, 9102, 1, 9101, 5, 5, 10, 50, 4)")));
    }

private slots:
    // The receipt chain: the summary from the menu opens empty, queries on its button; a double click
    // opens the operator's detail and "单据" his bill list, both modal over the same dates; the bill
    // list's double click opens the receipt bill.
    void receiptChain() {
        std::unique_ptr<TReportForm> f(dynamic_cast<TReportForm*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_ShouKuanMtb"))));
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("收款汇总"));
        QCOMPARE(f->cdsMain.recordCount(), 0);
        QCOMPARE(f->BeginText(), kToday);
        f->btnQuery->click();
        QCOMPARE(rowsOf(*f, {QStringLiteral("EMPLOYEENAME"), QStringLiteral("summoney")}),
                 (QStringList{QStringLiteral("窗员一|150"), QStringLiteral("窗员二|0")}));
        QCOMPARE(f->sumEdits.front()->text(), QStringLiteral("150.00"));

        f->cdsMain.first();
        QStringList detail;
        QCOMPARE(withModal([&] { f->DrillDown(); },
                           [&](TReportForm& d) {
                               QCOMPARE(d.Key, 9101);
                               detail = rowsOf(d, {QStringLiteral("unitname"), QStringLiteral("GATHERINGPAYMENTACCOUNT"), QStringLiteral("summoney")});
                           }),
                 QStringLiteral("TFRM_ShouKuanSub"));
        QCOMPARE(detail, (QStringList{QStringLiteral("窗客甲|窗现金|100"), QStringLiteral("窗客甲|窗银行|50")}));

        f->cdsMain.last();
        auto* summary = static_cast<reports::TMoneyChainForm*>(f.get());
        QStringList bills;
        QCOMPARE(withModal([&] { summary->RzButton1->click(); },
                           [&](TReportForm& b) {
                               bills = rowsOf(b, {QStringLiteral("BILLNUMBER"), QStringLiteral("SUMMONEY"), QStringLiteral("ishongchong")});
                           }),
                 QStringLiteral("TFRM_ShouKuanBill"));
        QCOMPARE(bills, (QStringList{QStringLiteral("WSK-2|40|0"), QStringLiteral("WSK-3|-40|2")}));

        // The bill list of operator 1 and the cash account; its double click opens the receipt.
        std::unique_ptr<TReportForm> list(reports::ShowShouKuanBill(9101, 9101, kToday, kToday));
        QVERIFY(list);
        QCOMPARE(rowsOf(*list, {QStringLiteral("BILLNUMBER"), QStringLiteral("SUMMONEY")}), QStringList{QStringLiteral("WSK-1|100")});
        openedBills.clear();
        list->DrillDown();
        QCOMPARE(openedBills, std::vector<int>{9101});
    }

    // The payment summary queries as it opens; the detail from the menu queries every operator.
    void paymentsOpenQueried() {
        std::unique_ptr<TReportForm> f(dynamic_cast<TReportForm*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_FuKuanMtb"))));
        QVERIFY(f);
        QCOMPARE(rowsOf(*f, {QStringLiteral("EMPLOYEENAME"), QStringLiteral("SUMMONEY")}), QStringList{QStringLiteral("窗员二|30")});
        std::unique_ptr<TReportForm> d(dynamic_cast<TReportForm*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_FuKuanSub"))));
        QVERIFY(d);
        QCOMPARE(d->Key, -1);
        QCOMPARE(rowsOf(*d, {QStringLiteral("unitname"), QStringLiteral("GATHERINGPAYMENTACCOUNT"), QStringLiteral("SUMMONEY")}),
                 QStringList{QStringLiteral("窗客乙|窗银行|30")});
    }

    // The customer ranking in the server's order with its two totals; a title click sorts, the next
    // reverses; the goods analysis shows the chosen goods and paints its total and even months.
    void rankingAndAnalysis() {
        std::unique_ptr<TReportForm> f(dynamic_cast<TReportForm*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_CustorSaleConpo"))));
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("客户销售排行榜"));
        f->btnQuery->click();
        QCOMPARE(rowsOf(*f, {QStringLiteral("DWQUANCHENG"), QStringLiteral("ZEHOUJINE"), QStringLiteral("MAOLI")}),
                 (QStringList{QStringLiteral("窗客乙|50|30"), QStringLiteral("窗客甲|20|12")}));
        QCOMPARE(f->sumEdits[0]->text(), QStringLiteral("70.00"));
        QCOMPARE(f->sumEdits[1]->text(), QStringLiteral("42.00"));
        f->SortByTitle(QStringLiteral("MAOLI"));
        QCOMPARE(rowsOf(*f, {QStringLiteral("DWQUANCHENG")}), (QStringList{QStringLiteral("窗客甲"), QStringLiteral("窗客乙")}));
        f->SortByTitle(QStringLiteral("MAOLI"));
        QCOMPARE(rowsOf(*f, {QStringLiteral("DWQUANCHENG")}), (QStringList{QStringLiteral("窗客乙"), QStringLiteral("窗客甲")}));

        // The salesman ranking queries and prints from its "基本操作" menu; it has no print button.
        std::unique_ptr<TReportForm> s(dynamic_cast<TReportForm*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_OperatorSaleConpo"))));
        QVERIFY(s && s->mainMenu);
        QCOMPARE(f->mainMenu->actions().value(0)->menu()->actions().value(0)->text(), QStringLiteral("查询"));
        QMenu* basic = s->mainMenu->actions().value(0)->menu();
        QCOMPARE(s->mainMenu->actions().value(0)->text(), QStringLiteral("基本操作"));
        QStringList items;
        for (QAction* act : basic->actions()) items << act->text();
        QCOMPARE(items, (QStringList{QStringLiteral("查找"), QStringLiteral("打印"), QStringLiteral("退出")}));
        QVERIFY(!s->BtnPrint->isVisibleTo(s.get()) && f->BtnPrint->isVisibleTo(f.get()));
        basic->actions().value(0)->trigger();
        QVERIFY(s->cdsMain.active() && !s->cdsMain.isEmpty());

        std::unique_ptr<TReportForm> a(dynamic_cast<TReportForm*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_GOODSALECOMPOS"))));
        QVERIFY(a);
        auto* analysis = static_cast<reports::TGoodSaleComposForm*>(a.get());
        QVERIFY(analysis->AnalyseGoods(9101));
        QCOMPARE(analysis->edtGoodName->text(), QStringLiteral("窗货"));
        QVERIFY(analysis->AnalyseGoods(987654));  // not in the goods list: the name stays
        QCOMPARE(analysis->edtGoodName->text(), QStringLiteral("窗货"));
        QVERIFY(analysis->AnalyseGoods(9101));
        QCOMPARE(analysis->dtpEnd->date(), QDate::currentDate().addDays(1));
        QCOMPARE(rowsOf(*a, {QStringLiteral("分析项目"), QStringLiteral("全年合计")}).mid(0, 4),
                 (QStringList{QStringLiteral("销售数量|7"), QStringLiteral("退货数量|0"), QStringLiteral("净销售数量|7"), QStringLiteral("销售金额|70")}));
        QColor total, even, odd, fg;
        const auto& colour = a->dgMain->cellColorFunction();
        colour(a->dsMain->index(0, 0), QStringLiteral("全年合计"), total, fg);
        colour(a->dsMain->index(0, 0), QStringLiteral("二月"), even, fg);
        colour(a->dsMain->index(0, 0), QStringLiteral("三月"), odd, fg);
        QCOMPARE(total, QColor(172, 255, 172));
        QCOMPARE(even, QColor(233, 242, 252));
        QVERIFY(!odd.isValid());
    }

    // Refusals under each window's own caption: the salesman ranking's view, the customer ranking's
    // export, the receipt summary's view, for a user who holds only the customer ranking's view.
    void refusals() {
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO STM_USR (IDX, USRCOD, USRNAM, SYS, LOOKPRICE, LOOKOTHERBILL) VALUES (9101, 'wview', '窗看员', 0, 1, 1)\n"
                                          "INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (9101, 47, 1)")));
        bindSession(*AppClient->Connection, 1, 1, 9101);
        AppClient->UserIdx = 9101;
        msgbox::script::begin();
        QVERIFY(!mainwin::CreateFormByClass(QStringLiteral("TFRM_OperatorSaleConpo")));
        QCOMPARE(msgbox::script::last().text, QStringLiteral("您没有查看该单据的权限！"));
        QCOMPARE(msgbox::script::last().caption, QStringLiteral("业务员销售排行"));
        std::unique_ptr<TReportForm> f(dynamic_cast<TReportForm*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_CustorSaleConpo"))));
        QVERIFY(f);
        f->BtnExcel->click();
        QCOMPARE(msgbox::script::last().text, QStringLiteral("您没有导出该单据的权限！"));
        QCOMPARE(msgbox::script::last().caption, QStringLiteral("销售排行_按客户"));
        QVERIFY(!reports::ShowShouKuanMtb());
        QCOMPARE(msgbox::script::last().caption, QStringLiteral("收款汇总"));
        msgbox::script::end();
        bindSession(*AppClient->Connection);
        AppClient->UserIdx = 1;
    }
};

QTEST_MAIN(ReceiptsWindowTest)
#include "tst_receipts_window.moc"
