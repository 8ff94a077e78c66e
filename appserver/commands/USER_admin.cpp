// Commands of the administration windows: users and groups, operator rights, basic-information grants,
// per-user price columns, group menu-form grants, password change, system parameters and switches,
// restore, data clearing and the logged SQL executor.
//
// Rules the server keeps whatever the client sends:
// - no reply carries a password or a digest: user records answer PWD as the empty text; a digest the
//   client sends (MD5Text, 16 upper-case hexadecimal characters, or empty for no password) is stored
//   as a salted hash (store/Passwords.h);
// - decisions read the stored rows, never a delta's original values;
// - adding needs the Add bit, changing or deleting the Modify bit of the window's rights object;
//   nobody but user 1 changes his own rights, grants or price columns, and of his own user record a
//   user changes only his password (an administrator, user 1 or a SYS user, may also lower his own
//   flags); user 1 is changed only by user 1, keeps every right, is never stopped and no user is
//   deleted (users are stopped instead);
// - the SYS flag and another administrator's record change only by an administrator; another user's
//   password is reset by an administrator, or by a user with the modify right of the user management
//   when that user holds nothing he does not (resetRefusal);
// - what is slow and no write, a password's hash and the check of an old one, runs in the command's
//   prepare step, before its transaction (core/Command.h), and never holds the set's writer;
// - nobody hands on more than he holds: a user who is no administrator gives or takes another user's
//   rights bits, user flags and price columns only where he holds them himself, never an
//   administrator's, and grants or removes only items granted to himself. The writer connection's
//   triggers hold that for every statement (store/WriteScope.h); "set all" and "clear all" set and clear
//   what he may;
// - menu-form grants need a chosen group; restore and clearing need the administrator's password
//   confirmed on the server by this session (QUSERGetAdminPass), clearing also a backup that succeeded;
// - the SQL executor runs only for administrators with its right, only on the session's own
//   account-set database, reads and changes only rows of the books' tables (never the schema, the TEMP
//   schema, the rules, PRAGMAs or attached files), and writes one STM_SQLLOG row per statement batch
//   (user, time, text, outcome).
// Keys of inserted rows come from the server's counters (takeKeys), inside the command's transaction.
#include "BSCE_lists_util.h"
#include "Rounding.h"
#include "core/Command.h"

#include "core/Log.h"
#include "core/ServerContext.h"
#include "core/Throttle.h"
#include "posting/Ledger.h"
#include "posting/Recost.h"
#include "store/Accounts.h"
#include "store/FreeSqlPolicy.h"
#include "store/Packet.h"
#include "store/Passwords.h"
#include "store/Resolver.h"
#include "store/SqlText.h"
#include "store/Upgrade.h"
#include "store/WriteQueue.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <any>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace belq::server {

namespace {

using lists::changes;
using lists::deltaToApply;
using lists::rowsAllowed;
using lists::valueAfter;
using lists::valueBefore;

constexpr int roUserPowerManage = 212, roUserGrpForm = 213, roOpraPurview = 214, roJbxxsq = 215, roUserBillPrice = 217, roReBackUp = 220, roSqlExec = 246;
constexpr int kLook = 1, kAdd = 2, kModify = 4;

bool isAdmin(const Identity& who) { return who.userIdx == 1 || who.sysUser; }

bool has(CommandContext& c, int object, int bit) { return userHasRight(c.accountDb(), c.who.userIdx, object, bit); }

bool userExists(sqlite3* db, int64_t idx) {
    Stmt st(db, QStringLiteral("SELECT 1 FROM STM_USR WHERE IDX = ?1"));
    st.bind(1, idx);
    return st.step();
}

// Answers argument `arg` with the rows of `sql` (its integer parameters bound in order), streamed;
// `shape` as in stepToWire.
void answerRows(CommandContext& c, size_t arg, sqlite3* db, const QString& sql, std::initializer_list<int64_t> binds = {}, const AnswerShape* shape = nullptr) {
    Stmt st(db, sql);
    int i = 1;
    for (int64_t b : binds) st.bind(i++, b);
    c.answer(arg, st.get(), shape);
}

// A computed column's type: SEL ticks arrive false, PWD empty.
AnswerShape fixedColumn(const char* name, FieldType type, int size) {
    AnswerShape s;
    s.retype(name, type, size);
    return s;
}

// A digest as the client makes it: 16 upper-case hexadecimal characters, or empty for no password.
bool validDigest(const QString& d) {
    static const QRegularExpression form(QStringLiteral("^[0-9A-F]{16}$"));
    return d.isEmpty() || form.match(d).hasMatch();
}

// Creates the missing rights rows (mask 0) of a user for every object of the catalogue.
void fillRightsRows(sqlite3* db, int64_t user, const QString& by) {
    QList<int64_t> missing;
    {
        Stmt st(db, QStringLiteral("SELECT OBJECTIDX FROM STM_RIGHTOBJECT WHERE OBJECTIDX NOT IN "
                                   "(SELECT OBJECTIDX FROM STM_OPRATORPURVIEW WHERE OPRATORIDX = ?1) ORDER BY OBJECTIDX"));
        st.bind(1, user);
        while (st.step()) missing << st.int64(0);
    }
    if (missing.isEmpty()) return;
    int64_t key = takeKeys(db, QStringLiteral("STM_OPRATORPURVIEW"), missing.size());
    Stmt ins(db, QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (IDX, OBJECTIDX, OPRATORIDX, PURVIEWIDX, BUILDPSN, BUILDATE) VALUES (?1, ?2, ?3, 0, ?4, ?5)"));
    for (int64_t object : missing) {
        ins.reset();
        ins.bind(1, key++).bind(2, object).bind(3, user).bind(4, by).bind(5, nowText());
        ins.step();
    }
}

// ---------------------------------------------------------------- users and groups

const QString kUserColumns = QStringLiteral(
    "IDX, USRCOD, USRNAM, GRPIDX, ORGIDX, '' AS PWD, SYS, CNL, NAMPIC, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, LOOKCangku, LOOKZhanghu");

void answerUsers(CommandContext& c, const QString& where, std::initializer_list<int64_t> binds) {
    const AnswerShape pwd = fixedColumn("PWD", FieldType::String, 50);
    answerRows(c, 2, c.accountDb(), QStringLiteral("SELECT %1 FROM STM_USR %2").arg(kUserColumns, where), binds, &pwd);
}

// QDataByInt(account set, group IDX or -1 for every group, var packet, command, var flag).
bool getUserByGroupId(CommandContext& c) {
    const int64_t group = c.args[1].toInt64();
    if (group == -1)
        answerUsers(c, QStringLiteral("ORDER BY USRCOD"), {});
    else
        answerUsers(c, QStringLiteral("WHERE GRPIDX = ?1 ORDER BY USRCOD"), {group});
    return true;
}

// QDataByInt(account set, user IDX (-1: the empty record set), var packet, command, var flag): the
// session's own record always; another's with the view right of the user management.
bool getUserByUserId(CommandContext& c) {
    const int64_t user = c.args[1].toInt64();
    if (user != c.who.userIdx && user != -1 && !has(c, roUserPowerManage, kLook)) return c.fail(QStringLiteral("您没有查看该单据的权限！"));
    answerUsers(c, QStringLiteral("WHERE IDX = ?1"), {user});
    return true;
}

bool getUserGroup(CommandContext& c) {
    answerRows(c, 2, c.accountDb(), QStringLiteral("SELECT IDX, GRPNAM FROM STM_USRGROUP ORDER BY IDX"));
    return true;
}

bool getGroupByGroupId(CommandContext& c) {
    answerRows(c, 2, c.accountDb(), QStringLiteral("SELECT IDX, GRPNAM FROM STM_USRGROUP WHERE IDX = ?1"), {c.args[1].toInt64()});
    return true;
}

// Whether a stored value and a value from the client are the same: flags and numbers by value, texts
// with null as the empty text, anything else as it is.
bool sameValue(const Variant& stored, const Variant& sent) {
    auto numeric = [](const Variant& v) {
        return v.kind() == VariantKind::Bool || v.kind() == VariantKind::Int32 || v.kind() == VariantKind::Int64 || v.kind() == VariantKind::Double;
    };
    if (numeric(stored) || numeric(sent)) {
        if (stored.isNull() || sent.isNull()) return stored.isNull() && sent.isNull();
        return stored.toDouble() == sent.toDouble();
    }
    if (stored.kind() == VariantKind::Text || sent.kind() == VariantKind::Text) return stored.toString() == sent.toString();
    return stored == sent;
}

// Makes a modify row of the user records speak of the stored row: its original values become the
// stored ones, and a field counts as changed only when the client sends it as changed and its value
// differs from the stored one (PWD: from the text the client was given). Whatever the delta claims the
// row held before, the checks and the write see the database.
void rebaseOnStoredUser(sqlite3* db, const DeltaPacket& d, DeltaRow& r, int64_t idx) {
    const QHash<QString, QString>& cols = describedTable("STM_USR").names;
    const int n = int(d.fields.size());
    VariantList held(static_cast<size_t>(n));
    {
        QStringList names;
        for (int i = 0; i < n; ++i) {
            const QString up = d.fields[i].name.toUpper();
            names << (cols.contains(up) && up != QLatin1String("PWD") ? QStringLiteral("\"%1\"").arg(cols.value(up)) : QStringLiteral("NULL"));
        }
        if (n > 0) {
            Stmt st(db, QStringLiteral("SELECT %1 FROM STM_USR WHERE IDX = ?1").arg(names.join(QLatin1Char(','))));
            st.bind(1, idx);
            if (st.step())
                for (int i = 0; i < n; ++i) {
                    sqlite3_stmt* raw = st.get();
                    switch (sqlite3_column_type(raw, i)) {
                        case SQLITE_INTEGER:
                            held[size_t(i)] = Variant(int64_t(sqlite3_column_int64(raw, i)));
                            break;
                        case SQLITE_FLOAT:
                            held[size_t(i)] = Variant(sqlite3_column_double(raw, i));
                            break;
                        case SQLITE_TEXT:
                            held[size_t(i)] = Variant(st.text(i));
                            break;
                        case SQLITE_BLOB:
                            held[size_t(i)] = Variant(QByteArray(static_cast<const char*>(sqlite3_column_blob(raw, i)), sqlite3_column_bytes(raw, i)));
                            break;
                        default:
                            break;
                    }
                }
        }
    }
    std::vector<bool> changed(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        const size_t k = size_t(i);
        const bool sent = k < r.changed.size() ? r.changed[k] : (k < r.current.size() && (k >= r.original.size() || !(r.original[k] == r.current[k])));
        if (!sent || k >= r.current.size()) continue;
        const QString up = d.fields[i].name.toUpper();
        // The stored hash never equals a digest: a password counts as changed when the client sends
        // another text than the one it was given. A claimed change only brings more checks, and a
        // row that claims none is not written.
        if (up == QLatin1String("PWD"))
            changed[k] = k >= r.original.size() || !sameValue(r.original[k], r.current[k]);
        else if (cols.contains(up) && up != QLatin1String("IDX"))
            changed[k] = !sameValue(held[k], r.current[k]);
    }
    // The key stays as the client named it (it found the row); every other original is the stored one.
    const int fi = d.fieldIndex(QStringLiteral("IDX"));
    for (int i = 0; i < n; ++i)
        if (i != fi) {
            if (r.original.size() < size_t(n)) r.original.resize(size_t(n));
            r.original[size_t(i)] = held[size_t(i)];
        }
    if (r.current.size() < size_t(n)) r.current.resize(size_t(n));
    r.changed = std::move(changed);
}

bool storedSysUser(sqlite3* db, int64_t idx) {
    Stmt st(db, QStringLiteral("SELECT SYS FROM STM_USR WHERE IDX = ?1"));
    st.bind(1, idx);
    return st.step() && st.int64(0) != 0;
}

// What `user` holds that `by` does not, as the hand-on rule counts it (store/WriteScope.h): the bits
// of each rights object, the user flags and price columns (the schema description's rights), and the
// granted items of each kind `by` is narrowed in (`byAll`: his "all" flags, partner, warehouse, goods,
// account). Each as the windows name it.
QStringList heldBeyond(sqlite3* db, int64_t by, const bool byAll[kScopeDims], int64_t user) {
    QStringList out;
    {
        Stmt st(db, QStringLiteral("SELECT ifnull(o.OBJECTNAME, u.OBJECTIDX) FROM main.STM_OPRATORPURVIEW u LEFT JOIN main.STM_OPRATORPURVIEW b "
                                   "ON b.OPRATORIDX = ?1 AND b.OBJECTIDX = u.OBJECTIDX LEFT JOIN main.STM_RIGHTOBJECT o ON o.OBJECTIDX = u.OBJECTIDX "
                                   "WHERE u.OPRATORIDX = ?2 AND (ifnull(u.PURVIEWIDX, 0) & ~ifnull(b.PURVIEWIDX, 0)) <> 0 ORDER BY u.OBJECTIDX"));
        st.bind(1, by).bind(2, user);
        while (st.step()) out << QStringLiteral("“%1”的权限").arg(st.text(0));
    }
    for (const HeldRight& h : heldRights()) {
        Stmt st(db, QStringLiteral("SELECT 1 FROM main.\"%1\" u WHERE u.\"%2\" = ?2 AND ifnull(u.\"%3\", 0) <> 0 AND NOT EXISTS "
                                   "(SELECT 1 FROM main.\"%1\" b WHERE b.\"%2\" = ?1 AND ifnull(b.\"%3\", 0) <> 0)")
                        .arg(h.table, h.userColumn, h.column));
        st.bind(1, by).bind(2, user);
        if (st.step()) out << h.caption;
    }
    static const char* const kGrantNames[kScopeDims] = {"往来单位", "仓库", "货品", "帐户"};
    for (const ScopeTable& g : scopeTables()) {
        if (g.grantOf < 0 || byAll[g.grantOf]) continue;
        Stmt st(db, QStringLiteral("SELECT count(*) FROM main.\"%1\" u WHERE u.\"%2\" = ?1 AND NOT (%3)")
                        .arg(g.name, g.grantUser, scopeGrantCondition(by, ScopeDim(g.grantOf), QStringLiteral("u.\"%1\"").arg(g.grantKey))));
        st.bind(1, user);
        if (st.step() && st.int64(0) > 0) out << QStringLiteral("%1授权（%2项）").arg(QString::fromUtf8(kGrantNames[g.grantOf])).arg(st.int64(0));
    }
    out.removeDuplicates();
    return out;
}

// Whether the caller may set another user's password (empty) or why not. An administrator with the
// modify right of the user management sets anybody's but user 1's; a user who is no administrator,
// with that right, sets the password of a user who is no administrator and holds nothing he does not
// hold himself (heldBeyond): the user he might have made with that password.
QString resetRefusal(CommandContext& c, sqlite3* db, int64_t user) {
    if (user == 1) return QStringLiteral("只有超级用户本人才能修改超级用户的密码！");
    if (!userHasRight(db, c.who.userIdx, roUserPowerManage, kModify)) return QStringLiteral("只能修改自己的密码！");
    if (isAdmin(c.who)) return {};
    if (storedSysUser(db, user)) return QStringLiteral("只有管理员才能修改管理员的密码！");
    const QStringList beyond = heldBeyond(db, c.who.userIdx, c.who.lookAll, user);
    if (beyond.isEmpty()) return {};
    return QStringLiteral("不能修改该用户的密码：该用户拥有您没有的权限（%1）！").arg(beyond.join(QStringLiteral("、")));
}

// The stored forms of the digests a user delta carries, by digest (prepareUser).
using UserHashes = QHash<QString, QString>;

// Before UUSERUpdateUser's transaction: the hash of every password the delta sets (each non-empty digest
// of an inserted or changed row; the client sends the empty text for a password it leaves alone). The
// handler takes them; it decides, inside the transaction, whether each may be set.
bool prepareUser(CommandContext& c) {
    const DeltaPacket* d = c.args[2].delta();
    if (!d) return true;  // the handler refuses it
    const int pwd = d->fieldIndex(QStringLiteral("PWD"));
    if (pwd < 0) return true;
    UserHashes hashes;
    for (const DeltaRow& r : d->rows) {
        if (r.kind == ChangeKind::Delete || size_t(pwd) >= r.current.size()) continue;
        const QString digest = r.current[size_t(pwd)].toString().trimmed();
        if (digest.isEmpty() || hashes.contains(digest)) continue;
        if (!validDigest(digest)) return c.fail(QStringLiteral("密码格式无效"));
        hashes.insert(digest, hashUserDigest(digest, c.peerAddress));
    }
    c.prepared = std::move(hashes);
    return true;
}

// UDeltaData(account set, user name, var delta, var flag, var parameter, command): the user records.
// What a row changes is judged against the stored row, never against the delta's original values:
// - nobody raises his own SYS, LOOKPRICE, LOOKOTHERBILL or "all" flags: a user who is not an
//   administrator changes nothing of his own record but his password, an administrator may lower his
//   own flags but not raise them;
// - the SYS flag is set or cleared only by an administrator; another administrator's record is changed
//   only by an administrator;
// - another user's password is set only as resetRefusal allows, except on a new user.
bool updateUser(CommandContext& c) {
    bool result = true;
    const DeltaPacket* in = deltaToApply(c, roUserPowerManage, &result);
    if (!in) return result;
    sqlite3* db = c.accountDb();
    DeltaPacket d = *in;
    const int pwd = d.fieldIndex(QStringLiteral("PWD"));
    // What the client loaded, before the rows are rebased on the stored ones: the save is held to it
    // once the rights are judged. The password the client holds is never the stored one, so a new
    // one is not compared.
    DeltaPacket loaded = d;
    if (pwd >= 0)
        for (DeltaRow& r : loaded.rows)
            if (size_t(pwd) < r.changed.size()) r.changed[size_t(pwd)] = false;
    static const QStringList ownEditable{QStringLiteral("PWD"), QStringLiteral("IDX")};
    // The flags of a user record, as the schema description declares them (upper case).
    static const QStringList kRaisable = [] {
        QStringList out;
        for (const HeldRight& h : heldRights())
            if (h.table.compare(QLatin1String("STM_USR"), Qt::CaseInsensitive) == 0) out << h.column.toUpper();
        return out;
    }();
    for (DeltaRow& r : d.rows) {
        if (r.kind == ChangeKind::Delete) return c.fail(QStringLiteral("用户不能删除，请将其停用！"));
        const int64_t idx = r.kind == ChangeKind::Insert ? 0 : valueBefore(d, r, QStringLiteral("IDX")).toInt64();
        if (r.kind == ChangeKind::Modify) {
            if (!userExists(db, idx)) return c.fail(QStringLiteral("用户不存在：%1").arg(idx));
            rebaseOnStoredUser(db, d, r, idx);
        }
        // Fields this row really changes.
        QStringList changed;
        for (int i = 0; i < d.fields.size(); ++i) {
            const QString& f = d.fields[i].name;
            if (r.kind == ChangeKind::Insert ? (size_t(i) < r.current.size() && !r.current[size_t(i)].isNull())
                                             : size_t(i) < r.changed.size() && r.changed[size_t(i)])
                changed << f.toUpper();
        }
        if (r.kind == ChangeKind::Modify && changed.isEmpty()) continue;
        if (idx == 1 && c.who.userIdx != 1) return c.fail(QStringLiteral("只有超级用户本人才能修改超级用户！"));
        const bool own = idx == c.who.userIdx && idx != 0;
        if (idx == 1 || (own && !isAdmin(c.who))) {
            for (const QString& f : changed)
                if (!ownEditable.contains(f))
                    return c.fail(idx == 1 ? QStringLiteral("超级用户只能修改密码！") : QStringLiteral("不能修改自己的用户资料（密码除外）！"));
        } else if (own) {
            // An administrator may give up his own flags, never raise them.
            for (const QString& f : changed)
                if (kRaisable.contains(f) && valueAfter(d, r, f).toBool()) return c.fail(QStringLiteral("不能提高自己的权限！"));
        }
        // The SYS flag is set and cleared only by an administrator (a new user may start without it).
        if (changed.contains(QStringLiteral("SYS")) && !isAdmin(c.who) && (r.kind == ChangeKind::Modify || valueAfter(d, r, QStringLiteral("SYS")).toBool()))
            return c.fail(QStringLiteral("只有管理员才能设置管理员！"));
        if (r.kind == ChangeKind::Modify && !own && !isAdmin(c.who) && storedSysUser(db, idx))
            return c.fail(QStringLiteral("只有管理员才能修改管理员的用户资料！"));
        if (r.kind == ChangeKind::Modify && !own && changed.contains(QStringLiteral("PWD"))) {
            const QString refusal = resetRefusal(c, db, idx);
            if (!refusal.isEmpty()) return c.fail(refusal);
        }
        // A blank code or name is refused by the writer's triggers (store/WriteScope.cpp, kRequiredColumns).
        if (pwd >= 0 && changed.contains(QStringLiteral("PWD"))) {
            const QString digest = r.current[size_t(pwd)].toString().trimmed();
            if (!validDigest(digest)) return c.fail(QStringLiteral("密码格式无效"));
            // Hashed before the transaction (prepareUser), every digest the delta carries.
            const auto* hashes = std::any_cast<UserHashes>(&c.prepared);
            if (!digest.isEmpty() && (!hashes || !hashes->contains(digest))) throw std::logic_error("a user's password not hashed in the prepare step");
            const QString stored = digest.isEmpty() ? QString() : hashes->value(digest);
            if (!digest.isEmpty() && stored.isEmpty()) return c.fail(QStringLiteral("密码加密失败"));
            r.current[size_t(pwd)] = Variant(stored);
        }
    }
    // The field list may be shared: a delta without PWD has no digest to hash. A null PWD of an insert
    // leaves the column's default (no password).
    refuseStaleRows(db, QStringLiteral("STM_USR"), loaded);
    const std::vector<int64_t> keys = applyDelta(db, QStringLiteral("STM_USR"), d, c.who.userName, StaleRows::Checked);
    {
        Stmt st(db, QStringLiteral("UPDATE STM_USR SET CNL = 0, SYS = 1 WHERE IDX = 1"));
        st.step();
    }
    size_t k = 0;
    for (const DeltaRow& r : d.rows)
        if (r.kind == ChangeKind::Insert && k < keys.size()) fillRightsRows(db, keys[k++], c.who.userName);
    return true;
}

// UDeltaData(account set, user name, var delta, var flag, var parameter, command): the groups. A group
// that users still name is not deleted; a deleted group's menu-form grants go with it.
bool updateUsrGroup(CommandContext& c) {
    bool result = true;
    const DeltaPacket* d = deltaToApply(c, roUserPowerManage, &result);
    if (!d) return result;
    sqlite3* db = c.accountDb();
    // A blank name is refused by the writer's triggers (store/WriteScope.cpp, kRequiredColumns).
    for (const DeltaRow& r : d->rows)
        if (r.kind == ChangeKind::Delete)
            exec(db, QStringLiteral("DELETE FROM STM_USRGRPFORM WHERE USERGROUPIDX = ?1"), valueBefore(*d, r, QStringLiteral("IDX")).toInt64());
    applyDelta(db, QStringLiteral("STM_USRGROUP"), *d, c.who.userName);
    return true;
}

// ---------------------------------------------------------------- operator rights

bool getOprpurType(CommandContext& c) {
    answerRows(c, 2, c.accountDb(), QStringLiteral("SELECT idx, OBJECTTYPECODE, OBJECTTYPENAME FROM STM_RIGHTTYPE ORDER BY idx"));
    return true;
}

// QDataByInt(account set, operator IDX, var packet, command, var flag): one row per rights object of
// the catalogue (rows missing for the operator are made first, with no rights).
bool getOpraPruview(CommandContext& c) {
    const int64_t user = c.args[1].toInt64();
    if (user != c.who.userIdx && !has(c, roOpraPurview, kLook)) return c.fail(QStringLiteral("您没有查看该单据的权限！"));
    sqlite3* db = c.accountDb();
    if (!userExists(db, user)) return c.fail(QStringLiteral("用户不存在：%1").arg(user));
    fillRightsRows(db, user, c.who.userName);
    answerRows(c, 2, db,
               QStringLiteral("SELECT p.IDX, o.TYPEIDX, o.ObjectCode, o.OBJECTNAME, o.LimitType, p.PURVIEWIDX FROM STM_OPRATORPURVIEW p "
                              "JOIN STM_RIGHTOBJECT o ON o.OBJECTIDX = p.OBJECTIDX WHERE p.OPRATORIDX = ?1 ORDER BY o.ObjectCode"),
               {user});
    return true;
}

// The operator whose rights a session may change: not user 1, not the session's own unless it is user 1.
bool operatorChangeable(CommandContext& c, int64_t op) {
    if (op == 1) return c.fail(QStringLiteral("超级用户不可以更改权限!"));
    if (op == c.who.userIdx && c.who.userIdx != 1) return c.fail(QStringLiteral("不能修改自己的权限！"));
    if (!userExists(c.accountDb(), op)) return c.fail(QStringLiteral("用户不存在：%1").arg(op));
    return true;
}

// UTwoDeltaData(0, 0, '', var rows (IDX, LimitVal[, LimitOld]), var account set, var flag, var error,
// command): the new masks of rights rows, each narrowed to the bits that apply to its object. A row
// that carries the mask its sender loaded (LimitOld) changes only the bits he changed: another
// administrator's grant since then stands.
bool updateOpraPruview(CommandContext& c) {
    const DataPacket* p = c.args[3].packet();
    if (!p) return c.fail(QStringLiteral("参数不是数据包"));
    const int fi = p->fieldIndex(QStringLiteral("IDX")), fv = p->fieldIndex(QStringLiteral("LimitVal"));
    const int fo = p->fieldIndex(QStringLiteral("LimitOld"));
    if (fi < 0 || fv < 0) return c.fail(QStringLiteral("数据包缺少 IDX 或 LimitVal"));
    sqlite3* db = c.accountDb();
    for (const VariantList& row : p->rows) {
        const int64_t idx = row[size_t(fi)].toInt64();
        int64_t op = 0, limit = 0, stored = 0;
        {
            Stmt st(db, QStringLiteral("SELECT p.OPRATORIDX, ifnull(o.LimitType, 0), ifnull(p.PURVIEWIDX, 0) FROM STM_OPRATORPURVIEW p LEFT JOIN "
                                       "STM_RIGHTOBJECT o ON o.OBJECTIDX = p.OBJECTIDX WHERE p.IDX = ?1"));
            st.bind(1, idx);
            if (!st.step()) return c.fail(QStringLiteral("权限记录不存在：%1").arg(idx));
            op = st.int64(0);
            limit = st.int64(1);
            stored = st.int64(2);
        }
        if (!operatorChangeable(c, op)) return false;
        const int64_t sent = row[size_t(fv)].toInt64();
        const int64_t changed = fo >= 0 && !row[size_t(fo)].isNull() ? (sent ^ row[size_t(fo)].toInt64()) : ~int64_t(0);
        // Bits that do not apply to the object are dropped by an administrator's save; another user's save
        // leaves them to him (they may be bits he does not hold, which are not his to take away).
        const int64_t kept = isAdmin(c.who) ? 0 : stored & ~limit;
        exec(db,
             QStringLiteral(
                 "UPDATE STM_OPRATORPURVIEW SET PURVIEWIDX = ?1, UPDATEPSN = ?2, UPDATEDAY = ?3, UPDATEDEGREE = ifnull(UPDATEDEGREE, 0) + 1 WHERE IDX = ?4"),
             (((stored & ~changed) | (sent & changed)) & limit & 1023) | kept, c.who.userName, nowText(), idx);
    }
    return true;
}

// UTwoDeltaData(kind (1 set all, 2 clear all, 3 copy), operator IDX, '', var source operator (copy),
// var account set, var flag, var error, command): every right that applies, none, or the source's mask
// for each object both operators have a row for. For a caller who is no administrator "all" is every bit
// he holds of the object (as a database's GRANT ALL grants what its giver holds with the grant option):
// the operator's other bits stay; a copy that would give or take a bit he does not hold is refused.
bool updateAllPruview(CommandContext& c) {
    const int kind = c.args[0].toInt();
    const int64_t op = c.args[1].toInt64();
    if (kind < 1 || kind > 3) return c.fail(QStringLiteral("无效的操作"));
    if (!operatorChangeable(c, op)) return false;
    sqlite3* db = c.accountDb();
    fillRightsRows(db, op, c.who.userName);
    if (kind == 3) {
        const int64_t source = c.args[3].toInt64();
        if (source == op || !userExists(db, source)) return c.fail(QStringLiteral("请选择一个已经配置好的用户!"));
        exec(db,
             QStringLiteral("UPDATE STM_OPRATORPURVIEW SET PURVIEWIDX = (SELECT s.PURVIEWIDX FROM STM_OPRATORPURVIEW s WHERE s.OPRATORIDX = ?1 "
                            "AND s.OBJECTIDX = STM_OPRATORPURVIEW.OBJECTIDX) WHERE OPRATORIDX = ?2 AND OBJECTIDX IN "
                            "(SELECT OBJECTIDX FROM STM_OPRATORPURVIEW WHERE OPRATORIDX = ?1)"),
             source, op);
        return true;
    }
    // The bits the caller may set or clear of each object: all, or those of his own mask.
    const QString held = isAdmin(c.who) ? QStringLiteral("1023")
                                        : QStringLiteral(
                                              "ifnull((SELECT h.PURVIEWIDX FROM STM_OPRATORPURVIEW h WHERE h.OPRATORIDX = ?2 "
                                              "AND h.OBJECTIDX = STM_OPRATORPURVIEW.OBJECTIDX), 0)");
    exec(db,
         kind == 1 ? QStringLiteral("UPDATE STM_OPRATORPURVIEW SET PURVIEWIDX = (PURVIEWIDX & ~(%1)) | (ifnull((SELECT o.LimitType FROM STM_RIGHTOBJECT o "
                                    "WHERE o.OBJECTIDX = STM_OPRATORPURVIEW.OBJECTIDX), 0) & 1023 & (%1)) WHERE OPRATORIDX = ?1")
                         .arg(held)
                   : QStringLiteral("UPDATE STM_OPRATORPURVIEW SET PURVIEWIDX = PURVIEWIDX & ~(%1) WHERE OPRATORIDX = ?1").arg(held),
         op, int64_t(c.who.userIdx));
    return true;
}

// ---------------------------------------------------------------- basic-information grants

struct GrantPage {
    const char* table;  // where new grants go
    const char* userColumn;
    const char* keyColumn;
    const char* items;      // the granted items' table
    const char* alsoTable;  // a second grant table of the same kind that the lists also read ("" none)
    const char* alsoUser;
    const char* alsoKey;
};
constexpr GrantPage kPages[] = {
    {"BEIM_USERTRADEUNIT", "USERIDX", "TRADEUNITIDX", "BEIM_TRADEUNIT", "", "", ""},
    {"STM_USRSTM", "UserIDX", "STMIDX", "DEIM_STM", "BEIM_USERSTM", "USERIDX", "STORAGEIDX"},
    {"STM_USRGOODS", "USERIDX", "GOODSIDX", "BEIM_GOODS", "", "", ""},
    {"STM_USRACCOUNT", "USRIDX", "ACCOUNTIDX", "BEIM_PAYMENTACCOUNT", "", "", ""},
};

template <int Page>
bool openChoice(CommandContext& c) {
    static constexpr const char* kSql[] = {
        "SELECT T.IDX, 0 AS SEL, T.UnitName AS UNITNAME, T.UnitCode AS UNITCODE, T.LINKMAN, T.TELEPHONE, S.SortCode AS SORTCODE "
        "FROM BEIM_TRADEUNIT T LEFT JOIN BEIM_TRADEUNITSORT S ON S.IDX = T.SORTIDX ORDER BY T.UnitCode",
        "SELECT IDX, 0 AS SEL, STMCOD, STMNAM FROM DEIM_STM ORDER BY STMCOD, IDX",
        "SELECT IDX, 0 AS SEL, GOODNAME, GOODCODE, GOODSPEC, SortCode AS SORTCODE FROM BEIM_GOODS ORDER BY GOODCODE",
        "SELECT IDX, 0 AS SEL, ACCOUNTCODE, GATHERINGPAYMENTACCOUNT FROM BEIM_PAYMENTACCOUNT ORDER BY ACCOUNTCODE, IDX",
    };
    const AnswerShape sel = fixedColumn("SEL", FieldType::Boolean, 0);
    answerRows(c, 2, c.accountDb(), QString::fromUtf8(kSql[Page]), {}, &sel);
    return true;
}

template <int Page>
bool openGrants(CommandContext& c) {
    const int64_t user = c.args[1].toInt64();
    if (user != c.who.userIdx && !has(c, roJbxxsq, kLook)) return c.fail(QStringLiteral("您没有查看该单据的权限！"));
    const GrantPage& g = kPages[Page];
    answerRows(c, 2, c.accountDb(),
               QStringLiteral("SELECT IDX, %1, %2 FROM %3 WHERE %1 = ?1 ORDER BY IDX")
                   .arg(QLatin1String(g.userColumn), QLatin1String(g.keyColumn), QLatin1String(g.table)),
               {user});
    return true;
}

// UDeltaData(user IDX, page "0" to "3", var grant delta, var flag, var account set, command). Rows are
// taken by the granted item's key: an inserted row grants the item to the user (once), a deleted row
// takes the item's grant away (from every grant table of the kind); the user is the one named, never a
// value of the rows. A narrowed caller grants and takes away only items granted to himself: the grant
// tables' triggers refuse any other with the kind's grant text.
bool updateJbxxqx(CommandContext& c) {
    const int64_t user = c.args[0].toInt64();
    bool pageOk = false;
    const int page = c.args[1].toString().trimmed().toInt(&pageOk);
    if (!pageOk || page < 0 || page > 3) return c.fail(QStringLiteral("无效的授权页"));
    bool result = true;
    const DeltaPacket* d = deltaToApply(c, roJbxxsq, &result);
    if (!d) return result;
    sqlite3* db = c.accountDb();
    if (user <= 0 || !userExists(db, user)) return c.fail(QStringLiteral("请先选择用户!"));
    if (user == c.who.userIdx && c.who.userIdx != 1) return c.fail(QStringLiteral("不能修改自己的授权！"));
    if (!isAdmin(c.who) && storedSysUser(db, user)) return c.fail(QStringLiteral("只有管理员才能修改管理员的权限！"));
    const GrantPage& g = kPages[page];
    const QString key = QString::fromLatin1(g.keyColumn);
    for (const DeltaRow& r : d->rows) {
        if (r.kind == ChangeKind::Modify) return c.fail(QStringLiteral("授权记录只能添加或删除"));
        const int64_t item = (r.kind == ChangeKind::Insert ? valueAfter(*d, r, key) : valueBefore(*d, r, key)).toInt64();
        if (r.kind == ChangeKind::Delete) {
            exec(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?1 AND %3 = ?2").arg(QLatin1String(g.table), QLatin1String(g.userColumn), key), user, item);
            if (*g.alsoTable) {
                exec(db,
                     QStringLiteral("DELETE FROM %1 WHERE %2 = ?1 AND %3 = ?2")
                         .arg(QLatin1String(g.alsoTable), QLatin1String(g.alsoUser), QLatin1String(g.alsoKey)),
                     user, item);
            }
            continue;
        }
        {
            Stmt st(db, QStringLiteral("SELECT 1 FROM %1 WHERE IDX = ?1").arg(QLatin1String(g.items)));
            st.bind(1, item);
            if (!st.step()) return c.fail(QStringLiteral("授权的项目不存在：%1").arg(item));
        }
        {
            Stmt st(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?1 AND %3 = ?2").arg(QLatin1String(g.table), QLatin1String(g.userColumn), key));
            st.bind(1, user).bind(2, item);
            if (st.step()) continue;
        }
        exec(db,
             QStringLiteral("INSERT INTO %1 (IDX, %2, %3, BUILDPSN, BUILDATE) VALUES (?1, ?2, ?3, ?4, ?5)")
                 .arg(QLatin1String(g.table), QLatin1String(g.userColumn), key),
             takeKeys(db, QString::fromLatin1(g.table)), user, item, c.who.userName, nowText());
    }
    return true;
}

// ---------------------------------------------------------------- price columns

bool getUsrPriceByUsrId(CommandContext& c) {
    const int64_t user = c.args[1].toInt64();
    if (user != c.who.userIdx && !has(c, roUserBillPrice, kLook)) return c.fail(QStringLiteral("您没有查看该单据的权限！"));
    answerRows(c, 2, c.accountDb(), QStringLiteral("SELECT * FROM STM_USRPRICE WHERE USERIDX = ?1"), {user});
    return true;
}

// UDeltaData(account set, user name, var delta, var flag, var parameter, command): a user's price row;
// a new row's flags left empty take the table's defaults (no prices shown).
bool updateUsrPrice(CommandContext& c) {
    bool result = true;
    const DeltaPacket* d = deltaToApply(c, roUserBillPrice, &result);
    if (!d) return result;
    sqlite3* db = c.accountDb();
    for (const DeltaRow& r : d->rows) {
        if (r.kind == ChangeKind::Delete) return c.fail(QStringLiteral("单价配置不能删除"));
        const int64_t user = valueAfter(*d, r, QStringLiteral("USERIDX")).toInt64();
        if (r.kind != ChangeKind::Insert) {  // the stored row's user, whatever the delta claims
            Stmt st(db, QStringLiteral("SELECT USERIDX FROM STM_USRPRICE WHERE IDX = ?1"));
            st.bind(1, valueBefore(*d, r, QStringLiteral("IDX")).toInt64());
            if (!st.step() || st.int64(0) != user) return c.fail(QStringLiteral("单价配置的用户不能改变"));
        }
        if (!userExists(db, user)) return c.fail(QStringLiteral("用户不存在：%1").arg(user));
        if (user == c.who.userIdx && c.who.userIdx != 1) return c.fail(QStringLiteral("不能修改自己的单价配置！"));
    }
    applyDelta(db, QStringLiteral("STM_USRPRICE"), *d, c.who.userName);
    return true;
}

// ---------------------------------------------------------------- group menu forms

bool openForm(CommandContext& c) {
    const AnswerShape sel = fixedColumn("SEL", FieldType::Boolean, 0);
    answerRows(c, 2, c.accountDb(), QStringLiteral("SELECT IDX, FRMNAME, FRMCAP, ORDERNO, 0 AS SEL FROM STM_MENUFORM ORDER BY ORDERNO"), {}, &sel);
    return true;
}

bool openGrpForm(CommandContext& c) {
    answerRows(c, 2, c.accountDb(), QStringLiteral("SELECT USERGROUPIDX, MENUFRMORDER, IDX FROM STM_USRGRPFORM WHERE USERGROUPIDX = ?1 ORDER BY IDX"),
               {c.args[1].toInt64()});
    return true;
}

// UDeltaData(group IDX, user name, var grant delta, var flag, var account set, command): refused while
// no group is chosen; every row belongs to that group.
bool updateGrpForm(CommandContext& c) {
    const int64_t group = c.args[0].toInt64();
    bool result = true;
    const DeltaPacket* d = deltaToApply(c, 0, &result);
    if (!d) return result;
    sqlite3* db = c.accountDb();
    {
        Stmt st(db, QStringLiteral("SELECT 1 FROM STM_USRGROUP WHERE IDX = ?1"));
        st.bind(1, group);
        if (group <= 0 || !st.step()) return c.fail(QStringLiteral("请先选择用户组！"));
    }
    if (!rowsAllowed(c, *d, roUserGrpForm)) return false;
    for (const DeltaRow& r : d->rows) {
        if (r.kind == ChangeKind::Modify) return c.fail(QStringLiteral("授权记录只能添加或删除"));
        if (r.kind == ChangeKind::Insert && valueAfter(*d, r, QStringLiteral("USERGROUPIDX")).toInt64() != group)
            return c.fail(QStringLiteral("授权记录不属于所选用户组"));
        if (r.kind == ChangeKind::Delete) {
            Stmt st(db, QStringLiteral("SELECT USERGROUPIDX FROM STM_USRGRPFORM WHERE IDX = ?1"));
            st.bind(1, valueBefore(*d, r, QStringLiteral("IDX")).toInt64());
            if (st.step() && st.int64(0) != group) return c.fail(QStringLiteral("授权记录不属于所选用户组"));
        }
    }
    applyDelta(db, QStringLiteral("STM_USRGRPFORM"), *d, c.who.userName);
    return true;
}

// ---------------------------------------------------------------- password, parameters, switches

QString userKey(const QString& database, int64_t user) { return QStringLiteral("user:%1:%2").arg(database.toUpper()).arg(user); }

// What a password change of `user` by the caller waits for, read before its transaction and taken by
// its handler: the stored hash the old password was checked against, and the new one's hash.
struct PreparedPassword {
    QString checkedAgainst;
    QString hash;
};

// The stored password hash of a user; false when there is no such user.
bool storedPassword(sqlite3* db, int64_t user, QString* out) {
    Stmt st(db, QStringLiteral("SELECT PWD FROM main.STM_USR WHERE IDX = ?1"));
    st.bind(1, user);
    if (!st.step()) return false;
    *out = st.text(0);
    return true;
}

// UDeltaData(user IDX, new digest, var account set, var flag, var old digest, command), before its
// transaction: the refusals that need no hash, the check of the old password of the session's own, and
// the new password's hash (PreparedPassword).
bool prepareNewPass(CommandContext& c) {
    const int64_t user = c.args[0].toInt64();
    const QString digest = c.args[1].toString().trimmed();
    if (!validDigest(digest)) return c.fail(QStringLiteral("密码格式无效"));
    sqlite3* db = c.accountDb();
    PreparedPassword p;
    {
        Transaction tx(db, Transaction::Mode::Deferred);
        if (!storedPassword(db, user, &p.checkedAgainst)) return c.fail(QStringLiteral("用户不存在：%1").arg(user));
        if (user != c.who.userIdx) {
            const QString refusal = resetRefusal(c, db, user);
            if (!refusal.isEmpty()) return c.fail(refusal);
        }
    }
    if (user == c.who.userIdx) {
        const QString old = c.args[4].isNull() ? QString() : c.args[4].toString().trimmed();
        const QString refusal = checkRefusal(throttledCheck(c.server, c.peerAddress, userKey(c.who.databaseName, user), QStringLiteral("password change"),
                                                            [&] { return verifyUserDigest(p.checkedAgainst, old, c.peerAddress); }),
                                             QStringLiteral("原密码填写错误！"));
        if (!refusal.isEmpty()) return c.fail(refusal);
    }
    p.hash = hashUserDigest(digest, c.peerAddress);
    if (!digest.isEmpty() && p.hash.isEmpty()) return c.fail(QStringLiteral("密码加密失败"));
    c.prepared = std::move(p);
    return true;
}

// The same call in its transaction: the session's own password changes only when it still is the one
// its old password was checked against; another user's is reset as resetRefusal allows (judged again
// on the stored rows).
bool updateNewPass(CommandContext& c) {
    const auto* p = std::any_cast<PreparedPassword>(&c.prepared);
    if (!p) throw std::logic_error("a password change without its prepare step");
    const int64_t user = c.args[0].toInt64();
    sqlite3* db = c.accountDb();
    QString stored;
    if (!storedPassword(db, user, &stored)) return c.fail(QStringLiteral("用户不存在：%1").arg(user));
    if (user == c.who.userIdx) {
        if (stored != p->checkedAgainst) return c.fail(QStringLiteral("密码已被修改，请重新输入原密码！"));
    } else {
        const QString refusal = resetRefusal(c, db, user);
        if (!refusal.isEmpty()) return c.fail(refusal);
    }
    exec(db, QStringLiteral("UPDATE STM_USR SET PWD = ?1, UPDATEPSN = ?2, UPDATEDAY = ?3 WHERE IDX = ?4"), p->hash, c.who.userName, nowText(), user);
    return true;
}

bool getSysPara(CommandContext& c) {
    answerRows(c, 2, c.accountDb(), QStringLiteral("SELECT PARANAME, PARAVALUE, PARATYPE, PARADESCRIBE, BUILDATE FROM STM_SYSPARA ORDER BY PARANAME"));
    return true;
}

bool getDesc(CommandContext& c) {
    answerRows(c, 2, c.accountDb(), QStringLiteral("SELECT IDX, PARAMDESC, ISALLOW, BUILDATE FROM STM_SYSDESC ORDER BY IDX"));
    return true;
}

// UDeltaData(0, user name, var delta, var flag, var account set, command): only the allowed flags of
// existing switches change, and only by an administrator.
bool updateDesc(CommandContext& c) {
    if (!isAdmin(c.who)) return c.fail(QStringLiteral("只有管理员才能修改系统设置！"));
    bool result = true;
    const DeltaPacket* d = deltaToApply(c, 0, &result);
    if (!d) return result;
    for (const DeltaRow& r : d->rows) {
        if (r.kind != ChangeKind::Modify) return c.fail(QStringLiteral("系统设置只能修改"));
        for (const FieldDef& f : d->fields)
            if (f.name.compare(QLatin1String("ISALLOW"), Qt::CaseInsensitive) != 0 && f.name.compare(QLatin1String("IDX"), Qt::CaseInsensitive) != 0 &&
                changes(*d, r, f.name))
                return c.fail(QStringLiteral("只能修改“是否允许”"));
    }
    applyDelta(c.accountDb(), QStringLiteral("STM_SYSDESC"), *d, c.who.userName);
    return true;
}

// ---------------------------------------------------------------- restore and clearing

// The account set of the session's call, with the company's administrator confirmation taken (once).
bool confirmedAccount(CommandContext& c, AccountSet* a) {
    if (!c.who.hasUser() || !c.who.hasAccount()) return c.failNotLoggedIn();
    if (c.args[0].toInt() != c.who.accountIdx) return c.fail(QStringLiteral("帐套不符"));
    if (!findAccountSet(c.pool.system(), c.who.accountIdx, a) || a->company != c.who.companyIdx) return c.fail(QStringLiteral("帐套不属于当前公司"));
    if (c.session.takeAdminConfirmed() != a->idx) return c.fail(QStringLiteral("请先输入管理员密码确认身份！"));
    return true;
}

// A backup name as typed ("name" or "name.bak") or listed, of the account set named `setName`: the
// stored name by the rule of every backup's name (storedBackupName: a name listed is its own, one as
// the backup window composed it finds what it stored); empty when it is refused or names the system
// database.
QString restoreName(const QString& setName, const QString& typed) {
    QString name = typed.trimmed();
    for (const char* suffix : {".bak", ".db"})
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) name.chop(int(strlen(suffix)));
    name = storedBackupName(setName, name);
    if (name.compare(QLatin1String(Store::kSystemName), Qt::CaseInsensitive) == 0) return {};
    return name;
}

// How long a restore waits for the calls running on its account set to end (new ones wait for it).
constexpr int kRestoreWaitMs = 30000;

// UDeltaData(account set, user name, var backup name, var flag, var parameter, command): replaces the
// session's account-set database with a backup of the set (backupDiffers: the same company, database
// name and set name, whatever number the set has, taken here or on another server that holds the
// set). Needs the restore right and the administrator's password confirmed by this session. The
// backup is one of the company's folder, and one of another company or set (refused naming what
// differs), whose layout is newer than this server's, or that fails its check whole (a damaged page)
// is refused, the live books untouched. A backup of another
// page size is copied with the live one first (prepareRestore). The restore owns the account set while
// it runs (AccountSetGates): calls of the set that come meanwhile wait and the running ones end first,
// then the backup is copied over the live database in one transaction (a kill leaves the old books or
// the new ones, whole). Only once the database was replaced is every session of the set, this one too,
// logged out (a call of theirs that needs the set is answered that the log-in ended by a restore; what
// they were handed before, a bill's key, is never acted on in the restored data); a copy that failed (a
// full disk) replaced nothing and logs nobody out. The restored file is brought to this server's layout
// and carries the registration of the set it now is; the set's row takes the restored books' attributes
// (takeBooksAttributes).
bool updateReBackUp(CommandContext& c) {
    AccountSet a;
    if (!confirmedAccount(c, &a)) return false;
    sqlite3* db = c.accountDb();
    if (!userHasRight(db, c.who.userIdx, roReBackUp, 1023)) return c.fail(QStringLiteral("您没有恢复数据库的权限！"));
    const QString name = restoreName(a.name, c.args[2].toString());
    if (name.isEmpty()) return c.fail(QStringLiteral("无效的备份名称：%1").arg(c.args[2].toString().left(100)));
    BackupInfo backup;
    if (!findBackup(c.pool.store(), c.who.companyCode, name, &backup)) return c.fail(QStringLiteral("备份文件不存在：%1").arg(name));
    // The set's own backup: the same company, database name and set name, wherever the set was made
    // (another server, a rebuilt one, made again after its deletion under another number). Else the
    // refusal names what differs.
    if (const SetDifference differs = backupDiffers(backup, a, c.who.companyCode); differs.any()) {
        const QString text = notTheSetsBackupText(backup, a, c.who.companyCode, differs);
        logLine(QStringLiteral("restore of %1 into %2 refused: %3").arg(name, a.database, text));
        return c.fail(text);
    }
    // Everything that can be known before the live books are touched: the backup whole, in their page size.
    RestoreSource source;
    QString error;
    if (!prepareRestore(backup, pageSizeOf(db), &source, &error)) {
        logLine(QStringLiteral("restore of %1 into %2 refused: %3; the account set is unchanged").arg(name, a.database, error));
        return c.fail(QStringLiteral("数据库恢复失败：%1。帐套数据未作任何改动").arg(error));
    }

    const bool own = c.who.databaseName.compare(a.database, Qt::CaseInsensitive) == 0;
    const RestoreHold hold(c.server.sessions.gates, a.database, own ? 1 : 0, kRestoreWaitMs);
    if (!hold.held()) return c.fail(QStringLiteral("数据库恢复失败：帐套正在被其他操作使用，请稍后再试"));
    // The page copy, and the upgrade and registration after it, write on a connection of the restore's
    // own: the copy replaces the file whole, beneath every rule of a row's write, and the session's
    // connection only reads.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> ownConnection(nullptr, sqlite3_close);
    try {
        ownConnection.reset(c.pool.store().open(a.database));
    } catch (const DbError& e) {
        return c.fail(QStringLiteral("数据库恢复失败：%1。帐套数据未作任何改动").arg(e.text()));
    }
    sqlite3* const live = ownConnection.get();
    // The copy goes through the write-ahead log: the log is emptied before it (the room it held is the
    // copy's) and given back after it, whether the copy went through or failed (a full disk).
    const auto giveBackLog = [&](const char* when) {
        const QString why = emptyLog(live);
        if (!why.isEmpty())
            logLine(QStringLiteral("restore of %1 into %2: the write-ahead log was not emptied %3: %4").arg(name, a.database, QLatin1String(when), why));
    };
    giveBackLog("before the copy");
    const int rc = copyDatabase(live, source.db());
    if (rc != SQLITE_DONE) {
        // One transaction of the live database, rolled back: nothing was restored, and nobody is logged out.
        error = writeFailureText(rc, errorText(live), c.pool.store().dataDir());
        logLine(QStringLiteral("restore of %1 into %2 failed: %3; nothing was restored, no session logged out").arg(name, a.database, error));
        giveBackLog("after the failed copy");
        return c.fail(QStringLiteral("数据库恢复失败：%1。帐套数据未作任何改动").arg(error));
    }
    // Nobody goes on working on the database replaced, this session neither: each logs in again. What the
    // server remembers of the books replaced (a refused reversal, a failed mend) goes with them.
    hold.replaced();
    posting::forgetSet(QString::fromUtf8(sqlite3_db_filename(live, "main")));
    const int out = c.server.sessions.unbindDatabase(a.database);
    try {
        upgradeAccountSet(live);  // a backup of an older layout
        // The books opened or not, their year and costing are the restored books' (the set may have been
        // made again, or on another server, and not opened yet).
        takeBooksAttributes(c.pool.system(), a.idx, live);
        Transaction tx(live);
        writeRegistration(c.pool.system(), a.idx, live);
        tx.commit();
    } catch (const DbError& e) {
        logLine(QStringLiteral("account set %1 restored; its upgrade or registration failed: %2").arg(a.database, e.detail()));
    }
    giveBackLog("after the restore");
    logLine(QStringLiteral("account set %1 restored from backup %2 by user %3; %4 sessions logged out").arg(a.database, name).arg(c.who.userIdx).arg(out));
    return true;
}

// QDataByInt(account set, 0, var packet, command, var flag): the stored backups of the session's account
// set that a restore takes (backupOfSet: of its database and set name, taken here or on another
// server that holds the set), newest first: NAME (the name to restore), ACTNAME (the account set the backup was taken of,
// when it carries its registration), BACKUPTIME (when it was written). Names are the server's file
// names, never paths.
bool getBackUpList(CommandContext& c) {
    if (!c.who.hasAccount() || c.args[0].toInt() != c.who.accountIdx) return c.fail(QStringLiteral("帐套不符"));
    DataPacket p;
    p.fields = {FieldDef{QStringLiteral("NAME"), FieldType::WideString, 100}, FieldDef{QStringLiteral("ACTNAME"), FieldType::WideString, 50},
                FieldDef{QStringLiteral("BACKUPTIME"), FieldType::DateTime, 0}};
    AccountSet set;
    if (!findAccountSet(c.pool.system(), c.who.accountIdx, &set)) return c.fail(QStringLiteral("帐套不存在"));
    for (const BackupInfo& b : companyBackups(c.pool.store(), c.who.companyCode))
        if (backupOfSet(b, set)) p.rows.push_back({Variant(b.name), Variant(b.accountName), Variant(b.taken)});
    c.args[2] = Variant(std::move(p));
    return true;
}

// The bill tables of the account set: headers and lines (DEIM_*MTB, DEIM_*SUB) and the bank transfer.
QStringList billTables(sqlite3* db) {
    QStringList out;
    Stmt st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND (name LIKE 'DEIM\\_%MTB' ESCAPE '\\' OR "
                               "name LIKE 'DEIM\\_%SUB' ESCAPE '\\' OR upper(name) = 'DEIM_BANKINOUT') ORDER BY name"));
    while (st.step()) out << st.text(0);
    return out;
}

// What a clearing keeps of the ledgers. A kept balance becomes the opening balance of the cleared
// books: stock as one row per goods, warehouse and batch in StorLog; receivables, payables and money
// as audited opening entries with their one ledger row each (dated 1900-01-01, the negative bill types
// of the opening lists), so that every reader of the ledgers and of the opening lists sees the same
// balance as before the clearing. A balance that is not kept is gone with its ledger rows and entries.
constexpr const char* kCarriedDate = "1900-01-01 00:00:00";

void carryStock(sqlite3* db, bool keep) {
    if (keep) {
        // The balance of every goods, warehouse and batch: quantity and value of all its rows (a
        // revaluation's row adds its change of value), carried as one opening row in or out by its sign.
        std::vector<posting::LedgerRow> carried;
        {
            Stmt st(db, QStringLiteral("SELECT GoodID, StmID, BatchID, Batch, abs(q), CASE WHEN abs(q) > 0.0000005 THEN round(a / q, 12) ELSE 0 END, "
                                       "CASE WHEN q < 0 THEN 2 ELSE 1 END, CASE WHEN q < 0 THEN -a ELSE a END FROM ("
                                       "SELECT GoodID, StmID, BatchID, max(Batch) AS Batch, "
                                       "round(total(CASE InOutType WHEN 1 THEN Number WHEN 2 THEN -Number ELSE 0 END), 6) AS q, "
                                       "round(total(CASE InOutType WHEN 1 THEN Amount WHEN 2 THEN -Amount ELSE Amount END), 6) AS a "
                                       "FROM StorLog GROUP BY GoodID, StmID, BatchID) WHERE q <> 0 OR a <> 0"));
            while (st.step()) {
                // The cleared books start from nothing: the cost before each carried row is 0.
                posting::LedgerRow r = posting::openingRow(QStringLiteral("结存"), QString::fromLatin1(kCarriedDate), st.int64(0), st.int64(1),
                                                           int(st.int64(6)), st.real(4), st.real(5), st.real(7), 0.0);
                r.batchId = st.int64(2);
                r.batch = st.text(3);
                carried.push_back(std::move(r));
            }
        }
        exec(db, QStringLiteral("DELETE FROM StorLog"));
        posting::LedgerWriter ledger(db);
        for (const posting::LedgerRow& r : carried) ledger.write(r);
        return;
    }
    exec(db, QStringLiteral("DELETE FROM StorLog"));
    exec(db, QStringLiteral("DELETE FROM DEIM_INPRICETAB"));
    exec(db, QStringLiteral("UPDATE BEIM_STOINFOR SET STORAGENUMBER = 0, USEDNUM = 0, FACTNUM = 0, AMOUNT = 0"));
}

// One audited opening entry and its ledger row.
void carryEntry(sqlite3* db, const QString& table, const QString& insertEntry, const QString& ledgerInsert, int64_t key, double amount, const QString& user) {
    const int64_t idx = takeKeys(db, table);
    exec(db, insertEntry, idx, key, amount, user, QString::fromLatin1(kCarriedDate));
    exec(db, ledgerInsert, idx, key, amount, QString::fromLatin1(kCarriedDate));
}

void carryPartners(sqlite3* db, bool keep, const QString& user) {
    // The balance of every partner figure (report::partnerBalanceSql): every row of the money ledger,
    // the audited opening balances' rows among them.
    QMap<int64_t, std::pair<double, double>> balance;
    if (keep) {
        Stmt l(db, QStringLiteral("SELECT TradeID, total(ReceMoney), total(PayMoney) FROM RecePayLog GROUP BY TradeID"));
        while (l.step()) balance[l.int64(0)] = {l.real(1), l.real(2)};
    }
    for (const char* t : {"RecePayLog", "DEIM_SHOUDRECEVEINI", "DEIM_OUGHTPAYINI"}) exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    for (auto it = balance.cbegin(); it != balance.cend(); ++it) {
        const double rece = roundMoney(it->first), pay = roundMoney(it->second);
        if (rece != 0)
            carryEntry(
                db, QStringLiteral("DEIM_SHOUDRECEVEINI"),
                QStringLiteral(
                    "INSERT INTO DEIM_SHOUDRECEVEINI (IDX, TRADEUNITIDX, ACCOUNTBALANCE, AUDIT, AUDITPSN, BOOKINDATE) VALUES (?1, ?2, ?3, 1, ?4, ?5)"),
                QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney) VALUES (-2, ?1, '期初应收', ?4, ?2, ?3)"),
                it.key(), rece, user);
        if (pay != 0)
            carryEntry(db, QStringLiteral("DEIM_OUGHTPAYINI"),
                       QStringLiteral(
                           "INSERT INTO DEIM_OUGHTPAYINI (IDX, PROVIDERIDX, ACCOUNTSUM, AUDITING, AUDITINGMAN, AUDITINGDATE) VALUES (?1, ?2, ?3, 1, ?4, ?5)"),
                       QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, PayMoney) VALUES (-3, ?1, '期初应付', ?4, ?2, ?3)"),
                       it.key(), pay, user);
    }
}

void carryMoney(sqlite3* db, bool keep, const QString& user) {
    // The balance of the money accounts: every row of their ledger.
    QMap<int64_t, double> balance;
    if (keep) {
        Stmt l(db, QStringLiteral("SELECT AccountID, total(InMoney) - total(OutMoney) FROM AccountLog GROUP BY AccountID"));
        while (l.step()) balance[l.int64(0)] = roundMoney(l.real(1));
    }
    for (const char* t : {"AccountLog", "DEIM_ACCOUNTINI"}) exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    for (auto it = balance.cbegin(); it != balance.cend(); ++it) {
        if (it.value() == 0) continue;
        carryEntry(db, QStringLiteral("DEIM_ACCOUNTINI"),
                   QStringLiteral("INSERT INTO DEIM_ACCOUNTINI (IDX, ACCOUNTIDX, SUMMONEY, AUDIT, BUILDPSN, BUILDATE) VALUES (?1, ?2, ?3, 1, ?4, ?5)"),
                   QStringLiteral("INSERT INTO AccountLog (BillType, BillID, BillNo, BillDate, AccountID, InMoney) VALUES (-1, ?1, '期初余额', ?4, ?2, ?3)"),
                   it.key(), it.value(), user);
    }
}

// UDeltaData(account set, user name, var flag rows (DaiChuLi, KuCun, YingShouYingFu, XianJinYinHang),
// var flag, var parameter, command): clears the business data of the session's account set. Only user 1,
// with the administrator's password confirmed by this session, and only after a backup that succeeded
// (under a name no other backup has); the clearing is one transaction. The last flag row is the choice:
// kept pending bills stay with their lines; kept stock, receivables and payables, and money balances are
// carried into the cleared books (see carryStock). The month and year closings go with the bills they
// closed.
bool updateQingkong(CommandContext& c) {
    if (!c.who.hasUser()) return c.failNotLoggedIn();
    if (c.who.userIdx != 1) return c.fail(QStringLiteral("只有超级管理员才可执行此操作！"));
    AccountSet a;
    if (!confirmedAccount(c, &a)) return false;
    const DataPacket* p = c.args[2].packet();
    bool keepPending = false, keepStock = false, keepPartners = false, keepMoney = false;
    if (p && !p->rows.empty()) {
        const VariantList& last = p->rows.back();
        auto flag = [&](const char* name) {
            const int i = p->fieldIndex(QString::fromLatin1(name));
            return i >= 0 && last[size_t(i)].toBool();
        };
        keepPending = flag("DaiChuLi");
        keepStock = flag("KuCun");
        keepPartners = flag("YingShouYingFu");
        keepMoney = flag("XianJinYinHang");
    }
    const QString backup = QStringLiteral("%1_clean_%2").arg(a.database, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    QString error;
    QString taken;
    if (!backupDatabase(c.pool.store(), c.who.companyCode, c.accountDb(), backup, &error, nullptr, ExistingBackup::NextFree, &taken))
        return c.fail(QStringLiteral("清空前备份失败，未清空：%1").arg(error));
    logLine(QStringLiteral("account set %1 backed up as %2 before its clearing").arg(a.database, taken));
    // The business tables are emptied on the set's writer, in one transaction of its own: the rules of
    // every write hold there, and no view of whoever used this session's connection before is in the way.
    writeOnAccountSet(c.pool.store(), c.who.databaseName, [&](sqlite3* db) {
        const QStringList tables = billTables(db);
        // Lines first, so that a kept pending bill keeps its lines.
        for (const QString& t : tables) {
            if (!t.endsWith(QLatin1String("SUB"), Qt::CaseInsensitive)) continue;
            const QString header = t.chopped(3) + QStringLiteral("MTB");
            const bool paired = tables.contains(header, Qt::CaseInsensitive) && tableColumns(db, t).contains(QStringLiteral("MAINTABLEIDX"));
            const QHash<QString, QString> hc = tableColumns(db, header);
            if (keepPending && paired && hc.contains(QStringLiteral("AUDIT")) && hc.contains(QStringLiteral("ISCANCLE")))
                exec(db, QStringLiteral("DELETE FROM %1 WHERE MAINTABLEIDX NOT IN (SELECT IDX FROM %2 WHERE AUDIT = 0 AND ISCANCLE = 0)").arg(t, header));
            else
                exec(db, QStringLiteral("DELETE FROM %1").arg(t));
        }
        for (const QString& t : tables) {
            if (t.endsWith(QLatin1String("SUB"), Qt::CaseInsensitive)) continue;
            const QHash<QString, QString> hc = tableColumns(db, t);
            if (keepPending && hc.contains(QStringLiteral("AUDIT")) && hc.contains(QStringLiteral("ISCANCLE")))
                exec(db, QStringLiteral("DELETE FROM %1 WHERE NOT (AUDIT = 0 AND ISCANCLE = 0)").arg(t));
            else
                exec(db, QStringLiteral("DELETE FROM %1").arg(t));
        }
        carryStock(db, keepStock);
        carryPartners(db, keepPartners, c.who.userName);
        carryMoney(db, keepMoney, c.who.userName);
        for (const char* t : {"StorMonth", "RecePayMonth", "AccountMonth", "MonthClose", "YearClose"})
            exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    });
    logLine(QStringLiteral("account set %1 cleared by user 1 after backup %2").arg(a.database, backup));
    return true;
}

// ---------------------------------------------------------------- SQL executor

// What the executor's batch is, as the engine prepares it on the connection.
struct BatchLook {
    bool reads = true;     // every statement only reads (one it cannot prepare here counts as a write)
    bool refused = false;  // a statement of a kind the executor never runs, which no authorizer is asked
                           // about: VACUUM, or one the dialect does not translate at all (see below)
};

// Whether the dialect's refusal of a batch is that of a statement the executor never runs: the schema
// (CREATE, DROP or ALTER of a kind it does not translate: triggers, TEMP, RENAME; SELECT ... INTO), PRAGMA, ATTACH,
// DETACH, the file's upkeep and transactions. Its own words are kept for any other fault (syntax, a
// variable, a procedure).
bool refusedByDialect(const QString& error) {
    static const QRegularExpression kinds(
        QStringLiteral(R"(^(?:Unsupported statement '(?:PRAGMA|ATTACH|DETACH|VACUUM|REINDEX|ANALYZE|BEGIN|COMMIT|ROLLBACK|SAVE|SAVEPOINT|RELEASE|END)'|)"
                       R"((?:CREATE|DROP|ALTER)\b.* is not supported|SELECT \.\.\. INTO is not supported))"),
        QRegularExpression::CaseInsensitiveOption);
    return kinds.match(error).hasMatch();
}

// The first word of a statement's text, past blanks and comments, upper-case.
QByteArray firstWord(const char* p) {
    for (;;) {
        while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = strstr(p + 2, "*/");
            p = end ? end + 2 : p + strlen(p);
        } else {
            break;
        }
    }
    QByteArray word;
    while (*p && isalpha(static_cast<unsigned char>(*p))) word += char(toupper(static_cast<unsigned char>(*p++)));
    return word;
}

BatchLook lookAtBatch(sqlite3* db, const QString& sql) {
    BatchLook look;
    QStringList statements;
    QString error;
    if (!translateBatch(sql, &statements, &error)) return {.reads = false, .refused = refusedByDialect(error)};
    for (const QString& s : std::as_const(statements)) {
        const QByteArray u = s.toUtf8();
        const char* tail = u.constData();
        const char* end = tail + u.size();
        while (tail < end) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(db, tail, int(end - tail), &raw, &tail) != SQLITE_OK) {
                look.reads = false;
                return look;
            }
            if (!raw) break;  // blanks after the last statement
            look.reads = look.reads && sqlite3_stmt_readonly(raw) != 0;
            look.refused = look.refused || firstWord(sqlite3_sql(raw)) == "VACUUM";
            sqlite3_finalize(raw);
        }
    }
    return look;
}

// What the executor refuses: everything but rows of the books' tables (FreeSqlMode::Executor).
const QString& executorRefusalText() {
    static const QString text = QStringLiteral(
        "拒绝执行：SQL执行器只能查询和增删改帐套业务表中的数据，不能创建、修改或删除表、视图、索引和触发器（包括临时的），"
        "不能执行 PRAGMA、ATTACH、DETACH、VACUUM、ANALYZE、REINDEX 和事务语句，也不能修改服务器自己的表，数据未作任何改动");
    return text;
}

// The administrator reads a failure in Chinese first: the engine's or the dialect's own words (English,
// such as "no such column: NAME" or "Incorrect syntax near 'DROP'.") follow in brackets. A batch that
// failed on its syntax and holds a kind of statement the executor never runs is answered with its
// refusal. The server's own texts (refusals, the rules' texts, the disk and memory) stand as they are.
QString executorErrorText(const QString& sql, const QString& error) {
    if (error.isEmpty() || error.at(0).unicode() >= 0x80) return error;
    if (executorNamesRefusedKind(sql)) return executorRefusalText() + QStringLiteral("（数据库引擎：%1）").arg(error);
    struct Known {
        QRegularExpression pattern;
        const char* text;  // %1: the name the engine named
    };
    static const Known known[] = {
        {QRegularExpression(QStringLiteral(R"(^no such column: (.+)$)")), "列名“%1”无效（没有这个列）"},
        {QRegularExpression(QStringLiteral(R"(^no such table: (.+)$)")), "对象名“%1”无效（没有这个表或视图）"},
        {QRegularExpression(QStringLiteral(R"(^no such function: (.+)$)")), "函数“%1”不存在或不能在SQL执行器中使用"},
        {QRegularExpression(QStringLiteral(R"(^ambiguous column name: (.+)$)")), "列名“%1”不明确，请在列名前写上表名"},
        {QRegularExpression(QStringLiteral(R"re(^near "(.*)": syntax error$)re")), "“%1”附近有语法错误"},
        {QRegularExpression(QStringLiteral(R"(^Incorrect syntax near '(.*)'\.?$)")), "“%1”附近有语法错误"},
        {QRegularExpression(QStringLiteral(R"(^(?:incomplete input|unrecognized token: (.*))$)")), "语句不完整或有不能识别的符号%1"},
        {QRegularExpression(QStringLiteral(R"(^UNIQUE constraint failed: (.+)$)")), "“%1”的值重复"},
        {QRegularExpression(QStringLiteral(R"(^NOT NULL constraint failed: (.+)$)")), "“%1”不能为空"},
    };
    QString what = QStringLiteral("语句有错误");
    for (const Known& k : known)
        if (const QRegularExpressionMatch m = k.pattern.match(error); m.hasMatch()) {
            what = QString::fromUtf8(k.text).arg(m.captured(1));
            break;
        }
    return QStringLiteral("执行失败：%1，数据未作任何改动（数据库引擎：%2）").arg(what, error);
}

// The executor's log of a call, on the account set's writer: the row before the batch runs, its outcome after.
int64_t logExecutorCall(CommandContext& c, const QString& sql) {
    int64_t idx = 0;
    writeOnAccountSet(c.pool.store(), c.who.databaseName, [&](sqlite3* w) {
        idx = takeKeys(w, QStringLiteral("STM_SQLLOG"));
        exec(w, QStringLiteral("INSERT INTO STM_SQLLOG (IDX, USERIDX, USRNAM, EXECTIME, SQLTEXT, SUCCEEDED) VALUES (?1, ?2, ?3, ?4, ?5, 0)"), idx,
             int64_t(c.who.userIdx), c.who.userName, nowText(), sql.left(4000));
    });
    return idx;
}

// UDeltaData(account set, user name, var statement text, var flag, var error (out), command): runs the
// text as one batch on the session's account-set database, under the executor's guard (FreeSqlMode::
// Executor), which lets it read and change rows of the books and nothing else: a batch with any other
// statement (a DROP, a CREATE of main or TEMP, a PRAGMA, an ATTACH, a VACUUM) is refused whole with
// executorRefusalText and changes nothing, so the rules of the set stay for its later users; one that
// reads a password's digest, or writes what the posting engine owns (store/PostingOwned.h: a bill's audit
// state, an audited bill's lines, the stock rows, the ledgers, the closings), is refused whole in the
// guard's or the rules' own words. A batch that only reads runs as a read, on the session's own
// connection, and holds nobody; one that writes runs on the set's writer in a transaction of its own, where the rules of every write hold (the keys that rows
// name, the warehouse code), and holds the other writers at most the server's bound (--sql-executor-bound): a statement still running then is stopped and the
// whole batch undone, the administrator told so. Every call is logged first (user, time, text) and its outcome written after; a failed batch changes nothing
// but the log.
bool execSql(CommandContext& c) {
    if (!c.who.hasUser() || !c.who.hasAccount()) return c.failNotLoggedIn();
    if (c.args[0].toInt() != c.who.accountIdx) return c.fail(QStringLiteral("只能在当前帐套的数据库上执行 SQL"));
    sqlite3* db = c.accountDb();
    if (!isAdmin(c.who) || !userHasRight(db, c.who.userIdx, roSqlExec, 1)) return c.fail(QStringLiteral("只有具有SQL执行器权限的系统用户才能执行 SQL！"));
    const QString sql = c.args[2].toString();
    if (sql.trimmed().isEmpty()) return c.fail(QStringLiteral("没有要执行的语句"));
    const int64_t logIdx = logExecutorCall(c, sql);
    const qint64 bound = c.server.options.executorBoundMs;
    QString error;
    bool ok = false, stopped = false;
    bool refused = false;
    QString refusal;  // the guard's own text for what it refused (a digest read, what the posting owns)
    const auto run = [&](sqlite3* on) {
        const FreeSqlGuard guard = FreeSqlGuard::bounded(on, FreeSqlMode::Executor, bound, sql);
        ok = execTsqlBatch(on, sql, &error);
        stopped = guard.stopped();
        refused = guard.refused();
        refusal = guard.refusal();
        return ok;
    };
    const BatchLook look = lookAtBatch(db, sql);
    const bool reads = look.reads;
    try {
        if (look.refused) {
            refused = true;
        } else if (reads) {
            // Nothing to keep: the read transaction ends with the call.
            const Transaction tx(db, Transaction::Mode::Deferred);
            run(db);
        } else {
            QString commitError;
            if (!WriteQueue::runAlone(c.pool.store(), c.who.databaseName, run, &commitError) && ok) ok = false, error = commitError;
        }
    } catch (const DbError& e) {
        ok = false;
        error = e.text();
    }
    // A statement's own change of the schema table, which SQLite refuses itself.
    static const QRegularExpression schemaWrite(QStringLiteral(R"(^table sqlite_\w+ may not be modified$)"));
    if (!ok && schemaWrite.match(error).hasMatch()) refused = true;
    if (!ok && refused) error = refusal.isEmpty() ? executorRefusalText() : refusal;
    if (!ok && !refused) error = executorErrorText(sql, error);
    if (stopped) {
        const QString seconds = QString::number(double(bound) / 1000.0, 'g', 3);
        error = reads ? QStringLiteral("语句执行超过 %1 秒，已停止").arg(seconds)
                      : QStringLiteral("语句执行超过 %1 秒，已停止：本次执行的所有改动均已撤销，数据未作任何改动").arg(seconds);
    }
    writeOnAccountSet(c.pool.store(), c.who.databaseName, [&](sqlite3* w) {
        exec(w, QStringLiteral("UPDATE STM_SQLLOG SET SUCCEEDED = ?1, ERRORTEXT = ?2 WHERE IDX = ?3"), int64_t(ok ? 1 : 0), error.left(300), logIdx);
    });
    logLine(QStringLiteral("SQL executor: user %1 on %2, %3").arg(c.who.userIdx).arg(c.who.databaseName, ok ? QStringLiteral("ok") : QStringLiteral("failed")));
    if (!ok) return c.fail(error);
    return true;
}

// Users, rights, grants and the administration around them reach no bill, partner, warehouse, goods,
// account or cost of the scope.
constexpr Reach kAdministration = unscoped("users, groups, rights, grants and price visibility: the administration windows under their rights objects");
// The grant windows' choice lists: the items of a kind the caller's views show, which he may grant.
constexpr Reach grantChoice(unsigned kind) {
    return scopedBy(kind, "the items of the grant window's kind that the caller's views show: he grants only what he may see");
}

constexpr CommandDef kUSERAdminCommands[] = {
    // Users and groups
    {"QUSERGetUserGroup", "QDataByInt", Access::Read, 0, 0, &getUserGroup, Scope::Account, kAdministration},
    {"QUSERGetGroup", "QDataByInt", Access::Read, 0, 0, &getUserGroup, Scope::Account, kAdministration},
    {"QUSERGetUserByGroupId", "QDataByInt", Access::Read, roUserPowerManage, kLook, &getUserByGroupId, Scope::Account, kAdministration},
    {"QUSERGetUserByUserId", "QDataByInt", Access::Read, 0, 0, &getUserByUserId, Scope::Account, kAdministration},
    {"QUSERGetGroupByGroupID", "QDataByInt", Access::Read, 0, 0, &getGroupByGroupId, Scope::Account, kAdministration},
    {"UUSERUpdateUser", "UDeltaData", Access::Write, roUserPowerManage, kAdd | kModify, &updateUser, Scope::Account, kAdministration, &prepareUser},
    {"UUSERUpdateUsrGroup", "UDeltaData", Access::Write, roUserPowerManage, kAdd | kModify, &updateUsrGroup, Scope::Account, kAdministration},
    // Operator rights
    {"QSYSTGetOprpurType", "QDataByInt", Access::Read, 0, 0, &getOprpurType, Scope::Account, kAdministration},
    {"QSYSTGetOpraPruview", "QDataByInt", Access::Write, 0, 0, &getOpraPruview, Scope::Account, kAdministration},
    {"USYSTUpdateOpraPruview", "UTwoDeltaData", Access::Write, roOpraPurview, kModify, &updateOpraPruview, Scope::Account, kAdministration},
    {"USYSTUpdateAllPruview", "UTwoDeltaData", Access::Write, roOpraPurview, kModify, &updateAllPruview, Scope::Account, kAdministration},
    // Basic-information grants (the warehouse grants are read through QUSEROpenUsrCangku)
    {"QUSEROpenFormTradeUnit", "QDataByInt", Access::Read, roJbxxsq, kLook, &openChoice<0>, Scope::Account, grantChoice(kPartners)},
    {"QUSEROpenFormStm", "QDataByInt", Access::Read, roJbxxsq, kLook, &openChoice<1>, Scope::Account, grantChoice(kWarehouses)},
    {"QUSEROpenFormGoods", "QDataByInt", Access::Read, roJbxxsq, kLook, &openChoice<2>, Scope::Account, grantChoice(kGoods)},
    {"QUSEROpenFormZhanghu", "QDataByInt", Access::Read, roJbxxsq, kLook, &openChoice<3>, Scope::Account, grantChoice(kAccounts)},
    {"QUSEROpenUsrDanwei", "QDataByInt", Access::Read, 0, 0, &openGrants<0>, Scope::Account, kAdministration},
    {"QUSEROpenUsrHuopin", "QDataByInt", Access::Read, 0, 0, &openGrants<2>, Scope::Account, kAdministration},
    {"QUSEROpenUsrZhanghu", "QDataByInt", Access::Read, 0, 0, &openGrants<3>, Scope::Account, kAdministration},
    {"UUSERUpdateJBXXQX", "UDeltaData", Access::Write, roJbxxsq, kAdd | kModify, &updateJbxxqx, Scope::Account, kAdministration},
    // Price columns
    {"QSYSTGetUsrPriceByUsrId", "QDataByInt", Access::Read, 0, 0, &getUsrPriceByUsrId, Scope::Account, kAdministration},
    {"UUSERUpdateUsrPrice", "UDeltaData", Access::Write, roUserBillPrice, kAdd | kModify, &updateUsrPrice, Scope::Account, kAdministration},
    // Group menu forms
    {"QUSEROpenForm", "QDataByInt", Access::Read, roUserGrpForm, kLook, &openForm, Scope::Account, kAdministration},
    {"QUSEROpenGrpForm", "QDataByInt", Access::Read, roUserGrpForm, kLook, &openGrpForm, Scope::Account, kAdministration},
    {"UUSERUpdateGrpForm", "UDeltaData", Access::Write, roUserGrpForm, kAdd | kModify, &updateGrpForm, Scope::Account, kAdministration},
    // Password, parameters, switches
    {"UUSERUpdateNewPass", "UDeltaData", Access::Write, 0, 0, &updateNewPass, Scope::Account, kAdministration, &prepareNewPass},
    {"QSYSTGetSysPara", "QDataByStr", Access::Read, 0, 0, &getSysPara, Scope::Account, kAdministration},
    {"QSYSTGetDesc", "QDataByInt", Access::Read, 0, 0, &getDesc, Scope::Account, kAdministration},
    {"UUSERUpdateDesc", "UDeltaData", Access::Write, 0, 0, &updateDesc, Scope::Account, kAdministration},
    // Restore, clearing, SQL executor
    {"UUSERUpdateReBackUp", "UDeltaData", Access::Write, 0, 0, &updateReBackUp, Scope::Own, kAdministration},
    {"QUSERGetBackUpList", "QDataByInt", Access::Read, roReBackUp, 1023, &getBackUpList, Scope::Own,
     unscoped("the names and times of the company's own backups, under the restore right")},
    {"UUSERUpdateQingkong", "UDeltaData", Access::Write, 0, 0, &updateQingkong, Scope::Own, kAdministration},
    {"UUSERExecSQL", "UDeltaData", Access::Write, 0, 0, &execSql, Scope::Own, kAdministration},
};

}  // namespace

void registerUSERAdmin(CommandRegistry& r) { r.add(kUSERAdminCommands); }

}  // namespace belq::server
