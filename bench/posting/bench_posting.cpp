// Posting figures, measured side by side in one run against a real AppServer child:
// (a) audit of a 100-line purchase bill and (b) of a 100-line sales bill over the network, µs per line,
// each ÷ writing the same stock and ledger rows by prepared statements in one transaction in-process;
// (c) 8 clients auditing different bills at once: throughput ÷ one client's (medians of 5 rounds in turns).
#include "BenchSupport.h"
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "demo/Demo.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <latch>
#include <thread>

using namespace belq;
using namespace belq::test;

namespace {

constexpr int kLines = 100;
constexpr int kRounds = 15;

void ratio(const char* label, double num, double den, const char* unit, double target) {
    printf("%-62s %9.2f %s  ÷ %9.2f %s  = %6.2f  (target ≤ %.0f)\n", label, num, unit, den, unit, den > 0 ? num / den : 0, target);
}

struct Fixture {
    int64_t stm = 0, partner = 0;
    std::vector<int64_t> goods;
};

// Saves a bill of kLines lines (purchase 2 or sale 14); answers its IDX.
int saveBill(Client& c, const Fixture& fx, int type) {
    const bool buy = type == 2;
    DeltaPacket head = server::inserts({QStringLiteral("BILLDATE"), QString::fromLatin1(buy ? "PROVIDERIDX" : "TRADEUNITIDX"),
                                        QString::fromLatin1(buy ? "STORAGEIDX" : "STMIDX"), QStringLiteral("DepartID"), QStringLiteral("OperID")},
                                       {{Variant(QDate::currentDate()), Variant(fx.partner), Variant(fx.stm), Variant(int64_t(1)), Variant(int64_t(1))}});
    std::vector<VariantList> rows;
    for (int i = 0; i < kLines; ++i)
        rows.push_back({Variant(int64_t(-(i + 1))), Variant(int64_t(i + 1)), Variant(fx.goods[size_t(i)]), Variant(buy ? 10.0 : 1.0), Variant(buy ? 10.0 : 1.0),
                        Variant(1.0), Variant(buy ? 12.5 : 20.0), Variant(buy ? 125.0 : 20.0)});
    DeltaPacket lines =
        server::inserts({QStringLiteral("IDX"), QStringLiteral("SNO"), QStringLiteral("GoodID"), QStringLiteral("NUMBER"), QStringLiteral("numbill"),
                         QStringLiteral("unitrate"), QStringLiteral("UNITPRICE"), QString::fromLatin1(buy ? "AFDISCOUTPRICE" : "AFDISCOUNTMONEY")},
                        rows);
    VariantList a{Variant(int32_t(1)),           Variant(int32_t(0)),
                  Variant(QDate::currentDate()), Variant("admin"),
                  Variant(std::move(head)),      Variant(std::move(lines)),
                  Variant(int32_t(-1)),          Variant(false),
                  Variant(int32_t(type)),        Variant("USTOGUpdateProductInSto")};
    c.main.call(QStringLiteral("UTwoDeltaDataAndOutInt"), a);
    if (!a[7].toBool()) fprintf(stderr, "save failed: %s\n", qPrintable(a[8].toString()));
    return a[6].toInt();
}

bool auditBill(Client& c, int type, int idx) {
    const bool buy = type == 2;
    VariantList a =
        buy ? VariantList{Variant(int32_t(idx)), Variant("admin"), Variant("1|1"), Variant(false), Variant(), Variant("USTOCUpdateAuditStoc")}
            : VariantList{Variant(int32_t(idx)), Variant("admin"), Variant("1|1"), Variant(false), Variant(), Variant(""), Variant("USALEUpdateAuditBill")};
    c.main.call(QString::fromLatin1(buy ? "UDeltaData" : "UDeltaDataAudit"), a);
    if (!a[3].toBool()) fprintf(stderr, "audit failed: %s\n", qPrintable(buy ? a[4].toString() : a[5].toString()));
    return a[3].toBool();
}

// The same rows written in-process: per line the stock row's quantity and cost and one StorLog row,
// then one RecePayLog row, by prepared statements in one immediate transaction.
double directMicrosPerLine(sqlite3* db, const Fixture& fx, bool in) {
    QElapsedTimer t;
    t.start();
    server::Transaction tx(db);
    server::Stmt read(db, QStringLiteral("SELECT STORAGENUMBER, COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = ?1 AND STMIDX = ?2"));
    server::Stmt up(db, QStringLiteral("UPDATE BEIM_STOINFOR SET STORAGENUMBER = ?1, COSTPRICE = ?2 WHERE GOODSIDX = ?3 AND STMIDX = ?4"));
    server::Stmt log(db,
                     QStringLiteral("INSERT INTO StorLog (BillNo, BillDate, BillID, SubID, GoodID, StmID, OperID, Batch, BatchID, Number, UnitPrice, TradeID, "
                                    "InOutType, BillType, Amount) VALUES ('B', '2026-01-01', 0, ?1, ?2, ?3, 1, '', 0, ?4, ?5, ?6, ?7, 0, ?8)"));
    for (int i = 0; i < kLines; ++i) {
        const int64_t g = fx.goods[size_t(i)];
        read.reset();
        read.bind(1, g).bind(2, fx.stm);
        double q = 0, c = 0;
        if (read.step()) {
            q = sqlite3_column_double(read.get(), 0);
            c = sqlite3_column_double(read.get(), 1);
        }
        const double n = in ? 1.0 : -1.0;
        const double c2 = in ? (q * c + 12.5) / (q + 1) : c;
        up.reset();
        up.bind(1, q + n).bind(2, c2).bind(3, g).bind(4, fx.stm);
        up.step();
        log.reset();
        log.bind(1, int64_t(i)).bind(2, g).bind(3, fx.stm).bind(4, 1.0).bind(5, c2).bind(6, fx.partner).bind(7, int64_t(in ? 1 : 2)).bind(8, c2);
        log.step();
    }
    server::Stmt money(
        db,
        QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney) VALUES (0, 0, 'B', '2026-01-01', ?1, 1, 0)"));
    money.bind(1, fx.partner);
    money.step();
    tx.commit();
    return double(t.nsecsElapsed()) / 1000.0 / kLines;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LiveAppServer server;
    if (!bench::startServer(server)) return 1;
    printf("bench_posting: %u hardware threads, %d lines per bill, %d rounds\n", std::thread::hardware_concurrency(), kLines, kRounds);
    server::Store store(server.dataDir());
    sqlite3* db = store.open(QStringLiteral("Quorvel_demo"));
    Fixture fx;
    {
        server::Transaction tx(db);
        server::exec(db, "INSERT INTO DEIM_STM (STMNAM) VALUES ('基准仓')");
        fx.stm = sqlite3_last_insert_rowid(db);
        server::exec(db, "INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('BENCH', '基准往来')");
        fx.partner = sqlite3_last_insert_rowid(db);
        for (int i = 0; i < kLines; ++i) {
            server::exec(db, QStringLiteral("INSERT INTO BEIM_GOODS (GOODCODE, GOODNAME, COSTCHECKIDX) VALUES ('BG%1', '基准货品%1', 10002)").arg(i));
            fx.goods.push_back(sqlite3_last_insert_rowid(db));
            server::exec(db, QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) VALUES (%1, %2, 100000, 10)")
                                 .arg(fx.goods.back())
                                 .arg(fx.stm));
        }
        tx.commit();
    }

    Client c(server.port());
    c.bind();
    std::vector<double> buy, sell, directIn, directOut;
    for (int r = 0; r < kRounds; ++r) {
        for (int type : {2, 14}) {
            const int idx = saveBill(c, fx, type);
            QElapsedTimer t;
            t.start();
            if (!auditBill(c, type, idx)) return 1;
            (type == 2 ? buy : sell).push_back(double(t.nsecsElapsed()) / 1000.0 / kLines);
        }
        directIn.push_back(directMicrosPerLine(db, fx, true));
        directOut.push_back(directMicrosPerLine(db, fx, false));
    }
    ratio("(a) audit of a 100-line purchase bill / direct writes (µs/line)", bench::median(buy), bench::median(directIn), "µs", 10);
    ratio("(b) audit of a 100-line sales bill / direct writes (µs/line)", bench::median(sell), bench::median(directOut), "µs", 10);
    printf("    per line: purchase %.1f µs, sale %.1f µs (aim ≤ 57 µs per line)\n", bench::median(buy), bench::median(sell));

    // (c) Throughput: bills audited per second by one client, then by 8 clients at once.
    constexpr int kPerClient = 10;
    auto run = [&](int clients) {
        std::vector<std::vector<int>> bills{size_t(clients)};
        for (int k = 0; k < clients; ++k)
            for (int i = 0; i < kPerClient; ++i) bills[size_t(k)].push_back(saveBill(c, fx, 14));
        // Every client connects first; the clock runs from the moment all of them are ready.
        std::latch ready(clients + 1);
        std::vector<std::thread> threads;
        const int port = server.port();
        for (int k = 0; k < clients; ++k)
            threads.emplace_back([&, k] {
                Client own(port);
                own.bind();
                ready.arrive_and_wait();
                for (int idx : bills[size_t(k)]) auditBill(own, 14, idx);
            });
        ready.arrive_and_wait();
        QElapsedTimer t;
        t.start();
        for (auto& th : threads) th.join();
        return clients * kPerClient / (double(t.nsecsElapsed()) / 1e9);
    };
    // Medians of 5 rounds, one client and 8 clients in turns, so that both see the same machine.
    std::vector<double> ones, eights;
    for (int r = 0; r < 5; ++r) {
        ones.push_back(run(1));
        eights.push_back(run(8));
    }
    const double one = bench::median(ones), eight = bench::median(eights);
    printf("%-62s %9.1f /s  ÷ %9.1f /s  = %6.2f  (target ≥ 1.0)\n", "(c) 8 clients auditing 100-line sales bills / one client", eight, one,
           one > 0 ? eight / one : 0);
    sqlite3_close(db);
    return 0;
}
