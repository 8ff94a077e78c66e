// Stock in/out query figures, measured side by side in one run against a real AppServer child over a
// year of ledger rows (1,000,000 StorLog rows over 5,000 goods and 5 warehouses, with month snapshots):
// (a) QueryStorageGroup level 1 (all categories) for the last month and (b) level 2 for one category,
// each ÷ a hand-written SQLite query over only that month's rows in-process; (c) the same month after
// the history before it doubled (a second year of rows and snapshots) ÷ before.
#include "BenchSupport.h"
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "store/Store.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace belq;
using namespace belq::test;

namespace {

// Goods are spread over the ledger by (i * 7919) % 5000 in fillYear; for example, row 1 goes to
// firstGoods + 2919.
constexpr int kGoods = 5000;
constexpr int kWarehouses = 5;
// Each fillYear call inserts this many rows, i = 0 to 999,999, dated i * 365 / 1000000 days after
// 1 January with integer division, so row 999,999 lands on day 364 (31 December) and each day gets
// about 2,740 rows.
constexpr int kRowsPerYear = 1000000;
// Every figure is the median of this many runs, so one slow run does not move it.
constexpr int kRounds = 7;
const QString kDb = QStringLiteral("Quorvel_demo");

// Prints numerator, denominator and their quotient, with 0 as the quotient when the denominator is
// not positive; the target is only printed and is never checked.
void ratio(const char* label, double num, double den, const char* unit, double target) {
    printf("%-66s %9.2f %s  ÷ %9.2f %s  = %6.2f  (target ≤ %.1f)\n", label, num, unit, den, unit, den > 0 ? num / den : 0, target);
}

// Returns the first column of the first row as an integer, or 0 when the query gives no row.
int64_t scalar(sqlite3* db, const QString& sql) {
    server::Stmt st(db, sql);
    return st.step() ? st.int64(0) : 0;
}

// A year of moves: every day about 2,740 rows, two in three coming in.
void fillYear(sqlite3* db, int year, int64_t firstGoods, int64_t firstStm) {
    // All million inserts go in one transaction, committed below.
    server::Transaction tx(db);
    // One in three rows (i % 3 == 0) is an out move (InOutType 2, bill type 14) and the rest are
    // in moves (1, type 2); for example, i = 3 is an out of Number 4 and Amount 10 in warehouse
    // firstStm + 3.
    server::exec(db, QStringLiteral(
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "INSERT INTO StorLog (BillNo, BillDate, BillID, SubID, GoodID, StmID, Number, UnitPrice, InOutType, BillType, Amount) "
                         "SELECT 'BK' || i, date('%2-01-01', '+' || (i * 365 / %3) || ' days'), i + 1, 1, %4 + (i * 7919) % %5, %6 + i % %7, 1 + i % 10, 2.5, "
                         "CASE WHEN i % 3 = 0 THEN 2 ELSE 1 END, CASE WHEN i % 3 = 0 THEN 14 ELSE 2 END, (1 + i % 10) * 2.5 FROM n")
                         .arg(kRowsPerYear - 1)
                         .arg(year)
                         .arg(kRowsPerYear)
                         .arg(firstGoods)
                         .arg(kGoods)
                         .arg(firstStm)
                         .arg(kWarehouses));
    tx.commit();
}

// Closes every month from `from` to `to` (inclusive) with its balance snapshot, each built from the
// month before and the month's rows.
void closeMonths(sqlite3* db, QDate from, const QDate& to) {
    server::Transaction tx(db);
    // Every snapshot is wiped first, so each call rebuilds the whole chain from `from`; the second
    // call in main relies on this to rebuild both years.
    server::exec(db, QStringLiteral("DELETE FROM StorMonth; DELETE FROM MonthClose;"));
    // With prev at 0 the first month reads the snapshot rows of YEARMONTH 0, which the DELETE has
    // just removed, so that month is built from its own rows alone.
    int prev = 0;
    for (QDate m = from; m <= to; m = m.addMonths(1)) {
        // For example, March 2025 gives 202503.
        const int ym = m.year() * 100 + m.month();
        // Each goods and warehouse balance is last month's snapshot plus this month's signed moves
        // (in +Number, out −Number, other types 0; only out negates Amount) over the half-open
        // range [month start, next month start).
        server::exec(
            db,
            QStringLiteral(
                "INSERT INTO StorMonth (YEARMONTH, GoodID, StmID, Number, CostPrice, Amount) SELECT %1, GoodID, StmID, total(q), 0, total(a) FROM ("
                "SELECT GoodID, StmID, Number q, Amount a FROM StorMonth WHERE YEARMONTH = %2 UNION ALL "
                "SELECT GoodID, StmID, CASE InOutType WHEN 1 THEN Number WHEN 2 THEN -Number ELSE 0 END, CASE InOutType WHEN 2 THEN -Amount ELSE Amount END "
                "FROM StorLog WHERE BillDate >= '%3' AND BillDate < '%4') GROUP BY GoodID, StmID")
                .arg(ym)
                .arg(prev)
                .arg(m.toString(Qt::ISODate), m.addMonths(1).toString(Qt::ISODate)));
        // Records the month's first and last day; for example, February 2025 gives 2025-02-01 to
        // 2025-02-28.
        server::exec(db, QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (%1, '%2', '%3')")
                             .arg(ym)
                             .arg(m.toString(Qt::ISODate), m.addMonths(1).addDays(-1).toString(Qt::ISODate)));
        // The next month builds on this one, which chains the balances forward.
        prev = ym;
    }
    tx.commit();
}

// Times QueryStorageGroup through the client over the server connection, round trip included. The
// category key is in place 6 and the mode in place 7. The answer holds the success flag in place 9
// and, in place 8, either the error text or the packet whose rows are counted (from the last
// round).
double timeQuery(Client& c, int mode, int key, const QDate& begin, const QDate& end, size_t* rows) {
    std::vector<double> t;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        const VariantList a =
            call(c.query, "QueryStorageGroup",
                 {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(QDateTime(begin, QTime(0, 0))), Variant(QDateTime(end, QTime(0, 0))),
                  Variant(int32_t(0)), Variant(int32_t(key)), Variant(int32_t(mode)), Variant(), Variant(false)});
        t.push_back(timer.nsecsElapsed() / 1e6);
        if (!a[9].toBool()) fprintf(stderr, "QueryStorageGroup failed: %s\n", qPrintable(a[8].toString()));
        if (rows) *rows = a[8].packet() ? a[8].packet()->rows.size() : 0;
    }
    return bench::median(t);
}

// The month's rows only, grouped per goods, in-process.
double timeHandWritten(sqlite3* db, const QDate& begin, const QDate& end) {
    std::vector<double> t;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        // The statement is prepared inside the timed part, so each round pays for parsing as well
        // as running.
        server::Stmt st(db, QStringLiteral("SELECT GoodID, total(CASE WHEN InOutType = 1 THEN Number END), total(CASE WHEN InOutType = 1 THEN Amount END), "
                                           "total(CASE WHEN InOutType = 2 THEN Number END), total(CASE WHEN InOutType = 2 THEN Amount END) "
                                           "FROM StorLog WHERE BillDate >= ?1 AND BillDate < ?2 GROUP BY GoodID"));
        // The upper bound is exclusive and one day past `end`, so for December it is 2026-01-01
        // and the 31st is included.
        st.bind(1, begin.toString(Qt::ISODate)).bind(2, end.addDays(1).toString(Qt::ISODate));
        int n = 0;
        while (st.step()) ++n;
        t.push_back(timer.nsecsElapsed() / 1e6);
    }
    return bench::median(t);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LiveAppServer server;
    // The benchmark cannot run without the server child, so a failed start ends it with 1.
    if (!bench::startServer(server, "")) return 1;
    // Opens in-process the same data directory the server child serves, so the setup rows and the
    // hand-written query see the server's data.
    server::Store store(server.dataDir());
    sqlite3* db = store.open(kDb);
    const int year = 2025;
    int64_t firstGoods = 0, firstStm = 0, oneCategory = 0;
    {
        // Seeds 5 warehouses, 5 top categories with 10 leaves each (50 leaves), and 5000 goods
        // assigned round-robin to the leaves, so each leaf holds 100 goods and each top category
        // 1000.
        server::Transaction tx(db);
        for (int w = 0; w < kWarehouses; ++w) server::exec(db, QStringLiteral("INSERT INTO DEIM_STM (STMCOD, STMNAM) VALUES ('BW%1', '仓%1')").arg(w));
        // fillYear adds i % 5 to this lowest new warehouse IDX.
        firstStm = scalar(db, QStringLiteral("SELECT min(IDX) FROM DEIM_STM WHERE STMCOD LIKE 'BW%'"));
        std::vector<int64_t> leaves;
        for (int top = 1; top <= 5; ++top) {
            server::exec(
                db, QStringLiteral("INSERT INTO BEIM_GOODSORT (PareantIDX, SortCode, SortName) VALUES (0, '8%1', '大类%1')").arg(top, 2, 10, QLatin1Char('0')));
            // The new top category's rowid becomes the PareantIDX of its ten leaves.
            const int64_t parent = sqlite3_last_insert_rowid(db);
            // The first top category is the key of the level 2 query (b).
            if (top == 1) oneCategory = parent;
            for (int k = 1; k <= 10; ++k) {
                server::exec(db, QStringLiteral("INSERT INTO BEIM_GOODSORT (PareantIDX, SortCode, SortName) VALUES (%1, '8%2%3', '类%2-%3')")
                                     .arg(parent)
                                     .arg(top, 2, 10, QLatin1Char('0'))
                                     .arg(k, 3, 10, QLatin1Char('0')));
                leaves.push_back(sqlite3_last_insert_rowid(db));
            }
        }
        for (int g = 0; g < kGoods; ++g)
            server::exec(db, QStringLiteral("INSERT INTO BEIM_GOODS (GOODCODE, GOODNAME, SORTIDX) VALUES ('BK%1', '货品%1', %2)")
                                 .arg(g, 5, 10, QLatin1Char('0'))
                                 .arg(leaves[size_t(g) % leaves.size()]));
        // fillYear adds an offset below 5000 to this lowest new goods IDX.
        firstGoods = scalar(db, QStringLiteral("SELECT min(IDX) FROM BEIM_GOODS WHERE GOODCODE LIKE 'BK%'"));
        tx.commit();
    }
    fillYear(db, year, firstGoods, firstStm);
    // January to November get snapshots, which leaves December, the queried month, without one.
    closeMonths(db, QDate(year, 1, 1), QDate(year, 11, 1));
    // Refreshes the planner statistics after the bulk load, before anything is timed.
    server::exec(db, QStringLiteral("ANALYZE"));
    const QDate begin(year, 12, 1), end(year, 12, 31);
    printf("%lld ledger rows, %d goods, %d warehouses, snapshots of 11 months\n", (long long)scalar(db, QStringLiteral("SELECT count(*) FROM StorLog")), kGoods,
           kWarehouses);

    Client c(server.port());
    c.bind();
    size_t rows1 = 0, rows2 = 0;
    const double level1 = timeQuery(c, 1, 0, begin, end, &rows1);
    const double level2 = timeQuery(c, 2, int(oneCategory), begin, end, &rows2);
    const double hand = timeHandWritten(db, begin, end);
    printf("level 1: %zu rows, level 2: %zu rows\n", rows1, rows2);
    ratio("(a) level 1, one month ÷ hand-written month query (target < 1000 ms)", level1, hand, "ms", 3);
    ratio("(b) level 2, one category ÷ hand-written month query (target < 1000 ms)", level2, hand, "ms", 3);

    // Twice the history before the month: a year more of rows and snapshots from its start.
    fillYear(db, year - 1, firstGoods, firstStm);
    // Rebuilds every snapshot from January of the earlier year through November, so the queried
    // December now has two years of history behind it.
    closeMonths(db, QDate(year - 1, 1, 1), QDate(year, 11, 1));
    server::exec(db, QStringLiteral("ANALYZE"));
    // Same level 1 query as (a); its time is set against (a) itself.
    const double doubled = timeQuery(c, 1, 0, begin, end, nullptr);
    ratio("(c) level 1 after the history doubled ÷ before", doubled, level1, "ms", 1.3);
    sqlite3_close(db);
    return 0;
}
