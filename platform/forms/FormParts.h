#pragma once
// Pieces the window bases share: the standard action set of the bill-style windows and the
// tool bar / status bar frame around a window's body.

#include <QAction>
#include <QString>
#include <QVector>

class QMenuBar;
class QStatusBar;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace belq {

// The 16 standard actions (captions as the windows show them). Owned by the window.
struct BillActions {
    QAction* ActADD = nullptr;           // 添加
    QAction* ActModify = nullptr;        // 修改
    QAction* ActDelete = nullptr;        // 删除
    QAction* ActRefresh = nullptr;       // 刷新
    QAction* ActHelp = nullptr;          // 帮助 (no behaviour)
    QAction* ActExitForm = nullptr;      // 退出
    QAction* actCanCel = nullptr;        // 取消
    QAction* actPrioB = nullptr;         // 前一单
    QAction* actNextB = nullptr;         // 后一单
    QAction* actFirstB = nullptr;        // 第一单
    QAction* actLastB = nullptr;         // 最后一单
    QAction* actCancleData = nullptr;    // 作废
    QAction* actUnCancleData = nullptr;  // 反作废
    QAction* actAuditData = nullptr;     // 审核
    QAction* actUnAuditData = nullptr;   // 反审核
    QAction* actSaveData = nullptr;      // 保存

    void create(QWidget* owner);
    QVector<QAction*> all() const;
};

// Makes an action with a caption and an object name, owned by `owner`.
QAction* makeAction(QWidget* owner, const char* objectName, const QString& caption);

// `window` once `prepare(window)` has run; nullptr, the window freed, when it threw.
template <class W, class Prepare>
W* preparedOrNull(W* window, Prepare&& prepare);

// Shows `dialog` modally once `prepare(dialog)` has run and frees it after; returns what `savedOf(dialog)`
// says when it closes (false, the dialog freed at once, when the preparation threw).
template <class D, class Prepare, class SavedOf>
bool execPrepared(D* dialog, Prepare&& prepare, SavedOf savedOf);

// The frame of the list and bill windows: the tool bar "tlbr_main" and the status bar "stbr_main" (no size
// grip), made for `window`; `frameBody` stacks them around the body, which takes the room left, with no
// margins or spacing, under the menu bar when there is one.
QToolBar* makeMainToolBar(QWidget* window);
QStatusBar* makeMainStatusBar(QWidget* window);
void frameBody(QWidget* window, QToolBar* toolBar, QWidget* body, QStatusBar* statusBar, QMenuBar* menuBar = nullptr);

// A new widget of type W, made from `args` (its caption, its parent, ...) and named `objectName`.
template <class W, class... Args>
W* makeNamed(const char* objectName, Args&&... args);

// Names and titles a fixed-size dialog that has a title bar but no close or system buttons.
void setUpFixedDialog(QWidget* dialog, const char* objectName, const QString& title, int width, int height);

// Runs an action's operation and shows any error it raised instead of letting it leave the slot.
template <class F>
void runGuarded(F&& f);
void showOperationError(const QString& text);

}  // namespace belq

#include <QDialog>
#include <QPointer>

#include <exception>
#include <utility>

namespace belq {
template <class W, class Prepare>
W* preparedOrNull(W* window, Prepare&& prepare) {
    try {
        prepare(window);
    } catch (...) {
        delete window;
        return nullptr;
    }
    return window;
}

template <class D, class Prepare, class SavedOf>
bool execPrepared(D* dialog, Prepare&& prepare, SavedOf savedOf) {
    QPointer<D> guard(dialog);
    if (!preparedOrNull(dialog, prepare)) return false;
    bool saved = false;
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, &saved, savedOf](int) { saved = savedOf(dialog); });
    dialog->exec();
    if (guard) {
        saved = savedOf(guard.data());
        delete guard.data();
    }
    return saved;
}

template <class W, class... Args>
W* makeNamed(const char* objectName, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)...);
    w->setObjectName(QString::fromLatin1(objectName));
    return w;
}

template <class F>
void runGuarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        showOperationError(QString::fromUtf8(e.what()));
    }
}
}  // namespace belq
