/*
 * Reports seeding demo postings as succeeding without touching the database.
 */
#include "store/Demo.h"

namespace belq::server {

bool seedDemoPostings(sqlite3*, QString*) { return true; }

}  // namespace belq::server
