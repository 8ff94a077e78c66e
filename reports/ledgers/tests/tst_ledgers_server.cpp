// The receivable and payable reports against a live server over a small posted fixture: opening
// balances, purchases, sales with a rebate, returns, receipts, payments, the four adjustments and a
// red reversal, all saved and audited through the server's own commands. Each report's rows against
// hand-computed figures; the reports agree with each other and with the partner list; a clerk without
// LOOKOTHERBILL sees his granted partners' balances as they are (a balance is a fact of the partner),
// other users' bills in the ledger without their remark (and no sales amounts without the price right); a month
// closing in the middle changes no figure.
#include "BillCatalogue.h"
#include "DemoFiles.h"
#include "LiveAppServer.h"
#include "ReportCalls.h"
#include "ServerSession.h"

#include "Rounding.h"
#include "posting/BillTypes.h"
#include "store/Store.h"

#include <QRegularExpression>
#include <QTest>

using namespace belq;
using namespace belq::test;
using belq::server::posting::BillType;

namespace {

// A packet's rows as texts "a|b|c" over the given columns (numbers as %g, dates as MM-dd, null "-").
QStringList rowsOf(const Variant& v, const QStringList& cols) {
    QStringList out;
    const DataPacket* p = v.packet();
    if (!p) return {QStringLiteral("no packet")};
    for (const VariantList& r : p->rows) {
        QStringList cells;
        for (const QString& c : cols) {
            const int i = p->fieldIndex(c);
            if (i < 0) {
                cells << QStringLiteral("?") + c;
                continue;
            }
            const Variant& x = r[size_t(i)];
            switch (x.kind()) {
                case VariantKind::Null:
                    cells << QStringLiteral("-");
                    break;
                case VariantKind::DateTime:
                    cells << x.toDateTime().date().toString(QStringLiteral("MM-dd"));
                    break;
                case VariantKind::Double:
                    cells << QString::number(x.toDouble(), 'g', 12);
                    break;
                default:
                    cells << x.toString();
                    break;
            }
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

double cell(const Variant& v, int row, const char* col) {
    const DataPacket* p = v.packet();
    if (!p || row < 0 || size_t(row) >= p->rows.size()) return -99999;
    return p->rows[size_t(row)][size_t(p->fieldIndex(QString::fromLatin1(col)))].toDouble();
}

}  // namespace

class LedgersServerTest : public QObject, DemoServerFiles {
    Q_OBJECT
    std::unique_ptr<Client> admin, clerk;
    int64_t wh = 0, customer = 0, supplier = 0, account = 0, g1 = 0, g2 = 0, clerkIdx = 0;
    int year = 0;

    QDate d(int month, int day) const { return QDate(year, month, day); }
    void exec(const QString& sql) { files->exec(sql); }

    // The call every report window makes.
    VariantList report(Client& c, const char* command, const QDate& begin, const QDate& end, const Variant& first, const Variant& second = Variant(),
                       bool flag = false) {
        return twoDatesCall(c.main, command, 0, Variant(QDateTime(begin, QTime(0, 0))), Variant(QDateTime(end, QTime(0, 0))), first, second, flag);
    }

    int saveGoods(int type, const QDate& day, const QList<GoodsLine>& lines, double favour = 0) {
        const BillType& t = *server::posting::goodsBillType(type);
        FixtureFields extra;
        if (favour != 0) extra.append({QStringLiteral("FAVOURMONEY"), Variant(favour)});
        const FixtureFields h = goodsBillHeader(t, day, type == 14 || type == 16 ? customer : supplier, wh, extra);
        const VariantList r = saveGoodsBill(admin->main, type, day, h, goodsBillLines(t, lines), "admin");
        if (!r[7].toBool()) qWarning() << "save" << type << r[8].toString();
        const int idx = r[6].toInt();
        const VariantList a = postBill(admin->main, t.auditMethod, t.audit, idx, "admin");
        if (!a[3].toBool()) qWarning() << "audit" << type << a[4].toString() << a[5].toString();
        return a[3].toBool() ? idx : 0;
    }

    // A money bill of one line: save and audit (or, with `reverse`, audit and red-reverse).
    int saveMoney(int type, const QDate& day, double amount, const QString& remark = QString()) {
        const bills::BillKind* k = &bills::billKindOf(type);
        const int64_t partner = type == 19 || type == 53 || type == 54 ? customer : supplier;
        const FixtureFields h{
            {QStringLiteral("BILLDATE"), Variant(day)}, {QString::fromLatin1(k->partner), Variant(partner)}, {QStringLiteral("REMARK"), Variant(remark)}};
        const FixtureFields l{{QString::fromLatin1(k->lineKey), Variant(type <= 20 ? account : int64_t(71))}, {QStringLiteral("SUMMONEY"), Variant(amount)}};
        const VariantList r = saveMoneyBill(admin->main, k->save, day, h, {l}, Variant(), "admin");
        if (!r[7].toBool()) qWarning() << "save" << type << r[8].toString();
        const int idx = r[6].toInt();
        const VariantList a = postBill(admin->main, "UDeltaData", k->audit, idx, "admin");
        if (!a[3].toBool()) qWarning() << "audit" << type << a[4].toString();
        return a[3].toBool() ? idx : 0;
    }

    bool opening(const char* save, const char* audit, const char* table, const char* key, const char* amountColumn, int64_t partner, double amount) {
        const VariantList s = call(admin->main, "UDeltaData",
                                   {Variant(int32_t(1)), Variant("admin"),
                                    Variant(insertRows({{{QString::fromLatin1(key), Variant(partner)}, {QString::fromLatin1(amountColumn), Variant(amount)}}})),
                                    Variant(false), Variant(), Variant(save)});
        if (!s[3].toBool()) return false;
        server::Stmt st(db, QStringLiteral("SELECT IDX FROM %1 WHERE %2 = %3").arg(QLatin1String(table), QLatin1String(key)).arg(partner));
        if (!st.step()) return false;
        const VariantList a =
            call(admin->main, "UDeltaData", {Variant(int32_t(st.int64(0))), Variant("admin"), Variant(int32_t(1)), Variant(false), Variant(), Variant(audit)});
        return a[3].toBool();
    }

    // Every answer of the fixture's reports, for comparing before and after a month closing.
    QStringList everything(Client& c) {
        QStringList out;
        const QDate today = QDate::currentDate();
        const QList<std::pair<QDate, QDate>> ranges{{d(3, 1), d(4, 30)}, {d(5, 1), d(6, 30)}, {QDate(1900, 1, 1), today}, {d(4, 15), today}};
        const QStringList ledger{"HAPPENDATE",  "BILLTYPE",    "BILLNUMBER",  "HAPPENMONEY", "ADDMONEY",
                                 "DECREEMONEY", "RECEVEMONEY", "BILLTYPEIDX", "remark",      "ishongchong"};
        for (const auto& [b, e] : ranges) {
            for (const char* cmd : {"QQURYGetShouldReceveSub", "QQURYGetShouldPaySub"}) {
                const VariantList r =
                    report(c, cmd, b, e, Variant(int32_t(qstrcmp(cmd, "QQURYGetShouldPaySub") == 0 ? supplier : customer)), Variant(QString()));
                out << rowsOf(r[4], ledger) << r[5].toString();
            }
            out << rowsOf(report(c, "QQURYGetShouldReceveSubGood", b, e, Variant(int32_t(customer)), Variant(), true)[4],
                          {"HAPPENDATE", "BILLTYPE", "GOODCODE", "NUM", "UPRICE", "HAPPENMONEY", "RECEVEMONEY"});
            out << rowsOf(report(c, "QQURYGetShoudReceveMtb", b, e, Variant())[4], {"TRADEUNITIDX", "UNITNAME", "SUMMONEY"});
            out << rowsOf(report(c, "QQURYGetShoudPayMtb", b, e, Variant())[4], {"PROVIDERIDX", "UNITNAME", "SUMMONEY"});
        }
        out << rowsOf(report(c, "QQURYGetShouldReceAndPayx", QDate(), QDate(), Variant(int32_t(2)), Variant(QStringLiteral("LZ")), false)[4],
                      {"UNITCODE", "SHOUDRECEVEBLN", "HAVERECEVEBLN", "LEFTSHOUDRECEVE", "ADDUPARREARAGESUM", "ADDUPGIVEBACKSUM", "LEFTOUGHTPAY", "SHOUDRECEVE",
                       "SHOUDPAY"});
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        openFiles();
        files->openBooks("2000-01-01 00:00:00");
        admin = std::make_unique<Client>(server.port());
        admin->bind();
        year = QDate::currentDate().year() - 1;
        wh = files->newWarehouse(QStringLiteral("往来仓"));
        customer = files->newPartner(QStringLiteral("LZ1"), QStringLiteral("账本客户"), {{"SPELLCODE", "zbkh"}});
        supplier = files->newPartner(QStringLiteral("LZ2"), QStringLiteral("账本供应商"), {{"SPELLCODE", "zbgys"}});
        account = files->newAccount(QStringLiteral("账本现金"), QStringLiteral("LZA"));
        g1 = files->newGoods(QStringLiteral("LG1"), QStringLiteral("螺丝"), {{"GOODSPEC", "M6"}, {"COSTCHECKIDX", 10002}, {"ZIDINGYI1", "甲"}});
        g2 = files->newGoods(QStringLiteral("LG2"), QStringLiteral("螺母"), {{"GOODSPEC", "M8"}, {"COSTCHECKIDX", 10002}});

        // Opening balances, audited; an unaudited one of another partner counts nowhere.
        QVERIFY(opening("UBSCEUpdateShouRece", "UBANKUpdateShouReceAudit", "DEIM_SHOUDRECEVEINI", "TRADEUNITIDX", "ACCOUNTBALANCE", customer, 500));
        QVERIFY(opening("UBSCEUpdateShouPay", "UBANKUpdateShouPayAudit", "DEIM_OUGHTPAYINI", "PROVIDERIDX", "ACCOUNTSUM", supplier, 300));
        // Supplier: purchase 210, payment 100, purchase return 24, payable increase 50, decrease 20.
        QVERIFY(saveGoods(2, d(3, 1), {{g1, 20, 8}, {g2, 10, 5}}));
        QVERIFY(saveMoney(20, d(3, 25), 100, QStringLiteral("付货款")));
        QVERIFY(saveGoods(10, d(4, 12), {{g1, 3, 8}}));
        QVERIFY(saveMoney(55, d(5, 3), 50));
        QVERIFY(saveMoney(56, d(6, 8), 20));
        // Customer: sale 260 less a rebate of 10, receipt 150, sales return 40, receivable increase
        // 30, one of 70 red-reversed (the reversal is dated today), then the clerk's sale 100 and
        // decrease 10.
        QVERIFY(saveGoods(14, d(3, 5), {{g1, 10, 20}, {g2, 5, 12}}, 10));
        QVERIFY(saveMoney(19, d(3, 20), 150, QStringLiteral("预收款")));
        QVERIFY(saveGoods(16, d(4, 10), {{g1, 2, 20}}));
        QVERIFY(saveMoney(53, d(4, 25), 30));
        const int reversed = saveMoney(53, d(4, 28), 70);
        QVERIFY(reversed);
        const VariantList rv =
            call(admin->main, "UDeltaData",
                 {Variant(int32_t(reversed)), Variant("admin"), Variant("1|1"), Variant(false), Variant(), Variant("UBANKUpdateAdjustRaddUnAudit")});
        QVERIFY2(rv[3].toBool(), qPrintable(rv[4].toString()));
        const int clerkSale = saveGoods(14, d(6, 5), {{g1, 5, 20}});
        const int clerkDecrease = saveMoney(54, d(6, 15), 10);
        QVERIFY(clerkSale && clerkDecrease);

        // The clerk: no system user, no LOOKOTHERBILL, no sales prices; the balances right, both
        // partners and the warehouse granted; the two bills are his.
        exec(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, LOOKOTHERBILL, LOOKPRICE) VALUES ('lzclerk', '记账员', '', 0, 0, 0)"));
        server::Stmt st(db, QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'lzclerk'"));
        QVERIFY(st.step());
        clerkIdx = st.int64(0);
        for (int64_t p : {customer, supplier})
            exec(QStringLiteral("INSERT INTO BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) VALUES (%1, %2)").arg(clerkIdx).arg(p));
        exec(QStringLiteral("INSERT INTO STM_USRSTM (UserIDX, STMIDX) VALUES (%1, %2)").arg(clerkIdx).arg(wh));
        exec(QStringLiteral("UPDATE DEIM_SALEBILLMTB SET BillManID = %1 WHERE IDX = %2").arg(clerkIdx).arg(clerkSale));
        exec(QStringLiteral("UPDATE DEIM_ADJUSTRECEPAYMTB SET BillManID = %1 WHERE IDX = %2").arg(clerkIdx).arg(clerkDecrease));
        clerk = std::make_unique<Client>(server.port());
        clerk->bind(int(clerkIdx));
    }
    void cleanupTestCase() { files.reset(); }

    // The ledgers of March and April: the opening balance in the second packet, one row per bill with
    // the balance after it; the summary filter keeps or drops rows without changing the balances.
    void ledgerRows_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("contains");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QStringList>("rows");
        const QStringList rece{"03-05|销售开单|250|0|750|14|0", "03-20|收款单|0|150|600|19|0", "04-10|销售退货|0|40|560|16|0", "04-25|应收增加|30|0|590|53|0",
                               "04-28|应收增加|70|0|660|53|1"};
        QTest::newRow("receivable") << "QQURYGetShouldReceveSub" << QString() << false << "500.00" << rece;
        QTest::newRow("only with the summary") << "QQURYGetShouldReceveSub" << QStringLiteral("预收") << true << "500.00" << QStringList{rece[1]};
        QTest::newRow("without the summary") << "QQURYGetShouldReceveSub" << QStringLiteral("预收") << false << "500.00"
                                             << QStringList{rece[0], rece[2], rece[3], rece[4]};
        QTest::newRow("payable") << "QQURYGetShouldPaySub" << QString() << false << "300.00"
                                 << QStringList{"03-01|采购开单|210|0|510|2|0", "03-25|付款单|0|100|410|20|0", "04-12|采购退货|0|24|386|10|0"};
    }
    void ledgerRows() {
        QFETCH(QString, command);
        QFETCH(QString, filter);
        QFETCH(bool, contains);
        QFETCH(QString, opening);
        QFETCH(QStringList, rows);
        const bool pay = command.contains(QLatin1String("Pay"));
        const VariantList r = report(*admin, qPrintable(command), d(3, 1), d(4, 30), Variant(int32_t(pay ? supplier : customer)), Variant(filter), contains);
        QVERIFY(r[7].toBool());
        QCOMPARE(r[5].toString(), opening);
        QCOMPARE(rowsOf(r[4], {"HAPPENDATE", "BILLTYPE", "ADDMONEY", "DECREEMONEY", "RECEVEMONEY", "BILLTYPEIDX", "ishongchong"}), rows);
        // Each row names its bill: the header's IDX and number.
        const DataPacket* p = r[4].packet();
        const int fi = p->fieldIndex(QStringLiteral("MAINTABLEIDX")), fn = p->fieldIndex(QStringLiteral("BILLNUMBER")),
                  ft = p->fieldIndex(QStringLiteral("BILLTYPEIDX"));
        for (const VariantList& row : p->rows) {
            const BillType* t = server::posting::billType(row[size_t(ft)].toInt());
            server::Stmt st(db, QStringLiteral("SELECT BILLNUMBER FROM %1 WHERE IDX = %2").arg(QLatin1String(t->header)).arg(row[size_t(fi)].toInt()));
            QVERIFY(st.step());
            QCOMPARE(st.text(0), row[size_t(fn)].toString());
        }
    }

    // The reconciliation detail: an opening row, then one row per goods line (the sale's rebate as a
    // row of its own) and one per money bill, with the running balance.
    void reconciliationRows() {
        const VariantList r = report(*admin, "QQURYGetShouldReceveSubGood", d(3, 1), d(4, 26), Variant(int32_t(customer)), Variant(), true);
        QVERIFY(r[7].toBool());
        QCOMPARE(rowsOf(r[4], {"HAPPENDATE", "BILLTYPE", "GOODCODE", "GOODSPEC", "ZIDINGYI1", "NUM", "UPRICE", "ADDMONEY", "DECREEMONEY", "RECEVEMONEY"}),
                 (QStringList{"03-01|期初余额|-|-|-|-|-|0|0|500", "03-05|销售开单|LG1|M6|甲|10|20|200|0|700", "03-05|销售开单|LG2|M8|-|5|12|60|0|760",
                              "03-05|销售开单|-|-|-|-|-|0|10|750", "03-20|收款单|-|-|-|-|-|0|150|600", "04-10|销售退货|LG1|M6|甲|-2|20|0|40|560",
                              "04-25|应收增加|-|-|-|-|-|30|0|590"}));
        // The payable side of the same partner has nothing.
        const VariantList p = report(*admin, "QQURYGetShouldReceveSubGood", d(3, 1), d(4, 26), Variant(int32_t(customer)), Variant(), false);
        QCOMPARE(p[4].packet()->rows.size(), size_t(1));
    }

    // The summaries total what was raised per partner; their details list the bills that raised it.
    // One row per bill of the fixture: in which detail it shows (with its amount), if any. Receipts,
    // payments and opening balances raise nothing; a purchase return raises a receivable of the
    // supplier, a sales return a payable of the customer; the red reversal (dated today) cancels.
    void raisedBills_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("day");         // MM-dd, "today" for the reversal
        QTest::addColumn<QString>("receivable");  // the amount in the receivable detail, "" none
        QTest::addColumn<QString>("payable");
        QTest::newRow("purchase") << 2 << "03-01"
                                  << ""
                                  << "账本供应商|210";
        QTest::newRow("payment") << 20 << "03-25"
                                 << ""
                                 << "";
        QTest::newRow("purchase return") << 10 << "04-12"
                                         << "账本供应商|24"
                                         << "";
        QTest::newRow("payable increase") << 55 << "05-03"
                                          << ""
                                          << "账本供应商|50";
        QTest::newRow("payable decrease") << 56 << "06-08"
                                          << ""
                                          << "账本供应商|-20";
        QTest::newRow("sale") << 14 << "03-05"
                              << "账本客户|250"
                              << "";
        QTest::newRow("receipt") << 19 << "03-20"
                                 << ""
                                 << "";
        QTest::newRow("sales return") << 16 << "04-10"
                                      << ""
                                      << "账本客户|40";
        QTest::newRow("receivable increase") << 53 << "04-25"
                                             << "账本客户|30"
                                             << "";
        QTest::newRow("increase later reversed") << 53 << "04-28"
                                                 << "账本客户|70"
                                                 << "";
        QTest::newRow("its red reversal") << 53 << "today"
                                          << "账本客户|-70"
                                          << "";
        QTest::newRow("the clerk's sale") << 14 << "06-05"
                                          << "账本客户|100"
                                          << "";
        QTest::newRow("receivable decrease") << 54 << "06-15"
                                             << "账本客户|-10"
                                             << "";
    }
    void raisedBills() {
        QFETCH(int, type);
        QFETCH(QString, day);
        QFETCH(QString, receivable);
        QFETCH(QString, payable);
        if (day == QLatin1String("today")) day = QDate::currentDate().toString(QStringLiteral("MM-dd"));
        for (const bool pay : {false, true}) {
            const VariantList r = report(*admin, pay ? "QQURYGetShoudPaySub" : "QQURYGetShoudReceveSub", d(3, 1), QDate::currentDate(), Variant(int32_t(-1)));
            QVERIFY(r[7].toBool());
            const QStringList rows = rowsOf(r[4], {"UNITNAME", pay ? "OCCURACCOUNT" : "HAPPENMONEY", "BILLTYPEIDX", pay ? "OCCURDATE" : "HAPPENDATE"})
                                         .filter(QRegularExpression(QStringLiteral("^账本.*\\|%1\\|%2$").arg(type).arg(day)));
            const QString expected = pay ? payable : receivable;
            QCOMPARE(rows, expected.isEmpty() ? QStringList{} : QStringList{expected + QStringLiteral("|%1|%2").arg(type).arg(day)});
        }
    }

    // A summary row is the sum of its partner's detail rows, for the whole range and for a part of it;
    // the detail of one partner holds only its rows.
    void summariesTotalTheirDetails_data() {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QStringList>("receivable");
        QTest::addColumn<QStringList>("payable");
        QTest::newRow("everything") << d(3, 1) << QStringList{"账本供应商|24", "账本客户|370"} << QStringList{"账本供应商|240", "账本客户|40"};
        QTest::newRow("from May") << d(5, 1) << QStringList{"账本客户|20"} << QStringList{"账本供应商|30"};
    }
    void summariesTotalTheirDetails() {
        QFETCH(QDate, begin);
        QFETCH(QStringList, receivable);
        QFETCH(QStringList, payable);
        const QDate end = QDate::currentDate();
        for (const bool pay : {false, true}) {
            const VariantList s = report(*admin, pay ? "QQURYGetShoudPayMtb" : "QQURYGetShoudReceveMtb", begin, end, Variant());
            QVERIFY(s[7].toBool());
            const char* key = pay ? "PROVIDERIDX" : "TRADEUNITIDX";
            QCOMPARE(rowsOf(s[4], {"UNITNAME", "SUMMONEY"}).filter(QRegularExpression(QStringLiteral("^账本"))), pay ? payable : receivable);
            for (const int64_t partner : {customer, supplier}) {
                const VariantList dt = report(*admin, pay ? "QQURYGetShoudPaySub" : "QQURYGetShoudReceveSub", begin, end, Variant(int32_t(partner)));
                const DataPacket* p = dt[4].packet();
                double sum = 0;
                for (const VariantList& row : p->rows) {
                    QCOMPARE(row[size_t(p->fieldIndex(QString::fromLatin1(key)))].toInt(), int(partner));
                    sum += row[size_t(p->fieldIndex(QString::fromLatin1(pay ? "OCCURACCOUNT" : "HAPPENMONEY")))].toDouble();
                }
                double total = 0;
                const DataPacket* sp = s[4].packet();
                for (const VariantList& row : sp->rows)
                    if (row[size_t(sp->fieldIndex(QString::fromLatin1(key)))].toInt() == partner)
                        total = row[size_t(sp->fieldIndex(QStringLiteral("SUMMONEY")))].toDouble();
                QCOMPARE(roundMoney(sum), total);
            }
        }
    }

    // The balances list: the hidden accumulations (raised, settled, left) and the two balances.
    void balances() {
        const VariantList r = report(*admin, "QQURYGetShouldReceAndPayx", QDate(), QDate(), Variant(int32_t(3)), Variant(QStringLiteral("账本")), true);
        QVERIFY(r[7].toBool());
        QCOMPARE(rowsOf(r[4], {"SNO", "UNITCODE", "SHOUDRECEVEBLN", "HAVERECEVEBLN", "LEFTSHOUDRECEVE", "ADDUPARREARAGESUM", "ADDUPGIVEBACKSUM", "LEFTOUGHTPAY",
                               "SHOUDRECEVE", "SHOUDPAY"}),
                 (QStringList{"1|LZ1|880|200|680|0|0|0|680|0", "2|LZ2|0|0|0|560|144|416|0|416"}));
        // The search kinds: pinyin initials, code, name; an unknown kind is refused.
        QCOMPARE(rowsOf(report(*admin, "QQURYGetShouldReceAndPayx", QDate(), QDate(), Variant(int32_t(1)), Variant(QStringLiteral("ZBG")))[4], {"UNITCODE"}),
                 QStringList{"LZ2"});
        QCOMPARE(rowsOf(report(*admin, "QQURYGetShouldReceAndPayx", QDate(), QDate(), Variant(int32_t(2)), Variant(QStringLiteral("lz1")))[4], {"UNITCODE"}),
                 QStringList{"LZ1"});
        QVERIFY(!report(*admin, "QQURYGetShouldReceAndPayx", QDate(), QDate(), Variant(int32_t(7)), Variant(QStringLiteral("x")))[7].toBool());
    }

    // Every report agrees on a partner's balance: the balances list, the last running balance of the
    // ledger from the first day, and the partner picker.
    // The clerk, who sees only his own bills, sees the same balances: they are the partners'.
    void reportsAgree_data() {
        QTest::addColumn<bool>("asClerk");
        QTest::addColumn<double>("receivable");
        QTest::addColumn<double>("payable");
        QTest::newRow("admin") << false << 680.0 << 416.0;
        QTest::newRow("clerk") << true << 680.0 << 416.0;
    }
    void reportsAgree() {
        QFETCH(bool, asClerk);
        QFETCH(double, receivable);
        QFETCH(double, payable);
        if (asClerk) exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 175, 1)").arg(clerkIdx));
        Client& c = asClerk ? *clerk : *admin;
        const QDate first(1900, 1, 1), today = QDate::currentDate();
        const VariantList list = report(c, "QQURYGetShouldReceAndPayx", QDate(), QDate(), Variant(int32_t(2)), Variant(QStringLiteral("LZ")), true);
        QVERIFY(list[7].toBool());
        QCOMPARE(cell(list[4], 0, "SHOUDRECEVE"), receivable);
        QCOMPARE(cell(list[4], 1, "SHOUDPAY"), payable);
        for (const auto& [partner, side, expected] : {std::tuple{customer, 0, receivable}, std::tuple{supplier, 1, payable}}) {
            const char* ledgerCmd = side ? "QQURYGetShouldPaySub" : "QQURYGetShouldReceveSub";
            const VariantList l = report(c, ledgerCmd, first, today, Variant(int32_t(partner)), Variant(QString()));
            const int n = int(l[4].packet()->rows.size());
            QCOMPARE(l[5].toString(), QStringLiteral("0.00"));
            QCOMPARE(n ? cell(l[4], n - 1, "RECEVEMONEY") : 0.0, expected);
            // A range in the middle: its opening and its rows make the balance at its end.
            const VariantList m = report(c, ledgerCmd, d(4, 1), d(6, 10), Variant(int32_t(partner)), Variant(QString()));
            const VariantList after = report(c, ledgerCmd, d(6, 11), today, Variant(int32_t(partner)), Variant(QString()));
            const int mn = int(m[4].packet()->rows.size());
            QCOMPARE(QString::number(mn ? cell(m[4], mn - 1, "RECEVEMONEY") : m[5].toString().toDouble(), 'f', 2), after[5].toString());
        }
        if (asClerk) {
            // Every row of the customer's ledger with the administrator's balances; the sales show no
            // amount without the sales price right; the administrator's bills show no remark (his
            // receipt's "预收款").
            const VariantList l = report(c, "QQURYGetShouldReceveSub", first, today, Variant(int32_t(customer)), Variant(QString()));
            const VariantList a = report(*admin, "QQURYGetShouldReceveSub", first, today, Variant(int32_t(customer)), Variant(QString()));
            QCOMPARE(rowsOf(l[4], {"HAPPENDATE", "BILLTYPEIDX", "BILLNUMBER", "RECEVEMONEY"}),
                     rowsOf(a[4], {"HAPPENDATE", "BILLTYPEIDX", "BILLNUMBER", "RECEVEMONEY"}));
            QVERIFY(rowsOf(a[4], {"remark"}).contains(QStringLiteral("预收款")));
            QVERIFY(!rowsOf(l[4], {"remark"}).contains(QStringLiteral("预收款")));
            QVERIFY(rowsOf(l[4], {"HAPPENDATE", "BILLTYPEIDX", "HAPPENMONEY"}).contains(QStringLiteral("06-05|14|-")));
            return;
        }
        // The partner picker of the bills (the query server's QueryTradeList) shows the same balances.
        VariantList t{Variant(int32_t(1)),
                      Variant(kDemoDatabase),
                      Variant(int32_t(1)),
                      Variant(true),
                      Variant(QString()),
                      Variant(QString()),
                      Variant(QStringLiteral("UnitCode LIKE '%LZ%'")),
                      Variant(),
                      Variant(false)};
        admin->query.call(QStringLiteral("QueryTradeList"), t);
        QVERIFY(t[8].toBool());
        QCOMPARE(cell(t[7], 0, "Receivable"), receivable);
        QCOMPARE(cell(t[7], 1, "Payable"), payable);
    }

    // Without the balances right the list is refused; without a partner's grant its ledger is empty.
    void refusals() {
        exec(QStringLiteral("DELETE FROM STM_OPRATORPURVIEW WHERE OPRATORIDX = %1 AND OBJECTIDX = 175").arg(clerkIdx));
        QVERIFY(!report(*clerk, "QQURYGetShouldReceAndPayx", QDate(), QDate(), Variant(int32_t(2)), Variant(QString()))[7].toBool());
        exec(QStringLiteral("DELETE FROM BEIM_USERTRADEUNIT WHERE USERIDX = %1 AND TRADEUNITIDX = %2").arg(clerkIdx).arg(customer));
        const VariantList l =
            report(*clerk, "QQURYGetShouldReceveSub", QDate(1900, 1, 1), QDate::currentDate(), Variant(int32_t(customer)), Variant(QString()));
        QVERIFY(l[7].toBool());
        QCOMPARE(l[4].packet()->rows.size(), size_t(0));
        exec(QStringLiteral("INSERT INTO BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) VALUES (%1, %2)").arg(clerkIdx).arg(customer));
    }

    // A month closing in the middle of the fixture writes snapshots and changes no figure of any
    // report; taking it back changes none either.
    // Amounts as stored are not always whole cents, and some lie beyond 10^11: each row's amount is its
    // amount rounded to cents, and each balance the rounded sum of the balance before and that amount.
    void runningBalanceOfStoredAmounts() {
        const int64_t partner = files->newPartner(QStringLiteral("LZ9"), QStringLiteral("零头客户"));
        const double stored[] = {0.125, 0.285, -0.005, 1.005, 0.1, 0.2, 99999999999.99, 0.01, 0.015, -200000000000.3, 1234.5678, -0.015, 2.675, 1e-7};
        QStringList expected;
        double balance = 0;
        for (size_t i = 0; i < std::size(stored); ++i) {
            exec(QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney) VALUES (53, %1, 'LZ9-%1', '%2', %3, %4)")
                     .arg(990000 + int(i))
                     .arg(d(2, 1 + int(i)).toString(QStringLiteral("yyyy-MM-dd 00:00:00")))
                     .arg(partner)
                     .arg(stored[i], 0, 'g', 17));
            const double amount = roundMoney(stored[i]);
            balance = roundMoney(balance + amount);
            expected << QStringLiteral("%1|%2").arg(amount, 0, 'g', 17).arg(balance, 0, 'g', 17);
        }
        const VariantList r = report(*admin, "QQURYGetShouldReceveSub", QDate(1900, 1, 1), d(12, 31), Variant(int32_t(partner)));
        QVERIFY(r[7].toBool());
        const DataPacket* p = r[4].packet();
        QVERIFY(p);
        QStringList got;
        for (const VariantList& row : p->rows)
            got << QStringLiteral("%1|%2")
                       .arg(row[size_t(p->fieldIndex(QStringLiteral("HAPPENMONEY")))].toDouble(), 0, 'g', 17)
                       .arg(row[size_t(p->fieldIndex(QStringLiteral("RECEVEMONEY")))].toDouble(), 0, 'g', 17);
        QCOMPARE(got, expected);
    }

    void monthClosingChangesNothing() {
        const QStringList before = everything(*admin);
        const VariantList r = call(admin->main, "UTwoDeltaDataAndOutInt",
                                   {Variant(int32_t(1)), Variant(int32_t(-1)), Variant(QDateTime(d(4, 30), QTime(0, 0))), Variant("admin"), Variant(),
                                    Variant(), Variant(int32_t(0)), Variant(false), Variant(), Variant("UACNTMONTHBALANCE")});
        QVERIFY2(r[7].toBool(), qPrintable(r[8].toString()));
        server::Stmt st(db, QStringLiteral("SELECT ReceBalance FROM RecePayMonth WHERE TradeID = %1").arg(customer));
        QVERIFY(st.step());
        QCOMPARE(st.real(0), 660.0);
        QCOMPARE(everything(*admin), before);
        const VariantList u =
            call(admin->main, "UDeltaData", {Variant(int32_t(1)), Variant("admin"), Variant(), Variant(false), Variant(), Variant("UACNTUNBALANMONTH")});
        QVERIFY2(u[3].toBool(), qPrintable(u[4].toString()));
        QCOMPARE(everything(*admin), before);
    }
};

QTEST_GUILESS_MAIN(LedgersServerTest)
#include "tst_ledgers_server.moc"
