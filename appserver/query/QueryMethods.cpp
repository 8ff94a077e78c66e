#include "QueryMethods.h"

#include "store/Accounts.h"
#include "store/Packet.h"
#include "store/SqlText.h"
#include "store/WriteQueue.h"

#include <QRegularExpression>

#include <optional>

#include <algorithm>

namespace belq::server {

namespace {

bool isSystem(const QString& db) { return db.compare(QLatin1String(Store::kSystemName), Qt::CaseInsensitive) == 0; }

// Free SQL runs only on the session's own account-set database.
bool ownDatabase(const QueryContext& c, const QString& db, QString* error) {
    if (!c.who.hasAccount()) {
        // A restore ended the log-in: the client is told so and returns to the log-in.
        if (c.session.loginEndedByRestore()) throw std::runtime_error(wire::kLoginEndedByRestore);
        *error = QStringLiteral("未选择帐套，不能执行 SQL");
        return false;
    }
    if (db.trimmed().compare(c.who.databaseName, Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("拒绝访问数据库 '%1'：只能在当前帐套的数据库上执行 SQL").arg(db.left(64));
        return false;
    }
    return true;
}

bool runOn(QueryContext& c, const QString& database, const QString& sql, FreeSqlMode mode, QString* error) {
    sqlite3* h = mode == FreeSqlMode::AccountCreation ? c.pool.getPending(database) : c.pool.get(database);
    std::optional<FreeSqlGuard> guard;
    if (mode == FreeSqlMode::Client)
        guard.emplace(h, freeSqlCaller(c.who), sql);
    else
        guard.emplace(h, mode);
    return execTsqlBatch(h, sql, error);
}

// Answers argument `arg` with the rows of `sql` (its integer parameters bound in order), streamed.
void answerRows(QueryContext& c, size_t arg, sqlite3* db, const QString& sql, std::initializer_list<int64_t> binds = {}) {
    Stmt st(db, sql);
    int i = 1;
    for (int64_t b : binds) st.bind(i++, b);
    answerArg(c.args, c.encoded, arg, st.get());
}

}  // namespace

void queryGetAccount(QueryContext& c) {
    guardedMethod(c, 2, "GetAccount", [&](QString* error) {
        if (!c.who.hasCompany() || c.args[0].toInt() != c.who.companyIdx) {
            *error = QStringLiteral("拒绝访问：只能列出当前公司的帐套");
            return false;
        }
        answerArg(c.args, c.encoded, 2, accountSetList(c.pool.system(), c.who.companyIdx));
        return true;
    });
}

QueryTarget routeGetUserGroup(QueryContext& c, QString* refusal) {
    // Before the user log-in the account set is chosen but not bound: it must be one of the company's.
    AccountSet a;
    if (!c.who.hasCompany() || !findAccountSetByDatabase(c.pool.system(), c.who.companyIdx, c.args[0].toString(), &a)) {
        *refusal = QStringLiteral("拒绝访问：帐套不属于当前公司");
        return {};
    }
    return {.on = TxOn::Account, .access = Access::Read, .database = a.database};
}

void queryGetUserGroup(QueryContext& c) {
    guardedMethod(c, 1, "GetUserGroup", [&](QString*) {
        sqlite3* db = c.pool.get(c.target.database);
        answerArg(c.args, c.encoded, 1, userGroupList(db));
        answerArg(c.args, c.encoded, 2, userList(db));
        return true;
    });
}

void queryGetDepartOper(QueryContext& c) {
    guardedMethod(c, 1, "GetDepartOper", [&](QString* error) {
        if (!ownDatabase(c, c.args[0].toString(), error)) return false;
        sqlite3* db = c.pool.get(c.who.databaseName);
        answerRows(c, 1, db, QStringLiteral("SELECT IDX, DepartmentCode, DepartmentName FROM BEIM_DEPARTMENT ORDER BY IDX"));
        answerRows(c, 2, db, QStringLiteral("SELECT IDX, EMPLOYEENUMBER, EMPLOYEENAME, DEPARTMENTIDX, isstop FROM BEIM_EMPLOYEE ORDER BY DEPARTMENTIDX, IDX"));
        return true;
    });
}

void queryGetRealStorNum(QueryContext& c) {
    guardedMethod(c, 3, "GetRealStorNum", [&](QString* error) {
        if (!ownDatabase(c, c.args[0].toString(), error)) return false;
        const int stm = c.args[2].toInt();
        Stmt st(c.pool.get(c.who.databaseName), QStringLiteral("SELECT coalesce(sum(STORAGENUMBER), 0) FROM BEIM_STOINFOR WHERE GOODSIDX = ?1%1")
                                                    .arg(stm > 0 ? QStringLiteral(" AND STMIDX = ?2") : QString()));
        st.bind(1, int64_t(c.args[1].toInt())).bind(2, int64_t(stm));
        st.step();
        c.args[3] = Variant(sqlite3_column_double(st.get(), 0));
        return true;
    });
}

void queryCheckSortHaveSub(QueryContext& c) {
    // The flag is the answer: whether goods (kind 1), partners (kind 2) or partners of an area (kind 3)
    // are filed under the category.
    QString error;
    bool has = false;
    try {
        if (leadIsSession(c, &error)) {
            static constexpr const char* kSql[] = {"SELECT 1 FROM main.BEIM_GOODS WHERE SORTIDX = ?1 LIMIT 1",
                                                   "SELECT 1 FROM main.BEIM_TRADEUNIT WHERE SORTIDX = ?1 LIMIT 1",
                                                   "SELECT 1 FROM main.BEIM_TRADEUNIT WHERE AREAIDX = ?1 LIMIT 1"};
            const int kind = c.args[4].toInt();
            if (kind >= 1 && kind <= 3 && c.args[3].toInt() != 0) {
                Stmt st(c.pool.get(c.who.databaseName), QString::fromLatin1(kSql[kind - 1]));
                st.bind(1, int64_t(c.args[3].toInt()));
                has = st.step();
            }
        } else {
            c.failure = QStringLiteral("CheckSortHaveSub: %1").arg(error);
        }
    } catch (const DbError& e) {
        c.failure = QStringLiteral("CheckSortHaveSub: %1").arg(e.text());
    }
    c.args[5] = Variant(has);
}

void queryGetLimitPrice(QueryContext& c) {
    guardedMethod(c, 3, "GetLimitPrice", [&](QString* error) {
        if (!leadIsSession(c, error)) return false;
        sqlite3* db = c.pool.get(c.who.databaseName);
        const int64_t user = c.who.userIdx;
        answerRows(c, 3, db, QStringLiteral("SELECT OBJECTIDX, PURVIEWIDX FROM STM_OPRATORPURVIEW WHERE OPRATORIDX = ?1 ORDER BY OBJECTIDX"), {user});
        answerRows(c, 4, db,
                   QStringLiteral("SELECT STOCKORDERPRICE, STOCKPRICE, STOCKRECEDEPRICE, SALEORDERPRICE, SALEPRICE, SALERECEDEPRICE, "
                                  "DRAWPRICE, RESTUFFPRICE, BSCINPRICE, BSCOUTPRICE, PRODUCTINPRICE, PANDIANPRICE, DIAOBOPRICE, "
                                  "ZUZHUANGPRICE, CHAIXIEPRICE FROM STM_USRPRICE WHERE USERIDX = ?1"),
                   {user});
        return true;
    });
}

bool runSystemStatement(sqlite3* sys, const Store& store, const Identity& who, const QString& sql, QString* error) {
    // The account set's bill style, written back when the main window closes.
    static const QRegularExpression billStyle(
        QStringLiteral(R"(^\s*update\s+(?:dbo\.)?DEIM_SYSACT\s+set\s+BillStyle\s*=\s*(-?\d{1,9})\s+where\s+IDX\s*=\s*(\d{1,9})\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = billStyle.match(sql);
    if (m.hasMatch()) {
        const int idx = m.captured(2).toInt();
        if (!who.hasAccount() || idx != who.accountIdx) {
            *error = QStringLiteral("拒绝执行：只能修改当前帐套");
            return false;
        }
        exec(sys, QStringLiteral("UPDATE DEIM_SYSACT SET BillStyle = ?1 WHERE IDX = ?2 AND CORPIDX = ?3"), int64_t(m.captured(1).toInt()), int64_t(idx),
             int64_t(who.companyIdx));
        // The account set's own registration keeps its settings for a rebuilt registry.
        writeOnAccountSet(store, who.databaseName, [&](sqlite3* accountDb) { writeRegistration(sys, idx, accountDb); });
        return true;
    }
    *error = QStringLiteral("拒绝执行：系统数据库不接受该语句");
    return false;
}

QueryTarget routeExecSql(QueryContext& c, QString* refusal) {
    const QString db = c.args[0].toString();
    if (isSystem(db)) return {.on = TxOn::System, .access = Access::Write, .database = QString()};
    const QString pending = c.session.pendingDatabase();
    if (!pending.isEmpty() && db.trimmed().compare(pending, Qt::CaseInsensitive) == 0)
        return {.on = TxOn::Pending, .access = Access::Write, .database = pending};
    if (!ownDatabase(c, db, refusal)) return {};
    return {.on = TxOn::Account, .access = Access::Write, .database = c.who.databaseName};
}

void queryExecSql(QueryContext& c) {
    const QString sql = c.args[1].toString();
    QString error;
    bool ok = false;
    try {
        switch (c.target.on) {
            case TxOn::System:
                ok = runSystemStatement(c.pool.system(), c.pool.store(), c.who, sql, &error);
                break;
            case TxOn::Pending:
                ok = runOn(c, c.target.database, sql, FreeSqlMode::AccountCreation, &error);
                break;
            case TxOn::Account:
                ok = runOn(c, c.target.database, sql, FreeSqlMode::Client, &error);
                break;
            case TxOn::None:
                break;
        }
    } catch (const DbError& e) {
        ok = false;
        error = e.text();
    }
    c.args[2] = ok ? Variant(QString()) : Variant(error);
    c.args[3] = Variant(ok);
    if (!ok) c.failure = QStringLiteral("ExecSQL on %1: %2").arg(c.args[0].toString().left(64), error);
}

void endExecSql(QueryContext& c, bool committed) {
    if (c.target.on != TxOn::Pending) return;
    // The initial script of an account set being created: no handle stays open on the pending file (it
    // moves into place when it is registered), and a failed batch removes the database.
    const QString& pending = c.target.database;
    c.pool.close(pending);
    if (!committed && c.session.takePendingDatabase() == pending) c.pool.store().abandonDatabase(pending);
}

QueryTarget routeQuerySql(QueryContext& c, QString* refusal) {
    const QString db = c.args[0].toString();
    if (isSystem(db)) {
        *refusal = QStringLiteral("拒绝执行：系统数据库不接受查询");
        return {};
    }
    if (!ownDatabase(c, db, refusal) || !translateBatch(c.args[1].toString(), &c.statements, refusal)) return {};
    // A batch that also writes takes the write lock at once, on the account set's writer: a read
    // transaction that later wants to write fails at once when another client wrote in between. Whether
    // a statement writes is the engine's answer (a WITH clause may head a DELETE); one it cannot prepare
    // here counts as a write.
    sqlite3* h = c.pool.get(c.who.databaseName);
    bool readsOnly = true;
    for (const QString& s : std::as_const(c.statements)) {
        const QByteArray u = s.toUtf8();
        const char* tail = u.constData();
        const char* end = tail + u.size();
        while (readsOnly && tail < end) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(h, tail, int(end - tail), &raw, &tail) != SQLITE_OK) {
                readsOnly = false;
                break;
            }
            if (!raw) break;  // blanks after the last statement
            readsOnly = sqlite3_stmt_readonly(raw) != 0;
            sqlite3_finalize(raw);
        }
        if (!readsOnly) break;
    }
    return {.on = TxOn::Account, .access = readsOnly ? Access::Read : Access::Write, .database = c.who.databaseName};
}

void queryQuerySql(QueryContext& c) {
    QString error;
    bool ok = false;
    // The result goes into its wire form as the statement steps: a large answer is never held as values.
    std::shared_ptr<const wire::EncodedPacket> result;
    try {
        sqlite3* h = c.pool.get(c.target.database);
        // Ends before the server commits.
        std::optional<FreeSqlGuard> guard(std::in_place, h, freeSqlCaller(c.who),
                                          c.args[1].toString() + QLatin1Char('\n') + c.statements.join(QLatin1Char('\n')));
        bool got = false;
        for (const QString& s : std::as_const(c.statements)) {
            const QByteArray u = s.toUtf8();
            const char* tail = u.constData();
            const char* end = tail + u.size();
            while (tail < end) {
                sqlite3_stmt* raw = nullptr;
                if (sqlite3_prepare_v2(h, tail, int(end - tail), &raw, &tail) != SQLITE_OK) throw DbError(errorText(h));
                if (!raw) break;  // blanks after the last statement
                struct Fin {
                    sqlite3_stmt* s;
                    ~Fin() { sqlite3_finalize(s); }
                } fin{raw};
                if (sqlite3_column_count(raw) > 0) {
                    result = stepToWire(raw, true);
                    got = true;
                } else {
                    int rc;
                    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
                    }
                    if (rc != SQLITE_DONE) throw DbError(errorText(h));
                }
            }
        }
        ok = got;
        // The statements ran: what they wrote stays, but there is nothing to answer.
        if (!got) error = QStringLiteral("查询没有返回结果集"), c.keepWrites = true;
    } catch (const DbError& e) {
        ok = false;
        error = e.text();
    }
    if (ok) {
        c.args[2] = Variant();
        c.encoded.emplace_back(2, std::move(result));
    } else {
        c.args[2] = Variant(error);
    }
    c.args[3] = Variant(ok);
    if (!ok) c.failure = QStringLiteral("QuerySQL on %1: %2").arg(c.args[0].toString().left(64), error);
}

bool leadIsSession(const QueryContext& c, QString* error) {
    if (!c.who.hasAccount() || !c.who.hasUser()) {
        *error = QStringLiteral("未选择帐套或用户未登录");
        return false;
    }
    if (c.args[0].toInt() != c.who.accountIdx || c.args[1].toString().trimmed().compare(c.who.databaseName, Qt::CaseInsensitive) != 0 ||
        c.args[2].toInt() != c.who.userIdx) {
        *error = QStringLiteral("拒绝访问：只能访问当前帐套和当前用户的数据");
        return false;
    }
    return true;
}

}  // namespace belq::server
