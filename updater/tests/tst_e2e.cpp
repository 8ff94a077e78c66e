// Client -> updater -> client, for real: AppServer tells the installed client (mark 111) that it must
// be renewed, the client writes the launch marker and starts Update, which downloads the signed
// package from an FTP server, checks it, unpacks it over the program folder and starts the new client
// (mark 112), which the server lets run. Then the same with the updater killed halfway through the
// download and the transfer resumed by the next start.
#include "FtpPeer.h"
#include "LiveAppServer.h"
#include "ResumeFile.h"

#include <QProcessEnvironment>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>
#include <csignal>

using namespace belq::updater;
using namespace belq::updater::test;

class TestEndToEnd : public QObject {
    Q_OBJECT
    belq::test::LiveAppServer server_{{.demo = false, .testHooks = false}};
    FtpPeer peer_;
    FtpPeer slow_;
    ReleaseKey key_;
    QTemporaryDir work_;
    QTemporaryDir runtime_;  // the updater's per-user lock lives here, apart from other tests
    QByteArray newClient_;
    qint64 packageSize_ = 0;

    static QString bin(const QString& name) { return qEnvironmentVariable("BELQ_BUILD_DIR") + QStringLiteral("/bin/") + name; }

    void makeFolder(const QString& folder, int port) {
        QVERIFY(QFile::copy(bin(QStringLiteral("updater_e2e_client_old")), QDir(folder).filePath(QStringLiteral("Belquarin"))));
        QVERIFY(QFile::copy(bin(QStringLiteral("Update")), QDir(folder).filePath(QStringLiteral("Update"))));
        writeUpdateIni(folder, port, key_.publicHex());
    }

    // Runs the installed client once; it must end by itself.
    void runClient(const QString& folder) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BELQ_PORT"), QString::number(server_.port()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // As installed: the client keeps program.ini next to itself, where its updater looks for the mark.
        env.remove(QStringLiteral("BELQ_PROGRAM_DIR"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(QDir(folder).filePath(QStringLiteral("Belquarin")), {});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
    }

    qint64 recordedDone(const QString& file) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
        if (fd < 0) return 0;
        QByteArray text;
        const bool ok = readTrailer(fd, QFileInfo(file).size(), &text);
        ::close(fd);
        if (!ok) return 0;
        ResumeSettings s;
        s.fromText(text);
        return s.intValue(QStringLiteral("连接0"), kKeySegmentDone, 0);
    }

    void checkUpdated(const QString& folder) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(folder).filePath(QStringLiteral("started.txt"))), 90000);
        QCOMPARE(readFile(QDir(folder).filePath(QStringLiteral("started.txt"))), QByteArray("112"));
        QCOMPARE(readFile(QDir(folder).filePath(QStringLiteral("Belquarin"))), newClient_);
        QCOMPARE(readFile(QDir(folder).filePath(QStringLiteral("Release.txt"))), QByteArray("release 112"));
        QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("program.ini"))));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QDir(folder).filePath(QStringLiteral("Update.zip"))), 10000);
    }

    QList<pid_t> updaters_;  // updaters the clients of this test started

    void noteUpdater(const QString& folder) {
        const pid_t pid = pid_t(readFile(QDir(folder).filePath(QStringLiteral("updater.pid"))).toLongLong());
        if (pid > 0) updaters_ << pid;
    }

private slots:
    // An updater left running by a failed check (a message box nobody answers) ends with the test.
    void cleanup() {
        for (pid_t pid : updaters_) {
            const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
            if (exe.contains(QLatin1String("/Update"))) ::kill(pid, SIGKILL);
        }
        updaters_.clear();
    }

    void initTestCase() {
        BELQ_SKIP_WITHOUT_APPSERVER();
        QVERIFY2(QFile::exists(bin(QStringLiteral("updater_e2e_client_new"))), "the test clients are not built");
        QVERIFY2(server_.start({QStringLiteral("--client-mark"), QStringLiteral("112")}), qPrintable(server_.errorString()));
        newClient_ = readFile(bin(QStringLiteral("updater_e2e_client_new")));
        const QString zip = work_.filePath(QStringLiteral("Update.zip"));
        QVERIFY(makeZip(
            zip, {{"Belquarin", newClient_, 0100755}, {"Update", readFile(bin(QStringLiteral("Update"))), 0100755}, {"doc/Release.txt", "release 112"}}));
        packageSize_ = QFileInfo(zip).size();
        for (FtpPeer* p : {&peer_, &slow_}) {
            p->put(QStringLiteral("Update.zip"), readFile(zip));
            p->put(QStringLiteral("Update.zip.sig"), key_.sign(zip));
        }
        QVERIFY(peer_.start());
        // Paced, so that the resume data records progress as it comes, and held at half the package
        // while hold(true): a download that only the kill ends, however late the test sees its progress.
        QVERIFY(slow_.start({QStringLiteral("--rate"), QString::number(qMax<qint64>(packageSize_ / 6, 65536)), QStringLiteral("--hold-after"),
                             QString::number(packageSize_ / 2)}));
    }

    void renewAndRestart() {
        QTemporaryDir folder;
        makeFolder(folder.path(), peer_.port);
        runClient(folder.path());
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("updater.pid"))));
        noteUpdater(folder.path());
        checkUpdated(folder.path());
    }

    void killedHalfwayAndResumed() {
        QTemporaryDir folder;
        makeFolder(folder.path(), slow_.port);
        slow_.hold(true);
        runClient(folder.path());
        const pid_t updater = pid_t(readFile(folder.filePath(QStringLiteral("updater.pid"))).toLongLong());
        QVERIFY(updater > 0);
        const QString partial = folder.filePath(QStringLiteral("Update.zip") + kResumeSuffix);
        QTRY_VERIFY_WITH_TIMEOUT(recordedDone(partial) >= packageSize_ / 4, 60000);
        QVERIFY(recordedDone(partial) < packageSize_);
        QCOMPARE(::kill(updater, SIGKILL), 0);  // the updater this test's client started
        QTRY_VERIFY_WITH_TIMEOUT(::kill(updater, 0) != 0, 10000);
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("started.txt"))));
        const int before = int(slow_.commands().size());

        slow_.hold(false);
        runClient(folder.path());  // still the installed client: it starts the updater again
        noteUpdater(folder.path());
        checkUpdated(folder.path());
        bool resumed = false;
        for (const QString& c : slow_.commands().mid(before))
            if (c.startsWith(QLatin1String("REST ")) && c.mid(5).toLongLong() > 0) resumed = true;
        QVERIFY(resumed);
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
