/*
 * A goods list window: a category tree on the left drives a paged goods grid on the right, next to
 * a search box whose chosen field is kept for each user. Every load goes through LoadKind, which
 * records the kind (0 all, 1 by category, 2 by search text, 4 stopped goods) and restarts paging;
 * afterScroll appends further pages while the user scrolls. Add, modify and view open the goods
 * editor modally and reload the grid after a save. Delete checks stock and bill references before
 * sending one delete delta, and prices edited in the grid are saved as a delta of the main set.
 */
#include "GoodsList.h"

#include "AppClient.h"
#include "CategoryTree.h"
#include "DBGrid.h"
#include "DataModule.h"
#include "DataSetModel.h"
#include "DragTreeWidget.h"
#include "FileAsk.h"
#include "FindGoods.h"
#include "FocusMover.h"
#include "FormParts.h"
#include "GoodsEditor.h"
#include "GoodsFilter.h"
#include "GridExport.h"
#include "GridLayout.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Rights.h"
#include "SortTree.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace belq::masterdata {

namespace {}  // namespace

TFRM_BSC_GOODS::TFRM_BSC_GOODS(int rightsMask, QWidget* parent) : TFRM_Sxjg(parent), mask_(rightsMask) {
    setWindowTitle(kGoodsCaption);
    setObjectName(QStringLiteral("TFRM_BSC_GOODS"));
    resize(980, 600);
    // The window's own category tree covers the base's.
    tvwCtg->hide();
    categories = new CategoryTree(skGoods, CM_Panel1);
    // SortTree is the CategoryTree's own widget, so currentSortIdx reads the node the user picked
    // in that tree.
    SortTree = categories->tree;
    auto* left = qobject_cast<QVBoxLayout*>(CM_Panel1->layout());
    left->addWidget(SortTree, 1);
    // The first three entries are buttons under the tree too.
    auto* treeButtons = new QHBoxLayout;
    for (QAction* a : {categories->actSibling, categories->actChild, categories->actRename}) {
        auto* b = new QPushButton(a->text(), CM_Panel1);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // Each button follows its action's enabled state, so an entry disabled in the tree cannot
        // be triggered from below it either.
        connect(a, &QAction::enabledChanged, b, &QPushButton::setEnabled);
        treeButtons->addWidget(b);
    }
    left->addLayout(treeButtons);
    chkStopped = new QCheckBox(QStringLiteral("显示停用货品"), CM_Panel1);
    left->addWidget(chkStopped);
    actSortExport = new QAction(QStringLiteral("类别导出"), this);
    connect(actSortExport, &QAction::triggered, this, [this] { ExportSorts(); });
    categories->AddEntry(actSortExport);
    // Category changes that arrive while loading_ is set (during pager.load) are ignored instead
    // of starting a nested load.
    connect(categories, &CategoryTree::categoryChosen, this, [this] {
        if (!loading_) LoadKind(1);
    });

    auto* right = new QVBoxLayout(CM_Panel2);
    right->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    tbQueryType = new QToolButton(CM_Panel2);
    pmQueryType = new QMenu(this);
    // The first eight entries of kSearchFields become the search-field menu; picking one stores
    // the choice for the user (store is true).
    for (int i = 0; i < 8; ++i) {
        QAction* a = pmQueryType->addAction(QString::fromUtf8(kSearchFields[i].caption));
        connect(a, &QAction::triggered, this, [this, i] { SelectSearchField(i, true); });
    }
    tbQueryType->setMenu(pmQueryType);
    tbQueryType->setPopupMode(QToolButton::InstantPopup);
    edtSearch = new QLineEdit(CM_Panel2);
    auto* btnQuery = new QPushButton(QStringLiteral("查询/过滤"), CM_Panel2);
    top->addWidget(tbQueryType);
    top->addWidget(edtSearch, 1);
    top->addWidget(btnQuery);
    right->addLayout(top);
    grdMain = new DBGrid(CM_Panel2);
    dsMain = new DataSetModel(&cltdsMain, this);
    grdMain->setModel(dsMain);
    right->addWidget(grdMain, 1);
    lblStatus = new QLabel(CM_Panel2);
    right->addWidget(lblStatus);
    auto* buttons = new QHBoxLayout;
    // The edit buttons run their actions through runGuarded, the same way as the grid menu entries
    // below; only 退出 calls CloseWindow directly.
    const std::pair<const char*, std::function<void()>> bs[] = {
        {"添加", [this] { runGuarded([this] { AddItem(); }); }},
        {"修改", [this] { runGuarded([this] { ModifyItem(); }); }},
        {"删除", [this] { runGuarded([this] { DeleteItem(); }); }},
        {"保存价格", [this] { runGuarded([this] { SavePrices(); }); }},
        {"退出", [this] { CloseWindow(); }},
    };
    buttons->addStretch();
    for (const auto& [text, fn] : bs) {
        auto* b = new QPushButton(QString::fromUtf8(text), CM_Panel2);
        connect(b, &QPushButton::clicked, this, fn);
        buttons->addWidget(b);
    }
    right->addLayout(buttons);

    auto* gridMenu = new QMenu(this);
    gridMenu->addAction(QStringLiteral("添加"), this, [this] { runGuarded([this] { AddItem(); }); });
    gridMenu->addAction(QStringLiteral("修改"), this, [this] { runGuarded([this] { ModifyItem(); }); });
    gridMenu->addAction(QStringLiteral("删除"), this, [this] { runGuarded([this] { DeleteItem(); }); });
    gridMenu->addAction(QStringLiteral("货品查看"), this, [this] { ViewItem(); });
    gridMenu->addAction(QStringLiteral("显示所有停用货品"), this, [this] {
        // The box is ticked before the load, so kind 4 is loaded with chkStopped->isChecked()
        // true.
        chkStopped->setChecked(true);
        LoadKind(4);
    });
    gridMenu->addAction(QStringLiteral("全部货品"), this, [this] { LoadKind(0); });
    gridMenu->addAction(QStringLiteral("导出Excel"), this, [this] { ExportGoods(); });
    gridMenu->addAction(QStringLiteral("保存当前单据格式"), this, [this] { SaveGridColumns(roBscGoods, grdMain); });
    gridMenu->addAction(QStringLiteral("单据配置"), this, [this] {
        // After the layout dialog the layout is reloaded and the footer and MovePrice visibility
        // are applied again as in Prepare, so users without LookPrice still have the price column
        // hidden.
        EditGridLayout(roBscGoods, grdMain);
        LoadGridLayout(roBscGoods, grdMain);
        grdMain->setFooterEnabled(false);
        grdMain->setColumnVisible(QStringLiteral("MovePrice"), lookPrice_);
    });
    grdMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdMain, &QWidget::customContextMenuRequested, this, [this, gridMenu](const QPoint& p) { gridMenu->popup(grdMain->viewport()->mapToGlobal(p)); });
    connect(grdMain, &QAbstractItemView::doubleClicked, this, [this] { ViewItem(); });
    connect(btnQuery, &QPushButton::clicked, this, [this] { LoadKind(2); });
    FocusMover::keepKeys(edtSearch);  // Enter searches
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] {
        LoadKind(2);
        grdMain->setFocus();
    });
    // Only the category (1) and search (2) kinds reload on a click. For the other kinds an untick
    // is undone: with kind_ 0, clicking the box off ticks it again, so those lists keep stopped
    // goods included.
    connect(chkStopped, &QCheckBox::clicked, this, [this](bool on) {
        if (kind_ == 1 || kind_ == 2)
            LoadKind(kind_);
        else if (!on)
            chkStopped->setChecked(true);
    });
    // Each cursor move in the main set may pull in the next page; afterScroll decides.
    cltdsMain.afterScroll = [this](ClientDataSet&) { afterScroll(); };
    cltdsMain.addCalcField(FieldDef{QStringLiteral("CostName"), FieldType::WideString, 10, false});
    // CostName is filled for every row from CostCheckIDX through GetCostMethodName.
    cltdsMain.onCalcFields = [](ClientDataSet& ds) {
        ds.fieldByName(QStringLiteral("CostName")).setValue(Variant(GetCostMethodName(ds.value(QStringLiteral("CostCheckIDX")).toInt())));
    };
}

void TFRM_BSC_GOODS::Prepare() {
    // Without an AppClient prices are hidden. The column visibility is set after LoadGridLayout so
    // that the saved layout cannot show MovePrice again.
    lookPrice_ = AppClient && AppClient->LookPrice;
    categories->Load();
    LoadGridLayout(roBscGoods, grdMain);
    grdMain->setFooterEnabled(false);
    grdMain->setColumnVisible(QStringLiteral("MovePrice"), lookPrice_);
    LoadSearchField();
}

QString TFRM_BSC_GOODS::currentSortCode() { return categories->SelectedCode(); }

// Maps the selected node's trimmed caption to an IDX through SortName in the goods sort cache; -1
// when nothing is selected, the cache is missing or inactive, or the name is not found.
int TFRM_BSC_GOODS::currentSortIdx() {
    QTreeWidgetItem* node = SortTree->currentItem();
    ClientDataSet* cache = SortCache(skGoods);
    if (!node || !cache || !cache->active()) return -1;
    const Variant idx = cache->lookup(QStringLiteral("SortName"), Variant(node->text(0).trimmed()), QStringLiteral("IDX"));
    return idx.isNull() ? -1 : idx.toInt();
}

// Each new kind restarts at a page size of 50 from an empty pager, and kind 0 forces stopped goods
// to be shown.
void TFRM_BSC_GOODS::LoadKind(int kind) {
    kind_ = kind;
    if (kind == 0) chkStopped->setChecked(true);
    pageSize_ = 50;
    pager.clear();
    loadPage(false);
}

// next false loads the first page; next true appends the following page to the rows already
// loaded.
void TFRM_BSC_GOODS::loadPage(bool next) {
    QString condition;
    if (kind_ == 1) {
        const QString code = currentSortCode();
        // With no category selected the condition stays empty, and the same holds below for empty
        // search text.
        if (!code.isEmpty()) condition = goodsfilter::bySortCode(code);
    } else if (kind_ == 2) {
        const QString text = edtSearch->text().trimmed();
        // Without a kept search field the text is matched against GoodCode.
        if (!text.isEmpty()) condition = TextCondition(field_.isEmpty() ? QStringLiteral("GoodCode") : field_, text);
    }
    // loading_ is set around the load so the scrolls it causes neither reach afterScroll nor
    // trigger category reloads.
    loading_ = true;
    const bool ok = pager.load(2, kind_, 0, condition, pageSize_, chkStopped->isChecked(), next);
    loading_ = false;
    // Only a fresh load moves to the first row; an appended page keeps the user's position.
    if (ok && !next) cltdsMain.first();
    lblStatus->setText(pager.statusText());
}

void TFRM_BSC_GOODS::afterScroll() {
    if (loading_ || !pager.nextPageDue()) return;
    // The grid is disabled while the page loads, so no input reaches it until the rows are in.
    grdMain->setEnabled(false);
    loadPage(true);
    grdMain->setEnabled(true);
    grdMain->setFocus();
}

// Unlike LoadKind this keeps kind_ and pageSize_: after ExportGoods has set pageSize_ to 0, a
// refresh loads with page size 0 until the next LoadKind brings it back to 50.
void TFRM_BSC_GOODS::RefreshItems() {
    pager.clear();
    loadPage(false);
    ItemsLoaded();
}

bool TFRM_BSC_GOODS::AddItem() {
    // No right is checked here; EditGoods refuses without the add right. A new goods is offered
    // the selected category, or -1 when none is resolved.
    if (!EditGoods(-1, false, currentSortIdx())) return false;
    RefreshItems();
    // The goods sort cache is reloaded along with the grid.
    RefreshSortCache(skGoods);
    return true;
}

bool TFRM_BSC_GOODS::ModifyItem() {
    if (!CheckRight(mask_, kRightModify)) return false;
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return false;
    const Variant idx = cltdsMain.value(QStringLiteral("IDX"));
    if (idx.isNull()) return false;
    // The cursor is put back on the same IDX even when the editor was cancelled, and the method
    // still returns true then.
    if (EditGoods(idx.toInt(), false, -1)) RefreshItems();
    cltdsMain.locate(QStringLiteral("IDX"), idx);
    return true;
}

void TFRM_BSC_GOODS::ViewItem() {
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return;
    // Read-only viewing needs no right beyond the one that opened the window.
    EditGoods(cltdsMain.value(QStringLiteral("IDX")).toInt(), true, -1);
}

bool TFRM_BSC_GOODS::DeleteItem() {
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return false;
    const int idx = cltdsMain.value(QStringLiteral("IDX")).toInt();
    if (idx <= 0) return false;
    // Any nonzero stock, negative included, blocks the delete.
    if (cltdsMain.value(QStringLiteral("StorageNumber")).toDouble() != 0) {
        TAppClient::ShowMsgBox(QStringLiteral("该货品有库存，不能删除！"), kGoodsCaption, 1);
        return false;
    }
    // Any bill line naming the goods refuses the delete before the user is asked; a failing query
    // counts as no reference (the server still refuses a referenced goods).
    Variant used;
    if (QueryAccountSQL(QStringLiteral("select * from (      select goodid from DEIM_STOCKSUB union select goodid from DEIM_STOCKORDERSUB "
                                       "union select goodid from DEIM_RESTOCKSUB union select goodid from DEIM_SALEBILLSUB "
                                       "union select goodid from DEIM_SALEORDERSUB union select goodid from DEIM_SALERECEDESUB "
                                       "union select goodid from DEIM_STOADJUSTSUB union select goodid from DEIM_STOCHECKSUB "
                                       "union select goodid from DEIM_PRODUCTINSTOSUB union select goodid from DEIM_RECEDESTUFFSUB "
                                       "union select goodid from DEIM_DRAWSTUFFSUB union select goodid from DEIM_STOADJUSTPRICESUB "
                                       "union select goodid from DEIM_BSCOUTSTOSUB union select goodid from DEIM_BSCINSTOSUB) A where goodid =") +
                            QString::number(idx),
                        used) &&
        used.packet() && !used.packet()->rows.empty()) {
        TAppClient::ShowMsgBox(QStringLiteral("该货品已被引用，不能删除！"), kGoodsCaption, 1);
        return false;
    }
    if (!TAppClient::AskYesNo(QStringLiteral("你确信要删除吗？"))) return false;
    // One server command removes the goods with its units and stock rows, or nothing: it refuses a
    // goods that holds stock or that any bill names.
    Variant row;
    bool ok = false;
    OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, idx, row, QStringLiteral("QBSCEGetGoodsByGodID"), ok));
    if (!ok || !row.packet() || row.packet()->rows.empty()) return false;
    // The fetched row is deleted in a local set so that its delta holds exactly that one deletion
    // for the server.
    ClientDataSet scratch;
    scratch.setData(row);
    scratch.deleteRecord();
    Variant delta = scratch.delta(), none, error;
    bool deleted = false;
    OleCheck(AppClientIntf->UTwoDeltaData(idx, AppClient->AccountIdx, AppClient->UserName, delta, none, deleted, error, QStringLiteral("UBSCEUpdateGoods")));
    // The grid is reloaded only when the server reports the delete done.
    if (deleted) RefreshItems();
    return deleted;
}

bool TFRM_BSC_GOODS::SavePrices() {
    if (!CheckRight(mask_, kRightModify)) return false;
    if (!cltdsMain.active()) return false;
    // checkBrowseMode posts an edit still open in the grid, so that it is counted in changeCount
    // and included in the delta.
    cltdsMain.checkBrowseMode();
    // With no pending changes nothing is sent and no message is shown.
    if (cltdsMain.changeCount() == 0) return false;
    Variant delta = cltdsMain.delta(), param;
    bool ok = false;
    OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, delta, ok, param, QStringLiteral("UBSCEUpdateGoodJia")));
    if (ok) {
        RefreshItems();
        TAppClient::ShowMsgBox(QStringLiteral("保存价格成功！"), kGoodsCaption, 0);
    } else {
        TAppClient::ShowMsgBox(QStringLiteral("保存价格失败！"), kGoodsCaption, 0);
    }
    return ok;
}

void TFRM_BSC_GOODS::ExportGoods() {
    if (!CheckRight(mask_, kRightExport) || !cltdsMain.active() || cltdsMain.isEmpty()) return;
    grdMain->setUpdatesEnabled(false);
    // Page size 0 goes into the load of the remaining rows, which happens only when the pager
    // reports more, before the grid is written.
    pageSize_ = 0;
    if (pager.more()) loadPage(true);
    grdMain->setToolTip(QStringLiteral("货品资料"));
    try {
        xls::SaveGridToExcel(*grdMain);
    } catch (...) {
        grdMain->setUpdatesEnabled(true);
        throw;
    }
    grdMain->setUpdatesEnabled(true);
}

void TFRM_BSC_GOODS::ExportSorts() {
    ClientDataSet* cache = SortCache(skGoods);
    if (!cache || !cache->active() || cache->isEmpty()) return;
    // An empty file name means the user cancelled the dialog.
    const QString file = fileask::askSave(QStringLiteral(".xls|*.xls|.xlsx|*.xlsx"), QStringLiteral("xls"), QString(), this);
    if (file.isEmpty()) return;
    QString error;
    // Only the code and name columns of the cached categories are written; a failure shows the
    // reported error.
    if (!xls::exportAndOpen(*cache, {{QStringLiteral("编码"), QStringLiteral("SortCode")}, {QStringLiteral("名称"), QStringLiteral("SortName")}}, file,
                            QStringLiteral("货品类别"), &error))
        TAppClient::ShowMsgBox(error, kGoodsCaption, 1);
}

void TFRM_BSC_GOODS::SelectSearchField(int index, bool store) {
    // index must lie within kSearchFields; the menu passes 0 to 7.
    field_ = QLatin1String(kSearchFields[index].field);
    fieldCaption_ = QString::fromUtf8(kSearchFields[index].caption);
    tbQueryType->setText(fieldCaption_);
    edtSearch->setFocus();
    if (store)
        ExecAccountSQL(QStringLiteral(" update UserCustom set OperFlag1 = %1,OperName1 = %2  where OPERID = %3 and TableFlag = %4")
                           .arg(sqlQuote(field_), sqlQuote(fieldCaption_))
                           .arg(AppClient->UserIdx)
                           .arg(roBscGoods));
}

void TFRM_BSC_GOODS::LoadSearchField() {
    // When nothing is kept, field_ stays empty and searches use GoodCode.
    if (const std::optional<int> index = KeptSearchField(roBscGoods, QStringLiteral("BEIM_GOODSORT"), false)) SelectSearchField(*index, false);
}

void TFRM_BSC_GOODS::FormCloseQuery(bool& canClose) {
    TFRM_Sxjg::FormCloseQuery(canClose);
    // The category tree is asked only when the base allows closing, and an exception there is
    // contained by runGuarded.
    if (canClose) runGuarded([&] { canClose = categories->ConfirmLeave(); });
}

void TFRM_BSC_GOODS::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    TFRM_Sxjg::FormKeyDown(key, shift);
    if (key == Qt::Key_Escape) {
        // The key is cleared so Escape is not handled again after the window starts closing.
        key = 0;
        CloseWindow();
    }
}

TFRM_BSC_GOODS* ShowBscGoods() {
    const int mask = GetRightsMask(roBscGoods);
    // Without the look right no window is built.
    if (!CheckRight(mask, kRightLook)) return nullptr;
    // The window gets the rights mask read here, which its modify, export and price actions check
    // later, and Prepare is passed to preparedOrNull as the preparation step.
    return preparedOrNull(new TFRM_BSC_GOODS(mask), [](TFRM_BSC_GOODS* f) { f->Prepare(); });
}

}  // namespace belq::masterdata
