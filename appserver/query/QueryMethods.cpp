#include "QueryMethods.h"

#include "store/Packet.h"
#include "store/SqlText.h"

#include <QRegularExpression>

namespace belq::server {

namespace {

bool isSystem(const QString& db) { return db.compare(QLatin1String(Store::kSystemName), Qt::CaseInsensitive) == 0; }

// Free SQL runs only on the session's own account-set database.
bool ownDatabase(const QueryContext& c, const QString& db, QString* error) {
    if (!c.who.hasAccount()) {
        *error = QStringLiteral("未选择帐套，不能执行 SQL");
        return false;
    }
    if (db.trimmed().compare(c.who.databaseName, Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("拒绝访问数据库 '%1'：只能在当前帐套的数据库上执行 SQL").arg(db.left(64));
        return false;
    }
    return true;
}

}  // namespace

bool runSystemStatement(sqlite3* sys, const Identity& who, const QString& sql, QString* error) {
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
        Stmt st(sys, QStringLiteral("UPDATE DEIM_SYSACT SET BillStyle = ?1 WHERE IDX = ?2 AND CORPIDX = ?3"));
        st.bind(1, int64_t(m.captured(1).toInt())).bind(2, int64_t(idx)).bind(3, int64_t(who.companyIdx));
        st.step();
        return true;
    }
    *error = QStringLiteral("拒绝执行：系统数据库不接受该语句");
    return false;
}

void queryExecSql(QueryContext& c) {
    const QString db = c.args[0].toString();
    const QString sql = c.args[1].toString();
    QString error;
    bool ok = false;
    try {
        if (isSystem(db)) {
            sqlite3* sys = c.pool.system();
            Transaction tx(sys);
            ok = runSystemStatement(sys, c.who, sql, &error);
            if (ok) tx.commit();
        } else if (ownDatabase(c, db, &error)) {
            sqlite3* h = c.pool.get(c.who.databaseName);
            Transaction tx(h);
            ok = execTsqlBatch(h, sql, &error);
            if (ok) tx.commit();
        }
    } catch (const DbError& e) {
        ok = false;
        error = e.text();
    }
    c.args[2] = ok ? Variant(QString()) : Variant(error);
    c.args[3] = Variant(ok);
    if (!ok) c.failure = QStringLiteral("ExecSQL on %1: %2").arg(db.left(64), error);
}

void queryQuerySql(QueryContext& c) {
    const QString db = c.args[0].toString();
    const QString sql = c.args[1].toString();
    QString error;
    bool ok = false;
    DataPacket result;
    try {
        if (isSystem(db)) {
            error = QStringLiteral("拒绝执行：系统数据库不接受查询");
        } else if (ownDatabase(c, db, &error)) {
            sqlite3* h = c.pool.get(c.who.databaseName);
            QStringList statements;
            if (translateBatch(sql, &statements, &error)) {
                Transaction tx(h, Transaction::Mode::Deferred);
                bool got = false;
                for (const QString& s : statements) {
                    const QByteArray u = s.toUtf8();
                    const char* tail = u.constData();
                    const char* end = tail + u.size();
                    while (tail < end) {
                        sqlite3_stmt* raw = nullptr;
                        if (sqlite3_prepare_v2(h, tail, int(end - tail), &raw, &tail) != SQLITE_OK)
                            throw DbError(errorText(h));
                        if (!raw) break;   // blanks after the last statement
                        struct Fin {
                            sqlite3_stmt* s;
                            ~Fin() { sqlite3_finalize(s); }
                        } fin{raw};
                        if (sqlite3_column_count(raw) > 0) {
                            result = stepToPacket(raw);
                            got = true;
                        } else {
                            int rc;
                            while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {}
                            if (rc != SQLITE_DONE) throw DbError(errorText(h));
                        }
                    }
                }
                tx.commit();
                ok = got;
                if (!got) error = QStringLiteral("查询没有返回结果集");
            }
        }
    } catch (const DbError& e) {
        ok = false;
        error = e.text();
    }
    c.args[2] = ok ? Variant(std::move(result)) : Variant(error);
    c.args[3] = Variant(ok);
    if (!ok) c.failure = QStringLiteral("QuerySQL on %1: %2").arg(db.left(64), error);
}

}  // namespace belq::server
