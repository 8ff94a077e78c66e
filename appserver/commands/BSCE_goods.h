#pragma once
// The goods record on the server: one routine writes a goods with its units and its stock-limit rows
// (or deletes all three), enforcing the rules the windows only check. The goods command and the demo
// catalogue both write through it.

#include "Variant.h"

#include <QString>

#include <sqlite3.h>

namespace belq::server {

struct GoodsSave {
    int64_t goodsIdx = 0;  // the goods written (the new key for a new goods)
    bool deleted = false;
};

// Applies the three deltas of "UBSCEUpdateGoods" inside the caller's transaction:
// - the goods delta (one row, or none when only units or limits changed; `goodsIdx` names the goods
//   then): an insert makes a new goods, whose key goes into MAINTABLEIDX and GOODSIDX of the child
//   rows; a delete removes the goods with its units and stock-limit rows, refused while it holds
//   stock or any bill, bill of materials, assembly or batch row names it;
// - the unit rows (BEIM_GOODSUB) and the stock-limit rows (BEIM_STOINFOR) of that goods only.
// Afterwards the goods has one or two units, the base unit first at rate 1, no unit twice; every
// stock-limit row has STODOWN <= STOUP; a non-empty barcode and the code belong to no other goods; the
// cost method did not change once a bill used the goods; GoodUnit, UnitRate, isMUnit and SortCode of
// the goods row follow its units and category. Returns false with the refusal text; throws DbError.
bool saveGoods(sqlite3* db, const QString& user, int64_t goodsIdx, const Variant& goodsDelta, const Variant& unitDelta, const Variant& stockDelta,
               GoodsSave* out, QString* error);

// Whether any row outside the goods' own tables names the goods (bill lines, bill headers of
// assembly and disassembly, batches, ledgers, bills of materials). A failing check answers true.
bool goodsInUse(sqlite3* db, int64_t goodsIdx);

}  // namespace belq::server
