#pragma once
// For the tests of the goods bill windows on a live server (they link toolkit_clienttestsupport): the
// test class that runs the demo client with open books for the whole file, master-data rows of
// the fixtures, the goods picker's answer, the header's pickers, a typed line cell, a figure read back
// from the account set and the texts of the boxes shown.

#include "DBGrid.h"
#include "DataSetModel.h"
#include "GoodsBillForm.h"
#include "GridCursor.h"
#include "LiveClientTest.h"
#include "ModalSteps.h"
#include "Openers.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <optional>
#include <vector>

namespace belq::test {

// A test class of bill windows with one live server and the demo client for the whole file, the books
// open since 2000-01-01: the file's own rows in bills(); the boxes shown cleared before each function
// and the pickers' answers forgotten after the last.
class LiveBillTest : public LiveClientTest {
    Q_OBJECT
protected:
    virtual void bills() {}

private:
    void fixture() override {
        AppClient->BooksOpened = true;
        AppClient->OpenDate = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        bills();
    }
    void teardown() override { sharedOpeners() = SharedOpeners{}; }

private slots:
    void init() { msgbox::script::clearShown(); }
};

// The texts of the boxes shown since the script's last clear.
inline QStringList shownTexts() {
    QStringList out;
    for (const msgbox::ShownBox& b : msgbox::script::shown()) out << b.text;
    return out;
}

// ---- master-data rows of a fixture (each answers whether the server stored it)

inline bool insertPartner(int idx, const QString& name) {
    return ExecFixtureSQL(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (IDX, UnitCode, UnitName, STOPUSE) VALUES (%1, 'K%1', N'%2', 0)").arg(idx).arg(name));
}
inline bool insertWarehouse(int idx, const QString& name) {
    return ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_STM (IDX, STMCOD, STMNAM) VALUES (%1, 'C%1', N'%2')").arg(idx).arg(name));
}
// A goods item in pieces (个), code G<idx>, costed by `costMethod` (10002 moving average, 10003 batch).
inline bool insertGoods(int idx, const QString& name, int costMethod = 10002) {
    return ExecFixtureSQL(QStringLiteral("INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, STOPUSE, COSTCHECKIDX, GoodUnit, "
                                         "UnitRate, isMUnit) VALUES (%1, 'G%1', N'%2', 0, %3, N'个', 1, 0)")
                              .arg(idx)
                              .arg(name)
                              .arg(costMethod));
}
// The stock row of a goods item in a warehouse.
inline bool insertStock(int idx, int goods, int warehouse, double cost, double quantity) {
    return ExecFixtureSQL(QStringLiteral("INSERT INTO BEIM_STOINFOR (IDX, GOODSIDX, STMIDX, STOUP, STODOWN, USEDNUM, FACTNUM, "
                                         "COSTPRICE, STORAGENUMBER) VALUES (%1, %2, %3, 0, 0, 0, 0, %4, %5)")
                              .arg(idx)
                              .arg(goods)
                              .arg(warehouse)
                              .arg(cost)
                              .arg(quantity));
}
// The quantity of a goods item in a warehouse as the stock rows hold it (0 without a row).
inline double stockIn(int goods, int warehouse) {
    return scalar(QStringLiteral("SELECT coalesce(sum(STORAGENUMBER), 0) FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goods).arg(warehouse));
}

// ---- the goods picker's answer

struct PickedGoods {
    int goods = 0;
    QString name{};  // empty: 货<goods>
    int costMethod = 10002;
    double price = 0;                 // UNITPRICE
    std::optional<double> cost{};     // COSTPRICE, for the warehouse bills
    std::optional<double> inStock{};  // NUMBER, the stock in the bill's warehouse
};

// The rows as the goods picker hands them back (code G<goods>, unit 个, rate 1, no discount). The cost
// and stock columns are there when the first row has them.
inline DataPacket pickedGoods(const QList<PickedGoods>& rows) {
    DataPacket p;
    const bool warehouse = !rows.isEmpty() && rows.front().cost.has_value();
    p.fields = {{QStringLiteral("GOODSIDX"), FieldType::Integer, 0},    {QStringLiteral("GOODCODE"), FieldType::String, 30},
                {QStringLiteral("GOODNAME"), FieldType::String, 50},    {QStringLiteral("GOODUNIT"), FieldType::String, 10},
                {QStringLiteral("COSTCHCKIDX"), FieldType::Integer, 0}, {QStringLiteral("UnitRate"), FieldType::Float, 0}};
    if (warehouse) p.fields.push_back({QStringLiteral("COSTPRICE"), FieldType::Float, 0});
    p.fields.push_back({QStringLiteral("UNITPRICE"), FieldType::Float, 0});
    if (warehouse) p.fields.push_back({QStringLiteral("NUMBER"), FieldType::Float, 0});
    p.fields.push_back({QStringLiteral("AGIO"), FieldType::Float, 0});
    for (const PickedGoods& g : rows) {
        VariantList row{Variant(int32_t(g.goods)),
                        Variant(QStringLiteral("G%1").arg(g.goods)),
                        Variant(g.name.isEmpty() ? QStringLiteral("货%1").arg(g.goods) : g.name),
                        Variant(QStringLiteral("个")),
                        Variant(int32_t(g.costMethod)),
                        Variant(1.0)};
        if (warehouse) row.push_back(Variant(g.cost.value_or(0)));
        row.push_back(Variant(g.price));
        if (warehouse) row.push_back(Variant(g.inStock.value_or(0)));
        row.push_back(Variant(1.0));
        p.rows.push_back(row);
    }
    return p;
}

// Fills a bill's header as a user does: the partner and warehouse pickers answer the rows given, their
// buttons are clicked (the warehouse's where the bill has one), then department 1 and operator 2.
inline void pickBillHeader(goodsbill::TGoodsBillForm* w, int partner, const QString& partnerName, int warehouse, const QString& warehouseName) {
    sharedOpeners().selectTradeUnit = [=](int& idx, QString& name) {
        idx = partner;
        name = partnerName;
        return true;
    };
    sharedOpeners().selectWarehouse = [=](int& idx, QString& name) {
        idx = warehouse;
        name = warehouseName;
        return true;
    };
    w->findChild<QToolButton*>(QStringLiteral("btnProvideName"))->click();
    if (auto* b = w->findChild<QToolButton*>(QStringLiteral("btnSTMNAME"))) b->click();
    w->SetHeaderValue(QStringLiteral("DepartID"), Variant(int32_t(1)));
    w->SetHeaderValue(QStringLiteral("OperID"), Variant(int32_t(2)));
}

// Types `value` into a cell of a lines grid's model as a user does; false when the column is not
// shown or the model refuses it.
inline bool typeCell(QAbstractItemModel* model, int row, const QString& field, const QVariant& value) {
    auto* m = static_cast<DataSetModel*>(model);
    const int col = m->columnOfField(field);
    return col >= 0 && m->setData(m->index(row, col), value, Qt::EditRole);
}

// Types `text` into the cell of line `row` through the grid's own cell editor, key by key as a user
// does (the editor takes what it accepts of it), and commits it; false when the cell has no editor.
inline bool typeIntoCell(DBGrid* grid, int row, const QString& field, const QString& text) {
    auto* m = static_cast<DataSetModel*>(grid->model());
    const int col = m->columnOfField(field);
    if (col < 0) return false;
    const QModelIndex index = m->index(row, col);
    QAbstractItemDelegate* d = grid->itemDelegateForIndex(index);
    QStyleOptionViewItem option;
    QWidget* editor = d->createEditor(grid->viewport(), option, index);
    if (!editor) return false;
    d->setEditorData(editor, index);
    QLineEdit* line = editor->findChild<QLineEdit*>();
    if (auto* own = qobject_cast<QLineEdit*>(editor)) line = own;
    if (!line) {
        delete editor;
        return false;
    }
    line->selectAll();
    QTest::keyClicks(line, text);
    d->setModelData(editor, m, index);
    delete editor;
    return true;
}

// Runs `pick` (a bill's picking, with the real goods picker set in sharedOpeners().findGoods) and, in
// the picker, as a user does: the code `code` typed and 查询 clicked, the first `count` goods listed
// ticked (a click on the goods, Space), 确定选择 clicked. Answers the goods ticked.
inline int pickThroughThePicker(const std::function<void()>& pick, const QString& code, int count) {
    int ticked = 0;
    onModal([&](QWidget* dialog) {
        const auto done = qScopeGuard([dialog] {
            if (dialog->isVisible()) dialog->close();
        });
        QLineEdit* search = dialog->findChildren<QLineEdit*>().value(0);
        auto* grid = dialog->findChild<DBGrid*>();
        QPushButton *query = nullptr, *ok = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("查询")) query = b;
            if (b->text() == QStringLiteral("确定选择")) ok = b;
        }
        if (!search || !grid || !query || !ok) return;
        QApplication::setActiveWindow(dialog);
        search->setText(code);
        QTest::mouseClick(query, Qt::LeftButton);
        auto* m = static_cast<DataSetModel*>(grid->model());
        const int tick = m->columnOfField(QStringLiteral("SEL")), name = m->columnOfField(QStringLiteral("GOODNAME"));
        grid->setFocus();
        for (int r = 0; r < count && r < m->rowCount(); ++r) {
            // A click on the goods, then Space ticks it.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m->index(r, name)).center());
            QTest::keyClick(grid, Qt::Key_Space);
            if (m->data(m->index(r, tick), Qt::CheckStateRole).toInt() == Qt::Checked) ++ticked;
        }
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    pick();
    return ticked;
}

// The lines grid of a bill with three lines or more goes where the keys and the mouse say, once each
// move has settled (the line left is tidied up after it): ↓ from the first line one line at a time to
// the last, ↑ one line up, PageUp and Ctrl+Home to the first line, Ctrl+End to the last, a click on the
// first line's quantity cell there (the arrows and PageUp keep the column). The lines data set's cursor
// goes along, and the highlight, the marked row number and the cell a typed key opens are that cell.
inline void cursorGoesWhereSaid(goodsbill::TGoodsBillForm* w) {
    DBGrid* g = w->GrdDetail;
    auto* m = static_cast<DataSetModel*>(g->model());
    const int rows = m->rowCount(), col = m->columnOfField(QStringLiteral("numbill"));
    QVERIFY2(rows >= 3, qPrintable(QString::number(rows)));
    QVERIFY(col >= 0 && !g->isColumnHidden(col));
    QApplication::setActiveWindow(w->window());
    g->setFocus();
    g->setCurrentIndex(m->index(0, col));
    // The line each move gets to (-1: the last line); a click where the key is 0.
    struct Move {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int line;
    };
    std::vector<Move> moves;
    for (int r = 1; r < rows; ++r) moves.push_back({"↓", Qt::Key_Down, {}, r});
    const Move more[] = {{"↑", Qt::Key_Up, {}, rows - 2},
                         {"↑ again", Qt::Key_Up, {}, rows - 3},
                         {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, -1},
                         {"PageUp", Qt::Key_PageUp, {}, 0},
                         {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, -1},
                         {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0},
                         {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, -1},
                         {"a click on the first line", 0, {}, 0}};
    moves.insert(moves.end(), std::begin(more), std::end(more));
    for (const Move& move : moves) {
        // The arrows and PageUp keep the column, a click takes the clicked one; Home and End go to the
        // first and last column.
        const bool homeOrEnd = move.key == Qt::Key_Home || move.key == Qt::Key_End;
        const int column = move.key ? g->currentIndex().column() : col;
        if (move.key)
            QTest::keyClick(g, Qt::Key(move.key), move.modifiers);
        else
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(m->index(move.line, col)).center());
        QCoreApplication::processEvents();  // what a move queues runs before the next one
        const int line = move.line < 0 ? rows - 1 : move.line;
        QVERIFY2(g->currentIndex().row() == line && w->CdsDetail.recNo() == line + 1, qPrintable(QStringLiteral("%1: line %2 (data set %3), not %4")
                                                                                                     .arg(QString::fromUtf8(move.name))
                                                                                                     .arg(g->currentIndex().row() + 1)
                                                                                                     .arg(w->CdsDetail.recNo())
                                                                                                     .arg(line + 1)));
        if (!homeOrEnd) QCOMPARE(g->currentIndex().column(), column);
        const QString split = cursorSplit(g);
        QVERIFY2(split.isEmpty(), qPrintable(QString::fromUtf8(move.name) + QStringLiteral(": ") + split));
        // A key typed there opens the current cell (or nothing, where the cell takes no typing).
        const QModelIndex current = g->currentIndex(), typed = typedCell(g, '7');
        QVERIFY2(!typed.isValid() || typed == current,
                 qPrintable(QStringLiteral("%1: typed into %2, current %3").arg(QString::fromUtf8(move.name), cellName(typed), cellName(current))));
    }
    QVERIFY(!w->GridEditing());
}

// A new bill filled with three goods through the real goods picker (which the caller sets in
// sharedOpeners().findGoods), its cursor walked as cursorGoesWhereSaid walks it, then `beforeSave`
// (what the bill still needs), the save, and the same walk on the stored bill.
inline void cursorGoesWhereSaidOnPickedLines(goodsbill::TGoodsBillForm* w, const std::function<void()>& beforeSave = {}) {
    QCOMPARE(pickThroughThePicker([w] { w->AddPickedGoods(); }, QStringLiteral("SP000"), 3), 3);
    QCOMPARE(w->CdsDetail.recordCount(), 3);
    cursorGoesWhereSaid(w);
    if (QTest::currentTestFailed()) return;
    if (beforeSave) beforeSave();
    QVERIFY2(w->SaveBill(), qPrintable(shownTexts().join(QLatin1Char('|'))));
    QVERIFY(w->CurrentBillIdx() > 0);
    QCOMPARE(w->CdsDetail.recordCount(), 3);
    cursorGoesWhereSaid(w);
}

}  // namespace belq::test
