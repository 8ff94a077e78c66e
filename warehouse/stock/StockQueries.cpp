/*
 * Builds two families of stock query windows. TStorageGroupQueryForm shows stock movement at one
 * of three levels set by its mode: per category (1), per goods item (2) and one goods item's
 * movements (3). Its context menu and double-click open the next level with the same warehouse,
 * dates and row, and the Show* functions below check the look right, hand in those conditions and
 * run the query. TFRM_STORAGESELECT shows stock figures either as one summary or split by
 * warehouse. It filters them locally by a chosen warehouse and by zero quantities, keeps the
 * totals, exports, prints and drills into a level-3 window. Both load server rows into a
 * ClientDataSet that a DataSetModel puts on a DBGrid.
 */
#include "StockQueries.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataModule.h"
#include "DataSetModel.h"
#include "GridExport.h"
#include "GridLayout.h"
#include "GridPlacement.h"
#include "MsgBox.h"
#include "PrintStyles.h"
#include "QueryServer.h"
#include "Rights.h"
#include "Rounding.h"
#include "SharedRoutines.h"
#include "SortTree.h"
#include "TreeComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <span>

namespace belq::warehouse {

namespace {

// Rights objects handed to GetRightsMask in make(); the level-3 windows use the second only when
// opened through ShowStorageGoodsDetailWith.
constexpr int kGroupRights = 191;
constexpr int kDetailRights = 502;

// The server takes both ends of the date range as midnight of the chosen day.
QDateTime startOf(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// The goods category cache: IDX <-> name <-> code.
ClientDataSet* sorts() { return SortCache(skGoods); }
// Returns an empty name when the category cache is missing or inactive, or the idx is unknown;
// callers treat an empty name as "nothing to select".
QString sortNameOf(int idx) {
    ClientDataSet* c = sorts();
    return c && c->active() ? c->lookup(QStringLiteral("idx"), Variant(int32_t(idx)), QStringLiteral("SortName")).toString().trimmed() : QString();
}
// Linear scan of the cache by trimmed SortName, so with duplicate names the first row wins. Gives
// an empty Variant for an empty name, a missing cache or no match.
Variant sortFieldByName(const QString& name, const char* field) {
    ClientDataSet* c = sorts();
    if (!c || !c->active() || name.isEmpty()) return Variant();
    for (int r = 0; r < c->recordCount(); ++r)
        if (c->valueAt(r, c->fieldIndex(QStringLiteral("SortName"))).toString().trimmed() == name)
            return c->valueAt(r, c->fieldIndex(QString::fromLatin1(field)));
    return Variant();
}

// The tree's root carries a text too, so an exact match on it is skipped and the first matching
// node below it is taken; null when only the root or nothing matches.
QTreeWidgetItem* findByText(QTreeWidget* tree, const QString& text) {
    const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem* i : items)
        if (i->parent()) return i;  // not the root
    return nullptr;
}

// Both no selection and a selected root give an empty text, which sortFieldByName turns into an
// empty Variant, so neither counts as a category.
QString selectedNodeText(const TreeComboBox* tree) {
    const QTreeWidgetItem* i = tree->selectedItem();
    return i && i->parent() ? i->text(0).trimmed() : QString();
}

}  // namespace

// A blank or whitespace-only spec leaves the bare name; otherwise name "A" with spec "M6" gives
// "A【M6】".
QString GoodsDisplayText(const QString& name, const QString& spec) {
    return spec.trimmed().isEmpty() ? name : name + QStringLiteral("【") + spec + QStringLiteral("】");
}

// ------------------------------------------------------------------------------------------------
// Stock in/out query

TStorageGroupQueryForm::TStorageGroupQueryForm(int mode, int layoutId, int rightsMask, QWidget* parent)
    : TNewForm(parent), mode_(mode), layoutId_(layoutId), rightsMask_(rightsMask) {
    // Out-of-range modes are clamped for the caption only: mode 0 takes the first caption, mode 7
    // the third.
    static const char* const kCaptions[] = {"库存进出汇总查询", "库存进出货品汇总查询", "库存进出明细查询"};
    setWindowTitle(QString::fromUtf8(kCaptions[std::clamp(mode, 1, 3) - 1]));
    SetKeyPreview(true);
    resize(900, 560);
    auto* root = new QVBoxLayout(this);
    auto* cond = new QGridLayout;
    // The range starts as the last seven days up to today.
    dtpBegin = new QDateEdit(QDate::currentDate().addDays(-7), this);
    dtpEnd = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* d : {dtpBegin, dtpEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    cbStorage = new QComboBox(this);
    SortTree = new TreeComboBox(this);
    SortTree->setToolTip(QStringLiteral("货品类别"));
    RzButtonEdit7 = new QLineEdit(this);
    RzButtonEdit7->setReadOnly(true);
    btnGoods = new QPushButton(QStringLiteral("..."), this);
    btnQuery = new QPushButton(QStringLiteral("查询"), this);
    btnPrint = new QPushButton(QStringLiteral("打　　印"), this);
    btnExport = new QPushButton(QStringLiteral("导出Excel"), this);
    btnExit = new QPushButton(QStringLiteral("退　　出"), this);
    addLabelled(cond, QStringLiteral("单据日期："), dtpBegin, 0, 0);
    addLabelled(cond, QStringLiteral("到"), dtpEnd, 0, 2);
    addLabelled(cond, QStringLiteral("仓库："), cbStorage, 0, 4);
    auto* sortLabel = new QLabel(QStringLiteral("汇总类别："), this);
    cond->addWidget(sortLabel, 0, 6);
    cond->addWidget(SortTree, 0, 7);
    auto* goodsLabel = new QLabel(QStringLiteral("选择货品："), this);
    auto* goodsBox = new QHBoxLayout;
    goodsBox->addWidget(RzButtonEdit7);
    goodsBox->addWidget(btnGoods);
    cond->addWidget(goodsLabel, 1, 0);
    cond->addLayout(goodsBox, 1, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnQuery, btnPrint, btnExport, btnExit}) buttons->addWidget(b);
    cond->addLayout(buttons, 0, 8);
    root->addLayout(cond);
    DBGridEh1 = new DBGrid(this);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model_ = new DataSetModel(&cdsStorage, this);
    DBGridEh1->setModel(model_);
    root->addWidget(DBGridEh1);
    // Level 3 is chosen by a goods item rather than a category, so the goods picker replaces the
    // category tree.
    const bool goodsLevel = mode_ == 3;
    goodsLabel->setVisible(goodsLevel);
    RzButtonEdit7->setVisible(goodsLevel);
    btnGoods->setVisible(goodsLevel);
    sortLabel->setVisible(!goodsLevel);
    SortTree->setVisible(!goodsLevel);

    // Which of these four actions shows, and which is the default, is set each time by
    // PreparePopup before the menu pops up or a double-click runs.
    pm1 = new QMenu(this);
    actGoodsSummary = pm1->addAction(QStringLiteral("查看库存明细"), this, &TStorageGroupQueryForm::ViewGoodsSummary);
    actSubSorts = pm1->addAction(QStringLiteral("查看子类汇总"), this, &TStorageGroupQueryForm::ViewSubSorts);
    actGoodsDetail = pm1->addAction(QStringLiteral("查看该货品进出明细"), this, &TStorageGroupQueryForm::ViewGoodsDetail);
    actBill = pm1->addAction(QStringLiteral("查看单据详情"), this, &TStorageGroupQueryForm::ViewBill);
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        PreparePopup();
        pm1->popup(DBGridEh1->viewport()->mapToGlobal(p));
    });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { RunDefaultAction(); });
    // Levels 1 and 2 sort by the clicked column; level 3 keeps its order.
    connect(DBGridEh1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (mode_ == 3 || !cdsStorage.active()) return;
        const QString field = model_->fieldOfColumn(section);
        if (!field.isEmpty()) SortDataSetBy(cdsStorage, field);
    });
    // Rows of a reversed bill and of a reversing bill in their colours.
    DBGridEh1->setCellColorFunction([this](const QModelIndex& index, const QString&, QColor& background, QColor&) {
        // A result without the ishongchong field leaves every row uncoloured.
        const int f = cdsStorage.fieldIndex(QStringLiteral("ishongchong"));
        if (f < 0) return;
        const int v = cdsStorage.valueAt(index.row(), f).toInt();
        if (v == 2)
            background = QColor(211, 36, 17);
        else if (v == 1)
            background = QColor(208, 56, 107);
    });
    connect(btnQuery, &QPushButton::clicked, this, [this] { RunQuery(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { ExportRows(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintRows(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { Close(); });
    connect(btnGoods, &QPushButton::clicked, this, [this] { ChooseGoods(); });
    connect(cbStorage, &QComboBox::currentIndexChanged, this, [this] { ApplyWarehouseRule(); });

    // Filling the warehouse list may change its index and so run ApplyWarehouseRule before
    // ApplyPriceRule; the price rule then reruns it once the NowPrice/NowAmount visibility is
    // known.
    FillWarehouseCombo(cbStorage, true);
    LoadGridLayout(layoutId_, DBGridEh1);
    ApplyPriceRule();
    if (!goodsLevel) LoadSortTree(SortTree->treeWidget(), skGoods);
}

// Finds the tree node by the category's cached name, so a category missing from the cache or the
// tree leaves the current selection as it is.
void TStorageGroupQueryForm::SelectCategory(int categoryIdx) {
    const QString name = sortNameOf(categoryIdx);
    if (name.isEmpty()) return;
    if (QTreeWidgetItem* item = findByText(SortTree->treeWidget(), name)) SortTree->setSelectedItem(item);
}

void TStorageGroupQueryForm::SelectWarehouse(int warehouseIdx) {
    const int i = cbStorage->findData(warehouseIdx);
    if (i >= 0) cbStorage->setCurrentIndex(i);
}

// Reads back the idx of the selected node through its name. With nothing or the root selected, it
// gets whatever an empty Variant converts to.
int TStorageGroupQueryForm::SelectedCategory() const { return sortFieldByName(selectedNodeText(SortTree), "idx").toInt(); }

// -1 means nothing is selected in the combo; RunQuery refuses that case before reading the data
// itself.
int TStorageGroupQueryForm::SelectedWarehouse() const { return cbStorage->currentIndex() < 0 ? -1 : cbStorage->currentData().toInt(); }

// Looked up through the category's name in the tree; a category not found there counts as having
// no children.
bool TStorageGroupQueryForm::CategoryHasChildren(int categoryIdx) const {
    const QString name = sortNameOf(categoryIdx);
    const QTreeWidgetItem* item = name.isEmpty() ? nullptr : findByText(SortTree->treeWidget(), name);
    return item && item->childCount() > 0;
}

// Columns whose tag is above 1 show only when the client may look at prices and the saved layout
// has them visible.
void TStorageGroupQueryForm::ApplyPriceRule() {
    const bool look = AppClient && AppClient->LookPrice;
    for (const DBGridColumn& c : DBGridEh1->columns())
        if (c.tag > 1) DBGridEh1->setColumnVisible(c.fieldName, look && c.visible);
    if (mode_ == 3) {
        auto visible = [this](const char* f) {
            const auto c = DBGridEh1->column(QString::fromLatin1(f));
            return c && c->visible;
        };
        // Taken after the price rule has run, so these flags hold the price-rule outcome that
        // ApplyWarehouseRule combines with the warehouse choice.
        nowPriceVisible_ = visible("NowPrice");
        nowAmountVisible_ = visible("NowAmount");
        ApplyWarehouseRule();
    }
}

// Level 3 only: shows the NowPrice and NowAmount columns for a single warehouse when costing is
// per warehouse, and otherwise only for index 0. The flags taken in ApplyPriceRule still apply on
// top.
void TStorageGroupQueryForm::ApplyWarehouseRule() {
    if (mode_ != 3) return;
    // Index 0 counts as not one warehouse, so the combo's first entry stands for the
    // multi-warehouse view.
    const bool single = cbStorage->currentIndex() > 0;
    const bool show = AppClient && AppClient->CostPerWarehouse ? single : !single;
    DBGridEh1->setColumnVisible(QStringLiteral("NowPrice"), show && nowPriceVisible_);
    DBGridEh1->setColumnVisible(QStringLiteral("NowAmount"), show && nowAmountVisible_);
}

// Needs a warehouse entry, and at level 3 a goods item chosen through ChooseGoods or handed in;
// each missing one gives its prompt and false. The rows it loads drive the popup, drill-down,
// export and print.
bool TStorageGroupQueryForm::RunQuery() {
    if (cbStorage->currentIndex() < 0) {
        TAppClient::ShowPromptBox(QStringLiteral("请选择仓库！"), 0);
        return false;
    }
    const int warehouse = cbStorage->currentData().toInt();
    int key = 0;
    if (mode_ == 3) {
        if (goodsIdx <= 0) {
            TAppClient::ShowPromptBox(QStringLiteral("请选择一个货品！"), 0);
            return false;
        }
        key = goodsIdx;
    } else {
        // Levels 1 and 2 query under the selected category. With no node selected the key is
        // whatever SelectedCategory gives for an empty lookup.
        key = SelectedCategory();
    }
    Variant data;
    // On a failed fetch the previous rows stay in the grid.
    if (!FetchStorageGroup(warehouse, key, mode_, startOf(dtpBegin->date()), startOf(dtpEnd->date()), data)) return false;
    cdsStorage.setData(data);
    // Level 3 lists movements in ListIndex then DoDate order; the other levels go by category code
    // until a header click re-sorts them.
    cdsStorage.setIndexFieldNames(mode_ == 3 ? QStringLiteral("ListIndex;DoDate") : QStringLiteral("SortCode"));
    return true;
}

// Level 1 offers the goods summary and sub-category view, level 2 the goods movements, level 3 the
// bill. All of them are disabled when there are no rows.
void TStorageGroupQueryForm::PreparePopup() {
    const bool rows = cdsStorage.active() && !cdsStorage.isEmpty();
    actGoodsSummary->setVisible(mode_ == 1);
    actSubSorts->setVisible(mode_ == 1);
    actGoodsDetail->setVisible(mode_ == 2);
    actBill->setVisible(mode_ == 3);
    actGoodsSummary->setEnabled(rows);
    // The sub-category view opens another level-1 window under the current row's category, which
    // helps only when that category has child nodes in the tree.
    actSubSorts->setEnabled(rows && CategoryHasChildren(cdsStorage.value(QStringLiteral("IDX")).toInt()));
    actGoodsDetail->setEnabled(rows);
    actBill->setEnabled(rows);
    // The default chosen here is what RunDefaultAction triggers on a double-click.
    pm1->setDefaultAction(mode_ == 1 ? actGoodsSummary : mode_ == 2 ? actGoodsDetail : actBill);
}

// Rebuilds the menu state first so a double-click triggers the same action, with the same enabled
// check, as the menu's default entry.
void TStorageGroupQueryForm::RunDefaultAction() {
    if (!cdsStorage.active() || cdsStorage.isEmpty()) return;
    PreparePopup();
    if (QAction* a = pm1->defaultAction(); a && a->isEnabled()) a->trigger();
}

void TStorageGroupQueryForm::ViewGoodsSummary() {
    if (!cdsStorage.active() || cdsStorage.isEmpty()) return;
    OpenStorageGoodsSummary(
        {Variant(int32_t(SelectedWarehouse())), cdsStorage.value(QStringLiteral("IDX")), Variant(dtpBegin->date()), Variant(dtpEnd->date())});
}

void TStorageGroupQueryForm::ViewSubSorts() {
    if (!cdsStorage.active() || cdsStorage.isEmpty()) return;
    OpenStorageGroupQuery({Variant(int32_t(SelectedWarehouse())), cdsStorage.value(QStringLiteral("IDX")), Variant(dtpBegin->date()), Variant(dtpEnd->date()),
                           Variant(int32_t(rightsMask_))});
}

void TStorageGroupQueryForm::ViewGoodsDetail() {
    if (!cdsStorage.active() || cdsStorage.isEmpty()) return;
    OpenStorageGoodsDetail(
        {Variant(int32_t(SelectedWarehouse())), cdsStorage.value(QStringLiteral("IDX")),
         Variant(GoodsDisplayText(cdsStorage.value(QStringLiteral("GoodName")).toString(), cdsStorage.value(QStringLiteral("GoodSpec")).toString())),
         Variant(dtpBegin->date()), Variant(dtpEnd->date())});
}

void TStorageGroupQueryForm::ViewBill() {
    if (!cdsStorage.active() || cdsStorage.isEmpty()) return;
    const int idx = cdsStorage.value(QStringLiteral("IDX")).toInt();
    // Rows without a positive IDX have no bill to open.
    if (idx <= 0) return;
    OpenBillByType(cdsStorage.value(QStringLiteral("BillTypeIDX")).toInt(), idx);
    // Reruns the query with the same conditions after the bill opener returns, so the grid shows
    // the bill's current state.
    RunQuery();
}

void TStorageGroupQueryForm::ChooseGoods() {
    // Asks the goods finder for a single pick; only the first picked row is used, and an empty or
    // missing result leaves the previous goods item.
    FindGoodsParams.FindGoodsSingle = true;
    Variant picked;
    FindGoods(picked);
    const DataPacket* p = picked.packet();
    if (!p || p->rows.empty()) return;
    auto val = [&](const char* f) {
        const int i = p->fieldIndex(QString::fromLatin1(f));
        return i >= 0 ? p->rows.front()[size_t(i)] : Variant();
    };
    goodsIdx = val("GOODSIDX").toInt();
    goodsText = GoodsDisplayText(val("GOODNAME").toString(), val("GOODSPEC").toString());
    RzButtonEdit7->setText(goodsText);
}

void TStorageGroupQueryForm::ExportRows() {
    // The export right is checked before the row check, so a user without it is refused even on an
    // empty grid.
    if (!CheckRight(rightsMask_, kRightExport)) return;
    if (!cdsStorage.active() || cdsStorage.isEmpty()) return;
    xls::SaveGridToExcel(*DBGridEh1);
}

void TStorageGroupQueryForm::PrintRows() {
    if (!cdsStorage.active() || cdsStorage.isEmpty()) return;
    // Printing checks for rows first and for the right second, the reverse of the export.
    if (!CheckRight(rightsMask_, kRightPrint)) return;
    // Report design is open to the super user or to a mask carrying the design bit.
    const bool design = IsSuperUser() || HasRightBit(rightsMask_, kRightDesign);
    DataPacket cond;
    cond.fields = {FieldDef{QStringLiteral("ID"), FieldType::Integer},
                   FieldDef{QStringLiteral("isUse"), FieldType::Boolean},
                   FieldDef{QStringLiteral("FieldName"), FieldType::String, 100},
                   FieldDef{QStringLiteral("ShowName"), FieldType::String, 100},
                   FieldDef{QStringLiteral("QueryType"), FieldType::Integer},
                   FieldDef{QStringLiteral("QueryTypeStr"), FieldType::String, 100},
                   FieldDef{QStringLiteral("QueryVal1"), FieldType::String, 100},
                   FieldDef{QStringLiteral("QueryVal2"), FieldType::String, 100},
                   FieldDef{QStringLiteral("QueryStr"), FieldType::String, 200}};
    // One condition row carries the date range as QueryVal1 and QueryVal2 for the print header;
    // the other columns are left empty.
    cond.rows.push_back({Variant(int32_t(1)), Variant(true), Variant(QString()), Variant(QString()), Variant(int32_t(0)), Variant(QString()),
                         Variant(dtpBegin->date().toString(QStringLiteral("yyyy-MM-dd"))), Variant(dtpEnd->date().toString(QStringLiteral("yyyy-MM-dd"))),
                         Variant(QString())});
    const Variant header = printing::BuildPrintHeader(Variant(cond));
    const Variant rows = printing::BuildPrintDataFromGrid(*DBGridEh1, cdsStorage.data());
    printing::PrintReportGroup(layoutId_, header, rows, design);
}

namespace {

// A mask of 0 or more handed in by the caller is used as it is; a negative one is fetched for the
// rights object. Without the look right no window is made, and callers must check for null.
TStorageGroupQueryForm* make(int mode, int layout, int rightsObject, int handedMask = -1) {
    const int mask = handedMask >= 0 ? handedMask : GetRightsMask(rightsObject);
    if (!CheckRight(mask, kRightLook)) return nullptr;
    return new TStorageGroupQueryForm(mode, layout, mask);
}

// Dates are set before the warehouse so that any reaction to the warehouse change already sees the
// handed dates.
void hand(TStorageGroupQueryForm* f, int warehouseIdx, const QDate& begin, const QDate& end) {
    f->dtpBegin->setDate(begin);
    f->dtpEnd->setDate(end);
    f->SelectWarehouse(warehouseIdx);
}

}  // namespace

TStorageGroupQueryForm* ShowStorageGroupQuery() { return make(1, 191, kGroupRights); }

// Level 3 opened from the stock summary. It queries only when a positive goods idx is handed in,
// so a drill-down on an empty grid opens the window with nothing loaded.
TStorageGroupQueryForm* ShowStorageGoodsDetail(int goodsIdx, const QString& goodsText) {
    TStorageGroupQueryForm* f = make(3, 502, kGroupRights);
    if (!f) return nullptr;
    f->goodsIdx = goodsIdx;
    f->goodsText = goodsText;
    f->RzButtonEdit7->setText(goodsText);
    // RunQuery still refuses when the warehouse combo has no current entry.
    if (goodsIdx > 0) f->RunQuery();
    return f;
}

// Level 1 opened from another window's sub-category view, using the caller's rights mask instead
// of fetching it again.
TStorageGroupQueryForm* ShowStorageGroupQueryWith(int warehouseIdx, int categoryIdx, const QDate& begin, const QDate& end, int rightsMask) {
    TStorageGroupQueryForm* f = make(1, 191, kGroupRights, rightsMask);
    if (!f) return nullptr;
    hand(f, warehouseIdx, begin, end);
    f->SelectCategory(categoryIdx);
    f->RunQuery();
    return f;
}

TStorageGroupQueryForm* ShowStorageGoodsSummaryWith(int warehouseIdx, int categoryIdx, const QDate& begin, const QDate& end) {
    TStorageGroupQueryForm* f = make(2, 501, kGroupRights);
    if (!f) return nullptr;
    hand(f, warehouseIdx, begin, end);
    f->SelectCategory(categoryIdx);
    f->RunQuery();
    return f;
}

// Level 3 opened from a level-2 row, checked against the detail rights object.
TStorageGroupQueryForm* ShowStorageGoodsDetailWith(int warehouseIdx, int goodsIdx, const QString& goodsText, const QDate& begin, const QDate& end) {
    TStorageGroupQueryForm* f = make(3, 502, kDetailRights);
    if (!f) return nullptr;
    f->goodsIdx = goodsIdx;
    f->goodsText = goodsText;
    f->RzButtonEdit7->setText(goodsText);
    hand(f, warehouseIdx, begin, end);
    // Called directly because selecting a warehouse that is already current emits no index change,
    // and the price columns would then keep their state.
    f->ApplyWarehouseRule();
    f->RunQuery();
    return f;
}

// ------------------------------------------------------------------------------------------------
// Stock summary and stock by warehouse

namespace {
const QString kPlaceholder = QStringLiteral("查询内容");
}

// The summary variant has no warehouse controls. AllStm, edtStm and btnStm exist only when
// perWarehouse is true, and the code below reaches them only under perWarehouse_.
TFRM_STORAGESELECT::TFRM_STORAGESELECT(bool perWarehouse, QWidget* parent) : TFRM_XXX(parent), perWarehouse_(perWarehouse) {
    setWindowTitle(perWarehouse ? QStringLiteral("分仓库存查询") : QStringLiteral("库存汇总查询"));
    // Wide enough for the red note beside the two totals and the three buttons.
    resize(900, 560);
    auto* root = new QVBoxLayout(body);
    auto* cond = new QHBoxLayout;
    if (perWarehouse) {
        AllStm = new QCheckBox(QStringLiteral("全部仓库"), body);
        AllStm->setChecked(true);
        edtStm = new QLineEdit(body);
        edtStm->setReadOnly(true);
        btnStm = new QPushButton(QStringLiteral(">>"), body);
        cond->addWidget(AllStm);
        cond->addWidget(new QLabel(QStringLiteral("仓   库"), body));
        cond->addWidget(edtStm);
        cond->addWidget(btnStm);
        connect(btnStm, &QPushButton::clicked, this, [this] { ChooseWarehouse(); });
        connect(AllStm, &QCheckBox::clicked, this, [this](bool on) {
            if (on) TickAllWarehouses();
        });
    }
    RzComboBox1 = new QComboBox(body);
    RzComboBox1->addItems({QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("拼音码"), QStringLiteral("规格"), QStringLiteral("条码")});
    RzComboBox1->setCurrentText(QStringLiteral("拼音码"));
    GLNR = new QLineEdit(body);
    GLNR->setPlaceholderText(kPlaceholder);
    // The two variants differ in this caption by a trailing space only.
    NotShow = new QCheckBox(perWarehouse ? QStringLiteral("零库存不显示 ") : QStringLiteral("零库存不显示"), body);
    btnQuery = new QPushButton(QStringLiteral("查询"), body);
    SortTree = new TreeComboBox(body);
    SortTree->setToolTip(QStringLiteral("货品类别"));
    cond->addWidget(new QLabel(QStringLiteral("查询条件"), body));
    cond->addWidget(RzComboBox1);
    cond->addWidget(GLNR);
    cond->addWidget(NotShow);
    cond->addWidget(btnQuery);
    cond->addWidget(SortTree);
    root->addLayout(cond);
    grid = new DBGrid(body);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setToolTip(QStringLiteral("双击展开明细"));
    model_ = new DataSetModel(&cdsMain, this);
    grid->setModel(model_);
    root->addWidget(grid);
    auto* bottom = new QHBoxLayout;
    auto* note = new QLabel(QStringLiteral("双击品名可以查询该商品进出明细表"), body);
    note->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    EdtNumber = new QLabel(body);
    EdtSummoney = new QLabel(body);
    lblMoney = new QLabel(perWarehouse ? QStringLiteral("总金额") : QStringLiteral("总 金 额"), body);
    btnExport = new QPushButton(QStringLiteral("导出"), body);
    btnPrint = new QPushButton(QStringLiteral("打印"), body);
    btnExit = new QPushButton(QStringLiteral("退出"), body);
    bottom->addWidget(note);
    bottom->addStretch();
    bottom->addWidget(new QLabel(perWarehouse ? QStringLiteral("总数量") : QStringLiteral("总 数 量"), body));
    bottom->addWidget(EdtNumber);
    bottom->addWidget(lblMoney);
    bottom->addWidget(EdtSummoney);
    for (QPushButton* b : {btnExport, btnPrint, btnExit}) bottom->addWidget(b);
    root->addLayout(bottom);

    // Grid columns in their order with their titles.
    struct Col {
        const char* field;
        const char* title;
        int width;
    };
    // A width of 0 hides the column: the summary keeps GoodIDX in its data for the drill-down
    // without showing it.
    static const Col kSummary[] = {{"GoodIDX", "", 0},           {"GoodCode", "货品编号", 100}, {"GoodName", "货品名称", 210}, {"TiaoMa", "条码", 90},
                                   {"GoodSpec", "货品规格", 86}, {"Number", "数量", 50},        {"GoodUnit", "单位", 44},      {"MovePrice", "单价", 70},
                                   {"Amount", "金额", 75},       {"PinYinCode", "拼音", 90},    {"MNumber", "辅助数量", 83},   {"MUnit", "辅助单位", 63},
                                   {"ZiDingYi1", "自定义1", 90}, {"ZiDingYi2", "自定义2", 90},  {"ZiDingYi3", "自定义3", 90}};
    static const Col kPerWarehouse[] = {
        {"StmName", "仓库名称", 115}, {"GoodCode", "货品编码", 134}, {"GoodName", "货品名称", 162}, {"TiaoMa", "条码", 90},       {"GoodSpec", "规格", 124},
        {"Number", "库存数量", 95},   {"GoodUnit", "单位", 53},      {"MovePrice", "库存单价", 86}, {"Amount", "金额", 75},       {"PinYinCode", "拼音", 145},
        {"MNumber", "辅助数量", 70},  {"MUnit", "辅助单位", 60},     {"ZiDingYi1", "自定义1", 80},  {"ZiDingYi2", "自定义2", 80}, {"ZiDingYi3", "自定义3", 80}};
    for (const Col& c : perWarehouse ? std::span<const Col>(kPerWarehouse) : std::span<const Col>(kSummary)) {
        DBGridColumn col;
        col.fieldName = QString::fromLatin1(c.field);
        col.title = QString::fromUtf8(c.title);
        col.titleHint = col.title;
        col.width = c.width;
        // The user's saved grid settings, applied further down, can change this visibility again.
        col.visible = c.width > 0;
        grid->addColumn(col);
    }
    // The auxiliary quantity: quantity / rate for goods with an auxiliary unit.
    cdsMain.addCalcField(FieldDef{QStringLiteral("MNumber"), FieldType::String, 100});
    // Leaves MNumber empty when there is no auxiliary unit or a rate of 0, which also keeps the
    // division away from zero. Number 10 at rate 3 gives 3.3333 in both variants.
    cdsMain.onCalcFields = [this](ClientDataSet& ds) {
        const QString unit = ds.value(QStringLiteral("MUnit")).toString();
        const double rate = ds.value(QStringLiteral("UNITRATE")).toDouble();
        if (unit.trimmed().isEmpty() || rate == 0) return;
        const double q = ds.value(QStringLiteral("Number")).toDouble() / rate;
        // "#0.0000", rounded half away from zero as every figure is; the summary drops the trailing zeros.
        ds.fieldByName(QStringLiteral("MNumber")).setValue(Variant(perWarehouse_ ? NumberText(q, 4) : NumberText(roundTo(q, 4), -1)));
    };

    connect(btnQuery, &QPushButton::clicked, this, [this] { RunQuery(); });
    connect(SortTree, &TreeComboBox::nodeSelected, this, [this] { RunQuery(); });
    connect(NotShow, &QCheckBox::clicked, this, [this] { ApplyFilter(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { ExportRows(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintRows(); });
    connect(btnExit, &QPushButton::clicked, this, [this] {
        CancelEdit();
        Close();
    });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { DrillDown(); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QString field = model_->fieldOfColumn(section);
        if (field.compare(QStringLiteral("Number"), Qt::CaseInsensitive) == 0)
            SortByTitle(QStringLiteral("NUMBER"));
        else if (field.compare(QStringLiteral("MovePrice"), Qt::CaseInsensitive) == 0)
            SortByTitle(QStringLiteral("MovePrice"));
        else if (field.compare(QStringLiteral("Amount"), Qt::CaseInsensitive) == 0)
            SortByTitle(QStringLiteral("Amount"));
    });
    connect(grid, &DBGrid::footerChanged, this, [this] { UpdateTotals(); });

    // The price rule is applied after the saved grid settings, so those settings can never show
    // MovePrice or Amount to a user without the price flag.
    lookPrice = AppClient && AppClient->LookPrice;
    // Column visibility from the user's grid settings, then the price rule.
    if (AppClient) {
        Variant cfg;
        // Grid settings are stored under 176 for the per-warehouse variant and under 190 for the
        // summary; the same numbers pick the report group in PrintRows.
        AppClient->GetGridConfig(perWarehouse ? 176 : 190, cfg);
        cdsGrid.setData(cfg);
        if (cdsGrid.active())
            for (int r = 0; r < cdsGrid.recordCount(); ++r)
                grid->setColumnVisible(cdsGrid.valueAt(r, cdsGrid.fieldIndex(QStringLiteral("ITEMNAME"))).toString(),
                                       cdsGrid.valueAt(r, cdsGrid.fieldIndex(QStringLiteral("ISVISIBLE"))).toBool());
    }
    grid->setColumnVisible(QStringLiteral("MovePrice"), lookPrice);
    grid->setColumnVisible(QStringLiteral("Amount"), lookPrice);
    lblMoney->setVisible(lookPrice);
    EdtSummoney->setVisible(lookPrice);
    LoadSortTree(SortTree->treeWidget(), skGoods);
    if (perWarehouse && AppClient) {
        // The system user gets every warehouse and others only the ones open to them. This list
        // serves only to name the warehouse picked in ChooseWarehouse.
        Variant stms(int32_t(AppClient->SysUser ? 0 : 10));
        bool ok = false;
        AppClient->QDataByInt(AppClient->AccountIdx, AppClient->UserIdx, stms,
                              AppClient->SysUser ? QStringLiteral("QBSCEGetStorageInfo") : QStringLiteral("QUSEROpenUsrCangku"), ok);
        if (ok) cdsStm.setData(stms);
    }
}

// The kind's position in the combo is put before the typed text, so kind 名称 (position 1) with
// "abc" sends "1abc". An unknown kind sends the text alone, and text equal to the placeholder
// counts as empty.
QString TFRM_STORAGESELECT::SearchText() const {
    static const QStringList kinds{QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("拼音码"), QStringLiteral("规格"), QStringLiteral("条码")};
    const int k = kinds.indexOf(RzComboBox1->currentText());
    // Text equal to the placeholder label is treated as no search text.
    const QString text = GLNR->text() == kPlaceholder ? QString() : GLNR->text();
    return (k >= 0 ? QString::number(k) : QString()) + text;
}

QString TFRM_STORAGESELECT::CategoryCode() const { return sortFieldByName(selectedNodeText(SortTree), "SortCode").toString().trimmed(); }

bool TFRM_STORAGESELECT::RunQuery() {
    if (!AppClient) return false;
    // Removes search text equal to the placeholder label so it is never sent as a search term.
    if (GLNR->text() == kPlaceholder) GLNR->clear();
    Variant data(SearchText());
    Variant code(CategoryCode());
    bool ok = false;
    // The per-warehouse query goes by search text and category code only; the summary also passes
    // the current time as both ends of its date range.
    if (perWarehouse_)
        AppClient->QTwoDataByTwoInt(AppClient->AccountIdx, AppClient->UserIdx, data, code, QStringLiteral("QQURYGetStoInforX"), ok);
    else
        AppClient->QTwoDataByIntAndDate(AppClient->AccountIdx, AppClient->UserIdx, QDateTime::currentDateTime(), QDateTime::currentDateTime(), data, code,
                                        QStringLiteral("QQURYGetStorgeSelect"), ok);
    if (!ok || !data.packet()) return false;
    // The window is disabled while the rows are loaded and enabled again before the local filter
    // is reapplied.
    setEnabled(false);
    cdsMain.setData(data);
    setEnabled(true);
    ApplyFilter();
    return true;
}

// Filters locally, without a new server query. A per-warehouse view limited to warehouse 5 with
// zero stock hidden gets "STORAGEIDX = 5 AND Number <> 0"; with neither the filter is switched
// off.
void TFRM_STORAGESELECT::ApplyFilter() {
    if (!cdsMain.active()) return;
    QStringList parts;
    // The warehouse condition applies only while 全部仓库 is unticked, using the idx last chosen
    // through ChooseWarehouse.
    if (perWarehouse_ && !AllStm->isChecked()) parts << QStringLiteral("STORAGEIDX = %1").arg(chosenWarehouse);
    if (NotShow->isChecked()) parts << QStringLiteral("Number <> 0");
    cdsMain.setFilter(parts.join(QStringLiteral(" AND ")));
    // Filtering is turned off when no condition remains, so an empty filter text never stays
    // active.
    cdsMain.setFiltered(!parts.isEmpty());
    UpdateTotals();
}

void TFRM_STORAGESELECT::UpdateTotals() {
    const bool on = cdsMain.active();
    // Quantities in their general form, amounts with two decimals, as the grid shows them.
    EdtNumber->setText(on ? FigureText(QStringLiteral("Number"), cdsMain.sum(QStringLiteral("Number"))) : QString());
    EdtSummoney->setText(on ? FigureText(QStringLiteral("Amount"), cdsMain.sum(QStringLiteral("Amount"))) : QString());
}

// A missing selector, a cancelled choice or idx 0 changes nothing. Otherwise the warehouse becomes
// the filter and 全部仓库 is unticked.
void TFRM_STORAGESELECT::ChooseWarehouse() {
    int idx = 0;
    QString name;
    if (!sharedOpeners().selectWarehouse || !sharedOpeners().selectWarehouse(idx, name) || idx == 0) return;
    chosenWarehouse = idx;
    if (cdsStm.active()) {
        const Variant n = cdsStm.lookup(QStringLiteral("IDX"), Variant(int32_t(idx)), QStringLiteral("STMNAM"));
        // When the idx is not in the loaded warehouse list, the edit keeps its previous name while
        // the filter already uses the new idx.
        if (!n.isNull()) edtStm->setText(n.toString().trimmed());
    }
    // Unticking here is what lets ApplyFilter add the warehouse condition.
    AllStm->setChecked(false);
    ApplyFilter();
}

// Runs only when the box is ticked; unticking it by hand leaves the filter as it is until a
// warehouse is chosen.
void TFRM_STORAGESELECT::TickAllWarehouses() {
    edtStm->clear();
    chosenWarehouse = 0;
    ApplyFilter();
}

void TFRM_STORAGESELECT::SortByTitle(const QString& field) {
    if (cdsMain.active()) TAppClient::SortDataSetByField(cdsMain, field);
}

// Opens a level-3 window modally for the current row, with the goods item and its name and spec.
// With no rows it passes 0 and an empty text.
void TFRM_STORAGESELECT::DrillDown() {
    const bool rows = cdsMain.active() && !cdsMain.isEmpty();
    // The two variants' results spell the goods idx field differently.
    const int goods = rows ? cdsMain.value(perWarehouse_ ? QStringLiteral("GOODIDX") : QStringLiteral("GoodIDX")).toInt() : 0;
    const QString text =
        rows ? GoodsDisplayText(cdsMain.value(QStringLiteral("GoodName")).toString(), cdsMain.value(QStringLiteral("GoodSpec")).toString()) : QString();
    // ShowStorageGoodsDetail returns null without the look right, and then nothing opens.
    if (TStorageGroupQueryForm* f = ShowStorageGoodsDetail(goods, text)) ShowModalAndFree(f);
}

void TFRM_STORAGESELECT::ExportRows() {
    // Both variants check the export right of object 190. Without a client no right is checked.
    if (AppClient && !AppClient->HasRight(AppClient->UserIdx, 190, kRightExport)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有导出该单据的权限！"), QStringLiteral("库存汇总查询"), 1);
        return;
    }
    if (!cdsMain.active() || cdsMain.isEmpty()) return;
    xls::SaveGridToExcel(*grid, QStringLiteral(".xls|*.xls|.xlsx|*.xlsx"), perWarehouse_ ? QStringLiteral("分仓库库存信息") : QStringLiteral("系统库存信息"));
}

void TFRM_STORAGESELECT::PrintRows() {
    if (!cdsMain.active()) return;
    // The print rows carry price and amount whatever the price flag.
    QVector<FieldDef> fields;
    if (perWarehouse_) fields << FieldDef{QStringLiteral("仓库名称"), FieldType::WideString, 50};
    fields << FieldDef{QStringLiteral("货品编号"), FieldType::WideString, 20} << FieldDef{QStringLiteral("货品名称"), FieldType::WideString, 100}
           << FieldDef{QStringLiteral("货品规格"), FieldType::WideString, 20} << FieldDef{QStringLiteral("数量"), FieldType::Float}
           << FieldDef{QStringLiteral("单位"), FieldType::WideString, 20} << FieldDef{QStringLiteral("单价"), FieldType::Float}
           << FieldDef{QStringLiteral("金额"), FieldType::Float};
    cdsReport.close();
    cdsReport.createDataSet(fields);
    // The report dataset is rebuilt empty before this check, so an empty grid prints nothing and
    // leaves an empty report set.
    if (cdsMain.isEmpty()) return;
    for (int r = 0; r < cdsMain.recordCount(); ++r) {
        auto v = [&](const char* f) { return cdsMain.valueAt(r, cdsMain.fieldIndex(QString::fromLatin1(f))); };
        cdsReport.append();
        int i = 0;
        if (perWarehouse_) cdsReport.field(i++).setValue(v("StmName"));
        for (const char* f : {"GoodCode", "GoodName", "GoodSpec", "Number", "GoodUnit", "MovePrice", "Amount"}) cdsReport.field(i++).setValue(v(f));
        cdsReport.post();
    }
    Variant header, unused;
    bool ok = false;
    // The print header is read through the query with today as both begin and end date; on failure
    // the report prints with an empty header.
    const QString today = QStringLiteral("'") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("'");
    if (AppClient)
        AppClient->GetDataBySqlStr(QStringLiteral("  DEIM_STM"), QStringLiteral(" distinct begindate = ") + today + QStringLiteral(", enddate = ") + today,
                                   QString(), QString(), AppClient->AccountIdx, -1, header, unused, ok);
    // Design mode is always allowed for these reports, unlike the movement query's print.
    printing::PrintReportGroup(perWarehouse_ ? 176 : 190, ok ? header : Variant(), cdsReport.data(), true);
}

// The summary window checks the look right of object 176 and the per-warehouse window that of
// object 230. Both return null after the refusal box.
TFRM_STORAGESELECT* ShowStorageSelect() {
    if (AppClient && !AppClient->HasRight(AppClient->UserIdx, 176, kRightLook)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), QStringLiteral("库存汇总查询单"), 1);
        return nullptr;
    }
    return new TFRM_STORAGESELECT(false);
}

TFRM_STORAGESELECT* ShowStoMiddStan() {
    if (AppClient && !AppClient->HasRight(AppClient->UserIdx, 230, kRightLook)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), QStringLiteral("分仓库存查询"), 1);
        return nullptr;
    }
    return new TFRM_STORAGESELECT(true);
}

}  // namespace belq::warehouse
