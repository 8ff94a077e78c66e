#pragma once
// Memory that ended connections' threads left free within the allocator's arenas goes back to the system
// (glibc's malloc_trim; nothing elsewhere) on a thread of its own: woken when connections end, once for all
// that ended meanwhile and at most once a second. A trim may take long on a large heap; nothing waits
// for it, neither the accepting of connections nor any call.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace belq::server {

class MemoryTrimmer {
public:
    MemoryTrimmer() = default;
    ~MemoryTrimmer();  // stops the thread (a trim under way ends first)
    MemoryTrimmer(const MemoryTrimmer&) = delete;
    MemoryTrimmer& operator=(const MemoryTrimmer&) = delete;

    // Starts the thread (once; without it nothing is trimmed).
    void start();
    void connectionEnded();
    // A connection was accepted (the hold below ends).
    void connectionAccepted();

    // Test hook (--test-hooks): the next trim, once done, holds its thread until a connection is accepted
    // or ten seconds have passed, as a trim of a large heap would. What the trims did: those begun,
    // whether one holds now, and whether the last hold ended at its ten seconds (no connection accepted).
    void holdNextTrim();
    struct Count {
        int64_t begun = 0;
        bool holding = false;
        bool heldInVain = false;
    };
    Count count() const;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    int ended_ = 0;
    bool stopping_ = false;
    bool holdNext_ = false;
    bool holding_ = false;
    bool heldInVain_ = false;
    int64_t begun_ = 0;
    int64_t accepted_ = 0;
    std::thread thread_;
};

}  // namespace belq::server
