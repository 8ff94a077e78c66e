// The eight warehouse bills against a real AppServer: their menu keys, picture buttons and openers,
// the order of the save checks, a transfer at cost with a batch split, a count that sets the stock, a
// revaluation that moves the cost and not the quantity, a requisition audited and reversed, a return
// deleted only after the question, a finished-product receipt and its copy, and the closed month.
#include "AppClient.h"
#include "BillFixtures.h"
#include "Commands.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "Dispatcher.h"
#include "GridCursor.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "Rights.h"
#include "SharedRoutines.h"
#include "TestAppClient.h"
#include "bills/WarehouseBill.h"
#include "bills/WarehouseBillsRegister.h"
#include "goods/FindGoods.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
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

void pick(TWarehouseBillForm* w, int goods, int costMethod, double cost, double inStock) {
    sharedOpeners().findGoods = [=](Variant& out) {
        out = Variant(test::pickedGoods(
            {{.goods = goods, .name = QStringLiteral("货品%1").arg(goods), .costMethod = costMethod, .price = cost, .cost = cost, .inStock = inStock}}));
    };
    w->AddPickedGoods();
}

// Types into the cell of the current bill's line `row` as a user does.
void type(TWarehouseBillForm* w, int row, const char* field, double value) {
    QVERIFY2(test::typeCell(w->GrdDetail->model(), row, QString::fromLatin1(field), value), field);
}

double line(TWarehouseBillForm* w, int sno, const char* field) {
    ClientDataSet& l = w->CdsDetail;
    if (!l.locate(QStringLiteral("SNO"), Variant(int32_t(sno)))) return -999;
    return l.fieldByName(QString::fromLatin1(field)).asFloat();
}

// The header of a bill in warehouse 902, department 1 and operator 2 (and workshop 920 where it has one).
void header(TWarehouseBillForm* w, int warehouse = 902) {
    w->SetHeaderValue(w->kind().warehouseField, Variant(int32_t(warehouse)));
    w->SetHeaderValue(QStringLiteral("DepartID"), Variant(int32_t(1)));
    w->SetHeaderValue(QStringLiteral("OperID"), Variant(int32_t(2)));
    if (w->spec().workshop) w->SetHeaderValue(QStringLiteral("WORKSHOPIDX"), Variant(int32_t(920)));
}

std::unique_ptr<TWarehouseBillForm> open(int type, bool existing = false, int idx = -1) {
    return std::unique_ptr<TWarehouseBillForm>(qobject_cast<TWarehouseBillForm*>(ShowWarehouseBill(type, existing, idx)));
}

}  // namespace

class TestWarehouseLive : public test::LiveBillTest {
    Q_OBJECT

    void bills() override {
        // Two warehouses; goods 903 by moving average (40 at 8 in 902), goods 913 by batch (batch B1: 10
        // at 5 in 902), goods 923 by moving average (4 at 10 in 902); a workshop.
        QVERIFY(test::insertWarehouse(902, QStringLiteral("九号仓")));
        QVERIFY(test::insertWarehouse(912, QStringLiteral("十二号仓")));
        QVERIFY(test::insertGoods(903, QStringLiteral("货品903")));
        QVERIFY(test::insertGoods(913, QStringLiteral("货品913"), 10003));
        QVERIFY(test::insertGoods(923, QStringLiteral("货品923")));
        QVERIFY(test::insertGoods(953, QStringLiteral("货品953")));
        QVERIFY(test::insertGoods(963, QStringLiteral("货品963")));
        QVERIFY(test::insertStock(905, 903, 902, 8, 40));
        QVERIFY(test::insertStock(906, 913, 902, 5, 10));
        QVERIFY(test::insertStock(907, 923, 902, 10, 4));
        for (const char* sql : {"INSERT INTO DEIM_INPRICETAB (IDX, GOODSIDX, STMIDX, BATCHCODE, STOCKPRICE, STOCKNUMBER, USABLENUMBER) "
                                "VALUES (915, 913, 902, 'B1', 5, 10, 10)",
                                "INSERT INTO BEIM_WORKSHOP (IDX, WorkShopCode, WorkShopName) VALUES (920, 'W920', N'一车间')"})
            QVERIFY2(ExecFixtureSQL(QString::fromUtf8(sql)), sql);
        registerWarehouseBills();
    }

private slots:

    // Every bill opens from its menu key with a number of its prefix; the opener table, the copiers,
    // the picture page and "库存初始化" reach them.
    void menuKeysOpenersAndButtons() {
        QStringList pageKeys;
        for (const mainwin::PageDef& page : mainwin::PageTable())
            for (const mainwin::PageRow& row : page.rows)
                for (const mainwin::PageButton& b : row.buttons)
                    if (b.command.key) pageKeys << QString::fromLatin1(b.command.key);
        for (const WarehouseBillSpec& s : WarehouseBillSpecs()) {
            IFormInformation* f = mainwin::CreateFormByClass(s.className);
            auto* w = dynamic_cast<TWarehouseBillForm*>(f);
            QVERIFY2(w, qPrintable(s.className));
            std::unique_ptr<TWarehouseBillForm> owned(w);
            QCOMPARE(w->CurrentBillIdx(), -1);
            QCOMPARE(w->kind().billType, s.kind.billType);
            QVERIFY2(w->edtBillNumber->text().startsWith(s.kind.prefix), qPrintable(w->edtBillNumber->text()));
            QVERIFY(pageKeys.contains(s.className));
            // The line amount has its column in the bill's stored layout.
            QVERIFY2(w->GrdDetail->column(s.kind.lineAfterField), qPrintable(s.className + QLatin1Char(' ') + s.kind.lineAfterField));
            QVERIFY(sharedOpeners().bills.count(BillOpenerName(s.kind.billType)));
            QVERIFY(sharedOpeners().bills.count(QStringLiteral("Copy") + s.opener.mid(4)));
        }
        bool opening = false;
        for (const mainwin::MenuEntry& e : mainwin::MenuTable())
            if (QString::fromUtf16(e.entry) == QStringLiteral("库存初始化")) {
                opening = true;
                std::unique_ptr<QWidget> w(dynamic_cast<QWidget*>(mainwin::CreateFormByClass(QString::fromLatin1(e.command.key))));
                auto* bill = qobject_cast<TWarehouseBillForm*>(w.get());
                QVERIFY(bill);
                QCOMPARE(bill->kind().billType, 9);
            }
        QVERIFY(opening);
        QVERIFY(shownTexts().isEmpty());
    }

    // The first failing check wins, in each bill's own order.
    void saveChecksInOrder() {
        struct Case {
            int type;
            std::function<void(TWarehouseBillForm*)> setup;
            QString text;
        };
        const auto noop = [](TWarehouseBillForm*) {};
        const auto dept = [](TWarehouseBillForm* w) { w->SetHeaderValue(QStringLiteral("DepartID"), Variant(int32_t(1))); };
        const std::vector<Case> cases{
            {5, noop, QStringLiteral("请选择部门！")},
            {5, [&](TWarehouseBillForm* w) { dept(w); }, QStringLiteral("仓库不能为空!")},
            {5,
             [&](TWarehouseBillForm* w) {
                 dept(w);
                 w->SetHeaderValue(QStringLiteral("STORAGEIDX"), Variant(int32_t(902)));
             },
             QStringLiteral("生产车间不能为空!")},
            {6, noop, QStringLiteral("仓库不能为空!")},
            {8, noop, QStringLiteral("请选择仓库！")},
            {8, [](TWarehouseBillForm* w) { w->SetHeaderValue(QStringLiteral("STORAGEIDX"), Variant(int32_t(902))); }, QStringLiteral("请选择部门！")},
            {12, [](TWarehouseBillForm* w) { w->SetHeaderValue(QStringLiteral("OUTSTOIDX"), Variant(int32_t(902))); }, QStringLiteral("请选择仓库！")},
            {12,
             [&](TWarehouseBillForm* w) {
                 dept(w);
                 w->SetHeaderValue(QStringLiteral("OUTSTOIDX"), Variant(int32_t(902)));
                 w->SetHeaderValue(QStringLiteral("INSTOIDX"), Variant(int32_t(902)));
             },
             QStringLiteral("两个仓库不能相同!")},
            {9, noop, QStringLiteral("请选择仓库！")},
            {11, noop, QStringLiteral("请选择部门！")},
            {11, [&](TWarehouseBillForm* w) { dept(w); }, QStringLiteral("货品信息不能为空!")},
            {13,
             [&](TWarehouseBillForm* w) {
                 header(w);
                 w->SetHeaderValue(QStringLiteral("OperID"), Variant(int32_t(0)));
                 pick(w, 903, 10002, 8, 40);
             },
             QStringLiteral("经手人不能为空!")},
        };
        for (const Case& c : cases) {
            auto w = open(c.type);
            QVERIFY(w);
            c.setup(w.get());
            mb::script::clearShown();
            QVERIFY(!w->ValidateBill());
            QCOMPARE(mb::script::last().text, c.text);
            QCOMPARE(mb::script::shown().size(), qsizetype(1));
        }
        // The requisition tests the books itself, the finished-product receipt not at all.
        AppClient->BooksOpened = false;
        {
            auto w = open(5);
            dept(w.get());
            QVERIFY(!w->ValidateBill());
            QCOMPARE(mb::script::last().text, QStringLiteral("系统未开帐，请先开帐!"));
            auto p = open(9);
            header(p.get());
            pick(p.get(), 903, 10002, 8, 40);
            mb::script::clearShown();
            QVERIFY(p->ValidateBill());
            QVERIFY(shownTexts().isEmpty());
        }
        AppClient->BooksOpened = true;
    }

    // The labels of the header fields the save checks are marked before any save: the department
    // wherever the bill refuses a save without it.
    void checkedFieldsAreMarked() {
        for (const WarehouseBillSpec& s : WarehouseBillSpecs()) {
            auto w = open(s.kind.billType);
            QVERIFY(w);
            QStringList marked;
            for (QLabel* l : w->findChildren<QLabel*>()) {
                if (l->toolTip().isEmpty()) continue;
                QString t = l->text();
                t.remove(QRegularExpression(QStringLiteral("\\s")));
                marked << t;
            }
            const bool department = std::any_of(s.checks.begin(), s.checks.end(), [](const CheckStep& c) { return c.check == Check::Department; });
            QVERIFY2(marked.contains(QStringLiteral("部门")) == department, qPrintable(s.className + QLatin1Char(' ') + marked.join(QLatin1Char('|'))));
        }
    }

    // What the audit of a new bill says first for a clerk without the audit right while the books are
    // closed, and then with the right: the transfer and the finished-product receipt never look at
    // the date, the revaluation asks for the right first, the others for the books first.
    void auditGatesInOrder() {
        const QString books = QStringLiteral("系统未开帐，请先开帐!"), right = QStringLiteral("您没有【审核】该单据的权限！"),
                      unsaved = QStringLiteral("请先保存单据！");
        const struct {
            int type;
            QString withoutRight, withRight;
        } cases[] = {{5, books, books},    {6, books, books},   {7, books, books},  {8, books, books},
                     {12, right, unsaved}, {9, right, unsaved}, {11, right, books}, {13, books, books}};
        std::vector<std::unique_ptr<TWarehouseBillForm>> windows;
        for (const auto& c : cases) {
            windows.push_back(open(c.type));
            QVERIFY(windows.back());
        }
        struct Clerk {
            int user = AppClient->UserIdx;
            Clerk() { AppClient->UserIdx = 2, AppClient->BooksOpened = false; }
            ~Clerk() { AppClient->UserIdx = user, AppClient->BooksOpened = true; }
        } clerk;
        for (size_t i = 0; i < windows.size(); ++i) {
            TWarehouseBillForm* w = windows[i].get();
            for (const bool granted : {false, true}) {
                w->rightsMask = granted ? kRightAudit : 0;
                mb::script::clearShown();
                QVERIFY(!w->AuditBill());
                QCOMPARE(shownTexts(), QStringList{granted ? cases[i].withRight : cases[i].withoutRight});
            }
        }
    }

    // 5 of goods 903 and 4 of batch B1 from 902 to 912: the batch line is refused until its batch is
    // chosen, the split line carries the batch's cost, and the receiving side gets both at cost.
    void transferAtCostWithBatches() {
        auto w = open(12);
        QVERIFY(w);
        header(w.get());
        w->SetHeaderValue(QStringLiteral("INSTOIDX"), Variant(int32_t(912)));
        pick(w.get(), 903, 10002, 8, 40);
        QCOMPARE(line(w.get(), 1, "MORELESSNUM"), 39.0);
        // The stock left is a quantity here: shown as stored.
        QVERIFY(w->GrdDetail->column(QStringLiteral("MORELESSNUM")));
        QCOMPARE(w->GrdDetail->column(QStringLiteral("MORELESSNUM"))->decimals, -1);
        type(w.get(), 0, "numbill", 5);
        QCOMPARE(line(w.get(), 1, "NUMBER"), 5.0);
        QCOMPARE(line(w.get(), 1, "MORELESSNUM"), 35.0);
        QCOMPARE(line(w.get(), 1, "SUMMONEY"), 40.0);
        pick(w.get(), 913, 10003, 5, 10);
        QCOMPARE(w->CdsDetail.recordCount(), 2);
        QVERIFY(w->SaveBill());
        const int idx = w->CurrentBillIdx();
        QVERIFY(idx > 0);
        w->AuditAction();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("请输入批号！")});
        QVERIFY(w->missingBatch);
        QCOMPARE(stockIn(903, 902), 40.0);

        // The batch picker gives B1: the line takes it, one unit at the batch's price; SNO stays 1..n.
        sharedOpeners().selectBatches = [](int stm, int goods, Variant& out) {
            if (stm != 902 || goods != 913) return false;
            DataPacket p;
            p.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0},
                        {QStringLiteral("BatchCode"), FieldType::String, 50},
                        {QStringLiteral("StockPrice"), FieldType::Float, 0},
                        {QStringLiteral("USABLENUMBER"), FieldType::Float, 0}};
            p.rows.push_back({Variant(int32_t(915)), Variant(QStringLiteral("B1")), Variant(5.0), Variant(10.0)});
            out = Variant(p);
            return true;
        };
        QVERIFY(w->CdsDetail.locate(QStringLiteral("SNO"), Variant(int32_t(2))));
        w->PickLineBatches();
        QCOMPARE(w->CdsDetail.recordCount(), 2);
        QVERIFY(w->CdsDetail.locate(QStringLiteral("BatchID"), Variant(int32_t(915))));
        QCOMPARE(w->CdsDetail.fieldByName(QStringLiteral("SNO")).asInteger(), 2);
        QCOMPARE(w->CdsDetail.fieldByName(QStringLiteral("Batch")).asString(), QStringLiteral("B1"));
        type(w.get(), w->CdsDetail.recNo() - 1, "numbill", 4);
        QCOMPARE(line(w.get(), 2, "SUMMONEY"), 20.0);
        QCOMPARE(line(w.get(), 2, "MORELESSNUM"), 6.0);
        QCOMPARE(w->CdsMain.fieldByName(QStringLiteral("SUMMONEY")).asFloat(), 60.0);
        mb::script::clearShown();
        QVERIFY(w->SaveBill());
        QVERIFY(!w->dateMoved);
        w->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(stockIn(903, 902), 35.0);
        QCOMPARE(stockIn(903, 912), 5.0);
        QCOMPARE(scalar(QStringLiteral("SELECT UnitPrice FROM StorLog WHERE BillID = %1 AND BillType = 12 AND GoodID = 903 "
                                       "AND StmID = 912")
                            .arg(idx)),
                 8.0);
        QCOMPARE(scalar(QStringLiteral("SELECT USABLENUMBER FROM DEIM_INPRICETAB WHERE IDX = 915")), 6.0);
        QCOMPARE(scalar(QStringLiteral("SELECT USABLENUMBER FROM DEIM_INPRICETAB WHERE GOODSIDX = 913 AND STMIDX = 912 "
                                       "AND BATCHCODE = 'B1'")),
                 4.0);
        QCOMPARE(scalar(QStringLiteral("SELECT STOCKPRICE FROM DEIM_INPRICETAB WHERE GOODSIDX = 913 AND STMIDX = 912")), 5.0);

        // The red reversal brings everything back.
        mb::script::clearShown();
        w->acts.actUnAuditData->trigger();
        QVERIFY2(shownTexts().contains(QStringLiteral("红冲成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(w->lblState->text(), QStringLiteral("已红冲"));
        QCOMPARE(stockIn(903, 902), 40.0);
        QCOMPARE(stockIn(903, 912), 0.0);
        QCOMPARE(scalar(QStringLiteral("SELECT USABLENUMBER FROM DEIM_INPRICETAB WHERE IDX = 915")), 10.0);

        // Its copy: a new bill of the same warehouses and lines.
        std::unique_ptr<QWidget> c(CopyWarehouseBill(12, idx));
        auto* copy = qobject_cast<TWarehouseBillForm*>(c.get());
        QVERIFY(copy);
        QCOMPARE(copy->CurrentBillIdx(), -1);
        QCOMPARE(copy->CdsMain.fieldByName(QStringLiteral("INSTOIDX")).asInteger(), 912);
        QCOMPARE(copy->edtInWarehouse->text(), QStringLiteral("十二号仓"));
        QCOMPARE(copy->edtWarehouse->text(), QStringLiteral("九号仓"));
        QCOMPARE(copy->CdsDetail.recordCount(), 2);
        QCOMPARE(line(copy, 1, "numbill"), 5.0);
        QCOMPARE(line(copy, 1, "MORELESSNUM"), 35.0);
        QVERIFY(line(copy, 1, "IDX") < 0);
        sharedOpeners().selectBatches = nullptr;
    }

    // Count 37 against 40 on the books at 8: -3 and -24.00; the audit sets the stock to the counted
    // quantity. A counted quantity below 0 is refused by the window and by the server.
    void countSetsStock() {
        auto w = open(13);
        QVERIFY(w);
        header(w.get());
        pick(w.get(), 903, 10002, 8, stockIn(903, 902));
        QCOMPARE(line(w.get(), 1, "ACCOUNTNUMBER"), 40.0);
        QCOMPARE(line(w.get(), 1, "ACTUALNUMBER"), 40.0);
        // The grid: the book quantity with two decimals, the unit cost the line carries under 单价.
        {
            auto* model = static_cast<DataSetModel*>(w->GrdDetail->model());
            QCOMPARE(w->GrdDetail->cellText(model->index(0, model->columnOfField(QStringLiteral("ACCOUNTNUMBER")))), QStringLiteral("40.00"));
            const auto cost = w->GrdDetail->column(QStringLiteral("UNITPRICE"));
            QVERIFY(cost && cost->visible && cost->readOnly);
            QCOMPARE(cost->title, QStringLiteral("单价"));
            QCOMPARE(w->GrdDetail->cellText(model->index(0, model->columnOfField(QStringLiteral("UNITPRICE")))), QStringLiteral("8.0000"));
        }
        type(w.get(), 0, "ACTUALNUMBER", 37);
        QCOMPARE(line(w.get(), 1, "MOREORLESSNUMBER"), -3.0);
        QCOMPARE(line(w.get(), 1, "SUMMONEY"), -24.0);
        type(w.get(), 0, "ACTUALNUMBER", -2);
        QCOMPARE(mb::script::last().text, QStringLiteral("盘点数量不能小于0！"));
        QCOMPARE(line(w.get(), 1, "ACTUALNUMBER"), 37.0);
        QCOMPARE(line(w.get(), 1, "MOREORLESSNUMBER"), -3.0);
        QVERIFY(w->SaveBill());
        mb::script::clearShown();
        w->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(stockIn(903, 902), 37.0);
        QCOMPARE(scalar(QStringLiteral("SELECT MOREORLESSNUMBER FROM DEIM_STOCHECKSUB WHERE MAINTABLEIDX = %1").arg(w->CurrentBillIdx())), -3.0);
        mb::script::clearShown();
        w->acts.actUnAuditData->trigger();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("盘点单不能红冲！")});
        QCOMPARE(stockIn(903, 902), 37.0);

        // Stored without the window: a negative count, and a batch goods without its batch.
        QVERIFY(ExecFixtureSQL(
            QStringLiteral("INSERT INTO DEIM_STOCHECKMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, STORAGEIDX, DepartID, OperID, AUDIT, ISCANCLE) "
                           "VALUES (930, 'KCPD-T-1', '%1', 13, 902, 1, 2, 0, 0)")
                .arg(QDate::currentDate().toString(Qt::ISODate))));
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_STOCHECKSUB (IDX, MAINTABLEIDX, SNO, GoodID, GoodName, unitrate, ACCOUNTNUMBER, ACTUALNUMBER, "
                                          "UNITPRICE, CostID) VALUES (931, 930, 1, 903, N'货品903', 1, 37, -1, 8, 10002)")));
        auto s = open(13, true, 930);
        QVERIFY(s);
        mb::script::clearShown();
        QVERIFY(!s->AuditBill());
        QVERIFY2(shownTexts().contains(QStringLiteral("盘点数量不能小于0！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QVERIFY(ExecFixtureSQL(QStringLiteral("UPDATE DEIM_STOCHECKSUB SET GoodID = 913, CostID = 10003, ACTUALNUMBER = 3 WHERE IDX = 931")));
        mb::script::clearShown();
        QVERIFY(!s->AuditBill());
        QVERIFY2(shownTexts().contains(QStringLiteral("请输入批号！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(stockIn(913, 902), 10.0);
        QCOMPARE(scalar(QStringLiteral("SELECT AUDIT FROM DEIM_STOCHECKMTB WHERE IDX = 930")), 0.0);
    }

    // A new cost of 12.5 for the 4 units at 10: change 2.5 a unit, 10.00 in all; the audit moves the
    // cost, not the quantity, and the bill is never reversed.
    void revaluationMovesCost() {
        auto w = open(11);
        QVERIFY(w);
        header(w.get());
        pick(w.get(), 923, 10002, 10, 4);
        QCOMPARE(line(w.get(), 1, "BEADJUSTPRICE"), 10.0);
        QCOMPARE(line(w.get(), 1, "AFADJUSTPRICE"), 10.0);
        QCOMPARE(line(w.get(), 1, "SUMONEY"), 0.0);
        type(w.get(), 0, "AFADJUSTPRICE", 12.5);
        QCOMPARE(line(w.get(), 1, "ChangePrice"), 2.5);
        QCOMPARE(line(w.get(), 1, "SUMONEY"), 10.0);
        type(w.get(), 0, "AFADJUSTPRICE", -3);
        QCOMPARE(line(w.get(), 1, "AFADJUSTPRICE"), 12.5);
        QVERIFY(w->SaveBill());
        mb::script::clearShown();
        w->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(scalar(QStringLiteral("SELECT COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = 923 AND STMIDX = 902")), 12.5);
        QCOMPARE(stockIn(923, 902), 4.0);
        mb::script::clearShown();
        w->acts.actUnAuditData->trigger();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("调价单不能红冲！")});
    }

    // Draw 2 of goods 903, audit and reverse; a material return is deleted only after Yes, and an
    // audited one not at all.
    void requisitionAndReturn() {
        const double before = stockIn(903, 902);
        auto w = open(5);
        QVERIFY(w);
        QVERIFY(w->cmbWorkshop && w->cmbWorkshop->count() > 1);
        header(w.get());
        pick(w.get(), 903, 10002, 8, before);
        // Picking it again raises the line instead of adding one.
        pick(w.get(), 903, 10002, 8, before);
        QCOMPARE(w->CdsDetail.recordCount(), 1);
        QCOMPARE(line(w.get(), 1, "numbill"), 2.0);
        QCOMPARE(line(w.get(), 1, "SUMMONEY"), 16.0);
        QCOMPARE(w->CdsMain.fieldByName(QStringLiteral("ALLMONEY")).asFloat(), 16.0);
        // The requisition shows its stock left with two decimals.
        QVERIFY(w->GrdDetail->column(QStringLiteral("MORELESSNUM")));
        QCOMPARE(w->GrdDetail->column(QStringLiteral("MORELESSNUM"))->decimals, 2);
        QVERIFY(w->SaveBill());
        mb::script::clearShown();
        w->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(stockIn(903, 902), before - 2);
        mb::script::clearShown();
        w->acts.actUnAuditData->trigger();
        QVERIFY2(shownTexts().contains(QStringLiteral("红冲成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(stockIn(903, 902), before);

        auto r = open(6);
        QVERIFY(r);
        header(r.get());
        pick(r.get(), 903, 10002, 8, before);
        QVERIFY(r->SaveBill());
        const int idx = r->CurrentBillIdx();
        // Moved to another day: a new number, and after the save no moved flag is left behind.
        const QString firstNumber = r->edtBillNumber->text();
        const QDate moved = QDate::currentDate().addDays(QDate::currentDate().day() > 1 ? -1 : 1);
        r->DateChanged(moved);
        QVERIFY(r->dateMoved);
        QVERIFY(r->SaveBill());
        QVERIFY(!r->dateMoved);
        QCOMPARE(r->CurrentBillIdx(), idx);
        QVERIFY(r->edtBillNumber->text() != firstNumber);
        QCOMPARE(QDate::fromString(r->CdsMain.fieldByName(QStringLiteral("BILLDATE")).asString().left(10), Qt::ISODate), moved);
        const auto rows = [idx] { return scalar(QStringLiteral("SELECT count(*) FROM DEIM_RECEDESTUFFMTB WHERE IDX = %1").arg(idx)); };
        mb::script::clearShown();
        mb::script::queue(mb::No);
        r->acts.ActDelete->trigger();
        QCOMPARE(mb::script::last().text, QStringLiteral("确信要删除这张单据吗？"));
        QCOMPARE(rows(), 1.0);
        mb::script::queue(mb::Yes);
        r->acts.ActDelete->trigger();
        QCOMPARE(rows(), 0.0);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM DEIM_RECEDESTUFFSUB WHERE MAINTABLEIDX = %1").arg(idx)), 0.0);

        auto a = open(6);
        header(a.get());
        pick(a.get(), 903, 10002, 8, before);
        QVERIFY(a->SaveBill());
        a->AuditAction();
        QCOMPARE(stockIn(903, 902), before + 1);
        // An audited bill offers no 删除; asked all the same, it refuses.
        QVERIFY(!a->acts.ActDelete->isEnabled());
        mb::script::clearShown();
        a->acts.ActDelete->trigger();
        QVERIFY(shownTexts().isEmpty());
        QVERIFY(!a->DeleteBill());
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("已审核或已作废的单据不能删除！")});
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM DEIM_RECEDESTUFFMTB WHERE IDX = %1").arg(a->CurrentBillIdx())), 1.0);
    }

    // A receipt of 3 at a typed 9 into 912, and the other receipt and issue with their discount columns.
    void receiptsAndIssue() {
        auto p = open(9);
        QVERIFY(p);
        header(p.get(), 912);
        pick(p.get(), 903, 10002, 8, 0);
        type(p.get(), 0, "beunitpricebill", 9);
        type(p.get(), 0, "numbill", 3);
        QCOMPARE(line(p.get(), 1, "NUMBER"), 3.0);
        QCOMPARE(line(p.get(), 1, "SUMONEY"), 27.0);
        QVERIFY(p->SaveBill());
        p->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(stockIn(903, 912), 3.0);

        const double before = stockIn(903, 902);
        auto o = open(8);
        header(o.get());
        pick(o.get(), 903, 10002, 8, before);
        type(o.get(), 0, "numbill", 2);
        QCOMPARE(line(o.get(), 1, "Num"), 2.0);
        QCOMPARE(line(o.get(), 1, "SumMoney"), 16.0);
        QCOMPARE(line(o.get(), 1, "MORELESSNUM"), before - 2);
        QCOMPARE(o->CdsMain.fieldByName(QStringLiteral("NUM")).asFloat(), 2.0);
        QVERIFY(o->SaveBill());
        mb::script::clearShown();
        o->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(stockIn(903, 902), before - 2);

        auto i = open(7);
        header(i.get());
        pick(i.get(), 903, 10002, 8, 0);
        type(i.get(), 0, "numbill", 2);
        QVERIFY(i->SaveBill());
        i->AuditAction();
        QCOMPARE(stockIn(903, 902), before);
    }

    // The cursor goes up a bill as it goes down: three goods ticked in the real goods picker, then ↓
    // line by line, ↑, PageUp, Ctrl+Home and a click on the first line each reach the line they say,
    // on the new bill and again once it is saved.
    void cursorGoesUpPickedLines_data() {
        QTest::addColumn<int>("billType");
        QTest::newRow("其它收货") << 7;
        QTest::newRow("库存初始化") << 9;
    }
    void cursorGoesUpPickedLines() {
        QFETCH(int, billType);
        auto w = open(billType);
        QVERIFY(w);
        header(w.get());
        w->resize(1100, 640);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        sharedOpeners().findGoods = [](Variant& picked) { masterdata::RunFindGoods(picked); };
        const auto forget = qScopeGuard([] { sharedOpeners() = SharedOpeners{}; });
        test::cursorGoesWhereSaidOnPickedLines(w.get(), [&w] {
            for (int row = 0; row < 3; ++row) type(w.get(), row, "beunitpricebill", 2);
        });
    }

    // A window too narrow for all its columns: Ctrl+End shows the last ones, Ctrl+Home brings the first
    // ones back (规格 beside the frozen goods columns), and a click where the clerk saw the cell he types
    // in when the bill opened lands in that cell, which takes the figure typed.
    void ctrlHomeBringsTheFirstColumnsBack_data() {
        QTest::addColumn<int>("billType");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("typed");
        QTest::newRow("库存调价 调整后单价") << 11 << QStringLiteral("AFADJUSTPRICE") << 12.5;
        QTest::newRow("库存盘点 实盘数量") << 13 << QStringLiteral("ACTUALNUMBER") << 7.0;
        QTest::newRow("领料单 数量") << 5 << QStringLiteral("numbill") << 3.0;
        QTest::newRow("库存调拨 数量") << 12 << QStringLiteral("numbill") << 3.0;
    }
    void ctrlHomeBringsTheFirstColumnsBack() {
        QFETCH(int, billType);
        QFETCH(QString, field);
        QFETCH(double, typed);
        auto w = open(billType);
        QVERIFY(w);
        header(w.get());
        if (billType == 12) w->SetHeaderValue(QStringLiteral("INSTOIDX"), Variant(int32_t(912)));
        pick(w.get(), 903, 10002, 8, 40);
        pick(w.get(), 923, 10002, 10, 4);
        QCOMPARE(w->CdsDetail.recordCount(), 2);
        w->resize(720, 600);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        DBGrid* g = w->GrdDetail;
        auto* m = static_cast<DataSetModel*>(g->model());
        QScrollBar* sideways = g->horizontalScrollBar();
        const int frozenRight = g->frozenView()->geometry().right() - g->viewport()->x();
        const QModelIndex target = m->index(0, m->columnOfField(field)), spec = m->index(0, m->columnOfField(QStringLiteral("GoodSpec")));
        QVERIFY(target.isValid() && spec.isValid());
        g->setFocus();
        g->setCurrentIndex(m->index(0, m->columnOfField(QStringLiteral("GoodName"))));
        QCOMPARE(sideways->value(), 0);
        // Where the clerk sees the cell: right of the frozen columns, inside the grid.
        const QPoint seen = g->visualRect(target).center();
        QVERIFY2(seen.x() > frozenRight && seen.x() < g->viewport()->width(), qPrintable(QString::number(seen.x())));
        QVERIFY2(sideways->maximum() > 0, "the grid is wide enough for every column");

        QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(sideways->value() > 0);
        QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(g->currentIndex().row(), 0);
        QCOMPARE(sideways->value(), 0);
        QVERIFY2(g->visualRect(spec).left() > frozenRight, qPrintable(QString::number(g->visualRect(spec).left())));

        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, seen);
        QCOMPARE(test::cellName(g->currentIndex()), test::cellName(target));
        const QString figure = QString::number(typed);
        QTest::keyClick(g, figure.at(0).toLatin1());
        QVERIFY(w->GridEditing());
        QTest::keyClicks(QApplication::focusWidget(), figure.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!w->GridEditing());
        QCOMPARE(line(w.get(), 1, qPrintable(field)), typed);
        QVERIFY2(shownTexts().isEmpty(), qPrintable(shownTexts().join(QLatin1Char('|'))));
        w->CdsDetail.cancelUpdates();
        w->CdsMain.cancelUpdates();
    }

    // The receipt (and the opening stock, the same window) is priced by the user: its 单价 is the
    // bill-unit price he types, proposed from the cost, and no discount. 42 typed for 2 pieces, and 12
    // for 5 of a unit of 6 pieces (2 a piece), are stored and posted at those prices.
    void receiptTakesTypedPrice() {
        auto p = open(9);
        QVERIFY(p);
        const auto price = p->GrdDetail->column(QStringLiteral("beunitpricebill"));
        QVERIFY(price && price->visible && !price->readOnly);
        QCOMPARE(price->title, QStringLiteral("单价"));
        for (const char* other : {"UNITPRICEBILL", "AGIO"}) {
            const auto c = p->GrdDetail->column(QString::fromLatin1(other));
            QVERIFY2(!c || !c->visible, other);
        }
        header(p.get(), 912);
        sharedOpeners().findGoods = [](Variant& out) {
            DataPacket rows = test::pickedGoods({{.goods = 953, .cost = 40, .inStock = 0}, {.goods = 963, .cost = 1.5, .inStock = 0}});
            rows.rows[1][5] = Variant(6.0);  // UnitRate: a unit of 6 pieces
            out = Variant(std::move(rows));
        };
        p->AddPickedGoods();
        QCOMPARE(p->CdsDetail.recordCount(), 2);
        auto* model = static_cast<DataSetModel*>(p->GrdDetail->model());
        const int priceColumn = model->columnOfField(QStringLiteral("beunitpricebill"));
        QCOMPARE(p->GrdDetail->cellText(model->index(0, priceColumn)), QStringLiteral("40.0000"));
        type(p.get(), 0, "beunitpricebill", 42);
        type(p.get(), 0, "numbill", 2);
        type(p.get(), 1, "beunitpricebill", 12);
        type(p.get(), 1, "numbill", 5);
        QCOMPARE(p->GrdDetail->cellText(model->index(0, priceColumn)), QStringLiteral("42.0000"));
        QCOMPARE(line(p.get(), 1, "UNITPRICE"), 42.0);
        QCOMPARE(line(p.get(), 1, "SUMONEY"), 84.0);
        QCOMPARE(line(p.get(), 2, "UNITPRICE"), 2.0);
        QCOMPARE(line(p.get(), 2, "NUMBER"), 30.0);
        QCOMPARE(line(p.get(), 2, "SUMONEY"), 60.0);
        QVERIFY(p->SaveBill());
        const int bill = p->CurrentBillIdx();
        QVERIFY(bill > 0);
        const auto stored = [&](int goods, const char* field) {
            return scalar(
                QStringLiteral("SELECT %1 FROM DEIM_PRODUCTINSTOSUB WHERE MAINTABLEIDX = %2 AND GoodID = %3").arg(QLatin1String(field)).arg(bill).arg(goods));
        };
        QCOMPARE(stored(953, "beunitpricebill"), 42.0);
        QCOMPARE(stored(963, "beunitpricebill"), 12.0);
        QCOMPARE(stored(963, "UNITPRICE"), 2.0);
        mb::script::clearShown();
        p->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        const auto ledger = [&](int goods, const char* field) {
            return scalar(
                QStringLiteral("SELECT %1 FROM StorLog WHERE BillType = 9 AND BillID = %2 AND GoodID = %3").arg(QLatin1String(field)).arg(bill).arg(goods));
        };
        const auto cost = [](int goods) {
            return scalar(QStringLiteral("SELECT COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = 912").arg(goods));
        };
        QCOMPARE(ledger(953, "Number"), 2.0);
        QCOMPARE(ledger(953, "UnitPrice"), 42.0);
        QCOMPARE(ledger(953, "Amount"), 84.0);
        QCOMPARE(ledger(963, "Number"), 30.0);
        QCOMPARE(ledger(963, "UnitPrice"), 2.0);
        QCOMPARE(ledger(963, "Amount"), 60.0);
        QCOMPARE(cost(953), 42.0);
        QCOMPARE(cost(963), 2.0);
        QCOMPARE(stockIn(963, 912), 30.0);
        sharedOpeners().findGoods = nullptr;
    }

    // A bill dated in a closed month: the unaudited one stays editable, its audit is refused by the
    // server; the audited one is read-only.
    void closedMonth() {
        const QDate day = QDate::currentDate().addDays(-1);
        if (day.year() != QDate::currentDate().year()) QSKIP("the day before is before the demo opening day");
        const QString d = day.toString(Qt::ISODate);
        QVERIFY(ExecFixtureSQL(QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (%1, '%2', '%3')")
                                   .arg(day.year() * 100 + day.month())
                                   .arg(QDate(day.year(), day.month(), 1).toString(Qt::ISODate), d)));
        QVERIFY(ExecFixtureSQL(
            QStringLiteral("INSERT INTO DEIM_BSCOUTSTOMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, STORAGEIDX, DepartID, OperID, AUDIT, ISCANCLE, "
                           "ishongchong) VALUES (940, 'QTCK-T-1', '%1', 8, 902, 1, 2, 0, 0, 0)")
                .arg(d)));
        QVERIFY(
            ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_BSCOUTSTOSUB (IDX, MAINTABLEIDX, SNO, GoodID, GoodName, unitrate, numbill, Num, UNITPRICEBILL, "
                                          "UnitPrice, SumMoney, CostID) VALUES (941, 940, 1, 903, N'货品903', 1, 1, 1, 8, 8, 8, 10002)")));
        QVERIFY(ExecFixtureSQL(
            QStringLiteral("INSERT INTO DEIM_BSCOUTSTOMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, STORAGEIDX, DepartID, OperID, AUDIT, ISCANCLE, "
                           "ishongchong) VALUES (942, 'QTCK-T-2', '%1', 8, 902, 1, 2, 1, 0, 0)")
                .arg(d)));
        const double before = stockIn(903, 902);
        auto w = open(8, true, 940);
        QVERIFY(w);
        QCOMPARE(w->lblState->text(), QStringLiteral("未审核且月结"));
        QVERIFY(!w->CdsMain.readOnly());
        QVERIFY(w->acts.actSaveData->isEnabled());
        QVERIFY(!w->actAddLine->isEnabled());
        mb::script::clearShown();
        QVERIFY(!w->AuditBill());
        QVERIFY2(shownTexts().contains(QStringLiteral("已经月结，不能审核！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(stockIn(903, 902), before);

        auto a = open(8, true, 942);
        QCOMPARE(a->lblState->text(), QStringLiteral("审核已结转"));
        QVERIFY(a->CdsMain.readOnly());
        QVERIFY(!a->acts.actUnAuditData->isEnabled());
        QVERIFY(!a->acts.actSaveData->isEnabled());
        QVERIFY(!a->acts.ActADD->isEnabled());
        // Moving on to the unaudited bill of the closed month offers "新增单据" again.
        a->FBillIdx = 940;
        QVERIFY(a->LoadBill(0));
        QCOMPARE(a->lblState->text(), QStringLiteral("未审核且月结"));
        QVERIFY(a->acts.ActADD->isEnabled());
        QVERIFY(a->btnNew->isEnabled());
        // An audited transfer of the closed month can still be reversed.
        QVERIFY(ExecFixtureSQL(
            QStringLiteral("INSERT INTO DEIM_STOADJUSTMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, OUTSTOIDX, INSTOIDX, DepartID, OperID, AUDIT, "
                           "ISCANCLE, ishongchong) VALUES (943, 'KCDB-T-1', '%1', 12, 902, 912, 1, 2, 1, 0, 0)")
                .arg(d)));
        auto t = open(12, true, 943);
        QCOMPARE(t->lblState->text(), QStringLiteral("审核已结转"));
        QVERIFY(t->acts.actUnAuditData->isEnabled());
        QVERIFY(!t->acts.actSaveData->isEnabled());
        QVERIFY(ExecFixtureSQL(QStringLiteral("DELETE FROM MonthClose")));
    }

    // Closing an unaudited other issue whose line has goods asks first (No keeps it open); the stock
    // count's barcode box asks for the warehouse in its own words; the requisition's moves say "！".
    void leavingBarcodeAndNotices() {
        auto w = open(8);
        header(w.get());
        pick(w.get(), 903, 10002, 8, 40);
        w->show();
        mb::script::queue(mb::No);
        QVERIFY(!w->close());
        QCOMPARE(mb::script::last().text, QStringLiteral("是否确认退出？"));
        QVERIFY(w->isVisible());
        w->hide();

        auto count = open(13);
        count->edtBarcode->setText(QStringLiteral("690123"));
        mb::script::clearShown();
        QTest::keyClick(count->edtBarcode, Qt::Key_Return);
        QCOMPARE(mb::script::last().text, QStringLiteral("请先选择仓库！"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("提示信息"));

        auto req = open(5);
        req->LastBill();
        mb::script::clearShown();
        req->LoadBill(2);
        QCOMPARE(mb::script::last().text, QStringLiteral("此单为最后一单！"));
    }

    // The barcode box as a clerk uses it, in a window that has the focus: without a warehouse Enter
    // says so in the bill's own words and the box keeps the focus; with one, the scanned code and
    // Enter give one line through the goods picker, and the box is emptied for the next code.
    void barcodeEntryByKeys() {
        // A goods of the demo account set, found by its barcode.
        const QString code = QStringLiteral("6901234500011");
        const int goods = int(scalar(QStringLiteral("SELECT IDX FROM BEIM_GOODS WHERE TIAOMA = '%1'").arg(code)));
        QVERIFY(goods > 0);
        sharedOpeners().findGoods = [](Variant& picked) { masterdata::RunFindGoods(picked); };
        const struct {
            int type;
            const char* text;
            const char* caption;
        } cases[] = {{5, "请选择仓库！", "领料"}, {12, "请选择仓库！", "调拨"}, {13, "请先选择仓库！", "提示信息"}};
        for (const auto& c : cases) {
            const QString bill = QString::number(c.type);
            auto w = open(c.type);
            QVERIFY(w);
            w->show();
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            w->edtBarcode->setFocus();
            QTest::keyClicks(w->edtBarcode, code);
            mb::script::clearShown();
            QTest::keyClick(w->edtBarcode, Qt::Key_Return);
            QCOMPARE(shownTexts(), QStringList{QString::fromUtf8(c.text)});
            QCOMPARE(mb::script::last().caption + bill, QString::fromUtf8(c.caption) + bill);
            QCOMPARE(QApplication::focusWidget(), w->edtBarcode);
            QVERIFY2(!w->CdsDetail.locate(QStringLiteral("GoodID"), Variant(int32_t(goods))), qPrintable(bill));

            header(w.get());
            w->edtBarcode->setFocus();
            mb::script::clearShown();
            QTest::keyClick(w->edtBarcode, Qt::Key_Return);
            QVERIFY2(shownTexts().isEmpty(), qPrintable(bill + shownTexts().join(QLatin1Char('|'))));
            QCOMPARE(w->CdsDetail.recordCount(), 1);
            w->CdsDetail.first();
            QCOMPARE(w->CdsDetail.fieldByName(QStringLiteral("GoodID")).asInteger(), goods);
            QVERIFY(w->edtBarcode->text().isEmpty());
            QCOMPARE(w->focusWidget(), w->edtBarcode);  // the window's focus, back with the window after the picker
            w->hide();
        }
        sharedOpeners().findGoods = nullptr;
    }

    // An other receipt of a batch-costed goods: its grid shows the batch cell and no stock column; the
    // cell takes the code typed on the batch line only; the audit asks for the code until it is typed,
    // then the goods come in under that batch.
    void otherReceiptTakesTypedBatch() {
        auto w = open(7);
        QVERIFY(w);
        header(w.get());
        pick(w.get(), 903, 10002, 8, stockIn(903, 902));
        pick(w.get(), 913, 10003, 5, stockIn(913, 902));
        QCOMPARE(w->CdsDetail.recordCount(), 2);
        DBGrid* grid = w->GrdDetail;
        QVERIFY(grid->column(QStringLiteral("Batch")) && grid->column(QStringLiteral("Batch"))->visible);
        QVERIFY(!grid->column(QStringLiteral("MORELESSNUM")) || !grid->column(QStringLiteral("MORELESSNUM"))->visible);
        QVERIFY(w->SaveBill());
        mb::script::clearShown();
        w->AuditAction();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("请输入批号！")});

        // The audit put the cursor on the batch cell of the batch line: the clerk types the code there.
        auto* model = static_cast<DataSetModel*>(grid->model());
        const int batchCol = model->columnOfField(QStringLiteral("Batch"));
        QVERIFY(w->CdsDetail.locate(QStringLiteral("GoodID"), Variant(int32_t(913))));
        const int batchRow = w->CdsDetail.recNo() - 1;
        QCOMPARE(grid->currentIndex(), model->index(batchRow, batchCol));
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        grid->setFocus();
        QTest::keyClick(grid, 'R');
        QVERIFY(w->GridEditing());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!w->GridEditing());
        QCOMPARE(model->index(batchRow, batchCol).data().toString(), QStringLiteral("R7"));
        // The moving-average line's batch cell takes nothing.
        const int plainRow = batchRow == 0 ? 1 : 0;
        grid->setCurrentIndex(model->index(plainRow, batchCol));
        QVERIFY(!(model->flags(model->index(plainRow, batchCol)) & Qt::ItemIsEditable));
        QTest::keyClick(grid, 'X');
        QVERIFY(!w->GridEditing());
        QVERIFY(model->index(plainRow, batchCol).data().toString().isEmpty());
        w->hide();

        const double before = stockIn(913, 902);
        QVERIFY(w->SaveBill());
        mb::script::clearShown();
        w->AuditAction();
        QVERIFY2(shownTexts().contains(QStringLiteral("审核成功！")), qPrintable(shownTexts().join(QLatin1Char('|'))));
        QCOMPARE(stockIn(913, 902), before + 1);
        QCOMPARE(scalar(QStringLiteral("SELECT USABLENUMBER FROM DEIM_INPRICETAB WHERE GOODSIDX = 913 AND STMIDX = 902 "
                                       "AND BATCHCODE = 'R7'")),
                 1.0);
    }

    // The stored layouts show what the lines hold: the revaluation's 数量 is the stock revalued, with
    // its total in the footer; the bills that bring goods in show no stock-left column.
    void layoutsShowTheLines() {
        auto w = open(11);
        QVERIFY(w);
        header(w.get());
        pick(w.get(), 903, 10002, 8, 40);
        pick(w.get(), 923, 10002, 10, 4);
        auto* model = static_cast<DataSetModel*>(w->GrdDetail->model());
        const int col = model->columnOfField(QStringLiteral("NUMBER"));
        QVERIFY(col >= 0);
        QVERIFY(w->GrdDetail->column(QStringLiteral("NUMBER"))->visible);
        QCOMPARE(w->GrdDetail->column(QStringLiteral("NUMBER"))->title, QStringLiteral("数量"));
        QCOMPARE(w->GrdDetail->cellText(model->index(0, col)), QStringLiteral("40"));
        QCOMPARE(w->GrdDetail->footerText(QStringLiteral("NUMBER")), QStringLiteral("44"));
        for (const int type : {6, 7, 9}) {
            auto r = open(type);
            QVERIFY(r);
            const auto left = r->GrdDetail->column(QStringLiteral("MORELESSNUM"));
            QVERIFY2(!left || !left->visible, qPrintable(QString::number(type)));
        }
    }

    // A price typed into a price cell keeps the four decimals it shows with, up to the stored line:
    // the finished-product receipt's 单价 and the revaluation's 调整后单价.
    void typedPricesKeepTheirDecimals() {
        const struct {
            int type;
            int warehouse;
            int goods;
            const char* field;
            const char* typed;
            double stored;
            const char* table;
        } cases[] = {{9, 912, 953, "beunitpricebill", "12.3456", 12.3456, "DEIM_PRODUCTINSTOSUB"},
                     {11, 902, 903, "AFADJUSTPRICE", "18.1234", 18.1234, "DEIM_STOADJUSTPRICESUB"}};
        for (const auto& k : cases) {
            auto w = open(k.type);
            QVERIFY(w);
            header(w.get(), k.warehouse);
            pick(w.get(), k.goods, 10002, 8, 40);
            QVERIFY2(test::typeIntoCell(w->GrdDetail, 0, QString::fromLatin1(k.field), QString::fromLatin1(k.typed)), k.field);
            if (k.type == 9) QVERIFY(test::typeIntoCell(w->GrdDetail, 0, QStringLiteral("numbill"), QStringLiteral("2")));
            auto* model = static_cast<DataSetModel*>(w->GrdDetail->model());
            QCOMPARE(w->GrdDetail->cellText(model->index(0, model->columnOfField(QString::fromLatin1(k.field)))), QString::fromLatin1(k.typed));
            QCOMPARE(line(w.get(), 1, k.field), k.stored);
            QVERIFY(w->SaveBill());
            const double stored = scalar(QStringLiteral("SELECT %1 FROM %2 WHERE MAINTABLEIDX = %3 AND GoodID = %4")
                                             .arg(QLatin1String(k.field), QLatin1String(k.table))
                                             .arg(w->CurrentBillIdx())
                                             .arg(k.goods));
            QVERIFY2(std::fabs(stored - k.stored) < 1e-9, qPrintable(QStringLiteral("%1: %2").arg(k.type).arg(stored, 0, 'g', 15)));
        }
    }
};

QTEST_MAIN(TestWarehouseLive)
#include "tst_warehouse_live.moc"
