#include "ReaderPool.h"

#include "Store.h"

#include <QHash>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace belq::server {

// One reader thread: runs one step at a time, on connections it keeps per database file.
class ReaderPool::Reader {
public:
    Reader() : thread_([this] { loop(); }) {}
    ~Reader() {
        {
            std::lock_guard<std::mutex> g(m_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
        for (const Conn& c : std::as_const(conns_)) sqlite3_close(c.db);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Hands the thread its next step (it has none while a crew or the pool hands it one).
    void post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> g(m_);
            job_ = std::move(job);
        }
        wake_.notify_one();
    }

    // On the reader's thread: its connection to the database, opened again after a database of the
    // store was removed (the name may now stand for another file).
    sqlite3* connection(const Store& store, const QString& dbName) {
        const QString path = store.pathFor(dbName);
        if (path.isEmpty()) throw DbError(QStringLiteral("无效的数据库名"));
        const int removals = store.removals();
        auto it = conns_.find(path);
        if (it != conns_.end() && it->removals != removals) {
            sqlite3_close(it->db);
            conns_.erase(it);
            it = conns_.end();
        }
        if (it == conns_.end()) {
            sqlite3* db = store.open(dbName);
            try {
                exec(db, "PRAGMA query_only=ON");
            } catch (...) {
                sqlite3_close(db);
                throw;
            }
            it = conns_.insert(path, Conn{db, removals});
        }
        return it->db;
    }

    // On the reader's thread: ends the read transactions its steps left open.
    void endTransactions() {
        for (auto it = conns_.begin(); it != conns_.end();) {
            if (settleConnection(it->db)) {
                ++it;
                continue;
            }
            // Still inside its read (the rollback was refused): closed, so that it holds nothing.
            sqlite3_close_v2(it->db);
            it = conns_.erase(it);
        }
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> l(m_);
                wake_.wait(l, [&] { return stop_ || job_; });
                if (!job_) return;
                job = std::move(job_);
                job_ = nullptr;
            }
            job();
        }
    }

    struct Conn {
        sqlite3* db;
        int removals;
    };
    QHash<QString, Conn> conns_;  // by file path; touched only on the reader's thread

    std::mutex m_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the members above exist
};

struct ReaderPool::State {
    std::mutex m;
    std::condition_variable back;  // a reader given back is idle again
    int returning = 0;             // readers given back that are still ending their transactions
    std::vector<Reader*> idle;
    std::vector<std::unique_ptr<Reader>> all;  // last: its readers end (and may still give themselves back) first
};

int ReaderPool::cores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    return std::max(1, int(std::thread::hardware_concurrency()));
}

ReaderPool& ReaderPool::instance() {
    static ReaderPool pool;
    return pool;
}

ReaderPool::ReaderPool() : state_(std::make_unique<State>()) {}

ReaderPool::~ReaderPool() = default;

ReaderPool::Crew ReaderPool::take(int wanted, const Store& store, const QString& dbName) {
    Crew crew;
    wanted = std::min(wanted, kMaxReaders);
    if (wanted < 2) return crew;
    std::unique_lock<std::mutex> l(state_->m);
    // Readers the last crew gave back are only ending their read transactions: wait for them rather
    // than read in one pass because of our own call a moment ago.
    state_->back.wait(l, [&] { return int(state_->idle.size()) >= wanted || state_->returning == 0; });
    while (int(state_->idle.size()) < wanted && int(state_->all.size()) < kMaxReaders) {
        std::unique_ptr<Reader> reader;
        try {
            reader = std::make_unique<Reader>();
        } catch (const std::exception&) {
            break;  // no thread (or no memory for a reader) can be had now: the crew is smaller, or the call reads in one pass
        }
        state_->all.push_back(std::move(reader));
        state_->idle.push_back(state_->all.back().get());
    }
    if (state_->idle.size() < 2) return crew;
    const int n = std::min(wanted, int(state_->idle.size()));
    crew.readers_.assign(state_->idle.end() - n, state_->idle.end());
    state_->idle.resize(state_->idle.size() - size_t(n));
    crew.pool_ = this;
    crew.store_ = &store;
    crew.dbName_ = dbName;
    return crew;
}

void ReaderPool::giveBack(std::vector<Reader*>& readers) {
    {
        std::lock_guard<std::mutex> g(state_->m);
        state_->returning += int(readers.size());
    }
    for (Reader* r : readers) {
        r->post([this, r] {
            r->endTransactions();
            std::lock_guard<std::mutex> g(state_->m);
            state_->idle.push_back(r);
            --state_->returning;
            state_->back.notify_all();
        });
    }
    readers.clear();
}

ReaderPool::Crew::~Crew() {
    if (pool_) pool_->giveBack(readers_);
}

void ReaderPool::Crew::run(const std::function<void(int, sqlite3*)>& step, const std::function<void()>& meanwhile) {
    struct Done {
        std::mutex m;
        std::condition_variable all;
        int left = 0;
        std::exception_ptr error;
    };
    const auto done = std::make_shared<Done>();
    done->left = size();
    for (int k = 0; k < size(); ++k) {
        Reader* r = readers_[size_t(k)];
        r->post([done, r, k, &step, store = store_, dbName = dbName_] {
            std::exception_ptr error;
            sqlite3* db = nullptr;
            try {
                db = r->connection(*store, dbName);
            } catch (...) {
                error = std::current_exception();
            }
            try {
                step(k, db);
            } catch (...) {
                if (!error) error = std::current_exception();
            }
            std::lock_guard<std::mutex> g(done->m);
            if (error && !done->error) done->error = error;
            if (--done->left == 0) done->all.notify_all();
        });
    }
    std::exception_ptr own;
    try {
        meanwhile();
    } catch (...) {
        own = std::current_exception();
    }
    std::unique_lock<std::mutex> l(done->m);
    done->all.wait(l, [&] { return done->left == 0; });
    if (done->error) std::rethrow_exception(done->error);
    if (own) std::rethrow_exception(own);
}

}  // namespace belq::server
