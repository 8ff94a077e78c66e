/*
 * Runs one CrewRound over a reader crew. Each reader's step begins its read transaction and counts
 * down latches as it passes each stage. Readers then claim pieces from one atomic counter.
 * Meanwhile the calling thread runs early, waits for every reader to begin, drops the commit gate
 * and runs meanwhile. done_ and reading_, guarded by m_ and signalled on changed_, let waitPiece
 * end either when its piece is read or when no reader is left.
 */
#include "ReaderCrew.h"

#include "Store.h"

#include <algorithm>
#include <exception>

namespace belq::server {

namespace {

// A latch counted down once, at the latest when the step holding it ends: however a step ends (an
// error, no connection), nobody waits for it forever.
struct Arrival {
    // Null once counted down, or for a latch the step does not hold.
    std::latch* l;
    void now() {
        if (l) l->count_down();
        l = nullptr;
    }
    ~Arrival() { now(); }
};

}  // namespace

// gate_ locks the gate shared as it is built, so the gate is held from construction until run
// releases it. reading_ starts at the crew's size.
CrewRound::CrewRound(ReaderPool::Crew& crew, std::shared_mutex& gate, CrewPlan plan)
    : crew_(crew),
      plan_(std::move(plan)),
      gate_(gate),
      begun_(crew.size()),
      planned_(plan_.planners),
      thenDone_(plan_.planners),
      done_(size_t(std::max(0, plan_.maxPieces)), 0),
      reading_(crew.size()) {}

void CrewRound::readerStep(int k, sqlite3* db) {
    // The reader has ended, whatever happened: a wait for its pieces ends too.
    struct Ended {
        CrewRound& r;
        ~Ended() {
            std::lock_guard<std::mutex> g(r.m_);
            --r.reading_;
            r.changed_.notify_all();
        }
    } ended{*this};
    const bool planner = k < plan_.planners;
    Arrival began{&begun_}, planned{planner ? &planned_ : nullptr}, further{planner ? &thenDone_ : nullptr};
    // With no connection the step still ends through its destructors, which count down every latch
    // and reading_, so no wait hangs.
    if (!db) return;
    exec(db, "BEGIN");
    {
        // SQLite's BEGIN is deferred: the snapshot starts only at the first read, which must
        // happen while the gate is still held.
        Stmt first(db, QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
        first.step();
    }
    began.now();
    if (planner) {
        plan_.plan(k, db);
        // planned_ is counted before `then` runs, so the pieces start without waiting for it; only
        // waitPlanned also waits on thenDone_.
        planned.now();
        if (plan_.then && !plan_.then(k, db)) stop();
        further.now();
    }
    planned_.wait();
    const int count = std::min(plan_.pieces(), int(done_.size()));
    // The atomic next_++ gives each piece to exactly one reader; stop sets next_ to kStopped,
    // which ends every loop at its next claim.
    for (int j = next_++; j < count; j = next_++) {
        const bool goOn = plan_.piece(j, db);
        if (!goOn) stop();
        std::lock_guard<std::mutex> g(m_);
        done_[size_t(j)] = 1;
        changed_.notify_all();
    }
}

void CrewRound::run(const std::function<bool()>& early, const std::function<void()>& meanwhile) {
    crew_.run([this](int k, sqlite3* db) { readerStep(k, db); },
              [&] {
                  try {
                      if (!early()) stop();
                  } catch (...) {
                      stop();
                      throw;
                  }
                  // The gate is unlocked only once all readers have begun, even when early failed.
                  begun_.wait();
                  gate_.unlock();
                  meanwhile();
              });
}

void CrewRound::waitPlanned() {
    planned_.wait();
    thenDone_.wait();
}

bool CrewRound::waitPiece(int j) {
    std::unique_lock<std::mutex> l(m_);
    // When reading_ is 0, no reader is left to read piece j.
    changed_.wait(l, [&] { return done_[size_t(j)] || reading_ == 0; });
    return done_[size_t(j)] != 0;
}

}  // namespace belq::server
