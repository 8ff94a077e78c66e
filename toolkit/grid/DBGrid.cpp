#include "DBGrid.h"

#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "FigureKind.h"
#include "Rounding.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QHash>
#include <QHelpEvent>
#include <QItemEditorFactory>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

namespace belq {

namespace {

// The editor of a number cell: a figure changes only by what is typed. It has no step buttons, and
// neither ↑/↓, PageUp/PageDown, the wheel nor its context menu steps it. The keys go on to the grid,
// which commits the typed value as it leaves the cell for the row above or below (or a page away),
// and the wheel goes on to the grid, which scrolls. An empty cell's editor starts empty.
template <class Spin>
class FigureEditor final : public Spin {
public:
    explicit FigureEditor(QWidget* parent) : Spin(parent) { this->setButtonSymbols(QAbstractSpinBox::NoButtons); }
    void stepBy(int) override {}

protected:
    QAbstractSpinBox::StepEnabled stepEnabled() const override { return QAbstractSpinBox::StepNone; }
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                e->ignore();
                return;
            default:
                Spin::keyPressEvent(e);
        }
    }
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }
};

// The largest whole number a double holds exactly: the range of a 64-bit whole number's editor.
constexpr double kLargestExactWhole = 9007199254740991.0;

// The grid's cell editors: whole and decimal numbers (64-bit whole numbers as decimals without
// places) get a FigureEditor with the ranges of the standard editors; every other kind of value the
// standard editor.
class GridEditorFactory final : public QItemEditorFactory {
public:
    QWidget* createEditor(int userType, QWidget* parent) const override {
        switch (userType) {
            case QMetaType::Int:
            case QMetaType::UInt: {
                auto* spin = new FigureEditor<QSpinBox>(parent);
                spin->setRange(userType == QMetaType::UInt ? 0 : std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                return prepared(spin);
            }
            case QMetaType::LongLong:
            case QMetaType::ULongLong: {
                auto* spin = new FigureEditor<QDoubleSpinBox>(parent);
                spin->setDecimals(0);
                spin->setRange(userType == QMetaType::ULongLong ? 0 : -kLargestExactWhole, kLargestExactWhole);
                return prepared(spin);
            }
            case QMetaType::Double: {
                auto* spin = new FigureEditor<QDoubleSpinBox>(parent);
                spin->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
                return prepared(spin);
            }
            default:
                return QItemEditorFactory::defaultFactory()->createEditor(userType, parent);
        }
    }
    QByteArray valuePropertyName(int userType) const override {
        if (userType == QMetaType::LongLong || userType == QMetaType::ULongLong) return QByteArrayLiteral("value");
        return QItemEditorFactory::defaultFactory()->valuePropertyName(userType);
    }

private:
    static QWidget* prepared(QAbstractSpinBox* spin) {
        spin->setFrame(false);
        spin->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        return spin;
    }
};

// The kind of number a data set field holds, as its cells' editor takes it; UnknownType for others.
int numberTypeOfField(FieldType type) {
    switch (type) {
        case FieldType::Integer:
        case FieldType::SmallInt:
            return QMetaType::Int;
        case FieldType::LargeInt:
            return QMetaType::LongLong;
        case FieldType::Float:
        case FieldType::Currency:
            return QMetaType::Double;
        default:
            return QMetaType::UnknownType;
    }
}

// Cells: column alignment and colour, the colour callback, read-only columns and pick lists.
class DBGridDelegate : public QStyledItemDelegate {
public:
    explicit DBGridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {
        static GridEditorFactory factory;
        setItemEditorFactory(&factory);
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const DBGridColumn* col = grid_->columnOfModelColumn(index.column());
        if (col) {
            if (col->alignment) {
                Qt::Alignment a = col->alignment;
                if (!(a & Qt::AlignVertical_Mask)) a |= Qt::AlignVCenter;
                option->displayAlignment = a;
            }
            if (col->color.isValid()) option->backgroundBrush = col->color;
        }
        // Numbers in the form of their column: its decimals, else its field's figure kind.
        const QString field = col ? col->fieldName : grid_->fieldNameOfModelColumn(index.column());
        if ((col && col->decimals >= 0) || isFigure(field)) {
            const QVariant v = index.data(Qt::EditRole);
            switch (v.typeId()) {
                case QMetaType::Double:
                case QMetaType::Float:
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::UInt:
                case QMetaType::ULongLong:
                    option->text = FigureText(field, v.toDouble(), col ? col->decimals : -1);
                    break;
                default:
                    break;  // texts and empty cells as they are
            }
        }
        if (grid_->cellColorFunction()) {
            QColor bg, fg;
            grid_->cellColorFunction()(index, grid_->fieldNameOfModelColumn(index.column()), bg, fg);
            if (bg.isValid()) option->backgroundBrush = bg;
            if (fg.isValid()) {
                option->palette.setColor(QPalette::Text, fg);
                option->palette.setColor(QPalette::HighlightedText, fg);
            }
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QRect r = grid_->ellipsisRect(index);
        if (r.isEmpty()) return;
        QStyleOptionButton b;
        b.rect = r.translated(option.rect.topLeft() - grid_->visualRect(index).topLeft());
        b.text = QStringLiteral("...");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        b.palette = option.palette;
        grid_->style()->drawControl(QStyle::CE_PushButton, &b, painter, option.widget);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        if (editor->parentWidget() == grid_->frozenView()->viewport()) o.rect = grid_->frozenView()->visualRect(index);
        QStyledItemDelegate::updateEditorGeometry(editor, o, index);
        // The editor leaves the ellipsis button free.
        const DBGridColumn* col = grid_->columnOfModelColumn(index.column());
        if (col && col->ellipsis) {
            QRect g = editor->geometry();
            g.setRight(g.right() - option.rect.height());
            editor->setGeometry(g);
        }
    }

    // The check box of a cell: a click, Space or a double click ticks it only where the grid may be
    // edited (it has edit triggers) and the column is not read-only. A window that ticks such a cell by
    // its own handler (the pickers' 选择) is then the one place it changes.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override {
        if (grid_->cellReadOnly(index)) return false;
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const DBGridColumn* col = grid_->columnOfModelColumn(index.column());
        if (col && col->readOnly) return nullptr;
        // The grid's editor of a frozen cell goes on the overlay, which covers the grid's own cell.
        if (parent == grid_->viewport() && grid_->isFrozenColumn(index.column()) && grid_->frozenView()->isVisible()) parent = grid_->frozenView()->viewport();
        if (col && !col->pickList.isEmpty()) {
            auto* combo = new QComboBox(parent);
            combo->addItems(col->pickList);
            combo->setFrame(false);
            return combo;
        }
        // The editor follows the kind of value the column holds, not the cell's value: an empty number
        // cell is edited as a figure like any other.
        QWidget* editor = itemEditorFactory()->createEditor(editorType(index, col), parent);
        // A number cell takes as many decimals as it shows (a price 12.3456 stays 12.3456); quantities and
        // other numbers without a form of their own take six.
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
            const int shown = col && col->decimals >= 0
                                  ? col->decimals
                                  : figureDecimals(figureKindOfField(col ? col->fieldName : grid_->fieldNameOfModelColumn(index.column())));
            spin->setDecimals(shown >= 0 ? shown : 6);
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const QString text = index.data(Qt::EditRole).toString();
            combo->setCurrentIndex(combo->findText(text));
            return;
        }
        // An empty figure shows as empty, not as 0.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor); spin && index.data(Qt::EditRole).isNull()) {
            spin->clear();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (combo->currentIndex() >= 0) model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        // A figure is written as typed; an editor left empty (or holding no figure yet, as a lone "-")
        // writes nothing, so an empty cell left untouched stays empty.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) {
            if (!spin->hasAcceptableInput()) return;
            spin->interpretText();
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // The type of value a cell's editor is made for: a data set field's own type for its numbers,
    // else the cell's value, else (an empty cell of another model) a decimal number where the column
    // shows decimals or its field names a figure.
    int editorType(const QModelIndex& index, const DBGridColumn* col) const {
        if (const auto* dm = qobject_cast<const DataSetModel*>(index.model()); dm && dm->dataSet()) {
            const int f = dm->fieldIndexOfColumn(index.column());
            if (f >= 0) {
                const int number = numberTypeOfField(dm->dataSet()->fields()[f].type);
                if (number != QMetaType::UnknownType) return number;
            }
        }
        const QVariant v = index.data(Qt::EditRole);
        if (v.isValid()) return v.userType();
        const QString field = col ? col->fieldName : grid_->fieldNameOfModelColumn(index.column());
        if ((col && col->decimals >= 0) || isFigure(field)) return QMetaType::Double;
        return v.userType();
    }
    bool isFigure(const QString& field) const {
        const auto it = figure_.constFind(field);
        if (it != figure_.constEnd()) return it.value();
        const bool figure = figureKindOfField(field) != FigureKind::None;
        figure_.insert(field, figure);
        return figure;
    }
    DBGrid* grid_;
    mutable QHash<QString, bool> figure_;
};

}  // namespace

// The footer row, painted in the bottom viewport margin, cell for cell under the columns.
class DBGridFooter : public QWidget {
public:
    explicit DBGridFooter(DBGrid* grid) : QWidget(grid), grid_(grid) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), grid_->footerColor_);
        if (!grid_->model()) return;
        const int xOffset = grid_->viewport()->x() - x();  // viewport left inside the footer
        const int frozenRight = xOffset + grid_->frozenWidth();
        const std::vector<int> cols = grid_->visibleModelColumnsInOrder();
        // Scrolling columns first, clipped right of the frozen ones; frozen ones on top.
        for (int pass = 0; pass < 2; ++pass) {
            for (int mc : cols) {
                const bool frozen = grid_->isFrozenModelColumn(mc);
                if (frozen != (pass == 1)) continue;
                const int x = frozen ? grid_->frozenView_->viewport()->mapTo(grid_, QPoint()).x() - this->x() +
                                           grid_->frozenView_->horizontalHeader()->sectionViewportPosition(mc)
                                     : xOffset + grid_->horizontalHeader()->sectionViewportPosition(mc);
                const QRect cell(x, 0, grid_->columnWidth(mc), height());
                p.save();
                if (!frozen && grid_->frozen_ > 0) p.setClipRect(QRect(frozenRight, 0, width() - frozenRight, height()));
                drawCell(p, cell, mc);
                p.restore();
            }
        }
    }

private:
    void drawCell(QPainter& p, const QRect& cell, int mc) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        const QString field = grid_->fieldNameOfModelColumn(mc);
        const QString text = grid_->footerText(field);
        if (text.isEmpty()) return;
        const DBGridColumn* col = grid_->findColumn(field);
        Qt::Alignment align = col ? col->footerAlignment : Qt::Alignment();
        if (!align) align = grid_->footerValue(field).isValid() ? Qt::AlignRight : Qt::AlignLeft;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(cell.adjusted(3, 0, -3, 0), int(align | Qt::AlignVCenter), text);
    }

    DBGrid* grid_;
};

const QString& DBGrid::totalCaption() {
    static const QString s = QStringLiteral("合计");
    return s;
}

DBGridHeader::DBGridHeader(DBGrid* grid, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), grid_(grid) {
    setSectionsClickable(true);
    setHighlightSections(true);
}

void DBGridHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (const DBGridColumn* col = grid_->columnOfModelColumn(logicalIndex)) {
        if (!col->title.isEmpty()) option->text = col->title;
    }
}

QSize DBGridHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    if (count() == 0 && !grid_->pendingTitles().empty()) {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.text = QStringLiteral("货品");
        size.setHeight(std::max(size.height(), style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this).height()));
    }
    return size;
}

void DBGridHeader::paintEvent(QPaintEvent* e) {
    QHeaderView::paintEvent(e);
    if (count() != 0) return;
    const auto titles = grid_->pendingTitles();
    if (titles.empty()) return;
    QPainter painter(viewport());
    int x = -offset();
    for (size_t i = 0; i < titles.size(); ++i) {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = QRect(x, 0, titles[i].second, viewport()->height());
        opt.text = titles[i].first;
        opt.section = int(i);
        opt.textAlignment = defaultAlignment();
        opt.position = titles.size() == 1       ? QStyleOptionHeader::OnlyOneSection
                       : i == 0                 ? QStyleOptionHeader::Beginning
                       : i + 1 == titles.size() ? QStyleOptionHeader::End
                                                : QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &opt, &painter, this);
        x += titles[i].second;
    }
}

bool DBGridHeader::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        const int logical = logicalIndexAt(he->pos());
        const DBGridColumn* col = logical >= 0 ? grid_->columnOfModelColumn(logical) : nullptr;
        if (col && !col->titleHint.isEmpty()) {
            QToolTip::showText(he->globalPos(), col->titleHint, this);
            return true;
        }
    }
    return QHeaderView::viewportEvent(e);
}

DBGrid::DBGrid(QWidget* parent) : QTableView(parent) {
    setHorizontalHeader(new DBGridHeader(this, this));
    setItemDelegate(new DBGridDelegate(this));
    setHorizontalScrollMode(ScrollPerPixel);
    // One cell at a time, the current one (a window that lets the user select rows says so).
    setSelectionMode(SingleSelection);

    frozenView_ = new QTableView(this);
    frozenView_->setHorizontalHeader(new DBGridHeader(this, frozenView_));
    // A delegate of its own: the grid edits the frozen cells itself (see createEditor), and a shared
    // delegate would send the grid's editor signals to both views.
    frozenView_->setItemDelegate(new DBGridDelegate(this));
    frozenView_->setFocusPolicy(Qt::NoFocus);
    frozenView_->verticalHeader()->hide();
    frozenView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozenView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setHorizontalScrollMode(ScrollPerPixel);
    frozenView_->setVerticalScrollMode(verticalScrollMode());
    frozenView_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    frozenView_->hide();
    frozenView_->viewport()->installEventFilter(this);
    viewport()->stackUnder(frozenView_);

    footer_ = new DBGridFooter(this);
    footer_->hide();

    // Rows 20 pixels high unless the font needs more (a stored layout may set its own height).
    const int row = std::max(20, fontMetrics().height() + 4);
    verticalHeader()->setMinimumSectionSize(std::min(row, verticalHeader()->minimumSectionSize()));
    setDataRowHeight(row);

    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozenView_->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(frozenView_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, footer_, qOverload<>(&QWidget::update));
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (frozenView_->horizontalHeader()->sectionSize(logical) != size) frozenView_->setColumnWidth(logical, size);
        if (!applying_) {
            const QString f = fieldNameOfModelColumn(logical);
            if (DBGridColumn* c = findColumn(f)) c->width = size;
        }
        layoutOverlays();
        footer_->update();
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int, int) {
        if (!applying_) syncFromHeaderOrder();
        updateFrozen();
        footer_->update();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) { frozenView_->setRowHeight(logical, size); });
}

DBGrid::~DBGrid() = default;

void DBGrid::setModel(QAbstractItemModel* m) {
    for (auto& c : modelConns_) disconnect(c);
    modelConns_.clear();
    QTableView::setModel(m);
    frozenView_->setModel(m);
    frozenView_->setSelectionModel(selectionModel());
    dsModel_ = qobject_cast<DataSetModel*>(m);
    if (m) {
        auto structural = [this] {
            applyColumns();
            markFooterDirty();
        };
        modelConns_.push_back(connect(m, &QAbstractItemModel::modelReset, this, structural));
        modelConns_.push_back(connect(m, &QAbstractItemModel::columnsInserted, this, structural));
        modelConns_.push_back(connect(m, &QAbstractItemModel::columnsRemoved, this, structural));
        modelConns_.push_back(connect(m, &QAbstractItemModel::columnsMoved, this, structural));
        modelConns_.push_back(connect(m, &QAbstractItemModel::headerDataChanged, this, structural));
        modelConns_.push_back(connect(m, &QAbstractItemModel::dataChanged, this, [this] { markFooterDirty(); }));
        modelConns_.push_back(connect(m, &QAbstractItemModel::rowsInserted, this, [this] { markFooterDirty(); }));
        modelConns_.push_back(connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { markFooterDirty(); }));
        modelConns_.push_back(connect(m, &QAbstractItemModel::layoutChanged, this, [this] { markFooterDirty(); }));
        if (dsModel_) {
            modelConns_.push_back(connect(dsModel_, &DataSetModel::currentRowChanged, this, [this](int row) {
                if (syncingCurrent_ || row < 0 || row >= model()->rowCount()) return;
                const int col =
                    currentIndex().isValid() ? currentIndex().column() : (visibleModelColumnsInOrder().empty() ? 0 : visibleModelColumnsInOrder().front());
                syncingCurrent_ = true;
                setCurrentIndex(model()->index(row, col));
                syncingCurrent_ = false;
            }));
        }
    }
    applyColumns();
    markFooterDirty();
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.row() != previous.row()) viewport()->update();  // the ellipsis buttons follow the current row
    if (dsModel_ && !syncingCurrent_ && current.isValid() && current.row() != previous.row() && dsModel_->currentRow() != current.row()) {
        syncingCurrent_ = true;
        dsModel_->setCurrentRow(current.row());
        syncingCurrent_ = false;
    }
    if (!syncingCurrent_ && previous.isValid() && current.isValid() && current.row() != previous.row()) emit rowLeftByUser(previous.row());
    selectCurrent();
}

QItemSelectionModel::SelectionFlags DBGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    if (selectionMode() != SingleSelection) return QTableView::selectionCommand(index, event);
    // Left to Qt, a key with Ctrl (Ctrl+End, Ctrl+Home, Ctrl+arrows) moves the current cell without the
    // selection, Ctrl on a selected cell deselects it, and a release selects the cell under the mouse
    // (or, below the rows, nothing) whatever the press made current: the highlight and the bold row
    // number would stay where the typing no longer goes, or vanish.
    if (event && event->type() == QEvent::MouseButtonRelease) return QItemSelectionModel::NoUpdate;
    if (!index.isValid()) return QItemSelectionModel::Clear;
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == SelectRows) how |= QItemSelectionModel::Rows;
    if (selectionBehavior() == SelectColumns) how |= QItemSelectionModel::Columns;
    return how;
}

void DBGrid::selectCurrent() {
    if (selectionMode() != SingleSelection) return;
    QItemSelectionModel* sm = selectionModel();
    const QModelIndex current = sm ? sm->currentIndex() : QModelIndex();
    if (!current.isValid() || sm->isSelected(current) || !(current.flags() & Qt::ItemIsSelectable)) return;
    sm->select(current, selectionCommand(current));
}

// ---- Field names

QString DBGrid::fieldNameOfModelColumn(int mc) const {
    if (!model() || mc < 0 || mc >= model()->columnCount()) return QString();
    if (dsModel_) return dsModel_->fieldOfColumn(mc);
    const QVariant user = model()->headerData(mc, Qt::Horizontal, Qt::UserRole);
    if (user.isValid() && !user.toString().isEmpty()) return user.toString();
    return model()->headerData(mc, Qt::Horizontal, Qt::DisplayRole).toString();
}

int DBGrid::modelColumnOfField(const QString& field) const {
    if (!model()) return -1;
    const int n = model()->columnCount();
    for (int i = 0; i < n; ++i)
        if (fieldNameOfModelColumn(i).compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// ---- Column list

void DBGrid::ensureColumns() {
    if (!cols_.empty() || !model()) return;
    const int n = model()->columnCount();
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](int a, int b) { return horizontalHeader()->visualIndex(a) < horizontalHeader()->visualIndex(b); });
    for (int mc : order) {
        DBGridColumn c;
        c.fieldName = fieldNameOfModelColumn(mc);
        c.width = columnWidth(mc);
        c.visible = !isColumnHidden(mc);
        cols_.push_back(c);
    }
}

DBGridColumn* DBGrid::findColumn(const QString& field) {
    for (auto& c : cols_)
        if (c.fieldName.compare(field, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

const DBGridColumn* DBGrid::findColumn(const QString& field) const { return const_cast<DBGrid*>(this)->findColumn(field); }

DBGridColumn& DBGrid::columnForEdit(const QString& field) {
    ensureColumns();
    if (DBGridColumn* c = findColumn(field)) return *c;
    if (fixedList_) {
        scratch_ = DBGridColumn();
        return scratch_;
    }
    DBGridColumn c;
    c.fieldName = field;
    cols_.push_back(c);
    return cols_.back();
}

const DBGridColumn* DBGrid::columnOfModelColumn(int mc) const {
    if (cols_.empty()) return nullptr;
    return findColumn(fieldNameOfModelColumn(mc));
}

std::vector<std::pair<QString, int>> DBGrid::pendingTitles() const {
    std::vector<std::pair<QString, int>> out;
    if (model() && model()->columnCount() > 0) return out;
    for (const DBGridColumn& c : cols_)
        if (c.visible) out.emplace_back(c.title.isEmpty() ? c.fieldName : c.title, c.width > 0 ? c.width : horizontalHeader()->defaultSectionSize());
    return out;
}

void DBGrid::clearColumns() {
    cols_.clear();
    fixedList_ = false;
    applyColumns();
    markFooterDirty();
}

void DBGrid::addColumn(const DBGridColumn& column) {
    cols_.push_back(column);
    applyColumns();
    markFooterDirty();
}

void DBGrid::setColumns(const std::vector<DBGridColumn>& shown, const QVector<FieldDef>& fields, const std::function<void(DBGridColumn&)>& hidden) {
    clearColumns();
    QStringList listed;
    for (const DBGridColumn& c : shown) {
        addColumn(c);
        listed << c.fieldName.toUpper();
    }
    for (const FieldDef& f : fields) {
        if (listed.contains(f.name.toUpper())) continue;
        DBGridColumn c;
        c.fieldName = f.name;
        c.visible = false;
        if (hidden) hidden(c);
        addColumn(c);
    }
}

std::vector<DBGridColumn> DBGrid::columns() const { return cols_; }

std::optional<DBGridColumn> DBGrid::column(const QString& field) const {
    if (const DBGridColumn* c = findColumn(field)) return *c;
    return std::nullopt;
}

void DBGrid::setColumn(const DBGridColumn& column) {
    ensureColumns();
    if (DBGridColumn* c = findColumn(column.fieldName))
        *c = column;
    else
        cols_.push_back(column);
    applyColumns();
    markFooterDirty();
}

void DBGrid::setColumnTitle(const QString& f, const QString& title) {
    columnForEdit(f).title = title;
    applyColumns();
}
void DBGrid::setColumnTitleHint(const QString& f, const QString& hint) {
    columnForEdit(f).titleHint = hint;
    applyColumns();
}
void DBGrid::setColumnWidthByField(const QString& f, int width) {
    columnForEdit(f).width = width;
    applyColumns();
}
void DBGrid::setColumnVisible(const QString& f, bool visible) {
    columnForEdit(f).visible = visible;
    applyColumns();
    markFooterDirty();
}
void DBGrid::setColumnPosition(const QString& f, int position) {
    columnForEdit(f);
    auto it = std::find_if(cols_.begin(), cols_.end(), [&](const DBGridColumn& c) { return c.fieldName.compare(f, Qt::CaseInsensitive) == 0; });
    DBGridColumn c = *it;
    cols_.erase(it);
    position = std::clamp(position, 0, int(cols_.size()));
    cols_.insert(cols_.begin() + position, c);
    applyColumns();
    markFooterDirty();
}
void DBGrid::setColumnTag(const QString& f, int tag) { columnForEdit(f).tag = tag; }
void DBGrid::setColumnAlignment(const QString& f, Qt::Alignment a) {
    columnForEdit(f).alignment = a;
    applyColumns();
}
void DBGrid::setColumnColor(const QString& f, const QColor& color) {
    columnForEdit(f).color = color;
    applyColumns();
}
void DBGrid::setColumnReadOnly(const QString& f, bool readOnly) { columnForEdit(f).readOnly = readOnly; }

bool DBGrid::cellReadOnly(const QModelIndex& index) const {
    if (editTriggers() == NoEditTriggers) return true;
    const DBGridColumn* col = columnOfModelColumn(index.column());
    return col && col->readOnly;
}
void DBGrid::setColumnPickList(const QString& f, const QStringList& items) { columnForEdit(f).pickList = items; }
void DBGrid::setColumnFooter(const QString& f, FooterKind kind, const QString& text) {
    DBGridColumn& c = columnForEdit(f);
    c.footer = kind;
    c.footerText = text;
    applyColumns();
    markFooterDirty();
}

void DBGrid::setColumnEllipsis(const QString& f, bool on) {
    columnForEdit(f).ellipsis = on;
    applyColumns();  // the button takes room in the cell
    viewport()->update();
}

QRect DBGrid::ellipsisRect(const QModelIndex& index) const {
    if (!index.isValid() || index.row() != currentIndex().row()) return QRect();
    const DBGridColumn* col = columnOfModelColumn(index.column());
    if (!col || !col->ellipsis) return QRect();
    // No button where the cell cannot be edited (a read-only data set: an audited bill).
    if (!(index.flags() & Qt::ItemIsEditable)) return QRect();
    const QRect cell = visualRect(index);
    const int w = std::min(cell.height(), cell.width());
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

void DBGrid::keyPressEvent(QKeyEvent* e) {
    // The cell editor that has the focus, on the grid's viewport or on the frozen columns' overlay.
    QPointer<QWidget> editor;
    if (state() == EditingState) {
        for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
            if (w->parentWidget() == viewport() || w->parentWidget() == frozenView_->viewport()) {
                editor = w;
                break;
            }
    }
    QTableView::keyPressEvent(e);
    switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Moving to another row closed the editor with its value committed; where there is no row
            // to go to, a typed figure is committed all the same (a text stays in its editor, where
            // the window's own keys may still act on it).
            if (editor && state() == EditingState && qobject_cast<QAbstractSpinBox*>(editor)) {
                commitData(editor);
                closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
            break;
        default:
            break;
    }
}

bool DBGrid::eventFilter(QObject* watched, QEvent* e) {
    if (frozenView_ && watched == frozenView_->viewport()) {
        switch (e->type()) {
            case QEvent::KeyPress:
                // A key that the editor of a frozen cell passes on is the grid's, as any other cell's.
                QCoreApplication::sendEvent(this, e);
                e->accept();
                return true;
            case QEvent::ToolTip:
                return showCutText(frozenView_, static_cast<QHelpEvent*>(e));
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: {
                // The same cell in the grid's own viewport (which scrolls under the overlay).
                auto* me = static_cast<QMouseEvent*>(e);
                QPointF pos = me->position();
                const QModelIndex index = frozenView_->indexAt(pos.toPoint());
                if (index.isValid()) {
                    pos += QPointF(visualRect(index).topLeft() - frozenView_->visualRect(index).topLeft());
                } else if (const int mc = frozenView_->columnAt(pos.toPoint().x()); mc >= 0) {
                    // Below the rows: the same column of the grid, wherever it has scrolled to.
                    pos.rx() += columnViewportPosition(mc) - frozenView_->columnViewportPosition(mc);
                }
                // The window system may keep the double click from the overlay (its presses are taken
                // here); a second press on the same cell within the double-click time is one, and a
                // double click that still follows it is not passed on twice.
                static struct {
                    QPointer<QObject> view;
                    QElapsedTimer since;
                    QPersistentModelIndex index;
                    bool doubleSent = false;
                } last;
                if (e->type() == QEvent::MouseButtonDblClick && last.doubleSent && last.view == watched) {
                    last.doubleSent = false;
                    return true;
                }
                QMouseEvent copy(me->type(), pos, viewport()->mapToGlobal(pos), me->button(), me->buttons(), me->modifiers());
                QCoreApplication::sendEvent(viewport(), &copy);
                if (e->type() == QEvent::MouseButtonPress) {
                    const bool second = last.view == watched && last.since.isValid() && index.isValid() && last.index == index &&
                                        last.since.elapsed() <= QApplication::doubleClickInterval();
                    last.view = watched;
                    last.index = index;
                    last.doubleSent = second;
                    if (second) {
                        last.since.invalidate();
                        QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, viewport()->mapToGlobal(pos), me->button(), me->buttons(), me->modifiers());
                        QCoreApplication::sendEvent(viewport(), &dbl);
                    } else {
                        last.since.start();
                    }
                } else if (e->type() == QEvent::MouseButtonDblClick) {
                    last.since.invalidate();
                }
                return true;
            }
            default:
                break;
        }
    }
    return QTableView::eventFilter(watched, e);
}

void DBGrid::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (e->button() == Qt::LeftButton && ellipsisRect(index).contains(pos)) {
        setCurrentIndex(index);
        e->accept();
        emit ellipsisClicked(index);
        return;
    }
    QTableView::mousePressEvent(e);
    if (!index.isValid() && model()) {
        const int rows = model()->rowCount();
        const int bottom = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
        if (rows == 0 || pos.y() >= bottom) emit pressedBelowRows(e->button(), columnAt(pos.x()));
    }
}

int DBGrid::minimumColumnWidth(const DBGridColumn& column) const {
    // Bill numbers are a prefix of up to five letters, the day (yyyyMMdd) and a four-digit counter.
    static const QString kWidestBillNumber = QStringLiteral("YHCQK202612310000");
    // The server and the layouts spell the column in several ways (BILLNUMBER, BillNo, BILLCODE,
    // ADDUCTIONBILLCODE, QUOTEBILLNUM); a column of another name titled as one holds them too.
    const QString field = column.fieldName.trimmed().toUpper();
    const bool billNumber = field.endsWith(QLatin1String("BILLNUMBER")) || field.endsWith(QLatin1String("BILLCODE")) ||
                            field.endsWith(QLatin1String("BILLNO")) || field.endsWith(QLatin1String("BILLNUM")) ||
                            column.title.contains(QStringLiteral("单据编号")) || column.title.contains(QStringLiteral("单号"));
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 6;
    int w = horizontalHeader()->fontMetrics().horizontalAdvance(column.title) + margin;
    if (billNumber) {
        // The current row's "..." button covers the cell's right end: the number stands beside it.
        const int button = column.ellipsis ? verticalHeader()->defaultSectionSize() : 0;
        w = std::max(w, fontMetrics().horizontalAdvance(kWidestBillNumber) + margin + button);
    }
    return w;
}

void DBGrid::applyColumns() {
    QAbstractItemModel* m = model();
    if (!m || m->columnCount() == 0) {
        // The header draws the list's titles until the model has columns.
        horizontalHeader()->updateGeometry();
        horizontalHeader()->viewport()->update();
        updateGeometries();
    }
    if (!m) {
        updateFrozen();
        return;
    }
    applying_ = true;
    QHeaderView* h = horizontalHeader();
    const int n = m->columnCount();
    std::vector<int> order;
    std::vector<bool> used(size_t(std::max(n, 0)), false);
    for (const DBGridColumn& c : cols_) {
        const int mc = modelColumnOfField(c.fieldName);
        if (mc < 0 || used[mc]) continue;
        used[mc] = true;
        order.push_back(mc);
        setColumnHidden(mc, !c.visible);
        const int least = minimumColumnWidth(c);
        if (c.width > 0 || columnWidth(mc) < least) setColumnWidth(mc, std::max(c.width, least));
    }
    const bool customized = !cols_.empty();
    for (int mc = 0; mc < n; ++mc) {
        if (used[mc]) continue;
        if (customized) {
            order.push_back(mc);
            setColumnHidden(mc, true);
        } else {
            setColumnHidden(mc, false);
        }
    }
    if (customized) {
        for (int i = 0; i < int(order.size()); ++i) {
            const int from = h->visualIndex(order[i]);
            if (from != i) h->moveSection(from, i);
        }
    }
    applying_ = false;
    h->viewport()->update();
    updateFrozen();
}

void DBGrid::syncFromHeaderOrder() {
    if (cols_.empty()) return;
    std::stable_sort(cols_.begin(), cols_.end(), [this](const DBGridColumn& a, const DBGridColumn& b) {
        const int ma = modelColumnOfField(a.fieldName), mb = modelColumnOfField(b.fieldName);
        const int va = ma < 0 ? INT32_MAX : horizontalHeader()->visualIndex(ma);
        const int vb = mb < 0 ? INT32_MAX : horizontalHeader()->visualIndex(mb);
        return va < vb;
    });
}

std::vector<int> DBGrid::visibleModelColumnsInOrder() const {
    std::vector<int> out;
    if (!model()) return out;
    const QHeaderView* h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int mc = h->logicalIndex(v);
        if (!isColumnHidden(mc)) out.push_back(mc);
    }
    return out;
}

QString DBGrid::firstVisibleField() const {
    const auto cols = visibleModelColumnsInOrder();
    return cols.empty() ? QString() : fieldNameOfModelColumn(cols.front());
}

// ---- Frozen columns

void DBGrid::setFrozenColumns(int count) {
    frozen_ = std::max(0, count);
    updateFrozen();
}

bool DBGrid::isFrozenModelColumn(int mc) const {
    if (frozen_ <= 0) return false;
    const auto cols = visibleModelColumnsInOrder();
    for (int i = 0; i < frozen_ && i < int(cols.size()); ++i)
        if (cols[i] == mc) return true;
    return false;
}

int DBGrid::frozenWidth() const {
    if (frozen_ <= 0) return 0;
    const auto cols = visibleModelColumnsInOrder();
    int w = 0;
    for (int i = 0; i < frozen_ && i < int(cols.size()); ++i) w += columnWidth(cols[i]);
    return w;
}

void DBGrid::updateFrozen() {
    QAbstractItemModel* m = model();
    if (!m || frozen_ <= 0) {
        frozenView_->hide();
        layoutOverlays();
        return;
    }
    QHeaderView* src = horizontalHeader();
    QHeaderView* dst = frozenView_->horizontalHeader();
    for (int v = 0; v < src->count() && v < dst->count(); ++v) {
        const int mc = src->logicalIndex(v);
        const int from = dst->visualIndex(mc);
        if (from != v) dst->moveSection(from, v);
    }
    for (int mc = 0; mc < m->columnCount(); ++mc) {
        frozenView_->setColumnHidden(mc, !isFrozenModelColumn(mc));
        frozenView_->setColumnWidth(mc, columnWidth(mc));
    }
    frozenView_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozenView_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    frozenView_->show();
    layoutOverlays();
}

void DBGrid::layoutOverlays() {
    if (!frozenView_ || !footer_)  // still being built
        return;
    const int fw = frameWidth();
    if (frozenView_->isVisible() || (frozen_ > 0 && model())) {
        frozenView_->setGeometry(verticalHeader()->width() + fw, fw, frozenWidth(), viewport()->height() + horizontalHeader()->height());
        frozenView_->verticalScrollBar()->setValue(verticalScrollBar()->value());
    }
    if (footerVisible()) {
        footer_->setGeometry(fw, viewport()->y() + viewport()->height(), viewport()->x() + viewport()->width() - fw, footerHeight());
        footer_->show();
        footer_->raise();
    } else {
        footer_->hide();
    }
}

QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const int from = currentIndex().column();
    QModelIndex current = QTableView::moveCursor(action, modifiers);
    if (frozen_ <= 0 || !current.isValid()) return current;
    if (isFrozenModelColumn(current.column())) {
        // A key that brings the cursor to the frozen columns (Home, Ctrl+Home, ← or Shift+Tab from the first
        // scrolling column, Tab at a line's end) brings back the first columns as well: the view follows
        // the cursor to the left end, and none stays hidden under the frozen ones.
        if (action == MoveHome || current.column() != from) horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    } else if (action == MoveLeft) {
        const int left = visualRect(current).left();
        if (left < frozenWidth()) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - frozenWidth());
    }
    return current;
}

void DBGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (frozen_ > 0 && index.isValid() && isFrozenModelColumn(index.column())) {
        // Only the rows scroll for a frozen cell.
        const int h = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(h);
        return;
    }
    QTableView::scrollTo(index, hint);
    if (frozen_ > 0 && index.isValid()) {
        const int left = visualRect(index).left();
        if (left < frozenWidth()) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - frozenWidth());
    }
}

// ---- Geometry

int DBGrid::footerHeight() const { return std::max(verticalHeader()->defaultSectionSize(), fontMetrics().height() + 6); }

void DBGrid::updateGeometries() {
    // QTableView sets the viewport margins with a zero bottom each time it lays itself out, and a
    // change of the margins resizes the viewport, which lays the view out again from within. The
    // nested pass puts the footer's margin back while the outer one is still running, so the outer
    // pass measures its scroll bars over the rows that are really shown; deeper passes do nothing.
    if (inGeometry_ >= 2) return;
    ++inGeometry_;
    QTableView::updateGeometries();
    if (footer_) {
        const QMargins cur = viewportMargins();
        const int bottom = footerVisible() ? footerHeight() : 0;
        if (cur.bottom() != bottom) setViewportMargins(cur.left(), cur.top(), cur.right(), bottom);
        layoutOverlays();
    }
    --inGeometry_;
}

void DBGrid::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    layoutOverlays();
}

void DBGrid::setDataRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
    frozenView_->verticalHeader()->setDefaultSectionSize(height);
    applyColumns();  // an ellipsis button is as wide as a row is high
}

void DBGrid::setTitleRowHeight(int height) {
    horizontalHeader()->setFixedHeight(height);
    frozenView_->horizontalHeader()->setFixedHeight(height);
    updateGeometries();
}

void DBGrid::setCellColorFunction(CellColorFunction fn) {
    cellColor_ = std::move(fn);
    viewport()->update();
    frozenView_->viewport()->update();
}

// ---- Footer

void DBGrid::setFooterEnabled(bool enabled) {
    footerEnabled_ = enabled;
    updateGeometries();
    footer_->update();
}

bool DBGrid::footerVisible() const {
    if (!footerEnabled_ || !model()) return false;
    for (const DBGridColumn& c : cols_) {
        if (c.footer == FooterKind::None || !c.visible) continue;
        const int mc = modelColumnOfField(c.fieldName);
        if (mc >= 0 && !isColumnHidden(mc)) return true;
    }
    return false;
}

void DBGrid::setFooterColor(const QColor& color) {
    footerColor_ = color;
    footer_->update();
}

void DBGrid::markFooterDirty() {
    footerDirty_ = true;
    if (!footer_) return;
    updateGeometries();
    footer_->update();
    emit footerChanged();
}

void DBGrid::computeFooter() const {
    if (!footerDirty_) return;
    footerDirty_ = false;
    footerValues_.clear();
    QAbstractItemModel* m = model();
    if (!m) return;
    const int n = m->columnCount(), rows = m->rowCount();
    footerValues_.assign(size_t(n), QVariant());
    for (const DBGridColumn& c : cols_) {
        const int mc = modelColumnOfField(c.fieldName);
        if (mc < 0) continue;
        switch (c.footer) {
            case FooterKind::Count:
                footerValues_[mc] = rows;
                break;
            case FooterKind::Sum:
            case FooterKind::Average: {
                double sum = 0;
                bool done = false;
                if (dsModel_ && dsModel_->dataSet() && dsModel_->fieldIndexOfColumn(mc) >= 0) {
                    try {
                        sum = dsModel_->dataSet()->sum(c.fieldName);
                        done = true;
                    } catch (const DataSetError&) {
                        sum = 0;  // not summable there: read the cells below
                    }
                }
                if (!done) {
                    for (int r = 0; r < rows; ++r) {
                        bool ok = false;
                        const double v = m->data(m->index(r, mc), Qt::EditRole).toDouble(&ok);
                        if (ok) sum += v;
                    }
                }
                if (c.footer == FooterKind::Sum)
                    footerValues_[mc] = sum;
                else if (rows > 0)
                    footerValues_[mc] = sum / rows;
                break;
            }
            default:
                break;
        }
    }
}

QVariant DBGrid::footerValue(const QString& field) const {
    const int mc = modelColumnOfField(field);
    if (mc < 0) return QVariant();
    computeFooter();
    return mc < int(footerValues_.size()) ? footerValues_[mc] : QVariant();
}

bool DBGrid::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip && showCutText(this, static_cast<QHelpEvent*>(e))) return true;
    return QTableView::viewportEvent(e);
}

bool DBGrid::showCutText(QTableView* view, QHelpEvent* he) {
    // A cell whose text its width cuts (beside its "..." button) shows the whole text, in the grid and
    // in the frozen columns' overlay alike.
    const QModelIndex index = view->indexAt(he->pos());
    if (!index.isValid() || index.data(Qt::ToolTipRole).isValid()) return false;
    const QString text = cellText(index);
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const QRect cell = view->visualRect(index);
    const int room = cell.width() - ellipsisRect(index).width() - margin;
    if (text.isEmpty() || fontMetrics().horizontalAdvance(text) <= room) return false;
    QToolTip::showText(he->globalPos(), text, view->viewport(), cell);
    return true;
}

QString DBGrid::cellText(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    if (auto* d = dynamic_cast<DBGridDelegate*>(itemDelegateForIndex(index))) d->initStyleOption(&option, index);
    return option.text;
}

QString NumberText(double v, int decimals) {
    if (decimals >= 0) return QLocale::c().toString(roundTo(v, decimals), 'f', decimals);
    if (v == 0) return QStringLiteral("0");
    return QLocale::c().toString(v, 'g', 15);
}

QString FigureText(const QString& field, double v, int decimals) {
    if (decimals >= 0) return NumberText(v, decimals);
    const FigureKind kind = figureKindOfField(field);
    return NumberText(figureDisplayValue(kind, v), figureDecimals(kind));
}

QString DBGrid::formatNumber(double v, int decimals) const { return NumberText(v, decimals); }

QString DBGrid::footerText(const QString& field) const {
    const DBGridColumn* c = findColumn(field);
    const bool first = !field.isEmpty() && field.compare(firstVisibleField(), Qt::CaseInsensitive) == 0;
    const FooterKind kind = c ? c->footer : FooterKind::None;
    switch (kind) {
        case FooterKind::Sum:
        case FooterKind::Count:
        case FooterKind::Average: {
            const QVariant v = footerValue(field);
            if (!v.isValid()) return QString();
            if (kind == FooterKind::Count) return QString::number(v.toInt());
            return FigureText(field, v.toDouble(), c->footerDecimals >= 0 ? c->footerDecimals : c->decimals);
        }
        case FooterKind::Text:
            return c->footerText;
        case FooterKind::None:
        case FooterKind::Blank:
            if (!first || !footerVisible()) return QString();
            // A grid that names its total row in a column of its own shows the caption there only.
            for (const DBGridColumn& other : cols_)
                if (other.visible && other.footer == FooterKind::Text && other.footerText == totalCaption()) return QString();
            return totalCaption();
    }
    return QString();
}

}  // namespace belq
