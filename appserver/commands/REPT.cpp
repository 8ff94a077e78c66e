// Commands of module REPT.
#include "Command.h"

namespace belq::server {

void registerREPT(CommandRegistry& r) {
    // Filled as the module's commands are built.
    (void)r;
}

}  // namespace belq::server
