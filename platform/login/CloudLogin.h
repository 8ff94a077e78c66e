#pragma once
// The company log-in: the frameless picture window TFRM_CloudLogin (log-in page, information page,
// network page), the company password dialog TFrmSetPass and the hidden server-settings form
// TServerConfigForm that connects both connections to the application server.
//
// The company password is verified by the server (it keeps a salted hash and never answers it): the
// client sends the typed password, and a match binds the session to the company.

#include "FrmRoot.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace belq {

class TPictureLabel;

// The default platform server address (both server entries).
inline const QString kDefaultPlatformServer = QStringLiteral("127.0.0.1");
// The service password that unlocks typing a server address: a setting (Client key, value
// "ServicePassword") with this default.
inline const QString kDefaultServicePassword = QStringLiteral("kfrulpe@362");
QString ServicePassword();

// ---- Server settings
class TServerConfigForm : public QDialog {
    Q_OBJECT
public:
    explicit TServerConfigForm(QWidget* parent = nullptr);
    QComboBox* ComBoxServer = nullptr;
    void ConnectServer();
    void SaveServerList();
};
// The result of the last OpenServerConnections.
extern bool ServerConfigOk;
// Connects both connections to TAppClient::ServerHost; true when both are up (failures were shown).
bool OpenServerConnections();

// ---- Company password dialog
class TFrmSetPass : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFrmSetPass(QWidget* parent = nullptr);
    QLineEdit* suiEdit1 = nullptr;  // "帐  号："
    QLineEdit* suiEdit2 = nullptr;  // "原密码："
    QLineEdit* suiEdit3 = nullptr;  // "新密码："
    QLineEdit* suiEdit4 = nullptr;  // "确认密码："
    void ConfirmChange();           // "确定"
};
bool ChangeCompanyPassword(const QString& account);

// ---- The log-in window
class TFRM_CloudLogin : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_CloudLogin(QWidget* parent = nullptr);

    enum Page { LoginPage = 0, InfoPage = 1, NetworkPage = 2 };

    QStackedWidget* pages = nullptr;
    // Log-in page
    QLineEdit* RzEdit_User = nullptr;
    QLineEdit* RzEdit_Pass = nullptr;
    QLineEdit* RzEdit_Info = nullptr;
    QLabel* img8 = nullptr;          // the code picture
    TPictureLabel* img9 = nullptr;   // log-in
    TPictureLabel* img6 = nullptr;   // close
    TPictureLabel* img12 = nullptr;  // network page
    TPictureLabel* img47 = nullptr;  // company password
    TPictureLabel* img15 = nullptr;  // information page
    QLabel* lblNetHover = nullptr;
    QLabel* lblInfoHover = nullptr;
    // Information page
    TPictureLabel* img28 = nullptr;  // back
    // Network page
    QComboBox* RzComboBox1 = nullptr;
    QLabel* lbl6 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* lblTest = nullptr;  // "测试"
    QLabel* lblBack = nullptr;  // "返回"

    QString CaptchaCode;
    bool LoginOk = false;
    int LoginHover = 1;  // 1 normal, 2 highlighted
    int CloseHover = 1;

    static inline const QString kHintUser = QStringLiteral("平台帐号");
    static inline const QString kHintPass = QStringLiteral("平台密码");
    static inline const QString kHintCode = QStringLiteral("动态验证");
    static inline const QColor kHintColor{0xAE, 0xBD, 0xED};

    void PrepareShow();  // what the show event does
    // Puts a company account into the account edit (in the typed text's colour).
    void ShowAccount(const QString& account);
    void DrawCaptcha();
    void LoginClicked();
    void CloseClicked();
    void ShowNetworkPage();
    void ServiceKeyPressed();       // Ctrl+Alt+O in the server list
    void ServicePasswordEntered();  // Enter in Edit1
    void TestClicked();
    void BackClicked();
    void PasswordPictureClicked();
    int currentPage() const;
    void setPage(int page);
    void setHovers(int login, int close);

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The log-in window opens centred on the screen.
    void PlaceWindow() override;

private:
    void chooseServerHost();
    void startDrag();
    void showHint(QLineEdit* edit, const QString& hint, bool password);
    void clearHint(QLineEdit* edit, bool password);
    bool prepared_ = false;
};

// True when a company logged in (the start-up hook CompanyLogin). A log-in again names the company
// account that logged in before, which the window then offers.
bool RunCompanyLogin(const QString& account = QString());

}  // namespace belq
