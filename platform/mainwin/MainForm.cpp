/*
 * Builds and runs the main window. Menus, short-cut labels and picture buttons are made from the
 * command tables, and each click goes through RunCommand to the client's open calls. Opened
 * windows are hosted in an MDI work area, and the tab strip mirrors the client's list of open
 * forms by index, so tab i and form i must stay the same window. The constructor publishes the
 * window through MainWindowHooks, and the destructor clears them again. Timers run the first-steps
 * tip, the start-up alert check and a keep-alive that offers reconnection. The re-login paths
 * close windows, run the log-in dialogs, and put the saved log-in state back when the dialogs are
 * left.
 */
#include "MainForm.h"

#include "AppClient.h"
#include "ClientLook.h"
#include "Dispatcher.h"
#include "Globals.h"
#include "MsgBox.h"
#include "Pictures.h"
#include "QV3Starter.h"
#include "QueryServer.h"
#include "Rights.h"
#include "Settings.h"
#include "ShellOpen.h"
#include "Startup.h"
#include "WorkArea.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace belq::mainwin {

// A QPointer turns null when the window is deleted on close, so other code can test it before use.
QPointer<TMainForm> MainForm;

namespace {

// Width of the picture column; hosted windows open at its right edge (splitter left + 175).
constexpr int kPictureColumnWidth = 175;
// The label and divider widths drive layoutShortcutBar's placement from the right edge.
constexpr int kShortcutLabelWidth = 90;
constexpr int kShortcutDividerWidth = 4;
// The window title, set again after every log-in.
const QString kCaption = QStringLiteral("Quorvel 9.2");

// Table entries use null pointers for absent texts such as a missing submenu; these become a null
// QString instead of being read.
QString text16(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// Tests can install exitProcess to keep the process alive; without it, std::exit ends the program
// here and never returns.
void exitProcess(int code) {
    if (mainFormServices().exitProcess)
        mainFormServices().exitProcess(code);
    else
        std::exit(code);
}

// Loads the user's rights and prices; a failure is shown and ends the program.
bool rightsLoadedOrExit() {
    // An exception while loading counts as a failure after its text is shown. The false result
    // matters only when an installed exitProcess returns, so that callers stop.
    bool loaded = false;
    try {
        loaded = LoadRightsAndPrices();
    } catch (const std::exception& e) {
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
    }
    if (!loaded) exitProcess(0);
    return loaded;
}

// The picture with its caption under it.
QPixmap withCaption(const QPixmap& picture, const QString& caption) {
    // The column pictures pass an empty caption and are used at their own size; only page buttons
    // get the larger canvas.
    if (caption.isEmpty()) return picture;
    // 12 pixels on each side and a 24-pixel strip below. A 100×80 picture becomes 124×104, with
    // the caption in a 20-pixel-high box starting at y 82.
    QPixmap out(picture.width() + 24, picture.height() + 24);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(12, 0, picture);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x1f, 0x2f, 0x45));
    p.drawText(QRect(0, picture.height() + 2, out.width(), 20), Qt::AlignCenter, caption);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PictureButton

PictureButton::PictureButton(const QPixmap& normal, const QPixmap& hot, const QString& caption, QWidget* parent)
    : QLabel(parent), normal_(withCaption(normal, caption)), hot_pix_(withCaption(hot, caption)), caption_(caption) {
    // The fixed size equals the captioned picture, so the hot picture, made the same way, fits the
    // same frame.
    setPixmap(normal_);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(normal_.size());
    setToolTip(caption);
}

// Returns early when nothing changes, so repeated hover events do not reset the pixmap.
void PictureButton::setHot(bool hot) {
    if (hot_ == hot) return;
    hot_ = hot;
    setPixmap(hot ? hot_pix_ : normal_);
}

// The click fires on press, not on release. Other mouse buttons go to QLabel's default handling.
void PictureButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        emit clicked();
        return;
    }
    QLabel::mousePressEvent(e);
}

void PictureButton::paintEvent(QPaintEvent* e) {
    if (isEnabled()) {
        QLabel::paintEvent(e);
        return;
    }
    // The pictures are opaque: greyed alone, their background would stand out as a square. Grey and
    // faded into the page, the picture and its caption read as not offered.
    QImage grey = normal_.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGray(line[x]);
            // Only the colour is greyed; the pixel's own alpha is kept.
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    QPainter p(this);
    // The greyed picture is painted at 40% opacity, which lets the page's background show through.
    p.setOpacity(0.4);
    p.drawImage(0, 0, grey);
}

void PictureButton::enterEvent(QEnterEvent* e) {
    QLabel::enterEvent(e);
    // With hover turned off, the button neither lights up nor emits hovered, so it cannot turn off
    // its neighbours either.
    if (!hoverEnabled_) return;
    emit hovered();
    setHot(true);
}

void PictureButton::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    if (hoverEnabled_) setHot(false);
}

// ---------------------------------------------------------------------------------------------
// ScrollingPane

ScrollingPane::ScrollingPane(QWidget* parent) : QLabel(parent) {
    // Every 120 ms the text moves 2 pixels. The offset wraps at the text width plus 40, the gap
    // paintEvent leaves before the second copy, so the loop has no jump. Example: 300-pixel text
    // in a 200-pixel pane gives offsets 0, 2, …, 338, then 0.
    auto* t = new QTimer(this);
    t->setInterval(120);
    connect(t, &QTimer::timeout, this, [this] {
        const int w = fontMetrics().horizontalAdvance(text());
        // Text that fits is shown still: the offset goes back to 0, and repainting stops until the
        // text is too wide again.
        if (w <= contentsRect().width()) {
            if (offset_ != 0) {
                offset_ = 0;
                update();
            }
            return;
        }
        offset_ = (offset_ + 2) % (w + 40);
        update();
    });
    t->start();
}

// A second copy is drawn one text width plus 40 pixels after the first. As the first scrolls out
// on the left, the second fills in from the right.
void ScrollingPane::paintEvent(QPaintEvent* e) {
    const int w = fontMetrics().horizontalAdvance(text());
    if (w <= contentsRect().width()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    const QRect r = contentsRect();
    p.setClipRect(r);
    p.setPen(palette().color(QPalette::WindowText));
    // The text's baseline is centred vertically from the font's ascent and descent.
    const int y = r.top() + (r.height() + fontMetrics().ascent() - fontMetrics().descent()) / 2;
    p.drawText(r.left() - offset_, y, text());
    p.drawText(r.left() - offset_ + w + 40, y, text());
}

// ---------------------------------------------------------------------------------------------
// Creation

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    // Object names are set on the window and its parts so they can be found by name; action()
    // finds menu actions this way.
    setObjectName(QStringLiteral("MainForm"));
    setMinimumSize(1013, 673);
    setWindowTitle(kCaption);
    setFocusPolicy(Qt::StrongFocus);

    // The goods picker's parameters are reset before anything in the window is built.
    if (mainFormServices().resetFindGoodsParams) mainFormServices().resetFindGoodsParams();
    SetFormatTexts();

    // The short-cut bar has to exist before it is put into the layout just below.
    buildMenus();
    buildShortcutBar();

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(shortcutBar_);

    auto* splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    auto* column = new QWidget(splitter);
    column->setObjectName(QStringLiteral("PictureColumn"));
    // The fixed width must equal kPictureColumnWidth, which splitterLeft reports to windows that
    // place themselves.
    column->setFixedWidth(kPictureColumnWidth);
    buildPictureColumn(column);

    auto* right = new QWidget(splitter);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(0);
    tabs_ = new QTabBar(right);
    tabs_->setObjectName(QStringLiteral("tbcFrmControl"));
    tabs_->setExpanding(false);
    tabs_->setDocumentMode(true);
    // A right click on the strip opens popTabs_. The event filter also sees the strip's FocusIn,
    // which brings the selected window forward.
    tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
    tabs_->installEventFilter(this);
    workArea_ = new QMdiArea(right);
    workArea_->setObjectName(QStringLiteral("workArea"));
    workArea_->setViewMode(QMdiArea::SubWindowView);
    workArea_->setBackground(QColor(0xf4, 0xf7, 0xfb));
    // The filter on the viewport keeps the picture pages sized to the work area when it resizes.
    workArea_->viewport()->installEventFilter(this);
    rv->addWidget(tabs_);
    rv->addWidget(workArea_, 1);
    splitter->addWidget(column);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    v->addWidget(splitter, 1);
    setCentralWidget(central);

    // The pages are children of the work area's viewport, so they can only be built once workArea_
    // exists.
    buildPages();
    buildStatusBar();

    popTabs_ = new QMenu(this);
    popTabs_->setObjectName(QStringLiteral("PopTabs"));
    QAction* n6 = popTabs_->addAction(QStringLiteral("关闭"));
    n6->setObjectName(QStringLiteral("N6"));
    QAction* n7 = popTabs_->addAction(QStringLiteral("最大化"));
    n7->setObjectName(QStringLiteral("N7"));
    QAction* n8 = popTabs_->addAction(QStringLiteral("最小化"));
    n8->setObjectName(QStringLiteral("N8"));
    // The index passed to onTabPopup selects the action there: 0 closes, 1 maximises, 2 minimises.
    connect(n6, &QAction::triggered, this, [this] { onTabPopup(0); });
    connect(n7, &QAction::triggered, this, [this] { onTabPopup(1); });
    connect(n8, &QAction::triggered, this, [this] { onTabPopup(2); });
    connect(tabs_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { popTabs_->popup(tabs_->mapToGlobal(pos)); });
    // When the strip empties, currentChanged reports -1, and there is no window to bring forward.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0) bringSelectedToFront();
    });
    // A single click already maximises the tab's window; the double-click does the same.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (tabs_->count() > 0 && index >= 0)
            if (IFormInformation* f = formAt(index)) f->Maximize();
    });
    connect(tabs_, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (tabs_->count() > 0 && index >= 0)
            if (IFormInformation* f = formAt(index)) f->Maximize();
    });

    // The button is a child of the menu bar, not part of its layout, so placeRemoteButton moves it
    // by hand.
    remoteButton_ = new QToolButton(menuBar());
    remoteButton_->setObjectName(QStringLiteral("SpeedButton1"));
    remoteButton_->setText(QStringLiteral("QOX远程助手"));
    remoteButton_->setAutoRaise(true);
    remoteButton_->setFixedWidth(140);
    connect(remoteButton_, &QToolButton::clicked, this, [this] { startRemoteAssistant(); });
    // A maximised hosted window puts its buttons into the menu bar's right corner: the button moves
    // left of them.
    menuBar()->installEventFilter(this);

    // tmr1 and tmr2 each stop at their first tick, so each fires once. tmr2 is started only in
    // FormShow; tmrUser keeps ticking every 20 seconds.
    tmr1_ = new QTimer(this);
    tmr1_->setObjectName(QStringLiteral("tmr1"));
    tmr1_->setInterval(500);
    connect(tmr1_, &QTimer::timeout, this, [this] { tmr1Timer(); });
    tmr2_ = new QTimer(this);
    tmr2_->setObjectName(QStringLiteral("tmr2"));
    tmr2_->setInterval(500);
    connect(tmr2_, &QTimer::timeout, this, [this] { tmr2Timer(); });
    tmrUser_ = new QTimer(this);
    tmrUser_->setObjectName(QStringLiteral("tmrUser"));
    tmrUser_->setInterval(20000);
    connect(tmrUser_, &QTimer::timeout, this, [this] { UserTimerTick(); });
    tmr1_->start();
    tmrUser_->start();

    // Other units reach this window only through these hooks, and the destructor clears each one
    // so none calls into a deleted window.
    MainWindowHooks& h = mainWindowHooks();
    h.createFormByClass = [this](const QString& name) { return CreateFormByClass(name); };
    // The report window is made by the services, then hosted in the work area. host ignores
    // nullptr, and nullptr is returned to the caller.
    h.createReportForm = [this](int reportNo) {
        IFormInformation* f = mainFormServices().createReportForm ? mainFormServices().createReportForm(reportNo) : nullptr;
        host(f);
        return f;
    };
    // Positions are inside the work area, which begins at the picture column's right edge: a new
    // window's left (splitter left + 175) is the work area's left edge.
    h.splitterLeft = [] { return -kPictureColumnWidth; };
    // An index outside the strip is ignored.
    h.removeTab = [this](int index) {
        if (index >= 0 && index < tabs_->count()) tabs_->removeTab(index);
    };
    h.activateTab = [this](int index) { ActivateFormTab(index); };
    h.returnToLogin = [this] { ReturnToLogin(); };
    h.logInAgain = [this] { LogInAgainKeepingWindows(); };
}

// Clears every hook the constructor set.
TMainForm::~TMainForm() {
    MainWindowHooks& h = mainWindowHooks();
    h.createFormByClass = nullptr;
    h.createReportForm = nullptr;
    h.splitterLeft = nullptr;
    h.removeTab = nullptr;
    h.activateTab = nullptr;
    h.returnToLogin = nullptr;
    h.logInAgain = nullptr;
}

// Menus are keyed by their title and submenus by title, '>' and submenu title, so each is made
// once, in the order of first appearance. A submenu of the same name under two menus stays two
// submenus. A disabled entry is still connected, but RunCommand does nothing for Disabled.
void TMainForm::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    QHash<QString, QMenu*> menus;
    QHash<QString, QMenu*> submenus;
    for (const MenuEntry& e : MenuTable()) {
        const QString title = text16(e.menu);
        QMenu*& menu = menus[title];
        if (!menu) menu = bar->addMenu(title);
        QMenu* target = menu;
        if (e.submenu) {
            const QString subKey = title + QLatin1Char('>') + text16(e.submenu);
            QMenu*& sub = submenus[subKey];
            if (!sub) sub = menu->addMenu(text16(e.submenu));
            target = sub;
        }
        QAction* a = target->addAction(text16(e.entry));
        a->setObjectName(QString::fromLatin1(e.action));
        if (e.command.kind == CommandKind::Disabled) a->setEnabled(false);
        const Command c = e.command;
        // The command is copied into the lambda. Its key points into the static table, which lives
        // as long as the program.
        connect(a, &QAction::triggered, this, [this, c] { RunCommand(c); });
    }
}

void TMainForm::buildPictureColumn(QWidget* column) {
    column->setAutoFillBackground(true);
    QPalette pal = column->palette();
    pal.setColor(QPalette::Window, QColor(0xc9, 0xd6, 0xe8));
    column->setPalette(pal);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const auto& pages = PageTable();
    // The column takes the first seven pages of PageTable. Picture k selects page k and is named
    // img followed by k+1.
    for (int k = 1; k <= 7; ++k) {
        const QString title = text16(pages[size_t(k - 1)].title);
        const QString base = QStringLiteral("column_%1").arg(k);
        // LoadPicture is handed a drawn picture along with the file base name; the hot picture is
        // loaded under the same name plus "_hot".
        const QPixmap normal = LoadPicture(base, DrawColumnPicture(k, title, false));
        const QPixmap hot = LoadPicture(base + QStringLiteral("_hot"), DrawColumnPicture(k, title, true));
        auto* b = new PictureButton(normal, hot, QString(), column);
        b->setObjectName(QStringLiteral("img%1").arg(k + 1));
        b->setToolTip(title);
        connect(b, &PictureButton::clicked, this, [this, k] { SelectPage(k); });
        v->addWidget(b);
        columnPictures_.append(b);
    }
    v->addStretch(1);
}

void TMainForm::buildPages() {
    // The pages lie on the work area's background, under the hosted windows.
    mainPage_ = new QStackedWidget(workArea_->viewport());
    mainPage_->setObjectName(QStringLiteral("MainPage"));
    const auto& pages = PageTable();
    // The seed goes up across all pages, so every drawn button picture gets its own value.
    int seed = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        const PageDef& def = pages[i];
        auto* page = new QWidget(mainPage_);
        page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(40, 30, 40, 30);
        v->setSpacing(18);
        auto* heading = new QLabel(text16(def.title), page);
        QFont hf(QStringLiteral("WenQuanYi Micro Hei"));
        hf.setPixelSize(22);
        hf.setBold(true);
        heading->setFont(hf);
        heading->setStyleSheet(QStringLiteral("color:#1f2f45;"));
        v->addWidget(heading);
        QList<PictureButton*> buttons;
        const bool hover = i < 3;  // "待处理", "采购" and "销售" light up under the mouse
        for (const PageRow& row : def.rows) {
            // A row that starts the lower group gets a horizontal line above it.
            if (row.lowerGroup) {
                auto* line = new QFrame(page);
                line->setFrameShape(QFrame::HLine);
                line->setStyleSheet(QStringLiteral("color:#8a9bb3;"));
                v->addWidget(line);
            }
            auto* h = new QHBoxLayout;
            h->setSpacing(28);
            for (const PageButton& pb : row.buttons) {
                const QString caption = text16(pb.caption);
                const QPixmap normal = LoadPicture(QString::fromLatin1(pb.picture), DrawButtonPicture(caption, seed++));
                // The hot picture is derived from the normal one, so a file picture and a drawn
                // one both get a hover look.
                auto* b = new PictureButton(normal, HotLook(normal), caption, page);
                b->setObjectName(QString::fromLatin1(pb.picture));
                b->setHoverEnabled(hover);
                // A picture of a command that is not offered looks it (greyed, no hand) and takes no click,
                // as its menu entry.
                if (pb.command.kind == CommandKind::Disabled) {
                    b->setEnabled(false);
                    b->setHoverEnabled(false);
                    b->unsetCursor();
                }
                const Command c = pb.command;
                connect(b, &PictureButton::clicked, this, [this, c] { RunCommand(c); });
                h->addWidget(b);
                buttons.append(b);
            }
            h->addStretch(1);
            v->addLayout(h);
        }
        v->addStretch(1);
        for (PictureButton* b : buttons)
            connect(b, &PictureButton::hovered, this, [b, buttons] {
                for (PictureButton* other : buttons)
                    if (other != b) other->setHot(false);
            });
        pageButtons_.append(buttons);
        mainPage_->addWidget(page);
    }
    // The pages fill the viewport and are lowered, so hosted windows stay above them. Later
    // resizes come through the viewport event filter.
    mainPage_->setGeometry(workArea_->viewport()->rect());
    mainPage_->lower();
}

// The labels are placed by hand rather than by a layout. layoutShortcutBar lines them up from the
// right edge whenever the bar resizes.
void TMainForm::buildShortcutBar() {
    shortcutBar_ = new QFrame(this);
    shortcutBar_->setObjectName(QStringLiteral("RzPanel3"));
    shortcutBar_->setFixedHeight(26);
    shortcutBar_->setAutoFillBackground(true);
    QPalette pal = shortcutBar_->palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x8c));
    shortcutBar_->setPalette(pal);
    shortcutBar_->installEventFilter(this);
    const auto& labels = ShortcutTable();
    for (size_t i = 0; i < labels.size(); ++i) {
        auto* l = new QLabel(text16(labels[i].caption), shortcutBar_);
        l->setObjectName(QStringLiteral("lbl%1").arg(i + 1));
        l->setAlignment(Qt::AlignCenter);
        l->setFixedSize(kShortcutLabelWidth, 26);
        l->setStyleSheet(QStringLiteral("color:white;"));
        l->setCursor(Qt::PointingHandCursor);
        // The property keeps the label's index in ShortcutTable, which the event filter reads on a
        // click.
        l->setProperty("shortcut", int(i));
        // WA_Hover makes the label receive the HoverMove events that the filter colours on.
        l->setAttribute(Qt::WA_Hover);
        l->installEventFilter(this);
        shortcutLabels_.append(l);
        // A divider is made after every label but the last, so there is one fewer divider than
        // labels.
        if (i + 1 < labels.size()) {
            auto* d = new QFrame(shortcutBar_);
            d->setFrameShape(QFrame::VLine);
            d->setStyleSheet(QStringLiteral("color:#8fb0dc;"));
            d->setFixedSize(kShortcutDividerWidth, 18);
            shortcutDividers_.append(d);
        }
    }
}

// Example: for a 1000-pixel bar, label 0 sits at 910, divider 0 at 906 and label 1 at 816. Each
// step left takes 94 pixels, and divider i lies left of label i.
void TMainForm::layoutShortcutBar() {
    // From the right edge leftwards: label, 4-pixel divider, label, ...
    int left = shortcutBar_->width() - kShortcutLabelWidth;
    for (int i = 0; i < shortcutLabels_.size(); ++i) {
        shortcutLabels_[i]->move(left, 0);
        if (i < shortcutDividers_.size()) {
            const int dividerLeft = left - kShortcutDividerWidth;
            shortcutDividers_[i]->move(dividerLeft, 4);
            left = dividerLeft - kShortcutLabelWidth;
        }
    }
}

// The status bar gives space in the ratio 1:2:2, and the clock is a permanent widget at the right
// end.
void TMainForm::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("RzStatusBar1"));
    statusAssignment_ = new QLabel(bar);
    statusAssignment_->setObjectName(QStringLiteral("fsAssignment"));
    statusAssignment_->setMinimumWidth(120);
    statusAccount_ = new ScrollingPane(bar);
    statusAccount_->setObjectName(QStringLiteral("MQSTATU"));
    statusUser_ = new ScrollingPane(bar);
    statusUser_->setObjectName(QStringLiteral("fsOperationAction"));
    clock_ = new QLabel(bar);
    clock_->setObjectName(QStringLiteral("RzClockStatus1"));
    bar->addWidget(statusAssignment_, 1);
    bar->addWidget(statusAccount_, 2);
    bar->addWidget(statusUser_, 2);
    bar->addPermanentWidget(clock_);
    clockTimer_ = new QTimer(this);
    auto tick = [this] { clock_->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))); };
    connect(clockTimer_, &QTimer::timeout, this, tick);
    // The clock is set once at once, so it is not blank during the first second.
    tick();
    clockTimer_->start(1000);
}

// ---------------------------------------------------------------------------------------------
// Opening windows

void TMainForm::RunCommand(const Command& c) {
    // Only std::exception is caught; other exceptions pass on to the caller.
    try {
        switch (c.kind) {
            case CommandKind::Key:
                OpenFormByClass(QString::fromLatin1(c.key));
                break;
            case CommandKind::Report:
                OpenFormByNumber(c.report);
                break;
            case CommandKind::GridLayout:
                if (mainFormServices().editGridLayout) mainFormServices().editGridLayout();
                break;
            case CommandKind::Relogin:
                Relogin();
                break;
            case CommandKind::Exit:
                // close() goes through closeEvent, which asks for confirmation first.
                close();
                break;
            case CommandKind::Help:
                showHelp();
                break;
            case CommandKind::RemoteAssistant:
                startRemoteAssistant();
                break;
            case CommandKind::Disabled:
            case CommandKind::None:
                break;
        }
    } catch (const std::exception& e) {
        // What an opener raises is shown the way the application shows any unhandled failure.
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
    }
}

// OpenClassForm answers the form's index in the open-form list, or -1 when nothing opened.
void TMainForm::OpenFormByClass(const QString& name) {
    if (!AppClient) return;
    const int index = AppClient->OpenClassForm(name);
    if (index != -1) ShowFormTab(index);
}

void TMainForm::OpenFormByNumber(int reportNo) {
    if (!AppClient) return;
    const int index = AppClient->OpenNumberedForm(reportNo);
    if (index != -1) ShowFormTab(index);
}

// The dispatcher's window is hosted in the work area before being handed back through the hooks.
IFormInformation* TMainForm::CreateFormByClass(const QString& name) {
    IFormInformation* form = mainwin::CreateFormByClass(name);
    host(form);
    return form;
}

void TMainForm::host(IFormInformation* form) {
    auto* w = dynamic_cast<QWidget*>(form);
    // A widget whose parent is already an MDI subwindow is left alone, so hosting the same window
    // twice is harmless. A form that is no QWidget cannot be hosted.
    if (!w || qobject_cast<QMdiSubWindow*>(w->parentWidget())) return;
    QMdiSubWindow* sub = HostInArea(*workArea_, w);
    // The application's icon in the frame's title bar (not the toolkit's logo).
    static const QIcon icon = look::ApplicationIcon();
    sub->setWindowIcon(icon);
    // The window decides what its close does (it frees its frame when it frees itself).
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->installEventFilter(this);
    // destroyed is emitted while the frame is still being deleted. The check waits for the next
    // turn of the event loop, when the subwindow list no longer holds it.
    connect(sub, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { updatePicturePage(); }); });
    updatePicturePage();
}

// The picture page shows only when no subwindow is both visible and not minimised.
void TMainForm::updatePicturePage() {
    if (!mainPage_ || !workArea_) return;
    bool covered = false;
    for (QMdiSubWindow* sub : workArea_->subWindowList())
        if (!sub->isHidden() && !sub->isMinimized()) covered = true;
    mainPage_->setVisible(!covered);
}

// The result is null when there is no client or GetOpenForm does not fill form for this index.
IFormInformation* TMainForm::formAt(int index) const {
    IFormInformation* form = nullptr;
    if (AppClient) AppClient->GetOpenForm(index, form);
    return form;
}

// An index equal to the tab count means a newly opened form, which gets a new tab with its
// caption. A lower index is an already open form, which is maximised and selected. Example: with
// two tabs, index 2 adds a third tab, and index 0 maximises the first.
void TMainForm::ShowFormTab(int index) {
    if (index < 0) return;
    IFormInformation* form = formAt(index);
    if (!form) return;
    if (index == tabs_->count()) {
        QString caption;
        form->GetCaption(caption);
        tabs_->addTab(caption);
        tabs_->setCurrentIndex(index);
    } else {
        form->Maximize();
        tabs_->setCurrentIndex(index);
    }
}

// The window is brought forward even when its tab index is beyond the strip's count; only the tab
// selection needs a valid index.
void TMainForm::ActivateFormTab(int index) {
    if (index < 0) return;
    if (IFormInformation* form = formAt(index)) form->BringToFront();
    if (index < tabs_->count()) tabs_->setCurrentIndex(index);
}

void TMainForm::bringSelectedToFront() {
    const int index = tabs_->currentIndex();
    if (index < 0) return;
    if (IFormInformation* form = formAt(index)) form->BringToFront();
}

void TMainForm::maximizeSelected() {
    const int index = tabs_->currentIndex();
    // Nothing happens on an empty strip or with no selection.
    if (tabs_->count() == 0 || index < 0) return;
    if (IFormInformation* form = formAt(index)) form->Maximize();
}

void TMainForm::onTabPopup(int which) {
    const int index = tabs_->currentIndex();
    if (tabs_->count() == 0 || index < 0) return;
    IFormInformation* form = formAt(index);
    if (!form) return;
    if (which == 0)
        form->Close();
    else if (which == 1)
        form->Maximize();
    else
        form->Minimize();
}

QAction* TMainForm::action(const QString& name) const { return menuBar()->findChild<QAction*>(name); }

// Pages are numbered from 1. An index outside the range gives an empty list.
QList<PictureButton*> TMainForm::pageButtons(int page) const {
    return page >= 1 && page <= pageButtons_.size() ? pageButtons_[page - 1] : QList<PictureButton*>();
}

// ---------------------------------------------------------------------------------------------
// Showing, status texts, pages

void TMainForm::showEvent(QShowEvent* e) {
    // FormShow runs after the show event has finished, and only the first time, because shown_ is
    // set there.
    QMainWindow::showEvent(e);
    if (!shown_) QTimer::singleShot(0, this, [this] { FormShow(); });
}

// Rights are loaded first, and a failure ends the program before anything else runs. The date
// reminder, the alert timer, the status texts and the button placement follow, and the second page
// is selected last.
void TMainForm::FormShow() {
    if (shown_) return;
    shown_ = true;
    if (!rightsLoadedOrExit()) return;
    if (AppClient) AppClient->TableFlag = -1;
    StartingUp = false;
    if (mainFormServices().showDateReminder) mainFormServices().showDateReminder(FormatShortDate(QDate::currentDate()));
    tmr2_->start();
    ShowLoginInfo();
    placeRemoteButton();
    SelectPage(2);
}

void TMainForm::ShowLoginInfo() {
    if (!AppClient) return;
    // The status shows the account set's name with its year in angle brackets, for example
    // "name<2023>".
    statusAccount_->setText(QStringLiteral("当前使用账套： ") + AppClient->AccountName + QStringLiteral("<") + QString::number(AppClient->AccountYear) +
                            QStringLiteral(">"));
    statusUser_->setText(QStringLiteral("当前制单人：") + AppClient->UserName);
    setWindowTitle(kCaption);
}

void TMainForm::SelectPage(int page) {
    // A page number outside the column is ignored. The previously selected column picture is unlit
    // before the new one lights up.
    if (page < 1 || page > columnPictures_.size()) return;
    if (selectedPage_ >= 1) columnPictures_[selectedPage_ - 1]->setHot(false);
    selectedPage_ = page;
    columnPictures_[page - 1]->setHot(true);
    mainPage_->setCurrentIndex(page - 1);
}

void TMainForm::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    layoutShortcutBar();
    // Before the first show the button is placed by FormShow, not here.
    if (shown_) placeRemoteButton();
}

void TMainForm::placeRemoteButton() {
    QMenuBar* bar = menuBar();
    int right = bar->width();
    // A new corner widget gets the event filter once, and watchedCorner_ remembers it so later
    // calls do not install it again.
    QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
    if (corner && corner != watchedCorner_) {
        corner->installEventFilter(this);
        watchedCorner_ = corner;
    }
    if (corner && corner->isVisible()) right = std::min(right, corner->geometry().left());
    // 146 is the button's 140-pixel width plus a 6-pixel gap before the right edge or the corner
    // buttons.
    remoteButton_->move(right - 146, 0);
    remoteButton_->raise();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
    // Many menu-bar and corner events can arrive in one turn of the event loop. placePending_
    // merges them into a single placement on the next turn, after the bar has laid itself out.
    if ((watched == menuBar() || (watchedCorner_ && watched == watchedCorner_.data())) && remoteButton_) {
        switch (e->type()) {
            case QEvent::Resize:
            case QEvent::Move:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ChildAdded:
            case QEvent::ChildRemoved:
            case QEvent::LayoutRequest:
                if (!placePending_) {
                    placePending_ = true;
                    QTimer::singleShot(0, this, [this] {
                        placePending_ = false;
                        placeRemoteButton();
                    });
                }
                break;
            default:
                break;
        }
    }
    // Showing, hiding or changing the state of any hosted frame can cover or uncover the picture
    // page.
    if (qobject_cast<QMdiSubWindow*>(watched) && (e->type() == QEvent::Show || e->type() == QEvent::Hide || e->type() == QEvent::WindowStateChange)) {
        updatePicturePage();
    } else if (workArea_ && mainPage_ && watched == workArea_->viewport() && e->type() == QEvent::Resize) {
        mainPage_->setGeometry(workArea_->viewport()->rect());
    } else if (watched == shortcutBar_ && e->type() == QEvent::Resize) {
        layoutShortcutBar();
    } else if (watched == tabs_ && e->type() == QEvent::FocusIn) {
        bringSelectedToFront();  // entering the tab strip
    } else if (auto* l = qobject_cast<QLabel*>(watched); l && shortcutLabels_.contains(l)) {
        switch (e->type()) {
            case QEvent::Enter:
            case QEvent::HoverMove:
                l->setStyleSheet(QStringLiteral("color:yellow;"));
                break;
            case QEvent::Leave:
                l->setStyleSheet(QStringLiteral("color:white;"));
                break;
            case QEvent::MouseButtonPress: {
                const int i = l->property("shortcut").toInt();
                RunCommand(ShortcutTable()[size_t(i)].command);
                return true;
            }
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// A click anywhere on the main window itself raises the window of the selected tab.
void TMainForm::mousePressEvent(QMouseEvent* e) {
    QMainWindow::mousePressEvent(e);
    bringSelectedToFront();
}

// F1 goes up the parents of the focused widget. When one of them is a hosted subwindow, the key is
// passed on so that window can give its own help.
void TMainForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        // A hosted window handles its own F1.
        QWidget* focus = QApplication::focusWidget();
        for (QWidget* w = focus; w; w = w->parentWidget())
            if (qobject_cast<QMdiSubWindow*>(w)) return QMainWindow::keyPressEvent(e);
        showHelp();
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void TMainForm::showHelp() { shell::open(settings::programFolderFile(QStringLiteral("help.chm"))); }

// The starter's result is ignored; nothing is shown on failure.
void TMainForm::startRemoteAssistant() { (void)StartQV3Client(); }

// ---------------------------------------------------------------------------------------------
// Timers

void TMainForm::tmr1Timer() {
    tmr1_->stop();
    if (settings::GetSytsText() == QStringLiteral("TiShi") && mainFormServices().showFirstStepsTip) mainFormServices().showFirstStepsTip();
}

// Fires once, 500 ms after FormShow starts it.
void TMainForm::tmr2Timer() {
    tmr2_->stop();
    RunAlertCheck();
}

void TMainForm::UserTimerTick() {
    // A session lost and told, whose log-in again the clerk gave up: nothing to keep alive, and he is
    // not asked again until he goes on himself.
    if (inUserTick_ || !AppClient || AppClient->SessionLost()) return;
    // The reconnection dialog is modal and runs its own event loop, where this timer keeps firing.
    // inUserTick_ stops those ticks from starting a second call or a second dialog.
    inUserTick_ = true;
    try {
        // The call also serves as the keep-alive; a broken connection shows up as an exception.
        AppClient->GetUpdateIdValue(2, QDateTime(QDate::currentDate(), QTime(0, 0)));
        // A working call resets the flag, so a later loss offers the dialog again.
        reconnectOffered_ = false;
    } catch (...) {
        // The connection is lost: offer the reconnection window once, not on every tick. A session the
        // server lost has been told by the call, and the log-in again follows.
        if (!reconnectOffered_ && !AppClient->SessionLost()) {
            reconnectOffered_ = true;
            if (mainFormServices().showReconnect && mainFormServices().showReconnect()) {
                reconnectOffered_ = false;
                // Back, but the server restarted meanwhile: its new session holds no log-in.
                if (AppClient->SessionLost()) AppClient->NoteSessionLost();
            }
        }
    }
    inUserTick_ = false;
}

// ---------------------------------------------------------------------------------------------
// Start-up alert check

namespace {

// Runs one query of the check; false when it failed (its result then counts 0).
bool alertQuery(const QString& sql, Variant& data) {
    try {
        return QueryAccountSQL(sql, data) && data.packet();
    } catch (const std::exception&) {
        return false;
    }
}

// A failed query counts as 0 rows, so one failing alert never stops the others.
int alertRows(const QString& sql) {
    Variant data;
    if (!alertQuery(sql, data)) return 0;
    return int(data.packet()->rows.size());
}

// The day count of an alert item; false when it cannot be read.
bool alertDays(const QString& item, int& days) {
    Variant data;
    if (!alertQuery(QStringLiteral("select daycount from BEIM_ALARMCOMPUTE where ALARMCOMPUTE=") + sqlQuote(item), data)) return false;
    const DataPacket* p = data.packet();
    const int col = p->fieldIndex(QStringLiteral("daycount"));
    if (col < 0 || p->rows.empty()) return false;
    days = p->rows.front()[size_t(col)].toInt();
    return true;
}

// Example: within("a.arricetime", 3) gives " and datediff(day,getdate(),a.arricetime)<=3", which
// keeps dates no more than 3 days ahead, plus anything already past.
QString within(const QString& column, int days) { return QStringLiteral(" and datediff(day,getdate(),%1)<=%2").arg(column).arg(days); }

}  // namespace

std::optional<std::array<int, 5>> TMainForm::AlertCounts() {
    int days = 0;
    // The start-up item acts as the switch: the check runs only when its day count reads exactly
    // 1.
    if (!alertDays(QStringLiteral("开机提醒"), days) || days != 1) return std::nullopt;
    if (mainFormServices().alertCounts) {
        const auto counted = mainFormServices().alertCounts();
        // A service that reports failure gives all zeros, so RunAlertCheck shows nothing.
        return counted ? *counted : std::array<int, 5>{0, 0, 0, 0, 0};
    }
    std::array<int, 5> counts{0, 0, 0, 0, 0};

    // Open order lines due within the item's days.
    const auto ordered = [&](const QString& item, const QString& bill, const QString& due) {
        alertDays(item, days);
        return alertRows(QStringLiteral("select b.IDX from %1mtb a inner join %1sub b on a.IDX=b.MAINTABLEIDX "
                                        "where a.AUDIT=1 and a.ishongchong=0 and b.leavenumbill>0")
                             .arg(bill) +
                         within(due, days));
    };
    // Audited, uncharged bills of two tables with money still owed and due within the item's days.
    struct Owed {
        QString table, due, money;
    };
    // The two selects are joined with the given joiner; receivables use "union all" and payables
    // "union", which drops identical rows.
    const auto owed = [&](const QString& item, const QString& unit, const QString& joiner, const Owed& first, const Owed& second) {
        alertDays(item, days);
        const auto select = [&](const Owed& o) {
            return QStringLiteral(
                       "select a.BILLTYPEIDX,a.IDX,c.UnitName from %1 a left join beim_tradeunit c on "
                       "a.%2=c.IDX where a.AUDIT=1 and a.ishongchong=0 and a.HAVECHARGE=0")
                       .arg(o.table, unit) +
                   within(o.due, days) + QStringLiteral(" and a.%1-a.RECEVEMONEY>0").arg(o.money);
        };
        return alertRows(select(first) + joiner + select(second));
    };

    counts[0] = ordered(QStringLiteral("采购订单"), QStringLiteral("deim_stockorder"), QStringLiteral("a.arricetime"));
    counts[1] = ordered(QStringLiteral("销售订单"), QStringLiteral("deim_saleorder"), QStringLiteral("a.jiaohuodate"));
    counts[2] = owed(QStringLiteral("应收款"), QStringLiteral("TRADEUNITIDX"), QStringLiteral(" union all "),
                     {QStringLiteral("deim_salebillmtb"), QStringLiteral("a.prompt"), QStringLiteral("AFDISCNTMONEY")},
                     {QStringLiteral("DEIM_SALERECEDEMTB"), QStringLiteral("a.GATHERINGTERM"), QStringLiteral("AFDISCOUNTMONEY")});
    counts[3] = owed(QStringLiteral("应付款"), QStringLiteral("PROVIDERIDX"), QStringLiteral(" union "),
                     {QStringLiteral("deim_stockmtb"), QStringLiteral("a.PAYMENTDATE"), QStringLiteral("AFDISCOUNTMONEY")},
                     {QStringLiteral("DEIM_RESTOCKMTB"), QStringLiteral("a.PAYMENTDATE"), QStringLiteral("AFTERDISCMONEY")});

    const QString stock = QStringLiteral(
        "select a.IDX,b.GOODCODE,b.GOODNAME,c.STMNAM,e.UNIT,a.STOUP,a.STODOWN,a.STORAGENUMBER from BEIM_STOINFOR a "
        "inner join BEIM_GOODS b on a.GOODSIDX=b.IDX inner join DEIM_STM c on a.STMIDX=c.IDX left join BEIM_GoodSUB d "
        "on d.MAINTABLEIDX=b.IDX and d.BASICUNIT=1 left join BEIM_UNIT e on d.UNITIDX=e.IDX where ");
    // A user who is not a system user sees only the warehouses listed for them in STM_USRSTM.
    const QString granted = AppClient && !AppClient->SysUser
                                ? QStringLiteral(" and a.STMIDX in (select STMIDX from STM_USRSTM where UserIDX=%1)").arg(AppClient->UserIdx)
                                : QString();
    // The rows count stock above a positive upper limit or below a positive lower limit; the union
    // counts a row found by both queries once.
    counts[4] = alertRows(stock + QStringLiteral("a.STOUP>0 and a.STOUP<a.STORAGENUMBER") + granted + QStringLiteral(" union ") + stock +
                          QStringLiteral("a.STODOWN>0 and a.STODOWN>a.STORAGENUMBER") + granted);
    return counts;
}

bool TMainForm::RunAlertCheck() {
    // Stopping again does no harm when the timer has already stopped. It also keeps tmr2 from
    // firing after a direct call.
    tmr2_->stop();
    const auto counts = AlertCounts();
    if (!counts) return false;
    bool any = false;
    // The list is shown only when some count is nonzero. The result is true in that case even if
    // showAlertList is unset.
    for (int c : *counts) any = any || c != 0;
    if (!any) return false;
    if (mainFormServices().showAlertList) mainFormServices().showAlertList(*counts);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Re-login and exit

bool TMainForm::closeAllWindows() {
    // From the first tab on; a window that stays open (it refused to close) stops the loop.
    while (AppClient && AppClient->OpenFormNames.count() > 0) {
        // The first tab is always the one closed, since the list shifts down after each close. A
        // count that does not drop means the window refused, and the loop stops instead of
        // repeating forever.
        const int before = AppClient->OpenFormNames.count();
        if (IFormInformation* form = formAt(0)) form->Close();
        // A save on closing that found the session lost stops here: the windows keep their work.
        if (AppClient->OpenFormNames.count() >= before || AppClient->SessionLost()) {
            ActivateFormTab(0);
            return false;
        }
    }
    return true;
}

namespace {
// The log-in state that the account-set chooser and the user log-in change.
struct LoginState {
    // Holds the client fields that the account-set chooser and user log-in change, so a cancelled
    // or failed log-in can put them back.
    QDateTime openDate;
    QString userName, accountName, databaseName;
    int userIdx, accountIdx, prevAccountIdx, accountYear, billStyle;
    bool costPerWarehouse, lookPrice, allowNegativeStock, booksOpened, sysUser, lookOtherBill;

    // The braced list must follow the order in which the members are declared.
    static LoginState of(const TAppClient& c) {
        return {c.OpenDate,  c.UserName,         c.AccountName, c.DatabaseName,       c.UserIdx,     c.AccountIdx, c.PrevAccountIdx, c.AccountYear,
                c.BillStyle, c.CostPerWarehouse, c.LookPrice,   c.AllowNegativeStock, c.BooksOpened, c.SysUser,    c.LookOtherBill};
    }
    void restore(TAppClient& c) const {
        c.OpenDate = openDate;
        c.UserName = userName;
        c.AccountName = accountName;
        c.DatabaseName = databaseName;
        c.UserIdx = userIdx;
        c.AccountIdx = accountIdx;
        c.PrevAccountIdx = prevAccountIdx;
        c.AccountYear = accountYear;
        c.BillStyle = billStyle;
        c.CostPerWarehouse = costPerWarehouse;
        c.LookPrice = lookPrice;
        c.AllowNegativeStock = allowNegativeStock;
        c.BooksOpened = booksOpened;
        c.SysUser = sysUser;
        c.LookOtherBill = lookOtherBill;
    }
};
}  // namespace

// Any exception is swallowed; only the client's session-lost flag, which the call updates, decides
// the answer.
bool TMainForm::sessionKnown() {
    try {
        AppClient->GetUpdateIdValue(2, QDateTime(QDate::currentDate(), QTime(0, 0)));
    } catch (...) {
        // A broken connection is the dialogs' to show; a lost session was told by the call.
    }
    return !AppClient->SessionLost();
}

bool TMainForm::Relogin() {
    if (!AppClient) return false;
    // A server that restarted since the last call holds no log-in to change: the log-in again comes
    // first (told by the call), every window kept.
    if (!sessionKnown()) return false;
    // Every window closes first, so that nothing it saves on closing lands in the next account set.
    if (!closeAllWindows()) return false;
    const LoginState before = LoginState::of(*AppClient);
    bool chosen = false;
    try {
        // && short-circuits, so the user log-in runs only once an account set has been chosen.
        chosen = ChooseAccountSet() && ShowUserLogin();
    } catch (...) {
        // A broken connection inside a dialog leaves the log-in as it was; the failure is shown by
        // the caller.
        before.restore(*AppClient);
        throw;
    }
    if (!chosen) {
        before.restore(*AppClient);
        return false;
    }
    return loggedIn();
}

// Refreshes the status texts for the new log-in and reloads rights; a failed rights load ends the
// program through exitProcess.
bool TMainForm::loggedIn() {
    statusAccount_->setText(QStringLiteral("当前使用账套： ") + AppClient->AccountName + QString::number(AppClient->AccountYear));
    statusUser_->setText(QStringLiteral("当前制单人：") + AppClient->UserName);
    setWindowTitle(kCaption);
    if (!rightsLoadedOrExit()) return false;
    return true;
}

void TMainForm::ReturnToLogin() {
    if (!AppClient) return;
    // The message boxes are held (TAppClient::NoteLoginEnded): a window that asks whether to save is
    // answered No, so every window closes; what it had not saved is not lost to the server's books, which
    // the restore replaced.
    closeAllWindows();
    // The hold is released so the log-in dialogs and their messages can show.
    msgbox::setHeld(false);
    bool chosen = false;
    try {
        chosen = ChooseAccountSet() && ShowUserLogin();
    } catch (const std::exception& e) {
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
    }
    // The server holds no log-in to go back to: without a new one the program ends, as at start-up.
    if (!chosen) {
        exitProcess(0);
        return;
    }
    loggedIn();
}

void TMainForm::LogInAgainKeepingWindows() {
    // The flag blocks a second log-in again from starting while one is already running, and the
    // scope guard clears it on every return path.
    if (!AppClient || loggingInAgain_) return;
    loggingInAgain_ = true;
    const auto done = qScopeGuard([this] { loggingInAgain_ = false; });
    TAppClient& c = *AppClient;
    const LoginState before = LoginState::of(c);
    // The company fields are not part of LoginState, so they are saved separately for the cancel
    // case.
    const int corpIdx = c.CorpIdx, edition = c.Edition;
    const QString corpCode = c.CorpCode;
    // The log-in's own calls go to the new session.
    c.SetLogIn(RemoteConnection::LogIn::None);
    LogInAgainResult result = LogInAgainResult::Cancelled;
    try {
        result = LogInAgain();
    } catch (const std::exception& e) {
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
    }
    switch (result) {
        case LogInAgainResult::LoggedIn:
            loggedIn();
            return;
        case LogInAgainResult::AccountSetGone:
            // The windows hold rows of an account set the server no longer offers: they close, as
            // after a restore, and the account set is chosen again.
            msgbox::setHeld(true);
            ReturnToLogin();
            return;
        case LogInAgainResult::Cancelled:
            // A cancelled log-in gets every saved field back and is marked Lost again, so the
            // windows stay open without a session.
            before.restore(c);
            c.CorpIdx = corpIdx;
            c.CorpCode = corpCode;
            c.Edition = edition;
            c.SetLogIn(RemoteConnection::LogIn::Lost);
            return;
    }
}

void TMainForm::closeEvent(QCloseEvent* e) {
    // Answering No ignores the event, so the window stays open.
    if (!TAppClient::AskYesNo(QStringLiteral("你真的要退出本系统吗？"))) {
        e->ignore();
        return;
    }
    if (AppClient) {
        try {
            // The bill style in use is written back to the account set's row before closing. If
            // that fails, the process ends at once instead of closing normally.
            ExecSystemSQL(QStringLiteral("Update DEIM_SYSACT Set BillStyle=") + QString::number(AppClient->BillStyle) + QStringLiteral(" Where IDX=") +
                          QString::number(AppClient->AccountIdx));
        } catch (...) {
            exitProcess(0);
            return;
        }
    }
    e->accept();
}

// WA_DeleteOnClose deletes the window once a close is accepted, which turns the MainForm pointer
// null. The function returns true in every case.
bool CreateMainWindows() {
    auto* form = new TMainForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    MainForm = form;
    form->showMaximized();
    return true;
}

}  // namespace belq::mainwin
