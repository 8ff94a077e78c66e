// TFRM_FIND: the modal partner picker ("往来单位查询"): partners by area, by category or by a text in
// one of three fields, with their balances for users who may see them; one partner, or several
// ticked ones (a click on the "选择" cell or the space bar ticks a row).
#include "Partners.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataModule.h"
#include "DataSetModel.h"
#include "FocusMover.h"
#include "FormParts.h"
#include "FrmRoot.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "SharedRoutines.h"
#include "SortTree.h"
#include "TreeComboBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace belq {

namespace {

// The result holder of the picker's unit.
struct PickResult {
    // Set only by confirm(). runPicker resets the whole holder before each run, so a closed or
    // cancelled picker answers false.
    bool confirmed = false;
    // Single choice: IDX and UNITNAME of the current row.
    int idx = 0;
    QString name;
    // Several choice: the ticked rows' IDX values and names, each list joined with commas in row
    // order.
    QString idxList, nameList;
} g_result;

// Text-search columns indexed by the cmbField item. Their order must match the items added in the
// constructor and the OperFlag2 index stored per user.
const char* const kFields[] = {"UnitCode", "UnitName", "SPELLCODE"};

// Picker window. Each search fills cds through FetchTradeList, and mode_ remembers which kind ran
// so again() can repeat it after a partner is added or edited. several_ decides between a single
// choice and ticking rows in a writable list.
class TFRM_FIND : public TFRM_JIBEN {
public:
    explicit TFRM_FIND(bool several, QWidget* parent = nullptr) : TFRM_JIBEN(parent), several_(several) {
        setObjectName(QStringLiteral("FRM_FIND"));
        setWindowTitle(QStringLiteral("往来单位查询"));
        resize(760, 480);
        auto* top = new QHBoxLayout;
        cmbArea = makeNamed<TreeComboBox>("cmbArea", this);
        cmbField = makeNamed<QComboBox>("cmbField", this);
        cmbField->addItems({QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("拼音")});
        // No field is preselected. showEvent sets the stored choice while restoring_ keeps
        // storeField from writing it back.
        cmbField->setCurrentIndex(-1);
        edtText = makeNamed<QLineEdit>("edtText", this);
        auto* btnQuery = makeNamed<QPushButton>("btnQuery", QStringLiteral("查询"), this);
        // Buttons are not auto-default, so Enter in the window does not press one of them.
        btnQuery->setAutoDefault(false);
        top->addWidget(new QLabel(QStringLiteral("地区")));
        top->addWidget(cmbArea, 1);
        top->addWidget(cmbField);
        top->addWidget(edtText, 1);
        top->addWidget(btnQuery);
        auto* split = split_ = new QSplitter(this);
        tvwSort = makeNamed<QTreeWidget>("UnitSort", split);
        tvwSort->setHeaderHidden(true);
        grid = makeNamed<DBGrid>("grid", split);
        split->setSizes({170, 590});
        model = new DataSetModel(&cds, this);
        SetUpListGrid(grid, model);
        // The footer shows the sums defined for the balance columns in buildColumns.
        grid->setFooterEnabled(true);
        buildColumns();
        auto* bottom = new QHBoxLayout;
        auto* btnAdd = makeNamed<QPushButton>("btnAdd", QStringLiteral("新增单位"), this);
        auto* btnOk = makeNamed<QPushButton>("btnOk", QStringLiteral("确定选择"), this);
        for (QPushButton* b : {btnAdd, btnOk}) b->setAutoDefault(false);
        bottom->addWidget(btnAdd);
        bottom->addStretch(1);
        bottom->addWidget(btnOk);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addWidget(split, 1);
        layout->addLayout(bottom);

        connect(btnQuery, &QPushButton::clicked, this, [this] { textSearch(); });
        FocusMover::keepKeys(edtText);  // Enter searches
        connect(edtText, &QLineEdit::returnPressed, this, [this] { textSearch(); });
        // The area search runs whenever the popup closes, even when the same item stays selected.
        connect(cmbArea, &TreeComboBox::popupClosed, this, [this] { areaSearch(); });
        // Fires on every current-item change. loading_ silences it while the tree is being filled.
        connect(tvwSort, &QTreeWidget::currentItemChanged, this, [this] { sortSearch(); });
        connect(btnOk, &QPushButton::clicked, this, [this] { confirm(false); });
        connect(btnAdd, &QPushButton::clicked, this, [this] { addPartner(); });
        // In several mode a double click also ticks the current row before the ticked rows are
        // collected.
        connect(grid, &QAbstractItemView::doubleClicked, this, [this] { confirm(true); });
        connect(grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
            // A single click ticks only in the Sel column and only in several mode.
            if (several_ && model->fieldOfColumn(i.column()).compare(QLatin1String("Sel"), Qt::CaseInsensitive) == 0) toggle();
        });
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
            const QString f = model->fieldOfColumn(col);
            // Sorting needs both a field behind the column and a loaded list.
            if (!f.isEmpty() && cds.active()) SortDataSetBy(cds, f);
        });
        connect(grid, &QWidget::customContextMenuRequested, this, [this, btnAdd](const QPoint& p) {
            QMenu m;
            m.addAction(QStringLiteral("新增单位"), this, [this] { addPartner(); });
            m.addAction(QStringLiteral("编辑单位"), this, [this] { editPartner(); });
            m.exec(grid->viewport()->mapToGlobal(p));
        });
        connect(cmbField, &QComboBox::currentIndexChanged, this, [this](int i) { storeField(i); });
        // The filter catches the space bar on the grid; see eventFilter.
        grid->installEventFilter(this);
    }

    // Must run before exec: fills the area combo and the category tree from their sort data.
    void prepare() {
        LoadSortTree(cmbArea->treeWidget(), skArea);
        // The first top-level item is relabelled and selected, so an area search at the root has
        // no area filter.
        if (QTreeWidgetItem* root = cmbArea->treeWidget()->topLevelItem(0)) {
            root->setText(0, QStringLiteral("所有地区"));
            cmbArea->setSelectedItem(root);
        }
        // Filling the tree changes its current item, and loading_ keeps that from starting
        // category searches.
        loading_ = true;
        LoadSortTree(tvwSort, skTradeUnit);
        tvwSort->expandAll();
        loading_ = false;
    }

    void showEvent(QShowEvent* e) override {
        // The columns shown are known before the window is placed, so that it is placed at the width
        // that shows them whole.
        if (!shown_) {
            // Decided before the first show, so fitWidth measures the balance columns only when
            // HasRight lets this user see them.
            balances_ = AppClient->HasRight(AppClient->UserIdx, 175, 1);
            setColumns();
            fitWidth();
        }
        TFRM_JIBEN::showEvent(e);
        // The rest runs once per window.
        if (shown_) return;
        shown_ = true;
        restoring_ = true;
        // A TableFlag of -1 skips the per-user storage and selects the third field, the pinyin
        // code.
        if (AppClient->TableFlag == -1) {
            cmbField->setCurrentIndex(2);
        } else {
            Variant data;
            const QString user = QString::number(AppClient->UserIdx), flag = QString::number(AppClient->TableFlag);
            // A failed query leaves cmbField without a selection, so text searches send no
            // condition.
            if (QueryAccountSQL(QStringLiteral(" select * from UserCustom where OPERID = ") + user + QStringLiteral(" and TableFlag = ") + flag, data)) {
                ClientDataSet row;
                row.setData(data);
                // With no stored row yet, one is inserted with OperFlag2 '0'; the code field is
                // selected only if the insert succeeded.
                if (row.isEmpty()) {
                    if (ExecAccountSQL(QStringLiteral(" insert into UserCustom (OPERID,TableFlag,TableName,OperFlag1,OperName1,OperFlag2,OperName2) ") +
                                       QStringLiteral(" values (") + user + QLatin1Char(',') + flag + QStringLiteral(",'','','','0','编码') ")))
                        cmbField->setCurrentIndex(0);
                } else {
                    const QString f = FieldText(row, QStringLiteral("OperFlag2")).trimmed();
                    bool ok = false;
                    const int i = f.toInt(&ok);
                    // A blank, non-numeric or out-of-range stored index falls back to 0, the code
                    // field.
                    cmbField->setCurrentIndex(f.isEmpty() || !ok || i < 0 || i > 2 ? 0 : i);
                }
            }
        }
        restoring_ = false;
        edtText->setFocus();
    }

    // The list is as wide as its shown columns (beside the category tree), within the screen.
    void fitWidth() {
        int columns = 0;
        for (const DBGridColumn& c : grid->columns())
            if (c.visible) columns += std::max(c.width, grid->minimumColumnWidth(c));
        // Adds both frames, a 40-pixel record-number column, the scroll bar and 4 pixels. Without
        // Sel and the balances, the set widths add up to 98+172+116+68+70 = 524 before these
        // extras.
        const int list = columns + 2 * grid->frameWidth() + 40 /* record numbers */ + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid) + 4;
        const int tree = 170;
        int wanted = tree + split_->handleWidth() + list;
        if (QLayout* l = layout()) wanted += l->contentsMargins().left() + l->contentsMargins().right();
        if (const QScreen* s = screen()) wanted = std::min(wanted, s->availableGeometry().width());
        // Only grows the window, and never beyond the screen's available width.
        if (wanted > width()) resize(wanted, height());
        // The list gets at least its wanted width, or all the room beside the 170-pixel tree if
        // that is more.
        split_->setSizes({tree, std::max(list, width() - tree)});
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        // In several mode the space bar toggles the current row and is consumed. Every other event
        // goes to the base filter.
        if (o == grid && e->type() == QEvent::KeyPress && several_ && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
            toggle();
            return true;
        }
        return TFRM_JIBEN::eventFilter(o, e);
    }

    // ---- The searches (one criterion at a time)
    void areaSearch() {
        mode_ = 1;
        QTreeWidgetItem* n = cmbArea->selectedItem();
        // No selection, or the root item, means no area filter. Otherwise the item's name is
        // turned into its code.
        const bool root = !n || !n->parent();
        search(root ? QString() : codeOf(skArea, n->text(0)), QString(), QString());
    }
    void sortSearch() {
        // Ignored while the tree is being filled.
        if (loading_) return;
        mode_ = 2;
        QTreeWidgetItem* n = tvwSort->currentItem();
        const bool root = !n || !n->parent();
        search(QString(), root ? QString() : codeOf(skTradeUnit, n->text(0)), QString());
    }
    void textSearch() {
        mode_ = 3;
        const QString text = edtText->text().trimmed();
        const int f = cmbField->currentIndex();
        // The server parses the condition into one of its fields and binds the text.
        const QString cond = text.isEmpty() || f < 0 ? QString() : QString::fromLatin1(kFields[f]) + QStringLiteral(" LIKE '%") + text + QStringLiteral("%'");
        search(QString(), QString(), cond);
    }
    void again() {
        // mode_ 0 (nothing searched yet) does nothing.
        if (mode_ == 1)
            areaSearch();
        else if (mode_ == 2)
            sortSearch();
        else if (mode_ == 3)
            textSearch();
    }
    void search(const QString& area, const QString& sort, const QString& cond) {
        Variant data;
        // A failed fetch keeps the previous list on screen.
        if (!FetchTradeList(area, sort, cond, data)) return;
        cds.setData(data);
        // Several mode keeps the list writable so tick() can set Sel; single mode makes it
        // read-only.
        cds.setReadOnly(!several_);
    }

    // ---- Confirming
    void confirm(bool byDoubleClick) {
        // With no list, or an empty one, nothing is chosen and the window stays open.
        if (!cds.active() || cds.isEmpty()) return;
        if (several_) {
            if (byDoubleClick) tick(true);
            QStringList idx, names;
            const int s = cds.fieldIndex(QStringLiteral("Sel")), i = cds.fieldIndex(QStringLiteral("IDX")), n = cds.fieldIndex(QStringLiteral("UnitName"));
            for (int r = 0; r < cds.recordCount(); ++r) {
                // Unticked rows are skipped. With none ticked both lists are empty, yet confirmed
                // still becomes true.
                if (!cds.valueAt(r, s).toBool()) continue;
                idx << QString::number(cds.valueAt(r, i).toInt());
                names << cds.valueAt(r, n).toString();
            }
            g_result.idxList = idx.join(QLatin1Char(','));
            g_result.nameList = names.join(QLatin1Char(','));
        } else {
            // Single mode takes the current row.
            g_result.idx = FieldInt(cds, QStringLiteral("IDX"));
            g_result.name = FieldText(cds, QStringLiteral("UNITNAME"));
        }
        g_result.confirmed = true;
        CloseWindow();
    }
    void toggle() {
        if (!cds.active() || cds.isEmpty()) return;
        tick(!cds.value(QStringLiteral("Sel")).toBool());
    }
    void tick(bool on) {
        // The row number is saved and restored around edit and post, so the cursor stays on the
        // toggled row.
        const int row = cds.recNo();
        cds.edit();
        cds.fieldByName(QStringLiteral("Sel")).setValue(Variant(on));
        cds.post();
        cds.setRecNo(row);
    }

    // ---- Adding and editing partners on the spot
    void addPartner() {
        int sort = 0;
        // With a category below the root selected, the new partner starts in it; its IDX is looked
        // up by name in the category cache. Otherwise the value is 0.
        if (QTreeWidgetItem* n = tvwSort->currentItem(); n && n->parent())
            if (ClientDataSet* c = SortCache(skTradeUnit)) sort = c->lookup(QStringLiteral("SortName"), Variant(n->text(0)), QStringLiteral("IDX")).toInt();
        // Returns early when the dialog reports no save, or when no list has been loaded yet.
        if (!EditTradeUnitRecord(-1, sort) || !cds.active()) return;
        // In category mode the tree is reloaded under loading_ so the reload itself starts no
        // searches. The category search then runs once.
        if (mode_ == 2) {
            loading_ = true;
            ReloadSortTree(tvwSort, skTradeUnit);
            tvwSort->expandAll();
            loading_ = false;
            sortSearch();
        } else {
            again();
        }
    }
    void editPartner() {
        if (!cds.active() || cds.isEmpty()) return;
        const int idx = FieldInt(cds, QStringLiteral("IDX"));
        if (!EditTradeUnitRecord(idx, 0)) return;
        again();
        // After the search repeats, the cursor goes back to the edited partner by IDX.
        if (cds.active()) cds.locate(QStringLiteral("IDX"), Variant(int32_t(idx)));
    }

private:
    static QString codeOf(int kind, const QString& name) {
        ClientDataSet* c = SortCache(kind);
        // Turns a tree item's name into its SortCode; with no cache the code is empty, which means
        // no filter.
        return c ? c->lookup(QStringLiteral("SortName"), Variant(name), QStringLiteral("SortCode")).toString() : QString();
    }
    void storeField(int i) {
        // Skipped while showEvent restores the choice, when the selection is cleared, and when
        // TableFlag is -1. Otherwise the index and its caption go into the user's UserCustom row.
        if (restoring_ || i < 0 || AppClient->TableFlag == -1) return;
        ExecAccountSQL(QStringLiteral(" update UserCustom set OperFlag2 = '") + QString::number(i) + QStringLiteral("',OperName2 = ") +
                       sqlQuote(cmbField->itemText(i)) + QStringLiteral(" ") + QStringLiteral(" where OPERID = ") + QString::number(AppClient->UserIdx) +
                       QStringLiteral(" and TableFlag = ") + QString::number(AppClient->TableFlag));
    }
    // The column list with its titles, from the start: the header shows them before the first search.
    void buildColumns() {
        const struct {
            const char* field;
            const char* title;
            int width;
            Qt::Alignment alignment;
            FooterKind footer;
        } cols[] = {{"Sel", "选择", 50, Qt::AlignCenter, FooterKind::None},
                    {"UnitCode", "单位编码", 98, {}, FooterKind::None},
                    {"UnitName", "单位名称", 172, {}, FooterKind::None},
                    {"Receivable", "应收", 88, Qt::AlignRight | Qt::AlignVCenter, FooterKind::Sum},
                    {"Payable", "应付", 87, Qt::AlignRight | Qt::AlignVCenter, FooterKind::Sum},
                    {"SPELLCODE", "拼音代码", 116, Qt::AlignRight | Qt::AlignVCenter, FooterKind::None},
                    {"SortName", "类别", 68, {}, FooterKind::None},
                    {"AreaName", "地区", 70, {}, FooterKind::None}};
        // The column list is fixed here, and setColumns only changes visibility, so fieldOfColumn
        // and the header sort always see the same columns.
        grid->clearColumns();
        for (const auto& c : cols) {
            DBGridColumn col;
            col.fieldName = QString::fromLatin1(c.field);
            col.title = QString::fromUtf8(c.title);
            col.width = c.width;
            col.alignment = c.alignment;
            col.footer = c.footer;
            grid->addColumn(col);
        }
        setColumns();
    }
    // Which listed columns show: the tick in the several-partners mode, the balances with the right.
    void setColumns() {
        grid->setColumnVisible(QStringLiteral("Sel"), several_);
        grid->setColumnVisible(QStringLiteral("Receivable"), balances_);
        grid->setColumnVisible(QStringLiteral("Payable"), balances_);
    }

public:
    TreeComboBox* cmbArea = nullptr;
    QComboBox* cmbField = nullptr;
    QLineEdit* edtText = nullptr;
    QTreeWidget* tvwSort = nullptr;
    DBGrid* grid = nullptr;
    DataSetModel* model = nullptr;
    ClientDataSet cds;

private:
    QSplitter* split_ = nullptr;
    // true for the several-partners mode, where rows are ticked and lists are returned.
    bool several_ = false;
    // Set on the first show, so showEvent's setup runs once.
    bool shown_ = false;
    // Suppresses sortSearch while the category tree is filled or reloaded.
    bool loading_ = false;
    // Suppresses storeField while showEvent restores the stored field choice.
    bool restoring_ = false;
    // Whether the user may see the receivable and payable columns.
    bool balances_ = false;
    // Last search kind: 0 none, 1 area, 2 category, 3 text.
    int mode_ = 0;
};

// Creates, prepares and runs the picker modally, the window freed afterwards; true when a choice was
// confirmed (in g_result).
bool runPicker(bool several) {
    // Cleared before every run, so a previous choice cannot leak into this one.
    g_result = PickResult();
    QPointer<TFRM_FIND> f = new TFRM_FIND(several);
    try {
        f->prepare();
        f->exec();
    } catch (...) {
        delete f.data();
        throw;
    }
    delete f.data();
    return g_result.confirmed;
}

}  // namespace

bool SelectTradeUnitIdxName(int& idx, QString& name) {
    // idx and name change only on a confirmed choice.
    if (!runPicker(false)) return false;
    idx = g_result.idx;
    name = g_result.name;
    return true;
}

bool SelectTradeUnitList(QString& idxList, QString& nameList) {
    // Both lists change only on a confirmed choice.
    if (!runPicker(true)) return false;
    idxList = g_result.idxList;
    nameList = g_result.nameList;
    return true;
}

int SelectTradeUnit(const Variant&) {
    try {
        // A cancel and an exception from the picker both give 0.
        return runPicker(false) ? g_result.idx : 0;
    } catch (...) {
        return 0;
    }
}

void SelectTradeUnitName(const Variant&, QString& name) {
    try {
        // A cancel empties name; an exception leaves it as it was.
        name = runPicker(false) ? g_result.name : QString();
    } catch (...) {
    }
}

}  // namespace belq
