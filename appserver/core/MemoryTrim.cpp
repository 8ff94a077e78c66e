/*
 * Runs malloc_trim on a background thread. connectionEnded raises a counter and wakes the thread;
 * run() clears the counter, trims without holding the mutex, then sleeps until one second after
 * the trim began. The mutex guards all the counters and flags shared with the callers. The
 * destructor sets stopping_, wakes the thread and joins it.
 */
#include "MemoryTrim.h"

#include <chrono>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace belq::server {

MemoryTrimmer::~MemoryTrimmer() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        // stopping_ is set under the lock so that no wait's predicate can miss it.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void MemoryTrimmer::start() {
    std::lock_guard<std::mutex> g(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void MemoryTrimmer::connectionEnded() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        ++ended_;
    }
    wake_.notify_all();
}

void MemoryTrimmer::connectionAccepted() {
    bool wake = false;
    {
        std::lock_guard<std::mutex> g(mutex_);
        ++accepted_;
        wake = holding_;
    }
    // Only a hold's wait looks at accepted_, so the thread is woken only while it holds.
    if (wake) wake_.notify_all();
}

void MemoryTrimmer::holdNextTrim() {
    std::lock_guard<std::mutex> g(mutex_);
    holdNext_ = true;
}

MemoryTrimmer::Count MemoryTrimmer::count() const {
    std::lock_guard<std::mutex> g(mutex_);
    return {begun_, holding_, heldInVain_};
}

void MemoryTrimmer::run() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> g(mutex_);
    for (;;) {
        wake_.wait(g, [this] { return stopping_ || ended_ > 0; });
        if (stopping_) return;
        const Clock::time_point began = Clock::now();
        // ended_ is cleared before the trim, so connections that end during it start the next
        // round.
        ended_ = 0;
        ++begun_;
        const bool hold = std::exchange(holdNext_, false);
        // The mutex is released during the trim so that connectionEnded, connectionAccepted and
        // count() never wait on it.
        g.unlock();
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        g.lock();
        if (hold) {
            const int64_t accepted = accepted_;
            holding_ = true;
            // wait_until returns the predicate's value. heldInVain_ is therefore true only when
            // ten seconds pass with no stop and no accept since the snapshot.
            heldInVain_ = !wake_.wait_until(g, Clock::now() + std::chrono::seconds(10), [&] { return stopping_ || accepted_ != accepted; });
            holding_ = false;
        }
        // At most once a second: what ends meanwhile waits for the next.
        wake_.wait_until(g, began + std::chrono::seconds(1), [this] { return stopping_; });
    }
}

}  // namespace belq::server
