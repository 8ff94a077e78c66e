// The money bill window against a live server: the receipt's order of checks, an expense saved,
// audited and red-reversed through the window with the account moving in the database, the state
// texts (including a bill in a closed month), and a receipt built from a sales bill's header.
#include "AppClient.h"
#include "MsgBox.h"
#include "TestAppClient.h"
#include "DBGrid.h"
#include "bills/MoneyBillForm.h"

#include "store/Store.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

using namespace belq;
using namespace belq::money;
namespace mb = belq::msgbox;

namespace {

struct Db {
    explicit Db(const QString& dir) : store(dir), db(store.open(QStringLiteral("Quorvel_demo"))) {}
    ~Db() { sqlite3_close(db); }
    server::Store store;
    sqlite3* db;
    double num(const QString& sql) {
        server::Stmt st(db, sql);
        return st.step() ? sqlite3_column_double(st.get(), 0) : -99999;
    }
    int64_t insert(const QString& sql) {
        server::exec(db, sql);
        return sqlite3_last_insert_rowid(db);
    }
};

void set(ClientDataSet& ds, const char* field, const Variant& v) {
    if (ds.state() != DataSetState::Edit && ds.state() != DataSetState::Insert) ds.edit();
    ds.fieldByName(QString::fromLatin1(field)).setValue(v);
}

QString lastText() { return mb::script::last().text; }

}  // namespace

class MoneyWindowTest : public QObject {
    Q_OBJECT
    test::LiveAppServer server{{.exportPort = true}};
    std::unique_ptr<Db> db;
    int64_t partner = 0, account = 0;

private slots:
    void initTestCase() {
        const QString error = test::startDemoClient(server);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        AppClient->BooksOpened = true;
        db = std::make_unique<Db>(server.dataDir());
        partner = db->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('W1', '窗口客户')"));
        account = db->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('窗口现金', 'W1')"));
        mb::script::begin();
    }
    void cleanupTestCase() {
        mb::script::end();
        db.reset();
        test::stopDemoClient(server);
    }

    // The receipt refuses in its own order: payer, salesman, department, account lines, amounts.
    void receiptChecks() {
        std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(19, false, -1));
        QVERIFY(w);
        QVERIFY(w->lblNumber->text().startsWith(QStringLiteral("SKD")));
        QCOMPARE(w->cdsMain.fieldByName(QStringLiteral("BillManID")).asInteger(), 1);
        struct Step {
            std::function<void()> fill;
            QString refusal;
        };
        // The new bill's blank line counts as a line until the blank lines are dropped, after the
        // department.
        const QList<Step> steps = {
            {[] {}, QStringLiteral("付款单位不能为空!")},
            {[&] { set(w->cdsMain, "PAYUNITIDX", Variant(int32_t(partner))); }, QStringLiteral("业务员信息不能为空!")},
            {[&] { set(w->cdsMain, "OperID", Variant(int32_t(1))); }, QStringLiteral("请选择部门！")},
            {[&] { set(w->cdsMain, "DepartID", Variant(int32_t(1))); }, QStringLiteral("账户信息不能为空!")},
        };
        for (const Step& s : steps) {
            s.fill();
            mb::script::clearShown();
            QVERIFY(!w->SaveBill());
            QCOMPARE(lastText(), s.refusal);
        }
        QCOMPARE(w->cdsDetail.recordCount(), 0);   // the blank line is gone
        w->cbLinePick->setCurrentIndex(w->cbLinePick->findData(int(account)));
        w->AppendDetailRow();
        set(w->cdsDetail, "SUMMONEY", Variant(100.0));
        w->cdsDetail.post();
        // The settled amount must match the receipt's amount.
        w->cdsReceMoneyBill.append();
        w->cdsReceMoneyBill.fieldByName(QStringLiteral("BILLNUMBER")).setValue(Variant(QStringLiteral("X")));
        w->cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).setValue(Variant(100.0));
        w->cdsReceMoneyBill.fieldByName(QStringLiteral("RECEMONEY")).setValue(Variant(90.0));
        w->cdsReceMoneyBill.post();
        mb::script::clearShown();
        QVERIFY(!w->SaveBill());
        QCOMPARE(lastText(), QStringLiteral("金额不一致!"));
    }

    // An expense through the window: saved, audited (the account goes down in the database), red
    // reversed; the state texts follow.
    void expenseEndToEnd() {
        std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(17, false, -1));
        QVERIFY(w);
        w->cbAccount->setCurrentIndex(w->cbAccount->findData(int(account)));
        QVERIFY(w->cbLinePick->count() > 1);
        w->cbLinePick->setCurrentIndex(1);
        w->AppendDetailRow();
        set(w->cdsDetail, "SUMMONEY", Variant(42.5));
        w->cdsDetail.post();
        set(w->cdsMain, "DepartID", Variant(int32_t(1)));
        mb::script::clearShown();
        QVERIFY2(w->SaveBill(), qPrintable(lastText()));
        QVERIFY(w->FCurBillIdx > 0);
        QCOMPARE(w->stateText(), QStringLiteral("未审核"));
        QVERIFY(w->AuditBill());
        QCOMPARE(w->LabSign->text(), QStringLiteral("已审核"));
        QVERIFY(w->cdsMain.readOnly());
        QCOMPARE(db->num(QStringLiteral("SELECT sum(InMoney - OutMoney) FROM AccountLog WHERE AccountID = %1").arg(account)), -42.5);
        // A posted bill is not voided.
        mb::script::clearShown();
        QVERIFY(!w->VoidBill());
        QCOMPARE(lastText(), QStringLiteral("请先反审核单据！"));
        mb::script::clearShown();
        QVERIFY(w->UnauditBill());
        QCOMPARE(w->LabSign->text(), QStringLiteral("已红冲"));
        QCOMPARE(db->num(QStringLiteral("SELECT sum(InMoney - OutMoney) FROM AccountLog WHERE AccountID = %1").arg(account)), 0.0);

        // A saved bill dated in a closed month opens editable but not postable.
        std::unique_ptr<TMoneyBillForm> n(ShowMoneyBill(17, false, -1));
        n->cbAccount->setCurrentIndex(n->cbAccount->findData(int(account)));
        n->cbLinePick->setCurrentIndex(1);
        n->AppendDetailRow();
        set(n->cdsDetail, "SUMMONEY", Variant(5.0));
        n->cdsDetail.post();
        set(n->cdsMain, "DepartID", Variant(int32_t(1)));
        QVERIFY(n->SaveBill());
        const int idx = n->FCurBillIdx;
        db->insert(QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (1, '2000-01-01', date('now', '+1 day'))"));
        std::unique_ptr<TMoneyBillForm> c(ShowMoneyBill(17, true, idx));
        QVERIFY(c);
        QCOMPARE(c->LabSign->text(), QStringLiteral("未审核且结转"));
        QVERIFY(!c->acts.actAuditData->isEnabled());
        QVERIFY(c->acts.actSaveData->isEnabled());
        db->insert(QStringLiteral("DELETE FROM MonthClose"));
    }

    // A receipt built from a sales bill: one line and one settled row of the amount after the rebate,
    // with the sale's receiving account, which saved and posted settles the sale; from a sales return,
    // the negated amount and no account.
    void builtFromSale() {
        ClientDataSet sale;
        sale.createDataSet({FieldDef{QStringLiteral("TRADEUNITIDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("DepartID"), FieldType::Integer, 0, false},
                            FieldDef{QStringLiteral("OperID"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("GATHERINGPAYACCIDX"), FieldType::Integer, 0, false},
                            FieldDef{QStringLiteral("AFDISCNTMONEY"), FieldType::Float, 0, false}, FieldDef{QStringLiteral("AFDISCOUNTMONEY"), FieldType::Float, 0, false},
                            FieldDef{QStringLiteral("FAVOURMONEY"), FieldType::Float, 0, false}, FieldDef{QStringLiteral("BILLNUMBER"), FieldType::String, 50, false},
                            FieldDef{QStringLiteral("BILLDATE"), FieldType::DateTime, 0, false}, FieldDef{QStringLiteral("REMARK"), FieldType::String, 300, false}});
        sale.append();
        set(sale, "TRADEUNITIDX", Variant(int32_t(partner)));
        set(sale, "DepartID", Variant(int32_t(1)));
        set(sale, "OperID", Variant(int32_t(1)));
        set(sale, "GATHERINGPAYACCIDX", Variant(int32_t(account)));
        set(sale, "AFDISCNTMONEY", Variant(1000.0));
        set(sale, "AFDISCOUNTMONEY", Variant(300.0));
        set(sale, "FAVOURMONEY", Variant(50.0));
        set(sale, "BILLNUMBER", Variant(QStringLiteral("XSKDW0001")));
        sale.post();
        // The audited sale on the server, as its posting leaves it.
        const int64_t saleIdx = db->insert(QStringLiteral("INSERT INTO DEIM_SALEBILLMTB (BILLNUMBER, BILLDATE, BILLTYPEIDX, TRADEUNITIDX, AUDIT, ISCANCLE, ishongchong) "
                                                          "VALUES ('XSKDW0001', date('now'), 14, %1, 1, 0, 0)").arg(partner));
        db->insert(QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney) VALUES (14, %1, 'XSKDW0001', date('now'), %2, 950, 0)")
                       .arg(saleIdx)
                       .arg(partner));
        for (const bool isReturn : {false, true}) {
            std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(19, false, -1));
            w->FillFromGoodsBill(sale, isReturn);
            const double a = isReturn ? -250.0 : 950.0;
            QCOMPARE(w->cdsDetail.recordCount(), 1);
            QCOMPARE(w->cdsDetail.fieldByName(QStringLiteral("SUMMONEY")).asFloat(), a);
            QCOMPARE(w->cdsDetail.fieldByName(QStringLiteral("ACCOUNTIDX")).isNull(), isReturn);
            QCOMPARE(w->cdsReceMoneyBill.recordCount(), 1);
            QCOMPARE(w->cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).asFloat(), a);
            QCOMPARE(w->cdsReceMoneyBill.fieldByName(QStringLiteral("RECEMONEY")).asFloat(), a);
            QCOMPARE(w->cdsMain.fieldByName(QStringLiteral("PAYUNITIDX")).asInteger(), int(partner));
            QCOMPARE(w->cdsMain.fieldByName(QStringLiteral("OperID")).asInteger(), 1);
            if (isReturn) continue;
            // Saved and posted as it stands, the receipt settles the sale in full.
            // Both grids total their amounts, before the save, after it and when the receipt is opened again.
            const auto totals = [](TMoneyBillForm* r, double amount) {
                QVERIFY(r->Grd1->footerVisible() && r->Grd2->footerVisible());
                QCOMPARE(r->Grd1->footerValue(QStringLiteral("SUMMONEY")).toDouble(), amount);
                QCOMPARE(r->Grd2->footerValue(QStringLiteral("RECEMONEY")).toDouble(), amount);
                QCOMPARE(r->Grd1->footerText(r->Grd1->fieldNameOfModelColumn(r->Grd1->horizontalHeader()->logicalIndex(0))).isEmpty(), false);
            };
            totals(w.get(), a);
            mb::script::clearShown();
            QVERIFY2(w->SaveBill(), qPrintable(lastText()));
            totals(w.get(), a);
            {
                std::unique_ptr<TMoneyBillForm> again(ShowMoneyBill(19, true, w->FCurBillIdx));
                QVERIFY(again);
                totals(again.get(), a);
            }
            QVERIFY2(w->AuditBill(), qPrintable(lastText()));
            QCOMPARE(db->num(QStringLiteral("SELECT sum(S.RECEMONEY) FROM DEIM_RECEMONEYBILL S JOIN DEIM_GATHERMTB G ON G.IDX = S.MAINTABLEIDX "
                                            "WHERE G.AUDIT = 1 AND S.SETTLEBILLTYPE = 14 AND S.SETTLEBILLIDX = %1").arg(saleIdx)),
                     950.0);
            QCOMPARE(db->num(QStringLiteral("SELECT sum(ReceMoney) FROM RecePayLog WHERE TradeID = %1").arg(partner)), 0.0);
        }
    }
};

QTEST_MAIN(MoneyWindowTest)
#include "tst_money_window.moc"
