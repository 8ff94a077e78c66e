#pragma once
// One read of a database split over a crew of readers (ReaderPool::Crew), all reading one state of it.
//
// A round goes like this. Every reader begins its read transaction (BEGIN and a first read) while the
// caller holds the database's commit gate, so that no commit falls between them; the gate goes once all
// have begun. Then the first `planners` readers each run their part of the plan (what the pieces need:
// where they are cut, data they share), and once every part has ended all readers take the pieces in
// turn, each piece on the reader that took it. A planner may go on with a further step of its own
// (`then`) that the pieces do not wait for. The calling thread meanwhile runs `early` while the readers
// begin, then `meanwhile`, which may wait for the plan and for the pieces in order. Any of them may stop
// the round: no piece is taken after that (pieces being read are read to their end).
//
// However a step ends (an error, a reader without a connection), nobody waits for it forever; the first
// error of a step is rethrown once every reader has ended.
#include "ReaderPool.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <latch>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace belq::server {

struct CrewPlan {
    int planners = 0;   // readers 0 .. planners - 1 plan (at most the crew's size)
    int maxPieces = 0;  // the most pieces the plan can cut
    // Reader k's part of the plan (k < planners), run in its read transaction.
    std::function<void(int k, sqlite3* db)> plan;
    // Reader k's further step after its part (k < planners; may be empty), which the pieces do not wait
    // for; false stops the round.
    std::function<bool(int k, sqlite3* db)> then;
    // The number of pieces (at most maxPieces), asked once every part of the plan has ended.
    std::function<int()> pieces;
    // Reads piece j on a reader's connection; false stops the round.
    std::function<bool(int j, sqlite3* db)> piece;
};

class CrewRound {
public:
    // The gate: the commit gate of the crew's database (WriteQueue::commitGate), taken shared here and
    // held until every reader has begun. The crew must have at least `plan.planners` readers.
    CrewRound(ReaderPool::Crew& crew, std::shared_mutex& gate, CrewPlan plan);
    CrewRound(const CrewRound&) = delete;
    CrewRound& operator=(const CrewRound&) = delete;

    // Runs the round (see above); returns when every reader has ended. `early` returning false stops the
    // round (the gate still goes once every reader has begun, and meanwhile runs).
    void run(const std::function<bool()>& early, const std::function<void()>& meanwhile);

    // No piece is taken after this.
    void stop() { next_ = kStopped; }
    // In meanwhile: waits until every part of the plan and every planner's further step have ended.
    void waitPlanned();
    // In meanwhile: waits until piece j is read; false when it never will be (the readers have ended).
    bool waitPiece(int j);

private:
    static constexpr int kStopped = 1 << 30;
    void readerStep(int k, sqlite3* db);

    ReaderPool::Crew& crew_;
    const CrewPlan plan_;
    std::shared_lock<std::shared_mutex> gate_;
    std::latch begun_, planned_, thenDone_;
    std::atomic<int> next_{0};
    std::mutex m_;
    std::condition_variable changed_;
    std::vector<char> done_;  // by piece, under m_
    int reading_ = 0;         // readers still running, under m_
};

}  // namespace belq::server
