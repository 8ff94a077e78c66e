// One user cannot take the server from the others: a call that runs into the memory bound leaves its
// connection usable and holding no read, a connection whose rollback the engine refuses is closed
// rather than kept inside its transaction, and a flood of half-finished handshakes does not close a
// client in the middle of its log-in.
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "store/SqliteHeap.h"
#include "store/Store.h"
#include "store/WriteQueue.h"

#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <thread>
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

// `count` connections from 127.0.0.1 that connect and send nothing, each opened again as soon as the
// server closes it, until the flood ends.
class HalfHandshakes {
public:
    HalfHandshakes(int port, int count) {
        std::atomic<int> opened{0};
        thread_ = std::thread([this, port, count, &opened] {
            std::vector<int> fds;
            for (int i = 0; i < count; ++i) fds.push_back(connectTo(port));
            opened = 1;
            opened.notify_one();
            std::vector<pollfd> p(fds.size());
            char buf[4096];
            while (!stop_.load()) {
                for (size_t i = 0; i < fds.size(); ++i) p[i] = pollfd{fds[i], POLLIN, 0};
                if (::poll(p.data(), p.size(), 20) <= 0) continue;
                for (size_t i = 0; i < fds.size(); ++i) {
                    if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)) || ::recv(fds[i], buf, sizeof buf, 0) > 0) continue;
                    ::close(fds[i]);
                    fds[i] = connectTo(port);
                    ++reopened_;
                }
            }
            for (int fd : fds) ::close(fd);
        });
        opened.wait(0);
    }
    ~HalfHandshakes() {
        stop_ = true;
        thread_.join();
    }
    int reopened() const { return reopened_.load(); }

private:
    static int connectTo(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        return fd;
    }
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
    std::thread thread_;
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
                               QStringLiteral("--max-connections"), QStringLiteral("48"), QStringLiteral("--throttle-ms"), QStringLiteral("1")}),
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

    // Connections that never finish their handshake, reopened as soon as they are closed, fill the
    // room before log-in (24 here) over and over: every real log-in goes through all the same, the
    // password check included.
    void logInThroughAFlood() {
        HalfHandshakes flood(server.port(), 24);
        int through = 0;
        for (int i = 0; i < 6; ++i) {
            Client c(server.port());
            try {
                if (companyLogin(c)) ++through;
            } catch (const std::exception& e) {
                qWarning("log-in %d: %s", i, e.what());
            }
        }
        QCOMPARE(through, 6);
        QVERIFY(flood.reopened() > 0);
    }
};

QTEST_MAIN(ResourcesTest)
#include "test_resources.moc"
