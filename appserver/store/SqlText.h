#pragma once
// The server's door to the T-SQL dialect layer: every SQL text a client composes goes through here
// before SQLite sees it.

#include "FreeSqlPolicy.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace belq::server {

// Registers the dialect's SQL functions (and fun_GetPY) on a connection, and the server's own
// belq_money(x): x rounded to money as common/Rounding.h rounds it; belq_money(lines, rebate): the
// amount a goods bill books (billMoney), the one figure of a whole bill in every report; and
// belq_blank(x), the blank rule of required names and codes (BlankText.h).
bool registerSqlFunctions(sqlite3* db);

// The SQLite statements of one T-SQL batch; false with the error text when it cannot be translated.
bool translateBatch(const QString& tsql, QStringList* statements, QString* error);

// Runs one T-SQL batch; false with the engine's or the translator's text.
bool execTsqlBatch(sqlite3* db, const QString& tsql, QString* error);

// The batches of a script separated by GO lines, as the client splits them.
QStringList splitGo(const QString& script);

}  // namespace belq::server
