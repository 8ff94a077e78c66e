// A server that restarts under a running client (an upgrade, a reboot) no longer knows the client's
// session, against a real AppServer stopped and started again on its port: the client says so in words,
// once, and takes the clerk through the company and user log-in again with the company and the user
// filled in; 重新登陆 does the same; a log-in again given up leaves the calls stopped (the next one asks
// again). A sales bill typed before the restart keeps its lines through all of it and is saved after the
// log-in again, as the database then shows. A restart the heartbeat finds is told the same way, with no
// reconnection window.
#include "BillFixtures.h"
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MsgBox.h"
#include "Openers.h"
#include "RemoteConnection.h"
#include "ServerSession.h"
#include "SmallDialogs.h"
#include "TradingRegister.h"
#include "bills/SaleBill.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace belq;
using namespace belq::mainwin;
namespace mb = belq::msgbox::script;

namespace {

// Answers the company and user log-in windows of a log-in again as the clerk does (demo/demo and the
// code drawn, then the user's empty password), noting what each offered; the first company log-in is
// closed instead when `giveUpFirst` is set. The road's own driver does not run while its step runs.
class LogInAgainAnswerer {
public:
    explicit LogInAgainAnswerer(bool giveUpFirst = false) : giveUp_(giveUpFirst) {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || handled_.contains(w)) continue;
                if (auto* login = qobject_cast<TFRM_CloudLogin*>(w)) {
                    handled_ << w;
                    ++companySeen;
                    companyOffered << login->RzEdit_User->text();
                    if (giveUp_) {
                        giveUp_ = false;
                        QMetaObject::invokeMethod(
                            login, [login] { emit login->img6->clicked(); }, Qt::QueuedConnection);
                        continue;
                    }
                    login->RzEdit_Pass->setText(QStringLiteral("demo"));
                    login->RzEdit_Info->setText(login->CaptchaCode);
                    QMetaObject::invokeMethod(
                        login, [login] { emit login->img9->clicked(); }, Qt::QueuedConnection);
                } else if (auto* user = qobject_cast<TFormLogin*>(w)) {
                    handled_ << w;
                    ++userSeen;
                    userOffered << user->UserCMB->currentText();
                    user->edtPassword->clear();
                    QMetaObject::invokeMethod(
                        user, [user] { emit user->btnOk->clicked(); }, Qt::QueuedConnection);
                } else if (qobject_cast<TFRM_AccountMsg*>(w)) {
                    handled_ << w;
                    ++chooserSeen;
                }
            }
        });
        timer_.start();
    }
    int companySeen = 0, userSeen = 0, chooserSeen = 0;
    QStringList companyOffered, userOffered;

private:
    bool giveUp_;
    QList<QPointer<QWidget>> handled_;
    QTimer timer_;
};

QStringList boxTexts() {
    QStringList out;
    for (const msgbox::ShownBox& b : mb::shown()) out << b.text;
    return out;
}

// No window of the log-in is up any more (the start-up's notices may be).
bool settled() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<TFRM_CloudLogin*>(w) || qobject_cast<TFormLogin*>(w))) return false;
    return true;
}

// The bill's lines that hold goods.
int goodsLines(goodsbill::TGoodsBillForm* bill) {
    int n = 0;
    for (int r = 0; r < bill->CdsDetail.recordCount(); ++r)
        if (bill->CdsDetail.valueAt(r, bill->CdsDetail.fieldIndex(QStringLiteral("GoodID"))).toInt() > 0) ++n;
    return n;
}

// The sales bill's 保存 pressed, the save choice answered "保存".
void pressSave(goodsbill::TGoodsBillForm* bill) {
    QTimer::singleShot(0, [] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFRM_SetDialog*>(t)) d->btnSave->click();
    });
    bill->btnSave->click();
}

// The lines of goods 903 the sales bills of the account set hold, as a session of its own reads them.
double storedQuantity(int port) {
    test::Client c(port);
    c.bind();
    return test::queryScalar(c, QStringLiteral("SELECT coalesce(sum(b.numbill), 0) FROM DEIM_SALEBILLSUB b JOIN DEIM_SALEBILLMTB a ON a.IDX = "
                                               "b.MAINTABLEIDX WHERE b.GoodID = 903 AND a.TRADEUNITIDX = 901"))
        .toDouble();
}

}  // namespace

class ServerRestartTest : public test::LiveServerTest {
    Q_OBJECT
public:
    ServerRestartTest() : LiveServerTest({.testHooks = true, .exportPort = true}) {}

private slots:
    void clerkLogsInAgainAndSavesHisBill() {
        trading::registerBills();
        {
            test::Client fixture(server_.port());
            fixture.bind();
            for (const char* sql : {"INSERT INTO BEIM_TRADEUNIT (IDX, UnitCode, UnitName, STOPUSE) VALUES (901, 'K901', N'客户九零一', 0)",
                                    "INSERT INTO DEIM_STM (IDX, STMCOD, STMNAM) VALUES (902, 'C902', N'九号仓')",
                                    "INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, STOPUSE, COSTCHECKIDX, GoodUnit, UnitRate, isMUnit) "
                                    "VALUES (903, 'G903', N'有库存', 0, 10002, N'个', 1, 0)"})
                QVERIFY2(test::execFixture(fixture, QString::fromUtf8(sql)), sql);
        }
        const QString lost = text::kSessionLost;
        bool stepsRan = false;
        const int rc = test::RunLoginRoad([&](TMainForm* main) {
            stepsRan = true;
            mb::begin();
            const auto end = qScopeGuard([] { mb::end(); });
            main->action(QStringLiteral("act502"))->trigger();  // 销售开单
            auto* bill = main->findChild<trading::TFM_SALEBILL*>();
            QVERIFY(bill);
            test::pickBillHeader(bill, 901, QStringLiteral("客户九零一"), 902, QStringLiteral("九号仓"));
            sharedOpeners().findGoods = [](Variant& out) {
                out = Variant(test::pickedGoods({{.goods = 903, .name = QStringLiteral("有库存"), .price = 12.5}}));
            };
            bill->AddPickedGoods();
            QVERIFY(test::typeCell(bill->GrdDetail->model(), 0, QStringLiteral("numbill"), 3));
            QCOMPARE(goodsLines(bill), 1);
            const auto linesKept = [&] {
                return goodsLines(bill) == 1 && bill->CdsDetail.changeCount() > 0 && bill->CdsMain.changeCount() > 0 && AppClient->OpenFormNames.count() == 1;
            };

            // The server restarts; 重新登陆 says the session is lost and offers the company log-in,
            // which the clerk closes: nothing more is said, the calls stay stopped, the bill stays.
            QVERIFY2(server_.restartOnItsPort(), qPrintable(server_.errorString()));
            {
                LogInAgainAnswerer answer(true);
                mb::clearShown();
                main->action(QStringLiteral("act203"))->trigger();  // 重新登陆
                QTRY_VERIFY_WITH_TIMEOUT(answer.companySeen == 1 && settled(), 30000);
                QCOMPARE(boxTexts(), QStringList{lost});
                QVERIFY(AppClient->SessionLost());
                QVERIFY(linesKept());
                // A call now reaches no server: it says so again and offers the log-in again, which the
                // clerk goes through, the company and the user as before offered.
                mb::clearShown();
                Variant data;
                bool ok = false;
                QCOMPARE(AppClient->QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QBSCEGetGoodCostPrice"), ok), kEUnexpected);
                QTRY_VERIFY_WITH_TIMEOUT(answer.userSeen == 1 && settled(), 30000);
                QCOMPARE(boxTexts(), QStringList{lost});
                QCOMPARE(answer.companySeen, 2);
                QCOMPARE(answer.companyOffered.last(), QStringLiteral("demo"));
                QCOMPARE(answer.userOffered, QStringList{QStringLiteral("admin")});
                QCOMPARE(answer.chooserSeen, 0);
                QVERIFY(!AppClient->SessionLost());
                QVERIFY(linesKept());
                QCOMPARE(storedQuantity(server_.port()), 0.0);
            }

            // Restarted again: 保存 says the session is lost (and nothing else: no empty packet, no
            // failed call), the log-in again follows, and the bill is still on screen, unsaved.
            QVERIFY2(server_.restartOnItsPort(), qPrintable(server_.errorString()));
            {
                LogInAgainAnswerer answer;
                mb::clearShown();
                pressSave(bill);
                QTRY_VERIFY_WITH_TIMEOUT(answer.userSeen == 1 && settled(), 30000);
                QCOMPARE(boxTexts(), QStringList{lost});
                QCOMPARE(answer.companyOffered, QStringList{QStringLiteral("demo")});
                QVERIFY(linesKept());
                QCOMPARE(main->MQSTATU()->text(), QStringLiteral("当前使用账套： ") + AppClient->AccountName + QString::number(AppClient->AccountYear));
            }
            QCOMPARE(storedQuantity(server_.port()), 0.0);
            mb::clearShown();
            pressSave(bill);
            QCOMPARE(boxTexts(), QStringList{QStringLiteral("保存成功！")});
            QCOMPARE(bill->CdsDetail.changeCount(), 0);
            QCOMPARE(storedQuantity(server_.port()), 3.0);

            // Restarted while the clerk does nothing: the heartbeat finds it, says so and offers the
            // log-in again, not the reconnection window (the connection is fine, the log-in is not).
            QVERIFY2(server_.restartOnItsPort(), qPrintable(server_.errorString()));
            {
                int reconnectOffered = 0;
                mainFormServices().showReconnect = [&] { return ++reconnectOffered, true; };
                LogInAgainAnswerer answer;
                mb::clearShown();
                main->UserTimerTick();
                QTRY_VERIFY_WITH_TIMEOUT(answer.userSeen == 1 && settled(), 30000);
                QCOMPARE(boxTexts(), QStringList{lost});
                QCOMPARE(reconnectOffered, 0);
                QVERIFY(!AppClient->SessionLost());
            }
        });
        QVERIFY(stepsRan);
        QCOMPARE(rc, 0);
    }
};

QTEST_MAIN(ServerRestartTest)
#include "tst_server_restart.moc"
