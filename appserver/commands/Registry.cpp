/*
 * Builds the single table of commands the server knows. The registry's constructor passes itself
 * to each module's registration function in turn, and instance() builds that registry once and
 * gives every caller the same read-only object.
 */
#include "core/Command.h"

namespace belq::server {

// One function per module file.
void registerBSCE(CommandRegistry&);
void registerBANK(CommandRegistry&);
void registerACNT(CommandRegistry&);
void registerSYST(CommandRegistry&);
void registerSYSTPrint(CommandRegistry&);  // SYST_print.cpp: bill-type grid configuration
void registerUSER(CommandRegistry&);
void registerQURYReceipts(CommandRegistry&);     // QURY_receipts.cpp: receipt and payment queries
void registerSELERankings(CommandRegistry&);     // SELE_rankings.cpp: sales rankings, single-goods analysis
void registerQURYLedgers(CommandRegistry&);      // QURY_ledgers.cpp: receivable and payable reports
void registerQURYProfitGoods(CommandRegistry&);  // QURY_profit_goods.cpp: gross profit by goods and per sales bill
void registerBSCESorts(CommandRegistry&);        // commands/BSCE_sorts.cpp
void registerBSCEGoods(CommandRegistry&);        // commands/BSCE_goods.cpp
void registerBSCEPartners(CommandRegistry&);     // commands/BSCE_partners.cpp
void registerBSCELists(CommandRegistry&);        // commands/BSCE_lists.cpp
void registerBillCommands(CommandRegistry&);     // posting/BillCommands.cpp
void registerUSERAdmin(CommandRegistry&);        // commands/USER_admin.cpp
void registerQURYReports(CommandRegistry&);      // commands/QURY_reports.cpp
void registerQURYAlerts(CommandRegistry&);       // commands/QURY_alerts.cpp
void registerBSCEBom(CommandRegistry&);          // commands/BSCE_bom.cpp
void registerQURYStock(CommandRegistry&);        // query/StockQuery.cpp
void registerClosing(CommandRegistry&);          // posting/Closing.cpp
void registerBSCEOpening(CommandRegistry&);      // commands/BSCE_opening.cpp
void registerBSCEImport(CommandRegistry&);       // commands/BSCE_import.cpp
void registerQURYMoney(CommandRegistry&);        // commands/QURY_money.cpp
void registerQURYProfitUnits(CommandRegistry&);  // commands/QURY_profit_units.cpp
void registerSYSTBackups(CommandRegistry&);      // commands/Backups.cpp

// Each call adds its module's commands to this registry, in the order listed. A module's function
// must be called here for its commands to reach the shared registry, because instance() hands out
// only a const reference once this constructor returns.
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

// The function-local static is constructed on the first call, and C++ runs that initialisation
// exactly once even when several threads call at the same time. Later calls return the same
// object, which lives until the program ends.
const CommandRegistry& CommandRegistry::instance() {
    static const CommandRegistry r;
    return r;
}

}  // namespace belq::server
