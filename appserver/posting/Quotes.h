#pragma once
// What a bill may quote: the one rule that the quote dialog's list (GetBillGood, read through the
// caller's views) and the save and audit of a quoting bill (Posting.cpp, on the writer connection, with
// the caller's scope asked) apply alike, read from the quote links of the bill-type table (BillTypes.h,
// QuoteLink). A quoted line
//   - is a line of the link's bill type (`from`), of a bill that stands: audited, not void, not
//     reversed and, for an order, not stopped;
//   - is one the caller may see: his own bill unless he sees other users' bills, its partner and
//     warehouses granted, its goods granted;
//   - is of the quoting line's goods and, where the link says so, of the quoting bill's partner;
//   - gives no more than it still holds (openQuantity): an audit that would take more is refused, so
//     an open quantity never goes below zero; the audit reads the stored line and lowers it in the one
//     transaction the writer queue runs it in, so two bills drawing on one line at once cannot both
//     take what only one may.
// A refusal about a line the caller may not see says only that it does not exist; the figures of a
// quoted line are named only once the caller may see it.

#include "BillTypes.h"

#include <QString>

namespace belq::server::posting {

// The bill type whose lines quote through the quote dialog's kind; null for an unknown kind.
const BillType* quotingTypeOfKind(int kind);

// The SQL condition that the bill with header `h` (a bill of t.quote.from) stands.
QString quotableBill(const BillType& t, const QString& h);

// The SQL expression of what the quoted line `a` still holds, in its own bill unit: the open quantity
// it keeps, or, where none is kept, its quantity less what the audited lines quoting it took (read from
// the full tables: whoever made those bills).
QString openQuantity(const BillType& t, const QString& a);

}  // namespace belq::server::posting
