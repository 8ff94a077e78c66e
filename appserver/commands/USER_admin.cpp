#include "commands/Command.h"

namespace belq::server {

void registerUSERAdmin(CommandRegistry&) {}

}  // namespace belq::server
