// Application-server figures, measured side by side in one run against a real AppServer child:
// (a) trivial call round trip ÷ bare TCP echo of the same size, (b) 10,000 × 20 QuerySQL (and the same
// by GetDataBySqlStr) loaded into a data set ÷ stepping the same query in-process, (c) 1,000-row insert
// delta ÷ the same inserts by one prepared statement in one transaction, (d) 8 clients × 1,000 small commands: throughput ÷ one client's
// (the clients log in before the clock starts: a log-in verifies a password hash, which is slow by design).
// (e) the free-SQL policy's cost on a 10,000-row query, (f) the user's scope per call: a narrow user's
// bill load and bill-picker list (no LOOKPRICE, grants of every partner, warehouse and goods named one
// by one, so that his reads go through the views of his scope on his own connection) ÷ the same calls
// by user 1, whom no scope narrows; target within 10 %.
// Arguments: the parts to run ("a" to "f"); all when none is given.
#include "BenchSupport.h"
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "Wire.h"
#include "store/FreeSqlPolicy.h"
#include "store/Store.h"

#if BELQ_HAVE_DATASET
#include "ClientDataSet.h"
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <latch>
#include <memory>
#include <thread>

using namespace belq;
using namespace belq::test;

namespace {

using bench::median;

// One sample of a timed step on a shared machine: the fastest of three tries in a row (other work on the
// machine only ever adds to a try's time). `step(k)` runs try k and answers its milliseconds.
template <class Step>
double bestOfThree(Step step) {
    double best = step(0);
    for (int k = 1; k < 3; ++k) best = std::min(best, step(k));
    return best;
}

// A bare TCP echo server on 127.0.0.1 (any port): answers each read with the same bytes.
struct Echo {
    int lfd = -1;
    int port = 0;
    std::thread t;
    Echo() {
        lfd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(lfd, 4);
        socklen_t l = sizeof a;
        ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &l);
        port = ntohs(a.sin_port);
        t = std::thread([this] {
            const int fd = ::accept(lfd, nullptr, nullptr);
            if (fd < 0) return;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            char buf[65536];
            for (;;) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                ::send(fd, buf, size_t(n), MSG_NOSIGNAL);
            }
            ::close(fd);
        });
    }
    ~Echo() {
        ::shutdown(lfd, SHUT_RDWR);
        ::close(lfd);
        if (t.joinable()) t.join();
    }
};

// The 10,000-row, 20-column table that (b) reads and (e) queries; made once, by whichever part runs first.
void makeWideTable(sqlite3* db) {
    {
        server::Stmt have(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'BenchWide'"));
        if (have.step()) return;
    }
    server::exec(db,
                 "CREATE TABLE BenchWide (IDX INTEGER PRIMARY KEY, S1 NVARCHAR(50), S2 NVARCHAR(50), S3 NVARCHAR(50), "
                 "S4 VARCHAR(30), S5 VARCHAR(30), I1 INT, I2 INT, I3 INT, I4 INT, I5 INT, F1 DECIMAL(18,6), F2 DECIMAL(18,6), "
                 "F3 DECIMAL(18,6), F4 DECIMAL(18,6), F5 DECIMAL(18,6), D1 DATETIME, D2 DATETIME, D3 DATETIME, B1 BIT)");
    server::exec(db, "BEGIN");
    {
        server::Stmt ins(db, QStringLiteral("INSERT INTO BenchWide VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?1, ?1, ?1, ?1, ?1, ?7, ?7, ?7, ?7, ?7, "
                                            "'2024-03-05', '2024-03-05 12:34:56.789', '2024-03-06', ?8)"));
        for (int i = 1; i <= 10000; ++i) {
            ins.reset();
            ins.bind(1, int64_t(i))
                .bind(2, QStringLiteral("货品名称%1").arg(i))
                .bind(3, QStringLiteral("规格%1").arg(i))
                .bind(4, QStringLiteral("备注 %1").arg(i))
                .bind(5, QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')))
                .bind(6, QStringLiteral("TM%1").arg(i))
                .bind(7, i * 1.25)
                .bind(8, int64_t(i % 2));
            ins.step();
        }
    }
    server::exec(db, "COMMIT");
}

void ratio(const char* label, double num, double den, const char* unit, double target) {
    printf("%-60s %10.3f %s  ÷ %10.3f %s  = %6.2f  (target ≤ %.1f)\n", label, num, unit, den, unit, den > 0 ? num / den : 0, target);
}

}  // namespace

int main(int argc, char** argv) {
    wire::keepMemoryForLargeMessages();  // as the client program does
    QCoreApplication app(argc, argv);
    bench::privateSettings();
    LiveAppServer server;
    if (!server.start()) {
        fprintf(stderr, "AppServer did not start\n");
        return 1;
    }
    const QString dbPath = server.dataDir() + QStringLiteral("/Quorvel_demo.db");
    printf("bench_appserver: %u hardware threads\n", std::thread::hardware_concurrency());
    const QStringList parts = app.arguments().mid(1);
    auto part = [&](const char* name) { return parts.isEmpty() || parts.contains(QString::fromLatin1(name)); };

    // (a) Trivial call vs. echo of the same request size.
    if (part("a")) {
        Client c(server.port());
        c.bind();
        VariantList args{Variant(int32_t(1)), Variant(QDate::currentDate()), Variant(false), Variant(false)};
        const QByteArray req = wire::frameMessage(wire::Message::call(QStringLiteral("ServerIfCarried"), args));
        const QByteArray rep = wire::frameMessage(wire::Message::reply(args));
        std::vector<double> callUs, echoUs;
        for (int i = 0; i < 200; ++i) {
            VariantList a = args;
            c.main.call(QStringLiteral("ServerIfCarried"), a);
        }
        for (int i = 0; i < 3000; ++i) {
            VariantList a = args;
            QElapsedTimer t;
            t.start();
            c.main.call(QStringLiteral("ServerIfCarried"), a);
            callUs.push_back(t.nsecsElapsed() / 1000.0);
        }
        Echo echo;
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(echo.port));
        s.waitForConnected(5000);
        s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const QByteArray payload(std::max(req.size(), rep.size()), 'x');
        for (int i = 0; i < 3200; ++i) {
            QElapsedTimer t;
            t.start();
            s.write(payload);
            s.waitForBytesWritten(5000);
            qsizetype got = 0;
            while (got < payload.size()) {
                if (s.bytesAvailable() == 0) s.waitForReadyRead(5000);
                got += s.readAll().size();
            }
            if (i >= 200) echoUs.push_back(t.nsecsElapsed() / 1000.0);
        }
        s.close();
        printf("(a) call frame %lld bytes, reply %lld bytes\n", (long long)req.size(), (long long)rep.size());
        ratio("(a) trivial call round trip over TLS / bare TCP echo (median µs)", median(callUs), median(echoUs), "µs", 2);
    }

    // (b) A 10,000-row, 20-column query, through QuerySQL (free SQL) and through GetDataBySqlStr (the
    // report windows' query), each beside stepping it in-process in the same round. A first round warms
    // the caches of both sides and is not counted; the figures are medians of the next five, each the
    // fastest of three tries.
    if (part("b")) {
        sqlite3* db = nullptr;
        sqlite3_open(dbPath.toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 10000);
        makeWideTable(db);
        const QString sql = QStringLiteral("select * from BenchWide");
        std::vector<double> remoteMs, byTextMs, localMs;
        Client c(server.port());
        c.bind();
        auto load = [&](VariantList& a, size_t packet) {
#if BELQ_HAVE_DATASET
            ClientDataSet ds;
            ds.setData(a[packet]);
            if (ds.recordCount() != 10000) fprintf(stderr, "unexpected record count %d\n", ds.recordCount());
#else
            if (!a[packet].packet() || a[packet].packet()->rows.size() != 10000) fprintf(stderr, "unexpected result\n");
#endif
        };
        for (int rep = 0; rep < 6; ++rep) {
            const double remote = bestOfThree([&](int) {
                QElapsedTimer t;
                t.start();
                VariantList a{Variant(QStringLiteral("Quorvel_demo")), Variant(sql), Variant(), Variant(false)};
                c.query.call(QStringLiteral("QuerySQL"), a);
                load(a, 2);
                return t.nsecsElapsed() / 1e6;
            });
            const double byText = bestOfThree([&](int) {
                QElapsedTimer t;
                t.start();
                VariantList a = getDataBySqlStr(c.main, QStringLiteral("BenchWide"), QStringLiteral(" * "), QString(), QString(), 1, -1);
                load(a, 6);
                return t.nsecsElapsed() / 1e6;
            });
            const double local = bestOfThree([&](int) {
                QElapsedTimer t;
                t.start();
                server::Stmt st(db, sql);
                int64_t sink = 0;
                while (st.step())
                    for (int col = 0; col < 20; ++col) {
                        switch (sqlite3_column_type(st.get(), col)) {
                            case SQLITE_TEXT:
                                sink += sqlite3_column_bytes(st.get(), col);
                                break;
                            case SQLITE_FLOAT:
                                sink += int64_t(sqlite3_column_double(st.get(), col));
                                break;
                            default:
                                sink += sqlite3_column_int64(st.get(), col);
                                break;
                        }
                    }
                if (sink == 42) printf(" ");
                return t.nsecsElapsed() / 1e6;
            });
            if (rep == 0) continue;
            remoteMs.push_back(remote);
            byTextMs.push_back(byText);
            localMs.push_back(local);
        }
        sqlite3_close(db);
#if BELQ_HAVE_DATASET
        ratio("(b) 10,000×20 QuerySQL into a ClientDataSet / in-process step (ms)", median(remoteMs), median(localMs), "ms", 2);
        ratio("(b) the same by GetDataBySqlStr into a ClientDataSet / in-process step (ms)", median(byTextMs), median(localMs), "ms", 2);
#else
        ratio("(b) 10,000×20 QuerySQL decoded to a packet / in-process step (ms)", median(remoteMs), median(localMs), "ms", 2);
        ratio("(b) the same by GetDataBySqlStr decoded to a packet / in-process step (ms)", median(byTextMs), median(localMs), "ms", 2);
#endif
    }

    // (c) 1,000 inserts through the delta resolver vs. one prepared statement in one transaction, in
    // turns; a first round (which prepares both sides' statements) is not counted: medians of five, each
    // the fastest of three tries.
    if (part("c")) {
        Client c(server.port());
        c.bind();
        std::vector<double> remoteMs, localMs;
        QTemporaryDir tmp;
        sqlite3* db = nullptr;
        sqlite3_open((tmp.path() + QStringLiteral("/local.db")).toUtf8().constData(), &db);
        server::exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        // The same table as the account set's (text columns compare without regard to case).
        server::exec(db,
                     "CREATE TABLE BEIM_UNIT (IDX INTEGER PRIMARY KEY AUTOINCREMENT, UNIT NVARCHAR(50) NOT NULL COLLATE NOCASE UNIQUE, "
                     "BUILDPSN NVARCHAR(30), BUILDATE DATETIME, UPDATEPSN NVARCHAR(30), UPDATEDAY DATETIME, UPDATEDEGREE INT)");
        for (int rep = 0; rep < 6; ++rep) {
            // Both sides insert the same names, made before either clock starts (as are the arguments of
            // the call: the clock measures the call).
            std::vector<QStringList> names(3);
            std::vector<VariantList> calls(3);
            for (int k = 0; k < 3; ++k) {
                for (int i = 0; i < 1000; ++i) names[size_t(k)] << QStringLiteral("u%1-%2-%3").arg(rep).arg(k).arg(i);
                DeltaPacket d;
                d.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("UNIT"), FieldType::WideString, 50, false}};
                for (int i = 0; i < 1000; ++i) {
                    DeltaRow r;
                    r.kind = ChangeKind::Insert;
                    r.current = {Variant(), Variant(names[size_t(k)][i])};
                    d.rows.push_back(std::move(r));
                }
                calls[size_t(k)] = {Variant(int32_t(1)),
                                    Variant(QStringLiteral("admin")),
                                    Variant(std::move(d)),
                                    Variant(false),
                                    Variant(),
                                    Variant(QStringLiteral("UBSCEUpdateUnitType"))};
            }
            const double remote = bestOfThree([&](int k) {
                VariantList& a = calls[size_t(k)];
                QElapsedTimer t;
                t.start();
                c.main.call(QStringLiteral("UDeltaData"), a);
                const double ms = t.nsecsElapsed() / 1e6;
                if (!a[3].toBool()) fprintf(stderr, "delta failed: %s\n", qPrintable(a[4].toString()));
                return ms;
            });
            const double local = bestOfThree([&](int k) {
                QElapsedTimer t;
                t.start();
                server::exec(db, "BEGIN IMMEDIATE");
                const QString now = server::nowText();
                {
                    server::Stmt ins(db, QStringLiteral("INSERT INTO BEIM_UNIT (UNIT, BUILDPSN, BUILDATE, UPDATEDEGREE) VALUES (?1, ?2, ?3, 0)"));
                    for (int i = 0; i < 1000; ++i) {
                        ins.reset();
                        ins.bind(1, names[size_t(k)][i]).bind(2, QStringLiteral("admin")).bind(3, now);
                        ins.step();
                    }
                }
                server::exec(db, "COMMIT");
                return t.nsecsElapsed() / 1e6;
            });
            if (rep == 0) continue;
            remoteMs.push_back(remote);
            localMs.push_back(local);
        }
        sqlite3_close(db);
        ratio("(c) 1,000-row insert delta / one prepared statement (ms)", median(remoteMs), median(localMs), "ms", 1.5);
    }

    // (d) Throughput of 8 clients against one: every client logged in first, then all start together.
    if (part("d")) {
        auto run = [&](int clients) {
            // Each client connects and logs in on its own thread; the clock starts when all are ready.
            std::latch ready(clients), go(1);
            std::vector<std::thread> ts;
            for (int k = 0; k < clients; ++k)
                ts.emplace_back([&] {
                    Client c(server.port());
                    c.bind();
                    ready.count_down();
                    go.wait();
                    for (int i = 0; i < 1000; ++i) {
                        VariantList a{Variant(int32_t(237)),
                                      Variant(int32_t(1)),
                                      Variant(int32_t(1)),
                                      Variant(QStringLiteral("Quorvel_demo")),
                                      Variant(QStringLiteral("QSYSTPersonHasPur")),
                                      Variant(false)};
                        c.main.call(QStringLiteral("QTwoDataByTwoInt"), a);
                    }
                });
            ready.wait();
            QElapsedTimer t;
            t.start();
            go.count_down();
            for (auto& th : ts) th.join();
            return clients * 1000 / (t.nsecsElapsed() / 1e9);
        };
        run(1);
        std::vector<double> ones, eights;
        for (int rep = 0; rep < 3; ++rep) {
            ones.push_back(run(1));
            eights.push_back(run(8));
        }
        const double one = median(ones), eight = median(eights);
        printf("%-60s %10.0f /s  ÷ %10.0f /s  = %6.2f  (target ≥ 4, on %u hardware threads)\n", "(d) 8 clients × 1,000 commands / one client (commands/s)",
               eight, one, eight / one, std::thread::hardware_concurrency());
    }

    // (e) The free-SQL policy: the same 10,000-row query prepared and stepped under the authorizer and
    // without it, in turns on one connection.
    if (part("e")) {
        const server::Store store(server.dataDir());
        sqlite3* db = store.open(QStringLiteral("Quorvel_demo"));
        sqlite3_busy_timeout(db, 10000);
        makeWideTable(db);
        const QString sql = QStringLiteral(
            "select IDX, upper(S1), ifnull(S2, ''), round(F1, 2), I1 + I2, D1 from BenchWide "
            "where S1 like '货品%' and coalesce(I3, 0) >= 0 order by IDX");
        auto pass = [&] {
            QElapsedTimer t;
            t.start();
            server::Stmt st(db, sql);
            int64_t sink = 0;
            while (st.step()) sink += st.int64(0);
            if (sink == 42) printf(" ");
            return t.nsecsElapsed() / 1e6;
        };
        std::vector<double> guarded, plain;
        for (int rep = 0; rep < 15; ++rep) {
            const double p = pass();
            double g;
            {
                const server::FreeSqlGuard guard(db);
                g = pass();
            }
            if (rep > 0) {
                plain.push_back(p);
                guarded.push_back(g);
            }
        }
        sqlite3_close(db);
        printf("%-60s %10.3f ms  ÷ %10.3f ms  = %6.3f  (target ≤ 1.10)\n", "(e) 10,000-row query under the free-SQL policy / without", median(guarded),
               median(plain), median(plain) > 0 ? median(guarded) / median(plain) : 0);
    }
    // (f) The scope per call: the same bill load and bill-picker list as a narrow user and as user 1, in
    // turns.
    if (part("f")) {
        Client admin(server.port());
        admin.bind();
        call(admin.main, "TestExecSQL",
             {Variant(
                 QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, LOOKCangku, LOOKZhanghu) "
                                "values ('benchnarrow', 'narrow', '', 0, 0, 0, 1, 0, 0, 0, 0)"))});
        const DataPacket who = queryRows(admin, QStringLiteral("select IDX from STM_USR where USRCOD = 'benchnarrow'"));
        const int narrow = who.rows.empty() ? 0 : who.rows[0][0].toInt();
        call(admin.main, "TestExecSQL",
             {Variant(QStringLiteral("insert into BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) select %1, IDX from BEIM_TRADEUNIT; "
                                     "insert into STM_USRSTM (UserIDX, STMIDX) select %1, IDX from DEIM_STM; "
                                     "insert into STM_USRGOODS (USERIDX, GOODSIDX) select %1, IDX from BEIM_GOODS")
                          .arg(narrow))});
        Client user(server.port());
        user.bind(narrow);
        auto load = [](Client& c) {
            VariantList a{
                Variant(int32_t(14)), Variant(int32_t(3)), Variant(int32_t(0)), Variant(QString()), Variant(), Variant(), Variant("QSYSTGetDataByBtAndId"),
                Variant(false)};
            QElapsedTimer t;
            t.start();
            c.main.call(QStringLiteral("QTwoDataByThreeIntAndStr"), a);
            return t.nsecsElapsed() / 1000.0;
        };
        auto list = [](Client& c) {
            VariantList a{Variant(int32_t(1)),
                          Variant(int32_t(0)),
                          Variant(QDate::currentDate().addYears(-5)),
                          Variant(QDate::currentDate().addDays(1)),
                          Variant(int32_t(14)),
                          Variant(),
                          Variant("QQURYGetBillByDate"),
                          Variant(false)};
            QElapsedTimer t;
            t.start();
            c.main.call(QStringLiteral("QTwoDataByIntAndDate"), a);
            return t.nsecsElapsed() / 1000.0;
        };
        std::vector<double> loadN, loadA, listN, listA;
        for (int i = 0; i < 1200; ++i) {
            const double ln = load(user), la = load(admin), sn = list(user), sa = list(admin);
            if (i < 200) continue;
            loadN.push_back(ln);
            loadA.push_back(la);
            listN.push_back(sn);
            listA.push_back(sa);
        }
        printf("%-60s %10.1f µs  ÷ %10.1f µs  = %6.3f  (target ≤ 1.10)\n", "(f) bill load as a narrow user / as user 1", median(loadN), median(loadA),
               median(loadA) > 0 ? median(loadN) / median(loadA) : 0);
        printf("%-60s %10.1f µs  ÷ %10.1f µs  = %6.3f  (target ≤ 1.10)\n", "(f) bill-picker list as a narrow user / as user 1", median(listN), median(listA),
               median(listA) > 0 ? median(listN) / median(listA) : 0);
    }
    return 0;
}
