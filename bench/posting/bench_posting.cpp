// Posting figures, measured side by side in one run against a real AppServer child (usage:
// bench_posting [an earlier build's AppServer program]):
// (a) audit of a 100-line purchase bill and (b) of a 100-line sales bill over the network, µs per line,
// each ÷ writing the same stock and ledger rows by prepared statements in one transaction in-process;
// (c) 8 clients auditing different bills at once: throughput ÷ one client's (medians of 5 rounds in turns);
// (d) given an earlier build's AppServer as the argument (a build of the commit before, say), the
// server's CPU time for 1,000 one-line sale audits and for SQL executor batches of 1 and of 1,000 writes,
// this build beside the earlier one, in turns.
#include "BenchSupport.h"
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "demo/Demo.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <latch>
#include <memory>
#include <thread>

#include <unistd.h>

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
                        Variant(1.0), Variant(buy ? 12.5 : 20.0), Variant(buy ? 125.0 : 20.0), Variant(1.0)});
    DeltaPacket lines = server::inserts(
        {QStringLiteral("IDX"), QStringLiteral("SNO"), QStringLiteral("GoodID"), QStringLiteral("NUMBER"), QStringLiteral("numbill"),
         QStringLiteral("unitrate"), QStringLiteral("UNITPRICE"), QString::fromLatin1(buy ? "AFDISCOUTPRICE" : "AFDISCOUNTMONEY"), QStringLiteral("AGIO")},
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

// One side of (d): a server with its own goods, warehouse and customer, and its bills to audit.
struct AuditSide {
    const char* name;
    std::unique_ptr<LiveAppServer> server;
    std::unique_ptr<Client> client;
    Fixture fx;
    std::vector<int> bills;
    double auditCpu = 0, execOneCpu = 0, execManyCpu = 0;
};

int saveOneLineSale(Client& c, const Fixture& fx) {
    DeltaPacket head = server::inserts(
        {QStringLiteral("BILLDATE"), QStringLiteral("TRADEUNITIDX"), QStringLiteral("STMIDX"), QStringLiteral("DepartID"), QStringLiteral("OperID")},
        {{Variant(QDate::currentDate()), Variant(fx.partner), Variant(fx.stm), Variant(int64_t(1)), Variant(int64_t(1))}});
    DeltaPacket lines =
        server::inserts({QStringLiteral("IDX"), QStringLiteral("SNO"), QStringLiteral("GoodID"), QStringLiteral("NUMBER"), QStringLiteral("numbill"),
                         QStringLiteral("unitrate"), QStringLiteral("UNITPRICE"), QStringLiteral("AFDISCOUNTMONEY"), QStringLiteral("AGIO")},
                        {{Variant(int64_t(-1)), Variant(int64_t(1)), Variant(fx.goods.front()), Variant(1.0), Variant(1.0), Variant(1.0), Variant(20.0),
                          Variant(20.0), Variant(1.0)}});
    VariantList a{Variant(int32_t(1)),           Variant(int32_t(0)),
                  Variant(QDate::currentDate()), Variant("admin"),
                  Variant(std::move(head)),      Variant(std::move(lines)),
                  Variant(int32_t(-1)),          Variant(false),
                  Variant(int32_t(14)),          Variant("USTOGUpdateProductInSto")};
    c.main.call(QStringLiteral("UTwoDeltaDataAndOutInt"), a);
    if (!a[7].toBool()) fprintf(stderr, "save failed: %s\n", qPrintable(a[8].toString()));
    return a[6].toInt();
}

bool executorBatch(Client& c, const QString& sql) {
    VariantList a{Variant(int32_t(1)), Variant("admin"), Variant(sql), Variant(false), Variant(), Variant("UUSERExecSQL")};
    c.main.call(QStringLiteral("UDeltaData"), a);
    if (!a[3].toBool()) fprintf(stderr, "executor failed: %s\n", qPrintable(a[4].toString()));
    return a[3].toBool();
}

// One pass of (d); `earlierFirst` starts the earlier build's server first. The passes swap the order and
// the ratios are their geometric means (the same build on both sides read 1.09 to 1.15 on a machine at a
// load of 25: a difference below some 15 % is noise there). Answers this build's CPU ÷ the earlier's: the
// audits and the two batches.
struct Ratios {
    double audits = 0, one = 0, many = 0;
};
Ratios auditPass(const QString& earlierProgram, bool earlierFirst) {
    constexpr int kAudits = 1000, kChunk = 100, kBatches = 20;
    LiveAppServerOptions earlier;
    earlier.program = earlierProgram;
    AuditSide sides[2] = {{"this build", std::make_unique<LiveAppServer>(), nullptr, {}, {}},
                          {"earlier build", std::make_unique<LiveAppServer>(earlier), nullptr, {}, {}}};
    for (int n = 0; n < 2; ++n) {
        AuditSide& s = sides[earlierFirst ? 1 - n : n];
        if (!bench::startServer(*s.server)) return {};
        {
            server::Store store(s.server->dataDir());
            sqlite3* db = store.open(QStringLiteral("Quorvel_demo"));
            server::Transaction tx(db);
            server::exec(db, "INSERT INTO DEIM_STM (STMNAM) VALUES ('审核仓')");
            s.fx.stm = sqlite3_last_insert_rowid(db);
            server::exec(db, "INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('AUDIT', '审核客户')");
            s.fx.partner = sqlite3_last_insert_rowid(db);
            server::exec(db, "INSERT INTO BEIM_GOODS (GOODCODE, GOODNAME, COSTCHECKIDX) VALUES ('AG1', '审核货品', 10002)");
            s.fx.goods.push_back(sqlite3_last_insert_rowid(db));
            server::exec(db, QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) VALUES (%1, %2, 100000, 10)")
                                 .arg(s.fx.goods.back())
                                 .arg(s.fx.stm));
            tx.commit();
            sqlite3_close(db);
        }
        s.client = std::make_unique<Client>(s.server->port());
        s.client->bind();
        for (int i = 0; i < kAudits; ++i) s.bills.push_back(saveOneLineSale(*s.client, s.fx));
    }
    // The audits in chunks, each side in turn, so that both see the same machine.
    for (int from = 0; from < kAudits; from += kChunk)
        for (int k = 0; k < 2; ++k) {
            AuditSide& s = sides[(from / kChunk + k) % 2];
            const double before = s.server->cpuMs();
            for (int i = from; i < from + kChunk; ++i)
                if (!auditBill(*s.client, 14, s.bills[size_t(i)])) return {};
            s.auditCpu += s.server->cpuMs() - before;
        }
    // The executor: a batch of one write and one of 1,000 (the goods' 规格, GOODSPEC, the same row).
    QString many;
    for (int i = 0; i < 1000; ++i) many += QStringLiteral("UPDATE BEIM_GOODS SET GOODSPEC = 'S%1' WHERE GOODCODE = 'AG1';\n").arg(i);
    for (int b = 0; b < kBatches; ++b)
        for (int k = 0; k < 2; ++k) {
            AuditSide& s = sides[(b + k) % 2];
            double before = s.server->cpuMs();
            if (!executorBatch(*s.client, QStringLiteral("UPDATE BEIM_GOODS SET GOODSPEC = 'one' WHERE GOODCODE = 'AG1'"))) return {};
            s.execOneCpu += s.server->cpuMs() - before;
            before = s.server->cpuMs();
            if (!executorBatch(*s.client, many)) return {};
            s.execManyCpu += s.server->cpuMs() - before;
        }
    const AuditSide &now = sides[0], &then = sides[1];
    printf("    %s started first: audits %.0f ms ÷ %.0f ms; a batch of 1 write %.1f ms ÷ %.1f ms; of 1,000 writes %.1f ms ÷ %.1f ms\n",
           earlierFirst ? "earlier build" : "this build", now.auditCpu, then.auditCpu, now.execOneCpu / kBatches, then.execOneCpu / kBatches,
           now.execManyCpu / kBatches, then.execManyCpu / kBatches);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    return {ratio(now.auditCpu, then.auditCpu), ratio(now.execOneCpu, then.execOneCpu), ratio(now.execManyCpu, then.execManyCpu)};
}

void auditCostBesideEarlier(const QString& earlierProgram) {
    const Ratios a = auditPass(earlierProgram, false), b = auditPass(earlierProgram, true);
    auto mean = [](double x, double y) { return std::sqrt(x * y); };
    printf("%-62s %6.2f  (target ≤ 1.0)\n", "(d) server CPU, 1,000 one-line sale audits, this ÷ earlier", mean(a.audits, b.audits));
    printf("%-62s %6.2f\n", "    an executor batch of 1 write, this ÷ earlier", mean(a.one, b.one));
    printf("%-62s %6.2f\n", "    an executor batch of 1,000 writes, this ÷ earlier", mean(a.many, b.many));
    printf("    (CPU time of the server process, counted in clock ticks of %ld per second)\n", sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1) {
        auditCostBesideEarlier(QString::fromLocal8Bit(argv[1]));
        return 0;
    }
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
