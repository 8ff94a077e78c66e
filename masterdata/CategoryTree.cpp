/*
 * Pairs a drag-enabled tree with its right-click menu for the one category kind held in kind_.
 * Each menu handler runs through runGuarded. The edit entries call the shared sort-tree routines
 * and then emit a signal. The order entries switch an ordering mode whose only state is the tree's
 * node-drag flag. building_ is raised around every rebuild so that loader-driven selection changes
 * emit nothing, and moved_ records whether a drop really moved a node, which ConfirmLeave reads.
 */
#include "CategoryTree.h"

#include "AppClient.h"
#include "ClientDataSet.h"
#include "DragTreeWidget.h"
#include "FormParts.h"
#include "MsgBox.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidgetItemIterator>

namespace belq::masterdata {

CategoryTree::CategoryTree(int kind, QWidget* parent) : QObject(parent), kind_(kind) {
    tree = new DragTreeWidget(parent);
    tree->setObjectName(QStringLiteral("SortTree"));
    tree->setHeaderHidden(true);
    menu = new QMenu(parent);
    // Used only during construction; each handler copies run by value because the [&] captures of
    // this helper end with the constructor.
    const auto entry = [&](const QString& text, auto run) {
        QAction* a = menu->addAction(text);
        connect(a, &QAction::triggered, this, [run] { runGuarded(run); });
        return a;
    };
    actSibling = entry(QStringLiteral("增加同级"), [this] {
        AddSortSibling(kind_, tree);
        emit categoryAdded();
    });
    actChild = entry(QStringLiteral("增加下级"), [this] {
        AddSortChild(kind_, tree);
        emit categoryAdded();
    });
    // The old name is read before RenameSortNode changes the node text, and an empty name (root or
    // no selection) cancels. The tree is then rebuilt and the node reselected by its new name; the
    // signal fires only when the text changed.
    actRename = entry(QStringLiteral("更新类别"), [this] {
        const QString old = SelectedName();
        if (old.isEmpty()) return;
        RenameSortNode(kind_, tree);
        const QString now = tree->currentItem() ? tree->currentItem()->text(0) : QString();
        Load();
        SelectByName(now);
        if (now != old) emit categoryRenamed(old, now);
    });
    actDelete = entry(QStringLiteral("删除类别"), [this] {
        DeleteSortNode(kind_, tree, Ordering());
        RefreshSortCache(kind_);
        emit categoryDeleted();
    });
    // Collected before the order entries exist, so setOrdering disables these four (and later
    // AddEntry actions) while ordering, never the order entries themselves.
    editEntries_ = {actSibling, actChild, actRename, actDelete};
    actOrder = entry(QStringLiteral("调整顺序"), [this] { StartOrdering(); });
    actSaveOrder = entry(QStringLiteral("保存顺序"), [this] { SaveOrder(); });
    actCancelOrder = entry(QStringLiteral("取消调整"), [this] { CancelOrdering(); });
    setOrdering(false);

    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { menu->popup(tree->viewport()->mapToGlobal(p)); });
    // Set only when moveBefore reports a move, so a refused drop leaves ConfirmLeave silent.
    connect(tree, &DragTreeWidget::nodeDropped, this, [this](QTreeWidgetItem* source, QTreeWidgetItem* target) {
        if (tree->moveBefore(source, target)) moved_ = true;
    });
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (!building_ && !Ordering()) emit categoryChosen();
    });
}

// Raised so that currentItemChanged, fired while the loader refills the tree, does not emit
// categoryChosen.
void CategoryTree::Load() {
    building_ = true;
    LoadSortTree(tree, kind_);
    building_ = false;
}

void CategoryTree::Reload() {
    building_ = true;
    ReloadSortTree(tree, kind_);
    building_ = false;
}

QString CategoryTree::SelectedName() const {
    const QTreeWidgetItem* n = tree->currentItem();
    // The root is top-level and has no parent, so selecting it yields the same empty name as no
    // selection.
    return n && n->parent() ? n->text(0) : QString();
}

int CategoryTree::SelectedIdx() const {
    const QString name = SelectedName();
    ClientDataSet* cache = SortCache(kind_);
    if (name.isEmpty() || !cache || !cache->active()) return 0;
    return cache->lookup(QStringLiteral("SortName"), Variant(name), QStringLiteral("IDX")).toInt();
}

QString CategoryTree::SelectedCode() const {
    const QString name = SelectedName();
    ClientDataSet* cache = SortCache(kind_);
    if (name.isEmpty() || !cache || !cache->active()) return QString();
    return cache->lookup(QStringLiteral("SortName"), Variant(name), QStringLiteral("SortCode")).toString().trimmed();
}

void CategoryTree::SelectByName(const QString& name) {
    QTreeWidgetItem* found = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
    // Only nodes with a parent can match, so the root is never matched even if its text equals the
    // name; the first match in walk order wins.
    if (!name.isEmpty())
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->parent() && (*it)->text(0) == name) {
                found = *it;
                break;
            }
    if (found) tree->setCurrentItem(found);
}

void CategoryTree::AddEntry(QAction* action) {
    menu->addAction(action);
    editEntries_ << action;
    action->setEnabled(!Ordering());
}

// Ordering mode has no flag of its own: it is the tree's node-drag setting.
bool CategoryTree::Ordering() const { return tree->nodeDragEnabled(); }

void CategoryTree::setOrdering(bool on) {
    tree->setNodeDragEnabled(on);
    for (QAction* a : editEntries_) a->setEnabled(!on);
    actOrder->setEnabled(!on);
    actSaveOrder->setEnabled(on);
    actCancelOrder->setEnabled(on);
    // Cleared on entering and on leaving, so moves count only within one ordering session.
    moved_ = false;
}

void CategoryTree::StartOrdering() {
    setOrdering(true);
    tree->expandAll();
}

bool CategoryTree::SaveOrder() {
    // Ordering ends even after a failed save, and the tree is rebuilt with the selection restored
    // by name; the result lets ConfirmLeave keep the window after a failure.
    const bool saved = SaveSortOrder(tree, kind_);
    msgbox::ShowMessage(saved ? QStringLiteral("保存成功！") : QStringLiteral("保存失败！"));
    setOrdering(false);
    const QString name = SelectedName();
    Load();
    SelectByName(name);
    emit orderingEnded();
    return saved;
}

void CategoryTree::CancelOrdering() {
    setOrdering(false);
    Load();
    emit orderingEnded();
}

bool CategoryTree::ConfirmLeave() {
    // Yes gives the save's outcome, No cancels and allows closing, and any other answer keeps the
    // window open.
    if (!Ordering() || !moved_) return true;
    switch (TAppClient::ShowMsgBox(QStringLiteral("类别的顺序已调整，是否保存？"), msgbox::kPromptCaption, 5)) {
        case msgbox::Yes:
            return SaveOrder();
        case msgbox::No:
            CancelOrdering();
            return true;
        default:
            return false;
    }
}

}  // namespace belq::masterdata
