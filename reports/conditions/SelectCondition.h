#pragma once
// TFRM_SelectCondition "查询条件": fourteen loose conditions (twelve texts, a price and a goods IDX) that
// the summary and detail reports and the bill picker test against their rows on the client. Names and
// category codes come from the pickers (">>"), the rest is typed. How the dialog closes decides what
// it answers:
//   "确定"      the picked values and every typed text; the price read as a number (empty: 0; not a
//               number: the conversion error, and the dialog stays open);
//   "取消"      every condition empty, price 0, goods 0;
//   close box   the picked values, and of the typed ones only bill number, summary and remark.
// Every call starts empty.

#include "Variant.h"
#include "lists/Pickers.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace belq::reports {

class TFRM_SelectCondition : public QDialog {
    Q_OBJECT
public:
    // priceMode non-zero shows the 规格 and 价格 rows.
    explicit TFRM_SelectCondition(int priceMode, QWidget* parent = nullptr);

    // The answer, written by whichever way the dialog closed.
    masterdata::TSelectConditions Result;

    // ">>" buttons: the pickers.
    void PickTradeUnit();
    void PickEmployee();
    void PickStorage();
    void PickGoodsSort();
    void PickTradeSort();
    void PickDepartment();
    void PickGoods();
    // "确定": false (dialog open) when the price is not a number.
    bool Confirm();
    // "取消".
    void Cancel();

    QLineEdit *edtunit = nullptr, *edtEmploy = nullptr, *edtStm = nullptr, *edtBillNo = nullptr, *edtRemark = nullptr, *edtRMKDetail = nullptr,
              *edtGuige = nullptr, *EdtGoodSort = nullptr, *edtJiage = nullptr, *EdtMyBillNumber = nullptr, *edtTradeCode = nullptr, *MYC_Edit1 = nullptr,
              *Edtpihao = nullptr, *edtgoodss = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Esc: as the close box

private:
    void takeCloseBox();
    // Runs a picker and puts its answer into the condition and the edit.
    void takePick(QLineEdit* edit, QString masterdata::TSelectConditions::*condition, const std::function<void(QString&)>& pick);
    Variant tradeUnits_;  // the list the trade-unit picker is handed
    bool done_ = false;   // a button has written the answer
};

// The dialog with the outputs in their order; answers the chosen goods IDX (0: none).
int GetSelectCondition(QString& tradeUnit, QString& salesman, QString& warehouse, QString& billNumber, QString& summary, QString& remark, QString& spec,
                       QString& goodsSort, double& price, QString& contract, QString& tradeSort, QString& department, QString& batch, int priceMode);
// The same over one condition record (showPrice picks the price mode); every field is rewritten.
void GetSelectCondition(masterdata::TSelectConditions& conditions);

}  // namespace belq::reports
