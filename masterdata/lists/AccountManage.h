#pragma once
// Income and expense items: the category tree (two characters a level: the fixed 01 income and 02
// expense with their fixed children; sub-categories only under 0203) with the items of the selected
// category, as a hosted maintenance window and as the modal item picker of the expense (kind 2) and
// other-income (kind 1) bills. The item editor and the category dialog run on the shared editor
// bases; the category dialog's code checks are those of every coded category tree.

#include "ClientDataSet.h"
#include "FrmSxjg.h"

#include <QStringList>

#include <optional>

namespace belq {
class DBGrid;
class DataSetModel;
}  // namespace belq

namespace belq::masterdata {

class TFRM_ACCOUNTMANAGE : public TFRM_Sxjg {
    Q_OBJECT
public:
    explicit TFRM_ACCOUNTMANAGE(QWidget* parent = nullptr);
    ~TFRM_ACCOUNTMANAGE() override;

    ClientDataSet cdsMain;     // items of the selected category, read-only
    ClientDataSet cdsbrother;  // child categories of a category
    DataSetModel* model = nullptr;
    DBGrid* grid = nullptr;
    int FPickKind = 0;  // 0 maintenance, 1 other-income items, 2 expense items
    int FChosenItem = 0;

    // ---- Operations of the tree base
    void LoadCategories() override;
    void LoadItemsOfCategory(const QString& code) override;
    bool CategoryIsUnused(const QString& code) override;  // no item uses it
    void RefreshItems() override;
    bool AddItem() override;
    bool ModifyItem() override;
    bool DeleteItem() override;

    // The code of the selected node; empty without a selection and for the root "类别".
    QString SelectedCode() const;
    void LoadChildCategories(int level, const QString& code);
    // The picker's tree: other income keeps 类别 → 01 → 0103, expenses 类别 → 02 → 0203 and below.
    void PruneTreeForKind();
    // Nodes in depth-first order, "类别" first (their texts).
    QStringList TreeTexts() const;
    // A double click on the current item; false when refused or in the maintenance window.
    bool ItemChosen();
    bool ViewItem();  // 查看
    // "添加下级": the proposed child code of the selected category (empty when none may be added).
    QString ProposeChildCode();
    bool AddChildCategory();
    bool RenameCategory();
    bool DeleteCategory();

protected:
    void FormClose(CloseAction& action) override;
    void showEvent(QShowEvent* e) override;

private:
    int selectedCategoryIdx();
    // The IDX of the item under the cursor (none without one; `open` also none under a closed category).
    std::optional<int> selectedItem(bool open);
};

// The next child code under `code`, given the codes of its children: two digits a level (01 to 99);
// empty when all 99 are taken.
QString NextChildCode(const QString& code, const QStringList& children);

IFormInformation* ShowAccountManage();
int SelectAccountItem(int kind);  // 0: nothing picked
// The item editor: item IDX or -1 for a new item, read-only, the category of a new item, the caller's
// item list (for the duplicate tests). True when an item was saved.
bool EditAccountItem(int itemIdx, bool readOnly, int categoryIdx, ClientDataSet& items);
// The category dialog: a new category with the proposed code, or the category of that IDX.
bool EditItemSort(TFRM_Sxjg* owner, const QString& code, bool isNew, int categoryIdx);

}  // namespace belq::masterdata
