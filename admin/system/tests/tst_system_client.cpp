// The system windows against a real AppServer, driven the way their buttons drive them: the password
// change checked by the server against the old password, the switches saved only with a pending edit,
// the SQL executor logged, clearing refused to anyone but the super user and done after a backup, a
// backup name that exists asked about before it is replaced, a backup restored over a changed
// account set, and a set named with brackets and a blank backed up and restored through the two windows.
#include "Screenshots.h"
#include "SystemWindows.h"

#include "AccountChooser.h"
#include "ClientLook.h"
#include "ConfigPassword.h"
#include "DemoFiles.h"
#include "LiveClientTest.h"
#include "MD5Text.h"
#include "ModalSteps.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "store/Accounts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>

using namespace belq;
using namespace belq::admin;

namespace {

using belq::test::shot;
}  // namespace
namespace mb = belq::msgbox::script;

using test::demoFixture;
using test::demoScalarText;

class SystemClientTest : public test::LiveClientTest {
    Q_OBJECT

    void fixture() override {
        AppClient->AccountName = QStringLiteral("acct");
        AdminPasswordConfirmation() = [] { return ServerCheckAdminPassword(AppClient->AccountIdx, QString()); };
    }

private slots:
    // One box under "修改密码" with the warning icon per attempt; a wrong old password wins over a
    // confirmation that differs, and neither changes the password.
    void passwordChange() {
        TFRM_ModifyPass w;
        const struct {
            const char *old, *pw, *again, *text;
            bool ok;
        } cases[] = {{"wrong", "n1", "n2", "原密码填写错误！", false},
                     {"", "n1", "n2", "您输入的密码不一致！", false},
                     {"wrong", "n1", "n1", "原密码填写错误！", false},
                     {"", "n1", "n1", "密码修改成功！", true},
                     {"n1", "", "", "密码修改成功！", true}};
        for (const auto& k : cases) {
            w.OldPass->setText(QString::fromLatin1(k.old));
            w.NewPass->setText(QString::fromLatin1(k.pw));
            w.AgainPass->setText(QString::fromLatin1(k.again));
            mb::clearShown();
            QCOMPARE(w.SaveClicked(), k.ok);
            QCOMPARE(mb::count(), 1);
            QCOMPARE(mb::last().text, QString::fromUtf8(k.text));
            QCOMPARE(mb::last().caption, QStringLiteral("修改密码"));
            QCOMPARE(mb::last().icon, msgbox::Icon::Warning);
        }
        // Back to no password: stored empty, not as the digest of the empty text.
        QCOMPARE(demoScalarText(QStringLiteral("select length(ifnull(PWD, '')) from STM_USR where IDX = 1")), QStringLiteral("0"));
    }

    void switchesNeedAPendingEdit() {
        std::unique_ptr<IFormInformation> form(ShowSysDesc());
        auto* w = dynamic_cast<TFRM_SYSDESC*>(form.get());
        QVERIFY(w);
        ClientDataSet& d = w->cdsDesc;
        d.first();
        const bool was = d.value(QStringLiteral("ISALLOW")).toBool();
        QVERIFY(!w->SaveSwitches());  // nothing changed
        d.edit();
        d.fieldByName(QStringLiteral("ISALLOW")).setValue(Variant(!was));
        QVERIFY(w->SaveSwitches());
        QCOMPARE(demoScalarText(QStringLiteral("select ISALLOW from STM_SYSDESC where IDX = 1")), was ? QStringLiteral("False") : QStringLiteral("True"));
    }

    void sqlExecutorLogs() {
        TSQLExecForm w;
        w.Memo1->setPlainText(QStringLiteral("update DEIM_STM set STMNAM = STMNAM where 1 = 0"));
        w.ExecuteClicked();
        QCOMPARE(w.Memo2->toPlainText(), QStringLiteral("执行完成"));
        mb::clearShown();
        QVERIFY(!w.ExecuteStatement(QStringLiteral("update nowhere set x = 1")));
        QCOMPARE(w.Memo2->toPlainText(), QStringLiteral("执行失败"));
        QCOMPARE(demoScalarText(QStringLiteral("select count(*) from STM_SQLLOG where USERIDX = 1")), QStringLiteral("2"));
    }

    // The guards over SQL refuse in the system's words, the SQL executor's (what its user types) and free
    // SQL's (what the windows compose) alike; only a fault of the executor's statement itself keeps the
    // engine's words, which its user needs.
    void sqlRefusalsInTheSystemsWords() {
        TSQLExecForm w;
        const char* const refused = "拒绝执行：语句中有不允许的操作";
        const char* const rowsOnly = "拒绝执行：SQL执行器只能查询和增删改帐套业务表中的数据";
        const struct {
            bool executor;
            const char* sql;
            const char* shown;
        } cases[] = {{true, "update STM_SQLLOG set SQLTEXT = ''", rowsOnly},
                     {true, "delete from STM_SQLLOG", rowsOnly},
                     {true, "drop table STM_SQLLOG", rowsOnly},
                     {true, "select load_extension('x')", rowsOnly},
                     // each refusal names what it refused, nothing else
                     {true, "select zeroblob(10)", "不允许使用函数 zeroblob，数据未作任何改动"},
                     {true, "drop table STM_SQLLOG", "不允许删除表 STM_SQLLOG"},
                     {false, "select zeroblob(10)", "（使用函数 zeroblob）"},
                     {true, "select 1 + from DEIM_STM", "syntax error"},
                     {true, "update nowhere set x = 1", "no such table: nowhere"},
                     {false, "update stm_idx set idxval = 99999", refused},
                     {false, "select randomblob(8)", refused},
                     {false, "select * from pragma_table_info('STM_USR')", refused},
                     {false, "create table leak (x)", refused}};
        for (const auto& k : cases) {
            mb::clearShown();
            Variant data;
            const bool ok = k.executor ? w.ExecuteStatement(QString::fromUtf8(k.sql)) : QueryAccountSQL(QString::fromUtf8(k.sql), data);
            QVERIFY2(!ok, k.sql);
            QVERIFY2(mb::count() > 0, k.sql);
            const QString text = mb::shown().front().text;
            QVERIFY2(text.contains(QString::fromUtf8(k.shown)), qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(k.sql), text)));
            for (const char* engine : {"not authorized", "prohibited", "interrupted"}) QVERIFY2(!text.contains(QLatin1String(engine)), qPrintable(text));
        }
        w.resize(727, 570);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Memo1->setPlainText(QStringLiteral("update STM_SQLLOG set SQLTEXT = ''"));
        w.ExecuteClicked();
        QCOMPARE(w.Memo2->toPlainText(), QStringLiteral("执行失败"));
        shot(QStringLiteral("sql-executor-refused"));
    }

    void clearing() {
        QVERIFY(demoFixture(QStringLiteral(
            "insert into DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLTYPEIDX, AUDIT, ISCANCLE) values (81, 'XSKD81', 14, 0, 0), (82, 'XSKD82', 14, 1, 0)")));
        TFrm_CleanData w;
        AppClient->UserIdx = 2;
        mb::clearShown();
        QVERIFY(!w.CleanClicked());
        QCOMPARE(mb::last().text, QStringLiteral("只有超级管理员才可执行此操作！"));
        AppClient->UserIdx = 1;
        w.chkDaiChuLi->setChecked(true);  // the pending bill stays
        QVERIFY(w.CleanClicked());
        QCOMPARE(mb::last().text, QStringLiteral("数据已清空！"));
        QCOMPARE(demoScalarText(QStringLiteral("select group_concat(IDX) from DEIM_SALEBILLMTB")), QStringLiteral("81"));
        // Again: the safety backup of the name the first one took goes under the next free name.
        w.chkDaiChuLi->setChecked(false);
        QVERIFY(w.CleanClicked());
        QCOMPARE(mb::last().text, QStringLiteral("数据已清空！"));
        const QString kept = server_.dataDir() + QStringLiteral("/backup/demo/acct%1").arg(AppClient->AccountIdx);
        QVERIFY(QFile::exists(kept + QStringLiteral(".db")));
        QVERIFY(QFile::exists(kept + QStringLiteral("_2.db")));

        // The password the clearing asks for is typed into the password confirmation, in its own words.
        QString caption, label;
        test::onModal([&](QWidget* d) {
            auto* dlg = qobject_cast<TFRM_ConfigPassWord*>(d);
            QVERIFY(dlg);
            caption = dlg->windowTitle();
            label = dlg->lbllabpass->text();
            shot(QStringLiteral("clean-data-password"));
            dlg->Button1->click();
        });
        QVERIFY(!ConfirmAdministrator());
        QCOMPARE(caption, QStringLiteral("密码确认"));
        QCOMPARE(label, QStringLiteral("请输入密码： "));
    }

    // The two daily times: saved, and shown again by a new window.
    void automaticBackupTimes() {
        {
            TFRM_DataBackUp b;
            b.dtpBackUpO->setTime(QTime(8, 15));
            b.dtpBackUpT->setTime(QTime(20, 45, 30));
            mb::clearShown();
            QVERIFY(b.SaveTimesClicked());
            QCOMPARE(mb::last().text, QStringLiteral("保存成功!"));
        }
        TFRM_DataBackUp again;
        again.LoadTimes();
        QCOMPARE(again.dtpBackUpO->time(), QTime(8, 15));
        QCOMPARE(again.dtpBackUpT->time(), QTime(20, 45, 30));
        // Typed digits set a time as the arrows do (each replaces the part the cursor stands in).
        look::InstallClientLook(*qApp);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QApplication::setActiveWindow(&again);
        for (QTimeEdit* t : {again.dtpBackUpO, again.dtpBackUpT}) {
            t->setFocus();
            t->setCurrentSection(QDateTimeEdit::HourSection);
            QTest::keyClicks(t, QStringLiteral("093015"));
            QCOMPARE(t->time(), QTime(9, 30, 15));
        }
        shot(QStringLiteral("backup-times-typed"));
    }

    // A name that exists: the window asks, under its own caption, quoting the name as the other texts do;
    // No keeps the older backup and says nothing more, Yes replaces it. What the server answered the
    // last time (the name) never replaces a backup by itself, nor does the administrator's password
    // confirmed earlier in the session.
    void backupOfANameThatExists() {
        const QString file = server_.dataDir() + QStringLiteral("/backup/demo/accttwice.db");
        // Whether the backup file holds the goods saved between the two (the text of its row).
        const auto goodsIn = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains(QStringLiteral("两次备份之间的货品").toUtf8()) ? QStringLiteral("1")
                                                                                                                      : QStringLiteral("0");
        };
        TFRM_DataBackUp b;
        b.edtBackUp->setText(QStringLiteral("twice"));
        mb::clearShown();
        QVERIFY(b.BackUpClicked());
        QCOMPARE(mb::last().text, QStringLiteral("数据库备份成功!"));
        QCOMPARE(b.Parameter.toString(), QStringLiteral("accttwice"));
        QVERIFY(demoFixture(QStringLiteral("insert into BEIM_GOODS (GOODCODE, GOODNAME) values ('TWICE', '两次备份之间的货品')")));
        const msgbox::ShownBox question{QStringLiteral("数据备份"), QStringLiteral("备份文件“accttwice”已存在，确信要覆盖吗？"), msgbox::Icon::Information,
                                        msgbox::Buttons::YesNo};
        // The administrator's password confirmed in the session (a deletion or clearing given up) changes
        // nothing: the name typed is asked about all the same.
        QVERIFY(ServerCheckAdminPassword(AppClient->AccountIdx, QString()));
        const auto same = [](const msgbox::ShownBox& a, const msgbox::ShownBox& e) {
            return a.caption == e.caption && a.text == e.text && a.icon == e.icon && a.buttons == e.buttons;
        };
        mb::clearShown();
        mb::queue(msgbox::No);
        QVERIFY(!b.BackUpClicked());
        QCOMPARE(mb::count(), 1);
        QVERIFY2(same(mb::last(), question), qPrintable(mb::last().text));
        QCOMPARE(goodsIn(), QStringLiteral("0"));
        mb::clearShown();
        mb::queue(msgbox::Yes);
        QVERIFY(b.BackUpClicked());
        QCOMPARE(mb::count(), 2);
        QVERIFY(same(mb::shown()[0], question));
        QCOMPARE(mb::last().text, QStringLiteral("数据库备份成功!"));
        QCOMPARE(goodsIn(), QStringLiteral("1"));
        QVERIFY(demoFixture(QStringLiteral("delete from BEIM_GOODS where GOODCODE = 'TWICE'")));
        QVERIFY(QFile::remove(file));
    }

    void backupThenRestore() {
        TFRM_DataBackUp b;
        b.edtBackUp->setText(QStringLiteral("  r1 "));
        QVERIFY(b.BackUpClicked());
        QVERIFY(demoFixture(QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM) values (777, 'Z', '后来的仓')")));
        TFRM_ReBackUp r;
        const struct {
            const char* name;
            const char* text;
        } refused[] = {{"", "请选择要还原的数据库文件!"}, {"xMySystem.bak", "请选择其它数据库文件!"}, {"   ", "请输入要恢复的备份!"}};
        for (const auto& k : refused) {
            r.edtReBackUp->setText(QString::fromLatin1(k.name));
            mb::clearShown();
            QVERIFY(!r.RestoreClicked());
            QCOMPARE(mb::last().text, QString::fromUtf8(k.text));
        }
        // The lower-case system name passes the window's check and is refused by the server.
        r.edtReBackUp->setText(QStringLiteral("mysystem.bak"));
        QVERIFY(!r.RestoreClicked());
        r.edtReBackUp->setText(QStringLiteral("acctr1.bak"));
        QVERIFY(r.RestoreClicked());
        QCOMPARE(demoScalarText(QStringLiteral("select count(*) from DEIM_STM where IDX = 777")), QStringLiteral("0"));
    }

    // A set named with brackets and a blank, on the server and in the client: 数据备份 backs it up under
    // the typed name (stored as every backup's name is, and asked about by that name when it exists),
    // 系统恢复 lists the backup with the set's name and restores it.
    void setNamedWithBracketsAndABlank() {
        // The restore before ended this log-in; the client logs in again.
        QTRY_VERIFY_WITH_TIMEOUT(!AppClient->LoginEnded, 10000);
        test::bindDemoSession(*AppClient);
        const QString set = QStringLiteral("华东 (一)"), stored = QStringLiteral("华东__一_w1");
        {
            test::DemoFiles files(server_.dataDir());
            sqlite3_busy_timeout(files.db, 30000);
            sqlite3_busy_timeout(files.sys, 30000);
            files.exec(QStringLiteral("UPDATE DEIM_SYSACT SET ACTNAME = '%1' WHERE IDX = %2").arg(set).arg(AppClient->AccountIdx), files.sys);
            files.exec(QStringLiteral("BEGIN IMMEDIATE"));
            server::writeRegistration(files.sys, AppClient->AccountIdx, files.db);
            files.exec(QStringLiteral("COMMIT"));
        }
        AppClient->AccountName = set;

        TFRM_DataBackUp b;
        b.edtBackUp->setText(QStringLiteral(" w1 "));
        mb::clearShown();
        QVERIFY(b.BackUpClicked());
        QCOMPARE(mb::count(), 1);
        QCOMPARE(mb::last().text, QStringLiteral("数据库备份成功!"));
        QCOMPARE(b.Parameter.toString(), stored);
        mb::clearShown();
        mb::queue(msgbox::No);
        QVERIFY(!b.BackUpClicked());
        QCOMPARE(mb::count(), 1);
        QCOMPARE(mb::last().text, QStringLiteral("备份文件“%1”已存在，确信要覆盖吗？").arg(stored));

        QVERIFY(demoFixture(QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM) values (778, 'Y', '备份后的仓')")));
        TFRM_ReBackUp r;
        r.LoadBackUps();
        int row = -1;
        for (int i = 0; i < r.lstBackUps->rowCount(); ++i)
            if (r.lstBackUps->item(i, 0)->text() == stored) row = i;
        QVERIFY2(row >= 0, "the backup is not listed");
        QCOMPARE(r.lstBackUps->item(row, 1)->text(), set);
        r.lstBackUps->setCurrentCell(row, 0);
        QCOMPARE(r.edtReBackUp->text(), stored);
        r.resize(560, 420);
        r.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r));
        shot(QStringLiteral("restore-set-with-brackets"));
        mb::clearShown();
        QVERIFY(r.RestoreClicked());
        QCOMPARE(mb::shown().front().text, QStringLiteral("数据库恢复成功!"));
        QCOMPARE(demoScalarText(QStringLiteral("select count(*) from DEIM_STM where IDX = 778")), QStringLiteral("0"));
    }
};

QTEST_MAIN(SystemClientTest)
#include "tst_system_client.moc"
