// The data a client's own SQL (ExecSQL, QuerySQL, GetDataBySqlStr) may write and see, next to the
// command tables: every table not listed here changes only through commands, whose rights the server
// checks. A business window whose own SQL writes a table adds its row here, with the right its window
// checks; users (STM_USR, STM_USRGROUP), rights (STM_OPRATORPURVIEW), grants, price visibility
// (STM_USRPRICE) and the key and number counters (stm_idx) never belong here.
#include "BSCE_goods.h"
#include "BSCE_lists_util.h"
#include "BSCE_sorts.h"
#include "core/Command.h"

#include "BillCatalogue.h"
#include "core/Session.h"
#include "posting/BillTypes.h"
#include "store/FreeSqlPolicy.h"
#include "store/Resolver.h"

namespace belq::server {

namespace {

constexpr int kModify = 4, kPrint = 8, kDesign = 16;

// One writable table. `key`: its key column, which no write names (an insert takes the next key, 1 to
// kMaxKey; an update never changes it). `only`: the columns an update may change (none listed: every
// column but the key and those in `fixed`). `object` and `bits`: the right of the window that owns the
// table (each write needs one of the bits); where the right depends on the row, `rowObject` gives its
// rights object (an expression over the row, written R), `insertBits` the bits an insert needs there.
// `owner`: the column that must name the caller on every row written (per-user tables). `uses`: child
// table and column pairs that name a row; a row one of them names is not deleted (`usedText` says
// why). `namedRows`: a category table whose rows the trees find by name (BSCE_sorts.h).
struct WriteRule {
    const char* table = nullptr;  // upper-case
    bool insert = false, update = false, remove = false;
    const char* key = nullptr;
    const char* fixed[3] = {};
    const char* only[5] = {};
    int object = 0;
    int bits = 0;
    const char* rowObject = nullptr;
    int insertBits = 0;
    const char* owner = nullptr;
    const char* uses[3][2] = {};
    const char* usedText = nullptr;
    bool namedRows = false;
};

const WriteRule kWrites[] = {
    // print layouts: add (also the base layout a group gets when it first prints), rename, default,
    // delete, copy; the print-setup right of the layout's group (a bill type or a numbered report;
    // assembly and disassembly print in groups 200 and 201)
    {.table = "REPORT",
     .insert = true,
     .update = true,
     .remove = true,
     .key = "ID",
     .bits = kDesign,
     .rowObject = "CASE R.GroupID WHEN 200 THEN 208 WHEN 201 THEN 209 ELSE R.GroupID END",
     .insertBits = kPrint | kDesign},
    // per-user picker and grid customisation: the caller's own rows only
    {.table = "USERCUSTOM", .insert = true, .update = true, .remove = true, .key = "IDX", .owner = "OPERID"},
    // grid layouts, shared by every user: what the layout editor and the batch and barcode column switch
    // change (caption, width, visibility, order, colour); the field a column shows and its type stay as
    // seeded ("UpdateGridData" takes the same columns)
    {.table = "GRIDITEM", .update = true, .key = "ID", .only = {"SHOWNAME", "WIDTH", "VISIBLE", "ITEMINDEX", "COLOR"}},
    // bill-type grid columns: the visibility that the grid configuration window spreads to every type,
    // with that window's right (its captions change through its command)
    {.table = "STM_GRIDECONFIG", .update = true, .key = "IDX", .only = {"ISVISIBLE"}, .object = 216, .bits = 1},
    // category trees: rename and delete, with the modify right of the list window that edits the tree;
    // a category that holds goods or partners, or other categories, stays
    {.table = "BEIM_GOODSORT",
     .update = true,
     .remove = true,
     .key = "IDX",
     .fixed = {"PAREANTIDX", "SORTCODE"},
     .object = 234,
     .bits = kModify,
     .uses = {{"BEIM_GOODS", "SORTIDX"}, {"BEIM_GOODSORT", "PareantIDX"}},
     .usedText = "该类别下还有货品或下级类别，不能删除！",
     .namedRows = true},
    {.table = "BEIM_TRADEUNITSORT",
     .update = true,
     .remove = true,
     .key = "IDX",
     .fixed = {"PAREANTIDX", "SORTCODE"},
     .object = 235,
     .bits = kModify,
     .uses = {{"BEIM_TRADEUNIT", "SORTIDX"}, {"BEIM_TRADEUNITSORT", "PareantIDX"}},
     .usedText = "该类别下还有往来单位或下级类别，不能删除！",
     .namedRows = true},
    {.table = "AREASORT",
     .update = true,
     .remove = true,
     .key = "IDX",
     .fixed = {"PAREANTIDX", "SORTCODE"},
     .object = 244,
     .bits = kModify,
     .uses = {{"BEIM_TRADEUNIT", "AREAIDX"}, {"AreaSort", "PareantIDX"}},
     .usedText = "该地区下还有往来单位或下级地区，不能删除！",
     .namedRows = true},
};

const WriteRule* writeRule(const char* table) {
    if (!table) return nullptr;
    for (const WriteRule& w : kWrites)
        if (sqlite3_stricmp(w.table, table) == 0) return &w;
    return nullptr;
}

// Cost columns: upper-case "TABLE.COLUMN", the columns the schema description marks "cost"
// (data/AccountSchema.txt; the build writes them into CostColumns.inc).
const QSet<QString>& costColumns() {
    static const QSet<QString> columns = [] {
        static const char* const kCost[] = {
#include "CostColumns.inc"
        };
        QSet<QString> c;
        for (const char* n : kCost) c.insert(QString::fromLatin1(n));
        return c;
    }();
    return columns;
}

QString sqlText(const QString& s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

bool mentions(const QString& sql, const QString& table) { return sql.contains(table, Qt::CaseInsensitive); }
bool mentions(const QString& sql, const char* table) { return mentions(sql, QString::fromLatin1(table)); }

// "IN (...)" of the objects on which the user holds one of the bits.
QString objectsWith(sqlite3* db, int64_t user, int bits) {
    Stmt st(db, QStringLiteral("SELECT DISTINCT OBJECTIDX FROM STM_OPRATORPURVIEW WHERE OPRATORIDX = ?1 AND (PURVIEWIDX & ?2) <> 0"));
    st.bind(1, user).bind(2, int64_t(bits));
    QStringList keys;
    while (st.step()) keys << QString::number(st.int64(0));
    // "x NOT IN (NULL)" would be NULL, and let the row through: an empty list is an empty query.
    return keys.isEmpty() ? QStringLiteral("IN (SELECT 0 WHERE 0)") : QStringLiteral("IN (") + keys.join(QLatin1Char(',')) + QLatin1Char(')');
}

void addWriteTriggers(sqlite3* db, const FreeSqlCaller& who, const WriteRule& w, FreeSqlScope* s) {
    const QString table = QString::fromLatin1(w.table);
    const bool superUser = who.userIdx == 1;
    if (w.object > 0 && !superUser && !userHasRight(db, int(who.userIdx), w.object, w.bits)) {
        s->refusedWrites.insert(table);
        return;
    }
    struct Check {
        QString when;
        QString text;
    };
    QList<Check> onInsert, afterInsert, onUpdate, onDelete;
    if (w.rowObject && !superUser) {
        const QString text = QStringLiteral("您没有【打印设置】该单据的权限！");
        const QString change = objectsWith(db, who.userIdx, w.bits);
        const QString add = objectsWith(db, who.userIdx, w.insertBits);
        auto of = [&](const char* row) { return QString::fromLatin1(w.rowObject).replace(QStringLiteral("R."), QString::fromLatin1(row) + QLatin1Char('.')); };
        onInsert << Check{of("NEW") + QStringLiteral(" NOT ") + add, text};
        onUpdate << Check{QStringLiteral("(%1 NOT %2 OR %3 NOT %2)").arg(of("OLD"), change, of("NEW")), text};
        onDelete << Check{of("OLD") + QStringLiteral(" NOT ") + change, text};
    }
    if (w.key) {
        // An insert that names the key gets it as NEW.key before the row is written (-1 when the key
        // is left to the database); afterwards NEW.key is the key the row took.
        onInsert << Check{QStringLiteral("NEW.%1 IS NOT -1").arg(QLatin1String(w.key)),
                          QStringLiteral("键值由服务器分配，插入时不能指定 %1").arg(QLatin1String(w.key))};
        afterInsert << Check{QStringLiteral("NEW.%1 NOT BETWEEN 1 AND %2").arg(QLatin1String(w.key)).arg(kMaxKey),
                             QStringLiteral("表 %1 的键值已用完，不能再添加记录").arg(table)};
    }
    if (w.namedRows)
        for (const SortNameRule& rule : sortNameRules(table, QStringLiteral("NEW")))
            onUpdate << Check{QStringLiteral("NEW.SortName IS NOT OLD.SortName AND (%1)").arg(rule.when), rule.text};
    if (w.owner) {
        const QString text = QStringLiteral("只能修改自己的设置！");
        const QString user = QString::number(who.userIdx);
        onInsert << Check{QStringLiteral("NEW.%1 IS NOT %2").arg(QLatin1String(w.owner), user), text};
        onUpdate << Check{QStringLiteral("(OLD.%1 IS NOT %2 OR NEW.%1 IS NOT %2)").arg(QLatin1String(w.owner), user), text};
        onDelete << Check{QStringLiteral("OLD.%1 IS NOT %2").arg(QLatin1String(w.owner), user), text};
    }
    QStringList used;
    for (const auto& u : w.uses)
        if (u[0]) used << QStringLiteral("EXISTS (SELECT 1 FROM main.%1 WHERE %2 = OLD.IDX)").arg(QLatin1String(u[0]), QLatin1String(u[1]));
    if (!used.isEmpty()) onDelete << Check{QLatin1Char('(') + used.join(QStringLiteral(" OR ")) + QLatin1Char(')'), QString::fromUtf8(w.usedText)};
    auto make = [&](const char* when, const char* event, const char* name, const QList<Check>& checks) {
        if (checks.isEmpty()) return;
        const QString trigger = QStringLiteral("belq_fs_%1_%2").arg(table.toLower(), QLatin1String(name));
        QString body;
        for (const Check& c : checks) body += QStringLiteral("SELECT RAISE(ABORT, %1) WHERE %2; ").arg(sqlText(c.text), c.when);
        s->setup << QStringLiteral("CREATE TEMP TRIGGER %1 %2 %3 ON main.%4 FOR EACH ROW BEGIN %5END")
                        .arg(trigger, QLatin1String(when), QLatin1String(event), table, body);
        s->teardown << QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(trigger);
    };
    if (w.insert) make("BEFORE", "INSERT", "ins", onInsert);
    if (w.insert) make("AFTER", "INSERT", "added", afterInsert);
    if (w.update) make("BEFORE", "UPDATE", "upd", onUpdate);
    if (w.remove) make("BEFORE", "DELETE", "del", onDelete);
}

// The view is a barrier the planner cannot see through: an OFFSET keeps it from being flattened into
// the caller's query and a LIMIT keeps the caller's WHERE from being pushed down into it, so none of the
// caller's terms (an expression that fails, or takes long, on one value) is ever evaluated on a row its
// condition leaves out, not even on an index entry read before the row.
void addView(FreeSqlScope* s, const QString& table, const QString& where) {
    s->setup << QStringLiteral("CREATE TEMP VIEW \"%1\" AS SELECT * FROM main.\"%1\" WHERE (%2) LIMIT -1 OFFSET 0").arg(table, where);
    s->teardown << QStringLiteral("DROP VIEW IF EXISTS temp.\"%1\"").arg(table);
    s->shadowed.insert(table.toUpper());
}

// ---------------------------------------------------------------- the caller's scope
//
// A user who is neither user 1 nor a system user reads, through views made for the call:
//   partners, warehouses, goods, money accounts  the granted ones (a dimension whose "all" flag he holds
//                  is not narrowed): the master rows themselves, and every row of any table that names
//                  one of them in a scope column (below), where 0 or NULL names none;
//   bills          without LOOKOTHERBILL his own (BillManID); a bill's lines and settled rows go with its
//                  header, and ledger rows (tables with BillType and BillID) with the bill that made them
//                  (rows of no bill type, such as opening balances, belong to no user);
//   goods units    (BEIM_GOODSUB) with their goods;
//   goods totals and the goods text index: nothing while goods or warehouses are narrowed (their rows
//                  sum or index every goods and cannot be cut by grant).
// The scope columns come from the bill catalogue (the partner, warehouse, goods and account columns of
// every bill type, and the kits' goods and the money accounts the posting books on lines) and from the
// spellings the posting writes into its ledgers, month snapshots and stock rows (kLedgerColumns); the
// tables that carry them are found in the schema, so a table added later with such a column is scoped
// too.
enum Dim { Partner, Warehouse, Goods, Account, kDims };

constexpr struct {
    const char* master;  // the table whose rows the grants name
    const char* detail;  // a table whose MAINTABLEIDX names the master row (null: none)
} kDimTables[kDims] = {{"BEIM_TRADEUNIT", nullptr}, {"DEIM_STM", nullptr}, {"BEIM_GOODS", "BEIM_GOODSUB"}, {"BEIM_PAYMENTACCOUNT", nullptr}};

// The ledger, snapshot and stock-row spellings of the scope columns (StorLog, RecePayLog, AccountLog,
// StorMonth, RecePayMonth, AccountMonth, BEIM_STOINFOR, DEIM_INPRICETAB).
constexpr struct {
    Dim dim;
    const char* column;
} kLedgerColumns[] = {{Partner, "TRADEID"}, {Warehouse, "STMID"}, {Warehouse, "STMIDX"}, {Goods, "GOODID"}, {Goods, "GOODSIDX"}, {Account, "ACCOUNTID"}};

// Columns that name a master without the row belonging to it: a batch is stock of its goods and
// warehouse wherever it was bought.
constexpr const char* kNotScoping[] = {"DEIM_INPRICETAB.TRADEUNITIDX"};

// Tables made from every goods and stock row (store/GoodsTotals.h), and the name prefix of the text index.
constexpr const char* kGoodsDerived[] = {"GOODSTOTALS", "GOODSTEXT"};

// Upper-case column name -> dimension.
const QHash<QString, Dim>& scopeColumns() {
    static const QHash<QString, Dim> columns = [] {
        QHash<QString, Dim> c;
        auto put = [&](const char* name, Dim d) {
            if (name) c.insert(QString::fromLatin1(name).toUpper(), d);
        };
        for (const bills::BillKind& k : bills::kBillKinds) {
            if (k.tradeUnit) put(k.counterpart, Partner);
            put(k.partner, Partner);
            put(k.whOut, Warehouse);
            put(k.whIn, Warehouse);
            put(k.goods, Goods);
            put(k.account, Account);
            put(k.accountIn, Account);
        }
        for (const posting::BillType& t : posting::allBillTypes()) {
            put(t.kit.goods, Goods);
            if (t.cash && t.cash->account == posting::AccountFrom::Lines) put(t.cash->accountColumn, Account);
        }
        for (const auto& l : kLedgerColumns) put(l.column, l.dim);
        return c;
    }();
    return columns;
}

// What one caller may read, as conditions over a row.
struct ReadScope {
    int64_t user = 0;
    bool ownBills = false;
    bool narrowed[kDims] = {};
    QString keys[kDims];  // "0,3,5" (0: a column that names none); goods: a subquery

    bool any() const { return ownBills || narrowed[Partner] || narrowed[Warehouse] || narrowed[Goods] || narrowed[Account]; }
    // The condition that `column` (qualified as needed) names a row of the dimension in scope.
    QString holds(Dim d, const QString& column) const { return QStringLiteral("ifnull(%1, 0) IN (%2)").arg(column, keys[d]); }
};

ReadScope readScopeOf(sqlite3* db, const FreeSqlCaller& who) {
    ReadScope r;
    r.user = who.userIdx;
    if (who.userIdx == 1 || who.sysUser) return r;
    r.ownBills = !who.lookOtherBill;
    const std::pair<Dim, lists::GrantKind> granted[] = {
        {Partner, lists::GrantKind::TradeUnit}, {Warehouse, lists::GrantKind::Warehouse}, {Account, lists::GrantKind::MoneyAccount}};
    for (const auto& [d, kind] : granted) {
        if (const auto keys = lists::grantedKeys(db, int(who.userIdx), who.sysUser, kind)) {
            r.narrowed[d] = true;
            QStringList k{QStringLiteral("0")};
            for (int64_t key : *keys) k << QString::number(key);
            r.keys[d] = k.join(QLatin1Char(','));
        }
    }
    Identity id;
    id.userIdx = int(who.userIdx);
    id.sysUser = who.sysUser;
    if (goodsGrantedOnly(db, id)) {
        r.narrowed[Goods] = true;
        r.keys[Goods] = QStringLiteral("SELECT 0 UNION ALL SELECT GOODSIDX FROM main.STM_USRGOODS WHERE USERIDX = %1").arg(who.userIdx);
    }
    return r;
}

// The conditions on a row of `table` (qualified by `alias`) from its own scope columns.
QStringList columnConditions(sqlite3* db, const ReadScope& r, const QString& table, const QString& alias) {
    QStringList where;
    const QString upperTable = table.toUpper();
    const QHash<QString, QString> cols = tableColumns(db, table);
    for (auto it = cols.cbegin(); it != cols.cend(); ++it) {
        const auto dim = scopeColumns().constFind(it.key());
        if (dim == scopeColumns().cend() || !r.narrowed[*dim]) continue;
        bool scoping = true;
        for (const char* n : kNotScoping)
            if (QString::fromLatin1(n) == upperTable + QLatin1Char('.') + it.key()) scoping = false;
        if (scoping) where << r.holds(*dim, alias + QStringLiteral(".\"") + it.value() + QLatin1Char('"'));
    }
    return where;
}

// The condition that a bill header row (qualified by `alias`) is in scope: the caller's own, naming
// only what is granted. Empty when every row is.
QString headerCondition(sqlite3* db, const ReadScope& r, const QString& header, const QString& alias) {
    QStringList where = columnConditions(db, r, header, alias);
    if (r.ownBills) where.prepend(QStringLiteral("%1.BillManID IS %2").arg(alias).arg(r.user));
    return where.join(QStringLiteral(" AND "));
}

// The bill types by header table (a shared header holds several), in catalogue order.
QList<QPair<QString, QStringList>> billHeaders() {
    QList<QPair<QString, QStringList>> out;
    for (const bills::BillKind& k : bills::kBillKinds) {
        const QString header = QString::fromLatin1(k.header);
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first.compare(header, Qt::CaseInsensitive) == 0; });
        if (it == out.end()) it = out.insert(out.end(), {header, {}});
        it->second << QString::number(k.type);
    }
    return out;
}

// The view condition of a table the SQL names; empty when the caller reads every row of it.
QString viewCondition(sqlite3* db, const ReadScope& r, const QString& table) {
    const QString upper = table.toUpper();
    const QHash<QString, QString> cols = tableColumns(db, table);
    QStringList where;
    for (int d = 0; d < kDims; ++d) {
        if (!r.narrowed[d]) continue;
        if (upper == QLatin1String(kDimTables[d].master)) where << r.holds(Dim(d), QStringLiteral("IDX"));
        if (kDimTables[d].detail && upper == QLatin1String(kDimTables[d].detail)) where << r.holds(Dim(d), QStringLiteral("MAINTABLEIDX"));
    }
    // No row.
    if ((r.narrowed[Goods] || r.narrowed[Warehouse]) && !cols.isEmpty())
        for (const char* derived : kGoodsDerived)
            if (upper.startsWith(QLatin1String(derived))) return QStringLiteral("\"%1\" <> \"%1\"").arg(cols.cbegin().value());
    // A bill header, its lines, its settled rows.
    for (const bills::BillKind& k : bills::kBillKinds) {
        const QString header = QString::fromLatin1(k.header);
        if (upper == header.toUpper()) return headerCondition(db, r, header, QStringLiteral("main.\"%1\"").arg(header));
        if ((k.lines && upper == QString::fromLatin1(k.lines).toUpper()) || (k.settled && upper == QString::fromLatin1(k.settled).toUpper())) {
            where << columnConditions(db, r, table, QStringLiteral("main.\"%1\"").arg(table));
            const QString of = headerCondition(db, r, header, QStringLiteral("H"));
            if (!of.isEmpty()) where << QStringLiteral("MAINTABLEIDX IN (SELECT H.IDX FROM main.\"%1\" H WHERE %2)").arg(header, of);
            return where.join(QStringLiteral(" AND "));
        }
    }
    where << columnConditions(db, r, table, QStringLiteral("main.\"%1\"").arg(table));
    // Ledger rows go with the bill that made them.
    if (r.ownBills && cols.contains(QStringLiteral("BILLTYPE")) && cols.contains(QStringLiteral("BILLID"))) {
        QString cases;
        // Only the owner decides here: the row's own columns carry the rest.
        for (const auto& [header, types] : billHeaders()) {
            cases += QStringLiteral(" WHEN BillType IN (%1) THEN BillID IN (SELECT H.IDX FROM main.\"%2\" H WHERE H.BillManID IS %3)")
                         .arg(types.join(QLatin1Char(',')), header)
                         .arg(r.user);
        }
        if (!cases.isEmpty()) where << QStringLiteral("CASE") + cases + QStringLiteral(" ELSE 1 END");
    }
    return where.join(QStringLiteral(" AND "));
}

void addReadViews(sqlite3* db, const FreeSqlCaller& who, const QString& sql, FreeSqlScope* s) {
    if (who.userIdx == 1 || who.sysUser) return;
    const ReadScope r = readScopeOf(db, who);
    if (!r.any()) return;
    for (const QString& table : allTables(db)) {
        if (!mentions(sql, table)) continue;
        const QString where = viewCondition(db, r, table);
        if (!where.isEmpty()) addView(s, table, where);
    }
}

}  // namespace

const QSet<QString>& freeSqlWritableTables() {
    static const QSet<QString> tables = [] {
        QSet<QString> t;
        for (const WriteRule& w : kWrites) t.insert(QString::fromLatin1(w.table));
        return t;
    }();
    return tables;
}

bool freeSqlWriteAllowed(const char* table, int action, const char* column) {
    const WriteRule* w = writeRule(table);
    if (!w) return false;
    switch (action) {
        case SQLITE_INSERT:
            return w->insert;
        case SQLITE_DELETE:
            return w->remove;
        case SQLITE_UPDATE: {
            if (!w->update || !column || (w->key && sqlite3_stricmp(w->key, column) == 0)) return false;
            for (const char* f : w->fixed)
                if (f && sqlite3_stricmp(f, column) == 0) return false;
            bool listed = !w->only[0];
            for (const char* o : w->only)
                if (o && sqlite3_stricmp(o, column) == 0) listed = true;
            return listed;
        }
        default:
            return false;
    }
}

bool freeSqlCostColumn(const char* table, const char* column) {
    if (!table || !column) return false;
    return costColumns().contains(QString::fromUtf8(table).toUpper() + QLatin1Char('.') + QString::fromUtf8(column).toUpper());
}

FreeSqlScope freeSqlScope(sqlite3* db, const FreeSqlCaller& who, const QString& sql) {
    FreeSqlScope s;
    s.hideCosts = who.userIdx != 1 && !who.lookPrice;
    for (const WriteRule& w : kWrites)
        if (mentions(sql, w.table)) addWriteTriggers(db, who, w, &s);
    addReadViews(db, who, sql, &s);
    return s;
}

}  // namespace belq::server
