// Orders and returns against a real AppServer: the purchase order's quote of a sales-order line in
// boxes of 12, open quantities lowered by a quoting purchase bill and raised by its reversal, order
// stop preconditions, the returnable quantity cap of a purchase return with its 2-place amounts, the
// sales return's cost rows (membership, cancel, the typed price stored as the line's cost), the sales
// return's quote of a discounted sale, and a return line split over batches.
#include "AppClient.h"
#include "BillFixtures.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "LiveAppServer.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "Screenshots.h"
#include "TestAppClient.h"
#include "bills/SaleBill.h"
#include "bills/StockBill.h"
#include "orders/OrderBills.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace belq;
using namespace belq::trading;
using namespace belq::goodsbill;
namespace mb = belq::msgbox;

namespace {

using test::ExecFixtureSQL;
using test::scalar;
using test::shownTexts;

// Goods rows as the goods picker hands them back.
DataPacket picked(const QList<int>& goods, double price, int costMethod = 10002) {
    QList<test::PickedGoods> rows;
    for (int g : goods) rows.push_back({.goods = g, .costMethod = costMethod, .price = price});
    return test::pickedGoods(rows);
}

// The quote dialog answered by the server's own quotable lines of today (every line ticked).
void quoteFromServer() {
    sharedOpeners().quoteOrder = [](int partner, int warehouse, int kind, Variant& lines, QString& remark) {
        Variant bills;
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        QVERIFY(FetchQuotableBills(partner, warehouse, kind, today, today, bills, lines));
        remark = QStringLiteral("引用的备注");
    };
}

// The quote dialog's answer of the server's quotable lines of today, only those of bill `billIdx` (no
// other test's bills).
void quotableLinesOf(int billIdx, int partner, int warehouse, int kind, Variant& lines) {
    Variant bills;
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    QVERIFY(FetchQuotableBills(partner, warehouse, kind, today, today, bills, lines));
    DataPacket p = *lines.packet();
    const int fm = p.fieldIndex(QStringLiteral("MAINTABLEIDX"));
    std::erase_if(p.rows, [&](const VariantList& row) { return row[size_t(fm)].toInt() != billIdx; });
    lines = Variant(std::move(p));
}

void setNumber(TGoodsBillForm* w, int row, double q) { QVERIFY(test::typeCell(w->GrdDetail->model(), row, QStringLiteral("numbill"), q)); }

// Partner 911, warehouse 912 (when the bill has one), department and operator, and the picked goods.
void writeBill(TGoodsBillForm* w, const QList<int>& goods, double price) {
    sharedOpeners().findGoods = [goods, price](Variant& out) { out = Variant(picked(goods, price)); };
    test::pickBillHeader(w, 911, QStringLiteral("往来九一一"), 912, QStringLiteral("九一二仓"));
    w->AddPickedGoods();
}

double line(TGoodsBillForm* w, const char* field) { return w->CdsDetail.fieldByName(QString::fromLatin1(field)).asFloat(); }

}  // namespace

class TestOrdersLive : public test::LiveBillTest {
    Q_OBJECT

    void bills() override {
        AppClient->LookPrice = true;  // the administrator sees prices
        AppClient->BillStyle = 1;     // the discount style shows the AGIO column
        QVERIFY(test::insertPartner(911, QStringLiteral("往来九一一")));
        QVERIFY(test::insertWarehouse(912, QStringLiteral("九一二仓")));
        QVERIFY(test::insertGoods(913, QStringLiteral("货913")));
        QVERIFY(test::insertGoods(915, QStringLiteral("货915")));
        // An audited sales order of 5 boxes of 12 at 1.8 a piece after a 0.9 discount.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QVERIFY(ExecFixtureSQL(
            QStringLiteral("INSERT INTO DEIM_SALEORDERMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, TRADEUNITIDX, AUDIT, ISCANCLE, ishongchong, ISSTOP, REMARK) "
                           "VALUES (921, 'XSDD-T-1', '%1', 15, 911, 1, 0, 0, 0, N'订单备注')")
                .arg(today)));
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_SALEORDERSUB (IDX, MAINTABLEIDX, SNO, GoodID, GoodName, GoodUnit, unitrate, numbill, NUMBER, "
                                          "beunitpricebill, AGIO, UNITPRICEBILL, UNITPRICE, LEAVENUMbill, LEAVENUM, CostID) VALUES "
                                          "(9211, 921, 1, 913, N'货913', N'箱', 12, 5, 60, 24, 0.9, 21.6, 1.8, 5, 5, 10002)")));
    }

private slots:

    // The quote packet holds the open quantity in the order's own unit: 5 boxes, 60 pieces.
    void purchaseOrderQuotesSalesOrderInBoxes() {
        quoteFromServer();
        std::unique_ptr<QWidget> w(ShowStockOrder(false, -1));
        auto* order = qobject_cast<TFRM_STOCK_Order*>(w.get());
        QVERIFY(order);
        writeBill(order, {}, 0);
        order->SetHeaderValue(QStringLiteral("REMARK"), Variant(QStringLiteral("自己的")));
        // A cancelled quote keeps the remark.
        sharedOpeners().quoteOrder = [](int, int, int, Variant& lines, QString& remark) {
            lines = Variant();
            remark = QStringLiteral("别的");
        };
        order->QuoteBills();
        QCOMPARE(order->CdsMain.fieldByName(QStringLiteral("REMARK")).asString(), QStringLiteral("自己的"));
        quoteFromServer();
        QVERIFY(order->AgioColumnVisible());
        order->QuoteBills();
        QCOMPARE(order->CdsDetail.recordCount(), 1);
        order->CdsDetail.first();
        QCOMPARE(order->CdsDetail.fieldByName(QStringLiteral("SaleSubID")).asInteger(), 9211);
        QCOMPARE(line(order, "beunitpricebill"), 24.0);
        QCOMPARE(line(order, "UNITPRICEBILL"), 21.6);
        QCOMPARE(line(order, "UNITPRICE"), 1.8);
        QCOMPARE(line(order, "numbill"), 5.0);
        QCOMPARE(line(order, "NUMBER"), 60.0);
        QCOMPARE(line(order, "BEAGIOMONEY"), 120.0);
        QCOMPARE(line(order, "SUMMONEY"), 108.0);
        QCOMPARE(order->CdsMain.fieldByName(QStringLiteral("REMARK")).asString(), QStringLiteral("引用的备注"));
        // Saved and audited: the order opens LEAVENUMbill 5 and LEAVENUM 60 (pieces).
        QVERIFY(order->SaveBill());
        QVERIFY(order->AuditBill());
        const int idx = order->CurrentBillIdx();
        QCOMPARE(scalar(QStringLiteral("SELECT LEAVENUMbill FROM DEIM_STOCKORDERSUB WHERE MAINTABLEIDX = %1").arg(idx)), 5.0);
        QCOMPARE(scalar(QStringLiteral("SELECT LEAVENUM FROM DEIM_STOCKORDERSUB WHERE MAINTABLEIDX = %1").arg(idx)), 60.0);
        // Quoted again by kind 1 the order offers its 5 boxes, not 60.
        Variant bills, lines;
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        QVERIFY(FetchQuotableBills(911, 0, 1, today, today, bills, lines));
        ClientDataSet l;
        l.setData(lines);
        QVERIFY(l.locate(QStringLiteral("MAINTABLEIDX"), Variant(int32_t(idx))));
        QCOMPARE(l.fieldByName(QStringLiteral("LEAVENUM")).asFloat(), 5.0);

        // Its copy is a new order with the supplier, the remark and the lines, each still linked to
        // the quoted sales-order line and open for its whole quantity.
        std::unique_ptr<QWidget> cw(CopyStockOrder(idx));
        auto* copy = qobject_cast<TFRM_STOCK_Order*>(cw.get());
        QVERIFY(copy);
        QVERIFY(copy->CurrentBillIdx() <= 0);
        QCOMPARE(copy->CdsMain.fieldByName(QStringLiteral("PRIVIDERIDX")).asInteger(), 911);
        QCOMPARE(copy->CdsMain.fieldByName(QStringLiteral("ProvideName")).asString(), QStringLiteral("往来九一一"));
        QCOMPARE(copy->CdsMain.fieldByName(QStringLiteral("REMARK")).asString(), QStringLiteral("引用的备注"));
        QCOMPARE(copy->CdsDetail.recordCount(), 1);
        copy->CdsDetail.first();
        QCOMPARE(copy->CdsDetail.fieldByName(QStringLiteral("SaleSubID")).asInteger(), 9211);
        QCOMPARE(line(copy, "numbill"), 5.0);
        QCOMPARE(line(copy, "NUMBER"), 60.0);
        QCOMPARE(line(copy, "LEAVENUMbill"), 5.0);
        QCOMPARE(line(copy, "SUMMONEY"), 108.0);
        QCOMPARE(copy->CdsMain.fieldByName(QStringLiteral("NUM")).asFloat(), order->CdsMain.fieldByName(QStringLiteral("NUM")).asFloat());
    }

    void orderStopPreconditions() {
        std::unique_ptr<QWidget> w(ShowSaleOrder(false, -1));
        auto* order = qobject_cast<TFRM_SaleOrder*>(w.get());
        QVERIFY(order);
        writeBill(order, {913}, 3);
        // Unsaved, then saved but not audited.
        QVERIFY(!order->StopOrder());
        QCOMPARE(mb::script::last().text, QStringLiteral("请先保存单据！"));
        QVERIFY(order->SaveBill());
        QVERIFY(!order->actStop->isEnabled());
        QVERIFY(!order->StopOrder());
        QCOMPARE(mb::script::last().text, QStringLiteral("单据没审核，不能中止！"));
        // The server refuses an unaudited stop as well.
        bool ok = true;
        Variant param(int32_t(AppClient->AccountIdx)), error;
        try {
            AppClientIntf->UDeltaData(order->CurrentBillIdx(), AppClient->UserName, param, ok, error, QStringLiteral("USALEUpdateOrderStop"));
        } catch (...) {
            ok = false;
        }
        QVERIFY(!ok);
        order->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QVERIFY(order->actStop->isEnabled());
        QVERIFY(order->StopOrder());
        QCOMPARE(mb::script::last().text, QStringLiteral("订单中止成功!"));
        QCOMPARE(order->lblState->text(), QStringLiteral("已审核(已终止)"));
        QVERIFY(!order->btnSave->isEnabled());
        QVERIFY(!order->acts.actUnAuditData->isEnabled());
        QVERIFY(!order->actStop->isEnabled());
        // A stopped order offers nothing to quote.
        Variant bills, lines;
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        QVERIFY(FetchQuotableBills(911, 0, 101, today, today, bills, lines));
        ClientDataSet l;
        l.setData(lines);
        QVERIFY(!l.locate(QStringLiteral("MAINTABLEIDX"), Variant(int32_t(order->CurrentBillIdx()))));
    }

    // A purchase order of 10, a purchase bill quoting 4 of it, the bill reversed; then a purchase
    // return drawing on that bill's line.
    void openQuantitiesAndReturnCap() {
        quoteFromServer();
        std::unique_ptr<QWidget> ow(ShowStockOrder(false, -1));
        auto* order = qobject_cast<TFRM_STOCK_Order*>(ow.get());
        writeBill(order, {913}, 2);
        setNumber(order, 0, 10);
        QVERIFY(order->SaveBill());
        QVERIFY(order->AuditBill());
        const int orderIdx = order->CurrentBillIdx();
        const QString open = QStringLiteral("SELECT LEAVENUMbill FROM DEIM_STOCKORDERSUB WHERE MAINTABLEIDX = %1").arg(orderIdx);
        QCOMPARE(scalar(open), 10.0);

        std::unique_ptr<QWidget> pw(ShowStock(false, -1));
        auto* purchase = qobject_cast<TFRM_STOCK*>(pw.get());
        writeBill(purchase, {}, 0);
        sharedOpeners().quoteOrder = [orderIdx](int partner, int, int kind, Variant& lines, QString& remark) {
            quotableLinesOf(orderIdx, partner, 0, kind, lines);
            remark.clear();
        };
        purchase->QuoteBills();
        QCOMPARE(purchase->CdsDetail.recordCount(), 1);
        QCOMPARE(line(purchase, "numbill"), 10.0);
        setNumber(purchase, 0, 4);
        QVERIFY(purchase->SaveBill());
        purchase->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(scalar(open), 6.0);
        purchase->ReversalAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("红冲成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(scalar(open), 10.0);

        // A fresh purchase bill of 5 at 3.333, then returns against its line.
        mb::script::clearShown();
        std::unique_ptr<QWidget> bw(ShowStock(false, -1));
        auto* bill = qobject_cast<TFRM_STOCK*>(bw.get());
        writeBill(bill, {913}, 3.333);
        setNumber(bill, 0, 5);
        QVERIFY(bill->SaveBill());
        bill->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        const int billIdx = bill->CurrentBillIdx();
        const QString returnable = QStringLiteral("SELECT LEAVENUMbill FROM DEIM_STOCKSUB WHERE MAINTABLEIDX = %1").arg(billIdx);
        QCOMPARE(scalar(returnable), 5.0);

        auto returnOf = [&](double q) {
            auto* r = qobject_cast<TFRM_ReStock*>(ShowReStock(false, -1));
            writeBill(r, {}, 0);
            sharedOpeners().quoteOrder = [billIdx](int partner, int warehouse, int kind, Variant& lines, QString& remark) {
                quotableLinesOf(billIdx, partner, warehouse, kind, lines);
                remark = QStringLiteral("不抄");
            };
            r->SetHeaderValue(QStringLiteral("REMARK"), Variant(QStringLiteral("退货")));
            r->QuoteBills();
            if (r->CdsDetail.recordCount() == 1) setNumber(r, 0, q);
            return r;
        };
        // 7 of 5: the window warns at the save, the server refuses the audit.
        std::unique_ptr<TFRM_ReStock> over(returnOf(7));
        QCOMPARE(over->CdsDetail.recordCount(), 1);
        QCOMPARE(over->CdsMain.fieldByName(QStringLiteral("REMARK")).asString(), QStringLiteral("退货"));
        QCOMPARE(over->CdsDetail.fieldByName(QStringLiteral("STOCKSUBIDX")).asInteger(),
                 int(scalar(QStringLiteral("SELECT IDX FROM DEIM_STOCKSUB WHERE MAINTABLEIDX = %1").arg(billIdx))));
        mb::script::clearShown();
        QVERIFY(over->SaveBill());
        QVERIFY2(shownTexts().join(QLatin1Char('|')).contains(QStringLiteral("退货数量超过可退数量")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QVERIFY(!over->AuditBill());
        QCOMPARE(scalar(returnable), 5.0);
        QCOMPARE(scalar(QStringLiteral("SELECT AUDIT FROM DEIM_RESTOCKMTB WHERE IDX = %1").arg(over->CurrentBillIdx())), 0.0);
        // 3 of 5: amounts in two places (3 × 3.333 = 9.999 → 10.00), audited, 2 left.
        std::unique_ptr<TFRM_ReStock> ok(returnOf(3));
        QCOMPARE(line(ok.get(), "AFAGIOMOMEY"), 10.0);
        QCOMPARE(line(ok.get(), "BEAGIOMOMEY"), 10.0);
        QVERIFY(ok->SaveBill());
        QVERIFY(ok->AuditBill());
        QCOMPARE(scalar(returnable), 2.0);
        // A copy of the return names the warehouse, keeps the link to the purchase line and the
        // stock the warehouse has left after it.
        {
            std::unique_ptr<QWidget> cw(CopyReStock(ok->CurrentBillIdx()));
            auto* copy = qobject_cast<TFRM_ReStock*>(cw.get());
            QVERIFY(copy);
            QVERIFY(copy->CurrentBillIdx() <= 0);
            QCOMPARE(copy->CdsMain.fieldByName(QStringLiteral("STMName")).asString(), QStringLiteral("九一二仓"));
            QCOMPARE(copy->CdsDetail.recordCount(), 1);
            copy->CdsDetail.first();
            QCOMPARE(copy->CdsDetail.fieldByName(QStringLiteral("STOCKSUBIDX")).asInteger(),
                     int(scalar(QStringLiteral("SELECT IDX FROM DEIM_STOCKSUB WHERE MAINTABLEIDX = %1").arg(billIdx))));
            QCOMPARE(line(copy, "numbill"), 3.0);
            // 3 × 3.333 in two places, as the typed return had it.
            QCOMPARE(line(copy, "AFAGIOMOMEY"), 10.0);
            QCOMPARE(line(copy, "BEAGIOMOMEY"), 10.0);
            const double left = scalar(QStringLiteral("SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = 913 AND STMIDX = 912"));
            QCOMPARE(line(copy, "MORELESSNUM"), left - 3);
        }
        // The same line again for 3: only 2 are left.
        std::unique_ptr<TFRM_ReStock> again(returnOf(3));
        QCOMPARE(line(again.get(), "numbill"), 3.0);
        QVERIFY(again->SaveBill());
        QVERIFY(!again->AuditBill());
        // Reversing the audited return gives its 3 back.
        QVERIFY(ok->LoadBill(0));
        QVERIFY(ok->UnauditBill());
        QCOMPARE(scalar(returnable), 5.0);
    }

    // Goods 913 has stock and cost in the warehouse, goods 915 none: only 915's line is asked for.
    void salesReturnCostRows() {
        std::unique_ptr<QWidget> w(ShowRecedeSale(false, -1));
        auto* ret = qobject_cast<TFM_RECEDESALE*>(w.get());
        QVERIFY(ret);
        writeBill(ret, {913, 915}, 9);
        QCOMPARE(ret->CdsDetail.recordCount(), 2);
        QVERIFY(ret->SaveBill());
        QVERIFY(ret->LoadBill(0));
        QVERIFY(ret->CdsDetail.locate(QStringLiteral("GoodID"), Variant(int32_t(915))));
        const int lineIdx = ret->CdsDetail.fieldByName(QStringLiteral("IDX")).asInteger();
        QVERIFY(lineIdx > 0);
        Variant asked;
        TFM_RECEDESALE::costInput() = [&](Variant& packet) {
            asked = packet;
            return false;
        };
        mb::script::clearShown();
        ret->AuditAction();
        QVERIFY(asked.packet());
        QCOMPARE(asked.packet()->rows.size(), size_t(1));
        QCOMPARE(asked.packet()->rows.front()[0].toInt(), lineIdx);
        QVERIFY(shownTexts().contains(QStringLiteral("审核失败！")));
        QCOMPARE(scalar(QStringLiteral("SELECT AUDIT FROM DEIM_SALERECEDEMTB WHERE IDX = %1").arg(ret->CurrentBillIdx())), 0.0);
        // Confirmed with 7: stored as the line's cost.
        TFM_RECEDESALE::costInput() = [](Variant& packet) {
            DataPacket p = *packet.packet();
            p.rows.front()[size_t(p.fieldIndex(QStringLiteral("price")))] = Variant(7.0);
            packet = Variant(std::move(p));
            return true;
        };
        mb::script::clearShown();
        ret->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(scalar(QStringLiteral("SELECT CostPrice FROM DEIM_SALERECEDESUB WHERE IDX = %1").arg(lineIdx)), 7.0);
        // An audited return offers neither the quote nor the cash return again.
        QVERIFY(!ret->btnCash->isEnabled());
        QVERIFY(!ret->btnQuote->isEnabled());
    }

    // The sales return checks in its own order: each step below mends the previous refusal and meets
    // the next one, with its own text and caption.
    void salesReturnCheckOrder() {
        std::unique_ptr<QWidget> w(ShowRecedeSale(false, -1));
        auto* ret = qobject_cast<TFM_RECEDESALE*>(w.get());
        QVERIFY(ret);
        writeBill(ret, {913}, 9);
        const QDateTime opened = AppClient->OpenDate;
        ret->SetHeaderValue(QStringLiteral("DepartID"), Variant(int32_t(0)));
        ret->SetHeaderValue(QStringLiteral("OperID"), Variant(int32_t(0)));
        ret->SetHeaderValue(QStringLiteral("ProvideName"), Variant(QString()));
        ret->SetHeaderValue(QStringLiteral("STMIDX"), Variant());
        AppClient->BooksOpened = false;
        const auto clearLines = [ret] {
            while (!ret->CdsDetail.isEmpty()) {
                ret->CdsDetail.first();
                ret->CdsDetail.deleteRecord();
            }
        };
        const QString info = QStringLiteral("提示信息");
        const struct {
            std::function<void()> mend;  // what the previous step lacked
            QString text, caption;
        } steps[] = {
            {[] {}, QStringLiteral("请选择部门！"), QStringLiteral("销售退单")},
            {[ret] { ret->SetHeaderValue(QStringLiteral("DepartID"), Variant(int32_t(1))); }, QStringLiteral("系统未开帐，请先开帐!"), info},
            {[] { AppClient->BooksOpened = true; }, QStringLiteral("往来单位不能为空!"), info},
            {[ret] { ret->SetHeaderValue(QStringLiteral("ProvideName"), Variant(QStringLiteral("往来九一一"))); }, QStringLiteral("仓库不能为空!"), info},
            {[ret, clearLines] {
                 ret->SetHeaderValue(QStringLiteral("STMIDX"), Variant(int32_t(0)));
                 clearLines();
             },
             QStringLiteral("货品信息不能为空!"), info},
            {[ret] {
                 ret->SetHeaderValue(QStringLiteral("STMIDX"), Variant(int32_t(912)));
                 ret->AddPickedGoods();
             },
             QStringLiteral("业务员信息不能为空!"), info},
            {[ret] {
                 ret->SetHeaderValue(QStringLiteral("OperID"), Variant(int32_t(2)));
                 AppClient->OpenDate = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
             },
             QStringLiteral("日期不能选择开帐日期%1以前!").arg(QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"))), info},
            {[ret, opened] {
                 AppClient->OpenDate = opened;
                 ret->SetHeaderValue(QStringLiteral("STMIDX"), Variant(int32_t(0)));
             },
             QStringLiteral("请选择仓库！"), QStringLiteral("销售退货")},
            {[ret] {
                 ret->SetHeaderValue(QStringLiteral("STMIDX"), Variant(int32_t(912)));
                 ret->CdsDetail.first();
                 ret->CdsDetail.edit();
                 ret->CdsDetail.fieldByName(QStringLiteral("beunitpricebill")).setValue(Variant());
                 ret->CdsDetail.post();
             },
             QStringLiteral("单价不可为空！"), info},
        };
        for (const auto& s : steps) {
            s.mend();
            mb::script::clearShown();
            QVERIFY2(!ret->ValidateBill(), qPrintable(s.text));
            QCOMPARE(mb::script::last().text, s.text);
            QCOMPARE(mb::script::last().caption, s.caption);
        }
        AppClient->BooksOpened = true;
        AppClient->OpenDate = opened;
        // Auditing a header still being edited asks for the save first.
        ret->CdsMain.edit();
        QVERIFY(!ret->AuditBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("请先保存单据！"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("销售退货"));
        ret->CdsMain.cancel();
        // Quoting without a customer, and picking without one, say so each in its own words.
        ret->SetHeaderValue(QStringLiteral("TRADEUNITIDX"), Variant(int32_t(0)));
        ret->QuoteBills();
        QCOMPARE(mb::script::last().text, QStringLiteral("请选择往来单位！"));
        QCOMPARE(mb::script::last().caption, info);
        QVERIFY(!ret->CanPickGoods());
        QCOMPARE(mb::script::last().text, QStringLiteral("请选择客户！"));
    }

    // The purchase order: quoting needs a supplier, stopping an unaudited order has its own text, and
    // the menu's "退出" asks first (No keeps the window).
    void purchaseOrderTexts() {
        std::unique_ptr<QWidget> w(ShowStockOrder(false, -1));
        auto* order = qobject_cast<TFRM_STOCK_Order*>(w.get());
        QVERIFY(order);
        order->QuoteBills();
        QCOMPARE(mb::script::last().text, QStringLiteral("请选择往来单位！"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("提示信息"));
        writeBill(order, {913}, 3);
        QVERIFY(order->SaveBill());
        QVERIFY(!order->StopOrder());
        QCOMPARE(mb::script::last().text, QStringLiteral("单据未审核，请先审核！"));
        auto* exitAsk = order->findChild<QAction*>(QStringLiteral("actExitAsk"));
        QVERIFY(exitAsk);
        order->show();
        mb::script::queue(mb::No);
        exitAsk->trigger();
        QCOMPARE(mb::script::last().text, QStringLiteral("是否确认退出？"));
        QVERIFY(order->isVisible());
    }

    // Both orders and both returns show the administrator their price: 单价 (before discount, the price a
    // line's user types) in either style, the discount and the price after it in the discount style.
    void ordersAndReturnsShowTheirPrices() {
        const auto back = qScopeGuard([style = AppClient->BillStyle] { AppClient->BillStyle = style; });
        const struct {
            const char* caption;
            QWidget* (*open)(bool, int);
        } bills[] = {{"采购订单", &ShowStockOrder}, {"销售订单", &ShowSaleOrder}, {"采购退货", &ShowReStock}, {"销售退货", &ShowRecedeSale}};
        for (const int billStyle : {0, 1}) {
            AppClient->BillStyle = billStyle;
            for (const auto& b : bills) {
                std::unique_ptr<QWidget> w(b.open(false, -1));
                auto* bill = qobject_cast<TGoodsBillForm*>(w.get());
                QVERIFY(bill);
                const QString what = QStringLiteral("%1, style %2").arg(QString::fromUtf8(b.caption)).arg(billStyle);
                const std::optional<DBGridColumn> price = bill->GrdDetail->column(QStringLiteral("beunitpricebill"));
                QVERIFY2(price && price->visible && price->title == QStringLiteral("单价"), qPrintable(what));
                for (const char* f : {"AGIO", "UNITPRICEBILL"}) {
                    const std::optional<DBGridColumn> c = bill->GrdDetail->column(QString::fromLatin1(f));
                    QVERIFY2(c && c->visible == (billStyle == 1), qPrintable(what + QLatin1Char(' ') + QLatin1String(f)));
                }
                if (billStyle == 1) {
                    w->resize(867, 589);
                    w->show();
                    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
                    test::shot(QStringLiteral("prices-") + QString::fromUtf8(b.caption));
                }
            }
        }
    }

    // "现款退货" hands the audited return to the money bill made for returns (a negative amount), not
    // to the one made for sales or purchases.
    void cashReturnOpensTheReturnHandOver() {
        QStringList called;
        auto record = [&called](const char* name) {
            return [&called, name](ClientDataSet&, bool, int) {
                called << QString::fromLatin1(name);
                return 1;
            };
        };
        SharedOpeners& o = sharedOpeners();
        o.newGatherFromSale = record("sale");
        o.newGatherFromRecedeSale = record("sale return");
        o.newPaymentFromStock = record("purchase");
        o.newPaymentFromReStock = record("purchase return");
        TFM_RECEDESALE::costInput() = [](Variant& packet) {
            DataPacket p = *packet.packet();
            for (VariantList& r : p.rows) r[size_t(p.fieldIndex(QStringLiteral("price")))] = Variant(7.0);
            packet = Variant(std::move(p));
            return true;
        };
        std::unique_ptr<QWidget> w(ShowRecedeSale(false, -1));
        auto* ret = qobject_cast<TFM_RECEDESALE*>(w.get());
        writeBill(ret, {913}, 9);
        ret->CashBill();
        QCOMPARE(called, QStringList{QStringLiteral("sale return")});
        o.newGatherFromSale = o.newGatherFromRecedeSale = o.newPaymentFromStock = o.newPaymentFromReStock = {};
        TFM_RECEDESALE::costInput() = {};
    }

    // A sale of 2 at 10 with a 0.8 discount, quoted by a sales return: the line's price before
    // discount and its discount come back, the whole 2 is returnable once, and no more after that.
    void salesReturnQuotesTheSale() {
        std::unique_ptr<QWidget> sw(ShowSaleBill(false, -1));
        auto* sale = qobject_cast<TFM_SALEBILL*>(sw.get());
        writeBill(sale, {913}, 10);
        setNumber(sale, 0, 2);
        auto* model = static_cast<DataSetModel*>(sale->GrdDetail->model());
        QVERIFY(model->setData(model->index(0, model->columnOfField(QStringLiteral("AGIO"))), 0.8, Qt::EditRole));
        QVERIFY(sale->SaveBill());
        mb::script::clearShown();
        sale->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        const int saleIdx = sale->CurrentBillIdx();
        sharedOpeners().quoteOrder = [saleIdx](int partner, int warehouse, int kind, Variant& lines, QString& remark) {
            QCOMPARE(warehouse, 0);
            quotableLinesOf(saleIdx, partner, warehouse, kind, lines);
            remark.clear();
        };
        auto quoted = [&] {
            auto* r = qobject_cast<TFM_RECEDESALE*>(ShowRecedeSale(false, -1));
            writeBill(r, {}, 0);
            r->QuoteBills();
            return r;
        };
        std::unique_ptr<TFM_RECEDESALE> ret(quoted());
        QCOMPARE(ret->CdsDetail.recordCount(), 1);
        QCOMPARE(line(ret.get(), "numbill"), 2.0);
        QCOMPARE(line(ret.get(), "beunitpricebill"), 10.0);
        QCOMPARE(line(ret.get(), "AGIO"), 0.8);
        QCOMPARE(line(ret.get(), "UNITPRICEBILL"), 8.0);
        QCOMPARE(line(ret.get(), "AFDISCOUNTMONEY"), 16.0);
        QVERIFY(ret->SaveBill());
        QVERIFY(ret->AuditBill());
        const QString returnable = QStringLiteral("SELECT LEAVENUMbill FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(saleIdx);
        QCOMPARE(scalar(returnable), 0.0);
        // Nothing is offered any more.
        std::unique_ptr<TFM_RECEDESALE> none(quoted());
        QCOMPARE(none->CdsDetail.recordCount(), 0);
    }

    // A purchase return's line keeps the stock left in the warehouse: picked with 10 in stock, then 4 returned.
    void purchaseReturnKeepsLineStock() {
        std::unique_ptr<QWidget> w(ShowReStock(false, -1));
        auto* ret = qobject_cast<TFRM_ReStock*>(w.get());
        writeBill(ret, {}, 0);
        sharedOpeners().findGoods = [](Variant& out) {
            DataPacket p = picked({913}, 5);
            p.fields.push_back({QStringLiteral("NUMBER"), FieldType::Float, 0});
            p.rows[0].push_back(Variant(10.0));
            out = Variant(std::move(p));
        };
        ret->AddPickedGoods();
        QCOMPARE(line(ret, "MORELESSNUM"), 9.0);
        setNumber(ret, 0, 4);
        QCOMPARE(line(ret, "MORELESSNUM"), 6.0);
        sharedOpeners() = SharedOpeners{};
    }

    // A line of 4 split over two batches: each batch line starts at 1 with its own amount and stock.
    void batchSplitRecomputesTheLines() {
        std::unique_ptr<QWidget> w(ShowReStock(false, -1));
        auto* ret = qobject_cast<TFRM_ReStock*>(w.get());
        writeBill(ret, {}, 0);
        sharedOpeners().findGoods = [](Variant& out) { out = Variant(picked({913}, 5, 10003)); };
        ret->AddPickedGoods();
        setNumber(ret, 0, 4);
        QCOMPARE(line(ret, "AFAGIOMOMEY"), 20.0);
        sharedOpeners().selectBatches = [](int, int, Variant& batches) {
            DataPacket p;
            p.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0},
                        {QStringLiteral("BatchCode"), FieldType::String, 50},
                        {QStringLiteral("USABLENUMBER"), FieldType::Float, 0}};
            p.rows.push_back({Variant(int32_t(31)), Variant(QStringLiteral("P1")), Variant(6.0)});
            p.rows.push_back({Variant(int32_t(32)), Variant(QStringLiteral("P2")), Variant(9.0)});
            batches = Variant(std::move(p));
            return true;
        };
        ret->CdsDetail.first();
        ret->PickLineBatches();
        QCOMPARE(ret->CdsDetail.recordCount(), 2);
        const double stock[] = {5.0, 8.0};
        int i = 0;
        for (ret->CdsDetail.first(); !ret->CdsDetail.eof(); ret->CdsDetail.next(), ++i) {
            QCOMPARE(line(ret, "numbill"), 1.0);
            QCOMPARE(line(ret, "NUMBER"), 1.0);
            QCOMPARE(line(ret, "AFAGIOMOMEY"), 5.0);
            QCOMPARE(line(ret, "MORELESSNUM"), stock[i]);
        }
        QCOMPARE(ret->CdsMain.fieldByName(QStringLiteral("AFTERDISCMONEY")).asFloat(), 10.0);
    }
    // The sales return's header: cheque number, payment term (today on a new bill) and the settlement
    // account chosen with ">>" and shown by its name; no invoice number and no account drop-down.
    void salesReturnHeader() {
        std::unique_ptr<QWidget> w(ShowRecedeSale(false, -1));
        auto* ret = qobject_cast<TFM_RECEDESALE*>(w.get());
        QVERIFY(ret);
        QStringList captions;
        for (QLabel* l : ret->findChildren<QLabel*>()) captions << l->text().simplified();
        for (const char* c : {"支 票 号", "付款期限", "结算账户", "合 同 号", "发票类型"}) QVERIFY2(captions.contains(QString::fromUtf8(c)), c);
        QVERIFY(!captions.contains(QStringLiteral("发 票 号")));
        QVERIFY(ret->findChild<QLineEdit*>(QStringLiteral("edtCHECKNUMBER")));
        QVERIFY(!ret->findChild<QComboBox*>(QStringLiteral("cmbBANLANCEACCOUNTIDX")));
        auto* term = ret->findChild<QDateEdit*>(QStringLiteral("dtpGATHERINGTERM"));
        QVERIFY(term);
        QCOMPARE(term->date(), QDate::currentDate());
        QCOMPARE(ret->CdsMain.fieldByName(QStringLiteral("GATHERINGTERM")).asDateTime().date(), QDate::currentDate());

        int offered = -1;
        sharedOpeners().selectAccount = [&offered](const Variant& accounts, int) {
            offered = accounts.packet() ? int(accounts.packet()->rows.size()) : 0;
            return 2;  // "银行存款"
        };
        auto* account = ret->findChild<QLineEdit*>(QStringLiteral("edtBANLANCEACCOUNTIDX"));
        auto* more = ret->findChild<QToolButton*>(QStringLiteral("btnBANLANCEACCOUNTIDX"));
        QVERIFY(account && more);
        QCOMPARE(more->text(), QStringLiteral(">>"));
        more->click();
        QVERIFY(offered > 0);  // the payment accounts the window loaded
        QCOMPARE(ret->CdsMain.fieldByName(QStringLiteral("BANLANCEACCOUNTIDX")).asInteger(), 2);
        QCOMPARE(account->text(), QStringLiteral("银行存款"));
        // A cancelled choice (0) keeps the account.
        sharedOpeners().selectAccount = [](const Variant&, int) { return 0; };
        more->click();
        QCOMPARE(ret->CdsMain.fieldByName(QStringLiteral("BANLANCEACCOUNTIDX")).asInteger(), 2);

        // A customer name longer than its box shows from its first character.
        const QString longName = QStringLiteral("上海市浦东新区某某某某某某某某某某某某某某某某贸易有限公司");
        ret->SetHeaderValue(QStringLiteral("ProvideName"), Variant(longName));
        QVERIFY(ret->edtCounterpart->fontMetrics().horizontalAdvance(longName) > ret->edtCounterpart->width());
        QCOMPARE(ret->edtCounterpart->text(), longName);
        QCOMPARE(ret->edtCounterpart->cursorPosition(), 0);

        // Saved and read back: the cheque number and the account stay with the bill.
        auto* cheque = ret->findChild<QLineEdit*>(QStringLiteral("edtCHECKNUMBER"));
        cheque->setText(QStringLiteral("ZP-7"));
        QVERIFY(QMetaObject::invokeMethod(cheque, "editingFinished"));
        writeBill(ret, {913}, 9);
        QVERIFY(ret->SaveBill());
        const int idx = ret->CurrentBillIdx();
        QCOMPARE(test::firstValue(QStringLiteral("SELECT CHECKNUMBER FROM DEIM_SALERECEDEMTB WHERE IDX = %1").arg(idx))->toString(), QStringLiteral("ZP-7"));
        QCOMPARE(scalar(QStringLiteral("SELECT BANLANCEACCOUNTIDX FROM DEIM_SALERECEDEMTB WHERE IDX = %1").arg(idx)), 2.0);
        ret->LoadBill(0);
        QCOMPARE(account->text(), QStringLiteral("银行存款"));
        sharedOpeners() = SharedOpeners{};
    }

    // After "按单退货" the focus is on the first quoted line's quantity: a typed quantity and Enter
    // change that line and do not open the quote dialog again.
    void quotedReturnTakesTheTypedQuantity() {
        QVERIFY(test::insertGoods(917, QStringLiteral("货917")));
        QVERIFY(test::insertStock(9917, 917, 912, 3, 10));
        std::unique_ptr<QWidget> sw(ShowSaleBill(false, -1));
        auto* sale = qobject_cast<TFM_SALEBILL*>(sw.get());
        writeBill(sale, {917}, 7);
        setNumber(sale, 0, 5);
        QVERIFY(sale->SaveBill());
        mb::script::clearShown();
        QVERIFY2(sale->AuditBill(), qPrintable(shownTexts().join(QLatin1Char('|'))));
        const int saleIdx = sale->CurrentBillIdx();
        int quotes = 0;
        sharedOpeners().quoteOrder = [saleIdx, &quotes](int partner, int warehouse, int kind, Variant& lines, QString& remark) {
            ++quotes;
            quotableLinesOf(saleIdx, partner, warehouse, kind, lines);
            remark.clear();
        };
        std::unique_ptr<QWidget> rw(ShowRecedeSale(false, -1));
        auto* ret = qobject_cast<TFM_RECEDESALE*>(rw.get());
        writeBill(ret, {}, 0);
        ret->show();
        ret->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ret));
        ret->btnQuote->setFocus();
        ret->btnQuote->click();
        QCOMPARE(quotes, 1);
        QCOMPARE(ret->CdsDetail.recordCount(), 1);
        // The window's focus is on the lines (the progress window of the quote may still hold the
        // activation; the window gives the focus there when it is active again).
        QCOMPARE(ret->focusWidget(), static_cast<QWidget*>(ret->GrdDetail));
        ret->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ret));
        QTRY_VERIFY(ret->GrdDetail->hasFocus());
        QCOMPARE(ret->GrdDetail->currentIndex().column(), static_cast<DataSetModel*>(ret->GrdDetail->model())->columnOfField(QStringLiteral("numbill")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The editor commits once the key is through.
        QTRY_COMPARE(line(ret, "numbill"), 3.0);
        QCOMPARE(quotes, 1);
        ret->hide();
        sharedOpeners() = SharedOpeners{};
    }

    // The partner picker of a bill keys its search field by the bill the user works in: closing
    // another bill clears the key, coming back into this one sets it again.
    void partnerPickerFollowsTheActiveBill() {
        int keyAtPick = 0;
        sharedOpeners().selectTradeUnit = [&keyAtPick](int&, QString&) {
            keyAtPick = AppClient->TableFlag;
            return false;
        };
        std::unique_ptr<QWidget> rw(ShowRecedeSale(false, -1));
        auto* ret = qobject_cast<TFM_RECEDESALE*>(rw.get());
        ret->show();
        std::unique_ptr<QWidget> pw(ShowReStock(false, -1));
        auto* other = qobject_cast<TFRM_ReStock*>(pw.get());
        other->show();
        other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(other));
        other->edtBillNumber->setFocus();
        QTRY_COMPARE(AppClient->TableFlag, 10);
        QVERIFY(other->CloseWindow());
        QCOMPARE(AppClient->TableFlag, -1);  // closing a bill clears the key
        ret->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ret));
        ret->edtBillNumber->setFocus();
        QTRY_COMPARE(AppClient->TableFlag, 16);
        ret->findChild<QToolButton*>(QStringLiteral("btnProvideName"))->click();
        QCOMPARE(keyAtPick, 16);
        ret->hide();
        sharedOpeners() = SharedOpeners{};
    }
};

QTEST_MAIN(TestOrdersLive)
#include "tst_orders_live.moc"
