// Commands of module BSCE: master data.
#include "core/Command.h"
#include "query/ReportKit.h"

#include "store/Accounts.h"
#include "store/Packet.h"
#include "store/Resolver.h"

namespace belq::server {

namespace {

// Reads a whole table (name from this file's table, never from a client) into a packet.
bool readTable(CommandContext& c, const char* table, int packetArg) {
    Stmt st(c.accountDb(), QStringLiteral("SELECT * FROM %1 ORDER BY IDX").arg(QLatin1String(table)));
    c.answer(size_t(packetArg), st.get());
    return true;
}

// UDeltaData(account set, user name, var delta, var flag, var parameter, command): the delta applied
// to one table; the user comes from the session.
bool applyToTable(CommandContext& c, const char* table) {
    const Variant& d = c.args[2];
    if (d.isNull()) return true;
    const DeltaPacket* delta = d.delta();
    if (!delta) return c.fail(QStringLiteral("参数不是变更数据包"));
    applyDelta(c.accountDb(), QString::fromLatin1(table), *delta, c.who.userName);
    return true;
}

bool getUnitType(CommandContext& c) { return readTable(c, "BEIM_UNIT", 2); }
bool updateUnitType(CommandContext& c) { return applyToTable(c, "BEIM_UNIT"); }

// QDataByInt(account set, goods IDX, var price, command, var flag): the goods' cost price over its
// warehouses, weighted by their stock; without stock the mean of the recorded cost prices; 0 for none.
// Only for a user who may see costs.
bool getGoodCostPrice(CommandContext& c) {
    if (!report::costsVisible(c.accountDb(), c.who)) return c.fail(QStringLiteral("您没有查看成本价的权限！"));
    Stmt st(c.accountDb(), QStringLiteral("SELECT CASE WHEN sum(STORAGENUMBER) > 0 THEN CAST(sum(COSTPRICE * STORAGENUMBER) AS REAL) / sum(STORAGENUMBER) "
                                          "ELSE avg(COSTPRICE) END FROM BEIM_STOINFOR WHERE GOODSIDX = ?1"));
    st.bind(1, int64_t(c.args[1].toInt()));
    c.args[2] = Variant(st.step() && !st.isNull(0) ? sqlite3_column_double(st.get(), 0) : 0.0);
    return true;
}

// QDataByStr(account set, code or "IDX|code", var data (in: kind), command, var flag): how many other
// records of the kind carry the code; the record named by the IDX before "|" does not count.
bool ifExistByCode(CommandContext& c) {
    struct Kind {
        int kind;
        const char* table;
        const char* column;
    };
    static constexpr Kind kKinds[] = {
        {1, "BEIM_GOODS", "GOODCODE"},
        {2, "BEIM_TRADEUNIT", "UnitCode"},
        {3, "BEIM_EMPLOYEE", "EMPLOYEENUMBER"},
        {4, "STM_USR", "USRCOD"},
    };
    const int kind = c.args[2].toInt();
    const Kind* k = nullptr;
    for (const Kind& e : kKinds)
        if (e.kind == kind) k = &e;
    if (!k) return c.fail(QStringLiteral("未知的编码种类：%1").arg(kind));
    QString code = c.args[1].toString();
    int64_t self = 0;
    const int bar = code.indexOf(QLatin1Char('|'));
    if (bar > 0) {
        bool ok = false;
        const int64_t idx = code.left(bar).toLongLong(&ok);
        if (ok) {
            self = idx;
            code = code.mid(bar + 1);
        }
    }
    // A code is unique over every row, those outside the caller's grants too (the row's fullTables).
    Stmt st(c.accountDb(),
            QStringLiteral("SELECT count(*) FROM main.%1 WHERE %2 = ?1 COLLATE NOCASE AND IDX <> ?2").arg(QLatin1String(k->table), QLatin1String(k->column)));
    st.bind(1, code.trimmed()).bind(2, self);
    st.step();
    c.args[2] = Variant(int32_t(st.int64(0)));
    return true;
}

// QDataByInt(account set, -1, var packet, command, var flag): the own-company print data. Also asked
// right after an account set was chosen, before a user logged in: the account set must then be one of
// the session's company.
bool getTradeunitben(CommandContext& c) {
    const int account = c.args[0].toInt();
    QString db;
    if (c.who.hasAccount() && account == c.who.accountIdx) {
        db = c.who.databaseName;
    } else {
        AccountSet a;
        if (!c.who.hasCompany() || !findAccountSet(c.pool.system(), account, &a) || a.company != c.who.companyIdx)
            return c.fail(QStringLiteral("帐套不属于当前公司"));
        db = a.database;
    }
    Stmt st(c.pool.get(db), QStringLiteral("SELECT idx, unitname, dianhua, dizhi, remark FROM BEIM_TRADEUNITBEN ORDER BY idx"));
    c.answer(2, st.get());
    return true;
}

constexpr int roBscUnit = 237;

constexpr CommandDef kBSCECommands[] = {
    {"QBSCEGetUnitType", "QDataByInt", Access::Read, 0, 0, &getUnitType, Scope::Account, unscoped("units and code checks: no bill, grant or cost")},
    {"UBSCEUpdateUnitType", "UDeltaData", Access::Write, roBscUnit, 2 | 4, &updateUnitType, Scope::Account,
     unscoped("units and code checks: no bill, grant or cost")},
    {"QBSCEGetGoodCostPrice", "QDataByInt", Access::Read, 0, 0, &getGoodCostPrice, Scope::Account,
     Reach{.what = kCosts | kGoods, .how = "refused without LOOKPRICE", .goodsArg = 1}},
    {"QBSCEIfExistByCode", "QDataByStr", Access::Read, 0, 0, &ifExistByCode, Scope::Account,
     Reach{.what = kNothingScoped,
           .how = "code checks: whether a code is taken, no row's contents",
           .fullTables = "a code is unique over every goods, partner, employee and user, the ungranted ones too"}},
    {"QBSCEGetTradeunitben", "QDataByInt", Access::Read, 0, 0, &getTradeunitben, Scope::Own,
     unscoped("the company's own print data (name, address, telephone): no bill, grant or cost")},
};

}  // namespace

void registerBSCE(CommandRegistry& r) { r.add(kBSCECommands); }

}  // namespace belq::server
