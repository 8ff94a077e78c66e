// Commands of module BSCE: master data.
#include "Command.h"

#include "store/Packet.h"
#include "store/Resolver.h"

namespace belq::server {

namespace {

// Reads a whole table (name from this file's table, never from a client) into a packet.
bool readTable(CommandContext& c, const char* table, int packetArg) {
    Stmt st(c.accountDb(), QStringLiteral("SELECT * FROM %1 ORDER BY IDX").arg(QLatin1String(table)));
    c.args[size_t(packetArg)] = Variant(stepToPacket(st.get()));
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

constexpr int roBscUnit = 237;

constexpr CommandDef kCommands[] = {
    {"QBSCEGetUnitType", "QDataByInt", Access::Read, 0, 0, &getUnitType},
    {"UBSCEUpdateUnitType", "UDeltaData", Access::Write, roBscUnit, 2 | 4, &updateUnitType},
};

}  // namespace

void registerBSCE(CommandRegistry& r) { r.add(kCommands); }

}  // namespace belq::server
