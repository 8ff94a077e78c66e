#include "ClientDataSet.h"
#include "ColorText.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "GridCursor.h"

#include <QtTest/qtestspontaneevent.h>
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QWheelEvent>

#include <QToolTip>
#include <QVBoxLayout>
#include <memory>
#include <tuple>

using namespace belq;

namespace {

// Fields A, B, C, D; B and C hold numbers.
QStandardItemModel* makeModel(QObject* parent) {
    auto* m = new QStandardItemModel(0, 4, parent);
    m->setHorizontalHeaderLabels({"A", "B", "C", "D"});
    const double b[] = {1.5, 2.25, 3};
    const int c[] = {10, 20, 30};
    for (int r = 0; r < 3; ++r) {
        QList<QStandardItem*> row;
        row << new QStandardItem(QString("a%1").arg(r)) << new QStandardItem << new QStandardItem << new QStandardItem(QString("d%1").arg(r));
        row[1]->setData(b[r], Qt::EditRole);
        row[2]->setData(c[r], Qt::EditRole);
        m->appendRow(row);
    }
    return m;
}

// A turn of the mouse wheel over `w` as the window system delivers it (passed on to the parents
// while unused).
void turnWheel(QWidget* w, int delta) {
    const QPointF at = w->rect().center();
    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(w, &wheel);
}

DBGridColumn col(const QString& field, FooterKind footer = FooterKind::None, bool visible = true) {
    DBGridColumn c;
    c.fieldName = field;
    c.footer = footer;
    c.visible = visible;
    return c;
}

// Shows `grid` over `model` with the name and the two figure columns (both summed in the footer),
// all three frozen or none, active and exposed.
bool showFigureGrid(DBGrid& grid, QAbstractItemModel* model, bool frozen) {
    grid.setModel(model);
    grid.addColumn(col("NAME"));
    grid.addColumn(col("COUNTED", FooterKind::Sum));
    grid.addColumn(col("SUMMONEY", FooterKind::Sum));
    grid.setFrozenColumns(frozen ? 3 : 0);
    grid.resize(400, 300);
    grid.show();
    QApplication::setActiveWindow(&grid);
    return QTest::qWaitForWindowExposed(&grid);
}

// The rows of the figure-editing test, and the one in their middle.
constexpr int kGridRows = 60, kMiddleRow = 30;

// The grids of the check-box test: which of them let a check box be ticked.
constexpr struct {
    const char* name;
    bool readOnlyColumn, editTriggers, frozen, ticks;
} kCheckGrids[] = {{"editable", false, true, false, true},
                   {"read-only column", true, true, false, false},
                   {"read-only frozen column", true, true, true, false},
                   {"grid without edit triggers", false, false, false, false}};

}  // namespace

class TestDBGrid : public QObject {
    Q_OBJECT
private slots:
    // Colour texts of layouts: one reading for the grid and the layout editor.
    void colorText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");  // invalid: no colour
        QTest::addColumn<QString>("written");
        QTest::newRow("name") << "clRed" << QColor(255, 0, 0) << "clRed";
        QTest::newRow("name, other case") << " clred " << QColor(255, 0, 0) << "clRed";
        QTest::newRow("own name") << "clMoneyGreen" << QColor(0xC0, 0xDC, 0xC0) << "clMoneyGreen";
        QTest::newRow("own name, not the web colour") << "clSkyBlue" << QColor(0xA6, 0xCA, 0xF0) << "clSkyBlue";
        QTest::newRow("window") << "clWindow" << QColor(255, 255, 255) << "clWhite";
        QTest::newRow("hex in BGR order") << "$000000FF" << QColor(255, 0, 0) << "clRed";
        QTest::newRow("hex, other value") << "$00123456" << QColor(0x56, 0x34, 0x12) << "$00123456";
        QTest::newRow("0x form") << "0x00FF0000" << QColor(0, 0, 255) << "clBlue";
        QTest::newRow("decimal") << "32768" << QColor(0, 128, 0) << "clGreen";
        QTest::newRow("empty") << "" << QColor() << "";
        QTest::newRow("system colour") << "$80000005" << QColor() << "";
        QTest::newRow("web name") << "red" << QColor() << "";
        QTest::newRow("garbage") << "$zz" << QColor() << "";
        QTest::newRow("negative") << "-1" << QColor() << "";
    }
    void colorText() {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QFETCH(QString, written);
        const QColor c = ColorFromText(text);
        QCOMPARE(c.isValid(), color.isValid());
        if (color.isValid()) QCOMPARE(c, color);
        QCOMPARE(ColorToText(c), written);
        // What is written reads back as the same colour.
        if (color.isValid()) QCOMPARE(ColorFromText(ColorToText(c)), color);
    }

    // Which footer cells show what, and when the footer row shows at all.
    void footerTotals_data() {
        QTest::addColumn<QList<int>>("footers");   // FooterKind per A..D
        QTest::addColumn<QList<bool>>("visible");  // per A..D
        QTest::addColumn<bool>("footerShown");
        QTest::addColumn<QStringList>("texts");  // footerText per A..D
        const int N = int(FooterKind::None), S = int(FooterKind::Sum), B = int(FooterKind::Blank), C = int(FooterKind::Count), Av = int(FooterKind::Average),
                  T = int(FooterKind::Text);
        QList<bool> all{true, true, true, true};
        QTest::newRow("sum elsewhere: total caption in first column") << QList<int>{N, S, N, N} << all << true << QStringList{"合计", "6.75", "", ""};
        QTest::newRow("hidden first column: caption in the first visible one")
            << QList<int>{S, N, S, N} << QList<bool>{false, true, true, true} << true << QStringList{"0", "合计", "60", ""};
        QTest::newRow("first visible has own sum") << QList<int>{N, S, N, N} << QList<bool>{false, true, true, true} << true << QStringList{"", "6.75", "", ""};
        QTest::newRow("blank cell gets the caption") << QList<int>{B, N, S, N} << all << true << QStringList{"合计", "", "60", ""};
        QTest::newRow("count and average") << QList<int>{N, Av, C, N} << all << true << QStringList{"合计", "2.25", "3", ""};
        QTest::newRow("only hidden sum: no footer") << QList<int>{N, S, N, N} << QList<bool>{true, false, true, true} << false
                                                    << QStringList{"", "6.75", "", ""};
        QTest::newRow("caption in a column of its own: not again in the first") << QList<int>{N, T, S, N} << all << true << QStringList{"", "合计", "60", ""};
        QTest::newRow("no footers") << QList<int>{N, N, N, N} << all << false << QStringList{"", "", "", ""};
    }
    void footerTotals() {
        QFETCH(QList<int>, footers);
        QFETCH(QList<bool>, visible);
        QFETCH(bool, footerShown);
        QFETCH(QStringList, texts);
        DBGrid grid;
        auto* m = makeModel(&grid);
        const QStringList fields{"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) {
            DBGridColumn c = col(fields[i], FooterKind(footers[i]), visible[i]);
            if (c.footer == FooterKind::Text) c.footerText = DBGrid::totalCaption();
            grid.addColumn(c);
        }
        grid.setModel(m);
        grid.resize(400, 200);
        grid.show();
        QCOMPARE(grid.footerVisible(), footerShown);
        QCOMPARE(grid.footerWidget()->isVisible(), footerShown);
        for (int i = 0; i < 4; ++i)  // a hidden column keeps its value
            QCOMPARE(grid.footerText(fields[i]), texts[i]);
        if (footerShown) {  // the footer sits right under the rows, not over them
            QCOMPARE(grid.footerWidget()->geometry().top(), grid.viewport()->geometry().bottom() + 1);
            QCOMPARE(grid.footerWidget()->height(), grid.footerHeight());
        }
    }

    void footerFollowsModelAndVisibility() {
        DBGrid grid;
        auto* m = makeModel(&grid);
        grid.setModel(m);  // no column list yet: every field shows
        grid.setColumnFooter("C", FooterKind::Sum);
        QCOMPARE(grid.columnListCount(), 4);
        QCOMPARE(grid.footerValue("C").toDouble(), 60.0);
        QCOMPARE(grid.footerText("A"), QString("合计"));
        m->setData(m->index(0, 2), 15);
        QCOMPARE(grid.footerValue("C").toDouble(), 65.0);
        m->appendRow({new QStandardItem("x"), new QStandardItem, new QStandardItem("5"), new QStandardItem});
        QCOMPARE(grid.footerValue("C").toDouble(), 70.0);
        m->removeRow(1);
        QCOMPARE(grid.footerValue("C").toDouble(), 50.0);
        grid.setColumnVisible("A", false);
        QCOMPARE(grid.footerText("A"), QString());
        QCOMPARE(grid.footerText("B"), QString("合计"));
        grid.setColumnVisible("C", false);
        QVERIFY(!grid.footerVisible());
        grid.setFooterEnabled(false);
        grid.setColumnVisible("C", true);
        QVERIFY(!grid.footerVisible());
    }

    // A grid on the screen whose columns are built again (a bill loaded anew) keeps its total row
    // inside the grid, under the rows, after every rebuild.
    void footerStaysOnScreenWhenColumnsAreRebuilt() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* grid = new DBGrid(&window);
        layout->addWidget(grid);
        auto* m = makeModel(grid);
        grid->setModel(m);
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* footer = grid->footerWidget();
        for (int round = 0; round < 3; ++round) {
            grid->clearColumns();
            grid->addColumn(col("A", FooterKind::Text));
            grid->addColumn(col("C", FooterKind::Sum));
            QCoreApplication::processEvents();
            QVERIFY2(footer->isVisible(), qPrintable(QString::number(round)));
            QVERIFY2(grid->rect().contains(footer->geometry()), qPrintable(QStringLiteral("round %1: footer %2,%3 %4x%5 in %6x%7")
                                                                               .arg(round)
                                                                               .arg(footer->x())
                                                                               .arg(footer->y())
                                                                               .arg(footer->width())
                                                                               .arg(footer->height())
                                                                               .arg(grid->width())
                                                                               .arg(grid->height())));
            QVERIFY(footer->geometry().top() >= grid->viewport()->geometry().bottom());
        }
    }

    // A double click on a leading (frozen) column reaches the grid once, whether the window system
    // sends the double click after the second press or leaves it out.
    void doubleClickOnFrozenColumn() {
        DBGrid grid;
        auto* m = makeModel(&grid);
        grid.setModel(m);
        grid.setFrozenColumns(1);
        grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid.resize(400, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QVERIFY(grid.frozenView()->isVisible());
        QWidget* overlay = grid.frozenView()->viewport();
        const QPoint spot = grid.frozenView()->visualRect(m->index(1, 0)).center();
        int doubles = 0;
        QModelIndex at;
        connect(&grid, &QAbstractItemView::doubleClicked, &grid, [&](const QModelIndex& i) { ++doubles, at = i; });
        const auto press = [&] {
            QTest::mousePress(overlay, Qt::LeftButton, {}, spot);
            QTest::mouseRelease(overlay, Qt::LeftButton, {}, spot);
        };
        QMouseEvent dbl(QEvent::MouseButtonDblClick, spot, overlay->mapToGlobal(spot), Qt::LeftButton, Qt::LeftButton, {});
        press();
        press();  // no double click event from the window system
        QCOMPARE(doubles, 1);
        QCOMPARE(at, m->index(1, 0));
        press();  // a first press again: the pair above was used up
        QTest::mousePress(overlay, Qt::LeftButton, {}, spot);
        QApplication::sendEvent(overlay, &dbl);  // sent after the second press as well
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, spot);
        QCOMPARE(doubles, 2);
        QTest::mouseDClick(overlay, Qt::LeftButton, {}, spot);  // press, release, double click
        QCOMPARE(doubles, 3);
    }

    void footerOverDataSet() {
        ClientDataSet ds;
        ds.createDataSet({{"NAME", FieldType::String, 20}, {"QTY", FieldType::Float}});
        for (double q : {1.5, 2.5}) {
            ds.append();
            ds.fieldByName("NAME").setValue("n");
            ds.fieldByName("QTY").setValue(q);
            ds.post();
        }
        DataSetModel model(&ds);
        DBGrid grid;
        grid.addColumn(col("NAME"));
        grid.addColumn(col("QTY", FooterKind::Sum));
        grid.setModel(&model);
        QCOMPARE(grid.footerText("QTY"), QString("4"));
        QCOMPARE(grid.footerText("NAME"), QString("合计"));
        ds.first();
        ds.edit();
        ds.fieldByName("QTY").setValue(10.0);
        ds.post();
        QCOMPARE(grid.footerValue("QTY").toDouble(), 12.5);
        // The grid's current row follows the cursor and moves it.
        ds.last();
        QCOMPARE(grid.currentIndex().row(), 1);
        grid.setCurrentIndex(model.index(0, 0));
        QCOMPARE(ds.recNo(), 1);
        grid.setModel(nullptr);
    }

    // A column is never laid out narrower than its whole title, nor a column of bill numbers narrower
    // than a whole number (beside its "..." button in the current row, where it has one), whatever the
    // column is called; a wider width of its own stands.
    void columnsHoldTheirTitlesAndBillNumbers_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("ellipsis");
        QTest::newRow("BILLNUMBER") << "BILLNUMBER"
                                    << "单号" << false;
        QTest::newRow("BillNo of the stock query") << "BillNo"
                                                   << "单据编号" << false;
        QTest::newRow("quoted order's number") << "ADDUCTIONBILLCODE"
                                               << "引用单号" << false;
        QTest::newRow("other name, titled as one") << "DJBH"
                                                   << "单据编号" << false;
        QTest::newRow("settlement line with its button") << "BILLNUMBER"
                                                         << "单据编号" << true;
    }
    void columnsHoldTheirTitlesAndBillNumbers() {
        QFETCH(QString, field);
        QFETCH(QString, title);
        QFETCH(bool, ellipsis);
        const QString longest = QStringLiteral("YHCQK202612150001");
        ClientDataSet ds;
        ds.createDataSet({{"MNumber", FieldType::Float}, {field, FieldType::String, 30}, {"NAME", FieldType::String, 20}});
        ds.append();
        ds.fieldByName(field).setValue(longest);
        ds.post();
        DataSetModel model(&ds);
        DBGrid grid;
        DBGridColumn aux = col("MNumber");
        aux.title = QStringLiteral("辅助数量");
        aux.width = 20;
        DBGridColumn number = col(field);
        number.title = title;
        number.width = 50;
        DBGridColumn name = col("NAME");
        name.title = QStringLiteral("名称");
        name.width = 300;
        grid.addColumn(aux);
        grid.addColumn(number);
        grid.addColumn(name);
        grid.setModel(&model);
        grid.setDataRowHeight(24);
        grid.setColumnEllipsis(field, ellipsis);
        grid.resize(700, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model.index(0, 1));
        const QFontMetrics titles = grid.horizontalHeader()->fontMetrics();
        QVERIFY(grid.columnWidth(0) > titles.horizontalAdvance(aux.title));
        QCOMPARE(grid.columnWidth(2), 300);
        // The cell's text is drawn whole: what its button leaves of the cell holds the number.
        const QModelIndex cell = model.index(0, 1);
        QCOMPARE(grid.ellipsisRect(cell).isEmpty(), !ellipsis);
        const int free = grid.visualRect(cell).width() - grid.ellipsisRect(cell).width();
        QVERIFY2(free > grid.fontMetrics().horizontalAdvance(longest), qPrintable(QStringLiteral("%1 px").arg(free)));
        // A text the width does cut (a name in a narrow column) shows whole as the cell's tool tip;
        // a whole one shows none.
        ds.edit();
        ds.fieldByName("NAME").setValue(QStringLiteral("上海市浦东新区张江高科技园区恒达国际贸易"));
        ds.post();
        grid.setColumnWidthByField("NAME", 60);
        for (const auto& [column, tip] : {std::pair{2, QStringLiteral("上海市浦东新区张江高科技园区恒达国际贸易")}, std::pair{1, QString()}}) {
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
            const QPoint at = grid.visualRect(model.index(0, column)).topLeft() + QPoint(3, 3);
            QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
            QApplication::sendEvent(grid.viewport(), &help);
            if (tip.isEmpty())
                QVERIFY(!QToolTip::isVisible());
            else
                QTRY_COMPARE(QToolTip::text(), tip);
        }
        // The same in frozen columns, whose cells the overlay shows.
        grid.setFrozenColumns(3);
        QTRY_VERIFY(grid.frozenView()->isVisible());
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        const QPoint at = grid.frozenView()->visualRect(model.index(0, 2)).topLeft() + QPoint(3, 3);
        QHelpEvent help(QEvent::ToolTip, at, grid.frozenView()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.frozenView()->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("上海市浦东新区张江高科技园区恒达国际贸易"));
        QToolTip::hideText();
        grid.setModel(nullptr);
    }

    // A layout is kept by field name: set before the data, applied when the columns arrive.
    void columnsByFieldName() {
        DBGrid grid;
        DBGridColumn c = col("C");
        c.width = 77;
        c.title = "数量";
        c.titleHint = "QtyHint";
        grid.addColumn(c);
        grid.addColumn(col("a"));  // field names compare without regard to case
        grid.addColumn(col("D", FooterKind::None, false));
        grid.addColumn(col("NOSUCH"));
        auto* m = makeModel(&grid);
        grid.setModel(m);
        QHeaderView* h = grid.horizontalHeader();
        QCOMPARE(h->logicalIndex(0), 2);
        QCOMPARE(h->logicalIndex(1), 0);
        QVERIFY(grid.isColumnHidden(3));  // listed but hidden
        QVERIFY(grid.isColumnHidden(1));  // not listed
        QCOMPARE(grid.columnWidth(2), 77);
        grid.setColumnPosition("a", 0);
        QCOMPARE(h->logicalIndex(0), 0);
        // The user drags and resizes: the list follows, so it can be stored.
        h->moveSection(1, 0);
        h->resizeSection(0, 55);
        const auto cols = grid.columns();
        QCOMPARE(cols.front().fieldName, QString("C"));
        QCOMPARE(grid.column("A")->width, 55);
        // A model reset keeps the layout.
        m->setHorizontalHeaderLabels({"A", "B", "C", "D"});
        QCOMPARE(h->logicalIndex(0), 2);
        grid.clearColumns();
        for (int i = 0; i < 4; ++i) QVERIFY(!grid.isColumnHidden(i));

        // Title hint as tool tip.
        grid.setColumnTitleHint("B", "HintB");
        grid.resize(500, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QPoint p(h->sectionViewportPosition(1) + 5, h->height() / 2);
        QHelpEvent he(QEvent::ToolTip, p, h->viewport()->mapToGlobal(p));
        QApplication::sendEvent(h->viewport(), &he);
        QTRY_COMPARE(QToolTip::text(), QString("HintB"));
    }

    // The "..." button sits in the current row's cell of an ellipsis column, and only while the cell can
    // be edited: a read-only data set (an audited bill) draws none and a click there emits nothing.
    void ellipsisOnlyWhereEditable() {
        ClientDataSet ds;
        ds.createDataSet({{"NAME", FieldType::String, 20}, {"QTY", FieldType::Float}});
        ds.append();
        ds.fieldByName("NAME").setValue(Variant("A"));
        ds.post();
        DataSetModel model(&ds);
        DBGrid grid;
        grid.setModel(&model);
        DBGridColumn name = col("NAME");
        name.ellipsis = true;
        name.width = 120;
        grid.addColumn(name);
        grid.addColumn(col("QTY"));
        grid.resize(400, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QModelIndex cell = model.index(0, model.columnOfField("NAME"));
        grid.setCurrentIndex(cell);
        int clicks = 0;
        connect(&grid, &DBGrid::ellipsisClicked, this, [&] { ++clicks; });
        const QRect button = grid.ellipsisRect(cell);
        QVERIFY(!button.isEmpty());
        QVERIFY(grid.ellipsisRect(model.index(0, model.columnOfField("QTY"))).isEmpty());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, button.center());
        QCOMPARE(clicks, 1);

        ds.setReadOnly(true);
        QVERIFY(grid.ellipsisRect(cell).isEmpty());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, button.center());
        QCOMPARE(clicks, 1);
        ds.setReadOnly(false);
        QVERIFY(!grid.ellipsisRect(cell).isEmpty());
        grid.setModel(nullptr);
    }

    // A list or report before its first query: the data set has no fields yet, and the header
    // still shows the listed titles at their widths; the data's columns then take the same titles.
    void titlesBeforeTheFirstQuery() {
        ClientDataSet ds;
        DataSetModel model(&ds);
        DBGrid grid;
        grid.setModel(&model);
        DBGridColumn name = col("NAME");
        name.title = "货品名称";
        name.width = 120;
        grid.addColumn(name);
        grid.addColumn(col("QTY"));
        grid.addColumn(col("IDX", FooterKind::None, false));
        const auto titles = grid.pendingTitles();
        QCOMPARE(int(titles.size()), 2);
        QCOMPARE(titles[0], std::make_pair(QString("货品名称"), 120));
        QCOMPARE(titles[1].first, QString("QTY"));
        grid.resize(400, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QHeaderView* h = grid.horizontalHeader();
        QVERIFY(h->height() >= grid.fontMetrics().height());
        // Something is drawn in the first title's box beyond the header's plain face.
        const QImage shot = h->viewport()->grab().toImage();
        QSet<QRgb> colours;
        for (int x = 2; x < 118; ++x)
            for (int y = 2; y < shot.height() - 2; ++y) colours.insert(shot.pixel(x, y));
        QVERIFY(colours.size() > 2);

        ds.createDataSet({{"IDX", FieldType::Integer}, {"NAME", FieldType::String, 20}, {"QTY", FieldType::Float}});
        QVERIFY(grid.pendingTitles().empty());
        QCOMPARE(h->count(), 3);
        QCOMPARE(h->logicalIndex(0), 1);
        QVERIFY(grid.isColumnHidden(0));
        QCOMPARE(grid.columnWidth(1), 120);
        grid.setModel(nullptr);
    }

    // One format per column kind: a quantity as stored, a price with four decimals, an amount with
    // two, in the cells and in the footer; rounding half away from zero on the decimal value.
    void numberFormatsByColumn() {
        QCOMPARE(NumberText(150, -1), QString("150"));
        QCOMPARE(NumberText(0, -1), QString("0"));
        QCOMPARE(NumberText(1650, 2), QString("1650.00"));
        QCOMPARE(NumberText(1.005, 2), QString("1.01"));
        QCOMPARE(NumberText(-0.125, 2), QString("-0.13"));
        QCOMPARE(NumberText(11, 4), QString("11.0000"));

        ClientDataSet ds;
        ds.createDataSet({{"QTY", FieldType::Float}, {"PRICE", FieldType::Float}, {"AMT", FieldType::Float}});
        for (auto [q, p] : {std::pair{100.0, 11.0}, {50.0, 11.0}}) {
            ds.append();
            ds.fieldByName("QTY").setValue(q);
            ds.fieldByName("PRICE").setValue(p);
            ds.fieldByName("AMT").setValue(q * p);
            ds.post();
        }
        DataSetModel model(&ds);
        DBGrid grid;
        grid.setModel(&model);
        grid.addColumn(col("QTY", FooterKind::Sum));
        DBGridColumn price = col("PRICE");
        price.decimals = 4;
        grid.addColumn(price);
        DBGridColumn amount = col("AMT", FooterKind::Sum);
        amount.decimals = 2;
        grid.addColumn(amount);
        QCOMPARE(grid.footerText("QTY"), QString("150"));
        QCOMPARE(grid.footerText("AMT"), QString("1650.00"));
        // The cells as the delegate draws them.
        QStyleOptionViewItem opt;
        opt.initFrom(&grid);
        auto* d = static_cast<QStyledItemDelegate*>(grid.itemDelegate());
        QStyleOptionViewItem o = opt;
        struct Probe : QStyledItemDelegate {
            static QString text(QStyledItemDelegate* d, QStyleOptionViewItem o, const QModelIndex& i) {
                (d->*(&Probe::initStyleOption))(&o, i);
                return o.text;
            }
        };
        QCOMPARE(Probe::text(d, o, model.index(0, 1)), QString("11.0000"));
        QCOMPARE(Probe::text(d, o, model.index(0, 2)), QString("1100.00"));
        QCOMPARE(Probe::text(d, o, model.index(0, 0)), QString("100"));
        grid.setModel(nullptr);
    }

    // Columns without decimals of their own take the form of their field's figure kind, in the cells,
    // the footer and the cell editor: money "1970.00", a price "3.5000" edited with four decimals, a
    // quantity as stored and edited with six; a whole number in a money column still shows its cents.
    void formsByFieldKind() {
        ClientDataSet ds;
        ds.createDataSet({{"SUMMONEY", FieldType::Float}, {"UNITPRICE", FieldType::Float}, {"NUMBER", FieldType::Float}, {"AGIO", FieldType::Float}});
        for (auto [m, p, q] : {std::tuple{1970.0, 3.5, 20.0}, {225.0, 12.077142857, 2.5}}) {
            ds.append();
            ds.fieldByName("SUMMONEY").setValue(m);
            ds.fieldByName("UNITPRICE").setValue(p);
            ds.fieldByName("NUMBER").setValue(q);
            ds.fieldByName("AGIO").setValue(0.875);
            ds.post();
        }
        DataSetModel model(&ds);
        DBGrid grid;
        grid.setModel(&model);
        for (const char* f : {"SUMMONEY", "UNITPRICE", "NUMBER", "AGIO"}) grid.addColumn(col(f, FooterKind::Sum));
        const auto text = [&](int r, int c) { return grid.cellText(model.index(r, c)); };
        QCOMPARE((QStringList{text(0, 0), text(0, 1), text(0, 2), text(1, 0), text(1, 1), text(1, 2), text(1, 3)}),
                 (QStringList{"1970.00", "3.5000", "20", "225.00", "12.0771", "2.5", "0.875"}));
        QCOMPARE((QStringList{grid.footerText("SUMMONEY"), grid.footerText("NUMBER")}), (QStringList{"2195.00", "22.5"}));
        // The editors take the decimals the cells show: 12.3456 typed stays 12.3456.
        QStyleOptionViewItem opt;
        QAbstractItemDelegate* d = grid.itemDelegate();
        const int expected[] = {2, 4, 6, 6};
        for (int c = 0; c < 4; ++c) {
            std::unique_ptr<QWidget> e(d->createEditor(grid.viewport(), opt, model.index(0, c)));
            auto* spin = qobject_cast<QDoubleSpinBox*>(e.get());
            QVERIFY(spin);
            QCOMPARE(spin->decimals(), expected[c]);
        }
        std::unique_ptr<QWidget> e(d->createEditor(grid.viewport(), opt, model.index(0, 1)));
        auto* spin = qobject_cast<QDoubleSpinBox*>(e.get());
        auto* line = spin->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClicks(line, "12.3456");
        d->setModelData(spin, &model, model.index(0, 1));
        QCOMPARE(ds.valueAt(0, 1).toDouble(), 12.3456);
        grid.setModel(nullptr);
    }

    // A figure changes only by typing. With a value typed in a number cell, ↑/↓ and PageUp/PageDown
    // keep it and leave the cell for another row of the same column (on the first or last row they
    // keep it and close the editor), the wheel scrolls the grid and leaves the editor as typed; the
    // editor has no step buttons and does not step; no other cell changes. The same in the leading
    // (frozen) columns, whose editor sits on their overlay.
    void figureChangesOnlyByTyping_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("kept");
        QTest::addColumn<bool>("frozen");  // the cells are in the leading columns
        QTest::addColumn<int>("row");      // the row edited
        QTest::addColumn<int>("key");      // 0: the wheel
        QTest::addColumn<int>("moves");    // where the current row goes: -1 up, +1 down, 0 stays
        const struct {
            const char* name;
            int row, key, moves;
        } gestures[] = {{"up", kMiddleRow, Qt::Key_Up, -1},
                        {"down", kMiddleRow, Qt::Key_Down, +1},
                        {"page up", kMiddleRow, Qt::Key_PageUp, -1},
                        {"page down", kMiddleRow, Qt::Key_PageDown, +1},
                        {"up on the first row", 0, Qt::Key_Up, 0},
                        {"down on the last row", kGridRows - 1, Qt::Key_Down, 0},
                        {"page down on the last row", kGridRows - 1, Qt::Key_PageDown, 0},
                        {"wheel down", kMiddleRow, 0, 0}};
        const struct {
            const char* name;
            QString field, typed;
            double kept;
            bool frozen;
        } cells[] = {{"whole number", "COUNTED", "5", 5, false},
                     {"money", "SUMMONEY", "300.5", 300.5, false},
                     {"money in a frozen column", "SUMMONEY", "300.5", 300.5, true}};
        for (const auto& g : gestures)
            for (const auto& c : cells) QTest::addRow("%s, %s", c.name, g.name) << c.field << c.typed << c.kept << c.frozen << g.row << g.key << g.moves;
    }
    void figureChangesOnlyByTyping() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(double, kept);
        QFETCH(bool, frozen);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, moves);
        ClientDataSet ds;
        ds.createDataSet({{"NAME", FieldType::String, 20}, {"COUNTED", FieldType::Integer}, {"SUMMONEY", FieldType::Float}});
        for (int r = 0; r < kGridRows; ++r) {
            ds.append();
            ds.fieldByName("NAME").setValue(QString("n%1").arg(r));
            ds.fieldByName("COUNTED").setValue(int32_t(100 + r));
            ds.fieldByName("SUMMONEY").setValue(1234.56 + r);
            ds.post();
        }
        DataSetModel model(&ds);
        DBGrid grid;
        QVERIFY(showFigureGrid(grid, &model, frozen));
        const int column = model.columnOfField(field);
        const QModelIndex cell = model.index(row, column);
        grid.setFocus();
        grid.setCurrentIndex(cell);
        static_cast<QAbstractItemView&>(grid).scrollTo(cell, QAbstractItemView::PositionAtCenter);
        grid.edit(cell);
        auto* spin = qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget());
        QVERIFY(spin);
        QCOMPARE(spin->parentWidget() == grid.frozenView()->viewport(), frozen);
        QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
        spin->selectAll();
        QTest::keyClicks(spin, typed);
        const QString shown = spin->text();
        spin->stepUp();  // the context menu's step
        spin->stepBy(-3);
        QCOMPARE(spin->text(), shown);
        const int scrolled = grid.verticalScrollBar()->value();
        if (key != 0) {
            QTest::keyClick(spin, Qt::Key(key));
            QCOMPARE(QApplication::focusWidget(), &grid);  // the editor is gone
            QCOMPARE(grid.currentIndex().column(), column);
            const int now = grid.currentIndex().row();
            QVERIFY2(moves < 0 ? now < row : moves > 0 ? now > row : now == row, qPrintable(QString::number(now)));
        } else {
            // The editor is still open as typed, over a grid that scrolled; Enter then keeps the value.
            turnWheel(spin, -120);
            QCOMPARE(QApplication::focusWidget(), spin);
            QCOMPARE(spin->text(), shown);
            QVERIFY(grid.verticalScrollBar()->value() > scrolled);
            QCOMPARE(grid.currentIndex(), cell);
            QTest::keyClick(spin, Qt::Key_Return);
            QCoreApplication::processEvents();  // the editor commits once the key is through
        }
        QCOMPARE(ds.valueAt(row, ds.fieldIndex(field)).toDouble(), kept);
        for (int r = 0; r < kGridRows; ++r) {
            if (r == row) continue;
            QCOMPARE(ds.valueAt(r, ds.fieldIndex("COUNTED")).toInt(), 100 + r);
            QCOMPARE(ds.valueAt(r, ds.fieldIndex("SUMMONEY")).toDouble(), 1234.56 + r);
        }
        const double sumOfRows = kGridRows * (kGridRows - 1) / 2;
        const double others = field == "COUNTED" ? kGridRows * 100 + sumOfRows - (100 + row) : kGridRows * 1234.56 + sumOfRows - (1234.56 + row);
        QCOMPARE(grid.footerValue(field).toDouble(), others + kept);
        grid.setModel(nullptr);
    }

    // An empty number cell is edited as a figure, as a filled one is: its editor (a figure editor, not a
    // text) opens empty, and left untouched by an arrow the cell stays empty (not 0). A figure typed
    // there is committed by the arrow on the only, first or last row and its editor closes (the total
    // follows); the arrow again moves nothing, and the next figure typed replaces it, never glued to
    // it. For a data set's whole and decimal fields and for a plain model's money column, frozen or not.
    void emptyFigureEditedAsFigure_data() {
        QTest::addColumn<bool>("dataSet");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        const struct {
            const char* name;
            int rows, row, key;
        } places[] = {{"only row, down", 1, 0, Qt::Key_Down},
                      {"only row, up", 1, 0, Qt::Key_Up},
                      {"first row, up", 3, 0, Qt::Key_Up},
                      {"last row, down", 3, 2, Qt::Key_Down},
                      {"last row, page down", 3, 2, Qt::Key_PageDown}};
        const struct {
            const char* name;
            bool dataSet;
            QString field, first, second;
            bool frozen;
        } cells[] = {{"money", true, "SUMMONEY", "33.3", "44.4", false},
                     {"whole number", true, "COUNTED", "33", "44", false},
                     {"money in a frozen column", true, "SUMMONEY", "88.8", "1", true},
                     {"money of a plain model", false, "SUMMONEY", "33.3", "44.4", false}};
        for (const auto& c : cells)
            for (const auto& p : places)
                QTest::addRow("%s, %s", c.name, p.name) << c.dataSet << c.field << c.first << c.second << c.frozen << p.rows << p.row << p.key;
    }
    void emptyFigureEditedAsFigure() {
        QFETCH(bool, dataSet);
        QFETCH(QString, field);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, frozen);
        QFETCH(int, rows);
        QFETCH(int, row);
        QFETCH(int, key);
        ClientDataSet ds;
        ds.createDataSet({{"NAME", FieldType::String, 20}, {"COUNTED", FieldType::Integer}, {"SUMMONEY", FieldType::Float}});
        QStandardItemModel plain(0, 3);
        plain.setHorizontalHeaderLabels({"NAME", "COUNTED", "SUMMONEY"});
        for (int r = 0; r < rows; ++r) {
            ds.append();
            ds.fieldByName("NAME").setValue(QString("n%1").arg(r));
            ds.post();
            plain.appendRow({new QStandardItem(QString("n%1").arg(r)), new QStandardItem, new QStandardItem});
        }
        DataSetModel dsModel(&ds);
        QAbstractItemModel* model = dataSet ? static_cast<QAbstractItemModel*>(&dsModel) : &plain;
        DBGrid grid;
        QVERIFY(showFigureGrid(grid, model, frozen));
        const QModelIndex cell = model->index(row, grid.modelColumnOfField(field));
        const auto value = [&] { return model->data(cell, Qt::EditRole); };
        // Keys go where a user's go: to the widget that has the focus.
        const auto press = [](int k) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k)); };
        const auto typeIn = [](const QString& text) {
            for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        };
        const auto editorOpen = [&] { return QApplication::focusWidget() != &grid; };
        grid.setFocus();
        grid.setCurrentIndex(cell);

        press(Qt::Key_F2);
        auto* spin = qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget());
        QVERIFY(spin);
        QCOMPARE(spin->parentWidget() == grid.frozenView()->viewport(), frozen);
        QVERIFY(spin->text().isEmpty());
        press(key);
        QVERIFY(!editorOpen());
        QCOMPARE(grid.currentIndex(), cell);
        QVERIFY2(value().isNull(), qPrintable(value().toString()));

        typeIn(first);
        QVERIFY(qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget()));
        press(key);
        QVERIFY(!editorOpen());
        QCOMPARE(grid.currentIndex(), cell);
        QCOMPARE(value().toDouble(), first.toDouble());
        QCOMPARE(grid.footerValue(field).toDouble(), first.toDouble());
        press(key);
        QCOMPARE(grid.currentIndex(), cell);
        typeIn(second);
        press(key);
        QVERIFY(!editorOpen());
        QCOMPARE(value().toDouble(), second.toDouble());
        QCOMPARE(grid.footerValue(field).toDouble(), second.toDouble());
        grid.setModel(nullptr);
    }

    void readOnlyAndPickList() {
        DBGrid grid;
        auto* m = makeModel(&grid);
        grid.setModel(m);
        grid.setColumnReadOnly("A", true);
        grid.setColumnPickList("D", {"箱", "个", "件"});
        QStyleOptionViewItem opt;
        QAbstractItemDelegate* d = grid.itemDelegate();
        QCOMPARE(d->createEditor(grid.viewport(), opt, m->index(0, 0)), nullptr);
        QWidget* e = d->createEditor(grid.viewport(), opt, m->index(0, 3));
        auto* combo = qobject_cast<QComboBox*>(e);
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        QVERIFY(!combo->isEditable());
        combo->setCurrentIndex(1);
        d->setModelData(combo, m, m->index(0, 3));
        QCOMPARE(m->index(0, 3).data().toString(), QString("个"));
        delete e;
        QWidget* plain = d->createEditor(grid.viewport(), opt, m->index(0, 1));
        QVERIFY(plain && !qobject_cast<QComboBox*>(plain));
        delete plain;
        grid.setColumnTag("B", 5);
        QCOMPARE(grid.column("B")->tag, 5);
    }

    // A check box changes only where the user may edit: a click on it, Space and a double click tick an
    // editable column of an editable grid, and change nothing in a read-only column (frozen or not) nor
    // in a grid without edit triggers.
    void checkBoxesOnlyWhereEditable_data() {
        QTest::addColumn<int>("grid");
        QTest::addColumn<QString>("gesture");
        for (int g = 0; g < int(std::size(kCheckGrids)); ++g)
            for (const char* gesture : {"click", "space", "double click"})
                QTest::addRow("%s, %s", kCheckGrids[g].name, gesture) << g << QString::fromLatin1(gesture);
    }
    void checkBoxesOnlyWhereEditable() {
        QFETCH(int, grid);
        QFETCH(QString, gesture);
        const auto [name, readOnlyColumn, editTriggers, frozen, ticks] = kCheckGrids[grid];
        ClientDataSet ds;
        ds.createDataSet({{"SEL", FieldType::Boolean}, {"NAME", FieldType::String, 20}});
        for (int r = 0; r < 2; ++r) {
            ds.append();
            ds.fieldByName("SEL").setValue(false);
            ds.fieldByName("NAME").setValue(QString("n%1").arg(r));
            ds.post();
        }
        DataSetModel model(&ds);
        DBGrid g;
        g.addColumn(col("SEL"));
        g.addColumn(col("NAME"));
        g.setModel(&model);
        g.setColumnReadOnly("SEL", readOnlyColumn);
        if (!editTriggers) g.setEditTriggers(QAbstractItemView::NoEditTriggers);
        if (frozen) g.setFrozenColumns(1);
        g.resize(400, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QTableView* view = frozen ? g.frozenView() : &g;
        // The check box of the second row's cell, where the style draws it.
        QStyleOptionViewItem o;
        o.initFrom(view->viewport());
        o.rect = view->visualRect(model.index(1, 0));
        o.features = QStyleOptionViewItem::HasCheckIndicator;
        o.state |= QStyle::State_Enabled;
        const QPoint box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, view).center();
        if (gesture == QLatin1String("click")) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box);
        } else if (gesture == QLatin1String("space")) {
            g.setCurrentIndex(model.index(1, 0));
            QTest::keyClick(&g, Qt::Key_Space);
        } else {
            // On an editable box the double click's own click ticks it; nothing more may change it back
            // or tick a read-only one.
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, box);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, box);
            QMouseEvent dbl(QEvent::MouseButtonDblClick, box, view->viewport()->mapToGlobal(box), Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(view->viewport(), &dbl);
        }
        QCOMPARE(ds.valueAt(1, 0).toBool(), ticks);
        QVERIFY(!ds.valueAt(0, 0).toBool());
    }

    void rowColours() {
        DBGrid grid;
        auto* m = makeModel(&grid);
        grid.setModel(m);
        grid.setCellColorFunction([](const QModelIndex& idx, const QString& field, QColor& bg, QColor&) {
            if (idx.row() == 1 && field == "B") bg = QColor(255, 0, 0);
        });
        grid.resize(500, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.clearSelection();
        grid.setCurrentIndex(QModelIndex());
        const QImage img = grid.viewport()->grab().toImage();
        const QRect red = grid.visualRect(m->index(1, 1));
        const QRect other = grid.visualRect(m->index(2, 1));
        QCOMPARE(img.pixelColor(red.left() + 2, red.top() + 2), QColor(255, 0, 0));
        QVERIFY(img.pixelColor(other.left() + 2, other.top() + 2) != QColor(255, 0, 0));
    }

    void frozenColumnsStayOnHorizontalScroll() {
        DBGrid grid;
        auto* m = makeModel(&grid);
        grid.setModel(m);
        for (int i = 0; i < 4; ++i) grid.setColumnWidth(i, 200);
        grid.setColumnVisible("A", false);  // frozen counts visible columns
        grid.setFrozenColumns(1);
        grid.setColumnFooter("C", FooterKind::Sum);
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTableView* fv = grid.frozenView();
        QVERIFY(fv->isVisible());
        QVERIFY(fv->isColumnHidden(0) && !fv->isColumnHidden(1) && fv->isColumnHidden(2));
        QCOMPARE(fv->width(), 200);
        const QRect before = fv->geometry();
        const int frozenX = fv->visualRect(m->index(0, 1)).x();
        QVERIFY(grid.horizontalScrollBar()->maximum() > 0);
        grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
        QCOMPARE(fv->geometry(), before);
        QCOMPARE(fv->visualRect(m->index(0, 1)).x(), frozenX);
        QVERIFY(grid.horizontalHeader()->sectionViewportPosition(1) < 0);  // the main view scrolled
        // Rows scroll together; selection is shared.
        grid.setCurrentIndex(m->index(2, 1));
        QVERIFY(fv->selectionModel()->isSelected(m->index(2, 1)));
        // Setting fewer columns removes the overlay.
        grid.setFrozenColumns(0);
        QVERIFY(!fv->isVisible());
    }

    // The highlight, the marked row number, the data set's cursor and the cell that takes a typed key
    // are one cell (one row in a grid of row selection) after every key and click that moves the
    // cursor: Ctrl with the keys too (Ctrl+End, Ctrl+Home, Ctrl+arrows), Ctrl with a click on the
    // current cell, lines deleted under it and a click below the lines, with and without frozen columns.
    void oneCursor_data() {
        QTest::addColumn<bool>("rowSelect");
        QTest::addColumn<int>("frozen");
        QTest::newRow("cells") << false << 0;
        QTest::newRow("cells, two frozen") << false << 2;
        QTest::newRow("rows") << true << 0;
    }
    void oneCursor() {
        QFETCH(bool, rowSelect);
        QFETCH(int, frozen);
        constexpr int kRows = 40;
        ClientDataSet ds;
        ds.createDataSet({{"CODE", FieldType::String, 20}, {"NAME", FieldType::String, 20}, {"QTY", FieldType::Float}, {"NOTE", FieldType::String, 20}});
        for (int r = 0; r < kRows; ++r) {
            ds.append();
            ds.fieldByName("CODE").setValue(QString("c%1").arg(r));
            ds.fieldByName("NAME").setValue(QString("n%1").arg(r));
            ds.fieldByName("QTY").setValue(double(r));
            ds.fieldByName("NOTE").setValue(QString("t%1").arg(r));
            ds.post();
        }
        DataSetModel model(&ds);
        DBGrid grid;
        grid.setModel(&model);
        if (rowSelect) grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        grid.setFrozenColumns(frozen);
        grid.resize(300, 300);  // the last column lies beyond the right edge
        grid.show();
        QApplication::setActiveWindow(&grid);
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
        grid.setCurrentIndex(model.index(0, 2));
        const int last = kRows - 1, lastColumn = 3;
        // Where each step goes (-1: anywhere); a click where the key is 0.
        const struct {
            const char* name;
            int key;
            Qt::KeyboardModifiers modifiers;
            int row, column;
        } steps[] = {{"↓", Qt::Key_Down, {}, 1, 2},
                     {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, last, lastColumn},
                     {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0, 0},
                     {"Ctrl+↓", Qt::Key_Down, Qt::ControlModifier, 1, 0},
                     {"Ctrl+→", Qt::Key_Right, Qt::ControlModifier, 1, 1},
                     {"End", Qt::Key_End, {}, 1, lastColumn},
                     {"Ctrl+←", Qt::Key_Left, Qt::ControlModifier, 1, 2},
                     {"Home", Qt::Key_Home, {}, 1, 0},
                     {"PageDown", Qt::Key_PageDown, {}, -1, 0},
                     {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier, -1, 0},
                     {"Ctrl+Home again", Qt::Key_Home, Qt::ControlModifier, 0, 0},
                     {"Tab", Qt::Key_Tab, {}, 0, 1},
                     {"Ctrl+↑ on the first line", Qt::Key_Up, Qt::ControlModifier, 0, 1},
                     {"a click", 0, {}, 3, 2},
                     {"Ctrl and a click on the current cell", 0, Qt::ControlModifier, 3, 2},
                     {"Ctrl+End again", Qt::Key_End, Qt::ControlModifier, last, lastColumn}};
        for (const auto& step : steps) {
            if (step.key) {
                QTest::keyClick(&grid, Qt::Key(step.key), step.modifiers);
            } else {
                const QModelIndex at = model.index(step.row, step.column);
                const bool overlay = grid.isFrozenColumn(at.column());
                QTableView* view = overlay ? grid.frozenView() : static_cast<QTableView*>(&grid);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, step.modifiers, view->visualRect(at).center());
            }
            const QString name = QString::fromUtf8(step.name);
            const QModelIndex current = grid.currentIndex();
            QVERIFY2(step.row < 0 || current.row() == step.row, qPrintable(name + ": " + test::cellName(current)));
            QVERIFY2(current.column() == step.column, qPrintable(name + ": " + test::cellName(current)));
            const QString split = test::cursorSplit(&grid);
            QVERIFY2(split.isEmpty(), qPrintable(name + ": " + split));
            QCOMPARE(test::typedCell(&grid, '7'), current);
            QVERIFY2(test::cursorSplit(&grid).isEmpty(), qPrintable(name + ", after typing: " + test::cursorSplit(&grid)));
        }
        QCOMPARE(ds.valueAt(last, ds.fieldIndex("NOTE")).toString(), QString("t%1").arg(last));  // nothing typed was kept

        // Lines deleted under the cursor (on the last line), then a click below the lines left: the
        // cursor stays one cell, where it was.
        while (ds.recordCount() > 3) {
            ds.last();
            ds.deleteRecord();
        }
        QVERIFY2(test::cursorSplit(&grid).isEmpty(), qPrintable("after the deletes: " + test::cursorSplit(&grid)));
        const QModelIndex kept = grid.currentIndex();
        QVERIFY(kept.isValid());
        const int below = grid.rowViewportPosition(2) + 3 * grid.rowHeight(2);
        QVERIFY(below < grid.viewport()->height());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(grid.columnViewportPosition(lastColumn) + 5, below));
        QCOMPARE(grid.currentIndex(), kept);
        QVERIFY2(test::cursorSplit(&grid).isEmpty(), qPrintable("after a click below the lines: " + test::cursorSplit(&grid)));
        grid.setModel(nullptr);
    }
};

QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"
