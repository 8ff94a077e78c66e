#pragma once
// The method tables of the two server objects: every method by name with its argument shape. The main
// object's shapes are the ones the client calls by (common/MainMethods.h); the query object's are here.
// Shape letters, one per argument: i integer, s text, d date, p packet (any value), b flag; an upper-case
// letter marks an argument passed by reference, which the server may change and the client reads back.

#include "MainMethods.h"
#include "Variant.h"
#include "Wire.h"
#include "core/Command.h"
#include "query/QueryMethods.h"

#include <QString>

namespace belq::server {

struct CommandContext;

// A main-object method as the server serves it: its shape, and what it reaches of the user's scope: a
// method that carries a command name has its command's row; the others declare their own
// (core/Command.h, Reach).
struct MainMethod : wire::MainShape {
    Reach reach{};
};

using QueryHandler = void (*)(QueryContext&);
// Where a method's transaction runs when that depends on its arguments; a refusal answers the method
// without running it (its text goes where `errorArg` says and the flag, the last argument, is false).
using QueryRoute = QueryTarget (*)(QueryContext&, QString* refusal);

// A method runs inside the transaction the dispatcher opens for it, as the main object's commands do:
// on the session's account set, or where its route says; writes take the database's write lock.
struct QueryMethod {
    const char* name;
    const char* shape;
    QueryHandler handler;  // nullptr: not implemented yet
    TxOn on = TxOn::Account;
    Access access = Access::Read;
    QueryRoute route = nullptr;
    int errorArg = -1;                                     // where a refusal or a failed commit puts its text (-1: none)
    void (*end)(QueryContext&, bool committed) = nullptr;  // after the transaction ended
    Reach reach{};                                         // what it reaches of the user's scope (core/Command.h); every row declares it
};

const MainMethod* findMainMethod(const QString& name);
const QueryMethod* findQueryMethod(const QString& name);
int mainMethodCount();
const MainMethod& mainMethodAt(int i);
int queryMethodCount();
const QueryMethod& queryMethodAt(int i);

using wire::checkShape;

// Runs a query-object method inside the transaction the dispatcher opens for it; throws what the
// method throws, after its writes were undone.
void runQueryMethod(const QueryMethod& m, QueryContext& q);

// Restores the by-value arguments (lower-case letters) from the arguments as they came.
void restoreByValue(const char* shape, const VariantList& before, VariantList& after);

// Whether a method left an argument as it came: a packet, delta or list still the very value the call
// decoded (the same shared value, not an equal copy), any other value of the same kind and equal to it
// (a number bit for bit).
bool leftAsItCame(const Variant& before, const Variant& after);

// The reply to a call: the by-value arguments as they came, the by-reference ones as the method left
// them, `encoded` sent in place of theirs. With `marks` (the client's hello announced the unchanged
// mark) every argument the caller already has goes as the mark: the by-value ones and the by-reference
// ones the method left as they came.
wire::Message replyOf(const char* shape, const VariantList& before, VariantList& after, EncodedArgs encoded, bool marks);

}  // namespace belq::server
