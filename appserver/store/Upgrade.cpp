#include "Upgrade.h"

#include <functional>
#include <span>

#include "GoodsTotals.h"
#include "ScopeViews.h"
#include "SqlText.h"
#include "Store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace belq::server {

namespace {

struct TypeChange {
    const char* column;
    const char* before;  // type name and arguments as declared
    const char* args;
    const char* now;
    bool toText;  // a number column that becomes text: its DEFAULT 0 goes, it compares NOCASE as text
                  // columns do, and the numbers it holds become their text
};

constexpr TypeChange kTypeChanges[] = {
    {.column = "BUILDPSN", .before = "nvarchar", .args = "30", .now = "nvarchar(50)", .toText = false},
    {.column = "BUILDPSN", .before = "nvarchar", .args = "20", .now = "nvarchar(50)", .toText = false},
    {.column = "UPDATEPSN", .before = "nvarchar", .args = "30", .now = "nvarchar(50)", .toText = false},
    {.column = "UPDATEPSN", .before = "nvarchar", .args = "20", .now = "nvarchar(50)", .toText = false},
    {.column = "BILLNUMBER", .before = "nvarchar", .args = "100", .now = "nvarchar(50)", .toText = false},
    {.column = "BillMan", .before = "nvarchar", .args = "100", .now = "nvarchar(50)", .toText = false},
    {.column = "AuditMan", .before = "nvarchar", .args = "100", .now = "nvarchar(50)", .toText = false},
    {.column = "CONTACTTELNUMBER", .before = "decimal", .args = "18,6", .now = "nvarchar(30)", .toText = true},
};

// The CREATE TABLE text with the changes applied to its column declarations.
QString retyped(QString sql) {
    for (const TypeChange& c : kTypeChanges) {
        QString args = QString::fromLatin1(c.args);
        args.replace(QLatin1Char(','), QStringLiteral("\\s*,\\s*"));
        const QString name = QRegularExpression::escape(QString::fromLatin1(c.column));
        QString pattern = QStringLiteral("((?:\"%1\"|\\[%1\\]|`%1`|\\b%1\\b)\\s+)%2\\s*\\(\\s*%3\\s*\\)").arg(name, QString::fromLatin1(c.before), args);
        if (c.toText) pattern += QStringLiteral("((?:\\s+NOT\\s+NULL|\\s+NULL)?)(?:\\s+DEFAULT\\s+\\(?\\s*0\\s*\\)?)?");
        const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
        const QString now = QString::fromLatin1(c.now) + (c.toText ? QStringLiteral("\\2 COLLATE NOCASE") : QString());
        sql.replace(re, QStringLiteral("\\1") + now);
    }
    return sql;
}

// A ledger an older layout wrote waits for the posting to mend it (PostingMend); an empty one needs nothing.
void askPostingMend(sqlite3* db) {
    if (exists(db, QStringLiteral("SELECT 1 FROM StorLog LIMIT 1"))) exec(db, "INSERT INTO PostingMend (PENDING) VALUES (1)");
}

// Columns added to the layout after the first: the step of its version adds each one, with the values
// `fill` computes, to an account set that lacks it. The schema test (scripts/tests/test_account_schema.py)
// reads this table and kTypeChanges: a column the description has and the previous layout lacks, or
// declares otherwise, must be one of their rows, declared as the description declares it.
struct AddedColumn {
    int version;
    const char* table;
    const char* column;
    const char* declaration;  // as the description declares it (type, NULL or NOT NULL, DEFAULT)
    const char* fill;         // the value of the rows already there (nullptr: the column's default)
};

constexpr AddedColumn kAddedColumns[] = {
    {.version = 1, .table = "BEIM_STOINFOR", .column = "AMOUNT", .declaration = "decimal(18,2) NULL", .fill = "round(STORAGENUMBER * COSTPRICE, 2)"},
    // The cost a stock row held before each move: unknown for the moves already posted (their reversal
    // keeps the arithmetic it had when they were posted).
    {.version = 19, .table = "StorLog", .column = "CostBefore", .declaration = "decimal(28,12) NULL", .fill = nullptr},
    // How each move is costed, and the rows a reversal undid: given to the rows already there by the
    // posting's mending of the ledger (PostingMend).
    {.version = 22, .table = "StorLog", .column = "CostRule", .declaration = "int NULL", .fill = nullptr},
    {.version = 22, .table = "StorLog", .column = "Undone", .declaration = "int NOT NULL DEFAULT 0", .fill = nullptr},
    {.version = 22, .table = "StorLog", .column = "ShareWeight", .declaration = "decimal(28,12) NULL", .fill = nullptr},
    // What a move's units below nothing took from the stock that filled them: none filled yet for the
    // moves already posted (the next re-costing that reaches them fills them).
    {.version = 25, .table = "StorLog", .column = "FilledNumber", .declaration = "decimal(18,6) NULL", .fill = nullptr},
    {.version = 25, .table = "StorLog", .column = "FilledAmount", .declaration = "decimal(18,6) NULL", .fill = nullptr},
};

// The tables, indexes, server tables and triggers of the description (AccountObjects.inc, written by
// scripts/account_schema.py --declarations from data/AccountSchema.txt): a table or index as the
// script's T-SQL batch, which the dialect makes as it makes the script's; a server table or trigger as
// SQLite's own statement.
struct Declaration {
    const char* kind;  // "table", "index", "server table" or "trigger"
    const char* name;
    const char* sql;
};

constexpr Declaration kDeclarations[] = {
#include "AccountObjects.inc"
};

// Tables, indexes, triggers and server tables added to the layout after the first: the step of its version
// makes every declaration whose name matches `name` ("*" any run of characters) and that the account
// set lacks, then calls `fill` when it made one. The schema test reads this table and kDroppedIndexes:
// an index, trigger or server table the description has and the previous layout lacks must match a
// row, an index of the previous layout that the description leaves out must match a dropped one.
struct AddedDeclaration {
    int version;
    const char* name;
    void (*fill)(sqlite3*);  // fills a server table from the rows already there
};

constexpr AddedDeclaration kAddedDeclarations[] = {
    {.version = 2, .name = "GoodsTotals", .fill = fillGoodsTotals},    {.version = 2, .name = "GoodsTotals_*", .fill = nullptr},
    {.version = 2, .name = "GoodsText", .fill = fillGoodsText},        {.version = 2, .name = "GoodsText_*", .fill = nullptr},
    {.version = 2, .name = "IX_StorLog_DateMove", .fill = nullptr},    {.version = 5, .name = "IX_*_Reversed", .fill = nullptr},
    {.version = 6, .name = "IX_*_Partner", .fill = nullptr},           {.version = 6, .name = "IX_*_GoodBill", .fill = nullptr},
    {.version = 7, .name = "StockValueGuard_*", .fill = nullptr},      {.version = 13, .name = "IX_STM_USRSTM", .fill = nullptr},
    {.version = 22, .name = "IX_StorLog_GoodsMoves", .fill = nullptr}, {.version = 22, .name = "IX_*_Quote", .fill = nullptr},
    {.version = 22, .name = "IX_StorLog_BillLine", .fill = nullptr},   {.version = 22, .name = "PostingMend", .fill = askPostingMend},
    {.version = 21, .name = "GoodsCostMethodFixed", .fill = nullptr},
};

// Indexes the step of its version removes: those whose name matches and that the description does not
// declare (the stock ledger's older index by day alone; the lines' goods index, which the goods-and-bill
// index stands in for; the stock ledger's index by bill, which its index by bill and line stands in for).
struct DroppedIndex {
    int version;
    const char* index;
};

constexpr DroppedIndex kDroppedIndexes[] = {
    {.version = 2, .index = "IX_StorLog_Date"},
    {.version = 6, .index = "IX_*_GOOD"},
    {.version = 22, .index = "IX_StorLog_Bill"},
};

// Whether `name` matches `pattern`, where "*" stands for any run of characters.
bool matches(const char* pattern, const char* name) {
    if (!*pattern) return !*name;
    if (*pattern == '*') return matches(pattern + 1, name) || (*name && matches(pattern, name + 1));
    return *name == *pattern && matches(pattern + 1, name + 1);
}

bool present(sqlite3* db, const char* name) {
    return exists(db, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE"), QString::fromLatin1(name));
}

bool declared(const QByteArray& name) {
    for (const Declaration& d : kDeclarations)
        if (qstricmp(d.name, name.constData()) == 0) return true;
    return false;
}

void make(sqlite3* db, const Declaration& d) {
    if (qstrcmp(d.kind, "index") != 0 && qstrcmp(d.kind, "table") != 0) return exec(db, QString::fromUtf8(d.sql));
    QString error;
    if (!execTsqlBatch(db, QString::fromUtf8(d.sql), &error)) throw DbError(QStringLiteral("%1: %2").arg(QLatin1String(d.name), error));
}

// Adds the column when its table is there without it; answers whether it did.
bool addColumn(sqlite3* db, const AddedColumn& c) {
    const QString table = QString::fromLatin1(c.table);
    auto lacking = [&] {
        const QHash<QString, QString> cols = tableColumns(db, table);
        return !cols.isEmpty() && !cols.contains(QString::fromLatin1(c.column).toUpper());
    };
    if (!lacking()) return false;
    Transaction tx(db);
    if (!lacking()) return false;  // another connection added it meanwhile
    // Through the dialect, as the script declares its columns: the column reads as a new account set's.
    QString error;
    if (!execTsqlBatch(db, QStringLiteral("ALTER TABLE [%1] ADD [%2] %3").arg(table, QLatin1String(c.column), QLatin1String(c.declaration)), &error))
        throw DbError(QStringLiteral("%1.%2: %3").arg(table, QLatin1String(c.column), error));
    if (c.fill) exec(db, QStringLiteral("UPDATE [%1] SET [%2] = %3").arg(table, QLatin1String(c.column), QLatin1String(c.fill)));
    tx.commit();
    return true;
}

// The columns of the steps after `from` up to `to`; answers how many it added.
int addColumns(sqlite3* db, int from, int to) {
    int added = 0;
    for (const AddedColumn& c : kAddedColumns)
        if (c.version > from && c.version <= to && addColumn(db, c)) ++added;
    return added;
}

}  // namespace

int retypeColumns(sqlite3* db) {
    Transaction tx(db);                      // read and written under one lock: another connection may be at it too
    QList<QPair<QString, QString>> changes;  // table, new CREATE TABLE text
    {
        Stmt st(db, QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND sql IS NOT NULL"));
        while (st.step()) {
            const QString sql = st.text(1);
            const QString now = retyped(sql);
            if (now != sql) changes.append({st.text(0), now});
        }
    }
    if (changes.isEmpty()) return 0;
    int version = 0;
    {
        Stmt st(db, QStringLiteral("PRAGMA schema_version"));
        if (st.step()) version = int(st.int64(0));
    }
    int old = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, -1, &old);
    sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
    try {
        for (const auto& [table, sql] : changes) {
            exec(db, QStringLiteral("UPDATE sqlite_schema SET sql = ?1 WHERE type = 'table' AND name = ?2"), sql, table);
        }
        exec(db, QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
    } catch (...) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, old, nullptr);
        throw;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, old, nullptr);
    // A column that became text holds its numbers as the text a text column would have kept of them.
    for (const auto& [table, sql] : changes)
        for (const TypeChange& c : kTypeChanges)
            if (c.toText && tableColumns(db, table).contains(QString::fromLatin1(c.column).toUpper()))
                exec(db, QStringLiteral("UPDATE [%1] SET [%2] = CAST([%2] AS TEXT) WHERE typeof([%2]) IN ('integer', 'real')")
                             .arg(table, QString::fromLatin1(c.column)));
    tx.commit();
    return int(changes.size());
}

bool ensureStockValue(sqlite3* db) { return addColumns(db, 0, 1) > 0; }

int mendLayoutAmounts(sqlite3* db) {
    if (tableColumns(db, QStringLiteral("GridItem")).isEmpty()) return 0;
    // Layout number and the amount field of its bill's lines.
    static constexpr struct {
        int list;
        const char* field;
    } kAmounts[] = {{1, "SUMMONEY"}, {5, "SUMMONEY"},     {6, "SUMMONEY"},  {7, "SumMoney"},     {8, "SumMoney"},
                    {9, "SUMONEY"},  {10, "AFAGIOMOMEY"}, {12, "SUMMONEY"}, {15, "AFAGIOMOMEY"}, {16, "AFDISCOUNTMONEY"}};
    Transaction tx(db);
    int changed = 0;
    for (const auto& a : kAmounts) {
        exec(db, QStringLiteral("UPDATE GridItem SET FieldName = '%1' WHERE ListID = %2 AND ItemIndex = 9 AND FieldName = 'CalMoney'")
                     .arg(QLatin1String(a.field))
                     .arg(a.list));
        changed += sqlite3_changes(db);
    }
    tx.commit();
    return changed;
}

// Runs the statements of one step in one transaction, on an account set that has `table` (else
// nothing); answers how many rows they changed.
static int statementSteps(sqlite3* db, const char* table, std::span<const char* const> steps) {
    if (tableColumns(db, QString::fromLatin1(table)).isEmpty()) return 0;
    Transaction tx(db);
    int changed = 0;
    for (const char* sql : steps) {
        exec(db, QString::fromUtf8(sql));
        changed += sqlite3_changes(db);
    }
    tx.commit();
    return changed;
}

int mendWarehouseLayouts(sqlite3* db) {
    static constexpr const char* kSteps[] = {
        "UPDATE GridItem SET FieldName = 'NUMBER' WHERE ListID = 11 AND FieldName = 'numbill'",
        "DELETE FROM GridItem WHERE ListID IN (6, 7, 9) AND FieldName = 'MORELESSNUM'",
        "UPDATE GridItem SET Visible = 1 WHERE ListID IN (5, 6, 7, 8, 9, 12) AND FieldName = 'Batch' AND Visible = 0",
    };
    return statementSteps(db, "GridItem", kSteps);
}

int addByBillReportRights(sqlite3* db) {
    if (tableColumns(db, QStringLiteral("STM_RIGHTOBJECT")).isEmpty()) return 0;
    // As data/AccountSeed.sql seeds them: module 5 (查询统计), view, print, print setup and export.
    static constexpr struct {
        int object;
        const char* name;
    } kObjects[] = {{24, "采购订单汇总_按单号"}, {26, "采购开单汇总_按单号"}, {32, "采购退货汇总_按单号"},
                    {36, "销售订单汇总_按单号"}, {38, "销售开单汇总_按单号"}, {44, "销售退货汇总_按单号"}};
    Transaction tx(db);
    int added = 0;
    for (const auto& o : kObjects) {
        Stmt st(db, QStringLiteral("INSERT OR IGNORE INTO STM_RIGHTOBJECT (OBJECTIDX, TYPEIDX, ObjectCode, OBJECTNAME, LimitType) VALUES (?1, 5, ?2, ?3, 57)"));
        st.bind(1, int64_t(o.object)).bind(2, QStringLiteral("050%1").arg(o.object, 3, 10, QLatin1Char('0'))).bind(3, QString::fromUtf8(o.name));
        st.step();
        added += sqlite3_changes(db);
    }
    tx.commit();
    return added;
}

int mendMoneyRightNames(sqlite3* db) {
    if (tableColumns(db, QStringLiteral("STM_RIGHTOBJECT")).isEmpty()) return 0;
    // Object, the name it had, the name of its bill.
    static constexpr struct {
        int object;
        const char* was;
        const char* name;
    } kNames[] = {{17, "收款单", "费用开支"}, {18, "付款单", "其它收入"}, {19, "费用开支", "收款单"}, {20, "其他收入", "付款单"}};
    Transaction tx(db);
    int changed = 0;
    for (const auto& n : kNames) {
        Stmt st(db, QStringLiteral("UPDATE STM_RIGHTOBJECT SET OBJECTNAME = ?2 WHERE OBJECTIDX = ?1 AND OBJECTNAME = ?3"));
        st.bind(1, int64_t(n.object)).bind(2, QString::fromUtf8(n.name)).bind(3, QString::fromUtf8(n.was));
        st.step();
        changed += sqlite3_changes(db);
    }
    tx.commit();
    return changed;
}

namespace {

// Mends the base print layouts of print group `group`: `mend` answers a layout as it is to be, or
// nothing to leave it. Answers how many it changed.
int mendBaseLayouts(sqlite3* db, int group, const std::function<QByteArray(const QByteArray&)>& mend) {
    QList<std::pair<int64_t, QByteArray>> mended;
    {
        Stmt st(db, QStringLiteral("SELECT ID, ReportFile FROM Report WHERE GroupID = ?1 AND isBasic = 1 AND ReportFile IS NOT NULL"));
        st.bind(1, int64_t(group));
        while (st.step()) {
            const QByteArray layout = mend(st.text(1).toUtf8());
            if (!layout.isEmpty()) mended.append({st.int64(0), layout});
        }
    }
    int changed = 0;
    for (const auto& [id, layout] : std::as_const(mended)) {
        Stmt st(db, QStringLiteral("UPDATE Report SET ReportFile = ?2 WHERE ID = ?1"));
        st.bind(1, id).bind(2, QString::fromUtf8(layout));
        st.step();
        changed += sqlite3_changes(db);
    }
    return changed;
}

// The base layout `bytes` with the payer's and the settled bills' lines under its date (empty when it is
// not the base layout): the two lines take the remark's place and look, the remark moves below them.
QByteArray withPayerLines(const QByteArray& bytes, const QString& payer) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
    QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String("belq-report")) return {};
    QJsonObject header = root.value(QLatin1String("header")).toObject();
    const QJsonArray items = header.value(QLatin1String("items")).toArray();
    const auto textAt = [&](int i) { return items.at(i).toObject().value(QLatin1String("text")).toString(); };
    if (items.size() != 5 || textAt(0) != QStringView(u"{{表头公司名}}") || textAt(2) != QStringView(u"单据编号：{{BILLNUMBER}}") ||
        textAt(3) != QStringView(u"日期：{{BILLDATE}}") || textAt(4) != QStringView(u"备注：{{REMARK}}"))
        return {};
    QJsonObject remark = items.at(4).toObject();
    const double y = remark.value(QLatin1String("y")).toDouble();
    QJsonObject payerLine = remark, settledLine = remark;
    payerLine.insert(QLatin1String("text"), payer + QStringLiteral("：{{UnitName}}"));
    settledLine.insert(QLatin1String("text"), QStringLiteral("结算单据：{{SettledBills}}"));
    settledLine.insert(QLatin1String("y"), y + 7);
    remark.insert(QLatin1String("y"), y + 14);
    QJsonArray mended;
    for (int i = 0; i < 4; ++i) mended.append(items.at(i));
    mended.append(payerLine);
    mended.append(settledLine);
    mended.append(remark);
    header.insert(QLatin1String("items"), mended);
    header.insert(QLatin1String("height"), header.value(QLatin1String("height")).toDouble() + 14);
    root.insert(QLatin1String("header"), header);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

}  // namespace

int mendMoneyPrintStyles(sqlite3* db) {
    if (tableColumns(db, QStringLiteral("Report")).isEmpty()) return 0;
    static constexpr struct {
        int group;
        const char* payer;
    } kGroups[] = {{19, "付款单位"}, {20, "收款单位"}};
    Transaction tx(db);
    int changed = 0;
    for (const auto& g : kGroups)
        changed += mendBaseLayouts(db, g.group, [&](const QByteArray& layout) { return withPayerLines(layout, QString::fromUtf8(g.payer)); });
    tx.commit();
    return changed;
}

namespace {

// The base layout `bytes` of an item-line money bill with the item's name in place of the account
// columns and `title` as its title (empty when nothing is to change or it is no base layout).
QByteArray withItemColumns(const QByteArray& bytes, const QString& wasTitle, const QString& title) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
    QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String("belq-report")) return {};
    bool changed = false;
    QJsonObject detail = root.value(QLatin1String("detail")).toObject();
    const QJsonArray columns = detail.value(QLatin1String("columns")).toArray();
    QJsonArray mended;
    bool named = false;
    for (const QJsonValue& v : columns) {
        QJsonObject c = v.toObject();
        const QString field = c.value(QLatin1String("field")).toString();
        if (field == QLatin1String("ACCOUNTCODE") || field == QLatin1String("ACCOUNTNAME")) {
            changed = true;
            if (named) continue;
            named = true;
            c.insert(QLatin1String("field"), QStringLiteral("ItemName"));
            c.insert(QLatin1String("title"), QStringLiteral("项目名称"));
            c.insert(QLatin1String("width"), 90);
        }
        mended.append(c);
    }
    detail.insert(QLatin1String("columns"), mended);
    root.insert(QLatin1String("detail"), detail);
    if (!wasTitle.isEmpty()) {
        QJsonObject header = root.value(QLatin1String("header")).toObject();
        QJsonArray items = header.value(QLatin1String("items")).toArray();
        for (int i = 0; i < items.size(); ++i) {
            QJsonObject item = items.at(i).toObject();
            if (item.value(QLatin1String("text")).toString() != wasTitle) continue;
            item.insert(QLatin1String("text"), title);
            items.replace(i, item);
            changed = true;
        }
        header.insert(QLatin1String("items"), items);
        root.insert(QLatin1String("header"), header);
    }
    return changed ? QJsonDocument(root).toJson(QJsonDocument::Compact) : QByteArray();
}

}  // namespace

int mendItemPrintStyles(sqlite3* db) {
    if (tableColumns(db, QStringLiteral("Report")).isEmpty()) return 0;
    static constexpr struct {
        int group;
        const char16_t* was;    // a title the base style had before
        const char16_t* title;  // its title now
    } kGroups[] = {{17, u"", u""}, {18, u"其他收入单", u"其它收入单"}};
    Transaction tx(db);
    int changed = 0;
    for (const auto& g : kGroups) {
        const QString was = QString::fromUtf16(g.was), title = QString::fromUtf16(g.title);
        changed += mendBaseLayouts(db, g.group, [&](const QByteArray& layout) { return withItemColumns(layout, was, title); });
        if (!was.isEmpty()) {
            Stmt st(db, QStringLiteral("UPDATE Report SET ReportName = ?2 WHERE GroupID = ?1 AND isBasic = 1 AND ReportName = ?3"));
            st.bind(1, int64_t(g.group)).bind(2, title + QStringLiteral("基本样式")).bind(3, was + QStringLiteral("基本样式"));
            st.step();
            changed += sqlite3_changes(db);
        }
    }
    tx.commit();
    return changed;
}

namespace {

// The base layout `bytes` of the purchase return with its amount after discount under 金额, summed, as
// its last column (empty when it has one already or is no base layout).
QByteArray withReturnAmount(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
    QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String("belq-report")) return {};
    QJsonObject detail = root.value(QLatin1String("detail")).toObject();
    QJsonArray columns = detail.value(QLatin1String("columns")).toArray();
    for (const QJsonValue& v : std::as_const(columns))
        if (v.toObject().value(QLatin1String("field")).toString().compare(QLatin1String("AFAGIOMOMEY"), Qt::CaseInsensitive) == 0) return {};
    columns.append(QJsonObject{{QLatin1String("field"), QStringLiteral("AFAGIOMOMEY")},
                               {QLatin1String("title"), QStringLiteral("金额")},
                               {QLatin1String("width"), 26},
                               {QLatin1String("align"), QStringLiteral("right")},
                               {QLatin1String("decimals"), -1},
                               {QLatin1String("sum"), true}});
    detail.insert(QLatin1String("columns"), columns);
    root.insert(QLatin1String("detail"), detail);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

}  // namespace

int mendReturnPrintAmount(sqlite3* db) {
    if (tableColumns(db, QStringLiteral("Report")).isEmpty()) return 0;
    Transaction tx(db);
    const int changed = mendBaseLayouts(db, 10, withReturnAmount);
    tx.commit();
    return changed;
}

int mendLayoutPrices(sqlite3* db) {
    // A layout that already shows the price field (changed by a user) keeps its own column.
    static constexpr const char* kSteps[] = {
        "UPDATE GridItem SET FieldName = 'beunitpricebill' WHERE ListID = 9 AND FieldName = 'UNITPRICEBILL' "
        "AND NOT EXISTS (SELECT 1 FROM GridItem WHERE ListID = 9 AND FieldName = 'beunitpricebill')",
        "DELETE FROM GridItem WHERE ListID = 9 AND FieldName = 'AGIO'",
        "UPDATE GridItem SET FieldName = 'UNITPRICE' WHERE ListID = 13 AND FieldName = 'UNITPRICEBILL' "
        "AND NOT EXISTS (SELECT 1 FROM GridItem WHERE ListID = 13 AND FieldName = 'UNITPRICE')",
    };
    return statementSteps(db, "GridItem", kSteps);
}

// Only a layout of `lists` (their IDs) that lacks the price before discount; one a user gave it keeps its own.
// The new column takes order 7 and the columns from 7 on move one on, but for those in an unbroken run of
// orders that ends at the bound (a user's columns at 999 and 1000, say): they stay, and the order just
// before the run is free for the column before it. No order passes the bound and every column keeps its
// place among the others.
static int addPriceBeforeDiscount(sqlite3* db, const char* lists) {
    if (tableColumns(db, QStringLiteral("GridItem")).isEmpty()) return 0;
    const QString lacking = QStringLiteral("ListID IN (%1) AND ListID NOT IN (SELECT ListID FROM GridItem WHERE FieldName = 'beunitpricebill' COLLATE NOCASE)")
                                .arg(QLatin1String(lists));
    Transaction tx(db);
    int changed = 0;
    QList<int64_t> layouts;
    {
        Stmt st(db, QStringLiteral("SELECT DISTINCT ListID FROM GridItem WHERE %1 ORDER BY ListID").arg(lacking));
        while (st.step()) layouts << st.int64(0);
    }
    for (const int64_t list : std::as_const(layouts)) {
        int64_t run = kMaxColumnOrder + 1;  // where the run that ends at the bound begins
        {
            Stmt st(db, QStringLiteral("SELECT DISTINCT ItemIndex FROM GridItem WHERE ListID = ?1 AND ItemIndex >= 7 ORDER BY ItemIndex DESC"));
            st.bind(1, list);
            while (st.step() && st.int64(0) == run - 1) --run;
        }
        Stmt st(db, QStringLiteral("UPDATE GridItem SET ItemIndex = ItemIndex + 1 WHERE ListID = ?1 AND ItemIndex >= 7 AND ItemIndex < ?2"));
        st.bind(1, list).bind(2, run);
        st.step();
        changed += sqlite3_changes(db);
    }
    const QString steps[] = {
        QStringLiteral("UPDATE GridItem SET ItemName = '折后单价', ShowName = '折后单价' WHERE FieldName = 'UNITPRICEBILL' AND ShowName = '单价' AND %1")
            .arg(lacking),
        QStringLiteral("INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) "
                       "SELECT ID, 7, '单价', '单价', 'beunitpricebill', 80, '', 1, 0, 1 FROM GridList WHERE ID IN (SELECT ListID FROM GridItem WHERE %1)")
            .arg(lacking),
    };
    for (const QString& sql : steps) {
        exec(db, sql);
        changed += sqlite3_changes(db);
    }
    tx.commit();
    return changed;
}

int mendOrderLayoutPrices(sqlite3* db) { return addPriceBeforeDiscount(db, "1, 15"); }
int mendReturnLayoutPrices(sqlite3* db) { return addPriceBeforeDiscount(db, "10, 16"); }
int mendOtherLayoutPrices(sqlite3* db) { return addPriceBeforeDiscount(db, "7, 8"); }

int mendColumnOrders(sqlite3* db) {
    if (tableColumns(db, QStringLiteral("GridItem")).isEmpty()) return 0;
    Transaction tx(db);
    QList<int64_t> layouts;
    {
        Stmt st(db, QStringLiteral("SELECT DISTINCT ListID FROM GridItem WHERE ItemIndex > ?1 ORDER BY ListID"));
        st.bind(1, int64_t(kMaxColumnOrder));
        while (st.step()) layouts << st.int64(0);
    }
    int changed = 0;
    for (const int64_t list : std::as_const(layouts)) {
        // The columns as the grid shows them (by order, then by key), last first. Each one past the bound,
        // or crowded by the one after it, takes the highest order that keeps it before that one: the same
        // order when its key is the lower (a tie the key decides as before), else one less. The first
        // column that needs no change ends the walk: those before it stay as they are.
        struct Column {
            int64_t id, order;
        };
        QList<Column> columns;
        {
            Stmt st(db, QStringLiteral("SELECT ID, ItemIndex FROM GridItem WHERE ListID = ?1 ORDER BY ItemIndex DESC, ID DESC"));
            st.bind(1, list);
            while (st.step()) columns.append({st.int64(0), st.int64(1)});
        }
        Stmt set(db, QStringLiteral("UPDATE GridItem SET ItemIndex = ?2 WHERE ID = ?1"));
        int64_t ceiling = kMaxColumnOrder, nextId = -1;  // the order the column after takes, and its key
        for (const Column& c : std::as_const(columns)) {
            const int64_t highest = nextId < 0 ? kMaxColumnOrder : (c.id < nextId ? ceiling : ceiling - 1);
            if (c.order <= highest) break;
            const int64_t order = qMax<int64_t>(0, highest);
            set.reset();
            set.bind(1, c.id).bind(2, order);
            set.step();
            ++changed;
            ceiling = order;
            nextId = c.id;
        }
    }
    tx.commit();
    return changed;
}

int mendGridLayoutBounds(sqlite3* db) {
    static constexpr const char* kSteps[] = {
        "UPDATE GridItem SET Width = CASE WHEN typeof(Width) <> 'integer' THEN 80 WHEN Width < 1 THEN 1 ELSE 4000 END "
        "WHERE typeof(Width) <> 'integer' OR Width NOT BETWEEN 1 AND 4000",
        "UPDATE GridItem SET ItemIndex = CASE WHEN typeof(ItemIndex) <> 'integer' OR ItemIndex < 0 THEN 0 ELSE 1000 END "
        "WHERE typeof(ItemIndex) <> 'integer' OR ItemIndex NOT BETWEEN 0 AND 1000",
        "UPDATE GridItem SET Visible = 1 WHERE Visible IS NOT 0 AND Visible IS NOT 1",
        "UPDATE GridItem SET ShowName = substr(ShowName, 1, 40) WHERE length(ShowName) > 40",
        "UPDATE GridItem SET Visible = 1 WHERE ListID IN (SELECT ListID FROM GridItem GROUP BY ListID HAVING max(Visible) = 0)",
    };
    return statementSteps(db, "GridItem", kSteps);
}

int mergeWarehouseGrants(sqlite3* db) {
    static constexpr const char* kSteps[] = {
        "DELETE FROM STM_USRSTM WHERE EXISTS (SELECT 1 FROM STM_USRSTM E WHERE E.UserIDX = STM_USRSTM.UserIDX AND E.STMIDX = STM_USRSTM.STMIDX "
        "AND E.IDX < STM_USRSTM.IDX)",
    };
    return statementSteps(db, "STM_USRSTM", kSteps);
}

int mendWorkshopKeys(sqlite3* db) {
    if (tableColumns(db, QStringLiteral("BEIM_WORKSHOP")).isEmpty()) return 0;
    Transaction tx(db);
    int changed = 0;
    for (const ScopeTable& t : scopeTables())
        for (const auto& [column, master] : t.refers) {
            if (master.compare(QLatin1String("BEIM_WORKSHOP"), Qt::CaseInsensitive) != 0 || !hasColumn(db, t.name, column)) continue;
            exec(db,
                 QStringLiteral("UPDATE [%1] SET [%2] = 0 WHERE ifnull([%2], 0) <> 0 AND NOT EXISTS (SELECT 1 FROM BEIM_WORKSHOP W WHERE W.IDX = [%1].[%2])")
                     .arg(t.name, column));
            changed += sqlite3_changes(db);
        }
    tx.commit();
    return changed;
}

bool declaredBooksTable(const char* name) {
    if (!name) return false;
    for (const Declaration& d : kDeclarations)
        if (qstrcmp(d.kind, "table") == 0 && qstricmp(d.name, name) == 0) return true;
    return false;
}

int makeDeclarations(sqlite3* db, int from, int to) {
    Transaction tx(db);
    for (const DroppedIndex& d : kDroppedIndexes) {
        if (d.version <= from || d.version > to) continue;
        QList<QByteArray> gone;
        {
            Stmt st(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL"));
            while (st.step()) {
                const QByteArray name = st.text(0).toUtf8();
                if (matches(d.index, name.constData()) && !declared(name)) gone << name;
            }
        }
        for (const QByteArray& name : std::as_const(gone)) exec(db, QStringLiteral("DROP INDEX [%1]").arg(QString::fromUtf8(name)));
    }
    int made = 0;
    for (const AddedDeclaration& a : kAddedDeclarations) {
        if (a.version <= from || a.version > to) continue;
        bool any = false;
        for (const Declaration& d : kDeclarations) {
            if (!matches(a.name, d.name) || present(db, d.name)) continue;
            make(db, d);
            any = true;
            ++made;
        }
        if (any && a.fill) a.fill(db);
    }
    tx.commit();
    return made;
}

namespace {

int compareBytes(void*, int n1, const void* a, int n2, const void* b) {
    const int c = memcmp(a, b, size_t(qMin(n1, n2)));
    return c != 0 ? c : n1 - n2;
}

}  // namespace

void registerLayoutCollation(sqlite3* db) { sqlite3_create_collation_v2(db, "StockValueLayout", SQLITE_UTF8, nullptr, compareBytes, nullptr); }

int accountSchemaVersion(sqlite3* db) {
    Stmt st(db, QStringLiteral("PRAGMA user_version"));
    return st.step() ? int(st.int64(0)) : 0;
}

void upgradeAccountSet(sqlite3* db) {
    const int from = accountSchemaVersion(db);
    if (from > kAccountSchemaVersion)
        throw DbError(
            QStringLiteral("帐套数据库的版本（%1）比本服务器认识的版本（%2）新，它已由较新的服务器升级，请使用该服务器").arg(from).arg(kAccountSchemaVersion));
    if (from == kAccountSchemaVersion) return;
    // The added columns of every later step first: adding one builds on no other step.
    addColumns(db, from, kAccountSchemaVersion);
    // An account set still being created (or not a whole one) gets the later steps once it has the
    // tables they build on.
    for (const char* table : {"BEIM_GOODS", "BEIM_STOINFOR", "StorLog"})
        if (!hasTable(db, table)) return;
    // The one unique index of a grant table that older sets may hold twice over.
    if (from < 13) mergeWarehouseGrants(db);
    // The indexes, triggers and server tables of every later step (none builds on another step).
    makeDeclarations(db, from, kAccountSchemaVersion);
    if (from < 3) retypeColumns(db);
    if (from < 4) mendLayoutAmounts(db);
    if (from < 7) mendWarehouseLayouts(db);
    if (from < 8) mendMoneyRightNames(db);
    if (from < 8) mendMoneyPrintStyles(db);
    if (from < 9) mendLayoutPrices(db);
    if (from < 10) mendGridLayoutBounds(db);
    if (from < 11) mendItemPrintStyles(db);
    if (from < 12) addByBillReportRights(db);
    if (from < 14) mendOrderLayoutPrices(db);
    if (from < 15) mendReturnLayoutPrices(db);
    if (from < 16) mendColumnOrders(db);
    if (from < 17) mendReturnPrintAmount(db);
    if (from < 18) mendWorkshopKeys(db);
    if (from < 22) mendOtherLayoutPrices(db);
    if (from == 22 || from == 23) askPostingMend(db);
    exec(db, QStringLiteral("PRAGMA user_version = %1").arg(kAccountSchemaVersion));
}

}  // namespace belq::server
