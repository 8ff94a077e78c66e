#pragma once
// The one policy of SQL that clients compose (QuerySQL, ExecSQL, GetDataBySqlStr). While a
// FreeSqlGuard is alive on a connection, SQLite's authorizer judges every action of every statement
// prepared on it, before it runs:
//
//   reads      every table of the database, except that STM_USR.PWD reads as NULL (nothing a client
//              composes may carry a password hash out; a text that names STM_USR and joins NATURAL or
//              USING a column PWD, which SQLite compares without asking, is refused whole), and never a table-valued pragma or one of
//              SQLite's internal virtual tables (pragma_*, sqlite_dbpage, sqlite_stmt, dbstat);
//              a caller reads what his commands would show him (FreeSqlCaller): without price
//              visibility the cost columns read as NULL, and a user who is neither user 1 nor a system
//              user reads through temporary views made for the call, which shadow the tables the SQL
//              names: the partners, warehouses, goods and money accounts granted to him, every row of
//              any table that names an ungranted one of them (bills, lines, settled rows, ledgers,
//              month snapshots, stock rows, batches, goods units), without LOOKOTHERBILL only his own
//              bills with their lines, settled rows and ledger rows, and no goods totals or goods text
//              index while goods or warehouses are narrowed (the tables' scope declarations in the
//              schema description say which columns scope which tables, store/ScopeViews.h). A shadowed table is never read past its view: a column read
//              straight from it is refused by the authorizer, and any text that qualifies a name with
//              the schema "main" in any quoting (main, "main", [main], `main`, 'main', any letter case,
//              comments or blanks before the dot) is refused before it is prepared;
//   functions  only the allow-list: SQLite's ordinary scalar, aggregate, date and window functions and
//              the dialect's registered functions. Internal dialect functions (schema rewrites) only
//              while an account set is being created; never fts3_tokenizer, load_extension, zeroblob,
//              randomblob or the sqlite_* introspection functions;
//   writes     Client mode: only the tables, actions and columns of freeSqlWriteAllowed() (never a
//              key column, never a key counter; an insert never names the key, which is the next one,
//              1 to kMaxKey), with the rights of the window that owns the table, only the caller's own rows
//              where the table is per user, category names non-empty and unique in their tree, values
//              within the bounds of the shared settings and per-user rows (settingsRowRefusal), and no
//              delete that leaves a reference dangling (temporary triggers made for the call); users,
//              rights, grants, price visibility, key counters and every other table change only through
//              the server's commands, which check rights. Creation mode: any table of the new database;
//   schema     Client mode: nothing (no CREATE, DROP or ALTER of any kind). Creation mode: tables,
//              indexes and views of the new database, as the initial script makes them;
//   never      PRAGMA (creation mode reads and bumps schema_version for the default rewrite only),
//              ATTACH, DETACH, BEGIN/COMMIT/ROLLBACK/SAVEPOINT (the server owns the transaction),
//              triggers, virtual tables, ANALYZE, REINDEX (creation mode fills its new indexes).
//
// A statement still running after `seconds` is interrupted, so one request cannot hold a lock or a
// thread for ever: the engine looks at the clock every kProgressSteps steps, and the bounded functions
// before their calls and inside a long one (sql/Dialect.h CallDeadline), so no statement of many calls
// runs past its time by more than a fraction of one call. In client and executor modes no text or blob a statement makes or reads may exceed
// kFreeSqlValueBytes (16 MB; SQLite answers "too big" before it builds one), and the call's statements
// hold at most kFreeSqlHeapBytes (128 MB) of SQLite's memory, within the server's bound for all
// statements together (store/SqliteHeap.h); the refusals read "语句中的值过大…" and "服务器内存不足…". No
// progress handler is asked while one function call runs: a search's call (instr, replace, LIKE where the
// translation writes it as REGEXP, glob, trim and its kin with a set of characters, charindex) is refused
// before it starts when the comparisons it could make (the text's length times the pattern's, for LIKE
// and glob the pattern's from its first wildcard) exceed four times that bound ("语句中的值过大：函数 instr
// …", sql/Functions.cpp); a LIKE the translation keeps as the engine's own (a fixed start, nothing after
// a %, which an index may serve) works in proportion to its values.
// Its answer draws on the shared answer budget (store/Packet.h). Every refusal of the guard is in the
// server's words, naming what it refused (errorText, store/Store.h: "拒绝执行：语句中有不允许的操作（使用函数
// zeroblob）", "语句执行时间过长…"; the
// views and triggers it could not make, scopeSetupError); a fault of the statement itself (a syntax
// error, a missing table) keeps the engine's words.
//
// Examples: "SELECT PWD FROM STM_USR" answers NULL; "ALTER TABLE STM_USR ADD X",
// "UPDATE STM_USR SET PWD = ''" and "UPDATE stm_idx SET idxval = 99999" are refused ("拒绝执行：语句中有不允许的操作
// （修改表 stm_idx 的列 idxval）");
// "UPDATE Report SET ReportName = 'x' WHERE ID = 3" runs for a user with the print-setup right of the
// layout's bill type; "SELECT COSTPRICE FROM BEIM_STOINFOR" answers NULL without price visibility;
// "INSERT INTO UserCustom (IDX, ...)" and "UPDATE GridItem SET FieldName = ..." are refused for every
// user; "SELECT count(*) FROM 'main'.StorLog" is refused for a user with a narrowed scope.

#include <QSet>
#include <QString>
#include <QStringList>

#include "SqliteHeap.h"

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <vector>

namespace belq::sql {
class CallDeadline;
}

namespace belq::server {

enum class FreeSqlMode {
    Client,           // a logged-in client's SQL on its account-set database
    AccountCreation,  // the initial script on the session's own new (pending) database
    // The administrator's SQL executor (a system user with its right) reads and changes rows of the
    // books under the rules, and only that: its statements read every table, call the functions client
    // SQL may call, and insert, change and delete rows of the tables the schema description declares
    // (in main; never its own log STM_SQLLOG, nor a table the server keeps itself: the goods totals, the
    // goods' text index, nor what the posting engine owns, store/PostingOwned.h: refused in the
    // posting's words). A read of a password's digest (STM_USR.PWD) is refused in every shape the
    // statement gives it (plain, SELECT *, a join, a subquery, a common table expression, a view,
    // INSERT ... SELECT, RETURNING, a join's USING or NATURAL, whose columns SQLite compares without asking
    // the authorizer: a batch that names STM_USR and joins NATURAL or USING a column PWD is refused whole on
    // its text), never answered as empty: only the rules' triggers read it. Every
    // other action is refused: no table, index, view or trigger is made,
    // altered or dropped, in main or TEMP (the rules the server made on the connection stay in force for
    // every later user), no PRAGMA but the data version read, no ATTACH or DETACH, no transaction or
    // savepoint (the server owns the transaction), no ANALYZE or REINDEX. The rules its writes meet (the
    // triggers, and the statements the server's code prepares while one of the batch's runs, such as the
    // goods' text index's writes of its own tables) write as they do for every command.
    Executor,
};

// Whose SQL it is: the session's user and his flags.
struct FreeSqlCaller {
    int64_t userIdx = 0;
    bool sysUser = false;
    bool lookPrice = false;
    bool lookOtherBill = false;
};

// What one call of a caller's SQL sees and may write beyond the table policy
// (commands/FreeSqlTables.cpp): the temporary views and triggers to make before it is prepared and
// to drop afterwards (a write of a table whose window right the caller lacks meets a trigger that
// refuses it with the window's text), and the tables read only through their view.
struct FreeSqlScope {
    QStringList setup;
    QStringList teardown;
    QSet<QString> shadowed;  // upper-case
    bool hideCosts = false;
};
// Only what `sql` names is made (a table name appears literally in any statement that uses it).
FreeSqlScope freeSqlScope(sqlite3* db, const FreeSqlCaller& caller, const QString& sql);

class FreeSqlGuard {
public:
    static constexpr int kFreeSqlSeconds = 120;  // the client gives up on a call after this long
    // The steps of the engine between two looks at the clock (a few microseconds of work); the bounded
    // functions look at it themselves (sql/Dialect.h CallDeadline), so a statement stops at its time
    // however long its calls are.
    static constexpr int kProgressSteps = 1000;
    // Client and executor modes: the longest text or blob a statement may make or read
    // (SQLITE_LIMIT_LENGTH: every function checks it before it builds its value, so no single call, such
    // as printf('%.*c', 900000000, 'x'), runs long past the progress handler's reach or takes the memory),
    // and the SQLite memory the call may hold (store/SqliteHeap.h).
    static constexpr int kFreeSqlValueBytes = 16 << 20;
    // Without a caller the statements read every row and column (the server's own use and tests).
    explicit FreeSqlGuard(sqlite3* db, FreeSqlMode mode = FreeSqlMode::Client, int seconds = kFreeSqlSeconds);
    FreeSqlGuard(sqlite3* db, int seconds) : FreeSqlGuard(db, FreeSqlMode::Client, seconds) {}
    // A guard whose statements are stopped `boundMs` milliseconds after it began (the SQL executor's, for
    // its batch `sql`).
    static FreeSqlGuard bounded(sqlite3* db, FreeSqlMode mode, qint64 boundMs, const QString& sql = QString());
    // A client's SQL `sql`, seen and written as `caller` may.
    FreeSqlGuard(sqlite3* db, const FreeSqlCaller& caller, const QString& sql, int seconds = kFreeSqlSeconds);
    ~FreeSqlGuard();
    FreeSqlGuard(const FreeSqlGuard&) = delete;
    FreeSqlGuard& operator=(const FreeSqlGuard&) = delete;

    FreeSqlMode mode() const { return mode_; }
    // Whether a statement was stopped at the guard's time.
    bool stopped() const { return stopped_; }
    // Whether the guard refused an action of a statement, and the refusal's own text where it has one
    // (the first noted; empty: the mode's general refusal).
    bool refused() const { return refused_; }
    const QString& refusal() const { return refusal_; }
    void noteRefused(const QString& why = QString()) const;
    // Executor mode: whether `name` (an authorizer's a6) is a trigger of the rules on the connection.
    bool ruleTrigger(const char* name) const;
    // Executor mode: the batch's text was refused whole (every action of it is).
    bool refusesAll() const { return refuseAll_; }
    // How many statements of the connection were running when the guard began.
    int busyAtStart() const { return busyAtStart_; }
    sqlite3* db() const { return db_; }
    const FreeSqlScope& scope() const { return scope_; }

private:
    struct Bound {};
    FreeSqlGuard(sqlite3* db, FreeSqlMode mode, qint64 boundMs, Bound, const QString& sql);
    void install(qint64 boundMs);
    static int progress(void* self);
    sqlite3* db_;
    FreeSqlMode mode_;
    qint64 deadline_ = 0;
    bool stopped_ = false;
    mutable bool refused_ = false;
    mutable QString refusal_;
    QSet<QString> ruleTriggers_;  // upper-case
    bool refuseAll_ = false;      // executor: the batch is refused before any statement of it is prepared
    QSet<QString> reached_;       // executor: the tables its statements can write (upper-case names)
    int busyAtStart_ = 0;
    FreeSqlScope scope_;
    int lengthBefore_ = -1;
    std::optional<SqliteCallLimit> memory_;
    std::unique_ptr<belq::sql::CallDeadline> callDeadline_;
};

// The guard's judgement of one action (SQLite's authorizer arguments); the connection's one authorizer
// (store/ScopeViews.h ConnectionScope) hands every action to it while the guard lives.
int freeSqlAuthorize(const FreeSqlGuard* guard, int action, const char* a3, const char* a4, const char* a5, const char* a6);

// The first word of the executor's batch (unquoted, outside strings and comments, upper-case) that starts
// a kind of statement the executor never runs: DROP, CREATE, ALTER, PRAGMA, ATTACH, DETACH, VACUUM,
// REINDEX, ANALYZE, the transactions' words, GRANT, REVOKE, BACKUP, RESTORE, DBCC, SHUTDOWN; empty: none. A
// batch that fails on its syntax and holds one is answered with the executor's refusal naming it rather
// than the parser's words.
QString executorRefusedKind(const QString& sql);

// The refusals of the guard, naming what was refused (`what`: "使用函数 zeroblob", "执行 PRAGMA
// user_version", "执行事务语句 BEGIN", "创建表 X", "修改表 STM_SQLLOG 的列 SQLTEXT", ...): a client's
// "拒绝执行：语句中有不允许的操作（what）", the SQL executor's "拒绝执行：SQL执行器只能查询和增删改帐套业务表中的
// 数据，不允许what，数据未作任何改动".
QString freeSqlRefusal(const QString& what);
QString executorRefusal(const QString& what);

// Whether client SQL may call the function (name in any letter case) in that mode.
bool freeSqlFunctionAllowed(const char* name, FreeSqlMode mode);

// The tables whose writes the client composes in its own SQL, upper-case (commands/FreeSqlTables.cpp).
const QSet<QString>& freeSqlWritableTables();
// Whether client SQL may do `action` (SQLITE_INSERT, SQLITE_UPDATE of `column`, SQLITE_DELETE) on the
// table (commands/FreeSqlTables.cpp).
bool freeSqlWriteAllowed(const char* table, int action, const char* column);
// Whether the column holds a cost (cost prices, gross profit, the stock ledger's values), which a
// caller without price visibility reads as NULL (commands/FreeSqlTables.cpp).
bool freeSqlCostColumn(const char* table, const char* column);

// Shared settings (category trees, print layouts, grid layouts) and the rows a user keeps for himself
// (picker settings) are judged alike on every path that writes them: free SQL's triggers and the
// commands and query methods that write the same tables ask these (commands/FreeSqlTables.cpp keeps
// the rules). Each answers the refusal text, empty when the write may stand.
//
// The right of the window that owns `table` (upper-case) for a change of its row with key `key`: where
// the right depends on the row (a print layout's group), the stored row decides; `key` 0 asks the
// table's own right.
QString settingsRightRefusal(sqlite3* db, int64_t user, const char* table, int64_t key = 0);
// The bounds the stored rows of `table` with these keys keep once written: bounded values, per-user
// limits, no grid without a visible column.
QString settingsRowRefusal(sqlite3* db, const char* table, const std::vector<int64_t>& keys);
// Whether the row of `table` with key `key` may be deleted: no row of another table names it.
QString settingsDeleteRefusal(sqlite3* db, const char* table, int64_t key);

}  // namespace belq::server
