/*
 * Maintains the income and expense item lists: a tree window shows the categories, and a grid
 * lists the items of the selected category. The window runs in browse mode (FPickKind 0, from
 * ShowAccountManage) or as a modal picker (from SelectAccountItem) that prunes the tree and
 * returns the chosen item's IDX. Adding, modifying and viewing items opens TFRM_ACCOUNTITEM
 * through EditAccountItem, which gets the current grid dataset so it can reject duplicate codes
 * and names. Adding and renaming categories opens TFRM_ITEMSORTADD. Every change goes to the
 * server as a dataset delta through sendDelta, and the affected lists are then reloaded from the
 * server.
 */
#include "AccountManage.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FormParts.h"
#include "FrmZlItem.h"
#include "MsgBox.h"
#include "partners/CategoryEditor.h"
#include "partners/Partners.h"
#include "pinyin/PinyinClient.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>
#include <vector>

namespace belq::masterdata {

namespace {

// Right number that both openers check with HasRight before the window is used.
constexpr int roAccountManage = 243;
// Categories that RenameCategory and DeleteCategory refuse; every entry of kClosedCodes below is
// also in this list.
const QStringList kFixedCodes{QStringLiteral("01"),   QStringLiteral("02"),   QStringLiteral("0101"), QStringLiteral("0102"),
                              QStringLiteral("0103"), QStringLiteral("0201"), QStringLiteral("0202"), QStringLiteral("0203")};
// Categories whose items are fixed: no add, modify or delete there.
const QStringList kClosedCodes{QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0201"), QStringLiteral("0202")};
// Inclusive item IDX range that DeleteItem refuses without asking; modifying these items is still
// allowed.
constexpr int kFirstProtectedItem = 59, kLastProtectedItem = 74;
const QString kCaption = QStringLiteral("收入支出项目维护");
const QString kItemCaption = QStringLiteral("项目管理！");

// Sends the dataset's pending changes under the current account and user and returns the server's
// success flag; merging the change log is left to the caller.
bool sendDelta(ClientDataSet& ds, const QString& command) {
    Variant delta = ds.delta(), param;
    bool ok = false;
    OleCheck(ServerClient().UDeltaData(AppClient->AccountIdx, AppClient->UserName, delta, ok, param, command));
    return ok;
}

// Fills ds only when the server reports success and returns a packet; otherwise ds keeps its
// previous contents and false is returned. The optional in value is sent as the starting content
// of the data parameter.
bool loadByInt(ClientDataSet& ds, int key, const QString& command, const Variant& in = Variant()) {
    Variant data = in;
    bool ok = false;
    OleCheck(ServerClient().QDataByInt(AppClient->AccountIdx, key, data, command, ok));
    if (ok && data.packet()) ds.setData(data);
    return ok && data.packet();
}

// ---- The category dialog "项目类别"

class TFRM_ITEMSORTADD : public TFRM_ZLLB {
public:
    // Configures the shared category dialog for this table: code field, name field and server
    // update command. The code field is read-only because the caller supplies it.
    TFRM_ITEMSORTADD() {
        setObjectName(QStringLiteral("FRM_ITEMSORTADD"));
        setWindowTitle(QStringLiteral("项目类别"));
        FCodeField = QStringLiteral("ITEMSORTCODE");
        FNameField = QStringLiteral("SORTNAME");
        FUpdateCommand = QStringLiteral("UBSCEUpdateAccountSort");
        dbedt_code->setReadOnly(true);  // the tree window proposes the code
        CM_Button3->hide();
    }
    // IDX of the category being renamed; EditItemSort sets it to -1 for a new one.
    int FCategoryIdx = -1;

    // Loads only the category with FCategoryIdx, and unlocks the dataset for editing only when
    // that load succeeded.
    void LoadCategories() override {
        if (loadByInt(cltdsMain, FCategoryIdx, QStringLiteral("QBSCEGetAccountSort"))) cltdsMain.setReadOnly(false);
    }
};

// ---- The item editor "收入支出项目"

class TFRM_ACCOUNTITEM : public TBoundRecordDialog {
public:
    // Lays out the three bound fields in a grid; the stretch in row 3 keeps them at the top.
    TFRM_ACCOUNTITEM() : TBoundRecordDialog("FRM_ACCOUNTITEM", QStringLiteral("收入支出项目"), 380, 200, QStringLiteral("ITEMCODE")) {
        auto* g = new QGridLayout(PnlTop);
        edtName = binder.make<QLineEdit>("edtName", "ITEMNAME");
        cmbSort = binder.make<QComboBox>("cmbSort", "SORTIDX");
        cmbSort->setEnabled(false);  // the category is the opener's
        edtCode = binder.make<QLineEdit>("edtCode", "ITEMCODE");
        g->addWidget(new QLabel(QStringLiteral("项目名称："), PnlTop), 0, 0);
        g->addWidget(edtName, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("项目类别："), PnlTop), 1, 0);
        g->addWidget(cmbSort, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("项目编码："), PnlTop), 2, 0);
        g->addWidget(edtCode, 2, 1);
        g->setRowStretch(3, 1);
    }

    // cdsSort feeds the category combo and the code lookup in SaveRecord, cdsTemp is its copy
    // searched by CategoryHasChildren, and cdsData is the caller's item list used for duplicate
    // checks.
    ClientDataSet cdsSort, cdsTemp, cdsData;
    // Category that new records are preset to; -1 in view mode.
    int FCategoryIdx = -1;
    // Set on each SaveRecord call; true only when that call sent changes successfully.
    bool FSaved = false;
    QLineEdit *edtName = nullptr, *edtCode = nullptr;
    QComboBox* cmbSort = nullptr;

    // Must run before the dialog is shown. It loads all categories and fills the combo with each
    // SORTNAME, storing its IDX as item data. It then copies the caller's items and opens itemIdx,
    // or a new record in categoryIdx when itemIdx is -1. The combo stays disabled in every mode,
    // so the category always comes from the opener.
    void prepare(int itemIdx, bool readOnly, int categoryIdx, ClientDataSet& items) {
        FCategoryIdx = categoryIdx;
        if (loadByInt(cdsSort, 0, QStringLiteral("QBSCEGetAccountSort"))) cdsTemp.setData(cdsSort.data());
        cmbSort->clear();
        const int fi = cdsSort.fieldIndex(QStringLiteral("IDX")), fn = cdsSort.fieldIndex(QStringLiteral("SORTNAME"));
        for (int r = 0; fi >= 0 && fn >= 0 && r < cdsSort.recordCount(); ++r)
            cmbSort->addItem(cdsSort.valueAt(r, fn).toString(), QVariant(qlonglong(cdsSort.valueAt(r, fi).toInt64())));
        // An inactive caller list leaves cdsData empty, so only this run's saves are checked for
        // duplicates.
        if (items.active()) cdsData.setData(items.data());
        readOnly_ = readOnly;
        if (itemIdx == -1)
            startNew();
        else
            LoadRecord(itemIdx);
        cltdsMain.setReadOnly(readOnly);
        binder.setReadOnly(readOnly);
        cmbSort->setEnabled(false);
        actSaveRec->setEnabled(!readOnly);
    }

    void LoadRecord(int idx) override {
        // The packet goes in holding the 8-bit integer 0.
        if (loadByInt(cltdsMain, idx, QStringLiteral("QBSCEGetAccountItem"), Variant(int32_t(0)))) binder.load();
    }

    // Checks run in this order: empty fields, duplicate code, duplicate name, missing category.
    // Each failure warns and returns with the editor unchanged, and a duplicate selects the
    // offending field for retyping.
    void actSaveRecExecute() override {
        if (readOnly_) return;
        TFRM_ZLITEM::actSaveRecExecute();
        const QString name = edtName->text().trimmed(), code = edtCode->text().trimmed();
        if (edtName->text().isEmpty() || edtCode->text().isEmpty()) return warn(QStringLiteral("项目名称，编码必须不能为空！"), kItemCaption);
        if (listHas(QStringLiteral("ITEMCODE"), code)) {
            warn(QStringLiteral("编码已经存在，请重新输入！"), kItemCaption);
            edtCode->selectAll();
            edtCode->setFocus();
            return;
        }
        if (listHas(QStringLiteral("ITEMNAME"), name)) {
            warn(QStringLiteral("项目已经存在，请重新输入项目名称！"), kItemCaption);
            edtName->selectAll();
            edtName->setFocus();
            return;
        }
        binder.store();
        if (cltdsMain.fieldByName(QStringLiteral("SORTIDX")).isNull()) return warn(QStringLiteral("必须选择项目类别！"), QStringLiteral("项目管理"));
        // Only a successful save records the code and name, so later saves in the same run are
        // checked against them too.
        if (!SaveRecord()) return;
        savedCodes_ << code;
        savedNames_ << name;
        // The editor stays open on a fresh item of the same category.
        startNew();
        edtName->setFocus();
    }

    // Repeats the field checks, then refuses a category that still has sub-categories, so items
    // only go into leaf categories. A record with no pending changes returns false without
    // contacting the server. Otherwise SPLSHT is filled with the pinyin of the name and the delta
    // is sent.
    bool SaveRecord() override {
        binder.store();
        if (FieldText(cltdsMain, QStringLiteral("ITEMNAME")).isEmpty() || FieldText(cltdsMain, QStringLiteral("ITEMCODE")).isEmpty()) {
            warn(QStringLiteral("项目名称，编码必须不能为空！"), kItemCaption);
            return false;
        }
        if (cltdsMain.fieldByName(QStringLiteral("SORTIDX")).isNull()) {
            warn(QStringLiteral("必须选择项目类别！"), QStringLiteral("项目管理"));
            return false;
        }
        // Maps the record's SORTIDX to its category code through cdsSort; an empty code counts as
        // a leaf in CategoryHasChildren.
        const QString sortCode =
            cdsSort.lookup(QStringLiteral("IDX"), cltdsMain.value(QStringLiteral("SORTIDX")), QStringLiteral("ITEMSORTCODE")).toString().trimmed();
        if (CategoryHasChildren(sortCode)) {
            warn(QStringLiteral("当前类别不是最末级结点！"), QStringLiteral("项目"));
            return false;
        }
        if (cltdsMain.state() != DataSetState::Browse) cltdsMain.post();
        // Changes are counted only after posting, so typed but unposted edits count. The pinyin is
        // set after this test, so it alone never causes a send.
        if (cltdsMain.changeCount() == 0) {
            FSaved = false;
            return false;
        }
        cltdsMain.edit();
        cltdsMain.fieldByName(QStringLiteral("SPLSHT")).setValue(Variant(HzToPyText(FieldText(cltdsMain, QStringLiteral("ITEMNAME")))));
        cltdsMain.post();
        const bool ok = sendDelta(cltdsMain, QStringLiteral("UBSCEUpdateAccountItem"));
        // Merging clears the change log, so the delta of the next new record does not carry this
        // one again.
        if (ok) cltdsMain.mergeChangeLog();
        FSaved = ok;
        if (ok) savedAny = true;
        return ok;
    }

    // True when the category has sub-categories (its own row and at least one below it).
    bool CategoryHasChildren(const QString& code) {
        if (code.isEmpty()) return false;
        const int f = cdsTemp.fieldIndex(QStringLiteral("ITEMSORTCODE"));
        int n = 0;
        // Matching is by prefix and ignores case. Example: code 0203 with rows 0203 and 020301
        // counts 2 and returns true; a leaf such as 020301 matches only its own row and returns
        // false.
        for (int r = 0; f >= 0 && r < cdsTemp.recordCount(); ++r)
            if (cdsTemp.valueAt(r, f).toString().trimmed().startsWith(code, Qt::CaseInsensitive)) ++n;
        return n >= 2;
    }

    bool savedAny = false;  // some save of this run succeeded

private:
    // Creates a record preset to the opener's category and shows it in the fields; binder.load
    // runs even when NewRecord fails, showing whatever record is current.
    void startNew() {
        if (NewRecord()) cltdsMain.fieldByName(QStringLiteral("SORTIDX")).setValue(Variant(int32_t(FCategoryIdx)));
        binder.load();
    }
    // The caller's list, and what this editor has saved since it opened.
    bool listHas(const QString& field, const QString& value) {
        // The code list is used for ITEMCODE and the name list for any other field. The dataset
        // comparison below is exact and case-sensitive.
        if ((field == QLatin1String("ITEMCODE") ? savedCodes_ : savedNames_).contains(value)) return true;
        const int f = cdsData.fieldIndex(field);
        for (int r = 0; f >= 0 && r < cdsData.recordCount(); ++r)
            if (cdsData.valueAt(r, f).toString() == value) return true;
        return false;
    }
    QStringList savedCodes_, savedNames_;
};

}  // namespace

// Returns the next child code under code. Only direct children count, meaning codes exactly two
// characters longer with the same prefix, and the highest suffix plus one is used, so gaps are
// never refilled. Example: code 0203 with children 020301, 020304 and 02030101 gives last 4 and
// returns 020305; with no children it returns 020301. When the highest suffix is 99 the result is
// empty.
QString NextChildCode(const QString& code, const QStringList& children) {
    int last = 0;
    for (const QString& c : children)
        if (c.size() == code.size() + 2 && c.startsWith(code)) last = std::max(last, c.mid(code.size(), 2).toInt());
    if (last >= 99) return {};
    return code + QStringLiteral("%1").arg(last + 1, 2, 10, QLatin1Char('0'));
}

// ---- The tree window

TFRM_ACCOUNTMANAGE::TFRM_ACCOUNTMANAGE(QWidget* parent) : TFRM_Sxjg(parent) {
    // Hides the base toolbar and puts a grid over cdsMain and a button row in the right panel. The
    // buttons and menu entries only trigger the shared actions, so each route runs the same
    // handler.
    setObjectName(QStringLiteral("FRM_ACCOUNTMANAGE"));
    setWindowTitle(kCaption);
    FCategoryTable = QStringLiteral("BEIM_ACCOUNTNSORT");
    FNameField = QStringLiteral("SORTNAME");
    FCodeField = QStringLiteral("ITEMSORTCODE");
    tlbr_main->hide();
    auto* right = new QVBoxLayout(CM_Panel2);
    right->setContentsMargins(0, 0, 0, 0);
    // The grid is read-only; all editing happens in the item dialog.
    model = new DataSetModel(&cdsMain, this);
    grid = new DBGrid(CM_Panel2);
    grid->setObjectName(QStringLiteral("MYC_DBGridEh1"));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    right->addWidget(grid, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Each button only triggers its action, so a button and the matching menu entry run the same
    // code.
    const auto button = [&](QAction* a, const QString& text) {
        auto* b = new QPushButton(text, CM_Panel2);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        row->addWidget(b);
    };
    button(acts.ActADD, QStringLiteral("添加"));
    button(acts.ActModify, QStringLiteral("修改"));
    button(acts.ActDelete, QStringLiteral("删除"));
    button(acts.ActExitForm, QStringLiteral("退出"));
    right->addLayout(row);

    auto* actRead = new QAction(QStringLiteral("查看"), this);
    actRead->setObjectName(QStringLiteral("actRead"));
    connect(actRead, &QAction::triggered, this, [this] { runGuarded([this] { ViewItem(); }); });
    auto* gridMenu = new QMenu(this);
    gridMenu->addAction(QStringLiteral("添加"), acts.ActADD, &QAction::trigger);
    gridMenu->addAction(QStringLiteral("删除"), acts.ActDelete, &QAction::trigger);
    gridMenu->addAction(QStringLiteral("修改"), acts.ActModify, &QAction::trigger);
    gridMenu->addAction(actRead);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, gridMenu](const QPoint& p) { gridMenu->popup(grid->viewport()->mapToGlobal(p)); });

    auto* treeMenu = new QMenu(this);
    connect(treeMenu->addAction(QStringLiteral("添加下级")), &QAction::triggered, this, [this] { runGuarded([this] { AddChildCategory(); }); });
    connect(treeMenu->addAction(QStringLiteral("更新类别")), &QAction::triggered, this, [this] { runGuarded([this] { RenameCategory(); }); });
    connect(treeMenu->addAction(QStringLiteral("删除类别")), &QAction::triggered, this, [this] { runGuarded([this] { DeleteCategory(); }); });
    tvwCtg->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvwCtg, &QWidget::customContextMenuRequested, this, [this, treeMenu](const QPoint& p) { treeMenu->popup(tvwCtg->viewport()->mapToGlobal(p)); });
    // Every change of tree selection reloads the grid with the items of the newly selected
    // category.
    connect(tvwCtg, &QTreeWidget::currentItemChanged, this, [this] { runGuarded([this] { LoadItemsOfCategory(SelectedCode()); }); });
    // A double-click picks an item in picker mode; in browse mode ItemChosen returns false.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([this] { ItemChosen(); }); });
    resize(760, 480);
}

// grid is nulled before model is deleted, and LoadItemsOfCategory returns before touching the grid
// when grid is null.
TFRM_ACCOUNTMANAGE::~TFRM_ACCOUNTMANAGE() {
    delete grid;
    grid = nullptr;
    delete model;
}

void TFRM_ACCOUNTMANAGE::FormClose(CloseAction& action) {
    if (FPickKind > 0)
        action = CloseAction::Hide;  // the picker's opener frees it
    else
        TFRM_Sxjg::FormClose(action);
}

// Fetches every category (key 0) into cltdsCtg, which selectedCategoryIdx, IdOfCode lookups and
// ItemChosen search.
void TFRM_ACCOUNTMANAGE::LoadCategories() {
    // Whatever comes back is loaded; the flag is not examined.
    Variant data;
    bool ok = false;
    OleCheck(ServerClient().QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QBSCEGetAccountSort"), ok));
    if (data.packet()) cltdsCtg.setData(data);
}

// cdsMain is closed first, so a reply without a packet leaves the grid empty instead of showing
// the previous category's items. The columns are set again on each load because the field list
// comes from the new data.
void TFRM_ACCOUNTMANAGE::LoadItemsOfCategory(const QString& code) {
    Variant data;
    bool ok = false;
    OleCheck(ServerClient().QDataByStr(code, data, QStringLiteral("QBSCEGetAccountBySortCode"), ok));
    cdsMain.close();
    if (data.packet()) cdsMain.setData(data);
    cdsMain.setReadOnly(true);
    if (!grid) return;
    grid->setColumns({{.fieldName = QStringLiteral("ITEMNAME"), .title = QStringLiteral("项目名称"), .width = 160},
                      {.fieldName = QStringLiteral("SORTNAME"), .title = QStringLiteral("类名"), .width = 120},
                      {.fieldName = QStringLiteral("SPLSHT"), .title = QStringLiteral("拼音"), .width = 80},
                      {.fieldName = QStringLiteral("ITEMCODE"), .title = QStringLiteral("项目编码"), .width = 100}},
                     cdsMain.fields());
}

// An empty code counts as unused, and a code with no known IDX counts as used. Otherwise the
// category is unused only when the server query succeeds and reports zero or fewer referencing
// items.
bool TFRM_ACCOUNTMANAGE::CategoryIsUnused(const QString& code) {
    if (code.isEmpty()) return true;
    const int idx = IdOfCode(code);
    if (idx == -1) return false;
    Variant count;
    bool ok = false;
    OleCheck(ServerClient().QDataByInt(AppClient->AccountIdx, idx, count, QStringLiteral("QBSCEGetAccQtyBySortID"), ok));
    return ok && count.toInt() <= 0;
}

// Does nothing when no node is selected; after reloading it runs the ItemsLoaded hook.
void TFRM_ACCOUNTMANAGE::RefreshItems() {
    if (!tvwCtg->currentItem()) return;
    LoadItemsOfCategory(SelectedCode());
    ItemsLoaded();
}

// cdsbrother is replaced only on a successful reply; otherwise it keeps the rows of the previous
// call.
void TFRM_ACCOUNTMANAGE::LoadChildCategories(int level, const QString& code) {
    Variant data;
    bool ok = false;
    OleCheck(ServerClient().QDataByIntAndStr(level, code, data, QStringLiteral("QBSCEGetBrotherItem"), ok));
    if (ok && data.packet()) cdsbrother.setData(data);
}

// Removes fixed tree positions for the two picker kinds. Each position is counted on the tree left
// by the previous removal, so the order of the list matters. Any other kind removes nothing, and
// the root is never deleted even if a position reaches it.
void TFRM_ACCOUNTMANAGE::PruneTreeForKind() {
    // Positions count the nodes depth first from the root "类别" at 0; a removal takes the node's
    // descendants with it and shifts the later positions.
    const auto removeAt = [this](int position) {
        int at = 0;
        QTreeWidgetItem* found = nullptr;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* n) {
            if (found) return;
            if (at++ == position) {
                found = n;
                return;
            }
            for (int i = 0; i < n->childCount() && !found; ++i) walk(n->child(i));
        };
        if (QTreeWidgetItem* root = RootNode()) walk(root);
        if (found && found != RootNode()) delete found;
    };
    const std::vector<int> order = FPickKind == 1 ? std::vector<int>{5, 3, 2} : FPickKind == 2 ? std::vector<int>{1, 3, 2} : std::vector<int>{};
    for (int p : order) removeAt(p);
}

// Lists every node's text depth first, parents before children, over all top-level items.
QStringList TFRM_ACCOUNTMANAGE::TreeTexts() const {
    QStringList out;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* n) {
        out << n->text(0);
        for (int i = 0; i < n->childCount(); ++i) walk(n->child(i));
    };
    for (int i = 0; i < tvwCtg->topLevelItemCount(); ++i) walk(tvwCtg->topLevelItem(i));
    return out;
}

QString TFRM_ACCOUNTMANAGE::SelectedCode() const {
    QTreeWidgetItem* n = tvwCtg->currentItem();
    return n ? CodeOfNodeText(n->text(0)) : QString();
}

// In picker mode the grid is filled when the window is shown, even when the tree is empty and the
// code is therefore empty.
void TFRM_ACCOUNTMANAGE::showEvent(QShowEvent* e) {
    TFRM_Sxjg::showEvent(e);
    if (FPickKind > 0) {
        // The last node in depth-first order, with its items.
        QTreeWidgetItem* n = RootNode();
        while (n && n->childCount()) n = n->child(n->childCount() - 1);
        if (n) tvwCtg->setCurrentItem(n);
        LoadItemsOfCategory(SelectedCode());
    }
}

// Maps the selected code to its category IDX by a trimmed, case-insensitive match in cltdsCtg.
// Returns -1 with no selection, with the dataset closed, or when nothing matches.
int TFRM_ACCOUNTMANAGE::selectedCategoryIdx() {
    const QString code = SelectedCode();
    if (code.isEmpty() || !cltdsCtg.active()) return -1;
    const int f = cltdsCtg.fieldIndex(FCodeField);
    for (int r = 0; f >= 0 && r < cltdsCtg.recordCount(); ++r)
        if (cltdsCtg.valueAt(r, f).toString().trimmed().compare(code, Qt::CaseInsensitive) == 0)
            return cltdsCtg.valueAt(r, cltdsCtg.fieldIndex(QStringLiteral("IDX"))).toInt();
    return -1;
}

// Picker kind 1 accepts only items under category 0103, and kind 2 only items under 0203; when the
// item's category is missing from cltdsCtg, neither check applies. Browse mode returns false after
// the checks, so a double-click there does nothing. On acceptance the item's IDX goes to
// FChosenItem for SelectAccountItem.
bool TFRM_ACCOUNTMANAGE::ItemChosen() {
    if (!cdsMain.active() || cdsMain.isEmpty()) return false;
    const Variant sort = cdsMain.value(QStringLiteral("SORTIDX"));
    if (cltdsCtg.active() && cltdsCtg.locate(QStringLiteral("IDX"), sort)) {
        const QString code = cltdsCtg.value(QStringLiteral("ITEMSORTCODE")).toString().trimmed();
        if (FPickKind == 1 && !code.startsWith(QLatin1String("0103"))) {
            TAppClient::ShowMsgBox(QStringLiteral("请选择“其他收入”类别的项目！"), QStringLiteral("提示"), 1);
            return false;
        }
        if (FPickKind == 2 && !code.startsWith(QLatin1String("0203"))) {
            // This locate moves cltdsCtg to 0203 only to read its name for the message; if 0203 is
            // not found, the quotes are left empty.
            const QString name = cltdsCtg.locate(QStringLiteral("ITEMSORTCODE"), Variant(QStringLiteral("0203")))
                                     ? cltdsCtg.value(QStringLiteral("SORTNAME")).toString()
                                     : QString();
            TAppClient::ShowMsgBox(QStringLiteral("请选择“") + name + QStringLiteral("”类别下的项目！"), QStringLiteral("提示"), 1);
            return false;
        }
    }
    if (FPickKind == 0) return false;
    FChosenItem = cdsMain.value(QStringLiteral("IDX")).toInt();
    accept();
    return true;
}

// Closed categories and selections without a known IDX are refused, and the grid is reloaded only
// when the editor reports a save.
bool TFRM_ACCOUNTMANAGE::AddItem() {
    const QString code = SelectedCode();
    if (kClosedCodes.contains(code)) return false;
    const int cat = selectedCategoryIdx();
    if (cat < 0) return false;
    if (!EditAccountItem(-1, false, cat, cdsMain)) return false;
    RefreshItems();
    return true;
}

// open marks actions that change data, and only those are refused in closed categories. An
// inactive or empty list, or a null IDX, gives no item.
std::optional<int> TFRM_ACCOUNTMANAGE::selectedItem(bool open) {
    if ((open && kClosedCodes.contains(SelectedCode())) || !cdsMain.active() || cdsMain.isEmpty() || cdsMain.value(QStringLiteral("IDX")).isNull())
        return std::nullopt;
    return cdsMain.value(QStringLiteral("IDX")).toInt();
}

bool TFRM_ACCOUNTMANAGE::ModifyItem() {
    const std::optional<int> item = selectedItem(true);
    if (!item) return false;
    const int idx = *item;
    // The item leaves the compared list (locally, never sent), so that it does not find itself.
    cdsMain.setReadOnly(false);
    cdsMain.deleteRecord();
    cdsMain.setReadOnly(true);
    // After its first save the editor moves on to a new record, so the category passed here is
    // used for any further items added in the same run.
    const bool saved = EditAccountItem(idx, false, selectedCategoryIdx(), cdsMain);
    // Reloading also brings the item back.
    RefreshItems();
    return saved;
}

// The editor opens read-only, and the grid is reloaded only when the editor reports a save.
bool TFRM_ACCOUNTMANAGE::ViewItem() {
    const std::optional<int> item = selectedItem(false);
    if (!item || !EditAccountItem(*item, true, -1, cdsMain)) return false;
    RefreshItems();
    return true;
}

// Closed categories and the protected IDX range are refused before the user is asked. The item is
// fetched again into a one-record dataset, so the delete delta is built from the row the server
// returns, not from the read-only grid copy.
bool TFRM_ACCOUNTMANAGE::DeleteItem() {
    const std::optional<int> item = selectedItem(true);
    if (!item) return false;
    const int idx = *item;
    if (idx >= kFirstProtectedItem && idx <= kLastProtectedItem) return false;
    if (TAppClient::ShowMsgBox(QStringLiteral("确信要删除这条记录吗？"), windowTitle(), 4) != msgbox::Yes) return false;
    ClientDataSet one;
    if (!loadByInt(one, idx, QStringLiteral("QBSCEGetAccountItem"), Variant(int32_t(0))) || one.isEmpty()) return false;
    one.deleteRecord();
    if (!sendDelta(one, QStringLiteral("UBSCEUpdateAccountItem"))) return false;
    LoadItemsOfCategory(SelectedCode());
    return true;
}

// Only codes in the 0203 sub-tree get a proposal. The next level of children is loaded into
// cdsbrother, and their trimmed codes go to NextChildCode.
QString TFRM_ACCOUNTMANAGE::ProposeChildCode() {
    const QString code = SelectedCode();
    if (code.size() < 4 || !code.startsWith(QLatin1String("0203"))) return {};
    LoadChildCategories(CodeLevel(code) + 1, code);
    QStringList children;
    const int f = cdsbrother.fieldIndex(QStringLiteral("ITEMSORTCODE"));
    for (int r = 0; f >= 0 && r < cdsbrother.recordCount(); ++r) children << cdsbrother.valueAt(r, f).toString().trimmed();
    return NextChildCode(code, children);
}

bool TFRM_ACCOUNTMANAGE::AddChildCategory() {
    const QString code = SelectedCode();
    // Sub-categories only in the expense sub-tree.
    if (code.size() < 4 || !code.startsWith(QLatin1String("0203"))) return false;
    const QString next = ProposeChildCode();
    // Once the guard above has passed, an empty proposal means the parent already has child 99.
    if (next.isEmpty()) {
        TAppClient::ShowMsgBox(QStringLiteral("该类别下的子类别已满（最多99个）！"), windowTitle(), 1);
        return false;
    }
    EditItemSort(this, next, true, -1);
    // EditItemSort always returns false, so success is judged by whether FindNodeByCode now finds
    // the proposed code.
    return FindNodeByCode(next) != nullptr;
}

// Refuses fixed categories and codes without an IDX; a true result only means the editor was
// opened.
bool TFRM_ACCOUNTMANAGE::RenameCategory() {
    QTreeWidgetItem* n = tvwCtg->currentItem();
    const QString code = n ? CodeOfNodeText(n->text(0)) : QString();
    if (code.isEmpty() || kFixedCodes.contains(code)) return false;
    const int idx = IdOfCode(code);
    if (idx == -1) return false;
    EditItemSort(this, code, false, idx);
    return true;
}

// The user confirms before the server checks run, and a category still referenced by items or
// still having sub-categories is refused with a message. After the server delete, the node is
// removed from the tree directly and cltdsCtg is reloaded.
bool TFRM_ACCOUNTMANAGE::DeleteCategory() {
    QTreeWidgetItem* n = tvwCtg->currentItem();
    const QString code = n ? CodeOfNodeText(n->text(0)) : QString();
    if (code.isEmpty() || kFixedCodes.contains(code)) return false;
    const int idx = IdOfCode(code);
    if (idx == -1) return false;
    if (TAppClient::ShowMsgBox(QStringLiteral("你确信要删除该记录吗？"), windowTitle(), 4) != msgbox::Yes) return false;
    if (!CategoryIsUnused(code)) {
        TAppClient::ShowMsgBox(QStringLiteral("该结点已被其它表引用，无法删除！"), kCaption, 1);
        return false;
    }
    if (HasChildCategories(code)) {
        TAppClient::ShowMsgBox(QStringLiteral("非末结点不能删除！"), kCaption, 1);
        return false;
    }
    ClientDataSet one;
    if (!loadByInt(one, idx, QStringLiteral("QBSCEGetAccountSort")) || one.isEmpty()) return false;
    one.deleteRecord();
    if (!sendDelta(one, QStringLiteral("UBSCEUpdateAccountSort"))) return false;
    delete n;
    tvwCtg->viewport()->update();
    LoadCategories();
    return true;
}

// ---- Openers

IFormInformation* ShowAccountManage() {
    // Creates the window in browse mode and hands it to the caller without running it. Without the
    // right, the window is deleted and nullptr is returned. Any exception from the checks or the
    // tree setup deletes the window and is rethrown.
    if (!AppClient) return nullptr;
    auto* w = new TFRM_ACCOUNTMANAGE;
    try {
        if (!AppClient->HasRight(AppClient->UserIdx, roAccountManage, 1)) {
            TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), QStringLiteral("收入支出项目"), 1);
            delete w;
            return nullptr;
        }
        w->FPickKind = 0;
        w->InitTree();
        return w;
    } catch (...) {
        delete w;
        throw;
    }
}

// Runs the window as a modal picker of the given kind and returns the chosen item's IDX, or 0
// without a client or the right. FormClose only hides the window in picker mode, so FChosenItem
// can still be read after exec. If the window is destroyed anyway, the QPointer becomes null, 0 is
// returned, and deleting the null pointer does nothing.
int SelectAccountItem(int kind) {
    if (!AppClient) return 0;
    auto* w = new TFRM_ACCOUNTMANAGE;
    QPointer<TFRM_ACCOUNTMANAGE> guard(w);
    try {
        if (!AppClient->HasRight(AppClient->UserIdx, roAccountManage, 1)) {
            TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), QStringLiteral("收入支出项目"), 1);
            delete w;
            return 0;
        }
        w->FPickKind = kind;
        w->setModal(true);
        w->InitTree();
        w->PruneTreeForKind();
        w->exec();
        const int chosen = guard ? guard->FChosenItem : 0;
        delete guard.data();
        return chosen;
    } catch (...) {
        delete guard.data();
        throw;
    }
}

// Runs a new item editor prepared with these arguments and returns whether any save in it
// succeeded.
bool EditAccountItem(int itemIdx, bool readOnly, int categoryIdx, ClientDataSet& items) {
    return execPrepared(
        new TFRM_ACCOUNTITEM, [&](TFRM_ACCOUNTITEM* d) { d->prepare(itemIdx, readOnly, categoryIdx, items); }, [](TFRM_ACCOUNTITEM* d) { return d->savedAny; });
}

// A new category gets IDX -1; categoryIdx is used only for renaming. The result is always false.
bool EditItemSort(TFRM_Sxjg* owner, const QString& code, bool isNew, int categoryIdx) {
    auto* d = new TFRM_ITEMSORTADD;
    d->FCategoryIdx = isNew ? -1 : categoryIdx;
    RunCategoryEditor(d, owner, code, isNew, true);
    return false;
}

}  // namespace belq::masterdata
