#include "LoginHooks.h"

#include "AccountChooser.h"
#include "AppClient.h"
#include "CloudLogin.h"
#include "LoginLogic.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Startup.h"
#include "UserLogin.h"

namespace belq {

namespace {

// Whether the company logged in offers the account set in use, under the same database.
bool accountSetOffered(const TAppClient& c) {
    Variant sets;
    if (!FetchAccountSets(c.CorpIdx, c.Edition, sets) || !sets.packet()) return false;
    const DataPacket& p = *sets.packet();
    const int idx = p.fieldIndex(QStringLiteral("IDX"));
    const int database = p.fieldIndex(QStringLiteral("DATABASENAME"));
    if (idx < 0 || database < 0) return false;
    for (const VariantList& row : p.rows)
        if (row[size_t(idx)].toInt() == c.AccountIdx && row[size_t(database)].toString().trimmed().compare(c.DatabaseName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

LogInAgainResult runLogInAgain() {
    TAppClient& c = *AppClient;
    if (!RunCompanyLogin(c.CorpCode)) return LogInAgainResult::Cancelled;
    try {
        if (!accountSetOffered(c)) return LogInAgainResult::AccountSetGone;
    } catch (const std::exception& e) {
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
        return LogInAgainResult::Cancelled;
    }
    // A cancel of the user log-in brings back the account set chosen before: the one in use.
    c.PrevAccountIdx = c.AccountIdx;
    PreviousAccountSet() = AccountSetFields::capture(c);
    return RunUserLogin(nullptr, c.UserIdx) ? LogInAgainResult::LoggedIn : LogInAgainResult::Cancelled;
}

}  // namespace

void InstallLoginHooks() {
    StartupHooks& h = startupHooks();
    h.companyLogin = [] { return RunCompanyLogin(); };
    h.chooseAccountSet = [] { return RunChooseAccountSet(); };
    h.showUserLogin = [] { return RunUserLogin(); };
    h.logInAgain = [] { return runLogInAgain(); };
}

}  // namespace belq
