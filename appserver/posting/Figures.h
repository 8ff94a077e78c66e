#pragma once
// The numbers a bill may carry. Every quantity, price, amount, rate and discount that a bill's save
// writes is a finite number no larger than kMaxAmount (quantities: kMaxQuantity), and a line's quantity
// at its price stays within kMaxAmount, so every figure the posting computes from them is exact to the
// cent. On the goods bills a line's quantity is above 0 (a stock count's counted quantity may be 0; a
// revaluation's quantity is the stock on hand, whatever it is) and its prices and discount are not
// negative. A quantity has no more decimals than the books keep (kQuantityPlaces: the stock, the batches
// and the ledger round to them), in base units and, on a line with a bill unit, as the bill-unit
// quantity times its rate: a figure the books would round away or keep as another is refused, so that
// nothing is booked that the stock does not hold. Money bills carry amounts of either sign (a receipt for a sales return is negative).
// A refusal names the line ("第3行：…", by its SNO) and the column, and nothing is written: the caller
// rolls back.
//
//   "第2行：单价（UNITPRICE）不是有效数值！"   NaN, infinity, or text that is not a number
//   "第2行：数量（NUMBER）超出允许范围！"      beyond the bound
//   "第2行：数量必须大于0！"                   "第2行：盘点数量不能小于0！"
//   "第2行：单价（UNITPRICE）不能小于0！"      "第2行：折扣不能小于0！"
//   "第2行：金额超出允许范围！"                quantity × price beyond kMaxAmount
//   "第2行：数量（NUMBER）最多只能有6位小数！"  "第2行：单据数量×换算率最多只能有6位小数！"
// The header's figures are refused the same way with "表头：" in front; the settled rows of a receipt or
// payment with "结算明细第2行：".

#include "BillTypes.h"

#include "Variant.h"

#include <sqlite3.h>

namespace belq::server::posting {

constexpr double kMaxQuantity = 1e9;  // one line, in base units
constexpr double kMaxAmount = 1e12;   // any figure; a line's quantity × price
constexpr int kQuantityPlaces = 6;    // the decimals of a stock quantity

// Whether the books keep the quantity as it is (no more than kQuantityPlaces decimals).
bool keptQuantity(double q);

// Checks the figures of the inserted and modified rows of a delta for `table` before they are written:
// every value of a numeric column (by the table's declared types) must be a finite number within
// kMaxAmount. `where` prefixes the line label ("" for lines, "结算明细" for settled rows); a header
// delta passes `header` true. False with the text.
bool checkDeltaFigures(sqlite3* db, const QString& table, const DeltaPacket& delta, bool header, const QString& where, QString* error);

// The delta as the books keep its figures: the value of every figure column (a decimal column of `table`
// by its declared type, of the figure kind its name tells: FigureKind.h) in the inserted and modified rows
// as storedFigureValue keeps it, money at its cents, a price at its places, a quantity as it came; other
// columns as they came. A figure sent as a text that reads as a number becomes that number. Every delta a
// bill's save writes passes here after checkDeltaFigures, so that no line keeps the binary residue of
// the arithmetic that computed it (9 x 6.80 is stored as 61.2) beside a header total at the cent.
DeltaPacket figuresAsKept(const QString& table, const DeltaPacket& delta);

// Checks the stored lines of a goods bill after its save wrote them: signs, quantity bound and
// quantity × price. False with the text.
bool checkLineFigures(sqlite3* db, const BillType& t, int64_t bill, QString* error);

// Holds the stored lines of a goods bill to their amounts' rules (BillType::amounts): each amount is its
// line's quantity × price × discount at the cent, allowing for what the price's stored places round away
// (amountExplained). A line that breaks a rule refuses the save, naming the line by its place in the bill
// ("第2行金额与数量、单价不符"). An amount whose figures the caller may not see (`costsSeen` false and the
// amount or its price a cost column: the kit bills' lines, emptied in what he loads) is not his: the save
// writes it from the stored quantity and price. False with the text.
bool checkLineAmounts(sqlite3* db, const BillType& t, int64_t bill, bool costsSeen, QString* error);

// Whether `amount` is `qty` × `price` × `agio` at the cent, where the price stands for any figure that
// rounds to it at the places prices keep (twelve, of fifteen significant digits; `prices` of them are
// subtracted in it) and the product itself may have been rounded either way at half a cent.
bool amountExplained(double amount, double qty, double price, double agio, int prices = 1);

// Checks the stored quantities of a goods bill: each line's quantity and, on a line in a bill unit, its
// bill-unit quantity times its rate, and the quantity of an assembly's or disassembly's kit, are figures
// the books keep (keptQuantity). Every goods bill's save asks it, and its audit, for a bill stored before
// the rule. False with the text ("第2行：数量（NUMBER）最多只能有6位小数！", "表头：数量（NUM）…").
bool checkKeptQuantities(sqlite3* db, const BillType& t, int64_t bill, QString* error);

}  // namespace belq::server::posting
