#pragma once
// The category tree window: a modal picker of a goods category, a partner category or an area, and
// the hosted area maintenance window "地区管理". Its pop-up menu adds, renames, deletes and reorders
// categories through the shared category-tree routines; users without the modify right get no menu.

#include "NewForm.h"

class QAction;
class QMenu;
class QWidget;

namespace belq {
class DragTreeWidget;
}

namespace belq::masterdata {

class TAreaForm : public TNewForm {
    Q_OBJECT
public:
    TAreaForm(int treeKind, bool pickMode, const QString& caption, int rightsMask, QWidget* parent = nullptr);

    // Loads the tree (and the kind's cache); drops the pop-up menu for a user without the modify right.
    void Prepare();
    // "确定选择": the selected node's category; nothing without a selection.
    void ConfirmSelection();
    void StartReorder();   // 调整顺序
    void SaveOrder();      // 保存顺序
    void CancelReorder();  // 取消调整

    int treeKind() const { return kind_; }
    bool picked() const { return picked_; }
    int pickedIdx() const { return pickedIdx_; }
    QString pickedName() const { return pickedName_; }

    DragTreeWidget* AreaSort = nullptr;
    QMenu* pmPmMain = nullptr;  // nullptr once removed
    QWidget* RzPanel1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N10 = nullptr, *N22 = nullptr, *N23 = nullptr, *N24 = nullptr;

private:
    void setReorderState(bool on);
    int kind_;
    bool pickMode_;
    int mask_;
    bool picked_ = false;
    int pickedIdx_ = 0;
    QString pickedName_;
};

// The pickers: true when a category was chosen (IDX and name set), false leaves both unchanged.
bool SelectArea(int& idx, QString& name);
bool SelectTradeUnitSort(int& idx, QString& name);
bool SelectGoodsSort(int& idx, QString& name);
// The hosted area maintenance window, or nullptr after the refusal.
TAreaForm* ShowAreaManage();

}  // namespace belq::masterdata
