#pragma once
// Direct reads and writes of a live test server's databases (the demo account set and the system
// database), for checks and fixtures beside the server (WAL lets both work at once): the books opened,
// master data and users with their rights written straight into the account set, and goods bills
// saved and audited through the server's commands in their type's own column names. Header-only: for
// tests that link the server's core.

#include "LiveAppServer.h"
#include "ServerSession.h"
#include "posting/BillTypes.h"
#include "store/Store.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

namespace belq::test {

struct DemoFiles {
    explicit DemoFiles(const QString& dir, const QString& database = QStringLiteral("Quorvel_demo"))
        : store(dir), db(store.open(database)), sys(store.open(QString::fromLatin1(server::Store::kSystemName))) {}
    ~DemoFiles() {
        sqlite3_close(db);
        sqlite3_close(sys);
    }
    DemoFiles(const DemoFiles&) = delete;
    DemoFiles& operator=(const DemoFiles&) = delete;

    server::Store store;
    sqlite3* db;
    sqlite3* sys;

    // The first column of the first row as a number (-99999 without a row).
    double num(const QString& sql, sqlite3* on = nullptr) {
        server::Stmt st(on ? on : db, sql);
        return st.step() ? sqlite3_column_double(st.get(), 0) : -99999;
    }
    QString text(const QString& sql) {
        server::Stmt st(db, sql);
        return st.step() ? st.text(0) : QString();
    }
    // The number of bill `idx` in its header table.
    QString billNumber(const char* header, int64_t idx) {
        return text(QStringLiteral("SELECT BILLNUMBER FROM %1 WHERE IDX = %2").arg(QLatin1String(header)).arg(idx));
    }
    void exec(const QString& sql, sqlite3* on = nullptr) { server::exec(on ? on : db, sql); }
    int64_t insert(const QString& sql) {
        exec(sql);
        return sqlite3_last_insert_rowid(db);
    }
    // Opens the books of the account set as of `since` (its row in the system database).
    void openBooks(const char* since = "2000-01-01") {
        exec(QStringLiteral("UPDATE DEIM_SYSACT SET HASOPEN = 1, OPENTIME = '%1'").arg(QLatin1String(since)), sys);
    }
    // Empties the tables: the demo's own bills that would count beside a fixture's.
    void clearTables(std::initializer_list<const char*> tables) {
        for (const char* t : tables) exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }
    // ---- master-data rows of a fixture, each answering the new row's IDX; `more` adds columns with
    // their values (text quoted, numbers as they are)
    using MoreColumns = QList<std::pair<const char*, QVariant>>;
    int64_t insertRow(const char* table, const MoreColumns& columns) {
        QStringList names, values;
        for (const auto& [name, value] : columns) {
            names << QLatin1String(name);
            values << (value.typeId() == QMetaType::QString ? QStringLiteral("'%1'").arg(value.toString()) : value.toString());
        }
        return insert(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(table), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    }
    int64_t newWarehouse(const QString& name) { return insertRow("DEIM_STM", {{"STMNAM", name}}); }
    int64_t newPartner(const QString& code, const QString& name, const MoreColumns& more = {}) {
        return insertRow("BEIM_TRADEUNIT", MoreColumns{{"UnitCode", code}, {"UnitName", name}} + more);
    }
    int64_t newGoods(const QString& code, const QString& name, const MoreColumns& more = {}) {
        return insertRow("BEIM_GOODS", MoreColumns{{"GOODCODE", code}, {"GOODNAME", name}} + more);
    }
    int64_t newEmployee(const QString& name, const QString& number) { return insertRow("BEIM_EMPLOYEE", {{"EMPLOYEENAME", name}, {"EMPLOYEENUMBER", number}}); }
    int64_t newAccount(const QString& name, const QString& code) {
        return insertRow("BEIM_PAYMENTACCOUNT", {{"GATHERINGPAYMENTACCOUNT", name}, {"ACCOUNTCODE", code}});
    }
    // A user who is no system user and sees every partner, goods item, warehouse and account; costs
    // with `lookPrice`, other users' bills with `lookOther`.
    int64_t newUser(const QString& code, const QString& name, bool lookPrice, bool lookOther) {
        return insertRow("STM_USR", {{"USRCOD", code},
                                     {"USRNAM", name},
                                     {"SYS", 0},
                                     {"LOOKPRICE", int(lookPrice)},
                                     {"LOOKOTHERBILL", int(lookOther)},
                                     {"LOOKDanwei", 1},
                                     {"LOOKGoods", 1},
                                     {"LOOKCangku", 1},
                                     {"LOOKZhanghu", 1}});
    }
    // The rights of `user` on objects, as (object, PURVIEWIDX bits).
    void grantRights(int64_t user, const QList<std::pair<int, int>>& rights) {
        for (const auto& [object, bits] : rights)
            exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, %2, %3)").arg(user).arg(object).arg(bits));
    }
    // A digest of every row of the tables: equal digests, equal figures of every report over them.
    QByteArray digest(const QStringList& tables) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const QString& t : tables) {
            server::Stmt st(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t));
            while (st.step())
                for (int i = 0; i < sqlite3_column_count(st.get()); ++i) h.addData(st.text(i).toUtf8() + '|');
        }
        return h.result();
    }
};

// The live server of a test file with its demo files, opened beside it by openFiles() once it runs;
// for a test class to derive from next to QObject.
struct DemoServerFiles {
    LiveAppServer server;
    std::optional<DemoFiles> files;
    sqlite3* db = nullptr;  // files->db

    void openFiles() {
        files.emplace(server.dataDir());
        db = files->db;
    }
    int64_t insert(const QString& sql) { return files->insert(sql); }
    double num(const QString& sql) { return files->num(sql); }
    QString text(const QString& sql) { return files->text(sql); }
};

// One line of a goods bill fixture: goods, quantity in base units and unit price.
struct GoodsLine {
    int64_t goods;
    double qty;
    double price;
};

// The header of a goods bill of `t`: its date, `partner` in the type's counterpart column and
// `warehouse` in each warehouse column it has, then `extra`.
inline FixtureFields goodsBillHeader(const server::posting::BillType& t, const QDate& day, int64_t partner, int64_t warehouse,
                                     const FixtureFields& extra = {}) {
    FixtureFields h{{QStringLiteral("BILLDATE"), Variant(day)}};
    if (t.counterpart) h.append({QString::fromLatin1(t.counterpart), Variant(partner)});
    if (t.whOut) h.append({QString::fromLatin1(t.whOut), Variant(warehouse)});
    if (t.whIn) h.append({QString::fromLatin1(t.whIn), Variant(warehouse)});
    h.append(extra);
    return h;
}

// The lines of a goods bill of `t` in its own column names: new rows numbered from 1 (IDX -1, -2, …),
// one base unit per bill unit, no discount, the amount quantity times price (the bill unit's price too,
// where the amount follows it); `extra` is added to every line.
inline std::vector<FixtureFields> goodsBillLines(const server::posting::BillType& t, const QList<GoodsLine>& lines, const FixtureFields& extra = {}) {
    std::vector<FixtureFields> out;
    int sno = 0;
    for (const GoodsLine& l : lines) {
        ++sno;
        out.push_back({{QStringLiteral("IDX"), Variant(int64_t(-sno))},
                       {QStringLiteral("SNO"), Variant(int64_t(sno))},
                       {QString::fromLatin1(t.goods), Variant(l.goods)},
                       {QString::fromLatin1(t.qty), Variant(l.qty)},
                       {QStringLiteral("numbill"), Variant(l.qty)},
                       {QStringLiteral("unitrate"), Variant(1.0)},
                       {QString::fromLatin1(t.price), Variant(l.price)},
                       {QString::fromLatin1(t.amount), Variant(l.qty * l.price)}});
        if (qstricmp(t.lines, "DEIM_ZUZHUANGSUB") != 0 && qstricmp(t.lines, "DEIM_CHAIXIESUB") != 0) {
            out.back().append({QStringLiteral("AGIO"), Variant(1.0)});
            if (qstricmp(t.price, "UNITPRICEBILL") != 0) out.back().append({QStringLiteral("UNITPRICEBILL"), Variant(l.price)});
        }
        out.back().append(extra);
    }
    return out;
}

// `l` with each of `set`'s columns holding its value (added where `l` has no such column).
inline FixtureFields withFields(FixtureFields l, const FixtureFields& set) {
    for (const auto& [column, value] : set) {
        auto at = std::find_if(l.begin(), l.end(), [&](const auto& f) { return f.first.compare(column, Qt::CaseInsensitive) == 0; });
        if (at == l.end())
            l.append({column, value});
        else
            at->second = value;
    }
    return l;
}

// `l` with the amounts its figures come to by its bill's line rules (BillType::amounts: quantity × price ×
// discount, a column the line does not carry counting as its stored default 0), where they are finite
// numbers that come to no more than a bill may carry; other amounts stay as the line has them.
inline FixtureFields withAmounts(const server::posting::BillType& t, FixtureFields l) {
    for (const server::posting::LineAmount& a : t.amounts) {
        if (!a.amount) continue;
        bool numbers = true;
        const auto num = [&](const char* column) {
            if (!column) return 0.0;
            for (const auto& [name, value] : l)
                if (name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0) {
                    const bool number = value.kind() == VariantKind::Double || value.kind() == VariantKind::Int32 || value.kind() == VariantKind::Int64;
                    numbers = numbers && number && std::isfinite(value.toDouble());
                    return number ? value.toDouble() : 0.0;
                }
            return 0.0;
        };
        const double amount = (num(a.qty) - num(a.qtyLess)) * (num(a.price) - num(a.priceLess)) * (a.agio ? num(a.agio) : 1.0);
        if (numbers && std::fabs(amount) <= 1e12) l = withFields(l, {{QString::fromLatin1(a.amount), Variant(amount)}});
    }
    return l;
}

// The batch columns of a goods line of `t`: the batch code and the batch's IDX, each where given.
inline FixtureFields goodsBatch(const server::posting::BillType& t, const QString& code, int64_t id = 0) {
    FixtureFields f;
    if (!code.isEmpty()) f.append({QString::fromLatin1(t.batchCode), Variant(code)});
    if (id > 0) f.append({QString::fromLatin1(t.batchId), Variant(id)});
    return f;
}

// Saves a goods bill of `type` and, unless asked not to, audits it with its type's audit command; a
// refusal of either stops the test with the server's reason. Answers the bill's IDX.
inline int postedGoodsBill(RemoteConnection& main, int type, const QDate& day, const FixtureFields& header, const std::vector<FixtureFields>& lines,
                           bool audit = true) {
    const VariantList s = saveGoodsBill(main, type, day, header, lines);
    if (!s[7].toBool()) qFatal("save of type %d failed: %s", type, qPrintable(s[8].toString()));
    const int idx = s[6].toInt();
    if (audit) {
        const server::posting::BillType& t = *server::posting::goodsBillType(type);
        const VariantList r = postBill(main, t.auditMethod, t.audit, idx);
        if (!r[3].toBool()) qFatal("audit of type %d failed: %s", type, qPrintable(r[4].toString()));
    }
    return idx;
}

}  // namespace belq::test
