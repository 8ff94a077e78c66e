#pragma once
// Where a grid's cursor is, as each of its parts shows it, for the tests of the keys and clicks that
// move it: the current cell, the cells the selection highlights, the rows whose numbers the row header
// marks (it highlights the rows that hold a selected cell), the data set's cursor, and the cell a typed
// key opens its editor in. Header-only; needs only the grid.

#include "DBGrid.h"
#include "DataSetModel.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

namespace belq::test {

inline QString cellName(const QModelIndex& index) {
    return index.isValid() ? QStringLiteral("line %1 column %2").arg(index.row() + 1).arg(index.column()) : QStringLiteral("none");
}

// What differs between the current cell, the highlight, the marked row number and the data set's
// cursor of `grid`; empty when they are one cell (one row in a grid of row selection).
inline QString cursorSplit(const DBGrid* grid) {
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid()) return QStringLiteral("no current cell");
    QStringList split;
    QItemSelectionModel* sm = grid->selectionModel();
    const QModelIndexList selected = sm->selectedIndexes();
    const bool rows = grid->selectionBehavior() == QAbstractItemView::SelectRows;
    bool highlighted = rows ? sm->isRowSelected(current.row(), QModelIndex()) : selected == QModelIndexList{current};
    for (const QModelIndex& i : selected) highlighted = highlighted && i.row() == current.row();
    if (!highlighted) {
        QStringList cells;
        for (const QModelIndex& i : selected) cells << cellName(i);
        split << QStringLiteral("highlight on %1").arg(cells.isEmpty() ? QStringLiteral("nothing") : cells.join(QLatin1String(", ")));
    }
    QList<int> marked;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (sm->rowIntersectsSelection(r, QModelIndex())) marked << r + 1;
    if (!grid->verticalHeader()->highlightSections() || marked != QList<int>{current.row() + 1}) {
        QStringList numbers;
        for (int r : marked) numbers << QString::number(r);
        split << QStringLiteral("row number marked on %1").arg(numbers.isEmpty() ? QStringLiteral("none") : numbers.join(QLatin1String(", ")));
    }
    if (const auto* dm = qobject_cast<const DataSetModel*>(grid->model()); dm && dm->currentRow() != current.row())
        split << QStringLiteral("data set on line %1").arg(dm->currentRow() + 1);
    return split.isEmpty() ? QString() : QStringLiteral("current %1, but %2").arg(cellName(current), split.join(QLatin1String(", ")));
}

// Types `key` into `grid` (which has the focus) as a user does and answers the cell whose editor the
// key opened, on the grid or on its frozen columns' overlay; the editor then closes without writing.
// Invalid when the key opened no editor (the window's rules took it, or the cell takes no typing).
inline QModelIndex typedCell(DBGrid* grid, char key) {
    QTest::keyClick(grid, key);
    QWidget* editor = nullptr;
    QTableView* view = nullptr;
    for (QWidget* w = QApplication::focusWidget(); w && !editor; w = w->parentWidget())
        for (QTableView* v : {static_cast<QTableView*>(grid), grid->frozenView()})
            if (w->parentWidget() == v->viewport()) {
                editor = w;
                view = v;
            }
    if (!editor) return {};
    const QModelIndex index = view->indexAt(editor->geometry().center());
    // As Esc in the editor does: the cell keeps its value.
    emit grid->itemDelegateForIndex(grid->currentIndex())->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    grid->setFocus();
    return index;
}

}  // namespace belq::test
