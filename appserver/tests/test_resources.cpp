// One user cannot take the server from the others: a call that runs into the memory bound leaves its
// connection usable and holding no read, a connection whose rollback the engine refuses is closed
// rather than kept inside its transaction, a connection no thread can be started for is refused and
// the server goes on, and floods of connections that never log in (silent ones, ones that finished
// their hello, busy ones, ones that queued the company password) keep no real client from its log-in,
// both its connections: the room before log-in counts a session's connections as one party, closes
// idle parties of the addresses that hold the most, never one in its first moments or one whose call has
// come, a lone one of its address only at the total; it bounds what one address holds before log-in and
// what one user's sessions hold, and a session holds one connection of each object.
#include "ClientRoad.h"
#include "Flood.h"
#include "LiveAppServer.h"
#include "RawSession.h"
#include "ServerSession.h"
#include "TestThread.h"

#include "core/WaitingRoom.h"
#include "store/ReaderPool.h"
#include "store/SqliteHeap.h"
#include "store/Store.h"
#include "store/WriteQueue.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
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

// A number of a process's status: its address space ("VmSize:", in kB), its threads ("Threads:").
qint64 processStatus(pid_t pid, const char* key) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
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
    Room(int total, int beforeLogin, qint64 graceMs, int perAddress = 64)
        : room({.maxConnections = total, .maxBeforeLogin = beforeLogin, .perAddress = perAddress, .perUser = 8, .graceMs = graceMs},
               {.unread = [this](int fd) { return unread.contains(fd); }, .shutDown = [this](int fd) { shut.insert(fd); }, .release = [](int) {}},
               [this] { return now; }) {}
    // A new connection of a stranger from 127.0.0.<host>: its number, 0 when refused (also when it came
    // on its word and then named a session of its own).
    quint64 connect(int host) {
        const int fd = nextFd++;
        const server::WaitingRoom::Admission a = room.admit(QStringLiteral("127.0.0.%1").arg(host), fd);
        if (a.id && a.onWord) {
            if (room.hello(a.id, QStringLiteral("stranger %1").arg(fd), server::WaitingRoom::Object::Query, QString()) != server::WaitingRoom::Hello::Refused) {
                fds.insert(a.id, fd);
                return a.id;
            }
            room.ended(a.id);
            return 0;
        }
        if (a.id) fds.insert(a.id, fd);
        return a.id;
    }
    // A connection of `object` from 127.0.0.<host> whose hello names `session` (`user` logged in on it,
    // if any): its number and what the room made of its hello; 0 when refused at its accept.
    std::pair<quint64, server::WaitingRoom::Hello> open(int host, const QString& session,
                                                        server::WaitingRoom::Object object = server::WaitingRoom::Object::Query,
                                                        const QString& user = QString()) {
        const int fd = nextFd++;
        const quint64 id = room.admit(QStringLiteral("127.0.0.%1").arg(host), fd).id;
        if (!id) return {0, server::WaitingRoom::Hello::Refused};
        fds.insert(id, fd);
        const server::WaitingRoom::Hello h = room.hello(id, session, object, user);
        if (h == server::WaitingRoom::Hello::Refused) end(id);
        return {id, h};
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
    QTemporaryDir settingsDir;
    LiveAppServer server;
    qint64 threadsAtStart = 0;

    // The second of the server log's last line (seconds since the epoch; 0 for an empty log).
    qint64 lastLogSecond() const {
        const QList<QByteArray> lines = server.stderrText().trimmed().split('\n');
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(lines.last().left(19)), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return t.isValid() ? t.toSecsSinceEpoch() : 0;
    }

private slots:
    void initTestCase() {
        // The client's remembered server certificates of this process alone: a port that a test server of
        // another build folder (another test identity) used before is no changed certificate here.
        QVERIFY(settingsDir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsDir.path()));
        // This process's own SQLite (the in-process store below) under a bound of 32 MiB; SQLite is not
        // initialised before.
        QVERIFY(server::installSqliteHeapLimit(qint64(32) << 20));
        // The room's budgets as they come (256 connections before log-in, 512 in all, 64 per address).
        QVERIFY2(server.start({QStringLiteral("--sqlite-heap"), QStringLiteral("48"), QStringLiteral("--throttle-ms"), QStringLiteral("1")}),
                 qPrintable(server.errorString()));
        threadsAtStart = processStatus(pid_t(server.pid()), "Threads:");
    }

    // Calls under a limit of their own (free SQL) stop an eighth short of the bound together; what runs
    // without one still finds memory then.
    void limitedCallsLeaveHeadroom() {
        std::vector<void*> taken;
        bool refused = false;
        TestThread limited([&] {
            const server::SqliteCallLimit limit(server::kFreeSqlHeapBytes);
            while (void* p = sqlite3_malloc(1 << 20)) taken.push_back(p);
            refused = limit.exceeded();
        });
        const QString limitedFailure = limited.join();
        const qint64 held = server::sqliteHeapInUse();
        void* unlimited = sqlite3_malloc(2 << 20);
        const bool served = unlimited != nullptr;
        sqlite3_free(unlimited);
        for (void* p : taken) sqlite3_free(p);
        QVERIFY2(limitedFailure.isEmpty(), qPrintable(limitedFailure));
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

    // The allocator's memory goes back on a thread of its own: while a trim takes its time (the hook
    // holds the next one, once done, until a connection is accepted, for at most ten seconds), a new
    // connection is accepted and logs in, and so ends the hold.
    void acceptingBesideATrim() {
        Client watch(server.port());
        watch.bind();
        auto trims = [&](int hold) {
            const VariantList r = call(watch.main, "TestHoldTrim", {Variant(int32_t(hold)), Variant(int32_t(0))});
            return std::pair<qint64, int>{qint64(r[0].toInt64()), r[1].toInt()};
        };
        const qint64 before = trims(1).first;
        {
            Client ended(server.port());
            ended.bind();
        }
        QDeadlineTimer deadline(30000);
        std::pair<qint64, int> now = trims(0);
        while (!(now.first > before && now.second == 1) && !deadline.hasExpired()) now = trims(0);
        QVERIFY2(now.first > before && now.second == 1, "no trim held after a connection ended");
        Client next(server.port());
        next.bind();
        while ((now = trims(0)).second == 1 && !deadline.hasExpired()) {
        }
        QCOMPARE(now.second, 0);  // 2: the trim held its ten seconds, no connection accepted meanwhile
    }

    // A thread that cannot be started (the system refuses the memory of its stack) refuses its
    // connection: the server stays up, says why in its log, and serves again once it can.
    void connectionWithoutAThread() {
        const pid_t pid = pid_t(server.pid());
        rlimit before{}, stack{};
        QCOMPARE(::prlimit(pid, RLIMIT_AS, nullptr, &before), 0);
        QCOMPARE(::prlimit(pid, RLIMIT_STACK, nullptr, &stack), 0);
        const qint64 stackBytes = stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur < (1 << 20) ? (2 << 20) : qint64(stack.rlim_cur);
        // The threads of the connections before this test have ended (their stacks unmapped, or kept
        // by the system's library for threads to come).
        QTRY_VERIFY_WITH_TIMEOUT(processStatus(pid, "Threads:") <= threadsAtStart + server::ReaderPool::kMaxReaders, 60000);
        // The log is quiet since the last second began (it keeps at most 50 lines of a second).
        QTRY_VERIFY_WITH_TIMEOUT(lastLogSecond() < QDateTime::currentDateTime().toSecsSinceEpoch(), 10000);
        // Each connection that is served stays open with its thread, so that no stack of an ended
        // thread is left to be used again; before each the server is left room for what a connection
        // allocates, less than one more thread's stack: within a few it must map a stack anew, and
        // cannot.
        std::vector<std::unique_ptr<Client>> held;
        int refused = 0;
        for (int i = 0; i < 40 && refused == 0; ++i) {
            rlimit tight = before;
            tight.rlim_cur = rlim_t(processStatus(pid, "VmSize:") * 1024 + stackBytes / 2);
            QCOMPARE(::prlimit(pid, RLIMIT_AS, &tight, nullptr), 0);
            auto c = std::make_unique<Client>(server.port());
            try {
                c->main.open();
                held.push_back(std::move(c));
            } catch (const std::exception&) {
                ++refused;
            }
        }
        QCOMPARE(::prlimit(pid, RLIMIT_AS, &before, nullptr), 0);
        QVERIFY(refused > 0);
        QVERIFY(server.running());
        QTRY_VERIFY_WITH_TIMEOUT(server.stderrText().contains("no thread could be started for it"), 10000);
        held.clear();
        QCOMPARE(logInAsTheClient(server.port(), QStringLiteral("demo"), kDemoPassword), QString());
    }

    // Floods of connections that never log in, each connection opened again as soon as the server
    // closes or refuses it, fill the room before log-in (256 connections; 512 in all, 64 per address)
    // over and over: every real client walks its whole road to a user's log-in all the same, its two
    // connections (query object, then main object on the same session) and its password checks
    // included. Silent connections past their hello from more addresses than the budget has places;
    // connections busy with calls that need no log-in; connections that sent the company password
    // (which every clerk knows) without waiting for the answer, their checks queued; a burst at once
    // from 8 addresses past the per-address limit, with the log-in right behind it.
    void logInThroughFloods_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("addresses");
        QTest::addColumn<int>("perAddress");
        QTest::addColumn<bool>("beyondTheRoom");  // the flood asks for more than the room lets in
        QTest::newRow("greeted, 300 addresses x 1") << int(Flood::Kind::Greeted) << 300 << 1 << false;
        QTest::newRow("greeted, 260 addresses x 1") << int(Flood::Kind::Greeted) << 260 << 1 << false;
        QTest::newRow("busy before log-in, 8 addresses x 64") << int(Flood::Kind::Busy) << 8 << 64 << true;
        QTest::newRow("company password, 8 addresses x 64") << int(Flood::Kind::Company) << 8 << 64 << true;
        QTest::newRow("silent at once, 8 addresses x 65") << int(Flood::Kind::Silent) << 8 << 65 << true;
        QTest::newRow("half-handshakes, 8 addresses x 64") << int(Flood::Kind::HalfHandshake) << 8 << 64 << true;
    }
    void logInThroughFloods() {
        QFETCH(int, kind);
        QFETCH(int, addresses);
        QFETCH(int, perAddress);
        QFETCH(bool, beyondTheRoom);
        Flood flood(server.port(), Flood::Kind(kind), addresses, perAddress, kDemoPassword);
        QStringList failed;
        for (int i = 0; i < 4; ++i)
            if (const QString why = logInAsTheClient(server.port(), QStringLiteral("demo"), kDemoPassword); !why.isEmpty())
                failed << QStringLiteral("log-in %1: %2").arg(i).arg(why);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
        if (beyondTheRoom) QTRY_VERIFY_WITH_TIMEOUT(flood.reopened() > 0, 60000);
    }

    // What a test thread throws comes back to its test function as a failure instead of ending the
    // program: join() answers it (joinAll for several), and one nobody took fails the function when the
    // thread goes.
    void aThrowingThreadFailsItsTest() {
        TestThread server([] { throw std::runtime_error("磁盘读写错误，操作未完成"); });
        QCOMPARE(server.join(), QStringLiteral("threw: 磁盘读写错误，操作未完成"));
        TestThread odd([] { throw 7; });
        QCOMPARE(odd.join(), QStringLiteral("threw an exception of an unknown type"));
        TestThread fine([] {});
        QCOMPARE(fine.join(), QString());
        // Several at once: each that threw is named by its place.
        std::vector<TestThread> several;
        several.emplace_back([] {});
        several.emplace_back([] { throw std::runtime_error("second"); });
        several.emplace_back([] {});
        QCOMPARE(joinAll(several), QStringList{QStringLiteral("thread 1 threw: second")});
        {
            QEXPECT_FAIL("", "a thread's failure nobody took fails the function", Continue);
            TestThread left([] { throw std::runtime_error("left"); });
        }
        // Had the failure not been reported, this check would pass against the expected failure above.
        QVERIFY(true);
    }

    // A server whose open-file limit is below what --max-connections (512) needs: 120 silent connections
    // of one address take no descriptor that its rules need. A real client's log-in gets in by the
    // room's rules (the address's share, the grace of 300 ms here), long before the silent ones' log-in
    // time-out (30 s here), both when the limit cannot be raised (the hard limit as low: the server
    // keeps as many connections as it holds) and when it can (the soft one low: raised to the hard one);
    // the server says the limits it keeps in its log at start.
    void aLowOpenFileLimitLeavesTheRoomToItsRules_data() {
        QTest::addColumn<int>("soft");
        QTest::addColumn<int>("hard");
        QTest::addColumn<QString>("said");
        QTest::newRow("hard limit 160") << 160 << 160 << QStringLiteral("open-file limit 160: 16 connections (8 before log-in, 8 per address, 4 per user)");
        QTest::newRow("soft limit 160, hard 4096") << 160 << 4096 << QStringLiteral("open-file limit 4096 (raised from 160): 512 connections");
    }
    void aLowOpenFileLimitLeavesTheRoomToItsRules() {
        QFETCH(int, soft);
        QFETCH(int, hard);
        QFETCH(QString, said);
        LiveAppServerOptions options;
        options.openFilesSoft = soft;
        options.openFilesHard = hard;
        LiveAppServer low(options);
        constexpr int kLoginTimeoutMs = 30000;
        QVERIFY2(low.start({QStringLiteral("--login-timeout"), QString::number(kLoginTimeoutMs), QStringLiteral("--speak-grace"), QStringLiteral("300")}),
                 qPrintable(low.errorString()));
        Flood flood(low.port(), Flood::Kind::Silent, 1, 120);
        QElapsedTimer took;
        took.start();
        const QString why = logInAsTheClient(low.port(), QStringLiteral("demo"), kDemoPassword);
        QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("%1; the server said:\n%2").arg(why, QString::fromUtf8(low.stderrText().right(3000)))));
        QVERIFY2(
            took.elapsed() < kLoginTimeoutMs / 2,
            qPrintable(QStringLiteral("the log-in took %1 ms; the server said:\n%2").arg(took.elapsed()).arg(QString::fromUtf8(low.stderrText().right(2000)))));
        QVERIFY2(low.stderrText().contains(said.toUtf8()), low.stderrText().left(2000).constData());
    }

    // The writer waits on nothing but writes: a password reset whose hash waits its turn behind a flood
    // of company password checks from 8 addresses holds no write of the account set. A colleague's save,
    // sent while the reset waits (each of the other addresses has a check before it), is answered before
    // the reset; the reset is stored after it.
    void aSaveBesideAPasswordReset() {
        Client admin(server.port());
        Client colleague(server.port());
        int clerk = 0;
        const QString bound = failureOf([&] {
            admin.bind();
            clerk = addUser(admin, "resetme", QStringLiteral("重置"));
            colleague.bind();
        });
        QVERIFY2(bound.isEmpty(), qPrintable(bound));
        QVERIFY(clerk > 1);
        Flood flood(server.port(), Flood::Kind::Checking, 8, 8, kDemoPassword);
        // The resets go from a thread of their own, on its own connection, one a round; each is sent
        // before the colleague's save.
        constexpr int kRounds = 3;
        std::atomic<int> sent{0}, answered{0};
        // The flood's answers when each reset was answered.
        std::array<std::atomic<int>, kRounds> floodAtReset{};
        std::atomic<int> go{0};
        QStringList resetFailures;
        // Waits (up to a minute) until `n` holds more than `was`.
        auto waitPast = [](const std::atomic<int>& n, int was) {
            const QDeadlineTimer deadline(60000);
            while (n.load() <= was && !deadline.hasExpired()) std::this_thread::yield();
            return n.load() > was;
        };
        TestThread resetter([&] {
            Client resetting(server.port());
            resetting.bind();
            for (int round = 0; round < kRounds; ++round) {
                if (!waitPast(go, round)) return;
                sent = round + 1;
                const VariantList r = call(resetting.main, "UDeltaData",
                                           {Variant(int32_t(clerk)), Variant(QStringLiteral("0123456789ABCDE%1").arg(round)), Variant(int32_t(1)),
                                            Variant(false), Variant(), Variant("UUSERUpdateNewPass")});
                if (!r[3].toBool()) resetFailures << r[4].toString();
                floodAtReset[size_t(round)] = flood.answers();
                answered = round + 1;
            }
        });
        QStringList waited;
        for (int round = 0; round < kRounds; ++round) {
            go = round + 1;
            if (!waitPast(sent, round)) break;
            // The reset is in the server, waiting for its hash's turn: two of the flood's checks have been
            // answered since it was sent, and the eight other addresses each have one before it.
            const int before = flood.answers();
            const QDeadlineTimer deadline(60000);
            while (flood.answers() < before + 2 && !deadline.hasExpired()) std::this_thread::yield();
            DeltaPacket unit;
            unit.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("UNIT"), FieldType::WideString, 50, false}};
            DeltaRow r;
            r.kind = ChangeKind::Insert;
            r.current = {Variant(), Variant(QStringLiteral("旁%1").arg(round))};
            unit.rows.push_back(r);
            VariantList saved;
            if (const QString why = failureOf([&] {
                    saved = call(colleague.main, "UDeltaData",
                                 {Variant(int32_t(1)), Variant("x"), Variant(unit), Variant(false), Variant(), Variant("UBSCEUpdateUnitType")});
                });
                !why.isEmpty()) {
                waited << QStringLiteral("round %1: the save raised: %2").arg(round).arg(why);
                break;
            }
            const bool beforeTheReset = answered.load() <= round;
            const int floodAtSave = flood.answers();
            if (!saved[3].toBool()) waited << QStringLiteral("round %1: the save failed: %2").arg(round).arg(saved[4].toString());
            if (!waitPast(answered, round)) break;
            // Answered while the reset still waited: more of the flood's checks were answered between the
            // two (a save that waited for the reset's hash shares its commit, and is answered with it).
            if (!beforeTheReset || floodAtReset[size_t(round)] - floodAtSave < 2)
                waited << QStringLiteral("round %1: the save was answered with the reset (%2 checks between)")
                              .arg(round)
                              .arg(floodAtReset[size_t(round)] - floodAtSave);
        }
        QVERIFY_THREAD(resetter);
        QCOMPARE(answered.load(), kRounds);
        QVERIFY2(resetFailures.isEmpty(), qPrintable(resetFailures.join(QLatin1Char('\n'))));
        QVERIFY2(waited.isEmpty(), qPrintable(waited.join(QLatin1Char('\n'))));
    }

    // The room's rules on a clock of the test's own: a new connection has its grace; then idle ones of
    // the address holding the most make room, the one idle the longest first; a lone connection of its
    // address, one whose call has come, one with bytes unread and one whose call began within the grace
    // are never closed; an address with fewer than eight connections before log-in comes in beyond the
    // budget.
    void roomRules() {
        Room r(100, 6, 2000);
        // 127.0.0.2 and a lone one of 127.0.0.3 fill the budget.
        std::vector<quint64> flood;
        for (int i = 0; i < 5; ++i) flood.push_back(r.connect(2));
        r.now += 10;
        const quint64 lone = r.connect(3);
        QVERIFY(lone && std::count(flood.begin(), flood.end(), 0) == 0);
        // All within their grace: a newcomer of an address holding none comes in beyond the budget, and
        // nothing is closed.
        const quint64 beyond = r.connect(4);
        QVERIFY(beyond);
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
        // A call that came whole, bytes unread, and a call begun within the grace keep theirs.
        QVERIFY(r.room.callBegins(flood[2]));
        QVERIFY(r.room.callArrived(flood[2]));
        r.unread.insert(r.fds.value(flood[3]));
        QVERIFY(r.room.callBegins(flood[4]));
        r.now += 1999;
        QVERIFY(r.connect(6));
        QVERIFY(r.closed(flood[0]));
        {
            // 127.0.0.2 holds 3 to 127.0.0.5's 1, but none of them may go: it comes in beyond the budget.
            const server::WaitingRoom::Admission probe = r.room.admit(QStringLiteral("127.0.0.5"), r.nextFd++);
            QVERIFY(probe.id && probe.beyondBudget && !probe.closed);
            r.room.ended(probe.id);
        }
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

    // All connections at the total: room is made the same way, but nothing comes in beyond it; when every
    // address holds one, the connection waiting the longest gives way to a newcomer of an address holding
    // none, never to one of an address holding some; a logged-in connection is never closed, and an
    // ended one gives its place back.
    void roomAtTheTotal() {
        Room r(4, 3, 0);
        const quint64 in = r.connect(2);
        r.room.loggedIn(in);
        const quint64 a = r.connect(3), b = r.connect(3), c = r.connect(4);
        QVERIFY(a && b && c);
        QCOMPARE(r.room.open(), 4);
        QVERIFY(r.connect(5));  // 127.0.0.3 holds two
        QVERIFY(r.closed(a));
        r.now += 10;
        const quint64 six = r.connect(6);  // every address holds one: the one waiting the longest goes
        QVERIFY(six);
        QVERIFY(r.closed(b));
        QVERIFY(!r.closed(c));
        r.reap();
        QCOMPARE(r.connect(6), quint64(0));  // 127.0.0.6 holds one: no room for another
        QVERIFY(!r.closed(in));
        r.end(in);
        QVERIFY(r.connect(6));  // beyond the budget of 3, within the total
        QCOMPARE(r.room.waiting(), 4);
        QVERIFY(!r.closed(six));
        QCOMPARE(r.room.open(), 4);
    }

    // A flood from four addresses that opens every closed or refused connection again at once, beside
    // real clients arriving one at a time from a fifth, while the clock runs through the floods'
    // graces: every real client comes in and stays until it logs in, a real client's coming closes at
    // most one flood connection and the flood's reopening none in a chain, and the room holds no more
    // than its budget and eight connections per address beyond it.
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
                QVERIFY(r.room.waiting() <= 24 + 5 * server::WaitingRoom::kTogether);
                QVERIFY(r.room.callBegins(real) && r.room.callArrived(real));
                r.room.loggedIn(real);
                r.end(real);
            }
            QVERIFY(refused > 0);
        }
    }

    // A session's connections are one party: the client's second connection (the main object, on the
    // session the query object was issued) joins it, also when it comes on its word because its address
    // holds eight connections before log-in; a later connection of the session to an object it holds
    // takes the earlier one's place; a stranger on its word is refused at its hello; a flood that
    // presents one session on many connections holds one connection of each object by it; a party closed
    // for room goes with all its connections; and when the user logs in the whole party leaves the room.
    void roomCountsSessions() {
        using Hello = server::WaitingRoom::Hello;
        using Object = server::WaitingRoom::Object;
        Room r(40, 6, 2000);
        std::vector<quint64> flood;
        for (int i = 0; i < 5; ++i) flood.push_back(r.connect(2));
        QVERIFY(r.connect(3));
        // 127.0.0.9 holds seven parties beyond the budget (all within their grace, none may go); the
        // client's query connection, the eighth, too; its main connection comes on its word and joins it.
        for (int i = 0; i < 7; ++i) QCOMPARE(r.open(9, QStringLiteral("other %1").arg(i)).second, Hello::OwnParty);
        const auto query = r.open(9, QStringLiteral("client"));
        QCOMPARE(query.second, Hello::OwnParty);
        const auto main = r.open(9, QStringLiteral("client"), Object::Main);
        QVERIFY(main.first);
        QCOMPARE(main.second, Hello::Joined);
        QCOMPARE(r.room.parties(), 6 + 8);
        QCOMPARE(r.room.waiting(), 6 + 9);
        // A stranger on its word (a new session) is refused at its hello.
        QCOMPARE(r.open(9, QStringLiteral("someone else")).second, Hello::Refused);
        QCOMPARE(r.room.waiting(), 6 + 9);
        // The session's later query connection takes the place of its first.
        const auto again = r.open(9, QStringLiteral("client"));
        QCOMPARE(again.second, Hello::Joined);
        QVERIFY(r.closed(query.first));
        QVERIFY(!r.room.spoke(query.first));
        QCOMPARE(r.room.ofSession(QStringLiteral("client")), 2);
        QCOMPARE(r.room.waiting(), 6 + 9);
        // At most four of an address on their word at a time: past their grace without a hello, the one
        // idle the longest gives way to the next of its address on its word.
        std::vector<server::WaitingRoom::Admission> word;
        std::vector<int> wordFds;
        for (int i = 0; i < server::WaitingRoom::kOnWordPerAddress; ++i) {
            wordFds.push_back(r.nextFd);
            word.push_back(r.room.admit(QStringLiteral("127.0.0.9"), r.nextFd++));
            QVERIFY(word.back().onWord);
        }
        QCOMPARE(r.room.admit(QStringLiteral("127.0.0.9"), r.nextFd++).id, quint64(0));
        r.now += 2000;
        for (quint64 id : flood) QVERIFY(r.room.callBegins(id) && r.room.callArrived(id));  // no party may go
        QVERIFY(r.room.spoke(word[0].id));
        const server::WaitingRoom::Admission next = r.room.admit(QStringLiteral("127.0.0.9"), r.nextFd++);
        QVERIFY(next.onWord && next.closed);
        QVERIFY(r.shut.contains(wordFds[1]));
        QVERIFY(!r.shut.contains(wordFds[0]));
        QVERIFY(!r.room.spoke(word[1].id));
        r.room.ended(next.id);
        for (const auto& w : word) r.room.ended(w.id);

        // A flood presents one session on many connections: each takes the place of the session's earlier
        // one of its object; the session holds two.
        Room f(40, 30, 2000);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(f.open(2, QStringLiteral("reused"), i % 2 ? Object::Main : Object::Query).second, i == 0 ? Hello::OwnParty : Hello::Joined);
        QCOMPARE(f.room.ofSession(QStringLiteral("reused")), 2);
        QCOMPARE(f.room.parties(), 1);
        QCOMPARE(f.room.waiting(), 2);
        // A party closed for room goes with all its connections: a newcomer of another address closes the
        // party of 127.0.0.2 idle the longest, the reused session's, both its connections at once; the
        // lone party of 127.0.0.3 stays.
        Room g(40, 4, 0);
        const auto reused = g.open(2, QStringLiteral("reused"));
        const auto reusedToo = g.open(2, QStringLiteral("reused"), Object::Main);
        QCOMPARE(reusedToo.second, Hello::Joined);
        const quint64 other = g.connect(2);
        const quint64 lone = g.connect(3);
        QVERIFY(other && lone);
        g.now += 10;
        QVERIFY(g.room.spoke(other) && g.room.spoke(lone));
        QVERIFY(g.connect(4));
        QVERIFY(g.closed(reused.first) && g.closed(reusedToo.first));
        QVERIFY(!g.closed(other) && !g.closed(lone));
        QVERIFY(!g.room.spoke(reused.first) && !g.room.spoke(reusedToo.first));
        QVERIFY(g.connect(5));
        QVERIFY(!g.closed(other) && !g.closed(lone));

        // The client's user logs in on its main connection: the whole party leaves; a later connection of
        // the session with its user in leaves at its hello, in the place of the session's one of its object.
        r.room.loggedIn(main.first);
        QCOMPARE(r.room.waiting(), 6 + 7);
        QCOMPARE(r.room.parties(), 6 + 7);
        QVERIFY(r.room.spoke(again.first));  // still open, only no longer before log-in
        QCOMPARE(r.open(9, QStringLiteral("client"), Object::Query, QStringLiteral("user")).second, Hello::LoggedIn);
        QVERIFY(r.closed(again.first));
        QCOMPARE(r.room.waiting(), 6 + 7);
    }

    // What one address holds before log-in, and what one user's sessions hold. The address's logged-in
    // clerks do not count; at its share a newcomer comes in on its word and, at its hello, takes the place
    // of its address's party idle the longest (a second and its grace at least) or is refused with the
    // reason. A user's sessions hold two connections each up to the user's share, at log-in and when a
    // session whose connections ended comes back. An address whose party was closed for room closes none
    // of another's within its grace. A refused connection leaves the room once, whoever tells it.
    void roomShares() {
        using Hello = server::WaitingRoom::Hello;
        using Object = server::WaitingRoom::Object;
        Room r(100, 50, 500, 4);
        for (int i = 0; i < 4; ++i) {
            const QString session = QStringLiteral("clerk %1").arg(i);
            QCOMPARE(r.open(2, session).second, Hello::OwnParty);
            const auto m = r.open(2, session, Object::Main);
            QCOMPARE(m.second, Hello::Joined);
            QVERIFY(r.room.logIn(session, QStringLiteral("user %1").arg(i), nullptr));
            r.room.loggedIn(m.first);
        }
        QCOMPARE(r.room.waiting(), 0);
        QCOMPARE(r.room.open(), 8);
        // A machine of the address holds its share and eight more (the colleagues' margin): a colleague
        // on its word is refused at its hello while the machine's connections are idle less than a second.
        std::vector<quint64> machine;
        for (int i = 0; i < 4 + server::WaitingRoom::kTogether; ++i) machine.push_back(r.connect(2));
        QVERIFY(std::count(machine.begin(), machine.end(), 0) == 0);
        QCOMPARE(r.connect(2), quint64(0));
        QString why;
        const server::WaitingRoom::Admission early = r.room.admit(QStringLiteral("127.0.0.2"), r.nextFd++);
        QVERIFY(early.id && early.onWord);
        r.now += 600;
        QCOMPARE(r.room.hello(early.id, QStringLiteral("colleague"), Object::Query, QString(), &why), Hello::Refused);
        QVERIFY2(why.contains(QStringLiteral("上限（4个）")), qPrintable(why));
        const int open = r.room.open();
        r.room.ended(early.id);
        r.room.ended(early.id);
        QCOMPARE(r.room.open(), open - 1);
        QCOMPARE(r.room.waiting(), 4 + server::WaitingRoom::kTogether);
        // Idle long enough, the machine's idlest gives way to the colleague, whose main connection joins.
        r.now += 400;
        QVERIFY(r.room.spoke(machine[0]));
        const auto colleague = r.open(2, QStringLiteral("colleague"));
        QCOMPARE(colleague.second, Hello::OwnParty);
        QVERIFY(r.closed(machine[1]));
        QVERIFY(!r.closed(machine[0]) && !r.closed(machine[2]));
        QCOMPARE(r.open(2, QStringLiteral("colleague"), Object::Main).second, Hello::Joined);
        QVERIFY(r.connect(3));  // another address is not held by it

        // A user's sessions: four of a share of eight connections.
        std::vector<quint64> shared;
        for (int i = 0; i < 4; ++i) {
            const auto s = r.open(5, QStringLiteral("s%1").arg(i), Object::Query, QStringLiteral("shared"));
            QCOMPARE(s.second, Hello::LoggedIn);
            shared.push_back(s.first);
        }
        QCOMPARE(r.open(5, QStringLiteral("s0"), Object::Main, QStringLiteral("shared")).second, Hello::LoggedIn);
        QCOMPARE(r.room.ofSession(QStringLiteral("s0")), 2);
        QCOMPARE(r.open(5, QStringLiteral("s4")).second, Hello::OwnParty);
        why.clear();
        QVERIFY(!r.room.logIn(QStringLiteral("s4"), QStringLiteral("shared"), &why));
        QVERIFY2(why.contains(QStringLiteral("上限（8个）")), qPrintable(why));
        QVERIFY(r.room.logIn(QStringLiteral("s4"), QStringLiteral("another"), nullptr));
        r.end(shared[3]);
        QVERIFY(r.room.logIn(QStringLiteral("s5"), QStringLiteral("shared"), nullptr));  // no connection yet: nothing held
        QCOMPARE(r.open(5, QStringLiteral("s3"), Object::Query, QStringLiteral("shared")).second, Hello::LoggedIn);
        QCOMPARE(r.open(5, QStringLiteral("s6"), Object::Query, QStringLiteral("shared")).second, Hello::Refused);

        // At the total every address holds one: the connection waiting the longest gives way to a newcomer
        // of an address holding none; the address it was of closes none of another's within its grace.
        Room t(3, 2, 500);
        const quint64 x = t.connect(2);
        t.now += 10;
        const quint64 y = t.connect(3);
        const quint64 z = t.connect(4);
        QVERIFY(x && y && z);
        t.now += 500;
        QVERIFY(t.connect(5));
        QVERIFY(t.closed(x) && !t.closed(y) && !t.closed(z));
        t.reap();
        QCOMPARE(t.connect(2), quint64(0));
        t.now += 500;
        QVERIFY(t.connect(2));
        QVERIFY(t.closed(y));
    }
};

QTEST_MAIN(ResourcesTest)
#include "test_resources.moc"
