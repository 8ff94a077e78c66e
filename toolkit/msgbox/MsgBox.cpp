#include "MsgBox.h"

#include <atomic>
#include "MsgBoxTexts.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QQueue>

#include <algorithm>

namespace belq::msgbox {

namespace {

struct ScriptState {
    QMutex mutex;
    bool active = false;
    QQueue<int> answers;
    QVector<ShownBox> shown;
    QStringList lastButtonTexts;  // the own captions of the last scripted box
};

ScriptState& state() {
    static ScriptState s;
    return s;
}

int defaultAnswer(Buttons b) {
    switch (b) {
        case Buttons::Ok:
        case Buttons::OkCancel:
            return Ok;
        case Buttons::RetryCancel:
            return Retry;
        case Buttons::YesNo:
        case Buttons::YesNoCancel:
            return Yes;
    }
    return Ok;
}

// What a box answers when the user closes it without a button (Esc, the title bar's ×); None: the box
// stays (a Yes/No box, whose answers both may drop the user's work).
int closedWithoutButton(Buttons b) {
    switch (b) {
        case Buttons::Ok:
            return Ok;
        case Buttons::YesNo:
            return None;
        default:
            return Cancel;
    }
}

// Keeps a box up through Esc and a close of its window until one of its buttons is pressed.
class StaysUntilAnswered : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Cancel)) return true;
        if (e->type() == QEvent::Close) {
            auto* box = qobject_cast<QMessageBox*>(watched);
            if (box && !box->clickedButton()) {
                e->ignore();
                return true;
            }
        }
        return false;
    }
};

int realBox(const QString& text, const QString& caption, Icon icon, Buttons buttons, const QStringList& buttonTexts) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return defaultAnswer(buttons);
    // Centred on the window the user works in: the active one, else the modal dialog on top (a
    // frameless window that the window manager has not activated yet).
    QWidget* owner = QApplication::activeWindow();
    if (!owner) owner = QApplication::activeModalWidget();
    QMessageBox box(owner);
    // A caption with the close box only: a message box is neither minimised nor maximised; a box that
    // cannot be closed without a button has none.
    const bool staysUp = closedWithoutButton(buttons) == None;
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (!staysUp) flags |= Qt::WindowCloseButtonHint;
    box.setWindowFlags(flags);
    StaysUntilAnswered stays;
    if (staysUp) box.installEventFilter(&stays);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
        case Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    struct B {
        QMessageBox::StandardButton sb;
        int code;
    };
    QVector<B> set;
    switch (buttons) {
        case Buttons::Ok:
            set = {{QMessageBox::Ok, Ok}};
            break;
        case Buttons::OkCancel:
            set = {{QMessageBox::Ok, Ok}, {QMessageBox::Cancel, Cancel}};
            break;
        case Buttons::RetryCancel:
            set = {{QMessageBox::Retry, Retry}, {QMessageBox::Cancel, Cancel}};
            break;
        case Buttons::YesNo:
            set = {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}};
            break;
        case Buttons::YesNoCancel:
            set = {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}, {QMessageBox::Cancel, Cancel}};
            break;
    }
    QMessageBox::StandardButtons sbs;
    for (const B& b : set) sbs |= b.sb;
    box.setStandardButtons(sbs);
    for (int i = 0; i < set.size() && i < buttonTexts.size(); ++i) box.button(set[i].sb)->setText(buttonTexts[i]);
    KeepCaptionWhole(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const B& b : set)
        if (clicked && clicked == box.button(b.sb)) return b.code;
    // Ended by the program rather than the user (a Yes/No box the user cannot close): it declines.
    return staysUp ? No : closedWithoutButton(buttons);
}

}  // namespace

void KeepCaptionWhole(QMessageBox& box) {
    // The spacer shares the buttons' row (the last): a row of its own would leave an empty strip along
    // the box's bottom edge.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(box.fontMetrics().horizontalAdvance(box.windowTitle()) + kCaptionAllowance, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      std::max(grid->rowCount() - 1, 0), 0, 1, grid->columnCount());
}

int showBox(const QString& text, const QString& caption, Icon icon, Buttons buttons, int kind, const char* routine) {
    return showBoxWithTexts(text, caption, icon, buttons, kind, routine, {});
}

namespace {
std::atomic<bool> heldBoxes{false};
}  // namespace

void setHeld(bool h) { heldBoxes = h; }
bool held() { return heldBoxes.load(); }

int showBoxWithTexts(const QString& text, const QString& givenCaption, Icon icon, Buttons buttons, int kind, const char* routine,
                     const QStringList& buttonTexts) {
    // A box without a caption of its own carries the application's title, never the program's name
    // that the windowing system would put in its place.
    const QString caption = givenCaption.isEmpty() ? ApplicationTitle() : givenCaption;
    if (heldBoxes) return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? No : closedWithoutButton(buttons);
    ScriptState& s = state();
    {
        QMutexLocker lock(&s.mutex);
        if (s.active) {
            ShownBox box;
            box.caption = caption;
            box.text = text;
            box.icon = icon;
            box.buttons = buttons;
            box.kind = kind;
            box.routine = QString::fromLatin1(routine);
            s.lastButtonTexts = buttonTexts;
            // The user's tries to close the box without a button, as a real box takes them.
            for (;;) {
                const int next = s.answers.isEmpty() ? defaultAnswer(buttons) : s.answers.dequeue();
                if (next != script::kEscape && next != script::kClose) {
                    box.answer = next;
                    break;
                }
                box.answer = closedWithoutButton(buttons);
                if (box.answer != None) break;
                box.refused << (next == script::kEscape ? QStringLiteral("Esc") : QStringLiteral("close"));
            }
            s.shown.append(box);
            return box.answer;
        }
    }
    return realBox(text, caption, icon, buttons, buttonTexts);
}

namespace {
bool kindStyle(int kind, bool withYesNoCancel, Icon* icon, Buttons* buttons) {
    switch (kind) {
        case 0:
            *icon = Icon::Information;
            *buttons = Buttons::Ok;
            return true;
        case 1:
            *icon = Icon::Warning;
            *buttons = Buttons::Ok;
            return true;
        case 2:
            *icon = Icon::Error;
            *buttons = Buttons::Ok;
            return true;
        case 3:
            *icon = Icon::Warning;
            *buttons = Buttons::RetryCancel;
            return true;
        case 4:
            *icon = Icon::Information;
            *buttons = Buttons::YesNo;
            return true;
        case 5:
            if (!withYesNoCancel) return false;
            *icon = Icon::Information;
            *buttons = Buttons::YesNoCancel;
            return true;
        default:
            return false;
    }
}
}  // namespace

int ShowMessageBox(const QString& text, const QString& caption, int kind) {
    Icon icon;
    Buttons buttons;
    if (!kindStyle(kind, false, &icon, &buttons)) return None;
    return showBox(text, caption, icon, buttons, kind, "ShowMessageBox");
}

int ShowMsgBox(const QString& text, const QString& caption, int kind) {
    Icon icon;
    Buttons buttons;
    if (!kindStyle(kind, true, &icon, &buttons)) return None;
    return showBox(text, caption, icon, buttons, kind, "ShowMsgBox");
}

int ShowPromptBox(const QString& text, int kind) {
    if (kind == 5) return None;
    return ShowMsgBox(text, kPromptCaption, kind);
}

bool AskYesNo(const QString& text) { return showBox(text, kPromptCaption, Icon::Question, Buttons::YesNo, -1, "AskYesNo") == Yes; }

namespace {
QString& titleStore() {
    static QString title;
    return title;
}
}  // namespace

void SetApplicationTitle(const QString& title) { titleStore() = title; }

QString ApplicationTitle() { return titleStore().isEmpty() ? QCoreApplication::applicationName() : titleStore(); }

void ShowMessage(const QString& text) { showBox(text, ApplicationTitle(), Icon::None, Buttons::Ok, -1, "ShowMessage"); }

void ShowNotice(const QString& text, const QString& caption) {
    showBox(text, caption.isEmpty() ? ApplicationTitle() : caption, Icon::Information, Buttons::Ok, 0, "ShowNotice");
}

namespace script {
void begin() {
    ScriptState& s = state();
    QMutexLocker lock(&s.mutex);
    s.active = true;
    s.answers.clear();
    s.shown.clear();
}
void end() {
    ScriptState& s = state();
    QMutexLocker lock(&s.mutex);
    s.active = false;
    s.answers.clear();
}
bool active() {
    ScriptState& s = state();
    QMutexLocker lock(&s.mutex);
    return s.active;
}
void queue(int answer) {
    ScriptState& s = state();
    QMutexLocker lock(&s.mutex);
    s.answers.enqueue(answer);
}
QVector<ShownBox> shown() {
    ScriptState& s = state();
    QMutexLocker lock(&s.mutex);
    return s.shown;
}
ShownBox last() {
    ScriptState& s = state();
    QMutexLocker lock(&s.mutex);
    return s.shown.isEmpty() ? ShownBox{} : s.shown.last();
}
int count() {
    ScriptState& s = state();
    QMutexLocker lock(&s.mutex);
    return int(s.shown.size());
}
void clearShown() {
    ScriptState& s = state();
    QMutexLocker lock(&s.mutex);
    s.shown.clear();
}
QStringList lastButtonTexts() {
    ScriptState& s = state();
    QMutexLocker lock(&s.mutex);
    return s.lastButtonTexts;
}
}  // namespace script

}  // namespace belq::msgbox
