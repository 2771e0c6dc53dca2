#pragma once
// Silent starts: how long a song is silent from 0:00, measured once per file with ffmpeg and
// remembered in "song_silence.json" in the data folder, so the show can start halfway into it.
//
// Thread-safe: measure runs on a worker thread, skip_for on the GUI thread; both reach the
// shared silence map only under one lock, and neither ffmpeg nor the file write runs under it.

#include <QString>
#include <QStringList>
#include <optional>

namespace velmora::library::silence {

// Shortest silence that counts (seconds); ffmpeg is asked for nothing shorter.
inline constexpr double MIN_SILENCE = 2.0;
// Seconds from the start that ffmpeg reads.
inline constexpr int LOOK_SECONDS = 30;
// Seconds one ffmpeg run may take.
inline constexpr int FFMPEG_TIME_LIMIT = 60;
// A save writes at most this many entries; above it, only the newest KEEP_ENTRIES.
inline constexpr int MAX_ENTRIES = 20000;
inline constexpr int KEEP_ENTRIES = 15000;

// Seconds of silence at the start of the song (0.0: none), measured with the ffmpeg program
// unless already known; none when it cannot be measured now (a later call tries again).
std::optional<double> measure(const QString& ffmpeg, const QString& path);

// The stored silence of the file as it is now (size and time), or none.
std::optional<double> cached_silence(const QString& path);

// Where to start the song: half of a stored silence of MIN_SILENCE or more, in hundredths of
// a second; 0.0 otherwise.
double skip_for(const QString& path);

// The end of the silence that starts at 0:00 in ffmpeg's silencedetect log, or 0.0 when the
// first silence starts later or never ends. Throws ValueError on a number it cannot read.
double parse_leading_silence(const QString& ffmpeg_log);

// The ffmpeg arguments (after the program) that measure the file.
QStringList _ffmpeg_args(const QString& file);

// The cache file's path.
QString _file();

// Drops the map held in memory; the next use reads the cache file again.
void _forget();

// The cache key of a song path: normalised absolute path, size and whole-second modification
// time joined by "|"; none when the file's status cannot be read.
std::optional<QString> _key(const QString& path);

}  // namespace velmora::library::silence
