#pragma once
// Opening the books, month and year-end closing, and the opening-balance lists: registers their
// openers with the main window's dispatcher. Called once at start-up.

namespace belq::money {
void registerPeriods();
}  // namespace belq::money
