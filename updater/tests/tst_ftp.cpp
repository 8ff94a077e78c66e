// The FTP transfer manager against a real FTP server (pyftpdlib on 127.0.0.1, free port).
#include "FtpPeer.h"
#include "MsgBox.h"
#include "ResumeFile.h"
#include "VemrakFtp.h"

#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

using namespace belq::updater;
using namespace belq::updater::test;
namespace mb = belq::msgbox;

namespace {

struct Run {
    bool done = false;
    TTransferStatus status = tsCompleted;
    qint64 total = -1, bytes = -1;
    QList<QPair<qint64, qint64>> segments;  // (offset, count) per OnSegmentStart, by index
    QList<QList<double>> progress;          // speed, fraction, total, done
};

// Binds the events of a manager to a Run.
void watch(TVemrakFtp& ftp, Run& r) {
    r = Run{};
    ftp.OnComplete = [&r](TTransferStatus s, qint64 t, qint64 b) {
        r.done = true;
        r.status = s;
        r.total = t;
        r.bytes = b;
    };
    ftp.OnSegmentStart = [&r](TVemrakFtpClient*, int i, qint64 off, qint64 n) {
        while (r.segments.size() <= i) r.segments.append({-1, -1});
        r.segments[i] = {off, n};
    };
    ftp.OnProgress = [&r](float s, float f, qint64 t, qint64 d) { r.progress.append({double(s), double(f), double(t), double(d)}); };
}

ResumeSettings trailerOf(const QString& path, bool* found) {
    ResumeSettings s;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QByteArray text;
    *found = fd >= 0 && readTrailer(fd, QFileInfo(path).size(), &text);
    if (fd >= 0) ::close(fd);
    if (*found) s.fromText(text);
    return s;
}

// An FTP server in the test's own event loop that serves a file of kSize bytes over any number of
// connections, sends kSent bytes of each segment and then waits, until the test drops its control or
// its data connections. With dropAt set it closes a control connection, unanswered, when that command
// arrives ("connect": as soon as it has accepted the connection).
class DroppingPeer : public QTcpServer {
public:
    static constexpr qint64 kSize = 1000000, kSent = 65536;
    QByteArray dropAt;

    void dropControl() {
        for (Link* l : std::as_const(links_)) l->control->abort();
    }
    void dropData() {
        for (Link* l : std::as_const(links_))
            if (l->data) l->data->abort();
    }
    // Sends `n` more bytes on every data connection and closes the control connections at once: the
    // bytes reach the client's data threads after it has seen the control connection go.
    void dropControlAfterLateBlock(qint64 n) {
        for (Link* l : std::as_const(links_))
            if (l->data) {
                l->data->write(QByteArray(n, 'y'));
                l->data->flush();
            }
        dropControl();
    }
    // Forgets the connections of the last case.
    void reset() {
        dropAt.clear();
        for (Link* l : std::as_const(links_)) {
            delete l->data;
            delete l->passive;
            delete l->control;
            delete l;
        }
        links_.clear();
    }
    ~DroppingPeer() override { reset(); }

protected:
    void incomingConnection(qintptr fd) override {
        auto* l = new Link;
        links_ << l;
        l->control = new QTcpSocket(this);
        l->control->setSocketDescriptor(fd);
        if (dropAt == "connect") return l->control->abort();
        l->passive = new QTcpServer(this);
        l->passive->listen(QHostAddress::LocalHost, 0);
        connect(l->passive, &QTcpServer::newConnection, this, [l] {
            l->data = l->passive->nextPendingConnection();
            if (l->retr) l->data->write(QByteArray(kSent, 'x'));
        });
        l->control->write("220 ready\r\n");
        connect(l->control, &QTcpSocket::readyRead, this, [this, l] {
            QTcpSocket* c = l->control;
            while (c->canReadLine()) {
                const QByteArray line = c->readLine().trimmed();
                const QByteArray verb = line.split(' ').first().toUpper();
                if (verb == dropAt) return c->abort();
                if (verb == "USER")
                    c->write("331 password\r\n");
                else if (verb == "PASS")
                    c->write("230 in\r\n");
                else if (verb == "CWD")
                    c->write("250 ok\r\n");
                else if (verb == "TYPE")
                    c->write("200 ok\r\n");
                else if (verb == "PASV")
                    c->write(QStringLiteral("227 Entering Passive Mode (127,0,0,1,%1,%2)\r\n")
                                 .arg(l->passive->serverPort() / 256)
                                 .arg(l->passive->serverPort() % 256)
                                 .toLatin1());
                else if (verb == "SIZE")
                    c->write("213 " + QByteArray::number(kSize) + "\r\n");
                else if (verb == "REST")
                    c->write("350 ok\r\n");
                else if (verb == "RETR") {
                    c->write("150 sending\r\n");
                    l->retr = true;
                    if (l->data) l->data->write(QByteArray(kSent, 'x'));
                } else
                    c->write("502 no\r\n");
            }
        });
    }

private:
    struct Link {
        QTcpSocket* control = nullptr;
        QTcpServer* passive = nullptr;
        QTcpSocket* data = nullptr;
        bool retr = false;
    };
    QList<Link*> links_;
};

}  // namespace

constexpr qint64 kHeldBytes = 256 * 1024;

class TestFtp : public QObject {
    Q_OBJECT
    FtpPeer peer_;           // plain
    FtpPeer slow_;           // sends 400 KB/s per connection, so that a transfer can be stopped midway
    FtpPeer held_;           // sends 256 KB per connection and no more: a transfer that only a stop ends
    DroppingPeer dropping_;  // scripted: drops its connections where a case says
    QTemporaryDir local_;
    QByteArray big_;

    QString target(const QString& name = QStringLiteral("Update.zip")) const { return local_.filePath(name); }

    // Downloads the peer's Update.zip into target() in place, with its events in `r`, and checks that it completed.
    void downloadWhole(Run& r) {
        TVemrakFtp ftp;
        watch(ftp, r);
        ftp.Download(peer_.url(QStringLiteral("Update.zip")), target(), true);
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 30000);
        QVERIFY2(r.status == tsCompleted, qPrintable(ftp.LastError()));
    }

private slots:
    void initTestCase() {
        big_ = randomBytes(3 * 1024 * 1024 + 17, 42);
        peer_.put(QStringLiteral("Update.zip"), big_);
        peer_.put(QStringLiteral("ten.bin"), "0123456789");
        peer_.put(QStringLiteral("one.bin"), "Z");
        peer_.put(QStringLiteral("empty.bin"), QByteArray());
        peer_.put(QStringLiteral("a/b/deep.bin"), "deep file");
        slow_.put(QStringLiteral("Update.zip"), big_);
        held_.put(QStringLiteral("Update.zip"), big_);
        QVERIFY(peer_.start());
        QVERIFY(slow_.start({QStringLiteral("--rate"), QStringLiteral("400000")}));
        QVERIFY(held_.start({QStringLiteral("--hold-after"), QString::number(kHeldBytes)}));
        held_.hold(true);
        QVERIFY(dropping_.listen(QHostAddress::LocalHost, 0));
        mb::script::begin();
    }
    void cleanupTestCase() { mb::script::end(); }
    void init() {
        for (const QString& f : QDir(local_.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(local_.filePath(f));
        mb::script::clearShown();
        dropping_.reset();
        QFile::remove(held_.starveFile);
    }

    // Command order of a single-connection download with the built-in log-in taken from the settings.
    void commandsAndLogin() {
        TVemrakFtp ftp;
        ftp.SetConnectionCount(1);
        ftp.setDefaultLogin(kUser, kPassword);
        Run r;
        watch(ftp, r);
        const int before = int(peer_.commands().size());
        ftp.Download(peer_.url(QStringLiteral("a/b/deep.bin"), false), target(QStringLiteral("deep.bin")), true);
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QVERIFY2(r.status == tsCompleted, qPrintable(ftp.LastError()));
        QCOMPARE(readFile(target(QStringLiteral("deep.bin"))), QByteArray("deep file"));
        const QStringList cmds = peer_.commands().mid(before);
        QCOMPARE(cmds.mid(0, 8), (QStringList{"USER release", "PASS ***", "CWD /a/b", "TYPE i", "PASV ", "SIZE deep.bin", "REST 0", "RETR deep.bin"}));
        QVERIFY(!QFile::exists(target(QStringLiteral("deep.bin~Cfg"))));
    }

    // Segments over N connections, in both modes; the file equals the source byte for byte.
    void segments_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QList<qint64>>("offsets");
        QTest::addColumn<QList<qint64>>("counts");
        QTest::newRow("10 bytes over 3") << "ten.bin" << 3 << true << QList<qint64>{0, 4, 7} << QList<qint64>{4, 3, 3};
        QTest::newRow("1 byte over 2") << "one.bin" << 2 << true << QList<qint64>{0, 1} << QList<qint64>{1, 0};
        QTest::newRow("3 MB over 1") << "Update.zip" << 1 << true << QList<qint64>{0} << QList<qint64>{big_.size()};
        const qint64 u = big_.size() / 4;
        QTest::newRow("3 MB over 4") << "Update.zip" << 4 << true << QList<qint64>{0, big_.size() - 3 * u, big_.size() - 2 * u, big_.size() - u}
                                     << QList<qint64>{big_.size() - 3 * u, u, u, u};
        QTest::newRow("3 MB over 3, memory") << "Update.zip" << 3 << false
                                             << QList<qint64>{0, big_.size() - 2 * (big_.size() / 3), big_.size() - big_.size() / 3}
                                             << QList<qint64>{big_.size() - 2 * (big_.size() / 3), big_.size() / 3, big_.size() / 3};
    }
    void segments() {
        QFETCH(QString, file);
        QFETCH(int, n);
        QFETCH(bool, inPlace);
        QFETCH(QList<qint64>, offsets);
        QFETCH(QList<qint64>, counts);
        TVemrakFtp ftp;
        ftp.SetConnectionCount(n);
        Run r;
        watch(ftp, r);
        ftp.Download(peer_.url(file), target(file), inPlace);
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 30000);
        QVERIFY2(r.status == tsCompleted, qPrintable(ftp.LastError()));
        QCOMPARE(r.segments.size(), n);
        for (int i = 0; i < n; ++i) {
            QCOMPARE(r.segments[i].first, offsets[i]);
            QCOMPARE(r.segments[i].second, counts[i]);
        }
        QCOMPARE(readFile(target(file)), readFile(peer_.root.filePath(file)));
        QCOMPARE(r.bytes, QFileInfo(target(file)).size());
        QVERIFY(!QFile::exists(target(file) + kResumeSuffix));
        QVERIFY(!r.progress.isEmpty());
        QCOMPARE(r.progress.last()[3], double(QFileInfo(target(file)).size()));
    }

    // Stopped midway: the target holds the data area and a trailer; the next download resumes every
    // segment where its trailer says it stopped (one progress event with speed 0 first) and ends with the
    // exact file. The first server never sends a connection more than kHeldBytes, so the stop always comes
    // before the end; which connections were served before it, and how much each had, is left to the
    // order of service: a segment may have nothing yet (as the first one has where its connection, the
    // first to open its data connection, is never served).
    void stopAndResume_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("firstUnserved");
        QTest::newRow("in place, 1") << 1 << true << false;
        QTest::newRow("in place, 3") << 3 << true << false;
        QTest::newRow("in place, 3, the first unserved") << 3 << true << true;
        QTest::newRow("memory, 2") << 2 << false << false;
        QTest::newRow("memory, 2, the first unserved") << 2 << false << true;
    }
    void stopAndResume() {
        QFETCH(int, n);
        QFETCH(bool, inPlace);
        QFETCH(bool, firstUnserved);
        TVemrakFtp ftp;
        ftp.SetConnectionCount(n);
        Run r;
        watch(ftp, r);
        if (firstUnserved) held_.starveNext();
        ftp.Download(held_.url(QStringLiteral("Update.zip")), target(), inPlace);
        QTRY_VERIFY_WITH_TIMEOUT(!r.progress.isEmpty() && r.progress.last()[3] > 100000, 20000);
        ftp.StopAll();
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QCOMPARE(r.status, tsStoppedByUser);
        const QString resumeFile = inPlace ? target() : target() + kResumeSuffix;
        bool found = false;
        const ResumeSettings s = trailerOf(resumeFile, &found);
        QVERIFY(found);
        QCOMPARE(s.intValue(kSecConnection, kKeyCount, 0), qint64(n));
        // Each segment's start, size and bytes received, as the trailer records them; what it records as
        // received is there, byte for byte (in place: at the segment's place; in memory: the received
        // parts one after another).
        QList<qint64> starts, sizes, got;
        qint64 done = 0, total = 0;
        for (int i = 0; i < n; ++i) {
            starts << total;
            sizes << s.intValue(QStringLiteral("连接%1").arg(i), kKeySegmentSize, -1);
            got << s.intValue(QStringLiteral("连接%1").arg(i), kKeySegmentDone, -1);
            QVERIFY2(sizes[i] > 0 && got[i] >= 0 && got[i] <= sizes[i], qPrintable(QStringLiteral("segment %1: %2 of %3").arg(i).arg(got[i]).arg(sizes[i])));
            done += got[i];
            total += sizes[i];
        }
        QCOMPARE(total, qint64(big_.size()));
        QVERIFY(done > 0 && done < total);
        if (firstUnserved) QCOMPARE(got[0], qint64(0));
        const QByteArray kept = readFile(resumeFile);
        for (qint64 i = 0, pos = 0; i < n; ++i) {
            const qint64 at = inPlace ? starts[i] : pos;
            QVERIFY2(kept.mid(at, got[i]) == big_.mid(starts[i], got[i]), qPrintable(QStringLiteral("segment %1").arg(i)));
            pos += got[i];
        }

        // A manager set to one connection continues with the recorded count.
        TVemrakFtp again;
        again.SetConnectionCount(1);
        Run r2;
        watch(again, r2);
        again.Download(peer_.url(QStringLiteral("Update.zip")), target(), inPlace);
        QVERIFY(!r2.progress.isEmpty());
        QCOMPARE(r2.progress.first()[0], 0.0);
        QCOMPARE(qint64(r2.progress.first()[3]), done);
        QTRY_VERIFY_WITH_TIMEOUT(r2.done, 30000);
        QVERIFY2(r2.status == tsCompleted, qPrintable(again.LastError()));
        QCOMPARE(r2.segments.size(), n);
        for (int i = 0; i < n; ++i) QCOMPARE(r2.segments[i], qMakePair(starts[i] + got[i], sizes[i] - got[i]));
        QCOMPARE(readFile(target()), big_);
    }

    // Interrupted at random points, by a stop or by the manager vanishing as a killed process would
    // (only the running trailer survives), and resumed each time: the result equals the source.
    void interruptedAtRandomPoints() {
        QRandomGenerator g(2026);
        bool complete = false;
        for (int round = 0; round < 12 && !complete; ++round) {
            auto ftp = std::make_unique<TVemrakFtp>();
            ftp->SetConnectionCount(1 + int(g.bounded(3)));
            Run r;
            watch(*ftp, r);
            ftp->Download(slow_.url(QStringLiteral("Update.zip")), target(), true);
            const int events = int(r.progress.size()) + 1 + int(g.bounded(6));
            QTRY_VERIFY_WITH_TIMEOUT(r.done || r.progress.size() >= events, 30000);
            if (r.done) {
                complete = true;
                break;
            }
            if (round % 2 == 0) {
                ftp->StopAll();
                QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
                QVERIFY(r.status == tsStoppedByUser || r.status == tsCompleted);
                complete = r.status == tsCompleted;
            } else {
                ftp.reset();  // no completion, no final trailer
                QVERIFY(QFile::exists(target() + kResumeSuffix));
            }
        }
        if (!complete) {
            Run r;
            downloadWhole(r);
            if (QTest::currentTestFailed()) return;
        }
        QCOMPARE(readFile(target()), big_);
    }

    // Files left there that are no resume data: the download starts afresh and overwrites them.
    void notResumeData_data() {
        QTest::addColumn<QByteArray>("left");
        QByteArray wrongSig = QByteArray(1000, 'q') + buildTrailer("[x]\r\n");
        wrongSig[wrongSig.size() - 15] = 'v';
        QTest::newRow("small") << QByteArray(200, 'q');
        QTest::newRow("wrong signature") << wrongSig;
        ResumeSettings zeroLast;
        zeroLast.setInt(kSecConnection, kKeyCount, 2);
        zeroLast.setInt(QStringLiteral("连接0"), kKeySegmentSize, 1000);
        zeroLast.setInt(QStringLiteral("连接0"), kKeySegmentDone, 1000);
        zeroLast.setInt(QStringLiteral("连接1"), kKeySegmentSize, 0);
        QTest::newRow("last segment size 0") << QByteArray(1000, 'q') + buildTrailer(zeroLast.toText());
    }
    void notResumeData() {
        QFETCH(QByteArray, left);
        writeFile(target(), left);
        Run r;
        downloadWhole(r);
        if (QTest::currentTestFailed()) return;
        QVERIFY(r.segments[0].first == 0);
        QCOMPARE(readFile(target()), big_);
    }

    // Failures end the transfer with a text; nothing loops, nothing is left that looks like a file.
    // Only the server's word that the file is not there (550) or is empty counts as a missing file;
    // a refusal that may pass (421 "try later", 450 busy, 530 not logged in) does not.
    void failures_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("answerAt");  // "CMD ARG|reply" the server gives instead
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("missing");
        const QString update = QStringLiteral("ftp://release:s3cret-ftp@127.0.0.1:%1/Update.zip");
        QTest::newRow("wrong password") << QStringLiteral("ftp://release:nope@127.0.0.1:%1/Update.zip") << ""
                                        << "PASS" << false;
        QTest::newRow("missing file") << QStringLiteral("ftp://release:s3cret-ftp@127.0.0.1:%1/Nothing.zip") << ""
                                      << "SIZE" << true;
        QTest::newRow("missing folder") << QStringLiteral("ftp://release:s3cret-ftp@127.0.0.1:%1/no/Update.zip") << ""
                                        << "CWD" << true;
        QTest::newRow("zero size") << QStringLiteral("ftp://release:s3cret-ftp@127.0.0.1:%1/empty.bin") << ""
                                   << "大小" << true;
        QTest::newRow("size: 421 try later") << update << "SIZE Update.zip|421 Too many connections, try later."
                                             << "421" << false;
        QTest::newRow("size: 450 busy") << update << "SIZE Update.zip|450 File busy."
                                        << "450" << false;
        QTest::newRow("retr: 421 try later") << update << "RETR Update.zip|421 Service not available."
                                             << "421" << false;
        QTest::newRow("log-in: 530 for now") << update << "PASS|530 Too many users, try later."
                                             << "530" << false;
        QTest::newRow("size: not a number") << update << "SIZE Update.zip|213 many"
                                            << "大小" << false;
    }
    void failures() {
        QFETCH(QString, address);
        QFETCH(QString, answerAt);
        QFETCH(QString, why);
        QFETCH(bool, missing);
        if (!answerAt.isEmpty()) peer_.answerAt({{answerAt.section(QLatin1Char('|'), 0, 0), answerAt.section(QLatin1Char('|'), 1)}});
        const auto restore = qScopeGuard([this] { peer_.answerAt({}); });
        TVemrakFtp ftp;
        Run r;
        watch(ftp, r);
        ftp.Download(address.arg(peer_.port), target(), true);
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QCOMPARE(r.status, tsFailed);
        QVERIFY2(ftp.LastError().contains(why), qPrintable(ftp.LastError()));
        QVERIFY(!ftp.LastError().contains(kPassword));
        QCOMPARE(ftp.FileMissingOnServer(), missing);
        QVERIFY(!ftp.Busy());
        QVERIFY(!QFile::exists(target() + kResumeSuffix));
        // Before the size came nothing was written; a refused transfer of the data keeps its resume data.
        if (!answerAt.startsWith(QLatin1String("RETR"))) QVERIFY(!QFile::exists(target()));
    }

    // A server that accepts the connection and then says nothing.
    void unansweredServer() {
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
        TVemrakFtp ftp;
        ftp.setStallTimeout(20);
        Run r;
        watch(ftp, r);
        ftp.Download(QStringLiteral("ftp://127.0.0.1:%1/Update.zip").arg(mute.serverPort()), target(), true);
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QCOMPARE(r.status, tsFailed);
        QVERIFY2(ftp.LastError().contains(QStringLiteral("没有应答")), qPrintable(ftp.LastError()));
        QVERIFY(!ftp.Busy());
    }

    void refusedConnection() {
        FtpPeer gone;
        QVERIFY(gone.start());
        const int port = gone.port;
        gone.stop();
        TVemrakFtp ftp;
        Run r;
        watch(ftp, r);
        ftp.Download(QStringLiteral("ftp://127.0.0.1:%1/Update.zip").arg(port), target(), true);
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QCOMPARE(r.status, tsFailed);
        QCOMPARE(mb::script::last().text, QStringLiteral("连接错误"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("错误"));
    }

    // The server dies in the middle of a download with real boxes: each box runs a nested event loop
    // (the script mode never opens one). Both control connections drop; while the error's box is
    // open, both data connections drop too and the data threads end. One box is shown, outside the
    // sockets' signals; no connection is deleted under its running handler; the transfer ends failed
    // once the box is answered, keeping what came for a resume.
    void serverDiesUnderARealBox() {
        DroppingPeer& peer = dropping_;
        mb::script::end();
        TVemrakFtp ftp;
        ftp.SetConnectionCount(2);
        Run r;
        watch(ftp, r);
        // Answers every real box a while after the data connections were dropped under it.
        QStringList boxes;
        bool doneUnderBox = false;
        int openTicks = 0;
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (openTicks++ == 0) {
                boxes << box->text();
                peer.dropData();
            }
            doneUnderBox = doneUnderBox || r.done;
            if (openTicks > 50) {
                openTicks = 0;
                box->done(QMessageBox::Ok);
            }
        });
        closer.start();
        ftp.Download(QStringLiteral("ftp://u:p@127.0.0.1:%1/Update.zip").arg(peer.serverPort()), target(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!r.progress.isEmpty() && r.progress.last()[3] >= 2 * DroppingPeer::kSent, 20000);
        peer.dropControl();
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 30000);
        closer.stop();
        mb::script::begin();
        QCOMPARE(r.status, tsFailed);
        QVERIFY(!doneUnderBox);
        QCOMPARE(boxes, QStringList{QStringLiteral("连接已经关闭")});
        QVERIFY2(ftp.LastError().startsWith(QStringLiteral("连接已经关闭")), qPrintable(ftp.LastError()));
        QVERIFY(!ftp.Busy());
        bool found = false;
        const ResumeSettings kept = trailerOf(target(), &found);
        QVERIFY(found);
        QCOMPARE(kept.intValue(QStringLiteral("连接0"), kKeySegmentDone, -1), qint64(DroppingPeer::kSent));
    }

    // The server closes the control connection at each step of a download. The loss is reported at
    // once (a silent server would be given 11 x 6 s) with its box, also while the segment's size is not
    // known yet; the transfer fails, also when a data block still comes in after the loss; what had come
    // is kept for a resume.
    void controlConnectionClosed_data() {
        QTest::addColumn<QByteArray>("at");
        QTest::addColumn<qint64>("kept");  // bytes the resume data records; -1: no file is left
        for (const char* step : {"connect", "USER", "PASS", "CWD", "TYPE", "PASV", "SIZE"}) QTest::newRow(step) << QByteArray(step) << qint64(-1);
        QTest::newRow("REST") << QByteArray("REST") << qint64(0);
        QTest::newRow("RETR") << QByteArray("RETR") << qint64(0);
        QTest::newRow("mid-data") << QByteArray() << DroppingPeer::kSent;
    }
    void controlConnectionClosed() {
        QFETCH(QByteArray, at);
        QFETCH(qint64, kept);
        constexpr qint64 late = 1000;
        dropping_.dropAt = at;
        TVemrakFtp ftp;
        ftp.SetConnectionCount(1);
        Run r;
        watch(ftp, r);
        ftp.Download(QStringLiteral("ftp://u:p@127.0.0.1:%1/Update.zip").arg(dropping_.serverPort()), target(), true);
        if (at.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(!r.progress.isEmpty() && r.progress.last()[3] >= DroppingPeer::kSent, 20000);
            dropping_.dropControlAfterLateBlock(late);
        }
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 5000);
        QCOMPARE(r.status, tsFailed);
        QVERIFY2(ftp.LastError().startsWith(QStringLiteral("连接已经关闭")), qPrintable(ftp.LastError()));
        QVERIFY(!ftp.FileMissingOnServer());
        QCOMPARE(mb::script::count(), 1);
        QCOMPARE(mb::script::last().caption, QStringLiteral("错误"));
        QCOMPARE(mb::script::last().text, QStringLiteral("连接已经关闭"));
        QVERIFY(!ftp.Busy());
        QVERIFY(!QFile::exists(target() + kResumeSuffix));
        if (kept < 0) {
            QVERIFY(!QFile::exists(target()));
            return;
        }
        bool found = false;
        const qint64 done = trailerOf(target(), &found).intValue(QStringLiteral("连接0"), kKeySegmentDone, -1);
        QVERIFY(found);
        QVERIFY2(done >= kept && done <= kept + (at.isEmpty() ? late : 0), qPrintable(QString::number(done)));
    }

    // A server that never sends: even a retry answer of "always yes" gives up after the bounded
    // retries, with progress reported after every wait; what came is kept.
    void stallGivesUp() {
        FtpPeer silent;
        silent.put(QStringLiteral("Update.zip"), "abc");
        QVERIFY(silent.start({QStringLiteral("--silent")}));
        TVemrakFtp ftp;
        ftp.SetConnectionCount(1);
        ftp.setStallTimeout(50);
        std::atomic<int> asked{0};
        Run r;
        watch(ftp, r);
        ftp.OnRetryQuery = [&asked](bool& retry) {
            ++asked;
            retry = true;
        };
        ftp.Download(silent.url(QStringLiteral("Update.zip")), target(), true);
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QCOMPARE(r.status, tsFailed);
        QCOMPARE(asked.load(), kMaxStallRetries + 1);
        QVERIFY(ftp.LastError().contains(QStringLiteral("超时")));
    }

    void upload() {
        TVemrakFtp ftp;
        Run r;
        watch(ftp, r);
        const QString local = target(QStringLiteral("up.bin"));
        const QByteArray data = randomBytes(700000, 9);
        writeFile(local, data);
        ftp.Upload(local, peer_.url(QString()));
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QVERIFY2(r.status == tsCompleted, qPrintable(ftp.LastError()));
        QCOMPARE(r.bytes, qint64(data.size()));
        // Complete means stored: the file is whole as soon as the upload says so.
        QCOMPARE(readFile(peer_.root.filePath(QStringLiteral("up.bin"))), data);
    }

    // A server that takes every byte and then refuses to store them fails the upload.
    void uploadRefusedAfterData() {
        FtpPeer refusing;
        QVERIFY(refusing.start({QStringLiteral("--refuse-store")}));
        TVemrakFtp ftp;
        Run r;
        watch(ftp, r);
        const QString local = target(QStringLiteral("refused.bin"));
        writeFile(local, randomBytes(200000, 4));
        ftp.Upload(local, refusing.url(QString()));
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QCOMPARE(r.status, tsFailed);
        QVERIFY2(ftp.LastError().contains(QStringLiteral("552")), qPrintable(ftp.LastError()));
    }

    void pauseAndResume() {
        TVemrakFtp ftp;
        ftp.SetConnectionCount(3);
        Run r;
        watch(ftp, r);
        ftp.Download(slow_.url(QStringLiteral("Update.zip")), target(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!r.progress.isEmpty() && r.progress.last()[3] > 0, 20000);
        ftp.PauseAll();
        ftp.ResumeAll();
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 30000);
        QVERIFY2(r.status == tsCompleted, qPrintable(ftp.LastError()));
        QCOMPARE(readFile(target()), big_);
    }
};

QTEST_MAIN(TestFtp)
#include "tst_ftp.moc"
