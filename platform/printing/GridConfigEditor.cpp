/*
 * Edits a stored grid layout. A tree built from sort rows lets the user pick a grid, and picking a
 * level-2 node loads that grid's column rows into items, which the grid shows. The up and down
 * buttons swap ItemIndex values and the colour button writes the Color field. Saving sends the
 * dataset's change log with the frozen-column count and the record limit, then reloads. Loading
 * renumbers ItemIndex to 1..n when it is out of step, and the move buttons rely on that.
 * ShowGridConfig runs the dialog modally with gEditor pointing at it; SaveGridLayout uses an
 * unshown form to copy a live grid's order and widths and save them.
 */
#include "GridConfigEditor.h"
#include "ColorText.h"
#include "Guarded.h"
#include "ItemColumns.h"

#include "ClientDataSet.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "GrideConfig.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "SortTree.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace belq::printing {

namespace {
// The form ShowGridConfig is running, which CurrentGridConfig returns; nullptr at other times.
TGridConfigForm* gEditor = nullptr;

// Counts ancestors: a top-level node gives 0, its children 1 (the group nodes made bold), and
// their children 2 (the grid nodes that nodeChosen and SelectGrid act on); a null item also gives
// 0.
int levelOf(QTreeWidgetItem* item) {
    int level = 0;
    for (QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent()) ++level;
    return level;
}

// Returns -1 for text that is not a whole number, so SaveGridItems rejects it exactly as it
// rejects a typed -1.
int wholeNumber(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : -1;
}

// The colour a row's text gives, as the grid shows it: no colour is the window colour.
QColor colorOf(const QString& text) {
    const QColor c = ColorFromText(text);
    return c.isValid() ? c : QApplication::palette().color(QPalette::Base);
}

}  // namespace

TGridConfigForm::TGridConfigForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("单据配置"));
    items = new ClientDataSet;
    treeData_ = new ClientDataSet;
    model_ = new DataSetModel(items, this);
    auto* lay = new QHBoxLayout(this);
    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setMinimumWidth(180);
    lay->addWidget(tree);
    auto* right = new QVBoxLayout;
    auto* nums = new QHBoxLayout;
    nums->addWidget(new QLabel(QStringLiteral("左固定列："), this));
    frozenEdit = new QLineEdit(this);
    nums->addWidget(frozenEdit);
    limitLabel = new QLabel(QStringLiteral("单据记录上限："), this);
    nums->addWidget(limitLabel);
    limitEdit = new QLineEdit(this);
    nums->addWidget(limitEdit);
    right->addLayout(nums);
    grid = new DBGrid(this);
    grid->setModel(model_);
    addItemColumns(grid, {{"ItemName", "名称"}, {"ShowName", "标题"}, {"Width", "列宽"}, {"Visible", "显示"}}, "ItemName");
    right->addWidget(grid, 1);
    auto* buttons = new QHBoxLayout;
    btnUp = new QPushButton(QStringLiteral("↑ 上移"), this);
    btnDown = new QPushButton(QStringLiteral("↓ 下移"), this);
    colorBox = new QLabel(this);
    colorBox->setMinimumWidth(60);
    colorBox->setAutoFillBackground(true);
    btnColor = new QPushButton(QStringLiteral("..."), this);
    btnBatch = new QPushButton(QStringLiteral("批号 显示设置"), this);
    btnBarcode = new QPushButton(QStringLiteral("条码 显示设置"), this);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{btnUp, btnDown, colorBox, btnColor, btnBatch, btnBarcode, btnSave}) buttons->addWidget(w);
    right->addLayout(buttons);
    lay->addLayout(right, 1);

    connect(btnUp, &QPushButton::clicked, this, &TGridConfigForm::MoveUp);
    connect(btnDown, &QPushButton::clicked, this, &TGridConfigForm::MoveDown);
    connect(btnColor, &QPushButton::clicked, this, &TGridConfigForm::chooseColor);
    // After a save the server accepted, the grid is reloaded so the rows and both numbers show
    // what is now stored; a refused or empty save leaves the edits in place.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (SaveGridItems()) LoadGridItems(gridId_);
        });
    });
    // Kind 1 switches the batch-number column in every stored layout and kind 2 the barcode
    // column; the current grid is reloaded only when the switch actually ran.
    connect(btnBatch, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (SetBillColumnVisibility(1)) LoadGridItems(gridId_);
        });
    });
    connect(btnBarcode, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (SetBillColumnVisibility(2)) LoadGridItems(gridId_);
        });
    });
    // Selecting a tree node loads its grid, so the setCurrentItem call in SelectGrid is what loads
    // a layout.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) { guarded([&] { nodeChosen(cur); }); });
    connect(model_, &DataSetModel::currentRowChanged, this, [this] { UpdateButtons(); });

    // Without the sort rows the tree stays empty and treeData_ stays inactive, so gridIdOfName and
    // SelectGrid find nothing.
    Variant packet;
    if (QuerySortRows(QStringLiteral("BillSort"), packet)) {
        treeData_->setData(packet);
        BuildSortTree(tree, packet);
        // Group nodes in bold.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (levelOf(*it) == 1) {
                QFont f = (*it)->font(0);
                f.setBold(true);
                (*it)->setFont(0, f);
            }
        tree->expandAll();
    }
    UpdateButtons();
    resize(760, 480);
}

// model_ is deleted before items so the model never outlives the dataset it reads; clearing
// gEditor here also covers a form left behind by an exception.
TGridConfigForm::~TGridConfigForm() {
    if (gEditor == this) gEditor = nullptr;
    delete model_;
    model_ = nullptr;
    delete items;
    delete treeData_;
}

// Only rows whose trimmed SortCode is longer than three characters count as grids. The first such
// row with exactly that SortName gives its IDX, and 0 means no match or no tree data.
int TGridConfigForm::gridIdOfName(const QString& name) const {
    if (!treeData_->active()) return 0;
    const int code = treeData_->fieldIndex(QStringLiteral("SortCode"));
    const int nm = treeData_->fieldIndex(QStringLiteral("SortName"));
    const int id = treeData_->fieldIndex(QStringLiteral("IDX"));
    for (int r = 0; r < treeData_->recordCount(); ++r)
        if (treeData_->valueAt(r, code).toString().trimmed().size() > 3 && treeData_->valueAt(r, nm).toString() == name)
            return treeData_->valueAt(r, id).toInt();
    return 0;
}

// Maps the id to a SortName, where the last matching grid row wins, then selects the level-2 node
// with that text; the currentItemChanged handler then loads the layout. Returns false when either
// the id or the node is not found.
bool TGridConfigForm::SelectGrid(int gridId) {
    if (!treeData_->active()) return false;
    QString name;
    const int code = treeData_->fieldIndex(QStringLiteral("SortCode"));
    for (int r = 0; r < treeData_->recordCount(); ++r)
        if (treeData_->valueAt(r, code).toString().trimmed().size() > 3 &&
            treeData_->valueAt(r, treeData_->fieldIndex(QStringLiteral("IDX"))).toInt() == gridId)
            name = treeData_->valueAt(r, treeData_->fieldIndex(QStringLiteral("SortName"))).toString();
    if (name.isEmpty()) return false;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (levelOf(*it) == 2 && (*it)->text(0) == name) {
            tree->setCurrentItem(*it);
            return true;
        }
    return false;
}

// Only level-2 nodes load a layout; the title then shows the group and the grid, as in 单据配置 ->
// group -> grid.
void TGridConfigForm::nodeChosen(QTreeWidgetItem* item) {
    const int level = levelOf(item);
    if (level == 2) {
        LoadGridItems(gridIdOfName(item->text(0)));
        setWindowTitle(QStringLiteral("单据配置 -> ") + item->parent()->text(0) + QStringLiteral(" -> ") + item->text(0));
    } else if (level == 1) {
        setWindowTitle(QStringLiteral("单据配置 -> ") + item->text(0));
    } else {
        setWindowTitle(QStringLiteral("单据配置"));
    }
}

bool TGridConfigForm::LoadGridItems(int gridId) {
    int frozen = 0, limit = -1;
    Variant layout;
    // When the fetch fails, the previous grid id, numbers and rows stay as they were.
    if (!FetchGridLayout(gridId, frozen, limit, layout)) return false;
    gridId_ = gridId;
    frozenEdit->setText(QString::number(frozen));
    limitEdit->setText(QString::number(limit));
    loadedFrozen_ = frozenEdit->text();
    loadedLimit_ = limitEdit->text();
    // A limit of -1 means the grid has no record limit: the edit and its label are hidden, and
    // SaveGridItems neither checks nor sends the value.
    limitEdit->setVisible(limit != -1);
    limitLabel->setVisible(limit != -1);
    items->setData(layout);
    if (items->active()) {
        items->setIndexFieldNames(QStringLiteral("ItemIndex"));
        items->last();
        // Renumbering runs only when the last ItemIndex differs from the row count. Indexes 2, 5,
        // 7 end on 7 with 3 rows and become 1, 2, 3; indexes 1, 2, 3 are left alone.
        if (!items->isEmpty() && items->value(QStringLiteral("ItemIndex")).toInt() != items->recordCount()) {
            // Renumber 1, 2, 3, ... in ItemIndex order: collect the keys first, the order moves as we write.
            std::vector<int> ids;
            for (int r = 0; r < items->recordCount(); ++r) ids.push_back(items->valueAt(r, items->fieldIndex(QStringLiteral("ID"))).toInt());
            for (int i = 0; i < int(ids.size()); ++i) {
                if (!items->locate(QStringLiteral("ID"), Variant(int32_t(ids[size_t(i)])))) continue;
                if (items->value(QStringLiteral("ItemIndex")).toInt() != i + 1) {
                    items->edit();
                    items->fieldByName(QStringLiteral("ItemIndex")).setValue(Variant(int32_t(i + 1)));
                    items->post();
                }
            }
        }
        items->first();
    }
    UpdateButtons();
    return true;
}

// Copies a shown grid's column order and widths into the rows. pos counts every live column,
// matched or not, and the row whose FieldName equals the column's field name, ignoring case, gets
// that position as its ItemIndex. A negative stored width falls back to the width the view shows.
// Rows are edited only when the width or the index differs.
void TGridConfigForm::TakeLiveColumns(const DBGrid& live) {
    if (!items->active()) return;
    int pos = 0;
    for (const DBGridColumn& c : live.columns()) {
        ++pos;
        const int field = items->fieldIndex(QStringLiteral("FieldName"));
        for (int r = 0; r < items->recordCount(); ++r) {
            if (items->valueAt(r, field).toString().compare(c.fieldName, Qt::CaseInsensitive) != 0) continue;
            // setRecNo is 1-based, while r counts from 0.
            items->setRecNo(r + 1);
            const int width = c.width >= 0 ? c.width : live.columnWidth(live.modelColumnOfField(c.fieldName));
            if (items->value(QStringLiteral("Width")).toInt() != width || items->value(QStringLiteral("ItemIndex")).toInt() != pos) {
                items->edit();
                items->fieldByName(QStringLiteral("Width")).setValue(Variant(int32_t(width)));
                items->fieldByName(QStringLiteral("ItemIndex")).setValue(Variant(int32_t(pos)));
                items->post();
            }
            break;
        }
    }
    items->first();
    UpdateButtons();
}

bool TGridConfigForm::SaveGridItems() {
    if (!items->active()) return false;
    // Posts a row still in edit so changeCount sees it. With no row changes and both numbers as
    // they were loaded, there is nothing to send.
    items->checkBrowseMode();
    if (items->changeCount() == 0 && frozenEdit->text() == loadedFrozen_ && limitEdit->text() == loadedLimit_) return false;
    const int frozen = wholeNumber(frozenEdit->text());
    const int limit = wholeNumber(limitEdit->text());
    // The frozen count must lie between 0 and the row count; with 5 rows, 6 is refused.
    if (frozen == -1 || frozen > items->recordCount()) {
        msgbox::ShowMessage(QStringLiteral("请输入正确的左固定列数！"));
        return false;
    }
    // isVisibleTo(this) reflects whether LoadGridItems hid the limit, even when the form itself is
    // never shown, as in SaveGridLayout. A visible limit must lie between 1 and 1000.
    if (limitEdit->isVisibleTo(this) && (limit < 1 || limit > 1000)) {
        msgbox::ShowMessage(QStringLiteral("请输入正确的单据记录上限！\r\n单据记录范围: 1 ～ 1000。"));
        return false;
    }
    // The list id comes from the current row's ListID, or from the loaded grid id when there are
    // no rows.
    const int listId = items->isEmpty() ? gridId_ : items->value(QStringLiteral("ListID")).toInt();
    // Without row changes an empty delta is sent, so only the two numbers are stored; a hidden
    // limit is sent as -1.
    const Variant delta = items->changeCount() > 0 ? items->delta() : Variant();
    if (!UpdateGridLayout(delta, listId, frozen, limitEdit->isVisibleTo(this) ? limit : -1)) return false;
    // Merging the change log and storing the sent texts make the next save see no change until
    // something is edited again.
    items->mergeChangeLog();
    loadedFrozen_ = frozenEdit->text();
    loadedLimit_ = limitEdit->text();
    return true;
}

// Swaps ItemIndex with the row one lower or one higher; at either end no such row exists and
// nothing happens. Moving up from index 3 gives the row at 2 the index 3 and the current row the
// index 2. Rows are found again by ID because each post shifts the index order, and the cursor
// ends on the moved row.
void TGridConfigForm::swapWith(int delta) {
    if (!items->active() || items->isEmpty()) return;
    const int a = items->value(QStringLiteral("ItemIndex")).toInt();
    const int id = items->value(QStringLiteral("ID")).toInt();
    const int other = a + delta;
    int otherId = 0;
    const int idxField = items->fieldIndex(QStringLiteral("ItemIndex"));
    for (int r = 0; r < items->recordCount(); ++r)
        if (items->valueAt(r, idxField).toInt() == other) otherId = items->valueAt(r, items->fieldIndex(QStringLiteral("ID"))).toInt();
    if (otherId == 0) return;
    items->locate(QStringLiteral("ID"), Variant(int32_t(otherId)));
    items->edit();
    items->fieldByName(QStringLiteral("ItemIndex")).setValue(Variant(int32_t(a)));
    items->post();
    items->locate(QStringLiteral("ID"), Variant(int32_t(id)));
    items->edit();
    items->fieldByName(QStringLiteral("ItemIndex")).setValue(Variant(int32_t(other)));
    items->post();
    items->locate(QStringLiteral("ID"), Variant(int32_t(id)));
    UpdateButtons();
}

void TGridConfigForm::MoveUp() { swapWith(-1); }
void TGridConfigForm::MoveDown() { swapWith(+1); }

// Up is enabled above index 1 and down below the row count; these bounds hold because loading
// keeps the indexes at 1..n.
void TGridConfigForm::UpdateButtons() {
    const bool rows = items->active() && !items->isEmpty();
    const int a = rows ? items->value(QStringLiteral("ItemIndex")).toInt() : 0;
    btnUp->setEnabled(rows && a > 1);
    btnDown->setEnabled(rows && a < items->recordCount());
    QPalette pal = colorBox->palette();
    pal.setColor(QPalette::Window, colorOf(rows ? items->value(QStringLiteral("Color")).toString() : QString()));
    colorBox->setPalette(pal);
}

void TGridConfigForm::chooseColor() {
    if (!items->active() || items->isEmpty()) return;
    // A cancelled colour dialog returns an invalid colour, and the row is left unchanged.
    const QColor c = QColorDialog::getColor(colorOf(items->value(QStringLiteral("Color")).toString()), this);
    if (!c.isValid()) return;
    items->edit();
    items->fieldByName(QStringLiteral("Color")).setValue(ColorToText(c));
    items->post();
    UpdateButtons();
}

// gEditor points at the stack form only while it runs. Live columns are taken over only when the
// grid was found and selected; with id 0 the dialog opens with no grid chosen.
void ShowGridConfig(int gridId, DBGrid* liveGrid) {
    guarded([&] {
        TGridConfigForm form(QApplication::activeWindow());
        gEditor = &form;
        if (gridId > 0 && form.SelectGrid(gridId) && liveGrid) form.TakeLiveColumns(*liveGrid);
        form.exec();
        gEditor = nullptr;
    });
}

void ShowSystemGridConfig() {
    if (GridConfigAllowed()) ShowGridConfig(0, nullptr);
}

// Uses a form that is never shown and never set as gEditor. Nothing happens when the grid is not
// found, and the result is always 0.
int SaveGridLayout(int gridId, DBGrid* liveGrid) {
    guarded([&] {
        TGridConfigForm form;
        if (!form.SelectGrid(gridId)) return;
        if (liveGrid) form.TakeLiveColumns(*liveGrid);
        if (form.SaveGridItems()) msgbox::ShowMessage(QStringLiteral("保存完成！"));
    });
    return 0;
}

TGridConfigForm* CurrentGridConfig() { return gEditor; }

}  // namespace belq::printing
