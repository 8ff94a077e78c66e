#pragma once
// The memory SQLite may take in this server, by statement execution:
//
//   the server    every statement of every connection together holds at most kSqliteHeapBytes
//                 (2 GiB) of SQLite's memory (values, sorts, page caches; pages read through the file
//                 mapping are not counted). An allocation beyond fails and its statement ends with
//                 SQLITE_NOMEM, answered as "服务器内存不足…" (store/Store.h, errorText).
//   one call      while a SqliteCallLimit lives on a thread, what that thread's statements take beyond
//                 what they give back is bounded too: free SQL holds at most kFreeSqlHeapBytes (128 MB)
//                 of SQLite's memory per call (store/FreeSqlPolicy.h), besides its answer, which draws
//                 on the shared answer budget (store/Packet.h). When the call ends, memory it took
//                 beyond kTrimAfterBytes goes back to the system at once.
//   headroom      the calls under such a limit, all together, stop an eighth of the server's bound
//                 short of it: what runs without one (log-ins, the server's own commands, the rollback
//                 after a refused call) still finds memory while many limited calls take all they may.
//
// The check and the count cost one thread-local test and one atomic addition per allocation (and a
// plain read of the high-water mark, written only when it rises): SQLite's own memory statistics would
// take a lock that every connection's allocations share. The limit is kept to within what threads
// allocate at the same instant (each checks before it adds).

#include <QtGlobal>

namespace belq::server {

constexpr qint64 kSqliteHeapBytes = qint64(2) << 30;
constexpr qint64 kFreeSqlHeapBytes = qint64(128) << 20;
constexpr qint64 kTrimAfterBytes = qint64(64) << 20;

// Puts SQLite's allocations under the server-wide limit. Called once, before SQLite is initialised
// (the program's main); without it nothing is limited or counted (tests that open databases in-process).
// False when SQLite was initialised already (or a limit is in place).
bool installSqliteHeapLimit(qint64 bytes = kSqliteHeapBytes);
// SQLite's memory in use, all threads (0 when the limit was not installed).
qint64 sqliteHeapInUse();
// The most SQLite memory in use at once, all threads, since the last call (or since start), and starts
// the next high-water mark from what is in use now. The tests read it through the hook TestMemoryPeaks.
qint64 restartSqliteHeapPeak();

// Bounds what the statements of the current thread take while it lives. Not nested.
class SqliteCallLimit {
public:
    explicit SqliteCallLimit(qint64 bytes);
    ~SqliteCallLimit();
    SqliteCallLimit(const SqliteCallLimit&) = delete;
    SqliteCallLimit& operator=(const SqliteCallLimit&) = delete;
    // Whether an allocation was refused for the limit.
    bool exceeded() const;
};

}  // namespace belq::server
