// Track analysis: the ffmpeg decode and the pure computation over its samples.

#include "velmora/bgm/analysis.h"

#include "velmora/base/log.h"
#include "velmora/bgm/engine.h"
#include "velmora/platform/child_run.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::bgm {

VELMORA_LOGGER(analysis_log, "velmora.bgm")

std::atomic<int> FFMPEG_LIMIT_MS{120000};

namespace {

std::vector<std::int16_t> samples_of(const QByteArray& raw) {
    std::vector<std::int16_t> a(size_t(raw.size() / 2));
    const auto* b = reinterpret_cast<const unsigned char*>(raw.constData());
    for (size_t i = 0; i < a.size(); ++i) a[i] = std::int16_t(std::uint16_t(b[2 * i] | (b[2 * i + 1] << 8)));
    return a;
}

}  // namespace

std::vector<float> _wave_shape(const std::int16_t* a, qsizetype n, qsizetype step, qsizetype count) {
    std::vector<float> out;
    if (count <= 0 || step <= 0) return out;
    // Window RMS on the 16-bit scale, truncated; squares summed in 64 bits (80 x 32768^2 does
    // not fit in 32).
    std::vector<double> vals(size_t(count), 0.0);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype from = std::min(n, i * step), to = std::min(n, from + step);
        if (to <= from) continue;
        std::int64_t sum = 0;
        for (qsizetype k = from; k < to; ++k) sum += std::int64_t(a[k]) * a[k];
        vals[size_t(i)] = std::trunc(std::sqrt(double(sum) / double(to - from)));
    }
    std::vector<double> sorted = vals;
    std::sort(sorted.begin(), sorted.end());
    double hi = sorted[size_t(std::min(count - 1, qsizetype(double(count) * 0.995)))];
    if (hi == 0.0) hi = 1.0;
    double lo = sorted[size_t(qsizetype(double(count) * 0.2))];
    const double span = std::max(hi - lo, hi * 0.25);
    lo = std::max(0.0, hi - span);
    out.reserve(size_t(count));
    for (double v : vals) {
        if (v <= 0.0)
            out.push_back(0.0f);
        else if (v <= lo)
            out.push_back(float(0.15 * v / lo));
        else
            out.push_back(float(std::min(1.0, 0.15 + 0.85 * std::pow((v - lo) / span, 1.4))));
    }
    return out;
}

Analysis analyze_samples(const QByteArray& raw) {
    const std::vector<std::int16_t> a = samples_of(raw);
    const qsizetype n = qsizetype(a.size());
    if (n < SHORTEST_DECODE) return nullptr;
    const qsizetype step = DECODE_RATE / PEAKS_PER_SEC;
    const qsizetype count = (n + step - 1) / step;
    std::vector<double> raw_peaks(static_cast<size_t>(count), 0.0);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype from = i * step, to = std::min(n, from + step);
        int hi = a[size_t(from)], lo = a[size_t(from)];
        for (qsizetype k = from + 1; k < to; ++k) {
            hi = std::max<int>(hi, a[size_t(k)]);
            lo = std::min<int>(lo, a[size_t(k)]);
        }
        raw_peaks[size_t(i)] = std::max(hi, -lo) / 32768.0;
    }
    auto rec = std::make_shared<AnalysisRecord>();
    rec->shape = std::make_shared<const std::vector<float>>(_wave_shape(a.data(), n, step, count));
    double top = *std::max_element(raw_peaks.begin(), raw_peaks.end());
    if (top == 0.0) top = 1.0;
    const double threshold = top * std::pow(10.0, SILENCE_DB / 20.0);
    const double dur = double(n) / DECODE_RATE;
    double lead = 0.0;
    for (qsizetype i = 0; i < count; ++i)
        if (raw_peaks[size_t(i)] > threshold) {
            lead = std::max(0.0, double(i) / PEAKS_PER_SEC - 0.05);
            break;
        }
    if (lead > 20.0) lead = 20.0;
    double tail = dur;
    for (qsizetype i = count - 1; i >= 0; --i)
        if (raw_peaks[size_t(i)] > 2 * threshold) {
            tail = std::min(dur, double(i + 1) / PEAKS_PER_SEC + 0.05);
            break;
        }
    std::vector<float> peaks;
    peaks.reserve(size_t(count));
    for (double p : raw_peaks) peaks.push_back(float(std::min(1.0, p / top)));
    rec->peaks = std::make_shared<const std::vector<float>>(std::move(peaks));
    rec->lead = lead;
    rec->tail = tail;
    rec->dur = dur;
    return rec;
}

Analysis analyze(const QString& ffmpeg, const QString& path) {
    // Only an existing regular file reaches ffmpeg, by its absolute path: a text such as
    // "concat:..." or "http:..." would make it open something else.
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile()) return nullptr;
    const QStringList args{QStringLiteral("-v"),  QStringLiteral("quiet"), QStringLiteral("-nostdin"),
                           QStringLiteral("-i"),  fi.absoluteFilePath(),   QStringLiteral("-vn"),
                           QStringLiteral("-ac"), QStringLiteral("1"),     QStringLiteral("-ar"),
                           QStringLiteral("4000"), QStringLiteral("-f"),   QStringLiteral("s16le"),
                           QStringLiteral("-")};
    const platform::ChildRun run = platform::run_child(ffmpeg, args, FFMPEG_LIMIT_MS.load());
    if (!run.started || run.timed_out) {
        log::warning(analysis_log(), QStringLiteral("bgm analyze failed for %1: %2").arg(path, run.error));
        return nullptr;
    }
    return analyze_samples(run.out);
}

}  // namespace velmora::bgm
