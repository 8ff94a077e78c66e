#pragma once
// Methods of the query server object "QueryMethod.QueryMethodServer".

#include "Variant.h"
#include "core/Command.h"
#include "core/Session.h"
#include "store/FreeSqlPolicy.h"
#include "store/Packet.h"
#include "store/Store.h"
#include "store/WriteQueue.h"

namespace belq::server {

struct ServerContext;

// Where the dispatcher runs a method's transaction (see runInTransaction): on the session's account set
// unless the method's route names another database.
struct QueryTarget {
    TxOn on = TxOn::None;
    Access access = Access::Read;
    QString database;  // Account, Pending: the database
};

// A method runs its statements inside the dispatcher's transaction: it is committed unless the method
// failed (left a `failure`), so a failed method leaves nothing written.
struct QueryContext {
    VariantList& args;
    const Identity& who;
    DbPool& pool;
    const ServerContext& server;
    Session& session;
    QString failure;           // a refusal or error worth a log line (never SQL text or packet contents)
    EncodedArgs encoded;       // answers in their wire form, sent in place of those arguments
    QueryTarget target{};      // where the dispatcher's transaction runs
    QStringList statements{};  // free SQL that the method's route translated
    bool keepWrites = false;   // commit what ran although the method failed
};

// The session's user as the caller of free SQL.
inline FreeSqlCaller freeSqlCaller(const Identity& who) {
    return FreeSqlCaller{.userIdx = who.userIdx, .sysUser = who.sysUser, .lookPrice = who.lookPrice, .lookOtherBill = who.lookOtherBill};
}

// The lead of the list methods (account set, database name, user IDX) must name the session's own
// account set, database and user. Returns false with the refusal text otherwise.
bool leadIsSession(const QueryContext& c, QString* error);

// Runs a method body that fills the by-reference arguments; on a refusal or a database error the text
// goes into the argument `errorArg`, the failure is logged by name, and the flag (the last argument)
// is false.
template <class Body>
void guardedMethod(QueryContext& c, size_t errorArg, const char* name, Body body) {
    QString error;
    bool ok = false;
    try {
        ok = body(&error);
    } catch (const DbError& e) {
        ok = false;
        error = e.text();
    }
    if (!ok) {
        c.encoded.clear();  // a failed method sends none of the answers it streamed
        c.args[errorArg] = Variant(error);
        c.failure = QStringLiteral("%1: %2").arg(QLatin1String(name), error);
    }
    c.args.back() = Variant(ok);
}

// ExecSQL(database, SQL text, var error, var flag): on the system database (the bill-style statement),
// on the session's database being created (its initial script; a failed batch removes the database) or
// on the session's account set. The route finds the database; the end closes a database being created.
QueryTarget routeExecSql(QueryContext& c, QString* refusal);
void queryExecSql(QueryContext& c);
void endExecSql(QueryContext& c, bool committed);
// QuerySQL(database, SQL text, var packet, var flag): the route translates the batch and takes the write
// lock when it writes.
QueryTarget routeQuerySql(QueryContext& c, QString* refusal);
void queryQuerySql(QueryContext& c);

// The list methods: GetAccount(company, edition, var packet, var flag); GetUserGroup(database, var groups,
// var users, var flag); GetDepartOper(database, var departments, var staff, var flag);
// GetRealStorNum(database, goods, warehouse (0 = all), var quantity, var flag); CheckSortHaveSub(lead,
// category, kind, var flag); GetLimitPrice(lead, var rights, var prices, var flag). The lead is
// (account set, database, user) and must be the session's.
void queryGetAccount(QueryContext& c);
QueryTarget routeGetUserGroup(QueryContext& c, QString* refusal);
void queryGetUserGroup(QueryContext& c);
void queryGetDepartOper(QueryContext& c);
void queryGetRealStorNum(QueryContext& c);
void queryCheckSortHaveSub(QueryContext& c);
void queryGetLimitPrice(QueryContext& c);

// The statement shapes accepted on the system database, bound to the session (the session's account set,
// when one is chosen, keeps its registration following the settings written, on its writer). Returns
// false with a refusal text for anything else. Exposed for tests.
bool runSystemStatement(sqlite3* sys, const Store& store, const Identity& who, const QString& sql, QString* error);

}  // namespace belq::server
