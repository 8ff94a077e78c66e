/*
 * Demo lists seeding step: it writes nothing and always reports success.
 */
#include "store/Demo.h"

namespace belq::server {

bool seedDemoLists(sqlite3*, QString*) { return true; }

}  // namespace belq::server
