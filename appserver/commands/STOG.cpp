// Commands of module STOG.
#include "Command.h"

namespace belq::server {

void registerSTOG(CommandRegistry& r) {
    // Filled as the module's commands are built.
    (void)r;
}

}  // namespace belq::server
