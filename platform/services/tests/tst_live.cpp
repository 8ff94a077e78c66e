// Category trees, stored grid layouts and the composed-select method against a real AppServer started
// by the test (127.0.0.1, free port, temporary data folder, demo company).
#include "AppClient.h"
#include "DataModule.h"
#include "GridLayout.h"
#include "LiveAppServer.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "ReportConditions.h"
#include "SharedRoutines.h"
#include "SortTree.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace belq;
namespace mb = belq::msgbox;

class TestServicesLive : public test::LiveClientTest {
    Q_OBJECT
    TBelquarDataModule* module_ = nullptr;
    QStringList names_;  // answers of the category name dialog, in order

    // One row of a query as a map of field -> value.
    QVariantMap row(const QString& sql) {
        Variant d;
        if (!QueryAccountSQL(sql, d) || !d.packet() || d.packet()->rows.empty()) return {};
        QVariantMap m;
        const DataPacket* p = d.packet();
        for (int i = 0; i < p->fields.size(); ++i) m.insert(p->fields[i].name.toUpper(), p->rows.front()[size_t(i)].toString());
        return m;
    }
    QVariantMap sortRow(const QString& name) {
        return row(QStringLiteral("SELECT IDX, PareantIDX, SortCode, SortName FROM BEIM_GOODSORT WHERE SortName = ") + sqlQuote(name));
    }
    static QTreeWidgetItem* node(QTreeWidget& tree, const QString& text) {
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            if ((*it)->text(0) == text) return *it;
        return nullptr;
    }
    void select(QTreeWidget& tree, const QString& text) {
        QTreeWidgetItem* n = node(tree, text);
        QVERIFY2(n, qPrintable(text));
        tree.setCurrentItem(n);
    }

    void fixture() override {
        module_ = new TBelquarDataModule;
        sharedOpeners().editSortName = [this](int, QString& name) {
            if (names_.isEmpty()) return false;
            name = names_.takeFirst();
            return true;
        };
    }
    void teardown() override {
        sharedOpeners() = SharedOpeners{};
        delete module_;
    }

private slots:
    // Codes of new categories, a drag that recodes descendants, and the refusals that send no SQL.
    void categoryCodes() {
        // The tree of this test starts empty: the demo catalogue's goods and categories go first, after
        // the demo bills that name the goods.
        QVERIFY(test::ExecFixtureSQL(QString::fromLatin1(test::kDeleteDemoBillsSql)));
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("DELETE FROM BEIM_GOODSUB; DELETE FROM BEIM_STOINFOR; DELETE FROM BEIM_GOODS; DELETE FROM BEIM_GOODSORT")));
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO BEIM_GOODSORT (IDX,PareantIDX,SortCode,SortName) VALUES (40,0,'004','家电')")));
        QTreeWidget tree;
        LoadSortTree(&tree, skGoods);
        QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("类别"));

        // First child of 004.
        select(tree, QStringLiteral("家电"));
        names_ = QStringList{QStringLiteral("冰箱")};
        AddSortChild(skGoods, &tree);
        QVariantMap r = sortRow(QStringLiteral("冰箱"));
        QCOMPARE(r.value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("004001"));
        QCOMPARE(r.value(QStringLiteral("PAREANTIDX")).toInt(), 40);
        QVERIFY(r.value(QStringLiteral("IDX")).toInt() > 0);
        QVERIFY(node(tree, QStringLiteral("冰箱")));
        QVERIFY(LocateSortByName(QStringLiteral("冰箱"), skGoods));  // the cache was refreshed

        // Next sibling after 004001 and 004007: the largest plus one.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO BEIM_GOODSORT (IDX,PareantIDX,SortCode,SortName) VALUES (47,40,'004007','空调')")));
        LoadSortTree(&tree, skGoods);
        select(tree, QStringLiteral("冰箱"));
        names_ = QStringList{QStringLiteral("洗衣机")};
        AddSortSibling(skGoods, &tree);
        QCOMPARE(sortRow(QStringLiteral("洗衣机")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("004008"));

        // A cancelled name dialog leaves no placeholder.
        select(tree, QStringLiteral("冰箱"));
        const int before = node(tree, QStringLiteral("冰箱"))->childCount();
        AddSortChild(skGoods, &tree);
        QCOMPARE(node(tree, QStringLiteral("冰箱"))->childCount(), before);

        // A grandchild, then drag 洗衣机 to the first place under 家电 and save the order.
        names_ = QStringList{QStringLiteral("双门")};
        AddSortChild(skGoods, &tree);
        QCOMPARE(sortRow(QStringLiteral("双门")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("004001001"));
        LoadSortTree(&tree, skGoods);
        QTreeWidgetItem* parent = node(tree, QStringLiteral("家电"));
        QTreeWidgetItem* moved = node(tree, QStringLiteral("洗衣机"));
        parent->takeChild(parent->indexOfChild(moved));
        parent->insertChild(0, moved);
        // Every category is coded from its place: 家电 is the only first-level one, so it becomes 001.
        QVERIFY(SaveSortOrder(&tree, skGoods));
        QCOMPARE(sortRow(QStringLiteral("家电")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("001"));
        QCOMPARE(sortRow(QStringLiteral("洗衣机")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("001001"));
        QCOMPARE(sortRow(QStringLiteral("冰箱")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("001002"));
        QCOMPARE(sortRow(QStringLiteral("双门")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("001002001"));
        QCOMPARE(sortRow(QStringLiteral("空调")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("001003"));
        LoadSortTree(&tree, skGoods);

        // A node with children: refused before any question or SQL.
        mb::script::clearShown();
        select(tree, QStringLiteral("冰箱"));
        DeleteSortNode(skGoods, &tree, false);
        QCOMPARE(mb::script::count(), 1);
        QCOMPARE(mb::script::last().text, QStringLiteral("非末结点不能删除！"));
        QVERIFY(!sortRow(QStringLiteral("冰箱")).isEmpty());

        // Goods filed under a leaf: deleting and adding a child are refused.
        const int leaf = sortRow(QStringLiteral("双门")).value(QStringLiteral("IDX")).toInt();
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO BEIM_GOODS (GOODCODE,GOODNAME,SORTIDX) VALUES ('T-SORT-1','测试货品',") +
                                     QString::number(leaf) + QStringLiteral(")")));
        mb::script::clearShown();
        select(tree, QStringLiteral("双门"));
        DeleteSortNode(skGoods, &tree, false);
        QCOMPARE(mb::script::count(), 1);
        QCOMPARE(mb::script::last().text, QStringLiteral("该类别下已添加了货品，不可删除！"));
        QVERIFY(!sortRow(QStringLiteral("双门")).isEmpty());
        names_ = QStringList{QStringLiteral("不应出现")};
        AddSortChild(skGoods, &tree);
        QCOMPARE(mb::script::last().text, QStringLiteral("该类别下已添加了货品，不可添加子类别！"));
        QCOMPARE(node(tree, QStringLiteral("双门"))->childCount(), 0);
        names_.clear();

        // A leaf deleted after the confirmation; a recode afterwards sends no stale delete.
        mb::script::clearShown();
        mb::script::queue(mb::Yes);
        select(tree, QStringLiteral("空调"));
        DeleteSortNode(skGoods, &tree, true);
        QVERIFY(sortRow(QStringLiteral("空调")).isEmpty());
        QCOMPARE(mb::script::shown().front().text, QStringLiteral("你确信要删除 类别:空调 吗？"));
        QCOMPARE(module_->cdsGoodSort.changeCount(), 0);  // no stale delete left for the next recode
        QVERIFY(SaveSortOrder(&tree, skGoods));

        // Rename by key, with a quote in the name.
        select(tree, QStringLiteral("洗衣机"));
        names_ = QStringList{QStringLiteral("洗衣机'滚筒")};
        RenameSortNode(skGoods, &tree);
        QCOMPARE(sortRow(QStringLiteral("洗衣机'滚筒")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("001001"));
        QVERIFY(node(tree, QStringLiteral("洗衣机'滚筒")));

        // Until the cache is reloaded it holds the old names: a child of a renamed category is
        // refused rather than filed at the first level, and a recode leaves the children of a
        // renamed category where they are.
        mb::script::clearShown();
        names_ = QStringList{QStringLiteral("迷你")};
        AddSortChild(skGoods, &tree);
        QCOMPARE(mb::script::last().text, QStringLiteral("新增类别失败！"));
        QVERIFY(sortRow(QStringLiteral("迷你")).isEmpty());
        QCOMPARE(node(tree, QStringLiteral("洗衣机'滚筒"))->childCount(), 0);
        select(tree, QStringLiteral("冰箱"));
        names_ = QStringList{QStringLiteral("冰柜")};
        RenameSortNode(skGoods, &tree);
        QVERIFY(SaveSortOrder(&tree, skGoods));
        QCOMPARE(sortRow(QStringLiteral("双门")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("001002001"));
        QCOMPARE(sortRow(QStringLiteral("冰柜")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("001002"));
        names_.clear();

        // Two siblings exchange their codes in one command.
        LoadSortTree(&tree, skGoods);
        parent = node(tree, QStringLiteral("家电"));
        moved = node(tree, QStringLiteral("冰柜"));
        parent->takeChild(parent->indexOfChild(moved));
        parent->insertChild(0, moved);
        QVERIFY(SaveSortOrder(&tree, skGoods));
        QCOMPARE(sortRow(QStringLiteral("冰柜")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("001001"));
        QCOMPARE(sortRow(QStringLiteral("双门")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("001001001"));
        QCOMPARE(sortRow(QStringLiteral("洗衣机'滚筒")).value(QStringLiteral("SORTCODE")).toString(), QStringLiteral("001002"));
    }

    // A user without the goods tree's modify right adds no category: the server's refusal shows,
    // then the routine's own text, and no row is written.
    void categoryRefusedWithoutTheRight() {
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO BEIM_GOODSORT (IDX,PareantIDX,SortCode,SortName) VALUES (90,0,'090','店员类别')")));
        QVERIFY(
            test::ExecFixtureSQL(QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL) "
                                                "values ('tclerk', '类别店员', '', 0, 0, 0, 0)")));
        const int clerk = row(QStringLiteral("select IDX from STM_USR where USRCOD = 'tclerk'")).value(QStringLiteral("IDX")).toInt();
        QVERIFY(clerk > 1);
        QTreeWidget tree;
        LoadSortTree(&tree, skGoods);
        select(tree, QStringLiteral("店员类别"));
        test::bindSession(*AppClient->Connection, 1, 1, clerk);
        AppClient->UserIdx = clerk;
        const auto back = qScopeGuard([] {
            test::bindSession(*AppClient->Connection, 1, 1, 1);
            AppClient->UserIdx = 1;
        });
        names_ = QStringList{QStringLiteral("不该有的类别")};
        mb::script::clearShown();
        AddSortChild(skGoods, &tree);
        const QVector<mb::ShownBox> shown = mb::script::shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QStringLiteral("您没有修改货品类别的权限！"));
        QCOMPARE(shown[1].text, QStringLiteral("新增类别失败！"));
        QVERIFY(sortRow(QStringLiteral("不该有的类别")).isEmpty());
    }

    // Every bill type with a window and every numbered report has a stored layout; bills have a limit.
    void defaultLayouts() {
        for (const BillOpenerEntry& e : BillOpenerTable()) {
            int frozen = -9, limit = -9;
            Variant layout;
            QVERIFY(FetchGridLayout(e.billType, frozen, limit, layout));
            QVERIFY2(layout.packet() && layout.packet()->rows.size() >= 3, e.opener);
            QVERIFY2(limit >= 1 && limit <= 1000, e.opener);
        }
        for (int no = 1; no <= 999; ++no) {
            if (ReportTitle(no).isEmpty()) continue;
            int frozen = 0, limit = 0;
            Variant layout;
            QVERIFY(FetchGridLayout(no, frozen, limit, layout));
            QVERIFY2(layout.packet() && !layout.packet()->rows.empty(), qPrintable(ReportTitle(no)));
        }
        // The grid tree: groups at the first level, their grids under them.
        QTreeWidget tree;
        LoadSortTree(&tree, skBillSort);
        QTreeWidgetItem* root = tree.topLevelItem(0);
        QVERIFY(root->childCount() >= 4);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("采购单据"));
        QCOMPARE(root->child(0)->child(0)->text(0), QStringLiteral("采购订单"));
    }

    void layoutUpdateRoundTrip() {
        int frozen = 0, limit = 0;
        ClientDataSet items;
        QVERIFY(test::layoutWithFirstWidth(14, 123, items, frozen, limit));
        Variant layout;
        QVERIFY(UpdateGridLayout(items.delta(), 14, 1, 300));
        QVERIFY(FetchGridLayout(14, frozen, limit, layout));
        QCOMPARE(frozen, 1);
        QCOMPARE(limit, 300);
        ClientDataSet again;
        again.setData(layout);
        again.first();
        QCOMPARE(again.fieldByName(QStringLiteral("Width")).asInteger(), 123);
        // A delta of another grid's items is refused as a whole.
        mb::script::clearShown();
        QVERIFY(!UpdateGridLayout(items.delta(), 15, 0, 10));
    }

    // The composed select runs one read-only statement on a real table of the session's database.
    void composedSelect() {
        auto ask = [](const QString& t, const QString& list, const QString& t3, const QString& t4, int account, Variant& out) {
            Variant unused;
            bool ok = false;
            OleCheck(AppClientIntf->GetDataBySqlStr(t, list, t3, t4, account, -1, out, unused, ok));
            return ok;
        };
        Variant out;
        QVERIFY(ask(QStringLiteral(" BEIM_GOODSORT "), QStringLiteral(" Max(IDX) IDX "), QStringLiteral("  "), QStringLiteral("  "), 1, out));
        QVERIFY(out.packet() && out.packet()->rows.front().front().toInt() > 0);
        // The report windows' date header: named values selected over a table that only supplies a row.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_STM (IDX,STMCOD,STMNAM) VALUES (901,'901','一号仓')")));
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_STM (IDX,STMCOD,STMNAM) VALUES (902,'902','二号仓')")));
        QVERIFY(ask(QStringLiteral("  DEIM_STM"), QStringLiteral(" distinct begindate = '2026-01-01', enddate = '2026-01-31'"), QString(), QString(), 1, out));
        QVERIFY(out.packet() && out.packet()->rows.size() == 1);
        QCOMPARE(out.packet()->fieldIndex(QStringLiteral("begindate")), 0);
        QCOMPARE(out.packet()->rows.front()[1].toString(), QStringLiteral("2026-01-31"));
        // A select list that unites several tables, the given table closing the last part.
        QVERIFY(ask(QStringLiteral(" DEIM_ADJUSTACCOUNTMTB "),
                    QStringLiteral(" idx,BILLTYPEIDX,REMARK from DEIM_PAYMENTMTB  union select idx,BILLTYPEIDX,REMARK from DEIM_GATHERMTB "
                                   " union select idx,BILLTYPEIDX,REMARK  "),
                    QString(), QString(), 1, out));
        QVERIFY(out.packet() && out.packet()->fieldIndex(QStringLiteral("BILLTYPEIDX")) == 1);
        QVERIFY(!ask(QStringLiteral(" NO_SUCH_TABLE "), QStringLiteral("*"), QString(), QString(), 1, out));
        QVERIFY(!ask(QStringLiteral(" BEIM_GOODSORT "), QStringLiteral("IDX"), QString(), QStringLiteral("; DELETE FROM BEIM_GOODSORT"), 1, out));
        QVERIFY(!ask(QStringLiteral(" BEIM_GOODSORT "), QStringLiteral("IDX"), QString(), QString(), 2, out));
        QVERIFY(!sortRow(QStringLiteral("家电")).isEmpty());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestServicesLive t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_live.moc"
