// The running client against a real AppServer: the company, account-set and user log-ins, then the
// main window's eight warehouse menu entries and "库存初始化" open their bills in the work area, each on
// a new bill with a proposed number of its prefix.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "bills/WarehouseBill.h"
#include "bills/WarehouseBillsRegister.h"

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

class TestWarehouseMenu : public QObject {
    Q_OBJECT
    test::LiveAppServer server_{{.testHooks = false, .exportPort = true}};

private slots:
    void initTestCase() {
        if (!test::LiveAppServer::built()) QSKIP("AppServer is not built");
        QVERIFY2(server_.start(), qPrintable(server_.errorString()));
    }

    void cleanupTestCase() { server_.stop(); }

    void menusReachTheBills() {
        warehouse::registerWarehouseBills();

        QStringList seen, boxes;
        QMap<QString, QString> numbers;
        const int rc = test::RunLoginRoad([&](TMainForm* main) {
            const QString dir = qEnvironmentVariable("BELQ_WAREHOUSE_SCREENSHOT");
            for (const char* act : {"act401", "act402", "act403", "act404", "act405", "act406", "act407", "act408", "N181Click"}) {
                main->action(QString::fromLatin1(act))->trigger();
                for (QWidget* t : QApplication::allWidgets()) {
                    auto* bill = qobject_cast<warehouse::TWarehouseBillForm*>(t);
                    if (bill && bill->isVisible()) numbers.insert(bill->windowTitle(), bill->edtBillNumber->text());
                }
                if (!dir.isEmpty())
                    main->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(act) + QStringLiteral(".png"));
            }
        }, &seen, &boxes);
        qInfo() << "dialogs" << seen << "boxes" << boxes << "bills" << numbers;
        QCOMPARE(rc, 0);
        QVERIFY(seen.contains(QStringLiteral("user")));
        QCOMPARE(numbers.size(), int(warehouse::WarehouseBillSpecs().size()));
        for (const warehouse::WarehouseBillSpec& s : warehouse::WarehouseBillSpecs())
            QVERIFY2(numbers.value(s.kind.caption).startsWith(s.kind.prefix), qPrintable(s.kind.caption));
    }
};

QTEST_MAIN(TestWarehouseMenu)
#include "tst_warehouse_menu.moc"
