// The running client reaches the partner list, the employees and the company print data from the
// main window's menu: log-in to the demo company as the super user, then the menu entries, each
// window hosted in the work area with the demo rows.
//
// BELQ_PARTNERS_SCREENSHOT=<folder> also saves a picture of each window.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "TradingRegister.h"
#include "bills/SaleBill.h"
#include "bills/StockBill.h"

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

// The running client against a real AppServer: the company, account-set and user log-ins, then the
// menu entries "采购开单" and "销售开单" open their bills in the main window, each on a new bill with
// a proposed number of its prefix.
class TestBillsMenu : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void menusReachTheBills() {
        trading::registerBills();
        trading::registerOrders();

        QStringList seen, boxes;
        QMap<QString, QString> numbers;
        const int rc = test::VisitFromMenu<goodsbill::TGoodsBillForm>(
            {"act302", "act502", "act301", "act303", "act501", "act503"}, "BELQ_BILLS_SCREENSHOT",
            [&](goodsbill::TGoodsBillForm* bill) { numbers.insert(bill->windowTitle(), bill->edtBillNumber->text()); }, &seen, &boxes);
        qInfo() << "dialogs" << seen << "boxes" << boxes << "bills" << numbers;
        QCOMPARE(rc, 0);
        QVERIFY(seen.contains(QStringLiteral("user")));
        QVERIFY2(numbers.value(QStringLiteral("采购开单")).startsWith(QStringLiteral("CGKD")), "purchase bill with its number");
        QVERIFY2(numbers.value(QStringLiteral("销售开单")).startsWith(QStringLiteral("XSKD")), "sales bill with its number");
        // Orders and returns from their menu entries.
        QVERIFY2(numbers.value(QStringLiteral("采购订单")).startsWith(QStringLiteral("CGDD")), "purchase order with its number");
        QVERIFY2(numbers.value(QStringLiteral("采购退货")).startsWith(QStringLiteral("CGTH")), "purchase return with its number");
        QVERIFY2(numbers.value(QStringLiteral("销售订单")).startsWith(QStringLiteral("XSDD")), "sales order with its number");
        QVERIFY2(numbers.value(QStringLiteral("销售退货")).startsWith(QStringLiteral("XSTH")), "sales return with its number");
    }
};

QTEST_MAIN(TestBillsMenu)
#include "tst_bills_menu.moc"
