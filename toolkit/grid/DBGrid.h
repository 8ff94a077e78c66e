#pragma once
// The list and bill grid: a QTableView with a column list kept by field name, a footer row of totals,
// frozen leading columns, column title hints, per-cell colours, column tags, pick lists and read-only
// columns. Works with any QAbstractItemModel; with a DataSetModel it also follows the data set's cursor.
//
// Columns: while no column has been added, the grid shows every model column in model order. Once
// columns are added (addColumn, or any setter by field name, which first takes the model's columns
// as the list), the grid shows exactly the listed fields in list order; model columns not in the list
// are hidden. The list is kept across model resets and applied again whenever the model's columns
// change, so a stored layout can be applied before the data arrives; until the model has columns the
// header shows the list's visible titles, so a grid never opens without its column titles. A grid whose list is fixed
// (setColumnListFixed, as a stored layout does) only changes the listed columns: a setter naming a
// field outside the list does nothing, so no column without a title of the layout ever shows.
//
// Frozen columns are drawn by an overlay view; the grid itself handles every mouse event on them
// (clicks, double clicks, edit triggers), and a cell editor of a frozen column sits on the overlay.
//
// Ellipsis buttons: a column may carry a button as wide as a row is high at the right of its cell in
// the current row; a click on it emits ellipsisClicked with the cell.
//
// One cell is current, and it is the cell the user sees: unless a window lets the user select several
// rows (ExtendedSelection or MultiSelection, set by that window), the grid selects one cell (one row in
// a grid of row selection), and that selection, which is the highlight and the bold row number, is
// always the current cell, the one that takes what is typed: whatever moves the current cell (a key,
// with Ctrl too, a click, the data set's cursor, a row removed under it), the cell it moves to is
// selected (selectionCommand, selectCurrent).
//
// A figure changes only by typing: a number cell (by its field's type, so an empty one too) is edited
// as a figure without step buttons, and neither ↑/↓, PageUp/PageDown nor the wheel steps it. The keys
// move the current cell to another row of the same column, keeping what was typed (on the only, first
// or last row the cell keeps it and its editor closes); an empty cell left untouched stays empty; the
// wheel scrolls the grid.

#include <QColor>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QHelpEvent;

namespace belq {

class DataSetModel;
struct FieldDef;

enum class FooterKind {
    None,     // no footer cell
    Sum,      // sum of the column's numbers
    Count,    // number of rows
    Average,  // sum / number of rows
    Blank,    // a footer cell without a value (the first visible column then shows "合计")
    Text      // the column's footerText
};

struct DBGridColumn {
    QString fieldName;
    QString title;      // empty: the model's header text
    QString titleHint;  // tooltip of the column title
    int width = -1;     // -1: the view's default
    bool visible = true;
    int tag = 0;
    Qt::Alignment alignment = {};  // cells; 0: the delegate's default
    QColor color;                  // cell background; invalid: default
    bool readOnly = false;
    QStringList pickList;  // non-empty: cells are edited with a drop-down of these texts
    FooterKind footer = FooterKind::None;
    QString footerText;                  // for FooterKind::Text
    Qt::Alignment footerAlignment = {};  // 0: right for values, left for texts
    int decimals = -1;                   // number cells with this many decimals; -1: the form of the field's figure kind (FigureText)
    int footerDecimals = -1;             // -1: the cells' decimals, else the general number form
    bool ellipsis = false;               // a "..." button in the current row's cell
};

class DBGrid;

// A number as the grid shows it: rounded half away from zero to `decimals` places with that many
// decimals; with -1 the general form (up to 15 significant digits, "0" for zero).
QString NumberText(double value, int decimals);

// A figure as every grid, total and export shows it: with `decimals` when they are given (>= 0), else in
// the one form of the kind its field name tells (FigureKind.h): money "600.00", prices "12.0771",
// quantities as stored to six places ("20", "2.5"), anything else the general form.
QString FigureText(const QString& field, double value, int decimals = -1);

// Header of the grid: shows the column titles and title hints of the column list.
class DBGridHeader : public QHeaderView {
    Q_OBJECT
public:
    DBGridHeader(DBGrid* grid, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    DBGrid* grid_;
};

class DBGrid : public QTableView {
    Q_OBJECT
public:
    // The fixed text of the footer's first visible column when that column has no value of its own.
    static const QString& totalCaption();

    // Answers colours for one cell; leave a colour invalid to keep the default.
    using CellColorFunction = std::function<void(const QModelIndex& index, const QString& fieldName, QColor& background, QColor& foreground)>;

    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    // The narrowest a column is laid out: its whole title, and for a column of bill numbers a whole
    // bill number (the longest prefix, the day and the counter) beside its "..." button when it has
    // one, in this grid's fonts. A wider width of its own stands.
    int minimumColumnWidth(const DBGridColumn& column) const;

    void setModel(QAbstractItemModel* model) override;

    // ---- Field names
    // The field shown by a model column: DataSetModel's field; else the header's Qt::UserRole text;
    // else the header's display text.
    QString fieldNameOfModelColumn(int modelColumn) const;
    int modelColumnOfField(const QString& fieldName) const;  // -1 when the model has no such field

    // ---- Column list
    void clearColumns();
    void addColumn(const DBGridColumn& column);
    // The column list in display order, with the live widths.
    std::vector<DBGridColumn> columns() const;
    int columnListCount() const { return int(cols_.size()); }
    std::optional<DBGridColumn> column(const QString& fieldName) const;
    // Replaces the column of that field (adds it when missing).
    void setColumn(const DBGridColumn& column);
    // A new column list: `shown` in order, then every other field of `fields` as a hidden column,
    // which `hidden`, when given, completes.
    void setColumns(const std::vector<DBGridColumn>& shown, const QVector<FieldDef>& fields, const std::function<void(DBGridColumn&)>& hidden = {});

    void setColumnTitle(const QString& field, const QString& title);
    void setColumnTitleHint(const QString& field, const QString& hint);
    void setColumnWidthByField(const QString& field, int width);
    void setColumnVisible(const QString& field, bool visible);
    void setColumnPosition(const QString& field, int position);  // 0-based place in the list
    void setColumnTag(const QString& field, int tag);
    void setColumnAlignment(const QString& field, Qt::Alignment alignment);
    void setColumnColor(const QString& field, const QColor& color);
    void setColumnReadOnly(const QString& field, bool readOnly);
    // Whether the user may not change the cell in the grid: its column is read-only, or the grid has no
    // edit triggers. Its check box then does not change on a click, Space or a double click either.
    bool cellReadOnly(const QModelIndex& index) const;
    void setColumnPickList(const QString& field, const QStringList& items);
    void setColumnFooter(const QString& field, FooterKind kind, const QString& text = QString());
    void setColumnEllipsis(const QString& field, bool on);

    // A fixed list is changed only by addColumn, setColumn and clearColumns (which also unfixes it).
    void setColumnListFixed(bool fixed) { fixedList_ = fixed; }
    bool columnListFixed() const { return fixedList_; }

    // The button of a cell of an ellipsis column in the current row (empty rect: none, also where the
    // cell cannot be edited).
    QRect ellipsisRect(const QModelIndex& index) const;

    // The titles the header shows while the model has no columns yet (a list or report before its
    // first query): the visible listed columns in list order, each by its title (else its field),
    // with its width. Empty once the model has columns.
    std::vector<std::pair<QString, int>> pendingTitles() const;

    // Model column of the column list entry `fieldName`, for views and delegates (nullptr if none).
    const DBGridColumn* columnOfModelColumn(int modelColumn) const;

    // ---- Frozen columns: the first n visible columns in display order do not scroll sideways.
    void setFrozenColumns(int count);
    int frozenColumns() const { return frozen_; }
    QTableView* frozenView() const { return frozenView_; }
    bool isFrozenColumn(int modelColumn) const { return isFrozenModelColumn(modelColumn); }

    // ---- Footer
    // The footer shows when it is enabled and at least one visible column has a footer kind.
    void setFooterEnabled(bool enabled);
    bool footerEnabled() const { return footerEnabled_; }
    bool footerVisible() const;
    void setFooterColor(const QColor& color);
    QColor footerColor() const { return footerColor_; }
    // The value of a column's footer (also for hidden columns); invalid for None, Blank and Text.
    QVariant footerValue(const QString& field) const;
    // The text the footer shows in that column ("" when nothing; "合计" where it applies).
    QString footerText(const QString& field) const;
    QWidget* footerWidget() const { return footer_; }
    int footerHeight() const;

    // ---- Rows and cells
    void setDataRowHeight(int height);
    void setTitleRowHeight(int height);
    void setCellColorFunction(CellColorFunction fn);
    // The text a cell shows (a number with its column's decimals).
    QString cellText(const QModelIndex& index) const;
    const CellColorFunction& cellColorFunction() const { return cellColor_; }

signals:
    void footerChanged();
    void ellipsisClicked(const QModelIndex& index);
    // A mouse press below the last row (anywhere when there are no rows), after the grid handled it;
    // once per press, through the frozen columns too. `column` is the model column pressed under (-1
    // right of the last one).
    void pressedBelowRows(Qt::MouseButton button, int column);
    // The user moved the current cell from row `row` to another row (not the grid following its data
    // set's cursor).
    void rowLeftByUser(int row);

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // In a grid of single selection every move selects the cell it moves to (with Ctrl too, and never
    // toggles it off), and a mouse release selects nothing the press did not make current.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* e) override;
    // ↑/↓ and PageUp/PageDown that a cell editor passes on: a typed figure is kept whether the current
    // cell moves or not (the first or last row), and its editor closes.
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // A cell whose width cuts its text shows the whole text as its tool tip.
    bool viewportEvent(QEvent* e) override;

private:
    // The tool tip of a cell of `view` (the grid or its frozen overlay) whose width cuts its text.
    bool showCutText(QTableView* view, QHelpEvent* he);
    // A grid of single selection selects its current cell (or row) where a move left the selection
    // behind (the moves that do not ask selectionCommand: a row removed under the current cell).
    void selectCurrent();
    friend class DBGridFooter;
    friend class DBGridHeader;
    void ensureColumns();
    DBGridColumn* findColumn(const QString& field);
    const DBGridColumn* findColumn(const QString& field) const;
    DBGridColumn& columnForEdit(const QString& field);
    void applyColumns();
    void updateFrozen();
    void layoutOverlays();
    void syncFromHeaderOrder();
    void markFooterDirty();
    void computeFooter() const;
    int frozenWidth() const;
    bool isFrozenModelColumn(int modelColumn) const;
    std::vector<int> visibleModelColumnsInOrder() const;
    QString firstVisibleField() const;
    QString formatNumber(double v, int decimals) const;

    std::vector<DBGridColumn> cols_;
    QTableView* frozenView_ = nullptr;
    QWidget* footer_ = nullptr;
    DataSetModel* dsModel_ = nullptr;
    int frozen_ = 0;
    bool footerEnabled_ = true;
    QColor footerColor_{228, 226, 222};
    CellColorFunction cellColor_;
    bool applying_ = false;
    bool fixedList_ = false;
    DBGridColumn scratch_;  // the target of setters on fields outside a fixed list
    int inGeometry_ = 0;    // depth of updateGeometries passes in progress
    bool syncingCurrent_ = false;
    mutable bool footerDirty_ = true;
    mutable std::vector<QVariant> footerValues_;  // per model column
    std::vector<QMetaObject::Connection> modelConns_;
};

}  // namespace belq
