// The goods windows against a real AppServer with the demo catalogue: the editor's check chain (the
// first failing check and its message), save-new with the next code, the next-code rule, the picker's
// barcode entry with no, one and several hits, ticks across pages, the price proposal, and the goods
// list's search and delete.
#include "AppClient.h"
#include "AreaForm.h"
#include "DBGrid.h"
#include "DataModule.h"
#include "DragTreeWidget.h"
#include "FindGoods.h"
#include "GoodsEditor.h"
#include "GoodsList.h"
#include "GoodsWindows.h"
#include "LiveClientTest.h"
#include "MasterdataRegister.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Rights.h"
#include "Screenshots.h"
#include "SharedRoutines.h"
#include "SmallDialogs.h"
#include "SortTree.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::masterdata;
namespace mb = belq::msgbox;

namespace {

using belq::test::shot;

// Runs the query on the live server and answers the first column of its first row, or an empty
// Variant when there is no row; the IDX lookups below check for a result above 0 so that a missing
// row fails there.
Variant scalar(const QString& sql) { return test::firstValue(sql).value_or(Variant()); }

// Only a browsing dataset is switched to edit, so a record already being appended or edited stays
// in that state; posting after each value means every later check sees the value in the current
// record.
void setValue(ClientDataSet& ds, const char* field, const Variant& v) {
    if (ds.state() == DataSetState::Browse) ds.edit();
    ds.fieldByName(QLatin1String(field)).setValue(v);
    ds.post();
}

// Closes the modal window that opens next, after `check` looked at it.
void onNextModal(std::function<void(QWidget*)> check) {
    // A zero-delay timer fires once the event loop runs again, which for a modal window means
    // after its own loop has started; with no modal window yet, the lambda schedules itself again
    // and keeps trying on each later turn.
    QTimer::singleShot(0, [check] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return onNextModal(check);
        check(w);
        // Closing the window ends its modal loop, so the call that opened it returns to the test.
        w->close();
    });
}

}  // namespace

// Each test function runs against the server and the demo catalogue that the fixture prepares;
// several functions write rows that later functions read, and QtTest runs the private slots in the
// order they are declared.
class GoodsWindowsTest : public test::LiveClientTest {
    Q_OBJECT
    TBelquarDataModule* module_ = nullptr;
    // IDX values looked up once in the fixture: a category with code 001001, its parent 001, and
    // the unit 个.
    int leafSort = 0, parentSort = 0, unitGe = 0;

    // A new goods in the editor, filled so that every check passes.
    std::unique_ptr<TFRM_EIM_GOODSGOOD> readyEditor(const QString& code) {
        // The editor is built on the leaf category, so the category checks pass until a case
        // changes SORTIDX.
        auto e = std::make_unique<TFRM_EIM_GOODSGOOD>(-1, false, leafSort);
        // Prepare runs before any value is set; the unit name below goes into the first row of
        // cdsGoodSub, which first() selects.
        e->Prepare();
        setValue(e->cltdsMain, "GOODNAME", Variant(QStringLiteral("测试货品")));
        setValue(e->cltdsMain, "GOODCODE", Variant(code));
        e->cdsGoodSub.first();
        // The base unit 个 on the first unit row is what the save later copies to GoodUnit, and the
        // name 测试货品 is where the expected pinyin code cshp comes from.
        setValue(e->cdsGoodSub, "UNITNAME", Variant(QStringLiteral("个")));
        return e;
    }

    // The data module is created here and installed as the global BelquarDataModule before
    // registerGoods; the flags give the session price visibility and system-user rights.
    void fixture() override {
        module_ = new TBelquarDataModule;
        BelquarDataModule = module_;
        registerGoods();
        AppClient->LookPrice = true;
        AppClient->SysUser = true;
        leafSort = scalar(QStringLiteral("select IDX from BEIM_GOODSORT where SortCode = '001001'")).toInt();
        parentSort = scalar(QStringLiteral("select IDX from BEIM_GOODSORT where SortCode = '001'")).toInt();
        unitGe = scalar(QStringLiteral("select IDX from BEIM_UNIT where UNIT = '个'")).toInt();
        // A failed lookup here stops the fixture instead of leaving later tests to run on IDX 0.
        QVERIFY(leafSort > 0 && parentSort > 0 && unitGe > 0);
        // Two warehouses with IDX 1 and 2: the editor saves one stock-limit row per warehouse, and
        // pickerStockColumns puts stock into both.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM) values (1, '01', '一号库'), (2, '02', '二号库')")));
    }
    // The global is cleared after the delete so nothing later reaches the freed module through it.
    void teardown() override {
        delete module_;
        BelquarDataModule = nullptr;
    }

private slots:
    // Runs before every test function, so mb::script::last() only reports message boxes shown by
    // the current test.
    void init() { mb::script::clearShown(); }

    // The rule these rows pin down: the trailing run of digits is incremented as a number and
    // keeps its width, a carry out of the top digit widens it (99 to 100, X9 to X10), and a code
    // that does not end in a digit answers an empty string (ABC, A1B).
    void nextGoodsCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("next");
        QTest::newRow("leading zeros") << "A0099"
                                       << "A0100";
        QTest::newRow("run of nines grows") << "99"
                                            << "100";
        QTest::newRow("letters then nines") << "X9"
                                            << "X10";
        QTest::newRow("short") << "X12"
                               << "X13";
        QTest::newRow("no digits") << "ABC"
                                   << "";
        QTest::newRow("digits inside") << "A1B"
                                       << "";
        // Twenty nines lie beyond what a 64-bit integer holds, so this row checks the carry past
        // that range.
        QTest::newRow("long run") << "G99999999999999999999"
                                  << "G100000000000000000000";
    }
    void nextGoodsCode() {
        QFETCH(QString, code);
        QFETCH(QString, next);
        // NextGoodsCode is called as a static member, so no editor or server data is needed for
        // this test.
        QCOMPARE(TFRM_EIM_GOODSGOOD::NextGoodsCode(code), next);
    }

    // Every case starts from a fresh ready editor and breaks exactly one thing, so the message
    // seen comes from that broken value alone; the save must fail and show that text.
    void editorCheckChain() {
        // Each case breaks one thing of a ready goods; the first failing check shows its message.
        struct Case {
            const char* what;
            std::function<void(TFRM_EIM_GOODSGOOD&)> breakIt;
            const char* message;
        };
        // Code exists uses sp0001 in lower case while the demo goods is SP0001 (see barcodeEntry),
        // so the expected message holds only if the duplicate-code check matches regardless of
        // letter case.
        const QVector<Case> cases{
            {"no name", [](auto& e) { setValue(e.cltdsMain, "GOODNAME", Variant(QString())); }, "必须填写货品名称"},
            {"no code", [](auto& e) { setValue(e.cltdsMain, "GOODCODE", Variant(QString())); }, "必须填写货品编码"},
            {"no category", [](auto& e) { setValue(e.cltdsMain, "SORTIDX", Variant(int32_t(0))); }, "必须选择货品类别"},
            {"no cost method", [](auto& e) { setValue(e.cltdsMain, "COSTCHECKIDX", Variant(int32_t(0))); }, "必须选择成本核算类型"},
            {"three units",
             [](auto& e) {
                 // AddUnitRow gives a second unit row and the append a third, pointing at unit IDX
                 // 2, so three rows exist while at most two are allowed.
                 e.AddUnitRow();
                 e.cdsGoodSub.append();
                 e.cdsGoodSub.fieldByName(QStringLiteral("UNITIDX")).setValue(Variant(int32_t(2)));
                 e.cdsGoodSub.post();
             },
             "货品最多可维护两个单位"},
            {"limits of the last warehouse",
             [](auto& e) {
                 // The upper limit 1 is set below the lower limit 5 on the last warehouse row;
                 // moving back to the first row afterwards means the check has to find a row that
                 // is not the current one.
                 e.cdsSTOINFOR.last();
                 setValue(e.cdsSTOINFOR, "STOUP", Variant(1.0));
                 setValue(e.cdsSTOINFOR, "STODOWN", Variant(5.0));
                 e.cdsSTOINFOR.first();
             },
             "上限必须大于下限"},
            {"no unit",
             [](auto& e) {
                 // Both the name and the IDX of the base unit row are cleared, so the row no
                 // longer names any unit.
                 e.cdsGoodSub.first();
                 e.cdsGoodSub.edit();
                 e.cdsGoodSub.fieldByName(QStringLiteral("UNITNAME")).setValue(Variant(QString()));
                 e.cdsGoodSub.fieldByName(QStringLiteral("UNITIDX")).setValue(Variant());
                 e.cdsGoodSub.post();
             },
             "必须维护货品单位"},
            {"code exists", [](auto& e) { setValue(e.cltdsMain, "GOODCODE", Variant(QStringLiteral("sp0001"))); }, "该货品编码已经存在！"},
            {"same unit twice",
             [this](auto& e) {
                 // The added row gets the IDX of 个, the unit the first row already carries by
                 // name, so the two rows name one unit.
                 e.AddUnitRow();
                 e.cdsGoodSub.last();
                 setValue(e.cdsGoodSub, "UNITIDX", Variant(int32_t(unitGe)));
             },
             "货品单位不可重复！"},
            {"second unit empty", [](auto& e) { e.AddUnitRow(); }, "货品单位名称不能为空！"},
            {"not a leaf", [this](auto& e) { setValue(e.cltdsMain, "SORTIDX", Variant(int32_t(parentSort))); }, "当前类别不是最末级结点！"},
            {"barcode exists", [](auto& e) { setValue(e.cltdsMain, "TIAOMA", Variant(QStringLiteral("6901234500011"))); }, "条码已经存在"},
        };
        // Taken before the cases so that the count after them shows no refused save wrote a goods
        // row.
        const int before = scalar(QStringLiteral("select count(*) from BEIM_GOODS")).toInt();
        for (const Case& k : cases) {
            auto e = readyEditor(QStringLiteral("CHK01"));
            k.breakIt(*e);
            // Cleared right before the save, so last() is the message of this save and not one
            // from building the editor.
            mb::script::clearShown();
            QVERIFY2(!e->SaveRecord(), k.what);
            QVERIFY2(mb::script::last().text == QString::fromUtf8(k.message),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), mb::script::last().text)));
        }
        // All the refused saves together left BEIM_GOODS as it was.
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_GOODS")).toInt(), before);

        // The ready goods saves: pinyin, base unit, one limit row per warehouse.
        auto e = readyEditor(QStringLiteral("CHK01"));
        // The same code CHK01 is saved here for real; goodsListSearchAndDelete later finds and
        // deletes it.
        QVERIFY(e->SaveRecord());
        QCOMPARE(mb::script::last().text, QStringLiteral("保存成功"));
        const int idx = scalar(QStringLiteral("select IDX from BEIM_GOODS where GOODCODE = 'CHK01'")).toInt();
        QVERIFY(idx > 0);
        QCOMPARE(scalar(QStringLiteral("select PINYINCODE from BEIM_GOODS where IDX = %1").arg(idx)).toString(), QStringLiteral("cshp"));
        QCOMPARE(scalar(QStringLiteral("select GoodUnit from BEIM_GOODS where IDX = %1").arg(idx)).toString(), QStringLiteral("个"));
        // The number of limit rows must equal the number of warehouses, the two from the fixture
        // included.
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_STOINFOR where GOODSIDX = %1").arg(idx)).toInt(),
                 scalar(QStringLiteral("select count(*) from DEIM_STM")).toInt());
        // The only unit row of the new goods is the base unit, saved with rate 1.
        QCOMPARE(scalar(QStringLiteral("select UNITRATE from BEIM_GOODSUB where MAINTABLEIDX = %1").arg(idx)).toDouble(), 1.0);
    }

    // SaveAndNew saves the record and starts the next one with NextGoodsCode of the saved code:
    // NEW0099 gives NEW0100, then NEW0101.
    void saveNewKeepsTheDialogWithTheNextCode() {
        auto e = readyEditor(QStringLiteral("NEW0099"));
        e->AddUnitRow();
        e->cdsGoodSub.last();
        setValue(e->cdsGoodSub, "UNITNAME", Variant(QStringLiteral("箱")));
        setValue(e->cdsGoodSub, "UNITRATE", Variant(12.0));
        // With 箱 at rate 12 against the base unit 个, the relation reads one 箱 as 12 个.
        QCOMPARE(e->UnitRelationText(), QStringLiteral("当前单位关系： 1 箱 = 12 个"));
        // Only when the environment variable names a file is the editor shown and grabbed into it;
        // otherwise the test stays off screen.
        if (const QString file = qEnvironmentVariable("BELQ_GOODS_EDITOR_SCREENSHOT"); !file.isEmpty()) {
            e->show();
            e->ShowUnitRelation();
            e->grab().save(file);
            e->hide();
        }
        setValue(e->cltdsMain, "TIAOMA", Variant(QStringLiteral("NEWBAR1")));
        e->SaveAndNew();
        QCOMPARE(e->cltdsMain.value(QStringLiteral("GOODCODE")).toString(), QStringLiteral("NEW0100"));
        // The barcode is emptied for the next record, which keeps the second save from hitting the
        // barcode-exists check with NEWBAR1.
        QVERIFY(e->cltdsMain.value(QStringLiteral("TIAOMA")).toString().isEmpty());
        e->SaveAndNew();
        QCOMPARE(e->cltdsMain.value(QStringLiteral("GOODCODE")).toString(), QStringLiteral("NEW0101"));
        // NEW0101 is only the code offered after the second save and never saved; both saved goods
        // have two unit rows, so the unit rows carry over into the next record while the barcode
        // does not.
        for (const char* code : {"NEW0099", "NEW0100"}) {
            const int idx = scalar(QStringLiteral("select IDX from BEIM_GOODS where GOODCODE = '%1'").arg(QLatin1String(code))).toInt();
            QVERIFY2(idx > 0, code);
            QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_GOODSUB where MAINTABLEIDX = %1").arg(idx)).toInt(), 2);
        }
    }

    // For each barcode text FindGoods answers a packet of picked rows: one hit is taken directly,
    // no hit shows a message and picks nothing, several hits open the picker window even though
    // FindGoodsShowWindow is false.
    void barcodeEntry() {
        AppClient->TableFlag = -1;
        struct Case {
            const char* text;
            size_t picked;
            bool windowShown;
            const char* message;
        };
        const Case cases[] = {
            {"6901234500011", 1, false, nullptr},  // one hit: taken without a window
            {"no such barcode", 0, false, "未找到符合条件的货品！"},
            {"690123450", 0, true, nullptr},  // several hits: the window lists them
        };
        for (const Case& k : cases) {
            ResetFindGoodsParams();
            FindGoodsParams.FindGoodsText = QLatin1String(k.text);
            FindGoodsParams.FindGoodsShowWindow = false;
            FindGoodsParams.FindGoodsByBarcode = true;
            mb::script::clearShown();
            bool shown = false;
            int listed = 0;
            // The closer is armed only when a window is expected, because an armed closer that
            // finds no window keeps polling and would close the next modal window of a later case.
            if (k.windowShown)
                onNextModal([&](QWidget* w) {
                    shown = true;
                    // The cast guards against some other modal window; listed stays 0 in that case
                    // and the count check fails.
                    if (auto* f = qobject_cast<TFRM_FINDGOODS*>(w)) listed = f->cdsMain.recordCount();
                });
            Variant picked;
            FindGoods(picked);
            // Even with nothing picked the answer is a packet, only with zero rows; the window
            // closed by onNextModal picks nothing either.
            QVERIFY(picked.packet());
            QCOMPARE(picked.packet()->rows.size(), k.picked);
            QCOMPARE(shown, k.windowShown);
            // Seven demo goods have barcodes that start with this prefix, and the window lists all
            // of them.
            if (k.windowShown) QCOMPARE(listed, 7);
            // Cases without a message expect an empty last text, which relies on clearShown() just
            // before the pick.
            QCOMPARE(mb::script::last().text, k.message ? QString::fromUtf8(k.message) : QString());
            // FindGoods sets FindGoodsShowWindow back to true after each call, whatever the caller
            // set.
            QCOMPARE(FindGoodsParams.FindGoodsShowWindow, true);  // reset after every pick
        }
        // The picked row of the one hit.
        ResetFindGoodsParams();
        FindGoodsParams.FindGoodsText = QStringLiteral("6901234500011");
        FindGoodsParams.FindGoodsShowWindow = false;
        FindGoodsParams.FindGoodsByBarcode = true;
        Variant picked;
        FindGoods(picked);
        ClientDataSet rows;
        rows.setData(picked);
        QCOMPARE(rows.value(QStringLiteral("GOODCODE")).toString(), QStringLiteral("SP0001"));
        QCOMPARE(rows.value(QStringLiteral("GOODUNIT")).toString(), QStringLiteral("包"));
        QCOMPARE(rows.value(QStringLiteral("AGIO")).toDouble(), 1.0);
        QVERIFY(rows.value(QStringLiteral("isMUnit")).toBool());
    }

    // The two stock columns show what the server keeps per warehouse: "本仓库存" the calling bill's
    // warehouse, "总库存" all of them (the only stock column when the bill names no warehouse); both
    // in sight when the window opens.
    void pickerStockColumns() {
        // SP0001 gets known stock, 30 in warehouse 1 and 12 in warehouse 2, so the total column
        // must show 42 in every case.
        const int goods = scalar(QStringLiteral("select IDX from BEIM_GOODS where GOODCODE = 'SP0001'")).toInt();
        QVERIFY(goods > 0);
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("delete from BEIM_STOINFOR where GOODSIDX = %1").arg(goods)));
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("insert into BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) "
                                                    "values (%1, 1, 30, 2, 60), (%1, 2, 12, 2, 24)")
                                         .arg(goods)));
        // The guard deletes the inserted stock rows when the function leaves, also when a failing
        // check returns early.
        const auto cleanup = qScopeGuard([goods] { test::ExecFixtureSQL(QStringLiteral("delete from BEIM_STOINFOR where GOODSIDX = %1").arg(goods)); });
        AppClient->TableFlag = -1;
        // Warehouse -1 stands for a bill that names no warehouse; then only the total column
        // shows.
        const struct {
            int warehouse;
            QString own, total;  // shown texts; own empty: the column is hidden
        } cases[] = {{1, QStringLiteral("30"), QStringLiteral("42")}, {2, QStringLiteral("12"), QStringLiteral("42")}, {-1, QString(), QStringLiteral("42")}};
        for (const auto& c : cases) {
            ResetFindGoodsParams();
            FindGoodsParams.FindGoodsStmIdx = c.warehouse;
            FindGoodsParams.FindGoodsText = QStringLiteral("SP0001");
            FindGoodsParams.FindGoodsByCode = true;
            // Starting from ? makes a window that never opened fail the compare instead of
            // matching an empty text.
            QString own = QStringLiteral("?"), total = QStringLiteral("?");
            bool ownShown = true;
            // A failing QVERIFY inside this lambda returns from the lambda only; the failure is
            // still recorded and onNextModal still closes the window.
            onNextModal([&](QWidget* w) {
                auto* f = qobject_cast<TFRM_FINDGOODS*>(w);
                QVERIFY(f);
                QVERIFY(f->cdsMain.locate(QStringLiteral("GOODCODE"), Variant(QStringLiteral("SP0001"))));
                // recNo() counts from 1, model rows from 0.
                const int row = f->cdsMain.recNo() - 1;
                auto text = [&](const char* field) {
                    // A field without a grid column yields -, which then fails the compare rather
                    // than reading a wrong column.
                    const int mc = f->GrdMain->modelColumnOfField(QLatin1String(field));
                    return mc < 0 ? QStringLiteral("-") : f->GrdMain->model()->index(row, mc).data().toString();
                };
                // Both stock columns show whole, without scrolling sideways.
                QHeaderView* h = f->GrdMain->horizontalHeader();
                const int tc = f->GrdMain->modelColumnOfField(QStringLiteral("FACTSTORAGE"));
                QVERIFY(tc >= 0);
                // The right edge of the total column has to lie inside the viewport, so it is
                // fully visible without horizontal scrolling.
                QVERIFY2(h->sectionViewportPosition(tc) + h->sectionSize(tc) <= f->GrdMain->viewport()->width(),
                         qPrintable(
                             QStringLiteral("%1 + %2 > %3").arg(h->sectionViewportPosition(tc)).arg(h->sectionSize(tc)).arg(f->GrdMain->viewport()->width())));
                own = text("StmStorageNum");
                total = text("FACTSTORAGE");
                const auto col = f->GrdMain->column(QStringLiteral("StmStorageNum"));
                ownShown = col && col->visible;
                const auto tcol = f->GrdMain->column(QStringLiteral("FACTSTORAGE"));
                QVERIFY(tcol && tcol->visible && tcol->title == QStringLiteral("总库存"));
            });
            Variant picked;
            FindGoods(picked);
            QCOMPARE(total, c.total);
            QCOMPARE(ownShown, !c.own.isEmpty());
            if (!c.own.isEmpty()) QCOMPARE(own, c.own);
        }
    }

    // A clerk without price visibility: the server leaves the cost price out, the picker does without
    // it and the picked goods carry no cost.
    void pickerWithoutPriceVisibility() {
        // A user who may look at goods but not at prices; the session is switched to this user for
        // the picks below.
        QVERIFY(
            test::ExecFixtureSQL(QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKGoods) "
                                                "values ('pclerk', '无价店员', '', 0, 0, 0, 0, 1)")));
        const int clerk = scalar(QStringLiteral("select IDX from STM_USR where USRCOD = 'pclerk'")).toInt();
        // The IDX must differ from 1, the user that the guard switches back to.
        QVERIFY(clerk > 1);
        test::bindSession(*AppClient->Connection, 1, 1, clerk);
        AppClient->UserIdx = clerk;
        AppClient->LookPrice = false;
        AppClient->SysUser = false;
        // The guard puts back user 1 and both flags when the function leaves, so later tests run
        // as the privileged user again.
        const auto back = qScopeGuard([] {
            test::bindSession(*AppClient->Connection, 1, 1, 1);
            AppClient->UserIdx = 1;
            AppClient->LookPrice = true;
            AppClient->SysUser = true;
        });
        // The pick is made once with partner 0 and once with partner 1; the cost price has to stay
        // null either way.
        for (const int partner : {0, 1}) {
            ResetFindGoodsParams();
            FindGoodsParams.FindGoodsText = QStringLiteral("6901234500011");
            FindGoodsParams.FindGoodsShowWindow = false;
            FindGoodsParams.FindGoodsByBarcode = true;
            FindGoodsParams.FindGoodsTradeUnitIdx = partner;
            mb::script::clearShown();
            Variant picked;
            FindGoods(picked);
            QCOMPARE(mb::script::last().text, QString());
            QVERIFY(picked.packet());
            QCOMPARE(picked.packet()->rows.size(), size_t(1));
            ClientDataSet rows;
            rows.setData(picked);
            QCOMPARE(rows.value(QStringLiteral("GOODCODE")).toString(), QStringLiteral("SP0001"));
            QVERIFY(rows.value(QStringLiteral("COSTPRICE")).isNull());
        }
    }

    // The picker loads 50 rows per page; ticking rows must not start a new query, and ticks must
    // survive loading later pages.
    void ticksAcrossPagesLeaveThePagingKey() {
        // 120 more goods so that the demo catalogue spans three pages.
        QString values, units;
        for (int i = 0; i < 120; ++i) {
            // IDX 5000 to 5119 and codes PG000 to PG119, the number padded to three digits (7
            // gives PG007); only the first row has no leading comma.
            values += QStringLiteral("%1(%2, 'PG%3', '分页%3', 0, %4, 10002)").arg(i ? "," : "").arg(5000 + i).arg(i, 3, 10, QLatin1Char('0')).arg(leafSort);
            units += QStringLiteral("%1(%2, %3, 1, 1)").arg(i ? "," : "").arg(5000 + i).arg(unitGe);
        }
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("insert into BEIM_GOODS (IDX, GOODCODE, GOODNAME, STOPUSE, SORTIDX, COSTCHECKIDX) values ") + values));
        // Each new goods gets 个 as its base unit, so the picker can pick them.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("insert into BEIM_GOODSUB (MAINTABLEIDX, UNITIDX, BASICUNIT, UNITRATE) values ") + units));
        ResetFindGoodsParams();
        AppClient->TableFlag = -1;
        TFRM_FINDGOODS f;
        f.PresetCodeField();
        f.ApplyFindParams();
        f.SearchGoods(false);
        const int total = f.pager.total();
        // More than 100 rows in total means at least three pages of 50.
        QVERIFY(total > 100);
        QCOMPARE(f.cdsMain.recordCount(), 50);
        const QString key = f.pager.key();
        f.SetTick(0, true);
        f.SetTick(3, true);
        // An unchanged paging key shows the ticks did not re-query the server.
        QCOMPARE(f.pager.key(), key);
        QCOMPARE(f.PickedCount(), 2);
        QCOMPARE(f.lblCount->text(), QStringLiteral("2"));
        // Screenshot of the picker with its category tree, only when the environment variable
        // names a file.
        if (const QString file = qEnvironmentVariable("BELQ_GOODS_PICKER_SCREENSHOT"); !file.isEmpty()) {
            LoadSortTree(f.tvwCtg, skGoods);
            f.show();
            f.grab().save(file);
            f.hide();
        }
        // Walking down past 96 % loads the next page after the loaded rows.
        f.cdsMain.setRecNo(49);
        QCOMPARE(f.cdsMain.recordCount(), 100);
        f.cdsMain.setRecNo(97);
        QCOMPARE(f.cdsMain.recordCount(), 150);
        // Going to the last record loads all remaining pages, after which the pager reports no
        // more rows.
        f.cdsMain.last();
        QCOMPARE(f.cdsMain.recordCount(), total);
        QVERIFY(!f.pager.more());
        QCOMPARE(f.lblStatus->text(), QStringLiteral("已加载所有记录！ 共计 %1 条。").arg(total));
        // Every goods once, in code order, the ticks kept.
        QStringList codes;
        for (int r = 0; r < f.cdsMain.recordCount(); ++r) codes << f.cdsMain.valueAt(r, f.cdsMain.fieldIndex(QStringLiteral("GOODCODE"))).toString();
        // As many distinct codes as rows: pages joined without duplicates and without a row lost.
        QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), total);
        // Row 120 lies on a page loaded later; unticking and ticking row 3 again does not count it
        // twice, so rows 0, 3 and 120 make three.
        f.SetTick(120, true);
        f.SetTick(3, false);
        f.SetTick(3, true);
        QCOMPARE(f.PickedCount(), 3);
        f.ReturnSelection();
        // ReturnSelection turns the ticks into the result packet, one row per ticked goods.
        QCOMPARE(f.Result().packet()->rows.size(), size_t(3));
    }

    // Three goods share the prefix NOUNIT and only the middle one, NOUNIT2, has no unit row;
    // select-all must stop at it with a message that names it.
    void selectAllStopsAtAGoodsWithoutUnit() {
        QVERIFY(test::ExecFixtureSQL(
            QStringLiteral("insert into BEIM_GOODS (IDX, GOODCODE, GOODNAME, STOPUSE, SORTIDX, COSTCHECKIDX) values "
                           "(6001, 'NOUNIT1', '有单位一', 0, %1, 10002), (6002, 'NOUNIT2', '无单位', 0, %1, 10002), "
                           "(6003, 'NOUNIT3', '有单位三', 0, %1, 10002); "
                           "insert into BEIM_GOODSUB (MAINTABLEIDX, UNITIDX, BASICUNIT, UNITRATE) values (6001, %2, 1, 1), (6003, %2, 1, 1)")
                .arg(leafSort)
                .arg(unitGe)));
        ResetFindGoodsParams();
        AppClient->TableFlag = -1;
        TFRM_FINDGOODS f;
        f.PresetCodeField();
        f.GLNR->setText(QStringLiteral("NOUNIT"));
        f.SearchGoods(false);
        // The three goods are listed in code order, so NOUNIT2 is row 1.
        QCOMPARE(f.cdsMain.recordCount(), 3);
        mb::script::clearShown();
        f.SelectAll();
        // Only NOUNIT1, the row before the goods without a unit, is picked; NOUNIT3 after it is
        // not.
        QCOMPARE(f.PickedCount(), 1);
        QVERIFY(mb::script::last().text.startsWith(QStringLiteral("货品“无单位”没有单位信息")));
        // No progress window may be left open after select-all stops.
        QVERIFY(!CurrentProgressForm());
        // Ticking the goods without a unit shows the message and picks nothing.
        mb::script::clearShown();
        // Ticking NOUNIT2 on its own shows exactly one message and the count stays at 1.
        f.SetTick(1, true);
        QCOMPARE(f.PickedCount(), 1);
        QCOMPARE(mb::script::count(), 1);
        // A new search lists the picked goods ticked and does not pick them twice.
        f.SearchGoods(false);
        // NOUNIT1, picked before the new search, comes back ticked.
        QVERIFY(f.cdsMain.valueAt(0, f.cdsMain.fieldIndex(QStringLiteral("SEL"))).toBool());
        f.SelectAll();
        // Select-all stops at NOUNIT2 again and NOUNIT1 is not counted a second time, so the count
        // stays 1.
        QCOMPARE(f.PickedCount(), 1);
    }

    // With the prices filled below, the rows trace ProposePrice: no partner takes MOVEPRICE 5; a
    // purchase takes LASTSTOCKPRICE 7 with STOCKAGIO 0.9; a sale, whose last sale price is 0,
    // falls back to LASTSPRICE 11 with discount 1 instead of SALEAGIO 0.8; a sales return with no
    // last price falls back to CONSULTBUYPRICE 6; a purchase order with no last price gets 0; any
    // other kind takes MOVEPRICE.
    void priceProposal_data() {
        QTest::addColumn<int>("partner");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("agio");
        QTest::newRow("no partner, any kind") << -1 << 2 << 5.0 << 1.0;
        QTest::newRow("purchase, last price") << 3 << 0 << 7.0 << 0.9;
        QTest::newRow("sale, no last price") << 3 << 2 << 11.0 << 1.0;
        QTest::newRow("sales return, fallback") << 3 << 3 << 6.0 << 1.0;
        QTest::newRow("purchase order, none") << 3 << 4 << 0.0 << 1.0;
        QTest::newRow("other kind") << 3 << 9 << 5.0 << 1.0;
    }
    void priceProposal() {
        QFETCH(int, partner);
        QFETCH(int, kind);
        QFETCH(double, price);
        QFETCH(double, agio);
        ClientDataSet ds;
        QVector<FieldDef> f;
        // One float field per price source; the order matters because the values below are set by
        // field index.
        const char* names[] = {"MOVEPRICE",       "LASTSTOCKPRICE", "STOCKAGIO",       "LASTSALEPRICE",   "SALEAGIO",      "LASTSPRICE",
                               "LASTRESALEPRICE", "RESALEAGIO",     "CONSULTBUYPRICE", "LASTSTOCKORPRRI", "STOCKORDERAGIO"};
        for (const char* n : names) f << FieldDef{QLatin1String(n), FieldType::Float, 0, false};
        ds.createDataSet(f);
        ds.append();
        // Set in the order of names: MOVEPRICE 5, LASTSTOCKPRICE 7, STOCKAGIO 0.9, LASTSALEPRICE
        // 0, SALEAGIO 0.8, LASTSPRICE 11, LASTRESALEPRICE 0, RESALEAGIO 1, CONSULTBUYPRICE 6,
        // LASTSTOCKORPRRI 0, STOCKORDERAGIO 1.
        const double values[] = {5, 7, 0.9, 0, 0.8, 11, 0, 1, 6, 0, 1};
        for (int i = 0; i < 11; ++i) ds.field(i).setValue(Variant(values[i]));
        ds.post();
        // ProposePrice answers the price and the discount as a pair for the current record.
        const auto [p, a] = ProposePrice(ds, partner, kind);
        QCOMPARE(p, price);
        QCOMPARE(a, agio);
    }

    // The search field chosen with true is stored for the user as OperFlag1 in UserCustom, which
    // the next check reads back.
    void goodsListSearchAndDelete() {
        std::unique_ptr<TFRM_BSC_GOODS> list(ShowBscGoods());
        QVERIFY(list);
        list->SelectSearchField(2, true);  // 货品规格, kept for the user
        QCOMPARE(scalar(QStringLiteral("select OperFlag1 from UserCustom where OPERID = 1 and TableFlag = 234")).toString(), QStringLiteral("GoodSpec"));
        // Search text holding a quote and a percent sign finds no goods, while the plain part
        // 3层130 finds exactly RY0001.
        list->edtSearch->setText(QStringLiteral("3层'130%抽"));
        list->LoadKind(2);
        QCOMPARE(list->cltdsMain.recordCount(), 0);
        list->edtSearch->setText(QStringLiteral("3层130"));
        list->LoadKind(2);
        QCOMPARE(list->cltdsMain.recordCount(), 1);
        QCOMPARE(list->cltdsMain.value(QStringLiteral("GoodCode")).toString(), QStringLiteral("RY0001"));
        QCOMPARE(list->cltdsMain.value(QStringLiteral("CostName")).toString(), QStringLiteral("移动加权"));

        // A retail price typed in the grid and saved; only the prices change.
        setValue(list->cltdsMain, "LingShouJia", Variant(4.75));
        QVERIFY(list->SavePrices());
        // The price typed in the grid reaches BEIM_GOODS only through SavePrices.
        QCOMPARE(scalar(QStringLiteral("select LingShouJia from BEIM_GOODS where GOODCODE = 'RY0001'")).toDouble(), 4.75);

        // Used on a bill line: refused, units kept. Unused: gone with its units.
        const int used = scalar(QStringLiteral("select IDX from BEIM_GOODS where GOODCODE = 'RY0001'")).toInt();
        // A bill line that names RY0001 makes the goods used, so deleting it has to be refused.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("insert into DEIM_STOCKSUB (MAINTABLEIDX, GoodID) values (1, %1)").arg(used)));
        mb::script::clearShown();
        QVERIFY(!list->DeleteItem());
        // Refused before any question, with the goods' own text.
        QCOMPARE(mb::script::count(), 1);
        QCOMPARE(mb::script::last().text, QStringLiteral("该货品已被引用，不能删除！"));
        // RY0001's two unit rows are still there after the refusal.
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_GOODSUB where MAINTABLEIDX = %1").arg(used)).toInt(), 2);
        // CHK01 was saved by editorCheckChain; the search on field 0 is not kept for the user,
        // since the call passes false.
        list->edtSearch->setText(QStringLiteral("CHK01"));
        list->SelectSearchField(0, false);
        list->LoadKind(2);
        QCOMPARE(list->cltdsMain.recordCount(), 1);
        const int chk = list->cltdsMain.value(QStringLiteral("IDX")).toInt();
        QVERIFY(list->DeleteItem());
        // The goods and all its unit rows are gone, and the list drops the row as well.
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_GOODS where IDX = %1").arg(chk)).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_GOODSUB where MAINTABLEIDX = %1").arg(chk)).toInt(), 0);
        QCOMPARE(list->cltdsMain.recordCount(), 0);
    }

    // The goods list's keys: Enter in the search text searches (the focus does not move on), Esc
    // closes the list.
    void goodsListKeys() {
        // Esc may delete the window; QPointer then becomes null, which the visibility check allows
        // for and which makes the final delete a no-op.
        QPointer<TFRM_BSC_GOODS> list(ShowBscGoods());
        QVERIFY(list);
        list->show();
        // The window is activated and the search box focused so the key click lands where a user
        // would type.
        QApplication::setActiveWindow(list);
        list->edtSearch->setText(QStringLiteral("RY"));
        list->edtSearch->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list->edtSearch));
        QTest::keyClick(list->edtSearch, Qt::Key_Return);
        // Enter in the search box ran a search, which leaves the list in kind 2.
        QCOMPARE(list->Kind(), 2);
        // The window is activated again before Esc so the key reaches the list's own focus widget.
        QApplication::setActiveWindow(list);
        list->edtSearch->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!list || !list->isVisible());
        delete list.data();
    }

    void categoryPickers() {
        // Choosing a category answers its IDX and name; the root answers 0 and "类别".
        TAreaForm f(1, true, QStringLiteral("货品类别选择"), 0);
        f.Prepare();
        // The popup menu exists only for a user allowed to change the tree; the session user here
        // is the super user.
        QVERIFY(f.pmPmMain);  // the super user may edit the tree
        QTreeWidgetItem* leaf = f.AreaSort->findItems(QStringLiteral("饼干糕点"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
        QVERIFY(leaf);
        f.AreaSort->setCurrentItem(leaf);
        f.ConfirmSelection();
        QVERIFY(f.picked());
        // Confirming the leaf answers the IDX looked up in the fixture for code 001001.
        QCOMPARE(f.pickedIdx(), leafSort);
        QCOMPARE(f.pickedName(), QStringLiteral("饼干糕点"));
        TAreaForm root(1, true, QStringLiteral("货品类别选择"), 0);
        root.Prepare();
        // The single top-level item is the root; choosing it answers IDX 0 and the name 类别.
        root.AreaSort->setCurrentItem(root.AreaSort->topLevelItem(0));
        root.ConfirmSelection();
        QCOMPARE(root.pickedIdx(), 0);
        QCOMPARE(root.pickedName(), QStringLiteral("类别"));

        // Closed with the close box: false, the caller's values unchanged.
        int idx = 77;
        QString name = QStringLiteral("旧");
        // The closer does no checks and just closes the category window that SelectGoodsSort
        // opens.
        onNextModal([](QWidget*) {});
        QVERIFY(!SelectGoodsSort(idx, name));
        QCOMPARE(idx, 77);
        QCOMPARE(name, QStringLiteral("旧"));

        // Another user without the modify right gets the tree without any menu.
        const int user = AppClient->UserIdx;
        AppClient->UserIdx = 5;
        TAreaForm other(3, false, QStringLiteral("地区管理"), kRightLook);
        other.Prepare();
        // The user is put back right after Prepare and before the checks, so a failing check does
        // not leave user 5 in place for later tests.
        AppClient->UserIdx = user;
        QVERIFY(!other.pmPmMain);
        QVERIFY(!other.RzPanel1->isVisibleTo(&other));

        // Reordering switches the menu and drags a node before another.
        TAreaForm areas(1, false, QStringLiteral("地区管理"), 0);
        areas.Prepare();
        // Reorder mode turns node dragging on and swaps which menu entries are enabled; cancelling
        // turns dragging off and brings the other entries back.
        areas.StartReorder();
        QVERIFY(areas.AreaSort->nodeDragEnabled() && areas.N23->isEnabled() && !areas.N1->isEnabled());
        areas.CancelReorder();
        QVERIFY(!areas.AreaSort->nodeDragEnabled() && !areas.N23->isEnabled() && areas.N22->isEnabled());
    }

    // The units list shows its one column 单位, also once a unit was added through the name dialog
    // (the reload brings the key and the audit columns, which stay hidden).
    void unitsListShowsOneColumn() {
        std::unique_ptr<TFRM_Unit> units(ShowBscUnit());
        QVERIFY(units);
        // Lists the visible grid columns as field=title, so any extra column shown after the
        // reload breaks the compare.
        const auto shown = [&] {
            QStringList out;
            for (const DBGridColumn& c : units->grdMain->columns())
                if (c.visible) out << c.fieldName + QLatin1Char('=') + c.title;
            return out;
        };
        const QStringList one{QStringLiteral("UNIT=单位")};
        QCOMPARE(shown(), one);
        // The handler is registered before AddUnit because AddUnit only returns once the name
        // dialog is closed; it types 桶 and saves.
        test::whenShown<TFRM_UNITFRM>([](TFRM_UNITFRM* d) {
            d->edtUnit->setText(QStringLiteral("桶"));
            d->Save();
        });
        units->AddUnit();
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_UNIT where UNIT = '桶'")).toInt(), 1);
        // The reloaded list holds the new unit, and still only the one column shows.
        QVERIFY(units->cltdsMain.locate(QStringLiteral("UNIT"), Variant(QStringLiteral("桶"))));
        QCOMPARE(shown(), one);
    }

    // Each form reads the current default method when it is built, so the form built after the
    // change shows the new default with its mark.
    void costMethodAndUnits() {
        // The default method: listed with its mark, kept without a write, changed with one.
        {
            TCostTypeInfoForm f;
            QCOMPARE(f.cmbMethod->currentText(), QStringLiteral("移动加权 [ 当前默认 ]"));
            f.Confirm();
            // Confirming without a change still succeeds.
            QVERIFY(f.result);
        }
        {
            TCostTypeInfoForm f;
            f.cmbMethod->setCurrentIndex(f.cmbMethod->findData(10003));
            f.Confirm();
            QVERIFY(f.result);
            // After choosing method 10003 and confirming, that method is the one marked isDefault
            // in the table.
            QCOMPARE(scalar(QStringLiteral("select IDX from BEIM_COSTCOMPUTE where isDefault = 1")).toInt(), 10003);
            TCostTypeInfoForm again;
            QCOMPARE(again.cmbMethod->currentText(), QStringLiteral("个别计价 [ 当前默认 ]"));
        }
        // The unit name dialog trims for its check and keeps what was typed.
        TFRM_UNITFRM dlg({QStringLiteral("箱")});
        // As large as its box and buttons need, not the dialog base's 408 x 361.
        QVERIFY2(dlg.height() <= dlg.sizeHint().height() + 4 && dlg.width() < 408, qPrintable(QStringLiteral("%1x%2").arg(dlg.width()).arg(dlg.height())));
        // Shown and shot only when BELQ_SHOTS is set; the shot waits until the window is exposed.
        if (!qEnvironmentVariableIsEmpty("BELQ_SHOTS")) {
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            shot(QStringLiteral("unit-name-dialog"));
            dlg.hide();
        }
        dlg.edtUnit->setText(QStringLiteral(" 箱"));
        mb::script::clearShown();
        dlg.Save();
        // The leading space is trimmed for the check, so " 箱" collides with the existing 箱 and
        // nothing is answered.
        QCOMPARE(mb::script::last().text, QStringLiteral("该基本单位已存在！"));
        QVERIFY(dlg.result.isEmpty());
        dlg.edtUnit->setText(QStringLiteral(" 斤 "));
        dlg.Save();
        // An accepted name is answered as typed, spaces included.
        QCOMPARE(dlg.result, QStringList{QStringLiteral(" 斤 ")});
        // Two rows with one name are refused before anything is sent.
        std::unique_ptr<TFRM_Unit> units(ShowBscUnit());
        QVERIFY(units);
        // The dataset has to be made writable before a row can be appended in the test.
        units->cltdsMain.setReadOnly(false);
        units->cltdsMain.append();
        units->cltdsMain.fieldByName(QStringLiteral("UNIT")).setValue(Variant(QStringLiteral("个")));
        mb::script::clearShown();
        QVERIFY(!units->SaveUnits());
        QCOMPARE(mb::script::last().text, QStringLiteral("有重复记录！"));
        // The duplicate 个 was refused before sending, so the server still has exactly one 个.
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_UNIT where UNIT = '个'")).toInt(), 1);
        // Each of these characters takes 2 bytes in GBK, so 16 characters are 32 bytes; a limit of
        // 30 bytes keeps 15 of them.
        QCOMPARE(CutToGbkBytes(QStringLiteral("一二三四五六七八九十一二三四五六"), 30), QStringLiteral("一二三四五六七八九十一二三四五"));
    }
};

// QTEST_MAIN creates the application object and runs the private slots; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(GoodsWindowsTest)
#include "tst_goods_windows.moc"
