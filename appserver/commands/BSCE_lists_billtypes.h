#pragma once
// The header and line tables of each bill type, as the bill pickers read them: the bill catalogue's rows
// (`lines` is null for the bank transfer, which has no lines).

#include "BillCatalogue.h"

namespace belq::server::lists {

using BillTable = bills::BillKind;

inline const BillTable* billTable(int type) { return bills::billKind(type); }

}  // namespace belq::server::lists
