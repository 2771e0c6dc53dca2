#pragma once
// A SQLite VFS in front of the system's own, made SQLite's default while it lives: it counts
// the syncs of every file by the thread that asked for them, and fails the next write of a
// write-ahead log with a chosen error when asked, as a full disk or a failing one would.
// Every connection opened meanwhile (SQLite opens all files) goes through it; nothing else
// opens the database's files.

#include <atomic>
#include <thread>

struct sqlite3_vfs;

namespace velmora::test {

class FaultVfs {
public:
    FaultVfs();   // registers itself as SQLite's default
    ~FaultVfs();  // puts the system's VFS back; every connection opened through it must be closed
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // Starts counting again, with the calling thread as the one watched.
    void reset_counts();
    // Syncs asked for on the watched thread, and on every other thread, since the last reset.
    int syncs_here() const { return _syncs_watched.load(); }
    int syncs_elsewhere() const { return _syncs_other.load(); }
    // The next write of any write-ahead log fails with `code` (e.g. SQLITE_IOERR_WRITE).
    void fail_next_log_write(int code) { _fail_code.store(code); }

    // For the VFS's own functions.
    static FaultVfs* current();
    void _count_sync();
    int _take_failure() { return _fail_code.exchange(0); }

private:
    sqlite3_vfs* _base = nullptr;
    sqlite3_vfs* _own = nullptr;
    std::thread::id _watched;
    std::atomic<int> _fail_code{0};
    std::atomic<int> _syncs_watched{0};
    std::atomic<int> _syncs_other{0};
};

}  // namespace velmora::test
