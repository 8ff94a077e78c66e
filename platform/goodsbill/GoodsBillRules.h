#pragma once
// The rules of the goods bills that need no window: the line arithmetic with units and discount, the
// figures of a picked or quoted line, and which actions each state of a bill allows.
//
// Line figures (names of the line columns):
//   unitrate         base units per bill unit
//   numbill          quantity in the bill unit (typed)          NUMBER  quantity in base units
//   beunitpricebill  price per bill unit before discount (typed)
//   AGIO             discount factor (1 none, 0.9 ten per cent off, never below 0)
//   UNITPRICEBILL    price per bill unit after discount
//   UNITPRICE        price per base unit: before discount in the sales family, after it in the purchase family
//   MORELESSNUM      stock left after this line, in bill units (the sales family keeps it in step)
//   amounts          before discount and after discount (column names differ per bill)
// Only NUMBER is cut to six decimals, and only where a rule says so. The arithmetic computes prices and
// amounts unrounded; a line is posted with them as the books keep them (KeepLineFigures): money at its
// cents, prices at 12 places.

#include "BillHelpers.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace belq {
class ClientDataSet;
}

namespace belq::goodsbill {

// How a bill keeps UNITPRICE.
enum class LinePricing {
    BeforeDiscount,  // sales: UNITPRICE = beunitpricebill / unitrate; after-discount amount = NUMBER × UNITPRICE × AGIO
    AfterDiscount,   // purchase: UNITPRICE = UNITPRICEBILL / unitrate; after-discount amount = NUMBER × UNITPRICE
};

// The field whose change asks for the arithmetic.
enum class LineField { Number, Price, Agio, Unit, UnitNum };
// The field a recalculation request names ("Number", "Price", "Agio", "Unit", "UnitNum"); nullopt for others.
std::optional<LineField> LineFieldNamed(const QString& name);

// A typed bill quantity of 0 or less is refused: it becomes 1 and `message` says so.
void RefuseBadQuantity(double& numbill, QString& message);
// A typed price below 0 is refused: it becomes 0 and `message` says so.
void RefuseNegativePrice(double& price, QString& message);

struct LineFigures {
    double unitrate = 1;
    double numbill = 0;
    double beunitpricebill = 0;
    double NUMBER = 0;
    double UNITPRICE = 0;
    double AGIO = 1;
    double MORELESSNUM = 0;
    double UNITPRICEBILL = 0;
    double amountBefore = 0;
    double amountAfter = 0;
    double LEAVENUMbill = 0;
};

// A quantity cut to six decimals the way the bills store NUMBER.
double CutQuantity(double value);

// Recalculates a line after `field` changed. `newRate` is the rate of the line's new unit for
// LineField::Unit (nullopt: the unit is not in the goods' list, so only the common tail runs).
// Answers the refusal text shown before a corrected value ("数量不可小于等于0！", "单价不可小于0！",
// "折扣不可小于0！"), empty when the typed value stood.
QString RecalcLine(LinePricing pricing, LineField field, LineFigures& f, std::optional<double> newRate = std::nullopt);

// A line made by the goods picker: price s (per base unit, the picker's proposal, after discount in
// the purchase family), discount a, unit rate, and the goods' stock in the warehouse.
LineFigures PickedLine(LinePricing pricing, double price, double agio, double rate, double stock);

// A line made from a quoted order line: p the order's price per bill unit before discount, a its
// discount, rate its unit rate, q the open quantity in that unit, stock the goods' stock in base units.
LineFigures QuotedLine(LinePricing pricing, double price, double agio, double rate, double open, double stock);

// The line being posted as the server stores it: every figure of a decimal column (a money or price
// column by its name, FigureKind.h) as storedFigureValue keeps it, money at its cents (the amount
// after discount of 30 × 19.9875 is 599.63, never 599.625), a price at 12 places; other columns as they
// are. The goods bill window runs it on every line it posts, so that the lines, their total and the
// header's totals on screen are the figures the save stores, before it as after it.
void KeepLineFigures(ClientDataSet& line);

// ---- States and actions

struct BillStateInput {
    bool headerOpen = true;  // a header row is loaded or being made
    bool audited = false;
    bool voided = false;
    bool stopped = false;  // a stopped order
    int hongchong = 0;     // 0 normal, 1 reversed, 2 the reversing bill
    int idx = 0;           // 0 or less: never saved
    // A bill never saved that holds the values of a stored bill whose save was refused as a stale copy:
    // the text its state shows (UnsavedCopyStateText); empty otherwise.
    QString unsavedCopy{};
};

struct BillStateView {
    QString text;   // status bar: "未审核", "已审核", "已作废", "已红冲", "红冲单", an unsaved copy's text; empty without a header
    QString label;  // the large state label: as text, but empty for "未审核" and "未保存" for an unsaved copy
    bool save = false;
    bool audit = false;
    bool reversal = false;
    bool voidBill = false;
    bool unvoid = false;
    bool print = false;
    bool memoVisible = false;
    bool readOnly = true;  // both data sets
};

// The state display of a purchasing or sales bill. Red reversal needs an audited bill that is neither
// reversed nor itself a reversing bill.
BillStateView BillStateFor(const BillStateInput& in);

// ---- A stored bill on screen

// The header fields the server keeps on a stored bill after its save: the amount settled on it by the
// audited receipts and payments (已结金额). The window reads them again, it never sends them.
const QStringList& ServerKeptHeaderFields();

// The refusals of a save of a stale copy and what the window then says (BillHelpers.h), shared with
// the money bills.
using belq::IsStaleCopyRefusal;
using belq::OwnHeaderFields;
using belq::StaleCopyQuestion;
using belq::UnsavedCopyStateText;

}  // namespace belq::goodsbill
