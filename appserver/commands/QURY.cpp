// Commands of module QURY.
#include "Command.h"

namespace belq::server {

void registerQURY(CommandRegistry& r) {
    // Filled as the module's commands are built.
    (void)r;
}

}  // namespace belq::server
