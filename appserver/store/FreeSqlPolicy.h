#pragma once
// The one policy of SQL that clients compose (QuerySQL, ExecSQL, GetDataBySqlStr). While a
// FreeSqlGuard is alive on a connection, SQLite's authorizer judges every action of every statement
// prepared on it, before it runs:
//
//   reads      every table of the database, except that STM_USR.PWD reads as NULL (nothing a client
//              composes may carry a password hash out), and never a table-valued pragma or one of
//              SQLite's internal virtual tables (pragma_*, sqlite_dbpage, sqlite_stmt, dbstat);
//   functions  only the allow-list: SQLite's ordinary scalar, aggregate, date and window functions and
//              the dialect's registered functions. Internal dialect functions (schema rewrites) only
//              while an account set is being created; never fts3_tokenizer, load_extension, zeroblob,
//              randomblob or the sqlite_* introspection functions;
//   writes     Client mode: INSERT, UPDATE and DELETE only on the tables of freeSqlWritableTables();
//              users, rights, grants, price visibility and every other table change only through the
//              server's commands, which check rights. Creation mode: any table of the new database;
//   schema     Client mode: nothing (no CREATE, DROP or ALTER of any kind). Creation mode: tables,
//              indexes and views of the new database, as the initial script makes them;
//   never      PRAGMA (creation mode reads and bumps schema_version for the default rewrite only),
//              ATTACH, DETACH, BEGIN/COMMIT/ROLLBACK/SAVEPOINT (the server owns the transaction),
//              triggers, virtual tables, ANALYZE, REINDEX (creation mode fills its new indexes).
//
// A statement still running after `seconds` is interrupted, so one request cannot hold a lock or a
// thread for ever. Examples: "SELECT PWD FROM STM_USR" answers NULL; "ALTER TABLE STM_USR ADD X" and
// "UPDATE STM_USR SET PWD = ''" are refused as not authorized; "UPDATE Report SET ReportName = 'x'"
// runs.

#include <QSet>
#include <QString>

#include <sqlite3.h>

namespace belq::server {

enum class FreeSqlMode {
    Client,            // a logged-in client's SQL on its account-set database
    AccountCreation,   // the initial script on the session's own new (pending) database
};

class FreeSqlGuard {
public:
    static constexpr int kFreeSqlSeconds = 120;   // the client gives up on a call after this long
    explicit FreeSqlGuard(sqlite3* db, FreeSqlMode mode = FreeSqlMode::Client, int seconds = kFreeSqlSeconds);
    FreeSqlGuard(sqlite3* db, int seconds) : FreeSqlGuard(db, FreeSqlMode::Client, seconds) {}
    ~FreeSqlGuard();
    FreeSqlGuard(const FreeSqlGuard&) = delete;
    FreeSqlGuard& operator=(const FreeSqlGuard&) = delete;

    FreeSqlMode mode() const { return mode_; }

private:
    sqlite3* db_;
    FreeSqlMode mode_;
    qint64 deadline_;
};

// Whether client SQL may call the function (name in any letter case) in that mode.
bool freeSqlFunctionAllowed(const char* name, FreeSqlMode mode);

// The tables whose writes the client composes in its own SQL, upper-case (commands/FreeSqlTables.cpp).
const QSet<QString>& freeSqlWritableTables();

}  // namespace belq::server
