// Report figures over 500,000 audited sales lines, measured side by side in one run against a real
// AppServer child: (a) the sales summary by goods (41) over all lines and (b) the sales detail (42) of
// one trade unit (5,000 lines), each through QueryReport over the network ÷ the same answer read
// in-process by one prepared statement over the same tables.
#include "BenchSupport.h"
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "store/Store.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace belq;
using namespace belq::test;

namespace {

// 50,000 bills of 10 lines give the 500,000 sales lines; with 100 trade units and 2,000 goods,
// each unit gets 500 bills (5,000 lines) and each goods gets 250 lines.
constexpr int kBills = 50000;
constexpr int kLinesPerBill = 10;
constexpr int kUnits = 100;
constexpr int kGoods = 2000;
constexpr int kRounds = 5;

// Builds the query conditions for QueryReport: a packet with fields ID, QueryVal1 and QueryVal2.
// When unit is 0 the packet has no rows, which is how report 41 is asked for over all lines.
Variant conditions(int unit) {
    DataPacket p;
    p.fields = {{QStringLiteral("ID"), FieldType::Integer, 0},
                {QStringLiteral("QueryVal1"), FieldType::String, 100},
                {QStringLiteral("QueryVal2"), FieldType::String, 100}};
    if (unit > 0) p.rows.push_back({Variant(int32_t(2)), Variant(QString::number(unit)), Variant(QString())});
    return Variant(std::move(p));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LiveAppServer server;
    if (!bench::startServer(server)) return 1;
    // Opens the same database that the running server serves, through its data directory, so the
    // rows below are written in-process rather than through calls.
    server::Store store(server.dataDir());
    sqlite3* db = store.open(QStringLiteral("Quorvel_demo"));
    {
        // One transaction around all 550,000+ inserts, so they are committed once instead of row
        // by row.
        server::exec(db, "BEGIN");
        for (int u = 1; u <= kUnits; ++u)
            server::exec(db, QStringLiteral("INSERT INTO BEIM_TRADEUNIT (IDX, UnitCode, UnitName) VALUES (%1, 'BU%1', '单位%1')").arg(800000 + u));
        for (int g = 1; g <= kGoods; ++g)
            server::exec(db, QStringLiteral("INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME) VALUES (%1, 'BG%1', '货品%1')").arg(800000 + g));
        // Every bill is audited (AUDIT 1) and not cancelled (ISCANCLE 0), so both report queries
        // count all of them. Its trade unit is 800001 + b % 100; for example, bill 100 goes to
        // unit 800001 again.
        server::Stmt h(db, QStringLiteral("INSERT INTO DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, TRADEUNITIDX, "
                                          "STMIDX, BillManID, SUMMONEY) VALUES (?1, ?2, '2026-06-01', 14, 1, 0, 0, ?3, 1, 1, 100)"));
        server::Stmt l(db, QStringLiteral("INSERT INTO DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER, numbill, UNITPRICE, AFDISCOUNTMONEY) "
                                          "VALUES (?1, ?2, ?3, ?4, 1, 1, 10, 10)"));
        int64_t line = 800000;
        for (int b = 0; b < kBills; ++b) {
            const int64_t idx = 800000 + b;
            h.bind(1, idx).bind(2, QStringLiteral("BXS%1").arg(b)).bind(3, int64_t(800001 + b % kUnits));
            h.step();
            // Reset after each step so the prepared statement can be bound and run again for the
            // next bill.
            h.reset();
            for (int s = 0; s < kLinesPerBill; ++s) {
                l.bind(1, ++line).bind(2, idx).bind(3, int64_t(s + 1)).bind(4, int64_t(800001 + (b * kLinesPerBill + s) % kGoods));
                l.step();
                l.reset();
            }
        }
        server::exec(db, "COMMIT");
    }
    Client c(server.port());
    c.bind();
    auto remote = [&](int number, int unit) {
        // The eighth argument in position 6 carries the conditions, and after the call the row
        // count is read back from that same slot.
        VariantList a{Variant(int32_t(1)), Variant(QStringLiteral("Quorvel_demo")),
                      Variant(int32_t(1)), Variant(false),
                      Variant(false),      Variant(int32_t(number)),
                      conditions(unit),    Variant(false)};
        QElapsedTimer t;
        t.start();
        c.query.call(QStringLiteral("QueryReport"), a);
        const double ms = t.nsecsElapsed() / 1e6;
        // The row count is 0 when slot 6 holds no packet after the call.
        const size_t rows = a[6].packet() ? a[6].packet()->rows.size() : 0;
        return std::make_pair(ms, rows);
    };
    auto local = [&](const QString& sql) {
        QElapsedTimer t;
        t.start();
        // The time includes preparing the statement, not only stepping through its rows.
        server::Stmt st(db, sql);
        size_t rows = 0;
        while (st.step()) ++rows;
        return std::make_pair(t.nsecsElapsed() / 1e6, rows);
    };
    const QString bySql = QStringLiteral(
        "SELECT L.GoodID, max(G.GOODCODE), max(G.GOODNAME), max(G.GOODSPEC), max(G.GoodUnit), sum(L.NUMBER), sum(L.AFDISCOUNTMONEY) "
        "FROM DEIM_SALEBILLSUB L JOIN DEIM_SALEBILLMTB H ON H.IDX = L.MAINTABLEIDX LEFT JOIN BEIM_GOODS G ON G.IDX = L.GoodID "
        "WHERE H.AUDIT <> 0 AND H.ISCANCLE = 0 GROUP BY L.GoodID ORDER BY 2");
    const QString detailSql = QStringLiteral(
        "SELECT H.IDX, H.BILLNUMBER, H.BILLDATE, U.UNITNAME, S.STMNAM, G.GOODCODE, G.GOODNAME, G.GOODSPEC, G.GoodUnit, L.NUMBER, L.UNITPRICE, "
        "L.AFDISCOUNTMONEY, H.ishongchong FROM DEIM_SALEBILLSUB L JOIN DEIM_SALEBILLMTB H ON H.IDX = L.MAINTABLEIDX "
        "LEFT JOIN BEIM_TRADEUNIT U ON U.IDX = H.TRADEUNITIDX LEFT JOIN DEIM_STM S ON S.IDX = H.STMIDX LEFT JOIN BEIM_GOODS G ON G.IDX = L.GoodID "
        "WHERE H.AUDIT <> 0 AND H.ISCANCLE = 0 AND H.TRADEUNITIDX = 800001 ORDER BY H.BILLDATE, H.BILLNUMBER");
    std::vector<double> r41, l41, r42, l42;
    size_t rows41 = 0, rows42 = 0, lrows41 = 0, lrows42 = 0;
    // Each round runs the remote call and the in-process query back to back, so both see the same
    // cache state. The row counts kept are from the last round.
    for (int i = 0; i < kRounds; ++i) {
        auto a = remote(41, 0);
        auto b = local(bySql);
        auto x = remote(42, 800001);
        auto y = local(detailSql);
        r41.push_back(a.first), l41.push_back(b.first), r42.push_back(x.first), l42.push_back(y.first);
        rows41 = a.second, lrows41 = b.second, rows42 = x.second, lrows42 = y.second;
    }
    printf("%d sales lines; medians of %d rounds\n", kBills * kLinesPerBill, kRounds);
    printf("(a) report 41 by goods (%zu rows, in-process %zu)   %9.1f ms ÷ %9.1f ms = %6.2f\n", rows41, lrows41, bench::median(r41), bench::median(l41),
           bench::median(r41) / std::max(0.001, bench::median(l41)));
    printf("(b) report 42 one unit (%zu rows, in-process %zu)   %9.1f ms ÷ %9.1f ms = %6.2f\n", rows42, lrows42, bench::median(r42), bench::median(l42),
           bench::median(r42) / std::max(0.001, bench::median(l42)));
    // Closes the handle from store.open, which was held open for every in-process query.
    sqlite3_close(db);
    return 0;
}
