#pragma once
// The small system windows: password change, the system parameters, the switches, backup, restore,
// data clearing and the SQL executor. The server does the work and every check that matters (the old
// password, the administrator's password, the backup before a clearing, the executor's right and log);
// these windows collect the input, send one command and report the answer.

#include "ClientDataSet.h"
#include "FrmRoot.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QTimeEdit;
class QPlainTextEdit;
class QTableWidget;

namespace belq {
class DataSetModel;
}

namespace belq::admin {

class TFRM_ModifyPass : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_ModifyPass(QWidget* parent = nullptr);
    QLineEdit *OldPass = nullptr, *NewPass = nullptr, *AgainPass = nullptr;
    bool SaveClicked();  // true when the server took the new password
};
IFormInformation* ShowModifyPass();

class TFRM_PARAMETERConfi : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_PARAMETERConfi(QWidget* parent = nullptr);
    ClientDataSet cdsPara;
    DataSetModel* model = nullptr;
};
IFormInformation* ShowParameterConfig();

class TFRM_SYSDESC : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_SYSDESC(QWidget* parent = nullptr);
    ClientDataSet cdsDesc;
    DataSetModel* model = nullptr;
    bool LoadSwitches();
    bool SaveSwitches();
    void SaveClicked();
};
IFormInformation* ShowSysDesc();

class TFRM_DataBackUp : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_DataBackUp(QWidget* parent = nullptr);
    QLineEdit* edtBackUp = nullptr;
    QTimeEdit *dtpBackUpO = nullptr, *dtpBackUpT = nullptr;  // the two daily times of the automatic backup
    Variant Parameter;                                       // passed to every backup call; what the server answers in it stays for the next
    // "确定": a backup under the account set's name and the typed one, stored as every backup's name is
    // (backupNameFrom: "华东(一)w1" as "华东_一_w1"); a name that exists is asked about ("确信要覆盖吗？",
    // Yes/No) and replaced only on Yes.
    bool BackUpClicked();
    // The account set's two times from the account-set list; the pickers stay as they are when it fails.
    void LoadTimes();
    // "保存": the two times to the server.
    bool SaveTimesClicked();
};
IFormInformation* ShowDataBackUp();

class TFRM_ReBackUp : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_ReBackUp(QWidget* parent = nullptr);
    QLineEdit* edtReBackUp = nullptr;
    QTableWidget* lstBackUps = nullptr;  // the company's stored backups ("QUSERGetBackUpList")
    void LoadBackUps();
    bool RestoreClicked();
};
IFormInformation* ShowReBackUp();

class TFrm_CleanData : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFrm_CleanData(QWidget* parent = nullptr);
    QCheckBox *chkDaiChuLi = nullptr, *chkStrinfo = nullptr, *chkYingShouYingfu = nullptr, *chkXianjinBank = nullptr;
    bool CleanClicked();
};
IFormInformation* ShowCleanData();

class TSQLExecForm : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TSQLExecForm(QWidget* parent = nullptr);
    QPlainTextEdit *Memo1 = nullptr, *Memo2 = nullptr;
    void ExecuteClicked();
    bool ExecuteStatement(const QString& sql);
};
IFormInformation* ShowSQLExec();

// The administrator's password typed into the password confirmation ("密码确认", "请输入密码： "),
// checked by the server.
bool ConfirmAdministrator();
// What the clearing and the restore ask: ConfirmAdministrator; tests replace it.
std::function<bool()>& AdminPasswordConfirmation();

}  // namespace belq::admin
