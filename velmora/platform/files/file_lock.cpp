/*
 * Takes an exclusive lock on a file through the operating system, with one implementation for
 * Windows and one for other platforms behind the same interface. The first try_lock opens or
 * creates the file and keeps the handle in the object. Later calls reuse that handle, so trying
 * again after HeldElsewhere repeats only the lock request. Nothing here unlocks explicitly: once
 * taken, the lock lasts until the destructor closes the handle.
 */
#include "velmora/platform/files/file_lock.h"

#include <QFile>

#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace velmora::platform {

FileLock::FileLock(QString path) : _path(std::move(path)) {}

#ifdef Q_OS_WIN

FileLock::~FileLock() {
    if (_handle) CloseHandle(static_cast<HANDLE>(_handle));  // closing releases the lock
}

FileLock::Result FileLock::try_lock(QString* error) {
    if (_held) return Result::Taken;
    if (!_handle) {
        // Sharing all access lets a second opener get its own handle, so a lock held elsewhere
        // shows up at LockFileEx as HeldElsewhere instead of as a failed open.
        HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(_path.utf16()), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (error) *error = QStringLiteral("error %1").arg(GetLastError());
            return Result::Failed;
        }
        _handle = h;
    }
    // Zeroed, so the locked range starts at offset 0; it is one byte long, and lockers collide
    // only on overlapping ranges.
    OVERLAPPED at{};
    if (LockFileEx(static_cast<HANDLE>(_handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        _held = true;
        return Result::Taken;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return Result::HeldElsewhere;
    if (error) *error = QStringLiteral("error %1").arg(code);
    return Result::Failed;
}

#else

FileLock::~FileLock() {
    if (_fd >= 0) ::close(_fd);  // closing releases the lock
}

FileLock::Result FileLock::try_lock(QString* error) {
    if (_held) return Result::Taken;
    if (_fd < 0) {
        // O_CLOEXEC matters for the lock too: a program started with an inherited descriptor would
        // keep it held after this object closed its own.
        _fd = ::open(QFile::encodeName(_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (_fd < 0) {
            if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
            return Result::Failed;
        }
    }
    // A lock of the open file description: another open of the same file, in this process or
    // another, is refused until this one is closed.
    if (::flock(_fd, LOCK_EX | LOCK_NB) == 0) {
        _held = true;
        return Result::Taken;
    }
    if (errno == EWOULDBLOCK) return Result::HeldElsewhere;
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    return Result::Failed;
}

#endif

}  // namespace velmora::platform
