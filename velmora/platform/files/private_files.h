#pragma once
// The program's own files that hold the show (its database, logs and backups), kept for this
// user only, as the settings are: files with mode 0600 in folders with mode 0700. On Windows
// the per-user data folder is private already and these only make what is missing.

#include <QString>

namespace velmora::platform {

// Makes the folder `path` (and its missing parents) when it is not there, the folder itself
// with mode 0700; a folder already there that is this user's own and not a link is set to 0700.
// Throws OSError when the folder cannot be made.
void make_private_folder(const QString& path);

// Creates `path` as an empty file with mode 0600 when nothing is there; a file already there that
// is this user's own and not a link loses its group and other permissions, by its path: a file
// already there is never opened (it may be a database SQLite has open, whose locks any other
// open and close in this process would drop). Failures are left to whoever opens the file next.
void make_private_file(const QString& path);

// A file already at `path` that is this user's own and not a link loses its group and other
// permissions, by its path; nothing is made or opened.
void restrict_file(const QString& path);

}  // namespace velmora::platform
