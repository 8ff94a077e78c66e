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

namespace belq::server {

namespace {

// Integers, dates, packets and flags travel by reference, texts by value.
constexpr MainMethod kMain[] = {
    {"QDataByInt", "IIPsB", 3, 4, -1, -1, false, false, Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QTwoDataByInt", "IPPsB", 3, 4, -1, -1, false, false, Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QThreeDataByInt", "IPPPsB", 4, 5, -1, -1, false, false, Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QDataByStr", "IsPsB", 3, 4, -1, -1, false, false, Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QTwoDataByStr", "sPPsB", 3, 4, -1, -1, false, false, Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QThreeDataByStr", "sPPPsB", 4, 5, -1, -1, false, false, Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QDataByIntAndStr", "IIsPsB", 4, 5, -1, -1, false, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QTwoDataByIntAndStr", "IsPPsB", 4, 5, -1, -1, false, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QThreeDataByIntAndStr", "IsPPPsB", 5, 6, -1, -1, false, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QTwoDataByTwoInt", "IIPPsB", 4, 5, -1, -1, false, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QThreeDataByTwoInt", "IIPPPsB", 5, 6, -1, -1, false, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QTwoDataByTwoStr", "ssPPsB", 4, 5, -1, -1, false, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QThreeDataByTwoStr", "ssPPPsB", 5, 6, -1, -1, false, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QTwoDataByIntAndDate", "IIDDPPsB", 6, 7, -1, -1, false, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QTwoDataByThreeIntAndStr", "IIIsPPsB", 6, 7, -1, -1, false, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"QTwoDataByTwoIntAndTwoStr", "IIssPPsB", 6, 7, -1, -1, false, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"UDeltaData", "IsPBPs", 5, 3, 4, -1, true, false, Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"UTwoDeltaData", "IIsPPBPs", 7, 5, 6, -1, true, false, Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"UTwoDeltaDataAndOutInt", "IIDsPPIBPs", 9, 7, 8, -1, true, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"UDeltaDataByIntAndStr", "IssPBPs", 6, 4, 5, -1, true, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"UtwoDeltaDataByThree", "IIssPPBPs", 8, 6, 7, -1, true, false,
     Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"UDeltaDataAudit", "IsPBPSs", 6, 3, 4, 5, true, false, Reach{.what = kNothingScoped, .how = "the command it carries declares its reach in its own row"}},
    {"GetDataBySqlStr", "ssssIIPPB", -1, 8, -1, -1, false, false,
     scopedBy(kBills | kPartners | kWarehouses | kGoods | kAccounts | kCosts,
              "free SQL: the per-call views over the scoped tables and the cost columns read as NULL (store/FreeSqlPolicy, commands/FreeSqlTables.cpp)")},
    {"ServerIfCarried", "IDBB", -1, 2, -1, -1, false, false, unscoped("whether a date lies in a closed month")},
    // Binds a session to (company, account set, user) for tests; absent unless --test-hooks.
    {"TestBindSession", "iii", -1, -1, -1, -1, false, true, unscoped("test hook: binds a session (absent unless --test-hooks)")},
    // Runs a T-SQL batch on the session's account-set database outside the free-SQL policy, as the
    // server's own statements run (tests make their fixtures with it); absent unless --test-hooks.
    {"TestExecSQL", "s", -1, -1, -1, -1, false, true, unscoped("test hook: the tests' fixtures (absent unless --test-hooks)")},
    // The scope dimensions the views of the session's last narrowed read applied, as bits (var integer:
    // bills 2, partners 4, warehouses 8, goods 16, accounts 32, costs 64; 0 when nothing narrowed it) and
    // as words (var text: "bills,partners,..."); absent unless --test-hooks.
    {"TestLastScope", "IS", -1, -1, -1, -1, false, true, unscoped("test hook: what the session's last call applied (absent unless --test-hooks)")},
};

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

const MainMethod* findMainMethod(const QString& name) {
    for (const MainMethod& m : kMain)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

const QueryMethod* findQueryMethod(const QString& name) {
    for (const QueryMethod& m : kQuery)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

int mainMethodCount() { return int(std::size(kMain)); }
const MainMethod& mainMethodAt(int i) { return kMain[i]; }
int queryMethodCount() { return int(std::size(kQuery)); }
const QueryMethod& queryMethodAt(int i) { return kQuery[i]; }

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

void restoreByValue(const char* shape, const VariantList& before, VariantList& after) {
    const size_t n = strlen(shape);
    if (after.size() != n) after.resize(n);
    for (size_t i = 0; i < n && i < before.size(); ++i)
        if (shape[i] >= 'a' && shape[i] <= 'z') after[i] = before[i];
}

bool leftAsItCame(const Variant& before, const Variant& after) {
    if (before.kind() != after.kind()) return false;
    switch (before.kind()) {
        case VariantKind::Array: {
            using List = std::shared_ptr<const VariantList>;
            const List* a = before.get_if<List>();
            const List* b = after.get_if<List>();
            return a && b && a->get() == b->get();
        }
        case VariantKind::Packet:
            return before.packet() == after.packet();
        case VariantKind::Delta:
            return before.delta() == after.delta();
        case VariantKind::Double: {
            // Bit for bit: 0.0 is not -0.0, and a NaN only its own bits.
            const double a = *before.get_if<double>(), b = *after.get_if<double>();
            return std::memcmp(&a, &b, sizeof a) == 0;
        }
        default:
            return before == after;
    }
}

wire::Message replyOf(const char* shape, const VariantList& before, VariantList& after, EncodedArgs encoded, bool marks) {
    restoreByValue(shape, before, after);
    wire::Message reply = wire::Message::reply(std::move(after));
    if (marks) {
        for (size_t i = 0; i < reply.args.size() && i < before.size(); ++i) {
            bool answered = false;
            for (const auto& e : encoded) answered = answered || e.first == i;
            if (answered) continue;
            const bool byValue = shape[i] >= 'a' && shape[i] <= 'z';
            if (byValue || leftAsItCame(before[i], reply.args[i])) reply.unchangedArgs.push_back(i);
        }
    }
    reply.encodedArgs = std::move(encoded);
    return reply;
}

}  // namespace belq::server
