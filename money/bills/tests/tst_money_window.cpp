// The money bill windows against a live server: each bill's own checks in its own order with its own
// texts (one table), then saved, audited, red-reversed and, on a second bill, deleted; an expense moving
// its account; the states of a bill in a closed month; a receipt built from a sales bill; and the road
// of an advance receipt, which lowers the customer's balance and is later set against a sale, in part
// or in full.
// The pickers are the opener table's entries, answered here as the user would choose.
#include "AppClient.h"
#include "DBGrid.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "Openers.h"
#include "PrintStyles.h"
#include "PrintToPdf.h"
#include "QueryServer.h"
#include "Report.h"
#include "Screenshots.h"
#include "SmallDialogs.h"
#include "Startup.h"
#include "bills/MoneyBillForm.h"

#include "store/Store.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::money;
namespace mb = belq::msgbox;

namespace {

struct Db {
    explicit Db(const QString& dir) : store(dir), db(store.open(QStringLiteral("Quorvel_demo"))) {}
    ~Db() { sqlite3_close(db); }
    server::Store store;
    sqlite3* db;
    double num(const QString& sql) {
        server::Stmt st(db, sql);
        return st.step() ? sqlite3_column_double(st.get(), 0) : -99999;
    }
    QString text(const QString& sql) {
        server::Stmt st(db, sql);
        return st.step() ? st.text(0) : QString();
    }
    int64_t insert(const QString& sql) {
        server::exec(db, sql);
        return sqlite3_last_insert_rowid(db);
    }
};

// The "..." button of a grid's first row in that column (empty: none).
QRect pickButton(DBGrid* g, const char* field) {
    const int mc = g->modelColumnOfField(QLatin1String(field));
    if (mc < 0 || g->model()->rowCount() == 0) return QRect(0, 0, -1, -1);
    const QModelIndex i = g->model()->index(0, mc);
    g->setCurrentIndex(i);
    return g->ellipsisRect(i);
}

void set(ClientDataSet& ds, const char* field, const Variant& v) {
    if (ds.state() != DataSetState::Edit && ds.state() != DataSetState::Insert) ds.edit();
    ds.fieldByName(QString::fromLatin1(field)).setValue(v);
}

bool inEdit(const ClientDataSet& ds) { return ds.state() == DataSetState::Edit || ds.state() == DataSetState::Insert; }

using belq::test::shot;

QString lastText() { return mb::script::last().text; }

// What the save button and its save choice "保存单据" check, up to the server: the text of the refusal,
// empty when the bill was saved.
QString attempt(TMoneyBillForm* w) {
    mb::script::clearShown();
    try {
        if (!w->PreChecks()) return lastText();
        if (!w->SaveBill()) return lastText().isEmpty() ? QStringLiteral("(refused silently)") : lastText();
    } catch (const DataSetError& e) {
        return e.text();
    }
    return QString();
}

// "保存" and its save choice "保存单据" as a clerk clicks them, the queued answers taken by the boxes it
// shows: the texts of the boxes shown.
QStringList saveAsClerk(TMoneyBillForm* w) {
    QTimer::singleShot(0, [] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFRM_SetDialog*>(t)) d->btnSave->click();
    });
    w->SaveHandler();
    QStringList texts;
    for (const mb::ShownBox& b : mb::script::shown()) texts << b.text;
    return texts;
}

}  // namespace

class MoneyWindowTest : public test::LiveClientTest {
    Q_OBJECT
    std::unique_ptr<Db> db;
    int64_t partner = 0, account = 0, account2 = 0;
    int expenseItem = 0, incomeItem = 0;
    QString expenseName, incomeName;

    // The user's part of a bill, one field or line at a time.
    void fill(TMoneyBillForm* w, const QString& what) {
        const MoneyBillKind& k = w->kind();
        if (what == QLatin1String("partner")) {
            w->PickPartner();
        } else if (what == QLatin1String("oper")) {
            set(w->cdsMain, "OperID", Variant(int32_t(1)));
        } else if (what == QLatin1String("depart")) {
            set(w->cdsMain, "DepartID", Variant(int32_t(1)));
        } else if (what == QLatin1String("account")) {
            w->PickAccount(false);
        } else if (what == QLatin1String("accountIn")) {
            w->PickAccount(true);
        } else if (what == QLatin1String("nolines")) {
            if (inEdit(w->cdsDetail)) w->cdsDetail.cancel();
            while (!w->cdsDetail.isEmpty()) w->cdsDetail.deleteRecord();
        } else if (what == QLatin1String("line")) {
            if (k.lines == MoneyBillKind::Lines::Accounts) {
                if (!inEdit(w->cdsDetail) && w->cdsDetail.isEmpty()) w->cdsDetail.append();
                w->PickLineAccount();
            } else if (k.itemByPicker) {
                if (!inEdit(w->cdsDetail) && w->cdsDetail.isEmpty()) w->cdsDetail.append();
                w->PickLineItem();
            } else {
                // The item's name chosen in the line's drop-down.
                if (!inEdit(w->cdsDetail)) w->cdsDetail.append();
                set(w->cdsDetail, k.itemName, Variant(k.itemKind == 1 ? incomeName : expenseName));
            }
            if (inEdit(w->cdsDetail)) w->cdsDetail.post();
        } else if (what == QLatin1String("amount")) {
            if (k.lines == MoneyBillKind::Lines::None) {
                set(w->cdsMain, "SUMMONEY", Variant(25.0));
            } else {
                w->cdsDetail.last();
                set(w->cdsDetail, "SUMMONEY", Variant(25.0));
                w->cdsDetail.post();
            }
        }
    }

    void fixture() override {
        AppClient->BooksOpened = true;
        mb::SetApplicationTitle(kApplicationTitle);
        db = std::make_unique<Db>(server_.dataDir());
        partner = db->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('W1', '窗口客户')"));
        account = db->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('窗口现金', 'W1')"));
        account2 = db->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('窗口银行', 'W2')"));
        const QString item =
            QStringLiteral("SELECT i.%1 FROM BEIM_ACCOUNTITEM i JOIN BEIM_ACCOUNTNSORT s ON s.IDX = i.SORTIDX WHERE s.ITEMSORTCODE LIKE '%2%' ORDER BY i.IDX");
        expenseItem = int(db->num(item.arg(QStringLiteral("IDX"), QStringLiteral("0203"))));
        expenseName = db->text(item.arg(QStringLiteral("ITEMNAME"), QStringLiteral("0203")));
        incomeItem = int(db->num(item.arg(QStringLiteral("IDX"), QStringLiteral("0103"))));
        incomeName = db->text(item.arg(QStringLiteral("ITEMNAME"), QStringLiteral("0103")));
        QVERIFY(expenseItem > 0 && incomeItem > 0);
        // The pickers answer as the user chooses.
        SharedOpeners& o = sharedOpeners();
        o.selectTradeUnit = [this](int& idx, QString& name) {
            idx = int(partner);
            name = QStringLiteral("窗口客户");
            return true;
        };
        o.selectAccount = [this](const Variant&, int) { return int(nextAccount); };
        o.findAccount = [this] { return int(account); };
        o.selectAccountItem = [this](int kind) { return kind == 2 ? expenseItem : incomeItem; };
        o.findSaleBill = [](const Variant& bills, Variant& result) {
            // Every open bill ticked.
            ClientDataSet d;
            d.setData(bills);
            for (d.first(); !d.eof(); d.next()) set(d, "SEL", Variant(true)), d.post();
            result = d.data();
        };
    }
    void teardown() override { db.reset(); }

    // A user of every right on every bill, as a colleague working beside the test's user; his IDX.
    int addColleague(const char* code, const QString& name) {
        if (!test::ExecFixtureSQL(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL) "
                                                 "VALUES ('%1', N'%2', '', 1, 0, 1, 1)")
                                      .arg(QLatin1String(code), name)))
            return 0;
        const int idx = int(db->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = '%1'").arg(QLatin1String(code))));
        if (!test::ExecFixtureSQL(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) "
                                                 "SELECT %1, OBJECTIDX, 1023 FROM STM_RIGHTOBJECT")
                                      .arg(idx)))
            return 0;
        return idx;
    }

private slots:
    // Each bill refuses in its own order with its own texts until the user has filled what it needs;
    // then it saves, audits and red-reverses. A second bill filled at once is deleted before audit.
    void billChecks() {
        struct Step {
            const char* fill;
            QString refusal;  // empty: saved
        };
        const QString dept = QStringLiteral("请选择部门！"), oper = QStringLiteral("业务员信息不能为空!"), amount = QStringLiteral("请输入金额!"),
                      noItem = QStringLiteral("项目不能为空!");
        const QList<std::pair<int, QList<Step>>> table = {
            {17,
             {{"", dept},
              {"depart", QStringLiteral("结算帐户不能为空!")},
              {"account", oper},
              {"oper", QStringLiteral("费用信息不能为空!")},
              {"line", amount},
              {"amount", {}}}},
            {18,
             {{"", dept},
              {"depart", QStringLiteral("结算账户不能为空!")},
              {"account", oper},
              {"oper", QStringLiteral("其他收入信息不能为空!")},
              {"line", amount},
              {"amount", {}}}},
            {19,
             {{"", QStringLiteral("付款单位不能为空!")},
              {"partner", oper},
              {"oper", dept},
              {"depart", QStringLiteral("账户信息不能为空!")},
              {"line", QStringLiteral("金额不能为零！")},
              {"amount", {}}}},
            {20,
             {{"", QStringLiteral("收款单位不能为空!")},
              {"partner", QStringLiteral("账户信息不能为空!")},
              {"line", oper},
              {"oper", dept},
              {"depart", QStringLiteral("金额不能为零!")},
              {"amount", {}}}},
            {21,
             {{"", QStringLiteral("存款账户不能为空!")},
              {"account", QStringLiteral("收款帐户不能为空!")},
              {"accountIn", amount},
              {"amount", QStringLiteral("请选择业务员!")},
              {"oper", dept},
              {"depart", {}}}},
            {51,
             {{"", QStringLiteral("部门不能为空!")},
              {"depart", QStringLiteral("收款帐户不能为空!")},
              {"account", oper},
              {"oper", noItem},
              {"line", amount},
              {"amount", {}}}},
            {52,
             {{"", QStringLiteral("部门不能为空!")},
              {"depart", QStringLiteral("付款帐户不能为空!")},
              {"nolines", QStringLiteral("子表信息不能为空!")},
              {"line", QStringLiteral("付款帐户不能为空!")},
              {"account", oper},
              {"oper", amount},
              {"amount", {}}}},
            {53, {{"", QStringLiteral("客户不能为空!")}, {"partner", oper}, {"oper", dept}, {"depart", noItem}, {"line", amount}, {"amount", {}}}},
            {54, {{"", QStringLiteral("客户不能为空!")}, {"partner", oper}, {"oper", dept}, {"depart", noItem}, {"line", amount}, {"amount", {}}}},
            {55, {{"", QStringLiteral("客户不能为空!")}, {"partner", oper}, {"oper", dept}, {"depart", noItem}, {"line", amount}, {"amount", {}}}},
            {56,
             {{"", QStringLiteral("往来单位不能为空!")},
              {"nolines", QStringLiteral("往来单位不能为空!")},
              {"partner", QStringLiteral("项目信息不能为空!")},
              {"line", oper},
              {"oper", dept},
              {"depart", amount},
              {"amount", {}}}},
        };
        for (const auto& [type, steps] : table) {
            const QString bill = QString::number(type);
            nextAccount = account;
            std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(type, false, -1));
            QVERIFY2(w, qPrintable(bill));
            QVERIFY2(w->lblNumber->text().startsWith(QString::fromLatin1(w->kind().prefix)), qPrintable(bill));
            for (const Step& s : steps) {
                if (QLatin1String(s.fill) == QLatin1String("accountIn")) nextAccount = account2;
                fill(w.get(), QString::fromLatin1(s.fill));
                QCOMPARE(attempt(w.get()) + QLatin1Char(' ') + bill, s.refusal + QLatin1Char(' ') + bill);
            }
            const int idx = w->FCurBillIdx;
            QVERIFY2(idx > 0, qPrintable(bill));
            mb::script::clearShown();
            QVERIFY2(w->AuditBill(), qPrintable(bill + lastText()));
            QCOMPARE(w->LabSign->text(), QStringLiteral("已审核"));
            QVERIFY2(w->UnauditBill(), qPrintable(bill + lastText()));
            QCOMPARE(w->LabSign->text(), QStringLiteral("已红冲"));

            // The delete road: the same bill filled at once, saved, then deleted before its audit.
            nextAccount = account;
            std::unique_ptr<TMoneyBillForm> d(ShowMoneyBill(type, false, -1));
            for (const Step& s : steps) {
                if (QLatin1String(s.fill) == QLatin1String("nolines")) continue;
                if (QLatin1String(s.fill) == QLatin1String("accountIn")) nextAccount = account2;
                fill(d.get(), QString::fromLatin1(s.fill));
            }
            QCOMPARE(attempt(d.get()) + bill, bill);
            const int gone = d->FCurBillIdx;
            const QString where = QStringLiteral("SELECT count(*) FROM %1 WHERE IDX = %2").arg(QString::fromLatin1(d->kind().headerTable)).arg(gone);
            QCOMPARE(db->num(where), 1.0);
            mb::script::clearShown();
            QVERIFY2(d->DeleteBill(), qPrintable(bill + lastText()));
            QCOMPARE(lastText(), type == 21 ? QStringLiteral("确信要删除这条记录吗？") : QStringLiteral("删除成功！"));
            QCOMPARE(db->num(where), 0.0);
            QVERIFY(d->cdsMain.fieldByName(QStringLiteral("IDX")).isNull());  // a new bill is shown
            // An audited bill is not deleted.
            std::unique_ptr<TMoneyBillForm> a(ShowMoneyBill(type, true, idx));
            mb::script::clearShown();
            QVERIFY(!a->DeleteBill());
            QCOMPARE(db->num(QStringLiteral("SELECT count(*) FROM %1 WHERE IDX = %2").arg(QString::fromLatin1(a->kind().headerTable)).arg(idx)), 1.0);
        }
    }

    // 其它收入 and 资金减少调帐: once the save check has dropped the blank line, 添加明细 gives a line
    // again and the bill is finished and saved; the stored bill, only looked at, takes no line.
    void addLineAfterTheCheck() {
        for (const auto& [type, refusal] : {std::pair{18, "其他收入信息不能为空!"}, std::pair{52, "项目不能为空!"}}) {
            const QString bill = QString::number(type);
            nextAccount = account;
            std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(type, false, -1));
            QVERIFY(w);
            for (const char* f : {"depart", "account", "oper"}) fill(w.get(), QString::fromLatin1(f));
            QCOMPARE(attempt(w.get()) + bill, QString::fromUtf8(refusal) + bill);
            QCOMPARE(w->cdsDetail.recordCount(), 0);
            w->actAddLine->trigger();
            QCOMPARE(w->cdsDetail.recordCount() * 100 + type, 100 + type);
            fill(w.get(), QStringLiteral("line"));
            fill(w.get(), QStringLiteral("amount"));
            QCOMPARE(attempt(w.get()) + bill, bill);
            const int idx = w->FCurBillIdx;
            QVERIFY(idx > 0);
            QCOMPARE(db->num(QStringLiteral("SELECT SUMMONEY FROM %1 WHERE IDX = %2").arg(QString::fromLatin1(w->kind().headerTable)).arg(idx)), 25.0);

            std::unique_ptr<TMoneyBillForm> stored(ShowMoneyBill(type, true, idx));
            QVERIFY(stored);
            const int lines = stored->cdsDetail.recordCount();
            QCOMPARE(lines, 1);
            stored->actAddLine->trigger();
            QCOMPARE(stored->cdsDetail.recordCount(), lines);
        }
    }

    // A typed amount is neither glued to the next one nor lost. In every money bill with lines, the
    // empty 金额 of its only line is edited as a figure: opened and left by ↓ it stays empty; a figure
    // typed there is committed by ↓ (or ↑), its editor closes and 合计 (the bill's and the grid's) follows
    // at once; the arrow again moves nothing, and the figure typed next replaces the first.
    void typedAmountOnTheOnlyLine_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        for (int type : {17, 18, 19, 20, 51, 52, 53, 54, 55, 56})
            for (int key : {int(Qt::Key_Down), int(Qt::Key_Up)})
                QTest::addRow("%d %s", type, key == Qt::Key_Down ? "down" : "up") << type << key << QStringLiteral("33.3") << QStringLiteral("44.4");
        QTest::addRow("51 down, then one figure") << 51 << int(Qt::Key_Down) << QStringLiteral("88.8") << QStringLiteral("1");
    }
    void typedAmountOnTheOnlyLine() {
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(QString, first);
        QFETCH(QString, second);
        mb::script::clearShown();
        nextAccount = account;
        std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(type, false, -1));
        QVERIFY(w);
        fill(w.get(), QStringLiteral("line"));
        QCOMPARE(w->cdsDetail.recordCount(), 1);
        QVERIFY(w->cdsDetail.fieldByName(QStringLiteral("SUMMONEY")).isNull());
        w->resize(1000, 640);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        DBGrid* g = w->Grd1;
        const QModelIndex cell = g->model()->index(0, g->modelColumnOfField(QStringLiteral("SUMMONEY")));
        const auto amount = [&] { return w->cdsDetail.valueAt(0, w->cdsDetail.fieldIndex(QStringLiteral("SUMMONEY"))); };
        // Keys go where a user's go: to the widget that has the focus.
        const auto press = [](int k) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k)); };
        const auto typeIn = [](const QString& text) {
            for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        };
        const auto totals = [&] { return QStringList{w->lblTotal->text(), g->footerText(QStringLiteral("SUMMONEY"))}; };
        g->setFocus();
        g->setCurrentIndex(cell);

        press(Qt::Key_F2);
        QVERIFY(qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget()));
        press(key);
        QCOMPARE(QApplication::focusWidget(), g);
        QVERIFY(amount().isNull());

        typeIn(first);
        QVERIFY(qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget()));
        press(key);
        QCOMPARE(QApplication::focusWidget(), g);
        QCOMPARE(amount().toDouble(), first.toDouble());
        const QString firstTotal = NumberText(first.toDouble(), 2);
        QCOMPARE(totals(), (QStringList{firstTotal, firstTotal}));
        press(key == Qt::Key_Down ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(g->currentIndex(), cell);
        typeIn(second);
        press(Qt::Key_Tab);
        QCOMPARE(amount().toDouble(), second.toDouble());
        const QString secondTotal = NumberText(second.toDouble(), 2);
        QCOMPARE(totals(), (QStringList{secondTotal, secondTotal}));
        QVERIFY2(mb::script::shown().isEmpty(), qPrintable(lastText()));
        w->cdsDetail.cancelUpdates();
    }

    // The bank bill refuses the paying account as the receiving account; the receipt's captions and
    // the window titles are the dispatcher's.
    void pickersAndCaptions() {
        std::unique_ptr<TMoneyBillForm> b(ShowMoneyBill(21, false, -1));
        nextAccount = account;
        b->PickAccount(false);
        mb::script::clearShown();
        b->PickAccount(true);
        QCOMPARE(lastText(), QStringLiteral("不能选择相同的账户"));
        // The plain message box: the application's title, no icon.
        QCOMPARE(mb::script::last().caption, QStringLiteral("Quorvel"));
        QCOMPARE(mb::script::last().icon, mb::Icon::None);
        QVERIFY(b->cdsMain.fieldByName(QStringLiteral("RECACCOUNTIDX")).isNull());
        QCOMPARE(b->edtAccount->text(), QStringLiteral("窗口现金"));
        for (const auto& [type, caption] : {std::pair{17, "费用开支"}, std::pair{18, "其它收入"}, std::pair{52, "资金减少调帐"}, std::pair{55, "应付增加"}}) {
            std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(type, false, -1));
            QCOMPARE(w->windowTitle(), QString::fromUtf8(caption));
        }
        // The receipt refuses a save without department and salesman: both captions say they are required.
        std::unique_ptr<TMoneyBillForm> receipt(ShowMoneyBill(19, false, -1));
        QStringList required;
        for (QLabel* l : receipt->findChildren<QLabel*>())
            if (l->toolTip() == QStringLiteral("必须填写")) required << l->text().simplified();
        QVERIFY2(required.contains(QStringLiteral("部门")), qPrintable(required.join(QLatin1Char('|'))));
        QVERIFY2(required.contains(QStringLiteral("业务员")), qPrintable(required.join(QLatin1Char('|'))));
    }

    // The adjustment bills' own state rules: line actions stay on in the receivable and payable
    // increases whatever the state, the payable decrease turns them off once audited; the payable
    // decrease and the bank bill print their audited bill; 作废 is off on an audited bill. 退出 asks first everywhere but in the receipt; F1
    // opens the help except in the expense, other income and payable increase; the bank bill's print
    // refusal has its own caption.
    void ownStatesAndKeys() {
        for (const int type : {21, 55, 56}) {
            const QString bill = QString::number(type);
            std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(type, false, -1));
            if (type != 21) QVERIFY(w->actAddLine->isEnabled() && w->actDelLine->isEnabled());
            const QStringList fields =
                type == 21 ? QStringList{"account", "accountIn", "amount", "oper", "depart"} : QStringList{"partner", "oper", "depart", "line", "amount"};
            for (const QString& f : fields) {
                nextAccount = f == QLatin1String("accountIn") ? account2 : account;
                fill(w.get(), f);
            }
            QCOMPARE(attempt(w.get()) + bill, bill);
            QVERIFY(w->AuditBill());
            QCOMPARE(w->LabSign->text(), QStringLiteral("已审核"));
            if (type != 21) {  // the bank bill has no lines
                QCOMPARE(w->actAddLine->isEnabled(), type == 55);
                QCOMPARE(w->actDelLine->isEnabled(), type == 55);
            }
            QVERIFY2(w->actPrint->isEnabled(), qPrintable(bill));
            QVERIFY(!w->acts.actCancleData->isEnabled());
            if (type == 56) QVERIFY(!w->acts.actUnCancleData->isEnabled() && !w->acts.actCanCel->isEnabled());
        }

        for (const auto& [type, asks, help] : {std::tuple{19, false, true}, std::tuple{20, true, true}, std::tuple{21, true, true}, std::tuple{17, true, false},
                                               std::tuple{55, true, false}, std::tuple{56, true, true}}) {
            const QString bill = QString::number(type);
            QPointer<TMoneyBillForm> w(ShowMoneyBill(type, false, -1));
            w->show();
            mb::script::clearShown();
            QTest::keyClick(w.data(), Qt::Key_F1);
            QCOMPARE(QString::number(mb::script::count()) + bill, QString::number(help ? 1 : 0) + bill);  // no help file here: its message
            mb::script::clearShown();
            mb::script::queue(7);  // No
            w->acts.ActExitForm->trigger();
            QCOMPARE(QString::number(mb::script::count()) + bill, QString::number(asks ? 1 : 0) + bill);
            if (!asks) continue;  // closed and freed
            QCOMPARE(lastText() + bill, QStringLiteral("是否确认退出？") + bill);
            QVERIFY(w->isVisible() && !w->FCloseConfirmed);
            delete w.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed window goes

        std::unique_ptr<TMoneyBillForm> bank(ShowMoneyBill(21, false, -1));
        AppClient->UserIdx = 2;
        mb::script::clearShown();
        bank->PrintMoneyBill();
        AppClient->UserIdx = 1;
        QCOMPARE(mb::script::last().caption, QStringLiteral("银行存取款"));
    }

    // An expense through the window: saved, audited (the account goes down in the database), red
    // reversed; the state texts follow, also for a bill in a closed month.
    void expenseEndToEnd() {
        nextAccount = account;
        std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(17, false, -1));
        QVERIFY(w);
        for (const char* f : {"depart", "account", "oper", "line"}) fill(w.get(), QString::fromLatin1(f));
        set(w->cdsDetail, "SUMMONEY", Variant(42.5));
        w->cdsDetail.post();
        QCOMPARE(attempt(w.get()), QString());
        QCOMPARE(w->stateText(), QStringLiteral("未审核"));
        QVERIFY(w->AuditBill());
        QVERIFY(w->cdsMain.readOnly());
        QCOMPARE(db->num(QStringLiteral("SELECT sum(InMoney - OutMoney) FROM AccountLog WHERE AccountID = %1 AND BillType = 17 AND BillID = %2")
                             .arg(account)
                             .arg(w->FCurBillIdx)),
                 -42.5);
        QVERIFY(!w->acts.actCancleData->isEnabled());

        // A saved bill dated in a closed month opens editable but not postable.
        std::unique_ptr<TMoneyBillForm> n(ShowMoneyBill(17, false, -1));
        for (const char* f : {"depart", "account", "oper", "line", "amount"}) fill(n.get(), QString::fromLatin1(f));
        QCOMPARE(attempt(n.get()), QString());
        const int idx = n->FCurBillIdx;
        db->insert(QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (1, '2000-01-01', date('now', '+1 day'))"));
        std::unique_ptr<TMoneyBillForm> c(ShowMoneyBill(17, true, idx));
        QVERIFY(c);
        QCOMPARE(c->LabSign->text(), QStringLiteral("未审核且结转"));
        QVERIFY(!c->acts.actAuditData->isEnabled());
        QVERIFY(c->acts.actSaveData->isEnabled());
        db->insert(QStringLiteral("DELETE FROM MonthClose"));
    }

    // A receipt built from a sales bill: one line and one settled row of the amount after the rebate,
    // with the sale's receiving account, which saved and posted settles the sale; from a sales return,
    // the negated amount and no account.
    void builtFromSale() {
        ClientDataSet sale;
        sale.createDataSet(
            {FieldDef{QStringLiteral("TRADEUNITIDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("DepartID"), FieldType::Integer, 0, false},
             FieldDef{QStringLiteral("OperID"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("GATHERINGPAYACCIDX"), FieldType::Integer, 0, false},
             FieldDef{QStringLiteral("AFDISCNTMONEY"), FieldType::Float, 0, false}, FieldDef{QStringLiteral("AFDISCOUNTMONEY"), FieldType::Float, 0, false},
             FieldDef{QStringLiteral("FAVOURMONEY"), FieldType::Float, 0, false}, FieldDef{QStringLiteral("BILLNUMBER"), FieldType::String, 50, false},
             FieldDef{QStringLiteral("BILLDATE"), FieldType::DateTime, 0, false}, FieldDef{QStringLiteral("REMARK"), FieldType::String, 300, false}});
        sale.append();
        set(sale, "TRADEUNITIDX", Variant(int32_t(partner)));
        set(sale, "DepartID", Variant(int32_t(1)));
        set(sale, "OperID", Variant(int32_t(1)));
        set(sale, "GATHERINGPAYACCIDX", Variant(int32_t(account)));
        set(sale, "AFDISCNTMONEY", Variant(1000.0));
        set(sale, "AFDISCOUNTMONEY", Variant(300.0));
        set(sale, "FAVOURMONEY", Variant(50.0));
        set(sale, "BILLNUMBER", Variant(QStringLiteral("XSKDW0001")));
        sale.post();
        // The audited sale on the server, as its posting leaves it.
        const int64_t saleIdx =
            db->insert(QStringLiteral("INSERT INTO DEIM_SALEBILLMTB (BILLNUMBER, BILLDATE, BILLTYPEIDX, TRADEUNITIDX, AUDIT, ISCANCLE, ishongchong) "
                                      "VALUES ('XSKDW0001', date('now'), 14, %1, 1, 0, 0)")
                           .arg(partner));
        db->insert(QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney) VALUES (14, %1, 'XSKDW0001', "
                                  "date('now'), %2, 950, 0)")
                       .arg(saleIdx)
                       .arg(partner));
        const double before = db->num(QStringLiteral("SELECT sum(ReceMoney) FROM RecePayLog WHERE TradeID = %1").arg(partner));
        for (const bool isReturn : {false, true}) {
            std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(19, false, -1));
            w->FillFromGoodsBill(sale, isReturn);
            const double a = isReturn ? -250.0 : 950.0;
            QCOMPARE(w->cdsDetail.recordCount(), 1);
            QCOMPARE(w->cdsDetail.fieldByName(QStringLiteral("SUMMONEY")).asFloat(), a);
            QCOMPARE(w->cdsDetail.fieldByName(QStringLiteral("ACCOUNTIDX")).isNull(), isReturn);
            QCOMPARE(w->cdsReceMoneyBill.recordCount(), 1);
            QCOMPARE(w->cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).asFloat(), a);
            QCOMPARE(w->cdsReceMoneyBill.fieldByName(QStringLiteral("RECEMONEY")).asFloat(), a);
            QCOMPARE(w->cdsMain.fieldByName(QStringLiteral("PAYUNITIDX")).asInteger(), int(partner));
            QCOMPARE(w->cdsMain.fieldByName(QStringLiteral("OperID")).asInteger(), 1);
            // Money in the one format of the windows: two places.
            QCOMPARE(w->EdtJS->text(), QString::number(a, 'f', 2));
            QCOMPARE(w->lblTotal->text(), QString::number(a, 'f', 2));
            // The settled bill's number is whole in its column.
            const int numberColumn = w->Grd2->modelColumnOfField(QStringLiteral("BILLNUMBER"));
            QVERIFY(w->Grd2->columnWidth(numberColumn) > w->Grd2->fontMetrics().horizontalAdvance(QStringLiteral("YHCQK202612150001")));
            QCOMPARE(w->pnl3->isVisibleTo(w.get()), isReturn);
            if (isReturn) continue;
            // Saved and posted as it stands, the receipt settles the sale in full.
            // Both grids total their amounts, before the save, after it and when the receipt is opened again.
            const auto totals = [](TMoneyBillForm* r, double amount) {
                QVERIFY(r->Grd1->footerVisible() && r->Grd2->footerVisible());
                // The total rows are on the screen, not only computed (the settlement grid while its panel shows).
                for (DBGrid* g : {r->Grd1, r->Grd2}) {
                    if (!g->isVisibleTo(r)) continue;
                    QWidget* footer = g->footerWidget();
                    QVERIFY2(footer->isVisibleTo(g) && g->rect().contains(footer->geometry()),
                             qPrintable(QStringLiteral("%1: footer at %2 in a grid %3 high").arg(g->objectName()).arg(footer->y()).arg(g->height())));
                }
                QCOMPARE(r->Grd1->footerValue(QStringLiteral("SUMMONEY")).toDouble(), amount);
                QCOMPARE(r->Grd2->footerValue(QStringLiteral("RECEMONEY")).toDouble(), amount);
                // The lines' total row is named once, under the account code.
                QStringList captions;
                for (const DBGridColumn& c : r->Grd1->columns())
                    if (r->Grd1->footerText(c.fieldName) == DBGrid::totalCaption()) captions << c.fieldName;
                QCOMPARE(captions, QStringList{QStringLiteral("ACCOUNTCODE")});
            };
            // On the screen, as a clerk has it.
            w->resize(867, 589);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            totals(w.get(), a);
            QCOMPARE(attempt(w.get()), QString());
            totals(w.get(), a);
            {
                std::unique_ptr<TMoneyBillForm> again(ShowMoneyBill(19, true, w->FCurBillIdx));
                QVERIFY(again);
                again->pnl3->show();
                again->resize(867, 589);
                again->show();
                QVERIFY(QTest::qWaitForWindowExposed(again.get()));
                totals(again.get(), a);
                QVERIFY(!pickButton(again->Grd1, "ACCOUNTNAME").isEmpty());
                QVERIFY(!pickButton(again->Grd2, "BILLNUMBER").isEmpty());
            }
            // Audited from "保存" as a clerk does it.
            QTimer::singleShot(0, [] {
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<TFRM_SetDialog*>(t)) d->btnAudit->click();
            });
            w->SaveHandler();
            QCOMPARE(lastText(), QStringLiteral("审核成功！"));
            totals(w.get(), a);
            // Audited: no "..." button where nothing can be picked any more.
            QVERIFY(pickButton(w->Grd1, "ACCOUNTNAME").isEmpty());
            QVERIFY(pickButton(w->Grd2, "BILLNUMBER").isEmpty());
            QCOMPARE(db->num(QStringLiteral("SELECT sum(S.RECEMONEY) FROM DEIM_RECEMONEYBILL S JOIN DEIM_GATHERMTB G ON G.IDX = S.MAINTABLEIDX "
                                            "WHERE G.AUDIT = 1 AND S.SETTLEBILLTYPE = 14 AND S.SETTLEBILLIDX = %1")
                                 .arg(saleIdx)),
                     950.0);
            QCOMPARE(db->num(QStringLiteral("SELECT sum(ReceMoney) FROM RecePayLog WHERE TradeID = %1").arg(partner)), before - 950);
            // The reference chain: the receipt is made from the sale it settled, the sale made into the receipt.
            const auto chain = [](int direction, int type, int idx) {
                Variant rows;
                QStringList out;
                if (FetchBillRelation(direction, type, idx, rows) && rows.packet()) {
                    ClientDataSet ds;
                    ds.setData(rows);
                    for (ds.first(); !ds.eof(); ds.next())
                        out << QStringLiteral("%1/%2")
                                   .arg(ds.fieldByName(QStringLiteral("BillTypeIDX")).asInteger())
                                   .arg(ds.fieldByName(QStringLiteral("BillNumber")).asString());
                }
                return out;
            };
            const QString receipt = db->text(QStringLiteral("SELECT BILLNUMBER FROM DEIM_GATHERMTB WHERE IDX = %1").arg(w->FCurBillIdx));
            QCOMPARE(chain(1, 19, w->FCurBillIdx), QStringList{QStringLiteral("14/XSKDW0001")});
            QVERIFY(chain(2, 14, int(saleIdx)).contains(QStringLiteral("19/") + receipt));
        }
    }

    // An advance receipt settles no bill; it lowers the customer's balance at once. A later sale is
    // settled against it: the open-bills list offers the advance with its negative open amount beside
    // the sale, the spreading takes the whole advance and the rest of the sale, and the cash received
    // then is only the difference.
    void advanceReceipt() {
        const int64_t customer = db->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('W2', '预收客户')"));
        const int64_t keep = partner;
        partner = customer;
        auto balance = [&] { return db->num(QStringLiteral("SELECT ifnull(sum(ReceMoney), 0) FROM RecePayLog WHERE TradeID = %1").arg(customer)); };
        std::unique_ptr<TMoneyBillForm> adv(ShowMoneyBill(19, false, -1));
        for (const char* f : {"partner", "oper", "depart", "line"}) fill(adv.get(), QString::fromLatin1(f));
        adv->chkAdvance->setChecked(true);
        adv->cbRemark->setCurrentText(QStringLiteral("预收款"));
        set(adv->cdsDetail, "SUMMONEY", Variant(500.0));
        adv->cdsDetail.post();
        adv->ShowSettlePanel();
        QVERIFY(!adv->pnl3->isVisibleTo(adv.get()));  // an advance settles no bill
        QCOMPARE(attempt(adv.get()), QString());
        QVERIFY(adv->AuditBill());
        QCOMPARE(db->num(QStringLiteral("SELECT yushou FROM DEIM_GATHERMTB WHERE IDX = %1").arg(adv->FCurBillIdx)), 1.0);
        QCOMPARE(balance(), -500.0);

        // The later sale of 800.
        const int64_t saleIdx =
            db->insert(QStringLiteral("INSERT INTO DEIM_SALEBILLMTB (BILLNUMBER, BILLDATE, BILLTYPEIDX, TRADEUNITIDX, AUDIT, ISCANCLE, ishongchong) "
                                      "VALUES ('XSKDW0002', date('now', '+1 day'), 14, %1, 1, 0, 0)")
                           .arg(customer));
        db->insert(QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney) VALUES (14, %1, 'XSKDW0002', "
                                  "date('now', '+1 day'), %2, 800, 0)")
                       .arg(saleIdx)
                       .arg(customer));
        QCOMPARE(balance(), 300.0);
        std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(19, false, -1));
        for (const char* f : {"partner", "oper", "depart", "line"}) fill(w.get(), QString::fromLatin1(f));
        set(w->cdsDetail, "SUMMONEY", Variant(300.0));
        w->cdsDetail.post();
        w->ShowSettlePanel();
        QVERIFY(w->pnl3->isVisibleTo(w.get()));
        w->PickSettleBills();
        QCOMPARE(w->cdsReceMoneyBill.recordCount(), 2);
        w->cdsReceMoneyBill.first();
        QCOMPARE(w->cdsReceMoneyBill.fieldByName(QStringLiteral("BILLNUMBER")).asString(), adv->lblNumber->text());
        QCOMPARE(w->cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).asFloat(), -500.0);
        w->SpreadAmount();
        w->cdsReceMoneyBill.first();
        QCOMPARE(w->cdsReceMoneyBill.fieldByName(QStringLiteral("RECEMONEY")).asFloat(), -500.0);
        w->cdsReceMoneyBill.next();
        QCOMPARE(w->cdsReceMoneyBill.fieldByName(QStringLiteral("RECEMONEY")).asFloat(), 800.0);
        QCOMPARE(w->cdsReceMoneyBill.fieldByName(QStringLiteral("LEAVEMONEY")).asFloat(), 0.0);
        QCOMPARE(w->EdtJS->text(), QStringLiteral("300.00"));
        QCOMPARE(attempt(w.get()), QString());
        QVERIFY2(w->AuditBill(), qPrintable(lastText()));
        QCOMPARE(balance(), 0.0);
        // Nothing of the customer is open any more; reversing the settling receipt opens both again.
        Variant open;
        bool ok = false;
        AppClientIntf->QDataByInt(AppClient->AccountIdx, int(customer), open, QStringLiteral("QBANKGetGatherSaleMtb"), ok);
        QVERIFY(ok && open.packet());
        QCOMPARE(int(open.packet()->rows.size()), 0);
        QVERIFY(w->UnauditBill());
        AppClientIntf->QDataByInt(AppClient->AccountIdx, int(customer), open, QStringLiteral("QBANKGetGatherSaleMtb"), ok);
        QCOMPARE(int(open.packet()->rows.size()), 2);
        partner = keep;
    }

    // An advance of 1000 covers a later sale of 800 in full: a receipt of no new money sets the sale
    // against 800 of the advance. It books nothing on the accounts or the balance (-1000 + 800 stays
    // -200), closes the sale and leaves 200 of the advance open; its reversal opens both again. A
    // receipt of no money that settles nothing is still refused.
    void advanceCoversSale() {
        const int64_t customer = db->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('W3', '全额预收')"));
        const int64_t keep = partner;
        partner = customer;
        auto balance = [&] { return db->num(QStringLiteral("SELECT ifnull(sum(ReceMoney), 0) FROM RecePayLog WHERE TradeID = %1").arg(customer)); };
        auto openAmounts = [&] {
            Variant data;
            bool ok = false;
            AppClientIntf->QDataByInt(AppClient->AccountIdx, int(customer), data, QStringLiteral("QBANKGetGatherSaleMtb"), ok);
            ClientDataSet d;
            d.setData(data);
            QMap<QString, double> m;
            for (d.first(); !d.eof(); d.next())
                m.insert(d.fieldByName(QStringLiteral("BILLNUMBER")).asString(), d.fieldByName(QStringLiteral("WJJE")).asFloat());
            return m;
        };
        std::unique_ptr<TMoneyBillForm> adv(ShowMoneyBill(19, false, -1));
        for (const char* f : {"partner", "oper", "depart", "line"}) fill(adv.get(), QString::fromLatin1(f));
        adv->chkAdvance->setChecked(true);
        set(adv->cdsDetail, "SUMMONEY", Variant(1000.0));
        adv->cdsDetail.post();
        QCOMPARE(attempt(adv.get()), QString());
        QVERIFY(adv->AuditBill());
        const QString advance = adv->lblNumber->text();
        const int64_t saleIdx =
            db->insert(QStringLiteral("INSERT INTO DEIM_SALEBILLMTB (BILLNUMBER, BILLDATE, BILLTYPEIDX, TRADEUNITIDX, AUDIT, ISCANCLE, ishongchong) "
                                      "VALUES ('XSKDW0003', date('now', '+1 day'), 14, %1, 1, 0, 0)")
                           .arg(customer));
        db->insert(QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney) VALUES (14, %1, 'XSKDW0003', "
                                  "date('now', '+1 day'), %2, 800, 0)")
                       .arg(saleIdx)
                       .arg(customer));
        QCOMPARE(balance(), -200.0);
        const double cash = db->num(QStringLiteral("SELECT ifnull(sum(InMoney - OutMoney), 0) FROM AccountLog WHERE AccountID = %1").arg(account));

        std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(19, false, -1));
        for (const char* f : {"partner", "oper", "depart", "line"}) fill(w.get(), QString::fromLatin1(f));
        // No money yet, nothing settled: refused as before.
        QCOMPARE(attempt(w.get()), QStringLiteral("金额不能为零！"));
        w->ShowSettlePanel();
        w->PickSettleBills();
        QCOMPARE(w->cdsReceMoneyBill.recordCount(), 2);
        // Settled amounts that do not add up to 0 leave a receipt of no money refused.
        w->cdsReceMoneyBill.first();
        set(w->cdsReceMoneyBill, "RECEMONEY", Variant(-800.0));
        w->cdsReceMoneyBill.post();
        QCOMPARE(attempt(w.get()), QStringLiteral("金额不能为零！"));
        w->cdsReceMoneyBill.last();
        set(w->cdsReceMoneyBill, "RECEMONEY", Variant(800.0));
        w->cdsReceMoneyBill.post();
        QCOMPARE(w->EdtJS->text(), QStringLiteral("0.00"));
        QCOMPARE(attempt(w.get()), QString());
        QVERIFY2(w->AuditBill(), qPrintable(lastText()));
        QCOMPARE(balance(), -200.0);
        QCOMPARE(db->num(QStringLiteral("SELECT ifnull(sum(InMoney - OutMoney), 0) FROM AccountLog WHERE AccountID = %1").arg(account)), cash);
        QCOMPARE(openAmounts(), (QMap<QString, double>{{advance, -200.0}}));
        QCOMPARE(db->num(QStringLiteral("SELECT HAVEPAYSUM FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(saleIdx)), 800.0);
        QVERIFY(w->UnauditBill());
        QCOMPARE(openAmounts(), (QMap<QString, double>{{advance, -1000.0}, {QStringLiteral("XSKDW0003"), 800.0}}));
        QCOMPARE(balance(), -200.0);
        QCOMPARE(db->num(QStringLiteral("SELECT HAVEPAYSUM FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(saleIdx)), 0.0);
        partner = keep;
    }

    // The printed receipt and payment say who paid or was paid, who made and who audited the bill;
    // the receipt also the bill it settles. A bill with unsent changes is not printed.
    // Every money bill: after a stored bill was on screen, a new bill shows; the state actions (删除,
    // 作废, 反作废, 审核, 红冲) are off and, triggered or called, change no bill and say nothing. The bill
    // shown again is voided by the same action.
    void stateActionsOnTheBillShown() {
        int count = 0;
        const MoneyBillKind* kinds = moneyBillKinds(&count);
        for (int i = 0; i < count; ++i) {
            const MoneyBillKind& k = kinds[i];
            const QString bill = QString::number(k.type);
            const QString table = QString::fromLatin1(k.headerTable);
            const int64_t stored = db->insert(QStringLiteral("INSERT INTO %1 (BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong) "
                                                             "VALUES ('WIN%2', date('now'), %2, 0, 0, 0)")
                                                  .arg(table)
                                                  .arg(k.type));
            const auto state = [&] {
                return db->text(QStringLiteral("SELECT AUDIT || '/' || ISCANCLE || '/' || count(*) FROM %1 WHERE IDX = %2").arg(table).arg(stored));
            };
            std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(k.type, true, int(stored)));
            QVERIFY2(w && w->ShownBillIdx() == int(stored), qPrintable(bill));
            QVERIFY2(w->NewBill(), qPrintable(bill));
            QCOMPARE(w->ShownBillIdx(), 0);
            if (k.type == 19) {
                w->show();
                QVERIFY(QTest::qWaitForWindowExposed(w.get()));
                shot(QStringLiteral("receipt-new-after-stored"));
            }
            mb::script::clearShown();
            for (QAction* a : {w->acts.ActDelete, w->acts.actCancleData, w->acts.actUnCancleData, w->acts.actAuditData, w->acts.actUnAuditData}) {
                QVERIFY2(!a->isEnabled(), qPrintable(bill + QLatin1Char(' ') + a->text()));
                a->setEnabled(true);  // enabled again by any code: it stays off on a bill never saved
                QVERIFY2(!a->isEnabled(), qPrintable(bill + QLatin1Char(' ') + a->text()));
                a->trigger();
            }
            QVERIFY2(!w->VoidBill() && !w->UnvoidBill() && !w->AuditBill() && !w->UnauditBill() && !w->DeleteBill(), qPrintable(bill));
            QCOMPARE(mb::script::count(), 0);
            QCOMPARE(state() + bill, QStringLiteral("0/0/1") + bill);
            QVERIFY(w->cdsMain.fieldByName(QStringLiteral("IDX")).isNull());  // still the new bill

            // The stored bill shown again: the void acts on it.
            w->FCurBillIdx = int(stored);
            w->RefreshBill();
            w->ShowBillState();
            QCOMPARE(w->ShownBillIdx(), int(stored));
            QVERIFY2(w->VoidBill(), qPrintable(bill + lastText()));
            QCOMPARE(lastText(), QStringLiteral("作废成功！"));
            QCOMPARE(state() + bill, QStringLiteral("0/1/1") + bill);
        }
    }

    // A clerk keeps his unaudited expense of 100 open and types 250; meanwhile a colleague audits it
    // through his own session. The save is refused with the server's text and the window offers the
    // stored bill. No: his 250 stay as a bill never saved, said so ("未保存" and why), never under the
    // stored bill's state or auditor, with a new number and no state action; one button shows the stored
    // bill, 100 audited by the colleague, and saving his values makes a bill of its own. Yes shows the
    // stored bill at once. The same for a receipt (lines of accounts) and a bank bill (no lines), and after
    // a colleague's plain change of the stored bill (120 in place of 100, no audit): No keeps his 250 as
    // a bill never saved, whose save stores them as a bill of its own without asking again.
    void auditedMeanwhileKeepsAnUnsavedCopy() {
        const int colleagueIdx = addColleague("tsm", QStringLiteral("同事甲"));
        QVERIFY(colleagueIdx > 1);
        test::Client colleague(server_.port());
        colleague.bind(colleagueIdx);
        const QByteArray who = QByteArray::number(colleagueIdx) + "|1";
        // The amount typed: in the line of a bill with lines, else in the header.
        const auto typeAmount = [](TMoneyBillForm* w, double v) {
            if (w->kind().lines == MoneyBillKind::Lines::None) {
                set(w->cdsMain, "SUMMONEY", Variant(v));
                w->cdsMain.post();
            } else {
                w->cdsDetail.last();
                set(w->cdsDetail, "SUMMONEY", Variant(v));
                w->cdsDetail.post();
            }
        };
        enum class After { StoredBill, SaveAgain, TakeStored };
        struct Case {
            int type;
            After after;
            std::vector<const char*> fills;
            bool rowChanged = false;  // the colleague changes the amount instead of auditing
        };
        const std::vector<const char*> expense{"depart", "account", "oper", "line"};
        const Case cases[] = {{17, After::StoredBill, expense},
                              {17, After::SaveAgain, expense},
                              {17, After::TakeStored, expense},
                              {17, After::SaveAgain, expense, true},
                              {19, After::SaveAgain, {"partner", "oper", "depart", "line"}},
                              {21, After::StoredBill, {"account", "accountIn", "oper", "depart"}}};
        for (const Case& c : cases) {
            const After after = c.after;
            const QByteArray tag = QByteArray::number(c.type) + '/' + QByteArray::number(int(after));
            nextAccount = account;
            std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(c.type, false, -1));
            QVERIFY2(w, tag);
            const QString table = QString::fromLatin1(w->kind().headerTable);
            const auto stored = [&](int idx, const char* field) {
                return db->text(QStringLiteral("SELECT %1 FROM %2 WHERE IDX = %3").arg(QLatin1String(field), table).arg(idx));
            };
            for (const char* f : c.fills) {
                if (QLatin1String(f) == QLatin1String("accountIn")) nextAccount = account2;
                fill(w.get(), QString::fromLatin1(f));
            }
            typeAmount(w.get(), 100);
            QCOMPARE(attempt(w.get()), QString());
            const int idx = w->ShownBillIdx();
            QVERIFY(idx > 0);
            const QString number = w->lblNumber->text();
            QCOMPARE(w->stateText(), QStringLiteral("未审核"));
            // The clerk types 250; the colleague audits the bill as stored (or changes its amount).
            typeAmount(w.get(), 250);
            const bool rowChanged = c.rowChanged;
            if (rowChanged) {
                QVERIFY(test::ExecFixtureSQL(QStringLiteral("UPDATE %1 SET SUMMONEY = 120 WHERE IDX = %2; "
                                                            "UPDATE DEIM_EXPENSESUB SET SUMMONEY = 120 WHERE MAINTABLEIDX = %2")
                                                 .arg(table)
                                                 .arg(idx)));
            } else {
                const VariantList audit = test::postBill(colleague.main, "UDeltaData", w->kind().audit, idx, "同事甲", who.constData());
                QVERIFY2(audit[3].toBool(), qPrintable(audit[4].toString()));
                QCOMPARE(stored(idx, "AUDIT"), QStringLiteral("1"));
            }

            mb::script::clearShown();
            mb::script::queue(mb::Ok);
            mb::script::queue(after == After::TakeStored ? mb::Yes : mb::No);
            const QStringList texts = saveAsClerk(w.get());
            QVERIFY2(mb::script::shown().size() == 2, qPrintable(texts.join(QLatin1Char('|'))));
            QCOMPARE(mb::script::shown().at(0).text, rowChanged ? QStringLiteral("该记录在您打开后已被其他用户修改，不能保存！请重新打开后再修改。")
                                                                : QStringLiteral("单据已审核，不能修改！"));
            const mb::ShownBox asked = mb::script::shown().at(1);
            QVERIFY2(asked.text.startsWith(QStringLiteral("是否重新打开已保存的单据？")), qPrintable(asked.text));
            QVERIFY2(asked.text.contains(QStringLiteral("否：您的修改留在窗口中，作为一张未保存的新单据")), qPrintable(asked.text));
            QCOMPARE(asked.buttons, mb::Buttons::YesNo);
            auto* storedButton = w->findChild<QPushButton*>(QStringLiteral("btnStoredBill"));
            QVERIFY2(storedButton, tag);
            // The stored bill is the colleague's whatever the answer: audited 100, or 120.
            const double colleagues = rowChanged ? 120.0 : 100.0;
            QCOMPARE(stored(idx, "SUMMONEY").toDouble(), colleagues);
            if (after != After::TakeStored) {
                // His values as a bill never saved, said so: no 已审核, no auditor, writable, no state action.
                QCOMPARE(w->stbr_main->currentMessage(),
                         rowChanged ? QStringLiteral("未保存（该单据已被他人修改）") : QStringLiteral("未保存（该单据已被他人审核）"));
                QCOMPARE(w->LabSign->text(), QStringLiteral("未保存"));
                QVERIFY2(w->lblAuditMan->text().isEmpty(), tag);
                QVERIFY(!w->cdsMain.fieldByName(QStringLiteral("AUDIT")).asBoolean());
                QCOMPARE(w->ShownBillIdx(), 0);
                QVERIFY(w->lblNumber->text() != number);
                QCOMPARE(w->cdsMain.fieldByName(QStringLiteral("SUMMONEY")).asFloat(), 250.0);
                if (w->kind().lines != MoneyBillKind::Lines::None) QCOMPARE(w->cdsDetail.fieldByName(QStringLiteral("SUMMONEY")).asFloat(), 250.0);
                QVERIFY(!w->cdsMain.readOnly() && !w->cdsDetail.readOnly());
                QVERIFY(w->btnSave->isEnabled());
                for (QAction* a : {w->acts.actAuditData, w->acts.actUnAuditData, w->acts.actCancleData, w->actPrint})
                    QVERIFY2(!a->isEnabled(), qPrintable(a->text() + QLatin1Char(' ') + QString::fromLatin1(tag)));
                QVERIFY(!storedButton->isHidden());
            }
            if (after == After::StoredBill) {
                // One button: the leave question for the unsaved values, then the stored bill.
                mb::script::clearShown();
                mb::script::queue(mb::Yes);
                storedButton->click();
                QCOMPARE(mb::script::shown().size(), 1);
                QCOMPARE(mb::script::shown().at(0).text, QStringLiteral("是否确定退出单据？"));
            } else if (after == After::SaveAgain) {
                // Saved again: a new bill of its own, unaudited, without a question; the colleague's
                // stays as it is.
                QCOMPARE(attempt(w.get()), QString());
                QCOMPARE(mb::script::count(), 0);
                const int copy = w->ShownBillIdx();
                QVERIFY(copy > 0 && copy != idx);
                QCOMPARE(w->stateText(), QStringLiteral("未审核"));
                QVERIFY(storedButton->isHidden());
                QCOMPARE(stored(copy, "SUMMONEY").toDouble(), 250.0);
                QCOMPARE(stored(copy, "AUDIT"), QStringLiteral("0"));
                QVERIFY(stored(copy, "BILLNUMBER") != number);
                QCOMPARE(db->num(QStringLiteral("SELECT count(*) FROM %1 WHERE BILLNUMBER = '%2'").arg(table, number)), 1.0);
                QCOMPARE(stored(idx, "SUMMONEY").toDouble(), colleagues);
                QCOMPARE(stored(idx, "AUDIT"), rowChanged ? QStringLiteral("0") : QStringLiteral("1"));
                continue;
            }
            // The stored bill on screen: audited by the colleague, 100, read-only.
            QCOMPARE(w->ShownBillIdx(), idx);
            QCOMPARE(w->lblNumber->text(), number);
            QCOMPARE(w->stateText(), QStringLiteral("已审核"));
            QCOMPARE(w->lblAuditMan->text(), QStringLiteral("同事甲"));
            QCOMPARE(w->cdsMain.fieldByName(QStringLiteral("SUMMONEY")).asFloat(), 100.0);
            QVERIFY(w->cdsMain.readOnly() && w->cdsDetail.readOnly());
            QVERIFY(storedButton->isHidden());
            QCOMPARE(w->cdsMain.changeCount() + w->cdsDetail.changeCount(), 0);
        }
    }

    // A receipt (and a payment) of 350 settles 250 of a customer's open 300 and all of his open 100; the
    // clerk then types 400 and settles 300 of the first while a colleague audits the stored receipt, which
    // settles what it holds: 50 of the first stays open, nothing of the second. The save is refused; No
    // keeps his values as a bill never saved that settles only what is open now: 50 of the first (its open
    // amount shown as 50), the second dropped, and a message names both. With the amount made 50 the copy
    // saves and audits, and leaves nothing of the customer open.
    void unsavedCopySettlesWhatIsOpen() {
        const int colleagueIdx = addColleague("tsk", QStringLiteral("同事乙"));
        QVERIFY(colleagueIdx > 1);
        test::Client colleague(server_.port());
        colleague.bind(colleagueIdx);
        const QByteArray who = QByteArray::number(colleagueIdx) + "|1";
        sharedOpeners().findStockBill = sharedOpeners().findSaleBill;
        const int64_t keep = partner;
        const auto restore = qScopeGuard([&] { partner = keep; });
        struct Case {
            int type;
            const char* header;  // the settled bills' table, its partner column, type, number prefix, ledger column
            const char* partnerColumn;
            int settledType;
            const char* prefix;
            const char* ledger;
            const char* settledAmount;
        };
        const Case cases[] = {{19, "DEIM_SALEBILLMTB", "TRADEUNITIDX", 14, "XSKDW01", "ReceMoney", "RECEMONEY"},
                              {20, "DEIM_STOCKMTB", "PROVIDERIDX", 2, "CGKDW01", "PayMoney", "BALANCEMONEY"}};
        for (const Case& c : cases) {
            const QString bill = QString::number(c.type);
            partner = db->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('S%1', '结算客户%1')").arg(c.type));
            const QString first = QLatin1String(c.prefix) + QStringLiteral("1"), second = QLatin1String(c.prefix) + QStringLiteral("2");
            for (const auto& [number, amount] : {std::pair{first, 300}, std::pair{second, 100}}) {
                const int64_t idx = db->insert(QStringLiteral("INSERT INTO %1 (BILLNUMBER, BILLDATE, BILLTYPEIDX, %2, AUDIT, ISCANCLE, ishongchong) "
                                                              "VALUES ('%3', date('now'), %4, %5, 1, 0, 0)")
                                                   .arg(QLatin1String(c.header), QLatin1String(c.partnerColumn), number)
                                                   .arg(c.settledType)
                                                   .arg(partner));
                db->insert(QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, %1) VALUES (%2, %3, '%4', date('now'), %5, %6)")
                               .arg(QLatin1String(c.ledger))
                               .arg(c.settledType)
                               .arg(idx)
                               .arg(number)
                               .arg(partner)
                               .arg(amount));
            }
            const auto settle = [&](TMoneyBillForm* w, const QString& number, double amount) {
                QVERIFY(w->cdsReceMoneyBill.locate(QStringLiteral("BILLNUMBER"), Variant(number)));
                set(w->cdsReceMoneyBill, c.settledAmount, Variant(amount));
                w->cdsReceMoneyBill.post();
            };
            const auto lineAmount = [](TMoneyBillForm* w, double amount) {
                w->cdsDetail.last();
                set(w->cdsDetail, "SUMMONEY", Variant(amount));
                w->cdsDetail.post();
            };
            nextAccount = account;
            std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(c.type, false, -1));
            QVERIFY2(w, qPrintable(bill));
            for (const char* f : {"partner", "oper", "depart", "line"}) fill(w.get(), QString::fromLatin1(f));
            lineAmount(w.get(), 350);
            w->ShowSettlePanel();
            w->PickSettleBills();
            QCOMPARE(w->cdsReceMoneyBill.recordCount(), 2);
            settle(w.get(), first, 250);
            settle(w.get(), second, 100);
            QCOMPARE(attempt(w.get()) + bill, bill);
            const int idx = w->ShownBillIdx();
            QVERIFY(idx > 0);

            // His 400 and 300; the colleague audits the stored 350.
            lineAmount(w.get(), 400);
            settle(w.get(), first, 300);
            const VariantList audit = test::postBill(colleague.main, "UDeltaData", w->kind().audit, idx, "同事乙", who.constData());
            QVERIFY2(audit[3].toBool(), qPrintable(audit[4].toString()));
            mb::script::clearShown();
            mb::script::queue(mb::Ok);
            mb::script::queue(mb::No);
            mb::script::queue(mb::Ok);
            const QStringList texts = saveAsClerk(w.get());
            QVERIFY2(texts.size() == 3, qPrintable(texts.join(QLatin1Char('|'))));
            QCOMPARE(texts.at(0), QStringLiteral("单据已审核，不能修改！"));
            QCOMPARE(
                texts.at(2),
                QStringLiteral("本单的结算单据已按其现在的未结金额调整：\n%1：结算金额 300.00 改为 50.00\n%2：已无可结算的金额，已去除").arg(first, second));
            QCOMPARE(w->ShownBillIdx(), 0);
            QCOMPARE(w->stbr_main->currentMessage(), QStringLiteral("未保存（该单据已被他人审核）"));
            QCOMPARE(w->cdsMain.fieldByName(QStringLiteral("SUMMONEY")).asFloat(), 400.0);
            QCOMPARE(w->cdsReceMoneyBill.recordCount(), 1);
            w->cdsReceMoneyBill.first();
            QCOMPARE(w->cdsReceMoneyBill.fieldByName(QStringLiteral("BILLNUMBER")).asString(), first);
            QCOMPARE(w->cdsReceMoneyBill.fieldByName(QLatin1String(c.settledAmount)).asFloat(), 50.0);
            QCOMPARE(w->cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).asFloat(), 50.0);
            QCOMPARE(w->cdsReceMoneyBill.fieldByName(QStringLiteral("LEAVEMONEY")).asFloat(), 0.0);
            QCOMPARE(w->EdtJS->text(), QStringLiteral("50.00"));

            // The copy for what is open: saved as a bill of its own, audited, nothing of the customer open.
            lineAmount(w.get(), 50);
            QCOMPARE(attempt(w.get()) + bill, bill);
            const int copy = w->ShownBillIdx();
            QVERIFY(copy > 0 && copy != idx);
            QVERIFY2(w->AuditBill(), qPrintable(lastText()));
            Variant open;
            bool ok = false;
            AppClientIntf->QDataByInt(AppClient->AccountIdx, int(partner), open, QString::fromLatin1(w->kind().openList), ok);
            QVERIFY(ok && open.packet());
            QCOMPARE(int(open.packet()->rows.size()), 0);
        }
    }

    // The expense and other-income bills print only once audited: 打印 off on a new bill and on a
    // saved one, on after the audit, and the audited bill prints its items.
    void expenseAndIncomePrintWhenAudited() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext is not installed");
        QTemporaryDir reports;
        printing::SetReportsFolder(reports.path());
        for (const int type : {17, 18}) {
            const QString bill = QString::number(type);
            nextAccount = account;
            std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(type, false, -1));
            QVERIFY2(!w->actPrint->isEnabled(), qPrintable(bill));
            for (const char* f : {"depart", "account", "oper", "line", "amount"}) fill(w.get(), QString::fromLatin1(f));
            QCOMPARE(attempt(w.get()) + bill, bill);
            QVERIFY2(!w->actPrint->isEnabled(), qPrintable(bill));  // saved, not audited
            QVERIFY2(w->AuditBill(), qPrintable(bill + lastText()));
            QVERIFY2(w->actPrint->isEnabled(), qPrintable(bill));
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            shot(QStringLiteral("audited-%1").arg(type));

            const QString pdf = reports.filePath(QStringLiteral("bill%1.pdf").arg(type));
            bool chosen = false;
            {
                test::PrintToPdf toPdf(pdf);
                test::printBaseStyleWhenAsked(&chosen);
                w->actPrint->trigger();
            }
            QVERIFY2(chosen, qPrintable(bill));
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(30000));
            const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified().remove(QLatin1Char(' '));
            const QString item = type == 17 ? expenseName : incomeName;
            for (const QString& expected : {type == 17 ? QStringLiteral("费用开支单") : QStringLiteral("其它收入单"), QStringLiteral("项目名称"), item,
                                            QStringLiteral("25.00"), w->lblNumber->text()})
                QVERIFY2(printed.contains(expected), qPrintable(bill + QLatin1Char(' ') + expected + QStringLiteral(" not in ") + printed));
            QVERIFY2(!printed.contains(QStringLiteral("编码")), qPrintable(printed));  // no account columns
        }
    }

    void printedReceiptAndPayment() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext is not installed");
        QTemporaryDir reports;
        printing::SetReportsFolder(reports.path());
        const int64_t customer = db->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('W4', '印单客户')"));
        const int64_t keep = partner;
        partner = customer;
        const int64_t saleIdx =
            db->insert(QStringLiteral("INSERT INTO DEIM_SALEBILLMTB (BILLNUMBER, BILLDATE, BILLTYPEIDX, TRADEUNITIDX, AUDIT, ISCANCLE, ishongchong) "
                                      "VALUES ('XSKDW0004', date('now'), 14, %1, 1, 0, 0)")
                           .arg(customer));
        db->insert(QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney) VALUES (14, %1, 'XSKDW0004', "
                                  "date('now'), %2, 120, 0)")
                       .arg(saleIdx)
                       .arg(customer));
        const QString admin = db->text(QStringLiteral("SELECT USRNAM FROM STM_USR WHERE IDX = 1"));
        QVERIFY(!admin.isEmpty());
        for (const auto& [type, payer] : {std::pair{19, "付款单位"}, std::pair{20, "收款单位"}}) {
            const QString bill = QString::number(type);
            nextAccount = account;
            std::unique_ptr<TMoneyBillForm> w(ShowMoneyBill(type, false, -1));
            for (const char* f : {"partner", "oper", "depart", "line"}) fill(w.get(), QString::fromLatin1(f));
            set(w->cdsDetail, "SUMMONEY", Variant(120.0));
            w->cdsDetail.post();
            mb::script::clearShown();
            w->PrintMoneyBill();
            QCOMPARE(lastText() + bill, QStringLiteral("单据未保存，先保存单据!") + bill);
            QCOMPARE(mb::script::last().caption, QStringLiteral("Quorvel"));
            if (type == 19) {
                w->ShowSettlePanel();
                w->PickSettleBills();
                QCOMPARE(w->cdsReceMoneyBill.recordCount(), 1);
                w->SpreadAmount();
            }
            QCOMPARE(attempt(w.get()) + bill, bill);
            QVERIFY2(w->AuditBill(), qPrintable(bill + lastText()));

            const QString pdf = reports.filePath(QStringLiteral("bill%1.pdf").arg(type));
            bool chosen = false;
            {
                test::PrintToPdf toPdf(pdf);
                test::printBaseStyleWhenAsked(&chosen);
                w->PrintMoneyBill();
            }
            QVERIFY2(chosen, qPrintable(bill));
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(30000));
            // One line per header item; the columns of a line's blanks do not matter.
            const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified().remove(QLatin1Char(' '));
            for (const QString& expected : {QString::fromUtf8(payer) + QStringLiteral("：印单客户"), QStringLiteral("制单人：") + admin,
                                            QStringLiteral("审核人：") + admin, w->lblNumber->text()})
                QVERIFY2(printed.contains(expected), qPrintable(bill + QLatin1Char(' ') + expected + QStringLiteral(" not in ") + printed));
            if (type == 19) QVERIFY2(printed.contains(QStringLiteral("结算单据：XSKDW0004120.00")), qPrintable(printed));
        }
        partner = keep;
    }

private:
    int64_t nextAccount = 0;
};

QTEST_MAIN(MoneyWindowTest)
#include "tst_money_window.moc"
