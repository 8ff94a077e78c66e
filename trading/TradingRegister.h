#pragma once
// Purchasing and sales bills: registers the openers of this folder's windows and pickers with the dispatcher and
// the shared opener table. Called once at start-up, before the main window exists.

#include <QString>

class QWidget;

namespace belq::trading {

void Register();
void registerBills();   // bills/
void registerOrders();  // orders/

// A goods bill's openers: its window under its class name, the catalogue's opener of the type ("Show<name>")
// and its copier ("Copy<name>") for the bill lists.
void registerGoodsBill(const QString& className, int billType, QWidget* (*show)(bool openExisting, int billIdx), QWidget* (*copy)(int sourceIdx));

}  // namespace belq::trading
