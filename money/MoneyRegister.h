#pragma once
// Money bill windows: registers their openers with the dispatcher and the shared opener table. Called
// once at start-up, before the main window exists.

namespace belq::money {

void Register();

}  // namespace belq::money
