#pragma once
// Test support: SQLite's default file system with faults a test switches on and off (fault::install()
// registers it as the default, once per test program).
#include <sqlite3.h>

#include <atomic>

// The default file system of SQLite with two faults to switch on: every write fails as on a full
// disk, and database files open read-only as files the user may not write would. A test may also have
// a function called on every write (on the writing thread), to act at a moment inside an operation.
namespace fault {
inline std::atomic<bool> diskFull{false};
inline std::atomic<bool> readOnly{false};
inline std::atomic<void (*)()> onWrite{nullptr};
inline sqlite3_vfs vfs;
inline sqlite3_vfs* base = nullptr;
inline const sqlite3_io_methods* baseIo = nullptr;
inline sqlite3_io_methods io;

inline int write(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
    if (void (*hook)() = onWrite.load()) hook();
    return diskFull ? SQLITE_FULL : baseIo->xWrite(f, data, n, offset);
}

inline int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    if (readOnly && (flags & SQLITE_OPEN_MAIN_DB)) flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    const int rc = base->xOpen(base, name, f, flags, out);
    if (rc == SQLITE_OK && f->pMethods) {
        if (!baseIo) {
            baseIo = f->pMethods;
            io = *baseIo;
            io.xWrite = write;
        }
        if (f->pMethods == baseIo) f->pMethods = &io;
    }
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
