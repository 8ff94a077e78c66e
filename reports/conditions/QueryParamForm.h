#pragma once
// TQueryParamForm "查询/过滤": edits the condition packet of a numbered report. The left side shows one
// panel per fixed condition row the packet holds (date range, trade units, warehouses, goods category,
// goods, batch, bill types, bill state, salesman, department, bill maker, auditor); the right side is a
// grid over the column rows (ID 100 and more) with their operator and value. "确定查询" writes the
// controls back into the rows; the caller's packet changes only then.

#include "Variant.h"

#include <QDialog>

#include <functional>
#include <map>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableWidget;
class QWidget;

namespace belq {
class TreeComboBox;
}

namespace belq::reports {

class TQueryParamForm : public QDialog {
    Q_OBJECT
public:
    explicit TQueryParamForm(const Variant& packet, QWidget* parent = nullptr);

    void FillControls();
    // "确定查询": false (and the dialog stays open) when a number column row holds no number.
    bool suiButton1Click();
    // "清空所有查询条件".
    void ClearAll();
    // The goods button: one goods item from the goods picker (the batch is emptied).
    void PickGoods();
    // The batch button: a batch of the chosen goods item in the chosen warehouse.
    void PickBatchClicked();

    Variant result() const { return Variant(rows_); }

    QDateEdit *dtp1 = nullptr, *dtp2 = nullptr;
    QLineEdit *RzButtonEdit1 = nullptr, *RzButtonEdit7 = nullptr, *RzButtonEdit2 = nullptr, *edtBillType = nullptr;
    TreeComboBox* SortTree = nullptr;  // goods categories under "所有货品类别"
    QComboBox *cbbStorage = nullptr, *cbStorIn = nullptr, *cbbBillState = nullptr, *cbDoMan = nullptr, *cbDepart = nullptr, *cbBillMan = nullptr,
              *cbAuditMan = nullptr;
    QTableWidget* grid = nullptr;

private:
    int rowOf(int id) const;  // -1 when the packet lacks the row
    QString val(int id, const char* field) const;
    void set(int id, const char* field, const QString& value);
    QWidget* panel(int id, const QString& label, QWidget* control, const std::function<void()>& clear);
    void fillWarehouse(QComboBox* combo, int id);
    void fillList(QComboBox* combo, int id);
    void fillGrid();
    void clearBatch();

    DataPacket rows_;
    std::map<QLineEdit*, QString> hints_;  // the IDX side of the button edits
};

// The grid of field, operator and value that both condition dialogs show, without rows.
QTableWidget* makeConditionGrid(QWidget* parent);

// The dialog over the caller's packet: true when confirmed (the packet then holds the edited rows).
bool EditQueryParams(Variant& packet, const Variant& further);

}  // namespace belq::reports
