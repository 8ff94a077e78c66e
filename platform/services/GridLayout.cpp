/*
 * Builds a grid's columns from a layout packet fetched from the query server, and keeps the
 * layout's record limit on the grid as a dynamic property that GridRecordLimit reads back.
 * LoadGridLayout clears the grid, fetches the layout and hands the packet to ApplyGridLayout. The
 * two editor entries go through the shared opener table and do nothing when no unit filled them.
 */
#include "GridLayout.h"

#include "ClientDataSet.h"
#include "DBGrid.h"
#include "FigureKind.h"
#include "Openers.h"
#include "QueryServer.h"

namespace belq {

namespace {
// The dynamic property name under which LoadGridLayout stores the record limit on the grid object.
const char* kRecordLimit = "recordLimit";
}  // namespace

int GridRecordLimit(const DBGrid* grid) {
    const QVariant v = grid ? grid->property(kRecordLimit) : QVariant();
    // A null grid and a grid that carries no such property both give -1.
    return v.isValid() ? v.toInt() : -1;
}

void LoadGridLayout(int gridId, DBGrid* grid) {
    grid->clearColumns();
    int frozen = 0, limit = -1;
    Variant layout;
    if (!FetchGridLayout(gridId, frozen, limit, layout)) return;
    grid->setProperty(kRecordLimit, limit);
    ApplyGridLayout(grid, layout, frozen);
}

int DisplayDecimalsOfField(const QString& field) { return figureDecimals(figureKindOfField(field)); }

void ApplyGridLayout(DBGrid* grid, const Variant& layout, int frozenColumns) {
    ClientDataSet ds;
    ds.setData(layout);
    if (!ds.active() || ds.isEmpty()) return;
    grid->setFrozenColumns(frozenColumns);
    grid->setFooterEnabled(false);
    grid->setDataRowHeight(19);
    grid->setTitleRowHeight(20);
    // Columns are added in ItemIndex order, whatever order the packet holds its rows in.
    ds.setIndexFieldNames(QStringLiteral("ItemIndex"));
    bool footer = false;
    for (ds.first(); !ds.eof(); ds.next()) {
        DBGridColumn c;
        c.title = ds.fieldByName(QStringLiteral("ShowName")).asString();
        c.fieldName = ds.fieldByName(QStringLiteral("FieldName")).asString();
        c.width = ds.fieldByName(QStringLiteral("Width")).asInteger();
        c.titleHint = ds.fieldByName(QStringLiteral("ItemName")).asString();
        c.visible = ds.fieldByName(QStringLiteral("Visible")).asBoolean();
        // A colour text that cannot be read keeps the default colour.
        const QString color = ds.fieldByName(QStringLiteral("Color")).asString().trimmed();
        if (!color.isEmpty()) c.color = ColorFromText(color);
        c.tag = ds.fieldByName(QStringLiteral("FieldType")).asInteger();
        // A positive FieldType aligns the column right; zero or negative leaves it left. The same
        // value is kept in tag, which the report conditions read.
        c.alignment = (c.tag > 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        const int sum = ds.fieldByName(QStringLiteral("SumType")).asInteger();
        if (sum > 0) {
            if (c.visible) footer = true;
            c.footerAlignment = Qt::AlignRight | Qt::AlignVCenter;
            // SumType 1 totals the column in the footer, and any other positive SumType gives an
            // empty footer cell. The footer row only turns on when a visible column asks for one.
            c.footer = sum == 1 ? FooterKind::Sum : FooterKind::Blank;
        }
        grid->addColumn(c);
    }
    // The grid shows the layout's columns, each with its title; code that shows or hides a field the
    // layout does not hold changes nothing.
    grid->setColumnListFixed(true);
    if (footer) {
        grid->setFooterColor(QColor(228, 226, 222));
        grid->setFooterEnabled(true);  // the first visible column without a value of its own shows "合计"
    }
}

void EditGridLayout(int gridId, DBGrid* liveGrid) {
    if (const auto& f = sharedOpeners().showGridConfig) f(gridId, liveGrid);
}

int SaveGridColumns(int gridId, DBGrid* liveGrid) {
    if (const auto& f = sharedOpeners().saveGridLayout) f(gridId, liveGrid);
    // Always answers 0, whether or not an opener was there to save anything.
    return 0;
}

}  // namespace belq
