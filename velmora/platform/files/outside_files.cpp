/*
 * Tells what kind of entry a path leads to, and runs possibly hanging reads under a time limit.
 * The path overloads convert their argument and end in entry_info_native, which asks the file
 * system for metadata without reading the contents. run_within_limit stands apart from them: it
 * copies its settings from mutex-guarded globals, starts a detached thread and waits for that
 * thread's result.
 */
#include "velmora/platform/files/outside_files.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace velmora::platform {

namespace {

VELMORA_LOGGER(lcOutsideFiles, "velmora.platform")

void log_special(const QByteArray& native) {
    log::debug(lcOutsideFiles(), QStringLiteral("skipped special file: %1").arg(log::plain(QFile::decodeName(native))));
}

#ifndef Q_OS_WIN
EntryKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    return EntryKind::Special;
}
#endif

}  // namespace

// A missing path gives a default EntryInfo. For a link, the second stat overwrites the first
// result, so kind, size and time describe the target; a broken link returns with only `link` set.
EntryInfo entry_info_native(const QByteArray& native) {
    EntryInfo out;
#ifndef Q_OS_WIN
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) return out;
    if (S_ISLNK(st.st_mode)) {
        out.link = true;
        if (::stat(native.constData(), &st) != 0) return out;  // leads nowhere (or round a loop)
    }
    out.kind = kind_of(st.st_mode);
    out.size = qint64(st.st_size);
    // Seconds with a fraction: 5 s and 500000000 ns give 5.5.
    out.mtime = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9;
#else
    const QFileInfo fi(QFile::decodeName(native));
    out.link = fi.isSymLink();
    if (!fi.exists()) return out;
    out.kind = fi.isFile() ? EntryKind::File : fi.isDir() ? EntryKind::Folder : EntryKind::Special;
    out.size = fi.size();
    out.mtime = fi.lastModified().toMSecsSinceEpoch() / 1000.0;
#endif
    if (out.kind == EntryKind::Special) log_special(native);
    return out;
}

EntryInfo entry_info(const QString& path) { return entry_info_native(QFile::encodeName(path)); }

EntryInfo entry_info(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return entry_info(QString::fromStdWString(path.native()));
#else
    return entry_info_native(QByteArray::fromStdString(path.native()));
#endif
}

bool is_regular_file_native(const QByteArray& native) { return entry_info_native(native).kind == EntryKind::File; }

bool is_regular_file(const QString& path) { return is_regular_file_native(QFile::encodeName(path)); }

bool is_regular_file(const std::filesystem::path& path) { return entry_info(path).kind == EntryKind::File; }

// A plain file can be answered from what the directory listing already cached. Links, errors and
// other types take the full lookup, so a link to a regular file also counts as one.
bool is_regular_file(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    if (!entry.is_symlink(ec) && !ec && entry.is_regular_file(ec) && !ec) return true;
    return platform::is_regular_file(entry.path());
}

namespace {

constexpr std::chrono::milliseconds DEFAULT_READ_LIMIT{5000};

std::mutex g_limit_lock;
std::chrono::milliseconds g_limit = DEFAULT_READ_LIMIT;
std::function<void(const QString&)> g_before_read;

}  // namespace

std::chrono::milliseconds read_time_limit() {
    std::lock_guard lock(g_limit_lock);
    return g_limit;
}

void set_read_limit_for_tests(std::chrono::milliseconds limit, std::function<void(const QString& path)> before_read) {
    std::lock_guard lock(g_limit_lock);
    // Zero or a negative limit restores the default of 5000 ms.
    g_limit = limit.count() > 0 ? limit : DEFAULT_READ_LIMIT;
    g_before_read = std::move(before_read);
}

// True only when the work ended in time without throwing. After false it may still be running, so
// it must not refer to the caller's locals.
bool run_within_limit(const QString& path, std::function<void()> work) {
    struct Pending {
        std::mutex lock;
        std::condition_variable cv;
        bool done = false;
        bool ok = false;
    };
    // Shared with the thread, so one that finishes after the timeout still has a valid mutex and
    // flags to write to.
    auto pending = std::make_shared<Pending>();
    std::chrono::milliseconds limit;
    std::function<void(const QString&)> before_read;
    {
        // Copied out so that the lock isn't held during the read, which would block other callers
        // for as long as it hangs.
        std::lock_guard lock(g_limit_lock);
        limit = g_limit;
        before_read = g_before_read;
    }
    // Left running when it hangs: it owns copies of all it touches, writes nothing that must
    // reach the disk, and the program ends with a hard exit that stops it wherever it is.
    threads::start_thread(QStringLiteral("outside read"), [pending, path, work = std::move(work), before_read] {
        bool ok = false;
        // An exception leaving a thread's function would terminate the program; here it leaves
        // `ok` false. The hook runs inside too, so its time counts towards the limit.
        try {
            if (before_read) before_read(path);
            work();
            ok = true;
        } catch (...) {
            // The caller treats it as a file it could not read.
        }
        {
            std::lock_guard lock(pending->lock);
            pending->done = true;
            pending->ok = ok;
        }
        pending->cv.notify_all();
    }).detach();

    std::unique_lock lock(pending->lock);
    // The predicate is checked before sleeping, so a thread that has already finished isn't
    // missed, and a spurious wake-up doesn't end the wait early.
    if (pending->cv.wait_for(lock, limit, [&] { return pending->done; })) return pending->ok;
    lock.unlock();
    log::warning(lcOutsideFiles(), QStringLiteral("skipped %1: reading took over %2 s")
                                       .arg(log::plain(path))
                                       .arg(double(limit.count()) / 1000.0));
    return false;
}

}  // namespace velmora::platform

