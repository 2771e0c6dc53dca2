#pragma once
// Looking at the entries of folders the program does not own (music folders, download folders,
// drives) before anything reads them: only regular files are ever opened, so a named pipe, a
// device, a socket or a link to one can't hang a walk or feed it without end. The walks do not
// descend through links to folders, so none can go round a loop.
//
// Pure file-system checks; any thread.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velmora::platform {

enum class EntryKind {
    Missing,  // gone, unreadable, or a link that leads nowhere
    File,     // a regular file (also through a link)
    Folder,   // a folder (also through a link)
    Special,  // a named pipe, a device, a socket, or a link to one of them
};

struct EntryInfo {
    EntryKind kind = EntryKind::Missing;
    bool link = false;  // the entry itself is a symbolic link
    qint64 size = 0;    // of what it leads to
    double mtime = 0;   // seconds since the epoch, with the fraction the file system keeps
};

// What the entry at `path` is: its own status, and through a link the status of the target.
// A special entry is logged at debug level ("skipped special file: <path>") so that a walk
// that leaves it out says why.
EntryInfo entry_info(const QString& path);
// The same for a path in the file system's own form (what a listing gives).
EntryInfo entry_info_native(const QByteArray& native);
EntryInfo entry_info(const std::filesystem::path& path);

// Whether `path` is a regular file, or a link to one: the one check before any outside file is
// opened for reading.
bool is_regular_file(const QString& path);
bool is_regular_file_native(const QByteArray& native);
bool is_regular_file(const std::filesystem::path& path);
// The same for an entry of a listing: a plain file is told by the listing's own type, with no
// status read; only links and other kinds are looked at.
bool is_regular_file(const std::filesystem::directory_entry& entry);

// One read of the outside file `path` (a tag read, say) with a time bound, so a file on a hung
// network drive can't stop a walk: `work` runs on a helper thread and the caller waits at most
// read_time_limit() for it. Past that, one line is logged ("skipped <path>: reading took over
// N s"), the helper is left to finish on its own and the call gives false. `work` must own
// copies of all it uses. An error `work` throws is swallowed (the call gives false).
bool run_within_limit(const QString& path, std::function<void()> work);

// The same, handing back what `work` returns; nothing when it ran out of time or failed.
template <class R>
std::optional<R> read_within_limit(const QString& path, std::function<R()> work) {
    // Shared with the helper, which may write it after a caller that gave up is gone.
    auto out = std::make_shared<std::optional<R>>();
    if (!run_within_limit(path, [out, work = std::move(work)] { *out = work(); })) return std::nullopt;
    return std::move(*out);
}

std::chrono::milliseconds read_time_limit();  // 5 s
// Tests: a shorter limit, and a call made on the helper thread before each read (to make one
// read hang). Empty arguments put back the defaults.
void set_read_limit_for_tests(std::chrono::milliseconds limit, std::function<void(const QString& path)> before_read);

}  // namespace velmora::platform
