#pragma once
// Storage of the application server: the data folder with the system database MySystem.db and one
// SQLite file per account-set database. Names are checked against [A-Za-z0-9_] and every path is
// built here; nothing from a client ever becomes a path.

#include <QAnyStringView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace belq::server {

// An SQLite failure with the server's text: the words a user reads (errorText), and the engine's own
// words (`detail`, for the server log and the administrator's start messages; the text when it has none).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text, int code = SQLITE_ERROR, const QString& detail = {})
        : std::runtime_error(text.toStdString()), code_(code), detail_(detail) {}
    QString text() const { return QString::fromUtf8(what()); }
    QString detail() const { return detail_.isEmpty() ? text() : detail_; }
    int code() const { return code_; }

private:
    int code_;
    QString detail_;
};

// A prepared statement that finalizes itself.
class ConnectionScope;

// One prepared statement, finalized when it goes. During a narrowed call (store/ScopeViews.h) the
// statements of the caller's connection are kept by the connection's owner and handed out again for
// the same text: a statement over the caller's views costs more to prepare than to run.
class Stmt {
public:
    Stmt() = default;
    Stmt(sqlite3* db, const QString& sql);
    ~Stmt();
    Stmt(Stmt&& o) noexcept : st_(o.st_), keeper_(o.keeper_), key_(std::move(o.key_)) {
        o.st_ = nullptr;
        o.keeper_ = nullptr;
    }
    Stmt& operator=(Stmt&& o) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    sqlite3_stmt* get() const { return st_; }
    Stmt& bind(int i, int64_t v);
    Stmt& bind(int i, double v);
    Stmt& bind(int i, const QString& v);
    Stmt& bindNull(int i);
    bool step();  // true: a row; false: done; throws on error
    void reset();
    int64_t int64(int col) const { return sqlite3_column_int64(st_, col); }
    double real(int col) const { return sqlite3_column_double(st_, col); }
    QString text(int col) const;
    bool isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

private:
    void release();
    sqlite3_stmt* st_ = nullptr;
    ConnectionScope* keeper_ = nullptr;  // gets the statement back
    QByteArray key_;
};

void exec(sqlite3* db, const char* sql);
void exec(sqlite3* db, const QString& sql);
// Runs a statement that answers no rows with `args` bound to ?1, ?2, ... in turn.
template <typename... Args>
void exec(sqlite3* db, const QString& sql, const Args&... args) {
    Stmt st(db, sql);
    int i = 0;
    (st.bind(++i, args), ...);
    st.step();
}
// True when the statement, with `args` bound to ?1, ?2, ... in turn, answers a row.
template <typename... Args>
bool exists(sqlite3* db, const QString& sql, const Args&... args) {
    Stmt st(db, sql);
    int i = 0;
    (st.bind(++i, args), ...);
    return st.step();
}
// True when the database has a table of that name (in any case).
bool hasTable(sqlite3* db, const char* table);
// The database's own tables (not the engine's), by name.
QStringList allTables(sqlite3* db);
// The words a user reads for the connection's last failure. The engine's own text where it speaks of the
// statement (a syntax error, a missing table: the SQL executor's user reads it); the server's words where
// it speaks of the disk, the file or the memory (a full disk, an I/O error, a damaged file, a file that
// cannot be opened, a value too large, no memory) or where a guard refused the statement (an action,
// table, column or function not allowed, a statement stopped at its time), and then the engine's text
// goes to the engine log.
QString errorText(sqlite3* db);
// Whether errorText words a failure of this result code itself (the disk, the file, the memory, a guard).
bool wordedByServer(int code);
// An authorizer of the connection refused an action of the statement being prepared (SQLITE_DENY): the
// failure it causes is the guard's refusal, which errorText words as the server's ("拒绝执行：…"), also
// where the engine gives it no code of its own (a function refused); `why` is the refusal's own text,
// naming what was refused (empty: the general one). Called by the guards' authorizers; nullptr forgets a
// refusal noted before (a guard's start).
void noteRefusal(sqlite3* db, const QString& why = QString());
// Whether the connection's last failure is such a refusal (errorText then words it).
bool refusalNoted(sqlite3* db);
// The connection's last failure as a DbError: errorText, the code and the engine's own text.
DbError engineError(sqlite3* db);
// Where the engine's own text of a failure that errorText words for the user goes (the server log; set
// once at start, before any connection is opened). Nothing is written while none is set.
void setEngineLog(void (*log)(const QString& line));
// Writes one line to the engine log (the engine's own words that a user's text leaves out).
void engineLogLine(const QString& line);

// Leaves a connection idle: every statement still stepping is reset (an unfinished read holds the
// write-ahead log where it began) and an open transaction is rolled back. False when a transaction
// stays open all the same (the engine refused the rollback, for lack of memory, say): then the
// connection is of no further use and its owner closes it (closing rolls back).
bool settleConnection(sqlite3* db);
// Rolls back the open transaction, if any; false when it is still open afterwards.
bool rollbackOpenTransaction(sqlite3* db);

// A connection that serves reads (a session's own connection of an account set, DbPool) cannot write
// its database: it runs with query_only, so a read whose handler writes is refused by the engine, in the
// server's words ("拒绝执行：只读的操作不能修改数据"), and it carries none of the write rules, which sit on
// the set's writer connection (store/WriteQueue.h, store/WriteScope.h). Its own temporary objects (a
// caller's views, free SQL's views and triggers of a call) are made and dropped inside a
// TempSchemaChange, which lifts the wall for that alone: the temporary schema is the connection's own.
void makeReadingConnection(sqlite3* db);
bool readingConnection(sqlite3* db);
void forgetReadingConnection(sqlite3* db);
class TempSchemaChange {
public:
    explicit TempSchemaChange(sqlite3* db);
    ~TempSchemaChange();
    TempSchemaChange(const TempSchemaChange&) = delete;
    TempSchemaChange& operator=(const TempSchemaChange&) = delete;

private:
    void release();
    sqlite3* db_;
    bool lifted_ = false;
};

// One transaction: begun in the constructor (IMMEDIATE takes the write lock at once), rolled back
// in the destructor unless committed. A rollback the engine refuses leaves the connection inside the
// transaction: its owner finds it so (sqlite3_get_autocommit) and closes it (DbPool::settle).
class Transaction {
public:
    enum class Mode { Deferred, Immediate };
    explicit Transaction(sqlite3* db, Mode mode = Mode::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    sqlite3* db_;
    bool open_ = false;
};

// Today's date and the current time as the text forms the databases keep.
QString todayText();
QString nowText();

// The columns of an account set's registration after its name, alike in the registry's row of the
// account set and in the copy the account set's own file carries.
inline constexpr const char* kAccountSetColumns = R"(YEARD INT,
  HASOPEN BIT NOT NULL DEFAULT 0,
  OPENTIME DATETIME,
  isFenCang BIT NOT NULL DEFAULT 0,
  BillStyle INT NOT NULL DEFAULT 0,
  BUILDATE DATETIME,
  isDOWNZROE BIT NOT NULL DEFAULT 0)";

class Store {
public:
    static constexpr const char* kSystemName = "MySystem";

    explicit Store(const QString& dataDir);
    const QString& dataDir() const { return dir_; }

    // [A-Za-z0-9_], 1 to 64 characters.
    static bool validName(const QString& name);
    // The file of a database; empty for an invalid name.
    QString pathFor(const QString& dbName) const;
    bool databaseExists(const QString& dbName) const;

    // Opens a connection with the server's settings (WAL, busy timeout, foreign keys, functions).
    // Throws DbError. `create` allows a new file. An existing file that is empty or does not begin
    // like a database is refused with a "数据库损坏" text naming the database, and left untouched.
    sqlite3* open(const QString& dbName, bool create = false) const;

    // Creates the system database's tables when missing.
    void initSystem();

    // A new database is written under a temporary name in the folder "creating" beside the others
    // and moved into the data folder only when it is complete; whatever lies in that folder at start
    // is the server's own unfinished work and is removed. While pending it runs with a rollback
    // journal, so that it is one file whenever no statement runs on it.
    //   beginDatabase   the empty pending database; false with the reason (name taken, disk full,
    //                   folder not writable, ...) and no file left behind
    //   openPending     a connection to it (throws DbError)
    //   finishDatabase  moves it into the data folder (no connection may be open on it)
    //   abandonDatabase removes it
    QString pendingPathFor(const QString& dbName) const;
    bool beginDatabase(const QString& dbName, QString* error) const;
    sqlite3* openPending(const QString& dbName) const;
    bool finishDatabase(const QString& dbName, QString* error) const;
    void abandonDatabase(const QString& dbName) const;
    // At start: removes the unfinished creations; answers their names.
    QStringList removeUnfinishedCreations() const;

    // An uploaded file the server reads (the workbook of a goods import) is written under a temporary
    // name of the server's in the folder "uploads" beside the databases, and removed once read or when the
    // read is given up; one that lies there at start under such a name was left by a server that did not
    // live to remove it (killed, a power cut) and is removed. Nothing else in the folder is touched.
    //   uploadTemplate     the template of such a name (QTemporaryFile); the folder is made when missing
    //   removeLeftUploads  at start: removes them; answers their names
    QString uploadTemplate() const;
    QStringList removeLeftUploads() const;

    // Creates an empty account-set database in one step; false when it exists or the name is invalid.
    bool createDatabase(const QString& dbName, QString* error) const;

    // Runs a script in GO batches on a database, the way the client runs the initial script.
    bool runScript(const QString& dbName, const QString& script, QString* error) const;
    bool runScript(sqlite3* db, const QString& script, QString* error) const;

    // The names of the account-set files of the data folder (every *.db but the system database).
    QStringList databaseFiles() const;

    // A clean stop: writes the WAL of every database into its file and empties it. Answers the
    // databases where that failed, with the reason.
    QStringList checkpointAll() const;

    // Counts removed database files; connection pools drop their handles when it moves, so a name made
    // again later never reaches the removed file through an old handle.
    void noteRemoval() const { ++removals_; }
    int removals() const { return removals_.load(); }

private:
    // `again`: the second attempt after a failure that named the file damaged while it read whole.
    sqlite3* openPath(const QString& path, const QString& dbName, bool create, bool wal, bool again = false) const;

    QString dir_;
    mutable std::atomic<int> removals_{0};
    mutable std::mutex creating_;  // one name check and creation at a time
};

// The connections of one worker thread, opened lazily per database and closed with the pool.
class DbPool {
public:
    explicit DbPool(const Store& store) : store_(store) {}
    ~DbPool();
    DbPool(const DbPool&) = delete;
    DbPool& operator=(const DbPool&) = delete;
    sqlite3* get(const QString& dbName);  // throws DbError
    // The handle get() would answer for `dbName` when the pool has it open already; nullptr otherwise
    // (nothing is opened).
    sqlite3* opened(const QString& dbName) const;
    sqlite3* system() { return get(QString::fromLatin1(Store::kSystemName)); }
    const Store& store() const { return store_; }
    void close(const QString& dbName);
    // The pending database of a creation (Store::beginDatabase), cached apart from the finished ones.
    sqlite3* getPending(const QString& dbName);  // throws DbError
    // Between two calls (never while a handle is in use): closes the handles of files removed or
    // moved since (Store::noteRemoval), so a name made again never reaches an old file, and the
    // handles that SQLite opened read-only because the file was not writable then, so that the next
    // call opens them again and sees a permission that came back.
    void refresh();
    // After a call (no statement of it is in use any more): leaves every handle idle
    // (settleConnection) and closes those left inside a transaction, with what their scope keeps
    // (ConnectionScope::forget), so that the next call opens them afresh instead of failing on them.
    // `db` alone: only that handle, when the pool owns it.
    void settle();
    void settle(sqlite3* db);
    // Whether `db` is a handle the pool has open (settle closes one it could not leave idle).
    bool holds(sqlite3* db) const;

    // While a Loan lives, get() answers the lent connection for its database (a writing command runs
    // on the database's writer connection; see WriteQueue).
    class Loan {
    public:
        Loan(DbPool& pool, const QString& dbName, sqlite3* db) : pool_(pool) { pool_.lent_ = {dbName.toUpper(), db}; }
        ~Loan() { pool_.lent_ = {}; }
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;

    private:
        DbPool& pool_;
    };

private:
    void dropMoved();

    const Store& store_;
    QHash<QString, sqlite3*> open_;
    int removals_ = 0;
    std::pair<QString, sqlite3*> lent_{};
};

// Leaves a statement reset and unbound once its user is done with it: one kept on the writer connection
// (WriteQueue::statements) must hold no read open past its command, nor pointers into the command's values.
struct ResetOnExit {
    sqlite3_stmt* st;
    ~ResetOnExit() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

// Statements prepared once for the life of the cache (one posting, one delta), each reset and unbound
// when it is taken again. All of them belong to one connection, which must outlive the cache.
class StmtCache {
public:
    explicit StmtCache(sqlite3* db) : db_(db) {}
    StmtCache(const StmtCache&) = delete;
    StmtCache& operator=(const StmtCache&) = delete;
    Stmt& operator()(const QString& sql);  // throws DbError
    qsizetype size() const { return stmts_.size(); }

private:
    sqlite3* db_;
    QHash<QString, std::shared_ptr<Stmt>> stmts_;
};

// The server's one lookup of the schema. The columns of a table: upper-cased name -> declared name, and
// upper-cased name -> declared type (upper case); both empty when there is no such table. Answers are
// kept per connection and thread and read again once the connection's schema version moved, so a
// column added by an upgrade or a script is seen at the next lookup.
struct TableInfo {
    QHash<QString, QString> names;
    QHash<QString, QString> types;
    bool exists() const { return !names.isEmpty(); }
    bool has(QAnyStringView column) const;
    // Whether the declared type is a number with decimals (DECIMAL, NUMERIC, REAL, FLOAT, DOUBLE, MONEY).
    bool isDecimal(const QString& upperColumn) const;
};
TableInfo tableInfo(sqlite3* db, QAnyStringView table);
QHash<QString, QString> tableColumns(sqlite3* db, QAnyStringView table);
// Whether the table has the column (without regard to case); false for a null or empty name.
bool hasColumn(sqlite3* db, QAnyStringView table, QAnyStringView column);
// The columns of a table of an account set as the schema description (data/AccountSchema.txt) declares
// them, without asking the database: every account set the server opens has them, as upgradeAccountSet
// brings an older one to the description. Empty for a table the description does not declare (the
// server's own tables included). Code about the account set's tables reads this; tableInfo is for code
// that works on whatever table it is given.
const TableInfo& describedTable(QAnyStringView table);

}  // namespace belq::server
