// The master-list windows and the pickers in the client against a real AppServer: warehouse and
// money-account refusals, a clerk granting himself a warehouse, the bill finder, the quotation with
// ticks across bills, the warehouse picker's search, the income and expense item picker's tree, and a
// large answer outliving its connection.
#include "AccountManage.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "Dispatcher.h"
#include "FreeLater.h"
#include "LiveClientTest.h"
#include "MasterLists.h"
#include "MasterdataRegister.h"
#include "MsgBox.h"
#include "Pickers.h"
#include "Rights.h"
#include "Screenshots.h"
#include "SharedRoutines.h"
#include "Wire.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace belq;
using namespace belq::masterdata;
namespace mb = belq::msgbox;

namespace {

bool exec(const QString& sql) { return test::ExecFixtureSQL(sql); }
int scalar(const QString& sql) {
    Variant d;
    if (!QueryAccountSQL(sql, d) || !d.packet() || d.packet()->rows.empty()) return -1;
    return d.packet()->rows[0][0].toInt();
}

using test::whenShown;

void press(QWidget* w, const QString& text) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text) {
            b->click();
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no button ") + text));
}

QStringList column(ClientDataSet& ds, const char* field) {
    QStringList out;
    const int c = ds.fieldIndex(QString::fromLatin1(field));
    for (int r = 0; ds.active() && c >= 0 && r < ds.recordCount(); ++r) out << ds.valueAt(r, c).toString();
    return out;
}

}  // namespace

class ListsClientTest : public test::LiveClientTest {
    Q_OBJECT
    int clerk_ = 0;

    void asUser(int user, bool sys) {
        test::bindSession(*AppClient->Connection, 1, 1, user);
        AppClient->UserIdx = user;
        AppClient->SysUser = sys;
    }

    void fixture() override {
        AppClient->SysUser = true;
        masterdata::registerLists();
        QVERIFY(exec(QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL) values ('clerk2', '店员', '', 0, 0)")));
        clerk_ = scalar(QStringLiteral("select IDX from STM_USR where USRCOD = 'clerk2'"));
        QVERIFY(
            exec(QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM, isstop) values (811, 'C1', '调拨仓', 0), (812, 'C2', '负仓', 0), "
                                "(813, 'C3', '停用仓', 1), (814, 'c4', '小写仓  ', 0), (815, 'C5', '批次仓', 0)")));
        // A transfer from 811 into the demo's main warehouse 11.
        QVERIFY(exec(QStringLiteral("insert into DEIM_STOADJUSTMTB (IDX, BILLNUMBER, BILLTYPEIDX, OUTSTOIDX, INSTOIDX) values (911, 'DB-9', 12, 811, 11)")));
        QVERIFY(exec(QStringLiteral("insert into BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER) values (1, 812, -3)")));
        // Two audited sales orders of customer 7 for the quote dialog.
        QVERIFY(exec(QStringLiteral("insert into DEIM_SALEORDERMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, TRADEUNITIDX, AUDIT, ISCANCLE, REMARK) values "
                                    "(941, 'XD-1', '%1', 15, 7, 1, 0, '甲单'), (942, 'XD-2', '%1', 15, 7, 1, 0, '乙单')")
                         .arg(QDate::currentDate().toString(Qt::ISODate))));
        QVERIFY(
            exec(QStringLiteral("insert into DEIM_SALEORDERSUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER, LEAVENUM, numbill, LEAVENUMbill, UNITPRICE) "
                                "values (9411, 941, 1, 1, 5, 5, 5, 5, 12.5), (9412, 941, 2, 2, 4, 1, 4, 1, 3), (9421, 942, 1, 1, 3, 3, 3, 3, 12.5)")));
    }

private slots:
    void init() { mb::script::clearShown(); }

    // Every list opens through the dispatcher's key with the rows the server holds; the lists with a
    // rights object refuse a clerk without the view right, the others open for him.
    void everyListOpens() {
        for (const ListConfig& c : listConfigs()) {
            auto* f = dynamic_cast<TMasterList*>(mainwin::CreateFormByClass(QString::fromLatin1(c.key)));
            QVERIFY2(f, c.key);
            QVERIFY2(f->cltdsMain.active(), c.key);
            QCOMPARE(f->windowTitle(), QString::fromUtf8(c.caption));
            // BELQ_LISTS_SCREENSHOTS=<folder> keeps a picture of each list.
            if (const QString dir = qEnvironmentVariable("BELQ_LISTS_SCREENSHOTS"); !dir.isEmpty()) {
                f->resize(650, 440);
                f->grab().save(dir + QLatin1Char('/') + QLatin1String(c.key) + QStringLiteral(".png"));
            }
            f->CloseWindow();
        }
        asUser(clerk_, false);
        const struct {
            const char* key;
            bool opens;
        } cases[] = {{"TFRM_BSC_Department", false}, {"TFRM_BSC_Storge", false}, {"TFRM_BSC_PAYMENTACCOUNT", false},
                     {"TFRM_BSC_Area", true},        {"TFM_SAVEGOODTYPE", true}, {"TFRM_BSC_USERSTM", true}};
        for (const auto& k : cases) {
            mb::script::clearShown();
            IFormInformation* f = mainwin::CreateFormByClass(QString::fromLatin1(k.key));
            QVERIFY2((f != nullptr) == k.opens, k.key);
            if (f)
                dynamic_cast<TMasterList*>(f)->CloseWindow();
            else
                QCOMPARE(mb::script::last().text, QStringLiteral("您没有查看该单据的权限！"));
        }
        QVERIFY(!mainwin::CreateFormByClass(QStringLiteral("TFRM_ACCOUNTMANAGE")));
        asUser(1, true);
        IFormInformation* tree = mainwin::CreateFormByClass(QStringLiteral("TFRM_ACCOUNTMANAGE"));
        QVERIFY(tree);
        QVERIFY(dynamic_cast<TFRM_ACCOUNTMANAGE*>(tree)->TreeTexts().contains(QStringLiteral("(0203)费用支出")));
        dynamic_cast<TFRM_ACCOUNTMANAGE*>(tree)->CloseWindow();
    }

    void warehouseList() {
        auto* f = dynamic_cast<TFRM_BSC_Storge*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_BSC_Storge")));
        QVERIFY(f);
        // Stopped warehouses are hidden until the box is cleared.
        QVERIFY(!column(f->cltdsMain, "STMNAM").contains(QStringLiteral("停用仓")));
        f->chk1->click();
        QVERIFY(column(f->cltdsMain, "STMNAM").contains(QStringLiteral("停用仓")));
        const struct {
            int idx;
            const char* text;
        } refusals[] = {{811, "仓库已被引用，不能删除！"}, {812, "仓库有库存！"}};
        for (const auto& r : refusals) {
            QVERIFY(f->cltdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(r.idx))));
            mb::script::clearShown();
            QVERIFY(!f->DeleteRecord());
            QCOMPARE(mb::script::last().text, QString::fromUtf8(r.text));
        }
        // Stopping a transfer's warehouse takes the tick back.
        QVERIFY(f->cltdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(811))));
        f->ModifyClicked();
        f->cltdsMain.fieldByName(QStringLiteral("isstop")).setValue(Variant(true));
        QVERIFY(!f->StopChanged());
        QCOMPARE(mb::script::last().text, QStringLiteral("仓库已被引用，不能停用！"));
        QVERIFY(!f->cltdsMain.value("isstop").toBool());
        QVERIFY(f->SaveClicked());
        // Adding: the dialog's code and name as typed.
        TMasterList::setAddDialogHook([](TMasterList&) { return QStringList{QStringLiteral(" W9 "), QStringLiteral("九号仓")}; });
        QVERIFY(f->AddClicked());
        TMasterList::setAddDialogHook({});
        QCOMPARE(scalar(QStringLiteral("select count(*) from DEIM_STM where STMCOD = ' W9 ' and STMNAM = '九号仓'")), 1);
        QVERIFY(f->btnAdd->isEnabled());
        // The tool bar's 添加 goes through the same dialog: cancelled, no warehouse without a code.
        {
            const int before = scalar(QStringLiteral("select count(*) from DEIM_STM"));
            int asked = 0;
            TMasterList::setAddDialogHook([&asked](TMasterList&) {
                ++asked;
                return QStringList{};
            });
            f->acts.ActADD->trigger();
            TMasterList::setAddDialogHook({});
            QCOMPARE(asked, 1);
            QVERIFY(f->cltdsMain.state() != DataSetState::Insert);
            f->SaveClicked();
            QCOMPARE(scalar(QStringLiteral("select count(*) from DEIM_STM")), before);
            QCOMPARE(scalar(QStringLiteral("select count(*) from DEIM_STM where ifnull(trim(STMCOD), '') = ''")), 0);
        }
        // A stop the server refuses (a batch of 815 came after the tick): its text, then the list's note;
        // the tick stays for correction.
        QVERIFY(f->cltdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(815))));
        f->ModifyClicked();
        f->cltdsMain.fieldByName(QStringLiteral("isstop")).setValue(Variant(true));
        QVERIFY(f->StopChanged());
        QVERIFY(
            exec(QStringLiteral("insert into DEIM_INPRICETAB (GOODSIDX, STMIDX, BATCHCODE, STOCKPRICE, STOCKNUMBER, USABLENUMBER) "
                                "values (1, 815, 'P5', 1, 0, 0)")));
        mb::script::clearShown();
        QVERIFY(!f->SaveClicked());
        QCOMPARE(mb::script::shown().size(), qsizetype(2));
        QVERIFY2(mb::script::shown().front().text.contains(QStringLiteral("批次仓")), qPrintable(mb::script::shown().front().text));
        QCOMPARE(mb::script::last().text, QStringLiteral("仓库已被引用！"));
        QVERIFY(f->cltdsMain.value("isstop").toBool());
        f->cltdsMain.cancelUpdates();
        f->CloseWindow();
    }

    // 停用 ticked in the grid with 隐藏停用 left on, as a clerk does it: a warehouse that a bill names
    // says "仓库已被引用，不能停用！" at once and stays listed, unticked and current; an unused one is
    // stopped, leaves the list and is saved stopped.
    void stopTickedInTheGrid() {
        QVERIFY(exec(QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM, isstop) values (826, 'C26', '空仓', 0)")));
        auto* f = dynamic_cast<TFRM_BSC_Storge*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_BSC_Storge")));
        QVERIFY(f);
        QVERIFY(f->chk1->isChecked());
        f->show();
        f->btnModify->click();
        QAbstractItemModel* model = f->grdMain->model();
        const int stopCol = f->grdMain->modelColumnOfField(QStringLiteral("isstop"));
        QVERIFY(stopCol >= 0);
        const auto tick = [&](int idx) {
            if (!f->cltdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(idx)))) return false;
            const QModelIndex cell = model->index(f->cltdsMain.recNo() - 1, stopCol);
            f->grdMain->setCurrentIndex(cell);
            return model->setData(cell, Qt::Checked, Qt::CheckStateRole);
        };
        mb::script::clearShown();
        QVERIFY(tick(811));
        QTRY_COMPARE(mb::script::count(), 1);
        QCOMPARE(mb::script::last().text, QStringLiteral("仓库已被引用，不能停用！"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("仓库维护"));
        QVERIFY(column(f->cltdsMain, "STMNAM").contains(QStringLiteral("调拨仓")));
        QCOMPARE(f->cltdsMain.value("IDX").toInt(), 811);
        QVERIFY(!f->cltdsMain.value("isstop").toBool());

        mb::script::clearShown();
        QVERIFY(tick(826));
        QTRY_VERIFY(!column(f->cltdsMain, "STMNAM").contains(QStringLiteral("空仓")));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(mb::script::count(), 0);
        QVERIFY(f->SaveClicked());
        QCOMPARE(scalar(QStringLiteral("select isstop from DEIM_STM where IDX = 826")), 1);
        QCOMPARE(scalar(QStringLiteral("select isstop from DEIM_STM where IDX = 811")), 0);
        f->CloseWindow();
    }

    // The 停用 tick asks the server's own check, the one that refuses the save, so that the two never
    // disagree: a warehouse named only by an assembly bill's header, an opening-stock row of the stock
    // ledger, an emptied batch or a colleague's transfer is refused at the tick as at 保存, for the
    // administrator and for a clerk granted the warehouses who sees only his own bills; an unused one
    // passes both.
    void stopTickAgreesWithTheSave() {
        QVERIFY(
            exec(QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM, isstop) values (831, 'C31', '组装仓', 0), (832, 'C32', '期初仓', 0), "
                                "(833, 'C33', '旧批次仓', 0), (834, 'C34', '调出仓', 0), (835, 'C35', '闲置仓', 0)")));
        QVERIFY(
            exec(QStringLiteral("insert into DEIM_ZUZHUANGMTB (IDX, BILLNUMBER, BILLTYPEIDX, STMIDX, OUTSTMIDX, BillManID) "
                                "values (931, 'ZZ-31', 208, 831, 831, 1)")));
        QVERIFY(
            exec(QStringLiteral("insert into StorLog (BillNo, BillDate, GoodID, StmID, Number, InOutType, BillType) values ('', getdate(), 1, 832, 0, 1, 0)")));
        QVERIFY(
            exec(QStringLiteral("insert into DEIM_INPRICETAB (GOODSIDX, STMIDX, BATCHCODE, STOCKPRICE, STOCKNUMBER, USABLENUMBER) "
                                "values (1, 833, 'P33', 1, 0, 0)")));
        QVERIFY(
            exec(QStringLiteral("insert into DEIM_STOADJUSTMTB (IDX, BILLNUMBER, BILLTYPEIDX, OUTSTOIDX, INSTOIDX, BillManID) "
                                "values (934, 'DB-34', 12, 834, 11, 1)")));
        QVERIFY(
            exec(QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKOTHERBILL, LOOKCangku) values ('wclerk', '仓管', '', 0, 0, 0, 0)")));
        const int clerk = scalar(QStringLiteral("select IDX from STM_USR where USRCOD = 'wclerk'"));
        QVERIFY(exec(QStringLiteral("insert into STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) values (%1, 236, 5)").arg(clerk)));
        for (int w = 831; w <= 835; ++w) QVERIFY(exec(QStringLiteral("insert into STM_USRSTM (UserIDX, STMIDX) values (%1, %2)").arg(clerk).arg(w)));
        const struct {
            int idx;
            bool inUse;
        } cases[] = {{831, true}, {832, true}, {833, true}, {834, true}, {835, false}};
        const auto back = qScopeGuard([this] { asUser(1, true); });
        for (const int user : {1, clerk}) {
            asUser(user, user == 1);
            QVERIFY(exec(QStringLiteral("update DEIM_STM set isstop = 0 where IDX between 831 and 835")));
            auto* f = dynamic_cast<TFRM_BSC_Storge*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_BSC_Storge")));
            QVERIFY(f);
            f->show();
            f->btnModify->click();
            QAbstractItemModel* model = f->grdMain->model();
            const int stopCol = f->grdMain->modelColumnOfField(QStringLiteral("isstop"));
            for (const auto& k : cases) {
                const QString what = QStringLiteral("user %1, warehouse %2").arg(user).arg(k.idx);
                // Ticked in the grid, as a clerk does it.
                QVERIFY2(f->cltdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(k.idx))), qPrintable(what));
                const QModelIndex cell = model->index(f->cltdsMain.recNo() - 1, stopCol);
                f->grdMain->setCurrentIndex(cell);
                mb::script::clearShown();
                QVERIFY2(model->setData(cell, Qt::Checked, Qt::CheckStateRole), qPrintable(what));
                QCoreApplication::sendPostedEvents();
                const bool tickRefused = mb::script::count() > 0;
                if (tickRefused) QCOMPARE(mb::script::last().text, QStringLiteral("仓库已被引用，不能停用！"));
                if (k.idx == 831 && user == 1) test::shot(QStringLiteral("warehouse-stop-refused"));
                // The same stop sent to the server, as if the tick had let it through.
                f->cltdsMain.setFiltered(false);
                QVERIFY(f->cltdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(k.idx))));
                f->cltdsMain.edit();
                f->cltdsMain.fieldByName(QStringLiteral("isstop")).setValue(Variant(true));
                f->cltdsMain.post();
                QCoreApplication::removePostedEvents(f, QEvent::MetaCall);  // the tick's own check, already judged above
                mb::script::clearShown();
                const bool saved = f->SaveClicked();
                QVERIFY2(tickRefused == !saved, qPrintable(what));
                QVERIFY2(saved == !k.inUse, qPrintable(what));
                if (!saved) {
                    QVERIFY2(mb::script::shown().front().text.contains(QStringLiteral("不能停用")), qPrintable(mb::script::shown().front().text));
                    f->cltdsMain.cancelUpdates();
                    f->cltdsMain.setFiltered(true);
                }
            }
            QCOMPARE(scalar(QStringLiteral("select count(*) from DEIM_STM where IDX between 831 and 835 and isstop = 1")), 1);
            f->CloseWindow();
        }
    }

    void warehouseAddDialogChecks() {
        ClientDataSet existing;
        DataPacket p;
        p.fields = {{QStringLiteral("STMCOD"), FieldType::WideString, 50}, {QStringLiteral("STMNAM"), FieldType::WideString, 50}};
        p.rows = {{Variant("A1"), Variant("一号仓")}};
        existing.loadPacket(p);
        QCOMPARE(CheckWarehouseInput(QStringLiteral(" A1 "), QStringLiteral("新仓"), existing), QStringLiteral("该仓库信息已经存在！"));
        QCOMPARE(CheckWarehouseInput(QStringLiteral("a1"), QStringLiteral("新仓"), existing), QString());
        QCOMPARE(CheckWarehouseInput(QString(), QStringLiteral("新仓"), existing), QStringLiteral("请填写完整的信息！"));
        QCOMPARE(CheckWarehouseInput(QStringLiteral("  "), QStringLiteral(" "), existing), QString());
        // Department and workshop codes: letter case ignored, blanks count.
        const QString dup = QStringLiteral("该编码的部门已经存在，请重新填写!");
        const struct {
            const char* code;
            const char* name;
            const char* refusal;
        } cases[] = {{"d1", "新部门", "该编码的部门已经存在，请重新填写!"}, {"D1 ", "新部门", ""}, {"D2", "", "请输入完整的信息再保存!"}, {"D2", "销售部", ""}};
        for (const auto& c : cases)
            QCOMPARE(CheckCodeNameInput(QString::fromUtf8(c.code), QString::fromUtf8(c.name), {QStringLiteral("D1")}, dup), QString::fromUtf8(c.refusal));
    }

    void moneyAccountList() {
        QVERIFY(exec(QStringLiteral("insert into BEIM_PAYMENTACCOUNT (IDX, ACCOUNTCODE, GATHERINGPAYMENTACCOUNT, isstop) values (21, '021', '有余额', 0)")));
        QVERIFY(exec(QStringLiteral("insert into DEIM_PAYMENTMTB (IDX, BILLNUMBER, BILLTYPEIDX, AUDIT, ISCANCLE) values (921, 'FK-1', 20, 1, 0)")));
        QVERIFY(exec(QStringLiteral("insert into DEIM_PAYMENTSUB (MAINTABLEIDX, ACCOUNTIDX, SUMMONEY) values (921, 2, 10), (921, 21, 10)")));
        // The audited payment's rows in the money ledger, as its posting writes them.
        QVERIFY(
            exec(QStringLiteral("insert into AccountLog (BillType, BillID, BillNo, BillDate, AccountID, InMoney, OutMoney) values (20, 921, 'FK-1', getdate(), "
                                "2, 0, 10), (20, 921, 'FK-1', getdate(), 21, 0, 10)")));
        auto* f = dynamic_cast<TFRM_BSC_PAYMENTACCOUNT*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_BSC_PAYMENTACCOUNT")));
        QVERIFY(f);
        QVERIFY(f->cltdsMain.locate(QStringLiteral("ACCOUNTCODE"), Variant("003")));
        QVERIFY(!f->DeleteRecord());
        QCOMPARE(mb::script::last().text, QStringLiteral("该账户无法删除！"));
        QVERIFY(f->cltdsMain.locate(QStringLiteral("ACCOUNTCODE"), Variant("002")));
        QVERIFY(!f->DeleteRecord());
        QCOMPARE(mb::script::last().text, QStringLiteral("该账户已被引用！"));
        // The 停用 cell of an account with a balance is refused; a stop set anyway is refused at save.
        QVERIFY(f->cltdsMain.locate(QStringLiteral("ACCOUNTCODE"), Variant("021")));
        mb::script::clearShown();
        QVERIFY(!f->StopCellClicked());
        QCOMPARE(mb::script::shown().first().text, QStringLiteral("需要先点修改按钮才能停用！"));
        QVERIFY(mb::script::last().text.contains(QStringLiteral("该账户尚有余额，不能停用！")));
        f->ModifyClicked();
        f->cltdsMain.fieldByName(QStringLiteral("isstop")).setValue(Variant(true));
        f->cltdsMain.post();
        mb::script::clearShown();
        QVERIFY(!f->SaveData());
        QCOMPARE(mb::script::last().text, QStringLiteral("该账户已被引用！"));
        QCOMPARE(scalar(QStringLiteral("select isstop from BEIM_PAYMENTACCOUNT where IDX = 21")), 0);
        f->cltdsMain.cancelUpdates();
        f->CloseWindow();
    }

    // A clerk cannot grant himself a warehouse: the editor offers him only the warehouses he may use
    // (none), so no ungranted warehouse can be chosen (the server refuses such a write too).
    void clerkCannotGrantHimself() {
        asUser(clerk_, false);
        auto* f = dynamic_cast<TMasterList*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_BSC_USERSTM")));
        QVERIFY(f);
        auto* links = dynamic_cast<TUserLinkList*>(f);
        const bool added = links && f->AddClicked();
        DataSetModel* m = added ? links->linkModel() : nullptr;
        const int row = m ? m->currentRow() : -1;
        const bool userChosen = m && m->setData(m->index(row, m->columnOfField(QStringLiteral("USERNAME"))), QStringLiteral("店员"));
        const bool stmChosen = m && m->setData(m->index(row, m->columnOfField(QStringLiteral("StmName"))), QStringLiteral("调拨仓"));
        f->cltdsMain.cancelUpdates();
        f->CloseWindow();
        asUser(1, true);
        QVERIFY(added && userChosen);
        QVERIFY2(!stmChosen, "an ungranted warehouse was offered to the clerk");
    }

    void billFinder() {
        const QDate today = QDate::currentDate();
        QVERIFY(
            exec(QStringLiteral("insert into DEIM_STOCHECKMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE) values (931, 'PD-1', '%1', 13, 0, 0)")
                     .arg(today.addDays(-3).toString(Qt::ISODate))));
        // Opens with seven days to today and an empty list; 取消 gives -1.
        whenShown<TListPicker>([today](TListPicker* p) {
            QCOMPARE(p->findChild<QDateEdit*>(QStringLiteral("dateFrom"))->date(), today.addDays(-7));
            QCOMPARE(p->findChild<QDateEdit*>(QStringLiteral("dateTo"))->date(), today);
            QVERIFY(!p->cds.active() || p->cds.isEmpty());
            press(p, QStringLiteral("取消"));
        });
        QCOMPARE(FindBill(13), -1);
        // 查找 and a double click take the bill.
        whenShown<TListPicker>([](TListPicker* p) {
            press(p, QStringLiteral("查找"));
            QCOMPARE(column(p->cds, "BILLNUMBER"), QStringList{QStringLiteral("PD-1")});
            p->onChoose();
        });
        QCOMPARE(FindBill(13), 931);
    }

    void quotation() {
        QuotedOrderRemark = QStringLiteral("旧");
        whenShown<TListPicker>([](TListPicker* p) {
            auto* q = p;
            // Tick both bills (each ticks its lines), then take one line back by hand.
            QVERIFY(q->cds.locate(QStringLiteral("IDX"), Variant(int32_t(941))));
            q->onChoose();
            QVERIFY(q->cds.locate(QStringLiteral("IDX"), Variant(int32_t(942))));
            q->onChoose();
            QVERIFY(q->cds.locate(QStringLiteral("IDX"), Variant(int32_t(941))));
            auto* detail = q->findChild<DBGrid*>(QStringLiteral("gridDetail"));
            QVERIFY(detail);
            auto* lines = static_cast<DataSetModel*>(detail->model())->dataSet();
            // The mouse on the second line's 选择 box, as a clerk unticks it.
            QVERIFY(lines->locate(QStringLiteral("IDX"), Variant(int32_t(9412))));
            const int row = lines->recNo() - 1;
            lines->first();
            const auto* model = static_cast<DataSetModel*>(detail->model());
            const QRect cell = detail->visualRect(model->index(row, model->columnOfField(QStringLiteral("SEL"))));
            QVERIFY(cell.isValid());
            QTest::mouseClick(detail->viewport(), Qt::LeftButton, {}, cell.center());
            QVERIFY(lines->locate(QStringLiteral("IDX"), Variant(int32_t(9412))));
            QVERIFY2(!lines->value("SEL").toBool(), "the clicked line is still ticked");
            test::shot(QStringLiteral("quote-line-unticked"));
            QVERIFY(lines->locate(QStringLiteral("IDX"), Variant(int32_t(9411))));
            QVERIFY(lines->value("SEL").toBool());
            QVERIFY(q->cds.locate(QStringLiteral("IDX"), Variant(int32_t(942))));
            press(q, QStringLiteral("确定"));
        });
        Variant lines;
        QVERIFY(QuoteOrder(7, 0, qkSalesOrders, lines));
        QVERIFY(lines.packet());
        ClientDataSet got;
        got.setData(lines);
        QCOMPARE(column(got, "IDX"), (QStringList{"9411", "9421"}));
        QCOMPARE(column(got, "LEAVENUM"), (QStringList{"5", "3"}));
        QCOMPARE(QuotedOrderRemark, QStringLiteral("乙单"));
        // 取消: an empty packet, the remark kept.
        whenShown<TListPicker>([](TListPicker* p) { press(p, QStringLiteral("取消")); });
        QVERIFY(!QuoteOrder(7, 0, qkSalesOrders, lines));
        QVERIFY(lines.packet() && lines.packet()->rows.empty());
        QCOMPARE(QuotedOrderRemark, QStringLiteral("乙单"));
    }

    // The quote dialog's 单价 follows the user's stored price row from his log-in on (the super user sees
    // every price), not only after he saved his own price settings.
    void quotePickerPricesFromTheLogIn() {
        QVERIFY(
            exec(QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, LOOKCangku, "
                                "LOOKZhanghu) values ('pclerk', '采购员', '', 0, 0, 1, 1, 1, 1, 1, 1), ('qclerk', '采购助理', '', 0, 0, 1, 1, 1, 1, 1, 1)")));
        const int seer = scalar(QStringLiteral("select IDX from STM_USR where USRCOD = 'pclerk'"));
        const int blind = scalar(QStringLiteral("select IDX from STM_USR where USRCOD = 'qclerk'"));
        QVERIFY(exec(QStringLiteral("insert into STM_USRPRICE (USERIDX, STOCKORDERPRICE, SALEPRICE) values (%1, 1, 0), (%2, 0, 1)").arg(seer).arg(blind)));
        const struct {
            int user;
            bool sees;
        } cases[] = {{seer, true}, {blind, false}, {1, true}};
        const auto back = qScopeGuard([this] { asUser(1, true); });
        for (const auto& k : cases) {
            asUser(k.user, k.user == 1);
            QVERIFY(LoadRightsAndPrices());  // the log-in's step
            bool shown = !k.sees;
            whenShown<TListPicker>([&shown](TListPicker* p) {
                auto* detail = p->findChild<DBGrid*>(QStringLiteral("gridDetail"));
                QVERIFY(detail);
                const std::optional<DBGridColumn> price = detail->column(QStringLiteral("UNITPRICE"));
                QVERIFY(price);
                shown = price->visible;
                if (shown) test::shot(QStringLiteral("quote-prices-from-log-in"));
                press(p, QStringLiteral("取消"));
            });
            Variant lines;
            QuoteOrder(7, 0, qkSalesOrders, lines);
            QVERIFY2(shown == k.sees, qPrintable(QStringLiteral("user %1").arg(k.user)));
        }
        QVERIFY(AppClient->StockOrderPriceVisible && AppClient->DiaoboPriceVisible);
    }

    void warehousePicker() {
        // Cancel: 0, the variables untouched; a choice comes back trimmed; the search compares as typed.
        // The stopped warehouse 813 is not offered, not even when an empty search lists all again.
        whenShown<TListPicker>([](TListPicker* p) {
            QVERIFY(p->cds.locate(QStringLiteral("IDX"), Variant(int32_t(811))));
            QVERIFY(!p->cds.locate(QStringLiteral("IDX"), Variant(int32_t(813))));
            p->search->setText(QStringLiteral("停用"));
            emit p->search->returnPressed();
            QCOMPARE(p->cds.recordCount(), 0);
            p->search->clear();
            emit p->search->returnPressed();
            QVERIFY(p->cds.locate(QStringLiteral("IDX"), Variant(int32_t(814))));
            QVERIFY(!p->cds.locate(QStringLiteral("IDX"), Variant(int32_t(813))));
            press(p, QStringLiteral("取消"));
        });
        int idx = 5;
        QString name = QStringLiteral("x");
        QVERIFY(!SelectStmIdxName(idx, name));
        QCOMPARE(idx, 5);
        whenShown<TListPicker>([](TListPicker* p) {
            p->searchField->setCurrentIndex(1);
            p->search->setText(QStringLiteral("C4"));
            emit p->search->returnPressed();
            QCOMPARE(p->cds.recordCount(), 0);
            p->search->setText(QStringLiteral("c4"));
            emit p->search->returnPressed();
            QCOMPARE(p->cds.recordCount(), 1);
            press(p, QStringLiteral("选中"));
        });
        QVERIFY(SelectStmIdxName(idx, name));
        QCOMPARE(idx, 814);
        QCOMPARE(name, QStringLiteral("小写仓"));
        // The shared routine goes through the same picker.
        whenShown<TListPicker>([](TListPicker* p) { press(p, QStringLiteral("取消")); });
        QCOMPARE(SelectStm(Variant(), 1), 0);
    }

    // The report-condition warehouse picker: 取消 empties the name even after a move; the close box
    // takes the current row's name.
    void reportWarehousePicker() {
        whenShown<TListPicker>([](TListPicker* p) {
            QVERIFY(p->cds.locate(QStringLiteral("IDX"), Variant(int32_t(811))));
            press(p, QStringLiteral("取消"));
        });
        QString name = QStringLiteral("旧名");
        SelectStorge(name);
        QCOMPARE(name, QString());
        whenShown<TListPicker>([](TListPicker* p) {
            QVERIFY(p->cds.locate(QStringLiteral("IDX"), Variant(int32_t(811))));
            p->close();
        });
        SelectStorge(name);
        QCOMPARE(name, QStringLiteral("调拨仓"));
    }

    // The bills' shared routines reach the warehouse and batch pickers.
    void throughSharedRoutines() {
        ClientDataSet bill;
        bill.createDataSet({{QStringLiteral("STORAGEIDX"), FieldType::Integer, 0}, {QStringLiteral("STMNAM"), FieldType::WideString, 50}});
        bill.append();
        bill.setReadOnly(false);
        whenShown<TListPicker>([](TListPicker* p) {
            QVERIFY(p->cds.locate(QStringLiteral("IDX"), Variant(int32_t(811))));
            QTest::keyClick(p->grid, Qt::Key_Tab);
        });
        QVERIFY(PickWarehouseInto(bill, QStringLiteral("STORAGEIDX"), QStringLiteral("STMNAM")));
        QCOMPARE(bill.value("STORAGEIDX").toInt(), 811);
        QCOMPARE(bill.value("STMNAM").toString(), QStringLiteral("调拨仓"));
        // A cancelled batch choice writes the empty code and zeros.
        whenShown<TListPicker>([](TListPicker* p) {
            QCOMPARE(p->windowTitle(), QStringLiteral("批次选择"));
            QVERIFY(p->option && !p->option->isChecked());
            press(p, QStringLiteral("取消"));
        });
        int batch = 7;
        QString code = QStringLiteral("B");
        double usable = 1, price = 2;
        QVERIFY(!PickBatch(811, 1, batch, code, usable, price));
        QCOMPARE(batch, 0);
        QCOMPARE(code, QString());
        QCOMPARE(usable, 0.0);
        QCOMPARE(price, 0.0);
    }

    // Several batches: the caller's batches of this goods come ticked, zero-stock batches only on
    // request, the search matches lower case, ticks survive reloads and searches.
    void severalBatches() {
        Variant probe;
        if (!QueryAccountSQL(QStringLiteral("select count(*) from sqlite_master where name = 'DEIM_INPRICETAB'"), probe)) QFAIL("no answer");
        if (probe.packet()->rows[0][0].toInt() == 0 &&
            !exec(QStringLiteral(
                "CREATE TABLE DEIM_INPRICETAB (IDX int NOT NULL PRIMARY KEY, GOODSIDX int NOT NULL, STMIDX int NOT NULL, BATCHCODE nvarchar(50), "
                "STOCKPRICE decimal(28,12) DEFAULT 0, USABLENUMBER decimal(18,6) DEFAULT 0, INDATE datetime, BILLNUMBER nvarchar(50))")))
            QSKIP("the account set has no batch table");
        QVERIFY(
            exec(QStringLiteral("insert into DEIM_INPRICETAB (IDX, GOODSIDX, STMIDX, BATCHCODE, STOCKPRICE, USABLENUMBER, INDATE, BILLNUMBER) values "
                                "(81, 5, 811, 'PA-1', 2.5, 4, '2026-01-02', 'CG-1'), (82, 5, 811, 'PA-2', 3, 0, '2026-01-03', 'CG-2'), "
                                "(83, 5, 811, 'QB-3', 3, 1, '2026-01-04', 'CG-3')")));
        DataPacket chosen;
        chosen.fields = {{QStringLiteral("GoodID"), FieldType::Integer, 0}, {QStringLiteral("BatchID"), FieldType::Integer, 0}};
        chosen.rows = {{Variant(int32_t(5)), Variant(int32_t(82))}, {Variant(int32_t(6)), Variant(int32_t(83))}};
        whenShown<TListPicker>([](TListPicker* p) {
            QCOMPARE(column(p->cds, "BATCHCODE"), (QStringList{"PA-1", "QB-3"}));
            QCOMPARE(column(p->cds, "Sel"), (QStringList{"False", "False"}));  // 82 hidden, 83 belongs to other goods
            QCOMPARE(column(p->cds, "STMNAME"), (QStringList{"调拨仓", "调拨仓"}));
            p->option->click();  // 显示0库存批次
            QCOMPARE(column(p->cds, "BATCHCODE"), (QStringList{"PA-1", "PA-2", "QB-3"}));
            QCOMPARE(column(p->cds, "Sel"), (QStringList{"False", "True", "False"}));
            p->search->setText(QStringLiteral("qb"));
            QCOMPARE(p->cds.recordCount(), 1);
            QTest::keyClick(p->grid, Qt::Key_Space);  // tick QB-3
            p->search->clear();
            p->option->click();  // zero stock hidden again: PA-2 keeps its tick out of sight
            QCOMPARE(column(p->cds, "BATCHCODE"), (QStringList{"PA-1", "QB-3"}));
            press(p, QStringLiteral("确定"));
        });
        Variant batches(chosen);
        QVERIFY(SelectBatches(811, 5, batches));
        ClientDataSet got;
        got.setData(batches);
        QCOMPARE(column(got, "IDX"), QStringList{QStringLiteral("83")});
        // Cancel leaves the caller's packet as it was.
        whenShown<TListPicker>([](TListPicker* p) { press(p, QStringLiteral("取消")); });
        Variant untouched(chosen);
        QVERIFY(!SelectBatches(811, 5, untouched));
        QCOMPARE(untouched.packet()->rows.size(), size_t(2));
    }

    // The category picker: goods categories for -99, partner categories otherwise; the root gives
    // the empty code.
    void categoryPicker() {
        QVERIFY(exec(
            QStringLiteral("insert into BEIM_GOODSORT (IDX, PareantIDX, SortCode, SortName) values (901, 0, '901', '饮料'), (902, 901, '901001', '果汁')")));
        auto pick = [](int kind, const QString& node, QString* caption) {
            QTimer::singleShot(0, [node, caption] {
                auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QVERIFY(d);
                *caption = d->windowTitle();
                auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("tree"));
                const auto found = tree->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
                if (!found.isEmpty()) tree->setCurrentItem(found.first());
                press(d, QStringLiteral("选择"));
            });
            QString code = QStringLiteral("旧");
            ChooseTradeSort(kind, code);
            return code;
        };
        QString caption;
        QCOMPARE(pick(-99, QStringLiteral("果汁"), &caption), QStringLiteral("901001"));
        QCOMPARE(caption, QStringLiteral("货品类别选择"));
        QCOMPARE(pick(-99, QStringLiteral("类别"), &caption), QString());
        pick(0, QStringLiteral("果汁"), &caption);
        QCOMPARE(caption, QStringLiteral("单位类别选择"));
    }

    void accountPickers() {
        whenShown<TListPicker>([](TListPicker* p) {
            p->cds.close();  // "选中" on an empty list does nothing
            press(p, QStringLiteral("选中"));
            QVERIFY(p->isVisible());
            press(p, QStringLiteral("取消"));
        });
        QCOMPARE(SelectAccount(Variant(), 1), 0);
        whenShown<TListPicker>([](TListPicker* p) {
            QVERIFY(p->cds.locate(QStringLiteral("ACCOUNTCODE"), Variant("002")));
            press(p, QStringLiteral("选中"));
        });
        QCOMPARE(SelectAccount(Variant(), 1), 2);
        whenShown<TListPicker>([](TListPicker* p) { press(p, QStringLiteral("退出")); });
        QCOMPARE(FindAccount(), 1);
    }

    void accountItemPicker() {
        whenShown<TFRM_ACCOUNTMANAGE>([](TFRM_ACCOUNTMANAGE* w) {
            QCOMPARE(w->TreeTexts(), (QStringList{"类别", "(01)收入", "(0103)其他收入"}));
            QCOMPARE(w->SelectedCode(), QStringLiteral("0103"));
            // An item of another category is refused.
            w->LoadItemsOfCategory(QStringLiteral("0101"));
            QVERIFY(!w->ItemChosen());
            QCOMPARE(mb::script::last().text, QStringLiteral("请选择“其他收入”类别的项目！"));
            w->LoadItemsOfCategory(QStringLiteral("0103"));
            QVERIFY(w->cdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(64))));
            QVERIFY(w->ItemChosen());
        });
        QCOMPARE(SelectAccountItem(1), 64);
        whenShown<TFRM_ACCOUNTMANAGE>([](TFRM_ACCOUNTMANAGE* w) {
            QCOMPARE(w->TreeTexts().mid(0, 3), (QStringList{"类别", "(02)支出", "(0203)费用支出"}));
            w->LoadItemsOfCategory(QStringLiteral("0201"));
            QVERIFY(!w->ItemChosen());
            QCOMPARE(mb::script::last().text, QStringLiteral("请选择“费用支出”类别下的项目！"));
            w->reject();
        });
        QCOMPARE(SelectAccountItem(2), 0);
    }

    // The line picker: a double click on a requisition opens its lines; ticks are real and come back
    // with every line; 选择 answers true.
    void billLinePicker() {
        QVERIFY(
            exec(QStringLiteral("insert into DEIM_DRAWSTUFFMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, STORAGEIDX, AUDIT, ISCANCLE, REMARK) values "
                                "(951, 'LL-1', '2026-01-05', 5, 811, 1, 0, '领料'), (952, 'LL-2', '2026-01-06', 5, 812, 0, 0, '')")));
        QVERIFY(
            exec(QStringLiteral("insert into DEIM_DRAWSTUFFSUB (IDX, MAINTABLEIDX, SNO, GoodID, GoodCode, NUMBER, REMARK) values "
                                "(9511, 951, 1, 1, 'G1', 2, ''), (9512, 951, 2, 2, 'G2', 3, '退回一半')")));
        // The line conditions test the bill's lines; a condition that matches nothing empties the list.
        TSelectConditions cond;
        selectConditionDialog() = [&cond](TSelectConditions& c) {
            c = cond;
            return true;
        };
        const struct {
            TSelectConditions c;
            int rows;
        } filters[] = {{{.lineRemark = QStringLiteral("退回")}, 1},
                       {{.lineRemark = QStringLiteral("无此")}, 0},
                       {{.goodsIdx = 2}, 1},
                       {{.goodsIdx = 3}, 0},
                       {{.remark = QStringLiteral("领")}, 1},
                       {{}, 1}};
        for (const auto& f : filters) {
            cond = f.c;
            whenShown<TListPicker>([&f](TListPicker* outer) {
                press(outer, QStringLiteral("查询条件"));
                QCOMPARE(outer->cds.recordCount(), f.rows);
                press(outer, QStringLiteral("退出"));
            });
            int unused = 0;
            Variant none;
            SelectSaleMtb(5, unused, none);
        }
        selectConditionDialog() = {};
        whenShown<TListPicker>([](TListPicker* outer) {
            // Only audited bills are offered.
            QCOMPARE(column(outer->cds, "BILLNUMBER"), QStringList{QStringLiteral("LL-1")});
            QCOMPARE(column(outer->cds, "STMNAM"), QStringList{QStringLiteral("调拨仓")});
            whenShown<TListPicker>([](TListPicker* inner) {
                QCOMPARE(inner->windowTitle(), QStringLiteral("选择明细"));
                QVERIFY(inner->cds.locate(QStringLiteral("IDX"), Variant(int32_t(9512))));
                QTest::keyClick(inner->grid, Qt::Key_Space);
                press(inner, QStringLiteral("选择"));
            });
            outer->onChoose();
        });
        int bill = 0;
        Variant lines;
        QVERIFY(SelectSaleMtb(5, bill, lines));
        QCOMPARE(bill, 951);
        ClientDataSet got;
        got.setData(lines);
        QCOMPARE(column(got, "IDX"), (QStringList{"9511", "9512"}));
        QCOMPARE(column(got, "SEL"), (QStringList{"False", "True"}));
        // 退出 of the bill list: false, no lines.
        whenShown<TListPicker>([](TListPicker* outer) { press(outer, QStringLiteral("退出")); });
        lines = Variant();
        QVERIFY(!SelectSaleMtb(5, bill, lines));
        QVERIFY(lines.isNull() || !lines.packet() || lines.packet()->rows.empty());
    }

    // Ticks of a list picker survive its search filter and come back with their rows. The packet is
    // loaded as received (its texts in the received bytes); neither it nor a whole list handed out
    // earlier changes with later ticks.
    void ticksSurviveFilter() {
        TListPicker p(QStringLiteral("批次选择"));
        p.tickField = QStringLiteral("Sel");
        DataPacket d;
        d.fields = {{QStringLiteral("Sel"), FieldType::Boolean, 0},
                    {QStringLiteral("IDX"), FieldType::Integer, 0},
                    {QStringLiteral("BATCHCODE"), FieldType::WideString, 50}};
        d.rows = {{Variant(false), Variant(int32_t(1)), Variant("AB-1")},
                  {Variant(false), Variant(int32_t(2)), Variant("CD-2")},
                  {Variant(false), Variant(int32_t(3)), Variant("AB-3")}};
        Variant received;
        QString err;
        QVERIFY2(wire::decodeValue(wire::encodeValue(Variant(d)), &received, &err), qPrintable(err));
        QVERIFY(!received.packet()->storage.isNull());
        p.load(received);
        QVERIFY(p.cds.locate(QStringLiteral("IDX"), Variant(int32_t(2))));
        p.toggleCurrent();
        auto code = [](const QString& t) {
            return
                [t](const ClientDataSet& all, int r) { return all.valueAt(r, all.fieldIndex(QStringLiteral("BATCHCODE"))).toString().toUpper().contains(t); };
        };
        p.filterRows(code(QStringLiteral("AB")));
        QCOMPARE(p.cds.recordCount(), 2);
        QVERIFY(p.cds.locate(QStringLiteral("IDX"), Variant(int32_t(3))));
        p.toggleCurrent();
        p.filterRows(code(QString()));
        ClientDataSet ticked;
        ticked.setData(p.rows(true));
        QCOMPARE(column(ticked, "IDX"), (QStringList{"2", "3"}));
        QVERIFY(*received.packet() == d);

        ClientDataSet whole;
        whole.setData(p.rows(false));
        QCOMPARE(column(whole, "Sel"), (QStringList{"False", "True", "True"}));
        QCOMPARE(column(whole, "BATCHCODE"), (QStringList{"AB-1", "CD-2", "AB-3"}));
        QVERIFY(p.cds.locate(QStringLiteral("IDX"), Variant(int32_t(2))));
        p.toggleCurrent();
        QCOMPARE(column(whole, "Sel"), (QStringList{"False", "True", "True"}));
        ticked.setData(p.rows(true));
        QCOMPARE(column(ticked, "IDX"), QStringList{"3"});
        p.setAllTicks(true);
        ticked.setData(p.rows(true));
        QCOMPARE(column(ticked, "BATCHCODE"), (QStringList{"AB-1", "CD-2", "AB-3"}));
        QVERIFY(*received.packet() == d);
    }

    // A large answer outlives the connection it came on: the data set keeps its rows (their texts in
    // the received bytes) after the connection closed; closing the data set frees it in the background.
    void largeAnswerOutlivesItsConnection() {
        QString digits = QStringLiteral("select 0 as x");
        for (int i = 1; i < 10; ++i) digits += QStringLiteral(" union all select %1").arg(i);
        const QString n = QStringLiteral("(t.y * 1000 + a.x * 100 + b.x * 10 + c.x + 1)");
        Variant d;
        QVERIFY(QueryAccountSQL(QStringLiteral("select %1 as IDX, '货品' || %1 as NAME, 'G' || %1 as CODE "
                                               "from (select 0 as y union all select 1 union all select 2) t, (%2) a, (%2) b, (%2) c order by 1")
                                    .arg(n, digits),
                                d));
        QVERIFY(d.packet());
        QCOMPARE(d.packet()->rows.size(), size_t(3000));
        QVERIFY(freelater::freedInBackground(d.packetPtr()));
        QVERIFY(!d.packet()->storage.isNull());
        ClientDataSet rows;
        rows.setData(d);
        d = Variant();
        AppClient->Connection->close();
        QCOMPARE(rows.recordCount(), 3000);
        QCOMPARE(rows.valueAt(2999, rows.fieldIndex(QStringLiteral("NAME"))).toString(), QStringLiteral("货品3000"));
        QCOMPARE(rows.valueAt(0, rows.fieldIndex(QStringLiteral("CODE"))).toString(), QStringLiteral("G1"));
        const Variant kept = rows.valueAt(1234, rows.fieldIndex(QStringLiteral("NAME")));
        rows.close();
        freelater::drain();
        QCOMPARE(kept.toString(), QStringLiteral("货品1235"));
        QCOMPARE(scalar(QStringLiteral("select 7")), 7);  // the next call opens the connection again
    }

    // Settlement lists: 确定 without a tick keeps the window; 全选 then 确定 hands every row back ticked.
    // The rows come as the server lists a partner's open bills, and every column shown has its title.
    void settlementList() {
        DataPacket d;
        d.fields = {{QStringLiteral("SEL"), FieldType::Boolean, 0},         {QStringLiteral("IDX"), FieldType::Integer, 0},
                    {QStringLiteral("BILLTYPEIDX"), FieldType::Integer, 0}, {QStringLiteral("BILLNUMBER"), FieldType::WideString, 30},
                    {QStringLiteral("BILLDATE"), FieldType::WideString, 0}, {QStringLiteral("REMARK"), FieldType::WideString, 0},
                    {QStringLiteral("WJJE"), FieldType::Float, 0},          {QStringLiteral("tradeunitidx"), FieldType::Integer, 0}};
        for (int i : {1, 2})
            d.rows.push_back({Variant(false), Variant(int32_t(i)), Variant(int32_t(11)), Variant(QStringLiteral("XS-%1").arg(i)),
                              Variant(QStringLiteral("2026-12-0%1").arg(i)), Variant(QString()), Variant(i == 1 ? 10.0 : 5.0), Variant(int32_t(7))});
        QStringList titles;
        whenShown<TListPicker>([&titles](TListPicker* p) {
            QHeaderView* h = p->grid->horizontalHeader();
            for (int v = 0; v < h->count(); ++v) {
                const int mc = h->logicalIndex(v);
                if (p->grid->isColumnHidden(mc)) continue;
                const DBGridColumn* c = p->grid->columnOfModelColumn(mc);
                titles << (c && !c->title.isEmpty() ? c->title : QStringLiteral("<") + p->grid->fieldNameOfModelColumn(mc) + QStringLiteral(">"));
            }
            // The last column shows whole, title and all.
            int last = -1;
            for (int v = 0; v < h->count(); ++v)
                if (!p->grid->isColumnHidden(h->logicalIndex(v))) last = h->logicalIndex(v);
            QVERIFY(last >= 0);
            QVERIFY2(
                h->sectionViewportPosition(last) + h->sectionSize(last) <= p->grid->viewport()->width(),
                qPrintable(QStringLiteral("%1 + %2 > %3").arg(h->sectionViewportPosition(last)).arg(h->sectionSize(last)).arg(p->grid->viewport()->width())));
            mb::script::clearShown();
            press(p, QStringLiteral("确定"));
            QCOMPARE(mb::script::last().text, QStringLiteral("请查询选取数据!"));
            QVERIFY(p->isVisible());
            press(p, QStringLiteral("全选"));
            press(p, QStringLiteral("确定"));
        });
        Variant result;
        FindSaleBill(Variant(d), result);
        QCOMPARE(titles, (QStringList{"选中", "日期", "单号", "金额", "摘要"}));
        ClientDataSet got;
        got.setData(result);
        QCOMPARE(column(got, "SEL"), (QStringList{"True", "True"}));
        whenShown<TListPicker>([](TListPicker* p) { press(p, QStringLiteral("退出")); });
        Variant untouched = Variant(int32_t(3));
        FindStockBill(Variant(d), untouched);
        QCOMPARE(untouched.toInt(), 3);
    }

    // The maintenance window: a child category under 0203 through the category dialog, items refused
    // in a category with children and taken in a leaf; the protected items stay.
    void accountMaintenance() {
        auto* w = dynamic_cast<TFRM_ACCOUNTMANAGE*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_ACCOUNTMANAGE")));
        QVERIFY(w);
        auto select = [w](const QString& text) {
            const auto found = w->tvwCtg->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
            QVERIFY2(!found.isEmpty(), qPrintable(text));
            w->tvwCtg->setCurrentItem(found.first());
        };
        auto fill = [](QDialog* d, const QStringList& texts) {
            const QList<QLineEdit*> edits = d->findChildren<QLineEdit*>();
            int i = 0;
            for (QLineEdit* e : edits)
                if (!e->isReadOnly() && i < texts.size()) e->setText(texts[i++]);
            press(d, QStringLiteral("保存"));
        };
        select(QStringLiteral("(01)收入"));
        QVERIFY(!w->AddChildCategory());  // children only under 0203
        select(QStringLiteral("(0203)费用支出"));
        QCOMPARE(w->ProposeChildCode(), QStringLiteral("020301"));
        whenShown<QDialog>([fill](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("项目类别"));
            fill(d, {QStringLiteral("差旅")});
        });
        QVERIFY(w->AddChildCategory());
        QVERIFY(w->TreeTexts().contains(QStringLiteral("(020301)差旅")));
        // 0203 now has a child: the editor refuses an item there.
        select(QStringLiteral("(0203)费用支出"));
        whenShown<QDialog>([fill](QDialog* d) {
            fill(d, {QStringLiteral("房租"), QStringLiteral("F1")});
            d->reject();
        });
        QVERIFY(!w->AddItem());
        QCOMPARE(mb::script::last().text, QStringLiteral("当前类别不是最末级结点！"));
        // In a leaf: saved with its pinyin code, and the editor stays open on a fresh item.
        select(QStringLiteral("(020301)差旅"));
        whenShown<QDialog>([fill](QDialog* d) {
            fill(d, {QStringLiteral("机票"), QStringLiteral("J1")});
            QVERIFY(d->isVisible());
            for (QLineEdit* e : d->findChildren<QLineEdit*>()) QVERIFY(e->text().isEmpty());
            // What this editor saved counts for its duplicate tests, code and name.
            fill(d, {QStringLiteral("船票"), QStringLiteral("J1")});
            QCOMPARE(mb::script::last().text, QStringLiteral("编码已经存在，请重新输入！"));
            fill(d, {QStringLiteral("机票"), QStringLiteral("J2")});
            QCOMPARE(mb::script::last().text, QStringLiteral("项目已经存在，请重新输入项目名称！"));
            d->reject();
        });
        QVERIFY(w->AddItem());
        QCOMPARE(column(w->cdsMain, "ITEMNAME"), QStringList{QStringLiteral("机票")});
        QCOMPARE(column(w->cdsMain, "SPLSHT").join(QString()).toUpper(), QStringLiteral("JP"));
        // The same code again is refused before anything is sent.
        whenShown<QDialog>([fill](QDialog* d) {
            fill(d, {QStringLiteral("火车票"), QStringLiteral("J1")});
            QCOMPARE(mb::script::last().text, QStringLiteral("编码已经存在，请重新输入！"));
            d->reject();
        });
        QVERIFY(!w->AddItem());
        // A category holding items gets no sub-category: the category dialog says so and stays.
        select(QStringLiteral("(020301)差旅"));
        whenShown<QDialog>([fill](QDialog* d) {
            fill(d, {QStringLiteral("国内")});
            QVERIFY(d->isVisible());
            d->reject();
        });
        QVERIFY(!w->AddChildCategory());
        QCOMPARE(mb::script::last().text, QStringLiteral("该记录上一级结点已被其它表引用，无法添加！"));
        // Modifying only the name passes the code test (the item is out of the compared list).
        select(QStringLiteral("(020301)差旅"));
        whenShown<QDialog>([fill](QDialog* d) {
            fill(d, {QStringLiteral("飞机票")});
            d->reject();
        });
        QVERIFY(w->ModifyItem());
        QCOMPARE(column(w->cdsMain, "ITEMNAME"), QStringList{QStringLiteral("飞机票")});
        // Deleting item 60 does nothing; a category with items cannot go.
        select(QStringLiteral("(020301)差旅"));
        w->LoadItemsOfCategory(QStringLiteral("0101"));
        QVERIFY(w->cdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(60))));
        QVERIFY(!w->DeleteItem());
        select(QStringLiteral("(020301)差旅"));
        mb::script::queue(mb::Yes);
        QVERIFY(!w->DeleteCategory());
        QCOMPARE(mb::script::last().text, QStringLiteral("该结点已被其它表引用，无法删除！"));
        w->CloseWindow();
    }

    void childCodes() {
        const struct {
            QStringList children;
            const char* next;
        } cases[] = {{{}, "020301"},   {{"020301", "020302"}, "020303"}, {{"020309"}, "020310"}, {{"020398"}, "020399"},
                     {{"020399"}, ""}, {{"02030101"}, "020301"}};
        for (const auto& c : cases) QCOMPARE(NextChildCode(QStringLiteral("0203"), c.children), QString::fromLatin1(c.next));
    }
};

QTEST_MAIN(ListsClientTest)
#include "tst_lists_client.moc"
