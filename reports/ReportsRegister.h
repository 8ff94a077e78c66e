#pragma once
// Reports and queries: registers the openers of this folder's windows and dialogs with the shared
// opener table. Called once at start-up, before the main window exists.

namespace belq::reports {

void Register();
void registerJournal();       // journal/: the numbered report window
void registerConditions();    // conditions/: the condition dialogs
void registerPending();       // pending/: the pending-bills centre
void registerReceipts();      // receipts/: receipt and payment queries, sales rankings, goods analysis
void RegisterMoneyReports();  // moneyreports/: expenses, income, cash and bank, business status
void RegisterProfitUnits();   // profit/: gross profit by trade unit, bill and salesman
void registerLedgers();       // ledgers/: receivable and payable balances, ledgers and summaries
void registerAlerts();        // alerts/: the alerts and the settlement per bill
void RegisterProfitGoods();   // profit/: gross profit by goods and per sales bill

}  // namespace belq::reports
