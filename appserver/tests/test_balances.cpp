// A partner's and a money account's balance are facts of the partner and the account, against a live
// server: a clerk who sees only his own bills and his granted partners, warehouse, goods and account
// settles the administrator's sale and purchase (settlement is by partner); the partner picker, the
// balances window, both ledgers (opening, running and closing balance), the reconciliation and the
// cash and bank summary and ledger then show him the figures the administrator sees, and nothing of
// the administrator's bills beyond their day, type, number and amounts: no remark, no lines.
#include "BillCalls.h"
#include "LiveBooks.h"

#include <QTest>

#include <cmath>

using namespace belq;
using namespace belq::test;

namespace {

const QString kAdminRemark = QStringLiteral("管理员备注");

// A QTwoDataByIntAndDate call: the first packet in, both packets and the flag out.
VariantList report(Client& c, const char* command, const QDate& begin, const QDate& end, const Variant& first, const Variant& second = Variant(),
                   bool flag = false) {
    return call(c.main, "QTwoDataByIntAndDate",
                {Variant(int32_t(1)), Variant(int32_t(0)), Variant(begin), Variant(end), first, second, Variant(command), Variant(flag)});
}

// The value of `field` in the rows whose `keyField` is `key` (the last such row).
Variant valueOf(const DataPacket& p, const char* keyField, const Variant& key, const char* field) {
    const int k = p.fieldIndex(QString::fromLatin1(keyField)), f = p.fieldIndex(QString::fromLatin1(field));
    Variant out;
    for (const VariantList& r : p.rows)
        if (k >= 0 && f >= 0 && r[size_t(k)].toString() == key.toString()) out = r[size_t(f)];
    return out;
}

// Every text of a packet, to look for what must not show.
QString allTexts(const Variant& v) {
    QStringList out;
    if (const DataPacket* p = v.packet())
        for (const VariantList& r : p->rows)
            for (const Variant& c : r)
                if (c.kind() == VariantKind::Text) out << c.toString();
    return out.join(QLatin1Char('|'));
}

}  // namespace

class BalancesTest : public LiveBooks {
    Q_OBJECT
    int clerk = 0;
    int64_t customer = 0, supplier = 0, warehouse = 0, goods = 0, account = 0;
    QString adminSale, adminPurchase;
    // customer owes 225.50 - 200 - 20; the company owes the supplier 150 - 100; the account holds
    // 200 - 100 + 20.
    static constexpr double kReceivable = 5.5, kPayable = 50, kAccount = 120;

    void fixture(Client& c, const QString& sql) { QVERIFY2(execFixture(c, sql), qPrintable(sql)); }
    // A receipt (19) or payment (20) by the user of `c` of `sum` through the account, settling `settled`
    // (a bill number) or nothing; audited.
    void money(Client& c, int type, int64_t partner, double sum, const QString& settled, const QString& remark) {
        const bool receipt = type == 19;
        const FixtureFields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                              {receipt ? QStringLiteral("PAYUNITIDX") : QStringLiteral("GATHERUNITIDX"), Variant(partner)},
                              {QStringLiteral("DepartID"), Variant(int64_t(1))},
                              {QStringLiteral("OperID"), Variant(int64_t(1))},
                              {QStringLiteral("REMARK"), Variant(remark)}};
        const Variant rows = settled.isEmpty()
                                 ? Variant()
                                 : Variant(insertRows({{{QStringLiteral("BILLNUMBER"), Variant(settled)},
                                                        {receipt ? QStringLiteral("RECEMONEY") : QStringLiteral("BALANCEMONEY"), Variant(sum)}}}));
        const VariantList r = saveMoneyBill(c.main, receipt ? "UBANKUpdateGather" : "UBANKUpdatePayMent", QDate::currentDate(), h,
                                            {{{QStringLiteral("ACCOUNTIDX"), Variant(account)}, {QStringLiteral("SUMMONEY"), Variant(sum)}}}, rows, "x");
        QVERIFY2(r[7].toBool(), qPrintable(r[8].toString()));
        const VariantList posted = postBill(c.main, "UDeltaData", receipt ? "UBANKUpdateGatherAudit" : "UBANKUpdatePayMentAudit", r[6].toInt());
        QVERIFY2(posted[3].toBool(), qPrintable(posted[4].toString()));
    }
    // An audited goods bill of `type` by the administrator: `qty` of the goods at `price`.
    QString goodsBill(Client& admin, int type, int64_t partner, double qty, double price) {
        const auto& t = typeOf(type);
        Fields h = todaysHeader(t, partner, warehouse, warehouse);
        h.append({QStringLiteral("REMARK"), Variant(kAdminRemark)});
        const BillAnswer a = saveNewBill(admin.main, type, h, {billLine(t, 1, goods, qty, price)});
        if (!a.ok || !postBillAnswer(admin.main, t.audit, t.auditMethod, a.idx).ok) return QString();
        return f->billNumber(t.header, a.idx);
    }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        customer = newPartner(QStringLiteral("BC"), QStringLiteral("余额客户"));
        supplier = newPartner(QStringLiteral("BS"), QStringLiteral("余额供应商"));
        warehouse = newWarehouse(QStringLiteral("余额仓库"));
        goods = nextGoods(QStringLiteral("BG"), QStringLiteral("余额货品"));
        account = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('余额账户', 'BA')"));
        Client admin(server.port());
        admin.bind();
        fixture(admin,
                QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, LOOKCangku, LOOKZhanghu) "
                               "values ('bclerk', '收款员', '', 0, 0, 0, 0, 0, 0, 0, 0)"));
        clerk = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'bclerk'")));
        QVERIFY(clerk > 1);
        // Receipts, payments and sales (add, audit), the balances window, the cash and bank reports, the
        // settlement per bill.
        fixture(admin, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (19, %1, 67), (20, %1, 67), (175, %1, 1), "
                                      "(181, %1, 1), (182, %1, 1), (14, %1, 67), (231, %1, 1)")
                           .arg(clerk));
        fixture(admin,
                QStringLiteral("insert into BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) values (%1, %2), (%1, %3)").arg(clerk).arg(customer).arg(supplier));
        fixture(admin, QStringLiteral("insert into STM_USRSTM (UserIDX, STMIDX) values (%1, %2)").arg(clerk).arg(warehouse));
        fixture(admin, QStringLiteral("insert into STM_USRGOODS (USERIDX, GOODSIDX) values (%1, %2)").arg(clerk).arg(goods));
        fixture(admin, QStringLiteral("insert into STM_USRACCOUNT (USRIDX, ACCOUNTIDX) values (%1, %2)").arg(clerk).arg(account));
        // He sees the amounts of sales and purchases (without, a goods bill's amounts are blank in the
        // ledgers, its balances stay).
        fixture(admin, QStringLiteral("insert into STM_USRPRICE (USERIDX, SALEPRICE, STOCKPRICE) values (%1, 1, 1)").arg(clerk));

        adminPurchase = goodsBill(admin, 2, supplier, 10, 15);
        adminSale = goodsBill(admin, 14, customer, 2, 112.75);
        QVERIFY(!adminPurchase.isEmpty() && !adminSale.isEmpty());
        money(admin, 19, customer, 20, QString(), kAdminRemark);
        Client c(server.port());
        c.bind(clerk);
        money(c, 19, customer, 200, adminSale, QStringLiteral("收款员收款"));
        money(c, 20, supplier, 100, adminPurchase, QStringLiteral("收款员付款"));
    }

    // The picker's and the balances window's figures, the same for both users.
    void pickerAndBalances() {
        for (const int user : {1, clerk}) {
            Client c(server.port());
            c.bind(user);
            const VariantList picked = call(c.query, "QueryTradeList",
                                            {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(false), Variant(QString()), Variant(QString()),
                                             Variant(QString()), Variant(), Variant(false)});
            QVERIFY2(picked[8].toBool(), qPrintable(picked[7].toString()));
            const DataPacket* p = picked[7].packet();
            QVERIFY(p);
            QCOMPARE(valueOf(*p, "IDX", Variant(customer), "Receivable").toDouble(), kReceivable);
            QCOMPARE(valueOf(*p, "IDX", Variant(supplier), "Payable").toDouble(), kPayable);

            const VariantList b = report(c, "QQURYGetShouldReceAndPayx", QDate(), QDate(), Variant(int32_t(3)), Variant(QStringLiteral("余额")));
            QVERIFY2(b[7].toBool(), qPrintable(b[4].toString()));
            const DataPacket* rows = b[4].packet();
            QVERIFY(rows);
            QCOMPARE(valueOf(*rows, "TRADEUNITIDX", Variant(customer), "SHOUDRECEVE").toDouble(), kReceivable);
            QCOMPARE(valueOf(*rows, "TRADEUNITIDX", Variant(supplier), "SHOUDPAY").toDouble(), kPayable);
        }
    }

    // The ledgers of both sides and the reconciliation: opening, every row and the closing balance as the
    // administrator sees them; the administrator's rows without their remark and lines for the clerk.
    void ledgers() {
        const QDate today = QDate::currentDate(), tomorrow = today.addDays(1);
        const struct {
            const char* command;
            int64_t partner;
            double closing;
            QString adminBill;
        } cases[] = {{"QQURYGetShouldReceveSub", customer, kReceivable, adminSale}, {"QQURYGetShouldPaySub", supplier, kPayable, adminPurchase}};
        for (const auto& k : cases) {
            QStringList seen[2];
            for (const int user : {1, clerk}) {
                Client c(server.port());
                c.bind(user);
                const VariantList r = report(c, k.command, today, today, Variant(int32_t(k.partner)), Variant(QString()));
                QVERIFY2(r[7].toBool(), k.command);
                QCOMPARE(r[5].toString().toDouble(), 0.0);
                const DataPacket* p = r[4].packet();
                QVERIFY(p);
                QCOMPARE(p->rows.size(), size_t(k.partner == customer ? 3 : 2));
                const int fNo = p->fieldIndex(QStringLiteral("BILLNUMBER")), fAdd = p->fieldIndex(QStringLiteral("ADDMONEY")),
                          fDec = p->fieldIndex(QStringLiteral("DECREEMONEY")), fBal = p->fieldIndex(QStringLiteral("RECEVEMONEY"));
                double running = 0;
                for (const VariantList& row : p->rows) {
                    running = std::round((running + row[size_t(fAdd)].toDouble() - row[size_t(fDec)].toDouble()) * 100) / 100;
                    QCOMPARE(row[size_t(fBal)].toDouble(), running);
                    seen[user == 1 ? 0 : 1] << QStringLiteral("%1:%2").arg(row[size_t(fNo)].toString()).arg(row[size_t(fBal)].toDouble());
                }
                QCOMPARE(running, k.closing);
                QCOMPARE(valueOf(*p, "BILLNUMBER", Variant(k.adminBill), "remark").toString(), user == 1 ? kAdminRemark : QString());
                if (user != 1) QVERIFY2(!allTexts(r[4]).contains(kAdminRemark), qPrintable(allTexts(r[4])));
                // The next day opens with the closing balance.
                const VariantList next = report(c, k.command, tomorrow, tomorrow, Variant(int32_t(k.partner)), Variant(QString()));
                QVERIFY(next[7].toBool());
                QCOMPARE(next[5].toString().toDouble(), k.closing);
            }
            QCOMPARE(seen[1], seen[0]);
        }
        // The reconciliation: the opening row and the rows add up to the same balance; the
        // administrator's sale is one row of its amount without its goods for the clerk.
        for (const int user : {1, clerk}) {
            Client c(server.port());
            c.bind(user);
            const VariantList r = report(c, "QQURYGetShouldReceveSubGood", today, today, Variant(int32_t(customer)), Variant(), true);
            QVERIFY(r[7].toBool());
            const DataPacket* p = r[4].packet();
            QVERIFY(p);
            const int fAdd = p->fieldIndex(QStringLiteral("ADDMONEY")), fDec = p->fieldIndex(QStringLiteral("DECREEMONEY")),
                      fBal = p->fieldIndex(QStringLiteral("RECEVEMONEY"));
            double balance = p->rows.front()[size_t(fBal)].toDouble();
            for (size_t i = 1; i < p->rows.size(); ++i) balance += p->rows[i][size_t(fAdd)].toDouble() - p->rows[i][size_t(fDec)].toDouble();
            QCOMPARE(std::round(balance * 100) / 100, kReceivable);
            QCOMPARE(valueOf(*p, "BILLNUMBER", Variant(adminSale), "ADDMONEY").toDouble(), 225.5);
            QCOMPARE(valueOf(*p, "BILLNUMBER", Variant(adminSale), "GOODNAME").isNull(), user != 1);
        }
    }

    // The cash and bank summary and ledger of the granted account: the account's whole balance.
    void moneyAccount() {
        const QDate today = QDate::currentDate(), tomorrow = today.addDays(1);
        QStringList seen[2];
        for (const int user : {1, clerk}) {
            Client c(server.port());
            c.bind(user);
            const VariantList sum = report(c, "QQURYGetMoneyAccMtb", today, today, Variant());
            QVERIFY(sum[7].toBool());
            QCOMPARE(valueOf(*sum[4].packet(), "ACCOUNTID", Variant(account), "SUMMONEY").toDouble(), kAccount);
            const VariantList led = report(c, "QQURYGetMoneyAccSub", today, today, Variant(int32_t(account)));
            QVERIFY(led[7].toBool());
            const DataPacket* p = led[4].packet();
            QVERIFY(p);
            QCOMPARE(p->rows.size(), size_t(4));  // the opening row and three movements
            const int fNo = p->fieldIndex(QStringLiteral("BILLNUMBER")), fLeft = p->fieldIndex(QStringLiteral("LEFTMONEY"));
            for (const VariantList& row : p->rows)
                seen[user == 1 ? 0 : 1] << QStringLiteral("%1:%2").arg(row[size_t(fNo)].toString()).arg(row[size_t(fLeft)].toDouble());
            QCOMPARE(p->rows.back()[size_t(fLeft)].toDouble(), kAccount);
            const VariantList next = report(c, "QQURYGetMoneyAccSub", tomorrow, tomorrow, Variant(int32_t(account)));
            QCOMPARE(next[4].packet()->rows.front()[size_t(fLeft)].toDouble(), kAccount);
        }
        QCOMPARE(seen[1], seen[0]);
        // An account not granted to the clerk answers nothing of its balance to him.
        const int64_t other = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('他人账户', 'BX')"));
        Client admin(server.port());
        admin.bind();
        const FixtureFields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                              {QStringLiteral("PAYUNITIDX"), Variant(customer)},
                              {QStringLiteral("DepartID"), Variant(int64_t(1))},
                              {QStringLiteral("OperID"), Variant(int64_t(1))}};
        const VariantList r = saveMoneyBill(admin.main, "UBANKUpdateGather", QDate::currentDate(), h,
                                            {{{QStringLiteral("ACCOUNTIDX"), Variant(other)}, {QStringLiteral("SUMMONEY"), Variant(33.0)}}}, Variant(), "x");
        QVERIFY(r[7].toBool());
        QVERIFY(postBill(admin.main, "UDeltaData", "UBANKUpdateGatherAudit", r[6].toInt())[3].toBool());
        Client c(server.port());
        c.bind(clerk);
        const VariantList led = report(c, "QQURYGetMoneyAccSub", tomorrow, tomorrow, Variant(int32_t(other)));
        QVERIFY(led[7].toBool());
        QCOMPARE(led[4].packet()->rows.size(), size_t(1));
        QCOMPARE(led[4].packet()->rows.front()[size_t(led[4].packet()->fieldIndex(QStringLiteral("LEFTMONEY")))].toDouble(), 0.0);
        QVERIFY(valueOf(*report(c, "QQURYGetMoneyAccMtb", today, today, Variant())[4].packet(), "ACCOUNTID", Variant(other), "SUMMONEY").isNull());
        // The customer's balance moved for both users alike.
        for (const int user : {1, clerk}) {
            Client u(server.port());
            u.bind(user);
            const VariantList b = report(u, "QQURYGetShouldReceAndPayx", QDate(), QDate(), Variant(int32_t(3)), Variant(QStringLiteral("余额客户")));
            QCOMPARE(valueOf(*b[4].packet(), "TRADEUNITIDX", Variant(customer), "SHOUDRECEVE").toDouble(), kReceivable - 33);
        }
    }

    // What is open of the clerk's own sale counts the administrator's receipt that settled part of it:
    // the settlement per bill shows him what the administrator sees of it.
    void openAmountsCountEverySettlement() {
        Client c(server.port());
        c.bind(clerk);
        const auto& sale = typeOf(14);
        const BillAnswer a = saveNewBill(c.main, 14, todaysHeader(sale, customer, warehouse, warehouse), {billLine(sale, 1, goods, 1, 80)});
        QVERIFY2(a.ok, qPrintable(a.error));
        QVERIFY(postBillAnswer(c.main, sale.audit, sale.auditMethod, a.idx).ok);
        const QString own = f->billNumber(sale.header, a.idx);
        Client admin(server.port());
        admin.bind();
        money(admin, 19, customer, 30, own, kAdminRemark);
        for (const int user : {1, clerk}) {
            Client u(server.port());
            u.bind(user);
            const VariantList r = report(u, "QQURYGetShouKuanQK", QDate::currentDate(), QDate::currentDate(), Variant(int32_t(user)));
            QVERIFY2(r[7].toBool(), qPrintable(r[4].toString()));
            const DataPacket* p = r[4].packet();
            QVERIFY(p);
            QCOMPARE(valueOf(*p, "BILLNUMBER", Variant(own), "RECEVEMONEY").toDouble(), 30.0);
            QCOMPARE(valueOf(*p, "BILLNUMBER", Variant(own), "LeftJieSuan").toDouble(), 50.0);
        }
    }
};

QTEST_GUILESS_MAIN(BalancesTest)
#include "test_balances.moc"
