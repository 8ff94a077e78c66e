#pragma once
// Methods of the query server object "QueryMethod.QueryMethodServer".

#include "Variant.h"
#include "net/Session.h"
#include "store/Store.h"

namespace belq::server {

struct ServerContext;

struct QueryContext {
    VariantList& args;
    const Identity& who;
    DbPool& pool;
    const ServerContext& server;
    QString failure;   // a refusal or error worth a log line (never SQL text or packet contents)
};

// ExecSQL(database, SQL text, var error, var flag).
void queryExecSql(QueryContext& c);
// QuerySQL(database, SQL text, var packet, var flag).
void queryQuerySql(QueryContext& c);

// The statement shapes accepted on the system database, bound to the session. Returns false
// with a refusal text for anything else. Exposed for tests.
bool runSystemStatement(sqlite3* sys, const Identity& who, const QString& sql, QString* error);

}  // namespace belq::server
