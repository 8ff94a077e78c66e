#include "FrmRoot.h"

#include "AppClient.h"
#include "DialogPlacement.h"
#include "FocusMover.h"
#include "MsgBox.h"
#include "ShellOpen.h"
#include "WorkArea.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <algorithm>

#include <utility>

namespace belq {

namespace {

// Runs f and turns any exception into a failure code (the interface never lets one escape).
template <class F>
HResult trapped(F&& f) {
    return guardedCall(std::forward<F>(f));
}

}  // namespace

THostedForm::THostedForm(QWidget* parent) : QDialog(parent) { qApp->installEventFilter(this); }

THostedForm::~THostedForm() {
    if (qApp) qApp->removeEventFilter(this);
}

TFRM_ROOT::TFRM_ROOT(QWidget* parent) : THostedForm(parent) {
    setWindowTitle(QStringLiteral("FRM_ROOT"));
    SetKeyPreview(true);
    actSaveControlSet = new QAction(QStringLiteral("保存界面"), this);
    actSaveControlSet->setObjectName(QStringLiteral("actSaveControlSet"));
    actClearControlSet = new QAction(QStringLiteral("清除界面"), this);
    actClearControlSet->setObjectName(QStringLiteral("actClearControlSet"));
    actSetIme = new QAction(QStringLiteral("输入法设置"), this);
    actSetIme->setObjectName(QStringLiteral("actSetIme"));
    dosMove_ = FocusMover::install(this);
    // The window previews a key before the focus mover sees it: a key that FormKeyDown takes (sets to
    // 0) moves no focus. The filter installed last runs first.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

QMdiSubWindow* THostedForm::HostFrame() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

QWidget* THostedForm::frame() const {
    if (QMdiSubWindow* sub = HostFrame()) return sub;
    return const_cast<THostedForm*>(this);
}

// ---- IFormInformation

HResult THostedForm::SetParam(int, const Variant&) { return kSOk; }

HResult THostedForm::BringToFront() {
    return trapped([&] {
        QWidget* f = frame();
        f->raise();
        if (QMdiSubWindow* sub = HostFrame()) {
            if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
        }
    });
}

HResult THostedForm::GetAvailable(bool& available) {
    available = true;
    return kSOk;
}

HResult THostedForm::Close() {
    return trapped([&] { CloseWindow(); });
}

HResult THostedForm::Show() {
    return trapped([&] {
        hosted_ = true;
        if (QMdiSubWindow* sub = HostFrame()) {
            QWidget::show();
            sub->show();
        } else {
            QWidget::show();
        }
    });
}

HResult THostedForm::GetName(QString& name) {
    return trapped([&] {
        if (!nameFixed_) {
            // The registry keeps windows by name: a second window of the same class gets "_1", "_2"...
            QString base = objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
            base = base.mid(base.lastIndexOf(QLatin1Char(':')) + 1);
            QString candidate = base;
            for (int n = 1; AppClient && AppClient->OpenFormNames.indexOf(candidate) >= 0; ++n) candidate = base + QLatin1Char('_') + QString::number(n);
            setObjectName(candidate);
            nameFixed_ = true;
        }
        name = objectName();
    });
}

HResult THostedForm::Maximize() {
    return trapped([&] {
        frame()->showMaximized();
        if (HostFrame()) QWidget::show();
    });
}

HResult THostedForm::Minimize() {
    return trapped([&] { frame()->showMinimized(); });
}

HResult THostedForm::SetCaption(const QString& caption) {
    return trapped([&] { setWindowTitle(caption); });
}

HResult THostedForm::SetLeft(int left) {
    return trapped([&] { AsNormalFrame(HostFrame(), [&] { frame()->move(left, frame()->y()); }); });
}

HResult THostedForm::SetTop(int top) {
    return trapped([&] { AsNormalFrame(HostFrame(), [&] { frame()->move(frame()->x(), top); }); });
}

HResult THostedForm::SetHeight(int height) {
    return trapped([&] { AsNormalFrame(HostFrame(), [&] { frame()->resize(frame()->width(), height); }); });
}

HResult THostedForm::SetWidth(int width) {
    return trapped([&] { AsNormalFrame(HostFrame(), [&] { frame()->resize(width, frame()->height()); }); });
}

HResult THostedForm::GetFormStyle(int& style) {
    style = windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? 3 : 0;
    return kSOk;
}

HResult THostedForm::GetCaption(QString& caption) {
    return trapped([&] { caption = windowTitle(); });
}

HResult THostedForm::BeforeShow() { return kSOk; }

HResult THostedForm::SetAlignClient() {
    return trapped([&] {
        QWidget* f = frame();
        if (QWidget* p = f->parentWidget()) f->setGeometry(p->contentsRect());
    });
}

// ---- Hooks and keys

void THostedForm::TextHook(const QString&) {}

QString THostedForm::HelpFilePath() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/Quorvelhelp.chm")); }

void THostedForm::ShowHelpFile() {
    if (!shell::HelpViewer::instance().open(HelpFilePath())) msgbox::ShowMessage(helpBrokenText_);
}

void THostedForm::FormKeyDown(int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_F1) ShowHelpFile();
}

bool THostedForm::eventFilter(QObject* watched, QEvent* e) {
    if (!keyPreview_ || e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    // A key event travels up the parents when the control ignores it; preview it once, at the
    // control that has the focus (or the window itself when nothing has it).
    QWidget* focus = QApplication::focusWidget();
    if (w != (focus ? focus : static_cast<QWidget*>(this))) return false;
    if (w != this && !isAncestorOf(w)) return false;
    // The innermost window owning the control previews it (a dialog inside a dialog).
    for (QWidget* p = w; p && p != this; p = p->parentWidget())
        if (qobject_cast<THostedForm*>(p)) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    int key = ke->key();
    FormKeyDown(key, ke->modifiers());
    return key == 0;
}

void THostedForm::PlaceWindow() { PlaceOnOwner(this); }

void THostedForm::setVisible(bool visible) {
    // On X11 a window moved after its native window exists and before it is mapped may be left
    // where Qt does not know it: the server's note of the move reaches Qt only after the window
    // manager has taken the window into a frame it has not placed yet, Qt reads the window's
    // position then (the frame's origin), and a window manager that maps a frameless window
    // exactly where it asked to be sends no later word. Boxes centred on that window then open
    // off-centre. A frameless window whose size is known is therefore placed before its native
    // window is made. The others are placed by the show event: a framed one is centred with its
    // frame, known only once its native window exists (and the window manager, moving it into its
    // frame, tells it where it stands), one sized by its layout gets its size when shown.
    if (visible && !placed_ && isWindow() && !HostFrame() && !testAttribute(Qt::WA_WState_Created) && windowFlags().testFlag(Qt::FramelessWindowHint) &&
        testAttribute(Qt::WA_Resized)) {
        ensurePolished();
        if (QLayout* l = layout()) l->activate();
        placed_ = true;
        PlaceWindow();
    }
    QDialog::setVisible(visible);
}

void THostedForm::showEvent(QShowEvent* e) {
    if (!placed_ && isWindow() && !HostFrame()) {
        placed_ = true;
        PlaceWindow();
    }
    QDialog::showEvent(e);
}

void THostedForm::keyPressEvent(QKeyEvent* e) {
    // Escape does not close a window unless the window says so in FormKeyDown.
    if (e->key() == Qt::Key_Escape && IsHosted()) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- Closing

bool THostedForm::CloseWindow() {
    QPointer<THostedForm> self(this);
    if (QMdiSubWindow* sub = HostFrame()) {
        // The frame asks this window first (its closeEvent closes the widget it hosts).
        const bool closed = sub->close();
        return closed || !self || !self->isVisible();
    }
    return close();
}

void THostedForm::done(int result) {
    setResult(result);
    if (!CloseWindow()) return;
    emit finished(result);
    if (result == QDialog::Accepted)
        emit accepted();
    else if (result == QDialog::Rejected)
        emit rejected();
}

void THostedForm::FormCloseQuery(bool&) {}

void THostedForm::FormClose(CloseAction&) {}

void THostedForm::closeEvent(QCloseEvent* e) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        e->ignore();
        return;
    }
    CloseAction action = CloseAction::Hide;
    FormClose(action);
    switch (action) {
        case CloseAction::None:
            e->ignore();
            return;
        case CloseAction::Minimize:
            e->ignore();
            frame()->showMinimized();
            return;
        case CloseAction::Free:
            // A modal dialog belongs to its opener (it reads the results after exec()); a hosted
            // window is freed together with its work-area frame.
            if (hosted_) {
                setAttribute(Qt::WA_DeleteOnClose);
                if (QMdiSubWindow* sub = HostFrame()) sub->deleteLater();
            }
            break;
        case CloseAction::Hide:
            break;
    }
    e->accept();
}

// ---- Placement of windows of their own

namespace {

// The area a window opened from `from` is centred on: the work-area frame of a hosted window the
// user works in, else the whole top-level window.
QRect OwnerArea(QWidget* from, const QWidget* window) {
    for (QWidget* w = from; w && w != window; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (sub->isVisible() && !sub->isMinimized()) return QRect(sub->mapToGlobal(QPoint(0, 0)), sub->size());
            break;
        }
        if (w->isWindow()) break;
    }
    QWidget* owner = from ? from->window() : nullptr;
    if (owner == window || !owner || !owner->isVisible()) return QRect();
    // A maximised window fills its screen's free area; the window system may not have told its new
    // size yet (a window shown maximised reports its earlier size until the manager has laid it out).
    if (owner->isMaximized() && owner->screen()) return owner->screen()->availableGeometry();
    return owner->frameGeometry();
}

class PlacementFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        // Hosted-form windows place themselves; a window its code has moved stays where it was put.
        if (!w->isWindow() || w->windowType() != Qt::Dialog || qobject_cast<THostedForm*>(w) || w->testAttribute(Qt::WA_Moved) || w->property(kPlaced).toBool())
            return false;
        w->setProperty(kPlaced, true);
        PlaceOnOwner(w);
        return false;
    }
    static constexpr const char* kPlaced = "belqPlaced";
};

}  // namespace

void PlaceOnOwner(QWidget* window) {
    // The owner: the parent, else the control the user worked in when the window opened (the
    // focus has not moved yet), else the active window.
    QWidget* from = window->parentWidget();
    if (!from || from == window) from = QApplication::focusWidget();
    if (from && (from == window || window->isAncestorOf(from))) from = nullptr;
    if (!from) from = QApplication::activeWindow();
    QRect area = OwnerArea(from, window);
    QScreen* s = window->screen();
    if (area.isEmpty() && s) area = s->availableGeometry();
    if (area.isEmpty()) return;
    QRect r = window->frameGeometry();
    const QPoint was = r.topLeft();
    r.moveCenter(area.center());
    if (s) {
        const QRect avail = s->availableGeometry();
        r.moveLeft(std::max(avail.left(), std::min(r.left(), avail.right() - r.width())));
        r.moveTop(std::max(avail.top(), std::min(r.top(), avail.bottom() - r.height())));
    }
    // A window already in place gets no move (no request to the window system); it counts as
    // placed all the same, so that the dialog's own show does not place it again.
    if (r.topLeft() != was)
        window->move(r.topLeft());
    else
        window->setAttribute(Qt::WA_Moved);
}

void InstallDialogPlacement(QApplication& app) {
    static QPointer<PlacementFilter> installed;
    if (installed) return;
    installed = new PlacementFilter(&app);
    app.installEventFilter(installed);
}

// ---- TFRM_JIBEN

void FreeAndUnregister(IFormInformation* form, THostedForm::CloseAction& action) {
    action = THostedForm::CloseAction::Free;
    if (!AppClient) return;
    QString name;
    if (form->GetName(name) != kSOk) return;
    AppClient->UnregisterOpenForm(name);
}

TFRM_JIBEN::TFRM_JIBEN(QWidget* parent) : TFRM_ROOT(parent) {
    setWindowTitle(QStringLiteral("FRM_JIBEN"));
    resize(408, 361);
}

void TFRM_JIBEN::FormClose(CloseAction& action) { FreeAndUnregister(this, action); }

}  // namespace belq
