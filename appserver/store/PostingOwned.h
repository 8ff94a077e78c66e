#pragma once
// What the posting engine owns, declared once in the schema description (data/AccountSchema.txt: the
// columns marked "posting", the "posting table", "posting rows" and "posting audited" lines; the build
// writes them into PostingOwned.inc): a bill's audit, void and reversal state and the columns that pair a
// reversal, the figures an audit books on a bill (its lines' costs, a sale's cost and profit, a kit's cost,
// a count's book quantity, the open quantities of quoted lines, the amount settled on it), the stock rows'
// quantities and costs, the batches, the stock log, the receivables, payables and money accounts' ledgers,
// the month and year closings with their snapshots, and the audit state of the opening balances.
//
// Only the posting engine (audits, red reversals, voids, closings, the openings' audit) changes them. The
// SQL executor's own statements never do (store/FreeSqlPolicy.h, FreeSqlMode::Executor, asks here): no
// insert or delete of a row of a "posting table" or "posting rows" table, no change of a "posting" column,
// refused before anything runs with postingRefusalText. While its batch runs on the writer, the writer's
// triggers (store/WriteScope.h, executorWrites) hold what the authorizer cannot see: a row inserted holds
// nothing in a "posting" column, and a posted row (its "posting audited" flag set: an audited bill or
// opening balance) is neither deleted, replaced nor renumbered, nor are rows added to it, taken from it or
// moved to or from it in a table whose "scope lines" name its table (a bill's lines, a receipt's settled
// rows), refused with postedRowRefusalText; nor does any column of it or of those rows change but its free
// texts (columns marked "free": remarks, contract, invoice and voucher numbers, contacts, custom fields;
// nothing the posting or a report's figures read), refused with postedColumnRefusalText naming the column.
// A reversed and a reversing bill keep their audit flag, so the same holds for them. A client's own SQL writes none of them either: its allow-list
// (commands/FreeSqlTables.cpp) names no such table or column.
//
// Examples, through the executor: "UPDATE DEIM_SALEBILLMTB SET AUDIT = 0 WHERE IDX = 5", "DELETE FROM
// StorLog" and "INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX) VALUES (1, 1)" are refused;
// "DELETE FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = 5" is refused while bill 5 is audited;
// "UPDATE DEIM_SALEBILLSUB SET NUMBER = 99 WHERE MAINTABLEIDX = 5" is refused while bill 5 is audited;
// "UPDATE DEIM_SALEBILLMTB SET REMARK = 'x' WHERE IDX = 5" and "UPDATE BEIM_STOINFOR SET STOUP = 10" run.

#include <QList>
#include <QString>
#include <QStringList>

namespace belq::server {

// Whether the column of a posted bill's header or lines is a free text ("free": a remark, a contract,
// invoice or voucher number, a contact, a custom field), which the executor may still change.
bool postingFreeText(const QString& table, const QString& column);
// Whether rows of the table come and go only with the posting ("posting table" and "posting rows").
bool postingOwnsRows(const char* table);
// Whether the column of the table is the posting's (marked "posting", or any column of a "posting table").
bool postingOwnsColumn(const char* table, const char* column);
// The columns of the table marked "posting", as declared; the tables that have such columns.
QStringList postingColumns(const QString& table);
const QStringList& postingColumnTables();

// A table whose rows are posted once their flag column is set ("posting audited").
struct PostedTable {
    QString table;
    QString flag;
};
const QList<PostedTable>& postedTables();

// The executor's refusals: of a write of what the posting owns (`what` "TABLE.COLUMN" or "TABLE"), and
// of a change of the rows of a posted row of `table`.
QString postingRefusalText(const QString& what);
QString postedRowRefusalText(const QString& table);
// Of a change of a column (`what` "TABLE.COLUMN") of a posted bill's header or lines that is no free text.
QString postedColumnRefusalText(const QString& what);

}  // namespace belq::server
