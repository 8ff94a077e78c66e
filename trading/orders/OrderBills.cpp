/*
 * Builds the four order and return bill windows on the shared goods-bill form: sales and purchase
 * orders through TOrderBillForm, and purchase and sales returns through TReturnBillForm. Each
 * concrete window makes its GoodsBillKind through baseKind, holding its field names, quote
 * settings and a BillCopy that says what a copy takes. It adds its header editors in the
 * constructor and fills new-bill defaults. Orders keep each line's open quantity equal to its
 * ordered quantity, and an audited order can be stopped on the server. Returns warn when quoted
 * quantities exceed what the source line has open. The Show and Copy functions at the end open or
 * copy each kind by its type number.
 */
#include "OrderBills.h"

#include "AppClient.h"
#include "BillCatalogue.h"
#include "CostPriceDialog.h"
#include "DBGrid.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "Rights.h"
#include "SharedRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>

#include <cmath>

namespace belq::trading {

using namespace goodsbill;
// The field helpers by name, so that `text` is not met by the namespace belq::text.
using goodsbill::flag;
using goodsbill::intOf;
using goodsbill::isNullField;
using goodsbill::num;
using goodsbill::put;
using goodsbill::text;

namespace {

// What a copy of each order and return takes from its source.
const BillCopy kSaleOrderCopy{
    .headerSql = QStringLiteral(" SELECT A.*, B.UNITNAME ProvideName  FROM DEIM_SALEORDERMTB A INNER JOIN "
                                "BEIM_TradeUnit B ON A.TRADEUNITIDX=B.IDX WHERE A.IDX = %1"),
    .fields = {QStringLiteral("TRADEUNITIDX"),
               QStringLiteral("BALANCETYPEIDX"),
               QStringLiteral("BARGAINCODE"),
               QStringLiteral("CONSIGNMENTTIME"),
               QStringLiteral("PAYOUTDATE"),
               QStringLiteral("JIAOHUODATE"),
               QStringLiteral("BILLDISCOUNT"),
               QStringLiteral("TRANSITTYPEIDX"),
               QStringLiteral("CONSIGNMENTPLACE"),
               QStringLiteral("BALANCEACTIDX"),
               QStringLiteral("LINKMAN"),
               QStringLiteral("fukuanfangshi"),
               QStringLiteral("jiaohuofangshi"),
               QStringLiteral("qitashiyi"),
               QStringLiteral("zhiliangyaoqiu"),
               QStringLiteral("CONTACTTELNUMBER"),
               QStringLiteral("INVOICETYPEIDX"),
               QStringLiteral("FAX"),
               QStringLiteral("ARRAGEMONEY"),
               QStringLiteral("NOWPAYMONEY"),
               QStringLiteral("DepartID"),
               QStringLiteral("OperID"),
               QStringLiteral("REMARK"),
               QStringLiteral("SUMONEY"),
               QStringLiteral("COSTPRICE"),
               QStringLiteral("SELLPRICE"),
               QStringLiteral("GROSSPROFIT"),
               QStringLiteral("GROSSPROFITRATE"),
               QStringLiteral("NUM"),
               QStringLiteral("FAVOURMONEY"),
               QStringLiteral("ProvideName")},
    .linesSql = QStringLiteral(" SELECT A.*, B.GoodName,B.GoodCode,B.GoodSpec,B.TiaoMa,B.CostCheckIDX CostID,B.ZiDingYi1,"
                               "B.ZiDingYi2,B.ZiDingYi3,B.isMUnit FROM DEIM_SALEORDERSUB A INNER JOIN BEIM_GOODS     B ON "
                               "A.GoodID=B.IDX WHERE A.MainTableIDX = %1 ORDER BY A.SNO"),
};
// Like the sales order copy, the header query joins the trade unit to supply ProvideName, here
// through PRIVIDERIDX. Unlike the sales order copy, it sets keepsQuoteLinks.
const BillCopy kStockOrderCopy{
    .headerSql = QStringLiteral(" SELECT A.*, B.UNITNAME ProvideName FROM DEIM_STOCKORDERMTB A INNER JOIN "
                                "BEIM_TradeUnit B ON A.PRIVIDERIDX=B.IDX WHERE A.IDX = %1"),
    // The arrival time stays the new order's.
    .fields = {QStringLiteral("PRIVIDERIDX"), QStringLiteral("BALANCETYPEIDX"), QStringLiteral("TRANSITTYPEIDX"), QStringLiteral("BARGAINCODE"),
               QStringLiteral("fukuanfangshi"), QStringLiteral("jiaohuofangshi"), QStringLiteral("zhiliangyaoqiu"), QStringLiteral("INSTITUTION"),
               QStringLiteral("DepartID"), QStringLiteral("OperID"), QStringLiteral("REMARK"), QStringLiteral("ProvideName")},
    .linesSql = QStringLiteral(" SELECT A.*, B.GoodName,B.GoodCode,B.GoodSpec,B.TiaoMa,B.CostCheckIDX CostID,B.ZiDingYi1,"
                               "B.ZiDingYi2,B.ZiDingYi3,B.isMUnit FROM DEIM_STOCKORDERSUB A INNER JOIN BEIM_GOODS B ON "
                               "A.GoodID=B.IDX WHERE A.MainTableIDX = %1 ORDER BY A.SNO"),
    .keepsQuoteLinks = true,
};
// The lines query takes a second argument, the warehouse index, and inner-joins the stock table on
// it. A copied line whose goods have no stock row in that warehouse is therefore not returned at
// all. The batch's usable number comes through a left join, so a missing batch row leaves it null
// rather than dropping the line.
const BillCopy kReStockCopy{
    .headerSql = QStringLiteral(" SELECT A.*, B.UNITNAME ProvideName, C.STMNAM STMName FROM DEIM_RESTOCKMTB A INNER JOIN "
                                "BEIM_TradeUnit B ON A.PROVIDERIDX=B.IDX INNER JOIN DEIM_STM C ON A.STORAGEIDX=C.IDX WHERE A.IDX = %1"),
    .fields = {QStringLiteral("PROVIDERIDX"), QStringLiteral("STORAGEIDX"), QStringLiteral("INVOICEIDX"), QStringLiteral("INVOICENUMBER"),
               QStringLiteral("BARGAINCODE"), QStringLiteral("PAYMENTDATE"), QStringLiteral("CONTACTTELNUMBER"), QStringLiteral("FAX"),
               QStringLiteral("FAVOURMONEY"), QStringLiteral("DepartID"), QStringLiteral("OperID"), QStringLiteral("REMARK"), QStringLiteral("ProvideName"),
               QStringLiteral("STMName")},
    .linesSql = QStringLiteral(" SELECT A.*,s.storagenumber,t.usablenumber, B.GoodName,B.GoodCode,B.GoodSpec,B.TiaoMa,"
                               "B.CostCheckIDX CostID,B.ZiDingYi1,B.ZiDingYi2,B.ZiDingYi3,B.isMUnit FROM DEIM_RESTOCKSUB A "
                               "INNER JOIN BEIM_GOODS     B ON A.GoodID=B.IDX inner join beim_stoinfor S on b.idx=s.goodsidx and "
                               "s.stmidx=%2 left join DEIM_INPRICETAB t on a.batchid=t.idx  WHERE A.MainTableIDX = %1 ORDER BY A.SNO"),
    .linesStock = true,
    .keepsQuoteLinks = true,
};
// Both joins in the header query are inner, so a source whose trade unit or warehouse row is
// missing yields no header row. Its lines query takes only the bill index, unlike the purchase
// return's.
const BillCopy kRecedeSaleCopy{
    .headerSql = QStringLiteral(" SELECT A.*, B.UNITNAME ProvideName, C.STMNAM STMName FROM DEIM_SALERECEDEMTB A INNER JOIN "
                                "BEIM_TradeUnit B ON A.TRADEUNITIDX=B.IDX INNER JOIN DEIM_STM C ON A.STMIDX=C.IDX WHERE A.IDX = %1"),
    .fields = {QStringLiteral("TRADEUNITIDX"), QStringLiteral("STMIDX"), QStringLiteral("INVOICEIDX"), QStringLiteral("INVOICENUMBER"),
               QStringLiteral("CHECKNUMBER"), QStringLiteral("GATHERINGTERM"), QStringLiteral("BANLANCEACCOUNTIDX"), QStringLiteral("BARGAINCODE"),
               QStringLiteral("DELIVERADDRESS"), QStringLiteral("BALANCECODE"), QStringLiteral("CONTACTTELNUMBER"), QStringLiteral("FAX"),
               QStringLiteral("FAVOURMONEY"), QStringLiteral("DepartID"), QStringLiteral("OperID"), QStringLiteral("REMARK"), QStringLiteral("ProvideName"),
               QStringLiteral("STMName")},
    .linesSql = QStringLiteral(" SELECT A.*, B.GoodName,B.GoodCode,B.GoodSpec,B.TiaoMa,B.CostCheckIDX CostID,B.ZiDingYi1,"
                               "B.ZiDingYi2,B.ZiDingYi3,B.isMUnit FROM DEIM_SALERECEDESUB A INNER JOIN BEIM_GOODS     B ON A.GoodID "
                               "= B.IDX WHERE A.MainTableIDX = %1 ORDER BY A.SNO"),
    .keepsQuoteLinks = true,
};

// An order's or a return's kind: its own row; every one of them prices after discount, wants department
// and salesman, and saves with -1.
GoodsBillKind baseKind(int type, GoodsBillKind k) {
    // These three settings override whatever the caller put in k, so no kind built here can choose
    // other pricing, optional staff or another save argument.
    k.pricing = LinePricing::AfterDiscount;
    k.staffRequired = true;
    k.saveIntArg = -1;
    // The type number is the one the opener functions at the end pass for the same form: 15, 1, 10
    // and 16.
    return belq::bills::goodsKind(type, std::move(k));
}

// The checks every order and the purchase return make before a save; false after the message.
bool commonChecks(TGoodsBillForm* w) {
    ClientDataSet& h = w->CdsMain;
    // The conditions are listed in the order the user meets them, and only the first failing one
    // is reported. The warehouse is checked only for kinds that name a warehouse field, so both
    // orders skip it. A department is refused only at 0, while a salesman is refused at anything
    // below 1. CheckLinePrices runs only when all five conditions pass, because of the &&.
    return TGoodsBillForm::Passes(
               {{text(h, QStringLiteral("ProvideName")).trimmed().isEmpty(), QStringLiteral("往来单位不能为空!"), msgbox::kPromptCaption},
                {!w->kind().warehouseField.isEmpty() && intOf(h, w->kind().warehouseField) < 1, QStringLiteral("请选择仓库！"), w->windowTitle()},
                {w->CdsDetail.isEmpty(), QStringLiteral("货品信息不能为空!"), msgbox::kPromptCaption},
                {intOf(h, QStringLiteral("DepartID")) == 0, QStringLiteral("请选择部门！"), w->windowTitle()},
                {intOf(h, QStringLiteral("OperID")) < 1, QStringLiteral("业务员信息不能为空!"), msgbox::kPromptCaption}}) &&
           w->CheckLinePrices();
}

// A new bill takes its number right before its first save.
void takeNumber(TGoodsBillForm* w) { w->TakeBillNumber(QDateTime(w->dtpBillDate->date(), QTime(0, 0))); }

// Returns the first child menu with that title. It returns nullptr when there is none, and every
// caller then skips its menu changes, so the window still works without the menu.
QMenu* operationsMenu(QWidget* w) {
    for (QMenu* m : w->findChildren<QMenu*>())
        if (m->title() == QStringLiteral("操作菜单")) return m;
    return nullptr;
}

}  // namespace

// ======================================================================== orders

namespace {
// Undoes the discount and scales by the unit rate. For example, unitPrice 9, agio 0.9 and rate 12
// give 9 / 0.9 × 12 = 120. An agio of 0 returns 0 instead of dividing by zero.
double priceBeforeDiscountPerBillUnit(double unitPrice, double agio, double rate) { return agio != 0 ? unitPrice / agio * rate : 0.0; }
}  // namespace

double TOrderBillForm::QuotedPrice(double unitPrice, double agio, double rate) const { return priceBeforeDiscountPerBillUnit(unitPrice, agio, rate); }

// Returns share the order formula; TFM_RECEDESALE overrides it further down with one that ignores
// the discount.
double TReturnBillForm::QuotedPrice(double unitPrice, double agio, double rate) const { return priceBeforeDiscountPerBillUnit(unitPrice, agio, rate); }

// The stop action is created here for both orders. The subclass constructor then sets
// stopCommand_, which StopOrder sends to the server.
TOrderBillForm::TOrderBillForm(const GoodsBillKind& kind, QWidget* parent) : TGoodsBillForm(kind, parent) {
    actStop = new QAction(QStringLiteral("订单中止"), this);
    actStop->setObjectName(QStringLiteral("actStop"));
    connect(actStop, &QAction::triggered, this, [this] { StopOrder(); });
    // It goes just before the cancel action when the operations menu exists. addAction on the next
    // line makes it a window action either way.
    if (QMenu* m = operationsMenu(this)) m->insertAction(acts.actCancleData, actStop);
    addAction(actStop);
    // An order moves no stock: no warehouse, no batches, no cash bill, no merging, no export.
    btnCash->hide();
    actCash->setVisible(false);
    chkNoMerge->hide();
    btnExport->hide();
    actExport->setVisible(false);
}

// No message is shown when the bill has no header, is read-only, audited or cancelled. Only a
// missing counterpart is reported, using CounterpartMissingText, which the purchase order
// overrides.
bool TOrderBillForm::CanPickGoods() {
    if (!CdsMain.active() || CdsMain.isEmpty() || CdsMain.readOnly() || CdsDetail.readOnly()) return false;
    if (flag(CdsMain, QStringLiteral("AUDIT")) || flag(CdsMain, QStringLiteral("ISCANCLE"))) return false;
    if (intOf(CdsMain, kind_.counterpartField) < 1) {
        TAppClient::ShowMsgBox(CounterpartMissingText(), windowTitle(), 1);
        return false;
    }
    return true;
}

void TOrderBillForm::CopyLinesFrom(const Variant& lines) {
    TGoodsBillForm::CopyLinesFrom(lines);
    // Copied lines arrive with the source's open quantities; resetting them makes the copy start
    // fully open.
    SyncOpenQuantities();
}

// Sets every line's open quantity to its ordered quantity. LEAVENUMbill is set in bill units, and
// LEAVENUM in base units (NUMBER) when OpenInBaseUnits is true, otherwise in bill units. For
// example, numbill 5 with NUMBER 60 gives LEAVENUMbill 5 and LEAVENUM 60.
void TOrderBillForm::SyncOpenQuantities() {
    if (!CdsDetail.active() || CdsDetail.readOnly()) return;
    const int rec = CdsDetail.recNo();
    for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next()) {
        const double q = num(CdsDetail, QStringLiteral("numbill"));
        const double open = OpenInBaseUnits() ? num(CdsDetail, QStringLiteral("NUMBER")) : q;
        // Lines already in step are skipped, so they are not put into edit. A null LEAVENUM is
        // always written, even when the numbers compare equal.
        if (num(CdsDetail, QStringLiteral("LEAVENUMbill")) == q && num(CdsDetail, QStringLiteral("LEAVENUM")) == open &&
            !CdsDetail.fieldByName(QStringLiteral("LEAVENUM")).isNull())
            continue;
        CdsDetail.edit();
        put(CdsDetail, QStringLiteral("LEAVENUMbill"), Variant(q));
        put(CdsDetail, QStringLiteral("LEAVENUM"), Variant(open));
        CdsDetail.post();
    }
    // The walk leaves the cursor at the end, so the earlier record is restored when it is still
    // within range. A record number of 0 means there was none to restore.
    if (rec > 0 && rec <= CdsDetail.recordCount()) CdsDetail.setRecNo(rec);
}

void TOrderBillForm::RecalcDetailLine(const QString& field) {
    // The base recalculation runs first, so the open quantities below read the new numbill and
    // NUMBER.
    TGoodsBillForm::RecalcDetailLine(field);
    // While loading is set, edits leave the open quantities alone. This also applies to an empty,
    // inactive or read-only detail set.
    if (loading || !CdsDetail.active() || CdsDetail.isEmpty() || CdsDetail.readOnly()) return;
    const double q = num(CdsDetail, QStringLiteral("numbill"));
    CdsDetail.edit();
    put(CdsDetail, QStringLiteral("LEAVENUMbill"), Variant(q));
    put(CdsDetail, QStringLiteral("LEAVENUM"), Variant(OpenInBaseUnits() ? num(CdsDetail, QStringLiteral("NUMBER")) : q));
    CdsDetail.post();
}

bool TOrderBillForm::ValidateBill() {
    // Posting pending edits first makes the checks below see what the user typed.
    CdsMain.checkBrowseMode();
    CdsDetail.checkBrowseMode();
    if (!CheckRight(rightsMask, kRightAdd)) return false;
    // Orders check neither the opening of the books nor closed months.
    if (!commonChecks(this)) return false;
    // Runs after the checks and before the number, so the saved lines carry full open quantities.
    SyncOpenQuantities();
    // Comes last, so a bill that fails any check takes no number.
    takeNumber(this);
    return true;
}

bool TOrderBillForm::AuditBill() {
    if (!CheckRight(rightsMask, kRightAudit)) return false;
    // Orders audit with only the audit right; there is no date or batch check, unlike the sales
    // return.
    return Post(kind_.auditCommand, false);
}

void TOrderBillForm::ApplyStateExtras(const BillStateView& view) {
    const bool audited = flag(CdsMain, QStringLiteral("AUDIT"));
    const bool stopped = flag(CdsMain, kind_.stopField);
    // Stopping is offered only for an audited order that is not stopped, not cancelled and has an
    // ishongchong value of 0.
    actStop->setEnabled(audited && !stopped && !flag(CdsMain, QStringLiteral("ISCANCLE")) && intOf(CdsMain, QStringLiteral("ishongchong")) == 0);
    actQuote->setEnabled(view.save);
    btnQuote->setEnabled(view.save);
}

// Server-side stop of an audited order. The checks run in this order: a loaded bill, no unsaved
// changes, audited, not already stopped, then the modify right. Each failure shows its own message
// and returns false.
bool TOrderBillForm::StopOrder() {
    const QString caption = windowTitle();
    if (!CdsMain.active() || CdsMain.isEmpty()) return false;
    // The server works on the saved bill FBillIdx. Pending changes, or a bill never saved (index
    // below 1), must be saved first.
    if (CdsMain.changeCount() > 0 || CdsDetail.changeCount() > 0 || FBillIdx < 1) {
        TAppClient::ShowMsgBox(QStringLiteral("请先保存单据！"), caption, 1);
        return false;
    }
    if (!flag(CdsMain, QStringLiteral("AUDIT"))) {
        // stopUnauditedText_ is set by the purchase order; the sales order leaves the base's
        // value.
        TAppClient::ShowMsgBox(stopUnauditedText_, caption, 1);
        return false;
    }
    if (flag(CdsMain, kind_.stopField)) {
        TAppClient::ShowMsgBox(QStringLiteral("订单已终止！"), caption, 1);
        return false;
    }
    // Stopping changes the order: the modify right.
    if (!CheckRight(rightsMask, kRightModify)) return false;
    bool ok = false;
    Variant param(int32_t(AppClient->AccountIdx));
    Variant error;
    // The account index travels as the parameter and stopCommand_ names the server operation. The
    // server's success comes back in ok.
    OleCheck(AppClientIntf->UDeltaData(FBillIdx, AppClient->UserName, param, ok, error, stopCommand_));
    if (!ok) {
        TAppClient::ShowMsgBox(QStringLiteral("订单中止失败!"), caption, 0);
        return false;
    }
    // Reloading brings the stop flag from the server, so ApplyStateExtras then disables the stop
    // action.
    LoadBill(0);
    TAppClient::ShowMsgBox(QStringLiteral("订单中止成功!"), caption, 0);
    return true;
}

// ------------------------------------------------------------------ sales order

GoodsBillKind TFRM_SaleOrder::Kind() {
    // The sales order names no quote fields, so its constructor hides the quote button and action.
    // pickPriceKind 2 is its own value among the four kinds.
    return baseKind(15, GoodsBillKind{
                            .lineBeforeField = QStringLiteral("BEDISCOUNTMONEY"),
                            .lineAfterField = QStringLiteral("AFAGIOMOMEY"),
                            .totalBeforeField = QStringLiteral("SUMONEY"),
                            .totalAfterField = QStringLiteral("SELLPRICE"),
                            .pickPriceKind = 2,
                            .memoLabel = QStringLiteral("备  注"),
                            .copy = kSaleOrderCopy,
                            .newBillAsks = NewBillQuestion::LeaveLines,
                        });
}

TFRM_SaleOrder::TFRM_SaleOrder(QWidget* parent) : TOrderBillForm(Kind(), parent) {
    setObjectName(QStringLiteral("FRM_SaleOrder"));
    // StopOrder sends this command name to the server.
    stopCommand_ = QStringLiteral("USALEUpdateOrderStop");
    // The picker writes ProvideName, which commonChecks tests for the counterpart.
    edtCounterpart = addPicker(QStringLiteral("客　　户"), QStringLiteral("ProvideName"), [this] { PickCounterpart(); });
    // The lookup lists behind these two editors are filled by LoadLookupLists.
    addLookup(QStringLiteral("发票类型"), QStringLiteral("INVOICETYPEIDX"), &cdsInvoiceType, QStringLiteral("IDX"),
              {QStringLiteral("INVOICETYPE"), QStringLiteral("INVOICENAME"), QStringLiteral("NAME")});
    addLookup(QStringLiteral("结算帐户"), QStringLiteral("BALANCEACTIDX"), &cdsPayAccount, QStringLiteral("IDX"),
              {QStringLiteral("GATHERINGPAYMENTACCOUNT"), QStringLiteral("ACCOUNTNAME")});
    addDate(QStringLiteral("交货日期"), QStringLiteral("jiaohuodate"));
    addTextDialog(QStringLiteral("合 同 号"), QStringLiteral("BARGAINCODE"));
    addTextDialog(QStringLiteral("摘　　要"), QStringLiteral("REMARK"));
    addEdit(QStringLiteral("付款方式"), QStringLiteral("fukuanfangshi"));
    addEdit(QStringLiteral("交货方式"), QStringLiteral("jiaohuofangshi"));
    addEdit(QStringLiteral("质量要求 "), QStringLiteral("zhiliangyaoqiu"));
    addStaffAndMakers();
    // No quoting in the sales order.
    btnQuote->hide();
    actQuote->setVisible(false);
    actPartnerCard->setText(QStringLiteral("客户信息查看"));
}

void TFRM_SaleOrder::LoadLookupLists() {
    // The base lists load first; the invoice types and payment accounts then fill the data sets
    // bound to the two lookups.
    TGoodsBillForm::LoadLookupLists();
    LoadInvoiceTypes(cdsInvoiceType);
    LoadPaymentAccounts(cdsPayAccount);
}

void TFRM_SaleOrder::NewBillDefaults() {
    // Dates are stored at midnight, so both default to the start of today.
    const Variant today(QDateTime(QDate::currentDate(), QTime(0, 0)));
    put(CdsMain, QStringLiteral("PAYOUTDATE"), today);
    put(CdsMain, QStringLiteral("jiaohuodate"), today);
    // The stop flag starts false, so a new order is not stopped.
    put(CdsMain, QStringLiteral("ISSTOP"), Variant(false));
}

// --------------------------------------------------------------- purchase order

GoodsBillKind TFRM_STOCK_Order::Kind() {
    // The quote fields link each purchase-order line to the line it was quoted from (SaleSubID),
    // and quoteKind 100 is what QuoteBills passes to the quote opener. SUMMONEY is used both as
    // the line's after-discount field and as the header's before-discount total.
    return baseKind(1, GoodsBillKind{
                           .lineBeforeField = QStringLiteral("BEAGIOMONEY"),
                           .lineAfterField = QStringLiteral("SUMMONEY"),
                           .totalBeforeField = QStringLiteral("SUMMONEY"),
                           .totalAfterField = QStringLiteral("AFAGIOMONEY"),
                           .quoteNumberField = QStringLiteral("QUOTEBILLNUM"),
                           .quoteLinkField = QStringLiteral("SaleSubID"),
                           .quoteKind = 100,
                           .memoLabel = QStringLiteral("备 注 "),
                           .copy = kStockOrderCopy,
                           .newBillAsks = NewBillQuestion::LeaveLines,
                       });
}

TFRM_STOCK_Order::TFRM_STOCK_Order(QWidget* parent) : TOrderBillForm(Kind(), parent) {
    setObjectName(QStringLiteral("FRM_STOCK_Order"));
    stopCommand_ = QStringLiteral("USTOCUpdateOrderStop");
    // StopOrder shows this when the order is not yet audited.
    stopUnauditedText_ = QStringLiteral("单据未审核，请先审核！");
    edtCounterpart = addPicker(QStringLiteral("供 应 商"), QStringLiteral("ProvideName"), [this] { PickCounterpart(); });
    addDate(QStringLiteral("到货时间"), QStringLiteral("ARRICETIME"));
    addTextDialog(QStringLiteral("合 同 号"), QStringLiteral("BARGAINCODE"));
    addTextDialog(QStringLiteral("摘　　要"), QStringLiteral("REMARK"));
    addEdit(QStringLiteral("付款方式 "), QStringLiteral("fukuanfangshi"));
    addEdit(QStringLiteral("交货方式  "), QStringLiteral("jiaohuofangshi"));
    addEdit(QStringLiteral("质量要求"), QStringLiteral("zhiliangyaoqiu"));
    addStaffAndMakers();
    btnQuote->setText(QStringLiteral("引用销售订单"));
    actQuote->setText(QStringLiteral("引用销售订单"));
    actPartnerCard->setText(QStringLiteral("客户信息查看"));
    // The menu's "退出" asks first; the button closes at once.
    if (QMenu* m = operationsMenu(this)) {
        auto* exitAsk = new QAction(QStringLiteral("退出"), this);
        exitAsk->setObjectName(QStringLiteral("actExitAsk"));
        connect(exitAsk, &QAction::triggered, this, [this] {
            // The window closes only on the Yes answer; any other answer leaves it open.
            if (msgbox::ShowMessageBox(QStringLiteral("是否确认退出？"), windowTitle(), 4) == msgbox::Yes) CloseWindow();
        });
        m->insertAction(acts.ActExitForm, exitAsk);
        m->removeAction(acts.ActExitForm);
    }
}

// Used by CanPickGoods when no supplier is set.
QString TFRM_STOCK_Order::CounterpartMissingText() const { return QStringLiteral("请选择供应商！"); }

void TFRM_STOCK_Order::NewBillDefaults() {
    // Only the arrival time is defaulted; kStockOrderCopy leaves it out, so a copy also gets
    // today.
    put(CdsMain, QStringLiteral("ARRICETIME"), Variant(QDateTime(QDate::currentDate(), QTime(0, 0))));
    put(CdsMain, QStringLiteral("IsStop"), Variant(false));
}

// Fills the purchase order from another bill through the shared quote opener. It is refused on an
// inactive, read-only or empty header, and when the opener is not registered. A counterpart must
// be chosen first. The warehouse argument is 0 and quoteKind is 100.
void TFRM_STOCK_Order::QuoteBills() {
    // No line limit here: every returned line is taken.
    if (!CdsMain.active() || CdsMain.readOnly() || CdsMain.isEmpty()) return;
    if (!Passes({{intOf(CdsMain, kind_.counterpartField) < 1, QStringLiteral("请选择往来单位！"), msgbox::kPromptCaption}})) return;
    if (!sharedOpeners().quoteOrder) return;
    Variant lines;
    QString remark;
    sharedOpeners().quoteOrder(intOf(CdsMain, kind_.counterpartField), 0, kind_.quoteKind, lines, remark);
    // A cancelled or empty quote keeps the order's own remark.
    if (!lines.packet() || lines.packet()->rows.empty()) return;
    // The quoted remark replaces the order's own only when lines came back.
    SetHeaderValue(QStringLiteral("REMARK"), Variant(remark));
    AddQuotedLines(lines, true, true);
    // Quoted lines bring their own open quantities, so they are reset like copied lines.
    SyncOpenQuantities();
}

// ======================================================================== returns

TReturnBillForm::TReturnBillForm(const GoodsBillKind& kind, QWidget* parent) : TGoodsBillForm(kind, parent) {
    // The quote button becomes the return-by-bill action and the cash button becomes the cash
    // return, which CashBill handles.
    btnQuote->setText(QStringLiteral("按单退货"));
    actQuote->setText(QStringLiteral("按单退货"));
    btnCash->setText(QStringLiteral("现款退货"));
    actCash->setText(QStringLiteral("现款退货"));
    chkNoMerge->hide();
    btnExport->hide();
    actExport->setVisible(false);
    // The audit is reached through the save choice and the cash return.
    acts.actAuditData->setVisible(false);
}

void TReturnBillForm::ApplyStateExtras(const BillStateView& view) {
    // Quoting and the cash return only while the bill can still be saved: an audited return is
    // never audited again.
    actQuote->setEnabled(view.save);
    btnQuote->setEnabled(view.save);
    actCash->setEnabled(view.save);
    btnCash->setEnabled(view.save);
}

// Adds up, for each source line, what this return takes in base units (NUMBER), converts it to the
// source's bill units and compares it with the source's open LEAVENUMbill. For example, two lines
// linked to source 7 with NUMBER 24 and 12 give 36. With unitrate 12 that is 3, and with 2 left
// the result names the goods with 3 and 2.
QStringList TReturnBillForm::OverReturnedLines() {
    QStringList out;
    if (!CdsDetail.active() || CdsDetail.isEmpty()) return out;
    // Quantities per source line, in the source's unit (several lines may share one source line).
    QMap<int, double> taken;
    QMap<int, QString> names;
    for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next()) {
        const int link = intOf(CdsDetail, kind_.quoteLinkField);
        // Lines not quoted from a source (link below 1) have nothing to compare.
        if (link < 1) continue;
        taken[link] += num(CdsDetail, QStringLiteral("NUMBER"));
        // Only the last name seen for a source line is kept, and it is used in the message.
        names[link] = text(CdsDetail, QStringLiteral("GoodName"));
    }
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        Variant rows;
        // A null or 0 unitrate reads as 1 and a null open quantity as 0. A failed query or a
        // missing source row skips that source line without a message.
        if (!QueryAccountSQL(
                QStringLiteral("SELECT ifnull(LEAVENUMbill, 0), ifnull(nullif(unitrate, 0), 1) FROM %1 WHERE IDX = %2").arg(SourceLineTable()).arg(it.key()),
                rows) ||
            !rows.packet() || rows.packet()->rows.empty())
            continue;
        const double left = rows.packet()->rows.front()[0].toDouble();
        const double rate = rows.packet()->rows.front()[1].toDouble();
        const double want = it.value() / (rate > 0 ? rate : 1.0);
        // The 1e-6 margin keeps floating rounding from flagging a return exactly equal to the open
        // quantity.
        if (want > left + 1e-6) out << QStringLiteral("%1：退货 %2，可退 %3").arg(names.value(it.key())).arg(want).arg(left);
    }
    return out;
}

// Runs the base batch picker for the current line's goods, then compares that goods' lines before
// and after. If the count is unchanged and every line's IDX was already there, the pick changed
// nothing and the lines stay as they are. Otherwise every line of that goods, old or new, is reset
// to one bill unit and recalculated.
void TReturnBillForm::PickLineBatches() {
    if (!CdsDetail.active() || CdsDetail.isEmpty() || CdsDetail.readOnly()) return;
    // The goods must be read before the walk below, because the walk moves the cursor off the
    // current line.
    const int goods = intOf(CdsDetail, QStringLiteral("GoodID"));
    const int before = CdsDetail.recordCount();
    QList<int> oldBatches;
    for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next())
        if (intOf(CdsDetail, QStringLiteral("GoodID")) == goods) oldBatches << intOf(CdsDetail, QStringLiteral("IDX"));
    TGoodsBillForm::PickLineBatches();
    // Nothing chosen: the lines are as they were.
    QList<int> now;
    for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next())
        if (intOf(CdsDetail, QStringLiteral("GoodID")) == goods) now << intOf(CdsDetail, QStringLiteral("SNO"));
    if (CdsDetail.recordCount() == before && now.size() == oldBatches.size()) {
        bool same = true;
        for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next())
            if (intOf(CdsDetail, QStringLiteral("GoodID")) == goods && !oldBatches.contains(intOf(CdsDetail, QStringLiteral("IDX")))) same = false;
        if (same) return;
    }
    for (int sno : now) {
        if (!CdsDetail.locate(QStringLiteral("SNO"), Variant(int32_t(sno)))) continue;
        // One bill unit: NUMBER with it, so that the recalculation keeps the batch's stock figure.
        const double rate = num(CdsDetail, QStringLiteral("unitrate")) != 0 ? num(CdsDetail, QStringLiteral("unitrate")) : 1.0;
        CdsDetail.edit();
        put(CdsDetail, QStringLiteral("numbill"), Variant(1.0));
        put(CdsDetail, QStringLiteral("NUMBER"), Variant(rate));
        CdsDetail.post();
        RecalcDetailLine(QStringLiteral("Number"));
    }
    // The cursor goes to that goods' first line, and the totals are redone once after all lines
    // are recalculated.
    if (!now.isEmpty()) CdsDetail.locate(QStringLiteral("SNO"), Variant(int32_t(now.front())));
    UpdateTotals();
}

bool TReturnBillForm::ValidateBill() {
    // Unlike orders, returns check the right before posting edits and also apply the bill date
    // rule.
    if (!CheckRight(rightsMask, kRightAdd)) return false;
    CdsMain.checkBrowseMode();
    CdsDetail.checkBrowseMode();
    if (!ValidateBillDate(CdsMain.fieldByName(QStringLiteral("BILLDATE")).asDateTime())) return false;
    if (!commonChecks(this)) return false;
    // Reached only after every check passes, so the over-return warning and the number come last.
    FinishValidation();
    return true;
}

// The over-return list is only a warning: the save still goes ahead, and the number is taken after
// the message.
void TReturnBillForm::FinishValidation() {
    // The server refuses to audit more than is returnable; say so before saving.
    const QStringList over = OverReturnedLines();
    if (!over.isEmpty()) TAppClient::ShowMsgBox(QStringLiteral("退货数量超过可退数量，审核时将被拒绝：\n") + over.join(QLatin1Char('\n')), windowTitle(), 1);
    takeNumber(this);
}

void TReturnBillForm::QuoteBills() {
    // Quoting is refused without a message on a loaded bill that is read-only, audited or
    // cancelled.
    if (!CdsMain.active() || CdsMain.isEmpty() || CdsMain.readOnly() || CdsDetail.readOnly()) return;
    if (flag(CdsMain, QStringLiteral("AUDIT")) || flag(CdsMain, QStringLiteral("ISCANCLE"))) return;
    // The sales return stops at the line limit; the purchase return quotes past it.
    if (!kind_.quoteKeepsBatch && LineLimitReached()) return;
    // Both a counterpart and a warehouse are required before quoting, even for the sales return,
    // which then quotes with warehouse 0.
    if (!Passes({{intOf(CdsMain, kind_.counterpartField) < 1, QStringLiteral("请选择往来单位！"), msgbox::kPromptCaption},
                 {intOf(CdsMain, kind_.warehouseField) < 1, QStringLiteral("请选择仓库！"), msgbox::kPromptCaption}}))
        return;
    if (!sharedOpeners().quoteOrder) return;
    Variant lines;
    QString remark;
    // A purchase return takes its goods and batches back out of its own warehouse, so it quotes that
    // warehouse's purchases; a sales return quotes the customer's sales from any warehouse.
    const int warehouse = kind_.quoteKeepsBatch ? intOf(CdsMain, kind_.warehouseField) : 0;
    sharedOpeners().quoteOrder(intOf(CdsMain, kind_.counterpartField), warehouse, kind_.quoteKind, lines, remark);
    // The quoted bill's remark is not copied into a return.
    if (!lines.packet() || lines.packet()->rows.empty()) return;
    AddQuotedLines(lines, false, true);
    // The rounding walk moves the cursor, so the record is restored after it.
    const int rec = CdsDetail.recNo();
    // Every line, old and quoted alike, has its before- and after-discount money rounded with
    // RoundMoney while loading is set. The flag is cleared afterwards.
    loading = true;
    for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next()) {
        CdsDetail.edit();
        for (const QString& f : {kind_.lineBeforeField, kind_.lineAfterField}) put(CdsDetail, f, Variant(RoundMoney(num(CdsDetail, f))));
        CdsDetail.post();
    }
    loading = false;
    if (rec > 0) CdsDetail.setRecNo(rec);
    UpdateTotals();
}

// Cash return: it saves, audits, reloads and then opens the matching money bill from the return's
// header. An audited or cancelled return is left alone. A failed save stops without a further
// message, and a failed audit shows one.
void TReturnBillForm::CashBill() {
    if (!CdsMain.active() || CdsMain.isEmpty()) return;
    if (flag(CdsMain, QStringLiteral("AUDIT")) || flag(CdsMain, QStringLiteral("ISCANCLE"))) return;
    if (!SaveBill()) return;
    if (!AuditBill()) {
        TAppClient::ShowMsgBox(QStringLiteral("审核失败！"), msgbox::kPromptCaption, 0);
        return;
    }
    LoadBill(0);
    TAppClient::ShowMsgBox(QStringLiteral("审核成功！"), msgbox::kPromptCaption, 0);
    // The money bill is opened only for a user with the look right on MoneyObject. By then the
    // return is already saved and audited.
    if (!AppClient->HasRight(AppClient->UserIdx, MoneyObject(), kRightLook)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), MoneyCaption(), 1);
        return;
    }
    const auto open = MoneyOpener();
    if (!open) {
        TAppClient::ShowMsgBox(MoneyCaption() + QStringLiteral("窗口不可用，请另行开具。"), msgbox::kPromptCaption, 1);
        return;
    }
    // The subclass supplies the opener: a payment for the purchase return, a gathering for the
    // sales return.
    open(CdsMain, false, -1);
}

// -------------------------------------------------------------- purchase return

GoodsBillKind TFRM_ReStock::Kind() {
    // quoteKeepsBatch makes QuoteBills pass this return's warehouse and skip the line limit.
    // quoteKind 2 and the STOCKSUBIDX link tie lines to purchase lines, and OverReturnedLines
    // reads those lines from SourceLineTable.
    return baseKind(10, GoodsBillKind{
                            .lineBeforeField = QStringLiteral("BEAGIOMOMEY"),
                            .lineAfterField = QStringLiteral("AFAGIOMOMEY"),
                            .totalBeforeField = QStringLiteral("SUMONEY"),
                            .totalAfterField = QStringLiteral("AFTERDISCMONEY"),
                            .quoteNumberField = QStringLiteral("STOCKBILLNUMBER"),
                            .quoteLinkField = QStringLiteral("STOCKSUBIDX"),
                            .quoteKeepsBatch = true,
                            .keepsLineStock = true,
                            .pickPriceKind = 1,
                            .quoteKind = 2,
                            .batchById = true,
                            .copy = kReStockCopy,
                            .newBillAsks = NewBillQuestion::LeaveLines,
                        });
}

TFRM_ReStock::TFRM_ReStock(QWidget* parent) : TReturnBillForm(Kind(), parent) {
    setObjectName(QStringLiteral("FRM_ReStock"));
    edtCounterpart = addPicker(QStringLiteral("供 应 商"), QStringLiteral("ProvideName"), [this] { PickCounterpart(); });
    // The warehouse picker writes STMNAME, and commonChecks tests the kind's warehouse field for a
    // value of at least 1.
    edtWarehouse = addPicker(QStringLiteral("仓　　库"), QStringLiteral("STMNAME"), [this] { PickWarehouse(); });
    addLookup(QStringLiteral("发票类型"), QStringLiteral("INVOICEIDX"), &cdsInvoiceType, QStringLiteral("IDX"),
              {QStringLiteral("INVOICETYPE"), QStringLiteral("INVOICENAME"), QStringLiteral("NAME")});
    addEdit(QStringLiteral("发 票 号"), QStringLiteral("INVOICENUMBER"));
    addTextDialog(QStringLiteral("合 同 号"), QStringLiteral("BARGAINCODE"));
    addTextDialog(QStringLiteral("摘　　要"), QStringLiteral("REMARK"));
    addDate(QStringLiteral("付款期限"), QStringLiteral("PAYMENTDATE"));
    addStaffAndMakers();
}

QString TFRM_ReStock::CounterpartMissingText() const { return QStringLiteral("请选择供应商！"); }

void TFRM_ReStock::LoadLookupLists() {
    TGoodsBillForm::LoadLookupLists();
    LoadInvoiceTypes(cdsInvoiceType);
}

void TFRM_ReStock::NewBillDefaults() {
    // Department 0 makes commonChecks refuse the save until a department is chosen.
    put(CdsMain, QStringLiteral("DepartID"), Variant(int32_t(0)));
    put(CdsMain, QStringLiteral("PAYMENTDATE"), Variant(QDateTime(QDate::currentDate(), QTime(0, 0))));
}

// CashBill calls this after the audit; an empty function gets the not-available message there.
std::function<int(ClientDataSet&, bool, int)> TFRM_ReStock::MoneyOpener() const { return sharedOpeners().newPaymentFromReStock; }

// ------------------------------------------------------------------ sales return

GoodsBillKind TFM_RECEDESALE::Kind() {
    // Without quoteKeepsBatch, quoting passes warehouse 0 and stops at the line limit. Without
    // newBillAsks, the kind keeps whatever newBillAsks defaults to.
    return baseKind(16, GoodsBillKind{
                            .lineBeforeField = QStringLiteral("SUMONEY"),
                            .lineAfterField = QStringLiteral("AFDISCOUNTMONEY"),
                            .totalBeforeField = QStringLiteral("SUMONEY"),
                            .totalAfterField = QStringLiteral("AFDISCOUNTMONEY"),
                            .quoteNumberField = QStringLiteral("SALEBILLNUMBER"),
                            .quoteLinkField = QStringLiteral("SALESUBIDX"),
                            .pickPriceKind = 3,
                            .quoteKind = 102,
                            .memoLabel = QStringLiteral("备  注"),
                            .copy = kRecedeSaleCopy,
                        });
}

TFM_RECEDESALE::TFM_RECEDESALE(QWidget* parent) : TReturnBillForm(Kind(), parent) {
    setObjectName(QStringLiteral("FM_RECEDESALE"));
    edtCounterpart = addPicker(QStringLiteral("客　　户"), QStringLiteral("ProvideName"), [this] { PickCounterpart(); });
    edtWarehouse = addPicker(QStringLiteral("仓　　库"), QStringLiteral("STMNAME"), [this] { PickWarehouse(); });
    addLookup(QStringLiteral("发票类型"), QStringLiteral("INVOICEIDX"), &cdsInvoiceType, QStringLiteral("IDX"),
              {QStringLiteral("INVOICETYPE"), QStringLiteral("INVOICENAME"), QStringLiteral("NAME")});
    addEdit(QStringLiteral("支 票 号"), QStringLiteral("CHECKNUMBER"));
    addDate(QStringLiteral("付款期限"), QStringLiteral("GATHERINGTERM"));
    // Unlike the purchase return, the settlement account has both a lookup list and a picker
    // button, which is handled by PickAccount.
    addLookupPicker(QStringLiteral("结算账户"), QStringLiteral("BANLANCEACCOUNTIDX"), &cdsPayAccount, QStringLiteral("IDX"),
                    {QStringLiteral("GATHERINGPAYMENTACCOUNT"), QStringLiteral("ACCOUNTNAME")}, [this] { PickAccount(); });
    addTextDialog(QStringLiteral("合 同 号"), QStringLiteral("BARGAINCODE"));
    addTextDialog(QStringLiteral("摘　　要"), QStringLiteral("REMARK"));
    addStaffAndMakers();
}

void TFM_RECEDESALE::NewBillDefaults() { put(CdsMain, QStringLiteral("GATHERINGTERM"), Variant(QDateTime(QDate::currentDate(), QTime(0, 0)))); }

// Sends the loaded account list, or an empty Variant when cdsPayAccount is not active, to the
// shared selector. A result of 0 means nothing was chosen and leaves the header as it is.
void TFM_RECEDESALE::PickAccount() {
    if (!CdsMain.active() || CdsMain.readOnly() || CdsMain.isEmpty() || !sharedOpeners().selectAccount) return;
    const int account = sharedOpeners().selectAccount(cdsPayAccount.active() ? cdsPayAccount.data() : Variant(), AppClient->UserIdx);
    if (account != 0) SetHeaderValue(QStringLiteral("BANLANCEACCOUNTIDX"), Variant(int32_t(account)));
}

void TFM_RECEDESALE::LoadLookupLists() {
    TGoodsBillForm::LoadLookupLists();
    LoadInvoiceTypes(cdsInvoiceType);
    LoadPaymentAccounts(cdsPayAccount);
}

std::function<int(ClientDataSet&, bool, int)> TFM_RECEDESALE::MoneyOpener() const { return sharedOpeners().newGatherFromRecedeSale; }

QString TFM_RECEDESALE::CounterpartMissingText() const { return QStringLiteral("请选择客户！"); }

// Uses its own checks instead of commonChecks. In order, they are: the department, books opened,
// the counterpart, a null warehouse, the lines and the salesman. Then comes AppClient's bill date
// rule, then a warehouse below 1, then lines without a price.
bool TFM_RECEDESALE::ValidateBill() {
    if (!CheckRight(rightsMask, kRightAdd)) return false;
    CdsMain.checkBrowseMode();
    CdsDetail.checkBrowseMode();
    ClientDataSet& h = CdsMain;
    // A null warehouse gets the empty-warehouse message in the first group. A non-null value below
    // 1 passes there and is caught only after the date rule.
    const bool noWarehouse = isNullField(h, kind_.warehouseField);
    if (!Passes({{intOf(h, QStringLiteral("DepartID")) == 0, QStringLiteral("请选择部门！"), QStringLiteral("销售退单")},
                 {!AppClient->BooksOpened, QStringLiteral("系统未开帐，请先开帐!"), msgbox::kPromptCaption},
                 {text(h, QStringLiteral("ProvideName")).trimmed().isEmpty(), QStringLiteral("往来单位不能为空!"), msgbox::kPromptCaption},
                 {noWarehouse, QStringLiteral("仓库不能为空!"), msgbox::kPromptCaption},
                 {CdsDetail.isEmpty(), QStringLiteral("货品信息不能为空!"), msgbox::kPromptCaption},
                 {intOf(h, QStringLiteral("OperID")) < 1, QStringLiteral("业务员信息不能为空!"), msgbox::kPromptCaption}}))
        return false;
    // The opening-date rule (its own message) before the warehouse is checked once more.
    if (!AppClient->CheckBillDate(h.fieldByName(QStringLiteral("BILLDATE")).asDateTime())) return false;
    if (!Passes({{intOf(h, kind_.warehouseField) < 1, QStringLiteral("请选择仓库！"), QStringLiteral("销售退货")},
                 {AnyLineWithoutPrice(), QStringLiteral("单价不可为空！"), msgbox::kPromptCaption}}))
        return false;
    FinishValidation();
    return true;
}

// The sales return quotes at unit price times rate and ignores the discount. For example, 10 with
// rate 12 gives 120 whatever the agio.
double TFM_RECEDESALE::QuotedPrice(double unitPrice, double, double rate) const { return unitPrice * rate; }

// A single static function shared by every sales return window, returned by non-const reference,
// so an assignment through it changes the cost dialog for all of them. By default it calls
// InputCostPrice.
std::function<bool(Variant& packet)>& TFM_RECEDESALE::costInput() {
    static std::function<bool(Variant&)> input = [](Variant& packet) { return InputCostPrice(packet); };
    return input;
}

// Builds the packet for the cost dialog, with one row for each line whose cost the user must type.
// Those are lines whose goods cost by batch (CostID equal to kCostByBatch). They also include, for
// users with LookPrice, lines whose goods have no stock or cost in this warehouse. Lines without
// goods are skipped, and each row's price starts at 0.
Variant TFM_RECEDESALE::BuildCostRows() {
    DataPacket p;
    p.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0},      {QStringLiteral("MAINTABLEIDX"), FieldType::Integer, 0},
                {QStringLiteral("GoodCode"), FieldType::String, 30}, {QStringLiteral("GoodName"), FieldType::String, 50},
                {QStringLiteral("GoodSpec"), FieldType::String, 50}, {QStringLiteral("Batch"), FieldType::String, 50},
                {QStringLiteral("price"), FieldType::Float, 0}};
    const int stm = intOf(CdsMain, kind_.warehouseField);
    for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next()) {
        const int goods = intOf(CdsDetail, QStringLiteral("GoodID"));
        if (goods < 1) continue;
        bool ask = intOf(CdsDetail, QStringLiteral("CostID")) == kCostByBatch;
        // Without price visibility the server reads costs as empty, so the probe cannot tell a goods
        // without stock and cost: such a user types no cost and the server takes the sale's own.
        if (!ask && AppClient && AppClient->LookPrice) {
            Variant probe;
            // The probe adds the stock number and the cost price for the goods in the return's
            // warehouse. A failed query skips the line, so no cost is asked for it.
            if (!QueryAccountSQL(QStringLiteral("select (STORAGENUMBER+COSTPRICE) as aa from BEIM_STOINFOR where GOODSIDX=%1 "
                                                "and STMIDX=%2")
                                     .arg(goods)
                                     .arg(stm),
                                 probe))
                continue;
            // No stock row counts as 0.
            const double sum = probe.packet() && !probe.packet()->rows.empty() ? probe.packet()->rows.front()[0].toDouble() : 0.0;
            // A sum of 0 asks for a cost. For example, stock 0 and cost 0 ask, while stock 5 and
            // cost 0 do not.
            ask = std::fabs(sum) < 1e-9;
        }
        if (!ask) continue;
        // Rows are keyed by the line's own key, which the saved bill holds.
        p.rows.push_back({Variant(int32_t(intOf(CdsDetail, QStringLiteral("IDX")))), Variant(int32_t(FBillIdx)),
                          Variant(text(CdsDetail, QStringLiteral("GoodCode"))), Variant(text(CdsDetail, QStringLiteral("GoodName"))),
                          Variant(text(CdsDetail, QStringLiteral("GoodSpec"))), Variant(text(CdsDetail, QStringLiteral("Batch"))), Variant(0.0)});
    }
    return Variant(std::move(p));
}

// Audits the sales return in this order: audit right, bill date, a saved header in Browse state,
// batches, then the typed costs. Any failure returns false before the server is called. The cost
// packet, or an empty Variant, goes to the server with the audit command.
bool TFM_RECEDESALE::AuditBill() {
    if (!CheckRight(rightsMask, kRightAudit)) return false;
    if (!ValidateBillDate(CdsMain.fieldByName(QStringLiteral("BILLDATE")).asDateTime())) return false;
    if (CdsMain.state() != DataSetState::Browse) {
        TAppClient::ShowMsgBox(QStringLiteral("请先保存单据！"), QStringLiteral("销售退货"), 1);
        return false;
    }
    if (!CheckMissingBatches()) return false;
    Variant costs = BuildCostRows();
    if (costs.packet() && !costs.packet()->rows.empty()) {
        // Cancelling the cost dialog abandons the audit.
        if (!costInput()(costs)) return false;
        // Prices not typed (0 or less) are not sent: the server then takes the sale's own cost.
        DataPacket typed;
        if (const DataPacket* p = costs.packet()) {
            typed.fields = p->fields;
            const int fp = p->fieldIndex(QStringLiteral("price"));
            // A packet without a price column, or a short row, sends no rows.
            for (const VariantList& r : p->rows)
                if (fp >= 0 && size_t(fp) < r.size() && r[size_t(fp)].toDouble() > 0) typed.rows.push_back(r);
        }
        // For example, typed prices 5, 0 and -1 send only the row with 5; when nothing positive is
        // typed, an empty Variant is sent instead of an empty packet.
        costs = typed.rows.empty() ? Variant() : Variant(std::move(typed));
    } else {
        costs = Variant();
    }
    bool ok = false;
    // Unlike StopOrder, the parameter here is PostingParameter, not the account index.
    Variant param(PostingParameter());
    OleCheck(AppClientIntf->UDeltaData(FBillIdx, AppClient->UserName, param, ok, costs, kind_.auditCommand));
    return ok;
}

// ======================================================================== openers

QWidget* ShowSaleOrder(bool openExisting, int billIdx) {
    // Each Show and Copy pair passes the type number used in its form's Kind, here 15, and a
    // factory that creates the window. OpenGoodsBill and CopyGoodsBill decide whether a new window
    // is made.
    return OpenGoodsBill(15, openExisting, billIdx, [] { return new TFRM_SaleOrder; });
}
QWidget* CopySaleOrder(int sourceIdx) {
    return CopyGoodsBill(15, sourceIdx, [] { return new TFRM_SaleOrder; });
}
QWidget* ShowStockOrder(bool openExisting, int billIdx) {
    // Type 1 matches TFRM_STOCK_Order::Kind.
    return OpenGoodsBill(1, openExisting, billIdx, [] { return new TFRM_STOCK_Order; });
}
QWidget* CopyStockOrder(int sourceIdx) {
    return CopyGoodsBill(1, sourceIdx, [] { return new TFRM_STOCK_Order; });
}
QWidget* ShowReStock(bool openExisting, int billIdx) {
    // Type 10 matches TFRM_ReStock::Kind.
    return OpenGoodsBill(10, openExisting, billIdx, [] { return new TFRM_ReStock; });
}
QWidget* CopyReStock(int sourceIdx) {
    return CopyGoodsBill(10, sourceIdx, [] { return new TFRM_ReStock; });
}
QWidget* ShowRecedeSale(bool openExisting, int billIdx) {
    // Type 16 matches TFM_RECEDESALE::Kind.
    return OpenGoodsBill(16, openExisting, billIdx, [] { return new TFM_RECEDESALE; });
}
QWidget* CopyRecedeSale(int sourceIdx) {
    return CopyGoodsBill(16, sourceIdx, [] { return new TFM_RECEDESALE; });
}

}  // namespace belq::trading
