// Commands of module SALE.
#include "Command.h"

namespace belq::server {

void registerSALE(CommandRegistry& r) {
    // Filled as the module's commands are built.
    (void)r;
}

}  // namespace belq::server
