// Commands of module STOC.
#include "Command.h"

namespace belq::server {

void registerSTOC(CommandRegistry& r) {
    // Filled as the module's commands are built.
    (void)r;
}

}  // namespace belq::server
