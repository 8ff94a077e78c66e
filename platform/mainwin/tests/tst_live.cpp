// The client's road to the main window against a real AppServer with its demo data: the company
// log-in ("demo"/"demo"), the account-set chooser, the user log-in (the super user, empty
// password), the start-up notices, then the main window with the demo account set.
//
// BELQ_MAINWIN_SCREENSHOT=<file.png> also saves a picture of the main window.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "MsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::mainwin;

class TestMainWindowLive : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void reachesTheMainWindow() {
        QStringList seen, boxes;
        QString account, user;
        bool grabbed = false;
        const int rc = test::RunLoginRoad(
            [&](TMainForm* main) {
                account = main->MQSTATU()->text();
                user = main->fsOperationAction()->text();
                const QString file = qEnvironmentVariable("BELQ_MAINWIN_SCREENSHOT");
                if (!file.isEmpty() && !grabbed) grabbed = main->grab().save(file);
            },
            &seen, &boxes);
        test::checkReachedMainWindow(rc, seen, boxes, account);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(user.startsWith(QStringLiteral("当前制单人：")), qPrintable(user));
        qInfo() << account << user;
    }
};

QTEST_MAIN(TestMainWindowLive)
#include "tst_live.moc"
