/*
 * Puts files and folders in place so that their data reaches the disk before the new name does,
 * and also handles file times, path case and the thread id, with one body for Windows and one for
 * other systems. The renames share an order: flush what is moved, rename, then make the rename
 * itself last, through a write-through flag on Windows and a flush of the parent folder elsewhere.
 * write_and_replace is common to both and builds on replace_file.
 */
#include "velmora/platform/files/cache_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace velmora::platform {

#ifdef Q_OS_WIN

namespace {
// Describes the calling thread's last error, so it has to run before another system call replaces
// that code. The system allocates the buffer, hence LocalFree.
QString last_error() {
    wchar_t* buf = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
    QString s = buf ? QString::fromWCharArray(buf).trimmed() : QStringLiteral("unknown error");
    LocalFree(buf);
    return s;
}
const wchar_t* wide(const QString& s) { return reinterpret_cast<const wchar_t*>(s.utf16()); }
}  // namespace

namespace {
// Writes a file's data through to the disk.
bool flush_file(const QString& path) {
    // FlushFileBuffers needs a handle with write access. The sharing flags let the open succeed
    // beside other programs that have the file open and share it.
    HANDLE h = CreateFileW(wide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = FlushFileBuffers(h);
    CloseHandle(h);
    return ok;
}

// A file, or every file directly inside a folder.
bool flush_moved(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return flush_file(path);
    // Hidden and system files are named because QDir leaves them out by default. Subfolders are
    // not entered, and an empty folder counts as flushed.
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& f : files)
        if (!flush_file(f.filePath())) return false;
    return true;
}
}  // namespace

bool rename_noreplace(const QString& from, const QString& to, QString* error) {
    // Without the replace flag the move fails when the target exists. Without a copy flag it also
    // fails across volumes, so it never turns into a slow copy that could stop halfway.
    if (flush_moved(from) && MoveFileExW(wide(from), wide(to), MOVEFILE_WRITE_THROUGH)) return true;
    if (error) *error = last_error();
    return false;
}

bool replace_file(const QString& from, const QString& to, QString* error) {
    if (flush_file(from) && MoveFileExW(wide(from), wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (error) *error = last_error();
    return false;
}

bool commit_save_file(QSaveFile& file) { return file.commit(); }

QString fold_path_case(const QString& path) {
    // LCMapStringEx takes a length of zero as an error, so an empty path leaves early.
    if (path.isEmpty()) return path;
    // The first call returns the length needed, the second fills the buffer. The length is passed
    // in, so no terminator is counted.
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide(path), int(path.size()), nullptr, 0,
                                nullptr, nullptr, 0);
    if (n <= 0) return path.toLower();
    std::wstring out(size_t(n), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide(path), int(path.size()), out.data(), n, nullptr,
                  nullptr, 0);
    return QString::fromStdWString(out);
}

bool set_path_times(const QString& path, std::optional<double> seconds) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
    HANDLE h = CreateFileW(wide(path), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME ft;
    if (seconds) {
        // Moves the start from 1970 to 1601 and counts in 100-nanosecond ticks: 0 seconds becomes
        // 116444736000000000. The sum is a double, so the result is good to about 2 microseconds,
        // and a time read back may differ slightly from the one set.
        ULONGLONG t = static_cast<ULONGLONG>((*seconds + 11644473600.0) * 10000000.0);
        ft.dwLowDateTime = DWORD(t);
        ft.dwHighDateTime = DWORD(t >> 32);
    } else {
        GetSystemTimeAsFileTime(&ft);
    }
    // The null leaves the creation time as it was.
    const bool ok = SetFileTime(h, nullptr, &ft, &ft);
    CloseHandle(h);
    return ok;
}

std::optional<double> file_mtime(const QString& path) {
    // Opened (not merely looked up) so that a link gives the time of what it leads to.
    HANDLE h = CreateFileW(wide(path), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    FILETIME written;
    const bool ok = GetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);
    if (!ok) return std::nullopt;
    // 100-nanosecond ticks since 1601-01-01; 11644473600 seconds lie between 1601 and 1970.
    const ULONGLONG ticks = (ULONGLONG(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    // Whole seconds and the rest are split as integers, before a double could round the large tick
    // count. 116444736015000000 ticks give 1 second and 500000000 nanoseconds, so 1.5.
    const long long seconds = static_cast<long long>(ticks / 10000000ULL) - 11644473600LL;
    const long long nanos = static_cast<long long>(ticks % 10000000ULL) * 100;
    return double(seconds) + double(nanos) * 1e-9;
}

quint64 os_thread_id() { return GetCurrentThreadId(); }

#else

namespace {

// Reads errno, so it has to be called before anything else can change it.
QString errno_text() { return QString::fromLocal8Bit(std::strerror(errno)); }

// fsync of a file or folder by name. A file system that cannot flush a folder (EINVAL) counts
// as done. False with errno set otherwise.
bool sync_path(const QString& path, bool folder) {
    // O_DIRECTORY makes the open fail when a folder is expected and something else is there.
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return false;
    const int rc = ::fsync(fd);
    // close may change errno, and the callers report the reason fsync gave.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return rc == 0 || (folder && errno == EINVAL);
}

// What a rename is about to move, on the disk: a file, or a folder with the files directly
// inside it (an unpacked song's folder holds no folders).
bool sync_moved(const QString& path) {
    if (!QFileInfo(path).isDir()) return sync_path(path, false);
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& f : files)
        if (!sync_path(f.filePath(), false)) return false;
    // The folder comes last, so that the names of the files just flushed are on the disk too.
    return sync_path(path, true);
}

// After a rename: the folder that now names the moved item. The rename has happened whatever
// this gives, so a failure here is not reported as a failed rename.
void sync_parent(const QString& path) { (void)sync_path(QFileInfo(path).absolutePath(), true); }

}  // namespace

bool rename_noreplace(const QString& from, const QString& to, QString* error) {
    // A failed flush ends here, with nothing renamed yet.
    if (!sync_moved(from)) {
        if (error) *error = errno_text();
        return false;
    }
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    // The kernel checks the target and renames in one step, so nothing can appear at `to` in
    // between.
    int rc = ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE);
    // Other errors, such as EEXIST for a target that is there, skip the fallback and are reported
    // below.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the flag: a folder rename still refuses a non-empty target.
        struct stat st;
        // lstat does not follow links, so even a dangling link counts as something at the target.
        // rc is still non-zero then, and EEXIST becomes the reason.
        if (::lstat(b.constData(), &st) == 0) {
            errno = EEXIST;
        } else {
            rc = ::rename(a.constData(), b.constData());
        }
    }
    if (rc == 0) {
        sync_parent(to);
        return true;
    }
    if (error) *error = errno_text();
    return false;
}

bool replace_file(const QString& from, const QString& to, QString* error) {
    // Flushing comes before the rename: in the other order a power cut could leave `to` naming a
    // file whose data never reached the disk.
    if (sync_path(from, false) &&
        ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        sync_parent(to);
        return true;
    }
    if (error) *error = errno_text();
    return false;
}

bool commit_save_file(QSaveFile& file) {
    if (!file.commit()) return false;
    // fileName gives the target's name, not the temporary's, so this flushes the folder holding
    // the finished file.
    sync_parent(file.fileName());
    return true;
}

QString fold_path_case(const QString& path) { return path; }

bool set_path_times(const QString& path, std::optional<double> seconds) {
    struct timespec times[2];
    if (seconds) {
        // 12.25 becomes 12 seconds and 0.25 * 1e9 = 250000000 nanoseconds.
        times[0].tv_sec = static_cast<time_t>(*seconds);
        times[0].tv_nsec = static_cast<long>((*seconds - static_cast<double>(times[0].tv_sec)) * 1e9);
        times[1] = times[0];
    }
    // A null array makes utimensat set both times to now.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), seconds ? times : nullptr, 0) == 0;
}

std::optional<double> file_mtime(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9;
}

quint64 os_thread_id() { return static_cast<quint64>(::syscall(SYS_gettid)); }

#endif

bool write_and_replace(const QString& tmp, const QString& to, const QByteArray& data, QString* error) {
    QString why;
    {
        // The file lives in a block of its own, so it is closed before the rename. A short write
        // counts as a failure, and flush brings out an error that Qt's buffer would otherwise hold
        // back until the close.
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() || !f.flush())
            why = f.errorString();
    }
    // An empty reason means the write went through; replace_file then fills in its own if it
    // fails.
    if (why.isEmpty() && replace_file(tmp, to, &why)) return true;
    QFile::remove(tmp);
    if (error) *error = why;
    return false;
}

}  // namespace velmora::platform
