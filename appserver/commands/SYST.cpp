// Commands of module SYST: numbering, bill loading and voiding, rights questions, grid settings, the
// company log-in and other system services.
#include "core/Command.h"
#include "posting/UserScope.h"

#include "core/Log.h"
#include "core/ServerContext.h"
#include "core/Throttle.h"
#include "posting/BillCode.h"
#include "posting/BillTypes.h"
#include "posting/Posting.h"
#include "store/FreeSqlPolicy.h"
#include "store/Packet.h"
#include "store/Passwords.h"
#include "store/Resolver.h"

namespace belq::server {

namespace {

// A packet argument that names the session's account set or user: empty passes, anything else must match.
bool sameOrEmpty(const Variant& v, int sessionValue) { return v.isNull() || v.toInt() == sessionValue; }

// QTwoDataByIntAndDate(bill type, account set, bill date, 0, var number, var packet, command, var flag):
// the flag going in false asks for a proposal, true takes the number.
bool getCodeByDjAndDate(CommandContext& c) {
    const int billType = c.args[0].toInt();
    const int account = c.args[1].toInt();
    if (account != 0 && account != c.who.accountIdx) return c.fail(QStringLiteral("帐套不符"));
    const bool take = c.args[7].toBool();
    const QDate day = c.args[2].toDateTime().date();
    c.args[4] = Variant(billCode(c.accountDb(), billType, day, take));
    return true;
}

// QTwoDataByIntAndDate(kind, account set, date, 0, var value, var packet, command, var flag): the
// clients' 20-second heartbeat; answers without touching a database.
bool getUpdateIdValue(CommandContext& c) {
    c.args[4] = Variant(int32_t(0));
    return true;
}

// QTwoDataByTwoInt(rights object, bit, packet user IDX, packet database name, command, var flag):
// answered for the session's user on the session's database; naming another user or database is refused.
bool personHasPur(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    if (!sameOrEmpty(c.args[2], c.who.userIdx)) return c.fail(QStringLiteral("只能查询当前用户的权限"));
    const QString db = c.args[3].isNull() ? QString() : c.args[3].toString().trimmed();
    if (!db.isEmpty() && db.compare(c.who.databaseName, Qt::CaseInsensitive) != 0) return c.fail(QStringLiteral("帐套不符"));
    return userHasRight(c.accountDb(), c.who.userIdx, c.args[0].toInt(), c.args[1].toInt()) ? true : c.fail(QStringLiteral("没有权限"));
}

// The WHERE part that keeps a navigation inside one bill type; the bills are those the caller's views
// show (his own without LOOKOTHERBILL, of granted partners, warehouses, goods and accounts). Binds ?2.
QString billScope(sqlite3* db, const BillTables& t, const Identity& who) {
    QString where = QStringLiteral(" h WHERE 1 = 1");
    if (t.shared) where += QStringLiteral(" AND BILLTYPEIDX = ?2");
    return where;
}

// QTwoDataByThreeIntAndStr(bill type, move, bill IDX, '', var header (in: account set), var lines
// (in: user IDX), command, var flag). Moves: 0 and 9 the bill of that IDX, 1 the previous, 2 the next
// (from a new bill, IDX -1: the last and the first), 3 the first, 4 the last. One handler for every
// bill type through the table of bill tables.
bool getDataByBtAndId(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    if (!sameOrEmpty(c.args[4], c.who.accountIdx)) return c.fail(QStringLiteral("帐套不符"));
    if (!sameOrEmpty(c.args[5], c.who.userIdx)) return c.fail(QStringLiteral("用户不符"));
    const int type = c.args[0].toInt();
    const BillTables* t = billTables(type);
    if (!t) return c.fail(QStringLiteral("未知的单据类型：%1").arg(type));
    const int move = c.args[1].toInt();
    const int64_t idx = c.args[2].toInt64();
    QString order;
    switch (move) {
        case 0:
        case 9:
            order = QStringLiteral(" AND IDX = ?1");
            break;
        case 1:
            order = idx > 0 ? QStringLiteral(" AND IDX < ?1 ORDER BY IDX DESC") : QStringLiteral(" ORDER BY IDX DESC");
            break;
        case 2:
            order = QStringLiteral(" AND IDX > ?1 ORDER BY IDX");
            break;
        case 3:
            order = QStringLiteral(" ORDER BY IDX");
            break;
        case 4:
            order = QStringLiteral(" ORDER BY IDX DESC");
            break;
        default:
            return c.fail(QStringLiteral("无效的移动方式：%1").arg(move));
    }
    sqlite3* db = c.accountDb();
    const QString header = QString::fromLatin1(t->header);
    int64_t found = 0;
    {
        Stmt st(db, QStringLiteral("SELECT IDX FROM %1%2%3 LIMIT 1").arg(header, billScope(db, *t, c.who), order));
        st.bind(1, idx).bind(2, int64_t(type));
        if (!st.step()) return c.fail(QStringLiteral("无单据信息"));
        found = st.int64(0);
    }
    const UserScope scope(db, c.who);
    // A print (move 9) loads the header with the names the bill prints.
    Stmt h(db, posting::headerSelect(type, header, move == 9));
    h.bind(1, found);
    if (move == 9 && sqlite3_bind_parameter_count(h.get()) > 1) h.bind(2, posting::settledBillsText(db, type, found));
    const AnswerShape headCosts = scope.costsHidden(h.get(), header);
    c.answer(4, h.get(), &headCosts);
    if (t->lines) {
        const QString lineTable = QString::fromLatin1(t->lines);
        const bool sno = describedTable(lineTable).has("SNO");
        Stmt l(db, QStringLiteral("SELECT * FROM %1 WHERE MAINTABLEIDX = ?1 ORDER BY %2IDX").arg(lineTable, sno ? QStringLiteral("SNO, ") : QString()));
        l.bind(1, found);
        const AnswerShape lineCosts = scope.costsHidden(l.get(), lineTable);
        c.answer(5, l.get(), &lineCosts);
    } else {
        c.args[5] = Variant(DataPacket());
    }
    return true;
}

// UTwoDeltaData(bill type, bill IDX, user name, var action (1 void, 2 unvoid), var account set, var
// flag, var error, command). An audited bill is not voided, a void bill not voided again, and only a
// void bill is unvoided; the rights are the bill type's void (256) and unvoid (512) bits. Neither touches
// the books, so a bill of a closed month is voided and unvoided like any other.
bool updateCancleBill(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    if (!sameOrEmpty(c.args[4], c.who.accountIdx)) return c.fail(QStringLiteral("帐套不符"));
    const int type = c.args[0].toInt();
    const BillTables* t = billTables(type);
    if (!t) return c.fail(QStringLiteral("未知的单据类型：%1").arg(type));
    const int action = c.args[3].toInt();
    if (action != 1 && action != 2) return c.fail(QStringLiteral("无效的作废操作"));
    sqlite3* db = c.accountDb();
    if (!userHasRight(db, c.who.userIdx, type, action == 1 ? 256 : 512))
        return c.fail(action == 1 ? QStringLiteral("您没有作废该单据的权限！") : QStringLiteral("您没有反作废该单据的权限！"));
    const QString header = QString::fromLatin1(t->header);
    const int64_t idx = c.args[1].toInt64();
    bool audited = false, cancelled = false;
    {
        Stmt st(db,
                QStringLiteral("SELECT AUDIT, ISCANCLE FROM %1 WHERE IDX = ?1%2").arg(header, t->shared ? QStringLiteral(" AND BILLTYPEIDX = ?2") : QString()));
        st.bind(1, idx).bind(2, int64_t(type));
        if (!st.step()) return c.fail(QStringLiteral("单据不存在"));
        audited = st.int64(0) != 0;
        cancelled = st.int64(1) != 0;
    }
    if (action == 1 && audited) return c.fail(QStringLiteral("单据已审核，不能作废！"));
    if (action == 1 && cancelled) return c.fail(QStringLiteral("单据已作废！"));
    if (action == 2 && !cancelled) return c.fail(QStringLiteral("单据未作废，不能反作废！"));
    DeltaPacket d;
    d.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("ISCANCLE"), FieldType::Boolean, 0, false}};
    DeltaRow r;
    r.kind = ChangeKind::Modify;
    r.original = {Variant(idx), Variant(cancelled)};
    r.current = {Variant(idx), Variant(action == 1)};
    r.changed = {false, true};
    d.rows.push_back(std::move(r));
    applyDelta(db, header, d, c.who.userName);
    return true;
}

// QDataByInt(account set, grid type, var packet, command, var flag): the stored column settings of a grid.
bool getGrideByType(CommandContext& c) { return c.answerRowsOf(QStringLiteral("SELECT * FROM STM_GRIDECONFIG WHERE TYPEIDX = ?1 ORDER BY IDX")); }

// QDataByStr(account set, company account, var data, command, var flag), by the data going in:
//   the text "IDX"      -> the company's IDX (0: no such company);
//   the text "Version"  -> the company's edition;
//   [typed password]    -> whether it is the company password (an array of one text). A match binds
//                          the session to the company (and to no account set and no user yet); a
//                          mismatch leaves the session as it was.
// The stored password is never answered: the company password is kept as a salted hash.
bool getPassByCode(CommandContext& c) {
    const QString code = c.args[1].toString().trimmed();
    sqlite3* sys = c.pool.system();
    int64_t idx = 0, edition = 0;
    QString hash;
    {
        Stmt st(sys, QStringLiteral("SELECT IDX, EDITION, PWDHASH FROM DEIM_CORP WHERE CORPCODE = ?1"));
        st.bind(1, code);
        if (!code.isEmpty() && st.step()) {
            idx = st.int64(0);
            edition = st.int64(1);
            hash = st.text(2);
        }
    }
    const Variant& data = c.args[2];
    if (data.kind() == VariantKind::Text) {
        const QString key = data.toString().trimmed();
        if (key.compare(QLatin1String("IDX"), Qt::CaseInsensitive) == 0) {
            c.args[2] = Variant(int32_t(idx));
            return true;
        }
        if (key.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0) {
            c.args[2] = Variant(int32_t(edition));
            return true;
        }
    }
    if (data.kind() == VariantKind::Array && data.list().size() == 1 && data.list()[0].kind() == VariantKind::Text) {
        // Every check is counted, also for an account that does not exist, so that guessing learns nothing.
        const QString typed = data.list()[0].toString();
        const CheckResult r = throttledCheck(c.server, c.peerAddress, companyKey(code), QStringLiteral("company log-in"),
                                             [&] { return idx > 0 && verifyPassword(hash, typed, c.peerAddress); });
        if (r == CheckResult::Locked) return c.fail(lockedText());
        const bool match = r == CheckResult::Match;
        if (match) {
            QString error;
            if (!bindSession(c.server, c.pool, c.session, int(idx), 0, 0, &error)) return c.fail(error);
        }
        c.args[2] = Variant(match);
        return true;
    }
    return c.fail(QStringLiteral("不提供公司密码：请发送输入的密码以验证"));
}

constexpr CommandDef kSYSTCommands[] = {
    {"QSYSTGetCodeByDJAndDate", "QTwoDataByIntAndDate", Access::Write, 0, 0, &getCodeByDjAndDate, Scope::Account, unscoped("bill numbers")},
    {"QSYSTGetUpdateIdValue", "QTwoDataByIntAndDate", Access::Read, 0, 0, &getUpdateIdValue, Scope::Own, unscoped("the heartbeat")},
    {"QSYSTPersonHasPur", "QTwoDataByTwoInt", Access::Read, 0, 0, &personHasPur, Scope::Account, unscoped("the caller's own rights")},
    {"QSYSTGetDataByBtAndId", "QTwoDataByThreeIntAndStr", Access::Read, 0, 0, &getDataByBtAndId, Scope::Account,
     Reach{.what = kBills | kPartners | kWarehouses | kGoods | kAccounts | kCosts,
           .how = "the navigation moves over the bills the caller's views show and empties the cost columns of the bill type's tables"}},
    {"USYSTUpdateCancleBill", "UTwoDeltaData", Access::Write, 0, 0, &updateCancleBill, Scope::Account, oneBill(0, 1)},
    {"QSYSTGetGrideByType", "QDataByInt", Access::Read, 0, 0, &getGrideByType, Scope::Account, unscoped("grid layouts")},
    {"QSYSTGetPassByCode", "QDataByStr", Access::Read, 0, 0, &getPassByCode, Scope::System, unscoped("the company log-in")},
};

}  // namespace

void registerSYST(CommandRegistry& r) { r.add(kSYSTCommands); }

}  // namespace belq::server
