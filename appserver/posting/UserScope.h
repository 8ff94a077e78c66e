#pragma once
// One scope for every command: what a user may read and change. A user who is neither user 1 nor a
// system user reads and changes only his own bills without LOOKOTHERBILL (BillManID; a reversing bill
// is the reversed bill's maker's, scopeOwnerCondition in store/ScopeViews.h), uses only the
// partners, warehouses, goods and money accounts granted to him where his "all" flag is not set, and
// reads no cost column without LOOKPRICE. The flags are those in force at the call (the dispatcher
// reads them per call, refreshIdentity); the grants are read from the account set when first needed
// in a call.
//
// Each command row declares what it reaches (Reach, core/Command.h); the dispatcher applies the
// row (the bill a command names, the cost columns of its answers), and the bill paths that only the
// posting engine can see (the deltas of a save, the settled rows) ask the same object.
// Refusals: a bill outside the scope is "无单据信息" (as when it cannot be loaded); a partner,
// warehouse, goods or money account outside the grants "您没有使用该往来单位的权限！" and so on.

#include "core/Session.h"
#include "store/Packet.h"
#include "store/ScopeViews.h"
#include "store/Store.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace belq::server {

namespace posting {
struct BillType;
}

enum class Granted { TradeUnit, Warehouse, Goods, MoneyAccount };

// Re-reads the user's flags (LOOKOTHERBILL, LOOKPRICE, SYS) from the account set, so that a change by an
// administrator holds from the next call on. No change for a session without a user.
void refreshIdentity(sqlite3* accountDb, Identity* who);

class UserScope {
public:
    UserScope(sqlite3* db, const Identity& who);

    // User 1 and system users see everything.
    bool unlimited() const { return who_.userIdx == 1 || who_.sysUser; }
    bool seesOtherBills() const { return unlimited() || who_.lookOtherBill; }
    bool seesCosts() const { return who_.userIdx == 1 || who_.lookPrice; }

    // The granted keys of a kind; nullopt: all.
    const std::optional<QList<int64_t>>& granted(Granted kind);
    // Whether the kind is narrowed to the user's grants (his "all" flag is off).
    bool narrowed(Granted kind) const;
    // Whether the key is granted (a key of 0 or less names nothing and passes).
    bool allows(Granted kind, int64_t key);
    // The SQL condition over a bill header (alias `h`) that keeps the bills of the type in scope: the
    // caller's own without LOOKOTHERBILL (and the reversing bills of his own, whoever reversed them),
    // whose header's partner, warehouse, goods and account columns are granted, as the header's `scope`
    // lines declare them (data/AccountSchema.txt, the declaration the views are made from; the lines'
    // are checked where a save writes them). "1" when nothing is narrowed, or when the call reads
    // through the caller's views (they apply it).
    QString billCondition(const posting::BillType& t, const QString& h);
    // Whether the stored bill is in scope; false with "无单据信息" in *error otherwise (also for a bill that
    // does not exist).
    bool billInScope(const posting::BillType& t, int64_t idx, QString* error);
    // Whether every partner, warehouse, money account and goods that the deltas would leave on the bill
    // is granted (inserted rows and changed values; the stored rows are checked by billInScope): the
    // columns the header's and the lines' `scope` lines declare, as the views read them.
    bool deltasInScope(const posting::BillType& t, const DeltaPacket* header, const DeltaPacket* lines, QString* error);

    // Empties the cost columns of `table` in the packet when the user may not see costs; the columns
    // stay, so that a window finds every field it reads.
    void hideCosts(DataPacket& p, const QString& table) const;
    // The same for an answer streamed from a statement: the shape that empties its cost columns of `table`.
    AnswerShape costsHidden(sqlite3_stmt* st, const QString& table) const;

private:
    bool keyAllowed(Granted kind, const Variant& v, QString* error);
    sqlite3* db_;
    Identity who_;
    std::optional<QList<int64_t>> grants_[4];
    bool read_[4] = {false, false, false, false};
};

// True when the user finds only the goods granted to him (STM_USRGOODS): neither the super user nor
// a system user, and without the all-goods flag (LOOKGoods).
bool goodsGrantedOnly(sqlite3* db, const Identity& who);

namespace lists {

// The keys of the warehouses, money accounts or partners a user may use: nullopt for "all" (a system
// user, user 1, a user whose "all" flag is set, or, where the user records carry no such flag, a user
// without any grant), else the union of the user's grants in the grant tables (STM_USR* and
// BEIM_USER* tables with a user column and the key column).
enum class GrantKind { Warehouse, MoneyAccount, TradeUnit };
std::optional<QList<int64_t>> grantedKeys(sqlite3* db, int userIdx, bool sysUser, GrantKind kind);
// "IN (1,2,3)" of a key list (integers only); "IN (NULL)" for an empty list.
QString inList(const QList<int64_t>& keys);

}  // namespace lists

// The refusal text for a key outside the grants of a kind.
QString notGrantedText(Granted kind);

// Whether the user may see the prices of a bill type: its price right in STM_USRPRICE (the catalogue's
// `priceRight`), LOOKPRICE for a type without one; user 1 sees every price.
bool billPricesSeen(sqlite3* db, const Identity& who, int billType);

struct CommandContext;
struct CommandDef;
struct Reach;

// The scope that narrows a caller's reads beneath the handlers (store/ScopeViews.h): nothing for user 1,
// a system user or a user with every flag.
ScopeKey scopeKeyOf(const Identity& who);

// One read call of either server object on the caller's own connection of his account set, from before
// its transaction begins to after it ended: for a narrowed caller the connection carries his views
// (made again only when his scope changed), a read straight from a shadowed table is refused unless the
// row declares `fullTables`, and the dimensions the views applied are left on the session
// (Session::lastScopeApplied). A caller nothing narrows finds no views there.
class NarrowedReads {
public:
    NarrowedReads(DbPool& pool, const Identity& who, const Reach& reach, Session& session);
    ~NarrowedReads();
    NarrowedReads(const NarrowedReads&) = delete;
    NarrowedReads& operator=(const NarrowedReads&) = delete;
    // Cost columns were emptied in the call's answers.
    void costsHidden() { costs_ = true; }

private:
    ConnectionScope* scope_ = nullptr;
    DbPool& pool_;
    sqlite3* db_ = nullptr;  // the caller's connection: the pool may have closed it, and its scope with it (DbPool::settle)
    Session& session_;
    bool costs_ = false;
};

// The dispatcher's part of a row's reach for any server object: the partner, warehouse, goods or
// account an argument names must be granted and the bill an argument names in scope (false with the
// refusal in *error); afterwards the cost columns of the row's table are emptied in the answered
// packets, and a streamed answer not in `hiddenIn` that carries them is refused.
bool reachAllows(const std::function<sqlite3*()>& db, const Identity& who, const VariantList& args, const Reach& r, QString* error);
void reachHideCosts(const Identity& who, VariantList& args, const EncodedArgs& encoded, const std::vector<size_t>& hiddenIn, const Reach& r);

// The dispatcher's part of a row's Reach, inside the command's transaction: before the handler, the
// bill the row names must be in scope (false with the refusal in the context); after it, the cost
// columns of the row's table are emptied in the answered packets, the streamed ones too.
bool reachBefore(CommandContext& c, const CommandDef& def);
void reachAfter(CommandContext& c, const CommandDef& def);

}  // namespace belq::server
