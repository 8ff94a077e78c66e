// The running client reaches the receipt and payment queries, the rankings and the goods analysis from
// the main window's menu "查询统计": log-in to the demo company as the super user, then each menu entry
// opens its window hosted in the work area under its class name.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "ReportsRegister.h"
#include "frame/ReportFrame.h"

#include <QApplication>
#include <QTest>

using namespace belq;
using namespace belq::mainwin;

class TestReceiptsMenu : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void menusReachTheWindows() {
        reports::Register();
        const QList<std::pair<const char*, QString>> entries{
            {"act790", QStringLiteral("TFRM_ShouKuanMtb")},     {"act791", QStringLiteral("TFRM_ShouKuanSub")},
            {"act793", QStringLiteral("TFRM_FuKuanMtb")},       {"act794", QStringLiteral("TFRM_FuKuanSub")},
            {"act730", QStringLiteral("TFRM_CustorSaleConpo")}, {"act731", QStringLiteral("TFRM_OperatorSaleConpo")},
            {"act733", QStringLiteral("TFRM_GOODSALECOMPOS")}};
        QStringList opened;
        const int rc = test::RunLoginRoad([&](TMainForm* main) {
            for (const auto& [act, className] : entries) {
                main->action(QString::fromLatin1(act))->trigger();
                for (QWidget* w : QApplication::allWidgets()) {
                    auto* f = qobject_cast<reports::TReportForm*>(w);
                    if (f && f->isVisible() && f->objectName() == className) {
                        opened << className;
                        break;
                    }
                }
            }
        });
        QCOMPARE(rc, 0);
        QStringList want;
        for (const auto& e : entries) want << e.second;
        QCOMPARE(opened, want);
    }
};

QTEST_MAIN(TestReceiptsMenu)
#include "tst_receipts_menu.moc"
