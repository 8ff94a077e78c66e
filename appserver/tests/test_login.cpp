// The log-in road against a live server: company, account set and user, each with a wrong password; a
// password check the server has no memory for, which is none;
// the start-up check; account-set creation from the initial script with its name checks and its
// atomicity; deletion with the administrator check and the automatic backup.
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "core/Throttle.h"
#include "store/Passwords.h"
#include "store/SqlText.h"
#include "store/Store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

using namespace belq;
using namespace belq::test;

namespace {

const QString kDemoPassword = QStringLiteral("demo-pw ");  // a trailing blank belongs to the password

// QSYSTGetPassByCode through QDataByStr(account set, code, data, command, flag).
VariantList companyLookup(Client& c, const QString& code, const Variant& data) {
    return call(c.main, "QDataByStr", {Variant(int32_t(0)), Variant(code), data, Variant("QSYSTGetPassByCode"), Variant(false)});
}
bool companyLogin(Client& c, const QString& code, const QString& password) {
    const VariantList r = companyLookup(c, code, Variant(VariantList{Variant(password)}));
    return r[4].toBool() && r[2] == Variant(true);
}
// QUSERGetAct through QDataByInt(account set, edition, data, command, flag).
VariantList getAct(Client& c, const Variant& data) {
    return call(c.main, "QDataByInt", {Variant(int32_t(0)), Variant(int32_t(1)), data, Variant("QUSERGetAct"), Variant(false)});
}
// QUSERCheckLogin through QDataByIntAndStr(account set, user, digest, packet, command, flag).
VariantList userLogin(Client& c, int account, int user, const QString& digest) {
    return call(c.main, "QDataByIntAndStr",
                {Variant(int32_t(account)), Variant(int32_t(user)), Variant(digest), Variant(), Variant("QUSERCheckLogin"), Variant(false)});
}
// UDeltaData(account set, user name, delta, flag, parameter, command): flag and error text.
std::pair<bool, QString> udelta(Client& c, const char* command, int account, const Variant& delta, const QString& user = QStringLiteral("admin"),
                                const Variant& param = Variant()) {
    const VariantList r = call(c.main, "UDeltaData", {Variant(int32_t(account)), Variant(user), delta, Variant(false), param, Variant(command)});
    return {r[3].toBool(), r[4].toString()};
}
bool execSql(Client& c, const QString& db, const QString& sql, QString* error = nullptr) {
    const VariantList r = call(c.query, "ExecSQL", {Variant(db), Variant(sql), Variant(), Variant(false)});
    if (error) *error = r[2].toString();
    return r[3].toBool();
}
bool querySql(Client& c, const QString& db, const QString& sql, DataPacket* out = nullptr) {
    const VariantList r = call(c.query, "QuerySQL", {Variant(db), Variant(sql), Variant(), Variant(false)});
    if (out && r[2].packet()) *out = *r[2].packet();
    return r[3].toBool();
}
QStringList accountNames(Client& c) {
    const VariantList r = getAct(c, Variant(int32_t(1)));
    QStringList names;
    if (const DataPacket* p = r[2].packet())
        for (const auto& row : p->rows) names << row[size_t(p->fieldIndex(QStringLiteral("DATABASENAME")))].toString();
    return names;
}
int accountIdx(Client& c, const QString& db) {
    const VariantList r = getAct(c, Variant(int32_t(1)));
    if (const DataPacket* p = r[2].packet())
        for (const auto& row : p->rows)
            if (row[size_t(p->fieldIndex(QStringLiteral("DATABASENAME")))].toString() == db) return row[0].toInt();
    return 0;
}

// The address space a process holds now (VmSize), in bytes.
qint64 vmSize(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

QString initialScript() {
    QFile f(QCoreApplication::applicationDirPath() + QStringLiteral("/InitAccount.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class LoginTest : public QObject {
    Q_OBJECT
    QTemporaryDir settingsDir;
    LiveAppServer server;

    QString dbFile(const QString& db) const { return server.dataDir() + QLatin1Char('/') + db + QStringLiteral(".db"); }
    // The company an account set belongs to, from the system database.
    int accountCompany(int account) const {
        sqlite3* sys = server::Store(server.dataDir()).open(QStringLiteral("MySystem"));
        int company = 0;
        {
            server::Stmt st(sys, QStringLiteral("SELECT CORPIDX FROM DEIM_SYSACT WHERE IDX = ?1"));
            st.bind(1, int64_t(account));
            if (st.step()) company = int(st.int64(0));
        }
        sqlite3_close(sys);
        return company;
    }

    // Creates a database, runs the script on it and registers it; the step that fails answers its text.
    QString createAccount(Client& c, const QString& db, const QString& name) {
        auto [ok, err] = udelta(c, "UACNTCREATEDATABASE", 0, Variant(db));
        if (!ok) return QStringLiteral("create: ") + err;
        for (const QString& batch : server::splitGo(initialScript()))
            if (!execSql(c, db, batch, &err)) return QStringLiteral("script: ") + err;
        const VariantList r = call(c.main, "UTwoDeltaData",
                                   {Variant(int32_t(2024)), Variant(int32_t(1)), Variant("admin"), Variant(db), Variant(name), Variant(true), Variant("1BELQ"),
                                    Variant("UACNTADDACCOUNT")});
        return r[5].toBool() ? QString() : QStringLiteral("add: ") + r[6].toString();
    }

private slots:
    void initTestCase() {
        // The client's remembered server certificates of this process alone: a port that a test server of
        // another build folder (another test identity) used before is no changed certificate here.
        QVERIFY(settingsDir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsDir.path()));
        QVERIFY(!initialScript().isEmpty());
        QVERIFY2(server.start({QStringLiteral("--demo-password"), kDemoPassword}), "AppServer did not start");
    }

    // The right company password, checked while the server cannot have the memory of the hash (its
    // address space held below what the hash maps), is no wrong password: the client is told the
    // server lacks memory, nothing is counted (more such answers than lock an account after wrong ones),
    // and the log says why; with memory again the same password logs the company in at once. (First of
    // the file: no connection's thread is still ending and giving its stack back meanwhile.)
    void checkWithoutMemory() {
        Client c(server.port());
        c.query.open();
        QCOMPARE(companyLookup(c, QStringLiteral("demo"), Variant("IDX"))[2].toInt(), 1);
        const pid_t pid = pid_t(server.pid());
        rlimit before{};
        QCOMPARE(::prlimit(pid, RLIMIT_AS, nullptr, &before), 0);
        QStringList answers;
        for (int i = 0; i < server::LoginThrottle::kLockAfter + 2; ++i) {
            // Room for what a call allocates, well short of the hash's 64 MiB.
            rlimit tight = before;
            tight.rlim_cur = rlim_t(vmSize(pid) + (24 << 20));
            QCOMPARE(::prlimit(pid, RLIMIT_AS, &tight, nullptr), 0);
            try {
                const VariantList r = companyLookup(c, QStringLiteral("demo"), Variant(VariantList{Variant(kDemoPassword)}));
                answers << QStringLiteral("answered %1 %2").arg(r[4].toBool()).arg(r[2].toString());
            } catch (const ServerError& e) {
                answers << e.text();
            }
        }
        QCOMPARE(::prlimit(pid, RLIMIT_AS, &before, nullptr), 0);
        for (const QString& a : std::as_const(answers)) QCOMPARE(a, QStringLiteral("服务器内存不足，暂时无法验证密码，请稍后再试！"));
        QVERIFY(companyLogin(c, QStringLiteral("demo"), kDemoPassword));
        QVERIFY(server.stderrText().contains("company log-in not made for company:DEMO from 127.0.0.1: the system refused the memory of the password hash"));
        QVERIFY(!server.stderrText().contains("company log-in failed"));
    }

    void startUpCheck() {
        Client c(server.port());
        const struct {
            Variant data;
            int answer;
        } cases[] = {
            {Variant("111,1"), 3}, {Variant("111,4"), 3}, {Variant("111,5"), 0}, {Variant("110,1"), 0}, {Variant("111,"), 0}, {Variant("x"), 0},
        };
        for (const auto& k : cases) {
            const VariantList r = getAct(c, k.data);
            QVERIFY(r[4].toBool());
            QCOMPARE(r[2].toInt(), k.answer);
        }
        // The account list needs a company log-in first.
        QVERIFY(!getAct(c, Variant(int32_t(1)))[4].toBool());
    }

    // Company -> account set -> user, with a wrong password at each step leaving the session as it was.
    void wholeLogInRoad() {
        Client c(server.port());
        QCOMPARE(companyLookup(c, QStringLiteral(" demo "), Variant("IDX"))[2].toInt(), 1);
        QCOMPARE(companyLookup(c, QStringLiteral("nobody"), Variant("IDX"))[2].toInt(), 0);
        QCOMPARE(companyLookup(c, QStringLiteral("demo"), Variant("Version"))[2].toInt(), 1);
        // The stored password is never answered, in any form.
        const VariantList stored = companyLookup(c, QStringLiteral("demo"), Variant());
        QVERIFY(!stored[4].toBool());
        QVERIFY(!stored[2].toString().contains(QStringLiteral("argon")));

        QVERIFY(!companyLogin(c, QStringLiteral("demo"), QStringLiteral("demo-pw")));  // without the blank
        QVERIFY(!companyLogin(c, QStringLiteral("nobody"), kDemoPassword));
        QVERIFY(!getAct(c, Variant(int32_t(1)))[4].toBool());  // still no company
        QVERIFY(companyLogin(c, QStringLiteral("demo"), kDemoPassword));

        // Account sets of the session's company only, whatever company the call names.
        VariantList a = call(c.query, "GetAccount", {Variant(int32_t(1)), Variant(int32_t(1)), Variant(), Variant(false)});
        QVERIFY(a[3].toBool());
        QCOMPARE(a[2].packet()->rows.size(), size_t(1));
        QVERIFY(!call(c.query, "GetAccount", {Variant(int32_t(2)), Variant(int32_t(1)), Variant(), Variant(false)})[3].toBool());
        QCOMPARE(accountNames(c), QStringList{QStringLiteral("Quorvel_demo")});

        // Users and groups of the chosen account set, without password digests.
        a = call(c.query, "GetUserGroup", {Variant("Quorvel_demo"), Variant(), Variant(), Variant(false)});
        QVERIFY(a[3].toBool());
        QVERIFY(a[2].packet()->fieldIndex(QStringLiteral("USRCOD")) >= 0);
        QCOMPARE(a[2].packet()->fieldIndex(QStringLiteral("PWD")), -1);
        QVERIFY(!call(c.query, "GetUserGroup", {Variant("MySystem"), Variant(), Variant(), Variant(false)})[3].toBool());

        // The user log-in: the super user's stored digest is empty (no password).
        VariantList u = userLogin(c, 1, 1, QStringLiteral("3CD24FB0D6963F7D"));
        QVERIFY(!u[5].toBool());
        QCOMPARE(u[3].toString(), QStringLiteral("用户密码错误，请再次输入!"));
        QVERIFY(!querySql(c, QStringLiteral("Quorvel_demo"), QStringLiteral("select 1")));  // nothing bound yet
        QVERIFY(!userLogin(c, 99, 1, QString())[5].toBool());                               // not the company's set
        u = userLogin(c, 1, 1, QString());
        QVERIFY2(u[5].toBool(), qPrintable(u[3].toString()));
        QCOMPARE(u[3].packet()->fieldIndex(QStringLiteral("PWD")), -1);
        QVERIFY(querySql(c, QStringLiteral("Quorvel_demo"), QStringLiteral("select 1")));

        // A user with a password (the digest of "abc", kept as its salted hash) and a stopped user.
        call(c.main, "TestExecSQL",
             {Variant(QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL) values ('u2', '用户二', '%1', 0, 0)")
                          .arg(server::hashUserDigest(QStringLiteral("3CD24FB0D6963F7D"), QString())))});
        call(c.main, "TestExecSQL", {Variant(QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL) values ('u3', '停用', '', 0, 1)"))});
        DataPacket ids;
        QVERIFY(querySql(c, QStringLiteral("Quorvel_demo"), QStringLiteral("select IDX from STM_USR where USRCOD in ('u2','u3') order by USRCOD"), &ids));
        const int u2 = ids.rows[0][0].toInt(), u3 = ids.rows[1][0].toInt();
        QCOMPARE(userLogin(c, 1, u3, QString())[3].toString(), QStringLiteral("该用户已停用，无法登录!"));
        QCOMPARE(userLogin(c, 1, u2, QString())[3].toString(), QStringLiteral("用户密码错误，请再次输入!"));
        QCOMPARE(userLogin(c, 1, 777, QString())[3].toString(), QStringLiteral("请输入用户编码!"));
        // The failures left the session bound to user 1: its right check still answers for user 1.
        const VariantList pur =
            call(c.main, "QTwoDataByTwoInt",
                 {Variant(int32_t(2)), Variant(int32_t(1)), Variant(int32_t(1)), Variant("Quorvel_demo"), Variant("QSYSTPersonHasPur"), Variant(false)});
        QVERIFY(pur[5].toBool());
        QVERIFY(userLogin(c, 1, u2, QStringLiteral("3CD24FB0D6963F7D"))[5].toBool());
        // Now bound to u2: naming user 1 is refused.
        QVERIFY(!call(c.main, "QTwoDataByTwoInt",
                      {Variant(int32_t(2)), Variant(int32_t(1)), Variant(int32_t(1)), Variant("Quorvel_demo"), Variant("QSYSTPersonHasPur"), Variant(false)})[5]
                     .toBool());
        QVERIFY(!server.stderrText().contains(kDemoPassword.trimmed().toUtf8()));
    }

    void companyPasswordChange() {
        Client c(server.port());
        QCOMPARE(udelta(c, "UUSERUpdateCorpPass", 0, Variant("demo"), QStringLiteral("wrong"), Variant("new-pw")).second, QStringLiteral("原密码错误！"));
        QVERIFY(!udelta(c, "UUSERUpdateCorpPass", 0, Variant("nobody"), kDemoPassword, Variant("new-pw")).first);
        QVERIFY(udelta(c, "UUSERUpdateCorpPass", 0, Variant("demo"), kDemoPassword, Variant("new-pw")).first);
        QVERIFY(!companyLogin(c, QStringLiteral("demo"), kDemoPassword));
        QVERIFY(companyLogin(c, QStringLiteral("demo"), QStringLiteral("new-pw")));
        QVERIFY(udelta(c, "UUSERUpdateCorpPass", 0, Variant("demo"), QStringLiteral("new-pw"), Variant(kDemoPassword)).first);
    }

    // Creation from the script; the name checks; every failed step leaves no file and no row.
    void accountSetCreation() {
        Client c(server.port());
        QVERIFY(!udelta(c, "UACNTCREATEDATABASE", 0, Variant("Quorvel_x")).first);  // no company yet
        QVERIFY(companyLogin(c, QStringLiteral("demo"), kDemoPassword));
        for (const char* bad : {"../MySystem", "MySystem", "a b", "x;drop", "", "Quorvel_demo", "QUORVEL_DEMO"})
            QVERIFY2(!udelta(c, "UACNTCREATEDATABASE", 0, Variant(bad)).first, bad);
        QVERIFY(!QFile::exists(server.dataDir() + QStringLiteral("/a b.db")));

        QString err = createAccount(c, QStringLiteral("Quorvel_t1"), QStringLiteral("测试帐套"));
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QVERIFY(accountNames(c).contains(QStringLiteral("Quorvel_t1")));
        QVERIFY(QFile::exists(dbFile(QStringLiteral("Quorvel_t1"))));

        // The same account-set name again: refused at registration, its database removed.
        QCOMPARE(createAccount(c, QStringLiteral("Quorvel_t2"), QStringLiteral("测试帐套")), QStringLiteral("add: 系统中已存在该帐套名称!"));
        QVERIFY(!QFile::exists(dbFile(QStringLiteral("Quorvel_t2"))));
        // A failed batch removes the database; registering it afterwards is refused.
        QVERIFY(udelta(c, "UACNTCREATEDATABASE", 0, Variant("Quorvel_t3")).first);
        QVERIFY(!execSql(c, QStringLiteral("Quorvel_t3"), QStringLiteral("create table broken (")));
        QVERIFY(!QFile::exists(dbFile(QStringLiteral("Quorvel_t3"))));
        QVERIFY(!execSql(c, QStringLiteral("Quorvel_t3"), QStringLiteral("create table x (a int)")));
        // A database that was never created, or not run through the script, is not registered.
        VariantList r = call(c.main, "UTwoDeltaData",
                             {Variant(int32_t(2024)), Variant(int32_t(1)), Variant("admin"), Variant("Quorvel_demo"), Variant("别名"), Variant(false),
                              Variant("0BELQ"), Variant("UACNTADDACCOUNT")});
        QVERIFY(!r[5].toBool());
        QVERIFY(udelta(c, "UACNTCREATEDATABASE", 0, Variant("Quorvel_t4")).first);
        r = call(c.main, "UTwoDeltaData",
                 {Variant(int32_t(2024)), Variant(int32_t(1)), Variant("admin"), Variant("Quorvel_t4"), Variant("空库"), Variant(false), Variant("0BELQ"),
                  Variant("UACNTADDACCOUNT")});
        QVERIFY(!r[5].toBool());
        QVERIFY(!QFile::exists(dbFile(QStringLiteral("Quorvel_t4"))));
        QCOMPARE(accountNames(c), (QStringList{QStringLiteral("Quorvel_demo"), QStringLiteral("Quorvel_t1")}));

        // A session that ends with an unregistered database leaves no file behind.
        {
            Client gone(server.port());
            QVERIFY(companyLogin(gone, QStringLiteral("demo"), kDemoPassword));
            QVERIFY(udelta(gone, "UACNTCREATEDATABASE", 0, Variant("Quorvel_t5")).first);
            // Written under its temporary name until it is registered.
            QVERIFY(QFile::exists(server.dataDir() + QStringLiteral("/creating/Quorvel_t5.db")));
            QVERIFY(!QFile::exists(dbFile(QStringLiteral("Quorvel_t5"))));
        }
        QElapsedTimer t;
        t.start();
        while (QFile::exists(server.dataDir() + QStringLiteral("/creating/Quorvel_t5.db")) && t.elapsed() < 10000) QTest::qWait(50);
        QVERIFY(!QFile::exists(server.dataDir() + QStringLiteral("/creating/Quorvel_t5.db")));
        QVERIFY(!QFile::exists(dbFile(QStringLiteral("Quorvel_t5"))));
    }

    void accountSetDeletion() {
        Client c(server.port());
        QVERIFY(companyLogin(c, QStringLiteral("demo"), kDemoPassword));
        QString err = createAccount(c, QStringLiteral("Quorvel_del"), QStringLiteral("待删帐套"));
        QVERIFY2(err.isEmpty(), qPrintable(err));
        const int idx = accountIdx(c, QStringLiteral("Quorvel_del"));
        QVERIFY(idx > 0);
        auto confirm = [&](int account, const Variant& digest) {
            return call(c.main, "QDataByInt", {Variant(int32_t(account)), Variant(int32_t(0)), digest, Variant("QUSERGetAdminPass"), Variant(false)});
        };
        // Without, or with a wrong, administrator password: refused.
        QVERIFY(!udelta(c, "UACNTDELETEACCOUNT", idx, Variant()).first);
        VariantList r = confirm(idx, Variant("0123456789ABCDEF"));
        QVERIFY(r[4].toBool());
        QCOMPARE(r[2], Variant(false));
        QVERIFY(!udelta(c, "UACNTDELETEACCOUNT", idx, Variant()).first);
        QVERIFY(!confirm(idx, Variant())[4].toBool());     // the stored digest is never handed out
        QVERIFY(!confirm(4242, Variant(""))[4].toBool());  // no such account set: refused, not an empty match

        // Another company's account set: neither confirmed nor deleted.
        {
            sqlite3* sys = server::Store(server.dataDir()).open(QStringLiteral("MySystem"));
            server::exec(sys,
                         "INSERT INTO DEIM_CORP (IDX, CORPCODE, PWDHASH) VALUES (50, 'other', 'x');"
                         "INSERT INTO DEIM_SYSACT (IDX, CORPIDX, ACTNAME, DATABASENAME) VALUES (50, 50, '他人', 'Quorvel_demo_other')");
            sqlite3_close(sys);
        }
        QVERIFY(!confirm(50, Variant(""))[4].toBool());
        QVERIFY(!udelta(c, "UACNTDELETEACCOUNT", 50, Variant()).first);

        // Backups: names checked; a failed automatic backup stops the deletion.
        QVERIFY(!udelta(c, "UUSERUpdateBackUp", idx, Variant("../escape")).first);
        QVERIFY(!udelta(c, "UUSERUpdateBackUp", 50, Variant("x")).first);
        QFile blocker(server.dataDir() + QStringLiteral("/backup"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(confirm(idx, Variant(""))[2].toBool());
        auto [ok, text] = udelta(c, "UACNTDELETEACCOUNT", idx, Variant());
        QVERIFY(!ok);
        QVERIFY(text.contains(QStringLiteral("备份")));
        QVERIFY(accountNames(c).contains(QStringLiteral("Quorvel_del")));
        QVERIFY(QFile::remove(blocker.fileName()));

        // Each company's backups have their own folder (named by its code): a name another company used
        // is not overwritten, and the names of the automatic backups of deleted sets are not taken by hand.
        QVERIFY(QDir().mkpath(server.dataDir() + QStringLiteral("/backup/other")));
        QFile theirs(server.dataDir() + QStringLiteral("/backup/other/待删帐套2024-05-01Data.db"));
        QVERIFY(theirs.open(QIODevice::WriteOnly));
        theirs.write("their backup");
        theirs.close();
        QVERIFY(confirm(idx, Variant(""))[2].toBool());  // a backup needs the right or the administrator's password
        QVERIFY(!udelta(c, "UUSERUpdateBackUp", idx, Variant("Quorvel_del_20240501_120000_deleted")).first);
        QVERIFY(udelta(c, "UUSERUpdateBackUp", idx, Variant("待删帐套2024-05-01Data")).first);
        QCOMPARE(accountCompany(idx), 1);
        const QString own = server.dataDir() + QStringLiteral("/backup/demo");
        QVERIFY(QFile::exists(own + QStringLiteral("/待删帐套2024-05-01Data.db")));
        QVERIFY(theirs.open(QIODevice::ReadOnly));
        QCOMPARE(theirs.readAll(), QByteArray("their backup"));
        theirs.close();
        // A set that a connected session works in is not deleted (this session's own included); once
        // that session's connections are gone it is.
        {
            Client other(server.port());
            QVERIFY(companyLogin(other, QStringLiteral("demo"), kDemoPassword));
            QVERIFY(userLogin(other, idx, 1, QString())[5].toBool());
            QVERIFY(confirm(idx, Variant(""))[2].toBool());
            std::tie(ok, text) = udelta(c, "UACNTDELETEACCOUNT", idx, Variant());
            QVERIFY(!ok);
            QVERIFY2(text.contains(QStringLiteral("正在使用")), qPrintable(text));
            QVERIFY(QFile::exists(dbFile(QStringLiteral("Quorvel_del"))));
        }
        QElapsedTimer gone;
        gone.start();
        do {
            QVERIFY(confirm(idx, Variant(""))[2].toBool());
            std::tie(ok, text) = udelta(c, "UACNTDELETEACCOUNT", idx, Variant());
        } while (!ok && text.contains(QStringLiteral("正在使用")) && gone.elapsed() < 10000 && (QTest::qWait(50), true));
        QVERIFY2(ok, qPrintable(text));
        QVERIFY(!accountNames(c).contains(QStringLiteral("Quorvel_del")));
        QVERIFY(!QFile::exists(dbFile(QStringLiteral("Quorvel_del"))));
        const QStringList backups = QDir(own).entryList({QStringLiteral("Quorvel_del_*_deleted.db")});
        QCOMPARE(backups.size(), 1);
        // The backup is a whole database of the deleted set.
        sqlite3* b = nullptr;
        QCOMPARE(sqlite3_open_v2((own + QLatin1Char('/') + backups[0]).toUtf8().constData(), &b, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        server::Stmt st(b, QStringLiteral("SELECT USRCOD FROM STM_USR WHERE IDX = 1"));
        QVERIFY(st.step());
        QCOMPARE(st.text(0), QStringLiteral("admin"));
        st = server::Stmt();
        sqlite3_close(b);
        // The confirmation was used up.
        QVERIFY(!udelta(c, "UACNTDELETEACCOUNT", accountIdx(c, QStringLiteral("Quorvel_t1")), Variant()).first);
    }
};

QTEST_GUILESS_MAIN(LoginTest)
#include "test_login.moc"
