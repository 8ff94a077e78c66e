// AppServer: the application server of the client, on SQLite.
#include "Wire.h"
#include "commands/Backups.h"
#include "net/Server.h"
#include "store/Accounts.h"
#include "store/Demo.h"
#include "store/Packet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <sqlite3.h>
#include <csignal>

using namespace belq::server;

static QString readScript(const QString& explicitPath) {
    QStringList candidates;
    if (!explicitPath.isEmpty()) candidates << explicitPath;
    const QString app = QCoreApplication::applicationDirPath();
    candidates << app + QStringLiteral("/InitAccount.sql") << app + QStringLiteral("/data/InitAccount.sql")
               << app + QStringLiteral("/../data/InitAccount.sql");
    for (const QString& p : candidates) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.readAll());
    }
    return {};
}

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    belq::wire::keepMemoryForLargeMessages();
    // Every connection has its own database handles; without memory statistics SQLite's allocations
    // take no process-wide lock, so connections do not wait for each other there.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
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
    const QCommandLineOption ioOpt(QStringLiteral("io-timeout"), QStringLiteral("Milliseconds a started frame may take (default 30000)."),
                                   QStringLiteral("MS"), QStringLiteral("30000"));
    const QCommandLineOption markOpt(QStringLiteral("client-mark"),
                                     QStringLiteral("Version mark of the clients allowed to run (default 111); others are told to renew."),
                                     QStringLiteral("MARK"), QStringLiteral("111"));
    const QCommandLineOption loginOpt(QStringLiteral("login-timeout"),
                                      QStringLiteral("Milliseconds a new session has to log its company in (default 60000)."), QStringLiteral("MS"),
                                      QStringLiteral("60000"));
    const QCommandLineOption idleOpt(QStringLiteral("idle-timeout"),
                                     QStringLiteral("Milliseconds without a call after which a session's connections close (default 900000)."),
                                     QStringLiteral("MS"), QStringLiteral("900000"));
    const QCommandLineOption perAddressOpt(QStringLiteral("max-per-address"), QStringLiteral("Connections open from one address (default 64)."),
                                           QStringLiteral("N"), QStringLiteral("64"));
    const QCommandLineOption connectionsOpt(QStringLiteral("max-connections"), QStringLiteral("Connections open at once (default 512)."),
                                            QStringLiteral("N"), QStringLiteral("512"));
    const QCommandLineOption beforeLoginOpt(QStringLiteral("max-before-login"),
                                            QStringLiteral("Connections not logged in yet, of all addresses (default 256, below --max-connections)."),
                                            QStringLiteral("N"), QStringLiteral("256"));
    const QCommandLineOption answerOpt(QStringLiteral("answer-budget"),
                                       QStringLiteral("MiB of memory for the free-SQL answers of all connections together (default 512)."),
                                       QStringLiteral("MIB"), QStringLiteral("512"));
    const QCommandLineOption bufferedOpt(QStringLiteral("frame-budget"),
                                         QStringLiteral("MiB of large incoming frames held by all connections together (default 512)."),
                                         QStringLiteral("MIB"), QStringLiteral("512"));
    const QCommandLineOption throttleOpt(QStringLiteral("throttle-ms"),
                                         QStringLiteral("First delay after repeated failed password checks, doubling (default 100)."),
                                         QStringLiteral("MS"), QStringLiteral("100"));
    const QCommandLineOption backupsOpt(QStringLiteral("backups-per-hour"), QStringLiteral("Manual backups of one company per hour (default 10)."),
                                        QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Log file (default: the error output), rotated by size."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption logSizeOpt(QStringLiteral("log-max-kb"), QStringLiteral("Size at which the log file is rotated (default 16384)."),
                                        QStringLiteral("KB"), QStringLiteral("16384"));
    const QCommandLineOption certOpt(QStringLiteral("cert"),
                                     QStringLiteral("TLS certificate (PEM) to serve instead of the one the server makes in its data folder."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption keyOpt(QStringLiteral("key"), QStringLiteral("Private key (PEM) of --cert."), QStringLiteral("FILE"));
    p.addOptions({certOpt, keyOpt});
    p.addOptions({dataOpt, listenOpt, portOpt, demoOpt, demoPwOpt, scriptOpt, hooksOpt, ioOpt, loginOpt, idleOpt, perAddressOpt, bufferedOpt,
                  throttleOpt, backupsOpt, logOpt, logSizeOpt, markOpt});
    p.addOptions({connectionsOpt, beforeLoginOpt, answerOpt});
    p.process(app);
    if (p.isSet(logOpt) && !setLogFile(p.value(logOpt), qint64(qBound(16, p.value(logSizeOpt).toInt(), 4 * 1024 * 1024)) * 1024)) {
        fprintf(stderr, "AppServer: cannot open the log file\n");
        return 2;
    }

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
    o.ioTimeoutMs = qBound(100, p.value(ioOpt).toInt(), 3600000);
    o.clientMark = p.value(markOpt).trimmed();
    o.loginTimeoutMs = qBound(100, p.value(loginOpt).toInt(), 3600000);
    o.idleTimeoutMs = qBound(100, p.value(idleOpt).toInt(), 24 * 3600000);
    o.maxConnections = qBound(2, p.value(connectionsOpt).toInt(), 100000);
    o.maxBeforeLogin = qBound(1, p.value(beforeLoginOpt).toInt(), o.maxConnections - 1);
    o.answerBudgetBytes = qint64(qBound(1, p.value(answerOpt).toInt(), 65536)) << 20;
    setAnswerBudget(o.answerBudgetBytes);
    o.maxPerAddress = qBound(1, p.value(perAddressOpt).toInt(), o.maxConnections);
    o.maxBufferedBytes = qint64(qBound(1, p.value(bufferedOpt).toInt(), 65536)) << 20;
    o.throttleBaseMs = qBound(0, p.value(throttleOpt).toInt(), 10000);
    o.backupsPerHour = qBound(1, p.value(backupsOpt).toInt(), 100000);

    ServerContext ctx(o);
    try {
        ctx.store.initSystem();
    } catch (const DbError& e) {
        fprintf(stderr, "AppServer: cannot open the system database: %s\n", e.what());
        return 1;
    }
    try {
        for (const QString& name : removeUnregisteredDatabases(ctx.store))
            logLine(QStringLiteral("removed the database %1, which no account set names (an interrupted creation)").arg(name));
    } catch (const DbError& e) {
        fprintf(stderr, "AppServer: cannot read the account sets: %s\n", e.what());
        return 1;
    }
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
            fprintf(stderr, "AppServer: demo data failed: %s\n", err.toUtf8().constData());
            return 1;
        }
        logLine(QStringLiteral("demo company %1, account set %2 (%3)%4")
                    .arg(info.companyIdx)
                    .arg(info.accountIdx)
                    .arg(info.databaseName, info.created ? QStringLiteral(", created") : QString()));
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
    if (!server.listen(o.listen, o.port)) {
        fprintf(stderr, "AppServer: cannot listen on %s:%d: %s\n", o.listen.toString().toUtf8().constData(), o.port,
                server.errorString().toUtf8().constData());
        return 1;
    }
    printf("PORT %d\n", server.serverPort());
    fflush(stdout);
    logLine(QStringLiteral("AppServer listening on %1:%2, data %3").arg(o.listen.toString()).arg(server.serverPort()).arg(QDir(o.dataDir).absolutePath()));
    const AutoBackupScheduler autoBackups(ctx);
    return app.exec();
}
