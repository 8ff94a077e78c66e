#pragma once
// The windows of users and their rights: the user management with its group tree and the user record
// and group dialogs, the operator rights grid, the basic-information grants, the per-user price
// columns and the group menu-form grants. Each window keeps its work in public operations that its
// buttons call, so that a test drives exactly what a click does.
//
// Tick lists (rights, grants, menu forms) are saved as a delta of the server's rows built in two
// passes: a row for every ticked item that has none, then the deletion of every row whose shown item
// is unticked; rows of items not shown stay. Passwords leave the client only as their MD5Text digest
// and never come back: the server answers PWD empty.

#include "ClientDataSet.h"
#include "FrmRoot.h"

#include <QHash>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTreeWidget;

namespace belq {
class DBGrid;
class DataSetModel;
}  // namespace belq

namespace belq::admin {

// ---- Shared calls (account set and user from the log-in state)
bool ReadByInt(int value, ClientDataSet& into, const QString& command);
bool SendDelta(int first, const QString& text, ClientDataSet& from, const Variant& param, const QString& command);

// ---- User management
class TFrm_UserPower : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFrm_UserPower(QWidget* parent = nullptr);
    ClientDataSet cltcdsUserGroup, cdsGroup, cltcdsUser;
    QTreeWidget* TvwUserGroup = nullptr;
    DBGrid* GrdUser = nullptr;
    DataSetModel* userModel = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // "隐藏已停用用户"
    bool FHideStopped = true;

    void LoadUserGroups();
    void BuildGroupTree();
    int FindGroupIdx(const QString& text) const;
    int SelectedGroupIdx() const;  // -1 for the root or no selection
    void LoadUsers();
    void ApplyStoppedFilter();
    void SetHideStopped(bool hide);
    void AddUser();
    void ModifyUser();
    void AddGroup();
    void ModifyGroup();
    void DeleteGroup();
    QString GroupNameOf(int groupIdx) const;

    // The dialogs; tests may replace them. User: (user IDX or -1, group IDX or -1) -> saved.
    static std::function<bool(int user, int group)>& userEditor();
    static std::function<bool(int kind, int group)>& groupEditor();
};

// The user record dialog.
class TFRM_UserInformation : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_UserInformation(QWidget* parent = nullptr);
    ClientDataSet cdsUser, cdsGroups;
    QLineEdit *edtCode = nullptr, *edtName = nullptr, *edtPass = nullptr;
    QComboBox* cbGroup = nullptr;
    QHash<QString, QCheckBox*> boxes;  // CNL, LOOKPRICE, LOOKOTHERBILL, LOOKGoods, LOOKDanwei, LOOKZhanghu, LOOKCangku
    bool FIsNew = false;
    bool FResult = false;

    bool LoadRecord(int user, int group);
    void LockAdministrator();
    // "保存": the checks in order, then the save; true when saved.
    bool SaveClicked();
    // The password confirmation; tests replace it (expected digest -> confirmed).
    static std::function<bool(const QString& expectedDigest)>& confirmPassword();

private:
    void toRecord();
};

bool EditUserInformation(int user, int group);
bool EditUserGroup(int kind, int group);
// The group dialog's name entry ("用户组名：  ", "确定" / "取消"); tests replace it.
std::function<bool(QString& name)>& GroupNamePrompt();
IFormInformation* ShowUserPowerManage();

// ---- Operator rights
class TFRM_OpraPurview : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_OpraPurview(QWidget* parent = nullptr);
    ClientDataSet cdsType, cdsOprator, cdsPsnAllPur;
    DBGrid *grdType = nullptr, *grdOprator = nullptr, *MYC_DBGridEh2 = nullptr;
    DataSetModel *typeModel = nullptr, *opModel = nullptr, *rightsModel = nullptr;
    QComboBox* dbcbbUSRNAM = nullptr;
    QCheckBox* CheckBoxes[10] = {};  // CheckBox1 to CheckBox10 over the tick columns' titles

    static const char* const kTickFields[10];
    // The Tag (1 to 10) of a tick field; 0 for any other field.
    static int tagOfField(const QString& field);
    // The Tag of the rights grid's selected column (0 when it is no tick column).
    int SelectedTag() const;
    void LoadRightModules();
    void LoadOperators(int select);
    void OperatorChosen();
    void ModuleChosen();
    void LoadOperatorRights();
    void FillCopySources();
    int CurrentOperator() const;
    // Sets or clears a tick of the current row through the guard (never a bit the row's LimitType lacks).
    void SetTick(const QString& field, bool on);
    void ToggleCell(int tag);
    void SetColumn(int tag, bool on);
    void SetRow(bool on);
    bool SaveOperatorRights();
    void SaveClicked();
    void SetAll(bool on);
    void CopyRights();
};
IFormInformation* ShowOpraPurview(int operatorIdx);

// ---- Basic-information grants
class TFRM_Jbxxsq : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_Jbxxsq(QWidget* parent = nullptr);
    ClientDataSet cdsUser, cdsCategory;
    ClientDataSet choice[4], grants[4];
    DataSetModel* models[4] = {};
    DBGrid* grids[4] = {};
    QTreeWidget* tvUser = nullptr;
    QTreeWidget* tvwCtg = nullptr;  // the category tree of the partner and goods pages
    QString FCodeFormat;            // of the partner categories ("" until fetched)
    QLabel* usrLabel = nullptr;
    QTabWidget* JbxxPageCon = nullptr;
    int FUserIdx = 0;

    static const char* const kChoiceCommands[4];
    static const char* const kGrantCommands[4];
    static const char* const kKeyColumns[4];
    static const char* const kUserColumns[4];
    void LoadUsers();
    void ChooseUser(const QString& name);
    void PageChanged();
    // Shows the choice rows of the selected category and those below it (the root: all).
    void CategoryChosen();
    void LoadGrantsAndTick(int page);
    void SelectAll(bool on);
    bool SaveGrants();
    void SaveClicked();
    int Page() const;
};
IFormInformation* ShowJbxxsq();

// ---- Per-user price columns
class TFRM_UserBillPrice : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_UserBillPrice(QWidget* parent = nullptr);
    ClientDataSet cdsUser, cdsPrice;
    DBGrid *MYC_DBGridEh1 = nullptr, *MYC_DBGridEh2 = nullptr;
    DataSetModel *userModel = nullptr, *priceModel = nullptr;
    void LoadUserList();
    // A double-click on a user shows his price row; a user without one gets it made and stored.
    void UserDoubleClicked();
    // 保存: stores the edited row and says "保存成功！" when it was stored.
    void SaveUserPrices();
    void LoadPriceRow(int user);

private:
    // Sends the price row's changes and reloads; true when a change was stored.
    bool StorePrices();
};
IFormInformation* ShowUserBillPrice();

// ---- Group menu-form grants
class TFM_USERGRPFRM : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFM_USERGRPFRM(QWidget* parent = nullptr);
    ClientDataSet cdsGroup, cdsForm, cdsGrant;
    QTreeWidget* tvUserGrp = nullptr;
    DataSetModel* formModel = nullptr;
    int FGroupIdx = 0;
    void ChooseGroup(int group);
    void SelectAll(bool on);
    bool SaveGroupForms();
    void SaveClicked();
};
IFormInformation* ShowUserGrpForm();

}  // namespace belq::admin
