#pragma once
// TFRM_Sxjg: the base of the windows with a coded category tree on the left and the items of the
// selected category on the right. Category codes are hierarchical by length: the code format (a
// string of digits, fetched per category table) gives the number of characters each level adds, so
// with "3333333333" "001" is level 1 and "001002" level 2. Node texts are "(" + code + ")" + name under
// the single root "类别"; a node maps back to its category through the code between the brackets.

#include "ClientDataSet.h"
#include "FormParts.h"
#include "FrmRoot.h"

class QSplitter;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace belq {

// Level of a code under a code format (1 = first), -1 when its length fits no level.
int CodeLevelOf(const QString& codeFormat, const QString& code);
// Adds the root "类别" (selected) and a node "(" + code + ")" + name per category row, in row order,
// each under the node its level places it: false when a row could not be placed (a code of no level);
// the building ends there and the nodes added before it stay.
bool BuildCodedCategoryTree(QTreeWidget* tree, ClientDataSet& rows, const QString& nameField, const QString& codeField, const QString& codeFormat);

class TFRM_Sxjg : public TFRM_ROOT {
    Q_OBJECT
public:
    explicit TFRM_Sxjg(QWidget* parent = nullptr);

    // ---- Configuration (set by the opener before InitTree)
    QString FCategoryTable;  // category table, also the key of the code-format query
    QString FNameField;      // name column of a category row
    QString FCodeField;      // code column of a category row
    QString FCodeFormat;     // digits: characters per level, level 1 first

    ClientDataSet cltdsCtg;  // the category rows
    BillActions acts;

    QToolBar* tlbr_main = nullptr;
    QWidget* CM_Panel1 = nullptr;  // left (width 185), holds the tree
    QTreeWidget* tvwCtg = nullptr;
    QSplitter* spl2 = nullptr;
    QWidget* CM_Panel2 = nullptr;  // the derived window's item grid goes here
    QStatusBar* stbr_main = nullptr;

    // ---- Operations
    // Builds the tree from cltdsCtg; false when the categories are not loaded or a row could not be
    // placed (the tree keeps what was added before it).
    virtual bool BuildCategoryTree();
    // Loads the items whose category code begins with `code` (empty: all). Nothing here.
    virtual void LoadItemsOfCategory(const QString& code);
    // After the items were loaded. Nothing here.
    virtual void ItemsLoaded();
    // 刷新: the items of the selected node's category.
    virtual void RefreshItems();
    virtual bool AddItem();      // 添加
    virtual bool ModifyItem();   // 修改
    virtual bool DeleteItem();   // 删除
    virtual bool CancelEdit();   // 取消
    virtual bool PriorItem();    // 前一单
    virtual bool NextItem();     // 后一单
    virtual bool FirstItem();    // 第一单
    virtual bool LastItem();     // 最后一单
    virtual bool VoidItem();     // 作废
    virtual bool UnvoidItem();   // 反作废
    virtual bool AuditItem();    // 审核
    virtual bool UnauditItem();  // 反审核
    virtual bool SaveItem();     // 保存
    // True when a category below `code` exists (prefix match without regard to case).
    virtual bool HasChildCategories(const QString& code);
    // Whether no item uses the category; false here.
    virtual bool CategoryIsUnused(const QString& code);
    // Loads the category rows into cltdsCtg. Nothing here.
    virtual void LoadCategories();

    // ---- Tree and code routines
    // Tree read-only, code format cleared and fetched again, categories loaded, tree built, all items
    // loaded.
    void InitTree();
    // Fetches FCodeFormat for FCategoryTable; left empty when the query fails.
    void LoadCodeFormat();
    // Level of a code under FCodeFormat (1 = first), -1 when the length fits no level.
    int CodeLevel(const QString& code) const;
    // Sum of the characters of the levels above the code's level (0 for level 1 and no level).
    int ParentCodeLength(const QString& code) const;
    QTreeWidgetItem* ParentNode(const QString& code) const;
    // First node (depth first from the root) whose text contains "(" + code + ")".
    QTreeWidgetItem* FindNodeByCode(const QString& code) const;
    // The text between the first "(" and the first ")"; empty when either is missing.
    static QString CodeOfNodeText(const QString& text);
    // IDX of the category whose code equals `code`; -1 when none or not loaded.
    int IdOfCode(const QString& code);
    QTreeWidgetItem* RootNode() const;

protected:
    void showEvent(QShowEvent* e) override;
    void FormClose(CloseAction& action) override;
};

}  // namespace belq
