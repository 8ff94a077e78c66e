#pragma once
// Plugs the printing units into the client: the stock-shortage handler of the application-server
// client, the dispatcher's openers ("TFRM_GRIDECONFIG", "TFRM_Daoru"), the shared openers of the bill
// reference chain and the grid layout editor, and the main window's "系统单据配置".

namespace belq::printing {

void RegisterPrinting();

}  // namespace belq::printing
