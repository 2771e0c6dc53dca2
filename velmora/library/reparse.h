#pragma once
// Re-reading stored song names (LibraryManager::reparse_all, LibraryWorker only): artist, title,
// disc id and search text of every song made again from the file name in its stored path, after
// the name rules or the host's file-name pattern changed. No song file is opened.

#include <QString>

namespace velmora::library {

// "Re-read song names for 1,500 songs"
QString reparse_status_text(qint64 count);

}  // namespace velmora::library
