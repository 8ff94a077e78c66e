#pragma once
// Small routines shared by the goods bill windows: loading a bill or one of its neighbours, the
// leave question, the discount test before a layout switch, the stock figure of every line, and
// tests used by the bill grids' key handlers.

#include "Variant.h"

#include <QString>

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
bool IsBlankId(ClientDataSet& dataSet, const QString& fieldName);
bool HasDiscountLines(const Variant& lines);
// MoreLessNum := stock / UnitRate - NumBill for every line; a line with unit rate 0 takes the stock
// itself as the rate-free figure (stock - NumBill).
void RefreshLineStock(ClientDataSet& lines, int warehouseIdx, const QString& goodsField, const QString& batchCodeField, const QString& batchIdxField);
// True for the keys a bill grid keeps for moving between cells: Tab, the four arrows and Insert
// (Qt key codes, as QKeyEvent::key() gives them).
bool IsNavigationKey(int keyCode);
void GetSelectedFieldKey(const DBGrid* grid, QString& key);

}  // namespace belq
