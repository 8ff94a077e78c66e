// The running client reaches the money reports from the main window's menu "查询统计": log-in to the
// demo company as the super user, then each menu entry opens its report hosted in the work area; the
// expense summary queries the book of MoneyBook.h, its row opens the detail, and a detail row opens
// the expense bill itself in the money bill window.
#include "LiveAppServer.h"
#include "LoginRoad.h"
#include "MainForm.h"
#include "MoneyBook.h"
#include "MoneyRegister.h"
#include "ReportsRegister.h"
#include "bills/MoneyBillForm.h"
#include "frame/ReportFrame.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::mainwin;
using belq::reports::TReportForm;

namespace {

TReportForm* shown(const QString& className) {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<TReportForm*>(w); f && f->isVisible() && f->objectName() == className) return f;
    return nullptr;
}

}  // namespace

class TestMoneyReportsMenu : public QObject {
    Q_OBJECT
    test::LiveAppServer server_{{.exportPort = true}};
    test::MoneyBook book_;

private slots:
    void initTestCase() {
        QVERIFY2(server_.start(), qPrintable(server_.errorString()));
        book_.build(server_.dataDir(), server_.port());
    }

    void cleanupTestCase() { server_.stop(); }

    void menusReachTheReports() {
        money::Register();
        reports::Register();
        struct Entry {
            const char* action;
            const char* className;
        };
        const Entry entries[] = {{"act744", "TFRM_PutInMtb"},  {"act745", "TFRM_PutInSub"},    {"act746", "TFrm_PutOutMtb"},
                                 {"act747", "TFRM_PutOutSub"}, {"act750", "TFRM_MoneyAccMtb"}, {"act757", "TFRM_FARESTATUSMTB"}};
        QStringList reached, boxes;
        int summaryRows = -1, detailRows = -1;
        QString summaryTotal, billNumber, rowNumber;
        const int rc = test::RunLoginRoad(
            [&](TMainForm* main) {
                for (const Entry& e : entries) {
                    main->action(QString::fromLatin1(e.action))->trigger();
                    if (shown(QString::fromLatin1(e.className))) reached << QString::fromLatin1(e.className);
                }
                main->action(QStringLiteral("act746"))->trigger();
                TReportForm* out = shown(QStringLiteral("TFrm_PutOutMtb"));
                if (!out) return;
                out->SetDates(QDateTime(test::MoneyBook::d1, QTime(0, 0)), QDateTime(test::MoneyBook::d3, QTime(0, 0)));
                QTest::mouseClick(out->btnQuery, Qt::LeftButton);
                summaryRows = out->cdsMain.recordCount();
                summaryTotal = out->SumText(0);
                if (!out->cdsMain.locate(QStringLiteral("ITEMNAME"), Variant(QStringLiteral("差旅费")))) return;
                // The detail opens modally over the summary; its only row opens the expense bill.
                QTimer::singleShot(0, [&] {
                    auto* sub = qobject_cast<TReportForm*>(QApplication::activeModalWidget());
                    if (!sub) return;
                    detailRows = sub->cdsMain.recordCount();
                    rowNumber = sub->cdsMain.value(QStringLiteral("BILLNUMBER")).toString();
                    QTimer::singleShot(0, [&] {
                        if (auto* bill = qobject_cast<money::TMoneyBillForm*>(QApplication::activeModalWidget())) {
                            billNumber = bill->lblNumber->text();
                            bill->close();
                        }
                    });
                    sub->DrillDown();
                    sub->close();
                });
                out->DrillDown();
            },
            nullptr, &boxes);
        qInfo() << "reached" << reached << "boxes" << boxes;
        QCOMPARE(rc, 0);
        QCOMPARE(reached.size(), int(std::size(entries)));
        QCOMPARE(summaryRows, 4);
        QCOMPARE(summaryTotal, QStringLiteral("330.00"));
        QCOMPARE(detailRows, 1);
        QVERIFY(rowNumber.startsWith(QStringLiteral("FYKZ")));
        QCOMPARE(billNumber, rowNumber);
    }
};

QTEST_MAIN(TestMoneyReportsMenu)
#include "tst_money_reports_menu.moc"
