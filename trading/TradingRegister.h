#pragma once
// Purchasing and sales bills: registers the openers of this folder's windows and pickers with the dispatcher and
// the shared opener table. Called once at start-up, before the main window exists.

namespace belq::trading {

void Register();
void registerBills();   // bills/
void registerOrders();  // orders/

}  // namespace belq::trading
