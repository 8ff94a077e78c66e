#pragma once
// Named commands of the main server object. Each command is described once, in the table of its
// module file (BSCE.cpp, BANK.cpp, ...): its name, the method it comes through, read or write, the
// rights object and bit it needs (0 = none), its handler and its reach of the user's scope (Reach). The
// dispatcher checks the method, the right and the reach and runs the handler inside one transaction
// (immediate for writes), rolled back on failure:
// on the session's account-set database, or on the system database for the commands of companies and
// account sets. Commands that create, copy or remove database files manage their own steps.

#include "Variant.h"
#include "Wire.h"
#include "core/Session.h"
#include "store/Packet.h"
#include "store/ScopeViews.h"
#include "store/Store.h"

#include <QString>

#include <any>
#include <span>

namespace belq::server {

// A Latin-1 literal as a QString (the names of tables, columns and arguments).
inline QString L(const char* s) { return QString::fromLatin1(s); }

struct ServerContext;

enum class Access { Read, Write };

// Where the dispatcher's transaction runs.
enum class Scope {
    Account,  // the session's account-set database (none before an account set is bound)
    System,   // the system database
    Own,      // no transaction of the dispatcher: the handler runs its own steps
};

struct CommandContext {
    const QString& method;
    VariantList& args;
    const Identity& who;
    DbPool& pool;
    const ServerContext& server;
    Session& session;
    QString error;        // the failure text a handler leaves
    QString peerAddress;  // the client's address (throttling of password checks)
    // A refusal that answers a packet: the dispatcher puts it where the failure text would go and leaves
    // the message empty (UDeltaDataAudit's stock shortage rows).
    bool failWithPacket = false;
    Variant failPacket;
    // Answers written straight into their wire form (answer(), stepToWire, wire::PacketWriter), by
    // argument; sent on success in place of those arguments.
    EncodedArgs encoded;
    // Where a long answer's cells may go ahead of the reply as they are ready (nullptr: the client
    // reads no chunked frames).
    wire::CellsAhead* ahead = nullptr;
    // The table whose cost columns this call's answers carry emptied: set by the dispatcher, from the
    // row's reach, for a user who may not see costs (nullptr: none). answer() empties them as it writes.
    const char* hiddenCostTable = nullptr;
    // The streamed answers answer() wrote with those columns emptied, by argument.
    std::vector<size_t> costsHiddenIn;

    // The session's account-set database (throws DbError when no account set is chosen).
    sqlite3* accountDb();
    bool fail(const QString& text) {
        error = text;
        return false;
    }
    // A refusal for want of a user logged in to an account set: "用户未登录"; but when a restore of the
    // set ended the session's log-in, the dispatcher answers wire::kLoginEndedByRestore instead, as for
    // every command of the set, so that the client says so and returns to the log-in.
    bool failNotLoggedIn() {
        loginEnded = !who.hasAccount() && session.loginEndedByRestore();
        return fail(QStringLiteral("用户未登录"));
    }
    bool loginEnded = false;
    // What the row's `prepare` step made for its handler (a password's hash, a workbook's rows).
    std::any prepared;
    // Answers the packet argument `arg` with the statement's rows as it gives them (streamed, see
    // answerArg), shaped by `shape` and with the cost columns of `hiddenCostTable` emptied.
    void answer(size_t arg, sqlite3_stmt* st, const AnswerShape* shape = nullptr);
    // QDataByInt's answer: the rows `sql` selects of the account set for the integer argument (?1) in
    // the packet argument.
    bool answerRowsOf(const QString& sql);
};

using CommandHandler = bool (*)(CommandContext&);

// What a command reads or writes of a user's scope (posting/UserScope.h): bills (another user's only
// with LOOKOTHERBILL), partners, warehouses, goods and money accounts (the granted ones), cost columns
// (only with LOOKPRICE), in the bits of store/ScopeViews.h (Reaches), which the views report in too.
// Every row declares it; a row that declares nothing fails the registry walk (tests/test_scope.cpp),
// so a new command takes a decision.

// How a row's reach is applied. The dispatcher applies what the row names: the one bill an argument
// names (refused with "无单据信息" when it lies outside the scope, before the handler runs) and the
// cost columns of a table in the answered packets (emptied without LOOKPRICE). What the handler's own
// statements apply (lists and reports that filter by BillManID and the grants, the save's deltas in
// the posting engine) `how` says, and why the row cannot be applied by the dispatcher alone.
struct Reach {
    unsigned what = kUndeclared;
    const char* how = nullptr;
    int billIdxArg = -1;              // the argument holding the IDX of the bill the command reads or changes
    int billTypeArg = -1;             // the argument holding its bill type ...
    int billType = 0;                 // ... or the row's own bill type
    const char* costTable = nullptr;  // answers carry columns of this table: its cost columns are emptied
    // Arguments naming one partner, warehouse, goods or money account: refused outside the grants.
    int partnerArg = -1;
    int warehouseArg = -1;
    int goodsArg = -1;
    int accountArg = -1;
    // Why the handler reads past the caller's scope (settlement by partner, uniqueness, numbering): its
    // statements name the full table `main.T`, which a narrowed call may read only when this is set
    // (null: every read goes through the caller's views; store/ScopeViews.h).
    const char* fullTables = nullptr;
    // Why the command's writes reach rows past a narrowed caller's grants (what the posting of a bill in
    // his scope moves: the cost of its goods in every warehouse; a month's close over every row). Null:
    // every row the command changes, deletes or stores is held to his grants beneath the handler
    // (store/WriteScope.h).
    const char* writesPast = nullptr;
};
// A row whose writes reach past the caller's grants, and why.
constexpr Reach writingPast(Reach r, const char* why) {
    r.writesPast = why;
    return r;
}
// Rows that touch nothing of the scope, with the reason.
constexpr Reach unscoped(const char* why) { return Reach{.what = kNothingScoped, .how = why}; }
// Rows whose handler applies the scope in its statements.
constexpr Reach scopedBy(unsigned what, const char* how) { return Reach{.what = what, .how = how}; }
// The reports: their statements read what the caller's views show (his own bills without
// LOOKOTHERBILL, his granted partners, warehouses, goods and accounts; store/ScopeViews.h) and cost
// figures only with LOOKPRICE (report::costsVisible); the report joins every bill type, so no single
// argument names what the dispatcher could check.
constexpr Reach reportScope() {
    return scopedBy(kBills | kPartners | kWarehouses | kGoods | kAccounts | kCosts,
                    "the report's statements, through the caller's views; cost figures only with LOOKPRICE");
}
// The reports that show what is still open of the bills in the caller's scope: settlement is by
// partner, so what receipts and payments settled of such a bill counts whoever made them (the settled
// rows and their headers read whole, `main.T`; only the sums, of bills the views show).
constexpr Reach settledByAnyone() {
    Reach r = reportScope();
    r.fullTables = "what is still open of a bill in scope: every audited receipt or payment that settled it counts, whoever made it (their sums only)";
    return r;
}
// The reports that show a bill's own figures (the journal's amounts, the totals by bill, partner and
// warehouse, gross profit by bill, partner and salesman, the sales rankings by customer and salesman,
// the business status): every line of a bill the caller's views show counts, whatever its goods (the
// lines read whole, `main.T`; no goods of such a line is named).
constexpr Reach wholeBills() {
    Reach r = reportScope();
    r.fullTables = "a bill's figures are the bill's: every line of a bill the caller's views show counts, whatever its goods (no goods named)";
    return r;
}
// Rows that read or change one bill named by arguments: the dispatcher checks it.
constexpr Reach oneBill(int typeArg, int idxArg, const char* how = nullptr) {
    return Reach{.what = kBills | kPartners | kWarehouses | kGoods | kAccounts, .how = how, .billIdxArg = idxArg, .billTypeArg = typeArg};
}
constexpr Reach ownBill(int type, int idxArg, const char* how = nullptr) {
    return Reach{.what = kBills | kPartners | kWarehouses | kGoods | kAccounts, .how = how, .billIdxArg = idxArg, .billType = type};
}

// A command's work splits at its transaction. `prepare`, when a row has one, runs after the method and
// rights checks and before the dispatcher opens the transaction, with no transaction of its own: there
// goes what is slow and is no write, which would hold every other writer of the database behind it (a
// password hash or check, the reading of an uploaded workbook; those routines refuse to run under a
// writer, store/WriteQueue.h refuseUnderWriter). It may read (each statement on its own) and refuse
// (false with the text); it leaves its result in CommandContext::prepared. The handler then runs in the
// transaction, takes that result, and decides again on the stored rows: whatever prepare read may have
// changed since.
struct CommandDef {
    const char* name;
    const char* method;  // the server method the client calls it through
    Access access;
    int rightsObject;  // 0 = no right needed
    int rightsBits;    // any of these bits of the rights mask passes
    CommandHandler handler;
    Scope scope = Scope::Account;
    Reach reach{};                     // what it reaches of the user's scope (above)
    CommandHandler prepare = nullptr;  // the step before the transaction (above)
};

// Every command row by name; the module files fill it (commands/Registry.cpp).
class CommandRegistry {
public:
    static const CommandRegistry& instance();
    const CommandDef* find(const QString& name) const;  // without regard to case
    void add(std::span<const CommandDef> table);
    const QHash<QString, const CommandDef*>& all() const { return byName_; }

private:
    CommandRegistry();
    QHash<QString, const CommandDef*> byName_;
};

// Whether the user holds any of `bits` on a rights object (user 1 holds every right).
bool userHasRight(sqlite3* accountDb, int userIdx, int rightsObject, int bits);

}  // namespace belq::server
