#pragma once
// A slow disk under a folder, for tests: the slow-disk file system (tests/support/slow_fs)
// mounted on the folder over a backing folder beside it ("<folder>.disk"), every sync on it
// waiting `sync_delay_ms` (15 is a laptop's hard disk, 100 an SD card), every other call as quick
// as the disk under it; unmounted when the object goes. Each sync made on it is read back with
// the process and thread that made it. ok() is false (and why() says why: no FUSE here, no
// /dev/fuse, not allowed to mount) when it could not be mounted; the test then skips. A write to a
// file waits for a sync of the same file under way (slow_fs/main.cpp says why).

#include <QList>
#include <QProcess>
#include <QString>

namespace velmora::test {

struct SyncCall {
    QString kind;  // "fsync", "fdatasync" or "fsyncdir"
    qint64 process = -1;
    qint64 thread = -1;  // the main thread's id is its process's id
    double began_s = 0;  // when it came, in seconds of the monotonic clock (std::chrono::steady_clock)
    double ms = 0;       // how long the call took, the delay included
    QString path;        // in the mounted folder, from its root ("/velmorahost.db-wal")
};

class SlowDisk {
public:
    SlowDisk(const QString& folder, int sync_delay_ms);
    ~SlowDisk();
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

    bool ok() const { return _why.isEmpty(); }
    const QString& why() const { return _why; }
    // Every sync finished so far, in order.
    QList<SyncCall> syncs() const;

private:
    QString _folder;
    QString _log;
    QProcess _fs;
    QString _why;
    bool _started = false;
};

}  // namespace velmora::test
