/*
 * Qt Test cases for the message-box layer. They cover the kind tables of ShowMessageBox and
 * ShowMsgBox, queued scripted answers, captions that fall back to the application title, scripted
 * Esc and × tries, and real offscreen boxes. init and cleanup bracket every case with
 * script::begin and script::end, so boxes are recorded and answered from the queue instead of
 * shown. realBoxCodes turns scripting off to drive real QMessageBox windows, answering each one
 * through whenBoxShows while the box's exec() is running.
 */
#include "MsgBox.h"

#include <QApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace belq::msgbox;

class TestMsgBox : public QObject {
    Q_OBJECT
private slots:
    // script::begin clears the queue and the record, so each case starts with count() at 0.
    void init() { script::begin(); }
    // end discards any unused queued answers so they cannot answer a box in the next case.
    void cleanup() { script::end(); }

    void kinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("appClientCopy");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultAnswer");
        const int info = int(Icon::Information), warn = int(Icon::Warning), err = int(Icon::Error);
        // Every row is added once for each routine. Expected answers are raw Button codes: 1 Ok, 4
        // Retry, 6 Yes.
        for (bool copy : {false, true}) {
            const char* r = copy ? "ShowMsgBox" : "ShowMessageBox";
            QTest::addRow("%s 0", r) << 0 << copy << true << info << int(Buttons::Ok) << 1;
            QTest::addRow("%s 1", r) << 1 << copy << true << warn << int(Buttons::Ok) << 1;
            QTest::addRow("%s 2", r) << 2 << copy << true << err << int(Buttons::Ok) << 1;
            QTest::addRow("%s 3", r) << 3 << copy << true << warn << int(Buttons::RetryCancel) << 4;
            QTest::addRow("%s 4", r) << 4 << copy << true << info << int(Buttons::YesNo) << 6;
            // Kinds -1 and 6 are in neither table, so nothing is recorded and the answer is 0
            // (None).
            QTest::addRow("%s -1", r) << -1 << copy << false << 0 << 0 << 0;
            QTest::addRow("%s 6", r) << 6 << copy << false << 0 << 0 << 0;
        }
        // Kind 5 is rejected by ShowMessageBox but shows Yes/No/Cancel through ShowMsgBox.
        QTest::addRow("ShowMessageBox 5") << 5 << false << false << 0 << 0 << 0;
        QTest::addRow("ShowMsgBox 5") << 5 << true << true << info << int(Buttons::YesNoCancel) << 6;
    }
    void kinds() {
        QFETCH(int, kind);
        QFETCH(bool, appClientCopy);
        QFETCH(bool, shows);
        // Nothing is queued, so a shown box answers its set's default.
        const int answer = appClientCopy ? ShowMsgBox(QStringLiteral("正文"), QStringLiteral("标题"), kind)
                                         : ShowMessageBox(QStringLiteral("正文"), QStringLiteral("标题"), kind);
        if (!shows) {
            QCOMPARE(answer, 0);
            QCOMPARE(script::count(), 0);
            return;
        }
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, defaultAnswer);
        QCOMPARE(answer, defaultAnswer);
        QCOMPARE(script::count(), 1);
        const ShownBox b = script::last();
        QCOMPARE(b.caption, QStringLiteral("标题"));
        QCOMPARE(b.text, QStringLiteral("正文"));
        QCOMPARE(int(b.icon), icon);
        QCOMPARE(int(b.buttons), buttons);
        QCOMPARE(b.kind, kind);
    }

    void queuedAnswersAndPrompt() {
        // The queue is consumed in order: No answers the ShowMessageBox call, then Yes answers the
        // first AskYesNo.
        script::queue(No);
        script::queue(Yes);
        QCOMPARE(ShowMessageBox(QStringLiteral("删除吗？"), QStringLiteral("提示信息"), 4), int(No));
        QVERIFY(AskYesNo(QStringLiteral("继续吗？")));
        QCOMPARE(script::last().caption, QStringLiteral("提示信息"));
        QCOMPARE(script::last().icon, Icon::Question);
        QCOMPARE(script::last().buttons, Buttons::YesNo);
        script::queue(No);
        QVERIFY(!AskYesNo(QStringLiteral("继续吗？")));

        // clearShown empties the record but leaves scripting active. A count of 0 after the next
        // call therefore shows that kind 5 was rejected before any box was made.
        script::clearShown();
        QCOMPARE(ShowPromptBox(QStringLiteral("x"), 5), 0);
        QCOMPARE(script::count(), 0);
        // Kind 2 is error/OK, so the default answer is Ok, which is 1.
        QCOMPARE(ShowPromptBox(QStringLiteral("x"), 2), 1);
        QCOMPARE(script::last().caption, QStringLiteral("提示信息"));
        QCOMPARE(script::last().icon, Icon::Error);

        ShowMessage(QStringLiteral("::出错"));
        QCOMPARE(script::last().routine, QStringLiteral("ShowMessage"));
        QCOMPARE(script::last().icon, Icon::None);
        QCOMPARE(script::last().text, QStringLiteral("::出错"));

        // A finished operation's notice: the same caption, with the information icon.
        SetApplicationTitle(QStringLiteral("标题"));
        // No caption is given, so the notice takes the title set just above.
        ShowNotice(QStringLiteral("作废成功！"));
        QCOMPARE(script::last().caption, QStringLiteral("标题"));
        QCOMPARE(script::last().icon, Icon::Information);
        QCOMPARE(script::last().buttons, Buttons::Ok);
        // A box given no caption carries the application's title too, whichever routine shows it;
        // a caption of its own stays.
        ShowMessageBox(QStringLiteral("不能选择相同的账户"), QString(), 1);
        // The caption falls back to the title inside showBox, so it holds for ShowMessageBox as
        // well.
        QCOMPARE(script::last().caption, QStringLiteral("标题"));
        QCOMPARE(script::last().icon, Icon::Warning);
        ShowMsgBox(QStringLiteral("x"), QString(), 0);
        QCOMPARE(script::last().caption, QStringLiteral("标题"));
        ShowMsgBox(QStringLiteral("x"), QStringLiteral("收款单"), 0);
        QCOMPARE(script::last().caption, QStringLiteral("收款单"));
        // The title is kept in a static that outlives this case, so it is reset to the program's
        // name for the cases after it.
        SetApplicationTitle(QString());
    }

    // Esc and the title bar's × scripted: a box with Cancel answers Cancel, one of OK alone OK; a Yes/No
    // box stands through both and answers the button pressed after them (the default when none is queued).
    void scriptedCloseWithoutButton_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("tries");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("refused");
        // The negative codes that stand for Esc and the title bar's ×.
        const int esc = script::kEscape, close = script::kClose;
        QTest::newRow("OK, Esc") << 0 << QList<int>{esc} << int(Ok) << QStringList{};
        QTest::newRow("Retry/Cancel, ×") << 3 << QList<int>{close} << int(Cancel) << QStringList{};
        QTest::newRow("Yes/No/Cancel, Esc") << 5 << QList<int>{esc} << int(Cancel) << QStringList{};
        // The Yes/No box refuses both tries, records them in order, and then takes the queued No.
        QTest::newRow("Yes/No, Esc, ×, No") << 4 << QList<int>{esc, close, int(No)} << int(No) << QStringList{QStringLiteral("Esc"), QStringLiteral("close")};
        QTest::newRow("Yes/No, ×, Esc, Yes") << 4 << QList<int>{close, esc, int(Yes)} << int(Yes)
                                             << QStringList{QStringLiteral("close"), QStringLiteral("Esc")};
        // After the refused Esc the queue is empty, so the box answers its default, Yes.
        QTest::newRow("Yes/No, Esc, nothing queued") << 4 << QList<int>{esc} << int(Yes) << QStringList{QStringLiteral("Esc")};
    }
    void scriptedCloseWithoutButton() {
        QFETCH(int, kind);
        QFETCH(QList<int>, tries);
        QFETCH(int, answer);
        QFETCH(QStringList, refused);
        // Queued before the box is shown, because the scripted loop dequeues one code per try.
        for (int t : tries) script::queue(t);
        QCOMPARE(ShowMsgBox(QStringLiteral("数据没有保存, 保存数据？"), QStringLiteral("销售开单"), kind), answer);
        QCOMPARE(script::count(), 1);
        QCOMPARE(script::last().answer, answer);
        QCOMPARE(script::last().refused, refused);
        // Nothing of the script is left over for the next box.
        QCOMPARE(ShowMsgBox(QStringLiteral("x"), QStringLiteral("y"), 0), int(Ok));
        QVERIFY(script::last().refused.isEmpty());
    }

    // The real box (offscreen): Esc on Retry/Cancel answers Cancel, a click on No answers 7. A Yes/No box
    // asks for no × and stays up through Esc and a close of its window; then the button pressed answers.
    void realBoxCodes() {
        // Scripting is turned off so showBox reaches realBox. QTEST_MAIN supplies a QApplication,
        // so realBox does not fall back to the default answer.
        script::end();
        // The hook is set before the call because exec() blocks; the timer fires inside the box's
        // own event loop.
        whenBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        // Esc ends the box without a clicked button, which on Retry/Cancel gives Cancel.
        QCOMPARE(ShowMessageBox(QStringLiteral("重试？"), QStringLiteral("提示"), 3), int(Cancel));
        whenBoxShows([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
        QCOMPARE(ShowMessageBox(QStringLiteral("是否？"), QStringLiteral("提示"), 4), int(No));
        for (const bool yes : {true, false}) {
            bool stood = false, closeButton = true;
            whenBoxShows([&stood, &closeButton, yes](QMessageBox* box) {
                closeButton = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
                QTest::keyClick(box, Qt::Key_Escape);
                // Esc is also typed at the focused button, so the refusal is tested for a key that
                // reaches the box from its child.
                QTest::keyClick(box->button(QMessageBox::Yes), Qt::Key_Escape);  // from the focused button, as typed
                box->close();
                // Lets the close event be delivered and refused before visibility is checked.
                QCoreApplication::processEvents();
                // True only if the box stayed up through two Esc presses and a close, with no
                // button recorded as clicked.
                stood = box->isVisible() && !box->clickedButton();
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            QCOMPARE(ShowMsgBox(QStringLiteral("数据没有保存, 保存数据？"), QStringLiteral("销售开单"), 4), int(yes ? Yes : No));
            QVERIFY(stood);
            QVERIFY(!closeButton);
        }
        // A box with Cancel keeps its ×, and Esc answers Cancel.
        bool cancelClose = false;
        whenBoxShows([&cancelClose](QMessageBox* box) {
            cancelClose = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            // On a box whose set has Cancel, the close is accepted and answers Cancel.
            box->close();
        });
        QCOMPARE(ShowMsgBox(QStringLiteral("保存？"), QStringLiteral("提示"), 5), int(Cancel));
        QVERIFY(cancelClose);
        // The buttons end where the box's bottom margin begins: no empty strip below them; and the
        // box is as wide as its caption needs.
        int below = -1, margin = -1, wide = 0, need = 0;
        whenBoxShows([&](QMessageBox* box) {
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            // Distance from the OK button's bottom edge to the box's bottom edge.
            below = box->height() - ok->mapTo(box, QPoint(0, ok->height())).y();
            margin = box->layout()->contentsMargins().bottom();
            wide = box->width();
            // 160 matches kCaptionAllowance.
            need = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 160;
            ok->click();
        });
        ShowMessageBox(QStringLiteral("好"), QStringLiteral("一个相当长的提示框标题"), 0);
        // Allows 2 pixels beyond the layout's bottom margin.
        QVERIFY2(below >= 0 && below <= margin + 2, qPrintable(QStringLiteral("%1 below the buttons, margin %2").arg(below).arg(margin)));
        QVERIFY(wide >= need);
    }

private:
    // Polls until the modal box is up, then answers it once (queued, outside the timer's slot).
    static void whenBoxShows(std::function<void(QMessageBox*)> answer) {
        // Parenting the timer to qApp keeps it alive after whenBoxShows returns; deleteLater
        // removes it once it has answered.
        auto* poll = new QTimer(qApp);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Before exec() shows the box, there may be no modal widget yet, or it may not be
            // visible.
            if (!box || !box->isVisible()) return;
            // Stopped first, so the box is answered exactly once.
            poll->stop();
            poll->deleteLater();
            // Queued so that the answer runs from the box's event loop, outside the timer's slot.
            QMetaObject::invokeMethod(
                box, [box, answer] { answer(box); }, Qt::QueuedConnection);
        });
        poll->start();
    }
};

// QTEST_MAIN builds a QApplication, which the real boxes need.
QTEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
