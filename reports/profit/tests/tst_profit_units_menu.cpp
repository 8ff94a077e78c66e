// The running client reaches the gross-profit summaries from the main window's menu "查询统计": log-in to
// the demo company as the super user, each entry opens its window hosted under its class name, and its
// query answers from the demo's posted sales with the profit of each row equal to amount less cost.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "ReportsRegister.h"
#include "frame/ReportFrame.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace belq;
using namespace belq::mainwin;

class TestProfitUnitsMenu : public test::LiveServerTest {
    Q_OBJECT

private slots:
    void menusReachTheWindows() {
        reports::Register();
        const QList<std::pair<const char*, QString>> entries{{"act736", QStringLiteral("TFRM_SaleProfitGather")},
                                                             {"act748", QStringLiteral("TFRM_ProfitByEmployMtb")}};
        QStringList opened, wrong;
        const int rc = test::RunLoginRoad([&](TMainForm* main) {
            for (const auto& [act, className] : entries) {
                main->action(QString::fromLatin1(act))->trigger();
                for (QWidget* w : QApplication::allWidgets()) {
                    auto* f = qobject_cast<reports::TReportForm*>(w);
                    if (!f || !f->isVisible() || f->objectName() != className) continue;
                    opened << className;
                    f->btnQuery->click();
                    ClientDataSet& d = f->cdsMain;
                    const int money = d.fieldIndex(QStringLiteral("SUMMONEY")), cost = d.fieldIndex(QStringLiteral("COST")),
                              profit = d.fieldIndex(QStringLiteral("PROFIT"));
                    if (d.recordCount() == 0) wrong << className + QStringLiteral(": no rows");
                    for (int r = 0; r < d.recordCount(); ++r)
                        if (std::fabs(d.valueAt(r, money).toDouble() - d.valueAt(r, cost).toDouble() - d.valueAt(r, profit).toDouble()) > 1e-6)
                            wrong << className + QStringLiteral(": row %1").arg(r);
                    break;
                }
            }
        });
        QCOMPARE(rc, 0);
        QStringList want;
        for (const auto& e : entries) want << e.second;
        QCOMPARE(opened, want);
        QCOMPARE(wrong, QStringList());
    }
};

QTEST_MAIN(TestProfitUnitsMenu)
#include "tst_profit_units_menu.moc"
