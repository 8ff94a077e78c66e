// The updater window against a real FTP server: download, signature, extraction, restart; and the
// program Update itself, started in a program folder of its own.
#include "Form2.h"
#include "FtpPeer.h"
#include "LaunchMarker.h"
#include "MsgBox.h"
#include "Processes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace belq::updater;
using namespace belq::updater::test;
namespace mb = belq::msgbox;

Q_DECLARE_METATYPE(QList<belq::updater::test::ZipItem>)

class TestWindow : public QObject {
    Q_OBJECT
    FtpPeer peer_;
    ReleaseKey key_;
    QTemporaryDir work_;

    // Puts a package (and its signature: "good", "bad" or "none") on the server.
    void publish(const QList<ZipItem>& items, const QString& sign) {
        const QString zip = work_.filePath(QStringLiteral("Update.zip"));
        QVERIFY(makeZip(zip, items));
        peer_.put(QStringLiteral("Update.zip"), readFile(zip));
        QFile::remove(peer_.root.filePath(QStringLiteral("Update.zip.sig")));
        if (sign == QLatin1String("good")) peer_.put(QStringLiteral("Update.zip.sig"), key_.sign(zip));
        if (sign == QLatin1String("bad")) peer_.put(QStringLiteral("Update.zip.sig"), ReleaseKey().sign(zip));
    }

    static void makeFolder(const QString& folder, int port, const QString& publicKey) {
        writeFile(QDir(folder).filePath(QStringLiteral("Belquarin")), "old client");
        writeFile(QDir(folder).filePath(QStringLiteral("keep.txt")), "kept");
        writeUpdateIni(folder, port, publicKey);
    }

    // One start of the updater on a folder, the boxes shown before it forgotten: the programs it would
    // start are kept in `started`, none is run.
    struct Start {
        QStringList started;
        TForm2 form;
        explicit Start(const QString& folder, bool shown = true) : form((mb::script::clearShown(), folder)) {
            form.startProgram = [this](const QString& p) { started << p; };
            if (shown) form.show();
        }
        // Until it starts a program or shows a box.
        bool ended() {
            return QTest::qWaitFor([this] { return !started.isEmpty() || mb::script::count() > 0; }, 30000);
        }
    };

private slots:
    void initTestCase() {
        QVERIFY(peer_.start());
        mb::script::begin();
        TForm2::clientCloseGraceMs = 0;
    }
    void cleanupTestCase() { mb::script::end(); }

    void progressTexts() {
        QTemporaryDir folder;
        TForm2 form(folder.path());
        form.tmr1->stop();
        form.ShowProgress(100.5f, float(1069548.0 / 4194304.0), 4194304, 1069548);
        QCOMPARE(form.ProgressBar1->value(), 25);
        QCOMPARE(form.Label2->text(), QStringLiteral("25%"));
        QCOMPARE(form.Label1->text(), QStringLiteral("100.50KB/s"));
        QCOMPARE(form.Label7->text(), QStringLiteral("4.00/1.02 MB"));
        QCOMPARE(form.size(), QSize(353, 78));
        const QString shot = qEnvironmentVariable("BELQ_UPDATER_SCREENSHOT");
        if (!shot.isEmpty()) form.grab().save(shot);
    }

    // The caption fits the 353-pixel title bar beside its icon and buttons, whatever the desktop's
    // font: whole when it can, else shortened at its clauses, never cut inside "不要关闭". The window
    // keeps its size and has a dialog's border: no minimise or maximise box.
    void captionFits_data() {
        QTest::addColumn<int>("pixels");  // the desktop font's size
        QTest::addColumn<QString>("title");
        QTest::newRow("small font") << 10 << "系统正在更新，请耐心等待，不要关闭......";
        QTest::newRow("without the dots") << 11 << "系统正在更新，请耐心等待，不要关闭";
        QTest::newRow("middle clause dropped") << 12 << "系统正在更新，不要关闭";
        QTest::newRow("the desktop's font") << 0 << "";
        QTest::newRow("huge font") << 40 << "";
    }
    void captionFits() {
        QFETCH(int, pixels);
        QFETCH(QString, title);
        const QFont desktop = QApplication::font();
        const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
        if (pixels > 0) {
            QFont f(QStringLiteral("WenQuanYi Micro Hei"));
            f.setPixelSize(pixels);
            QApplication::setFont(f);
        }
        QTemporaryDir folder;
        TForm2 form(folder.path());
        form.tmr1->stop();
        QCOMPARE(form.size(), QSize(353, 78));
        const QFontMetrics m(QApplication::font());
        const QString shown = form.windowTitle();
        if (!title.isEmpty()) QCOMPARE(shown, title);
        QVERIFY2(m.horizontalAdvance(shown) + mb::kCaptionAllowance <= form.width(), qPrintable(shown));
        if (pixels < 40) QVERIFY2(shown.startsWith(QStringLiteral("系统正在更新")) && shown.contains(QStringLiteral("不要关闭")), qPrintable(shown));
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint) && flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint));
    }

    void update_data() {
        QTest::addColumn<QList<ZipItem>>("items");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("message");  // empty: the update goes through
        const QList<ZipItem> good{{"Belquarin", "new client", 0100755}, {"pictures/readme.txt", "read me"}};
        QTest::newRow("signed package") << good << "good"
                                        << "";
        QTest::newRow("bad signature") << good << "bad"
                                       << "签名";
        QTest::newRow("missing signature") << good << "none"
                                           << "签名";
        QTest::newRow("entry outside the folder") << QList<ZipItem>{{"Belquarin", "new client", 0100755}, {"../../evil", "x"}} << "good"
                                                  << "解压失败";
    }
    void update() {
        QFETCH(QList<ZipItem>, items);
        QFETCH(QString, sign);
        QFETCH(QString, message);
        publish(items, sign);
        QTemporaryDir folder;
        makeFolder(folder.path(), peer_.port, key_.publicHex());
        const auto before = snapshot(folder.path());
        Start run(folder.path());
        auto& [started, form] = run;
        QCOMPARE(form.Edit1->text(), QStringLiteral("ftp://127.0.0.1:%1/Update.zip").arg(peer_.port));
        QCOMPARE(form.Edit2->text(), QDir(folder.path()).filePath(QStringLiteral("Update.zip")));
        QVERIFY(run.ended());
        if (message.isEmpty()) {
            QCOMPARE(mb::script::count(), 0);
            QCOMPARE(started, QStringList{QDir(folder.path()).filePath(QStringLiteral("Belquarin"))});
            QVERIFY(!form.isVisible());
            const auto after = snapshot(folder.path());
            QCOMPARE(after.keys(), (QStringList{"Belquarin", "Update.ini", "keep.txt", "readme.txt"}));
            QCOMPARE(after.value(QStringLiteral("Belquarin")), QByteArray("new client"));
            QCOMPARE(after.value(QStringLiteral("readme.txt")), QByteArray("read me"));
            QVERIFY(QFileInfo(folder.filePath(QStringLiteral("Belquarin"))).isExecutable());
        } else {
            QVERIFY2(mb::script::last().text.contains(message), qPrintable(mb::script::last().text));
            QVERIFY(started.isEmpty());
            QVERIFY(form.isVisible());
            QCOMPARE(snapshot(folder.path()), before);
            QVERIFY(!QFile::exists(QDir(folder.path()).filePath(QStringLiteral("../evil"))));
        }
    }

    // Only this user's programs of this folder are asked to close, whatever the letter case of their
    // name; one that refuses keeps running, the update goes on, and no second client is started.
    void clientsOfThisFolder() {
        QTemporaryDir folder, other;
        makeFolder(folder.path(), peer_.port, key_.publicHex());
        publish({{"Belquarin", "new client", 0100755}}, "good");
        auto place = [](const QString& from, const QString& to) {
            QFile::remove(to);
            return QFile::copy(from, to) && QFile(to).setPermissions(QFile(from).permissions());
        };
        // A client that refuses to close (ignores the request), one that closes, and a program of the
        // same name in another folder.
        QVERIFY(place(QStringLiteral("/bin/sh"), folder.filePath(QStringLiteral("Belquarin"))));
        QVERIFY(place(QStringLiteral("/bin/cat"), folder.filePath(QStringLiteral("belquarin"))));
        QVERIFY(place(QStringLiteral("/bin/cat"), other.filePath(QStringLiteral("Belquarin"))));
        QProcess refusing, closing, elsewhere;
        refusing.start(folder.filePath(QStringLiteral("Belquarin")), {QStringLiteral("-c"), QStringLiteral("trap '' TERM; echo ready; read x")});
        closing.start(folder.filePath(QStringLiteral("belquarin")), {});
        elsewhere.start(other.filePath(QStringLiteral("Belquarin")), {});
        const auto stopAll = qScopeGuard([&] {
            for (QProcess* p : {&refusing, &closing, &elsewhere}) {
                p->kill();
                p->waitForFinished();
            }
        });
        for (QProcess* p : {&refusing, &closing, &elsewhere}) QVERIFY(p->waitForStarted());
        // The shell ignores TERM only once its trap is set: wait for it to say so.
        QVERIFY(refusing.waitForReadyRead(10000));
        QTRY_COMPARE(FindPrograms(folder.path(), QStringLiteral("Belquarin")).size(), 2);

        TForm2::clientCloseGraceMs = 3000;
        Start run(folder.path());
        TForm2::clientCloseGraceMs = 0;
        auto& [started, form] = run;
        QVERIFY(closing.waitForFinished(5000));
        QCOMPARE(refusing.state(), QProcess::Running);
        QCOMPARE(elsewhere.state(), QProcess::Running);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible() || mb::script::count() > 0, 30000);
        QCOMPARE(mb::script::count(), 0);
        QCOMPARE(readFile(folder.filePath(QStringLiteral("Belquarin"))), QByteArray("new client"));
        QVERIFY(started.isEmpty());  // a client of this folder still runs
    }

    // A failed download is reported and leaves no restart behind.
    void failedDownload() {
        QTemporaryDir folder;
        makeFolder(folder.path(), peer_.port, key_.publicHex());
        writeFile(folder.filePath(QStringLiteral("Update.ini")),
                  QStringLiteral("[IP]\nI=127.0.0.1\n[Remark]\nR=%1\n[FTP]\nUser=%2\nPassword=wrong\n").arg(RemarkForPort(peer_.port), kUser).toUtf8());
        Start run(folder.path(), false);
        QTRY_VERIFY_WITH_TIMEOUT(mb::script::count() > 0, 30000);
        QVERIFY(mb::script::last().text.startsWith(QStringLiteral("操作数据错误中止")));
        QVERIFY(!mb::script::last().text.contains(QStringLiteral("wrong")));
        QVERIFY(run.started.isEmpty());
    }

    // The server closes the connection after the size: the control connection's error box comes
    // first, the failed download's box after it. Both are real boxes, owned by the updater's window and
    // kept on top with it, so that neither opens behind the window, which stays on top of the others.
    void boxesAboveTheWindow() {
        publish({{"Belquarin", "new client", 0100755}}, "good");
        QTemporaryDir folder;
        makeFolder(folder.path(), peer_.port, key_.publicHex());
        peer_.dropAt({QStringLiteral("REST")});
        mb::script::end();
        const auto restore = qScopeGuard([this] {
            mb::script::begin();
            peer_.dropAt({});
        });
        struct Box {
            QString caption, text;
            QWidget* parent;
            QWindow* transientParent;
            bool onTop;
            int width, captionWidth;
        };
        QList<Box> boxes;
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&boxes] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            boxes << Box{box->windowTitle(),
                         box->text(),
                         box->parentWidget(),
                         box->windowHandle()->transientParent(),
                         box->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                         box->width(),
                         box->fontMetrics().horizontalAdvance(box->windowTitle())};
            box->done(QMessageBox::Ok);
        });
        answer.start();
        TForm2 form(folder.path());
        form.startProgram = [](const QString&) { QFAIL("no client is started"); };
        form.show();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 2, 20000);
        QCOMPARE(boxes[0].caption, QStringLiteral("错误"));
        QCOMPARE(boxes[0].text, QStringLiteral("连接已经关闭"));
        QVERIFY2(boxes[1].text.startsWith(QStringLiteral("操作数据错误中止：连接已经关闭")), qPrintable(boxes[1].text));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        for (const Box& b : boxes) {
            QCOMPARE(b.parent, &form);
            QCOMPARE(b.transientParent, form.windowHandle());
        }
        for (const Box& b : boxes) QVERIFY(b.onTop);
        // A short text does not cut the caption: each box holds its caption beside the title bar's
        // icon and buttons, as the client's boxes do.
        for (const Box& b : boxes)
            QVERIFY2(b.width >= b.captionWidth + mb::kCaptionAllowance, qPrintable(QStringLiteral("%1: %2 px").arg(b.caption).arg(b.width)));
        QVERIFY(form.isVisible());
    }

    // The connection is lost at the signature's step, after the whole package has come: the loss is
    // reported at once as a failed download, and the complete package stays where it is, not unpacked.
    // A package whose signature the server does not have is refused and removed (update()).
    void signatureStepLost() {
        publish({{"Belquarin", "new client", 0100755}}, "good");
        const QByteArray package = readFile(peer_.root.filePath(QStringLiteral("Update.zip")));
        QTemporaryDir folder;
        makeFolder(folder.path(), peer_.port, key_.publicHex());
        peer_.dropAt({QStringLiteral("SIZE Update.zip.sig")});
        const auto restore = qScopeGuard([this] { peer_.dropAt({}); });
        Start run(folder.path());
        auto& [started, form] = run;
        // Well within the 11 x 6 s a silent server is given.
        QTRY_COMPARE_WITH_TIMEOUT(mb::script::count(), 2, 10000);
        QCOMPARE(mb::script::shown()[0].text, QStringLiteral("连接已经关闭"));
        QVERIFY2(mb::script::last().text.startsWith(QStringLiteral("操作数据错误中止：连接已经关闭")), qPrintable(mb::script::last().text));
        QCOMPARE(readFile(folder.filePath(QStringLiteral("Update.zip"))), package);
        QCOMPARE(readFile(folder.filePath(QStringLiteral("Belquarin"))), QByteArray("old client"));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("Update.zip.sig"))));
        QVERIFY(started.isEmpty());
        QVERIFY(form.isVisible());
    }

    // A package received whole by a run that then lost its signature's step stays in the folder; the
    // next start fetches only the signature and unpacks it when it matches. A kept package the
    // signature does not match (an older release) is removed and the package fetched in full.
    void keptPackage_data() {
        QTest::addColumn<bool>("matching");
        QTest::newRow("kept package matches the signature") << true;
        QTest::newRow("kept package is another release") << false;
    }
    void keptPackage() {
        QFETCH(bool, matching);
        publish({{"Belquarin", "new client", 0100755}}, "good");
        QTemporaryDir folder;
        makeFolder(folder.path(), peer_.port, key_.publicHex());
        if (matching) {
            writeFile(folder.filePath(QStringLiteral("Update.zip")), readFile(peer_.root.filePath(QStringLiteral("Update.zip"))));
        } else {
            QVERIFY(makeZip(folder.filePath(QStringLiteral("Update.zip")), {{"Belquarin", "older client", 0100755}}));
        }
        QFile::remove(peer_.logFile);
        Start run(folder.path());
        QVERIFY(run.ended());
        QCOMPARE(mb::script::count(), 0);
        QCOMPARE(readFile(folder.filePath(QStringLiteral("Belquarin"))), QByteArray("new client"));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("Update.zip"))));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("Update.zip.sig"))));
        const QStringList commands = peer_.commands();
        QCOMPARE(commands.count(QStringLiteral("RETR Update.zip")), matching ? 0 : 1);
        QCOMPARE(commands.count(QStringLiteral("RETR Update.zip.sig")), matching ? 1 : 2);
    }

    // The server refuses the signature's transfer for now (421 "try later", 450 busy, 530 not logged
    // in): that is a failed transfer, not a missing signature. The complete package, just fetched or
    // kept from an earlier run, stays; the next start fetches only the signature and puts the package
    // in place. (A server that says it has no signature, 550, refuses the package: update().)
    void signatureRefusedForNow_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("kept");  // the package lies in the folder already, whole
        QTest::newRow("421 on SIZE") << "SIZE Update.zip.sig"
                                     << "421 Too many connections, try later." << false;
        QTest::newRow("450 on RETR") << "RETR Update.zip.sig"
                                     << "450 File busy, try later." << false;
        QTest::newRow("530 on PASS, package kept") << "PASS"
                                                   << "530 Too many users, try later." << true;
        QTest::newRow("421 on SIZE, package kept") << "SIZE Update.zip.sig"
                                                   << "421 Service not available, try later." << true;
    }
    void signatureRefusedForNow() {
        QFETCH(QString, command);
        QFETCH(QString, reply);
        QFETCH(bool, kept);
        publish({{"Belquarin", "new client", 0100755}}, "good");
        const QByteArray package = readFile(peer_.root.filePath(QStringLiteral("Update.zip")));
        QTemporaryDir folder;
        makeFolder(folder.path(), peer_.port, key_.publicHex());
        if (kept) writeFile(folder.filePath(QStringLiteral("Update.zip")), package);
        QFile::remove(peer_.logFile);
        peer_.answerAt({{command, reply}});
        const auto restore = qScopeGuard([this] { peer_.answerAt({}); });
        {
            Start first(folder.path());
            auto& [started, form] = first;
            QTRY_VERIFY_WITH_TIMEOUT(mb::script::count() > 0, 30000);
            QCOMPARE(mb::script::count(), 1);
            QVERIFY2(mb::script::last().text.startsWith(QStringLiteral("操作数据错误中止：")) && mb::script::last().text.contains(reply.left(3)),
                     qPrintable(mb::script::last().text));
            QVERIFY(!mb::script::last().text.contains(QStringLiteral("签名")));
            QCOMPARE(readFile(folder.filePath(QStringLiteral("Update.zip"))), package);
            QCOMPARE(readFile(folder.filePath(QStringLiteral("Belquarin"))), QByteArray("old client"));
            QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("Update.zip.sig"))));
            QVERIFY(started.isEmpty());
            QVERIFY(form.isVisible());
        }
        // The next start, the server willing again.
        peer_.answerAt({});
        Start run(folder.path());
        QVERIFY(run.ended());
        QCOMPARE(mb::script::count(), 0);
        QCOMPARE(readFile(folder.filePath(QStringLiteral("Belquarin"))), QByteArray("new client"));
        QCOMPARE(snapshot(folder.path()).keys(), (QStringList{"Belquarin", "Update.ini", "keep.txt"}));
        QCOMPARE(peer_.commands().count(QStringLiteral("RETR Update.zip")), kept ? 0 : 1);
    }

    // A release of six files, the fifth of which cannot be replaced (a folder stands in its place):
    // the four replaced before it are put back and the box says so; the package stays, the client is
    // not started. Once the folder is gone, the next start puts the kept package in place without
    // fetching it again.
    void fileThatCannotBeReplaced() {
        const QList<ZipItem> items{
            {"Belquarin", "new client", 0100755}, {"a1.so", "new 1"}, {"a2.so", "new 2"}, {"a3.so", "new 3"}, {"a4.so", "new 4"}, {"a5.dat", "new 5"}};
        publish(items, "good");
        const QByteArray package = readFile(peer_.root.filePath(QStringLiteral("Update.zip")));
        QTemporaryDir folder;
        makeFolder(folder.path(), peer_.port, key_.publicHex());
        for (const char* name : {"a1.so", "a2.so", "a3.so", "a4.so"}) writeFile(folder.filePath(QString::fromLatin1(name)), "old");
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("a5.dat/inside")));
        auto before = snapshot(folder.path());
        QFile::remove(peer_.logFile);
        {
            Start first(folder.path());
            auto& [started, form] = first;
            QVERIFY(first.ended());
            QCOMPARE(mb::script::count(), 1);
            const QString text = mb::script::last().text;
            QVERIFY2(text.startsWith(QStringLiteral("升级没有完成：已替换的 4 个文件都已还原，程序文件没有任何改动。")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("无法替换文件：a5.dat（该位置是一个文件夹）")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("升级包已保留")), qPrintable(text));
            QVERIFY(started.isEmpty());
            QVERIFY(form.isVisible());
            before.insert(QStringLiteral("Update.zip"), package);
            QCOMPARE(snapshot(folder.path()), before);
        }
        QVERIFY(QDir(folder.filePath(QStringLiteral("a5.dat"))).removeRecursively());
        Start run(folder.path());
        QVERIFY(run.ended());
        QCOMPARE(mb::script::count(), 0);
        QMap<QString, QByteArray> expect{{"Update.ini", before.value(QStringLiteral("Update.ini"))}, {"keep.txt", "kept"}};
        for (const ZipItem& i : items) expect.insert(i.name, i.data);
        QCOMPARE(snapshot(folder.path()), expect);
        QCOMPARE(peer_.commands().count(QStringLiteral("RETR Update.zip")), 1);
    }

    // The updater killed while it unpacks (stopped by the test hook where a kill would stop it) and
    // started again: killed while staging, the next start finds the old program and the kept package
    // and puts it in place; killed while replacing (some files new, the client still old), the next
    // start finishes the apply and starts the client without asking the server again. Nothing is left
    // behind either way.
    void killedWhileUnpacking_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("mixed");  // some program files were new at the kill
        QTest::newRow("while staging") << 2 << false;
        QTest::newRow("while replacing") << 4 + 1 + 4 << true;  // staged, journal, a1 and a2 replaced
    }
    void killedWhileUnpacking() {
        QFETCH(int, steps);
        QFETCH(bool, mixed);
        const QList<ZipItem> items{{"Belquarin", "new client", 0100755}, {"a1.so", "new 1"}, {"a2.so", "new 2"}, {"a3.so", "new 3"}};
        publish(items, "good");
        QTemporaryDir folder;
        makeFolder(folder.path(), peer_.port, key_.publicHex());
        for (const char* name : {"a1.so", "a2.so", "a3.so"}) writeFile(folder.filePath(QString::fromLatin1(name)), "old");
        QFile::remove(peer_.logFile);
        {
            testhook::stepsLeft = steps;
            const auto noHook = qScopeGuard([] { testhook::stepsLeft = -1; });
            Start first(folder.path());
            QTRY_VERIFY_WITH_TIMEOUT(testhook::stepsLeft == 0 || mb::script::count() > 0, 30000);
            QCOMPARE(mb::script::count(), 0);
            QVERIFY(first.started.isEmpty());
        }  // the updater is gone
        const auto atKill = snapshot(folder.path());
        QCOMPARE(atKill.value(QStringLiteral("Belquarin")), QByteArray("old client"));
        QCOMPARE(atKill.value(QStringLiteral("a1.so")), mixed ? QByteArray("new 1") : QByteArray("old"));
        QCOMPARE(atKill.value(QStringLiteral("a3.so")), QByteArray("old"));
        QVERIFY(atKill.contains(kStagingFolder));

        Start run(folder.path());
        QVERIFY(run.ended());
        QCOMPARE(mb::script::count(), 0);
        QCOMPARE(run.started, QStringList{folder.filePath(QStringLiteral("Belquarin"))});
        QTRY_VERIFY(!run.form.isVisible());
        QMap<QString, QByteArray> expect{{"Update.ini", atKill.value(QStringLiteral("Update.ini"))}, {"keep.txt", "kept"}};
        for (const ZipItem& i : items) expect.insert(i.name, i.data);
        QCOMPARE(snapshot(folder.path()), expect);
        const QStringList commands = peer_.commands();
        QCOMPARE(commands.count(QStringLiteral("RETR Update.zip")), 1);
        QCOMPARE(commands.count(QStringLiteral("RETR Update.zip.sig")), mixed ? 1 : 2);
    }

    // A scrambled port in "Update.ini" that is no number: the error is shown and nothing starts.
    void remarkNotANumber() {
        QTemporaryDir folder;
        writeFile(folder.filePath(QStringLiteral("Update.ini")), "[IP]\nI=127.0.0.1\n[Remark]\nR=x1\n");
        mb::script::clearShown();
        TForm2 form(folder.path());
        QCOMPARE(mb::script::count(), 1);
        QCOMPARE(form.Edit1->text(), QStringLiteral("ftp://"));
        QTRY_VERIFY(!form.tmr1->isActive());
        QVERIFY(!form.Ftp()->Busy());
    }

    // The program itself: refused starts change nothing; an accepted start consumes the marker,
    // updates the folder and starts the new client.
    void program() {
        const QString built = qEnvironmentVariable("BELQ_BUILD_DIR") + QStringLiteral("/bin/Update");
        if (!QFile::exists(built)) QSKIP("Update is not built");
        QTemporaryDir folder;
        const QString updater = folder.filePath(QStringLiteral("Update"));
        QVERIFY(QFile::copy(built, updater));
        makeFolder(folder.path(), peer_.port, key_.publicHex());
        QTemporaryDir runtime;  // the updater's per-user lock, apart from other tests
        auto run = [&] {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
            p.setProcessEnvironment(env);
            p.start(updater, {});
            return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        // No marker file.
        auto before = snapshot(folder.path());
        QCOMPARE(run(), 0);
        QCOMPARE(snapshot(folder.path()), before);
        // Scrambled values.
        const QString ini = folder.filePath(QStringLiteral("program.ini"));
        writeFile(ini, QStringLiteral("[Ps]\nA=%1\nB=%1\nC=%1\nD=%1\nE=%1\nF=%1\nG=%1\n").arg(RandomDigits()).toUtf8());
        before = snapshot(folder.path());
        QCOMPARE(run(), 0);
        QCOMPARE(snapshot(folder.path()), before);
        // Accepted: the package's client is a script that leaves a mark when it runs.
        publish({{"Belquarin", "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n", 0100755}}, "good");
        QVERIFY(belq::launchmarker::writeMarker(ini));
        QCOMPARE(run(), 0);
        QVERIFY(!QFile::exists(ini));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.filePath(QStringLiteral("started.txt"))), 30000);
        QVERIFY(readFile(folder.filePath(QStringLiteral("Belquarin"))).startsWith("#!/bin/sh"));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("Update.zip"))));
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
