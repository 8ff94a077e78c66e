#pragma once
// Partner lists, balances and removal, shared by the partner commands and the query-server method
// QueryTradeList.
//
// Search texts never become SQL: the partner list's code ",n,text" and the picker's condition
// "<field> LIKE '%text%'" are parsed into a field from a fixed list and a text that is bound as a
// parameter and matched as a plain substring without regard to case.

#include "query/QueryMethods.h"
#include "store/Store.h"

#include "Variant.h"

namespace belq::server {

struct PartnerFilter {
    QString sortCode;  // category code: the category and its sub-categories (empty: all)
    QString areaCode;  // area code: the area and its sub-areas (empty: all)
    QString field;     // a column of BEIM_TRADEUNIT from the fixed search list (empty: no text search)
    QString text;      // the text the field must hold
};

// The partner list's code: empty, a category code, or "," + field number (1 code, 2 name, 3 phone,
// 4 pinyin, 5 mobile) + "," + text. False with a text for a number that names no field.
bool parseListCode(const QString& code, PartnerFilter* f, QString* error);
// The picker's condition: empty, or "<UnitCode|UnitName|SPELLCODE> LIKE '%text%'" (the text as typed,
// quotes included). False with a text for anything else.
bool parseTradeCondition(const QString& condition, PartnerFilter* f, QString* error);

// Rows of the partner list window (every column of the partner with SORTNAME and AREANAME).
DataPacket partnerListRows(sqlite3* db, const PartnerFilter& f);
// Rows of the partner picker: IDX, Sel, UnitCode, UnitName, [Receivable, Payable,] SPELLCODE,
// SortName, AreaName. The balance columns are in the packet only when asked for.
DataPacket tradeListRows(sqlite3* db, const PartnerFilter& f, bool withBalances);

// The open receivable and payable of one partner (report::partnerBalanceSql).
struct PartnerBalance {
    double receivable = 0;
    double payable = 0;
};
PartnerBalance partnerBalance(sqlite3* db, int64_t tradeUnitIdx);

// False with "必须选择单位类别！" or "当前类别不是最末级结点！" unless the category exists and has no
// sub-category.
bool partnerSortIsLeaf(sqlite3* db, int64_t sortIdx, QString* error);

// Removes a partner with its user links and price tracks, in the caller's transaction. Refused with
// "有往来账不能删除！" while a balance is open and with "往来单位已再单据中使用，无法删除！" while any
// other table names it.
bool deletePartner(sqlite3* db, int64_t tradeUnitIdx, QString* error);

// QueryTradeList(account set, database, user, system-user flag, area code, category code, condition,
// var packet, var flag). Identity and the system-user flag come from the session.
void queryTradeList(QueryContext& c);

}  // namespace belq::server
