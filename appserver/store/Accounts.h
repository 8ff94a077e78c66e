#pragma once
// Account sets of the companies (system database), their users, and the database files behind them:
// backups through SQLite's backup API and removal of a database with its journal files.

#include "BackupNames.h"
#include "Store.h"
#include "Variant.h"

#include <QDateTime>
#include <QList>

#include <memory>

namespace belq::wire {
struct EncodedPacket;
}

namespace belq::server {

struct BackupInfo;

struct AccountSet {
    int idx = 0;
    int company = 0;
    QString name;
    QString database;
    QString built;  // BUILDATE: when it was made
};

// The account set of that IDX; false when there is none or its database name is not a valid name.
bool findAccountSet(sqlite3* sys, int accountIdx, AccountSet* out);
// The account set of a company whose database has that name (without regard to case).
bool findAccountSetByDatabase(sqlite3* sys, int company, const QString& database, AccountSet* out);

// The account list of a company, in creation order, with the columns the chooser reads (answers, streamed).
std::shared_ptr<const wire::EncodedPacket> accountSetList(sqlite3* sys, int company);

// The users of an account set (never their password digests) and the user groups (answers, streamed).
std::shared_ptr<const wire::EncodedPacket> userList(sqlite3* db);
std::shared_ptr<const wire::EncodedPacket> userGroupList(sqlite3* db);

// Backup names: one rule for every backup, validBackupName and backupNameFrom (common/BackupNames.h).
// The name a backup of the account set named `setName` asked for as `asked` (the set's name followed by
// a typed name, a day, a number) is stored under: backupNameFrom(asked), whatever the set's name holds.
// Empty (refused) when what was added to the set's name (all of `asked` when it does not begin with the
// name) holds a path trick (holdsPathTrick), or when nothing storable is left. A restore finds a backup
// by the same rule, so that the name as the backup window composed it finds what it stored.
QString storedBackupName(const QString& setName, const QString& asked);
// Copies the whole of `source` over `dest` through SQLite's backup API in one step, inside one read
// transaction on `source`: the copy is the state of one moment, and commits of other connections meanwhile
// neither restart it nor wait for it (the database runs in WAL mode). Answers SQLITE_DONE on success, else
// the step's code (the text is on `dest`).
int copyDatabase(sqlite3* dest, sqlite3* source);

// Company codes compare by one rule everywhere: the registry (DEIM_CORP.CORPCODE is unique COLLATE
// NOCASE, and the log-in looks a code up through it), the backup folder and the restore's check of a
// backup's owner. Surrounding blanks do not count, A-Z equal a-z, and every other character (letters of
// other scripts too) equals only itself, as SQLite's NOCASE compares: "Demo" and "demo" are one company,
// "Äx" and "äx" two. companyCodeKey is the form two codes are equal in exactly when they are one code.
QString companyCodeKey(const QString& code);
bool sameCompanyCode(const QString& a, const QString& b);

// Backups are kept per company, in <data>/backup/<company folder>/<name>.db, the folder named after the
// company's code (its identity, which a rebuild of the registry keeps) in its companyCodeKey form: as
// it is when that is made of [a-z0-9_-] only and is not all digits, else "+" and the hexadecimal digits
// of its UTF-8 bytes. Folders named by a company key (the layout before) are moved there by
// moveKeyedBackups.
QString backupFolderName(const QString& companyCode);
QString backupFolder(const Store& store, const QString& companyCode);
// The code of a company; empty when there is none.
QString companyCodeOf(sqlite3* sys, int company);
// What a backup does when the company holds a backup of its name already. A backup is never replaced
// without a word:
//   Refuse    writes nothing and answers backupExistsText (a backup the administrator names);
//   Replace   replaces it: only for a caller told so explicitly (the administrator answered the question);
//   NextFree  takes the first free name of name, name_2, name_3, ... (the automatic backups: before a
//             deletion or a clearing, and the daily ones, which nobody is asked about).
// The name is taken by the finished copy in one step that never replaces a file (a rename without
// replacing), so two backups under way at once never take one name either.
enum class ExistingBackup { Refuse, Replace, NextFree };
// The refusal of a name that exists: "备份“<name>”已存在…" (the backup window asks on this text).
QString backupExistsText(const QString& name);
// The refusal of a name that a backup of another account set holds (backupDiffers): never replaced,
// asked about neither: "备份名称“<name>”已被帐套“<set>”（数据库<database>）的备份使用…".
QString backupOfAnotherSetText(const BackupInfo& held);
// Whether the company holds a backup of that name.
bool backupExists(const Store& store, const QString& companyCode, const QString& name);
// Copies a database into the company's backup folder under `name` (written beside under a temporary
// name, checked whole (checkWhole), then given its name as `existing` says). On failure nothing is left
// of it: no partial file, no journal; a copy that fails its check (the account set's own file is
// damaged) is not kept. False with the text on any failure, in the server's words (the system's and the
// engine's go to the engine log, setEngineLog); `damaged` (when given) tells a copy that failed its
// check, which no later attempt mends, from a failure that may pass (a full disk). `taken` (when given)
// answers the name the backup was written under.
bool backupDatabase(const Store& store, const QString& companyCode, sqlite3* source, const QString& name, QString* error, bool* damaged = nullptr,
                    ExistingBackup existing = ExistingBackup::Refuse, QString* taken = nullptr);

// Whether every page of a database reads whole and every index matches its table (the engine's
// integrity check, stopped at the first problem); false with the problem in `problem`, in the server's
// words (the engine's account of the damaged pages goes to the engine log, setEngineLog). Reads only.
bool checkWhole(sqlite3* db, QString* problem);

// The room left on the file system of a folder for the server (statvfs: the blocks and files an
// unprivileged user may still take, or all free ones for root); negative when it cannot be told.
struct DiskRoom {
    qint64 bytes = -1;
    qint64 files = -1;
    // No room for the little a database needs to open or write (its shared-memory file, a page).
    bool full() const { return (bytes >= 0 && bytes < kFullBelowBytes) || files == 0; }
    static constexpr qint64 kFullBelowBytes = qint64(1) << 20;
};
DiskRoom diskRoom(const QString& folder);
// Whether a failure of the engine (its result code) or of the system (errno) on a file in `folder` comes
// of a full disk: SQLITE_FULL, ENOSPC or EDQUOT, or an I/O error or a file that could not be made while
// the file system has no room (the engine reports a shared-memory file it cannot grow as a disk I/O
// error). `room` tells the room left (tests give their own).
using RoomOf = DiskRoom (*)(const QString& folder);
bool fullDiskFailure(int sqliteCode, const QString& folder, RoomOf room = diskRoom);
bool fullDiskErrno(int error);

// A stored backup of a company, and whom its registration names (empty when it carries none).
struct BackupInfo {
    QString name;  // the name a restore takes
    QString path;
    QString companyCode;  // CORPCODE of the registration the backup carries
    QString accountName;  // ACTNAME of that registration
    QString database;     // DATABASENAME of that registration (empty: taken before the registration carried it)
    QDateTime taken;      // the file's time
};
// The company's backups, newest first; those whose registration names another company are left out.
QList<BackupInfo> companyBackups(const Store& store, const QString& companyCode);
// One backup of the company by name; false when there is no such file (or the name is not valid).
bool findBackup(const Store& store, const QString& companyCode, const QString& name, BackupInfo* out);
// Opens a stored backup for reading (nullptr when it cannot be opened).
sqlite3* openBackup(const QString& path);

// A backup made ready to be restored over a live account set (prepareRestore): checked whole and, when
// its page size is not the live database's, copied under a temporary name in the backup folder with the
// live database's page size (a database in WAL mode takes pages of its own size only); the copy is
// removed when this goes, and by removeUnfinishedBackups when the server was killed first. db() is the
// connection a restore copies from (copyDatabase), open for reading.
class RestoreSource {
public:
    RestoreSource() = default;
    ~RestoreSource();
    RestoreSource(const RestoreSource&) = delete;
    RestoreSource& operator=(const RestoreSource&) = delete;
    sqlite3* db() const { return db_; }

private:
    friend bool prepareRestore(const BackupInfo&, int, RestoreSource*, QString*);
    sqlite3* db_ = nullptr;
    QString temporary_;  // the copy of another page size, empty when none
};
// Readies `backup` for a restore into a database of `pageSize` bytes a page. Nothing of the live
// account set is touched. False with the text: the backup cannot be opened, is no account set's, is of a
// layout newer than this server's, is damaged (it fails checkWhole), or its copy of the live page size
// could not be written (a full disk says so).
bool prepareRestore(const BackupInfo& backup, int pageSize, RestoreSource* out, QString* error);
// Moves every page of a database's write-ahead log into the database and cuts the log to nothing
// (checkpoint TRUNCATE), waiting for readers as the busy time allows: a large write (a restore) leaves
// no log of its size behind. Empty when done, else why not (in the engine's words, for the log).
QString emptyLog(sqlite3* db);
// The page size of a database (0 when it cannot be read).
int pageSizeOf(sqlite3* db);
// The text of a failure of the engine while it wrote in `folder` (a backup, a restore): a full disk is
// named as one (fullDiskFailure), any other failure answers the engine's text `engine`.
QString writeFailureText(int sqliteCode, const QString& engine, const QString& folder);
// A full disk in the server's words, with what is left (a disk without room for one more file, whatever
// its free bytes, says so): "磁盘空间不足…".
QString fullDiskText(const QString& folder, RoomOf room = diskRoom);
// A failure of the system (errno) to make or write a file in `folder`, in the server's words: a full
// disk (fullDiskErrno, or no room left) as fullDiskText, else what kept it (no permission, a read-only
// disk, ...). The system's own text is for the engine log.
QString systemFailureText(int error, const QString& folder, RoomOf room = diskRoom);
// Whether a backup may be restored into an account set of `companyCode`: its registration names that
// company (a backup without one lies in the company's own folder and belongs to it).
bool backupBelongsTo(const BackupInfo& b, const QString& companyCode);
// Whether a backup is one of the account set `set`: the set's own backup is one of the same company,
// database name and set name, wherever and whenever the set was made and whatever number the registry
// gave it (the number is the registry's counter, not the books': a set deleted and made again under its
// database name and set name gets another, a copy from another server or a registry rebuilt after a
// disk loss may too). What differs is named: a backup of another company's, or of another set of the
// company (another database or another name), is not the set's own; restored over this set it would
// replace its books with another's. The database and the name are compared where the registration
// carries them (one written before it carried the database name is compared by company and set name; a
// backup without a registration lies in the company's own folder and is taken as the set's own).
struct SetDifference {
    bool company = false, database = false, name = false;
    bool any() const { return company || database || name; }
};
SetDifference backupDiffers(const BackupInfo& b, const AccountSet& set, const QString& companyCode);
bool backupOfSet(const BackupInfo& b, const AccountSet& set);
// The refusal of a backup that is not the set's own, naming what differs (company, database, set name)
// with the backup's value and the set's, for example
// "备份“b1”不是帐套“演示帐套”的备份：数据库名不同（备份：“Quorvel_b”，本帐套：“Quorvel_a”）。帐套数据未作任何改动".
QString notTheSetsBackupText(const BackupInfo& b, const AccountSet& set, const QString& companyCode, const SetDifference& d);
// The attributes of the books a backup carries in its registration (the books opened and when, the
// year, costing per warehouse, bill style, negative stock), written into the account set's row of the
// system database after that backup was restored: they are facts of the restored books, not of the set
// they replaced. False when the backup carries none (its registration is older or absent).
bool takeBooksAttributes(sqlite3* sys, int accountIdx, sqlite3* restored);

// Moves the backups kept in the folder a company's code named when every letter of it compared in
// lower case ("Äx" and "äx" shared one) into the company's folder: those whose registration names the
// company, and those without one when the earlier folder was that company's alone. Answers one line
// per backup moved or left.
QStringList moveBackupsOfEarlierFolders(const Store& store);

// Removes, at start, what backups that did not finish left in the backup folders: only files under the
// server's own temporary names (<name>.db.<hex>.part, and <name>.db.part of the layout before, with
// their journal files); answers them (backup/<folder>/<file>). A backup never finishes after a start,
// as the folder's lock shows no other server writes there.
QStringList removeUnfinishedBackups(const Store& store);

// Whether the server may write in a folder (it makes a file there and removes it): empty when it may,
// else the system's reason.
QString folderWriteProblem(const QString& folder, int* error = nullptr);  // `error`: the errno, 0 when it may

// Moves the backups of the folders named by a company key (backup/<key>/) into the folders of the
// companies their registrations name; a backup without a registration goes to the company the key
// names. Answers one line per backup moved or left.
QStringList moveKeyedBackups(const Store& store);

// Removes an account-set database file with its WAL and shared-memory files.
bool removeDatabaseFiles(const Store& store, const QString& database);

// Each account-set file carries its own registration (table SYS_REGISTRATION, one row: the company's
// key, code, name and edition, the account set's key and its row of DEIM_SYSACT with its database name,
// and its automatic backup times of SYS_AUTOBACKUP), so that the registry can be rebuilt from the files
// when the system database is lost, with the same keys, and a backup tells whose books it holds. Written when the set is registered and whenever what it holds
// changes (books opened or reopened, bill style, backup times, a restore). Throws DbError.
void writeRegistration(sqlite3* sys, int accountIdx, sqlite3* accountDb);

// What start-up finds of the system database. Only a file shown to be damaged is Unreadable (the
// engine finds it is no database or corrupt, or its check or its tables fail): that alone may be set
// aside by the rebuild. A failure that says nothing about the file is no reason to set it aside:
//   NotWritable  a data folder the server may not write, or a system database file it may not write
//                that reads whole;
//   DiskFull     the disk of the data folder is full (fullDiskFailure): the engine could not even make
//                room for the shared-memory file it opens the database with;
//   Unavailable  any other failure to open or read it (an I/O error of the device, a lock another
//                program holds, no memory).
struct SystemCheck {
    enum class State { Ready, Missing, Empty, Unreadable, NotWritable, DiskFull, Unavailable } state = State::Ready;
    QString detail;            // why it is unreadable, cannot be written or cannot be opened (DiskFull: what failed for want of room)
    QStringList accountFiles;  // the account-set files of the data folder
    // A missing or empty system database may be made anew only in a folder without account sets; an
    // unreadable one is never replaced without the rebuild.
    bool mayCreate() const { return state == State::Ready || ((state == State::Missing || state == State::Empty) && accountFiles.isEmpty()); }
    // What the rebuild may set aside (quarantineSystemDatabase) or make anew: a file shown damaged, an
    // empty one, or none. Never a file whose trouble lies elsewhere.
    bool mayRebuild() const { return state == State::Missing || state == State::Empty || state == State::Unreadable; }
};
SystemCheck checkSystemDatabase(const Store& store, RoomOf room = diskRoom);

// Moves the system database with its WAL and shared-memory files into quarantine/<time>/ of the data
// folder; answers that folder (empty on failure).
QString quarantineSystemDatabase(const Store& store);

// Account-set files that no account set names, and account sets whose file is missing.
struct RegistryReport {
    QStringList unregistered;
    QStringList missing;
};
RegistryReport compareRegistry(const Store& store);

// Writes the registration into every registered account-set file that does not carry it yet, or carries
// one without the keys or the database name (sets made before they were recorded), or names another
// database (a file renamed by hand). Answers the sets whose file could not be opened, with the reason.
QStringList completeRegistrations(const Store& store);

// Registers every account-set file that no account set names, from the registration it carries, under
// the keys it names: the account set's own key and its company's key (a company that the system
// database lacks is made again under its key with `password`; none given: its sets stay unregistered),
// and with its automatic backup times. Refused, and left unregistered, with a line that says why: a
// key that two files claim, a key the system database holds for another set, a company key that names
// another company. A registration without keys (written before they were recorded) is registered under
// new keys, after the keyed ones. Answers one line per file.
QStringList rebuildRegistry(const Store& store, const QString& password);

}  // namespace belq::server
