// Commands of module ACNT: creating, registering and deleting account sets.
#include "core/Command.h"

#include "core/Log.h"
#include "core/ServerContext.h"
#include "store/Accounts.h"
#include "store/BlankText.h"
#include "store/WriteQueue.h"

#include <QDateTime>

namespace belq::server {

namespace {

bool registered(sqlite3* sys, const QString& database) {
    Stmt st(sys, QStringLiteral("SELECT 1 FROM DEIM_SYSACT WHERE DATABASENAME = ?1 COLLATE NOCASE"));
    st.bind(1, database);
    return st.step();
}

// Removes the database this session created and has not registered.
void dropPending(CommandContext& c) {
    const QString pending = c.session.takePendingDatabase();
    if (pending.isEmpty()) return;
    c.pool.close(pending);
    c.pool.store().abandonDatabase(pending);
}

// UDeltaData(0, user name, var delta = database name, var flag, var parameter, command): an empty
// database for a new account set of the session's company, written under a temporary name
// (Store::beginDatabase). It stays this session's pending database: the initial script runs on it
// through ExecSQL, UACNTADDACCOUNT moves it into place and registers it, and a failed batch, a refused
// registration or the end of the session removes it. A refusal answers why (name taken, disk full, ...).
bool createDatabase(CommandContext& c) {
    if (!c.who.hasCompany()) return c.fail(QStringLiteral("公司未登录"));
    const QString name = c.args[2].toString().trimmed();
    if (!Store::validName(name) || name.compare(QLatin1String(Store::kSystemName), Qt::CaseInsensitive) == 0)
        return c.fail(QStringLiteral("无效的数据库名：%1（只能使用字母、数字和下划线）").arg(name.left(64)));
    dropPending(c);
    if (registered(c.pool.system(), name)) return c.fail(QStringLiteral("数据库 %1 已经存在").arg(name));
    QString error;
    if (!c.pool.store().beginDatabase(name, &error)) return c.fail(error);
    const Store* store = &c.pool.store();
    c.session.setPendingDatabase(name, [store](const QString& db) { store->abandonDatabase(db); });
    return true;
}

// UTwoDeltaData(year, company IDX, user name, var delta = database name, var delta = account-set name,
// var flag (in: negative stock allowed), var parameter (in: initialisation code, its first digit 1 for
// costing per warehouse; out: the error), command): registers the session's pending database as an
// account set of the session's company. Any refusal removes that database.
bool addAccount(CommandContext& c) {
    const QString database = c.args[3].toString().trimmed();
    const QString name = c.args[4].toString().trimmed();
    const bool negativeStock = c.args[5].toBool();
    const QString initCode = c.args[6].toString().trimmed();
    const QString pending = c.session.pendingDatabase();
    auto refuse = [&](const QString& text) {
        dropPending(c);
        return c.fail(text);
    };
    if (!c.who.hasCompany() || c.args[1].toInt() != c.who.companyIdx) return refuse(QStringLiteral("公司不符"));
    if (pending.isEmpty() || pending.compare(database, Qt::CaseInsensitive) != 0) return refuse(QStringLiteral("数据库 %1 未创建").arg(database.left(64)));
    if (blankText(name) || name.size() > 50) return refuse(QStringLiteral("帐套名称不能为空。"));
    const int year = c.args[0].toInt();
    if (year < 1900 || year > 9999) return refuse(QStringLiteral("数据转换发生错误——年份月份必须为整数！"));
    sqlite3* sys = c.pool.system();
    {
        Stmt st(sys, QStringLiteral("SELECT 1 FROM DEIM_SYSACT WHERE CORPIDX = ?1 AND ACTNAME = ?2"));
        st.bind(1, int64_t(c.who.companyIdx)).bind(2, name);
        if (st.step()) return refuse(QStringLiteral("系统中已存在该帐套名称!"));
    }
    sqlite3* db = nullptr;
    try {
        // The initial script must have run: the account set's super user exists.
        db = c.pool.getPending(pending);
        Stmt st(db, QStringLiteral("SELECT 1 FROM STM_USR WHERE IDX = 1"));
        if (!st.step()) return refuse(QStringLiteral("帐套数据库没有初始化"));
    } catch (const DbError&) {
        return refuse(QStringLiteral("帐套数据库没有初始化"));
    }
    Stmt ins(sys, QStringLiteral("INSERT INTO DEIM_SYSACT (CORPIDX, ACTNAME, DATABASENAME, YEARD, HASOPEN, OPENTIME, isFenCang, BillStyle, "
                                 "BUILDATE, isDOWNZROE) VALUES (?1, ?2, ?3, ?4, 0, NULL, ?5, 0, ?6, ?7)"));
    ins.bind(1, int64_t(c.who.companyIdx)).bind(2, name).bind(3, pending).bind(4, int64_t(year));
    ins.bind(5, int64_t(initCode.startsWith(QLatin1Char('1')) ? 1 : 0)).bind(6, nowText()).bind(7, int64_t(negativeStock ? 1 : 0));
    ins.step();
    // The file carries its registration, then moves into place; the row commits after it, so a crash
    // in between leaves a complete file that start-up reports and the rebuild registers, never a
    // registered set without its file.
    QString error;
    try {
        Transaction tx(db);
        writeRegistration(sys, int(sqlite3_last_insert_rowid(sys)), db);
        tx.commit();
    } catch (const DbError& e) {
        error = e.text();
    }
    c.pool.close(pending);
    if (!error.isEmpty() || !c.pool.store().finishDatabase(pending, &error)) return refuse(QStringLiteral("帐套数据库不能完成：%1").arg(error));
    c.session.takePendingDatabase();
    return true;
}

// UDeltaData(account set, user name, var delta, var flag, var parameter, command): deletes an account
// set of the session's company after this session confirmed its administrator password
// (QUSERGetAdminPass). The set is backed up first, under a name no other backup has; a failed backup
// stops the deletion.
bool deleteAccount(CommandContext& c) {
    const int idx = c.args[0].toInt();
    const int confirmed = c.session.takeAdminConfirmed();
    if (!c.who.hasCompany()) return c.fail(QStringLiteral("公司未登录"));
    AccountSet a;
    sqlite3* sys = c.pool.system();
    if (!findAccountSet(sys, idx, &a) || a.company != c.who.companyIdx) return c.fail(QStringLiteral("帐套不属于当前公司"));
    if (confirmed != idx) return c.fail(QStringLiteral("未确认管理员密码，不能删除帐套"));
    // Like a database server that will not drop a database in use: a connected session working in the
    // set (this one included) would lose it under its feet.
    if (c.server.sessions.anyBoundTo(a.database)) return c.fail(QStringLiteral("帐套正在使用中，不能删除"));
    const QString backup =
        a.database + QStringLiteral("_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral("_deleted");
    QString error, taken;
    // Never over another backup: a deletion in the same second as another takes the next free name.
    if (!c.pool.store().databaseExists(a.database) ||
        !backupDatabase(c.pool.store(), c.who.companyCode, c.pool.get(a.database), backup, &error, nullptr, ExistingBackup::NextFree, &taken))
        return c.fail(QStringLiteral("自动备份失败，帐套未删除：%1").arg(error));
    logLine(QStringLiteral("account set %1 backed up as %2 before its deletion").arg(a.database, taken));
    {
        Transaction tx(sys);
        exec(sys, QStringLiteral("DELETE FROM DEIM_SYSACT WHERE IDX = ?1 AND CORPIDX = ?2"), int64_t(idx), int64_t(c.who.companyIdx));
        tx.commit();
    }
    c.pool.close(a.database);
    if (!removeDatabaseFiles(c.pool.store(), a.database)) logLine(QStringLiteral("account set %1 deleted; its file could not be removed").arg(a.database));
    return true;
}

// UDeltaData(account set, user name, var opening date-time, var flag, var error, command): opens the books
// of the session's account set from that date-time. Books already opened are not opened again.
bool openBooks(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    if (c.args[0].toInt() != 0 && c.args[0].toInt() != c.who.accountIdx) return c.fail(QStringLiteral("帐套不符"));
    const Variant& when = c.args[2];
    QDateTime open;
    if (when.kind() == VariantKind::DateTime)
        open = when.toDateTime().toQDateTime();
    else {
        DateTimeValue dt;
        if (!when.isNull() && DateTimeValue::fromText(when.toString(), &dt)) open = dt.toQDateTime();
    }
    if (!open.isValid()) return c.fail(QStringLiteral("开帐日期无效"));
    sqlite3* sys = c.pool.system();
    {
        Stmt st(sys, QStringLiteral("SELECT HASOPEN FROM DEIM_SYSACT WHERE IDX = ?1 AND CORPIDX = ?2"));
        st.bind(1, int64_t(c.who.accountIdx)).bind(2, int64_t(c.who.companyIdx));
        if (!st.step()) return c.fail(QStringLiteral("帐套不存在"));
        if (st.int64(0) != 0) return c.fail(QStringLiteral("帐套已开帐！"));
    }
    exec(sys, QStringLiteral("UPDATE DEIM_SYSACT SET HASOPEN = 1, OPENTIME = ?1 WHERE IDX = ?2"), open.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
         int64_t(c.who.accountIdx));
    writeOnAccountSet(c.pool.store(), c.who.databaseName, [&](sqlite3* db) { writeRegistration(sys, c.who.accountIdx, db); });
    return true;
}

// UDeltaData(account set, user name, var value, var flag, var error, command): takes the opening back.
// Refused once a bill has been posted or a month closed: their stock and balances rest on the opening.
bool unopenBooks(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    if (c.args[0].toInt() != 0 && c.args[0].toInt() != c.who.accountIdx) return c.fail(QStringLiteral("帐套不符"));
    sqlite3* sys = c.pool.system();
    {
        Stmt st(sys, QStringLiteral("SELECT HASOPEN FROM DEIM_SYSACT WHERE IDX = ?1 AND CORPIDX = ?2"));
        st.bind(1, int64_t(c.who.accountIdx)).bind(2, int64_t(c.who.companyIdx));
        if (!st.step()) return c.fail(QStringLiteral("帐套不存在"));
        if (st.int64(0) == 0) return c.fail(QStringLiteral("帐套未开帐！"));
    }
    {
        // Opening balances (negative bill types) do not rest on the opening date; posted bills do.
        Stmt st(c.accountDb(), QStringLiteral("SELECT 1 FROM StorLog WHERE BillType > 0 UNION ALL SELECT 1 FROM RecePayLog WHERE BillType > 0 "
                                              "UNION ALL SELECT 1 FROM AccountLog WHERE BillType > 0 LIMIT 1"));
        if (st.step()) return c.fail(QStringLiteral("已有审核过账的单据，不能反开帐！"));
    }
    {
        Stmt st(c.accountDb(), QStringLiteral("SELECT 1 FROM MonthClose LIMIT 1"));
        if (st.step()) return c.fail(QStringLiteral("已有月结的月份，不能反开帐！"));
    }
    exec(sys, QStringLiteral("UPDATE DEIM_SYSACT SET HASOPEN = 0 WHERE IDX = ?1"), int64_t(c.who.accountIdx));
    writeOnAccountSet(c.pool.store(), c.who.databaseName, [&](sqlite3* db) { writeRegistration(sys, c.who.accountIdx, db); });
    return true;
}

constexpr Reach kAccountSets = unscoped("account sets and opening the books: company administration, answers no bill, list row or cost");
constexpr CommandDef kACNTCommands[] = {
    {"UACNTOPENSYSACCOUT", "UDeltaData", Access::Write, 224, 1, &openBooks, Scope::System, kAccountSets},
    {"UACNTUNOPENSYSACCOUT", "UDeltaData", Access::Write, 224, 1, &unopenBooks, Scope::System, kAccountSets},
    {"UACNTCREATEDATABASE", "UDeltaData", Access::Write, 0, 0, &createDatabase, Scope::Own, kAccountSets},
    {"UACNTADDACCOUNT", "UTwoDeltaData", Access::Write, 0, 0, &addAccount, Scope::System, kAccountSets},
    {"UACNTDELETEACCOUNT", "UDeltaData", Access::Write, 0, 0, &deleteAccount, Scope::Own, kAccountSets},
};

}  // namespace

void registerACNT(CommandRegistry& r) { r.add(kACNTCommands); }

}  // namespace belq::server
