// Commands of module QURY for the report windows: the pending-bills centre, the stock alert list and
// the settlement per bill.
#include "Command.h"
#include "query/ReportKit.h"
#include "query/ReportRunner.h"
#include "store/Packet.h"

#include "Rounding.h"

namespace belq::server {

namespace {

// A text field of a condition packet row, by name; empty when missing.
QString cell(const DataPacket& p, const VariantList& row, const char* name) {
    const int i = p.fieldIndex(QString::fromLatin1(name));
    return i < 0 || size_t(i) >= row.size() || row[size_t(i)].isNull() ? QString() : row[size_t(i)].toString().trimmed();
}

void renameField(DataPacket& p, const char* from, const char* to) {
    const int i = p.fieldIndex(QString::fromLatin1(from));
    if (i >= 0) p.fields[i].name = QString::fromLatin1(to);
}

// QTwoDataByIntAndDate(account set, 0, begin, end, var rows (in: the user IDX, which the session
// replaces), the centre's condition packet, command, var flag). The packet's rows (IDX, QueryVal,
// QueryVal1, QueryText): 1 the date range, 2 the bill types (a list of type numbers), 3 the bill state
// (0 all, 1 audited, 2 void; "DCL" in QueryVal1: the bills not audited yet and not void). Rows:
// BILLDATE, UNITNAME, BILLOFDOCUTYPE, BILLNUMBER, BILLMan, Amount, REMARK, IDX, BILLTYPEIDX, Audit.
// REMARK is the bill's own remark; Amount is empty where the user may not see that bill type's prices.
// Without LOOKOTHERBILL only the user's own bills. Right: view on object 210.
bool getGlideBill(CommandContext& c) {
    DataPacket cond;
    cond.fields = {{QStringLiteral("ID"), FieldType::Integer, 0},
                   {QStringLiteral("QueryVal1"), FieldType::String, 200},
                   {QStringLiteral("QueryVal2"), FieldType::String, 200}};
    bool pending = false;
    if (const DataPacket* in = c.args[5].packet()) {
        for (const VariantList& r : in->rows) {
            const int id = cell(*in, r, "IDX").toInt();
            const QString v = cell(*in, r, "QueryVal"), v1 = cell(*in, r, "QueryVal1");
            if (id == 1) cond.rows.push_back({Variant(int32_t(1)), Variant(v), Variant(v1)});
            if (id == 2) cond.rows.push_back({Variant(int32_t(6)), Variant(v), Variant(QString())});
            if (id == 3) {
                if (v1 == QLatin1String("DCL")) pending = true;
                else cond.rows.push_back({Variant(int32_t(7)), Variant(v), Variant(QString())});
            }
        }
    }
    sqlite3* db = c.accountDb();
    DataPacket p;
    try {
        p = runReport(db, c.who, pending ? 210 : 193, &cond, 210);
    } catch (const DbError& e) {
        return c.fail(e.text());
    }
    renameField(p, "BillDate", "BILLDATE");
    renameField(p, "UnitName", "UNITNAME");
    renameField(p, "billtype", "BILLOFDOCUTYPE");
    renameField(p, "BillNumber", "BILLNUMBER");
    renameField(p, "BillMan", "BILLMan");
    renameField(p, "SUMMONEY", "Amount");
    renameField(p, "BillTypeIDX", "BILLTYPEIDX");
    renameField(p, "AUDIT", "Audit");
    c.args[4] = Variant(std::move(p));
    return true;
}

// QTwoDataByIntAndDate(account set, user IDX, zero, zero, var rows, 0, command, var flag): the stock rows
// outside their lower or upper limit (a limit of 0 is no limit), ordered by warehouse and goods code.
// ZCNum is how far the stock lies outside: negative below the lower limit, positive above the upper.
bool getKucunBaojin(CommandContext& c) {
    sqlite3* db = c.accountDb();
    Stmt st(db, QStringLiteral(
                    "SELECT S.STMNAM AS STMName, G.GOODCODE AS GoodCode, G.GOODNAME AS GoodName, G.GOODSPEC AS GoodSpec, G.GoodUnit AS GoodUnit, "
                    "CAST(I.STODOWN AS REAL) AS DownNum, CAST(I.STOUP AS REAL) AS UpNum, CAST(I.STORAGENUMBER AS REAL) AS Number, "
                    "CAST(CASE WHEN I.STODOWN > 0 AND I.STORAGENUMBER < I.STODOWN THEN I.STORAGENUMBER - I.STODOWN "
                    "ELSE I.STORAGENUMBER - I.STOUP END AS REAL) AS ZCNum, "
                    "G.ZIDINGYI1 AS zidingyi1, G.ZIDINGYI2 AS zidingyi2, G.ZIDINGYI3 AS zidingyi3 "
                    "FROM BEIM_STOINFOR I JOIN BEIM_GOODS G ON G.IDX = I.GOODSIDX JOIN DEIM_STM S ON S.IDX = I.STMIDX "
                    "WHERE (I.STODOWN > 0 AND I.STORAGENUMBER < I.STODOWN) OR (I.STOUP > 0 AND I.STORAGENUMBER > I.STOUP) "
                    "ORDER BY S.STMNAM, G.GOODCODE"));
    DataPacket p = stepToPacket(st.get());
    for (const char* n : {"DownNum", "UpNum", "Number", "ZCNum"}) {
        const int i = p.fieldIndex(QString::fromLatin1(n));
        if (i < 0) continue;
        p.fields[i] = {QString::fromLatin1(n), FieldType::Float, 0, false};
        for (VariantList& r : p.rows) r[size_t(i)] = Variant(r[size_t(i)].toDouble());
    }
    c.args[4] = Variant(std::move(p));
    return true;
}

// QTwoDataByIntAndDate(account set, user IDX, begin, end, var rows, 0, command, var flag): the audited
// sales bills of the range (whole days) with what they come to after discounts (their receivable), what
// was settled on them and what is still open, ordered by date and number. Without LOOKOTHERBILL only
// the user's own bills.
bool getShouKuanQK(CommandContext& c) {
    sqlite3* db = c.accountDb();
    const DateTimeValue begin = c.args[2].toDateTime(), end = c.args[3].toDateTime();
    const bool own = report::ownBillsOnly(c.who);
    Stmt st(db, QStringLiteral(
                    "SELECT H.BILLTYPEIDX AS BILLTYPEIDX, '销售开单' AS BILLOFDOCUTYPE, H.BILLNUMBER AS BILLNUMBER, "
                    "CAST(ifnull((SELECT sum(R.ReceMoney) FROM RecePayLog R WHERE R.BillType = 14 AND R.BillID = H.IDX), ifnull(H.AFDISCNTMONEY, 0)) AS REAL) "
                    "AS AFDISCNTMONEY, CAST(ifnull(H.RECEVEMONEY, 0) AS REAL) AS RECEVEMONEY, 0.0 AS LeftJieSuan, H.BILLDATE AS BILLDATE, "
                    "U.UNITNAME AS UNITNAME FROM DEIM_SALEBILLMTB H LEFT JOIN BEIM_TRADEUNIT U ON U.IDX = H.TRADEUNITIDX "
                    "WHERE H.AUDIT <> 0 AND H.ISCANCLE = 0 AND substr(H.BILLDATE, 1, 10) >= ?1 AND substr(H.BILLDATE, 1, 10) <= ?2 "
                    "AND (?3 = 0 OR H.BillManID = ?4) ORDER BY H.BILLDATE, H.BILLNUMBER"));
    st.bind(1, begin.toQDateTime().date().toString(QStringLiteral("yyyy-MM-dd")));
    st.bind(2, end.toQDateTime().date().toString(QStringLiteral("yyyy-MM-dd")));
    st.bind(3, int64_t(own ? 1 : 0));
    st.bind(4, int64_t(c.who.userIdx));
    DataPacket p = stepToPacket(st.get());
    const int fType = p.fieldIndex(QStringLiteral("BILLTYPEIDX")), fAmount = p.fieldIndex(QStringLiteral("AFDISCNTMONEY")),
              fDone = p.fieldIndex(QStringLiteral("RECEVEMONEY")), fLeft = p.fieldIndex(QStringLiteral("LeftJieSuan")),
              fDate = p.fieldIndex(QStringLiteral("BILLDATE"));
    p.fields[fType] = {QStringLiteral("BILLTYPEIDX"), FieldType::Integer, 0, false};
    for (int f : {fAmount, fDone, fLeft}) p.fields[f] = {p.fields[f].name, FieldType::Float, 0, false};
    p.fields[fDate] = {QStringLiteral("BILLDATE"), FieldType::DateTime, 0, false};
    for (VariantList& r : p.rows) {
        r[size_t(fType)] = Variant(int32_t(14));
        const double amount = r[size_t(fAmount)].toDouble(), done = r[size_t(fDone)].toDouble();
        r[size_t(fAmount)] = Variant(amount);
        r[size_t(fDone)] = Variant(done);
        r[size_t(fLeft)] = Variant(roundMoney(amount - done));
        DateTimeValue dt;
        if (r[size_t(fDate)].kind() == VariantKind::Text && DateTimeValue::fromText(r[size_t(fDate)].toString(), &dt)) r[size_t(fDate)] = Variant(dt);
    }
    c.args[4] = Variant(std::move(p));
    return true;
}

constexpr CommandDef kCommands[] = {
    {"QQURYGetShouKuanQK", "QTwoDataByIntAndDate", Access::Read, 231, 1, &getShouKuanQK},
    {"QQURYGetGlideBill", "QTwoDataByIntAndDate", Access::Read, 210, 1, &getGlideBill},
    {"QQURYGetKucunBaojin", "QTwoDataByIntAndDate", Access::Read, 233, 1, &getKucunBaojin},
};

}  // namespace

void registerQURYReports(CommandRegistry& r) { r.add(kCommands); }

}  // namespace belq::server
