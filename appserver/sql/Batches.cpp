/*
 * Splits a script into batches at GO lines, and runs one T-SQL batch by translating it and
 * stepping every resulting statement in turn, adding up the rows the writing statements changed.
 */
#include "Dialect.h"

#include <sqlite3.h>

namespace belq::sql {

namespace {

// Trim as the client does: every character up to the blank counts as white space.
QString trimControl(const QString& s) {
    // Every character at or below 0x20 counts as blank, tabs and other control characters
    // included: "\tGO " trims to "GO".
    int b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

}  // namespace

QStringList splitGoBatches(const QString& script) {
    QStringList batches;
    QString batch;
    QString normalized = script;
    // Replacing "\r\n" first keeps a Windows line break as one break; a lone "\r" then becomes a
    // break of its own.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = normalized.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // the final line break ends no line
    for (const QString& line : lines) {
        const QString t = trimControl(line);
        // The trimmed line must be exactly "GO" in any case: "GO 2" and "GOTO" stay part of the
        // batch.
        if (t.size() == 2 && t.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            const QString b = trimControl(batch);
            if (!b.isEmpty()) batches.append(b);
            batch.clear();
            continue;
        }
        // Lines are joined with one blank, so "SELECT 1" and "FROM t" become "SELECT 1 FROM t".
        batch = trimControl(batch + u' ' + line);
    }
    return batches;  // text after the last separator is not a batch
}

int execBatch(sqlite3* db, const QString& tsql, QString* error) {
    const Translation t = translate(tsql);
    if (!t.error.isEmpty()) {
        if (error) *error = t.error;
        return -1;
    }
    qint64 changes = 0;
    for (const QString& sql : t.statements) {
        const QByteArray q = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, q.constData(), static_cast<int>(q.size()), &st, nullptr);
        // A statement that prepares to nothing (st null) is skipped; the rows a query returns are
        // stepped through and discarded.
        if (rc == SQLITE_OK && st) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
        }
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            return -1;
        }
        const QString head = sql.section(u' ', 0, 0).toUpper();
        // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so only statements
        // that start with one of those words add to the total.
        if (head == QLatin1String("INSERT") || head == QLatin1String("UPDATE") || head == QLatin1String("DELETE")) changes += sqlite3_changes(db);
        sqlite3_finalize(st);
    }
    return static_cast<int>(changes);
}

}  // namespace belq::sql
