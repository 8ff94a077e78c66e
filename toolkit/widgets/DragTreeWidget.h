#pragma once
// A category tree whose nodes can be dragged onto other nodes while the drag mode is on. The tree
// does not move anything by itself: a drop emits nodeDropped with the dragged (selected) node and
// the node under the mouse, and the window decides; moveBefore() is the usual answer (the dragged
// node becomes the target's sibling, just before it). A drop outside any node, on the dragged node
// itself or on one of its descendants does nothing, nor one that would move the single root of a tree
// or put a node beside it; the drag shows such a place as refused.

#include <QTreeWidget>
#include <QVariant>

namespace belq {

class DragTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole;

    explicit DragTreeWidget(QWidget* parent = nullptr);

    void setNodeDragEnabled(bool on);
    bool nodeDragEnabled() const { return dragOn_; }

    // Moves `source` (with its subtree) to just before `target`, under target's parent. False when
    // either is missing, they are the same, or target lies inside source's subtree.
    bool moveBefore(QTreeWidgetItem* source, QTreeWidgetItem* target);

    static bool isAncestorOf(const QTreeWidgetItem* ancestor, const QTreeWidgetItem* item);
    // Whether dropping `source` on `target` moves anything (see above).
    bool dropAllowed(const QTreeWidgetItem* source, const QTreeWidgetItem* target) const;

signals:
    void nodeDropped(QTreeWidgetItem* source, QTreeWidgetItem* target);
    void nodeKeysDropped(const QVariant& sourceKey, const QVariant& targetKey);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool dragOn_ = false;
};

}  // namespace belq
