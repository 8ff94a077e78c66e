// Commands of module STOR.
#include "Command.h"

namespace belq::server {

void registerSTOR(CommandRegistry& r) {
    // Filled as the module's commands are built.
    (void)r;
}

}  // namespace belq::server
