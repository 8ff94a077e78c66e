/*
 * Demo partners seeding step: it writes nothing and always reports success.
 */
#include "store/Demo.h"

namespace belq::server {

bool seedDemoPartners(sqlite3*, QString*) { return true; }

}  // namespace belq::server
