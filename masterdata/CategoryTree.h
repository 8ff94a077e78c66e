#pragma once
// The category tree of the master lists that keep their own categories (the goods list: goods
// categories; the partner list: partner categories): one tree, one behaviour.
//
// The tree shows the category names of one kind under the root "类别" (LoadSortTree), with the menu
// 增加同级, 增加下级, 更新类别, 删除类别, 调整顺序, 保存顺序, 取消调整 on a right click (a window may add
// entries of its own, which the ordering disables like the editing ones). 调整顺序 switches dragging on:
// a node dropped on another goes just before it as its sibling (never under it), and a node cannot
// be dropped on itself or inside its own branch (the drag shows it is refused there). 保存顺序 recodes
// the categories from their places (SaveSortOrder) and says "保存成功！" or "保存失败！"; 取消调整 builds
// the tree again, dropping the moves; both end the ordering. While moves are not saved, closing the
// window asks whether to save them (ConfirmLeave).
//
// What differs per window is what follows an edit: the window connects to the signals.

#include "SortTree.h"

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QTreeWidgetItem;
class QWidget;

namespace belq {
class DragTreeWidget;
}

namespace belq::masterdata {

class CategoryTree : public QObject {
    Q_OBJECT
public:
    // A tree of category kind `kind` (skGoods, skTradeUnit), made as a child of `parent`; the window
    // places `tree` in its layout.
    CategoryTree(int kind, QWidget* parent);

    DragTreeWidget* tree = nullptr;
    QMenu* menu = nullptr;
    QAction *actSibling = nullptr, *actChild = nullptr, *actRename = nullptr, *actDelete = nullptr;
    QAction *actOrder = nullptr, *actSaveOrder = nullptr, *actCancelOrder = nullptr;

    int kind() const { return kind_; }
    // Builds the tree from the server (and the kind's cache): LoadSortTree.
    void Load();
    // The same, keeping the selected category (ReloadSortTree).
    void Reload();
    // The selected category's name, IDX and code from the kind's cache: empty, 0 and empty for the
    // root, for no selection and for a name the cache does not hold.
    QString SelectedName() const;
    int SelectedIdx() const;
    QString SelectedCode() const;
    // Selects the node of the category with this name (the root when none is found).
    void SelectByName(const QString& name);
    // An entry of the window's own at the menu's end; disabled while ordering.
    void AddEntry(QAction* action);

    bool Ordering() const;
    bool HasUnsavedMoves() const { return moved_; }
    void StartOrdering();   // 调整顺序
    bool SaveOrder();       // 保存顺序: the message, then the ordering ends
    void CancelOrdering();  // 取消调整
    // Before the window closes: true to close. With moves not saved it asks whether to save them:
    // Yes saves (a failed save keeps the window), No drops them, Cancel keeps the window.
    bool ConfirmLeave();

signals:
    // The user selected a category (not while the tree is built or ordered).
    void categoryChosen();
    // A category was added, renamed or deleted (the tree already shows it).
    void categoryAdded();
    void categoryRenamed(const QString& oldName, const QString& newName);
    void categoryDeleted();
    // The ordering ended (saved or cancelled): the tree is built again.
    void orderingEnded();

private:
    void setOrdering(bool on);

    int kind_;
    bool building_ = false;
    bool moved_ = false;
    QList<QAction*> editEntries_;
};

}  // namespace belq::masterdata
