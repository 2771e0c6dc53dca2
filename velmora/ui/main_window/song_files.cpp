// The video and song file types of the window's lists and drops.

#include "velmora/ui/main_window/song_files.h"

#include "velmora/base/text.h"

namespace velmora::ui {

namespace detail {

// Two sets of file extensions are each built once, on first use, and handed out by reference, with
// the video set merged into the song set so that a new video type needs adding in one place only.
const QSet<QString>& VIDEO_EXTS() {
    static const QSet<QString> exts = {
        QStringLiteral(".3gp"), QStringLiteral(".avi"), QStringLiteral(".flv"),  QStringLiteral(".gif"),
        QStringLiteral(".m4v"), QStringLiteral(".mkv"), QStringLiteral(".mov"),  QStringLiteral(".mp4"),
        QStringLiteral(".mpeg"), QStringLiteral(".mpg"), QStringLiteral(".ts"), QStringLiteral(".webm"),
        QStringLiteral(".wmv"),
    };
    return exts;
}

const QSet<QString>& SONG_FILE_EXTS() {
    static const QSet<QString> exts = [] {
        QSet<QString> s = {
            QStringLiteral(".aac"),  QStringLiteral(".cdg"), QStringLiteral(".flac"), QStringLiteral(".m4a"),
            QStringLiteral(".mp3"),  QStringLiteral(".ogg"), QStringLiteral(".opus"), QStringLiteral(".wav"),
            QStringLiteral(".wma"),  QStringLiteral(".zip"),
        };
        s.unite(VIDEO_EXTS());
        return s;
    }();
    return exts;
}

}  // namespace detail

bool _is_video(const QString& path) {
    // The sets hold lower case only and QSet compares exactly, so without toLower() a path such as
    // "Clip.MP4" would not match ".mp4".
    const QString ext = text::file_ext(path).toLower();
    return detail::VIDEO_EXTS().contains(ext);
}



}  // namespace velmora::ui

