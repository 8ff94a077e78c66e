// What one user can take from the others, measured against a real AppServer child in one run:
// (m) memory: 96 sessions of a user without rights, eight at a time, each asking for one 60 MB answer;
//     the server's resident memory before, at its peak and after the sessions closed, beside the bounds
//     the server states (`AppServer --help`, store/SqliteHeap.h), and after each round of eight;
// (t) the memory limit of a call: 30 sessions of a user without rights run free SQL past the per-call
//     bound (and all of them together past the server's) for 10 s, while an administrator logs in over
//     and over; then whether each session answers SELECT 1, and the write-ahead log's size after the
//     administrator's 1,500 saves (a read left open would keep it growing);
// (f) log-in through floods of connections that never log in, each reopened as soon as the server closes
//     or refuses it: silent ones (connected, nothing sent) from 4 addresses x 64 and from 8 addresses x
//     65 and two from each of 256 addresses (every place of the server), half-finished handshakes (the first bytes of a TLS client hello, then nothing) from 4
//     addresses x 64 and from 16 addresses x 64, connections that finish the TLS handshake and the hello from 8 addresses x 64, from 260 and from 300 addresses
//     x 1, busy ones (a call that needs no log-in after another) and ones that queued the company password from 8 addresses x 64 (127.0.0.2 and up), while real
//     clients walk their whole road to a user's log-in (both connections, every call) from 127.0.0.1, at once and again after each of the server's grace before
//     log-in (2 s); how many of them got through, and how long the slowest took.
// (c) what a logged-in client costs the server, beside an earlier build (the AppServer program that
//     BELQ_EARLIER_APPSERVER names; part c is skipped without it): both servers started, 30 clients each
//     walk the whole road to a user's log-in on the two in turns and stay logged in; each server's
//     resident memory before the first and after the last, per client, and the median log-in time of each.
// Arguments: the parts to run ("m", "t", "f", "c"); all when none is given.
#include "BenchSupport.h"
#include "ClientRoad.h"
#include "Flood.h"
#include "LiveAppServer.h"
#include "RawSession.h"
#include "ServerSession.h"

#include "store/SqliteHeap.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace belq;
using namespace belq::test;

namespace {

const QString kDemoPassword = qEnvironmentVariable("BELQ_DEMO_PASSWORD", QStringLiteral("demo"));

// A field of /proc/<pid>/status in MB ("VmRSS", "VmHWM"); -1 when unreadable.
double procMb(qint64 pid, const char* field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

void memoryPart(LiveAppServer& server) {
    int user = 0;
    {
        Client admin(server.port());
        admin.bind();
        user = addUser(admin, "memhog", QStringLiteral("memhog"));
    }
    if (user <= 0) {
        printf("(m) no user without rights could be made\n");
        return;
    }
    // 100,000 rows (ten values crossed five times) of 600 characters: one answer of 60 MB.
    QString ten = QStringLiteral("(SELECT 0 AS n");
    for (int k = 1; k < 10; ++k) ten += QStringLiteral(" UNION ALL SELECT %1").arg(k);
    ten += QLatin1Char(')');
    const QString sql = QStringLiteral("SELECT replicate('x', 600) AS t FROM %1 a, %1 b, %1 c, %1 d, %1 e").arg(ten);
    const double before = procMb(server.pid(), "VmRSS");
    std::atomic<int> answered{0}, refused{0};
    std::vector<double> rounds;
    for (int round = 0; round < 12; ++round) {
        std::vector<std::thread> eight;
        for (int k = 0; k < 8; ++k)
            eight.emplace_back([&] {
                try {
                    Client c(server.port());
                    bindSession(c.main, 1, 1, user);
                    const FreeSqlAnswer a = freeSqlAnswer(c, true, sql);
                    (a.ok ? answered : refused)++;
                    if (!a.ok && refused.load() == 1) printf("    refused: %s\n", qPrintable(a.error.left(200)));
                } catch (const std::exception& e) {
                    if (++refused == 1) printf("    refused: %s\n", e.what());
                }
            });
        for (std::thread& t : eight) t.join();
        rounds.push_back(procMb(server.pid(), "VmRSS"));
    }
    const double peak = procMb(server.pid(), "VmHWM");
    // The server gives memory back within a second or two of the sessions' end.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    const double after = procMb(server.pid(), "VmRSS");
    printf("(m) 96 sessions of a user without rights, 8 at a time, one 60 MB answer each: %d answered, %d refused\n", answered.load(), refused.load());
    printf("    resident after each round of 8 (MB):");
    for (double r : rounds) printf(" %.0f", r);
    printf("\n");
    const double sqliteMb = double(server::kSqliteHeapBytes >> 20), answersMb = 512, framesMb = 512;
    printf("    bounds stated: SQLite statements %.0f MB + answers being built %.0f MB + incoming frames %.0f MB = %.0f MB over the start\n", sqliteMb,
           answersMb, framesMb, sqliteMb + answersMb + framesMb);
    printf("    resident MB   before %.0f   peak %.0f   after %.0f   (peak - before) / bounds %.2f   after - before %.0f MB (target within 100)\n", before,
           peak, after, (peak - before) / (sqliteMb + answersMb + framesMb), after - before);
}

void limitPart(LiveAppServer& server) {
    Client admin(server.port());
    admin.bind();
    const int user = addUser(admin, "limithog", QStringLiteral("limithog"));
    if (user <= 0) {
        printf("(t) no user without rights could be made\n");
        return;
    }
    // 2,000 values of 32,000 three-byte characters in one row: some 190 MB at once.
    QStringList columns;
    for (int i = 0; i < 2000; ++i) columns << QStringLiteral("replicate(N'\u4e2d', 32000) c%1").arg(i);
    const QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "));
    std::vector<std::unique_ptr<Client>> hogs;
    for (int i = 0; i < 30; ++i) {
        hogs.push_back(std::make_unique<Client>(server.port()));
        bindSession(hogs.back()->main, 1, 1, user);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> refusals{0}, answers{0};
    std::mutex m;
    QString firstRefusal;
    std::vector<std::thread> threads;
    for (auto& h : hogs)
        threads.emplace_back([&, c = h.get()] {
            while (!stop.load()) {
                try {
                    const FreeSqlAnswer a = freeSqlAnswer(*c, true, sql);
                    if (a.ok) {
                        answers++;
                    } else if (refusals++ == 0) {
                        std::lock_guard<std::mutex> g(m);
                        firstRefusal = a.error.left(120);
                    }
                } catch (const std::exception&) {
                    refusals++;
                }
            }
        });
    int loggedIn = 0, failed = 0;
    QString firstFailure;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        try {
            Client c(server.port());
            const VariantList corp = call(c.main, "QDataByStr",
                                          {Variant(int32_t(0)), Variant(QStringLiteral("demo")), Variant(VariantList{Variant(kDemoPassword)}),
                                           Variant("QSYSTGetPassByCode"), Variant(false)});
            const VariantList u = call(c.main, "QDataByIntAndStr",
                                       {Variant(int32_t(1)), Variant(int32_t(1)), Variant(QString()), Variant(), Variant("QUSERCheckLogin"), Variant(false)});
            if (corp[4].toBool() && u[5].toBool()) {
                ++loggedIn;
            } else {
                if (failed++ == 0) firstFailure = u[3].toString();
            }
        } catch (const std::exception& e) {
            if (failed++ == 0) firstFailure = QString::fromUtf8(e.what());
        }
    }
    stop = true;
    for (std::thread& th : threads) th.join();
    int usable = 0;
    for (auto& h : hogs) usable += freeSqlAnswer(*h, true, QStringLiteral("SELECT 1")).ok ? 1 : 0;
    for (int i = 0; i < 1500; ++i) execFixture(admin, QStringLiteral("update STM_USR set USRNAM = 'limithog %1' where IDX = %2").arg(i).arg(user));
    const double walMb = double(QFileInfo(server.dataDir() + QStringLiteral("/Quorvel_demo.db-wal")).size()) / (1 << 20);
    printf("(t) 30 sessions past the memory bound for 10 s: %d calls refused (\"%s\"), %d answered\n", refusals.load(), qPrintable(firstRefusal),
           answers.load());
    printf("    administrator log-ins meanwhile: %d through, %d failed%s\n", loggedIn, failed,
           firstFailure.isEmpty() ? "" : qPrintable(QStringLiteral(" (first: %1)").arg(firstFailure.left(120))));
    printf("    afterwards %d of 30 sessions answer SELECT 1; write-ahead log after 1,500 saves %.1f MB\n", usable, walMb);
}

using test::Flood;
const char* floodName(Flood::Kind kind) {
    switch (kind) {
        case Flood::Kind::Silent:
            return "silent";
        case Flood::Kind::HalfHandshake:
            return "half-handshakes";
        case Flood::Kind::Busy:
            return "busy before log-in";
        case Flood::Kind::Company:
            return "company password queued";
        default:
            return "greeted, never logging in";
    }
}

void floodPart(LiveAppServer& server, int addresses, int perAddress, Flood::Kind kind, int logins) {
    int through = 0;
    long reopened = 0;
    qint64 slowest = 0;
    {
        Flood flood(server.port(), kind, addresses, perAddress, kDemoPassword);  // every connection opened once
        printf("    server descriptors open during the flood: %d\n", int(QDir(QStringLiteral("/proc/%1/fd").arg(server.pid())).count()) - 2);
        for (int i = 0; i < logins; ++i) {
            // Half at once, half spread over the server's grace before log-in.
            if (i >= logins / 2) std::this_thread::sleep_for(std::chrono::milliseconds(700));
            QElapsedTimer took;
            took.start();
            if (logInAsTheClient(server.port(), QStringLiteral("demo"), kDemoPassword).isEmpty()) ++through;
            slowest = std::max(slowest, took.elapsed());
        }
        reopened = flood.reopened();
    }
    printf("(f) %2d addresses x %d %s (reopened %ld times): %d of %d real log-ins got through, the slowest in %lld ms\n", addresses, perAddress,
           floodName(kind), reopened, through, logins, qint64(slowest));
}

// (c) The resident memory a logged-in client holds and the log-in time, this build beside an earlier one.
void clientsPart(const QString& earlierProgram) {
    constexpr int kClients = 30;
    struct Side {
        const char* name;
        std::unique_ptr<LiveAppServer> server;
        std::vector<std::unique_ptr<Client>> clients;
        std::vector<double> loginMs;
        double before = 0, after = 0;
    };
    LiveAppServerOptions earlier;
    earlier.program = earlierProgram;
    Side sides[2] = {{"this build", std::make_unique<LiveAppServer>(), {}, {}}, {"earlier build", std::make_unique<LiveAppServer>(earlier), {}, {}}};
    for (Side& s : sides) {
        if (!bench::startServer(*s.server)) return;
        // One log-in first on each (the demo's first connections, the page cache), not counted.
        if (const QString why = logInAsTheClient(s.server->port(), QStringLiteral("demo"), kDemoPassword); !why.isEmpty()) {
            printf("(c) %s: the first log-in failed: %s\n", s.name, qPrintable(why));
            return;
        }
        s.before = procMb(s.server->pid(), "VmRSS");
    }
    for (int i = 0; i < kClients; ++i) {
        for (int k = 0; k < 2; ++k) {
            Side& s = sides[(i + k) % 2];  // in turns, each side first every other round
            auto c = std::make_unique<Client>(s.server->port());
            QElapsedTimer t;
            t.start();
            const QString why = logInOn(*c, QStringLiteral("demo"), kDemoPassword);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (!why.isEmpty()) {
                printf("(c) %s: log-in %d failed: %s\n", s.name, i + 1, qPrintable(why));
                return;
            }
            s.loginMs.push_back(ms);
            s.clients.push_back(std::move(c));
        }
    }
    for (Side& s : sides) {
        s.after = procMb(s.server->pid(), "VmRSS");
        printf("(c) %s: resident %.1f MB before, %.1f MB with %d clients logged in: %.2f MB a client; median log-in %.0f ms\n", s.name, s.before, s.after,
               kClients, (s.after - s.before) / kClients, bench::median(s.loginMs));
    }
    printf("(c) a client's memory, this build / earlier: %.2f; median log-in, this build / earlier: %.2f (target: a client <= 2 MB, log-in <= 1.1)\n",
           (sides[0].after - sides[0].before) / std::max(0.01, sides[1].after - sides[1].before),
           bench::median(sides[0].loginMs) / bench::median(sides[1].loginMs));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::privateSettings();
    const QStringList parts = app.arguments().mid(1);
    auto part = [&](const char* name) { return parts.isEmpty() || parts.contains(QString::fromLatin1(name)); };
    // The flood holds over a thousand sockets.
    rlimit nofile{};
    if (::getrlimit(RLIMIT_NOFILE, &nofile) == 0 && nofile.rlim_cur < 4096) {
        nofile.rlim_cur = std::min<rlim_t>(4096, nofile.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &nofile);
    }
    if (part("m")) {
        LiveAppServer server;
        if (!bench::startServer(server)) return 1;
        memoryPart(server);
    }
    if (part("t")) {
        LiveAppServer server;
        if (!bench::startServer(server)) return 1;
        limitPart(server);
    }
    if (part("c")) {
        const QString earlier = qEnvironmentVariable("BELQ_EARLIER_APPSERVER");
        if (earlier.isEmpty())
            printf("(c) skipped: BELQ_EARLIER_APPSERVER names no earlier AppServer program\n");
        else
            clientsPart(earlier);
    }
    if (part("f")) {
        LiveAppServer server;
        if (!bench::startServer(server)) return 1;
        floodPart(server, 4, 64, Flood::Kind::Silent, 12);
        floodPart(server, 4, 64, Flood::Kind::HalfHandshake, 12);
        floodPart(server, 16, 64, Flood::Kind::HalfHandshake, 12);
        floodPart(server, 8, 64, Flood::Kind::Greeted, 12);
        floodPart(server, 300, 1, Flood::Kind::Greeted, 12);
        floodPart(server, 260, 1, Flood::Kind::Greeted, 12);
        floodPart(server, 8, 64, Flood::Kind::Busy, 12);
        floodPart(server, 8, 64, Flood::Kind::Company, 12);
        floodPart(server, 8, 65, Flood::Kind::Silent, 12);
        floodPart(server, 256, 2, Flood::Kind::Silent, 12);  // every place of the server
    }
    return 0;
}
