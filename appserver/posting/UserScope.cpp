#include "UserScope.h"

#include <algorithm>

#include "BillCatalogue.h"
#include "core/Command.h"
#include "store/DeltaValues.h"

#include "posting/BillTypes.h"
#include "store/FreeSqlPolicy.h"
#include "store/WriteScope.h"

namespace belq::server {

namespace {

// The columns of a bill that name something granted: on the header and on the lines.
struct Named {
    Granted kind;
    QString column;
    bool onLines;
};

Granted grantedOf(ScopeDim d) {
    switch (d) {
        case kScopeWarehouse:
            return Granted::Warehouse;
        case kScopeGoods:
            return Granted::Goods;
        case kScopeAccount:
            return Granted::MoneyAccount;
        default:
            return Granted::TradeUnit;
    }
}

// What the header's and the lines' scope declarations name (data/AccountSchema.txt, the `scope` lines
// the views read through too): reads and writes follow one declaration.
QList<Named> namedColumns(const posting::BillType& t) {
    QList<Named> n;
    const auto add = [&](const char* table, bool onLines) {
        const ScopeTable* s = table ? scopeTable(QString::fromLatin1(table)) : nullptr;
        if (!s) return;
        for (int d = 0; d < kScopeDims; ++d)
            for (const QString& column : s->keys[d]) n << Named{grantedOf(ScopeDim(d)), column, onLines};
    };
    add(t.header, false);
    add(t.lines, true);
    return n;
}

// Whether the bill (its header under `h`) is the user's, as its header's scope declares it (BillManID;
// a reversing bill the owner of the bill it reverses); empty: the header declares no owner.
QString ownerCondition(const posting::BillType& t, const QString& h, int64_t user) {
    const ScopeTable* s = scopeTable(QString::fromLatin1(t.header));
    return s ? scopeOwnerCondition(*s, h, user) : QString();
}

ScopeDim dimOf(Granted kind) {
    switch (kind) {
        case Granted::TradeUnit:
            return kScopePartner;
        case Granted::Warehouse:
            return kScopeWarehouse;
        case Granted::Goods:
            return kScopeGoods;
        case Granted::MoneyAccount:
            return kScopeAccount;
    }
    return kScopePartner;
}

}  // namespace

QString notGrantedText(Granted kind) { return grantRefusalText(dimOf(kind)); }

bool billPricesSeen(sqlite3* db, const Identity& who, int billType) {
    if (who.userIdx == 1) return true;
    const bills::BillKind* k = bills::billKind(billType);
    if (!k || !k->priceRight) return who.lookPrice;
    Stmt st(db, QStringLiteral("SELECT %1 FROM STM_USRPRICE WHERE USERIDX = ?1").arg(QLatin1String(k->priceRight)));
    st.bind(1, int64_t(who.userIdx));
    return st.step() && st.int64(0) != 0;
}

void refreshIdentity(sqlite3* db, Identity* who) {
    if (!who->hasUser() || !db) return;
    static const QString sql =
        QStringLiteral("SELECT SYS, LOOKOTHERBILL, LOOKPRICE, LOOKDanwei, LOOKCangku, LOOKGoods, LOOKZhanghu FROM main.STM_USR WHERE IDX = ?1");
    Stmt st(db, sql);
    st.bind(1, int64_t(who->userIdx));
    if (!st.step()) {
        // The user was removed: nothing beyond his own bills, no costs, no grants.
        who->sysUser = who->lookOtherBill = who->lookPrice = false;
        for (bool& f : who->lookAll) f = false;
        return;
    }
    who->sysUser = st.int64(0) != 0;
    who->lookOtherBill = st.int64(1) != 0;
    who->lookPrice = st.int64(2) != 0;
    for (int i = 0; i < 4; ++i) who->lookAll[i] = st.int64(3 + i) != 0;
}

UserScope::UserScope(sqlite3* db, const Identity& who) : db_(db), who_(who) {}

const std::optional<QList<int64_t>>& UserScope::granted(Granted kind) {
    const int i = int(kind);
    if (read_[i]) return grants_[i];
    read_[i] = true;
    if (unlimited()) return grants_[i];
    switch (kind) {
        case Granted::TradeUnit:
            grants_[i] = lists::grantedKeys(db_, who_.userIdx, who_.sysUser, lists::GrantKind::TradeUnit);
            break;
        case Granted::Warehouse:
            grants_[i] = lists::grantedKeys(db_, who_.userIdx, who_.sysUser, lists::GrantKind::Warehouse);
            break;
        case Granted::MoneyAccount:
            grants_[i] = lists::grantedKeys(db_, who_.userIdx, who_.sysUser, lists::GrantKind::MoneyAccount);
            break;
        case Granted::Goods:
            if (goodsGrantedOnly(db_, who_)) {
                QList<int64_t> keys;
                Stmt st(db_, QStringLiteral("SELECT GOODSIDX FROM STM_USRGOODS WHERE USERIDX = ?1"));
                st.bind(1, int64_t(who_.userIdx));
                while (st.step()) keys << st.int64(0);
                grants_[i] = keys;
            }
            break;
    }
    return grants_[i];
}

bool UserScope::narrowed(Granted kind) const { return !unlimited() && !who_.lookAll[dimOf(kind)]; }

bool UserScope::allows(Granted kind, int64_t key) {
    if (key <= 0 || !narrowed(kind)) return true;
    // One look-up on the grant tables' indexes, not the whole list.
    Stmt st(db_, QStringLiteral("SELECT ") + scopeGrantCondition(who_.userIdx, dimOf(kind), QStringLiteral("?1")));
    st.bind(1, key);
    return st.step() && st.int64(0) != 0;
}

QString UserScope::billCondition(const posting::BillType& t, const QString& h) {
    // A read through the caller's views: the header's view applies the same conditions.
    if (narrowedReads(db_)) return QStringLiteral("1");
    QStringList parts;
    if (const QString owner = ownerCondition(t, h, who_.userIdx); !seesOtherBills() && !owner.isEmpty()) parts << owner;
    if (!unlimited()) {
        // The header's partner, warehouses, accounts and kit goods; what the lines name is checked where
        // it is written (deltasInScope), so that a user still sees and changes his own bill whose line
        // names goods he was granted when he wrote it.
        for (const Named& n : namedColumns(t)) {
            if (n.onLines || !narrowed(n.kind)) continue;
            const QString column = QStringLiteral("%1.%2").arg(h, n.column);
            parts << QStringLiteral("(ifnull(%1, 0) <= 0 OR %2)").arg(column, scopeGrantCondition(who_.userIdx, dimOf(n.kind), column));
        }
    }
    return parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND "));
}

bool UserScope::billInScope(const posting::BillType& t, int64_t idx, QString* error) {
    QString where = billCondition(t, QStringLiteral("h"));
    // Nothing narrowed: whether the bill exists and is of the type the command's own checks say. A read
    // through the caller's views asks the header's view.
    if (where == QLatin1String("1") && !narrowedReads(db_)) return true;
    if (t.shared) where += QStringLiteral(" AND h.BILLTYPEIDX = %1").arg(t.type);
    Stmt st(db_, QStringLiteral("SELECT 1 FROM %1 h WHERE h.IDX = ?1 AND %2").arg(L(t.header), where));
    st.bind(1, idx);
    if (st.step()) return true;
    *error = QStringLiteral("无单据信息");
    return false;
}

bool UserScope::keyAllowed(Granted kind, const Variant& v, QString* error) {
    if (v.isNull()) return true;
    if (allows(kind, v.toInt64())) return true;
    *error = notGrantedText(kind);
    return false;
}

bool UserScope::deltasInScope(const posting::BillType& t, const DeltaPacket* header, const DeltaPacket* lines, QString* error) {
    if (unlimited()) return true;
    for (const Named& n : namedColumns(t)) {
        const DeltaPacket* d = n.onLines ? lines : header;
        if (!d) continue;
        const QString& field = n.column;
        const int f = d->fieldIndex(field);
        if (f < 0) continue;
        for (const DeltaRow& r : d->rows) {
            if (r.kind == ChangeKind::Delete) continue;
            if (r.kind == ChangeKind::Modify && !lists::changes(*d, r, field)) continue;
            if (!keyAllowed(n.kind, lists::valueAfter(*d, r, field), error)) return false;
        }
    }
    return true;
}

void UserScope::hideCosts(DataPacket& p, const QString& table) const {
    if (seesCosts()) return;
    const QByteArray t = table.toUtf8();
    for (int i = 0; i < p.fields.size(); ++i) {
        if (!freeSqlCostColumn(t.constData(), p.fields[i].name.toUtf8().constData())) continue;
        for (VariantList& row : p.rows) row[size_t(i)] = Variant();
    }
}

AnswerShape UserScope::costsHidden(sqlite3_stmt* st, const QString& table) const {
    AnswerShape shape;
    if (!seesCosts()) shape.blankCosts(st, table.toUtf8().constData());
    return shape;
}

}  // namespace belq::server

namespace belq::server {

ScopeKey scopeKeyOf(const Identity& who) {
    if (!who.hasUser() || !who.hasAccount()) return ScopeKey{};
    return scopeKeyOf(who.userIdx, who.sysUser, who.lookOtherBill, who.lookAll);
}

NarrowedReads::NarrowedReads(DbPool& pool, const Identity& who, const Reach& reach, Session& session) : pool_(pool), session_(session) {
    session_.setLastScopeApplied(0);
    if (!who.hasAccount()) return;
    // Before the user's log-in the session has no scope of its own: nothing narrows its reads, and the
    // views of whoever the connection served before go like those of any caller nothing narrows.
    const ScopeKey k = who.hasUser() ? scopeKeyOf(who) : ScopeKey{};
    sqlite3* db = pool.get(who.databaseName);
    if (!k.any()) {
        // A connection that served a narrowed caller before loses his views.
        if (ConnectionScope* s = ConnectionScope::find(db)) s->useViews(k);
        return;
    }
    db_ = db;
    scope_ = &ConnectionScope::of(db);
    scope_->useViews(k);
    scope_->beginCall(reach.fullTables != nullptr);
}

NarrowedReads::~NarrowedReads() {
    // A connection whose rollback was refused is closed with its scope before the call ends: the
    // call's record goes with it.
    if (!scope_ || !pool_.holds(db_)) return;
    session_.setLastScopeApplied(scope_->endCall() | (costs_ ? unsigned(kCosts) : 0u));
}

bool reachAllows(const std::function<sqlite3*()>& db, const Identity& who, const VariantList& args, const Reach& r, QString* error) {
    if (!who.hasUser() || !who.hasAccount()) return true;
    if (who.userIdx == 1 || who.sysUser) return true;
    auto arg = [&](int i) { return i >= 0 && size_t(i) < args.size() ? args[size_t(i)].toInt64() : int64_t(0); };
    std::optional<UserScope> scope;
    auto get = [&]() -> UserScope& {
        if (!scope) scope.emplace(db(), who);
        return *scope;
    };
    const struct {
        int argIdx;
        Granted kind;
    } keys[] = {{r.partnerArg, Granted::TradeUnit}, {r.warehouseArg, Granted::Warehouse}, {r.goodsArg, Granted::Goods}, {r.accountArg, Granted::MoneyAccount}};
    for (const auto& k : keys) {
        if (k.argIdx >= 0 && !get().allows(k.kind, arg(k.argIdx))) {
            *error = notGrantedText(k.kind);
            return false;
        }
    }
    // A bill IDX of 0 or less names no bill (an empty form, the layout of a new bill).
    if (r.billIdxArg < 0 || arg(r.billIdxArg) <= 0) return true;
    const int type = r.billType > 0 ? r.billType : int(arg(r.billTypeArg));
    const posting::BillType* t = posting::billType(type);
    if (!t) return true;  // the handler refuses an unknown bill type
    return get().billInScope(*t, arg(r.billIdxArg), error);
}

void reachHideCosts(const Identity& who, VariantList& args, const EncodedArgs& encoded, const std::vector<size_t>& hiddenIn, const Reach& r) {
    if (!r.costTable) return;
    UserScope scope(nullptr, who);
    if (scope.seesCosts()) return;
    const QString table = QString::fromLatin1(r.costTable);
    const QByteArray t = table.toLatin1();
    const auto anyCost = [&](const QVector<FieldDef>& fields) {
        for (const FieldDef& f : fields)
            if (freeSqlCostColumn(t.constData(), f.name.toUtf8().constData())) return true;
        return false;
    };
    for (Variant& v : args) {
        const DataPacket* p = v.packet();
        if (!p || !anyCost(p->fields)) continue;
        DataPacket copy = *p;
        scope.hideCosts(copy, table);
        v = Variant(std::move(copy));
    }
    // Streamed answers are emptied as they are written (CommandContext::answer); one written another way
    // that carries cost columns is refused rather than sent.
    for (const auto& e : encoded) {
        if (std::find(hiddenIn.begin(), hiddenIn.end(), e.first) != hiddenIn.end()) continue;
        if (anyCost(e.second->fields)) throw DbError(QStringLiteral("成本列不能在已写成的结果中隐藏"));
    }
}

bool reachBefore(CommandContext& c, const CommandDef& def) {
    const Reach& r = def.reach;
    if (r.costTable && !UserScope(nullptr, c.who).seesCosts()) c.hiddenCostTable = r.costTable;
    QString error;
    if (!reachAllows([&] { return c.accountDb(); }, c.who, c.args, r, &error)) return c.fail(error);
    return true;
}

void reachAfter(CommandContext& c, const CommandDef& def) { reachHideCosts(c.who, c.args, c.encoded, c.costsHiddenIn, def.reach); }

bool goodsGrantedOnly(sqlite3* db, const Identity& who) {
    if (who.userIdx == 1 || who.sysUser) return false;
    Stmt st(db, QStringLiteral("SELECT LOOKGoods FROM STM_USR WHERE IDX = ?1"));
    st.bind(1, int64_t(who.userIdx));
    return !st.step() || st.int64(0) == 0;
}

namespace lists {

std::optional<QList<int64_t>> grantedKeys(sqlite3* db, int userIdx, bool sysUser, GrantKind kind) {
    if (sysUser || userIdx == 1) return std::nullopt;
    const char* allFlag = nullptr;
    ScopeDim dim = kScopePartner;
    switch (kind) {
        case GrantKind::Warehouse:
            allFlag = "LOOKCangku";
            dim = kScopeWarehouse;
            break;
        case GrantKind::MoneyAccount:
            allFlag = "LOOKZhanghu";
            dim = kScopeAccount;
            break;
        case GrantKind::TradeUnit:
            allFlag = "LOOKDanwei";
            dim = kScopePartner;
            break;
    }
    {
        Stmt st(db, QStringLiteral("SELECT %1 FROM main.STM_USR WHERE IDX = ?1").arg(QLatin1String(allFlag)));
        st.bind(1, int64_t(userIdx));
        if (st.step() && st.int64(0) != 0) return std::nullopt;
    }
    // The grant tables the schema description declares for the kind.
    QList<int64_t> keys;
    for (const ScopeTable& t : scopeTables()) {
        if (t.grantOf != int(dim)) continue;
        Stmt st(db, QStringLiteral("SELECT \"%1\" FROM main.\"%2\" WHERE \"%3\" = ?1").arg(t.grantKey, t.name, t.grantUser));
        st.bind(1, int64_t(userIdx));
        while (st.step())
            if (!keys.contains(st.int64(0))) keys << st.int64(0);
    }
    return keys;
}

QString inList(const QList<int64_t>& keys) {
    if (keys.isEmpty()) return QStringLiteral("IN (NULL)");
    QStringList parts;
    for (int64_t k : keys) parts << QString::number(k);
    return QStringLiteral("IN (") + parts.join(QLatin1Char(',')) + QStringLiteral(")");
}

}  // namespace lists

}  // namespace belq::server
