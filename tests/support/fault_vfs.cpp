/*
 * Wraps SQLite's default VFS: an opened file is a ShimFile followed in the same block by the
 * system's own file, and the shim functions forward to the latter. Two calls do more: a sync is
 * counted by thread, and a write to a write-ahead log may return a planted error. The plain C
 * callbacks find the live FaultVfs through g_current, so one instance at a time is the rule. It
 * has to exist before the connections it should see are opened, and outlive them.
 */
#include "tests/support/fault_vfs.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

namespace velmora::test {

namespace {

FaultVfs* g_current = nullptr;
std::mutex g_counts;  // guards the watched thread id against reset_counts()

struct ShimFile {
    // Must come first: SQLite's sqlite3_file pointer is cast to ShimFile.
    sqlite3_file base;
    sqlite3_file* real;
    bool log;  // a write-ahead log
};

// Rounds up to a multiple of 16 so that the system's file starts aligned: a 24-byte ShimFile gives
// (24 + 15) & ~15 = 32.
constexpr std::size_t REAL_OFFSET = (sizeof(ShimFile) + 15) & ~std::size_t(15);

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int shim_close(sqlite3_file* f) {
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
int shim_read(sqlite3_file* f, void* p, int n, sqlite3_int64 off) { return real(f)->pMethods->xRead(real(f), p, n, off); }
int shim_write(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
    // Log writes alone use up the planted error, once, and return before the system's write, so
    // the log keeps its old bytes.
    if (reinterpret_cast<ShimFile*>(f)->log && g_current)
        if (const int code = g_current->_take_failure()) return code;
    return real(f)->pMethods->xWrite(real(f), p, n, off);
}
int shim_truncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int shim_sync(sqlite3_file* f, int flags) {
    // Counted before the call, so a sync that fails counts too.
    if (g_current) g_current->_count_sync();
    return real(f)->pMethods->xSync(real(f), flags);
}
int shim_size(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int shim_lock(sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); }
int shim_unlock(sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); }
int shim_reserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int shim_control(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int shim_sector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int shim_device(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int shim_shm_map(sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), pg, sz, extend, p);
}
int shim_shm_lock(sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
void shim_shm_barrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int shim_shm_unmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int shim_fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** p) { return real(f)->pMethods->xFetch(real(f), off, n, p); }
int shim_unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return real(f)->pMethods->xUnfetch(real(f), off, p); }

// Version 3 tells SQLite that the shared-memory and xFetch entries are there; write-ahead logging
// relies on the former. The order is that of sqlite3_io_methods.
const sqlite3_io_methods SHIM_METHODS = {
    3,           shim_close,    shim_read,      shim_write,      shim_truncate,  shim_sync,
    shim_size,   shim_lock,     shim_unlock,    shim_reserved,   shim_control,   shim_sector,
    shim_device, shim_shm_map,  shim_shm_lock,  shim_shm_barrier, shim_shm_unmap, shim_fetch,
    shim_unfetch,
};

int shim_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* shim = reinterpret_cast<ShimFile*>(f);
    shim->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + REAL_OFFSET);
    // Null until the system's open sets it, so a failure can be told from a file that needs
    // closing.
    shim->real->pMethods = nullptr;
    shim->log = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = base->xOpen(base, name, shim->real, flags, out_flags);
    // SQLite calls xClose even after a failed open when pMethods is set, so the shim shows methods
    // exactly when the system's file has them.
    f->pMethods = shim->real->pMethods ? &SHIM_METHODS : nullptr;
    return rc;
}

}  // namespace

FaultVfs::FaultVfs() {
    _base = sqlite3_vfs_find(nullptr);
    // The copy keeps the system's version and path limit; the fields that differ are set below.
    _own = new sqlite3_vfs(*_base);
    _own->zName = "velmora-fault";
    // SQLite allocates this many bytes per file: room for the shim, padding and the system's file.
    _own->szOsFile = int(REAL_OFFSET) + _base->szOsFile;
    // The lambdas below capture nothing, as C function pointers require, and reach the system's
    // VFS through this.
    _own->pAppData = _base;
    _own->xOpen = shim_open;
    _own->pNext = nullptr;
    // The system's own functions take the system's VFS as their first argument.
    _own->xDelete = [](sqlite3_vfs* v, const char* n, int d) {
        auto* b = static_cast<sqlite3_vfs*>(v->pAppData);
        return b->xDelete(b, n, d);
    };
    _own->xAccess = [](sqlite3_vfs* v, const char* n, int f, int* out) {
        auto* b = static_cast<sqlite3_vfs*>(v->pAppData);
        return b->xAccess(b, n, f, out);
    };
    _own->xFullPathname = [](sqlite3_vfs* v, const char* n, int size, char* out) {
        auto* b = static_cast<sqlite3_vfs*>(v->pAppData);
        return b->xFullPathname(b, n, size, out);
    };
    _own->xDlOpen = [](sqlite3_vfs* v, const char* n) {
        auto* b = static_cast<sqlite3_vfs*>(v->pAppData);
        return b->xDlOpen(b, n);
    };
    _own->xDlError = [](sqlite3_vfs* v, int n, char* out) {
        auto* b = static_cast<sqlite3_vfs*>(v->pAppData);
        b->xDlError(b, n, out);
    };
    _own->xDlSym = [](sqlite3_vfs* v, void* h, const char* s) {
        auto* b = static_cast<sqlite3_vfs*>(v->pAppData);
        return b->xDlSym(b, h, s);
    };
    _own->xDlClose = [](sqlite3_vfs* v, void* h) {
        auto* b = static_cast<sqlite3_vfs*>(v->pAppData);
        b->xDlClose(b, h);
    };
    _own->xRandomness = [](sqlite3_vfs* v, int n, char* out) {
        auto* b = static_cast<sqlite3_vfs*>(v->pAppData);
        return b->xRandomness(b, n, out);
    };
    _own->xSleep = [](sqlite3_vfs* v, int us) {
        auto* b = static_cast<sqlite3_vfs*>(v->pAppData);
        return b->xSleep(b, us);
    };
    _own->xCurrentTime = [](sqlite3_vfs* v, double* out) {
        auto* b = static_cast<sqlite3_vfs*>(v->pAppData);
        return b->xCurrentTime(b, out);
    };
    _own->xGetLastError = [](sqlite3_vfs* v, int n, char* out) {
        auto* b = static_cast<sqlite3_vfs*>(v->pAppData);
        return b->xGetLastError(b, n, out);
    };
    _own->xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* out) {
        auto* b = static_cast<sqlite3_vfs*>(v->pAppData);
        return b->xCurrentTimeInt64(b, out);
    };
    // Left as copied, these would be called with this VFS instead of the system's.
    _own->xSetSystemCall = nullptr;
    _own->xGetSystemCall = nullptr;
    _own->xNextSystemCall = nullptr;
    // Set up before registration, so the first file opened is already counted.
    g_current = this;
    reset_counts();
    sqlite3_vfs_register(_own, 1);
}

FaultVfs::~FaultVfs() {
    // SQLite keeps the pointer while the VFS is registered, so the delete comes last.
    sqlite3_vfs_unregister(_own);
    sqlite3_vfs_register(_base, 1);
    g_current = nullptr;
    delete _own;
}

FaultVfs* FaultVfs::current() { return g_current; }

void FaultVfs::reset_counts() {
    // The watched thread and both counts change under one lock, so a sync on another thread is
    // counted wholly before or wholly after the reset.
    std::lock_guard lock(g_counts);
    _watched = std::this_thread::get_id();
    _syncs_watched = 0;
    _syncs_other = 0;
}

void FaultVfs::_count_sync() {
    std::lock_guard lock(g_counts);
    if (std::this_thread::get_id() == _watched)
        ++_syncs_watched;
    else
        ++_syncs_other;
}

}  // namespace velmora::test
