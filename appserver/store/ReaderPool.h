#pragma once
// A few threads that read an account set on connections of their own, for a command that splits one
// long read over cores. Each thread keeps its connections per database from one command to the next,
// as a worker's DbPool does (opening a connection and reading its schema per command would cost more
// than the split saves); the connections only read (query_only).
//
// A command takes a crew of idle readers, runs its steps on all of them at once (each step on every
// reader, until all have ended), and gives them back; a reader given back ends any read transaction
// its step left open before it takes other work. When fewer than two readers are idle (other commands
// hold them), the command gets no crew and reads the way it reads without one.
#include <QString>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <vector>

namespace belq::server {

class Store;

class ReaderPool {
public:
    static constexpr int kMaxReaders = 4;
    // The cores the process may run on (its CPU affinity, which a container or `taskset` narrows), not
    // the machine's: readers beyond them only take turns on the same cores.
    static int cores();

    // The readers of the process (threads start when first needed).
    static ReaderPool& instance();

    class Reader;

    // Readers taken for one command.
    class Crew {
    public:
        Crew() = default;
        Crew(Crew&&) = default;
        Crew& operator=(Crew&&) = delete;
        ~Crew();
        int size() const { return int(readers_.size()); }
        // Runs step(k, db) on every reader k of the crew at once, db being the reader's connection to
        // the crew's database; returns when every step has ended. The first exception of a step is
        // rethrown after all have ended. A reader that cannot open its connection runs its step with db
        // nullptr (so that steps waiting for one another still end), and its error is rethrown.
        void run(const std::function<void(int k, sqlite3* db)>& step) {
            run(step, [] {});
        }
        // The same, with `meanwhile` run on the calling thread while the steps run (it must not wait for
        // anything that needs the calling thread).
        void run(const std::function<void(int k, sqlite3* db)>& step, const std::function<void()>& meanwhile);

    private:
        friend class ReaderPool;
        ReaderPool* pool_ = nullptr;
        const Store* store_ = nullptr;
        QString dbName_;
        std::vector<Reader*> readers_;
    };

    // Takes up to `wanted` idle readers (at most kMaxReaders) for the database; an empty crew when fewer
    // than two are idle (a reader whose thread cannot be started now is not made).
    Crew take(int wanted, const Store& store, const QString& dbName);

    ~ReaderPool();

private:
    ReaderPool();
    void giveBack(std::vector<Reader*>& readers);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace belq::server
