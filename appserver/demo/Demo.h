#pragma once
// The demo company: created on the first start with --demo, reused afterwards.

#include "Variant.h"
#include "store/Passwords.h"
#include "store/Store.h"

#include <QDate>
#include <QStringList>

#include <vector>

namespace belq::server {

struct DemoInfo {
    int companyIdx = 0;
    int accountIdx = 0;
    QString databaseName;
    bool created = false;
};

// Creates (once) the company "demo" with the given password (stored as a salted hash), one account
// set whose database is built by running the initial script in GO batches, and its super user. The
// account set is made under a temporary name and moved into place with its registration, so a failed
// creation leaves nothing. A registered demo whose file is missing, or a demo file that no account set
// names, is reported (false with the way out), never made again over it.
bool ensureDemo(const Store& store, const QString& script, const QString& password, DemoInfo* out, QString* error);

// The demo account set's business data, seeded once when the demo is created, in this order, each
// through the same routines the commands use. False with a text stops the seeding.
bool seedDemoLists(sqlite3* db, QString* error);     // demo/DemoLists.cpp
bool seedDemoGoods(sqlite3* db, QString* error);     // demo/DemoGoods.cpp
bool seedDemoPartners(sqlite3* db, QString* error);  // demo/DemoPartners.cpp
bool seedDemoPostings(sqlite3* db, QString* error);  // demo/DemoPostings.cpp
// A delta of inserted rows, as the save commands take it: field names and one value list per row.
DeltaPacket inserts(const QStringList& names, const std::vector<VariantList>& rows);  // demo/DemoPostings.cpp
// The demo account set's books are opened on the first day of the year it is created in.
QDate demoOpeningDay();                           // demo/DemoPostings.cpp
bool seedDemoAdmin(sqlite3* db, QString* error);  // demo/DemoAdmin.cpp

}  // namespace belq::server
