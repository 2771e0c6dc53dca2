#pragma once
// Where the outside programs the host drives (mpv, ffmpeg, ffprobe) are found. Keeps no
// state: any thread may call it.

#include <QString>

namespace velmora::config {

// The path of a tool ("mpv", "ffmpeg" or "ffprobe"), or an empty text when it is nowhere.
// An override that names an existing file wins and comes back unchanged; then the copies in
// the program's bin folder; then the absolute folders of the system search path. The current
// folder is never searched.
QString find_tool(const QString& name, const QString& override_path = {});

// The same lookup with the bin folder and the search path (the PATH text) given.
QString _find_tool(const QString& name, const QString& override_path, const QString& bin_dir,
                   const QString& search_path);

}  // namespace velmora::config
