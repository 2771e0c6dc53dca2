#pragma once
// Song rows: whether a file in a library folder is a song of the karaoke library, and the row
// of `songs` it gets (LibraryManager::make_record, LibraryWorker only). This header holds the
// small helpers the row maker shares with the scan and the name re-read.

#include "velmora/base/json.h"

#include <QString>

#include <optional>

namespace velmora::library {

// Modification time (seconds since the epoch, fractional) and size (bytes) of a file.
struct FileStat {
    double mtime = 0.0;
    qint64 size = 0;
};

// One row of `songs` without its id: what the library writes for one song file.
struct SongFileRow {
    QString path;
    QString root;
    QString artist;
    QString title;
    QString discid;
    QString category;
    std::optional<double> duration;
    double mtime = 0.0;
    qint64 size = 0;
    QString ext;
    QString search;
    bool operator==(const SongFileRow&) const = default;
};

// The modification time and size of a regular file (links followed), or none when it cannot be
// reached or is something else (a folder, a pipe, a device, a socket).
std::optional<FileStat> read_stat(const QString& path);

// The name of a path's last component (after the last separator).
QString file_name(const QString& path);

// The category of a file from its folders: the first folder below the library folder, or the
// library folder's own name for a file directly in it (empty for a drive's top folder).
QString folder_category(const QString& path, const QString& root);

}  // namespace velmora::library
