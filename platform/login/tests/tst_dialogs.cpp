// The dialogs of the log-in road without a server: the order of their checks (the first failing check
// wins; its text and caption are read through the scripted message boxes), the hints and the network
// page of the company log-in, the user log-in's outcome on the log-in state, the password
// confirmation, the account-set creation's names and the start-up notices.
#include "AccountChooser.h"
#include "AccountCreate.h"
#include "AppClient.h"
#include "CloudLogin.h"
#include "ConfigPassword.h"
#include "Globals.h"
#include "LoginLogic.h"
#include "LoginPictures.h"
#include "MD5Text.h"
#include "MsgBox.h"
#include "Settings.h"
#include "StartupNotices.h"
#include "TestAppClient.h"
#include "UserLogin.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QSettings>
#include <QTest>

using namespace belq;
namespace mb = belq::msgbox;

namespace {
FieldDef field(const char* name, FieldType t, int size = 0) { return FieldDef{QString::fromLatin1(name), t, size, false}; }

Variant userPacket() {
    DataPacket p;
    p.fields = {field("IDX", FieldType::Integer),           field("USRCOD", FieldType::String, 50), field("USRNAM", FieldType::WideString, 50),
                field("GRPIDX", FieldType::Integer),        field("CNL", FieldType::Boolean),       field("LOOKPRICE", FieldType::Boolean),
                field("LOOKOTHERBILL", FieldType::Boolean), field("SYS", FieldType::Boolean)};
    p.rows.push_back({1, "admin", QStringLiteral("系统管理员"), 1, false, true, true, true});
    p.rows.push_back({2, "zhang", QStringLiteral("张三"), 2, false, false, true, false});
    p.rows.push_back({3, "stop", QStringLiteral("停用者"), 2, true, true, true, false});
    return Variant(std::move(p));
}

Variant groupPacket() {
    DataPacket p;
    p.fields = {field("IDX", FieldType::Integer), field("GRPNAM", FieldType::WideString, 50)};
    p.rows.push_back({1, QStringLiteral("管理组")});
    p.rows.push_back({2, QStringLiteral("业务组")});
    return Variant(std::move(p));
}
}  // namespace

class TestLoginDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        AppClient = new TAppClient;
        AppClientIntf = AppClient;
    }
    void init() {
        mb::script::begin();
        StartingUp = false;
    }
    void cleanup() { mb::script::end(); }
    void cleanupTestCase() { delete AppClient; }

    // ---- Company password dialog
    void setPassOrder_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message");
        QTest::newRow("account") << QStringList{"", "", "", ""} << "请先输入帐号！";
        QTest::newRow("old") << QStringList{"demo", "", "n", "n"} << "请输入原始密码！";
        QTest::newRow("new") << QStringList{"demo", "o", "", ""} << "请输入新密码！";
        QTest::newRow("confirm") << QStringList{"demo", "o", "n", ""} << "请确认密码！";
        QTest::newRow("mismatch") << QStringList{"demo", "o", "n", "m"} << "新密码必须与确认密码保持一致！";
    }
    void setPassOrder() {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        TFrmSetPass dlg;
        dlg.suiEdit1->setText(fields[0]);
        dlg.suiEdit2->setText(fields[1]);
        dlg.suiEdit3->setText(fields[2]);
        dlg.suiEdit4->setText(fields[3]);
        dlg.ConfirmChange();
        QCOMPARE(mb::script::count(), 1);
        QCOMPARE(mb::script::last().text, message);
        QCOMPARE(mb::script::last().caption, QStringLiteral("管理软件"));
        QCOMPARE(mb::script::last().icon, mb::Icon::Warning);
    }

    // ---- Server settings: an empty address is refused before any connection.
    void emptyServerAddress() {
        AppClient->ServerHost.clear();
        TServerConfigForm f;
        f.ComBoxServer->setEditText("   ");
        f.ConnectServer();
        QCOMPARE(mb::script::last().text, QStringLiteral("服务器名不能为空。"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("帐套"));
        QVERIFY(!ServerConfigOk);
    }

    // A server that refuses the connection says why at its hello: the window shows its words after
    // "连接服务器失败！"; a server that only drops the connection leaves the plain text.
    void refusedConnectionToldWhy() {
        const auto server = test::startFakeServer();
        const QString why = QStringLiteral("您所在网络地址尚未登录的连接已达上限（64个），请稍后再试！");
        server->setHelloRefusal(why);
        TServerConfigForm f;
        f.ComBoxServer->setEditText(QStringLiteral("127.0.0.1"));
        f.ConnectServer();
        QVERIFY(!ServerConfigOk);
        QCOMPARE(mb::script::last().text, QStringLiteral("连接服务器失败！\n") + why);
        QCOMPARE(AppClient->ConnectRefusal, why);
        server->setHelloRefusal(QString());
        server->setDropAfterHello(true);
        f.ConnectServer();
        QVERIFY(!ServerConfigOk);
        QCOMPARE(mb::script::last().text, QStringLiteral("连接服务器失败！"));
        QVERIFY(AppClient->ConnectRefusal.isEmpty());
    }

    // ---- Company log-in window: hints, hover looks, network page
    void loginHintsAndPages() {
        TFRM_CloudLogin w;
        w.PrepareShow();
        QCOMPARE(w.RzEdit_Pass->text(), TFRM_CloudLogin::kHintPass);
        QCOMPARE(w.RzEdit_Pass->echoMode(), QLineEdit::Normal);  // the hint is readable
        QCOMPARE(w.CaptchaCode.size(), 4);
        QVERIFY(!w.img8->pixmap().isNull());
        QVERIFY(!w.img9->pixmap().isNull());  // the pictures are there
        w.setHovers(2, 1);
        QCOMPARE(w.img9->picture(), QStringLiteral("login_btn_hover.png"));
        w.setHovers(1, 2);
        QCOMPARE(w.img9->picture(), QStringLiteral("login_btn.png"));
        QCOMPARE(w.img6->picture(), QStringLiteral("close_hover.png"));

        // Network page: the service prompt needs Ctrl and Alt.
        w.ShowNetworkPage();
        QCOMPARE(w.currentPage(), int(TFRM_CloudLogin::NetworkPage));
        QTest::keyClick(w.RzComboBox1, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(w.lbl6->isHidden());
        QTest::keyClick(w.RzComboBox1, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!w.lbl6->isHidden());
        QCOMPARE(w.lbl6->text(), QStringLiteral("  密码："));
        QCOMPARE(w.Edit1->echoMode(), QLineEdit::Password);
        // A wrong service password keeps the list enabled and the prompt visible.
        w.Edit1->setText("wrong");
        w.ServicePasswordEntered();
        QCOMPARE(mb::script::last().text, QStringLiteral("密码错误！"));
        QVERIFY(w.RzComboBox1->isEnabled());
        QCOMPARE(w.lbl6->text(), QStringLiteral("  密码："));
        // The service password (a setting with the built-in default) unlocks a typed address.
        w.Edit1->setText(ServicePassword());
        QCOMPARE(ServicePassword(), kDefaultServicePassword);
        w.ServicePasswordEntered();
        QVERIFY(!w.RzComboBox1->isEnabled());
        QCOMPARE(w.lbl6->text(), QStringLiteral("自定义："));
        QCOMPARE(w.Edit1->text(), QString());
        // "测试" with an empty address.
        mb::script::clearShown();
        w.TestClicked();
        QCOMPARE(mb::script::last().text, QStringLiteral("服务器名不能为空。"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("帐套"));
        QCOMPARE(w.currentPage(), int(TFRM_CloudLogin::NetworkPage));
        // "返回" takes the typed address without testing it.
        w.Edit1->setText("10.1.2.3");
        w.BackClicked();
        QCOMPARE(AppClient->ServerHost, QStringLiteral("10.1.2.3"));
        QCOMPARE(w.currentPage(), int(TFRM_CloudLogin::LoginPage));
        // Reopening the page drops an unfinished password prompt only.
        w.ShowNetworkPage();
        QVERIFY(!w.lbl6->isHidden());
    }

    // The service password is a setting; without one the built-in default holds (and is not written).
    void servicePasswordSetting() {
        QSettings s(settings::registryFilePath(), QSettings::IniFormat);
        const QString key = QStringLiteral("SOFTWARE/Kolvex/Client/ServicePassword");
        s.remove(key);
        s.sync();
        QCOMPARE(ServicePassword(), QStringLiteral("kfrulpe@362"));
        QSettings after(settings::registryFilePath(), QSettings::IniFormat);
        QVERIFY(!after.contains(key));
        settings::WriteRegStr(settings::kClientKey, QStringLiteral("ServicePassword"), QStringLiteral("other#1"));
        QCOMPARE(ServicePassword(), QStringLiteral("other#1"));
        TFRM_CloudLogin w;
        w.PrepareShow();
        w.ServiceKeyPressed();
        w.Edit1->setText(QStringLiteral("kfrulpe@362"));
        w.ServicePasswordEntered();
        QVERIFY(w.RzComboBox1->isEnabled());  // the default no longer unlocks
        w.Edit1->setText(QStringLiteral("other#1"));
        w.ServicePasswordEntered();
        QVERIFY(!w.RzComboBox1->isEnabled());
        QSettings cleanup(settings::registryFilePath(), QSettings::IniFormat);
        cleanup.remove(key);
    }

    void closePictureRefuses() {
        TFRM_CloudLogin w;
        w.PrepareShow();
        w.LoginOk = true;
        w.CloseClicked();
        QVERIFY(!w.LoginOk);
    }

    // ---- User log-in
    void userLoginOrder_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty code") << "  "
                                    << ""
                                    << "请输入用户编码!";
        QTest::newRow("unknown code") << "nobody"
                                      << ""
                                      << "请输入用户编码!";
        QTest::newRow("other letter case") << "ADMIN"
                                           << ""
                                           << "请输入用户编码!";
        QTest::newRow("stopped before password") << "stop"
                                                 << "whatever"
                                                 << "该用户已停用，无法登录!";
        QTest::newRow("wrong password") << "zhang"
                                        << "bad"
                                        << "用户密码错误，请再次输入!";
        QTest::newRow("ok") << " zhang "
                            << " secret "
                            << "";
    }
    void userLoginOrder() {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, message);
        TFormLogin w;
        w.LoadLists(groupPacket(), userPacket());
        QString sentDigest;
        w.CheckPassword = [&](int idx, const QString& digest) {
            sentDigest = digest;
            return idx == 2 && digest == MD5Text("secret", false);
        };
        AppClient->UserIdx = 9;
        AppClient->UserName = "before";
        AppClient->LookPrice = true;
        AppClient->SysUser = true;
        settings::SetUserList("1,");
        RecentUserListText() = "1,";
        w.UserCMB->setEditText(code);
        w.edtPassword->setText(password);
        w.ConfirmLogin();
        if (message.isEmpty()) {
            QCOMPARE(mb::script::count(), 0);
            QVERIFY(w.LoggedIn);
            QCOMPARE(AppClient->UserIdx, 2);
            QCOMPARE(AppClient->UserName, QStringLiteral("张三"));
            QVERIFY(!AppClient->LookPrice);
            QVERIFY(!AppClient->SysUser);
            QVERIFY(AppClient->LookOtherBill);
            QCOMPARE(settings::GetUserList(), QStringLiteral("2,1,"));
        } else {
            QCOMPARE(mb::script::count(), 1);
            QCOMPARE(mb::script::last().text, message);
            QCOMPARE(mb::script::last().caption, QStringLiteral("提示信息"));
            QVERIFY(!w.LoggedIn);
            // The log-in state is as it was.
            QCOMPARE(AppClient->UserIdx, 9);
            QCOMPARE(AppClient->UserName, QStringLiteral("before"));
            QVERIFY(AppClient->LookPrice && AppClient->SysUser);
        }
    }

    void emptyPasswordIsSentEmpty() {
        TFormLogin w;
        w.LoadLists(groupPacket(), userPacket());
        QString sent = "unset";
        w.CheckPassword = [&](int, const QString& d) {
            sent = d;
            return true;
        };
        w.UserCMB->setEditText("admin");
        w.edtPassword->setText("   ");
        w.ConfirmLogin();
        QCOMPARE(sent, QString());
        QVERIFY(w.LoggedIn);
    }

    void recentUsersFillTheBox() {
        settings::SetUserList("3,x,2,99,");
        TFormLogin w;
        w.LoadLists(groupPacket(), userPacket());
        w.FillRecentUsers();
        QCOMPARE(w.UserCMB->count(), 2);
        QCOMPARE(w.UserCMB->itemText(0), QStringLiteral("stop"));
        QCOMPARE(w.UserCMB->itemText(1), QStringLiteral("zhang"));
        // The information label: name, group, stopped mark.
        QCOMPARE(w.Label3->text(), QStringLiteral("停用者[业务组]<已停用>"));
        w.UserCMB->setEditText("admin");
        QCOMPARE(w.Label3->text(), QStringLiteral("系统管理员[管理组]"));
        w.UserCMB->setEditText("nobody");
        QCOMPARE(w.Label3->text(), QString());
    }

    // The list that drops down while typing a user code covers neither the name label, and a click on
    // the password edit while it is open closes it and puts the focus there.
    void recentUserPopUp() {
        settings::SetUserList("1,2,");
        TFormLogin w;
        w.LoadLists(groupPacket(), userPacket());
        w.FillRecentUsers();
        w.CheckPassword = [](int, const QString&) { return false; };
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.UserCMB->lineEdit()->clear();
        w.UserCMB->setFocus();
        QTest::keyClicks(w.UserCMB->lineEdit(), QStringLiteral("z"));
        QAbstractItemView* popup = w.UserCMB->completer()->popup();
        QTRY_VERIFY(popup->isVisible());
        const QRect popupArea(popup->mapToGlobal(QPoint(0, 0)), popup->size());
        const QRect labelArea(w.Label3->mapToGlobal(QPoint(0, 0)), w.Label3->size());
        QVERIFY(!popupArea.intersects(labelArea));
        // The click that closes the list lands where the user clicked.
        const QPoint onPassword = w.edtPassword->mapToGlobal(w.edtPassword->rect().center());
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->mapFromGlobal(onPassword));
        QTRY_VERIFY(!popup->isVisible());
        QTRY_VERIFY(w.edtPassword->hasFocus());
        w.LoggedIn = true;  // lets the window close without the cancel path
        w.close();
    }

    // The frameless company log-in opens centred, with no edit holding the focus: the account hint
    // shows at first start; the password edit echoes "*" once it holds a password.
    void companyLoginFirstShow() {
        QFile::remove(settings::configIniPath());
        // Where the frameless window stood when its native window was made: on X11 a move after
        // that (before it maps) can leave Qt believing it at the screen's origin, and every box
        // centred on it then opens off-centre.
        struct Spied : TFRM_CloudLogin {
            QPoint atCreation{-1, -1};
            bool event(QEvent* e) override {
                if (e->type() == QEvent::PlatformSurface && static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
                    atCreation = pos();
                return TFRM_CloudLogin::event(e);
            }
        } w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.atCreation, w.pos());
        QCOMPARE(w.RzEdit_User->text(), TFRM_CloudLogin::kHintUser);
        QVERIFY(!w.RzEdit_User->hasFocus());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(w.geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(w.geometry().center().y() - screen.center().y()) <= 1);
        QTest::mouseClick(w.RzEdit_Pass, Qt::LeftButton);
        QTRY_VERIFY(w.RzEdit_Pass->hasFocus());
        QCOMPARE(w.RzEdit_Pass->text(), QString());
        QCOMPARE(w.RzEdit_Pass->echoMode(), QLineEdit::Password);
        w.CloseClicked();
    }

    // A cancelled log-in puts back every account-set field of the previous choice; at start-up it
    // ends the process instead of closing.
    void cancelRestoresAccountSet() {
        AccountSetFields prev;
        prev.accountIdx = 1;
        prev.accountName = "old";
        prev.accountYear = 2022;
        prev.databaseName = "Quorvel_old";
        prev.billStyle = 3;
        PreviousAccountSet() = prev;
        AppClient->PrevAccountIdx = 1;
        AppClient->AccountIdx = 7;
        AppClient->AccountName = "new";
        AppClient->DatabaseName = "Quorvel_new";
        AppClient->UserIdx = 5;
        TFormLogin w;
        w.CancelLogin();
        QCOMPARE(AccountSetFields::capture(*AppClient), prev);
        QCOMPARE(AppClient->UserIdx, 5);  // the logged-in user stays
        QVERIFY(!w.LoggedIn);

        int ended = 0;
        EndProcessHook() = [&] { ++ended; };
        StartingUp = true;
        TFormLogin w2;
        w2.CancelLogin();
        QCOMPARE(ended, 1);
        EndProcessHook() = nullptr;
    }

    // Escape and a close by the system are the Cancel picture: at a re-login the previous account set
    // comes back; at start-up the process ends.
    void escapeAndCloseCancelTheLogIn() {
        AccountSetFields prev;
        prev.accountIdx = 2;
        prev.accountName = "prev";
        prev.databaseName = "Quorvel_prev";
        PreviousAccountSet() = prev;
        for (const bool byEscape : {true, false}) {
            AppClient->PrevAccountIdx = 2;
            AppClient->AccountIdx = 9;
            AppClient->AccountName = "chosen";
            AppClient->DatabaseName = "Quorvel_chosen";
            TFormLogin w;
            w.LoadLists(groupPacket(), userPacket());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            if (byEscape)
                QTest::keyClick(w.edtPassword, Qt::Key_Escape);
            else
                w.close();
            QTRY_VERIFY(!w.isVisible());
            QVERIFY(!w.LoggedIn);
            QCOMPARE(AccountSetFields::capture(*AppClient), prev);
        }

        int ended = 0;
        EndProcessHook() = [&] { ++ended; };
        StartingUp = true;
        TFormLogin w;
        w.LoadLists(groupPacket(), userPacket());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::keyClick(w.edtPassword, Qt::Key_Escape);
        QCOMPARE(ended, 1);
        StartingUp = false;
        EndProcessHook() = nullptr;
        w.reject();
    }

    // Users and groups that cannot be fetched (no connection): one message, no window, false.
    void userLoginWithoutConnection() {
        QVERIFY(!RunUserLogin());
        QCOMPARE(mb::script::count(), 1);
        QVERIFY(!mb::script::last().text.isEmpty());
    }

    // One Enter in the shown dialog makes one check: a wrong password is refused once, the right one
    // closes the dialog.
    void confirmPasswordByEnter() {
        TFRM_ConfigPassWord dlg;
        int checks = 0;
        dlg.setCheck([&](const QString& typed) {
            ++checks;
            return typed == MD5Text("pw", false);
        });
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.edtPassWord->setFocus();
        dlg.edtPassWord->setText("bad");
        QTest::keyClick(dlg.edtPassWord, Qt::Key_Return);
        QCOMPARE(checks, 1);
        QCOMPARE(mb::script::count(), 1);
        QCOMPARE(mb::script::last().text, QStringLiteral("密码错误！"));
        QVERIFY(dlg.isVisible());
        dlg.edtPassWord->setText("pw");
        QTest::keyClick(dlg.edtPassWord, Qt::Key_Return);
        QCOMPARE(checks, 2);
        QVERIFY(dlg.Result());
        QTRY_VERIFY(!dlg.isVisible());
    }

    // ---- Password confirmation
    void confirmPassword() {
        TFRM_ConfigPassWord dlg;
        dlg.setExpectedDigest(QString());
        dlg.edtPassWord->setText("");
        dlg.Confirm();
        QVERIFY(dlg.Result());  // empty matches empty only

        TFRM_ConfigPassWord d2;
        d2.setExpectedDigest(MD5Text("pw", false).toLower());
        d2.edtPassWord->setText("pw");
        d2.Confirm();
        QVERIFY(!d2.Result());  // a lower-case digest never matches
        QCOMPARE(mb::script::last().text, QStringLiteral("密码错误！"));
        QCOMPARE(mb::script::last().routine, QStringLiteral("ShowMessage"));
        d2.edtPassWord->setText("");
        d2.Confirm();
        QVERIFY(!d2.Result());
        d2.CancelConfirm();
        QVERIFY(!d2.Result());

        TFRM_ConfigPassWord d3;
        d3.setExpectedDigest(MD5Text("pw", false));
        d3.edtPassWord->setText("pw");
        d3.Confirm();
        QVERIFY(d3.Result());
    }

    // ---- Account-set chooser without a list
    void chooserEmptyList() {
        TFRM_AccountMsg dlg;
        DataPacket p;
        p.fields = {field("IDX", FieldType::Integer), field("ACTNAME", FieldType::String, 50)};
        dlg.LoadAccounts(Variant(p));
        AppClient->AccountIdx = 4;
        dlg.SelectAccount(TFRM_AccountMsg::SelectBy::Button);
        QCOMPARE(mb::script::last().text, QStringLiteral("请选择账套"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("账套登陆"));
        QCOMPARE(mb::script::last().icon, mb::Icon::Information);
        QVERIFY(!dlg.Chosen);
        QCOMPARE(AppClient->PrevAccountIdx, 4);
        // Delete does nothing on an empty list.
        mb::script::clearShown();
        dlg.DeleteAccount();
        QCOMPARE(mb::script::count(), 0);
    }

    void chooserSelectsAndRefusesDeleteWithoutPassword() {
        TFRM_AccountMsg dlg;
        DataPacket p;
        p.fields = {field("IDX", FieldType::Integer),       field("ACTNAME", FieldType::String, 50), field("DATABASENAME", FieldType::String, 64),
                    field("YEARD", FieldType::Integer),     field("HASOPEN", FieldType::Boolean),    field("OPENTIME", FieldType::DateTime),
                    field("isFenCang", FieldType::Boolean), field("BillStyle", FieldType::Integer),  field("BUILDATE", FieldType::DateTime),
                    field("isDOWNZROE", FieldType::Boolean)};
        p.rows.push_back({3, "A", "Quorvel_a", 2024, true, Variant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))), true, 2,
                          Variant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))), true});
        dlg.LoadAccounts(Variant(p));
        int asked = 0;
        dlg.ConfirmAdmin = [&](int idx) {
            asked = idx;
            return false;
        };
        AppClient->AccountIdx = 1;
        dlg.DeleteAccount();
        QCOMPARE(asked, 3);
        QCOMPARE(mb::script::last().text, QStringLiteral("密码错误，不能删帐套！"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("警告"));
        QCOMPARE(mb::script::last().buttons, mb::Buttons::OkCancel);
        QCOMPARE(AppClient->AccountIdx, 1);  // the chosen account set stays

        AppClient->CorpIdx = 1;  // the own-company look-up fails here without a server and changes nothing
        dlg.SelectAccount(TFRM_AccountMsg::SelectBy::DoubleClick);
        QVERIFY(dlg.Chosen);
        QCOMPARE(AppClient->AccountIdx, 3);
        QCOMPARE(AppClient->DatabaseName, QStringLiteral("Quorvel_a"));
        QCOMPARE(AppClient->AccountYear, 2024);
        QVERIFY(AppClient->BooksOpened && AppClient->CostPerWarehouse && AppClient->AllowNegativeStock);
        QCOMPARE(AppClient->BillStyle, 2);
        QCOMPARE(AppClient->OpenDate.date(), QDate(2024, 1, 1));
        QCOMPARE(PreviousAccountSet().accountIdx, 1);
    }

    // ---- Account-set creation: the proposed database name and the checks made before the server
    void creationNames() {
        TFRM_AccountInfo dlg;
        QCOMPARE(dlg.dtpTme->date().year(), QDate::currentDate().year());
        QTest::keyClicks(dlg.edtDatabaseName, "mine");
        dlg.edtAccountName->setText(QStringLiteral("上海仓库"));
        QCOMPARE(dlg.edtDatabaseName->text(), QStringLiteral("shck"));  // replaces what was typed
        dlg.edtDatabaseName->clear();
        QTest::keyClick(dlg.edtDatabaseName, Qt::Key_9);
        QCOMPARE(mb::script::last().text, QStringLiteral("数据库名不能以数字开头"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("帐套"));
        QCOMPARE(dlg.edtDatabaseName->text(), QString());  // cleared at once
        QTest::keyClicks(dlg.edtDatabaseName, "a9");
        QCOMPARE(dlg.edtDatabaseName->text(), QStringLiteral("a9"));
    }

    void creationEmptyName() {
        TFRM_AccountInfo dlg;
        const AccountSetFields before = AccountSetFields::capture(*AppClient);
        dlg.edtAccountName->setText("  ");
        dlg.Create();
        QCOMPARE(mb::script::last().text, QStringLiteral("帐套名称不能为空。"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("帐套"));
        QVERIFY(!dlg.Created);
        QVERIFY(dlg.pnl1->isHidden());
        QCOMPARE(AccountSetFields::capture(*AppClient), before);
    }

    void creationOptionsExplanation() {
        const QString t = TFRM_AccountSetting::ExplanationText();
        QVERIFY(t.startsWith(QStringLiteral("例：\n有货品 A \n")));
        QVERIFY(t.contains(QStringLiteral("\n\n设置分仓核算后：\n")));
        QVERIFY(t.endsWith('\n'));
        QCOMPARE(t.count('\n'), 14);
    }

    // ---- Start-up notices
    void firstStepsTipSwitch() {
        settings::SetSytsText("TiShi");
        TFRM_JIBEN1 tip;
        tip.Ysbts->click();
        QCOMPARE(settings::GetSytsText().isEmpty(), false);
        QString stored;
        settings::ReadRegStrDef(settings::kServerKey, "Syts", "", stored);
        QCOMPARE(stored, QStringLiteral("NotTiShi"));
        tip.Ysbts->click();
        settings::ReadRegStrDef(settings::kServerKey, "Syts", "", stored);
        QCOMPARE(stored, QStringLiteral("TiShi"));
        QVERIFY(TFRM_JIBEN1::Lines().first() == QStringLiteral("软件使用三步曲："));
    }

    void dateReminderClosesOnEnter() {
        TFRM_TimeTishi w;
        w.lblDate->setText("2024-05-01");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::keyClick(&w, Qt::Key_Return);
        QTRY_VERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestLoginDialogs)
#include "tst_dialogs.moc"
