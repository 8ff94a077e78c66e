/*
 * Registers the goods list, units and area windows with the main window's form openers by name.
 * Fills the shared openers for editing and viewing goods and for picking areas, trading-unit
 * sorts, goods and goods sorts.
 */
#include "MasterdataRegister.h"

#include "AreaForm.h"
#include "Dispatcher.h"
#include "FindGoods.h"
#include "GoodsEditor.h"
#include "GoodsList.h"
#include "GoodsWindows.h"
#include "Openers.h"

namespace belq::masterdata {

void registerGoods() {
    using mainwin::RegisterFormOpener;
    RegisterFormOpener(QStringLiteral("TFRM_BSC_GOODS"), []() -> IFormInformation* { return ShowBscGoods(); });
    RegisterFormOpener(QStringLiteral("TFRM_Unit"), []() -> IFormInformation* { return ShowBscUnit(); });
    RegisterFormOpener(QStringLiteral("TFRM_AreaN"), []() -> IFormInformation* { return ShowAreaManage(); });

    SharedOpeners& o = sharedOpeners();
    // The shared signature is goods, sort, read-only, while EditGoods takes goods, read-only,
    // sort, so the lambda reorders the arguments.
    o.editGoods = [](int goodsIdx, int sortIdx, bool readOnly) { return EditGoods(goodsIdx, readOnly, sortIdx); };
    o.showGoodsInfo = [](int goodsIdx) { ShowGoodsInfo(goodsIdx); };
    o.selectArea = [](int& idx, QString& name) { return SelectArea(idx, name); };
    o.selectTradeUnitSort = [](int& idx, QString& name) { return SelectTradeUnitSort(idx, name); };
    o.findGoods = [](Variant& picked) { RunFindGoods(picked); };
    o.selectGoodsSort = [](int& idx, QString& name) { return SelectGoodsSort(idx, name); };
}

}  // namespace belq::masterdata
