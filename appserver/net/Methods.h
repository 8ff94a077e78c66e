#pragma once
// The method tables of the two server objects: every method by name with its argument shape.
// Shape letters, one per argument: i integer, s text, d date, p packet (any value), b flag; an upper-case
// letter marks an argument passed by reference, which the server may change and the client reads back.

#include "Variant.h"

#include <QString>

namespace belq::server {

struct CommandContext;
struct QueryContext;

struct MainMethod {
    const char* name;
    const char* shape;
    int commandArg;   // -1: the method carries no command name
    int flagArg;
    int errorArg;     // writes: where the failure text goes (-1: none)
    int messageArg;   // UDeltaDataAudit: the message text
    bool write;
    bool testHook;    // only with --test-hooks
};

using QueryHandler = void (*)(QueryContext&);

struct QueryMethod {
    const char* name;
    const char* shape;
    QueryHandler handler;   // nullptr: not implemented yet
};

const MainMethod* findMainMethod(const QString& name);
const QueryMethod* findQueryMethod(const QString& name);
int mainMethodCount();
const MainMethod& mainMethodAt(int i);
int queryMethodCount();
const QueryMethod& queryMethodAt(int i);

// Checks count and kinds of the arguments against a shape; false with a text naming the first mismatch.
bool checkShape(const char* method, const char* shape, const VariantList& args, QString* error);

// Restores the by-value arguments (lower-case letters) from the arguments as they came.
void restoreByValue(const char* shape, const VariantList& before, VariantList& after);

}  // namespace belq::server
