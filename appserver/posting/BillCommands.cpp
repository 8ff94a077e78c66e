// The commands of the goods bills, generated from the bill-type table: the generic save, and for each
// row its audit, red reversal and order stop. Argument shapes: BillTypes.h.
#include "BillTypes.h"
#include "Posting.h"

#include "core/Command.h"

#include <deque>

namespace belq::server {

namespace {

using namespace posting;

enum class Action { Audit, Reverse, Stop };

// The bill type and action a command name stands for.
const BillType* typeOfCommand(const QString& name, Action* action) {
    auto is = [&](const char* c) { return c && name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0; };
    for (const BillType& t : allGoodsBillTypes()) {
        if (is(t.audit)) return *action = Action::Audit, &t;
        if (is(t.unaudit)) return *action = Action::Reverse, &t;
        if (is(t.stop)) return *action = Action::Stop, &t;
    }
    return nullptr;
}

// UTwoDeltaDataAndOutInt(account set, 0 or -1, bill date, user name, var header delta, var lines delta,
// var IDX, var ok, var parameter (in: bill type; out: error), command).
bool saveGoodsBill(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    const int account = c.args[0].toInt();
    if (account != 0 && account != c.who.accountIdx) return c.fail(QStringLiteral("帐套不符"));
    const int type = c.args[8].toInt();
    int64_t idx = c.args[6].isNull() ? -1 : c.args[6].toInt64();
    QString error;
    if (!saveBill(c.accountDb(), c.who, type, c.args[4], c.args[5], &idx, &error)) return c.fail(error);
    c.args[6] = Variant(int32_t(idx));
    c.args[8] = Variant();
    return true;
}

// Audit, red reversal and stop of every goods bill: UDeltaData(bill IDX, user name, var parameter, var
// ok, var packet / error, command) or UDeltaDataAudit(bill IDX, user name, var parameter, var ok, var
// packet, var message, command). The command name is the last argument.
bool postGoodsBill(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    Action action;
    const BillType* t = typeOfCommand(c.args.back().toString(), &action);
    if (!t) return c.fail(QStringLiteral("未知的命令"));
    sqlite3* db = c.accountDb();
    const Settings s = accountSettings(c.pool.system(), c.who.accountIdx);
    const int64_t idx = c.args[0].toInt64();
    Outcome out;
    bool ok = false;
    switch (action) {
        case Action::Audit:
            ok = auditBill(db, s, c.who, *t, idx, c.args[4], &out);
            break;
        case Action::Reverse:
            ok = reverseBill(db, s, c.who, *t, idx, QDate::currentDate(), &out);
            break;
        case Action::Stop:
            ok = stopOrder(db, c.who, *t, idx, &out);
            break;
    }
    if (ok) {
        c.args[4] = Variant();
        return true;
    }
    if (out.shortage) {
        // UDeltaDataAudit answers the rows with an empty message; UDeltaData has only the text.
        if (c.method.compare(QLatin1String("UDeltaDataAudit"), Qt::CaseInsensitive) == 0) {
            c.failWithPacket = true;
            c.failPacket = Variant(std::move(out.rows));
            return false;
        }
        QString names;
        for (const VariantList& r : out.rows.rows) names += (names.isEmpty() ? QString() : QStringLiteral("、")) + r[0].toString();
        return c.fail(QStringLiteral("库存不足：") + names);
    }
    return c.fail(out.error);
}

}  // namespace

void registerBillCommands(CommandRegistry& r) {
    static std::deque<CommandDef> defs;
    if (defs.empty()) {
        // The save checks the stored bill and every key its deltas name in the posting engine
        // (UserScope); audit, red reversal and stop name the bill by IDX (argument 0): the dispatcher.
        defs.push_back({"USTOGUpdateProductInSto", "UTwoDeltaDataAndOutInt", Access::Write, 0, 0, &saveGoodsBill, Scope::Account,
                        scopedBy(kBills | kPartners | kWarehouses | kGoods, "the posting engine's save checks the stored bill and every key its deltas name")});
        // Posting a bill in the caller's scope moves the cost of its goods in every warehouse.
        constexpr const char* posts = "the posting of a bill in the caller's scope: the stock and cost of its goods in every warehouse";
        for (const BillType& t : allGoodsBillTypes()) {
            defs.push_back({t.audit, t.auditMethod, Access::Write, t.type, 64, &postGoodsBill, Scope::Account, writingPast(ownBill(t.type, 0), posts)});
            if (t.unaudit)
                defs.push_back(
                    {t.unaudit, t.unauditMethod, Access::Write, t.type, 128, &postGoodsBill, Scope::Account, writingPast(ownBill(t.type, 0), posts)});
            // Stopping an order changes it: the order's modify right.
            if (t.stop)
                defs.push_back({t.stop, "UDeltaData", Access::Write, t.type, 4, &postGoodsBill, Scope::Account, writingPast(ownBill(t.type, 0), posts)});
        }
    }
    for (const CommandDef& d : defs) r.add(std::span<const CommandDef>(&d, 1));
}

}  // namespace belq::server
