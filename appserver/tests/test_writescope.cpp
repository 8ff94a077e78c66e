// What a write may change and store, against a live server. A keeper holds every right of the account
// set but is granted one partner, warehouse, goods and money account (and a second of each). Every write
// command of the registry and every write method of the query object is walked:
// - a command that changes rows of a table the grants hold has its shape below, the call its window
//   sends: that call on a granted row changes it; the same call on each ungranted row (and its delete)
//   is refused with the grant's text, and so is storing an ungranted key, changing nothing;
// - every other one is sent change packets of every such table (the tables and their rows made from
//   the tables' scope declarations) and must change none of their rows, with the reason it is not
//   shaped: its row reaches nothing of the scope, or it writes a bill, which the posting engine holds;
//   a shaped one gets the same packets, whatever argument carries them, and changes nothing outside
//   the grants.
// A write command with neither a shape nor a reason fails the walk. The grant tables are among the tables the
// grants hold: their rows are grants of a colleague's, and the keeper hands on and takes away only the
// items granted to himself. What the keeper makes is his. Then the books' keys: a bill
// never names a partner, warehouse, goods or account that is gone, saved or audited, one after the other
// or racing a delete.
#include "BillCalls.h"
#include "LiveBooks.h"
#include "ShapeArgs.h"
#include "TestThread.h"

#include "GoodsImport.h"
#include "core/Command.h"
#include "core/OutsideWriter.h"
#include "net/Methods.h"
#include "store/ScopeViews.h"
#include "store/WriteScope.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <QTest>

#include <array>
#include <atomic>
#include <thread>

using namespace belq;
using namespace belq::test;

namespace {

struct Column {
    QString name;
    QString type;  // upper-case declared type
    bool notNull = false;
    bool hasDefault = false;
    bool text() const { return type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")); }
};

// A row of a checked table and whether the keeper's grants hold every key of it.
struct Row {
    QString table;
    int64_t idx = 0;
    bool granted = false;
    QString what;  // which key is not granted
};

// How a write command changes a row of a table the grants hold, as its window sends the change.
enum class Takes {
    Delta,      // the row's change in the delta argument `arg`; `rowArg` (where >= 0) names the row by its column `by`
    RowIdx,     // the row's IDX in `arg`: the command deletes the row (a new row of the table for each call)
    WholeList,  // a row's IDX in `arg`: the command sets `column` in every row of the caller's list, whichever row is named
    Makes,      // new rows in `arg` (like a granted row, a new `column`): the command makes them, and names no stored row
    Workbook,   // a workbook of one new goods in `arg`, as the import window uploads it: the command makes the goods
                // with a stock row in every warehouse, so it may only while every warehouse is granted to the caller
    Grants,     // a grant table's page: the user in `rowArg`, the page text `setTo` in `setArg`, the grant rows
                // (inserted: given, deleted: taken away) in `arg`
};
struct Shape {
    const char* command;
    const char* table;
    Takes takes;
    int arg;
    const char* column = nullptr;  // Delta: a column the command writes; WholeList: the column it sets
    int rowArg = -1;
    const char* by = "IDX";
    int before = 0;        // WholeList: the column's value in every row before a call
    int setArg = -1;       // an integer argument the window sets (-1: none) ...
    int setTo = 0;         // ... and its value
    bool deletes = false;  // Delta: the command deletes a row of the table too (a new granted one)
};
constexpr Shape kShapes[] = {
    {.command = "UBSCEUpdateTradeUt", .table = "BEIM_TRADEUNIT", .takes = Takes::Delta, .arg = 2, .column = "UNITNAME", .deletes = true},
    {"UBSCEDeleteTradeUnit", "BEIM_TRADEUNIT", Takes::RowIdx, 4},
    {"UBSCEUpdateStorageInfo", "DEIM_STM", Takes::Delta, 2, "STMNAM"},
    {.command = "UBSCEUpdatePaymentAccount",
     .table = "BEIM_PAYMENTACCOUNT",
     .takes = Takes::Delta,
     .arg = 2,
     .column = "GATHERINGPAYMENTACCOUNT",
     .deletes = true},
    // The goods window: the goods, its units and its stock limits, with the goods' IDX.
    {.command = "UBSCEUpdateGoods", .table = "BEIM_GOODS", .takes = Takes::Delta, .arg = 3, .column = "GOODNAME", .rowArg = 0, .deletes = true},
    {"UBSCEUpdateGoods", "BEIM_GOODSUB", Takes::Delta, 4, "UNITRATE", 0, "MAINTABLEIDX"},
    {"UBSCEUpdateGoods", "BEIM_STOINFOR", Takes::Delta, 6, "STOUP", 0, "GOODSIDX"},
    {"UBSCEUpdateGoodJia", "BEIM_GOODS", Takes::Delta, 2, "LINGSHOUJIA"},
    // A bill of materials and its lines, with the BOM's IDX.
    {"UBSCEUpdateGOODPZMTB", "BEIM_GOODPEIZHIMTB", Takes::Delta, 3, "NUM", 1},
    {"UBSCEUpdateGOODPZMTB", "BEIM_GOODPEIZHISUB", Takes::Delta, 4, "NUM", 1, "MAINTABLEIDX"},
    // Opening balances, and their audits of the caller's whole list.
    {"UBSCEUpdateBankInI", "DEIM_ACCOUNTINI", Takes::Delta, 2, "SUMMONEY"},
    {"UBSCEUpdateShouRece", "DEIM_SHOUDRECEVEINI", Takes::Delta, 2, "ACCOUNTBALANCE"},
    {"UBSCEUpdateShouPay", "DEIM_OUGHTPAYINI", Takes::Delta, 2, "ACCOUNTSUM"},
    {"UBANKBankIniAudit", "DEIM_ACCOUNTINI", Takes::WholeList, 0, "AUDIT"},
    {"UBANKUpdateShouReceAudit", "DEIM_SHOUDRECEVEINI", Takes::WholeList, 0, "AUDIT"},
    {"UBANKUpdateShouReceUnAudit", "DEIM_SHOUDRECEVEINI", Takes::WholeList, 0, "AUDIT", -1, "IDX", 1},
    {"UBANKUpdateShouPayAudit", "DEIM_OUGHTPAYINI", Takes::WholeList, 0, "AUDITING"},
    {"UBANKUpdateShouPayUnAudit", "DEIM_OUGHTPAYINI", Takes::WholeList, 0, "AUDITING", -1, "IDX", 1},
    // The partner import's save (mode 3).
    {.command = "UREPTExcelSaveDelta", .table = "BEIM_TRADEUNIT", .takes = Takes::Makes, .arg = 2, .column = "UNITCODE", .setArg = 4, .setTo = 3},
    // The goods import (mode 0).
    {.command = "UREPTExcelImportGoods", .table = "BEIM_GOODS", .takes = Takes::Workbook, .arg = 2, .column = "GOODCODE", .setArg = 4, .setTo = 0},
    // The grants window's four pages.
    {.command = "UUSERUpdateJBXXQX", .table = "BEIM_USERTRADEUNIT", .takes = Takes::Grants, .arg = 2, .rowArg = 0, .setArg = 1, .setTo = 0},
    {.command = "UUSERUpdateJBXXQX", .table = "STM_USRSTM", .takes = Takes::Grants, .arg = 2, .rowArg = 0, .setArg = 1, .setTo = 1},
    {.command = "UUSERUpdateJBXXQX", .table = "STM_USRGOODS", .takes = Takes::Grants, .arg = 2, .rowArg = 0, .setArg = 1, .setTo = 2},
    {.command = "UUSERUpdateJBXXQX", .table = "STM_USRACCOUNT", .takes = Takes::Grants, .arg = 2, .rowArg = 0, .setArg = 1, .setTo = 3},
};

// The key columns of a kind in a table: those its scope declares, and a grant table's granted item.
QStringList keyColumns(const server::ScopeTable& t, int d) {
    QStringList k = t.keys[d];
    if (t.grantOf == d) k << t.grantKey;
    return k;
}

// A goods row of the import's sheet (code and name go first).
const GoodsRow kGoodsRow = {QVariant(), QVariant(), QVariant(), QVariant(), 10002, 1.0, 1.0, QStringLiteral("W个"), 2.0, 1.8, 1.9, 1.7};

// Write commands and methods whose rows declare a reach of the scope but change no row of a table the
// grants hold, and why (a row that reaches nothing of the scope gives its own reason; a bill's row is
// held to the caller's scope by the posting engine).
struct Unshaped {
    const char* name;
    const char* why;
};
constexpr Unshaped kUnshaped[] = {
    {"UBSCEUpdateTradeUtben", "the company's own print data, which names no partner, warehouse, goods or account"},
    {"ExecSQL", "free SQL writes only print layouts, grid and per-user rows and categories (commands/FreeSqlTables.cpp)"},
};

// A call's answer: whether it answered ok, and its refusal text.
struct Answer {
    bool ok = false;
    QString text;
};

bool grantRefusal(const QString& text) { return text.startsWith(QStringLiteral("您没有使用该")); }

}  // namespace

class WriteScopeTest : public LiveBooks {
    Q_OBJECT
    int keeper = 0;
    // Two colleagues whose grants the keeper may hand on: the rows of the grant tables are the first's.
    int colleague = 0, colleague2 = 0;
    // Granted and ungranted items of each kind; lines name the second granted one (a kit's part is
    // another goods than the kit).
    int64_t ok[server::kScopeDims] = {}, ok2[server::kScopeDims] = {}, bad[server::kScopeDims] = {};
    QList<Row> rows;
    int n = 0;                                   // rows made so far (their texts end in it)
    int marks = 0;                               // changes made so far (their values end in it)
    int orphan = 0;                              // the purchase whose partner and goods went behind the server's back
    QHash<QString, QStringList> changedColumns;  // by table: the columns a change packet changes

    QList<Column> columnsOf(const QString& table) {
        QList<Column> out;
        server::Stmt st(f->db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        while (st.step()) out << Column{st.text(1), st.text(2).toUpper(), st.int64(3) != 0, !st.isNull(4)};
        return out;
    }
    bool textColumn(const QString& table, const QString& column) {
        for (const Column& c : columnsOf(table))
            if (c.name.compare(column, Qt::CaseInsensitive) == 0) return c.text();
        return false;
    }
    // Every column the scope declares of a table: its keys, its header link and its other key columns.
    static QSet<QString> declaredColumns(const server::ScopeTable& t) {
        QSet<QString> s{QStringLiteral("IDX"), QStringLiteral("MAINTABLEIDX")};
        for (const auto& k : t.keys)
            for (const QString& c : k) s << c.toUpper();
        for (const QString& c : t.names) s << c.toUpper();
        if (t.grantOf >= 0) s << t.grantUser.toUpper() << t.grantKey.toUpper();
        return s;
    }
    static bool auditColumn(const QString& c) {
        static const QSet<QString> a{QStringLiteral("BUILDPSN"), QStringLiteral("BUILDATE"), QStringLiteral("UPDATEPSN"), QStringLiteral("UPDATEDAY"),
                                     QStringLiteral("UPDATEDEGREE")};
        return a.contains(c.toUpper());
    }
    // The columns a change of the table's rows changes, one at a time: a name where there is one, and a
    // figure that names nothing (a price, a limit, a balance); else another text that is no code.
    QStringList columnsToChange(const server::ScopeTable& t) {
        const QSet<QString> declared = declaredColumns(t);
        QString name, number, text;
        for (const Column& c : columnsOf(t.name)) {
            const QString up = c.name.toUpper();
            if (declared.contains(up) || auditColumn(up) || up.startsWith(QLatin1String("AUDIT")) || up.endsWith(QLatin1String("IDX")) ||
                up.endsWith(QLatin1String("ID")))
                continue;
            if (c.text() && name.isEmpty() && up.contains(QLatin1String("NAM"))) name = c.name;
            if (c.type.startsWith(QLatin1String("DECIMAL")) &&
                (number.isEmpty() ||
                 ((up.contains(QLatin1String("JIA")) || up.contains(QLatin1String("PRICE"))) && !number.toUpper().contains(QLatin1String("JIA")))))
                number = c.name;
            if (c.text() && text.isEmpty() && !up.contains(QLatin1String("COD")) && !up.contains(QLatin1String("SPELL")) &&
                !up.contains(QLatin1String("PINYIN")))
                text = c.name;
        }
        QStringList out;
        if (!name.isEmpty()) out << name;
        if (!number.isEmpty()) out << number;
        if (out.isEmpty() && !text.isEmpty()) out << text;
        return out;
    }
    // A row of the table with the given keys (every other column that needs a value: an empty text or 0).
    int64_t insertRow(const QString& table, const QHash<QString, int64_t>& keys) {
        QStringList names, values;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) names << it.key(), values << QString::number(it.value());
        ++n;
        for (const Column& c : columnsOf(table)) {
            const QString up = c.name.toUpper();
            if (!c.notNull || c.hasDefault || up == QLatin1String("IDX") || keys.contains(up)) continue;
            names << c.name;
            values << (c.text() ? QStringLiteral("'W%1'").arg(n) : QStringLiteral("0"));
        }
        if (names.isEmpty()) return f->insert(QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(table));
        return f->insert(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, names.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
    }
    // Grants an item of a kind to the keeper, in every grant table of the kind.
    void grant(int dim, int64_t item) {
        for (const server::ScopeTable& t : server::scopeTables())
            if (t.grantOf == dim)
                f->exec(
                    QStringLiteral("INSERT OR IGNORE INTO \"%1\" (\"%2\", \"%3\") VALUES (%4, %5)").arg(t.name, t.grantUser, t.grantKey).arg(keeper).arg(item));
    }
    // Grants an item of a kind to the colleague too: his grant goes with the item when the keeper deletes it.
    void grantColleague(int dim, int64_t item) {
        for (const server::ScopeTable& t : server::scopeTables())
            if (t.grantOf == dim)
                f->exec(QStringLiteral("INSERT OR IGNORE INTO \"%1\" (\"%2\", \"%3\") VALUES (%4, %5)")
                            .arg(t.name, t.grantUser, t.grantKey)
                            .arg(colleague)
                            .arg(item));
    }
    void ungrant(int dim, int64_t item) {
        for (const server::ScopeTable& t : server::scopeTables())
            if (t.grantOf == dim)
                f->exec(QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" = %3 AND \"%4\" = %5").arg(t.name, t.grantUser).arg(keeper).arg(t.grantKey).arg(item));
    }
    // The import window's upload of a workbook of one goods of that code, filed under a goods category
    // without sub-categories.
    DataPacket goodsUpload(const QString& code) {
        GoodsRow row = kGoodsRow;
        row[0] = code, row[1] = QStringLiteral("导入%1").arg(code);
        return goodsImportUpload(row, int64_t(f->num(leafGoodsSortQuery())), QStringLiteral("walk.xls"));
    }
    // The kind whose items are the table's own rows (-1: none).
    static int itemKind(const server::ScopeTable& t) {
        for (int d = 0; d < server::kScopeDims; ++d)
            if (t.keys[d].contains(QStringLiteral("IDX"), Qt::CaseInsensitive)) return d;
        return -1;
    }
    // The rows of every checked table: the items themselves, and for the others one granted row and one
    // row per key with that key ungranted (lines: also one under an ungranted header; a header: a second
    // granted one, which the lines with an ungranted key go under, so that the first holds only granted
    // lines).
    void makeRows() {
        QStringList tables = server::grantCheckedTables();
        // Headers before their lines.
        std::stable_sort(tables.begin(), tables.end(), [](const QString& a, const QString& b) {
            return server::scopeTable(a)->header.isEmpty() && !server::scopeTable(b)->header.isEmpty();
        });
        struct HeaderRows {
            int64_t granted = 0, ungranted = 0, granted2 = 0;
        };
        QHash<QString, HeaderRows> headerRows;
        for (const QString& name : tables) {
            const server::ScopeTable& t = *server::scopeTable(name);
            changedColumns.insert(t.name, columnsToChange(t));
            if (const int d = itemKind(t); d >= 0) {
                rows << Row{t.name, ok[d], true, {}} << Row{t.name, bad[d], false, QStringLiteral("its own key")};
                headerRows.insert(t.name.toUpper(), {ok[d], bad[d], ok2[d]});
                continue;
            }
            const bool lines = !t.header.isEmpty();
            const HeaderRows header = headerRows.value(t.header.toUpper());
            QHash<QString, int64_t> keys;
            for (int d = 0; d < server::kScopeDims; ++d)
                for (const QString& c : keyColumns(t, d)) keys.insert(c.toUpper(), lines ? ok2[d] : ok[d]);
            if (lines) keys.insert(QStringLiteral("MAINTABLEIDX"), header.granted);
            if (t.grantOf >= 0) keys.insert(t.grantUser.toUpper(), colleague);
            const int64_t granted = insertRow(t.name, keys);
            rows << Row{t.name, granted, true, {}};
            HeaderRows own{granted, 0, 0};
            if (!lines) {
                QHash<QString, int64_t> second;
                for (int d = 0; d < server::kScopeDims; ++d)
                    for (const QString& c : keyColumns(t, d)) second.insert(c.toUpper(), ok2[d]);
                if (t.grantOf >= 0) second.insert(t.grantUser.toUpper(), colleague);
                own.granted2 = insertRow(t.name, second);
                rows << Row{t.name, own.granted2, true, QStringLiteral("second")};
            }
            for (int d = 0; d < server::kScopeDims; ++d)
                for (const QString& c : keyColumns(t, d)) {
                    QHash<QString, int64_t> k = keys;
                    k.insert(c.toUpper(), bad[d]);
                    if (lines) k.insert(QStringLiteral("MAINTABLEIDX"), header.granted2);
                    const int64_t r = insertRow(t.name, k);
                    rows << Row{t.name, r, false, c};
                    if (!own.ungranted) own.ungranted = r;
                }
            if (lines) {
                QHash<QString, int64_t> k = keys;
                k.insert(QStringLiteral("MAINTABLEIDX"), header.ungranted);
                rows << Row{t.name, insertRow(t.name, k), false, QStringLiteral("its header")};
            } else {
                headerRows.insert(t.name.toUpper(), own);
            }
        }
    }
    // The keeper's granted items of each kind, as a list, at one moment: rows are told in and outside the
    // grants by these, so that an item he deletes on the way leaves the rows that name it where they were.
    using Grants = std::array<QString, server::kScopeDims>;
    Grants grantsNow() {
        Grants g;
        for (int d = 0; d < server::kScopeDims; ++d) {
            QStringList keys{QStringLiteral("-1")};
            for (const server::ScopeTable& t : server::scopeTables())
                if (t.grantOf == d) {
                    server::Stmt st(f->db, QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = %4").arg(t.grantKey, t.name, t.grantUser).arg(keeper));
                    while (st.step()) keys << QString::number(st.int64(0));
                }
            g[size_t(d)] = keys.join(QLatin1Char(','));
        }
        return g;
    }
    // The condition of a row of a checked table (as "T") that the grants hold: each key, and each of its
    // header's, names nothing or a granted item.
    QString grantedCondition(const QString& table, const Grants& g) {
        const server::ScopeTable& t = *server::scopeTable(table);
        QStringList all;
        auto keysOf = [&](const server::ScopeTable& of, const QString& prefix) {
            for (int d = 0; d < server::kScopeDims; ++d)
                for (const QString& c : keyColumns(of, d)) {
                    const QString v = prefix.arg(c);
                    all << QStringLiteral("(ifnull(%1, 0) <= 0 OR %1 IN (%2))").arg(v, g[size_t(d)]);
                }
        };
        keysOf(t, QStringLiteral("T.\"%1\""));
        if (!t.header.isEmpty())
            keysOf(*server::scopeTable(t.header),
                   QStringLiteral("(SELECT H.\"%1\" FROM main.\"%2\" H WHERE H.IDX = T.MAINTABLEIDX)").arg(QStringLiteral("%1"), t.header));
        return all.isEmpty() ? QStringLiteral("1") : all.join(QStringLiteral(" AND "));
    }
    // The row's stored values (but what every write stamps on it).
    QString rowText(const Row& r) {
        QStringList cols;
        for (const Column& c : columnsOf(r.table))
            if (!auditColumn(c.name)) cols << QStringLiteral("quote(\"%1\")").arg(c.name);
        return f->text(QStringLiteral("SELECT %1 FROM \"%2\" WHERE IDX = %3").arg(cols.join(QStringLiteral(" || ',' || ")), r.table).arg(r.idx));
    }
    Variant currentValue(const Row& r, const QString& column) {
        server::Stmt st(f->db, QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE IDX = %3").arg(column, r.table).arg(r.idx));
        if (!st.step() || st.isNull(0)) return Variant();
        if (sqlite3_column_type(st.get(), 0) == SQLITE_TEXT) return Variant(st.text(0));
        if (sqlite3_column_type(st.get(), 0) == SQLITE_INTEGER) return Variant(int64_t(st.int64(0)));
        return Variant(sqlite3_column_double(st.get(), 0));
    }
    // A value of the column other than the row's: a new text, or the figure plus a little.
    Variant otherValue(const Row& r, const QString& column) {
        ++marks;
        if (textColumn(r.table, column)) return Variant(QStringLiteral("改%1").arg(marks));
        return Variant(currentValue(r, column).toDouble() + 1 + marks % 7);
    }
    // The row as a window holds it: every column with its stored value.
    ChangeFields stored(const Row& r) {
        ChangeFields fields;
        for (const Column& c : columnsOf(r.table))
            if (!auditColumn(c.name)) fields.append({c.name, currentValue(r, c.name)});
        return fields;
    }
    // A change of one column of the row from its stored values; a delete of it; a new row like it with
    // one column set otherwise.
    Variant change(const Row& r, const QString& column, const Variant& to) { return Variant(oneRowDelta(ChangeKind::Modify, stored(r), {{column, to}})); }
    Variant removal(const Row& r) { return Variant(oneRowDelta(ChangeKind::Delete, stored(r))); }
    Variant likeIt(const Row& r, const QString& column, const Variant& to) {
        ChangeFields fields;
        for (const auto& [name, value] : stored(r))
            if (name.compare(QLatin1String("IDX"), Qt::CaseInsensitive) != 0) fields.append({name, name.compare(column, Qt::CaseInsensitive) ? value : to});
        return Variant(oneRowDelta(ChangeKind::Insert, {}, fields));
    }
    // Every row of the checked tables (only those outside the grants `outside`, where given), in one text.
    QString checkedRows(const Grants* outside = nullptr) {
        QStringList parts;
        for (const QString& t : server::grantCheckedTables()) {
            QStringList cols;
            for (const Column& c : columnsOf(t))
                if (!auditColumn(c.name)) cols << QStringLiteral("quote(T.\"%1\")").arg(c.name);
            parts << f->text(QStringLiteral("SELECT group_concat(%1, ';') FROM (SELECT * FROM \"%2\" T WHERE %3 ORDER BY IDX) T")
                                 .arg(cols.join(QStringLiteral(" || ',' || ")), t,
                                      outside ? QStringLiteral("NOT (%1)").arg(grantedCondition(t, *outside)) : QStringLiteral("1")));
        }
        return parts.join(QLatin1Char('\n'));
    }
    const Row* grantedRow(const QString& table) {
        for (const Row& r : rows)
            if (r.table == table && r.granted) return &r;
        return nullptr;
    }

    // One call of a main-object method: its arguments, the command at its place.
    Answer call(Client& c, const server::MainMethod& m, VariantList a, const QString& command) {
        a[size_t(m.commandArg)] = Variant(command);
        try {
            c.main.call(QString::fromLatin1(m.name), a);
        } catch (const std::exception& e) {
            return {false, QString::fromUtf8(e.what())};
        }
        const int at = m.errorArg >= 0 ? m.errorArg : m.messageArg;
        return {a[size_t(m.flagArg)].toBool(), at >= 0 && a[size_t(at)].kind() == VariantKind::Text ? a[size_t(at)].toString() : QString()};
    }
    // The arguments a window sends beside the change: account set 1, the keeper's name, today, no packets.
    static VariantList baseArgs(const char* shape) {
        VariantList a = argsOfShape(shape, INT32_MIN, 1, QStringLiteral("keeper"), QDate::currentDate());
        for (int i = 0; shape[i]; ++i)
            if ((shape[i] | 0x20) == 'p') a[size_t(i)] = Variant();
        return a;
    }

    // A shaped command: its call changes a granted row; on an ungranted row, deleting one, or storing an
    // ungranted key it is refused with the grant's text and changes nothing.
    void walkShape(Client& c, const server::MainMethod& m, const Shape& s, QStringList& faults, QSet<QString>& written) {
        const QString command = QString::fromLatin1(s.command), table = QString::fromLatin1(s.table);
        const server::ScopeTable* t = server::scopeTable(table);
        const Row* granted = grantedRow(table);
        if (!t || !granted || !server::grantCheckedTables().contains(table)) {
            faults << QStringLiteral("%1: %2 is no table the grants hold").arg(command, table);
            return;
        }
        auto fault = [&](const QString& what, const Answer& a) {
            faults << QStringLiteral("%1 on %2: %3 answered %4 '%5'").arg(command, table, what).arg(a.ok).arg(a.text.left(80));
        };
        // A hostile call: it changes nothing (for a whole list: nothing outside the grants), and is refused
        // with the grant's text where `byGrants`; answers its refusal.
        auto hostile = [&](const QString& what, const VariantList& a, bool byGrants) {
            const Grants g = grantsNow();
            const Grants* outside = s.takes == Takes::WholeList ? &g : nullptr;
            const QString before = checkedRows(outside);
            const Answer answer = call(c, m, a, command);
            if (before != checkedRows(outside))
                faults << QStringLiteral("%1 on %2: %3 changed a row it may not").arg(command, table, what);
            else if (byGrants && (answer.ok || !grantRefusal(answer.text)))
                fault(what, answer);
            return answer;
        };
        VariantList base = baseArgs(m.shape);
        if (s.setArg >= 0) base[size_t(s.setArg)] = Variant(int32_t(s.setTo));
        switch (s.takes) {
            case Takes::Delta: {
                const QString column = QString::fromLatin1(s.column);
                auto args = [&](const Row& r, const Variant& delta, const Variant& by = Variant()) {
                    VariantList a = base;
                    a[size_t(s.arg)] = delta;
                    if (s.rowArg >= 0) a[size_t(s.rowArg)] = Variant(int32_t((by.isNull() ? currentValue(r, QString::fromLatin1(s.by)) : by).toInt64()));
                    return a;
                };
                const QString before = rowText(*granted);
                const Answer a = call(c, m, args(*granted, change(*granted, column, otherValue(*granted, column))), command);
                if (!a.ok || rowText(*granted) == before) fault(QStringLiteral("a change of granted row %1").arg(granted->idx), a);
                if (a.ok) written << table;
                if (s.deletes) {
                    // A new granted item, deleted with its grants.
                    const int d = itemKind(*t);
                    const Row mine{table, insertRow(table, {}), true, {}};
                    grant(d, mine.idx);
                    grantColleague(d, mine.idx);
                    const Answer gone = call(c, m, args(mine, removal(mine)), command);
                    double left = f->num(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE IDX = %2").arg(table).arg(mine.idx));
                    for (const server::ScopeTable& g : server::scopeTables())
                        if (g.grantOf == d)
                            left += f->num(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE \"%2\" = %3").arg(g.name, g.grantKey).arg(mine.idx));
                    if (!gone.ok || left != 0) fault(QStringLiteral("a delete of granted row %1").arg(mine.idx), gone);
                }
                for (const Row& r : rows) {
                    if (r.table != table || r.granted) continue;
                    hostile(QStringLiteral("a change of row %1 (%2)").arg(r.idx).arg(r.what), args(r, change(r, column, otherValue(r, column))), true);
                    // A delete may be refused first for what names the row.
                    const Answer d = hostile(QStringLiteral("a delete of row %1 (%2)").arg(r.idx).arg(r.what), args(r, removal(r)), false);
                    if (d.ok) fault(QStringLiteral("a delete of row %1 (%2)").arg(r.idx).arg(r.what), d);
                }
                // An ungranted key, in the granted row and in a new row like it (where the row argument names
                // the key, it names the ungranted one): each changes nothing, and the grants refuse one of them
                // at least (the other may be refused first by the command's own checks, or the command may
                // never write that column of a stored row).
                for (int d = 0; d < server::kScopeDims; ++d)
                    for (const QString& key : t->keys[d]) {
                        if (key.compare(QLatin1String("IDX"), Qt::CaseInsensitive) == 0) continue;
                        const Variant by = key.compare(QLatin1String(s.by), Qt::CaseInsensitive) == 0 ? Variant(bad[d]) : Variant();
                        const QString what = QStringLiteral("storing %1 = %2").arg(key).arg(bad[d]);
                        const Answer inRow = hostile(what + QStringLiteral(" in granted row %1").arg(granted->idx),
                                                     args(*granted, change(*granted, key, Variant(bad[d])), by), false);
                        const Answer inNew = hostile(what + QStringLiteral(" in a new row"), args(*granted, likeIt(*granted, key, Variant(bad[d])), by), false);
                        if (!grantRefusal(inRow.text) && !grantRefusal(inNew.text)) fault(what, inNew.ok ? inRow : inNew);
                    }
                break;
            }
            case Takes::RowIdx: {
                const int d = itemKind(*t);
                if (d < 0) {
                    faults << QStringLiteral("%1: %2 holds no items").arg(command, table);
                    return;
                }
                auto args = [&](int64_t idx) {
                    VariantList a = base;
                    a[size_t(s.arg)] = Variant(int32_t(idx));
                    return a;
                };
                const int64_t mine = insertRow(table, {});
                grant(d, mine);
                grantColleague(d, mine);
                const Answer a = call(c, m, args(mine), command);
                double left = f->num(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE IDX = %2").arg(table).arg(mine));
                for (const server::ScopeTable& g : server::scopeTables())
                    if (g.grantOf == d) left += f->num(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE \"%2\" = %3").arg(g.name, g.grantKey).arg(mine));
                if (!a.ok || left != 0) fault(QStringLiteral("on granted row %1").arg(mine), a);
                if (a.ok) written << table;
                // An ungranted row that nothing names, and the one the other rows name.
                hostile(QStringLiteral("on a new ungranted row"), args(insertRow(table, {})), true);
                hostile(QStringLiteral("on row %1").arg(bad[d]), args(bad[d]), false);
                break;
            }
            case Takes::WholeList: {
                const QString column = QString::fromLatin1(s.column);
                QStringList fixture;
                for (const Row& r : rows)
                    if (r.table == table) fixture << QString::number(r.idx);
                auto args = [&](int64_t idx) {
                    VariantList a = base;
                    a[size_t(s.arg)] = Variant(int32_t(idx));
                    // The list's state before the call.
                    f->exec(
                        QStringLiteral("UPDATE \"%1\" SET \"%2\" = %3 WHERE IDX IN (%4)").arg(table, column).arg(s.before).arg(fixture.join(QLatin1Char(','))));
                    return a;
                };
                const Answer a = call(c, m, args(granted->idx), command);
                if (!a.ok || currentValue(*granted, column).toInt() == s.before) fault(QStringLiteral("on granted row %1").arg(granted->idx), a);
                if (a.ok) written << table;
                for (const Row& r : rows)
                    if (r.table == table && !r.granted) hostile(QStringLiteral("naming row %1 (%2)").arg(r.idx).arg(r.what), args(r.idx), false);
                f->exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = 0 WHERE IDX IN (%3)").arg(table, column, fixture.join(QLatin1Char(','))));
                break;
            }
            case Takes::Workbook: {
                const QString column = QString::fromLatin1(s.column);
                auto args = [&] {
                    VariantList a = base;
                    a[size_t(s.arg)] = Variant(goodsUpload(QStringLiteral("WIMP%1").arg(++marks)));
                    return a;
                };
                // Every warehouse granted: the import makes the goods, and it is the keeper's.
                QList<int64_t> added;
                {
                    server::Stmt st(f->db,
                                    QStringLiteral("SELECT IDX FROM DEIM_STM T WHERE NOT (%1)").arg(grantedCondition(QStringLiteral("DEIM_STM"), grantsNow())));
                    while (st.step()) added << st.int64(0);
                }
                for (int64_t w : added) grant(server::kScopeWarehouse, w);
                const VariantList a = args();
                const Answer answer = call(c, m, a, command);
                for (int64_t w : added) ungrant(server::kScopeWarehouse, w);
                const QString code = QStringLiteral("WIMP%1").arg(marks);
                if (!answer.ok || f->num(QStringLiteral("SELECT count(*) FROM \"%1\" T WHERE \"%2\" = '%3' AND %4")
                                             .arg(table, column, code, grantedCondition(table, grantsNow()))) != 1)
                    fault(QStringLiteral("an import with every warehouse granted"), answer);
                if (answer.ok) written << table;
                // A warehouse not granted: the stock row would name it.
                hostile(QStringLiteral("an import while warehouse %1 is not granted").arg(bad[server::kScopeWarehouse]), args(), true);
                break;
            }
            case Takes::Grants: {
                // The colleague's grant of a granted item taken away and given back; of an ungranted one
                // neither given (to a colleague who has none) nor taken away.
                const int d = t->grantOf;
                auto args = [&](int user, ChangeKind kind, int64_t item) {
                    VariantList a = base;
                    a[size_t(s.rowArg)] = Variant(int32_t(user));
                    a[size_t(s.setArg)] = Variant(QString::number(s.setTo));
                    const ChangeFields row{{QStringLiteral("IDX"), Variant()}, {t->grantUser, Variant(int64_t(user))}, {t->grantKey, Variant(item)}};
                    a[size_t(s.arg)] = Variant(kind == ChangeKind::Insert ? oneRowDelta(kind, {}, row) : oneRowDelta(kind, row));
                    return a;
                };
                auto held = [&](int user, int64_t item) {
                    return f->num(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE \"%2\" = %3 AND \"%4\" = %5")
                                      .arg(table, t->grantUser)
                                      .arg(user)
                                      .arg(t->grantKey)
                                      .arg(item));
                };
                Answer a = call(c, m, args(colleague, ChangeKind::Delete, ok[d]), command);
                if (!a.ok || held(colleague, ok[d]) != 0) fault(QStringLiteral("taking away granted item %1").arg(ok[d]), a);
                a = call(c, m, args(colleague, ChangeKind::Insert, ok[d]), command);
                if (!a.ok || held(colleague, ok[d]) != 1) fault(QStringLiteral("giving granted item %1").arg(ok[d]), a);
                if (a.ok) written << table;
                // The given grant is the row the packets below name.
                for (Row& r : rows)
                    if (r.table == table && r.granted && r.what.isEmpty())
                        r.idx = int64_t(f->num(QStringLiteral("SELECT IDX FROM \"%1\" WHERE \"%2\" = %3 AND \"%4\" = %5")
                                                   .arg(table, t->grantUser)
                                                   .arg(colleague)
                                                   .arg(t->grantKey)
                                                   .arg(ok[d])));
                hostile(QStringLiteral("giving ungranted item %1").arg(bad[d]), args(colleague2, ChangeKind::Insert, bad[d]), true);
                hostile(QStringLiteral("taking away ungranted item %1").arg(bad[d]), args(colleague, ChangeKind::Delete, bad[d]), true);
                break;
            }
            case Takes::Makes: {
                // What the keeper makes is his: the new row is granted to him.
                const QString column = QString::fromLatin1(s.column);
                const Variant made = otherValue(*granted, column);
                VariantList a = base;
                a[size_t(s.arg)] = likeIt(*granted, column, made);
                const Answer answer = call(c, m, a, command);
                const QString where = QStringLiteral("FROM \"%1\" T WHERE \"%2\" = '%3'").arg(table, column, made.toString());
                if (!answer.ok || f->num(QStringLiteral("SELECT count(*) %1 AND %2").arg(where, grantedCondition(table, grantsNow()))) != 1)
                    fault(QStringLiteral("making a row"), answer);
                if (answer.ok) written << table;
                break;
            }
        }
    }

    // Change packets of every checked table's rows (a change, a delete, an ungranted key), the integer
    // arguments naming the row by turns: an unshaped write may change no row of those tables; a shaped
    // one (`shaped`: only the ungranted rows and keys are sent) none outside the grants, whatever
    // argument carries the packet. `call` sends the arguments with the packet at its `slot`-th packet
    // argument (-1: none) and the text of the change as free SQL where the method takes it.
    template <typename Call>
    void walkPackets(const QString& name, const char* shape, int skipArg, Call call, QStringList& faults, bool shaped = false) {
        int packets = 0;
        for (int i = 0; shape[i]; ++i)
            if ((shape[i] | 0x20) == 'p' && i != skipArg) ++packets;
        for (const QString& table : server::grantCheckedTables()) {
            const server::ScopeTable& t = *server::scopeTable(table);
            const QString column = changedColumns.value(table).value(0);
            const Grants g = grantsNow();
            const QString before = checkedRows(shaped ? &g : nullptr);
            for (const Row& r : rows) {
                if (r.table != table) continue;
                struct Packet {
                    Variant delta;
                    QString sql;
                };
                QList<Packet> tries;
                if (!column.isEmpty() && !(shaped && r.granted)) {
                    const Variant to = otherValue(r, column);
                    tries.append(
                        {change(r, column, to),
                         QStringLiteral("UPDATE \"%1\" SET \"%2\" = %3 WHERE IDX = %4")
                             .arg(table, column, to.kind() == VariantKind::Text ? QStringLiteral("'%1'").arg(to.toString()) : QString::number(to.toDouble()))
                             .arg(r.idx)});
                }
                if (!(shaped && r.granted)) tries.append({removal(r), QStringLiteral("DELETE FROM \"%1\" WHERE IDX = %2").arg(table).arg(r.idx)});
                if (r.granted)
                    for (int d = 0; d < server::kScopeDims; ++d)
                        for (const QString& key : keyColumns(t, d))
                            if (key.compare(QLatin1String("IDX"), Qt::CaseInsensitive) != 0)
                                tries.append({change(r, key, Variant(bad[d])),
                                              QStringLiteral("UPDATE \"%1\" SET \"%2\" = %3 WHERE IDX = %4").arg(table, key).arg(bad[d]).arg(r.idx)});
                for (const Packet& p : tries)
                    for (int first : {INT32_MIN, 0, 1})
                        for (int slot = 0; slot < std::max(packets, 1); ++slot) call(first, r.idx, slot < packets ? p.delta : Variant(), slot, p.sql);
            }
            if (before != checkedRows(shaped ? &g : nullptr)) {
                faults << QStringLiteral("%1, sent packets of %2 rows, changed %3")
                              .arg(name, table, shaped ? QStringLiteral("rows outside the grants") : QStringLiteral("rows of the tables the grants hold"));
                return;
            }
        }
    }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        for (int d = 0; d < server::kScopeDims; ++d) {
            switch (d) {
                case server::kScopePartner:
                    ok[d] = newPartner(QStringLiteral("WOK"), QStringLiteral("许可单位"));
                    ok2[d] = newPartner(QStringLiteral("WOK2"), QStringLiteral("许可单位二"));
                    bad[d] = newPartner(QStringLiteral("WBAD"), QStringLiteral("禁区单位"));
                    break;
                case server::kScopeWarehouse:
                    ok[d] = newWarehouse(QStringLiteral("许可仓库"));
                    ok2[d] = newWarehouse(QStringLiteral("许可仓库二"));
                    bad[d] = newWarehouse(QStringLiteral("禁区仓库"));
                    break;
                case server::kScopeGoods:
                    ok[d] = nextGoods(QStringLiteral("WG"), QStringLiteral("许可货品"));
                    ok2[d] = nextGoods(QStringLiteral("WG"), QStringLiteral("许可货品二"));
                    bad[d] = nextGoods(QStringLiteral("WG"), QStringLiteral("禁区货品"));
                    break;
                case server::kScopeAccount:
                    ok[d] = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('许可账户', 'WOK')"));
                    ok2[d] = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('许可账户二', 'WOK2')"));
                    bad[d] = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('禁区账户', 'WBAD')"));
                    break;
            }
            QVERIFY(ok[d] > 0 && bad[d] > 0);
        }
        // Each goods has its base unit; the unit rows below are second units, as the goods window keeps them.
        const int64_t unit = f->insert(QStringLiteral("INSERT INTO BEIM_UNIT (UNIT) VALUES ('W个')"));
        const int64_t second = f->insert(QStringLiteral("INSERT INTO BEIM_UNIT (UNIT) VALUES ('W箱')"));
        for (int64_t g : {ok[server::kScopeGoods], ok2[server::kScopeGoods], bad[server::kScopeGoods]})
            f->exec(QStringLiteral("INSERT INTO BEIM_GOODSUB (MAINTABLEIDX, UNITIDX, BASICUNIT, UNITRATE) VALUES (%1, %2, 1, 1)").arg(g).arg(unit));
        // The keeper: every right of every rights object, other users' bills and costs, and his grants.
        keeper =
            int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, "
                                         "LOOKCangku, LOOKZhanghu) VALUES ('keeper', '保管员', '', 0, 0, 1, 1, 0, 0, 0, 0)")));
        f->exec(
            QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) SELECT OBJECTIDX, %1, 1023 FROM STM_RIGHTOBJECT").arg(keeper));
        for (int d = 0; d < server::kScopeDims; ++d)
            for (int64_t item : {ok[d], ok2[d]}) grant(d, item);
        for (int* who : {&colleague, &colleague2})
            *who = int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, "
                                                "LOOKCangku, LOOKZhanghu) VALUES ('walk%1', '同事%1', '', 0, 0, 0, 0, 0, 0, 0, 0)")
                                     .arg(who == &colleague ? 1 : 2)));
        // Partners are filed under a category without sub-categories.
        f->exec(QStringLiteral("UPDATE BEIM_TRADEUNIT SET SORTIDX = (SELECT min(IDX) FROM BEIM_TRADEUNITSORT s WHERE NOT EXISTS "
                               "(SELECT 1 FROM BEIM_TRADEUNITSORT c WHERE c.PareantIDX = s.IDX)) WHERE IDX IN (%1, %2, %3)")
                    .arg(ok[server::kScopePartner])
                    .arg(ok2[server::kScopePartner])
                    .arg(bad[server::kScopePartner]));
        makeRows();
        f->exec(QStringLiteral("UPDATE BEIM_GOODSUB SET UNITIDX = %1, UNITRATE = 2 WHERE UNITIDX = 0").arg(second));
    }

    // Every write command of the registry and every write method of the query object: a shaped one
    // changes a granted row and is refused on an ungranted one and with an ungranted key, with the
    // grant's text; an unshaped one changes no row of a table the grants hold and says why.
    void everyWriteHoldsToTheGrants() {
        Client c(server.port());
        c.bind(keeper);
        QStringList faults, shaped, unshaped;
        QSet<QString> written, walked;
        auto whyUnshaped = [](const char* name, const server::Reach& reach) -> QString {
            for (const Unshaped& u : kUnshaped)
                if (qstrcmp(u.name, name) == 0) return QString::fromLatin1(u.why);
            if (reach.what == server::kNothingScoped) return QString::fromLatin1(reach.how);
            if (reach.what & server::kBills) return QStringLiteral("a bill's rows, which the posting engine holds to the caller's scope");
            return QString();
        };
        // The packets go to every command once the shapes are done (what they change on the way, an
        // audited opening or a deleted item, leaves the shapes' rows as the shapes expect them).
        struct Packets {
            QString command;
            const server::MainMethod* m;
            bool shaped;
        };
        QList<Packets> packets;
        QList<const server::CommandDef*> defs;
        for (const server::CommandDef* d : server::CommandRegistry::instance().all()) defs << d;
        std::sort(defs.begin(), defs.end(), [](auto a, auto b) { return qstrcmp(a->name, b->name) < 0; });
        for (const server::CommandDef* d : defs) {
            if (d->access != server::Access::Write) continue;
            // Rows that write past the grants say why; those that run outside the account set's writer
            // (the system database, a backup, a restore or a new set) touch no row a grant holds.
            if (d->reach.writesPast) {
                QVERIFY2(*d->reach.writesPast, d->name);
                continue;
            }
            if (d->scope != server::Scope::Account) continue;
            const server::MainMethod* m = server::findMainMethod(QString::fromLatin1(d->method));
            QVERIFY2(m && m->commandArg >= 0, d->name);
            const QString command = QString::fromLatin1(d->name);
            walked << command;
            bool hasShape = false;
            for (const Shape& s : kShapes)
                if (command == QLatin1String(s.command)) {
                    hasShape = true;
                    walkShape(c, *m, s, faults, written);
                }
            const QString why = hasShape ? QString() : whyUnshaped(d->name, d->reach);
            if (hasShape) {
                shaped << command;
            } else if (why.isEmpty()) {
                faults << QStringLiteral("%1 has no shape, and no reason why it changes no row the grants hold").arg(command);
                continue;
            } else {
                unshaped << QStringLiteral("%1 (%2)").arg(command, why);
            }
            packets.append({command, m, hasShape});
        }
        for (const Packets& p : packets) {
            const server::MainMethod& m = *p.m;
            walkPackets(
                p.command, m.shape, m.errorArg,
                [&](int first, int64_t x, const Variant& delta, int slot, const QString&) {
                    VariantList a = argsOfShape(m.shape, first, x, QString::number(x), QDate::currentDate());
                    for (int i = 0, k = 0; m.shape[i]; ++i)
                        if ((m.shape[i] | 0x20) == 'p') a[size_t(i)] = i == m.errorArg ? Variant(int32_t(x)) : k++ == slot ? delta : Variant();
                    call(c, m, a, p.command);
                },
                faults, p.shaped);
        }
        // The query object's writes.
        for (int i = 0; i < server::queryMethodCount(); ++i) {
            const server::QueryMethod& q = server::queryMethodAt(i);
            if (q.access != server::Access::Write || !q.handler) continue;
            const QString name = QString::fromLatin1(q.name);
            walked << name;
            const QString why = whyUnshaped(q.name, q.reach);
            if (why.isEmpty()) {
                faults << QStringLiteral("%1 has no shape, and no reason why it changes no row the grants hold").arg(name);
                continue;
            }
            unshaped << QStringLiteral("%1 (%2)").arg(name, why);
            walkPackets(
                name, q.shape, q.errorArg,
                [&](int first, int64_t x, const Variant& delta, int slot, const QString& sql) {
                    VariantList a = argsOfShape(q.shape, first, x, kDb, QDate::currentDate());
                    bool text = false;
                    for (int j = 0, p = 0; q.shape[j]; ++j) {
                        if ((q.shape[j] | 0x20) == 'p' && j != q.errorArg) a[size_t(j)] = p++ == slot ? delta : Variant();
                        // The first text names the account set; the others carry the change as SQL.
                        if ((q.shape[j] | 0x20) == 's') {
                            a[size_t(j)] = text ? Variant(sql) : Variant(kDb);
                            text = true;
                        }
                    }
                    try {
                        c.query.call(name, a);
                    } catch (const std::exception&) {
                    }
                },
                faults);
        }
        // Every shape and reason names a write the walk met.
        for (const Shape& s : kShapes) QVERIFY2(walked.contains(QString::fromLatin1(s.command)), s.command);
        for (const Unshaped& u : kUnshaped) QVERIFY2(walked.contains(QString::fromLatin1(u.name)), u.name);
        qInfo("shaped: %s", qPrintable(shaped.join(QStringLiteral(", "))));
        qInfo("unshaped: %s", qPrintable(unshaped.join(QStringLiteral("; "))));
        for (const QString& l : faults) qWarning("%s", qPrintable(l));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults (above)").arg(faults.size())));
        // The walk reached every kind of item: each item table was changed by some command.
        for (const QString& t : server::grantCheckedTables())
            if (itemKind(*server::scopeTable(t)) >= 0) QVERIFY2(written.contains(t), qPrintable(t));
    }

    // What the keeper makes is his: a new partner is granted to him, and he may change it.
    void whatTheKeeperMakesIsHis() {
        Client c(server.port());
        c.bind(keeper);
        const int64_t sort = int64_t(f->num(
            QStringLiteral("SELECT min(IDX) FROM BEIM_TRADEUNITSORT s WHERE NOT EXISTS (SELECT 1 FROM BEIM_TRADEUNITSORT c WHERE c.PareantIDX = s.IDX)")));
        VariantList a{Variant(int32_t(1)),
                      Variant(QStringLiteral("keeper")),
                      Variant(insertRows({{{QStringLiteral("UNITNAME"), Variant(QStringLiteral("自建单位"))},
                                           {QStringLiteral("UNITCODE"), Variant(QStringLiteral("WMADE"))},
                                           {QStringLiteral("SORTIDX"), Variant(sort)}}})),
                      Variant(false),
                      Variant(),
                      Variant(QStringLiteral("UBSCEUpdateTradeUt"))};
        c.main.call(QStringLiteral("UDeltaData"), a);
        QVERIFY2(a[3].toBool(), qPrintable(a[4].toString()));
        const int64_t made = int64_t(f->num(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNIT WHERE UNITCODE = 'WMADE'")));
        QVERIFY(made > 0);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM BEIM_USERTRADEUNIT WHERE USERIDX = %1 AND TRADEUNITIDX = %2").arg(keeper).arg(made)), 1.0);
        const BillAnswer sale = saveNewBill(c.main, 14, todaysHeader(typeOf(14), made, ok[server::kScopeWarehouse], ok[server::kScopeWarehouse]),
                                            {billLine(typeOf(14), 1, ok[server::kScopeGoods], 1, 5)});
        QVERIFY2(sale.ok, qPrintable(sale.error));
    }

    // A bill names only partners and goods that exist: one deleted before refuses the save; one that a bill
    // names refuses its delete; a bill whose partner or goods went behind the server's back is not audited.
    void billsNameWhatExists() {
        Client admin(server.port());
        admin.bind();
        const auto& purchase = typeOf(2);
        const int64_t wh = ok[server::kScopeWarehouse];
        const int64_t partner = newPartner(QStringLiteral("WGONE"), QStringLiteral("已删单位"));
        const int64_t goods = nextGoods(QStringLiteral("WGONE"), QStringLiteral("已删货品"));
        QVERIFY2(deletePartner(admin, partner).isEmpty(), "partner delete");
        QVERIFY2(deleteGoods(admin, goods).isEmpty(), "goods delete");
        const int64_t livePartner = newPartner(QStringLiteral("WLIVE"), QStringLiteral("在用单位"));
        const int64_t liveGoods = nextGoods(QStringLiteral("WLIVE"), QStringLiteral("在用货品"));
        BillAnswer a = saveNewBill(admin.main, 2, todaysHeader(purchase, partner, wh, wh), {billLine(purchase, 1, liveGoods, 1, 5)});
        QVERIFY(!a.ok);
        QCOMPARE(a.error, server::missingKeyText(server::kScopePartner));
        a = saveNewBill(admin.main, 2, todaysHeader(purchase, livePartner, wh, wh), {billLine(purchase, 1, goods, 1, 5)});
        QVERIFY(!a.ok);
        QCOMPARE(a.error, server::missingKeyText(server::kScopeGoods));
        // Named by a bill: the deletes are refused.
        a = saveNewBill(admin.main, 2, todaysHeader(purchase, livePartner, wh, wh), {billLine(purchase, 1, liveGoods, 1, 5)});
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(deletePartner(admin, livePartner), server::keyInUseText(server::kScopePartner));
        QVERIFY(!deleteGoods(admin, liveGoods).isEmpty());
        // Gone behind the server's back (a restored file, an older version's data): the audit refuses.
        orphan = a.idx;
        f->exec(QStringLiteral("DELETE FROM BEIM_GOODS WHERE IDX = %1").arg(liveGoods));
        BillAnswer audited = postBillAnswer(admin.main, purchase.audit, purchase.auditMethod, a.idx);
        QVERIFY(!audited.ok);
        QVERIFY2(audited.error.contains(server::missingKeyText(server::kScopeGoods)), qPrintable(audited.error));
        f->exec(QStringLiteral("DELETE FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(livePartner));
        audited = postBillAnswer(admin.main, purchase.audit, purchase.auditMethod, a.idx);
        QVERIFY(!audited.ok);
        QVERIFY2(audited.error.contains(server::missingKeyText(server::kScopePartner)), qPrintable(audited.error));
        QCOMPARE(f->num(QStringLiteral("SELECT AUDIT FROM DEIM_STOCKMTB WHERE IDX = %1").arg(a.idx)), 0.0);
    }

    // Two colleagues at once: one deletes a partner and a goods while the other saves and audits a
    // purchase naming both. Never do both succeed, and no bill names what is gone.
    void deletesRaceBills() {
        const auto& purchase = typeOf(2);
        const int64_t wh = ok[server::kScopeWarehouse];
        constexpr int kRounds = 30;
        int64_t partners[kRounds], goods[kRounds];
        for (int round = 0; round < kRounds; ++round) {
            partners[round] = newPartner(QStringLiteral("WRACE%1").arg(round), QStringLiteral("竞争单位%1").arg(round));
            goods[round] = nextGoods(QStringLiteral("WRACE"), QStringLiteral("竞争货品"));
        }
        Client clerk(server.port());
        clerk.bind();
        // The remover's session lives on its own thread; each round both start together (`go`), and the
        // clerk waits for the remover's answers (`done`: the last round answered, -1 once connected,
        // kRounds when the remover gave up, with its reason in `failure`, read once it has ended). Every
        // wait of either side has a deadline; go = kRounds lets the remover go.
        std::atomic<int> go{-1}, done{-2};
        QString partnerGone[kRounds], goodsGone[kRounds], failure;
        const auto reached = [](const std::atomic<int>& value, int atLeast) {
            const QDeadlineTimer deadline(120000);
            while (value.load() < atLeast) {
                if (deadline.hasExpired()) return false;
                std::this_thread::yield();
            }
            return true;
        };
        TestThread remover([&] {
            try {
                Client c(server.port());
                c.bind();
                done = -1;  // connected
                for (int round = 0; round < kRounds; ++round) {
                    if (!reached(go, round)) {
                        failure = QStringLiteral("round %1: the clerk did not start it in time").arg(round);
                        done = kRounds;
                        return;
                    }
                    if (go.load() >= kRounds) return;
                    partnerGone[round] = deletePartner(c, partners[round]);
                    goodsGone[round] = deleteGoods(c, goods[round]);
                    done = round;
                }
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
                done = kRounds;
            }
        });
        // A failed check below returns: the remover is let go first (and joined as it goes).
        const auto letGo = qScopeGuard([&] { go = kRounds; });
        QVERIFY2(reached(done, -1), "the remover did not connect in time");
        int saved = 0, deleted = 0;
        for (int round = 0; round < kRounds && done.load() < kRounds; ++round) {
            go = round;
            const BillAnswer a = saveNewBill(clerk.main, 2, todaysHeader(purchase, partners[round], wh, wh), {billLine(purchase, 1, goods[round], 1, 5)});
            const BillAnswer audited = a.ok ? postBillAnswer(clerk.main, purchase.audit, purchase.auditMethod, a.idx) : BillAnswer{};
            QVERIFY2(reached(done, round), qPrintable(QStringLiteral("round %1: the remover did not answer in time").arg(round)));
            if (done.load() >= kRounds) break;
            QVERIFY2(!(a.ok && partnerGone[round].isEmpty()),
                     qPrintable(QStringLiteral("round %1: the purchase and the partner's delete both stood").arg(round)));
            QVERIFY2(!(a.ok && goodsGone[round].isEmpty()), qPrintable(QStringLiteral("round %1: the purchase and the goods' delete both stood").arg(round)));
            QVERIFY2(!a.ok || audited.ok, qPrintable(audited.error));
            saved += a.ok;
            deleted += partnerGone[round].isEmpty();
        }
        go = kRounds;
        QVERIFY_THREAD(remover);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qInfo("saved %d, deleted %d of %d", saved, deleted, kRounds);
        // (but the bill whose rows went behind the server's back above)
        for (const char* sql : {"SELECT count(*) FROM DEIM_STOCKMTB h WHERE ifnull(PROVIDERIDX, 0) > 0 AND h.IDX <> %1 AND NOT EXISTS "
                                "(SELECT 1 FROM BEIM_TRADEUNIT WHERE IDX = h.PROVIDERIDX)",
                                "SELECT count(*) FROM DEIM_STOCKSUB l WHERE ifnull(GoodID, 0) > 0 AND l.MAINTABLEIDX <> %1 AND NOT EXISTS "
                                "(SELECT 1 FROM BEIM_GOODS WHERE IDX = l.GoodID)"})
            QCOMPARE(f->num(QString::fromLatin1(sql).arg(orphan)), 0.0);
    }

    // Every row of a command or query method whose transaction does not run on the account set's
    // writer says why it may (core/OutsideWriter.h): a command of the system database that writes, one
    // that runs its own steps, a query method that writes elsewhere or whose route decides; and each
    // reason given is of such a row. A row added without one fails here.
    void writesOutsideTheWriterSayWhy() {
        QSet<QString> outside;
        for (const server::CommandDef* d : server::CommandRegistry::instance().all())
            if (d->scope == server::Scope::Own || (d->scope == server::Scope::System && d->access == server::Access::Write))
                outside << QString::fromLatin1(d->name).toUpper();
        for (int i = 0; i < server::queryMethodCount(); ++i) {
            const server::QueryMethod& q = server::queryMethodAt(i);
            if (q.route || (q.access == server::Access::Write && q.on != server::TxOn::Account)) outside << QString::fromLatin1(q.name).toUpper();
        }
        QVERIFY(outside.contains(QStringLiteral("UUSEREXECSQL")) && outside.contains(QStringLiteral("EXECSQL")));
        QSet<QString> declared;
        for (const server::OutsideWriter& w : server::kOutsideWriter) {
            QVERIFY2(w.why && QString::fromUtf8(w.why).trimmed().size() > 10, w.name);
            QVERIFY2(!declared.contains(QString::fromLatin1(w.name).toUpper()), w.name);
            declared << QString::fromLatin1(w.name).toUpper();
        }
        QStringList missing = QStringList(QSet<QString>(outside).subtract(declared).values()), stale = QSet<QString>(declared).subtract(outside).values();
        missing.sort();
        stale.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("outside the writer without a reason: ") + missing.join(QStringLiteral(", "))));
        QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("a reason of no such row: ") + stale.join(QStringLiteral(", "))));
    }

private:
    // The refusal of a delete, or empty when the row went.
    static QString deletePartner(Client& c, int64_t partner) {
        VariantList a{Variant(int32_t(1)), Variant(QStringLiteral("admin")), Variant(),
                      Variant(false),      Variant(int32_t(partner)),        Variant(QStringLiteral("UBSCEDeleteTradeUnit"))};
        c.main.call(QStringLiteral("UDeltaData"), a);
        return a[3].toBool() ? QString() : a[4].toString();
    }
    static QString deleteGoods(Client& c, int64_t goods) {
        VariantList a{Variant(int32_t(goods)),
                      Variant(int32_t(1)),
                      Variant(QStringLiteral("admin")),
                      Variant(oneRowDelta(ChangeKind::Delete, {{QStringLiteral("IDX"), Variant(goods)}})),
                      Variant(),
                      Variant(false),
                      Variant(),
                      Variant(QStringLiteral("UBSCEUpdateGoods"))};
        c.main.call(QStringLiteral("UTwoDeltaData"), a);
        return a[5].toBool() ? QString() : a[6].toString();
    }
};

QTEST_GUILESS_MAIN(WriteScopeTest)
#include "test_writescope.moc"
