#pragma once
// Master data windows and pickers: registers the openers of this folder's windows and pickers with the dispatcher and
// the shared opener table. Called once at start-up, before the main window exists.

namespace belq::masterdata {

void Register();
void registerGoods();     // goods/
void registerPartners();  // partners/
void registerLists();     // lists/

}  // namespace belq::masterdata
