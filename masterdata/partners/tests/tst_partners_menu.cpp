// The running client reaches the partner list, the employees and the company print data from the
// main window's menu: log-in to the demo company as the super user, then the menu entries, each
// window hosted in the work area with the demo rows.
//
// BELQ_PARTNERS_SCREENSHOT=<folder> also saves a picture of each window.
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FrmSxjg.h"
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "MasterdataRegister.h"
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

class TestPartnersMenu : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void menusReachTheWindows() {
        masterdata::registerPartners();
        // Maps each window's object name to its grid row count. -1 means no visible widget had
        // that name, -2 means the grid or its model was not found, and 0 is recorded for a window
        // that has no grid to count.
        QMap<QString, int> rows;

        QStringList seen, boxes;
        QString account;
        const int rc = test::RunLoginRoad(
            [&](TMainForm* main) {
                account = main->MQSTATU()->text();
                // The callback may run more than once. Every pass of the loop inserts one entry,
                // so after the first walk the map is non-empty and later calls skip the menu.
                if (rows.isEmpty()) {
                    const QString dir = qEnvironmentVariable("BELQ_PARTNERS_SCREENSHOT");
                    // Each tuple holds the action name, the window's object name and the grid's
                    // object name. An empty grid name marks a window without a grid.
                    for (const auto& [act, name, gridName] : {std::tuple{"act116", "FRM_TRADUNIT", "dbgrdMain"},
                                                              {"act125", "FRM_EMPLOYMANAGE", "dbgrdEmploy"},
                                                              {"act901", "Frm_CorpSetting", ""}}) {
                        main->action(QString::fromLatin1(act))->trigger();
                        QWidget* window = nullptr;
                        // Scans every application widget. If several visible widgets share the
                        // name, the last one found wins.
                        for (QWidget* t : QApplication::allWidgets())
                            if (t->objectName() == QLatin1String(name) && t->isVisible()) window = t;
                        if (!window) {
                            rows.insert(QString::fromLatin1(name), -1);
                            continue;
                        }
                        int count = 0;
                        if (*gridName) {
                            auto* grid = window->findChild<QAbstractItemView*>(QString::fromLatin1(gridName));
                            count = grid && grid->model() ? grid->model()->rowCount() : -2;
                        }
                        rows.insert(QString::fromLatin1(name), count);
                        // Grabs the whole main window, so the picture shows the hosted window
                        // inside the work area.
                        if (!dir.isEmpty()) main->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
                    }
                }
            },
            &seen, &boxes);
        test::checkReachedMainWindow(rc, seen, boxes, account);
        // Stops here after a failed login check, because QMap::value would return 0 for missing
        // keys and make the last check pass falsely.
        if (QTest::currentTestFailed()) return;
        qInfo() << "windows" << rows;
        QVERIFY2(rows.value(QStringLiteral("FRM_TRADUNIT")) >= 15, "partner list with the demo partners");
        QVERIFY2(rows.value(QStringLiteral("FRM_EMPLOYMANAGE")) >= 5, "employees with the demo staff");
        // Expects 0, meaning the settings window was found and visible.
        QCOMPARE(rows.value(QStringLiteral("Frm_CorpSetting")), 0);
    }
};

QTEST_MAIN(TestPartnersMenu)
#include "tst_partners_menu.moc"
