#pragma once
// A real AppServer child process for tests: 127.0.0.1, port 0 (the server prints the port it got as
// "PORT n"), a temporary data folder that lives as long as this object. Only the child started here is
// ever stopped; it also ends when the test process dies.

#include "ServerSession.h"
#include "TestTls.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace belq::test {

// Whether this build makes AppServer: CMake says so when the server is a target of the build. A live
// test may then not skip for want of the server: its absence is a failure (BELQ_SKIP_WITHOUT_APPSERVER).
#ifdef BELQ_APPSERVER_IN_BUILD
inline constexpr bool kAppServerInBuild = true;
#else
inline constexpr bool kAppServerInBuild = false;
#endif

// In a test function: skips it when AppServer is not built and this build does not make it; fails it
// when this build makes AppServer and the program is missing.
#define BELQ_SKIP_WITHOUT_APPSERVER()                                                                                                          \
    do {                                                                                                                                       \
        if (!::belq::test::LiveAppServer::built()) {                                                                                           \
            QVERIFY2(!::belq::test::kAppServerInBuild,                                                                                         \
                     qPrintable(QStringLiteral("this build makes AppServer, but %1 is missing").arg(::belq::test::LiveAppServer::program()))); \
            QSKIP("AppServer is not built");                                                                                                   \
        }                                                                                                                                      \
    } while (false)

// A fixture batch that deletes the demo account set's own bills (a purchase and a sale of its first
// goods into its first warehouse): a fixture that deletes the demo's goods or warehouses runs it first,
// since a row a bill names cannot be deleted.
inline constexpr const char* kDeleteDemoBillsSql =
    "DELETE FROM DEIM_SALEBILLSUB; DELETE FROM DEIM_SALEBILLMTB; DELETE FROM DEIM_STOCKSUB; DELETE FROM DEIM_STOCKMTB";

struct LiveAppServerOptions {
    bool demo = true;          // --demo: the demo company, its account set and super user
    bool testHooks = true;     // --test-hooks: the hidden session-binding method
    bool exportPort = false;   // after each start, BELQ_PORT names the port (the client's default port)
    bool testIdentity = true;  // serve the build's test certificate (false: the server makes its own)
    QString program;           // another AppServer program (a bench beside an earlier build); empty: this build's
    // The child's open-file limit (RLIMIT_NOFILE), soft and hard; 0: the test's own.
    int openFilesSoft = 0;
    int openFilesHard = 0;
};

// The CPU time (user and system, ms) process `pid` has used so far (0 when /proc does not tell).
inline double processCpuMs(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.readAll();
    // The fields after the command's name in brackets: utime and stime are the 12th and 13th of them.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

class LiveAppServer {
public:
    explicit LiveAppServer(const LiveAppServerOptions& options = LiveAppServerOptions());
    ~LiveAppServer();
    LiveAppServer(const LiveAppServer&) = delete;
    LiveAppServer& operator=(const LiveAppServer&) = delete;

    // The AppServer program of this build: $BELQ_BUILD_DIR/bin/AppServer, else next to the test.
    static QString program();
    static bool built();

    // Starts the server (again, in the same data folder) with extraArgs after the usual ones and waits
    // for its port. On failure the child is stopped and errorString() tells why.
    bool start(const QStringList& extraArgs = {});
    // Asks the server to end (terminate) and waits for it, killing it after waitMs. Answers whether a
    // running server ended on the request within waitMs; when not, errorString() says which and ends
    // with the server's last log lines. The wait ends as soon as the server does: its length is room
    // for a sanitized server on a loaded machine (the server's own stop waits for running calls).
    bool stop(int waitMs = 60000);
    // Kills the server at once (SIGKILL), as a power cut or a crash would end it, and waits for it.
    void kill();
    // Stops the server and starts it again in the same data folder on the port it had, as an upgrade
    // or a reboot does under the clients, which keep their address. False with errorString() when the
    // stop or the start failed (the port taken meanwhile by another program, for one).
    bool restartOnItsPort();

    bool running() const { return proc_.state() == QProcess::Running; }
    qint64 pid() const { return proc_.processId(); }
    // The CPU time (user and system, ms) the server has used so far: what a call costs it, whatever else
    // the machine runs meanwhile.
    double cpuMs() const { return processCpuMs(pid()); }
    int port() const { return port_; }
    QString dataDir() const;
    // What the server wrote on its error output so far (all its starts).
    QByteArray stderrText() const;
    // The numbers of the server's open descriptors, in order, and the connections its listening socket
    // holds that it has not accepted yet: what a test waits on before it counts on the descriptors and
    // places of connections it closed (the server has let them go once it holds no more descriptors
    // than before them and none waits to be accepted). Empty and 0 when it is not running.
    QList<int> descriptors() const;
    int unaccepted() const;
    QString errorString() const { return error_; }

private:
    QString logPath() const;

    LiveAppServerOptions options_;
    QTemporaryDir root_;  // data/ and the server's log beside it
    QProcess proc_;
    int port_ = 0;
    QString error_;
};

// ---- implementation (header-only, so that code which only has this folder on its include path can use it)

inline LiveAppServer::LiveAppServer(const LiveAppServerOptions& options) : options_(options) {
    if (root_.isValid()) QDir(root_.path()).mkpath(QStringLiteral("data"));
}

inline LiveAppServer::~LiveAppServer() { stop(); }

inline QString LiveAppServer::program() {
    const QString build = qEnvironmentVariable("BELQ_BUILD_DIR");
    return build.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("AppServer")) : build + QStringLiteral("/bin/AppServer");
}

inline bool LiveAppServer::built() { return QFileInfo::exists(program()); }

inline QString LiveAppServer::dataDir() const { return root_.filePath(QStringLiteral("data")); }

inline QString LiveAppServer::logPath() const { return root_.filePath(QStringLiteral("server.log")); }

inline QByteArray LiveAppServer::stderrText() const {
    QFile f(logPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QList<int> LiveAppServer::descriptors() const {
    QList<int> out;
    if (!running()) return out;
    for (const QString& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid())).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        out << fd.toInt();
    std::sort(out.begin(), out.end());
    return out;
}

inline int LiveAppServer::unaccepted() const {
    if (!running() || port_ == 0) return 0;
    int n = 0;
    // "sl local rem st tx_queue:rx_queue ...": of a listening socket (st 0A) rx_queue is its queue of
    // connections not yet accepted.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> cols = line.simplified().split(' ');
            if (cols.size() < 5 || cols[3] != "0A" || cols[1].split(':').value(1).toInt(nullptr, 16) != port_) continue;
            n += cols[4].split(':').value(1).toInt(nullptr, 16);
        }
    }
    return n;
}

inline bool LiveAppServer::start(const QStringList& extraArgs) {
    port_ = 0;
    error_.clear();
    if (running()) {
        error_ = QStringLiteral("AppServer is already running");
        return false;
    }
    if (!root_.isValid()) {
        error_ = QStringLiteral("no temporary folder: ") + root_.errorString();
        return false;
    }
    const QString exe = options_.program.isEmpty() ? program() : options_.program;
    if (!QFileInfo::exists(exe)) {
        error_ = QStringLiteral("AppServer is not built: ") + exe;
        return false;
    }
    QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                     QStringLiteral("0"),        QStringLiteral("--data"),    dataDir()};
    if (options_.demo) args << QStringLiteral("--demo");
    if (options_.testHooks) args << QStringLiteral("--test-hooks");
    if (options_.testIdentity && haveTestIdentity()) args << QStringLiteral("--cert") << testCertificatePath() << QStringLiteral("--key") << testKeyPath();
    args += extraArgs;
    proc_.setProgram(exe);
    proc_.setArguments(args);
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    proc_.setStandardErrorFile(logPath(), QIODevice::Append);
#ifdef Q_OS_LINUX
    // The server ends with the test, also when the test dies.
    proc_.setChildProcessModifier([soft = options_.openFilesSoft, hard = options_.openFilesHard] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (soft > 0 && hard >= soft) {
            const rlimit files{rlim_t(soft), rlim_t(hard)};
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
    });
#endif
    proc_.start();
    if (!proc_.waitForStarted(10000)) {
        error_ = QStringLiteral("AppServer did not start: ") + proc_.errorString();
        return false;
    }
    QDeadlineTimer deadline(60000);
    while (port_ == 0 && !deadline.hasExpired()) {
        if (!proc_.canReadLine() && !proc_.waitForReadyRead(int(deadline.remainingTime()))) break;
        while (proc_.canReadLine()) {
            const QByteArray line = proc_.readLine().trimmed();
            if (line.startsWith("PORT ")) port_ = line.mid(5).toInt();
        }
    }
    if (port_ <= 0) {
        port_ = 0;
        stop();
        error_ = QStringLiteral("AppServer printed no port: ") + QString::fromUtf8(stderrText().right(2000));
        return false;
    }
    if (options_.exportPort) exportPort(port_);
    return true;
}

inline bool LiveAppServer::stop(int waitMs) {
    const auto lastLines = [this] { return QString::fromUtf8(stderrText().right(2000)); };
    if (proc_.state() == QProcess::NotRunning) {
        error_ = QStringLiteral("the server was not running (exit code %1); its log ends:\n%2").arg(proc_.exitCode()).arg(lastLines());
        return false;
    }
    proc_.terminate();
    if (proc_.waitForFinished(waitMs)) return true;
    proc_.kill();
    proc_.waitForFinished(5000);
    error_ = QStringLiteral("the server did not end within %1 ms of its stop; its log ends:\n%2").arg(waitMs).arg(lastLines());
    return false;
}

inline bool LiveAppServer::restartOnItsPort() {
    const int port = port_;
    if (port <= 0 || !stop()) return false;
    return start({QStringLiteral("--port"), QString::number(port)});
}

inline void LiveAppServer::kill() {
    if (proc_.state() == QProcess::NotRunning) return;
    proc_.kill();
    proc_.waitForFinished(10000);
}

// A test class with one live server for the whole file: started before its first test function
// (skipped when AppServer is neither built nor made by this build), stopped after the last. The
// client's tests use the demo without the hidden test methods and with the server's port as the
// client's default port.
class LiveServerTest : public QObject {
    Q_OBJECT
protected:
    explicit LiveServerTest(const LiveAppServerOptions& options = {.testHooks = false, .exportPort = true}) : server_(options) {}
    LiveAppServer server_;

private slots:
    void initTestCase() {
        BELQ_SKIP_WITHOUT_APPSERVER();
        QVERIFY2(server_.start(), qPrintable(server_.errorString()));
    }
    void cleanupTestCase() { server_.stop(); }
};

}  // namespace belq::test
