#pragma once
// Folder watching and changed-path updates (LibraryManager::restart_watchers, note_change,
// _flush_changes, process_paths, _upsert_one): changes in the library folders reach the
// `songs` table without a full scan.

#include <QString>
#include <QStringList>

namespace velmora::library {

// "Library updated with new/changed songs"
QString paths_status_text();

// The folders that get an observer of their own: each listed folder once, except those inside
// another listed folder (whose recursive watch covers them).
QStringList watched_folders(const QStringList& roots);

// Whether a folder is watched by polling: a network path ("//server/share", "\\server\share")
// or a folder on a network or user-space file system.
bool polls(const QString& folder);

}  // namespace velmora::library
