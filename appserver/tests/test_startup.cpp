// Start-up and stop of a data folder on a bad day, each test in its own copy of one folder made by a
// live server (the demo and a second account set): a lost, empty or damaged system database stops the
// start with the way out and leaves every company's file as it was; the registry is rebuilt from the
// files; a registration lost from the system database leaves the file in place; a demo whose file is
// gone is reported, not made again empty; the server's own unfinished creation is removed; an empty or
// damaged account-set file is refused by name; SIGTERM and SIGINT checkpoint every database, also when
// they come while the server is still starting, and first let a running automatic backup end whole; a
// second server on the folder of a running one refuses to start and leaves it alone; a server out of
// descriptors keeps serving, accepts again once descriptors are free and lets a client whose place
// waits for one in; a workbook's reader ends with the server, stopped or killed, and the upload's copy
// goes, at the latest at the next start. A start on a full disk (and one whose system database meets
// an I/O error) is named for what it is and changes nothing, with or without --rebuild-registry.
#include "FaultVfs.h"
#include "LiveAppServer.h"
#include "ServerSession.h"
#include "TestThread.h"

#include "core/SheetReader.h"
#include "core/StartStorage.h"
#include "store/SqlText.h"
#include "store/Store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

using namespace belq;
using namespace belq::test;

namespace {

const QString kDemoPassword = QStringLiteral("demo-start");

QString initialScript() {
    QFile f(QCoreApplication::applicationDirPath() + QStringLiteral("/InitAccount.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray digest(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray("missing");
}

bool companyLogin(Client& c, const QString& code, const QString& password) {
    const VariantList r = call(c.main, "QDataByStr",
                               {Variant(int32_t(0)), Variant(code), Variant(VariantList{Variant(password)}), Variant("QSYSTGetPassByCode"), Variant(false)});
    return r[4].toBool() && r[2] == Variant(true);
}

// The account sets of the logged-in company: "database|name" per set.
QStringList accountSets(Client& c) {
    const VariantList r = call(c.main, "QDataByInt", {Variant(int32_t(0)), Variant(int32_t(1)), Variant(int32_t(1)), Variant("QUSERGetAct"), Variant(false)});
    QStringList out;
    if (const DataPacket* p = r[2].packet())
        for (const auto& row : p->rows)
            out << row[size_t(p->fieldIndex(QStringLiteral("DATABASENAME")))].toString() + QLatin1Char('|') +
                       row[size_t(p->fieldIndex(QStringLiteral("ACTNAME")))].toString();
    return out;
}

void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

// One scalar of an SQL statement on a database file of the folder (opened without the server).
QString scalar(const QString& file, const QString& sql) {
    sqlite3* db = nullptr;
    QString out;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Every file of a folder (below it too) with the digest of its content.
QMap<QString, QByteArray> folderDigests(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path.mid(folder.size()), digest(path));
    }
    return out;
}

// The limit of descriptors under which `free` of the numbers after those `used` are still free (a new
// descriptor takes the lowest number free, and none at or past the limit).
rlim_t limitLeaving(const QList<int>& used, int free) {
    for (int fd = 0, n = 0;; ++fd)
        if (!used.contains(fd) && ++n > free) return rlim_t(fd);
}

// Whether process `pid` is a workbook reader still running (neither ended nor waiting to be collected).
bool readerRunning(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid)), cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!stat.open(QIODevice::ReadOnly) || !cmd.open(QIODevice::ReadOnly)) return false;
    // "pid (name) state ...": the name may hold blanks, the state follows its ')'.
    const QByteArray line = stat.readAll();
    const qsizetype at = line.lastIndexOf(')') + 2;
    const char state = at > 1 && at < line.size() ? line.at(at) : '?';
    return state != 'Z' && state != 'X' && cmd.readAll().contains(server::kReadSheetArgument);
}

// The workbook reader that the server `server` runs (0: none).
qint64 readerOf(qint64 server) {
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid.toLongLong() <= 0 || !stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after[1].toLongLong() == server && readerRunning(pid.toLongLong())) return pid.toLongLong();
    }
    return 0;
}

// A goods import, as the super user on the demo's account set, of a workbook whose reader hangs (the
// server runs with --test-hooks): what came of it (the server's refusal, or what failed on the way).
QString importHangingWorkbook(int port) {
    Client c(port);
    QString refusal;
    const QString why = failureOf([&] {
        bindSession(c.main, 1, 1, 1);
        DataPacket upload;
        upload.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("Image"), FieldType::Blob, 0, false},
                         FieldDef{QStringLiteral("FileName"), FieldType::WideString, 100, false},
                         FieldDef{QStringLiteral("SORTIDX"), FieldType::Integer, 0, false}};
        upload.rows.push_back({Variant(), Variant(QByteArray("never read")), Variant(QString::fromLatin1(server::kHangingSheetName)), Variant(int32_t(1))});
        const VariantList r =
            call(c.main, "UDeltaData",
                 {Variant(int32_t(1)), Variant("admin"), Variant(upload), Variant(false), Variant(int32_t(1)), Variant("UREPTExcelImportGoods")});
        refusal = r[3].toBool() ? QStringLiteral("imported") : r[4].toString();
    });
    return why.isEmpty() ? refusal : why;
}

// The room a test says the data folder's file system has left.
server::DiskRoom noRoom(const QString&) { return {.bytes = 4096, .files = 100}; }
server::DiskRoom plentyOfRoom(const QString&) { return {.bytes = qint64(1) << 40, .files = 1000000}; }

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
    QTemporaryDir tpl_;  // the folder every test starts from: the demo and the set Quorvel_two

    QString tpl() const { return tpl_.filePath(QStringLiteral("data")); }

    // A server over a fresh copy of the template folder.
    std::unique_ptr<LiveAppServer> scratch() {
        auto s = std::make_unique<LiveAppServer>(LiveAppServerOptions{.demo = false, .testHooks = true});
        copyFolder(tpl(), s->dataDir());
        return s;
    }

    QByteArray log(const LiveAppServer& s) { return s.stderrText(); }

private slots:
    void initTestCase() {
        fault::install();
        QVERIFY(LiveAppServer::built());
        QVERIFY(tpl_.isValid());
        const QString script = initialScript();
        QVERIFY(!script.isEmpty());
        LiveAppServer s;
        QVERIFY2(s.start({QStringLiteral("--demo-password"), kDemoPassword}), qPrintable(s.errorString()));
        Client c(s.port());
        QVERIFY(companyLogin(c, QStringLiteral("demo"), kDemoPassword));
        VariantList r = call(c.main, "UDeltaData",
                             {Variant(int32_t(0)), Variant("admin"), Variant("Quorvel_two"), Variant(false), Variant(), Variant("UACNTCREATEDATABASE")});
        QVERIFY2(r[3].toBool(), qPrintable(r[4].toString()));
        for (const QString& batch : server::splitGo(script)) {
            r = call(c.query, "ExecSQL", {Variant(QStringLiteral("Quorvel_two")), Variant(batch), Variant(), Variant(false)});
            QVERIFY2(r[3].toBool(), qPrintable(r[2].toString()));
        }
        r = call(c.main, "UTwoDeltaData",
                 {Variant(int32_t(2026)), Variant(int32_t(1)), Variant("admin"), Variant("Quorvel_two"), Variant("第二帐套"), Variant(false), Variant("0BELQ"),
                  Variant("UACNTADDACCOUNT")});
        QVERIFY2(r[5].toBool(), qPrintable(r[6].toString()));
        QCOMPARE(accountSets(c), (QStringList{QStringLiteral("Quorvel_demo|演示帐套"), QStringLiteral("Quorvel_two|第二帐套")}));

        // SIGTERM: a clean stop writes every WAL into its database.
        QVERIFY2(s.stop(), qPrintable(s.errorString()));
        QVERIFY2(log(s).contains("stopped cleanly"), log(s).right(2000).constData());
        const QDir data(s.dataDir());
        for (const QString& wal : data.entryList({QStringLiteral("*-wal")}, QDir::Files)) QCOMPARE(QFileInfo(data.filePath(wal)).size(), 0);
        QVERIFY(!QDir(s.dataDir() + QStringLiteral("/creating")).exists() || QDir(s.dataDir() + QStringLiteral("/creating")).entryList(QDir::Files).isEmpty());
        copyFolder(s.dataDir(), tpl());
        // Without its WAL the system database still holds the registration made last.
        for (const QString& f : QDir(tpl()).entryList({QStringLiteral("*-wal"), QStringLiteral("*-shm")}, QDir::Files))
            QFile::remove(tpl() + QLatin1Char('/') + f);
        QCOMPARE(scalar(tpl() + QStringLiteral("/MySystem.db"), QStringLiteral("SELECT ACTNAME FROM DEIM_SYSACT WHERE DATABASENAME = 'Quorvel_two'")),
                 QStringLiteral("第二帐套"));
    }

    // The demo books its purchase from a supplier and its sale to a customer.
    void demoBillsUsePartnersOfTheirKind() {
        const QString demo = tpl() + QStringLiteral("/Quorvel_demo.db");
        QVERIFY(scalar(demo, QStringLiteral("SELECT count(*) FROM DEIM_STOCKMTB")).toInt() > 0);
        QVERIFY(scalar(demo, QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLMTB")).toInt() > 0);
        QCOMPARE(scalar(demo, QStringLiteral("SELECT count(*) FROM DEIM_STOCKMTB M JOIN BEIM_TRADEUNIT T ON T.IDX = M.PROVIDERIDX "
                                             "WHERE ifnull(T.ISPROVIDER, 0) = 0")),
                 QStringLiteral("0"));
        QCOMPARE(scalar(demo, QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLMTB M JOIN BEIM_TRADEUNIT T ON T.IDX = M.TRADEUNITIDX "
                                             "WHERE ifnull(T.ISPROVIDER, 0) <> 0")),
                 QStringLiteral("0"));
    }

    // A missing, empty or damaged system database beside account sets: the start stops, says what to
    // do, and every company file stays byte for byte; the rebuild registers both sets again.
    void lostSystemDatabaseStopsTheStart_data() {
        QTest::addColumn<QByteArray>("content");  // "-": no MySystem.db at all
        QTest::newRow("missing") << QByteArray("-");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("damaged") << QByteArray("SQLite format 3\0", 16) + QByteArray(5000, '\x07');
    }
    void lostSystemDatabaseStopsTheStart() {
        QFETCH(QByteArray, content);
        auto s = scratch();
        const QString data = s->dataDir();
        for (const char* f : {"/MySystem.db", "/MySystem.db-wal", "/MySystem.db-shm"}) QFile::remove(data + QLatin1String(f));
        if (content != "-") {
            QFile f(data + QStringLiteral("/MySystem.db"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QByteArray demo = digest(data + QStringLiteral("/Quorvel_demo.db"));
        const QByteArray two = digest(data + QStringLiteral("/Quorvel_two.db"));
        for (const QStringList& args : {QStringList{QStringLiteral("--demo")}, QStringList{}}) {
            QVERIFY(!s->start(args));
            QCOMPARE(digest(data + QStringLiteral("/Quorvel_demo.db")), demo);
            QCOMPARE(digest(data + QStringLiteral("/Quorvel_two.db")), two);
        }
        const QByteArray text = log(*s);
        QVERIFY2(text.contains("refusing to start: the system database"), text.constData());
        QVERIFY2(text.contains("restore MySystem.db from its backup"), text.constData());
        QVERIFY2(text.contains("--rebuild-registry"), text.constData());
        QVERIFY2(text.contains("Quorvel_demo.db, Quorvel_two.db"), text.constData());
        if (content == "-") {
            QVERIFY(!QFile::exists(data + QStringLiteral("/MySystem.db")));
        } else {
            QFile f(data + QStringLiteral("/MySystem.db"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }

        // The rebuild: the company made again with the given password, both sets registered by name.
        QVERIFY2(s->start({QStringLiteral("--rebuild-registry"), QStringLiteral("--rebuild-password"), QStringLiteral("rebuilt-pw"), QStringLiteral("--demo")}),
                 qPrintable(s->errorString()));
        Client c(s->port());
        QVERIFY(!companyLogin(c, QStringLiteral("demo"), kDemoPassword));
        QVERIFY(companyLogin(c, QStringLiteral("demo"), QStringLiteral("rebuilt-pw")));
        QCOMPARE(accountSets(c), (QStringList{QStringLiteral("Quorvel_demo|演示帐套"), QStringLiteral("Quorvel_two|第二帐套")}));
        if (content != "-") {
            const QStringList quarantined = QDir(data + QStringLiteral("/quarantine")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            QCOMPARE(quarantined.size(), 1);
            QFile f(data + QStringLiteral("/quarantine/") + quarantined.first() + QStringLiteral("/MySystem.db"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
        QVERIFY(s->stop());
        // The demo's opened books came back with it.
        const QString opened = QStringLiteral("SELECT HASOPEN || '|' || OPENTIME || '|' || YEARD FROM DEIM_SYSACT WHERE DATABASENAME = 'Quorvel_demo'");
        QCOMPARE(scalar(data + QStringLiteral("/MySystem.db"), opened), scalar(tpl() + QStringLiteral("/MySystem.db"), opened));
    }

    // A start whose system database the engine cannot open for want of room (it cannot grow the
    // shared-memory file it opens the database with, which it reports as a disk I/O error, as on a real
    // full disk; the fault file system stands in for the disk). On a file system without room left the
    // start names a full disk; on one with room it names the I/O error for what it is. Either way it
    // changes nothing: no file is set aside, not with --rebuild-registry either, no advice says to
    // restore or rebuild, and once the disk has room the same folder starts with its companies'
    // passwords as they were. (In-process: the start's own routine, on a copy of the folder.)
    void fullDiskStartChangesNothing_data() {
        QTest::addColumn<bool>("full");  // the file system has no room left
        QTest::addColumn<bool>("rebuild");
        QTest::newRow("full disk") << true << false;
        QTest::newRow("full disk, --rebuild-registry") << true << true;
        QTest::newRow("I/O error") << false << false;
        QTest::newRow("I/O error, --rebuild-registry") << false << true;
    }
    void fullDiskStartChangesNothing() {
        QFETCH(bool, full);
        QFETCH(bool, rebuild);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        copyFolder(tpl(), dir.path());
        const QMap<QString, QByteArray> before = folderDigests(dir.path());
        const QString password = scalar(dir.filePath(QStringLiteral("MySystem.db")), QStringLiteral("SELECT PWDHASH FROM DEIM_CORP WHERE CORPCODE = 'demo'"));
        QVERIFY(!password.isEmpty());
        server::Store store(dir.path());
        server::StorageStart how{.rebuild = rebuild, .rebuildPassword = QStringLiteral("rebuilt-pw"), .room = full ? &noRoom : &plentyOfRoom};
        QString refusal;
        fault::diskFull = true;
        const bool started = server::startStorage(store, how, &refusal);
        fault::diskFull = false;
        QVERIFY(!started);
        QVERIFY2(refusal.startsWith(QStringLiteral("refusing to start: ")), qPrintable(refusal));
        if (full)
            QVERIFY2(refusal.contains(QStringLiteral("is full (4 KiB left for the server)")) && refusal.contains(QStringLiteral("Make room on that disk")),
                     qPrintable(refusal));
        else
            QVERIFY2(refusal.contains(QStringLiteral("cannot be opened (disk I/O error)")) && refusal.contains(QStringLiteral("it is not set aside")),
                     qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral("Nothing was changed")) || refusal.contains(QStringLiteral("nothing was changed")), qPrintable(refusal));
        QVERIFY2(!refusal.contains(QStringLiteral("restore MySystem.db")) && !refusal.contains(QStringLiteral("start once with --rebuild-registry")),
                 qPrintable(refusal));
        QCOMPARE(refusal.contains(QStringLiteral("The registry was not rebuilt")), rebuild);
        // Every file as it was, none set aside. The engine's shared-memory files (an index of the log
        // that any reader rewrites) and an empty log made as it tried to open the system database hold
        // no data.
        QMap<QString, QByteArray> after = folderDigests(dir.path());
        if (!before.contains(QStringLiteral("/MySystem.db-wal")) && QFileInfo(dir.filePath(QStringLiteral("MySystem.db-wal"))).size() == 0)
            after.remove(QStringLiteral("/MySystem.db-wal"));
        QStringList changed;
        for (const QString& f : before.keys() + after.keys())
            if (!f.endsWith(QLatin1String("-shm")) && before.value(f) != after.value(f) && !changed.contains(f)) changed << f;
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QStringLiteral(", "))));

        // Room again: the folder starts as it was, the company keeps its password.
        QVERIFY2(server::startStorage(store, server::StorageStart{.rebuild = rebuild, .rebuildPassword = QStringLiteral("rebuilt-pw")}, &refusal),
                 qPrintable(refusal));
        QCOMPARE(scalar(dir.filePath(QStringLiteral("MySystem.db")), QStringLiteral("SELECT PWDHASH FROM DEIM_CORP WHERE CORPCODE = 'demo'")), password);
        QVERIFY(!QDir(dir.filePath(QStringLiteral("quarantine"))).exists());
    }

    // A registration that the system database lost (a WAL that went missing): the start goes on, the
    // file stays in place and is reported, its name is not handed out again; the rebuild registers it.
    void unregisteredFileIsKeptAndReported() {
        auto s = scratch();
        const QString data = s->dataDir();
        {
            sqlite3* sys = nullptr;
            QCOMPARE(sqlite3_open((data + QStringLiteral("/MySystem.db")).toUtf8().constData(), &sys), SQLITE_OK);
            QCOMPARE(sqlite3_exec(sys, "DELETE FROM DEIM_SYSACT WHERE DATABASENAME = 'Quorvel_two'", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(sys);
        }
        // Something else the server does not know stays too; only its own unfinished creation goes.
        QDir().mkpath(data + QStringLiteral("/creating"));
        for (const char* f : {"/creating/Quorvel_half.db", "/creating/Quorvel_half.db-journal", "/notes.txt", "/Quorvel_old.db.bak"}) {
            QFile file(data + QLatin1String(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        const QByteArray two = digest(data + QStringLiteral("/Quorvel_two.db"));
        QVERIFY2(s->start({QStringLiteral("--demo")}), qPrintable(s->errorString()));
        QCOMPARE(digest(data + QStringLiteral("/Quorvel_two.db")), two);
        QVERIFY(QFile::exists(data + QStringLiteral("/notes.txt")));
        QVERIFY(QFile::exists(data + QStringLiteral("/Quorvel_old.db.bak")));
        QVERIFY(!QFile::exists(data + QStringLiteral("/creating/Quorvel_half.db")));
        QVERIFY(!QFile::exists(data + QStringLiteral("/creating/Quorvel_half.db-journal")));
        const QByteArray text = log(*s);
        QVERIFY2(text.contains("Quorvel_two.db is an account-set file that no account set names; it is left in place"), text.constData());
        QVERIFY2(text.contains("removed Quorvel_half from"), text.constData());

        Client c(s->port());
        QVERIFY(companyLogin(c, QStringLiteral("demo"), kDemoPassword));
        QCOMPARE(accountSets(c), QStringList{QStringLiteral("Quorvel_demo|演示帐套")});
        const VariantList r = call(c.main, "UDeltaData",
                                   {Variant(int32_t(0)), Variant("admin"), Variant("quorvel_TWO"), Variant(false), Variant(), Variant("UACNTCREATEDATABASE")});
        QVERIFY(!r[3].toBool());
        QCOMPARE(r[4].toString(), QStringLiteral("数据库 quorvel_TWO 已经存在"));
        QVERIFY(s->stop());

        QVERIFY2(s->start({QStringLiteral("--rebuild-registry")}), qPrintable(s->errorString()));
        Client again(s->port());
        QVERIFY(companyLogin(again, QStringLiteral("demo"), kDemoPassword));
        QCOMPARE(accountSets(again), (QStringList{QStringLiteral("Quorvel_demo|演示帐套"), QStringLiteral("Quorvel_two|第二帐套")}));
        QVERIFY(s->stop());
    }

    // A registered demo whose file is gone is reported at every start with --demo, never made again
    // empty; without --demo the server starts and names the missing file.
    void demoWithoutItsFileIsReported() {
        auto s = scratch();
        const QString data = s->dataDir();
        for (const char* f : {"/Quorvel_demo.db", "/Quorvel_demo.db-wal", "/Quorvel_demo.db-shm"}) QFile::remove(data + QLatin1String(f));
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!s->start({QStringLiteral("--demo")}));
            QVERIFY(!QFile::exists(data + QStringLiteral("/Quorvel_demo.db")));
            QVERIFY(!QDir(data + QStringLiteral("/creating")).exists() || QDir(data + QStringLiteral("/creating")).isEmpty());
        }
        QVERIFY2(log(*s).contains("the demo account set is registered but its file Quorvel_demo.db is missing"), log(*s).constData());
        QVERIFY2(s->start(), qPrintable(s->errorString()));
        QVERIFY2(log(*s).contains("Quorvel_demo.db is missing: restore it from a backup"), log(*s).constData());
        QVERIFY(s->stop());
    }

    // An empty or damaged account-set file: choosing it answers "数据库损坏" with its name, and the file
    // is left as it was.
    void damagedAccountSetIsRefusedByName_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("damaged") << QByteArray("not a database\n").repeated(300);
    }
    void damagedAccountSetIsRefusedByName() {
        QFETCH(QByteArray, content);
        auto s = scratch();
        const QString file = s->dataDir() + QStringLiteral("/Quorvel_two.db");
        for (const char* suffix : {"-wal", "-shm"}) QFile::remove(file + QLatin1String(suffix));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        QVERIFY2(s->start(), qPrintable(s->errorString()));
        Client c(s->port());
        try {
            bindSession(c.main, 1, 2, 1);
            QFAIL("a damaged account set was bound");
        } catch (const std::exception& e) {
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(text.contains(QStringLiteral("数据库损坏：数据库 Quorvel_two ")), qPrintable(text));
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QVERIFY(s->stop());
    }

    // SIGINT stops as SIGTERM does: the WAL is written into the database file.
    void interruptStopsCleanly() {
        auto s = scratch();
        QVERIFY2(s->start(), qPrintable(s->errorString()));
        Client c(s->port());
        bindSession(c.main, 1, 1, 1);
        call(c.main, "TestExecSQL",
             {Variant(QStringLiteral("UPDATE BEIM_TRADEUNIT SET LINKMAN = 'before the stop' WHERE IDX = (SELECT min(IDX) FROM BEIM_TRADEUNIT)"))});
        QCOMPARE(::kill(pid_t(s->pid()), SIGINT), 0);
        QElapsedTimer t;
        t.start();
        while (s->running() && t.elapsed() < 20000) QTest::qWait(20);
        QVERIFY(!s->running());
        QVERIFY2(log(*s).contains("stopped cleanly"), log(*s).right(2000).constData());
        const QString demo = s->dataDir() + QStringLiteral("/Quorvel_demo.db");
        QCOMPARE(QFileInfo(demo + QStringLiteral("-wal")).exists() ? QFileInfo(demo + QStringLiteral("-wal")).size() : 0, 0);
        QFile::remove(demo + QStringLiteral("-shm"));
        QCOMPARE(scalar(demo, QStringLiteral("SELECT LINKMAN FROM BEIM_TRADEUNIT ORDER BY IDX LIMIT 1")), QStringLiteral("before the stop"));
    }

    // One server per data folder: a second server on the folder of a running one refuses to start,
    // naming the folder and the process that holds it, before it touches anything there (the first
    // one's creation in progress stays); the first keeps serving; once it has stopped, the folder
    // starts again.
    void secondServerOnOneFolderRefuses() {
        auto s = scratch();
        QVERIFY2(s->start(), qPrintable(s->errorString()));
        const QString data = s->dataDir();
        const QString pending = data + QStringLiteral("/creating/Quorvel_new.db");
        QVERIFY(QDir().mkpath(data + QStringLiteral("/creating")));
        {
            QFile f(pending);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        LiveAppServer second(LiveAppServerOptions{.demo = true, .testHooks = true});
        QVERIFY(!second.start({QStringLiteral("--data"), data}));
        QVERIFY(!second.running());
        const QByteArray text = second.stderrText();
        const QByteArray expected = "refusing to start: another AppServer (process " + QByteArray::number(s->pid()) + ") serves the data folder " +
                                    QDir(data).absolutePath().toUtf8() + " (it holds ";
        QVERIFY2(text.contains(expected), text.constData());
        QVERIFY(QFile::exists(pending));

        Client c(s->port());
        QVERIFY(companyLogin(c, QStringLiteral("demo"), kDemoPassword));
        QCOMPARE(accountSets(c).size(), 2);
        QVERIFY(s->stop());

        QVERIFY2(second.start({QStringLiteral("--data"), data}), qPrintable(second.errorString()));
        QVERIFY(!QFile::exists(pending));  // now the unfinished work of the folder's own server
        Client again(second.port());
        QVERIFY(companyLogin(again, QStringLiteral("demo"), kDemoPassword));
        QVERIFY2(second.stop(), qPrintable(second.errorString()));
    }

    // A stop asked while the server is still starting (here while it makes the demo account set) ends
    // the start there with every database checkpointed and a normal exit, instead of the signal's
    // default end of the process; the demo is whole.
    void stopWhileStartingCheckpoints() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString data = root.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),       QStringLiteral("--port"),
                         QStringLiteral("0"),        QStringLiteral("--data"),          data,
                         QStringLiteral("--demo"),   QStringLiteral("--demo-password"), kDemoPassword};
        if (haveTestIdentity()) args << QStringLiteral("--cert") << testCertificatePath() << QStringLiteral("--key") << testKeyPath();
        QProcess p;
        p.setProgram(LiveAppServer::program());
        p.setArguments(args);
        p.setStandardErrorFile(root.filePath(QStringLiteral("server.log")));
        p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        p.start();
        QVERIFY(p.waitForStarted(10000));
        // The demo's file under creating/: the start is under way.
        const QString pending = data + QStringLiteral("/creating/Quorvel_demo.db");
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(pending) && p.state() == QProcess::Running && t.elapsed() < 60000) QTest::qWait(1);
        QVERIFY(QFile::exists(pending));
        QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
        QVERIFY(p.waitForFinished(60000));
        QFile logFile(root.filePath(QStringLiteral("server.log")));
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        const QByteArray text = logFile.readAll();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(text.contains("stopping while starting") && text.contains("stopped cleanly"), text.constData());
        QVERIFY(!p.readAllStandardOutput().contains("PORT"));  // it never listened
        const QDir folder(data);
        for (const QString& wal : folder.entryList({QStringLiteral("*-wal")}, QDir::Files)) QCOMPARE(QFileInfo(folder.filePath(wal)).size(), 0);
        QVERIFY(!QFile::exists(pending));
        QCOMPARE(scalar(data + QStringLiteral("/Quorvel_demo.db"), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QVERIFY(scalar(data + QStringLiteral("/Quorvel_demo.db"), QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLMTB")).toInt() > 0);
    }

    // A stop while an automatic backup is being taken: the backup thread ends before the checkpoint
    // and the process, so the backup it was taking is finished whole and recorded, no partial file
    // stays behind, and the stop is clean (before, the process ended under the thread).
    void stopFinishesTheAutomaticBackup() {
        auto s = scratch();
        const QString data = s->dataDir();
        const int ballastMiB = 120;  // so that the backup takes a while
        {
            sqlite3* two = nullptr;
            QCOMPARE(sqlite3_open((data + QStringLiteral("/Quorvel_two.db")).toUtf8().constData(), &two), SQLITE_OK);
            const QByteArray fill = QStringLiteral(
                                        "CREATE TABLE Ballast (B BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                        "INSERT INTO Ballast SELECT zeroblob(1048576) FROM n; PRAGMA wal_checkpoint(TRUNCATE);")
                                        .arg(ballastMiB)
                                        .toUtf8();
            QCOMPARE(sqlite3_exec(two, fill.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(two);
            sqlite3* sys = nullptr;
            QCOMPARE(sqlite3_open((data + QStringLiteral("/MySystem.db")).toUtf8().constData(), &sys), SQLITE_OK);
            // A daily time of the second set, due since midnight, set by the super user.
            QCOMPARE(sqlite3_exec(sys, "INSERT INTO SYS_AUTOBACKUP (ACTIDX, TIMEA, SETBY) VALUES (2, '00:00:00', 1)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(sys);
        }
        QVERIFY2(s->start(), qPrintable(s->errorString()));
        const auto backupFiles = [&] {
            QStringList files;
            QDirIterator it(data + QStringLiteral("/backup"), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) files << it.next();
            return files;
        };
        QElapsedTimer t;
        t.start();
        while (backupFiles().isEmpty() && t.elapsed() < 60000) QTest::qWait(1);
        QVERIFY2(!backupFiles().isEmpty(), log(*s).right(2000).constData());
        QCOMPARE(::kill(pid_t(s->pid()), SIGTERM), 0);
        t.restart();
        while (s->running() && t.elapsed() < 60000) QTest::qWait(20);
        QVERIFY(!s->running());
        const QByteArray text = log(*s);
        QVERIFY2(text.contains("stopped cleanly"), text.right(2000).constData());
        QVERIFY2(text.contains("of account set 2 taken"), text.right(2000).constData());
        const QStringList files = backupFiles();
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().endsWith(QLatin1String("_0000_1.db")), qPrintable(files.first()));
        QCOMPARE(scalar(files.first(), QStringLiteral("SELECT count(*) FROM Ballast")), QString::number(ballastMiB));
        QVERIFY(!scalar(data + QStringLiteral("/MySystem.db"), QStringLiteral("SELECT DONEA FROM SYS_AUTOBACKUP WHERE ACTIDX = 2")).isEmpty());
    }

    // Out of descriptors: the connection already open is still served; once descriptors are free again a
    // new client is accepted and answered; and a client that comes when the server has a descriptor for
    // its socket but none for its place waits for one instead of being turned away.
    void descriptorExhaustionBacksOff() {
        auto s = scratch();
        QVERIFY2(s->start(), qPrintable(s->errorString()));
        Client c(s->port());
        bool in = false;
        QString why = failureOf([&] {
            bindSession(c.main, 1, 1, 1);
            in = companyLogin(c, QStringLiteral("demo"), kDemoPassword);
        });
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(in);
        const QList<int> before = s->descriptors();
        QVERIFY(!before.isEmpty());
        rlimit lim{};
        QCOMPARE(::prlimit(pid_t(s->pid()), RLIMIT_NOFILE, nullptr, &lim), 0);
        lim.rlim_cur = limitLeaving(before, 4);
        QCOMPARE(::prlimit(pid_t(s->pid()), RLIMIT_NOFILE, &lim, nullptr), 0);
        // Connections that send nothing until the server has no descriptor left: the later ones wait
        // in the backlog.
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 8; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, quint16(s->port()));
            QVERIFY(idle.back()->waitForConnected(5000));
        }
        // Either the accept itself fails or the connection it took finds no descriptor for its place: it
        // then waits before trying again, never a loop that retries at once.
        const auto outOfDescriptors = [&] {
            const QByteArray l = log(*s);
            return int(l.count("accepting a connection failed") + l.count("no descriptor left"));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(outOfDescriptors() > 0, log(*s).right(3000).constData(), 10000);
        // The session already open keeps its answers.
        QStringList sets;
        why = failureOf([&] { sets = accountSets(c); });
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(sets.size(), 2);
        QVERIFY(outOfDescriptors() < 40);
        QVERIFY(!log(*s).contains("log lines suppressed"));
        // Descriptors free again: once the server has let the idle connections go (it holds no more
        // descriptors than before them, and none waits to be accepted), it accepts and answers a new
        // client.
        idle.clear();
        lim.rlim_cur = limitLeaving(before, 8);
        QCOMPARE(::prlimit(pid_t(s->pid()), RLIMIT_NOFILE, &lim, nullptr), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(s->unaccepted() == 0 && s->descriptors().size() <= before.size(), log(*s).right(3000).constData(), 30000);
        Client later(s->port());
        why = failureOf([&] { in = companyLogin(later, QStringLiteral("demo"), kDemoPassword); });
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(in);
        // One descriptor left: the next client's socket takes it, and its place in the room (a second
        // descriptor) waits until the limit is raised. It is let in then, not told the server is full.
        lim.rlim_cur = limitLeaving(s->descriptors(), 1);
        QCOMPARE(::prlimit(pid_t(s->pid()), RLIMIT_NOFILE, &lim, nullptr), 0);
        const qsizetype logged = log(*s).size();
        bool nextIn = false;
        QString nextWhy;
        {
            TestThread next([&, port = s->port()] {
                Client n(port);
                nextWhy = failureOf([&] { nextIn = companyLogin(n, QStringLiteral("demo"), kDemoPassword); });
            });
            QTRY_VERIFY2_WITH_TIMEOUT(log(*s).mid(logged).contains("no descriptor left for a connection"), log(*s).mid(logged).right(3000).constData(), 20000);
            lim.rlim_cur = limitLeaving(s->descriptors(), 16);
            QCOMPARE(::prlimit(pid_t(s->pid()), RLIMIT_NOFILE, &lim, nullptr), 0);
            QVERIFY_THREAD(next);
        }
        QVERIFY2(nextWhy.isEmpty(), qPrintable(nextWhy + QLatin1Char('\n') + QString::fromUtf8(log(*s).mid(logged).right(3000))));
        QVERIFY(nextIn);
        QVERIFY(s->stop());
    }

    // A goods import whose workbook reader hangs, when the server ends. A stop ends the reader at once
    // and does not wait for it: the stop is clean (no call left running at its end), the reader gone
    // and the upload's copy removed. A kill takes the reader with the server; the copy, left behind,
    // is removed at the next start on the folder, and only it: another file in the uploads' folder
    // stays.
    void readerEndsWithTheServer_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("stop") << false;
        QTest::newRow("kill") << true;
    }
    void readerEndsWithTheServer() {
        QFETCH(bool, killed);
        auto s = scratch();
        QVERIFY2(s->start(), qPrintable(s->errorString()));
        const QDir uploads(s->dataDir() + QStringLiteral("/uploads"));
        const auto copies = [&] { return uploads.entryList(QDir::Files | QDir::Hidden); };
        qint64 reader = 0;
        // A reader this test leaves behind, whatever comes of it, ends with it.
        const auto endLeftReader = qScopeGuard([&] {
            if (reader > 0 && readerRunning(reader)) ::kill(pid_t(reader), SIGKILL);
        });
        QStringList whileRead;
        QString outcome;  // what the import was answered, for the messages
        {
            TestThread importer([&, port = s->port()] { outcome = importHangingWorkbook(port); });
            QTRY_VERIFY2_WITH_TIMEOUT((reader = readerOf(s->pid())) > 0, log(*s).right(3000).constData(), 20000);
            whileRead = copies();
            if (killed)
                s->kill();
            else
                QVERIFY2(s->stop(), qPrintable(s->errorString()));
            QTRY_VERIFY2_WITH_TIMEOUT(!readerRunning(reader), qPrintable(QStringLiteral("reader %1 still runs").arg(reader)), 20000);
            QVERIFY_THREAD(importer);
        }
        // The server named its reader, and kept the upload's copy in its own folder while it was read.
        QVERIFY2(log(*s).contains(QStringLiteral("workbook reader %1 started").arg(reader).toUtf8()), log(*s).right(3000).constData());
        QCOMPARE(whileRead.size(), 1);
        if (!killed) {
            QVERIFY2(log(*s).contains("stopped cleanly"), qPrintable(outcome + QLatin1Char('\n') + QString::fromUtf8(log(*s).right(3000))));
            QCOMPARE(copies(), QStringList());
            return;
        }
        QCOMPARE(copies(), whileRead);
        QFile other(uploads.filePath(QStringLiteral("notes.xls")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QVERIFY2(s->start(), qPrintable(s->errorString()));
        QCOMPARE(copies(), QStringList{QStringLiteral("notes.xls")});
        QVERIFY2(log(*s).contains(QStringLiteral("removed %1 from").arg(whileRead.first()).toUtf8()), log(*s).right(3000).constData());
        QVERIFY(s->stop());
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "test_startup.moc"
