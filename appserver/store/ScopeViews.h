#pragma once
// The user's scope beneath the handlers. Each table declares its scope once, in the schema
// description (data/AccountSchema.txt, "scope" lines; the build writes them into ScopeTables.inc):
// the column that names its owner, the columns that name a partner, warehouse, goods or money account,
// the header its lines go with, whether its rows go with the bill that made them (ledgers), and the
// tables derived from every goods row. From these one builder writes the condition a narrowed caller
// reads a table through; free SQL (commands/FreeSqlTables.cpp) makes its per-call views from it, and a
// connection that serves a narrowed caller's reads keeps TEMP views of the same names (temp shadows
// main for an unqualified name), so that every handler's statements read only what the caller may see.
//
// ConnectionScope owns a connection's temporary views and its one authorizer (installed once: setting
// an authorizer expires every statement of the connection). The views stay from call to call and are
// made again only when the caller's scope (user, LOOKOTHERBILL, the "all" flags) changes; the grants
// themselves are read by the views' own conditions, from sets of the caller's grants that the connection
// keeps and reads again whenever the database changed (lines are joined to their header), so a grant
// given or taken holds from the next statement on without remaking anything. A change of the temp schema expires every statement
// prepared before it (SQLite prepares it again), so no statement reads past views made after it.
// While a narrowed call runs, the authorizer refuses a column read straight from a shadowed table
// (`main.T`) unless the call declared that it reads full tables, and it records which scope dimensions
// the views a call read through applied. Free SQL's guard (store/FreeSqlPolicy.h) takes the same
// authorizer over while it lives, and its views replace the handler views for its call.

#include "Store.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <sqlite3.h>

#include <cstdint>

namespace belq::server {

class FreeSqlGuard;

enum ScopeDim : int { kScopePartner, kScopeWarehouse, kScopeGoods, kScopeAccount, kScopeDims };

// What a command reads or writes of a user's scope, as bits: what a command row declares (core/Command.h
// Reach::what) and what the views a call read through applied (ConnectionScope::endCall) are told in
// these same bits.
enum Reaches : unsigned {
    kUndeclared = 0,
    kNothingScoped = 1u << 0,  // touches nothing a scope narrows (log-ins, numbering, settings, rights)
    kBills = 1u << 1,          // bills: another user's only with LOOKOTHERBILL
    kPartners = 1u << 2,       // the granted partners, warehouses, goods and money accounts
    kWarehouses = 1u << 3,
    kGoods = 1u << 4,
    kAccounts = 1u << 5,
    kCosts = 1u << 6,  // cost columns: only with LOOKPRICE
};
unsigned appliedBit(ScopeDim d);
// "bills,partners,goods" of the bits.
QString appliedText(unsigned bits);

// What narrows one caller's reads: his own bills only (no LOOKOTHERBILL), and the kinds whose "all"
// flag he lacks. User 1 and system users are never narrowed.
struct ScopeKey {
    int64_t user = 0;
    bool ownBills = false;
    bool narrowed[kScopeDims] = {};
    bool any() const { return ownBills || narrowed[0] || narrowed[1] || narrowed[2] || narrowed[3]; }
    bool operator==(const ScopeKey&) const = default;
};
// allFlags: LOOKDanwei, LOOKCangku, LOOKGoods, LOOKZhanghu, in ScopeDim order.
ScopeKey scopeKeyOf(int64_t user, bool sysUser, bool lookOtherBill, const bool allFlags[kScopeDims]);

// One table's declared scope.
struct ScopeTable {
    QString name;
    QString owner;  // the owner column (BillManID), empty: none
    // A red reversal's pair on a bill header: a row whose state column is 2 is the reversing bill of the
    // row of the same table the pair column names; empty: the table pairs none.
    QString reversalState, reversalPair;
    QList<QString> keys[kScopeDims];  // columns naming a granted kind
    QString header;                   // the header its MAINTABLEIDX names, empty: none
    bool ledger = false;              // rows go with the bill BillType/BillID names
    bool derived = false;             // made from every goods and stock row
    QList<QString> names;             // columns naming a master without scoping
    // A grant table: the kind it grants, its user and key columns, and whether a new item of the kind
    // that a narrowed user makes is granted to him here.
    int grantOf = -1;
    QString grantUser, grantKey;
    bool takesMade = false;
    // Columns naming a row of a master no grant narrows (a department, an employee): (column, table).
    QList<QPair<QString, QString>> refers;
};
// Every declared table, by upper-case name.
const QHash<QString, ScopeTable>& scopeTables();
// The declared table of a name (a derived table stands for the tables its name starts, too); nullptr
// when the table declares no scope.
const ScopeTable* scopeTable(const QString& table);

// A right a user holds as a bit column of a table of rights ("scope held" and "held CAPTION" in the
// schema description): the user flags of STM_USR, the price columns of STM_USRPRICE. Nobody who is no
// administrator hands on one he does not hold (store/WriteScope.cpp).
struct HeldRight {
    QString table;       // the table of rights
    QString userColumn;  // the column naming the row's user
    QString column;      // the right's bit column
    QString caption;     // its name in the windows and refusals
};
// Every declared right, in the description's order, table by table.
const QList<HeldRight>& heldRights();

// What a read of `table` through its view may narrow, as Reaches bits: bills for an owner column, the
// kinds of its key columns, and those of the header its lines go with; 0 for a table that declares no
// scope. A row that reads one table and its header (a bill's load) declares this as its `what`.
unsigned scopeReachOf(const QString& table);

// Whether the row of `t` (qualified by `alias`) is the user's bill: its owner column names him, and a
// reversing bill goes with the bill it reverses (whoever made the reversal), so that a scope that holds
// a reversed bill holds its reversal too, and one that does not holds neither. Empty when the table
// declares no owner.
QString scopeOwnerCondition(const ScopeTable& t, const QString& alias, int64_t user);

// Whether the key `column` (an expression) names is granted to the user: read on the grant tables'
// (user, key) indexes when the statement runs.
QString scopeGrantCondition(int64_t user, ScopeDim d, const QString& column);

// The condition over a row of `table` (qualified by `alias`, e.g. main."T") that keeps what the caller
// may read; empty when he reads every row. `applied` gets the dimensions the condition applies.
QString scopeCondition(const ScopeKey& k, const QString& table, const QString& alias, unsigned* applied = nullptr);

// A view, trigger or function the server could not make or drop for a caller's scope (his views, free
// SQL's views and triggers) as the call's refusal: the server's words, errorText's where the engine's
// code is one it words (a busy database, a full disk, no memory); the engine's text goes to the engine
// log and the error's detail.
DbError scopeSetupError(sqlite3* db, const QString& engineText);

// The temporary views and the authorizer of one connection (see above).
class ConnectionScope {
public:
    // The connection's owner, made (and its authorizer installed) on first use.
    static ConnectionScope& of(sqlite3* db);
    // nullptr when the connection has none yet.
    static ConnectionScope* find(sqlite3* db);
    // Before the connection closes (DbPool): its kept statements and its owner go.
    static void forget(sqlite3* db);

    // Outside a transaction: the views of the caller's scope on the connection (none for a caller
    // nothing narrows), made only when they differ from those there.
    void useViews(const ScopeKey& k);
    // Every view goes (a caller nothing narrows). Throws DbError when one stays: it is still known
    // then, and the next call tries again.
    void dropViews();
    // Outside a transaction, at the start of every call on the connection (the dispatcher): nothing of
    // another caller stays. The views of a scope other than `k` (the caller's, ScopeKey{} before his
    // user's log-in) go with the statements kept over them, those of `k` stay; so a log-in of another
    // user on the same connections (重新登陆) leaves nothing of the one before, whatever the next call
    // is (free SQL, which makes its own views, too). Throws DbError as dropViews.
    void keepOnly(const ScopeKey& k);
    // Free SQL takes these names (upper-case) for its call's own views; the next useViews makes them
    // again. Throws DbError as dropViews.
    void yieldViews(const QSet<QString>& names);
    // Around one narrowed call: enforce the views (a read straight from a shadowed table is refused
    // unless `fullTables`), and record the dimensions applied.
    void beginCall(bool fullTables);
    unsigned endCall();
    bool inNarrowedCall() const { return inCall_ && !shadowed_.isEmpty(); }
    // Whether the running call reads the table through a view.
    bool shadows(const QString& table) const { return inCall_ && shadowed_.contains(table.toUpper()); }
    // How many times the views were made (tests: kept between calls).
    int builds() const { return builds_; }

    // The statements of narrowed calls, kept by text (store/Store.h Stmt): one prepared before for the
    // same text and the same kind of call, reset and unbound, or nullptr. What the views applied when
    // it was prepared counts for the call that takes it again.
    sqlite3_stmt* takeStatement(const QByteArray& sql);
    void giveStatement(const QByteArray& sql, sqlite3_stmt* st);
    void beginPrepare();
    void endPrepare(const QByteArray& sql);
    // What the kept statements may hold, by the SQLite memory each one takes (a statement over the
    // views weighs tens to hundreds of kB): per connection enough for the statements of every window a
    // clerk opens in turn, all connections together a sixteenth of the server's SQLite bound
    // (store/SqliteHeap.h); the least recently used go first. The count only bounds the search for them.
    static constexpr qint64 kKeptBytes = qint64(8) << 20;
    static constexpr qint64 kAllKeptBytes = qint64(128) << 20;
    static constexpr int kKeptStatements = 256;
    // The kept statements' memory, of this connection and of all.
    qint64 keptBytes() const { return keptBytes_; }
    static qint64 allKeptBytes();

    // While free SQL's guard lives, it judges every action.
    const FreeSqlGuard* freeSql = nullptr;

private:
    explicit ConnectionScope(sqlite3* db) : db_(db) {}
    static int authorize(void* self, int action, const char* a3, const char* a4, const char* a5, const char* a6);
    // Drops one view; false (the view still known, the first failure's text in *error) when it stays.
    bool dropView(const QString& upperName, QString* error);
    sqlite3* db_;
    bool have_ = false;
    bool incomplete_ = false;  // views were yielded to free SQL
    ScopeKey key_{};
    qint64 stamp_ = 0;                      // names the views' scope in their conditions
    QSet<QString> shadowed_;                // upper-case
    QHash<QByteArray, unsigned> viewDims_;  // upper-case view name -> applied bits
    bool inCall_ = false;
    bool fullTables_ = false;
    QList<QByteArray> selectsVia_;  // upper-case: the views whose SELECTs the authorizer saw since the statement's own
    // Of the same stretch, upper-case: the views that read a column of their table beside the `*` (their
    // table is never read without a column), the views a column of which the query read, and the tables
    // whose one read without a column was taken as their view's.
    QList<QByteArray> viewsReadingColumns_, viewColumnsRead_, columnlessTaken_;
    // The view whose columns are being resolved (upper-case) and the columns of its table it read so far
    // (SQLite names a column by the same text each time).
    char resolving_[64]{};
    const char* resolvedColumns_[512]{};
    int resolvedCount_ = 0;
    unsigned applied_ = 0;
    int builds_ = 0;
    struct Kept {
        sqlite3_stmt* st = nullptr;
        unsigned applied = 0;
        quint64 used = 0;
        qint64 bytes = 0;
    };
    void dropStatements();
    void dropKept(QHash<QByteArray, Kept>::iterator it);
    QHash<QByteArray, Kept> kept_;          // by (full tables or not) and text
    QHash<QByteArray, unsigned> prepared_;  // what the views applied when the text was prepared
    unsigned beforePrepare_ = 0;
    quint64 uses_ = 0;
    qint64 keptBytes_ = 0;
};

// Whether the statement-level read of the connection is narrowed now (a narrowed call runs on it):
// such reads take the caller's own connection, never the shared reader threads.
inline bool narrowedReads(sqlite3* db) {
    const ConnectionScope* s = ConnectionScope::find(db);
    return s && s->inNarrowedCall();
}

// Whether the call running on the connection reads `table` through the caller's view (a handler that
// has a faster way over a whole table, such as the kept goods totals, takes the plain one then).
inline bool readsThroughView(sqlite3* db, const char* table) {
    const ConnectionScope* s = ConnectionScope::find(db);
    return s && s->shadows(QString::fromLatin1(table));
}

}  // namespace belq::server
