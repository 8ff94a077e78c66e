// The server killed (SIGKILL) while several clients audit sales bills at once: afterwards every bill is
// audited whole (its flag, one stock-ledger row per line, its receivable row and the stock it took) or
// not at all, and every audit the server answered as done is in the database.
#include "LiveAppServer.h"
#include "ServerSession.h"
#include "TestThread.h"

#include "store/Store.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace belq;
using namespace belq::test;

namespace {

// Four clients each audit twelve bills of twenty lines, so 48 bills are saved and audited in all.
constexpr int kClients = 4;
constexpr int kBillsPerClient = 12;
constexpr int kLines = 20;
// Each bill takes i + 1 of goods i, so even if all 48 bills were audited goods 19 would lose only
// 48 × 20 = 960 of its 10000. Stock never runs short, so a bill can fail only because of the kill.
constexpr double kStock = 10000;

}  // namespace

class CrashTest : public QObject {
    Q_OBJECT

private slots:
    void killedInTheMiddleOfAudits() {
        LiveAppServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        server::Store store(server.dataDir());
        int64_t stm = 0, partner = 0;
        std::vector<int64_t> goods;
        {
            // The seed rows are written straight into the store's database while the server runs.
            // They are committed in one transaction before any client connects.
            sqlite3* db = store.open(QStringLiteral("Quorvel_demo"));
            server::Transaction tx(db);
            server::exec(db, "INSERT INTO DEIM_STM (STMNAM) VALUES ('断电仓')");
            stm = sqlite3_last_insert_rowid(db);
            server::exec(db, "INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('CRASH', '断电客户')");
            partner = sqlite3_last_insert_rowid(db);
            for (int i = 0; i < kLines; ++i) {
                server::exec(db, QStringLiteral("INSERT INTO BEIM_GOODS (GOODCODE, GOODNAME, COSTCHECKIDX) VALUES ('KX%1', '断电货品%1', 10002)").arg(i));
                goods.push_back(sqlite3_last_insert_rowid(db));
                server::exec(db, QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) VALUES (%1, %2, %3, 10)")
                                     .arg(goods.back())
                                     .arg(stm)
                                     .arg(kStock));
            }
            tx.commit();
            sqlite3_close(db);
        }

        // The bills, saved before the audits start: line i of every bill takes i + 1 of goods i.
        std::vector<int> bills;
        {
            // A single client saves every bill one after another before any audit starts, so every
            // bill exists in the database when the kill comes.
            Client c(server.port());
            c.bind();
            // Each saved bill's index goes into `bills` in the order it was saved. Client k later
            // audits the slice of `bills` starting at k × kBillsPerClient.
            for (int b = 0; b < kClients * kBillsPerClient; ++b) {
                std::vector<FixtureFields> lines;
                for (int i = 0; i < kLines; ++i)
                    lines.push_back({{QStringLiteral("IDX"), Variant(int64_t(-(i + 1)))},
                                     {QStringLiteral("SNO"), Variant(int64_t(i + 1))},
                                     {QStringLiteral("GoodID"), Variant(goods[size_t(i)])},
                                     {QStringLiteral("NUMBER"), Variant(double(i + 1))},
                                     {QStringLiteral("numbill"), Variant(double(i + 1))},
                                     {QStringLiteral("unitrate"), Variant(1.0)},
                                     {QStringLiteral("UNITPRICE"), Variant(20.0)},
                                     {QStringLiteral("AGIO"), Variant(1.0)},
                                     {QStringLiteral("AFDISCOUNTMONEY"), Variant(20.0 * (i + 1))}});
                // From the checks below, slot 6 returns the new bill's index, slot 7 the success
                // flag and slot 8 the error text. The 14 matches the BillType = 14 that the ledger
                // queries filter on.
                VariantList a{Variant(int32_t(1)),
                              Variant(int32_t(0)),
                              Variant(QDate::currentDate()),
                              Variant("admin"),
                              Variant(insertRows({{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                                                   {QStringLiteral("TRADEUNITIDX"), Variant(partner)},
                                                   {QStringLiteral("STMIDX"), Variant(stm)},
                                                   {QStringLiteral("DepartID"), Variant(int64_t(1))},
                                                   {QStringLiteral("OperID"), Variant(int64_t(1))}}})),
                              Variant(insertRows(lines)),
                              Variant(int32_t(-1)),
                              Variant(false),
                              Variant(int32_t(14)),
                              Variant("USTOGUpdateProductInSto")};
                c.main.call(QStringLiteral("UTwoDeltaDataAndOutInt"), a);
                QVERIFY2(a[7].toBool(), qPrintable(a[8].toString()));
                bills.push_back(a[6].toInt());
            }
        }

        // Clients audit their bills at once; the server is killed once a few audits are answered.
        std::mutex m;
        std::condition_variable answered;
        int done = 0;
        // There is one flag per bill, written by the client threads. The main thread reads it only
        // after the client threads are done.
        std::vector<std::atomic<bool>> confirmed(bills.size());
        std::vector<TestThread> clients;
        for (int k = 0; k < kClients; ++k)
            clients.emplace_back([&, k] {
                try {
                    Client c(server.port());
                    c.bind();
                    for (int i = 0; i < kBillsPerClient; ++i) {
                        // Client k owns a disjoint run of bills. For example, client 2's fourth
                        // audit (i = 3) is bill n = 2 × 12 + 3 = 27.
                        const size_t n = size_t(k * kBillsPerClient + i);
                        VariantList a{Variant(int32_t(bills[n])),     Variant("admin"), Variant("1|1"), Variant(false), Variant(), Variant(""),
                                      Variant("USALEUpdateAuditBill")};
                        c.main.call(QStringLiteral("UDeltaDataAudit"), a);
                        // Slot 3 is read as the server's answer that the audit was done. Only such
                        // answers count as confirmed.
                        if (a[3].toBool()) confirmed[n] = true;
                        // Every answered call, confirmed or not, raises `done` under the mutex and
                        // wakes the waiting test thread.
                        std::lock_guard<std::mutex> g(m);
                        ++done;
                        answered.notify_all();
                    }
                } catch (...) {
                    // The server is gone: this client stops.
                }
                std::lock_guard<std::mutex> g(m);
                // Adding 1000 marks the client as ended. Any ended client pushes `done` past
                // kClients, so the wait below also stops when a client finishes or fails before
                // enough answers arrive.
                done += 1000;  // ended
                answered.notify_all();
            });
        // At most five minutes: clients that get no answers fail the test (after the server is killed,
        // every call of theirs ends) instead of hanging it.
        bool someAnswered = false;
        {
            std::unique_lock<std::mutex> lock(m);
            // With a predicate, wait_for returns false only if five minutes pass and the predicate
            // still does not hold.
            someAnswered = answered.wait_for(lock, std::chrono::minutes(5), [&] { return done >= kClients; });
        }
        // The kill lands while the other audits are still in flight. Their calls then throw and
        // those clients stop.
        server.kill();
        QVERIFY_THREADS(clients);
        QVERIFY2(someAnswered, "the clients' audits were not answered within five minutes");

        // The database as the killed server left it (its write-ahead log is recovered on opening).
        sqlite3* db = store.open(QStringLiteral("Quorvel_demo"));
        // Reads the first column of the first row as a number, or -1 when there is no row. A
        // missing bill therefore never reads as audited.
        auto number = [&](const QString& sql) {
            server::Stmt st(db, sql);
            return st.step() ? st.real(0) : -1.0;
        };
        int audited = 0;
        std::vector<int> taken(size_t(kLines), 0);
        for (size_t n = 0; n < bills.size(); ++n) {
            const int idx = bills[n];
            // A bill counts as audited only when its AUDIT flag is exactly 1.
            const bool isAudited = number(QStringLiteral("SELECT AUDIT FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(idx)) == 1.0;
            const double ledgerRows = number(QStringLiteral("SELECT count(*) FROM StorLog WHERE BillType = 14 AND BillID = %1").arg(idx));
            const double moneyRows = number(QStringLiteral("SELECT count(*) FROM RecePayLog WHERE BillType = 14 AND BillID = %1").arg(idx));
            const QString what = QStringLiteral("bill %1: audited %2, %3 stock rows, %4 money rows").arg(idx).arg(isAudited).arg(ledgerRows).arg(moneyRows);
            // A confirmed audit must have survived the kill, so the write must have been durable
            // before the server answered.
            if (confirmed[n]) QVERIFY2(isAudited, qPrintable(QStringLiteral("answered as audited but not in the database: ") + what));
            // The audit must be all or nothing: an audited bill has exactly 20 stock-ledger rows
            // and one receivable row, while an unaudited bill has none of either.
            QVERIFY2(ledgerRows == (isAudited ? kLines : 0) && moneyRows == (isAudited ? 1 : 0), qPrintable(what));
            if (isAudited) {
                ++audited;
                // Builds the expected stock from the audited bills. With 5 audited bills, goods 3
                // has given up 5 × 4 = 20.
                for (int i = 0; i < kLines; ++i) taken[size_t(i)] += i + 1;
            }
        }
        // The stock left must match the audited bills exactly. Continuing the example, goods 3
        // must hold 10000 − 20 = 9980; a part-applied audit would leave another figure.
        for (int i = 0; i < kLines; ++i)
            QCOMPARE(number(QStringLiteral("SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goods[size_t(i)]).arg(stm)),
                     kStock - taken[size_t(i)]);
        {
            // SQLite's integrity check returns a single row reading "ok" when it finds no
            // corruption.
            server::Stmt check(db, QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(check.step());
            QCOMPARE(check.text(0), QStringLiteral("ok"));
        }
        sqlite3_close(db);
        int answeredDone = 0;
        for (const auto& c : confirmed) answeredDone += c ? 1 : 0;
        // Reports how far the audits had got when the kill came, for the test log.
        qInfo("%d of %zu bills audited when the server was killed (%d answered as done)", audited, bills.size(), answeredDone);
        // The kill came in the middle: some audits were answered and not all bills were audited.
        QVERIFY(audited >= kClients);
        // If all 48 bills were audited, the kill came too late to test anything.
        QVERIFY2(audited < int(bills.size()), "every audit ended before the kill");
    }
};

// Runs the test without a GUI application object.
QTEST_GUILESS_MAIN(CrashTest)
#include "test_crash.moc"
