#pragma once
// The writers of one account-set database, in a queue.
//
// Writes to one SQLite file happen one at a time whatever the server does; what it can choose is how
// they wait. Here every writing command of a database runs on one connection of its own (the
// database's writer), taken in turn under a lock, so that no writer sleeps and retries in SQLite's busy
// handler and the writer's page cache stays warm from one command to the next (a connection of its
// own would find its cache stale after every other client's commit).
//
// Commands that queue up behind one another share a commit: the first of them begins the transaction
// (and when it fails or throws, rolls it back whole: nothing else is in it yet), each that joins runs
// inside a savepoint of its own (released when it succeeds, rolled back when it fails or throws, so each
// is whole or absent), and the last one in the queue commits for all of them. No
// command is answered before the commit that holds it has ended, and when that commit fails every
// command in it fails: an answer "done" always means committed. A process killed at any moment leaves
// each command either wholly in the database or not at all. A batch takes at most kMaxBatch commands.
#include <QString>

#include <sqlite3.h>

#include <functional>
#include <shared_mutex>
#include <stdexcept>

namespace belq::server {

class DbPool;
class Store;
class StmtCache;

class WriteQueue {
public:
    static constexpr int kMaxBatch = 16;

    // The work of one command on the writer connection of the database. Answers the work's own result
    // once the transaction that holds it is committed; false with `error` set when that commit failed or
    // the engine abandoned the transaction (otherwise `error` is left as the work left it). An exception of the work is rethrown after its changes were
    // undone (and the batch it was in was ended).
    static bool run(const Store& store, const QString& dbName, const std::function<bool(sqlite3*)>& work, QString* error);

    // The work of a command that must not share its transaction (the SQL executor's batch, which a bound
    // may stop: the engine then rolls back the whole transaction): the open batch is committed for its
    // members first, and nobody joins this one. As `run` otherwise.
    static bool runAlone(const Store& store, const QString& dbName, const std::function<bool(sqlite3*)>& work, QString* error);

    // The commands waiting for the writer of the database (to begin a transaction or to join one).
    static int waiting(const Store& store, const QString& dbName);

    // The gate of the database's commits: its writer holds it exclusively around each COMMIT. A reader
    // that needs several connections on one state of the database holds it shared while each of them
    // begins its read transaction (a BEGIN and a first read): then they all start after the same commit.
    static std::shared_mutex& commitGate(const Store& store, const QString& dbName);

    // Statements kept on a writer connection from command to command (prepared once, not for every
    // command), while a command of that writer runs on the calling thread; nullptr for any other
    // connection or thread. Whoever takes one leaves it reset and unbound when done with it: a kept
    // statement must hold no read open past the command, nor pointers into the command's values.
    static StmtCache* statements(sqlite3* db);

    // Work the writer of an account set runs before it begins a transaction for a command, with the
    // writer held and no transaction open, each time: the posting mends an older ledger there once, in a
    // transaction of its own (posting/Recost.h mendOnOpen), and keeps nothing else. `opened`: the
    // connection was opened for this command (the set opened, or opened again: a database of the store
    // removed, the connection unable to write); a restore copies into the open file and says so itself
    // (posting::forgetSet). Set once at start.
    using BeforeBatch = void (*)(sqlite3* db, const Store& store, const QString& dbName, bool opened);
    static void setBeforeBatch(BeforeBatch hook);
};

// A write of an account set by a call whose transaction runs elsewhere or none (the registration copy
// that a command of the system database keeps in the set's file; the clearing): on the set's writer, in
// turn, whole (within the command's own transaction when the calling thread runs on that writer
// already). Throws DbError when it was not committed.
void writeOnAccountSet(const Store& store, const QString& dbName, const std::function<void(sqlite3*)>& work);

// The database a call's transaction runs on.
enum class TxOn {
    None,     // no transaction: the work runs its own steps, or refuses before any statement
    Account,  // an account-set database
    System,   // the system database
    Pending,  // an account-set database being created (Store::beginDatabase)
};

// Runs the work of one call of either server object in the one transaction the dispatcher opens for it,
// so that each call is whole or absent:
//   a write on an account set queues on the set's writer connection and shares its commit (WriteQueue;
//     while it runs, the pool lends that connection for the database);
//   a write on the system database takes the system database's writer lock, then an immediate
//     transaction; a write on a database being created an immediate transaction;
//   a read runs in one deferred transaction, so that its statements see one state of the database.
// The work answers whether to commit; when it answers false or throws, what it wrote is undone (an
// exception is rethrown). Answers false, with `commitError`, when the commit failed.
bool runInTransaction(DbPool& pool, TxOn on, bool write, const QString& database, const std::function<bool()>& work, QString* commitError);

// The writer waits on nothing but writes. While the calling thread holds a database's writer (the work of
// WriteQueue::run, or a write transaction of runInTransaction on the system database or a database being
// created) every other writer of that database waits for it, so nothing slow that is not a write may run
// there: a password hash (it waits for its turn behind every address's checks), the reading of an
// uploaded workbook (a child that may hang up to its deadline). Those routines call refuseUnderWriter,
// which throws WriterHeld: such work belongs in the command's `prepare` step (core/Command.h), which the
// dispatcher runs before the transaction opens.
bool holdsWriter();
class WriterHeld : public std::logic_error {
public:
    explicit WriterHeld(const char* what);
};
// Throws WriterHeld naming `what` when the calling thread holds a writer.
void refuseUnderWriter(const char* what);

}  // namespace belq::server
