#pragma once
// Small pieces the backup files share: database connections of their own, SQLite's online
// backup, and file moves that replace in one step.

#include <QByteArray>
#include <QString>
#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <functional>

namespace velmora::backup::detail {

// A connection of its own to a database file. Throws the program's database errors.
SQLite::Database open_db(const QString& path, int flags, int busy_ms);

// Copies the whole main database of `src` onto `dest` as it is at the start, in steps of a few
// megabytes, telling `moved_on` (when given) the part done (0 to 1); `src` keeps one read
// transaction over all of them (its own when none is open), so other connections' writes meanwhile
// stay out of the copy. Throws a database error (a busy or locked source counts as a failure).
void online_copy(SQLite::Database& src, SQLite::Database& dest, const std::function<void(double)>& moved_on = {});

// A file name as libzip takes it.
QByteArray zip_path(const QString& path);

// Makes a folder with its missing parents; an existing folder is fine. Throws OSError.
void make_dirs(const QString& path);

// Renames `from` to `to`, replacing `to` when it exists, in one step. Throws OSError.
void replace_file(const QString& from, const QString& to);

// A path for the standard file-system calls.
std::filesystem::path fs_path(const QString& path);

// Copies a file byte for byte, replacing `to`, keeping its modification time. Throws OSError.
void copy_file_keep_times(const QString& from, const QString& to);

// Deletes a file; a file that is already gone is fine. Throws OSError when it stays.
void remove_file(const QString& path);

// Deletes a database file of our own and any side file the engine may have left beside it
// (a stale journal or log would otherwise be read into the next file of that name).
void remove_db_files(const QString& path);

// True when the file name matches `prefix` + anything + `suffix` (the two never overlap).
bool name_matches(const QString& name, const QString& prefix, const QString& suffix);

}  // namespace velmora::backup::detail
