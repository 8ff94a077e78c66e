#pragma once
// The kind of figure a column holds, told by its field name, and the one display form of each kind.
// Server and client share it: the server types a computed column of a figure kind as a float column
// whatever its rows hold (a price column whose first rows happen to be whole numbers is still a price
// column), and the client shows and exports every figure of a kind in the same form:
//
//   money     two decimals            "600.00", "1425.50"         (amounts, totals, balances, profit, and
//                                                                 the goods' retail and wholesale prices)
//   price     four decimals           "12.0771", "3.5000"         (unit prices and cost prices)
//   quantity  as stored, to six places "20", "2.5", "0.333333"    (stock and bill quantities)
//
// Names are compared without regard to case. A name that holds none of the figure words (keys, codes,
// names, dates, rates, discounts, counts of rows) is of no figure kind and keeps the form of its type.

#include <QStringView>

namespace belq {

enum class FigureKind { None, Money, Price, Quantity };

FigureKind figureKindOfField(QStringView field);

// Decimals a figure of the kind shows with: money 2, price 4; quantity and no kind -1 (the general
// form; a quantity rounded to six places first, see figureDisplayValue).
int figureDecimals(FigureKind kind);

// The value a figure of the kind shows and exports: money and prices rounded half away from zero to
// their decimals, quantities to six places, anything else as it is.
double figureDisplayValue(FigureKind kind, double value);

// The value a figure of the kind is stored with: money at its cents (roundMoney), a price at the places
// prices keep (roundPrice), a quantity and anything else as it is. A bill's save stores every figure it
// writes so (a line amount computed as 9 x 6.80 is 61.2, never 61.199999999999996).
double storedFigureValue(FigureKind kind, double value);

}  // namespace belq
