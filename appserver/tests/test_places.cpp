// The places are shared: an office of a hundred clerks behind one address logs in and works, one
// machine holding its address's share before log-in keeps no colleague out, a session holds one
// connection of each server object and a user's sessions a bounded share, floods of strangers keep no
// real client from its log-in (two connections from each of 256 addresses; clerks of one office logging
// in at once beside 300 other addresses; a client restarted beside its old connections; a client that
// retries at once after its session was unknown), a connection that has not logged a user in gives up
// its place in time and the clerk who left the log-in window open still logs in, and a refused
// connection is told why. Every real log-in walks the client's own road (ClientRoad.h).
#include "ClientRoad.h"
#include "Flood.h"
#include "LiveAppServer.h"
#include "RawSession.h"
#include "ServerSession.h"
#include "TestThread.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace belq;
using namespace belq::test;

namespace {

const QString kDemoPassword = qEnvironmentVariable("BELQ_DEMO_PASSWORD", QStringLiteral("demo"));
const QString kDemo = QStringLiteral("demo");
// The connections of one user's sessions together, on this file's server: eight sessions.
constexpr int kPerUser = 16;
// What a connection has from its hello until a user is logged in on its session, on this file's server.
constexpr int kLoginMs = 5000;

// `n` clients walking the road at once (each on a thread of its own), as `user(i)`: the reasons of those
// that did not get in.
template <typename User>
QStringList logInAtOnce(int port, int n, User user) {
    std::vector<QString> why(static_cast<size_t>(n));
    std::vector<TestThread> threads;
    for (int i = 0; i < n; ++i) threads.emplace_back([&, i] { why[size_t(i)] = logInAsTheClient(port, kDemo, kDemoPassword, user(i)); });
    for (int i = 0; i < n; ++i)
        if (const QString threw = threads[size_t(i)].join(); !threw.isEmpty()) why[size_t(i)] = QStringLiteral("its thread ") + threw;
    QStringList failed;
    for (int i = 0; i < n; ++i)
        if (!why[size_t(i)].isEmpty()) failed << QStringLiteral("clerk %1: %2").arg(i).arg(why[size_t(i)]);
    return failed;
}

QStringList logInOneByOne(int port, int n) {
    QStringList failed;
    for (int i = 0; i < n; ++i)
        if (const QString why = logInAsTheClient(port, kDemo, kDemoPassword); !why.isEmpty()) failed << QStringLiteral("log-in %1: %2").arg(i).arg(why);
    return failed;
}

// A call of the main object and one of the query object, as a logged-in clerk works: empty when both
// were answered.
QString work(Client& c, int user) {
    try {
        VariantList r = call(c.main, "QDataByInt", {Variant(int32_t(0)), Variant(int32_t(1)), Variant(int32_t(1)), Variant("QUSERGetAct"), Variant(false)});
        if (!r[4].toBool()) return QStringLiteral("main: ") + r[2].toString();
        r = call(c.query, "GetLimitPrice", {Variant(int32_t(1)), Variant(kDemoDatabase), Variant(int32_t(user)), Variant(), Variant(), Variant(false)});
        if (!r[5].toBool()) return QStringLiteral("query: ") + r[3].toString();
        return QString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// Whether the server has closed the socket (what came is read, so that the close is seen).
bool closedByServer(QSslSocket& s) {
    s.waitForReadyRead(0);
    s.readAll();
    return s.state() != QAbstractSocket::ConnectedState;
}

}  // namespace

class PlacesTest : public QObject {
    Q_OBJECT
    QTemporaryDir settingsDir;
    LiveAppServer server;

private slots:
    void initTestCase() {
        QVERIFY(settingsDir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsDir.path()));
        // The room as it comes (512 connections, 256 before log-in, 64 of an address before log-in); a
        // user's share and the time to log in made small.
        QVERIFY2(server.start({QStringLiteral("--max-per-user"), QString::number(kPerUser), QStringLiteral("--login-timeout"), QString::number(kLoginMs),
                               QStringLiteral("--throttle-ms"), QStringLiteral("1")}),
                 qPrintable(server.errorString()));
    }

    // A hundred clerks behind one address, each his own user, log in and stay: all of them work, two
    // connections each, though their address holds at most 64 connections before log-in. Four walk the
    // client's whole road at once; the others log in through the test's hook (no password to hash).
    void officeOfAHundred() {
        const std::vector<int> users = clerks(100);
        QCOMPARE(int(users.size()), 100);
        std::vector<std::unique_ptr<Client>> office;
        for (int i = 0; i < 100; ++i) office.push_back(std::make_unique<Client>(server.port()));
        std::vector<QString> why(100);
        {
            std::vector<TestThread> threads;
            for (int i = 0; i < 4; ++i)
                threads.emplace_back([&, i] { why[size_t(i)] = logInAsTheClient(*office[size_t(i)], kDemo, kDemoPassword, users[size_t(i)]); });
            for (int i = 0; i < 4; ++i)
                if (const QString threw = threads[size_t(i)].join(); !threw.isEmpty()) why[size_t(i)] = QStringLiteral("its thread ") + threw;
        }
        // Eight threads, each an eighth of the office; what they threw, for the failures.
        const auto eachClerk = [&](int from, auto step) {
            std::vector<TestThread> threads;
            for (int t = 0; t < 8; ++t)
                threads.emplace_back([&, t] {
                    for (int i = from + t; i < 100; i += 8) step(i);
                });
            return joinAll(threads);
        };
        QStringList failed = eachClerk(4, [&](int i) {
            try {
                office[size_t(i)]->bind(users[size_t(i)]);
                office[size_t(i)]->query.open();
            } catch (const std::exception& e) {
                why[size_t(i)] = QString::fromUtf8(e.what());
            }
        });
        for (int i = 0; i < 100; ++i)
            if (!why[size_t(i)].isEmpty()) failed << QStringLiteral("clerk %1: %2").arg(i).arg(why[size_t(i)]);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
        failed << eachClerk(0, [&](int i) { why[size_t(i)] = work(*office[size_t(i)], users[size_t(i)]); });
        for (int i = 0; i < 100; ++i)
            if (!why[size_t(i)].isEmpty()) failed << QStringLiteral("clerk %1 at work: %2").arg(i).arg(why[size_t(i)]);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
        // The office leaves; the server, which gives back the memory of two hundred ended connections,
        // answers a new client again before the next test begins.
        office.clear();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                Client next(server.port());
                next.main.setTimeoutMs(2000);
                try {
                    next.bind();
                    return true;
                } catch (const RemoteException&) {
                    return false;
                }
            }(),
            60000);
    }

    // One machine of an office holds its address's share before log-in (64 connections that said hello
    // and nothing more, each opened again once closed): a colleague at the same address logs in all the
    // same, again and again.
    void colleagueOfAFullMachine() {
        Flood machine(server.port(), Flood::Kind::Greeted, 1, 64, QString(), 1);
        const QStringList failed = logInOneByOne(server.port(), 3);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
    }

    // A logged-in session presented on 256 connections from 8 addresses: each takes the place of the one
    // before it, the session holds one connection of the object, and real clients log in beside it.
    void oneSessionOnManyConnections() {
        Client owner(server.port());
        owner.bind();
        const QString session = owner.main.sessionId();
        std::vector<std::unique_ptr<RawSession>> held;
        for (int a = 0; a < 8; ++a)
            for (int i = 0; i < 32; ++i) {
                auto r = std::make_unique<RawSession>();
                QVERIFY(r->s.bind(QHostAddress(quint32(INADDR_LOOPBACK + 2 + a)), 0));
                if (r->open(server.port(), session)) held.push_back(std::move(r));
            }
        QVERIFY(!held.empty());
        // All but the last were closed by the server.
        QDeadlineTimer deadline(20000);
        int open = 0;
        do {
            open = 0;
            for (auto& r : held) open += closedByServer(r->s) ? 0 : 1;
        } while (open > 1 && !deadline.hasExpired());
        QCOMPARE(open, 1);
        QVERIFY(!closedByServer(held.back()->s));
        const QStringList failed = logInOneByOne(server.port(), 3);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
        // The session's owner reconnects into his place (the last of the many gives it up).
        owner.main.close();
        QVERIFY(companyOf(owner) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(closedByServer(held.back()->s), 10000);
    }

    // One user's sessions hold eight sessions' connections at most: a ninth log-in of the user is refused
    // with the reason; once one of the eight has gone, it gets in.
    void oneUsersShare() {
        Client admin(server.port());
        admin.bind();
        int user = queryScalar(admin, QStringLiteral("select IDX from STM_USR where USRCOD = 'shared'")).toInt();
        if (user <= 0) user = addUser(admin, "shared", QStringLiteral("shared"));
        QVERIFY(user > 0);
        std::vector<std::unique_ptr<Client>> in;
        for (int i = 0; i < kPerUser / 2; ++i) {
            in.push_back(std::make_unique<Client>(server.port()));
            in.back()->bind(user);
            in.back()->query.open();
        }
        Client fifth(server.port());
        const QString why = logInAsTheClient(fifth, kDemo, kDemoPassword, user);
        QVERIFY2(why.startsWith(QStringLiteral("the user's password: refused")), qPrintable(why));
        try {
            bindSession(fifth.main, 1, 1, user);
            QFAIL("a ninth session of the user got in");
        } catch (const RemoteException& e) {
            QVERIFY2(e.text().contains(QStringLiteral("该用户同时登录的连接已达上限（16个）")), qPrintable(e.text()));
        }
        in.pop_back();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                try {
                    bindSession(fifth.main, 1, 1, user);
                    return true;
                } catch (const RemoteException&) {
                    return false;
                }
            }(),
            10000);
        QCOMPARE(work(fifth, user), QString());
    }

    // Floods of strangers that never log in, each connection opened again as soon as the server closes
    // or refuses it: real clients walk their whole road beside them.
    // - two silent connections from each of 256 addresses: every place of the server;
    // - one connection past its hello from each of 300 addresses (the budget before log-in and more),
    //   while two, then four, clerks of one office address log in at once;
    // - the same, while a client restarted after its machine lost power logs in beside its old
    //   connections, still open after the company's log-in;
    // - the same, while clients present a session the server does not know (as after the server
    //   restarted) and start a new one at once.
    void throughFloods_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("addresses");
        QTest::addColumn<int>("perAddress");
        QTest::newRow("256 addresses x 2 silent") << "one by one" << int(Flood::Kind::Silent) << 256 << 2;
        QTest::newRow("two and four clerks at once, 300 addresses") << "office" << int(Flood::Kind::Greeted) << 300 << 1;
        QTest::newRow("restarted beside its old connections, 300 addresses") << "restarted" << int(Flood::Kind::Greeted) << 300 << 1;
        QTest::newRow("unknown session, 300 addresses") << "unknown session" << int(Flood::Kind::Greeted) << 300 << 1;
    }
    void throughFloods() {
        QFETCH(QString, road);
        QFETCH(int, kind);
        QFETCH(int, addresses);
        QFETCH(int, perAddress);
        std::unique_ptr<Client> old;
        if (road == QLatin1String("restarted")) {
            // The old client's two connections, after the company's log-in, stay open and silent.
            old = std::make_unique<Client>(server.port());
            old->query.open();
            QVERIFY(companyOf(*old) > 0);
        }
        Flood flood(server.port(), Flood::Kind(kind), addresses, perAddress, kDemoPassword);
        QStringList failed;
        if (road == QLatin1String("office")) {
            const std::vector<int> users = clerks(4);
            QCOMPARE(int(users.size()), 4);
            for (int n : {2, 4}) failed << logInAtOnce(server.port(), n, [&](int i) { return users[size_t(i)]; });
        } else if (road == QLatin1String("unknown session")) {
            for (int i = 0; i < 8; ++i) {
                Client c(server.port(), QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('e')));
                if (const QString why = logInAsTheClient(c, kDemo, kDemoPassword); !why.isEmpty()) failed << QStringLiteral("log-in %1: %2").arg(i).arg(why);
            }
        } else {
            if (kind == int(Flood::Kind::Silent)) {
                // Every place is taken and no connection may go in its first two seconds: the first client
                // is told so until the flood's connections are past them.
                QString why;
                for (QDeadlineTimer deadline(15000); !(why = logInAsTheClient(server.port(), kDemo, kDemoPassword)).isEmpty() && !deadline.hasExpired();)
                    QVERIFY2(why.contains(QStringLiteral("服务器连接已满")), qPrintable(why));
                QVERIFY2(why.isEmpty(), qPrintable(why));
            }
            failed = logInOneByOne(server.port(), 3);
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
    }

    // A clerk leaves the log-in window open after the company's log-in: his connections give up their
    // places within the time to log in, and when he types his password the client reconnects into his
    // session, whose company is still logged in, and he gets in.
    void logInWindowLeftOpen() {
        Client c(server.port());
        c.query.open();
        QVERIFY(companyOf(c) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(c.main.closedByPeer() && c.query.closedByPeer(), 4 * kLoginMs);
        const QString session = c.main.sessionId();
        const VariantList r = call(c.main, "QDataByIntAndStr",
                                   {Variant(int32_t(1)), Variant(int32_t(1)), Variant(QString()), Variant(), Variant("QUSERCheckLogin"), Variant(false)});
        QVERIFY2(r[5].toBool(), qPrintable(r[3].toString()));
        QCOMPARE(c.main.sessionId(), session);
        QCOMPARE(work(c, 1), QString());
    }

private:
    // The users clerk0 .. clerk(n - 1) of the demo account set, made where missing: their keys.
    std::vector<int> clerks(int n) {
        Client admin(server.port());
        admin.bind();
        const auto known = [&] {
            QHash<QString, int> byCode;
            for (const VariantList& row : queryRows(admin, QStringLiteral("select USRCOD, IDX from STM_USR where USRCOD like 'clerk%'")).rows)
                byCode.insert(row[0].toString(), row[1].toInt());
            return byCode;
        };
        QHash<QString, int> byCode = known();
        for (int i = 0; i < n; ++i) {
            const QByteArray code = QByteArrayLiteral("clerk") + QByteArray::number(i);
            if (!byCode.contains(QString::fromLatin1(code))) addUser(admin, code.constData(), QString::fromLatin1(code));
        }
        byCode = known();
        std::vector<int> users;
        for (int i = 0; i < n; ++i)
            if (const int idx = byCode.value(QStringLiteral("clerk%1").arg(i)); idx > 0) users.push_back(idx);
        return users;
    }

    // The company's log-in on the client's main connection, as the client's window makes it: the
    // company's key when its password was taken, else 0.
    static int companyOf(Client& c) {
        try {
            auto lookUp = [&](const Variant& data) {
                return call(c.main, "QDataByStr", {Variant(int32_t(0)), Variant(kDemo), data, Variant("QSYSTGetPassByCode"), Variant(false)});
            };
            const int corp = lookUp(Variant("IDX"))[2].toInt();
            const VariantList r = lookUp(Variant(VariantList{Variant(kDemoPassword)}));
            return r[4].toBool() && r[2] == Variant(true) ? corp : 0;
        } catch (const std::exception&) {
            return 0;
        }
    }
};

QTEST_GUILESS_MAIN(PlacesTest)
#include "test_places.moc"
