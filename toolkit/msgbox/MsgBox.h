#pragma once
// The one message-box layer of the client. Every notice and question goes through showBox(), which
// either shows a modal QMessageBox owned by the active window or, while a script is active, records
// the box and answers from the script without showing anything.

#include <QString>
#include <QStringList>
#include <QVector>

class QMessageBox;

namespace belq::msgbox {

// A short text must not cut a box's caption: the box is at least as wide as its caption plus this
// allowance for the title bar's icon and buttons. Every box of the client and of the updater is
// widened so, by KeepCaptionWhole (call it once the caption is set).
inline constexpr int kCaptionAllowance = 160;
void KeepCaptionWhole(QMessageBox& box);

// Button codes returned to callers.
enum Button : int { None = 0, Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

enum class Icon : int { None = 0, Information, Warning, Error, Question };

// Button sets.
enum class Buttons : int { Ok = 0, OkCancel, RetryCancel, YesNo, YesNoCancel };

// Everything a box would have shown.
struct ShownBox {
    QString caption;
    QString text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    int kind = -1;    // the kind number passed by the caller, -1 for AskYesNo and the plain dialog
    QString routine;  // "ShowMessageBox", "ShowMsgBox", "AskYesNo", "ShowMessage", "ShowNotice", "ShowException"
    int answer = 0;   // the code returned to the caller
    // The tries to close the box without a button that it stood through, in their order: "Esc", "close"
    // (its title bar's ×). Only a Yes/No box stands through them.
    QStringList refused{};
};

// The core: shows (or scripts) one box and returns the pressed button's code. A box closed without
// a button (Esc, its title bar's ×) answers Cancel when the set has Cancel and OK when OK is its only
// button. A Yes/No box cannot be closed so: it asks the window manager for no × and stays up through
// Esc and a close of its window (a × the window manager draws all the same, Alt+F4) until the user
// presses Yes or No, since either answer may be the one that drops his work ("数据没有保存, 保存数据？" drops the bill on
// No, "是否确定退出单据？" on Yes) and the box cannot tell which. An empty caption becomes the
// application's title (ApplicationTitle()): every box of the client carries one title.
int showBox(const QString& text, const QString& caption, Icon icon, Buttons buttons, int kind, const char* routine);

// Holding: while held, no box is shown (nor recorded by a script) and each answers what declines its
// question: No where the set has No, else what closing it without a button answers. The client holds
// the boxes after it told the user that his log-in ended, while the windows that were working answer
// their failed calls and close.
void setHeld(bool held);
bool held();

// Shared routine of the forms: kinds 0 information/OK, 1 warning/OK, 2 error/OK, 3 warning/Retry+Cancel,
// 4 information/Yes+No. Any other kind shows nothing and answers 0.
int ShowMessageBox(const QString& text, const QString& caption, int kind);

// The application-server client's copy: the same kinds plus 5 information/Yes+No+Cancel.
int ShowMsgBox(const QString& text, const QString& caption, int kind);

// The caption of prompts: "提示信息".
inline const QString kPromptCaption = QStringLiteral("提示信息");

// ShowMsgBox with the caption "提示信息", kinds 0 to 4 (5 and others show nothing, answer 0).
int ShowPromptBox(const QString& text, int kind);

// Yes/No question with the question icon under "提示信息"; true for Yes.
bool AskYesNo(const QString& text);

// The plain dialog: the application's title as caption, no icon, one OK button.
void ShowMessage(const QString& text);

// A notice of a finished operation ("作废成功！", "保存成功！"): the information icon, one OK button,
// under the window's caption when one is given, else the application's title.
void ShowNotice(const QString& text, const QString& caption = QString());

// The application's title (the caption of plain dialogs and of the default exception box). It is
// kept here rather than as Qt's display name, which Qt would append to every window title.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();  // the program's name until a title is set

// Scripting for tests. While active, no real box is ever shown: each box is recorded and answered
// with the next queued code, or with its default (OK, Retry, Yes) when the queue is empty. The user's
// tries to close a box without a button are queued as kEscape and kClose: the box answers them as a
// real box does (Cancel, OK), or, a Yes/No box, records them in `refused` and takes the next code.
namespace script {
inline constexpr int kEscape = -1;  // the Esc key
inline constexpr int kClose = -2;   // the title bar's ×

void begin();  // activates scripting and clears queue and record
void end();
bool active();
void queue(int answer);
QVector<ShownBox> shown();
ShownBox last();  // empty ShownBox when nothing was shown
int count();
void clearShown();
}  // namespace script

}  // namespace belq::msgbox
