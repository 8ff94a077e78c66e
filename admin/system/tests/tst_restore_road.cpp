// A restore ends every log-in to the account set, and the running client says so and goes back to the
// log-in, against a real AppServer: another session restores a backup under the client's feet (its next
// call is told, the windows close, the account set and user are chosen again, and calls work again);
// then the client restores one itself from the list of stored backups that 数据恢复 offers.
//
// BELQ_RESTORE_SCREENSHOT=<file.png> saves a picture of the restore window with its list (under Xvfb the
// screen taken with ImageMagick's import).
#include "AdminRegister.h"
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "ServerSession.h"
#include "Wire.h"
#include "system/SystemWindows.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTableWidget>

using namespace belq;
using namespace belq::mainwin;
namespace mb = belq::msgbox::script;

namespace {

// Answers the account-set chooser and the user log-in while the client goes back to the log-in: the
// road's own driver does not run while its step is running.
class LoginAnswerer {
public:
    LoginAnswerer() {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                if (auto* chooser = qobject_cast<TFRM_AccountMsg*>(w)) {
                    ++chooserSeen;
                    QMetaObject::invokeMethod(
                        chooser, [chooser] { emit chooser->btnSelect->clicked(); }, Qt::QueuedConnection);
                } else if (auto* login = qobject_cast<TFormLogin*>(w)) {
                    ++loginSeen;
                    login->UserCMB->setEditText(QStringLiteral("admin"));
                    login->edtPassword->clear();
                    QMetaObject::invokeMethod(
                        login, [login] { emit login->btnOk->clicked(); }, Qt::QueuedConnection);
                }
            }
        });
        timer_.start();
    }
    int chooserSeen = 0, loginSeen = 0;

private:
    QTimer timer_;
};

QStringList boxTexts() {
    QStringList out;
    for (const msgbox::ShownBox& b : mb::shown()) out << b.text;
    return out;
}

// Whether a read of the account set goes through.
bool readWorks() {
    Variant data;
    bool ok = false;
    return AppClient->QDataByInt(AppClient->AccountIdx, AppClient->UserIdx, data, QStringLiteral("QBSCEGetStorInfByUsr"), ok) == kSOk && ok;
}

// The windows the client has open (hosted or on their own).
int hostedWindows(TMainForm*) { return AppClient->OpenFormNames.count(); }

}  // namespace

class RestoreRoadTest : public test::LiveServerTest {
    Q_OBJECT
public:
    RestoreRoadTest() : LiveServerTest({.testHooks = true, .exportPort = true}) {}

private slots:
    void restoreReturnsToTheLogin() {
        admin::Register();
        bool stepsRan = false;
        const int rc = test::RunLoginRoad([&](TMainForm* main) {
            stepsRan = true;
            mb::begin();
            admin::AdminPasswordConfirmation() = [] { return ServerCheckAdminPassword(AppClient->AccountIdx, QString()); };
            // A backup to go back to, made through the backup window (stored as the account set's name
            // followed by the typed name).
            {
                admin::TFRM_DataBackUp b;
                b.edtBackUp->setText(QStringLiteral("road"));
                QVERIFY(b.BackUpClicked());
            }
            const QString backupName = AppClient->AccountName + QStringLiteral("road");

            // Another administrator restores it while this client has a window open.
            main->action(QStringLiteral("act909"))->trigger();  // 数据备份
            QCOMPARE(hostedWindows(main), 1);
            {
                test::Client other(server_.port());
                other.bind();
                VariantList r = test::call(other.main, "QDataByInt",
                                           {Variant(int32_t(1)), Variant(int32_t(0)), Variant(QString()), Variant("QUSERGetAdminPass"), Variant(false)});
                QVERIFY(r[2] == Variant(true));
                r = test::call(other.main, "UDeltaData",
                               {Variant(int32_t(1)), Variant("admin"), Variant(backupName), Variant(false), Variant(), Variant("UUSERUpdateReBackUp")});
                QVERIFY2(r[3].toBool(), qPrintable(r[4].toString()));
            }
            const QString ended = QString::fromUtf8(wire::kLoginEndedByRestore);
            {
                LoginAnswerer answer;
                mb::clearShown();
                QVERIFY(!readWorks());
                QCOMPARE(boxTexts(), QStringList{ended});  // said once, nothing else
                QTRY_VERIFY_WITH_TIMEOUT(answer.loginSeen > 0 && !AppClient->LoginEnded, 30000);
                QCOMPARE(boxTexts(), QStringList{ended});
                QCOMPARE(answer.chooserSeen > 0, true);
            }
            QCOMPARE(hostedWindows(main), 0);
            QVERIFY(readWorks());
            QVERIFY(main->MQSTATU()->text().startsWith(QStringLiteral("当前使用账套： ")));

            // The restore window lists the stored backups; one picked is restored, and this client goes
            // back to the log-in too.
            main->action(QStringLiteral("act910"))->trigger();  // 数据恢复
            auto* w = main->findChild<admin::TFRM_ReBackUp*>();
            QVERIFY(w);
            QStringList listed;
            for (int r = 0; r < w->lstBackUps->rowCount(); ++r) listed << w->lstBackUps->item(r, 0)->text();
            QVERIFY2(listed.contains(backupName), qPrintable(listed.join(QLatin1Char(','))));
            w->lstBackUps->setCurrentCell(int(listed.indexOf(backupName)), 0);
            QCOMPARE(w->edtReBackUp->text(), backupName);
            const QString file = qEnvironmentVariable("BELQ_RESTORE_SCREENSHOT");
            if (!file.isEmpty()) {
                // On a real display (Xvfb) the screen as it is, else the main window drawn offscreen.
                QTest::qWaitForWindowExposed(main);
                QCoreApplication::processEvents();
                if (QGuiApplication::platformName() != QLatin1String("xcb") ||
                    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}) != 0)
                    main->grab().save(file);
            }
            {
                LoginAnswerer answer;
                mb::clearShown();
                QVERIFY(w->RestoreClicked());
                QCOMPARE(boxTexts(), (QStringList{QStringLiteral("数据库恢复成功!"), ended}));
                QTRY_VERIFY_WITH_TIMEOUT(answer.loginSeen > 0 && !AppClient->LoginEnded, 30000);
            }
            QCOMPARE(hostedWindows(main), 0);
            QVERIFY(readWorks());
            mb::end();
        });
        QVERIFY(stepsRan);
        QCOMPARE(rc, 0);
    }
};

QTEST_MAIN(RestoreRoadTest)
#include "tst_restore_road.moc"
