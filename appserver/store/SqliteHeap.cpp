#include "SqliteHeap.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace belq::server {

namespace {

sqlite3_mem_methods base{};  // SQLite's own allocator, which does the work
qint64 serverLimit = 0;
std::atomic<qint64> inUse{0};
std::atomic<qint64> peak{0};  // the most in use at once since the last restartSqliteHeapPeak

// The current call on this thread: what it took net, its peak, its limit (0: none).
thread_local qint64 callTaken = 0;
thread_local qint64 callPeak = 0;
thread_local qint64 callLimit = 0;
thread_local bool callRefused = false;

// Whether `bytes` more may be taken now.
bool mayTake(qint64 bytes) {
    if (callLimit <= 0) return inUse.load(std::memory_order_relaxed) + bytes <= serverLimit;
    if (callTaken + bytes > callLimit || inUse.load(std::memory_order_relaxed) + bytes > serverLimit - serverLimit / 8) {
        callRefused = true;
        return false;
    }
    return true;
}

void took(qint64 bytes) {
    const qint64 now = inUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    // A new high only when it is one: a plain read for every other allocation.
    for (qint64 high = peak.load(std::memory_order_relaxed); now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed);) {
    }
    callTaken += bytes;
    callPeak = std::max(callPeak, callTaken);
}

void* limitedMalloc(int n) {
    if (!mayTake(base.xRoundup(n))) return nullptr;
    void* p = base.xMalloc(n);
    if (p) took(base.xSize(p));
    return p;
}

void limitedFree(void* p) {
    if (!p) return;
    took(-qint64(base.xSize(p)));
    base.xFree(p);
}

void* limitedRealloc(void* p, int n) {
    const qint64 before = base.xSize(p);
    const qint64 after = base.xRoundup(n);
    if (after > before && !mayTake(after - before)) return nullptr;
    void* q = base.xRealloc(p, n);
    if (q) took(qint64(base.xSize(q)) - before);
    return q;
}

int limitedSize(void* p) { return base.xSize(p); }
int limitedRoundup(int n) { return base.xRoundup(n); }
int limitedInit(void* app) { return base.xInit(app); }
void limitedShutdown(void* app) { base.xShutdown(app); }

}  // namespace

bool installSqliteHeapLimit(qint64 bytes) {
    if (serverLimit > 0 || bytes <= 0) return false;
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &base) != SQLITE_OK) return false;
    sqlite3_mem_methods limited = base;
    limited.xMalloc = limitedMalloc;
    limited.xFree = limitedFree;
    limited.xRealloc = limitedRealloc;
    limited.xSize = limitedSize;
    limited.xRoundup = limitedRoundup;
    limited.xInit = limitedInit;
    limited.xShutdown = limitedShutdown;
    limited.pAppData = base.pAppData;
    serverLimit = bytes;
    if (sqlite3_config(SQLITE_CONFIG_MALLOC, &limited) != SQLITE_OK) serverLimit = 0;
    return serverLimit > 0;
}

qint64 sqliteHeapInUse() { return inUse.load(std::memory_order_relaxed); }

qint64 restartSqliteHeapPeak() {
    const qint64 high = peak.exchange(inUse.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return high;
}

SqliteCallLimit::SqliteCallLimit(qint64 bytes) {
    callTaken = 0;
    callPeak = 0;
    callRefused = false;
    callLimit = bytes;
}

SqliteCallLimit::~SqliteCallLimit() {
    callLimit = 0;
#if defined(__GLIBC__)
    // The allocator keeps freed memory for later (up to a high threshold, for large messages): what a
    // large call took goes back at once.
    if (callPeak > kTrimAfterBytes) malloc_trim(0);
#endif
    callTaken = callPeak = 0;
}

bool SqliteCallLimit::exceeded() const { return callRefused; }

}  // namespace belq::server
