// The period windows and the opening-balance lists in the client against a real AppServer: the
// lists complete themselves with every account or partner, audit exactly the row the user stands on
// and lock it; opening the books follows the client's state; month closing refuses today and closes
// yesterday; the year-end closing asks first.
#include "DBGrid.h"
#include "DataSetModel.h"
#include "Dispatcher.h"
#include "LiveClientTest.h"
#include "MsgBox.h"
#include "OpeningLists.h"
#include "PeriodWindows.h"
#include "PeriodsRegister.h"
#include "SharedRoutines.h"

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

using namespace belq;
using namespace belq::money;
namespace mb = belq::msgbox;

namespace {

using test::scalar;

template <class W>
std::unique_ptr<W> open(const char* key) {
    return std::unique_ptr<W>(dynamic_cast<W*>(mainwin::CreateFormByClass(QString::fromLatin1(key))));
}

// A turn of the mouse wheel over `w` as the window system delivers it (passed on to the parents
// while unused).
void turnWheel(QWidget* w, int delta) {
    const QPointF at = w->rect().center();
    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(w, &wheel);
}

}  // namespace

class PeriodsClientTest : public test::LiveClientTest {
    Q_OBJECT

    void fixture() override {
        AppClient->SysUser = true;
        registerPeriods();
    }

private slots:
    void init() { mb::script::clearShown(); }

    // Each opening list closed as it opened asks nothing, though the rows it added for the accounts or
    // partners the books lack wait for the next save; an amount typed makes the close ask, and Cancel
    // keeps the window open.
    void closingUntouchedAsksNothing() {
        for (const char* key : {"TFRM_BankMoneyInitia", "TFRM_SHLDRECEVEINI", "TFRM_SHLDPAYINI"}) {
            auto w = open<TOpeningList>(key);
            QVERIFY2(w, key);
            QVERIFY2(w->cltdsMain.changeCount() > 0, key);  // rows added as it opened
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            mb::script::clearShown();
            QVERIFY2(w->close(), key);
            QCOMPARE(mb::script::count(), 0);

            w = open<TOpeningList>(key);
            QVERIFY2(w, key);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            w->cltdsMain.last();
            QVERIFY2(w->ModifyRecord(), key);
            w->cltdsMain.fieldByName(QString::fromLatin1(w->settings().amountField)).setValue(Variant(12.5));
            mb::script::clearShown();
            mb::script::queue(mb::Cancel);
            QVERIFY2(!w->close(), key);
            QCOMPARE(mb::script::count(), 1);
            QCOMPARE(mb::script::last().text, QStringLiteral("保存所做的修改吗？"));
            QVERIFY(w->isVisible());
            w->cltdsMain.cancelUpdates();
            QVERIFY2(w->close(), key);
        }
    }

    // The receivable list: one row per trade unit, amounts typed on two rows, 审核 saves them and
    // audits the list as one, so every typed balance is in the books; the audited row is locked until
    // 反审核, which takes the list back likewise; the pinyin search narrows the rows.
    void receivableList() {
        auto w = open<TOpeningList>("TFRM_SHLDRECEVEINI");
        QVERIFY(w);
        const int units = int(scalar(QStringLiteral("select count(*) from BEIM_TRADEUNIT")));
        QVERIFY(units >= 2);
        QCOMPARE(w->cltdsMain.recordCount(), units);
        QVERIFY(w->cltdsMain.changeCount() > 0);  // the added rows wait for the save
        // The first trade unit gets 1234.56, the second 55; the user stands on the second.
        w->cltdsMain.setRecNo(1);
        const int first = w->cltdsMain.fieldByName(QStringLiteral("TRADEUNITIDX")).asInteger();
        QVERIFY(w->ModifyRecord());
        w->cltdsMain.fieldByName(QStringLiteral("ACCOUNTBALANCE")).setValue(Variant(1234.56));
        w->cltdsMain.post();
        w->cltdsMain.setRecNo(2);
        const int unit = w->cltdsMain.fieldByName(QStringLiteral("TRADEUNITIDX")).asInteger();
        QVERIFY(w->ModifyRecord());
        w->cltdsMain.fieldByName(QStringLiteral("ACCOUNTBALANCE")).setValue(Variant(55.0));
        QVERIFY(w->AuditRecord());
        QCOMPARE(mb::script::last().text, QStringLiteral("审核成功！"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from DEIM_SHOUDRECEVEINI")), double(units));
        QCOMPARE(scalar(QStringLiteral("select count(*) from DEIM_SHOUDRECEVEINI where AUDIT = 1")), double(units));
        QCOMPARE(scalar(QStringLiteral("select ACCOUNTBALANCE from DEIM_SHOUDRECEVEINI where AUDIT = 1 and TRADEUNITIDX = %1").arg(unit)), 55.0);
        QCOMPARE(scalar(QStringLiteral("select total(ReceMoney) from RecePayLog where BillType < 0 and TradeID = %1").arg(unit)), 55.0);
        QCOMPARE(scalar(QStringLiteral("select total(ReceMoney) from RecePayLog where BillType < 0 and TradeID = %1").arg(first)), 1234.56);
        // The window stays on the audited row: locked.
        QCOMPARE(w->cltdsMain.fieldByName(QStringLiteral("TRADEUNITIDX")).asInteger(), unit);
        QVERIFY(!w->btnAuditData->isEnabled());
        QVERIFY(w->btnUnAuditData->isEnabled());
        QVERIFY(!w->ModifyRecord());
        QCOMPARE(mb::script::last().text, QStringLiteral("数据已审核!"));
        // The plain message: the application's title, no icon.
        QCOMPARE(mb::script::last().caption, mb::ApplicationTitle());
        QCOMPARE(mb::script::last().icon, mb::Icon::None);
        QVERIFY(w->UnauditRecord());
        QCOMPARE(mb::script::last().text, QStringLiteral("反审核成功！"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from RecePayLog where BillType < 0")), 0.0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from DEIM_SHOUDRECEVEINI where AUDIT = 1")), 0.0);
        QVERIFY(w->btnAuditData->isEnabled());
        // Search by pinyin: only rows whose code holds the text.
        const QString code = w->cltdsMain.fieldByName(QStringLiteral("PINYING")).asString();
        if (!code.isEmpty()) {
            w->GLNR->setText(code);
            w->RzComboBox1->setCurrentText(QStringLiteral("拼音码"));
            w->Search();
            QVERIFY(w->cltdsMain.recordCount() >= 1 && w->cltdsMain.recordCount() <= units);
            for (int r = 0; r < w->cltdsMain.recordCount(); ++r)
                QVERIFY(w->cltdsMain.valueAt(r, w->cltdsMain.fieldIndex(QStringLiteral("PINYING"))).toString().contains(code, Qt::CaseInsensitive));
            w->GLNR->clear();
            w->Search();
            QCOMPARE(w->cltdsMain.recordCount(), units);
        }
        w->cltdsMain.cancelUpdates();
    }

    // An amount typed in the receivable list's grid is the amount kept: 300.5 typed and ↓ leaves
    // 300.50 on the row and moves to the next one, the total following; the wheel over an amount being
    // typed leaves it as typed, and ↑ keeps it too.
    void typedAmountIsKept() {
        auto w = open<TOpeningList>("TFRM_SHLDRECEVEINI");
        QVERIFY(w);
        QVERIFY(w->cltdsMain.recordCount() >= 2);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(w->ModifyRecord());
        DBGrid* g = w->grdMain;
        const int column = w->dsMain->columnOfField(QStringLiteral("ACCOUNTBALANCE"));
        QVERIFY(column >= 0);
        const int amount = w->cltdsMain.fieldIndex(QStringLiteral("ACCOUNTBALANCE"));
        const auto value = [&](int row) { return w->cltdsMain.valueAt(row, amount).toDouble(); };
        const double others = w->cltdsMain.sum(QStringLiteral("ACCOUNTBALANCE")) - value(0) - value(1);
        const auto editing = [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus != g->viewport() && g->viewport()->isAncestorOf(focus);
        };
        const auto type = [&](int row, const QString& text) {
            g->setFocus();
            g->setCurrentIndex(w->dsMain->index(row, column));
            QTest::keyClick(g, text.at(0).toLatin1());
            QVERIFY(editing());
            QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        };
        type(0, QStringLiteral("300.5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(!editing());
        QCOMPARE(g->currentIndex(), w->dsMain->index(1, column));
        QCOMPARE(value(0), 300.5);
        QCOMPARE(g->cellText(w->dsMain->index(0, column)), QStringLiteral("300.50"));
        QCOMPARE(w->YsEdt->text(), NumberText(others + 300.5 + value(1), 2));

        type(1, QStringLiteral("20"));
        QWidget* editor = QApplication::focusWidget();
        turnWheel(editor, 120);
        QVERIFY(editing());
        QTest::keyClick(editor, Qt::Key_Up);
        QCOMPARE(g->currentIndex(), w->dsMain->index(0, column));
        QCOMPARE((QList<double>{value(0), value(1)}), (QList<double>{300.5, 20}));
        QCOMPARE(w->YsEdt->text(), NumberText(others + 320.5, 2));
        w->cltdsMain.cancelUpdates();
    }

    // The cash and bank list: one row per money account with empty amounts; 审核 stores them as 0, the
    // one typed as typed, and audits the whole list: the typed balance is in the books.
    void cashAndBankList() {
        auto w = open<TOpeningList>("TFRM_BankMoneyInitia");
        QVERIFY(w);
        const int accounts = int(scalar(QStringLiteral("select count(*) from BEIM_PAYMENTACCOUNT")));
        QVERIFY(accounts >= 2);
        QCOMPARE(w->cltdsMain.recordCount(), accounts);
        QVERIFY(w->cltdsMain.fieldByName(QStringLiteral("SUMMONEY")).isNull());
        w->cltdsMain.last();
        const int typed = w->cltdsMain.fieldByName(QStringLiteral("ACCOUNTIDX")).asInteger();
        QVERIFY(w->ModifyRecord());
        w->cltdsMain.fieldByName(QStringLiteral("SUMMONEY")).setValue(Variant(5000.50));
        w->cltdsMain.post();
        w->cltdsMain.first();
        const int account = w->cltdsMain.fieldByName(QStringLiteral("ACCOUNTIDX")).asInteger();
        w->btnAuditData->click();
        QCOMPARE(mb::script::last().text, QStringLiteral("审核成功！"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from DEIM_ACCOUNTINI where SUMMONEY = 0")), double(accounts - 1));
        QCOMPARE(scalar(QStringLiteral("select count(*) from DEIM_ACCOUNTINI where AUDIT = 1")), double(accounts));
        QCOMPARE(scalar(QStringLiteral("select AUDIT from DEIM_ACCOUNTINI where ACCOUNTIDX = %1").arg(account)), 1.0);
        QCOMPARE(scalar(QStringLiteral("select total(InMoney) - total(OutMoney) from AccountLog where BillType < 0 and AccountID = %1").arg(typed)), 5000.50);
        QVERIFY(!w->btnModify->isEnabled());
    }

    // 开帐 follows the client's state; the month window refuses today and closes yesterday, and takes
    // the closing back; the year-end closing asks first and sends nothing on No.
    void periodWindows() {
        AppClient->BooksOpened = true;
        {
            auto w = open<TFRM_OPENACCOUNT>("TFRM_OPENACCOUNT");
            QVERIFY(w);
            w->FormShow();
            QVERIFY(w->btnUnOpen->isEnabled());
            QVERIFY(!w->btnOpen->isEnabled());
            w->btnUnOpen->click();  // the demo has posted bills: refused
            QCOMPARE(mb::script::last().text, QStringLiteral("反开帐失败！"));
            QVERIFY(AppClient->BooksOpened);
            QVERIFY(!w->btnOpen->isEnabled());
        }
        {
            auto w = open<TFRM_MONTHBANANCE>("TFRM_MONTHBANANCE");
            QVERIFY(w);
            QCOMPARE(w->EndDateP->date(), QDate::currentDate());
            w->btnMonth->click();
            QCOMPARE(mb::script::last().text, QStringLiteral("请选择今天以前的日期月结！"));
            QCOMPARE(scalar(QStringLiteral("select count(*) from MonthClose")), 0.0);
            // The demo's books open on 1 January: a closing on 1 January or later is accepted.
            const QDate end = std::max(QDate::currentDate().addDays(-1), QDate(QDate::currentDate().year(), 1, 1));
            if (end < QDate::currentDate()) {
                w->EndDateP->setDate(end);
                w->btnMonth->click();
                QCOMPARE(mb::script::last().text, QStringLiteral("月结转成功！"));
                QCOMPARE(scalar(QStringLiteral("select count(*) from MonthClose")), 1.0);
                QVERIFY(IsDateCarriedHook(end));
                w->btnUnMonth->click();
                QCOMPARE(mb::script::last().text, QStringLiteral("反月结成功！"));
                // Under the month window's own caption, as a notice.
                QCOMPARE(mb::script::last().caption, QStringLiteral("月结！"));
                QCOMPARE(mb::script::last().icon, mb::Icon::Information);
                QCOMPARE(scalar(QStringLiteral("select count(*) from MonthClose")), 0.0);
            }
        }
        {
            auto w = open<TFRM_YEARBALANCE>("TFRM_YEARBALANCE");
            QVERIFY(w);
            mb::script::clearShown();
            mb::script::queue(mb::No);
            w->btnYear->click();
            QCOMPARE(mb::script::count(), 1);  // the question only
            QCOMPARE(scalar(QStringLiteral("select count(*) from YearClose")), 0.0);
        }
    }

private:
    static bool IsDateCarriedHook(const QDate& d) { return AppClient->IsDateCarried(AppClient->AccountIdx, QDateTime(d, QTime(0, 0))); }
};

QTEST_MAIN(PeriodsClientTest)
#include "tst_periods_client.moc"
