/*
 * Builds the warehouse and production bill windows from one table of specs. makeSpecs fills that
 * table once, with one spec per bill type. Each spec holds the goods-bill kind, the extra header
 * controls, the line rule, how repeated goods are handled, the audit gate and the ordered save
 * checks. TWarehouseBillForm extends TGoodsBillForm and reads its spec to decide which controls to
 * add or hide, which checks to run and how to recalculate a line. It shares two flags across its
 * methods: `loading` stops line recalculation while lines are written in bulk, and `closedMonth`,
 * set by ShowBillState, blocks new lines. ShowWarehouseBill and CopyWarehouseBill look up the spec
 * by bill type and open the form through the goods-bill openers.
 */
#include "WarehouseBill.h"

#include "WarehouseLineRules.h"

#include "AppClient.h"
#include "AppClientIntf.h"
#include "BatchEditor.h"
#include "BillCatalogue.h"
#include "BillHelpers.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "GridLayout.h"
#include "HResult.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "Rights.h"
#include "Rounding.h"
#include "SharedRoutines.h"
#include "SmallDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace belq::warehouse {

using goodsbill::GoodsBillKind;
using goodsbill::LineField;
using goodsbill::LineFigures;
using goodsbill::LinePricing;

namespace {

// Wraps a UTF-16 literal in a QString, so the bill texts can be written inline as u"..." literals.
QString S(const char16_t* s) { return QString::fromUtf16(s); }

// A copy takes every header field but the source's own, and the lines with the goods' current cost
// method and the stock of the copy's warehouse today.
const goodsbill::BillCopy kWarehouseCopy{
    .linesSql = QStringLiteral(" SELECT A.*, B.CostCheckIDX CURCOSTID, B.isMUnit CURMUNIT, isnull(S.STORAGENUMBER, 0) CURSTOCK "
                               "FROM %3 A INNER JOIN BEIM_GOODS B ON A.GoodID = B.IDX "
                               "LEFT JOIN BEIM_STOINFOR S ON S.GOODSIDX = A.GoodID AND S.STMIDX = %2 "
                               "WHERE A.MainTableIDX = %1 ORDER BY A.SNO"),
};

// Starts from the catalogue's kind for the bill type, then names the line and header amount
// fields. It fixes after-discount pricing and the warehouse copy query for every warehouse bill.
// saveArg becomes saveIntArg, which DeleteBill passes to the server.
GoodsBillKind kindOf(int type, const char* lineAmount, const char* headerAmount, int saveArg) {
    GoodsBillKind k;
    belq::bills::fillGoodsKind(k, type);
    k.lineAfterField = QString::fromLatin1(lineAmount);
    k.totalAfterField = QString::fromLatin1(headerAmount);
    k.pricing = LinePricing::AfterDiscount;
    k.saveIntArg = saveArg;
    k.copy = kWarehouseCopy;
    return k;
}

// Builds one save check with its refusal text; the caption defaults to the common prompt caption.
CheckStep step(Check c, const char16_t* text, const char16_t* caption = u"提示信息") { return {c, S(text), S(caption)}; }

// Builds one spec per bill type, in the order 5, 6, 8, 7, 12, 9, 11, 13. ValidateBill runs each
// spec's checks in the order listed here and stops at the first failure, so that order decides
// which message the user sees first.
std::vector<WarehouseBillSpec> makeSpecs() {
    std::vector<WarehouseBillSpec> all;
    // Has no text because the BillDate check returns through ValidateBillDate, never through the
    // step's own message.
    const auto dateStep = CheckStep{Check::BillDate, {}, {}};
    const auto lines = step(Check::Lines, u"货品信息不能为空!");
    const auto oper = step(Check::Operator, u"业务员信息不能为空!");
    const auto pick = step(Check::Warehouse, u"请选择仓库！", u"信息提示");

    {  // material requisition
        WarehouseBillSpec s;
        // Material requisition: the workshop list is fetched with argument -1 (the return uses 0),
        // and the book stock left is shown with two decimals.
        s.kind = kindOf(5, "SUMMONEY", "ALLMONEY", 0);
        s.kind.totalQtySource = QStringLiteral("numbill");
        s.kind.notices = {S(u"此单为第一单！"), S(u"此单为最后一单！"), QString()};
        s.kind.lineMenu = S(u"子表更新");
        s.kind.gridHint = S(u"双击“货品名称”单元格添加货品");
        s.className = QStringLiteral("TFRM_DrawStuff");
        s.repeat = RepeatRule::Raise;
        s.operatorLabel = S(u"领料人");
        s.amountLabel = S(u"金   额");
        s.workshop = true;
        s.workshopListArg = -1;
        s.selectBatchFlag = 0;
        s.stockLeftDecimals = 2;  // "#0.00"
        s.barcodeCaption = S(u"领料");
        // The department check comes first here and the date check last, unlike the other bills.
        s.checks = {step(Check::Department, u"请选择部门！", u"领料单"),
                    step(Check::BooksOpened, u"系统未开帐，请先开帐!"),
                    step(Check::Warehouse, u"仓库不能为空!"),
                    step(Check::Workshop, u"生产车间不能为空!"),
                    lines,
                    step(Check::Operator, u"领料人信息不能为空!"),
                    dateStep};
        all.push_back(s);
    }
    {  // material return
        WarehouseBillSpec s;
        // Material return: the only bill that gets the delete button on the toolbar, and its
        // batches are typed, so PickLineBatches does nothing for it.
        s.kind = kindOf(6, "SUMMONEY", "ALLMONEY", 0);
        s.kind.totalQtySource = QStringLiteral("numbill");
        s.kind.notices = {S(u"此单为第一单！"), S(u"此单为最后一单！"), QString()};
        s.className = QStringLiteral("TFM_RECEDESTUFF");
        s.kind.gridHint = S(u"双击“货品名称”单元格添加货品");
        s.repeat = RepeatRule::Raise;
        s.operatorLabel = S(u"退料人");
        s.workshop = true;
        s.workshopListArg = 0;
        s.deletable = true;
        s.kind.batchTyped = true;
        s.barcodeCaption = S(u"退料");
        s.checks = {dateStep, step(Check::Warehouse, u"仓库不能为空!"),      step(Check::Workshop, u"生产车间不能为空!"),
                    lines,    step(Check::Operator, u"退料人信息不能为空!"), step(Check::Department, u"请选择部门！", u"退料单")};
        all.push_back(s);
    }
    // The first pass (out = true) builds the other-issue spec, type 8; the second builds the
    // other-receipt spec, type 7.
    for (const bool out : {true, false}) {  // other issue and other receipt
        WarehouseBillSpec s;
        // Both bills keep the before-discount amount in AFDISCOUNTMONEY and read the quantity from
        // "Num", which the Discount line rule uses in RecalcDetailLine.
        s.kind = out ? kindOf(8, "SumMoney", "SUMMONEY", -1) : kindOf(7, "SumMoney", "ALLMONEY", -1);
        s.kind.lineBeforeField = QStringLiteral("AFDISCOUNTMONEY");
        s.kind.totalBeforeField = QStringLiteral("AFDISCOUNTMONEY");
        s.kind.totalQtySource = QStringLiteral("Num");
        s.className = out ? QStringLiteral("TFM_BSCOUTSTORAGE") : QStringLiteral("TFM_BSCINSTORAGE");
        s.rule = LineRule::Discount;
        s.repeat = RepeatRule::Raise;
        s.qtyField = QStringLiteral("Num");
        s.beforeField = QStringLiteral("AFDISCOUNTMONEY");
        s.discountStyle = true;
        // The issue refreshes its lines' stock when the warehouse changes, while the receipt types
        // its batches by hand, so its batch picking is skipped.
        s.lineStockFollowsWarehouse = out;
        s.kind.batchTyped = !out;
        s.kind.exitAsks = out;
        s.barcodeCaption = out ? S(u"其它出库") : S(u"其它收货");
        s.kind.memoLabel = S(u"备  注");
        if (out)
            s.kind.gridHint = S(u"双击“货品名称”单元格添加货品");
        else
            s.kind.operationsMenu = S(u"单据操作");
        s.checks = {dateStep, pick, step(Check::Department, u"请选择部门！", out ? u"其它发货单" : u"其它收货单"), lines, oper};
        all.push_back(s);
    }
    {  // stock transfer
        WarehouseBillSpec s;
        // Stock transfer: the main warehouse is the outgoing one, shown through OutStmName. The
        // incoming warehouse in INSTOIDX adds a second picker, which the Warehouse and
        // DifferentWarehouses checks both read.
        s.kind = kindOf(12, "SUMMONEY", "SUMMONEY", -1);
        s.kind.warehouseNameField = QStringLiteral("OutStmName");
        s.kind.totalQtySource = QStringLiteral("numbill");
        s.className = QStringLiteral("TFM_STOADJUST");
        s.warehouseLabel = S(u"调出仓库");
        s.inWarehouseField = QStringLiteral("INSTOIDX");
        s.inWarehouseNameField = QStringLiteral("InStmName");
        s.lineStockFollowsWarehouse = true;
        s.kind.exitAsks = true;
        // The audit checks only the audit right, with no bill-date check.
        s.auditGate = AuditGate::RightOnly;
        // ShowBillState leaves reversal enabled for an audited transfer in a closed month.
        s.reversalWhenCarried = true;
        s.barcodeCaption = S(u"调拨");
        s.kind.memoLabel = S(u"备   注");
        s.kind.lineMenu = S(u"子表更新 ");
        s.kind.gridHint = S(u"双击“货品名称”单元格添加货品");
        s.checks = {dateStep, pick, step(Check::Department, u"请选择部门！", u"库存调拨单"), step(Check::DifferentWarehouses, u"两个仓库不能相同!"),
                    lines,    oper};
        all.push_back(s);
    }
    {  // finished-product receipt (also the opening stock: the server decides on the books and dates)
        WarehouseBillSpec s;
        // Finished-product receipt: the line amount field is SUMONEY. Batch-costed goods already
        // on the bill are skipped when picked again, and incoming batches go through the batch
        // editor.
        s.kind = kindOf(9, "SUMONEY", "SUMMONEY", -1);
        s.className = QStringLiteral("TFM_PUTINSTO");
        s.kind.memoLabel = S(u"备   注");
        s.kind.addLineText = S(u"增加明细");
        s.rule = LineRule::Priced;
        s.repeat = RepeatRule::Separate;
        s.auditGate = AuditGate::RightOnly;
        s.amountLabel = S(u"金　　额");
        s.batchEditor = true;
        s.barcodeCaption = S(u"产品进仓");
        s.checks = {pick, step(Check::Department, u"请选择部门！", u"产品进仓单"), lines, oper};
        all.push_back(s);
    }
    {  // stock revaluation
        WarehouseBillSpec s;
        // Stock revaluation: no own-number field, no batch check on audit, and lines are cleared
        // when the warehouse changes. The non-empty noReversalText makes every reversal refuse
        // with that text.
        s.kind = kindOf(11, "SUMONEY", "SUMMONEY", 0);
        s.className = QStringLiteral("TFM_STOADJUSTPRICE");
        s.rule = LineRule::Revalue;
        s.myNumber = false;
        s.batchCheck = false;
        s.selectBatchFlag = 0;
        s.linesFollowWarehouse = true;
        s.noReversalText = S(u"调价单不能红冲！");
        // With no barcode text, CanScanBarcode skips its warehouse check for this bill.
        s.barcodeText.clear();  // the barcode box leaves the warehouse to picking
        s.kind.lineMenu = S(u"子表更新");
        s.kind.exitAsks = true;
        s.auditGate = AuditGate::RightThenDate;
        s.checks = {dateStep, step(Check::Department, u"请选择部门！", u"库存调价单"), lines, oper};
        all.push_back(s);
    }
    {  // stock count
        WarehouseBillSpec s;
        // Stock count: the counted quantity ACTUALNUMBER is both the quantity field and the header
        // quantity total.
        s.kind = kindOf(13, "SUMMONEY", "SUMMONEY", 0);
        s.kind.totalQtySource = QStringLiteral("ACTUALNUMBER");
        s.className = QStringLiteral("TFM_STOCHECK");
        s.rule = LineRule::Count;
        s.qtyField = QStringLiteral("ACTUALNUMBER");
        s.operatorLabel = S(u"经手人");
        s.myNumber = false;
        s.batchCheck = false;
        s.exportable = true;
        // Flag 1 is passed to the batch selector, where the other bills that call it pass 0.
        s.selectBatchFlag = 1;
        s.linesFollowWarehouse = true;
        s.noReversalText = S(u"盘点单不能红冲！");
        s.barcodeText = S(u"请先选择仓库！");
        s.barcodeCaption = msgbox::kPromptCaption;
        s.kind.exitAsks = true;
        s.checks = {dateStep, pick, step(Check::Department, u"请选择部门！", u"库存盘点单"), lines, step(Check::Operator, u"经手人不能为空!")};
        all.push_back(s);
    }
    // Finishes every spec: the window's opener text comes from the bill catalogue, and Stock-rule
    // bills get their Enter-key target price field.
    for (WarehouseBillSpec& s : all) {
        s.opener = bills::text(bills::billKindOf(s.kind.billType).opener);
        // Enter goes from the quantity to the bill-unit price the line is costed at (read-only), where the
        // user types no price; the bills whose price is typed go to that price (beunitpricebill).
        if (s.rule == LineRule::Stock) s.kind.enterPriceField = QStringLiteral("UNITPRICEBILL");
    }
    return all;
}

}  // namespace

// Built on the first call and never changed afterwards, so the pointers that WarehouseBillSpecOf
// returns, and the lambdas that capture them, stay valid for the rest of the program.
const std::vector<WarehouseBillSpec>& WarehouseBillSpecs() {
    static const std::vector<WarehouseBillSpec> specs = makeSpecs();
    return specs;
}

// Linear search returning the first spec with that bill type, or nullptr for a type without a
// spec.
const WarehouseBillSpec* WarehouseBillSpecOf(int billType) {
    for (const WarehouseBillSpec& s : WarehouseBillSpecs())
        if (s.kind.billType == billType) return &s;
    return nullptr;
}

// ---------------------------------------------------------------- window

TWarehouseBillForm::TWarehouseBillForm(const WarehouseBillSpec& spec, QWidget* parent) : TGoodsBillForm(spec.kind, parent), spec_(spec) {
    // The object name is the class name without its first character, e.g. "TFM_STOCHECK" gives
    // "FM_STOCHECK".
    setObjectName(spec.className.mid(1));
    // The main warehouse picker writes the kind's warehouse name field; its label comes from the
    // spec, so the transfer shows its outgoing-warehouse label here.
    edtWarehouse = addPicker(spec.warehouseLabel, kind_.warehouseNameField, [this] { PickWarehouse(); });
    // Only the transfer has an incoming warehouse field, so only it gets the second picker;
    // edtInWarehouse stays unset for the other bills.
    if (!spec.inWarehouseField.isEmpty()) edtInWarehouse = addPicker(S(u"调入仓库"), spec.inWarehouseNameField, [this] { PickInWarehouse(); });
    if (spec.workshop)
        cmbWorkshop = addLookup(S(u"生产车间"), QStringLiteral("WORKSHOPIDX"), &cdsWorkshop, QStringLiteral("IDX"), {QStringLiteral("WorkShopName")});
    // Department and operator lookups store the chosen IDX in DepartID and OperID, the fields the
    // Department and Operator checks read.
    cmbDepart = addLookup(S(u"部门"), QStringLiteral("DepartID"), &cdsDepart, QStringLiteral("IDX"), {QStringLiteral("DepartmentName")});
    cmbOper = addLookup(spec.operatorLabel, QStringLiteral("OperID"), &cdsOper, QStringLiteral("IDX"), {QStringLiteral("EMPLOYEENAME")});
    addTextDialog(S(u"摘    要"), QStringLiteral("REMARK"));
    // The bill's own number field appears only for specs with myNumber set; the revaluation and
    // the count have none.
    if (spec.myNumber) addEdit(S(u"单    号"), QStringLiteral("MYBILLNUMBER"));
    addEdit(S(u"制 单 人"), QStringLiteral("BillMan"), true);
    addEdit(S(u"审 核 人"), QStringLiteral("AuditMan"), true);

    // Nothing to quote, no cash, no partner in these bills.
    chkNoMerge->hide();
    // The quote, cash, relations and partner-card controls are hidden for every warehouse bill.
    btnQuote->hide();
    btnCash->hide();
    for (QAction* a : {actQuote, actCash, actRelations, actPartnerCard}) a->setVisible(false);
    acts.actAuditData->setVisible(false);  // the audit runs through the save choice
    // Only the stock count keeps export.
    if (!spec.exportable) {
        btnExport->hide();
        actExport->setVisible(false);
    }
    // Only the other issue and the other receipt keep the receipt and discount style switches.
    if (!spec.discountStyle) {
        btnReceiptStyle->hide();
        btnDiscountStyle->hide();
        actReceiptStyle->setVisible(false);
        actDiscountStyle->setVisible(false);
    }
    // The bills without reversal only say so; the others keep the base's reversal with its messages.
    acts.actUnAuditData->disconnect(this);
    // disconnect(this) removes the base form's handlers on this action first, so a click runs only
    // the handler connected here. The new handler runs inside runGuarded.
    connect(acts.actUnAuditData, &QAction::triggered, this, [this] { runGuarded([&] { ReversalWithMessages(); }); });
    acts.ActDelete->disconnect(this);
    connect(acts.ActDelete, &QAction::triggered, this, [this] { runGuarded([&] { DeleteAction(); }); });
    // Only the material return puts delete on the main toolbar; the action's handler is replaced
    // for every bill.
    if (spec.deletable) tlbr_main->addAction(acts.ActDelete);
    // Revaluation without per-warehouse costing hides the warehouse picker. Its label is found by
    // matching its text against warehouseLabel among the header grid's items, so that text must
    // match the label exactly.
    if (spec.rule == LineRule::Revalue && AppClient && !AppClient->CostPerWarehouse) {
        // Without costing per warehouse the stock of every warehouse is revalued: no warehouse to choose.
        edtWarehouse->parentWidget()->hide();
        for (int i = 0; i < headerGrid_->count(); ++i)
            if (auto* l = qobject_cast<QLabel*>(headerGrid_->itemAt(i)->widget()); l && l->text() == spec.warehouseLabel) l->hide();
    }
}

// Adds the incoming-warehouse name to the header fields as a string of length 50, so the
// transfer's header can hold the name shown by its second picker.
QVector<FieldDef> TWarehouseBillForm::ExtraHeaderFields() const {
    QVector<FieldDef> f = TGoodsBillForm::ExtraHeaderFields();
    if (!spec_.inWarehouseNameField.isEmpty()) f.append(FieldDef{spec_.inWarehouseNameField, FieldType::String, 50, false});
    return f;
}

// The const_cast is needed because fieldIndex is called on the non-const dataset; the method
// returns true when the header has that field.
bool TWarehouseBillForm::headerIs(const QString& field) const { return const_cast<TWarehouseBillForm*>(this)->CdsMain.fieldIndex(field) >= 0; }

// Base lists first; only bills with a workshop fetch the workshop list. The fetch result goes to
// OleCheck, and cdsWorkshop is filled only when the server reports ok.
void TWarehouseBillForm::LoadLookupLists() {
    TGoodsBillForm::LoadLookupLists();
    if (!spec_.workshop) return;
    Variant data;
    bool ok = false;
    OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, spec_.workshopListArg, data, QStringLiteral("QBSCEGetWorkShopInfo"), ok));
    if (ok) cdsWorkshop.setData(data);
}

// After a successful pick, a header still in edit or insert state is posted, then the header
// controls are refreshed either way.
void TWarehouseBillForm::PickInWarehouse() {
    if (PickWarehouseInto(CdsMain, spec_.inWarehouseField, spec_.inWarehouseNameField)) {
        if (CdsMain.state() != DataSetState::Browse) CdsMain.post();
    }
    RefreshHeaderControls();
}

// Acts only when the main warehouse changed and the lines are open and editable. The field name is
// compared without regard to case.
void TWarehouseBillForm::HeaderFieldChanged(const QString& field) {
    if (field.compare(kind_.warehouseField, Qt::CaseInsensitive) != 0 || !CdsDetail.active() || CdsDetail.readOnly()) return;
    // Removing lines with loading set keeps each removal from starting a recalculation; the totals
    // are then updated once.
    if (spec_.linesFollowWarehouse) {
        // Book quantities and costs belong to one warehouse: its lines go with it.
        loading = true;
        RemoveAllLines();
        loading = false;
        UpdateTotals();
    } else if (spec_.lineStockFollowsWarehouse && !CdsDetail.isEmpty()) {
        RefreshLinesStock();
    }
}

// ---------------------------------------------------------------- state

void TWarehouseBillForm::ShowBillState() {
    // Recomputed on each call; only a saved bill (FBillIdx > 0) with a date can be in a carried
    // month.
    closedMonth = false;
    const bool open = CdsMain.active() && !CdsMain.isEmpty();
    if (open && FBillIdx > 0) {
        const Variant day = val(CdsMain, QStringLiteral("BILLDATE"));
        if (!day.isNull()) closedMonth = AppClient->IsDateCarried(AppClient->AccountIdx, day.toDateTime().toQDateTime());
    }
    // The base sets the general state first; this override then changes the enabled flags after
    // it.
    TGoodsBillForm::ShowBillState();
    // "新增单据" is offered in every state but an audited bill of a closed month (set again after one).
    acts.ActADD->setEnabled(true);
    btnNew->setEnabled(true);
    // Bills outside carried months keep the base's state, apart from New being enabled.
    if (!closedMonth) return;
    const bool audited = val(CdsMain, QStringLiteral("AUDIT")).toBool();
    const bool voided = val(CdsMain, QStringLiteral("ISCANCLE")).toBool();
    // Both datasets turn read-only, so AppendDetailRow, CanPickGoods and CanScanBarcode refuse
    // too.
    if (audited) {
        // An audited bill of a closed month can only be printed.
        const QString t = S(u"审核已结转");
        stbr_main->showMessage(t);
        lblState->setText(t);
        for (QAction* a : {acts.ActADD, acts.actSaveData, acts.actUnAuditData, acts.actCancleData, acts.actUnCancleData, actAddLine, actDeleteLine})
            a->setEnabled(false);
        // The transfer can still be reversed into an open month.
        if (spec_.reversalWhenCarried) acts.actUnAuditData->setEnabled(true);
        btnSave->setEnabled(false);
        btnNew->setEnabled(false);
        CdsMain.setReadOnly(true);
        CdsDetail.setReadOnly(true);
        UpdateControlsEnabled();
    } else if (!voided) {
        const QString t = S(u"未审核且月结");
        stbr_main->showMessage(t);
        lblState->setText(t);
        acts.actAuditData->setEnabled(false);
        actAddLine->setEnabled(false);
    }
}

// New lines are refused in a carried month whether or not the bill is audited.
bool TWarehouseBillForm::AppendDetailRow() {
    if (closedMonth) return false;
    return TGoodsBillForm::AppendDetailRow();
}

// ---------------------------------------------------------------- save and audit

void TWarehouseBillForm::MarkRequiredFields() {
    // Each Department or Operator step in the spec marks its combo box as required.
    TGoodsBillForm::MarkRequiredFields();
    // The header fields the save checks are marked as well.
    for (const CheckStep& s : spec_.checks) {
        if (s.check == Check::Department) MarkRequired(cmbDepart);
        if (s.check == Check::Operator) MarkRequired(cmbOper);
    }
}

// Runs the price check on the lines, then the add right, then a check that both datasets are open
// and writable, then the spec's steps in order. The bill number is taken only after everything
// passes.
bool TWarehouseBillForm::ValidateBill() {
    // Posting pending edits first lets the checks read the values just typed.
    CdsMain.checkBrowseMode();
    CdsDetail.checkBrowseMode();
    // Count and revaluation lines carry no bill-unit price, so only the other rules need
    // UNITPRICEBILL on each line; the loop leaves the cursor past the last line.
    if (spec_.rule != LineRule::Count && spec_.rule != LineRule::Revalue && CdsDetail.active()) {
        for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next())
            if (CdsDetail.fieldByName(QStringLiteral("UNITPRICEBILL")).isNull()) {
                TAppClient::ShowMsgBox(S(u"单价不可为空！"), msgbox::kPromptCaption, 1);
                return false;
            }
    }
    if (!CheckRight(rightsMask, kRightAdd)) return false;
    if (!CdsMain.active() || !CdsDetail.active() || CdsMain.readOnly() || CdsDetail.readOnly()) return false;
    // Shows the step's own text and caption and makes the validation fail.
    const auto refuse = [](const CheckStep& s) {
        TAppClient::ShowMsgBox(s.text, s.caption, 1);
        return false;
    };
    for (const CheckStep& s : spec_.checks) {
        switch (s.check) {
            case Check::BillDate:
                if (!ValidateBillDate(val(CdsMain, QStringLiteral("BILLDATE")).toDateTime().toQDateTime())) return false;
                break;
            case Check::BooksOpened:
                if (!AppClient->BooksOpened) return refuse(s);
                break;
            case Check::Department:
                // The department is refused only when it is 0, while the warehouse, workshop and
                // operator are refused when below 1.
                if (intOf(CdsMain, QStringLiteral("DepartID")) == 0) return refuse(s);
                break;
            case Check::Warehouse:
                if (intOf(CdsMain, kind_.warehouseField) < 1) return refuse(s);
                // For the transfer, a missing incoming warehouse gets the same message as a
                // missing outgoing one.
                if (!spec_.inWarehouseField.isEmpty() && intOf(CdsMain, spec_.inWarehouseField) < 1) return refuse(s);
                break;
            case Check::DifferentWarehouses:
                // Refuses a transfer whose two warehouse IDs are equal; only the transfer spec
                // lists this step.
                if (intOf(CdsMain, kind_.warehouseField) == intOf(CdsMain, spec_.inWarehouseField)) return refuse(s);
                break;
            case Check::Workshop:
                if (intOf(CdsMain, QStringLiteral("WORKSHOPIDX")) < 1) return refuse(s);
                break;
            case Check::Lines:
                if (CdsDetail.isEmpty()) return refuse(s);
                break;
            case Check::Operator:
                if (intOf(CdsMain, QStringLiteral("OperID")) < 1) return refuse(s);
                break;
        }
    }
    // The number is taken for the day in the date edit, at midnight.
    TakeBillNumber(QDateTime(dtpBillDate->date(), QTime(0, 0)));
    return true;
}

// The gate order decides whether a date failure or a missing right is reported first. Then the
// bill must be saved with no pending header or line changes, and must pass the shortage question
// and, if the spec asks for it, the batch check, before the audit command is posted.
bool TWarehouseBillForm::AuditBill() {
    const auto dateOk = [&] { return ValidateBillDate(val(CdsMain, QStringLiteral("BILLDATE")).toDateTime().toQDateTime()); };
    switch (spec_.auditGate) {
        case AuditGate::DateThenRight:
            if (!dateOk() || !CheckRight(rightsMask, kRightAudit)) return false;
            break;
        case AuditGate::RightThenDate:
            if (!CheckRight(rightsMask, kRightAudit) || !dateOk()) return false;
            break;
        case AuditGate::RightOnly:
            if (!CheckRight(rightsMask, kRightAudit)) return false;
            break;
    }
    if (CdsMain.active()) CdsMain.checkBrowseMode();
    if (FBillIdx <= 0 || CdsMain.changeCount() > 0 || HasPendingLineChanges(CdsMain, CdsDetail)) {
        TAppClient::ShowMsgBox(S(u"请先保存单据！"), S(u"系统提示"), 1);
        return false;
    }
    if (!AskShortage()) return false;
    if (spec_.batchCheck && !CheckMissingBatches()) return false;
    if (!Post(kind_.auditCommand, kind_.auditTakesStock)) return false;
    // leaveFlag is set only after a successful post.
    leaveFlag = true;
    return true;
}

// A bill with a no-reversal text is never reversed. The text is shown only when the user has the
// unaudit right; otherwise the result comes from CheckRight alone.
bool TWarehouseBillForm::UnauditBill() {
    if (!spec_.noReversalText.isEmpty()) {
        if (CheckRight(rightsMask, kRightUnAudit)) TAppClient::ShowMsgBox(spec_.noReversalText, msgbox::kPromptCaption, 0);
        return false;
    }
    if (CdsMain.active()) CdsMain.checkBrowseMode();
    // Box style 4 is Yes/No, and 6 is Yes: answering Yes cancels the reversal so the user can save
    // first, and No goes on to the base reversal with the unsaved changes.
    if (CdsMain.active() && CdsMain.changeCount() > 0 && TAppClient::ShowMsgBox(S(u"数据没有保存,保存数据？"), windowTitle(), 4) == 6) return false;
    return TGoodsBillForm::UnauditBill();
}

// Bills without reversal go through UnauditBill only for its refusal message; the others run the
// base reversal.
void TWarehouseBillForm::ReversalWithMessages() {
    if (!spec_.noReversalText.isEmpty()) {
        UnauditBill();
        return;
    }
    ReversalAction();
}

// Deletes only a saved bill that is neither audited nor void, and only for a user with the add
// right who confirms. The deletion goes to the server as a header delta with an empty lines delta.
bool TWarehouseBillForm::DeleteBill() {
    if (!CdsMain.active() || CdsMain.isEmpty() || FBillIdx <= 0) return false;
    if (val(CdsMain, QStringLiteral("AUDIT")).toBool() || val(CdsMain, QStringLiteral("ISCANCLE")).toBool()) {
        TAppClient::ShowMsgBox(S(u"已审核或已作废的单据不能删除！"), msgbox::kPromptCaption, 1);
        return false;
    }
    if (!CheckRight(rightsMask, kRightAdd)) return false;
    if (TAppClient::ShowMsgBox(S(u"确信要删除这张单据吗？"), windowTitle(), 4) != 6) return false;
    // Pending edits are dropped so the delta sent holds only the deletion.
    CdsMain.cancelUpdates();
    CdsDetail.cancelUpdates();
    CdsMain.first();
    // Read-only is lifted here, or deleteRecord would fail on a header that ShowBillState locked.
    CdsMain.setReadOnly(false);
    CdsMain.deleteRecord();
    Variant header = CdsMain.delta();
    Variant lines;
    int idx = FBillIdx;
    bool ok = false;
    // The bill type goes to the server procedure as its parameter, with saveIntArg and the date
    // edit's day.
    Variant param(int32_t(kind_.billType));
    OleCheck(AppClientIntf->UTwoDeltaDataAndOutInt(AppClient->AccountIdx, kind_.saveIntArg, QDateTime(dtpBillDate->date(), QTime(0, 0)), AppClient->UserName,
                                                   header, lines, idx, ok, param, QStringLiteral("USTOGUpdateProductInSto")));
    if (!ok) {
        // When the server refuses, the current bill is reloaded, restoring the header record
        // deleted locally.
        LoadBill(0);
        return false;
    }
    // The deletion is merged into the dataset before a neighbouring bill is loaded.
    CdsMain.mergeChangeLog();
    // The neighbour before it, else the one after it, else a new bill.
    if (LoadBill(1) || LoadBill(2)) return true;
    // With no neighbour left, the form drops the bill index and starts a new bill.
    FBillIdx = -1;
    NewBill();
    return true;
}

void TWarehouseBillForm::DeleteAction() { DeleteBill(); }

// ---------------------------------------------------------------- lines

void TWarehouseBillForm::LineFieldEdited(const QString& field) {
    // Routes the count's counted quantity and the revaluation's new price to their own
    // recalculation. Every other edit goes to the base, with field names compared without regard
    // to case.
    const auto is = [&](const char* f) { return field.compare(QLatin1String(f), Qt::CaseInsensitive) == 0; };
    if (spec_.rule == LineRule::Count && is("ACTUALNUMBER")) {
        RecalcDetailLine(QStringLiteral("Counted"));
    } else if (spec_.rule == LineRule::Revalue && is("AFADJUSTPRICE")) {
        RecalcDetailLine(QStringLiteral("NewCost"));
    } else {
        TGoodsBillForm::LineFieldEdited(field);
    }
}

// Does nothing while loading, on an empty or closed line set, or on a line without goods. Count
// and revaluation lines accept only their own trigger names, which LineFieldEdited passes.
void TWarehouseBillForm::RecalcDetailLine(const QString& field) {
    if (loading || !CdsDetail.active() || CdsDetail.isEmpty()) return;
    if (IsBlankId(CdsDetail, QStringLiteral("GoodID"))) return;
    if (spec_.rule == LineRule::Count) {
        // Other trigger names, such as the "Number" sent by AddPickedGoods, leave a count line
        // untouched.
        if (field != QLatin1String("Counted")) return;
        CountLine c;
        c.account = num(CdsDetail, QStringLiteral("ACCOUNTNUMBER"));
        c.actual = num(CdsDetail, QStringLiteral("ACTUALNUMBER"));
        c.price = num(CdsDetail, QStringLiteral("UNITPRICE"));
        // A refused count brings back the counted quantity before the edit (book + difference). The rule runs
        // before the call: its results are passed by value.
        const bool accepted = RecalcCountLine(c);
        // A refused count writes the old value back to the line and shows the below-zero message;
        // an accepted one stores the difference and amount and updates the totals.
        if (StoreChangeLine(accepted, QStringLiteral("ACTUALNUMBER"), c.account, QStringLiteral("MOREORLESSNUMBER"), c.difference, QStringLiteral("SUMMONEY"),
                            c.amount))
            UpdateTotals();
        else
            TAppClient::ShowMsgBox(S(u"盘点数量不能小于0！"), msgbox::kPromptCaption, 1);
        return;
    }
    if (spec_.rule == LineRule::Revalue) {
        if (field != QLatin1String("NewCost")) return;
        RevalueLine r;
        r.number = num(CdsDetail, QStringLiteral("NUMBER"));
        r.before = num(CdsDetail, QStringLiteral("BEADJUSTPRICE"));
        r.after = num(CdsDetail, QStringLiteral("AFADJUSTPRICE"));
        // A refused price is written back as the old price plus the stored change; the totals are
        // updated either way.
        const bool accepted = RecalcRevalueLine(r);
        StoreChangeLine(accepted, QStringLiteral("AFADJUSTPRICE"), r.before, QStringLiteral("ChangePrice"), r.change, QStringLiteral("SUMONEY"), r.amount);
        UpdateTotals();
        return;
    }

    // Edits to unnamed fields or to UnitNum are ignored. A unit change counts only for multi-unit
    // goods, and under the Stock rule price and discount edits are ignored.
    const std::optional<LineField> named = goodsbill::LineFieldNamed(field);
    if (!named || *named == LineField::UnitNum) return;
    const LineField which = *named;
    if (which == LineField::Unit && !val(CdsDetail, QStringLiteral("isMUnit")).toBool()) return;
    if (spec_.rule == LineRule::Stock && (which == LineField::Price || which == LineField::Agio)) return;
    // Only a unit change reads the rate of the line's new unit; other edits pass no rate.
    const std::optional<double> rate = which == LineField::Unit ? RateOfLineUnit() : std::nullopt;
    // The guard clears loading on every way out of the method, including an exception from a call
    // below.
    loading = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{loading};
    QString message;
    CdsDetail.edit();
    if (spec_.rule == LineRule::Discount) {
        LineFigures f = ReadFigures();
        // A zero rate is taken as 1, so the divisions below cannot divide by zero.
        if (f.unitrate == 0) f.unitrate = 1;
        f.NUMBER = num(CdsDetail, spec_.qtyField);
        // Stock in base units before the edit: NUMBER 6, unitrate 2, MORELESSNUM 4 give (3 + 4) ×
        // 2 = 14. After a change to a unit of rate 7 with numbill 1, the stock left is 14 / 7 − 1
        // = 1.
        const double stockBase = (f.NUMBER / f.unitrate + f.MORELESSNUM) * f.unitrate;
        message = goodsbill::RecalcLine(LinePricing::AfterDiscount, which, f, rate);
        // The Discount rule writes back the figures and the quantity in both qtyField and NUMBER.
        // The after-discount amount is NUMBER × UNITPRICE, and the before amount is numbill ×
        // beunitpricebill, both rounded to money.
        put(CdsDetail, QStringLiteral("unitrate"), Variant(f.unitrate));
        put(CdsDetail, QStringLiteral("numbill"), Variant(f.numbill));
        put(CdsDetail, spec_.qtyField, Variant(f.NUMBER));
        put(CdsDetail, QStringLiteral("NUMBER"), Variant(f.NUMBER));
        put(CdsDetail, QStringLiteral("beunitpricebill"), Variant(f.beunitpricebill));
        put(CdsDetail, QStringLiteral("AGIO"), Variant(f.AGIO));
        put(CdsDetail, QStringLiteral("UNITPRICEBILL"), Variant(f.UNITPRICEBILL));
        put(CdsDetail, QStringLiteral("UNITPRICE"), Variant(f.UNITPRICE));
        put(CdsDetail, QStringLiteral("MORELESSNUM"), Variant(stockBase / f.unitrate - f.numbill));
        put(CdsDetail, kind_.lineAfterField, Variant(roundMoney(f.NUMBER * f.UNITPRICE)));
        put(CdsDetail, spec_.beforeField, Variant(roundMoney(f.numbill * f.beunitpricebill)));
    } else {
        StockLine f;
        // StockLine extends LineFigures; only its base part is filled from the line before the
        // recalculation.
        static_cast<LineFigures&>(f) = ReadFigures();
        message = spec_.rule == LineRule::Priced ? RecalcPricedLine(which, f, rate) : RecalcStockLine(which, f, rate);
        put(CdsDetail, QStringLiteral("unitrate"), Variant(f.unitrate));
        put(CdsDetail, QStringLiteral("numbill"), Variant(f.numbill));
        put(CdsDetail, QStringLiteral("NUMBER"), Variant(f.NUMBER));
        put(CdsDetail, QStringLiteral("beunitpricebill"), Variant(f.beunitpricebill));
        put(CdsDetail, QStringLiteral("UNITPRICE"), Variant(f.UNITPRICE));
        put(CdsDetail, QStringLiteral("UNITPRICEBILL"), Variant(f.UNITPRICEBILL));
        // Only the Stock rule writes back the recalculated stock left; the Priced rule leaves it
        // as it was.
        if (spec_.rule == LineRule::Stock) put(CdsDetail, QStringLiteral("MORELESSNUM"), Variant(f.MORELESSNUM));
        put(CdsDetail, kind_.lineAfterField, Variant(f.amount));
    }
    // After each recalculation the quantity left to process equals the bill quantity.
    put(CdsDetail, QStringLiteral("LEAVENUMbill"), Variant(num(CdsDetail, QStringLiteral("numbill"))));
    CdsDetail.post();
    // The rule's message is shown after the line is posted, so the line keeps its new values.
    if (!message.isEmpty()) TAppClient::ShowMsgBox(message, msgbox::kPromptCaption, 1);
    loading = false;
    UpdateTotals();
}

// For an accepted change, writes the change and amount and leaves the edited field as typed. For a
// refused one, puts the edited field back to base plus the change still stored, leaving the change
// and amount untouched.
bool TWarehouseBillForm::StoreChangeLine(bool accepted, const QString& edited, double base, const QString& change, double changeBy, const QString& amount,
                                         double money) {
    CdsDetail.edit();
    if (accepted) {
        put(CdsDetail, change, Variant(changeBy));
        put(CdsDetail, amount, Variant(money));
    } else {
        put(CdsDetail, edited, Variant(base + num(CdsDetail, change)));
    }
    CdsDetail.post();
    return accepted;
}

// Returns -1 (all warehouses) for a revaluation without per-warehouse costing, so the "no
// warehouse" test (== 0) in CanPickGoods and CanScanBarcode never stops it.
int TWarehouseBillForm::warehouseForPicking() const {
    auto& main = const_cast<TWarehouseBillForm*>(this)->CdsMain;
    // A revaluation without per-warehouse costing revalues the stock of all warehouses.
    if (spec_.rule == LineRule::Revalue && !AppClient->CostPerWarehouse) return -1;
    return intOf(main, kind_.warehouseField);
}

// Picking needs an open, non-empty bill that is neither audited nor void, with both datasets
// writable and a warehouse chosen.
bool TWarehouseBillForm::CanPickGoods() {
    if (!CdsMain.active() || CdsMain.isEmpty()) return false;
    if (val(CdsMain, QStringLiteral("AUDIT")).toBool() || val(CdsMain, QStringLiteral("ISCANCLE")).toBool()) return false;
    if (CdsMain.readOnly() || CdsDetail.readOnly()) return false;
    if (warehouseForPicking() == 0) {
        TAppClient::ShowMsgBox(S(u"请选择仓库！"), kind_.caption, 1);
        return false;
    }
    return true;
}

bool TWarehouseBillForm::CanScanBarcode() {
    // Nothing for an audited or void bill; a bill without warehouse hears it in the box's own words;
    // then the bill must take lines.
    if (!CdsMain.active() || CdsMain.isEmpty()) return false;
    if (val(CdsMain, QStringLiteral("AUDIT")).toBool() || val(CdsMain, QStringLiteral("ISCANCLE")).toBool()) return false;
    // Bills with no barcode text, such as the revaluation, skip the warehouse check.
    if (!spec_.barcodeText.isEmpty() && warehouseForPicking() == 0) {
        TAppClient::ShowMsgBox(spec_.barcodeText, spec_.barcodeCaption.isEmpty() ? kind_.caption : spec_.barcodeCaption, 1);
        return false;
    }
    return !CdsMain.readOnly() && !CdsDetail.readOnly();
}

// Opens the goods finder on warehouseForPicking, clears blank lines, then adds one line for each
// picked record. Goods already on the bill follow the spec's repeat rule, and adding stops when
// the line limit is reached.
void TWarehouseBillForm::AddPickedGoods() {
    if (!CanPickGoods()) return;
    if (LineLimitReached()) return;
    FindGoodsParams.FindGoodsStmIdx = warehouseForPicking();
    ClientDataSet picked;
    picked.setData(goodsbill::RunFindGoods());
    if (!picked.active() || picked.isEmpty()) return;

    RemoveBlankLines();
    const int before = CdsDetail.recordCount();
    lineCounter = before;
    const BulkLines bulk(this, picked.recordCount());
    const bool hadLines = before > 0;
    for (picked.first(); !picked.eof(); picked.next()) {
        const int goods = intOf(picked, QStringLiteral("GOODSIDX"));
        const int cost = intOf(picked, QStringLiteral("COSTCHCKIDX"));
        // locate moves the cursor onto the existing line, so the Raise branch edits that line.
        // Lines added earlier in this loop are searched too.
        const bool onBill = CdsDetail.locate(QStringLiteral("GoodID"), Variant(int32_t(goods)));
        // Separate skips only batch-costed goods already on the bill, since their batches go on
        // their own lines; other goods get a new line each time.
        if (spec_.repeat == RepeatRule::Separate) {
            if (cost == kCostByBatch && onBill) continue;
        } else if (hadLines && cost != kCostByBatch && onBill) {
            if (spec_.repeat == RepeatRule::Raise) {
                CdsDetail.edit();
                put(CdsDetail, QStringLiteral("numbill"), Variant(num(CdsDetail, QStringLiteral("numbill")) + 1));
                CdsDetail.post();
                // loading is cleared just for this recalculation, because RecalcDetailLine returns
                // at once while it is set, and is set again for the rest of the loop.
                loading = false;
                RecalcDetailLine(QStringLiteral("Number"));
                loading = true;
            }
            continue;
        }
        AppendPickedLine(picked, goods, cost);
        double rate = num(picked, QStringLiteral("UnitRate"));
        if (rate == 0) rate = 1;
        const double stock = num(picked, QStringLiteral("NUMBER"));
        // The cost price is used when the finder's result has one, else the unit price, rounded as
        // a price.
        const double price =
            roundPrice(hasField(picked, QStringLiteral("COSTPRICE")) ? num(picked, QStringLiteral("COSTPRICE")) : num(picked, QStringLiteral("UNITPRICE")));
        put(CdsDetail, QStringLiteral("unitrate"), Variant(rate));
        switch (spec_.rule) {
            // A counted line starts equal to the book quantity, so its difference and amount are
            // zero.
            case LineRule::Count:
                put(CdsDetail, QStringLiteral("ACCOUNTNUMBER"), Variant(stock));
                put(CdsDetail, QStringLiteral("ACTUALNUMBER"), Variant(stock));
                put(CdsDetail, QStringLiteral("MOREORLESSNUMBER"), Variant(0.0));
                put(CdsDetail, QStringLiteral("UNITPRICE"), Variant(price));
                put(CdsDetail, QStringLiteral("SUMMONEY"), Variant(0.0));
                break;
            // A revalued line starts with the new price equal to the old one, so its change and
            // amount are zero.
            case LineRule::Revalue:
                put(CdsDetail, QStringLiteral("NUMBER"), Variant(stock));
                put(CdsDetail, QStringLiteral("BEADJUSTPRICE"), Variant(price));
                put(CdsDetail, QStringLiteral("AFADJUSTPRICE"), Variant(price));
                put(CdsDetail, QStringLiteral("ChangePrice"), Variant(0.0));
                put(CdsDetail, QStringLiteral("SUMONEY"), Variant(0.0));
                break;
            default:
                // One bill unit at the goods' cost.
                put(CdsDetail, QStringLiteral("numbill"), Variant(1.0));
                put(CdsDetail, QStringLiteral("LEAVENUMbill"), Variant(1.0));
                put(CdsDetail, QStringLiteral("NUMBER"), Variant(rate));
                put(CdsDetail, spec_.qtyField, Variant(rate));
                put(CdsDetail, QStringLiteral("UNITPRICE"), Variant(roundPrice(price / rate)));
                put(CdsDetail, QStringLiteral("UNITPRICEBILL"), Variant(price));
                put(CdsDetail, QStringLiteral("beunitpricebill"), Variant(price));
                put(CdsDetail, QStringLiteral("AGIO"), Variant(1.0));
                put(CdsDetail, QStringLiteral("MORELESSNUM"), Variant(stock / rate - 1));
                put(CdsDetail, kind_.lineAfterField, Variant(roundMoney(price)));
                put(CdsDetail, spec_.beforeField, Variant(roundMoney(price)));
                break;
        }
        CdsDetail.post();
        StepProgress();
        // The limit is checked after each line, so the last line added may be the one that reaches
        // it.
        if (LineLimitReached()) break;
    }
    loading = false;
    // Focuses the column the user types next on the first new line, found by its serial number
    // before + 1.
    const QString focus = spec_.rule == LineRule::Count     ? QStringLiteral("ACTUALNUMBER")
                          : spec_.rule == LineRule::Revalue ? QStringLiteral("AFADJUSTPRICE")
                                                            : QStringLiteral("numbill");
    if (CdsDetail.locate(QStringLiteral("SNO"), Variant(int32_t(before + 1)))) {
        const int col = model_->columnOfField(focus);
        if (col >= 0) GrdDetail->setCurrentIndex(model_->index(CdsDetail.recNo() - 1, col));
    }
    RefreshUnitPickList();
    UpdateTotals();
}

// Acts only on bills whose batches are not typed, with editable lines and a batch-costed current
// line. It uses the batch editor, a single-batch choice when selectBatchFlag is 0 or more, or else
// a split over several batches.
void TWarehouseBillForm::PickLineBatches() {
    if (kind_.batchTyped || !CdsDetail.active() || CdsDetail.readOnly() || CdsDetail.isEmpty()) return;
    if (intOf(CdsDetail, QStringLiteral("CostID")) != kCostByBatch) return;
    if (spec_.batchEditor)
        EditIncomingBatches();
    else if (spec_.selectBatchFlag >= 0)
        ChooseOneBatch();
    else
        // One bill unit of each batch at the batch's cost; the user sets the quantities.
        SplitOverBatches([this](ClientDataSet& chosen, double rate) {
            const double price = num(chosen, QStringLiteral("StockPrice"));
            put(CdsDetail, QStringLiteral("numbill"), Variant(1.0));
            put(CdsDetail, QStringLiteral("LEAVENUMbill"), Variant(1.0));
            put(CdsDetail, QStringLiteral("NUMBER"), Variant(rate));
            put(CdsDetail, spec_.qtyField, Variant(rate));
            put(CdsDetail, QStringLiteral("UNITPRICE"), Variant(price));
            put(CdsDetail, QStringLiteral("beunitpricebill"), Variant(price * rate));
            // The Discount rule keeps the line's discount. Price 5, rate 10, discount 0.9 give
            // beunitpricebill 50, UNITPRICEBILL 45, UNITPRICE 4.5, amount 45 and before-amount 50.
            const double agio = spec_.rule == LineRule::Discount ? num(CdsDetail, QStringLiteral("AGIO")) : 1.0;
            put(CdsDetail, QStringLiteral("UNITPRICEBILL"), Variant(price * rate * agio));
            if (spec_.rule == LineRule::Discount) put(CdsDetail, QStringLiteral("UNITPRICE"), Variant(price * agio));
            put(CdsDetail, kind_.lineAfterField, Variant(roundMoney(price * rate * agio)));
            put(CdsDetail, spec_.beforeField, Variant(roundMoney(price * rate)));
        });
}

// Returns without change when no batch selector is registered or the user picks no batch (batch ≤
// 0).
void TWarehouseBillForm::ChooseOneBatch() {
    if (!sharedOpeners().selectBatch) return;
    QString code;
    double usable = 0, price = 0;
    // A revaluation without per-warehouse costing asks for batches with warehouse 0, while picking
    // goods uses -1.
    const int stm = spec_.rule == LineRule::Revalue && !AppClient->CostPerWarehouse ? 0 : intOf(CdsMain, kind_.warehouseField);
    const int batch = sharedOpeners().selectBatch(stm, intOf(CdsDetail, QStringLiteral("GoodID")), code, usable, price, spec_.selectBatchFlag);
    if (batch <= 0) return;
    loading = true;
    CdsDetail.edit();
    put(CdsDetail, QStringLiteral("Batch"), Variant(code));
    put(CdsDetail, QStringLiteral("BatchID"), Variant(int32_t(batch)));
    switch (spec_.rule) {
        case LineRule::Count:
            // The batch's own book quantity and cost: counted equal to it until the user types otherwise.
            put(CdsDetail, QStringLiteral("UNITPRICE"), Variant(price));
            put(CdsDetail, QStringLiteral("ACCOUNTNUMBER"), Variant(usable));
            put(CdsDetail, QStringLiteral("ACTUALNUMBER"), Variant(usable));
            put(CdsDetail, QStringLiteral("MOREORLESSNUMBER"), Variant(0.0));
            put(CdsDetail, QStringLiteral("SUMMONEY"), Variant(0.0));
            break;
        case LineRule::Revalue: {
            // Passing the cost through 12-decimal text drops the digits past the twelfth decimal
            // place before it is stored.
            const double p = QString::number(price, 'f', 12).toDouble();
            put(CdsDetail, QStringLiteral("BEADJUSTPRICE"), Variant(p));
            put(CdsDetail, QStringLiteral("AFADJUSTPRICE"), Variant(p));
            put(CdsDetail, QStringLiteral("ChangePrice"), Variant(0.0));
            put(CdsDetail, QStringLiteral("NUMBER"), Variant(usable));
            put(CdsDetail, QStringLiteral("SUMONEY"), Variant(0.0));
            break;
        }
        default: {
            double rate = num(CdsDetail, QStringLiteral("unitrate"));
            if (rate == 0) rate = 1;
            put(CdsDetail, QStringLiteral("UNITPRICE"), Variant(price));
            put(CdsDetail, QStringLiteral("UNITPRICEBILL"), Variant(price * rate));
            put(CdsDetail, QStringLiteral("beunitpricebill"), Variant(price * rate));
            // The stock left is in bill units: 30 usable base units at rate 12 with numbill 2
            // leave 0.5.
            put(CdsDetail, QStringLiteral("MORELESSNUM"), Variant(usable / rate - num(CdsDetail, QStringLiteral("numbill"))));
            put(CdsDetail, kind_.lineAfterField, Variant(roundMoney(price * rate * num(CdsDetail, QStringLiteral("numbill")))));
            break;
        }
    }
    CdsDetail.post();
    loading = false;
    UpdateTotals();
}

// ---------------------------------------------------------------- grid

void TWarehouseBillForm::ApplyBillStyle() {
    // The discount-style bills keep the base's style; the others show one amount.
    if (spec_.discountStyle) {
        TGoodsBillForm::ApplyBillStyle();
        return;
    }
    // One amount: the lines' total beside its label, shown with the price flag.
    lblTotalBefore->setVisible(false);
    edtTotalBefore->setVisible(false);
    lblTotalAfter->setText(spec_.amountLabel);
    lblTotalAfter->setVisible(priceFlag);
    edtTotalAfter->setVisible(priceFlag);
    // Only the discount style has a discount; the receipt's typed bill-unit price shows with the price flag.
    GrdDetail->setColumnVisible(QStringLiteral("AGIO"), false);
    // The typed bill-unit price shows only for the Priced rule, and only with the price flag.
    GrdDetail->setColumnVisible(QStringLiteral("beunitpricebill"), spec_.rule == LineRule::Priced && priceFlag);
    // The revaluation keeps the base's visibility for its price and amount columns.
    if (spec_.rule != LineRule::Revalue) {
        GrdDetail->setColumnVisible(kind_.lineAfterField, priceFlag);
        GrdDetail->setColumnVisible(QStringLiteral("UNITPRICEBILL"), priceFlag && spec_.rule != LineRule::Count);
        GrdDetail->setColumnVisible(QStringLiteral("UNITPRICE"), priceFlag);
    }
}

void TWarehouseBillForm::SetupDetailGrid() {
    TGoodsBillForm::SetupDetailGrid();
    // The amount, the stock left and the bill-unit price are computed, so they are read-only under
    // every rule; each rule adds its own computed columns.
    QStringList readOnly{kind_.lineAfterField, QStringLiteral("MORELESSNUM"), QStringLiteral("UNITPRICEBILL")};
    switch (spec_.rule) {
        case LineRule::Count:
            readOnly << QStringLiteral("UNITPRICE") << QStringLiteral("ACCOUNTNUMBER") << QStringLiteral("MOREORLESSNUMBER");
            GrdDetail->setColumnTitle(QStringLiteral("ACCOUNTNUMBER"), S(u"帐面数量"));
            // The book quantity shows with two decimals ("0.00"), the other quantities as stored.
            if (auto book = GrdDetail->column(QStringLiteral("ACCOUNTNUMBER"))) {
                book->decimals = 2;
                GrdDetail->setColumn(*book);
            }
            break;
        case LineRule::Revalue:
            readOnly << QStringLiteral("BEADJUSTPRICE") << QStringLiteral("NUMBER") << QStringLiteral("ChangePrice");
            break;
        case LineRule::Stock:
            // Under the Stock rule the unit price also comes from the bill-unit price and is not
            // typed.
            readOnly << QStringLiteral("UNITPRICE");
            break;
        default:
            break;
    }
    for (const QString& c : readOnly) GrdDetail->setColumnReadOnly(c, true);
    // A negative stockLeftDecimals keeps the column's own decimals.
    if (auto left = GrdDetail->column(QStringLiteral("MORELESSNUM")); left && spec_.stockLeftDecimals >= 0) {
        left->decimals = spec_.stockLeftDecimals;
        GrdDetail->setColumn(*left);
    }
}

// ---------------------------------------------------------------- copy

void TWarehouseBillForm::CopyHeader(ClientDataSet& source) {
    // After the base copy, the warehouse names are looked up again by ID, trimmed. A missing ID (≤
    // 0), a failed query or no matching row gives an empty name.
    TGoodsBillForm::CopyHeader(source);
    const auto nameOf = [](int stm) {
        Variant d;
        if (stm <= 0 || !QueryAccountSQL(QStringLiteral("SELECT STMNAM FROM DEIM_STM WHERE IDX = %1").arg(stm), d) || !d.packet() || d.packet()->rows.empty())
            return QString();
        return d.packet()->rows.front().front().toString().trimmed();
    };
    CdsMain.edit();
    put(CdsMain, kind_.warehouseNameField, Variant(nameOf(intOf(CdsMain, kind_.warehouseField))));
    if (!spec_.inWarehouseField.isEmpty()) put(CdsMain, spec_.inWarehouseNameField, Variant(nameOf(intOf(CdsMain, spec_.inWarehouseField))));
    CdsMain.post();
}

// Appends the copied lines after the existing ones, numbering on from the current count. Each
// copied line gets a negative IDX, and the source's IDX and header link are not copied. The cost
// method, multi-unit flag and stock come from the copy query's current values.
void TWarehouseBillForm::CopyLinesFrom(const Variant& lines) {
    ClientDataSet rows;
    rows.setData(lines);
    if (!rows.active()) return;
    const QVector<FieldDef> target = CdsDetail.fields();
    int n = CdsDetail.recordCount();
    loading = true;
    for (rows.first(); !rows.eof(); rows.next()) {
        CdsDetail.append();
        ++n;
        for (const FieldDef& f : target) {
            if (f.name.compare(QLatin1String("IDX"), Qt::CaseInsensitive) == 0 || f.name.compare(QLatin1String("MAINTABLEIDX"), Qt::CaseInsensitive) == 0 ||
                !hasField(rows, f.name))
                continue;
            put(CdsDetail, f.name, val(rows, f.name));
        }
        put(CdsDetail, QStringLiteral("SNO"), Variant(int32_t(n)));
        put(CdsDetail, QStringLiteral("IDX"), Variant(int32_t(-n)));
        put(CdsDetail, QStringLiteral("CostID"), val(rows, QStringLiteral("CURCOSTID")));
        put(CdsDetail, QStringLiteral("isMUnit"), val(rows, QStringLiteral("CURMUNIT")));
        const double stock = num(rows, QStringLiteral("CURSTOCK"));
        // Lines with a batch keep the copied figures; only lines without a batch are recomputed
        // from today's stock.
        const bool batch = intOf(rows, QStringLiteral("BatchID")) > 0;
        double rate = num(rows, QStringLiteral("unitrate"));
        if (rate == 0) rate = 1;
        if (spec_.rule == LineRule::Count && !batch) {
            // The count compares with the book quantity of today.
            CountLine c;
            c.account = stock;
            c.actual = num(rows, QStringLiteral("ACTUALNUMBER"));
            c.price = num(rows, QStringLiteral("UNITPRICE"));
            // The accepted result is ignored; the recomputed figures are stored either way.
            RecalcCountLine(c);
            put(CdsDetail, QStringLiteral("ACCOUNTNUMBER"), Variant(c.account));
            put(CdsDetail, QStringLiteral("MOREORLESSNUMBER"), Variant(c.difference));
            put(CdsDetail, QStringLiteral("SUMMONEY"), Variant(c.amount));
        } else if ((spec_.rule == LineRule::Stock || spec_.rule == LineRule::Discount) && !batch) {
            // Example: today's stock 20 base units, rate 4 and numbill 3 give 20 / 4 − 3 = 2 bill
            // units left.
            put(CdsDetail, QStringLiteral("MORELESSNUM"), Variant(stock / rate - num(rows, QStringLiteral("numbill"))));
        }
        CdsDetail.post();
    }
    loading = false;
    // Leaves the cursor on the first line.
    CdsDetail.first();
}

// ---------------------------------------------------------------- openers

QWidget* ShowWarehouseBill(int billType, bool openExisting, int billIdx) {
    // Returns nullptr for a bill type without a spec. The factory captures a pointer into the
    // static spec table, which stays valid, and the picker settings key is set after the window
    // opens.
    const WarehouseBillSpec* spec = WarehouseBillSpecOf(billType);
    if (!spec) return nullptr;
    QWidget* w = goodsbill::OpenGoodsBill(billType, openExisting, billIdx, [spec] { return new TWarehouseBillForm(*spec); });
    if (AppClient) AppClient->TableFlag = goodsbill::PickerSettingsKey(billType);
    return w;
}

// The same as ShowWarehouseBill, but opens a copy of the source bill, whose header and lines go
// through CopyHeader and CopyLinesFrom.
QWidget* CopyWarehouseBill(int billType, int sourceIdx) {
    const WarehouseBillSpec* spec = WarehouseBillSpecOf(billType);
    if (!spec) return nullptr;
    QWidget* w = goodsbill::CopyGoodsBill(billType, sourceIdx, [spec] { return new TWarehouseBillForm(*spec); });
    if (AppClient) AppClient->TableFlag = goodsbill::PickerSettingsKey(billType);
    return w;
}

}  // namespace belq::warehouse
