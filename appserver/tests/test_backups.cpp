// Backups. The two daily times go through the backup window's command (the backup right, the session's
// own account set only) and come back in the account-set list; the scheduler runs under a clock the test
// controls (both times, one backup per time per day, two times of one minute in two files, a missed time
// taken at the next run, the setter's right, a backup that failed on a full disk taken again once there
// is room, nothing of it left meanwhile); no count refuses a backup, the administrator's before a risky
// step least of all; the server takes a time missed while
// it was down as soon as it starts. A backup of a large set finishes while a writer commits all along.
// A rebuilt registry keeps the keys of companies and account sets and the backup times; backups are kept
// by company code (those of the earlier layout by key are moved there), a company lists only its own,
// and a restore refuses another company's backup. A backup is never replaced unasked: a name that exists
// is refused unless the administrator said to replace it, and the backups nobody is asked about (before a
// deletion, a clearing, the daily ones) take a free name; a confirmed administrator's password changes
// nothing for a name typed. Every backup's name is stored by one rule: a set of any name (brackets,
// blanks, full-width brackets, quotes, '/') is backed up under a typed name, listed and restored, what
// is added to its name may not name a path, and two sets whose names store alike never replace each
// other's backup. A set's own backup (same company, database name and set name) restores
// wherever the set was made (another server, made again after its deletion under another number); a
// refusal names what differs. A full disk is told in the server's words. Company codes compare by the registry's one rule. A
// restore owns its account set: calls that come meanwhile wait and then find their log-in ended, and
// nothing a client was handed before it (a bill's key) is acted on in the restored data.
#include "DemoFiles.h"
#include "FaultVfs.h"
#include "LiveAppServer.h"
#include "ServerSession.h"
#include "TestThread.h"

#include "commands/Backups.h"
#include "core/Command.h"
#include "core/Log.h"
#include "core/ServerContext.h"
#include "net/Server.h"
#include "store/Store.h"

#include "store/Accounts.h"
#include "store/SqlText.h"
#include "store/WriteQueue.h"

#include "BackupMarks.h"
#include "Wire.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace belq;
using namespace belq::test;

namespace {

const QString kDb = kDemoDatabase;

// A commit asked for from inside a backup (on the backup's thread, at its first write of the copy),
// and the backup held until the writer has made it (at most a minute, so that a writer held up by the
// backup fails the test instead of hanging it).
struct MidBackup {
    std::thread::id backupThread;
    std::mutex m;
    std::condition_variable changed;
    bool asked = false, committed = false;
} midBackup;

void commitDuringBackup() {
    if (std::this_thread::get_id() != midBackup.backupThread) return;
    std::unique_lock<std::mutex> lock(midBackup.m);
    if (midBackup.asked) return;
    midBackup.asked = true;
    midBackup.changed.wait_for(lock, std::chrono::minutes(1), [] { return midBackup.committed; });
}

QDateTime at(int day, const char* time) { return QDateTime(QDate(2090, 3, day), QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm"))); }

// Waits until `done` holds, for at most `ms`: false when it did not (the caller fails with what it
// waited for). It only looks again between other threads' turns; it never sleeps.
template <typename Done>
bool within(int ms, Done&& done) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        std::this_thread::yield();
    }
    return true;
}

// One value of a database file read without a server (immutable: nothing made beside it).
QString valueOf(const QString& file, const QString& sql) {
    sqlite3* db = server::openBackup(file);
    if (!db) return QStringLiteral("<cannot be opened>");
    QString out;
    try {
        server::Stmt st(db, sql);
        if (st.step()) out = st.text(0);
    } catch (const server::DbError& e) {
        out = e.text();
    }
    sqlite3_close(db);
    return out;
}

// Overwrites the first page of `table` in a database file (no server has it open) with noise: one
// damaged page, the rest of the file whole.
bool damagePageOf(const QString& file, const QString& table) {
    const qint64 pageSize = valueOf(file, QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 root = valueOf(file, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(table)).toLongLong();
    QFile f(file);
    if (pageSize < 512 || root < 2 || !f.open(QIODevice::ReadWrite) || !f.seek((root - 1) * pageSize)) return false;
    QByteArray noise(int(pageSize), '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 37 + 11) & 0xff);
    return f.write(noise) == noise.size();
}

// The write-ahead log a test watches while a restore copies, and the size at which its disk is full
// (fault::onWrite then switches fault::diskFull on); the largest size the log reached.
QString fillingLog;
qint64 fullAt = 0;
std::atomic<qint64> logReached{0};
void fillUpAtLogSize() {
    const qint64 size = QFileInfo(fillingLog).size();
    if (size > logReached) logReached = size;
    if (size > fullAt) fault::diskFull = true;
}

// The lines the engine log got (server::setEngineLog).
std::mutex engineLinesMutex;
QStringList engineLines;
void keepEngineLine(const QString& line) {
    const std::lock_guard<std::mutex> g(engineLinesMutex);
    engineLines << line;
}

// A word of the database engine's in a text a user reads (its texts are English; the server's are not).
QString engineWordIn(const QString& text) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    return word.match(text).captured(0);
}

// Copies the live server's system database and account set into `dir` (the copies closed: no journal
// beside them).
bool copyLiveData(const QString& liveDir, const QString& dir) {
    server::Store live(liveDir), copy(dir);
    for (const QString& name : {QString::fromLatin1(server::Store::kSystemName), kDb}) {
        sqlite3* from = live.open(name);
        sqlite3* to = copy.open(name, true);
        const int rc = server::copyDatabase(to, from);
        sqlite3_close(to);
        sqlite3_close(from);
        if (rc != SQLITE_DONE) return false;
    }
    return true;
}

// A copy of the database file `from` made again with pages of `pageSize` bytes, written to `to`.
bool copyWithPageSize(const QString& from, const QString& to, int pageSize) {
    QTemporaryDir work;
    const QString temp = work.filePath(QStringLiteral("copy.db"));
    if (!work.isValid() || !QFile::copy(from, temp)) return false;
    sqlite3* db = nullptr;
    const QByteArray remake = "PRAGMA journal_mode=DELETE; PRAGMA page_size=" + QByteArray::number(pageSize) + "; VACUUM;";
    const bool made = sqlite3_open(temp.toUtf8().constData(), &db) == SQLITE_OK && sqlite3_exec(db, remake.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return made && valueOf(temp, QStringLiteral("PRAGMA page_size")).toInt() == pageSize && QFile::copy(temp, to);
}

}  // namespace

class BackupsTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    int clerk = 0;

    QString folder(const char* company = "demo") const { return server.dataDir() + QStringLiteral("/backup/") + QLatin1String(company); }
    // Every file of a company's backup folder, finished or not.
    QStringList folderFiles() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    QStringList backups() const {
        QStringList names = QDir(folder()).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
        for (QString& n : names) n.chop(3);
        return names;
    }
    // A statement the test runs on a live server's file itself: empty, or why it failed.
    QString exec(const QString& dbName, const QString& sql) {
        server::Store store(server.dataDir());
        sqlite3* db = nullptr;
        const QString why = failureOf([&] {
            db = store.open(dbName);
            sqlite3_busy_timeout(db, 10000);
            server::exec(db, sql);
        });
        sqlite3_close_v2(db);
        return why;
    }
    QString accountName() {
        server::Store store(server.dataDir());
        sqlite3* sys = store.open(QString::fromLatin1(server::Store::kSystemName));
        server::Stmt st(sys, QStringLiteral("SELECT ACTNAME FROM DEIM_SYSACT WHERE IDX = 1"));
        const QString name = st.step() ? st.text(0) : QString();
        sqlite3_close_v2(sys);
        return name;
    }
    // One value of a database file read without the server.
    static QString scalarOf(const QString& file, const QString& sql) {
        sqlite3* db = nullptr;
        QString out;
        if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            try {
                server::Stmt st(db, sql);
                if (st.step()) out = st.text(0);
            } catch (const server::DbError& e) {
                out = e.text();
            }
        }
        sqlite3_close_v2(db);
        return out;
    }
    VariantList saveTimes(Client& c, int account, const Variant& first, const Variant& second) {
        return call(c.main, "QTwoDataByIntAndDate",
                    {Variant(int32_t(account)), Variant(int32_t(0)), first, second, Variant(), Variant(), Variant("QSYSTGetBackUpSelf"), Variant(false)});
    }

    // The helpers below that call the server answer what a call raised instead of letting it leave the
    // test function (which would end the program).
    // Confirms the administrator's (empty) password and restores the backup `name` into the session's
    // account set: "restored", or the server's refusal.
    static QString restore(Client& c, int account, const QString& name) {
        try {
            VariantList r =
                call(c.main, "QDataByInt", {Variant(int32_t(account)), Variant(int32_t(0)), Variant(QString()), Variant("QUSERGetAdminPass"), Variant(false)});
            if (!(r[2] == Variant(true))) return QStringLiteral("<not confirmed>");
            r = call(c.main, "UDeltaData",
                     {Variant(int32_t(account)), Variant("admin"), Variant(name), Variant(false), Variant(), Variant("UUSERUpdateReBackUp")});
            return r[3].toBool() ? QStringLiteral("restored") : r[4].toString();
        } catch (const std::exception& e) {
            return QStringLiteral("<raised: %1>").arg(QString::fromUtf8(e.what()));
        }
    }

    // The test's own connections to a live server's files wait while the server writes or checkpoints
    // them (after a restore, its last connection to the set closing), for at most half a minute.
    static void waitWhileBusy(DemoFiles& files) {
        sqlite3_busy_timeout(files.db, 30000);
        sqlite3_busy_timeout(files.sys, 30000);
    }
    // The names the restore window lists for an account set (QUSERGetBackUpList).
    static QStringList backupList(Client& c, int account) {
        try {
            const VariantList r =
                call(c.main, "QDataByInt", {Variant(int32_t(account)), Variant(int32_t(0)), Variant(), Variant("QUSERGetBackUpList"), Variant(false)});
            QStringList names;
            if (const DataPacket* p = r[2].packet())
                for (const VariantList& row : p->rows) names << row[size_t(p->fieldIndex(QStringLiteral("NAME")))].toString();
            return r[4].toBool() ? names : QStringList{QStringLiteral("<refused>")};
        } catch (const std::exception& e) {
            return QStringList{QStringLiteral("<raised: %1>").arg(QString::fromUtf8(e.what()))};
        }
    }
    // A new account set of the session's company: its database made, the initial script run on it,
    // registered. The step that fails answers its text.
    static QString createAccount(Client& c, const QString& db, const QString& name) {
        try {
            VariantList r =
                call(c.main, "UDeltaData", {Variant(int32_t(0)), Variant("admin"), Variant(db), Variant(false), Variant(), Variant("UACNTCREATEDATABASE")});
            if (!r[3].toBool()) return QStringLiteral("create: ") + r[4].toString();
            QFile script(QCoreApplication::applicationDirPath() + QStringLiteral("/InitAccount.sql"));
            if (!script.open(QIODevice::ReadOnly)) return QStringLiteral("no initial script");
            for (const QString& batch : server::splitGo(QString::fromUtf8(script.readAll()))) {
                r = call(c.query, "ExecSQL", {Variant(db), Variant(batch), Variant(), Variant(false)});
                if (!r[3].toBool()) return QStringLiteral("script: ") + r[2].toString();
            }
            r = call(c.main, "UTwoDeltaData",
                     {Variant(int32_t(2026)), Variant(int32_t(1)), Variant("admin"), Variant(db), Variant(name), Variant(false), Variant("0BELQ"),
                      Variant("UACNTADDACCOUNT")});
            return r[5].toBool() ? QString() : QStringLiteral("add: ") + r[6].toString();
        } catch (const std::exception& e) {
            return QStringLiteral("raised: %1").arg(QString::fromUtf8(e.what()));
        }
    }
    static int accountIdx(Client& c, const QString& db) {
        try {
            const VariantList r =
                call(c.main, "QDataByInt", {Variant(int32_t(0)), Variant(int32_t(1)), Variant(int32_t(1)), Variant("QUSERGetAct"), Variant(false)});
            if (const DataPacket* p = r[2].packet())
                for (const VariantList& row : p->rows)
                    if (row[size_t(p->fieldIndex(QStringLiteral("DATABASENAME")))].toString() == db) return row[0].toInt();
            return 0;
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
            return 0;
        }
    }
    // Confirms the administrator's (empty) password of an account set for the session of `c`.
    static bool confirmAdmin(Client& c, int account) {
        try {
            const VariantList r =
                call(c.main, "QDataByInt", {Variant(int32_t(account)), Variant(int32_t(0)), Variant(QString()), Variant("QUSERGetAdminPass"), Variant(false)});
            return r[2] == Variant(true);
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
            return false;
        }
    }
    // A backup of an account set under `name` with the parameter `param`: the name taken, or the refusal.
    static std::pair<bool, QString> backUp(Client& c, int account, const QString& name, const Variant& param = Variant()) {
        try {
            const VariantList r =
                call(c.main, "UDeltaData", {Variant(int32_t(account)), Variant("admin"), Variant(name), Variant(false), param, Variant("UUSERUpdateBackUp")});
            return {r[3].toBool(), r[4].toString()};
        } catch (const std::exception& e) {
            return {false, QStringLiteral("<raised: %1>").arg(QString::fromUtf8(e.what()))};
        }
    }
    // The mark of a safety backup nobody is asked about, for `name`.
    static Variant nextFree(const QString& name) { return Variant(QLatin1String(backupmarks::kNextFree) + name); }
    // Deletes an account set as the chooser does: the administrator's password confirmed, the set backed
    // up under `name` (a safety backup: the next free name), then deleted. Answers the name the backup
    // took, or why a step failed.
    static QString chooserDelete(Client& c, int account, const QString& name) {
        try {
            if (!confirmAdmin(c, account)) return QStringLiteral("<not confirmed>");
            VariantList r = call(c.main, "UDeltaData",
                                 {Variant(int32_t(account)), Variant("admin"), Variant(name), Variant(false), nextFree(name), Variant("UUSERUpdateBackUp")});
            if (!r[3].toBool()) return QStringLiteral("backup: ") + r[4].toString();
            const QString taken = r[4].toString();
            r = call(c.main, "UDeltaData", {Variant(int32_t(account)), Variant("admin"), Variant(), Variant(false), Variant(), Variant("UACNTDELETEACCOUNT")});
            return r[3].toBool() ? taken : QStringLiteral("delete: ") + r[4].toString();
        } catch (const std::exception& e) {
            return QStringLiteral("<raised: %1>").arg(QString::fromUtf8(e.what()));
        }
    }

    // Runs `f` while `folder` (inside the temporary folder `top`) may not be written: mode 0555, and as
    // root, whom permissions do not stop, under the effective user nobody, who owns the folder then.
    // False when the user cannot be switched.
    template <typename F>
    static bool withoutWriteTo(const QString& top, const QString& folder, F&& f) {
        const bool root = ::geteuid() == 0;
        const uid_t nobody = 65534;
        const QByteArray path = QFile::encodeName(folder);
        if (::chmod(QFile::encodeName(top).constData(), 0755) != 0) return false;
        if (root && ::chown(path.constData(), nobody, gid_t(-1)) != 0) return false;
        if (::chmod(path.constData(), 0555) != 0) return false;
        bool switched = !root || ::seteuid(nobody) == 0;
        if (switched) f();
        if (root && switched && ::seteuid(0) != 0) std::abort();
        ::chmod(path.constData(), 0755);
        if (root) switched = ::chown(path.constData(), 0, gid_t(-1)) == 0 && switched;
        return switched;
    }

private slots:
    void initTestCase() {
        fault::install();
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QCOMPARE(exec(kDb, QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL) VALUES ('bk01', '备份员', '', 0, 0)")), QString());
        server::Store store(server.dataDir());
        sqlite3* db = store.open(kDb);
        server::Stmt st(db, QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'bk01'"));
        QVERIFY(st.step());
        clerk = int(st.int64(0));
        sqlite3_close_v2(db);
    }

    // The times of the session's account set, by a user with the backup right; the list answers them.
    void timesThroughTheCommand() {
        Client admin(server.port());
        admin.bind();
        const Variant nine(QDateTime(QDate::currentDate(), QTime(9, 30))), evening(QDateTime(QDate::currentDate(), QTime(21, 15)));
        VariantList r = saveTimes(admin, 1, nine, evening);
        QVERIFY2(r[7].toBool(), qPrintable(r[5].toString()));
        VariantList list =
            call(admin.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(1)), Variant(int32_t(1)), Variant("QUSERGetAct"), Variant(false)});
        QVERIFY(list[4].toBool());
        const DataPacket* p = list[2].packet();
        QVERIFY(p && !p->rows.empty());
        QCOMPARE(p->rows[0][size_t(p->fieldIndex(QStringLiteral("idx")))].toInt(), 1);
        QCOMPARE(p->rows[0][size_t(p->fieldIndex(QStringLiteral("backuptimea")))].toString(), QStringLiteral("09:30:00"));
        QCOMPARE(p->rows[0][size_t(p->fieldIndex(QStringLiteral("backuptimeb")))].toString(), QStringLiteral("21:15:00"));
        // Another account set, a user without the backup right: refused.
        QVERIFY(!saveTimes(admin, 2, nine, evening)[7].toBool());
        Client c(server.port());
        c.bind(clerk);
        QVERIFY(!saveTimes(c, 1, nine, evening)[7].toBool());
        QCOMPARE(exec(kDb, QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 219, 1)").arg(clerk)), QString());
        QVERIFY(saveTimes(c, 1, nine, evening)[7].toBool());
    }

    // The scheduler under a clock the test controls, days far ahead (the live server's own clock
    // finds nothing due in them).
    void scheduler() {
        server::ServerOptions o;
        o.dataDir = server.dataDir();
        server::ServerContext ctx(o);
        sqlite3* sys = ctx.store.open(QString::fromLatin1(server::Store::kSystemName));
        sqlite3_busy_timeout(sys, 10000);
        server::saveBackupTimes(sys, 1, QTime(9, 0), QTime(18, 0), clerk, at(1, "08:00"));
        const QString name = accountName();
        const struct {
            QDateTime now;
            QStringList taken;  // "day_time_which" of the backups this run takes
        } runs[] = {
            {at(1, "08:59"), {}},
            {at(1, "09:00"), {"20900301_0900_1"}},
            {at(1, "09:30"), {}},  // one per time and day
            {at(1, "18:05"), {"20900301_1800_2"}},
            {at(1, "23:59"), {}},
            {at(2, "08:00"), {}},
            {at(4, "12:00"), {"20900303_1800_2", "20900304_0900_1"}},  // down two days: each time's latest missed day
            {at(4, "17:59"), {}},
            {at(5, "19:00"), {"20900305_0900_1", "20900305_1800_2"}},  // both times missed
        };
        for (const auto& run : runs) {
            const QStringList before = backups();
            const int taken = server::runDueBackups(ctx, run.now);
            QStringList expected;
            for (const QString& t : run.taken) expected << name + QLatin1Char('_') + t;
            QStringList added = backups();
            for (const QString& b : before) added.removeOne(b);
            added.sort();
            QCOMPARE(added, expected);
            QCOMPARE(taken, int(expected.size()));
        }
        // The user who set the times lost the backup right: nothing is taken, nothing waits.
        QCOMPARE(exec(kDb, QStringLiteral("DELETE FROM STM_OPRATORPURVIEW WHERE OPRATORIDX = %1 AND OBJECTIDX = 219").arg(clerk)), QString());
        const QStringList before = backups();
        QCOMPARE(server::runDueBackups(ctx, at(7, "12:00")), 0);
        QCOMPARE(backups(), before);
        QCOMPARE(exec(kDb, QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 219, 1)").arg(clerk)), QString());
        QCOMPARE(server::runDueBackups(ctx, at(7, "12:30")), 0);
        QCOMPARE(server::runDueBackups(ctx, at(8, "12:00")), 2);

        // Two times of one minute: two files.
        server::saveBackupTimes(sys, 1, QTime(10, 0, 0), QTime(10, 0, 30), clerk, at(9, "08:00"));
        QCOMPARE(server::runDueBackups(ctx, at(9, "10:01")), 2);
        QVERIFY(backups().contains(name + QStringLiteral("_20900309_1000_1")));
        QVERIFY(backups().contains(name + QStringLiteral("_20900309_1000_2")));

        // A full disk: the backups fail, nothing of them is left, and both are taken once the disk has room
        // again.
        server::saveBackupTimes(sys, 1, QTime(11, 0), QTime(11, 5), clerk, at(10, "08:00"));
        const QStringList files = folderFiles();
        fault::diskFull = true;
        const int whileFull = server::runDueBackups(ctx, at(10, "11:06")) + server::runDueBackups(ctx, at(10, "11:10"));
        fault::diskFull = false;
        QCOMPARE(whileFull, 0);
        QCOMPARE(folderFiles(), files);
        QCOMPARE(server::runDueBackups(ctx, at(10, "11:20")), 2);
        QVERIFY(backups().contains(name + QStringLiteral("_20900310_1105_2")));
        sqlite3_close_v2(sys);
    }

    // The folder of a company's backups: its code when that is a safe name, never a path, never one that
    // looks like a company key of the earlier layout.
    void folderNames() {
        const struct {
            const char* code;
            const char* folder;
        } cases[] = {{"demo", "demo"},   {"Acme-2_x", "acme-2_x"},  {"123", "+313233"}, {"../x", "+2e2e2f78"},
                     {"a b", "+612062"}, {"公司", "+e585ace58fb8"}, {"Äx", "+c38478"},  {"äx", "+c3a478"}};
        for (const auto& k : cases) QCOMPARE(server::backupFolderName(QString::fromUtf8(k.code)), QString::fromLatin1(k.folder));
    }

    // One rule for company codes: the registry's unique code, the backup folder and the restore's check
    // of a backup's owner agree on every pair: "Äx" and "äx" are two companies with two folders, and
    // neither restores the other's backup; "Demo" and "demo" are one.
    void companyCodesCompareOneWay() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        server::Store store(dir.path());
        store.initSystem();
        sqlite3* sys = store.open(QString::fromLatin1(server::Store::kSystemName));
        const struct {
            const char *a, *b;
            bool same;
        } pairs[] = {{"Äx", "äx", false},    {"Demo", "demo", true},   {" demo ", "DEMO", true}, {"ÉCOLE", "école", false},
                     {"公司", "公司", true}, {"acme", "acme2", false}, {"Ǆ", "ǆ", false}};
        int n = 0;
        for (const auto& p : pairs) {
            const QString a = QString::fromUtf8(p.a), b = QString::fromUtf8(p.b);
            QCOMPARE(server::sameCompanyCode(a, b), p.same);
            QCOMPARE(server::backupFolderName(a) == server::backupFolderName(b), p.same);
            server::BackupInfo backup;
            backup.companyCode = b;
            QCOMPARE(server::backupBelongsTo(backup, a), p.same);
            // The registry takes the second code as a company of its own exactly when the codes differ.
            server::exec(sys, QStringLiteral("DELETE FROM DEIM_CORP"));
            server::exec(sys, QStringLiteral("INSERT INTO DEIM_CORP (CORPCODE, CORPNAME, PWDHASH) VALUES (?1, 'a', 'x')"), a.trimmed());
            bool secondTaken = true;
            try {
                server::exec(sys, QStringLiteral("INSERT INTO DEIM_CORP (CORPCODE, CORPNAME, PWDHASH) VALUES (?1, 'b', 'x')"), b.trimmed());
            } catch (const server::DbError&) {
                secondTaken = false;
            }
            QVERIFY2(secondTaken != p.same, p.a);
            ++n;
        }
        QCOMPARE(n, int(std::size(pairs)));
        sqlite3_close_v2(sys);
    }

    // Backups kept while codes compared with every letter in lower case ("Äx" and "äx" shared a
    // folder): each registered backup goes to the folder of the company it names; one without a
    // registration goes only where the earlier folder was one company's alone.
    void earlierFoldersMoved() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        server::Store store(dir.path());
        store.initSystem();
        {
            sqlite3* sys = store.open(QString::fromLatin1(server::Store::kSystemName));
            for (const char* code : {"Äx", "äx", "Öy", "demo"})
                server::exec(sys, QStringLiteral("INSERT INTO DEIM_CORP (CORPCODE, CORPNAME, PWDHASH) VALUES (?1, 'c', 'x')"), QString::fromUtf8(code));
            sqlite3_close_v2(sys);
        }
        const QString root = dir.path() + QStringLiteral("/backup/");
        // A backup file whose registration names `code` (none: no registration).
        auto put = [&](const QString& folder, const char* name, const char* code) {
            QDir().mkpath(root + folder);
            sqlite3* db = nullptr;
            sqlite3_open((root + folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".db")).toUtf8().constData(), &db);
            server::exec(db, "CREATE TABLE STM_USR (IDX INT)");
            if (code) {
                server::exec(db, "CREATE TABLE SYS_REGISTRATION (CORPCODE TEXT, ACTNAME TEXT)");
                server::exec(db, QStringLiteral("INSERT INTO SYS_REGISTRATION VALUES (?1, 'a')"), QString::fromUtf8(code));
            }
            sqlite3_close_v2(db);
        };
        const QString shared = server::backupFolderName(QStringLiteral("äx"));  // where "Äx" kept its backups too
        put(shared, "upper", "Äx");
        put(shared, "lower", "äx");
        put(shared, "nobody", nullptr);
        put(QStringLiteral("+c3b679"), "alone", nullptr);  // "Öy" in lower case: its folder alone
        put(QStringLiteral("demo"), "plain", "demo");
        server::moveBackupsOfEarlierFolders(store);
        auto names = [&](const char* code) {
            QStringList out;
            for (const server::BackupInfo& b : server::companyBackups(store, QString::fromUtf8(code))) out << b.name;
            out.sort();
            return out;
        };
        QCOMPARE(names("Äx"), QStringList{QStringLiteral("upper")});
        QCOMPARE(names("äx"), (QStringList{QStringLiteral("lower"), QStringLiteral("nobody")}));
        QCOMPARE(names("Öy"), QStringList{QStringLiteral("alone")});
        QCOMPARE(names("demo"), QStringList{QStringLiteral("plain")});
        QVERIFY(!QDir(root + QStringLiteral("+c3b679")).exists());
    }

    // The gate of an account set: a call running when a restore begins ends first; a call that comes
    // while the restore runs waits, and enters only after it, logged out of the replaced set; a log-in
    // made at the generation before the restore (bound after the restore logged the sessions out) is
    // ended at its next call, one made after it is not. A second restore, or one whose calls do not end
    // in time, is refused and leaves the set free. A restore that replaced nothing (its copy failed)
    // lets the calls that waited go on in their log-ins.
    void restoreHoldsTheAccountSet() {
        server::SessionRegistry sessions;
        auto boundAt = [&](quint64 generation) {
            auto s = sessions.create();
            server::Identity i;
            i.companyIdx = 1;
            i.companyCode = QStringLiteral("demo");
            i.accountIdx = 1;
            i.databaseName = kDb;
            i.userIdx = 1;
            i.generation = generation;
            s->setIdentity(i);
            return s;
        };
        quint64 before = 0;
        QVERIFY(sessions.gates.current(kDb, &before));
        auto running = boundAt(before), coming = boundAt(before);
        std::optional<server::AccountSetPass> runningCall;
        runningCall.emplace(sessions, *running);
        QVERIFY(runningCall->identity().hasAccount());

        // A restore that cannot have the set: the call running does not end within its time.
        {
            const server::RestoreHold refused(sessions.gates, kDb, 0, 0);
            QVERIFY(!refused.held());
        }
        quint64 g = 0;
        QVERIFY(sessions.gates.current(kDb, &g));
        QCOMPARE(g, before);

        std::atomic<bool> replaced{false}, secondRefused{false}, nobodyWaited{false};
        TestThread restore([&] {
            const server::RestoreHold hold(sessions.gates, kDb, 0, 60000);
            if (!hold.held()) return;
            secondRefused = !server::RestoreHold(sessions.gates, kDb, 0, 0).held();
            // The coming call waits at the gate.
            if (!within(60000, [&] { return sessions.gates.waiting(kDb) >= 1; })) {
                nobodyWaited = true;
                return;
            }
            hold.replaced();  // the database is replaced here
            sessions.unbindDatabase(kDb);
            replaced = true;
        });
        if (!within(60000, [&] { return !sessions.gates.current(kDb, &g); })) {
            runningCall.reset();
            restore.join();
            QFAIL("the restore did not take the account set within 60 s");
        }
        bool enteredAfter = false, loggedOut = false;
        TestThread call([&] {
            const server::AccountSetPass pass(sessions, *coming);
            enteredAfter = replaced;
            loggedOut = !pass.identity().hasAccount() && pass.identity().companyIdx == 1 && coming->loginEndedByRestore();
        });
        runningCall.reset();  // the running call ends: the restore goes on
        QVERIFY_THREAD(restore);
        QVERIFY_THREAD(call);
        QVERIFY2(!nobodyWaited, "the call that came while the restore held the account set did not wait at its gate within 60 s");
        QVERIFY(replaced);
        QVERIFY(secondRefused);
        QVERIFY(enteredAfter);
        QVERIFY(loggedOut);

        quint64 after = 0;
        QVERIFY(sessions.gates.current(kDb, &after));
        QVERIFY(after != before);
        auto stale = boundAt(before), fresh = boundAt(after);
        {
            const server::AccountSetPass pass(sessions, *stale);
            QVERIFY(!pass.identity().hasAccount());
            QVERIFY(stale->loginEndedByRestore());
        }
        {
            const server::AccountSetPass pass(sessions, *fresh);
            QVERIFY(pass.identity().hasAccount());
            QVERIFY(!fresh->loginEndedByRestore());
        }

        // A restore whose copy failed: the call that waited meanwhile enters in its log-in, and the
        // generation stays.
        auto waiting = boundAt(after);
        std::atomic<bool> failedCopyHeld{false};
        bool keptLogin = false;
        std::optional<TestThread> waiter;
        {
            const server::RestoreHold failed(sessions.gates, kDb, 0, 60000);
            failedCopyHeld = failed.held();
            if (failedCopyHeld) {
                waiter.emplace([&] {
                    const server::AccountSetPass pass(sessions, *waiting);
                    keptLogin = pass.identity().hasAccount() && !waiting->loginEndedByRestore();
                });
                if (!within(60000, [&] { return sessions.gates.waiting(kDb) >= 1; })) {
                    failedCopyHeld = false;  // let go below; the waiter enters then
                }
            }
        }  // nothing replaced: let go
        if (waiter) QVERIFY_THREAD(*waiter);
        QVERIFY2(failedCopyHeld, "the second restore did not hold the account set, or the call that came did not wait at its gate within 60 s");
        QVERIFY(keptLogin);
        quint64 still = 0;
        QVERIFY(sessions.gates.current(kDb, &still));
        QCOMPARE(still, after);
    }

    // Against the live server: a client saved bill k after the backup; the restore hands the key k out
    // again, to another client's new bill. The first client's audit of "its" bill k is answered that its
    // log-in ended, and the other client's bill stays unaudited.
    void keysFromBeforeARestoreAreNotHonoured() {
        DemoFiles files(server.dataDir());
        files.openBooks();
        const server::posting::BillType& purchase = *server::posting::goodsBillType(2);
        const int64_t wh = files.newWarehouse(QStringLiteral("恢复仓")), partner = files.newPartner(QStringLiteral("RS1"), QStringLiteral("恢复单位"));
        const int64_t goods = files.newGoods(QStringLiteral("RSG1"), QStringLiteral("恢复货品"));
        QString error;
        QVERIFY2(server::backupDatabase(files.store, QStringLiteral("demo"), files.db, QStringLiteral("keys"), &error), qPrintable(error));
        const QDate today = QDate::currentDate();
        Client early(server.port()), admin(server.port());
        early.bind();
        admin.bind();
        const VariantList own = saveGoodsBill(early.main, 2, today, goodsBillHeader(purchase, today, partner, wh), goodsBillLines(purchase, {{goods, 1, 10}}));
        QVERIFY2(own[7].toBool(), qPrintable(own[8].toString()));
        const int key = own[6].toInt();

        QCOMPARE(restore(admin, 1, QStringLiteral("keys")), QStringLiteral("restored"));
        Client later(server.port());
        later.bind();
        QList<GoodsLine> seven;
        for (int i = 1; i <= 7; ++i) seven << GoodsLine{goods, double(i), 3};
        const VariantList other = saveGoodsBill(later.main, 2, today, goodsBillHeader(purchase, today, partner, wh), goodsBillLines(purchase, seven));
        QVERIFY2(other[7].toBool(), qPrintable(other[8].toString()));
        QCOMPARE(other[6].toInt(), key);  // the restored counter hands the key out again

        QCOMPARE(refusalOf([&] { postBill(early.main, purchase.auditMethod, purchase.audit, key); }), QString::fromUtf8(wire::kLoginEndedByRestore));
        QCOMPARE(files.num(QStringLiteral("SELECT AUDIT FROM %1 WHERE IDX = %2").arg(QLatin1String(purchase.header)).arg(key)), 0.0);
        // The early client logs in again and works on the restored data.
        early.bind();
        const VariantList r = postBill(early.main, purchase.auditMethod, purchase.audit, key);
        QVERIFY2(r[3].toBool(), qPrintable(r[4].toString()));
    }

    // Against the live server: a client saves bill after bill while the account set is restored. Whatever
    // the moment each save meets the restore at, none of them is in the restored data: those before it
    // are undone with the rest, and every one after it is answered that the log-in ended, never run.
    void savesAcrossARestoreNeverLand() {
        DemoFiles files(server.dataDir());
        files.openBooks();
        const server::posting::BillType& purchase = *server::posting::goodsBillType(2);
        const int64_t wh = files.newWarehouse(QStringLiteral("跨恢复仓")), partner = files.newPartner(QStringLiteral("RS2"), QStringLiteral("跨恢复单位"));
        const int64_t goods = files.newGoods(QStringLiteral("RSG2"), QStringLiteral("跨恢复货品"));
        QString error;
        QVERIFY2(server::backupDatabase(files.store, QStringLiteral("demo"), files.db, QStringLiteral("across"), &error), qPrintable(error));
        Client saver(server.port()), admin(server.port());
        saver.bind();
        admin.bind();
        const QDate today = QDate::currentDate();
        // What the saving thread found, under `m`; `changed` tells the test of each save.
        std::mutex m;
        std::condition_variable changed;
        int saved = 0, savedAfter = 0;
        bool stopped = false;
        std::atomic<bool> restored{false};
        QString endedWith, refused;
        TestThread saves([&] {
            const auto stop = [&](QString* why, const QString& text) {
                const std::lock_guard<std::mutex> g(m);
                *why = text;
                stopped = true;
                changed.notify_all();
            };
            for (;;) {
                const bool after = restored;
                try {
                    const VariantList r =
                        saveGoodsBill(saver.main, 2, today, goodsBillHeader(purchase, today, partner, wh), goodsBillLines(purchase, {{goods, 1, 2}}));
                    if (!r[7].toBool()) return stop(&refused, r[8].toString());
                } catch (const RemoteException& e) {
                    return stop(&endedWith, e.text());
                }
                const std::lock_guard<std::mutex> g(m);
                ++saved;
                if (after) ++savedAfter;  // a save that began after the restore had ended must not run
                changed.notify_all();
                if (savedAfter >= 3) {
                    stopped = true;
                    return;
                }
            }
        });
        bool fiveSaved = false;
        {
            std::unique_lock<std::mutex> lock(m);
            fiveSaved = changed.wait_for(lock, std::chrono::seconds(60), [&] { return saved >= 5 || stopped; }) && saved >= 5;
        }
        if (!fiveSaved) {
            restored = true;  // the saving thread ends after three more saves at the most
            saves.join();
            QFAIL(qPrintable(QStringLiteral("the client did not save five bills within 60 s (refused: %1; ended: %2)").arg(refused, endedWith)));
        }
        const QString restoredText = restore(admin, 1, QStringLiteral("across"));
        restored = true;
        QVERIFY_THREAD(saves);
        QCOMPARE(restoredText, QStringLiteral("restored"));
        QCOMPARE(refused, QString());
        QCOMPARE(savedAfter, 0);
        QCOMPARE(endedWith, QString::fromUtf8(wire::kLoginEndedByRestore));
        QCOMPARE(
            files.num(
                QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = %3").arg(QLatin1String(purchase.header), QLatin1String(purchase.counterpart)).arg(partner)),
            0.0);
    }

    // A backup with one damaged page (written over after it was taken) is refused before anything of
    // the live books changes: the restore says the backup is damaged, a goods saved since the backup is
    // still there, the live file reads whole and the clients logged in go on working.
    void damagedBackupRefused() {
        DemoFiles files(server.dataDir());
        QString error;
        QVERIFY2(server::backupDatabase(files.store, QStringLiteral("demo"), files.db, QStringLiteral("damaged"), &error), qPrintable(error));
        QVERIFY(damagePageOf(folder() + QStringLiteral("/damaged.db"), QStringLiteral("BEIM_GOODS")));
        const int64_t since = files.newGoods(QStringLiteral("DMG1"), QStringLiteral("备份后的货品"));
        Client admin(server.port()), other(server.port());
        admin.bind();
        other.bind();
        const QString refused = restore(admin, 1, QStringLiteral("damaged"));
        QVERIFY2(refused.startsWith(QStringLiteral("数据库恢复失败：备份文件已损坏")) && refused.endsWith(QStringLiteral("帐套数据未作任何改动")),
                 qPrintable(refused));
        QVERIFY2(engineWordIn(refused).isEmpty(), qPrintable(refused));
        QCOMPARE(files.num(QStringLiteral("SELECT count(*) FROM BEIM_GOODS WHERE IDX = %1").arg(since)), 1.0);
        QCOMPARE(files.text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        for (Client* c : {&admin, &other}) {
            const VariantList r =
                call(c->main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(0)), Variant(), Variant("QUSERGetBackUpList"), Variant(false)});
            QVERIFY(r[4].toBool());
        }
    }

    // A set's own backup is one of its company, database name and set name, whenever the set was made and
    // whatever number it has: one whose registration names another time of making or another number (the
    // set made again after its deletion, or on another server) is listed and restored, and so is one
    // written before the registration carried the database name, by what it carries. One of another set
    // of the company (another database, another name, or both) or of another company is not listed, and
    // its restore is refused naming what differs, the books untouched.
    void onlyTheSetsOwnBackupRestores() {
        DemoFiles files(server.dataDir());
        waitWhileBusy(files);
        const QString set = accountName();
        const struct {
            const char* name;
            const char* change;  // of the registration the backup carries
            QString refusal;     // empty: the set's own
        } cases[] = {
            {"ownset", nullptr, {}},
            {"remade", "UPDATE SYS_REGISTRATION SET BUILDATE = '2001-02-03 04:05:06'", {}},
            {"othernumber", "UPDATE SYS_REGISTRATION SET ACTIDX = 77", {}},
            {"earlier", "ALTER TABLE SYS_REGISTRATION DROP COLUMN DATABASENAME; UPDATE SYS_REGISTRATION SET ACTIDX = 77", {}},
            {"otherdatabase", "UPDATE SYS_REGISTRATION SET DATABASENAME = 'Quorvel_other'",
             QStringLiteral("数据库名不同（备份：“Quorvel_other”，本帐套：“%1”）").arg(kDb)},
            {"othername", "UPDATE SYS_REGISTRATION SET ACTNAME = '已删除的帐套'",
             QStringLiteral("帐套名称不同（备份：“已删除的帐套”，本帐套：“%1”）").arg(set)},
            {"otherboth", "UPDATE SYS_REGISTRATION SET DATABASENAME = 'Quorvel_other', ACTNAME = '已删除的帐套'",
             QStringLiteral("数据库名不同（备份：“Quorvel_other”，本帐套：“%1”），帐套名称不同（备份：“已删除的帐套”，本帐套：“%2”）").arg(kDb, set)},
            {"othercompany", "UPDATE SYS_REGISTRATION SET CORPCODE = 'acme', DATABASENAME = 'Quorvel_other'",
             QStringLiteral("公司不同（备份：acme，本公司：demo）")},
        };
        QString error;
        for (const auto& k : cases) {
            QVERIFY2(server::backupDatabase(files.store, QStringLiteral("demo"), files.db, QString::fromLatin1(k.name), &error), qPrintable(error));
            QCOMPARE(valueOf(folder() + QStringLiteral("/%1.db").arg(QLatin1String(k.name)), QStringLiteral("SELECT DATABASENAME FROM SYS_REGISTRATION")), kDb);
            if (!k.change) continue;
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open((folder() + QStringLiteral("/%1.db").arg(QLatin1String(k.name))).toUtf8().constData(), &db), SQLITE_OK);
            server::exec(db, QString::fromUtf8(k.change));
            sqlite3_close(db);
        }
        const int64_t since = files.newGoods(QStringLiteral("SET1"), QStringLiteral("恢复前的货品"));
        Client admin(server.port());
        admin.bind();
        const QStringList listed = backupList(admin, 1);
        for (const auto& k : cases) {
            QVERIFY2(listed.contains(QString::fromLatin1(k.name)) == k.refusal.isEmpty(), k.name);
            if (k.refusal.isEmpty()) continue;
            QCOMPARE(restore(admin, 1, QString::fromLatin1(k.name)),
                     QStringLiteral("备份“%1”不是帐套“%2”的备份：%3。帐套数据未作任何改动").arg(QString::fromLatin1(k.name), set, k.refusal));
            QCOMPARE(files.num(QStringLiteral("SELECT count(*) FROM BEIM_GOODS WHERE IDX = %1").arg(since)), 1.0);
        }
        // Under another number, the set's own: restored (the goods saved since are gone with the rest).
        QCOMPARE(restore(admin, 1, QStringLiteral("othernumber")), QStringLiteral("restored"));
        QCOMPARE(files.num(QStringLiteral("SELECT count(*) FROM BEIM_GOODS WHERE IDX = %1").arg(since)), 0.0);
        for (const auto& k : cases) QFile::remove(folder() + QStringLiteral("/%1.db").arg(QLatin1String(k.name)));
    }

    // A backup the administrator names twice, with a goods saved between: the second is refused, saying the
    // name exists, and the first keeps its books; a parameter that names it without the mark, or the
    // mark of another name, replaces nothing; "replace:" with that very name (the administrator's Yes)
    // replaces it, and the answer names it.
    void oneNameIsNeverReplacedUnasked() {
        Client admin(server.port());
        admin.bind();
        const QString name = QStringLiteral("x1");
        const QString file = folder() + QStringLiteral("/x1.db");
        const auto backUp = [&](const Variant& param) {
            const VariantList r =
                call(admin.main, "UDeltaData", {Variant(int32_t(1)), Variant("admin"), Variant(name), Variant(false), param, Variant("UUSERUpdateBackUp")});
            return std::pair{r[3].toBool(), r[4].toString()};
        };
        const auto goods = [&] { return valueOf(file, QStringLiteral("SELECT count(*) FROM BEIM_GOODS WHERE GOODCODE = 'X1SALE'")); };
        auto [ok, answer] = backUp(Variant());
        QVERIFY2(ok, qPrintable(answer));
        QCOMPARE(answer, name);
        QCOMPARE(exec(kDb, QStringLiteral("INSERT INTO BEIM_GOODS (GOODCODE, GOODNAME) VALUES ('X1SALE', '备份之间的货品')")), QString());
        const QString exists = QStringLiteral("备份“x1”已存在，未覆盖原备份。请换一个备份文件名");
        for (const Variant& param : {Variant(), Variant(name), Variant(QStringLiteral("replace:x2")), Variant(QStringLiteral("replace: x1"))}) {
            std::tie(ok, answer) = backUp(param);
            QVERIFY(!ok);
            QCOMPARE(answer, exists);
            QCOMPARE(goods(), QStringLiteral("0"));
        }
        std::tie(ok, answer) = backUp(Variant(QStringLiteral("replace:x1")));
        QVERIFY2(ok, qPrintable(answer));
        QCOMPARE(answer, name);
        QCOMPARE(goods(), QStringLiteral("1"));
        QCOMPARE(backups().filter(QRegularExpression(QStringLiteral("^x1"))), QStringList{name});
        QVERIFY(QFile::remove(file));
        QCOMPARE(exec(kDb, QStringLiteral("DELETE FROM BEIM_GOODS WHERE GOODCODE = 'X1SALE'")), QString());
        // The names of deleted sets' backups, numbered ones too, are not the window's to take or replace.
        for (const char* deleted : {"a_deleted", "a_DELETED_2", "a_deleted_17"})
            for (const Variant& param : {Variant(), Variant(QStringLiteral("replace:") + QLatin1String(deleted))}) {
                const VariantList r = call(admin.main, "UDeltaData",
                                           {Variant(int32_t(1)), Variant("admin"), Variant(deleted), Variant(false), param, Variant("UUSERUpdateBackUp")});
                QVERIFY2(!r[3].toBool(), deleted);
                QVERIFY2(r[4].toString().startsWith(QStringLiteral("无效的备份名称")), qPrintable(r[4].toString()));
            }
    }

    // The backups nobody is asked about never take another backup's name: the safety backup before a
    // deletion or a clearing (marked so, in a session that confirmed the administrator's password), and
    // a daily one whose name a backup holds (one of a deleted set of that name) take the next free name;
    // the backup they would have replaced keeps its books. The confirmation alone does not make a typed
    // name one of them: without the mark (a parameter left from an earlier call, the mark of another
    // name) the name that exists is refused, as without it, and so is the mark without the
    // confirmation. And a backup whose name is taken while it copies (another finished meanwhile)
    // replaces nothing either: refused, or the next free name.
    void automaticBackupsTakeAFreeName() {
        Client c(server.port());
        c.bind();
        const QString name = QStringLiteral("%1%2Data").arg(accountName(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QVERIFY(QDir().mkpath(folder()));
        QFile older(folder() + QLatin1Char('/') + name + QStringLiteral(".db"));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("the books of a deleted set of that name");
        older.close();
        // The mark without the confirmation (a user with the backup right).
        QCOMPARE(backUp(c, 1, name, nextFree(name)), std::pair(false, server::backupExistsText(name)));
        QStringList taken;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(confirmAdmin(c, 1));
            // Confirmed, the name typed without the mark: refused as without the confirmation.
            for (const Variant& param : {Variant(), Variant(name), Variant(name + QStringLiteral("_2")), nextFree(QStringLiteral("other"))})
                QCOMPARE(backUp(c, 1, name, param), std::pair(false, server::backupExistsText(name)));
            const auto [ok, answer] = backUp(c, 1, name, nextFree(name));
            QVERIFY2(ok, qPrintable(answer));
            taken << answer;
        }
        QCOMPARE(taken, (QStringList{name + QStringLiteral("_2"), name + QStringLiteral("_3")}));
        // Named after a set whose name a backup name may not hold: stored under a name made of it, as a
        // typed one is; the safety backup marked with the name asked for takes the next free one.
        const QString odd = QStringLiteral("华东(一)2090-01-01Data");
        QCOMPARE(backUp(c, 1, odd), std::pair(true, QStringLiteral("华东_一_2090-01-01Data")));
        QVERIFY(confirmAdmin(c, 1));
        QCOMPARE(backUp(c, 1, odd, nextFree(odd)), std::pair(true, QStringLiteral("华东_一_2090-01-01Data_2")));
        taken << QStringLiteral("华东_一_2090-01-01Data") << QStringLiteral("华东_一_2090-01-01Data_2");
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("the books of a deleted set of that name"));
        older.close();
        for (const QString& t : taken) QVERIFY(QFile::remove(folder() + QLatin1Char('/') + t + QStringLiteral(".db")));

        // A daily backup (a clock far ahead) whose name a backup holds.
        server::ServerOptions o;
        o.dataDir = server.dataDir();
        server::ServerContext ctx(o);
        sqlite3* sys = ctx.store.open(QString::fromLatin1(server::Store::kSystemName));
        sqlite3_busy_timeout(sys, 10000);
        server::saveBackupTimes(sys, 1, QTime(9, 0), QTime(18, 0), 1, at(20, "08:00"));
        const QString daily = accountName() + QStringLiteral("_20900320_0900_1");
        QVERIFY(QFile::copy(older.fileName(), folder() + QLatin1Char('/') + daily + QStringLiteral(".db")));
        QCOMPARE(server::runDueBackups(ctx, at(20, "09:00")), 1);
        QVERIFY(QFile::exists(folder() + QLatin1Char('/') + daily + QStringLiteral("_2.db")));
        QCOMPARE(QFileInfo(folder() + QLatin1Char('/') + daily + QStringLiteral(".db")).size(), older.size());
        server::saveBackupTimes(sys, 1, QTime(23, 58), QTime(23, 59), 1, at(20, "10:00"));
        sqlite3_close_v2(sys);
        for (const QString& f : {daily, daily + QStringLiteral("_2")}) QVERIFY(QFile::remove(folder() + QLatin1Char('/') + f + QStringLiteral(".db")));
        QVERIFY(older.remove());

        // Another backup of the name finishes while this one copies (at its first write).
        DemoFiles files(server.dataDir());
        waitWhileBusy(files);
        static QString racer;
        static std::thread::id racing;
        racer = folder() + QStringLiteral("/race.db");
        racing = std::this_thread::get_id();
        fault::onWrite = [] {
            if (std::this_thread::get_id() != racing || QFile::exists(racer)) return;
            QFile f(racer);
            if (f.open(QIODevice::WriteOnly)) f.write("the other backup");
        };
        QString refusal, error, got;
        const bool refusedOk = server::backupDatabase(files.store, QStringLiteral("demo"), files.db, QStringLiteral("race"), &refusal);
        QFile::remove(racer);
        const bool nextOk = server::backupDatabase(files.store, QStringLiteral("demo"), files.db, QStringLiteral("race"), &error, nullptr,
                                                   server::ExistingBackup::NextFree, &got);
        fault::onWrite = nullptr;
        QVERIFY(!refusedOk);
        QCOMPARE(refusal, server::backupExistsText(QStringLiteral("race")));
        QVERIFY2(nextOk, qPrintable(error));
        QCOMPARE(got, QStringLiteral("race_2"));
        QFile other(racer);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("the other backup"));
        other.close();
        QCOMPARE(valueOf(folder() + QStringLiteral("/race_2.db"), QStringLiteral("SELECT count(*) > 0 FROM STM_USR")), QStringLiteral("1"));
        QCOMPARE(folderFiles().filter(QStringLiteral("race")), (QStringList{QStringLiteral("race.db"), QStringLiteral("race_2.db")}));
        QVERIFY(QFile::remove(racer) && QFile::remove(folder() + QStringLiteral("/race_2.db")));
    }

    // One rule for every backup's name: what a stored name may hold (letters, digits, '-', '_') names no
    // other place than a file of the backup folder, for every character; a name made of any text is
    // one (a valid name its own); what is added to a set's name is refused where it names a path, the
    // set's own name taken whatever it holds; a name fits a file name of the system however many bytes
    // its characters take.
    void storedBackupNamesStaySafe() {
        for (char32_t u = 0; u < 0x10000; ++u) {
            const QChar ch{char16_t(u)};
            const QString one(ch), around = QStringLiteral("a") + ch + QStringLiteral("b");
            if (validBackupName(one)) {
                const QChar::Category cat = ch.category();
                QVERIFY2(ch != QLatin1Char('/') && ch != QLatin1Char('\\') && ch != QLatin1Char('.') && ch != QLatin1Char(':') && !ch.isSpace() &&
                             !ch.isSurrogate() && cat != QChar::Other_Control && cat != QChar::Other_Format && cat != QChar::Other_NotAssigned &&
                             cat != QChar::Other_PrivateUse && !(ch.isPunct() && ch != QLatin1Char('-') && ch != QLatin1Char('_')),
                         qPrintable(QString::number(uint(u), 16)));
            }
            const QString stored = backupNameFrom(around);
            QVERIFY2(validBackupName(stored), qPrintable(QString::number(uint(u), 16)));
            QVERIFY2(stored == (validBackupName(one) ? around : QStringLiteral("a_b")), qPrintable(QString::number(uint(u), 16)));
        }
        const struct {
            const char* set;
            const char* asked;
            const char* stored;  // empty: refused
        } cases[] = {
            {"演示帐套", "演示帐套从B", "演示帐套从B"},  // a valid name is its own
            {"演示帐套", "x_deleted_2", "x_deleted_2"},
            {"华东(一)", "华东(一)w1", "华东_一_w1"},
            {"华东（一）", "华东（一）w 1", "华东_一_w_1"},
            {"a b", "  a b w1 ", "a_b_w1"},
            {"引号\"甲'", "引号\"甲'w1", "引号_甲_w1"},
            {"总部/../分部", "总部/../分部w1", "总部____分部w1"},  // the set's name holds what it holds
            {"总部/../分部", "总部/../分部../w1", ""},             // what is added may not name a path
            {"演示帐套", "../escape", ""},
            {"演示帐套", "演示帐套w/1", ""},
            {"演示帐套", "演示帐套w\\1", ""},
            {"演示帐套", "演示帐套..", ""},
            {"演示帐套", "演示帐套w\n1", ""},
            {"演示帐套", "演示帐套w\t1", ""},
            {"演示帐套", "演示帐套w\x01", ""},
            {"演示帐套", "演示帐套w\u202e1", "演示帐套w_1"},  // a direction mark is no path: made '_'
            {"演示帐套", "演示帐套𠀀", "演示帐套__"},         // beyond 16 bits: each half
            {"演示帐套", "  ", ""},
            {"", "(一)", "_一_"},
        };
        for (const auto& k : cases) QCOMPARE(server::storedBackupName(QString::fromUtf8(k.set), QString::fromUtf8(k.asked)), QString::fromUtf8(k.stored));
        // Long names of many bytes a character: cut to whole characters within the file name's room.
        const QString set = QString(50, QChar(0x4E00)), asked = set + QString(40, QChar(0x4E8C));
        const QString stored = server::storedBackupName(set, asked);
        QCOMPARE(stored, asked.left(76));
        QVERIFY(stored.toUtf8().size() <= kMostBackupNameBytes && validBackupName(stored));
        QVERIFY(!validBackupName(asked.left(77)));
    }

    // Sets named with brackets, blanks, full-width brackets, quotes, a path's characters and many bytes
    // a character are backed up under a typed name as the backup window asks (the set's name followed by
    // the typed one), listed for the restore, and restored by the name listed and by the name as asked.
    // Two sets whose names store alike never replace each other's backup: the second is refused,
    // naming the first, even when told to replace.
    void setsOfAnyNameBackedUpListedAndRestored() {
        Client c(server.port());
        c.bind();
        const struct {
            const char* set;
            const char* stored;
        } cases[] = {
            {"华东(一)", "华东_一_w1"},
            {"a b", "a_bw1"},
            {"（一）分部", "_一_分部w1"},
            {"引号\"甲'", "引号_甲_w1"},
            {"总部/../分部", "总部____分部w1"},
            {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十",
             "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十w1"},
        };
        QList<int> made;
        int n = 0;
        for (const auto& k : cases) {
            const QString set = QString::fromUtf8(k.set), stored = QString::fromUtf8(k.stored), db = QStringLiteral("Quorvel_named%1").arg(++n);
            QString err = createAccount(c, db, set);
            QVERIFY2(err.isEmpty(), qPrintable(err));
            const int idx = accountIdx(c, db);
            QVERIFY(idx > 1);
            made << idx;
            Client admin(server.port());
            bindSession(admin.main, 1, idx, 1);
            QCOMPARE(backUp(admin, idx, set + QStringLiteral("w1")), std::pair(true, stored));
            QVERIFY2(backupList(admin, idx).contains(stored), k.set);
            // Restored by the name listed, then by the name as the window asked for it: the goods saved
            // since are gone each time.
            for (const QString& asked : {stored, set + QStringLiteral("w1.bak")}) {
                {
                    DemoFiles files(server.dataDir(), db);
                    waitWhileBusy(files);
                    files.newGoods(QStringLiteral("AFTER"), QStringLiteral("备份后的货品"));
                }
                bindSession(admin.main, 1, idx, 1);
                QCOMPARE(restore(admin, idx, asked), QStringLiteral("restored"));
                QCOMPARE(valueOf(server.dataDir() + QLatin1Char('/') + db + QStringLiteral(".db"), QStringLiteral("SELECT count(*) FROM BEIM_GOODS")),
                         QStringLiteral("0"));
            }
            bindSession(admin.main);
        }
        // "华东（一）" stores as "华东(一)" does: its backup "w1" would take the other set's name.
        const QString twin = QStringLiteral("华东（一）"), db = QStringLiteral("Quorvel_twin");
        QString err = createAccount(c, db, twin);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        const int idx = accountIdx(c, db);
        made << idx;
        const QString file = folder() + QStringLiteral("/华东_一_w1.db");
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!before.isEmpty());
        Client admin(server.port());
        bindSession(admin.main, 1, idx, 1);
        const QString refusal = QStringLiteral("备份名称“华东_一_w1”已被帐套“华东(一)”（数据库Quorvel_named1）的备份使用，未覆盖。请换一个备份文件名");
        for (const Variant& param : {Variant(), Variant(QStringLiteral("replace:华东（一）w1")), Variant(QStringLiteral("replace:华东_一_w1"))})
            QCOMPARE(backUp(admin, idx, twin + QStringLiteral("w1"), param), std::pair(false, refusal));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();
        QVERIFY(!backupList(admin, idx).contains(QStringLiteral("华东_一_w1")));
        QCOMPARE(backUp(admin, idx, twin + QStringLiteral("w2")), std::pair(true, QStringLiteral("华东_一_w2")));
        bindSession(admin.main);

        QStringList mine{QStringLiteral("华东_一_w2")};
        for (const auto& k : cases) mine << QString::fromUtf8(k.stored);
        for (int set : made) {
            mine << QStringLiteral("named%1").arg(set);
            QCOMPARE(chooserDelete(c, set, mine.back()), mine.back());
        }
        for (const QString& f : backups())
            if (mine.contains(f) || f.startsWith(QLatin1String("Quorvel_named")) || f.startsWith(QLatin1String("Quorvel_twin")))
                QVERIFY(QFile::remove(folder() + QLatin1Char('/') + f + QStringLiteral(".db")));
    }

    // The chooser's road against the live server: a set with goods is deleted (its backup first) while a
    // later set stays, made again under its database name and set name the same day (the registry gives
    // it another number), and deleted again: the set made again lists the backup and takes it back by a
    // restore; the second backup takes a free name, the first stays as it was. A set of that name made
    // on another database is another set: the backup is not listed there and its restore is refused
    // naming both databases.
    void deletedSetsBackupRestoredIntoTheSetMadeAgain() {
        Client c(server.port());
        QCOMPARE(failureOf([&] { c.bind(); }), QString());
        const QString db = QStringLiteral("Quorvel_gone"), set = QStringLiteral("甲帐套");
        QString err = createAccount(c, db, set);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        const int first = accountIdx(c, db);
        QVERIFY(first > 1);
        err = createAccount(c, QStringLiteral("Quorvel_later"), QStringLiteral("乙帐套"));
        QVERIFY2(err.isEmpty(), qPrintable(err));
        const int later = accountIdx(c, QStringLiteral("Quorvel_later"));
        QVERIFY(later > first);
        QCOMPARE(failureOf([&] {
                     DemoFiles files(server.dataDir(), db);
                     waitWhileBusy(files);
                     for (int i = 1; i <= 30; ++i) files.newGoods(QStringLiteral("G%1").arg(i), QStringLiteral("删除前的货品%1").arg(i));
                 }),
                 QString());
        const QString name = set + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("Data");
        QCOMPARE(chooserDelete(c, first, name), name);
        QCOMPARE(valueOf(folder() + QLatin1Char('/') + name + QStringLiteral(".db"), QStringLiteral("SELECT count(*) FROM BEIM_GOODS")), QStringLiteral("30"));

        err = createAccount(c, db, set);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        const int again = accountIdx(c, db);
        QVERIFY2(again > later, qPrintable(QString::number(again)));  // another number than the deleted set's
        // Listed for the set made again: its database and name are the deleted set's.
        Client user(server.port());
        QCOMPARE(failureOf([&] { bindSession(user.main, 1, again, 1); }), QString());
        QVERIFY(backupList(user, again).contains(name));
        QCOMPARE(restore(user, again, name), QStringLiteral("restored"));
        QCOMPARE(valueOf(server.dataDir() + QLatin1Char('/') + db + QStringLiteral(".db"), QStringLiteral("SELECT count(*) FROM BEIM_GOODS")),
                 QStringLiteral("30"));

        // Deleted again the same day: its backup takes a free name; the first one keeps its books.
        QCOMPARE(exec(db, QStringLiteral("DELETE FROM BEIM_GOODS")), QString());
        QCOMPARE(chooserDelete(c, again, name), name + QStringLiteral("_2"));
        QCOMPARE(valueOf(folder() + QLatin1Char('/') + name + QStringLiteral(".db"), QStringLiteral("SELECT count(*) FROM BEIM_GOODS")), QStringLiteral("30"));
        QCOMPARE(valueOf(folder() + QLatin1Char('/') + name + QStringLiteral("_2.db"), QStringLiteral("SELECT count(*) FROM BEIM_GOODS")), QStringLiteral("0"));

        // The set's name on another database: not the deleted set's books.
        const QString elsewhere = QStringLiteral("Quorvel_elsewhere");
        err = createAccount(c, elsewhere, set);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        const int other = accountIdx(c, elsewhere);
        Client stranger(server.port());
        QCOMPARE(failureOf([&] { bindSession(stranger.main, 1, other, 1); }), QString());
        QVERIFY(!backupList(stranger, other).contains(name));
        QCOMPARE(restore(stranger, other, name),
                 QStringLiteral("备份“%1”不是帐套“%2”的备份：数据库名不同（备份：“%3”，本帐套：“%4”）。帐套数据未作任何改动").arg(name, set, db, elsewhere));
        QCOMPARE(failureOf([&] { bindSession(stranger.main); }), QString());  // leaves the set, which is deleted below
        for (const auto& [idx, backup] : {std::pair{later, QStringLiteral("laterData")}, std::pair{other, QStringLiteral("elsewhereData")}}) {
            const QString taken = chooserDelete(c, idx, backup);
            QCOMPARE(taken, backup);
        }
        for (const QString& f : backups())
            if (f.startsWith(name) || f.startsWith(db) || f.startsWith(QStringLiteral("Quorvel_later")) || f.startsWith(elsewhere) ||
                f == QStringLiteral("laterData") || f == QStringLiteral("elsewhereData"))
                QFile::remove(folder() + QLatin1Char('/') + f + QStringLiteral(".db"));
    }

    // No count refuses a backup: past what the hourly quota of before allowed (ten a company), the
    // administrator's manual backups go on, and so do the safety backup and the clearing after it, and a
    // deletion with its backups.
    void noCountRefusesABackup() {
        Client c(server.port());
        c.bind();
        const QString db = QStringLiteral("Quorvel_many");
        QString err = createAccount(c, db, QStringLiteral("多次备份"));
        QVERIFY2(err.isEmpty(), qPrintable(err));
        const int idx = accountIdx(c, db);
        Client admin(server.port());
        bindSession(admin.main, 1, idx, 1);
        for (int i = 1; i <= 12; ++i) {
            const auto [ok, answer] = backUp(admin, idx, QStringLiteral("many%1").arg(i));
            QVERIFY2(ok, qPrintable(QStringLiteral("%1: %2").arg(i).arg(answer)));
        }
        QVERIFY(confirmAdmin(admin, idx));
        const auto [ok, answer] = backUp(admin, idx, QStringLiteral("many1"), nextFree(QStringLiteral("many1")));
        QVERIFY2(ok, qPrintable(answer));
        QCOMPARE(answer, QStringLiteral("many1_2"));
        const VariantList r =
            call(admin.main, "UDeltaData", {Variant(int32_t(idx)), Variant("admin"), Variant(), Variant(false), Variant(), Variant("UUSERUpdateQingkong")});
        QVERIFY2(r[3].toBool(), qPrintable(r[4].toString()));
        bindSession(admin.main);  // leaves the set, which is deleted next
        QCOMPARE(chooserDelete(c, idx, QStringLiteral("manyData")), QStringLiteral("manyData"));
        QVERIFY(accountIdx(c, db) == 0);
        const QStringList made = backups().filter(QRegularExpression(QStringLiteral("^(many|Quorvel_many_)")));
        QCOMPARE(made.size(), 12 + 1 + 1 + 1 + 1);  // manual, the safety one and the clearing's own, the deletion's two
        for (const QString& f : made) QVERIFY(QFile::remove(folder() + QLatin1Char('/') + f + QStringLiteral(".db")));
    }

    // A server rebuilt after a disk loss: the same company and set made there separately (another time
    // of making, the books opened on another day), its backup copied into this server's backup folder
    // as the restore window's note says. It is listed and restored; the set's row takes the restored
    // books' opening. This server's own backup taken before puts everything back.
    void backupFromAnotherServerRestored() {
        LiveAppServer second;
        QVERIFY2(second.start(), qPrintable(second.errorString()));
        {
            DemoFiles there(second.dataDir());
            waitWhileBusy(there);
            there.exec(QStringLiteral("UPDATE DEIM_SYSACT SET BUILDATE = '2001-02-03 04:05:06', OPENTIME = '2011-01-01 00:00:00' WHERE IDX = 1"), there.sys);
            server::Transaction tx(there.db);
            server::writeRegistration(there.sys, 1, there.db);
            tx.commit();
            there.newGoods(QStringLiteral("FROMB"), QStringLiteral("另一台服务器的货品"));
        }
        Client b(second.port());
        b.bind();
        const VariantList r = call(b.main, "UDeltaData",
                                   {Variant(int32_t(1)), Variant("admin"), Variant("演示帐套从B"), Variant(false), Variant(), Variant("UUSERUpdateBackUp")});
        QVERIFY2(r[3].toBool(), qPrintable(r[4].toString()));
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(QFile::copy(second.dataDir() + QStringLiteral("/backup/demo/演示帐套从B.db"), folder() + QStringLiteral("/演示帐套从B.db")));

        DemoFiles files(server.dataDir());
        waitWhileBusy(files);
        QString error;
        QVERIFY2(server::backupDatabase(files.store, QStringLiteral("demo"), files.db, QStringLiteral("beforeB"), &error), qPrintable(error));
        const auto sysValue = [&](const char* column) {
            server::Stmt st(files.sys, QStringLiteral("SELECT %1 FROM DEIM_SYSACT WHERE IDX = 1").arg(QLatin1String(column)));
            return st.step() ? st.text(0) : QString();
        };
        const QString openedHere = sysValue("OPENTIME"), builtHere = sysValue("BUILDATE");
        QVERIFY(builtHere != QStringLiteral("2001-02-03 04:05:06"));
        QVERIFY(openedHere != QStringLiteral("2011-01-01 00:00:00"));
        Client admin(server.port());
        admin.bind();
        QVERIFY(backupList(admin, 1).contains(QStringLiteral("演示帐套从B")));
        QCOMPARE(restore(admin, 1, QStringLiteral("演示帐套从B")), QStringLiteral("restored"));
        QCOMPARE(files.num(QStringLiteral("SELECT count(*) FROM BEIM_GOODS WHERE GOODCODE = 'FROMB'")), 1.0);
        QCOMPARE(sysValue("OPENTIME"), QStringLiteral("2011-01-01 00:00:00"));
        QCOMPARE(sysValue("BUILDATE"), builtHere);  // this server's set, made here
        QCOMPARE(files.text(QStringLiteral("SELECT ACTIDX || ':' || CORPCODE || ':' || OPENTIME FROM SYS_REGISTRATION")),
                 QStringLiteral("1:demo:2011-01-01 00:00:00"));

        Client again(server.port());
        again.bind();
        QCOMPARE(restore(again, 1, QStringLiteral("beforeB")), QStringLiteral("restored"));
        QCOMPARE(files.num(QStringLiteral("SELECT count(*) FROM BEIM_GOODS WHERE GOODCODE = 'FROMB'")), 0.0);
        QCOMPARE(sysValue("OPENTIME"), openedHere);
        QCOMPARE(sysValue("BUILDATE"), builtHere);
        for (const char* f : {"/演示帐套从B.db", "/beforeB.db"}) QVERIFY(QFile::remove(folder() + QString::fromUtf8(f)));
    }

    // On a full disk a log-in and a save answer the server's words, never the engine's ("disk I/O
    // error", "database or disk is full"); the engine's own text goes to the engine log. (In-process, on
    // copies of the live server's databases, under the fault file system.)
    void fullDiskInTheServersWords() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(copyLiveData(server.dataDir(), dir.path()));
        server::ServerOptions o;
        o.dataDir = dir.path();
        server::ServerContext ctx(o);
        engineLines.clear();
        server::setEngineLog(&keepEngineLine);
        QStringList answers;
        // A log-in: the first connection to the set makes its shared-memory file, which cannot grow.
        {
            server::DbPool pool(ctx.store);
            std::shared_ptr<server::Session> s = ctx.sessions.create();
            QString error;
            fault::diskFull = true;
            const bool bound = server::bindSession(ctx, pool, *s, 1, 1, 1, &error);
            fault::diskFull = false;
            QVERIFY(!bound);
            answers << error;
        }
        // A save: a new unit, through the command and its transaction as the dispatcher runs them.
        {
            server::DbPool pool(ctx.store);
            std::shared_ptr<server::Session> s = ctx.sessions.create();
            QString error;
            QVERIFY2(server::bindSession(ctx, pool, *s, 1, 1, 1, &error), qPrintable(error));
            const server::CommandDef* def = server::CommandRegistry::instance().find(QStringLiteral("UBSCEUpdateUnitType"));
            QVERIFY(def);
            const server::Identity who = s->identity();
            const QString method = QStringLiteral("UDeltaData");
            VariantList args{Variant(int32_t(1)), Variant("admin"), Variant(oneRowDelta(ChangeKind::Insert, {}, {{QStringLiteral("UNIT"), Variant("满盘")}})),
                             Variant(false),      Variant(),        Variant("UBSCEUpdateUnitType")};
            server::CommandContext c{method, args, who, pool, ctx, *s, {}, QStringLiteral("127.0.0.1")};
            QString answer;
            fault::diskFull = true;
            try {
                QString commitError;
                const bool ok = server::runInTransaction(
                    pool, server::TxOn::Account, true, kDb, [&] { return def->handler(c); }, &commitError);
                answer = ok ? QStringLiteral("saved") : commitError.isEmpty() ? c.error : commitError;
            } catch (const server::DbError& e) {
                answer = e.text();
            }
            fault::diskFull = false;
            answers << answer;
        }
        server::setEngineLog(nullptr);
        for (const QString& a : answers) {
            QVERIFY2(a.startsWith(QStringLiteral("磁盘")), qPrintable(a));
            QVERIFY2(engineWordIn(a).isEmpty(), qPrintable(a));
        }
        const QString logged = engineLines.join(QLatin1Char('\n'));
        QVERIFY2(logged.contains(QStringLiteral("disk I/O error")) && logged.contains(QStringLiteral("database or disk is full")), qPrintable(logged));
    }

    // The mend of an older ledger that meets a full disk: the command it ran before answers the server's
    // words ("磁盘空间不足…"), never the engine's; the failure is logged once, and the mend waits, the
    // commands after it not trying again, until the set is opened again, when it runs (and, with nothing
    // to change on these books, says nothing). (In-process, on copies of the live server's databases.)
    void mendOnFullDiskAnsweredOnceAndTriedAtNextOpen() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(copyLiveData(server.dataDir(), dir.path()));
        // The server log of this test program goes to a file of this run from here on.
        const QString logFile = dir.filePath(QStringLiteral("mend.log"));
        QVERIFY(server::setLogFile(logFile, 1 << 24));
        const auto logged = [&](const QString& words) {
            QFile f(logFile);
            if (!f.open(QIODevice::ReadOnly)) return -1;
            return int(QString::fromUtf8(f.readAll()).count(words));
        };
        server::ServerOptions o;
        o.dataDir = dir.path();
        server::ServerContext ctx(o);
        server::DbPool pool(ctx.store);
        std::shared_ptr<server::Session> s = ctx.sessions.create();
        QString error;
        QVERIFY2(server::bindSession(ctx, pool, *s, 1, 1, 1, &error), qPrintable(error));
        const server::Identity who = s->identity();
        const server::CommandDef* def = server::CommandRegistry::instance().find(QStringLiteral("UBSCEUpdateUnitType"));
        QVERIFY(def);
        // A new unit saved through the command and its transaction as the dispatcher runs them.
        const auto save = [&](const QString& unit) {
            const QString method = QStringLiteral("UDeltaData");
            VariantList args{Variant(int32_t(1)), Variant("admin"), Variant(oneRowDelta(ChangeKind::Insert, {}, {{QStringLiteral("UNIT"), Variant(unit)}})),
                             Variant(false),      Variant(),        Variant("UBSCEUpdateUnitType")};
            server::CommandContext c{method, args, who, pool, ctx, *s, {}, QStringLiteral("127.0.0.1")};
            try {
                QString commitError;
                const bool ok = server::runInTransaction(
                    pool, server::TxOn::Account, true, kDb, [&] { return def->handler(c); }, &commitError);
                return ok ? QStringLiteral("saved") : commitError.isEmpty() ? c.error : commitError;
            } catch (const server::DbError& e) {
                return e.text();
            }
        };
        const auto waiting = [&] {
            sqlite3* db = ctx.store.open(kDb);
            server::Stmt st(db, QStringLiteral("SELECT count(*) FROM PostingMend"));
            const int n = st.step() ? int(st.int64(0)) : -1;
            st.reset();
            sqlite3_close_v2(db);
            return n;
        };
        QCOMPARE(save(QStringLiteral("修复前")), QStringLiteral("saved"));  // the set's writer open
        {
            sqlite3* db = ctx.store.open(kDb);
            server::exec(db, "INSERT INTO PostingMend (PENDING) VALUES (1)");
            sqlite3_close_v2(db);
        }
        const QString failure = QStringLiteral("帐套 %1 的库存流水修复失败").arg(kDb);
        fault::diskFull = true;
        const QString first = save(QStringLiteral("满盘一")), second = save(QStringLiteral("满盘二"));
        fault::diskFull = false;
        QVERIFY2(first.startsWith(QStringLiteral("磁盘空间不足")) && engineWordIn(first).isEmpty(), qPrintable(first));
        QVERIFY2(second.startsWith(QStringLiteral("磁盘")) && engineWordIn(second).isEmpty(), qPrintable(second));
        QCOMPARE(save(QStringLiteral("有空间")), QStringLiteral("saved"));
        QCOMPARE(waiting(), 1);
        QCOMPARE(logged(failure), 1);
        // Opened again (a database of the store removed: every writer opens its set again).
        ctx.store.noteRemoval();
        QCOMPARE(save(QStringLiteral("再次打开")), QStringLiteral("saved"));
        QCOMPARE(waiting(), 0);
        QCOMPARE(logged(failure), 1);
        QCOMPARE(logged(QStringLiteral("帐套 %1 的库存流水已修复").arg(kDb)), 0);
    }

    // A backup is checked when it is taken: the copy of an account-set file with a damaged page is not
    // kept, and the backup says why (and that it is a damage, which no later attempt mends, unlike a
    // full disk).
    void damagedSetIsNotBackedUp() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        server::Store store(dir.path());
        {
            sqlite3* db = store.open(QStringLiteral("Worn"), true);
            server::exec(db,
                         "CREATE TABLE Bills (IDX INTEGER PRIMARY KEY, REMARK TEXT);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                         "INSERT INTO Bills (REMARK) SELECT printf('bill %05d', i) FROM n;");
            sqlite3_close(db);  // the last connection: the file holds every page
        }
        QVERIFY(damagePageOf(store.pathFor(QStringLiteral("Worn")), QStringLiteral("Bills")));
        sqlite3* db = store.open(QStringLiteral("Worn"));
        QString error;
        bool damaged = false;
        const bool kept = server::backupDatabase(store, QStringLiteral("demo"), db, QStringLiteral("worn"), &error, &damaged);
        // A full disk is no damage: the scheduler tries that one again.
        fault::diskFull = true;
        bool fullDamaged = true;
        QString fullError;
        const bool keptOnFullDisk = server::backupDatabase(store, QStringLiteral("demo"), db, QStringLiteral("worn"), &fullError, &fullDamaged);
        fault::diskFull = false;
        sqlite3_close(db);
        QVERIFY(!kept);
        QVERIFY(damaged);
        QVERIFY2(error.startsWith(QStringLiteral("备份未通过完整性检查，未保留")), qPrintable(error));
        QVERIFY(!keptOnFullDisk);
        QVERIFY(!fullDamaged);
        QVERIFY2(fullError.startsWith(QStringLiteral("磁盘空间不足")), qPrintable(fullError));
        QCOMPARE(QDir(dir.path() + QStringLiteral("/backup/demo")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A whole, valid backup whose pages are of another size than the live database's is restored (the
    // live database keeps its page size), and the clients logged in before are told that the restore
    // ended their log-in; no temporary copy stays behind.
    void otherPageSizeRestored() {
        DemoFiles files(server.dataDir());
        QString error;
        QVERIFY2(server::backupDatabase(files.store, QStringLiteral("demo"), files.db, QStringLiteral("pages"), &error), qPrintable(error));
        const int live = int(files.num(QStringLiteral("PRAGMA page_size")));
        QVERIFY(copyWithPageSize(folder() + QStringLiteral("/pages.db"), folder() + QStringLiteral("/otherpages.db"), live == 8192 ? 4096 : 8192));
        QVERIFY(QFile::remove(folder() + QStringLiteral("/pages.db")));
        const int64_t since = files.newGoods(QStringLiteral("PG1"), QStringLiteral("换页后的货品"));
        Client admin(server.port()), other(server.port());
        admin.bind();
        other.bind();
        QCOMPARE(restore(admin, 1, QStringLiteral("otherpages")), QStringLiteral("restored"));
        QCOMPARE(files.num(QStringLiteral("SELECT count(*) FROM BEIM_GOODS WHERE IDX = %1").arg(since)), 0.0);
        QCOMPARE(int(files.num(QStringLiteral("PRAGMA page_size"))), live);
        QCOMPARE(files.text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(refusalOf([&] {
                     call(other.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(0)), Variant(), Variant("QUSERGetBackUpList"), Variant(false)});
                 }),
                 QString::fromUtf8(wire::kLoginEndedByRestore));
        QCOMPARE(folderFiles().filter(QStringLiteral(".part")), QStringList());
    }

    // After another user's restore, the administration commands that need a user's log-in (backup,
    // restore, clearing, SQL executor) answer that the restore ended it, as every command of the set
    // does, not a refusal of a right or a log-in the client cannot make sense of.
    void loginEndedTextAfterAnotherUsersRestore() {
        DemoFiles files(server.dataDir());
        QString error;
        QVERIFY2(server::backupDatabase(files.store, QStringLiteral("demo"), files.db, QStringLiteral("texts"), &error), qPrintable(error));
        Client admin(server.port()), other(server.port());
        admin.bind();
        other.bind();
        QCOMPARE(restore(admin, 1, QStringLiteral("texts")), QStringLiteral("restored"));
        const struct {
            const char* command;
            Variant delta;
        } calls[] = {
            {"UUSERUpdateBackUp", Variant("after")},
            {"UUSERUpdateReBackUp", Variant("texts")},
            {"UUSERUpdateQingkong", Variant()},
            {"UUSERExecSQL", Variant("select 1")},
        };
        for (const auto& k : calls) {
            const QString answer = refusalOf([&] {
                const VariantList r =
                    call(other.main, "UDeltaData", {Variant(int32_t(1)), Variant("admin"), k.delta, Variant(false), Variant(), Variant(k.command)});
                throw RemoteException(QStringLiteral("answered %1: %2").arg(r[3].toBool()).arg(r[4].toString()).toStdString());
            });
            QVERIFY2(answer == QString::fromUtf8(wire::kLoginEndedByRestore), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.command), answer)));
        }
    }

    // A restore that fails after it has taken the account set (the disk fills up while the backup is
    // copied over the live database) replaces nothing and logs nobody out: the sessions bound to the set
    // keep their log-ins, and the failure names the full disk. Once the disk has room the same restore
    // goes through and ends both log-ins. Either way the restore gives back the room its copy took in
    // the write-ahead log. (In-process, on copies of the live server's databases.)
    void failedRestoreLogsNobodyOut() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(copyLiveData(server.dataDir(), dir.path()));
        server::ServerOptions o;
        o.dataDir = dir.path();
        server::ServerContext ctx(o);
        server::DbPool pool(ctx.store);
        QString error;
        QVERIFY2(server::backupDatabase(ctx.store, QStringLiteral("demo"), pool.get(kDb), QStringLiteral("full"), &error), qPrintable(error));
        DemoFiles files(dir.path());
        const int64_t since = files.newGoods(QStringLiteral("FULL1"), QStringLiteral("满盘前的货品"));
        std::shared_ptr<server::Session> restorer = ctx.sessions.create(), other = ctx.sessions.create();
        for (server::Session* s : {restorer.get(), other.get()}) QVERIFY2(server::bindSession(ctx, pool, *s, 1, 1, 1, &error), qPrintable(error));
        const server::CommandDef* def = server::CommandRegistry::instance().find(QStringLiteral("UUSERUpdateReBackUp"));
        QVERIFY(def);
        const QString method = QStringLiteral("UDeltaData");
        auto restoreNow = [&](QString* failure) {
            restorer->setAdminConfirmed(1);
            const server::Identity who = restorer->identity();
            VariantList args{Variant(int32_t(1)), Variant("admin"), Variant("full"), Variant(false), Variant(), Variant("UUSERUpdateReBackUp")};
            server::CommandContext c{method, args, who, pool, ctx, *restorer, {}, QStringLiteral("127.0.0.1")};
            const bool ok = def->handler(c);
            *failure = c.error;
            return ok;
        };
        // Whether each session's next call still runs in its log-in to the set.
        auto loggedIn = [&] {
            QList<bool> out;
            for (server::Session* s : {restorer.get(), other.get()}) {
                const server::AccountSetPass pass(ctx.sessions, *s);
                out << (pass.identity().hasAccount() && !s->loginEndedByRestore());
            }
            return out;
        };
        // The disk is full once the log has grown by a quarter of the books.
        fillingLog = ctx.store.pathFor(kDb) + QStringLiteral("-wal");
        fullAt = QFileInfo(ctx.store.pathFor(kDb)).size() / 4;
        logReached = 0;
        fault::onWrite = &fillUpAtLogSize;
        const bool restored = restoreNow(&error);
        fault::onWrite = nullptr;
        fault::diskFull = false;
        QVERIFY(!restored);
        QVERIFY2(error.contains(QStringLiteral("磁盘空间不足")) && error.endsWith(QStringLiteral("帐套数据未作任何改动")), qPrintable(error));
        QCOMPARE(loggedIn(), (QList<bool>{true, true}));
        QCOMPARE(files.num(QStringLiteral("SELECT count(*) FROM BEIM_GOODS WHERE IDX = %1").arg(since)), 1.0);
        QVERIFY2(logReached > fullAt, qPrintable(QStringLiteral("the copy never filled the log: %1 bytes").arg(logReached.load())));
        QCOMPARE(QFileInfo(fillingLog).size(), qint64(0));

        QVERIFY2(restoreNow(&error), qPrintable(error));
        QCOMPARE(loggedIn(), (QList<bool>{false, false}));
        QCOMPARE(files.num(QStringLiteral("SELECT count(*) FROM BEIM_GOODS WHERE IDX = %1").arg(since)), 0.0);
        QCOMPARE(QFileInfo(fillingLog).size(), qint64(0));
    }

    // A backup of a large account set while another connection commits all along. From inside the
    // backup (its first write of the copy) the writer is asked for one more commit, and the backup goes
    // on only once that commit is done: so the writer is not held up by the backup, and the backup,
    // which finishes under the stream, holds one state, the one before that commit.
    void largeBackupUnderCommits() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        server::Store store(dir.path());
        sqlite3* db = store.open(QStringLiteral("Big"), true);
        server::exec(db,
                     "CREATE TABLE Goods (IDX INTEGER PRIMARY KEY, PIC BLOB); CREATE TABLE Saves (IDX INTEGER PRIMARY KEY, AT TEXT);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                     "INSERT INTO Goods (PIC) SELECT randomblob(1000000) FROM n;");
        std::atomic<bool> done{false};
        std::atomic<int> saves{0};
        midBackup.backupThread = std::this_thread::get_id();
        // The writer stops by itself after 60 s, so that a backup that never ends fails the test instead
        // of hanging it.
        TestThread writer([&] {
            sqlite3* w = store.open(QStringLiteral("Big"));
            QElapsedTimer t;
            t.start();
            while (!done && t.elapsed() < 60000) {
                server::exec(w, "INSERT INTO Saves (AT) VALUES ('stream')");
                ++saves;
                std::lock_guard<std::mutex> g(midBackup.m);
                if (midBackup.asked && !midBackup.committed) {
                    server::exec(w, "INSERT INTO Saves (AT) VALUES ('during')");
                    midBackup.committed = true;
                    midBackup.changed.notify_all();
                }
            }
            sqlite3_close_v2(w);
        });
        if (!within(60000, [&] { return saves >= 5; })) {
            done = true;
            writer.join();
            sqlite3_close_v2(db);
            QFAIL("the writer did not commit five times within 60 s");
        }
        QString error;
        fault::onWrite = &commitDuringBackup;
        const bool ok = server::backupDatabase(store, QStringLiteral("demo"), db, QStringLiteral("big"), &error);
        fault::onWrite = nullptr;
        done = true;
        QVERIFY_THREAD(writer);
        QVERIFY2(ok, qPrintable(error));
        QVERIFY2(midBackup.committed, "the writer could not commit while the backup ran");
        {
            server::Stmt st(db, QStringLiteral("SELECT count(*) FROM Saves WHERE AT = 'during'"));
            QVERIFY(st.step());
            QCOMPARE(st.int64(0), int64_t(1));
        }
        sqlite3_close_v2(db);
        const QString file = dir.path() + QStringLiteral("/backup/demo/big.db");
        sqlite3* copy = server::openBackup(file);
        QVERIFY(copy);
        {
            server::Stmt st(copy, QStringLiteral("SELECT (SELECT count(*) FROM Goods), (SELECT count(*) FROM Saves), "
                                                 "(SELECT count(*) FROM Saves WHERE AT = 'during')"));
            QVERIFY(st.step());
            QCOMPARE(st.int64(0), int64_t(200));
            QVERIFY(st.int64(1) >= 5);
            QCOMPARE(st.int64(2), int64_t(0));  // committed after the state the backup copies
            server::Stmt check(copy, QStringLiteral("PRAGMA quick_check"));
            QVERIFY(check.step());
            QCOMPARE(check.text(0), QStringLiteral("ok"));
        }
        sqlite3_close_v2(copy);
        QCOMPARE(QDir(dir.path() + QStringLiteral("/backup/demo")).entryList(QDir::Files), QStringList{QStringLiteral("big.db")});
    }

    // What a backup killed midway left: only the server's own temporary names go, its journal files
    // with them; a finished backup and any other file stay.
    void unfinishedBackupsRemoved() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        server::Store store(dir.path());
        const QString demo = dir.path() + QStringLiteral("/backup/demo"), acme = dir.path() + QStringLiteral("/backup/acme");
        QVERIFY(QDir().mkpath(demo) && QDir().mkpath(acme));
        const struct {
            const char* file;
            bool removed;
        } files[] = {
            {"demo/月结.db.3f9a0c11d2e4b5a6.part", true},
            {"demo/月结.db.3f9a0c11d2e4b5a6.part-journal", true},
            {"acme/big.db.1.part", true},
            {"acme/old.db.part", true},  // the layout before
            {"demo/月结.db", false},
            {"demo/notes.part", false},
            {"demo/x.db.zz.part", false},
            {"demo/a b.db.12.part", false},
            {"demo/x.db.12.part.keep", false},
        };
        for (const auto& f : files) {
            QFile file(dir.path() + QStringLiteral("/backup/") + QString::fromUtf8(f.file));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList expected;
        for (const auto& f : files)
            if (f.removed) expected << QStringLiteral("backup/") + QString::fromUtf8(f.file);
        QStringList removed = server::removeUnfinishedBackups(store);
        removed.sort();
        expected.sort();
        QCOMPARE(removed, expected);
        for (const auto& f : files) QCOMPARE(QFile::exists(dir.path() + QStringLiteral("/backup/") + QString::fromUtf8(f.file)), !f.removed);
    }

    // A backup folder the server cannot write says so, naming the folder: a file where the folder
    // should be, a folder without write permission (not shown as root, who writes anyway), and a file
    // the engine cannot create there (the fault file system opens it read-only). Nothing is left.
    void backupFolderNotWritable() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        server::Store store(dir.path());
        sqlite3* db = store.open(QStringLiteral("Small"), true);
        server::exec(db, "CREATE TABLE T (A INT); INSERT INTO T VALUES (1)");
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/backup")));
        {
            QFile blocker(dir.path() + QStringLiteral("/backup/acme"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QString error;
        QVERIFY(!server::backupDatabase(store, QStringLiteral("acme"), db, QStringLiteral("b1"), &error));
        QCOMPARE(error, QStringLiteral("不能创建备份目录 backup/acme（同名的文件占用了该位置）"));

        const QString demo = dir.path() + QStringLiteral("/backup/demo");
        QVERIFY(QDir().mkpath(demo));
        {
            bool ok = true;
            QVERIFY(withoutWriteTo(dir.path(), demo, [&] { ok = server::backupDatabase(store, QStringLiteral("demo"), db, QStringLiteral("b2"), &error); }));
            QVERIFY(!ok);
            QCOMPARE(error, QStringLiteral("备份目录 backup/demo 不能写入（服务器没有写入该目录的权限）"));
        }
        fault::readOnly = true;
        const bool ok = server::backupDatabase(store, QStringLiteral("demo"), db, QStringLiteral("b3"), &error);
        fault::readOnly = false;
        QVERIFY(!ok);
        QVERIFY2(error.startsWith(QStringLiteral("不能在备份目录 backup/demo 中写入备份文件（")), qPrintable(error));
        QCOMPARE(QDir(demo).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY2(server::backupDatabase(store, QStringLiteral("demo"), db, QStringLiteral("b4"), &error), qPrintable(error));
        sqlite3_close_v2(db);
    }

    // A full disk, out of files (no inode left, whatever bytes are free) or out of bytes: the backup
    // says so in the server's words, never the system's ("No space left on device") or the engine's,
    // which go to the engine log, and leaves nothing. Shown on small file systems of the test's own,
    // mounted in a mount namespace of one thread of the test (skipped where the test may not make one);
    // the words of the system's other failures, which no test can make here, by table.
    void fullDiskBackupInTheServersWords() {
        const server::RoomOf roomy = [](const QString&) { return server::DiskRoom{qint64(1) << 30, 1000}; };
        const server::RoomOf noFiles = [](const QString&) { return server::DiskRoom{qint64(1) << 30, 0}; };
        const server::RoomOf noBytes = [](const QString&) { return server::DiskRoom{4096, 1000}; };
        const struct {
            int error;
            server::RoomOf room;
            QString text;
        } words[] = {
            {ENOSPC, noFiles, QStringLiteral("磁盘空间不足（服务器的磁盘上已不能再建立文件）")},
            {ENOSPC, noBytes, QStringLiteral("磁盘空间不足（剩余 4 KB）")},
            {EDQUOT, roomy, QStringLiteral("磁盘空间不足")},
            {EIO, noFiles, QStringLiteral("磁盘空间不足（服务器的磁盘上已不能再建立文件）")},  // any failure on a full disk
            {EACCES, roomy, QStringLiteral("服务器没有写入该目录的权限")},
            {EROFS, roomy, QStringLiteral("该目录所在的磁盘只能读，不能写")},
            {EIO, roomy, QStringLiteral("磁盘读写错误")},
            {ELOOP, roomy, QStringLiteral("系统错误（代码 %1）").arg(ELOOP)},
        };
        for (const auto& w : words) QCOMPARE(server::systemFailureText(w.error, QStringLiteral("/x"), w.room), w.text);

        QTemporaryDir top;
        QVERIFY(top.isValid());
        server::Store outside(top.path());
        sqlite3* db = outside.open(QStringLiteral("Small"), true);
        server::exec(db,
                     "CREATE TABLE T (A TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                     "INSERT INTO T SELECT printf('row %05d', i) FROM n;");
        struct Outcome {
            bool kept = true;
            QString error, logged;
            QStringList left;
        };
        const struct {
            const char* name;
            const char* options;  // of the small file system
            qint64 fillerBytes;   // one file of this size, else as many empty files as it holds
            QString text;         // the answer (a beginning of it, when it ends in the room left)
            QString logged;       // in the engine log
        } disks[] = {{"no file left", "size=8m,nr_inodes=24", 0, QStringLiteral("磁盘空间不足（服务器的磁盘上已不能再建立文件）"),
                      QString::fromLocal8Bit(strerror(ENOSPC))},
                     {"no byte left", "size=256k,nr_inodes=1000", qint64(1) << 20, QStringLiteral("磁盘空间不足"), QStringLiteral("database or disk is full")}};
        QString skip;
        for (const auto& disk : disks) {
            const QString mount = top.path() + QStringLiteral("/") + QString::number(&disk - disks);
            QVERIFY(QDir().mkpath(mount));
            Outcome out;
            TestThread t([&] {
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("tmpfs", QFile::encodeName(mount).constData(), "tmpfs", 0, disk.options) != 0) {
                    skip = QStringLiteral("no file system of the test's own: %1").arg(QString::fromLocal8Bit(strerror(errno)));
                    return;
                }
                server::Store store(mount);
                QDir().mkpath(mount + QStringLiteral("/backup/demo"));
                QFile filler(mount + QStringLiteral("/filler"));
                if (disk.fillerBytes > 0 && filler.open(QIODevice::WriteOnly)) {
                    const QByteArray block(4096, 'x');
                    for (qint64 n = 0; n < disk.fillerBytes && filler.write(block) == block.size(); n += block.size()) {
                    }
                    filler.close();
                }
                for (int i = 0; disk.fillerBytes == 0 && i < 1000; ++i) {
                    QFile f(mount + QStringLiteral("/empty%1").arg(i));
                    if (!f.open(QIODevice::WriteOnly)) break;
                }
                engineLines.clear();
                server::setEngineLog(&keepEngineLine);
                out.kept = server::backupDatabase(store, QStringLiteral("demo"), db, QStringLiteral("full"), &out.error);
                server::setEngineLog(nullptr);
                out.logged = engineLines.join(QLatin1Char('\n'));
                out.left = QDir(mount + QStringLiteral("/backup/demo")).entryList(QDir::Files | QDir::Hidden);
                ::umount2(QFile::encodeName(mount).constData(), MNT_DETACH);
            });
            QVERIFY_THREAD(t);
            if (!skip.isEmpty()) break;
            QVERIFY2(!out.kept, disk.name);
            QVERIFY2(out.error.startsWith(disk.text), qPrintable(out.error));
            QVERIFY2(engineWordIn(out.error).isEmpty(), qPrintable(out.error));
            QVERIFY2(out.logged.contains(disk.logged), qPrintable(out.logged));
            QCOMPARE(out.left, QStringList());
        }
        sqlite3_close_v2(db);
        if (!skip.isEmpty()) QSKIP(qPrintable(skip));
    }

    // A system database the server may not write, whole on disk, is reported as such (never as a
    // damaged one to restore or rebuild): the file opened read-only by the fault file system, and a data
    // folder without write permission (not shown as root).
    void dataFolderNotWritable() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            server::Store store(dir.path());
            store.initSystem();
        }
        server::Store store(dir.path());
        QCOMPARE(int(server::checkSystemDatabase(store).state), int(server::SystemCheck::State::Ready));
        fault::readOnly = true;
        const server::SystemCheck readOnlyFile = server::checkSystemDatabase(store);
        fault::readOnly = false;
        QCOMPARE(int(readOnlyFile.state), int(server::SystemCheck::State::NotWritable));
        QVERIFY2(readOnlyFile.detail.contains(QStringLiteral("reads whole but cannot be written")), qPrintable(readOnlyFile.detail));
        QVERIFY(!readOnlyFile.mayCreate());
        {
            server::SystemCheck folder;
            QVERIFY(withoutWriteTo(dir.path(), dir.path(), [&] { folder = server::checkSystemDatabase(store); }));
            QCOMPARE(int(folder.state), int(server::SystemCheck::State::NotWritable));
            QVERIFY2(folder.detail.contains(QStringLiteral("cannot be written: %1").arg(QString::fromLocal8Bit(strerror(EACCES)))), qPrintable(folder.detail));
        }
        QCOMPARE(int(server::checkSystemDatabase(store).state), int(server::SystemCheck::State::Ready));
    }

    // A time that passed while the server was down is taken when it starts again; what a backup killed
    // midway left is gone once it started.
    void missedTimeTakenAtStart() {
        QVERIFY2(server.stop(), qPrintable(server.errorString()));
        const QString leftover = folder() + QStringLiteral("/killed.db.5e1f.part");
        {
            QFile file(leftover);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        const QDateTime now = QDateTime::currentDateTime();
        const QTime missed = QTime(now.addSecs(-3600).time().hour(), now.addSecs(-3600).time().minute());
        {
            server::Store store(server.dataDir());
            sqlite3* sys = store.open(QString::fromLatin1(server::Store::kSystemName));
            server::saveBackupTimes(sys, 1, missed, missed, 1, now.addDays(-1));
            sqlite3_close_v2(sys);
        }
        const QStringList before = backups();
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QDateTime due = now.addSecs(-3600).time() <= now.time() ? QDateTime(now.date(), missed) : QDateTime(now.date().addDays(-1), missed);
        const QString expected = accountName() + QLatin1Char('_') + due.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral("_1");
        QTRY_VERIFY_WITH_TIMEOUT(backups().contains(expected), 20000);
        QVERIFY(!before.contains(expected));
        QVERIFY(!QFile::exists(leftover));
    }

    // Two companies whose keys a rebuild made in the order of the files would swap (acme's file sorts
    // first): the rebuild keeps every key and acme's backup times; the backups of the layout by key are
    // moved to the folders of the companies they belong to; acme lists only its own backups and may not
    // restore demo's, wherever it lies. Two files that claim one key are both refused.
    void rebuildKeepsKeysAndBackupsTheirCompany() {
        QVERIFY2(server.stop(), qPrintable(server.errorString()));
        const QString data = server.dataDir();
        QVERIFY(QFile::copy(data + QStringLiteral("/Quorvel_demo.db"), data + QStringLiteral("/Quorvel_acme.db")));
        {
            server::Store store(data);
            sqlite3* sys = store.open(QString::fromLatin1(server::Store::kSystemName));
            server::exec(
                sys, QStringLiteral("INSERT INTO DEIM_CORP (IDX, CORPCODE, CORPNAME, PWDHASH) VALUES (2, 'acme', 'Acme', 'x');"
                                    "INSERT INTO DEIM_SYSACT (IDX, CORPIDX, ACTNAME, DATABASENAME, YEARD) VALUES (2, 2, 'Acme帐套', 'Quorvel_acme', 2026)"));
            server::saveBackupTimes(sys, 2, QTime(7, 15), QTime(19, 45), 1, QDateTime::currentDateTime());
            for (int idx : {1, 2}) {
                sqlite3* db = store.open(idx == 1 ? kDb : QStringLiteral("Quorvel_acme"));
                server::writeRegistration(sys, idx, db);
                sqlite3_close_v2(db);
            }
            // Backups of the layout by company key: demo's in its key's folder, and one of demo's that
            // an earlier rebuild left in the folder of key 2.
            sqlite3* demo = store.open(kDb);
            QString error;
            for (const char* name : {"demo_bk", "demo_misfiled"})
                QVERIFY2(server::backupDatabase(store, QStringLiteral("demo"), demo, QLatin1String(name), &error), qPrintable(error));
            sqlite3_close_v2(demo);
            QVERIFY(QDir().mkpath(data + QStringLiteral("/backup/2")));
            QVERIFY(QDir().mkpath(data + QStringLiteral("/backup/1")));
            QVERIFY(QFile::rename(folder() + QStringLiteral("/demo_bk.db"), data + QStringLiteral("/backup/1/demo_bk.db")));
            QVERIFY(QFile::rename(folder() + QStringLiteral("/demo_misfiled.db"), data + QStringLiteral("/backup/2/demo_misfiled.db")));
            sqlite3* acme = store.open(QStringLiteral("Quorvel_acme"));
            QVERIFY2(server::backupDatabase(store, QStringLiteral("acme"), acme, QStringLiteral("acme_own"), &error), qPrintable(error));
            sqlite3_close_v2(acme);
            sqlite3_close_v2(sys);
        }
        for (const char* f : {"/MySystem.db", "/MySystem.db-wal", "/MySystem.db-shm"}) QFile::remove(data + QLatin1String(f));
        const QStringList rebuild{QStringLiteral("--rebuild-registry"), QStringLiteral("--rebuild-password"), QStringLiteral("pw")};
        QVERIFY2(server.start(rebuild), qPrintable(server.errorString()));

        auto sysText = [&](const QString& sql) {
            server::Store store(data);
            sqlite3* sys = store.open(QString::fromLatin1(server::Store::kSystemName));
            QStringList out;
            server::Stmt st(sys, sql);
            while (st.step()) out << st.text(0);
            sqlite3_close_v2(sys);
            return out.join(QLatin1Char(','));
        };
        QCOMPARE(sysText(QStringLiteral("SELECT IDX || ':' || CORPCODE FROM DEIM_CORP ORDER BY IDX")), QStringLiteral("1:demo,2:acme"));
        QCOMPARE(sysText(QStringLiteral("SELECT IDX || ':' || CORPIDX || ':' || DATABASENAME FROM DEIM_SYSACT ORDER BY IDX")),
                 QStringLiteral("1:1:Quorvel_demo,2:2:Quorvel_acme"));
        QCOMPARE(sysText(QStringLiteral("SELECT TIMEA || '-' || TIMEB FROM SYS_AUTOBACKUP WHERE ACTIDX = 2")), QStringLiteral("07:15:00-19:45:00"));
        // Backups by company code: the earlier folders emptied and gone.
        QVERIFY(!QDir(data + QStringLiteral("/backup/1")).exists());
        QVERIFY(!QDir(data + QStringLiteral("/backup/2")).exists());
        QVERIFY(QFile::exists(folder() + QStringLiteral("/demo_bk.db")));
        QVERIFY(QFile::exists(folder() + QStringLiteral("/demo_misfiled.db")));

        Client acme(server.port());
        QCOMPARE(failureOf([&] { bindSession(acme.main, 2, 2, 1); }), QString());
        auto list = [&] { return backupList(acme, 2); };
        QCOMPARE(list(), QStringList{QStringLiteral("acme_own")});
        // Demo's backup put into acme's folder by hand: not listed, and its restore refused.
        QVERIFY(QFile::copy(folder() + QStringLiteral("/demo_bk.db"), folder("acme") + QStringLiteral("/demo_bk.db")));
        QCOMPARE(list(), QStringList{QStringLiteral("acme_own")});
        QCOMPARE(restore(acme, 2, QStringLiteral("demo_bk")),
                 QStringLiteral("备份“demo_bk”不是帐套“Acme帐套”的备份：公司不同（备份：demo，本公司：acme）。帐套数据未作任何改动"));
        QVERIFY(restore(acme, 2, QStringLiteral("demo_misfiled")).startsWith(QStringLiteral("备份文件不存在")));
        QCOMPARE(restore(acme, 2, QStringLiteral("acme_own")), QStringLiteral("restored"));
        // The restored file carries its own set's registration.
        QVERIFY2(server.stop(), qPrintable(server.errorString()));
        QCOMPARE(
            scalarOf(data + QStringLiteral("/Quorvel_acme.db"), QStringLiteral("SELECT ACTIDX || ':' || CORPIDX || ':' || CORPCODE FROM SYS_REGISTRATION")),
            QStringLiteral("2:2:acme"));

        // A copy of acme's file under another name claims its key: neither is registered, and the line says why.
        QVERIFY(QFile::copy(data + QStringLiteral("/Quorvel_acme.db"), data + QStringLiteral("/Quorvel_copy.db")));
        for (const char* f : {"/MySystem.db", "/MySystem.db-wal", "/MySystem.db-shm"}) QFile::remove(data + QLatin1String(f));
        QVERIFY2(server.start(rebuild), qPrintable(server.errorString()));
        QCOMPARE(sysText(QStringLiteral("SELECT IDX || ':' || DATABASENAME FROM DEIM_SYSACT ORDER BY IDX")), QStringLiteral("1:Quorvel_demo"));
        const QByteArray log = server.stderrText();
        QVERIFY2(log.contains("Quorvel_copy.db claims the account-set key 2, which the files Quorvel_acme.db, Quorvel_copy.db claim as well"),
                 log.right(3000).constData());
        QVERIFY2(server.stop(), qPrintable(server.errorString()));
        QVERIFY(QFile::remove(data + QStringLiteral("/Quorvel_copy.db")));
        QVERIFY2(server.start(rebuild), qPrintable(server.errorString()));
        QCOMPARE(sysText(QStringLiteral("SELECT IDX || ':' || DATABASENAME FROM DEIM_SYSACT ORDER BY IDX")), QStringLiteral("1:Quorvel_demo,2:Quorvel_acme"));
    }
};

QTEST_GUILESS_MAIN(BackupsTest)
#include "test_backups.moc"
