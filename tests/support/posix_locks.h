#pragma once
// The POSIX locks a process holds on a file, as the kernel lists them in /proc/locks (matched by
// the file's inode and device, so a file deleted and made again under the same name is another).

#include <QString>

namespace velmora::test {

// How many POSIX locks process `pid` holds on the file at `path` now; 0 when the file is gone.
int posix_locks(qint64 pid, const QString& path);

}  // namespace velmora::test
