// The money bills against a live server: each bill type's effect on money accounts, receivables and
// payables and its red reversal; settlement against open sales bills (partial, full, over-settlement
// refused, reversal giving the open amount back, returns settled with negative amounts); concurrent
// audits settling one bill; and the server's refusals (rights, books, closed months, bill of another
// type in a shared table, void of an audited bill).
#include "BillCatalogue.h"
#include "DemoFiles.h"
#include "LiveAppServer.h"
#include "ServerSession.h"
#include "TestThread.h"

#include "store/Store.h"

#include <QTest>

#include <atomic>
#include <cmath>

using namespace belq;
using namespace belq::test;

namespace {

const QString kDb = QStringLiteral("Quorvel_demo");
using Fields = FixtureFields;

using Files = DemoFiles;

Variant deltaOrNone(const std::vector<Fields>& rows) { return rows.empty() ? Variant() : Variant(insertRows(rows)); }

struct Answer {
    bool ok = false;
    int idx = 0;
    QString error;
};

// The tables and commands of one money bill type, as the bill catalogue names them.
using Kind = bills::BillKind;
const Kind& kind(int type) { return bills::billKindOf(type); }

Answer save(Client& c, const Kind& k, const Variant& header, const Variant& lines, const Variant& settled = Variant(), int idx = -1) {
    const VariantList r = call(c.main, "UTwoDeltaDataAndOutInt",
                               {Variant(int32_t(1)), Variant(int32_t(-1)), Variant(QDate::currentDate()), Variant("admin"), header, lines,
                                Variant(int32_t(idx)), Variant(false), settled, Variant(k.save)});
    return {r[7].toBool(), r[6].toInt(), r[8].toString()};
}

Answer post(Client& c, const char* command, int idx) {
    // The "uid|acc" text names another user and account set: the server must not read it.
    const VariantList r = postBill(c.main, "UDeltaData", command, idx, "someone", "9|7");
    return {r[3].toBool(), idx, r[4].toString()};
}

DataPacket load(Client& c, const char* command, int64_t arg) {
    const VariantList r = call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(arg)), Variant(), Variant(command), Variant(false)});
    const DataPacket* p = r[2].packet();
    return p ? *p : DataPacket();
}

// WJJE of one bill in a partner's open list (0 when it is not listed).
double openOf(Client& c, const char* command, int64_t partner, const QString& number) {
    const DataPacket p = load(c, command, partner);
    const int fn = p.fieldIndex(QStringLiteral("BILLNUMBER")), fw = p.fieldIndex(QStringLiteral("WJJE"));
    if (fn < 0 || fw < 0) return -99999;
    for (const VariantList& r : p.rows)
        if (r[size_t(fn)].toString() == number) return r[size_t(fw)].toDouble();
    return 0;
}

}  // namespace

class MoneyServerTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    std::unique_ptr<Files> f;
    int64_t partner = 0, acc1 = 0, acc2 = 0;
    int seq = 0;

    double balance(int64_t account) {
        return f->num(QStringLiteral("SELECT ifnull(sum(InMoney - OutMoney), 0) FROM AccountLog WHERE AccountID = %1").arg(account));
    }
    double rece(int64_t p) { return f->num(QStringLiteral("SELECT ifnull(sum(ReceMoney), 0) FROM RecePayLog WHERE TradeID = %1").arg(p)); }
    double pay(int64_t p) { return f->num(QStringLiteral("SELECT ifnull(sum(PayMoney), 0) FROM RecePayLog WHERE TradeID = %1").arg(p)); }

    // An audited sale (or another settled bill) of `amount` for the partner, as the goods posting
    // leaves it: the header and its RecePayLog row.
    QString postedBill(int type, const char* table, const char* partnerColumn, int64_t p, double amount) {
        const QString number = QStringLiteral("B%1-%2").arg(type).arg(++seq);
        const int64_t idx = f->insert(QStringLiteral("INSERT INTO %1 (BILLNUMBER, BILLDATE, BILLTYPEIDX, %2, AUDIT, ISCANCLE, ishongchong, REMARK) "
                                                     "VALUES ('%3', date('now'), %4, %5, 1, 0, 0, '货款')")
                                          .arg(QLatin1String(table), QLatin1String(partnerColumn), number)
                                          .arg(type)
                                          .arg(p));
        const bool payable = type == 2 || type == 10;
        f->exec(QStringLiteral(
                    "INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney) VALUES (%1, %2, '%3', date('now'), %4, %5, %6)")
                    .arg(type)
                    .arg(idx)
                    .arg(number)
                    .arg(p)
                    .arg(payable ? 0.0 : amount)
                    .arg(payable ? amount : 0.0));
        return number;
    }

    // A receipt of `amount` into acc1 settling the given bills.
    Answer receipt(Client& c, int64_t p, double amount, const QList<std::pair<QString, double>>& settles) {
        std::vector<Fields> rows;
        for (const auto& [number, v] : settles) rows.push_back({{QStringLiteral("BILLNUMBER"), Variant(number)}, {QStringLiteral("RECEMONEY"), Variant(v)}});
        return save(c, kind(19),
                    Variant(insertRows({{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                                         {QStringLiteral("PAYUNITIDX"), Variant(p)},
                                         {QStringLiteral("DepartID"), Variant(int64_t(1))},
                                         {QStringLiteral("OperID"), Variant(int64_t(1))}}})),
                    Variant(insertRows({{{QStringLiteral("ACCOUNTIDX"), Variant(acc1)}, {QStringLiteral("SUMMONEY"), Variant(amount)}}})), deltaOrNone(rows));
    }

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        f = std::make_unique<Files>(server.dataDir());
        partner = f->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('M1', '往来一')"));
        acc1 = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('现金', 'A1')"));
        acc2 = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('银行', 'A2')"));
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET HASOPEN = 1, OPENTIME = '2000-01-01'"), f->sys);
    }

    // Each bill type of 100: what its audit does to the two accounts, the receivable and the payable,
    // and its red reversal undoing exactly that.
    void everyBillType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("a1");
        QTest::addColumn<double>("a2");
        QTest::addColumn<double>("receivable");
        QTest::addColumn<double>("payable");
        QTest::newRow("expense") << 17 << -100.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("other income") << 18 << 100.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("receipt") << 19 << 100.0 << 0.0 << -100.0 << 0.0;
        QTest::newRow("payment") << 20 << -100.0 << 0.0 << 0.0 << -100.0;
        QTest::newRow("bank transfer") << 21 << -100.0 << 100.0 << 0.0 << 0.0;
        QTest::newRow("fund increase") << 51 << 100.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("fund decrease") << 52 << -100.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("receivable increase") << 53 << 0.0 << 0.0 << 100.0 << 0.0;
        QTest::newRow("receivable decrease") << 54 << 0.0 << 0.0 << -100.0 << 0.0;
        QTest::newRow("payable increase") << 55 << 0.0 << 0.0 << 0.0 << 100.0;
        QTest::newRow("payable decrease") << 56 << 0.0 << 0.0 << 0.0 << -100.0;
    }
    void everyBillType() {
        QFETCH(int, type);
        QFETCH(double, a1);
        QFETCH(double, a2);
        QFETCH(double, receivable);
        QFETCH(double, payable);
        const Kind& k = kind(type);
        Client c(server.port());
        c.bind();
        Fields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                 {QStringLiteral("DepartID"), Variant(int64_t(1))},
                 {QStringLiteral("OperID"), Variant(int64_t(1))}};
        std::vector<Fields> lines;
        // Two lines of 60 and 40, so that the header amount is the server's sum of them.
        const auto twoLines = [&](const char* key, int64_t v) {
            lines = {{{QString::fromLatin1(key), Variant(v)}, {QStringLiteral("SUMMONEY"), Variant(60.0)}},
                     {{QString::fromLatin1(key), Variant(v)}, {QStringLiteral("SUMMONEY"), Variant(40.0)}}};
        };
        switch (type) {
            case 17:
            case 18:
                h.append({QStringLiteral("BALANCEACTIDX"), Variant(acc1)});
                twoLines("ITEMIDX", 71);
                break;
            case 19:
                h.append({QStringLiteral("PAYUNITIDX"), Variant(partner)});
                twoLines("ACCOUNTIDX", acc1);
                break;
            case 20:
                h.append({QStringLiteral("GATHERUNITIDX"), Variant(partner)});
                twoLines("ACCOUNTIDX", acc1);
                break;
            case 21:
                h += Fields{{QStringLiteral("PAYACCOUNTIDX"), Variant(acc1)},
                            {QStringLiteral("RECACCOUNTIDX"), Variant(acc2)},
                            {QStringLiteral("SUMMONEY"), Variant(100.0)}};
                break;
            case 51:
            case 52:
                h.append({QStringLiteral("ACCOUNTIDX"), Variant(acc1)});
                twoLines("ITEMIDX", 71);
                break;
            default:
                h.append({QStringLiteral("TRADEUNITIDX"), Variant(partner)});
                twoLines("ITEMIDX", 71);
                break;
        }
        const double b1 = balance(acc1), b2 = balance(acc2), r0 = rece(partner), p0 = pay(partner);
        const Answer s = save(c, k, Variant(insertRows({h})), deltaOrNone(lines));
        QVERIFY2(s.ok && s.idx > 0, qPrintable(s.error));
        QCOMPARE(f->num(QStringLiteral("SELECT SUMMONEY FROM %1 WHERE IDX = %2").arg(QLatin1String(k.header)).arg(s.idx)), 100.0);
        QCOMPARE(f->num(QStringLiteral("SELECT BILLTYPEIDX FROM %1 WHERE IDX = %2").arg(QLatin1String(k.header)).arg(s.idx)), double(type));
        QCOMPARE(load(c, k.loadHeader, s.idx).rows.size(), size_t(1));
        // Nothing moves before the audit.
        QCOMPARE(balance(acc1), b1);
        const Answer a = post(c, k.audit, s.idx);
        QVERIFY2(a.ok, qPrintable(a.error));
        QVERIFY(!post(c, k.audit, s.idx).ok);
        QCOMPARE(balance(acc1) - b1, a1);
        QCOMPARE(balance(acc2) - b2, a2);
        QCOMPARE(rece(partner) - r0, receivable);
        QCOMPARE(pay(partner) - p0, payable);
        QCOMPARE(f->num(QStringLiteral("SELECT AuditManID FROM %1 WHERE IDX = %2").arg(QLatin1String(k.header)).arg(s.idx)), 1.0);
        // An audited bill is neither edited nor voided.
        QVERIFY(!save(c, k, Variant(), Variant(insertRows({{{QStringLiteral("ITEMIDX"), Variant(int64_t(71))}, {QStringLiteral("SUMMONEY"), Variant(5.0)}}})),
                      Variant(), s.idx)
                     .ok);
        const VariantList v = call(c.main, "UTwoDeltaData",
                                   {Variant(int32_t(type)), Variant(int32_t(s.idx)), Variant("admin"), Variant(int32_t(1)), Variant(int32_t(1)), Variant(false),
                                    Variant(), Variant("USYSTUpdateCancleBill")});
        QVERIFY(!v[5].toBool());

        const Answer r = post(c, k.unaudit, s.idx);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(!post(c, k.unaudit, s.idx).ok);
        QCOMPARE(balance(acc1), b1);
        QCOMPARE(balance(acc2), b2);
        QCOMPARE(rece(partner), r0);
        QCOMPARE(pay(partner), p0);
        const int rev = int(f->num(QStringLiteral("SELECT hcidx FROM %1 WHERE IDX = %2").arg(QLatin1String(k.header)).arg(s.idx)));
        QCOMPARE(f->num(QStringLiteral("SELECT ishongchong FROM %1 WHERE IDX = %2").arg(QLatin1String(k.header)).arg(s.idx)), 1.0);
        QCOMPARE(f->num(QStringLiteral("SELECT ishongchong FROM %1 WHERE IDX = %2").arg(QLatin1String(k.header)).arg(rev)), 2.0);
        QCOMPARE(f->num(QStringLiteral("SELECT hcidx FROM %1 WHERE IDX = %2").arg(QLatin1String(k.header)).arg(rev)), double(s.idx));
        QCOMPARE(f->num(QStringLiteral("SELECT SUMMONEY FROM %1 WHERE IDX = %2").arg(QLatin1String(k.header)).arg(rev)), -100.0);
        QCOMPARE(f->num(QStringLiteral("SELECT BILLTYPEIDX FROM %1 WHERE IDX = %2").arg(QLatin1String(k.header)).arg(rev)), double(type));
    }

    // Settlement of a sale of 1000: partial, over-settlement refused at save, full, the reversal giving
    // the open amount back; a settled total that differs from the receipt's amount is refused.
    void settlement() {
        Client c(server.port());
        c.bind();
        const int64_t p = f->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('M2', '往来二')"));
        const QString sale = postedBill(14, "DEIM_SALEBILLMTB", "TRADEUNITIDX", p, 1000);
        QCOMPARE(openOf(c, "QBANKGetGatherSaleMtb", p, sale), 1000.0);

        const Answer first = receipt(c, p, 600, {{sale, 600}});
        QVERIFY2(first.ok, qPrintable(first.error));
        QCOMPARE(openOf(c, "QBANKGetGatherSaleMtb", p, sale), 1000.0);  // saved, not audited
        QVERIFY(post(c, "UBANKUpdateGatherAudit", first.idx).ok);
        QCOMPARE(openOf(c, "QBANKGetGatherSaleMtb", p, sale), 400.0);
        // The sale's header keeps what is settled on it ("已结金额").
        const QString settledOnSale = QStringLiteral("SELECT HAVEPAYSUM FROM DEIM_SALEBILLMTB WHERE BILLNUMBER = '%1'").arg(sale);
        QCOMPARE(f->num(settledOnSale), 600.0);
        const DataPacket settled = load(c, "QBANKGetReceMoneyBill", first.idx);
        QCOMPARE(settled.rows.size(), size_t(1));
        QCOMPARE(settled.rows[0][size_t(settled.fieldIndex(QStringLiteral("SHOUDPAYMONEY")))].toDouble(), 1000.0);
        QCOMPARE(settled.rows[0][size_t(settled.fieldIndex(QStringLiteral("LEAVEMONEY")))].toDouble(), 400.0);

        struct Refusal {
            double amount;
            QList<std::pair<QString, double>> settles;
            QString error;
        };
        const QList<Refusal> refusals = {
            {500, {{sale, 500}}, QStringLiteral("结算金额不可大于单据金额!")},
            {400, {{sale, 200}, {sale, 200.01}}, QStringLiteral("结算金额不可大于单据金额!")},  // one bill twice
            {-100, {{sale, -100}}, QStringLiteral("结算金额不可大于单据金额!")},                // against the direction
            {400, {{sale, 300}}, QStringLiteral("金额不一致!")},
            {400, {{QStringLiteral("NO-SUCH"), 400}}, QString()},
        };
        for (const Refusal& r : refusals) {
            const Answer a = receipt(c, p, r.amount, r.settles);
            QVERIFY(!a.ok);
            if (!r.error.isEmpty()) QVERIFY2(a.error.contains(r.error), qPrintable(a.error));
        }
        // A sale of another partner is not settled by this payer.
        const int64_t other = f->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('M3', '往来三')"));
        QVERIFY(!receipt(c, other, 100, {{sale, 100}}).ok);

        // The rest, in cents that add up exactly.
        const Answer second = receipt(c, p, 400, {{sale, 399.99}, {sale, 0.01}});
        QVERIFY2(second.ok, qPrintable(second.error));
        QVERIFY(post(c, "UBANKUpdateGatherAudit", second.idx).ok);
        QCOMPARE(openOf(c, "QBANKGetGatherSaleMtb", p, sale), 0.0);  // settled in full: no longer listed
        QCOMPARE(f->num(settledOnSale), 1000.0);

        QVERIFY(post(c, "UBANKUpdateGatherUnAudit", first.idx).ok);
        QCOMPARE(openOf(c, "QBANKGetGatherSaleMtb", p, sale), 600.0);
        QCOMPARE(f->num(settledOnSale), 400.0);  // the reversal takes its 600 back
        QCOMPARE(rece(p), 1000.0 - 400.0);

        // The partner's balance now counts the ledger: a partner with an open receivable is not deleted,
        // one without movements is.
        const auto removePartner = [&](int64_t who) {
            const VariantList r =
                call(c.main, "UDeltaData",
                     {Variant(int32_t(1)), Variant("admin"), Variant(), Variant(false), Variant(int32_t(who)), Variant("UBSCEDeleteTradeUnit")});
            return r[3].toBool() ? QString() : r[4].toString();
        };
        QVERIFY2(removePartner(p).contains(QStringLiteral("有往来账")), qPrintable(removePartner(p)));
        QCOMPARE(removePartner(f->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('M9', '无往来')"))), QString());

        // A sales return is settled with negative amounts, by a receipt paying money back.
        const QString back = postedBill(16, "DEIM_SALERECEDEMTB", "TRADEUNITIDX", p, -300);
        QCOMPARE(openOf(c, "QBANKGetGatherSaleMtb", p, back), -300.0);
        QVERIFY(!receipt(c, p, 300, {{back, 300}}).ok);
        const Answer refund = receipt(c, p, -300, {{back, -300}});
        QVERIFY2(refund.ok, qPrintable(refund.error));
        QVERIFY(post(c, "UBANKUpdateGatherAudit", refund.idx).ok);
        QCOMPARE(openOf(c, "QBANKGetGatherSaleMtb", p, back), 0.0);

        // The payment's list over purchases.
        const QString purchase = postedBill(2, "DEIM_STOCKMTB", "PROVIDERIDX", p, 250);
        QCOMPARE(openOf(c, "QBANKGetPayMentStockMtb", p, purchase), 250.0);
        const Answer pm = save(
            c, kind(20), Variant(insertRows({{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())}, {QStringLiteral("GATHERUNITIDX"), Variant(p)}}})),
            Variant(insertRows({{{QStringLiteral("ACCOUNTIDX"), Variant(acc1)}, {QStringLiteral("SUMMONEY"), Variant(100.0)}}})),
            Variant(insertRows({{{QStringLiteral("BILLNUMBER"), Variant(purchase)}, {QStringLiteral("BALANCEMONEY"), Variant(100.0)}}})));
        QVERIFY2(pm.ok, qPrintable(pm.error));
        QVERIFY(post(c, "UBANKUpdatePayMentAudit", pm.idx).ok);
        QCOMPARE(openOf(c, "QBANKGetPayMentStockMtb", p, purchase), 150.0);
        QCOMPARE(f->num(QStringLiteral("SELECT HAVEPAYSUM FROM DEIM_STOCKMTB WHERE BILLNUMBER = '%1'").arg(purchase)), 100.0);
    }

    // Receipts saved against the same open amount and audited at once: only as many pass as the open
    // amount allows, and the open amount never goes below zero.
    void concurrentSettlement() {
        const int64_t p = f->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('M4', '往来四')"));
        const QString sale = postedBill(14, "DEIM_SALEBILLMTB", "TRADEUNITIDX", p, 1000);
        std::vector<int> bills;
        {
            Client c(server.port());
            c.bind();
            for (int i = 0; i < 8; ++i) {
                const Answer a = receipt(c, p, 300, {{sale, 300}});
                QVERIFY2(a.ok, qPrintable(a.error));
                bills.push_back(a.idx);
            }
        }
        std::atomic<int> ok{0}, refused{0};
        std::vector<TestThread> threads;
        const int port = server.port();
        for (int idx : bills)
            threads.emplace_back([&, idx] {
                Client c(port);
                c.bind();
                (post(c, "UBANKUpdateGatherAudit", idx).ok ? ok : refused)++;
            });
        QVERIFY_THREADS(threads);
        QCOMPARE(ok.load(), 3);
        QCOMPARE(refused.load(), 5);
        Client c(server.port());
        c.bind();
        QCOMPARE(openOf(c, "QBANKGetGatherSaleMtb", p, sale), 100.0);
        QCOMPARE(rece(p), 100.0);
    }

    // Refusals: rights of the bill type, books not opened, a closed month, a date before the opening
    // day, a bill of a shared table audited under the other type, a bank transfer into its own account.
    void refusals() {
        Client c(server.port());
        c.bind();
        const Kind& up = kind(51);
        const Fields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())}, {QStringLiteral("ACCOUNTIDX"), Variant(acc1)}};
        const std::vector<Fields> lines{{{QStringLiteral("ITEMIDX"), Variant(int64_t(64))}, {QStringLiteral("SUMMONEY"), Variant(10.0)}}};
        const Answer s = save(c, up, Variant(insertRows({h})), Variant(insertRows(lines)));
        QVERIFY2(s.ok, qPrintable(s.error));
        QCOMPARE(f->num(QStringLiteral("SELECT ISADD FROM DEIM_ADJUSTACCOUNTMTB WHERE IDX = %1").arg(s.idx)), 1.0);
        // The decrease's audit does not take the increase's bill.
        QVERIFY(!post(c, "UBANKUpdateJustAccdeAudit", s.idx).ok);
        QCOMPARE(load(c, "QBANKGetJustAccdeMtb", s.idx).rows.size(), size_t(0));

        // A user without rights on the bill type.
        f->exec(QStringLiteral("INSERT INTO STM_USR (IDX, USRCOD, USRNAM, GRPIDX, PWD, SYS, CNL) VALUES (77, 'clerk', 'clerk', 0, '', 0, 0)"));
        {
            Client clerk(server.port());
            clerk.bind(77);
            QVERIFY(!post(clerk, up.audit, s.idx).ok);
            QVERIFY(!save(clerk, up, Variant(insertRows({h})), Variant(insertRows(lines))).ok);
        }

        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET HASOPEN = 0"), f->sys);
        const Answer closed = post(c, up.audit, s.idx);
        QVERIFY(!closed.ok);
        QVERIFY2(closed.error.contains(QStringLiteral("未开帐")), qPrintable(closed.error));
        QVERIFY(!save(c, up, Variant(insertRows({h})), Variant(insertRows(lines))).ok);
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET HASOPEN = 1"), f->sys);

        f->exec(QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (1, '2000-01-01', date('now', '+1 day'))"));
        QVERIFY(!post(c, up.audit, s.idx).ok);
        f->exec(QStringLiteral("DELETE FROM MonthClose"));

        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET OPENTIME = date('now', '+1 day')"), f->sys);
        QVERIFY(!save(c, up, Variant(insertRows({h})), Variant(insertRows(lines))).ok);
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET OPENTIME = '2000-01-01'"), f->sys);

        QVERIFY(post(c, up.audit, s.idx).ok);

        const Answer self = save(c, kind(21),
                                 Variant(insertRows({{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                                                      {QStringLiteral("PAYACCOUNTIDX"), Variant(acc1)},
                                                      {QStringLiteral("RECACCOUNTIDX"), Variant(acc1)},
                                                      {QStringLiteral("SUMMONEY"), Variant(5.0)}}})),
                                 Variant());
        QVERIFY(!self.ok);
    }
};

QTEST_GUILESS_MAIN(MoneyServerTest)
#include "tst_money_server.moc"
