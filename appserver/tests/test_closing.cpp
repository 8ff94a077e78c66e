// Books and periods against a live server: opening the books, opening balances feeding the ledgers,
// month closing with its snapshots, what a closed month refuses, taking closings back, the year-end
// closing, and the refusals of each command.
#include "LiveBooks.h"

#include "store/Store.h"

#include <QCryptographicHash>
#include <QTest>

#include <cmath>

using namespace belq;
using namespace belq::test;
using belq::server::posting::BillType;

namespace {

// One modified field of the row `idx`.
DeltaPacket modify(int64_t idx, const QString& field, const Variant& before, const Variant& after) {
    DeltaPacket d;
    d.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{field, FieldType::String, 0, false}};
    DeltaRow r;
    r.kind = ChangeKind::Modify;
    r.original = {Variant(idx), before};
    r.current = {Variant(idx), after};
    r.changed = {false, true};
    d.rows.push_back(std::move(r));
    return d;
}

struct Answer {
    bool ok = false;
    int value = 0;
    QString error;
};

}  // namespace

class ClosingTest : public LiveBooks {
    Q_OBJECT
    std::unique_ptr<Client> c;
    int64_t wh = 0, customer = 0, supplier = 0, account = 0;

    Answer udelta(const char* command, const Variant& first, const Variant& value, Client* on = nullptr) {
        const VariantList r = call((on ? on : c.get())->main, "UDeltaData", {first, Variant("admin"), value, Variant(false), Variant(), Variant(command)});
        return {r[3].toBool(), 0, r[4].toString()};
    }
    Answer closeMonth(const QDate& end, Client* on = nullptr) {
        const VariantList r = call((on ? on : c.get())->main, "UTwoDeltaDataAndOutInt",
                                   {Variant(int32_t(1)), Variant(int32_t(-1)), Variant(QDateTime(end, QTime(0, 0))), Variant("admin"), Variant(), Variant(),
                                    Variant(int32_t(0)), Variant(false), Variant(), Variant("UACNTMONTHBALANCE")});
        return {r[7].toBool(), r[6].toInt(), r[8].toString()};
    }
    Answer reopenMonth() { return udelta("UACNTUNBALANMONTH", Variant(int32_t(1)), Variant()); }
    Answer closeYear(Client* on = nullptr) { return udelta("UACNTSYSYEARBALANCE", Variant(int32_t(1)), Variant(), on); }
    QList<QByteArray> rows(const char* command) {
        VariantList r = call(c->main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(-1)), Variant(int32_t(1)), Variant(command), Variant(false)});
        QList<QByteArray> out;
        if (const DataPacket* p = r[2].packet())
            for (const VariantList& row : p->rows) {
                QByteArray line;
                for (const Variant& v : row) line += v.toString().toUtf8() + '|';
                out << line;
            }
        return out;
    }
    bool carried(const QDate& d) {
        const VariantList r = call(c->main, "ServerIfCarried", {Variant(int32_t(1)), Variant(QDateTime(d, QTime(0, 0))), Variant(false), Variant(false)});
        return r[2].toBool() && r[3].toBool();
    }

    Answer save(int type, const Variant& header, const Variant& lines, int idx = -1) {
        const VariantList r = call(c->main, "UTwoDeltaDataAndOutInt",
                                   {Variant(int32_t(1)), Variant(int32_t(0)), Variant(QDate::currentDate()), Variant("admin"), header, lines,
                                    Variant(int32_t(idx)), Variant(false), Variant(int32_t(type)), Variant("USTOGUpdateProductInSto")});
        return {r[7].toBool(), r[6].toInt(), r[8].toString()};
    }
    // A saved sales (14) or purchase (2) bill of one line.
    Answer bill(int type, const QDate& day, int64_t goods, double q, double price) {
        const BillType& t = typeOf(type);
        Fields h{{QStringLiteral("BILLDATE"), Variant(day)}, {QString::fromLatin1(t.counterpart), Variant(type == 14 ? customer : supplier)}};
        if (t.whOut) h.append({QString::fromLatin1(t.whOut), Variant(wh)});
        if (t.whIn && !t.whOut) h.append({QString::fromLatin1(t.whIn), Variant(wh)});
        const Fields l = billLine(t, 1, goods, q, price);
        return save(type, Variant(insertRows({h})), Variant(insertRows({l})));
    }
    Answer post(int type, int idx, bool reversal = false) {
        const BillType& t = typeOf(type);
        const char* command = reversal ? t.unaudit : t.audit;
        const char* method = reversal ? t.unauditMethod : t.auditMethod;
        if (qstrcmp(method, "UDeltaDataAudit") == 0) {
            const VariantList r = call(c->main, "UDeltaDataAudit",
                                       {Variant(int32_t(idx)), Variant("admin"), Variant("1|1"), Variant(false), Variant(), Variant(""), Variant(command)});
            return {r[3].toBool(), idx, r[5].toString()};
        }
        return udelta(command, Variant(int32_t(idx)), Variant("1|1"));
    }
    Answer voidBill(int type, int idx) {
        const VariantList r = call(c->main, "UTwoDeltaData",
                                   {Variant(int32_t(type)), Variant(int32_t(idx)), Variant("admin"), Variant(int32_t(1)), Variant(int32_t(1)), Variant(false),
                                    Variant(), Variant("USYSTUpdateCancleBill")});
        return {r[5].toBool(), 0, r[6].toString()};
    }
    int64_t newGoods() { return nextGoods(QStringLiteral("C"), QStringLiteral("结转货品")); }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        c = std::make_unique<Client>(server.port());
        c->bind();
        wh = newWarehouse(QStringLiteral("结转仓"));
        customer = newPartner(QStringLiteral("JZ1"), QStringLiteral("结转客户"));
        supplier = newPartner(QStringLiteral("JZ2"), QStringLiteral("结转供应商"));
        account = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('结转帐户', '901')"));
        // The demo's books start unopened here: this test opens them.
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET HASOPEN = 0, OPENTIME = NULL WHERE IDX = 1"), f->sys);
    }

    // The whole road: open the books, enter and audit opening balances, post, close the year and the
    // months, see what a closed month refuses, take the closings back and post again.
    void openPostCloseReopen() {
        const QDate today = QDate::currentDate();
        const QDate open(today.year() - 1, 11, 1);
        const QDate oct = QDate(today.year(), today.month(), 1).addMonths(-2).addDays(9);  // two months back
        const QDate octEnd(oct.year(), oct.month(), oct.daysInMonth());
        const QDate nov = octEnd.addDays(5);
        const QDate novEnd(nov.year(), nov.month(), nov.daysInMonth());

        // Opening the books, once.
        QVERIFY(udelta("UACNTOPENSYSACCOUT", Variant(int32_t(1)), Variant(QDateTime(open, QTime(9, 30)))).ok);
        QCOMPARE(udelta("UACNTOPENSYSACCOUT", Variant(int32_t(1)), Variant(QDateTime(open, QTime(9, 30)))).error, QStringLiteral("帐套已开帐！"));

        // Opening balances: a save without changes writes nothing; each audit audits its own row and
        // writes its ledger row; audited rows are locked.
        QVERIFY(udelta("UBSCEUpdateBankInI", Variant(int32_t(1)), Variant()).ok);
        QVERIFY(udelta("UBSCEUpdateBankInI", Variant(int32_t(1)), Variant(DeltaPacket{})).ok);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_ACCOUNTINI")), 0.0);
        QVERIFY(udelta("UBSCEUpdateBankInI", Variant(int32_t(1)),
                       Variant(insertRows({{{QStringLiteral("ACCOUNTIDX"), Variant(account)},
                                            {QStringLiteral("SUMMONEY"), Variant(500.0)},
                                            {QStringLiteral("AUDIT"), Variant(true)}}})))
                    .ok);
        QCOMPARE(f->num(QStringLiteral("SELECT AUDIT FROM DEIM_ACCOUNTINI WHERE ACCOUNTIDX = %1").arg(account)), 0.0);  // the audit flag is the server's
        QVERIFY(!udelta("UBSCEUpdateBankInI", Variant(int32_t(1)),
                        Variant(insertRows({{{QStringLiteral("ACCOUNTIDX"), Variant(account)}, {QStringLiteral("SUMMONEY"), Variant(1.0)}}})))
                     .ok);  // one row per account
        const QString missing =
            udelta("UBSCEUpdateShouRece", Variant(int32_t(1)),
                   Variant(insertRows({{{QStringLiteral("TRADEUNITIDX"), Variant(int64_t(999999))}, {QStringLiteral("ACCOUNTBALANCE"), Variant(1.0)}}})))
                .error;
        QVERIFY2(missing.contains(QStringLiteral("不存在")), qPrintable(missing));
        QVERIFY(udelta("UBSCEUpdateShouRece", Variant(int32_t(1)),
                       Variant(insertRows({{{QStringLiteral("TRADEUNITIDX"), Variant(customer)}, {QStringLiteral("ACCOUNTBALANCE"), Variant(100.0)}},
                                           {{QStringLiteral("TRADEUNITIDX"), Variant(supplier)}, {QStringLiteral("ACCOUNTBALANCE"), Variant(7.0)}}})))
                    .ok);
        QVERIFY(udelta("UBSCEUpdateShouPay", Variant(int32_t(1)),
                       Variant(insertRows({{{QStringLiteral("PROVIDERIDX"), Variant(supplier)}, {QStringLiteral("ACCOUNTSUM"), Variant(40.0)}}})))
                    .ok);
        const int accRow = int(f->num(QStringLiteral("SELECT IDX FROM DEIM_ACCOUNTINI WHERE ACCOUNTIDX = %1").arg(account)));
        const int receRow = int(f->num(QStringLiteral("SELECT IDX FROM DEIM_SHOUDRECEVEINI WHERE TRADEUNITIDX = %1").arg(customer)));
        const int otherRow = int(f->num(QStringLiteral("SELECT IDX FROM DEIM_SHOUDRECEVEINI WHERE TRADEUNITIDX = %1").arg(supplier)));
        const int payRow = int(f->num(QStringLiteral("SELECT IDX FROM DEIM_OUGHTPAYINI WHERE PROVIDERIDX = %1").arg(supplier)));
        QVERIFY(udelta("UBANKBankIniAudit", Variant(int32_t(accRow)), Variant(int32_t(1))).ok);
        QVERIFY(udelta("UBANKUpdateShouReceAudit", Variant(int32_t(receRow)), Variant(int32_t(1))).ok);
        QVERIFY(udelta("UBANKUpdateShouPayAudit", Variant(int32_t(payRow)), Variant(int32_t(1))).ok);
        // The list is audited as one: the row named and every other row of it.
        QCOMPARE(f->num(QStringLiteral("SELECT AUDIT FROM DEIM_SHOUDRECEVEINI WHERE IDX = %1").arg(otherRow)), 1.0);
        QCOMPARE(f->num(QStringLiteral("SELECT total(ReceMoney) FROM RecePayLog WHERE TradeID = %1").arg(supplier)), 7.0);
        QCOMPARE(udelta("UBANKUpdateShouReceAudit", Variant(int32_t(receRow)), Variant(int32_t(1))).error, QStringLiteral("数据已审核!"));
        QCOMPARE(
            udelta("UBSCEUpdateShouRece", Variant(int32_t(1)), Variant(modify(receRow, QStringLiteral("ACCOUNTBALANCE"), Variant(100.0), Variant(1.0)))).error,
            QStringLiteral("数据已审核!"));
        QCOMPARE(
            f->num(QStringLiteral("SELECT count(*) FROM DEIM_OUGHTPAYINI WHERE IDX = %1 AND AUDITINGMAN = 'admin' AND AUDITINGDATE IS NOT NULL").arg(payRow)),
            1.0);
        QCOMPARE(f->num(QStringLiteral("SELECT total(ReceMoney) FROM RecePayLog WHERE TradeID = %1").arg(customer)), 100.0);
        QCOMPARE(f->num(QStringLiteral("SELECT total(PayMoney) FROM RecePayLog WHERE TradeID = %1").arg(supplier)), 40.0);
        QCOMPARE(f->num(QStringLiteral("SELECT total(InMoney) - total(OutMoney) FROM AccountLog WHERE AccountID = %1").arg(account)), 500.0);
        // Taken back and audited again: one ledger row, never two.
        QVERIFY(udelta("UBANKUpdateShouReceUnAudit", Variant(int32_t(receRow)), Variant(int32_t(1))).ok);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM RecePayLog WHERE TradeID = %1").arg(customer)), 0.0);
        QVERIFY(udelta("UBANKUpdateShouReceAudit", Variant(int32_t(receRow)), Variant(int32_t(1))).ok);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM RecePayLog WHERE TradeID = %1").arg(customer)), 1.0);

        // Bills: a sale in the first month (audited), another one saved only, a purchase in the second.
        const int64_t g = newGoods(), g2 = newGoods();
        const Answer buy0 = bill(2, oct.addDays(-3), g, 10, 6);
        QVERIFY2(buy0.ok && post(2, buy0.value).ok, qPrintable(buy0.error));
        const Answer sale = bill(14, oct, g, 4, 15);
        QVERIFY2(sale.ok, qPrintable(sale.error));
        QVERIFY(post(14, sale.value).ok);
        const Answer pending = bill(14, oct.addDays(1), g, 1, 15);
        QVERIFY(pending.ok);
        const Answer buy = bill(2, nov, g2, 5, 3);
        QVERIFY(buy.ok && post(2, buy.value).ok);

        // The year-end closing closes the opening's year through 31 December and changes no figure.
        const QStringList ledgers{QStringLiteral("StorLog"), QStringLiteral("RecePayLog"), QStringLiteral("AccountLog"), QStringLiteral("BEIM_STOINFOR"),
                                  QStringLiteral("DEIM_INPRICETAB")};
        const QByteArray before = f->digest(ledgers);
        QVERIFY2(closeYear().ok, qPrintable(closeYear().error));
        QCOMPARE(f->digest(ledgers), before);
        QCOMPARE(f->num(QStringLiteral("SELECT YEARNO FROM YearClose")), double(open.year()));
        QCOMPARE(f->num(QStringLiteral("SELECT YEARMONTH FROM MonthClose")), double(open.year() * 100 + 12));
        QVERIFY(carried(QDate(open.year(), 12, 31)));
        QVERIFY(!carried(QDate(open.year() + 1, 1, 1)));
        QVERIFY(reopenMonth().error.contains(QStringLiteral("已经年结")));

        // Month closing: refusals first.
        QCOMPARE(closeMonth(today).error, QStringLiteral("请选择今天以前的日期月结！"));
        QVERIFY(!closeMonth(QDate(open.year(), 12, 20)).ok);  // already closed
        const QByteArray beforeMonth = f->digest(ledgers);
        const Answer closed = closeMonth(octEnd);
        QVERIFY2(closed.ok, qPrintable(closed.error));
        QCOMPARE(f->digest(ledgers), beforeMonth);  // a closing reads the ledgers, it never changes them
        QCOMPARE(closed.value, octEnd.year() * 100 + octEnd.month());
        QVERIFY(!closeMonth(octEnd.addDays(-3)).ok);

        // The snapshots equal the ledgers at the end of the closed day, and the real stock of goods that
        // did not move since.
        const int ym = closed.value;
        const QString at = octEnd.addDays(1).toString(Qt::ISODate);
        QCOMPARE(f->num(QStringLiteral("SELECT Number FROM StorMonth WHERE YEARMONTH = %1 AND GoodID = %2 AND StmID = %3").arg(ym).arg(g).arg(wh)), 6.0);
        QCOMPARE(f->num(QStringLiteral("SELECT Number FROM StorMonth WHERE YEARMONTH = %1 AND GoodID = %2 AND StmID = %3").arg(ym).arg(g).arg(wh)),
                 f->num(QStringLiteral("SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(g).arg(wh)));
        QCOMPARE(f->num(QStringLiteral("SELECT Amount FROM StorMonth WHERE YEARMONTH = %1 AND GoodID = %2").arg(ym).arg(g)), 36.0);
        QCOMPARE(f->num(QStringLiteral("SELECT CostPrice FROM StorMonth WHERE YEARMONTH = %1 AND GoodID = %2").arg(ym).arg(g)), 6.0);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM StorMonth WHERE YEARMONTH = %1 AND GoodID = %2").arg(ym).arg(g2)), 0.0);  // bought later
        QCOMPARE(f->num(QStringLiteral("SELECT ReceBalance FROM RecePayMonth WHERE YEARMONTH = %1 AND TradeID = %2").arg(ym).arg(customer)), 160.0);
        QCOMPARE(f->num(QStringLiteral("SELECT PayBalance FROM RecePayMonth WHERE YEARMONTH = %1 AND TradeID = %2").arg(ym).arg(supplier)), 100.0);
        QCOMPARE(f->num(QStringLiteral("SELECT Balance FROM AccountMonth WHERE YEARMONTH = %1 AND AccountID = %2").arg(ym).arg(account)), 500.0);
        // Every snapshot row against the ledger, whatever else the demo posted.
        QCOMPARE(f->num(QStringLiteral(
                            "SELECT count(*) FROM StorMonth S WHERE YEARMONTH = %1 AND abs(Number - (SELECT total(CASE InOutType WHEN 1 THEN Number WHEN 2 "
                            "THEN -Number ELSE 0 END) FROM StorLog L WHERE L.GoodID = S.GoodID AND L.StmID = S.StmID AND BillDate < '%2')) > 0.000001")
                            .arg(ym)
                            .arg(at)),
                 0.0);
        QCOMPARE(
            f->num(QStringLiteral("SELECT count(*) FROM RecePayMonth S WHERE YEARMONTH = %1 AND abs(ReceBalance - (SELECT total(ReceMoney) FROM RecePayLog L "
                                  "WHERE L.TradeID = S.TradeID AND BillDate < '%2')) > 0.000001")
                       .arg(ym)
                       .arg(at)),
            0.0);

        // A closed month keeps its unaudited bills open: a new one, a line more on one saved before and a
        // bill moved into the month are saved, voided and unvoided; only their audits are refused, and an
        // audited bill of the month stays as it is.
        QVERIFY(carried(oct));
        QVERIFY(!carried(nov));
        const Answer inClosed = bill(14, oct, g, 1, 1);
        QVERIFY2(inClosed.ok, qPrintable(inClosed.error));
        QCOMPARE(post(14, inClosed.value).error, QStringLiteral("已经月结，不能审核！"));
        const BillType& sales = typeOf(14);
        const Fields more = billLine(sales, 2, g, 1, 15);
        const Answer added = save(14, Variant(), Variant(insertRows({more})), pending.value);
        QVERIFY2(added.ok, qPrintable(added.error));
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(pending.value)), 2.0);
        QCOMPARE(post(14, pending.value).error, QStringLiteral("已经月结，不能审核！"));
        QCOMPARE(save(14, Variant(), Variant(insertRows({more})), sale.value).error, QStringLiteral("单据已审核，不能修改！"));
        QCOMPARE(voidBill(14, inClosed.value).error, QString());
        QCOMPARE(f->num(QStringLiteral("SELECT ISCANCLE FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(inClosed.value)), 1.0);
        const VariantList unvoided = call(c->main, "UTwoDeltaData",
                                          {Variant(int32_t(14)), Variant(int32_t(inClosed.value)), Variant("admin"), Variant(int32_t(2)), Variant(int32_t(1)),
                                           Variant(false), Variant(), Variant("USYSTUpdateCancleBill")});
        QVERIFY2(unvoided[5].toBool(), qPrintable(unvoided[6].toString()));
        // A red reversal undoes its bill as if it had never been posted: a bill of a closed month would
        // change that month, so it is refused, naming the month, and nothing changes.
        const double snapshot = f->num(QStringLiteral("SELECT ReceBalance FROM RecePayMonth WHERE YEARMONTH = %1 AND TradeID = %2").arg(ym).arg(customer));
        const double received = f->num(QStringLiteral("SELECT total(ReceMoney) FROM RecePayLog WHERE TradeID = %1").arg(customer));
        const Answer reversed = post(14, sale.value, true);
        QVERIFY2(!reversed.ok && reversed.error.contains(QStringLiteral("%1年%2月").arg(oct.year()).arg(oct.month())), qPrintable(reversed.error));
        QCOMPARE(f->num(QStringLiteral("SELECT ReceBalance FROM RecePayMonth WHERE YEARMONTH = %1 AND TradeID = %2").arg(ym).arg(customer)), snapshot);
        QCOMPARE(f->num(QStringLiteral("SELECT total(ReceMoney) FROM RecePayLog WHERE TradeID = %1").arg(customer)), received);
        QCOMPARE(f->num(QStringLiteral("SELECT ishongchong FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(sale.value)), 0.0);
        QVERIFY(udelta("UBANKUpdateShouReceUnAudit", Variant(int32_t(receRow)), Variant(int32_t(1))).error.contains(QStringLiteral("月结")));
        QVERIFY(udelta("UBANKUpdateShouReceAudit", Variant(int32_t(otherRow)), Variant(int32_t(1))).error.contains(QStringLiteral("月结")));
        // A bill moved into the closed month is saved there, and its audit refused.
        const Answer late = bill(14, nov, g, 1, 1);
        QVERIFY(late.ok);
        const Answer moved = save(14, Variant(modify(late.value, QStringLiteral("BILLDATE"), Variant(nov), Variant(oct))), Variant(), late.value);
        QVERIFY2(moved.ok, qPrintable(moved.error));
        QCOMPARE(
            f->num(
                QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLMTB WHERE IDX = %1 AND BILLDATE LIKE '%2%'").arg(late.value).arg(oct.toString(Qt::ISODate))),
            1.0);
        QCOMPARE(post(14, late.value).error, QStringLiteral("已经月结，不能审核！"));
        // The books cannot be taken back under posted bills and closed months.
        QVERIFY(!udelta("UACNTUNOPENSYSACCOUT", Variant(int32_t(1)), Variant()).ok);

        // A second month, then both taken back, last first; the year stays closed.
        QVERIFY(closeMonth(novEnd).ok);
        QVERIFY(reopenMonth().ok);
        QCOMPARE(f->num(QStringLiteral("SELECT max(YEARMONTH) FROM MonthClose")), double(ym));
        QVERIFY(reopenMonth().ok);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM StorMonth WHERE YEARMONTH = %1").arg(ym)), 0.0);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM RecePayMonth WHERE YEARMONTH = %1").arg(ym)), 0.0);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM AccountMonth WHERE YEARMONTH = %1").arg(ym)), 0.0);
        QVERIFY(reopenMonth().error.contains(QStringLiteral("已经年结")));
        QVERIFY(!carried(oct));

        // Reopened: the month's bills change again.
        QVERIFY2(post(14, pending.value).ok, qPrintable(post(14, pending.value).error));
        // The closed year still holds the opening balances.
        QVERIFY(udelta("UBANKUpdateShouReceAudit", Variant(int32_t(otherRow)), Variant(int32_t(1))).error.contains(QStringLiteral("月结")));
    }

    // The closing commands need the month-closing right on the server; a closing date must lie after
    // the opening day.
    void rightsAndDates() {
        f->exec(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL) VALUES ('jz', '结转员', '', 0, 0)"));
        const int clerk = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'jz'")));
        Client u(server.port());
        u.bind(clerk);
        const QDate end = QDate::currentDate().addDays(-1);
        for (const Answer& a : {closeMonth(end, &u), closeYear(&u), udelta("UACNTUNBALANMONTH", Variant(int32_t(1)), Variant(), &u)})
            QVERIFY2(!a.ok, "a user without the right closed a period");
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM MonthClose")), 1.0);  // the closed year's only
        f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (225, %1, 1)").arg(clerk));
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET OPENTIME = '%1 00:00:00' WHERE IDX = 1").arg(end.toString(Qt::ISODate)), f->sys);
        QVERIFY(closeMonth(end.addDays(-1), &u).error.contains(QStringLiteral("开帐日期")));
        const Answer ok = closeMonth(end, &u);
        QVERIFY2(ok.ok, qPrintable(ok.error));
    }
};

QTEST_GUILESS_MAIN(ClosingTest)
#include "test_closing.moc"
