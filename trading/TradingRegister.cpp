/*
 * Hooks the folder's bills and orders into start-up registration and turns one show function and
 * one copy function per goods bill into its three openers.
 */
#include "TradingRegister.h"

#include "BillCatalogue.h"
#include "Dispatcher.h"
#include "FormInformation.h"
#include "Openers.h"

namespace belq::trading {

void Register() {
    registerBills();
    registerOrders();
}

void registerGoodsBill(const QString& className, int billType, QWidget* (*show)(bool openExisting, int billIdx), QWidget* (*copy)(int sourceIdx)) {
    // The dispatcher's opener always opens a new bill; the cast gives null for a widget that is
    // not an IFormInformation.
    mainwin::RegisterFormOpener(className, [show] { return dynamic_cast<IFormInformation*>(show(false, -1)); });
    auto& bills = sharedOpeners().bills;
    const QString opener = belq::bills::text(belq::bills::billKindOf(billType).opener);
    bills[opener] = [show](bool openExisting, int idx, int) { return show(openExisting, idx); };
    // mid(4) drops the opener's first four characters, so an opener "ShowAbc" is stored as
    // "CopyAbc".
    bills[QStringLiteral("Copy") + opener.mid(4)] = [copy](bool, int idx, int) { return copy(idx); };
}

}  // namespace belq::trading
