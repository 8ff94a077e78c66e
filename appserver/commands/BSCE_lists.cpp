// Commands of the master lists: warehouses, areas, departments, workshops, invoice types, balance
// modes, money accounts, the five simple item lists, the user-warehouse and user-partner links, and the
// income and expense categories and items.
//
// Every write takes the rights of its list per row (an inserted row needs 添加, a changed or deleted row
// 修改) and refuses a delete of a row that another table still names, with the "DELETE" text the client
// maps to "该记录已被引用". The lists' own refusals (a warehouse in use or holding stock, a money
// account that must stay, a category code off its level) say why in their text.
#include "BSCE_lists_util.h"

#include "BillCatalogue.h"
#include "posting/UserScope.h"
#include "store/Resolver.h"

#include <QRegularExpression>

namespace belq::server {

void registerBSCEListsBills(CommandRegistry&);  // BSCE_lists_bills.cpp

namespace {

using namespace lists;

constexpr int roBscStorge = 236;
constexpr int roJbxxsq = 215;  // the basic-information grants
constexpr int roBscWorkShop = 239;
constexpr int roBscInvoiceType = 240;
constexpr int roBscBalanceMode = 241;
constexpr int roBscPaymentAccount = 242;
constexpr int roAccountManage = 243;
constexpr int roBscDepartment = 245;

// A list kept through one read and one write command.
struct ListTable {
    const char* table;
    const char* order;   // ORDER BY of the read
    int rightsObject;    // 0: any user may change it
    const char* usedBy;  // columns in other tables that name a row ("" for none), comma-separated
};

// Keep in the order of the List enum.
enum List { Area, Department, WorkShop, InvoiceType, BalanceMode, IncomPaySort, SaveGoodType, InOutType, ExpenseItem, OtherIncome };
constexpr ListTable kLists[] = {
    {"BEIM_AREA", "IDX", 0, "AREAIDX"},
    {"BEIM_DEPARTMENT", "IDX", roBscDepartment, "DepartID,DEPARTMENTIDX"},
    {"BEIM_WORKSHOP", "IDX", roBscWorkShop, "WORKSHOPIDX"},
    {"BEIM_InvoiceType", "IDX", roBscInvoiceType, "INVOICETYPEIDX,INVOICEIDX,DEFINVOICEYTPEIDX"},
    {"DEIM_BALANCEMODE", "IDX", roBscBalanceMode, "BALANCEMODEIDX,BALANCETYPEIDX"},
    {"BEIM_INCOMPAYSORT", "IDX", 0, ""},
    {"BEIM_SAVEGOODTYPE", "IDX", 0, ""},
    {"BEIM_INOUTYPE", "IDX", 0, "INOUTYPEIDX"},
    {"BEIM_EXPENSEITEM", "IDX", 0, ""},
    {"BEIM_OTHERINCOMEITM", "IDX", 0, ""},
};

[[noreturn]] void refuseDelete(const QString& table, const QString& where) {
    throw DbError(QStringLiteral("DELETE 语句与 REFERENCE 约束冲突。该冲突发生于表 \"%1\"（%2）。").arg(table, where), SQLITE_CONSTRAINT_FOREIGNKEY);
}

// Deletes of rows that another table names are refused before anything is written.
void checkDeletes(sqlite3* db, const DeltaPacket& d, const char* table, const char* usedBy) {
    const QStringList cols = QString::fromLatin1(usedBy).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (cols.isEmpty()) return;
    for (const DeltaRow& r : d.rows) {
        if (r.kind != ChangeKind::Delete) continue;
        const int64_t key = valueBefore(d, r, QStringLiteral("IDX")).toInt64();
        if (const auto use = firstUse(db, cols, key, {QString::fromLatin1(table)})) refuseDelete(QString::fromLatin1(table), *use);
    }
}

template <int N>
bool readList(CommandContext& c) {
    const ListTable& t = kLists[N];
    Stmt st(c.accountDb(), QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(t.table), QLatin1String(t.order)));
    answer(c, st, 2);
    return true;
}

template <int N>
bool updateList(CommandContext& c) {
    const ListTable& t = kLists[N];
    bool result = true;
    const DeltaPacket* d = deltaToApply(c, t.rightsObject, &result);
    if (!d) return result;
    sqlite3* db = c.accountDb();
    checkDeletes(db, *d, t.table, t.usedBy);
    applyDelta(db, QString::fromLatin1(t.table), *d, c.who.userName);
    return true;
}

// ---- Warehouses

// The columns that name a warehouse, in every table.
const QStringList& warehouseColumns() {
    static const QStringList cols{QStringLiteral("STORAGEIDX"), QStringLiteral("STMIDX"),   QStringLiteral("OUTSTOIDX"), QStringLiteral("INSTOIDX"),
                                  QStringLiteral("OUTSTMIDX"),  QStringLiteral("INSTMIDX"), QStringLiteral("STMID")};
    return cols;
}

// "调价单 KCTJ…": a bill as its references name it.
QString billNamed(int type, const QString& number) {
    const bills::BillKind* k = bills::billKind(type);
    const QString what = k && k->reference ? QString::fromUtf8(k->reference) : QStringLiteral("单据");
    return number.trimmed().isEmpty() ? what : what + QLatin1Char(' ') + number.trimmed();
}

// The first bill that names the warehouse, as the user knows it: a bill of the catalogue whose header or
// lines name it, or the bill of a stock-ledger row of it; nullopt when none does. Every row counts,
// whoever made it (main.T: the check reads past a narrowed caller's views), so the bill's number is
// told only `withNumber` (to a caller whose reads nothing narrows).
std::optional<QString> billNamingWarehouse(sqlite3* db, int64_t idx, bool withNumber) {
    const auto named = [withNumber](int type, const QString& number) { return billNamed(type, withNumber ? number : QString()); };
    for (const bills::BillKind& k : bills::kBillKinds) {
        const QString header = QString::fromLatin1(k.header);
        const bool typed = hasColumn(db, header, "BILLTYPEIDX");
        const QString type = typed ? QStringLiteral("h.BILLTYPEIDX") : QString::number(k.type);
        for (const char* table : {k.header, k.lines}) {
            if (!table) continue;
            const QString t = QString::fromLatin1(table);
            const bool lines = table == k.lines;
            for (const QString& col : warehouseColumns()) {
                if (!hasColumn(db, t, col)) continue;
                Stmt st(db, lines ? QStringLiteral("SELECT %1, h.BILLNUMBER FROM main.%2 l JOIN main.%3 h ON h.IDX = l.MAINTABLEIDX WHERE l.%4 = ?1 LIMIT 1")
                                        .arg(type, t, header, col)
                                  : QStringLiteral("SELECT %1, h.BILLNUMBER FROM main.%2 h WHERE h.%3 = ?1 LIMIT 1").arg(type, header, col));
                st.bind(1, idx);
                if (st.step()) return named(int(st.int64(0)), st.text(1));
            }
        }
    }
    Stmt st(db, QStringLiteral("SELECT BillType, BillNo FROM main.StorLog WHERE StmID = ?1 LIMIT 1"));
    st.bind(1, idx);
    if (st.step()) return st.int64(0) > 0 ? named(int(st.int64(0)), st.text(1)) : QStringLiteral("期初库存");
    return std::nullopt;
}

// What keeps a warehouse from being deleted or stopped; the list's tick asks the same
// (QBSCEGetStorageUse), so the tick and the save never disagree.
enum class WarehouseUse { Free = 0, Named = 1, Stocked = 2 };

// Every table that names a warehouse (bills of every type, their lines, the stock ledger) counts, and so
// does stock; `bill` gets the bill that names it, as the user knows it, when one does (its number only
// `withNumber`).
WarehouseUse warehouseUse(sqlite3* db, int64_t idx, QString* bill = nullptr, bool withNumber = false) {
    // GoodsTotals: the server's own sums of the stock rows, not a use of the warehouse.
    static const QStringList skip{QStringLiteral("DEIM_STM"), QStringLiteral("BEIM_STOINFOR"), QStringLiteral("STM_USRSTM"), QStringLiteral("BEIM_USERSTM"),
                                  QStringLiteral("GoodsTotals")};
    if (const auto named = billNamingWarehouse(db, idx, withNumber)) {
        if (bill) *bill = *named;
        return WarehouseUse::Named;
    }
    if (firstUse(db, warehouseColumns(), idx, skip)) return WarehouseUse::Named;
    return warehouseStock(db, idx, StockRows::All) != 0 ? WarehouseUse::Stocked : WarehouseUse::Free;
}

// Why a warehouse may not be deleted or stopped; empty when it may. The text names the bill that uses
// it, never a table (and the bill's number only to a caller whose reads nothing narrows: another user's
// bill may be one he cannot see).
QString warehouseRefusal(sqlite3* db, int64_t idx, const QString& name, bool deleting, bool withNumber) {
    const QString act = deleting ? QStringLiteral("删除") : QStringLiteral("停用");
    QString bill;
    switch (warehouseUse(db, idx, &bill, withNumber)) {
        case WarehouseUse::Named:
            return bill.isEmpty() ? QStringLiteral("仓库“%1”已被引用，不能%2！").arg(name, act)
                                  : QStringLiteral("仓库“%1”已被单据引用（%2），不能%3！").arg(name, bill, act);
        case WarehouseUse::Stocked:
            return QStringLiteral("仓库“%1”有库存，不能%2！").arg(name, act);
        case WarehouseUse::Free:
            break;
    }
    return {};
}

QString warehouseName(sqlite3* db, int64_t idx) {
    Stmt st(db, QStringLiteral("SELECT STMNAM FROM DEIM_STM WHERE IDX = ?1"));
    st.bind(1, idx);
    return st.step() ? st.text(0).trimmed() : QString::number(idx);
}

// The rows of a master table (warehouses, money accounts) as the packet argument 2: those the caller's
// views show (his granted ones where his "all" flag is off; store/ScopeViews.h).
bool answerGrantedRows(CommandContext& c, const char* table) {
    Stmt st(c.accountDb(), QStringLiteral("SELECT * FROM %1 ORDER BY IDX").arg(QLatin1String(table)));
    answer(c, st, 2);
    return true;
}

// QDataByInt(account set, user IDX, var packet, command, var flag (in: true to narrow the list to the
// session user's warehouses)). The add dialog asks with -1 for every warehouse. A caller whose
// warehouses are narrowed gets his granted ones whatever he asks.
bool getStorageInfo(CommandContext& c) { return answerGrantedRows(c, "DEIM_STM"); }

// QDataByInt(account set, user IDX, var packet, command, var flag): the warehouses the session's user
// may use (every warehouse for a system user).
bool getStorInfByUsr(CommandContext& c) { return answerGrantedRows(c, "DEIM_STM"); }

// QDataByInt(account set, user IDX, var packet, command, var flag): the warehouses granted to a user,
// with the user and warehouse keys of the grant. Another user's only for a system user or one with the
// view right of the basic-information grants (whose warehouse page reads them, as its other pages read
// theirs); through the caller's views, so a narrowed caller sees those of his own warehouses.
bool openUsrCangku(CommandContext& c) {
    sqlite3* db = c.accountDb();
    int user = c.args[1].toInt();
    if (user <= 0) user = c.who.userIdx;
    if (user != c.who.userIdx && !c.who.sysUser && !userHasRight(db, c.who.userIdx, roJbxxsq, 1))
        return c.fail(QStringLiteral("您没有查看该用户仓库授权的权限！"));
    bool sys = false;
    {
        Stmt st(db, QStringLiteral("SELECT SYS FROM STM_USR WHERE IDX = ?1"));
        st.bind(1, int64_t(user));
        sys = st.step() && st.int64(0) != 0;
    }
    const auto keys = grantedKeys(db, user, sys, GrantKind::Warehouse);
    const QString where = keys ? QStringLiteral(" WHERE IDX ") + inList(*keys) : QString();
    Stmt st(db, QStringLiteral("SELECT *, %1 AS USERIDX, IDX AS STMIDX FROM DEIM_STM%2 ORDER BY IDX").arg(user).arg(where));
    answer(c, st, 2);
    return true;
}

// QDataByInt(account set, IDX, var data, command, var flag), by the data going in:
//   -999    -> how many bills name the money account IDX;
//   other   -> the stock held in the warehouse IDX (see warehouseStock).
bool getCkNumber(CommandContext& c) {
    sqlite3* db = c.accountDb();
    const int64_t idx = c.args[1].toInt64();
    if (c.args[2].isNumber() && c.args[2].toInt() == -999)
        c.args[2] = Variant(double(moneyAccountUses(db, idx)));
    else
        c.args[2] = Variant(warehouseStock(db, idx));
    return true;
}

// QDataByInt(account set, warehouse IDX, var data, command, var flag): what keeps the warehouse from
// being stopped or deleted, by the check its save runs: 0 nothing, 1 a bill or another row names it, 2
// it holds stock. Only the kind: the bill that names it may be another user's.
bool getStorageUse(CommandContext& c) {
    c.args[2] = Variant(int32_t(warehouseUse(c.accountDb(), c.args[1].toInt64())));
    return true;
}

// UDeltaData(account set, user text, var delta, var flag, var database name, command): the warehouse
// list's changes. A delete, or a change that stops a warehouse, is refused while a bill names the
// warehouse or it holds stock; the text says which. A warehouse without a name or a code is refused
// (by the writer's triggers, as on every path).
// The goods' zero stock rows of a deleted warehouse go with it.
bool updateStorageInfo(CommandContext& c) {
    bool result = true;
    const DeltaPacket* d = deltaToApply(c, roBscStorge, &result);
    if (!d) return result;
    sqlite3* db = c.accountDb();
    const QString stopField = QStringLiteral("isstop");
    for (const DeltaRow& r : d->rows) {
        if (r.kind != ChangeKind::Insert && valueBefore(*d, r, QStringLiteral("IDX")).isNull()) return c.fail(QStringLiteral("仓库记录缺少 IDX"));
        const int64_t idx = r.kind == ChangeKind::Insert ? 0 : valueBefore(*d, r, QStringLiteral("IDX")).toInt64();
        // A warehouse's name and code are never blank: the writer's triggers hold that for every path
        // (store/WriteScope.cpp, kRequiredColumns).
        const bool stopping =
            r.kind == ChangeKind::Modify && changes(*d, r, stopField) && valueAfter(*d, r, stopField).toBool() && !valueBefore(*d, r, stopField).toBool();
        if (r.kind == ChangeKind::Delete || stopping) {
            const QString why = warehouseRefusal(db, idx, warehouseName(db, idx), r.kind == ChangeKind::Delete, !(c.who.hasUser() && scopeKeyOf(c.who).any()));
            if (!why.isEmpty()) return c.fail(why);
        }
        if (r.kind == ChangeKind::Delete) {
            exec(db, QStringLiteral("DELETE FROM BEIM_STOINFOR WHERE STMIDX = ?1 AND STORAGENUMBER = 0"), idx);
        }
    }
    applyDelta(db, QStringLiteral("DEIM_STM"), *d, c.who.userName);
    return true;
}

// ---- Money accounts

bool protectedAccountCode(const QString& code) { return code == QLatin1String("001") || code == QLatin1String("002") || code == QLatin1String("003"); }

// The money accounts: those the caller's views show (his granted ones where his "all" flag is off).
bool getPaymentAccount(CommandContext& c) { return answerGrantedRows(c, "BEIM_PAYMENTACCOUNT"); }

// The money accounts the session's user may use (every account for a system user).
bool getPaymentAccByUsr(CommandContext& c) { return answerGrantedRows(c, "BEIM_PAYMENTACCOUNT"); }

// UDeltaData(account set, user text, var delta, var flag, var database name, command): the accounts
// 001 to 003 are never deleted nor recoded, an account that bills name is never deleted, and an account
// is not stopped while its balance is not 0.
bool updatePaymentAccount(CommandContext& c) {
    bool result = true;
    const DeltaPacket* d = deltaToApply(c, roBscPaymentAccount, &result);
    if (!d) return result;
    sqlite3* db = c.accountDb();
    QHash<int64_t, double> balances;
    bool balancesRead = false;
    for (const DeltaRow& r : d->rows) {
        if (r.kind == ChangeKind::Insert) continue;
        const int64_t idx = valueBefore(*d, r, QStringLiteral("IDX")).toInt64();
        QString code, name;
        {
            Stmt st(db, QStringLiteral("SELECT ACCOUNTCODE, GATHERINGPAYMENTACCOUNT FROM BEIM_PAYMENTACCOUNT WHERE IDX = ?1"));
            st.bind(1, idx);
            if (st.step()) {
                code = st.text(0).trimmed();
                name = st.text(1).trimmed();
            }
        }
        if (r.kind == ChangeKind::Delete) {
            if (protectedAccountCode(code)) return c.fail(QStringLiteral("帐户“%1”（%2）是系统帐户，无法删除！").arg(name, code));
            if (moneyAccountUses(db, idx) > 0) return c.fail(QStringLiteral("帐户“%1”已被单据引用，无法删除！").arg(name));
            continue;
        }
        if (protectedAccountCode(code) && changes(*d, r, QStringLiteral("ACCOUNTCODE")) &&
            valueAfter(*d, r, QStringLiteral("ACCOUNTCODE")).toString().trimmed() != code)
            return c.fail(QStringLiteral("帐户“%1”（%2）是系统帐户，编码不能修改！").arg(name, code));
        if (changes(*d, r, QStringLiteral("isstop")) && valueAfter(*d, r, QStringLiteral("isstop")).toBool()) {
            if (!balancesRead) {
                balances = moneyBalances(db);
                balancesRead = true;
            }
            if (balances.value(idx) != 0) return c.fail(QStringLiteral("帐户“%1”尚有余额，不能停用！").arg(name));
        }
    }
    applyDelta(db, QStringLiteral("BEIM_PAYMENTACCOUNT"), *d, c.who.userName);
    return true;
}

// ---- User links (only a system user changes them)

template <bool Warehouse>
bool getUserLinks(CommandContext& c) {
    Stmt st(c.accountDb(),
            QStringLiteral("SELECT * FROM %1 ORDER BY IDX").arg(Warehouse ? QLatin1String("BEIM_USERSTM") : QLatin1String("BEIM_USERTRADEUNIT")));
    answer(c, st, 2);
    return true;
}

template <bool Warehouse>
bool updateUserLinks(CommandContext& c) {
    if (!c.who.hasUser() || (!c.who.sysUser && c.who.userIdx != 1))
        return c.fail(QStringLiteral("只有系统用户才能修改用户与%1的关系！").arg(Warehouse ? QStringLiteral("仓库") : QStringLiteral("往来单位")));
    bool result = true;
    const DeltaPacket* d = deltaToApply(c, 0, &result);
    if (!d) return result;
    const QString table = Warehouse ? QStringLiteral("BEIM_USERSTM") : QStringLiteral("BEIM_USERTRADEUNIT");
    const QString keyField = Warehouse ? QStringLiteral("STORAGEIDX") : QStringLiteral("TRADEUNITIDX");
    const QString keyTable = Warehouse ? QStringLiteral("DEIM_STM") : QStringLiteral("BEIM_TRADEUNIT");
    sqlite3* db = c.accountDb();
    auto exists = [&](const QString& t, int64_t idx) {
        Stmt st(db, QStringLiteral("SELECT 1 FROM %1 WHERE IDX = ?1").arg(t));
        st.bind(1, idx);
        return st.step();
    };
    for (const DeltaRow& r : d->rows) {
        if (r.kind == ChangeKind::Delete) continue;
        const Variant user = valueAfter(*d, r, QStringLiteral("USERIDX"));
        const Variant key = valueAfter(*d, r, keyField);
        if (user.isNull() || key.isNull() || user.toInt64() <= 0 || key.toInt64() <= 0)
            return c.fail(Warehouse ? QStringLiteral("请选择用户和仓库！") : QStringLiteral("请选择用户和往来单位！"));
        if (!exists(QStringLiteral("STM_USR"), user.toInt64())) return c.fail(QStringLiteral("用户不存在：%1").arg(user.toInt64()));
        if (!exists(keyTable, key.toInt64()))
            return c.fail((Warehouse ? QStringLiteral("仓库不存在：%1") : QStringLiteral("往来单位不存在：%1")).arg(key.toInt64()));
    }
    applyDelta(db, table, *d, c.who.userName);
    return true;
}

// QDataByInt(account set, 0, var packet, command, var flag): the users, their key and name only.
bool getUser(CommandContext& c) {
    Stmt st(c.accountDb(), QStringLiteral("SELECT IDX, USRNAM FROM STM_USR ORDER BY IDX"));
    answer(c, st, 2);
    return true;
}

// ---- Income and expense categories and items

// The fixed categories: never renamed, recoded nor deleted.
bool fixedSortCode(const QString& code) {
    static const QStringList fixed{QStringLiteral("01"), QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0103"),
                                   QStringLiteral("02"), QStringLiteral("0201"), QStringLiteral("0202"), QStringLiteral("0203")};
    return fixed.contains(code);
}
constexpr int64_t kFirstProtectedItem = 59, kLastProtectedItem = 74;

// The user's items filed under a category: the system items (59 to 74, fixed in the fixed
// categories) neither block a sub-category nor count as a use.
int64_t userItemsOf(sqlite3* db, int64_t sort) {
    Stmt st(db, QStringLiteral("SELECT count(*) FROM BEIM_ACCOUNTITEM WHERE SORTIDX = ?1 AND NOT (IDX BETWEEN ?2 AND ?3)"));
    st.bind(1, sort).bind(2, kFirstProtectedItem).bind(3, kLastProtectedItem);
    st.step();
    return st.int64(0);
}

// QDataByInt(account set, category IDX (0: all), var packet, command, var flag).
bool getAccountSort(CommandContext& c) {
    const int64_t idx = c.args[1].toInt64();
    Stmt st(c.accountDb(), idx == 0 ? QStringLiteral("SELECT * FROM BEIM_ACCOUNTNSORT ORDER BY ITEMSORTCODE")
                                    : QStringLiteral("SELECT * FROM BEIM_ACCOUNTNSORT WHERE IDX = ?1 ORDER BY ITEMSORTCODE"));
    if (idx != 0) st.bind(1, idx);
    answer(c, st, 2);
    return true;
}

// UDeltaData(account set, user name, var delta, var flag, var parameter, command). A new category
// takes a code of its parent's code plus two digits (01 to 99) under the expense category 0203; the
// server fills its parent and level. The eight fixed categories stay as they are; a category with
// items or children is not deleted.
bool updateAccountSort(CommandContext& c) {
    bool result = true;
    const DeltaPacket* d = deltaToApply(c, roAccountManage, &result);
    if (!d) return result;
    sqlite3* db = c.accountDb();
    static const QRegularExpression twoDigits(QStringLiteral("^([0-9]{2})+$"));
    QList<QPair<int, QString>> placed;  // row index, code whose parent and level are filled after the write
    for (int i = 0; i < int(d->rows.size()); ++i) {
        const DeltaRow& r = d->rows[size_t(i)];
        const QString before = valueBefore(*d, r, QStringLiteral("ITEMSORTCODE")).toString().trimmed();
        if (r.kind != ChangeKind::Insert) {
            Stmt st(db, QStringLiteral("SELECT ITEMSORTCODE FROM BEIM_ACCOUNTNSORT WHERE IDX = ?1"));
            st.bind(1, valueBefore(*d, r, QStringLiteral("IDX")).toInt64());
            const QString stored = st.step() ? st.text(0).trimmed() : before;
            if (fixedSortCode(stored)) return c.fail(QStringLiteral("类别“%1”是固定类别，不能修改或删除！").arg(stored));
        }
        if (r.kind == ChangeKind::Delete) {
            const int64_t idx = valueBefore(*d, r, QStringLiteral("IDX")).toInt64();
            Stmt items(db, QStringLiteral("SELECT count(*) FROM BEIM_ACCOUNTITEM WHERE SORTIDX = ?1"));
            items.bind(1, idx);
            items.step();
            if (items.int64(0) > 0) refuseDelete(QStringLiteral("BEIM_ACCOUNTITEM"), QStringLiteral("该类别下有项目"));
            Stmt kids(db, QStringLiteral("SELECT count(*) FROM BEIM_ACCOUNTNSORT WHERE PAREANTIDX = ?1"));
            kids.bind(1, idx);
            kids.step();
            if (kids.int64(0) > 0) return c.fail(QStringLiteral("非末结点不能删除！"));
            continue;
        }
        if (!changes(*d, r, QStringLiteral("ITEMSORTCODE"))) continue;
        const QString code = valueAfter(*d, r, QStringLiteral("ITEMSORTCODE")).toString().trimmed();
        if (!twoDigits.match(code).hasMatch() || code.size() <= 4 || !code.startsWith(QLatin1String("0203")) || code.endsWith(QLatin1String("00")))
            return c.fail(QStringLiteral("类别编码“%1”无效：子类别只能建在“0203”下，每级两位数字（01至99）！").arg(code.left(100)));
        Stmt parent(db, QStringLiteral("SELECT IDX FROM BEIM_ACCOUNTNSORT WHERE ITEMSORTCODE = ?1"));
        parent.bind(1, code.left(code.size() - 2));
        if (!parent.step()) return c.fail(QStringLiteral("类别编码“%1”的上级类别不存在！").arg(code));
        // Items stay in leaf categories: a category holding the user's items gets no sub-category.
        if (userItemsOf(db, parent.int64(0)) > 0) return c.fail(QStringLiteral("该记录上一级结点已被其它表引用，无法添加！"));
        placed << qMakePair(i, code);
    }
    applyDelta(db, QStringLiteral("BEIM_ACCOUNTNSORT"), *d, c.who.userName);
    for (const auto& p : placed) {
        Stmt st(db, QStringLiteral("UPDATE BEIM_ACCOUNTNSORT SET PAREANTIDX = (SELECT IDX FROM BEIM_ACCOUNTNSORT WHERE ITEMSORTCODE = ?1), LEVLE = ?2 "
                                   "WHERE ITEMSORTCODE = ?3"));
        st.bind(1, p.second.left(p.second.size() - 2)).bind(2, int64_t(p.second.size() / 2)).bind(3, p.second);
        st.step();
    }
    return true;
}

// QDataByInt(account set, item IDX (-1: none, the empty layout), var packet, command, var flag).
bool getAccountItem(CommandContext& c) {
    Stmt st(c.accountDb(), QStringLiteral("SELECT * FROM BEIM_ACCOUNTITEM WHERE IDX = ?1"));
    st.bind(1, c.args[1].toInt64());
    answer(c, st, 2);
    return true;
}

// QDataByStr(account set, category code, var packet, command, var flag): the items of the category
// and its sub-categories (all items for an empty code), with the category's name.
bool getAccountBySortCode(CommandContext& c) {
    const QString code = c.args[1].toString().trimmed();
    Stmt st(c.accountDb(), QStringLiteral("SELECT i.*, s.SORTNAME, s.ITEMSORTCODE FROM BEIM_ACCOUNTITEM i LEFT JOIN BEIM_ACCOUNTNSORT s ON s.IDX = i.SORTIDX "
                                          "WHERE ?1 = '' OR substr(s.ITEMSORTCODE, 1, length(?1)) = ?1 ORDER BY s.ITEMSORTCODE, i.ITEMCODE, i.IDX"));
    st.bind(1, code);
    answer(c, st, 2);
    return true;
}

// UDeltaData(account set, user name, var delta, var flag, var parameter, command): items go only into
// a category without sub-categories; the items 59 to 74 are never deleted.
bool updateAccountItem(CommandContext& c) {
    bool result = true;
    const DeltaPacket* d = deltaToApply(c, roAccountManage, &result);
    if (!d) return result;
    sqlite3* db = c.accountDb();
    for (const DeltaRow& r : d->rows) {
        if (r.kind == ChangeKind::Delete) {
            const int64_t idx = valueBefore(*d, r, QStringLiteral("IDX")).toInt64();
            if (idx >= kFirstProtectedItem && idx <= kLastProtectedItem) return c.fail(QStringLiteral("系统项目不能删除！"));
            if (const auto use = firstUse(db, {QStringLiteral("ITEMIDX")}, idx, {QStringLiteral("BEIM_ACCOUNTITEM")}))
                refuseDelete(QStringLiteral("BEIM_ACCOUNTITEM"), *use);
            continue;
        }
        // A blank name is refused by the writer's triggers (store/WriteScope.cpp, kRequiredColumns).
        if (!changes(*d, r, QStringLiteral("SORTIDX")) && r.kind != ChangeKind::Insert) continue;
        const int64_t sort = valueAfter(*d, r, QStringLiteral("SORTIDX")).toInt64();
        Stmt s(db, QStringLiteral("SELECT count(*) FROM BEIM_ACCOUNTNSORT WHERE IDX = ?1"));
        s.bind(1, sort);
        s.step();
        if (s.int64(0) == 0) return c.fail(QStringLiteral("必须选择项目类别！"));
        Stmt kids(db, QStringLiteral("SELECT count(*) FROM BEIM_ACCOUNTNSORT WHERE PAREANTIDX = ?1"));
        kids.bind(1, sort);
        kids.step();
        if (kids.int64(0) > 0) return c.fail(QStringLiteral("当前类别不是最末级结点！"));
    }
    applyDelta(db, QStringLiteral("BEIM_ACCOUNTITEM"), *d, c.who.userName);
    return true;
}

// QDataByInt(account set, category IDX, var count, command, var flag): the user's items filed under
// the category (its sub-categories are the tree's own test).
bool getAccQtyBySortID(CommandContext& c) {
    sqlite3* db = c.accountDb();
    const int64_t idx = c.args[1].toInt64();
    Stmt st(db, QStringLiteral("SELECT ?1"));
    st.bind(1, userItemsOf(db, idx));
    st.step();
    c.args[2] = Variant(int32_t(st.int64(0)));
    return true;
}

// QDataByIntAndStr(account set, level, code, var packet, command, var flag): the categories of the
// level (two characters a level) under the code, in code order.
bool getBrotherItem(CommandContext& c) {
    const int level = c.args[1].toInt();
    const QString code = c.args[2].toString().trimmed();
    Stmt st(c.accountDb(), QStringLiteral("SELECT * FROM BEIM_ACCOUNTNSORT WHERE length(ITEMSORTCODE) = ?1 AND substr(ITEMSORTCODE, 1, length(?2)) = ?2 "
                                          "ORDER BY ITEMSORTCODE"));
    st.bind(1, int64_t(level) * 2).bind(2, code);
    answer(c, st, 3);
    return true;
}

constexpr int roNone = 0;

constexpr Reach kPlainLists = unscoped("master lists no grant narrows (areas, departments, workshops, invoice types, balance modes, items)");
constexpr Reach kUserGrants = unscoped("grants of a user: administration under the grant right");
constexpr CommandDef kBSCEListsCommands[] = {
    // Warehouses
    {"QBSCEGetStorageInfo", "QDataByInt", Access::Read, roNone, 0, &getStorageInfo, Scope::Account,
     scopedBy(kWarehouses, "the granted warehouses, unless the caller views the warehouse list and does not ask to narrow")},
    {"QBSCEGetStorInfByUsr", "QDataByInt", Access::Read, roNone, 0, &getStorInfByUsr, Scope::Account, scopedBy(kWarehouses, "the granted warehouses")},
    {"QUSEROpenUsrCangku", "QDataByInt", Access::Read, roNone, 0, &openUsrCangku, Scope::Account, scopedBy(kWarehouses, "the granted warehouses")},
    {"QBSCEGetcknumber", "QDataByInt", Access::Read, roNone, 0, &getCkNumber, Scope::Account,
     scopedBy(kWarehouses | kGoods, "the granted warehouses, counting the stock of the granted goods")},
    {"QBSCEGetStorageUse", "QDataByInt", Access::Read, roNone, 0, &getStorageUse, Scope::Account,
     Reach{.what = kNothingScoped,
           .how = "whether a row or stock names a granted warehouse: a kind, no row's contents",
           .warehouseArg = 1,
           .fullTables = "a warehouse is in use whoever's bill or stock names it: the check that refuses its stop or delete"}},
    {"UBSCEUpdateStorageInfo", "UDeltaData", Access::Write, roNone, 0, &updateStorageInfo, Scope::Account,
     scopedBy(kWarehouses, "warehouse maintenance under the warehouse right")},
    // Areas, departments, workshops, invoice types, balance modes, simple item lists
    {"QBSCEGetAreaInfo", "QDataByInt", Access::Read, roNone, 0, &readList<Area>, Scope::Account, kPlainLists},
    {"UBSCEUpdateAreaInfo", "UDeltaData", Access::Write, roNone, 0, &updateList<Area>, Scope::Account, kPlainLists},
    {"QBSCEGetDepartmentInfo", "QDataByInt", Access::Read, roNone, 0, &readList<Department>, Scope::Account, kPlainLists},
    {"UBSCEUpdateDepartmentInfo", "UDeltaData", Access::Write, roNone, 0, &updateList<Department>, Scope::Account, kPlainLists},
    {"QBSCEGetWorkShopInfo", "QDataByInt", Access::Read, roNone, 0, &readList<WorkShop>, Scope::Account, kPlainLists},
    {"UBSCEUpdateWorkShopInfo", "UDeltaData", Access::Write, roNone, 0, &updateList<WorkShop>, Scope::Account, kPlainLists},
    {"QBSCEGetInvoiceType", "QDataByInt", Access::Read, roNone, 0, &readList<InvoiceType>, Scope::Account, kPlainLists},
    {"UBSCEUpdateInvoiceType", "UDeltaData", Access::Write, roNone, 0, &updateList<InvoiceType>, Scope::Account, kPlainLists},
    {"QBSCEGetBalanceMode", "QDataByInt", Access::Read, roNone, 0, &readList<BalanceMode>, Scope::Account, kPlainLists},
    {"UBSCEUpdateBalanceMode", "UDeltaData", Access::Write, roNone, 0, &updateList<BalanceMode>, Scope::Account, kPlainLists},
    {"QBSCEGetIncomPaySort", "QDataByInt", Access::Read, roNone, 0, &readList<IncomPaySort>, Scope::Account, kPlainLists},
    {"UBSCEUpdateIncomPaySort", "UDeltaData", Access::Write, roNone, 0, &updateList<IncomPaySort>, Scope::Account, kPlainLists},
    {"QBSCEGetSaveGoodType", "QDataByInt", Access::Read, roNone, 0, &readList<SaveGoodType>, Scope::Account, kPlainLists},
    {"UBSCEUpdateSaveGdType", "UDeltaData", Access::Write, roNone, 0, &updateList<SaveGoodType>, Scope::Account, kPlainLists},
    {"QBSCEGetOutInStoType", "QDataByInt", Access::Read, roNone, 0, &readList<InOutType>, Scope::Account, kPlainLists},
    {"UBSCEUpdateOutInStoType", "UDeltaData", Access::Write, roNone, 0, &updateList<InOutType>, Scope::Account, kPlainLists},
    {"QBSCEGetExpenSeitmInfo", "QDataByInt", Access::Read, roNone, 0, &readList<ExpenseItem>, Scope::Account, kPlainLists},
    {"UBSCEUpdateExpenSeitmInfo", "UDeltaData", Access::Write, roNone, 0, &updateList<ExpenseItem>, Scope::Account, kPlainLists},
    {"QBSCEGetOtherInCome", "QDataByInt", Access::Read, roNone, 0, &readList<OtherIncome>, Scope::Account, kPlainLists},
    {"UBSCEUpdateOtherInCome", "UDeltaData", Access::Write, roNone, 0, &updateList<OtherIncome>, Scope::Account, kPlainLists},
    // Money accounts
    {"QBSCEGetPaymentAccount", "QDataByInt", Access::Read, roNone, 0, &getPaymentAccount, Scope::Account,
     scopedBy(kAccounts, "the granted money accounts (every account for the viewers of the account list)")},
    {"QBSCEGetPAYMENTACCByUsr", "QDataByInt", Access::Read, roNone, 0, &getPaymentAccByUsr, Scope::Account, scopedBy(kAccounts, "the granted money accounts")},
    {"UBSCEUpdatePaymentAccount", "UDeltaData", Access::Write, roNone, 0, &updatePaymentAccount, Scope::Account,
     scopedBy(kAccounts, "money account maintenance under its right")},
    // User links
    {"QBSCEGetUserStm", "QDataByInt", Access::Read, roNone, 0, &getUserLinks<true>, Scope::Account, kUserGrants},
    {"UBSCEUpdateUserStm", "UDeltaData", Access::Write, roNone, 0, &updateUserLinks<true>, Scope::Account, kUserGrants},
    {"QBSCEGetUserTradeUnt", "QDataByInt", Access::Read, roNone, 0, &getUserLinks<false>, Scope::Account, kUserGrants},
    {"UBSCEUpdateUserTradeUnt", "UDeltaData", Access::Write, roNone, 0, &updateUserLinks<false>, Scope::Account, kUserGrants},
    {"QUSERGetUser", "QDataByInt", Access::Read, roNone, 0, &getUser, Scope::Account, unscoped("the user list")},
    // Income and expense categories and items
    {"QBSCEGetAccountSort", "QDataByInt", Access::Read, roNone, 0, &getAccountSort, Scope::Account, kPlainLists},
    {"UBSCEUpdateAccountSort", "UDeltaData", Access::Write, roNone, 0, &updateAccountSort, Scope::Account, kPlainLists},
    {"QBSCEGetAccountItem", "QDataByInt", Access::Read, roNone, 0, &getAccountItem, Scope::Account, kPlainLists},
    {"QBSCEGetAccountBySortCode", "QDataByStr", Access::Read, roNone, 0, &getAccountBySortCode, Scope::Account, kPlainLists},
    {"UBSCEUpdateAccountItem", "UDeltaData", Access::Write, roNone, 0, &updateAccountItem, Scope::Account, kPlainLists},
    {"QBSCEGetAccQtyBySortID", "QDataByInt", Access::Read, roNone, 0, &getAccQtyBySortID, Scope::Account, kPlainLists},
    {"QBSCEGetBrotherItem", "QDataByIntAndStr", Access::Read, roNone, 0, &getBrotherItem, Scope::Account, kPlainLists},
};

}  // namespace

void registerBSCELists(CommandRegistry& r) {
    r.add(kBSCEListsCommands);
    registerBSCEListsBills(r);
}

}  // namespace belq::server
