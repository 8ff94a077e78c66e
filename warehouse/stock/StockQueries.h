#pragma once
// The three stock queries: the in/out query TStorageGroupQueryForm (one class for its three levels:
// 1 categories, 2 goods of a category, 3 moves of one goods, each drilling down to the next and, from
// level 3, to the bill), the stock summary TFRM_STORAGESELECT and the stock by warehouse
// TFRM_STOMIDDSTAN. All figures come from the server (QueryStorageGroup, "QQURYGetStorgeSelect",
// "QQURYGetStoInforX"); prices and amounts show only with the user's price visibility.

#include "ClientDataSet.h"
#include "FrmXxx.h"
#include "NewForm.h"

#include <QDate>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace belq {
class DBGrid;
class DataSetModel;
class TreeComboBox;
}  // namespace belq

namespace belq::warehouse {

// ---- Stock in/out query
class TStorageGroupQueryForm : public TNewForm {
    Q_OBJECT
public:
    TStorageGroupQueryForm(int mode, int layoutId, int rightsMask, QWidget* parent = nullptr);

    int mode() const { return mode_; }
    int layoutId() const { return layoutId_; }
    int rightsMask() const { return rightsMask_; }
    int goodsIdx = 0;
    QString goodsText;

    ClientDataSet cdsStorage;
    QDateEdit *dtpBegin = nullptr, *dtpEnd = nullptr;
    QComboBox* cbStorage = nullptr;
    TreeComboBox* SortTree = nullptr;
    QLineEdit* RzButtonEdit7 = nullptr;  // the goods text (level 3)
    QPushButton *btnGoods = nullptr, *btnQuery = nullptr, *btnPrint = nullptr, *btnExport = nullptr, *btnExit = nullptr;
    DBGrid* DBGridEh1 = nullptr;
    QMenu* pm1 = nullptr;
    QAction *actGoodsSummary = nullptr, *actSubSorts = nullptr, *actGoodsDetail = nullptr, *actBill = nullptr;

    // Category and warehouse choice by IDX (nothing changes when there is no such item).
    void SelectCategory(int categoryIdx);
    void SelectWarehouse(int warehouseIdx);
    int SelectedCategory() const;
    int SelectedWarehouse() const;
    bool CategoryHasChildren(int categoryIdx) const;

    bool RunQuery();
    void PreparePopup();
    void RunDefaultAction();  // double click: the level's default drill-down
    void ViewGoodsSummary();  // 查看库存明细
    void ViewSubSorts();      // 查看子类汇总
    void ViewGoodsDetail();   // 查看该货品进出明细
    void ViewBill();          // 查看单据详情
    void ChooseGoods();
    void ApplyPriceRule();
    void ApplyWarehouseRule();
    void ExportRows();
    void PrintRows();

private:
    int mode_, layoutId_, rightsMask_;
    bool nowPriceVisible_ = true, nowAmountVisible_ = true;
    DataSetModel* model_ = nullptr;
};

// Openers (nullptr after the view-right refusal). The "With" openers run the query at once.
TStorageGroupQueryForm* ShowStorageGroupQuery();
TStorageGroupQueryForm* ShowStorageGoodsDetail(int goodsIdx, const QString& goodsText);
TStorageGroupQueryForm* ShowStorageGroupQueryWith(int warehouseIdx, int categoryIdx, const QDate& begin, const QDate& end, int rightsMask);
TStorageGroupQueryForm* ShowStorageGoodsSummaryWith(int warehouseIdx, int categoryIdx, const QDate& begin, const QDate& end);
TStorageGroupQueryForm* ShowStorageGoodsDetailWith(int warehouseIdx, int goodsIdx, const QString& goodsText, const QDate& begin, const QDate& end);

// The goods text of a row: name, then "【" + 规格 + "】" when there is one.
QString GoodsDisplayText(const QString& name, const QString& spec);

// ---- Stock summary and stock by warehouse (one class: the second adds the warehouse choice)
class TFRM_STORAGESELECT : public TFRM_XXX {
    Q_OBJECT
public:
    // perWarehouse: the stock by warehouse "分仓库存查询"; else the stock summary "库存汇总查询".
    explicit TFRM_STORAGESELECT(bool perWarehouse, QWidget* parent = nullptr);

    bool perWarehouse() const { return perWarehouse_; }
    ClientDataSet cdsMain, cdsGrid, cdsStm, cdsReport;
    QComboBox* RzComboBox1 = nullptr;
    QLineEdit* GLNR = nullptr;
    QCheckBox* NotShow = nullptr;
    QCheckBox* AllStm = nullptr;  // stock by warehouse
    QLineEdit* edtStm = nullptr;  // stock by warehouse
    QPushButton *btnStm = nullptr, *btnQuery = nullptr, *btnExport = nullptr, *btnPrint = nullptr, *btnExit = nullptr;
    TreeComboBox* SortTree = nullptr;
    DBGrid* grid = nullptr;
    QLabel *lblMoney = nullptr, *EdtNumber = nullptr, *EdtSummoney = nullptr;
    bool lookPrice = false;
    int chosenWarehouse = -1;

    // The search text: the kind digit of the combo and the text (the placeholder counts as empty).
    QString SearchText() const;
    QString CategoryCode() const;
    bool RunQuery() override;
    void ApplyFilter();
    void UpdateTotals();
    void ChooseWarehouse();
    void TickAllWarehouses();
    void SortByTitle(const QString& field);
    void DrillDown();
    void ExportRows();
    void PrintRows();

private:
    bool perWarehouse_;
    DataSetModel* model_ = nullptr;
};

TFRM_STORAGESELECT* ShowStorageSelect();
TFRM_STORAGESELECT* ShowStoMiddStan();

}  // namespace belq::warehouse
