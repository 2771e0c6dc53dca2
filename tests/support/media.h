#pragma once
// Media fixtures made by the real ffmpeg: tones, silences with a lead-in, test videos.

#include <QString>
#include <QStringList>

namespace velmora::test {

// Runs ffmpeg with the arguments (after "-hide_banner -loglevel error -y"); true on success.
bool run_ffmpeg(const QStringList& args, int timeout_ms = 60000);

// A sine tone of the given length; the format follows the file's extension (.mp3, .ogg, .wav, ...).
// silence_lead puts that many seconds of silence before the tone.
QString make_tone(const QString& path, double seconds, double silence_lead = 0.0, int freq = 440);

// Silence of the given length: mono FLAC at `rate` samples a second, quickly made (the
// fastest compression), so hours of it take seconds.
QString make_silent_flac(const QString& path, double seconds, int rate = 4000);

// A small test video (testsrc picture and a tone) of the given length.
QString make_video(const QString& path, double seconds, int width = 320, int height = 240);

// The length ffprobe reports for a file (negative when it cannot tell).
double ffprobe_duration(const QString& path);

}  // namespace velmora::test
