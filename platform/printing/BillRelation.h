#pragma once
// The bill reference chain "引用过程": the bills a bill was made from (" 引用过程 ") and the bills made
// from it (" 被引用过程 "), with type, number and state; a double click opens the listed bill.

#include "GridFwd.h"
#include "Variant.h"

#include <QColor>
#include <QDialog>

class QTabWidget;

namespace belq::printing {

// Bit 1: the type shows " 引用过程 ", bit 2: " 被引用过程 ".
int RelationTabsOfBillType(int billType);
// The text colour of the state column: green audited, else red voided, else black.
QColor BillStateColor(bool audited, bool voided);

class TBillRelationForm : public QDialog {
    Q_OBJECT
public:
    TBillRelationForm(int billType, int billIdx, QWidget* parent = nullptr);
    ~TBillRelationForm() override;

    void LoadTabs();
    // Opens the bill of a row of a list (0 made from, 1 made into) and loads both tabs again.
    void OpenRow(int list, int row);

    QTabWidget* tabs = nullptr;
    DBGrid* grids[2] = {nullptr, nullptr};
    ClientDataSet* chains[2] = {nullptr, nullptr};
    QWidget* pages[2] = {nullptr, nullptr};

protected:
    void showEvent(QShowEvent* e) override;

private:
    int billType_, billIdx_;
    DataSetModel* models_[2] = {nullptr, nullptr};
};

int ShowBillRelation(int billType, int billIdx);
TBillRelationForm* CurrentBillRelation();

}  // namespace belq::printing
