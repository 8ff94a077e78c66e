// The system windows against a real AppServer, driven the way their buttons drive them: the password
// change checked by the server against the old password, the switches saved only with a pending edit,
// the SQL executor logged, clearing refused to anyone but the super user and done after a backup, and a
// backup restored over a changed account set.
#include "Screenshots.h"
#include "SystemWindows.h"

#include "AccountChooser.h"
#include "ClientLook.h"
#include "ConfigPassword.h"
#include "LiveClientTest.h"
#include "MD5Text.h"
#include "ModalSteps.h"
#include "MsgBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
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
};

QTEST_MAIN(SystemClientTest)
#include "tst_system_client.moc"
