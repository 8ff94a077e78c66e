/*
 * startStorage checks the system database before touching it and refuses to start, with a text for
 * the operator, when it cannot be written, its disk is full or it cannot be opened. A missing,
 * empty or unreadable file is either refused or, under a rebuild, moved to quarantine first. Only
 * after that is the system database opened or made (initSystem). Then come the clean-up of
 * leftovers, the optional registry rebuild, the completion of registrations and the backup moves,
 * and a comparison of registry and files whose mismatches are only logged. A DbError that
 * fullDiskFailure traces to the disk becomes the full-disk refusal; any other becomes a plain
 * refusal.
 */
#include "StartStorage.h"

#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace belq::server {

namespace {

// Gives the phrase that completes "the system database PATH ...". The states that carry a cause
// add check.detail in brackets. Ready, and any state not listed, reads "is ready".
QString systemStateText(const SystemCheck& c) {
    switch (c.state) {
        case SystemCheck::State::Missing:
            return QStringLiteral("is missing");
        case SystemCheck::State::Empty:
            return QStringLiteral("is empty");
        case SystemCheck::State::Unreadable:
            return QStringLiteral("cannot be read (%1)").arg(c.detail);
        case SystemCheck::State::NotWritable:
            return QStringLiteral("cannot be written (%1)").arg(c.detail);
        case SystemCheck::State::DiskFull:
            return QStringLiteral("cannot be opened for want of room on the disk (%1)").arg(c.detail);
        case SystemCheck::State::Unavailable:
            return QStringLiteral("cannot be opened (%1)").arg(c.detail);
        default:
            return QStringLiteral("is ready");
    }
}

// Why the rebuild was not done, when it was asked for beside a file that is not known to be damaged.
QString rebuildRefused(const StorageStart& how) {
    // Added to the refusals for states that say nothing against the file. It is empty when no
    // rebuild was asked for, so the refusal then ends as it was.
    return how.rebuild ? QStringLiteral(
                             " The registry was not rebuilt (--rebuild-registry): the system database is not known to be damaged, and a rebuild "
                             "would set it aside and make the companies again with the rebuild password.")
                       : QString();
}

}  // namespace

bool startStorage(Store& store, const StorageStart& how, QString* refusal) {
    const SystemCheck check = checkSystemDatabase(store, how.room);
    const QString sysPath = store.pathFor(QString::fromLatin1(Store::kSystemName));
    const QString folder = QDir(store.dataDir()).absolutePath();
    // Sets the refusal with the prefix "refusing to start: " and answers false, so each case can
    // end with `return refuse(...)`.
    const auto refuse = [&](const QString& text) {
        *refusal = QStringLiteral("refusing to start: ") + text;
        return false;
    };
    const auto fullDiskText = [&](const QString& what) {
        // The room is asked for when the text is made, not when the check ran. A negative byte
        // count shows as "no room", otherwise as whole KiB: 5000 bytes shows "4 KiB".
        const DiskRoom left = how.room(folder);
        return QStringLiteral(
                   "the disk of the data folder %1 is full (%2 left for the server): %3. Nothing was changed and nothing needs restoring: "
                   "MySystem.db and the account-set files are as they were. Make room on that disk (the server writes a journal beside each "
                   "database), then start again.")
            .arg(folder, left.bytes >= 0 ? QStringLiteral("%1 KiB").arg(left.bytes / 1024) : QStringLiteral("no room"), what);
    };
    // These states are refused before any rebuild is weighed. The file is not known to be damaged,
    // so even with --rebuild-registry nothing is set aside.
    switch (check.state) {
        case SystemCheck::State::NotWritable:
            return refuse(QStringLiteral("%1. The server writes its databases and their journals in the data folder; nothing was changed and "
                                         "nothing needs restoring. Give the user the server runs as write permission on %2 and its files, then "
                                         "start again.")
                              .arg(check.detail, folder) +
                          rebuildRefused(how));
        case SystemCheck::State::DiskFull:
            return refuse(fullDiskText(check.detail) + rebuildRefused(how));
        case SystemCheck::State::Unavailable:
            return refuse(QStringLiteral("the system database %1 %2. That says nothing against the file itself: nothing was changed, and it is "
                                         "not set aside. Find the cause (the disk, the file system, another program holding the file), then start "
                                         "again.")
                              .arg(sysPath, systemStateText(check)) +
                          rebuildRefused(how));
        default:
            break;
    }
    // Reached when the check does not allow the file to be made, or when a rebuild is asked for
    // and the file is not Ready. Without a rebuild, start is refused with the account-set files
    // listed. With one, a present file is moved aside before a new one is made.
    if (!check.mayCreate() || (how.rebuild && check.state != SystemCheck::State::Ready)) {
        if (!how.rebuild) {
            return refuse(
                QStringLiteral("the system database %1 %2, and the data folder holds %3 account-set file(s) (%4). Nothing was changed. "
                               "Either restore MySystem.db from its backup into %5 and start again, or start once with "
                               "--rebuild-registry to rebuild the registry from the account-set files (a damaged MySystem.db is moved to "
                               "%5/quarantine/).")
                    .arg(sysPath, systemStateText(check))
                    .arg(check.accountFiles.size())
                    .arg(check.accountFiles.isEmpty() ? QStringLiteral("none") : check.accountFiles.join(QStringLiteral(".db, ")) + QStringLiteral(".db"),
                         store.dataDir()));
        }
        // The rebuild writes a new system database: not on a disk without room for it, where it would
        // end with the old one set aside and no new one.
        if (how.room(folder).full()) return refuse(fullDiskText(QStringLiteral("the registry cannot be rebuilt there")));
        // A Missing file has nothing to move, so it goes straight to initSystem.
        if (check.state != SystemCheck::State::Missing) {
            const QString moved = quarantineSystemDatabase(store);
            // An empty answer means the file stayed where it was. Start is then refused rather
            // than making a new system database over it.
            if (moved.isEmpty()) {
                *refusal = QStringLiteral("cannot move %1 into the quarantine folder").arg(sysPath);
                return false;
            }
            logLine(QStringLiteral("the system database %1 %2; moved into %3").arg(sysPath, systemStateText(check), moved));
        }
    }
    try {
        // After a quarantine this makes a new file. If it throws, a file this start began (the
        // state was Missing) is removed together with its -wal and -shm files, so the next start
        // again finds it missing.
        store.initSystem();
    } catch (const DbError& e) {
        // A system database that was missing and that this start began is its own: it goes again.
        if (check.state == SystemCheck::State::Missing)
            for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(sysPath + QLatin1String(suffix));
        if (fullDiskFailure(e.code(), folder, how.room))
            return refuse(fullDiskText(QStringLiteral("the system database %1 cannot be made (%2)").arg(sysPath, e.text())));
        *refusal = QStringLiteral("cannot open the system database: %1").arg(e.text());
        return false;
    }
    // Runs only once the system database has opened. The leftovers are removed before the rebuild,
    // and the rebuild comes before the registrations are completed and compared.
    try {
        for (const QString& name : store.removeUnfinishedCreations())
            logLine(QStringLiteral("removed %1 from %2/creating: an account-set creation that did not finish").arg(name, store.dataDir()));
        for (const QString& name : store.removeLeftUploads())
            logLine(
                QStringLiteral("removed %1 from %2/uploads: the copy of an upload that a server which did not stop left behind").arg(name, store.dataDir()));
        for (const QString& file : removeUnfinishedBackups(store))
            logLine(QStringLiteral("removed %1 from %2: a backup that did not finish").arg(file, store.dataDir()));
        if (how.rebuild) {
            for (const QString& line : rebuildRegistry(store, how.rebuildPassword)) logLine(QStringLiteral("rebuilding the registry: ") + line);
        }
        for (const QString& f : completeRegistrations(store)) logLine(QStringLiteral("cannot record the registration in %1").arg(f));
        for (const QString& line : moveKeyedBackups(store)) logLine(QStringLiteral("backups by company code: ") + line);
        for (const QString& line : moveBackupsOfEarlierFolders(store)) logLine(QStringLiteral("backups by company code: ") + line);
        // Unregistered files and registered sets whose file is missing are logged as warnings
        // only; the start still succeeds.
        const RegistryReport r = compareRegistry(store);
        for (const QString& name : r.unregistered)
            logLine(QStringLiteral("WARNING: %1/%2.db is an account-set file that no account set names; it is left in place and not served. "
                                   "Start once with --rebuild-registry to register it again from the registration it carries, or move it away.")
                        .arg(store.dataDir(), name));
        for (const QString& name : r.missing)
            logLine(QStringLiteral("WARNING: the account set of the database %1 is registered, but %2/%1.db is missing: restore it from a backup.")
                        .arg(name, store.dataDir()));
    } catch (const DbError& e) {
        // Reports e.detail(), where the failure of initSystem reports e.text().
        if (fullDiskFailure(e.code(), folder, how.room)) return refuse(fullDiskText(QStringLiteral("the account sets cannot be opened (%1)").arg(e.detail())));
        *refusal = QStringLiteral("cannot read the account sets: %1").arg(e.detail());
        return false;
    }
    return true;
}

}  // namespace belq::server
