// Commands of module SYST: numbering, rights questions and other system services.
#include "Command.h"

#include "store/BillCode.h"

namespace belq::server {

namespace {

// QTwoDataByIntAndDate(bill type, account set, bill date, 0, var number, var packet, command, var flag):
// the flag going in false asks for a proposal, true takes the number.
bool getCodeByDjAndDate(CommandContext& c) {
    const int billType = c.args[0].toInt();
    const int account = c.args[1].toInt();
    if (account != 0 && account != c.who.accountIdx) return c.fail(QStringLiteral("帐套不符"));
    const bool take = c.args[7].toBool();
    const QDate day = c.args[2].toDateTime().date();
    c.args[4] = Variant(billCode(c.accountDb(), billType, day, take));
    return true;
}

// QTwoDataByTwoInt(rights object, bit, packet user IDX, packet database name, command, var flag):
// answered for the session's user on the session's database.
bool personHasPur(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    return userHasRight(c.accountDb(), c.who.userIdx, c.args[0].toInt(), c.args[1].toInt())
               ? true
               : c.fail(QStringLiteral("没有权限"));
}

constexpr CommandDef kCommands[] = {
    {"QSYSTGetCodeByDJAndDate", "QTwoDataByIntAndDate", Access::Write, 0, 0, &getCodeByDjAndDate},
    {"QSYSTPersonHasPur", "QTwoDataByTwoInt", Access::Read, 0, 0, &personHasPur},
};

}  // namespace

void registerSYST(CommandRegistry& r) { r.add(kCommands); }

}  // namespace belq::server
