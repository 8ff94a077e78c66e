#pragma once
// Server methods of the shared client services: the main object's GetDataBySqlStr and the query
// object's grid layout methods GetGridData and UpdateGridData.

#include "Variant.h"
#include "core/Session.h"
#include "store/Packet.h"
#include "store/Store.h"

namespace belq::server {

struct QueryContext;

// GetDataBySqlStr(table, select list, text 3, text 4, account set, value, var packet, var packet,
// var flag): "select <list> from <table><text 3><text 4>" on the session's account-set database.
// The table must be a real table of that database and the whole text must compile to exactly one
// read-only statement; the account set must be the session's. On failure the first packet carries
// the text and the flag is false. The rows go into `encoded` in their wire form, for argument 6.
void mainGetDataBySqlStr(VariantList& args, const Identity& who, DbPool& pool, EncodedArgs* encoded);

// GetGridData(lead, grid id, var frozen columns, var record limit, var item packet, var flag):
// the stored layout of a grid (GridList, GridItem); a grid without a stored layout answers no items,
// no frozen columns and the limit -1.
void queryGetGridData(QueryContext& c);

// UpdateGridData(lead, grid id, frozen columns, record limit, item delta, var flag): stores the two
// numbers and the modified item rows of that grid in one transaction, with the grid configuration's
// right (216). Only modifications of the grid's own items are accepted, and only values within the
// bounds every layout write keeps (store/FreeSqlPolicy.h, settingsRowRefusal).
void queryUpdateGridData(QueryContext& c);

}  // namespace belq::server
