// Sung spans from stem files: one light decode of the vocal track, then a loudness gate.

#include "velmora/bgm/stems.h"

#include "velmora/base/log.h"
#include "velmora/bgm/analysis.h"
#include "velmora/platform/processes/child_run.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velmora::bgm {

// Finds where a song is sung by measuring the loudness of its vocal track. stem_vocal_spans
// locates the stem file, has ffmpeg decode it to raw samples and passes these to
// _spans_from_vocals, which gates half-second windows and joins the loud ones into spans. The
// sample format in the ffmpeg arguments and the byte constants here depend on each other and must
// change together.
VELMORA_LOGGER(stems_log, "velmora.bgm")

namespace {
constexpr qsizetype WINDOW_BYTES = 2000;  // 1000 samples: half a second at 2000 a second
// 8000 bytes are 4000 samples, or 2 s. This also guarantees at least four windows, so the
// percentile lookup below has values to read.
constexpr qsizetype SHORTEST_BYTES = 8000;
}  // namespace

QString stem_file(const QString& path) {
    if (path.isEmpty()) return {};
    const QString candidate = path + QStringLiteral(".vdjstems");
    return QFileInfo(candidate).isFile() ? candidate : QString();
}

Spans _spans_from_vocals(const QByteArray& raw) {
    if (raw.size() < SHORTEST_BYTES) return nullptr;
    const auto* b = reinterpret_cast<const unsigned char*>(raw.constData());
    // A last piece shorter than a window is dropped.
    const qsizetype count = raw.size() / WINDOW_BYTES;
    std::vector<double> levels(static_cast<size_t>(count), 0.0);
    for (qsizetype w = 0; w < count; ++w) {
        // 1000 squares of up to 32768 add up to about 1.07e12, too much for 32 bits.
        std::int64_t sum = 0;
        for (qsizetype k = w * WINDOW_BYTES; k < (w + 1) * WINDOW_BYTES; k += 2) {
            // The low byte comes first and the cast to 16 bits restores the sign: bytes FE FF give
            // -2.
            const std::int64_t v = std::int16_t(std::uint16_t(b[k] | (b[k + 1] << 8)));
            sum += v * v;
        }
        levels[size_t(w)] = std::floor(std::sqrt(double(sum) / double(WINDOW_BYTES / 2)));
    }
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    // The 95th percentile keeps a few very loud windows from setting the reference: of 40 windows,
    // index 38 is taken, the second loudest.
    const double ref = sorted[size_t(qsizetype(0.95 * double(count)))];
    // A reference of 5000 gives a gate of 600; 2000 would give 240, so the floor of 330 applies
    // and faint noise doesn't pass as singing.
    const double gate = std::max(330.0, 0.12 * ref);
    std::vector<std::pair<double, double>> spans;
    for (qsizetype i = 0; i < count; ++i) {
        if (!(levels[size_t(i)] > gate)) continue;
        const double t = double(i) * 0.5;
        // Short pauses are bridged: a span ending at 2.5 takes in a loud window at 4.0 and then
        // ends at 4.5.
        if (!spans.empty() && t - spans.back().second <= 1.5)
            spans.back().second = t + 0.5;
        else
            spans.emplace_back(t, t + 0.5);
    }
    // This must follow the joining, since each span starts as a single window of 0.5 s and would
    // be dropped.
    std::erase_if(spans, [](const auto& s) { return s.second - s.first < 1.0; });
    if (spans.empty()) return empty_spans();
    return std::make_shared<const std::vector<std::pair<double, double>>>(std::move(spans));
}

Spans stem_vocal_spans(const QString& ffmpeg, const QString& path) {
    const QString stem = stem_file(path);
    if (stem.isEmpty() || ffmpeg.isEmpty()) return nullptr;
    const QStringList args{QStringLiteral("-v"),   QStringLiteral("quiet"), QStringLiteral("-nostdin"),
                           QStringLiteral("-i"),   QFileInfo(stem).absoluteFilePath(),
                           QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-vn"),
                           QStringLiteral("-ac"),  QStringLiteral("1"),     QStringLiteral("-ar"),
                           QStringLiteral("2000"), QStringLiteral("-f"),    QStringLiteral("s16le"),
                           QStringLiteral("-")};
    const platform::ChildRun run = platform::run_child(ffmpeg, args, FFMPEG_LIMIT_MS.load(), /*idle=*/true);
    // Only a run that did not start or ran out of time ends here; one that yields too little sound
    // gives null through the length check.
    if (!run.started || run.timed_out) {
        log::warning(stems_log(), QStringLiteral("stem file unreadable %1: %2").arg(stem, run.error));
        return nullptr;
    }
    return _spans_from_vocals(run.out);
}

}  // namespace velmora::bgm
