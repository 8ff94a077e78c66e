/*
 * Builds, on first use, a lookup of what the posting engine owns from the declarations compiled in
 * from PostingOwned.inc, and answers the executor's questions about tables and columns from it.
 * Each query upper-cases the names it is given and matches them against upper-cased keys, so case
 * never matters. The column lists and audited tables keep the names as declared. The refusal
 * functions only format the messages the executor returns.
 */
#include "PostingOwned.h"

#include <QHash>
#include <QSet>

namespace belq::server {

namespace {

struct Declared {
    const char* table;
    const char* column;
    const char* kind;  // "table", "rows", "column", "audited" or "free"
};

// Each entry's kind decides which sets of Owned it lands in; a kind matching none of the five
// words lands nowhere.
constexpr Declared kDeclared[] = {
#include "PostingOwned.inc"
};

struct Owned {
    QSet<QString> rows;                   // upper-case tables: "posting table" and "posting rows"
    QSet<QString> wholeTables;            // upper-case: "posting table"
    QSet<QString> columns;                // upper-case "TABLE.COLUMN"
    QSet<QString> freeTexts;              // upper-case "TABLE.COLUMN": "free"
    QHash<QString, QStringList> byTable;  // upper-case table -> its "posting" columns as declared
    QStringList columnTables;             // the tables of byTable, as declared
    QList<PostedTable> posted;
};

const Owned& owned() {
    // A function-local static is built once, on the first call, and is thread-safe to initialize;
    // every later call shares the same sets.
    static const Owned o = [] {
        Owned out;
        for (const Declared& d : kDeclared) {
            const QString table = QString::fromLatin1(d.table), column = QString::fromLatin1(d.column), kind = QString::fromLatin1(d.kind);
            // A "table" entry goes into both rows and wholeTables, a "rows" entry only into rows.
            if (kind == QLatin1String("table") || kind == QLatin1String("rows")) out.rows.insert(table.toUpper());
            if (kind == QLatin1String("table")) out.wholeTables.insert(table.toUpper());
            if (kind == QLatin1String("column")) {
                out.columns.insert(table.toUpper() + QLatin1Char('.') + column.toUpper());
                // Each table is listed once, at its first "column" entry, in declared case: two
                // posting columns of X add X once and two names to byTable["X"].
                if (!out.byTable.contains(table.toUpper())) out.columnTables << table;
                out.byTable[table.toUpper()] << column;
            }
            // The column of an "audited" entry is the flag that marks a row as posted; table and
            // flag keep their declared case.
            if (kind == QLatin1String("audited")) out.posted.append({table, column});
            if (kind == QLatin1String("free")) out.freeTexts.insert(table.toUpper() + QLatin1Char('.') + column.toUpper());
        }
        return out;
    }();
    return o;
}

}  // namespace

// A null table owns nothing.
bool postingOwnsRows(const char* table) { return table && owned().rows.contains(QString::fromUtf8(table).toUpper()); }

bool postingOwnsColumn(const char* table, const char* column) {
    if (!table) return false;
    const QString t = QString::fromUtf8(table).toUpper();
    // A whole posting table owns every column, so the answer is true even with a null column.
    if (owned().wholeTables.contains(t)) return true;
    return column && owned().columns.contains(t + QLatin1Char('.') + QString::fromUtf8(column).toUpper());
}

bool postingFreeText(const QString& table, const QString& column) { return owned().freeTexts.contains(table.toUpper() + QLatin1Char('.') + column.toUpper()); }

// An undeclared table gives an empty list.
QStringList postingColumns(const QString& table) { return owned().byTable.value(table.toUpper()); }

const QStringList& postingColumnTables() { return owned().columnTables; }

const QList<PostedTable>& postedTables() { return owned().posted; }

QString postingRefusalText(const QString& what) {
    return QStringLiteral(
               "拒绝执行：%1由单据审核、红冲和结帐维护（单据的审核、作废和红冲状态，库存、批次、库存流水、往来和账户流水、余额及月结），"
               "SQL执行器不能修改，数据未作任何改动")
        .arg(what);
}

QString postedRowRefusalText(const QString& table) {
    return QStringLiteral(
               "拒绝执行：%1中已审核的单据或期初数据由审核和红冲维护，SQL执行器不能删除、替换或重新编号它，也不能增加、删除或移动它的明细，"
               "数据未作任何改动")
        .arg(table);
}

QString postedColumnRefusalText(const QString& what) {
    return QStringLiteral(
               "拒绝执行：%1属于已审核（或已红冲、红冲）的单据，已审核单据的表头和明细由审核和红冲维护，SQL执行器只能修改其中的备注、合同号、"
               "联系人等说明文字，数据未作任何改动")
        .arg(what);
}

}  // namespace belq::server
