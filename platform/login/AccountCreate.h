#pragma once
// Account-set creation: the server makes an empty database, the client runs the initial script on it
// batch by batch, and the server registers the new account set for the company. The options of the
// new set (negative stock, costing per warehouse) are chosen in a small dialog.

#include "FrmRoot.h"

#include <QString>

#include <functional>

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace belq {

class TPictureLabel;

class TFRM_AccountInfo : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_AccountInfo(QWidget* parent = nullptr);

    QLineEdit* edtAccountName = nullptr;
    QLineEdit* edtDatabaseName = nullptr;
    QDateEdit* dtpTme = nullptr;
    QPushButton* suiButton1 = nullptr;  // "帐套设置"
    TPictureLabel* btnCreate = nullptr;
    TPictureLabel* btnCancel = nullptr;
    QFrame* pnl1 = nullptr;
    QLabel* lbl1 = nullptr;
    QProgressBar* pb1 = nullptr;

    bool NegativeStock = false;
    bool CostPerWarehouse = false;
    bool Created = false;  // the result flag

    // The initial script (default: InitialScriptPath()).
    QString ScriptPath;

    void AccountNameChanged();
    void DatabaseNameKeyReleased();
    void EditOptions();
    void Create();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool createSteps();
};

class TFRM_AccountSetting : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_AccountSetting(QWidget* parent = nullptr);
    QCheckBox* chkNegative = nullptr;      // "负库存"
    QCheckBox* chkPerWarehouse = nullptr;  // "分仓核算"
    QLabel* lnkExplain = nullptr;          // "》查看分仓核算说明《"
    QPushButton* btnExit = nullptr;        // "退出"
    static QString ExplanationText();
};

// True when the account set was created and registered.
bool CreateAccountSet();
void EditAccountSetOptions(QWidget* parent, bool& negativeStock, bool& costPerWarehouse);

}  // namespace belq
