#pragma once
// The user log-in: after the account set was chosen, a user of that account set logs in with a user
// code and a password. The box offers the users who logged in recently on this machine; the
// password is checked by the server against the stored digest (the digest of the typed password is
// sent, the stored one never comes back), and a successful check binds the session to the user.

#include "ClientDataSet.h"

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace belq {

class TPictureLabel;

class TFormLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFormLogin(QWidget* parent = nullptr);

    QComboBox* UserCMB = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLabel* Label3 = nullptr;
    TPictureLabel* btnOk = nullptr;
    TPictureLabel* btnCancel = nullptr;
    ClientDataSet cdsUser;
    ClientDataSet cdsUserGroup;
    bool LoggedIn = false;

    // Asks the server whether the digest (empty for an empty password) is the user's password; true
    // binds the session to the user. Replaceable for tests.
    std::function<bool(int userIdx, const QString& digest)> CheckPassword;

    void LoadLists(const Variant& groups, const Variant& users);
    void FillRecentUsers();
    // Puts the code of user `userIdx` into the box (nothing when the list lacks him).
    void ChooseUser(int userIdx);
    void ShowUserInfo();
    void ConfirmLogin();
    void CancelLogin();
    void SaveRecentUser(int userIdx);
    bool UserExists(int userIdx) const;

protected:
    void showEvent(QShowEvent* e) override;
    // Escape and closing the window by the system are the Cancel picture: the account set chosen
    // before comes back (and at start-up the process ends).
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int findUserRow(const QString& code) const;
    QString groupName(int groupIdx) const;
    bool closing_ = false;  // accept() or reject() of this window is under way
};

// The recent-users list as last read (process-wide).
QString& RecentUserListText();

// True when a user logged in (the start-up hook ShowUserLogin). A log-in again names the user who was
// logged in (`userIdx`), whose code the box then shows.
bool RunUserLogin(QWidget* parent = nullptr, int userIdx = 0);

// The server check of a user's password (see TFormLogin::CheckPassword).
bool ServerCheckUserPassword(int userIdx, const QString& digest);

}  // namespace belq
