#pragma once
// The small windows around the goods record: units of measure, the goods card, the default cost
// method and the unit-conversion picture.

#include "FrmDanyi.h"
#include "FrmRoot.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace belq {
class DBGrid;
}  // namespace belq

namespace belq::masterdata {

// ---- Units of measure "基本单位维护"
class TFRM_Unit : public TFRM_DANYI {
    Q_OBJECT
public:
    explicit TFRM_Unit(QWidget* parent = nullptr);
    void AddUnit();      // 添加: the name dialog, then a save
    bool SaveUnits();    // 保存: refuses two rows with one name, then the base's save
    void ExportUnits();  // 导出
    // The base's load, then the one column 单位 (the key and the audit columns stay hidden).
    void LoadData(bool readOnly) override;
    QPushButton* btnAdd = nullptr;
};
// The hosted list (or a modal one for the goods editor); nullptr after the refusal.
TFRM_Unit* ShowBscUnit();
void ShowUnitsModal();

// The name dialog "单位维护" over the given units: the new name, or an empty list when cancelled.
class TFRM_UNITFRM : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_UNITFRM(const QStringList& existing, QWidget* parent = nullptr);
    void Save();  // 保存
    QLineEdit* edtUnit = nullptr;
    QStringList result;

private:
    QStringList existing_;
};
QStringList EditUnitName(const Variant& units);

// ---- Goods card "货品资料信息"
class TFRM_Goods : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_Goods(int goodsIdx, QWidget* parent = nullptr);
    ClientDataSet cdsGoods, cdsStock;
    QTabWidget* tabs = nullptr;
    QLineEdit *edtName = nullptr, *edtCode = nullptr, *edtPinyin = nullptr, *edtSpec = nullptr, *edtUnit = nullptr, *edtCost = nullptr, *edtRetail = nullptr;
    QLabel* lblCost = nullptr;
    DBGrid* grdStock = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    int goodsIdx_;
};
int ShowGoodsInfo(int goodsIdx);
// A text cut to at most `bytes` bytes of the GBK code page.
QString CutToGbkBytes(const QString& text, int bytes);

// ---- Default cost method "默认货品价格核算设置"
class TCostTypeInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TCostTypeInfoForm(QWidget* parent = nullptr);
    void Confirm();  // 确定
    QComboBox* cmbMethod = nullptr;
    int currentDefault = 0;
    bool result = false;
};
bool ChooseDefaultCostMethod();

// ---- Unit-conversion picture "单位换算参考" (one window for the whole run)
QImage UnitConversionPicture();
void ShowUnitPicture();

}  // namespace belq::masterdata
