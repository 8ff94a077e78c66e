// The sales and purchase bills against a real AppServer: the table shapes and the number proposal
// of a new bill, loading a stored bill with its display names, the copier (a line whose goods has no
// stock row in the warehouse is kept, the whole-bill discount keeps its decimals), the cost check of
// the sales audit (the price after discount against the cost), void and unvoid, saves refused
// because a colleague changed or audited the bill meanwhile, and the total before a save.
#include "AppClient.h"
#include "BillCalls.h"
#include "BillFixtures.h"
#include "ClientLook.h"
#include "DBGrid.h"
#include "DataModule.h"
#include "Dispatcher.h"
#include "LiveAppServer.h"
#include "ModalSteps.h"
#include "MsgBox.h"
#include "MsgBoxTexts.h"
#include "Openers.h"
#include "QueryServer.h"
#include "Rights.h"
#include "Rounding.h"
#include "Screenshots.h"
#include "SharedRoutines.h"
#include "SmallDialogs.h"
#include "TestAppClient.h"
#include "TradingRegister.h"
#include "bills/SaleBill.h"
#include "bills/StockBill.h"
#include "goods/FindGoods.h"
#include "orders/OrderBills.h"

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

using namespace belq;
using namespace belq::trading;
using namespace belq::goodsbill;
namespace mb = belq::msgbox;

namespace {

using test::ExecFixtureSQL;
using test::scalar;
using test::shownTexts;

// Goods 903 as the goods picker hands it back, at `price`.
DataPacket picked(double price) { return test::pickedGoods({{.goods = 903, .name = QStringLiteral("有库存"), .price = price}}); }

// Partner 901, warehouse 902, a department and an operator.
void fillHeader(TGoodsBillForm* w) { test::pickBillHeader(w, 901, QStringLiteral("客户九零一"), 902, QStringLiteral("九号仓")); }

// The header as above and one line of goods 903 with `qty` at `price`.
void writeBill(TGoodsBillForm* w, double qty, double price) {
    fillHeader(w);
    sharedOpeners().findGoods = [price](Variant& out) { out = Variant(picked(price)); };
    w->AddPickedGoods();
    test::typeCell(w->GrdDetail->model(), 0, QStringLiteral("numbill"), qty);
}

// The client's session bound to `user` as his log-in binds it, with his rights and price row loaded.
bool asUser(int user, const QString& name, bool all) {
    test::bindSession(*AppClient->Connection, 1, 1, user);
    AppClient->UserIdx = user;
    AppClient->UserName = name;
    AppClient->LookPrice = all;
    AppClient->SysUser = all;
    AppClient->LookOtherBill = all;
    return LoadRightsAndPrices();
}

// A test's turn as a clerk: the data module the rights table lives in (made when there is none),
// and the administrator back at its end.
struct ClerkTurn {
    std::unique_ptr<TBelquarDataModule> module;
    ClerkTurn() {
        if (BelquarDataModule) return;
        module = std::make_unique<TBelquarDataModule>();
        BelquarDataModule = module.get();
    }
    ~ClerkTurn() {
        asUser(1, QStringLiteral("admin"), true);
        if (module) BelquarDataModule = nullptr;
    }
};

// The window shown and active, so that keys reach the focused control as a user's keys do.
void showActive(QWidget* w) {
    w->resize(1100, 640);
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

// The centre of a cell of the lines grid, in the coordinates of the view that shows it (the frozen
// overlay for the leading columns), and that view's viewport.
std::pair<QWidget*, QPoint> cellSpot(DBGrid* g, int row, const QString& field) {
    auto* model = static_cast<DataSetModel*>(g->model());
    const QModelIndex i = model->index(row, model->columnOfField(field));
    if (g->frozenView()->isVisible() && g->isFrozenColumn(i.column())) return {g->frozenView()->viewport(), g->frozenView()->visualRect(i).center()};
    return {g->viewport(), g->visualRect(i).center()};
}

// A turn of the mouse wheel over `w` as the window system delivers it (passed on to the parents
// while unused).
void turnWheel(QWidget* w, int delta) {
    const QPointF at = w->rect().center();
    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(w, &wheel);
}

// A double click as the window system delivers it: press, release, press, double click, release.
void doubleClick(QWidget* view, QPoint spot) {
    QTest::mousePress(view, Qt::LeftButton, {}, spot);
    QTest::mouseRelease(view, Qt::LeftButton, {}, spot);
    QTest::mousePress(view, Qt::LeftButton, {}, spot);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, spot, view->mapToGlobal(spot), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(view, &dbl);
    QTest::mouseRelease(view, Qt::LeftButton, {}, spot);
}

}  // namespace

class TestBillLive : public test::LiveBillTest {
    Q_OBJECT

    void bills() override {
        // Master data of the fixture: a customer, a warehouse, two goods of which only the first has
        // a stock row (cost 8) in the warehouse, and a sales bill with one line of each.
        QVERIFY(test::insertPartner(901, QStringLiteral("客户九零一")));
        QVERIFY(test::insertWarehouse(902, QStringLiteral("九号仓")));
        QVERIFY(test::insertGoods(903, QStringLiteral("有库存")));
        QVERIFY(test::insertGoods(904, QStringLiteral("无库存")));
        QVERIFY(test::insertStock(905, 903, 902, 8, 40));
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, TRADEUNITIDX, STMIDX, BILLAGIO, DepartID, "
                                          "OperID, AUDIT, ISCANCLE, ishongchong) VALUES (906, 'XSKD-T-1', '2026-03-02', 14, 901, 902, 0.85, 1, 2, 0, 0, 0)")));
        // 10 a piece before a 50 % discount: 5 after it, below the cost of 8.
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, SNO, GoodID, GoodName, GoodUnit, unitrate, numbill, NUMBER, "
                                          "beunitpricebill, AGIO, UNITPRICEBILL, UNITPRICE, AFAGIOPRICE, AFDISCOUNTMONEY, CostID, LEAVENUMbill) VALUES "
                                          "(907, 906, 1, 903, N'有库存', N'个', 1, 3, 3, 10, 0.5, 5, 10, 30, 15, 10002, 3)")));
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, SNO, GoodID, GoodName, GoodUnit, unitrate, numbill, NUMBER, "
                                          "beunitpricebill, AGIO, UNITPRICEBILL, UNITPRICE, AFAGIOPRICE, AFDISCOUNTMONEY, CostID, LEAVENUMbill) VALUES "
                                          "(908, 906, 2, 904, N'无库存', N'个', 1, 2, 2, 20, 1, 20, 20, 40, 40, 10002, 2)")));
    }

private slots:

    void newBillFromTheRealTables() {
        std::unique_ptr<QWidget> w(ShowSaleBill(false, -1));
        auto* bill = qobject_cast<TFM_SALEBILL*>(w.get());
        QVERIFY(bill);
        QVERIFY(bill->edtBillNumber->text().startsWith(QStringLiteral("XSKD")));
        // A proposal does not take the number: the next proposal for the day is the same.
        const QString again = AppClient->GetBillCode(14, AppClient->AccountIdx, QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCOMPARE(again, bill->edtBillNumber->text());
        // The header has the table's own columns and the display columns.
        for (const char* f : {"BILLAGIO", "jiagetype", "GATHERINGPAYACCIDX", "ProvideName", "STMNAME"})
            QVERIFY2(bill->CdsMain.fieldIndex(QString::fromLatin1(f)) >= 0, f);
        QVERIFY(bill->CdsDetail.fieldIndex(QStringLiteral("ADDUCTIONBILLCODE")) >= 0);
        QVERIFY(shownTexts().isEmpty());
        // The department list of the account set; the operators follow the chosen department.
        QVERIFY(bill->cmbDepart->count() > 1);
        bill->SetHeaderValue(QStringLiteral("DepartID"), Variant(int32_t(1)));
        const int sales = bill->cmbOper->count();
        bill->SetHeaderValue(QStringLiteral("DepartID"), Variant(int32_t(2)));
        QVERIFY(sales > 1 && bill->cmbOper->count() > 1);
        QCOMPARE(bill->CdsMain.fieldByName(QStringLiteral("OperID")).asInteger(), 0);

        std::unique_ptr<QWidget> p(ShowStock(false, -1));
        auto* stock = qobject_cast<TFRM_STOCK*>(p.get());
        QVERIFY(stock);
        QVERIFY(stock->edtBillNumber->text().startsWith(QStringLiteral("CGKD")));
        QVERIFY(stock->CdsDetail.fieldIndex(QStringLiteral("AFDISCOUTPRICE")) >= 0);
    }

    // A customer's name longer than its box: the box shows it from its start and carries the whole
    // name as its tool tip (the client's look), so its tail is never lost.
    void longCustomerNameShowsWhole() {
        look::InstallClientLook(*qApp);
        std::unique_ptr<QWidget> w(ShowSaleBill(false, -1));
        auto* bill = qobject_cast<TFM_SALEBILL*>(w.get());
        QVERIFY(bill);
        const QString name = QStringLiteral("上海市浦东新区张江高科技园区恒达国际贸易有限公司华东分公司");
        test::pickBillHeader(bill, 901, name, 902, QStringLiteral("九号仓"));
        bill->show();
        QVERIFY(QTest::qWaitForWindowExposed(bill));
        auto* box = bill->findChild<QLineEdit*>(QStringLiteral("edtProvideName"));
        QVERIFY(box);
        QCOMPARE(box->text(), name);
        QVERIFY(box->width() < box->fontMetrics().horizontalAdvance(name));  // the box does cut it
        QCOMPARE(box->cursorPosition(), 0);
        QToolTip::hideText();
        const QPoint at = box->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, box->mapToGlobal(at));
        QApplication::sendEvent(box, &help);
        QTRY_COMPARE(QToolTip::text(), name);
        QToolTip::hideText();
    }

    void storedBillLoadsWithNames() {
        std::unique_ptr<QWidget> w(ShowSaleBill(true, 906));
        auto* bill = qobject_cast<TFM_SALEBILL*>(w.get());
        QVERIFY(bill);
        QCOMPARE(bill->CurrentBillIdx(), 906);
        QCOMPARE(bill->edtCounterpart->text(), QStringLiteral("客户九零一"));
        QCOMPARE(bill->edtWarehouse->text(), QStringLiteral("九号仓"));
        QCOMPARE(bill->CdsDetail.recordCount(), 2);
        QVERIFY(bill->acts.actCancleData->isEnabled());
        // The stored header holds no totals: the footer shows those of the lines (3 + 2).
        QCOMPARE(bill->edtTotalNum->text(), QStringLiteral("5"));
    }

    // A line stored without the goods' code (another writer left it out) comes back with it.
    void storedLinesNameTheirGoods() {
        std::unique_ptr<QWidget> w(ShowSaleBill(false, -1));
        auto* sale = qobject_cast<TFM_SALEBILL*>(w.get());
        QVERIFY(sale);
        writeBill(sale, 1, 20);
        sale->CdsDetail.edit();
        sale->CdsDetail.fieldByName(QStringLiteral("GoodCode")).setValue(Variant(QString()));
        sale->CdsDetail.post();
        QVERIFY(sale->SaveBill());
        QVERIFY(sale->LoadBill(0));
        QCOMPARE(sale->CdsDetail.fieldByName(QStringLiteral("GoodCode")).asString(), QStringLiteral("G903"));
        QCOMPARE(sale->CdsDetail.fieldByName(QStringLiteral("GoodName")).asString(), QStringLiteral("有库存"));
        sharedOpeners() = SharedOpeners{};
    }

    void copyKeepsLinesWithoutStockRow() {
        std::unique_ptr<QWidget> w(CopySaleBill(906));
        auto* bill = qobject_cast<TFM_SALEBILL*>(w.get());
        QVERIFY(bill);
        QCOMPARE(bill->CurrentBillIdx(), -1);
        QCOMPARE(bill->CdsMain.fieldByName(QStringLiteral("TRADEUNITIDX")).asInteger(), 901);
        QCOMPARE(bill->CdsMain.fieldByName(QStringLiteral("BILLAGIO")).asFloat(), 0.85);
        QCOMPARE(bill->edtCounterpart->text(), QStringLiteral("客户九零一"));
        QCOMPARE(bill->CdsDetail.recordCount(), 2);
        ClientDataSet& l = bill->CdsDetail;
        l.first();
        QCOMPARE(l.fieldByName(QStringLiteral("GoodID")).asInteger(), 903);
        QCOMPARE(l.fieldByName(QStringLiteral("MORELESSNUM")).asFloat(), 37.0);  // 40 in stock - 3
        QCOMPARE(l.fieldByName(QStringLiteral("AFDISCOUNTMONEY")).asFloat(), 15.0);
        QVERIFY(l.fieldByName(QStringLiteral("IDX")).isNull());
        l.next();
        QCOMPARE(l.fieldByName(QStringLiteral("GoodID")).asInteger(), 904);
        QCOMPARE(l.fieldByName(QStringLiteral("GoodName")).asString(), QStringLiteral("无库存"));
        QCOMPARE(bill->CdsMain.fieldByName(QStringLiteral("AFDISCNTMONEY")).asFloat(), 55.0);
    }

    // The cost check compares the price per base unit before discount with the cost: 10 at a 50 %
    // discount passes a cost of 8; a price of 7 is asked about with the three own buttons.
    void costCheckComparesThePriceBeforeDiscount() {
        std::unique_ptr<QWidget> w(ShowSaleBill(true, 906));
        auto* bill = qobject_cast<TFM_SALEBILL*>(w.get());
        QVERIFY(bill);
        Variant rows;
        QVERIFY(QueryAccountSQL(TFM_SALEBILL::CostCheckSql(906, 902), rows));
        QVERIFY(rows.packet() && rows.packet()->rows.empty());
        QVERIFY(bill->AuditOwnChecks());
        QVERIFY(ExecFixtureSQL(QStringLiteral("UPDATE DEIM_SALEBILLSUB SET UNITPRICE = 7 WHERE IDX = 907")));
        mb::script::queue(mb::Cancel);
        QVERIFY(!bill->AuditOwnChecks());
        const mb::ShownBox box = mb::script::last();
        QCOMPARE(box.text, QStringLiteral("共计有 1 个货品销售价格低于成本价！\n是否继续审核？"));
        QCOMPARE(box.caption, QStringLiteral("提示"));
        QCOMPARE(mb::script::lastButtonTexts(), (QStringList{QStringLiteral("继续"), QStringLiteral("查看详情"), QStringLiteral("取消")}));
        mb::script::queue(mb::Yes);
        QVERIFY(bill->AuditOwnChecks());
        QVERIFY(ExecFixtureSQL(QStringLiteral("UPDATE DEIM_SALEBILLSUB SET UNITPRICE = 10 WHERE IDX = 907")));
    }

    // Purchase 10 at 12 into a warehouse holding 40 at 8, sell 5, reverse the sale: the stock and the
    // cost on the server follow, and the reversed sale offers no second reversal.
    void purchaseSaleAndReversal() {
        std::unique_ptr<QWidget> p(ShowStock(false, -1));
        auto* stock = qobject_cast<TFRM_STOCK*>(p.get());
        QVERIFY(stock);
        writeBill(stock, 10, 12);
        QVERIFY(stock->SaveBill());
        const int purchase = stock->CurrentBillIdx();
        QVERIFY(purchase > 0);
        QVERIFY(stock->LoadBill(0));
        QVERIFY(stock->edtBillNumber->text().startsWith(QStringLiteral("CGKD")));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM DEIM_STOCKSUB WHERE MAINTABLEIDX = %1").arg(purchase)), 1.0);
        QCOMPARE(scalar(QStringLiteral("SELECT AFDISCOUNTMONEY FROM DEIM_STOCKMTB WHERE IDX = %1").arg(purchase)), 120.0);
        stock->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(stock->lblState->text(), QStringLiteral("已审核"));
        QCOMPARE(scalar(QStringLiteral("SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = 903 AND STMIDX = 902")), 50.0);
        QCOMPARE(scalar(QStringLiteral("SELECT COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = 903 AND STMIDX = 902")), 8.8);

        mb::script::clearShown();
        std::unique_ptr<QWidget> s(ShowSaleBill(false, -1));
        auto* sale = qobject_cast<TFM_SALEBILL*>(s.get());
        QVERIFY(sale);
        writeBill(sale, 5, 20);
        QVERIFY(sale->SaveBill());
        QVERIFY(sale->LoadBill(0));
        sale->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(scalar(QStringLiteral("SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = 903 AND STMIDX = 902")), 45.0);
        QVERIFY(sale->acts.actUnAuditData->isEnabled());
        sale->ReversalAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("红冲成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(sale->lblState->text(), QStringLiteral("已红冲"));
        QVERIFY(!sale->acts.actUnAuditData->isEnabled());
        QVERIFY(!sale->lblMemo->isHidden());
        QCOMPARE(scalar(QStringLiteral("SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = 903 AND STMIDX = 902")), 50.0);
        // The paired bill: the reversing bill, itself not reversible.
        const int original = sale->CurrentBillIdx();
        sale->OpenPairedBill();
        QVERIFY(sale->CurrentBillIdx() != original);
        QCOMPARE(sale->lblState->text(), QStringLiteral("红冲单"));
        QVERIFY(!sale->acts.actUnAuditData->isEnabled());
        sharedOpeners() = SharedOpeners{};
    }

    // A bill's figures on screen before its save are those the save stores: each line's amount at its
    // cents (30 × 19.9875 is 599.63, 3 × 5.555 is 16.67), and the footer's 合计 and the header's 总金额
    // their sum, 616.30 (not 616.29, the sum of the unrounded amounts). The stored bill has the same
    // figures, and each line's amount is its quantity at its price after discount, at the cent.
    void totalBeforeTheSaveIsTheStoredOne() {
        std::unique_ptr<QWidget> s(ShowSaleBill(false, -1));
        auto* sale = qobject_cast<TFM_SALEBILL*>(s.get());
        QVERIFY(sale);
        showActive(sale);
        fillHeader(sale);
        sharedOpeners().findGoods = [](Variant& out) {
            out = Variant(test::pickedGoods(
                {{.goods = 903, .name = QStringLiteral("有库存"), .price = 19.9875}, {.goods = 904, .name = QStringLiteral("无库存"), .price = 5.555}}));
        };
        sale->AddPickedGoods();
        sharedOpeners().findGoods = nullptr;
        QCOMPARE(sale->CdsDetail.recordCount(), 2);
        QVERIFY(test::typeIntoCell(sale->GrdDetail, 0, QStringLiteral("numbill"), QStringLiteral("30")));
        QVERIFY(test::typeIntoCell(sale->GrdDetail, 1, QStringLiteral("numbill"), QStringLiteral("3")));
        QVERIFY(shownTexts().isEmpty());
        const auto lineFigure = [&](int row, const char* field) {
            sale->CdsDetail.setRecNo(row + 1);
            return sale->CdsDetail.fieldByName(QString::fromLatin1(field)).asFloat();
        };
        // Exactly the cents, as kept: no residue of the arithmetic.
        for (const char* f : {"AFAGIOPRICE", "AFDISCOUNTMONEY"}) {
            QCOMPARE(lineFigure(0, f), 599.63);
            QCOMPARE(lineFigure(1, f), 16.67);
        }
        const double total = sale->CdsMain.fieldByName(QStringLiteral("AFDISCNTMONEY")).asFloat();
        QCOMPARE(total, roundMoney(599.63 + 16.67));
        QCOMPARE(sale->CdsMain.fieldByName(QStringLiteral("SUNMONEY")).asFloat(), total);
        QCOMPARE(sale->edtTotalBefore->text(), QStringLiteral("616.30"));
        QCOMPARE(roundMoney(sale->GrdDetail->footerValue(QStringLiteral("AFDISCOUNTMONEY")).toDouble()), 616.3);

        QVERIFY(sale->SaveBill());
        const int idx = sale->CurrentBillIdx();
        QVERIFY(idx > 0);
        QCOMPARE(scalar(QStringLiteral("SELECT AFDISCNTMONEY FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(idx)), total);
        QCOMPARE(scalar(QStringLiteral("SELECT SUNMONEY FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(idx)), total);
        for (const auto& [sno, amount] : {std::pair{1, 599.63}, std::pair{2, 16.67}}) {
            const QString line = QStringLiteral("FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1 AND SNO = %2").arg(idx).arg(sno);
            QCOMPARE(scalar(QStringLiteral("SELECT AFDISCOUNTMONEY ") + line), amount);
            QCOMPARE(scalar(QStringLiteral("SELECT AFAGIOPRICE ") + line), amount);
            QCOMPARE(roundMoney(scalar(QStringLiteral("SELECT NUMBER * UNITPRICE * AGIO ") + line)), amount);
        }
        // Loaded again, the screen shows what it showed before the save.
        QVERIFY(sale->LoadBill(0));
        QCOMPARE(sale->edtTotalBefore->text(), QStringLiteral("616.30"));
        QCOMPARE(sale->CdsMain.fieldByName(QStringLiteral("AFDISCNTMONEY")).asFloat(), total);
    }

    // Barcode entry through the real goods picker: one hit is taken without a window, a second scan
    // of the same goods raises its line by one, a code without goods is refused by the picker.
    void barcodeThroughTheGoodsPicker() {
        std::unique_ptr<QWidget> w(ShowSaleBill(false, -1));
        auto* sale = qobject_cast<TFM_SALEBILL*>(w.get());
        QVERIFY(sale);
        writeBill(sale, 1, 1);  // partner, warehouse, department and operator; one line of goods 903
        sharedOpeners().findGoods = [](Variant& picked) { masterdata::RunFindGoods(picked); };
        for (int i = 0; i < 2; ++i) {
            sale->edtBarcode->setText(QStringLiteral("6901234500011"));
            sale->BarcodeEntered();
        }
        QCOMPARE(sale->CdsDetail.recordCount(), 2);
        sale->CdsDetail.last();
        QCOMPARE(sale->CdsDetail.fieldByName(QStringLiteral("GoodName")).asString(), QStringLiteral("苏打饼干"));
        QCOMPARE(sale->CdsDetail.fieldByName(QStringLiteral("NUMBER")).asFloat(), 2.0);
        QCOMPARE(sale->CdsDetail.fieldByName(QStringLiteral("numbill")).asFloat(), 2.0);
        QCOMPARE(AppClient->TableFlag, 14);
        mb::script::clearShown();
        sale->edtBarcode->setText(QStringLiteral("0000000"));
        sale->BarcodeEntered();
        QCOMPARE(mb::script::last().text, QStringLiteral("未找到符合条件的货品！"));
        QCOMPARE(sale->CdsDetail.recordCount(), 2);
        sharedOpeners() = SharedOpeners{};
    }

    // The goods cells as a clerk uses them: a click where the first line would be gives that line; a
    // code typed + Enter searches once and the pick gives one line; Esc in a cell being edited only
    // cancels the edit; a double click on an empty goods cell and the name column's ellipsis button
    // open the picker instead of an editor.
    void goodsCellsByKeyAndMouse() {
        std::unique_ptr<QWidget> w(ShowSaleBill(false, -1));
        auto* sale = qobject_cast<TFM_SALEBILL*>(w.get());
        QVERIFY(sale);
        fillHeader(sale);
        int calls = 0;
        QString searched;
        sharedOpeners().findGoods = [&](Variant& out) {
            ++calls;
            searched = FindGoodsParams.FindGoodsText;
            out = Variant(picked(10));
        };
        showActive(sale);
        DBGrid* g = sale->GrdDetail;
        auto* model = static_cast<DataSetModel*>(g->model());
        QCOMPARE(sale->CdsDetail.recordCount(), 0);
        // The first line's place, in the frozen goods columns.
        QTest::mouseClick(g->frozenView()->isVisible() ? g->frozenView()->viewport() : g->viewport(), Qt::LeftButton, {},
                          QPoint(20, g->verticalHeader()->defaultSectionSize() / 2));
        QCOMPARE(sale->CdsDetail.recordCount(), 1);

        // Typed code + Enter: one search with the typed text, one line.
        g->setFocus();
        g->setCurrentIndex(model->index(0, model->columnOfField(QStringLiteral("GoodCode"))));
        QTest::keyClick(g, 'G');
        QVERIFY(sale->GridEditing());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("903"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(calls, 1);
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
        QCOMPARE(searched, QStringLiteral("G903"));
        QCOMPARE(sale->CdsDetail.recordCount(), 1);
        QCOMPARE(sale->CdsDetail.fieldByName(QStringLiteral("GoodID")).asInteger(), 903);
        QVERIFY(shownTexts().isEmpty());

        // Esc in a cell being edited: the edit is gone, nothing asked, no picker, the window stays.
        QVERIFY(sale->AppendDetailRow());
        QCOMPARE(sale->CdsDetail.recordCount(), 2);
        QApplication::setActiveWindow(sale);  // back from the picker's progress window
        g->setFocus();
        g->setCurrentIndex(model->index(1, model->columnOfField(QStringLiteral("GoodCode"))));
        QTest::keyClick(g, 'X');
        QVERIFY(sale->GridEditing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!sale->GridEditing());
        QVERIFY(sale->isVisible());
        QVERIFY2(shownTexts().isEmpty(), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(calls, 1);
        sale->CdsDetail.setRecNo(2);
        QVERIFY(sale->CdsDetail.fieldByName(QStringLiteral("GoodCode")).asString().isEmpty());

        // A double click on the empty goods name cell (a leading column, drawn by the frozen overlay):
        // the picker, no editor.
        auto [view, spot] = cellSpot(g, 1, QStringLiteral("GoodName"));
        QCOMPARE(view, g->frozenView()->viewport());
        doubleClick(view, spot);
        QCOMPARE(calls, 2);
        QVERIFY(!sale->GridEditing());
        QCOMPARE(sale->CdsDetail.recordCount(), 2);
        sale->CdsDetail.setRecNo(2);
        QCOMPARE(sale->CdsDetail.fieldByName(QStringLiteral("GoodID")).asInteger(), 903);

        // The ellipsis button of the goods name column picks too.
        g->setCurrentIndex(model->index(0, model->columnOfField(QStringLiteral("GoodName"))));
        const QRect button = g->ellipsisRect(g->currentIndex());
        QVERIFY(!button.isEmpty());
        auto [view2, cell] = cellSpot(g, 0, QStringLiteral("GoodName"));
        QTest::mouseClick(view2, Qt::LeftButton, {}, cell + QPoint(button.center().x() - g->visualRect(g->currentIndex()).center().x(), 0));
        QCOMPARE(calls, 3);
        QCOMPARE(sale->CdsDetail.recordCount(), 3);
        QVERIFY(shownTexts().isEmpty());
        // The fields the save requires are marked.
        QStringList marked;
        for (QLabel* l : sale->findChildren<QLabel*>())
            if (!l->toolTip().isEmpty()) marked << l->text().simplified();
        for (const char* t : {"客 户", "仓 库", "部门", "业务员"}) QVERIFY2(marked.contains(QString::fromUtf8(t)), qPrintable(marked.join(QLatin1Char('|'))));
        if (!qEnvironmentVariableIsEmpty("BELQ_TRADING_LINES_SHOT")) sale->grab().save(qEnvironmentVariable("BELQ_TRADING_LINES_SHOT"));
        sale->CdsDetail.cancelUpdates();
        sharedOpeners() = SharedOpeners{};
    }

    // A purchase line keeps the quantity typed: with 5 typed, ↓ (pressed three times, as a clerk hurrying
    // down the lines does) leaves the cell for the next line, and the line holds 5 with its amount and
    // the bill's total following; the wheel over a quantity being typed leaves it as typed.
    void typedQuantityIsKept() {
        std::unique_ptr<QWidget> w(ShowStock(false, -1));
        auto* bill = dynamic_cast<TGoodsBillForm*>(w.get());
        QVERIFY(bill);
        fillHeader(bill);
        sharedOpeners().findGoods = [](Variant& out) { out = Variant(picked(12)); };
        bill->AddPickedGoods();
        bill->AddPickedGoods();
        sharedOpeners() = SharedOpeners{};
        QCOMPARE(bill->CdsDetail.recordCount(), 2);
        showActive(bill);
        DBGrid* g = bill->GrdDetail;
        auto* model = static_cast<DataSetModel*>(g->model());
        const int qty = bill->CdsDetail.fieldIndex(QStringLiteral("numbill")), amount = bill->CdsDetail.fieldIndex(QStringLiteral("CalMoney"));
        const auto line = [&](int row, int field) { return bill->CdsDetail.valueAt(row, field).toDouble(); };
        const auto type = [&](int row, const QString& text) {
            g->setFocus();
            g->setCurrentIndex(model->index(row, model->columnOfField(QStringLiteral("numbill"))));
            QTest::keyClick(g, text.at(0).toLatin1());
            QVERIFY(bill->GridEditing());
            QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        };
        type(0, QStringLiteral("5"));
        for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(!bill->GridEditing());
        QCOMPARE(g->currentIndex(), model->index(1, model->columnOfField(QStringLiteral("numbill"))));
        QCOMPARE(line(0, qty), 5.0);
        QCOMPARE(line(0, amount), 60.0);
        QCOMPARE(line(1, qty), 1.0);
        QCOMPARE(bill->edtTotalBefore->text(), QStringLiteral("72.00"));

        type(1, QStringLiteral("2"));
        QWidget* editor = QApplication::focusWidget();
        const QString typed = editor->findChild<QLineEdit*>()->text();
        for (int delta : {120, -120, -120}) turnWheel(editor, delta);
        QVERIFY(bill->GridEditing());
        QCOMPARE(editor->findChild<QLineEdit*>()->text(), typed);
        QTest::keyClick(editor, Qt::Key_Up);
        QVERIFY(!bill->GridEditing());
        QCOMPARE(g->currentIndex().row(), 0);
        QCOMPARE((QList<double>{line(0, qty), line(1, qty), line(1, amount)}), (QList<double>{5, 2, 24}));
        QCOMPARE(bill->edtTotalBefore->text(), QStringLiteral("84.00"));
        QVERIFY(shownTexts().isEmpty());
        bill->CdsDetail.cancelUpdates();
    }

    // The cursor goes up a bill as it goes down: three goods ticked in the real goods picker, then ↓
    // line by line, ↑, PageUp, Ctrl+Home and a click on the first line each reach the line they say,
    // on the new bill and again once it is saved.
    void cursorGoesUpPickedLines_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("采购开单") << 2;
        QTest::newRow("销售订单") << 15;
    }
    void cursorGoesUpPickedLines() {
        QFETCH(int, type);
        std::unique_ptr<QWidget> w(type == 2 ? ShowStock(false, -1) : ShowSaleOrder(false, -1));
        auto* bill = dynamic_cast<TGoodsBillForm*>(w.get());
        QVERIFY(bill);
        fillHeader(bill);
        showActive(bill);
        sharedOpeners().findGoods = [](Variant& picked) { masterdata::RunFindGoods(picked); };
        const auto forget = qScopeGuard([] { sharedOpeners() = SharedOpeners{}; });
        test::cursorGoesWhereSaidOnPickedLines(bill);
    }

    // Every grid column shows its title from the stored layout: columns the layout does not hold stay
    // out of the grid, whatever the bill window shows or hides.
    void gridColumnsCarryLayoutTitles() {
        const std::vector<std::function<QWidget*()>> openers{[] { return ShowSaleBill(false, -1); },  [] { return ShowStock(false, -1); },
                                                             [] { return ShowSaleOrder(false, -1); }, [] { return ShowStockOrder(false, -1); },
                                                             [] { return ShowReStock(false, -1); },   [] { return ShowRecedeSale(false, -1); }};
        for (const auto& open : openers) {
            std::unique_ptr<QWidget> w(open());
            auto* bill = qobject_cast<TGoodsBillForm*>(w.get());
            QVERIFY(bill);
            DBGrid* g = bill->GrdDetail;
            for (int c = 0; c < g->model()->columnCount(); ++c) {
                if (g->isColumnHidden(c)) continue;
                const QString field = g->fieldNameOfModelColumn(c);
                const auto col = g->column(field);
                QVERIFY2(col && !col->title.isEmpty(), qPrintable(bill->windowTitle() + QLatin1Char(' ') + field));
            }
        }
    }

    // The main window's keys and the open-bill-by-type table reach the two bills.
    void dispatcherAndBillTypes() {
        registerBills();
        IFormInformation* f = mainwin::CreateFormByClass(QStringLiteral("TFM_SALEBILL"));
        QVERIFY(f);
        auto* sale = dynamic_cast<TFM_SALEBILL*>(f);
        QVERIFY(sale);
        QCOMPARE(sale->CurrentBillIdx(), -1);
        if (!qEnvironmentVariableIsEmpty("BELQ_TRADING_SHOT")) {
            sale->resize(1100, 640);
            sale->show();
            QVERIFY(QTest::qWaitForWindowExposed(sale));
            sale->grab().save(qEnvironmentVariable("BELQ_TRADING_SHOT"));
        }
        delete sale;
        f = mainwin::CreateFormByClass(QStringLiteral("TFRM_STOCK"));
        QVERIFY(dynamic_cast<TFRM_STOCK*>(f));
        delete dynamic_cast<QWidget*>(f);
        const auto& bills = sharedOpeners().bills;
        QVERIFY(bills.count(BillOpenerName(14)) && bills.count(BillOpenerName(2)));
        std::unique_ptr<QWidget> w(bills.at(BillOpenerName(14))(true, 906, 1));
        QCOMPARE(qobject_cast<TFM_SALEBILL*>(w.get())->CurrentBillIdx(), 906);
        sharedOpeners() = SharedOpeners{};
    }

    // A clerk with narrow rights sells: sales bills only (view, add, modify, audit), one granted customer
    // and warehouse, no cost prices, no other users' bills. The real goods picker adds the goods (the
    // server leaves the cost price out), the bill saves, and the bill loader hides its costs.
    void narrowClerkSellsThroughThePicker() {
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKGoods, LOOKDanwei, LOOKCangku) "
                                          "VALUES ('sclerk', N'售货员', '', 0, 0, 0, 0, 1, 0, 0)")));
        const int clerk = int(scalar(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'sclerk'")));
        QVERIFY(clerk > 1);
        QVERIFY(ExecFixtureSQL(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 14, 71); "
                                              "INSERT INTO BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) VALUES (%1, 901); "
                                              "INSERT INTO STM_USRSTM (UserIDX, STMIDX) VALUES (%1, 902)")
                                   .arg(clerk)));
        const ClerkTurn turn;
        QVERIFY(asUser(clerk, QStringLiteral("售货员"), false));

        std::unique_ptr<QWidget> w(ShowSaleBill(false, -1));
        auto* sale = qobject_cast<TFM_SALEBILL*>(w.get());
        QVERIFY2(sale, qPrintable(shownTexts().join(QLatin1Char('|'))));
        writeBill(sale, 1, 12);
        sharedOpeners().findGoods = [](Variant& picked) { masterdata::RunFindGoods(picked); };
        sale->edtBarcode->setText(QStringLiteral("6901234500011"));
        sale->BarcodeEntered();
        QVERIFY2(!shownTexts().join(QLatin1Char('|')).contains(QStringLiteral("MOVEPRICE")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(sale->CdsDetail.recordCount(), 2);
        QVERIFY2(sale->SaveBill(), qPrintable(shownTexts().join(QLatin1Char('|'))));
        const int idx = sale->CurrentBillIdx();
        QVERIFY(idx > 0);
        QVERIFY(sale->LoadBill(0));
        QCOMPARE(sale->CdsDetail.recordCount(), 2);
        QVERIFY(sale->CdsMain.fieldByName(QStringLiteral("COSTPRICE")).isNull());
        // Through his own SQL he sees his bill, the one customer and no cost.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(idx)), 1.0);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLMTB WHERE IDX = 906")), 0.0);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT")), 1.0);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM BEIM_STOINFOR WHERE COSTPRICE IS NOT NULL")), 0.0);

        // A double click on a list row opens the bill by type: his own bill opens, another user's is
        // refused in the view check's words and nothing opens (no empty bill window with 保存).
        w.reset();
        registerBills();
        QString opened;
        test::onModal([&opened](QWidget* d) {
            if (auto* b = qobject_cast<TFM_SALEBILL*>(d)) opened = QString::number(b->CurrentBillIdx());
            d->close();
        });
        QVERIFY(OpenBillByType(14, idx));
        QCOMPARE(opened, QString::number(idx));
        mb::script::clearShown();
        QVERIFY(!OpenBillByType(14, 906));
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("您没有查看该单据的权限！")});
        QCOMPARE(mb::script::last().caption, QStringLiteral("销售开单"));
        for (QWidget* t : QApplication::topLevelWidgets()) QVERIFY2(!qobject_cast<TFM_SALEBILL*>(t), "a bill window was left open");
        sharedOpeners() = SharedOpeners{};
    }

    // A clerk without the sales price right: his sale bill hides the prices, and Enter in a quantity
    // ends the line as Enter in the price would, so the price he types next (told that the right is
    // his now) goes into no remark unseen. The right given while he is logged in holds in his next
    // sale bill, which shows the price where Enter in the quantity leads.
    void priceRightGivenWhileLoggedIn() {
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKGoods, LOOKDanwei, "
                                          "LOOKCangku, LOOKZhanghu) VALUES ('pclerk', N'开单员', '', 0, 0, 0, 1, 1, 1, 1, 1)")));
        const int clerk = int(scalar(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'pclerk'")));
        QVERIFY(clerk > 1);
        QVERIFY(ExecFixtureSQL(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 14, 7)").arg(clerk)));
        const ClerkTurn turn;
        const auto openers = qScopeGuard([] { sharedOpeners() = SharedOpeners{}; });
        QVERIFY(asUser(clerk, QStringLiteral("开单员"), false));
        const auto priceShown = [](TGoodsBillForm* bill) {
            const auto c = bill->GrdDetail->column(QStringLiteral("beunitpricebill"));
            return c && c->visible;
        };

        std::unique_ptr<QWidget> w(ShowSaleBill(false, -1));
        auto* sale = qobject_cast<TFM_SALEBILL*>(w.get());
        QVERIFY2(sale, qPrintable(shownTexts().join(QLatin1Char('|'))));
        QVERIFY(!priceShown(sale));
        QVERIFY(ExecFixtureSQL(QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX, SALEPRICE) VALUES (%1, 1)").arg(clerk)));

        writeBill(sale, 1, 20);
        showActive(sale);
        DBGrid* g = sale->GrdDetail;
        auto* model = static_cast<DataSetModel*>(g->model());
        g->setFocus();
        g->setCurrentIndex(model->index(0, model->columnOfField(QStringLiteral("numbill"))));
        QTest::keyClick(g, '5');
        QVERIFY(sale->GridEditing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!sale->GridEditing());
        QCoreApplication::processEvents();
        QTest::keyClick(g, '1');
        QVERIFY(sale->GridEditing());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        ClientDataSet& l = sale->CdsDetail;
        const auto at = [&](int row, const char* field) { return l.valueAt(row, l.fieldIndex(QString::fromLatin1(field))); };
        QCOMPARE(at(0, "REMARK").toString(), QString());
        QCOMPARE(at(0, "numbill").toDouble(), 5.0);
        // The new line took what was typed, in plain sight.
        QCOMPARE(l.recordCount(), 2);
        QCOMPARE(at(1, "GoodName").toString(), QStringLiteral("12"));
        sale->CdsDetail.cancelUpdates();
        w.reset();

        std::unique_ptr<QWidget> next(ShowSaleBill(false, -1));
        auto* again = qobject_cast<TFM_SALEBILL*>(next.get());
        QVERIFY(again);
        QVERIFY(priceShown(again));
    }

    void voidAndUnvoid() {
        std::unique_ptr<QWidget> w(ShowSaleBill(true, 906));
        auto* bill = qobject_cast<TFM_SALEBILL*>(w.get());
        QVERIFY(bill);
        bill->VoidAction();
        QCOMPARE(mb::script::last().text, QStringLiteral("作废成功！"));
        // Under the application's title with the information icon, as the other notices have one.
        QCOMPARE(mb::script::last().caption, mb::ApplicationTitle());
        QCOMPARE(mb::script::last().icon, mb::Icon::Information);
        QCOMPARE(bill->lblState->text(), QStringLiteral("已作废"));
        QVERIFY(bill->CdsMain.readOnly());
        QVERIFY(bill->acts.actUnCancleData->isEnabled());
        QVERIFY(!bill->acts.actSaveData->isEnabled());
        bill->UnvoidAction();
        QCOMPARE(mb::script::last().text, QStringLiteral("反作废成功！"));
        QCOMPARE(bill->lblState->text(), QString());
        QVERIFY(!bill->CdsMain.readOnly());
    }

    // A receipt settles an audited sale while its window stays open: the window shows the amount
    // settled (已结金额) as it stands whenever it becomes the active window again, as a window of its own
    // and in the main window's work area, without a change to send and without a move to another bill.
    void settledAmountShownWhenActivated() {
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, TRADEUNITIDX, STMIDX, DepartID, "
                                          "OperID, AUDIT, ISCANCLE, ishongchong, AFDISCNTMONEY, HAVEPAYSUM) VALUES (916, 'XSKD-T-16', '2026-03-03', 14, "
                                          "901, 902, 1, 2, 1, 0, 0, 1000, 0)")));
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, SNO, GoodID, GoodName, GoodUnit, unitrate, numbill, NUMBER, "
                                          "beunitpricebill, AGIO, UNITPRICEBILL, UNITPRICE, AFAGIOPRICE, AFDISCOUNTMONEY, CostID) VALUES "
                                          "(917, 916, 1, 903, N'有库存', N'个', 1, 10, 10, 100, 1, 100, 100, 1000, 1000, 10002)")));
        std::unique_ptr<QWidget> w(ShowSaleBill(true, 916));
        auto* bill = qobject_cast<TFM_SALEBILL*>(w.get());
        QVERIFY(bill);
        auto* settled = bill->findChild<QLineEdit*>(QStringLiteral("edtHAVEPAYSUM"));
        QVERIFY(settled);
        QCOMPARE(settled->text(), QStringLiteral("0.00"));
        QWidget other;
        showActive(bill);
        other.show();
        // What the audit of a receipt of 600 against the sale leaves in its header.
        const auto settle = [](double amount) {
            return ExecFixtureSQL(QStringLiteral("UPDATE DEIM_SALEBILLMTB SET HAVEPAYSUM = %1 WHERE IDX = 916").arg(amount));
        };
        QVERIFY(settle(600));
        QApplication::setActiveWindow(&other);
        QCOMPARE(settled->text(), QStringLiteral("0.00"));
        QApplication::setActiveWindow(bill);
        QCOMPARE(settled->text(), QStringLiteral("600.00"));
        QCOMPARE(bill->CdsMain.value(QStringLiteral("HAVEPAYSUM")).toDouble(), 600.0);
        QCOMPARE(bill->CdsMain.changeCount(), 0);
        QVERIFY(bill->CdsMain.readOnly());
        QCOMPARE(bill->lblState->text(), QStringLiteral("已审核"));
        QCOMPARE(bill->CurrentBillIdx(), 916);

        // In the work area: the window's frame made the active one again shows the rest settled.
        bill->hide();
        QMdiArea area;
        area.resize(1100, 700);
        QMdiSubWindow* frame = area.addSubWindow(bill);
        QVERIFY(bill->Show() == kSOk);
        // The window goes back to the test's hold when the area goes.
        const auto detach = qScopeGuard([frame] { frame->setWidget(nullptr); });
        QMdiSubWindow* otherFrame = area.addSubWindow(new QWidget);
        area.show();
        QApplication::setActiveWindow(&area);
        otherFrame->show();
        area.setActiveSubWindow(otherFrame);
        QVERIFY(settle(1000));
        QCOMPARE(settled->text(), QStringLiteral("600.00"));
        area.setActiveSubWindow(frame);
        QCOMPARE(settled->text(), QStringLiteral("1000.00"));
        test::shot(QStringLiteral("sale-settled"));
        QCOMPARE(bill->CdsMain.changeCount(), 0);
        // Reversing the receipt gives the amount back, shown as well.
        area.setActiveSubWindow(otherFrame);
        QVERIFY(settle(0));
        area.setActiveSubWindow(frame);
        QCOMPARE(settled->text(), QStringLiteral("0.00"));
    }

    // A colleague changed a line since the window loaded the bill: "保存单据" on the same field shows
    // the server's refusal, never "保存成功！", and the colleague's value stays; the window then offers
    // the stored bill and says what each answer does. No: the clerk's values (his remark, 4 in place of
    // 3) stay on screen as a bill never saved, marked so, and his next save stores them as a new bill
    // without asking again; the stored bill keeps the colleague's change. Yes shows the stored bill, the
    // colleague's remark, with nothing pending, and on it the same change saves.
    void staleLineShowsTheRefusal() {
        const auto storedLine = [](const QString& where, const char* field) {
            return test::firstValue(QStringLiteral("SELECT %1 FROM DEIM_SALEBILLSUB WHERE %2").arg(QLatin1String(field), where));
        };
        for (const bool takeStored : {false, true}) {
            const QByteArray tag = takeStored ? "Yes" : "No";
            const QString colleagues = takeStored ? QStringLiteral("同事的第二个备注") : QStringLiteral("同事的备注");
            std::unique_ptr<QWidget> w(ShowSaleBill(true, 906));
            auto* bill = qobject_cast<TFM_SALEBILL*>(w.get());
            QVERIFY(bill);
            QVERIFY(ExecFixtureSQL(QStringLiteral("UPDATE DEIM_SALEBILLSUB SET REMARK = N'%1' WHERE IDX = 907").arg(colleagues)));
            QVERIFY(bill->CdsDetail.locate(QStringLiteral("IDX"), Variant(int32_t(907))));
            bill->CdsDetail.edit();
            bill->CdsDetail.fieldByName(QStringLiteral("REMARK")).setValue(Variant(QStringLiteral("我的备注")));
            bill->CdsDetail.post();
            QVERIFY(test::typeCell(bill->GrdDetail->model(), bill->CdsDetail.recNo() - 1, QStringLiteral("numbill"), 4));
            QCOMPARE(bill->CdsDetail.value(QStringLiteral("IDX")).toInt(), 907);
            QTimer::singleShot(0, [] {
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<TFRM_SetDialog*>(t)) d->btnSave->click();
            });
            mb::script::clearShown();
            mb::script::queue(mb::Ok);
            mb::script::queue(takeStored ? mb::Yes : mb::No);
            bill->SaveChoice();
            QVERIFY2(mb::script::shown().size() == 2, qPrintable(shownTexts().join(QLatin1Char('|'))));
            QCOMPARE(mb::script::shown().at(0).text, QStringLiteral("该记录在您打开后已被其他用户修改，不能保存！请重新打开后再修改。"));
            QCOMPARE(mb::script::shown().at(0).caption, QStringLiteral("错误提示"));
            const mb::ShownBox asked = mb::script::shown().at(1);
            QVERIFY2(asked.text.startsWith(QStringLiteral("是否重新打开已保存的单据？")), qPrintable(asked.text));
            QVERIFY2(asked.text.contains(QStringLiteral("否：您的修改留在窗口中，作为一张未保存的新单据")), qPrintable(asked.text));
            QCOMPARE(asked.caption, bill->windowTitle());
            QCOMPARE(asked.buttons, mb::Buttons::YesNo);
            QCOMPARE(storedLine(QStringLiteral("IDX = 907"), "REMARK")->toString(), colleagues);
            QCOMPARE(storedLine(QStringLiteral("IDX = 907"), "numbill")->toDouble(), 3.0);
            auto* storedButton = bill->findChild<QPushButton*>(QStringLiteral("btnStoredBill"));
            QVERIFY2(storedButton, tag);
            if (!takeStored) {
                // His values as a bill never saved, said so, with the stored bill one click away.
                QCOMPARE(bill->CurrentBillIdx(), -1);
                QCOMPARE(bill->stbr_main->currentMessage(), QStringLiteral("未保存（该单据已被他人修改）"));
                QCOMPARE(bill->lblState->text(), QStringLiteral("未保存"));
                QVERIFY(bill->edtBillNumber->text() != QStringLiteral("XSKD-T-1"));
                QVERIFY(!storedButton->isHidden());
                QVERIFY(bill->btnSave->isEnabled());
                // Saved again: no question, a new bill of his figures; the stored one keeps the colleague's.
                mb::script::clearShown();
                QTimer::singleShot(0, [] {
                    for (QWidget* t : QApplication::topLevelWidgets())
                        if (auto* d = qobject_cast<TFRM_SetDialog*>(t)) d->btnSave->click();
                });
                bill->SaveChoice();
                QCOMPARE(shownTexts(), QStringList{QStringLiteral("保存成功！")});
                const int copy = bill->CurrentBillIdx();
                QVERIFY(copy > 0 && copy != 906);
                QCOMPARE(bill->stbr_main->currentMessage(), QStringLiteral("未审核"));
                QVERIFY(storedButton->isHidden());
                const QString copied = QStringLiteral("MAINTABLEIDX = %1 AND GoodID = 903").arg(copy);
                QCOMPARE(storedLine(copied, "REMARK")->toString(), QStringLiteral("我的备注"));
                QCOMPARE(storedLine(copied, "numbill")->toDouble(), 4.0);
                QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(copy)), 2.0);
                QCOMPARE(storedLine(QStringLiteral("IDX = 907"), "REMARK")->toString(), colleagues);
                QCOMPARE(storedLine(QStringLiteral("IDX = 907"), "numbill")->toDouble(), 3.0);
                QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLMTB WHERE BILLNUMBER = 'XSKD-T-1'")), 1.0);
                continue;
            }
            QCOMPARE(bill->CurrentBillIdx(), 906);
            QVERIFY(bill->CdsDetail.locate(QStringLiteral("IDX"), Variant(int32_t(907))));
            QCOMPARE(bill->CdsDetail.value(QStringLiteral("REMARK")).toString(), colleagues);
            QCOMPARE(bill->CdsDetail.changeCount(), 0);
            QCOMPARE(bill->CdsMain.changeCount(), 0);
            QCOMPARE(bill->edtBillNumber->text(), QStringLiteral("XSKD-T-1"));
            QVERIFY(storedButton->isHidden());
            // On the stored bill the same change saves.
            bill->CdsDetail.edit();
            bill->CdsDetail.fieldByName(QStringLiteral("REMARK")).setValue(Variant(QStringLiteral("我的备注")));
            bill->CdsDetail.post();
            mb::script::clearShown();
            QVERIFY2(bill->SaveBill(), qPrintable(shownTexts().join(QLatin1Char('|'))));
            QCOMPARE(storedLine(QStringLiteral("IDX = 907"), "REMARK")->toString(), QStringLiteral("我的备注"));
        }
    }

    // A clerk keeps an unaudited sale open (2 × 50) and changes its quantity to 5; meanwhile a colleague
    // audits it through his own session. The save is refused with the server's text and the window offers
    // the stored bill. No: the clerk's 5 × 50 = 250.00 stay on screen as a bill never saved, marked so,
    // never stamped 已审核 nor with the colleague as auditor, and detached from the stored bill: saving
    // them makes a new bill, and one button shows the stored bill, 2 / 100.00 audited by the colleague.
    // Yes shows the stored bill at once.
    void auditedMeanwhileKeepsAnUnsavedCopy() {
        QVERIFY(test::insertGoods(950, QStringLiteral("审核货品")));
        QVERIFY(test::insertStock(951, 950, 902, 8, 40));
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL) "
                                          "VALUES ('tsh', N'同事', '', 1, 0, 1, 1)")));
        const int colleagueIdx = int(scalar(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'tsh'")));
        QVERIFY(colleagueIdx > 1);
        QVERIFY(ExecFixtureSQL(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) "
                                              "SELECT %1, OBJECTIDX, 1023 FROM STM_RIGHTOBJECT")
                                   .arg(colleagueIdx)));
        test::Client colleague(server_.port());
        colleague.bind(colleagueIdx);
        const auto stored = [](int idx, const char* field) {
            return test::firstValue(QStringLiteral("SELECT %1 FROM DEIM_SALEBILLMTB WHERE IDX = %2").arg(QLatin1String(field)).arg(idx));
        };
        const auto storedQty = [](int idx) { return scalar(QStringLiteral("SELECT sum(numbill) FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(idx)); };
        // The 过账提示 answered with "保存单据".
        const auto saveChoice = [](TGoodsBillForm* w) {
            QTimer::singleShot(0, [] {
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<TFRM_SetDialog*>(t)) d->btnSave->click();
            });
            w->SaveChoice();
        };
        const auto showsColleague = [](QWidget* w) {
            for (const QLineEdit* e : w->findChildren<QLineEdit*>())
                if (e->text() == QStringLiteral("同事")) return true;
            return false;
        };
        enum class After { StoredBill, SaveAgain, TakeStored };
        for (const After after : {After::StoredBill, After::SaveAgain, After::TakeStored}) {
            const QByteArray tag = QByteArray::number(int(after));
            mb::script::clearShown();
            std::unique_ptr<QWidget> w(ShowSaleBill(false, -1));
            auto* bill = qobject_cast<TFM_SALEBILL*>(w.get());
            QVERIFY(bill);
            fillHeader(bill);
            sharedOpeners().findGoods = [](Variant& out) {
                out = Variant(test::pickedGoods({{.goods = 950, .name = QStringLiteral("审核货品"), .price = 50}}));
            };
            bill->AddPickedGoods();
            QVERIFY(test::typeCell(bill->GrdDetail->model(), 0, QStringLiteral("numbill"), 2));
            QVERIFY2(bill->SaveBill(), qPrintable(shownTexts().join(QLatin1Char('|'))));
            QVERIFY(bill->LoadBill(0));
            const int idx = bill->CurrentBillIdx();
            QVERIFY(idx > 0);
            const QString number = bill->edtBillNumber->text();
            QCOMPARE(bill->stbr_main->currentMessage(), QStringLiteral("未审核"));
            QCOMPARE(bill->edtTotalBefore->text(), QStringLiteral("100.00"));
            // The clerk changes the quantity; the colleague audits the bill as stored.
            QVERIFY(test::typeCell(bill->GrdDetail->model(), 0, QStringLiteral("numbill"), 5));
            QCOMPARE(bill->edtTotalBefore->text(), QStringLiteral("250.00"));
            const test::BillAnswer audit = test::postBillAnswer(colleague.main, "USALEUpdateAuditBill", "UDeltaDataAudit", idx);
            QVERIFY2(audit.ok, qPrintable(audit.error));
            QCOMPARE(stored(idx, "AuditMan")->toString(), QStringLiteral("同事"));

            mb::script::clearShown();
            mb::script::queue(mb::Ok);
            mb::script::queue(after == After::TakeStored ? mb::Yes : mb::No);
            saveChoice(bill);
            QCOMPARE(mb::script::shown().size(), 2);
            QCOMPARE(mb::script::shown().at(0).text, QStringLiteral("单据已审核，不能修改！"));
            const mb::ShownBox asked = mb::script::shown().at(1);
            QVERIFY2(asked.text.startsWith(QStringLiteral("是否重新打开已保存的单据？")), qPrintable(asked.text));
            QCOMPARE(asked.caption, bill->windowTitle());
            QCOMPARE(asked.buttons, mb::Buttons::YesNo);
            // The stored bill is the audited 2 × 50 whatever the answer.
            QCOMPARE(storedQty(idx), 2.0);
            QCOMPARE(stored(idx, "AFDISCNTMONEY")->toDouble(), 100.0);
            QVERIFY(stored(idx, "AUDIT")->toBool());
            auto* storedButton = bill->findChild<QPushButton*>(QStringLiteral("btnStoredBill"));
            if (after != After::TakeStored) {
                // His values as a bill never saved, said so: no 已审核, no auditor, writable, nothing to print.
                const QString unsaved = QStringLiteral("未保存（该单据已被他人审核）");
                QCOMPARE(bill->stbr_main->currentMessage(), unsaved);
                QCOMPARE(bill->lblState->text(), QStringLiteral("未保存"));
                QVERIFY2(!showsColleague(bill), tag);
                QVERIFY(bill->CdsMain.value(QStringLiteral("AuditMan")).toString().isEmpty());
                QVERIFY(!bill->CdsMain.value(QStringLiteral("AUDIT")).toBool());
                QCOMPARE(bill->CurrentBillIdx(), -1);
                QVERIFY(bill->edtBillNumber->text() != number);
                QCOMPARE(bill->CdsDetail.value(QStringLiteral("numbill")).toDouble(), 5.0);
                QCOMPARE(bill->edtTotalBefore->text(), QStringLiteral("250.00"));
                QVERIFY(!bill->CdsMain.readOnly());
                QVERIFY(!bill->CdsDetail.readOnly());
                QVERIFY(bill->btnSave->isEnabled());
                QVERIFY(!bill->btnPrint->isEnabled());
                QVERIFY(!bill->acts.actAuditData->isEnabled());
                QVERIFY(!bill->acts.actUnAuditData->isEnabled());
            }
            QVERIFY2(storedButton, tag);
            QCOMPARE(storedButton->isHidden(), after == After::TakeStored);
            if (after == After::StoredBill) {
                // One button: the leave question for the unsaved values, then the stored bill.
                mb::script::clearShown();
                mb::script::queue(mb::Yes);
                storedButton->click();
                QCOMPARE(shownTexts(), QStringList{QStringLiteral("是否确定退出单据？")});
            } else if (after == After::SaveAgain) {
                // Saved again: a new bill of its own, unaudited; the audited one stays as it is.
                mb::script::clearShown();
                saveChoice(bill);
                QCOMPARE(shownTexts(), QStringList{QStringLiteral("保存成功！")});
                const int copy = bill->CurrentBillIdx();
                QVERIFY(copy > 0 && copy != idx);
                QCOMPARE(bill->stbr_main->currentMessage(), QStringLiteral("未审核"));
                QVERIFY(bill->edtBillNumber->text() != number);
                QVERIFY(storedButton->isHidden());
                QCOMPARE(storedQty(copy), 5.0);
                QCOMPARE(stored(copy, "AFDISCNTMONEY")->toDouble(), 250.0);
                QVERIFY(!stored(copy, "AUDIT")->toBool());
                QCOMPARE(stored(copy, "BillMan")->toString(), QStringLiteral("admin"));
                QVERIFY(stored(copy, "AuditMan")->toString().isEmpty());
                QCOMPARE(storedQty(idx), 2.0);
                QVERIFY(stored(idx, "AUDIT")->toBool());
                continue;
            }
            // The stored bill on screen: audited by the colleague, 2 / 100.00, read-only.
            QCOMPARE(bill->CurrentBillIdx(), idx);
            QCOMPARE(bill->edtBillNumber->text(), number);
            QCOMPARE(bill->stbr_main->currentMessage(), QStringLiteral("已审核"));
            QCOMPARE(bill->lblState->text(), QStringLiteral("已审核"));
            QCOMPARE(bill->CdsMain.value(QStringLiteral("AuditMan")).toString(), QStringLiteral("同事"));
            QVERIFY(showsColleague(bill));
            QCOMPARE(bill->CdsDetail.value(QStringLiteral("numbill")).toDouble(), 2.0);
            QCOMPARE(bill->edtTotalBefore->text(), QStringLiteral("100.00"));
            QVERIFY(bill->CdsMain.readOnly());
            QVERIFY(bill->CdsDetail.readOnly());
            QVERIFY(!bill->btnSave->isEnabled());
            QVERIFY(storedButton->isHidden());
            QCOMPARE(bill->CdsMain.changeCount() + bill->CdsDetail.changeCount(), 0);
        }
    }
};

QTEST_MAIN(TestBillLive)
#include "tst_bill_live.moc"
