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

class TestWarehouseMenu : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void menusReachTheBills() {
        warehouse::registerWarehouseBills();

        QStringList seen, boxes;
        QMap<QString, QString> numbers;
        const int rc = test::VisitFromMenu<warehouse::TWarehouseBillForm>(
            {"act401", "act402", "act403", "act404", "act405", "act406", "act407", "act408", "N181Click"}, "BELQ_WAREHOUSE_SCREENSHOT",
            [&](warehouse::TWarehouseBillForm* bill) { numbers.insert(bill->windowTitle(), bill->edtBillNumber->text()); }, &seen, &boxes);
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
