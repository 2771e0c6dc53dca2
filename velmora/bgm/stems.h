#pragma once
// Where someone sings in a background song, read from a stem file a DJ program left beside it
// ("Song.mp3.vdjstems", whose first audio track is the vocals alone). Keeps no state.

#include "velmora/bgm/track_data.h"

#include <QByteArray>
#include <QString>

namespace velmora::bgm {

// The stem file of a song ("" when there is none): the song's path plus ".vdjstems", when that
// names an existing regular file.
QString stem_file(const QString& path);

// The sung spans of a song from its stem file: null when there is no stem file, no ffmpeg, or it
// can't be read (a failed run is logged); the shared empty list when nobody sings. Blocks while
// ffmpeg decodes the vocal track at idle priority.
Spans stem_vocal_spans(const QString& ffmpeg, const QString& path);

// The spans of a decoded vocal track (mono, 2000 samples a second, signed 16-bit little-endian):
// a loudness gate over half-second windows. Null under 2 s of audio.
Spans _spans_from_vocals(const QByteArray& raw);

}  // namespace velmora::bgm
