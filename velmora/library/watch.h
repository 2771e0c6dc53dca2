#pragma once
// Folder watching and changed-path updates (LibraryManager::restart_watchers, _note_change,
// _flush_changes, _process_paths, _upsert_one): changes in the library folders reach the
// `songs` table without a full scan.

#include <QString>

namespace velmora::library {

// "Library updated with new/changed songs"
QString paths_status_text();

}  // namespace velmora::library
