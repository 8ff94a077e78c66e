#pragma once
// TSelectBillTypeForm "单据类型选择": a checklist of the bill types grouped by family (the family headers
// are never part of a result). The result is an IDX list (a comma, then each chosen IDX followed by a
// comma) and the names joined by commas; every type ticked gives an empty list and "全部单据".

#include <QDialog>
#include <QString>

#include <vector>

class QTreeWidget;

namespace belq::reports {

// The texts of a choice: `ticked` holds one flag per bill type of the checklist, in list order.
void BillTypeSelectionTexts(const std::vector<bool>& ticked, QString* idxList, QString* names);
// The flags of the checklist preset from the texts ("全部单据" ticks all).
std::vector<bool> BillTypeSelectionPreset(const QString& idxList, const QString& names);

class TSelectBillTypeForm : public QDialog {
    Q_OBJECT
public:
    TSelectBillTypeForm(const QString& idxList, const QString& names, QWidget* parent = nullptr);
    std::vector<bool> ticked() const;
    void setAll(bool on);  // "全选" / "清空"
    QTreeWidget* list = nullptr;
};

// The dialog: true when confirmed (both texts then replaced).
bool SelectBillTypes(QString& idxList, QString& names);

}  // namespace belq::reports
