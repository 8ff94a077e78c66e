#pragma once
// For tests of the client platform (they link belq_platform): the program's global client aimed at a
// server on 127.0.0.1, and its session bound to the demo data on a live AppServer.

#include "AppClient.h"
#include "ServerSession.h"

namespace belq::test {

// Makes the global client (AppClient, AppClientIntf) aimed at 127.0.0.1; the port comes from BELQ_PORT.
inline TAppClient* newLocalAppClient() {
    AppClient = new TAppClient;
    AppClientIntf = AppClient;
    AppClient->ServerHost = QStringLiteral("127.0.0.1");
    return AppClient;
}

// Binds the connected client's session to the demo company 1, its account set 1 and the super user 1
// (the server runs with --test-hooks) and records the account set and the user in the client.
// Throws RemoteException when the server refuses.
inline void bindDemoSession(TAppClient& client) {
    bindSession(*client.Connection);
    client.AccountIdx = 1;
    client.UserIdx = 1;
}

}  // namespace belq::test
