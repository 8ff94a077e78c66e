// Commands of module BANK.
#include "Command.h"

namespace belq::server {

void registerBANK(CommandRegistry& r) {
    // Filled as the module's commands are built.
    (void)r;
}

}  // namespace belq::server
