// Commands of module QURY for the report windows: the pending-bills centre and the settlement per bill
// (the stock alert list is with the alerts, QURY_alerts.cpp).
#include "core/Command.h"
#include "posting/BillTypes.h"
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
                if (v1 == QLatin1String("DCL"))
                    pending = true;
                else
                    cond.rows.push_back({Variant(int32_t(7)), Variant(v), Variant(QString())});
            }
        }
    }
    sqlite3* db = c.accountDb();
    try {
        report::Query q = reportQuery(db, c.who, pending ? 210 : 193, &cond, 210);
        q.shape.rename(QStringLiteral("BillDate"), QStringLiteral("BILLDATE"))
            .rename(QStringLiteral("UnitName"), QStringLiteral("UNITNAME"))
            .rename(QStringLiteral("billtype"), QStringLiteral("BILLOFDOCUTYPE"))
            .rename(QStringLiteral("BillNumber"), QStringLiteral("BILLNUMBER"))
            .rename(QStringLiteral("BillMan"), QStringLiteral("BILLMan"))
            .rename(QStringLiteral("SUMMONEY"), QStringLiteral("Amount"))
            .rename(QStringLiteral("BillTypeIDX"), QStringLiteral("BILLTYPEIDX"))
            .rename(QStringLiteral("AUDIT"), QStringLiteral("Audit"));
        c.encoded.emplace_back(4, report::answer(db, q));
    } catch (const DbError& e) {
        return c.fail(e.text());
    }
    c.args[4] = Variant();
    return true;
}

// QTwoDataByIntAndDate(account set, user IDX, begin, end, var rows, 0, command, var flag): the audited,
// not void and not red-reversed sales bills and sales returns of the range (whole days), each with its
// amount (its own receivable in the ledger: negative for a return), what audited receipts settled on it
// and what is still open (the open amount the receipt's settlement picker lists), ordered by date and
// number. Without LOOKOTHERBILL only the user's own bills (from the session; the user IDX argument is
// not read). Right: view on object 231.
bool getShouKuanQK(CommandContext& c) {
    sqlite3* db = c.accountDb();
    const posting::BillType& gather = *posting::billType(19);
    QStringList halves;
    for (int type : gather.cash->settles) {  // the bills a receipt settles: the sale and its return
        const posting::BillType& t = *posting::billType(type);
        halves << QStringLiteral(
                      "SELECT %1 AS BILLTYPEIDX, '%2' AS BILLOFDOCUTYPE, H.BILLNUMBER AS BILLNUMBER, "
                      "round((SELECT ifnull(sum(R.ReceMoney), 0) FROM RecePayLog R WHERE R.BillType = %1 AND R.BillID = H.IDX), 2) AS AFDISCNTMONEY, "
                      "round((SELECT ifnull(sum(S.%3), 0) FROM main.%4 S JOIN main.%5 G ON G.IDX = S.MAINTABLEIDX "
                      "WHERE S.SETTLEBILLTYPE = %1 AND S.SETTLEBILLIDX = H.IDX AND G.AUDIT <> 0), 2) AS RECEVEMONEY, "
                      "0.0 AS LeftJieSuan, H.BILLDATE AS BILLDATE, U.UNITNAME AS UNITNAME, H.IDX AS MAINTABLEIDX "
                      "FROM %6 H LEFT JOIN BEIM_TRADEUNIT U ON U.IDX = H.TRADEUNITIDX "
                      "WHERE H.AUDIT <> 0 AND H.ISCANCLE = 0 AND ifnull(H.ishongchong, 0) = 0 "
                      "AND substr(H.BILLDATE, 1, 10) >= ?1 AND substr(H.BILLDATE, 1, 10) <= ?2")
                      .arg(QString::number(type), QString::fromUtf8(t.caption), QLatin1String(gather.cash->settledAmount), QLatin1String(gather.cash->settled),
                           QLatin1String(gather.header), QLatin1String(t.header));
    }
    DataPacket p = report::runSql(db, halves.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY BILLDATE, BILLNUMBER"),
                                  {Variant(report::day(report::dayOf(c.args[2]))), Variant(report::day(report::dayOf(c.args[3])))});
    report::retype(p, {"BILLTYPEIDX", "MAINTABLEIDX"}, FieldType::Integer);
    report::retype(p, "BILLOFDOCUTYPE", FieldType::String, 20);
    report::retype(p, "BILLNUMBER", FieldType::String, 50);
    report::retype(p, "UNITNAME", FieldType::String, 100);
    report::retype(p, {"AFDISCNTMONEY", "RECEVEMONEY", "LeftJieSuan"}, FieldType::Float);
    report::retype(p, "BILLDATE", FieldType::DateTime);
    const int fAmount = p.fieldIndex(QStringLiteral("AFDISCNTMONEY")), fDone = p.fieldIndex(QStringLiteral("RECEVEMONEY")),
              fLeft = p.fieldIndex(QStringLiteral("LeftJieSuan"));
    for (VariantList& r : p.rows) r[size_t(fLeft)] = Variant(roundMoney(r[size_t(fAmount)].toDouble() - r[size_t(fDone)].toDouble()));
    c.args[4] = Variant(std::move(p));
    return true;
}

constexpr CommandDef kQURYReportsCommands[] = {
    {"QQURYGetShouKuanQK", "QTwoDataByIntAndDate", Access::Read, 231, 1, &getShouKuanQK, Scope::Account, settledByAnyone()},
    {"QQURYGetGlideBill", "QTwoDataByIntAndDate", Access::Read, 210, 1, &getGlideBill, Scope::Account, wholeBills()},
};

}  // namespace

void registerQURYReports(CommandRegistry& r) { r.add(kQURYReportsCommands); }

}  // namespace belq::server
