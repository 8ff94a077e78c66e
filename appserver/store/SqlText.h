#pragma once
// The server's door to the T-SQL dialect layer: every SQL text a client composes goes through here
// before SQLite sees it.

#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace belq::server {

// Registers the dialect's SQL functions (and fun_GetPY) on a connection.
bool registerSqlFunctions(sqlite3* db);

// The SQLite statements of one T-SQL batch; false with the error text when it cannot be translated.
bool translateBatch(const QString& tsql, QStringList* statements, QString* error);

// Runs one T-SQL batch; false with the engine's or the translator's text.
bool execTsqlBatch(sqlite3* db, const QString& tsql, QString* error);

// While alive, SQL prepared on `db` is client text: the password digests of STM_USR read as NULL
// (nothing a client composes may carry them out), and a statement still running after
// kFreeSqlSeconds is interrupted, so one request cannot hold a lock or a thread for ever.
class FreeSqlGuard {
public:
    static constexpr int kFreeSqlSeconds = 120;   // the client gives up on a call after this long
    explicit FreeSqlGuard(sqlite3* db, int seconds = kFreeSqlSeconds);
    ~FreeSqlGuard();
    FreeSqlGuard(const FreeSqlGuard&) = delete;
    FreeSqlGuard& operator=(const FreeSqlGuard&) = delete;

private:
    sqlite3* db_;
    qint64 deadline_;
};

// The batches of a script separated by GO lines, as the client splits them.
QStringList splitGo(const QString& script);

}  // namespace belq::server
