// The running client reaches the gross-profit windows by goods and per sales bill from the main
// window's menu: log-in to the demo company as the super user, then each menu entry hosts its window.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "ReportsRegister.h"
#include "frame/ReportFrame.h"

#include <QApplication>
#include <QTest>

using namespace belq;
using namespace belq::mainwin;

class TestProfitGoodsMenu : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void menusReachTheWindows() {
        reports::Register();
        QStringList titles;
        const int rc = test::RunLoginRoad([&](TMainForm* main) {
            for (const char* act : {"act758", "act759", "act737", "act944"}) {
                main->action(QString::fromLatin1(act))->trigger();
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* f = qobject_cast<reports::TReportForm*>(w); f && f->isVisible() && !titles.contains(f->windowTitle())) titles << f->windowTitle();
            }
        });
        QCOMPARE(rc, 0);
        titles.sort();
        QStringList want{QStringLiteral("销售毛利汇总_按货品"), QStringLiteral("销售毛利明细_按货品"), QStringLiteral("销售毛利明细(按货品/客户)"),
                         QStringLiteral("销售毛利按单查询")};
        want.sort();
        QCOMPARE(titles, want);
    }
};

QTEST_MAIN(TestProfitGoodsMenu)
#include "tst_profit_goods_menu.moc"
