#pragma once
// The demo company: created on the first start with --demo, reused afterwards.

#include "Store.h"

namespace belq::server {

struct DemoInfo {
    int companyIdx = 0;
    int accountIdx = 0;
    QString databaseName;
    bool created = false;
};

// Creates (once) the company "demo" with the given password (stored as a salted hash), one account
// set whose database is built by running the initial script in GO batches, and its super user.
bool ensureDemo(const Store& store, const QString& script, const QString& password, DemoInfo* out, QString* error);

// Salted password hashes of the company accounts.
QString hashPassword(const QString& password);
bool verifyPassword(const QString& hash, const QString& password);

}  // namespace belq::server
