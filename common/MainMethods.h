#pragma once
// The methods of the application server's main object as they travel: each by name with the shape of
// its arguments. The client's calls and the server's dispatch both read this one table, so a method's
// by-value and by-reference arguments cannot differ between the two sides.
//
// Shape letters, one per argument: i integer, s text, d date, p packet (any value), b flag; an upper-case
// letter marks an argument passed by reference, which the server may change and the client reads back.

#include "Variant.h"

#include <QString>

#include <span>

namespace belq::wire {

struct MainShape {
    const char* name;
    const char* shape;
    int commandArg;  // -1: the method carries no command name
    int flagArg;     // the success flag (-1: none)
    int errorArg;    // writes: where the failure text goes (-1: none)
    int messageArg;  // UDeltaDataAudit: the message text
    bool write;
    bool testHook;  // served only by a server started with test hooks
};

std::span<const MainShape> mainShapes();
const MainShape* findMainShape(const QString& name);

// Whether a shape letter marks an argument passed by reference.
constexpr bool byReference(char letter) { return letter >= 'A' && letter <= 'Z'; }

// Checks count and kinds of the arguments against a shape; false with a text naming the first mismatch.
bool checkShape(const char* method, const char* shape, const VariantList& args, QString* error);

}  // namespace belq::wire
