#pragma once
// File-system steps of the song caches that differ between Windows and Linux.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace velmora::platform {

// Renames a file or folder, refusing to replace anything already at `to` (renameat2 with
// RENAME_NOREPLACE on Linux, MoveFileEx without replace on Windows). On failure returns false
// and, when error is given, the system's reason.
bool rename_noreplace(const QString& from, const QString& to, QString* error = nullptr);

// Renames a file over `to`, replacing what is there in one step. On failure returns false and,
// when error is given, the system's reason.
bool replace_file(const QString& from, const QString& to, QString* error = nullptr);

// A path in the form the platform compares paths in: lower case (invariant locale) on Windows,
// unchanged elsewhere.
QString fold_path_case(const QString& path);

// Sets the access and modification times of a file or folder to `seconds` since the epoch,
// or to now. False when it could not.
bool set_path_times(const QString& path, std::optional<double> seconds = std::nullopt);

// A file's last-modification time in seconds since the epoch, with the fraction of a second the
// file system keeps (whole seconds plus nanoseconds times 1e-9), following links; none when its
// status cannot be read.
std::optional<double> file_mtime(const QString& path);

// The identifier the operating system gives the calling thread.
quint64 os_thread_id();

}  // namespace velmora::platform
