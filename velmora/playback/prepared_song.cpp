/*
 * Resolves a path into the files, mode and graphics of a song and keeps no state of its own. A
 * throw from the media step ends it early with only path and error filled in.
 */
#include "velmora/playback/prepared_song.h"

#include "velmora/base/errors.h"
#include "velmora/base/text.h"
#include "velmora/cdg/renderer.h"
#include "velmora/library/media.h"

#include <QFileInfo>

namespace velmora::playback {
namespace {

// mpv reads a relative path against its own working folder, not ours.
QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

}  // namespace

PreparedSong prepare_song(const QString& path) {
    PreparedSong song;
    song.path = path;
    library::MediaPair pair;
    try {
        pair = library::prepare_media(path);
    } catch (...) {
        song.error = error_message(std::current_exception());
        return song;
    }
    song.main_file = absolute(pair.media);
    if (pair.audio && !pair.audio->isEmpty()) song.audio_file = absolute(*pair.audio);
    const QString ext = text::file_ext(song.main_file).toLower();
    if (ext == QLatin1String(".cdg")) {
        song.mode = QStringLiteral("cdg");
        // Unreadable graphics leave error empty; play_prepared refuses the song by the missing or
        // too short bytes.
        song.cdg = cdg::CdgRenderer::read_file(song.main_file);
    } else {
        // An extension not in the set counts as video: "a.MP3" gives "audio", "a.xyz" gives
        // "video".
        song.mode = AUDIO_ONLY_EXTS.contains(ext) ? QStringLiteral("audio") : QStringLiteral("video");
    }
    return song;
}

}  // namespace velmora::playback
