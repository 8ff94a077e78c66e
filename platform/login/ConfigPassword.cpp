/*
 * A modal dialog asks for a password and reports whether it matched. The typed text goes through
 * TypedDigest and then to the check held in check_, which the caller sets beforehand, either from
 * an expected digest or as a PasswordCheck function. Confirm sets result_ and accepts on a match,
 * while 取消 and any other close leave result_ false. The free ConfirmPassword and
 * ConfirmAdminPassword functions build the dialog on the stack, relabel it for the administrator
 * case, run it modally and return Result().
 */
#include "ConfigPassword.h"

#include "FocusMover.h"
#include "FormParts.h"
#include "MD5Text.h"
#include "MsgBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace belq {

TFRM_ConfigPassWord::TFRM_ConfigPassWord(QWidget* parent) : TFRM_JIBEN(parent) {
    setUpFixedDialog(this, "FRM_ConfigPassWord", QStringLiteral("密码确认"), 300, 130);
    lbllabpass = new QLabel(QStringLiteral("请输入密码： "), this);
    edtPassWord = new QLineEdit(this);
    edtPassWord->setEchoMode(QLineEdit::Password);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    btn1 = new QPushButton(QStringLiteral("确定"), this);
    Button1 = new QPushButton(QStringLiteral("取消"), this);
    btn1->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(lbllabpass);
    row->addWidget(edtPassWord, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn1);
    buttons->addWidget(Button1);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 14);
    v->addLayout(row);
    v->addStretch(1);
    v->addLayout(buttons);
    // Enter in the password confirms through the default button "确定" (once: the edit's own
    // returnPressed is not connected as well, so one Enter makes one check).
    FocusMover::keepKeys(edtPassWord);
    connect(btn1, &QPushButton::clicked, this, &TFRM_ConfigPassWord::Confirm);
    connect(Button1, &QPushButton::clicked, this, &TFRM_ConfigPassWord::CancelConfirm);
    edtPassWord->setFocus();
}

// The text is hashed as typed, without trimming, so leading or trailing blanks change the digest;
// an empty entry goes to the check unchanged, unhashed.
QString TFRM_ConfigPassWord::TypedDigest(const QString& typed) { return typed.isEmpty() ? typed : MD5Text(typed, false); }

void TFRM_ConfigPassWord::setExpectedDigest(const QString& digest) {
    check_ = [digest](const QString& typed) { return typed == digest; };
}

void TFRM_ConfigPassWord::Confirm() {
    const QString digest = TypedDigest(edtPassWord->text());
    // With no check set, every attempt counts as wrong, and the dialog closes only through 取消 or
    // the window's close.
    if (!check_ || !check_(digest)) {
        msgbox::ShowMessage(QStringLiteral("密码错误！"));
        return;
    }
    // result_ is set only here, before accept(), so Result() reads true only after a matched
    // confirmation.
    result_ = true;
    accept();
}

void TFRM_ConfigPassWord::CancelConfirm() { reject(); }

namespace {
bool run(QWidget* parent, const PasswordCheck& check, bool admin) {
    TFRM_ConfigPassWord dlg(parent);
    if (admin) {
        dlg.setWindowTitle(QStringLiteral("管理员身份确认"));
        dlg.lbllabpass->setText(QStringLiteral("输入管理员密码："));
    }
    dlg.setCheck(check);
    dlg.exec();
    return dlg.Result();
}
// The digest is captured by value, so the check stays valid after the caller's string is gone.
PasswordCheck expecting(const QString& digest) {
    return [digest](const QString& typed) { return typed == digest; };
}
}  // namespace

bool ConfirmPassword(QWidget* parent, const QString& expectedDigest) { return run(parent, expecting(expectedDigest), false); }
bool ConfirmPassword(QWidget* parent, const PasswordCheck& check) { return run(parent, check, false); }
bool ConfirmAdminPassword(QWidget* parent, const QString& expectedDigest) { return run(parent, expecting(expectedDigest), true); }
bool ConfirmAdminPassword(QWidget* parent, const PasswordCheck& check) { return run(parent, check, true); }

}  // namespace belq
