#include "commands/Command.h"

namespace belq::server {

void registerBSCEGoods(CommandRegistry&) {}

}  // namespace belq::server
