#pragma once
// Title, artist and length of a background track, from its tags, else from an
// "Artist - Title" file name. Keeps no state; any thread may call it.

#include <QString>

namespace velmora::bgm {

struct TrackTags {
    QString title;
    QString artist;
    double seconds = 0.0;
};

// Never throws: a file that can't be read keeps the file-name values and 0.0 seconds.
TrackTags read_tags(const QString& path);

// The file name of a path without folder and last extension (leading dots start none).
QString _name_stem(const QString& path);

}  // namespace velmora::bgm
