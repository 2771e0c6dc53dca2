#pragma once
// File-system steps that differ between Windows and Linux: replacing files and publishing
// cache folders so that a crash or a power cut leaves either the old or the new whole, file
// times, and the thread id.

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace velmora::platform {

// Renames a file or folder, refusing to replace anything already at `to` (renameat2 with
// RENAME_NOREPLACE on Linux, MoveFileEx without replace on Windows). What is moved is first
// written through to the disk (a folder's files with it) and the rename is made lasting, as
// replace_file does. On failure returns false and, when error is given, the system's reason.
bool rename_noreplace(const QString& from, const QString& to, QString* error = nullptr);

// The one way the program replaces a file. `from` is a finished temporary file in the folder of
// `to`: it is written through to the disk, renamed over `to` in one step, and the folder is
// flushed so the rename itself survives a power cut. On failure returns false and, when error
// is given, the system's reason; `to` is then untouched.
bool replace_file(const QString& from, const QString& to, QString* error = nullptr);

// Commits a QSaveFile (its data written through to the disk and renamed over its target by Qt),
// then flushes the folder that holds it, so the rename survives a power cut as replace_file's
// does. False when the commit failed (the target is then untouched); a folder that cannot be
// flushed after the rename does not undo it and is not reported.
bool commit_save_file(QSaveFile& file);

// Writes `data` to the temporary file `tmp` (in the folder of `to`) and puts it in place of `to`
// with replace_file. On any failure (a full disk) the temporary is removed, `to` is untouched,
// and false is returned with the reason in `error` when given.
bool write_and_replace(const QString& tmp, const QString& to, const QByteArray& data, QString* error = nullptr);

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
