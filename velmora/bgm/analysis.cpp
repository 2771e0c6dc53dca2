// Track analysis: the ffmpeg decode and the pure computation over its samples.

#include "velmora/bgm/analysis.h"

#include "velmora/base/log.h"
#include "velmora/bgm/engine.h"
#include "velmora/platform/processes/child_run.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace velmora::bgm {

VELMORA_LOGGER(analysis_log, "velmora.bgm")

std::atomic<int> FFMPEG_LIMIT_MS{120000};

namespace {

constexpr qsizetype STEP = DECODE_RATE / PEAKS_PER_SEC;

// The loudness shape of the windows' RMS levels (whole numbers on the 16-bit scale).
std::vector<float> shape_of(const std::vector<std::uint16_t>& vals) {
    std::vector<float> out;
    const auto count = qsizetype(vals.size());
    if (count == 0) return out;
    std::vector<std::uint16_t> sorted = vals;
    std::sort(sorted.begin(), sorted.end());
    double hi = sorted[size_t(std::min(count - 1, qsizetype(double(count) * 0.995)))];
    if (hi == 0.0) hi = 1.0;
    double lo = sorted[size_t(qsizetype(double(count) * 0.2))];
    const double span = std::max(hi - lo, hi * 0.25);
    lo = std::max(0.0, hi - span);
    out.reserve(size_t(count));
    for (const std::uint16_t level : vals) {
        const double v = level;
        if (v <= 0.0)
            out.push_back(0.0f);
        else if (v <= lo)
            out.push_back(float(0.15 * v / lo));
        else
            out.push_back(float(std::min(1.0, 0.15 + 0.85 * std::pow((v - lo) / span, 1.4))));
    }
    return out;
}

// The analysis windows, filled as the decoded bytes come: of every STEP samples, the loudest
// sample and the RMS level (both whole numbers on the 16-bit scale). Holds two numbers per
// window, never the samples.
class Windows {
public:
    void add(const char* data, qint64 size) {
        const auto* b = reinterpret_cast<const unsigned char*>(data);
        qint64 i = 0;
        if (_odd && size > 0) {
            sample(std::int16_t(std::uint16_t(*_odd | (b[0] << 8))));
            _odd.reset();
            i = 1;
        }
        for (; i + 1 < size; i += 2) sample(std::int16_t(std::uint16_t(b[i] | (b[i + 1] << 8))));
        if (i < size) _odd = b[i];
    }

    Analysis finish() {
        if (_in > 0) close();
        const qint64 n = _n;
        if (n < SHORTEST_DECODE) return nullptr;
        const auto count = qsizetype(_peaks.size());
        auto rec = std::make_shared<AnalysisRecord>();
        rec->shape = std::make_shared<const std::vector<float>>(shape_of(_levels));
        const auto raw_peak = [this](qsizetype i) { return _peaks[size_t(i)] / 32768.0; };
        double top = *std::max_element(_peaks.begin(), _peaks.end()) / 32768.0;
        if (top == 0.0) top = 1.0;
        const double threshold = top * std::pow(10.0, SILENCE_DB / 20.0);
        const double dur = double(n) / DECODE_RATE;
        double lead = 0.0;
        for (qsizetype i = 0; i < count; ++i)
            if (raw_peak(i) > threshold) {
                lead = std::max(0.0, double(i) / PEAKS_PER_SEC - 0.05);
                break;
            }
        if (lead > 20.0) lead = 20.0;
        double tail = dur;
        for (qsizetype i = count - 1; i >= 0; --i)
            if (raw_peak(i) > 2 * threshold) {
                tail = std::min(dur, double(i + 1) / PEAKS_PER_SEC + 0.05);
                break;
            }
        std::vector<float> peaks;
        peaks.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i) peaks.push_back(float(std::min(1.0, raw_peak(i) / top)));
        rec->peaks = std::make_shared<const std::vector<float>>(std::move(peaks));
        rec->lead = lead;
        rec->tail = tail;
        rec->dur = dur;
        return rec;
    }

private:
    void sample(std::int16_t s) {
        _hi = std::max(_hi, std::abs(int(s)));
        _sum += std::int64_t(s) * s;
        ++_n;
        if (++_in == STEP) close();
    }
    void close() {
        _peaks.push_back(std::uint16_t(_hi));
        _levels.push_back(std::uint16_t(std::trunc(std::sqrt(double(_sum) / double(_in)))));
        _hi = 0;
        _sum = 0;
        _in = 0;
    }

    std::vector<std::uint16_t> _peaks, _levels;
    int _hi = 0;
    std::int64_t _sum = 0;  // squares in 64 bits: 80 x 32768^2 does not fit in 32
    qsizetype _in = 0;      // samples in the open window
    qint64 _n = 0;
    std::optional<unsigned char> _odd;  // the first byte of a sample split between pieces
};

}  // namespace

std::vector<float> _wave_shape(const std::int16_t* a, qsizetype n, qsizetype step, qsizetype count) {
    if (count <= 0 || step <= 0) return {};
    // Window RMS on the 16-bit scale, truncated; squares summed in 64 bits.
    std::vector<std::uint16_t> vals(size_t(count), 0);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype from = std::min(n, i * step), to = std::min(n, from + step);
        if (to <= from) continue;
        std::int64_t sum = 0;
        for (qsizetype k = from; k < to; ++k) sum += std::int64_t(a[k]) * a[k];
        vals[size_t(i)] = std::uint16_t(std::trunc(std::sqrt(double(sum) / double(to - from))));
    }
    return shape_of(vals);
}

Analysis analyze_samples(const QByteArray& raw) {
    Windows windows;
    windows.add(raw.constData(), raw.size());
    return windows.finish();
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
    // Reduced as it comes: a ten-hour track takes two numbers per window, not its samples.
    Windows windows;
    const platform::ChildRun run =
        platform::run_child_streamed(ffmpeg, args, FFMPEG_LIMIT_MS.load(), [&](const char* data, qint64 n) {
            windows.add(data, n);
            return true;
        });
    if (!run.started || run.timed_out) {
        log::warning(analysis_log(), QStringLiteral("bgm analyze failed for %1: %2").arg(path, run.error));
        return nullptr;
    }
    return windows.finish();
}

}  // namespace velmora::bgm
