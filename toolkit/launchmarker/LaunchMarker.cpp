/*
 * Keeps a launch marker as seven 20-digit values in the [Ps] section of an INI file, and probes a
 * per-user lock file that shows whether an updater is running. writeMarker places each key's fixed
 * digit group into random filler. markerPresent needs all seven values to carry their groups.
 * checkAndConsume scrambles the values with wipeMarker and then deletes the file. updaterRunning
 * and acquireUpdaterLock both use the path built by updaterLockPath.
 */
#include "LaunchMarker.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

#include <unistd.h>

namespace belq::launchmarker {

namespace {

// QSettings stores "Ps/X" as key X in section [Ps] of the INI file.
QString iniKey(char key) { return QStringLiteral("Ps/") + QLatin1Char(key); }

// A value passes only if it has exactly kValueLength characters, all of them ASCII digits, and
// g.digits appears starting at g.position. A missing key reads as an empty string, so it fails the
// length test.
bool valueCarries(const QString& value, const MarkerGroup& g) {
    if (value.size() != kValueLength) return false;
    for (QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return value.mid(g.position, int(qstrlen(g.digits))) == QLatin1String(g.digits);
}

}  // namespace

namespace {

QString randomDigits(int bound) {
    QString s(kValueLength, QLatin1Char('0'));
    auto* gen = QRandomGenerator::system();
    // bounded(bound) yields 0 to bound-1, so bound 9 gives digits 0 to 8 and bound 10 gives 0 to
    // 9.
    for (int i = 0; i < kValueLength; ++i) s[i] = QLatin1Char(char('0' + gen->bounded(bound)));
    return s;
}

}  // namespace

QString randomValue() { return randomDigits(10); }

QString makeValue(char key) {
    QString s = randomDigits(9);
    // Every group with a matching key is written over the filler. A key that has no group keeps
    // plain filler.
    for (const MarkerGroup& g : kMarker) {
        if (g.key != key) continue;
        const QLatin1String digits(g.digits);
        for (int i = 0; i < digits.size(); ++i) s[g.position + i] = digits[i];
    }
    return s;
}

bool writeMarker(const QString& iniPath) {
    QSettings ini(iniPath, QSettings::IniFormat);
    for (const MarkerGroup& g : kMarker) ini.setValue(iniKey(g.key), makeValue(g.key));
    // sync() writes the file now, so status() can report a write failure before this returns.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool markerPresent(const QString& iniPath) {
    // Returns early for a missing file instead of reading empty values through QSettings.
    if (!QFile::exists(iniPath)) return false;
    QSettings ini(iniPath, QSettings::IniFormat);
    for (const MarkerGroup& g : kMarker)
        if (!valueCarries(ini.value(iniKey(g.key)).toString(), g)) return false;
    return true;
}

bool wipeMarker(const QString& iniPath) {
    QSettings ini(iniPath, QSettings::IniFormat);
    for (;;) {
        QString values[7];
        bool carries = true;
        for (int i = 0; i < 7; ++i) {
            values[i] = randomValue();
            // Stays true only if every one of the seven random values happens to carry its own
            // group. Any single mismatch is enough to break the marker.
            carries = carries && valueCarries(values[i], kMarker[i]);
        }
        if (carries) continue;  // one chance in ten billion
        for (int i = 0; i < 7; ++i) ini.setValue(iniKey(kMarker[i].key), values[i]);
        break;
    }
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool checkAndConsume(const QString& iniPath) {
    if (!markerPresent(iniPath)) return false;
    // The values are scrambled before removal, so the file no longer carries the marker even if
    // the remove does not take effect.
    wipeMarker(iniPath);
    QFile::remove(iniPath);
    return true;
}

QString updaterLockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    // The user id makes the lock per user; for example, uid 1000 gives Belquarin-Update-1000.lock.
    return dir + QStringLiteral("/Belquarin-Update-%1.lock").arg(uint(::getuid()));
}

bool updaterRunning() {
    QLockFile probe(updaterLockPath());
    probe.setStaleLockTime(0);
    // tryLock(0) does not wait. If it succeeds, no one held the lock, so it is released at once.
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    // Only LockFailedError (another holder) counts as running; any other error reports no updater.
    return probe.error() == QLockFile::LockFailedError;
}

std::unique_ptr<QLockFile> acquireUpdaterLock() {
    auto lock = std::make_unique<QLockFile>(updaterLockPath());
    lock->setStaleLockTime(0);
    // On success the QLockFile holds the lock until the returned pointer is destroyed.
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

}  // namespace belq::launchmarker
