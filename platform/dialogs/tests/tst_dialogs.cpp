/*
 * Qt Test cases for the small dialogs and the import list. Modal entry routines are driven through
 * answerModal, which queues a step that finds the running dialog and presses its buttons while the
 * routine's exec waits. The other checks build the dialog directly and click or send keys. init
 * begins the message-box script and cleanup ends it; tests read the recorded boxes through count()
 * and last(). The progress window and the value input are also checked for freeing themselves, by
 * polling until their guarded pointers go null.
 */
#include "DBGrid.h"
#include "FrmRoot.h"
#include "ImportDuplicatedList.h"
#include "MsgBox.h"
#include "SmallDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

using namespace belq;

namespace {

// Runs `answer` on the modal dialog of type D once it is showing.
template <class D, class F>
void answerModal(F answer) {
    // The zero timer fires once the routine's modal exec spins its event loop. The step then polls
    // up to 200 times at 10 ms, about two seconds, before failing the whole run with qFatal.
    QTimer::singleShot(0, qApp, [answer] {
        for (int i = 0; i < 200; ++i) {
            if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
                answer(d);
                return;
            }
            QTest::qWait(10);
        }
        qFatal("no modal dialog appeared");
    });
}

}  // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void init() { msgbox::script::begin(); }
    void cleanup() { msgbox::script::end(); }

    void setDialogAnswers_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("保存单据") << "保存单据" << 1;
        QTest::newRow("审核过账") << "审核过账" << 2;
        QTest::newRow("取消操作") << "取消操作" << 0;
        // An empty press closes by the close box, which leaves the default answer 0.
        QTest::newRow("close box") << "" << 0;
    }
    void setDialogAnswers() {
        QFETCH(QString, press);
        QFETCH(int, answer);
        TFRM_SetDialog dlg;
        QCOMPARE(dlg.windowTitle(), QString("过账提示"));
        QVERIFY(dlg.findChild<QLabel*>() != nullptr);
        // Left to right: 审核过账, 保存单据, 取消操作.
        QCOMPARE(dlg.btnAudit->text(), QString("审核过账"));
        dlg.show();
        // Checked after show so that the layout has placed the buttons.
        QVERIFY(dlg.btnAudit->x() < dlg.btnSave->x() && dlg.btnSave->x() < dlg.btnCancel->x());
        if (press.isEmpty()) {
            dlg.close();
        } else {
            // Buttons are found by caption, so the rows also check the three captions.
            for (auto* b : dlg.findChildren<QPushButton*>())
                if (b->text() == press) QTest::mouseClick(b, Qt::LeftButton);
        }
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.answer(), answer);
    }

    void showSetDialogRoutine() {
        answerModal<TFRM_SetDialog>([](TFRM_SetDialog* d) { d->btnSave->click(); });
        QCOMPARE(ShowSetDialog(), 1);
        // Closing without a button gives 0 from the routine too.
        answerModal<TFRM_SetDialog>([](TFRM_SetDialog* d) { d->close(); });
        QCOMPARE(ShowSetDialog(), 0);
    }

    void inputText() {
        QString result = "old";
        answerModal<TFRM_WriteText>([](TFRM_WriteText* d) {
            QCOMPARE(d->mmoText->toPlainText(), QString("preset"));
            d->mmoText->setPlainText("changed");
            d->btnCancel->click();
        });
        // Cancel after editing hands back the preset, not the changed memo.
        InputText("preset", result);
        QCOMPARE(result, QString("preset"));
        answerModal<TFRM_WriteText>([](TFRM_WriteText* d) {
            d->mmoText->clear();
            d->actOk->trigger();
        });
        InputText("preset", result);
        // A confirmed empty memo gives an empty result, not the preset.
        QCOMPARE(result, QString(""));
        answerModal<TFRM_WriteText>([](TFRM_WriteText* d) {
            d->mmoText->setPlainText("第一行\n第二行");
            d->btnOk->click();
        });
        InputText("", result);
        QCOMPARE(result, QString("第一行\n第二行"));
    }

    // Typed keys -> the edit's text, starting from an empty edit.
    void numberKeyFilter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("digits and one point") << "12.5"
                                              << "12.5";
        QTest::newRow("second point refused") << "1.2.3"
                                              << "1.23";
        QTest::newRow("point first") << ".5"
                                     << ".5";
        // Signs are refused, so "-5+" leaves only the digit.
        QTest::newRow("no sign") << "-5+"
                                 << "5";
        QTest::newRow("letters and blanks refused") << "a1 b2e"
                                                    << "12";
        QTest::newRow("comma refused") << "1,5"
                                       << "15";
        // The full-width digit lies outside ASCII '0' to '9' and is dropped.
        QTest::newRow("full-width digit refused") << "１2"
                                                  << "2";
    }
    void numberKeyFilter() {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        TWriteNumber dlg;
        dlg.EdtInputNumber->clear();
        dlg.show();
        for (QChar ch : typed) {  // as the keyboard delivers them, also for characters beyond Latin-1
            // ASCII characters get their matching key code; others get Qt::Key_unknown with the
            // character as text. Each event is sent straight to the edit, so it passes through the
            // window's filter as a typed key would.
            QKeyEvent press(QEvent::KeyPress, ch.unicode() < 128 ? QKeySequence(QString(ch))[0].key() : Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(dlg.EdtInputNumber, &press);
        }
        QCOMPARE(dlg.EdtInputNumber->text(), text);
    }

    void numberEditingKeys() {
        TWriteNumber dlg;
        dlg.setValue(12.5);
        QCOMPARE(dlg.EdtInputNumber->text(), QString("12.5"));
        dlg.show();
        dlg.EdtInputNumber->setFocus();
        // Cursor to the end, so the following keys act after "12.5".
        dlg.EdtInputNumber->end(false);
        // Refused because the text already holds a point.
        QTest::keyClick(dlg.EdtInputNumber, '.');
        QCOMPARE(dlg.EdtInputNumber->text(), QString("12.5"));
        QTest::keyClick(dlg.EdtInputNumber, Qt::Key_Backspace);
        // Two backspaces remove "5" and ".", leaving "12".
        QTest::keyClick(dlg.EdtInputNumber, Qt::Key_Backspace);
        QCOMPARE(dlg.EdtInputNumber->text(), QString("12"));
        QTest::keyClick(dlg.EdtInputNumber, '.');  // allowed again once the point is gone
        QTest::keyClick(dlg.EdtInputNumber, Qt::Key_Left);
        // Left moves before the new point; Delete, which the filter lets through, removes it.
        QTest::keyClick(dlg.EdtInputNumber, Qt::Key_Delete);
        QCOMPARE(dlg.EdtInputNumber->text(), QString("12"));
    }

    // The entry dialogs are windows of the root: Enter and Down move on from the edit, Up moves back,
    // and the memo keeps Enter for its new lines.
    void entryDialogsMoveTheFocus() {
        TWriteNumber dlg;
        QVERIFY(qobject_cast<TFRM_JIBEN*>(&dlg));
        dlg.setValue(3);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.EdtInputNumber->setFocus();
        QTRY_VERIFY(dlg.EdtInputNumber->hasFocus());
        // Enter in the edit moves the focus to 确定 and does not confirm, so the dialog stays
        // visible.
        QTest::keyClick(dlg.EdtInputNumber, Qt::Key_Return);
        QTRY_VERIFY(dlg.btnOk->hasFocus());
        QVERIFY(dlg.isVisible());
        QTest::keyClick(dlg.btnOk, Qt::Key_Up);
        QTRY_VERIFY(dlg.EdtInputNumber->hasFocus());
        QCOMPARE(dlg.EdtInputNumber->text(), QString("3"));
        dlg.close();

        TFRM_WriteText text;
        QVERIFY(qobject_cast<TFRM_JIBEN*>(&text));
        text.setText("a");
        text.show();
        QApplication::setActiveWindow(&text);
        QVERIFY(QTest::qWaitForWindowActive(&text));
        text.mmoText->setFocus();
        QTRY_VERIFY(text.mmoText->hasFocus());
        text.mmoText->moveCursor(QTextCursor::End);
        // In the memo, Enter types a new line and the focus stays put.
        QTest::keyClick(text.mmoText, Qt::Key_Return);
        QVERIFY(text.mmoText->hasFocus());
        QCOMPARE(text.mmoText->toPlainText(), QString("a\n"));
        text.close();

        // The save choice is checked only for its base class; parented to dlg, it is freed with
        // it.
        QVERIFY(qobject_cast<TFRM_JIBEN*>(new TFRM_SetDialog(&dlg)));
    }

    void inputNumberAnswers_data() {
        QTest::addColumn<double>("preset");
        QTest::addColumn<QString>("edit");  // text put into the edit; "<cancel>" presses 取消
        QTest::addColumn<double>("answer");
        QTest::newRow("ok") << 12.5 << "7.25" << 7.25;
        // An empty edit answers 0, not the preset.
        QTest::newRow("empty gives 0") << 12.5 << "" << 0.0;
        QTest::newRow("trailing point") << 1.0 << "3." << 3.0;
        QTest::newRow("cancel keeps preset") << 12.5 << "<cancel>" << 12.5;
    }
    void inputNumberAnswers() {
        QFETCH(double, preset);
        QFETCH(QString, edit);
        QFETCH(double, answer);
        answerModal<TWriteNumber>([edit](TWriteNumber* d) {
            if (edit == "<cancel>") {
                // A typed value is discarded on cancel.
                d->EdtInputNumber->setText("99");
                d->btnCancel->click();
                return;
            }
            d->EdtInputNumber->setText(edit);
            d->btnOk->click();
        });
        QCOMPARE(InputNumber(preset), answer);
    }

    void inputNumberUnreadable() {
        TWriteNumber dlg;
        dlg.setValue(4);
        dlg.show();
        // A lone point passes the key filter but fails the conversion, so one message box shows
        // the text in quotes.
        dlg.EdtInputNumber->setText(".");
        dlg.btnOk->click();
        QVERIFY(dlg.isVisible());  // stays open after the conversion error
        QCOMPARE(msgbox::script::count(), 1);
        QVERIFY(msgbox::script::last().text.contains("'.'"));
        dlg.EdtInputNumber->setText("8");
        dlg.btnOk->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.resultValue(), 8.0);
        QCOMPARE(FloatToText(1.0 / 3), QString("0.333333333333333"));
        QCOMPARE(FloatToText(100), QString("100"));
    }

    void inputEditValue() {
        // A blank preset value and a check text of "1", with the box hidden.
        QString value = "  ", check = "1";
        answerModal<TInputEditForm>([](TInputEditForm* d) {
            QCOMPARE(d->windowTitle(), QString("样式名称"));
            QCOMPARE(d->lbl1->text(), QString("请输入新名称："));
            QVERIFY(d->chk1->isHidden());
            // The blank preset is refused through ShowMessage and the form stays open.
            d->btn1->click();  // blank: refused, stays open
            QCOMPARE(msgbox::script::last().text, QString("请输入非空的值"));
            QCOMPARE(msgbox::script::last().routine, QString("ShowMessage"));
            QVERIFY(d->isVisible());
            d->edt1->setText(" a ");
            d->btn1->click();
        });
        QVERIFY(InputEditValue("样式名称", "请输入新名称：", value, check, "默认", false));
        QCOMPARE(value, QString(" a "));
        QCOMPARE(check, QString("0"));  // no check box: "0"
        // The form frees itself after exec. The guarded pointer turns null only once the deferred
        // deletion runs, so the check polls.
        QTRY_COMPARE(CurrentInputEditForm(), nullptr);

        answerModal<TInputEditForm>([](TInputEditForm* d) {
            QVERIFY(!d->chk1->isHidden());
            QCOMPARE(d->chk1->text(), QString("默认"));
            // check now holds "0" from the first call, so the box starts clear.
            QVERIFY(!d->chk1->isChecked());
            d->chk1->setChecked(true);
            d->btn1->click();
        });
        QVERIFY(InputEditValue("c", "p", value, check, "默认", true));
        QCOMPARE(check, QString("1"));

        answerModal<TInputEditForm>([](TInputEditForm* d) {
            QVERIFY(d->chk1->isChecked());  // "1" ticks it
            d->edt1->setText("changed");
            d->btn2->click();
        });
        // Cancel returns false and leaves both texts as they were.
        QVERIFY(!InputEditValue("c", "p", value, check, "默认", true));
        QCOMPARE(value, QString(" a "));
        QCOMPARE(check, QString("1"));
        QTRY_COMPARE(CurrentInputEditForm(), nullptr);
    }

    void progressWindow() {
        QCOMPARE(CurrentProgressForm(), nullptr);
        StepProgress();  // without a window: nothing
        BeginProgress(10, "正在刷新库存数量...");
        TProgressForm* f = CurrentProgressForm();
        QVERIFY(f && f->isVisible());
        QCOMPARE(f->size(), QSize(416, 77));
        QVERIFY(f->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!f->suiProgressBar1->isTextVisible());
        StepProgress();
        StepProgress();
        QCOMPARE(f->suiProgressBar1->value(), 2);
        // A second BeginProgress resets text, value and maximum on the same window.
        BeginProgress(5, "第二次");
        QCOMPARE(CurrentProgressForm(), f);  // reused, not a second window
        QCOMPARE(f->LabMessage->text(), QString("第二次"));
        QCOMPARE(f->suiProgressBar1->value(), 0);
        QCOMPARE(f->suiProgressBar1->maximum(), 5);
        int windows = 0;
        // Counts the progress windows among all top-level windows to prove no second one was made.
        for (QWidget* w : QApplication::topLevelWidgets()) windows += qobject_cast<TProgressForm*>(w) != nullptr;
        QCOMPARE(windows, 1);
        QPointer<TProgressForm> watch(f);
        EndProgress();
        QCOMPARE(CurrentProgressForm(), nullptr);
        QTRY_VERIFY(watch.isNull());  // it frees itself
        // A second EndProgress with no window left does nothing.
        EndProgress();
    }

    void importListKinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("caption");
        QTest::newRow("0") << 0 << "导入货品资料[条码]重复记录如下"
                           << "导入资料错误";
        QTest::newRow("1") << 1 << "导入往来单位资料[条码]重复记录如下"
                           << "导入资料错误";
        QTest::newRow("-1") << -1 << "导入货品资料错误如下"
                            << "导入资料错误";
        QTest::newRow("99") << 99 << "个别计价货品明细"
                            << "资料导入提示";
        QTest::newRow("98") << 98 << "销售价低于成本价货品明细"
                            << "销售审核提示";
    }
    void importListKinds() {
        QFETCH(int, kind);
        QFETCH(QString, heading);
        QFETCH(QString, caption);
        DataPacket p;
        p.fields = {{"编号", FieldType::Integer}, {"货品编码", FieldType::String, 20}, {"错误描述", FieldType::String, 200}};
        // Rows out of 编号 order, so the error kind's sort shows in recNo and in the first 编号.
        p.rows = {{Variant(int32_t(3)), Variant("G3"), Variant("c")},
                  {Variant(int32_t(1)), Variant("G1"), Variant("a")},
                  {Variant(int32_t(2)), Variant("G2"), Variant("b")}};
        Tfrm_ImportDuplicatedLst dlg;
        dlg.load(Variant(p), kind, "[条码]");
        QCOMPARE(dlg.StaticTxt->text(), heading);
        QCOMPARE(dlg.windowTitle(), caption);
        QCOMPARE(dlg.btnExit->text(), QString("退    出"));
        QCOMPARE(dlg.cds.recordCount(), 3);
        DBGrid* g = dlg.DbGrd;
        int shown = 0;
        // Counts visible grid columns: the error kind keeps two of the three fields, the other
        // kinds show all three.
        for (int c = 0; c < g->model()->columnCount(); ++c) shown += !g->isColumnHidden(c);
        if (kind == -1) {
            QCOMPARE(shown, 2);
            QCOMPARE(g->column("编号")->width, 30);
            QCOMPARE(g->column("错误描述")->width, 600);
            QCOMPARE(dlg.cds.recNo(), 1);
            QCOMPARE(dlg.cds.fieldByName("编号").asInteger(), 1);  // sorted by 编号
        } else {
            QCOMPARE(shown, 3);
        }
    }

    void importListRoutine() {
        DataPacket p;
        // Fields without rows, so the dialog opens on an empty grid.
        p.fields = {{"编号", FieldType::Integer}};
        answerModal<Tfrm_ImportDuplicatedLst>([](Tfrm_ImportDuplicatedLst* d) {
            QCOMPARE(d->StaticTxt->text(), QString("个别计价货品明细"));
            d->btnExit->click();
        });
        ShowImportDuplicatedList(Variant(p), 99, "");
        // After the routine returns, no import-list window is left among the top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets())  // freed by the routine
            QVERIFY(!qobject_cast<Tfrm_ImportDuplicatedLst*>(w));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
