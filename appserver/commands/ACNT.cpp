// Commands of module ACNT.
#include "Command.h"

namespace belq::server {

void registerACNT(CommandRegistry& r) {
    // Filled as the module's commands are built.
    (void)r;
}

}  // namespace belq::server
