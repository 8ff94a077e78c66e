#pragma once
// Closing accounting periods: month closing, taking back the last month closing, and the year-end
// closing (Closing.cpp).
//
// A month closing ends on a day before today, after the last closing and on or after the opening
// day; one closing per calendar month (YEARMONTH = yyyymm of the end day). In one transaction it writes
// the MonthClose row and the balances at the end of that day, summed from the ledgers:
//   StorMonth     per goods and warehouse: quantity (in - out), value (in - out + revaluations) and the
//                 unit cost value / quantity (0 without stock);
//   RecePayMonth  per partner: receivable (sum ReceMoney) and payable (sum PayMoney);
//   AccountMonth  per money account: sum InMoney - sum OutMoney.
// The ledgers keep every row, so a snapshot is a cache of their sums: reports may start from the last
// snapshot before their range and read the ledgers from its end, and get the same figures as from
// the whole ledger. Once a month is closed, bills dated in it are neither saved, voided, audited nor
// reversed, and opening balances are not audited or taken back.
//
// Taking back ("反月结") removes the last closing and its snapshots, unless a year-end closing covers it.
//
// The year-end closing closes the year after the last closed year (the year of the opening day for the
// first one), once its last day lies before today: it closes the months up to 31 December of that
// year when the last month closing ends before then, and records the year in YearClose. What carries
// into the next year is the snapshot of 31 December: stock quantity and cost per goods and warehouse,
// receivables and payables per partner, the balance of every money account. Nothing is moved or
// reset, so every report figure reads the same before and after; the closed year can no longer be
// reopened month by month.

namespace belq::server {
class CommandRegistry;
void registerClosing(CommandRegistry&);
}  // namespace belq::server
