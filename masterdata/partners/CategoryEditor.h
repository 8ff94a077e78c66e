#pragma once
// TFRM_ZLLB: the base of the modal dialogs that add or change one category of a coded category tree
// window (TFRM_Sxjg). It checks a code against the owner's code format and categories before it
// saves, in this order: brackets in the name, the code's level, the parent's existence, the code's
// novelty, the parent being unused; a category with sub-categories keeps its code. After a save the
// owner's tree is updated in place.

#include "ClientDataSet.h"
#include "FrmRoot.h"

class QLineEdit;
class QPushButton;

namespace belq {

class TFRM_Sxjg;

class TFRM_ZLLB : public TFRM_ROOT {
    Q_OBJECT
public:
    explicit TFRM_ZLLB(QWidget* parent = nullptr);

    TFRM_Sxjg* FOwnerTree = nullptr;
    QString FOldCode;
    bool FIsNew = false;
    QString FCodeField;
    QString FNameField;      // the name column (set by the derived dialog)
    QString FUpdateCommand;  // the write command of the category table (set by the derived dialog)

    ClientDataSet cltdsMain;
    QLineEdit* dbedt_code = nullptr;
    QLineEdit* dbedt_name = nullptr;
    QPushButton* CM_Button1 = nullptr;  // 保存
    QPushButton* CM_Button2 = nullptr;  // 取消
    QPushButton* CM_Button3 = nullptr;  // 复制

    virtual bool NewCategory();   // LoadCategories, then append a row
    virtual bool SaveCategory();  // true when saved
    virtual void CloseEditor();
    virtual bool EditCategory();    // LoadCategories, then the current row in edit
    virtual void LoadCategories();  // nothing here
    virtual bool BeforeSave();      // true
    // Posts a pending edit and sends the changes with FUpdateCommand (nothing to send, or no
    // command: true); the change log is merged after a successful send.
    virtual bool SendCategoryDelta();
    virtual bool NewRow();
    virtual bool PrepareHook();  // true
    virtual bool CancelHook();   // true
    virtual bool CopyHook();     // true

    // Shows the current row's code and name in the two edits.
    void ShowRow();

protected:
    void FormClose(CloseAction& action) override;

private:
    bool refuse(const QString& text);
    void setValue(const QString& field, const Variant& v);
};

// Shows `dialog` modally for the owner's category `code`: a new one under it (`isNew`; its code
// also written into the new row with `codeInRow`) or that one changed; the dialog is freed after.
void RunCategoryEditor(TFRM_ZLLB* dialog, TFRM_Sxjg* owner, const QString& code, bool isNew, bool codeInRow);

}  // namespace belq
