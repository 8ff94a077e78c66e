/*
 * Registers the server's SQL functions on a connection and turns client T-SQL into text SQLite
 * runs. With the dialect layer in the build, translation, batch execution and GO splitting all go
 * to it; without it, a few regular-expression rewrites, a local getdate function and a line
 * splitter do that work. Each connection needs registerSqlFunctions before any statement naming
 * fun_GetPY, belq_money or getdate is prepared. A script flows through splitGo into batches, each
 * of which execTsqlBatch translates and runs.
 */
#include "SqlText.h"

#include "BlankText.h"
#include "Rounding.h"
#include "Store.h"
#include "pinyin/pinyin_core.h"

#include <QDateTime>
#include <QRegularExpression>

#if BELQ_HAVE_DIALECT
#include "sql/Dialect.h"
#endif

namespace belq::server {

namespace {

// Gives the initials that pindrel_initials_utf8 makes of the argument's text; no argument or a
// NULL one gives NULL.
void funGetPy(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // Read after sqlite3_value_text, so the count is the byte length of the UTF-8 form that call
    // produced.
    const int n = sqlite3_value_bytes(argv[0]);
    const std::string r = pindrel_initials_utf8(std::string_view(p ? p : "", size_t(n)));
    // SQLITE_TRANSIENT makes SQLite copy the text, since r is gone once the function returns.
    sqlite3_result_text(ctx, r.data(), int(r.size()), SQLITE_TRANSIENT);
}

// belq_money(x): x rounded to money by the one rounding of the books (roundMoney); NULL stays NULL.
// belq_money(lines, rebate): the amount a bill books (billMoney); a NULL rebate is none.
void funMoney(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const double x = sqlite3_value_double(argv[0]);
    // With a second argument this is billMoney; sqlite3_value_double reads a NULL rebate as 0.0,
    // which is how a NULL rebate counts as none.
    sqlite3_result_double(ctx, argc < 2 ? roundMoney(x) : billMoney(x, sqlite3_value_double(argv[1])));
}

#if !BELQ_HAVE_DIALECT
// Stand-in used only while the dialect layer is not in the build: the few rewrites the server's own
// script and the simplest client texts need.
void getdate(sqlite3_context* ctx, int, sqlite3_value**) {
    const QByteArray t = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

QString rewrite(QString s) {
    static const QRegularExpression onPrimary(QStringLiteral(R"(\)\s*ON\s*\[?PRIMARY\]?(\s*TEXTIMAGE_ON\s*\[?PRIMARY\]?)?)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression identity(QStringLiteral(R"(\bint\s+IDENTITY\s*\(\s*\d+\s*,\s*\d+\s*\)(\s+NOT\s+NULL)?)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dbo(QStringLiteral(R"(\[?dbo\]?\.)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bracket(QStringLiteral(R"(\[([^\]]*)\])"));
    static const QRegularExpression isnull(QStringLiteral(R"(\bisnull\s*\()"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression insertNoInto(QStringLiteral(R"(^\s*INSERT\s+(?!INTO\b))"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pk(QStringLiteral(R"(,\s*CONSTRAINT\s+\[?\w+\]?\s+PRIMARY\s+KEY\s+(NON)?CLUSTERED\s*\(\s*\[?IDX\]?\s*\))"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression clustered(QStringLiteral(R"(\b(NON)?CLUSTERED\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression identityInsert(QStringLiteral(R"(SET\s+IDENTITY_INSERT\s+\S+\s+(ON|OFF))"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression convertDay(QStringLiteral(R"(convert\s*\(\s*varchar\s*\(\s*10\s*\)\s*,\s*getdate\(\)\s*,\s*21\s*\))"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Removed with its leading comma, so the column list keeps no empty item.
    s.replace(pk, QString());
    s.replace(clustered, QString());
    s.replace(identityInsert, QString());
    // The whole convert(varchar(10), getdate(), 21) becomes SQLite's local date, before getdate()
    // could be seen on its own.
    s.replace(convertDay, QStringLiteral("date('now','localtime')"));
    s.replace(QRegularExpression(QStringLiteral(R"(\[(\w+)\])")), QStringLiteral("\\1"));
    s.replace(onPrimary, QStringLiteral(")"));
    // e.g. "int IDENTITY(1,1) NOT NULL" becomes "INTEGER PRIMARY KEY AUTOINCREMENT".
    s.replace(identity, QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
    s.replace(dbo, QString());
    s.replace(bracket, QStringLiteral("\"\\1\""));
    s.replace(isnull, QStringLiteral("ifnull("));
    // Anchored at the start of the whole text, with no multiline option, so only a leading "INSERT
    // T ..." gains INTO.
    s.replace(insertNoInto, QStringLiteral("INSERT INTO "));
    return s;
}
#endif

}  // namespace

bool registerSqlFunctions(sqlite3* db) {
    // Each call comes before "&& ok", so every registration runs even after one fails; the result
    // is false if any failed.
    bool ok = sqlite3_create_function_v2(db, "fun_GetPY", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, funGetPy, nullptr, nullptr, nullptr) == SQLITE_OK;
    // The server's own statements only (free SQL allows no function it does not list).
    for (const int args : {1, 2})
        ok = sqlite3_create_function_v2(db, "belq_money", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, funMoney, nullptr, nullptr,
                                        nullptr) == SQLITE_OK &&
             ok;
    ok = registerBlankFunction(db) && ok;
#if BELQ_HAVE_DIALECT
    ok = belq::sql::registerFunctions(db) && ok;
#else
    ok = sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8, nullptr, getdate, nullptr, nullptr, nullptr) == SQLITE_OK && ok;
#endif
    return ok;
}

bool translateBatch(const QString& tsql, QStringList* statements, QString* error) {
#if BELQ_HAVE_DIALECT
    const belq::sql::Translation t = belq::sql::translate(tsql);
    if (!t.error.isEmpty()) {
        if (error) *error = t.error;
        return false;
    }
    *statements = t.statements;
    return true;
#else
    *statements = QStringList{rewrite(tsql)};
    Q_UNUSED(error);
    return true;
#endif
}

bool execTsqlBatch(sqlite3* db, const QString& tsql, QString* error) {
#if BELQ_HAVE_DIALECT
    QString err;
    const int rc = belq::sql::execBatch(db, tsql, &err);
    if (rc < 0) {
        // A failure of the disk, the file or the memory and a guard's refusal in the server's words
        // (errorText); the statement's own fault in the engine's.
        if (error) *error = err.isEmpty() || wordedByServer(sqlite3_errcode(db)) || refusalNoted(db) ? errorText(db) : err;
        return false;
    }
    return true;
#else
    QStringList stmts;
    if (!translateBatch(tsql, &stmts, error)) return false;
    for (const QString& s : stmts) {
        char* msg = nullptr;
        // The first failing statement stops the batch; its message is freed after being copied.
        if (sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
            if (error) *error = QString::fromUtf8(msg ? msg : "SQL error");
            sqlite3_free(msg);
            return false;
        }
    }
    return true;
#endif
}

// Example: "a\r\nGO\nb\nc\ngo" gives ["a", "b c"]: the \r is chopped, GO matches in any case, and
// an empty batch between two GO lines adds nothing.
QStringList splitGo(const QString& script) {
#if BELQ_HAVE_DIALECT
    return belq::sql::splitGoBatches(script);
#else
    // A batch ends at a line that is GO alone; lines are joined with one blank; text after the last
    // GO line is not run.
    QStringList out;
    QString batch;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            if (!batch.trimmed().isEmpty()) out << batch.trimmed();
            batch.clear();
        } else {
            // Trimming after each join means the first line of a batch starts with no blank.
            batch = (batch + QLatin1Char(' ') + line).trimmed();
        }
    }
    return out;
#endif
}

}  // namespace belq::server
