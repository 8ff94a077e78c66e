// The server facing an attacker who holds the company password or a user's log-in: free SQL stays
// inside its policy, parsing is bounded, sessions are the server's, password guessing is throttled,
// connections that do not log in are closed, and the log cannot be forged or flooded.
#include "LiveAppServer.h"
#include "ServerSession.h"
#include "TestThread.h"

#include "Wire.h"
#include "net/Server.h"
#include "sql/Dialect.h"
#include "store/Packet.h"
#include "store/Passwords.h"
#include "store/Store.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include "TestTls.h"

#include <sodium.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using namespace belq;
using namespace belq::test;

namespace {

const QString kDb = QStringLiteral("Quorvel_demo");
const QString kDemoPassword = qEnvironmentVariable("BELQ_DEMO_PASSWORD", QStringLiteral("demo"));

// QuerySQL or ExecSQL on the query connection; false with the server's text.
bool freeSql(Client& c, bool query, const QString& sql, QString* error = nullptr, DataPacket* out = nullptr) {
    VariantList a{Variant(kDb), Variant(sql), Variant(), Variant(false)};
    c.query.call(QString::fromLatin1(query ? "QuerySQL" : "ExecSQL"), a);
    if (error) *error = a[2].toString();
    if (out && a[3].toBool() && a[2].packet()) *out = *a[2].packet();
    return a[3].toBool();
}

bool companyLogin(Client& c, const QString& code, const QString& password) {
    const VariantList r = call(c.main, "QDataByStr",
                               {Variant(int32_t(0)), Variant(code), Variant(VariantList{Variant(password)}), Variant("QSYSTGetPassByCode"), Variant(false)});
    return r[4].toBool() && r[2].toBool();
}

// QUSERGetAdminPass: (flag, answer text or match).
VariantList adminCheck(Client& c, const QString& digest) {
    return call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(0)), Variant(digest), Variant("QUSERGetAdminPass"), Variant(false)});
}

// A raw socket that sent a hello naming `session`; the server's first answer in `answer`.
std::unique_ptr<QSslSocket> rawHello(int port, const QString& session, wire::Message* answer) {
    auto s = std::make_unique<QSslSocket>();
    if (!connectEncrypted(*s, port)) {
        answer->kind = wire::MessageKind::Call;  // no answer
        return s;
    }
    s->write(wire::frameMessage(wire::Message::hello(QString::fromLatin1(kMain), QString::fromLatin1(kMainGuid), session)));
    s->waitForBytesWritten(2000);
    wire::FrameBuffer fb;
    QByteArray payload;
    QString err;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (fb.take(&payload, &err) == wire::FrameBuffer::Result::Frame) {
            wire::decodeMessage(payload, answer, &err);
            return s;
        }
        if (!s->waitForReadyRead(200) && s->state() != QAbstractSocket::ConnectedState) break;
        fb.append(s->readAll());
    }
    answer->kind = wire::MessageKind::Call;  // no answer
    return s;
}

// Waits (blocking on the socket, no sleep) until the server closes it; false after `ms`.
bool closedByServer(QTcpSocket& s, int ms) {
    QDeadlineTimer deadline(ms);
    while (s.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        s.waitForReadyRead(100);
        s.readAll();
    }
    return s.state() != QAbstractSocket::ConnectedState;
}

// A free-SQL case of a data table: its tag, the statement and whether it is sent as a query.
struct SqlCase {
    const char* tag;
    const char* sql;
    bool query;
};
void addSqlCases(std::initializer_list<SqlCase> rows) {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("query");
    for (const SqlCase& r : rows) QTest::newRow(r.tag) << QString::fromUtf8(r.sql) << r.query;
}

}  // namespace

class HostileTest : public QObject {
    Q_OBJECT
    LiveAppServer server;

private slots:
    void initTestCase() {
        // A database file left by a creation that a crash interrupted, under its temporary name.
        QDir().mkpath(server.dataDir() + QStringLiteral("/creating"));
        QFile crashed(server.dataDir() + QStringLiteral("/creating/Quorvel_crashed.db"));
        QVERIFY(crashed.open(QIODevice::WriteOnly));
        crashed.close();
        QVERIFY2(server.start({QStringLiteral("--login-timeout"), QStringLiteral("1500"), QStringLiteral("--idle-timeout"), QStringLiteral("3000"),
                               QStringLiteral("--max-per-address"), QStringLiteral("24"), QStringLiteral("--frame-budget"), QStringLiteral("16"),
                               QStringLiteral("--throttle-ms"), QStringLiteral("1")}),
                 qPrintable(server.errorString()));
        QVERIFY(!QFile::exists(crashed.fileName()));
        QVERIFY(server.stderrText().contains("Quorvel_crashed"));
    }

    // Hostile texts through every door of free SQL: refused with a text, never a dead server.
    void boundedParsing_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("8000 nested parentheses") << QStringLiteral("select ") + QString(8000, u'(') + QStringLiteral("1") + QString(8000, u')');
        QString cases = QStringLiteral("select ");
        for (int i = 0; i < 3000; ++i) cases += QStringLiteral("case when 1=1 then ");
        cases += QStringLiteral("1");
        for (int i = 0; i < 3000; ++i) cases += QStringLiteral(" end");
        QTest::newRow("3000 nested CASE") << cases;
        QTest::newRow("text over the size limit") << QStringLiteral("select '") + QString(belq::sql::kMaxBatchChars, u'x') + QStringLiteral("'");
        QStringList terms(6000, QStringLiteral("USRCOD"));
        QTest::newRow("6000 mixed additions") << QStringLiteral("select ") + terms.join(u'+') + QStringLiteral(" from STM_USR");
    }
    void boundedParsing() {
        QFETCH(QString, sql);
        Client c(server.port());
        c.bind();
        QString err;
        QVERIFY(!freeSql(c, true, sql, &err));
        QVERIFY(!err.isEmpty());
        QVERIFY(!freeSql(c, false, sql, &err));
        const VariantList a = getDataBySqlStr(c.main, QStringLiteral("STM_USR"), sql, QString(), QString(), 1, 0);
        QVERIFY(!a[8].toBool());
        QVERIFY(server.running());
        QVERIFY(freeSql(c, true, QStringLiteral("select count(*) from STM_USR")));
    }

    // Nesting that is legal stays legal, and many CASE blocks in a row cost linear time.
    void boundedParsingKeepsLegalText() {
        const auto ok = belq::sql::translate(QStringLiteral("select ") + QString(100, u'(') + QStringLiteral("1") + QString(100, u')'));
        QVERIFY2(ok.error.isEmpty(), qPrintable(ok.error));
        QString flat = QStringLiteral("select 0");
        for (int i = 0; i < 5000; ++i) flat += QStringLiteral(", case when x = %1 then 1 else 0 end").arg(i);
        flat += QStringLiteral(" from T");
        const auto t = belq::sql::translate(flat);
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QCOMPARE(t.statements.size(), 1);
    }

    // Every user, the super user too, stays inside the policy: no schema change, no pragma, no internal
    // or dangerous function, no write outside the tables the client composes writes for.
    void policyRefuses_data() {
        addSqlCases({
            {"schema: computed column over PWD", "ALTER TABLE STM_USR ADD ZZ AS (PWD)", false},
            {"schema: new table", "create table Leak (p varchar(64))", false},
            {"schema: drop", "drop table Report", false},
            {"schema: index", "create index IX_x on Report (ID)", false},
            {"internal function", "select tsql_set_default('STM_USR', 'PWD', '''x''')", true},
            {"rights of one's own", "insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (14, 2, 257)", false},
            {"administrator's password", "update STM_USR set PWD = '' where IDX = 1", false},
            {"users", "delete from STM_USR where IDX > 1", false},
            {"groups", "insert into STM_USRGROUP (GRPNAM) values ('x')", false},
            {"price visibility", "update STM_USRPRICE set SALEPRICE = 1", false},
            {"bills", "update DEIM_SALEBILLMTB set AUDIT = 0", false},
            {"huge allocation", "select zeroblob(900000000)", true},
            {"random bytes", "select randomblob(1000000)", true},
            {"tokenizer address", "select fts3_tokenizer('simple')", true},
            {"table-valued pragma", "select * from pragma_database_list", true},
            {"pragma in a join", "select s.name from STM_USR u, pragma_table_info('STM_USR') s", true},
            {"engine version", "select sqlite_version()", true},
            {"copy into a table of one's own", "select PWD into PwdCopy from STM_USR", false},
        });
    }
    void policyRefuses() {
        QFETCH(QString, sql);
        QFETCH(bool, query);
        Client c(server.port());
        c.bind();
        QString err;
        DataPacket p;
        const QString state = QStringLiteral(
            "select (select count(*) from STM_OPRATORPURVIEW), (select count(*) from STM_USR), "
            "(select count(*) from sqlite_master)");
        QVERIFY(freeSql(c, true, state, &err, &p));
        auto counts = [](const DataPacket& d) { return QList<int>{d.rows.at(0)[0].toInt(), d.rows.at(0)[1].toInt(), d.rows.at(0)[2].toInt()}; };
        const QList<int> before = counts(p);
        QVERIFY2(!freeSql(c, query, sql, &err), qPrintable(sql));
        QVERIFY(!err.isEmpty());
        // Nothing changed: the schema, the users and the rights are as they were, the data folder is not disclosed.
        QVERIFY(freeSql(c, true, state, &err, &p));
        QCOMPARE(counts(p), before);
        QVERIFY(freeSql(c, true, QStringLiteral("select count(*) from sqlite_master where name in ('Leak', 'PwdCopy', 'IX_x') or sql like '%ZZ%'"), &err, &p));
        QCOMPARE(p.rows[0][0].toInt(), 0);
        QVERIFY(!err.contains(server.dataDir()));
    }

    // The SQL the client composes still runs: the platform's queries and writes, the category tree's
    // counter, the alert check and the print layouts.
    void clientSqlStillRuns_data() {
        addSqlCases({
            {"alert days", "select daycount from BEIM_ALARMCOMPUTE where ALARMCOMPUTE='开机提醒'", true},
            {"alert rows",
             "select b.IDX from deim_stockordermtb a inner join deim_stockordersub b on a.IDX=b.MAINTABLEIDX "
             "where a.AUDIT=1 and a.ishongchong=0 and b.leavenumbill>0 and datediff(day,getdate(),a.BILLDATE)<=3",
             true},
            {"unit pick list", "SELECT B.Unit,A.UnitRate FROM BEIM_GOODSUB A  INNER JOIN BEIM_UNIT B ON A.UNITIDX=B.IDX  WHERE A.MAINTABLEIDX = 1", true},
            {"partner unused", "SELECT IDX FROM DEIM_STOCKORDERMTB    where PRIVIDERIDX = 5 union SELECT IDX FROM DEIM_SALEBILLMTB      where TRADEUNITIDX = 5",
             true},
            {"dialect functions",
             "select isnull(null, 1), convert(varchar(10), getdate(), 21), left('abc', 2), len('ab'), "
             "charindex('b', 'abc'), upper('a') + lower('B'), round(1.005, 2), substring('abc', 2, 1)",
             true},
            {"print layouts", "SELECT ID,ReportName,isDefault,isBasic,MaxRow,FillSpace FROM Report WHERE GroupID = 1", true},
            {"layout rename", "UPDATE Report SET ReportName ='x' WHERE ID = -1", false},
            {"layout default", " UPDATE Report SET isDefault = 0 WHERE GroupID = (SELECT GroupID FROM Report WHERE ID = -1)", false},
            {"grid columns", "UPDATE STM_GRIDECONFIG SET ISVISIBLE=1 WHERE XIANSHINAME LIKE 'zz%' ", false},
            {"batch column switch", "UPDATE GridItem SET Visible=1 WHERE ItemName = 'zz' ", false},
            {"category rename", "UPDATE BEIM_GOODSORT SET SortName='x' WHERE IDX=-1", false},
            {"picker customisation", "delete from UserCustom where IDX = -1", false},
        });
    }
    void clientSqlStillRuns() {
        QFETCH(QString, sql);
        QFETCH(bool, query);
        Client c(server.port());
        c.bind();
        QString err;
        QVERIFY2(freeSql(c, query, sql, &err), qPrintable(err));
        // The category counter of the tree goes through GetDataBySqlStr.
        const VariantList a = getDataBySqlStr(c.main, QStringLiteral(" BEIM_GOODSORT "),
                                              QStringLiteral(" max(cast(substring(SortCode,len(SortCode)-3+1,len(SortCode)) as int))+1 idx "),
                                              QStringLiteral("  "), QStringLiteral(" where PareantIDX = 0"), 1, -1);
        QVERIFY2(a[8].toBool(), qPrintable(a[6].toString()));
    }

    // The session id is the server's: a hello with an id of the client's choosing is refused; one
    // without gets 128 random bits, which the second connection presents to share the session.
    void sessionsAreIssued() {
        wire::Message answer;
        for (const QString& chosen : {QStringLiteral("1"), QStringLiteral("00000000000000000000000000000000"), QString(64, u'a')}) {
            auto s = rawHello(server.port(), chosen, &answer);
            QVERIFY(s);
            QCOMPARE(answer.kind, wire::MessageKind::Exception);
            QCOMPARE(answer.text, QString::fromLatin1(wire::kUnknownSession));
        }
        auto first = rawHello(server.port(), QString(), &answer);
        QCOMPARE(answer.kind, wire::MessageKind::Reply);
        QCOMPARE(answer.args.size(), size_t(1));
        const QString id = answer.args[0].toString();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch());
        auto second = rawHello(server.port(), id, &answer);
        QCOMPARE(answer.kind, wire::MessageKind::Reply);
        auto other = rawHello(server.port(), QString(), &answer);
        QVERIFY(answer.args.at(0).toString() != id);
    }

    // A connection must log its company in soon after its hello; until then frames stay small; one
    // address holds a limited number of connections and a limited share of the frame budget, so that
    // logged-in clients keep working.
    void connectionLimits() {
        wire::Message answer;
        // Silent after a good hello: closed after the log-in time.
        auto silent = rawHello(server.port(), QString(), &answer);
        QCOMPARE(answer.kind, wire::MessageKind::Reply);
        QVERIFY(closedByServer(*silent, 15000));
        // A large frame before the log-in: closed at its header.
        auto early = rawHello(server.port(), QString(), &answer);
        early->write(QByteArray::fromHex("00100000") + QByteArray(1000, 'x'));
        QVERIFY(closedByServer(*early, 15000));

        // A logged-in client may send large frames, but not more than its address's share of the budget
        // (a quarter of 16 MiB here); another client's ordinary calls go on meanwhile.
        Client c(server.port());
        QVERIFY(companyLogin(c, QStringLiteral("demo"), kDemoPassword));
        QSslSocket big;
        QVERIFY(connectEncrypted(big, server.port()));
        big.write(wire::frameMessage(wire::Message::hello(QString::fromLatin1(kMain), QString::fromLatin1(kMainGuid), c.main.sessionId())));
        big.write(QByteArray::fromHex("00500000") + QByteArray(1 << 20, 'x'));
        big.waitForBytesWritten(5000);
        Client d(server.port());
        d.bind();
        QVERIFY(freeSql(d, true, QStringLiteral("select 1")));
        QVERIFY(closedByServer(big, 15000));

        // The per-address cap: at most 24 connections before log-in from 127.0.0.1, and eight more at
        // their hello (colleagues of a machine that holds the share); the next is told why.
        const qsizetype held = server.descriptors().size();
        std::vector<std::unique_ptr<QTcpSocket>> many;
        int refused = 0;
        for (int i = 0; i < 40 && refused == 0; ++i) {
            auto s = rawHello(server.port(), QString(), &answer);
            if (answer.kind != wire::MessageKind::Reply) ++refused;
            many.push_back(std::move(s));
        }
        QCOMPARE(refused, 1);
        QVERIFY2(answer.text.contains(QStringLiteral("上限（24个）")), qPrintable(answer.text));
        QVERIFY(many.size() <= 24 + 8 + 1);
        // Once they are closed and the server has let them go (it holds no more descriptors than before
        // them), the address connects again.
        many.clear();
        QTRY_VERIFY2_WITH_TIMEOUT(server.descriptors().size() <= held, server.stderrText().right(3000).constData(), 30000);
        auto again = rawHello(server.port(), QString(), &answer);
        QCOMPARE(answer.kind, wire::MessageKind::Reply);
    }

    // A session without a call for the idle time loses its connections; the client reconnects into the
    // same log-in with its issued id.
    void idleConnectionsClose() {
        Client c(server.port());
        QVERIFY(companyLogin(c, QStringLiteral("demo"), kDemoPassword));
        wire::Message answer;
        auto raw = rawHello(server.port(), c.main.sessionId(), &answer);
        QCOMPARE(answer.kind, wire::MessageKind::Reply);
        QVERIFY(closedByServer(*raw, 20000));
        // The session's other connection goes the same way; the client then reconnects by itself.
        QTRY_VERIFY_WITH_TIMEOUT(c.main.closedByPeer(), 20000);
        const VariantList r =
            call(c.main, "QDataByInt", {Variant(int32_t(0)), Variant(int32_t(1)), Variant(int32_t(1)), Variant("QUSERGetAct"), Variant(false)});
        QVERIFY2(r[4].toBool(), qPrintable(r[2].toString()));
        QVERIFY(r[2].packet());
    }

    // Manual backups: a logged-in user with the right (no count refuses one);
    // bill numbers and stored rows only with dates of 1900 to 9999.
    void backupsAndDates() {
        Client anonymous(server.port());
        QVERIFY(companyLogin(anonymous, QStringLiteral("demo"), kDemoPassword));
        auto backup = [](Client& c, const QString& name) {
            return call(c.main, "UDeltaData",
                        {Variant(int32_t(1)), Variant("admin"), Variant(name), Variant(false), Variant(), Variant("UUSERUpdateBackUp")})[3]
                .toBool();
        };
        QVERIFY(!backup(anonymous, QStringLiteral("b0")));  // the company password alone is not enough
        Client c(server.port());
        c.bind();
        QVERIFY(backup(c, QStringLiteral("b1")));
        QVERIFY(backup(c, QStringLiteral("b2")));
        QVERIFY(backup(c, QStringLiteral("b3")));

        for (const Variant& day : {Variant(QDateTime(QDate(1899, 12, 31), QTime())), Variant(1.0e11), Variant(-1.0e11)}) {
            const VariantList r =
                call(c.main, "QTwoDataByIntAndDate",
                     {Variant(int32_t(14)), Variant(int32_t(1)), day, Variant(0.0), Variant(), Variant(), Variant("QSYSTGetCodeByDJAndDate"), Variant(false)});
            QVERIFY(!r[7].toBool());
        }  // Rows: no date of another era is stored, whatever command carries it.
        sqlite3* mem = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &mem), SQLITE_OK);
        {
            server::Stmt st(mem, QStringLiteral("SELECT ?1"));
            for (const DateTimeValue& far : {DateTimeValue{qint64(9.2e18)}, DateTimeValue{qint64(-9.2e18)}, DateTimeValue::fromDate(QDate(10000, 1, 1)),
                                             DateTimeValue::fromDate(QDate(1899, 12, 30))}) {
                QVERIFY_THROWS_EXCEPTION(server::DbError, server::bindVariant(st.get(), 1, Variant(far)));
            }
            server::bindVariant(st.get(), 1, Variant(DateTimeValue::fromDate(QDate(2024, 3, 5))));
            QVERIFY(st.step());
            QCOMPARE(st.text(0), QStringLiteral("2024-03-05"));
        }
        sqlite3_close(mem);
    }

    // Names go into the log escaped: a line break in a method name forges no line.
    void logLinesCannotBeForged() {
        Client c(server.port());
        VariantList a;
        // Lines beyond the rate limit of a second are dropped: call until the line is in.
        QByteArray log;
        QDeadlineTimer deadline(10000);
        while (!log.contains("Nope\\x0a2030-01-01") && !deadline.hasExpired()) {
            QVERIFY_THROWS_EXCEPTION(ServerError, c.main.call(QStringLiteral("Nope\n2030-01-01 00:00:00 forged admin log-in"), a));
            log = server.stderrText();
        }
        QVERIFY(log.contains("Nope\\x0a2030-01-01"));
        for (const QByteArray& line : log.split('\n')) QVERIFY(!line.startsWith("2030-01-01 00:00:00 forged"));
    }

    // Password guessing is throttled and logged without the guess; the eighth wrong administrator
    // password locks the check, the right one then too. The hash of a password is not a password.
    void passwordGuessingThrottled() {
        Client c(server.port());
        QVERIFY(companyLogin(c, QStringLiteral("demo"), kDemoPassword));
        for (int i = 0; i < 8; ++i) {
            const VariantList r = adminCheck(c, QStringLiteral("GUESS%1").arg(i, 11, 10, QLatin1Char('0')));
            QVERIFY(r[4].toBool());
            QVERIFY(!r[2].toBool());
        }
        VariantList r = adminCheck(c, QString());  // the right digest (no password), but locked
        QVERIFY(!r[4].toBool());
        QVERIFY(r[2].toString().contains(QStringLiteral("锁定")));
        const QByteArray log = server.stderrText();
        QVERIFY(log.contains("administrator password check failed"));
        QVERIFY(!log.contains("GUESS"));

        // Company passwords: the same for an unknown account, counted like a real one.
        for (int i = 0; i < 8; ++i) QVERIFY(!companyLogin(c, QStringLiteral("nobody"), QStringLiteral("guess")));
        const VariantList locked =
            call(c.main, "QDataByStr",
                 {Variant(int32_t(0)), Variant("nobody"), Variant(VariantList{Variant("guess")}), Variant("QSYSTGetPassByCode"), Variant(false)});
        QVERIFY(!locked[4].toBool());

        // What is stored is a salted hash; sending it back as the digest logs nobody in.
        const QString hash = server::hashUserDigest(QStringLiteral("3CD24FB0D6963F7D"), QString());
        QVERIFY(hash.startsWith(QLatin1String("$argon2")));
        QVERIFY(hash != server::hashUserDigest(QStringLiteral("3CD24FB0D6963F7D"), QString()));
        QVERIFY(server::verifyUserDigest(hash, QStringLiteral("3CD24FB0D6963F7D"), QString()));
        QVERIFY(!server::verifyUserDigest(hash, hash, QString()));
        QVERIFY(!server::verifyUserDigest(QStringLiteral("3CD24FB0D6963F7D"), QStringLiteral("3CD24FB0D6963F7D"), QString()));
        QVERIFY(server::verifyUserDigest(QString(), QString(), QString()));
        QVERIFY(!server::verifyUserDigest(QString(), QStringLiteral("3CD24FB0D6963F7D"), QString()));
        // Stored hashes of other strengths and of the other variant are checked with their own
        // parameters; one whose parts were changed matches nothing.
        char other[crypto_pwhash_STRBYTES];
        QCOMPARE(crypto_pwhash_str(other, "pw", 2, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
        QVERIFY(server::verifySecret(QString::fromLatin1(other), QStringLiteral("pw"), QString()));
        QVERIFY(!server::verifySecret(QString::fromLatin1(other), QStringLiteral("pW"), QString()));
        QCOMPARE(crypto_pwhash_argon2i_str(other, "pw", 2, crypto_pwhash_argon2i_OPSLIMIT_MIN, crypto_pwhash_argon2i_MEMLIMIT_MIN), 0);
        QVERIFY(server::verifySecret(QString::fromLatin1(other), QStringLiteral("pw"), QString()));
        QVERIFY(!server::verifySecret(QString::fromLatin1(other), QStringLiteral("p"), QString()));
        for (const char* from : {"$v=19$", ",p=1$"}) {
            QString changed = hash;
            changed.replace(QLatin1String(from), QLatin1String(from[1] == 'v' ? "$v=16$" : ",p=2$"));
            QVERIFY(!server::verifySecret(changed, QStringLiteral("3CD24FB0D6963F7D"), QString()));
        }
    }

    // One address has at most its bound of checks waiting: the next is answered at once as busy, while
    // another address still queues and the server's own hashes are never refused; a check whose caller
    // has gone leaves the queue, and the turns go on to those that stayed.
    void hashTurnsBoundedAndLeaving() {
        server::TurnsByAddress turns(1, 2);
        std::atomic<bool> callerGone{false};
        std::atomic<int> leftAs{-1}, served{0};
        std::vector<TestThread> threads;
        // Held after the threads are made, so that a check that returns gives the turn back before the
        // threads are joined.
        auto held = std::make_unique<server::TurnsByAddress::Turn>(turns.take(QStringLiteral("10.0.0.9")));
        threads.emplace_back([&] {
            try {
                const auto turn = turns.take(QStringLiteral("10.0.0.1"), [&] { return callerGone.load(); });
                leftAs = 99;
            } catch (const server::HashNotRun& e) {
                leftAs = int(e.why());
            }
        });
        QTRY_COMPARE(turns.waiting(), 1);
        auto stay = [&](const QString& address) {
            threads.emplace_back([&, address] {
                const auto turn = turns.take(address, [] { return false; });
                ++served;
            });
        };
        stay(QStringLiteral("10.0.0.1"));
        QTRY_COMPARE(turns.waiting(), 2);
        bool busy = false;
        try {
            const auto turn = turns.take(QStringLiteral("10.0.0.1"));
        } catch (const server::HashNotRun& e) {
            busy = e.why() == server::HashNotRun::Why::Busy && e.text().contains(QStringLiteral("服务器忙"));
        }
        QVERIFY(busy);
        stay(QStringLiteral("10.0.0.2"));
        stay(QString());
        stay(QString());
        stay(QString());
        QTRY_COMPARE(turns.waiting(), 6);
        callerGone = true;
        QTRY_COMPARE(leftAs.load(), int(server::HashNotRun::Why::Gone));
        QCOMPARE(turns.waiting(), 5);
        held.reset();
        QVERIFY_THREADS(threads);
        QCOMPARE(served.load(), 5);
        QCOMPARE(turns.waiting(), 0);
    }

    // The memory-hard hashes queue: however many checks arrive at once, only a few run together.
    void hashesQueue() {
        const QString hash = server::hashSecret(QStringLiteral("pw"), QString());
        std::atomic<int> matched{0};
        std::vector<TestThread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] { matched += server::verifySecret(hash, QStringLiteral("pw"), QStringLiteral("10.0.0.%1").arg(i % 3)) ? 1 : 0; });
        QVERIFY_THREADS(threads);
        QCOMPARE(matched.load(), 8);
        QVERIFY(server::peakConcurrentHashes() <= server::kConcurrentHashes);
    }

    // Waiting checks are taken in turn across addresses: one machine that logs the company in again and
    // again on many connections (each check queued anew behind its own) holds one turn of each round,
    // and checks from two other addresses that came after all of its have the next turns.
    void hashTurnsGoRoundTheAddresses() {
        for (int places : {1, 2}) {
            server::TurnsByAddress turns(places);
            std::vector<std::unique_ptr<server::TurnsByAddress::Turn>> held;
            for (int i = 0; i < places; ++i) held.push_back(std::make_unique<server::TurnsByAddress::Turn>(turns.take(QStringLiteral("10.0.0.9"))));
            std::mutex m;
            QStringList order;
            std::atomic<int> inside{0}, most{0};
            bool late = false;  // a taker that did not queue within its deadline
            auto queueOne = [&](const QString& address, int times) {
                const int before = turns.waiting();
                TestThread t([&, address, times] {
                    for (int i = 0; i < times; ++i) {
                        const auto turn = turns.take(address);
                        const int now = ++inside;
                        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
                        }
                        {
                            const std::lock_guard<std::mutex> g(m);
                            order << address;
                        }
                        --inside;
                    }
                });
                // The next one queues only once this one waits, so that the queue's order is known (for at
                // most a minute: a taker that never queues fails the test once the turns are given back).
                const QDeadlineTimer deadline(60000);
                while (turns.waiting() == before && !deadline.hasExpired()) std::this_thread::yield();
                late = late || turns.waiting() == before;
                return t;
            };
            std::vector<TestThread> threads;
            for (int i = 0; i < 8; ++i) threads.push_back(queueOne(QStringLiteral("10.0.0.1"), 4));
            threads.push_back(queueOne(QStringLiteral("10.0.0.2"), 1));
            for (int i = 0; i < 2; ++i) threads.push_back(queueOne(QStringLiteral("10.0.0.3"), 1));
            held.clear();
            QVERIFY_THREADS(threads);
            QVERIFY2(!late, "a taker did not queue within a minute");
            QCOMPARE(order.size(), 35);
            QVERIFY(most.load() <= places);
            QCOMPARE(turns.peak(), places);
            QCOMPARE(turns.waiting(), 0);
            // The round, one turn at a time: 10.0.0.1, 10.0.0.2, 10.0.0.3, then 10.0.0.1 and 10.0.0.3 in
            // turn. (With two places, a turn handed out may note itself after later ones: only the bound.)
            if (places == 1)
                QCOMPARE(order.mid(0, 5), (QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3"),
                                                       QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.3")}));
        }
    }

    // The log file: a flood within one second is cut and counted; the file is rotated by size.
    void logRateAndRotation() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("server.log"));
        QVERIFY(server::setLogFile(path, 4096));
        for (int i = 0; i < 2000; ++i) server::logLine(QStringLiteral("flood line %1 ").arg(i) + QString(60, u'x'));
        server::logLine(QStringLiteral("after"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const qint64 total = f.size() + QFileInfo(path + QStringLiteral(".1")).size() + QFileInfo(path + QStringLiteral(".2")).size() +
                             QFileInfo(path + QStringLiteral(".3")).size();
        QVERIFY(total < 4 * 4096 + 1024);
        QVERIFY(QFile::exists(path + QStringLiteral(".1")));
        QVERIFY(f.size() <= 4096 + 256);
    }
};

QTEST_GUILESS_MAIN(HostileTest)
#include "test_hostile.moc"
