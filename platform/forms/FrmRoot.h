#pragma once
// The root of the client's windows and the plain dialog base.
//
// THostedForm (and so TFRM_ROOT) is a QDialog that implements IFormInformation, so one class serves both as a window hosted
// in the main window's work area (the main window puts it into a QMdiSubWindow when it creates it) and
// as a modal dialog run with exec(). Every window on it previews the keys of its controls
// (FormKeyDown runs before the focused control sees a key), opens the help file on F1 and moves the
// focus with Enter/Down (next) and Up (previous).
//
// Closing: closeEvent runs FormCloseQuery (may refuse) and then FormClose, which chooses what happens
// to the window (CloseAction). Escape and done()/reject() go through the same path, so a hosted window
// never disappears without its close rule. A window shown through the interface (Show) is hosted: when
// its close rule answers Free it is deleted after the close; a modal dialog belongs to its opener,
// which reads its results after exec() and frees it (stack object or its own delete).

#include "FormInformation.h"
#include "Variant.h"

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QMdiSubWindow;

namespace belq {

class FocusMover;

// The hosted-window machinery shared by the two root classes (TFRM_ROOT and TNewForm): the 17
// interface methods, the work-area frame, the close path and the key preview with the F1 help.
class THostedForm : public QDialog, public IFormInformation {
    Q_OBJECT
public:
    // What a close does with the window (chosen by FormClose).
    enum class CloseAction { None, Hide, Free, Minimize };

    explicit THostedForm(QWidget* parent = nullptr);
    ~THostedForm() override;

    // ---- IFormInformation (17 methods, in order)
    HResult SetParam(int param, const Variant& value) override;  // nothing
    HResult BringToFront() override;
    HResult GetAvailable(bool& available) override;  // always true
    HResult Close() override;
    HResult Show() override;
    HResult GetName(QString& name) override;  // unique among the open windows
    HResult Maximize() override;
    HResult Minimize() override;
    HResult SetCaption(const QString& caption) override;
    HResult SetLeft(int left) override;
    HResult SetTop(int top) override;
    HResult SetHeight(int height) override;
    HResult SetWidth(int width) override;
    HResult GetFormStyle(int& style) override;  // 0 normal (hosted windows too)
    HResult GetCaption(QString& caption) override;
    HResult BeforeShow() override;  // nothing
    HResult SetAlignClient() override;

    // ---- Overridable text hook: does nothing here.
    virtual void TextHook(const QString& text);

    // ---- Keys
    // With key preview on, runs before the focused control sees a key of this window; set `key` to 0
    // to swallow it. The base opens the help file on F1 and leaves the key as it is.
    virtual void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool on) { keyPreview_ = on; }
    // Opens the help file through the help viewer of this client (closing a viewer it started
    // before); shows the broken-help text when that fails.
    void ShowHelpFile();
    // <program folder>/help/Quorvelhelp.chm
    static QString HelpFilePath();

    // ---- Closing and hosting
    // Closes the window together with the work-area frame that hosts it, if any. False when the
    // window refused to close.
    bool CloseWindow();
    // True once the window was shown through the interface (hosted); a hosted window is freed when
    // its close rule says Free.
    bool IsHosted() const { return hosted_; }
    void SetHosted(bool hosted) { hosted_ = hosted; }
    // The work-area frame this window sits in, or nullptr when it is a top-level window.
    QMdiSubWindow* HostFrame() const;

    // QDialog: result codes go through the close rule too.
    void done(int result) override;
    // A window of its own whose size its code has set is placed before its native window is made.
    void setVisible(bool visible) override;

protected:
    // Asked before the window closes; set canClose to false to keep it open.
    virtual void FormCloseQuery(bool& canClose);
    // Decides what the close does; the default leaves Hide.
    virtual void FormClose(CloseAction& action);

    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // A window of its own (a modal dialog, a picker) opens centred on its owner the first time.
    void showEvent(QShowEvent* e) override;
    // Where a window of its own goes when it first opens; the default centres it on its owner.
    virtual void PlaceWindow();
    bool eventFilter(QObject* watched, QEvent* e) override;

    // The window or the work-area frame around it (moves, sizes and window states act on it).
    QWidget* frame() const;
    // Shown when the help file cannot be opened.
    QString helpBrokenText_ = QStringLiteral(" help.chm 帮助文件损坏！");

private:
    bool hosted_ = false;
    bool nameFixed_ = false;
    bool keyPreview_ = false;
    bool placed_ = false;
};

// The root window: key preview on, F1 help, focus movement by Enter/Down/Up, three shared actions.
class TFRM_ROOT : public THostedForm {
    Q_OBJECT
public:
    explicit TFRM_ROOT(QWidget* parent = nullptr);

    // ---- Shared actions without behaviour ("保存界面", "清除界面", "输入法设置")
    QAction* actSaveControlSet = nullptr;
    QAction* actClearControlSet = nullptr;
    QAction* actSetIme = nullptr;

    // The focus mover of the window (Enter/Down next, Up previous); active by default.
    FocusMover* DosMove() const { return dosMove_; }

private:
    FocusMover* dosMove_ = nullptr;
};

// The plain dialog base: the close rule of hosted windows and three bill-navigation fields.
class TFRM_JIBEN : public TFRM_ROOT {
    Q_OBJECT
public:
    explicit TFRM_JIBEN(QWidget* parent = nullptr);

    int FBillIdx = 0;     // IDX of the bill to move from
    Variant FMasterData;  // account-set IDX going in, master packet coming back
    Variant FDetailData;  // detail packet coming back

protected:
    // Frees the window and removes it (by name) from the open-window list.
    void FormClose(CloseAction& action) override;
};

// The close rule shared by the bases: the action becomes Free and the window leaves the open-window
// list (and its tab). A name that is not in the list (a modal dialog) changes nothing.
void FreeAndUnregister(IFormInformation* form, THostedForm::CloseAction& action);

}  // namespace belq
