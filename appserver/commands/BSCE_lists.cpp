#include "commands/Command.h"

namespace belq::server {

void registerBSCELists(CommandRegistry&) {}

}  // namespace belq::server
