// The start-up sequence with scripted dialogs and a scripted server.
#include "AppClient.h"
#include "FakeServer.h"
#include "Globals.h"
#include "LaunchMarker.h"
#include "MsgBox.h"
#include "ServerSession.h"
#include "Settings.h"
#include "Startup.h"
#include "TestAppClient.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace belq;
namespace mb = belq::msgbox;

class TestStartup : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeServer> server_;
    QStringList steps_;
    QStringList started_;
    bool chooseResult_ = false;
    QTemporaryDir runtime_;

    void scriptDialogs(bool companyOk) {
        auto& h = startupHooks();
        h.companyLogin = [this, companyOk] {
            steps_ << QStringLiteral("company");
            if (!companyOk) return false;
            AppClient->ServerHost = QStringLiteral("127.0.0.1");
            LoginEdition = 2;
            return AppClient->ConnectAppServer();
        };
        h.chooseAccountSet = [this] {
            steps_ << QStringLiteral("account");
            return chooseResult_;
        };
        h.showUserLogin = [this] {
            steps_ << QStringLiteral("user");
            return true;
        };
        h.createMainWindows = [this] {
            steps_ << QStringLiteral("main");
            return false;
        };
        h.startUpdater = [this](const QString& program) { started_ << program; };
    }

    void answerCheckWith(const Variant& answer, bool flag) {
        server_->setHandler([answer, flag](const QString&, const QString& method, VariantList& a, QString& ex) {
            if (method != QLatin1String("QDataByInt") || a[3].toString() != QLatin1String("QUSERGetAct")) {
                ex = QStringLiteral("unknown command");
                return;
            }
            a[2] = answer;
            a[4] = flag;
        });
    }

    QApplication& app() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

private slots:
    void initTestCase() {
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        server_ = test::startFakeServer();
    }

    void init() {
        mb::script::begin();
        steps_.clear();
        started_.clear();
        chooseResult_ = false;
        server_->clear();
        QFile::remove(settings::programIniPath());
    }

    void cleanup() {
        QFile::remove(settings::programIniPath());
        startupHooks() = {};
        mb::script::end();
        QVERIFY(!AppClient);
        QVERIFY(!AppClientIntf);
    }

    void closingCompanyLoginEndsWithoutCheck() {
        scriptDialogs(false);
        QCOMPARE(RunClient(app()), 0);
        QCOMPARE(steps_, QStringList{QStringLiteral("company")});
        QVERIFY(server_->calls().isEmpty());
        QVERIFY(!QFile::exists(settings::programIniPath()));
        QVERIFY(started_.isEmpty());
        // The title is the caption of plain messages; Qt's display name stays unset, so no window
        // title gets it appended.
        QCOMPARE(mb::ApplicationTitle(), QStringLiteral("Quorvel"));
        QVERIFY(!QApplication::applicationDisplayName().contains(QStringLiteral("Quorvel")));
        QVERIFY(StartingUp);
    }

    void defaultDialogsEndCleanly() {
        startupHooks().startUpdater = [this](const QString& p) { started_ << p; };
        QCOMPARE(RunClient(app()), 0);
        QVERIFY(started_.isEmpty());
    }

    void checkAnswer_data() {
        QTest::addColumn<Variant>("answer");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("passes");
        QTest::newRow("3") << Variant(3) << true << true;
        QTest::newRow("3 as text") << Variant(QStringLiteral("3")) << true << true;
        QTest::newRow("0") << Variant(0) << true << false;
        QTest::newRow("2") << Variant(2) << true << false;
        QTest::newRow("4") << Variant(4) << true << false;
        QTest::newRow("3 with false flag") << Variant(3) << false << false;
    }
    void checkAnswer() {
        QFETCH(Variant, answer);
        QFETCH(bool, flag);
        QFETCH(bool, passes);
        scriptDialogs(true);
        answerCheckWith(answer, flag);
        QCOMPARE(RunClient(app()), 0);

        const auto calls = server_->calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].args, (VariantList{0, 1, QStringLiteral("111,2"), QStringLiteral("QUSERGetAct"), false}));
        if (passes) {
            QCOMPARE(steps_, (QStringList{QStringLiteral("company"), QStringLiteral("account")}));
            QVERIFY(!QFile::exists(settings::programIniPath()));
            QVERIFY(started_.isEmpty());
        } else {
            QCOMPARE(steps_, QStringList{QStringLiteral("company")});
            QVERIFY(launchmarker::markerPresent(settings::programIniPath()));
            QCOMPARE(started_, QStringList{QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("Update"))});
            QVERIFY(QDir::isAbsolutePath(started_.first()));
        }
        QCOMPARE(mb::script::count(), 0);
    }

    // A running updater gets no second one; the marker is written again all the same.
    void updaterAlreadyRunning() {
        scriptDialogs(true);
        answerCheckWith(0, true);
        auto lock = launchmarker::acquireUpdaterLock();
        QVERIFY(lock);
        QCOMPARE(RunClient(app()), 0);
        QVERIFY(launchmarker::markerPresent(settings::programIniPath()));
        QVERIFY(started_.isEmpty());
    }

    // A transport failure during the check ends the program with a message, without marker or updater.
    void transportFailureDuringCheck() {
        scriptDialogs(true);
        server_->setHandler([](const QString&, const QString&, VariantList&, QString& ex) { ex = QLatin1String(FakeServer::kDrop); });
        QCOMPARE(RunClient(app()), 1);
        QVERIFY(!QFile::exists(settings::programIniPath()));
        QVERIFY(started_.isEmpty());
        QCOMPARE(mb::script::count(), 1);
        QCOMPARE(mb::script::last().caption, QStringLiteral("错误"));
        QVERIFY(mb::script::last().text.startsWith(QStringLiteral("启动检查失败")));
    }

    // After the user log-in the data module exists and the main windows are made.
    void fullPathReachesMainWindows() {
        scriptDialogs(true);
        chooseResult_ = true;
        answerCheckWith(3, true);
        QCOMPARE(RunClient(app()), 0);
        QCOMPARE(steps_, (QStringList{QStringLiteral("company"), QStringLiteral("account"), QStringLiteral("user"), QStringLiteral("main")}));
    }

    // A failure code that no window catches reaches the application object, which shows it under
    // the application's title; the event loop carries on.
    void uncaughtExceptionIsShownByTheApplication() {
        QPushButton button;
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&clicks] {
            ++clicks;
            OleCheck(kEUnexpected);
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QCOMPARE(mb::script::count(), 1);
        QCOMPARE(mb::script::last().routine, QStringLiteral("ShowException"));
        QCOMPARE(mb::script::last().text, systemErrorText(kEUnexpected));
        QCOMPARE(mb::script::last().caption, mb::ApplicationTitle());
        QCOMPARE(mb::script::last().icon, mb::Icon::Error);

        // A timer slot that throws: shown the same way, and later events are still delivered.
        bool later = false;
        QTimer::singleShot(0, [] { throw std::runtime_error("boom"); });
        QTimer::singleShot(0, [&later] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(mb::script::count(), 2);
        QCOMPARE(mb::script::last().text, QStringLiteral("boom"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
    }

    // A request to close (what the updater sends before it replaces the program) closes the windows
    // as the user would; a window that refuses, as one with unsaved work may, stays open.
    void closeRequestClosesWindows() {
        struct Refusing : QWidget {
            bool asked = false;
            void closeEvent(QCloseEvent* e) override {
                asked = true;
                e->ignore();
            }
        };
        InstallCloseRequestHandler(*static_cast<QApplication*>(QCoreApplication::instance()));
        QWidget plain;
        plain.show();
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_VERIFY(!plain.isVisible());

        Refusing refusing;
        refusing.show();
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_VERIFY(refusing.asked);
        QVERIFY(refusing.isVisible());
    }
};

// The client's own application object, so that its exception display is what the tests see.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestStartup t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_startup.moc"
