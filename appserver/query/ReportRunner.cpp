#include "ReportRunner.h"

#include "BillCatalogue.h"

#include "ReportKit.h"
#include "core/Command.h"
#include "posting/BillTypes.h"
#include "store/Packet.h"
#include "store/ScopeViews.h"

#include <QHash>
#include <QRegularExpression>

#include <memory>

namespace belq::server {

namespace report {

QString lineNet(const QString& amount) { return QStringLiteral("belq_money(%1)").arg(amount); }

// The header's rebate of a goods bill of type `t` under `alias` (0 for a type that has none).
QString rebate(const posting::BillType& t, const char* alias) {
    return t.favour ? QStringLiteral("CAST(ifnull(%1.%2, 0) AS REAL)").arg(QLatin1String(alias), QLatin1String(t.favour)) : QStringLiteral("0.0");
}

// The line-level rows of one goods bill type, every column a condition or a report may name. The header
// comes first with what it names, then its lines: where the planner takes them in that order, what is
// read once per bill (the header, its partner and warehouses) is not read again for each line.
QString billLineSource(const posting::BillType& t, const QString& uses, bool wholeBills) {
    const auto col = [](const char* alias, const char* column) {
        return column ? QStringLiteral("%1.%2").arg(QLatin1String(alias), QLatin1String(column)) : QStringLiteral("NULL");
    };
    // Whether the statement names one of these columns of the rows (all of them: it said nothing).
    const auto named = [&uses](std::initializer_list<const char*> columns) {
        if (uses.isEmpty()) return true;
        for (const char* c : columns)
            if (uses.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(c)), QRegularExpression::CaseInsensitiveOption))) return true;
        return false;
    };
    const bool partner = named({"UnitCode", "UnitName"}), warehouse = named({"STMNAM"}), warehouseIn = named({"InSTMNAM"}), sort = named({"sortCode"}),
               goods = sort || (!wholeBills && named({"GoodCode", "GoodName", "GoodSpec", "GoodUnit"}));
    const auto name = [](bool joined, const char* alias, const char* column) {
        return joined ? QStringLiteral("%1.%2").arg(QLatin1String(alias), QLatin1String(column)) : QStringLiteral("NULL");
    };
    const char* wh = t.whOut ? t.whOut : t.whIn;
    const char* whIn = (t.whOut && t.whIn && qstrcmp(t.whOut, t.whIn) != 0) ? t.whIn : nullptr;
    const QString unit = t.tradeUnit ? col("H", t.counterpart) : QStringLiteral("NULL");
    QString names = QStringLiteral("FROM %1 H").arg(QLatin1String(t.header));
    if (partner) names += QStringLiteral(" LEFT JOIN BEIM_TRADEUNIT U ON U.IDX = %1").arg(unit);
    if (warehouse) names += QStringLiteral(" LEFT JOIN DEIM_STM S ON S.IDX = %1").arg(col("H", wh));
    if (warehouseIn) names += QStringLiteral(" LEFT JOIN DEIM_STM S2 ON S2.IDX = %1").arg(col("H", whIn));
    // Every line of a bill the header's view shows: the lines and the goods' categories as they are (a
    // line of goods the caller may not use still counts in its bill's figures; no goods name is read).
    const QLatin1String full = wholeBills ? QLatin1String("main.") : QLatin1String("");
    names += QStringLiteral(" JOIN %1%2 L ON L.MAINTABLEIDX = H.IDX").arg(full, QLatin1String(t.lines));
    if (goods) names += QStringLiteral(" LEFT JOIN %1BEIM_GOODS G ON G.IDX = L.%2").arg(full, QLatin1String(t.goods));
    if (sort) names += QStringLiteral(" LEFT JOIN %1BEIM_GOODSORT GS ON GS.IDX = G.SORTIDX").arg(full);
    const QString cost = t.costColumn ? QStringLiteral("CAST(ifnull(L.%1, 0) * ifnull(L.%2, 0) AS REAL)").arg(QLatin1String(t.costColumn), QLatin1String(t.qty))
                                      : QStringLiteral("0.0");
    QString sql = QStringLiteral("SELECT H.IDX AS hidx, %1 AS btype, H.BILLNUMBER AS BillNumber, H.BILLDATE AS BillDate, ").arg(t.type);
    sql += QStringLiteral("%1 AS unitIdx, %2 AS UnitCode, %3 AS UnitName, %4 AS stmIdx, %5 AS STMNAM, %6 AS stmInIdx, %7 AS InSTMNAM, ")
               .arg(unit, name(partner, "U", "UNITCODE"), name(partner, "U", "UNITNAME"), col("H", wh), name(warehouse, "S", "STMNAM"), col("H", whIn),
                    name(warehouseIn, "S2", "STMNAM"));
    sql += QStringLiteral("L.%1 AS goodsIdx, %2 AS GoodCode, %3 AS GoodName, %4 AS GoodSpec, %5 AS GoodUnit, %6 AS sortCode, L.%7 AS batchIdx, L.%8 AS Batch, ")
               .arg(QLatin1String(t.goods), name(goods && !wholeBills, "G", "GOODCODE"), name(goods && !wholeBills, "G", "GOODNAME"),
                    name(goods && !wholeBills, "G", "GOODSPEC"), name(goods && !wholeBills, "G", "GoodUnit"), name(sort, "GS", "SortCode"),
                    QLatin1String(t.batchId), QLatin1String(t.batchCode));
    const QString amount = QStringLiteral("CAST(ifnull(L.%1, 0) AS REAL)").arg(QLatin1String(t.amount));
    sql += QStringLiteral("CAST(ifnull(L.%1, 0) AS REAL) AS qty, CAST(ifnull(L.%2, 0) AS REAL) AS price, %3 AS amount, %4 AS net, ")
               .arg(QLatin1String(t.qty), QLatin1String(t.price), amount, lineNet(amount));
    sql += QStringLiteral(
               "H.DepartID AS dept, H.OperID AS oper, H.BillManID AS maker, H.AuditManID AS auditor, H.AUDIT AS audit, "
               "H.ISCANCLE AS void, ifnull(H.ishongchong, 0) AS hc, L.IDX AS subIdx, %1 AS cost, %2 AS favour ")
               .arg(cost, rebate(t, "H")) +
           names;
    if (t.shared) sql += QStringLiteral(" WHERE H.BILLTYPEIDX = %1").arg(t.type);
    return sql;
}

QString profitLineSource(bool wholeBills) {
    static const QString cols = QStringLiteral(
        "hidx, btype, BillNumber, BillDate, unitIdx, UnitCode, UnitName, stmIdx, STMNAM, stmInIdx, InSTMNAM, goodsIdx, GoodCode, GoodName, "
        "GoodSpec, GoodUnit, sortCode, batchIdx, Batch, %1 * qty AS qty, price, %1 * net AS amount, dept, oper, maker, auditor, audit, "
        "void, hc, subIdx, %2 AS cost, %1 * amount AS billShare, %1 * favour AS favour");
    // Whole bills name no goods: only the partner's names are read.
    const QString uses = wholeBills ? QStringLiteral("UnitCode UnitName") : QString();
    QStringList parts;
    // The goods bills on a customer's ledger (the sale and its return), signed as they book there.
    for (const posting::BillType& t : posting::allGoodsBillTypes())
        if (t.money == posting::MoneyEffect::Receivable)
            parts << QStringLiteral("SELECT %1 FROM (%2) WHERE audit <> 0 AND void = 0")
                         .arg(cols.arg(QString::number(t.moneySign), lineNet(QStringLiteral("%1 * cost").arg(t.moneySign))),
                              billLineSource(t, uses, wholeBills));
    return parts.join(QStringLiteral(" UNION ALL "));
}

}  // namespace report

using posting::BillType;
using report::pricesVisible;

namespace {

using K = ReportDef::Kind;

// clang-format off
constexpr ReportDef kReports[] = {
    {23, 1, K::ByUnit}, {24, 1, K::ByBill}, {27, 1, K::ByGoods}, {28, 1, K::Detail},
    {25, 2, K::ByUnit}, {26, 2, K::ByBill}, {29, 2, K::ByGoods}, {30, 2, K::Detail},
    {31, 10, K::ByUnit}, {32, 10, K::ByBill}, {33, 10, K::ByGoods}, {34, 10, K::Detail},
    {35, 15, K::ByUnit}, {36, 15, K::ByBill}, {39, 15, K::ByGoods}, {40, 15, K::Detail},
    {37, 14, K::ByUnit}, {38, 14, K::ByBill}, {41, 14, K::ByGoods}, {42, 14, K::Detail},
    {43, 16, K::ByUnit}, {44, 16, K::ByBill}, {45, 16, K::ByGoods}, {46, 16, K::Detail},
    {151, 5, K::ByWarehouse}, {153, 5, K::ByGoods}, {154, 5, K::Detail},
    {155, 6, K::ByWarehouse}, {157, 6, K::ByGoods}, {158, 6, K::Detail},
    {159, 7, K::ByWarehouse}, {161, 7, K::ByGoods}, {162, 7, K::Detail},
    {163, 8, K::ByWarehouse}, {165, 8, K::ByGoods}, {166, 8, K::Detail},
    {167, 9, K::ByGoods}, {168, 9, K::Detail},
    {169, 12, K::ByGoods}, {170, 12, K::Detail},
    {171, 13, K::ByGoods}, {172, 13, K::Detail},
    {173, 11, K::ByGoods}, {174, 11, K::Detail},
    {997, 209, K::ByGoods}, {996, 209, K::Detail},
    {999, 208, K::ByGoods}, {998, 208, K::Detail},
    {193, 193, K::Journal}, {210, 210, K::Pending},
    {899, 899, K::BatchSummary}, {898, 898, K::BatchDetail},
};
// clang-format on

// The journal's name of a bill type (the copy of a bill chooses its copier by it).
QString journalName(const BillType& t) {
    const bills::BillKind* k = bills::billKind(t.type);
    return QString::fromUtf8(k ? k->journalName() : t.caption);
}

QString lit(const QString& s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
QString col(const char* alias, const char* column) {
    return column ? QStringLiteral("%1.%2").arg(QLatin1String(alias), QLatin1String(column)) : QStringLiteral("NULL");
}

}  // namespace

namespace report {

QString billSeen(const QString& type, const QString& bill) {
    QString cases;
    for (const BillType& t : posting::allBillTypes()) {
        if (!t.header) continue;
        cases += QStringLiteral(" WHEN %1 THEN EXISTS (SELECT 1 FROM %2 V WHERE V.IDX = %3%4)")
                     .arg(QString::number(t.type), QLatin1String(t.header), bill, t.shared ? QStringLiteral(" AND V.BILLTYPEIDX = %1").arg(t.type) : QString());
    }
    return QStringLiteral("(CASE %1%2 ELSE 0 END)").arg(type, cases);
}

}  // namespace report

namespace {

// The header-level rows of every bill type whose header the journal can read.
QString headerSource() {
    QStringList parts;
    for (const BillType& t : posting::allBillTypes()) {
        if (!t.header) continue;
        const char* wh = t.whOut ? t.whOut : t.whIn;
        const char* whIn = (t.whOut && t.whIn && qstrcmp(t.whOut, t.whIn) != 0) ? t.whIn : nullptr;
        const auto opt = [&](const char* c) { return describedTable(t.header).has(c) ? col("H", c) : QStringLiteral("NULL"); };
        // The partner: a goods bill's counterpart, a money bill's partner column.
        const char* partner = t.tradeUnit ? t.counterpart : (t.cash && t.cash->partner ? t.cash->partner : nullptr);
        const QString unit = partner ? opt(partner) : QStringLiteral("NULL");
        // A goods bill's amount is what it books (billMoney): the sum of all its lines after discount,
        // whatever goods the caller may use, less the header's rebate (headers keep their totals in
        // columns that differ by type); other bills keep theirs in SUMMONEY. Either rounded to money, as
        // the bill's ledger row takes it, so that the rows add up to their total.
        const QString amount = (t.goods && t.lines && t.amount)
                                   ? QStringLiteral("belq_money((SELECT total(L.%1) FROM main.%2 L WHERE L.MAINTABLEIDX = H.IDX), %3)")
                                         .arg(QLatin1String(t.amount), QLatin1String(t.lines), report::rebate(t, "H"))
                                   : QStringLiteral("belq_money(%1)").arg(opt("SUMMONEY"));
        // A header that keeps no name of its maker or auditor names them by their user IDX.
        const auto person = [&](const char* name, const char* id) {
            const QString byId = QStringLiteral("(SELECT USRNAM FROM STM_USR WHERE IDX = H.%1)").arg(QLatin1String(id));
            return describedTable(t.header).has(name) ? QStringLiteral("ifnull(H.%1, %2)").arg(QLatin1String(name), byId) : byId;
        };
        QString part = QStringLiteral(
                           "SELECT H.IDX AS hidx, %1 AS btype, %2 AS billtype, H.BILLNUMBER AS BillNumber, H.BILLDATE AS BillDate, "
                           "%3 AS unitIdx, U.UNITNAME AS UnitName, %4 AS stmIdx, S.STMNAM AS STMNAM, %5 AS stmInIdx, "
                           "CAST(ifnull(%6, 0) AS REAL) AS amount, %7 AS BillMan, %8 AS AuditMan, %9 AS memo, %11 AS remark, "
                           "H.DepartID AS dept, H.OperID AS oper, H.BillManID AS maker, H.AuditManID AS auditor, H.AUDIT AS audit, "
                           "H.ISCANCLE AS void, ifnull(H.ishongchong, 0) AS hc "
                           "FROM %10 H LEFT JOIN BEIM_TRADEUNIT U ON U.IDX = %3 LEFT JOIN DEIM_STM S ON S.IDX = %4")
                           .arg(t.type)
                           .arg(lit(journalName(t)), unit, col("H", wh), col("H", whIn), amount, person("BillMan", "BillManID"),
                                person("AuditMan", "AuditManID"), opt("memo"), QLatin1String(t.header), opt("REMARK"));
        if (t.shared) part += QStringLiteral(" WHERE H.BILLTYPEIDX = %1").arg(t.type);
        parts << part;
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

// A condition row of the packet.
struct Cond {
    int id = 0;
    QString field, op, v1, v2, str;
    int queryType = 0;
};

std::vector<Cond> readConditions(const DataPacket* p) {
    std::vector<Cond> out;
    if (!p) return out;
    const int iId = p->fieldIndex(QStringLiteral("ID")), iUse = p->fieldIndex(QStringLiteral("isUse")), iField = p->fieldIndex(QStringLiteral("FieldName")),
              iType = p->fieldIndex(QStringLiteral("QueryType")), iOp = p->fieldIndex(QStringLiteral("QueryTypeStr")),
              iV1 = p->fieldIndex(QStringLiteral("QueryVal1")), iV2 = p->fieldIndex(QStringLiteral("QueryVal2")),
              iStr = p->fieldIndex(QStringLiteral("QueryStr"));
    if (iId < 0) return out;
    auto at = [](const VariantList& r, int i) { return i >= 0 && size_t(i) < r.size() && !r[size_t(i)].isNull() ? r[size_t(i)] : Variant(); };
    for (const VariantList& r : p->rows) {
        Cond c;
        c.id = at(r, iId).toInt();
        // A row the dialog marked unused carries no condition.
        const Variant use = at(r, iUse);
        if (!use.isNull() && !use.toBool() && c.id >= 100) continue;
        c.field = at(r, iField).toString().trimmed();
        c.queryType = at(r, iType).toInt();
        c.op = at(r, iOp).toString().trimmed();
        c.v1 = at(r, iV1).toString().trimmed();
        c.v2 = at(r, iV2).toString().trimmed();
        c.str = at(r, iStr).toString().trimmed();
        out.push_back(c);
    }
    return out;
}

// A WHERE clause under construction with its bound values.
struct RunnerWhere {
    QStringList terms;
    std::vector<Variant> binds;
    QString bind(const Variant& v) {
        binds.push_back(v);
        return QStringLiteral("?%1").arg(binds.size());
    }
    QString sql() const { return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")); }
};

bool positiveId(const QString& v, int64_t* out) {
    bool ok = false;
    const int64_t n = v.toLongLong(&ok);
    if (!ok || n <= 0) return false;
    *out = n;
    return true;
}

QString dateOf(const QString& v) {
    const QDate d = QDate::fromString(v.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) throw DbError(QStringLiteral("查询日期无效：%1").arg(v.left(20)));
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The fixed condition rows over the columns of a source (`lineLevel`: goods, category and batch exist).
// The terms on a line's goods, category or batch go to `lineTerms` when it is given (their values bound
// in `w` all the same), else to `w`'s.
void fixedConditions(sqlite3* db, const std::vector<Cond>& conds, bool lineLevel, RunnerWhere* w, QStringList* lineTerms = nullptr) {
    int64_t id = 0;
    for (const Cond& c : conds) {
        QStringList& lineTerm = lineTerms ? *lineTerms : w->terms;
        switch (c.id) {
            case 1:
                if (!c.v1.isEmpty()) w->terms << QStringLiteral("substr(BillDate, 1, 10) >= %1").arg(w->bind(dateOf(c.v1)));
                if (!c.v2.isEmpty()) w->terms << QStringLiteral("substr(BillDate, 1, 10) <= %1").arg(w->bind(dateOf(c.v2)));
                break;
            case 2: {
                // One trade unit or several, their IDX values joined by ",".
                QStringList ids;
                for (const QString& part : c.v1.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    if (positiveId(part.trimmed(), &id)) ids << w->bind(id);
                if (!ids.isEmpty()) w->terms << QStringLiteral("unitIdx IN (%1)").arg(ids.join(QLatin1Char(',')));
                break;
            }
            case 3:
                if (c.str != QLatin1String("NoFenCang") && positiveId(c.v1, &id)) w->terms << QStringLiteral("stmIdx = %1").arg(w->bind(id));
                break;
            case 15:
                if (positiveId(c.v1, &id)) w->terms << QStringLiteral("stmInIdx = %1").arg(w->bind(id));
                break;
            case 4:
                if (lineLevel && positiveId(c.v1, &id)) {
                    Stmt st(db, QStringLiteral("SELECT SortCode FROM BEIM_GOODSORT WHERE IDX = ?1"));
                    st.bind(1, id);
                    const QString code = st.step() ? st.text(0) : QString();
                    if (code.isEmpty()) {
                        lineTerm << QStringLiteral("0");  // a category that is gone holds nothing
                    } else {
                        const QString p = w->bind(code);
                        lineTerm << QStringLiteral("substr(sortCode, 1, length(%1)) = %1 COLLATE NOCASE").arg(p);
                    }
                }
                break;
            case 5:
                if (lineLevel && positiveId(c.v1, &id)) lineTerm << QStringLiteral("goodsIdx = %1").arg(w->bind(id));
                break;
            case 16:
                if (lineLevel && positiveId(c.v1, &id)) lineTerm << QStringLiteral("batchIdx = %1").arg(w->bind(id));
                break;
            case 6: {
                if (c.v1.isEmpty()) break;
                QStringList types;
                for (const QString& part : c.v1.split(QRegularExpression(QStringLiteral("[,;|\\s]+")), Qt::SkipEmptyParts)) {
                    bool ok = false;
                    const int t = part.toInt(&ok);
                    if (!ok) throw DbError(QStringLiteral("单据类型条件无效"));
                    types << QString::number(t);
                }
                if (!types.isEmpty()) w->terms << QStringLiteral("btype IN (%1)").arg(types.join(QLatin1Char(',')));
                break;
            }
            case 7:
                switch (c.v1.toInt()) {
                    case 1:
                        w->terms << QStringLiteral("audit <> 0 AND void = 0");
                        break;
                    case 2:
                        w->terms << QStringLiteral("void <> 0");
                        break;
                    case 3:
                        w->terms << QStringLiteral("hc = 1");
                        break;
                    case 4:
                        w->terms << QStringLiteral("hc = 2");
                        break;
                    default:
                        break;
                }
                break;
            case 10:
                if (positiveId(c.v1, &id)) w->terms << QStringLiteral("dept = %1").arg(w->bind(id));
                break;
            case 11:
                if (positiveId(c.v1, &id)) w->terms << QStringLiteral("oper = %1").arg(w->bind(id));
                break;
            case 12:
                if (positiveId(c.v1, &id)) w->terms << QStringLiteral("maker = %1").arg(w->bind(id));
                break;
            case 13:
                if (positiveId(c.v1, &id)) w->terms << QStringLiteral("auditor = %1").arg(w->bind(id));
                break;
            default:
                break;
        }
    }
}

// Column rows: a filter on a field the report answers, with the dialog's operators.
void columnConditions(const std::vector<Cond>& conds, const QStringList& fields, RunnerWhere* w) {
    for (const Cond& c : conds) {
        if (c.id < 100 || c.v1.isEmpty()) continue;
        QString field;
        for (const QString& f : fields)
            if (f.compare(c.field, Qt::CaseInsensitive) == 0) field = f;
        if (field.isEmpty()) continue;  // a column of the layout that this report does not answer
        const QString f = QStringLiteral("R.\"%1\"").arg(field);
        if (c.queryType == 1) {
            bool ok = false;
            const double v = c.v1.toDouble(&ok);
            if (!ok) throw DbError(QStringLiteral("请输入正确的数值！"));
            static const QHash<QString, QString> ops{{QStringLiteral("等于"), QStringLiteral("=")},      {QStringLiteral("大于"), QStringLiteral(">")},
                                                     {QStringLiteral("大于等于"), QStringLiteral(">=")}, {QStringLiteral("小于"), QStringLiteral("<")},
                                                     {QStringLiteral("小于等于"), QStringLiteral("<=")}, {QStringLiteral("不等于"), QStringLiteral("<>")}};
            const QString op = ops.value(c.op, QStringLiteral("="));
            w->terms << QStringLiteral("CAST(%1 AS REAL) %2 %3").arg(f, op, w->bind(v));
        } else {
            const QString p = w->bind(c.v1);
            const QString text = QStringLiteral("ifnull(CAST(%1 AS TEXT), '')").arg(f);
            if (c.op == QLatin1String("等于"))
                w->terms << QStringLiteral("%1 = %2 COLLATE NOCASE").arg(text, p);
            else if (c.op == QLatin1String("不等于"))
                w->terms << QStringLiteral("%1 <> %2 COLLATE NOCASE").arg(text, p);
            else if (c.op == QLatin1String("前包含"))
                w->terms << QStringLiteral("substr(%1, 1, length(%2)) = %2 COLLATE NOCASE").arg(text, p);
            else if (c.op == QLatin1String("不包含"))
                w->terms << QStringLiteral("instr(lower(%1), lower(%2)) = 0").arg(text, p);
            else
                w->terms << QStringLiteral("instr(lower(%1), lower(%2)) > 0").arg(text, p);
        }
    }
}

}  // namespace

const ReportDef* reportDef(int number) {
    for (const ReportDef& r : kReports)
        if (r.number == number) return &r;
    return nullptr;
}

const ReportDef* reportDefs(int* count) {
    *count = int(std::size(kReports));
    return kReports;
}

namespace {

// What each kind of report selects over its source rows, how it groups them and how the answer is ordered.
struct ReportSelect {
    const char* select;
    const char* group;
    const char* order;
};
// The bill lists (the journal and the pending bills) answer one row per bill.
constexpr ReportSelect kBillList = {
    "hidx AS IDX, btype AS BillTypeIDX, billtype, BillNumber, BillDate, UnitName, STMNAM, amount AS SUMMONEY, BillMan, AuditMan, memo, "
    "audit AS AUDIT, void AS ISCANCLE, hc AS ishongchong",
    "", "BillDate, BillNumber, BillTypeIDX, IDX"};
// By report kind, in the order of its values.
constexpr ReportSelect kReportSelects[] = {
    // ByUnit
    {"unitIdx AS IDX, max(UnitCode) AS UnitCode, max(UnitName) AS UnitName, sum(qty) AS NUMBER, sum(amount) AS SUMMONEY", " GROUP BY unitIdx", "UnitCode, IDX"},
    // ByBill
    {"hidx AS IDX, max(btype) AS BillTypeIDX, max(BillNumber) AS BillNumber, max(BillDate) AS BillDate, max(UnitName) AS UnitName, "
     "max(STMNAM) AS STMNAM, sum(qty) AS NUMBER, sum(amount) AS SUMMONEY, max(hc) AS ishongchong",
     " GROUP BY hidx", "BillDate, BillNumber"},
    // ByGoods
    {"goodsIdx AS IDX, max(GoodCode) AS GoodCode, max(GoodName) AS GoodName, max(GoodSpec) AS GoodSpec, max(GoodUnit) AS GoodUnit, "
     "sum(qty) AS NUMBER, sum(net) AS SUMMONEY",
     " GROUP BY goodsIdx", "GoodCode, IDX"},
    // ByWarehouse
    {"stmIdx AS IDX, max(STMNAM) AS STMNAM, max(STMNAM) AS StmName, sum(qty) AS NUMBER, sum(amount) AS SUMMONEY", " GROUP BY stmIdx", "STMNAM, IDX"},
    // Detail
    {"hidx AS IDX, btype AS BillTypeIDX, BillNumber, BillDate, UnitName, STMNAM, InSTMNAM, GoodCode, GoodName, GoodSpec, GoodUnit, Batch, "
     "qty AS NUMBER, price AS UNITPRICE, net AS SUMMONEY, hc AS ishongchong",
     "", "BillDate, BillNumber, IDX"},
    kBillList,  // Journal
    kBillList,  // Pending
    // BatchSummary
    {"goodsIdx AS IDX, max(GoodCode) AS GoodCode, max(GoodName) AS GoodName, max(GoodSpec) AS GoodSpec, stmIdx AS StmID, "
     "max(STMNAM) AS StmName, max(STMNAM) AS STMNAM, batchIdx AS BatchID, max(Batch) AS BatchCode, max(Batch) AS Batch, sum(qty) AS NUMBER, "
     "max(price) AS UNITPRICE, sum(qty * price) AS SUMMONEY",
     " GROUP BY goodsIdx, stmIdx, batchIdx", "GoodCode, StmName, Batch"},
    // BatchDetail
    {"hidx AS IDX, btype AS BillTypeIDX, BillNumber, BillDate, GoodCode, GoodName, GoodSpec, STMNAM, Batch, qty AS NUMBER, "
     "price AS UNITPRICE, amount AS SUMMONEY",
     "", "BillDate, BillNumber, subIdx"},
};
static_assert(std::size(kReportSelects) == K::BatchDetail + 1);

// The reports that total goods lines by partner, goods or warehouse read the names of what a row is of
// once per row of the answer, after the lines are totalled, rather than once per line: the same names
// (a line names its partner, goods or warehouse by key, and a name the caller may not read is null
// either way), in the columns and order of kReportSelects.
struct NamedTotals {
    K kind;
    const char* key;    // the column of the lines the rows are of
    const char* names;  // over the names' table, alias N
    const char* table;
};
constexpr NamedTotals kNamedTotals[] = {
    {K::ByUnit, "unitIdx", "N.UNITCODE AS UnitCode, N.UNITNAME AS UnitName", "BEIM_TRADEUNIT"},
    {K::ByGoods, "goodsIdx", "N.GOODCODE AS GoodCode, N.GOODNAME AS GoodName, N.GOODSPEC AS GoodSpec, N.GoodUnit AS GoodUnit", "BEIM_GOODS"},
    {K::ByWarehouse, "stmIdx", "N.STMNAM AS STMNAM, N.STMNAM AS StmName", "DEIM_STM"},
};

}  // namespace

report::Query reportQuery(sqlite3* db, const Identity& who, int number, const DataPacket* conditions, int rightsObject) {
    const ReportDef* r = reportDef(number);
    if (!r) throw DbError(QStringLiteral("报表编号无效：%1").arg(number));
    if (!userHasRight(db, who.userIdx, rightsObject > 0 ? rightsObject : number, 1)) throw DbError(QStringLiteral("您没有【查看】该单据的权限！"));
    const std::vector<Cond> conds = readConditions(conditions);

    RunnerWhere w;  // over the source rows
    QString source;
    const BillType* lineType = nullptr;  // the lines of one goods bill type, made once what they must name is known
    bool lineLevel = true;
    switch (r->kind) {
        case K::Journal:
        case K::Pending:
            lineLevel = false;
            source = headerSource();
            break;
        case K::BatchSummary:
            source = QStringLiteral(
                "SELECT B.IDX AS batchIdx, B.GOODSIDX AS goodsIdx, G.GOODCODE AS GoodCode, G.GOODNAME AS GoodName, G.GOODSPEC AS GoodSpec, "
                "GS.SortCode AS sortCode, B.STMIDX AS stmIdx, S.STMNAM AS STMNAM, B.BATCHCODE AS Batch, "
                "CAST(ifnull(B.USABLENUMBER, 0) AS REAL) AS qty, CAST(ifnull(B.STOCKPRICE, 0) AS REAL) AS price, B.INDATE AS BillDate "
                "FROM DEIM_INPRICETAB B LEFT JOIN BEIM_GOODS G ON G.IDX = B.GOODSIDX LEFT JOIN BEIM_GOODSORT GS ON GS.IDX = G.SORTIDX "
                "LEFT JOIN DEIM_STM S ON S.IDX = B.STMIDX");
            break;
        case K::BatchDetail: {
            // The moves of a batch are its stock's, as the stock in/out detail's: every movement of a
            // goods and warehouse the caller's views show counts, whoever made its bill (the ledger read
            // whole); one of a bill his views do not show keeps its day, type, warehouse and figures, not
            // its number nor its keys (the bill's and its line's). Prices follow the report's own rule below.
            const QString seen = report::billSeen("L.BillType", "L.BillID");
            source = QStringLiteral(
                         "SELECT CASE WHEN %1 THEN L.BillID ELSE 0 END AS hidx, L.BillType AS btype, "
                         "CASE WHEN %1 THEN L.BillNo END AS BillNumber, L.BillDate AS BillDate, L.GoodID AS goodsIdx, "
                         "G.GOODCODE AS GoodCode, G.GOODNAME AS GoodName, G.GOODSPEC AS GoodSpec, GS.SortCode AS sortCode, L.StmID AS stmIdx, "
                         "S.STMNAM AS STMNAM, L.BatchID AS batchIdx, L.Batch AS Batch, "
                         "CAST(CASE WHEN L.InOutType = 2 THEN -ifnull(L.Number, 0) WHEN L.InOutType = 3 THEN 0 ELSE ifnull(L.Number, 0) END AS REAL) AS qty, "
                         "CAST(ifnull(L.UnitPrice, 0) AS REAL) AS price, "
                         "CAST(CASE WHEN L.InOutType = 2 THEN -ifnull(L.Amount, 0) ELSE ifnull(L.Amount, 0) END AS REAL) AS amount, "
                         "CASE WHEN %1 THEN L.SubID ELSE 0 END AS subIdx "
                         "FROM main.StorLog L %2 BEIM_GOODS G ON G.IDX = L.GoodID LEFT JOIN BEIM_GOODSORT GS ON GS.IDX = G.SORTIDX "
                         "%2 DEIM_STM S ON S.IDX = L.StmID WHERE ifnull(L.BatchID, 0) <> 0")
                         .arg(seen, narrowedReads(db) ? QStringLiteral("JOIN") : QStringLiteral("LEFT JOIN"));
            break;
        }
        default: {
            const BillType* t = posting::goodsBillType(r->billType);
            if (!t) throw DbError(QStringLiteral("报表编号无效：%1").arg(number));
            lineType = t;
            w.terms << QStringLiteral("audit <> 0 AND void = 0");
            break;
        }
    }
    if (r->kind == K::Pending) w.terms << QStringLiteral("audit = 0 AND void = 0");
    if (r->kind == K::Journal && std::none_of(conds.begin(), conds.end(), [](const Cond& c) { return c.id == 7 && c.v1.toInt() != 0; }))
        w.terms << QStringLiteral("void = 0");
    // The totals by bill, partner and warehouse add up bills (`byBills`): a bill counts with the amount
    // it books (its stored line amounts summed and rounded to money once, less its rebate), as its
    // ledger row takes it, and with every line, whatever goods the caller may use, whenever the
    // conditions take all of it, a condition on goods, a category or a batch included. Such a condition
    // that takes only some lines of a bill counts those lines, each with its net amount as the reports
    // by goods count it (report::lineNet); the rebate belongs to the whole bill and to none of them.
    const bool byBills = lineType && (r->kind == K::ByBill || r->kind == K::ByUnit || r->kind == K::ByWarehouse);
    QStringList lineTerms;
    // The bills are those the caller's views show (his own without LOOKOTHERBILL).
    fixedConditions(db, conds, lineLevel, &w, byBills ? &lineTerms : nullptr);

    const ReportSelect& picked = kReportSelects[r->kind];
    QString select = QString::fromLatin1(picked.select);
    const QString group = QString::fromLatin1(picked.group), order = QString::fromLatin1(picked.order);
    // The pending bills also answer the bill's own remark.
    if (r->kind == K::Pending) select += QStringLiteral(", remark AS REMARK");
    if (r->kind == K::BatchDetail) select += QStringLiteral(", subIdx");
    const NamedTotals* named = nullptr;
    if (lineType)
        for (const NamedTotals& n : kNamedTotals)
            if (n.kind == r->kind) named = &n;
    // A row of bills sums their amounts, a row of lines the lines' net amounts.
    if (named) select = QStringLiteral("%1 AS IDX, sum(qty) AS NUMBER, sum(%2) AS SUMMONEY").arg(QLatin1String(named->key), byBills ? "amount" : "net");
    // What the statement reads of the source rows (the order names the answer's own columns).
    if (lineType)
        source = report::billLineSource(
            *lineType, QStringList{select, group, w.terms.join(QLatin1Char(' ')), lineTerms.join(QLatin1Char(' '))}.join(QLatin1Char(' ')), byBills);
    QString inner;
    if (!byBills) {
        inner = QStringLiteral("SELECT %1 FROM (%2) B%3%4").arg(select, source, w.sql(), group);
    } else {
        // Per bill: how many of its lines there are and how many the conditions take.
        const QString taken =
            lineTerms.isEmpty() ? QStringLiteral("1") : QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(lineTerms.join(QStringLiteral(" AND ")));
        inner = QStringLiteral(
                    "SELECT %1 FROM (SELECT hidx, max(btype) AS btype, max(BillNumber) AS BillNumber, max(BillDate) AS BillDate, max(unitIdx) AS unitIdx, "
                    "max(UnitCode) AS UnitCode, max(UnitName) AS UnitName, max(stmIdx) AS stmIdx, max(STMNAM) AS STMNAM, max(hc) AS hc, "
                    "total(taken * qty) AS qty, CASE WHEN sum(taken) = count(*) THEN belq_money(total(amount), max(favour)) "
                    "ELSE total(CASE WHEN taken THEN net END) END AS amount "
                    "FROM (SELECT *, %5 AS taken FROM (%2) B%3) B GROUP BY hidx HAVING sum(taken) > 0) B%4")
                    .arg(select, source, w.sql(), group, taken);
    }
    if (named)
        inner = QStringLiteral("SELECT A.IDX AS IDX, %1, A.NUMBER AS NUMBER, A.SUMMONEY AS SUMMONEY FROM (%2) A LEFT JOIN %3 N ON N.IDX = A.IDX")
                    .arg(QLatin1String(named->names), inner, QLatin1String(named->table));

    // The fields the report answers, for the column rows.
    QStringList fields;
    {
        Stmt probe(db, QStringLiteral("SELECT * FROM (%1) R LIMIT 0").arg(inner));
        for (int i = 0; i < sqlite3_column_count(probe.get()); ++i) fields << QString::fromUtf8(sqlite3_column_name(probe.get(), i));
    }
    RunnerWhere outer;
    outer.binds = w.binds;
    columnConditions(conds, fields, &outer);
    report::Query q{.sql = QStringLiteral("SELECT * FROM (%1) R%2 ORDER BY %3").arg(inner, outer.sql(), order), .binds = outer.binds, .shape = {}};

    AnswerShape& shape = q.shape;
    shape.retype({"IDX", "BillTypeIDX", "ishongchong", "StmID", "BatchID", "subIdx"}, FieldType::Integer);
    shape.retype({"NUMBER", "UNITPRICE", "SUMMONEY"}, FieldType::Float);
    shape.retype({"UnitCode", "UnitName", "STMNAM", "StmName", "InSTMNAM", "GoodCode", "GoodName", "GoodSpec", "GoodUnit", "Batch", "BatchCode", "billtype",
                  "BillNumber", "BillMan", "AuditMan", "memo", "REMARK"},
                 FieldType::WideString, 100);
    shape.retype({"AUDIT", "ISCANCLE"}, FieldType::Boolean, -1);
    shape.retype("BillDate", FieldType::DateTime);
    if (r->kind == K::Pending) {
        // Bills of every type: each row's amount follows the visibility of its own bill type.
        const int fType = int(fields.indexOf(QStringLiteral("BillTypeIDX")));
        auto visible = std::make_shared<QHash<int, bool>>();
        shape.blankWhen(QStringLiteral("SUMMONEY"), [db, &who, fType, visible](sqlite3_stmt* st) {
            const int type = fType < 0 ? 0 : int32_t(sqlite3_column_int64(st, fType));
            auto it = visible->constFind(type);
            if (it == visible->constEnd()) it = visible->insert(type, pricesVisible(db, who, type));
            return !it.value();
        });
    } else if (!pricesVisible(db, who, r->billType)) {
        shape.blank(QStringLiteral("UNITPRICE")).blank(QStringLiteral("SUMMONEY"));
    }
    return q;
}

void queryQueryReport(QueryContext& c) {
    guardedMethod(c, 6, "QueryReport", [&](QString* error) {
        if (!leadIsSession(c, error)) return false;
        // SYS and LOOKOTHERBILL (arguments 4 and 5) are the session's, whatever the client sent.
        const int number = c.args[5].toInt();
        const DataPacket* conditions = c.args[6].packet();
        sqlite3* db = c.pool.get(c.who.databaseName);
        try {
            c.encoded.emplace_back(6, report::answer(db, reportQuery(db, c.who, number, conditions)));
            c.args[6] = Variant();
        } catch (const DbError& e) {
            *error = e.text();
            return false;
        }
        return true;
    });
}

}  // namespace belq::server
