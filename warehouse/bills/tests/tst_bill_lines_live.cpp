// Every goods bill window against a real AppServer, as the mouse and the keys use it: a left click below
// the lines appends one line, whichever column it hits (the frozen goods columns included), and the new
// line's current cell is in the column clicked; the
// disassembly appends only its first line, the assembly none. A line the user leaves without goods
// goes. A new bill offers none of the state actions (删除, 作废, 反作废, 审核, 红冲). Enter follows the
// line, a goods code typed into a line finds the goods, and 新增单据, the moves and closing drop no typed
// line unasked, nor on Esc or the ×.
#include "AppClient.h"
#include "BillFixtures.h"
#include "DBGrid.h"
#include "GoodsBillForm.h"
#include "ModalSteps.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "Screenshots.h"
#include "SharedRoutines.h"
#include "TradingRegister.h"
#include "WarehouseRegister.h"
#include "bills/WarehouseBillsRegister.h"
#include "goods/FindGoods.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace belq;
using goodsbill::TGoodsBillForm;

namespace {

using belq::test::shot;

int lines(TGoodsBillForm* w) { return w->CdsDetail.active() ? w->CdsDetail.recordCount() : 0; }

// Gives the last line a goods item, as a pick would.
void giveGoods(TGoodsBillForm* w, int goods) {
    w->CdsDetail.last();
    w->CdsDetail.edit();
    w->CdsDetail.fieldByName(QStringLiteral("GoodID")).setValue(Variant(int32_t(goods)));
    w->CdsDetail.post();
}

// A left click in the lines grid, below the last line, in the column of `field` (through the frozen
// columns' overlay where the column is frozen): two lines' height below it, so that the button is let
// go below the line the press appends too.
void clickBelow(TGoodsBillForm* w, const QString& field) {
    DBGrid* g = w->GrdDetail;
    const int mc = g->modelColumnOfField(field);
    const int n = g->model()->rowCount();
    const int y = (n > 0 ? g->rowViewportPosition(n - 1) + g->rowHeight(n - 1) : 0) + 2 * g->verticalHeader()->defaultSectionSize() + 8;
    const bool frozen = g->isFrozenColumn(mc) && g->frozenView()->isVisible();
    QTableView* view = frozen ? g->frozenView() : g;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(view->columnViewportPosition(mc) + 5, y));
}

// Two lines of goods (one piece at 1 each), as picks leave them, the cursor on neither.
void twoGoodsLines(TGoodsBillForm* w, int goods) {
    w->CdsDetail.checkBrowseMode();
    w->RemoveBlankLines();
    for (int n = 1; n <= 2; ++n) {
        w->CdsDetail.append();
        for (const auto& [field, value] :
             {std::pair{"SNO", Variant(int32_t(n))}, std::pair{"IDX", Variant(int32_t(-n))}, std::pair{"GoodID", Variant(int32_t(goods))},
              std::pair{"unitrate", Variant(1.0)}, std::pair{"numbill", Variant(1.0)}, std::pair{"UNITPRICEBILL", Variant(1.0)},
              std::pair{"beunitpricebill", Variant(1.0)}, std::pair{"AGIO", Variant(1.0)}})
            if (w->CdsDetail.fieldIndex(QString::fromLatin1(field)) >= 0) w->CdsDetail.fieldByName(QString::fromLatin1(field)).setValue(value);
        w->CdsDetail.post();
    }
}

// The cell the grid's cursor is on: "LINE n FIELD" (upper case: the tables spell their fields as they will).
QString cursorAt(TGoodsBillForm* w) {
    const QModelIndex i = w->GrdDetail->currentIndex();
    if (!i.isValid()) return QStringLiteral("none");
    return QStringLiteral("line %1 %2").arg(i.row() + 1).arg(w->GrdDetail->fieldNameOfModelColumn(i.column())).toUpper();
}

}  // namespace

class TestBillLines : public test::LiveBillTest {
    Q_OBJECT

    void bills() override {
        QVERIFY(test::insertGoods(931, QStringLiteral("货品931")));
        QVERIFY(test::insertPartner(932, QStringLiteral("往来932")));
        QVERIFY(test::insertWarehouse(933, QStringLiteral("仓933")));
        trading::Register();
        warehouse::Register();
        warehouse::registerWarehouseBills();
    }

private slots:
    void oneClickOneLine() {
        enum Kind { BelowLines, FirstOnly, None };
        const struct {
            int type;
            Kind kind;
        } cases[] = {{14, BelowLines}, {2, BelowLines},  {1, BelowLines},  {15, BelowLines}, {10, BelowLines}, {16, BelowLines},
                     {5, BelowLines},  {6, BelowLines},  {7, BelowLines},  {8, BelowLines},  {9, BelowLines},  {11, BelowLines},
                     {12, BelowLines}, {13, BelowLines}, {209, FirstOnly}, {208, None}};
        for (const auto& c : cases) {
            const QString bill = QString::number(c.type);
            const auto open = sharedOpeners().bills.find(BillOpenerName(c.type));
            QVERIFY2(open != sharedOpeners().bills.end(), qPrintable(bill));
            std::unique_ptr<TGoodsBillForm> w(qobject_cast<TGoodsBillForm*>(open->second(false, -1, 0)));
            QVERIFY2(w, qPrintable(bill));
            w->resize(1100, 700);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            for (QAction* a : {w->acts.ActDelete, w->acts.actCancleData, w->acts.actUnCancleData, w->acts.actAuditData, w->acts.actUnAuditData})
                QVERIFY2(!a->isEnabled(), qPrintable(bill + QLatin1Char(' ') + a->text()));
            w->CdsDetail.checkBrowseMode();
            w->RemoveBlankLines();
            QCOMPARE(lines(w.get()), 0);

            // The goods columns (frozen or not), the quantity and the note, each clicked below a line
            // that has goods.
            QStringList fields;
            for (const char* f : {"GoodCode", "GoodName", "numbill", "NUM", "REMARK"})
                if (const auto col = w->GrdDetail->column(QString::fromLatin1(f)); col && col->visible) fields << QString::fromLatin1(f);
            QVERIFY2(fields.size() >= 3, qPrintable(bill + fields.join(QLatin1Char(','))));
            int expected = 0;
            for (const QString& f : fields) {
                clickBelow(w.get(), f);
                const bool appends = c.kind == BelowLines || (c.kind == FirstOnly && expected == 0);
                if (appends) ++expected;
                QCOMPARE(QStringLiteral("%1 %2 %3").arg(bill, f).arg(lines(w.get())), QStringLiteral("%1 %2 %3").arg(bill, f).arg(expected));
                if (appends) {
                    // The new line is edited from the column clicked, and the grid shows it there.
                    DBGrid* g = w->GrdDetail;
                    QCOMPARE(QStringLiteral("%1 %2: %3").arg(bill, f, test::cellName(g->currentIndex())),
                             QStringLiteral("%1 %2: %3").arg(bill, f, test::cellName(g->model()->index(expected - 1, g->modelColumnOfField(f)))));
                    QVERIFY2(test::cursorSplit(g).isEmpty(), qPrintable(bill + QLatin1Char(' ') + f + QStringLiteral(": ") + test::cursorSplit(g)));
                }
                if (expected > 0) giveGoods(w.get(), 931);
            }
            if (c.type == 14 || c.type == 208 || c.type == 209) shot(QStringLiteral("lines-%1").arg(c.type));
            if (c.kind != BelowLines) continue;

            // A click below the lines gives a blank line; the user goes back to the first line, and the
            // blank one goes.
            clickBelow(w.get(), fields.front());
            QCOMPARE(lines(w.get()), expected + 1);
            DBGrid* g = w->GrdDetail;
            const int mc = g->modelColumnOfField(fields.back());
            QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->visualRect(g->model()->index(0, mc)).center());
            QCoreApplication::processEvents();
            QCOMPARE(QStringLiteral("%1 %2").arg(bill).arg(lines(w.get())), QStringLiteral("%1 %2").arg(bill).arg(expected));
        }
        QVERIFY(test::shownTexts().isEmpty());
    }
    // Enter on a line with goods goes where each bill's rules say, so that the figure the clerk types
    // next lands in the cell meant for it: from the quantity (a figure typed in it, then Enter) to the
    // line's price where the bill has one, from the price to the next line's quantity, and from the
    // last line's price to a new line at its goods name; in the count and the revaluation, whose lines
    // have neither, Enter acts as Tab.
    void enterFollowsTheLine_data() {
        QTest::addColumn<int>("billType");
        QTest::addColumn<QString>("quantity");  // the quantity cell, and the cell Enter goes to from it
        QTest::addColumn<QString>("fromQuantity");
        QTest::addColumn<QString>("price");  // the price cell, and the cell Enter goes to from it
        QTest::addColumn<QString>("fromPrice");
        const auto priced = [](const char* bill, int type, const char* price) {
            QTest::newRow(bill) << type << QStringLiteral("numbill") << QStringLiteral("line 1 %1").arg(QLatin1String(price)) << QString::fromLatin1(price)
                                << QStringLiteral("line 2 numbill");
        };
        priced("销售开单", 14, "beunitpricebill");
        priced("采购开单", 2, "beunitpricebill");
        priced("采购订单", 1, "beunitpricebill");
        priced("销售订单", 15, "beunitpricebill");
        priced("采购退货", 10, "beunitpricebill");
        priced("销售退货", 16, "beunitpricebill");
        priced("领料单", 5, "UNITPRICEBILL");
        priced("退料单", 6, "UNITPRICEBILL");
        priced("其它收货", 7, "beunitpricebill");
        priced("其它发货", 8, "beunitpricebill");
        priced("库存调拨", 12, "UNITPRICEBILL");
        priced("产品进仓", 9, "beunitpricebill");
        QTest::newRow("库存调价") << 11 << QStringLiteral("NUMBER") << QStringLiteral("line 1 BEADJUSTPRICE") << QStringLiteral("AFADJUSTPRICE")
                                  << QStringLiteral("line 1 ChangePrice");
        QTest::newRow("库存盘点") << 13 << QStringLiteral("ACTUALNUMBER") << QStringLiteral("line 1 MOREORLESSNUMBER") << QStringLiteral("UNITPRICE")
                                  << QStringLiteral("line 1 SUMMONEY");
    }
    void enterFollowsTheLine() {
        QFETCH(int, billType);
        QFETCH(QString, quantity);
        QFETCH(QString, fromQuantity);
        QFETCH(QString, price);
        QFETCH(QString, fromPrice);
        std::unique_ptr<TGoodsBillForm> w(qobject_cast<TGoodsBillForm*>(sharedOpeners().bills.at(BillOpenerName(billType))(false, -1, 0)));
        QVERIFY(w);
        w->resize(1100, 700);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        twoGoodsLines(w.get(), 931);
        DBGrid* g = w->GrdDetail;
        auto* m = g->model();
        const auto cell = [&](int row, const QString& field) {
            const int mc = g->modelColumnOfField(field);
            const auto c = g->column(field);
            return (mc >= 0 && c && c->visible && !g->isColumnHidden(mc)) ? m->index(row, mc) : QModelIndex();
        };
        // The cells the clerk works in are shown.
        QVERIFY2(cell(0, quantity).isValid(), qPrintable(quantity));
        QVERIFY2(cell(0, price).isValid(), qPrintable(price));
        g->setFocus();

        // A figure typed into the quantity (where it takes one), then Enter.
        g->setCurrentIndex(cell(0, quantity));
        QTest::keyClick(g, '3');
        if (w->GridEditing())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else
            QTest::keyClick(g, Qt::Key_Return);
        QTRY_VERIFY(!w->GridEditing());
        QTRY_COMPARE(cursorAt(w.get()), fromQuantity.toUpper());
        QVERIFY2(test::cursorSplit(g).isEmpty(), qPrintable(test::cursorSplit(g)));

        // Enter in the price of the first line, then of the last.
        g->setCurrentIndex(cell(0, price));
        QTest::keyClick(g, Qt::Key_Return);
        QTRY_COMPARE(cursorAt(w.get()), fromPrice.toUpper());
        if (!fromPrice.endsWith(QLatin1String("numbill"))) return;
        g->setCurrentIndex(cell(1, price));
        QTest::keyClick(g, Qt::Key_Return);
        QTRY_COMPARE(cursorAt(w.get()), QStringLiteral("LINE 3 GOODNAME"));
        QCOMPARE(lines(w.get()), 3);
        QVERIFY2(test::shownTexts().isEmpty(), qPrintable(test::shownTexts().join(QLatin1Char('|'))));
    }

    // A line typed and not saved (goods picked, then 5 typed into its quantity, or into the revaluation's
    // new price) is not dropped unasked: 新增单据 asks each bill's question first. The orders, the
    // purchase return and the purchase bill ask the leave question, whose No keeps the bill as typed and
    // whose Yes starts the empty new bill; the sales bill, the sales return and the warehouse bills ask
    // whether to save, whose Yes keeps the bill on screen as typed and stores nothing, though its header
    // would pass a save (the user saves it himself), and whose No starts the empty new bill. 单据查找 asks
    // the leave question before the bill found replaces the typed one.
    void newBillAsksBeforeDroppingTypedLines() {
        sharedOpeners().selectTradeUnit = [](int& idx, QString& name) {
            idx = 932;
            name = QStringLiteral("往来932");
            return true;
        };
        sharedOpeners().selectWarehouse = [](int& idx, QString& name) {
            idx = 933;
            name = QStringLiteral("仓933");
            return true;
        };
        const QString leave = QStringLiteral("是否确定退出单据？"), save = QStringLiteral("数据没有保存, 保存数据？");
        const struct {
            const char* caption;
            int type;
            const char* typed;  // the cell 5 is typed into
            bool leaveQuestion;
        } cases[] = {{"采购订单", 1, "numbill", true},         {"销售订单", 15, "numbill", true},      {"采购退货", 10, "numbill", true},
                     {"采购开单", 2, "numbill", true},         {"销售退货", 16, "numbill", false},     {"销售开单", 14, "numbill", false},
                     {"领料单", 5, "numbill", false},          {"退料单", 6, "numbill", false},        {"其它收货", 7, "numbill", false},
                     {"其它发货", 8, "numbill", false},        {"产品进仓", 9, "numbill", false},      {"库存调拨", 12, "numbill", false},
                     {"库存调价", 11, "AFADJUSTPRICE", false}, {"库存盘点", 13, "ACTUALNUMBER", false}};
        for (const auto& c : cases) {
            const QString what = QString::fromUtf8(c.caption);
            std::unique_ptr<TGoodsBillForm> bill(qobject_cast<TGoodsBillForm*>(sharedOpeners().bills.at(BillOpenerName(c.type))(false, -1, 0)));
            QVERIFY2(bill, qPrintable(what));
            bill->show();
            QVERIFY(QTest::qWaitForWindowExposed(bill.get()));
            // A header a save would take (what Yes must not do): the partner and the warehouse picked.
            for (const QString& field : {QStringLiteral("ProvideName"), bill->kind().warehouseNameField})
                if (auto* b = bill->findChild<QToolButton*>(QStringLiteral("btn") + field)) b->click();
            for (const auto& [field, value] : {std::pair{"DepartID", 1}, std::pair{"OperID", 2}})
                if (bill->CdsMain.fieldIndex(QString::fromLatin1(field)) >= 0) bill->SetHeaderValue(QString::fromLatin1(field), Variant(int32_t(value)));
            sharedOpeners().findGoods = [](Variant& out) { out = Variant(test::pickedGoods({{.goods = 931, .price = 6}})); };
            bill->AddPickedGoods();
            sharedOpeners().findGoods = nullptr;
            const QString typed = QString::fromLatin1(c.typed);
            QVERIFY2(lines(bill.get()) == 1, qPrintable(what));
            QVERIFY2(test::typeIntoCell(bill->GrdDetail, 0, typed, QStringLiteral("5")), qPrintable(what));
            const auto typedLineKept = [&] {
                return lines(bill.get()) == 1 && bill->CdsDetail.fieldByName(QStringLiteral("GoodID")).asInteger() == 931 &&
                       bill->CdsDetail.fieldByName(typed).asFloat() == 5.0;
            };
            QVERIFY2(typedLineKept(), qPrintable(what));
            const QString number = bill->edtBillNumber->text();

            // The first answer keeps the bill as typed: No to the leave question, Yes to the save question.
            msgbox::script::clearShown();
            msgbox::script::queue(c.leaveQuestion ? msgbox::No : msgbox::Yes);
            QTest::mouseClick(bill->btnNew, Qt::LeftButton);
            QVERIFY2(test::shownTexts() == QStringList{c.leaveQuestion ? leave : save},
                     qPrintable(what + QLatin1String(": ") + test::shownTexts().join(QLatin1Char('|'))));
            QCOMPARE(msgbox::script::last().caption, c.leaveQuestion ? QStringLiteral("提示信息") : bill->windowTitle());
            QVERIFY2(typedLineKept(), qPrintable(what));
            QCOMPARE(bill->edtBillNumber->text(), number);
            QCOMPARE(bill->CurrentBillIdx(), -1);
            const double stored = test::scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE BILLNUMBER = '%2'").arg(bill->kind().headerTable, number));
            QCOMPARE(what + QLatin1Char(' ') + QString::number(stored), what + QStringLiteral(" 0"));

            if (c.leaveQuestion) {
                // The bill found by 单据查找 would take the place of the typed one: asked first, No keeps it.
                int found = 0;
                sharedOpeners().findBill = [&found](int) {
                    ++found;
                    return 921;
                };
                msgbox::script::clearShown();
                msgbox::script::queue(msgbox::No);
                bill->actFind->trigger();
                sharedOpeners().findBill = nullptr;
                QCOMPARE(found, 1);
                QCOMPARE(test::shownTexts(), QStringList{leave});
                QVERIFY2(typedLineKept(), qPrintable(what));
                QCOMPARE(bill->edtBillNumber->text(), number);
            }

            // The other answer starts the empty new bill.
            msgbox::script::clearShown();
            msgbox::script::queue(c.leaveQuestion ? msgbox::Yes : msgbox::No);
            QTest::mouseClick(bill->btnNew, Qt::LeftButton);
            QCOMPARE(test::shownTexts(), QStringList{c.leaveQuestion ? leave : save});
            QVERIFY2(bill->CdsDetail.isEmpty(), qPrintable(what));
            QCOMPARE(bill->CurrentBillIdx(), -1);
        }
    }

    // Esc and the window's × on a question that one answer of drops the typed bill are no answer: the box
    // stands through both and the bill stays as typed until the clerk presses a button. Every such
    // question of the bills: 新增单据's (the save question, whose No drops the bill, or the leave
    // question, whose Yes does), 后一单's leave question, and closing the window (the leave question, or
    // "是否确认退出？" in the bills that ask it whenever a line holds goods).
    void escAndCloseDropNoTypedBill() {
        const QString leave = QStringLiteral("是否确定退出单据？"), save = QStringLiteral("数据没有保存, 保存数据？"), exit = QStringLiteral("是否确认退出？");
        const struct {
            const char* caption;
            int type;
        } cases[] = {{"销售开单", 14}, {"销售退货", 16}, {"其它收货", 7}, {"领料单", 5}, {"采购开单", 2}, {"其它发货", 8}, {"库存调拨", 12}};
        const QStringList refused{QStringLiteral("Esc"), QStringLiteral("close")};
        for (const auto& c : cases) {
            const QString what = QString::fromUtf8(c.caption);
            std::unique_ptr<TGoodsBillForm> bill(qobject_cast<TGoodsBillForm*>(sharedOpeners().bills.at(BillOpenerName(c.type))(false, -1, 0)));
            QVERIFY2(bill, qPrintable(what));
            bill->show();
            QVERIFY(QTest::qWaitForWindowExposed(bill.get()));
            bill->SetHeaderValue(bill->kind().warehouseField, Variant(int32_t(933)));
            if (!bill->kind().counterpartField.isEmpty()) bill->SetHeaderValue(bill->kind().counterpartField, Variant(int32_t(932)));
            sharedOpeners().findGoods = [](Variant& out) { out = Variant(test::pickedGoods({{.goods = 931, .price = 6}})); };
            bill->AddPickedGoods();
            sharedOpeners().findGoods = nullptr;
            QVERIFY2(test::typeIntoCell(bill->GrdDetail, 0, QStringLiteral("numbill"), QStringLiteral("5")), qPrintable(what));
            const auto typedLineKept = [&] {
                return lines(bill.get()) == 1 && bill->CdsDetail.fieldByName(QStringLiteral("GoodID")).asInteger() == 931 &&
                       bill->CdsDetail.fieldByName(QStringLiteral("numbill")).asFloat() == 5.0;
            };
            QVERIFY2(typedLineKept(), qPrintable(what));
            const QString number = bill->edtBillNumber->text();
            const bool saveQuestion = bill->kind().newBillAsks == goodsbill::NewBillQuestion::SaveQuestion;
            const struct {
                const char* step;
                std::function<void()> run;
                QString question;
                int keep;  // the button that keeps the bill, pressed after Esc and ×
            } steps[] = {
                {"新增单据", [&] { QTest::mouseClick(bill->btnNew, Qt::LeftButton); }, saveQuestion ? save : leave, saveQuestion ? msgbox::Yes : msgbox::No},
                {"后一单", [&] { bill->NextBill(); }, leave, msgbox::No},
                {"关闭窗口", [&] { QVERIFY(!bill->close()); }, bill->kind().exitAsks ? exit : leave, msgbox::No},
            };
            for (const auto& step : steps) {
                const QString where = what + QLatin1Char(' ') + QString::fromUtf8(step.step);
                msgbox::script::clearShown();
                msgbox::script::queue(msgbox::script::kEscape);
                msgbox::script::queue(msgbox::script::kClose);
                msgbox::script::queue(step.keep);
                step.run();
                QCOMPARE(where + QLatin1String(": ") + test::shownTexts().join(QLatin1Char('|')), where + QLatin1String(": ") + step.question);
                QCOMPARE(where + QLatin1String(": ") + msgbox::script::last().refused.join(QLatin1Char(',')), where + QLatin1String(": Esc,close"));
                QVERIFY2(typedLineKept(), qPrintable(where));
                QVERIFY2(bill->isVisible(), qPrintable(where));
                QCOMPARE(bill->edtBillNumber->text(), number);
                QCOMPARE(bill->CurrentBillIdx(), -1);
            }
            bill->CdsDetail.cancelUpdates();
            bill->hide();
        }
    }

    // The bills that ask "是否确认退出？" before closing ask it whenever a line holds goods, also right
    // after Enter at the end of the last line added a blank line and put the cursor there (the count and
    // the revaluation, whose Enter adds none: after a click below the lines did): No keeps the window
    // and the typed lines, Yes closes it.
    void closingAsksWhileAnyLineHasGoods() {
        for (const int type : {8, 12, 11, 13}) {
            const QString bill = QString::number(type);
            std::unique_ptr<TGoodsBillForm> w(qobject_cast<TGoodsBillForm*>(sharedOpeners().bills.at(BillOpenerName(type))(false, -1, 0)));
            QVERIFY2(w, qPrintable(bill));
            w->resize(1100, 700);
            w->show();
            QApplication::setActiveWindow(w.get());
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            twoGoodsLines(w.get(), 931);
            DBGrid* g = w->GrdDetail;
            if (type == 8 || type == 12) {
                g->setFocus();
                g->setCurrentIndex(g->model()->index(1, g->modelColumnOfField(w->kind().enterPriceField)));
                QTest::keyClick(g, Qt::Key_Return);
                QTRY_COMPARE(cursorAt(w.get()), QStringLiteral("LINE 3 GOODNAME"));
            } else {
                clickBelow(w.get(), QStringLiteral("GoodCode"));
                QCOMPARE(g->currentIndex().row(), 2);
            }
            QCOMPARE(lines(w.get()), 3);
            msgbox::script::clearShown();
            msgbox::script::queue(msgbox::No);
            QVERIFY2(!w->close(), qPrintable(bill));
            QCOMPARE(bill + QLatin1Char(' ') + test::shownTexts().join(QLatin1Char('|')), bill + QStringLiteral(" 是否确认退出？"));
            QCOMPARE(msgbox::script::last().caption, w->windowTitle());
            QVERIFY2(w->isVisible(), qPrintable(bill));
            w->CdsDetail.checkBrowseMode();
            w->RemoveBlankLines();
            QCOMPARE(lines(w.get()), 2);
            // Yes closes it.
            msgbox::script::clearShown();
            msgbox::script::queue(msgbox::Yes);
            QVERIFY2(w->close(), qPrintable(bill));
            QCOMPARE(test::shownTexts(), QStringList{QStringLiteral("是否确认退出？")});
        }
    }

    // A goods code typed into a line without goods, then Enter: in every goods bill whose Enter at the
    // end of the last line adds a line, the picker searches by the code (the field the user keeps for
    // the bill, untouched here) and lists the goods, and a double-click on its row takes it into the
    // line. The code goes into the empty grid's code column the user clicked, and into the goods name
    // column of the line that Enter at the end of the last line added (where the cursor then is); also
    // right after the user worked in a sale bill whose picker he set to search by name.
    void typedCodeThroughThePicker() {
        const int partner = int(test::scalar(QStringLiteral("SELECT min(IDX) FROM BEIM_TRADEUNIT")));
        const int warehouse = int(test::scalar(QStringLiteral("SELECT min(IDX) FROM DEIM_STM")));
        QVERIFY(partner > 0 && warehouse > 0);
        // Two demo goods with their units, by their codes: one for each line.
        struct Goods {
            int idx = 0;
            QString code{};
        } byLine[2];
        for (const int n : {0, 1}) {
            byLine[n].idx = int(test::scalar(QStringLiteral("SELECT IDX FROM BEIM_GOODS WHERE TIAOMA = '%1'").arg(n == 0 ? "6901234500011" : "6901234500028")));
            QVERIFY(byLine[n].idx > 0);
            Variant found;
            QVERIFY(QueryAccountSQL(QStringLiteral("SELECT GOODCODE FROM BEIM_GOODS WHERE IDX = %1").arg(byLine[n].idx), found) && found.packet());
            byLine[n].code = found.packet()->rows.front().front().toString().trimmed();
        }
        sharedOpeners().findGoods = [](Variant& picked) { masterdata::RunFindGoods(picked); };
        std::unique_ptr<TGoodsBillForm> sale(qobject_cast<TGoodsBillForm*>(sharedOpeners().bills.at(BillOpenerName(14))(false, -1, 0)));
        QVERIFY(sale);
        QVERIFY(masterdata::KeptSearchField(14, QString(), true));
        QVERIFY(ExecAccountSQL(QStringLiteral("UPDATE UserCustom SET OperFlag1 = 'GoodName', OperName1 = N'货品名称' WHERE OPERID = 1 AND TableFlag = 14")));
        sale->show();
        for (const int type : {2, 1, 10, 15, 16, 9, 5, 6, 7, 8, 12}) {
            const QString bill = QString::number(type);
            std::unique_ptr<TGoodsBillForm> w(qobject_cast<TGoodsBillForm*>(sharedOpeners().bills.at(BillOpenerName(type))(false, -1, 0)));
            QVERIFY2(w, qPrintable(bill));
            w->SetHeaderValue(w->kind().warehouseField, Variant(int32_t(warehouse)));
            if (!w->kind().counterpartField.isEmpty()) w->SetHeaderValue(w->kind().counterpartField, Variant(int32_t(partner)));
            w->resize(1100, 700);
            w->show();
            QApplication::setActiveWindow(w.get());
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            // The user turns to the sale bill a moment, then back.
            QApplication::setActiveWindow(sale.get());
            sale->GrdDetail->setFocus();
            QTRY_COMPARE(AppClient->TableFlag, 14);
            QApplication::setActiveWindow(w.get());
            w->CdsDetail.checkBrowseMode();
            w->RemoveBlankLines();
            DBGrid* g = w->GrdDetail;
            for (const int n : {1, 2}) {
                const QString where = QStringLiteral("%1 line %2").arg(bill).arg(n);
                if (n == 1) {
                    clickBelow(w.get(), QStringLiteral("GoodCode"));
                } else {
                    // Enter in the price of the last line adds a line, the cursor in its goods name.
                    QApplication::setActiveWindow(w.get());
                    g->setFocus();
                    g->setCurrentIndex(g->model()->index(0, g->modelColumnOfField(w->kind().enterPriceField)));
                    QTest::keyClick(g, Qt::Key_Return);
                    QTRY_COMPARE(cursorAt(w.get()), QStringLiteral("LINE 2 GOODNAME"));
                }
                QCOMPARE(lines(w.get()), n);
                const QString& code = byLine[n - 1].code;
                QTest::keyClick(g, code.at(0).toLatin1());
                QVERIFY2(w->GridEditing(), qPrintable(where));
                QTest::keyClicks(QApplication::focusWidget(), code.mid(1));
                QString searchedBy;
                int listed = -1;
                msgbox::script::clearShown();
                test::onModal([&](QWidget* d) {
                    QPointer<masterdata::TFRM_FINDGOODS> p = qobject_cast<masterdata::TFRM_FINDGOODS*>(d);
                    if (!p) return d->close(), void();
                    searchedBy = p->SearchField();
                    listed = p->cdsMain.recordCount();
                    if (listed > 0) {
                        QWidget* port = p->GrdMain->viewport();
                        const QPoint at =
                            p->GrdMain->visualRect(p->GrdMain->model()->index(0, p->GrdMain->modelColumnOfField(QStringLiteral("GOODCODE")))).center();
                        QTest::mouseClick(port, Qt::LeftButton, {}, at);
                        QTest::mouseDClick(port, Qt::LeftButton, {}, at);
                    }
                    if (p && p->isVisible()) p->CloseWindow();  // the row was not taken
                });
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QTRY_VERIFY2(listed >= 0, qPrintable(where));
                QCOMPARE(where + QLatin1Char(' ') + searchedBy, where + QStringLiteral(" GoodCode"));
                QVERIFY2(listed >= 1, qPrintable(where));
                QVERIFY2(test::shownTexts().isEmpty(), qPrintable(where + test::shownTexts().join(QLatin1Char('|'))));
                QCOMPARE(lines(w.get()), n);
                w->CdsDetail.last();
                QCOMPARE(where + QLatin1Char(' ') + QString::number(w->CdsDetail.fieldByName(QStringLiteral("GoodID")).asInteger()),
                         where + QLatin1Char(' ') + QString::number(byLine[n - 1].idx));
            }
            w->CdsDetail.cancelUpdates();
        }
        sharedOpeners().findGoods = nullptr;
    }
};

QTEST_MAIN(TestBillLines)
#include "tst_bill_lines_live.moc"
