#pragma once
// Song lengths: the cheapest source first (the audio partner of a CD+G file, the head of a
// zipped MP3, a zipped audio member read in memory, the tag reader), ffprobe last.
//
// No state: safe on several threads at once.

#include <QString>
#include <optional>

#include <zip.h>

namespace velmora::library {

// Version of the way lengths of zipped songs are found; a change asks for another try.
inline const QString DURATION_VERSION = QStringLiteral("2");
inline constexpr qint64 MP3_HEAD_BYTES = 262144;
inline constexpr qint64 IN_MEMORY_LIMIT = 62914560;
inline constexpr int FFPROBE_TIME_LIMIT = 20;

// The length in seconds of the song file at path, or none. ffprobe is the program's path, or
// none when it was not found. Never fails.
std::optional<double> probe_duration(const QString& path, const std::optional<QString>& ffprobe);

// The length of one zipped MP3 member from its first 256 KiB: the length a Xing/Info/VBRI
// header gives, else the member's audio bytes at the constant bit rate of its first frame.
std::optional<double> _mp3_duration_from_head(zip_t* z, zip_uint64_t index);

}  // namespace velmora::library
