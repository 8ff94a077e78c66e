// The T-SQL dialect layer: turns the SQL Server text that clients send into SQLite statements with
// SQL Server's meaning, plus the SQLite functions those statements call.
//
// How `+` is decided: an addition whose operands are all provably numeric (number literals, arithmetic,
// numeric functions) stays `+`; one whose operands are all provably text (string literals, text
// functions) becomes `||`; every other `+` becomes the registered function tsql_plus(a, b), which looks at
// the run-time storage class of its operands: two texts are concatenated, a text and a number are added
// as numbers (the text converted like SQL Server converts it, an error when it is not a number), NULL
// gives NULL. Since text columns have TEXT affinity and numeric columns numeric affinity, this follows the
// declared column types without a schema lookup.
#ifndef BELQ_APPSERVER_SQL_DIALECT_H
#define BELQ_APPSERVER_SQL_DIALECT_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct sqlite3;

namespace belq::sql {

struct Translation {
    QStringList statements;  // each runnable by sqlite3_prepare_v2; may be empty (a batch of SETs)
    QString error;           // not empty when the batch cannot be translated
};

// The bounds of one batch. Longer text or deeper nesting (parentheses and CASE blocks counted together)
// is refused before any rewriting, and a rewrite still running after kMaxTranslateMs is abandoned, so
// no text can exhaust the stack or hold a thread: the work is linear in the text times the nesting.
constexpr int kMaxBatchChars = 1 << 20;
constexpr int kMaxNesting = 128;
constexpr int kMaxTranslateMs = 5000;

// One T-SQL batch (one or several statements, with or without ';') -> SQLite statements.
Translation translate(const QString& tsql);

// Registers the functions the translated statements call, and over SQLite's own printf, format and
// searches (instr, replace, glob, trim, ltrim and rtrim with a set of characters) the same functions
// within the bound of one call's work, which charindex keeps too: a call that would work far beyond the
// connection's bound of one value (SQLITE_LIMIT_LENGTH) is refused before it starts. instr and replace
// are the server's own code of SQLite's algorithm (a call costs what SQLite's own does); the others run
// SQLite's own on a connection of the thread's. LIKE stays SQLite's own, so that the planner uses an
// index for a pattern with a fixed start: the translation keeps it where its pattern is a text whose
// every % stands at its end (its work is then linear in its values) and turns every other LIKE into
// REGEXP, which calls regexp(pattern, text [, escape]): LIKE's comparison within the same bound.
// Call once per connection.
bool registerFunctions(sqlite3* db);

// While one lives on a thread, the bounded functions above called on `db` on that thread stop the
// statement that calls them once `until` has passed (SQLITE_INTERRUPT, *passed set): a statement of many
// calls, each within its bound, stops at its time, though no progress handler runs while a call does.
// A long call looks at the clock as it goes. Nested ones stand for their own connections.
class CallDeadline {
public:
    CallDeadline(sqlite3* db, qint64 untilMs, bool* passed);
    ~CallDeadline();
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;
    // Whether the time of the deadline on `db` of this thread has passed (and then marks it passed).
    static bool passedOn(sqlite3* db);

private:
    sqlite3* db_;
    qint64 untilMs_;  // on the steady clock (steadyMs)
    bool* passed_;
    CallDeadline* outer_;
};
// Milliseconds of the steady clock, the one CallDeadline reads.
qint64 steadyMs();

// Whether `name` is one of the registered functions and whether it is internal: an internal function
// (one that changes the schema) serves only the dialect's own rewrites of account-set creation.
bool isDialectFunction(const char* name, bool* internal);

// Translates and runs every statement of the batch. Returns the number of rows changed by its INSERT,
// UPDATE and DELETE statements, or -1 with the translation or SQLite error in *error. Statements that
// ran before a failing one stay done (as in a SQL Server batch without a transaction).
int execBatch(sqlite3* db, const QString& tsql, QString* error);

// Splits a script into batches: a line whose trimmed text, upper-cased, is "GO" separates batches.
// A batch is the trimmed join of its lines with one blank; empty batches are dropped, and text after
// the last separator is not a batch.
QStringList splitGoBatches(const QString& script);

// Current local time in the stored date-time form "yyyy-MM-dd HH:mm:ss.zzz".
QString nowText();

// A date literal in one of SQL Server's usual forms ('20261214', '2026-12-14', '2026/12/14', each with
// an optional time) -> the stored form of that moment: "yyyy-MM-dd" for a whole day, else
// "yyyy-MM-dd HH:mm:ss.zzz". False for any other text (a time alone included).
bool storedDateOfLiteral(const QString& literal, QString* stored);

// How ISNUMERIC and the conversions to numbers read a text, as SQL Server does: blanks around,
// a currency sign, a sign before or after it, digits with thousands commas, a decimal point, an
// exponent. A sign, a currency sign or a point without digits reads as 0. False for other texts.
bool lenientNumberText(const QString& text, double* value);

}  // namespace belq::sql

#endif
