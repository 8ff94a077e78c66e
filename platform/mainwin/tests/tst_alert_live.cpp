// The start-up alert check against a real AppServer (127.0.0.1, free port, temporary data folder,
// demo company): its queries run through the account set's SQL and the server's dialect layer on a
// small fixture of bills and stock records.
#include "AppClient.h"
#include "DataModule.h"
#include "Dispatcher.h"
#include "LiveAppServer.h"
#include "LiveClientTest.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "QueryServer.h"

#include <QDate>
#include <QTest>

using namespace belq;
using namespace belq::mainwin;
namespace mb = belq::msgbox;

namespace {

// A date `days` from today, as the server reads it.
QString day(int days) { return QLatin1Char('\'') + QDate::currentDate().addDays(days).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\''); }

}  // namespace

class TestAlertLive : public test::LiveClientTest {
    Q_OBJECT
    TBelquarDataModule* module_ = nullptr;
    TMainForm* form_ = nullptr;
    QList<std::array<int, 5>> lists_;

    void exec(const QString& sql) { QVERIFY2(test::ExecFixtureSQL(sql), qPrintable(sql)); }
    void setDays(const QString& item, int days) {
        exec(QStringLiteral("UPDATE BEIM_ALARMCOMPUTE SET daycount=%1 WHERE ALARMCOMPUTE=").arg(days) + sqlQuote(item));
    }

    void fixture() override {
        AppClient->SysUser = true;
        module_ = new TBelquarDataModule;
        mainFormServices() = MainFormServices{};
        mainFormServices().showAlertList = [this](const std::array<int, 5>& c) { lists_ << c; };
        form_ = new TMainForm;

        // The fixture: nothing of the demo data, then the rows of each item below.
        for (const char* t : {"DEIM_STOCKORDERSUB", "DEIM_STOCKORDERMTB", "DEIM_SALEORDERSUB", "DEIM_SALEORDERMTB", "DEIM_SALEBILLMTB", "DEIM_SALERECEDEMTB",
                              "DEIM_STOCKMTB", "DEIM_RESTOCKMTB", "BEIM_STOINFOR"})
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    }
    void teardown() override {
        delete form_;
        mainFormServices() = MainFormServices{};
        delete module_;
    }

private slots:
    // The switch "开机提醒": anything but 1 stops the check before any count is made.
    void switchOff() {
        for (int value : {0, 2}) {
            setDays(QStringLiteral("开机提醒"), value);
            QVERIFY(!form_->AlertCounts());
            QVERIFY(!form_->RunAlertCheck());
        }
        QVERIFY(lists_.isEmpty());
        QCOMPARE(mb::script::count(), 0);
    }

    // Switched on over empty bills and stock: five zero counts, no list.
    void switchOnAllZero() {
        setDays(QStringLiteral("开机提醒"), 1);
        const auto counts = form_->AlertCounts();
        QVERIFY(counts);
        QVERIFY(*counts == (std::array<int, 5>{0, 0, 0, 0, 0}));
        QVERIFY(!form_->RunAlertCheck());
        QVERIFY(lists_.isEmpty());
        QCOMPARE(mb::script::count(), 0);
    }

    // Rows past due and due within the item's day count are counted; later dates, bills not audited,
    // reversed bills, settled bills and fulfilled lines are not.
    void countsWithPastDueDates() {
        setDays(QStringLiteral("开机提醒"), 1);
        setDays(QStringLiteral("采购订单"), 7);
        setDays(QStringLiteral("销售订单"), 3);
        setDays(QStringLiteral("应收款"), 10);
        setDays(QStringLiteral("应付款"), 0);

        // Purchase orders: 9101 past due (two open lines, one fulfilled), 9102 in 5 days, 9103 in
        // 30 days, 9104 not audited, 9105 reversed.
        const QString orderHeader =
            QStringLiteral("INSERT INTO DEIM_STOCKORDERMTB (IDX,BILLNUMBER,AUDIT,ishongchong,ARRICETIME) VALUES (%1,'CGDD%1',%2,%3,%4)");
        exec(orderHeader.arg(9101).arg(1).arg(0).arg(day(-4)));
        exec(orderHeader.arg(9102).arg(1).arg(0).arg(day(5)));
        exec(orderHeader.arg(9103).arg(1).arg(0).arg(day(30)));
        exec(orderHeader.arg(9104).arg(0).arg(0).arg(day(-1)));
        exec(orderHeader.arg(9105).arg(1).arg(1).arg(day(-1)));
        const QString orderLine = QStringLiteral("INSERT INTO DEIM_STOCKORDERSUB (IDX,MAINTABLEIDX,SNO,leavenumbill) VALUES (%1,%2,%3,%4)");
        exec(orderLine.arg(9201).arg(9101).arg(1).arg(5));
        exec(orderLine.arg(9202).arg(9101).arg(2).arg(1));
        exec(orderLine.arg(9203).arg(9101).arg(3).arg(0));
        exec(orderLine.arg(9204).arg(9102).arg(1).arg(2));
        exec(orderLine.arg(9205).arg(9103).arg(1).arg(2));
        exec(orderLine.arg(9206).arg(9104).arg(1).arg(2));
        exec(orderLine.arg(9207).arg(9105).arg(1).arg(2));

        // Sales orders (3 days): one line due today, one line in 5 days.
        const QString saleHeader = QStringLiteral("INSERT INTO DEIM_SALEORDERMTB (IDX,BILLNUMBER,AUDIT,ishongchong,jiaohuodate) VALUES (%1,'XSDD%1',1,0,%2)");
        exec(saleHeader.arg(9301).arg(day(0)));
        exec(saleHeader.arg(9302).arg(day(5)));
        const QString saleLine = QStringLiteral("INSERT INTO DEIM_SALEORDERSUB (IDX,MAINTABLEIDX,SNO,leavenumbill) VALUES (%1,%2,1,3)");
        exec(saleLine.arg(9401).arg(9301));
        exec(saleLine.arg(9402).arg(9302));

        // Receivables (10 days): a sales bill past due, one settled, one fully received, one in 20
        // days; a sales return past due.
        const QString saleBill = QStringLiteral(
            "INSERT INTO DEIM_SALEBILLMTB (IDX,BILLNUMBER,AUDIT,ishongchong,HAVECHARGE,prompt,AFDISCNTMONEY,RECEVEMONEY) "
            "VALUES (%1,'XSKD%1',1,0,%2,%3,%4,%5)");
        exec(saleBill.arg(9501).arg(0).arg(day(-40)).arg(100).arg(30));
        exec(saleBill.arg(9502).arg(1).arg(day(-40)).arg(100).arg(30));
        exec(saleBill.arg(9503).arg(0).arg(day(-40)).arg(100).arg(100));
        exec(saleBill.arg(9504).arg(0).arg(day(20)).arg(100).arg(0));
        exec(QStringLiteral("INSERT INTO DEIM_SALERECEDEMTB (IDX,BILLNUMBER,AUDIT,ishongchong,HAVECHARGE,GATHERINGTERM,"
                            "AFDISCOUNTMONEY,RECEVEMONEY) VALUES (9601,'XSTH9601',1,0,0,%1,50,0)")
                 .arg(day(-2)));

        // Payables (0 days): a purchase bill due three days ago, one due in three days; a purchase
        // return due two days ago.
        const QString stockBill = QStringLiteral(
            "INSERT INTO DEIM_STOCKMTB (IDX,BILLNUMBER,AUDIT,ishongchong,HAVECHARGE,PAYMENTDATE,AFDISCOUNTMONEY,RECEVEMONEY) "
            "VALUES (%1,'CGKD%1',1,0,0,%2,80,0)");
        exec(stockBill.arg(9701).arg(day(-3)));
        exec(stockBill.arg(9702).arg(day(3)));
        exec(QStringLiteral("INSERT INTO DEIM_RESTOCKMTB (IDX,BILLNUMBER,AUDIT,ishongchong,HAVECHARGE,PAYMENTDATE,"
                            "AFTERDISCMONEY,RECEVEMONEY) VALUES (9801,'CGTH9801',1,0,0,%1,20,0)")
                 .arg(day(-2)));

        // Stock of three goods records in one warehouse: over its upper limit, under its lower limit,
        // and inside both.
        for (int g : {9001, 9002, 9003}) exec(QStringLiteral("INSERT INTO BEIM_GOODS (IDX,GOODCODE,GOODNAME) VALUES (%1,'A%1','报警货品%1')").arg(g));
        const int goods[3] = {9001, 9002, 9003};
        const int stm = 9010;
        exec(QStringLiteral("INSERT INTO DEIM_STM (IDX,STMCOD,STMNAM) VALUES (9010,'9010','报警仓库')"));
        const QString stock = QStringLiteral("INSERT INTO BEIM_STOINFOR (IDX,GOODSIDX,STMIDX,STOUP,STODOWN,STORAGENUMBER) VALUES (%1,%2,%3,%4,%5,%6)");
        exec(stock.arg(9901).arg(goods[0]).arg(stm).arg(10).arg(0).arg(12));
        exec(stock.arg(9902).arg(goods[1]).arg(stm).arg(0).arg(5).arg(2));
        exec(stock.arg(9903).arg(goods[2]).arg(stm).arg(10).arg(5).arg(7));

        const auto counts = form_->AlertCounts();
        QVERIFY(counts);
        QCOMPARE((*counts)[0], 3);  // 9101 twice, 9102
        QCOMPARE((*counts)[1], 1);  // 9301
        QCOMPARE((*counts)[2], 2);  // 9501 and the return 9601
        QCOMPARE((*counts)[3], 2);  // 9701 and the return 9801
        QCOMPARE((*counts)[4], 2);  // 9901 and 9902

        lists_.clear();
        QVERIFY(form_->RunAlertCheck());
        QCOMPARE(lists_.size(), 1);
        QVERIFY(lists_[0] == *counts);
        QCOMPARE(mb::script::count(), 0);

        // A user who is not a system user counts only the stock of granted warehouses.
        AppClient->SysUser = false;
        AppClient->UserIdx = 1;
        exec(QStringLiteral("DELETE FROM STM_USRSTM WHERE UserIDX=1"));
        QCOMPARE((*form_->AlertCounts())[4], 0);
        exec(QStringLiteral("INSERT INTO STM_USRSTM (UserIDX,STMIDX) VALUES (1,%1)").arg(stm));
        QCOMPARE((*form_->AlertCounts())[4], 2);
        AppClient->SysUser = true;
    }
};

QTEST_MAIN(TestAlertLive)
#include "tst_alert_live.moc"
