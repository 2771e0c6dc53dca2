#pragma once
// An exclusive lock on a file that the operating system holds for this process: it ends when
// the lock is released or the process ends in any way (also killed), so a lock left behind by
// a program that died never blocks the next one. flock on Linux, LockFileEx on Windows; the
// handle is not passed on to child processes.

#include <QString>

namespace velmora::platform {

class FileLock {
public:
    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    enum class Result { Taken, HeldElsewhere, Failed };
    // Takes the lock without waiting, making the file when it is missing. HeldElsewhere when
    // another process (or another FileLock on the same file) holds it; Failed, with the
    // system's reason in `error`, when the file cannot be opened or locked at all.
    Result try_lock(QString* error = nullptr);
    bool held() const { return _held; }
    const QString& path() const { return _path; }

private:
    QString _path;
    bool _held = false;
#ifdef Q_OS_WIN
    void* _handle = nullptr;
#else
    int _fd = -1;
#endif
};

}  // namespace velmora::platform
