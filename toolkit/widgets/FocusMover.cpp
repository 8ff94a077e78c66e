/*
 * An application-wide key filter that moves the focus between the controls of one window: Enter
 * and Down go to the next control, Up to the previous one. eventFilter acts only on a key press
 * delivered to the focused widget inside window_. moveFor then walks up from that control to the
 * window and hands the key back to any control that uses it itself. Otherwise the focus chain is
 * walked the way Tab walks it. The "belqKeepKeys" property, set through keepKeys, lets a control
 * or one of its containers keep its own keys.
 */
#include "FocusMover.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace belq {

namespace {
const char* const kKeepKeys = "belqKeepKeys";
}

// Parented to the window, so it is deleted with it. Filtering on qApp sees the key before the
// focused control does.
FocusMover::FocusMover(QWidget* window) : QObject(window), window_(window) { qApp->installEventFilter(this); }

FocusMover::~FocusMover() {
    // The filter may outlive the application object at shutdown, hence the check of qApp.
    if (qApp) qApp->removeEventFilter(this);
}

void FocusMover::keepKeys(QWidget* control, bool on) {
    if (control) control->setProperty(kKeepKeys, on);
}

FocusMover::Move FocusMover::moveFor(QWidget* focus, int key) const {
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool down = key == Qt::Key_Down, up = key == Qt::Key_Up;
    if (!enter && !down && !up) return Move::None;
    // The control or one of its containers up to the window (a combo's line edit, a spin box's
    // edit) may keep the keys.
    for (QWidget* w = focus; w && w != window_; w = w->parentWidget()) {
        // The property is checked first, so it wins over every rule below.
        if (w->property(kKeepKeys).toBool()) return Move::None;
        if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w)) return Move::None;
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (combo->view() && combo->view()->isVisible()) return Move::None;
        }
        if (qobject_cast<QAbstractSpinBox*>(w) && (up || down)) return Move::None;
        if (qobject_cast<QAbstractButton*>(w) && enter) return Move::None;
    }
    // Enter and Down both give Next.
    return up ? Move::Previous : Move::Next;
}

bool FocusMover::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !active_ || !window_) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // The application filter sees events for every object; only the press sent to the focused
    // widget of this window is acted on.
    if (!w || w != QApplication::focusWidget() || !window_->isAncestorOf(w)) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const Move m = moveFor(w, ke->key());
    if (m == Move::None) return false;
    // QWidget::focusNextPrevChild is protected; walk the focus chain as Tab would.
    QWidget* next = w;
    // The walk skips controls outside the window, hidden, disabled or not reachable by Tab, and
    // controls with a focus proxy. It stops when it comes back round to w or runs out.
    do {
        next = m == Move::Next ? next->nextInFocusChain() : next->previousInFocusChain();
    } while (next && next != w &&
             !(window_->isAncestorOf(next) && next->isVisibleTo(window_) && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy()));
    // The key is consumed even when no other control qualifies.
    if (next && next != w) next->setFocus(m == Move::Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace belq
