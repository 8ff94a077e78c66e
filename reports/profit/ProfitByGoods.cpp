/*
 * Defines and registers the sales-profit reports by goods: the summary (object 185), its bill
 * lines (186), the goods-and-customer list and the all-sales list (188, "QQURYGetSaleProfitMX"),
 * and the bill detail for one goods and unit. TProfitListForm filters loaded rows on the client
 * through RowPasses, testing the dialog's Cond against the column names its ProfitConditionRules
 * give. For every list except the bill lines, it also sends its Key as a one-row packet. A double
 * click on the goods-and-customer list goes through ShowProfitUnitGoodsDetail, which opens the
 * detail without a key, sets the keys and then runs its single query. The summary form narrows its
 * rows with an expression filter taken from the goods picker.
 */
#include "ProfitByGoods.h"
#include "ProfitByUnit.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "HResult.h"
#include "Openers.h"
#include "QueryServer.h"
#include "ReportsRegister.h"
#include "lists/Pickers.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QPushButton>

namespace belq::reports {

namespace {

using C = ReportColumn;
using P = PrintField;

// These class names are compared in QueryArguments and OpenCurrent to choose behaviour, so a
// spec's className and these constants must stay equal.
const QString kMtb = QStringLiteral("TFRM_PROFITMTBBYGOODS");
const QString kSub = QStringLiteral("TFRM_PROFITSUBBYGOODS");
const QString kUnitGoods = QStringLiteral("TFRM_ProfitUnitGoods");
const QString kUnitGoodsDetail = QStringLiteral("TFRM_ProfitUnitGoodsDetail");
const QString kList = QStringLiteral("TFRM_SaleProfitList");

// Sort fields shared by both goods-and-customer lists and the bill detail.
const std::vector<QString> kAmountSorts{QStringLiteral("SUMMONEY"), QStringLiteral("NUM"), QStringLiteral("COST"), QStringLiteral("PROFIT")};

// The trade-unit name and the goods of the goods-and-customer lists, then (with batches) the batch.
std::vector<ReportColumn> unitGoodsColumns(bool batch) {
    // Visible columns come first, followed by zero-width hidden keys; RowPasses and OpenCurrent
    // read GOODSIDX, TRADEUNITIDX and the sort codes from those hidden columns.
    std::vector<ReportColumn> c{{QStringLiteral("UnitName"), QStringLiteral("单位名称"), 160},
                                {QStringLiteral("GoodName"), QStringLiteral("货品名称"), 160},
                                {QStringLiteral("GoodSpec"), QStringLiteral("货品规格"), 100}};
    // With batches, BATCHCODE sits between the goods and the amounts, so the amount columns keep
    // their order behind it.
    if (batch) c.push_back({QStringLiteral("BATCHCODE"), QStringLiteral("批号"), 90});
    // The pair's members deduce to const char*; the titles are converted from UTF-8 and the field
    // names from Latin-1.
    for (const auto& [f, t] : {std::pair{"NUM", "数量"}, {"SUMMONEY", "折后金额"}, {"COST", "成本"}, {"PROFIT", "毛利"}})
        c.push_back({QString::fromLatin1(f), QString::fromUtf8(t), 90});
    for (const char* f : {"GOODSIDX", "TRADEUNITIDX", "SORTCODE", "GOODSORTCODE"}) c.push_back({QString::fromLatin1(f), QString(), 0, false});
    // Only the batch variant carries the bill's main-table index and bill type.
    if (batch)
        for (const char* f : {"MAINTABLEIDX", "BILLTYPEIDX"}) c.push_back({QString::fromLatin1(f), QString(), 0, false});
    return c;
}

// The print layout follows the same column order as unitGoodsColumns, including the batch insert.
std::vector<PrintField> unitGoodsPrint(bool batch) {
    std::vector<PrintField> p{{QStringLiteral("单位名称"), QStringLiteral("UnitName")},
                              {QStringLiteral("货品名称"), QStringLiteral("GoodName")},
                              {QStringLiteral("货品规格"), QStringLiteral("GoodSpec")}};
    if (batch) p.push_back({QStringLiteral("批号"), QStringLiteral("BATCHCODE")});
    p.push_back({QStringLiteral("数量"), QStringLiteral("NUM"), P::Float});
    p.push_back({QStringLiteral("折后金额"), QStringLiteral("SUMMONEY"), P::Float});
    p.push_back({QStringLiteral("成本"), QStringLiteral("COST"), P::FloatText});
    p.push_back({QStringLiteral("毛利"), QStringLiteral("PROFIT"), P::FloatText});
    return p;
}

// Summary at object 185 whose only visible amount is PROFIT; COST and SUMMONEY are loaded but
// hidden.
ReportSpec mtbSpec() {
    ReportSpec r = ProfitReport(kMtb, QStringLiteral("销售毛利汇总_按货品"), QStringLiteral("QQURYGetProfitByGoodsMtb"), ReportSpec::Summary, 185,
                                QStringLiteral("销售毛利汇总按货品"));
    r.columns = {{QStringLiteral("GOODNAME"), QStringLiteral("货品名称"), 200},
                 {QStringLiteral("GOODCODE"), QStringLiteral("编号"), 120},
                 {QStringLiteral("GOODSPEC"), QStringLiteral("规格"), 120},
                 {QStringLiteral("PROFIT"), QStringLiteral("毛利"), 100},
                 {QStringLiteral("COST"), QStringLiteral("成本"), 90, false},
                 {QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 90, false},
                 {QStringLiteral("GOODSIDX"), QString(), 0, false}};
    r.sortFields = {QStringLiteral("PROFIT")};
    r.sheetName = QStringLiteral("销售毛利汇总_按货品");
    r.exportFilter = XlsOrXlsxFilter();
    r.print = {{QStringLiteral("货品名称"), QStringLiteral("GOODNAME")},
               {QStringLiteral("编号"), QStringLiteral("GOODCODE")},
               {QStringLiteral("规格"), QStringLiteral("GOODSPEC")},
               {QStringLiteral("毛利"), QStringLiteral("PROFIT"), P::Float}};
    SumProfit(r, QStringLiteral("PROFIT"));
    // Ties the summary's rows to the bill-lines spec through GOODSIDX, with GOODNAME as the
    // display name.
    r.detailClass = kSub;
    r.keyField = QStringLiteral("GOODSIDX");
    r.nameField = QStringLiteral("GOODNAME");
    return r;
}

ReportSpec subSpec() {
    // Bill lines at object 186; this spec's form keeps the frame's query arguments because
    // QueryArguments returns early for kSub.
    ReportSpec r = ProfitReport(kSub, QStringLiteral("销售毛利明细_按货品"), QStringLiteral("QQURYGetProfitByGoodsSub"), ReportSpec::Detail, 186,
                                QStringLiteral("销售毛利明细按货品"));
    r.columns = {{QStringLiteral("BILLOFDOCUTYPE"), QStringLiteral("单据类型"), 80},
                 {QStringLiteral("BILLNUMBER"), QStringLiteral("单据编码"), 130},
                 {QStringLiteral("GOODCODE"), QStringLiteral("货品编码"), 90},
                 {QStringLiteral("GOODNAME"), QStringLiteral("货品名称"), 140},
                 {QStringLiteral("GOODSPEC"), QStringLiteral("货品规格"), 90},
                 {QStringLiteral("BATCHCODE"), QStringLiteral("批号"), 80},
                 {QStringLiteral("UNITNAME"), QStringLiteral("单位名称"), 140},
                 {QStringLiteral("NUM"), QStringLiteral("数量"), 70},
                 {QStringLiteral("SUMMONEY"), QStringLiteral("折后金额"), 80},
                 {QStringLiteral("COST"), QStringLiteral("成本"), 80},
                 {QStringLiteral("PROFIT"), QStringLiteral("毛利"), 80},
                 {QStringLiteral("BUILDPSN"), QStringLiteral("建立人"), 70},
                 {QStringLiteral("EMPLOYEENAME"), QStringLiteral("业务员"), 70},
                 {QStringLiteral("SORTCODE"), QString(), 0, false},
                 {QStringLiteral("SORTCODE1"), QString(), 0, false},
                 {QStringLiteral("PROFITTYPEIDX"), QString(), 0, false},
                 {QStringLiteral("TRADEUNITIDX"), QString(), 0, false},
                 {QStringLiteral("GOODSIDX"), QString(), 0, false},
                 {QStringLiteral("OPRATORIDX"), QString(), 0, false},
                 {QStringLiteral("BILLTYPEIDX"), QString(), 0, false},
                 {QStringLiteral("MAINTABLEIDX"), QString(), 0, false},
                 {QStringLiteral("ishongchong"), QString(), 0, false}};
    r.sortFields = {QStringLiteral("BILLNUMBER"), QStringLiteral("SUMMONEY"), QStringLiteral("NUM"), QStringLiteral("COST"), QStringLiteral("PROFIT")};
    r.conditions = true;
    r.sheetName = QStringLiteral("销售毛利明细_按货品");
    r.exportFilter = XlsOrXlsxFilter();
    r.print = {{QStringLiteral("单据类型"), QStringLiteral("BILLOFDOCUTYPE")},     {QStringLiteral("单据编码"), QStringLiteral("BILLNUMBER")},
               {QStringLiteral("货品编码"), QStringLiteral("GOODCODE")},           {QStringLiteral("货品名称"), QStringLiteral("GOODNAME")},
               {QStringLiteral("货品规格"), QStringLiteral("GOODSPEC")},           {QStringLiteral("批号"), QStringLiteral("BATCHCODE")},
               {QStringLiteral("单位名称"), QStringLiteral("UNITNAME")},           {QStringLiteral("数量"), QStringLiteral("NUM"), P::Float},
               {QStringLiteral("折后金额"), QStringLiteral("SUMMONEY"), P::Float}, {QStringLiteral("成本"), QStringLiteral("COST"), P::Float},
               {QStringLiteral("毛利"), QStringLiteral("PROFIT"), P::Float},       {QStringLiteral("建立人"), QStringLiteral("BUILDPSN")},
               {QStringLiteral("业务员"), QStringLiteral("EMPLOYEENAME")}};
    SumProfit(r, QStringLiteral("PROFIT"));
    r.billTypes = {14, 16, 10};
    return r;
}

// The sales-profit lines by goods and customer; the list of all sales adds the batch and the bill types.
ReportSpec saleProfitListSpec(const QString& className, const QString& caption, ReportSpec::SecondInt secondInt, bool batch) {
    // Both lists share this command and object 188; they differ only in class, caption, second
    // integer and batch.
    ReportSpec r = ProfitReport(className, caption, QStringLiteral("QQURYGetSaleProfitMX"), ReportSpec::Detail, 188, QStringLiteral("销售毛利明细"));
    r.secondInt = secondInt;
    r.columns = unitGoodsColumns(batch);
    r.sortFields = kAmountSorts;
    r.conditions = true;
    r.sheetName = QStringLiteral("销售毛利明细");
    r.exportFilter = XlsOrXlsxFilter();
    r.print = unitGoodsPrint(batch);
    SumProfit(r, QStringLiteral("PROFIT"));
    // Only the batch variant is limited to bill types.
    if (batch) r.billTypes = {14, 16, 10};
    return r;
}

// The goods-and-customer list sends MinusOne as its second integer and has no batch column.
ReportSpec unitGoodsSpec() { return saleProfitListSpec(kUnitGoods, QStringLiteral("销售毛利明细(按货品/客户)"), ReportSpec::MinusOne, false); }

// The all-sales list sends the user index, carries batches and uses kUnitGoodsRules.
ReportSpec listSpec() { return saleProfitListSpec(kList, QStringLiteral("销售毛利明细"), ReportSpec::UserIdx, true); }

ReportSpec unitGoodsDetailSpec() {
    // Its window asks with the goods and unit keys it was opened with (TProfitUnitGoodsDetail::QueryArguments).
    ReportSpec r = ProfitReport(kUnitGoodsDetail, QStringLiteral("销售毛利单据明细(按货品\\客户)"), QStringLiteral("QQURYGetSaleProfitMX"), ReportSpec::Detail,
                                188, QStringLiteral("销售毛利明细"));
    // Field names use a different case here ("Batchcode", "GoodSpec"); ShowBatchByCostMethod hides
    // "Batchcode" by exactly this name.
    r.columns = {{QStringLiteral("billdate"), QStringLiteral("单据日期"), 80},
                 {QStringLiteral("Billnumber"), QStringLiteral("单据编号"), 130},
                 {QStringLiteral("BILLOFDOCUTYPE"), QStringLiteral("单据类型"), 80},
                 {QStringLiteral("UnitName"), QStringLiteral("单位名称"), 140},
                 {QStringLiteral("GoodName"), QStringLiteral("货品名称"), 140},
                 {QStringLiteral("GoodSpec"), QStringLiteral("货品规格"), 90},
                 {QStringLiteral("Batchcode"), QStringLiteral("批号"), 80},
                 {QStringLiteral("NUM"), QStringLiteral("数量"), 70},
                 {QStringLiteral("SUMMONEY"), QStringLiteral("折后金额"), 80},
                 {QStringLiteral("COST"), QStringLiteral("成本"), 80},
                 {QStringLiteral("PROFIT"), QStringLiteral("毛利"), 80},
                 {QStringLiteral("GOODSIDX"), QString(), 0, false},
                 {QStringLiteral("TRADEUNITIDX"), QString(), 0, false},
                 {QStringLiteral("SORTCODE"), QString(), 0, false},
                 {QStringLiteral("GOODSORTCODE"), QString(), 0, false},
                 {QStringLiteral("MAINTABLEIDX"), QString(), 0, false},
                 {QStringLiteral("BILLTYPEIDX"), QString(), 0, false},
                 {QStringLiteral("ishongchong"), QString(), 0, false}};
    r.sortFields = kAmountSorts;
    // Printing is off, so this spec defines no print layout.
    r.canPrint = false;
    r.sheetName = QStringLiteral("销售毛利单据明细(按货品\\客户)");
    r.exportFilter = XlsOrXlsxFilter();
    SumProfit(r, QStringLiteral("PROFIT"));
    r.billTypes = {14, 16};
    return r;
}

// How the goods lines and the goods-and-customer lists test the dialog's conditions.
const ProfitConditionRules kSubRules{.partner = QStringLiteral("UNITNAME"),
                                     .salesman = QStringLiteral("EMPLOYEENAME"),
                                     .billNumber = QStringLiteral("BILLNUMBER"),
                                     .spec = QStringLiteral("GOODSPEC"),
                                     .goodsSort = QStringLiteral("SORTCODE"),
                                     .tradeSort = QStringLiteral("SORTCODE1"),
                                     .batch = QStringLiteral("BATCHCODE")};
// Partner is matched by unit index instead of text; salesman and bill number have no column, so
// setting either rejects every row, while an empty batch name skips the batch test.
const ProfitConditionRules kUnitGoodsRules{.partner = QString(),
                                           .partnerById = true,
                                           .salesman = QString(),
                                           .billNumber = QString(),
                                           .spec = QStringLiteral("GoodSpec"),
                                           .goodsSort = QStringLiteral("GOODSORTCODE"),
                                           .tradeSort = QStringLiteral("SORTCODE"),
                                           .batch = QString()};

// The summary by goods: its condition is the goods picker, applied as an expression filter that stays
// until the next query.
class TProfitMtbByGoods : public TReportForm {
public:
    // The button goes in just before the row's last widget.
    explicit TProfitMtbByGoods(const ReportSpec& spec) : TReportForm(spec) {
        auto* button = new QPushButton(QStringLiteral("查询条件"), body);
        button->setObjectName(QStringLiteral("MYC_Button1"));
        MYC_Button1 = button;
        topRow->insertWidget(topRow->count() - 1, button);
        connect(button, &QPushButton::clicked, this, [this] { ChooseGoods(); });
    }
    // Every load clears the goods filter, so a new query starts unfiltered.
    void AfterLoad() override { SetFilterExpression(QString()); }
    void ChooseGoods() {
        const int goods = masterdata::SelectGoodCompos(Variant());
        // The query runs before the filter is set, so the reload's AfterLoad does not wipe it; a
        // picker result of 0 or less leaves the list unfiltered.
        RunQuery();
        if (goods > 0) SetFilterExpression(QStringLiteral("GOODSIDX=%1").arg(goods));
    }
};

QString textAt(const ClientDataSet& ds, int row, const QString& field) {
    // An empty field name, an unknown column or a null value all give an empty string, which the
    // condition tests treat as no text.
    const int i = field.isEmpty() ? -1 : ds.fieldIndex(field);
    if (i < 0) return QString();
    const Variant v = ds.valueOfRow(row, i);
    return v.isNull() ? QString() : v.toString();
}

}  // namespace

TProfitListForm::TProfitListForm(const ReportSpec& spec, const ProfitConditionRules& rules) : TReportForm(spec), rules_(rules) {}

void TProfitListForm::QueryArguments(int& second, Variant& first, Variant& second2) {
    TReportForm::QueryArguments(second, first, second2);
    // The bill lines keep the frame's arguments; every other list replaces first with its key.
    if (spec_.className == kSub) return;
    // The goods-and-customer lists hand their key over as a packet holding it.
    DataPacket key;
    // One integer field "KEY" holding a single row with Key; for example, Key 7 sends a packet
    // containing just 7.
    key.fields = {{QStringLiteral("KEY"), FieldType::Integer, 0}};
    key.rows.push_back({Variant(int32_t(Key))});
    first = Variant(std::move(key));
}

bool TProfitListForm::RowPasses(const ClientDataSet& ds, int row) const {
    // With no condition set, every row passes without further checks.
    if (!Cond.any()) return true;
    const masterdata::TSelectConditions& c = Cond;
    // Conditions no column of these lists answers.
    if (!c.warehouse.isEmpty() || !c.remark.isEmpty() || c.price != 0) return false;
    // An empty wanted value passes; a set value fails when the rules name no column, and otherwise
    // needs a substring match.
    const auto contains = [&](const QString& want, const QString& column) {
        return want.isEmpty() || (!column.isEmpty() && textAt(ds, row, column).contains(want));
    };
    // Prefix match for sort codes; for example, "01" passes "0102" but not "1001".
    const auto begins = [&](const QString& want, const QString& column) {
        return want.isEmpty() || (!column.isEmpty() && textAt(ds, row, column).startsWith(want));
    };
    if (!contains(c.salesman, rules_.salesman) || !contains(c.billNumber, rules_.billNumber) || !contains(c.spec, rules_.spec)) return false;
    if (!begins(c.goodsSort, rules_.goodsSort) || !begins(c.tradeSort, rules_.tradeSort)) return false;
    // The batch test runs only when the rules name a batch column.
    if (!rules_.batch.isEmpty() && !contains(c.batch, rules_.batch)) return false;
    // A row with no GOODSIDX column reads as 0 and fails any goods condition.
    if (c.goodsIdx > 0 && textAt(ds, row, QStringLiteral("GOODSIDX")).toInt() != c.goodsIdx) return false;
    if (c.partner.isEmpty()) return true;
    if (!rules_.partnerById) return contains(c.partner, rules_.partner);
    // The name-to-index lookup runs only when the partner name changes; the trade-unit list is
    // loaded at most once per form, and only if the command succeeds.
    if (unitName_ != c.partner) {
        // RowPasses is const but fills the cache, hence the const_cast.
        auto* self = const_cast<TProfitListForm*>(this);
        if (!self->cdsTraUnit.active()) {
            Variant units;
            bool ok = false;
            OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, units, QStringLiteral("QBSCEGetTradeunit"), ok));
            if (ok) self->cdsTraUnit.setData(units);
        }
        const Variant idx =
            self->cdsTraUnit.active() ? self->cdsTraUnit.lookup(QStringLiteral("UNITNAME"), Variant(c.partner), QStringLiteral("IDX")) : Variant();
        unitName_ = c.partner;
        // An unknown name caches -1, which makes the test below reject every row.
        unitOfName_ = idx.isNull() ? -1 : idx.toInt();
    }
    // For example, a partner whose IDX is 5 passes only rows whose TRADEUNITIDX is 5.
    return unitOfName_ >= 0 && textAt(ds, row, QStringLiteral("TRADEUNITIDX")).toInt() == unitOfName_;
}

void TProfitListForm::OpenCurrent() {
    // Only the goods-and-customer list opens the bill detail; every other list uses the frame's
    // drill-down.
    if (spec_.className != kUnitGoods) {
        TReportForm::OpenCurrent();
        return;
    }
    const int goods = cdsMain.fieldIndex(QStringLiteral("GOODSIDX")), unit = cdsMain.fieldIndex(QStringLiteral("TRADEUNITIDX"));
    // The detail gets the current row's goods and unit together with this window's date range.
    TReportForm* w = ShowProfitUnitGoodsDetail(cdsMain.value(goods).toInt(), cdsMain.value(unit).toInt(), BeginText(), EndText());
    if (w) ShowModalAndFree(w);
}

void TProfitUnitGoodsDetail::QueryArguments(int& second, Variant& first, Variant& second2) {
    // The goods index travels as the second integer, the unit as the first variant, and second2
    // stays empty.
    second = GoodsIdx;
    first = Variant(int32_t(TradeUnitIdx));
    second2 = Variant();
}

void TProfitUnitGoodsDetail::ShowBatchByCostMethod() {
    Variant rows;
    // Returns quietly when the query fails, and below when no row comes back.
    if (!QueryAccountSQL(QStringLiteral("SELECT costcheckidx from beim_goods where idx=%1").arg(GoodsIdx), rows)) return;
    const DataPacket* p = rows.packet();
    if (!p || p->rows.empty() || p->rows.front().empty()) return;
    // The batch column is hidden only for this one cost-method value.
    if (p->rows.front().front().toString() == QLatin1String("10002")) dgMain->setColumnVisible(QStringLiteral("Batchcode"), false);
}

TReportForm* ShowProfitUnitGoodsDetail(int goodsIdx, int tradeUnitIdx, const QString& begin, const QString& end) {
    // Opened without a key, so that the keys are set before the one query.
    auto* w = static_cast<TProfitUnitGoodsDetail*>(ShowReport(kUnitGoodsDetail, -1, begin, end));
    if (!w) return nullptr;
    w->GoodsIdx = goodsIdx;
    w->TradeUnitIdx = tradeUnitIdx;
    // Key is set to the goods index too, so the base arguments match the goods.
    w->Key = goodsIdx;
    // With goods -1 the window comes back unqueried.
    if (goodsIdx == -1) return w;
    return DiscardOnFailure(w, [w] {
        // The column visibility is decided before the query fills the grid.
        w->ShowBatchByCostMethod();
        w->RunQuery();
    });
}

void RegisterProfitGoods() {
    // A double click on an empty summary opens its detail for key 0.
    RegisterReport(mtbSpec(), [](const ReportSpec& s) -> TReportForm* {
        auto* f = new TProfitMtbByGoods(s);
        // The detail opens modally for key 0 with the summary's dates.
        OnEmptyDoubleClick(f, [f] { ShowReportModal(kSub, 0, f->BeginText(), f->EndText(), QString()); });
        return f;
    });
    RegisterReport(subSpec(), [](const ReportSpec& s) -> TReportForm* { return new TProfitListForm(s, kSubRules); });
    RegisterReport(unitGoodsSpec(), [](const ReportSpec& s) -> TReportForm* {
        auto* f = new TProfitListForm(s, kUnitGoodsRules);
        OnEmptyDoubleClick(f, [f] {
            // Opens the bill detail with goods 0 and unit 0, and frees it after the modal run.
            if (TReportForm* w = ShowProfitUnitGoodsDetail(0, 0, f->BeginText(), f->EndText())) ShowModalAndFree(w);
        });
        return f;
    });
    RegisterReport(listSpec(), [](const ReportSpec& s) -> TReportForm* { return new TProfitListForm(s, kUnitGoodsRules); });
    RegisterReport(unitGoodsDetailSpec(), [](const ReportSpec& s) -> TReportForm* { return new TProfitUnitGoodsDetail(s); });
    // The per-bill profit reports are registered in the same pass.
    registerProfitPerBill();
}

}  // namespace belq::reports
