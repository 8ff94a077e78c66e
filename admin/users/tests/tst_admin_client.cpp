// The user windows against a real AppServer, driven the way their buttons drive them: the administrator
// makes a group and a clerk in the user management, ticks his rights in the operator rights grid and a
// warehouse in the grants; the clerk, logged in for real on his own session, gets exactly those. Also:
// adding a user under the root group is refused, an existing user saved without a typed password keeps
// his password and his SYS flag, ticks of bits that do not apply are refused, and the grant delta's two
// passes leave the grants of items not shown alone.
#include "UserWindows.h"

#include "AdminRegister.h"
#include "Dispatcher.h"

#include "DBGrid.h"
#include "DataSetModel.h"
#include "LiveClientTest.h"
#include "MD5Text.h"
#include "MsgBox.h"
#include "Screenshots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using namespace belq;
using namespace belq::admin;
namespace mb = belq::msgbox::script;

using test::demoFixture;
using test::demoScalarText;

namespace {

// The clerk's own session: the company log-in, then his user log-in with the digest of his password.
bool clerkLogIn(test::Client& c, int user, const QString& password) {
    VariantList r = test::call(c.main, "QDataByStr",
                               {Variant(int32_t(0)), Variant("demo"), Variant(VariantList{Variant("demo")}), Variant("QSYSTGetPassByCode"), Variant(false)});
    if (!(r[4].toBool() && r[2] == Variant(true))) return false;
    r = test::call(c.main, "QDataByIntAndStr",
                   {Variant(int32_t(1)), Variant(int32_t(user)), Variant(MD5Text(password, false)), Variant(), Variant("QUSERCheckLogin"), Variant(false)});
    return r[5].toBool();
}
bool clerkHas(test::Client& c, int object, int bit) {
    const VariantList r =
        test::call(c.main, "QTwoDataByTwoInt",
                   {Variant(int32_t(object)), Variant(int32_t(bit)), Variant(), Variant("Quorvel_demo"), Variant("QSYSTPersonHasPur"), Variant(false)});
    return r[5].toBool();
}

void selectNode(QTreeWidget* tree, const QString& text) {
    const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY2(!items.isEmpty(), qPrintable(text));
    tree->setCurrentItem(items.first());
}

}  // namespace

class AdminClientTest : public test::LiveClientTest {
    Q_OBJECT
    int clerk_ = 0;

    void fixture() override {
        QVERIFY(demoFixture(QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM) values (701, 'A', '甲仓'), (702, 'B', '乙仓'), (703, 'C', '丙仓')")));
    }

private slots:
    // Every window of the administration menus opens through the main window's dispatcher.
    void windowsOpenByTheirKeys() {
        admin::Register();
        for (const char* key : {"TFrm_UserPower", "TFRM_OpraPurview", "TFRM_Jbxxsq", "TFRM_UserBillPrice", "TFM_USERGRPFRM", "TFRM_ModifyPass",
                                "TFRM_PARAMETERConfi", "TFRM_SYSDESC", "TFRM_DataBackUp", "TFRM_ReBackUp", "TFrm_CleanData", "TSQLExec"}) {
            std::unique_ptr<IFormInformation> form(mainwin::CreateFormByClass(QString::fromLatin1(key)));
            QVERIFY2(form, key);
        }
    }

    void groupAndClerkThroughTheUserWindow() {
        std::unique_ptr<IFormInformation> form(ShowUserPowerManage());
        auto* w = dynamic_cast<TFrm_UserPower*>(form.get());
        QVERIFY(w);
        // Under the root no user is added.
        mb::clearShown();
        w->AddUser();
        QCOMPARE(mb::last().text, QStringLiteral("请选择一个用户组"));
        // A group through the group dialog's name entry.
        GroupNamePrompt() = [](QString& name) {
            name = QStringLiteral("门店");
            return true;
        };
        w->AddGroup();
        selectNode(w->TvwUserGroup, QStringLiteral("门店"));
        const int group = w->SelectedGroupIdx();
        QVERIFY(group > 0);
        // The clerk: a new record starts with every "all" grant; the administrator unticks them.
        QString confirmed;
        TFRM_UserInformation::confirmPassword() = [&](const QString& expected) {
            confirmed = expected;
            return true;
        };
        TFrm_UserPower::userEditor() = [&](int user, int grp) {
            TFRM_UserInformation d;
            if (!d.LoadRecord(user, grp)) return false;
            if (user == -1) {
                for (const char* f : {"LOOKPRICE", "LOOKOTHERBILL", "LOOKGoods", "LOOKDanwei", "LOOKZhanghu", "LOOKCangku"})
                    if (!d.boxes.value(QString::fromLatin1(f))->isChecked()) return false;
                d.edtCode->setText(QStringLiteral("k01"));
                d.edtName->setText(QStringLiteral("店员甲"));
                d.edtPass->setText(QStringLiteral(" pw1 "));
                for (const char* f : {"LOOKCangku", "LOOKDanwei"}) d.boxes.value(QString::fromLatin1(f))->setChecked(false);
            } else {
                d.edtName->setText(QStringLiteral("店员甲二"));
            }
            return d.SaveClicked();
        };
        w->AddUser();
        QCOMPARE(confirmed, MD5Text(QStringLiteral("pw1"), false));
        clerk_ = demoScalarText(QStringLiteral("select IDX from STM_USR where USRCOD = 'k01'")).toInt();
        QVERIFY(clerk_ > 1);
        QCOMPARE(w->cltcdsUser.value(QStringLiteral("GrpName")).toString(), QStringLiteral("门店"));
        QCOMPARE(w->cltcdsUser.value(QStringLiteral("PWD")).toString(), QString());
        QCOMPARE(demoScalarText(QStringLiteral("select LOOKCangku * 10 + LOOKGoods from STM_USR where IDX = %1").arg(clerk_)), QStringLiteral("1"));
        // Saved again without a password typed: the password and a SYS flag set meanwhile stay.
        QVERIFY(demoFixture(QStringLiteral("update STM_USR set SYS = 1 where IDX = %1").arg(clerk_)));
        confirmed = QStringLiteral("not asked");
        w->ModifyUser();
        QCOMPARE(confirmed, QStringLiteral("not asked"));
        QCOMPARE(demoScalarText(QStringLiteral("select USRNAM || SYS from STM_USR where IDX = %1").arg(clerk_)), QStringLiteral("店员甲二1"));
        QVERIFY(demoFixture(QStringLiteral("update STM_USR set SYS = 0 where IDX = %1").arg(clerk_)));
        test::Client c(server_.port());
        QVERIFY(clerkLogIn(c, clerk_, QStringLiteral("pw1")));
    }

    void rightsTickedInTheGridAndHonoured() {
        QVERIFY(clerk_ > 1);
        std::unique_ptr<IFormInformation> form(ShowOpraPurview(clerk_));
        auto* w = dynamic_cast<TFRM_OpraPurview*>(form.get());
        QVERIFY(w);
        QCOMPARE(w->CurrentOperator(), clerk_);
        ClientDataSet& g = w->cdsPsnAllPur;
        g.setFiltered(false);
        QVERIFY(g.locate(QStringLiteral("MODULE"), Variant(QStringLiteral("销售开单"))));
        w->ToggleCell(1);
        w->ToggleCell(2);
        QVERIFY(g.locate(QStringLiteral("MODULE"), Variant(QStringLiteral("库存汇总"))));
        w->SetRow(true);  // only view, print, design and export apply to a report
        QCOMPARE(g.value(QStringLiteral("Add")).toString(), QString());
        QCOMPARE(g.value(QStringLiteral("Look")).toString(), QStringLiteral("√"));
        w->ToggleCell(2);
        QCOMPARE(g.value(QStringLiteral("Add")).toString(), QString());
        mb::clearShown();
        QVERIFY(w->SaveOperatorRights());
        QCOMPARE(mb::last().text, QStringLiteral("保存成功!"));
        test::Client c(server_.port());
        QVERIFY(clerkLogIn(c, clerk_, QStringLiteral("pw1")));
        const struct {
            int object, bit;
            bool granted;
        } checks[] = {{14, 1, true}, {14, 2, true}, {14, 4, false}, {176, 1, true}, {176, 8, true}, {176, 2, false}, {15, 1, false}};
        for (const auto& k : checks) QVERIFY2(clerkHas(c, k.object, k.bit) == k.granted, qPrintable(QStringLiteral("%1/%2").arg(k.object).arg(k.bit)));
        // Nothing changed: saving sends nothing and still answers saved.
        QVERIFY(w->SaveOperatorRights());
        // The super user's rights are not saved from here.
        w->cdsOprator.locate(QStringLiteral("IDX"), Variant(int32_t(1)));
        w->OperatorChosen();
        QVERIFY(!w->SaveOperatorRights());
    }

    // An operator's rights fill the grid in one go (one reset of its model, not a change per row and
    // field: with a hundred rights objects that took the window seconds to open), in the module's order
    // and filter.
    void rightsGridFilledAtOnce() {
        QVERIFY(clerk_ > 1);
        std::unique_ptr<IFormInformation> form(ShowOpraPurview(clerk_));
        auto* w = dynamic_cast<TFRM_OpraPurview*>(form.get());
        QVERIFY(w);
        int changes = 0;
        QObject::connect(w->rightsModel, &QAbstractItemModel::modelReset, w, [&] { ++changes; });
        QObject::connect(w->rightsModel, &QAbstractItemModel::rowsInserted, w, [&] { ++changes; });
        QObject::connect(w->rightsModel, &QAbstractItemModel::rowsRemoved, w, [&] { ++changes; });
        QObject::connect(w->rightsModel, &QAbstractItemModel::dataChanged, w, [&] { ++changes; });
        const int module = w->cdsType.value(QStringLiteral("idx")).toInt();
        w->LoadOperatorRights();
        QCOMPARE(changes, 1);
        ClientDataSet& g = w->cdsPsnAllPur;
        QVERIFY(g.recordCount() > 0);
        QString last;
        for (int r = 0; r < g.recordCount(); ++r) {
            QCOMPARE(g.valueAt(r, g.fieldIndex(QStringLiteral("typeidx"))).toInt(), module);
            const QString code = g.valueAt(r, g.fieldIndex(QStringLiteral("ObjectCode"))).toString();
            QVERIFY(last <= code);
            last = code;
        }
        QCOMPARE(g.changeCount(), 0);
    }

    // "设置该用户所有权限" and "取消所有权限" of a user and a module chosen in their grids: the rights grid
    // shows the user's rights as they now stand, in that module, without choosing the user again.
    void allRightsShownAtOnce() {
        QVERIFY(clerk_ > 1);
        std::unique_ptr<IFormInformation> form(ShowOpraPurview(0));
        auto* w = dynamic_cast<TFRM_OpraPurview*>(form.get());
        QVERIFY(w);
        w->show();
        QVERIFY(w->cdsOprator.locate(QStringLiteral("IDX"), Variant(int32_t(clerk_))));
        w->grdOprator->setCurrentIndex(w->grdOprator->model()->index(w->cdsOprator.recNo() - 1, 0));
        w->grdType->setCurrentIndex(w->grdType->model()->index(1, 0));
        test::shot(QStringLiteral("rights-before"));
        QVERIFY(w->rightsModel->rowCount() > 1);
        const int look = w->rightsModel->columnOfField(QStringLiteral("Look"));
        const auto shownTicks = [&] {
            QStringList out;
            for (int r = 0; r < w->rightsModel->rowCount(); ++r) out << w->rightsModel->index(r, look).data().toString();
            return out;
        };
        const int rows = w->rightsModel->rowCount();
        for (const bool on : {true, false}) {
            mb::clearShown();
            QPushButton* b = nullptr;
            for (QPushButton* p : w->findChildren<QPushButton*>())
                if (p->text() == (on ? QStringLiteral("设置该用户所有权限") : QStringLiteral("取消所有权限"))) b = p;
            QVERIFY(b);
            b->click();
            test::shot(on ? QStringLiteral("rights-all") : QStringLiteral("rights-none"));
            QCOMPARE(mb::last().text, on ? QStringLiteral("设置所有权限完成!") : QStringLiteral("取消所有权限完成!"));
            QCOMPARE(w->rightsModel->rowCount(), rows);
            // Each shown row ticked exactly where its object has the right.
            const QStringList ticks = shownTicks();
            const ClientDataSet& g = w->cdsPsnAllPur;
            for (int r = 0; r < rows; ++r)
                QCOMPARE(ticks.at(r), QString::fromUtf8(on && (g.valueAt(r, g.fieldIndex(QStringLiteral("LimitType"))).toInt() & 1) ? "√" : ""));
            QVERIFY(ticks.contains(QStringLiteral("√")) == on);
            QCOMPARE(w->CurrentOperator(), clerk_);
        }
    }

    // Another administrator granted a right of an object since the grid was loaded: a save that ticks
    // another right of the same object keeps his.
    void rightsSaveKeepsAColleaguesGrant() {
        std::unique_ptr<IFormInformation> form(ShowOpraPurview(clerk_));
        auto* w = dynamic_cast<TFRM_OpraPurview*>(form.get());
        QVERIFY(w);
        ClientDataSet& g = w->cdsPsnAllPur;
        g.setFiltered(false);
        QVERIFY(g.locate(QStringLiteral("MODULE"), Variant(QStringLiteral("销售开单"))));
        const int row = g.value(QStringLiteral("IDX")).toInt();
        const QString mask = QStringLiteral("select PURVIEWIDX from STM_OPRATORPURVIEW where IDX = %1").arg(row);
        const int loaded = int(test::scalar(mask));
        QVERIFY(!(loaded & 4) && (g.value(QStringLiteral("LimitType")).toInt() & 5) == 5);
        QVERIFY(test::ExecFixtureSQL(QStringLiteral("update STM_OPRATORPURVIEW set PURVIEWIDX = PURVIEWIDX | 4 where IDX = %1").arg(row)));
        w->ToggleCell(1);
        QVERIFY(w->SaveOperatorRights());
        QCOMPARE(int(test::scalar(mask)), (loaded ^ 1) | 4);
    }

    // The rights grid shows its module and ten tick columns only; its menu and the ten header boxes set
    // and clear a column, a row, never a right the object cannot have, which is drawn greyed.
    void rightsMenuAndHeaderBoxes() {
        QVERIFY(clerk_ > 1);
        std::unique_ptr<IFormInformation> form(ShowOpraPurview(clerk_));
        auto* w = dynamic_cast<TFRM_OpraPurview*>(form.get());
        QVERIFY(w);
        const auto fields = [](DBGrid* g) {
            QStringList out;
            for (const DBGridColumn& c : g->columns())
                if (c.visible) out << c.fieldName;
            return out;
        };
        QCOMPARE(fields(w->grdOprator), QStringList{QStringLiteral("USRNAM")});
        QCOMPARE(fields(w->grdType), QStringList{QStringLiteral("OBJECTTYPENAME")});
        QStringList ticks{QStringLiteral("MODULE")};
        for (const char* f : TFRM_OpraPurview::kTickFields) ticks << QString::fromLatin1(f);
        QCOMPARE(fields(w->MYC_DBGridEh2), ticks);
        QStringList menu;
        for (const char* n : {"N3", "N4", "N6", "N7", "N9", "N10"}) {
            auto* a = w->findChild<QAction*>(QString::fromLatin1(n));
            QVERIFY2(a, n);
            menu << a->text();
        }
        QCOMPARE(menu, (QStringList{"设置本列所有权限", "清除本列所有权限", "设置本行所有权限", "清除本行所有权限", "设置所有权限", "清除所有权限"}));

        ClientDataSet& g = w->cdsPsnAllPur;
        QVERIFY(g.recordCount() > 1);
        const int limitField = g.fieldIndex(QStringLiteral("LimitType"));
        // Each shown row's tick of a column as "√" or "" against whether the row can have it.
        const auto column = [&](int tag, bool expectTicked) {
            const int f = g.fieldIndex(QString::fromLatin1(TFRM_OpraPurview::kTickFields[tag - 1]));
            for (int r = 0; r < g.recordCount(); ++r) {
                const bool can = g.valueAt(r, limitField).toInt() & (1 << (tag - 1));
                QCOMPARE(g.valueAt(r, f).toString(), QString::fromUtf8(can && expectTicked ? "√" : ""));
            }
        };
        w->CheckBoxes[1]->click();  // 添加
        column(2, true);
        w->CheckBoxes[1]->click();
        column(2, false);
        const int audit = w->rightsModel->columnOfField(QStringLiteral("Audit"));
        w->MYC_DBGridEh2->setCurrentIndex(w->rightsModel->index(0, audit));
        QCOMPARE(w->SelectedTag(), 7);
        w->findChild<QAction*>(QStringLiteral("N3"))->trigger();
        column(7, true);
        w->findChild<QAction*>(QStringLiteral("N4"))->trigger();
        column(7, false);
        // A row whose object lacks a right (among every module's): the row setting leaves it empty;
        // its cell is greyed.
        g.setFiltered(false);
        int row = -1;
        for (int r = 0; r < g.recordCount() && row < 0; ++r)
            if ((g.valueAt(r, limitField).toInt() & 1023) != 1023) row = r;
        QVERIFY(row >= 0);
        g.setRecNo(row + 1);
        w->findChild<QAction*>(QStringLiteral("N6"))->trigger();
        const int limit = g.value(QStringLiteral("LimitType")).toInt();
        for (int tag = 1; tag <= 10; ++tag) {
            const QString f = QString::fromLatin1(TFRM_OpraPurview::kTickFields[tag - 1]);
            const bool can = limit & (1 << (tag - 1));
            QCOMPARE(g.value(f).toString(), QString::fromUtf8(can ? "√" : ""));
            QColor back, fore;
            w->MYC_DBGridEh2->cellColorFunction()(w->rightsModel->index(row, w->rightsModel->columnOfField(f)), f, back, fore);
            QCOMPARE(back.isValid(), !can);
        }
        w->findChild<QAction*>(QStringLiteral("N7"))->trigger();
        for (const char* f : TFRM_OpraPurview::kTickFields) QCOMPARE(g.value(QString::fromLatin1(f)).toString(), QString());
    }

    // The grant pages show their titled columns; the partner and goods pages have their category
    // trees, and a category shows only its items; no user is chosen before one is selected.
    void grantPagesAndCategories() {
        QVERIFY(clerk_ > 1);
        std::unique_ptr<IFormInformation> form(ShowJbxxsq());
        auto* w = dynamic_cast<TFRM_Jbxxsq*>(form.get());
        QVERIFY(w);
        w->show();
        w->tvUser->setFocus();
        QApplication::processEvents();
        QCOMPARE(w->FUserIdx, 0);
        mb::clearShown();
        selectNode(w->tvUser, QStringLiteral("店员甲二"));
        QCOMPARE(mb::count(), 0);
        const QStringList titles[4] = {{"选中", "单位名称", "单位编码", "联系人", "电话"},
                                       {"选中", "仓库编码", "仓库名称"},
                                       {"选中", "货品名称", "货品编码", "货品规格"},
                                       {"选中", "帐户编号", "帐户名称"}};
        for (int p = 0; p < 4; ++p) {
            w->JbxxPageCon->setCurrentIndex(p);
            QStringList got;
            for (const DBGridColumn& c : w->grids[p]->columns())
                if (c.visible) got << c.title;
            QCOMPARE(got, titles[p]);
            QVERIFY2(w->choice[p].recordCount() > 0, qPrintable(QString::number(p)));
            QCOMPARE(w->tvwCtg->topLevelItemCount(), p == 0 || p == 2 ? 1 : 0);
        }
        // The partner page: choosing a category shows the partners whose category code begins with it.
        w->JbxxPageCon->setCurrentIndex(0);
        QTreeWidgetItem* root = w->tvwCtg->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("类别"));
        QVERIFY(root->childCount() > 0);
        QTreeWidgetItem* node = root->child(0);
        const QString code = node->text(0).mid(1, node->text(0).indexOf(QLatin1Char(')')) - 1);
        const int all = w->choice[0].recordCount();
        w->tvwCtg->setCurrentItem(node);
        ClientDataSet& c = w->choice[0];
        QVERIFY(c.recordCount() > 0 && c.recordCount() < all);
        for (int r = 0; r < c.recordCount(); ++r) QVERIFY(c.valueAt(r, c.fieldIndex(QStringLiteral("SORTCODE"))).toString().startsWith(code));
        w->tvwCtg->setCurrentItem(root);
        QCOMPARE(c.recordCount(), all);
    }

    void warehouseGrantWithTheTwoPasses() {
        QVERIFY(clerk_ > 1);
        QVERIFY(demoFixture(QStringLiteral("insert into STM_USRSTM (IDX, UserIDX, STMIDX) values (9001, %1, 703)").arg(clerk_)));
        std::unique_ptr<IFormInformation> form(ShowJbxxsq());
        auto* w = dynamic_cast<TFRM_Jbxxsq*>(form.get());
        QVERIFY(w);
        mb::clearShown();
        w->JbxxPageCon->setCurrentIndex(1);  // before a user: nothing loads
        QCOMPARE(mb::last().text, QStringLiteral("请先选择用户!"));
        selectNode(w->tvUser, QStringLiteral("店员甲二"));
        QCOMPARE(w->FUserIdx, clerk_);
        ClientDataSet& choice = w->choice[1];
        QVERIFY(choice.locate(QStringLiteral("IDX"), Variant(int32_t(703))));
        QVERIFY(choice.value(QStringLiteral("SEL")).toBool());
        // Only A and B are shown: A ticked, B unticked; C (granted, not shown) keeps its grant.
        choice.setFilter(QStringLiteral("IDX < 703"));
        choice.setFiltered(true);
        w->SelectAll(false);
        QVERIFY(choice.locate(QStringLiteral("IDX"), Variant(int32_t(701))));
        choice.edit();
        choice.fieldByName(QStringLiteral("SEL")).setValue(Variant(true));
        choice.post();
        QVERIFY(w->SaveGrants());
        QCOMPARE(
            demoScalarText(QStringLiteral("select group_concat(STMIDX) from (select STMIDX from STM_USRSTM where UserIDX = %1 order by STMIDX)").arg(clerk_)),
            QStringLiteral("701,703"));
        // Saving again with nothing changed sends nothing.
        QVERIFY(w->SaveGrants());
        test::Client c(server_.port());
        QVERIFY(clerkLogIn(c, clerk_, QStringLiteral("pw1")));
        const VariantList r =
            test::call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(clerk_)), Variant(), Variant("QBSCEGetStorInfByUsr"), Variant(false)});
        QVERIFY(r[4].toBool());
        QStringList ids;
        for (const VariantList& row : r[2].packet()->rows) ids << row[size_t(r[2].packet()->fieldIndex(QStringLiteral("IDX")))].toString();
        QCOMPARE(ids, (QStringList{QStringLiteral("701"), QStringLiteral("703")}));
    }

    // The price window: the first double-click on a user without a price row makes the row (every
    // price hidden, as without one), stores it and says "保存成功！"; 保存 without a change says
    // nothing; a ticked price saved is announced.
    void priceRowMadeIsAnnounced() {
        QVERIFY(clerk_ > 1);
        QVERIFY(demoFixture(QStringLiteral("delete from STM_USRPRICE where USERIDX = %1").arg(clerk_)));
        std::unique_ptr<IFormInformation> form(ShowUserBillPrice());
        auto* w = dynamic_cast<TFRM_UserBillPrice*>(form.get());
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(w->cdsUser.locate(QStringLiteral("IDX"), Variant(int32_t(clerk_))));
        // The administrator double-clicks the clerk's name.
        const auto doubleClick = [](DBGrid* grid, const QModelIndex& cell) {
            const QPoint at = grid->visualRect(cell).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        };
        DBGrid* users = w->MYC_DBGridEh1;
        const QModelIndex name = w->userModel->index(w->cdsUser.recNo() - 1, w->userModel->columnOfField(QStringLiteral("USRNAM")));
        static_cast<QAbstractItemView*>(users)->scrollTo(name);
        mb::clearShown();
        doubleClick(users, name);
        QCOMPARE(mb::count(), 1);
        QCOMPARE(mb::last().text, QStringLiteral("保存成功！"));
        QCOMPARE(mb::last().caption, QStringLiteral("配置"));
        QCOMPARE(demoScalarText(QStringLiteral("select count(*) || '/' || SALEPRICE from STM_USRPRICE where USERIDX = %1").arg(clerk_)), QStringLiteral("1/0"));
        QCOMPARE(w->cdsPrice.recordCount(), 1);
        QCOMPARE(w->cdsPrice.value(QStringLiteral("USERIDX")).toInt(), clerk_);
        QCOMPARE(w->cdsPrice.changeCount(), 0);
        // A second double-click finds the row: nothing to store, nothing said.
        mb::clearShown();
        doubleClick(users, name);
        QCOMPARE(mb::count(), 0);
        w->SaveUserPrices();
        QCOMPARE(mb::count(), 0);
        w->cdsPrice.edit();
        w->cdsPrice.fieldByName(QStringLiteral("SALEPRICE")).setValue(Variant(true));
        w->cdsPrice.post();
        w->SaveUserPrices();
        QCOMPARE(mb::count(), 1);
        QCOMPARE(demoScalarText(QStringLiteral("select SALEPRICE + 0 from STM_USRPRICE where USERIDX = %1").arg(clerk_)), QStringLiteral("1"));
    }

    // A save that succeeded is a notice, with the information icon, under the window's caption: the
    // price window and the basic-information grants.
    void successIsANotice() {
        QVERIFY(clerk_ > 1);
        std::unique_ptr<IFormInformation> prices(ShowUserBillPrice());
        auto* p = dynamic_cast<TFRM_UserBillPrice*>(prices.get());
        QVERIFY(p);
        std::unique_ptr<IFormInformation> grants(ShowJbxxsq());
        auto* g = dynamic_cast<TFRM_Jbxxsq*>(grants.get());
        QVERIFY(g);
        const struct {
            const char* caption;
            const char* text;
            std::function<void()> save;
        } cases[] = {
            {"配置", "保存成功！",
             [&] {
                 QVERIFY(p->cdsUser.locate(QStringLiteral("IDX"), Variant(int32_t(clerk_))));
                 p->UserDoubleClicked();
                 p->cdsPrice.edit();
                 Field f = p->cdsPrice.fieldByName(QStringLiteral("DRAWPRICE"));
                 f.setValue(Variant(!f.asBoolean()));
                 p->cdsPrice.post();
                 p->SaveUserPrices();
             }},
            {"基本信息授权", "保存成功",
             [&] {
                 selectNode(g->tvUser, QStringLiteral("店员甲二"));
                 g->JbxxPageCon->setCurrentIndex(1);
                 g->SaveClicked();
             }},
        };
        for (const auto& c : cases) {
            mb::clearShown();
            c.save();
            QCOMPARE(mb::count(), 1);
            QCOMPARE(mb::last().text, QString::fromUtf8(c.text));
            QCOMPARE(mb::last().caption, QString::fromUtf8(c.caption));
            QCOMPARE(mb::last().icon, msgbox::Icon::Information);
        }
    }

    void menuFormsWaitForAGroup() {
        std::unique_ptr<IFormInformation> form(ShowUserGrpForm());
        auto* w = dynamic_cast<TFM_USERGRPFRM*>(form.get());
        QVERIFY(w);
        w->SelectAll(true);
        mb::clearShown();
        QVERIFY(!w->SaveGroupForms());
        QCOMPARE(demoScalarText(QStringLiteral("select count(*) from STM_USRGRPFORM")), QStringLiteral("0"));
        selectNode(w->tvUserGrp, QStringLiteral("门店"));
        QVERIFY(w->FGroupIdx > 0);
        w->SelectAll(true);
        QVERIFY(w->SaveGroupForms());
        QCOMPARE(demoScalarText(QStringLiteral("select count(*) from STM_USRGRPFORM")), demoScalarText(QStringLiteral("select count(*) from STM_MENUFORM")));
    }

    // The deputy: user management and the basic-information grants without being an administrator,
    // costs seen and nothing else of the "all" flags, granted one partner, the warehouse 甲仓, one goods
    // and one money account. Logged in as him, the client's windows do what he may.
    void aDeputysWindows() {
        const QString partner = demoScalarText(QStringLiteral("select min(IDX) from BEIM_TRADEUNIT"));
        const QString goods = demoScalarText(QStringLiteral("select min(IDX) from BEIM_GOODS"));
        const QString account = demoScalarText(QStringLiteral("select min(IDX) from BEIM_PAYMENTACCOUNT"));
        QVERIFY(
            demoFixture(QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL) values "
                                       "('d01', '副手', '', 0, 0, 1, 0), ('k09', '店员丙', '', 0, 0, 0, 0)")));
        const int deputy = demoScalarText(QStringLiteral("select IDX from STM_USR where USRCOD = 'd01'")).toInt();
        const int target = demoScalarText(QStringLiteral("select IDX from STM_USR where USRCOD = 'k09'")).toInt();
        QVERIFY(deputy > 1 && target > deputy);
        QVERIFY(demoFixture(QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (212, %1, 7), (215, %1, 7); "
                                           "insert into BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) values (%1, %2); "
                                           "insert into STM_USRSTM (UserIDX, STMIDX) values (%1, 701); "
                                           "insert into STM_USRGOODS (USERIDX, GOODSIDX) values (%1, %3); "
                                           "insert into STM_USRACCOUNT (USRIDX, ACCOUNTIDX) values (%1, %4)")
                                .arg(deputy)
                                .arg(partner, goods, account)));
        test::bindSession(*AppClient->Connection, 1, 1, deputy);
        AppClient->UserIdx = deputy;
        struct Restore {
            ~Restore() {
                test::bindSession(*AppClient->Connection, 1, 1, 1);
                AppClient->UserIdx = 1;
            }
        } restore;

        // 基本信息授权: on each page the item granted to him is given to the clerk, stored and shown
        // ticked when the page is read again.
        {
            std::unique_ptr<IFormInformation> form(ShowJbxxsq());
            auto* w = dynamic_cast<TFRM_Jbxxsq*>(form.get());
            QVERIFY(w);
            selectNode(w->tvUser, QStringLiteral("店员丙"));
            QCOMPARE(w->FUserIdx, target);
            const struct {
                const char* table;
                const char* user;
                const char* key;
                QString item;
            } pages[] = {{"BEIM_USERTRADEUNIT", "USERIDX", "TRADEUNITIDX", partner},
                         {"STM_USRSTM", "UserIDX", "STMIDX", QStringLiteral("701")},
                         {"STM_USRGOODS", "USERIDX", "GOODSIDX", goods},
                         {"STM_USRACCOUNT", "USRIDX", "ACCOUNTIDX", account}};
            for (int p = 0; p < 4; ++p) {
                mb::clearShown();
                w->JbxxPageCon->setCurrentIndex(p);
                QCOMPARE(mb::count(), 0);
                ClientDataSet& choice = w->choice[p];
                QVERIFY2(choice.locate(QStringLiteral("IDX"), Variant(pages[p].item.toInt())), pages[p].table);
                choice.edit();
                choice.fieldByName(QStringLiteral("SEL")).setValue(Variant(true));
                choice.post();
                QVERIFY2(w->SaveGrants(), pages[p].table);
                QCOMPARE(demoScalarText(QStringLiteral("select group_concat(%1) from %2 where %3 = %4")
                                            .arg(QLatin1String(pages[p].key), QLatin1String(pages[p].table), QLatin1String(pages[p].user))
                                            .arg(target)),
                         pages[p].item);
                QVERIFY(choice.locate(QStringLiteral("IDX"), Variant(pages[p].item.toInt())));
                QVERIFY2(choice.value(QStringLiteral("SEL")).toBool(), pages[p].table);
            }
        }

        // A new user's record starts with the flags he may give ticked (costs) and none he may not, so
        // that its save goes through.
        {
            TFRM_UserInformation::confirmPassword() = [](const QString&) { return true; };
            TFRM_UserInformation d;
            QVERIFY(d.LoadRecord(-1, demoScalarText(QStringLiteral("select max(IDX) from STM_USRGROUP")).toInt()));
            QStringList ticked;
            for (const char* f : {"CNL", "LOOKPRICE", "LOOKOTHERBILL", "LOOKGoods", "LOOKDanwei", "LOOKZhanghu", "LOOKCangku"})
                if (d.boxes.value(QString::fromLatin1(f))->isChecked()) ticked << QString::fromLatin1(f);
            QCOMPARE(ticked, QStringList{QStringLiteral("LOOKPRICE")});
            d.edtCode->setText(QStringLiteral("k10"));
            d.edtName->setText(QStringLiteral("店员丁"));
            mb::clearShown();
            QVERIFY2(d.SaveClicked(), qPrintable(mb::last().text));
            QCOMPARE(demoScalarText(QStringLiteral("select LOOKPRICE || LOOKOTHERBILL || LOOKDanwei || LOOKGoods || LOOKCangku || LOOKZhanghu from STM_USR "
                                                   "where USRCOD = 'k10'")),
                     QStringLiteral("100000"));
        }
    }
};

QTEST_MAIN(AdminClientTest)
#include "tst_admin_client.moc"
