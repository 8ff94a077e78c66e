// A partner's ledger read in stripes against a live server: the striped answer is the one-pass answer
// byte for byte (bill types, red-reversal marks, amounts a user may not see, the summary filter,
// amounts not in whole cents, a clerk's own bills, a middle range with its opening balance), balances
// of 10^11 and more and rows of a bill type no ledger holds are answered by the one pass, and ledgers read over and over while another client
// commits sales and receipts always show one state of the books.
//
// Stripes are forced on this small fixture through the table TestLedgerStripes, which the server reads
// only with --test-hooks; it logs each striped answer there.
#include "LiveBooks.h"
#include "RawSession.h"
#include "ReportCalls.h"
#include "TestThread.h"

#include "Rounding.h"
#include "Wire.h"
#include "store/ReaderPool.h"
#include "store/Store.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <latch>
#include <map>
#include <mutex>
#include <set>

using namespace belq;
using namespace belq::test;

namespace {

// A second connection of a session that reads answers as the raw frames the server sent.
struct RawCalls : RawSession {
    // A main-object connection of a new session announcing protocol `version`, bound to the demo
    // company's account set as `user`.
    bool openAs(int port, int user, int version = wire::kProtocolVersion) {
        if (!open(port, QString(), version)) return false;
        const QByteArray reply = exchange(
            wire::frameMessage(wire::Message::call(QStringLiteral("TestBindSession"), {Variant(int32_t(1)), Variant(int32_t(1)), Variant(int32_t(user))})));
        wire::Message m;
        QString err;
        return wire::decodeMessage(reply, &m, &err) && m.kind == wire::MessageKind::Reply;
    }
    QByteArray ledger(bool pay, int64_t partner, const QDate& begin, const QDate& end, const QString& filter, bool contains) {
        const VariantList a{Variant(int32_t(1)),
                            Variant(int32_t(0)),
                            Variant(QDateTime(begin, QTime(0, 0))),
                            Variant(QDateTime(end, QTime(0, 0))),
                            Variant(int32_t(partner)),
                            Variant(filter),
                            Variant(pay ? "QQURYGetShouldPaySub" : "QQURYGetShouldReceveSub"),
                            Variant(contains)};
        return exchange(wire::frameMessage(wire::Message::call(QStringLiteral("QTwoDataByIntAndDate"), a)));
    }
};

QString day(const QDate& d, const char* time = "00:00:00") { return d.toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time); }

}  // namespace

class LedgerStripesTest : public LiveBooks {
    Q_OBJECT
    std::unique_ptr<Client> admin, clerk, looker;
    std::map<QString, std::unique_ptr<RawCalls>> raw;   // by user
    std::map<QString, std::unique_ptr<RawCalls>> raw2;  // by user, announcing protocol 2 (no chunked frames)
    std::map<QString, std::unique_ptr<RawCalls>> raw3;  // by user, announcing protocol 3 (chunks without width hints)
    int64_t clerkIdx = 0, lookerIdx = 0, partner = 0, huge = 0, hugeOpening = 0, odd = 0, undated = 0;
    int year = 0;
    int billSeq = 0;

    QDate d(int month, int dayOfMonth) const { return QDate(year, month, dayOfMonth); }
    // K readers for every ledger of at least `from` rows (0: K rows).
    void stripes(int k, int from = 0) {
        f->exec(QStringLiteral("DELETE FROM TestLedgerStripes"));
        f->exec(QStringLiteral("INSERT INTO TestLedgerStripes (STRIPES, FROMROWS) VALUES (%1, %2)")
                    .arg(k)
                    .arg(from > 0 ? QString::number(from) : QStringLiteral("NULL")));
    }
    qsizetype stripedAnswers() const { return server.stderrText().count(QByteArrayLiteral("stripes")); }

    int64_t newUser(const char* code, int lookOther) {
        f->exec(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, LOOKOTHERBILL, LOOKPRICE) VALUES ('%1', '%1', '', 0, %2, 0)")
                    .arg(QLatin1String(code))
                    .arg(lookOther));
        return int64_t(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = '%1'").arg(QLatin1String(code))));
    }
    // A ledger row with a bill header of its own type behind it (made by `man`, with a red-reversal mark).
    void ledgerRow(int type, const QString& when, int64_t who, double amount, const QVariant& remark, int64_t man, int hc) {
        int64_t bill = 0;
        if (type > 0)
            bill = f->insert(QStringLiteral("INSERT INTO %1 (BILLNUMBER, BILLDATE, BillManID, ishongchong) VALUES ('S%2', '%3', %4, %5)")
                                 .arg(QLatin1String(server::posting::billType(type)->header))
                                 .arg(++billSeq)
                                 .arg(when)
                                 .arg(man)
                                 .arg(hc));
        const bool pay = type == 2 || type == 20 || type == 10 || type == -3;
        server::Stmt st(f->db, QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney, REMARK) "
                                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
        st.bind(1, int64_t(type)).bind(2, bill).bind(3, QStringLiteral("NO%1").arg(bill)).bind(4, when).bind(5, who);
        st.bind(6, pay ? 0.0 : amount).bind(7, pay ? amount : 0.0);
        if (remark.isNull())
            sqlite3_bind_null(st.get(), 8);
        else
            st.bind(8, remark.toString());
        st.step();
    }

private slots:
    void initTestCase() {
        try {
            setUp();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

private:
    void setUp() {
        QVERIFY2(startBooks(), "AppServer did not start");
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET HASOPEN = 1, OPENTIME = '2000-01-01 00:00:00'"), f->sys);
        f->exec(QStringLiteral("CREATE TABLE TestLedgerStripes (STRIPES int, FROMROWS int)"));
        year = QDate::currentDate().year() - 1;
        clerkIdx = newUser("tsclerk", 0);
        lookerIdx = newUser("tslooker", 1);
        partner = newPartner(QStringLiteral("TS1"), QStringLiteral("条带客户"));
        huge = newPartner(QStringLiteral("TS2"), QStringLiteral("大额客户"));
        hugeOpening = newPartner(QStringLiteral("TS3"), QStringLiteral("大额期初"));
        odd = newPartner(QStringLiteral("TS5"), QStringLiteral("异类客户"));
        undated = newPartner(QStringLiteral("TS6"), QStringLiteral("无日期客户"));
        for (int64_t u : {clerkIdx, lookerIdx})
            for (int64_t p : {partner, huge, hugeOpening, odd, undated})
                f->exec(QStringLiteral("INSERT INTO BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) VALUES (%1, %2)").arg(u).arg(p));

        f->exec(QStringLiteral("BEGIN"));
        // The partner: openings on both sides, then 900 rows over 300 days of eight bill types, a third
        // of them the clerk's; some reversal marks, half cents and thirds, zero amounts (no row on that
        // side), summaries with the filter's text, empty ones and none, and a time of day on some days.
        ledgerRow(-2, QStringLiteral("1900-01-01 00:00:00"), partner, 500.125, QString(), 0, 0);
        ledgerRow(-3, QStringLiteral("1900-01-01 00:00:00"), partner, 300, QString(), 0, 0);
        const int types[] = {14, 19, 53, 16, 2, 20, 54, 10};
        for (int i = 0; i < 900; ++i) {
            const int type = types[i % 8];
            double amount = (i % 97) + 0.5;
            if (i % 7 == 0) amount += 0.005;
            if (i % 13 == 0) amount /= 3;
            if (i % 17 == 0) amount = 0;
            if (type == 19 || type == 16 || type == 54 || type == 20 || type == 10) amount = -amount;
            const QVariant remark = i % 11 == 0 ? QVariant() : i % 5 == 0 ? QVariant(QStringLiteral("含预收款%1").arg(i)) : QVariant(QString());
            const int hc = i % 37 == 5 ? 1 : i % 41 == 7 ? 2 : 0;
            ledgerRow(type, day(d(1, 1).addDays(i / 3), i % 3 == 2 ? "13:30:00" : "00:00:00"), partner, amount, remark, i % 3 == 0 ? clerkIdx : 1, hc);
        }
        // A balance that passes 10^11, and an opening balance beyond it.
        for (int i = 0; i < 60; ++i) ledgerRow(14, day(d(1, 1).addDays(i)), huge, 3e9 + 0.01, QString(), 1, 0);
        ledgerRow(-2, QStringLiteral("1900-01-01 00:00:00"), hugeOpening, 2e11, QString(), 0, 0);
        for (int i = 0; i < 40; ++i) ledgerRow(19, day(d(1, 1).addDays(i * 7)), hugeOpening, -10.5, QString(), 1, 0);
        // A row of a bill type that writes no ledger rows, among ordinary ones.
        for (int i = 0; i < 40; ++i) ledgerRow(i == 20 ? 1 : 14, day(d(1, 1).addDays(i)), odd, 12.5, QString(), 1, 0);
        // Days that are no dates among dated ones, whole amounts and quarters.
        for (int i = 0; i < 60; ++i) ledgerRow(i % 2 ? 14 : 19, day(d(2, 1).addDays(i)), undated, i % 2 ? 20 + i % 4 * 0.25 : -7.5, QString(), 1, 0);
        for (const char* time : {"25:61:00", "24:00:00", "25:61:00"}) ledgerRow(14, day(d(2, 15), time), undated, 3, QString(), 1, 0);
        f->exec(QStringLiteral("COMMIT"));

        admin = std::make_unique<Client>(server.port());
        admin->bind();
        clerk = std::make_unique<Client>(server.port());
        clerk->bind(int(clerkIdx));
        looker = std::make_unique<Client>(server.port());
        looker->bind(int(lookerIdx));
        // Each raw connection in a session of its own (a session holds one connection of each object),
        // logged in as the user.
        for (const auto& [name, user] :
             {std::pair{QStringLiteral("admin"), int64_t(1)}, {QStringLiteral("clerk"), clerkIdx}, {QStringLiteral("looker"), lookerIdx}}) {
            auto r = std::make_unique<RawCalls>();
            QVERIFY2(r->openAs(server.port(), int(user)), qPrintable(name));
            raw[name] = std::move(r);
            auto r2 = std::make_unique<RawCalls>();
            QVERIFY2(r2->openAs(server.port(), int(user), 2), qPrintable(name));
            raw2[name] = std::move(r2);
            auto r3 = std::make_unique<RawCalls>();
            QVERIFY2(r3->openAs(server.port(), int(user), 3), qPrintable(name));
            raw3[name] = std::move(r3);
        }
    }

private slots:
    // Each ledger read in K stripes is the one-pass answer, byte for byte; those whose balance reaches
    // 10^11 (or that hold nothing) are read in one pass. A client of protocol 3 gets the striped answer's
    // cells ahead of the reply, in chunks of its frame (and an answer begun in stripes then read in one
    // pass drops what went ahead); a client of protocol 2 gets the same bytes in one plain frame.
    void sameAnswerInStripes_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("pay");
        QTest::addColumn<QString>("who");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("contains");
        QTest::addColumn<int>("k");
        QTest::addColumn<bool>("striped");
        const QDate all(1900, 1, 1), last = QDate(QDate::currentDate().year() - 1, 12, 31);
        const QDate midBegin(last.year(), 3, 10), midEnd(last.year(), 8, 20);
        const QString kept = QStringLiteral("预收");
        QTest::newRow("whole, 2 stripes") << "admin" << false << "partner" << all << last << QString() << false << 2 << true;
        QTest::newRow("whole, 3 stripes") << "admin" << false << "partner" << all << last << QString() << false << 3 << true;
        QTest::newRow("whole, 4 stripes") << "admin" << false << "partner" << all << last << QString() << false << 4 << true;
        QTest::newRow("payable") << "admin" << true << "partner" << all << last << QString() << false << 4 << true;
        QTest::newRow("a middle range") << "admin" << false << "partner" << midBegin << midEnd << QString() << false << 4 << true;
        QTest::newRow("payable, middle") << "admin" << true << "partner" << midBegin << midEnd << QString() << false << 3 << true;
        QTest::newRow("rows with the summary") << "admin" << false << "partner" << all << last << kept << true << 4 << true;
        QTest::newRow("no row shows") << "admin" << false << "partner" << all << last << QStringLiteral("无此摘要") << true << 4 << true;
        QTest::newRow("rows without it, middle") << "admin" << false << "partner" << midBegin << midEnd << kept << false << 3 << true;
        // The clerk and the looker are narrowed (their own bills, their granted partners): they read on
        // their own connection through their views, in one pass, with the same answer.
        QTest::newRow("own bills only") << "clerk" << false << "partner" << all << last << QString() << false << 4 << false;
        QTest::newRow("own bills, middle") << "clerk" << true << "partner" << midBegin << midEnd << QString() << false << 2 << false;
        QTest::newRow("sales amounts hidden") << "looker" << false << "partner" << all << last << QString() << false << 4 << false;
        QTest::newRow("purchase amounts hidden, filtered") << "looker" << true << "partner" << midBegin << midEnd << kept << false << 4 << false;
        QTest::newRow("balance past 10^11") << "admin" << false << "huge" << all << last << QString() << false << 4 << false;
        QTest::newRow("opening past 10^11") << "admin" << false << "hugeOpening" << midBegin << last << QString() << false << 4 << false;
        QTest::newRow("opening row past 10^11") << "admin" << false << "hugeOpening" << all << last << QString() << false << 2 << false;
        QTest::newRow("a bill type of no ledger") << "looker" << false << "odd" << all << last << QString() << false << 4 << false;
        QTest::newRow("days that are no dates") << "admin" << false << "undated" << all << last << QString() << false << 4 << true;
        QTest::newRow("nothing in the range") << "admin" << false << "partner" << QDate(last.year() + 5, 1, 1) << QDate(last.year() + 5, 2, 1) << QString()
                                              << false << 4 << false;
    }
    void sameAnswerInStripes() {
        QFETCH(QString, user);
        QFETCH(bool, pay);
        QFETCH(QString, who);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QString, filter);
        QFETCH(bool, contains);
        QFETCH(int, k);
        QFETCH(bool, striped);
        const int64_t p = who == QLatin1String("huge")          ? huge
                          : who == QLatin1String("hugeOpening") ? hugeOpening
                          : who == QLatin1String("odd")         ? odd
                          : who == QLatin1String("undated")     ? undated
                                                                : partner;
        RawCalls& c = *raw.at(user);
        stripes(1);
        const QByteArray onePass = c.ledger(pay, p, begin, end, filter, contains);
        QCOMPARE(c.buf.lastParts(), 1);
        stripes(k);
        const qsizetype before = stripedAnswers();
        const int drops = c.buf.drops(), hints = c.buf.hints();
        const QByteArray inStripes = c.ledger(pay, p, begin, end, filter, contains);
        QCOMPARE(stripedAnswers() - before, qsizetype(striped ? 1 : 0));
        QVERIFY(!onePass.isEmpty());
        QVERIFY2(inStripes == onePass, qPrintable(QStringLiteral("%1 bytes against %2").arg(inStripes.size()).arg(onePass.size())));
        // The huge balance passes 10^11 in the seventh of twelve pieces: the six before went ahead.
        if (qstrcmp(QTest::currentDataTag(), "balance past 10^11") == 0)
            QCOMPARE(c.buf.drops(), drops + 1);
        else if (qstrcmp(QTest::currentDataTag(), "a bill type of no ledger") != 0)
            QCOMPARE(c.buf.drops(), drops);  // there: as the readers meet it
        RawCalls& old = *raw2.at(user);
        const QByteArray plain = old.ledger(pay, p, begin, end, filter, contains);
        QCOMPARE(stripedAnswers() - before, qsizetype(striped ? 2 : 0));
        QVERIFY(plain == onePass);
        QCOMPARE(old.buf.lastParts(), 1);
        // Cells that went ahead were announced by one width hint.
        QCOMPARE(c.buf.hints() - hints, c.buf.lastParts() > 1 || c.buf.drops() > drops ? 1 : 0);

        wire::Message m;
        QString error;
        QVERIFY2(wire::decodeMessage(onePass, &m, &error), qPrintable(error));
        QCOMPARE(m.kind, wire::MessageKind::Reply);
        // The flag (sent as the summary's "contains" choice) is true; sent back unchanged, it is what went.
        const bool unchanged = std::find(m.unchangedArgs.begin(), m.unchangedArgs.end(), size_t(7)) != m.unchangedArgs.end();
        QVERIFY(m.args.size() > 7 && (unchanged ? contains : m.args[7].toBool()));
        // Every case but the empty range and the filter no summary passes has rows to compare.
        QVERIFY(m.args[4].packet());
        const bool none = qstrcmp(QTest::currentDataTag(), "nothing in the range") == 0 || qstrcmp(QTest::currentDataTag(), "no row shows") == 0;
        QCOMPARE(m.args[4].packet()->rows.empty(), none);
        // The cells of a striped answer with rows went ahead in chunks.
        QCOMPARE(c.buf.lastParts() > 1, striped && !none);
        // Where every row shows with its amount, each balance is the one before plus the row's amount,
        // counted in cents.
        if (filter.isEmpty() && user == QLatin1String("admin") && (p == partner || p == undated)) {
            const DataPacket& rows = *m.args[4].packet();
            const int fm = rows.fieldIndex(QStringLiteral("HAPPENMONEY")), fb = rows.fieldIndex(QStringLiteral("RECEVEMONEY"));
            double balance = m.args[5].toString().toDouble();
            for (const VariantList& row : rows.rows) {
                const double amount = row[size_t(fm)].toDouble();
                QCOMPARE(amount, roundMoney(amount));
                const double next = double(std::llround(balance * 100) + std::llround(amount * 100)) / 100;
                QCOMPARE(row[size_t(fb)].toDouble(), next);
                balance = next;
            }
        }
    }

    // Whether a ledger is long enough is counted while the readers begin (and may have begun to read):
    // one row short of the length that pays, it is read in one pass and nothing went ahead; at that
    // length, in stripes. The same bytes every time.
    void lengthCountedWhileReading() {
        const QDate all(1900, 1, 1), last(year, 12, 31);
        const int rows = int(f->num(QStringLiteral("SELECT count(*) FROM RecePayLog WHERE TradeID = %1").arg(partner)));
        RawCalls& c = *raw.at(QStringLiteral("admin"));
        stripes(1);
        const QByteArray onePass = c.ledger(false, partner, all, last, QString(), false);
        for (const auto& [from, striped] : {std::pair{rows + 1, false}, std::pair{rows, true}, std::pair{rows + 1, false}}) {
            stripes(4, from);
            const qsizetype before = stripedAnswers();
            const int drops = c.buf.drops();
            QVERIFY(c.ledger(false, partner, all, last, QString(), false) == onePass);
            QCOMPARE(stripedAnswers() - before, qsizetype(striped ? 1 : 0));
            QCOMPARE(c.buf.drops(), drops);
            QCOMPARE(c.buf.lastParts() > 1, striped);
        }
    }

    // A reader that cannot open its connection still runs its step, with none, so that steps waiting for
    // one another end; its error comes back from the run.
    void crewWithoutConnection() {
        QTemporaryDir dir;
        const server::Store store(dir.path());
        server::ReaderPool::Crew crew = server::ReaderPool::instance().take(2, store, QStringLiteral("NoSuchBooks"));
        QCOMPARE(crew.size(), 2);
        std::latch both(2);
        std::atomic<int> without{0};
        QString error;
        try {
            crew.run([&](int, sqlite3* db) {
                if (!db) ++without;
                both.arrive_and_wait();
            });
        } catch (const server::DbError& e) {
            error = e.text();
        }
        QCOMPARE(without.load(), 2);
        QVERIFY2(error.contains(QStringLiteral("NoSuchBooks")), qPrintable(error));
    }

    // Ledgers read over and over in four stripes while another client saves and audits sales and
    // receipts of the partner, dated all over the year: every answer shows the books as they stood
    // after some number of those commits: its rows are between the ledger's rows before the call and
    // after it, none twice; the bills of the writer that it holds are the first ones it committed (in
    // the range); the opening balance holds the writer's earlier bills of that same state; and the last
    // balance is the opening plus the amounts.
    void oneStateUnderWrites() {
        stripes(4);
        const int64_t w = newPartner(QStringLiteral("TS4"), QStringLiteral("忙碌客户"));
        const int64_t wh = newWarehouse(QStringLiteral("条带仓"));
        const int64_t goods = nextGoods(QStringLiteral("TSG"), QStringLiteral("条带货品"));
        const int64_t account = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('条带现金', 'TSA')"));
        f->exec(QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) VALUES (%1, %2, 100000, 1)").arg(goods).arg(wh));
        f->exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 300; ++i) ledgerRow(i % 2 ? 19 : 14, day(d(1, 1).addDays(i)), w, i % 2 ? -(i % 50 + 1.25) : i % 70 + 2.5, QString(), 1, 0);
        f->exec(QStringLiteral("COMMIT"));
        const QDate all(1900, 1, 1), begin = d(5, 1), end = d(12, 31);
        const double baseOpening = roundMoney(
            f->num(QStringLiteral("SELECT total(ReceMoney) FROM RecePayLog WHERE TradeID = %1 AND BillDate < '%2'").arg(w).arg(begin.toString(Qt::ISODate))));
        const auto ledgerCount = [&] { return int(f->num(QStringLiteral("SELECT count(*) FROM RecePayLog WHERE TradeID = %1 AND ReceMoney <> 0").arg(w))); };

        // The writer's bills in the order it audits them (one at a time: the order of their commits).
        struct Bill {
            int type;
            int idx;
            QDate day;
            double amount;
        };
        std::mutex m;
        std::vector<Bill> order;
        std::atomic<bool> done{false};
        QStringList writerErrors;
        TestThread writer([&] {
            // Done however the body ends: the reads below go on until it is.
            const auto finished = qScopeGuard([&] { done = true; });
            try {
                Client c(server.port());
                c.bind();
                const auto& sale = typeOf(14);
                for (int n = 0; n < 40; ++n) {
                    const QDate when = d(1, 1).addDays(n * 53 % 300);
                    const double amount = n + 1;
                    VariantList s;
                    if (n % 2) {
                        s = saveGoodsBill(c.main, 14, when, goodsBillHeader(sale, when, w, wh), goodsBillLines(sale, {{goods, 1, amount}}), "admin");
                    } else {
                        const FixtureFields h{{QStringLiteral("BILLDATE"), Variant(when)}, {QStringLiteral("PAYUNITIDX"), Variant(w)}};
                        const FixtureFields l{{QStringLiteral("ACCOUNTIDX"), Variant(account)}, {QStringLiteral("SUMMONEY"), Variant(amount)}};
                        s = saveMoneyBill(c.main, "UBANKUpdateGather", when, h, {l}, Variant(), "admin");
                    }
                    if (!s[7].toBool()) {
                        writerErrors << QStringLiteral("save %1: %2").arg(n).arg(s[8].toString());
                        break;
                    }
                    const int idx = s[6].toInt();
                    {
                        std::lock_guard<std::mutex> g(m);
                        order.push_back({n % 2 ? 14 : 19, idx, when, n % 2 ? amount : -amount});
                    }
                    const VariantList a = n % 2 ? postBill(c.main, sale.auditMethod, sale.audit, idx, "admin")
                                                : postBill(c.main, "UDeltaData", "UBANKUpdateGatherAudit", idx, "admin");
                    if (!a[3].toBool()) {
                        writerErrors << QStringLiteral("audit %1: %2").arg(n).arg(a[4].toString());
                        std::lock_guard<std::mutex> g(m);
                        order.pop_back();
                        break;
                    }
                }
            } catch (const std::exception& e) {
                writerErrors << QString::fromUtf8(e.what());
            }
        });

        int reads = 0;
        bool failed = true;
        const auto readOnce = [&](bool whole) {
            const QDate b = whole ? all : begin;
            const int before = ledgerCount();
            const VariantList r = twoDatesCall(admin->main, "QQURYGetShouldReceveSub", 0, Variant(QDateTime(b, QTime(0, 0))),
                                               Variant(QDateTime(end, QTime(0, 0))), Variant(int32_t(w)), Variant(QString()), false);
            const int after = ledgerCount();
            std::vector<Bill> known;
            {
                std::lock_guard<std::mutex> g(m);
                known = order;
            }
            QVERIFY2(r[7].toBool(), qPrintable(r[4].toString()));
            const DataPacket* p = r[4].packet();
            QVERIFY(p);
            const int ft = p->fieldIndex(QStringLiteral("BILLTYPEIDX")), fi = p->fieldIndex(QStringLiteral("MAINTABLEIDX")),
                      fm = p->fieldIndex(QStringLiteral("HAPPENMONEY")), fb = p->fieldIndex(QStringLiteral("RECEVEMONEY"));
            std::set<std::pair<int, int>> rows;
            double sum = 0;
            for (const VariantList& row : p->rows) {
                QVERIFY2(rows.insert({row[size_t(ft)].toInt(), row[size_t(fi)].toInt()}).second, "a row twice");
                sum += row[size_t(fm)].toDouble();
            }
            const double opening = r[5].toString().toDouble();
            if (!p->rows.empty()) QVERIFY(std::fabs(p->rows.back()[size_t(fb)].toDouble() - (opening + sum)) < 0.005);
            if (whole)
                QVERIFY2(before <= int(rows.size()) && int(rows.size()) <= after,
                         qPrintable(QStringLiteral("%1 <= %2 <= %3").arg(before).arg(rows.size()).arg(after)));
            // The writer's bills in the range that the answer holds are the first of them; the number of
            // commits it saw lies between the last one held and the first one missing.
            int lastHeld = -1, firstMissing = int(known.size());
            for (int i = 0; i < int(known.size()); ++i) {
                if (known[size_t(i)].day < b) continue;
                if (rows.count({known[size_t(i)].type, known[size_t(i)].idx})) {
                    QVERIFY2(firstMissing == int(known.size()), qPrintable(QStringLiteral("bill %1 shown after bill %2 missing").arg(i).arg(firstMissing)));
                    lastHeld = i;
                } else if (firstMissing == int(known.size())) {
                    firstMissing = i;
                }
            }
            // The opening balance of that same state: the base plus the writer's bills before the range
            // (none before the whole range).
            bool openingFits = false;
            for (int seen = lastHeld + 1; seen <= firstMissing && !openingFits; ++seen) {
                double expected = whole ? 0 : baseOpening;
                for (int i = 0; i < seen; ++i)
                    if (known[size_t(i)].day < b) expected += known[size_t(i)].amount;
                openingFits = std::fabs(expected - opening) < 0.005;
            }
            QVERIFY2(openingFits, qPrintable(QStringLiteral("opening %1, bills seen %2..%3").arg(opening).arg(lastHeld + 1).arg(firstMissing)));
            ++reads;
            failed = false;
        };
        while (!done) {
            failed = true;
            readOnce(reads % 2 == 0);
            if (failed) break;
        }
        QVERIFY_THREAD(writer);
        QVERIFY2(writerErrors.isEmpty(), qPrintable(writerErrors.join(QLatin1Char('\n'))));
        if (failed) return;
        // And once the writer is done, both ranges once more.
        for (bool whole : {true, false}) {
            failed = true;
            readOnce(whole);
            if (failed) return;
        }
        QCOMPARE(order.size(), size_t(40));
    }

    // A client of protocol 3 reads chunks but no width hints: it gets the same chunks without one, also
    // when what went ahead is dropped. (Last: its ledgers' log lines count against no other case.)
    void noHintsForProtocol3() {
        stripes(4);
        const QDate all(1900, 1, 1), last = QDate(QDate::currentDate().year() - 1, 12, 31);
        for (const int64_t p : {partner, huge}) {
            RawCalls &v4 = *raw.at(QStringLiteral("admin")), &v3 = *raw3.at(QStringLiteral("admin"));
            const int hints = v4.buf.hints(), drops3 = v3.buf.drops();
            const QByteArray withHint = v4.ledger(false, p, all, last, QString(), false);
            const QByteArray without = v3.ledger(false, p, all, last, QString(), false);
            QVERIFY(!without.isEmpty());
            QVERIFY(without == withHint);
            QCOMPARE(v4.buf.hints(), hints + 1);
            QCOMPARE(v3.buf.hints(), 0);
            QCOMPARE(v3.buf.lastParts(), v4.buf.lastParts());
            QCOMPARE(v3.buf.drops() - drops3, p == huge ? 1 : 0);
            // The client's own connection, which decodes the rows while they arrive, ends with the
            // answer the frame holds.
            wire::Message m;
            QString error;
            QVERIFY2(wire::decodeMessage(withHint, &m, &error), qPrintable(error));
            VariantList a{Variant(int32_t(1)), Variant(int32_t(0)), Variant(QDateTime(all, QTime(0, 0))), Variant(QDateTime(last, QTime(0, 0))),
                          Variant(int32_t(p)), Variant(QString()),  Variant("QQURYGetShouldReceveSub"),   Variant(false)};
            admin->main.call(QStringLiteral("QTwoDataByIntAndDate"), a);
            QVERIFY(a[4].packet() && m.args[4].packet());
            QVERIFY(!a[4].packet()->rows.empty());
            QVERIFY(*a[4].packet() == *m.args[4].packet());
            QCOMPARE(a[5], m.args[5]);
        }
    }
};

QTEST_GUILESS_MAIN(LedgerStripesTest)
#include "test_ledgerstripes.moc"
