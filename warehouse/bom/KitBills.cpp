/*
 * Builds the assembly and disassembly bills on the shared warehouse bill form, with a finished
 * good, its quantity and amount in the header and component lines below. kitSpec builds one spec
 * per kind once, and specOf chooses it by bill type. The form replaces the save, void and export
 * handlers and fills its lines from a BOM chosen with SelectZuChaiGood. It keeps line amounts,
 * shortages and the header cost in step through kit::recalcLine, kit::rescale and
 * kit::assemblyCost. While lines are written in bulk, `loading` holds back line recalculation and
 * totals, and baseNum keeps the BOM quantity that header quantity changes are scaled from.
 */
#include "KitBills.h"

#include "Bom.h"

#include "AppClient.h"
#include "AppClientIntf.h"
#include "BillCatalogue.h"
#include "BillHelpers.h"
#include "DBGrid.h"
#include "GridExport.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "Rights.h"
#include "Rounding.h"
#include "SharedRoutines.h"
#include "SmallDialogs.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include <algorithm>

namespace belq::warehouse {

namespace {

// Converts the UTF-16 literals used for the bill's texts.
QString utf16(const char16_t* s) { return QString::fromUtf16(s); }
const QString kKitInfo = QStringLiteral("提示信息");

const QString kNum = QStringLiteral("NUM");
const QString kGoods = QStringLiteral("GOODIDX");

// A copy takes the finished good, its quantity and amount, the warehouses and the staff, and the
// source's components.
const goodsbill::BillCopy kKitCopy{
    .fields = {QStringLiteral("GOODIDX"),      QStringLiteral("GOODNAME"),  QStringLiteral("GOODCODE"),   QStringLiteral("GOODSPEC"),
               QStringLiteral("GOODUNIT"),     QStringLiteral("NUM"),       QStringLiteral("UPRICE"),     QStringLiteral("SUMMONEY"),
               QStringLiteral("CostCheckIdx"), QStringLiteral("BATCHCODE"), QStringLiteral("INPRICEIDX"), QStringLiteral("STMIDX"),
               QStringLiteral("OUTSTMIDX"),    QStringLiteral("INSTMIDX"),  QStringLiteral("OutSTMNAME"), QStringLiteral("InSTMNAME"),
               QStringLiteral("WORKSHOPIDX"),  QStringLiteral("DepartID"),  QStringLiteral("OperID"),     QStringLiteral("REMARK")},
};

WarehouseBillSpec kitSpec(bool assembly) {
    WarehouseBillSpec s;
    goodsbill::GoodsBillKind& k = s.kind;
    // Type 208 is read for the assembly and 209 for the disassembly.
    const bills::BillKind& row = bills::billKindOf(assembly ? 208 : 209);
    // The catalogue's part: the bill's first warehouse is where stock leaves, the second where it enters.
    bills::fillGoodsKind(k, row.type);
    k.warehouseNameField = QStringLiteral("OutSTMNAME");
    k.lineAfterField = QStringLiteral("SUMMONEY");
    k.totalAfterField = QStringLiteral("SUMMONEY");
    k.totalQtySource = kNum;
    k.saveIntArg = 0;
    k.copy = kKitCopy;
    // The assembly's grid appends nothing on a click; the disassembly's appends the first line.
    k.clickAppend = assembly ? goodsbill::ClickAppend::Never : goodsbill::ClickAppend::WhenEmpty;
    s.className = assembly ? QStringLiteral("TFRM_ZuZhuang") : QStringLiteral("TFRM_chaixie");
    s.opener = bills::text(row.opener);
    s.rule = LineRule::Priced;
    s.qtyField = kNum;
    s.warehouseLabel = utf16(u"出　　库");
    s.inWarehouseField = bills::text(row.whIn);
    s.inWarehouseNameField = QStringLiteral("InSTMNAME");
    s.workshop = true;
    s.workshopListArg = -1;
    s.myNumber = false;
    s.exportable = true;
    s.selectBatchFlag = 0;
    s.lineStockFollowsWarehouse = false;
    const QString cap = k.caption;
    // The date check has no text or caption of its own. The others give their message and caption.
    s.checks = {{Check::BillDate, {}, {}},
                {Check::Warehouse, utf16(u"请选择仓库！"), cap},
                {Check::Lines, utf16(u"货品信息不能为空!"), kKitInfo},
                {Check::Department, utf16(u"部门信息不能为空!"), kKitInfo},
                {Check::Operator, utf16(u"业务员信息不能为空!"), kKitInfo}};
    return s;
}

const WarehouseBillSpec& specOf(int billType) {
    // Both specs are built on the first call and kept for the rest of the run. Type 208 gives the
    // assembly; any other type gives the disassembly.
    static const WarehouseBillSpec assembly = kitSpec(true), disassembly = kitSpec(false);
    return billType == 208 ? assembly : disassembly;
}

}  // namespace

TKitBillForm::TKitBillForm(const WarehouseBillSpec& spec, kit::Kind kitKind, QWidget* parent) : TWarehouseBillForm(spec, parent), kitKind_(kitKind) {
    const bool assembly = kitKind == kit::Kind::Assembly;
    // The base names the second warehouse after a transfer; here it is the receiving one.
    for (int i = 0; i < headerGrid_->count(); ++i)
        if (auto* l = qobject_cast<QLabel*>(headerGrid_->itemAt(i)->widget()); l && l->text() == utf16(u"调入仓库")) l->setText(utf16(u"入　　库"));
    // The finished good is not typed in; it comes from a BOM through PickBOM.
    edtGood = addPicker(assembly ? utf16(u"组装货品") : utf16(u"拆卸货品"), QStringLiteral("GOODNAME"), [this] { PickBOM(); });
    edtNum = addEdit(assembly ? utf16(u"组装数量") : utf16(u"拆卸数量"), kNum);
    edtAmount = addEdit(utf16(u"金    额"), QStringLiteral("SUMMONEY"), assembly);
    edtBatch = addEdit(utf16(u"批    号"), QStringLiteral("BATCHCODE"));

    // The save choice says both outcomes under the bill's caption with "！"; a save followed by the
    // audit asks nothing in between.
    acts.actSaveData->disconnect(this);
    connect(acts.actSaveData, &QAction::triggered, this, [this] {
        runGuarded([&] {
            // The choice dialog gives 1 for save and 2 for save then audit; any other value does
            // nothing.
            switch (ShowSetDialog()) {
                case 1:
                    // The flag is reset first, so only a refusal by a check in this save hides the
                    // generic failure message.
                    refusedByCheck_ = false;
                    if (SaveBill()) {
                        // After a save the bill is reloaded before the success message is shown.
                        LoadBill(0);
                        TAppClient::ShowMsgBox(utf16(u"保存成功！"), kitKind_ == kit::Kind::Assembly ? utf16(u"组装单！") : utf16(u"拆卸单！"), 0);
                    } else if (!refusedByCheck_) {
                        // A refusal by a check is one message, its own.
                        TAppClient::ShowMsgBox(utf16(u"保存失败！"), kitKind_ == kit::Kind::Assembly ? utf16(u"组装单！") : utf16(u"拆卸单！"), 0);
                    }
                    break;
                case 2:
                    // The audit runs only when the save succeeded, and neither step shows a
                    // message here.
                    if (SaveBill()) AuditAction();
                    break;
                default:
                    break;
            }
        });
    });
    // Voiding an audited bill is refused with its own notice.
    acts.actCancleData->disconnect(this);
    connect(acts.actCancleData, &QAction::triggered, this, [this] {
        runGuarded([&] {
            // Voiding requires the cancel right and runs only on a bill that is not audited.
            if (!CheckRight(rightsMask, kRightCancle)) return;
            if (val(CdsMain, QStringLiteral("AUDIT")).toBool()) {
                TAppClient::ShowMsgBox(utf16(u"此单已审核！"), kind_.caption, 1);
                return;
            }
            VoidAction();
        });
    });
    // The lines go to the sheet "货品库存信息", without a right check.
    actExport->disconnect(this);
    connect(actExport, &QAction::triggered, this, [this] {
        runGuarded([&] {
            if (CdsDetail.active() && !CdsDetail.isEmpty()) xls::SaveGridToExcel(*GrdDetail, utf16(u".xls|*.xls"), utf16(u"货品库存信息"));
        });
    });
}

// The finished good is kept in STMIDX. For the parts, the assembly uses OUTSTMIDX and the
// disassembly uses INSTMIDX; FillFromBom passes both warehouses to the BOM query.
QString TKitBillForm::goodsWarehouseField() const { return QStringLiteral("STMIDX"); }
QString TKitBillForm::partsWarehouseField() const { return kitKind_ == kit::Kind::Assembly ? QStringLiteral("OUTSTMIDX") : QStringLiteral("INSTMIDX"); }

// A loaded bill's quantity becomes the base, so later header quantity changes rescale from it.
void TKitBillForm::AfterBillLoaded() { baseNum = num(CdsMain, kNum); }

// The header batch is typed only for a batch-costed finished good, while the bill can be saved.
void TKitBillForm::ApplyStateExtras(const goodsbill::BillStateView& view) {
    TWarehouseBillForm::ApplyStateExtras(view);
    const bool open = CdsMain.active() && !CdsMain.isEmpty();
    // The batch can be typed only while the bill can be saved, a head exists and its CostCheckIdx
    // is 10003.
    edtBatch->setReadOnly(!view.save || !open || intOf(CdsMain, QStringLiteral("CostCheckIdx")) != 10003);
}

void TKitBillForm::PickBOM() {
    if (!CdsMain.active() || CdsMain.readOnly() || CdsMain.isEmpty()) return;
    // The assembly needs its outgoing warehouse before a BOM is picked.
    if (kitKind_ == kit::Kind::Assembly && intOf(CdsMain, QStringLiteral("OUTSTMIDX")) <= 0) {
        TAppClient::ShowMsgBox(utf16(u"请选择出库仓库！"), kind_.caption, 1);
        return;
    }
    double bomNum = 0;
    const int goods = SelectZuChaiGood(bomNum);
    // 0 means the picker was closed without a choice.
    if (goods == 0) return;
    // When filling fails, the focus stays where it was.
    if (!FillFromBom(goods)) return;
    // What is typed next is the quantity of finished goods (the BOM's quantity, selected whole), not a
    // key for the header control the user last left.
    edtNum->setFocus(Qt::OtherFocusReason);
    edtNum->selectAll();
}

void TKitBillForm::appendPart(ClientDataSet& row, const QString& idxField, double qty, bool intoCurrent) {
    // intoCurrent fills the current line and numbers it by its record number only when SNO is not
    // yet positive. Otherwise a line is appended with SNO one above the record count.
    if (intoCurrent) {
        CdsDetail.edit();
        if (intOf(CdsDetail, QStringLiteral("SNO")) <= 0) put(CdsDetail, QStringLiteral("SNO"), Variant(int32_t(CdsDetail.recNo())));
    } else {
        CdsDetail.append();
        put(CdsDetail, QStringLiteral("SNO"), Variant(int32_t(CdsDetail.recordCount() + 1)));
    }
    // Each line gets a new negative IDX from lineCounter: -1, -2, and so on.
    put(CdsDetail, QStringLiteral("IDX"), Variant(int32_t(-(++lineCounter))));
    put(CdsDetail, kGoods, Variant(int32_t(intOf(row, idxField))));
    put(CdsDetail, QStringLiteral("GoodID"), Variant(int32_t(intOf(row, idxField))));
    put(CdsDetail, QStringLiteral("GOODCODE"), Variant(text(row, QStringLiteral("GOODCODE"))));
    put(CdsDetail, QStringLiteral("GOODNAME"), Variant(text(row, QStringLiteral("GOODNAME"))));
    put(CdsDetail, QStringLiteral("GoodSpec"), Variant(text(row, QStringLiteral("GOODSPEC"))));
    // BOM part rows and goods-picker rows name the unit, the cost method and the stock
    // differently, so each of these fields is read from whichever name the row has.
    const QString unit = hasField(row, QStringLiteral("UnitName")) ? text(row, QStringLiteral("UnitName")) : text(row, QStringLiteral("GOODUNIT"));
    put(CdsDetail, QStringLiteral("GOODUNIT"), Variant(unit));
    const QString cost = hasField(row, QStringLiteral("CostCheckIDX")) ? QStringLiteral("CostCheckIDX") : QStringLiteral("COSTCHCKIDX");
    put(CdsDetail, QStringLiteral("CostCheckIdx"), Variant(int32_t(intOf(row, cost))));
    put(CdsDetail, QStringLiteral("INPRICEIDX"), Variant(int32_t(0)));
    const QString stock = hasField(row, QStringLiteral("StorageNum")) ? QStringLiteral("StorageNum") : QStringLiteral("NUMBER");
    put(CdsDetail, QStringLiteral("KUCUNNUM"), Variant(num(row, stock)));
    // The cost price is rounded by roundPrice before it becomes the line's unit price.
    put(CdsDetail, QStringLiteral("UPRICE"), Variant(roundPrice(num(row, QStringLiteral("CostPrice")))));
    for (const char* z : {"zidingyi1", "zidingyi2", "zidingyi3"}) put(CdsDetail, QString::fromLatin1(z), Variant(text(row, QString::fromLatin1(z))));
    put(CdsDetail, kNum, Variant(qty));
    // The recalculation needs the quantity written just above, and the post comes after it, so the
    // line is stored once with its amount.
    recalcCurrentLine();
    CdsDetail.post();
}

bool TKitBillForm::FillFromBom(int goodsIdx) {
    // Requires an open, writable head with at least one record and writable lines.
    if (!CdsMain.active() || CdsMain.readOnly() || CdsMain.isEmpty() || CdsDetail.readOnly()) return false;
    Variant head, parts;
    // Fetched before anything is touched: a failed read keeps the lines on screen.
    if (!FetchBOMGoods(intOf(CdsMain, goodsWarehouseField()), intOf(CdsMain, partsWarehouseField()), goodsIdx, head, parts)) return false;
    ClientDataSet h, p;
    h.setData(head);
    p.setData(parts);
    // A BOM with no head leaves the bill untouched.
    if (h.isEmpty()) return false;
    // Rebuilding the lines with `loading` set keeps RecalcDetailLine and UpdateTotals from running
    // on each half-built line.
    loading = true;
    RemoveAllLines();
    CdsMain.edit();
    put(CdsMain, kGoods, Variant(int32_t(intOf(h, QStringLiteral("GoodIDX")))));
    put(CdsMain, QStringLiteral("GOODNAME"), Variant(text(h, QStringLiteral("GoodName"))));
    put(CdsMain, QStringLiteral("GOODCODE"), Variant(text(h, QStringLiteral("GoodCode"))));
    put(CdsMain, QStringLiteral("GOODSPEC"), Variant(text(h, QStringLiteral("GoodSpec"))));
    put(CdsMain, QStringLiteral("GOODUNIT"), Variant(text(h, QStringLiteral("UnitName"))));
    put(CdsMain, QStringLiteral("CostCheckIdx"), Variant(int32_t(intOf(h, QStringLiteral("CostCheckIDX")))));
    // The BOM's quantity becomes the base that later header quantity changes are scaled from.
    baseNum = num(h, kNum);
    put(CdsMain, kNum, Variant(baseNum));
    if (kitKind_ == kit::Kind::Disassembly) {
        // The goods taken apart leave at their cost; the user may split it over the parts.
        const double price = num(h, QStringLiteral("CostPrice"));
        put(CdsMain, QStringLiteral("UPRICE"), Variant(price));
        // Example: a CostPrice of 12.5 and a BOM quantity of 2 give an amount of 25.
        put(CdsMain, QStringLiteral("SUMMONEY"), Variant(price * baseNum));
    }
    CdsMain.post();
    // Each component takes the quantity the BOM gives it for baseNum finished goods.
    for (p.first(); !p.eof(); p.next()) appendPart(p, QStringLiteral("IDX"), num(p, kNum));
    loading = false;
    CdsDetail.first();
    // Totals are brought up to date once, after `loading` is cleared.
    UpdateTotals();
    RefreshHeaderControls();
    ShowBillState();
    return true;
}

void TKitBillForm::recalcCurrentLine() {
    // The line's quantity, price and stock go to kit::recalcLine, which derives the amount and,
    // for the assembly, the shortage and the quantity left.
    kit::Line l;
    l.num = num(CdsDetail, kNum);
    l.price = num(CdsDetail, QStringLiteral("UPRICE"));
    l.stock = num(CdsDetail, QStringLiteral("KUCUNNUM"));
    kit::recalcLine(l, kitKind_);
    // The line is left in edit mode; callers post it.
    CdsDetail.edit();
    put(CdsDetail, QStringLiteral("SUMMONEY"), Variant(l.amount));
    if (kitKind_ == kit::Kind::Assembly) {
        put(CdsDetail, QStringLiteral("QUENUM"), Variant(l.shortage));
        put(CdsDetail, QStringLiteral("SHENGNUM"), Variant(l.left));
    }
}

void TKitBillForm::RecalcDetailLine(const QString& field) {
    // Ignored while loading, without lines, or on read-only lines.
    if (loading || !CdsDetail.active() || CdsDetail.isEmpty() || CdsDetail.readOnly()) return;
    const bool price = kitKind_ == kit::Kind::Disassembly && field.compare(QStringLiteral("UPRICE"), Qt::CaseInsensitive) == 0;
    // Only the quantity, a field named "Number", or the disassembly's unit price trigger a
    // recalculation.
    if (field.compare(kNum, Qt::CaseInsensitive) != 0 && field != QLatin1String("Number") && !price) return;
    recalcCurrentLine();
    CdsDetail.post();
}

void TKitBillForm::LineFieldEdited(const QString& field) {
    if (field.compare(kNum, Qt::CaseInsensitive) == 0 || field.compare(QStringLiteral("UPRICE"), Qt::CaseInsensitive) == 0) RecalcDetailLine(field);
    // Totals are updated after every line edit, whether or not the line was recalculated.
    UpdateTotals();
}

void TKitBillForm::HeaderFieldChanged(const QString& field) {
    if (field.compare(kNum, Qt::CaseInsensitive) == 0) {
        // Without writable lines a quantity change is not scaled at all.
        if (!CdsDetail.active() || CdsDetail.readOnly()) return;
        std::vector<kit::Line> lines;
        for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next()) {
            kit::Line l;
            l.num = num(CdsDetail, kNum);
            l.price = num(CdsDetail, QStringLiteral("UPRICE"));
            l.stock = num(CdsDetail, QStringLiteral("KUCUNNUM"));
            lines.push_back(l);
        }
        // kit::rescale turns the change from baseNum to the new header quantity into line
        // quantities and amounts, and returns the quantity the header keeps.
        const kit::Rescale r = kit::rescale(baseNum, num(CdsMain, kNum), lines, kitKind_);
        CdsMain.edit();
        put(CdsMain, kNum, Variant(r.num));
        // The disassembly's header amount follows the kept quantity only when the lines changed.
        if (kitKind_ == kit::Kind::Disassembly && r.linesChanged)
            put(CdsMain, QStringLiteral("SUMMONEY"), Variant(r.num * num(CdsMain, QStringLiteral("UPRICE"))));
        CdsMain.post();
        if (r.linesChanged) {
            // The lines are rewritten in their original order, and `loading` keeps each write from
            // recalculating.
            loading = true;
            size_t i = 0;
            for (CdsDetail.first(); !CdsDetail.eof() && i < lines.size(); CdsDetail.next(), ++i) {
                CdsDetail.edit();
                put(CdsDetail, kNum, Variant(lines[i].num));
                put(CdsDetail, QStringLiteral("SUMMONEY"), Variant(lines[i].amount));
                if (kitKind_ == kit::Kind::Assembly) {
                    put(CdsDetail, QStringLiteral("QUENUM"), Variant(lines[i].shortage));
                    put(CdsDetail, QStringLiteral("SHENGNUM"), Variant(lines[i].left));
                }
                CdsDetail.post();
            }
            loading = false;
            CdsDetail.first();
        }
        UpdateTotals();
        return;
    }
    // The disassembly's amount taken apart follows its unit cost.
    if (kitKind_ == kit::Kind::Disassembly && field.compare(QStringLiteral("UPRICE"), Qt::CaseInsensitive) == 0) {
        // A pending line edit is posted before the header goes into edit mode.
        CdsDetail.checkBrowseMode();
        CdsMain.edit();
        put(CdsMain, QStringLiteral("SUMMONEY"), Variant(num(CdsMain, kNum) * num(CdsMain, QStringLiteral("UPRICE"))));
        CdsMain.post();
        return;
    }
    // A new outgoing warehouse of the assembly takes the lines with it.
    if (kitKind_ == kit::Kind::Assembly && field.compare(QStringLiteral("OUTSTMIDX"), Qt::CaseInsensitive) == 0 && CdsDetail.active() &&
        !CdsDetail.readOnly() && !CdsDetail.isEmpty()) {
        loading = true;
        RemoveAllLines();
        loading = false;
        UpdateTotals();
    }
}

void TKitBillForm::UpdateTotals() {
    if (loading || !CdsMain.active() || CdsMain.isEmpty() || CdsMain.readOnly() || !CdsDetail.active()) return;
    const double sum = LineSum(QStringLiteral("SUMMONEY"));
    if (kitKind_ == kit::Kind::Assembly) {
        // The lines' total goes to kit::assemblyCost as a single line, together with the header
        // quantity.
        std::vector<kit::Line> lines(1);
        lines[0].amount = sum;
        const kit::Cost c = kit::assemblyCost(lines, num(CdsMain, kNum));
        // The header is written only when the amount or the unit price differs, so an unchanged
        // total causes no new edit.
        if (num(CdsMain, QStringLiteral("SUMMONEY")) != c.amount || num(CdsMain, QStringLiteral("UPRICE")) != c.unitPrice) {
            CdsMain.edit();
            put(CdsMain, QStringLiteral("SUMMONEY"), Variant(c.amount));
            // The unit price is written only while the quantity is positive.
            if (num(CdsMain, kNum) > 0) put(CdsMain, QStringLiteral("UPRICE"), Variant(c.unitPrice));
            CdsMain.post();
        }
    }
    if (edtTotalNum) edtTotalNum->setText(FloatToText(CdsDetail.sum(kNum)));
    if (edtTotalAfter) edtTotalAfter->setText(NumberText(sum, 2));
}

void TKitBillForm::AddPickedGoods() {
    if (!CanPickGoods()) return;
    const bool audited = val(CdsMain, QStringLiteral("AUDIT")).toBool();
    const bool voided = val(CdsMain, QStringLiteral("ISCANCLE")).toBool();
    // An audited or voided bill, or a read-only set, takes no picked goods.
    if (audited || voided || CdsMain.readOnly() || CdsDetail.readOnly()) return;
    const int stm = intOf(CdsMain, partsWarehouseField());
    if (kitKind_ == kit::Kind::Assembly && stm <= 0) {
        TAppClient::ShowMsgBox(utf16(u"请选择仓库！"), kKitInfo, 1);
        return;
    }
    // The goods picker is limited to the parts warehouse.
    FindGoodsParams.FindGoodsStmIdx = stm;
    ClientDataSet picked;
    picked.setData(goodsbill::RunFindGoods());
    if (!picked.active() || picked.isEmpty()) return;
    const int finished = intOf(CdsMain, kGoods);
    // New lines are numbered on from the lines there are (and from any number given before).
    lineCounter = std::max(lineCounter, CdsDetail.recordCount());
    const int goodsColumn = CdsDetail.fieldIndex(kGoods);
    const auto onBill = [&](int goods) {
        for (int r = 0; r < CdsDetail.recordCount(); ++r)
            if (CdsDetail.valueAt(r, goodsColumn).toInt() == goods) return true;
        return false;
    };
    for (picked.first(); !picked.eof(); picked.next()) {
        const int goods = intOf(picked, QStringLiteral("GOODSIDX"));
        // The finished good itself is never added as a component.
        if (goods == finished) continue;
        // Goods already on the bill are skipped unless their COSTCHCKIDX is 10003; those may be
        // added again.
        if (intOf(picked, QStringLiteral("COSTCHCKIDX")) != 10003 && onBill(goods)) continue;
        // The current line takes the goods while it has none (the empty line the user stands on).
        appendPart(picked, QStringLiteral("GOODSIDX"), 1, !CdsDetail.isEmpty() && intOf(CdsDetail, kGoods) <= 0);
    }
    CdsDetail.first();
    UpdateTotals();
    // The quantity of the first line is typed next.
    if (const int col = model_->columnOfField(kNum); col >= 0 && !CdsDetail.isEmpty()) {
        // recNo is 1-based, so after first() this selects the first line's quantity cell.
        GrdDetail->setCurrentIndex(model_->index(CdsDetail.recNo() - 1, col));
        GrdDetail->setFocus();
    }
}

bool TKitBillForm::ValidateBill() {
    // Pending edits are posted first, so the checks read stored values.
    CdsMain.checkBrowseMode();
    CdsDetail.checkBrowseMode();
    // A refusal by the right or date check does not set refusedByCheck_, so the save handler still
    // shows its failure message after it.
    if (!CheckRight(rightsMask, kRightAdd)) return false;
    if (!ValidateBillDate(val(CdsMain, QStringLiteral("BILLDATE")).toDateTime().toQDateTime())) return false;
    if (!CdsMain.active() || !CdsDetail.active() || CdsMain.readOnly() || CdsDetail.readOnly()) return false;
    // Each later refusal shows its own message and marks the failure, so the save handler adds
    // nothing.
    const auto refuse = [this](const QString& text, const QString& caption, int kind = 1) {
        refusedByCheck_ = true;
        TAppClient::ShowMsgBox(text, caption, kind);
        return false;
    };
    if (intOf(CdsMain, QStringLiteral("STMIDX")) <= 0) return refuse(utf16(u"请选择仓库！"), kind_.caption);
    if (intOf(CdsMain, QStringLiteral("CostCheckIdx")) == 10003 && text(CdsMain, QStringLiteral("BATCHCODE")).trimmed().isEmpty())
        return refuse(kitKind_ == kit::Kind::Assembly ? utf16(u"个别计价货品，请输入批号") : utf16(u"个别计价货品，请选择批号"), kind_.caption, 2);
    if (CdsDetail.isEmpty()) return refuse(utf16(u"货品信息不能为空!"), kKitInfo);
    if (intOf(CdsMain, QStringLiteral("DepartID")) <= 0) return refuse(utf16(u"部门信息不能为空!"), kKitInfo);
    if (intOf(CdsMain, QStringLiteral("OperID")) <= 0) return refuse(utf16(u"业务员信息不能为空!"), kKitInfo);
    if (kitKind_ == kit::Kind::Disassembly) {
        std::vector<kit::Line> lines;
        for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next()) {
            kit::Line l;
            l.amount = num(CdsDetail, QStringLiteral("SUMMONEY"));
            lines.push_back(l);
        }
        // kit::disassemblyBalanced compares the line amounts with the header amount.
        if (!kit::disassemblyBalanced(lines, num(CdsMain, QStringLiteral("SUMMONEY")))) return refuse(utf16(u"被拆金额和明细总额应该一致!"), kKitInfo);
    }
    return true;
}

bool TKitBillForm::AuditBill() {
    // The order of the audit checks is open books, audit right, month not closed, then a saved
    // bill.
    if (!AppClient->BooksOpened) {
        TAppClient::ShowMsgBox(utf16(u"系统未开帐，请先开帐!"), kKitInfo, 1);
        return false;
    }
    if (!CheckRight(rightsMask, kRightAudit)) return false;
    if (closedMonth) {
        TAppClient::ShowMsgBox(utf16(u"已经月结，不能审核！"), kind_.caption, 1);
        return false;
    }
    if (CdsMain.active()) CdsMain.checkBrowseMode();
    // A bill never saved (FBillIdx not positive) or one with unsaved changes in the head or lines
    // must be saved first.
    if (FBillIdx <= 0 || CdsMain.changeCount() > 0 || HasPendingLineChanges(CdsMain, CdsDetail)) {
        TAppClient::ShowMsgBox(utf16(u"请先保存单据！"), kind_.caption, 1);
        return false;
    }
    // The server decides on stock and batches.
    return Post(kind_.auditCommand, kind_.auditTakesStock);
}

void TKitBillForm::CopyHeader(ClientDataSet& source) {
    // The kit's header names its warehouses itself.
    TGoodsBillForm::CopyHeader(source);
    // The copied quantity becomes the base for later rescaling.
    baseNum = num(CdsMain, kNum);
}

void TKitBillForm::CopyLinesFrom(const Variant& rows) {
    ClientDataSet lines;
    lines.setData(rows);
    // With `loading` set, the copied lines are not recalculated on each write.
    loading = true;
    for (lines.first(); !lines.eof(); lines.next()) {
        appendPart(lines, kGoods, num(lines, kNum));
        CdsDetail.edit();
        // appendPart's calculated price and amount are overwritten by the source line's values, so
        // a copy keeps the source's money figures, batch and batch key.
        put(CdsDetail, QStringLiteral("UPRICE"), Variant(num(lines, QStringLiteral("UPRICE"))));
        put(CdsDetail, QStringLiteral("SUMMONEY"), Variant(num(lines, QStringLiteral("SUMMONEY"))));
        put(CdsDetail, QStringLiteral("BATCHCODE"), Variant(text(lines, QStringLiteral("BATCHCODE"))));
        put(CdsDetail, QStringLiteral("INPRICEIDX"), Variant(int32_t(intOf(lines, QStringLiteral("INPRICEIDX")))));
        CdsDetail.post();
    }
    loading = false;
    CdsDetail.first();
}

// A batch-costed component takes one batch of the warehouse its stock leaves (the assembly's
// OUTSTMIDX; the disassembly looks in STMIDX): its code, its IDX and its stock price.
void TKitBillForm::PickLineBatches() {
    // Runs only on writable lines and only when a batch opener is registered.
    if (!CdsDetail.active() || CdsDetail.isEmpty() || CdsDetail.readOnly() || !sharedOpeners().selectBatch) return;
    // Lines whose CostCheckIdx is not 10003 have no batch to pick.
    if (intOf(CdsDetail, QStringLiteral("CostCheckIdx")) != 10003) return;
    QString code;
    double usable = 0, price = 0;
    const int batch = sharedOpeners().selectBatch(intOf(CdsMain, kind_.warehouseField), intOf(CdsDetail, kGoods), code, usable, price, 0);
    // A non-positive result means no batch was chosen.
    if (batch <= 0) return;
    CdsDetail.edit();
    put(CdsDetail, QStringLiteral("BATCHCODE"), Variant(code));
    put(CdsDetail, QStringLiteral("INPRICEIDX"), Variant(int32_t(batch)));
    put(CdsDetail, QStringLiteral("UPRICE"), Variant(price));
    // Only the assembly takes the batch's usable quantity as the line's stock.
    if (kitKind_ == kit::Kind::Assembly) put(CdsDetail, QStringLiteral("KUCUNNUM"), Variant(usable));
    recalcCurrentLine();
    // The amount from recalcCurrentLine is replaced by the quantity times the batch price, rounded
    // by roundMoney; for example 3 × 2.5 gives 7.5.
    put(CdsDetail, QStringLiteral("SUMMONEY"), Variant(roundMoney(num(CdsDetail, kNum) * price)));
    CdsDetail.post();
    UpdateTotals();
}

void TKitBillForm::SetupDetailGrid() {
    TWarehouseBillForm::SetupDetailGrid();
    // A layout stored for these bills keeps its columns; without one the grid shows the component
    // columns, every one read-only but the quantity (and the disassembly's unit costs, the user's split).
    if (!GrdDetail->column(kNum)) {
        const bool assembly = kitKind_ == kit::Kind::Assembly;
        GrdDetail->clearColumns();
        // Unit costs show "#0.0000", amounts "#0.00".
        const auto add = [&](const char* field, const char16_t* title, int width, bool editable = false, int decimals = -1) {
            DBGridColumn c;
            c.fieldName = QString::fromLatin1(field);
            c.title = utf16(title);
            c.width = width;
            c.readOnly = !editable;
            c.decimals = decimals;
            GrdDetail->addColumn(c);
        };
        add("GOODCODE", u"货品编码", 90);
        add("GOODNAME", u"货品名称", 140);
        add("GoodSpec", u"规格", 90);
        add("GOODUNIT", u"单位", 50);
        add("NUM", u"数量", 70, true);
        // Only the disassembly's unit price is editable.
        add("UPRICE", u"单价", 80, !assembly, 4);
        add("SUMMONEY", u"金额", 90, false, 2);
        if (assembly) {
            add("KUCUNNUM", u"出库数量", 70);
            add("QUENUM", u"缺数量", 70);
            add("SHENGNUM", u"剩余数量", 70);
        }
        add("BATCHCODE", u"批号", 80);
    }
    // Without priceFlag, the price and amount columns are hidden even in a stored layout.
    if (!priceFlag) {
        GrdDetail->setColumnVisible(QStringLiteral("UPRICE"), false);
        GrdDetail->setColumnVisible(QStringLiteral("SUMMONEY"), false);
    }
}

QWidget* ShowKitBill(int billType, bool openExisting, int billIdx) {
    const WarehouseBillSpec& spec = specOf(billType);
    const kit::Kind k = billType == 208 ? kit::Kind::Assembly : kit::Kind::Disassembly;
    // The factory lambda holds the spec by reference, which stays valid because specOf's specs are
    // static.
    QWidget* w = goodsbill::OpenGoodsBill(billType, openExisting, billIdx, [&spec, k] { return new TKitBillForm(spec, k); });
    // TableFlag is set to -1 after the window is opened.
    if (AppClient) AppClient->TableFlag = -1;
    return w;
}

QWidget* CopyKitBill(int billType, int sourceIdx) {
    const WarehouseBillSpec& spec = specOf(billType);
    const kit::Kind k = billType == 208 ? kit::Kind::Assembly : kit::Kind::Disassembly;
    QWidget* w = goodsbill::CopyGoodsBill(billType, sourceIdx, [&spec, k] { return new TKitBillForm(spec, k); });
    if (AppClient) AppClient->TableFlag = -1;
    return w;
}

}  // namespace belq::warehouse
