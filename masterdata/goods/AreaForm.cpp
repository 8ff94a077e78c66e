/*
 * Implements the category tree window in two uses: a modal picker and the hosted area maintenance
 * window. A picker checks the look right of its rights object, runs the form modally and copies
 * the IDX and name out only after ConfirmSelection. Maintenance checks the same right and passes
 * the form, with Prepare as its preparing step, to preparedOrNull. Prepare must follow
 * construction. For a user without the modify right it removes the pop-up menu, after which every
 * menu-dependent step returns early.
 */
#include "AreaForm.h"

#include "AppClient.h"
#include "ClientDataSet.h"
#include "DragTreeWidget.h"
#include "FormParts.h"
#include "MsgBox.h"
#include "Rights.h"
#include "SortTree.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace belq::masterdata {

namespace {

struct PickerKind {
    int kind;
    const char* caption;
    int rightsObject;
};
constexpr PickerKind kArea{3, "地区选择", 244};
constexpr PickerKind kTradeUnitSort{2, "单位类别选择", 235};
constexpr PickerKind kGoodsSort{1, "货品类别选择", 234};

// The outputs are written only after a confirmed pick. A refused right, or a window closed without
// confirming, returns false and leaves them as they were.
bool runPicker(const PickerKind& k, int& idx, QString& name) {
    const int mask = GetRightsMask(k.rightsObject);
    if (!CheckRight(mask, kRightLook)) return false;
    TAreaForm form(k.kind, true, QString::fromUtf8(k.caption), mask);
    form.Prepare();
    form.exec();
    if (!form.picked()) return false;
    idx = form.pickedIdx();
    name = form.pickedName();
    return true;
}

}  // namespace

TAreaForm::TAreaForm(int treeKind, bool pickMode, const QString& caption, int rightsMask, QWidget* parent)
    : TNewForm(parent), kind_(treeKind), pickMode_(pickMode), mask_(rightsMask) {
    setWindowTitle(caption);
    setObjectName(QStringLiteral("AreaForm"));
    resize(300, 420);
    auto* v = new QVBoxLayout(this);
    AreaSort = new DragTreeWidget(this);
    AreaSort->setHeaderHidden(true);
    v->addWidget(AreaSort, 1);
    RzPanel1 = new QWidget(this);
    auto* h = new QHBoxLayout(RzPanel1);
    h->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定选择"), RzPanel1);
    h->addWidget(ok);
    v->addWidget(RzPanel1);
    connect(ok, &QPushButton::clicked, this, [this] { ConfirmSelection(); });
    // A double-click confirms only in pick mode, which is also the only mode that shows the button
    // panel.
    connect(AreaSort, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (pickMode_) ConfirmSelection();
    });

    pmPmMain = new QMenu(this);
    N1 = pmPmMain->addAction(QStringLiteral("增加同级"), this, [this] { AddSortSibling(kind_, AreaSort); });
    N2 = pmPmMain->addAction(QStringLiteral("增加下级"), this, [this] { AddSortChild(kind_, AreaSort); });
    N3 = pmPmMain->addAction(QStringLiteral("更新类别"), this, [this] { RenameSortNode(kind_, AreaSort); });
    N10 = pmPmMain->addAction(QStringLiteral("删除类别"), this, [this] { DeleteSortNode(kind_, AreaSort, false); });
    pmPmMain->addSeparator();
    N22 = pmPmMain->addAction(QStringLiteral("调整顺序"), this, [this] { StartReorder(); });
    N23 = pmPmMain->addAction(QStringLiteral("保存顺序"), this, [this] { SaveOrder(); });
    N24 = pmPmMain->addAction(QStringLiteral("取消调整"), this, [this] { CancelReorder(); });
    pmPmMain->addSeparator();
    setReorderState(false);
    AreaSort->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(AreaSort, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (pmPmMain) pmPmMain->popup(AreaSort->viewport()->mapToGlobal(p));
    });
    // A dropped node goes before the node it was dropped on, as its sibling.
    connect(AreaSort, &DragTreeWidget::nodeDropped, this, [this](QTreeWidgetItem* source, QTreeWidgetItem* target) { AreaSort->moveBefore(source, target); });
}

void TAreaForm::Prepare() {
    // A user whose UserIdx is at most 1 keeps the menu whatever the mask says.
    const bool superUser = AppClient && AppClient->UserIdx <= 1;
    if (!superUser && !HasRightBit(mask_, kRightModify)) {
        delete pmPmMain;
        pmPmMain = nullptr;
        // The actions were destroyed along with the menu, so their pointers are cleared too;
        // setReorderState and the context-menu handler test pmPmMain before using it.
        N1 = N2 = N3 = N10 = N22 = N23 = N24 = nullptr;
    }
    LoadSortTree(AreaSort, kind_);
    RzPanel1->setVisible(pickMode_);
}

void TAreaForm::ConfirmSelection() {
    QTreeWidgetItem* node = AreaSort->currentItem();
    if (!node) return;
    pickedIdx_ = 0;
    pickedName_ = node->text(0).trimmed();
    // IDX stays 0 when the cache is missing or inactive, or when the lookup returns null.
    if (ClientDataSet* cache = SortCache(kind_); cache && cache->active()) {
        const Variant idx = cache->lookup(QStringLiteral("SortName"), Variant(pickedName_), QStringLiteral("IDX"));
        if (!idx.isNull()) pickedIdx_ = idx.toInt();
    }
    picked_ = true;
    // picked_ is set before closing because the pickers read it after exec returns.
    CloseWindow();
}

void TAreaForm::setReorderState(bool on) {
    // Without a menu the method does nothing, and that includes leaving the drag setting
    // untouched.
    if (!pmPmMain) return;
    AreaSort->setNodeDragEnabled(on);
    // While ordering, the four edit entries and 调整顺序 are off, and only 保存顺序 and 取消调整 are on.
    for (QAction* a : {N1, N2, N3, N10, N22}) a->setEnabled(!on);
    N23->setEnabled(on);
    N24->setEnabled(on);
}

void TAreaForm::StartReorder() { setReorderState(true); }

void TAreaForm::SaveOrder() {
    // The tree keeps the order the user left it in; only CancelReorder reloads it.
    msgbox::ShowMessage(SaveSortOrder(AreaSort, kind_) ? QStringLiteral("保存成功！") : QStringLiteral("保存失败！"));
    setReorderState(false);
}

void TAreaForm::CancelReorder() {
    setReorderState(false);
    // Reloading from the server discards the unsaved moves.
    LoadSortTree(AreaSort, kind_);
}

bool SelectArea(int& idx, QString& name) { return runPicker(kArea, idx, name); }
bool SelectTradeUnitSort(int& idx, QString& name) { return runPicker(kTradeUnitSort, idx, name); }
bool SelectGoodsSort(int& idx, QString& name) { return runPicker(kGoodsSort, idx, name); }

TAreaForm* ShowAreaManage() {
    const int mask = GetRightsMask(kArea.rightsObject);
    if (!CheckRight(mask, kRightLook)) return nullptr;
    return preparedOrNull(new TAreaForm(3, false, QStringLiteral("地区管理"), mask), [](TAreaForm* f) { f->Prepare(); });
}

}  // namespace belq::masterdata
