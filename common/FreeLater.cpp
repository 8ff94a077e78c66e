#include "FreeLater.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace belq::freelater {

namespace {

// Everything a packet holds may be freed on any thread: its fields and texts are QStrings, its bytes
// QByteArrays (both with atomic counts), the received bytes its text cells point into are its own
// `storage`, and its rows hold no nested packets or lists.
class Freer {
public:
    static Freer& instance() {
        // Never destroyed: packets released by other static objects' destructors, after the exit
        // handler stopped the thread, still find it (and are freed in place).
        static Freer* const freer = [] {
            auto* f = new Freer;
            std::atexit([] { instance().stop(); });
            return f;
        }();
        return *freer;
    }

    void release(const DataPacket* p) {
        {
            std::unique_lock lock(mutex_);
            if (!stopped_ && startLocked()) {
                queue_.push_back(p);
                ++pending_;
                lock.unlock();
                wake_.notify_one();
                return;
            }
        }
        delete p;
    }

    void drain() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return pending_ == 0; });
    }

private:
    // Starts the thread on first use; false when it cannot be started.
    bool startLocked() {
        if (thread_.joinable()) return true;
        if (failed_) return false;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (...) {
            failed_ = true;
            return false;
        }
        return true;
    }

    void run() {
        std::vector<const DataPacket*> batch;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing left
            batch.swap(queue_);
            lock.unlock();
            for (const DataPacket* p : batch) delete p;
            const size_t freed = batch.size();
            batch.clear();
            lock.lock();
            pending_ -= freed;
            if (pending_ == 0) done_.notify_all();
        }
    }

    // At exit: what is queued is freed, then the thread ends.
    void stop() {
        std::thread t;
        {
            std::lock_guard lock(mutex_);
            stopped_ = stopping_ = true;
            t = std::move(thread_);
        }
        wake_.notify_one();
        if (t.joinable()) t.join();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<const DataPacket*> queue_;
    size_t pending_ = 0;  // queued or being freed
    std::thread thread_;
    bool stopping_ = false;
    bool stopped_ = false;
    bool failed_ = false;
};

struct Release {
    void operator()(const DataPacket* p) const { Freer::instance().release(p); }
};

}  // namespace

std::shared_ptr<const DataPacket> share(DataPacket&& packet) {
    Freer::instance();  // the exit handler is in place before the packet can be released
    return std::shared_ptr<const DataPacket>(new DataPacket(std::move(packet)), Release{});
}

bool freedInBackground(const std::shared_ptr<const DataPacket>& packet) { return std::get_deleter<Release>(packet) != nullptr; }

void drain() { Freer::instance().drain(); }

}  // namespace belq::freelater
