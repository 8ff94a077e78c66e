#pragma once
// Password confirmation: the user types a password again before an operation goes on. The typed
// text is turned into its digest (MD5Text, short form; an empty text stays empty) and compared
// with what the caller holds: either an expected digest handed over, or a check the server makes
// (the administrator's password of an account set is never sent to the client).

#include "FrmRoot.h"

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace belq {

// Answers whether the digest of the typed password is the right one.
using PasswordCheck = std::function<bool(const QString& digest)>;

class TFRM_ConfigPassWord : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_ConfigPassWord(QWidget* parent = nullptr);

    QLabel* lbllabpass = nullptr;
    QLineEdit* edtPassWord = nullptr;
    QPushButton* btn1 = nullptr;     // "确定"
    QPushButton* Button1 = nullptr;  // "取消"

    void setExpectedDigest(const QString& digest);
    void setCheck(PasswordCheck check) { check_ = std::move(check); }
    bool Result() const { return result_; }

    // "确定": a match closes the dialog with the result true; a mismatch shows "密码错误！" and keeps it open.
    void Confirm();
    // "取消": closes it; the result stays false.
    void CancelConfirm();

    // The digest of a typed password as it is compared: empty stays empty.
    static QString TypedDigest(const QString& typed);

private:
    PasswordCheck check_;
    bool result_ = false;
};

bool ConfirmPassword(QWidget* parent, const QString& expectedDigest);
bool ConfirmPassword(QWidget* parent, const PasswordCheck& check);
// Caption "管理员身份确认", label "输入管理员密码：".
bool ConfirmAdminPassword(QWidget* parent, const QString& expectedDigest);
bool ConfirmAdminPassword(QWidget* parent, const PasswordCheck& check);

}  // namespace belq
