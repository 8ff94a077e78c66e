#include "FreeSqlPolicy.h"

#include "PostingOwned.h"
#include "ScopeViews.h"
#include "Store.h"
#include "Upgrade.h"
#include "WriteScope.h"

#include <QDateTime>

#if BELQ_HAVE_DIALECT
#include "sql/Dialect.h"
#endif

#include <chrono>
#include <cstring>

#if !BELQ_HAVE_DIALECT
namespace belq::sql {
class CallDeadline {};
}  // namespace belq::sql
#endif

namespace belq::server {

namespace {
// The steady clock's milliseconds (the one the dialect's bounded functions read).
qint64 steadyMs() { return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
}  // namespace

namespace {

// SQLite's own functions that client SQL may call: plain values, text, numbers, dates, aggregates and
// window functions. Lower-case.
const QSet<QByteArray>& sqliteFunctions() {
    static const QSet<QByteArray> names = {
        "abs",
        "avg",
        "changes",
        "char",
        "coalesce",
        "concat",
        "concat_ws",
        "count",
        "cume_dist",
        "date",
        "datetime",
        "dense_rank",
        "first_value",
        "format",
        "glob",
        "group_concat",
        "hex",
        "ifnull",
        "iif",
        "instr",
        "julianday",
        "lag",
        "last_insert_rowid",
        "last_value",
        "lead",
        "length",
        "like",
        "likelihood",
        "likely",
        "lower",
        "ltrim",
        "max",
        "min",
        "nth_value",
        "ntile",
        "nullif",
        "octet_length",
        "percent_rank",
        "printf",
        "quote",
        "random",
        "rank",
        "replace",
        "round",
        "row_number",
        "rtrim",
        "sign",
        "strftime",
        "string_agg",
        "substr",
        "substring",
        "sum",
        "time",
        "total",
        "trim",
        "typeof",
        "unicode",
        "unixepoch",
        "unlikely",
        "upper",
        // math
        "ceil",
        "ceiling",
        "floor",
        "pow",
        "power",
        "sqrt",
        "mod",
        "exp",
        "ln",
        "log",
        "log10",
        "log2",
        "pi",
        "trunc",
        // the pinyin initials and the blank rule that the required columns' triggers ask (registered by
        // the server)
        "fun_getpy",
        "belq_blank",
    };
    return names;
}

bool startsWithNoCase(const char* s, const char* prefix) { return sqlite3_strnicmp(s, prefix, int(strlen(prefix))) == 0; }

bool internalTable(const char* table) {
    return startsWithNoCase(table, "pragma_") || sqlite3_stricmp(table, "sqlite_dbpage") == 0 || sqlite3_stricmp(table, "sqlite_stmt") == 0 ||
           sqlite3_stricmp(table, "dbstat") == 0;
}

bool isMain(const char* database) { return database && sqlite3_stricmp(database, "main") == 0; }

QString upper(const char* name) { return QString::fromUtf8(name).toUpper(); }

bool writable(const FreeSqlGuard& g, int action, const char* table, const char* column, const char* database) {
    if (!table || !isMain(database)) return false;
    if (g.mode() == FreeSqlMode::AccountCreation) return true;
    return freeSqlWriteAllowed(table, action, column);
}

// Whether a statement of the connection that was not running when the guard began runs now: an action
// judged then belongs to a statement that the server's own code prepares while the batch's statement
// runs (the goods' text index writing its own tables, a function of the rules reading), never to one of
// the batch, each of which is prepared before it runs and finished before the next is prepared.
bool insideRunningStatement(const FreeSqlGuard& g) {
    int busy = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(g.db(), nullptr); s; s = sqlite3_next_stmt(g.db(), s))
        if (sqlite3_stmt_busy(s)) ++busy;
    return busy > g.busyAtStart();
}

bool schemaTable(const char* table) {
    return table && (sqlite3_stricmp(table, "sqlite_master") == 0 || sqlite3_stricmp(table, "sqlite_schema") == 0 ||
                     sqlite3_stricmp(table, "sqlite_temp_master") == 0 || sqlite3_stricmp(table, "sqlite_temp_schema") == 0);
}

bool neverCalled(const char* name) {
    return !name || sqlite3_stricmp(name, "load_extension") == 0 || sqlite3_strnicmp(name, "sqlite_", 7) == 0 || sqlite3_stricmp(name, "fts3_tokenizer") == 0;
}

// What the executor answers when a statement of the batch reads a password's digest.
QString digestRefusalText() {
    return QStringLiteral(
        "拒绝执行：SQL执行器不能读取用户的密码（STM_USR.PWD），无论直接读取还是经由 SELECT *、视图、子查询、公用表表达式、"
        "连接或 INSERT ... SELECT，请只列出需要的列，数据未作任何改动");
}

// The administrator's SQL executor (FreeSqlMode::Executor): what it may do is listed, everything else is
// refused. The batch's own statements read any table but a password's digest, call the listed functions
// and insert, change and delete rows of the books' tables in the main database, other than its own log and
// what the posting engine owns (store/PostingOwned.h: a bill's audit, void and reversal state, the stock
// rows, the batches, the ledgers and the closings; the posted rows' own rules are the writer's triggers,
// executorWrites). The rules they meet (a trigger's body, a6 naming the trigger) and the statements the
// server's code prepares while one of them runs do what the rules do: read, call functions and write any
// table. Nothing changes the schema or the TEMP schema, sets a PRAGMA (the data version, which the goods'
// text index reads, is read only), attaches or detaches a file, or begins, ends or marks a transaction (the
// server owns it).
int judgeExecutor(const FreeSqlGuard& g, int action, const char* a3, const char* a4, const char* a5, const char* a6) {
    if (g.refusesAll()) return SQLITE_DENY;
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_READ:  // a3 table, a4 column, a5 database, a6 the trigger, view or named subquery
            if (!a3 || internalTable(a3)) return SQLITE_DENY;
            // A password's digest reaches no statement of the batch in any shape (a common table
            // expression or a subquery in FROM names itself in a6, as a view and a trigger do): it is
            // refused, never read as empty, so that no copy of it lands in a column a read answers and
            // no user is copied with a password that logs in with none. Only the rules' triggers read it
            // as it is.
            if (a4 && sqlite3_stricmp(a3, "STM_USR") == 0 && sqlite3_stricmp(a4, "PWD") == 0 && !insideRunningStatement(g) && !g.ruleTrigger(a6)) {
                g.noteRefused(digestRefusalText());
                return SQLITE_DENY;
            }
            return SQLITE_OK;
        case SQLITE_FUNCTION:  // a4 the function
            if (neverCalled(a4)) return SQLITE_DENY;
            return a6 || freeSqlFunctionAllowed(a4, FreeSqlMode::Executor) || insideRunningStatement(g) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:  // a3 table, a5 database
            // SQLite asks to change its schema table's row when it connects a virtual table that a rule
            // writes (the goods' text index), and to add or delete one before it asks about the table,
            // index, view or trigger a statement makes or drops: SQLite itself refuses a statement's own
            // change of it (writable_schema is never set here), and every schema change is refused by its
            // own action, which the refusal names.
            if (a6 || schemaTable(a3)) return SQLITE_OK;
            if (insideRunningStatement(g)) return SQLITE_OK;
            if (!isMain(a5) || !declaredBooksTable(a3) || sqlite3_stricmp(a3, "STM_SQLLOG") == 0) return SQLITE_DENY;
            // What the posting owns changes only through the posting (a4: the column an update sets).
            if (action != SQLITE_UPDATE && postingOwnsRows(a3)) {
                g.noteRefused(postingRefusalText(QString::fromUtf8(a3)));
                return SQLITE_DENY;
            }
            if (action == SQLITE_UPDATE && postingOwnsColumn(a3, a4)) {
                g.noteRefused(postingRefusalText(QString::fromUtf8(a3) + QLatin1Char('.') + QString::fromUtf8(a4 ? a4 : "")));
                return SQLITE_DENY;
            }
            return SQLITE_OK;
        case SQLITE_PRAGMA:  // a3 the pragma, a4 its value (null: read)
            return a3 && !a4 && sqlite3_stricmp(a3, "data_version") == 0 ? SQLITE_OK : SQLITE_DENY;
        default:
            // Tables, indexes, views and triggers made, altered or dropped (main or TEMP), virtual tables,
            // ATTACH, DETACH, transactions, savepoints, ANALYZE, REINDEX.
            return SQLITE_DENY;
    }
}

int judgeFreeSql(const FreeSqlGuard& g, int action, const char* a3, const char* a4, const char* a5, const char* a6) {
    const FreeSqlMode mode = g.mode();
    if (mode == FreeSqlMode::Executor) return judgeExecutor(g, action, a3, a4, a5, a6);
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
            // A shadowed table is read through its view (a6 names it): a column read straight from the
            // table is refused. A read of its rows alone (count(*)) comes without a view's name also
            // through a view that tests only the key, and a read inside a common table expression carries
            // the expression's name; so the way past a view, a schema name before the table's name, is
            // refused on the text before anything is prepared (namesMainSchema), in every quoting.
            if (!a6 && a4 && *a4 && isMain(a5) && !g.scope().shadowed.isEmpty() && g.scope().shadowed.contains(upper(a3))) return SQLITE_DENY;
            if (a4 && g.scope().hideCosts && freeSqlCostColumn(a3, a4)) return SQLITE_IGNORE;
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            return a4 && freeSqlFunctionAllowed(a4, mode) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_INSERT:
        case SQLITE_DELETE:  // a3 table, a5 database
            // The schema table's row of a table, index, view or trigger made or dropped: SQLite asks about
            // it first, then about the object, whose own action decides (and the refusal names it); SQLite
            // itself refuses a statement's own change of the schema table.
            if (schemaTable(a3)) return SQLITE_OK;
            return writable(g, action, a3, nullptr, a5) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_UPDATE:  // a3 table, a4 column, a5 database
            return writable(g, action, a3, a4, a5) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_CREATE_TABLE:
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_VIEW:
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_INDEX:
        case SQLITE_DROP_VIEW:
        case SQLITE_REINDEX:  // a new index is filled through it
            return creating && a5 && sqlite3_stricmp(a5, "main") == 0 ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_ALTER_TABLE:  // a3: the database, a4: the table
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

QString named(const char* name) { return QString::fromUtf8(name ? name : ""); }

// What a refused action is, in the refusal's words: the function, the table, the PRAGMA, the transaction's
// statement, the object made or dropped (SQLite's authorizer arguments). Empty for a write of the schema
// table, which SQLite asks about before the statement's own action (a table made or dropped), the one
// the refusal names.
QString refusedAction(int action, const char* a3, const char* a4) {
    if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && schemaTable(a3)) return {};
    switch (action) {
        case SQLITE_FUNCTION:
            return QStringLiteral("使用函数 %1").arg(named(a4));
        case SQLITE_READ:
            return a4 && *a4 ? QStringLiteral("读取 %1.%2").arg(named(a3), named(a4)) : QStringLiteral("读取 %1").arg(named(a3));
        case SQLITE_INSERT:
            return QStringLiteral("向表 %1 插入行").arg(named(a3));
        case SQLITE_UPDATE:
            return QStringLiteral("修改表 %1 的列 %2").arg(named(a3), named(a4));
        case SQLITE_DELETE:
            return QStringLiteral("删除表 %1 的行").arg(named(a3));
        case SQLITE_PRAGMA:
            return QStringLiteral("执行 PRAGMA %1").arg(named(a3));
        case SQLITE_TRANSACTION:
            return QStringLiteral("执行事务语句 %1").arg(named(a3));
        case SQLITE_SAVEPOINT:
            return QStringLiteral("执行事务语句 SAVEPOINT %1").arg(named(a4));
        case SQLITE_ATTACH:
            return QStringLiteral("执行 ATTACH");
        case SQLITE_DETACH:
            return QStringLiteral("执行 DETACH");
        case SQLITE_ANALYZE:
            return QStringLiteral("执行 ANALYZE");
        case SQLITE_REINDEX:
            return QStringLiteral("执行 REINDEX");
        case SQLITE_ALTER_TABLE:
            return QStringLiteral("修改表 %1 的结构").arg(named(a4));
        case SQLITE_CREATE_TABLE:
            return QStringLiteral("创建表 %1").arg(named(a3));
        case SQLITE_CREATE_TEMP_TABLE:
            return QStringLiteral("创建临时表 %1").arg(named(a3));
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_TEMP_INDEX:
            return QStringLiteral("创建索引 %1").arg(named(a3));
        case SQLITE_CREATE_VIEW:
        case SQLITE_CREATE_TEMP_VIEW:
            return QStringLiteral("创建视图 %1").arg(named(a3));
        case SQLITE_CREATE_TRIGGER:
        case SQLITE_CREATE_TEMP_TRIGGER:
            return QStringLiteral("创建触发器 %1").arg(named(a3));
        case SQLITE_CREATE_VTABLE:
            return QStringLiteral("创建虚拟表 %1").arg(named(a3));
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_TEMP_TABLE:
            return QStringLiteral("删除表 %1").arg(named(a3));
        case SQLITE_DROP_INDEX:
        case SQLITE_DROP_TEMP_INDEX:
            return QStringLiteral("删除索引 %1").arg(named(a3));
        case SQLITE_DROP_VIEW:
        case SQLITE_DROP_TEMP_VIEW:
            return QStringLiteral("删除视图 %1").arg(named(a3));
        case SQLITE_DROP_TRIGGER:
        case SQLITE_DROP_TEMP_TRIGGER:
            return QStringLiteral("删除触发器 %1").arg(named(a3));
        case SQLITE_DROP_VTABLE:
            return QStringLiteral("删除虚拟表 %1").arg(named(a3));
        default:
            return QStringLiteral("执行这一操作");
    }
}

// Every refusal is noted on the connection, so that the failure it causes reads in the server's words,
// naming what was refused (a refusal with words of its own, noted by the judgement, comes first).
int authorizeFreeSql(void* guard, int action, const char* a3, const char* a4, const char* a5, const char* a6) {
    const FreeSqlGuard& g = *static_cast<const FreeSqlGuard*>(guard);
    const int rc = judgeFreeSql(g, action, a3, a4, a5, a6);
    if (rc == SQLITE_DENY) {
        const QString what = refusedAction(action, a3, a4);
        if (what.isEmpty())
            g.noteRefused();
        else
            g.noteRefused(g.mode() == FreeSqlMode::Executor ? executorRefusal(what) : freeSqlRefusal(what));
        noteRefusal(g.db(), g.refusal());
    }
    return rc;
}

// One token of a statement's text as SQLite reads it: a name (bare, or quoted "x", [x], `x`, or 'x',
// which SQLite takes for a name where one stands), or one character of punctuation. Blanks and comments
// are none.
struct SqlToken {
    QString text;
    bool name = false;
    bool quoted = false;
};

QList<SqlToken> sqlTokens(const QString& sql) {
    QList<SqlToken> out;
    const qsizetype n = sql.size();
    const QChar* s = sql.constData();
    auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80; };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            SqlToken t{QString(), true, true};
            for (++i; i < n; ++i) {
                if (s[i] != close) {
                    t.text += s[i];
                } else if (close != QLatin1Char(']') && i + 1 < n && s[i + 1] == close) {
                    t.text += s[i++];  // a doubled quote
                } else {
                    ++i;
                    break;
                }
            }
            out.append(std::move(t));
        } else if (nameChar(c)) {
            const qsizetype from = i;
            while (i < n && nameChar(s[i])) ++i;
            out.append({sql.mid(from, i - from), true, false});
        } else {
            out.append({QString(c), false, false});
            ++i;
        }
    }
    return out;
}

bool isName(const SqlToken& t, const char* name) { return t.name && t.text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }
bool isMark(const SqlToken& t, char mark) { return !t.name && t.text.size() == 1 && t.text[0] == QLatin1Char(mark); }

// Whether the text qualifies a name with the schema "main", read as SQLite reads names: main, "main",
// [main], `main` or 'main', in any letter case, with blanks or comments before the dot.
bool namesMainSchema(const QString& sql) {
    const QList<SqlToken> tokens = sqlTokens(sql);
    for (qsizetype i = 1; i < tokens.size(); ++i)
        if (isMark(tokens[i], '.') && isName(tokens[i - 1], "main")) return true;
    return false;
}

// Whether the batch may compare a password's digest through a join whose columns SQLite matches without
// asking the authorizer: it names STM_USR and joins NATURAL or USING a column PWD.
bool joinsOnDigest(const QList<SqlToken>& tokens) {
    bool users = false, natural = false, usingDigest = false;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        users = users || isName(tokens[i], "STM_USR");
        natural = natural || isName(tokens[i], "NATURAL");
        if (isName(tokens[i], "USING") && i + 1 < tokens.size() && isMark(tokens[i + 1], '('))
            for (qsizetype j = i + 2; j < tokens.size() && !isMark(tokens[j], ')'); ++j) usingDigest = usingDigest || isName(tokens[j], "PWD");
    }
    return users && (natural || usingDigest);
}

}  // namespace

QString freeSqlRefusal(const QString& what) { return QStringLiteral("拒绝执行：语句中有不允许的操作（%1）").arg(what); }

QString executorRefusal(const QString& what) {
    return QStringLiteral("拒绝执行：SQL执行器只能查询和增删改帐套业务表中的数据，不允许%1，数据未作任何改动").arg(what);
}

QString executorRefusedKind(const QString& sql) {
    static const QSet<QString> kinds = {
        QStringLiteral("DROP"),    QStringLiteral("CREATE"),  QStringLiteral("ALTER"),    QStringLiteral("PRAGMA"),   QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"),  QStringLiteral("VACUUM"),  QStringLiteral("REINDEX"),  QStringLiteral("ANALYZE"),  QStringLiteral("SAVEPOINT"),
        QStringLiteral("RELEASE"), QStringLiteral("COMMIT"),  QStringLiteral("ROLLBACK"), QStringLiteral("GRANT"),    QStringLiteral("REVOKE"),
        QStringLiteral("BACKUP"),  QStringLiteral("RESTORE"), QStringLiteral("DBCC"),     QStringLiteral("SHUTDOWN"),
    };
    for (const SqlToken& t : sqlTokens(sql))
        if (t.name && !t.quoted && kinds.contains(t.text.toUpper())) return t.text.toUpper();
    return {};
}

int freeSqlAuthorize(const FreeSqlGuard* guard, int action, const char* a3, const char* a4, const char* a5, const char* a6) {
    return authorizeFreeSql(const_cast<FreeSqlGuard*>(guard), action, a3, a4, a5, a6);
}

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

FreeSqlGuard::FreeSqlGuard(sqlite3* db, FreeSqlMode mode, int seconds) : db_(db), mode_(mode) { install(qint64(seconds) * 1000); }

FreeSqlGuard::FreeSqlGuard(sqlite3* db, FreeSqlMode mode, qint64 boundMs, Bound, const QString& sql) : db_(db), mode_(mode) {
    if (mode_ == FreeSqlMode::Executor) {
        // The rules' triggers on the connection, by name: a6 names one when its body reads. A name the
        // batch itself writes may stand for a common table expression or a subquery of its own instead,
        // and is no rule's for this call. The batch's names are read once, as tokens.
        const QList<SqlToken> tokens = sqlTokens(sql);
        QSet<QString> named;
        for (const SqlToken& t : tokens)
            if (t.name) named.insert(t.text.toUpper());
        // The tables its statements can write: those it names and those the books' own triggers name.
        reached_ = named;
        Stmt bodies(db_, QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'trigger'"));
        while (bodies.step())
            for (const SqlToken& t : sqlTokens(bodies.text(0)))
                if (t.name) reached_.insert(t.text.toUpper());
        Stmt st(db_,
                QStringLiteral("SELECT name FROM sqlite_temp_schema WHERE type = 'trigger' UNION ALL SELECT name FROM sqlite_schema WHERE type = 'trigger'"));
        while (st.step()) {
            const QString name = st.text(0).toUpper();
            if (!named.contains(name)) ruleTriggers_.insert(name);
        }
        if (joinsOnDigest(tokens)) {
            refuseAll_ = true;
            noteRefused(digestRefusalText());
        }
    }
    install(boundMs);
}

FreeSqlGuard FreeSqlGuard::bounded(sqlite3* db, FreeSqlMode mode, qint64 boundMs, const QString& sql) { return FreeSqlGuard(db, mode, boundMs, Bound{}, sql); }

bool FreeSqlGuard::ruleTrigger(const char* name) const { return name && ruleTriggers_.contains(QString::fromUtf8(name).toUpper()); }

void FreeSqlGuard::noteRefused(const QString& why) const {
    refused_ = true;
    if (refusal_.isEmpty()) refusal_ = why;
}

int FreeSqlGuard::progress(void* self) {
    auto* g = static_cast<FreeSqlGuard*>(self);
    if (steadyMs() <= g->deadline_) return 0;
    g->stopped_ = true;
    return 1;
}

FreeSqlGuard::FreeSqlGuard(sqlite3* db, const FreeSqlCaller& caller, const QString& sql, int seconds)
    : db_(db), mode_(FreeSqlMode::Client), scope_(freeSqlScope(db, caller, sql)) {
    if (!scope_.shadowed.isEmpty() && namesMainSchema(sql)) throw DbError(QStringLiteral("拒绝访问：不能绕过当前用户的数据范围（main.）"));
    // A join that compares a password's digest without SQLite asking the authorizer reads it as it is.
    if (joinsOnDigest(sqlTokens(sql))) throw DbError(QStringLiteral("拒绝执行：语句中有不允许的操作"), SQLITE_AUTH);
    // The views the connection keeps for the handlers give their names to this call's own.
    if (ConnectionScope* owner = ConnectionScope::find(db_)) owner->yieldViews(scope_.shadowed);
    // Made before the authorizer judges anything; a failure ends the call before any of its SQL ran.
    if (!scope_.setup.isEmpty()) {
        const TempSchemaChange temp(db_);
        for (int i = 0; i < scope_.setup.size(); ++i) {
            char* err = nullptr;
            if (sqlite3_exec(db_, scope_.setup[i].toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                const QString text = QString::fromUtf8(err ? err : "");
                sqlite3_free(err);
                DbError refusal = scopeSetupError(db_, text);
                for (const QString& drop : scope_.teardown) sqlite3_exec(db_, drop.toUtf8().constData(), nullptr, nullptr, nullptr);
                throw refusal;
            }
        }
    }
    install(qint64(seconds) * 1000);
}

void FreeSqlGuard::install(qint64 boundMs) {
    noteRefusal(nullptr);  // a refusal noted before this call is none of its own
    // The rules of the posted rows hold for the executor's batch on the writer (store/WriteScope.h): their
    // triggers are made before the authorizer judges anything.
    if (mode_ == FreeSqlMode::Executor) executorWrites(db_, true, reached_);
    if (mode_ == FreeSqlMode::Client || mode_ == FreeSqlMode::Executor) {
        lengthBefore_ = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kFreeSqlValueBytes);
        memory_.emplace(kFreeSqlHeapBytes);
    }
    deadline_ = steadyMs() + boundMs;
#if BELQ_HAVE_DIALECT
    // The bounded functions stop the statement at the same time, between and inside their calls.
    callDeadline_ = std::make_unique<belq::sql::CallDeadline>(db_, deadline_, &stopped_);
#endif
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s))
        if (sqlite3_stmt_busy(s)) ++busyAtStart_;
    // A connection that keeps one authorizer hands it over to the guard (setting an authorizer would
    // expire every statement of the connection); any other gets the guard's own.
    if (ConnectionScope* owner = ConnectionScope::find(db_))
        owner->freeSql = this;
    else
        sqlite3_set_authorizer(db_, authorizeFreeSql, this);
    sqlite3_progress_handler(db_, kProgressSteps, &FreeSqlGuard::progress, this);
}

FreeSqlGuard::~FreeSqlGuard() {
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    callDeadline_.reset();
    if (ConnectionScope* owner = ConnectionScope::find(db_); owner && owner->freeSql == this)
        owner->freeSql = nullptr;
    else
        sqlite3_set_authorizer(db_, nullptr, nullptr);
    if (lengthBefore_ >= 0) sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, lengthBefore_);
    memory_.reset();
    // The executor's triggers go once nothing of the guard judges or stops their drop.
    if (mode_ == FreeSqlMode::Executor) executorWrites(db_, false);
    // The temporary objects go with the call (a rolled-back transaction may have taken them already).
    if (scope_.teardown.isEmpty()) return;
    std::optional<TempSchemaChange> temp;
    try {
        temp.emplace(db_);
    } catch (const DbError&) {
        // The objects cannot go now: the connection is closed after the call (DbPool::settle) rather
        // than serve another with them.
        forgetReadingConnection(db_);
        return;
    }
    for (const QString& drop : scope_.teardown) sqlite3_exec(db_, drop.toUtf8().constData(), nullptr, nullptr, nullptr);
}

}  // namespace belq::server
