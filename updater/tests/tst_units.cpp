// The updater's pieces that need no server: launch marker, port formula and address, the FTP address
// parser and reply helpers, the resume trailer, the signature check, putting a release in place (its
// checks, a file that cannot be replaced, a kill at every step), the packer.
#include "FtpPeer.h"
#include "LaunchCheck.h"
#include "LaunchMarker.h"
#include "Package.h"
#include "Release.h"
#include "ResumeFile.h"
#include "VemrakFtp.h"

#include <QSettings>
#include <QTest>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace belq::updater;
using namespace belq::updater::test;
Q_DECLARE_METATYPE(QList<belq::updater::test::ZipItem>)

// A release of four files over a folder that holds an older version of three of them. The client
// program is replaced last.
struct Releases {
    QTemporaryDir work;
    QString archive = work.filePath(QStringLiteral("Update.zip"));
    QMap<QString, QByteArray> before{{"Belquarin", "old client"}, {"libcore.so", "old core"}, {"data.bin", "old data"}, {"keep.txt", "kept"}};
    QMap<QString, QByteArray> after = before;
    Releases() {
        const QList<ZipItem> items{
            {"Belquarin", "new client", 0100755}, {"libcore.so", "new core"}, {"readme.txt", "new readme"}, {"data.bin", randomBytes(300000, 7)}};
        makeZip(archive, items);
        for (const ZipItem& i : items) after[i.name] = i.data;
    }
    void install(const QString& folder) const {
        for (auto it = before.begin(); it != before.end(); ++it) writeFile(QDir(folder).filePath(it.key()), it.value());
    }
};

class TestUnits : public QObject {
    Q_OBJECT

    static QString markerValue(char key) { return belq::launchmarker::makeValue(key); }

private slots:
    void launchMarker_data() {
        QTest::addColumn<QStringList>("values");  // A..G; "-" = key missing
        QTest::addColumn<bool>("accepted");
        QStringList good;
        for (char k : {'A', 'B', 'C', 'D', 'E', 'F', 'G'}) good << markerValue(k);
        QTest::newRow("marker") << good << true;
        QStringList wrong = good;
        wrong[2][16] = QLatin1Char(wrong[2][16] == QLatin1Char('5') ? '4' : '5');
        QTest::newRow("one digit wrong") << wrong << false;
        QStringList missing = good;
        missing[6] = QStringLiteral("-");
        QTest::newRow("key G missing") << missing << false;
        QStringList shortValue = good;
        shortValue[3] = shortValue[3].left(1);  // D's group stands at 0..1
        QTest::newRow("short value") << shortValue << false;
        QStringList scrambled;
        for (int i = 0; i < 7; ++i) scrambled << RandomDigits();
        QTest::newRow("scrambled") << scrambled << false;
    }
    void launchMarker() {
        QFETCH(QStringList, values);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        {
            QSettings ini(dir.filePath(QStringLiteral("program.ini")), QSettings::IniFormat);
            const char keys[] = "ABCDEFG";
            for (int i = 0; i < 7; ++i)
                if (values[i] != QLatin1String("-")) ini.setValue(QStringLiteral("Ps/") + QLatin1Char(keys[i]), values[i]);
        }
        QCOMPARE(CheckLaunchMarker(dir.path()), accepted);
        if (!accepted) return;
        // Accepted once: scrambled, the values are new 20-digit texts and the marker is gone.
        QVERIFY(ScrambleLaunchMarker(dir.path()));
        QSettings ini(dir.filePath(QStringLiteral("program.ini")), QSettings::IniFormat);
        for (const char k : {'A', 'B', 'C', 'D', 'E', 'F', 'G'}) {
            const QString v = ini.value(QStringLiteral("Ps/") + QLatin1Char(k)).toString();
            QCOMPARE(v.size(), 20);
            QVERIFY(v.contains(QRegularExpression(QStringLiteral("^[0-9]{20}$"))));
        }
        QVERIFY(!CheckLaunchMarker(dir.path()));
    }

    void portAndAddress_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("url");  // empty: refused
        QTest::newRow("no port, blanks") << "[IP]\nI=  ftp.example.com  \n"
                                         << "ftp://ftp.example.com/Update.zip";
        QTest::newRow("port 2121") << "[IP]\nI= 10.0.0.5 \n[Remark]\nR=19654\n"
                                   << "ftp://10.0.0.5:2121/Update.zip";
        QTest::newRow("port 21") << "[IP]\nI=host\n[Remark]\nR=-7646\n"
                                 << "ftp://host:21/Update.zip";
        QTest::newRow("fraction") << "[IP]\nI=host\n[Remark]\nR=1\n"
                                  << "ftp://host:609.2307692307693/Update.zip";
        QTest::newRow("no file") << ""
                                 << "ftp:///Update.zip";
        QTest::newRow("R no number") << "[IP]\nI=host\n[Remark]\nR=abc\n"
                                     << "";
    }
    void portAndAddress() {
        QFETCH(QString, ini);
        QFETCH(QString, url);
        QTemporaryDir dir;
        if (!ini.isEmpty()) writeFile(dir.filePath(QStringLiteral("Update.ini")), ini.toUtf8());
        QString got, error;
        QCOMPARE(UpdateUrl(dir.path(), &got, &error), !url.isEmpty());
        if (!url.isEmpty())
            QCOMPARE(got, url);
        else
            QVERIFY(!error.isEmpty());
    }
    void portInverse() {
        for (int port : {1, 21, 2121, 8021, 65535}) {
            QString text;
            QVERIFY(PortFromRemark(RemarkForPort(port), &text));
            QCOMPARE(text, QString::number(port));
        }
    }

    void parseFtpUrl_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("parts");  // user, password, port, directory, file, server
        QTest::newRow("defaults") << "ftp://host/Update.zip" << int(ParseResult::Ok)
                                  << QStringList{kDefaultFtpUser, kDefaultFtpPassword, "2121", "/", "Update.zip", "host"};
        QTest::newRow("full, upper-case scheme") << "FTP://u:p@host:21/a/b/f.zip" << int(ParseResult::Ok)
                                                 << QStringList{"u", "p", "21", "/a/b", "f.zip", "host"};
        QTest::newRow("user without password") << "ftp://u@host/f" << int(ParseResult::Ok) << QStringList{"u", "", "2121", "/", "f", "host"};
        QTest::newRow("password with @") << "ftp://u:p@x@host/f" << int(ParseResult::Ok) << QStringList{"u", "p@x", "2121", "/", "f", "host"};
        QTest::newRow("no slash") << "ftp://host" << int(ParseResult::NoServer) << QStringList{};
        QTest::newRow("no server") << "ftp:///Update.zip" << int(ParseResult::NoServer) << QStringList{};
        QTest::newRow("port no number") << "ftp://host:21.5/f" << int(ParseResult::BadPort) << QStringList{};
    }
    void parseFtpUrl() {
        QFETCH(QString, address);
        QFETCH(int, result);
        QFETCH(QStringList, parts);
        FtpAddress a;
        QCOMPARE(int(ParseFtpUrl(address, &a)), result);
        if (result != int(ParseResult::Ok)) return;
        QCOMPARE((QStringList{a.user, a.password, QString::number(a.port), a.directory, a.fileName, a.server}), parts);
    }

    void replyHelpers() {
        QCOMPARE(ParsePasvPort(QStringLiteral("227 Entering Passive Mode (127,0,0,1,195,80).\r\n")), quint16(195 * 256 + 80));
        QCOMPARE(ParsePasvPort(QStringLiteral("227 nothing\r\n")), quint16(0));
        QCOMPARE(ParseSizeReply(QStringLiteral("213 4194304\r\n")), qint64(4194304));
        QCOMPARE(ParseSizeReply(QStringLiteral("213 5000000000\r\n")), qint64(5000000000));  // beyond 32 bits
        QCOMPARE(ParseSizeReply(QStringLiteral("213 x\r\n")), qint64(0));
        QCOMPARE(ReplyCode(QStringLiteral("550 No such file")), 550);
        QCOMPARE(ReplyCode(QStringLiteral("ab")), 0);
        QCOMPARE(LastPos(QStringLiteral(","), QStringLiteral("a,b,c"), -1), 4);
        QCOMPARE(LastPos(QStringLiteral(","), QStringLiteral("a,b,c"), 3), 2);
        QCOMPARE(LastPos(QStringLiteral(","), QStringLiteral("a,b"), 5), 0);
    }

    // Trailer round trip, and which files count as resume files.
    void resumeTrailer() {
        ResumeSettings s;
        s.setInt(kSecConnection, kKeyCount, 2);
        s.setInt(QStringLiteral("连接0"), kKeySegmentSize, 5000000000);
        s.setInt(QStringLiteral("连接0"), kKeySegmentDone, 123);
        const QByteArray text = s.toText();
        QVERIFY(text.contains("\r\n"));
        QVERIFY(text.contains(QByteArray::fromHex("c1acbdd3c9e8d6c3")));  // "连接设置" in GBK
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        auto check = [&](const QByteArray& content) {
            writeFile(path, content);
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            QByteArray got;
            const bool ok = readTrailer(fd, content.size(), &got);
            ::close(fd);
            return ok ? got : QByteArray("-");
        };
        const QByteArray data(300, 'x');
        QCOMPARE(check(data + buildTrailer(text)), text);
        ResumeSettings back;
        back.fromText(check(data + buildTrailer(text)));
        QCOMPARE(back.intValue(QStringLiteral("连接0"), kKeySegmentSize, 0), qint64(5000000000));
        QCOMPARE(back.intValue(kSecConnection, kKeyCount, 0), qint64(2));
        // Two trailers: the last counts.
        ResumeSettings later = s;
        later.setInt(QStringLiteral("连接0"), kKeySegmentDone, 456);
        back.fromText(check(data + buildTrailer(text) + buildTrailer(later.toText())));
        QCOMPARE(back.intValue(QStringLiteral("连接0"), kKeySegmentDone, 0), qint64(456));
        // Not resume files: 240 bytes or less, one character of the signature wrong.
        const QByteArray small = QByteArray(240 - buildTrailer("a=1").size(), 'x') + buildTrailer("a=1");
        QCOMPARE(small.size(), 240);
        QCOMPARE(check(small), QByteArray("-"));
        QByteArray bad = data + buildTrailer(text);
        bad[bad.size() - 1] = 'T';
        QCOMPARE(check(bad), QByteArray("-"));
    }

    void signature() {
        QTemporaryDir dir;
        ReleaseKey key, other;
        const QString file = dir.filePath(QStringLiteral("Update.zip"));
        const QString sig = file + QStringLiteral(".sig");
        writeFile(file, randomBytes(3 << 20, 7));
        writeFile(sig, key.sign(file));
        QString error;
        QVERIFY2(VerifyPackage(file, sig, key.publicHex(), &error), qPrintable(error));
        QVERIFY(!VerifyPackage(file, sig, other.publicHex(), &error));
        QVERIFY(!VerifyPackage(file, sig, QString(), &error));  // no key configured
        QByteArray changed = readFile(file);
        changed[1000] = char(changed[1000] ^ 1);
        writeFile(file, changed);
        QVERIFY(!VerifyPackage(file, sig, key.publicHex(), &error));
        QFile::remove(sig);
        QVERIFY(!VerifyPackage(file, sig, key.publicHex(), &error));
        QVERIFY(!error.isEmpty());
    }

    void extract_data() {
        QTest::addColumn<QList<ZipItem>>("items");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("files");  // what the folder holds afterwards (besides old.txt)
        QTest::newRow("flat") << QList<ZipItem>{{"Belquarin", "new client", 0100755}, {"sub/dir/readme.txt", "r"}, {"sub/", "", 040755}} << true
                              << QStringList{"Belquarin", "readme.txt"};
        QTest::newRow("replaces") << QList<ZipItem>{{"old.txt", "replaced"}} << true << QStringList{};
        QTest::newRow("dot-dot") << QList<ZipItem>{{"a.txt", "a"}, {"../evil.txt", "x"}} << false << QStringList{};
        QTest::newRow("dot-dot inside") << QList<ZipItem>{{"sub/../../evil.txt", "x"}} << false << QStringList{};
        QTest::newRow("backslash dot-dot") << QList<ZipItem>{{"..\\evil.txt", "x"}} << false << QStringList{};
        QTest::newRow("absolute") << QList<ZipItem>{{"/tmp/evil.txt", "x"}} << false << QStringList{};
        QTest::newRow("drive") << QList<ZipItem>{{"C:/evil.txt", "x"}} << false << QStringList{};
        QTest::newRow("link") << QList<ZipItem>{{"a.txt", "a"}, {"link", "/etc/passwd", 0120777}} << false << QStringList{};
        QTest::newRow("the updater's journal") << QList<ZipItem>{{"a.txt", "a"}, {"sub/Update.journal", "apply\nend\n"}} << false << QStringList{};
        QTest::newRow("the updater's staging folder") << QList<ZipItem>{{"Update.staging", "x"}} << false << QStringList{};
    }
    void extract() {
        QFETCH(QList<ZipItem>, items);
        QFETCH(bool, ok);
        QFETCH(QStringList, files);
        QTemporaryDir work, folder;
        const QString archive = work.filePath(QStringLiteral("Update.zip"));
        QVERIFY(makeZip(archive, items));
        writeFile(folder.filePath(QStringLiteral("old.txt")), "old");
        const auto before = snapshot(folder.path());
        const ApplyOutcome out = ApplyRelease(archive, folder.path());
        QCOMPARE(out.result, ok ? ApplyResult::Applied : ApplyResult::Refused);
        if (!ok) {
            QVERIFY(!out.error.isEmpty());
            QCOMPARE(snapshot(folder.path()), before);  // nothing written, no leftovers
            QVERIFY(!QFile::exists(QDir(work.path()).filePath(QStringLiteral("../evil.txt"))));
            return;
        }
        const auto after = snapshot(folder.path());
        QStringList expect = files;
        expect << QStringLiteral("old.txt");
        expect.sort();
        QCOMPARE(after.keys(), expect);  // no working file or folder left beside
        for (const ZipItem& it : items)
            if (!it.name.endsWith(QLatin1Char('/'))) QCOMPARE(after.value(it.name.split(QLatin1Char('/')).last()), it.data);
        if (files.contains(QStringLiteral("Belquarin"))) QVERIFY(QFileInfo(folder.filePath(QStringLiteral("Belquarin"))).isExecutable());
    }
    void extractNotAZip() {
        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("Update.zip"));
        writeFile(archive, QByteArray(0, '\0'));
        QCOMPARE(ApplyRelease(archive, folder.path()).result, ApplyResult::Refused);
        writeFile(archive, "PK\x03\x04 not really");
        QCOMPARE(ApplyRelease(archive, folder.path()).result, ApplyResult::Refused);
        QCOMPARE(snapshot(folder.path()).keys(), QStringList{QStringLiteral("Update.zip")});
    }

    // Killed after every step of an apply (each file staged, the journal written, each backup made and
    // each file renamed, the commit) and, at the start after it, killed again after every step of the
    // recovery: at each kill every program file is there, old or new, and the client is the old one
    // until every other file is new; the start after the last kill leaves the old release or the new
    // one, whole, and nothing else. Once the journal is written the apply is finished, never undone.
    void killedAnywhere() {
        const Releases rel;
        int finishedFrom = -1;
        for (int k = 0;; ++k) {
            bool applied = false;
            for (int j = 0;; ++j) {
                QTemporaryDir folder;
                rel.install(folder.path());
                testhook::stepsLeft = k;
                const ApplyOutcome out = ApplyRelease(rel.archive, folder.path(), QStringLiteral("Belquarin"));
                testhook::stepsLeft = -1;
                if (out.result == ApplyResult::Applied) {
                    QCOMPARE(snapshot(folder.path()), rel.after);
                    applied = true;
                    break;
                }
                QCOMPARE(out.result, ApplyResult::Interrupted);
                const auto check = [&](const char* when) {
                    const auto now = snapshot(folder.path());
                    bool allNew = true;
                    for (auto it = rel.before.begin(); it != rel.before.end(); ++it) {
                        const QByteArray got = now.value(it.key());
                        QVERIFY2(got == it.value() || got == rel.after.value(it.key()),
                                 qPrintable(QStringLiteral("%1 %2 %3/%4").arg(when, it.key()).arg(k).arg(j)));
                        if (it.key() != QLatin1String("Belquarin")) allNew = allNew && got == rel.after.value(it.key());
                    }
                    if (!allNew) QCOMPARE(now.value(QStringLiteral("Belquarin")), QByteArray("old client"));
                };
                check("killed in the apply");
                QString error;
                testhook::stepsLeft = j;
                RecoverResult r = RecoverRelease(folder.path(), &error);
                testhook::stepsLeft = -1;
                const bool recoveryKilled = r == RecoverResult::Interrupted;
                if (recoveryKilled) {
                    check("killed in the recovery");
                    r = RecoverRelease(folder.path(), &error);
                    QVERIFY(r != RecoverResult::Interrupted);
                }
                QVERIFY2(r != RecoverResult::Failed, qPrintable(error));
                const auto now = snapshot(folder.path());
                if (now == rel.after) {
                    if (finishedFrom < 0) finishedFrom = k;
                } else {
                    QCOMPARE(now, rel.before);
                    QVERIFY2(finishedFrom < 0,
                             qPrintable(QStringLiteral("undone after a kill at step %1 although finished from step %2").arg(k).arg(finishedFrom)));
                }
                if (now == rel.after) QVERIFY(QFileInfo(folder.filePath(QStringLiteral("Belquarin"))).isExecutable());
                if (!recoveryKilled) break;
            }
            if (applied) break;
            QVERIFY(k < 100);
        }
        // Four files staged, then the journal: from there on every kill ends in the new release.
        QCOMPARE(finishedFrom, 5);
    }

    // Killed after every step of an apply, and the staging folder removed (a cleaner) before the next
    // start: the start finishes the release only where every file is in place already; a staged file
    // that is gone while its file is still the old one (or not there) turns it into a rollback from the
    // backups. The folder holds the old release or the new one, whole, never a mix.
    void stagingGoneBeforeRecovery() {
        const Releases rel;
        int undone = 0, finished = 0;
        for (int k = 0;; ++k) {
            QTemporaryDir folder;
            rel.install(folder.path());
            testhook::stepsLeft = k;
            const ApplyOutcome out = ApplyRelease(rel.archive, folder.path(), QStringLiteral("Belquarin"));
            testhook::stepsLeft = -1;
            if (out.result == ApplyResult::Applied) break;
            QCOMPARE(out.result, ApplyResult::Interrupted);
            QVERIFY(QDir(folder.filePath(kStagingFolder)).removeRecursively());
            QString error;
            const RecoverResult r = RecoverRelease(folder.path(), &error);
            const auto now = snapshot(folder.path());
            const QString what = QStringLiteral("killed at step %1: recovery %2 %3").arg(k).arg(int(r)).arg(error);
            if (now == rel.after) {
                QVERIFY2(r == RecoverResult::Finished, qPrintable(what));
                ++finished;
            } else {
                QVERIFY2(now == rel.before, qPrintable(what + QStringLiteral(": a mixed folder")));
                QVERIFY2(r == RecoverResult::Undone || r == RecoverResult::Nothing, qPrintable(what));
                undone += r == RecoverResult::Undone;
            }
            QVERIFY(k < 100);
        }
        QVERIFY(undone > 0 && finished > 0);
    }

    // One file cannot be replaced (a folder stands where the release puts a file): the files replaced
    // before it are put back, the file the release added goes, and the folder is as it was, also when
    // the putting back is itself killed at any step and finished by the next start.
    void fileThatCannotBeReplaced() {
        const Releases rel;
        QMap<QString, QByteArray> before = rel.before;
        before.remove(QStringLiteral("data.bin"));
        before.insert(QStringLiteral("data.bin"), "<folder>");
        for (int k = 0;; ++k) {
            QTemporaryDir folder;
            rel.install(folder.path());
            QFile::remove(folder.filePath(QStringLiteral("data.bin")));
            QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("data.bin/inner")));
            testhook::stepsLeft = k;
            const ApplyOutcome out = ApplyRelease(rel.archive, folder.path(), QStringLiteral("Belquarin"));
            testhook::stepsLeft = -1;
            if (out.result == ApplyResult::Interrupted) {
                QString error;
                const RecoverResult r = RecoverRelease(folder.path(), &error);
                QVERIFY2(r == RecoverResult::Nothing || r == RecoverResult::Undone, qPrintable(error));
                QCOMPARE(snapshot(folder.path()), before);
                QVERIFY(QDir(folder.filePath(QStringLiteral("data.bin/inner"))).exists());
                QVERIFY(k < 100);
                continue;
            }
            QCOMPARE(out.result, ApplyResult::NotApplied);
            QCOMPARE(out.restored, 2);  // libcore.so replaced, readme.txt added
            QVERIFY2(out.error.contains(QStringLiteral("data.bin")) && out.error.contains(QStringLiteral("文件夹")), qPrintable(out.error));
            QCOMPARE(snapshot(folder.path()), before);
            QVERIFY(QDir(folder.filePath(QStringLiteral("data.bin/inner"))).exists());
            QVERIFY(k > 8);  // it ran to the failure and through the whole putting back
            break;
        }
    }

    // Without a journal the leftovers of interrupted runs go: the staging folder, backups, a journal
    // being written and the ".<name>.<pid>.part" files of earlier versions; nothing else is touched. A
    // journal that cannot be read stops the start and changes nothing.
    void leftovers() {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        for (const char* name : {".Belquarin.4242.part", ".libcore.so.77.part", "Update.journal.tmp", "Update.staging/Belquarin"}) {
            dir.mkpath(QFileInfo(dir.filePath(QString::fromLatin1(name))).path());
            writeFile(dir.filePath(QString::fromLatin1(name)), randomBytes(70000, 1));
        }
        // A link named as the backup folder goes alone: what it points to stays.
        QTemporaryDir elsewhere;
        writeFile(elsewhere.filePath(QStringLiteral("precious")), "mine");
        QVERIFY(QFile::link(elsewhere.path(), dir.filePath(QStringLiteral("Update.backup"))));
        const QStringList kept{".hidden", "Belquarin", "a.1.part", "notes.part"};
        for (const QString& name : kept) writeFile(dir.filePath(name), name.toUtf8());
        writeFile(dir.filePath(QStringLiteral("Update.journal")), "apply\n1 Belquarin\n");  // no end: damaged
        const auto before = snapshot(folder.path());
        QString error;
        QCOMPARE(RecoverRelease(folder.path(), &error), RecoverResult::Failed);
        QVERIFY(error.contains(QStringLiteral("Update.journal")));
        QCOMPARE(snapshot(folder.path()), before);
        QFile::remove(dir.filePath(QStringLiteral("Update.journal")));
        QCOMPARE(RecoverRelease(folder.path(), &error), RecoverResult::Nothing);
        QCOMPARE(snapshot(folder.path()).keys(), kept);
        QCOMPARE(readFile(elsewhere.filePath(QStringLiteral("precious"))), QByteArray("mine"));
    }

    void packer() {
        for (const QByteArray& plain : {QByteArray(), QByteArray("a"), randomBytes(100000, 3), QByteArray(1 << 20, 'z')}) {
            QByteArray d = plain;
            CompressStream(d);
            if (plain.isEmpty())
                QVERIFY(d.isEmpty());
            else
                QCOMPARE(qFromLittleEndian<qint32>(d.constData()), qint32(plain.size()));
            QVERIFY(DecompressStream(d));
            QCOMPARE(d, plain);
        }
        QByteArray broken("\x10\x00\x00\x00garbage", 11);
        QVERIFY(!DecompressStream(broken));
    }
};

QTEST_GUILESS_MAIN(TestUnits)
#include "tst_units.moc"
