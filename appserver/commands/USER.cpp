// Commands of module USER.
#include "Command.h"

namespace belq::server {

void registerUSER(CommandRegistry& r) {
    // Filled as the module's commands are built.
    (void)r;
}

}  // namespace belq::server
