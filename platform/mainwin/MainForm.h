#pragma once
// The main window of a running client: the menu bar, the picture column with its seven pages of
// large buttons, the short-cut bar, the tab strip with one tab per open business window, the work
// area in which those windows sit, and the status bar. It opens windows by key or by report number
// through the open-window registry of the application-server client (one window per key; the tab at
// index i belongs to entry i of the registry), and it runs the start-up alert check, the re-login
// and the exit question.

#include "Commands.h"
#include "FormInformation.h"

#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <array>
#include <optional>

class QAction;
class QFrame;
class QMdiArea;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;

namespace belq::mainwin {

// A picture that acts as a button: a normal and a hot look, a caption under it.
class PictureButton : public QLabel {
    Q_OBJECT
public:
    PictureButton(const QPixmap& normal, const QPixmap& hot, const QString& caption, QWidget* parent = nullptr);
    void setHot(bool hot);
    bool isHot() const { return hot_; }
    QString caption() const { return caption_; }
    void setHoverEnabled(bool on) { hoverEnabled_ = on; }

signals:
    void clicked();
    void hovered();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    // A disabled picture is drawn faded and grey on the page.
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap normal_, hot_pix_;
    QString caption_;
    bool hot_ = false;
    bool hoverEnabled_ = false;
};

// A status-bar pane whose text scrolls when it does not fit.
class ScrollingPane : public QLabel {
    Q_OBJECT
public:
    explicit ScrollingPane(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int offset_ = 0;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);  // FormCreate
    ~TMainForm() override;

    // ---- Operations used by the commands and the open-window registry
    void OpenFormByClass(const QString& name);
    void OpenFormByNumber(int reportNo);
    void ShowFormTab(int index);
    void ActivateFormTab(int index);
    // The dispatcher; a window it gets is put into the work area.
    IFormInformation* CreateFormByClass(const QString& name);
    void ShowLoginInfo();
    void RunCommand(const Command& command);

    // ---- Steps of the window's life (public for the start-up and for tests)
    // Rights, date reminder, alert check scheduled, status texts, page "采购"; runs once.
    void FormShow();
    // The five alert counts; nullopt when the switch "开机提醒" is not 1.
    std::optional<std::array<int, 5>> AlertCounts();
    // Runs the alert check and shows the alert list when a count is not 0; answers whether it did.
    bool RunAlertCheck();
    // Re-login: closes every open window, then the account-set chooser and the user log-in, then
    // the status texts and the rights. False when it stopped (a window stayed open or a dialog was
    // cancelled).
    bool Relogin();
    // After the server ended the log-in (a restore): every window closes, then the account-set choice
    // and the user log-in; cancelling them ends the program.
    void ReturnToLogin();
    // The company and user log-in again after the server lost the session (LogInAgain, Startup.h): every
    // window stays as it is, with what it has not saved. Given up, the calls stay stopped, and the next
    // one (or 重新登陆) brings the log-in again.
    void LogInAgainKeepingWindows();
    // One tick of the 20-second timer.
    void UserTimerTick();
    void SelectPage(int page);  // 1..7
    int SelectedPage() const { return selectedPage_; }

    // ---- Parts (names as in the window)
    QTabBar* tbcFrmControl() const { return tabs_; }
    QMdiArea* workArea() const { return workArea_; }
    QStackedWidget* MainPage() const { return mainPage_; }
    QFrame* RzPanel3() const { return shortcutBar_; }
    QLabel* MQSTATU() const { return statusAccount_; }
    QLabel* fsOperationAction() const { return statusUser_; }
    QLabel* fsAssignment() const { return statusAssignment_; }
    QToolButton* SpeedButton1() const { return remoteButton_; }
    QMenu* PopTabs() const { return popTabs_; }
    QTimer* tmr1() const { return tmr1_; }
    QTimer* tmr2() const { return tmr2_; }
    QTimer* tmrUser() const { return tmrUser_; }
    // An action of the menu bar by its object name ("act301"), or nullptr.
    QAction* action(const QString& name) const;
    // The short-cut labels, in their order from the right.
    const QList<QLabel*>& shortcutLabels() const { return shortcutLabels_; }
    const QList<PictureButton*>& columnPictures() const { return columnPictures_; }
    QList<PictureButton*> pageButtons(int page) const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;       // FormCloseQuery
    void resizeEvent(QResizeEvent* e) override;     // FormResize
    void keyPressEvent(QKeyEvent* e) override;      // FormKeyDown
    void mousePressEvent(QMouseEvent* e) override;  // FormClick
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildMenus();
    void buildPictureColumn(QWidget* column);
    void buildPages();
    void buildShortcutBar();
    void buildStatusBar();
    void layoutShortcutBar();
    void placeRemoteButton();  // at the menu bar's right end, left of a maximised window's buttons
    void host(IFormInformation* form);
    // The picture page shows only while no hosted window is shown in the work area (all closed or
    // minimised), so a window never floats over the page's buttons.
    void updatePicturePage();
    IFormInformation* formAt(int index) const;
    void bringSelectedToFront();
    void maximizeSelected();
    void onTabPopup(int which);
    bool closeAllWindows();
    // The status bar, title and rights of the log-in just made; false when the rights could not be loaded.
    bool loggedIn();
    void tmr1Timer();
    void tmr2Timer();
    void showHelp();
    void startRemoteAssistant();

    QTabBar* tabs_ = nullptr;
    QMdiArea* workArea_ = nullptr;
    QStackedWidget* mainPage_ = nullptr;
    QFrame* shortcutBar_ = nullptr;
    QList<QLabel*> shortcutLabels_;
    QList<QFrame*> shortcutDividers_;
    QList<PictureButton*> columnPictures_;
    QList<QList<PictureButton*>> pageButtons_;
    QLabel* statusAssignment_ = nullptr;
    ScrollingPane* statusAccount_ = nullptr;
    ScrollingPane* statusUser_ = nullptr;
    QLabel* clock_ = nullptr;
    QToolButton* remoteButton_ = nullptr;
    QPointer<QWidget> watchedCorner_;
    bool placePending_ = false;
    QMenu* popTabs_ = nullptr;
    QTimer* tmr1_ = nullptr;
    QTimer* tmr2_ = nullptr;
    QTimer* tmrUser_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    int selectedPage_ = 0;
    bool shown_ = false;
    bool inUserTick_ = false;
    bool reconnectOffered_ = false;
    bool loggingInAgain_ = false;
    // Whether the server still knows the session: a call that finds it lost has told the user and
    // brings the log-in again.
    bool sessionKnown();
};

// The one main window of the program (null until it is made).
extern QPointer<TMainForm> MainForm;

// Makes and shows the main window (the start-up's window step); true when it was made.
bool CreateMainWindows();

}  // namespace belq::mainwin
