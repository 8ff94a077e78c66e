#include "BSCE_lists_util.h"
#include "Rounding.h"

#include <QDate>

#include <cmath>

namespace belq::server::lists {

namespace {

int fieldOf(const DeltaPacket& d, const QString& field) { return d.fieldIndex(field); }

}  // namespace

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

Variant valueAfter(const DeltaPacket& d, const DeltaRow& r, const QString& field) {
    const int i = fieldOf(d, field);
    if (i < 0) return {};
    const size_t k = size_t(i);
    if (r.kind == ChangeKind::Insert) return k < r.current.size() ? r.current[k] : Variant();
    if (r.kind == ChangeKind::Modify && k < r.changed.size() && r.changed[k] && k < r.current.size()) return r.current[k];
    return k < r.original.size() ? r.original[k] : Variant();
}

Variant valueBefore(const DeltaPacket& d, const DeltaRow& r, const QString& field) {
    const int i = fieldOf(d, field);
    if (i < 0 || r.kind == ChangeKind::Insert) return {};
    return size_t(i) < r.original.size() ? r.original[size_t(i)] : Variant();
}

bool changes(const DeltaPacket& d, const DeltaRow& r, const QString& field) {
    const int i = fieldOf(d, field);
    if (i < 0) return false;
    if (r.kind == ChangeKind::Insert) return true;
    return r.kind == ChangeKind::Modify && size_t(i) < r.changed.size() && r.changed[size_t(i)];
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
    static const QHash<QString, QString> names{
        {QStringLiteral("DEIM_STOCKORDERMTB"), QStringLiteral("采购订单")},   {QStringLiteral("DEIM_STOCKMTB"), QStringLiteral("采购单")},
        {QStringLiteral("DEIM_RESTOCKMTB"), QStringLiteral("采购退货单")},    {QStringLiteral("DEIM_SALEORDERMTB"), QStringLiteral("销售订单")},
        {QStringLiteral("DEIM_SALEBILLMTB"), QStringLiteral("销售单")},       {QStringLiteral("DEIM_SALERECEDEMTB"), QStringLiteral("销售退货单")},
        {QStringLiteral("DEIM_DRAWSTUFFMTB"), QStringLiteral("领料单")},      {QStringLiteral("DEIM_RECEDESTUFFMTB"), QStringLiteral("退料单")},
        {QStringLiteral("DEIM_BSCOUTSTOMTB"), QStringLiteral("其他出库单")},  {QStringLiteral("DEIM_BSCINSTOMTB"), QStringLiteral("其他入库单")},
        {QStringLiteral("DEIM_STOADJUSTMTB"), QStringLiteral("调拨单")},      {QStringLiteral("DEIM_PRODUCTINSTOMTB"), QStringLiteral("产品进仓单")},
        {QStringLiteral("DEIM_STOADJUSTPRICEMTB"), QStringLiteral("调价单")}, {QStringLiteral("DEIM_STOCHECKMTB"), QStringLiteral("盘点单")},
        {QStringLiteral("DEIM_ZUZHUANGMTB"), QStringLiteral("组装单")},       {QStringLiteral("DEIM_CHAIXIEMTB"), QStringLiteral("拆卸单")},
        {QStringLiteral("DEIM_EXPENSEMTB"), QStringLiteral("费用开支单")},    {QStringLiteral("DEIM_OTHERINCOMEMTB"), QStringLiteral("其他收入单")},
        {QStringLiteral("DEIM_GATHERMTB"), QStringLiteral("收款单")},         {QStringLiteral("DEIM_PAYMENTMTB"), QStringLiteral("付款单")},
        {QStringLiteral("DEIM_BANKINOUT"), QStringLiteral("存取款单")},       {QStringLiteral("DEIM_ADJUSTACCOUNTMTB"), QStringLiteral("资金调整单")},
        {QStringLiteral("DEIM_ADJUSTRECEPAYMTB"), QStringLiteral("往来调整单")}, {QStringLiteral("BEIM_EMPLOYEE"), QStringLiteral("员工资料")},
        {QStringLiteral("BEIM_TRADEUNIT"), QStringLiteral("往来单位")},       {QStringLiteral("BEIM_STOINFOR"), QStringLiteral("货品库存")},
    };
    return names.value(table.toUpper(), table);
}

std::optional<QList<int64_t>> grantedKeys(sqlite3* db, int userIdx, bool sysUser, GrantKind kind) {
    if (sysUser || userIdx == 1) return std::nullopt;
    const char* allFlag = nullptr;
    QStringList keyCols;
    switch (kind) {
    case GrantKind::Warehouse:
        allFlag = "LOOKCangku";
        keyCols = {QStringLiteral("STMIDX"), QStringLiteral("STORAGEIDX")};
        break;
    case GrantKind::MoneyAccount:
        allFlag = "LOOKZhanghu";
        keyCols = {QStringLiteral("ACCOUNTIDX")};
        break;
    case GrantKind::TradeUnit:
        allFlag = "LOOKDanwei";
        keyCols = {QStringLiteral("TRADEUNITIDX")};
        break;
    }
    {
        Stmt st(db, QStringLiteral("SELECT %1 FROM STM_USR WHERE IDX = ?1").arg(QLatin1String(allFlag)));
        st.bind(1, int64_t(userIdx));
        if (st.step() && st.int64(0) != 0) return std::nullopt;
    }
    QList<int64_t> keys;
    for (const QString& table : allTables(db)) {
        if (!table.startsWith(QLatin1String("STM_USR"), Qt::CaseInsensitive) && !table.startsWith(QLatin1String("BEIM_USER"), Qt::CaseInsensitive))
            continue;
        const QHash<QString, QString> cols = tableColumns(db, table);
        const QString user = cols.value(QStringLiteral("USERIDX"), cols.value(QStringLiteral("USRIDX")));
        if (user.isEmpty()) continue;
        for (const QString& k : keyCols) {
            if (!cols.contains(k)) continue;
            Stmt st(db, QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ?1").arg(cols.value(k), table, user));
            st.bind(1, int64_t(userIdx));
            while (st.step())
                if (!keys.contains(st.int64(0))) keys << st.int64(0);
            break;
        }
    }
    return keys;
}

QString inList(const QList<int64_t>& keys) {
    if (keys.isEmpty()) return QStringLiteral("IN (NULL)");
    QStringList parts;
    for (int64_t k : keys) parts << QString::number(k);
    return QStringLiteral("IN (") + parts.join(QLatin1Char(',')) + QStringLiteral(")");
}

double warehouseStock(sqlite3* db, int64_t warehouseIdx) {
    Stmt st(db, QStringLiteral("SELECT total(abs(STORAGENUMBER)) FROM BEIM_STOINFOR WHERE STMIDX = ?1"));
    st.bind(1, warehouseIdx);
    return st.step() ? sqlite3_column_double(st.get(), 0) : 0.0;
}

namespace {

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

QString dayText(const Variant& v) {
    const QDate d = v.toDateTime().date();
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

}  // namespace belq::server::lists
