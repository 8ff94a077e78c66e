#pragma once
// Warehouse and production windows: registers the openers of this folder's windows with the dispatcher
// and the shared opener table. Called once at start-up, before the main window exists.

namespace belq::warehouse {

void Register();
void registerStock();  // stock/
void registerBom();    // bom/

}  // namespace belq::warehouse
