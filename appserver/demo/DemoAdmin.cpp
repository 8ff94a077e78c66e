/*
 * Provides the demo seeding's admin step, which adds nothing and reports success.
 */
#include "demo/Demo.h"

namespace belq::server {

bool seedDemoAdmin(sqlite3*, QString*) { return true; }

}  // namespace belq::server
