#pragma once
// "资料导入": master data from an Excel workbook (.xls), goods or trade units.
//
// The user picks the kind, a leaf category for the new records, the workbook and its sheet, and
// presses "确定". Goods: the window sends the workbook itself to the server ("UREPTExcelImportGoods"),
// which reads the goods sheet, checks every row and writes units, goods, unit rows, stock rows and
// opening stock-ledger rows in one transaction; the window shows the rows the server rejected, asks
// before goods costed by batch start with no stock, and says "导入成功！" only when the server wrote
// everything. Trade units: the window reads the sheet itself and sends the records through the three
// steps check ("UREPTExcelSaveDeltaLs" mode 3), duplicate codes ("UREPTExcelSaveDeltaTradeCd") and
// save ("UREPTExcelSaveDelta" mode 3).

#include "ClientDataSet.h"
#include "FrmRoot.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace belq::admin {

class TFRM_DATAINPORT : public TFRM_JIBEN {
    Q_OBJECT
public:
    static inline const QString kGoodsKind = QStringLiteral("货品资料基本信息");
    static inline const QString kTradeKind = QStringLiteral("往来单位信息");

    explicit TFRM_DATAINPORT(QWidget* parent = nullptr);

    // Fills both category boxes with the leaf categories (when the window shows).
    void LoadImportSorts();
    // The kind box changed: only the category box of that kind stays visible.
    void comTypeChange();
    // "打开": the file dialog, then the workbook's sheets into cmbFileName.
    void MYC_Button1Click();
    // Puts a workbook into the file box and lists its sheets (what "打开" does after the dialog).
    void SelectWorkbook(const QString& path);
    // "确定": the checks, then the import of the chosen sheet.
    void actNextExecute();

    // The two imports; true when everything was imported.
    bool ImportGoods();
    bool ImportTradeUnits();

    // The trade-unit steps (mode 3).
    int NextTradeUnitIdx();
    bool SaveImportTemp(int mode, const Variant& data);
    bool CheckImportTradeCodes(int mode, const Variant& data);
    bool SaveImportDelta(int mode, const Variant& data);

    // The error and warning lists; ShowImportDuplicatedList unless a test replaces it.
    std::function<void(const Variant& packet, int kind, const QString& text)> showList;

    QComboBox* comType = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* RzComboBox1 = nullptr;  // leaf goods categories (item data: IDX)
    QLabel* Label2 = nullptr;
    QComboBox* RzComboBox2 = nullptr;  // leaf trade-unit categories (item data: IDX)
    QLineEdit* edtFile = nullptr;
    QPushButton* MYC_Button1 = nullptr;  // "打开"
    QComboBox* cmbFileName = nullptr;    // sheet names with "$"
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label4 = nullptr;
    QAction* actNext = nullptr;    // "确定"
    QAction* actCancle = nullptr;  // "取消"
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancle = nullptr;

    ClientDataSet cdsGoodSortData;  // IDX, PareantIDX, SortCode, SORTNAME
    ClientDataSet cdsTradeSort;     // IDX, PareantIDX, SortCode, SortName
    ClientDataSet cdsTradeunit;     // the trade units of the last trade-unit import

    int TradeSortIdx = 0;  // the chosen trade-unit category, kept between imports

protected:
    void showEvent(QShowEvent* e) override;

private:
    void progress(int position, const QString& text);
    // "继续" 6, "查看详情" 7, "取消" 2.
    int askSpecific(int count);
};

// Opener: the view right (1) of rights object 223, asked of the server; nullptr after the refusal.
TFRM_DATAINPORT* ShowDataInport();

}  // namespace belq::admin
