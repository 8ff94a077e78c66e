// The pending-bills centre on a live AppServer. Fixture bills in March 2001 (pending, audited, void,
// of three types, one before the month, two made by a clerk): what "QQURYGetGlideBill" answers for
// date ranges and bill types, for the clerk (own bills only, purchase amounts hidden) and for a user
// without the right; then the window opened by its class name through the dialog, its conditions
// kept for the next opening, the drill-down that refreshes, and the refusal from the rights table.
#include "DBGrid.h"
#include "DataModule.h"
#include "Dispatcher.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "Openers.h"
#include "ReportsRegister.h"
#include "Rights.h"
#include "conditions/QuerySetForm.h"
#include "pending/WaitManage.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::test;
using namespace belq::reports;

namespace {

Variant conditions(const QString& begin, const QString& end, const QString& types) {
    DataPacket p = TQuerySetForm::EmptyPacket();
    p.rows.push_back({Variant(int32_t(1)), Variant(), Variant(begin), Variant(end), Variant()});
    p.rows.push_back({Variant(int32_t(2)), Variant(), Variant(types), Variant(), Variant()});
    p.rows.push_back({Variant(int32_t(3)), Variant(), Variant(QStringLiteral("0")), Variant(QStringLiteral("DCL")), Variant(QStringLiteral("全部"))});
    return Variant(std::move(p));
}

// The command's answer for the session's user: success and the rows.
bool glide(const Variant& cond, ClientDataSet& rows) {
    Variant first = Variant(int32_t(AppClient->UserIdx)), second = cond;
    bool ok = false;
    const QDateTime now = QDateTime::currentDateTime();
    OleCheck(AppClientIntf->QTwoDataByIntAndDate(AppClient->AccountIdx, 0, now.addDays(-3000), now, first, second, QStringLiteral("QQURYGetGlideBill"), ok));
    if (ok) rows.setData(first);
    return ok;
}

QStringList column(ClientDataSet& ds, const char* field) {
    QStringList out;
    if (!ds.active()) return out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds.value(field).toString();
    return out;
}

int userIdx(const QString& code) {
    Variant d;
    if (!QueryAccountSQL(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = '%1'").arg(code), d) || !d.packet() || d.packet()->rows.empty()) return 0;
    return d.packet()->rows.front()[0].toInt();
}

void actAs(int user) {
    bindSession(*AppClient->Connection, 1, 1, user);
    AppClient->UserIdx = user;
    QVERIFY(LoadRightsAndPrices());
}

}  // namespace

class WaitManageTest : public test::LiveClientTest {
    Q_OBJECT
    TBelquarDataModule* module = nullptr;
    int clerk = 0, outsider = 0;

    void exec(const QString& sql) { QVERIFY2(ExecFixtureSQL(sql), qPrintable(sql)); }

    void fixture() override {
        module = new TBelquarDataModule;
        Register();
        exec(
            // The clerk uses every partner, warehouse, goods and account: what narrows him here is his own bills and the prices.
            QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKCangku, LOOKGoods, LOOKZhanghu) "
                           "VALUES ('pclerk', '店员', '', 0, 0, 0, 0, 1, 1, 1, 1), ('pout', '外人', '', 0, 0, 1, 1, 1, 1, 1, 1)"));
        clerk = userIdx(QStringLiteral("pclerk"));
        outsider = userIdx(QStringLiteral("pout"));
        QVERIFY(clerk > 0 && outsider > 0);
        exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 210, 1)").arg(clerk));
        exec(
            QStringLiteral(
                "INSERT INTO BEIM_TRADEUNIT (IDX, UnitCode, UnitName) VALUES (9101, 'PCU', '待办客户')\n"
                "INSERT INTO DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, TRADEUNITIDX, BillManID, BillMan, "
                "SUMMONEY, REMARK) VALUES (9101, 'PC-S1', '2001-03-05', 14, 0, 0, 0, 9101, 1, 'admin', 100, '急'), "
                "(9102, 'PC-S2', '2001-03-06', 14, 1, 0, 0, 9101, 1, 'admin', 200, ''), (9103, 'PC-S3', '2001-03-07', 14, 0, 1, 0, 9101, 1, 'admin', 300, ''), "
                "(9104, 'PC-S4', '2001-02-10', 14, 0, 0, 0, 9101, 1, 'admin', 400, '')\n"
                "INSERT INTO DEIM_STOCKMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, PROVIDERIDX, BillManID, BillMan, SUMMONEY) "
                "VALUES (9105, 'PC-P1', '2001-03-08', 2, 0, 0, 0, 9101, %1, '店员', 50)\n"
                "INSERT INTO DEIM_GATHERMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, PAYUNITIDX, BillManID, SUMMONEY) "
                "VALUES (9106, 'PC-G1', '2001-03-09', 19, 0, 0, 0, 9101, %1, 30)\n"
                "INSERT INTO DEIM_SALEBILLSUB (MAINTABLEIDX, AFDISCOUNTMONEY) VALUES (9101, 100), (9102, 200), (9103, 300), (9104, 400)\n"
                "INSERT INTO DEIM_STOCKSUB (MAINTABLEIDX, AFDISCOUTPRICE) VALUES (9105, 50)")
                .arg(clerk));
    }
    void teardown() override { delete module; }

private slots:
    // Pending only (not audited, not void), within the packet's range and bill types.
    void rows() {
        const struct {
            const char *begin, *end, *types;
            QStringList numbers;
        } cases[] = {
            {"2001-03-01", "2001-03-31", "", {"PC-S1", "PC-P1", "PC-G1"}},
            {"2001-03-01", "2001-03-31", ",14,", {"PC-S1"}},
            {"2001-03-01", "2001-03-31", ",2,19,", {"PC-P1", "PC-G1"}},
            {"2001-02-01", "2001-03-31", ",14,", {"PC-S4", "PC-S1"}},
            {"2001-03-06", "2001-03-07", "", {}},
        };
        for (const auto& c : cases) {
            ClientDataSet ds;
            QVERIFY(glide(conditions(QString::fromLatin1(c.begin), QString::fromLatin1(c.end), QString::fromLatin1(c.types)), ds));
            QCOMPARE(column(ds, "BILLNUMBER"), c.numbers);
        }
        ClientDataSet ds;
        QVERIFY(glide(conditions(QStringLiteral("2001-03-05"), QStringLiteral("2001-03-05"), QString()), ds));
        ds.first();
        const QStringList row{ds.value("BILLDATE").toDateTime().toQDateTime().date().toString(Qt::ISODate),
                              ds.value("BILLOFDOCUTYPE").toString(),
                              ds.value("UNITNAME").toString(),
                              ds.value("BILLMan").toString(),
                              ds.value("Amount").toString(),
                              ds.value("REMARK").toString(),
                              ds.value("IDX").toString(),
                              ds.value("BILLTYPEIDX").toString(),
                              ds.value("Audit").toBool() ? "1" : "0"};
        QCOMPARE(row, (QStringList{"2001-03-05", "销售开单", "待办客户", "admin", "100", "急", "9101", "14", "0"}));
    }

    // The clerk sees his own bills; the purchase amount he may not see stays empty, the receipt's shows.
    // A user without the right on 210 gets no rows.
    void clerkAndRefusal() {
        actAs(clerk);
        ClientDataSet ds;
        QVERIFY(glide(conditions(QStringLiteral("2001-03-01"), QStringLiteral("2001-03-31"), QString()), ds));
        QCOMPARE(column(ds, "BILLNUMBER"), (QStringList{"PC-P1", "PC-G1"}));
        QCOMPARE(column(ds, "Amount"), (QStringList{"", "30"}));
        // A receipt names its partner, and its maker by the user IDX (its header keeps no name).
        QCOMPARE(column(ds, "UNITNAME"), (QStringList{"待办客户", "待办客户"}));
        QCOMPARE(column(ds, "BILLMan"), (QStringList{"店员", "店员"}));
        actAs(outsider);
        ClientDataSet none;
        QVERIFY(!glide(conditions(QStringLiteral("2001-03-01"), QStringLiteral("2001-03-31"), QString()), none));
        // The window refuses from the rights table before any dialog.
        int asked = 0;
        SharedOpeners& o = sharedOpeners();
        const auto saved = o.editQueryConditions;
        o.editQueryConditions = [&asked](int, Variant&) { return ++asked, false; };
        msgbox::script::clearShown();
        QVERIFY(!mainwin::CreateFormByClass(QStringLiteral("TFRM_WAITMANAGE")));
        QCOMPARE(asked, 0);
        QCOMPARE(msgbox::script::last().text, QStringLiteral("您没有【查看】该单据的权限！"));
        o.editQueryConditions = saved;
        actAs(1);
    }

    // Opened by class name through the dialog; the next opening starts from the confirmed conditions
    // and opens nothing when they are not confirmed; a double click opens the bill and refreshes.
    void window() {
        whenShown<TQuerySetForm>([](TQuerySetForm* d) {
            QVERIFY(!d->cbbBillState->isEnabled());
            d->dtpBegin->setDate(QDate(2001, 3, 1));
            d->dtpEnd->setDate(QDate(2001, 3, 31));
            d->btnOk->click();
        });
        IFormInformation* info = mainwin::CreateFormByClass(QStringLiteral("TFRM_WAITMANAGE"));
        auto* f = dynamic_cast<TFRM_WAITMANAGE*>(info);
        QVERIFY(f);
        std::unique_ptr<TFRM_WAITMANAGE> owner(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("待处理中心"));
        QCOMPARE(column(f->cdsMain, "BILLNUMBER"), (QStringList{"PC-S1", "PC-P1", "PC-G1"}));
        QStringList titles;
        for (const DBGridColumn& c : f->dgMain->columns())
            if (c.visible) titles << c.title;
        QCOMPARE(titles, (QStringList{"日期", "单据类型", "单据编号", "往来单位", "制单人", "金额", "备注"}));

        whenShown<TQuerySetForm>([](TQuerySetForm* d) {
            QCOMPARE(d->dtpBegin->date(), QDate(2001, 3, 1));
            QCOMPARE(d->dtpEnd->date(), QDate(2001, 3, 31));
            d->close();
        });
        QVERIFY(!ShowWaitManage());

        // The drill-down: the bill's own window, then the list again (the bill was audited meanwhile).
        std::vector<std::pair<int, int>> opened;
        SharedOpeners& o = sharedOpeners();
        const auto saved = o.bills[QStringLiteral("ShowSaleBill")];
        o.bills[QStringLiteral("ShowSaleBill")] = [&](bool existing, int idx, int) -> QWidget* {
            opened.push_back({existing ? 1 : 0, idx});
            ExecFixtureSQL(QStringLiteral("UPDATE DEIM_SALEBILLMTB SET AUDIT = 1 WHERE IDX = 9101"));
            return nullptr;
        };
        QVERIFY(f->cdsMain.locate(QStringLiteral("BILLNUMBER"), Variant(QStringLiteral("PC-S1"))));
        f->DrillDown();
        QCOMPARE(opened, (std::vector<std::pair<int, int>>{{1, 9101}}));
        QCOMPARE(column(f->cdsMain, "BILLNUMBER"), (QStringList{"PC-P1", "PC-G1"}));

        // "查询过滤" narrows to the assembly bills: none, and a double click on the empty list does nothing.
        whenShown<TQuerySetForm>([](TQuerySetForm* d) {
            d->BillTypeHint = QStringLiteral(",208,");
            d->edtBillType->setText(QStringLiteral("组装单"));
            d->btnOk->click();
        });
        f->suiButton1->click();
        QCOMPARE(f->cdsMain.recordCount(), 0);
        f->DrillDown();
        QCOMPARE(opened.size(), size_t(1));
        o.bills[QStringLiteral("ShowSaleBill")] = saved;
    }
};

QTEST_MAIN(WaitManageTest)
#include "tst_wait_manage.moc"
