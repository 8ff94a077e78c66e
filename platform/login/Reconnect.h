#pragma once
// The reconnection window: waits for both connections to the application server to come back,
// trying every five seconds, at most five times, with a progress bar and a way to give up.

#include <QDialog>

class QProgressBar;
class QPushButton;
class QTimer;

namespace belq {

class TFrmReConn : public QDialog {
    Q_OBJECT
public:
    explicit TFrmReConn(QWidget* parent = nullptr);

    QProgressBar* pb1 = nullptr;
    QPushButton* btnExit = nullptr;  // "退出"
    QTimer* tmr1 = nullptr;          // 5000 ms, off until the window shows

    int TryCount = 0;
    bool Reconnected = false;
    bool ReconnectOk = false;

    static constexpr int kMaxTries = 5;
    static constexpr int kIntervalMs = 5000;

    // Both connections to the current server; writes PortCode and ConnectType on success. Silent.
    bool Reconnect();
    void ReconnectTick();
    void ExitClicked();

protected:
    void showEvent(QShowEvent* e) override;
};

// True when both connections are back.
bool ShowReconnect();

}  // namespace belq
