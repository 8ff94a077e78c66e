#include "WriteScope.h"

#include "BlankText.h"
#include "PostingOwned.h"
#include "Store.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <mutex>

namespace belq::server {

// What the functions of one connection know: the narrowed caller whose write command runs on it.
struct WriteCaller {
    ScopeKey key{};
    bool active = false;
    // The user who is no administrator whose write command runs (narrowed or not): what he hands on of
    // rights, flags and price columns is bounded by his own (handOnTriggers below); 0: none.
    int64_t granter = 0;
    // His grants that his command removed (an item he deletes goes with its grants, which may go first):
    // still his until the command ends.
    QSet<QPair<int, int64_t>> dropped;
    // The items his command made: granted to him in the same statement, so his as the grant row is written.
    QSet<QPair<int, int64_t>> made;
    // The SQL executor's batch runs on the connection (postedTriggers below).
    bool executor = false;
    // The executor's triggers (made for its batch alone, dropped after it): their statements and names,
    // read from the connection's tables once.
    QStringList executorMake, executorNames, executorMade;
    bool executorRead = false;
};

namespace {

const ScopeTable* tableOf(const QString& name) {
    const auto& all = scopeTables();
    const auto it = all.constFind(name.toUpper());
    return it == all.constEnd() ? nullptr : &it.value();
}

// A bill's header, or the lines of one (their header declares the owner).
bool isBillTable(const ScopeTable& t) {
    if (!t.owner.isEmpty()) return true;
    if (t.header.isEmpty()) return false;
    const ScopeTable* h = tableOf(t.header);
    return h && !h->owner.isEmpty();
}

bool hasKeys(const ScopeTable& t) {
    for (const QList<QString>& k : t.keys)
        if (!k.isEmpty()) return true;
    return false;
}

bool isIdx(const QString& column) { return column.compare(QLatin1String("IDX"), Qt::CaseInsensitive) == 0; }

// The table whose rows are the items of a kind: the one whose own IDX the kind declares.
QString masterOf(ScopeDim d) {
    QStringList names;
    for (const ScopeTable& t : scopeTables())
        if (!isBillTable(t) && std::any_of(t.keys[d].cbegin(), t.keys[d].cend(), isIdx)) names << t.name;
    names.sort();
    return names.value(0);
}

// The grant table a new item of the kind is granted to its maker in, as the schema declares it ("scope
// made": the one the grants window keeps, so that the grant shows there).
const ScopeTable* grantTableOf(ScopeDim d) {
    for (const ScopeTable& t : scopeTables())
        if (t.grantOf == int(d) && t.takesMade) return &t;
    return nullptr;
}

QStringList sortedNames(bool (*keep)(const ScopeTable&)) {
    QStringList names;
    for (const ScopeTable& t : scopeTables())
        if (keep(t)) names << t.name;
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool grantChecked(const ScopeTable& t) {
    // A grant table's rows are grants of its kind's items: only what the caller holds is handed on.
    if (t.grantOf >= 0) return true;
    if (t.ledger || t.derived || isBillTable(t)) return false;
    if (hasKeys(t)) return true;
    const ScopeTable* h = t.header.isEmpty() ? nullptr : tableOf(t.header);
    return h && hasKeys(*h);
}

bool keyChecked(const ScopeTable& t) { return isBillTable(t) && (hasKeys(t) || !t.refers.isEmpty()); }

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString sqlText(const QString& s) {
    QString t = s;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

WriteCaller* stateOf(sqlite3_context* ctx) { return static_cast<WriteCaller*>(sqlite3_user_data(ctx)); }

// belq_write_active(): whether a narrowed caller's write runs on the connection.
void writeActive(sqlite3_context* ctx, int, sqlite3_value**) {
    const WriteCaller* s = stateOf(ctx);
    sqlite3_result_int(ctx, s->active ? 1 : 0);
}

// belq_write_user(dim): the narrowed caller whose write runs, when the kind is narrowed for him; else 0.
void writeUser(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const WriteCaller* s = stateOf(ctx);
    const int d = sqlite3_value_int(argv[0]);
    sqlite3_result_int64(ctx, s->active && d >= 0 && d < kScopeDims && s->key.narrowed[d] ? s->key.user : 0);
}

// belq_write_granted(dim, key): 1, or the refusal for a key outside the grants of the caller whose write
// runs (a key of 0 or less, or none, names nothing and passes).
void writeGranted(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const WriteCaller* s = stateOf(ctx);
    const int d = sqlite3_value_int(argv[0]);
    if (!s->active || d < 0 || d >= kScopeDims || !s->key.narrowed[d] || sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_int64(argv[1]) <= 0) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const QByteArray sql = (QStringLiteral("SELECT ") + scopeGrantCondition(s->key.user, ScopeDim(d), QStringLiteral("?1"))).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return;
    }
    sqlite3_bind_int64(st, 1, sqlite3_value_int64(argv[1]));
    const QPair<int, int64_t> item{d, sqlite3_value_int64(argv[1])};
    const bool granted = (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) != 0) || s->dropped.contains(item) || s->made.contains(item);
    sqlite3_finalize(st);
    if (granted) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    const QByteArray text = grantRefusalText(ScopeDim(d)).toUtf8();
    sqlite3_result_error(ctx, text.constData(), int(text.size()));
}

// belq_write_dropped(dim, key): a grant of the caller whose write runs was removed.
void writeDropped(sqlite3_context* ctx, int, sqlite3_value** argv) {
    WriteCaller* s = stateOf(ctx);
    if (s->active) s->dropped.insert({sqlite3_value_int(argv[0]), sqlite3_value_int64(argv[1])});
    sqlite3_result_null(ctx);
}

// belq_write_made(dim, key): the caller whose write runs made the item (its grant to him follows).
void writeMade(sqlite3_context* ctx, int, sqlite3_value** argv) {
    WriteCaller* s = stateOf(ctx);
    if (s->active) s->made.insert({sqlite3_value_int(argv[0]), sqlite3_value_int64(argv[1])});
    sqlite3_result_null(ctx);
}

// belq_write_granter(): the user who is no administrator whose write command runs; else 0.
void writeGranter(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int64(ctx, stateOf(ctx)->granter); }

// belq_write_executor(): whether the SQL executor's batch runs on the connection.
void writeExecutor(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, stateOf(ctx)->executor ? 1 : 0); }

// belq_write_refuse(text): refuses the statement with the text.
void writeRefuse(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    sqlite3_result_error(ctx, text ? text : "", -1);
}

// Kept for the life of the process: a writer connection closed at its end still lets its state go here.
std::mutex& statesLock() {
    static auto* m = new std::mutex;
    return *m;
}
QHash<sqlite3*, WriteCaller*>& states() {
    static auto* s = new QHash<sqlite3*, WriteCaller*>;
    return *s;
}

void forgetState(void* p) {
    const std::lock_guard<std::mutex> g(statesLock());
    for (auto it = states().begin(); it != states().end(); ++it)
        if (it.value() == p) {
            states().erase(it);
            break;
        }
    delete static_cast<WriteCaller*>(p);
}

bool tableThere(sqlite3* db, const QString& name) {
    Stmt st(db, QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
    st.bind(1, name);
    return st.step();
}

QString triggerName(const QString& table, const char* what) { return quoted(QStringLiteral("belq_scope_%1_%2").arg(table, QLatin1String(what))); }

// A grant table's rows: a grant is given, moved or taken only of an item granted to the caller (his
// grants as they stood, or one his command removed or made).
QStringList grantTableTriggers(const ScopeTable& g) {
    const QString on = QStringLiteral("main.") + quoted(g.name);
    auto check = [&](const char* row) { return QStringLiteral("belq_write_granted(%1, %2.%3)").arg(g.grantOf).arg(QLatin1String(row), quoted(g.grantKey)); };
    return {QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE INSERT ON %2 WHEN belq_write_active() BEGIN SELECT %3; END")
                .arg(triggerName(g.name, "ins"), on, check("NEW")),
            QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE UPDATE ON %2 WHEN belq_write_active() BEGIN SELECT %3, %4; END")
                .arg(triggerName(g.name, "upd"), on, check("OLD"), check("NEW")),
            QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE DELETE ON %2 WHEN belq_write_active() BEGIN SELECT %3; END")
                .arg(triggerName(g.name, "del"), on, check("OLD"))};
}

// The grants over one table's rows: every key of the row (and of its header), before and after.
QStringList grantTriggers(const ScopeTable& t) {
    if (t.grantOf >= 0) return grantTableTriggers(t);
    const ScopeTable* h = t.header.isEmpty() ? nullptr : tableOf(t.header);
    // The checks of one row image (OLD or NEW); on insert a row's own IDX is the item being made.
    auto checks = [&](const char* row, bool inserting) {
        QStringList c;
        for (int d = 0; d < kScopeDims; ++d) {
            for (const QString& column : t.keys[d]) {
                if (inserting && isIdx(column)) continue;
                c << QStringLiteral("belq_write_granted(%1, %2.%3)").arg(d).arg(QLatin1String(row), quoted(column));
            }
            if (h)
                for (const QString& column : h->keys[d])
                    c << QStringLiteral("belq_write_granted(%1, (SELECT h.%2 FROM main.%3 h WHERE h.IDX = %4.MAINTABLEIDX))")
                             .arg(d)
                             .arg(quoted(column), quoted(h->name), QLatin1String(row));
        }
        return c.join(QStringLiteral(", "));
    };
    const QString on = QStringLiteral("main.") + quoted(t.name);
    QStringList out;
    const QString ins = checks("NEW", true);
    if (!ins.isEmpty())
        out << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE INSERT ON %2 WHEN belq_write_active() BEGIN SELECT %3; END")
                   .arg(triggerName(t.name, "ins"), on, ins);
    out << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE UPDATE ON %2 WHEN belq_write_active() BEGIN SELECT %3, %4; END")
               .arg(triggerName(t.name, "upd"), on, checks("OLD", false), checks("NEW", false));
    out << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE DELETE ON %2 WHEN belq_write_active() BEGIN SELECT %3; END")
               .arg(triggerName(t.name, "del"), on, checks("OLD", false));
    // An item made by a narrowed caller is granted to him (an item deleted takes its grants with it:
    // grantRowsGo below).
    for (int d = 0; d < kScopeDims; ++d) {
        if (!std::any_of(t.keys[d].cbegin(), t.keys[d].cend(), isIdx)) continue;
        const ScopeTable* g = grantTableOf(ScopeDim(d));
        if (!g) continue;
        out << QStringLiteral(
                   "CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 WHEN belq_write_user(%3) > 0 BEGIN "
                   "SELECT belq_write_made(%3, NEW.IDX); INSERT INTO %4 (%5, %6) VALUES (belq_write_user(%3), NEW.IDX); END")
                   .arg(triggerName(t.name, "made"), on)
                   .arg(d)
                   .arg(quoted(g->name), quoted(g->grantUser), quoted(g->grantKey));
    }
    return out;
}

// The masters a bill's keys name: a granted kind's table, or one a "scope refers" line declares; each with
// its refusals (a bill names a row that is not there; a delete of a row a bill names). A key of 0 or
// none names nothing; any other key, a negative one too, names a row of the master. An empty master is
// a kind the account set keeps no rows of ("scope unheld"): every key but 0 or none names nothing there.
struct KeyTarget {
    QString master;
    QString missing, inUse;
};
struct KeyTargets {
    QList<KeyTarget> all;
    QHash<int, int> ofDim;         // a kind -> its target
    QHash<QString, int> ofMaster;  // an upper-case "scope refers" table -> its target

    // The key columns of a table, each with the target it names (an index into `all`).
    QList<QPair<QString, int>> columnsOf(const ScopeTable& t) const {
        QList<QPair<QString, int>> out;
        for (int d = 0; d < kScopeDims; ++d)
            if (ofDim.contains(d))
                for (const QString& column : t.keys[d]) out << qMakePair(column, ofDim.value(d));
        for (const auto& [column, master] : t.refers)
            if (ofMaster.contains(master.toUpper())) out << qMakePair(column, ofMaster.value(master.toUpper()));
        return out;
    }
};

// A grant of the narrowed caller whose write runs, removed: remembered for the rest of his command.
QString droppedTrigger(const ScopeTable& g) {
    return QStringLiteral(
               "CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER DELETE ON main.%2 WHEN belq_write_user(%3) = OLD.%4 BEGIN "
               "SELECT belq_write_dropped(%3, OLD.%5); END")
        .arg(triggerName(g.name, "dropped"), quoted(g.name))
        .arg(g.grantOf)
        .arg(quoted(g.grantUser), quoted(g.grantKey));
}

// The condition that a key value names no row of the master (KeyTarget).
QString namesNoRow(const QString& master, const QString& value) {
    if (master.isEmpty()) return QStringLiteral("ifnull(%1, 0) <> 0").arg(value);
    return QStringLiteral("ifnull(%1, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM main.%2 WHERE IDX = %1)").arg(value, quoted(master));
}

// A bill's keys name rows that exist: on every write of the key, and over the header and its lines when
// the bill is audited.
QStringList keyTriggers(const ScopeTable& t, const KeyTargets& targets, sqlite3* db) {
    QStringList out;
    const QString on = QStringLiteral("main.") + quoted(t.name);
    auto missing = [&](int target, const QString& value) {
        return QStringLiteral("SELECT RAISE(ABORT, %1) WHERE %2;").arg(sqlText(targets.all[target].missing), namesNoRow(targets.all[target].master, value));
    };
    // One trigger for the row's insert and one for an update of any of its keys, each checking every key
    // of the row (few triggers: every connection of an account set makes them when it opens).
    QStringList checks, columns;
    for (const auto& [column, target] : targets.columnsOf(t)) {
        checks << missing(target, QStringLiteral("NEW.") + quoted(column));
        if (!columns.contains(quoted(column), Qt::CaseInsensitive)) columns << quoted(column);
    }
    if (!checks.isEmpty()) {
        const QString body = checks.join(QLatin1Char(' '));
        out << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE INSERT ON %2 BEGIN %3 END")
                   .arg(quoted(QStringLiteral("belq_key_%1_ins").arg(t.name)), on, body);
        out << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE UPDATE OF %2 ON %3 BEGIN %4 END")
                   .arg(quoted(QStringLiteral("belq_key_%1_upd").arg(t.name)), columns.join(QStringLiteral(", ")), on, body);
    }
    // The audit: the header's keys and those of its lines.
    if (!t.owner.isEmpty() && tableColumns(db, t.name).contains(QStringLiteral("AUDIT"))) {
        QStringList body;
        for (const auto& [column, target] : targets.columnsOf(t)) body << missing(target, QStringLiteral("NEW.") + quoted(column));
        for (const ScopeTable& l : scopeTables()) {
            if (l.header.compare(t.name, Qt::CaseInsensitive) != 0 || l.name.compare(t.name, Qt::CaseInsensitive) == 0 || !tableThere(db, l.name)) continue;
            for (const auto& [column, target] : targets.columnsOf(l))
                body << QStringLiteral("SELECT RAISE(ABORT, %1) WHERE EXISTS (SELECT 1 FROM main.%2 l WHERE l.MAINTABLEIDX = NEW.IDX AND %3);")
                            .arg(sqlText(targets.all[target].missing), quoted(l.name),
                                 namesNoRow(targets.all[target].master, QStringLiteral("l.") + quoted(column)));
        }
        if (!body.isEmpty())
            out << QStringLiteral(
                       "CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE UPDATE OF AUDIT ON %2 WHEN ifnull(NEW.AUDIT, 0) <> 0 AND ifnull(OLD.AUDIT, 0) = 0 "
                       "BEGIN %3 END")
                       .arg(quoted(QStringLiteral("belq_key_%1_audit").arg(t.name)), on, body.join(QLatin1Char(' ')));
    }
    return out;
}

// A row a bill names keeps its key: renumbered, the bill would name nothing (or another row).
QString renumberText(const KeyTarget& m) {
    const QString kind = m.missing.section(QStringLiteral("不存在"), 0, 0);
    return QStringLiteral("%1已在单据中使用，不能修改其编号！").arg(kind.isEmpty() ? QStringLiteral("该记录") : kind);
}

// A delete of a row that a bill names, and a change of its key.
QStringList inUseTriggers(const KeyTargets& targets, sqlite3* db) {
    QList<QStringList> uses(targets.all.size());
    for (const QString& name : keyCheckedTables()) {
        const ScopeTable* t = tableOf(name);
        if (!t || !tableThere(db, t->name)) continue;
        for (const auto& [column, target] : targets.columnsOf(*t))
            uses[target] << QStringLiteral("SELECT 1 FROM main.%1 WHERE %2 = OLD.IDX").arg(quoted(t->name), quoted(column));
    }
    QStringList out;
    for (int i = 0; i < targets.all.size(); ++i) {
        if (uses[i].isEmpty() || targets.all[i].master.isEmpty()) continue;
        const KeyTarget& m = targets.all[i];
        out << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE DELETE ON main.%2 BEGIN SELECT RAISE(ABORT, %3) WHERE EXISTS (%4); END")
                   .arg(quoted(QStringLiteral("belq_key_%1_inuse").arg(m.master)), quoted(m.master), sqlText(m.inUse),
                        uses[i].join(QStringLiteral(" UNION ALL ")));
        out << QStringLiteral(
                   "CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE UPDATE OF IDX ON main.%2 WHEN NEW.IDX IS NOT OLD.IDX "
                   "BEGIN SELECT RAISE(ABORT, %3) WHERE EXISTS (%4); END")
                   .arg(quoted(QStringLiteral("belq_key_%1_renumber").arg(m.master)), quoted(m.master), sqlText(renumberText(m)),
                        uses[i].join(QStringLiteral(" UNION ALL ")));
    }
    return out;
}

// Columns a row of a master never holds blank (store/BlankText.h: white space of any kind and characters
// that show nothing count as none), whichever path writes it (the window's save, free SQL, the SQL
// executor, an import): stored with a value, and a stored value never blanked. The refusal is the text
// the master's window shows or its command answers for it (a unit's name, which its list does not ask
// for, the goods editor's text for a goods without its unit). A row already stored blank stays, and its
// other columns change: only a write of the column itself is held. A column held only `onUpdate` may be
// stored blank with a new row (an employee category's name: its window saves a new category unnamed) but
// never blanked once stored.
struct RequiredColumn {
    const char* table;
    const char* column;
    const char* refusal;
    bool onUpdate = false;
};
constexpr RequiredColumn kRequiredColumns[] = {
    {"DEIM_STM", "STMNAM", "仓库名称不能为空！"},
    {"DEIM_STM", "STMCOD", "请填写完整的信息！"},
    {"BEIM_TRADEUNIT", "UNITNAME", "单位名称，编码必须不能为空！"},
    {"BEIM_TRADEUNIT", "UNITCODE", "单位名称，编码必须不能为空！"},
    {"BEIM_EMPLOYEE", "EMPLOYEENAME", "员工名称，编码必须不能为空！"},
    {"BEIM_EMPLOYEE", "EMPLOYEENUMBER", "员工名称，编码必须不能为空！"},
    {"BEIM_EMPLOYEESORT", "EmployeeSortCode", "编码不符合规范!"},
    {"BEIM_EMPLOYEESORT", "EmployeeSortName", "名称必须填写！", true},
    {"BEIM_GOODSORT", "SortName", "类别名称不能为空！"},
    {"BEIM_GOODSORT", "SortCode", "编码不符合规范!"},
    {"BEIM_TRADEUNITSORT", "SortName", "类别名称不能为空！"},
    {"BEIM_TRADEUNITSORT", "SortCode", "编码不符合规范!"},
    {"AreaSort", "SortName", "类别名称不能为空！"},
    {"AreaSort", "SortCode", "编码不符合规范!"},
    {"BEIM_ACCOUNTITEM", "ITEMNAME", "项目名称，编码必须不能为空！"},
    {"BEIM_ACCOUNTITEM", "ITEMCODE", "项目名称，编码必须不能为空！"},
    {"BEIM_TRADEUNITBEN", "unitname", "请填写公司简称！"},
    {"STM_USR", "USRCOD", "用户名或编号不能为空！"},
    {"STM_USR", "USRNAM", "用户名或编号不能为空！"},
    {"STM_USRGROUP", "GRPNAM", "用户组名不能为空！"},
    {"BEIM_GOODS", "GOODCODE", "必须填写货品编码"},
    {"BEIM_GOODS", "GOODNAME", "必须填写货品名称"},
    {"BEIM_UNIT", "UNIT", "货品单位名称不能为空！"},
    {"BEIM_DEPARTMENT", "DepartmentName", "请输入完整的信息再保存!"},
    {"BEIM_DEPARTMENT", "DepartmentCode", "请输入完整的信息再保存!"},
    {"BEIM_WORKSHOP", "WorkShopName", "请输入完整的信息再保存!"},
    {"BEIM_WORKSHOP", "WorkShopCode", "请输入完整的信息再保存!"},
    {"BEIM_PAYMENTACCOUNT", "GATHERINGPAYMENTACCOUNT", "请填写完整的信息！"},
    {"BEIM_PAYMENTACCOUNT", "ACCOUNTCODE", "请填写完整的信息！"},
};

QStringList requiredTriggers(sqlite3* db) {
    QStringList out;
    for (const RequiredColumn& r : kRequiredColumns) {
        if (!tableThere(db, QString::fromLatin1(r.table)) || !hasColumn(db, QLatin1String(r.table), QLatin1String(r.column))) continue;
        const QString name = QStringLiteral("belq_required_%1_%2").arg(QLatin1String(r.table), QLatin1String(r.column));
        const QString blank = blankSql(QStringLiteral("NEW.") + quoted(QString::fromLatin1(r.column)));
        const QString refuse = QStringLiteral("SELECT RAISE(ABORT, %1);").arg(sqlText(QString::fromUtf8(r.refusal)));
        if (!r.onUpdate)
            out << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE INSERT ON main.%2 WHEN %3 BEGIN %4 END")
                       .arg(quoted(name + QStringLiteral("_ins")), quoted(QString::fromLatin1(r.table)), blank, refuse);
        out << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE UPDATE OF %2 ON main.%3 WHEN NEW.%2 IS NOT OLD.%2 AND %4 BEGIN %5 END")
                   .arg(quoted(name + QStringLiteral("_upd")), quoted(QString::fromLatin1(r.column)), quoted(QString::fromLatin1(r.table)), blank, refuse);
    }
    return out;
}

// The grants of a partner, warehouse, goods or money account go with it: they are the rights of users
// over the item, not uses of it. (A trigger's writes name their table unqualified; the writer connection
// keeps no temporary tables that could shadow it.)
QStringList grantRowsGo(const QHash<int, QString>& masters, sqlite3* db) {
    QStringList out;
    for (auto m = masters.cbegin(); m != masters.cend(); ++m) {
        QStringList deletes;
        for (const ScopeTable& g : scopeTables())
            if (g.grantOf == m.key() && tableThere(db, g.name))
                deletes << QStringLiteral("DELETE FROM %1 WHERE %2 = OLD.IDX;").arg(quoted(g.name), quoted(g.grantKey));
        if (deletes.isEmpty()) continue;
        out << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER DELETE ON main.%2 BEGIN %3 END")
                   .arg(quoted(QStringLiteral("belq_key_%1_grants").arg(m.value())), quoted(m.value()), deletes.join(QLatin1Char(' ')));
    }
    return out;
}

// ---- Handing on: what a user who is no administrator gives another of rights masks, user flags and
// price columns is bounded by what he holds himself, and an administrator's are not his to change.

constexpr const char* kAdminRightsText = "只有管理员才能修改管理员的权限！";
constexpr const char* kAdminRecordText = "只有管理员才能修改管理员的用户资料！";
constexpr const char* kBeyondOwnText = "不能授予或取消自己没有的权限：";

// The tables of rights held by users (the schema description's "scope held" tables: the user flags,
// the price columns; ScopeViews.h heldRights), the refusal for an administrator's row of each.
struct FlagTable {
    QString table;
    QString userColumn;
    QList<HeldRight> rights;
};
QList<FlagTable> flagTables() {
    QList<FlagTable> out;
    for (const HeldRight& h : heldRights()) {
        if (out.isEmpty() || out.back().table.compare(h.table, Qt::CaseInsensitive) != 0) out.append({h.table, h.userColumn, {}});
        out.back().rights << h;
    }
    return out;
}
// An administrator's user record is his record; every other table of rights holds his rights.
const char* adminTextOf(const FlagTable& f) {
    return f.table.compare(QLatin1String("STM_USR"), Qt::CaseInsensitive) == 0 ? kAdminRecordText : kAdminRightsText;
}

// The user `expr` names is an administrator (user 1, or a SYS user).
QString adminUser(const QString& expr) {
    return QStringLiteral("EXISTS (SELECT 1 FROM main.\"STM_USR\" a WHERE a.IDX = %1 AND (a.IDX = 1 OR ifnull(a.SYS, 0) <> 0))").arg(expr);
}
QString refuse(const QString& text, const QString& where) { return QStringLiteral("SELECT belq_write_refuse(%1) WHERE %2;").arg(text, where); }
QString refuse(const char* text, const QString& where) { return refuse(sqlText(QString::fromUtf8(text)), where); }
bool auditColumnName(const QString& upper) {
    return upper == QLatin1String("BUILDPSN") || upper == QLatin1String("BUILDATE") || upper == QLatin1String("UPDATEPSN") ||
           upper == QLatin1String("UPDATEDAY") || upper == QLatin1String("UPDATEDEGREE");
}

// One refusal naming every right of `beyond` (pairs of a condition and the right's caption) that holds:
// "不能授予或取消自己没有的权限：A、B！".
QString refuseAll(const QList<QPair<QString, QString>>& beyond) {
    QStringList named, any;
    for (const auto& [cond, caption] : beyond) {
        named << QStringLiteral("CASE WHEN %1 THEN %2 ELSE '' END").arg(cond, sqlText(caption + QStringLiteral("、")));
        any << cond;
    }
    return refuse(QStringLiteral("%1 || rtrim(%2, '、') || '！'").arg(sqlText(QString::fromUtf8(kBeyondOwnText)), named.join(QStringLiteral(" || "))),
                  any.join(QStringLiteral(" OR ")));
}

// The triggers of one table of rights: a new row sets, and a change sets or clears, only rights the
// granter's own row holds (a refusal names all it would have handed on beyond them); an administrator's
// row does not change.
QStringList flagTriggers(const FlagTable& f, sqlite3* db) {
    const QString on = QStringLiteral("main.") + quoted(f.table);
    const QString user = quoted(f.userColumn);
    auto set = [](const char* row, const QString& column) { return QStringLiteral("(ifnull(%1.%2, 0) <> 0)").arg(QLatin1String(row), quoted(column)); };
    auto held = [&](const QString& column) {
        return QStringLiteral("ifnull((SELECT (ifnull(g.%1, 0) <> 0) FROM %2 g WHERE g.%3 = belq_write_granter()), 0)").arg(quoted(column), on, user);
    };
    QList<QPair<QString, QString>> ins, upd;
    QStringList anySet, changed;
    for (const HeldRight& h : f.rights) {
        anySet << set("NEW", h.column);
        ins << qMakePair(QStringLiteral("(%1 AND NOT %2)").arg(set("NEW", h.column), held(h.column)), h.caption);
        upd << qMakePair(
            QStringLiteral("((%1 <> %2 OR (NEW.%3 IS NOT OLD.%3 AND %1)) AND NOT %4)").arg(set("NEW", h.column), set("OLD", h.column), user, held(h.column)),
            h.caption);
    }
    const QHash<QString, QString> columns = tableColumns(db, f.table);
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        if (!auditColumnName(it.key())) changed << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(quoted(it.value()));
    changed.sort();
    const QString adminNew = adminUser(QStringLiteral("NEW.") + user), adminOld = adminUser(QStringLiteral("OLD.") + user);
    const char* adminText = adminTextOf(f);
    const QString insBody = refuse(adminText, QStringLiteral("%1 AND (%2)").arg(adminNew, anySet.join(QStringLiteral(" OR ")))) + refuseAll(ins);
    const QString updBody =
        refuse(adminText,
               QStringLiteral("(%1 OR (NEW.%2 IS NOT OLD.%2 AND %3)) AND (%4)").arg(adminOld, user, adminNew, changed.join(QStringLiteral(" OR ")))) +
        refuseAll(upd);
    const QString& name = f.table;
    return {QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE INSERT ON %2 WHEN belq_write_granter() > 0 BEGIN %3 END")
                .arg(quoted(QStringLiteral("belq_scope_handon_%1_ins").arg(name)), on, insBody),
            QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE UPDATE ON %2 WHEN belq_write_granter() > 0 BEGIN %3 END")
                .arg(quoted(QStringLiteral("belq_scope_handon_%1_upd").arg(name)), on, updBody),
            QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE DELETE ON %2 WHEN belq_write_granter() > 0 BEGIN %3 END")
                .arg(quoted(QStringLiteral("belq_scope_handon_%1_del").arg(name)), on, refuse(adminText, adminUser(QStringLiteral("OLD.") + user)))};
}

// The rights masks: a row of another user gets, or loses, only bits the granter's own mask of the same
// rights object holds; an administrator's rows do not change.
QStringList maskTriggers() {
    const QString on = QStringLiteral("main.\"STM_OPRATORPURVIEW\"");
    auto held = [](const char* row) {
        return QStringLiteral(
                   "ifnull((SELECT h.PURVIEWIDX FROM main.\"STM_OPRATORPURVIEW\" h WHERE h.OPRATORIDX = belq_write_granter() AND h.OBJECTIDX = %1.OBJECTIDX), "
                   "0)")
            .arg(QLatin1String(row));
    };
    auto beyond = [](const char* row) {
        return QStringLiteral("%1 || ifnull((SELECT o.OBJECTNAME FROM main.\"STM_RIGHTOBJECT\" o WHERE o.OBJECTIDX = %2.OBJECTIDX), %2.OBJECTIDX) || '！'")
            .arg(sqlText(QString::fromUtf8(kBeyondOwnText)), QLatin1String(row));
    };
    const QString oldMask = QStringLiteral("ifnull(OLD.PURVIEWIDX, 0)"), newMask = QStringLiteral("ifnull(NEW.PURVIEWIDX, 0)");
    const QString changedBits = QStringLiteral("((%1 | %2) - (%1 & %2))").arg(oldMask, newMask);
    const QString ins = refuse(kAdminRightsText, QStringLiteral("%1 <> 0 AND %2").arg(newMask, adminUser(QStringLiteral("NEW.OPRATORIDX")))) +
                        refuse(beyond("NEW"), QStringLiteral("(%1 & ~%2) <> 0").arg(newMask, held("NEW")));
    const QString upd =
        refuse(kAdminRightsText, QStringLiteral("%1 OR %2").arg(adminUser(QStringLiteral("OLD.OPRATORIDX")), adminUser(QStringLiteral("NEW.OPRATORIDX")))) +
        refuse(kAdminRightsText, QStringLiteral("NEW.OPRATORIDX IS NOT OLD.OPRATORIDX OR NEW.OBJECTIDX IS NOT OLD.OBJECTIDX")) +
        refuse(beyond("NEW"), QStringLiteral("(%1 & ~%2) <> 0").arg(changedBits, held("NEW")));
    const QString del = refuse(kAdminRightsText, adminUser(QStringLiteral("OLD.OPRATORIDX"))) +
                        refuse(beyond("OLD"), QStringLiteral("(%1 & ~%2) <> 0").arg(oldMask, held("OLD")));
    return {QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS \"belq_scope_handon_mask_ins\" BEFORE INSERT ON %1 WHEN belq_write_granter() > 0 BEGIN %2 END")
                .arg(on, ins),
            QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS \"belq_scope_handon_mask_upd\" BEFORE UPDATE ON %1 WHEN belq_write_granter() > 0 BEGIN %2 END")
                .arg(on, upd),
            QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS \"belq_scope_handon_mask_del\" BEFORE DELETE ON %1 WHEN belq_write_granter() > 0 BEGIN %2 END")
                .arg(on, del)};
}

QStringList handOnTriggers(sqlite3* db) {
    QStringList out;
    for (const FlagTable& f : flagTables())
        if (tableThere(db, f.table)) out << flagTriggers(f, db);
    if (tableThere(db, QStringLiteral("STM_OPRATORPURVIEW")) && tableThere(db, QStringLiteral("STM_RIGHTOBJECT")) && tableThere(db, QStringLiteral("STM_USR")))
        out << maskTriggers();
    return out;
}

// ---- What the posting owns (store/PostingOwned.h), while the SQL executor's batch runs: the rows the
// authorizer cannot see. A row it inserts holds nothing (null, 0 or empty) in a "posting" column; a posted
// row (its "posting audited" flag set) is not deleted (nor replaced: a REPLACE's delete fires the delete
// triggers, recursive_triggers being on) nor renumbered, no column of it or of its lines changes but the
// free texts ("free"), and no row of a table whose "scope lines" name its table is added to it, taken from
// it or moved to or from it. The triggers exist only while the batch runs (executorWrites): every
// statement the connection prepares walks the temporary triggers, and the audits' need not walk these.
// Fills `names` with the triggers' names, in the order of the statements answered.
QStringList postedTriggers(sqlite3* db, QStringList* names) {
    QStringList out;
    auto make = [&](const QString& name, const QString& rest) {
        *names << name;
        out << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 %2").arg(quoted(name), rest);
    };
    auto raise = [](const QString& text, const QString& where) { return QStringLiteral("SELECT RAISE(ABORT, %1) WHERE %2;").arg(sqlText(text), where); };
    // The inserted row's checks of its "posting" columns.
    auto ownedValues = [&](const QString& table) {
        QString body;
        for (const QString& column : postingColumns(table))
            if (hasColumn(db, table, column))
                body += raise(postingRefusalText(table + QLatin1Char('.') + column), QStringLiteral("NOT (ifnull(NEW.%1, 0) IN (0, ''))").arg(quoted(column)));
        return body;
    };
    auto insertTrigger = [&](const QString& table, const QString& body) {
        if (!body.isEmpty())
            make(QStringLiteral("belq_posted_%1_ins").arg(table),
                 QStringLiteral("BEFORE INSERT ON main.%1 WHEN belq_write_executor() BEGIN %2 END").arg(quoted(table), body));
    };
    // A change of any column of a posted row but its free texts and the keys (their own triggers'), each
    // refused naming its column.
    auto heldColumns = [&](const QString& table, const QString& when, const QStringList& keys) {
        QStringList columns = tableInfo(db, table).names.values();
        std::sort(columns.begin(), columns.end());
        QString body;
        for (const QString& column : std::as_const(columns)) {
            if (keys.contains(column, Qt::CaseInsensitive) || postingFreeText(table, column)) continue;
            body += raise(postedColumnRefusalText(table + QLatin1Char('.') + column), QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(quoted(column)));
        }
        if (!body.isEmpty())
            make(QStringLiteral("belq_posted_%1_upd").arg(table),
                 QStringLiteral("BEFORE UPDATE ON main.%1 WHEN belq_write_executor() AND %2 BEGIN %3 END").arg(quoted(table), when, body));
    };
    QSet<QString> done;
    for (const PostedTable& p : postedTables()) {
        if (!tableThere(db, p.table) || !hasColumn(db, p.table, p.flag)) continue;
        const QString text = sqlText(postedRowRefusalText(p.table));
        const QString posted = QStringLiteral("ifnull(OLD.%1, 0) <> 0").arg(quoted(p.flag));
        make(
            QStringLiteral("belq_posted_%1_del").arg(p.table),
            QStringLiteral("BEFORE DELETE ON main.%1 WHEN belq_write_executor() AND %2 BEGIN SELECT RAISE(ABORT, %3); END").arg(quoted(p.table), posted, text));
        make(QStringLiteral("belq_posted_%1_key").arg(p.table),
             QStringLiteral("BEFORE UPDATE OF IDX ON main.%1 WHEN belq_write_executor() AND NEW.IDX IS NOT OLD.IDX AND %2 BEGIN SELECT RAISE(ABORT, %3); END")
                 .arg(quoted(p.table), posted, text));
        // Its flag set by a side effect makes a posted row as much as one cleared.
        heldColumns(p.table, QStringLiteral("(%1 OR ifnull(NEW.%2, 0) <> 0)").arg(posted, quoted(p.flag)), {QStringLiteral("IDX")});
        insertTrigger(p.table, ownedValues(p.table));
        done.insert(p.table.toUpper());
        // Its lines: the rows of the tables whose MAINTABLEIDX names it.
        auto under = [&](const char* row) {
            return QStringLiteral("EXISTS (SELECT 1 FROM main.%1 h WHERE h.IDX = %2.MAINTABLEIDX AND ifnull(h.%3, 0) <> 0)")
                .arg(quoted(p.table), QLatin1String(row), quoted(p.flag));
        };
        for (const ScopeTable& l : scopeTables()) {
            if (l.header.compare(p.table, Qt::CaseInsensitive) != 0 || l.name.compare(p.table, Qt::CaseInsensitive) == 0 || !tableThere(db, l.name)) continue;
            make(QStringLiteral("belq_posted_%1_del").arg(l.name),
                 QStringLiteral("BEFORE DELETE ON main.%1 WHEN belq_write_executor() AND %2 BEGIN SELECT RAISE(ABORT, %3); END")
                     .arg(quoted(l.name), under("OLD"), text));
            make(QStringLiteral("belq_posted_%1_move").arg(l.name),
                 QStringLiteral("BEFORE UPDATE OF MAINTABLEIDX, IDX ON main.%1 WHEN belq_write_executor() AND "
                                "(NEW.MAINTABLEIDX IS NOT OLD.MAINTABLEIDX OR NEW.IDX IS NOT OLD.IDX) AND (%2 OR %3) BEGIN SELECT RAISE(ABORT, %4); END")
                     .arg(quoted(l.name), under("OLD"), under("NEW"), text));
            heldColumns(l.name, under("OLD"), {QStringLiteral("IDX"), QStringLiteral("MAINTABLEIDX")});
            insertTrigger(l.name, QStringLiteral("SELECT RAISE(ABORT, %1) WHERE %2;").arg(text, under("NEW")) + ownedValues(l.name));
            done.insert(l.name.toUpper());
        }
    }
    // Any other table with "posting" columns whose rows the executor may insert.
    for (const QString& table : postingColumnTables())
        if (!done.contains(table.toUpper()) && !postingOwnsRows(table.toUtf8().constData()) && tableThere(db, table)) insertTrigger(table, ownedValues(table));
    return out;
}

}  // namespace

namespace {

// The refusals of each kind of key: outside the caller's grants, naming no row, named by a bill.
struct KindTexts {
    ScopeDim dim;
    const char* notGranted;
    const char* missing;
    const char* inUse;
};
constexpr KindTexts kKindTexts[] = {
    {kScopePartner, "您没有使用该往来单位的权限！", "往来单位不存在或已被其他用户删除！", "往来单位已再单据中使用，无法删除！"},
    {kScopeWarehouse, "您没有使用该仓库的权限！", "仓库不存在或已被其他用户删除！", "仓库已被引用，不能删除！"},
    {kScopeGoods, "您没有使用该货品的权限！", "货品不存在或已被其他用户删除！", "DELETE 语句与 REFERENCE 约束冲突。该货品已被引用，不能删除！"},
    {kScopeAccount, "您没有使用该账户的权限！", "账户不存在或已被其他用户删除！", "该账户已被引用！"},
};

QString kindText(ScopeDim d, const char* KindTexts::*which) {
    for (const KindTexts& k : kKindTexts)
        if (k.dim == d) return QString::fromUtf8(k.*which);
    return QString();
}

// The refusals of the masters that "scope refers" lines name; a master not listed here has the last row's.
struct MasterTexts {
    const char* table;
    const char* missing;
    const char* inUse;
};
constexpr MasterTexts kMasterTexts[] = {
    {"BEIM_DEPARTMENT", "部门不存在或已被其他用户删除！", "DELETE 语句与 REFERENCE 约束冲突。该部门已被引用，不能删除！"},
    {"BEIM_EMPLOYEE", "员工不存在或已被其他用户删除！", "员工已被引用！"},
    {"BEIM_InvoiceType", "发票类型不存在或已被其他用户删除！", "DELETE 语句与 REFERENCE 约束冲突。该发票类型已被引用，不能删除！"},
    {"DEIM_BALANCEMODE", "结算方式不存在或已被其他用户删除！", "DELETE 语句与 REFERENCE 约束冲突。该结算方式已被引用，不能删除！"},
    {"BEIM_WORKSHOP", "生产车间不存在或已被其他用户删除！", "DELETE 语句与 REFERENCE 约束冲突。该车间已被引用，不能删除！"},
    {"", "单据引用的资料不存在或已被其他用户删除！", "DELETE 语句与 REFERENCE 约束冲突。该记录已被引用，不能删除！"},
};

const MasterTexts& masterTexts(const QString& table) {
    for (const MasterTexts& m : kMasterTexts)
        if (table.compare(QLatin1String(m.table), Qt::CaseInsensitive) == 0) return m;
    return kMasterTexts[std::size(kMasterTexts) - 1];
}

}  // namespace

QString grantRefusalText(ScopeDim d) { return kindText(d, &KindTexts::notGranted); }
QString missingKeyText(ScopeDim d) { return kindText(d, &KindTexts::missing); }
QString keyInUseText(ScopeDim d) { return kindText(d, &KindTexts::inUse); }
QString missingRowText(const QString& master) { return QString::fromUtf8(masterTexts(master).missing); }
QString rowInUseText(const QString& master) { return QString::fromUtf8(masterTexts(master).inUse); }

QStringList grantCheckedTables() { return sortedNames(&grantChecked); }
QStringList keyCheckedTables() { return sortedNames(&keyChecked); }

void installWriteScope(sqlite3* db) {
    auto* s = new WriteCaller;
    {
        const std::lock_guard<std::mutex> g(statesLock());
        states().insert(db, s);
    }
    // The first function owns the state and lets it go when the connection closes.
    const int flags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
    if (sqlite3_create_function_v2(db, "belq_write_active", 0, flags, s, writeActive, nullptr, nullptr, forgetState) != SQLITE_OK ||
        sqlite3_create_function_v2(db, "belq_write_user", 1, flags, s, writeUser, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(db, "belq_write_granted", 2, flags, s, writeGranted, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(db, "belq_write_dropped", 2, flags, s, writeDropped, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(db, "belq_write_made", 2, flags, s, writeMade, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(db, "belq_write_granter", 0, flags, s, writeGranter, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(db, "belq_write_refuse", 1, flags, s, writeRefuse, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(db, "belq_write_executor", 0, flags, s, writeExecutor, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(errorText(db));
    // The masters a bill's keys name: those of the granted kinds, then those "scope refers" lines name.
    QHash<int, QString> masters;
    KeyTargets targets;
    for (int d = 0; d < kScopeDims; ++d)
        if (const QString m = masterOf(ScopeDim(d)); !m.isEmpty() && tableThere(db, m)) {
            masters.insert(d, m);
            targets.ofDim.insert(d, int(targets.all.size()));
            targets.all << KeyTarget{m, missingKeyText(ScopeDim(d)), keyInUseText(ScopeDim(d))};
        }
    for (const QString& name : sortedNames(&isBillTable))
        for (const auto& [column, master] : tableOf(name)->refers)
            if (!targets.ofMaster.contains(master.toUpper()) && (master.isEmpty() || tableThere(db, master))) {
                targets.ofMaster.insert(master.toUpper(), int(targets.all.size()));
                targets.all << KeyTarget{master, missingRowText(master), rowInUseText(master)};
            }
    QStringList statements;
    for (const QString& name : grantCheckedTables())
        if (tableThere(db, name)) statements << grantTriggers(*tableOf(name));
    for (const ScopeTable& g : scopeTables())
        if (g.grantOf >= 0 && tableThere(db, g.name)) statements << droppedTrigger(g);
    for (const QString& name : keyCheckedTables())
        if (tableThere(db, name)) statements << keyTriggers(*tableOf(name), targets, db);
    statements << inUseTriggers(targets, db);
    statements << grantRowsGo(masters, db);
    statements << handOnTriggers(db);
    statements << requiredTriggers(db);
    for (const QString& sql : statements) exec(db, sql);
}

NarrowedWrites::NarrowedWrites(sqlite3* db, const ScopeKey& k) : db_(db) {
    // Every caller who is no administrator is bounded by what he holds; the grants hold a narrowed one.
    if (!db || k.user <= 0) return;
    const std::lock_guard<std::mutex> g(statesLock());
    state_ = states().value(db);
    if (!state_) return;
    state_->key = k;
    state_->active = k.narrowed[0] || k.narrowed[1] || k.narrowed[2] || k.narrowed[3];
    state_->granter = k.user;
    state_->dropped.clear();
    state_->made.clear();
}

NarrowedWrites::~NarrowedWrites() {
    if (!state_) return;
    // The connection may have closed with its state since (its writer let it go).
    const std::lock_guard<std::mutex> g(statesLock());
    if (states().value(db_) != state_) return;
    state_->active = false;
    state_->key = ScopeKey{};
    state_->granter = 0;
    state_->dropped.clear();
    state_->made.clear();
}

void executorWrites(sqlite3* db, bool running, const QSet<QString>& tables) {
    WriteCaller* s = nullptr;
    {
        const std::lock_guard<std::mutex> g(statesLock());
        s = states().value(db);
        if (!s) return;
        s->executor = running;
    }
    // The connection's own thread makes and drops them: the state stays while the connection is open.
    if (!s->executorRead) {
        s->executorMake = postedTriggers(db, &s->executorNames);
        s->executorRead = true;
    }
    if (running) {
        s->executorMade.clear();
        for (qsizetype i = 0; i < s->executorMake.size(); ++i) {
            // "belq_posted_TABLE_kind": the table the trigger is on.
            const QString& name = s->executorNames[i];
            const QString table = name.mid(12, name.lastIndexOf(QLatin1Char('_')) - 12).toUpper();
            if (!tables.contains(table)) continue;
            s->executorMade << name;
            if (sqlite3_exec(db, s->executorMake[i].toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK) continue;
            const DbError e = engineError(db);
            executorWrites(db, false);
            throw e;
        }
        return;
    }
    for (const QString& name : std::as_const(s->executorMade))
        sqlite3_exec(db, QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(quoted(name)).toUtf8().constData(), nullptr, nullptr, nullptr);
    s->executorMade.clear();
}

SystemRows::SystemRows(sqlite3* db) : db_(db) {
    if (!db) return;
    const std::lock_guard<std::mutex> g(statesLock());
    WriteCaller* s = states().value(db);
    if (!s || !s->active) return;
    s->active = false;
    state_ = s;
}

SystemRows::~SystemRows() {
    if (!state_) return;
    const std::lock_guard<std::mutex> g(statesLock());
    if (states().value(db_) == state_) state_->active = true;
}

}  // namespace belq::server
