#pragma once
// A pyftpdlib server started by a test on 127.0.0.1 (free port), serving a temporary folder, and the
// small fixtures the updater's tests share.
#include "LaunchCheck.h"
#include "Package.h"
#include "Release.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <zip.h>

namespace belq::updater::test {

inline const QString kUser = QStringLiteral("release");
inline const QString kPassword = QStringLiteral("s3cret-ftp");

class FtpPeer {
public:
    QTemporaryDir root;
    QTemporaryDir work;
    QString logFile;
    QString dropFile;
    QString answerFile;
    QString holdFile;
    QString starveFile;

    ~FtpPeer() { stop(); }

    // Starts the server; extra: "--rate N", "--silent", "--hold-after N" (which holds while hold(true)).
    bool start(const QStringList& extra = {}) {
        logFile = work.filePath(QStringLiteral("commands.log"));
        dropFile = work.filePath(QStringLiteral("drop.txt"));
        answerFile = work.filePath(QStringLiteral("answer.txt"));
        holdFile = work.filePath(QStringLiteral("hold.txt"));
        starveFile = work.filePath(QStringLiteral("starve.txt"));
        const QString script = qEnvironmentVariable("BELQ_SOURCE_DIR") + QStringLiteral("/updater/tests/ftpserver.py");
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{script, QStringLiteral("--root"), root.path(), QStringLiteral("--user"), kUser, QStringLiteral("--password"), kPassword,
                                QStringLiteral("--log"), logFile, QStringLiteral("--drop-file"), dropFile, QStringLiteral("--answer-file"), answerFile,
                                QStringLiteral("--hold-file"), holdFile, QStringLiteral("--starve-file"), starveFile} +
                        extra);
        if (!proc_.waitForStarted(10000)) return false;
        QByteArray line;
        while (!line.contains('\n')) {
            if (!proc_.waitForReadyRead(15000)) return false;
            line += proc_.readAllStandardOutput();
        }
        if (!line.startsWith("PORT ")) return false;
        port = line.mid(5).trimmed().toInt();
        return port > 0;
    }
    void stop() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    QString url(const QString& file, bool withLogin = true) const {
        const QString login = withLogin ? kUser + QLatin1Char(':') + kPassword + QLatin1Char('@') : QString();
        return QStringLiteral("ftp://") + login + QStringLiteral("127.0.0.1:%1/%2").arg(port).arg(file);
    }
    void put(const QString& name, const QByteArray& data) {
        QFile f(root.filePath(name));
        QDir().mkpath(QFileInfo(f).absolutePath());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(data);
    }
    // From now on the server closes a control connection, unanswered, when it receives one of these
    // commands ("PASS", or with its argument: "SIZE Update.zip.sig"); an empty list ends that.
    void dropAt(const QStringList& rules) {
        QFile::remove(dropFile);
        if (rules.isEmpty()) return;
        QFile f(dropFile);
        f.open(QIODevice::WriteOnly);
        f.write(rules.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    // From now on the server answers these commands ("SIZE Update.zip.sig", or "PASS" for any
    // argument) with the given reply ("421 Try again later.") instead of carrying them out; an empty
    // list ends that.
    void answerAt(const QList<QPair<QString, QString>>& rules) {
        QFile::remove(answerFile);
        if (rules.isEmpty()) return;
        QFile f(answerFile);
        f.open(QIODevice::WriteOnly);
        for (const auto& r : rules) f.write((r.first + QLatin1Char('|') + r.second).toUtf8() + '\n');
    }
    // From now on (a server started with --hold-after) the data connections that send stop after that
    // many bytes and hold, until the client closes them; false ends that for the connections to come.
    void hold(bool on) {
        QFile::remove(holdFile);
        if (!on) return;
        QFile f(holdFile);
        f.open(QIODevice::WriteOnly);
    }
    // The next data connection opened (a server started with --rate or --hold-after) never sends a byte.
    void starveNext() {
        QFile f(starveFile);
        f.open(QIODevice::WriteOnly);
    }
    QStringList commands() const {
        QFile f(logFile);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    int port = 0;

private:
    QProcess proc_;
};

inline QByteArray randomBytes(qsizetype n, quint32 seed) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (qsizetype i = 0; i < n; ++i) b[i] = char(g.bounded(256));
    return b;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
}

// A zip archive of (name, data, unix mode; mode 0 = none stored, 0120777 = a link).
struct ZipItem {
    QString name;
    QByteArray data;
    quint32 mode = 0100644;
};
inline bool makeZip(const QString& path, const QList<ZipItem>& items) {
    QFile::remove(path);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    QList<QByteArray> keep;
    for (const ZipItem& it : items) {
        keep << it.data;
        zip_source_t* s = zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        const zip_int64_t idx = zip_file_add(z, it.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(s);
            zip_discard(z);
            return false;
        }
        if (it.mode) zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, zip_uint32_t(it.mode) << 16);
    }
    return zip_close(z) == 0;
}

// The release key of the tests.
struct ReleaseKey {
    QByteArray pk, sk;
    ReleaseKey() { MakeKeyPair(&pk, &sk); }
    QString publicHex() const { return QString::fromLatin1(pk.toHex()); }
    QByteArray sign(const QString& file) const { return SignFile(file, sk); }
};

// "Update.ini" of a program folder aimed at a peer.
inline void writeUpdateIni(const QString& folder, int port, const QString& publicKeyHex) {
    QFile f(QDir(folder).filePath(QStringLiteral("Update.ini")));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QStringLiteral("[IP]\nI= 127.0.0.1 \n[Remark]\nR=%1\n[FTP]\nUser=%2\nPassword=%3\n[Sign]\nPublicKey=%4\n")
                .arg(RemarkForPort(port), kUser, kPassword, publicKeyHex)
                .toUtf8());
}

// A listing of a folder: name -> content ("<folder>" for a folder), hidden entries included, for
// "nothing changed" and "nothing left behind" checks.
inline QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> m;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        m.insert(fi.fileName(), fi.isDir() && !fi.isSymLink() ? QByteArray("<folder>") : readFile(fi.absoluteFilePath()));
    return m;
}

}  // namespace belq::updater::test
