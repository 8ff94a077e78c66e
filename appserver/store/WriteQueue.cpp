#include "WriteQueue.h"
#include "WriteScope.h"

#include "Store.h"
#include "Upgrade.h"

#include <QHash>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace belq::server {

namespace {

// The commands that share one transaction.
struct Batch {
    int members = 0;
    bool done = false;  // the transaction has ended
    bool committed = false;
    QString error;  // why it was not committed
};

struct Writer {
    std::mutex m;
    std::condition_variable ended;  // a batch has ended
    std::atomic<int> queued{0};     // commands waiting for the lock
    std::shared_mutex gate;         // held exclusively around each COMMIT (WriteQueue::commitGate)
    sqlite3* db = nullptr;
    int removals = -1;
    bool failedReadOnly = false;            // a write on `db` failed read-only (SQLITE_READONLY and its kinds)
    std::shared_ptr<Batch> batch;           // the open transaction, if any
    std::unique_ptr<StmtCache> statements;  // kept on `db` (WriteQueue::statements)

    // The writers live as long as the process; one that goes at its end closes its connection.
    ~Writer() {
        statements.reset();
        sqlite3_close(db);
    }

    // The writer connection, opened again after a database of the store was removed, and when it cannot
    // write: SQLite opened it read-only (the file was not writable then), or a write on it failed
    // read-only (a lock or journal file it could not write, the file moved). Every client of the
    // database shares this connection, so a permission that came back is seen by the next command
    // instead of after a restart. `opened`: set when the connection was opened here.
    sqlite3* connection(const Store& store, const QString& dbName, bool* opened) {
        if (db && (removals != store.removals() || failedReadOnly || sqlite3_db_readonly(db, "main") == 1 || !sqlite3_get_autocommit(db))) drop();
        *opened = !db;
        if (!db) {
            removals = store.removals();
            failedReadOnly = false;
            db = store.open(dbName);
            try {
                upgradeAccountSet(db);
                // The page journal of a joining command's savepoint stays in memory rather than spilling to
                // a temporary file past 64 KiB (it serves only to undo that command; commits are as durable).
                exec(db, "PRAGMA temp_store=MEMORY");
                // Every write statement of a command passes the grants and the keys' checks (made after
                // the temp_store setting, which empties the temporary schema).
                installWriteScope(db);
            } catch (...) {
                sqlite3_close(db);
                db = nullptr;
                throw;
            }
            statements = std::make_unique<StmtCache>(db);
        }
        return db;
    }

    // Closes the writer connection (closing rolls back whatever it still holds); the next command opens
    // it again.
    void drop() {
        statements.reset();
        sqlite3_close_v2(db);
        db = nullptr;
    }

    // Ends the open batch: commits it (rolls it back when `commit` is false or the commit fails) and
    // wakes its members. Called with the lock held.
    void end(bool commit, const QString& why = QString()) {
        std::shared_ptr<Batch> b = std::move(batch);
        if (!b) return;
        // Every command of the batch has ended: a kept statement left stepping would hold a read past
        // the commit (and the write-ahead log with it).
        for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
            if (sqlite3_stmt_busy(st)) sqlite3_reset(st);
        if (sqlite3_get_autocommit(db)) {
            b->error = why.isEmpty() ? QStringLiteral("事务已被数据库中止") : why;
        } else if (commit) {
            std::unique_lock<std::shared_mutex> g(gate);
            if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
                b->committed = true;
            } else {
                b->error = errorText(db);
                noteFailure(sqlite3_extended_errcode(db));
            }
        }
        if (!b->committed) {
            if (b->error.isEmpty()) b->error = why;
            // A writer left inside the transaction would refuse every later command of the database
            // ("cannot start a transaction within a transaction") and pin its write-ahead log.
            if (!settleConnection(db)) drop();
        }
        b->done = true;
        ended.notify_all();
    }

    // Remembers a write that failed read-only, so that the next command opens the connection again.
    void noteFailure(int code) {
        if ((code & 0xff) == SQLITE_READONLY) failedReadOnly = true;
    }
    void noteFailure(const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const DbError& error) {
            noteFailure(error.code());
        } catch (...) {
        }
    }
};

// The writer whose command runs on this thread.
thread_local Writer* running = nullptr;
// The writers held by this thread (WriteQueue::run's work, a write transaction of runInTransaction).
thread_local int writersHeld = 0;
struct HoldingWriter {
    HoldingWriter() { ++writersHeld; }
    ~HoldingWriter() { --writersHeld; }
    HoldingWriter(const HoldingWriter&) = delete;
    HoldingWriter& operator=(const HoldingWriter&) = delete;
};

// Kept statements of a writer beyond which they are all let go (the inserts of a delta differ by their
// table, columns and rows, so the kinds a long-running server meets are many).
constexpr qsizetype kKeptStatements = 64;

Writer& writerFor(const QString& path) {
    static std::mutex guard;
    static QHash<QString, std::shared_ptr<Writer>> writers;
    std::lock_guard<std::mutex> g(guard);
    auto& w = writers[path];
    if (!w) w = std::make_shared<Writer>();
    return *w;
}

}  // namespace

bool holdsWriter() { return writersHeld > 0; }

WriterHeld::WriterHeld(const char* what) : std::logic_error(what) {}

void refuseUnderWriter(const char* what) {
    if (holdsWriter()) throw WriterHeld(what);
}

namespace {
std::atomic<WriteQueue::BeforeBatch>& beforeBatch() {
    static std::atomic<WriteQueue::BeforeBatch> hook{nullptr};
    return hook;
}
}  // namespace

void WriteQueue::setBeforeBatch(BeforeBatch hook) { beforeBatch().store(hook); }

StmtCache* WriteQueue::statements(sqlite3* db) { return running && running->db == db ? running->statements.get() : nullptr; }

int WriteQueue::waiting(const Store& store, const QString& dbName) {
    const QString path = store.pathFor(dbName);
    return path.isEmpty() ? 0 : writerFor(path).queued.load();
}

std::shared_mutex& WriteQueue::commitGate(const Store& store, const QString& dbName) {
    const QString path = store.pathFor(dbName);
    if (path.isEmpty()) throw DbError(QStringLiteral("无效的数据库名"));
    return writerFor(path).gate;
}

namespace {

bool runOnWriter(const Store& store, const QString& dbName, const std::function<bool(sqlite3*)>& work, QString* error, bool alone) {
    const QString path = store.pathFor(dbName);
    if (path.isEmpty()) throw DbError(QStringLiteral("无效的数据库名"));
    Writer& w = writerFor(path);
    // Work of a command that runs on this writer already is part of its transaction.
    if (running == &w) return work(w.db);
    w.queued.fetch_add(1);
    std::unique_lock<std::mutex> lock(w.m);
    w.queued.fetch_sub(1);
    // The open batch's members wait for the next command to commit for them: this one does, before it
    // begins its own.
    if (alone && w.batch) w.end(true);

    sqlite3* db = nullptr;
    // The command that opens the transaction is alone in it until it ends: its failure rolls back the
    // whole transaction, so it needs no savepoint (whose journal of page images would double the cost
    // of a large write). The commands that join it each undo their own writes through a savepoint.
    const bool first = !w.batch;
    if (first) {
        bool opened = false;
        db = w.connection(store, dbName, &opened);
        if (const WriteQueue::BeforeBatch hook = beforeBatch().load(); hook) {
            try {
                hook(db, store, dbName, opened);
            } catch (...) {
                if (!sqlite3_get_autocommit(db) && !settleConnection(db)) w.drop();
                throw;
            }
        }
        try {
            exec(db, "BEGIN IMMEDIATE");
        } catch (const DbError& e) {
            w.noteFailure(e.code());
            throw;
        }
        w.batch = std::make_shared<Batch>();
    } else {
        db = w.db;
    }
    const std::shared_ptr<Batch> batch = w.batch;

    bool ok = false;
    bool undone = true;  // false: a joining command's writes could not be undone on their own
    std::exception_ptr thrown;
    try {
        if (!first) exec(db, "SAVEPOINT command");
        try {
            struct Running {
                explicit Running(Writer* w) { running = w; }
                ~Running() { running = nullptr; }
            } kept(&w);
            const HoldingWriter holding;
            ok = work(db);
        } catch (...) {
            thrown = std::current_exception();
        }
        if (w.statements && w.statements->size() > kKeptStatements) w.statements = std::make_unique<StmtCache>(db);
        if (!first && !sqlite3_get_autocommit(db)) {
            if (!ok || thrown) {
                undone = false;
                exec(db, "ROLLBACK TO command");
                undone = true;
            }
            exec(db, "RELEASE command");
        }
    } catch (...) {
        if (!thrown) thrown = std::current_exception();
    }
    if (thrown) w.noteFailure(thrown);
    ++batch->members;
    if (first && (!ok || thrown)) {
        // Nothing but this command's writes is in the transaction: all of them go.
        w.end(false);
    } else if (!undone) {
        // The failed command's writes are still in the transaction: it cannot be committed for the
        // others, and every command of the batch fails.
        w.end(false, QStringLiteral("事务已被数据库中止"));
    } else if (sqlite3_get_autocommit(db)) {
        // The engine ended the transaction on an error of its own (a full disk, an I/O error): every
        // command of the batch is gone.
        w.end(false);
    } else if (!alone && w.queued.load() > 0 && batch->members < WriteQueue::kMaxBatch) {
        // The next command continues the transaction; this one's answer waits for its commit.
        w.ended.wait(lock, [&] { return batch->done; });
    } else {
        w.end(true);
    }
    if (thrown) std::rethrow_exception(thrown);
    if (!batch->committed) {
        // A batch undone for this command's own failure has no text of its own: the command's reason
        // (often written to the same string) stands.
        if (error && !batch->error.isEmpty()) *error = batch->error;
        return false;
    }
    return ok;
}

}  // namespace

bool WriteQueue::run(const Store& store, const QString& dbName, const std::function<bool(sqlite3*)>& work, QString* error) {
    return runOnWriter(store, dbName, work, error, false);
}

bool WriteQueue::runAlone(const Store& store, const QString& dbName, const std::function<bool(sqlite3*)>& work, QString* error) {
    return runOnWriter(store, dbName, work, error, true);
}

void writeOnAccountSet(const Store& store, const QString& dbName, const std::function<void(sqlite3*)>& work) {
    QString error;
    const bool ok = WriteQueue::run(
        store, dbName,
        [&](sqlite3* db) {
            work(db);
            return true;
        },
        &error);
    if (!ok) throw DbError(error.isEmpty() ? QStringLiteral("事务已被数据库中止") : error);
}

namespace {

// One lock per database for the writers that do not go through a writer connection (the system database).
std::mutex& writerLock(const QString& database) {
    static std::mutex guard;
    static QHash<QString, std::shared_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> g(guard);
    auto& l = locks[database.toUpper()];
    if (!l) l = std::make_shared<std::mutex>();
    return *l;
}

}  // namespace

bool runInTransaction(DbPool& pool, TxOn on, bool write, const QString& database, const std::function<bool()>& work, QString* commitError) {
    if (on == TxOn::None) return work();
    if (on == TxOn::Account && write) {
        return WriteQueue::run(
            pool.store(), database,
            [&](sqlite3* writer) {
                const DbPool::Loan loan(pool, database, writer);
                return work();
            },
            commitError);
    }
    sqlite3* db = on == TxOn::System ? pool.system() : on == TxOn::Pending ? pool.getPending(database) : pool.get(database);
    // Writers of the system database queue here instead of sleeping in SQLite's busy handler.
    std::unique_lock<std::mutex> writer;
    if (write && on == TxOn::System) writer = std::unique_lock<std::mutex>(writerLock(QString()));
    std::optional<HoldingWriter> holding;
    if (write) holding.emplace();
    // After the transaction ended (declared before it): a handle that stayed inside it is closed.
    struct Settle {
        DbPool& pool;
        sqlite3* db;
        ~Settle() {
            if (!sqlite3_get_autocommit(db)) pool.settle(db);
        }
    } settle{pool, db};
    Transaction tx(db, write ? Transaction::Mode::Immediate : Transaction::Mode::Deferred);
    if (!work()) return false;
    try {
        tx.commit();
    } catch (const DbError& e) {
        if (commitError) *commitError = e.text();
        return false;
    }
    return true;
}

}  // namespace belq::server
