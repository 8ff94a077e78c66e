/*
 * Builds the two method tables the server dispatches by, and the helpers that turn a call's
 * arguments into its reply. The main table is made once from the shared wire shapes, in their
 * order: a shape that carries a command gets kCarried, and a kOwnReach row of the same name
 * replaces that. The query table is a fixed array searched by name without regard to case.
 * restoreByValue, leftAsItCame and replyOf together decide what the reply carries: by-value
 * arguments come back as they came, by-reference ones as the method left them, and with marks each
 * argument the caller already holds goes as the unchanged mark.
 */
#include "Methods.h"

#include "commands/BSCE_bom.h"
#include "query/BillGood.h"
#include "query/GoodsQuery.h"
#include "query/QueryMethods.h"
#include "query/ReportMethods.h"
#include "query/ReportRunner.h"
#include "query/ServiceMethods.h"
#include "query/StockQuery.h"
#include "query/TradeList.h"

#include <cstring>
#include <memory>
#include <vector>

namespace belq::server {

namespace {

// A method that carries a command name reaches what its command's row declares.
constexpr Reach kCarried{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"};

// The main methods that carry no command declare their own reach.
struct OwnReach {
    const char* name;
    Reach reach;
};
// Matched by exact, case-sensitive name (qstrcmp) against the shape names, unlike findQueryMethod,
// which ignores case.
constexpr OwnReach kOwnReach[] = {
    {"GetDataBySqlStr",
     scopedBy(kBills | kPartners | kWarehouses | kGoods | kAccounts | kCosts,
              "free SQL: the per-call views over the scoped tables and the cost columns read as NULL (store/FreeSqlPolicy, commands/FreeSqlTables.cpp)")},
    {"ServerIfCarried", unscoped("whether a date lies in a closed month")},
    {"TestBindSession", unscoped("test hook: binds a session (absent unless --test-hooks)")},
    {"TestExecSQL", unscoped("test hook: the tests' fixtures (absent unless --test-hooks)")},
    {"TestReadSQL", unscoped("test hook: a read row's handler that writes, refused (absent unless --test-hooks)")},
    {"TestLastScope", unscoped("test hook: what the session's last call applied (absent unless --test-hooks)")},
    {"TestHoldTrim", unscoped("test hook: holds the next trim of the allocator's memory until a connection is accepted (absent unless --test-hooks)")},
    {"TestMemoryPeaks", unscoped("test hook: the server's SQLite and answer memory and their high-water marks (absent unless --test-hooks)")},
};

// The main object's methods: the shared shapes, each with its reach (a method with neither a command
// nor a row above has none, which the scope walk refuses).
const std::vector<MainMethod>& mainMethods() {
    // Built on the first call only; a function-local static is initialised once even when several
    // connection threads reach it together.
    static const std::vector<MainMethod> methods = [] {
        std::vector<MainMethod> v;
        // The vector keeps the order of wire::mainShapes(), which findMainMethod relies on to turn
        // a shape pointer into an index.
        for (const wire::MainShape& s : wire::mainShapes()) {
            MainMethod m{s};
            if (s.commandArg >= 0) m.reach = kCarried;
            // This loop runs after the carried reach is set, so an own row wins even for a shape
            // that also carries a command.
            for (const OwnReach& own : kOwnReach)
                if (qstrcmp(own.name, s.name) == 0) m.reach = own.reach;
            v.push_back(m);
        }
        return v;
    }();
    return methods;
}

// Fields a row leaves out keep the defaults of QueryMethod: the account set, read access, no
// route, errorArg -1 and no end hook. For example, ExecSQL's "sSPB" has four arguments, and
// errorArg 2 names its by-reference packet.
constexpr QueryMethod kQuery[] = {
    {.name = "ExecSQL",
     .shape = "sSPB",
     .handler = &queryExecSql,
     .access = Access::Write,
     .route = &routeExecSql,
     .errorArg = 2,
     .end = &endExecSql,
     .reach =
         scopedBy(kBills | kPartners | kWarehouses | kGoods | kAccounts | kCosts,
                  "free SQL: the per-call views over the scoped tables and the cost columns read as NULL (store/FreeSqlPolicy, commands/FreeSqlTables.cpp)")},
    {.name = "QuerySQL",
     .shape = "SSPB",
     .handler = &queryQuerySql,
     .route = &routeQuerySql,
     .errorArg = 2,
     .reach =
         scopedBy(kBills | kPartners | kWarehouses | kGoods | kAccounts | kCosts,
                  "free SQL: the per-call views over the scoped tables and the cost columns read as NULL (store/FreeSqlPolicy, commands/FreeSqlTables.cpp)")},
    {.name = "GetBOMGood",
     .shape = "ISIIIIPPB",
     .handler = &queryGetBOMGood,
     .reach = scopedBy(kGoods | kWarehouses, "the components of one goods' bill of materials and their stock in the granted warehouses (GoodsQuery)")},
    {.name = "GetGridData", .shape = "ISIIIIPB", .handler = &queryGetGridData, .reach = unscoped("grid layouts")},
    {.name = "GetBillGood",
     .shape = "ISIIIIDDPPB",
     .handler = &queryGetBillGood,
     .reach = Reach{.what = kBills | kPartners | kWarehouses | kGoods | kAccounts | kCosts,
                    .how = "the bills a new bill may quote, read through the caller's views",
                    .fullTables = "the open quantity of a source line counts every audited bill that quoted it, whoever made it"}},
    {.name = "QueryStorageGroup",
     .shape = "ISIDDIIIPB",
     .handler = &queryStorageGroup,
     .reach = {.what = kBills | kPartners | kGoods | kWarehouses | kCosts,
               .how = "stock of the granted goods in the granted warehouses and its movements: a bill's number only where the caller's views "
                      "show the bill, cost columns only with LOOKPRICE (StockQuery)",
               .fullTables = "the stock of a goods in a warehouse is a fact of both: every movement of the granted goods in the granted "
                             "warehouses counts, whoever made its bill (day, type, quantities; amounts only with LOOKPRICE)"}},
    {.name = "QuerySelectGood",
     .shape = "ISIbIISPPBIPIb",
     .handler = &querySelectGood,
     .reach = scopedBy(kGoods | kWarehouses | kCosts, "the goods picker: granted goods, cost columns only with LOOKPRICE (GoodsQuery)")},
    {.name = "GetBillRelation",
     .shape = "ISIIIIPB",
     .handler = &queryGetBillRelation,
     .reach = scopedBy(kBills | kPartners | kWarehouses | kGoods | kAccounts,
                       "the bills a bill quotes or is quoted by, in the caller's scope: numbers and dates (BillGood)")},
    {.name = "QueryTradeList",
     .shape = "ISIbSSSPB",
     .handler = &queryTradeList,
     .reach = {.what = kPartners,
               .how = "the partners the caller's views show, with their balances (TradeList)",
               .fullTables = "a partner's balance is a fact of the partner (settlement is by partner): its whole ledger, of the partners the "
                             "caller's views show"}},
    {.name = "QueryReport", .shape = "ISIbbIPB", .handler = &queryQueryReport, .reach = wholeBills()},
    {.name = "GetUserGroup", .shape = "SPPB", .handler = &queryGetUserGroup, .route = &routeGetUserGroup, .errorArg = 1, .reach = unscoped("user groups")},
    {.name = "GetDepartOper", .shape = "SPPB", .handler = &queryGetDepartOper, .reach = unscoped("departments and their employees")},
    {.name = "GetRealStorNum",
     .shape = "SIIPB",
     .handler = &queryGetRealStorNum,
     .reach = scopedBy(kGoods | kWarehouses, "stock quantities of one goods (StockQuery)")},
    {.name = "GetAccount",
     .shape = "IIPB",
     .handler = &queryGetAccount,
     .on = TxOn::System,
     .reach = unscoped("the account sets of the company (system database)")},
    {.name = "CheckSortHaveSub",
     .shape = "ISIIIB",
     .handler = &queryCheckSortHaveSub,
     .reach = Reach{.what = kNothingScoped,
                    .how = "whether a category holds goods, partners or categories: no row's contents",
                    .fullTables = "a category that holds an ungranted goods or partner is not empty either"}},
    {.name = "GetLimitPrice",
     .shape = "ISIPPB",
     .handler = &queryGetLimitPrice,
     .reach = scopedBy(kGoods | kPartners, "price limits of a goods for a partner")},
    {.name = "UpdateGridData", .shape = "ISIIIIPB", .handler = &queryUpdateGridData, .access = Access::Write, .errorArg = 6, .reach = unscoped("grid layouts")},
    {.name = "SaveReport", .shape = "SpB", .handler = &querySaveReport, .access = Access::Write, .reach = unscoped("print layouts")},
};

}  // namespace

const MainMethod* findMainMethod(const QString& name) {
    const wire::MainShape* shape = wire::findMainShape(name);
    // The offset of the shape within mainShapes() is the index of its MainMethod; for example, a
    // shape at data()+3 yields &mainMethods()[3].
    return shape ? &mainMethods()[size_t(shape - wire::mainShapes().data())] : nullptr;
}

const QueryMethod* findQueryMethod(const QString& name) {
    // A linear scan that returns the first row whose name matches without regard to case.
    for (const QueryMethod& m : kQuery)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

int mainMethodCount() { return int(mainMethods().size()); }
// Neither accessor checks its index: i must lie in [0, count).
const MainMethod& mainMethodAt(int i) { return mainMethods()[size_t(i)]; }
int queryMethodCount() { return int(std::size(kQuery)); }
const QueryMethod& queryMethodAt(int i) { return kQuery[i]; }

void restoreByValue(const char* shape, const VariantList& before, VariantList& after) {
    // The shape's length is the argument count, one letter per argument.
    const size_t n = strlen(shape);
    // Pads with default values or drops extras, so the reply carries exactly one value per shape
    // letter.
    if (after.size() != n) after.resize(n);
    // Also bounded by before.size(), so a by-value slot the call did not send keeps the value the
    // resize gave it. With "sSPB", only index 0 is put back.
    for (size_t i = 0; i < n && i < before.size(); ++i)
        if (!wire::byReference(shape[i])) after[i] = before[i];
}

bool leftAsItCame(const Variant& before, const Variant& after) {
    // Values of different kinds never count as left unchanged, even when they would convert to
    // equal values.
    if (before.kind() != after.kind()) return false;
    switch (before.kind()) {
        case VariantKind::Array: {
            using List = std::shared_ptr<const VariantList>;
            const List* a = before.get_if<List>();
            const List* b = after.get_if<List>();
            // This compares the addresses of the shared lists, not their contents: an equal list
            // built anew counts as changed.
            return a && b && a->get() == b->get();
        }
        case VariantKind::Packet:
            return before.packet() == after.packet();
        case VariantKind::Delta:
            return before.delta() == after.delta();
        case VariantKind::Double: {
            // Bit for bit: 0.0 is not -0.0, and a NaN only its own bits.
            const double a = *before.get_if<double>(), b = *after.get_if<double>();
            // operator== would call 0.0 and -0.0 equal and a NaN unequal to itself; comparing the
            // bytes keeps the client's exact value only when nothing changed it.
            return std::memcmp(&a, &b, sizeof a) == 0;
        }
        default:
            return before == after;
    }
}

wire::Message replyOf(const char* shape, const VariantList& before, VariantList& after, EncodedArgs encoded, bool marks) {
    // This must run before after is moved into the reply, because the reply takes over after's
    // storage.
    restoreByValue(shape, before, after);
    wire::Message reply = wire::Message::reply(std::move(after));
    if (marks) {
        // The marks loop is bounded by before.size() as well, since leftAsItCame needs the value
        // as it came.
        for (size_t i = 0; i < reply.args.size() && i < before.size(); ++i) {
            bool answered = false;
            // An argument sent encoded is never marked, because its encoded form replaces it. The
            // encoded list is scanned once per argument.
            for (const auto& e : encoded) answered = answered || e.first == i;
            if (answered) continue;
            const bool byValue = !wire::byReference(shape[i]);
            // For example, for "SSPB" where the method left argument 1 as it came but set the flag
            // at 3 from true to false, index 1 is marked and index 3 is sent.
            if (byValue || leftAsItCame(before[i], reply.args[i])) reply.unchangedArgs.push_back(i);
        }
    }
    // Moved only after the loop, which reads encoded.
    reply.encodedArgs = std::move(encoded);
    return reply;
}

}  // namespace belq::server
