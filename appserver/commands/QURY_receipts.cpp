// Commands of module QURY for the receipt and payment queries: what each operator (the employee named on
// the bill) received or paid, per money account and trade unit, and the bills behind it.
//
// All three levels read the same rows: the lines of the audited, not void receipts (payments), each line
// naming the money account it moved, over whole days of the bill date. A red reversal nets out, because
// the reversing bill carries the negated lines (and is dated the day it was made). A user without
// LOOKOTHERBILL sees only the bills he made (from the session).
//
//   summary  QTwoDataByIntAndDate(account set, user IDX, begin, end, var rows, 0 or empty, command, var ok):
//            one row per operator: OPRATEPSNIDX (0: no operator), EMPLOYEENAME, SUMMONEY.
//   detail   QTwoDataByIntAndDate(account set, operator (-1: all), begin, end, var rows, empty, ...):
//            one row per money account and trade unit: unitname, GATHERINGPAYMENTACCOUNT, SUMMONEY,
//            AccountIdx, TradeUnitIdx.
//   bills    QTwoDataByIntAndDate(account set, operator (-1: all), begin, end, var rows (in: the money
//            account IDX, -1: all), empty, ...): one row per bill and money account: IDX, BILLTYPEIDX,
//            BILLNUMBER, BillDate, GATHERINGPAYMENTACCOUNT, SUMMONEY, EMPLOYEENAME, REMARK, TradeUnit,
//            ishongchong, AccountIdx.
// Rights: the summary and the detail their own objects (view); the bill list, which the client opens
// without a check, the view right of the chain's detail or summary.
#include "BillCatalogue.h"
#include "core/Command.h"
#include "query/ReportKit.h"

namespace belq::server {

namespace {

// A chain's bill type (its tables and the header's trade unit come from the bill catalogue).
struct Chain {
    int billType;
    int summaryRight, detailRight;
    const char* money;  // the amount column as the windows name it
};

constexpr Chain kReceipts{19, 204, 205, "summoney"};
constexpr Chain kPayments{20, 206, 207, "SUMMONEY"};

// The posted lines of the chain with their header, operator, account and trade unit, and the range
// binds ?1 begin day, ?2 the day after the end; the bills are those the caller's views show.
QString lineRows(const Chain& c) {
    const bills::BillKind& k = bills::billKindOf(c.billType);
    return QStringLiteral(
               "SELECT H.IDX AS hidx, H.BILLTYPEIDX AS btype, H.BILLNUMBER AS number, H.BILLDATE AS billDate, H.REMARK AS remark, "
               "ifnull(H.ishongchong, 0) AS hc, ifnull(H.OperID, 0) AS oper, E.EMPLOYEENAME AS operName, "
               "ifnull(L.ACCOUNTIDX, 0) AS account, A.GATHERINGPAYMENTACCOUNT AS accountName, A.ACCOUNTCODE AS accountCode, "
               "ifnull(H.%3, 0) AS unit, U.UNITNAME AS unitName, U.UNITCODE AS unitCode, E.EMPLOYEENUMBER AS operCode, CAST(ifnull(L.SUMMONEY, 0) AS REAL) AS "
               "money "
               "FROM %2 L JOIN %1 H ON H.IDX = L.MAINTABLEIDX "
               "LEFT JOIN BEIM_EMPLOYEE E ON E.IDX = H.OperID LEFT JOIN BEIM_PAYMENTACCOUNT A ON A.IDX = L.ACCOUNTIDX "
               "LEFT JOIN BEIM_TRADEUNIT U ON U.IDX = H.%3 "
               "WHERE H.AUDIT <> 0 AND H.ISCANCLE = 0 AND H.BILLDATE >= ?1 AND H.BILLDATE < ?2")
        .arg(QLatin1String(k.header), QLatin1String(k.lines), QLatin1String(k.partner));
}

// The binds of lineRows from the session and the date arguments (whole days; a missing date: open).
std::vector<Variant> rangeBinds(const CommandContext& c) {
    const QDate begin = report::dayOf(c.args[2]), end = report::dayOf(c.args[3]);
    return {Variant(begin.isValid() ? report::day(begin) : QString()), Variant(end.isValid() ? report::day(end.addDays(1)) : QStringLiteral("9999-12-31"))};
}

// An integer argument; `fallback` when it is not a number.
int parsedIntArg(const Variant& v, int fallback) {
    switch (v.kind()) {
        case VariantKind::Int32:
        case VariantKind::Int64:
        case VariantKind::Double:
            return int(v.toInt64());
        case VariantKind::Text: {
            bool ok = false;
            const int i = v.toString().trimmed().toInt(&ok);
            return ok ? i : fallback;
        }
        default:
            return fallback;
    }
}

bool answer(CommandContext& c, report::Query q, const Chain& chain) {
    q.shape.rename(QStringLiteral("SUMMONEY"), QString::fromLatin1(chain.money)).retype(chain.money, FieldType::Float);
    c.encoded.emplace_back(4, report::answer(c.accountDb(), q));
    c.args[4] = Variant();
    return true;
}

bool summary(CommandContext& c, const Chain& chain) {
    report::Query q{.sql = QStringLiteral("SELECT oper AS OPRATEPSNIDX, max(operName) AS EMPLOYEENAME, round(total(money), 2) AS SUMMONEY "
                                          "FROM (%1) GROUP BY oper ORDER BY max(operCode), oper")
                               .arg(lineRows(chain)),
                    .binds = rangeBinds(c),
                    .shape = {}};
    q.shape.retype("OPRATEPSNIDX", FieldType::Integer).retype("EMPLOYEENAME", FieldType::String, 50);
    return answer(c, std::move(q), chain);
}

bool detail(CommandContext& c, const Chain& chain) {
    std::vector<Variant> binds = rangeBinds(c);
    binds.push_back(Variant(int64_t(parsedIntArg(c.args[1], -1))));
    report::Query q{.sql = QStringLiteral("SELECT max(unitName) AS unitname, max(accountName) AS GATHERINGPAYMENTACCOUNT, "
                                          "round(total(money), 2) AS SUMMONEY, account AS AccountIdx, unit AS TradeUnitIdx "
                                          "FROM (%1) WHERE (?3 = -1 OR oper = ?3) GROUP BY account, unit "
                                          "ORDER BY max(accountCode), account, max(unitCode), unit")
                               .arg(lineRows(chain)),
                    .binds = std::move(binds),
                    .shape = {}};
    q.shape.retype("unitname", FieldType::String, 100).retype("GATHERINGPAYMENTACCOUNT", FieldType::String, 40);
    q.shape.retype({"AccountIdx", "TradeUnitIdx"}, FieldType::Integer);
    return answer(c, std::move(q), chain);
}

bool bills(CommandContext& c, const Chain& chain) {
    sqlite3* db = c.accountDb();
    if (!userHasRight(db, c.who.userIdx, chain.detailRight, 1) && !userHasRight(db, c.who.userIdx, chain.summaryRight, 1))
        return c.fail(QStringLiteral("您没有执行该操作的权限！"));
    std::vector<Variant> binds = rangeBinds(c);
    binds.push_back(Variant(int64_t(parsedIntArg(c.args[1], -1))));
    binds.push_back(Variant(int64_t(parsedIntArg(c.args[4], -1))));
    report::Query q{.sql = QStringLiteral("SELECT hidx AS IDX, max(btype) AS BILLTYPEIDX, max(number) AS BILLNUMBER, max(billDate) AS BillDate, "
                                          "max(accountName) AS GATHERINGPAYMENTACCOUNT, round(total(money), 2) AS SUMMONEY, "
                                          "max(operName) AS EMPLOYEENAME, max(remark) AS REMARK, max(unitName) AS TradeUnit, max(hc) AS ishongchong, "
                                          "account AS AccountIdx "
                                          "FROM (%1) WHERE (?3 = -1 OR oper = ?3) AND (?4 = -1 OR account = ?4) GROUP BY hidx, account "
                                          "ORDER BY substr(BillDate, 1, 10), BILLNUMBER, AccountIdx")
                               .arg(lineRows(chain)),
                    .binds = std::move(binds),
                    .shape = {}};
    q.shape.retype({"IDX", "BILLTYPEIDX", "ishongchong", "AccountIdx"}, FieldType::Integer)
        .retype("BILLNUMBER", FieldType::String, 100)
        .retype("BillDate", FieldType::DateTime)
        .retype("GATHERINGPAYMENTACCOUNT", FieldType::String, 40)
        .retype("EMPLOYEENAME", FieldType::String, 50)
        .retype("REMARK", FieldType::String, 300)
        .retype("TradeUnit", FieldType::String, 100);
    return answer(c, std::move(q), chain);
}

bool receiptSummary(CommandContext& c) { return summary(c, kReceipts); }
bool receiptDetail(CommandContext& c) { return detail(c, kReceipts); }
bool receiptBills(CommandContext& c) { return bills(c, kReceipts); }
bool paymentSummary(CommandContext& c) { return summary(c, kPayments); }
bool paymentDetail(CommandContext& c) { return detail(c, kPayments); }
bool paymentBills(CommandContext& c) { return bills(c, kPayments); }

constexpr Reach kReceiptReport =
    scopedBy(kBills | kPartners | kAccounts | kCosts, "the report's statements over money bills (no warehouse or goods), through the caller's views");

constexpr CommandDef kQURYReceiptsCommands[] = {
    {"QQURYGetShouKuanMtb", "QTwoDataByIntAndDate", Access::Read, 204, 1, &receiptSummary, Scope::Account, kReceiptReport},
    {"QQURYGetShouKuanSub", "QTwoDataByIntAndDate", Access::Read, 205, 1, &receiptDetail, Scope::Account, kReceiptReport},
    {"QQURYGetShouKuanSubBill", "QTwoDataByIntAndDate", Access::Read, 0, 0, &receiptBills, Scope::Account, kReceiptReport},
    {"QQURYGetFuKuanMtb", "QTwoDataByIntAndDate", Access::Read, 206, 1, &paymentSummary, Scope::Account, kReceiptReport},
    {"QQURYGetFuKuanSub", "QTwoDataByIntAndDate", Access::Read, 207, 1, &paymentDetail, Scope::Account, kReceiptReport},
    {"QQURYGetFuKuanSubBill", "QTwoDataByIntAndDate", Access::Read, 0, 0, &paymentBills, Scope::Account, kReceiptReport},
};

}  // namespace

void registerQURYReceipts(CommandRegistry& r) { r.add(kQURYReceiptsCommands); }

}  // namespace belq::server
