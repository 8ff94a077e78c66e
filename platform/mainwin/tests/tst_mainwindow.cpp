// The main window: tabs kept in step with the open-window registry through the dispatcher, the
// start-up alert check, re-login, the 20-second call, the exit question and the short-cut bar.
//
// BELQ_MAINWIN_SCREENSHOT=<file.png> also saves a picture of the window after it has shown.
#include "AppClient.h"
#include "DataModule.h"
#include "Dispatcher.h"
#include "FakeForm.h"
#include "FakeServer.h"
#include "FrmSxjg.h"
#include "FrmXxx.h"
#include "Globals.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "RemoteConnection.h"
#include "Startup.h"
#include "TestAppClient.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace belq;
using namespace belq::mainwin;
namespace mb = belq::msgbox;

namespace {

// A small hosted window: leaves the registry (and its tab) when it closes, unless told to stay.
class FakeForm : public QWidget, public test::FakeForm {
public:
    // The caption becomes the window title, and the tests expect the tab text to equal it.
    FakeForm(QString name, QString caption) : test::FakeForm(std::move(name), std::move(caption)) {
        setWindowTitle(caption_);
        resize(300, 200);
    }
    // When set, Close answers success but keeps the window registered, so its tab stays;
    // reloginStopsAtAWindowThatStaysOpen relies on this.
    bool refuseClose = false;
    // Call counters checked by the tests: opening an already open key must raise maximized to 1
    // without making a new window.
    int maximized = 0, broughtToFront = 0;
    // Keys in the order their windows closed, shared by all instances; init empties it.
    static QStringList closed;

    HResult BringToFront() override {
        ++broughtToFront;
        return kSOk;
    }
    HResult Close() override {
        // A refusing window stays in the registry and keeps its tab.
        if (refuseClose) return kSOk;
        closed << name_;
        // Leaving the registry is what removes the tab, since tab i belongs to registry entry i.
        AppClient->UnregisterOpenForm(name_);
        // A hosted window deletes its sub-window frame, and a bare one deletes itself. Both
        // deletions are deferred, so checks on the frames must wait for the event loop (QTRY_ in
        // the tests).
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->deleteLater();
        else
            deleteLater();
        return kSOk;
    }
    HResult Show() override {
        show();
        // The hosting frame is shown as well, so a hosted window becomes visible in the work area.
        if (parentWidget()) parentWidget()->show();
        return kSOk;
    }
    HResult Maximize() override {
        ++maximized;
        // Only a hosted window has a frame to maximise; the counter rises either way.
        if (parentWidget()) parentWidget()->showMaximized();
        return kSOk;
    }
};
QStringList FakeForm::closed;

// Builds a fake query answer: every field is typed Integer and the rows are copied as given. The
// alert queries count its rows.
DataPacket packet(const QStringList& fields, const QVector<VariantList>& rows) {
    DataPacket p;
    for (const QString& f : fields) p.fields.push_back({f, FieldType::Integer, 0});
    for (const VariantList& r : rows) p.rows.push_back(r);
    return p;
}

}  // namespace

// Each test gets a fresh client, data module, form and openers from init. cleanup undoes them in
// reverse: form first, then openers, service hooks and the client.
class TestMainWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeServer> server_;
    TMainForm* form_ = nullptr;
    QMap<QString, FakeForm*> made_;  // last window made per key
    // How many times each key's opener ran; a reused window leaves it unchanged.
    QMap<QString, int> makes_;
    // Exit codes handed to the exitProcess hook, recorded instead of ending the test process.
    QList<int> exits_;
    // Tab texts in tab order, compared against the captions given to the fakes.
    QStringList tabTexts() const {
        QStringList t;
        for (int i = 0; i < form_->tbcFrmControl()->count(); ++i) t << form_->tbcFrmControl()->tabText(i);
        return t;
    }
    // Registers an opener that counts its runs and keeps the newest window per key. QVERIFY fails
    // the test if the registration is refused, as it is for a key already known in another letter
    // case.
    void registerFake(const QString& key, const QString& caption) {
        QVERIFY(RegisterFormOpener(key, [this, key, caption]() -> IFormInformation* {
            ++makes_[key];
            made_[key] = new FakeForm(key, caption);
            return made_[key];
        }));
    }

private slots:
    // One fake server serves the whole test case; each init only makes a new client on it.
    void initTestCase() { server_ = test::startFakeServer(); }

    void init() {
        test::newFakeServerClient(*server_, 1, QStringLiteral("demo"), 1);
        // The status texts the tests expect are built from these values: name, year and user.
        AppClient->AccountName = QStringLiteral("演示帐套");
        AppClient->AccountYear = 2024;
        AppClient->UserName = QStringLiteral("admin");
        AppClient->SysUser = true;
        // BillStyle 2 is the value the exit question writes back in exitAnsweredNoStoresNothing.
        AppClient->BillStyle = 2;
        QVERIFY(AppClient->ConnectAppServer());
        QVERIFY(ConnectQueryServer());
        BelquarDataModule = new TBelquarDataModule;
        exits_.clear();
        made_.clear();
        makes_.clear();
        FakeForm::closed.clear();
        mainFormServices() = MainFormServices{};
        // A failed rights load calls this hook, so its code lands in exits_ instead of ending the
        // test run.
        mainFormServices().exitProcess = [this](int code) { exits_ << code; };
        registerFake(QStringLiteral("TFRM_STOCK"), QStringLiteral("采购开单"));
        registerFake(QStringLiteral("TFRM_SaleOrder"), QStringLiteral("销售订单"));
        registerFake(QStringLiteral("TFM_SALEBILL"), QStringLiteral("销售开单"));
        // The form is made after the openers are registered, so its menus and pictures can reach
        // them.
        form_ = new TMainForm;
        form_->resize(1100, 720);
        // Dropping the calls made during set-up leaves server_->methods() with only what the test
        // itself causes.
        server_->clear();
    }

    void cleanup() {
        // The form is deleted before the openers are cleared and the hooks reset, so nothing it
        // still holds is left dangling.
        delete form_;
        form_ = nullptr;
        ClearFormOpeners();
        mainFormServices() = MainFormServices{};
        startupHooks() = StartupHooks{};
        test::releaseFakeServerClient();
    }

    // ---- Tabs and the dispatcher

    void openTwiceGivesOneMaximisedTab() {
        form_->action(QStringLiteral("act302"))->trigger();  // 采购管理 > 采购开单
        // The first open gives one tab, selected, whose window is hosted in the work area but not
        // maximised.
        QCOMPARE(tabTexts(), QStringList{QStringLiteral("采购开单")});
        QCOMPARE(form_->tbcFrmControl()->currentIndex(), 0);
        FakeForm* w = made_.value(QStringLiteral("TFRM_STOCK"));
        QVERIFY(w);
        QCOMPARE(form_->workArea()->subWindowList().size(), 1);
        QCOMPARE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->mdiArea(), form_->workArea());
        QCOMPARE(w->left, 0);  // at the work area's left edge, right of the picture column
        QCOMPARE(w->top, 0);
        QCOMPARE(w->maximized, 0);

        // Emitting the signal directly skips the mouse. The key is already open, so no second
        // window is made (makes stays 1) and the existing one is maximised once.
        form_->pageButtons(2)[1]->clicked();  // the "采购开单" picture of the page "采购"
        QCOMPARE(makes_[QStringLiteral("TFRM_STOCK")], 1);
        QCOMPARE(tabTexts().size(), 1);
        QCOMPARE(w->maximized, 1);
        QCOMPARE(form_->tbcFrmControl()->currentIndex(), 0);
    }

    // A maximised hosted window: its buttons go into the menu bar's corner and the remote-assistant
    // button stays visible beside them; the frame carries the application's icon.
    void maximisedWindowLeavesRemoteButtonVisible() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_));
        QToolButton* remote = form_->SpeedButton1();
        form_->action(QStringLiteral("act302"))->trigger();
        FakeForm* w = made_.value(QStringLiteral("TFRM_STOCK"));
        QVERIFY(w);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(sub);
        QVERIFY(!sub->windowIcon().isNull());
        w->Maximize();
        QWidget* corner = nullptr;
        // The corner widget appears only after the event loop has handled the maximise, so the
        // check polls.
        QTRY_VERIFY((corner = form_->menuBar()->cornerWidget(Qt::TopRightCorner)) && corner->isVisible());
        // The remote button is pushed left until it no longer overlaps the maximised window's
        // buttons.
        QTRY_VERIFY(!remote->geometry().intersects(corner->geometry()));
        QVERIFY(remote->isVisible());
        QVERIFY(remote->geometry().left() >= 0);
        QCOMPARE(remote->text(), QStringLiteral("QOX远程助手"));
        // Restored: the button goes back to the right end.
        sub->showNormal();
        // geometry().right() is inclusive, so right()+1 is the button's right edge: 6 pixels short
        // of the menu bar's width.
        QTRY_COMPARE(remote->geometry().right() + 1, form_->menuBar()->width() - 6);
    }

    // Windows maximised in the work area (a tab clicked): a window then opened from the menu is
    // maximised too and stands over the others, so no frame or status text of theirs shows under it.
    // Restoring it brings it back to its own size.
    void windowOpenedWhileMaximisedIsMaximised() {
        // Real hosted forms of 650×468 are registered for the same two keys, so maximising and
        // restoring go through real sub-windows rather than the fakes.
        for (const auto& [key, caption] :
             {std::pair{QStringLiteral("TFRM_STOCK"), QStringLiteral("采购开单")}, std::pair{QStringLiteral("TFRM_SaleOrder"), QStringLiteral("销售订单")}})
            QVERIFY(RegisterFormOpener(key, [caption]() -> IFormInformation* {
                THostedForm* f = caption == QStringLiteral("采购开单") ? static_cast<THostedForm*>(new TFRM_XXX) : new TFRM_Sxjg;
                f->setWindowTitle(caption);
                f->resize(650, 468);
                // A window that opens with the focus in one of its controls (a search box).
                auto* search = new QLineEdit(f);
                // The focus is set inside the window before it is hosted. The test then requires
                // it to be the active, topmost sub-window all the same.
                search->setFocus();
                return f;
            }));
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_));
        form_->action(QStringLiteral("act302"))->trigger();  // 采购开单
        QMdiArea* area = form_->workArea();
        QCOMPARE(area->subWindowList().size(), 1);
        QMdiSubWindow* first = area->subWindowList().first();
        QVERIFY(!first->isMaximized());
        // A mouse click on the first tab is what maximises the windows in the work area.
        QTest::mouseClick(form_->tbcFrmControl(), Qt::LeftButton, {}, form_->tbcFrmControl()->tabRect(0).center());
        QTRY_VERIFY(first->isMaximized());

        form_->action(QStringLiteral("act501"))->trigger();  // 销售订单
        QCOMPARE(area->subWindowList().size(), 2);
        QMdiSubWindow* second = area->subWindowList().last();
        QVERIFY(second != first);
        QCOMPARE(form_->tbcFrmControl()->currentIndex(), 1);
        QTRY_VERIFY(second->isMaximized());
        // Maximised, the new sub-window fills the work area's viewport exactly.
        QCOMPARE(second->geometry(), area->viewport()->rect());
        // The last entry in stacking order is the topmost window.
        QCOMPARE(area->subWindowList(QMdiArea::StackingOrder).last(), second);
        QCOMPARE(area->activeSubWindow(), second);
        // What shows of the area is the new window: the one under it is covered whole.
        QVERIFY(second->geometry().contains(first->geometry()) || !first->isVisible());

        second->showNormal();
        QTRY_VERIFY(!second->isMaximized());
        // Restoring gives back the widget's own 650×468, not the maximised size.
        QCOMPARE(second->widget()->size(), QSize(650, 468));
    }

    // The picture page gives way to the hosted windows: hidden while one is shown, back when the
    // last one is minimised or closed.
    void picturePageOnlyWithoutWindows() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_));
        // With no window open, the picture page is shown.
        QVERIFY(form_->MainPage()->isVisible());
        form_->OpenFormByClass(QStringLiteral("TFRM_STOCK"));
        form_->OpenFormByClass(QStringLiteral("TFRM_SaleOrder"));
        auto* stock = qobject_cast<QMdiSubWindow*>(made_[QStringLiteral("TFRM_STOCK")]->parentWidget());
        auto* order = qobject_cast<QMdiSubWindow*>(made_[QStringLiteral("TFRM_SaleOrder")]->parentWidget());
        QVERIFY(stock && order);
        QVERIFY(stock->isVisible() && order->isVisible());
        QVERIFY(!form_->MainPage()->isVisible());
        stock->showMinimized();
        QVERIFY(!form_->MainPage()->isVisible());  // the order still covers it
        order->showMinimized();
        QVERIFY(form_->MainPage()->isVisible());
        order->showNormal();
        QVERIFY(!form_->MainPage()->isVisible());
        made_[QStringLiteral("TFRM_SaleOrder")]->Close();
        // The frame is deleted later, so the page returns only after the event loop runs.
        QTRY_VERIFY(form_->MainPage()->isVisible());
    }

    void closingTabs() {
        form_->OpenFormByClass(QStringLiteral("TFRM_STOCK"));
        form_->OpenFormByClass(QStringLiteral("TFRM_SaleOrder"));
        form_->OpenFormByClass(QStringLiteral("TFM_SALEBILL"));
        QCOMPARE(tabTexts(), (QStringList{QStringLiteral("采购开单"), QStringLiteral("销售订单"), QStringLiteral("销售开单")}));
        // The newest tab is selected: index 2 of 3.
        QCOMPARE(form_->tbcFrmControl()->currentIndex(), 2);

        // The last: the tab that is now last is selected.
        made_[QStringLiteral("TFM_SALEBILL")]->Close();
        QCOMPARE(tabTexts(), (QStringList{QStringLiteral("采购开单"), QStringLiteral("销售订单")}));
        QCOMPARE(form_->tbcFrmControl()->currentIndex(), 1);

        // A middle one: the tab that took its index is selected (through the tab pop-up "关闭").
        form_->OpenFormByClass(QStringLiteral("TFM_SALEBILL"));
        QCOMPARE(makes_[QStringLiteral("TFM_SALEBILL")], 2);  // closed and opened again: a new window
        form_->tbcFrmControl()->setCurrentIndex(1);
        // N6 is the tab pop-up's close entry. It acts on the selected tab (index 1), which here is
        // the sales order.
        form_->PopTabs()->findChild<QAction*>(QStringLiteral("N6"))->trigger();
        QCOMPARE(FakeForm::closed.last(), QStringLiteral("TFRM_SaleOrder"));
        QCOMPARE(tabTexts(), (QStringList{QStringLiteral("采购开单"), QStringLiteral("销售开单")}));
        QCOMPARE(form_->tbcFrmControl()->currentIndex(), 1);
        IFormInformation* selected = nullptr;
        // Registry entry 1 must be the window shown by tab 1, keeping tabs and registry in step.
        AppClient->GetOpenForm(1, selected);
        QCOMPARE(selected, static_cast<IFormInformation*>(made_[QStringLiteral("TFM_SALEBILL")]));

        // Down to the only one, then none.
        made_[QStringLiteral("TFRM_STOCK")]->Close();
        QCOMPARE(tabTexts(), QStringList{QStringLiteral("销售开单")});
        QCOMPARE(form_->tbcFrmControl()->currentIndex(), 0);
        made_[QStringLiteral("TFM_SALEBILL")]->Close();
        QCOMPARE(form_->tbcFrmControl()->count(), 0);
        QCOMPARE(AppClient->OpenFormKeys.count(), 0);
        // The count of sub-windows falls only after the deferred deletes, so it is polled.
        QTRY_COMPARE(form_->workArea()->subWindowList().size(), 0);
    }

    void keysCompareExactly() {
        // Opener keys must match exactly: a different letter case, a trailing blank, an unknown
        // key and a key with no opener all open nothing.
        form_->OpenFormByClass(QStringLiteral("tfrm_stock"));    // letter case differs
        form_->OpenFormByClass(QStringLiteral("TFRM_STOCK "));   // a trailing blank
        form_->OpenFormByClass(QStringLiteral("TFRM_Nothing"));  // not in the list
        form_->OpenFormByClass(QStringLiteral("TFRM_ReStock"));  // in the list, window not built yet
        form_->action(QStringLiteral("act903"))->trigger();      // "打印维护": disabled, nothing
        QVERIFY(!form_->action(QStringLiteral("act903"))->isEnabled());
        QCOMPARE(form_->tbcFrmControl()->count(), 0);
        QCOMPARE(makes_.value(QStringLiteral("TFRM_STOCK")), 0);
        // A key that differs only in case from a registered one is refused.
        QVERIFY(!RegisterFormOpener(QStringLiteral("tfrm_stock"), [] { return nullptr; }));

        // Once the window of the table key is open, the registry (which ignores case) finds it.
        form_->OpenFormByClass(QStringLiteral("TFRM_STOCK"));
        // The window is open now and the registry lookup ignores case, so the lowercase key
        // maximises it instead of making another: makes 1, maximized 1.
        form_->OpenFormByClass(QStringLiteral("tfrm_stock"));
        QCOMPARE(makes_.value(QStringLiteral("TFRM_STOCK")), 1);
        QCOMPARE(made_[QStringLiteral("TFRM_STOCK")]->maximized, 1);

        // An opener that refuses adds nothing.
        QVERIFY(RegisterFormOpener(QStringLiteral("TFRM_ReStock"), [] { return nullptr; }));
        form_->OpenFormByClass(QStringLiteral("TFRM_ReStock"));
        QCOMPARE(form_->tbcFrmControl()->count(), 1);
    }

    // "打印维护" is offered on neither road: its menu entry is disabled, and its picture on the page
    // "系统" is disabled as well, drawn greyed and without the hand; a click on it opens nothing. The
    // other pictures of the page are offered.
    void printSetupPictureLooksDisabled() {
        // Column picture index 6 selects page 7: the page number is the index plus one.
        QTest::mouseClick(form_->columnPictures()[6], Qt::LeftButton);  // img8: page "系统"
        QCOMPARE(form_->SelectedPage(), 7);
        PictureButton* print = nullptr;
        for (PictureButton* b : form_->pageButtons(7)) {
            if (b->caption() == QStringLiteral("打印维护"))
                print = b;
            else
                QVERIFY2(b->isEnabled(), qPrintable(b->caption()));
        }
        QVERIFY(print);
        QVERIFY(!print->isEnabled());
        QVERIFY(!form_->action(QStringLiteral("act903"))->isEnabled());
        // The arrow cursor shows the disabled picture lost its hand cursor.
        QCOMPARE(print->cursor().shape(), Qt::ArrowCursor);
        // Drawn otherwise than an offered picture.
        const QImage shown = print->grab().toImage();
        // Enabling the picture only for the grab gives a reference image; it is disabled again
        // before the click.
        print->setEnabled(true);
        const QImage offered = print->grab().toImage();
        print->setEnabled(false);
        QVERIFY(shown != offered);
        // Clearing the shown boxes makes the count below reflect only the click.
        mb::script::clearShown();
        QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(form_->tbcFrmControl()->count(), 0);
        QCOMPARE(mb::script::count(), 0);
    }

    void reportsByNumber() {
        QList<int> asked;
        // Report windows come from this hook, which records each number asked for; the fake's key
        // differs from the registry key, which is the number as text.
        mainFormServices().createReportForm = [&](int n) -> IFormInformation* {
            asked << n;
            return new FakeForm(QStringLiteral("TQueryForm_%1").arg(n), QStringLiteral("查询"));
        };
        QTest::mouseClick(form_->shortcutLabels()[4], Qt::LeftButton);  // "采购明细": report 30
        // Report 30 is already registered under key "30", so this open asks the hook for nothing,
        // and asked ends as {30, 42}.
        form_->OpenFormByNumber(30);
        form_->action(QStringLiteral("act721"))->trigger();  // 销售开单明细: report 42
        QCOMPARE(asked, (QList<int>{30, 42}));
        QCOMPARE(form_->tbcFrmControl()->count(), 2);
        QCOMPARE(AppClient->OpenFormKeys.strings(), (QStringList{QStringLiteral("30"), QStringLiteral("42")}));
    }

    // ---- Showing

    void showWritesStatusAndLoadsRights() {
        QStringList reminders;
        mainFormServices().showDateReminder = [&](const QString& t) { reminders << t; };
        // FormShow must clear the start-up flag and set TableFlag to -1, whatever value it held
        // before (14 here).
        StartingUp = true;
        AppClient->TableFlag = 14;
        form_->FormShow();
        // The date reminder is handed today's date formatted yyyy-MM-dd.
        QCOMPARE(reminders, QStringList{QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))});
        QVERIFY(!StartingUp);
        QCOMPARE(AppClient->TableFlag, -1);
        // Account text traced from init: the label, then 演示帐套, then <2024>.
        QCOMPARE(form_->MQSTATU()->text(), QStringLiteral("当前使用账套： 演示帐套<2024>"));
        QCOMPARE(form_->fsOperationAction()->text(), QStringLiteral("当前制单人：admin"));
        // Page 2 is stacked page 1 and column picture 1, each index being the page minus one.
        QCOMPARE(form_->SelectedPage(), 2);
        QCOMPARE(form_->MainPage()->currentIndex(), 1);
        QVERIFY(form_->columnPictures()[1]->isHot());
        QVERIFY(form_->tmr2()->isActive());
        QVERIFY(exits_.isEmpty());

        // Selecting page 6 makes picture 5 hot and the previous hot picture cold; only one is hot
        // at a time.
        form_->columnPictures()[5]->clicked();  // img7: page "资金"
        QCOMPARE(form_->SelectedPage(), 6);
        QVERIFY(!form_->columnPictures()[1]->isHot());
        QVERIFY(form_->columnPictures()[5]->isHot());
    }

    void rightsThatCannotBeLoadedEndTheProcess() {
        AppClient->UserIdx = 5;
        // The handler answers every call as refused, so the rights cannot load and FormShow calls
        // exitProcess with 0.
        server_->setHandler([](const QString&, const QString&, VariantList& a, QString&) {
            a[3] = QStringLiteral("refused");
            a[5] = false;
        });
        form_->FormShow();
        QCOMPARE(exits_, QList<int>{0});
    }

    void shortcutBarLayout() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_));
        const int w = form_->RzPanel3()->width();
        const auto& labels = form_->shortcutLabels();
        // Eight labels, 90 pixels wide, 94 apart (4-pixel gaps), laid out from the right: label i
        // sits at w−90−i·94, so label 7 is at w−748.
        QCOMPARE(labels.size(), 8);
        QCOMPARE(labels[0]->text(), QStringLiteral("往来单位信息"));
        QCOMPARE(labels[7]->text(), QStringLiteral("流水账"));
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(labels[i]->width(), 90);
            QCOMPARE(labels[i]->x(), w - 90 - i * 94);
        }
        form_->resize(1300, 760);
        // After a resize the labels follow the bar's new right edge; the layout happens on the
        // resize event, hence the polling.
        QTRY_COMPARE(labels[0]->x(), form_->RzPanel3()->width() - 90);
    }

    // ---- Start-up alert check

    void alertCheck_data() {
        // For each row: the switch value, the row counts the five table queries answer, and
        // whether the list must show.
        QTest::addColumn<int>("switchValue");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("shown");
        QTest::newRow("switch off") << 0 << QList<int>{2, 1, 3, 1, 4} << false;
        QTest::newRow("switch 2") << 2 << QList<int>{2, 1, 3, 1, 4} << false;
        QTest::newRow("all counts 0") << 1 << QList<int>{0, 0, 0, 0, 0} << false;
        QTest::newRow("past-due rows") << 1 << QList<int>{2, 1, 3, 0, 4} << true;
    }
    void alertCheck() {
        QFETCH(int, switchValue);
        QFETCH(QList<int>, rows);
        QFETCH(bool, shown);
        QStringList sql;
        const QMap<QString, QVariant> days{
            {QStringLiteral("开机提醒"), switchValue}, {QStringLiteral("采购订单"), 7}, {QStringLiteral("应收款"), 30}};  // 销售订单 and 应付款 have no row
        // Only QuerySQL calls are answered. A day-count query gets a row only for an item named in
        // quotes in its text, so 销售订单 and 应付款 get an empty answer.
        server_->setHandler([&](const QString&, const QString& method, VariantList& a, QString&) {
            if (method != QLatin1String("QuerySQL")) return;
            const QString text = a[1].toString();
            sql << text;
            a[3] = true;
            if (text.contains(QLatin1String("BEIM_ALARMCOMPUTE"))) {
                QVector<VariantList> r;
                for (auto it = days.begin(); it != days.end(); ++it)
                    if (text.contains(QLatin1Char('\'') + it.key() + QLatin1Char('\''))) r.push_back({it.value().toInt()});
                a[2] = Variant(packet({QStringLiteral("daycount")}, r));
                return;
            }
            // Each count query is told apart by the first of these table names its text contains;
            // its answer is rows[i] rows, which become count i.
            const char* tables[] = {"deim_stockordermtb", "deim_saleordermtb", "deim_salebillmtb", "deim_stockmtb", "BEIM_STOINFOR"};
            for (int i = 0; i < 5; ++i)
                if (text.contains(QLatin1String(tables[i]))) {
                    a[2] = Variant(packet({QStringLiteral("IDX")}, QVector<VariantList>(rows[i], VariantList{1})));
                    return;
                }
        });
        // Preset to -1, so a list that never shows leaves it visibly untouched.
        std::array<int, 5> got{-1, -1, -1, -1, -1};
        int lists = 0;
        mainFormServices().showAlertList = [&](const std::array<int, 5>& c) {
            got = c;
            ++lists;
        };
        QCOMPARE(form_->RunAlertCheck(), shown);
        QCOMPARE(lists, shown ? 1 : 0);
        if (switchValue != 1) {
            // Any switch value but 1 stops after reading the switch alone.
            QCOMPARE(sql.size(), 1);  // only the switch was read
            return;
        }
        // 10 queries: 1 for the switch, 2 for each of four items (day count, then rows), and 1 for
        // the stock.
        QCOMPARE(sql.size(), 10);  // the switch, then day count and rows of four items, then the stock
        if (shown) {
            QVERIFY(got == (std::array<int, 5>{2, 1, 3, 0, 4}));
            // Dates already passed count too: "at most N days away", N read per item or kept.
            QVERIFY(sql[2].contains(QLatin1String("datediff(day,getdate(),a.arricetime)<=7")));
            // Query 4 holds the sales rows. With no day-count row for 销售订单, the 7 read for 采购订单
            // stays in use.
            QVERIFY(sql[4].contains(QLatin1String("datediff(day,getdate(),a.jiaohuodate)<=7")));  // kept
            QVERIFY(sql[6].contains(QLatin1String("datediff(day,getdate(),a.prompt)<=30")));
            QVERIFY(sql[6].contains(QLatin1String("union all")));
            // The payables query joins with union, which drops duplicate rows, whereas the
            // receivables in query 6 use union all.
            QVERIFY(sql[8].contains(QLatin1String(" union select")));  // payables: duplicates removed
            QVERIFY(!sql[8].contains(QLatin1String("union all")));
            QVERIFY(sql[9].contains(QLatin1String(" union select")));
            QVERIFY(!sql[9].contains(QLatin1String("STM_USRSTM")));  // a system user sees every warehouse
        }
    }

    void alertStockLimitedToGrantedWarehouses() {
        QString stockSql;
        // Every query is answered with a row of 1 for the switch and empty row sets for the
        // counts, so all counts are 0 and no list shows.
        server_->setHandler([&](const QString&, const QString& method, VariantList& a, QString&) {
            const QString text = a[1].toString();
            a[3] = true;
            if (text.contains(QLatin1String("BEIM_ALARMCOMPUTE")))
                a[2] = Variant(packet({QStringLiteral("daycount")}, {{1}}));
            else
                a[2] = Variant(packet({QStringLiteral("IDX")}, {}));
            if (text.contains(QLatin1String("BEIM_STOINFOR"))) stockSql = text;
        });
        AppClient->SysUser = false;
        AppClient->UserIdx = 6;
        QVERIFY(!form_->RunAlertCheck());
        // For a user who is not a system user, the stock query limits the warehouses to that
        // user's grants (UserIdx 6 written in). The filter appears twice in it.
        QCOMPARE(stockSql.count(QLatin1String("a.STMIDX in (select STMIDX from STM_USRSTM where UserIDX=6)")), 2);
    }

    // ---- Re-login

    void relogin_data() {
        // For each row: windows open before, whether the chooser is confirmed, and whether the
        // user log-in is confirmed.
        QTest::addColumn<int>("openWindows");
        QTest::addColumn<bool>("chooserOk");
        QTest::addColumn<bool>("loginOk");
        QTest::newRow("no window") << 0 << true << true;
        QTest::newRow("two windows") << 2 << true << true;
        QTest::newRow("cancelled in the chooser") << 1 << false << true;
        QTest::newRow("cancelled in the user log-in") << 1 << true << false;
    }
    void relogin() {
        QFETCH(int, openWindows);
        QFETCH(bool, chooserOk);
        QFETCH(bool, loginOk);
        // FormShow first, so the status texts exist to compare before and after.
        form_->FormShow();
        if (openWindows > 0) form_->OpenFormByClass(QStringLiteral("TFRM_STOCK"));
        if (openWindows > 1) form_->OpenFormByClass(QStringLiteral("TFRM_SaleOrder"));
        const QString statusBefore = form_->MQSTATU()->text();
        QStringList steps;
        startupHooks().chooseAccountSet = [&] {
            // Records how many windows are still registered when the chooser runs, which must be 0
            // because every window closes first. It then sets a new account set that a cancel must
            // undo.
            steps << QStringLiteral("chooser with %1 windows").arg(AppClient->OpenFormNames.count());
            AppClient->AccountIdx = 2;
            AppClient->AccountName = QStringLiteral("新帐套");
            AppClient->AccountYear = 2025;
            AppClient->DatabaseName = QStringLiteral("acct2");
            return chooserOk;
        };
        startupHooks().showUserLogin = [&] {
            steps << QStringLiteral("login");
            AppClient->UserIdx = 7;
            AppClient->UserName = QStringLiteral("张三");
            return loginOk;
        };
        server_->setHandler([](const QString&, const QString& method, VariantList& a, QString&) {
            if (method != QLatin1String("GetLimitPrice")) return;
            // The rights load for the new user succeeds with one rights row and one price row.
            a[3] = Variant(packet({QStringLiteral("OBJECTIDX"), QStringLiteral("PURVIEWIDX")}, {{2, 3}}));
            a[4] = Variant(packet({QStringLiteral("STOCKPRICE")}, {{1}}));
            a[5] = true;
        });
        // Dropping the calls from FormShow and the opens leaves only what Relogin itself calls.
        server_->clear();

        const bool done = chooserOk && loginOk;
        QCOMPARE(form_->Relogin(), done);
        // Every window closed before the chooser ran, first tab first.
        QCOMPARE(steps.value(0), QStringLiteral("chooser with 0 windows"));
        // Windows close in tab order; mid takes the first openWindows keys of the two.
        QCOMPARE(FakeForm::closed, QStringList({QStringLiteral("TFRM_STOCK"), QStringLiteral("TFRM_SaleOrder")}).mid(0, openWindows));
        QCOMPARE(form_->tbcFrmControl()->count(), 0);
        if (done) {
            QCOMPARE(form_->MQSTATU()->text(), QStringLiteral("当前使用账套： 新帐套2025"));
            QCOMPARE(form_->fsOperationAction()->text(), QStringLiteral("当前制单人：张三"));
            // First whether the server still knows the session (the heartbeat's call), then the rights.
            QCOMPARE(server_->methods(), (QStringList{QStringLiteral("QTwoDataByIntAndDate"), QStringLiteral("GetLimitPrice")}));
            // The rights are loaded for the user the log-in hook set (7).
            QCOMPARE(server_->calls()[1].args[2].toInt(), 7);
        } else {
            // Cancelling in the chooser stops after one step; cancelling in the log-in stops after
            // two.
            QCOMPARE(steps.size(), chooserOk ? 2 : 1);
            QCOMPARE(form_->MQSTATU()->text(), statusBefore);
            // Every value the hooks changed is back to what init set.
            QCOMPARE(AppClient->AccountIdx, 1);
            QCOMPARE(AppClient->AccountName, QStringLiteral("演示帐套"));
            QCOMPARE(AppClient->DatabaseName, QStringLiteral("demo"));
            QCOMPARE(AppClient->UserIdx, 1);
            // Only the session check ran; no rights were loaded.
            QCOMPARE(server_->methods(), QStringList{QStringLiteral("QTwoDataByIntAndDate")});
        }
        QVERIFY(exits_.isEmpty());
    }

    void reloginStopsAtAWindowThatStaysOpen() {
        form_->OpenFormByClass(QStringLiteral("TFRM_STOCK"));
        form_->OpenFormByClass(QStringLiteral("TFRM_SaleOrder"));
        made_[QStringLiteral("TFRM_SaleOrder")]->refuseClose = true;
        int dialogs = 0;
        startupHooks().chooseAccountSet = [&] { return ++dialogs, true; };
        startupHooks().showUserLogin = [&] { return ++dialogs, true; };
        // The first window closes, the second refuses, and Relogin stops before either dialog; the
        // refused window keeps its tab.
        QVERIFY(!form_->Relogin());
        QCOMPARE(dialogs, 0);
        QCOMPARE(tabTexts(), QStringList{QStringLiteral("销售订单")});
        QCOMPARE(AppClient->AccountIdx, 1);
    }

    void reloginBrokenInTheUserLogInKeepsTheOldLogIn() {
        startupHooks().chooseAccountSet = [] {
            AppClient->AccountIdx = 2;
            AppClient->DatabaseName = QStringLiteral("acct2");
            return true;
        };
        startupHooks().showUserLogin = []() -> bool {
            AppClient->UserIdx = 7;
            throw TransportError("connection lost");
        };
        form_->action(QStringLiteral("act203"))->trigger();  // 系统管理 > 重新登陆
        // The exception from the log-in hook is shown in one message box. The account values the
        // chooser changed are rolled back, and the process goes on.
        QCOMPARE(mb::script::count(), 1);                    // the failure is shown once
        QCOMPARE(AppClient->AccountIdx, 1);
        QCOMPARE(AppClient->DatabaseName, QStringLiteral("demo"));
        QCOMPARE(AppClient->UserIdx, 1);
        QVERIFY(exits_.isEmpty());
    }

    void reloginWhoseRightsFailEndsTheProcess() {
        startupHooks().chooseAccountSet = [] { return true; };
        startupHooks().showUserLogin = [] {
            AppClient->UserIdx = 3;
            return true;
        };
        server_->setHandler([](const QString&, const QString&, VariantList& a, QString&) {
            a[3] = QStringLiteral("refused");
            a[5] = false;
        });
        // Both dialogs succeed but the rights are refused, so Relogin answers false and
        // exitProcess gets 0.
        QVERIFY(!form_->Relogin());
        QCOMPARE(exits_, QList<int>{0});
    }

    // ---- The 20-second call

    void lostConnectionOffersReconnectOnce() {
        int offers = 0;
        bool back = false;
        mainFormServices().showReconnect = [&] { return ++offers, back; };
        server_->setHandler([](const QString&, const QString& method, VariantList& a, QString&) {
            if (method == QLatin1String("QTwoDataByIntAndDate")) a[7] = true;
        });
        // With the connection dropped, three ticks offer the reconnect window once and show no
        // message box.
        AppClient->Connection.reset();  // every call now fails in transport
        form_->UserTimerTick();
        form_->UserTimerTick();
        form_->UserTimerTick();
        QCOMPARE(offers, 1);
        QCOMPARE(mb::script::count(), 0);
        // Back after a good call: a later loss is offered again.
        QVERIFY(AppClient->ConnectAppServer());
        AppClient->LastFailureText.clear();
        form_->UserTimerTick();
        QCOMPARE(AppClient->LastFailureText, QString());
        AppClient->Connection.reset();
        back = true;
        // The connection is still gone: the first of these ticks offers again (2), and since the
        // window answered "back", the next failing tick offers once more, giving 1 + 2 = 3.
        form_->UserTimerTick();
        form_->UserTimerTick();
        QCOMPARE(offers, 3);  // the window brought the connection back, so the next loss is offered too
        QVERIFY(form_->tmrUser()->isActive());
        // The timer keeps running at 20 seconds through the losses.
        QCOMPARE(form_->tmrUser()->interval(), 20000);
    }

    // ---- Exit question

    void exitAnsweredNoStoresNothing() {
        form_->show();
        // Answering No keeps the window open and makes no server call.
        mb::script::queue(mb::No);
        QVERIFY(!form_->close());
        QVERIFY(form_->isVisible());
        QCOMPARE(mb::script::last().text, QStringLiteral("你真的要退出本系统吗？"));
        QCOMPARE(server_->calls().size(), 0);

        // Every call is answered as done, so the exit can write the bill style.
        server_->setHandler([](const QString&, const QString&, VariantList& a, QString&) { a[3] = true; });
        mb::script::queue(mb::Yes);
        QVERIFY(form_->close());
        QCOMPARE(server_->methods(), QStringList{QStringLiteral("ExecSQL")});
        QCOMPARE(server_->calls()[0].args[0].toString(), kSystemDatabase);
        // The only call on Yes writes BillStyle 2, set in init, into the system database.
        QCOMPARE(server_->calls()[0].args[1].toString(), QStringLiteral("Update DEIM_SYSACT Set BillStyle=2 Where IDX=1"));
    }

    // ---- A picture of the window (on request)

    void screenshot() {
        const QString file = qEnvironmentVariable("BELQ_MAINWIN_SCREENSHOT");
        // Runs only when the variable names a file.
        if (file.isEmpty()) QSKIP("BELQ_MAINWIN_SCREENSHOT is not set");
        form_->resize(1280, 800);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_));
        form_->FormShow();
        // The short wait lets painting and the start-up steps settle before the grab.
        QTest::qWait(300);
        QVERIFY(form_->grab().save(file));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
