/*
 * The user log-in window holds a box of recently used user codes, a password edit and picture
 * buttons, all filled from the user and group lists the server returns. RunUserLogin fetches the
 * lists, loads them, fills the box from the recent-users setting and runs the window modally.
 * ConfirmLogin checks the code, hashes the password, asks CheckPassword, writes the user into
 * AppClient and saves the recent list. CancelLogin puts back the account set chosen before and,
 * while StartingUp is set, ends the process instead of closing. RecentUserListText and
 * PreviousAccountSet are process-wide.
 */
#include "UserLogin.h"

#include "AppClient.h"
#include "FocusMover.h"
#include "FormParts.h"
#include "Globals.h"
#include "LoginLogic.h"
#include "LoginPictures.h"
#include "MD5Text.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Settings.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace belq {

namespace {
const QString kPrompt = QStringLiteral("提示信息");
void say(const QString& text) { msgbox::ShowMsgBox(text, kPrompt, 1); }
}  // namespace

// One text for the whole process: FillRecentUsers reloads it from the settings, and SaveRecentUser
// replaces it after a log-in.
QString& RecentUserListText() {
    static QString text;
    return text;
}

TFormLogin::TFormLogin(QWidget* parent) : QDialog(parent) {
    setUpFixedDialog(this, "FormLogin", QStringLiteral("用户登陆"), 360, 250);

    auto* header = new QLabel(this);
    header->setPixmap(LoginPicture(QStringLiteral("user_header.jpg")));
    header->setFixedHeight(64);
    UserCMB = new QComboBox(this);
    UserCMB->setObjectName(QStringLiteral("UserCMB"));
    UserCMB->setEditable(true);
    // NoInsert keeps typed codes out of the list, which holds only recent users; completion is
    // case-sensitive, like the exact code match in findUserRow.
    UserCMB->setInsertPolicy(QComboBox::NoInsert);
    UserCMB->completer()->setCompletionMode(QCompleter::PopupCompletion);
    UserCMB->completer()->setCaseSensitivity(Qt::CaseSensitive);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    Label3 = new QLabel(this);
    Label3->setStyleSheet(QStringLiteral("color: #1e6fd9;"));
    btnOk = new TPictureLabel(this, QStringLiteral("btn_ok.png"));
    btnCancel = new TPictureLabel(this, QStringLiteral("btn_cancel.png"));
    btnOk->setCursor(Qt::PointingHandCursor);
    btnCancel->setCursor(Qt::PointingHandCursor);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(36, 14, 36, 0);
    grid->setVerticalSpacing(8);
    // The name and group above the box: the list that drops down while typing covers what lies
    // below the box, and the user reads the name while choosing.
    Label3->setObjectName(QStringLiteral("Label3"));
    grid->addWidget(Label3, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("用户编码："), this), 1, 0);
    grid->addWidget(UserCMB, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("登录密码："), this), 2, 0);
    grid->addWidget(edtPassword, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addSpacing(16);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 14);
    v->addWidget(header);
    v->addLayout(grid);
    v->addStretch(1);
    v->addLayout(buttons);

    auto* mover = FocusMover::install(this);
    (void)mover;
    FocusMover::keepKeys(edtPassword);
    FocusMover::keepKeys(UserCMB);
    connect(edtPassword, &QLineEdit::returnPressed, this, &TFormLogin::ConfirmLogin);
    // The match is against the box's items, that is the recent users, so a valid code that is not
    // in the list leaves the focus where it is.
    connect(UserCMB->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // Enter in the box: on to the password when an entry of the list is selected.
        if (UserCMB->findText(UserCMB->currentText().trimmed(), Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
            edtPassword->setFocus();
            edtPassword->selectAll();
        }
    });
    connect(UserCMB, &QComboBox::editTextChanged, this, &TFormLogin::ShowUserInfo);
    connect(UserCMB, &QComboBox::activated, this, [this](int) {
        ShowUserInfo();
        edtPassword->setFocus();
        edtPassword->selectAll();
    });
    connect(btnOk, &TPictureLabel::clicked, this, &TFormLogin::ConfirmLogin);
    connect(btnCancel, &TPictureLabel::clicked, this, &TFormLogin::CancelLogin);
    // The default check asks the server; the member can be reassigned before the window runs.
    CheckPassword = &ServerCheckUserPassword;
    // A click outside the drop-down list closes it and goes on to what it was aimed at: the password
    // edit, 确定 or 取消 (a pop-up would otherwise swallow the click that closes it). The window
    // passes the click on itself, so the window system replays none.
    UserCMB->completer()->popup()->installEventFilter(this);
    UserCMB->completer()->popup()->setAttribute(Qt::WA_NoMouseReplay);
    edtPassword->setFocus();
}

// Only presses outside the completer's popup are handled. The popup is hidden, a press over the
// password edit focuses it with the caret under the pointer, and a left press over 确定 or 取消 calls
// click(), which runs ConfirmLogin or CancelLogin. Returning true keeps the popup from seeing the
// press.
bool TFormLogin::eventFilter(QObject* watched, QEvent* e) {
    QAbstractItemView* popup = UserCMB->completer()->popup();
    if (watched == popup && e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint global = m->globalPosition().toPoint();
        if (!popup->rect().contains(popup->mapFromGlobal(global))) {
            popup->hide();
            const QPoint inEdit = edtPassword->mapFromGlobal(global);
            if (edtPassword->isVisible() && edtPassword->rect().contains(inEdit)) {
                edtPassword->setFocus(Qt::MouseFocusReason);
                edtPassword->setCursorPosition(edtPassword->cursorPositionAt(inEdit));
            }
            for (TPictureLabel* button : {btnOk, btnCancel})
                if (m->button() == Qt::LeftButton && button->isVisible() && button->rect().contains(button->mapFromGlobal(global))) {
                    button->click();
                    break;
                }
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFormLogin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    edtPassword->setFocus();  // the window opens with the focus in the password
}

void TFormLogin::keyPressEvent(QKeyEvent* e) {
    // Escape goes through CancelLogin instead of the dialog's default reject, so the account set
    // is restored and the start-up ends, as with 取消.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        CancelLogin();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormLogin::closeEvent(QCloseEvent* e) {
    // A close that accept() or reject() started, or one after a log-in, passes; any other is a cancel.
    if (closing_ || LoggedIn || !isVisible()) return QDialog::closeEvent(e);
    // Ignoring the event keeps the window open; CancelLogin then either ends the process or
    // rejects with closing_ set.
    e->ignore();
    CancelLogin();
}

void TFormLogin::LoadLists(const Variant& groups, const Variant& users) {
    cdsUserGroup.setData(groups);
    if (cdsUserGroup.active()) cdsUserGroup.setIndexFieldNames(QStringLiteral("IDX"));
    cdsUser.setData(users);
    if (cdsUser.active()) cdsUser.setIndexFieldNames(QStringLiteral("USRCOD"));
}

// A linear scan compares each stored code, trimmed, with code, exactly and case-sensitively, and
// the first match wins; the caller trims code. An empty code or a missing USRCOD field gives -1.
int TFormLogin::findUserRow(const QString& code) const {
    const int f = cdsUser.fieldIndex(QStringLiteral("USRCOD"));
    if (f < 0 || code.isEmpty()) return -1;
    for (int r = 0; r < cdsUser.recordCount(); ++r)
        if (cdsUser.valueAt(r, f).toString().trimmed() == code) return r;
    return -1;
}

// Serves as the filter when the recent list is rebuilt; without an IDX field every user is
// refused, so the saved list comes out empty.
bool TFormLogin::UserExists(int userIdx) const {
    const int f = cdsUser.fieldIndex(QStringLiteral("IDX"));
    if (f < 0) return false;
    for (int r = 0; r < cdsUser.recordCount(); ++r)
        if (cdsUser.valueAt(r, f).toInt() == userIdx) return true;
    return false;
}

QString TFormLogin::groupName(int groupIdx) const {
    const int fi = cdsUserGroup.fieldIndex(QStringLiteral("IDX"));
    const int fn = cdsUserGroup.fieldIndex(QStringLiteral("GRPNAM"));
    if (fi < 0 || fn < 0) return QString();
    for (int r = 0; r < cdsUserGroup.recordCount(); ++r)
        if (cdsUserGroup.valueAt(r, fi).toInt() == groupIdx) return cdsUserGroup.valueAt(r, fn).toString();
    return QString();
}

void TFormLogin::FillRecentUsers() {
    // Signals are blocked while the box is refilled, so ShowUserInfo is not fired per item and
    // runs once at the end. Recent IDXs that match no user row are skipped, the list order is
    // kept, and the first entry becomes current.
    UserCMB->blockSignals(true);
    UserCMB->clear();
    RecentUserListText() = settings::GetUserList();
    const int fi = cdsUser.fieldIndex(QStringLiteral("IDX"));
    const int fc = cdsUser.fieldIndex(QStringLiteral("USRCOD"));
    for (int idx : RecentUserIdxs(RecentUserListText())) {
        if (fi < 0 || fc < 0) break;
        for (int r = 0; r < cdsUser.recordCount(); ++r)
            if (cdsUser.valueAt(r, fi).toInt() == idx) {
                UserCMB->addItem(cdsUser.valueAt(r, fc).toString().trimmed());
                break;
            }
    }
    if (cdsUser.active()) cdsUser.setIndexFieldNames(QStringLiteral("USRCOD"));
    UserCMB->setCurrentIndex(UserCMB->count() > 0 ? 0 : -1);
    UserCMB->blockSignals(false);
    ShowUserInfo();
}

void TFormLogin::ChooseUser(int userIdx) {
    const int fi = cdsUser.fieldIndex(QStringLiteral("IDX"));
    const int fc = cdsUser.fieldIndex(QStringLiteral("USRCOD"));
    if (fi < 0 || fc < 0) return;
    for (int r = 0; r < cdsUser.recordCount(); ++r)
        if (cdsUser.valueAt(r, fi).toInt() == userIdx) {
            // setEditText fires editTextChanged, so the name line follows; an unknown IDX leaves
            // the box on the first recent user.
            UserCMB->setEditText(cdsUser.valueAt(r, fc).toString().trimmed());
            return;
        }
}

void TFormLogin::ShowUserInfo() {
    // The label is cleared first, so a code that matches no user shows nothing; a known user shows
    // the name, the group name in brackets, and <已停用> when CNL is set.
    Label3->clear();
    const int r = findUserRow(UserCMB->currentText().trimmed());
    if (r < 0) return;
    const QString name = cdsUser.valueAt(r, cdsUser.fieldIndex(QStringLiteral("USRNAM"))).toString();
    const int group = cdsUser.valueAt(r, cdsUser.fieldIndex(QStringLiteral("GRPIDX"))).toInt();
    QString text = name + QLatin1Char('[') + groupName(group) + QLatin1Char(']');
    if (cdsUser.valueAt(r, cdsUser.fieldIndex(QStringLiteral("CNL"))).toBool()) text += QStringLiteral("<已停用>");
    Label3->setText(text);
}

void TFormLogin::ConfirmLogin() {
    const QString code = UserCMB->currentText().trimmed();
    // An empty code and an unknown code get the same message; a disabled user is refused before
    // any password check, so the server is never asked.
    if (code.isEmpty()) return say(QStringLiteral("请输入用户编码!"));
    const int r = findUserRow(code);
    if (r < 0) return say(QStringLiteral("请输入用户编码!"));
    auto val = [&](const char* field) { return cdsUser.valueAt(r, cdsUser.fieldIndex(QLatin1String(field))); };
    if (val("CNL").toBool()) return say(QStringLiteral("该用户已停用，无法登录!"));
    // The password is trimmed and hashed only when something is left, so blanks alone count as an
    // empty password.
    QString typed = edtPassword->text().trimmed();
    if (!typed.isEmpty()) typed = MD5Text(typed, false);
    const int userIdx = val("IDX").toInt();
    bool passed = false;
    try {
        // With no check set the log-in fails; an exception from the check shows its text and keeps
        // the window open for another try.
        passed = CheckPassword && CheckPassword(userIdx, typed);
    } catch (const std::exception& e) {
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    if (!passed) return say(QStringLiteral("用户密码错误，请再次输入!"));
    // Without AppClient the user fields are not written, yet the log-in still counts and the
    // recent list is saved.
    if (AppClient) {
        AppClient->UserIdx = userIdx;
        AppClient->UserName = val("USRNAM").toString().trimmed();
        AppClient->LookPrice = val("LOOKPRICE").toBool();
        AppClient->LookOtherBill = val("LOOKOTHERBILL").toBool();
        AppClient->SysUser = val("SYS").toBool();
    }
    SaveRecentUser(userIdx);
    LoggedIn = true;
    closing_ = true;
    accept();
}

void TFormLogin::CancelLogin() {
    LoggedIn = false;
    if (AppClient) {
        // The account set chosen before this choice comes back, all of its fields.
        PreviousAccountSet().restore(*AppClient);
        // restore has already written AccountIdx from the captured fields; this line makes
        // PrevAccountIdx the final value.
        AppClient->AccountIdx = AppClient->PrevAccountIdx;
    }
    // During start-up a cancel ends the process through EndProcessAtOnce rather than returning to
    // a caller.
    if (StartingUp) {
        EndProcessAtOnce();
        return;
    }
    closing_ = true;
    reject();
}

void TFormLogin::SaveRecentUser(int userIdx) {
    // The update builds on RecentUserListText as FillRecentUsers loaded it, then writes both the
    // setting and that text, so a later log-in in the same run builds on this result.
    const QString r = UpdatedRecentUsers(RecentUserListText(), userIdx, [this](int idx) { return UserExists(idx); });
    settings::SetUserList(r);
    RecentUserListText() = r;
}

bool RunUserLogin(QWidget* parent, int userIdx) {
    TFormLogin w(parent);
    Variant groups, users;
    try {
        // When the lists cannot be fetched, the window is never shown and the answer is false.
        if (!FetchUsersAndGroups(groups, users)) return false;
    } catch (const std::exception& e) {
        // A lost connection: the text is shown and the log-in answers false (the start-up then ends).
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    w.LoadLists(groups, users);
    w.FillRecentUsers();
    if (userIdx > 0) w.ChooseUser(userIdx);
    w.exec();
    return w.LoggedIn;
}

}  // namespace belq

namespace belq {

bool ServerCheckUserPassword(int userIdx, const QString& digest) {
    Variant user;
    bool ok = false;
    // The user IDX and the digest go to the server query QUSERCheckLogin, whose ok flag is the
    // answer; OleCheck acts on the call's status.
    OleCheck(AppClientIntf->QDataByIntAndStr(userIdx, digest, user, QStringLiteral("QUSERCheckLogin"), ok));
    return ok;
}

}  // namespace belq
