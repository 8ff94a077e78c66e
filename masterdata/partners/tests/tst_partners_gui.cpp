// The partner and employee windows: code proposals, the category editor's refusal order, and against
// a live server the partner editor (save, code proposal, fixed code), the picker (text search with a
// quote, several partners ticked), the list's removal refusals, the card, employees ("员工增加成功！"
// only after an add) and the company print data copied into the print header values.
#include "AppClient.h"
#include "CategoryTree.h"
#include "DBGrid.h"
#include "DataModule.h"
#include "DataSetModel.h"
#include "Dispatcher.h"
#include "DragTreeWidget.h"
#include "FrmSxjg.h"
#include "LiveAppServer.h"
#include "MasterdataRegister.h"
#include "ModalSteps.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "Screenshots.h"
#include "SharedRoutines.h"
#include "SortTree.h"
#include "TestAppClient.h"
#include "partners/CategoryEditor.h"
#include "partners/Partners.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>

using namespace belq;
using belq::test::onModal;
namespace mb = belq::msgbox;

namespace {

// GUI tests for the partner and employee windows under QtTest, with message boxes scripted by
// msgbox::script so their texts can be checked and answers queued in advance. initTestCase starts
// a demo client against a live application server when its program is built. Otherwise each test
// that needs it skips, and only the code proposals and the category editor, run against the local
// Owner and Editor, are checked. Modal dialogs are driven by onModal callbacks registered before
// the call that opens them. Results are read back from the account database through value(). Slots
// run in declaration order, and the picker tests rely on the partner that the editor test saved.
template <class T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

// Fails the test if the named button is missing; QVERIFY2 returns only from this helper, so the
// caller goes on.
void click(QWidget* w, const char* button) {
    auto* b = child<QPushButton>(w, button);
    QVERIFY2(b, button);
    b->click();
}

using belq::test::shot;

// Drags the tree's current node onto `target` as the mouse would: answers whether the drag accepted
// the place (the drop is sent all the same).
bool dragOnto(QTreeWidget* tree, QTreeWidgetItem* target) {
    // Uses the item-model list mime format with an empty payload; which node moves comes from the
    // tree's current item, which the caller sets first.
    tree->scrollToItem(target);
    const QPoint pos = tree->visualItemRect(target).center();
    QMimeData mime;
    mime.setData("application/x-qabstractitemmodeldatalist", QByteArray());
    QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    QDropEvent drop(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    // The answer is whether the drag-move event was accepted, not the drop.
    return move.isAccepted();
}

// Exact name anywhere in the tree; the first match, or null.
QTreeWidgetItem* nodeNamed(QTreeWidget* tree, const QString& name) {
    const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// A tree owner with fixed categories for the category editor.
class Owner : public TFRM_Sxjg {
public:
    // Three categories, 001, its child 001001, and 002, each named 类 plus its code;
    // BuildCategoryTree gives the editor the tree it checks codes against.
    Owner() {
        FCodeField = QStringLiteral("SortCode");
        FNameField = QStringLiteral("SortName");
        FCodeFormat = QStringLiteral("3333333333");
        cltdsCtg.createDataSet({FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0}, FieldDef{QStringLiteral("SortCode"), FieldType::String, 20},
                                FieldDef{QStringLiteral("SortName"), FieldType::WideString, 50}});
        int idx = 1;
        for (const char* code : {"001", "001001", "002"}) {
            cltdsCtg.append();
            cltdsCtg.fieldByName(QStringLiteral("IDX")).setValue(Variant(int32_t(idx++)));
            cltdsCtg.fieldByName(QStringLiteral("SortCode")).setValue(Variant(QString::fromLatin1(code)));
            cltdsCtg.fieldByName(QStringLiteral("SortName")).setValue(Variant(QStringLiteral("类") + QString::fromLatin1(code)));
            cltdsCtg.post();
        }
        BuildCategoryTree();
    }
    bool CategoryIsUnused(const QString& code) override { return code != QLatin1String("002"); }  // 002 holds items
};

// Category editor with a one-row local category set; SendCategoryDelta only counts calls in sent
// instead of reaching a server.
class Editor : public TFRM_ZLLB {
public:
    Editor() {
        FCodeField = QStringLiteral("SortCode");
        FNameField = QStringLiteral("SortName");
    }
    void LoadCategories() override {
        cltdsMain.createDataSet({FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0}, FieldDef{QStringLiteral("SortCode"), FieldType::String, 20},
                                 FieldDef{QStringLiteral("SortName"), FieldType::WideString, 50}, FieldDef{QStringLiteral("PAREANTIDX"), FieldType::Integer, 0},
                                 FieldDef{QStringLiteral("LEVLE"), FieldType::Integer, 0}});
        cltdsMain.append();
        cltdsMain.fieldByName(QStringLiteral("IDX")).setValue(Variant(int32_t(1)));
        cltdsMain.fieldByName(QStringLiteral("SortCode")).setValue(Variant(QStringLiteral("001")));
        cltdsMain.fieldByName(QStringLiteral("SortName")).setValue(Variant(QStringLiteral("类001")));
        cltdsMain.post();
    }
    // Counts the call and reports success, so a save that reaches the send succeeds.
    bool SendCategoryDelta() override { return ++sent, true; }
    int sent = 0;
};

}  // namespace

// Holds the server started for this run; live_ is set only after the demo client started, and each
// server test skips without it.
class PartnersGuiTest : public QObject {
    Q_OBJECT
    test::LiveAppServer server_{{.exportPort = true}};
    TBelquarDataModule* module_ = nullptr;
    bool live_ = false;

    // First column of the first row as text, or an empty string when the query fails or finds no
    // row, so a missing row reads as 0 through toInt.
    QString value(const QString& sql) {
        Variant d;
        if (!QueryAccountSQL(sql, d) || !d.packet() || d.packet()->rows.empty()) return QString();
        return d.packet()->rows.front()[0].toString();
    }
    int sortIdx(const char* code) { return value(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNITSORT WHERE SortCode = '%1'").arg(QLatin1String(code))).toInt(); }

private slots:
    // Message boxes are scripted before anything can show one, and the data module exists before
    // the registrations and the client start.
    void initTestCase() {
        mb::script::begin();
        module_ = new TBelquarDataModule;
        masterdata::registerPartners();
        masterdata::registerGoods();
        if (!test::LiveAppServer::built()) {
            // The tests that need the server skip, unless this build makes it.
            QVERIFY2(!test::kAppServerInBuild, qPrintable(QStringLiteral("this build makes AppServer, but %1 is missing").arg(test::LiveAppServer::program())));
            return;
        }
        const QString failed = test::startDemoClient(server_);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // With SysUser true, the partner list loads through the system users' command rather than
        // the per-user one.
        AppClient->SysUser = true;
        live_ = true;
    }
    void cleanupTestCase() {
        if (live_) test::stopDemoClient(server_);
        delete module_;
        mb::script::end();
    }
    // Each test starts with no recorded boxes, so last() and shown() see only this test's boxes.
    void init() { mb::script::clearShown(); }

    // Trailing digits are incremented and keep their width where the result fits: KH099 gives
    // KH100 and 0012 gives 0013. A9 widens to A10, 99 gives 100, ABC has no digits and comes back
    // unchanged, and the long X code carries into its tens.
    void codeProposals() {
        const QStringList partner[][2] = {{{"KH001"}, {"KH002"}}, {{"A9"}, {"A10"}},  {{"A09"}, {"A10"}}, {{"KH099"}, {"KH100"}},
                                          {{"0012"}, {"0013"}},   {{"ABC"}, {"ABC"}}, {{"99"}, {"100"}},  {{"X12345678901239"}, {"X12345678901240"}}};
        for (const auto& k : partner) QCOMPARE(NextTradeUnitCode(k[0].front()), k[1].front());
        // Employee categories 01, 02, 0101: the root's child 03, 01's child 0102, 02's child 0201, 0101's sibling 0102.
        const struct {
            const char *prefix, *last, *code;
        } sorts[] = {{"", "02", "03"}, {"01", "0101", "0102"}, {"02", "", "0201"}, {"01", "0101", "0102"}, {"", "09", "10"}, {"", "", "01"}};
        for (const auto& k : sorts) QCOMPARE(NewEmployeeSortCode(QString::fromLatin1(k.prefix), QString::fromLatin1(k.last)), QString::fromLatin1(k.code));
        // 730 days before now must count as age 2.
        QCOMPARE(EmployeeAge(QDateTime::currentDateTime().addDays(-730), QDateTime::currentDateTime()), 2);
    }

    // Each case gets a fresh Owner and Editor, so earlier saves cannot affect later cases. The
    // last box must equal the refusal, or be empty on a save, and sent rises only on a save.
    // 002001 is refused because Owner reports 002 as used.
    void categoryEditorRefusalOrder() {
        const struct {
            bool isNew;
            const char* oldCode;
            const char* code;
            const char* name;
            const char* refusal;  // empty: saved
        } cases[] = {
            {true, "", "001", "a(b", "类别名称中包含了不规则字符（'('')'）!"},
            {true, "", "0010", "x)", "类别名称中包含了不规则字符（'('')'）!"},  // the name is checked before the code
            {true, "", "0010", "新", "编码不符合规范!"},
            {true, "", "003001", "新", "上级编码不存在"},
            {true, "", "001001", "新", "编码已经存在"},
            {true, "", "002001", "新", "该记录上一级结点已被其它表引用，无法添加！"},
            {true, "", "001002", "", ""},  // a new category may have an empty name
            {false, "001", "003", "改", "非末结点不能修改代码！"},
            {false, "001001", "001001001", "改", "上级编码不存在"},  // would become its own child
            {false, "001001", "001", "改", "编码已经存在"},
            {false, "001", "001", " ", "名称必须填写！"},
            {false, "001", "001", "新名", ""},
        };
        for (const auto& k : cases) {
            Owner owner;
            Editor e;
            e.setWindowTitle(QStringLiteral("员工类别"));
            e.FOwnerTree = &owner;
            e.FOldCode = QString::fromLatin1(k.oldCode);
            QVERIFY(k.isNew ? e.NewCategory() : e.EditCategory());
            e.dbedt_code->setText(QString::fromLatin1(k.code));
            e.dbedt_name->setText(QString::fromUtf8(k.name));
            mb::script::clearShown();
            const bool saved = e.SaveCategory();
            const QString expected = QString::fromUtf8(k.refusal);
            // The code of the failing case is printed with the failure.
            QVERIFY2(saved == expected.isEmpty(), k.code);
            QCOMPARE(mb::script::last().text, expected);
            QCOMPARE(e.sent, saved ? 1 : 0);
            // A save must also leave a node with the saved code in the owner's tree.
            if (saved) QVERIFY(owner.FindNodeByCode(QString::fromLatin1(k.code)));
        }
    }

    void editorSavesAndProposesTheNextCode() {
        if (!live_) QSKIP("AppServer is not built");
        const int leaf = sortIdx("001001");
        QString proposed;
        bool codeEnabled = true;
        onModal([&](QWidget* d) {
            // The apostrophe stays in the saved name; the picker test later searches for it.
            child<QLineEdit>(d, "edtName")->setText(QStringLiteral("测试客户'甲"));
            child<QLineEdit>(d, "edtCode")->setText(QStringLiteral("T09"));
            child<QLineEdit>(d, "edtLinkman")->setText(QStringLiteral("小李"));
            click(d, "CM_Button1");
            // Read after the first save: T09 must have been followed by the proposal T10.
            proposed = child<QLineEdit>(d, "edtCode")->text();
            click(d, "CM_Button2");
        });
        // The callback runs while the dialog is open, so what it captured is checked after the
        // call returns.
        QVERIFY(EditTradeUnitRecord(-1, leaf));
        QCOMPARE(proposed, QStringLiteral("T10"));
        QCOMPARE(mb::script::last().text, QStringLiteral("保存成功！"));
        const int idx = value(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNIT WHERE UNITCODE = 'T09'")).toInt();
        QVERIFY(idx > 0);
        QCOMPARE(value(QStringLiteral("SELECT LINKMAN FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(idx)), QStringLiteral("小李"));
        QCOMPARE(value(QStringLiteral("SELECT SORTIDX FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(idx)).toInt(), leaf);
        // A non-empty SPELLCODE shows that the save filled in the pinyin code.
        QVERIFY(!value(QStringLiteral("SELECT SPELLCODE FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(idx)).isEmpty());

        // Opened on the saved partner: the code is fixed; another partner's code is refused.
        onModal([&](QWidget* d) {
            codeEnabled = child<QLineEdit>(d, "edtCode")->isEnabled();
            child<QLineEdit>(d, "edtCode")->setText(QStringLiteral("KH001"));
            click(d, "CM_Button1");
            click(d, "CM_Button2");
        });
        // False because the only save was refused, so the partner keeps T09.
        QVERIFY(!EditTradeUnitRecord(idx, 0));
        QVERIFY(!codeEnabled);
        QCOMPARE(mb::script::last().text, QStringLiteral("该编号已经存在！"));

        // A change of the saved partner: after the save the dialog still shows that partner, not a
        // new record under a fixed code; a second save changes the same row again.
        const QString partners = QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT");
        // The count must be the same after both saves, so neither save inserted a row.
        const int before = value(partners).toInt();
        QString codeAfter, nameAfter;
        onModal([&](QWidget* d) {
            child<QLineEdit>(d, "edtLinkman")->setText(QStringLiteral("老王"));
            click(d, "CM_Button1");
            codeAfter = child<QLineEdit>(d, "edtCode")->text();
            nameAfter = child<QLineEdit>(d, "edtName")->text();
            child<QLineEdit>(d, "edtLinkman")->setText(QStringLiteral("老张"));
            click(d, "CM_Button1");
            click(d, "CM_Button2");
        });
        QVERIFY(EditTradeUnitRecord(idx, 0));
        QCOMPARE(codeAfter, QStringLiteral("T09"));
        QCOMPARE(nameAfter, QStringLiteral("测试客户'甲"));
        QCOMPARE(value(partners).toInt(), before);
        QCOMPARE(value(QStringLiteral("SELECT LINKMAN FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(idx)), QStringLiteral("老张"));

        // A category with sub-categories is refused before anything is sent.
        onModal([&](QWidget* d) {
            child<QLineEdit>(d, "edtName")->setText(QStringLiteral("非末级"));
            child<QLineEdit>(d, "edtCode")->setText(QStringLiteral("T99"));
            click(d, "CM_Button1");
            click(d, "CM_Button2");
        });
        // 001 has the sub-category 001001, so it is not a leaf, and the last box must be the
        // refusal.
        QVERIFY(!EditTradeUnitRecord(-1, sortIdx("001")));
        QCOMPARE(mb::script::last().text, QStringLiteral("当前类别不是最末级结点！"));
    }

    // Searches with text that holds a quote and finds the partner saved by
    // editorSavesAndProposesTheNextCode, so it depends on that test having run first.
    void pickerFindsByTextAndTicksSeveral() {
        if (!live_) QSKIP("AppServer is not built");
        AppClient->TableFlag = -1;  // the pinyin field, no per-user row
        int idx = 0;
        QString name;
        onModal([&](QWidget* d) {
            auto* field = child<QComboBox>(d, "cmbField");
            field->setCurrentIndex(1);
            child<QLineEdit>(d, "edtText")->setText(QStringLiteral("客户'甲"));
            click(d, "btnQuery");
            click(d, "btnOk");
        });
        QVERIFY(SelectTradeUnitIdxName(idx, name));
        QCOMPARE(name, QStringLiteral("测试客户'甲"));
        QCOMPARE(idx, value(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNIT WHERE UNITCODE = 'T09'")).toInt());

        // Several partners: two rows ticked by clicks on their "选择" cells.
        QString idxList, nameList;
        onModal([&](QWidget* d) {
            child<QComboBox>(d, "cmbField")->setCurrentIndex(0);
            child<QLineEdit>(d, "edtText")->setText(QStringLiteral("GYS00"));
            click(d, "btnQuery");
            auto* grid = child<QAbstractItemView>(d, "grid");
            auto* model = qobject_cast<DataSetModel*>(grid->model());
            const int sel = model->columnOfField(QStringLiteral("Sel"));
            QVERIFY(sel >= 0);
            // Rows 0 and 2 are ticked, so the name list holds two names joined by a comma in row
            // order.
            for (int row : {0, 2}) {
                const QModelIndex i = model->index(row, sel);
                grid->setCurrentIndex(i);
                emit grid->clicked(i);
            }
            click(d, "btnOk");
        });
        QVERIFY(SelectTradeUnitList(idxList, nameList));
        QCOMPARE(nameList, QStringLiteral("江苏宏远原料厂,河北鑫盛材料"));
        QCOMPARE(idxList.split(QLatin1Char(',')).size(), 2);

        // Cancelled: nothing chosen.
        onModal([&](QWidget* d) { d->close(); });
        QCOMPARE(SelectTradeUnit(Variant()), 0);
    }

    // The picker's grid carries its titles from the start: before the first search the header shows
    // them (the tick only when several are picked, the balances only with the right), and the
    // searched rows come under the same titles.
    void pickerTitlesBeforeTheFirstSearch() {
        if (!live_) QSKIP("AppServer is not built");
        AppClient->TableFlag = -1;
        // Read from the client, so the expected titles follow the current user's rights.
        const bool balances = AppClient->HasRight(AppClient->UserIdx, 175, 1);
        auto expected = [balances](bool several) {
            QStringList t;
            if (several) t << QStringLiteral("选择");
            t << QStringLiteral("单位编码") << QStringLiteral("单位名称");
            if (balances) t << QStringLiteral("应收") << QStringLiteral("应付");
            return t << QStringLiteral("拼音代码") << QStringLiteral("类别") << QStringLiteral("地区");
        };
        // Runs once for a single pick and once for several; the callback closes the dialog, so the
        // select call returns.
        for (const bool several : {false, true}) {
            QStringList before, after;
            onModal([&](QWidget* d) {
                auto* grid = child<DBGrid>(d, "grid");
                // pendingTitles are the titles set before any data; they must already equal the
                // titles after the search.
                for (const auto& [title, width] : grid->pendingTitles()) before << title;
                child<QLineEdit>(d, "edtText")->setText(QStringLiteral("GYS00"));
                click(d, "btnQuery");
                QHeaderView* h = grid->horizontalHeader();
                int right = 0;
                // Walks the columns in visual order, skipping hidden ones, and keeps the rightmost
                // edge in right.
                for (int v = 0; v < h->count(); ++v) {
                    const int mc = h->logicalIndex(v);
                    if (grid->isColumnHidden(mc)) continue;
                    const DBGridColumn* c = grid->columnOfModelColumn(mc);
                    after << (c ? c->title : grid->fieldNameOfModelColumn(mc));
                    right = std::max(right, grid->columnViewportPosition(mc) + grid->columnWidth(mc));
                }
                // Every shown column is whole in the list (拼音代码 and after), unless the screen is
                // narrower than the window would need.
                const bool screenFull = d->screen() && d->frameGeometry().width() >= d->screen()->availableGeometry().width() - 2;
                QVERIFY2(right <= grid->viewport()->width() || screenFull,
                         qPrintable(QStringLiteral("columns end at %1 in a list %2 wide").arg(right).arg(grid->viewport()->width())));
                d->close();
            });
            QString a, b;
            int idx = 0;
            // The results are ignored; only the titles captured inside the dialog are checked.
            if (several)
                SelectTradeUnitList(a, b);
            else
                SelectTradeUnitIdxName(idx, a);
            QCOMPARE(before, expected(several));
            QCOMPARE(after, expected(several));
        }
    }

    // Enter in the search text searches (the focus mover leaves it to the edit), and Enter does not
    // confirm the dialog on the way.
    void enterInTheSearchTextSearches() {
        if (!live_) QSKIP("AppServer is not built");
        AppClient->TableFlag = -1;
        int idx = 0;
        QString name;
        int rows = -1;
        bool focused = false;
        onModal([&](QWidget* d) {
            child<QComboBox>(d, "cmbField")->setCurrentIndex(0);
            auto* edit = child<QLineEdit>(d, "edtText");
            edit->setText(QStringLiteral("GYS00"));
            // The window must be active for the focus to land on the edit, which focused records.
            QApplication::setActiveWindow(d);
            edit->setFocus();
            focused = QApplication::focusWidget() == edit;
            QTest::keyClick(edit, Qt::Key_Return);
            auto* grid = child<QAbstractItemView>(d, "grid");
            rows = grid->model()->rowCount();
            // The dialog must still be open after Return, which would not hold if Return confirmed
            // it.
            QVERIFY(d->isVisible());
            // A name its column cuts shows whole as the cell's tool tip.
            if (auto* g = qobject_cast<DBGrid*>(grid); g && rows > 0) {
                const int mc = g->modelColumnOfField(QStringLiteral("UNITNAME"));
                QVERIFY(mc >= 0);
                // Narrows the name column so that the cell is likely to cut the name; the tool tip
                // must then carry the cell's whole text.
                g->setColumnWidthByField(QStringLiteral("UNITNAME"), 24);
                const QModelIndex cell = g->model()->index(0, mc);
                static_cast<QAbstractItemView*>(g)->scrollTo(cell);
                // A frozen column is drawn by the frozen view, so the help event goes to whichever
                // view shows the cell.
                QTableView* view = g->isFrozenColumn(mc) && g->frozenView()->isVisible() ? g->frozenView() : g;
                const QPoint at = view->visualRect(cell).center();
                QToolTip::hideText();
                QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
                QApplication::sendEvent(view->viewport(), &help);
                // QTRY_COMPARE retries, since the tool tip may show only after the event has been
                // handled.
                QTRY_COMPARE(QToolTip::text(), g->model()->data(cell).toString());
                QToolTip::hideText();
            }
            click(d, "btnOk");
        });
        QVERIFY(SelectTradeUnitIdxName(idx, name));
        QVERIFY(focused);
        QVERIFY2(rows >= 2, qPrintable(QString::number(rows)));
        QCOMPARE(idx, value(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNIT WHERE UNITNAME = '%1'").arg(name)).toInt());
        QVERIFY(value(QStringLiteral("SELECT UNITCODE FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(idx)).startsWith(QStringLiteral("GYS00")));
    }

    // The partner list and the goods list keep their categories in one tree with one behaviour: the
    // menu on a right click; 调整顺序, a drop that puts the category before the target as its sibling
    // (a drop inside its own branch refused by the drag), saved by 保存顺序 with the codes following;
    // a move dropped by 取消调整; and a move left unsaved asks before the window closes.
    void categoryTreesReorder() {
        if (!live_) QSKIP("AppServer is not built");
        const struct {
            const char* key;
            const char* table;
            int idx;
        } cases[] = {{"TFRM_TRADUNIT", "BEIM_TRADEUNITSORT", 8100}, {"TFRM_BSC_GOODS", "BEIM_GOODSORT", 8200}};
        // The same checks run for the partner list and the goods list, each with its own table.
        // The fixture IDX base is also appended to the names, so nodeNamed finds one node each.
        for (const auto& c : cases) {
            const QString table = QString::fromLatin1(c.table);
            const QString tag = QString::number(c.idx);
            const QString a = QStringLiteral("序甲") + tag, b = QStringLiteral("序乙") + tag, b1 = QStringLiteral("序乙一") + tag,
                          d = QStringLiteral("序丙") + tag;
            // Four fixture categories under the root: 901, 902 with its child 902001, and 903; the
            // child's PareantIDX points at 902.
            QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO %1 (IDX, SortCode, SortName, PareantIDX) VALUES (%2, '901', N'%3', 0), "
                                                        "(%4, '902', N'%5', 0), (%6, '902001', N'%7', %4), (%8, '903', N'%9', 0)")
                                             .arg(table)
                                             .arg(c.idx)
                                             .arg(a)
                                             .arg(c.idx + 1)
                                             .arg(b)
                                             .arg(c.idx + 2)
                                             .arg(b1)
                                             .arg(c.idx + 3)
                                             .arg(d)));
            // A category's stored code, looked up by its name.
            const auto code = [&](const QString& name) { return value(QStringLiteral("SELECT SortCode FROM %1 WHERE SortName = '%2'").arg(table, name)); };
            auto* w = dynamic_cast<QWidget*>(mainwin::CreateFormByClass(QString::fromLatin1(c.key)));
            QVERIFY2(w, c.key);
            auto* cats = w->findChild<masterdata::CategoryTree*>();
            QVERIFY2(cats, c.key);
            QTreeWidget* tree = cats->tree;
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            tree->expandAll();

            // A right click opens the menu; ordering is off.
            tree->scrollToItem(nodeNamed(tree, a));
            QContextMenuEvent menuAt(QContextMenuEvent::Mouse, tree->visualItemRect(nodeNamed(tree, a)).center());
            QApplication::sendEvent(tree->viewport(), &menuAt);
            QVERIFY2(cats->menu->isVisible(), c.key);
            shot(QString::fromLatin1(c.key) + QStringLiteral("-menu"));
            // Before ordering, the order and sibling entries are on and save and cancel order are
            // off.
            QVERIFY(cats->actOrder->isEnabled() && cats->actSibling->isEnabled() && !cats->actSaveOrder->isEnabled() && !cats->actCancelOrder->isEnabled());
            cats->menu->hide();

            // 丙 dropped on 乙 goes before it, beside it; 乙 cannot go into its own child.
            cats->actOrder->trigger();
            QVERIFY(cats->Ordering());
            QVERIFY(!cats->actSibling->isEnabled() && !cats->actChild->isEnabled() && !cats->actRename->isEnabled() && !cats->actDelete->isEnabled());
            // While ordering, the editing entries are off and only save and cancel order are on.
            QVERIFY(cats->actSaveOrder->isEnabled() && cats->actCancelOrder->isEnabled() && !cats->actOrder->isEnabled());
            tree->setCurrentItem(nodeNamed(tree, d));
            QVERIFY(dragOnto(tree, nodeNamed(tree, b)));
            QTreeWidgetItem* moved = nodeNamed(tree, d);
            QCOMPARE(moved->parent(), nodeNamed(tree, b)->parent());
            // The drop put d directly before b: d's index plus 1 equals b's index under the same
            // parent.
            QCOMPARE(moved->parent()->indexOfChild(moved) + 1, moved->parent()->indexOfChild(nodeNamed(tree, b)));
            cats->menu->popup(tree->viewport()->mapToGlobal(tree->visualItemRect(moved).center()));
            shot(QString::fromLatin1(c.key) + QStringLiteral("-ordering"));
            cats->menu->hide();
            tree->setCurrentItem(nodeNamed(tree, b));
            // b1 is b's child, so the drag refuses b there and b1 stays under b.
            QVERIFY(!dragOnto(tree, nodeNamed(tree, b1)));
            QCOMPARE(nodeNamed(tree, b1)->parent(), nodeNamed(tree, b));
            // Each first-level category is coded by its place under the root, its children after it.
            const auto place = [&](const QString& name) {
                QTreeWidgetItem* n = nodeNamed(tree, name);
                return QStringLiteral("%1").arg(n->parent()->indexOfChild(n) + 1, 3, 10, QLatin1Char('0'));
            };
            const QString codeA = place(a), codeB = place(b), codeD = place(d);
            mb::script::clearShown();
            cats->actSaveOrder->trigger();
            QCOMPARE(mb::script::last().text, QStringLiteral("保存成功！"));
            QVERIFY(!cats->Ordering());
            QCOMPARE(code(d), codeD);
            QCOMPARE(code(b), codeB);
            // The child's code follows its parent: the parent's code plus 001.
            QCOMPARE(code(b1), codeB + QStringLiteral("001"));
            QCOMPARE(code(a), codeA);
            QVERIFY(codeD < codeB);

            // A move cancelled leaves the codes and the tree as stored.
            cats->actOrder->trigger();
            tree->setCurrentItem(nodeNamed(tree, a));
            QVERIFY(dragOnto(tree, nodeNamed(tree, b1)));
            QCOMPARE(nodeNamed(tree, a)->parent(), nodeNamed(tree, b));
            cats->actCancelOrder->trigger();
            QVERIFY(!cats->Ordering());
            // a is back at the top level: its parent is the root node, which has no parent.
            QVERIFY(!nodeNamed(tree, a)->parent()->parent());
            QCOMPARE(code(a), codeA);

            // A move not saved: closing asks; Cancel keeps the window in its ordering, No closes it and
            // drops the move.
            cats->actOrder->trigger();
            tree->setCurrentItem(nodeNamed(tree, a));
            QVERIFY(dragOnto(tree, nodeNamed(tree, b1)));
            mb::script::clearShown();
            // Cancel is queued for the save question, so the window must stay open and still be
            // ordering.
            mb::script::queue(mb::Cancel);
            QApplication::setActiveWindow(w);
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Escape);
            QVERIFY2(w->isVisible(), c.key);
            QVERIFY(cats->Ordering());
            QCOMPARE(mb::script::last().text, QStringLiteral("类别的顺序已调整，是否保存？"));
            // No is queued, so the window closes without saving, and a and b1 keep their stored
            // codes.
            mb::script::queue(mb::No);
            QPointer<QWidget> gone(w);
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Escape);
            // Deferred deletions are flushed, so a window deleted on close reads as null through
            // gone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY2(!gone || !gone->isVisible(), c.key);
            QCOMPARE(code(a), codeA);
            QCOMPARE(code(b1), codeB + QStringLiteral("001"));
        }
    }

    void listRefusesRemovalOfAUsedPartner() {
        if (!live_) QSKIP("AppServer is not built");
        const int used = value(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNIT WHERE UNITCODE = 'KH002'")).toInt();
        // A sale bill referencing KH002 makes the server's reference check refuse the removal.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_SALEBILLMTB (IDX, BILLNUMBER, TRADEUNITIDX) VALUES (7001, 'XS7001', %1)").arg(used)));
        IFormInformation* form = mainwin::CreateFormByClass(QStringLiteral("TFRM_TRADUNIT"));
        auto* list = dynamic_cast<TFRM_Sxjg*>(form);
        QVERIFY(list);
        auto* search = list->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
        list->findChild<QComboBox*>(QStringLiteral("cmbField"))->setCurrentIndex(0);
        search->setText(QStringLiteral("KH002"));
        auto* model = list->findChild<QAbstractItemView*>(QStringLiteral("dbgrdMain"))->model();
        // Typing the code filters locally down to the one partner.
        QCOMPARE(model->rowCount(), 1);
        // A stopped partner stays hidden while the search text changes, unless stopped ones are shown.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE BEIM_TRADEUNIT SET STOPUSE = 1 WHERE UNITCODE = 'KH005'")));
        list->RefreshItems();
        search->setText(QStringLiteral("KH00"));
        const int shown = model->rowCount();
        list->findChild<QCheckBox*>(QStringLiteral("chkStopped"))->setChecked(true);
        // Checking the box shows one more row: the stopped KH005.
        QCOMPARE(model->rowCount(), shown + 1);
        list->findChild<QCheckBox*>(QStringLiteral("chkStopped"))->setChecked(false);
        search->setText(QStringLiteral("KH002"));
        mb::script::queue(mb::Yes);
        // The refusal must carry the server's reference text, so the balance check before it
        // passed.
        QVERIFY(!list->DeleteItem());
        QVERIFY(mb::script::last().text.contains(QStringLiteral("往来单位已再单据中使用，无法删除！")));
        QVERIFY(!value(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(used)).isEmpty());
        delete list;
    }

    // A partner another user changed after the list was loaded is not removed from the list's old row:
    // the server's text, the partner kept with the change; from the list loaded again it goes.
    void listKeepsAPartnerChangedSinceLoaded() {
        if (!live_) QSKIP("AppServer is not built");
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (IDX, UNITCODE, UNITNAME) VALUES (7201, 'KH7201', N'列表旧单位')")));
        auto* list = dynamic_cast<TFRM_Sxjg*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_TRADUNIT")));
        QVERIFY(list);
        auto* search = list->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
        list->findChild<QComboBox*>(QStringLiteral("cmbField"))->setCurrentIndex(0);
        search->setText(QStringLiteral("KH7201"));
        QCOMPARE(list->findChild<QAbstractItemView*>(QStringLiteral("dbgrdMain"))->model()->rowCount(), 1);
        // Changed after the list loaded, so the list's row no longer matches the stored one.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE BEIM_TRADEUNIT SET TELEPHONE = '5550100' WHERE IDX = 7201")));
        mb::script::clearShown();
        mb::script::queue(mb::Yes);
        QVERIFY(!list->DeleteItem());
        QCOMPARE(mb::script::last().text, QStringLiteral("该记录在您打开后已被其他用户修改，不能删除！请重新打开后再操作。"));
        QCOMPARE(value(QStringLiteral("SELECT TELEPHONE FROM BEIM_TRADEUNIT WHERE IDX = 7201")), QStringLiteral("5550100"));
        list->RefreshItems();
        // Cleared first, so setting the same text still emits textChanged and filters the reloaded
        // rows.
        search->clear();
        search->setText(QStringLiteral("KH7201"));
        mb::script::queue(mb::Yes);
        // After the reload the row carries the new telephone, so the same removal goes through.
        QVERIFY(list->DeleteItem());
        QVERIFY(value(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNIT WHERE IDX = 7201")).isEmpty());
        delete list;
    }

    void employeeAddedMessageOnlyAfterAnAdd() {
        if (!live_) QSKIP("AppServer is not built");
        const int sales = value(QStringLiteral("SELECT IDX FROM BEIM_EMPLOYEESORT WHERE EmployeeSortCode = '0201'")).toInt();
        onModal([&](QWidget* d) {
            child<QLineEdit>(d, "edtName")->setText(QStringLiteral("赵新"));
            child<QLineEdit>(d, "edtNumber")->setText(QStringLiteral("E900"));
            child<QComboBox>(d, "cmbDepartment")->setCurrentIndex(0);
            click(d, "CM_Button1");
            click(d, "CM_Button2");
        });
        // A new employee in the category 0201, so the added message is expected.
        QVERIFY(EditEmployee(-1, false, sales));
        QCOMPARE(mb::script::last().text, QStringLiteral("员工增加成功！"));
        const int idx = value(QStringLiteral("SELECT IDX FROM BEIM_EMPLOYEE WHERE EMPLOYEENUMBER = 'E900'")).toInt();
        QVERIFY(idx > 0);
        QCOMPARE(value(QStringLiteral("SELECT PERSONSORTIDX FROM BEIM_EMPLOYEE WHERE IDX = %1").arg(idx)).toInt(), sales);
        mb::script::clearShown();
        onModal([&](QWidget* d) {
            child<QLineEdit>(d, "edtName")->setText(QStringLiteral("赵新改"));
            click(d, "CM_Button1");
            click(d, "CM_Button2");
        });
        QVERIFY(EditEmployee(idx, false, -1));
        QCOMPARE(value(QStringLiteral("SELECT EMPLOYEENAME FROM BEIM_EMPLOYEE WHERE IDX = %1").arg(idx)), QStringLiteral("赵新改"));
        // The edit pass cleared the record first, so none of its boxes may be the added message.
        for (const mb::ShownBox& b : mb::script::shown()) QVERIFY(b.text != QStringLiteral("员工增加成功！"));
    }

    // The list's deletion (its button and menu entry are hidden): an employee named on a bill stays,
    // with the server's text and the list's note; an unused one goes.
    void employeeDeletionRefusedWhileNamed() {
        if (!live_) QSKIP("AppServer is not built");
        const int sort = value(QStringLiteral("SELECT IDX FROM BEIM_EMPLOYEESORT WHERE EmployeeSortCode = '0201'")).toInt();
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO BEIM_EMPLOYEE (IDX, EMPLOYEENAME, EMPLOYEENUMBER, PERSONSORTIDX) "
                                                    "VALUES (7101, N'钱用', 'E7101', %1), (7102, N'孙闲', 'E7102', %1)")
                                         .arg(sort)));
        // A stock-check bill names 7101 as its operator; 7102 is not referenced.
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("INSERT INTO DEIM_STOCHECKMTB (IDX, BILLNUMBER, BILLTYPEIDX, OperID) VALUES (7103, 'PD7103', 13, 7101)")));
        auto* list = dynamic_cast<TFRM_Sxjg*>(mainwin::CreateFormByClass(QStringLiteral("TFRM_EMPLOYMANAGE")));
        QVERIFY(list);
        auto* grid = list->findChild<QAbstractItemView*>(QStringLiteral("dbgrdEmploy"));
        ClientDataSet* rows = static_cast<DataSetModel*>(grid->model())->dataSet();
        const struct {
            int idx;
            bool gone;
        } cases[] = {{7101, false}, {7102, true}};
        for (const auto& c : cases) {
            QVERIFY(rows->locate(QStringLiteral("IDX"), Variant(int32_t(c.idx))));
            mb::script::clearShown();
            mb::script::queue(mb::Yes);
            QCOMPARE(list->DeleteItem(), c.gone);
            // The first box is the confirmation, in both cases.
            QCOMPARE(mb::script::shown().front().text, QStringLiteral("确信要删除这条记录吗？"));
            QCOMPARE(value(QStringLiteral("SELECT count(*) FROM BEIM_EMPLOYEE WHERE IDX = %1").arg(c.idx)).toInt(), c.gone ? 0 : 1);
            if (!c.gone) {
                // Three boxes for the refusal: the confirmation, the server's text, then the
                // list's note.
                QCOMPARE(mb::script::shown().size(), qsizetype(3));
                QCOMPARE(mb::script::last().text, QStringLiteral("员工已被引用！"));
                QCOMPARE(mb::script::last().caption, QStringLiteral("员工维护"));
            }
        }
        delete list;
    }

    // A save copies the name and phone into AppClient and into the company row. An empty name is
    // refused with its own text.
    void companyPrintDataReachesThePrintHeader() {
        if (!live_) QSKIP("AppServer is not built");
        IFormInformation* form = mainwin::CreateFormByClass(QStringLiteral("TFrm_CorpSetting"));
        auto* w = dynamic_cast<QWidget*>(form);
        QVERIFY(w);
        child<QLineEdit>(w, "edtName")->setText(QStringLiteral("新公司"));
        child<QLineEdit>(w, "edtPhone")->setText(QStringLiteral("123-456"));
        click(w, "btnOk");
        QCOMPARE(mb::script::last().text, QStringLiteral("保存成功！"));
        QCOMPARE(AppClient->CompanyName, QStringLiteral("新公司"));
        QCOMPARE(AppClient->CompanyPhone, QStringLiteral("123-456"));
        QCOMPARE(value(QStringLiteral("SELECT unitname FROM BEIM_TRADEUNITBEN")), QStringLiteral("新公司"));
        child<QLineEdit>(w, "edtName")->clear();
        click(w, "btnOk");
        QCOMPARE(mb::script::last().text, QStringLiteral("请填写公司简称！"));
        delete w;
    }

    void sortNameDialog() {
        if (!live_) QSKIP("AppServer is not built");
        // Refreshes the sort cache of the same kind 2 that is passed to EditSortName.
        RefreshSortCache(2);
        // The unchanged name passes although the tree holds it; another category's name does not.
        QString name = QStringLiteral("客户");
        onModal([](QWidget* d) { click(d, "btnSave"); });
        QVERIFY(EditSortName(2, name));
        QCOMPARE(name, QStringLiteral("客户"));
        onModal([](QWidget* d) {
            d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("供应商"));
            click(d, "btnSave");
            click(d, "btnCancel");
        });
        // Saving another category's name is refused, so the dialog is cancelled and the call
        // returns false.
        QVERIFY(!EditSortName(2, name));
        QCOMPARE(mb::script::last().text, QStringLiteral("改类别名称已存在！"));
    }

    void cardShowsThePartner() {
        if (!live_) QSKIP("AppServer is not built");
        QString shown;
        onModal([&](QWidget* d) {
            shown = child<QLineEdit>(d, "edtUNITNAME")->text();
            click(d, "btnOk");
        });
        // value() gives KH001's IDX as text, which goes straight to OpenTradeUnitCard.
        OpenTradeUnitCard(value(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNIT WHERE UNITCODE = 'KH001'")));
        QCOMPARE(shown, QStringLiteral("上海恒达贸易有限公司"));
    }
};

// Creates the application and runs the private slots in declaration order.
QTEST_MAIN(PartnersGuiTest)
#include "tst_partners_gui.moc"
