#pragma once
// The key layer of the windows: Enter and Down move the focus to the next control of the window, Up
// to the previous one, before the focused control sees the key. The window may be a top-level window
// or one hosted inside another (a work-area child): only its own descendants are moved between.
//
// Controls that keep their own keys: multi-line edits, item views (grids, trees, lists), a combo box
// or any control whose drop-down is open (the drop-down has the keys then); spin boxes and date edits
// keep Up and Down (they step their value); buttons keep Enter (it presses them). A window keeps a
// control's keys for itself with FocusMover::keepKeys(control) (for instance an edit whose Enter runs
// a search). Keys with Ctrl, Alt or Meta held are never taken.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace belq {

class FocusMover : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application for `window` and is owned by it.
    explicit FocusMover(QWidget* window);
    ~FocusMover() override;

    static FocusMover* install(QWidget* window) { return new FocusMover(window); }

    void setActive(bool active) { active_ = active; }
    bool active() const { return active_; }

    // The control handles Enter, Up and Down itself (on = true) or is moved from again (false).
    static void keepKeys(QWidget* control, bool on = true);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum class Move { None, Next, Previous };
    Move moveFor(QWidget* focus, int key) const;

    QPointer<QWidget> window_;
    bool active_ = true;
};

}  // namespace belq
