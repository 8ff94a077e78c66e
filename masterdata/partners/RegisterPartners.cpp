/*
 * Registers the partner list, employee and own-company windows under their form names with the
 * main window's opener table. It also fills the shared opener slots, so other windows can open a
 * partner, show its record dialog, pick one or several partners, or rename a category.
 */
#include "MasterdataRegister.h"

#include "Dispatcher.h"
#include "Openers.h"
#include "Partners.h"

namespace belq::masterdata {

void registerPartners() {
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_TRADUNIT"), [] { return ShowBscTradeUnit(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_EMPLOYMANAGE"), [] { return ShowEmployManage(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFrm_CorpSetting"), [] { return ShowCorpSetting(); });

    SharedOpeners& o = sharedOpeners();
    // OpenTradeUnit's result is dropped; the slot returns nothing.
    o.openTradeUnit = [](int idx) { OpenTradeUnit(idx); };
    // The slot passes the category before the read-only flag; the lambda reorders them for
    // ShowTradeUnitInfo.
    o.showTradeUnitInfo = [](int idx, int sortIdx, bool readOnly) { return ShowTradeUnitInfo(idx, readOnly, sortIdx); };
    o.selectTradeUnit = [](int& idx, QString& name) { return SelectTradeUnitIdxName(idx, name); };
    o.selectTradeUnitList = [](QString& idxList, QString& nameList) { return SelectTradeUnitList(idxList, nameList); };
    o.editSortName = [](int kind, QString& name) { return EditSortName(kind, name); };
}

}  // namespace belq::masterdata
