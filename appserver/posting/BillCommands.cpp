#include "commands/Command.h"

namespace belq::server {

void registerBillCommands(CommandRegistry&) {}

}  // namespace belq::server
