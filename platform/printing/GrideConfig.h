#pragma once
// The bill-type grid configuration "单据配置" (captions and visibility of the columns of each grid
// type, tables STM_GRIDETYPE and STM_GRIDECONFIG) and the switch of the batch-number and barcode
// columns in every stored grid layout.

#include "FrmSxjg.h"

#include <QDialog>

class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace belq {
class DBGrid;
class DataSetModel;
}  // namespace belq

namespace belq::printing {

class TFRM_GRIDECONFIG : public TFRM_Sxjg {
    Q_OBJECT
public:
    explicit TFRM_GRIDECONFIG(QWidget* parent = nullptr);
    ~TFRM_GRIDECONFIG() override;

    void LoadCategories() override;
    void LoadItemsOfCategory(const QString& code) override;
    void RefreshItems() override;
    bool ModifyItem() override;
    bool AddItem() override { return true; }
    bool DeleteItem() override { return true; }
    bool SaveItem() override;
    bool SaveColumns();
    // Selects the node of a type IDX (two-character codes) and loads its columns.
    void Preselect(int typeIdx);

    ClientDataSet columns;
    DBGrid* grid = nullptr;
    QPushButton* btnBatch = nullptr;    // "批号 显示设置"
    QPushButton* btnBarcode = nullptr;  // "条码 显示设置"
    QMenu* listMenu = nullptr;          // the list's menu: 修改, 保存
    bool batchVisible = false;
    bool barcodeVisible = false;

private:
    void askPropagation(const char* name, bool before, bool now);
    DataSetModel* model_ = nullptr;
};

// The right of the grid configuration (the view right 1 of rights object 216), asked of the server:
// without it "您没有查看该单据的权限！" under "单据配置" and false.
bool GridConfigAllowed();

// The opener: needs the grid configuration's right; nullptr after the refusal message.
TFRM_GRIDECONFIG* ShowGrideConfig(int typeIdx);

// "批号 显示设置" (kind 1) or "条码 显示设置" (other kinds).
class TSetGridPHandTMForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetGridPHandTMForm(int kind, QWidget* parent = nullptr);
    void confirm();  // "确定"
    bool executed() const { return executed_; }

    QRadioButton* showChoice = nullptr;  // "显示所有单据中的…"
    QRadioButton* hideChoice = nullptr;  // "隐藏所有单据中的…"
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    int kind_;
    bool executed_ = false;
};

bool SetBillColumnVisibility(int kind);
TSetGridPHandTMForm* CurrentColumnSwitch();

}  // namespace belq::printing
