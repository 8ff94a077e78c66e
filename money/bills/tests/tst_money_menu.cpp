// The running client reaches the eleven money bills from the main window's menu "资金管理": log-in to
// the demo company as the super user, then each menu entry opens its bill hosted in the work area, on
// a new bill with a proposed number of its prefix.
//
// BELQ_MONEY_SCREENSHOT=<folder> also saves a picture of each window.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "MoneyRegister.h"
#include "MsgBox.h"
#include "bills/MoneyBillForm.h"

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

class TestMoneyMenu : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void menusReachTheMoneyBills() {
        money::Register();

        QStringList seen, boxes;
        QMap<QString, QString> numbers;
        const int rc = test::VisitFromMenu<money::TMoneyBillForm>(
            {"act602", "act603", "act604", "act605", "act606", "act738", "act739", "act740", "act741", "act742", "act743"}, "BELQ_MONEY_SCREENSHOT",
            [&](money::TMoneyBillForm* bill) { numbers.insert(QString::fromLatin1(bill->kind().prefix), bill->lblNumber->text()); }, &seen, &boxes);
        qInfo() << "dialogs" << seen << "boxes" << boxes << "bills" << numbers;
        QCOMPARE(rc, 0);
        QVERIFY(seen.contains(QStringLiteral("user")));
        int n = 0;
        const money::MoneyBillKind* kinds = money::moneyBillKinds(&n);
        QCOMPARE(n, 11);
        for (int i = 0; i < n; ++i) {
            const QString prefix = QString::fromLatin1(kinds[i].prefix);
            QVERIFY2(numbers.value(prefix).startsWith(prefix), qPrintable(prefix + QStringLiteral(": ") + numbers.value(prefix)));
        }
    }
};

QTEST_MAIN(TestMoneyMenu)
#include "tst_money_menu.moc"
