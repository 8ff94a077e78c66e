/*
 * Runs the company log-in window. Its log-in picture connects to the application server through a
 * short-lived server-settings form. It then checks the typed fields against their hint texts and
 * the drawn code, and asks the server with one command for the company's IDX, then a password
 * match, then the IDX again and the edition. Three pages live in a stacked widget and are switched
 * by picture clicks. On the network page a key chord plus the service password turns the same
 * label and edit into a custom-address field. Hints are real text in a pale colour, swapped by the
 * event filter on focus changes, so every check compares the text with its hint.
 */
#include "CloudLogin.h"

#include "AppClient.h"
#include "FocusMover.h"
#include "Globals.h"
#include "LoginLogic.h"
#include "LoginPictures.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Settings.h"

#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace belq {

namespace {
const QString kLoginCaption = QStringLiteral("登录");
const QString kServicePasswordPrompt = QStringLiteral("  密码：");
const QString kCustomAddress = QStringLiteral("自定义：");

// Prefers the client's recorded failure text over the exception's message, so a reason kept by the
// client reaches the user; with no client, or an empty text, e.what() is shown.
void showException(const std::exception& e) {
    const QString text = AppClient && !AppClient->LastFailureText.isEmpty() ? AppClient->LastFailureText : QString::fromUtf8(e.what());
    msgbox::ShowMessage(text);
}
}  // namespace

QString ServicePassword() {
    // Read only: the built-in default is not written out.
    QSettings s(settings::registryFilePath(), QSettings::IniFormat);
    // The key is written with backslashes and then turned into slashes, the group separator
    // QSettings uses: a key "A\B" is read as group A, value B.
    QString key = settings::kClientKey + QStringLiteral("\\ServicePassword");
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A missing value yields kDefaultServicePassword; nothing is written back to the file.
    return s.value(key, kDefaultServicePassword).toString();
}

// ---------------------------------------------------------------------------------------------
// Server settings

bool ServerConfigOk = false;

namespace {
// Holds the form built by the last OpenServerConnections. QPointer becomes null when that form is
// deleted by another path, such as the deleteLater tied to the client's destruction. The next
// delete then acts on null instead of a freed form.
QPointer<TServerConfigForm>& lastServerForm() {
    static QPointer<TServerConfigForm> form;
    return form;
}
}  // namespace

// Only the editable server combo is built; OpenServerConnections drives ConnectServer directly and
// never calls show or exec on this form.
TServerConfigForm::TServerConfigForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ServerConfigForm"));
    setWindowTitle(QStringLiteral("服务器设置"));
    ComBoxServer = new QComboBox(this);
    ComBoxServer->setEditable(true);
}

void TServerConfigForm::ConnectServer() {
    const QString address = ComBoxServer->currentText().trimmed();
    // An address of only spaces counts as empty after trimming.
    if (address.isEmpty()) {
        msgbox::ShowMsgBox(QStringLiteral("服务器名不能为空。"), QStringLiteral("帐套"), 1);
        return;
    }
    AppClient->ServerHost = address;
    // The query server connects first; if it fails, the application-server connection is not
    // tried. Either failure leaves ServerConfigOk false, and OpenServerConnections returns that.
    if (!ConnectQueryServer() || !AppClient->ConnectAppServer()) {
        // A server that refused the connection said why: its words follow.
        const QString why = AppClient->ConnectRefusal;
        msgbox::ShowMessage(why.isEmpty() ? QStringLiteral("连接服务器失败！") : QStringLiteral("连接服务器失败！\n") + why);
        return;
    }
    // Only an address that connected is saved. Port code and connection type are then fixed to the
    // socket settings before success is flagged.
    SaveServerList();
    settings::SetPortCode(QStringLiteral("211"));
    settings::SetConnectType(QStringLiteral("SOCKET"));
    ServerConfigOk = true;
    close();
}

// Rewrites the stored server-name setting from the old list and the combo text as typed,
// untrimmed, unlike the trimmed address used to connect.
void TServerConfigForm::SaveServerList() { settings::SetAppServerName(UpdatedServerList(settings::GetAppServerName(), ComBoxServer->currentText())); }

// Each call resets the flag, deletes the previous form, builds a fresh one, seeds it with the
// current host and runs ConnectServer synchronously. Every early return in ConnectServer therefore
// reports false.
bool OpenServerConnections() {
    ServerConfigOk = false;
    delete lastServerForm().data();
    auto* form = new TServerConfigForm;
    lastServerForm() = form;
    // The form is also removed when the client object goes away, so it does not outlive the
    // connections it set up.
    if (AppClient) QObject::connect(AppClient, &QObject::destroyed, form, &QObject::deleteLater);
    // With no client the combo stays empty, and ConnectServer refuses with the empty-name message
    // before touching AppClient.
    form->ComBoxServer->setEditText(AppClient ? AppClient->ServerHost : QString());
    form->ConnectServer();
    return ServerConfigOk;
}

// ---------------------------------------------------------------------------------------------
// Company password dialog

TFrmSetPass::TFrmSetPass(QWidget* parent) : TFRM_JIBEN(parent) {
    setObjectName(QStringLiteral("FrmSetPass"));
    setWindowTitle(QStringLiteral("修改密码"));
    setFixedSize(320, 230);
    suiEdit1 = new QLineEdit(this);
    suiEdit2 = new QLineEdit(this);
    suiEdit3 = new QLineEdit(this);
    suiEdit4 = new QLineEdit(this);
    // The account stays readable; the old, new and confirm passwords are masked.
    for (QLineEdit* e : {suiEdit2, suiEdit3, suiEdit4}) e->setEchoMode(QLineEdit::Password);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("帐  号："), this), 0, 0);
    grid->addWidget(suiEdit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("原密码："), this), 1, 0);
    grid->addWidget(suiEdit2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("新密码："), this), 2, 0);
    grid->addWidget(suiEdit3, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("确认密码："), this), 3, 0);
    grid->addWidget(suiEdit4, 3, 1);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(26, 20, 26, 14);
    v->addLayout(grid);
    v->addStretch(1);
    v->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFrmSetPass::ConfirmChange);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmSetPass::ConfirmChange() {
    const QString caption = QStringLiteral("管理软件");
    auto refuse = [&](const char* text) { msgbox::ShowMsgBox(QString::fromUtf8(text), caption, 1); };
    if (suiEdit1->text().isEmpty()) return refuse("请先输入帐号！");
    if (suiEdit2->text().isEmpty()) return refuse("请输入原始密码！");
    if (suiEdit3->text().isEmpty()) return refuse("请输入新密码！");
    if (suiEdit4->text().isEmpty()) return refuse("请确认密码！");
    if (suiEdit3->text() != suiEdit4->text()) return refuse("新密码必须与确认密码保持一致！");
    // The account travels as the delta and the new password as the parameter. The old password is
    // the argument after the account index, and the command name selects the server action.
    Variant delta(suiEdit1->text()), param(suiEdit3->text());
    bool ok = false;
    try {
        // A std::exception from this call is shown through showException and leaves the dialog
        // open for another try.
        OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, suiEdit2->text(), delta, ok, param, QStringLiteral("UUSERUpdateCorpPass")));
    } catch (const std::exception& e) {
        showException(e);
        return;
    }
    if (!ok) return;  // the application-server client has shown the server's text
    msgbox::ShowMessage(QStringLiteral("密码修改成功！"));
    accept();
}

// The return is always true, whatever the user did: it reports only that the dialog ran.
bool ChangeCompanyPassword(const QString& account) {
    TFrmSetPass dlg;
    dlg.suiEdit1->setText(account);
    dlg.exec();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The log-in window

namespace {
// Frameless, transparent edits laid over the background picture at fixed pixel positions.
QLineEdit* makeEdit(QWidget* parent, const QRect& r) {
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    e->setGeometry(r);
    e->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; font-size: 14px; }"));
    return e;
}

// Flat blue labels used as buttons. The window's event filter recolours them on hover and runs
// their action on mouse release.
QLabel* makeActionLabel(QWidget* parent, const QString& text, const QRect& r) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignCenter);
    l->setCursor(Qt::PointingHandCursor);
    l->setAttribute(Qt::WA_Hover);
    l->setStyleSheet(QStringLiteral("QLabel { color: white; background: #1e6fd9; border-radius: 5px; font-size: 14px; }"));
    return l;
}

// Rewrites the whole style sheet with only the text colour changed. It must match
// makeActionLabel's sheet, or the label's look shifts on hover.
void setActionLabelColor(QLabel* l, bool highlighted) {
    l->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: #1e6fd9; border-radius: 5px; font-size: 14px; }").arg(QLatin1String(highlighted ? "yellow" : "white")));
}

// The caption is 80 pixels wide, centred on centerX: 552 gives x 512 to 592, under the network
// picture. It stays hidden until its picture is hovered.
QLabel* makeHoverLabel(QWidget* parent, const QString& text, int centerX) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(centerX - 40, 446, 80, 18);
    l->setStyleSheet(QStringLiteral("QLabel { color: #1e6fd9; font-size: 12px; }"));
    l->hide();
    return l;
}
}  // namespace

// A fixed 797×548 frameless dialog. The stacked widget covers it and each page draws its own
// background picture.
TFRM_CloudLogin::TFRM_CloudLogin(QWidget* parent) : TFRM_JIBEN(parent) {
    setObjectName(QStringLiteral("FRM_CloudLogin"));
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(797, 548);
    pages = new QStackedWidget(this);
    pages->setGeometry(0, 0, 797, 548);

    // ---- Log-in page
    auto* login = new QWidget;
    auto* bg = new TPictureLabel(login, QStringLiteral("login_bg.png"));
    bg->setObjectName(QStringLiteral("imgLoginBack"));
    RzEdit_User = makeEdit(login, QRect(530, 173, 200, 30));
    RzEdit_Pass = makeEdit(login, QRect(530, 223, 200, 30));
    RzEdit_Info = makeEdit(login, QRect(530, 273, 92, 30));
    RzEdit_User->setObjectName(QStringLiteral("RzEdit_User"));
    RzEdit_Pass->setObjectName(QStringLiteral("RzEdit_Pass"));
    RzEdit_Info->setObjectName(QStringLiteral("RzEdit_Info"));
    img8 = new QLabel(login);
    img8->setGeometry(637, 270, 100, 36);
    img8->setToolTip(QStringLiteral("点击切换图片"));
    img8->setCursor(Qt::PointingHandCursor);
    // The code picture has no click signal; the event filter redraws the code on mouse release.
    img8->installEventFilter(this);
    img9 = new TPictureLabel(login, QStringLiteral("login_btn.png"));
    img9->move(497, 330);
    img9->setCursor(Qt::PointingHandCursor);
    img6 = new TPictureLabel(login, QStringLiteral("close.png"));
    img6->move(757, 12);
    img6->setCursor(Qt::PointingHandCursor);
    img12 = new TPictureLabel(login, QStringLiteral("network.png"));
    img12->move(536, 410);
    img47 = new TPictureLabel(login, QStringLiteral("password.png"));
    img47->move(601, 410);
    img47->setToolTip(QStringLiteral("点击可修改密码"));
    img15 = new TPictureLabel(login, QStringLiteral("info.png"));
    img15->move(666, 410);
    for (TPictureLabel* p : {img12, img47, img15}) p->setCursor(Qt::PointingHandCursor);
    lblNetHover = makeHoverLabel(login, QStringLiteral("网络设置"), 552);
    lblInfoHover = makeHoverLabel(login, QStringLiteral("关于平台"), 682);

    // ---- Information page
    auto* info = new QWidget;
    auto* infoBg = new TPictureLabel(info, QStringLiteral("info_bg.png"));
    img28 = new TPictureLabel(info, QStringLiteral("back.png"));
    img28->move(601, 430);
    img28->setCursor(Qt::PointingHandCursor);

    // ---- Network page
    auto* net = new QWidget;
    auto* netBg = new TPictureLabel(net, QStringLiteral("network_bg.png"));
    auto* title = new QLabel(QStringLiteral("网络配置"), net);
    title->setGeometry(467, 106, 300, 34);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("QLabel { color: #0b3d91; font-size: 22px; font-weight: bold; }"));
    auto* serverLabel = new QLabel(QStringLiteral("服务器："), net);
    serverLabel->setGeometry(497, 190, 70, 30);
    RzComboBox1 = new QComboBox(net);
    RzComboBox1->setGeometry(567, 190, 170, 30);
    RzComboBox1->addItems({QStringLiteral("南方服务器"), QStringLiteral("北方服务器")});
    // The filter watches this combo for the Ctrl+Alt+O chord that reveals the service-password
    // prompt.
    RzComboBox1->installEventFilter(this);
    // lbl6 and Edit1 play two roles: first the service-password prompt, then, after a correct
    // password, the custom-address field. lbl6's text tells which role is active.
    lbl6 = new QLabel(kCustomAddress, net);
    lbl6->setGeometry(497, 240, 70, 30);
    lbl6->hide();
    Edit1 = new QLineEdit(net);
    Edit1->setGeometry(567, 240, 170, 30);
    Edit1->hide();
    FocusMover::keepKeys(Edit1);
    lblTest = makeActionLabel(net, QStringLiteral("测试"), QRect(517, 330, 90, 34));
    lblBack = makeActionLabel(net, QStringLiteral("返回"), QRect(627, 330, 90, 34));
    lblTest->installEventFilter(this);
    lblBack->installEventFilter(this);

    // The order of addWidget fixes the indices named by Page: login 0, info 1, network 2.
    pages->addWidget(login);
    pages->addWidget(info);
    pages->addWidget(net);

    // Background pictures drag the window and restore the hover looks.
    for (TPictureLabel* b : {bg, infoBg, netBg}) {
        // A left press on any background starts a system move, which is how the frameless window
        // is dragged.
        connect(b, &TPictureLabel::pressed, this, [this](QMouseEvent* e) {
            if (e->button() == Qt::LeftButton) startDrag();
        });
        connect(b, &TPictureLabel::hovered, this, [this] {
            // When the pointer reaches a background, both picture buttons return to their normal
            // look and both hover captions hide.
            setHovers(1, 1);
            lblNetHover->hide();
            lblInfoHover->hide();
        });
    }
    connect(img9, &TPictureLabel::hovered, this, [this] { setHovers(2, 1); });
    connect(img6, &TPictureLabel::hovered, this, [this] { setHovers(1, 2); });
    connect(img12, &TPictureLabel::hovered, lblNetHover, &QWidget::show);
    connect(img12, &TPictureLabel::left, lblNetHover, &QWidget::hide);
    connect(img15, &TPictureLabel::hovered, lblInfoHover, &QWidget::show);
    connect(img15, &TPictureLabel::left, lblInfoHover, &QWidget::hide);

    connect(img9, &TPictureLabel::clicked, this, &TFRM_CloudLogin::LoginClicked);
    connect(img6, &TPictureLabel::clicked, this, &TFRM_CloudLogin::CloseClicked);
    connect(img12, &TPictureLabel::clicked, this, &TFRM_CloudLogin::ShowNetworkPage);
    connect(img47, &TPictureLabel::clicked, this, &TFRM_CloudLogin::PasswordPictureClicked);
    connect(img15, &TPictureLabel::clicked, this, [this] { setPage(InfoPage); });
    connect(img28, &TPictureLabel::clicked, this, [this] { setPage(LoginPage); });
    // Enter checks the service password only while the prompt is showing; in address mode it does
    // nothing.
    connect(Edit1, &QLineEdit::returnPressed, this, &TFRM_CloudLogin::ServicePasswordEntered);

    // Edit hints: entering an edit that shows its hint clears it; leaving an empty edit puts it back.
    for (QLineEdit* e : {RzEdit_User, RzEdit_Pass, RzEdit_Info}) e->installEventFilter(this);
}

int TFRM_CloudLogin::currentPage() const { return pages->currentIndex(); }
void TFRM_CloudLogin::setPage(int page) { pages->setCurrentIndex(page); }

// A picture is swapped only when its state changes, so repeated hover signals don't reload images.
// 2 selects the highlighted picture and any other value the normal one.
void TFRM_CloudLogin::setHovers(int login, int close) {
    if (login != LoginHover) img9->setPicture(login == 2 ? QStringLiteral("login_btn_hover.png") : QStringLiteral("login_btn.png"));
    if (close != CloseHover) img6->setPicture(close == 2 ? QStringLiteral("close_hover.png") : QStringLiteral("close.png"));
    LoginHover = login;
    CloseHover = close;
}

// A hint is real text in the pale hint colour. On the password edit the echo mode becomes Normal,
// so the hint reads as words and not as dots.
void TFRM_CloudLogin::showHint(QLineEdit* edit, const QString& hint, bool password) {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, kHintColor);
    edit->setPalette(pal);
    if (password) edit->setEchoMode(QLineEdit::Normal);
    edit->setText(hint);
}

// Restores the window's text colour and the masking, and empties the edit. Callers do this only
// when the edit holds exactly its hint, so typed text is not lost.
void TFRM_CloudLogin::clearHint(QLineEdit* edit, bool password) {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    edit->setPalette(pal);
    if (password) edit->setEchoMode(QLineEdit::Password);
    edit->clear();
}

// Resets the window to its opening state: normal pictures, log-in page, all three hints, the first
// server entry and a fresh code.
void TFRM_CloudLogin::PrepareShow() {
    setHovers(1, 1);
    setPage(LoginPage);
    showHint(RzEdit_User, kHintUser, false);
    showHint(RzEdit_Pass, kHintPass, true);
    showHint(RzEdit_Info, kHintCode, false);
    RzComboBox1->setCurrentIndex(0);
    DrawCaptcha();
    if (QFile::exists(settings::configIniPath())) {
        const QString last = settings::ReadLastCompanyAccount();
        // With no stored account, the hint text itself goes to ShowAccount in the normal colour.
        // The FocusIn check still clears it, because the text equals kHintUser.
        ShowAccount(last.isEmpty() ? RzEdit_User->text() : last);
    }
    // The flag stops showEvent from repeating this, so an account put in before the first show
    // survives.
    prepared_ = true;
}

void TFRM_CloudLogin::ShowAccount(const QString& account) {
    QPalette pal = RzEdit_User->palette();
    pal.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    RzEdit_User->setPalette(pal);
    RzEdit_User->setText(account);
}

void TFRM_CloudLogin::showEvent(QShowEvent* e) {
    TFRM_JIBEN::showEvent(e);
    if (!prepared_) PrepareShow();
}

void TFRM_CloudLogin::PlaceWindow() {
    // Its size is fixed, so the base places it once, before its native window is made.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void TFRM_CloudLogin::setVisible(bool visible) {
    if (visible && !isVisible()) {
        // No edit takes the focus when the window opens, so the account hint stays readable until
        // the user clicks into an edit.
        if (!focusWidget()) setFocus(Qt::OtherFocusReason);
    }
    TFRM_JIBEN::setVisible(visible);
}

void TFRM_CloudLogin::DrawCaptcha() {
    CaptchaCode = MakeCaptchaCode(*QRandomGenerator::global());
    QPixmap pm(img8->size());
    pm.fill(QColor(0xf7, 0xfa, 0xfe));
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The font is the eleventh family in sorted order. With ten or fewer families, the window's
    // own font is used.
    QStringList families = QFontDatabase::families();
    families.sort();
    const QString family = families.size() > 10 ? families.at(10) : font().family();
    QRandomGenerator* r = QRandomGenerator::global();
    int x = 10;
    const int y = -2;
    for (QChar ch : CaptchaCode) {
        // bounded(10) gives 0 to 9, so sizes run 18 to 27. Anything above 25 becomes 24, so 26 and
        // 27 both draw at 24.
        int size = 18 + int(r->bounded(10));
        if (size > 25) size = 24;
        QFont f(family);
        f.setPixelSize(size);
        f.setBold(r->bounded(2) == 1);
        p.setFont(f);
        // Masking a channel with 0xC0 keeps its top two bits, so each channel is 0, 64, 128 or
        // 192.
        p.setPen(QColor(int(r->bounded(256)) & 0xC0, int(r->bounded(256)) & 0xC0, int(r->bounded(256)) & 0xC0));
        // Drawing starts at x 10. Each character moves right by 0 to 3 extra pixels, then by its
        // own advance. Glyphs past the pixmap width are clipped.
        x += int(r->bounded(4));
        const QFontMetrics fm(f);
        // With y at -2, the baseline sits two pixels above the ascent, so the glyph tops start
        // just above the pixmap edge.
        p.drawText(x, y + fm.ascent(), QString(ch));
        x += fm.horizontalAdvance(ch);
    }
    p.end();
    img8->setPixmap(pm);
}

void TFRM_CloudLogin::LoginClicked() {
    // An empty host falls back to the default platform server before connecting.
    if (AppClient->ServerHost.isEmpty()) AppClient->ServerHost = kDefaultPlatformServer;
    if (!OpenServerConnections()) return;
    // A log-in begins: its calls go to the session the connections hold now, whatever one was lost.
    AppClient->SetLogIn(RemoteConnection::LogIn::None);
    auto refuse = [](const char* text) { msgbox::ShowMsgBox(QString::fromUtf8(text), kLoginCaption, 1); };
    const QString account = RzEdit_User->text();
    const QString password = RzEdit_Pass->text();
    const QString code = RzEdit_Info->text();
    // A field that still shows its hint counts as empty.
    if (account.isEmpty() || account == kHintUser) return refuse("请先填写平台帐号！");
    if (password.isEmpty() || password == kHintPass) return refuse("请先填写平台密码！");
    if (code == kHintCode || code.isEmpty()) return refuse("必须输入验证码！");
    // The code comparison is exact and case-sensitive against the last drawn code. A wrong code
    // keeps the same picture.
    if (code != CaptchaCode) return refuse("动态验证码输入错误，请核对后重新输入！");
    const QString trimmed = account.trimmed();
    // All three queries use this one command. The Variant sent decides what is asked: the field
    // name "IDX", a one-element list holding the password, or "Version".
    const QString command = QStringLiteral("QSYSTGetPassByCode");
    try {
        // The company's IDX; a look-up whose flag comes back false is an unknown company.
        auto lookUpIdx = [&] {
            Variant data(QStringLiteral("IDX"));
            bool ok = false;
            OleCheck(AppClientIntf->QDataByStr(trimmed, data, command, ok));
            // A false flag sets CorpIdx to 0, which below means an unknown company.
            AppClient->CorpIdx = ok ? data.toInt() : 0;
        };
        CorpPassword.clear();
        lookUpIdx();
        if (AppClient->CorpIdx == 0) {
            refuse("请填写正确的平台帐号！");
            LoginOk = false;
            return;
        }
        // The server compares the typed password (exactly as typed) with the company's.
        Variant check(VariantList{Variant(password)});
        bool ok = false;
        OleCheck(AppClientIntf->QDataByStr(trimmed, check, command, ok));
        // Only a boolean true in the returned data counts as a match. A false flag or an answer of
        // another kind gives the same refusal.
        if (!ok || check.kind() != VariantKind::Bool || !check.toBool()) {
            refuse("密码错误！");
            LoginOk = false;
            return;
        }
        AppClient->CorpCode = trimmed;
        // After the match, CorpCode is set and the IDX is read again with the same look-up.
        lookUpIdx();
        Variant version(QStringLiteral("Version"));
        ok = false;
        OleCheck(AppClientIntf->QDataByStr(trimmed, version, command, ok));
        // A failed version query is not an error: Edition and LoginEdition keep their earlier
        // values.
        if (ok) {
            AppClient->Edition = version.toInt();
            LoginEdition = AppClient->Edition;
        }
    } catch (const std::exception& e) {
        showException(e);
        return;
    }
    LoginOk = true;
    // The session holds the company's log-in: a server that loses it is told from now on.
    AppClient->SetLogIn(RemoteConnection::LogIn::Held);
    settings::SetCorpCode(trimmed);
    // The account is saved untrimmed, as typed, while the company code is the trimmed text.
    settings::WriteLastCompanyAccount(account);
    accept();
}

void TFRM_CloudLogin::CloseClicked() {
    LoginOk = false;
    reject();
}

// On opening the network page, a service-password prompt left from an earlier visit is hidden. An
// unlocked address field stays visible.
void TFRM_CloudLogin::ShowNetworkPage() {
    if (lbl6->text() == kServicePasswordPrompt) {
        lbl6->hide();
        Edit1->hide();
    }
    setPage(NetworkPage);
}

// Masks Edit1 and turns lbl6 into the password prompt; ServicePasswordEntered checks lbl6's text
// to know this mode.
void TFRM_CloudLogin::ServiceKeyPressed() {
    lbl6->setText(kServicePasswordPrompt);
    lbl6->show();
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->show();
    Edit1->setFocus();
}

// The typed text must equal the service password exactly. On a match, the label and edit become
// the custom-address field, and disabling the combo tells chooseServerHost to use the typed
// address.
void TFRM_CloudLogin::ServicePasswordEntered() {
    if (lbl6->text() != kServicePasswordPrompt) return;
    if (Edit1->text() != ServicePassword()) {
        msgbox::ShowMessage(QStringLiteral("密码错误！"));
        return;
    }
    lbl6->setText(kCustomAddress);
    Edit1->clear();
    Edit1->setEchoMode(QLineEdit::Normal);
    RzComboBox1->setEnabled(false);
}

// Both list entries map to kDefaultPlatformServer. Only a disabled combo sends Edit1's text, and
// an empty text later makes ConnectServer refuse.
void TFRM_CloudLogin::chooseServerHost() { AppClient->ServerHost = RzComboBox1->isEnabled() ? kDefaultPlatformServer : Edit1->text(); }

// Tests by opening both connections for real. On success they stay open and the log-in page
// returns.
void TFRM_CloudLogin::TestClicked() {
    chooseServerHost();
    if (!OpenServerConnections()) return;
    msgbox::ShowMessage(QStringLiteral("服务器测试连接成功！"));
    setPage(LoginPage);
}

// Commits the chosen host without testing it; the log-in picture connects later.
void TFRM_CloudLogin::BackClicked() {
    chooseServerHost();
    setPage(LoginPage);
}

void TFRM_CloudLogin::PasswordPictureClicked() {
    if (AppClient->ServerHost.isEmpty()) AppClient->ServerHost = kDefaultPlatformServer;
    // The password dialog opens only after both connections are up. The account hint is passed as
    // an empty account.
    if (!OpenServerConnections()) return;
    ChangeCompanyPassword(RzEdit_User->text() == kHintUser ? QString() : RzEdit_User->text());
}

void TFRM_CloudLogin::startDrag() {
    // The platform drags the frameless window. With no native window yet, nothing happens.
    if (QWindow* w = windowHandle()) w->startSystemMove();
}

bool TFRM_CloudLogin::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type t = e->type();
    // A click on the code picture draws a new code, and the release is consumed.
    if (watched == img8 && t == QEvent::MouseButtonRelease) {
        DrawCaptcha();
        return true;
    }
    if (watched == RzComboBox1 && t == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers m = k->modifiers();
        // Ctrl and Alt must both be held with O; extra modifiers are allowed.
        if (k->key() == Qt::Key_O && (m & Qt::ControlModifier) && (m & Qt::AltModifier)) {
            ServiceKeyPressed();
            return true;
        }
    }
    // Test and Back highlight their text on enter, restore it on leave and act on release. Only
    // the release is consumed.
    if (watched == lblTest || watched == lblBack) {
        auto* l = static_cast<QLabel*>(watched);
        if (t == QEvent::Enter)
            setActionLabelColor(l, true);
        else if (t == QEvent::Leave)
            setActionLabelColor(l, false);
        else if (t == QEvent::MouseButtonRelease) {
            if (l == lblTest)
                TestClicked();
            else
                BackClicked();
            return true;
        }
    }
    // FocusIn removes a hint only while the edit still holds exactly its hint text.
    if (t == QEvent::FocusIn) {
        if (watched == RzEdit_User && RzEdit_User->text() == kHintUser)
            clearHint(RzEdit_User, false);
        else if (watched == RzEdit_Pass && RzEdit_Pass->text() == kHintPass)
            clearHint(RzEdit_Pass, true);
        else if (watched == RzEdit_Info && RzEdit_Info->text() == kHintCode)
            clearHint(RzEdit_Info, false);
    } else if (t == QEvent::FocusOut) {
        // Leaving an edit puts its hint back if it is empty. It also clears the next edit's hint,
        // so moving from account to password, or password to code, lands on an empty field, masked
        // for the password.
        if (watched == RzEdit_User) {
            if (RzEdit_User->text().isEmpty()) showHint(RzEdit_User, kHintUser, false);
            if (RzEdit_Pass->text() == kHintPass) clearHint(RzEdit_Pass, true);
        } else if (watched == RzEdit_Pass) {
            if (RzEdit_Pass->text().isEmpty()) showHint(RzEdit_Pass, kHintPass, true);
            if (RzEdit_Info->text() == kHintCode) clearHint(RzEdit_Info, false);
        } else if (watched == RzEdit_Info) {
            if (RzEdit_Info->text().isEmpty()) showHint(RzEdit_Info, kHintCode, false);
        }
    }
    // Every event not consumed above also reaches the base filter.
    return TFRM_JIBEN::eventFilter(watched, e);
}

// With an empty account, the first show event prepares the window. A given account prepares it now
// and replaces the stored or hint account, and prepared_ stops showEvent from undoing that. The
// result is LoginOk, set true only by a completed log-in.
bool RunCompanyLogin(const QString& account) {
    TFRM_CloudLogin w;
    w.LoginOk = false;
    if (!account.isEmpty()) {
        w.PrepareShow();
        w.ShowAccount(account);
    }
    w.exec();
    return w.LoginOk;
}

}  // namespace belq
