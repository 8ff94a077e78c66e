// Every goods bill window against a real AppServer, as the mouse uses it: a left click below the
// lines appends one line, whichever column it hits (the frozen goods columns included), and the new
// line's current cell is in the column clicked; the
// disassembly appends only its first line, the assembly none. A line the user leaves without goods
// goes. A new bill offers none of the state actions (删除, 作废, 反作废, 审核, 红冲).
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

}  // namespace

class TestBillLines : public test::LiveBillTest {
    Q_OBJECT

    void bills() override {
        QVERIFY(test::insertGoods(931, QStringLiteral("货品931")));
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
    // A click into the empty grid's code column, a goods code typed there, then Enter: in every goods
    // bill the picker searches by the code and lists the goods, and a double-click on its row takes it
    // into the line; also right after the user worked in a sale bill whose picker he set to search by
    // name.
    void typedCodeThroughThePicker() {
        const int partner = int(test::scalar(QStringLiteral("SELECT min(IDX) FROM BEIM_TRADEUNIT")));
        const int warehouse = int(test::scalar(QStringLiteral("SELECT min(IDX) FROM DEIM_STM")));
        QVERIFY(partner > 0 && warehouse > 0);
        // A demo goods with its units, by its code.
        const int goods = int(test::scalar(QStringLiteral("SELECT IDX FROM BEIM_GOODS WHERE TIAOMA = '6901234500011'")));
        QVERIFY(goods > 0);
        Variant found;
        QVERIFY(QueryAccountSQL(QStringLiteral("SELECT GOODCODE FROM BEIM_GOODS WHERE IDX = %1").arg(goods), found) && found.packet());
        const QString code = found.packet()->rows.front().front().toString().trimmed();
        sharedOpeners().findGoods = [](Variant& picked) { masterdata::RunFindGoods(picked); };
        std::unique_ptr<TGoodsBillForm> sale(qobject_cast<TGoodsBillForm*>(sharedOpeners().bills.at(BillOpenerName(14))(false, -1, 0)));
        QVERIFY(sale);
        QVERIFY(masterdata::KeptSearchField(14, QString(), true));
        QVERIFY(ExecAccountSQL(QStringLiteral("UPDATE UserCustom SET OperFlag1 = 'GoodName', OperName1 = N'货品名称' WHERE OPERID = 1 AND TableFlag = 14")));
        sale->show();
        for (const int type : {2, 5, 6, 7, 8, 12}) {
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
            clickBelow(w.get(), QStringLiteral("GoodCode"));
            QCOMPARE(lines(w.get()), 1);
            DBGrid* g = w->GrdDetail;
            QTest::keyClick(g, code.at(0).toLatin1());
            QVERIFY2(w->GridEditing(), qPrintable(bill));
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
            QTRY_VERIFY2(listed >= 0, qPrintable(bill));
            QCOMPARE(bill + QLatin1Char(' ') + searchedBy, bill + QStringLiteral(" GoodCode"));
            QVERIFY2(listed >= 1, qPrintable(bill));
            QVERIFY2(test::shownTexts().isEmpty(), qPrintable(bill + test::shownTexts().join(QLatin1Char('|'))));
            QCOMPARE(lines(w.get()), 1);
            w->CdsDetail.first();
            QCOMPARE(bill + QLatin1Char(' ') + QString::number(w->CdsDetail.fieldByName(QStringLiteral("GoodID")).asInteger()),
                     bill + QLatin1Char(' ') + QString::number(goods));
            w->CdsDetail.cancelUpdates();
        }
        sharedOpeners().findGoods = nullptr;
    }
};

QTEST_MAIN(TestBillLines)
#include "tst_bill_lines_live.moc"
