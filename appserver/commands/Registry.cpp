#include "Command.h"

#include "store/Packet.h"

namespace belq::server {

void registerBSCESorts(CommandRegistry&);   // commands/BSCE_sorts.cpp
void registerBSCEGoods(CommandRegistry&);   // commands/BSCE_goods.cpp
void registerBSCEPartners(CommandRegistry&);   // commands/BSCE_partners.cpp
void registerBSCELists(CommandRegistry&);   // commands/BSCE_lists.cpp
void registerBillCommands(CommandRegistry&);   // posting/BillCommands.cpp
void registerUSERAdmin(CommandRegistry&);   // commands/USER_admin.cpp
void registerQURYReports(CommandRegistry&);   // commands/QURY_reports.cpp
void registerQURYAlerts(CommandRegistry&);   // commands/QURY_alerts.cpp
void registerBSCEBom(CommandRegistry&);   // commands/BSCE_bom.cpp
void registerQURYStock(CommandRegistry&);   // query/StockQuery.cpp
void registerClosing(CommandRegistry&);   // posting/Closing.cpp
void registerBSCEOpening(CommandRegistry&);   // commands/BSCE_opening.cpp
void registerBSCEImport(CommandRegistry&);   // commands/BSCE_import.cpp
void registerQURYMoney(CommandRegistry&);   // commands/QURY_money.cpp
void registerQURYProfitUnits(CommandRegistry&);   // commands/QURY_profit_units.cpp
void registerSYSTBackups(CommandRegistry&);   // commands/Backups.cpp

sqlite3* CommandContext::accountDb() {
    if (!who.hasAccount()) throw DbError(QStringLiteral("未选择帐套"));
    return pool.get(who.databaseName);
}

bool CommandContext::answerRowsOf(const QString& sql) {
    Stmt st(accountDb(), sql);
    st.bind(1, int64_t(args[1].toInt()));
    answer(2, st.get());
    return true;
}

CommandRegistry::CommandRegistry() {
    registerBSCE(*this);
    registerBANK(*this);
    registerACNT(*this);
    registerSYST(*this);
    registerSYSTPrint(*this);
    registerUSER(*this);
    registerBSCESorts(*this);
    registerBSCEGoods(*this);
    registerBSCEPartners(*this);
    registerBSCELists(*this);
    registerBillCommands(*this);
    registerUSERAdmin(*this);
    registerQURYReports(*this);
    registerQURYAlerts(*this);
    registerBSCEBom(*this);
    registerQURYStock(*this);
    registerClosing(*this);
    registerBSCEOpening(*this);
    registerBSCEImport(*this);
    registerQURYReceipts(*this);
    registerSELERankings(*this);
    registerQURYMoney(*this);
    registerQURYProfitUnits(*this);
    registerQURYLedgers(*this);
    registerQURYProfitGoods(*this);
    registerSYSTBackups(*this);
}

const CommandRegistry& CommandRegistry::instance() {
    static const CommandRegistry r;
    return r;
}

void CommandRegistry::add(std::span<const CommandDef> table) {
    for (const CommandDef& d : table) {
        const QString key = QString::fromLatin1(d.name).toUpper();
        Q_ASSERT_X(!byName_.contains(key), "CommandRegistry", d.name);
        byName_.insert(key, &d);
    }
}

const CommandDef* CommandRegistry::find(const QString& name) const { return byName_.value(name.toUpper(), nullptr); }

bool userHasRight(sqlite3* db, int userIdx, int rightsObject, int bits) {
    if (userIdx == 1 || rightsObject <= 0) return true;
    Stmt st(db, QStringLiteral("SELECT PURVIEWIDX FROM STM_OPRATORPURVIEW WHERE OPRATORIDX = ?1 AND OBJECTIDX = ?2"));
    st.bind(1, int64_t(userIdx)).bind(2, int64_t(rightsObject));
    while (st.step())
        if ((st.int64(0) & bits) != 0) return true;
    return false;
}

}  // namespace belq::server
