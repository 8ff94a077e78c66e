/*
 * Holds the shared helpers of the list commands. Before a change packet is applied, its rows are
 * checked against the user's add and modify rights. Other helpers find the first row anywhere that
 * names a key and caption its table, sum a warehouse's stock, read money account balances from the
 * posting ledger, count the bills that name a money account, and turn a date argument into an ISO
 * day.
 */
#include "BSCE_lists_util.h"
#include "BillCatalogue.h"
#include "Rounding.h"

#include <QDate>

#include <cmath>

namespace belq::server::lists {

// A logged-in user is always required; a rights object of 0 or less skips the rights check. Each
// right is checked once, however many rows need it, and an empty packet passes.
bool rowsAllowed(CommandContext& c, const DeltaPacket& d, int rightsObject) {
    constexpr int kAdd = 2, kModify = 4;
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    if (rightsObject <= 0) return true;
    sqlite3* db = c.accountDb();
    bool needAdd = false, needModify = false;
    // Any row kind other than Insert, deletes included, needs the modify right.
    for (const DeltaRow& r : d.rows) (r.kind == ChangeKind::Insert ? needAdd : needModify) = true;
    if (needAdd && !userHasRight(db, c.who.userIdx, rightsObject, kAdd)) return c.fail(QStringLiteral("您没有添加该单据的权限！"));
    if (needModify && !userHasRight(db, c.who.userIdx, rightsObject, kModify)) return c.fail(QStringLiteral("您没有修改该单据的权限！"));
    return true;
}

// The packet is argument 2. With no packet and no error, *result is true and null comes back, so
// null alone does not mean failure.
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
            // The hit is named by the table's caption plus its trimmed bill number, e.g.
            // "<caption> XS001". A table without BILLNUMBER, or a blank number, gives the caption
            // alone.
            const bool numbered = cols.contains(QStringLiteral("BILLNUMBER"));
            Stmt st(db, QStringLiteral("SELECT %1 FROM main.\"%2\" WHERE \"%3\" = ?1 LIMIT 1")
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

// Catalogue headers are compared with the upper-cased name, so they match only if written in upper
// case. Unknown tables keep their own name.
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

// Each row adds its absolute quantity, so rows of 5 and -3 give 8. The unqualified form reads the
// first BEIM_STOINFOR that SQLite resolves, which a temp table would shadow.
double warehouseStock(sqlite3* db, int64_t warehouseIdx, StockRows rows) {
    Stmt st(db, rows == StockRows::All ? QStringLiteral("SELECT total(abs(STORAGENUMBER)) FROM main.BEIM_STOINFOR WHERE STMIDX = ?1")
                                       : QStringLiteral("SELECT total(abs(STORAGENUMBER)) FROM BEIM_STOINFOR WHERE STMIDX = ?1"));
    st.bind(1, warehouseIdx);
    return st.step() ? sqlite3_column_double(st.get(), 0) : 0.0;
}

namespace {

// Columns of bills that name a money account (audited or not).
struct AccountUse {
    const char* table;
    const char* column;
};
// DEIM_BANKINOUT appears twice, so a transfer naming the account on both sides counts twice.
constexpr AccountUse kAccountUses[] = {
    {"DEIM_GATHERSUB", "ACCOUNTIDX"},        {"DEIM_PAYMENTSUB", "ACCOUNTIDX"},       {"DEIM_BANKINOUT", "RECACCOUNTIDX"},
    {"DEIM_BANKINOUT", "PAYACCOUNTIDX"},     {"DEIM_EXPENSEMTB", "BALANCEACTIDX"},    {"DEIM_OTHERINCOMEMTB", "BALANCEACTIDX"},
    {"DEIM_ADJUSTACCOUNTMTB", "ACCOUNTIDX"}, {"DEIM_ADJUSTACCOUNTSUB", "ACCOUNTIDX"}, {"DEIM_SALEBILLMTB", "GATHERINGPAYACCIDX"},
    {"DEIM_SALEORDERMTB", "BALANCEACTIDX"},  {"DEIM_STOCKMTB", "BALANCEACCOUNTIDX"},  {"DEIM_SALERECEDEMTB", "BANLANCEACCOUNTIDX"},
};

}  // namespace

// An account with no ledger rows has no entry in the result.
QHash<int64_t, double> moneyBalances(sqlite3* db) {
    QHash<int64_t, double> out;
    // The money ledger of the posting engine holds every movement.
    Stmt st(db, QStringLiteral("SELECT AccountID, total(InMoney) - total(OutMoney) FROM AccountLog GROUP BY AccountID"));
    while (st.step()) out[st.int64(0)] = roundMoney(sqlite3_column_double(st.get(), 1));
    return out;
}

int64_t moneyAccountUses(sqlite3* db, int64_t accountIdx) {
    int64_t n = 0;
    for (const AccountUse& u : kAccountUses) {
        Stmt st(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?1").arg(QLatin1String(u.table), QLatin1String(u.column)));
        st.bind(1, accountIdx);
        if (st.step()) n += st.int64(0);
    }
    return n;
}

// An invalid date gives an empty string.
QString dayText(const Variant& v) {
    const QDate d = v.toDateTime().date();
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

}  // namespace belq::server::lists
