/*
 * Qt Test cases for the launch marker and the updater lock. They cover the shape of generated
 * values, writing the marker beside other INI content, one-time acceptance, rejection of damaged
 * values, and mutual exclusion of the lock. Each case starts without an INI file in a temporary
 * folder. The runtime folder is redirected, so the lock path points into a second temporary
 * folder.
 */
#include "LaunchMarker.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace belq::launchmarker;

class TestLaunchMarker : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Its path becomes XDG_RUNTIME_DIR, which is where updaterLockPath looks first.
    QTemporaryDir runtime_;
    QString ini() const { return dir_.filePath(QStringLiteral("program.ini")); }

private slots:
    // A private runtime folder, so that no real updater lock is looked at.
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8()); }
    // Runs before every case, so no case sees a marker left behind by an earlier one.
    void init() { QFile::remove(ini()); }

    // 20 digits; the group sits at its position; around it the digits 0 to 8 turn up, never a 9.
    // Wiped values are random digits 0 to 9 that do not carry the marker.
    void valuesHaveTheirShape() {
        const QRegularExpression twentyDigits(QStringLiteral("^[0-9]{20}$"));
        QSet<QChar> around;
        // Each round yields 128 filler digits across the seven keys, so 50 rounds draw 6,400. Any
        // digit from 0 to 8 missing from them is practically impossible.
        for (int round = 0; round < 50; ++round) {
            for (const MarkerGroup& g : kMarker) {
                const QString v = makeValue(g.key);
                QVERIFY2(twentyDigits.match(v).hasMatch(), qPrintable(v));
                const int len = int(qstrlen(g.digits));
                QCOMPARE(v.mid(g.position, len), QString::fromLatin1(g.digits));
                for (int i = 0; i < v.size(); ++i)
                    if (i < g.position || i >= g.position + len) around.insert(v[i]);
            }
        }
        // Exactly nine distinct filler digits, with no 9 among them, means 0 to 8 all appeared.
        QCOMPARE(around.size(), 9);
        QVERIFY(!around.contains(QLatin1Char('9')));
        // A wiped file carries 20 random digits per key and no marker.
        QVERIFY(writeMarker(ini()));
        QVERIFY(wipeMarker(ini()));
        QVERIFY(!markerPresent(ini()));
        QSettings s(ini(), QSettings::IniFormat);
        for (const MarkerGroup& g : kMarker) QVERIFY(twentyDigits.match(s.value(QStringLiteral("Ps/") + QLatin1Char(g.key)).toString()).hasMatch());
    }

    // Written by the client, accepted once by the updater's check, then wiped and deleted.
    void acceptedOnce() {
        {
            QSettings other(ini(), QSettings::IniFormat);
            other.setValue(QStringLiteral("Keep/Me"), QStringLiteral("yes"));
        }
        QVERIFY(writeMarker(ini()));
        {
            QSettings s(ini(), QSettings::IniFormat);
            QCOMPARE(s.value(QStringLiteral("Keep/Me")).toString(), QStringLiteral("yes"));
            // The existing Keep section survives writeMarker, which only adds the Ps section.
            QCOMPARE(s.childGroups(), (QStringList{QStringLiteral("Keep"), QStringLiteral("Ps")}));
        }
        QVERIFY(checkAndConsume(ini()));
        QVERIFY(!QFile::exists(ini()));
        // The second call fails because the file is gone, so markerPresent stops at its exists
        // test.
        QVERIFY(!checkAndConsume(ini()));
    }

    // Each row writes a full marker first and then damages one key: wrong digits, wrong length, a
    // non-digit, or a removed key.
    void rejectedValues_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("random digits") << "C"
                                       << "12345678012345678012";
        QTest::newRow("too short") << "A"
                                   << "000933";
        QTest::newRow("not digits") << "B"
                                    << "0000000000a900000000";
        // A null value tells rejectedValues to remove the key rather than set it.
        QTest::newRow("missing") << "G" << QString();
    }
    void rejectedValues() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QVERIFY(writeMarker(ini()));
        {
            QSettings s(ini(), QSettings::IniFormat);
            if (value.isNull())
                s.remove(QStringLiteral("Ps/") + key);
            else
                s.setValue(QStringLiteral("Ps/") + key, value);
        }
        QVERIFY(!markerPresent(ini()));
        QVERIFY(!checkAndConsume(ini()));
    }

    void updaterLock() {
        // Nothing holds the lock at the start, because the runtime folder is private to this run.
        QVERIFY(!updaterRunning());
        {
            auto held = acquireUpdaterLock();
            QVERIFY(held);
            QVERIFY(updaterRunning());
            // A second QLockFile on the same path fails while the first holds it, even inside this
            // process.
            QVERIFY(!acquireUpdaterLock());
        }
        // Leaving the block destroys the held pointer, which releases the lock.
        QVERIFY(!updaterRunning());
    }
};

// QTEST_GUILESS_MAIN is enough here, since none of these cases needs widgets.
QTEST_GUILESS_MAIN(TestLaunchMarker)
#include "tst_launchmarker.moc"
