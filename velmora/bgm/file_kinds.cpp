// The kinds of file the background music plays, told by their extensions.

#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"

namespace velmora::bgm {

// Each set is built on its first call and then shared by reference. Lookups go through the
// lower-cased last extension, so every entry must be lower case and keep its dot: "Song.MP3" is
// looked up as ".mp3".
const QSet<QString>& SOUND_EXT() {
    static const QSet<QString> s{".aac", ".aif", ".aiff", ".alac", ".flac", ".m4a",
                                 ".mp3", ".ogg", ".opus", ".wav", ".wma"};
    return s;
}

const QSet<QString>& VIDEO_EXT() {
    static const QSet<QString> s{".avi", ".flv", ".m4v", ".mkv", ".mov", ".mp4",
                                 ".mpeg", ".mpg", ".ts", ".webm", ".wmv"};
    return s;
}

const QSet<QString>& AUDIO_EXT() {
    static const QSet<QString> s = SOUND_EXT() + VIDEO_EXT();
    return s;
}

QString last_ext(const QString& path) { return text::file_ext(path).toLower(); }

bool is_music_file(const QString& path) { return AUDIO_EXT().contains(last_ext(path)); }

// An empty path means no song, so it is answered before any lookup.
bool is_video(const QString& path) { return !path.isEmpty() && VIDEO_EXT().contains(last_ext(path)); }

}  // namespace velmora::bgm
