/*
 * Demo goods seeding step: it writes nothing and always reports success.
 */
#include "store/Demo.h"

namespace belq::server {

bool seedDemoGoods(sqlite3*, QString*) { return true; }

}  // namespace belq::server
