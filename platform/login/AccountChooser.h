#pragma once
// The account-set chooser: after the company log-in the user picks the account set to work in; the
// chooser also creates a new account set and deletes one after the administrator's password (checked
// by the server) and an automatic backup.

#include "ClientDataSet.h"
#include "FrmRoot.h"

#include <QString>

#include <functional>

namespace belq {

class DBGrid;
class DataSetModel;
class TPictureLabel;

class TFRM_AccountMsg : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_AccountMsg(QWidget* parent = nullptr);
    ~TFRM_AccountMsg() override;

    ClientDataSet cdsAccount;
    DataSetModel* model = nullptr;
    DBGrid* GrdAccount = nullptr;
    TPictureLabel* btnCreate = nullptr;
    TPictureLabel* btnDelete = nullptr;
    TPictureLabel* btnSelect = nullptr;  // "下一步"
    TPictureLabel* btnCancel = nullptr;  // "取消"
    bool Chosen = false;                 // the result flag

    enum class SelectBy { Button, DoubleClick, Tab, Enter };

    void LoadAccounts(const Variant& packet);
    void SelectAccount(SelectBy how);
    void CancelChoice();
    bool ReloadAccounts();
    void AddAccount();
    void DeleteAccount();
    bool BackupAccount(const QString& accountName);

    // Replaceable steps (tests): the creation dialog and the administrator password confirmation.
    std::function<bool()> CreateAccountSet;
    std::function<bool(int accountIdx)> ConfirmAdmin;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// Asks the server whether the digest is the administrator's password of the account set; a match
// lets this session delete that set once.
bool ServerCheckAdminPassword(int accountIdx, const QString& digest);

// Asks the server for a backup of the account set, named after it with today's date ("<name>yyyy-MM-ddData"),
// and tells the outcome ("数据库备份成功!" / "数据库备份失败!"). It is the safety backup before a deletion,
// which nobody is asked about: a backup of that name taken earlier the same day stays, and this one takes
// the next free name (backupmarks::kNextFree; the session has confirmed the administrator's password).
bool BackupAccountSet(int accountIdx, const QString& accountName);

// True when an account set was selected (the start-up hook ChooseAccountSet).
bool RunChooseAccountSet();

}  // namespace belq
