// Commands of module USER: the start-up check, the account list, the user log-in, the company password,
// the administrator password check and the account-set backup.
#include "core/Command.h"

#include "BackupMarks.h"
#include "Backups.h"
#include "core/Log.h"
#include "core/ServerContext.h"
#include "core/Throttle.h"
#include "store/Accounts.h"
#include "store/Packet.h"
#include "store/Passwords.h"

#include <QDateTime>
#include <QRegularExpression>

#include <stdexcept>

namespace belq::server {

namespace {

// The answer of the start-up check that lets a client run. The version mark it expects ("111" unless
// the server was started with another --client-mark) is a server option.
constexpr int kRunAnswer = 3;
// The rights object of the backup window.
constexpr int kBackupRight = 219;

// The throttle's key of a user of an account set.
QString userKey(const QString& database, int user) { return QStringLiteral("user:%1:%2").arg(database.toUpper()).arg(user); }

// The account set of the session's company that a call names; false with a text.
bool companyAccount(CommandContext& c, int accountIdx, AccountSet* out) {
    if (!c.who.hasCompany()) return c.fail(QStringLiteral("公司未登录"));
    if (!findAccountSet(c.pool.system(), accountIdx, out) || out->company != c.who.companyIdx) return c.fail(QStringLiteral("帐套不属于当前公司"));
    return true;
}

// QDataByInt(account set, edition, var data, command, var flag), by the data going in:
//   a text mark + "," + edition -> the start-up check: 3 lets a client of this version run, 0 sends it to
//                              the updater (another mark, or an edition that is no number of 1 to 4);
//   an integer             -> the account list of the session's company (the chooser sends the company
//                              IDX, the name check of a new account set sends 1: both get the list).
bool getAct(CommandContext& c) {
    const Variant& data = c.args[2];
    if (data.kind() == VariantKind::Text) {
        static const QRegularExpression form(QStringLiteral(R"(^\s*(\d+)\s*,\s*(\d{1,9})\s*$)"));
        const QRegularExpressionMatch m = form.match(data.toString());
        const int edition = m.hasMatch() ? m.captured(2).toInt() : 0;
        const bool current = m.hasMatch() && m.captured(1) == c.server.options.clientMark && edition >= 1 && edition <= 4;
        c.args[2] = Variant(int32_t(current ? kRunAnswer : 0));
        return true;
    }
    if (data.kind() == VariantKind::Int32 || data.kind() == VariantKind::Int64) {
        if (!c.who.hasCompany()) return c.fail(QStringLiteral("公司未登录"));
        answerArg(c.args, c.encoded, 2, accountSetList(c.pool.system(), c.who.companyIdx));
        return true;
    }
    return c.fail(QStringLiteral("无效的参数"));
}

// QDataByIntAndStr(account set, user IDX, password digest, var user, command, var flag): the user log-in.
// The client sends the digest of the typed password (empty for an empty password); the server compares
// it with the stored one. Success binds the session to the account set and the user (within the
// session's company) and answers the user's row without its digest; a refusal leaves the session as
// it was. The checks keep the log-in's order: unknown user, stopped user, wrong password.
bool checkLogin(CommandContext& c) {
    AccountSet a;
    if (!companyAccount(c, c.args[0].toInt(), &a)) return false;
    const int user = c.args[1].toInt();
    sqlite3* db = c.pool.get(a.database);
    QString stored;
    {
        Transaction tx(db, Transaction::Mode::Deferred);
        Stmt st(db, QStringLiteral("SELECT PWD, CNL FROM STM_USR WHERE IDX = ?1"));
        st.bind(1, int64_t(user));
        if (user <= 0 || !st.step()) return c.fail(QStringLiteral("请输入用户编码!"));
        if (st.int64(1) != 0) return c.fail(QStringLiteral("该用户已停用，无法登录!"));
        stored = st.text(0);
    }
    const QString digest = c.args[2].toString();
    const QString refusal = checkRefusal(throttledCheck(c.server, c.peerAddress, userKey(a.database, user), QStringLiteral("user log-in"),
                                                        [&] { return verifyUserDigest(stored, digest, c.peerAddress); }),
                                         QStringLiteral("用户密码错误，请再次输入!"));
    if (!refusal.isEmpty()) return c.fail(refusal);
    Transaction tx(db, Transaction::Mode::Deferred);
    Stmt row(db, QStringLiteral("SELECT IDX, USRCOD, USRNAM, GRPIDX, ORGIDX, SYS, CNL, LOOKPRICE, LOOKOTHERBILL FROM STM_USR WHERE IDX = ?1"));
    row.bind(1, int64_t(user));
    c.answer(3, row.get());
    QString error;
    if (!bindSession(c.server, c.pool, c.session, c.who.companyIdx, a.idx, user, &error)) return c.fail(error);
    return true;
}

// QDataByInt(account set, 0, var data (in: the digest of the typed administrator password; out: whether
// it matches), command, var flag). The administrator is user 1 of the account set, which must belong to
// the session's company. A match lets this session delete that account set once; the stored hash is
// never answered, and a failed look-up refuses. Wrong guesses are throttled like user log-ins.
bool getAdminPass(CommandContext& c) {
    c.session.setAdminConfirmed(0);
    AccountSet a;
    if (!companyAccount(c, c.args[0].toInt(), &a)) return false;
    if (c.args[2].kind() != VariantKind::Text) return c.fail(QStringLiteral("请发送输入的管理员密码以验证"));
    sqlite3* db = c.pool.get(a.database);
    QString stored;
    {
        Transaction tx(db, Transaction::Mode::Deferred);
        Stmt st(db, QStringLiteral("SELECT PWD FROM STM_USR WHERE IDX = 1"));
        if (!st.step()) return c.fail(QStringLiteral("找不到帐套的管理员"));
        stored = st.text(0);
    }
    const QString digest = c.args[2].toString();
    const CheckResult r = throttledCheck(c.server, c.peerAddress, userKey(a.database, 1), QStringLiteral("administrator password check"),
                                         [&] { return verifyUserDigest(stored, digest, c.peerAddress); });
    if (r == CheckResult::Locked) return c.fail(lockedText());
    const bool match = r == CheckResult::Match;
    if (match) c.session.setAdminConfirmed(a.idx);
    c.args[2] = Variant(match);
    return true;
}

// UDeltaData(account set, old password, var delta = company account, var flag, var parameter = new
// password): the company password change, verified against the old password. The check and the new
// hash run before the transaction (prepareCorpPass); the change is written only while the stored hash
// is still the one the old password was checked against.
struct PreparedCorpPass {
    int64_t idx = 0;
    QString checkedAgainst;
    QString hash;
};

bool prepareCorpPass(CommandContext& c) {
    const QString code = c.args[2].toString().trimmed();
    const QString oldPass = c.args[1].toString();
    const QString newPass = c.args[4].toString();
    PreparedCorpPass p;
    {
        sqlite3* sys = c.pool.system();
        Transaction tx(sys, Transaction::Mode::Deferred);
        Stmt st(sys, QStringLiteral("SELECT IDX, PWDHASH FROM DEIM_CORP WHERE CORPCODE = ?1"));
        st.bind(1, code);
        if (code.isEmpty() || !st.step()) return c.fail(QStringLiteral("帐号不存在！"));
        p.idx = st.int64(0);
        p.checkedAgainst = st.text(1);
    }
    const QString refusal = checkRefusal(throttledCheck(c.server, c.peerAddress, companyKey(code), QStringLiteral("company password check (change)"),
                                                        [&] { return verifySecret(p.checkedAgainst, oldPass, c.peerAddress); }),
                                         QStringLiteral("原密码错误！"));
    if (!refusal.isEmpty()) return c.fail(refusal);
    if (newPass.isEmpty()) return c.fail(QStringLiteral("请输入新密码！"));
    p.hash = hashPassword(newPass, c.peerAddress);
    if (p.hash.isEmpty()) return c.fail(QStringLiteral("密码加密失败"));
    c.prepared = std::move(p);
    return true;
}

bool updateCorpPass(CommandContext& c) {
    const auto* p = std::any_cast<PreparedCorpPass>(&c.prepared);
    if (!p) throw std::logic_error("a company password change without its prepare step");
    sqlite3* sys = c.pool.system();
    Stmt st(sys, QStringLiteral("SELECT PWDHASH FROM DEIM_CORP WHERE IDX = ?1"));
    st.bind(1, p->idx);
    if (!st.step()) return c.fail(QStringLiteral("帐号不存在！"));
    if (st.text(0) != p->checkedAgainst) return c.fail(QStringLiteral("密码已被修改，请重新输入原密码！"));
    st.reset();
    exec(sys, QStringLiteral("UPDATE DEIM_CORP SET PWDHASH = ?1 WHERE IDX = ?2"), p->hash, p->idx);
    return true;
}

// UDeltaData(account set, user name, var delta = backup name, var flag, var parameter, command): a copy
// of the account set's database (one of the session's company) under the name asked for, as every
// backup's name is stored (storedBackupName: the characters a backup name may not hold made '_',
// whatever the set's name holds; what was added to it refused when it names a path). It needs a user
// logged in to that set with the backup right (rights object 219, view bit), or the set's administrator
// password confirmed by this session; no quota counts it (commands/Backups.h). A backup is never
// replaced without a word (ExistingBackup): a name that exists is refused with backupExistsText, the
// backup window asking on that text, unless the parameter carries a mark with that very name, as asked
// or as stored (common/BackupMarks.h):
// - kReplace: the administrator answered the window's question; the older backup is replaced;
// - kNextFree: the safety backup before a deletion or a clearing, which nobody is asked about, in the
//   session that has confirmed the set's administrator password: the first free name of name, name_2, ...
// A confirmation alone changes nothing for a name typed in the backup window, and a parameter left
// from an earlier call (the name answered) never acts on another name. A name that another set's
// backup holds (two set names may store alike: "华东(一)" and "华东（一）") is refused, never replaced.
// The parameter answers the name the backup was written under.
bool updateBackUp(CommandContext& c) {
    AccountSet a;
    if (!companyAccount(c, c.args[0].toInt(), &a)) return false;
    // A user logged in to the set with the backup right, or the session that has just confirmed the
    // set's administrator password (the chooser backs a set up before it deletes it).
    const bool confirmed = c.session.adminConfirmed() == a.idx;
    const bool asUser = c.who.hasUser() && a.idx == c.who.accountIdx && userHasRight(c.pool.get(a.database), c.who.userIdx, kBackupRight, 1);
    if (!asUser && !confirmed) {
        // A log-in that a restore ended is told so, not refused a right it may well hold.
        if (!c.who.hasUser() && c.session.loginEndedByRestore()) return c.failNotLoggedIn();
        return c.fail(QStringLiteral("您没有备份该帐套的权限！"));
    }
    const QString typed = c.args[2].toString().trimmed();
    const QString name = storedBackupName(a.name, typed);
    const Variant& param = c.args[4];
    const auto marked = [&](const char* mark) {
        return param.kind() == VariantKind::Text && (param.toString() == QLatin1String(mark) + typed || param.toString() == QLatin1String(mark) + name);
    };
    const ExistingBackup existing = marked(backupmarks::kReplace)                 ? ExistingBackup::Replace
                                    : confirmed && marked(backupmarks::kNextFree) ? ExistingBackup::NextFree
                                                                                  : ExistingBackup::Refuse;
    // Names ending in "_deleted" (or "_deleted_2" and on, as a free name is taken) belong to the automatic
    // backups of deleted account sets.
    static const QRegularExpression deletedSets(QStringLiteral("_deleted(_[0-9]+)?$"), QRegularExpression::CaseInsensitiveOption);
    if (name.isEmpty() || deletedSets.match(name).hasMatch()) return c.fail(QStringLiteral("无效的备份名称：%1").arg(typed.left(100)));
    if (BackupInfo held; existing != ExistingBackup::NextFree && findBackup(c.pool.store(), c.who.companyCode, name, &held)) {
        if (backupDiffers(held, a, c.who.companyCode).any()) return c.fail(backupOfAnotherSetText(held));
        if (existing == ExistingBackup::Refuse) return c.fail(backupExistsText(name));
    }
    QString error, taken;
    if (!backupDatabase(c.pool.store(), c.who.companyCode, c.pool.get(a.database), name, &error, nullptr, existing, &taken)) {
        if (error == backupExistsText(name)) return c.fail(error);
        return c.fail(QStringLiteral("数据库备份失败：%1").arg(error));
    }
    if (existing == ExistingBackup::Replace || taken != name)
        logLine(QStringLiteral("backup %1 of account set %2 %3")
                    .arg(taken, a.database,
                         existing == ExistingBackup::Replace ? QStringLiteral("replaced the older one on request")
                                                             : QStringLiteral("taken (%1 exists)").arg(name)));
    c.args[4] = Variant(taken);
    return true;
}

constexpr Reach kLogIns = unscoped("log-ins and passwords");
constexpr CommandDef kUSERCommands[] = {
    {"QUSERGetAct", "QDataByInt", Access::Read, 0, 0, &getAct, Scope::System, kLogIns},
    {"QUSERCheckLogin", "QDataByIntAndStr", Access::Read, 0, 0, &checkLogin, Scope::Own, kLogIns},
    {"QUSERGetAdminPass", "QDataByInt", Access::Read, 0, 0, &getAdminPass, Scope::Own, kLogIns},
    {"UUSERUpdateCorpPass", "UDeltaData", Access::Write, 0, 0, &updateCorpPass, Scope::System, kLogIns, &prepareCorpPass},
    {"UUSERUpdateBackUp", "UDeltaData", Access::Read, 0, 0, &updateBackUp, Scope::Own,
     unscoped("a copy of the whole account set into the company's backup folder, under the backup right: it answers no row")},
};

}  // namespace

void registerUSER(CommandRegistry& r) { r.add(kUSERCommands); }

}  // namespace belq::server
