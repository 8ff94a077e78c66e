// The condition dialogs offscreen against a live server (the trade-unit list and the pickers): what
// GetSelectCondition answers after "确定", "取消" and the close box, a picker's choice and its
// cancellation, the price that is not a number, the hook the bill picker and the reports call, and
// the pending bills' packet rows.
#include "DataModule.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "Openers.h"
#include "ReportConditions.h"
#include "ReportsRegister.h"
#include "SortTree.h"
#include "TreeComboBox.h"
#include "conditions/QueryParamForm.h"
#include "conditions/QuerySetForm.h"
#include "conditions/SelectCondition.h"
#include "lists/Pickers.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace belq;
using namespace belq::reports;
using masterdata::TSelectConditions;

namespace {

using test::whenShown;

// Fills the dialog as a user would: picks (set as the pickers set them) and typed texts.
void fill(TFRM_SelectCondition* d) {
    d->Result.partner = QStringLiteral("甲公司");
    d->edtunit->setText(d->Result.partner);
    d->Result.goodsSort = QStringLiteral("01");
    d->Result.goodsIdx = 7;
    d->edtBillNo->setText(QStringLiteral("XS-1"));
    d->edtRemark->setText(QStringLiteral("摘"));
    d->edtRMKDetail->setText(QStringLiteral("备"));
    d->edtGuige->setText(QStringLiteral("10kg"));
    d->edtJiage->setText(QStringLiteral("2.5"));
    d->EdtMyBillNumber->setText(QStringLiteral("HT-9"));
    d->Edtpihao->setText(QStringLiteral("B1"));
}

QStringList rowsOf(const Variant& packet) {
    QStringList out;
    const DataPacket* p = packet.packet();
    if (!p) return out;
    for (const VariantList& r : p->rows) {
        QStringList cells;
        for (const Variant& v : r) cells << v.toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace

class ConditionDialogsTest : public test::LiveClientTest {
    Q_OBJECT

    void fixture() override { Register(); }

private slots:
    // The warehouse picker: its choice goes into the edit and the condition; a cancelled pick empties
    // both; "确定" answers what stands.
    void pickers() {
        QString picked;
        whenShown<TFRM_SelectCondition>([&picked](TFRM_SelectCondition* d) {
            auto* button = d->findChild<QPushButton*>(QStringLiteral("btn_edtStm"));
            QVERIFY(button);
            whenShown<masterdata::TListPicker>([&picked](masterdata::TListPicker* p) {
                QCOMPARE(p->windowTitle(), QStringLiteral("仓库选择"));
                QVERIFY(p->cds.active() && !p->cds.isEmpty());
                picked = p->cds.value("STMNAM").toString();
                p->onChoose();
            });
            button->click();
            QVERIFY(!picked.isEmpty());
            QCOMPARE(d->edtStm->text(), picked);
            QCOMPARE(d->Result.warehouse, picked);
            whenShown<masterdata::TListPicker>([](masterdata::TListPicker* p) {
                for (QPushButton* b : p->findChildren<QPushButton*>())
                    if (b->text() == QStringLiteral("取消")) b->click();
            });
            button->click();
            QCOMPARE(d->edtStm->text(), QString());
            QCOMPARE(d->Result.warehouse, QString());
            whenShown<masterdata::TListPicker>([](masterdata::TListPicker* p) { p->onChoose(); });
            button->click();
            d->btnOk->click();
        });
        masterdata::TSelectConditions c;
        GetSelectCondition(c);
        QCOMPARE(c.warehouse, picked);
    }

    // What each way of closing answers, through the literal parameter list.
    void closingWays() {
        enum Way { Ok, Cancel, CloseBox, Escape };
        const struct {
            Way way;
            QStringList texts;  // unit, salesman, warehouse, bill no, summary, remark, spec, goods sort, contract, trade sort, dept, batch
            double price;
            int goods;
        } cases[] = {
            {Ok, {"甲公司", "", "", "XS-1", "摘", "备", "10kg", "01", "HT-9", "", "", "B1"}, 2.5, 7},
            {Cancel, {"", "", "", "", "", "", "", "", "", "", "", ""}, 0, 0},
            {CloseBox, {"甲公司", "", "", "XS-1", "摘", "备", "", "01", "", "", "", ""}, 0, 7},
            {Escape, {"甲公司", "", "", "XS-1", "摘", "备", "", "01", "", "", "", ""}, 0, 7},
        };
        for (const auto& c : cases) {
            whenShown<TFRM_SelectCondition>([&c](TFRM_SelectCondition* d) {
                QVERIFY(d->edtGuige->isVisibleTo(d) && d->edtJiage->isVisibleTo(d));
                fill(d);
                switch (c.way) {
                    case Ok:
                        d->btnOk->click();
                        break;
                    case Cancel:
                        d->btnCancel->click();
                        break;
                    case CloseBox:
                        d->close();
                        break;
                    case Escape:
                        QTest::keyClick(d, Qt::Key_Escape);
                        break;
                }
            });
            QStringList t(12, QStringLiteral("old"));
            double price = 99;
            const int goods = GetSelectCondition(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], price, t[8], t[9], t[10], t[11], 1);
            QCOMPARE(t, c.texts);
            QCOMPARE(price, c.price);
            QCOMPARE(goods, c.goods);
        }
    }

    // A price that is not a number: the conversion error, the dialog stays; price mode 0 hides the rows.
    void badPriceAndPriceMode() {
        msgbox::script::clearShown();
        whenShown<TFRM_SelectCondition>([](TFRM_SelectCondition* d) {
            d->edtJiage->setText(QStringLiteral("abc"));
            d->btnOk->click();
            QVERIFY(d->isVisible());
            QCOMPARE(msgbox::script::last().text, QStringLiteral("'abc' is not a valid floating point value"));
            d->edtJiage->setText(QString());
            d->btnOk->click();
        });
        TSelectConditions c;
        c.price = 5;
        GetSelectCondition(c);
        QCOMPARE(c.price, 0.0);
        QCOMPARE(msgbox::script::count(), 1);

        whenShown<TFRM_SelectCondition>([](TFRM_SelectCondition* d) {
            QVERIFY(!d->edtGuige->isVisibleTo(d));
            QVERIFY(!d->edtJiage->isVisibleTo(d));
            d->edtBillNo->setText(QStringLiteral("N"));
            d->btnOk->click();
        });
        QString s[12];
        double price = 0;
        GetSelectCondition(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], price, s[8], s[9], s[10], s[11], 0);
        QCOMPARE(s[3], QStringLiteral("N"));
    }

    // The registration puts the dialog behind the bill picker's and the reports' hook.
    void hookInstalled() {
        QVERIFY(masterdata::selectConditionDialog());
        QVERIFY(sharedOpeners().editQueryConditions);
        whenShown<TFRM_SelectCondition>([](TFRM_SelectCondition* d) {
            d->edtRemark->setText(QStringLiteral("x"));
            d->btnCancel->click();
        });
        TSelectConditions c;
        c.billNumber = QStringLiteral("left over");
        QVERIFY(masterdata::selectConditionDialog()(c));
        QVERIFY(!c.any());
    }

    // The goods, batch and category rows of the batch report 898: the batch asks for goods first; the
    // goods picker fills the goods (name and 【spec】) and empties the batch, as another warehouse does;
    // the batch picker looks in the chosen warehouse; a category in force shows in the tree under
    // "所有货品类别" and goes back by idx and code, the root as "0" and no code.
    void goodsBatchAndCategory() {
        const TBelquarDataModule module;  // the category caches
        const SharedOpeners saved = sharedOpeners();
        sharedOpeners().findGoods = [](Variant& picked) {
            DataPacket p;
            p.fields = {FieldDef{QStringLiteral("GOODSIDX"), FieldType::Integer, 0}, FieldDef{QStringLiteral("GOODNAME"), FieldType::WideString, 50},
                        FieldDef{QStringLiteral("GOODSPEC"), FieldType::WideString, 50}};
            p.rows = {{Variant(int32_t(7)), Variant(QStringLiteral("螺丝")), Variant(QStringLiteral("M6"))}};
            picked = Variant(std::move(p));
        };
        QList<QPair<int, int>> asked;  // (warehouse, goods) of each batch pick
        sharedOpeners().selectBatch = [&asked](int warehouse, int goods, QString& code, double&, double&, int) {
            asked << qMakePair(warehouse, goods);
            code = QStringLiteral("B7");
            return 31;
        };
        Variant packet;
        QVERIFY(BuildReportConditions(898, nullptr, packet));
        QString name, code;
        int category = 0;
        {
            TQueryParamForm f(packet);
            f.FillControls();
            QVERIFY(f.SortTree->isVisibleTo(&f) && f.RzButtonEdit7->isVisibleTo(&f) && f.RzButtonEdit2->isVisibleTo(&f));
            QCOMPARE(f.SortTree->treeWidget()->topLevelItem(0)->text(0), QStringLiteral("所有货品类别"));
            ClientDataSet* cache = SortCache(skGoods);
            QVERIFY(cache && cache->recordCount() > 0);
            category = cache->valueAt(0, cache->fieldIndex(QStringLiteral("idx"))).toInt();
            name = cache->valueAt(0, cache->fieldIndex(QStringLiteral("SortName"))).toString().trimmed();
            code = cache->valueAt(0, cache->fieldIndex(QStringLiteral("SortCode"))).toString();
        }
        DataPacket rows = *packet.packet();
        for (VariantList& r : rows.rows)
            if (r[size_t(rows.fieldIndex(QStringLiteral("ID")))].toInt() == qcGoodsSort)
                r[size_t(rows.fieldIndex(QStringLiteral("QueryVal1")))] = Variant(QString::number(category));
        packet = Variant(std::move(rows));

        TQueryParamForm f(packet);
        f.FillControls();
        QCOMPARE(f.SortTree->text(), name);
        msgbox::script::clearShown();
        f.PickBatchClicked();
        QCOMPARE(msgbox::script::last().text, QStringLiteral("请先选择货品！"));
        QVERIFY(asked.isEmpty());
        f.PickGoods();
        QCOMPARE(f.RzButtonEdit7->text(), QStringLiteral("螺丝【M6】"));
        f.PickBatchClicked();
        QCOMPARE(f.RzButtonEdit2->text(), QStringLiteral("B7"));
        QCOMPARE(asked, (QList<QPair<int, int>>{{0, 7}}));
        QVERIFY(f.cbbStorage->count() > 1);
        f.cbbStorage->setCurrentIndex(1);
        QCOMPARE(f.RzButtonEdit2->text(), QString());
        f.PickBatchClicked();
        QCOMPARE(asked.last(), qMakePair(f.cbbStorage->currentData().toInt(), 7));
        f.PickGoods();
        QCOMPARE(f.RzButtonEdit2->text(), QString());
        f.PickBatchClicked();
        QVERIFY(f.suiButton1Click());
        const auto cell = [](const Variant& v, int id, const char* field) {
            const DataPacket* p = v.packet();
            for (const VariantList& r : p->rows)
                if (r[size_t(p->fieldIndex(QStringLiteral("ID")))].toInt() == id) return r[size_t(p->fieldIndex(QString::fromLatin1(field)))].toString();
            return QStringLiteral("no row");
        };
        Variant result = f.result();
        QCOMPARE(cell(result, qcGoods, "QueryVal1"), QStringLiteral("7"));
        QCOMPARE(cell(result, qcGoods, "QueryVal2"), QStringLiteral("螺丝【M6】"));
        QCOMPARE(cell(result, qcBatch, "QueryVal1"), QStringLiteral("31"));
        QCOMPARE(cell(result, qcBatch, "QueryVal2"), QStringLiteral("B7"));
        QCOMPARE(cell(result, qcGoodsSort, "QueryVal1"), QString::number(category));
        QCOMPARE(cell(result, qcGoodsSort, "QueryVal2"), code);
        f.SortTree->setSelectedItem(f.SortTree->treeWidget()->topLevelItem(0));
        QVERIFY(f.suiButton1Click());
        result = f.result();
        QCOMPARE(cell(result, qcGoodsSort, "QueryVal1"), QStringLiteral("0"));
        QCOMPARE(cell(result, qcGoodsSort, "QueryVal2"), QString());
        sharedOpeners() = saved;
    }

    // The pending bills' packet: the three rows from the controls, "DCL" for the centre, the state
    // list disabled for it; the last packet fills the dialog again; closing leaves the packet.
    void pendingPacket() {
        Variant packet;
        whenShown<TQuerySetForm>([](TQuerySetForm* d) {
            QVERIFY(!d->cbbBillState->isEnabled());
            QVERIFY(!d->edtUnit->isEnabled());
            d->dtpBegin->setDate(QDate(2026, 3, 1));
            d->dtpEnd->setDate(QDate(2026, 3, 31));
            d->BillTypeHint = QStringLiteral(",2,14,");
            d->edtBillType->setText(QStringLiteral("采购开单,销售开单"));
            d->btnOk->click();
        });
        QVERIFY(AskQuerySetConditions(210, packet));
        const QStringList rows{QStringLiteral("1||2026-03-01|2026-03-31|"), QStringLiteral("2||,2,14,||采购开单,销售开单"), QStringLiteral("3||0|DCL|全部")};
        QCOMPARE(rowsOf(packet), rows);

        // Reopened: the controls show the packet; "清空查询条件" then a close leaves it as it was.
        whenShown<TQuerySetForm>([](TQuerySetForm* d) {
            QCOMPARE(d->dtpBegin->date(), QDate(2026, 3, 1));
            QCOMPARE(d->dtpEnd->date(), QDate(2026, 3, 31));
            QCOMPARE(d->BillTypeHint, QStringLiteral(",2,14,"));
            QCOMPARE(d->edtBillType->text(), QStringLiteral("采购开单,销售开单"));
            d->btnClear->click();
            d->close();
        });
        QVERIFY(!EditQueryConditions(210, packet));
        QCOMPARE(rowsOf(packet), rows);

        // Another caller: the state list is open and no "DCL" is written.
        Variant other;
        whenShown<TQuerySetForm>([](TQuerySetForm* d) {
            QVERIFY(d->cbbBillState->isEnabled());
            d->cbbBillState->setCurrentIndex(2);
            d->btnOk->click();
        });
        QVERIFY(EditQueryConditions(1, other));
        QCOMPARE(rowsOf(other).last(), QStringLiteral("3||2||已作废"));
    }
};

QTEST_MAIN(ConditionDialogsTest)
#include "tst_condition_dialogs.moc"
