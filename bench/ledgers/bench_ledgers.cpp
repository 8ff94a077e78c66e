// Receivable and payable reports over 200,000 money-ledger rows of 1,000 partners spread over eight
// years, measured side by side in one run against a real AppServer child:
//   (a) the balances list of every partner ("QQURYGetShouldReceAndPayx") over the network ÷ one
//       hand-written GROUP BY over the same rows read in-process;
//   (b) the receivable ledger of the busiest partner (all its history, then one year) over the network
//       ÷ the same rows and running balance read in-process by one prepared statement (after one call of
//       each, timed apart: the server's first call opens its readers' connections); and where the
//       call's time goes: the server's answer read as raw bytes from a second connection of the same
//       session (the server's query, rows, encoding and the transfer; the client only copies bytes),
//       then the client decoding that frame and freeing the decoded answer; and the CPU time the server's
//       threads spend per answer beside the hand-written query's (less moved by other work on the machine);
//   (c) the ledger of one month of that partner after 1, 4 and 8 years of history, with month
//       snapshots and without them: with snapshots the month's time stays flat, without them the
//       opening balance reads the whole history before the month.
#include "BenchSupport.h"
#include "LiveAppServer.h"
#include "RawSession.h"
#include "ServerSession.h"

#include "Wire.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace belq;
using namespace belq::test;

namespace {

constexpr int kRows = 200000;
constexpr int kPartners = 1000;
constexpr int kBusyRows = 40000;  // rows of the busiest partner, the rest spread over the others
constexpr int kFirstYear = 2017, kYears = 8;
int kRounds = 5;
constexpr int kBusy = 900001;

using bench::median;

// The day of the n-th of `count` rows spread evenly over the years.
QString dayOf(int n, int count) {
    const QDate first(kFirstYear, 1, 1), last(kFirstYear + kYears - 1, 12, 31);
    return first.addDays(qint64(n) * first.daysTo(last) / count).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

// CPU time the server's threads have used so far (ms), from the scheduler's counts: the server's own
// work, which the load of other programs on the machine moves far less than the wall time.
double cpuMs(qint64 pid) {
    double ns = 0;
    const QString dir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& t : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(dir + QLatin1Char('/') + t + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly)) ns += f.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

// CPU time of this thread so far (ms).
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <class F>
double timed(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    wire::keepMemoryForLargeMessages();  // as the client program does
    // Arguments: the parts to run (a, b, c; none: all), and rounds=N for a longer run under a profiler.
    QStringList parts = app.arguments().mid(1);
    for (const QString& a : parts)
        if (a.startsWith(QLatin1String("rounds="))) kRounds = std::max(1, a.mid(7).toInt());
    parts.removeIf([](const QString& a) { return a.startsWith(QLatin1String("rounds=")); });
    auto part = [&](const char* name) { return parts.isEmpty() || parts.contains(QString::fromLatin1(name)); };
    bench::privateSettings();
    LiveAppServer server;
    if (!server.start()) {
        fprintf(stderr, "AppServer did not start: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    server::Store store(server.dataDir());
    sqlite3* db = store.open(QStringLiteral("Quorvel_demo"));
    sqlite3_busy_timeout(db, 10000);
    {
        server::exec(db, "BEGIN");
        for (int u = 1; u <= kPartners; ++u)
            server::exec(db, QStringLiteral("INSERT INTO BEIM_TRADEUNIT (IDX, UnitCode, UnitName) VALUES (%1, 'BL%2', '单位%2')")
                                 .arg(900000 + u)
                                 .arg(u, 4, 10, QLatin1Char('0')));
        server::Stmt ins(db, QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney, REMARK) "
                                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, '')"));
        // Sales (+) and receipts (-) on the receivable side, purchases and payments on the payable side.
        auto row = [&](int n, int partner, int kind, const QString& day) {
            static const int types[] = {14, 19, 2, 20};
            const double amount = 10 + n % 97;
            ins.bind(1, int64_t(types[kind])).bind(2, int64_t(n + 1)).bind(3, QStringLiteral("BL%1").arg(n)).bind(4, day).bind(5, int64_t(partner));
            ins.bind(6, kind == 0 ? amount : kind == 1 ? -amount / 2 : 0.0).bind(7, kind == 2 ? amount : kind == 3 ? -amount / 2 : 0.0);
            ins.step();
            ins.reset();
        };
        for (int n = 0; n < kBusyRows; ++n) row(n, kBusy, n % 2, dayOf(n, kBusyRows));
        for (int n = 0; n < kRows - kBusyRows; ++n) row(kBusyRows + n, 900002 + n % (kPartners - 1), n % 4, dayOf(n, kRows - kBusyRows));
        server::exec(db, "COMMIT");
    }
    // The month snapshots a closing of every month would write.
    auto snapshot = [&] {
        server::exec(db, "BEGIN");
        for (int y = kFirstYear; y < kFirstYear + kYears; ++y)
            for (int m = 1; m <= 12; ++m) {
                const QDate end = QDate(y, m, 1).addMonths(1).addDays(-1);
                const int ym = y * 100 + m;
                server::exec(db, QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (%1, '%2', '%3 00:00:00')")
                                     .arg(ym)
                                     .arg(QDate(y, m, 1).toString(QStringLiteral("yyyy-MM-dd")), end.toString(QStringLiteral("yyyy-MM-dd"))));
                server::exec(db, QStringLiteral("INSERT INTO RecePayMonth (YEARMONTH, TradeID, ReceBalance, PayBalance) SELECT %1, TradeID, "
                                                "round(total(ReceMoney), 6), round(total(PayMoney), 6) FROM RecePayLog WHERE BillDate < '%2' GROUP BY TradeID")
                                     .arg(ym)
                                     .arg(end.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))));
            }
        server::exec(db, "COMMIT");
    };
    auto unsnapshot = [&] {
        server::exec(db, "DELETE FROM RecePayMonth");
        server::exec(db, "DELETE FROM MonthClose");
    };

    Client c(server.port());
    c.bind();
    // A second connection of the session that reads answers as raw frames.
    RawSession raw;
    // One more that announces protocol 2: its answers come in one plain frame, not in chunks.
    RawSession plain;
    if (!raw.open(server.port(), c.main.sessionId()) || !plain.open(server.port(), c.main.sessionId(), 2)) {
        fprintf(stderr, "the raw connection did not open\n");
        return 1;
    }
    auto remote = [&](const char* command, const QDate& begin, const QDate& end, const Variant& first, const Variant& second, size_t* rows) {
        return timed([&] {
            VariantList a{Variant(int32_t(1)), Variant(int32_t(0)), Variant(QDateTime(begin, QTime(0, 0))), Variant(QDateTime(end, QTime(0, 0))), first, second,
                          Variant(command),    Variant(false)};
            c.main.call(QStringLiteral("QTwoDataByIntAndDate"), a);
            *rows = a[4].packet() ? a[4].packet()->rows.size() : 0;
        });
    };
    // The hand-written answers, in-process.
    auto handBalances = [&](size_t* rows) {
        return timed([&] {
            server::Stmt st(db, QStringLiteral("SELECT T.IDX, T.UNITNAME, T.UNITCODE, ifnull(L.r, 0), ifnull(L.p, 0) FROM BEIM_TRADEUNIT T LEFT JOIN "
                                               "(SELECT TradeID, total(ReceMoney) AS r, total(PayMoney) AS p FROM RecePayLog GROUP BY TradeID) L "
                                               "ON L.TradeID = T.IDX ORDER BY T.UNITCODE"));
            *rows = 0;
            while (st.step()) ++*rows;
        });
    };
    auto handLedger = [&](const QDate& begin, const QDate& end, size_t* rows) {
        return timed([&] {
            const QString from = begin.toString(QStringLiteral("yyyy-MM-dd")), to = end.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
            server::Stmt o(db, QStringLiteral("SELECT total(ReceMoney) FROM RecePayLog WHERE TradeID = ?1 AND BillDate < ?2"));
            o.bind(1, int64_t(kBusy)).bind(2, from);
            double balance = o.step() ? o.real(0) : 0;
            server::Stmt st(db, QStringLiteral("SELECT BillType, BillID, BillNo, BillDate, ReceMoney, REMARK FROM RecePayLog WHERE TradeID = ?1 "
                                               "AND BillDate >= ?2 AND BillDate < ?3 AND ReceMoney <> 0 ORDER BY BillDate, IDX"));
            st.bind(1, int64_t(kBusy)).bind(2, from).bind(3, to);
            *rows = 0;
            while (st.step()) {
                balance += st.real(4);
                ++*rows;
            }
        });
    };

    snapshot();
    printf("%d money-ledger rows, %d partners (%d rows of the busiest), %d-%d, medians of %d rounds\n", kRows, kPartners, kBusyRows, kFirstYear,
           kFirstYear + kYears - 1, kRounds);
    {
        // Other work on the machine moves the figures: the load beside them.
        QFile load(QStringLiteral("/proc/loadavg"));
        if (load.open(QIODevice::ReadOnly)) printf("load average: %s", load.readLine().constData());
    }
    if (part("a")) {
        std::vector<double> r, h;
        size_t rr = 0, hr = 0;
        for (int i = 0; i < kRounds; ++i) {
            r.push_back(remote("QQURYGetShouldReceAndPayx", QDate(), QDate(), Variant(int32_t(2)), Variant(QString()), &rr));
            h.push_back(handBalances(&hr));
        }
        printf("(a) balances list (%zu rows, hand %zu)                  %8.1f ms ÷ %8.1f ms = %5.2f\n", rr, hr, median(r), median(h),
               median(r) / std::max(0.001, median(h)));
    }
    const QDate all0(1900, 1, 1), all1(kFirstYear + kYears - 1, 12, 31), year0(kFirstYear + kYears - 1, 1, 1);
    for (const auto& [label, b, e] : {std::tuple{"all history", all0, all1}, std::tuple{"last year  ", year0, all1}}) {
        if (!part("b")) break;
        std::vector<double> r, h;
        size_t rr = 0, hr = 0;
        double handCpu = 0;
        // The first call of a server's life opens the readers' connections and the client's memory for
        // the answer: timed apart, not one of the rounds.
        const double cold = remote("QQURYGetShouldReceveSub", b, e, Variant(int32_t(kBusy)), Variant(QString()), &rr);
        handLedger(b, e, &hr);
        for (int i = 0; i < kRounds; ++i) {
            r.push_back(remote("QQURYGetShouldReceveSub", b, e, Variant(int32_t(kBusy)), Variant(QString()), &rr));
            const double cpu = threadCpuMs();
            h.push_back(handLedger(b, e, &hr));
            handCpu += (threadCpuMs() - cpu) / kRounds;
        }
        // The same call on a raw connection of the session: until the last byte of the answer, then the
        // client's share, decoding that frame and freeing what it decoded.
        std::vector<double> z, z2, dec, fre;
        qsizetype bytes = 0;
        double serverCpu = 0;
        for (int i = 0; i < kRounds; ++i) {
            const VariantList a{Variant(int32_t(1)),     Variant(int32_t(0)), Variant(QDateTime(b, QTime(0, 0))), Variant(QDateTime(e, QTime(0, 0))),
                                Variant(int32_t(kBusy)), Variant(QString()),  Variant("QQURYGetShouldReceveSub"), Variant(false)};
            const QByteArray call = wire::frameMessage(wire::Message::call(QStringLiteral("QTwoDataByIntAndDate"), a));
            QByteArray payload;
            const double cpu0 = cpuMs(server.pid());
            z.push_back(timed([&] { payload = raw.exchange(call); }));
            serverCpu += (cpuMs(server.pid()) - cpu0) / kRounds;
            z2.push_back(timed([&] { plain.exchange(call); }));
            bytes = payload.size();
            auto m = std::make_unique<wire::Message>();
            QString err;
            dec.push_back(timed([&] {
                if (!wire::decodeMessage(payload, m.get(), &err)) fprintf(stderr, "bad answer: %s\n", qPrintable(err));
            }));
            fre.push_back(timed([&] { m.reset(); }));
        }
        printf("(b) ledger of one partner, %s (%zu rows, hand %zu)  %8.1f ms ÷ %8.1f ms = %5.2f\n", label, rr, hr, median(r), median(h),
               median(r) / std::max(0.001, median(h)));
        printf("    (the first call, before the rounds: %.1f ms)\n", cold);
        printf("    (the server's answer read raw: %.1f MB, %.1f ms; the client decoding it %.1f ms, freeing it %.1f ms)\n", bytes / 1e6, median(z),
               median(dec), median(fre));
        printf("    (CPU, means: the server's threads %.1f ms per answer ÷ the hand-written query %.1f ms = %.2f)\n", serverCpu, handCpu,
               serverCpu / std::max(0.001, handCpu));
        printf("    (read raw in chunks, the cells ahead of the reply, %.1f ms ÷ in one frame to a client of protocol 2 %.1f ms = %.2f)\n", median(z),
               median(z2), median(z) / std::max(0.001, median(z2)));
    }
    // (c) one month (December) after 1, 4 and 8 years of history.
    if (!part("c")) {
        sqlite3_close(db);
        return 0;
    }
    const int histories[] = {1, 4, 8};
    double with[3] = {}, without[3] = {};
    size_t monthRows[3] = {};
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) unsnapshot();
        for (int k = 0; k < 3; ++k) {
            const QDate b(kFirstYear + histories[k] - 1, 12, 1), e(kFirstYear + histories[k] - 1, 12, 31);
            std::vector<double> r;
            for (int i = 0; i < kRounds * 2; ++i)
                r.push_back(remote("QQURYGetShouldReceveSub", b, e, Variant(int32_t(kBusy)), Variant(QString()), &monthRows[k]));
            (pass == 0 ? with : without)[k] = median(r);
        }
    }
    printf("(c) ledger of one month of the busiest partner, by the history before it\n");
    printf("    month     history  rows   with snapshots   without snapshots\n");
    for (int k = 0; k < 3; ++k)
        printf("    %d-12   %d years  %4zu   %9.2f ms       %9.2f ms\n", kFirstYear + histories[k] - 1, histories[k], monthRows[k], with[k], without[k]);
    sqlite3_close(db);
    return 0;
}
