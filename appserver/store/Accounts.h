#pragma once
// Account sets of the companies (system database), their users, and the database files behind them:
// backups through SQLite's backup API and removal of a database with its journal files.

#include "Store.h"
#include "Variant.h"

namespace belq::server {

struct AccountSet {
    int idx = 0;
    int company = 0;
    QString name;
    QString database;
};

// The account set of that IDX; false when there is none or its database name is not a valid name.
bool findAccountSet(sqlite3* sys, int accountIdx, AccountSet* out);
// The account set of a company whose database has that name (without regard to case).
bool findAccountSetByDatabase(sqlite3* sys, int company, const QString& database, AccountSet* out);

// The account list of a company, in creation order, with the columns the chooser reads.
DataPacket accountSetList(sqlite3* sys, int company);

// The users of an account set (never their password digests) and the user groups.
DataPacket userList(sqlite3* db);
DataPacket userGroupList(sqlite3* db);

// Backup names: letters (any script), digits, '-' and '_', 1 to 100 characters.
bool validBackupName(const QString& name);
// Copies the whole of `source` over `dest` through SQLite's backup API, waiting out busy and locked
// steps; answers SQLITE_DONE on success, else the last step's code (the text is on `dest`).
int copyDatabase(sqlite3* dest, sqlite3* source);
// Copies a database into <data>/backup/<company IDX>/<name>.db through SQLite's backup API (written
// beside, then renamed over an older backup of that name): each company's backups have their own
// folder, so no company can overwrite another's. False with the text on any failure.
bool backupDatabase(const Store& store, int company, sqlite3* source, const QString& name, QString* error);
// Removes an account-set database file with its WAL and shared-memory files.
bool removeDatabaseFiles(const Store& store, const QString& database);

// Each account-set file carries its own registration (table SYS_REGISTRATION, one row: the company's
// code, name and edition and the account set's row of DEIM_SYSACT), so that the registry can be
// rebuilt from the files when the system database is lost. Written when the set is registered and
// whenever its books are opened or reopened. Throws DbError.
void writeRegistration(sqlite3* sys, int accountIdx, sqlite3* accountDb);

// What start-up finds of the system database.
struct SystemCheck {
    enum class State { Ready, Missing, Empty, Unreadable } state = State::Ready;
    QString detail;             // why it is unreadable
    QStringList accountFiles;   // the account-set files of the data folder
    // A missing or empty system database may be made anew only in a folder without account sets; an
    // unreadable one is never replaced without the rebuild.
    bool mayCreate() const { return state == State::Ready || (state != State::Unreadable && accountFiles.isEmpty()); }
};
SystemCheck checkSystemDatabase(const Store& store);

// Moves the system database with its WAL and shared-memory files into quarantine/<time>/ of the data
// folder; answers that folder (empty on failure).
QString quarantineSystemDatabase(const Store& store);

// Account-set files that no account set names, and account sets whose file is missing.
struct RegistryReport {
    QStringList unregistered;
    QStringList missing;
};
RegistryReport compareRegistry(const Store& store);

// Writes the registration into every registered account-set file that does not carry it yet (sets
// made before it existed). Answers the sets whose file could not be opened, with the reason.
QStringList completeRegistrations(const Store& store);

// Registers every account-set file that no account set names, from the registration it carries. A
// company that the system database lacks is made again from it with `password` (none given: its sets
// stay unregistered). Answers one line per file.
QStringList rebuildRegistry(const Store& store, const QString& password);

}  // namespace belq::server
