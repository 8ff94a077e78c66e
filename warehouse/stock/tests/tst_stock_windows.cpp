// The stock query windows and the bill-of-materials windows in the client against a real AppServer
// with the demo's posted bills: opening from the dispatcher, the in/out query's levels and drill-down,
// the goods level's refusal without goods, the price rule, the stock summary's filter and totals, and
// a BOM saved through its editor and chosen through the picker.
#include "Bom.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "Dispatcher.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "SharedRoutines.h"
#include "StockQueries.h"
#include "WarehouseRegister.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace belq;
using namespace belq::warehouse;
namespace mb = belq::msgbox;

namespace {

int scalar(const QString& sql) {
    const std::optional<Variant> v = test::firstValue(sql);
    return v ? v->toInt() : -1;
}

// Runs `act` on the modal window that the next call opens, then closes it.
template <class Window>
void whenShown(std::function<void(Window*)> act) {
    test::whenShown<Window>([act](Window* w) {
        act(w);
        w->close();
    });
}

bool shown(const QString& text) {
    for (const mb::ShownBox& b : mb::script::shown())
        if (b.text == text) return true;
    return false;
}

}  // namespace

class StockWindowsTest : public test::LiveClientTest {
    Q_OBJECT

    void fixture() override {
        AppClient->SysUser = true;
        AppClient->LookPrice = true;
        warehouse::Register();
    }

private slots:
    void init() { mb::script::clearShown(); }

    // From the dispatcher: the last seven days, every warehouse, nothing run; a query of all
    // categories shows the demo's stock; the goods level of a row opens modally and runs at once.
    void inOutQuery() {
        std::unique_ptr<TStorageGroupQueryForm> f(dynamic_cast<TStorageGroupQueryForm*>(mainwin::CreateFormByClass(QStringLiteral("TStorageGroupQueryForm"))));
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("库存进出汇总查询"));
        QCOMPARE(f->dtpBegin->date(), QDate::currentDate().addDays(-7));
        QCOMPARE(f->cbStorage->currentText(), QStringLiteral("全部仓库"));
        QVERIFY(!f->cdsStorage.active());
        f->dtpBegin->setDate(QDate(QDate::currentDate().year(), 1, 1));
        QVERIFY(f->RunQuery());
        QVERIFY(f->cdsStorage.recordCount() > 0);
        f->PreparePopup();
        QVERIFY(f->actGoodsSummary->isVisible() && f->actGoodsSummary->isEnabled() && !f->actBill->isVisible());
        bool opened = false;
        whenShown<TStorageGroupQueryForm>([&](TStorageGroupQueryForm* g) {
            opened = true;
            QCOMPARE(g->mode(), 2);
            QVERIFY(g->cdsStorage.active() && g->cdsStorage.recordCount() > 0);
            QCOMPARE(g->dtpBegin->date(), QDate(QDate::currentDate().year(), 1, 1));
            g->PreparePopup();
            QVERIFY(g->actGoodsDetail->isVisible() && g->actGoodsDetail->isEnabled());
        });
        f->ViewGoodsSummary();
        QVERIFY(opened);
    }

    // The goods level from the dispatcher: no goods, no query; a goods row's moves with their running
    // quantity; without price visibility no price column shows.
    void goodsLevel() {
        std::unique_ptr<TStorageGroupQueryForm> f(dynamic_cast<TStorageGroupQueryForm*>(mainwin::CreateFormByClass(QStringLiteral("TStorageFCQueryForm"))));
        QVERIFY(f);
        QCOMPARE(f->mode(), 3);
        QVERIFY(!f->RunQuery());
        QVERIFY(shown(QStringLiteral("请选择一个货品！")));
        const int goods = scalar(QStringLiteral("select min(GoodID) from StorLog"));
        QVERIFY(goods > 0);
        std::unique_ptr<TStorageGroupQueryForm> g(
            ShowStorageGoodsDetailWith(0, goods, QStringLiteral("货"), QDate(QDate::currentDate().year(), 1, 1), QDate::currentDate()));
        QVERIFY(g && g->cdsStorage.recordCount() >= 2);
        QCOMPARE(g->cdsStorage.value(QStringLiteral("ListIndex")).toInt(), 0);
        QVERIFY(g->DBGridEh1->column(QStringLiteral("InAmount"))->visible);
        AppClient->LookPrice = false;
        std::unique_ptr<TStorageGroupQueryForm> h(ShowStorageGoodsDetailWith(0, goods, QStringLiteral("货"), QDate::currentDate(), QDate::currentDate()));
        AppClient->LookPrice = true;
        for (const char* field : {"InAmount", "OutPrice", "NowPrice", "NowAmount"}) QVERIFY2(!h->DBGridEh1->column(QString::fromLatin1(field))->visible, field);
        QVERIFY(h->DBGridEh1->column(QStringLiteral("InNum"))->visible);
    }

    // The stock summary: every goods, the zero-stock filter without a new query, totals over the
    // shown rows; the stock by warehouse narrows to one warehouse without asking the server.
    void summary() {
        std::unique_ptr<TFRM_STORAGESELECT> f(dynamic_cast<TFRM_STORAGESELECT*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_STORAGESELECT"))));
        QVERIFY(f);
        QCOMPARE(f->SearchText(), QStringLiteral("2"));
        QVERIFY(f->RunQuery());
        const int all = f->cdsMain.recordCount();
        QCOMPARE(all, scalar(QStringLiteral("select count(*) from BEIM_GOODS")));
        f->NotShow->click();
        QVERIFY(f->cdsMain.recordCount() < all);
        QCOMPARE(f->EdtNumber->text().toDouble(), double(scalar(QStringLiteral("select sum(STORAGENUMBER) from BEIM_STOINFOR"))));
        f->NotShow->click();
        QCOMPARE(f->cdsMain.recordCount(), all);

        std::unique_ptr<TFRM_STORAGESELECT> w(dynamic_cast<TFRM_STORAGESELECT*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_STOMIDDSTAN"))));
        QVERIFY(w && w->AllStm->isChecked());
        QVERIFY(w->RunQuery());
        const int rows = w->cdsMain.recordCount();
        const int stm = w->cdsMain.value(QStringLiteral("STORAGEIDX")).toInt();
        w->chosenWarehouse = stm;
        w->AllStm->setChecked(false);
        w->ApplyFilter();
        QCOMPARE(w->cdsMain.recordCount(), scalar(QStringLiteral("select count(*) from BEIM_STOINFOR where STMIDX = %1").arg(stm)));
        w->AllStm->click();
        QCOMPARE(w->cdsMain.recordCount(), rows);
    }

    // A BOM written in the editor: a finished good without components is refused, with one it saves;
    // the picker answers its finished good and quantity; closing it without a choice answers 0.
    void billOfMaterials() {
        const int fin = scalar(QStringLiteral("select max(IDX) from BEIM_GOODS"));
        const int part = scalar(QStringLiteral("select min(IDX) from BEIM_GOODS"));
        std::unique_ptr<TFRM_ZCGoodQd> e(ShowZCGoodQd(-1, false));
        QVERIFY(e && e->cdsMain.active() && e->cdsMain.isEmpty());
        e->cdsMain.append();
        e->cdsMain.fieldByName(QStringLiteral("GOODIDX")).setValue(Variant(int32_t(fin)));
        e->cdsMain.fieldByName(QStringLiteral("NUM")).setValue(Variant(2.0));
        e->cdsMain.post();
        QVERIFY(!e->SaveBOM());
        QVERIFY(shown(QStringLiteral("请维护子货品！")));
        // The empty grid gets its first component from the name column's ellipsis button.
        int picks = 0;
        sharedOpeners().findGoods = [&](Variant& out) {
            ++picks;
            DataPacket p;
            p.fields = {{QStringLiteral("GOODSIDX"), FieldType::Integer, 0}, {QStringLiteral("GOODNAME"), FieldType::String, 50}};
            p.rows.push_back({Variant(int32_t(part)), Variant(QStringLiteral("零件"))});
            out = Variant(std::move(p));
        };
        e->show();
        QVERIFY(e->btnLines && e->btnLines->isVisible());
        e->btnLines->click();
        QCOMPARE(e->cdsDetail.recordCount(), 1);
        QCOMPARE(e->cdsDetail.value(QStringLiteral("GOODIDX")).toInt(), part);
        // Enter in the name cell searches components by the cell's text (the part is listed already),
        // never the finished good.
        auto* lines = static_cast<DataSetModel*>(e->grid->model());
        e->grid->setCurrentIndex(lines->index(0, lines->columnOfField(QStringLiteral("GOODNAME"))));
        e->grid->setFocus();
        QTest::keyClick(e->grid, Qt::Key_Return);
        QCOMPARE(picks, 2);
        QCOMPARE(e->cdsDetail.recordCount(), 1);
        QCOMPARE(e->cdsMain.value(QStringLiteral("GOODIDX")).toInt(), fin);
        sharedOpeners().findGoods = {};
        e->hide();
        e->cdsDetail.edit();
        e->cdsDetail.fieldByName(QStringLiteral("NUM")).setValue(Variant(3.0));
        e->cdsDetail.post();
        QVERIFY(e->SaveBOM());
        QVERIFY(shown(QStringLiteral("保存成功！")));
        // A notice, as every save that went through: the information icon under the window's caption.
        QCOMPARE(mb::script::last().caption, QStringLiteral("货品配置"));
        QCOMPARE(mb::script::last().icon, mb::Icon::Information);
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_GOODPEIZHIMTB where GOODIDX = %1").arg(fin)), 1);

        whenShown<TFRM_ZUCHAIGood>([&](TFRM_ZUCHAIGood* p) {
            QVERIFY(p->cltdsMain.locate(QStringLiteral("GOODIDX"), Variant(int32_t(fin))));
            p->Choose();
        });
        double num = 0;
        QCOMPARE(SelectZuChaiGood(num), fin);
        QCOMPARE(num, 2.0);
        whenShown<TFRM_ZUCHAIGood>([](TFRM_ZUCHAIGood*) {});
        QCOMPARE(SelectZuChaiGood(num), 0);
        QCOMPARE(num, 0.0);

        // Deleting from the list asks and removes the BOM.
        std::unique_ptr<TFRM_ZUCHAIGood> list(dynamic_cast<TFRM_ZUCHAIGood*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_ZUCHAIGood"))));
        QVERIFY(list && list->cltdsMain.locate(QStringLiteral("GOODIDX"), Variant(int32_t(fin))));
        list->DeleteBom();
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_GOODPEIZHIMTB where GOODIDX = %1").arg(fin)), 0);
    }
};

QTEST_MAIN(StockWindowsTest)
#include "tst_stock_windows.moc"
