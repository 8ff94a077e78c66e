// Commands of module SELE.
#include "Command.h"

namespace belq::server {

void registerSELE(CommandRegistry& r) {
    // Filled as the module's commands are built.
    (void)r;
}

}  // namespace belq::server
