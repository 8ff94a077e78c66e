#pragma once
// Test support: SQLite's default file system with faults a test switches on and off (fault::install()
// registers it as the default, once per test program).
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

// The default file system of SQLite with two faults to switch on: every write fails as on a full
// disk (database files, and their rollback journals and write-ahead logs alike; a shared-memory file
// cannot grow either, which the engine reports as a disk I/O error, as it does on a full disk), and
// database files open read-only as files the user may not write would. A test may also have a
// function called on every write (on the writing thread), to act at a moment inside an operation.
// And a passing misread: the next `overstatedPageOnes` reads of a database's first page find it naming
// more pages than the file holds, as a read would that met the page while another process changed
// the file.
namespace fault {
inline std::atomic<bool> diskFull{false};
inline std::atomic<int> overstatedPageOnes{0};
inline std::atomic<bool> readOnly{false};
inline std::atomic<void (*)()> onWrite{nullptr};
inline sqlite3_vfs vfs;
inline sqlite3_vfs* base = nullptr;
// The file system gives database files and their journals methods of different kinds (with and
// without locks): each kind gets its copy with the faults, which knows its original.
inline constexpr int kKinds = 8;
inline const sqlite3_io_methods* original[kKinds] = {};
inline sqlite3_io_methods faulty[kKinds];
inline int kinds = 0;
inline std::mutex kindsMutex;

inline const sqlite3_io_methods* originalOf(sqlite3_file* f) { return original[f->pMethods - faulty]; }

inline int write(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
    if (void (*hook)() = onWrite.load()) hook();
    return diskFull ? SQLITE_FULL : originalOf(f)->xWrite(f, data, n, offset);
}

inline int read(sqlite3_file* f, void* data, int n, sqlite3_int64 offset) {
    const int rc = originalOf(f)->xRead(f, data, n, offset);
    auto* page = static_cast<unsigned char*>(data);
    if (rc != SQLITE_OK || offset != 0 || n < 512 || std::memcmp(page, "SQLite format 3", 16) != 0) return rc;
    for (int left = overstatedPageOnes.load(); left > 0; left = overstatedPageOnes.load())
        if (overstatedPageOnes.compare_exchange_weak(left, left - 1)) {
            // The page count in the header (bytes 28-31), valid while the change counter (24-27)
            // equals its copy at 92-95.
            page[28] = 0x00, page[29] = 0xff, page[30] = 0xff, page[31] = 0xff;
            std::memcpy(page + 92, page + 24, 4);
            break;
        }
    return rc;
}

// A region the shared-memory file has already is mapped; one it would have to grow for is refused.
inline int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    const sqlite3_io_methods* o = originalOf(f);
    if (!diskFull || !extend) return o->xShmMap(f, region, size, extend, out);
    const int rc = o->xShmMap(f, region, size, 0, out);
    return rc != SQLITE_OK || *out ? rc : SQLITE_IOERR_SHMSIZE;
}

inline int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    if (readOnly && (flags & SQLITE_OPEN_MAIN_DB)) flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    const int rc = base->xOpen(base, name, f, flags, out);
    if (rc != SQLITE_OK || !f->pMethods) return rc;
    const std::lock_guard<std::mutex> g(kindsMutex);
    int k = 0;
    while (k < kinds && original[k] != f->pMethods) ++k;
    if (k == kinds) {
        if (kinds == kKinds) return rc;  // more kinds than expected: this one without faults
        original[k] = f->pMethods;
        faulty[k] = *f->pMethods;
        faulty[k].xWrite = write;
        faulty[k].xRead = read;
        if (faulty[k].iVersion >= 2 && faulty[k].xShmMap) faulty[k].xShmMap = shmMap;
        ++kinds;
    }
    f->pMethods = &faulty[k];
    return rc;
}

inline void install() {
    base = sqlite3_vfs_find(nullptr);
    vfs = *base;
    vfs.zName = "fault";
    vfs.xOpen = open;
    sqlite3_vfs_register(&vfs, 1);
}
}  // namespace fault
