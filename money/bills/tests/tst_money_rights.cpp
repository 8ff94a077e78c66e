// The money bills' rows of the operator rights window against a live server: each row grants the bill
// it names. The administrator ticks 查看 in the row 收款单 for a clerk who holds no right on the money
// bills; the clerk, on his own session, then opens the receipt window, and the expense, other income
// and payment windows refuse him.
#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "DemoFiles.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "bills/MoneyBillForm.h"
#include "users/UserWindows.h"

#include <QPushButton>
#include <QTest>

using namespace belq;
namespace mb = belq::msgbox;

class MoneyRightsTest : public test::LiveClientTest {
    Q_OBJECT
    int clerk_ = 0;

    void fixture() override {
        AppClient->BooksOpened = true;
        test::DemoFiles files(server_.dataDir());
        clerk_ = int(files.newUser(QStringLiteral("m01"), QStringLiteral("出纳乙"), true, true));
        // No right on any money bill yet.
        files.grantRights(clerk_, {{17, 0}, {18, 0}, {19, 0}, {20, 0}});
    }

private slots:
    void receiptRowGrantsTheReceipt() {
        QVERIFY(clerk_ > 1);
        std::unique_ptr<IFormInformation> form(admin::ShowOpraPurview(clerk_));
        auto* w = dynamic_cast<admin::TFRM_OpraPurview*>(form.get());
        QVERIFY(w);
        QCOMPARE(w->CurrentOperator(), clerk_);
        w->resize(1000, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        // The module 资金管理 lists the money bills under their own names, in their objects' order.
        QVERIFY(w->cdsType.locate(QStringLiteral("OBJECTTYPENAME"), Variant(QStringLiteral("资金管理"))));
        w->grdType->setCurrentIndex(w->grdType->model()->index(w->cdsType.recNo() - 1, 0));
        DataSetModel* rows = w->rightsModel;
        const int moduleColumn = rows->columnOfField(QStringLiteral("MODULE"));
        QStringList names;
        for (int r = 0; r < rows->rowCount(); ++r) names << rows->index(r, moduleColumn).data().toString();
        QCOMPARE(names.mid(0, 4), (QStringList{QStringLiteral("费用开支"), QStringLiteral("其它收入"), QStringLiteral("收款单"), QStringLiteral("付款单")}));

        // 查看 ticked with the mouse in the row 收款单, then 保存.
        const QModelIndex look = rows->index(int(names.indexOf(QStringLiteral("收款单"))), rows->columnOfField(QStringLiteral("Look")));
        w->MYC_DBGridEh2->setCurrentIndex(look);
        QTest::mouseClick(w->MYC_DBGridEh2->viewport(), Qt::LeftButton, {}, w->MYC_DBGridEh2->visualRect(look).center());
        QCOMPARE(look.data().toString(), QStringLiteral("√"));
        QPushButton* save = nullptr;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("保存")) save = b;
        QVERIFY(save);
        mb::script::clearShown();
        save->click();
        QCOMPARE(mb::script::last().text, QStringLiteral("保存成功!"));
        // Stored on the receipt's object.
        QCOMPARE(test::scalar(QStringLiteral("SELECT PURVIEWIDX FROM STM_OPRATORPURVIEW WHERE OPRATORIDX = %1 AND OBJECTIDX = 19").arg(clerk_)), 1.0);
        QCOMPARE(test::scalar(QStringLiteral("SELECT PURVIEWIDX FROM STM_OPRATORPURVIEW WHERE OPRATORIDX = %1 AND OBJECTIDX = 17").arg(clerk_)), 0.0);
        form.reset();

        // The clerk on his own session: the receipt opens, the other money bills refuse him under
        // their own captions.
        test::bindSession(*AppClient->Connection, 1, 1, clerk_);
        AppClient->UserIdx = clerk_;
        mb::script::clearShown();
        std::unique_ptr<money::TMoneyBillForm> receipt(money::ShowMoneyBill(19, false, -1));
        QVERIFY2(receipt, qPrintable(mb::script::last().text));
        QCOMPARE(mb::script::count(), 0);
        const struct {
            int type;
            const char* caption;
        } refused[] = {{17, "费用开支单"}, {18, "其它收入单"}, {20, "付款单"}};
        for (const auto& r : refused) {
            mb::script::clearShown();
            std::unique_ptr<money::TMoneyBillForm> other(money::ShowMoneyBill(r.type, false, -1));
            QVERIFY2(!other, r.caption);
            QCOMPARE(mb::script::last().text, QStringLiteral("您没有查看该单据的权限！"));
            QCOMPARE(mb::script::last().caption, QString::fromUtf8(r.caption));
        }
        test::bindSession(*AppClient->Connection);
        AppClient->UserIdx = 1;
    }
};

QTEST_MAIN(MoneyRightsTest)
#include "tst_money_rights.moc"
