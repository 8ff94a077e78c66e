// The log-in road against a real AppServer started by the test (127.0.0.1, free port, temporary data
// folder, demo company "demo"/"demo" with its account set and user 1 without password): company
// log-in, account set, user log-in with the session bound, a wrong password at each step, account-set
// creation from the initial script, deletion with its backup, and the reconnection window with the
// server down and back up. Steps whose server command is still unknown are skipped with a reason.
#include "AccountChooser.h"
#include "AccountCreate.h"
#include "AppClient.h"
#include "ClientDataSet.h"
#include "CloudLogin.h"
#include "Globals.h"
#include "LiveAppServer.h"
#include "LoginHooks.h"
#include "LoginLogic.h"
#include "LoginPictures.h"
#include "MD5Text.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Reconnect.h"
#include "Settings.h"
#include "Startup.h"
#include "TestAppClient.h"
#include "UserLogin.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

using namespace belq;
namespace mb = belq::msgbox;

namespace {
bool unknownCommand(const QString& text) {
    return text.contains(QStringLiteral("未知的命令")) || text.contains(QStringLiteral("unknown")) || text.contains(QStringLiteral("not implemented"));
}

// Runs `act` on the next modal dialog of type T once it is up.
template <class T, class F>
void onModal(F act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

QStringList shownTexts() {
    QStringList t;
    for (const mb::ShownBox& b : mb::script::shown()) t << b.text;
    return t;
}
}  // namespace

class TestLoginLive : public QObject {
    Q_OBJECT
    test::LiveAppServer server_{{.testHooks = false, .exportPort = true}};
    bool configExisted_ = false;

    // Logs the demo company in through the window; answers the window's result.
    bool companyLogIn(const QString& account, const QString& password) {
        TFRM_CloudLogin w;
        w.PrepareShow();
        w.RzEdit_User->setText(account);
        w.RzEdit_Pass->setText(password);
        w.RzEdit_Info->setText(w.CaptchaCode);
        w.LoginClicked();
        return w.LoginOk;
    }

private slots:
    void initTestCase() {
        BELQ_SKIP_WITHOUT_APPSERVER();
        QVERIFY2(server_.start(), qPrintable(server_.errorString()));
        configExisted_ = QFile::exists(settings::configIniPath());
        test::newLocalAppClient();
        StartingUp = false;
        settings::SetUserList(QStringLiteral("1,"));
        mb::script::begin();
    }

    void cleanupTestCase() {
        mb::script::end();
        delete AppClient;
        ReleaseQueryConnection();
        server_.stop();
        if (!configExisted_) QFile::remove(settings::configIniPath());
    }

    void init() { mb::script::clearShown(); }

    // ---- Company log-in: the order of the checks, then the look-ups on the server.
    void companyLoginChecks_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code");  // 0 hint, 1 right, 2 other letter case, 3 empty
        QTest::addColumn<QString>("message");
        QTest::newRow("account hint") << TFRM_CloudLogin::kHintUser << "demo" << 1 << "请先填写平台帐号！";
        QTest::newRow("empty account") << ""
                                       << "" << 0 << "请先填写平台帐号！";
        QTest::newRow("password hint") << "demo" << TFRM_CloudLogin::kHintPass << 1 << "请先填写平台密码！";
        QTest::newRow("code hint") << "demo"
                                   << "demo" << 0 << "必须输入验证码！";
        QTest::newRow("empty code") << "demo"
                                    << "demo" << 3 << "必须输入验证码！";
        QTest::newRow("code in the other case") << "demo"
                                                << "demo" << 2 << "动态验证码输入错误，请核对后重新输入！";
        QTest::newRow("unknown company") << "nosuchcorp"
                                         << "demo" << 1 << "请填写正确的平台帐号！";
        QTest::newRow("wrong password") << "demo"
                                        << "Demo" << 1 << "密码错误！";
        QTest::newRow("password with blanks") << "demo"
                                              << " demo" << 1 << "密码错误！";
    }
    void companyLoginChecks() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(int, code);
        QFETCH(QString, message);
        TFRM_CloudLogin w;
        w.PrepareShow();
        // A code with a letter, so that its other letter case differs.
        while (w.CaptchaCode == w.CaptchaCode.toUpper()) w.DrawCaptcha();
        w.RzEdit_User->setText(account);
        w.RzEdit_Pass->setText(password);
        w.RzEdit_Info->setText(code == 0 ? TFRM_CloudLogin::kHintCode : code == 1 ? w.CaptchaCode : code == 2 ? w.CaptchaCode.toUpper() : QString());
        AppClient->CorpIdx = 77;  // a value of an earlier attempt
        w.LoginClicked();
        QCOMPARE(shownTexts(), QStringList{message});
        QCOMPARE(mb::script::last().caption, QStringLiteral("登录"));
        QCOMPARE(mb::script::last().icon, mb::Icon::Warning);
        QVERIFY(!w.LoginOk);
        if (message == QStringLiteral("请填写正确的平台帐号！")) QCOMPARE(AppClient->CorpIdx, 0);
    }

    void companyLoginSucceeds() {
        // Before the company log-in the session has no company: the account list is refused.
        Variant probe(int32_t(1));
        bool ok = true;
        OleCheck(AppClientIntf->QDataByInt(0, 1, probe, QStringLiteral("QUSERGetAct"), ok));
        QVERIFY2(probe.isNull() || !unknownCommand(probe.toString()), "QUSERGetAct is not offered by the server");
        QVERIFY(!ok);

        QVERIFY(companyLogIn(QStringLiteral(" demo "), QStringLiteral("demo")));
        QVERIFY(AppClient->CorpIdx > 0);
        QCOMPARE(AppClient->CorpCode, QStringLiteral("demo"));
        QCOMPARE(AppClient->Edition, 1);
        QCOMPARE(LoginEdition, 1);
        QCOMPARE(settings::ReadLastCompanyAccount(), QStringLiteral(" demo "));  // as typed
        QString corp;
        settings::ReadRegStrDef(settings::kClientKey, QStringLiteral("CorpCode"), QString(), corp);
        QCOMPARE(corp, QStringLiteral("demo"));
        QString port, type;
        settings::ReadRegStrDef(settings::kClientKey, QStringLiteral("PortCode"), QString(), port);
        settings::ReadRegStrDef(settings::kClientKey, QStringLiteral("ConnectType"), QString(), type);
        QCOMPARE(port, QStringLiteral("211"));
        QCOMPARE(type, QStringLiteral("SOCKET"));
        QVERIFY(CorpPassword.isEmpty());  // the server never answers the password
        // Now the session belongs to the company.
        probe = Variant(int32_t(AppClient->CorpIdx));
        OleCheck(AppClientIntf->QDataByInt(0, 1, probe, QStringLiteral("QUSERGetAct"), ok));
        QVERIFY(ok);
        QVERIFY(probe.packet());
        // The start-up check passes for this client.
        Variant check(QStringLiteral("111,") + QString::number(LoginEdition));
        OleCheck(AppClientIntf->QDataByInt(0, AppClient->Edition, check, QStringLiteral("QUSERGetAct"), ok));
        QVERIFY(ok);
        QCOMPARE(check.toInt(), 3);
    }

    // ---- Account set and user log-in, through their openers
    void accountSetAndUser() {
        if (AppClient->CorpIdx <= 0) QFAIL("no company logged in: the company log-in above failed");
        onModal<TFRM_AccountMsg>([](TFRM_AccountMsg* d) { d->SelectAccount(TFRM_AccountMsg::SelectBy::Button); });
        bool chosen = false;
        chosen = RunChooseAccountSet();
        QVERIFY2(chosen, qPrintable(shownTexts().join(" | ")));
        QVERIFY(AppClient->AccountIdx > 0);
        QCOMPARE(AppClient->DatabaseName.toLower(), QStringLiteral("quorvel_demo"));

        // The account set is chosen but no user logged in: its data is not reachable yet.
        Variant data;
        QVERIFY(!QueryAccountSQL(QStringLiteral("select 1 as X"), data));
        mb::script::clearShown();

        // A wrong password first, then user 1 with the empty password.
        onModal<TFormLogin>([](TFormLogin* w) {
            w->UserCMB->setEditText(QStringLiteral("admin"));
            w->edtPassword->setText(QStringLiteral("wrong"));
            w->ConfirmLogin();
            w->edtPassword->clear();
            w->ConfirmLogin();
            if (!w->LoggedIn) w->reject();
        });
        AppClient->UserIdx = 0;
        const bool in = RunUserLogin();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("用户密码错误，请再次输入!")});
        QVERIFY(in);
        QCOMPARE(AppClient->UserIdx, 1);
        QCOMPARE(settings::GetUserList(), QStringLiteral("1,"));
        // The session is bound: the account set's data is reachable now.
        QVERIFY(QueryAccountSQL(QStringLiteral("select count(*) as N from STM_USR"), data));
    }

    // A user code typed into the log-in box drops the list of recent users under it; one click on 确定
    // (the click that also closes the list) checks the password once: a wrong one is told once, the
    // right one logs the user in.
    void typedCodeThenOneClick() {
        if (AppClient->AccountIdx <= 0) QFAIL("no account set chosen: the step above failed");
        settings::SetUserList(QStringLiteral("1,"));
        QStringList listShown;
        QStringList told;
        bool loggedIn = false;
        onModal<TFormLogin>([&](TFormLogin* w) {
            QApplication::setActiveWindow(w);
            if (QTest::qWaitForWindowActive(w)) {
                for (const QString& password : {QStringLiteral("wrong"), QString()}) {
                    w->edtPassword->setText(password);
                    w->UserCMB->lineEdit()->clear();
                    w->UserCMB->setFocus();
                    QTest::keyClicks(w->UserCMB->lineEdit(), QStringLiteral("admin"));
                    QAbstractItemView* list = w->UserCMB->completer()->popup();
                    listShown << (QTest::qWaitFor([&] { return list->isVisible(); }) ? password : QStringLiteral("no list"));
                    // Through the window, as the window system delivers a click: the open list sees it first.
                    mb::script::clearShown();
                    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, w->btnOk->mapTo(w, w->btnOk->rect().center()));
                    QCoreApplication::processEvents();
                    told << shownTexts();
                    if (w->LoggedIn) break;
                }
                loggedIn = w->LoggedIn;
            }
            if (!w->LoggedIn) w->reject();
        });
        AppClient->UserIdx = 0;
        const bool in = RunUserLogin();
        QCOMPARE(listShown, (QStringList{QStringLiteral("wrong"), QString()}));
        QCOMPARE(told, QStringList{QStringLiteral("用户密码错误，请再次输入!")});
        QVERIFY(loggedIn);
        QVERIFY(in);
        QCOMPARE(AppClient->UserIdx, 1);
    }

    // ---- The own company's print data comes with the choice of the account set, for the demo company
    // (company 1) as for any other: printed bills carry its name, phone and address at once.
    void ownCompanyDataAfterTheChoice() {
        if (AppClient->CorpIdx <= 0 || AppClient->UserIdx <= 0) QFAIL("no user logged in: the log-ins above failed");
        QCOMPARE(AppClient->CorpIdx, 1);
        // The company's print data, stored as the own-company window stores it.
        Variant packet;
        bool ok = false;
        OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, -1, packet, QStringLiteral("QBSCEGetTradeunitben"), ok));
        QVERIFY(ok);
        ClientDataSet row;
        row.setData(packet);
        if (row.isEmpty())
            row.append();
        else
            row.edit();
        row.fieldByName(QStringLiteral("unitname")).setValue(Variant(QStringLiteral("示范公司")));
        row.fieldByName(QStringLiteral("dianhua")).setValue(Variant(QStringLiteral("021-555")));
        row.fieldByName(QStringLiteral("dizhi")).setValue(Variant(QStringLiteral("上海路1号")));
        row.post();
        Variant delta = row.delta(), param;
        OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, delta, ok, param, QStringLiteral("UBSCEUpdateTradeUtben")));
        QVERIFY(ok);
        AppClient->CompanyName.clear();
        AppClient->CompanyPhone.clear();
        AppClient->CompanyAddress.clear();
        for (auto how : {TFRM_AccountMsg::SelectBy::Button, TFRM_AccountMsg::SelectBy::DoubleClick, TFRM_AccountMsg::SelectBy::Tab}) {
            AppClient->CompanyName.clear();
            onModal<TFRM_AccountMsg>([how](TFRM_AccountMsg* d) { d->SelectAccount(how); });
            QVERIFY(RunChooseAccountSet());
            QCOMPARE(AppClient->CompanyName, QStringLiteral("示范公司"));
        }
        QCOMPARE(AppClient->CompanyPhone, QStringLiteral("021-555"));
        QCOMPARE(AppClient->CompanyAddress, QStringLiteral("上海路1号"));
    }

    // ---- Account-set creation from the initial script, and the name checks
    void createAccountSet() {
        if (AppClient->CorpIdx <= 0) QFAIL("no company logged in: the company log-in above failed");
        const AccountSetFields before = AccountSetFields::capture(*AppClient);
        TFRM_AccountInfo dlg;
        dlg.edtAccountName->setText(QStringLiteral("测试 帐套"));
        QCOMPARE(dlg.edtDatabaseName->text(), QStringLiteral("cszt"));
        dlg.edtDatabaseName->setText(QStringLiteral("typedbyhand"));
        dlg.Create();
        QVERIFY2(dlg.Created, qPrintable(shownTexts().join(" | ")));
        // The blank in the name proposed the database name anew.
        QCOMPARE(dlg.edtAccountName->text(), QStringLiteral("测试帐套"));
        QCOMPARE(dlg.edtDatabaseName->text(), QStringLiteral("cszt"));
        QCOMPARE(dlg.pb1->value(), dlg.pb1->maximum());
        QString stored;
        settings::ReadRegStrDef(settings::kServerKey, QStringLiteral("DataBaseName"), QString(), stored);
        QCOMPARE(stored, QStringLiteral("quorvels_cszt"));
        QCOMPARE(AccountSetFields::capture(*AppClient), before);
        QVERIFY(QFile::exists(QDir(server_.dataDir()).filePath(QStringLiteral("Quorvel_cszt.db"))) ||
                !QDir(server_.dataDir()).entryList({QStringLiteral("*cszt*")}).isEmpty());

        // The same name again.
        mb::script::clearShown();
        TFRM_AccountInfo again;
        again.edtAccountName->setText(QStringLiteral("测试帐套"));
        again.Create();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("系统中已存在该帐套名称!")});
        QCOMPARE(mb::script::last().caption, QStringLiteral("帐套"));
        QVERIFY(!again.Created);

        // An empty database name.
        mb::script::clearShown();
        TFRM_AccountInfo noDb;
        noDb.edtAccountName->setText(QStringLiteral("另一个"));
        noDb.edtDatabaseName->clear();
        noDb.Create();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("数据库名称不能为空。")});

        // A database name of one of the company's sets: said once, in the window's own words.
        mb::script::clearShown();
        TFRM_AccountInfo sameDb;
        sameDb.edtAccountName->setText(QStringLiteral("另一个"));
        sameDb.edtDatabaseName->setText(QStringLiteral("cszt"));
        sameDb.Create();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("数据库名已经存在。")});
        QCOMPARE(mb::script::last().caption, QStringLiteral("帐套"));
        QVERIFY(!sameDb.Created);
        QCOMPARE(AccountSetFields::capture(*AppClient), before);
    }

    // A set named with what a database name may not hold is created under the name proposed for it.
    void createSetOfABracketedName() {
        if (AppClient->CorpIdx <= 0) QFAIL("no company logged in: the company log-in above failed");
        TFRM_AccountInfo dlg;
        dlg.edtAccountName->setText(QStringLiteral("华东(一)"));
        QCOMPARE(dlg.edtDatabaseName->text(), QStringLiteral("hdy"));
        dlg.Create();
        QVERIFY2(dlg.Created, qPrintable(shownTexts().join(" | ")));
        QVERIFY(QFile::exists(QDir(server_.dataDir()).filePath(QStringLiteral("Quorvel_hdy.db"))));
    }

    // A failing batch ends the creation: its SQL is shown, nothing is registered, the state stays.
    void failingBatchStopsCreation() {
        if (AppClient->CorpIdx <= 0) QFAIL("no company logged in: the company log-in above failed");
        QTemporaryFile script;
        QVERIFY(script.open());
        script.write("create table T1 (X int)\nGO\nthis is not sql\nGO\ncreate table T2 (X int)\nGO\n");
        script.flush();
        const AccountSetFields before = AccountSetFields::capture(*AppClient);
        TFRM_AccountInfo dlg;
        dlg.ScriptPath = script.fileName();
        dlg.edtAccountName->setText(QStringLiteral("坏脚本"));
        dlg.Create();
        QVERIFY(!dlg.Created);
        const QStringList texts = shownTexts();
        QVERIFY2(texts.size() >= 2, qPrintable(texts.join(" | ")));
        QVERIFY(texts.at(texts.size() - 2).startsWith(QStringLiteral("::")));
        QCOMPARE(texts.last(), QStringLiteral("this is not sql"));
        QVERIFY(dlg.pb1->value() < dlg.pb1->maximum());
        QCOMPARE(AccountSetFields::capture(*AppClient), before);
        Variant list(int32_t(1));
        bool ok = false;
        OleCheck(AppClientIntf->QDataByInt(0, 1, list, QStringLiteral("QUSERGetAct"), ok));
        QVERIFY(ok && list.packet());
        const int f = list.packet()->fieldIndex(QStringLiteral("ACTNAME"));
        for (const VariantList& row : list.packet()->rows) QVERIFY(row[size_t(f)].toString() != QStringLiteral("坏脚本"));
        const QDir data(server_.dataDir());
        QVERIFY(data.entryList({QStringLiteral("*hjb*")}).isEmpty());  // no half-made database stays

        // A script that cannot be read: its error, and no empty database on the server.
        mb::script::clearShown();
        TFRM_AccountInfo noScript;
        noScript.ScriptPath = data.filePath(QStringLiteral("no-such-script.sql"));
        noScript.edtAccountName->setText(QStringLiteral("无脚本"));
        noScript.Create();
        QVERIFY(!noScript.Created);
        QCOMPARE(mb::script::count(), 1);
        QVERIFY(mb::script::last().text.contains(QStringLiteral("no-such-script.sql")));
        QVERIFY(data.entryList({QStringLiteral("*wjb*")}).isEmpty());
        QCOMPARE(AccountSetFields::capture(*AppClient), before);
    }

    // ---- Deletion: the administrator password is checked by the server, the set is backed up first.
    void deleteAccountSet() {
        if (AppClient->CorpIdx <= 0) QFAIL("no company logged in: the company log-in above failed");
        TFRM_AccountMsg dlg;
        QVERIFY2(dlg.ReloadAccounts(), qPrintable(shownTexts().join(" | ")));
        if (!dlg.cdsAccount.locate(QStringLiteral("ACTNAME"), Variant(QStringLiteral("测试帐套"))))
            QFAIL("the account set createAccountSet made is not listed");
        const int idx = dlg.cdsAccount.value(QStringLiteral("IDX")).toInt();
        const int rows = dlg.cdsAccount.recordCount();
        const int chosen = AppClient->AccountIdx;

        // A wrong administrator password (checked on the server) refuses.
        dlg.ConfirmAdmin = [](int accountIdx) { return ServerCheckAdminPassword(accountIdx, MD5Text(QStringLiteral("x"), false)); };
        dlg.DeleteAccount();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("密码错误，不能删帐套！")});
        QCOMPARE(dlg.cdsAccount.recordCount(), rows);

        // A backup that fails (a file where the company's backup folder goes) stops the deletion before it
        // is asked for: nothing is deleted, and the chooser says so.
        dlg.ConfirmAdmin = [](int accountIdx) { return ServerCheckAdminPassword(accountIdx, QString()); };
        const QString folder = server_.dataDir() + QStringLiteral("/backup/demo"), aside = folder + QStringLiteral(".aside");
        const bool hadFolder = QFileInfo(folder).isDir();
        QVERIFY(!hadFolder || QDir().rename(folder, aside));
        QVERIFY(QDir().mkpath(server_.dataDir() + QStringLiteral("/backup")));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        mb::script::clearShown();
        mb::script::queue(mb::Yes);
        dlg.DeleteAccount();
        const QStringList refused = shownTexts();
        QVERIFY(blocker.remove());
        QVERIFY(!hadFolder || QDir().rename(aside, folder));
        QVERIFY2(refused.size() == 4, qPrintable(refused.join(" | ")));
        QCOMPARE(refused.at(0), QStringLiteral("确信要删除帐套\"测试帐套\"吗？"));
        QVERIFY2(refused.at(1).contains(QStringLiteral("备份")), qPrintable(refused.at(1)));  // the server's reason
        QCOMPARE(refused.mid(2), (QStringList{QStringLiteral("数据库备份失败!"), QStringLiteral("删除帐套失败！")}));
        QVERIFY(dlg.ReloadAccounts());
        QVERIFY(dlg.cdsAccount.locate(QStringLiteral("IDX"), Variant(int32_t(idx))));
        QCOMPARE(dlg.cdsAccount.recordCount(), rows);

        // The right one (empty): question, backup, deletion, reload.
        mb::script::clearShown();
        dlg.cdsAccount.locate(QStringLiteral("IDX"), Variant(int32_t(idx)));
        mb::script::queue(mb::Yes);
        dlg.DeleteAccount();
        const QStringList texts = shownTexts();
        QVERIFY2(texts.size() >= 2, qPrintable(texts.join(" | ")));
        QCOMPARE(texts.at(0), QStringLiteral("确信要删除帐套\"测试帐套\"吗？"));
        QCOMPARE(texts.at(1), QStringLiteral("数据库备份成功!"));
        QCOMPARE(texts.size(), 2);
        QCOMPARE(dlg.cdsAccount.recordCount(), rows - 1);
        QVERIFY(!dlg.cdsAccount.locate(QStringLiteral("IDX"), Variant(int32_t(idx))));
        const QString backup = BackupFileName(QStringLiteral("测试帐套"), QDate::currentDate());
        QVERIFY(!QDir(server_.dataDir()).entryList({QStringLiteral("*")}, QDir::Dirs | QDir::Files).isEmpty());
        bool found = false;
        QDirIterator it(server_.dataDir(), QDirIterator::Subdirectories);
        while (it.hasNext())
            if (it.next().contains(backup)) found = true;
        QVERIFY2(found, qPrintable(backup));
        QCOMPARE(AppClient->AccountIdx, chosen);

        // A second deletion needs a new confirmation.
        Variant delta, param;
        bool ok = true;
        OleCheck(AppClientIntf->UDeltaData(chosen, AppClient->UserName, delta, ok, param, QStringLiteral("UACNTDELETEACCOUNT")));
        QVERIFY(!ok);
    }

    // ---- Reconnection window: last, it stops the server.
    void reconnectWindow() {
        server_.stop();
        TFrmReConn down;
        down.tmr1->setInterval(30);
        down.exec();
        QVERIFY(!down.ReconnectOk);
        QCOMPARE(down.TryCount, TFrmReConn::kMaxTries);
        QCOMPARE(down.pb1->value(), TFrmReConn::kMaxTries);

        settings::SetPortCode(QStringLiteral("0"));
        QVERIFY(server_.start());
        TFrmReConn up;
        up.tmr1->setInterval(30);
        up.exec();
        QVERIFY(up.ReconnectOk);
        QCOMPARE(up.TryCount, 1);  // found at the first tick
        QString port;
        settings::ReadRegStrDef(settings::kClientKey, QStringLiteral("PortCode"), QString(), port);
        QCOMPARE(port, QStringLiteral("211"));

        // "退出" gives up at once.
        TFrmReConn quit;
        QTimer::singleShot(0, &quit, [&] { quit.ExitClicked(); });
        quit.exec();
        QVERIFY(!quit.ReconnectOk);
        QCOMPARE(quit.TryCount, 0);
    }

    // ---- The start-up for real: company, start-up check, account set, user; without a main window
    // it ends cleanly after the user log-in.
    void startUpRuns() {
        if (!server_.running()) QFAIL("the server is not running");
        delete AppClient;
        ReleaseQueryConnection();
        InstallLoginHooks();
        int steps = 0;
        onModal<TFRM_CloudLogin>([&](TFRM_CloudLogin* w) {
            ++steps;
            w->RzEdit_User->setText(QStringLiteral("demo"));
            w->RzEdit_Pass->setText(QStringLiteral("demo"));
            w->RzEdit_Info->setText(w->CaptchaCode);
            w->LoginClicked();
            if (!w->LoginOk) w->CloseClicked();
        });
        onModal<TFRM_AccountMsg>([&](TFRM_AccountMsg* d) {
            ++steps;
            d->SelectAccount(TFRM_AccountMsg::SelectBy::Enter);
        });
        int user = 0;
        onModal<TFormLogin>([&](TFormLogin* w) {
            ++steps;
            w->UserCMB->setEditText(QStringLiteral("admin"));
            w->edtPassword->clear();
            w->ConfirmLogin();
            user = AppClient->UserIdx;
            if (!w->LoggedIn) w->reject();
        });
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        QCOMPARE(RunClient(*app), 0);
        QCOMPARE(steps, 3);
        QCOMPARE(user, 1);
        QVERIFY(AppClient == nullptr);  // freed at the end
        StartingUp = false;
    }
};

QTEST_MAIN(TestLoginLive)
#include "tst_live.moc"
