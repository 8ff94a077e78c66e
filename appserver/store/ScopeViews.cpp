#include "ScopeViews.h"

#include "BillCatalogue.h"
#include "FreeSqlPolicy.h"
#include "Store.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace belq::server {

namespace {

// The declarations as the build wrote them: table, kind, and the kind's words.
struct ScopeRow {
    const char* table;
    const char* kind;
    const char* a;
    const char* b;
    const char* c;
};
constexpr ScopeRow kScopeRows[] = {
#include "ScopeTables.inc"
};

const char* const kDimWords[kScopeDims] = {"partner", "warehouse", "goods", "account"};

int dimOfWord(const char* w) {
    for (int d = 0; d < kScopeDims; ++d)
        if (qstricmp(w, kDimWords[d]) == 0) return d;
    return -1;
}

QString scopeQuoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// How a condition asks whether a key is granted: looked up on the grant tables' indexes (free SQL's
// views, the writer's checks), or in the connection's kept sets of the caller's grants (the handler views
// of a narrowed caller's own connection, see grantedFunction below).
enum class GrantForm { Index, KeptSets };

// The kept sets' test of a row's keys (pairs "dimension, key column"), all in one call: each key names
// nothing (null, 0 or less) or a granted one.
QString keptGrantTest(int64_t user, const QStringList& pairs) {
    return pairs.isEmpty() ? QString() : QStringLiteral("belq_scope_granted(%1, %2)").arg(user).arg(pairs.join(QStringLiteral(", ")));
}

// The conditions of a row's own key columns and owner; in the kept sets' form the keys go to `kept` as
// pairs, for one call over all of a row's keys (keptGrantTest).
QStringList ownConditions(const ScopeKey& k, const ScopeTable& t, const QString& alias, unsigned* applied, GrantForm form, QStringList* kept) {
    QStringList where;
    if (k.ownBills && !t.owner.isEmpty()) {
        where << scopeOwnerCondition(t, alias, k.user);
        *applied |= kBills;
    }
    for (int d = 0; d < kScopeDims; ++d) {
        if (!k.narrowed[d]) continue;
        for (const QString& col : t.keys[d]) {
            const QString c = alias + QLatin1Char('.') + scopeQuoted(col);
            if (form == GrantForm::KeptSets)
                *kept << QStringLiteral("%1, %2").arg(d).arg(c);
            else
                where << QStringLiteral("(ifnull(%1, 0) <= 0 OR %2)").arg(c, scopeGrantCondition(k.user, ScopeDim(d), c));
            *applied |= appliedBit(ScopeDim(d));
        }
    }
    return where;
}

// The bill types by header table (a shared header holds several), in catalogue order.
const QList<QPair<QString, QStringList>>& scopeBillHeaders() {
    static const QList<QPair<QString, QStringList>> out = [] {
        QList<QPair<QString, QStringList>> o;
        for (const bills::BillKind& b : bills::kBillKinds) {
            const QString header = QString::fromLatin1(b.header);
            auto it = std::find_if(o.begin(), o.end(), [&](const auto& p) { return p.first.compare(header, Qt::CaseInsensitive) == 0; });
            if (it == o.end()) it = o.insert(o.end(), {header, {}});
            it->second << QString::number(b.type);
        }
        return o;
    }();
    return out;
}

// Looked up for every statement prepared on any connection: shared by the readers, and skipped while no
// connection has an owner.
std::atomic<int> scopeOwnerCount{0};
std::shared_mutex& scopeOwnersMutex() {
    static std::shared_mutex m;
    return m;
}
QHash<sqlite3*, ConnectionScope*>& scopeOwners() {
    static QHash<sqlite3*, ConnectionScope*> r;
    return r;
}

bool isMainSchema(const char* database) { return database && sqlite3_stricmp(database, "main") == 0; }

void execOrThrow(sqlite3* db, const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        throw scopeSetupError(db, text);
    }
}

}  // namespace

QString scopeOwnerCondition(const ScopeTable& t, const QString& alias, int64_t user) {
    if (t.owner.isEmpty()) return QString();
    const QString owner = scopeQuoted(t.owner);
    if (t.reversalState.isEmpty() || t.reversalPair.isEmpty()) return QStringLiteral("%1.%2 IS %3").arg(alias, owner).arg(user);
    // The reversed bill's owner is looked up by its key only for a reversing bill.
    return QStringLiteral("(CASE WHEN %1.%2 = 2 THEN (SELECT Reversed.%4 FROM main.%5 Reversed WHERE Reversed.IDX = %1.%3) ELSE %1.%4 END) IS %6")
        .arg(alias, scopeQuoted(t.reversalState), scopeQuoted(t.reversalPair), owner, scopeQuoted(t.name))
        .arg(user);
}

QString scopeGrantCondition(int64_t user, ScopeDim d, const QString& column) {
    // A row-value IN over the whole grant table: the planner looks each (user, key) up on the table's
    // unique (user, key) index itself, with nothing made per statement (a correlated subquery would run
    // once per row, an IN over the user's keys would copy them into a temporary index each time the
    // statement runs).
    QStringList parts;
    for (const ScopeTable& t : scopeTables())
        if (t.grantOf == int(d))
            parts << QStringLiteral("(%1, %2) IN (SELECT %3, %4 FROM main.%5)")
                         .arg(QString::number(user), column, scopeQuoted(t.grantUser), scopeQuoted(t.grantKey), scopeQuoted(t.name));
    return parts.isEmpty() ? QStringLiteral("0") : QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

unsigned appliedBit(ScopeDim d) {
    switch (d) {
        case kScopePartner:
            return kPartners;
        case kScopeWarehouse:
            return kWarehouses;
        case kScopeGoods:
            return kGoods;
        case kScopeAccount:
            return kAccounts;
        default:
            return 0;
    }
}

QString appliedText(unsigned bits) {
    static const std::pair<unsigned, const char*> names[] = {{kBills, "bills"}, {kPartners, "partners"}, {kWarehouses, "warehouses"},
                                                             {kGoods, "goods"}, {kAccounts, "accounts"}, {kCosts, "costs"}};
    QStringList out;
    for (const auto& [bit, name] : names)
        if (bits & bit) out << QLatin1String(name);
    return out.join(QLatin1Char(','));
}

ScopeKey scopeKeyOf(int64_t user, bool sysUser, bool lookOtherBill, const bool allFlags[kScopeDims]) {
    ScopeKey k;
    if (user <= 0 || user == 1 || sysUser) return k;
    k.user = user;
    k.ownBills = !lookOtherBill;
    for (int d = 0; d < kScopeDims; ++d) k.narrowed[d] = !allFlags[d];
    return k;
}

const QHash<QString, ScopeTable>& scopeTables() {
    static const QHash<QString, ScopeTable> tables = [] {
        QHash<QString, ScopeTable> out;
        for (const ScopeRow& r : kScopeRows) {
            if (qstrcmp(r.kind, "held") == 0) continue;  // rights held by users (heldRights), no scope of reads
            const QString name = QString::fromLatin1(r.table);
            ScopeTable& t = out[name.toUpper()];
            t.name = name;
            const QString a = QString::fromLatin1(r.a);
            if (qstrcmp(r.kind, "owner") == 0)
                t.owner = a;
            else if (qstrcmp(r.kind, "reversal") == 0)
                t.reversalState = a, t.reversalPair = QString::fromLatin1(r.b);
            else if (qstrcmp(r.kind, "lines") == 0)
                t.header = a;
            else if (qstrcmp(r.kind, "ledger") == 0)
                t.ledger = true;
            else if (qstrcmp(r.kind, "derived") == 0)
                t.derived = true;
            else if (qstrcmp(r.kind, "names") == 0)
                t.names << a;
            else if (qstrcmp(r.kind, "made") == 0)
                t.takesMade = true;
            else if (qstrcmp(r.kind, "refers") == 0)
                t.refers << qMakePair(QString::fromLatin1(r.b), a);
            else if (qstrcmp(r.kind, "grant") == 0) {
                t.grantOf = dimOfWord(r.a);
                t.grantUser = QString::fromLatin1(r.b);
                t.grantKey = QString::fromLatin1(r.c);
            } else if (const int d = dimOfWord(r.kind); d >= 0)
                t.keys[d] << a;
        }
        return out;
    }();
    return tables;
}

const QList<HeldRight>& heldRights() {
    static const QList<HeldRight> rights = [] {
        QList<HeldRight> out;
        for (const ScopeRow& r : kScopeRows)
            if (qstrcmp(r.kind, "held") == 0)
                out.append({QString::fromLatin1(r.table), QString::fromLatin1(r.a), QString::fromLatin1(r.b), QString::fromUtf8(r.c)});
        return out;
    }();
    return rights;
}

unsigned scopeReachOf(const QString& table) {
    const ScopeTable* t = scopeTable(table);
    if (!t) return 0;
    unsigned bits = t->owner.isEmpty() && !t->ledger ? 0u : unsigned(kBills);
    for (int d = 0; d < kScopeDims; ++d)
        if (!t->keys[d].isEmpty()) bits |= appliedBit(ScopeDim(d));
    if (t->derived) bits |= kGoods | kWarehouses;
    if (!t->header.isEmpty() && t->header.compare(table, Qt::CaseInsensitive) != 0) bits |= scopeReachOf(t->header);
    return bits;
}

const ScopeTable* scopeTable(const QString& table) {
    const QString upper = table.toUpper();
    const auto it = scopeTables().constFind(upper);
    if (it != scopeTables().cend()) return &*it;
    for (const ScopeTable& t : scopeTables())
        if (t.derived && upper.startsWith(t.name.toUpper() + QLatin1Char('_'))) return &t;
    return nullptr;
}

namespace {

// A table's scope for one caller, in parts: the conditions over its own row (`alias`) and, for lines and
// settled rows, those over their header's row (alias H).
struct ScopeParts {
    QStringList own;
    const ScopeTable* header = nullptr;
    QStringList ofHeader;
    QStringList kept, keptOfHeader;  // the kept sets' form: the pairs of the row's and of its header's keys
    unsigned applied = 0;
};

ScopeParts scopeParts(const ScopeKey& k, const QString& table, const QString& alias, GrantForm form) {
    ScopeParts p;
    const ScopeTable* t = k.any() ? scopeTable(table) : nullptr;
    if (t && t->derived) {
        if (k.narrowed[kScopeGoods] || k.narrowed[kScopeWarehouse]) {
            p.own << QStringLiteral("0");
            p.applied |= (k.narrowed[kScopeGoods] ? unsigned(kGoods) : 0u) | (k.narrowed[kScopeWarehouse] ? unsigned(kWarehouses) : 0u);
        }
    } else if (t && t->grantOf < 0) {
        p.own << ownConditions(k, *t, alias, &p.applied, form, &p.kept);
        // Lines and settled rows go with their header.
        if (const ScopeTable* h = t->header.isEmpty() ? nullptr : scopeTable(t->header)) {
            p.ofHeader = ownConditions(k, *h, QStringLiteral("H"), &p.applied, form, &p.keptOfHeader);
            if (!p.ofHeader.isEmpty() || !p.keptOfHeader.isEmpty()) p.header = h;
        }
        // Ledger rows go with the bill that made them (rows of no bill type, such as opening balances,
        // belong to no user; a reversing bill's with its reversed bill); the row's own columns carry the
        // rest.
        if (t->ledger && k.ownBills) {
            QString cases;
            for (const auto& [header, types] : scopeBillHeaders()) {
                const ScopeTable* h = scopeTable(header);
                const QString owner = h ? scopeOwnerCondition(*h, QStringLiteral("B"), k.user) : QString();
                cases += QStringLiteral(" WHEN %1.BillType IN (%2) THEN EXISTS (SELECT 1 FROM main.%3 B WHERE B.IDX = %1.BillID AND %4)")
                             .arg(alias, types.join(QLatin1Char(',')), scopeQuoted(header),
                                  owner.isEmpty() ? QStringLiteral("B.BillManID IS %1").arg(k.user) : owner);
            }
            p.own << QStringLiteral("CASE") + cases + QStringLiteral(" ELSE 1 END");
            p.applied |= kBills;
        }
    }
    return p;
}

// The header tables that lines and settled rows go with, numbered for the verdicts a connection keeps
// (belq_scope_line below).
const QStringList& scopeHeaderTables() {
    static const QStringList out = [] {
        QStringList o;
        for (const ScopeTable& t : scopeTables())
            if (!t.header.isEmpty() && !o.contains(t.header.toUpper())) o << t.header.toUpper();
        o.sort();
        return o;
    }();
    return out;
}

// The SELECT of a table's view on a connection that serves narrowed reads (empty: the caller reads it
// whole). A line (or settled row) goes with its header: the connection keeps each header's verdict (may
// the caller see the bill?) once a statement has read it, so a line costs one lookup in memory instead of
// a second read of its header on every line of a report that joins the header itself. A header not yet
// judged is read once, by the subquery the second argument of ifnull runs only then. `stamp` names the
// views' scope: the verdicts of another scope are not taken.
QString scopeViewSelect(const ScopeKey& k, const ScopeTable& t, qint64 stamp, unsigned* applied) {
    const QString self = QStringLiteral("main.") + scopeQuoted(t.name);
    const ScopeParts p = scopeParts(k, t.name, self, GrantForm::KeptSets);
    *applied = p.applied;
    QStringList where = p.own;
    if (p.header) {
        QStringList ofHeader = p.ofHeader;
        if (!p.keptOfHeader.isEmpty()) ofHeader << keptGrantTest(k.user, p.keptOfHeader);
        const QString bill = self + QStringLiteral(".MAINTABLEIDX");
        const qsizetype number = scopeHeaderTables().indexOf(p.header->name.toUpper());
        QString line = QStringLiteral("belq_scope_line(%1, %2, %3, %4").arg(k.user).arg(stamp).arg(number).arg(bill);
        if (!p.kept.isEmpty()) line += QStringLiteral(", ") + p.kept.join(QStringLiteral(", "));
        line += QLatin1Char(')');
        where << QStringLiteral("ifnull(%1, belq_scope_learn(%2, %3, %4, (SELECT %5 FROM main.%6 H WHERE H.IDX = %4)))")
                     .arg(line)
                     .arg(stamp)
                     .arg(number)
                     .arg(bill, ofHeader.join(QStringLiteral(" AND ")), scopeQuoted(p.header->name));
    } else if (const qsizetype number = scopeHeaderTables().indexOf(t.name.toUpper()); number >= 0 && (!where.isEmpty() || !p.kept.isEmpty())) {
        // A header keeps its verdict too: the lines' and the header's own reads take it, and a report that
        // reaches the header again for every line judges it once.
        if (!p.kept.isEmpty()) where << keptGrantTest(k.user, p.kept);
        const QString bill = self + QStringLiteral(".IDX");
        where = QStringList{QStringLiteral("ifnull(belq_scope_line(%1, %2, %3, %4), belq_scope_learn(%2, %3, %4, %5))")
                                .arg(k.user)
                                .arg(stamp)
                                .arg(number)
                                .arg(bill, where.join(QStringLiteral(" AND ")))};
    } else if (!p.kept.isEmpty()) {
        where << keptGrantTest(k.user, p.kept);
    }
    if (where.isEmpty()) return QString();
    return QStringLiteral("SELECT * FROM %1 WHERE %2").arg(self, where.join(QStringLiteral(" AND ")));
}

// What a connection that carries a narrowed caller's views keeps for their conditions: the caller's
// grants (`belq_scope_granted(user, dimension, key, ...)`), as sets in memory, since a lookup there costs
// a fraction of one on a grant table's index and a statement over the views makes several per row (a
// line, its header, its goods, partner and warehouse); and the verdicts on the headers its lines go with
// (`belq_scope_line`). Both are read when a statement first needs them and kept while the database stays
// as it was: a statement's first call at each place in it compares the main database's data version
// (which moves with every change committed, by this connection or another one) with the one they were
// read at, and drops them when it moved. A grant given or taken, or a bill's partner changed, thus holds
// from the next statement, as with a read of the tables themselves. Inside a write transaction of the
// connection (whose own changes move no version before they commit) nothing is kept from one statement
// to the next.

// Keys of one kind: a bitmap for the usual small keys, a set beyond it.
struct KeySet {
    static constexpr int64_t kDense = int64_t(1) << 22;
    std::vector<uint64_t> bits;
    QSet<int64_t> far;
    void clear() {
        bits.clear();
        far.clear();
    }
    void insert(int64_t k) {
        if (k > 0 && k < kDense) {
            if (size_t(k >> 6) >= bits.size()) bits.resize(size_t(k >> 6) + 1);
            bits[size_t(k >> 6)] |= uint64_t(1) << (k & 63);
        } else {
            far.insert(k);
        }
    }
    bool contains(int64_t k) const {
        if (k > 0 && k < kDense) return size_t(k >> 6) < bits.size() && (bits[size_t(k >> 6)] >> (k & 63) & 1);
        return far.contains(k);
    }
};

// The verdicts on the bills of one header table: 0 not judged, 1 seen, 2 not.
struct Verdicts {
    std::vector<uint8_t> near;
    QHash<int64_t, uint8_t> far;
    void clear() {
        near.clear();
        far.clear();
    }
    uint8_t get(int64_t bill) const {
        if (bill > 0 && bill < KeySet::kDense) return size_t(bill) < near.size() ? near[size_t(bill)] : 0;
        return far.value(bill, 0);
    }
    void set(int64_t bill, uint8_t v) {
        if (bill > 0 && bill < KeySet::kDense) {
            if (size_t(bill) >= near.size()) near.resize(std::max(size_t(bill) + 1, near.size() * 2), 0);
            near[size_t(bill)] = v;
        } else if (far.size() < (1 << 20)) {
            far.insert(bill, v);
        }
    }
};

struct GrantSets {
    sqlite3* db = nullptr;
    int64_t user = 0;
    unsigned version = 0;
    bool known = false;  // the version was read inside a read of the main database, outside a write
    bool read[kScopeDims] = {};
    KeySet keys[kScopeDims];
    qint64 stamp = 0;  // the scope the verdicts were made in
    std::vector<Verdicts> verdicts;
};

std::mutex& grantSetsMutex() {
    static std::mutex m;
    return m;
}
QSet<sqlite3*>& grantSetsKept() {
    static QSet<sqlite3*> r;
    return r;
}

bool readGrants(GrantSets* g, ScopeDim d, QString* error) {
    g->keys[d].clear();
    for (const ScopeTable& t : scopeTables()) {
        if (t.grantOf != int(d)) continue;
        const QByteArray sql =
            QStringLiteral("SELECT %1 FROM main.%2 WHERE %3 = ?1").arg(scopeQuoted(t.grantKey), scopeQuoted(t.name), scopeQuoted(t.grantUser)).toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(g->db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(g->db));
            sqlite3_finalize(st);
            return false;
        }
        sqlite3_bind_int64(st, 1, g->user);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (sqlite3_column_type(st, 0) == SQLITE_INTEGER) g->keys[d].insert(sqlite3_column_int64(st, 0));
        if (rc != SQLITE_DONE) *error = QString::fromUtf8(sqlite3_errmsg(g->db));
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return false;
    }
    g->read[d] = true;
    return true;
}

// One place in a statement (a call of the functions below), for one run of the statement: made at the
// place's first call and kept by the function's context until the statement is reset, which is only so
// for a constant first argument (the user), as the views write it. Its making brings what the connection
// keeps up to the database the statement reads: outside a read of the main database (a statement that
// reads no table of it) the version may be behind, inside a write transaction the connection's own
// changes have not moved it yet, so nothing is kept for the next statement then.
// The kinds of its pairs are read once too: like the user, stamp and header, the views write them as
// constants (and free SQL cannot call these functions).
struct Site {
    GrantSets* g = nullptr;
    Verdicts* verdicts = nullptr;  // belq_scope_line's header
    static constexpr int kKeptPairs = 8;
    int pairs = -1;  // the kinds kept, -1: read at every call (more pairs than kept)
    uint8_t dims[kKeptPairs] = {};
};

// The place's site, kept or (where SQLite keeps nothing, as for a call it makes while it prepares the
// statement) `local`, made afresh for this call; nullptr after an error was set.
const Site* siteOf(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool line, Site* local) {
    if (auto* site = static_cast<const Site*>(sqlite3_get_auxdata(ctx, 0))) return site;
    const int from = line ? 4 : 1;
    if (argc < from || (argc - from) % 2 != 0) {
        sqlite3_result_error(ctx, "belq_scope: kind and key pairs", -1);
        return nullptr;
    }
    auto* g = static_cast<GrantSets*>(sqlite3_user_data(ctx));
    const int64_t user = sqlite3_value_int64(argv[0]);
    const int txn = sqlite3_txn_state(g->db, "main");
    unsigned version = 0;
    if (sqlite3_file_control(g->db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) {
        sqlite3_result_error(ctx, "belq_scope: no data version", -1);
        return nullptr;
    }
    if (txn != SQLITE_TXN_READ || !g->known || version != g->version || user != g->user) {
        g->version = version;
        g->user = user;
        for (bool& r : g->read) r = false;
        for (Verdicts& v : g->verdicts) v.clear();
    }
    g->known = txn == SQLITE_TXN_READ;
    *local = Site{g, nullptr};
    if ((argc - from) / 2 <= Site::kKeptPairs) {
        local->pairs = (argc - from) / 2;
        for (int i = 0; i < local->pairs; ++i) {
            const int d = sqlite3_value_int(argv[from + 2 * i]);
            if (d < 0 || d >= kScopeDims) {
                sqlite3_result_error(ctx, "belq_scope: no such kind", -1);
                return nullptr;
            }
            local->dims[i] = uint8_t(d);
        }
    }
    if (line) {
        // The verdicts of the header in the views' scope (`stamp`): those of another scope go.
        const int64_t stamp = sqlite3_value_int64(argv[1]), header = sqlite3_value_int64(argv[2]);
        if (header < 0 || size_t(header) >= g->verdicts.size()) {
            sqlite3_result_error(ctx, "belq_scope_line: no such header", -1);
            return nullptr;
        }
        if (g->stamp != stamp) {
            for (Verdicts& v : g->verdicts) v.clear();
            g->stamp = stamp;
        }
        local->verdicts = &g->verdicts[size_t(header)];
    }
    // SQLite destroys the data at once when it cannot keep it.
    auto* kept = new Site(*local);
    sqlite3_set_auxdata(ctx, 0, kept, [](void* p) { delete static_cast<Site*>(p); });
    return sqlite3_get_auxdata(ctx, 0) == kept ? kept : local;
}

// Whether every key of the pairs (dimension, key) from argv[from] on names nothing (null, 0 or less, as
// `ifnull(key, 0) <= 0`) or one granted to the user in its dimension: 1 or 0, -1 after an error was set.
// A granted key is a whole number, so a key of any other value is refused.
int keysGranted(sqlite3_context* ctx, const Site& site, int argc, sqlite3_value** argv, int from) {
    GrantSets* g = site.g;
    for (int a = from, i = 0; a + 1 < argc; a += 2, ++i) {
        sqlite3_value* v = argv[a + 1];
        int64_t key = 0;
        switch (sqlite3_value_type(v)) {
            case SQLITE_NULL:
                continue;
            case SQLITE_INTEGER:
                key = sqlite3_value_int64(v);
                if (key <= 0) continue;
                break;
            default:
                // A number in another form: a real, or text that reads as a number.
                switch (sqlite3_value_numeric_type(v)) {
                    case SQLITE_INTEGER:
                        key = sqlite3_value_int64(v);
                        if (key <= 0) continue;
                        break;
                    case SQLITE_FLOAT: {
                        const double r = sqlite3_value_double(v);
                        if (r <= 0) continue;
                        if (!(r <= 9.2e18) || double(int64_t(r)) != r) return 0;
                        key = int64_t(r);
                        break;
                    }
                    default:
                        return 0;
                }
        }
        int d = 0;
        if (site.pairs >= 0) {
            d = site.dims[i];
        } else {
            d = sqlite3_value_int(argv[a]);
            if (d < 0 || d >= kScopeDims) {
                sqlite3_result_error(ctx, "belq_scope: no such kind", -1);
                return -1;
            }
        }
        if (!g->read[d]) {
            QString error;
            if (!readGrants(g, ScopeDim(d), &error)) {
                sqlite3_result_error(ctx, error.toUtf8().constData(), -1);
                return -1;
            }
        }
        if (!g->keys[d].contains(key)) return 0;
    }
    return 1;
}

// belq_scope_granted(user, dimension, key, dimension, key, ...): 1 when every key names nothing or one
// granted to the user in its dimension, else 0.
void grantedFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 3) return sqlite3_result_error(ctx, "belq_scope_granted: user, then kind and key pairs", -1);
    Site local;
    const Site* site = siteOf(ctx, argc, argv, false, &local);
    if (!site) return;
    const int r = keysGranted(ctx, *site, argc, argv, 1);
    if (r >= 0) sqlite3_result_int(ctx, r);
}

// belq_scope_line(user, stamp, header, bill, dimension, key, ...): a line's own keys as
// belq_scope_granted, then its bill's verdict: 1 or 0, or null when the bill is not judged yet. Only the
// views call it, with constant user, stamp and header.
void lineFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 4) return sqlite3_result_error(ctx, "belq_scope_line: user, stamp, header, bill, then kind and key pairs", -1);
    Site local;
    const Site* site = siteOf(ctx, argc, argv, true, &local);
    if (!site) return;
    const int r = keysGranted(ctx, *site, argc, argv, 4);
    if (r < 0) return;
    if (r == 0) return sqlite3_result_int(ctx, 0);
    // A line that names no bill goes with none.
    if (sqlite3_value_type(argv[3]) != SQLITE_INTEGER) return sqlite3_result_int(ctx, 0);
    switch (site->verdicts->get(sqlite3_value_int64(argv[3]))) {
        case 1:
            return sqlite3_result_int(ctx, 1);
        case 2:
            return sqlite3_result_int(ctx, 0);
        default:
            return sqlite3_result_null(ctx);
    }
}

// belq_scope_learn(stamp, header, bill, verdict): keeps the verdict on the bill (null, no such bill:
// not seen) for the views' scope `stamp` and answers it.
void learnFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* g = static_cast<GrantSets*>(sqlite3_user_data(ctx));
    if (argc != 4) return sqlite3_result_error(ctx, "belq_scope_learn: stamp, header, bill, verdict", -1);
    const bool seen = sqlite3_value_type(argv[3]) != SQLITE_NULL && sqlite3_value_int64(argv[3]) != 0;
    const int64_t header = sqlite3_value_int64(argv[1]);
    if (header < 0 || size_t(header) >= g->verdicts.size()) return sqlite3_result_error(ctx, "belq_scope_learn: no such header", -1);
    // Kept only in the scope the verdicts are of (belq_scope_line made them so in this statement).
    if (sqlite3_value_type(argv[2]) == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) == g->stamp)
        g->verdicts[size_t(header)].set(sqlite3_value_int64(argv[2]), seen ? 1 : 2);
    sqlite3_result_int(ctx, seen ? 1 : 0);
}

// The functions on the connection, once (their data goes when the connection closes).
void keepGrantSets(sqlite3* db) {
    {
        std::lock_guard<std::mutex> lock(grantSetsMutex());
        if (grantSetsKept().contains(db)) return;
    }
    auto* g = new GrantSets;
    g->db = db;
    g->verdicts.resize(size_t(scopeHeaderTables().size()));
    int rc = sqlite3_create_function_v2(db, "belq_scope_granted", -1, SQLITE_UTF8, g, &grantedFunction, nullptr, nullptr, [](void* p) {
        auto* sets = static_cast<GrantSets*>(p);
        {
            std::lock_guard<std::mutex> l(grantSetsMutex());
            grantSetsKept().remove(sets->db);
        }
        delete sets;
    });
    // A failed registration has destroyed the sets already.
    if (rc != SQLITE_OK) throw engineError(db);
    rc = sqlite3_create_function_v2(db, "belq_scope_line", -1, SQLITE_UTF8, g, &lineFunction, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_create_function_v2(db, "belq_scope_learn", 4, SQLITE_UTF8, g, &learnFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(db));
        // The sets go with the first function.
        sqlite3_create_function_v2(db, "belq_scope_granted", -1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
        throw DbError(text);
    }
    std::lock_guard<std::mutex> lock(grantSetsMutex());
    grantSetsKept().insert(db);
}

}  // namespace

QString scopeCondition(const ScopeKey& k, const QString& table, const QString& alias, unsigned* appliedOut) {
    const ScopeParts p = scopeParts(k, table, alias, GrantForm::Index);
    QStringList where = p.own;
    if (p.header)
        where << QStringLiteral("EXISTS (SELECT 1 FROM main.%1 H WHERE H.IDX = %2.MAINTABLEIDX AND %3)")
                     .arg(scopeQuoted(p.header->name), alias, p.ofHeader.join(QStringLiteral(" AND ")));
    if (appliedOut) *appliedOut = p.applied;
    return where.join(QStringLiteral(" AND "));
}

// ---------------------------------------------------------------- the connection's owner

ConnectionScope& ConnectionScope::of(sqlite3* db) {
    {
        std::shared_lock<std::shared_mutex> g(scopeOwnersMutex());
        if (ConnectionScope* s = scopeOwners().value(db)) return *s;
    }
    auto* s = new ConnectionScope(db);
    // The owner goes with the connection: SQLite destroys the function's data when it closes.
    const int rc = sqlite3_create_function_v2(
        db, "belq_connection_scope", 0, SQLITE_UTF8, s, [](sqlite3_context*, int, sqlite3_value**) {}, nullptr, nullptr,
        [](void* p) {
            auto* self = static_cast<ConnectionScope*>(p);
            {
                std::unique_lock<std::shared_mutex> g(scopeOwnersMutex());
                if (scopeOwners().value(self->db_) == self && scopeOwners().remove(self->db_)) --scopeOwnerCount;
            }
            delete self;
        });
    // A failed registration has destroyed the owner already.
    if (rc != SQLITE_OK) throw engineError(db);
    sqlite3_set_authorizer(db, &ConnectionScope::authorize, s);
    std::unique_lock<std::shared_mutex> g(scopeOwnersMutex());
    scopeOwners().insert(db, s);
    ++scopeOwnerCount;
    return *s;
}

ConnectionScope* ConnectionScope::find(sqlite3* db) {
    if (scopeOwnerCount.load(std::memory_order_relaxed) == 0) return nullptr;
    std::shared_lock<std::shared_mutex> g(scopeOwnersMutex());
    return scopeOwners().value(db);
}

void ConnectionScope::forget(sqlite3* db) {
    // The kept statements go first (a connection with statements left does not close); removing the
    // function runs its destructor, which unregisters the owner.
    if (ConnectionScope* s = find(db)) {
        s->dropStatements();
        sqlite3_set_authorizer(db, nullptr, nullptr);
        sqlite3_create_function_v2(db, "belq_connection_scope", 0, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

static QByteArray keptKey(bool fullTables, const QByteArray& sql) { return (fullTables ? QByteArrayLiteral("F") : QByteArrayLiteral("V")) + sql; }

namespace {
std::atomic<qint64> allKept{0};
}

qint64 ConnectionScope::allKeptBytes() { return allKept.load(std::memory_order_relaxed); }

void ConnectionScope::dropKept(QHash<QByteArray, Kept>::iterator it) {
    keptBytes_ -= it->bytes;
    allKept.fetch_sub(it->bytes, std::memory_order_relaxed);
    kept_.erase(it);
}

sqlite3_stmt* ConnectionScope::takeStatement(const QByteArray& sql) {
    const QByteArray key = keptKey(fullTables_, sql);
    const auto it = kept_.find(key);
    if (it == kept_.end()) return nullptr;
    sqlite3_stmt* st = it->st;
    applied_ |= it->applied;
    prepared_.insert(key, it->applied);  // kept again with it when given back
    dropKept(it);                        // in use: a second statement of the same text at once is prepared anew
    return st;
}

void ConnectionScope::giveStatement(const QByteArray& sql, sqlite3_stmt* st) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    const QByteArray key = keptKey(fullTables_, sql);
    const unsigned applied = prepared_.take(key);
    const qint64 bytes = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_MEMUSED, 0);
    if (!inCall_ || freeSql || kept_.contains(key) || bytes > kKeptBytes) {
        sqlite3_finalize(st);
        return;
    }
    // The least recently used go until this one fits, within the connection's bound and all of theirs.
    while (!kept_.isEmpty() &&
           (kept_.size() >= kKeptStatements || keptBytes_ + bytes > kKeptBytes || allKept.load(std::memory_order_relaxed) + bytes > kAllKeptBytes)) {
        auto oldest = kept_.begin();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->used < oldest->used) oldest = it;
        sqlite3_finalize(oldest->st);
        dropKept(oldest);
    }
    // Other connections hold all there is: this one is not kept.
    if (allKept.load(std::memory_order_relaxed) + bytes > kAllKeptBytes) {
        sqlite3_finalize(st);
        return;
    }
    kept_.insert(key, Kept{st, applied, ++uses_, bytes});
    keptBytes_ += bytes;
    allKept.fetch_add(bytes, std::memory_order_relaxed);
}

void ConnectionScope::beginPrepare() { beforePrepare_ = applied_, applied_ = 0; }

void ConnectionScope::endPrepare(const QByteArray& sql) {
    prepared_.insert(keptKey(fullTables_, sql), applied_);
    if (prepared_.size() > kKeptStatements) prepared_.clear();
    applied_ |= beforePrepare_;
}

void ConnectionScope::dropStatements() {
    for (const Kept& k : std::as_const(kept_)) sqlite3_finalize(k.st);
    kept_.clear();
    allKept.fetch_sub(keptBytes_, std::memory_order_relaxed);
    keptBytes_ = 0;
    prepared_.clear();
}

bool ConnectionScope::dropView(const QString& upperName, QString* error) {
    char* err = nullptr;
    if (sqlite3_exec(db_, QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(scopeQuoted(upperName)).toUtf8().constData(), nullptr, nullptr, &err) ==
        SQLITE_OK) {
        shadowed_.remove(upperName);
        viewDims_.remove(upperName.toUtf8());
        return true;
    }
    if (error->isEmpty()) *error = QString::fromUtf8(err ? err : sqlite3_errmsg(db_));
    sqlite3_free(err);
    return false;
}

DbError scopeSetupError(sqlite3* db, const QString& engineText) {
    const int code = sqlite3_extended_errcode(db);
    const QString words = wordedByServer(code) ? errorText(db) : QStringLiteral("服务器不能准备当前用户的数据范围，请稍后再试");
    engineLogLine(QStringLiteral("scope of a call (code %1): %2 -> answered: %3").arg(code).arg(engineText, words));
    return DbError(words, code, engineText);
}

void ConnectionScope::dropViews() {
    dropStatements();
    QString error;
    // The wall of a reading connection lifts only when there are views to drop.
    std::optional<TempSchemaChange> temp;
    if (!shadowed_.isEmpty()) temp.emplace(db_);
    for (const QString& v : QSet<QString>(shadowed_)) dropView(v, &error);
    if (!shadowed_.isEmpty()) {
        // A view that stays is still known (the authorizer guards its table, and the next call tries
        // again); the call that needed it gone fails rather than read through another caller's scope.
        have_ = false;
        throw scopeSetupError(db_, QStringLiteral("cannot drop the views of the previous caller: %1").arg(error));
    }
    viewDims_.clear();
    have_ = incomplete_ = false;
}

void ConnectionScope::keepOnly(const ScopeKey& k) {
    // A connection with no views keeps nothing; one whose views stay known after a failed drop tries again.
    if (have_ ? key_ == k : shadowed_.isEmpty()) return;
    dropViews();
}

void ConnectionScope::yieldViews(const QSet<QString>& names) {
    QString error;
    std::optional<TempSchemaChange> temp;
    for (const QString& v : names) {
        if (!shadowed_.contains(v)) continue;
        if (!temp) temp.emplace(db_);
        incomplete_ = true;
        if (!dropView(v, &error)) throw scopeSetupError(db_, QStringLiteral("cannot drop the view %1: %2").arg(v, error));
    }
}

void ConnectionScope::useViews(const ScopeKey& k) {
    if (have_ && key_ == k && !incomplete_) return;
    // The same scope with some views yielded to free SQL: only those are made again (a view that a
    // rolled-back free-SQL transaction brought back is replaced).
    const bool refill = have_ && key_ == k;
    std::optional<TempSchemaChange> temp;
    if (!shadowed_.isEmpty() || k.any()) temp.emplace(db_);
    if (!refill) dropViews();
    // The views of another scope take another stamp: what the connection kept for the last ones is not
    // taken for them.
    static std::atomic<qint64> stamps{0};
    if (!refill) stamp_ = ++stamps;
    dropStatements();
    if (!k.any()) return;
    QStringList statements;
    QHash<QByteArray, unsigned> dims;
    for (const ScopeTable& t : scopeTables()) {
        // The text index is a virtual table that the goods search matches by its own name: it answers
        // candidate goods, which the goods view narrows.
        if (t.derived && t.name.compare(QLatin1String("GoodsText"), Qt::CaseInsensitive) == 0) continue;
        if (refill && shadowed_.contains(t.name.toUpper())) continue;
        unsigned applied = 0;
        const QString select = scopeViewSelect(k, t, stamp_, &applied);
        if (select.isEmpty()) continue;
        statements << QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(scopeQuoted(t.name))
                   << QStringLiteral("CREATE TEMP VIEW %1 AS %2").arg(scopeQuoted(t.name), select);
        dims.insert(t.name.toUpper().toUtf8(), applied);
    }
    for (auto it = dims.cbegin(); it != dims.cend(); ++it) shadowed_.insert(QString::fromUtf8(it.key()));  // dropped again on failure
    try {
        keepGrantSets(db_);
        if (!statements.isEmpty()) execOrThrow(db_, statements.join(QStringLiteral("; ")));
    } catch (...) {
        dropViews();
        throw;
    }
    viewDims_.insert(dims);
    key_ = k;
    have_ = true;
    incomplete_ = false;
    ++builds_;
}

void ConnectionScope::beginCall(bool fullTables) {
    inCall_ = true;
    fullTables_ = fullTables;
    applied_ = 0;
}

unsigned ConnectionScope::endCall() {
    inCall_ = false;
    fullTables_ = false;
    return std::exchange(applied_, 0);
}

// The row's own key (a table's IDX is its rowid): reading it marks no column of the table as used.
static bool rowidColumn(const char* c) { return qstricmp(c, "IDX") == 0 || qstricmp(c, "ROWID") == 0; }

int ConnectionScope::authorize(void* p, int action, const char* a3, const char* a4, const char* a5, const char* a6) {
    auto* s = static_cast<ConnectionScope*>(p);
    if (s->freeSql) return freeSqlAuthorize(s->freeSql, action, a3, a4, a5, a6);
    if (!s->inCall_ || s->shadowed_.isEmpty()) return SQLITE_OK;
    if (action == SQLITE_SELECT) {
        // The views whose SELECTs were resolved since the statement's own last one: a table of such a
        // view that the query flattened and used no column of is reported after them, as a read of no
        // column from outside any view.
        if (!a6) {
            s->selectsVia_.clear();
            s->viewsReadingColumns_.clear();
            s->viewColumnsRead_.clear();
            s->columnlessTaken_.clear();
        } else if (!s->selectsVia_.contains(QByteArray(a6).toUpper())) {
            s->selectsVia_.append(QByteArray(a6).toUpper());
        }
        s->resolving_[0] = 0;  // a view's SELECT comes after the reads that resolved it
        s->resolvedCount_ = 0;
        return SQLITE_OK;
    }
    if (action != SQLITE_READ || !a3) return SQLITE_OK;
    // a3 table, a4 column, a5 database, a6 the view or trigger the read comes through (null: the
    // statement itself).
    if (a6) {
        // Called for every column a statement reads while it is prepared: no allocation here.
        char upper[64];
        size_t n = 0;
        for (; a6[n] && n < sizeof upper; ++n) upper[n] = (a6[n] >= 'a' && a6[n] <= 'z') ? char(a6[n] - 32) : a6[n];
        if (n < sizeof upper) {
            const auto it = s->viewDims_.constFind(QByteArray::fromRawData(upper, qsizetype(n)));
            if (it != s->viewDims_.cend()) {
                s->applied_ |= *it;
                // A view reads every column of its table once for its `*`; a column other than the row's
                // key read again is one its condition reads, so its table is never read without a column.
                if (a4 && *a4 && !rowidColumn(a4) && qstricmp(a3, a6) == 0) {
                    if (qstrncmp(s->resolving_, upper, n) != 0 || s->resolving_[n] != 0) {
                        memcpy(s->resolving_, upper, n);
                        s->resolving_[n] = 0;
                        s->resolvedCount_ = 0;
                    }
                    const char* const* begin = s->resolvedColumns_;
                    const char* const* end = begin + s->resolvedCount_;
                    if (std::find(begin, end, a4) != end || s->resolvedCount_ == int(std::size(s->resolvedColumns_))) {
                        if (!s->viewsReadingColumns_.contains(QByteArray::fromRawData(upper, qsizetype(n))))
                            s->viewsReadingColumns_.append(QByteArray(upper, qsizetype(n)));
                    } else {
                        s->resolvedColumns_[s->resolvedCount_++] = a4;
                    }
                }
            }
        }
        return SQLITE_OK;
    }
    if (s->fullTables_) return SQLITE_OK;
    if (!isMainSchema(a5)) {
        // The query reads a column of a view (other than the row's key): the view's table is read with
        // that column.
        if (a4 && *a4 && !rowidColumn(a4) && s->shadowed_.contains(QString::fromUtf8(a3).toUpper())) {
            const QByteArray view = QByteArray(a3).toUpper();
            if (!s->viewColumnsRead_.contains(view)) s->viewColumnsRead_.append(view);
        }
        return SQLITE_OK;
    }
    if (!s->shadowed_.contains(QString::fromUtf8(a3).toUpper())) return SQLITE_OK;
    // A read that names no column of the table (count(*), EXISTS (SELECT 1 ...)) comes with an empty
    // column name: it is a read of the table all the same, unless it is the one read of the table of a
    // view whose SELECT was resolved in the same query and whose table the query can have left without a
    // column (the caller's own view, flattened into a query that used none of it). `SELECT count(*) FROM
    // T, main.T` reads the table without a column twice, and `... FROM T, main.T WHERE T.NAME = ''` once
    // beside a view that read a column: both are refused.
    if (a4 && !*a4) {
        const QByteArray table = QByteArray(a3).toUpper();
        if (s->selectsVia_.contains(table) && !s->viewsReadingColumns_.contains(table) && !s->viewColumnsRead_.contains(table) &&
            !s->columnlessTaken_.contains(table)) {
            s->columnlessTaken_.append(table);
            return SQLITE_OK;
        }
    }
    return SQLITE_DENY;
}

}  // namespace belq::server
