#pragma once
// Decimal rounding shared by the client and the server: half away from zero on the decimal
// digits of the value (15 significant digits), never through printf's binary rounding.

namespace belq {

// Rounds to `places` decimals (0..15): 0.125 -> 0.13, -0.125 -> -0.13, 1.005 -> 1.01.
double roundTo(double value, int places);
inline double roundMoney(double value) { return roundTo(value, 2); }
inline double roundPrice(double value) { return roundTo(value, 12); }
// The amount a goods bill books: its lines' amounts summed as stored and rounded to money once, less
// the header's rebate, rounded again. Every figure of a whole bill is this one; the header's total of
// its lines is it without the rebate.
inline double billMoney(double lineSum, double rebate) { return roundMoney(roundMoney(lineSum) - rebate); }

}  // namespace belq
