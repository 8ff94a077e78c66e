#include "DragTreeWidget.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

namespace belq {

DragTreeWidget::DragTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(NoEditTriggers);
    setNodeDragEnabled(false);
}

void DragTreeWidget::setNodeDragEnabled(bool on) {
    dragOn_ = on;
    setDragEnabled(on);
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
    setDropIndicatorShown(on);
    setDragDropMode(on ? DragDrop : NoDragDrop);
}

bool DragTreeWidget::isAncestorOf(const QTreeWidgetItem* ancestor, const QTreeWidgetItem* item) {
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        if (p == ancestor) return true;
    return false;
}

bool DragTreeWidget::moveBefore(QTreeWidgetItem* source, QTreeWidgetItem* target) {
    if (!source || !target || source == target || isAncestorOf(source, target)) return false;
    const bool wasCurrent = currentItem() == source;
    QTreeWidgetItem* oldParent = source->parent();
    QTreeWidgetItem* taken = oldParent ? oldParent->takeChild(oldParent->indexOfChild(source)) : takeTopLevelItem(indexOfTopLevelItem(source));
    QTreeWidgetItem* newParent = target->parent();
    if (newParent)
        newParent->insertChild(newParent->indexOfChild(target), taken);
    else
        insertTopLevelItem(indexOfTopLevelItem(target), taken);
    if (wasCurrent) setCurrentItem(taken);
    return true;
}

void DragTreeWidget::startDrag(Qt::DropActions) {
    const QModelIndexList idx = selectedIndexes();
    if (!dragOn_ || idx.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(idx));
    // The tree moves nothing itself: whatever the drop answers, the source rows stay.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void DragTreeWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (!dragOn_ || (e->source() && e->source() != this)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
}

void DragTreeWidget::dragMoveEvent(QDragMoveEvent* e) {
    if (!dragOn_ || (e->source() && e->source() != this)) {
        e->ignore();
        return;
    }
    QTreeWidget::dragMoveEvent(e);  // auto-scroll and the drop indicator
    // Where the drop would do nothing, the drag says so (the refused cursor).
    if (!dropAllowed(currentItem(), itemAt(e->position().toPoint()))) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
}

bool DragTreeWidget::dropAllowed(const QTreeWidgetItem* source, const QTreeWidgetItem* target) const {
    if (!source || !target || source == target || isAncestorOf(source, target)) return false;
    // The single root of a tree stays where it is, and nothing goes beside it.
    if (topLevelItemCount() == 1 && (!source->parent() || !target->parent())) return false;
    return true;
}

void DragTreeWidget::dropEvent(QDropEvent* e) {
    if (!dragOn_ || (e->source() && e->source() != this)) {
        e->ignore();
        return;
    }
    e->setDropAction(Qt::CopyAction);  // keeps the drag source from removing rows
    e->accept();
    QTreeWidgetItem* source = currentItem();
    QTreeWidgetItem* target = itemAt(e->position().toPoint());
    setState(NoState);
    viewport()->update();
    if (!dropAllowed(source, target)) return;
    const QVariant sourceKey = source->data(0, KeyRole), targetKey = target->data(0, KeyRole);
    emit nodeDropped(source, target);  // a receiver may rebuild the tree: keys are taken before
    emit nodeKeysDropped(sourceKey, targetKey);
}

}  // namespace belq
