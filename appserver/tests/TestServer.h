/*
 * Starts the AppServer executable as a child process and drives the connections a test uses
 * against it. ServerProcess::start gives it its temporary folder as the data folder and port 0 as
 * the port, adds any extra arguments, and learns the real port from the first line the child
 * prints. The child's standard error goes to server.log in that folder, which stderrText reads
 * back. Client points two RemoteConnection objects at that port under one shared session id, and
 * bind ties that session to an account set.
 */
#pragma once
// A real AppServer child process on 127.0.0.1, port 0, in a temporary data folder, with the demo
// company and the test hooks; and client helpers bound to its demo account set.

#include "RemoteConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

namespace belq::test {

inline const char* kMain = "ServerBelq.ServerRDataModule";
inline const char* kMainGuid = "{E4DB460D-1D71-48F7-9498-B2B84F404F6D}";
inline const char* kQuery = "QueryMethod.QueryMethodServer";
inline const char* kQueryGuid = "{3DDEDFD0-7612-47AA-88D7-521FC542431F}";

class ServerProcess {
public:
    bool start(const QStringList& extra = {}) {
        if (!dir_.isValid()) return false;
        // With BELQ_BUILD_DIR set, the executable is taken from its bin folder; otherwise it is
        // expected beside the test program.
        const QString build = qEnvironmentVariable("BELQ_BUILD_DIR");
        const QString exe = build.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/AppServer")
                                            : build + QStringLiteral("/bin/AppServer");
        proc_.setProgram(exe);
        proc_.setArguments(QStringList{QStringLiteral("--data"), dir_.path(), QStringLiteral("--port"), QStringLiteral("0"),
                                       QStringLiteral("--demo"), QStringLiteral("--test-hooks")} + extra);
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.setStandardErrorFile(dir_.filePath(QStringLiteral("server.log")));
        proc_.start();
        if (!proc_.waitForStarted(10000)) return false;
        QByteArray out;
        // Reads until a whole line has arrived, waiting up to 60 s for each chunk; a child that
        // exits or stays silent makes start return false.
        while (!out.contains('\n')) {
            if (!proc_.waitForReadyRead(60000)) return false;
            out += proc_.readAllStandardOutput();
        }
        // Only the first line counts: "PORT 41234" yields 41234, while any other text, or a port
        // that does not parse (toInt gives 0), fails start.
        const QByteArray line = out.left(out.indexOf('\n')).trimmed();
        if (!line.startsWith("PORT ")) return false;
        port_ = line.mid(5).toInt();
        return port_ > 0;
    }
    ~ServerProcess() {
        if (proc_.state() != QProcess::NotRunning) {
            // Asks the child to stop first, and kills it only if it has not finished within 5 s.
            proc_.terminate();
            if (!proc_.waitForFinished(5000)) proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    int port() const { return port_; }
    QString dataDir() const { return dir_.path(); }
    QByteArray stderrText() {
        QFile f(dir_.filePath(QStringLiteral("server.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool running() const { return proc_.state() == QProcess::Running; }

private:
    QTemporaryDir dir_;
    QProcess proc_;
    int port_ = 0;
};

// The two connections of one client session.
struct Client {
    // The default session is a fresh UUID without braces, so each Client is a session of its own
    // unless the caller passes one in.
    explicit Client(int port, const QString& session = QUuid::createUuid().toString(QUuid::WithoutBraces))
        : main(QString::fromLatin1(kMain), QString::fromLatin1(kMainGuid)),
          query(QString::fromLatin1(kQuery), QString::fromLatin1(kQueryGuid)) {
        main.setPort(port);
        query.setPort(port);
        main.setSessionId(session);
        query.setSessionId(session);
        main.setTimeoutMs(60000);
        query.setTimeoutMs(60000);
    }
    // Binds the session to the demo company 1, its account set 1 and the super user 1.
    void bind(int user = 1) {
        VariantList a{Variant(int32_t(1)), Variant(int32_t(1)), Variant(int32_t(user))};
        main.call(QStringLiteral("TestBindSession"), a);
    }
    RemoteConnection main;
    RemoteConnection query;
};

}  // namespace belq::test
