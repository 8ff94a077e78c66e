#include "FreeSqlPolicy.h"

#include "Store.h"

#include <QDateTime>
#include <QRegularExpression>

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

bool isMain(const char* database) { return database && sqlite3_stricmp(database, "main") == 0; }

QString upper(const char* name) { return QString::fromUtf8(name).toUpper(); }

bool writable(const FreeSqlGuard& g, int action, const char* table, const char* column, const char* database) {
    if (!table || !isMain(database)) return false;
    if (g.mode() == FreeSqlMode::AccountCreation) return true;
    return freeSqlWriteAllowed(table, action, column) && !g.scope().refusedWrites.contains(upper(table));
}

int authorize(void* guard, int action, const char* a3, const char* a4, const char* a5, const char* a6) {
    const FreeSqlGuard& g = *static_cast<const FreeSqlGuard*>(guard);
    const FreeSqlMode mode = g.mode();
    const bool creating = mode == FreeSqlMode::AccountCreation;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        // a3 table, a4 column, a5 database, a6 the view or trigger the read comes through (null: the
        // statement itself).
        if (!a3 || internalTable(a3)) return SQLITE_DENY;
        if (a4 && sqlite3_stricmp(a3, "STM_USR") == 0 && sqlite3_stricmp(a4, "PWD") == 0) return SQLITE_IGNORE;
        // A shadowed table is read through its view. A column read straight from it is refused; a read
        // without a column (count(*) of a flattened view) reveals no value, and the explicit "main."
        // name that could count the hidden rows is refused before anything is prepared.
        if (!a6 && a4 && *a4 && isMain(a5) && !g.scope().shadowed.isEmpty() && g.scope().shadowed.contains(upper(a3))) return SQLITE_DENY;
        if (a4 && g.scope().hideCosts && freeSqlCostColumn(a3, a4)) return SQLITE_IGNORE;
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        return a4 && freeSqlFunctionAllowed(a4, mode) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_DELETE:   // a3 table, a5 database
        return writable(g, action, a3, nullptr, a5) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_UPDATE:   // a3 table, a4 column, a5 database
        return writable(g, action, a3, a4, a5) ? SQLITE_OK : SQLITE_DENY;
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

// Whether the text names the schema "main" before a dot, in any quoting, also with comments between.
bool namesMainSchema(const QString& sql) {
    static const QRegularExpression comments(QStringLiteral(R"(/\*.*?\*/|--[^\n]*)"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression qualifier(QStringLiteral(R"((?:\bmain\b|["\[`]\s*main\s*["\]`])\s*\.)"), QRegularExpression::CaseInsensitiveOption);
    return QString(sql).replace(comments, QStringLiteral(" ")).contains(qualifier);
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

FreeSqlGuard::FreeSqlGuard(sqlite3* db, FreeSqlMode mode, int seconds) : db_(db), mode_(mode) { install(seconds); }

FreeSqlGuard::FreeSqlGuard(sqlite3* db, const FreeSqlCaller& caller, const QString& sql, int seconds)
    : db_(db), mode_(FreeSqlMode::Client), scope_(freeSqlScope(db, caller, sql)) {
    if (!scope_.shadowed.isEmpty() && namesMainSchema(sql)) throw DbError(QStringLiteral("拒绝访问：不能绕过当前用户的数据范围（main.）"));
    // Made before the authorizer judges anything; a failure ends the call before any of its SQL ran.
    for (int i = 0; i < scope_.setup.size(); ++i) {
        char* err = nullptr;
        if (sqlite3_exec(db_, scope_.setup[i].toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString text = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            for (const QString& drop : scope_.teardown) sqlite3_exec(db_, drop.toUtf8().constData(), nullptr, nullptr, nullptr);
            throw DbError(text);
        }
    }
    install(seconds);
}

void FreeSqlGuard::install(int seconds) {
    deadline_ = QDateTime::currentMSecsSinceEpoch() + qint64(seconds) * 1000;
    sqlite3_set_authorizer(db_, authorize, this);
    sqlite3_progress_handler(db_, 10000, pastDeadline, &deadline_);
}

FreeSqlGuard::~FreeSqlGuard() {
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    // The temporary objects go with the call (a rolled-back transaction may have taken them already).
    for (const QString& drop : scope_.teardown) sqlite3_exec(db_, drop.toUtf8().constData(), nullptr, nullptr, nullptr);
}

}  // namespace belq::server
