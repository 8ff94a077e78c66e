#include "Accounts.h"

#include "Packet.h"
#include "Passwords.h"

#include <QDateTime>
#include <QFileInfo>

#include <QDir>
#include <QFile>
#include <QSet>

namespace belq::server {

namespace {

bool readAccount(Stmt& st, AccountSet* out) {
    if (!st.step()) return false;
    out->idx = int(st.int64(0));
    out->company = int(st.int64(1));
    out->name = st.text(2);
    out->database = st.text(3);
    return Store::validName(out->database);
}

DataPacket query(sqlite3* db, const QString& sql, int64_t bind = 0, bool bound = false) {
    Stmt st(db, sql);
    if (bound) st.bind(1, bind);
    return stepToPacket(st.get());
}

}  // namespace

bool findAccountSet(sqlite3* sys, int accountIdx, AccountSet* out) {
    Stmt st(sys, QStringLiteral("SELECT IDX, CORPIDX, ACTNAME, DATABASENAME FROM DEIM_SYSACT WHERE IDX = ?1"));
    st.bind(1, int64_t(accountIdx));
    return readAccount(st, out);
}

bool findAccountSetByDatabase(sqlite3* sys, int company, const QString& database, AccountSet* out) {
    Stmt st(sys, QStringLiteral("SELECT IDX, CORPIDX, ACTNAME, DATABASENAME FROM DEIM_SYSACT WHERE CORPIDX = ?1 AND DATABASENAME = ?2 COLLATE NOCASE"));
    st.bind(1, int64_t(company)).bind(2, database.trimmed());
    return readAccount(st, out);
}

DataPacket accountSetList(sqlite3* sys, int company) {
    return query(sys,
                 QStringLiteral("SELECT A.IDX, A.ACTNAME, A.DATABASENAME, A.YEARD, A.HASOPEN, A.OPENTIME, A.isFenCang, A.BillStyle, A.BUILDATE, "
                                "A.isDOWNZROE, B.TIMEA AS backuptimea, B.TIMEB AS backuptimeb "
                                "FROM DEIM_SYSACT A LEFT JOIN SYS_AUTOBACKUP B ON B.ACTIDX = A.IDX WHERE A.CORPIDX = ?1 ORDER BY A.IDX"),
                 company, true);
}

DataPacket userList(sqlite3* db) {
    return query(db, QStringLiteral("SELECT IDX, USRCOD, USRNAM, GRPIDX, ORGIDX, SYS, CNL, LOOKPRICE, LOOKOTHERBILL FROM STM_USR ORDER BY USRCOD"));
}

DataPacket userGroupList(sqlite3* db) { return query(db, QStringLiteral("SELECT IDX, GRPNAM, MEMO FROM STM_USRGROUP ORDER BY IDX")); }

bool validBackupName(const QString& name) {
    if (name.isEmpty() || name.size() > 100) return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))) return false;
    return true;
}

int copyDatabase(sqlite3* dest, sqlite3* source) {
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
    int rc = SQLITE_ERROR;
    if (b) {
        do {
            rc = sqlite3_backup_step(b, 256);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(b);
    }
    return rc;
}

bool backupDatabase(const Store& store, int company, sqlite3* source, const QString& name, QString* error) {
    if (!validBackupName(name)) return *error = QStringLiteral("无效的备份名称"), false;
    if (company <= 0) return *error = QStringLiteral("公司未登录"), false;
    const QString dir = store.dataDir() + QStringLiteral("/backup/") + QString::number(company);
    if (!QDir().mkpath(dir)) return *error = QStringLiteral("不能创建备份目录"), false;
    const QString target = dir + QLatin1Char('/') + name + QStringLiteral(".db");
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    sqlite3* dest = nullptr;
    if (sqlite3_open_v2(temp.toUtf8().constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        *error = dest ? errorText(dest) : QStringLiteral("不能创建备份文件");
        sqlite3_close(dest);
        return false;
    }
    const int rc = copyDatabase(dest, source);
    if (rc != SQLITE_DONE) *error = errorText(dest);
    sqlite3_close(dest);
    if (rc != SQLITE_DONE) {
        QFile::remove(temp);
        return false;
    }
    QFile::remove(target);
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return *error = QStringLiteral("不能写入备份文件"), false;
    }
    return true;
}

bool removeDatabaseFiles(const Store& store, const QString& database) {
    const QString path = store.pathFor(database);
    if (path.isEmpty()) return false;
    store.noteRemoval();
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    return !QFile::exists(path) || QFile::remove(path);
}

namespace {

struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close(db); }
};

QString registrationTable() {
    return QString::fromLatin1(R"(
CREATE TABLE IF NOT EXISTS SYS_REGISTRATION (
  CORPCODE VARCHAR(50) NOT NULL,
  CORPNAME NVARCHAR(100),
  EDITION INT NOT NULL DEFAULT 1,
  ACTNAME NVARCHAR(50) NOT NULL,
  )") + QLatin1String(kAccountSetColumns) + QLatin1String(")");
}

QSet<QString> registeredNames(sqlite3* sys) {
    QSet<QString> names;
    Stmt st(sys, QStringLiteral("SELECT DATABASENAME FROM DEIM_SYSACT"));
    while (st.step()) names.insert(st.text(0).toUpper());
    return names;
}

}  // namespace

void writeRegistration(sqlite3* sys, int accountIdx, sqlite3* accountDb) {
    Stmt st(sys, QStringLiteral("SELECT C.CORPCODE, C.CORPNAME, C.EDITION, A.ACTNAME, A.YEARD, A.HASOPEN, A.OPENTIME, A.isFenCang, A.BillStyle, "
                                "A.BUILDATE, A.isDOWNZROE FROM DEIM_SYSACT A JOIN DEIM_CORP C ON C.IDX = A.CORPIDX WHERE A.IDX = ?1"));
    st.bind(1, int64_t(accountIdx));
    if (!st.step()) throw DbError(QStringLiteral("帐套 %1 不存在").arg(accountIdx));
    exec(accountDb, registrationTable());
    exec(accountDb, "DELETE FROM SYS_REGISTRATION");
    Stmt ins(accountDb, QStringLiteral("INSERT INTO SYS_REGISTRATION (CORPCODE, CORPNAME, EDITION, ACTNAME, YEARD, HASOPEN, OPENTIME, isFenCang, "
                                       "BillStyle, BUILDATE, isDOWNZROE) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
    for (int i = 0; i < 11; ++i) {
        if (st.isNull(i)) ins.bindNull(i + 1);
        else if (sqlite3_column_type(st.get(), i) == SQLITE_INTEGER) ins.bind(i + 1, st.int64(i));
        else ins.bind(i + 1, st.text(i));
    }
    ins.step();
}

SystemCheck checkSystemDatabase(const Store& store) {
    SystemCheck check;
    check.accountFiles = store.databaseFiles();
    const QString path = store.pathFor(QString::fromLatin1(Store::kSystemName));
    const QFileInfo fi(path);
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (!fi.exists()) {
        check.state = SystemCheck::State::Missing;
        return check;
    }
    if (fi.size() == 0 && !(wal.exists() && wal.size() > 0)) {
        check.state = SystemCheck::State::Empty;
        return check;
    }
    try {
        Handle h{store.open(QString::fromLatin1(Store::kSystemName))};
        {
            Stmt st(h.db, QStringLiteral("PRAGMA quick_check"));
            if (st.step() && st.text(0) != QLatin1String("ok")) throw DbError(st.text(0), SQLITE_CORRUPT);
        }
        if (!hasTable(h.db, "DEIM_CORP") || !hasTable(h.db, "DEIM_SYSACT")) throw DbError(QStringLiteral("没有公司和帐套的表"), SQLITE_CORRUPT);
        Stmt st(h.db, QStringLiteral("SELECT count(*) FROM DEIM_SYSACT"));
        st.step();
    } catch (const DbError& e) {
        check.state = SystemCheck::State::Unreadable;
        check.detail = e.text();
    }
    return check;
}

QString quarantineSystemDatabase(const Store& store) {
    const QString path = store.pathFor(QString::fromLatin1(Store::kSystemName));
    const QString folder = store.dataDir() + QStringLiteral("/quarantine/") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QDir().mkpath(folder)) return {};
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString from = path + QLatin1String(suffix);
        if (QFileInfo::exists(from) && !QFile::rename(from, folder + QLatin1Char('/') + QFileInfo(from).fileName())) return {};
    }
    return folder;
}

RegistryReport compareRegistry(const Store& store) {
    RegistryReport r;
    Handle sys{store.open(QString::fromLatin1(Store::kSystemName))};
    const QSet<QString> registered = registeredNames(sys.db);
    QSet<QString> files;
    for (const QString& name : store.databaseFiles()) {
        files.insert(name.toUpper());
        if (!registered.contains(name.toUpper())) r.unregistered << name;
    }
    Stmt st(sys.db, QStringLiteral("SELECT DATABASENAME FROM DEIM_SYSACT ORDER BY IDX"));
    while (st.step())
        if (!files.contains(st.text(0).toUpper())) r.missing << st.text(0);
    return r;
}

QStringList completeRegistrations(const Store& store) {
    QStringList failed;
    Handle sys{store.open(QString::fromLatin1(Store::kSystemName))};
    QList<std::pair<int, QString>> sets;
    {
        Stmt st(sys.db, QStringLiteral("SELECT IDX, DATABASENAME FROM DEIM_SYSACT ORDER BY IDX"));
        while (st.step()) sets.push_back({int(st.int64(0)), st.text(1)});
    }
    for (const auto& [idx, name] : sets) {
        if (!store.databaseExists(name)) continue;
        try {
            Handle db{store.open(name)};
            if (hasTable(db.db, "SYS_REGISTRATION")) continue;
            Transaction tx(db.db);
            writeRegistration(sys.db, idx, db.db);
            tx.commit();
        } catch (const DbError& e) {
            failed << QStringLiteral("%1: %2").arg(name, e.text());
        }
    }
    return failed;
}

QStringList rebuildRegistry(const Store& store, const QString& password) {
    QStringList lines;
    Handle sys{store.open(QString::fromLatin1(Store::kSystemName))};
    const QSet<QString> registered = registeredNames(sys.db);
    for (const QString& name : store.databaseFiles()) {
        if (registered.contains(name.toUpper())) continue;
        try {
            Handle db{store.open(name)};
            if (!hasTable(db.db, "SYS_REGISTRATION")) {
                lines << QStringLiteral("%1.db carries no registration; left in place, not registered").arg(name);
                continue;
            }
            Stmt rec(db.db, QStringLiteral("SELECT CORPCODE, CORPNAME, EDITION, ACTNAME, YEARD, HASOPEN, OPENTIME, isFenCang, BillStyle, BUILDATE, "
                                           "isDOWNZROE FROM SYS_REGISTRATION"));
            if (!rec.step()) {
                lines << QStringLiteral("%1.db carries an empty registration; left in place, not registered").arg(name);
                continue;
            }
            Transaction tx(sys.db);
            int64_t corp = 0;
            {
                Stmt st(sys.db, QStringLiteral("SELECT IDX FROM DEIM_CORP WHERE CORPCODE = ?1"));
                st.bind(1, rec.text(0));
                if (st.step()) corp = st.int64(0);
            }
            bool newCompany = false;
            if (corp == 0) {
                const QString hash = password.isEmpty() ? QString() : hashPassword(password);
                if (hash.isEmpty()) {
                    lines << QStringLiteral("%1.db belongs to the company %2, which the system database lacks; no rebuild password given, "
                                            "left in place, not registered")
                                 .arg(name, rec.text(0));
                    continue;
                }
                exec(sys.db, QStringLiteral("INSERT INTO DEIM_CORP (CORPCODE, CORPNAME, PWDHASH, EDITION, BUILDATE) VALUES (?1, ?2, ?3, ?4, ?5)"), rec.text(0),
                     rec.text(1), hash, rec.int64(2), nowText());
                corp = sqlite3_last_insert_rowid(sys.db);
                newCompany = true;
            }
            Stmt ins(sys.db, QStringLiteral("INSERT INTO DEIM_SYSACT (CORPIDX, ACTNAME, DATABASENAME, YEARD, HASOPEN, OPENTIME, isFenCang, BillStyle, "
                                            "BUILDATE, isDOWNZROE) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
            ins.bind(1, corp).bind(2, rec.text(3)).bind(3, name);
            for (int i = 4; i <= 10; ++i) {
                if (rec.isNull(i)) ins.bindNull(i);
                else if (sqlite3_column_type(rec.get(), i) == SQLITE_INTEGER) ins.bind(i, rec.int64(i));
                else ins.bind(i, rec.text(i));
            }
            ins.step();
            tx.commit();
            lines << QStringLiteral("%1.db registered again as the account set %2 of the company %3%4")
                         .arg(name, rec.text(3), rec.text(0), newCompany ? QStringLiteral(" (company made again with the rebuild password)") : QString());
        } catch (const DbError& e) {
            lines << QStringLiteral("%1.db cannot be read (%2); left in place, not registered").arg(name, e.text());
        }
    }
    return lines;
}

}  // namespace belq::server
