/*
 * Edits a bound report's layout through two tables and three spin boxes. load() fills them from
 * the report's Layout, and commit() rebuilds the bands, row height and columns from whatever the
 * tables hold, clamping or defaulting each cell. Cells stay free text until commit, so a cell that
 * does not parse as a number takes a default instead of failing. Nothing reaches the report until
 * commit() runs; in this file the save button only raises saveRequested.
 */
#include "Designer.h"

#include "Report.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace belq::report {

namespace {

// Horizontal centre wins over right; anything else, an empty alignment included, maps to "left".
QString alignText(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return QStringLiteral("center");
    if (a & Qt::AlignRight) return QStringLiteral("right");
    return QStringLiteral("left");
}

// The inverse of alignText. It ignores surrounding spaces, and any unrecognised text becomes left,
// so a mistyped cell never blocks commit.
Qt::Alignment alignOf(const QString& t) {
    if (t.trimmed() == QLatin1String("center")) return Qt::AlignHCenter;
    if (t.trimmed() == QLatin1String("right")) return Qt::AlignRight;
    return Qt::AlignLeft;
}

// Returns an empty string for a cell that was never given an item, so callers treat blank and
// missing cells alike.
QString cell(QTableWidget* t, int r, int c) {
    const QTableWidgetItem* i = t->item(r, c);
    return i ? i->text() : QString();
}

// Text that does not parse returns the fallback unclamped, and a parsed value is clamped to [lo,
// hi]. Example: "-5" with lo 0 gives 0, and "abc" gives the fallback.
double number(QTableWidget* t, int r, int c, double fallback, double lo, double hi) {
    bool ok = false;
    const double v = cell(t, r, c).toDouble(&ok);
    return ok ? std::clamp(v, lo, hi) : fallback;
}

// Appends one row and fills its first values.size() columns in order; the table takes ownership of
// each new item.
void setRow(QTableWidget* t, const QStringList& values) {
    const int r = t->rowCount();
    t->insertRow(r);
    for (int c = 0; c < values.size(); ++c) t->setItem(r, c, new QTableWidgetItem(values[c]));
}

}  // namespace

Designer::Designer(QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    auto* form = new QHBoxLayout;
    headerHeight = new QDoubleSpinBox(this);
    footerHeight = new QDoubleSpinBox(this);
    rowHeight = new QDoubleSpinBox(this);
    // The loop gives every box a range of 0–500, and the next line then narrows rowHeight to
    // 2–100, so these two lines must stay in this order.
    for (QDoubleSpinBox* s : {headerHeight, footerHeight, rowHeight}) s->setRange(0, 500);
    rowHeight->setRange(2, 100);  // the bounds a layout file allows
    form->addWidget(new QLabel(QStringLiteral("表头高度(毫米)："), this));
    form->addWidget(headerHeight);
    form->addWidget(new QLabel(QStringLiteral("表尾高度："), this));
    form->addWidget(footerHeight);
    form->addWidget(new QLabel(QStringLiteral("明细行高："), this));
    form->addWidget(rowHeight);
    form->addStretch();
    save = new QPushButton(QStringLiteral("保存"), this);
    form->addWidget(save);
    lay->addLayout(form);

    lay->addWidget(new QLabel(QStringLiteral("表头与表尾项目（文字中的 {{参数名}} 打印时换成参数值）："), this));
    // Ten columns, which commit() reads by index in this order: band, kind, text, X, Y, width,
    // height, font size, bold, alignment.
    items = new QTableWidget(0, 10, this);
    items->setHorizontalHeaderLabels({QStringLiteral("区域"), QStringLiteral("类型"), QStringLiteral("文字"), QStringLiteral("X"), QStringLiteral("Y"),
                                      QStringLiteral("宽"), QStringLiteral("高"), QStringLiteral("字号"), QStringLiteral("粗体"), QStringLiteral("对齐")});
    items->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    lay->addWidget(items, 3);
    // The add and remove buttons under a table.
    const auto addRemoveRow = [&](QPushButton*& add, const QString& addText, QPushButton*& remove, const QString& removeText) {
        auto* row = new QHBoxLayout;
        add = new QPushButton(addText, this);
        remove = new QPushButton(removeText, this);
        row->addWidget(add);
        row->addWidget(remove);
        row->addStretch();
        lay->addLayout(row);
    };
    addRemoveRow(addItem, QStringLiteral("新增项目"), removeItem, QStringLiteral("删除项目"));

    lay->addWidget(new QLabel(QStringLiteral("明细列："), this));
    // Six columns, which commit() reads by index: field, title, width, alignment, decimals, sum.
    columns = new QTableWidget(0, 6, this);
    columns->setHorizontalHeaderLabels(
        {QStringLiteral("字段"), QStringLiteral("标题"), QStringLiteral("宽度"), QStringLiteral("对齐"), QStringLiteral("小数位"), QStringLiteral("合计")});
    lay->addWidget(columns, 2);
    addRemoveRow(addColumn, QStringLiteral("新增列"), removeColumn, QStringLiteral("删除列"));

    // A new item is a header text item at the band origin, 40 by 6 mm; the remaining parameters
    // take appendItem's defaults.
    connect(addItem, &QPushButton::clicked, this, [this] { appendItem(QStringLiteral("表头"), QStringLiteral("文字"), QString(), 0, 0, 40, 6); });
    connect(removeItem, &QPushButton::clicked, this, [this] {
        // With no current row, currentRow() is -1 and the click does nothing.
        if (items->currentRow() >= 0) items->removeRow(items->currentRow());
    });
    connect(addColumn, &QPushButton::clicked, this, [this] { appendColumn(QString(), QString(), 20); });
    connect(removeColumn, &QPushButton::clicked, this, [this] {
        if (columns->currentRow() >= 0) columns->removeRow(columns->currentRow());
    });
    connect(save, &QPushButton::clicked, this, &Designer::saveRequested);
}

// Numbers are stored in QString::number's form, and bold as the yes or no word that commit()
// compares against.
void Designer::appendItem(const QString& band, const QString& kind, const QString& text, double x, double y, double w, double h, double fontSize, bool bold,
                          const QString& align) {
    setRow(items, {band, kind, text, QString::number(x), QString::number(y), QString::number(w), QString::number(h), QString::number(fontSize),
                   bold ? QStringLiteral("是") : QStringLiteral("否"), align});
}

void Designer::appendColumn(const QString& field, const QString& title, double width, const QString& align, int decimals, bool sum) {
    setRow(columns, {field, title, QString::number(width), align, QString::number(decimals), sum ? QStringLiteral("是") : QStringLiteral("否")});
}

// Loading at once keeps the tables in step with the newly bound report; binding null empties them.
void Designer::bind(Report* report) {
    report_ = report;
    load();
}

// Both tables are cleared even when no report is bound; the spin boxes then keep their last
// values. setValue clamps to each box's range (0–500, or 2–100 for row height).
void Designer::load() {
    items->setRowCount(0);
    columns->setRowCount(0);
    if (!report_) return;
    const Layout& L = report_->layout();
    headerHeight->setValue(L.header.height);
    footerHeight->setValue(L.footer.height);
    rowHeight->setValue(L.rowHeight);
    // Header items are listed before footer items, and each row's band column records its source
    // band, so that commit() can split the rows again.
    for (const auto& [band, name] : {std::pair{&L.header, QStringLiteral("表头")}, std::pair{&L.footer, QStringLiteral("表尾")}})
        for (const Item& it : band->items)
            appendItem(name, it.kind == Item::Kind::Line ? QStringLiteral("线") : QStringLiteral("文字"), it.text, it.x, it.y, it.w, it.h, it.fontSize, it.bold,
                       alignText(it.align));
    for (const Column& c : L.columns) appendColumn(c.field, c.title, c.width, alignText(c.align), c.decimals, c.sum);
}

// Replaces both bands and the column list wholesale with the table contents, so rows removed from
// a table are gone from the layout. Page size, margins, title height, detail font and border are
// left as they were.
void Designer::commit() {
    if (!report_) return;
    Layout& L = report_->layout();
    L.header = Band{headerHeight->value(), {}};
    L.footer = Band{footerHeight->value(), {}};
    L.rowHeight = rowHeight->value();
    for (int r = 0; r < items->rowCount(); ++r) {
        Item it;
        // Any kind other than the line word becomes a text item.
        it.kind = cell(items, r, 1) == QStringLiteral("线") ? Item::Kind::Line : Item::Kind::Text;
        it.text = cell(items, r, 2).left(2000);
        it.x = number(items, r, 3, 0, 0, 2000);
        it.y = number(items, r, 4, 0, 0, 2000);
        // Width and height fall back to 40 and 6 mm, the add button's defaults; the font size
        // below is held to 4–72, the range the layout parser accepts.
        it.w = number(items, r, 5, 40, 0, 2000);
        it.h = number(items, r, 6, 6, 0, 2000);
        it.fontSize = number(items, r, 7, 9, 4, 72);
        // Rows whose band cell holds anything but the footer word go into the header.
        it.bold = cell(items, r, 8) == QStringLiteral("是");
        it.align = alignOf(cell(items, r, 9));
        (cell(items, r, 0) == QStringLiteral("表尾") ? L.footer : L.header).items.push_back(it);
    }
    L.columns.clear();
    for (int r = 0; r < columns->rowCount(); ++r) {
        Column c;
        // The field is trimmed and cut to 100 characters, and the title to 200, the same lengths
        // the parser allows.
        c.field = cell(columns, r, 0).trimmed().left(100);
        c.title = cell(columns, r, 1).left(200);
        c.width = number(columns, r, 2, 20, 1, 2000);
        c.align = alignOf(cell(columns, r, 3));
        // Decimals fall back to -1, and int() truncates toward zero, so "2.7" becomes 2.
        c.decimals = int(number(columns, r, 4, -1, -1, 12));
        c.sum = cell(columns, r, 5) == QStringLiteral("是");
        L.columns.push_back(c);
    }
}

}  // namespace belq::report
