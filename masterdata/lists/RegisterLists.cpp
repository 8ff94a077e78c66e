#include "AccountManage.h"
#include "MasterLists.h"
#include "MasterdataRegister.h"
#include "Pickers.h"

#include "Dispatcher.h"
#include "Openers.h"

namespace belq::masterdata {

void registerLists() {
    for (const ListConfig& c : listConfigs()) {
        const QString key = QString::fromLatin1(c.key);
        mainwin::RegisterFormOpener(key, [key] { return OpenMasterList(key); });
    }
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_ACCOUNTMANAGE"), [] { return ShowAccountManage(); });
    SharedOpeners& o = sharedOpeners();
    o.selectWarehouse = [](int& idx, QString& name) { return SelectStmIdxName(idx, name); };
    o.selectBatch = [](int warehouse, int goods, QString& code, double& usable, double& price, int flag) {
        return SelectBatch(warehouse, goods, code, usable, price, flag != 0);
    };
    o.selectBatches = [](int warehouse, int goods, Variant& batches) { return SelectBatches(warehouse, goods, batches); };
}

}  // namespace belq::masterdata
