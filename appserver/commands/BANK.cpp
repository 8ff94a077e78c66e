// Commands of module BANK: the money bills. Every load, save, audit and red reversal of the eleven money
// bills comes from their rows in the bill-type table (posting/BillTypes.h, MoneyBill), so a money bill
// is a row there, not a copy of code here.
//
//   loads     QDataByInt(account set, bill IDX, var packet, command, var ok): the header (a bill of a
//             shared table only under its own type; -1 gives the empty set with its columns), the lines,
//             the settled rows (receipt "QBANKGetReceMoneyBill", payment "QBANKGetPayMenMoneyBill").
//   open      QDataByInt(account set, partner IDX, var packet, command, var ok): the partner's audited,
//             not reversed sales bills and sales returns ("QBANKGetGatherSaleMtb"), or purchase bills and
//             purchase returns ("QBANKGetPayMentStockMtb"), that are still open, and the partner's
//             audited advance receipts (yushou) or advance payments (yufu) not yet used up: SEL, IDX,
//             BILLTYPEIDX, BILLNUMBER, BILLDATE, REMARK, WJJE (the bill's amount less what audited
//             receipts or payments settled; negative for returns and advances), tradeunitidx.
//   save      UTwoDeltaDataAndOutInt(account set, -1 or 0, bill date, user name, var header delta, var
//             lines delta, var IDX, var ok, var settled delta in / error out, command): the generic save
//             of the posting engine; refused while the books are not opened or for a date before the
//             opening day. The server writes SUMMONEY from the lines, ISADD and OPRATEID of the shared
//             tables, and checks each settled row against its bill's open amount.
//   audit, red reversal: UDeltaData(bill IDX, user name, var "uid|acc", var ok, var error, command);
//             identity and account set come from the session, the text is not read.
// Rights: the bill type is the rights object (save 2 or 4, audit 64, red reversal 128), checked by the
// dispatcher and again by the engine's save.
#include "core/Command.h"

#include "Rounding.h"
#include "posting/BillTypes.h"
#include "posting/Posting.h"
#include "query/ReportKit.h"
#include "store/Packet.h"

#include <deque>

namespace belq::server {

namespace {

using namespace posting;

enum class Part { Header, Lines, Settled, Open, Save, Audit, Reverse };

// The money bill and the part of it a command name stands for.
const BillType* moneyCommand(const QString& name, Part* part) {
    auto is = [&](const char* c) { return c && name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0; };
    for (const BillType& t : allBillTypes()) {
        const MoneyBill* m = t.cash;
        if (!m) continue;
        if (is(m->loadHeader)) return *part = Part::Header, &t;
        if (is(m->loadLines)) return *part = Part::Lines, &t;
        if (is(m->settledLoad)) return *part = Part::Settled, &t;
        if (is(m->openList)) return *part = Part::Open, &t;
        if (is(m->save)) return *part = Part::Save, &t;
        if (is(m->audit)) return *part = Part::Audit, &t;
        if (is(m->unaudit)) return *part = Part::Reverse, &t;
    }
    return nullptr;
}

// The open bills of a partner that a receipt or payment may settle.
// Settlement is by partner: the open bills of the partner whoever made them, with number, date and
// open amount; the remark comes through the caller's views (none of a bill he may not open).
DataPacket openBills(sqlite3* db, const MoneyBill& m, const BillType& own, int64_t partner) {
    QStringList parts;
    for (int st : m.settles) {
        const BillType* s = billType(st);
        if (!s || !s->counterpart) continue;
        parts << QStringLiteral(
                     "SELECT 0 AS SEL, H.IDX AS IDX, %1 AS BILLTYPEIDX, H.BILLNUMBER AS BILLNUMBER, H.BILLDATE AS BILLDATE, "
                     "(SELECT V.REMARK FROM %7 V WHERE V.IDX = H.IDX) AS REMARK, "
                     "round((SELECT ifnull(sum(%2), 0) FROM main.RecePayLog WHERE BillType = %1 AND BillID = H.IDX) - "
                     "(SELECT ifnull(sum(S.%3), 0) FROM main.%4 S JOIN main.%5 G ON G.IDX = S.MAINTABLEIDX "
                     "WHERE S.SETTLEBILLTYPE = %1 AND S.SETTLEBILLIDX = H.IDX AND G.AUDIT <> 0), 2) AS WJJE, "
                     "H.%6 AS tradeunitidx FROM main.%7 H WHERE H.%6 = ?1 AND H.AUDIT <> 0 AND H.ISCANCLE = 0 AND ifnull(H.ishongchong, 0) = 0")
                     .arg(QString::number(st), m.ledger == MoneyEffect::Payable ? QStringLiteral("PayMoney") : QStringLiteral("ReceMoney"), L(m.settledAmount),
                          L(m.settled), L(own.header), L(s->counterpart), L(s->header));
    }
    if (m.advance) {
        // The partner's audited advances (receipts or payments) not yet set against a bill: a negative
        // open amount, what the advance's own settled rows and later settlements have not taken.
        parts << QStringLiteral(
                     "SELECT 0 AS SEL, H.IDX AS IDX, %1 AS BILLTYPEIDX, H.BILLNUMBER AS BILLNUMBER, H.BILLDATE AS BILLDATE, "
                     "(SELECT V.REMARK FROM %5 V WHERE V.IDX = H.IDX) AS REMARK, "
                     "round((SELECT ifnull(sum(%2), 0) FROM main.RecePayLog WHERE BillType = %1 AND BillID = H.IDX) + "
                     "(SELECT ifnull(sum(%3), 0) FROM main.%4 WHERE MAINTABLEIDX = H.IDX) - "
                     "(SELECT ifnull(sum(S.%3), 0) FROM main.%4 S JOIN main.%5 G ON G.IDX = S.MAINTABLEIDX "
                     "WHERE S.SETTLEBILLTYPE = %1 AND S.SETTLEBILLIDX = H.IDX AND G.AUDIT <> 0), 2) AS WJJE, "
                     "H.%6 AS tradeunitidx FROM main.%5 H WHERE H.%6 = ?1 AND H.%7 <> 0 AND H.AUDIT <> 0 AND H.ISCANCLE = 0 AND ifnull(H.ishongchong, 0) = 0")
                     .arg(QString::number(own.type), m.ledger == MoneyEffect::Payable ? QStringLiteral("PayMoney") : QStringLiteral("ReceMoney"),
                          L(m.settledAmount), L(m.settled), L(own.header), L(m.partner), L(m.advance));
    }
    Stmt st(db, QStringLiteral("SELECT * FROM (%1) WHERE abs(WJJE) >= 0.005 ORDER BY BILLDATE, BILLNUMBER").arg(parts.join(QStringLiteral(" UNION ALL "))));
    st.bind(1, partner);
    DataPacket p = stepToPacket(st.get());  // as values: the caller's packet of open bills, retyped here
    report::retype(p, "SEL", FieldType::Boolean);
    report::retype(p, "IDX", FieldType::Integer);
    report::retype(p, "BILLTYPEIDX", FieldType::Integer);
    report::retype(p, "WJJE", FieldType::Float);
    report::retype(p, "BILLDATE", FieldType::DateTime);
    report::retype(p, "tradeunitidx", FieldType::Integer);
    for (const char* text : {"BILLNUMBER", "REMARK"}) {
        const int i = p.fieldIndex(L(text));
        if (i >= 0) {
            p.fields[i].type = FieldType::WideString;
            p.fields[i].size = text[0] == 'B' ? 100 : 300;
        }
    }
    return p;
}

// QDataByInt(account set, IDX, var packet, command, var ok).
bool loadMoney(CommandContext& c) {
    Part part;
    const BillType* t = moneyCommand(c.args[3].toString(), &part);
    if (!t) return c.fail(QStringLiteral("未知的命令"));
    const int account = c.args[0].toInt();
    if (account != 0 && account != c.who.accountIdx) return c.fail(QStringLiteral("帐套不符"));
    sqlite3* db = c.accountDb();
    const MoneyBill& m = *t->cash;
    const int64_t idx = c.args[1].toInt64();
    const QString ownType = t->shared ? QStringLiteral(" AND BILLTYPEIDX = %1").arg(t->type) : QString();
    QString sql;
    switch (part) {
        case Part::Header:
            sql = QStringLiteral("SELECT * FROM %1 WHERE IDX = ?1%2").arg(L(t->header), ownType);
            break;
        case Part::Lines:
        case Part::Settled:
            sql = QStringLiteral("SELECT * FROM %1 WHERE MAINTABLEIDX = ?1 AND EXISTS (SELECT 1 FROM %2 WHERE IDX = ?1%3) ORDER BY IDX")
                      .arg(L(part == Part::Lines ? t->lines : m.settled), L(t->header), ownType);
            break;
        case Part::Open:
            c.args[2] = Variant(openBills(db, m, *t, idx));
            return true;
        default:
            return c.fail(QStringLiteral("未知的命令"));
    }
    Stmt st(db, sql);
    st.bind(1, idx);
    c.answer(2, st.get());
    return true;
}

// UTwoDeltaDataAndOutInt(account set, -1 or 0, bill date, user name, var header delta, var lines delta,
// var IDX, var ok, var settled delta / error, command).
bool saveMoney(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    Part part;
    const BillType* t = moneyCommand(c.args[9].toString(), &part);
    if (!t || part != Part::Save) return c.fail(QStringLiteral("未知的命令"));
    const int account = c.args[0].toInt();
    if (account != 0 && account != c.who.accountIdx) return c.fail(QStringLiteral("帐套不符"));
    sqlite3* db = c.accountDb();
    const Settings s = accountSettings(c.pool.system(), c.who.accountIdx);
    if (!s.booksOpen) return c.fail(QStringLiteral("系统未开帐，请先开帐!"));
    int64_t idx = c.args[6].isNull() ? -1 : c.args[6].toInt64();
    QString error;
    if (!saveBill(db, c.who, t->type, c.args[4], c.args[5], &idx, &error, c.args[8])) return c.fail(error);
    if (idx > 0 && s.openDay.isValid()) {
        Stmt st(db, QStringLiteral("SELECT BILLDATE FROM %1 WHERE IDX = ?1").arg(L(t->header)));
        st.bind(1, idx);
        DateTimeValue dt;
        if (st.step() && !st.isNull(0) && DateTimeValue::fromText(st.text(0), &dt) && dt.date() < s.openDay)
            return c.fail(QStringLiteral("日期不能选择开帐日期") + s.openDay.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("以前!"));
    }
    c.args[6] = Variant(int32_t(idx));
    c.args[8] = Variant();
    return true;
}

// UDeltaData(bill IDX, user name, var "uid|acc", var ok, var error, command).
bool postMoney(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    Part part;
    const BillType* t = moneyCommand(c.args.back().toString(), &part);
    if (!t || (part != Part::Audit && part != Part::Reverse)) return c.fail(QStringLiteral("未知的命令"));
    sqlite3* db = c.accountDb();
    const Settings s = accountSettings(c.pool.system(), c.who.accountIdx);
    Outcome out;
    const int64_t idx = c.args[0].toInt64();
    const bool ok = part == Part::Audit ? auditMoneyBill(db, s, c.who, *t, idx, &out) : reverseMoneyBill(db, s, c.who, *t, idx, QDate::currentDate(), &out);
    if (!ok) return c.fail(out.error);
    c.args[4] = Variant();
    return true;
}

}  // namespace

void registerBANK(CommandRegistry& r) {
    static std::deque<CommandDef> defs;
    if (defs.empty()) {
        for (const BillType& t : allBillTypes()) {
            const MoneyBill* m = t.cash;
            if (!m) continue;
            const int type = t.type;
            // The loads, audit and red reversal name the bill by IDX (argument 0 or 1): the dispatcher
            // checks it; the open list names a partner (argument 1): the granted ones only; the save
            // checks the stored bill and its deltas in the posting engine (UserScope).
            // A load reads one table through the caller's views (the lines and the settled rows with
            // their header): it declares what that table's scope lines narrow.
            const auto load = [&](const char* table) {
                Reach r = ownBill(type, 1);
                r.what = scopeReachOf(QString::fromLatin1(table));
                return r;
            };
            const Reach post = ownBill(type, 0);
            defs.push_back({m->loadHeader, "QDataByInt", Access::Read, 0, 0, &loadMoney, Scope::Account, load(t.header)});
            if (m->loadLines) defs.push_back({m->loadLines, "QDataByInt", Access::Read, 0, 0, &loadMoney, Scope::Account, load(t.lines)});
            if (m->settledLoad) defs.push_back({m->settledLoad, "QDataByInt", Access::Read, 0, 0, &loadMoney, Scope::Account, load(m->settled)});
            if (m->openList)
                defs.push_back({m->openList, "QDataByInt", Access::Read, 0, 0, &loadMoney, Scope::Account,
                                Reach{.what = kBills | kPartners | kWarehouses | kAccounts,
                                      .how = "settlement is by partner: the open bills of a granted partner, whoever made them "
                                             "(number, date and open amount, no lines; the remark through the caller's views)",
                                      .partnerArg = 1,
                                      .fullTables = "settlement is by partner: every open bill of the granted partner, its ledger and what "
                                                    "other users' receipts or payments settled of it"}});
            defs.push_back({m->save, "UTwoDeltaDataAndOutInt", Access::Write, type, 2 | 4, &saveMoney, Scope::Account,
                            scopedBy(kBills | kPartners | kAccounts, "the posting engine's save checks the stored bill and every key its deltas name")});
            defs.push_back({m->audit, "UDeltaData", Access::Write, type, 64, &postMoney, Scope::Account, post});
            defs.push_back({m->unaudit, "UDeltaData", Access::Write, type, 128, &postMoney, Scope::Account, post});
        }
    }
    for (const CommandDef& d : defs) r.add(std::span<const CommandDef>(&d, 1));
}

}  // namespace belq::server
