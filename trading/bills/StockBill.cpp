/*
 * The purchase bill form: it describes itself to the shared goods-bill form and fills in the
 * purchase-specific parts. Kind() supplies the field names, pricing rule, quote kind and copier
 * description that the base form and the two opener functions use. The constructor builds the
 * header controls and relabels the shared actions. ValidateBill gates saving and takes a bill
 * number only at its end. CashBill chains save, audit and reload before handing the reloaded
 * header to the payment opener.
 */
#include "StockBill.h"

#include "AppClient.h"
#include "BatchEditor.h"
#include "BillCatalogue.h"
#include "BillHelpers.h"
#include "DBGrid.h"
#include "GridLayout.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "Rights.h"
#include "SharedRoutines.h"

#include <QCheckBox>
#include <QPushButton>

namespace belq::trading {

using namespace goodsbill;
// The field helpers by name, so that `text` is not met by the namespace belq::text.
using goodsbill::intOf;
using goodsbill::text;

namespace {}  // namespace

namespace {
// Copier description for a purchase bill. The header query joins the supplier and warehouse names
// in as ProvideName and STMName, which also appear in the field list. The lines query orders by
// SNO so copied lines keep their sequence. In both queries %1 is the source bill's IDX.
const BillCopy kStockCopy{
    .headerSql = QStringLiteral(" SELECT A.*, B.UNITNAME ProvideName, C.STMNAM STMName  FROM DEIM_STOCKMTB A  INNER JOIN "
                                "BEIM_TradeUnit B ON A.ProviderIDX=B.IDX  INNER JOIN DEIM_STM C ON A.StorageIDX=C.IDX  WHERE A.IDX = %1"),
    .fields = {QStringLiteral("PROVIDERIDX"),
               QStringLiteral("INVOICEIDX"),
               QStringLiteral("INVOICENUMBER"),
               QStringLiteral("SHOULDPAYSUM"),
               QStringLiteral("BALANCETYPEIDX"),
               QStringLiteral("BALANCEACCOUNTIDX"),
               QStringLiteral("BARGAINCODE"),
               QStringLiteral("CHECKNUMBER"),
               QStringLiteral("TRANSTROTMODEIDX"),
               QStringLiteral("MAKEINVOICE"),
               QStringLiteral("BILLAGIO"),
               QStringLiteral("HAVEPAYSUM"),
               QStringLiteral("PROVIDERARREARAGE"),
               QStringLiteral("SUMMONEY"),
               QStringLiteral("STORAGEIDX"),
               QStringLiteral("PROMPT"),
               QStringLiteral("DELIVERADDRESS"),
               QStringLiteral("VOUCHERCODE"),
               QStringLiteral("LINKMAN"),
               QStringLiteral("CONTACTTELNUMBER"),
               QStringLiteral("DepartID"),
               QStringLiteral("OperID"),
               QStringLiteral("REMARK"),
               QStringLiteral("NUM"),
               QStringLiteral("ProvideName"),
               QStringLiteral("STMName")},
    .fieldsWhenSet = {QStringLiteral("PAYMENTDATE")},
    .linesSql = QStringLiteral(" SELECT A.IDX,A.MainTableIDX,A.GoodID,A.GoodUnit,A.Number,A.Sno,A.QUOTEBILLNUM,A.QuoteSubID,A.QuoteBillType,  "
                               "A.CalMoney,A.REMARK,A.unitrate,A.Batch,A.BatchID,A.AFDISCOUTPRICE,A.UnitPrice,A.Agio,A.LEAVENUMbill,  "
                               "A.UNITPRICEBILL,A.numbill,A.BeUnitPriceBill,  B.GoodName,B.GoodCode,B.GoodSpec,B.TiaoMa,B.CostCheckIDX CostID,"
                               "B.ZiDingYi1,B.ZiDingYi2,B.ZiDingYi3,B.isMUnit  FROM DEIM_STOCKSUB A  INNER JOIN BEIM_GOODS     B ON A.GoodID = "
                               "B.IDX  WHERE A.MainTableIDX = %1 ORDER BY A.SNO "),
};
}  // namespace

// The 2 is the purchase bill type; ShowStock and CopyStock pass the same number and must stay in
// step with it.
GoodsBillKind TFRM_STOCK::Kind() {
    return belq::bills::goodsKind(2, GoodsBillKind{
                                         .lineBeforeField = QStringLiteral("CalMoney"),
                                         .lineAfterField = QStringLiteral("AFDISCOUTPRICE"),
                                         .totalBeforeField = QStringLiteral("SUMMONEY"),
                                         .totalAfterField = QStringLiteral("AFDISCOUNTMONEY"),
                                         .quoteNumberField = QStringLiteral("QUOTEBILLNUM"),
                                         .pricing = LinePricing::AfterDiscount,
                                         .staffRequired = true,
                                         .quoteKind = 1,
                                         .copy = kStockCopy,
                                         .newBillAsks = NewBillQuestion::LeaveLines,
                                     });
}

// The supplier and warehouse pickers show display fields, not the stored IDX columns, so the
// loaded header must carry those display columns.
TFRM_STOCK::TFRM_STOCK(QWidget* parent) : TGoodsBillForm(Kind(), parent) {
    setObjectName(QStringLiteral("FRM_STOCK"));
    edtCounterpart = addPicker(QStringLiteral("供 应 商"), QStringLiteral("ProvideName"), [this] { PickCounterpart(); });
    edtWarehouse = addPicker(QStringLiteral("仓　　库"), QStringLiteral("STMNAME"), [this] { PickWarehouse(); });
    addLookup(QStringLiteral("发票类型"), QStringLiteral("INVOICEIDX"), &cdsInvoiceType, QStringLiteral("IDX"),
              {QStringLiteral("INVOICETYPE"), QStringLiteral("INVOICENAME"), QStringLiteral("NAME")});
    addLookup(QStringLiteral("结算帐户"), QStringLiteral("BALANCEACCOUNTIDX"), &cdsPayAccount, QStringLiteral("IDX"),
              {QStringLiteral("GATHERINGPAYMENTACCOUNT"), QStringLiteral("ACCOUNTNAME")});
    addTextDialog(QStringLiteral("合 同 号"), QStringLiteral("BARGAINCODE"));
    addTextDialog(QStringLiteral("摘　　要"), QStringLiteral("REMARK"));
    addDate(QStringLiteral("付款期限"), QStringLiteral("PAYMENTDATE"));
    addStaffAndMakers();
    btnCash->setText(QStringLiteral("现款采购"));
    actCash->setText(QStringLiteral("现款采购"));
    btnQuote->setText(QStringLiteral("订单引用"));
    actQuote->setText(QStringLiteral("订单引用"));
    actQuote->setToolTip(QStringLiteral("采购开单引用采购订单"));
    actFind->setText(QStringLiteral("单据查找"));
    actPartnerCard->setText(QStringLiteral("客户信息查看"));
    // No merging of scans and no export in this bill.
    chkNoMerge->hide();
    btnExport->hide();
    actExport->setVisible(false);
    acts.actAuditData->setVisible(false);
}

void TFRM_STOCK::LoadLookupLists() {
    TGoodsBillForm::LoadLookupLists();
    LoadInvoiceTypes(cdsInvoiceType);
    LoadPaymentAccounts(cdsPayAccount);
}

// DepartID starts at 0, which ValidateBill refuses, so the user must choose a department. The
// payment date starts as today at midnight.
void TFRM_STOCK::NewBillDefaults() {
    CdsMain.fieldByName(QStringLiteral("DepartID")).setValue(Variant(int32_t(0)));
    CdsMain.fieldByName(QStringLiteral("PAYMENTDATE")).setValue(Variant(QDateTime(QDate::currentDate(), QTime(0, 0))));
}

QString TFRM_STOCK::CounterpartMissingText() const { return QStringLiteral("请选择供应商！"); }

// Reloads only when the header still holds unsent changes, so an unchanged bill is not reread.
bool TFRM_STOCK::ReloadAfterRefusedAudit() { return CdsMain.changeCount() > 0; }

// Quoting and the cash sale follow the save state: neither is offered on a bill that cannot be
// saved.
void TFRM_STOCK::ApplyStateExtras(const BillStateView& view) {
    actQuote->setEnabled(view.save);
    btnQuote->setEnabled(view.save);
    actCash->setEnabled(view.save);
    btnCash->setEnabled(view.save);
}

// Pending edits are posted first so the checks read the values just typed. Because of the
// short-circuit ||, CheckLinePrices runs only when every header check passes. The store check is
// STORAGEIDX < 1, the department check is exactly 0, and the operator check is OperID < 1.
bool TFRM_STOCK::ValidateBill() {
    if (!CheckRight(rightsMask, kRightAdd)) return false;
    CdsMain.checkBrowseMode();
    CdsDetail.checkBrowseMode();
    if (!ValidateBillDate(CdsMain.fieldByName(QStringLiteral("BILLDATE")).asDateTime())) return false;
    const QString caption = windowTitle();
    if (!Passes({{intOf(CdsMain, QStringLiteral("STORAGEIDX")) < 1, QStringLiteral("请选择仓库！"), caption},
                 {text(CdsMain, QStringLiteral("ProvideName")).trimmed().isEmpty(), QStringLiteral("往来单位不能为空!"), msgbox::kPromptCaption},
                 {CdsDetail.isEmpty(), QStringLiteral("货品信息不能为空!"), msgbox::kPromptCaption},
                 {intOf(CdsMain, QStringLiteral("DepartID")) == 0, QStringLiteral("请选择部门！"), caption},
                 {intOf(CdsMain, QStringLiteral("OperID")) < 1, QStringLiteral("业务员信息不能为空!"), msgbox::kPromptCaption}}) ||
        !CheckLinePrices())
        return false;
    // Reached only after every check succeeds, so a refused bill never consumes a number.
    TakeBillNumber(CdsMain.fieldByName(QStringLiteral("BILLDATE")).asDateTime());
    return true;
}

// Does nothing when goods cannot be picked yet or when no quote opener is installed. The supplier
// and quote kind 1 select the open orders. A null result means nothing was chosen, and the bill is
// left as it was.
void TFRM_STOCK::QuoteBills() {
    if (!CanPickGoods() || !sharedOpeners().quoteOrder) return;
    Variant lines;
    QString remark;
    sharedOpeners().quoteOrder(intOf(CdsMain, kind_.counterpartField), 0, kind_.quoteKind, lines, remark);
    if (lines.isNull()) return;
    // The order's remark replaces the bill's REMARK; it is not appended.
    SetHeaderValue(QStringLiteral("REMARK"), Variant(remark));
    AddQuotedLines(lines, false, true);
}

// Each step stops the chain when it fails, so a bill that fails to save is never audited.
// LoadBill(0) rereads the bill so that the payment opener receives the stored header. A total of 0
// after discount opens no payment.
void TFRM_STOCK::CashBill() {
    if (!SaveBill()) return;
    if (!AuditBill()) return;
    LoadBill(0);
    if (CdsMain.fieldByName(QStringLiteral("AFDISCOUNTMONEY")).asFloat() != 0 && sharedOpeners().newPaymentFromStock)
        sharedOpeners().newPaymentFromStock(CdsMain, false, -1);
}

// Skipped when there are no lines, when the lines are read-only, or when the current line's goods
// use moving-average costing. In the last case, batches are not edited.
void TFRM_STOCK::PickLineBatches() {
    if (!CdsDetail.active() || CdsDetail.readOnly() || CdsDetail.isEmpty()) return;
    if (intOf(CdsDetail, QStringLiteral("CostID")) == kCostMovingAverage) return;
    EditIncomingBatches();
}

// The lambda builds the window only when OpenGoodsBill calls it.
QWidget* ShowStock(bool openExisting, int billIdx) {
    return OpenGoodsBill(2, openExisting, billIdx, [] { return new TFRM_STOCK; });
}

QWidget* CopyStock(int sourceIdx) {
    return CopyGoodsBill(2, sourceIdx, [] { return new TFRM_STOCK; });
}

}  // namespace belq::trading
