#include "Store.h"
#include "WriteScope.h"

#include "Accounts.h"
#include "ScopeViews.h"
#include "Upgrade.h"

#include "DatabaseNames.h"
#include "Resolver.h"
#include "SqlText.h"
#include "Wire.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace belq::server {

// ---------------------------------------------------------------- statements

Stmt::Stmt(sqlite3* db, const QString& sql) {
    const QByteArray u = sql.toUtf8();
    ConnectionScope* keeper = ConnectionScope::find(db);
    // Never a statement of a client's own SQL (while free SQL's guard lives): its views go with its call.
    if (keeper && keeper->inNarrowedCall() && !keeper->freeSql) {
        keeper_ = keeper;
        key_ = u;
        if ((st_ = keeper->takeStatement(key_))) return;
        keeper->beginPrepare();
    }
    const int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st_, nullptr);
    if (keeper_) keeper_->endPrepare(key_);
    if (rc != SQLITE_OK) {
        keeper_ = nullptr;
        throw engineError(db);
    }
}

void Stmt::release() {
    if (!st_) return;
    if (keeper_)
        keeper_->giveStatement(key_, st_);
    else
        sqlite3_finalize(st_);
    st_ = nullptr;
    keeper_ = nullptr;
}

Stmt::~Stmt() { release(); }

Stmt& Stmt::operator=(Stmt&& o) noexcept {
    if (this != &o) {
        release();
        st_ = o.st_;
        keeper_ = o.keeper_;
        key_ = std::move(o.key_);
        o.st_ = nullptr;
        o.keeper_ = nullptr;
    }
    return *this;
}

Stmt& Stmt::bind(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
}
Stmt& Stmt::bind(int i, double v) {
    sqlite3_bind_double(st_, i, v);
    return *this;
}
Stmt& Stmt::bind(int i, const QString& v) {
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(st_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    return *this;
}
Stmt& Stmt::bindNull(int i) {
    sqlite3_bind_null(st_, i);
    return *this;
}

bool Stmt::step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3* db = sqlite3_db_handle(st_);
    const int code = sqlite3_extended_errcode(db);
    if ((code & 0xff) != SQLITE_CONSTRAINT) throw engineError(db);
    const QString engine = errorText(db);
    // A unique or reference violation of a command's own statement answers the texts the client maps,
    // like the delta resolver does.
    static const QRegularExpression failedOn(QStringLiteral(R"(constraint failed: ([A-Za-z0-9_]+)\.)"));
    const QString table = failedOn.match(engine).captured(1);
    const QString sql = QString::fromUtf8(sqlite3_sql(st_)).trimmed();
    const bool deleting = sql.startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive);
    throw DbError(constraintText(code, engine, table, deleting), code);
}

void Stmt::reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

QString Stmt::text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st_, col)) : QString();
}

namespace {

std::atomic<void (*)(const QString&)> engineLog{nullptr};

// The server's words for a failure of the disk, the file or the memory and for a guard's refusal, by the
// engine's primary code; none for one whose text the engine words for the user (a statement's own fault).
const char* wordsOfCode(int code) {
    switch (code & 0xff) {
        case SQLITE_FULL:
            return "磁盘空间不足";
        case SQLITE_IOERR:
            return "磁盘读写错误，操作未完成";
        case SQLITE_CANTOPEN:
            return "不能打开数据库文件";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "数据库文件已损坏";
        case SQLITE_READONLY:
            return "数据库文件不能写入";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_PROTOCOL:
            return "数据库正忙，请稍后再试";
        case SQLITE_TOOBIG:
            return "语句中的值过大：一个值不能超过 %1 MB";
        case SQLITE_NOMEM:
            return "服务器内存不足：语句所需的内存超出服务器的限制，请缩小查询范围";
        // The refusals of the guards over SQL a client or the SQL executor composes (store/FreeSqlPolicy.h):
        // an action, table, column or function they do not allow, and a statement stopped at its time.
        case SQLITE_AUTH:
            return "拒绝执行：语句中有不允许的操作";
        case SQLITE_INTERRUPT:
            return "语句执行时间过长，已停止：请缩小查询范围";
        default:
            return nullptr;
    }
}

// The words for a failure on the connection: a full disk named with the room left in the folder of its
// main file, a value too large with the limit.
QString serverWords(sqlite3* db, int code) {
    // A connection that serves reads refused a write (query_only): no fault of the file.
    if (code == SQLITE_READONLY && readingConnection(db)) return QStringLiteral("拒绝执行：只读的操作不能修改数据");
    const char* file = sqlite3_db_filename(db, "main");
    const QString folder = file && *file ? QFileInfo(QString::fromUtf8(file)).absolutePath() : QString();
    if (!folder.isEmpty() && fullDiskFailure(code, folder)) return writeFailureText(code, QString(), folder);
    const char* words = wordsOfCode(code);
    if (!words) return {};
    const QString text = QString::fromUtf8(words);
    return (code & 0xff) == SQLITE_TOOBIG ? text.arg(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1) >> 20) : text;
}

}  // namespace

void setEngineLog(void (*log)(const QString& line)) { engineLog = log; }

void engineLogLine(const QString& line) {
    if (auto* log = engineLog.load()) log(line);
}

bool wordedByServer(int code) { return wordsOfCode(code) != nullptr; }

// The connection whose authorizer last refused an action on this thread; its next failure is that refusal.
thread_local sqlite3* refusedOn = nullptr;
thread_local QString refusedWhy;

void noteRefusal(sqlite3* db, const QString& why) {
    refusedOn = db;
    refusedWhy = db ? why : QString();
}
bool refusalNoted(sqlite3* db) { return refusedOn == db && sqlite3_errcode(db) != SQLITE_OK; }

QString errorText(sqlite3* db) {
    const QString engine = QString::fromUtf8(sqlite3_errmsg(db));
    const int code = sqlite3_extended_errcode(db);
    const bool refused = refusedOn == db && code != SQLITE_OK;
    if (refusedOn == db) refusedOn = nullptr;
    const QString words = refused ? (refusedWhy.isEmpty() ? QString::fromUtf8(wordsOfCode(SQLITE_AUTH)) : refusedWhy) : serverWords(db, code);
    if (words.isEmpty()) return engine;
    const char* file = sqlite3_db_filename(db, "main");
    engineLogLine(QStringLiteral("database engine (code %1, %2): %3 -> answered: %4").arg(code).arg(QString::fromUtf8(file ? file : ""), engine, words));
    return words;
}

DbError engineError(sqlite3* db) {
    const QString detail = QString::fromUtf8(sqlite3_errmsg(db));
    const int code = sqlite3_extended_errcode(db);
    return DbError(errorText(db), code, detail);
}

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The statement's own message where it speaks of the statement; the server's words otherwise
        // (and without a message of its own: no memory to write it).
        const int code = sqlite3_extended_errcode(db);
        const QString detail = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db));
        const QString text = err && serverWords(db, code).isEmpty() && !refusalNoted(db) ? detail : errorText(db);
        sqlite3_free(err);
        throw DbError(text, code, detail);
    }
}

void exec(sqlite3* db, const QString& sql) { exec(db, sql.toUtf8().constData()); }

QStringList allTables(sqlite3* db) {
    QStringList out;
    Stmt st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
    while (st.step()) out << st.text(0);
    return out;
}

bool hasTable(sqlite3* db, const char* table) {
    return exists(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"), QString::fromLatin1(table));
}

// ---------------------------------------------------------------- transactions

Transaction::Transaction(sqlite3* db, Mode mode) : db_(db) {
    exec(db_, mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    open_ = true;
}

Transaction::~Transaction() {
    if (open_) rollbackOpenTransaction(db_);
}

bool rollbackOpenTransaction(sqlite3* db) {
    // A rollback that failed for a passing want of memory may succeed once more; a second failure
    // is left to the connection's owner.
    for (int attempt = 0; attempt < 2 && !sqlite3_get_autocommit(db); ++attempt) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return sqlite3_get_autocommit(db) != 0;
}

namespace {

std::mutex& readingMutex() {
    static std::mutex m;
    return m;
}
// The connections that serve reads, with how many TempSchemaChange are open on each.
QHash<sqlite3*, int>& readingSet() {
    static QHash<sqlite3*, int> s;
    return s;
}

}  // namespace

void makeReadingConnection(sqlite3* db) {
    exec(db, "PRAGMA query_only=ON");
    std::lock_guard<std::mutex> g(readingMutex());
    readingSet().insert(db, 0);
}

bool readingConnection(sqlite3* db) {
    std::lock_guard<std::mutex> g(readingMutex());
    return readingSet().contains(db);
}

void forgetReadingConnection(sqlite3* db) {
    std::lock_guard<std::mutex> g(readingMutex());
    readingSet().remove(db);
}

TempSchemaChange::TempSchemaChange(sqlite3* db) : db_(db) {
    {
        std::lock_guard<std::mutex> g(readingMutex());
        auto it = readingSet().find(db_);
        if (it == readingSet().end() || it.value()++ > 0) return;  // not one that reads, or lifted already
    }
    lifted_ = true;
    if (sqlite3_exec(db_, "PRAGMA query_only=OFF", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const DbError e = engineError(db_);
        release();
        throw e;
    }
}

void TempSchemaChange::release() {
    std::lock_guard<std::mutex> g(readingMutex());
    auto it = readingSet().find(db_);
    if (it != readingSet().end() && it.value() > 0) --it.value();
}

TempSchemaChange::~TempSchemaChange() {
    if (!lifted_) {
        release();
        return;
    }
    // A connection whose wall cannot be set again is no reading one any more: it writes nothing more
    // all the same, as its owner closes it (DbPool::settle finds it unmarked).
    const bool walled = sqlite3_exec(db_, "PRAGMA query_only=ON", nullptr, nullptr, nullptr) == SQLITE_OK;
    release();
    if (!walled) forgetReadingConnection(db_);
}

bool settleConnection(sqlite3* db) {
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st)) sqlite3_reset(st);
    return rollbackOpenTransaction(db);
}

void Transaction::commit() {
    if (!open_) return;
    exec(db_, "COMMIT");
    open_ = false;
}

QString todayText() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

// ---------------------------------------------------------------- store

Store::Store(const QString& dataDir) : dir_(QDir(dataDir).absolutePath()) { QDir().mkpath(dir_); }

// The rule of a database name, which the client's proposal of one keeps too (common/DatabaseNames.h).
bool Store::validName(const QString& name) { return validDatabaseName(name); }

QString Store::pathFor(const QString& dbName) const {
    if (!validName(dbName)) return {};
    return dir_ + QLatin1Char('/') + dbName + QStringLiteral(".db");
}

bool Store::databaseExists(const QString& dbName) const {
    const QString p = pathFor(dbName);
    return !p.isEmpty() && QFileInfo::exists(p);
}

namespace {

// The text of a database file that cannot be used as it is; the file is not touched.
QString damagedText(const QString& dbName, const QString& why) {
    return QStringLiteral("数据库损坏：数据库 %1 %2，服务器未作任何改动，请从备份恢复").arg(dbName, why);
}

bool damagedCode(int code) { return (code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT; }

// Whether a database file reads whole through a connection of its own now: the engine's quick check of
// every page, with the server's functions and collation, which its declarations may name.
bool readsWholeNow(const QString& path) {
    sqlite3* db = nullptr;
    bool whole = false;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        registerSqlFunctions(db);
        registerLayoutCollation(db);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            whole = verdict && qstrcmp(verdict, "ok") == 0;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return whole;
}

}  // namespace

sqlite3* Store::open(const QString& dbName, bool create) const {
    const QString path = pathFor(dbName);
    if (path.isEmpty()) throw DbError(QStringLiteral("无效的数据库名"));
    return openPath(path, dbName, create, true);
}

sqlite3* Store::openPath(const QString& path, const QString& dbName, bool create, bool wal, bool again) const {
    const QFileInfo fi(path);
    if (!create && !fi.exists()) throw DbError(QStringLiteral("数据库 %1 不存在").arg(dbName), SQLITE_CANTOPEN);
    // An empty file is refused before SQLite could write a header into it; one that is no database
    // fails on its header below, before anything is written. (The file is not opened here: closing a
    // second descriptor of it would drop the locks that SQLite holds on it in this process.)
    if (fi.exists() && fi.size() == 0 && !create) throw DbError(damagedText(dbName, QStringLiteral("是空文件（0 字节）")), SQLITE_NOTADB);
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        const DbError e = db ? engineError(db) : DbError(QStringLiteral("不能打开数据库文件"), SQLITE_CANTOPEN);
        sqlite3_close(db);
        throw e;
    }
    sqlite3_busy_timeout(db, 10000);
    sqlite3_extended_result_codes(db, 1);
    // Free SQL runs on this handle: it must not reach other files (ATTACH, VACUUM INTO) or load code.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // No value, statement or row may grow beyond what one answer can carry: a value over the limit is
    // refused before it is allocated.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(wire::kMaxFrame));
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, int(wire::kMaxFrame));
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 1000);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 2000);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 500);
    sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 100);
    sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, 32766);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 100);
    try {
        exec(db, wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
        exec(db, "PRAGMA synchronous=NORMAL");
        exec(db, "PRAGMA foreign_keys=ON");
        // A row that INSERT OR REPLACE removes fires its delete triggers (the kept goods totals).
        exec(db, "PRAGMA recursive_triggers=ON");
        // Reports walk large ledgers: read pages through the shared file mapping instead of a
        // system call and a copy per page.
        exec(db, "PRAGMA mmap_size=1073741824");
    } catch (const DbError& e) {
        sqlite3_close(db);
        if (!damagedCode(e.code())) throw;
        // One read that found the file damaged does not make it so: a file that a connection of its
        // own reads whole now met the read while it changed (a page that named more pages than the
        // file then held), and is opened again. Only a file the check finds damaged is called so: the
        // user would go back to an older backup and lose his work.
        if (readsWholeNow(path)) {
            engineLogLine(QStringLiteral("opening %1 failed (%2), and the file reads whole: %3")
                              .arg(path, e.detail(), again ? QStringLiteral("refused for now") : QStringLiteral("opened again")));
            if (!again) return openPath(path, dbName, create, wal, true);
            throw DbError(QStringLiteral("数据库 %1 暂时不能打开，请稍后再试").arg(dbName), SQLITE_BUSY, e.detail());
        }
        throw DbError(damagedText(dbName, QStringLiteral("不是有效的数据库文件")), e.code(), e.detail());
    }
    registerSqlFunctions(db);
    registerLayoutCollation(db);
    return db;
}

void Store::initSystem() {
    sqlite3* db = open(QString::fromLatin1(kSystemName), true);
    try {
        exec(db, QString::fromUtf8(R"(
CREATE TABLE IF NOT EXISTS DEIM_CORP (
  IDX INTEGER PRIMARY KEY,
  CORPCODE VARCHAR(50) NOT NULL COLLATE NOCASE UNIQUE,
  CORPNAME NVARCHAR(100),
  PWDHASH VARCHAR(255) NOT NULL,
  EDITION INT NOT NULL DEFAULT 1,
  BUILDATE DATETIME);
CREATE TABLE IF NOT EXISTS DEIM_SYSACT (
  IDX INTEGER PRIMARY KEY,
  CORPIDX INT NOT NULL REFERENCES DEIM_CORP(IDX),
  ACTNAME NVARCHAR(50) NOT NULL,
  DATABASENAME VARCHAR(64) NOT NULL COLLATE NOCASE UNIQUE,
  )") + QLatin1String(kAccountSetColumns) +
                     QString::fromUtf8(R"();
CREATE INDEX IF NOT EXISTS IX_SYSACT_CORP ON DEIM_SYSACT(CORPIDX);
CREATE TABLE IF NOT EXISTS SYS_AUTOBACKUP (
  ACTIDX INTEGER PRIMARY KEY,
  TIMEA VARCHAR(8),
  TIMEB VARCHAR(8),
  SETBY INT NOT NULL DEFAULT 0,
  DONEA DATETIME,
  DONEB DATETIME);
CREATE TABLE IF NOT EXISTS SYS_SETTING (
  NAME VARCHAR(64) PRIMARY KEY COLLATE NOCASE,
  VALUE NVARCHAR(255));
)"));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

QString Store::pendingPathFor(const QString& dbName) const {
    if (!validName(dbName)) return {};
    return dir_ + QStringLiteral("/creating/") + dbName + QStringLiteral(".db");
}

QStringList Store::databaseFiles() const {
    QStringList names;
    for (const QString& f : QDir(dir_).entryList({QStringLiteral("*.db")}, QDir::Files)) {
        const QString name = f.chopped(3);
        if (validName(name) && name.compare(QLatin1String(kSystemName), Qt::CaseInsensitive) != 0) names << name;
    }
    return names;
}

namespace {

void removeWithJournals(const QString& path) {
    for (const char* suffix : {"-journal", "-wal", "-shm", ""}) QFile::remove(path + QLatin1String(suffix));
}

QString notWritable(const QString& dbName) { return QStringLiteral("数据目录不可写，不能创建数据库 %1").arg(dbName); }

// Whether this process may create and rename files in the folder (by its effective user, as opening
// and renaming do).
bool writableFolder(const QString& dir) { return ::faccessat(AT_FDCWD, QFile::encodeName(dir).constData(), W_OK | X_OK, AT_EACCESS) == 0; }

// Why a new database could not be made, in words an administrator can act on.
QString creationFailure(const QString& dbName, const DbError& e) {
    switch (e.code() & 0xff) {
        case SQLITE_FULL:
            return QStringLiteral("磁盘空间不足，不能创建数据库 %1").arg(dbName);
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return notWritable(dbName);
        default:
            return QStringLiteral("不能创建数据库 %1：%2").arg(dbName, e.text());
    }
}

}  // namespace

bool Store::beginDatabase(const QString& dbName, QString* error) const {
    auto refuse = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (!validName(dbName) || dbName.compare(QLatin1String(kSystemName), Qt::CaseInsensitive) == 0)
        return refuse(QStringLiteral("无效的数据库名：%1").arg(dbName));
    std::lock_guard<std::mutex> g(creating_);
    // File names are case-sensitive here, database names are not: refuse a name that differs only in case.
    for (const QString& name : databaseFiles())
        if (name.compare(dbName, Qt::CaseInsensitive) == 0) return refuse(QStringLiteral("数据库 %1 已经存在").arg(dbName));
    const QDir pending(dir_ + QStringLiteral("/creating"));
    for (const QString& f : pending.entryList({QStringLiteral("*.db")}, QDir::Files))
        if (f.chopped(3).compare(dbName, Qt::CaseInsensitive) == 0) return refuse(QStringLiteral("数据库 %1 正在创建中").arg(dbName));
    // The finished file is moved into the data folder: a folder that cannot take it refuses now, not
    // after the client has run the whole initial script on the pending file.
    if (!writableFolder(dir_) || !QDir().mkpath(pending.path()) || !writableFolder(pending.path())) return refuse(notWritable(dbName));
    const QString path = pendingPathFor(dbName);
    sqlite3* db = nullptr;
    try {
        db = openPath(path, dbName, true, false);
        // The header is written now: a disk that is full fails here, not in the middle of the script.
        exec(db, "PRAGMA user_version = 0");
    } catch (const DbError& e) {
        sqlite3_close(db);
        removeWithJournals(path);
        return refuse(creationFailure(dbName, e));
    }
    sqlite3_close(db);
    return true;
}

sqlite3* Store::openPending(const QString& dbName) const {
    const QString path = pendingPathFor(dbName);
    if (path.isEmpty()) throw DbError(QStringLiteral("无效的数据库名"));
    return openPath(path, dbName, false, false);
}

bool Store::finishDatabase(const QString& dbName, QString* error) const {
    const QString from = pendingPathFor(dbName);
    const QString to = pathFor(dbName);
    std::lock_guard<std::mutex> g(creating_);
    if (from.isEmpty() || !QFileInfo::exists(from)) {
        if (error) *error = QStringLiteral("数据库 %1 未创建").arg(dbName);
        return false;
    }
    if (QFileInfo::exists(to) || QFileInfo::exists(from + QStringLiteral("-journal"))) {
        if (error) *error = QStringLiteral("数据库 %1 已经存在").arg(dbName);
        return false;
    }
    // Connections that other threads still hold on the pending file are dropped on their next use.
    noteRemoval();
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error) *error = QStringLiteral("不能移动数据库 %1：%2").arg(dbName, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

void Store::abandonDatabase(const QString& dbName) const {
    const QString path = pendingPathFor(dbName);
    if (path.isEmpty()) return;
    noteRemoval();
    removeWithJournals(path);
}

QStringList Store::removeUnfinishedCreations() const {
    QStringList removed;
    QDir pending(dir_ + QStringLiteral("/creating"));
    if (!pending.exists()) return removed;
    for (const QString& f : pending.entryList(QDir::Files)) {
        if (pending.remove(f) && f.endsWith(QLatin1String(".db"))) removed << f.chopped(3);
    }
    return removed;
}

namespace {
// The temporary names of uploads: QTemporaryFile fills the X's with letters and digits.
constexpr const char* kUploadTemplate = "import_XXXXXX.xls";
}  // namespace

QString Store::uploadTemplate() const {
    QDir().mkpath(dir_ + QStringLiteral("/uploads"));
    return dir_ + QStringLiteral("/uploads/") + QLatin1String(kUploadTemplate);
}

QStringList Store::removeLeftUploads() const {
    QStringList removed;
    QDir uploads(dir_ + QStringLiteral("/uploads"));
    if (!uploads.exists()) return removed;
    static const QRegularExpression own(QStringLiteral("^import_[A-Za-z0-9]{6}\\.xls$"));
    for (const QString& f : uploads.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (own.match(f).hasMatch() && uploads.remove(f)) removed << f;
    return removed;
}

QStringList Store::checkpointAll() const {
    QStringList failed;
    for (const QString& name : QStringList{QString::fromLatin1(kSystemName)} + databaseFiles()) {
        sqlite3* db = nullptr;
        try {
            db = open(name);
            int log = 0, done = 0;
            const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done);
            if (rc != SQLITE_OK) failed << QStringLiteral("%1: %2").arg(name, QString::fromUtf8(sqlite3_errmsg(db)));
        } catch (const DbError& e) {
            failed << QStringLiteral("%1: %2").arg(name, e.detail());
        }
        sqlite3_close(db);
    }
    return failed;
}

bool Store::createDatabase(const QString& dbName, QString* error) const {
    if (!beginDatabase(dbName, error)) return false;
    if (finishDatabase(dbName, error)) return true;
    abandonDatabase(dbName);
    return false;
}

bool Store::runScript(const QString& dbName, const QString& script, QString* error) const {
    sqlite3* db = nullptr;
    try {
        db = open(dbName);
    } catch (const DbError& e) {
        if (error) *error = e.text();
        return false;
    }
    const bool ok = runScript(db, script, error);
    sqlite3_close(db);
    return ok;
}

bool Store::runScript(sqlite3* db, const QString& script, QString* error) const {
    for (const QString& batch : splitGo(script))
        if (!execTsqlBatch(db, batch, error)) return false;
    return true;
}

// ---------------------------------------------------------------- pool

namespace {

// A pooled connection closes with what its scope owner keeps (store/ScopeViews.h): its kept statements
// are finalized first, or the connection could never be freed (a connection closes only once its last
// statement is gone), nor its owner with it.
void closePooled(sqlite3* db) {
    forgetReadingConnection(db);
    ConnectionScope::forget(db);
    sqlite3_close_v2(db);
}

}  // namespace

DbPool::~DbPool() {
    for (sqlite3* db : std::as_const(open_)) closePooled(db);
}

void DbPool::dropMoved() {
    if (store_.removals() != removals_) {
        removals_ = store_.removals();
        for (auto it = open_.begin(); it != open_.end();) {
            if (it.key() == QString::fromLatin1(Store::kSystemName).toUpper()) {
                ++it;
                continue;
            }
            closePooled(it.value());
            it = open_.erase(it);
        }
    }
}

sqlite3* DbPool::get(const QString& dbName) {
    const QString key = dbName.toUpper();
    if (lent_.second && lent_.first == key) return lent_.second;
    auto it = open_.find(key);
    if (it != open_.end()) return it.value();
    sqlite3* db = store_.open(dbName);
    if (key != QString::fromLatin1(Store::kSystemName).toUpper()) {
        try {
            upgradeAccountSet(db);  // an account set made by an older build
            // It serves reads only: every write goes to the set's writer, where the write rules are.
            makeReadingConnection(db);
        } catch (...) {
            closePooled(db);
            throw;
        }
    }
    open_.insert(key, db);
    return db;
}

sqlite3* DbPool::opened(const QString& dbName) const {
    const QString key = dbName.toUpper();
    if (lent_.second && lent_.first == key) return lent_.second;
    return open_.value(key, nullptr);
}

void DbPool::close(const QString& dbName) {
    if (sqlite3* db = open_.take(dbName.toUpper())) closePooled(db);
    if (sqlite3* db = open_.take(QLatin1Char('~') + dbName.toUpper())) closePooled(db);
}

sqlite3* DbPool::getPending(const QString& dbName) {
    const QString key = QLatin1Char('~') + dbName.toUpper();
    auto it = open_.find(key);
    if (it != open_.end()) return it.value();
    sqlite3* db = store_.openPending(dbName);
    open_.insert(key, db);
    return db;
}

void DbPool::refresh() {
    dropMoved();
    for (auto it = open_.begin(); it != open_.end();) {
        if (sqlite3_db_readonly(it.value(), "main") == 1) {
            closePooled(it.value());
            it = open_.erase(it);
        } else {
            ++it;
        }
    }
}

void DbPool::settle() {
    static const QString system = QString::fromLatin1(Store::kSystemName).toUpper();
    for (auto it = open_.begin(); it != open_.end();) {
        // An account set's connection that lost its wall (TempSchemaChange could not set it again) goes too.
        const bool walled = it.key() == system || it.key().startsWith(QLatin1Char('~')) || readingConnection(it.value());
        if (walled && settleConnection(it.value())) {
            ++it;
            continue;
        }
        closePooled(it.value());
        it = open_.erase(it);
    }
}

void DbPool::settle(sqlite3* db) {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it.value() != db) continue;
        if (!rollbackOpenTransaction(db)) {
            closePooled(db);
            open_.erase(it);
        }
        return;
    }
}

bool DbPool::holds(sqlite3* db) const {
    if (!db) return false;
    for (sqlite3* h : std::as_const(open_))
        if (h == db) return true;
    return lent_.second == db;
}

// ---------------------------------------------------------------- statement cache and schema

Stmt& StmtCache::operator()(const QString& sql) {
    auto it = stmts_.find(sql);
    if (it == stmts_.end()) return *stmts_.insert(sql, std::make_shared<Stmt>(db_, sql)).value();
    Stmt& st = *it.value();
    st.reset();
    return st;
}

bool TableInfo::has(QAnyStringView column) const { return !column.isEmpty() && names.contains(column.toString().toUpper()); }

bool TableInfo::isDecimal(const QString& upperColumn) const {
    const QString type = types.value(upperColumn);
    for (const char* k : {"DEC", "NUMERIC", "REAL", "FLOA", "DOUB", "MONEY"})
        if (type.contains(QLatin1String(k))) return true;
    return false;
}

namespace {

// What one thread has read of the schema of one connection, valid while the file and the schema
// version are those it was read under.
struct KnownSchema {
    QString file;
    int version = -1;
    QHash<QString, TableInfo> tables;
};

int schemaVersion(sqlite3* db) {
    Stmt st(db, QStringLiteral("PRAGMA schema_version"));
    return st.step() ? int(st.int64(0)) : -1;
}

}  // namespace

TableInfo tableInfo(sqlite3* db, QAnyStringView table) {
    const QString name = table.toString();
    if (!Store::validName(name)) return {};
    // A handle that was closed may come back at the same address for another file: the file and the
    // version tell. Handles of the past are let go once there are many.
    thread_local QHash<sqlite3*, KnownSchema> known;
    const char* f = sqlite3_db_filename(db, "main");
    const QString file = QString::fromUtf8(f ? f : "");
    const int version = schemaVersion(db);
    auto it = known.find(db);
    if (it == known.end()) {
        if (known.size() >= 256) known.clear();
        it = known.insert(db, KnownSchema{file, version, {}});
    } else if (it->version != version || it->file != file) {
        *it = KnownSchema{file, version, {}};
    }
    const QString key = name.toUpper();
    auto t = it->tables.constFind(key);
    if (t != it->tables.constEnd()) return t.value();
    TableInfo info;
    Stmt st(db, QStringLiteral("SELECT name, upper(type) FROM pragma_table_info(?1)"));
    st.bind(1, name);
    while (st.step()) {
        const QString n = st.text(0);
        info.names.insert(n.toUpper(), n);
        info.types.insert(n.toUpper(), st.text(1));
    }
    it->tables.insert(key, info);
    return info;
}

QHash<QString, QString> tableColumns(sqlite3* db, QAnyStringView table) { return tableInfo(db, table).names; }

bool hasColumn(sqlite3* db, QAnyStringView table, QAnyStringView column) { return tableInfo(db, table).has(column); }

const TableInfo& describedTable(QAnyStringView table) {
    static const QHash<QString, TableInfo> described = [] {
        static constexpr const char* kColumns[][3] = {
#include "AccountColumns.inc"
        };
        QHash<QString, TableInfo> out;
        for (const auto& c : kColumns) {
            TableInfo& t = out[QString::fromLatin1(c[0]).toUpper()];
            const QString upper = QString::fromLatin1(c[1]).toUpper();
            t.names.insert(upper, QString::fromLatin1(c[1]));
            t.types.insert(upper, QString::fromLatin1(c[2]).toUpper());
        }
        return out;
    }();
    static const TableInfo none;
    const auto it = described.constFind(table.toString().toUpper());
    return it == described.constEnd() ? none : it.value();
}

}  // namespace belq::server
