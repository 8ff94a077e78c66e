#pragma once
// The goods list "货品维护": the goods-category tree with its maintenance on the left, the goods of a
// category, of a text search, all goods or the stopped goods page by page on the right, the goods
// editor for adding, changing and viewing, the goods delete (one server command that checks every
// reference), the four list prices typed in the grid and saved together, and Excel export.

#include "FrmSxjg.h"
#include "GoodsPaging.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace belq {
class DBGrid;
class DataSetModel;
class DragTreeWidget;
}  // namespace belq

namespace belq::masterdata {

class CategoryTree;

class TFRM_BSC_GOODS : public TFRM_Sxjg {
    Q_OBJECT
public:
    explicit TFRM_BSC_GOODS(int rightsMask, QWidget* parent = nullptr);

    void Prepare();
    // Loads the first page of a kind: 0 all goods, 1 the selected category, 2 the search text, 4 the
    // stopped goods.
    void LoadKind(int kind);
    bool AddItem() override;
    bool ModifyItem() override;
    bool DeleteItem() override;
    void RefreshItems() override;
    void ViewItem();
    bool SavePrices();   // 保存价格
    void ExportGoods();  // 导出Excel
    void ExportSorts();  // 类别导出
    void SelectSearchField(int index, bool store);
    void LoadSearchField();

    int Kind() const { return kind_; }
    QString SearchField() const { return field_; }

    ClientDataSet cltdsMain;
    GoodsPager pager{cltdsMain};
    CategoryTree* categories = nullptr;  // the goods categories
    DragTreeWidget* SortTree = nullptr;  // its tree
    DBGrid* grdMain = nullptr;
    DataSetModel* dsMain = nullptr;
    QLineEdit* edtSearch = nullptr;
    QToolButton* tbQueryType = nullptr;
    QMenu* pmQueryType = nullptr;
    QCheckBox* chkStopped = nullptr;
    QLabel* lblStatus = nullptr;
    QAction* actSortExport = nullptr;  // 类别导出, an entry of the tree's menu

protected:
    // Esc closes the list.
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    // Moves of the categories not saved are saved or dropped as the user answers.
    void FormCloseQuery(bool& canClose) override;

private:
    void loadPage(bool next);
    void afterScroll();
    int currentSortIdx();
    QString currentSortCode();

    int mask_;
    bool lookPrice_ = false;
    int kind_ = 0;
    int pageSize_ = 0;
    bool loading_ = false;
    QString field_, fieldCaption_;
};

TFRM_BSC_GOODS* ShowBscGoods();

}  // namespace belq::masterdata
