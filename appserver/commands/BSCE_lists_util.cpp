#include "BSCE_lists_util.h"
#include "BillCatalogue.h"
#include "Rounding.h"

#include <QDate>

#include <cmath>

namespace belq::server::lists {

bool rowsAllowed(CommandContext& c, const DeltaPacket& d, int rightsObject) {
    constexpr int kAdd = 2, kModify = 4;
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    if (rightsObject <= 0) return true;
    sqlite3* db = c.accountDb();
    bool needAdd = false, needModify = false;
    for (const DeltaRow& r : d.rows) (r.kind == ChangeKind::Insert ? needAdd : needModify) = true;
    if (needAdd && !userHasRight(db, c.who.userIdx, rightsObject, kAdd)) return c.fail(QStringLiteral("您没有添加该单据的权限！"));
    if (needModify && !userHasRight(db, c.who.userIdx, rightsObject, kModify)) return c.fail(QStringLiteral("您没有修改该单据的权限！"));
    return true;
}

const DeltaPacket* deltaToApply(CommandContext& c, int rightsObject, bool* result) {
    bool bad = false;
    const DeltaPacket* d = deltaArg(c, 2, &bad);
    *result = bad ? c.fail(QStringLiteral("参数不是变更数据包")) : !d || rowsAllowed(c, *d, rightsObject);
    return *result ? d : nullptr;
}

std::optional<QString> firstUse(sqlite3* db, const QStringList& columns, int64_t key, const QStringList& skipTables) {
    for (const QString& table : allTables(db)) {
        if (skipTables.contains(table, Qt::CaseInsensitive)) continue;
        const QHash<QString, QString> cols = tableColumns(db, table);
        for (const QString& col : columns) {
            const auto it = cols.find(col.toUpper());
            if (it == cols.end()) continue;
            const bool numbered = cols.contains(QStringLiteral("BILLNUMBER"));
            Stmt st(db, QStringLiteral("SELECT %1 FROM \"%2\" WHERE \"%3\" = ?1 LIMIT 1")
                            .arg(numbered ? QStringLiteral("BILLNUMBER") : QStringLiteral("1"), table, it.value()));
            st.bind(1, key);
            if (st.step()) {
                const QString number = numbered ? st.text(0).trimmed() : QString();
                return number.isEmpty() ? tableCaption(table) : tableCaption(table) + QStringLiteral(" ") + number;
            }
        }
    }
    return std::nullopt;
}

QString tableCaption(const QString& table) {
    const QString upper = table.toUpper();
    for (const bills::BillKind& k : bills::kBillKinds)
        if (upper == QLatin1String(k.header)) return QString::fromUtf8(k.reference);
    static const QHash<QString, QString> names{
        {QStringLiteral("BEIM_EMPLOYEE"), QStringLiteral("员工资料")},
        {QStringLiteral("BEIM_TRADEUNIT"), QStringLiteral("往来单位")},
        {QStringLiteral("BEIM_STOINFOR"), QStringLiteral("货品库存")},
    };
    return names.value(upper, table);
}

double warehouseStock(sqlite3* db, int64_t warehouseIdx) {
    Stmt st(db, QStringLiteral("SELECT total(abs(STORAGENUMBER)) FROM BEIM_STOINFOR WHERE STMIDX = ?1"));
    st.bind(1, warehouseIdx);
    return st.step() ? sqlite3_column_double(st.get(), 0) : 0.0;
}

namespace {

// A money movement: the account column of a table, the amount, its sign, and the header that holds
// the audit and void flags (the table itself when empty).
struct Movement {
    const char* table;
    const char* header;
    const char* account;
    const char* amount;   // an expression over the row (alias a) and its header (alias h)
};
constexpr Movement kMovements[] = {
    {"DEIM_GATHERSUB", "DEIM_GATHERMTB", "ACCOUNTIDX", "a.SUMMONEY"},
    {"DEIM_PAYMENTSUB", "DEIM_PAYMENTMTB", "ACCOUNTIDX", "-a.SUMMONEY"},
    {"DEIM_BANKINOUT", "", "RECACCOUNTIDX", "a.SUMMONEY"},
    {"DEIM_BANKINOUT", "", "PAYACCOUNTIDX", "-a.SUMMONEY"},
    {"DEIM_EXPENSEMTB", "", "BALANCEACTIDX", "-a.SUMMONEY"},
    {"DEIM_OTHERINCOMEMTB", "", "BALANCEACTIDX", "a.SUMMONEY"},
    {"DEIM_ADJUSTACCOUNTMTB", "", "ACCOUNTIDX", "CASE WHEN a.ISADD <> 0 THEN a.SUMMONEY ELSE -a.SUMMONEY END"},
};

// Columns of bills that name a money account (audited or not).
struct AccountUse {
    const char* table;
    const char* column;
};
constexpr AccountUse kAccountUses[] = {
    {"DEIM_GATHERSUB", "ACCOUNTIDX"},          {"DEIM_PAYMENTSUB", "ACCOUNTIDX"},        {"DEIM_BANKINOUT", "RECACCOUNTIDX"},
    {"DEIM_BANKINOUT", "PAYACCOUNTIDX"},       {"DEIM_EXPENSEMTB", "BALANCEACTIDX"},     {"DEIM_OTHERINCOMEMTB", "BALANCEACTIDX"},
    {"DEIM_ADJUSTACCOUNTMTB", "ACCOUNTIDX"},   {"DEIM_ADJUSTACCOUNTSUB", "ACCOUNTIDX"},  {"DEIM_SALEBILLMTB", "GATHERINGPAYACCIDX"},
    {"DEIM_SALEORDERMTB", "BALANCEACTIDX"},    {"DEIM_STOCKMTB", "BALANCEACCOUNTIDX"},   {"DEIM_SALERECEDEMTB", "BANLANCEACCOUNTIDX"},
};

}  // namespace

QHash<int64_t, double> moneyBalances(sqlite3* db) {
    QHash<int64_t, double> out;
    // The money ledger of the posting engine, where there is one, holds every movement.
    const QHash<QString, QString> ledger = tableColumns(db, QStringLiteral("AccountLog"));
    if (ledger.contains(QStringLiteral("ACCOUNTID")) && ledger.contains(QStringLiteral("INMONEY")) && ledger.contains(QStringLiteral("OUTMONEY"))) {
        Stmt st(db, QStringLiteral("SELECT AccountID, total(InMoney) - total(OutMoney) FROM AccountLog GROUP BY AccountID"));
        while (st.step()) out[st.int64(0)] = roundMoney(sqlite3_column_double(st.get(), 1));
        return out;
    }
    for (const Movement& m : kMovements) {
        if (!hasColumn(db, m.table, m.account)) continue;
        const bool sub = m.header[0] != 0;
        if (sub && !hasColumn(db, m.header, "AUDIT")) continue;
        const QString from = sub ? QStringLiteral("%1 a JOIN %2 h ON h.IDX = a.MAINTABLEIDX").arg(QLatin1String(m.table), QLatin1String(m.header))
                                 : QStringLiteral("%1 a").arg(QLatin1String(m.table));
        const QString flags = sub ? QStringLiteral("h.AUDIT <> 0 AND h.ISCANCLE = 0") : QStringLiteral("a.AUDIT <> 0 AND a.ISCANCLE = 0");
        Stmt st(db, QStringLiteral("SELECT a.%1, total(%2) FROM %3 WHERE %4 AND a.%1 IS NOT NULL GROUP BY a.%1")
                        .arg(QLatin1String(m.account), QLatin1String(m.amount), from, flags));
        while (st.step()) out[st.int64(0)] += sqlite3_column_double(st.get(), 1);
    }
    for (auto it = out.begin(); it != out.end(); ++it) it.value() = roundMoney(it.value());
    return out;
}

int64_t moneyAccountUses(sqlite3* db, int64_t accountIdx) {
    int64_t n = 0;
    for (const AccountUse& u : kAccountUses) {
        if (!hasColumn(db, u.table, u.column)) continue;
        Stmt st(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?1").arg(QLatin1String(u.table), QLatin1String(u.column)));
        st.bind(1, accountIdx);
        if (st.step()) n += st.int64(0);
    }
    return n;
}

QString dayText(const Variant& v) {
    const QDate d = v.toDateTime().date();
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

}  // namespace belq::server::lists
