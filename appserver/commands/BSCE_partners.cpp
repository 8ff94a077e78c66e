#include "commands/Command.h"

namespace belq::server {

void registerBSCEPartners(CommandRegistry&) {}

}  // namespace belq::server
