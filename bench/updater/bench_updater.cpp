// Download throughput of the FTP transfer manager from a local pyftpdlib server, with 1 and with 4
// connections (save in place, as the updater downloads), beside Python's ftplib fetching the same
// file over one connection, in turns within one run. Prints medians in MB/s and the ratios to ftplib.
//   bench_updater [size in MB, default 200] [rounds, default 3]
#include "BenchSupport.h"
#include "FtpPeer.h"
#include "VemrakFtp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>

using namespace belq::updater;
using namespace belq::updater::test;

namespace {

// Seconds for one download by the manager; negative on failure.
double ours(const FtpPeer& peer, const QString& target, int connections, qint64 size) {
    // Removing the target first means the size check below measures only this download.
    QFile::remove(target);
    TVemrakFtp ftp;
    ftp.SetConnectionCount(connections);
    QEventLoop loop;
    TTransferStatus status = tsFailed;
    // Download completes in the event loop, so the handler records the status and ends the wait.
    ftp.OnComplete = [&](TTransferStatus s, qint64, qint64) {
        status = s;
        loop.quit();
    };
    QElapsedTimer t;
    t.start();
    ftp.Download(peer.url(QStringLiteral("Update.zip")), target, true);
    loop.exec();
    // Elapsed time runs from the call until the completion callback.
    const double secs = double(t.nsecsElapsed()) / 1e9;
    // A wrong final size counts as a failure even when the status says completed; -1 stops main.
    if (status != tsCompleted || QFileInfo(target).size() != size) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(ftp.LastError()));
        return -1;
    }
    return secs;
}

// The script times itself from before connecting until the file is closed, so Python's start-up is
// not counted; the printed seconds are its result.
double ftplib(const FtpPeer& peer, const QString& target) {
    QFile::remove(target);
    const QString script = QStringLiteral(
                               "import ftplib,sys,time\n"
                               "t=time.perf_counter()\n"
                               "f=ftplib.FTP()\n"
                               "f.connect('127.0.0.1',%1)\n"
                               "f.login('%2','%3')\n"
                               "out=open(sys.argv[1],'wb')\n"
                               "f.retrbinary('RETR Update.zip',out.write,blocksize=65536)\n"
                               "out.close()\n"
                               "print(time.perf_counter()-t)\n")
                               .arg(peer.port)
                               .arg(kUser, kPassword);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, target});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    return p.readAllStandardOutput().trimmed().toDouble();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("BELQ_SOURCE_DIR")) qputenv("BELQ_SOURCE_DIR", BELQ_SOURCE_DIR_DEFAULT);
    // Optional size in MB (default 200) and rounds (default 3) come from the command line.
    const qint64 mb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    const qint64 size = mb * 1024 * 1024;
    FtpPeer peer;
    {
        QFile f(peer.root.filePath(QStringLiteral("Update.zip")));
        f.open(QIODevice::WriteOnly);
        // One 1 MiB block is written mb times, so the file is mb MiB, which matches `size`.
        const QByteArray block = randomBytes(1 << 20, 1);
        for (qint64 i = 0; i < mb; ++i) f.write(block);
    }
    if (!peer.start()) {
        std::fprintf(stderr, "pyftpdlib did not start\n");
        return 1;
    }
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("Update.zip"));
    std::vector<double> py, one, four;
    // The three downloads run in turn within each round, so a change in machine load touches all
    // of them alike.
    for (int r = 0; r < rounds; ++r) {
        const double a = ftplib(peer, target), b = ours(peer, target, 1, size), c = ours(peer, target, 4, size);
        if (a <= 0 || b <= 0 || c <= 0) return 1;
        // MB/s is the size over the seconds; for example, 200 MB in 2.5 s gives 80 MB/s.
        py.push_back(double(mb) / a);
        one.push_back(double(mb) / b);
        four.push_back(double(mb) / c);
        std::printf("round %d: ftplib %.1f MB/s, 1 connection %.1f MB/s, 4 connections %.1f MB/s\n", r + 1, py.back(), one.back(), four.back());
    }
    const double p = belq::bench::median(py), o = belq::bench::median(one), f = belq::bench::median(four);
    std::printf("file %lld MB, %d rounds (medians)\n", static_cast<long long>(mb), rounds);
    std::printf("ftplib, 1 connection      %8.1f MB/s\n", p);
    std::printf("manager, 1 connection     %8.1f MB/s   ratio to ftplib %.2f (target >= 0.8)\n", o, o / p);
    std::printf("manager, 4 connections    %8.1f MB/s   ratio to ftplib %.2f\n", f, f / p);
    return 0;
}
