#pragma once
// Small routines shared by the goods bill windows: loading a bill or one of its neighbours, the
// leave question, the discount test before a layout switch, the stock figure of every line, and
// tests used by the bill grids' key handlers; the refusals of a save of a stale copy
// and what a bill window then says.

#include "Variant.h"

#include <QString>
#include <QStringList>

namespace belq {

class ClientDataSet;
class DBGrid;

// What a move that finds no bill says (an empty text: nothing).
struct NavigationNotices {
    QString first = QStringLiteral("此单为第一单");   // previous on the first bill
    QString last = QStringLiteral("此单为最后一单");  // next on the last bill
    QString none = QStringLiteral("无单据信息");      // first or last without any bill
};

// Modes: 0 the bill itself, 1 previous, 2 next, 3 first, 4 last.
bool NavigateBill(int& billIdx, int billType, int mode, ClientDataSet& header, ClientDataSet& lines, const NavigationNotices& notices = NavigationNotices());
bool HasPendingLineChanges(const ClientDataSet& header, const ClientDataSet& lines);
bool ConfirmLeaveBill();
// A key that names no row: empty, 0 or negative. IsBlankId reads it from the current row's field.
bool IsBlankKey(const Variant& key);
bool IsBlankId(ClientDataSet& dataSet, const QString& fieldName);
bool HasDiscountLines(const Variant& lines);
// MoreLessNum := stock / UnitRate - NumBill for every line; a line with unit rate 0 takes the stock
// itself as the rate-free figure (stock - NumBill).
void RefreshLineStock(ClientDataSet& lines, int warehouseIdx, const QString& goodsField, const QString& batchCodeField, const QString& batchIdxField);
// True for the keys a bill grid keeps for moving between cells: Tab, the four arrows and Insert
// (Qt key codes, as QKeyEvent::key() gives them).
bool IsNavigationKey(int keyCode);
void GetSelectedFieldKey(const DBGrid* grid, QString& key);

// ---- A save refused for a stale copy (the goods and the money bill windows)

// The server refused a save because the bill on screen is a stale copy: a colleague changed or deleted
// a row of it since the window loaded it, or audited, voided or stopped it (a window sends a save only of
// a bill it shows as none of those).
bool IsStaleCopyRefusal(const QString& serverText);

// Asked after such a refusal: Yes loads the stored bill in place of the refused values. No keeps them as
// a new bill, never saved (the goods and money bill windows' KeepAsUnsavedCopy), which the next save
// stores as a bill of its own: the refused values never go onto the stored bill again.
QString StaleCopyQuestion();

// The state text of the refused values kept on screen as a bill never saved, after the refusal
// `serverText`: why they are not the stored bill, "未保存（该单据已被他人审核）", "…作废）", "…终止）" for its
// state, "未保存（该单据已被他人修改）" for a row changed since, "未保存（该单据已被他人修改或删除）" for
// one gone; empty for a text that is no refusal of a stale copy.
QString UnsavedCopyStateText(const QString& serverText);

// Appends every row of `from` to `to` as a new row, each field by its name (those `to` lacks and those
// named in `skip` left as `to` makes them): the rows go into the next save as new ones.
void AppendRowsAsNew(ClientDataSet& to, const DataPacket& from, const QStringList& skip);

// The header fields that belong to one stored bill and never pass to another made from its values:
// its identity, number, date, type, state, makers and the history of its changes.
const QStringList& OwnHeaderFields();

}  // namespace belq
