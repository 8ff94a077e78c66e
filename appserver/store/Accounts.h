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
// Copies a database into <data>/backup/<company IDX>/<name>.db through SQLite's backup API (written
// beside, then renamed over an older backup of that name): each company's backups have their own
// folder, so no company can overwrite another's. False with the text on any failure.
bool backupDatabase(const Store& store, int company, sqlite3* source, const QString& name, QString* error);
// Removes an account-set database file with its WAL and shared-memory files.
bool removeDatabaseFiles(const Store& store, const QString& database);

// At start: removes the database files that no account set names (the pending databases of creations
// that a crash interrupted). Answers the names removed.
QStringList removeUnregisteredDatabases(const Store& store);

}  // namespace belq::server
