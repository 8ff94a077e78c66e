#pragma once
// Bills of materials: the list TFRM_ZUCHAIGood "物料清单列表" (hosted, or modal as the picker through
// which the assembly and disassembly bills choose a finished good) and the editor TFRM_ZCGoodQd
// "货品结构清单" of one BOM. The server keeps the rules (one BOM per finished good, no component equal
// to it or twice, quantities above 0, the rights of object 211); the editor keeps the same rules while
// the user picks goods.

#include "ClientDataSet.h"
#include "FrmDanyi.h"
#include "FrmXxx.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace belq {
class DBGrid;
class DataSetModel;
}  // namespace belq

namespace belq::warehouse {

constexpr int kBomRightsObject = 211;

class TFRM_ZUCHAIGood : public TFRM_DANYI {
    Q_OBJECT
public:
    explicit TFRM_ZUCHAIGood(bool picker, QWidget* parent = nullptr);

    bool picker() const { return picker_; }
    QComboBox* cbKind = nullptr;  // "编码" / "名称", no choice at first
    QLineEdit* edtFilter = nullptr;
    QPushButton *btnView = nullptr, *btnAdd = nullptr, *btnModify = nullptr, *btnDelete = nullptr;
    int chosenGoodsIdx = 0;
    double chosenNum = 0;

    void ApplyFilter();
    void ViewBom();
    void AddBom();
    void ModifyBom();
    void DeleteBom();
    void Choose();  // double click

private:
    bool picker_;
};

TFRM_ZUCHAIGood* ShowZuChaiGood();
// The picker: the chosen BOM's finished good (0 when none) and its quantity in `num` (0 when none).
int SelectZuChaiGood(double& num);

class TFRM_ZCGoodQd : public TFRM_XXX {
    Q_OBJECT
public:
    explicit TFRM_ZCGoodQd(QWidget* parent = nullptr);

    int bomIdx = -1;
    ClientDataSet cdsMain, cdsDetail;
    QLineEdit *edtName = nullptr, *edtCode = nullptr, *edtSpec = nullptr, *edtNum = nullptr;
    QPushButton *btnPick = nullptr, *btnSave = nullptr, *btnExport = nullptr, *btnCancel = nullptr;
    DBGrid* grid = nullptr;
    QMenu* popup = nullptr;

    void LoadBom(int idx);
    void SetViewOnly(bool viewOnly);
    void ShowHeader();
    void PickFinishedGood();                                           // ">>"
    void AddComponents(const QString& byName, const QString& byCode);  // ellipsis / Enter
    // Enter in the name or code column: AddComponents by the cell's text (nothing for an empty cell).
    void EnterInLines();
    QToolButton* btnLines = nullptr;  // the name column's ellipsis button
    void AppendLine();                // popup 添加
    void DeleteLine();                // popup 删除
    bool ValidateBOM();
    bool SaveBOM();
    bool DeleteBOM();
    void ExportLines();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PlaceLinesButton();
    DataSetModel* model_ = nullptr;
};

// Made and loaded (nullptr when loading failed); the caller shows it modally.
TFRM_ZCGoodQd* ShowZCGoodQd(int bomIdx, bool viewOnly);

}  // namespace belq::warehouse
