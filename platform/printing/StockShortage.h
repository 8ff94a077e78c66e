#pragma once
// The stock-shortage list "明细库存情况": the goods that a refused audit or red reversal would take
// short, with their export to an Excel workbook.

#include "AppClient.h"
#include "FrmRoot.h"
#include "GridFwd.h"
#include "Variant.h"

class QLabel;
class QPushButton;

namespace belq::printing {

class TFRM_StoSubQinDan : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_StoSubQinDan(QWidget* parent = nullptr);
    ~TFRM_StoSubQinDan() override;

    // The rows, under the line that says what was refused.
    void load(const Variant& packet, ShortageOf what = ShortageOf::Audit);
    // "导出": asks for the file and writes the sheet "库存提示清单"; true when a workbook was written.
    bool exportList();

    DBGrid* grid = nullptr;
    ClientDataSet* data = nullptr;
    QPushButton* btnExport = nullptr;  // "导出"
    QPushButton* btnExit = nullptr;    // "退出"
    QLabel* lblReason = nullptr;       // what the stock refused (StockShortageReason)

private:
    DataSetModel* model_ = nullptr;
};

// Copies the packet, shows the list of what `what` was refused for modally and frees it.
void ShowStockShortage(const Variant& packet, ShortageOf what = ShortageOf::Audit);
// The list while it is open (tests), nullptr otherwise.
TFRM_StoSubQinDan* CurrentStockShortage();

}  // namespace belq::printing
