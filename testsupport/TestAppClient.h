#pragma once
// For tests of the client platform (they link belq_platform): the program's global client aimed at a
// server on 127.0.0.1, and its session bound to the demo data on a live AppServer.

#include "AppClient.h"
#include "ClientDataSet.h"
#include "DataModule.h"
#include "FakeServer.h"
#include "LiveAppServer.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "ServerSession.h"

#include <memory>

namespace belq::test {

// Makes the global client (AppClient, AppClientIntf) aimed at 127.0.0.1; the port comes from BELQ_PORT.
inline TAppClient* newLocalAppClient() {
    AppClient = new TAppClient;
    AppClientIntf = AppClient;
    AppClient->ServerHost = QStringLiteral("127.0.0.1");
    return AppClient;
}

// A scripted server whose port is the client's default port (BELQ_PORT), for a whole test file.
inline std::unique_ptr<FakeServer> startFakeServer() {
    auto server = std::make_unique<FakeServer>();
    exportPort(server->port());
    return server;
}

// The start of a test function against a FakeServer: the message boxes scripted, the server's handler
// reset and a new global client aimed at it, in account set `account` (database `database`) as user
// `user`.
inline void newFakeServerClient(FakeServer& server, int account, const QString& database, int user) {
    msgbox::script::begin();
    server.setHandler({});
    newLocalAppClient();
    AppClient->AccountIdx = account;
    AppClient->DatabaseName = database;
    AppClient->UserIdx = user;
}

// The end of such a function: the data module, the global client and its query connection freed and
// the script ended.
inline void releaseFakeServerClient() {
    delete BelquarDataModule;
    BelquarDataModule = nullptr;
    delete AppClient;
    ReleaseQueryConnection();
    msgbox::script::end();
}

// Binds the connected client's session to the demo company 1, its account set 1 and the super user 1
// (the server runs with --test-hooks) and records the account set and the user in the client.
// Throws RemoteException when the server refuses.
inline void bindDemoSession(TAppClient& client) {
    bindSession(*client.Connection);
    client.AccountIdx = 1;
    client.UserIdx = 1;
}

// Test fixtures: a T-SQL batch run by the server itself on the session's account set (the hidden
// TestExecSQL method), for rows of tables the client never writes with its own SQL (users, bills,
// rights). Answers whether it ran; the server's text goes to the test log.
inline bool ExecFixtureSQL(const QString& sql) {
    try {
        VariantList a{Variant(sql)};
        AppClient->Connection->call(QStringLiteral("TestExecSQL"), a);
        return true;
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
        return false;
    }
}

// Grid `gridId`'s layout as the server holds it, in `items` with its first item's width changed to
// `width` (a change not sent yet), and its frozen columns and record limit. False when it cannot be read.
inline bool layoutWithFirstWidth(int gridId, int width, ClientDataSet& items, int& frozen, int& limit) {
    Variant layout;
    if (!FetchGridLayout(gridId, frozen, limit, layout)) return false;
    items.setData(layout);
    items.first();
    items.edit();
    items.fieldByName(QStringLiteral("Width")).setValue(Variant(int32_t(width)));
    items.post();
    return true;
}

// Starts the server, makes the global client, connects both of its connections and binds the session
// to the demo data as the super user "admin" of the account set "Quorvel_demo". Answers what failed,
// empty when all went well.
inline QString startDemoClient(LiveAppServer& server) {
    if (!server.start()) return server.errorString();
    newLocalAppClient();
    if (!AppClient->ConnectAppServer()) return QStringLiteral("no connection to the application server");
    if (!ConnectQueryServer()) return QStringLiteral("no connection to the query server");
    bindDemoSession(*AppClient);
    AppClient->UserName = QStringLiteral("admin");
    AppClient->DatabaseName = QStringLiteral("Quorvel_demo");
    return QString();
}

// Frees the global client and its query connection, then stops the server.
inline void stopDemoClient(LiveAppServer& server) {
    delete AppClient;
    AppClient = nullptr;
    AppClientIntf = nullptr;
    ReleaseQueryConnection();
    server.stop();
}

}  // namespace belq::test
