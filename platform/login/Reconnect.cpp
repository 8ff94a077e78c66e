/*
 * A modal dialog retries the query-server and application-server connections on a timer until an
 * attempt succeeds, the tries run out or the user quits. showEvent resets the counters and starts
 * the timer. Each ReconnectTick advances the bar and calls Reconnect, then accepts, or rejects
 * after kMaxTries. ShowReconnect returns ReconnectOk.
 */
#include "Reconnect.h"

#include "AppClient.h"
#include "FormParts.h"
#include "QueryServer.h"
#include "Settings.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace belq {

TFrmReConn::TFrmReConn(QWidget* parent) : QDialog(parent) {
    setUpFixedDialog(this, "FrmReConn", QStringLiteral("网络连接中断，正在尝试重新连接。。。"), 303, 80);
    pb1 = new QProgressBar(this);
    pb1->setRange(0, kMaxTries);
    pb1->setValue(0);
    pb1->setTextVisible(false);
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setAutoDefault(false);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 12, 14, 10);
    v->addWidget(pb1);
    v->addWidget(btnExit, 0, Qt::AlignRight);
    tmr1 = new QTimer(this);
    tmr1->setInterval(kIntervalMs);
    connect(tmr1, &QTimer::timeout, this, &TFrmReConn::ReconnectTick);
    connect(btnExit, &QPushButton::clicked, this, &TFrmReConn::ExitClicked);
}

void TFrmReConn::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The state is reset on every show, so a window shown again starts from zero tries.
    TryCount = 0;
    pb1->setRange(0, kMaxTries);
    pb1->setValue(0);
    Reconnected = false;
    ReconnectOk = false;
    tmr1->start();
}

bool TFrmReConn::Reconnect() {
    try {
        if (!AppClient) return false;
        if (!ConnectQueryServer()) return false;
        if (!AppClient->ConnectAppServer()) return false;
        settings::SetPortCode(QStringLiteral("211"));
        settings::SetConnectType(QStringLiteral("SOCKET"));
        Reconnected = true;
        return true;
    } catch (...) {
        return false;
    }
}

void TFrmReConn::ReconnectTick() {
    ++TryCount;
    pb1->setValue(TryCount);
    if (!Reconnected) Reconnect();
    if (Reconnected) {
        tmr1->stop();
        ReconnectOk = true;
        accept();
    } else if (TryCount >= kMaxTries) {
        tmr1->stop();
        ReconnectOk = false;
        reject();
    }
}

void TFrmReConn::ExitClicked() {
    tmr1->stop();
    ReconnectOk = false;
    reject();
}

bool ShowReconnect() {
    TFrmReConn w;
    w.exec();
    return w.ReconnectOk;
}

}  // namespace belq
