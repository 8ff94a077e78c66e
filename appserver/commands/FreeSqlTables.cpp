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
#include "store/ScopeViews.h"
#include "store/Upgrade.h"

namespace belq::server {

namespace {

constexpr int kModify = 4, kPrint = 8, kDesign = 16;
constexpr int kGridConfig = 216;  // the grid configuration (bill column configuration)

// One writable table. `key`: its key column, which no write names (an insert takes the next key, 1 to
// kMaxKey; an update never changes it). `only`: the columns an update may change (none listed: every
// column but the key and those in `fixed`). `object` and `bits`: the right of the window that owns the
// table (each write needs one of the bits); where the right depends on the row, `rowObject` gives its
// rights object (an expression over the row, written R), `insertBits` the bits an insert needs there.
// `owner`: the column that must name the caller on every row written (per-user tables). `uses`: child
// table and column pairs that name a row; a row one of them names is not deleted (`usedText` says
// why). `namedRows`: a category table whose rows the trees find by name (BSCE_sorts.h). The values a
// written row keeps are in rowBounds() below, which the commands writing the same tables ask too.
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
    const char* refusal = nullptr;  // the text without the window's right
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
     .insertBits = kPrint | kDesign,
     .refusal = "您没有【打印设置】该单据的权限！"},
    // per-user picker and grid customisation: the caller's own rows only
    {.table = "USERCUSTOM", .insert = true, .update = true, .remove = true, .key = "IDX", .owner = "OPERID"},
    // grid layouts, shared by every user: what the layout editor and the batch and barcode column switch
    // change (caption, width, visibility, order, colour), with the grid configuration's right; the field
    // a column shows and its type stay as seeded ("UpdateGridData" takes the same columns and right)
    {.table = "GRIDITEM",
     .update = true,
     .key = "ID",
     .only = {"SHOWNAME", "WIDTH", "VISIBLE", "ITEMINDEX", "COLOR"},
     .object = kGridConfig,
     .bits = 1,
     .refusal = "您没有修改单据配置的权限！"},
    // bill-type grid columns: the visibility that the grid configuration window spreads to every type,
    // with that window's right (its captions change through its command)
    {.table = "STM_GRIDECONFIG",
     .update = true,
     .key = "IDX",
     .only = {"ISVISIBLE"},
     .object = kGridConfig,
     .bits = 1,
     .refusal = "您没有修改单据配置的权限！"},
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
     .namedRows = true,
     .refusal = "您没有修改货品类别的权限！"},
    {.table = "BEIM_TRADEUNITSORT",
     .update = true,
     .remove = true,
     .key = "IDX",
     .fixed = {"PAREANTIDX", "SORTCODE"},
     .object = 235,
     .bits = kModify,
     .uses = {{"BEIM_TRADEUNIT", "SORTIDX"}, {"BEIM_TRADEUNITSORT", "PareantIDX"}},
     .usedText = "该类别下还有往来单位或下级类别，不能删除！",
     .namedRows = true,
     .refusal = "您没有修改往来单位类别的权限！"},
    {.table = "AREASORT",
     .update = true,
     .remove = true,
     .key = "IDX",
     .fixed = {"PAREANTIDX", "SORTCODE"},
     .object = 244,
     .bits = kModify,
     .uses = {{"BEIM_TRADEUNIT", "AREAIDX"}, {"AreaSort", "PareantIDX"}},
     .usedText = "该地区下还有往来单位或下级地区，不能删除！",
     .namedRows = true,
     .refusal = "您没有修改地区的权限！"},
};

const WriteRule* writeRule(const char* table) {
    if (!table) return nullptr;
    for (const WriteRule& w : kWrites)
        if (sqlite3_stricmp(w.table, table) == 0) return &w;
    return nullptr;
}

// ---------------------------------------------------------------- the values a written row keeps
//
// Bounds on the rows of the shared settings and of the rows a user keeps for himself, as conditions
// over the row (named %1) that refuse it: free SQL checks them after each row it writes (temporary
// triggers), the commands and methods that write the same tables after their writes
// (settingsRowRefusal). A grid layout that breaks none of them loads: a 4-byte width, a column order
// and a visibility the grid reads, and at least one column shown.
//   print layouts   a layout up to 1 MB (the seeded ones are under 3 KB), a group's layouts up to 16 MB
//                   together, a name up to 50 characters;
//   grid layouts    widths 1 to 4000 pixels, positions 0 to 1000, visibility 0 or 1, captions up to 40
//                   characters, a colour a name or a number (up to 20 letters, digits or "$"), never
//                   every column of a grid hidden; frozen columns 0 to the grid's columns, a record
//                   limit of 1 to 1000 or none (-1), as the layout editor asks;
//   bill-type grid columns   visibility 0 or 1, captions up to 100 characters;
//   category trees  names up to 50 characters;
//   picker settings up to 50 characters a value and 100 rows a user.
constexpr int kMaxLayoutBytes = 1 << 20;
constexpr int kMaxGroupLayoutBytes = 16 << 20;
constexpr int kMaxColumnWidth = 4000;
constexpr int kMaxRecordLimit = 1000;
constexpr int kMaxUserCustomRows = 100;
constexpr int kUserCustomText = 50;

struct RowBound {
    QString when;  // over the row %1
    QString text;
};
struct TableBounds {
    QString key;
    QList<RowBound> rules;
};

// Upper-case table -> its bounds.
const QHash<QString, TableBounds>& rowBounds() {
    static const QHash<QString, TableBounds> bounds = [] {
        QHash<QString, TableBounds> b;
        auto s = [](const char* utf8) { return QString::fromUtf8(utf8); };
        auto flag = [](const char* column) { return QStringLiteral("%1.%2 IS NOT 0 AND %1.%2 IS NOT 1").replace(QStringLiteral("%2"), QLatin1String(column)); };
        auto longer = [](const char* column, int n) {
            return QStringLiteral("%1.%2 IS NOT NULL AND length(%1.%2) > %3")
                .replace(QStringLiteral("%2"), QLatin1String(column))
                .replace(QStringLiteral("%3"), QString::number(n));
        };
        auto integerOutside = [](const char* column, int low, int high) {
            return QStringLiteral("typeof(%1.%2) <> 'integer' OR %1.%2 NOT BETWEEN %3 AND %4")
                .replace(QStringLiteral("%2"), QLatin1String(column))
                .replace(QStringLiteral("%3"), QString::number(low))
                .replace(QStringLiteral("%4"), QString::number(high));
        };
        b.insert(QStringLiteral("REPORT"),
                 {QStringLiteral("ID"),
                  {{QStringLiteral("length(CAST(%1.ReportFile AS BLOB)) > %2").replace(QStringLiteral("%2"), QString::number(kMaxLayoutBytes)),
                    s("打印样式过大：一个样式不能超过 1 MB！")},
                   {QStringLiteral("(SELECT total(length(CAST(O.ReportFile AS BLOB))) FROM main.Report O WHERE O.GroupID = %1.GroupID) > %2")
                        .replace(QStringLiteral("%2"), QString::number(kMaxGroupLayoutBytes)),
                    s("该单据的打印样式已达上限（共 16 MB），请先删除不用的样式！")},
                   {longer("ReportName", 50), s("打印样式名称不能超过 50 个字符！")}}});
        b.insert(QStringLiteral("GRIDITEM"),
                 {QStringLiteral("ID"),
                  {{integerOutside("Width", 1, kMaxColumnWidth), s("列宽必须是 1 到 4000 之间的整数！")},
                   {integerOutside("ItemIndex", 0, kMaxColumnOrder), s("列的顺序必须是 0 到 1000 之间的整数！")},
                   {flag("Visible"), s("列的“显示”只能是 0 或 1！")},
                   {longer("ShowName", 40), s("列标题不能超过 40 个字符！")},
                   {QStringLiteral("%1.Color IS NOT NULL AND (length(%1.Color) > 20 OR %1.Color GLOB '*[^A-Za-z0-9$]*')"), s("列的颜色只能是颜色名或颜色值！")},
                   {QStringLiteral("NOT EXISTS (SELECT 1 FROM main.GridItem O WHERE O.ListID = %1.ListID AND O.Visible = 1)"), s("不能隐藏单据的所有列！")}}});
        b.insert(
            QStringLiteral("GRIDLIST"),
            {QStringLiteral("ID"),
             {{QStringLiteral(
                   "typeof(%1.FixedCols) <> 'integer' OR %1.FixedCols < 0 OR %1.FixedCols > (SELECT count(*) FROM main.GridItem O WHERE O.ListID = %1.ID)"),
               s("请输入正确的左固定列数！")},
              {QStringLiteral("%1.RecordLimit IS NOT -1 AND (%2)").replace(QStringLiteral("%2"), integerOutside("RecordLimit", 1, kMaxRecordLimit)),
               s("请输入正确的单据记录上限！\r\n单据记录范围: 1 ～ 1000。")}}});
        b.insert(
            QStringLiteral("STM_GRIDECONFIG"),
            {QStringLiteral("IDX"), {{flag("ISVISIBLE"), s("“是否可视”只能是 0 或 1！")}, {longer("NAMECAPTION", 100), s("显示名称不能超过 100 个字符！")}}});
        for (const char* sorts : {"BEIM_GOODSORT", "BEIM_TRADEUNITSORT", "AREASORT"})
            b.insert(QLatin1String(sorts), {QStringLiteral("IDX"), {{longer("SortName", 50), s("类别名称不能超过 50 个字符！")}}});
        TableBounds custom{QStringLiteral("IDX"), {{integerOutside("TableFlag", -2147483647 - 1, 2147483647), s("个人设置的窗口编号不正确！")}}};
        for (const char* column : {"TableName", "OperFlag1", "OperName1", "OperFlag2", "OperName2"})
            custom.rules << RowBound{longer(column, kUserCustomText), s("个人设置的内容过长：每项不能超过 50 个字符！")};
        custom.rules << RowBound{QStringLiteral("(SELECT count(*) FROM main.UserCustom O WHERE O.OPERID = %1.OPERID) > %2")
                                     .replace(QStringLiteral("%2"), QString::number(kMaxUserCustomRows)),
                                 s("个人设置已达上限（100 条），不能再添加！")};
        b.insert(QStringLiteral("USERCUSTOM"), custom);
        return b;
    }();
    return bounds;
}

const TableBounds* boundsOf(const QString& table) {
    const auto it = rowBounds().constFind(table.toUpper());
    return it == rowBounds().cend() ? nullptr : &*it;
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
    struct Check {
        QString when;
        QString text;
    };
    QList<Check> onInsert, afterInsert, onUpdate, afterUpdate, onDelete;
    // Without the window's right every row written is refused, with the text the window's user reads.
    const bool mayWrite = w.object <= 0 || superUser || userHasRight(db, int(who.userIdx), w.object, w.bits);
    if (!mayWrite) onInsert = onUpdate = onDelete = {Check{QStringLiteral("1"), QString::fromUtf8(w.refusal)}};
    if (w.rowObject && !superUser) {
        const QString text = QString::fromUtf8(w.refusal);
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
    if (const TableBounds* b = boundsOf(table))
        for (const RowBound& r : b->rules) {
            afterInsert << Check{r.when.arg(QStringLiteral("NEW")), r.text};
            afterUpdate << Check{r.when.arg(QStringLiteral("NEW")), r.text};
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
    if (w.update) make("AFTER", "UPDATE", "updated", afterUpdate);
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
// A user who is neither user 1 nor a system user reads, through views made for the call, what the
// tables' scope declarations leave him (data/AccountSchema.txt, store/ScopeViews.h): the granted
// partners, warehouses, goods and money accounts and the rows naming only them, without LOOKOTHERBILL
// his own bills with their lines, settled rows and ledger rows, and no goods totals or goods text index
// while goods or warehouses are narrowed. The same conditions narrow the handlers' reads.

ScopeKey readScopeOf(sqlite3* db, const FreeSqlCaller& who) {
    bool all[kScopeDims] = {};
    if (who.userIdx > 1 && !who.sysUser) {
        Stmt st(db, QStringLiteral("SELECT LOOKDanwei, LOOKCangku, LOOKGoods, LOOKZhanghu FROM main.STM_USR WHERE IDX = ?1"));
        st.bind(1, who.userIdx);
        if (st.step())
            for (int d = 0; d < kScopeDims; ++d) all[d] = st.int64(d) != 0;
    }
    return scopeKeyOf(who.userIdx, who.sysUser, who.lookOtherBill, all);
}

void addReadViews(sqlite3* db, const FreeSqlCaller& who, const QString& sql, FreeSqlScope* s) {
    if (who.userIdx == 1 || who.sysUser) return;
    const ScopeKey k = readScopeOf(db, who);
    if (!k.any()) return;
    for (const QString& table : allTables(db)) {
        if (!mentions(sql, table)) continue;
        QString where = scopeCondition(k, table, QStringLiteral("main.\"%1\"").arg(table));
        // A grant table: only the grants of what the caller may use himself.
        const ScopeTable* g = scopeTable(table);
        if (g && g->grantOf >= 0 && k.narrowed[g->grantOf]) {
            const QString key = QStringLiteral("main.\"%1\".\"%2\"").arg(table, g->grantKey);
            where = QStringLiteral("(ifnull(%1, 0) <= 0 OR %2)").arg(key, scopeGrantCondition(k.user, ScopeDim(g->grantOf), key));
        }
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

QString settingsRightRefusal(sqlite3* db, int64_t user, const char* table, int64_t key) {
    const WriteRule* w = writeRule(table);
    if (!w || user == 1) return {};
    int object = w->object;
    if (w->rowObject && key > 0) {
        Stmt st(db,
                QStringLiteral("SELECT %1 FROM main.%2 R WHERE R.%3 = ?1").arg(QLatin1String(w->rowObject), QLatin1String(w->table), QLatin1String(w->key)));
        st.bind(1, key);
        if (!st.step()) return {};  // no such row: the write changes nothing
        object = int(st.int64(0));
    }
    if (object > 0 && !userHasRight(db, int(user), object, w->bits)) return QString::fromUtf8(w->refusal);
    return {};
}

QString settingsRowRefusal(sqlite3* db, const char* table, const std::vector<int64_t>& keys) {
    const QString name = QString::fromLatin1(table);
    const TableBounds* b = boundsOf(name);
    if (!b || keys.empty()) return {};
    for (const RowBound& r : b->rules) {
        Stmt st(db, QStringLiteral("SELECT 1 FROM main.%1 R WHERE R.%2 = ?1 AND (%3)").arg(name, b->key, r.when.arg(QStringLiteral("R"))));
        for (int64_t key : keys) {
            st.bind(1, key);
            if (st.step()) return r.text;
            st.reset();
        }
    }
    return {};
}

QString settingsDeleteRefusal(sqlite3* db, const char* table, int64_t key) {
    const WriteRule* w = writeRule(table);
    if (!w) return {};
    for (const auto& u : w->uses) {
        if (!u[0]) continue;
        Stmt st(db, QStringLiteral("SELECT 1 FROM main.%1 WHERE %2 = ?1 LIMIT 1").arg(QLatin1String(u[0]), QLatin1String(u[1])));
        st.bind(1, key);
        if (st.step()) return QString::fromUtf8(w->usedText);
    }
    return {};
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
