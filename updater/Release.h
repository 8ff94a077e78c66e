#pragma once
// Putting a release in place: the files of the package replace those of the program folder all
// together or not at all, also when the updater is killed on the way.
//
//   1. Stage: every entry of the archive is checked (below) and written, whole and synced, into the
//      folder "Update.staging" inside the program folder. The program files have not changed yet.
//   2. Journal: "Update.journal" names the files in the order they are replaced and whether each had
//      an older file. It is written beside and renamed into place, so it is there whole or not at all;
//      from here on it decides how an interrupted apply ends.
//   3. Replace, file by file, the client program last: the old file gets a second name in
//      "Update.backup" (a hard link), then the staged file is renamed over it. Every program file
//      exists at every moment, the old one or the new one.
//   4. Commit: the journal goes, then the backups and the staging folder.
// When a file cannot be replaced, the journal is renamed "Update.rollback" and every file already
// replaced is put back from its backup (a file the release added is removed); the journal goes once
// all are back.
//
// RecoverRelease runs at every start of the updater, once the clients are ended and before anything
// else touches the folder: "Update.journal" (a run killed while replacing) is finished, or rolled back
// when a file cannot be replaced or its staged copy is gone while the file is not yet the new one (the
// staging folder removed by a cleaner); "Update.rollback" is rolled back to the end; without a journal
// the leftovers of an interrupted run go (the staging folder, backups, the ".<name>.<pid>.part" files
// of earlier versions of the updater).
//
// Archive entries: every entry goes straight into the program folder under its own file name (the
// stored folders are not recreated). An entry whose name is absolute, carries a drive, or has a ".."
// part, an entry stored as a link or a device, and an entry named as one of the working files above
// or as the archive itself refuse the package before anything is written.

#include <QString>

namespace belq::updater {

inline const QString kStagingFolder = QStringLiteral("Update.staging");
inline const QString kBackupFolder = QStringLiteral("Update.backup");
inline const QString kJournalName = QStringLiteral("Update.journal");
inline const QString kRollbackJournalName = QStringLiteral("Update.rollback");

enum class ApplyResult {
    Applied,     // every file of the release is in place
    Refused,     // the package cannot be unpacked (no archive, a damaged or unsafe entry): nothing changed
    NotApplied,  // a file could not be written or replaced; any file already replaced is back: nothing changed
    Incomplete,  // as NotApplied, but some replaced files could not be put back: the next start goes on
    Interrupted  // stopped by the test hook where a kill would have stopped it
};

struct ApplyOutcome {
    ApplyResult result = ApplyResult::NotApplied;
    QString error;     // why, when not applied
    int restored = 0;  // files already replaced that were put back
};

// Applies `archive` to `folder`; `last`: the file replaced last (the program that would start the
// update again, so that a run killed midway still leaves the old one).
ApplyOutcome ApplyRelease(const QString& archive, const QString& folder, const QString& last = QString());

enum class RecoverResult {
    Nothing,      // no apply was interrupted (leftovers removed)
    Finished,     // an interrupted apply was finished: the release is in place
    Undone,       // an interrupted apply was rolled back: the program files are the old ones
    Failed,       // it could not be ended (`error` says why); the journal stays for the next start
    Interrupted,  // the test hook
};
RecoverResult RecoverRelease(const QString& folder, QString* error);

namespace testhook {
// Steps on the folder (a file staged, the journal written, a backup made, a file renamed or removed)
// that an apply or a recovery may still take before it stops as if the process were killed there;
// -1: no limit. Tests only.
inline int stepsLeft = -1;
}  // namespace testhook

}  // namespace belq::updater
