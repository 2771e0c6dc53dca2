#include "velmora/waveform/loader.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/platform/child_run.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace velmora::waveform {

VELMORA_LOGGER(logger, "velmora.waveform")

// What a worker shares with the loader: the newest token, and the loader itself while it lives
// (cleared under the lock by its destructor, so a send never reaches a loader that is gone).
struct WaveformLoader::Shared {
    std::atomic<int> token{0};
    std::mutex lock;
    WaveformLoader* owner = nullptr;
};

QStringList ffmpeg_args(const QString& path) {
    return {QStringLiteral("-v"),  QStringLiteral("quiet"), QStringLiteral("-nostdin"), QStringLiteral("-i"),
            path,                  QStringLiteral("-vn"),   QStringLiteral("-ac"),      QStringLiteral("1"),
            QStringLiteral("-ar"), QString::number(RATE),   QStringLiteral("-f"),       QStringLiteral("s16le"),
            QStringLiteral("-")};
}

QList<double> peaks_from_pcm(const QByteArray& pcm) {
    const qsizetype n = pcm.size() / 2;
    QList<double> peaks;
    if (n == 0) return peaks;
    const auto* bytes = reinterpret_cast<const uchar*>(pcm.constData());
    const qsizetype step = std::max<qsizetype>(1, n / BUCKETS);
    peaks.reserve(n / step + 1);
    double top = 0.0;
    for (qsizetype start = 0; start < n; start += step) {
        const qsizetype end = std::min(n, start + step);
        int hi = -32768, lo = 32767;
        for (qsizetype i = start; i < end; ++i) {
            const int s = qFromLittleEndian<qint16>(bytes + 2 * i);
            hi = std::max(hi, s);
            lo = std::min(lo, s);
        }
        const double raw = std::max(hi, -lo) / 32768.0;
        top = std::max(top, raw);
        peaks.append(raw);
    }
    if (top == 0.0) top = 1.0;
    for (double& p : peaks) p = std::min(1.0, p / top);
    return peaks;
}

WaveformLoader::WaveformLoader(const QString& ffmpeg, QObject* parent)
    : QObject(parent), _ffmpeg(ffmpeg), _shared(std::make_shared<Shared>()) {
    _shared->owner = this;
}

WaveformLoader::~WaveformLoader() {
    const std::lock_guard<std::mutex> hold(_shared->lock);
    _shared->owner = nullptr;
}

int WaveformLoader::token() const { return _shared->token.load(); }

int WaveformLoader::load(const QString& path) {
    const int tok = _shared->token.fetch_add(1) + 1;
    // A web address never goes to ffmpeg (it would fetch it): like a file without audio, the
    // request simply brings no peaks.
    if (_ffmpeg.isEmpty() || path.isEmpty() || text::is_web_path(path)) return tok;
    std::thread worker = threads::start_thread(
        QStringLiteral("Waveform"),
        [shared = _shared, tok, ffmpeg = _ffmpeg, path, limit = _limit_ms] { _work(shared, tok, ffmpeg, path, limit); });
    worker.detach();
    return tok;
}

void WaveformLoader::_work(const std::shared_ptr<Shared>& shared, int tok, const QString& ffmpeg, const QString& path,
                           int limit_ms) {
    try {
        const platform::ChildRun run = platform::run_child(ffmpeg, ffmpeg_args(path), limit_ms);
        if (!run.started) throw Error(run.error);
        if (run.timed_out)
            throw Error(QStringLiteral("ffmpeg was stopped after %1 s").arg(QString::number(limit_ms / 1000.0)));
        // The exit status doesn't matter: whatever ffmpeg wrote is used.
        if (tok != shared->token.load()) return;
        const QList<double> peaks = peaks_from_pcm(run.out);
        if (peaks.isEmpty()) return;
        const std::lock_guard<std::mutex> hold(shared->lock);
        if (shared->owner) Q_EMIT shared->owner->ready(tok, peaks);
    } catch (const std::exception& e) {
        log::warning(logger(), QStringLiteral("Waveform failed for %1: %2")
                                   .arg(log::plain(path), QString::fromUtf8(e.what())));
    } catch (...) {
        log::warning(logger(), QStringLiteral("Waveform failed for %1: %2")
                                   .arg(log::plain(path), QStringLiteral("unknown error")));
    }
}

}  // namespace velmora::waveform

#include "moc_loader.cpp"
