#pragma once
// The re-costing of a red reversal: the books become those of a shop where the reversed bills were never
// posted.
//
// A reversed bill's ledger rows and its reversing bill's mirror rows (the same quantities and amounts,
// negated) are marked undone (StorLog.Undone): they net to nothing, and no cost is made of them. Every
// later move on every stock key (Costing.h) a re-costing reaches is booked again in posting order (the
// ledger's IDX) by the choice the audit makes (valueOf) and the cost arithmetic it runs (bookMove), each
// by the rule its audit kept on its ledger row (CostRule).
//
// Which moves a re-costing reaches: on every stock key, every move from the earliest row at which
// anything reaches the key: a row of the reversed bill, or a row whose figures depend on a move whose
// figures changed (a transfer's receiving half on its sending half, an assembly's kit on its parts, a
// disassembly's parts on the kit and, where they share by cost, on each other's costs, a return quoting
// a sale line on that line); a key reached at a row earlier than the one it started from starts again
// from there (reading the rows between only, while none of its moves is booked yet). Rows already
// undone inside the span are booked again too, without moving the key: a reversed bill's row by its
// rule at the key as it stands there, its mirror as its exact negation. So the books after any set of
// reversals are the same whatever their order.
//
// Where a key stands below nothing at the row a re-costing starts from, it starts from the move that
// took it there (its earlier moves read as those of a key reached earlier). Before the first move of a
// key is booked, what each of its moves out below nothing takes is planned from the quantities and the
// amounts of the moves of their own price that fill them, first in first out (Costing.h): none of it
// derives from a value the run books, so one run books them, and records it on their ledger rows. A
// move of a closed month keeps what it booked, and so does every other move coming in below nothing:
// the difference is booked on a row of no bill dated the move, which stands after it.
//
// A key's state before its first move booked again is read back from the books: its quantities and
// value now less every move since that is not undone (a reversed pair straddling that point nets to
// nothing in both), at the cost its first move's ledger row kept (CostBefore).
//
// What a move booked again changes is written where its audit wrote it: the ledger row (amount, unit
// price, cost before), the line's booked cost (a line priced at the cost: its prices and amount, and its
// header's totals), a kit's and its parts' costs, a batch's price when the move opened it (a batch is
// priced only by a move that stands), a sale's cost and gross profit on its header; the stock rows at
// the end. A move of a closed month whose figures would change refuses the whole reversal, naming the
// month; in a set that refuses negative stock, so does a later move the reversal leaves without stock,
// naming its bill, its day and the quantity short, and in every set a later move the reversal leaves
// drawing on more than its batch held, naming the batch too (goods costed by batch never go below
// nothing). A refusal is remembered for the bill, with the keys its re-costing reached (each from its
// earliest row) and the row it met the refusal at: it depends on the moves of those keys up to that row
// alone (a bill posted since comes after it). It stands until a re-costing that goes through books one
// of those keys again from that row or earlier, a month is closed or reopened, the settings change or
// the set is opened again or its file is replaced (forgetSet), so that repeating it costs nothing whoever
// posts or reverses other bills in between.
//
// Every statement reads through the index it names (recostStatements), whatever statistics the set
// holds: a re-costing costs what the moves since cost, and nothing of the rest of the set.

#include "Costing.h"

#include "store/Store.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace belq::server::posting {

// The cost rule of a ledger row that an older layout wrote without one, from its bill type and
// direction (the audit of that type costs it so); `reversing`: the row of a reversing bill posted by an
// older layout, which keeps its booked amount.
CostRule defaultCostRule(StmtCache& sql, int billType, int inout, int64_t line, bool reversing);

class Recoster {
public:
    Recoster(sqlite3* db, bool perWarehouse, const QDate& closedEnd);
    ~Recoster();
    // Books again the moves of the key of `goods` in `stm` from ledger row `from` on.
    void start(int64_t goods, int64_t stm, int64_t from);
    // The bill being reversed now: with `refuseShortage` (a set that refuses negative stock), a later
    // move that its reversal leaves without stock refuses the reversal.
    void undoing(int billType, int64_t bill, bool refuseShortage);
    // For the mend of an older ledger: a move of a closed month whose figures change keeps them, its key
    // moving by what it books now, and what they keep apart is booked back on each stock row it falls on
    // by a revaluation row of no bill dated the first open day whose amount is its own (CostRule::Own):
    // every later re-costing keeps that amount and books it on its day, before the moves of that day or
    // later whatever their place in the ledger.
    void keepClosedMonths();
    // For the mend of an older ledger: bill `bill` of type `billType` reverses another and its rows were
    // just rewritten as a true undo's: its lines and header show what its rows book, even where those
    // book what they did (what it showed may be older than the rows it reverses).
    void rewritten(int billType, int64_t bill);
    // Runs; false with the refusal (nothing is undone here: the caller's transaction is). What a started
    // key's own moves decide is decided before anything is booked: its first move dated in a closed
    // month whose figures change, or a move before it left short, where every move of the key up to it
    // depends on the key alone. A run that went through forgets the remembered refusals it could change
    // (knownRefusal).
    bool run(QString* error);
    // Every key the run reached, from the earliest ledger row it booked it again from.
    struct Reach {
        int64_t goods, stm;  // stm 0: the goods' one key (costed per goods)
        int64_t from;
    };
    std::vector<Reach> reach() const;
    // The ledger row a refused run met its refusal at.
    int64_t refusedAt() const;
    // The ledger rows its keys' loads read: a key reached again at an earlier row reads only the rows
    // between the two, until one of its moves is booked.
    size_t rowsRead() const;
    // The moves it booked again (none where a refusal was decided before booking).
    size_t movesBooked() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The last day of the last closed month (invalid: none closed).
QDate closedMonthEnd(sqlite3* db);

// The refusal a reversal of the bill met, while nothing that could change it has happened since (a
// re-costing reaching its keys at or before its row, a month closed or reopened, a setting changed, the
// set opened again): `refusal`, and the state it is remembered under (`generation`, read before the
// reversal writes anything) by rememberRefusal.
struct KnownRefusal {
    QString generation;
    std::optional<QString> refusal;
};
// `settings`: the account set's settings the refusal depends on (costing per warehouse, negative stock),
// as the caller reads them now.
KnownRefusal knownRefusal(sqlite3* db, int billType, int64_t bill, const QString& settings);
// `refused`: the re-costing that met it (the keys it reached, the row it met the refusal at).
void rememberRefusal(sqlite3* db, int billType, int64_t bill, const QString& generation, const QString& refusal, const Recoster& refused);

// Mends a ledger an older layout wrote, once (the PostingMend row): every row gets its cost rule and the
// cost before it, and every red reversal an older server posted becomes a true undo in one re-costing.
// Where a closed month's moves would change, they keep their figures and what they keep apart is booked
// back by a revaluation row of no bill dated the first open day (Recoster::keepClosedMonths), so that the
// open months' moves, the stock and the later costs are the true undo's. It checks that every older
// reversal is undone before it marks itself done (else throws DbError). Runs inside the caller's write
// transaction; answers whether it changed anything.
bool mendLedger(sqlite3* db, bool perWarehouse);

// Mends the ledger of the account set on the writer connection `db`, in a transaction of its own, when it
// waits for it (said in the log when it changed anything); false, everything undone, the failure logged
// and its text (the server's words: a full disk, no memory) in `error`, when it failed. The writer runs
// it before its next transaction (WriteQueue::setBeforeBatch): the command that met a failure answers
// it, and the mend is tried again only once the set is opened again or its file replaced (forgetSet).
bool mendOnOpen(sqlite3* db, const QString& dbName, sqlite3* system, QString* error = nullptr);

// Forgets what the server remembers of the account set whose database file is `file` (as the engine
// names it, sqlite3_db_filename): its remembered refusals and a failed mend. Called wherever the file is
// replaced (a restore) and when the writer opens the set.
void forgetSet(const QString& file);

// The statements of a re-costing, each as it runs (for a test of their query plans).
QStringList recostStatements();

}  // namespace belq::server::posting
