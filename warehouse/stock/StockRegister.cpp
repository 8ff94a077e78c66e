#include "StockQueries.h"
#include "WarehouseRegister.h"

#include "Dispatcher.h"
#include "Openers.h"

namespace belq::warehouse {

// The shared openers of the in/out query levels take their settings as arguments:
//   storageGroupQuery   (warehouse IDX, category IDX, begin, end, rights mask)
//   storageGoodsSummary (warehouse IDX, category IDX, begin, end)
//   storageGoodsDetail  (warehouse IDX, goods IDX, goods text, begin, end)
void registerStock() {
    mainwin::RegisterFormOpener(QStringLiteral("TStorageGroupQueryForm"), [] { return ShowStorageGroupQuery(); });
    mainwin::RegisterFormOpener(QStringLiteral("TStorageFCQueryForm"), [] { return ShowStorageGoodsDetail(0, QString()); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_STORAGESELECT"), [] { return ShowStorageSelect(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_STOMIDDSTAN"), [] { return ShowStoMiddStan(); });
    SharedOpeners& o = sharedOpeners();
    auto arg = [](const VariantList& a, size_t i) { return i < a.size() ? a[i] : Variant(); };
    auto day = [arg](const VariantList& a, size_t i) { return arg(a, i).toDateTime().toQDateTime().date(); };
    o.storageGroupQuery = [arg, day](const VariantList& a) -> QWidget* {
        return ShowStorageGroupQueryWith(arg(a, 0).toInt(), arg(a, 1).toInt(), day(a, 2), day(a, 3), arg(a, 4).toInt());
    };
    o.storageGoodsSummary = [arg, day](const VariantList& a) -> QWidget* {
        return ShowStorageGoodsSummaryWith(arg(a, 0).toInt(), arg(a, 1).toInt(), day(a, 2), day(a, 3));
    };
    o.storageGoodsDetail = [arg, day](const VariantList& a) -> QWidget* {
        return ShowStorageGoodsDetailWith(arg(a, 0).toInt(), arg(a, 1).toInt(), arg(a, 2).toString(), day(a, 3), day(a, 4));
    };
}

}  // namespace belq::warehouse
