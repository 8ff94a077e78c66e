#include "Accounts.h"

#include "Packet.h"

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
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
    int rc = SQLITE_ERROR;
    if (b) {
        do {
            rc = sqlite3_backup_step(b, 256);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(b);
    }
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

QStringList removeUnregisteredDatabases(const Store& store) {
    QStringList removed;
    sqlite3* sys = store.open(QString::fromLatin1(Store::kSystemName));
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{sys};
    QSet<QString> registered;
    {
        Stmt st(sys, QStringLiteral("SELECT DATABASENAME FROM DEIM_SYSACT"));
        while (st.step()) registered.insert(st.text(0).toUpper());
    }
    const QStringList files = QDir(store.dataDir()).entryList({QStringLiteral("*.db")}, QDir::Files);
    for (const QString& f : files) {
        const QString name = f.chopped(3);
        if (!Store::validName(name) || name.compare(QLatin1String(Store::kSystemName), Qt::CaseInsensitive) == 0) continue;
        if (registered.contains(name.toUpper())) continue;
        if (removeDatabaseFiles(store, name)) removed << name;
    }
    return removed;
}

}  // namespace belq::server
