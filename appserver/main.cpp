// AppServer: the application server of the client, on SQLite.
#include "Wire.h"
#include "commands/Backups.h"
#include "core/SheetReader.h"
#include "core/StartStorage.h"
#include "demo/Demo.h"
#include "net/Server.h"
#include "store/Accounts.h"
#include "store/Packet.h"
#include "store/SqliteHeap.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

using namespace belq::server;

static QString readScript(const QString& explicitPath) {
    QStringList candidates;
    if (!explicitPath.isEmpty()) candidates << explicitPath;
    const QString app = QCoreApplication::applicationDirPath();
    candidates << app + QStringLiteral("/InitAccount.sql") << app + QStringLiteral("/data/InitAccount.sql") << app + QStringLiteral("/../data/InitAccount.sql");
    for (const QString& p : candidates) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.readAll());
    }
    return {};
}

namespace {

int stopFd = -1;         // the stop signals, read as a file (signalfd)
bool stopTaken = false;  // a stop signal was read from it
bool logToFile = false;

// A reason the server cannot start: on the error output, and in the log file when there is one.
void startFailed(const QString& text) {
    fprintf(stderr, "AppServer: %s\n", text.toUtf8().constData());
    if (logToFile) logLine(text);
}

// The process's open-file limit at start (`was`) and after its soft limit was raised to the hard one
// (`limit`; the system's own ceiling when the hard limit has none).
struct OpenFiles {
    qint64 was = 0;
    qint64 limit = 0;
};
OpenFiles raiseOpenFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return {1024, 1024};
    const auto count = [](rlim_t n) { return n == RLIM_INFINITY ? std::numeric_limits<qint64>::max() : qint64(n); };
    OpenFiles out{count(files.rlim_cur), count(files.rlim_cur)};
    if (files.rlim_cur == files.rlim_max) return out;
    rlimit raised = files;
    raised.rlim_cur = files.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
        // A hard limit without bound is above what the system lets a process open (fs.nr_open).
        QFile nrOpen(QStringLiteral("/proc/sys/fs/nr_open"));
        const qint64 ceiling = nrOpen.open(QIODevice::ReadOnly) ? nrOpen.readAll().trimmed().toLongLong() : 0;
        if (ceiling <= count(files.rlim_cur)) return out;
        raised.rlim_cur = rlim_t(ceiling);
        if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) return out;
    }
    out.limit = count(raised.rlim_cur);
    return out;
}

constexpr int kStopSignals[] = {SIGTERM, SIGINT};

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals) sigaddset(&set, sig);
    return set;
}

// SIGTERM and SIGINT stop cleanly. They are blocked in every thread, from before the first thread is
// made (each thread inherits the mask of the one that made it), and read as a file: a stop is never
// handed to some busy or sleeping thread, and is seen whichever thread the system would have chosen.
// Set up before anything else, so that a stop asked while the server is still starting (checking its
// storage, making the demo) ends with a checkpoint too, instead of the default end of the process. The
// start looks between its steps (stopAsked); once serving, the event loop reads the file.
bool installStopHandler() {
    const sigset_t set = stopSignals();
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
    stopFd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    return stopFd >= 0;
}

// Whether a stop signal came: read (and so taken) from the file without waiting.
bool stopAsked() {
    signalfd_siginfo info;
    while (!stopTaken && ::read(stopFd, &info, sizeof info) == ssize_t(sizeof info)) stopTaken = true;
    return stopTaken;
}

// Writes the WAL of every database into its file; logs what failed.
bool checkpointAll(const Store& store) {
    const QStringList failed = store.checkpointAll();
    for (const QString& f : failed) logLine(QStringLiteral("checkpoint failed: %1").arg(f));
    return failed.isEmpty();
}

// Between two steps of the start: when a stop was asked, the databases opened so far are checkpointed
// (none when `store` is null) and the answer is true: the start ends there.
bool stoppedWhileStarting(const Store* store) {
    if (!stopAsked()) return false;
    logLine(QStringLiteral("stopping while starting"));
    logLine(!store || checkpointAll(*store) ? QStringLiteral("stopped cleanly") : QStringLiteral("stopped"));
    return true;
}

// One server per data folder: the lock file AppServer.lock in the folder stays locked (a POSIX record
// lock) for the life of the process, and a second server on the same folder refuses to start before it
// touches anything there. The lock goes with the process, however it ends. Nothing else in the process
// opens the lock file (closing any descriptor of it would release the lock). Answers false with the
// reason.
bool lockDataFolder(const QString& dataDir, QString* why) {
    const QString dir = QDir(dataDir).absolutePath();
    if (!QDir().mkpath(dir)) {
        *why = QStringLiteral("cannot create the data folder %1").arg(dir);
        return false;
    }
    const QString path = dir + QStringLiteral("/AppServer.lock");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = QStringLiteral("cannot open the lock file %1 of the data folder: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) == 0) return true;  // fd stays open: the lock lives with it
    const int error = errno;
    if (error == EACCES || error == EAGAIN) {
        struct flock holder {};
        holder.l_type = F_WRLCK;
        holder.l_whence = SEEK_SET;
        const QString who = ::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK ? QStringLiteral("another AppServer (process %1)").arg(holder.l_pid)
                                                                                           : QStringLiteral("another AppServer");
        *why = QStringLiteral(
                   "%1 serves the data folder %2 (it holds %3). One server per data folder: stop that server first, "
                   "or give this one another --data folder.")
                   .arg(who, dir, path);
    } else {
        *why = QStringLiteral("cannot lock %1: %2").arg(path, QString::fromLocal8Bit(strerror(error)));
    }
    ::close(fd);
    return false;
}

// The allocator's settings for a server whose every connection has a thread of its own (glibc; no effect
// elsewhere). By default each thread may get an arena of its own, and each arena keeps the most that
// its threads ever held at once, so that a few large answers on many threads would stay resident long
// after they were sent. Here the arenas are few, a block of 4 MiB or more (an answer's buffers, a large
// frame) is mapped for itself and unmapped when freed, and free memory at an arena's top goes back above
// 32 MiB; what stays within the arenas goes back when connections end (core/MemoryTrim.h).
void boundProcessMemory() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 4);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

// An option that takes a number, its default named at the end of its help.
QCommandLineOption numberOption(const char* name, const char* help, const char* valueName, int byDefault) {
    return QCommandLineOption(QString::fromLatin1(name), QStringLiteral("%1 (default %2).").arg(QString::fromUtf8(help)).arg(byDefault),
                              QString::fromLatin1(valueName), QString::number(byDefault));
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    boundProcessMemory();
    // A process starts with the stop signals as signals, whatever mask its parent left it (the server
    // blocks them in all its threads, and its children inherit that).
    const sigset_t stops = stopSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    // The reader child of an uploaded workbook (core/SheetReader.h): it reads and answers, nothing else.
    if (argc > 1 && std::strcmp(argv[1], belq::server::kReadSheetArgument) == 0) return belq::server::readSheetChild(argc, argv);
    if (!installStopHandler()) {
        fprintf(stderr, "AppServer: cannot set up the stop signal\n");
        return 1;
    }
    // Every connection has its own database handles; without memory statistics SQLite's allocations
    // take no process-wide lock, so connections do not wait for each other there.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // The engine's own words of a failure that the users read in the server's words.
    setEngineLog(&logLine);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("AppServer"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("The application server: both server objects, named commands, free SQL, SQLite storage."));
    p.addHelpOption();
    const QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("Data folder (default: data next to the program)."), QStringLiteral("DIR"));
    const QCommandLineOption listenOpt(QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("ADDR"),
                                       QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("TCP port (default 211; 0 = any free port, printed as PORT n)."),
                                     QStringLiteral("N"), QStringLiteral("211"));
    const QCommandLineOption demoOpt(QStringLiteral("demo"), QStringLiteral("Create (once) and keep the demo company, account set and super user."));
    const QCommandLineOption demoPwOpt(QStringLiteral("demo-password"),
                                       QStringLiteral("Password of the demo company account on its first start (default: $BELQ_DEMO_PASSWORD or demo)."),
                                       QStringLiteral("TEXT"));
    const QCommandLineOption scriptOpt(QStringLiteral("script"), QStringLiteral("Initial SQL script of a new account set."), QStringLiteral("FILE"));
    const QCommandLineOption hooksOpt(QStringLiteral("test-hooks"), QStringLiteral("Enable the methods tests use to bind a session."));
    const QCommandLineOption ioOpt = numberOption("io-timeout", "Milliseconds a started frame may take", "MS", 30000);
    const QCommandLineOption markOpt(QStringLiteral("client-mark"),
                                     QStringLiteral("Version mark of the clients allowed to run (default 111); others are told to renew."),
                                     QStringLiteral("MARK"), QStringLiteral("111"));
    const QCommandLineOption loginOpt = numberOption("login-timeout",
                                                     "Milliseconds a new session has to log its company in; then, until a user logs in, "
                                                     "the idle time after which its connections close (the client reconnects into it)",
                                                     "MS", 60000);
    const QCommandLineOption idleOpt = numberOption("idle-timeout", "Milliseconds without a call after which a session's connections close", "MS", 900000);
    const QCommandLineOption perAddressOpt =
        numberOption("max-per-address", "Connections of one address not logged in yet (its logged-in clerks are not counted)", "N", 64);
    const QCommandLineOption perUserOpt(QStringLiteral("max-per-user"),
                                        QStringLiteral("Connections of one user's sessions together, two for each session (default a quarter of "
                                                       "--max-connections)."),
                                        QStringLiteral("N"));
    const QCommandLineOption connectionsOpt = numberOption("max-connections", "Connections open at once", "N", 512);
    const QCommandLineOption beforeLoginOpt(QStringLiteral("max-before-login"),
                                            QStringLiteral("Connections not logged in yet, of all addresses (default 256, below --max-connections)."),
                                            QStringLiteral("N"), QStringLiteral("256"));
    const QCommandLineOption graceOpt = numberOption("speak-grace",
                                                     "Milliseconds from its accept during which a connection that has not logged in is "
                                                     "never closed to make room for another",
                                                     "MS", 2000);
    const QCommandLineOption executorOpt = numberOption("sql-executor-bound",
                                                        "Milliseconds after which a batch of the SQL executor still running is stopped and "
                                                        "undone (while it writes, the account set's other writers wait)",
                                                        "MS", 5000);
    const QCommandLineOption answerOpt = numberOption("answer-budget", "MiB of memory for the free-SQL answers of all connections together", "MIB", 512);
    const QCommandLineOption bufferedOpt = numberOption("frame-budget", "MiB of large incoming frames held by all connections together", "MIB", 512);
    const QCommandLineOption sqliteHeapOpt =
        numberOption("sqlite-heap", "MiB of memory for the SQL statements of all connections together", "MIB", int(kSqliteHeapBytes >> 20));
    const QCommandLineOption throttleOpt = numberOption("throttle-ms", "First delay after repeated failed password checks, doubling", "MS", 100);
    const QCommandLineOption sheetReadOpt =
        numberOption("sheet-read-ms", "Milliseconds the reading of an uploaded workbook may take before it is refused as unreadable", "MS", 120000);
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Log file (default: the error output), rotated by size."), QStringLiteral("FILE"));
    const QCommandLineOption logSizeOpt = numberOption("log-max-kb", "Size at which the log file is rotated", "KB", 16384);
    const QCommandLineOption rebuildOpt(
        QStringLiteral("rebuild-registry"),
        QStringLiteral("Rebuild the registry of companies and account sets in MySystem.db from the account-set files of the data folder "
                       "(each file carries its own registration). An empty or damaged MySystem.db is first moved with its "
                       "-wal/-shm files into quarantine/<time>/ of the data folder; account-set files that no account set names are "
                       "registered again. Without this option the server refuses to start beside such a system database. One that cannot "
                       "be opened for another reason (a full disk, an I/O error, no write permission) is never set aside: the start stops "
                       "and changes nothing."));
    const QCommandLineOption rebuildPwOpt(QStringLiteral("rebuild-password"),
                                          QStringLiteral("With --rebuild-registry: password of every company that has to be made again "
                                                         "(default: $BELQ_REBUILD_PASSWORD); change it after the log-in."),
                                          QStringLiteral("TEXT"));
    const QCommandLineOption stopWaitOpt = numberOption("stop-wait",
                                                        "On SIGTERM or SIGINT: milliseconds the running calls may take to finish before the "
                                                        "databases are checkpointed and the server ends",
                                                        "MS", 30000);
    const QCommandLineOption certOpt(QStringLiteral("cert"),
                                     QStringLiteral("TLS certificate (PEM) to serve instead of the one the server makes in its data folder."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption keyOpt(QStringLiteral("key"), QStringLiteral("Private key (PEM) of --cert."), QStringLiteral("FILE"));
    p.addOptions({certOpt, keyOpt, connectionsOpt, beforeLoginOpt, graceOpt, executorOpt, answerOpt, sqliteHeapOpt, perUserOpt, sheetReadOpt});
    p.addOptions({dataOpt, listenOpt, portOpt, demoOpt, demoPwOpt, scriptOpt, hooksOpt, ioOpt, loginOpt, idleOpt, perAddressOpt, bufferedOpt, throttleOpt,
                  logOpt, logSizeOpt, markOpt, rebuildOpt, rebuildPwOpt, stopWaitOpt});
    p.process(app);
    if (p.isSet(logOpt) && !setLogFile(p.value(logOpt), qint64(qBound(16, p.value(logSizeOpt).toInt(), 4 * 1024 * 1024)) * 1024)) {
        fprintf(stderr, "AppServer: cannot open the log file\n");
        return 2;
    }
    logToFile = p.isSet(logOpt);

    ServerOptions o;
    o.dataDir = p.isSet(dataOpt) ? p.value(dataOpt) : QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    if (!o.listen.setAddress(p.value(listenOpt))) {
        fprintf(stderr, "AppServer: bad listen address\n");
        return 2;
    }
    bool ok = false;
    const int port = p.value(portOpt).toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        fprintf(stderr, "AppServer: bad port\n");
        return 2;
    }
    o.port = quint16(port);
    o.demo = p.isSet(demoOpt);
    o.testHooks = p.isSet(hooksOpt);
    belq::server::setSheetReaderTestHooks(o.testHooks);
    belq::server::setSheetReadDeadline(qBound(1000, p.value(sheetReadOpt).toInt(), 3600000));
    o.ioTimeoutMs = qBound(100, p.value(ioOpt).toInt(), 3600000);
    o.clientMark = p.value(markOpt).trimmed();
    o.loginTimeoutMs = qBound(100, p.value(loginOpt).toInt(), 3600000);
    o.idleTimeoutMs = qBound(100, p.value(idleOpt).toInt(), 24 * 3600000);
    o.maxConnections = qBound(2, p.value(connectionsOpt).toInt(), 100000);
    // The rules decide who waits, not the descriptors: the connections are as many as the open-file
    // limit holds, each with what its work needs (WaitingRoom::connectionsWithin).
    const OpenFiles files = raiseOpenFileLimit();
    const int asked = o.maxConnections;
    const bool narrowed = WaitingRoom::connectionsWithin(files.limit) < asked;
    if (narrowed) o.maxConnections = WaitingRoom::connectionsWithin(files.limit);
    // Under a narrowed total the budget before log-in keeps its default share of it (a half).
    o.maxBeforeLogin = qBound(1, narrowed && !p.isSet(beforeLoginOpt) ? o.maxConnections / 2 : p.value(beforeLoginOpt).toInt(), o.maxConnections - 1);
    o.speakGraceMs = qBound(0, p.value(graceOpt).toInt(), 600000);
    o.executorBoundMs = qBound(10, p.value(executorOpt).toInt(), 3600000);
    // All statements together stay within the server's bound (store/SqliteHeap.h); SQLite is not
    // initialised before this.
    installSqliteHeapLimit(qint64(qBound(16, p.value(sqliteHeapOpt).toInt(), 1 << 20)) << 20);
    o.answerBudgetBytes = qint64(qBound(1, p.value(answerOpt).toInt(), 65536)) << 20;
    setAnswerBudget(o.answerBudgetBytes);
    o.maxPerAddress = qBound(1, p.value(perAddressOpt).toInt(), narrowed ? o.maxBeforeLogin : o.maxConnections);
    o.maxPerUser = qBound(WaitingRoom::kPerSession, p.isSet(perUserOpt) ? p.value(perUserOpt).toInt() : o.maxConnections / 4, o.maxConnections);
    o.maxBufferedBytes = qint64(qBound(1, p.value(bufferedOpt).toInt(), 65536)) << 20;
    o.throttleBaseMs = qBound(0, p.value(throttleOpt).toInt(), 10000);

    logLine(QStringLiteral("open-file limit %1%2: %3 connections (%4 before log-in, %5 per address, %6 per user)%7")
                .arg(files.limit)
                .arg(files.was != files.limit ? QStringLiteral(" (raised from %1)").arg(files.was) : QString())
                .arg(o.maxConnections)
                .arg(o.maxBeforeLogin)
                .arg(o.maxPerAddress)
                .arg(o.maxPerUser)
                .arg(narrowed ? QStringLiteral("; --max-connections %1 would need %2 descriptors")
                                    .arg(asked)
                                    .arg(qint64(asked) * WaitingRoom::kDescriptorsPerConnection + WaitingRoom::kDescriptorsKept)
                              : QString()));
    {
        QString why;
        if (!lockDataFolder(o.dataDir, &why)) {
            startFailed(QStringLiteral("refusing to start: ") + why);
            return 1;
        }
    }
    if (stoppedWhileStarting(nullptr)) return 0;
    ServerContext ctx(o);
    {
        StorageStart how;
        how.rebuild = p.isSet(rebuildOpt);
        how.rebuildPassword = p.isSet(rebuildPwOpt) ? p.value(rebuildPwOpt) : qEnvironmentVariable("BELQ_REBUILD_PASSWORD");
        QString refusal;
        if (!startStorage(ctx.store, how, &refusal)) {
            startFailed(refusal);
            return 1;
        }
    }
    if (stoppedWhileStarting(&ctx.store)) return 0;
    if (o.demo) {
        QString pw = p.value(demoPwOpt);
        if (pw.isEmpty()) pw = qEnvironmentVariable("BELQ_DEMO_PASSWORD", QStringLiteral("demo"));
        const QString script = readScript(p.value(scriptOpt));
        if (script.isEmpty()) {
            fprintf(stderr, "AppServer: the initial SQL script was not found\n");
            return 1;
        }
        DemoInfo info;
        QString err;
        if (!ensureDemo(ctx.store, script, pw, &info, &err)) {
            startFailed(QStringLiteral("demo data failed: %1").arg(err));
            return 1;
        }
        logLine(QStringLiteral("demo company %1, account set %2 (%3)%4")
                    .arg(info.companyIdx)
                    .arg(info.accountIdx)
                    .arg(info.databaseName, info.created ? QStringLiteral(", created") : QString()));
        if (stoppedWhileStarting(&ctx.store)) return 0;
    }

    {
        QString err;
        ctx.tls = TlsContext::forDataFolder(o.dataDir, p.value(certOpt), p.value(keyOpt), &err);
        if (!ctx.tls) {
            fprintf(stderr, "AppServer: no TLS identity: %s\n", err.toUtf8().constData());
            return 1;
        }
        logLine(QStringLiteral("TLS certificate fingerprint (SHA-256) %1").arg(ctx.tls->fingerprint()));
    }

    AppServer server(ctx);
    if (!server.start(o.listen, o.port)) {
        fprintf(stderr, "AppServer: cannot listen on %s:%d: %s\n", o.listen.toString().toUtf8().constData(), o.port, server.errorString().toUtf8().constData());
        return 1;
    }
    // Once serving, a stop (SIGTERM, SIGINT; also one asked while starting, still in the pipe): no new
    // connection and no new call, the workbooks' readers end, the running calls finish (bounded; an
    // import whose reader ended is refused and its upload's copy removed), the automatic backups end (one
    // being taken is finished), every database is checkpointed, then the server ends.
    std::optional<AutoBackupScheduler> autoBackups;
    QSocketNotifier stopNotifier(stopFd, QSocketNotifier::Read);
    const int stopWaitMs = qBound(0, p.value(stopWaitOpt).toInt(), 3600000);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&] {
        stopNotifier.setEnabled(false);
        stopAsked();
        logLine(QStringLiteral("stopping: no new connections or calls"));
        server.stop();
        // A workbook's reader ends now, not at its deadline: the import it serves is refused and ends.
        stopSheetReaders();
        const int running = stopCalls(ctx, stopWaitMs);
        if (running > 0) logLine(QStringLiteral("stopping with %1 calls still running after %2 ms; their work is not committed").arg(running).arg(stopWaitMs));
        autoBackups.reset();
        const bool checkpointed = checkpointAll(ctx.store);
        logLine(checkpointed && running == 0 ? QStringLiteral("stopped cleanly") : QStringLiteral("stopped"));
        app.exit(0);
    });

    printf("PORT %d\n", server.serverPort());
    fflush(stdout);
    logLine(QStringLiteral("AppServer listening on %1:%2, data %3").arg(o.listen.toString()).arg(server.serverPort()).arg(QDir(o.dataDir).absolutePath()));
    autoBackups.emplace(ctx);
    const int rc = app.exec();
    // Connection threads may still hold handles; ending here leaves them to the system, after the
    // checkpoint above.
    fflush(stdout);
    ::_exit(rc);
}
