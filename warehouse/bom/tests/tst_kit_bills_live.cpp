// The assembly and disassembly windows against a real AppServer: the menu keys and bill openers, a
// BOM read into the lines (a failed read keeps them), rescaling by the header quantity, saving and
// auditing (components out, the finished good in at their cost), the red reversal, the disassembly's
// balance refusal and its posting back, and a new bill losing the closed-month flag.
#include "AppClient.h"
#include "BillFixtures.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "Dispatcher.h"
#include "ModalSteps.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "SharedRoutines.h"
#include "SmallDialogs.h"
#include "TestAppClient.h"
#include "WarehouseRegister.h"
#include "bom/Bom.h"
#include "bom/KitBills.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

using namespace belq;
using namespace belq::warehouse;
namespace mb = belq::msgbox;

namespace {

using test::ExecFixtureSQL;
using test::scalar;
using test::shownTexts;
using test::stockIn;

double line(TKitBillForm* w, int goods, const char* field) {
    ClientDataSet& l = w->CdsDetail;
    if (!l.locate(QStringLiteral("GOODIDX"), Variant(int32_t(goods)))) return -999;
    return l.fieldByName(QString::fromLatin1(field)).asFloat();
}

// A goods item's expected stock in a warehouse.
struct Stock {
    int goods, stm;
    double qty;
};

// Runs one of the window's posting actions and checks the box that tells it went through and the stock it leaves.
void posted(const std::function<void()>& act, const QString& told, const QList<Stock>& after) {
    mb::script::clearShown();
    act();
    QVERIFY2(shownTexts().contains(told), qPrintable(shownTexts().join(QLatin1Char('|'))));
    for (const Stock& s : after) QCOMPARE(stockIn(s.goods, s.stm), s.qty);
}

double head(TKitBillForm* w, const char* field) { return w->CdsMain.fieldByName(QString::fromLatin1(field)).asFloat(); }

std::unique_ptr<TKitBillForm> open(int type) { return std::unique_ptr<TKitBillForm>(qobject_cast<TKitBillForm*>(ShowKitBill(type, false, -1))); }

void header(TKitBillForm* w, const char* second, int out, int in) {
    w->SetHeaderValue(w->kind().warehouseField, Variant(int32_t(out)));
    w->SetHeaderValue(QString::fromLatin1(second), Variant(int32_t(in)));
    w->SetHeaderValue(QStringLiteral("DepartID"), Variant(int32_t(1)));
    w->SetHeaderValue(QStringLiteral("OperID"), Variant(int32_t(2)));
    w->SetHeaderValue(QStringLiteral("WORKSHOPIDX"), Variant(int32_t(920)));
}

}  // namespace

class TestKitBillsLive : public test::LiveBillTest {
    Q_OBJECT

    void bills() override {
        // Parts in warehouse 902: goods 932 (20 at 2.5), goods 933 (10 at 4). The finished good 931 is
        // assembled into warehouse 912; its BOM makes 2 of it from 3 of 932 and 1 of 933.
        QVERIFY(test::insertWarehouse(902, QStringLiteral("九号仓")));
        QVERIFY(test::insertWarehouse(912, QStringLiteral("十二号仓")));
        QVERIFY(test::insertGoods(931, QStringLiteral("成品931")));
        QVERIFY(test::insertGoods(932, QStringLiteral("零件932")));
        QVERIFY(test::insertGoods(933, QStringLiteral("零件933")));
        QVERIFY(test::insertStock(935, 932, 902, 2.5, 20));
        QVERIFY(test::insertStock(936, 933, 902, 4, 10));
        for (const char* sql :
             {"INSERT INTO BEIM_GOODPEIZHIMTB (IDX, GOODIDX, GOODNAME, GOODCODE, NUM) VALUES (940, 931, N'成品931', 'G931', 2)",
              "INSERT INTO BEIM_GOODPEIZHISUB (IDX, MAINTABLEIDX, GOODIDX, GOODNAME, GOODCODE, NUM) VALUES (941, 940, 932, N'零件932', 'G932', 3)",
              "INSERT INTO BEIM_GOODPEIZHISUB (IDX, MAINTABLEIDX, GOODIDX, GOODNAME, GOODCODE, NUM) VALUES (942, 940, 933, N'零件933', 'G933', 1)",
              "INSERT INTO BEIM_WORKSHOP (IDX, WorkShopCode, WorkShopName) VALUES (920, 'W920', N'一车间')"})
            QVERIFY2(ExecFixtureSQL(QString::fromUtf8(sql)), sql);
        registerBom();
    }

private slots:

    // Both windows open from their menu keys and from the bill openers, with a number of their prefix.
    void openers() {
        for (const auto& [key, opener, prefix] : {std::tuple{"TFRM_ZuZhuang", "ShowZuZhuang", "ZZD"}, std::tuple{"TFRM_chaixie", "ShowChaiXie", "CXD"}}) {
            std::unique_ptr<TKitBillForm> f(dynamic_cast<TKitBillForm*>(mainwin::CreateFormByClass(QString::fromLatin1(key))));
            auto* w = f.get();
            QVERIFY2(w, key);
            QVERIFY(w->CdsMain.fieldByName(QStringLiteral("BILLNUMBER")).asString().startsWith(QLatin1String(prefix)));
            QVERIFY(sharedOpeners().bills.count(QString::fromLatin1(opener)));
            QVERIFY(sharedOpeners().bills.count(QStringLiteral("Copy") + QString::fromLatin1(opener).mid(4)));
        }
        // The install and dismantle keys open a plain window named after its key, without a caption.
        for (const char* key : {"TFRM_INSTALLBILL", "TFRM_DISMANTLEBILL", "TFRM_DISMANTLECHECK"}) {
            std::unique_ptr<IFormInformation> f(mainwin::CreateFormByClass(QString::fromLatin1(key)));
            QVERIFY2(f, key);
            QString name, caption;
            f->GetName(name);
            f->GetCaption(caption);
            QCOMPARE(name, QString::fromLatin1(key).mid(1));
            QVERIFY(caption.isEmpty());
        }
    }

    // Assembly: the BOM fills the lines at cost, a quantity rescales them, the audit moves the stock
    // and the reversal moves it back.
    void assembly() {
        auto w = open(208);
        QVERIFY(w);
        header(w.get(), "STMIDX", 902, 912);
        QVERIFY(w->FillFromBom(931));
        QCOMPARE(head(w.get(), "NUM"), 2.0);
        QCOMPARE(w->CdsDetail.recordCount(), 2);
        QCOMPARE(line(w.get(), 932, "NUM"), 3.0);
        QCOMPARE(line(w.get(), 932, "KUCUNNUM"), 20.0);
        QCOMPARE(line(w.get(), 933, "SUMMONEY"), 4.0);
        QCOMPARE(head(w.get(), "SUMMONEY"), 11.5);
        // The header batch opens only for a batch-costed finished good.
        const int cost = int(head(w.get(), "CostCheckIdx"));
        QCOMPARE(w->edtBatch->isReadOnly(), cost != 10003);
        w->SetHeaderValue(QStringLiteral("CostCheckIdx"), Variant(int32_t(cost == 10003 ? 10002 : 10003)));
        w->ShowBillState();
        QCOMPARE(w->edtBatch->isReadOnly(), cost == 10003);
        w->SetHeaderValue(QStringLiteral("CostCheckIdx"), Variant(int32_t(cost)));
        w->ShowBillState();

        // A goods without a BOM: its text, and the lines stay.
        QVERIFY(!w->FillFromBom(932));
        QVERIFY(!shownTexts().isEmpty());
        QCOMPARE(w->CdsDetail.recordCount(), 2);
        QCOMPARE(head(w.get(), "NUM"), 2.0);

        // 2 -> 8: four times the parts; 933 runs short (8 wanted, 10 there: none short; 932: 12 of 20).
        // Then 0 falls back to the previous quantity and leaves the lines.
        w->SetHeaderValue(QStringLiteral("NUM"), Variant(8.0));
        QCOMPARE(line(w.get(), 932, "NUM"), 12.0);
        QCOMPARE(line(w.get(), 932, "SHENGNUM"), 8.0);
        QCOMPARE(line(w.get(), 933, "NUM"), 4.0);
        QCOMPARE(head(w.get(), "SUMMONEY"), 46.0);
        QCOMPARE(head(w.get(), "UPRICE"), 5.75);
        w->SetHeaderValue(QStringLiteral("NUM"), Variant(0.0));
        QCOMPARE(head(w.get(), "NUM"), 8.0);
        QCOMPARE(line(w.get(), 932, "NUM"), 12.0);
        // 8 -> 4: half again, with a shortage figure when it exceeds the stock (none here).
        w->SetHeaderValue(QStringLiteral("NUM"), Variant(4.0));
        QCOMPARE(line(w.get(), 932, "NUM"), 6.0);
        QCOMPARE(line(w.get(), 932, "QUENUM"), 0.0);
        QCOMPARE(head(w.get(), "SUMMONEY"), 23.0);

        // Typing a part's quantity in the grid reprices that line and the finished good; the amount
        // column takes no typing.
        auto* model = static_cast<DataSetModel*>(w->GrdDetail->model());
        QVERIFY(w->CdsDetail.locate(QStringLiteral("GOODIDX"), Variant(int32_t(933))));
        const int row = w->CdsDetail.recNo() - 1;
        QVERIFY(model->setData(model->index(row, model->columnOfField(QStringLiteral("NUM"))), 3.0, Qt::EditRole));
        QCOMPARE(line(w.get(), 933, "SUMMONEY"), 12.0);
        QCOMPARE(head(w.get(), "SUMMONEY"), 27.0);
        // The grid shows the unit cost with four decimals and the amount with two.
        QCOMPARE(w->GrdDetail->cellText(model->index(row, model->columnOfField(QStringLiteral("UPRICE")))), QStringLiteral("4.0000"));
        QCOMPARE(w->GrdDetail->cellText(model->index(row, model->columnOfField(QStringLiteral("SUMMONEY")))), QStringLiteral("12.00"));
        QVERIFY(w->GrdDetail->column(QStringLiteral("SUMMONEY")).has_value());
        QVERIFY(w->GrdDetail->column(QStringLiteral("SUMMONEY"))->readOnly);
        QVERIFY(model->setData(model->index(row, model->columnOfField(QStringLiteral("NUM"))), 2.0, Qt::EditRole));
        QCOMPARE(head(w.get(), "SUMMONEY"), 23.0);

        QVERIFY(w->SaveBill());
        const int idx = w->CurrentBillIdx();
        QVERIFY(idx > 0);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM DEIM_ZUZHUANGSUB WHERE MAINTABLEIDX = %1").arg(idx)), 2.0);
        // Its copy: the finished good, its quantity and amount, both warehouses and the parts at their
        // prices; a new quantity rescales the copied parts from the copied one.
        {
            std::unique_ptr<TKitBillForm> c(qobject_cast<TKitBillForm*>(CopyKitBill(208, idx)));
            QVERIFY(c);
            QVERIFY(c->CurrentBillIdx() <= 0);
            QCOMPARE(head(c.get(), "GOODIDX"), 931.0);
            QCOMPARE(head(c.get(), "NUM"), 4.0);
            QCOMPARE(head(c.get(), "SUMMONEY"), 23.0);
            QCOMPARE(head(c.get(), "OUTSTMIDX"), 902.0);
            QCOMPARE(head(c.get(), "STMIDX"), 912.0);
            QCOMPARE(c->CdsDetail.recordCount(), 2);
            QCOMPARE(line(c.get(), 932, "NUM"), 6.0);
            QCOMPARE(line(c.get(), 933, "SUMMONEY"), 8.0);
            c->SetHeaderValue(QStringLiteral("NUM"), Variant(2.0));
            QCOMPARE(line(c.get(), 932, "NUM"), 3.0);
        }
        posted([&] { w->AuditAction(); }, QStringLiteral("审核成功！"), {{932, 902, 14.0}, {933, 902, 8.0}, {931, 912, 4.0}});
        QCOMPARE(scalar(QStringLiteral("SELECT COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = 931 AND STMIDX = 912")), 5.75);

        posted([&] { w->acts.actUnAuditData->trigger(); }, QStringLiteral("红冲成功！"), {{932, 902, 20.0}, {933, 902, 10.0}, {931, 912, 0.0}});
    }

    // Disassembly: the goods leave at their cost, the parts must add up to it to the cent, and come in
    // at the user's split.
    void disassembly() {
        // Four finished goods at 5.75 to take apart.
        {
            auto a = open(208);
            QVERIFY(a);
            header(a.get(), "STMIDX", 902, 912);
            QVERIFY(a->FillFromBom(931));
            a->SetHeaderValue(QStringLiteral("NUM"), Variant(4.0));
            QVERIFY(a->SaveBill());
            a->AuditAction();
            QCOMPARE(stockIn(931, 912), 4.0);
        }
        auto w = open(209);
        QVERIFY(w);
        header(w.get(), "INSTMIDX", 912, 902);
        QVERIFY(w->FillFromBom(931));
        QCOMPARE(head(w.get(), "UPRICE"), 5.75);
        QCOMPARE(head(w.get(), "SUMMONEY"), 11.5);
        QCOMPARE(line(w.get(), 932, "SUMMONEY"), 7.5);

        // The user splits the cost by typing the parts' unit costs: a cent too much is refused, the
        // cent taken from the other part balances again.
        auto* model = static_cast<DataSetModel*>(w->GrdDetail->model());
        const auto typePrice = [&](int goods, double price) {
            QVERIFY(w->CdsDetail.locate(QStringLiteral("GOODIDX"), Variant(int32_t(goods))));
            const int row = w->CdsDetail.recNo() - 1;
            QVERIFY(model->setData(model->index(row, model->columnOfField(QStringLiteral("UPRICE"))), price, Qt::EditRole));
        };
        typePrice(933, 4.01);
        QCOMPARE(line(w.get(), 933, "SUMMONEY"), 4.01);
        mb::script::clearShown();
        QVERIFY(!w->SaveBill());
        QVERIFY2(shownTexts().contains(QStringLiteral("被拆金额和明细总额应该一致!")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        typePrice(932, 7.49 / 3);
        // A new unit cost of the goods moves the amount taken apart.
        w->SetHeaderValue(QStringLiteral("UPRICE"), Variant(6.0));
        QCOMPARE(head(w.get(), "SUMMONEY"), 12.0);
        w->SetHeaderValue(QStringLiteral("UPRICE"), Variant(5.75));
        QCOMPARE(head(w.get(), "SUMMONEY"), 11.5);
        QVERIFY(w->SaveBill());
        posted([&] { w->AuditAction(); }, QStringLiteral("审核成功！"), {{931, 912, 2.0}, {932, 902, 17.0}, {933, 902, 9.0}});

        posted([&] { w->acts.actUnAuditData->trigger(); }, QStringLiteral("红冲成功！"), {{931, 912, 4.0}, {932, 902, 14.0}, {933, 902, 8.0}});
    }

    // A disassembly without the goods taken apart is refused by the same check, with the one text,
    // each time it is saved from the save choice.
    void disassemblyWithoutGoodsRefusedAlike() {
        auto w = open(209);
        QVERIFY(w);
        header(w.get(), "INSTMIDX", 912, 902);
        sharedOpeners().findGoods = [](Variant& picked) { picked = Variant(test::pickedGoods({{.goods = 932, .cost = 2.5, .inStock = 20}})); };
        w->AddPickedGoods();
        sharedOpeners().findGoods = nullptr;
        QCOMPARE(w->CdsDetail.recordCount(), 1);
        for (int round = 0; round < 3; ++round) {
            mb::script::clearShown();
            test::onModal([](QWidget* d) {
                if (auto* set = qobject_cast<TFRM_SetDialog*>(d)) set->btnSave->click();
            });
            w->acts.actSaveData->trigger();
            QCOMPARE(shownTexts(), QStringList{QStringLiteral("被拆金额和明细总额应该一致!")});
        }
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM DEIM_CHAIXIEMTB WHERE GOODIDX IS NULL OR GOODIDX = 0")), 0);
    }

    // A batch-costed component takes the chosen batch with its price and usable stock; other lines
    // never ask for a batch.
    void componentBatch() {
        auto w = open(208);
        QVERIFY(w);
        header(w.get(), "STMIDX", 902, 912);
        QVERIFY(w->FillFromBom(931));
        int asked = 0;
        sharedOpeners().selectBatch = [&](int stm, int goods, QString& code, double& usable, double& price, int) {
            ++asked;
            if (stm != 902 || goods != 932) return 0;
            code = QStringLiteral("B7");
            usable = 2;
            price = 3.333;
            return 977;
        };
        QVERIFY(w->CdsDetail.locate(QStringLiteral("GOODIDX"), Variant(int32_t(933))));
        w->PickLineBatches();
        QCOMPARE(asked, 0);
        QVERIFY(w->CdsDetail.locate(QStringLiteral("GOODIDX"), Variant(int32_t(932))));
        w->CdsDetail.edit();
        w->CdsDetail.fieldByName(QStringLiteral("CostCheckIdx")).setValue(Variant(int32_t(10003)));
        w->CdsDetail.post();
        w->PickLineBatches();
        QCOMPARE(asked, 1);
        QCOMPARE(w->CdsDetail.fieldByName(QStringLiteral("BATCHCODE")).asString(), QStringLiteral("B7"));
        QCOMPARE(line(w.get(), 932, "INPRICEIDX"), 977.0);
        QCOMPARE(line(w.get(), 932, "SUMMONEY"), 10.0);  // 3 x 3.333 to the cent
        QCOMPARE(line(w.get(), 932, "QUENUM"), 1.0);     // 3 wanted, 2 in the batch
        QCOMPARE(head(w.get(), "SUMMONEY"), 14.0);
        sharedOpeners().selectBatch = nullptr;
    }

    // One click into the disassembly's empty grid makes one empty line (the assembly's takes 添加明细);
    // a goods item picked while the user stands on it fills that line; the next picks append, and a goods item already on the bill is skipped.
    void pickedGoodsFillTheEmptyLine() {
        for (const auto& [type, second, out, in] : {std::tuple{208, "STMIDX", 902, 912}, std::tuple{209, "INSTMIDX", 912, 902}}) {
            auto w = open(type);
            QVERIFY(w);
            header(w.get(), second, out, in);
            QCOMPARE(w->CdsDetail.recordCount(), 0);
            w->show();
            QWidget* grid = w->GrdDetail->viewport();
            QVERIFY(grid->height() > 3 * w->GrdDetail->verticalHeader()->defaultSectionSize());
            QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(5, grid->height() - 5));
            // The assembly's grid appends nothing on a click: its line comes from 添加明细.
            if (type == 208) {
                QCOMPARE(w->CdsDetail.recordCount(), 0);
                w->actAddLine->trigger();
            }
            QCOMPARE(w->CdsDetail.recordCount(), 1);
            QCOMPARE(w->CdsDetail.fieldByName(QStringLiteral("GOODIDX")).asInteger(), 0);
            const auto pick = [&](const QList<test::PickedGoods>& rows) {
                sharedOpeners().findGoods = [rows](Variant& picked) { picked = Variant(test::pickedGoods(rows)); };
                w->AddPickedGoods();
            };
            pick({{.goods = 932, .cost = 2.5, .inStock = 20}});
            QCOMPARE(w->CdsDetail.recordCount(), 1);
            QCOMPARE(line(w.get(), 932, "NUM"), 1.0);
            QCOMPARE(line(w.get(), 932, "UPRICE"), 2.5);
            pick({{.goods = 932, .cost = 2.5, .inStock = 20}, {.goods = 933, .cost = 4, .inStock = 10}});
            QCOMPARE(w->CdsDetail.recordCount(), 2);
            QCOMPARE(line(w.get(), 933, "SUMMONEY"), 4.0);
            QVERIFY(w->CdsDetail.locate(QStringLiteral("GOODIDX"), Variant(int32_t(932))));
            const int first = w->CdsDetail.fieldByName(QStringLiteral("IDX")).asInteger();
            QVERIFY(w->CdsDetail.locate(QStringLiteral("GOODIDX"), Variant(int32_t(933))));
            QVERIFY(first < 0 && w->CdsDetail.fieldByName(QStringLiteral("IDX")).asInteger() < 0);
            QVERIFY(first != w->CdsDetail.fieldByName(QStringLiteral("IDX")).asInteger());
        }
        sharedOpeners().findGoods = nullptr;
    }

    // The clerk picks the kit through the >> of its name (a double-click on its row in the BOM list),
    // after choosing 业务员 last: the keyboard is then in the kit quantity with the BOM's 2 selected
    // whole, so the 4 typed is the quantity and the ↓ after it moves on without touching 业务员. A later
    // click into the quantity selects it whole too: "1" typed gives 1 kit, not 41.
    void kitQuantityTakesTheTypedFigure() {
        for (const int type : {208, 209}) {
            const QString what = QString::number(type);
            auto w = open(type);
            QVERIFY(w);
            header(w.get(), type == 208 ? "STMIDX" : "INSTMIDX", type == 208 ? 902 : 912, type == 208 ? 912 : 902);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            QApplication::setActiveWindow(w.get());
            auto* oper = w->findChild<QComboBox*>(QStringLiteral("cmbOperID"));
            QVERIFY(oper);
            const QString operName = oper->currentText();
            QVERIFY(!operName.isEmpty());
            oper->setFocus(Qt::MouseFocusReason);
            test::onModal([](QWidget* d) {
                auto* list = qobject_cast<TFRM_ZUCHAIGood*>(d);
                if (!list) {
                    d->close();
                    return;
                }
                QVERIFY(list->cltdsMain.locate(QStringLiteral("GOODIDX"), Variant(int32_t(931))));
                const QModelIndex row = list->dsMain->index(list->cltdsMain.recNo() - 1, list->dsMain->columnOfField(QStringLiteral("GOODNAME")));
                static_cast<QAbstractItemView*>(list->grdMain)->scrollTo(row);
                const QPoint at = list->grdMain->visualRect(row).center();
                QTest::mouseClick(list->grdMain->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->grdMain->viewport(), Qt::LeftButton, {}, at);
                if (d->isVisible()) d->close();
            });
            QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("btnGOODNAME")), Qt::LeftButton);
            QCOMPARE(head(w.get(), "GOODIDX"), 931.0);
            QCOMPARE(head(w.get(), "NUM"), 2.0);
            // The bill is the active window again once the list has closed.
            QApplication::setActiveWindow(w.get());
            QVERIFY2(QApplication::focusWidget() == w->edtNum,
                     qPrintable(what + QLatin1String(": focus on ") + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString())));
            QCOMPARE(w->edtNum->selectedText(), w->edtNum->text());
            QTest::keyClicks(w->edtNum, QStringLiteral("4"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QVERIFY2(QApplication::focusWidget() != w->edtNum, qPrintable(what));
            QCOMPARE(head(w.get(), "NUM"), 4.0);
            QCOMPARE(line(w.get(), 932, "NUM"), 6.0);
            QCOMPARE(head(w.get(), "OperID"), 2.0);
            QCOMPARE(oper->currentText(), operName);

            QTest::mouseClick(w->edtNum, Qt::LeftButton, {}, w->edtNum->rect().center());
            QCOMPARE(QApplication::focusWidget(), w->edtNum);
            QTest::keyClicks(w->edtNum, QStringLiteral("1"));
            QTest::keyClick(w->edtNum, Qt::Key_Tab);
            QCOMPARE(head(w.get(), "NUM"), 1.0);
            QCOMPARE(line(w.get(), 932, "NUM"), 1.5);
            QCOMPARE(line(w.get(), 933, "NUM"), 0.5);
        }
    }

    // A bill of a closed month refuses the audit; a new bill starts without the flag.
    void closedMonthFlag() {
        auto w = open(208);
        QVERIFY(w);
        w->closedMonth = true;
        w->CdsMain.checkBrowseMode();
        mb::script::clearShown();
        QVERIFY(!w->AuditBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("已经月结，不能审核！"));
        QVERIFY(w->NewBill());
        QVERIFY(!w->closedMonth);
    }

    // A part's unit cost typed into the disassembly's 单价 keeps its four decimals up to the stored
    // line: 3 at 14.6425 (43.9275) and 1 at 6.07 split the 50.00 taken apart, to the cent.
    void typedUnitCostKeepsItsDecimals() {
        auto w = open(209);
        QVERIFY(w);
        header(w.get(), "INSTMIDX", 912, 902);
        QVERIFY(w->FillFromBom(931));
        w->SetHeaderValue(QStringLiteral("UPRICE"), Variant(25.0));
        QCOMPARE(head(w.get(), "SUMMONEY"), 50.0);
        auto* model = static_cast<DataSetModel*>(w->GrdDetail->model());
        const auto typePrice = [&](int goods, const char* text) {
            QVERIFY(w->CdsDetail.locate(QStringLiteral("GOODIDX"), Variant(int32_t(goods))));
            QVERIFY(test::typeIntoCell(w->GrdDetail, w->CdsDetail.recNo() - 1, QStringLiteral("UPRICE"), QString::fromLatin1(text)));
        };
        typePrice(932, "14.6425");
        typePrice(933, "6.07");
        QCOMPARE(line(w.get(), 932, "UPRICE"), 14.6425);
        QVERIFY(w->CdsDetail.locate(QStringLiteral("GOODIDX"), Variant(int32_t(932))));
        QCOMPARE(w->GrdDetail->cellText(model->index(w->CdsDetail.recNo() - 1, model->columnOfField(QStringLiteral("UPRICE")))), QStringLiteral("14.6425"));
        QVERIFY(w->SaveBill());
        const double stored = scalar(QStringLiteral("SELECT UPRICE FROM DEIM_CHAIXIESUB WHERE MAINTABLEIDX = %1 AND GOODIDX = 932").arg(w->CurrentBillIdx()));
        QVERIFY2(std::fabs(stored - 14.6425) < 1e-9, qPrintable(QString::number(stored, 'g', 15)));
    }
};

QTEST_MAIN(TestKitBillsLive)
#include "tst_kit_bills_live.moc"
