#pragma once
// TQuerySetForm "查询条件": the small condition packet of the pending-bills centre. Its rows (IDX,
// QueryCode, QueryVal, QueryVal1, QueryText):
//   1 date range   QueryVal begin, QueryVal1 end ("yyyy-MM-dd")
//   2 bill types   QueryVal the IDX list (",2,14,"), QueryText the names
//   3 bill state   QueryVal the list index of "全部", "已审核", "已作废", QueryText the shown text,
//                  QueryVal1 "DCL" when the caller is the centre (210)
// "确定查询" rebuilds all three rows from the controls; the caller's packet changes only then.

#include "Variant.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace belq::reports {

class TQuerySetForm : public QDialog {
    Q_OBJECT
public:
    TQuerySetForm(int callerCode, const Variant& packet, QWidget* parent = nullptr);

    // "确定查询": the three rows from the controls.
    void Confirm();
    // "清空查询条件": the stored rows go; the controls keep their values.
    void ClearRows();
    // The bill-types button.
    void PickBillTypes();

    Variant result() const { return Variant(rows_); }
    // The packet's field layout, without rows.
    static DataPacket EmptyPacket();

    QDateEdit *dtpBegin = nullptr, *dtpEnd = nullptr;
    QLineEdit* edtBillType = nullptr;
    QString BillTypeHint;  // the IDX list of the chosen bill types
    QLabel* lblState = nullptr;
    QComboBox* cbbBillState = nullptr;
    QLineEdit *edtUnit = nullptr, *edtStorage = nullptr, *edtOperator = nullptr;
    QTableWidget* grid = nullptr;
    QPushButton *btnOk = nullptr, *btnClear = nullptr;

private:
    int caller_;
    DataPacket rows_;
};

// The dialog over the caller's packet: true when confirmed (the packet then holds the three rows).
bool EditQueryConditions(int callerCode, Variant& packet);

}  // namespace belq::reports
