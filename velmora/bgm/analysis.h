#pragma once
// One decode of a background track (mono, 4000 samples a second, 16-bit) gives everything the
// music side knows about its sound: waveform peaks, the loudness shape, where the sound starts
// (the lead) and ends (the tail), and the length. Keeps no state; any thread may call it.

#include "velmora/bgm/track_data.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

namespace velmora::bgm {

inline constexpr int DECODE_RATE = 4000;
inline constexpr qsizetype SHORTEST_DECODE = 2000;  // samples: half a second
// Longest ffmpeg run of the track side, in ms (tests shorten it).
extern std::atomic<int> FFMPEG_LIMIT_MS;

// Decodes the track with ffmpeg and analyses it; null when the run fails (logged) or the
// decode is shorter than half a second, or when path is not an existing regular file.
Analysis analyze(const QString& ffmpeg, const QString& path);

// The analysis of decoded samples (signed 16-bit little-endian; an odd last byte is ignored);
// null when there are fewer than SHORTEST_DECODE samples.
Analysis analyze_samples(const QByteArray& raw);

// The loudness shape: one value per window of `step` samples, 0.0 to 1.0, stretched across the
// track's own quiet-to-loud range. Empty when count is 0.
std::vector<float> _wave_shape(const std::int16_t* a, qsizetype n, qsizetype step, qsizetype count);

}  // namespace velmora::bgm
