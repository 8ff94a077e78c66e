#pragma once
// The grid layout editor "单据配置": captions, widths, visibility, order and colours of the columns of
// a stored grid layout, the frozen column count and the record limit.

#include "GridFwd.h"
#include "Variant.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace belq::printing {

class TGridConfigForm : public QDialog {
    Q_OBJECT
public:
    explicit TGridConfigForm(QWidget* parent = nullptr);
    ~TGridConfigForm() override;

    // Selects the grid of that id in the tree (which loads it); false when no node matches.
    bool SelectGrid(int gridId);
    // TGridConfigForm.LoadGridItems for a grid id; false when the load failed.
    bool LoadGridItems(int gridId);
    // TGridConfigForm.TakeLiveColumns.
    void TakeLiveColumns(const DBGrid& live);
    // TGridConfigForm.SaveGridItems: true when something was sent and accepted.
    bool SaveGridItems();
    void MoveUp();
    void MoveDown();
    void UpdateButtons();
    int gridId() const { return gridId_; }

    QTreeWidget* tree = nullptr;
    DBGrid* grid = nullptr;  // 名称, 标题, 列宽, 显示
    ClientDataSet* items = nullptr;
    QLineEdit* frozenEdit = nullptr;  // "左固定列："
    QLineEdit* limitEdit = nullptr;   // "单据记录上限："
    QLabel* limitLabel = nullptr;
    QPushButton* btnUp = nullptr;    // "↑ 上移"
    QPushButton* btnDown = nullptr;  // "↓ 下移"
    QPushButton* btnColor = nullptr;
    QLabel* colorBox = nullptr;
    QPushButton* btnSave = nullptr;     // "保存"
    QPushButton* btnBatch = nullptr;    // "批号 显示设置"
    QPushButton* btnBarcode = nullptr;  // "条码 显示设置"

private:
    void nodeChosen(QTreeWidgetItem* item);
    int gridIdOfName(const QString& name) const;
    void swapWith(int delta);
    void chooseColor();
    ClientDataSet* treeData_ = nullptr;
    DataSetModel* model_ = nullptr;
    int gridId_ = 0;
    QString loadedFrozen_, loadedLimit_;
};

// Shows the editor modally; with a grid id above 0 that grid is chosen and the live columns taken over.
void ShowGridConfig(int gridId, DBGrid* liveGrid);
// The main window's "系统单据配置": the editor without a grid chosen, from which every grid's layout is
// reached; only with the grid configuration's right (GridConfigAllowed), else nothing opens.
void ShowSystemGridConfig();
// The same without showing the editor; "保存完成！" when something was saved. Returns 0.
int SaveGridLayout(int gridId, DBGrid* liveGrid);
TGridConfigForm* CurrentGridConfig();

}  // namespace belq::printing
