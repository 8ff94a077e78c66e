#pragma once
// The small shared dialogs: the progress window of long loops, the save choice of the bills, the
// free-text, number and one-value inputs. Each entry routine creates its window, shows it (modally,
// except the progress window) and hands the answer back; modal windows are freed by their routines.
// The save choice, the text and the number input sit on the plain dialog base, so Enter/Down and Up
// move the focus between their controls and F1 opens the help file there as in every other window.

#include "FrmRoot.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace belq {

// ---------------------------------------------------------------- progress window

class TProgressForm : public QWidget {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);
    QLabel* LabMessage = nullptr;
    QProgressBar* suiProgressBar1 = nullptr;
    // Paints the window now: the loop that drives it keeps the event loop busy.
    void repaintNow();
};

void ShowProgress();
void CloseProgress();
void BeginProgress(int maximum, const QString& message);
void StepProgress();
void EndProgress();
// The open progress window, nullptr when none.
TProgressForm* CurrentProgressForm();

// ---------------------------------------------------------------- save choice

class TFRM_SetDialog : public TFRM_JIBEN {
    Q_OBJECT
public:
    // Answers of ShowSetDialog.
    enum Answer { CancelOperation = 0, SaveOnly = 1, SaveAndAudit = 2 };

    explicit TFRM_SetDialog(QWidget* parent = nullptr);
    int answer() const { return answer_; }

    QPushButton* btnAudit = nullptr;   // "审核过账"
    QPushButton* btnSave = nullptr;    // "保存单据"
    QPushButton* btnCancel = nullptr;  // "取消操作"

private:
    int answer_ = CancelOperation;
};

// 1 save only, 2 save and audit, 0 cancel or closed.
int ShowSetDialog();

// ---------------------------------------------------------------- text and number inputs

// The base of the free-text and number inputs: a frameless dialog whose "确定"/"取消" actions have a
// button row under the window's own control; "取消" rejects, each input binds "确定" itself.
class TOkCancelInput : public TFRM_JIBEN {
    Q_OBJECT
public:
    QAction* actOk = nullptr;
    QAction* actCancle = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    explicit TOkCancelInput(QWidget* parent);
    // Makes the actions and adds their row to `lay`, pushed to the right when `alignRight`.
    void addOkCancelRow(QVBoxLayout* lay, bool alignRight);
};

class TFRM_WriteText : public TOkCancelInput {
    Q_OBJECT
public:
    explicit TFRM_WriteText(QWidget* parent = nullptr);
    // The preset text; also the result until "确定" takes the memo's text.
    void setText(const QString& text);
    QString resultText() const { return result_; }

    QPlainTextEdit* mmoText = nullptr;

private:
    QString result_;
};

void InputText(const QString& text, QString& resultText);

// ---------------------------------------------------------------- number

class TWriteNumber : public TOkCancelInput {
    Q_OBJECT
public:
    explicit TWriteNumber(QWidget* parent = nullptr);
    void setValue(double value);
    double resultValue() const { return result_; }
    // The key filter of the edit: may `ch` be typed into an edit holding `text`?
    static bool acceptsChar(const QString& text, QChar ch);

    QLineEdit* EdtInputNumber = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void confirm();
    double result_ = 0;
};

// The number in the general text form (up to 15 significant digits, no thousands separators).
QString FloatToText(double value);
double InputNumber(double value);

// ---------------------------------------------------------------- one value with a check box

class TInputEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TInputEditForm(QWidget* parent = nullptr);

    QLabel* lbl1 = nullptr;
    QLineEdit* edt1 = nullptr;
    QCheckBox* chk1 = nullptr;
    QPushButton* btn1 = nullptr;  // "确定"
    QPushButton* btn2 = nullptr;  // "取消"

private:
    void confirm();
};

bool InputEditValue(const QString& caption, const QString& prompt, QString& value, QString& checkValue, const QString& checkCaption, bool showCheckBox);
// The value-input window while one is open, nullptr otherwise.
TInputEditForm* CurrentInputEditForm();

}  // namespace belq
