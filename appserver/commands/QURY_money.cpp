// Commands of module QURY for the money reports: expenses and other income per item and per line, the
// ledger of the money accounts, the fund query and the business status.
//
// Every command comes through QTwoDataByIntAndDate(account set, second integer, begin, end, var first
// packet (in: the key; out: the rows), var second packet, command, var flag). Ranges are whole days,
// begin and end included; a date before 1900 (the client's empty date) leaves that side open.
//
// Which lines count:
//   expense lines   the lines of the expense bills (17) and of the fund decreases (52);
//   income lines    the lines of the other-income bills (18) and of the fund increases (51);
// both from bills that are audited and not void. A red reversal's lines carry negated amounts, so sums
// net a reversed bill out. A user who may not look at other users' bills sees only the lines of the
// bills he made, in the totals too: the bills are read through his views (store/ScopeViews.h).
//
// Money accounts: the balance of an account at the end of a day is accountBalancesBefore(day + 1); the
// account summary and the fund query answer that balance at the end of the range, and the ledger starts
// from the balance at the start of the range, so that its last row equals the summary's amount. Account
// figures are the account's whole, whoever made the bills: a balance is a fact of the account, read from
// its whole ledger (main.AccountLog, main.AccountMonth: the rows' `fullTables`) for the accounts the
// caller's views show. A ledger row of a bill the caller may not open (another user's without
// LOOKOTHERBILL, or one naming a partner not granted to him) shows its day, type, number and amounts;
// its salesman and items come through his views, which give nothing of it.
//
// Business status: the headings, in this order (TYPEIDX, CODENAME, ITEMNAME):
//   1 "01" 销售收入  sales: the amounts of the sales lines less those of the sales returns (after discount)
//   2 "02" 销售成本  cost of sales: the cost stored on those lines at audit
//   3 "03" 销售毛利  gross profit: 1 - 2
//   4 "04" 费用支出  expenses: the expense lines, then one row per expense item
//   5 "05" 其他收入  other income: the income lines, then one row per income item
//   6 "06" 净利润    net: 3 - 4 + 5
// Headings 3 and 6 are computed (SORTIDX 0: no item window). The others open the item window with
// (TYPEIDX, SORTIDX, ITEMIDX): a heading row carries SORTIDX -1 and ITEMIDX -1 (all), an item row its
// item's category and IDX. Without the cost right the cost, gross profit and net figures are empty.
#include "core/Command.h"
#include "posting/BillTypes.h"
#include "posting/UserScope.h"
#include "query/ReportKit.h"
#include "store/Packet.h"

#include "Rounding.h"

namespace belq::server {

namespace {

using posting::BillType;

// The days of the range as the SQL bounds: BillDate >= from AND BillDate < until.
struct Range {
    QString from, until;
};

QDate givenDay(const Variant& v) {
    const QDate d = report::dayOf(v);
    return d.isValid() && d.year() >= 1900 ? d : QDate();
}

Range rangeOf(const CommandContext& c) {
    const QDate b = givenDay(c.args[2]), e = givenDay(c.args[3]);
    return {b.isValid() ? report::day(b) : QString(), e.isValid() ? report::day(e.addDays(1)) : QStringLiteral("9999-12-31")};
}

// The day after the range, for balances at its end (open end: every ledger row).
QDate endOf(const CommandContext& c) {
    const QDate e = givenDay(c.args[3]);
    return e.isValid() ? e.addDays(1) : QDate(9999, 12, 31);
}

// An integer carried in a packet argument; `fallback` when none.
int intArg(const Variant& v, int fallback) { return v.isNull() || v.packet() ? fallback : int(v.toInt64()); }

void roundColumn(DataPacket& p, const char* name) {
    report::retype(p, name, FieldType::Float);
    const int i = p.fieldIndex(QString::fromLatin1(name));
    if (i < 0) return;
    for (VariantList& r : p.rows)
        if (!r[size_t(i)].isNull()) r[size_t(i)] = Variant(roundMoney(r[size_t(i)].toDouble()));
}

QString caption(int type) {
    if (type < 0) return QStringLiteral("期初余额");
    const BillType* t = posting::billType(type);
    return t ? QString::fromUtf8(t->caption) : QString();
}

// The audited, not void lines of money bills of `types`: btype, hidx, BillNumber, BillDate, oper,
// dept, unitIdx, hremark, hc, maker, lidx, item, amount, lremark.
QString moneyLineSource(std::initializer_list<int> types) {
    QStringList parts;
    for (int type : types) {
        const BillType* t = posting::moneyBillType(type);
        parts << QStringLiteral(
                     "SELECT %1 AS btype, H.IDX AS hidx, H.BILLNUMBER AS BillNumber, H.BILLDATE AS BillDate, H.OperID AS oper, "
                     "H.DepartID AS dept, H.TRADEUNITIDX AS unitIdx, H.REMARK AS hremark, ifnull(H.ishongchong, 0) AS hc, "
                     "H.BillManID AS maker, L.IDX AS lidx, L.ITEMIDX AS item, ifnull(L.SUMMONEY, 0) AS amount, L.REMARK AS lremark "
                     "FROM %2 H JOIN %3 L ON L.MAINTABLEIDX = H.IDX WHERE H.AUDIT <> 0 AND H.ISCANCLE = 0%4")
                     .arg(type)
                     .arg(QLatin1String(t->header), QLatin1String(t->lines), t->shared ? QStringLiteral(" AND H.BILLTYPEIDX = %1").arg(type) : QString());
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

// The bill type's name as an SQL expression over `column`.
QString typeNameSql(const char* column, std::initializer_list<int> types) {
    QString s = QStringLiteral("CASE %1").arg(QLatin1String(column));
    for (int t : types) s += QStringLiteral(" WHEN %1 THEN '%2'").arg(t).arg(caption(t));
    return s + QStringLiteral(" ELSE '' END");
}

// The filter every line report shares: ?1 from, ?2 until, ?3 item (-1: all). The bills are those the
// caller's views show.
const char* kLineWhere = "S.BillDate >= ?1 AND S.BillDate < ?2 AND (?3 < 0 OR S.item = ?3)";

std::vector<Variant> lineBinds(const CommandContext& c, int item) {
    const Range r = rangeOf(c);
    return {Variant(r.from), Variant(r.until), Variant(int64_t(item))};
}

constexpr std::initializer_list<int> kExpenseTypes = {17, 52};
constexpr std::initializer_list<int> kIncomeTypes = {18, 51};

// Summary: one total per item (ITEMNAME, IDX, SUMMONEY), in item code order.
template <bool Expense>
bool getItemSummary(CommandContext& c) {
    const auto types = Expense ? kExpenseTypes : kIncomeTypes;
    DataPacket p = report::runSql(c.accountDb(),
                                  QStringLiteral("SELECT ifnull(I.ITEMNAME, '') AS ITEMNAME, S.item AS IDX, total(S.amount) AS SUMMONEY FROM (%1) S "
                                                 "LEFT JOIN BEIM_ACCOUNTITEM I ON I.IDX = S.item WHERE %2 GROUP BY S.item ORDER BY I.ITEMCODE, S.item")
                                      .arg(moneyLineSource(types), QLatin1String(kLineWhere)),
                                  lineBinds(c, -1));
    report::retype(p, "ITEMNAME", FieldType::WideString, 100);
    report::retype(p, "IDX", FieldType::Integer);
    roundColumn(p, "SUMMONEY");
    c.args[4] = Variant(std::move(p));
    return true;
}

// Detail: one row per line of one item (the first packet; -1 all items), in date and number order.
template <bool Expense>
bool getItemDetail(CommandContext& c) {
    const auto types = Expense ? kExpenseTypes : kIncomeTypes;
    const int item = intArg(c.args[4], -1);
    const QString extra = Expense ? QStringLiteral("S.unitIdx AS TRADEUNITIDX, ") : QStringLiteral("%1 AS BILLOFDOCUTYPE, ").arg(typeNameSql("S.btype", types));
    DataPacket p = report::runSql(
        c.accountDb(),
        QStringLiteral("SELECT ifnull(I.ITEMNAME, '') AS ITEMNAME, S.lidx AS IDX, S.btype AS BILLTYPEIDX, S.BillNumber AS BILLNUMBER, S.BillDate AS BILLDATE, "
                       "S.item AS INOUTITEMIDX, S.oper AS OPRATORIDX, ifnull(E.EMPLOYEENAME, '') AS EMPLOYEENAME, S.amount AS SUMMONEY, "
                       "S.hidx AS MAINTABLEIDX, ifnull(U.UNITNAME, '') AS UNITNAME, %1ifnull(D.DepartmentName, '') AS DepartmentName, "
                       "ifnull(TS.SortCode, '') AS TradeSortCode, ifnull(S.lremark, '') AS REMARK, ifnull(S.hremark, '') AS ZHUREMARK, "
                       "ifnull(C.SORTNAME, '') AS SORTNAME, S.hc AS ishongchong FROM (%2) S "
                       "LEFT JOIN BEIM_ACCOUNTITEM I ON I.IDX = S.item LEFT JOIN BEIM_ACCOUNTNSORT C ON C.IDX = I.SORTIDX "
                       "LEFT JOIN BEIM_EMPLOYEE E ON E.IDX = S.oper LEFT JOIN BEIM_DEPARTMENT D ON D.IDX = S.dept "
                       "LEFT JOIN BEIM_TRADEUNIT U ON U.IDX = S.unitIdx LEFT JOIN BEIM_TRADEUNITSORT TS ON TS.IDX = U.SORTIDX "
                       "WHERE %3 ORDER BY S.BillDate, S.BillNumber, S.lidx")
            .arg(extra, moneyLineSource(types), QLatin1String(kLineWhere)),
        lineBinds(c, item));
    report::retype(p, {"ITEMNAME", "BILLNUMBER"}, FieldType::WideString, 100);
    report::retype(p, {"REMARK", "ZHUREMARK"}, FieldType::WideString, 300);
    report::retype(p, {"EMPLOYEENAME", "UNITNAME", "DepartmentName", "TradeSortCode", "SORTNAME", "BILLOFDOCUTYPE"}, FieldType::WideString, 100);
    report::retype(p, {"IDX", "BILLTYPEIDX", "INOUTITEMIDX", "OPRATORIDX", "MAINTABLEIDX", "TRADEUNITIDX", "ishongchong"}, FieldType::Integer);
    report::retype(p, "BILLDATE", FieldType::DateTime);
    roundColumn(p, "SUMMONEY");
    c.args[4] = Variant(std::move(p));
    return true;
}

// The accounts with their balance at the end of the range (ACCOUNTID, GATHERINGPAYMENTACCOUNT,
// SUMMONEY); `ids` names the key columns.
DataPacket accountBalances(CommandContext& c, const char* idField, const char* nameField, bool withIdx) {
    sqlite3* db = c.accountDb();
    const QHash<int, double> balances = report::accountBalancesBefore(db, endOf(c));
    DataPacket p;
    if (withIdx) p.fields.push_back({QStringLiteral("IDX"), FieldType::Integer, 0});
    p.fields.push_back({QString::fromLatin1(idField), FieldType::Integer, 0});
    p.fields.push_back({QString::fromLatin1(nameField), FieldType::WideString, 40});
    p.fields.push_back({QStringLiteral("SUMMONEY"), FieldType::Float, 0});
    // The money accounts the caller's views show.
    Stmt st(db, QStringLiteral("SELECT IDX, GATHERINGPAYMENTACCOUNT FROM BEIM_PAYMENTACCOUNT ORDER BY ACCOUNTCODE, IDX"));
    while (st.step()) {
        const int id = int(st.int64(0));
        VariantList row;
        if (withIdx) row.push_back(Variant(int32_t(id)));
        row.push_back(Variant(int32_t(id)));
        row.push_back(Variant(st.text(1)));
        row.push_back(Variant(roundMoney(balances.value(id))));
        p.rows.push_back(std::move(row));
    }
    return p;
}

// QQURYGetMoneyAccMtb: every money account granted to the user with its balance at the end of the range.
bool getMoneyAccMtb(CommandContext& c) {
    c.args[4] = Variant(accountBalances(c, "ACCOUNTID", "GATHERINGPAYMENTACCOUNT", false));
    return true;
}

// QQURYGetBankRollMid: the same balances as the fund query reads them (IDX, ACCOUNTIDX, ACCOUNTNAME,
// SUMMONEY), of the granted accounts.
bool getBankRollMid(CommandContext& c) {
    c.args[4] = Variant(accountBalances(c, "ACCOUNTIDX", "ACCOUNTNAME", true));
    return true;
}

// The money bills' headers as one source (t, IDX, OperID) and the item names of their lines (t,
// MAINTABLEIDX, names), both built from the bill-type table.
QString moneyHeaders() {
    QStringList parts;
    for (const BillType& t : posting::allBillTypes()) {
        if (!t.cash) continue;
        parts << QStringLiteral("SELECT %1 AS t, IDX, OperID FROM %2%3")
                     .arg(t.type)
                     .arg(QLatin1String(t.header), t.shared ? QStringLiteral(" WHERE BILLTYPEIDX = %1").arg(t.type) : QString());
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

QString moneyLineItems() {
    QStringList parts;
    for (const BillType& t : posting::allBillTypes()) {
        if (!t.cash || !t.lines) continue;
        parts << QStringLiteral(
                     "SELECT %1 AS t, L.MAINTABLEIDX AS hidx, group_concat(DISTINCT I.ITEMNAME) AS names FROM %2 L "
                     "JOIN BEIM_ACCOUNTITEM I ON I.IDX = L.ITEMIDX GROUP BY L.MAINTABLEIDX")
                     .arg(t.type)
                     .arg(QLatin1String(t.lines));
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

// QQURYGetMoneyAccSub: the ledger of one account (the first packet; -1 all accounts together): a first
// row with the balance at the start of the range, then every movement of the range in date order with
// what it added, what it took and the balance after it (LEFTMONEY).
bool getMoneyAccSub(CommandContext& c) {
    sqlite3* db = c.accountDb();
    const int account = intArg(c.args[4], -1);
    const Range r = rangeOf(c);
    const QDate begin = givenDay(c.args[2]);
    // The accounts the caller's views show: the one asked for, or all of them.
    QSet<int> accounts;
    {
        Stmt st(db, QStringLiteral("SELECT IDX FROM BEIM_PAYMENTACCOUNT WHERE ?1 <= 0 OR IDX = ?1"));
        st.bind(1, int64_t(account));
        while (st.step()) accounts.insert(int(st.int64(0)));
    }
    double balance = 0;
    if (begin.isValid()) {
        const QHash<int, double> before = report::accountBalancesBefore(db, begin, account > 0 ? account : 0);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (accounts.contains(it.key())) balance += it.value();
    }
    const bool narrowed = narrowedReads(db);
    DataPacket p = report::runSql(
        db,
        QStringLiteral("SELECT A.BillNo AS BILLNUMBER, A.BillDate AS BILLDATE, A.BillType AS BILLOFDOCUTYPE, ifnull(E.EMPLOYEENAME, '') AS EMPLOYEENAME, "
                       "ifnull(N.names, '') AS ITEMNAME, A.InMoney - A.OutMoney AS SUMMONEY, A.BillID AS MAINTABLEIDX, A.InMoney AS ADDMONEY, "
                       "A.OutMoney AS DECMONEY, 0.0 AS LEFTMONEY, A.BillType AS BILLTYPEIDX FROM main.AccountLog A "
                       "LEFT JOIN (%1) H ON H.t = A.BillType AND H.IDX = A.BillID LEFT JOIN BEIM_EMPLOYEE E ON E.IDX = H.OperID "
                       "LEFT JOIN (%2) N ON N.t = A.BillType AND N.hidx = A.BillID "
                       "WHERE A.BillDate >= ?1 AND A.BillDate < ?2 AND (?3 <= 0 OR A.AccountID = ?3)%3 ORDER BY A.BillDate, A.IDX")
            .arg(moneyHeaders(), moneyLineItems(), narrowed ? QStringLiteral(" AND A.AccountID IN (SELECT IDX FROM BEIM_PAYMENTACCOUNT)") : QString()),
        {Variant(r.from), Variant(r.until), Variant(int64_t(account))});
    report::retype(p, {"BILLNUMBER", "ITEMNAME", "EMPLOYEENAME"}, FieldType::WideString, 100);
    report::retype(p, "BILLDATE", FieldType::DateTime);
    report::retype(p, {"MAINTABLEIDX", "BILLTYPEIDX"}, FieldType::Integer);
    for (const char* f : {"SUMMONEY", "ADDMONEY", "DECMONEY", "LEFTMONEY"}) roundColumn(p, f);
    const int fType = p.fieldIndex(QStringLiteral("BILLOFDOCUTYPE")), fSum = p.fieldIndex(QStringLiteral("SUMMONEY")),
              fLeft = p.fieldIndex(QStringLiteral("LEFTMONEY"));
    p.fields[size_t(fType)] = {QStringLiteral("BILLOFDOCUTYPE"), FieldType::WideString, 50, false};
    // The opening row, then the running balance.
    VariantList first(p.fields.size());
    for (size_t i = 0; i < p.fields.size(); ++i) {
        switch (p.fields[i].type) {
            case FieldType::Float:
                first[i] = Variant(0.0);
                break;
            case FieldType::Integer:
                first[i] = Variant(int32_t(0));
                break;
            case FieldType::DateTime:
                first[i] = begin.isValid() ? Variant(DateTimeValue::fromQDateTime(QDateTime(begin, QTime(0, 0)))) : Variant();
                break;
            default:
                first[i] = Variant(QString());
        }
    }
    first[size_t(fType)] = Variant(QStringLiteral("期初余额"));
    first[size_t(fLeft)] = Variant(roundMoney(balance));
    for (VariantList& row : p.rows) {
        row[size_t(fType)] = Variant(caption(int(row[size_t(fType)].toInt64())));
        balance = roundMoney(balance + row[size_t(fSum)].toDouble());
        row[size_t(fLeft)] = Variant(balance);
    }
    p.rows.insert(p.rows.begin(), std::move(first));
    c.args[4] = Variant(std::move(p));
    return true;
}

// ---- Business status

enum Heading { Sales = 1, Cost = 2, Gross = 3, Expenses = 4, Income = 5, Net = 6 };

// The sales and sales-return bills of the range (every line of a bill the caller's views show), each
// with the amount it books (its ledger row's) and its lines' costs: btype, hidx, BillNumber, BillDate, oper,
// amount, cost.
DataPacket salesPerBill(CommandContext& c) {
    const Range r = rangeOf(c);
    return report::runSql(
        c.accountDb(),
        QStringLiteral("SELECT btype, hidx, BillNumber, BillDate, oper, belq_money(total(billShare), max(favour)) AS amount, total(cost) AS cost FROM (%1) "
                       "WHERE BillDate >= ?1 AND BillDate < ?2 GROUP BY btype, hidx ORDER BY BillDate, BillNumber")
            .arg(report::profitLineSource(true)),
        {Variant(r.from), Variant(r.until)});
}

double columnTotal(const DataPacket& p, const char* name) {
    const int i = p.fieldIndex(QString::fromLatin1(name));
    double s = 0;
    for (const VariantList& r : p.rows) s += r[size_t(i)].toDouble();
    return roundMoney(s);
}

// The per-item totals of the expense or income lines: code, name, category, item, amount.
DataPacket itemTotals(CommandContext& c, bool expense) {
    return report::runSql(c.accountDb(),
                          QStringLiteral("SELECT ifnull(I.ITEMCODE, '') AS code, ifnull(I.ITEMNAME, '') AS name, ifnull(I.SORTIDX, 0) AS sort, S.item AS item, "
                                         "total(S.amount) AS amount FROM (%1) S LEFT JOIN BEIM_ACCOUNTITEM I ON I.IDX = S.item WHERE %2 "
                                         "GROUP BY S.item ORDER BY I.ITEMCODE, S.item")
                              .arg(moneyLineSource(expense ? kExpenseTypes : kIncomeTypes), QLatin1String(kLineWhere)),
                          lineBinds(c, -1));
}

// QQURYGetFareStatusMtb: the headings above with their amounts (CODENAME, ITEMNAME, SUMMONEY, SORTIDX,
// ITEMIDX, TYPEIDX).
bool getFareStatusMtb(CommandContext& c) {
    const bool costs = report::costsVisible(c.accountDb(), c.who);
    const DataPacket sales = salesPerBill(c);
    const DataPacket expense = itemTotals(c, true), income = itemTotals(c, false);
    const double s = columnTotal(sales, "amount"), k = columnTotal(sales, "cost"), e = columnTotal(expense, "amount"), i = columnTotal(income, "amount");
    DataPacket p;
    p.fields = {{QStringLiteral("CODENAME"), FieldType::WideString, 50}, {QStringLiteral("ITEMNAME"), FieldType::WideString, 100},
                {QStringLiteral("SUMMONEY"), FieldType::Float, 0},       {QStringLiteral("SORTIDX"), FieldType::Integer, 0},
                {QStringLiteral("ITEMIDX"), FieldType::Integer, 0},      {QStringLiteral("TYPEIDX"), FieldType::Integer, 0}};
    const auto add = [&](const QString& code, const QString& name, const Variant& amount, int sort, int item, int type) {
        p.rows.push_back({Variant(code), Variant(name), amount, Variant(int32_t(sort)), Variant(int32_t(item)), Variant(int32_t(type))});
    };
    const auto money = [&](double v, bool visible) { return visible ? Variant(roundMoney(v)) : Variant(); };
    add(QStringLiteral("01"), QStringLiteral("销售收入"), money(s, true), -1, -1, Sales);
    add(QStringLiteral("02"), QStringLiteral("销售成本"), money(k, costs), -1, -1, Cost);
    add(QStringLiteral("03"), QStringLiteral("销售毛利"), money(s - k, costs), 0, 0, Gross);
    const auto items = [&](const DataPacket& t, int type) {
        for (const VariantList& r : t.rows)
            add(r[0].toString(), r[1].toString(), Variant(roundMoney(r[4].toDouble())), int(r[2].toInt64()) ? int(r[2].toInt64()) : -1, int(r[3].toInt64()),
                type);
    };
    add(QStringLiteral("04"), QStringLiteral("费用支出"), money(e, true), -1, -1, Expenses);
    items(expense, Expenses);
    add(QStringLiteral("05"), QStringLiteral("其他收入"), money(i, true), -1, -1, Income);
    items(income, Income);
    add(QStringLiteral("06"), QStringLiteral("净利润"), money(s - k - e + i, costs), 0, 0, Net);
    c.args[4] = Variant(std::move(p));
    return true;
}

// QQURYGetFareStatusItem(account set, heading, begin, end, var category (in) / rows (out), var item,
// command, var flag): the bills behind one heading (ITEMNAME, BILLNUMBER, BILLDATE, EMPLOYEENAME,
// ADDMONEY, DEMONEY, BILLTYPE, BILLOFDOCUTYPE, REMARK, ITEMIDX, OPRATORIDX, MAINTABLEIDX). A bill or
// line that raises the heading's figure shows under ADDMONEY, one that lowers it (a return, a reversal)
// under DEMONEY; ADDMONEY - DEMONEY over the rows is the heading's amount. A category of -1 and an
// item of -1 mean all.
bool getFareStatusItem(CommandContext& c) {
    const int type = int(c.args[1].toInt64()), sort = intArg(c.args[4], -1), item = intArg(c.args[5], -1);
    sqlite3* db = c.accountDb();
    DataPacket p;
    p.fields = {{QStringLiteral("ITEMNAME"), FieldType::WideString, 100}, {QStringLiteral("BILLNUMBER"), FieldType::WideString, 100},
                {QStringLiteral("BILLDATE"), FieldType::DateTime, 0},     {QStringLiteral("EMPLOYEENAME"), FieldType::WideString, 50},
                {QStringLiteral("ADDMONEY"), FieldType::Float, 0},        {QStringLiteral("DEMONEY"), FieldType::Float, 0},
                {QStringLiteral("BILLTYPE"), FieldType::Integer, 0},      {QStringLiteral("BILLOFDOCUTYPE"), FieldType::WideString, 50},
                {QStringLiteral("REMARK"), FieldType::WideString, 300},   {QStringLiteral("ITEMIDX"), FieldType::Integer, 0},
                {QStringLiteral("OPRATORIDX"), FieldType::Integer, 0},    {QStringLiteral("MAINTABLEIDX"), FieldType::Integer, 0}};
    const auto employee = [&](int64_t idx) {
        Stmt st(db, QStringLiteral("SELECT EMPLOYEENAME FROM BEIM_EMPLOYEE WHERE IDX = ?1"));
        st.bind(1, idx);
        return st.step() ? st.text(0) : QString();
    };
    const auto add = [&](const QString& name, const Variant& number, const Variant& date, int64_t oper, const Variant& amount, int btype, const QString& remark,
                         int64_t itemIdx, int64_t bill) {
        DateTimeValue dt;
        const Variant when = date.kind() == VariantKind::Text && DateTimeValue::fromText(date.toString(), &dt) ? Variant(dt) : date;
        const double v = amount.isNull() ? 0 : roundMoney(amount.toDouble());
        const Variant up = amount.isNull() ? Variant() : Variant(v > 0 ? v : 0.0), down = amount.isNull() ? Variant() : Variant(v < 0 ? -v : 0.0);
        p.rows.push_back({Variant(name), Variant(number.toString()), when, Variant(employee(oper)), up, down, Variant(int32_t(btype)), Variant(caption(btype)),
                          Variant(remark), Variant(int32_t(itemIdx)), Variant(int32_t(oper)), Variant(int32_t(bill))});
    };
    if (type == Sales || type == Cost) {
        const bool costs = report::costsVisible(db, c.who);
        const DataPacket sales = salesPerBill(c);
        const QString name = type == Sales ? QStringLiteral("销售收入") : QStringLiteral("销售成本");
        for (const VariantList& r : sales.rows)
            add(name, r[2], r[3], r[4].toInt64(), type == Sales ? r[5] : (costs ? r[6] : Variant()), int(r[0].toInt64()), QString(), -1, r[1].toInt64());
    } else if (type == Expenses || type == Income) {
        const auto types = type == Expenses ? kExpenseTypes : kIncomeTypes;
        std::vector<Variant> binds = lineBinds(c, item);
        binds.push_back(Variant(int64_t(sort)));
        const DataPacket lines = report::runSql(
            db,
            QStringLiteral("SELECT ifnull(I.ITEMNAME, '') AS name, S.BillNumber, S.BillDate, S.oper, S.amount, S.btype, ifnull(S.lremark, ''), S.item, S.hidx "
                           "FROM (%1) S LEFT JOIN BEIM_ACCOUNTITEM I ON I.IDX = S.item WHERE %2 AND (?4 < 0 OR I.SORTIDX = ?4) "
                           "ORDER BY S.BillDate, S.BillNumber, S.lidx")
                .arg(moneyLineSource(types), QLatin1String(kLineWhere)),
            binds);
        for (const VariantList& r : lines.rows)
            add(r[0].toString(), r[1], r[2], r[3].toInt64(), Variant(r[4].toDouble()), int(r[5].toInt64()), r[6].toString(), r[7].toInt64(), r[8].toInt64());
    }
    c.args[4] = Variant(std::move(p));
    return true;
}

// The rows that answer a money account's balance: read from the account's whole ledger.
constexpr Reach moneyLedgerReach() {
    Reach r = reportScope();
    r.fullTables =
        "an account's balance is a fact of the account: its whole ledger and month balances, of the accounts the caller's views show; a row of "
        "a bill he may not open shows no salesman and no items";
    return r;
}

constexpr Reach kItemReport =
    scopedBy(kBills | kPartners | kAccounts | kCosts, "the report's statements over money bills (no warehouse or goods), through the caller's views");

constexpr CommandDef kQURYMoneyCommands[] = {
    {"QQURYGetPutOutMtb", "QTwoDataByIntAndDate", Access::Read, 179, 1, &getItemSummary<true>, Scope::Account, kItemReport},
    {"QQURYGetPutOutSub", "QTwoDataByIntAndDate", Access::Read, 180, 1, &getItemDetail<true>, Scope::Account, kItemReport},
    {"QQURYGetPutInMtb", "QTwoDataByIntAndDate", Access::Read, 177, 1, &getItemSummary<false>, Scope::Account, kItemReport},
    {"QQURYGetPutInSub", "QTwoDataByIntAndDate", Access::Read, 178, 1, &getItemDetail<false>, Scope::Account, kItemReport},
    {"QQURYGetMoneyAccMtb", "QTwoDataByIntAndDate", Access::Read, 181, 1, &getMoneyAccMtb, Scope::Account, moneyLedgerReach()},
    {"QQURYGetMoneyAccSub", "QTwoDataByIntAndDate", Access::Read, 182, 1, &getMoneyAccSub, Scope::Account, moneyLedgerReach()},
    {"QQURYGetBankRollMid", "QTwoDataByIntAndDate", Access::Read, 0, 0, &getBankRollMid, Scope::Account,
     Reach{.what = kAccounts,
           .how = "the money accounts the caller's views show, with their balances",
           .fullTables = "an account's balance is a fact of the account: its whole ledger and month balances, of the accounts the caller's views "
                         "show"}},
    {"QQURYGetFareStatusMtb", "QTwoDataByIntAndDate", Access::Read, 232, 1, &getFareStatusMtb, Scope::Account, wholeBills()},
    // The item window is reached only from the summary and shows its figures: the summary's right.
    {"QQURYGetFareStatusItem", "QTwoDataByIntAndDate", Access::Read, 232, 1, &getFareStatusItem, Scope::Account, wholeBills()},
};

}  // namespace

void registerQURYMoney(CommandRegistry& r) { r.add(kQURYMoneyCommands); }

}  // namespace belq::server
