// Opening balances: money accounts (DEIM_ACCOUNTINI), receivables (DEIM_SHOUDRECEVEINI) and payables
// (DEIM_OUGHTPAYINI), one row per account or partner; and the partner categories of their lists.
//
// The three lists are rows of one table below and share their commands' handlers:
//   query   QDataByInt(account set, -1 or user IDX, var packet, command, var ok): the stored rows with
//           the account's or partner's name;
//   save    UDeltaData(account set, user name, var delta, var ok, var error, command): the list's
//           changes. An empty delta writes nothing and succeeds. Refused: a change or deletion of an
//           audited row ("数据已审核!"), a row without its account or partner, or one naming an account
//           or partner that does not exist; a second row of one account or partner is a duplicate key.
//           The audit columns are the server's: a save never sets or clears them.
//   audit / unaudit  UDeltaData(row IDX, user name, var account set, var ok, var error, command): audits
//           or takes back the list as one: the row of that IDX must exist, and every row of the list
//           that the caller may use (its account or partner granted) and that is not yet in that state
//           changes in the one transaction; none to change is refused ("数据已审核!" / "数据未审核!").
// An audited row is the start of its account's or partner's balance: its audit writes one ledger row
// (AccountLog for a money account, RecePayLog for a partner) with the bill type below (negative, so
// that no bill type is ever taken for it) and BillID = the row's IDX, dated 1900-01-01 so that it lies
// before every bill and every report range; the unaudit deletes that row. Every reader of the ledgers
// (balances, settlements, month snapshots, reports) so counts the opening balance with no code of its
// own. While a month is closed, opening balances are neither audited nor taken back: the snapshots
// already hold them.
#include "BSCE_lists_util.h"
#include "core/Command.h"

#include "posting/Figures.h"
#include "posting/UserScope.h"
#include "store/Packet.h"
#include "store/Resolver.h"

namespace belq::server {

namespace {

using namespace lists;

constexpr const char* kOpeningDate = "1900-01-01 00:00:00";

struct OpeningList {
    const char* table;
    const char* key;       // the account's or partner's column
    const char* keyTable;  // where the key must exist
    const char* amount;
    const char* auditFlag;
    const char* auditor;    // null: the list keeps none
    const char* auditDate;  // null: the list keeps none
    int rightsObject;
    int ledgerBillType;
    const char* ledger;
    const char* ledgerKey;
    const char* ledgerAmount;
    const char* billNo;
    const char* keyCaption;
    const char* nameColumn;  // the account's or partner's name in keyTable
    const char* nameAlias;   // the name's column in the list
};

constexpr OpeningList kMoney{
    "DEIM_ACCOUNTINI", "ACCOUNTIDX", "BEIM_PAYMENTACCOUNT",     "SUMMONEY",   "AUDIT", nullptr, nullptr, 229, -1, "AccountLog", "AccountID", "InMoney",
    "期初余额",        "帐户",       "GATHERINGPAYMENTACCOUNT", "ACCOUNTNAME"};
constexpr OpeningList kReceivable{"DEIM_SHOUDRECEVEINI", "TRADEUNITIDX", "BEIM_TRADEUNIT", "ACCOUNTBALANCE", "AUDIT",    "AUDITPSN", nullptr,        226, -2,
                                  "RecePayLog",          "TradeID",      "ReceMoney",      "期初应收",       "往来单位", "UNITNAME", "TradeUnitName"};
constexpr OpeningList kPayable{"DEIM_OUGHTPAYINI", "PROVIDERIDX", "BEIM_TRADEUNIT", "ACCOUNTSUM", "AUDITING", "AUDITINGMAN", "AUDITINGDATE", 227, -3,
                               "RecePayLog",       "TradeID",     "PayMoney",       "期初应付",   "供应商",   "UNITNAME",    "TRADEUNITName"};

bool anyClosedMonth(sqlite3* db) { return exists(db, QStringLiteral("SELECT 1 FROM MonthClose LIMIT 1")); }

template <const OpeningList& T>
bool getRows(CommandContext& c) {
    // The name rides along for the list's display and search; a save ignores it.
    Stmt st(c.accountDb(), QStringLiteral("SELECT I.*, K.%1 AS %2 FROM %3 I LEFT JOIN %4 K ON K.IDX = I.%5 ORDER BY I.IDX")
                               .arg(L(T.nameColumn), L(T.nameAlias), L(T.table), L(T.keyTable), L(T.key)));
    answer(c, st, 2);
    return true;
}

template <const OpeningList& T>
bool updateRows(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    const Variant& arg = c.args[2];
    if (arg.isNull()) return true;
    const DeltaPacket* d = arg.delta();
    if (!d) return c.fail(QStringLiteral("参数不是变更数据包"));
    if (d->rows.empty()) return true;
    sqlite3* db = c.accountDb();
    const QString table = L(T.table), key = L(T.key), flag = L(T.auditFlag);
    for (const DeltaRow& r : d->rows) {
        if (r.kind != ChangeKind::Insert) {
            const Variant idx = valueBefore(*d, r, QStringLiteral("IDX"));
            if (idx.isNull()) return c.fail(QStringLiteral("修改的记录没有 IDX"));
            Stmt st(db, QStringLiteral("SELECT %1 FROM %2 WHERE IDX = ?1").arg(flag, table));
            st.bind(1, idx.toInt64());
            if (!st.step()) return c.fail(QStringLiteral("记录不存在，请刷新后再试"));
            if (st.int64(0) != 0) return c.fail(QStringLiteral("数据已审核!"));
            if (r.kind == ChangeKind::Delete) continue;
        }
        if (r.kind == ChangeKind::Insert || changes(*d, r, key)) {
            const Variant k = valueAfter(*d, r, key);
            if (k.isNull() || k.toInt64() <= 0) return c.fail(QStringLiteral("请选择%1！").arg(QString::fromUtf8(T.keyCaption)));
            if (!exists(db, QStringLiteral("SELECT 1 FROM %1 WHERE IDX = ?1").arg(L(T.keyTable)), k.toInt64()))
                return c.fail(QStringLiteral("%1不存在（%2）").arg(QString::fromUtf8(T.keyCaption)).arg(k.toInt64()));
        }
    }
    // The audit columns are never taken from the client; inserted rows start unaudited (the column's
    // default).
    QStringList serverOwned{flag};
    if (T.auditor) serverOwned << L(T.auditor);
    if (T.auditDate) serverOwned << L(T.auditDate);
    DeltaPacket clean;
    for (const FieldDef& fd : d->fields)
        if (!serverOwned.contains(fd.name, Qt::CaseInsensitive)) clean.fields.push_back(fd);
    for (const DeltaRow& r : d->rows) {
        DeltaRow o;
        o.kind = r.kind;
        for (size_t i = 0; i < size_t(d->fields.size()); ++i) {
            if (serverOwned.contains(d->fields[qsizetype(i)].name, Qt::CaseInsensitive)) continue;
            if (i < r.original.size()) o.original.push_back(r.original[i]);
            if (i < r.current.size()) o.current.push_back(r.current[i]);
            if (i < r.changed.size()) o.changed.push_back(r.changed[i]);
        }
        clean.rows.push_back(std::move(o));
    }
    QString error;
    if (!posting::checkDeltaFigures(db, table, clean, false, QString(), &error)) return c.fail(error);
    applyDelta(db, table, clean, c.who.userName);
    return true;
}

template <const OpeningList& T, bool Audit>
bool auditRow(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    const Variant& acc = c.args[2];
    if (!acc.isNull() && acc.kind() != VariantKind::Text && acc.toInt() != 0 && acc.toInt() != c.who.accountIdx) return c.fail(QStringLiteral("帐套不符"));
    sqlite3* db = c.accountDb();
    const int64_t named = c.args[0].toInt64();
    const QString table = L(T.table), flag = L(T.auditFlag);
    {
        Stmt st(db, QStringLiteral("SELECT 1 FROM %1 WHERE IDX = ?1").arg(table));
        st.bind(1, named);
        if (named <= 0 || !st.step()) return c.fail(QStringLiteral("记录不存在，请先保存"));
    }
    if (anyClosedMonth(db)) return c.fail(QStringLiteral("已经月结，不能修改期初数据！"));
    // The list is audited (or taken back) as one: every row of it the caller may use that is not yet
    // in that state, in this one transaction, so that no typed balance stays out of the books.
    struct Row {
        int64_t idx, key;
        double amount;
    };
    std::vector<Row> rows;
    {
        UserScope scope(db, c.who);
        const Granted kind = QLatin1String(T.keyTable) == QLatin1String("BEIM_PAYMENTACCOUNT") ? Granted::MoneyAccount : Granted::TradeUnit;
        Stmt st(db, QStringLiteral("SELECT IDX, %1, ifnull(%2, 0) FROM %3 WHERE ifnull(%4, 0) = ?1 ORDER BY IDX").arg(L(T.key), L(T.amount), table, flag));
        st.bind(1, int64_t(Audit ? 0 : 1));
        while (st.step()) {
            const Row r{st.int64(0), st.int64(1), sqlite3_column_double(st.get(), 2)};
            if (scope.allows(kind, r.key)) rows.push_back(r);
        }
    }
    if (rows.empty()) return c.fail(Audit ? QStringLiteral("数据已审核!") : QStringLiteral("数据未审核!"));
    QString sets = flag + QStringLiteral(" = ?2");
    if (T.auditor) sets += QStringLiteral(", %1 = ?3").arg(L(T.auditor));
    if (T.auditDate) sets += QStringLiteral(", %1 = ?4").arg(L(T.auditDate));
    Stmt up(db, QStringLiteral("UPDATE %1 SET %2 WHERE IDX = ?1").arg(table, sets));
    Stmt ins(db, QStringLiteral("INSERT INTO %1 (BillType, BillID, BillNo, BillDate, %2, %3, REMARK) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
                     .arg(L(T.ledger), L(T.ledgerKey), L(T.ledgerAmount)));
    Stmt del(db, QStringLiteral("DELETE FROM %1 WHERE BillType = ?1 AND BillID = ?2").arg(L(T.ledger)));
    const QString now = nowText();
    for (const Row& r : rows) {
        up.reset();
        up.bind(1, r.idx).bind(2, int64_t(Audit ? 1 : 0));
        if (Audit)
            up.bind(3, c.who.userName).bind(4, now);
        else
            up.bindNull(3).bindNull(4);
        up.step();
        if (Audit) {
            ins.reset();
            ins.bind(1, int64_t(T.ledgerBillType)).bind(2, r.idx).bind(3, QString::fromUtf8(T.billNo)).bind(4, QString::fromLatin1(kOpeningDate));
            ins.bind(5, r.key).bind(6, r.amount).bind(7, QString::fromUtf8(T.billNo));
            ins.step();
        } else {
            del.reset();
            del.bind(1, int64_t(T.ledgerBillType)).bind(2, r.idx);
            del.step();
        }
    }
    return true;
}

// QDataByInt(account set, user IDX, var packet, command, var ok): the partner categories.
bool getUnitSort(CommandContext& c) {
    Stmt st(c.accountDb(), QStringLiteral("SELECT IDX, SortCode AS SORTCODE, SortName AS SORTNAME FROM BEIM_TRADEUNITSORT ORDER BY SortCode"));
    answer(c, st, 2);
    return true;
}

constexpr CommandDef kBSCEOpeningCommands[] = {
    {"QBANKGetBankInI", "QDataByInt", Access::Read, kMoney.rightsObject, 1, &getRows<kMoney>, Scope::Account,
     scopedBy(kAccounts, "opening balances of the accounts the caller's views show, under the opening right of their window")},
    {"UBSCEUpdateBankInI", "UDeltaData", Access::Write, kMoney.rightsObject, 1, &updateRows<kMoney>, Scope::Account,
     scopedBy(kPartners | kAccounts, "opening balances of every partner and account, under the opening right of their window")},
    {"UBANKBankIniAudit", "UDeltaData", Access::Write, kMoney.rightsObject, 1, &auditRow<kMoney, true>, Scope::Account,
     scopedBy(kPartners | kAccounts, "opening balances of every partner and account, under the opening right of their window")},
    {"QBSCEGetShouRece", "QDataByInt", Access::Read, kReceivable.rightsObject, 1, &getRows<kReceivable>, Scope::Account,
     scopedBy(kPartners, "opening balances of the partners the caller's views show, under the opening right of their window")},
    {"UBSCEUpdateShouRece", "UDeltaData", Access::Write, kReceivable.rightsObject, 1, &updateRows<kReceivable>, Scope::Account,
     scopedBy(kPartners | kAccounts, "opening balances of every partner and account, under the opening right of their window")},
    {"UBANKUpdateShouReceAudit", "UDeltaData", Access::Write, kReceivable.rightsObject, 1, &auditRow<kReceivable, true>, Scope::Account,
     scopedBy(kPartners | kAccounts, "opening balances of every partner and account, under the opening right of their window")},
    {"UBANKUpdateShouReceUnAudit", "UDeltaData", Access::Write, kReceivable.rightsObject, 1, &auditRow<kReceivable, false>, Scope::Account,
     scopedBy(kPartners | kAccounts, "opening balances of every partner and account, under the opening right of their window")},
    {"QBSCEGetShouPay", "QDataByInt", Access::Read, kPayable.rightsObject, 1, &getRows<kPayable>, Scope::Account,
     scopedBy(kPartners, "opening balances of the partners the caller's views show, under the opening right of their window")},
    {"UBSCEUpdateShouPay", "UDeltaData", Access::Write, kPayable.rightsObject, 1, &updateRows<kPayable>, Scope::Account,
     scopedBy(kPartners | kAccounts, "opening balances of every partner and account, under the opening right of their window")},
    {"UBANKUpdateShouPayAudit", "UDeltaData", Access::Write, kPayable.rightsObject, 1, &auditRow<kPayable, true>, Scope::Account,
     scopedBy(kPartners | kAccounts, "opening balances of every partner and account, under the opening right of their window")},
    {"UBANKUpdateShouPayUnAudit", "UDeltaData", Access::Write, kPayable.rightsObject, 1, &auditRow<kPayable, false>, Scope::Account,
     scopedBy(kPartners | kAccounts, "opening balances of every partner and account, under the opening right of their window")},
    {"QBSCEGetUnitSort", "QDataByInt", Access::Read, 0, 0, &getUnitSort, Scope::Account,
     scopedBy(kPartners | kAccounts, "opening balances of every partner and account, under the opening right of their window")},
};

}  // namespace

void registerBSCEOpening(CommandRegistry& r) { r.add(kBSCEOpeningCommands); }

}  // namespace belq::server
