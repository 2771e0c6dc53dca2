#pragma once
// Song rows: whether a file in a library folder is a song of the karaoke library, and the row
// of `songs` it gets (LibraryManager::_make_record, LibraryWorker only). This header holds the
// small helpers the row maker shares with the scan and the name re-read.

#include "velmora/json.h"

#include <QString>

namespace velmora::library {

// The truth of a setting value as the settings file may hold it: false for null, false, 0, ""
// and empty lists or objects; true otherwise.
bool truthy(const json::Json& v);

// A text setting value, or `fallback` when the value is no non-empty text.
QString text_setting(const json::Json& v, const QString& fallback);

// The name of a path's last component (after the last separator).
QString file_name(const QString& path);

// The category of a file from its folders: the first folder below the library folder, or the
// library folder's own name for a file directly in it (empty for a drive's top folder).
QString folder_category(const QString& path, const QString& root);

}  // namespace velmora::library
