#include "Accounts.h"

#include "Packet.h"
#include "Passwords.h"
#include "SqlText.h"
#include "Upgrade.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QVariant>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace belq::server {

namespace {

struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close(db); }
};

bool readAccount(Stmt& st, AccountSet* out) {
    if (!st.step()) return false;
    out->idx = int(st.int64(0));
    out->company = int(st.int64(1));
    out->name = st.text(2);
    out->database = st.text(3);
    out->built = st.text(4);
    return Store::validName(out->database);
}

std::shared_ptr<const wire::EncodedPacket> query(sqlite3* db, const QString& sql, int64_t bind = 0, bool bound = false) {
    Stmt st(db, sql);
    if (bound) st.bind(1, bind);
    return stepToWire(st.get());
}

}  // namespace

bool findAccountSet(sqlite3* sys, int accountIdx, AccountSet* out) {
    Stmt st(sys, QStringLiteral("SELECT IDX, CORPIDX, ACTNAME, DATABASENAME, BUILDATE FROM DEIM_SYSACT WHERE IDX = ?1"));
    st.bind(1, int64_t(accountIdx));
    return readAccount(st, out);
}

bool findAccountSetByDatabase(sqlite3* sys, int company, const QString& database, AccountSet* out) {
    Stmt st(sys,
            QStringLiteral("SELECT IDX, CORPIDX, ACTNAME, DATABASENAME, BUILDATE FROM DEIM_SYSACT WHERE CORPIDX = ?1 AND DATABASENAME = ?2 COLLATE NOCASE"));
    st.bind(1, int64_t(company)).bind(2, database.trimmed());
    return readAccount(st, out);
}

std::shared_ptr<const wire::EncodedPacket> accountSetList(sqlite3* sys, int company) {
    return query(sys,
                 QStringLiteral("SELECT A.IDX, A.ACTNAME, A.DATABASENAME, A.YEARD, A.HASOPEN, A.OPENTIME, A.isFenCang, A.BillStyle, A.BUILDATE, "
                                "A.isDOWNZROE, B.TIMEA AS backuptimea, B.TIMEB AS backuptimeb "
                                "FROM DEIM_SYSACT A LEFT JOIN SYS_AUTOBACKUP B ON B.ACTIDX = A.IDX WHERE A.CORPIDX = ?1 ORDER BY A.IDX"),
                 company, true);
}

std::shared_ptr<const wire::EncodedPacket> userList(sqlite3* db) {
    return query(db, QStringLiteral("SELECT IDX, USRCOD, USRNAM, GRPIDX, ORGIDX, SYS, CNL, LOOKPRICE, LOOKOTHERBILL FROM STM_USR ORDER BY USRCOD"));
}

std::shared_ptr<const wire::EncodedPacket> userGroupList(sqlite3* db) {
    return query(db, QStringLiteral("SELECT IDX, GRPNAM, MEMO FROM STM_USRGROUP ORDER BY IDX"));
}

QString storedBackupName(const QString& setName, const QString& asked) {
    const QString set = setName.trimmed(), text = asked.trimmed();
    if (holdsPathTrick(!set.isEmpty() && text.startsWith(set) ? text.mid(set.size()) : text)) return {};
    return backupNameFrom(text);
}

int copyDatabase(sqlite3* dest, sqlite3* source) {
    // Copying a few pages per step would start again after every commit of another connection to the
    // source; under a steady stream of commits it would never end. One step copies every page while the
    // read transaction holds one state of the source; writers go on beside it (WAL).
    const bool ownRead = sqlite3_get_autocommit(source) != 0;
    if (ownRead) {
        if (sqlite3_exec(source, "BEGIN DEFERRED; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            if (!sqlite3_get_autocommit(source)) sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
            return sqlite3_errcode(source);
        }
    }
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
    int rc = b ? SQLITE_OK : sqlite3_errcode(dest);
    if (b) {
        // Busy only while another connection holds the destination's lock (a restore over a live database):
        // wait for it, bounded.
        for (int waits = 0;; ++waits) {
            rc = sqlite3_backup_step(b, -1);
            if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waits >= 1500) break;
            sqlite3_sleep(20);
        }
        const int finish = sqlite3_backup_finish(b);
        if (rc == SQLITE_DONE && finish != SQLITE_OK) rc = finish;
    }
    if (ownRead) sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr);
    return rc;
}

QString companyCodeKey(const QString& code) {
    QString key = code.trimmed();
    for (QChar& c : key)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    return key;
}

bool sameCompanyCode(const QString& a, const QString& b) { return companyCodeKey(a) == companyCodeKey(b); }

namespace {

QString folderNameOf(const QString& code) {
    // A code of digits only would look like a folder of the layout by company key.
    bool plain = !code.isEmpty() && code.size() <= 50 && std::any_of(code.begin(), code.end(), [](QChar c) { return !c.isDigit(); });
    for (QChar c : code)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
              c == QLatin1Char('-')))
            plain = false;
    if (plain) return code;
    return QLatin1Char('+') + QString::fromLatin1(code.toUtf8().left(100).toHex());
}

// The folder a code named before codes compared by one rule: every letter in lower case.
QString earlierFolderName(const QString& companyCode) { return folderNameOf(companyCode.trimmed().toLower()); }

}  // namespace

QString backupFolderName(const QString& companyCode) { return folderNameOf(companyCodeKey(companyCode)); }

QString backupFolder(const Store& store, const QString& companyCode) { return store.dataDir() + QStringLiteral("/backup/") + backupFolderName(companyCode); }

QString companyCodeOf(sqlite3* sys, int company) {
    Stmt st(sys, QStringLiteral("SELECT CORPCODE FROM DEIM_CORP WHERE IDX = ?1"));
    st.bind(1, int64_t(company));
    return st.step() ? st.text(0) : QString();
}

QString folderWriteProblem(const QString& folder, int* error) {
    const QByteArray dir = QFile::encodeName(folder);
    const auto refused = [&](int e) {
        if (error) *error = e;
        return QString::fromLocal8Bit(strerror(e));
    };
    if (error) *error = 0;
    // An unnamed file first: it leaves nothing behind whatever happens to the process.
    int fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return refused(errno);
    // A file system without unnamed files: a named one of the server's own, removed at once.
    const QByteArray probe = dir + "/.AppServer-write-check-" + QByteArray::number(qint64(::getpid()));
    fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return refused(errno);
    ::close(fd);
    ::unlink(probe.constData());
    return {};
}

DiskRoom diskRoom(const QString& folder) {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0) return {};
    // Root may take the blocks and files the file system keeps back from other users.
    const bool root = ::geteuid() == 0;
    DiskRoom room;
    room.bytes = qint64(root ? st.f_bfree : st.f_bavail) * qint64(st.f_frsize);
    // A file system that counts no files (f_files 0) runs out of none.
    room.files = st.f_files == 0 ? -1 : qint64(root ? st.f_ffree : st.f_favail);
    return room;
}

bool fullDiskErrno(int error) { return error == ENOSPC || error == EDQUOT; }

bool fullDiskFailure(int sqliteCode, const QString& folder, RoomOf room) {
    switch (sqliteCode & 0xff) {
        case SQLITE_FULL:
            return true;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            return room(folder).full();
        default:
            return false;
    }
}

QString fullDiskText(const QString& folder, RoomOf room) {
    const DiskRoom left = room(folder);
    // Out of files (inodes) a disk is full whatever bytes it has free.
    if (left.files == 0) return QStringLiteral("磁盘空间不足（服务器的磁盘上已不能再建立文件）");
    return left.full() && left.bytes >= 0 ? QStringLiteral("磁盘空间不足（剩余 %1 KB）").arg(left.bytes / 1024) : QStringLiteral("磁盘空间不足");
}

QString writeFailureText(int sqliteCode, const QString& engine, const QString& folder) {
    if (!fullDiskFailure(sqliteCode, folder)) return engine;
    return fullDiskText(folder);
}

QString systemFailureText(int error, const QString& folder, RoomOf room) {
    if (fullDiskErrno(error) || room(folder).full()) return fullDiskText(folder, room);
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("服务器没有写入该目录的权限");
        case EROFS:
            return QStringLiteral("该目录所在的磁盘只能读，不能写");
        case EIO:
            return QStringLiteral("磁盘读写错误");
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("目录不存在");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("服务器打开的文件太多");
        case ENOMEM:
            return QStringLiteral("服务器内存不足");
        default:
            return QStringLiteral("系统错误（代码 %1）").arg(error);
    }
}

bool checkWhole(sqlite3* db, QString* problem) {
    // The server's own functions and collation, which the declarations of an account set may name.
    registerSqlFunctions(db);
    registerLayoutCollation(db);
    try {
        Stmt st(db, QStringLiteral("PRAGMA integrity_check(1)"));
        if (!st.step()) return *problem = QStringLiteral("完整性检查没有结果"), false;
        if (st.text(0) == QLatin1String("ok")) return true;
        // The engine's account of the damage (pages, cells) is for the log; the user reads that it is damaged.
        const char* file = sqlite3_db_filename(db, "main");
        engineLogLine(QStringLiteral("integrity check of %1: %2").arg(QString::fromUtf8(file ? file : ""), st.text(0).left(300)));
        *problem = QStringLiteral("完整性检查发现损坏的页");
    } catch (const DbError& e) {
        *problem = e.text();
    }
    return false;
}

namespace {

// The names the server writes a backup under until it is complete (backupDatabase), and those of the
// layout before (<name>.db.part), each with the journal files SQLite may have made beside it.
bool unfinishedBackupName(const QString& file) {
    static const QRegularExpression temporary(QStringLiteral("^[^./]+\\.db(\\.[0-9a-f]{1,16})?\\.part(-journal|-wal|-shm)?$"));
    const QRegularExpressionMatch m = temporary.match(file);
    return m.hasMatch() && validBackupName(file.left(file.indexOf(QLatin1Char('.'))));
}

// A backup being written, with whatever journal files SQLite may have made beside it.
void removePartial(const QString& path) {
    for (const char* suffix : {"-journal", "-wal", "-shm", ""}) QFile::remove(path + QLatin1String(suffix));
}

}  // namespace

namespace {

// The candidates of a name for ExistingBackup::NextFree: name, name_2, name_3, ... (each a valid name).
QString numberedName(const QString& name, int n) {
    if (n <= 1) return name;
    const QString suffix = QLatin1Char('_') + QString::number(n);
    QString start = name.left(kMostBackupNameChars - int(suffix.size()));
    while (!start.isEmpty() && !validBackupName(start + suffix)) start.chop(1);
    return start + suffix;
}
constexpr int kMostNumberedNames = 1000;

// Gives the finished copy `temp` the name `target` without replacing a file of that name: false with
// errno EEXIST when one is there. A file system without the flag (renameat2 answers EINVAL) takes a
// second link, which is never made over a file, and drops the temporary name.
bool takeNameWithoutReplacing(const QByteArray& temp, const QByteArray& target) {
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    if (::link(temp.constData(), target.constData()) != 0) return false;
    ::unlink(temp.constData());
    return true;
}

// Why the server may not write in a backup folder, in its words; the system's text to the engine log.
QString folderRefusal(const QString& folder) {
    int e = 0;
    const QString system = folderWriteProblem(folder, &e);
    if (system.isEmpty()) return {};
    engineLogLine(QStringLiteral("backup folder %1 cannot be written: %2 (errno %3)").arg(folder, system).arg(e));
    return systemFailureText(e, folder);
}

}  // namespace

QString backupExistsText(const QString& name) { return QStringLiteral("备份“%1”已存在，未覆盖原备份。请换一个备份文件名").arg(name); }

QString backupOfAnotherSetText(const BackupInfo& held) {
    QString whose = held.accountName.trimmed().isEmpty() ? QStringLiteral("另一帐套") : QStringLiteral("帐套“%1”").arg(held.accountName.trimmed());
    if (!held.database.isEmpty()) whose += QStringLiteral("（数据库%1）").arg(held.database);
    return QStringLiteral("备份名称“%1”已被%2的备份使用，未覆盖。请换一个备份文件名").arg(held.name, whose);
}

bool backupExists(const Store& store, const QString& companyCode, const QString& name) {
    return validBackupName(name) && !companyCode.trimmed().isEmpty() &&
           QFileInfo::exists(backupFolder(store, companyCode) + QLatin1Char('/') + name + QStringLiteral(".db"));
}

bool backupDatabase(const Store& store, const QString& companyCode, sqlite3* source, const QString& name, QString* error, bool* damaged,
                    ExistingBackup existing, QString* taken) {
    if (damaged) *damaged = false;
    if (!validBackupName(name)) return *error = QStringLiteral("无效的备份名称"), false;
    if (companyCode.trimmed().isEmpty()) return *error = QStringLiteral("公司未登录"), false;
    const QString dir = backupFolder(store, companyCode);
    const QString shown = QStringLiteral("backup/") + backupFolderName(companyCode);
    if (!QDir().mkpath(dir)) {
        // Something in the way of the folder: a file of that name, or a backup folder the server may not write.
        const QFileInfo in(dir);
        const QString why = in.exists() && !in.isDir() ? QStringLiteral("同名的文件占用了该位置") : folderRefusal(QFileInfo(dir).absolutePath());
        if (why.startsWith(QStringLiteral("磁盘空间不足"))) return *error = why, false;
        return *error = QStringLiteral("不能创建备份目录 %1（%2）").arg(shown, why.isEmpty() ? QStringLiteral("原因不明") : why), false;
    }
    if (const QString why = folderRefusal(dir); !why.isEmpty()) {
        if (why.startsWith(QStringLiteral("磁盘空间不足"))) return *error = why, false;
        return *error = QStringLiteral("备份目录 %1 不能写入（%2）").arg(shown, why), false;
    }
    // A name that is taken is refused before anything is copied (the check at the end holds against a
    // backup of that name finished meanwhile).
    if (existing == ExistingBackup::Refuse && backupExists(store, companyCode, name)) return *error = backupExistsText(name), false;
    const QString target = dir + QLatin1Char('/') + name + QStringLiteral(".db");
    // A name of its own for each backup under way: two backups of one name never write one file.
    const QString temp = target + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral(".part");
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(temp.toUtf8().constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // No journal: the file is not a backup until it is complete and renamed, and a failed one is removed.
    if (rc == SQLITE_OK) rc = sqlite3_exec(dest, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        rc = copyDatabase(dest, source);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        const int code = rc & 0xff;
        if (code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_PERM || code == SQLITE_IOERR)
            *error = QStringLiteral("不能在备份目录 %1 中写入备份文件（%2）").arg(shown, dest ? errorText(dest) : QStringLiteral("原因不明"));
        else
            *error = dest ? errorText(dest) : QStringLiteral("不能创建备份文件");
    }
    if (sqlite3_close(dest) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_ERROR, *error = QStringLiteral("不能关闭备份文件");
    if (rc != SQLITE_OK) {
        if (fullDiskFailure(rc, dir)) *error = writeFailureText(rc, *error, dir);
        removePartial(temp);
        return false;
    }
    // The copy is checked whole before it becomes a backup: a damaged page of the account set's own file
    // is copied as it is, and a restore of such a backup would put the damage back over good books.
    {
        sqlite3* copy = openBackup(temp);
        QString problem = QStringLiteral("不能打开备份文件");
        const bool whole = copy && checkWhole(copy, &problem);
        sqlite3_close(copy);
        if (!whole) {
            removePartial(temp);
            if (damaged) *damaged = copy != nullptr;
            return *error = QStringLiteral("备份未通过完整性检查，未保留（%1）：帐套的数据库文件可能已损坏").arg(problem), false;
        }
    }
    const QByteArray from = QFile::encodeName(temp);
    if (existing == ExistingBackup::Replace) {
        // rename(2) replaces the older backup of that name in one step.
        if (::rename(from.constData(), QFile::encodeName(target).constData()) != 0) {
            const int e = errno;
            engineLogLine(QStringLiteral("backup %1 could not be renamed into place: %2").arg(target, QString::fromLocal8Bit(strerror(e))));
            removePartial(temp);
            return *error = QStringLiteral("不能写入备份文件（%1）").arg(systemFailureText(e, dir)), false;
        }
        if (taken) *taken = name;
        return true;
    }
    for (int n = 1; n <= (existing == ExistingBackup::NextFree ? kMostNumberedNames : 1); ++n) {
        const QString candidate = numberedName(name, n);
        if (takeNameWithoutReplacing(from, QFile::encodeName(dir + QLatin1Char('/') + candidate + QStringLiteral(".db")))) {
            if (taken) *taken = candidate;
            return true;
        }
        const int e = errno;
        if (e == EEXIST) continue;
        engineLogLine(QStringLiteral("backup %1 could not be given its name: %2").arg(candidate, QString::fromLocal8Bit(strerror(e))));
        removePartial(temp);
        return *error = QStringLiteral("不能写入备份文件（%1）").arg(systemFailureText(e, dir)), false;
    }
    removePartial(temp);
    return *error = existing == ExistingBackup::Refuse ? backupExistsText(name) : QStringLiteral("备份“%1”的名称已用尽，未备份").arg(name), false;
}

// Backups are never changed in place (a new one is renamed over an old one), so one is read as
// immutable: no lock, no journal, no file made beside it.
sqlite3* openBackup(const QString& path) {
    sqlite3* db = nullptr;
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

QString emptyLog(sqlite3* db) {
    int log = 0, done = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done);
    return rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
}

int pageSizeOf(sqlite3* db) {
    try {
        Stmt st(db, QStringLiteral("PRAGMA page_size"));
        return st.step() ? int(st.int64(0)) : 0;
    } catch (const DbError&) {
        return 0;
    }
}

RestoreSource::~RestoreSource() {
    sqlite3_close(db_);
    if (!temporary_.isEmpty()) removePartial(temporary_);
}

bool prepareRestore(const BackupInfo& backup, int pageSize, RestoreSource* out, QString* error) {
    sqlite3* src = openBackup(backup.path);
    if (!src) return *error = QStringLiteral("不能打开备份文件"), false;
    out->db_ = src;
    try {
        if (!hasTable(src, "STM_USR")) return *error = QStringLiteral("不是帐套的备份"), false;
        const int version = accountSchemaVersion(src);
        if (version > kAccountSchemaVersion)
            return *error = QStringLiteral("备份的版本（%1）比本服务器认识的版本（%2）新").arg(version).arg(kAccountSchemaVersion), false;
    } catch (const DbError& e) {
        return *error = QStringLiteral("备份文件不能读取（%1）").arg(e.text()), false;
    }
    // Every page, before anything of the live books changes: a backup damaged since it was taken (a
    // disk, a copy by hand) is refused whole.
    QString problem;
    if (!checkWhole(src, &problem)) return *error = QStringLiteral("备份文件已损坏（%1）").arg(problem), false;
    if (pageSize <= 0 || pageSizeOf(src) == pageSize) return true;
    // Another page size (a backup of another build or tool): copied first under a temporary name, then
    // made again with the live page size. The copy takes the backup's WAL mark with its first page; out
    // of WAL mode, VACUUM may change the page size.
    const QString dir = QFileInfo(backup.path).absolutePath();
    out->temporary_ = backup.path + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral(".part");
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(out->temporary_.toUtf8().constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(copy, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && (rc = copyDatabase(copy, src)) == SQLITE_DONE) rc = SQLITE_OK;
    if (rc == SQLITE_OK) {
        const QByteArray remake = "PRAGMA journal_mode=OFF; PRAGMA page_size=" + QByteArray::number(pageSize) + "; VACUUM;";
        rc = sqlite3_exec(copy, remake.constData(), nullptr, nullptr, nullptr);
    }
    QString engine = copy ? errorText(copy) : QStringLiteral("不能创建文件");
    if (rc == SQLITE_OK && pageSizeOf(copy) != pageSize) rc = SQLITE_ERROR, engine = QStringLiteral("页大小未能改变");
    if (sqlite3_close(copy) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_ERROR, engine = QStringLiteral("不能关闭文件");
    if (rc != SQLITE_OK) return *error = QStringLiteral("不能写入页大小为 %1 的备份副本（%2）").arg(pageSize).arg(writeFailureText(rc, engine, dir)), false;
    sqlite3_close(src);
    out->db_ = openBackup(out->temporary_);
    if (!out->db_) return *error = QStringLiteral("不能打开页大小为 %1 的备份副本").arg(pageSize), false;
    return true;
}

namespace {

// The company code and account-set name a backup's registration names (empty when it carries none).
void readBackupRegistration(BackupInfo* b) {
    sqlite3* db = openBackup(b->path);
    if (!db) return;
    try {
        if (hasTable(db, "SYS_REGISTRATION")) {
            // Registrations of earlier builds carry no database name.
            const bool named = hasColumn(db, "SYS_REGISTRATION", "DATABASENAME");
            Stmt st(db,
                    QStringLiteral("SELECT CORPCODE, ACTNAME, %1 FROM SYS_REGISTRATION").arg(named ? QStringLiteral("DATABASENAME") : QStringLiteral("''")));
            if (st.step()) b->companyCode = st.text(0), b->accountName = st.text(1), b->database = st.text(2).trimmed();
        }
    } catch (const DbError&) {
        // Not readable as a database: it names no company, and a restore refuses it for what it is.
    }
    sqlite3_close(db);
}

BackupInfo backupAt(const QString& path, const QString& name) {
    BackupInfo b;
    b.name = name;
    b.path = path;
    b.taken = QFileInfo(path).lastModified();
    readBackupRegistration(&b);
    return b;
}

}  // namespace

bool backupBelongsTo(const BackupInfo& b, const QString& companyCode) { return b.companyCode.isEmpty() || sameCompanyCode(b.companyCode, companyCode); }

namespace {
// The database and the name, where the registration carries them. Database names compare as the
// registry compares them (without regard to case).
void compareDatabaseAndName(const BackupInfo& b, const AccountSet& set, SetDifference* d) {
    d->database = !b.database.isEmpty() && b.database.compare(set.database.trimmed(), Qt::CaseInsensitive) != 0;
    d->name = !b.accountName.trimmed().isEmpty() && b.accountName.trimmed() != set.name.trimmed();
}
}  // namespace

SetDifference backupDiffers(const BackupInfo& b, const AccountSet& set, const QString& companyCode) {
    SetDifference d;
    // Another company's set: its database and name say nothing of this set's.
    if ((d.company = !backupBelongsTo(b, companyCode))) return d;
    compareDatabaseAndName(b, set, &d);
    return d;
}

bool backupOfSet(const BackupInfo& b, const AccountSet& set) {
    // The company: the caller's list holds only the company's own (companyBackups leaves the others out).
    SetDifference d;
    compareDatabaseAndName(b, set, &d);
    return !d.any();
}

QString notTheSetsBackupText(const BackupInfo& b, const AccountSet& set, const QString& companyCode, const SetDifference& d) {
    QStringList what;
    if (d.company) what << QStringLiteral("公司不同（备份：%1，本公司：%2）").arg(b.companyCode.trimmed(), companyCode.trimmed());
    if (d.database) what << QStringLiteral("数据库名不同（备份：“%1”，本帐套：“%2”）").arg(b.database, set.database.trimmed());
    if (d.name) what << QStringLiteral("帐套名称不同（备份：“%1”，本帐套：“%2”）").arg(b.accountName.trimmed(), set.name.trimmed());
    return QStringLiteral("备份“%1”不是帐套“%2”的备份：%3。帐套数据未作任何改动").arg(b.name, set.name, what.join(QStringLiteral("，")));
}

QList<BackupInfo> companyBackups(const Store& store, const QString& companyCode) {
    QList<BackupInfo> out;
    if (companyCode.trimmed().isEmpty()) return out;
    const QDir dir(backupFolder(store, companyCode));
    for (const QString& f : dir.entryList({QStringLiteral("*.db")}, QDir::Files)) {
        const QString name = f.chopped(3);
        if (!validBackupName(name)) continue;
        const BackupInfo b = backupAt(dir.filePath(f), name);
        if (backupBelongsTo(b, companyCode)) out << b;
    }
    std::sort(out.begin(), out.end(), [](const BackupInfo& a, const BackupInfo& b) { return a.taken != b.taken ? a.taken > b.taken : a.name < b.name; });
    return out;
}

bool findBackup(const Store& store, const QString& companyCode, const QString& name, BackupInfo* out) {
    if (!validBackupName(name) || companyCode.trimmed().isEmpty()) return false;
    const QString path = backupFolder(store, companyCode) + QLatin1Char('/') + name + QStringLiteral(".db");
    if (!QFileInfo(path).isFile()) return false;
    *out = backupAt(path, name);
    return true;
}

QStringList removeUnfinishedBackups(const Store& store) {
    QStringList removed;
    const QDir root(store.dataDir() + QStringLiteral("/backup"));
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir dir(root.filePath(folder));
        for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden))
            if (unfinishedBackupName(f) && QFile::remove(dir.filePath(f))) removed << QStringLiteral("backup/%1/%2").arg(folder, f);
    }
    return removed;
}

QStringList moveKeyedBackups(const Store& store) {
    QStringList lines;
    const QString root = store.dataDir() + QStringLiteral("/backup");
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (std::none_of(folders.begin(), folders.end(), [](const QString& f) { return digits.match(f).hasMatch(); })) return lines;
    Handle sys{store.open(QString::fromLatin1(Store::kSystemName))};
    auto companyExists = [&](const QString& code) { return exists(sys.db, QStringLiteral("SELECT 1 FROM DEIM_CORP WHERE CORPCODE = ?1"), code); };
    for (const QString& folder : folders) {
        if (!digits.match(folder).hasMatch()) continue;
        const QString from = root + QLatin1Char('/') + folder;
        const QString keyCode = companyCodeOf(sys.db, folder.toInt());
        QDir dir(from);  // its unfinished backups are gone already (removeUnfinishedBackups)
        for (const QString& f : dir.entryList({QStringLiteral("*.db")}, QDir::Files)) {
            BackupInfo b = backupAt(dir.filePath(f), f.chopped(3));
            QString code = b.companyCode;
            if (code.isEmpty())
                code = keyCode;
            else if (!companyExists(code))
                code.clear();
            if (code.isEmpty()) {
                lines << QStringLiteral("%1/%2 names no company of the system database; left in place").arg(from, f);
                continue;
            }
            const QString toDir = backupFolder(store, code);
            const QString to = toDir + QLatin1Char('/') + f;
            if (!QDir().mkpath(toDir) || QFileInfo::exists(to) || !QFile::rename(dir.filePath(f), to)) {
                lines << QStringLiteral("%1/%2 cannot be moved to %3; left in place").arg(from, f, to);
                continue;
            }
            lines << QStringLiteral("moved the backup %1/%2 to %3 (company %4%5)")
                         .arg(from, f, to, code, b.companyCode.isEmpty() ? QStringLiteral(", by its folder: it carries no registration") : QString());
        }
        QDir(root).rmdir(folder);  // only when empty
    }
    return lines;
}

QStringList moveBackupsOfEarlierFolders(const Store& store) {
    QStringList lines;
    const QDir root(store.dataDir() + QStringLiteral("/backup"));
    if (!root.exists()) return lines;
    Handle sys{store.open(QString::fromLatin1(Store::kSystemName))};
    QHash<QString, QStringList> moved;  // earlier folder -> the codes whose folder it was
    QSet<QString> current;              // the folders of the codes as they are named now
    {
        Stmt st(sys.db, QStringLiteral("SELECT CORPCODE FROM DEIM_CORP ORDER BY IDX"));
        while (st.step()) {
            const QString code = st.text(0);
            current.insert(backupFolderName(code));
            if (earlierFolderName(code) != backupFolderName(code)) moved[earlierFolderName(code)] << code;
        }
    }
    for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
        const QDir dir(root.filePath(it.key()));
        if (!dir.exists()) continue;
        for (const QString& f : dir.entryList({QStringLiteral("*.db")}, QDir::Files)) {
            const BackupInfo b = backupAt(dir.filePath(f), f.chopped(3));
            QString owner;
            if (!b.companyCode.isEmpty()) {
                for (const QString& code : it.value())
                    if (sameCompanyCode(code, b.companyCode)) owner = code;
                if (owner.isEmpty()) continue;  // another company's, whose folder this is
            } else if (it.value().size() == 1 && !current.contains(it.key())) {
                owner = it.value().front();
            } else {
                lines << QStringLiteral("backup/%1/%2 carries no registration, and the companies %3 all kept their backups there; left in place")
                             .arg(it.key(), f, it.value().join(QStringLiteral(", ")));
                continue;
            }
            const QString toDir = backupFolder(store, owner);
            const QString to = toDir + QLatin1Char('/') + f;
            if (!QDir().mkpath(toDir) || QFileInfo::exists(to) || !QFile::rename(dir.filePath(f), to)) {
                lines << QStringLiteral("backup/%1/%2 cannot be moved to %3; left in place").arg(it.key(), f, to);
                continue;
            }
            lines << QStringLiteral("moved the backup backup/%1/%2 of the company %3 to backup/%4/").arg(it.key(), f, owner, backupFolderName(owner));
        }
        root.rmdir(it.key());  // only when empty
    }
    return lines;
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

// The columns the registration gained after its first layout: the keys of the company and of the
// account set, the automatic backup times and the database name. Added to an older registration table
// when it is written.
constexpr const char* kRegistrationLaterColumns[][2] = {
    {"CORPIDX", "INT"}, {"ACTIDX", "INT"},     {"TIMEA", "VARCHAR(8)"}, {"TIMEB", "VARCHAR(8)"},
    {"SETBY", "INT"},   {"DONEA", "DATETIME"}, {"DONEB", "DATETIME"},   {"DATABASENAME", "VARCHAR(100)"},
};

void ensureRegistrationTable(sqlite3* db) {
    QString later;
    for (const auto& c : kRegistrationLaterColumns) later += QStringLiteral(",\n  %1 %2").arg(QLatin1String(c[0]), QLatin1String(c[1]));
    exec(db, QString::fromLatin1(R"(
CREATE TABLE IF NOT EXISTS SYS_REGISTRATION (
  CORPCODE VARCHAR(50) NOT NULL,
  CORPNAME NVARCHAR(100),
  EDITION INT NOT NULL DEFAULT 1,
  ACTNAME NVARCHAR(50) NOT NULL,
  )") + QLatin1String(kAccountSetColumns) +
                 later + QLatin1String(")"));
    for (const auto& c : kRegistrationLaterColumns)
        if (!hasColumn(db, "SYS_REGISTRATION", QLatin1String(c[0])))
            exec(db, QStringLiteral("ALTER TABLE SYS_REGISTRATION ADD COLUMN %1 %2").arg(QLatin1String(c[0]), QLatin1String(c[1])));
}

QSet<QString> registeredNames(sqlite3* sys) {
    QSet<QString> names;
    Stmt st(sys, QStringLiteral("SELECT DATABASENAME FROM DEIM_SYSACT"));
    while (st.step()) names.insert(st.text(0).toUpper());
    return names;
}

void bindColumn(Stmt& to, int i, const Stmt& from, int col) {
    if (from.isNull(col))
        to.bindNull(i);
    else if (sqlite3_column_type(from.get(), col) == SQLITE_INTEGER)
        to.bind(i, from.int64(col));
    else
        to.bind(i, from.text(col));
}

// The registration's columns, in the order writeRegistration and the rebuild read them.
constexpr const char* kRegistrationColumns =
    "CORPCODE, CORPNAME, EDITION, ACTNAME, YEARD, HASOPEN, OPENTIME, isFenCang, BillStyle, BUILDATE, isDOWNZROE, CORPIDX, ACTIDX, "
    "TIMEA, TIMEB, SETBY, DONEA, DONEB, DATABASENAME";
constexpr int kRegistrationColumnCount = 19;

}  // namespace

void writeRegistration(sqlite3* sys, int accountIdx, sqlite3* accountDb) {
    Stmt st(sys, QStringLiteral("SELECT C.CORPCODE, C.CORPNAME, C.EDITION, A.ACTNAME, A.YEARD, A.HASOPEN, A.OPENTIME, A.isFenCang, A.BillStyle, "
                                "A.BUILDATE, A.isDOWNZROE, C.IDX, A.IDX, B.TIMEA, B.TIMEB, B.SETBY, B.DONEA, B.DONEB, A.DATABASENAME "
                                "FROM DEIM_SYSACT A JOIN DEIM_CORP C ON C.IDX = A.CORPIDX LEFT JOIN SYS_AUTOBACKUP B ON B.ACTIDX = A.IDX "
                                "WHERE A.IDX = ?1"));
    st.bind(1, int64_t(accountIdx));
    if (!st.step()) throw DbError(QStringLiteral("帐套 %1 不存在").arg(accountIdx));
    ensureRegistrationTable(accountDb);
    exec(accountDb, "DELETE FROM SYS_REGISTRATION");
    QString marks;
    for (int i = 1; i <= kRegistrationColumnCount; ++i) marks += (i > 1 ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(i);
    Stmt ins(accountDb, QStringLiteral("INSERT INTO SYS_REGISTRATION (%1) VALUES (%2)").arg(QLatin1String(kRegistrationColumns), marks));
    for (int i = 0; i < kRegistrationColumnCount; ++i) bindColumn(ins, i + 1, st, i);
    ins.step();
}

bool takeBooksAttributes(sqlite3* sys, int accountIdx, sqlite3* restored) {
    if (!hasTable(restored, "SYS_REGISTRATION")) return false;
    for (const char* c : {"YEARD", "HASOPEN", "OPENTIME", "isFenCang", "BillStyle", "isDOWNZROE"})
        if (!hasColumn(restored, "SYS_REGISTRATION", c)) return false;
    Stmt st(restored, QStringLiteral("SELECT YEARD, HASOPEN, OPENTIME, isFenCang, BillStyle, isDOWNZROE FROM SYS_REGISTRATION"));
    if (!st.step()) return false;
    Stmt up(sys,
            QStringLiteral("UPDATE DEIM_SYSACT SET YEARD = coalesce(?1, YEARD), HASOPEN = coalesce(?2, HASOPEN), OPENTIME = ?3, "
                           "isFenCang = coalesce(?4, isFenCang), BillStyle = coalesce(?5, BillStyle), isDOWNZROE = coalesce(?6, isDOWNZROE) WHERE IDX = ?7"));
    for (int i = 0; i < 6; ++i) bindColumn(up, i + 1, st, i);
    up.bind(7, int64_t(accountIdx));
    up.step();
    return true;
}

namespace {

// Whether a database file reads whole without writing anything (opened as immutable, checked).
bool readsWhole(const QString& path) {
    sqlite3* db = openBackup(path);
    if (!db) return false;
    bool ok = false;
    try {
        Stmt st(db, QStringLiteral("PRAGMA quick_check"));
        ok = st.step() && st.text(0) == QLatin1String("ok");
    } catch (const DbError&) {
        ok = false;
    }
    sqlite3_close(db);
    return ok;
}

}  // namespace

SystemCheck checkSystemDatabase(const Store& store, RoomOf room) {
    SystemCheck check;
    check.accountFiles = store.databaseFiles();
    const QString path = store.pathFor(QString::fromLatin1(Store::kSystemName));
    const QString folder = QDir(store.dataDir()).absolutePath();
    const QFileInfo fi(path);
    const QFileInfo wal(path + QStringLiteral("-wal"));
    const auto diskFull = [&](const QString& what) {
        check.state = SystemCheck::State::DiskFull;
        check.detail = what;
        return check;
    };
    // The databases write their journals beside them: a folder the server may not write is said as
    // such, not taken for a damaged system database.
    int writeError = 0;
    if (const QString why = folderWriteProblem(store.dataDir(), &writeError); !why.isEmpty()) {
        if (fullDiskErrno(writeError) || room(folder).full()) return diskFull(QStringLiteral("no file can be made in it (%1)").arg(why));
        check.state = SystemCheck::State::NotWritable;
        check.detail = QStringLiteral("the data folder %1 cannot be written: %2").arg(folder, why);
        return check;
    }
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
        // The engine opens a file it may not write read-only: whole, but the server cannot serve from it.
        if (sqlite3_db_readonly(h.db, "main") == 1) {
            check.state = SystemCheck::State::NotWritable;
            check.detail = QStringLiteral("%1 reads whole but cannot be written (the file is read-only to the server)").arg(path);
        }
    } catch (const DbError& e) {
        const int code = e.code() & 0xff;
        if (fullDiskFailure(e.code(), folder, room)) {
            // The engine could not make room for the shared-memory file or a page: nothing about the file.
            diskFull(QStringLiteral("the system database %1 cannot be opened (%2)").arg(path, e.detail()));
        } else if ((code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM) && !(wal.exists() && wal.size() > 0) && readsWhole(path)) {
            // Refused a write (or the shared-memory file a write needs) while the file itself reads whole.
            check.state = SystemCheck::State::NotWritable;
            check.detail = QStringLiteral("%1 reads whole but cannot be written (%2)").arg(path, e.detail());
        } else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
            check.state = SystemCheck::State::Unreadable;
            check.detail = e.detail();
        } else {
            check.state = SystemCheck::State::Unavailable;
            check.detail = e.detail();
        }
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

namespace {

// Whether an account-set file carries a registration with the keys and its own database name.
bool registrationComplete(sqlite3* db, const QString& database) {
    if (!hasTable(db, "SYS_REGISTRATION") || !hasColumn(db, "SYS_REGISTRATION", "ACTIDX") || !hasColumn(db, "SYS_REGISTRATION", "DATABASENAME")) return false;
    Stmt st(db, QStringLiteral("SELECT DATABASENAME FROM SYS_REGISTRATION"));
    return st.step() && st.text(0).trimmed().compare(database, Qt::CaseInsensitive) == 0;
}

}  // namespace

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
            if (registrationComplete(db.db, name)) continue;
            Transaction tx(db.db);
            writeRegistration(sys.db, idx, db.db);
            tx.commit();
        } catch (const DbError& e) {
            failed << QStringLiteral("%1: %2").arg(name, e.detail());
        }
    }
    return failed;
}

namespace {

// One account-set file's registration, as the rebuild reads it.
struct Registration {
    QString file;  // database name
    QString corpCode, corpName, actName;
    int64_t edition = 1;
    int64_t corpKey = 0, actKey = 0;  // 0: written before the keys were recorded
    QList<QVariant> setColumns;       // YEARD .. isDOWNZROE
    QList<QVariant> backup;           // TIMEA, TIMEB, SETBY, DONEA, DONEB
};

QVariant columnValue(const Stmt& st, int col) {
    if (st.isNull(col)) return QVariant();
    if (sqlite3_column_type(st.get(), col) == SQLITE_INTEGER) return QVariant(qlonglong(st.int64(col)));
    return QVariant(st.text(col));
}

void bindValue(Stmt& st, int i, const QVariant& v) {
    if (!v.isValid() || v.isNull())
        st.bindNull(i);
    else if (v.typeId() == QMetaType::LongLong)
        st.bind(i, int64_t(v.toLongLong()));
    else
        st.bind(i, v.toString());
}

// Reads the registration of a file; false with the line that says why it cannot be registered.
bool readRegistration(const Store& store, const QString& name, Registration* r, QString* line) {
    Handle db{store.open(name)};
    if (!hasTable(db.db, "SYS_REGISTRATION")) return *line = QStringLiteral("%1.db carries no registration; left in place, not registered").arg(name), false;
    ensureRegistrationTable(db.db);
    Stmt rec(db.db, QStringLiteral("SELECT %1 FROM SYS_REGISTRATION").arg(QLatin1String(kRegistrationColumns)));
    if (!rec.step()) return *line = QStringLiteral("%1.db carries an empty registration; left in place, not registered").arg(name), false;
    r->file = name;
    r->corpCode = rec.text(0);
    r->corpName = rec.text(1);
    r->edition = rec.int64(2);
    r->actName = rec.text(3);
    for (int i = 4; i <= 10; ++i) r->setColumns << columnValue(rec, i);
    r->corpKey = rec.isNull(11) ? 0 : rec.int64(11);
    r->actKey = rec.isNull(12) ? 0 : rec.int64(12);
    for (int i = 13; i <= 17; ++i) r->backup << columnValue(rec, i);
    return true;
}

}  // namespace

QStringList rebuildRegistry(const Store& store, const QString& password) {
    QStringList lines;
    Handle sys{store.open(QString::fromLatin1(Store::kSystemName))};
    const QSet<QString> registered = registeredNames(sys.db);
    QList<Registration> found;
    for (const QString& name : store.databaseFiles()) {
        if (registered.contains(name.toUpper())) continue;
        try {
            Registration r;
            QString line;
            if (readRegistration(store, name, &r, &line))
                found << r;
            else
                lines << line;
        } catch (const DbError& e) {
            lines << QStringLiteral("%1.db cannot be read (%2); left in place, not registered").arg(name, e.detail());
        }
    }
    // Keys claimed by more than one file, or a company key claimed under two codes: none of those files
    // is registered, so that no key goes to a file by the order of the folder.
    QHash<int64_t, QStringList> byActKey;
    QHash<int64_t, QSet<QString>> codesOfCorpKey;
    for (const Registration& r : std::as_const(found)) {
        if (r.actKey > 0) byActKey[r.actKey] << r.file;
        if (r.corpKey > 0) codesOfCorpKey[r.corpKey].insert(companyCodeKey(r.corpCode));
    }
    QList<Registration> keyed, unkeyed;
    for (const Registration& r : std::as_const(found)) {
        if (r.actKey <= 0 || r.corpKey <= 0) {
            unkeyed << r;
            continue;
        }
        if (byActKey[r.actKey].size() > 1) {
            lines << QStringLiteral(
                         "%1.db claims the account-set key %2, which the files %3 claim as well; none of them is registered. "
                         "Move all but the right one out of the data folder and start again with --rebuild-registry")
                         .arg(r.file)
                         .arg(r.actKey)
                         .arg(byActKey[r.actKey].join(QStringLiteral(".db, ")) + QStringLiteral(".db"));
            continue;
        }
        if (codesOfCorpKey[r.corpKey].size() > 1) {
            lines << QStringLiteral(
                         "%1.db names the company key %2 for the company %3, and other files name that key for another company; "
                         "not registered")
                         .arg(r.file)
                         .arg(r.corpKey)
                         .arg(r.corpCode);
            continue;
        }
        keyed << r;
    }
    // The keyed registrations first, so that a set registered under a new key never takes a recorded one.
    for (const QList<Registration>* group : {&keyed, &unkeyed}) {
        for (const Registration& r : *group) {
            try {
                Transaction tx(sys.db);
                int64_t corp = 0;
                {
                    Stmt st(sys.db, QStringLiteral("SELECT IDX FROM DEIM_CORP WHERE CORPCODE = ?1"));
                    st.bind(1, r.corpCode);
                    if (st.step()) corp = st.int64(0);
                }
                if (corp > 0 && r.corpKey > 0 && corp != r.corpKey) {
                    lines << QStringLiteral(
                                 "%1.db names the company %2 with the key %3, but the system database keeps that company under the key "
                                 "%4; not registered")
                                 .arg(r.file, r.corpCode)
                                 .arg(r.corpKey)
                                 .arg(corp);
                    continue;
                }
                if (corp == 0 && r.corpKey > 0) {
                    Stmt st(sys.db, QStringLiteral("SELECT CORPCODE FROM DEIM_CORP WHERE IDX = ?1"));
                    st.bind(1, r.corpKey);
                    if (st.step()) {
                        lines << QStringLiteral("%1.db names the company %2 with the key %3, which belongs to the company %4; not registered")
                                     .arg(r.file, r.corpCode)
                                     .arg(r.corpKey)
                                     .arg(st.text(0));
                        continue;
                    }
                }
                if (r.actKey > 0 && exists(sys.db, QStringLiteral("SELECT 1 FROM DEIM_SYSACT WHERE IDX = ?1"), r.actKey)) {
                    lines << QStringLiteral("%1.db claims the account-set key %2, which another registered account set holds; not registered")
                                 .arg(r.file)
                                 .arg(r.actKey);
                    continue;
                }
                bool newCompany = false;
                if (corp == 0) {
                    const QString hash = password.isEmpty() ? QString() : hashPassword(password, QString());
                    if (hash.isEmpty()) {
                        lines << QStringLiteral(
                                     "%1.db belongs to the company %2, which the system database lacks; no rebuild password given, "
                                     "left in place, not registered")
                                     .arg(r.file, r.corpCode);
                        continue;
                    }
                    Stmt ins(sys.db,
                             QStringLiteral("INSERT INTO DEIM_CORP (IDX, CORPCODE, CORPNAME, PWDHASH, EDITION, BUILDATE) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
                    if (r.corpKey > 0)
                        ins.bind(1, r.corpKey);
                    else
                        ins.bindNull(1);
                    ins.bind(2, r.corpCode).bind(3, r.corpName).bind(4, hash).bind(5, r.edition).bind(6, nowText());
                    ins.step();
                    corp = sqlite3_last_insert_rowid(sys.db);
                    newCompany = true;
                }
                Stmt ins(sys.db, QStringLiteral("INSERT INTO DEIM_SYSACT (IDX, CORPIDX, ACTNAME, DATABASENAME, YEARD, HASOPEN, OPENTIME, isFenCang, "
                                                "BillStyle, BUILDATE, isDOWNZROE) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
                if (r.actKey > 0)
                    ins.bind(1, r.actKey);
                else
                    ins.bindNull(1);
                ins.bind(2, corp).bind(3, r.actName).bind(4, r.file);
                for (int i = 0; i < r.setColumns.size(); ++i) bindValue(ins, 5 + i, r.setColumns[i]);
                ins.step();
                const int64_t act = sqlite3_last_insert_rowid(sys.db);
                if (r.backup.size() == 5 && !(r.backup[0].isNull() && r.backup[1].isNull())) {
                    Stmt b(sys.db,
                           QStringLiteral("INSERT OR REPLACE INTO SYS_AUTOBACKUP (ACTIDX, TIMEA, TIMEB, SETBY, DONEA, DONEB) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
                    b.bind(1, act);
                    for (int i = 0; i < 5; ++i) bindValue(b, 2 + i, i == 2 && r.backup[i].isNull() ? QVariant(qlonglong(0)) : r.backup[i]);
                    b.step();
                }
                tx.commit();
                lines << QStringLiteral("%1.db registered again as the account set %2 (key %3) of the company %4 (key %5)%6")
                             .arg(r.file, r.actName)
                             .arg(act)
                             .arg(r.corpCode)
                             .arg(corp)
                             .arg(newCompany ? QStringLiteral(", company made again with the rebuild password") : QString());
                // A set registered under new keys records them now.
                if (r.actKey <= 0 || r.corpKey <= 0) {
                    Handle db{store.open(r.file)};
                    Transaction t2(db.db);
                    writeRegistration(sys.db, int(act), db.db);
                    t2.commit();
                }
            } catch (const DbError& e) {
                lines << QStringLiteral("%1.db cannot be registered (%2); left in place, not registered").arg(r.file, e.detail());
            }
        }
    }
    return lines;
}

}  // namespace belq::server
