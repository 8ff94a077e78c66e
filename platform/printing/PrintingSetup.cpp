/*
 * Connects the printing units to the rest of the client by filling hooks that other modules call
 * later. These are the application-server client's stock-shortage handler, two form openers
 * registered by name with the dispatcher, the shared openers for the bill reference chain and grid
 * layouts, and the main window's grid-layout service.
 */
#include "PrintingSetup.h"

#include "AppClient.h"
#include "BillRelation.h"
#include "Dispatcher.h"
#include "GridConfigEditor.h"
#include "GrideConfig.h"
#include "ImportLauncher.h"
#include "Openers.h"
#include "StockShortage.h"

namespace belq::printing {

// Each call overwrites the same hooks, so running it again, as a test does, only installs them
// once more.
void RegisterPrinting() {
    stockShortageHandler() = [](const Variant& packet, ShortageOf what) { printing::ShowStockShortage(packet, what); };
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_GRIDECONFIG"), [] { return static_cast<IFormInformation*>(ShowGrideConfig(-1)); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_Daoru"), [] { return static_cast<IFormInformation*>(ShowDaoru()); });
    SharedOpeners& o = sharedOpeners();
    o.showBillRelation = [](int billType, int billIdx) { ShowBillRelation(billType, billIdx); };
    o.showGridConfig = [](int gridId, DBGrid* live) { ShowGridConfig(gridId, live); };
    o.saveGridLayout = [](int gridId, DBGrid* live) { SaveGridLayout(gridId, live); };
    mainwin::mainFormServices().editGridLayout = [] { ShowSystemGridConfig(); };
}

}  // namespace belq::printing
