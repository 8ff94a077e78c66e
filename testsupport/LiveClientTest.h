#pragma once
// A test class of client windows with one live server and the demo client for the whole file (for
// tests that link toolkit_clienttestsupport): both started before the first test function (skipped
// when AppServer is not built), the message boxes scripted, then the file's own rows and settings
// (fixture()); after the last function the file's own clean-up (teardown()), the script ended and
// the client and server stopped. Beside it, whenShown() for the modal dialogs such tests answer and
// the first value an account-set query reads back.

#include "MsgBox.h"
#include "QueryServer.h"
#include "TestAppClient.h"

#include <QApplication>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace belq::test {

// The first value of the first row of an account-set query; none when the query fails or finds no row.
inline std::optional<Variant> firstValue(const QString& sql) {
    Variant data;
    if (!QueryAccountSQL(sql, data) || !data.packet() || data.packet()->rows.empty()) return std::nullopt;
    return data.packet()->rows.front().front();
}

// That value as a number; -1 when there is none.
inline double scalar(const QString& sql) {
    const std::optional<Variant> v = firstValue(sql);
    return v ? v->toDouble() : -1;
}

// Runs `act` on the modal dialog of class Dialog that the next call opens.
template <class Dialog>
void whenShown(std::function<void(Dialog*)> act) {
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY2(d, "no modal dialog");
        act(d);
    });
}

class LiveClientTest : public QObject {
    Q_OBJECT
protected:
    // scriptBoxes false: the file scripts the message boxes itself where it needs to.
    explicit LiveClientTest(bool scriptBoxes = true) : scriptBoxes_(scriptBoxes) {}
    LiveAppServer server_{{.exportPort = true}};
    // The file's master data and client settings, once the client has started.
    virtual void fixture() {}
    // What the file set up beside the client, released before the client stops.
    virtual void teardown() {}

private slots:
    void initTestCase() {
        BELQ_SKIP_WITHOUT_APPSERVER();
        const QString failed = startDemoClient(server_);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        if (scriptBoxes_) msgbox::script::begin();
        fixture();
    }
    void cleanupTestCase() {
        teardown();
        if (scriptBoxes_) msgbox::script::end();
        if (AppClient) stopDemoClient(server_);
    }

private:
    bool scriptBoxes_;
};

}  // namespace belq::test
