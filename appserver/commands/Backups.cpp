#include "Backups.h"

#include "core/Command.h"
#include "core/Log.h"
#include "core/ServerContext.h"
#include "store/Accounts.h"
#include "store/WriteQueue.h"

namespace belq::server {

namespace {

constexpr const char* kTimeFormat = "HH:mm:ss";

QString timeText(const QTime& t) { return t.toString(QString::fromLatin1(kTimeFormat)); }
QString momentText(const QDateTime& t) { return t.toString(Qt::ISODate); }

// The name of an automatic backup: the account set's name (characters a backup name may not hold
// become "_"), the day, the time and the number of the time (1 or 2), so that the two times of one
// minute never write one file.
QString autoBackupName(const QString& accountName, const QDateTime& due, int slot) {
    QString name = backupNameFrom(accountName.trimmed().left(60));
    if (name.isEmpty()) name = QStringLiteral("account");
    return name + QLatin1Char('_') + due.toString(QStringLiteral("yyyyMMdd_HHmm")) + QLatin1Char('_') + QString::number(slot + 1);
}

// The latest moment at or before `now` at the time of day `t`.
QDateTime lastOccurrence(const QTime& t, const QDateTime& now) {
    QDateTime d(now.date(), t);
    return d > now ? d.addDays(-1) : d;
}

// QTwoDataByIntAndDate(account set, 0, first time, second time, var data, var data, command, var flag):
// the two daily times of the session's own account set, saved by a user with the backup right.
bool getBackUpSelf(CommandContext& c) {
    if (!c.who.hasAccount() || c.args[0].toInt() != c.who.accountIdx) return c.fail(QStringLiteral("只能设置当前帐套的自动备份"));
    if (!userHasRight(c.pool.get(c.who.databaseName), c.who.userIdx, kBackupRightsObject, 1)) return c.fail(QStringLiteral("您没有备份该帐套的权限！"));
    const QTime first = c.args[2].toDateTime().toQDateTime().time(), second = c.args[3].toDateTime().toQDateTime().time();
    if (c.args[2].isNull() || c.args[3].isNull() || !first.isValid() || !second.isValid()) return c.fail(QStringLiteral("无效的自动备份时间"));
    saveBackupTimes(c.pool.system(), c.who.accountIdx, first, second, c.who.userIdx, QDateTime::currentDateTime());
    // The times travel with the account set's own registration, so that a rebuilt registry keeps them.
    writeOnAccountSet(c.pool.store(), c.who.databaseName, [&](sqlite3* db) { writeRegistration(c.pool.system(), c.who.accountIdx, db); });
    return true;
}

constexpr CommandDef kSYSTBackupsCommands[] = {
    {"QSYSTGetBackUpSelf", "QTwoDataByIntAndDate", Access::Write, 0, 0, &getBackUpSelf, Scope::System,
     unscoped("a backup copies the whole account set, under the administrator password")},
};

}  // namespace

void registerSYSTBackups(CommandRegistry& r) { r.add(kSYSTBackupsCommands); }

void saveBackupTimes(sqlite3* sys, int accountSet, const QTime& first, const QTime& second, int user, const QDateTime& now) {
    QString oldFirst, oldSecond;
    {
        Stmt st(sys, QStringLiteral("SELECT TIMEA, TIMEB FROM SYS_AUTOBACKUP WHERE ACTIDX = ?1"));
        st.bind(1, int64_t(accountSet));
        if (st.step()) oldFirst = st.text(0), oldSecond = st.text(1);
    }
    const QString a = timeText(first), b = timeText(second), at = momentText(now);
    Stmt st(sys, QStringLiteral("INSERT INTO SYS_AUTOBACKUP (ACTIDX, TIMEA, TIMEB, SETBY, DONEA, DONEB) VALUES (?1, ?2, ?3, ?4, ?5, ?5) "
                                "ON CONFLICT (ACTIDX) DO UPDATE SET TIMEA = ?2, TIMEB = ?3, SETBY = ?4, "
                                "DONEA = CASE WHEN ?6 THEN DONEA ELSE ?5 END, DONEB = CASE WHEN ?7 THEN DONEB ELSE ?5 END"));
    st.bind(1, int64_t(accountSet)).bind(2, a).bind(3, b).bind(4, int64_t(user)).bind(5, at).bind(6, int64_t(oldFirst == a)).bind(7, int64_t(oldSecond == b));
    st.step();
}

int runDueBackups(const ServerContext& server, const QDateTime& now) {
    struct Due {
        int account, user, slot;
        QString name, database, companyCode;
        QDateTime due;
    };
    std::vector<Due> due;
    const Store& store = server.store;
    sqlite3* sys = store.open(QString::fromLatin1(Store::kSystemName));
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closeSys{sys};
    {
        Stmt st(sys, QStringLiteral("SELECT B.ACTIDX, A.CORPIDX, B.SETBY, A.ACTNAME, A.DATABASENAME, B.TIMEA, B.DONEA, B.TIMEB, B.DONEB, C.CORPCODE "
                                    "FROM SYS_AUTOBACKUP B JOIN DEIM_SYSACT A ON A.IDX = B.ACTIDX JOIN DEIM_CORP C ON C.IDX = A.CORPIDX "
                                    "ORDER BY B.ACTIDX"));
        while (st.step()) {
            for (int slot = 0; slot < 2; ++slot) {
                const QTime t = QTime::fromString(st.text(5 + 2 * slot), QString::fromLatin1(kTimeFormat));
                if (!t.isValid()) continue;
                const QDateTime at = lastOccurrence(t, now);
                const QDateTime done = QDateTime::fromString(st.text(6 + 2 * slot), Qt::ISODate);
                if (done.isValid() && at <= done) continue;
                due.push_back({int(st.int64(0)), int(st.int64(2)), slot, st.text(3), st.text(4), st.text(9), at});
            }
        }
    }
    int taken = 0;
    for (const Due& d : due) {
        if (!Store::validName(d.database)) continue;
        sqlite3* db = nullptr;
        try {
            db = store.open(d.database);
        } catch (const DbError& e) {
            logLine(QStringLiteral("automatic backup of account set %1: %2").arg(d.account).arg(e.text()));
            continue;
        }
        const Closer closeDb{db};
        const auto markDone = [&] {
            exec(sys, QStringLiteral("UPDATE SYS_AUTOBACKUP SET %1 = ?1 WHERE ACTIDX = ?2").arg(QLatin1String(d.slot == 0 ? "DONEA" : "DONEB")),
                 momentText(now), int64_t(d.account));
        };
        if (!userHasRight(db, d.user, kBackupRightsObject, 1)) {
            logLine(QStringLiteral("automatic backup of account set %1 at %2 skipped: user %3 has no backup right")
                        .arg(d.account)
                        .arg(d.due.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                        .arg(d.user));
            markDone();
            continue;
        }
        const QString wanted = autoBackupName(d.name, d.due, d.slot);
        QString error, name = wanted;
        bool damaged = false;
        // Never over another backup (one of a deleted set of that name and time): the next free name.
        if (!backupDatabase(store, d.companyCode, db, wanted, &error, &damaged, ExistingBackup::NextFree, &name)) {
            // A backup that was not made is tried again at the next run; but not a copy of a damaged
            // file, which no run mends: that time waits for its next day.
            logLine(QStringLiteral("automatic backup %1 of account set %2 failed: %3%4")
                        .arg(name)
                        .arg(d.account)
                        .arg(error, damaged ? QStringLiteral("; not tried again before its next time") : QString()));
            if (damaged) markDone();
            continue;
        }
        markDone();
        ++taken;
        logLine(QStringLiteral("automatic backup %1 of account set %2 taken").arg(name).arg(d.account));
    }
    return taken;
}

AutoBackupScheduler::AutoBackupScheduler(const ServerContext& server, int intervalMs) : server_(server), intervalMs_(intervalMs) {
    thread_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            lock.unlock();
            try {
                runDueBackups(server_, QDateTime::currentDateTime());
            } catch (const std::exception& e) {
                logLine(QStringLiteral("automatic backups: %1").arg(QString::fromUtf8(e.what())));
            }
            lock.lock();
            wake_.wait_for(lock, std::chrono::milliseconds(intervalMs_), [this] { return stop_; });
        }
    });
}

AutoBackupScheduler::~AutoBackupScheduler() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

}  // namespace belq::server
