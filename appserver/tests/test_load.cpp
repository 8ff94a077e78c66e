// Load spread over many addresses: silent connections that never log in cannot keep a client from its
// log-in (an idle one of the address holding the most gives way) nor disturb sessions that logged in; free-SQL answers draw on
// one memory budget of the whole server and give it back once sent; failed passwords lock the address
// that sends them, never the rightful user elsewhere.
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "core/Throttle.h"
#include "net/Server.h"
#include "store/Packet.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace belq;
using namespace belq::test;

namespace {

const QString kDb = QStringLiteral("Quorvel_demo");
const QString kDemoPassword = qEnvironmentVariable("BELQ_DEMO_PASSWORD", QStringLiteral("demo"));

bool companyLogin(Client& c, const QString& code, const QString& password) {
    const VariantList r = call(c.main, "QDataByStr",
                               {Variant(int32_t(0)), Variant(code), Variant(VariantList{Variant(password)}), Variant("QSYSTGetPassByCode"), Variant(false)});
    return r[4].toBool() && r[2].toBool();
}

// QuerySQL on the query connection; false with the server's text.
bool querySql(Client& c, const QString& sql, QString* error, int* rows = nullptr) {
    VariantList a{Variant(kDb), Variant(sql), Variant(), Variant(false)};
    c.query.call(QStringLiteral("QuerySQL"), a);
    *error = a[2].toString();
    if (rows && a[2].packet()) *rows = int(a[2].packet()->rows.size());
    return a[3].toBool();
}

// A generated answer of `n` rows of two numbers (cross joins of the ten digits).
// n rows of two numbers, and of a text of `textWidth` characters when it is not 0.
QString rowsQuery(int n, int textWidth = 0) {
    const QString digits = QStringLiteral(
        "(SELECT 0 AS x UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL "
        "SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9)");
    QStringList from, terms;
    for (int level = 0, scale = 1; scale < n; ++level, scale *= 10) {
        from << digits + QStringLiteral(" d%1").arg(level);
        terms << QStringLiteral("d%1.x * %2").arg(level).arg(scale);
    }
    const QString value = terms.join(QStringLiteral(" + "));
    const QString text = textWidth > 0
                             ? QStringLiteral(", printf('") + QLatin1Char('%') + QStringLiteral("0%1d', ").arg(textWidth) + value + QStringLiteral(") AS z")
                             : QString();
    return QStringLiteral("SELECT %1 AS x, (%1) * 2 AS y%4 FROM %2 WHERE %1 < %3").arg(value, from.join(QStringLiteral(", "))).arg(n).arg(text);
}

}  // namespace

class LoadTest : public QObject {
    Q_OBJECT
    LiveAppServer server;

private slots:
    void initTestCase() {
        QVERIFY2(server.start({QStringLiteral("--max-connections"), QStringLiteral("40"), QStringLiteral("--max-before-login"), QStringLiteral("20"),
                               QStringLiteral("--max-per-address"), QStringLiteral("8"), QStringLiteral("--answer-budget"), QStringLiteral("8"),
                               QStringLiteral("--speak-grace"), QStringLiteral("0")}),
                 qPrintable(server.errorString()));
    }

    // Eight silent connections from each of five addresses (each at its share before log-in, forty in
    // all; the server lets them make room from their first moment here): the addresses holding the most
    // give way to the others until each holds five, a client still logs in, and a session that logged in
    // before keeps working.
    void silentConnectionsGiveWay() {
        // A session whose user logged in before (the company's log-in alone would still wait in the room).
        Client before(server.port());
        QVERIFY(companyLogin(before, QStringLiteral("demo"), kDemoPassword));
        before.bind();
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int a = 2; a <= 6; ++a)
            for (int i = 0; i < 8; ++i) {
                auto s = std::make_unique<QTcpSocket>();
                QVERIFY(s->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(a)), 0));
                s->connectToHost(QStringLiteral("127.0.0.1"), quint16(server.port()));
                QVERIFY(s->waitForConnected(5000));
                silent.push_back(std::move(s));
            }
        Client late(server.port());
        QVERIFY(companyLogin(late, QStringLiteral("demo"), kDemoPassword));
        late.bind();
        QString error;
        QVERIFY2(querySql(late, QStringLiteral("select 1"), &error), qPrintable(error));
        QVERIFY(companyLogin(before, QStringLiteral("demo"), kDemoPassword));
        // The addresses gave way to each other until the four first held five each (the budget of
        // twenty): three of each of them, twelve; none could go for the last address's last three, which
        // came in beyond the budget (an address holding fewer than eight connections before log-in does),
        // and two of it gave way to the late client's two connections: fourteen.
        int closed = 0;
        QDeadlineTimer deadline(10000);
        while (closed < 14 && !deadline.hasExpired()) {
            closed = 0;
            for (auto& s : silent) {
                if (s->state() == QAbstractSocket::ConnectedState) s->waitForReadyRead(5);
                closed += s->state() == QAbstractSocket::ConnectedState ? 0 : 1;
            }
        }
        QVERIFY2(closed == 14, qPrintable(QString::number(closed)));
        QVERIFY(server.stderrText().contains("to make room"));
    }

    // An answer beyond the server's budget stops growing and is refused as too large; answers within
    // it, one after another, are served again and again: each gives its memory back once sent.
    void answersShareOneBudget() {
        Client c(server.port());
        c.bind();
        QString error;
        int rows = 0;
        // Answers are held in their wire form: some 33 MB for the large one, 3 MB for each small one.
        QVERIFY(!querySql(c, rowsQuery(300000, 100), &error));
        QVERIFY2(error.contains(QStringLiteral("查询结果过大")), qPrintable(error));
        for (int i = 0; i < 6; ++i) {
            QVERIFY2(querySql(c, rowsQuery(30000, 100), &error, &rows), qPrintable(error));
            QCOMPARE(rows, 30000);
        }
    }

    // The budget is shared: what one answer still holds is missing to the next, until it is given back.
    void budgetHeldUntilReleased() {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        server::setAnswerBudget(qint64(4) << 20);
        auto answer = [&] {
            server::Stmt st(db, rowsQuery(20000));
            return server::stepToPacket(st.get(), true);
        };
        QCOMPARE(int(answer().rows.size()), 20000);
        QVERIFY(server::answerMemoryInUse() > 0);
        QVERIFY_THROWS_EXCEPTION(server::DbError, (answer(), answer()));
        server::releaseAnswerMemory();
        QCOMPARE(server::answerMemoryInUse(), qint64(0));
        QCOMPARE(int(answer().rows.size()), 20000);
        server::releaseAnswerMemory();
        sqlite3_close(db);
    }

    // Eight wrong passwords of a user from one address lock that user there; the same user from
    // another address still logs in with the right one.
    void guessesLockOnlyTheirAddress() {
        QTemporaryDir dir;
        server::ServerOptions o;
        o.dataDir = dir.path();
        o.throttleBaseMs = 0;
        server::ServerContext ctx(o);
        const QString user = QStringLiteral("user:Quorvel_demo:1");
        for (int i = 0; i < server::LoginThrottle::kLockAfter; ++i)
            QCOMPARE(server::throttledCheck(ctx, QStringLiteral("127.0.0.9"), user, QStringLiteral("test"), [] { return false; }),
                     server::CheckResult::Mismatch);
        QCOMPARE(server::throttledCheck(ctx, QStringLiteral("127.0.0.9"), user, QStringLiteral("test"), [] { return true; }), server::CheckResult::Locked);
        QCOMPARE(server::throttledCheck(ctx, QStringLiteral("127.0.0.10"), user, QStringLiteral("test"), [] { return true; }), server::CheckResult::Match);
        // Many users guessed from one address lock the address.
        for (int i = 0; i < 4 * server::LoginThrottle::kLockAfter; ++i)
            server::throttledCheck(ctx, QStringLiteral("127.0.0.11"), QStringLiteral("user:Quorvel_demo:%1").arg(100 + i), QStringLiteral("test"),
                                   [] { return false; });
        QCOMPARE(server::throttledCheck(ctx, QStringLiteral("127.0.0.11"), QStringLiteral("user:Quorvel_demo:2"), QStringLiteral("test"), [] { return true; }),
                 server::CheckResult::Locked);
    }
};

QTEST_GUILESS_MAIN(LoadTest)
#include "test_load.moc"
