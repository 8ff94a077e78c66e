#pragma once
// Income and expense items: the category tree (two characters a level under the fixed 01/02 and
// their children) with the items of the selected category, as a hosted maintenance window and as
// the modal item picker of the expense (kind 2) and other-income (kind 1) bills.

#include "ClientDataSet.h"
#include "FrmRoot.h"

#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

namespace belq {
class DBGrid;
class DataSetModel;
}

namespace belq::masterdata {

class TFRM_ACCOUNTMANAGE : public TFRM_ROOT {
    Q_OBJECT
public:
    explicit TFRM_ACCOUNTMANAGE(QWidget* parent = nullptr);
    ~TFRM_ACCOUNTMANAGE() override;

    ClientDataSet cltdsCtg;   // all categories
    ClientDataSet cdsMain;    // items of the selected category
    DataSetModel* model = nullptr;
    DBGrid* grid = nullptr;
    QTreeWidget* tvwCtg = nullptr;
    int FPickKind = 0;        // 0 maintenance, 1 other-income items, 2 expense items
    int FChosenItem = 0;

    void LoadCategories();
    void InitTree();
    void PruneTreeForKind();
    QString SelectedCode() const;
    void LoadItemsOfCategory(const QString& code);
    // Nodes in depth-first order, "类别" first (their texts).
    QStringList TreeTexts() const;
    // A double click on the current item; false when refused.
    bool ItemChosen();
    bool AddItem();
    bool ModifyItem();
    bool DeleteItem();
    // "添加下级": the proposed child code of the selected category (empty when none may be added).
    QString ProposeChildCode();
    bool AddChildCategory();
    bool RenameCategory();
    bool DeleteCategory();

    // The item and category editors; tests replace them. Item: (item IDX or -1, category IDX,
    // read-only) -> saved. Category: (code, new, category IDX) -> saved.
    static std::function<bool(TFRM_ACCOUNTMANAGE&, int item, int category, bool readOnly)>& itemEditor();
    static std::function<bool(TFRM_ACCOUNTMANAGE&, const QString& code, bool isNew, int category)>& sortEditor();

protected:
    void FormClose(CloseAction& action) override;
    void showEvent(QShowEvent* e) override;

private:
    int categoryIdx(const QString& code);
    QString categoryCode(int idx);
};

// The next child code under `code`, given the codes of its children: two digits a level (01 to 99);
// empty when all 99 are taken.
QString NextChildCode(const QString& code, const QStringList& children);

IFormInformation* ShowAccountManage();
int SelectAccountItem(int kind);   // 0: nothing picked

}  // namespace belq::masterdata
