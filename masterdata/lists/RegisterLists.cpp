/*
 * Registers the client's window openers and picker callbacks with the main window. Each
 * master-list configuration gets an opener under its key, and the account-manage window gets one
 * too. Then the shared opener table's slots are filled with lambdas that forward to the picker
 * functions, adapting argument types where the signatures differ.
 */
#include "AccountManage.h"
#include "MasterLists.h"
#include "MasterdataRegister.h"
#include "Pickers.h"

#include "Dispatcher.h"
#include "Openers.h"

namespace belq::masterdata {

namespace {
// The bill finder and the quotation for the goods bills, in the opener table's slots where the table
// has them.
template <class Table>
void setBillPickers(Table& o) {
    // Each slot is assigned only if the Table type declares it, so a table without these members
    // still compiles and is left as it is.
    if constexpr (requires { o.findBill; }) o.findBill = [](int billType) { return FindBill(billType); };
    if constexpr (requires { o.quoteOrder; })
        o.quoteOrder = [](int partner, int warehouse, int kind, Variant& lines, QString& remark) {
            // The remark is overwritten only when the quotation succeeds; on cancel the caller's
            // remark stays unchanged.
            if (QuoteOrder(partner, warehouse, kind, lines)) remark = QuotedOrderRemark;
        };
}
}  // namespace

void registerLists() {
    for (const ListConfig& c : listConfigs()) {
        const QString key = QString::fromLatin1(c.key);
        // The key is captured by value, so each opener keeps its own copy after the loop moves on.
        mainwin::RegisterFormOpener(key, [key] { return OpenMasterList(key); });
    }
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_ACCOUNTMANAGE"), [] { return ShowAccountManage(); });
    SharedOpeners& o = sharedOpeners();
    o.selectWarehouse = [](int& idx, QString& name) { return SelectStmIdxName(idx, name); };
    o.selectBatch = [](int warehouse, int goods, QString& code, double& usable, double& price, int flag) {
        // Any nonzero flag from the table becomes true here.
        return SelectBatch(warehouse, goods, code, usable, price, flag != 0);
    };
    o.selectBatches = [](int warehouse, int goods, Variant& batches) { return SelectBatches(warehouse, goods, batches); };
    // The money bills' pickers.
    o.selectAccount = [](const Variant& accounts, int user) { return SelectAccount(accounts, user); };
    o.findAccount = [] { return FindAccount(); };
    o.findSaleBill = [](const Variant& bills, Variant& result) { FindSaleBill(bills, result); };
    o.findStockBill = [](const Variant& bills, Variant& result) { FindStockBill(bills, result); };
    o.selectAccountItem = [](int kind) { return SelectAccountItem(kind); };
    setBillPickers(o);
}

}  // namespace belq::masterdata
