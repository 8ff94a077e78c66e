/*
 * Builds the shared small dialogs and their entry routines. The progress window is a single
 * frameless window kept in a guarded static pointer. BeginProgress shows or reuses it,
 * StepProgress advances it and repaints at once because the caller's loop holds the event loop,
 * and EndProgress closes it. The save choice, text and number inputs keep their answer in a member
 * when a button fires, and their routine reads it after exec. The one-value input writes its
 * answer into a shared static record instead, because its window frees itself on close.
 */
#include "SmallDialogs.h"

#include "MsgBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace belq {

namespace {

// Centres w on the frame of `over`, or on the primary screen's free area when `over` is null. With
// neither, the window stays where it is.
void centreOn(QWidget* w, const QWidget* over) {
    QRect area;
    if (over)
        area = over->frameGeometry();
    else if (const QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid()) w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

}  // namespace

// ---------------------------------------------------------------- progress window

namespace {
// A QPointer, so it turns null by itself once the self-freeing window is deleted.
QPointer<TProgressForm>& progressRef() {
    static QPointer<TProgressForm> p;
    return p;
}
}  // namespace

TProgressForm::TProgressForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("ProgressForm"));
    // Closing deletes the window, which is why CloseProgress only drops the pointer instead of
    // deleting.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(416, 77);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);  // the grooved panel
    panel->setLineWidth(2);
    outer->addWidget(panel);
    auto* lay = new QVBoxLayout(panel);
    lay->setContentsMargins(12, 8, 12, 10);
    LabMessage = new QLabel(panel);
    LabMessage->setObjectName(QStringLiteral("LabMessage"));
    suiProgressBar1 = new QProgressBar(panel);
    suiProgressBar1->setObjectName(QStringLiteral("suiProgressBar1"));
    suiProgressBar1->setTextVisible(false);
    suiProgressBar1->setRange(0, 100);
    suiProgressBar1->setValue(0);
    lay->addWidget(LabMessage);
    lay->addWidget(suiProgressBar1);
    centreOn(this, nullptr);
}

void TProgressForm::repaintNow() {
    repaint();
    // Lets the window system map and expose the window; user input waits for the loop's end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ShowProgress() {
    auto& ref = progressRef();
    // One window at a time: a second call reuses the existing one.
    if (!ref) ref = new TProgressForm(nullptr);
    ref->show();
}

void CloseProgress() {
    auto& ref = progressRef();
    if (ref) ref->close();  // frees itself
    // Cleared at once because the deletion runs later from the event loop; this way
    // CurrentProgressForm answers null right after the call.
    ref = nullptr;
}

void BeginProgress(int maximum, const QString& message) {
    ShowProgress();
    TProgressForm* f = progressRef();
    f->LabMessage->setText(message);
    // The value goes to 0 before the maximum changes. 0 lies inside the new range, so a smaller
    // maximum does not reset the bar.
    f->suiProgressBar1->setValue(0);
    f->suiProgressBar1->setMaximum(maximum);
    f->repaintNow();
}

void StepProgress() {
    TProgressForm* f = progressRef();
    // Without an open window the step does nothing. Past the maximum, QProgressBar ignores the new
    // value, so the bar stays full.
    if (!f) return;
    f->suiProgressBar1->setValue(f->suiProgressBar1->value() + 1);
    f->repaintNow();
}

void EndProgress() { CloseProgress(); }

TProgressForm* CurrentProgressForm() { return progressRef(); }

// ---------------------------------------------------------------- save choice

TFRM_SetDialog::TFRM_SetDialog(QWidget* parent) : TFRM_JIBEN(parent) {
    // Only the close box on the border.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("FRM_SetDialog"));
    setWindowTitle(QStringLiteral("过账提示"));
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("请选择单据的处理！"), this);
    top->addWidget(picture);
    top->addWidget(text, 1);
    lay->addLayout(top);
    auto* buttons = new QHBoxLayout;
    btnAudit = new QPushButton(QStringLiteral("审核过账"), this);
    btnSave = new QPushButton(QStringLiteral("保存单据"), this);
    btnCancel = new QPushButton(QStringLiteral("取消操作"), this);
    for (QPushButton* b : {btnAudit, btnSave, btnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    lay->addLayout(buttons);
    // Each button stores its answer before closing. The close box sets none, so answer_ keeps
    // CancelOperation (0).
    connect(btnAudit, &QPushButton::clicked, this, [this] {
        answer_ = SaveAndAudit;
        accept();
    });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        answer_ = SaveOnly;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        answer_ = CancelOperation;
        reject();
    });
    resize(330, 120);
}

int ShowSetDialog() {
    auto* dlg = new TFRM_SetDialog(nullptr);
    centreOn(dlg, QApplication::activeWindow());
    dlg->exec();
    // Read before the dialog is deleted, so the answer outlives it.
    const int answer = dlg->answer();
    delete dlg;
    return answer;
}

// ---------------------------------------------------------------- text and number inputs

TOkCancelInput::TOkCancelInput(QWidget* parent) : TFRM_JIBEN(parent) { setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint); }

void TOkCancelInput::addOkCancelRow(QVBoxLayout* lay, bool alignRight) {
    actOk = new QAction(QStringLiteral("确定"), this);
    actOk->setObjectName(QStringLiteral("actOk"));
    actCancle = new QAction(QStringLiteral("取消"), this);
    actCancle->setObjectName(QStringLiteral("actCancle"));
    auto* buttons = new QHBoxLayout;
    if (alignRight) buttons->addStretch();
    // A button per action, captioned as it and triggering it.
    const auto buttonOf = [&](QAction* a) {
        // autoDefault is off so that Enter on a focused button does not press it; the base window
        // moves the focus on Enter instead.
        auto* b = new QPushButton(a->text(), this);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        return b;
    };
    btnOk = buttonOf(actOk);
    btnCancel = buttonOf(actCancle);
    lay->addLayout(buttons);
    // Only 取消 is bound here; each input connects actOk to its own confirm step.
    connect(actCancle, &QAction::triggered, this, &QDialog::reject);
}

// ---------------------------------------------------------------- free text

TFRM_WriteText::TFRM_WriteText(QWidget* parent) : TOkCancelInput(parent) {
    setObjectName(QStringLiteral("FRM_WriteText"));
    setWindowTitle(QStringLiteral("请填写"));
    auto* lay = new QVBoxLayout(this);
    mmoText = new QPlainTextEdit(this);
    mmoText->setObjectName(QStringLiteral("mmoText"));
    lay->addWidget(mmoText);
    addOkCancelRow(lay, true);
    // The memo's text is taken only on 确定, an empty memo included; 取消 leaves the preset from
    // setText.
    connect(actOk, &QAction::triggered, this, [this] {
        result_ = mmoText->toPlainText();
        accept();
    });
    resize(360, 220);
}

void TFRM_WriteText::setText(const QString& text) {
    mmoText->setPlainText(text);
    // The preset doubles as the answer, so a cancelled dialog hands the text back unchanged.
    result_ = text;
}

void InputText(const QString& text, QString& resultText) {
    auto* dlg = new TFRM_WriteText(nullptr);
    dlg->setText(text);
    centreOn(dlg, QApplication::activeWindow());
    dlg->exec();
    // resultText is always overwritten: with the memo's text when confirmed, otherwise with
    // `text`.
    resultText = dlg->resultText();
    delete dlg;
}

// ---------------------------------------------------------------- number

QString FloatToText(double value) {
    // Both 0 and -0 compare equal to 0 and give "0". Other values use the C locale, so the point
    // is '.' and there are no group separators. For example, 1.0/3 gives "0.333333333333333" and
    // 100 gives "100".
    if (value == 0) return QStringLiteral("0");
    return QLocale::c().toString(value, 'g', 15);
}

TWriteNumber::TWriteNumber(QWidget* parent) : TOkCancelInput(parent) {
    setObjectName(QStringLiteral("WriteNumber"));
    setWindowTitle(QString());
    auto* lay = new QVBoxLayout(this);
    EdtInputNumber = new QLineEdit(this);
    EdtInputNumber->setObjectName(QStringLiteral("EdtInputNumber"));
    // The key filter runs in eventFilter: the window already watches the keys of its controls (key
    // preview), so no filter of its own is put on the edit.
    lay->addWidget(EdtInputNumber);
    addOkCancelRow(lay, false);
    connect(actOk, &QAction::triggered, this, [this] { confirm(); });
    resize(220, 70);
}

void TWriteNumber::setValue(double value) {
    result_ = value;
    EdtInputNumber->setText(FloatToText(value));
}

bool TWriteNumber::acceptsChar(const QString& text, QChar ch) {
    // Backspace always passes and only ASCII digits count, so a full-width digit is refused. A
    // point passes only while the text has none, so typing "1.2.3" leaves "1.23".
    if (ch == QLatin1Char('\b')) return true;
    if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) return true;
    return ch == QLatin1Char('.') && !text.contains(QLatin1Char('.'));
}

bool TWriteNumber::eventFilter(QObject* watched, QEvent* e) {
    if (watched == EdtInputNumber && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        const int key = ke->key();
        // Keys that type nothing (moves, Delete, Enter, Esc, Tab) are not filtered.
        const bool typesText = !ke->text().isEmpty() && key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape && key != Qt::Key_Tab &&
                               key != Qt::Key_Backtab && key != Qt::Key_Delete;
        if (typesText) {
            // Backspace is tested as '\b' whatever text the event carries; other keys are tested
            // by their first character.
            const QChar ch = key == Qt::Key_Backspace ? QLatin1Char('\b') : ke->text().at(0);
            // Events carrying several characters are dropped whole. A dropped key returns true, so
            // neither the edit nor the base filter sees it.
            if (ke->text().size() != 1 || !acceptsChar(EdtInputNumber->text(), ch)) return true;  // dropped
        }
    }
    // Everything else, the non-text keys included, goes to the base window's filter, which moves
    // the focus.
    return TFRM_JIBEN::eventFilter(watched, e);
}

void TWriteNumber::confirm() {
    const QString text = EdtInputNumber->text();
    // An empty edit confirms as 0 without a conversion.
    if (text.isEmpty()) {
        result_ = 0;
        accept();
        return;
    }
    bool ok = false;
    // Read in the C locale after trimming: "3." gives 3, while "." alone fails.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) {
        // The conversion error of the number text; the window stays open.
        msgbox::ShowMessageBox(QStringLiteral("'%1' is not a valid floating point value").arg(text), msgbox::ApplicationTitle(), 2);
        return;
    }
    result_ = v;
    accept();
}

double InputNumber(double value) {
    auto* dlg = new TWriteNumber(nullptr);
    dlg->setValue(value);
    centreOn(dlg, QApplication::activeWindow());
    dlg->exec();
    // A rejected dialog answers the preset, whatever was typed.
    const double result = dlg->result() == QDialog::Accepted ? dlg->resultValue() : value;
    delete dlg;
    return result;
}

// ---------------------------------------------------------------- one value with a check box

namespace {
// One shared record for the value input: the open form, whether it was confirmed, and the
// confirmed texts.
struct InputEditState {
    QPointer<TInputEditForm> form;
    bool accepted = false;
    QString value, checkValue;
};
InputEditState& inputState() {
    static InputEditState s;
    return s;
}
}  // namespace

TInputEditForm::TInputEditForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("InputEditForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* lay = new QVBoxLayout(this);
    lbl1 = new QLabel(this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    edt1 = new QLineEdit(this);
    edt1->setObjectName(QStringLiteral("edt1"));
    chk1 = new QCheckBox(this);
    chk1->setObjectName(QStringLiteral("chk1"));
    lay->addWidget(lbl1);
    lay->addWidget(edt1);
    lay->addWidget(chk1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btn1 = new QPushButton(QStringLiteral("确定"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn2 = new QPushButton(QStringLiteral("取消"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn1->setAutoDefault(false);
    btn2->setAutoDefault(false);
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    lay->addLayout(buttons);
    connect(btn1, &QPushButton::clicked, this, [this] { confirm(); });
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    resize(300, 130);
}

void TInputEditForm::confirm() {
    // A blank or all-space value is refused with a message and the form stays open. The stored
    // value is the untrimmed text, so " a " stays " a ".
    if (edt1->text().trimmed().isEmpty()) {
        msgbox::ShowMessage(QStringLiteral("请输入非空的值"));
        return;
    }
    InputEditState& s = inputState();
    // Only the form the record currently tracks writes its answer, so an older form cannot
    // overwrite the answer of a newer call.
    if (s.form == this) {
        s.accepted = true;
        s.value = edt1->text();
        // A hidden check box stays unchecked, so without one the answer is "0".
        s.checkValue = chk1->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
    accept();
}

bool InputEditValue(const QString& caption, const QString& prompt, QString& value, QString& checkValue, const QString& checkCaption, bool showCheckBox) {
    InputEditState& s = inputState();
    // Reset first, so a call that ends by cancel or close answers false even after an earlier
    // confirmed call.
    s.accepted = false;
    delete s.form.data();  // a window of this kind left from before
    auto* form = new TInputEditForm(nullptr);
    s.form = form;
    form->setWindowTitle(caption);
    form->lbl1->setText(prompt);
    form->edt1->setText(value);
    form->chk1->setVisible(showCheckBox);
    if (showCheckBox) {
        form->chk1->setText(checkCaption);
        // Only "1" ticks the box; any other text leaves it clear.
        form->chk1->setChecked(checkValue == QLatin1String("1"));
    }
    centreOn(form, QApplication::activeWindow());
    form->exec();  // closing frees the window (WA_DeleteOnClose) and empties the reference
    // Read from the shared record, not from the form, which may already be gone. On cancel, value
    // and checkValue keep the caller's texts.
    if (s.accepted) {
        value = s.value;
        checkValue = s.checkValue;
    }
    return s.accepted;
}

TInputEditForm* CurrentInputEditForm() { return inputState().form; }

}  // namespace belq
