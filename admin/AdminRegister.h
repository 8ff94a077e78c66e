#pragma once
// Administration windows: registers the openers of this folder's windows and pickers with the dispatcher and
// the shared opener table. Called once at start-up, before the main window exists.

namespace belq::admin {

void Register();
void registerUsers();   // users/
void registerImport();  // import/
void registerSystem();  // system/

}  // namespace belq::admin
