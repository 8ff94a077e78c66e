// One user cannot take the server from the others: a call that runs into the memory bound leaves its
// connection usable and holding no read, a connection whose rollback the engine refuses is closed
// rather than kept inside its transaction, and floods of connections that never log in (silent ones,
// and ones that finished their hello) keep no real client from its log-in: the room before log-in
// closes idle connections of the addresses that hold the most, never one in its first moments, one
// whose call has come, or a lone one of its address.
#include "Flood.h"
#include "LiveAppServer.h"
#include "RawSession.h"
#include "ServerSession.h"

#include "core/WaitingRoom.h"
#include "store/SqliteHeap.h"
#include "store/Store.h"
#include "store/WriteQueue.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace belq;
using namespace belq::test;

namespace {

const QString kDemoPassword = qEnvironmentVariable("BELQ_DEMO_PASSWORD", QStringLiteral("demo"));

bool companyLogin(Client& c) {
    const VariantList r = call(
        c.main, "QDataByStr",
        {Variant(int32_t(0)), Variant(QStringLiteral("demo")), Variant(VariantList{Variant(kDemoPassword)}), Variant("QSYSTGetPassByCode"), Variant(false)});
    return r[4].toBool() && r[2].toBool();
}

// A real log-in: the company, then the super user of its account set (who has no password).
bool logIn(Client& c) {
    if (!companyLogin(c)) return false;
    const VariantList r =
        call(c.main, "QDataByIntAndStr", {Variant(int32_t(1)), Variant(int32_t(1)), Variant(QString()), Variant(), Variant("QUSERCheckLogin"), Variant(false)});
    return r[5].toBool();
}

// Frames of the write-ahead log of `path` that a checkpoint could not copy back (a reader holds an
// older state of the database); -1 when the file cannot be opened.
int pinnedFrames(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    int log = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    sqlite3_close(db);
    return rc == SQLITE_OK ? log - copied : -1;
}

// The room before log-in with a clock and sockets of the test's own: `unread` names the sockets with
// bytes waiting, `shut` those the room shut down.
struct Room {
    qint64 now = 1000;
    QSet<int> unread, shut;
    int nextFd = 100;
    QHash<quint64, int> fds;  // every connection let in -> its socket
    QSet<quint64> ended;
    server::WaitingRoom room;
    Room(int total, int beforeLogin, qint64 graceMs)
        : room({.maxConnections = total, .maxBeforeLogin = beforeLogin, .graceMs = graceMs},
               {.unread = [this](int fd) { return unread.contains(fd); }, .shutDown = [this](int fd) { shut.insert(fd); }, .release = [](int) {}},
               [this] { return now; }) {}
    // A new connection from 127.0.0.<host>: its number, 0 when refused.
    quint64 connect(int host) {
        const int fd = nextFd++;
        const quint64 id = room.admit(QStringLiteral("127.0.0.%1").arg(host), fd).id;
        if (id) fds.insert(id, fd);
        return id;
    }
    bool closed(quint64 id) const { return fds.contains(id) && shut.contains(fds.value(id)); }
    bool alive(quint64 id) const { return fds.contains(id) && !closed(id) && !ended.contains(id); }
    // The threads of the connections closed for room end.
    void reap() {
        for (auto it = fds.cbegin(); it != fds.cend(); ++it)
            if (shut.contains(*it) && !ended.contains(it.key())) {
                room.ended(it.key());
                ended.insert(it.key());
            }
    }
    void end(quint64 id) {
        room.ended(id);
        ended.insert(id);
    }
    // A flood's connections (address, connection) opened again at once, each closed or refused one, for
    // as long as the room lets one in; answers how many were refused.
    int reopen(std::vector<std::pair<int, quint64>>& flood) {
        int refused = 0;
        for (bool again = true; again;) {
            again = false;
            reap();
            for (auto& h : flood) {
                if (alive(h.second)) continue;
                h.second = connect(h.first);
                if (h.second)
                    again = true;
                else
                    ++refused;
            }
        }
        return refused;
    }
};

}  // namespace

class ResourcesTest : public QObject {
    Q_OBJECT
    LiveAppServer server;

private slots:
    void initTestCase() {
        // This process's own SQLite (the in-process store below) under a bound of 32 MiB; SQLite is not
        // initialised before.
        QVERIFY(server::installSqliteHeapLimit(qint64(32) << 20));
        QVERIFY2(server.start({QStringLiteral("--sqlite-heap"), QStringLiteral("48"), QStringLiteral("--max-before-login"), QStringLiteral("24"),
                               QStringLiteral("--max-connections"), QStringLiteral("48"), QStringLiteral("--throttle-ms"), QStringLiteral("1"),
                               QStringLiteral("--speak-grace"), QStringLiteral("0")}),
                 qPrintable(server.errorString()));
    }

    // Calls under a limit of their own (free SQL) stop an eighth short of the bound together; what runs
    // without one still finds memory then.
    void limitedCallsLeaveHeadroom() {
        std::vector<void*> taken;
        bool refused = false;
        std::thread([&] {
            const server::SqliteCallLimit limit(server::kFreeSqlHeapBytes);
            while (void* p = sqlite3_malloc(1 << 20)) taken.push_back(p);
            refused = limit.exceeded();
        }).join();
        const qint64 held = server::sqliteHeapInUse();
        void* unlimited = sqlite3_malloc(2 << 20);
        const bool served = unlimited != nullptr;
        sqlite3_free(unlimited);
        for (void* p : taken) sqlite3_free(p);
        QVERIFY(refused);
        QVERIFY(held > (qint64(24) << 20));
        QVERIFY(held <= (qint64(28) << 20));
        QVERIFY(served);
    }

    // A read whose rollback the engine refuses for want of memory: the handle is closed, the next call
    // on the pool gets a fresh one and nothing holds the write-ahead log; the same for a write.
    void refusedRollbackClosesTheHandle() {
        QTemporaryDir dir;
        server::Store store(dir.path());
        QString error;
        QVERIFY2(store.createDatabase(QStringLiteral("Held"), &error), qPrintable(error));
        sqlite3* writer = store.open(QStringLiteral("Held"));
        server::exec(writer, "CREATE TABLE T (X INTEGER)");
        server::exec(writer, "INSERT INTO T VALUES (1)");
        server::DbPool pool(store);
        std::vector<void*> hog;
        auto takeAll = [&] {
            for (int size : {1 << 20, 1 << 14, 1 << 10, 64, 8})
                while (void* p = sqlite3_malloc(size)) hog.push_back(p);
        };
        bool thrown = false, began = false;
        try {
            server::runInTransaction(
                pool, server::TxOn::Account, false, QStringLiteral("Held"),
                [&]() -> bool {
                    began = server::exists(pool.get(QStringLiteral("Held")), QStringLiteral("SELECT X FROM T"));  // the read has begun
                    takeAll();  // another call takes every byte the bound leaves
                    throw std::runtime_error("refused");
                },
                nullptr);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        for (void* p : hog) sqlite3_free(p);
        QVERIFY(thrown);
        QVERIFY(began);
        QVERIFY(!hog.empty());
        bool read = false;
        QVERIFY(server::runInTransaction(
            pool, server::TxOn::Account, false, QStringLiteral("Held"),
            [&] {
                read = server::exists(pool.get(QStringLiteral("Held")), QStringLiteral("SELECT 1"));
                return true;
            },
            nullptr));
        QVERIFY(read);
        for (int i = 0; i < 20; ++i) server::exec(writer, "INSERT INTO T VALUES (2)");
        QCOMPARE(pinnedFrames(store.pathFor(QStringLiteral("Held"))), 0);
        sqlite3_close(writer);

        // The same on the database's writer connection: a write whose rollback is refused closes it, its
        // row is gone, and the next write begins on a fresh connection.
        hog.clear();
        QString commitError;
        const bool wrote = server::WriteQueue::run(
            store, QStringLiteral("Held"),
            [&](sqlite3* db) {
                server::exec(db, "INSERT INTO T VALUES (3)");
                takeAll();
                return false;
            },
            &commitError);
        for (void* p : hog) sqlite3_free(p);
        QVERIFY(!wrote);
        QVERIFY(!hog.empty());
        QVERIFY(server::WriteQueue::run(
            store, QStringLiteral("Held"),
            [](sqlite3* db) {
                server::exec(db, "INSERT INTO T VALUES (4)");
                return true;
            },
            &commitError));
        sqlite3* check = store.open(QStringLiteral("Held"));
        QVERIFY(!server::exists(check, QStringLiteral("SELECT 1 FROM T WHERE X = 3")));
        QVERIFY(server::exists(check, QStringLiteral("SELECT 1 FROM T WHERE X = 4")));
        sqlite3_close(check);
        QCOMPARE(pinnedFrames(store.pathFor(QStringLiteral("Held"))), 0);
    }

    // A user without rights runs free SQL into the server's memory bound: refused with the server's
    // text; the same session then answers the next call, another client logs in, and no read is left
    // holding the write-ahead log while another user saves.
    void callIntoTheMemoryBound() {
        Client admin(server.port());
        admin.bind();
        const int user = addUser(admin, "nobody", QStringLiteral("nobody"));
        QVERIFY(user > 0);
        Client hog(server.port());
        bindSession(hog.main, 1, 1, user);
        // 1,600 values of 32,000 characters in one row: some 50 MB at once, beyond the 48 MiB bound.
        QStringList columns;
        for (int i = 0; i < 1600; ++i) columns << QStringLiteral("replicate('x', 32000) c%1").arg(i);
        for (int round = 0; round < 3; ++round) {
            const FreeSqlAnswer refused = freeSqlAnswer(hog, true, QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")));
            QVERIFY(!refused.ok);
            QVERIFY2(refused.error.contains(QStringLiteral("服务器内存不足")), qPrintable(refused.error));
            const FreeSqlAnswer one = freeSqlAnswer(hog, true, QStringLiteral("SELECT 1"));
            QVERIFY2(one.ok, qPrintable(one.error));
            QCOMPARE(one.first().toInt(), 1);
        }
        Client other(server.port());
        QVERIFY(companyLogin(other));
        for (int i = 0; i < 30; ++i) QVERIFY(execFixture(admin, QStringLiteral("update STM_USR set USRNAM = 'nobody %1' where IDX = %2").arg(i).arg(user)));
        QCOMPARE(pinnedFrames(server.dataDir() + QStringLiteral("/Quorvel_demo.db")), 0);
    }

    // Floods of connections that never log in, each connection opened again as soon as the server
    // closes or refuses it, fill the room before log-in (24 here; 48 connections in all) over and over:
    // every real log-in from another address goes through all the same, the password checks included.
    // Connections that logged the company in and keep silent are still before log-in: they would
    // otherwise hold all 48 places.
    // The server closes idle flood connections from its first moment here (--speak-grace 0), so that
    // the floods' connections make room whenever the room is full; the grace itself is the room's
    // test below.
    void logInThroughFloods_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("addresses");
        QTest::addColumn<int>("perAddress");
        QTest::newRow("silent, 4 addresses x 8") << int(Flood::Kind::Silent) << 4 << 8;
        QTest::newRow("silent, 8 addresses x 4") << int(Flood::Kind::Silent) << 8 << 4;
        QTest::newRow("half-handshakes, 4 addresses x 8") << int(Flood::Kind::HalfHandshake) << 4 << 8;
        QTest::newRow("greeted, 4 addresses x 12") << int(Flood::Kind::Greeted) << 4 << 12;
        QTest::newRow("company, 4 addresses x 12") << int(Flood::Kind::Company) << 4 << 12;
    }
    void logInThroughFloods() {
        QFETCH(int, kind);
        QFETCH(int, addresses);
        QFETCH(int, perAddress);
        Flood flood(server.port(), Flood::Kind(kind), addresses, perAddress, kDemoPassword);
        int through = 0;
        for (int i = 0; i < 6; ++i) {
            Client c(server.port());
            try {
                if (logIn(c)) ++through;
            } catch (const std::exception& e) {
                qWarning("log-in %d: %s", i, e.what());
            }
        }
        QCOMPARE(through, 6);
        // The flood asks for more than the room holds: the server closes or refuses some of it.
        QTRY_VERIFY_WITH_TIMEOUT(flood.reopened() > 0, 60000);
    }

    // The room's rules on a clock of the test's own: a new connection has its grace; then idle ones of
    // the address holding the most make room, the one idle the longest first; a lone connection of its
    // address, one whose call has come, one with bytes unread and one whose call began within the grace
    // are never closed; an address without a connection before log-in comes in beyond the budget.
    void roomRules() {
        Room r(100, 6, 2000);
        // 127.0.0.2 and a lone one of 127.0.0.3 fill the budget.
        std::vector<quint64> flood;
        for (int i = 0; i < 5; ++i) flood.push_back(r.connect(2));
        r.now += 10;
        const quint64 lone = r.connect(3);
        QVERIFY(lone && std::count(flood.begin(), flood.end(), 0) == 0);
        // All within their grace: a newcomer of an address holding none comes in beyond the budget, one
        // of an address holding some is refused, and nothing is closed.
        const quint64 beyond = r.connect(4);
        QVERIFY(beyond);
        QCOMPARE(r.connect(2), quint64(0));
        QCOMPARE(r.connect(4), quint64(0));
        QVERIFY(r.shut.isEmpty());
        // Past the grace: the idle one of 127.0.0.2 that spoke longest ago makes room, not the first
        // accepted; 127.0.0.2's own newcomers close nothing (one address never churns itself).
        r.now += 2000;
        QVERIFY(r.room.spoke(flood[0]));
        r.now += 5;
        const quint64 five = r.connect(5);
        QVERIFY(five);
        QVERIFY(r.closed(flood[1]));
        QVERIFY(!r.closed(flood[0]));
        QCOMPARE(r.connect(2), quint64(0));
        // A call that came whole, bytes unread, and a call begun within the grace keep theirs.
        QVERIFY(r.room.callBegins(flood[2]));
        QVERIFY(r.room.callArrived(flood[2]));
        r.unread.insert(r.fds.value(flood[3]));
        QVERIFY(r.room.callBegins(flood[4]));
        r.now += 1999;
        QVERIFY(r.connect(6));
        QVERIFY(r.closed(flood[0]));
        QCOMPARE(r.connect(5), quint64(0));  // 127.0.0.2 holds 3 to 127.0.0.5's 1, but none of them may go
        // A call begun longer ago than the grace and still not whole (a trickle) does not keep it.
        r.now += 1;
        const quint64 fiveAgain = r.connect(5);
        QVERIFY(fiveAgain);
        QVERIFY(r.closed(flood[4]));
        QVERIFY(!r.closed(flood[2]) && !r.closed(flood[3]));
        // Answered, the call's connection is idle again and goes before 127.0.0.5's, which spoke since.
        r.room.answered(flood[2]);
        r.now += 3000;
        QVERIFY(r.room.spoke(five) && r.room.spoke(fiveAgain));
        QVERIFY(r.connect(8));
        QVERIFY(r.closed(flood[2]));
        QVERIFY(!r.closed(flood[3]) && !r.closed(five) && !r.closed(fiveAgain));
        QVERIFY(!r.closed(lone) && !r.closed(beyond));
        // A closed connection's thread learns it at its next step.
        QVERIFY(!r.room.spoke(flood[1]));
        QVERIFY(!r.room.callBegins(flood[1]));
        QVERIFY(!r.room.callArrived(flood[1]));
        QVERIFY(r.room.spoke(lone));
    }

    // All connections at the total: room is made the same way, but nothing comes in beyond it; a
    // logged-in connection is never closed, and an ended one gives its place back.
    void roomAtTheTotal() {
        Room r(4, 3, 0);
        const quint64 in = r.connect(2);
        r.room.loggedIn(in);
        const quint64 a = r.connect(3), b = r.connect(3), c = r.connect(4);
        QVERIFY(a && b && c);
        QCOMPARE(r.room.open(), 4);
        QVERIFY(r.connect(5));  // 127.0.0.3 holds two
        QVERIFY(r.closed(a));
        QCOMPARE(r.connect(6), quint64(0));  // every address holds one: none may go, and no room beyond
        r.reap();
        QCOMPARE(r.connect(6), quint64(0));
        QVERIFY(!r.closed(in));
        r.end(in);
        QVERIFY(r.connect(6));  // beyond the budget of 3, within the total
        QCOMPARE(r.room.waiting(), 4);
        QCOMPARE(r.room.open(), 4);
    }

    // A flood from four addresses that opens every closed or refused connection again at once, beside
    // real clients arriving one at a time from a fifth, while the clock runs through the floods'
    // graces: every real client comes in and stays until it logs in, a real client's coming closes at
    // most one flood connection and the flood's reopening none in a chain, and the room holds no more
    // than its budget and one connection per address beyond it.
    void roomUnderAFlood() {
        for (qint64 grace : {qint64(0), qint64(2000)}) {
            Room r(48, 24, grace);
            std::vector<std::pair<int, quint64>> held;  // address, connection (0: refused)
            int refused = 0;
            for (int a = 2; a <= 5; ++a)
                for (int i = 0; i < 10; ++i) held.push_back({a, r.connect(a)});
            for (int client = 0; client < 30; ++client) {
                r.now += 700;
                refused += r.reopen(held);
                const int shutBefore = int(r.shut.size());
                const quint64 real = r.connect(1);
                QVERIFY2(real, qPrintable(QStringLiteral("client %1, grace %2").arg(client).arg(grace)));
                refused += r.reopen(held);
                QVERIFY(int(r.shut.size()) - shutBefore <= 1);
                QVERIFY(!r.closed(real));
                QVERIFY(r.room.waiting() <= 24 + 5);
                QVERIFY(r.room.callBegins(real) && r.room.callArrived(real));
                r.room.loggedIn(real);
                r.end(real);
            }
            QVERIFY(refused > 0);
        }
    }
};

QTEST_MAIN(ResourcesTest)
#include "test_resources.moc"
