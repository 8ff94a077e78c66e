#pragma once
// Bills of materials: BEIM_GOODPEIZHIMTB (one row per finished good) and BEIM_GOODPEIZHISUB (its
// components), kept by "UBSCEUpdateGOODPZMTB" and read by "QBSCEGetGOODPZMTB", "QBSCEGetGOODPZSUB"
// and the query method GetBOMGood.
//
// Rules of a saved BOM (checked on the server after the deltas are applied, so that a refusal rolls
// everything back): one BOM per finished good, at least one component, no component equal to the
// finished good, no component twice, quantities above 0. Adding a BOM takes the add right (2) of
// rights object 211, changing or removing one the modify right (4). Names, codes, models (GoodSpec)
// and units are taken from the goods records.

namespace belq::server {

struct QueryContext;

// GetBOMGood(account set, database, user, finished good's warehouse, components' warehouse, finished
// good's goods IDX, var finished good, var components, var flag): the BOM of that finished good with
// cost prices and, for the components, their stock in the components' warehouse. No BOM: the flag
// is false and the finished-good packet carries the text.
void queryGetBOMGood(QueryContext& c);

}  // namespace belq::server
