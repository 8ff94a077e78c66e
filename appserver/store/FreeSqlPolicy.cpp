#include "FreeSqlPolicy.h"

#include <QDateTime>

#if BELQ_HAVE_DIALECT
#include "sql/Dialect.h"
#endif

#include <cstring>

namespace belq::server {

namespace {

// SQLite's own functions that client SQL may call: plain values, text, numbers, dates, aggregates and
// window functions. Lower-case.
const QSet<QByteArray>& sqliteFunctions() {
    static const QSet<QByteArray> names = {
        "abs", "avg", "changes", "char", "coalesce", "concat", "concat_ws", "count", "cume_dist", "date", "datetime",
        "dense_rank", "first_value", "format", "glob", "group_concat", "hex", "ifnull", "iif", "instr", "julianday",
        "lag", "last_insert_rowid", "last_value", "lead", "length", "like", "likelihood", "likely", "lower", "ltrim",
        "max", "min", "nth_value", "ntile", "nullif", "octet_length", "percent_rank", "printf", "quote", "random",
        "rank", "replace", "round", "row_number", "rtrim", "sign", "strftime", "string_agg", "substr", "substring",
        "sum", "time", "total", "trim", "typeof", "unicode", "unixepoch", "unlikely", "upper",
        // math
        "ceil", "ceiling", "floor", "pow", "power", "sqrt", "mod", "exp", "ln", "log", "log10", "log2", "pi", "trunc",
        // the pinyin initials (registered by the server)
        "fun_getpy",
    };
    return names;
}

bool startsWithNoCase(const char* s, const char* prefix) { return sqlite3_strnicmp(s, prefix, int(strlen(prefix))) == 0; }

bool internalTable(const char* table) {
    return startsWithNoCase(table, "pragma_") || sqlite3_stricmp(table, "sqlite_dbpage") == 0 ||
           sqlite3_stricmp(table, "sqlite_stmt") == 0 || sqlite3_stricmp(table, "dbstat") == 0;
}

bool writable(const char* table, const char* database, FreeSqlMode mode) {
    if (!table || !database || sqlite3_stricmp(database, "main") != 0) return false;
    if (mode == FreeSqlMode::AccountCreation) return true;
    return freeSqlWritableTables().contains(QString::fromUtf8(table).toUpper());
}

int authorize(void* guard, int action, const char* a3, const char* a4, const char* a5, const char*) {
    const FreeSqlMode mode = static_cast<const FreeSqlGuard*>(guard)->mode();
    const bool creating = mode == FreeSqlMode::AccountCreation;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        if (!a3 || internalTable(a3)) return SQLITE_DENY;
        if (a4 && sqlite3_stricmp(a3, "STM_USR") == 0 && sqlite3_stricmp(a4, "PWD") == 0) return SQLITE_IGNORE;
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        return a4 && freeSqlFunctionAllowed(a4, mode) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_DELETE:
        return writable(a3, a5, mode) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_UPDATE:
        return writable(a3, a5, mode) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_VIEW:
    case SQLITE_REINDEX:   // a new index is filled through it
        return creating && a5 && sqlite3_stricmp(a5, "main") == 0 ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_ALTER_TABLE:   // a3: the database, a4: the table
        return creating && a3 && sqlite3_stricmp(a3, "main") == 0 ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_PRAGMA:
        // The default rewrite of account-set creation reads and bumps the schema version.
        return creating && a3 && sqlite3_stricmp(a3, "schema_version") == 0 ? SQLITE_OK : SQLITE_DENY;
    default:
        // Temporary objects, triggers, virtual tables, ATTACH, DETACH, transactions, savepoints,
        // ANALYZE, COPY; REINDEX outside creation.
        return SQLITE_DENY;
    }
}

int pastDeadline(void* deadline) { return QDateTime::currentMSecsSinceEpoch() > *static_cast<qint64*>(deadline) ? 1 : 0; }

}  // namespace

bool freeSqlFunctionAllowed(const char* name, FreeSqlMode mode) {
    if (!name) return false;
    if (sqliteFunctions().contains(QByteArray(name).toLower())) return true;
#if BELQ_HAVE_DIALECT
    bool internal = false;
    if (belq::sql::isDialectFunction(name, &internal)) return !internal || mode == FreeSqlMode::AccountCreation;
#else
    Q_UNUSED(mode);
    if (sqlite3_stricmp(name, "getdate") == 0) return true;
#endif
    return false;
}

FreeSqlGuard::FreeSqlGuard(sqlite3* db, FreeSqlMode mode, int seconds)
    : db_(db), mode_(mode), deadline_(QDateTime::currentMSecsSinceEpoch() + qint64(seconds) * 1000) {
    sqlite3_set_authorizer(db_, authorize, this);
    sqlite3_progress_handler(db_, 10000, pastDeadline, &deadline_);
}

FreeSqlGuard::~FreeSqlGuard() {
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
}

}  // namespace belq::server
