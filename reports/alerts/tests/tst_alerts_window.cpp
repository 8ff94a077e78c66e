// The alert windows against a live server: opened by class name through the dispatcher, the stock
// alert list, the settlement per bill with its trade-unit filter and drill-down to the sales bill, the
// alert list's counts and double click, and the settings window saving through the server_.
#include "Dispatcher.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "Openers.h"
#include "ReportsRegister.h"
#include "alerts/Alerts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::test;
using namespace belq::reports;
namespace mb = belq::msgbox;

namespace {

QStringList column(const ClientDataSet& ds, const char* field) {
    QStringList out;
    const int f = ds.fieldIndex(QString::fromLatin1(field));
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, f).toString();
    return out;
}

// The days of the settings as the server reads them back.
QStringList savedDays() {
    Variant data;
    bool ok = false;
    AppClientIntf->QDataByInt(1, 0, data, QStringLiteral("QQURYGetBaojingInfo"), ok);
    QStringList out;
    if (const DataPacket* p = data.packet())
        for (const VariantList& r : p->rows) out << (r[1].isNull() ? QStringLiteral("-") : r[1].toString());
    return out;
}

}  // namespace

class AlertsWindowTest : public test::LiveClientTest {
    Q_OBJECT

    void fixture() override {
        reports::Register();
        QVERIFY(ExecFixtureSQL(QStringLiteral(
            "DELETE FROM DEIM_STOCKORDERMTB DELETE FROM DEIM_SALEORDERMTB DELETE FROM DEIM_SALEBILLMTB DELETE FROM DEIM_SALERECEDEMTB "
            "DELETE FROM DEIM_STOCKMTB DELETE FROM DEIM_RESTOCKMTB UPDATE BEIM_STOINFOR SET STOUP = 0, STODOWN = 0\n"
            "UPDATE BEIM_ALARMCOMPUTE SET daycount = 0 UPDATE BEIM_ALARMCOMPUTE SET daycount = 1 WHERE ALARMCOMPUTE = '开机提醒'\n"
            "INSERT INTO BEIM_TRADEUNIT (IDX, UnitCode, UnitName) VALUES (9101, 'J1', '结算甲'), (9102, 'J2', '结算甲乙'), (9103, 'J3', '结算丙')\n"
            "INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC, GoodUnit) VALUES (9101, 'KG1', '报警货', '', '个')\n"
            "INSERT INTO DEIM_STM (IDX, STMCOD, STMNAM) VALUES (9101, 'W9101', 'K仓')\n"
            "INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STOUP, STORAGENUMBER) VALUES (9101, 9101, 5, 8)\n"
            "INSERT INTO DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLDATE, PROMPT, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, TRADEUNITIDX, BillManID) VALUES "
            "(9101, 'S-1', getdate(), getdate(), 14, 1, 0, 0, 9101, 1), (9102, 'S-2', getdate(), getdate(), 14, 1, 0, 0, 9102, 1), "
            "(9103, 'S-3', getdate(), getdate(), 14, 1, 0, 0, 9103, 1)\n"
            "INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney) VALUES "
            "(14, 9101, 'S-1', getdate(), 9101, 100, 0), (14, 9102, 'S-2', getdate(), 9102, 50, 0), (14, 9103, 'S-3', getdate(), 9103, 30, 0)\n"
            "INSERT INTO DEIM_STOCKORDERMTB (IDX, BILLNUMBER, BILLDATE, ARRICETIME, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, PRIVIDERIDX, BillManID) VALUES "
            "(9101, 'PO-1', getdate(), getdate(), 1, 1, 0, 0, 9101, 1)\n"
            "INSERT INTO DEIM_STOCKORDERSUB (IDX, MAINTABLEIDX, SNO, GoodID, GoodUnit, unitrate, NUMBER, numbill, LEAVENUMbill) VALUES "
            "(9101, 9101, 1, 9101, '个', 2, 8, 4, 4)")));
    }

private slots:
    // Opened by class name: loaded at once, no dates, the row outside its limit; the print header
    // carries today twice.
    void stockAlertByClassName() {
        std::unique_ptr<IFormInformation> w(mainwin::CreateFormByClass(QStringLiteral("TFRM_KucunBaojin")));
        auto* f = dynamic_cast<TAlertForm*>(w.get());
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("库存报警清单"));
        f->show();
        QVERIFY(!f->dtpBegin->isVisible());
        QCOMPARE(column(f->cdsMain, "STMName"), QStringList({QStringLiteral("K仓")}));
        QCOMPARE(column(f->cdsMain, "ZCNum"), QStringList({"3"}));
        QCOMPARE(column(f->cdsMain, "GoodUnit"), QStringList({QStringLiteral("个")}));
        const Variant header = f->PrintHeader();
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(header.packet()->rows.at(0).at(0).toString(), today);
        QCOMPARE(header.packet()->rows.at(0).at(1).toString(), today);
        const DataPacket rows = *f->PrintData().packet();
        QCOMPARE(rows.fields.at(0).name, QStringLiteral("仓库"));
        QCOMPARE(rows.rows.at(0).at(8).toDouble(), 3.0);

        // The purchase-order list: the quantity in the line's own unit.
        std::unique_ptr<IFormInformation> po(mainwin::CreateFormByClass(QStringLiteral("TFRM_StockOrderBaojing")));
        auto* o = dynamic_cast<TAlertForm*>(po.get());
        QVERIFY(o);
        QCOMPARE(column(o->cdsMain, "BILLNUMBER"), QStringList({"PO-1"}));
        QCOMPARE(column(o->cdsMain, "Number"), QStringList({"4"}));
        QCOMPARE(column(o->cdsMain, "PROVIDERNAME"), QStringList({QStringLiteral("结算甲")}));
    }

    // The settlement per bill: empty at opening with the last seven days; ">>" before a query does
    // nothing; the unit filter keeps the rows whose unit begins with the name; cancelling shows all;
    // a double click opens the sales bill.
    void settlement() {
        std::unique_ptr<IFormInformation> w(mainwin::CreateFormByClass(QStringLiteral("TFRM_SkDjCx")));
        auto* f = dynamic_cast<TSkDjCxForm*>(w.get());
        QVERIFY(f);
        QVERIFY(!f->cdsMain.active() || f->cdsMain.isEmpty());
        QCOMPARE(f->dtpBegin->date(), QDate::currentDate().addDays(-7));
        QCOMPARE(f->dtpEnd->date(), QDate::currentDate());
        QVERIFY(!f->BtnPrint->isVisibleTo(f) && !f->BtnExcel->isVisibleTo(f));

        int picks = 0, answer = 0;
        sharedOpeners().selectTradeUnit = [&](int& idx, QString& name) {
            ++picks;
            idx = answer;
            name.clear();
            return answer != 0;
        };
        f->BtnProvider->click();
        QCOMPARE(picks, 0);

        f->btnQuery->click();
        QCOMPARE(column(f->cdsMain, "BILLNUMBER"), QStringList({"S-1", "S-2", "S-3"}));
        QCOMPARE(column(f->cdsMain, "LeftJieSuan"), QStringList({"100", "50", "30"}));
        answer = 9101;
        f->BtnProvider->click();
        QCOMPARE(f->DBProvider->text(), QStringLiteral("结算甲"));
        QCOMPARE(column(f->cdsMain, "UNITNAME"), QStringList({QStringLiteral("结算甲"), QStringLiteral("结算甲乙")}));
        answer = 0;
        f->BtnProvider->click();
        QCOMPARE(f->cdsMain.recordCount(), 3);
        QCOMPARE(f->DBProvider->text(), QStringLiteral("结算甲"));

        QList<std::pair<bool, int>> opened;
        sharedOpeners().bills[QStringLiteral("ShowSaleBill")] = [&](bool existing, int idx, int) -> QWidget* {
            opened << std::make_pair(existing, idx);
            return nullptr;
        };
        f->cdsMain.setRecNo(2);
        f->DrillDown();
        QCOMPARE(opened, (QList<std::pair<bool, int>>{{true, 9102}}));
        sharedOpeners().selectTradeUnit = nullptr;
        sharedOpeners().bills.erase(QStringLiteral("ShowSaleBill"));
    }

    // The alert list: the server's counts; " 0" opens nothing, another row its list modally. The main
    // window's start-up check takes the same counts.
    void alertList() {
        std::unique_ptr<TFRM_BaoJingList> f(ShowBaoJingList());
        QVERIFY(f);
        QStringList cells;
        for (int r = 0; r < 5; ++r) cells << f->StringGrid1->item(r, 1)->text();
        QCOMPARE(cells, QStringList({" 1", " 0", " 3", " 0", " 1"}));
        QVERIFY(!f->StringGrid1DblClick(2));
        QString shown;
        QTimer::singleShot(0, [&] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                shown = m->windowTitle();
                m->close();
            }
        });
        QVERIFY(f->StringGrid1DblClick(3));
        QCOMPARE(shown, QStringLiteral("应收款报警"));
        const auto counts = mainwin::mainFormServices().alertCounts();
        QVERIFY(counts && *counts == (std::array<int, 5>{1, 0, 3, 0, 1}));
    }

    // The settings: read, saved through the server, an empty cell refused with the server's message
    // and nothing written, the reminder saved as soon as it is ticked.
    void settings() {
        std::unique_ptr<IFormInformation> w(mainwin::CreateFormByClass(QStringLiteral("TFRM_BaojingInfo")));
        auto* f = dynamic_cast<TFRM_BaojingInfo*>(w.get());
        QVERIFY(f);
        QCOMPARE(f->StringGrid1->item(0, 1)->text(), QStringLiteral("0"));
        QVERIFY(f->chk1->isChecked());

        mb::script::clearShown();
        f->StringGrid1->item(0, 1)->setText(QStringLiteral("5"));
        QVERIFY(f->suiButton2Click());
        QCOMPARE(mb::script::last().text, QStringLiteral("保存成功！"));
        QCOMPARE(savedDays(), QStringList({"5", "0", "0", "0", "1"}));

        f->StringGrid1->item(0, 1)->setText(QStringLiteral("6"));
        f->StringGrid1->item(2, 1)->setText(QString());
        QVERIFY(!f->suiButton2Click());
        QCOMPARE(mb::script::last().text, QStringLiteral("“应收款”的报警提前天数必须是0到9999之间的整数！"));
        QCOMPARE(savedDays(), QStringList({"5", "0", "0", "0", "1"}));

        f->chk1->setChecked(false);
        QCOMPARE(savedDays(), QStringList({"5", "0", "0", "0", "0"}));
    }

    // A colleague's setting saved while the window is open: the window's save of another item keeps
    // it, and its change of the same item from the old copy is refused with the server's text.
    void settingsKeepAColleaguesChange() {
        std::unique_ptr<IFormInformation> w(mainwin::CreateFormByClass(QStringLiteral("TFRM_BaojingInfo")));
        auto* f = dynamic_cast<TFRM_BaojingInfo*>(w.get());
        QVERIFY(f);
        const QStringList before = savedDays();
        QVERIFY(ExecFixtureSQL(QStringLiteral("UPDATE BEIM_ALARMCOMPUTE SET daycount = 12 WHERE ALARMCOMPUTE = '销售订单'")));
        f->StringGrid1->item(3, 1)->setText(QStringLiteral("4"));
        QVERIFY(f->suiButton2Click());
        QCOMPARE(savedDays().mid(0, 4), QStringList({before[0], QStringLiteral("12"), before[2], QStringLiteral("4")}));
        mb::script::clearShown();
        f->StringGrid1->item(1, 1)->setText(QStringLiteral("8"));
        QVERIFY(!f->suiButton2Click());
        QCOMPARE(mb::script::last().text, QStringLiteral("该记录在您打开后已被其他用户修改，不能保存！请重新打开后再修改。"));
        QCOMPARE(savedDays()[1], QStringLiteral("12"));
    }
};

QTEST_MAIN(AlertsWindowTest)
#include "tst_alerts_window.moc"
