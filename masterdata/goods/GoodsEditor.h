#pragma once
// The goods editor "货品添加删除": one goods with its units (at most two, the base unit first at rate 1)
// and one stock-limit row per warehouse, checked in a fixed order (the first failing check shows its
// message) and saved in one server call. "保存新增" keeps the window open for the next goods, with
// the next code.

#include "FrmZlItem.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace belq {
class DBGrid;
class DataSetModel;
}  // namespace belq

namespace belq::masterdata {

// The goods maintenance windows: their caption and their right.
inline const QString kGoodsCaption = QStringLiteral("货品维护");
inline constexpr int roBscGoods = 234;

class TFRM_EIM_GOODSGOOD : public TFRM_ZLITEM {
    Q_OBJECT
public:
    TFRM_EIM_GOODSGOOD(int goodsIdx, bool readOnly, int sortIdx, QWidget* parent = nullptr);

    // The next proposal after a saved code: the trailing digit run plus one, keeping its width and
    // leading zeros and growing when it overflows ("A0099" -> "A0100", "99" -> "100"); empty when the
    // code does not end in a digit.
    static QString NextGoodsCode(const QString& code);

    // Fills the lookups and the three sets (a new goods: one row each, one limit row per warehouse).
    void Prepare();
    bool SaveRecord() override;  // the check-and-save chain
    void SaveAndNew();           // 保存新增
    void SaveAndClose();         // 保存退出
    void AddUnitRow();           // 添加行
    void DeleteUnitRow();        // 删除 of the unit grid
    void ChooseSort();           // the button of 货品类别
    void ChooseDefaultCost();    // 设置默认核算方式
    void OnCostChosen(int index);
    bool LoadPicture(const QString& fileName);  // 添加图片 with a chosen file
    void DeletePicture();                       // 删除图片
    QString UnitRelationText() const;
    void ShowUnitRelation();

    bool Saved() const { return saved_; }
    int GoodsIdx() const { return goodsIdx_; }

    ClientDataSet cdsGoodSub, cdsSTOINFOR, cdsSort, cdsStm, cdsUnit, cdsCost;
    QTabWidget* tabs = nullptr;
    QLineEdit *edtName = nullptr, *edtCode = nullptr, *edtPinyin = nullptr, *edtSpec = nullptr, *edtBarcode = nullptr, *edtSort = nullptr, *edtZdy1 = nullptr,
              *edtZdy2 = nullptr, *edtZdy3 = nullptr;
    QComboBox* cmbCost = nullptr;
    QCheckBox* chkStop = nullptr;
    QLabel *lblPicture = nullptr, *lblUnitRelation = nullptr;
    DBGrid *grdUnits = nullptr, *grdStock = nullptr;
    DataSetModel *dsUnits = nullptr, *dsStock = nullptr;
    QPushButton *btnSaveNew = nullptr, *btnSaveClose = nullptr, *btnCancel = nullptr, *btnAddRow = nullptr, *btnAddUnit = nullptr, *btnUnitPicture = nullptr,
                *btnSort = nullptr, *btnCostDefault = nullptr, *btnAddPic = nullptr, *btnDelPic = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void loadCostMethods();
    void takeDefaultCost();
    void fillFromRow();
    void setField(const char* name, const Variant& v);
    void setSortIdx(int idx);
    bool fail(const QString& text);

    int goodsIdx_;
    bool readOnly_;
    int sortIdx_;
    bool loading_ = false;
    bool saved_ = false;
    bool filling_ = false;
};

// Opens the editor modally: -1 makes a new goods in the category `sortIdx`. True when a save
// succeeded while it was open. Refused without the add right of the goods.
bool EditGoods(int goodsIdx, bool readOnly, int sortIdx);

}  // namespace belq::masterdata
