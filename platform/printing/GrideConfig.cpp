/*
 * Configures the columns of each bill-type grid on top of the category-tree form TFRM_Sxjg. The
 * tree lists grid types, and choosing a node loads that type's column rows into columns, which the
 * grid edits in place. Saving sends the columns' change log to the server and then reloads. The
 * batch and barcode buttons open TSetGridPHandTMForm, which sets Visible on every GridItem row of
 * that name. After it runs, RefreshItems reloads and, when the loaded type's 批号 or 条码 visibility
 * changed, offers to apply the change to every STM_GRIDECONFIG row whose name starts with it.
 */
#include "GrideConfig.h"
#include "Guarded.h"
#include "ItemColumns.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "MsgBox.h"
#include "QueryServer.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace belq::printing {

namespace {
// The batch or barcode switch that SetBillColumnVisibility is running, which CurrentColumnSwitch
// returns.
TSetGridPHandTMForm* gSwitch = nullptr;

// The ISVISIBLE of the row named exactly `name`; `keep` when there is no such row.
bool visibleOf(ClientDataSet& ds, const QString& name, bool keep, bool* found = nullptr) {
    if (found) *found = false;
    if (!ds.active()) return keep;
    const int n = ds.fieldIndex(QStringLiteral("XIANSHINAME"));
    const int v = ds.fieldIndex(QStringLiteral("ISVISIBLE"));
    if (n < 0 || v < 0) return keep;
    for (int r = 0; r < ds.recordCount(); ++r)
        if (ds.valueAt(r, n).toString() == name) {
            if (found) *found = true;
            return ds.valueAt(r, v).toBool();
        }
    return keep;
}
}  // namespace

TFRM_GRIDECONFIG::TFRM_GRIDECONFIG(QWidget* parent) : TFRM_Sxjg(parent) {
    setWindowTitle(QStringLiteral("单据配置"));
    FCategoryTable = QStringLiteral("STM_GRIDETYPE");
    FNameField = QStringLiteral("TYPENAME");
    FCodeField = QStringLiteral("TYPECODE");
    model_ = new DataSetModel(&columns, this);
    model_->setPostMode(DataSetModel::PostMode::Deferred);
    auto* lay = new QVBoxLayout(CM_Panel2);
    lay->setContentsMargins(0, 0, 0, 0);
    grid = new DBGrid(CM_Panel2);
    grid->setModel(model_);
    addItemColumns(grid, {{"XIANSHINAME", "名称"}, {"NAMECAPTION", "显示名称"}, {"ISVISIBLE", "是否可视"}}, "XIANSHINAME");
    lay->addWidget(grid);
    btnBatch = new QPushButton(QStringLiteral("批号 显示设置"), this);
    btnBarcode = new QPushButton(QStringLiteral("条码 显示设置"), this);
    // 修改 and 保存 on the tool bar and in the list's menu; the list is also edited in place.
    tlbr_main->addAction(acts.ActModify);
    tlbr_main->addAction(acts.actSaveData);
    tlbr_main->addSeparator();
    tlbr_main->addWidget(btnBatch);
    tlbr_main->addWidget(btnBarcode);
    tlbr_main->addSeparator();
    tlbr_main->addAction(acts.ActExitForm);
    tlbr_main->setToolButtonStyle(Qt::ToolButtonTextOnly);
    listMenu = new QMenu(this);
    listMenu->setObjectName(QStringLiteral("pmList"));
    listMenu->addAction(acts.ActModify);
    listMenu->addAction(acts.actSaveData);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { listMenu->popup(grid->viewport()->mapToGlobal(pos)); });
    connect(btnBatch, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (SetBillColumnVisibility(1)) RefreshItems();
        });
    });
    connect(btnBarcode, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (SetBillColumnVisibility(2)) RefreshItems();
        });
    });
    // A null current node, as while the tree is being cleared, loads nothing.
    connect(tvwCtg, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
        guarded([&] {
            if (cur) LoadItemsOfCategory(CodeOfNodeText(cur->text(0)));
        });
    });
}

TFRM_GRIDECONFIG::~TFRM_GRIDECONFIG() {
    delete model_;
    model_ = nullptr;
}

void TFRM_GRIDECONFIG::LoadCategories() {
    Variant data;
    bool ok = false;
    OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QSYSTGetGrideType"), ok));
    if (ok) cltdsCtg.setData(data);
}

void TFRM_GRIDECONFIG::LoadItemsOfCategory(const QString& code) {
    Variant data;
    bool ok = false;
    OleCheck(AppClientIntf->QDataByStr(code, data, QStringLiteral("QSYSTGetGrideByTypeCode"), ok));
    // On a failed query the previous columns and flags stay as they were.
    if (!ok) return;
    columns.setData(data);
    // Each flag takes the ISVISIBLE of the row with exactly that name, or keeps its value when
    // this type has no such row.
    batchVisible = visibleOf(columns, QStringLiteral("批号"), batchVisible);
    barcodeVisible = visibleOf(columns, QStringLiteral("条码"), barcodeVisible);
}

// Asks only when the loaded type has the row and its visibility differs from before the switch. A
// yes sets ISVISIBLE in every row whose XIANSHINAME starts with the name; for example, making 批号
// visible sets 1 in all rows starting with 批号.
void TFRM_GRIDECONFIG::askPropagation(const char* name, bool before, bool now) {
    bool found = false;
    visibleOf(columns, QString::fromUtf8(name), false, &found);
    if (!found || before == now) return;
    const QString n = QString::fromUtf8(name);
    if (!msgbox::AskYesNo(QStringLiteral("是否希望设置所有 ") + n + (now ? QStringLiteral(" 可见？") : QStringLiteral(" 不可见？")))) return;
    ExecAccountSQL(QStringLiteral("UPDATE STM_GRIDECONFIG SET ISVISIBLE=") + (now ? QStringLiteral("1") : QStringLiteral("0")) +
                   QStringLiteral(" WHERE XIANSHINAME LIKE ") + sqlQuote(n + QStringLiteral("%")) + QStringLiteral(" "));
}

void TFRM_GRIDECONFIG::RefreshItems() {
    QTreeWidgetItem* node = tvwCtg->currentItem();
    if (!node) return;
    // The flags are read before reloading so askPropagation can compare them with the values the
    // reload sets.
    const bool batch = batchVisible, barcode = barcodeVisible;
    LoadItemsOfCategory(CodeOfNodeText(node->text(0)));
    askPropagation("批号", batch, batchVisible);
    askPropagation("条码", barcode, barcodeVisible);
    ItemsLoaded();
}

bool TFRM_GRIDECONFIG::ModifyItem() {
    // Enters edit only on a stored row with a non-null IDX; always reports true.
    if (columns.active() && !columns.isEmpty() && !columns.value(QStringLiteral("IDX")).isNull()) columns.edit();
    return true;
}

bool TFRM_GRIDECONFIG::SaveColumns() {
    if (!columns.active() || columns.isEmpty()) return false;
    // Posts a pending in-place edit so it becomes part of the delta. Returns false when nothing
    // changed or the server refused.
    columns.checkBrowseMode();
    if (columns.changeCount() == 0) return false;
    Variant delta = columns.delta();
    Variant param;
    bool ok = false;
    OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, delta, ok, param, QStringLiteral("UUSERUpdateGride")));
    if (ok) msgbox::ShowMessageBox(QStringLiteral("保存成功！"), QStringLiteral("配置"), 1);
    return ok;
}

bool TFRM_GRIDECONFIG::SaveItem() {
    // Reloads only after a successful save, but always reports true.
    if (SaveColumns()) RefreshItems();
    return true;
}

void TFRM_GRIDECONFIG::Preselect(int typeIdx) {
    // The flags start false on every preselect. An index of -1 or missing category data leaves the
    // tree as it is.
    batchVisible = barcodeVisible = false;
    if (typeIdx == -1 || !cltdsCtg.active()) return;
    const QVariant none;
    const Variant code = cltdsCtg.lookup(QStringLiteral("IDX"), Variant(int32_t(typeIdx)), QStringLiteral("TYPECODE"));
    if (code.isNull()) return;
    const QString c = code.toString();
    bool first = true;
    // The first node in tree order is skipped. A later node matches when its two characters after
    // the first equal the type code, and selecting it loads the columns through the tree's
    // handler.
    for (QTreeWidgetItemIterator it(tvwCtg); *it; ++it) {
        if (first) {
            first = false;
            continue;
        }
        if ((*it)->text(0).mid(1, 2) == c) {
            tvwCtg->setCurrentItem(*it);
            return;
        }
    }
}

bool GridConfigAllowed() {
    // Without a client object the right is denied and the message is shown as well.
    if (AppClient && AppClient->HasRight(AppClient->UserIdx, 216, 1)) return true;
    msgbox::ShowMessageBox(QStringLiteral("您没有查看该单据的权限！"), QStringLiteral("单据配置"), 1);
    return false;
}

TFRM_GRIDECONFIG* ShowGrideConfig(int typeIdx) {
    if (!GridConfigAllowed()) return nullptr;
    // The form has no parent and belongs to the caller. Any exception while filling the tree
    // deletes it and returns nullptr.
    auto* w = new TFRM_GRIDECONFIG;
    try {
        w->InitTree();  // the code format of the grid types comes from the server
        w->tvwCtg->expandAll();
        w->Preselect(typeIdx);
    } catch (...) {
        delete w;
        return nullptr;
    }
    return w;
}

// ---------------------------------------------------------------------------------------------

TSetGridPHandTMForm::TSetGridPHandTMForm(int kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    // Kind 1 is the batch number and any other kind the barcode; showing is checked by default.
    const bool batch = kind == 1;
    const QString n = batch ? QStringLiteral("批号") : QStringLiteral("条码");
    setWindowTitle(n + QStringLiteral(" 显示设置"));
    auto* lay = new QVBoxLayout(this);
    auto* title = new QLabel(n, this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    title->setFont(f);
    lay->addWidget(title);
    lay->addWidget(new QLabel(QStringLiteral("批量设置"), this));
    lay->addWidget(new QLabel(batch ? QStringLiteral("说明：个别计价货品在各种单据的操作中\r\n　　　都必须确认批号，\r\n　　　如果货品中存在个别计价的，\r\n　"
                                                     "　　建议设置为“显示所有单据中的批号”。")
                                    : QStringLiteral("说明：如果您在货品中维护了条码，\r\n　　　您可以在单据中设置显示条码\r\n　　　来方便您核对货品信息。"),
                              this));
    auto* box = new QGroupBox(QStringLiteral(" 设置 "), this);
    auto* bl = new QVBoxLayout(box);
    showChoice = new QRadioButton(QStringLiteral("显示所有单据中的") + n, box);
    hideChoice = new QRadioButton(QStringLiteral("隐藏所有单据中的") + n, box);
    showChoice->setChecked(true);
    bl->addWidget(showChoice);
    bl->addWidget(hideChoice);
    lay->addWidget(box);
    auto* row = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    row->addStretch();
    row->addWidget(btnOk);
    row->addWidget(btnCancel);
    lay->addLayout(row);
    connect(btnOk, &QPushButton::clicked, this, [this] { guarded([this] { confirm(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetGridPHandTMForm::confirm() {
    const QString sql = QStringLiteral("UPDATE GridItem SET Visible=") + (showChoice->isChecked() ? QStringLiteral("1") : QStringLiteral("0")) +
                        (kind_ == 1 ? QStringLiteral(" WHERE ItemName = '批号' ") : QStringLiteral(" WHERE ItemName = '条码' "));
    // executed_ is set and the dialog closed only when the update ran; otherwise the dialog stays
    // open.
    if (!ExecAccountSQL(sql)) return;
    executed_ = true;
    accept();
}

// True only when 确定 ran the update; gSwitch points at the stack form while it runs.
bool SetBillColumnVisibility(int kind) {
    TSetGridPHandTMForm form(kind);
    gSwitch = &form;
    form.exec();
    gSwitch = nullptr;
    return form.executed();
}

TSetGridPHandTMForm* CurrentColumnSwitch() { return gSwitch; }

}  // namespace belq::printing
