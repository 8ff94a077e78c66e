#pragma once
// Puts the company log-in, the account-set chooser and the user log-in into the start-up.

namespace belq {
void InstallLoginHooks();
}
