#pragma once
// The client half of the rights model and a few rules that every bill window applies the same way.
//
// Rights: the logged-in user's rights table (rights object -> bit mask) and price-column row are
// fetched once per log-in into the data module (cdsLimit, cdsPrice). Windows read the mask of their
// rights object and test single bits against it; a refused bit shows the standard refusal text,
// except print setup, which is refused silently. The super user (user IDX 1) passes every check and
// sees every price; nothing is fetched for that user.
//
// Rounding: money to 2 decimals, prices to 12, half away from zero on the decimal digits (one
// routine shared with the server). Quantities are never rounded.

#include <QDateTime>
#include <QString>

namespace belq {

class ClientDataSet;

using TRightsMask = int;
using TRightsObject = int;

// Bits of a rights mask.
enum TRightBit : int {
    kRightLook = 1,
    kRightAdd = 2,
    kRightModify = 4,
    kRightPrint = 8,
    kRightDesign = 16,  // print setup
    kRightExport = 32,
    kRightAudit = 64,
    kRightUnAudit = 128,  // red reversal
    kRightCancle = 256,   // void
    kRightUnCancle = 512,
};

// Cost methods of a goods record.
enum TCostMethod : int { kCostMovingAverage = 10002, kCostByBatch = 10003 };

// Format texts of the shared functions, set once by the main window (SetFormatTexts).
extern QString PriceFormat;   // "#0.000000000000"
extern QString NumberFormat;  // "#0.000000000000" (kept; nothing reads it)
extern QString MoneyFormat;   // "#0.00"
void SetFormatTexts();

// True for the logged-in super user (user IDX 1).
bool IsSuperUser();

// ---- Rights
// Fetches the rights table and the price row of the logged-in user (nothing for the super user).
// False after the server's text was shown; a broken connection raises.
bool LoadRightsAndPrices();
// Mask of a rights object: 0 for the super user and for an object without a row.
TRightsMask GetRightsMask(TRightsObject object);
// True for the super user or when every bit of `right` is in `mask`; otherwise shows the refusal
// text of `right` (nothing for print setup) under "提示信息" and answers false.
bool CheckRight(TRightsMask mask, int right);
// Every bit of `right` set in `mask`; no message, no pass for the super user.
bool HasRightBit(int mask, int right);
// "√" when every bit of `right` is set in `mask`, else empty.
QString GetRightTick(int mask, int right);
// "您没有【…】该单据的权限！" for a single bit, empty for anything else.
QString GetRightRefusalText(int right);

// ---- Prices
// Column of the price row for a bill type; empty when the bill type has none.
QString PriceColumnOf(int billType);
// Whether the user may see prices in a bill type (193, the bill journal, always).
bool CanSeePrices(int billType);
// Reads the logged-in user's price row again into the data module and the 13 flags, so that a price
// right given or taken since the log-in holds from the next window on (the goods bills' openers ask
// it). A read that fails keeps the row held; nothing is read for the super user.
void RefreshPriceRow();
// Sets the application-server client's 13 price flags (StockOrderPriceVisible ...) from a user's price
// row, all false without one; the super user's are all set. The log-in sets them from the row it loads,
// the per-user price window again after each save.
void SetPriceFlags(const ClientDataSet& row);

// ---- Rounding
double RoundPrice(double value);  // 12 decimals
double RoundMoney(double value);  // 2 decimals

// ---- Bill dates
// False with a message while the books are not opened or when the bill's day lies before the
// opening day; a bill dated on the opening day passes whatever its time of day.
bool ValidateBillDate(const QDateTime& billDate);

// ---- Texts
// "未审核", "已审核" or "已作废" (void wins), then "(已终止)" when stopped.
QString GetBillStateText(bool audited, bool voided, bool stopped);
// "移动加权", "个别计价", or empty.
QString GetCostMethodName(int costMethod);

}  // namespace belq
