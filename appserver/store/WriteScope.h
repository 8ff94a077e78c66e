#pragma once
// What a write may change and store, beneath every handler: temporary triggers on the writer
// connection of an account set, made from the tables' `scope` declarations (store/ScopeViews.h), so
// that every write statement of every command passes them, a delta's or a handler's own.
//
// Grants. While a narrowed caller's write command runs (NarrowedWrites), a row of a table that declares
// partner, warehouse, goods or account columns and is neither a bill's (held to the scope by the posting
// engine) nor a ledger or a derived table may be changed or deleted only when the caller's grants allow
// each key it holds (and, for lines, each key of their header), and may be stored only with keys his
// grants allow; refused with the texts of a bill that names an ungranted key ("您没有使用该往来单位的权限！"
// and so on), the statement and so the command undone. A grant of his that his command removes (an item
// he deletes goes with its grants, which may go first) still holds until the command ends. A partner,
// warehouse, goods or money account that such a caller makes is granted to him in the same statement, in
// the grant table the schema names for it ("scope made"): he may use what he made, and no other narrowed
// user may. The grant tables are held the same way, by the item a row grants: he gives, moves or takes
// away a grant, anybody's, only of an item granted to him (or made or removed by his command).
//
// Handing on. While the write command of any caller who is no administrator runs (NarrowedWrites, narrowed
// or not), a rights mask of another user gains or loses only bits of the caller's own mask of the same
// rights object, a user's flags and price columns are set or changed only where the caller's own row
// holds them, and an administrator's masks, user record and price columns do not change: nobody hands
// on more than he holds.
//
// Existing keys. A partner, warehouse, goods or money account that a bill's header or line names, and a
// row of a master its "scope refers" lines name (a department, an employee, an invoice or settlement
// kind), must exist when the row is written and when the bill is audited, and such a row cannot be
// deleted while a bill names it. A key of 0 or none names nothing; any other, a negative one too, must
// name a row; a "scope unheld" column (a transport kind: no rows are kept of it) holds 0 or none. The
// writer connection runs one command at a time, so the check and the write are one step for every
// other session. Only the writer holds these triggers: every write of an account set goes there (a
// session's own connection, DbPool, only reads; a restore's page copy writes no row). A row a bill names
// keeps its key too (a change of its IDX is refused as its delete is), and a master keeps the name and
// code its window requires (kRequiredColumns: warehouses, partners, employees, the goods, partner and
// area categories' names and codes, employee categories' codes (and names once stored), income items'
// names and codes, the company, users and groups, goods, units, departments, workshops and money
// accounts; refused with the window's own text, blank as store/BlankText.h judges it). The grants of a deleted
// partner, warehouse, goods or money account go with it, in the same statement: they are users' rights
// over the item, not uses of it.
//
// Posted rows. While the SQL executor's batch runs (executorWrites), what the posting engine owns holds
// for the rows its authorizer cannot see (store/PostingOwned.h): an inserted row holds nothing in a
// "posting" column, and an audited bill or opening balance is neither deleted, replaced nor renumbered,
// nor are its lines added, deleted or moved, nor does a column of it or of its lines change but its free
// texts. Those triggers exist only while the batch runs: SQLite walks every temporary trigger whenever
// the connection prepares a statement, and an audit's statements need not walk them.

#include "store/ScopeViews.h"

#include <QSet>
#include <QString>

#include <sqlite3.h>

namespace belq::server {

// Makes the triggers and their functions on a connection of an account set (once per connection).
void installWriteScope(sqlite3* db);

// The refusal for a key outside the caller's grants of a kind.
QString grantRefusalText(ScopeDim d);
// The refusal for a bill that names a row that does not exist, and for a delete of a row a bill names.
QString missingKeyText(ScopeDim d);
QString keyInUseText(ScopeDim d);
// The same two for a row of a master that a bill's "scope refers" column names (a department, an employee).
QString missingRowText(const QString& master);
QString rowInUseText(const QString& master);

// Around one write command of a caller on the writer connection: the grants hold for its statements
// where the key narrows him, and what he hands on is bounded by what he holds where the key names him
// (no administrator). Nothing for an administrator (or a connection without the triggers).
class NarrowedWrites {
public:
    NarrowedWrites(sqlite3* db, const ScopeKey& k);
    ~NarrowedWrites();
    NarrowedWrites(const NarrowedWrites&) = delete;
    NarrowedWrites& operator=(const NarrowedWrites&) = delete;

private:
    sqlite3* db_;
    struct WriteCaller* state_ = nullptr;
};

// Within a narrowed caller's write command, around statements that write the system's own rows (what
// the books keep for every warehouse whoever uses it, such as a new goods' empty stock rows): his
// grants do not hold for them. The existing-key triggers still do.
class SystemRows {
public:
    explicit SystemRows(sqlite3* db);
    ~SystemRows();
    SystemRows(const SystemRows&) = delete;
    SystemRows& operator=(const SystemRows&) = delete;

private:
    sqlite3* db_;
    struct WriteCaller* state_ = nullptr;
};

// While the SQL executor's batch runs on the writer connection (`running`; FreeSqlGuard in its Executor
// mode sets it): what the posting owns holds for its rows (store/PostingOwned.h): a row inserted holds
// nothing in a "posting" column, and a posted row (an audited bill or opening balance) is neither deleted,
// replaced nor renumbered, nor are its lines added, deleted or moved, nor does any column of it or of its
// lines change but the free texts, refused with the posting's texts. `running` makes the triggers that
// carry it (throws DbError when one cannot be made), and its end drops them, on the connection's thread
// inside the batch's transaction, before the authorizer is set and after it is gone.
// The triggers that carry it fire for every statement the batch makes run, its own and the rules' (none
// of which writes a posted bill's rows); the server's own writes never meet them. Nothing on a connection
// without the triggers.
// Only the triggers on `tables` (upper-case: the names the batch and the books' own triggers write, which
// are all the tables the batch's statements can reach) are made.
void executorWrites(sqlite3* db, bool running, const QSet<QString>& tables = {});

// The tables whose rows the grants hold (upper-case names), and the bill tables whose keys must exist.
QStringList grantCheckedTables();
QStringList keyCheckedTables();

}  // namespace belq::server
