/*
 * Registers the data-import opener under the window's class name with the main window.
 */
#include "AdminRegister.h"

#include "DataImport.h"
#include "Dispatcher.h"

namespace belq::admin {

void registerImport() {
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_DATAINPORT"), []() -> IFormInformation* { return ShowDataInport(); });
}

}  // namespace belq::admin
