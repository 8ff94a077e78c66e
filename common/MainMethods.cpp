#include "MainMethods.h"

#include <cstring>
#include <iterator>

namespace belq::wire {

namespace {

// Integers, dates, packets and flags travel by reference, texts by value.
constexpr MainShape kMain[] = {
    {"QDataByInt", "IIPsB", 3, 4, -1, -1, false, false},
    {"QTwoDataByInt", "IPPsB", 3, 4, -1, -1, false, false},
    {"QThreeDataByInt", "IPPPsB", 4, 5, -1, -1, false, false},
    {"QDataByStr", "IsPsB", 3, 4, -1, -1, false, false},
    {"QTwoDataByStr", "sPPsB", 3, 4, -1, -1, false, false},
    {"QThreeDataByStr", "sPPPsB", 4, 5, -1, -1, false, false},
    {"QDataByIntAndStr", "IIsPsB", 4, 5, -1, -1, false, false},
    {"QTwoDataByIntAndStr", "IsPPsB", 4, 5, -1, -1, false, false},
    {"QThreeDataByIntAndStr", "IsPPPsB", 5, 6, -1, -1, false, false},
    {"QTwoDataByTwoInt", "IIPPsB", 4, 5, -1, -1, false, false},
    {"QThreeDataByTwoInt", "IIPPPsB", 5, 6, -1, -1, false, false},
    {"QTwoDataByTwoStr", "ssPPsB", 4, 5, -1, -1, false, false},
    {"QThreeDataByTwoStr", "ssPPPsB", 5, 6, -1, -1, false, false},
    {"QTwoDataByIntAndDate", "IIDDPPsB", 6, 7, -1, -1, false, false},
    {"QTwoDataByThreeIntAndStr", "IIIsPPsB", 6, 7, -1, -1, false, false},
    {"QTwoDataByTwoIntAndTwoStr", "IIssPPsB", 6, 7, -1, -1, false, false},
    {"UDeltaData", "IsPBPs", 5, 3, 4, -1, true, false},
    {"UTwoDeltaData", "IIsPPBPs", 7, 5, 6, -1, true, false},
    {"UTwoDeltaDataAndOutInt", "IIDsPPIBPs", 9, 7, 8, -1, true, false},
    {"UDeltaDataByIntAndStr", "IssPBPs", 6, 4, 5, -1, true, false},
    {"UtwoDeltaDataByThree", "IIssPPBPs", 8, 6, 7, -1, true, false},
    {"UDeltaDataAudit", "IsPBPSs", 6, 3, 4, 5, true, false},
    {"GetDataBySqlStr", "ssssIIPPB", -1, 8, -1, -1, false, false},
    {"ServerIfCarried", "IDBB", -1, 2, -1, -1, false, false},
    // Binds a session to (company, account set, user) for tests.
    {"TestBindSession", "iii", -1, -1, -1, -1, false, true},
    // Runs a T-SQL batch on the session's account-set database outside the free-SQL policy, as the
    // server's own statements run (tests make their fixtures with it).
    {"TestExecSQL", "s", -1, -1, -1, -1, false, true},
    // Runs a statement as the handler of a read row of the account set runs it: on the session's own
    // connection, in the call's read transaction, through the caller's views (a read row that writes).
    {"TestReadSQL", "s", -1, -1, -1, -1, false, true},
    // The scope dimensions the views of the session's last narrowed read applied, as bits (var integer:
    // bills 2, partners 4, warehouses 8, goods 16, accounts 32, costs 64; 0 when nothing narrowed it) and
    // as words (var text: "bills,partners,...").
    {"TestLastScope", "IS", -1, -1, -1, -1, false, true},
    // The server's memory where it bounds it, all connections together (var integers, bytes): SQLite's
    // memory in use now and the most in use at once since the last call of the hook, then the free-SQL
    // answers' budget drawn now and its most at once; the next high-water marks start from now.
    {"TestMemoryPeaks", "IIII", -1, -1, -1, -1, false, true},
    // The trims of the allocator's memory (core/MemoryTrim.h): var integer in 1 holds the next one, once
    // done, until a connection is accepted (at most ten seconds); out the trims begun, and (var integer)
    // 1 while one holds, 2 when the last hold ended at its ten seconds, no connection accepted, else 0.
    {"TestHoldTrim", "II", -1, -1, -1, -1, false, true},
};

bool kindFits(char letter, const Variant& v) {
    switch (letter | 0x20) {
        case 'i':
            return v.kind() == VariantKind::Int32 || v.kind() == VariantKind::Int64;
        case 's':
            return v.kind() == VariantKind::Text;
        case 'd':
            return v.kind() == VariantKind::DateTime || v.kind() == VariantKind::Double || v.kind() == VariantKind::Int32 || v.kind() == VariantKind::Int64;
        case 'b':
            return v.kind() == VariantKind::Bool;
        case 'p':
            return true;
    }
    return false;
}

const char* kindName(char letter) {
    switch (letter | 0x20) {
        case 'i':
            return "integer";
        case 's':
            return "text";
        case 'd':
            return "date";
        case 'b':
            return "flag";
        default:
            return "packet";
    }
}

}  // namespace

std::span<const MainShape> mainShapes() { return kMain; }

const MainShape* findMainShape(const QString& name) {
    for (const MainShape& m : kMain)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

bool checkShape(const char* method, const char* shape, const VariantList& args, QString* error) {
    const size_t n = strlen(shape);
    if (args.size() != n) {
        *error = QStringLiteral("%1: expects %2 arguments, got %3").arg(QLatin1String(method)).arg(n).arg(args.size());
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!kindFits(shape[i], args[i])) {
            *error = QStringLiteral("%1: argument %2 must be %3").arg(QLatin1String(method)).arg(i + 1).arg(QLatin1String(kindName(shape[i])));
            return false;
        }
    }
    return true;
}

}  // namespace belq::wire
