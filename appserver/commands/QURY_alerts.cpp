// Commands of module QURY for the alerts: the four due-date lists (purchase orders due to arrive, sales
// orders due for delivery, receivables and payables due), the stock rows outside their limits, the five
// counts, and the alert settings of BEIM_ALARMCOMPUTE.
//
//   QQURYGetBaojing       QDataByInt(account set, list 1..4, var rows, command, var ok): one list.
//   QQURYGetKucunBaojin   QTwoDataByIntAndDate(account set, user IDX, zero, zero, var rows, 0, command,
//                         var ok): the stock rows outside their limits (the user IDX is not read).
//   QQURYGetBaojingCount  QDataByInt(account set, 0, var row, command, var ok): one row, the number of
//                         rows of each list (StockOrder, SaleOrder, Gather, Payment, Kucun).
//   QQURYGetBaojingInfo   QDataByInt(account set, 0, var rows, command, var ok): the settings, one row per
//                         item (ALARMCOMPUTE, daycount; daycount null when the item has no row).
//   UQURYUpdateBaojingInfo UDeltaData(account set, user name, var rows, var ok, var error, command): the
//                         rows (ALARMCOMPUTE, daycount as typed) saved together or not at all; as a
//                         delta, each held to the days its sender loaded.
//
// What "due" means: the due date (arrival, delivery, collection, payment) lies at most N days after
// today, N being the item's days in advance; a date already passed is always due, a bill without a due
// date never. An item without a settings row counts 0 days. Orders: audited, not red-reversed lines
// whose undelivered quantity is above 0, quantities in the line's own unit. Receivables and payables:
// audited, not red-reversed sales or purchase bills not marked settled (HAVECHARGE) whose open amount
// is above 0, and the returns of the same kind whose open amount is below 0 (shown negative). The open
// amount is the bill's own ledger amount (RecePayLog) less what audited receipts or payments settled
// on it: the same figure the settlement picker of those money bills lists.
// A narrowed caller reads the bills, partners, goods, warehouses and stock rows his views show
// (store/ScopeViews.h): his own bills without LOOKOTHERBILL, his granted warehouses' stock rows.
#include "core/Command.h"
#include "posting/BillTypes.h"
#include "query/ReportKit.h"
#include "store/Packet.h"
#include "store/Resolver.h"

#include "Rounding.h"

#include <QDate>
#include <QRegularExpression>

namespace belq::server {

namespace {

// The settings items in the order of the lists; the fifth is the start-up reminder (1 on, 0 off).
const QString& item(int i) {
    static const QString items[] = {QStringLiteral("采购订单"), QStringLiteral("销售订单"), QStringLiteral("应收款"), QStringLiteral("应付款"),
                                    QStringLiteral("开机提醒")};
    return items[i];
}
constexpr int kItems = 5;
constexpr int kMaxDays = 9999;

// Days in advance of a list item; 0 when the item has no row or no value.
int daysOf(sqlite3* db, int list) {
    Stmt st(db, QStringLiteral("SELECT daycount FROM BEIM_ALARMCOMPUTE WHERE ALARMCOMPUTE = ?1 ORDER BY IDX LIMIT 1"));
    st.bind(1, item(list - 1));
    return st.step() && !st.isNull(0) ? int(st.int64(0)) : 0;
}

// The last due day of a list: today plus its days in advance, as stored dates begin ("yyyy-MM-dd").
QString lastDueDay(sqlite3* db, int list) { return report::day(QDate::currentDate().addDays(daysOf(db, list))); }

// One order list: purchase orders (type 1) or sales orders (type 15).
report::Query orderRows(sqlite3* db, const Identity& who, int type) {
    const posting::BillType& t = *posting::billType(type);
    const bool purchase = type == 1;
    const QString partner = purchase ? QStringLiteral("PROVIDERNAME") : QStringLiteral("CUSTNAME");
    const QString due = purchase ? QStringLiteral("a.ARRICETIME") : QStringLiteral("a.jiaohuodate");
    report::Query q{.sql = QStringLiteral("SELECT a.BILLNUMBER AS BILLNUMBER, a.BILLDATE AS BILLDATE, c.UNITNAME AS %1, substr(%2, 1, 10) AS ARRIVETIME, "
                                          "d.GOODCODE AS GoodCode, d.GOODNAME AS GoodName, d.GOODSPEC AS GoodSpec, b.GoodUnit AS goodunit, "
                                          "CASE WHEN ifnull(b.unitrate, 0) <> 0 THEN b.NUMBER / b.unitrate ELSE b.NUMBER END AS Number, "
                                          "b.LEAVENUMbill AS LeaveNumBill, b.REMARK AS Remark, a.IDX AS idx, %3 AS BILLTYPEIDX "
                                          "FROM %4 a JOIN %5 b ON b.MAINTABLEIDX = a.IDX JOIN BEIM_TRADEUNIT c ON c.IDX = a.%6 "
                                          "JOIN BEIM_GOODS d ON d.IDX = b.GoodID "
                                          "WHERE a.AUDIT <> 0 AND ifnull(a.ishongchong, 0) = 0 AND b.LEAVENUMbill > 0 AND substr(%2, 1, 10) <= ?1 "
                                          "ORDER BY %2, a.BILLNUMBER, b.SNO")
                               .arg(partner, due, QString::number(type), L(t.header), L(t.lines), L(t.counterpart)),
                    .binds = {Variant(lastDueDay(db, purchase ? 1 : 2))},
                    .shape = {}};
    q.shape.retype({"BILLNUMBER", "ARRIVETIME"}, FieldType::String, 50)
        .retype(partner, FieldType::String, 100)
        .retype({"GoodCode", "GoodName", "GoodSpec"}, FieldType::String, 100)
        .retype("goodunit", FieldType::String, 20)
        .retype("Remark", FieldType::String, 300)
        .retype("BILLDATE", FieldType::DateTime)
        .retype({"Number", "LeaveNumBill"}, FieldType::Float)
        .retype({"idx", "BILLTYPEIDX"}, FieldType::Integer);
    return q;
}

// One half of a money list: the bills of `type` due by the last due day whose open amount has `sign`.
QString moneyHalf(int type, int moneyType, const char* due, const char* partnerName, const char* dueName, int sign) {
    const posting::BillType& t = *posting::billType(type);
    const posting::BillType& money = *posting::billType(moneyType);
    const posting::MoneyBill& m = *money.cash;
    const QString ledger = m.ledger == posting::MoneyEffect::Payable ? QStringLiteral("PayMoney") : QStringLiteral("ReceMoney");
    const QString amount = QStringLiteral("(SELECT ifnull(sum(%1), 0) FROM RecePayLog WHERE BillType = %2 AND BillID = a.IDX)").arg(ledger).arg(type);
    const QString settled = QStringLiteral(
                                "(SELECT ifnull(sum(S.%1), 0) FROM main.%2 S JOIN main.%3 G ON G.IDX = S.MAINTABLEIDX "
                                "WHERE S.SETTLEBILLTYPE = %4 AND S.SETTLEBILLIDX = a.IDX AND G.AUDIT <> 0)")
                                .arg(L(m.settledAmount), L(m.settled), L(money.header))
                                .arg(type);
    return QStringLiteral(
               "SELECT * FROM (SELECT a.BILLNUMBER AS BILLNUMBER, a.BILLDATE AS BILLDATE, b.UNITNAME AS %1, substr(a.%2, 1, 10) AS %3, "
               "round(%4, 2) AS AFDISCNTMONEY, round(%5, 2) AS RECEVEMONEY, round(%4 - %5, 2) AS leavemoney, a.REMARK AS Remark, "
               "a.IDX AS idx, %6 AS BILLTYPEIDX FROM %7 a JOIN BEIM_TRADEUNIT b ON b.IDX = a.%8 "
               "WHERE a.AUDIT <> 0 AND a.ISCANCLE = 0 AND ifnull(a.ishongchong, 0) = 0 AND ifnull(a.HAVECHARGE, 0) = 0 "
               "AND substr(a.%2, 1, 10) <= ?1) WHERE %9 * leavemoney >= 0.005")
        .arg(L(partnerName), L(due), L(dueName), amount, settled, QString::number(type), L(t.header), L(t.counterpart), QString::number(sign));
}

// Receivables (sales bills and sales returns) or payables (purchase bills and purchase returns).
report::Query moneyRows(sqlite3* db, const Identity& who, bool receivable) {
    const char* partner = receivable ? "CUSTNAME" : "PROVIDERNAME";
    const char* dueName = receivable ? "GatherDate" : "PaymentDate";
    const QString sql =
        receivable
            ? moneyHalf(14, 19, "PROMPT", partner, dueName, 1) + QStringLiteral(" UNION ALL ") + moneyHalf(16, 19, "GATHERINGTERM", partner, dueName, -1)
            : moneyHalf(2, 20, "PAYMENTDATE", partner, dueName, 1) + QStringLiteral(" UNION ALL ") + moneyHalf(10, 20, "PAYMENTDATE", partner, dueName, -1);
    report::Query q{
        .sql = sql + QStringLiteral(" ORDER BY %1, BILLNUMBER").arg(L(dueName)), .binds = {Variant(lastDueDay(db, receivable ? 3 : 4))}, .shape = {}};
    q.shape.retype({"BILLNUMBER", dueName}, FieldType::String, 50)
        .retype(partner, FieldType::String, 100)
        .retype("Remark", FieldType::String, 300)
        .retype("BILLDATE", FieldType::DateTime)
        .retype({"AFDISCNTMONEY", "RECEVEMONEY", "leavemoney"}, FieldType::Float)
        .retype({"idx", "BILLTYPEIDX"}, FieldType::Integer);
    return q;
}

report::Query listRows(sqlite3* db, const Identity& who, int list) {
    switch (list) {
        case 1:
            return orderRows(db, who, 1);
        case 2:
            return orderRows(db, who, 15);
        case 3:
            return moneyRows(db, who, true);
        case 4:
            return moneyRows(db, who, false);
    }
    return {};
}

// The stock rows outside their limits (a limit of 0 is none), ordered by warehouse and goods code.
// ZCNum is how far the stock lies outside: negative below the lower limit, positive above the upper.
report::Query stockRows(const Identity& who) {
    report::Query q{.sql = QStringLiteral(
                        "SELECT S.STMNAM AS STMName, G.GOODCODE AS GoodCode, G.GOODNAME AS GoodName, G.GOODSPEC AS GoodSpec, "
                        "coalesce((SELECT U.UNIT FROM BEIM_GOODSUB D JOIN BEIM_UNIT U ON U.IDX = D.UNITIDX WHERE D.MAINTABLEIDX = G.IDX AND D.BASICUNIT <> 0 "
                        "ORDER BY D.IDX LIMIT 1), G.GoodUnit) AS GoodUnit, "
                        "I.STODOWN AS DownNum, I.STOUP AS UpNum, I.STORAGENUMBER AS Number, "
                        "CASE WHEN I.STOUP > 0 AND I.STORAGENUMBER > I.STOUP THEN I.STORAGENUMBER - I.STOUP ELSE I.STORAGENUMBER - I.STODOWN END AS ZCNum, "
                        "G.ZIDINGYI1 AS zidingyi1, G.ZIDINGYI2 AS zidingyi2, G.ZIDINGYI3 AS zidingyi3 "
                        "FROM BEIM_STOINFOR I JOIN BEIM_GOODS G ON G.IDX = I.GOODSIDX JOIN DEIM_STM S ON S.IDX = I.STMIDX "
                        "WHERE ((I.STOUP > 0 AND I.STORAGENUMBER > I.STOUP) OR (I.STODOWN > 0 AND I.STORAGENUMBER < I.STODOWN)) "
                        "ORDER BY S.STMNAM, G.GOODCODE"),
                    .binds = {},
                    .shape = {}};
    q.shape.retype("STMName", FieldType::String, 30)
        .retype({"GoodCode", "GoodSpec", "zidingyi1", "zidingyi2", "zidingyi3"}, FieldType::String, 100)
        .retype("GoodName", FieldType::String, 200)
        .retype("GoodUnit", FieldType::String, 10)
        .retype({"DownNum", "UpNum", "Number", "ZCNum"}, FieldType::Float);
    return q;
}

// Every alert command answers for the session's user only.
bool loggedIn(CommandContext& c) { return c.who.hasUser() || c.fail(QStringLiteral("用户未登录")); }

bool getBaojing(CommandContext& c) {
    if (!loggedIn(c)) return false;
    const int list = c.args[1].toInt();
    if (list < 1 || list > 4) return c.fail(QStringLiteral("报警项目不存在：%1").arg(list));
    sqlite3* db = c.accountDb();
    c.encoded.emplace_back(2, report::answer(db, listRows(db, c.who, list)));
    c.args[2] = Variant();
    return true;
}

bool getKucunBaojin(CommandContext& c) {
    c.encoded.emplace_back(4, report::answer(c.accountDb(), stockRows(c.who)));
    c.args[4] = Variant();
    return true;
}

bool getBaojingCount(CommandContext& c) {
    if (!loggedIn(c)) return false;
    sqlite3* db = c.accountDb();
    DataPacket p;
    VariantList row;
    const char* names[] = {"StockOrder", "SaleOrder", "Gather", "Payment", "Kucun"};
    for (int i = 0; i < 5; ++i) {
        p.fields.push_back({L(names[i]), FieldType::Integer, 0});
        const size_t n = report::rows(db, i < 4 ? listRows(db, c.who, i + 1) : stockRows(c.who)).rows.size();
        row.push_back(Variant(int32_t(n)));
    }
    p.rows.push_back(std::move(row));
    c.args[2] = Variant(std::move(p));
    return true;
}

bool getBaojingInfo(CommandContext& c) {
    if (!loggedIn(c)) return false;
    sqlite3* db = c.accountDb();
    DataPacket p;
    p.fields = {{QStringLiteral("ALARMCOMPUTE"), FieldType::String, 50}, {QStringLiteral("daycount"), FieldType::Integer, 0}};
    Stmt st(db, QStringLiteral("SELECT daycount FROM BEIM_ALARMCOMPUTE WHERE ALARMCOMPUTE = ?1 ORDER BY IDX LIMIT 1"));
    for (int i = 0; i < kItems; ++i) {
        st.reset();
        st.bind(1, item(i));
        const bool found = st.step() && !st.isNull(0);
        p.rows.push_back({Variant(item(i)), found ? Variant(int32_t(st.int64(0))) : Variant()});
    }
    c.args[2] = Variant(std::move(p));
    return true;
}

// The rows (ALARMCOMPUTE, daycount as typed): every row is checked before any is written, so a bad
// number writes nothing. Days in advance are whole numbers 0 to 9999, the reminder 0 or 1. The rows come
// as a data packet (written as they stand), or as the change of the rows the window loaded (a delta):
// those are held to the days their sender loaded, so that a colleague's setting saved meanwhile is
// refused rather than written over (store/Resolver.h).
bool updateBaojingInfo(CommandContext& c) {
    if (!loggedIn(c)) return false;
    const DataPacket* in = c.args[2].packet();
    const DeltaPacket* changed = c.args[2].delta();
    if (!in && !changed) return c.fail(QStringLiteral("没有要保存的报警设置！"));
    const QVector<FieldDef>& fields = in ? in->fields : changed->fields;
    auto fieldOf = [&](const char* name) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    const int fItem = fieldOf("ALARMCOMPUTE"), fDays = fieldOf("daycount");
    if (fItem < 0 || fDays < 0) return c.fail(QStringLiteral("没有要保存的报警设置！"));
    std::vector<const VariantList*> rows;
    if (in)
        for (const VariantList& r : in->rows) rows.push_back(&r);
    else
        for (const DeltaRow& r : changed->rows) {
            if (r.kind != ChangeKind::Modify) return c.fail(QStringLiteral("没有要保存的报警设置！"));
            rows.push_back(&r.current);
        }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    std::vector<std::pair<QString, int>> values;
    for (const VariantList* r : rows) {
        const QString name = size_t(fItem) < r->size() ? (*r)[size_t(fItem)].toString().trimmed() : QString();
        int which = -1;
        for (int i = 0; i < kItems; ++i)
            if (item(i) == name) which = i;
        if (which < 0) return c.fail(QStringLiteral("报警项目“%1”不存在！").arg(name.left(50)));
        const QString text = size_t(fDays) < r->size() ? (*r)[size_t(fDays)].toString().trimmed() : QString();
        const bool reminder = which == kItems - 1;
        if (reminder ? (text != QLatin1String("0") && text != QLatin1String("1")) : !digits.match(text).hasMatch())
            return c.fail(reminder ? QStringLiteral("开机提醒只能是0或1！")
                                   : QStringLiteral("“%1”的报警提前天数必须是0到%2之间的整数！").arg(name).arg(kMaxDays));
        values.emplace_back(name, text.toInt());
    }
    sqlite3* db = c.accountDb();
    Stmt add(db, QStringLiteral("INSERT INTO BEIM_ALARMCOMPUTE (ALARMCOMPUTE, daycount) SELECT ?2, ?1 WHERE NOT EXISTS "
                                "(SELECT 1 FROM BEIM_ALARMCOMPUTE WHERE ALARMCOMPUTE = ?2)"));
    if (changed) {
        // An item without a row was loaded as no days: its row is made so, and held like the others.
        for (const auto& v : values) {
            add.reset();
            add.bindNull(1).bind(2, v.first);
            add.step();
        }
        refuseStaleRows(db, QStringLiteral("BEIM_ALARMCOMPUTE"), *changed, QStringLiteral("ALARMCOMPUTE"));
    }
    Stmt up(db, QStringLiteral("UPDATE BEIM_ALARMCOMPUTE SET daycount = ?1 WHERE ALARMCOMPUTE = ?2"));
    for (const auto& [name, days] : values) {
        up.reset();
        up.bind(1, int64_t(days)).bind(2, name);
        up.step();
        if (sqlite3_changes(db) == 0) {
            add.reset();
            add.bind(1, int64_t(days)).bind(2, name);
            add.step();
        }
    }
    return true;
}

constexpr CommandDef kQURYAlertsCommands[] = {
    {"QQURYGetBaojing", "QDataByInt", Access::Read, 0, 0, &getBaojing, Scope::Account, settledByAnyone()},
    {"QQURYGetKucunBaojin", "QTwoDataByIntAndDate", Access::Read, 233, 1, &getKucunBaojin, Scope::Account,
     scopedBy(kWarehouses | kGoods | kCosts, "the stock alarm's statements over stock rows, through the caller's views")},
    {"QQURYGetBaojingCount", "QDataByInt", Access::Read, 0, 0, &getBaojingCount, Scope::Account, settledByAnyone()},
    {"QQURYGetBaojingInfo", "QDataByInt", Access::Read, 0, 0, &getBaojingInfo, Scope::Account, reportScope()},
    {"UQURYUpdateBaojingInfo", "UDeltaData", Access::Write, 0, 0, &updateBaojingInfo, Scope::Account,
     unscoped("the alert settings (days in advance of each list): no bill, grant or cost")},
};

}  // namespace

void registerQURYAlerts(CommandRegistry& r) { r.add(kQURYAlertsCommands); }

}  // namespace belq::server
