#include "Bom.h"
#include "WarehouseRegister.h"

#include "Dispatcher.h"

namespace belq::warehouse {

void registerBom() { mainwin::RegisterFormOpener(QStringLiteral("TFRM_ZUCHAIGood"), [] { return ShowZuChaiGood(); }); }

}  // namespace belq::warehouse
