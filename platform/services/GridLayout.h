#pragma once
// Grid layouts: a grid's columns built from the layout stored on the query server for its grid id,
// and the two entries into the grid layout editor.

#include "ColorText.h"  // ColorFromText: the colour texts of layouts
#include "Variant.h"

#include <QColor>
#include <QString>

namespace belq {

class DBGrid;

// The record limit of the layout last loaded into a grid (-1: no limit, or none loaded).
int GridRecordLimit(const DBGrid* grid);

// Removes the grid's columns, fetches the layout and applies it; the grid keeps the record limit.
// A failed fetch (after its message) leaves the grid without columns.
void LoadGridLayout(int gridId, DBGrid* grid);
// Adds the columns of a layout packet to those the grid has; an empty packet leaves the grid as it is.
void ApplyGridLayout(DBGrid* grid, const Variant& layout, int frozenColumns);
void EditGridLayout(int gridId, DBGrid* liveGrid);
// Decimals a number shows, by the figure kind of its field (FigureKind.h): prices four ("#0.0000"),
// amounts two ("#0.00"); quantities, rates and anything else -1 (the general form, as stored). The grids
// take the same form by themselves (FigureText, DBGrid.h).
int DisplayDecimalsOfField(const QString& field);
int SaveGridColumns(int gridId, DBGrid* liveGrid);

}  // namespace belq
