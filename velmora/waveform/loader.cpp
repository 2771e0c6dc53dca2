#include "velmora/waveform/loader.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/platform/processes/child_run.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>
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

namespace {

// The loudest sample of blocks of consecutive samples, gathered as the decoded bytes come. The
// blocks start one sample long; past MAX_BLOCKS of them, neighbours merge and the blocks are
// twice as long, so a decode of any length holds at most MAX_BLOCKS numbers. Up to that many
// samples (over 17 minutes at RATE) the peaks are exact; past it a block goes whole to the
// bucket its first sample falls in.
class PeakBlocks {
public:
    static constexpr qsizetype MAX_BLOCKS = qsizetype(1) << 22;

    void add(const char* data, qint64 size) {
        const auto* b = reinterpret_cast<const uchar*>(data);
        qint64 i = 0;
        if (_odd && size > 0) {
            const uchar pair[2] = {*_odd, b[0]};
            sample(qFromLittleEndian<qint16>(pair));
            _odd.reset();
            i = 1;
        }
        const uchar* p = b + i;
        const qint64 count = (size - i) / 2;
        for (qint64 k = 0; k < count;) {
            if (_left == 0) {
                if (qsizetype(_blocks.size()) == MAX_BLOCKS) merge();
                if (_block == 1) {
                    // One sample a block: written as they come, up to the next merge.
                    const qint64 room = std::min<qint64>(count - k, MAX_BLOCKS - qsizetype(_blocks.size()));
                    const size_t at = _blocks.size();
                    _blocks.resize(at + size_t(room));
                    for (qint64 j = 0; j < room; ++j) _blocks[at + size_t(j)] = loudness(p + 2 * (k + j));
                    k += room;
                    _n += room;
                    continue;
                }
                _blocks.push_back(0);
                _left = _block;
            }
            const qint64 take = std::min(_left, count - k);
            quint16 loudest = _blocks.back();
            for (qint64 j = 0; j < take; ++j) loudest = std::max(loudest, loudness(p + 2 * (k + j)));
            _blocks.back() = loudest;
            _left -= take;
            k += take;
            _n += take;
        }
        if ((size - i) % 2) _odd = b[size - 1];
    }

    QList<double> peaks() const {
        QList<double> peaks;
        if (_n == 0) return peaks;
        const qint64 step = std::max<qint64>(1, _n / BUCKETS);
        const qsizetype count = qsizetype((_n + step - 1) / step);
        peaks.reserve(count);
        double top = 0.0;
        size_t i = 0;
        for (qsizetype j = 0; j < count; ++j) {
            // The blocks that start in this bucket.
            const qint64 next = (qint64(j) + 1) * step;
            const size_t end = std::min(_blocks.size(), size_t((next + _block - 1) / _block));
            quint16 loudest = 0;
            for (; i < end; ++i) loudest = std::max(loudest, _blocks[i]);
            peaks.append(loudest / 32768.0);
            top = std::max(top, peaks.back());
        }
        if (top == 0.0) top = 1.0;
        for (double& p : peaks) p = std::min(1.0, p / top);
        return peaks;
    }

private:
    static quint16 loudness(const uchar* sample) { return quint16(std::abs(int(qFromLittleEndian<qint16>(sample)))); }

    // One sample, the first of a piece completing the byte the last piece ended with.
    void sample(int s) {
        const auto a = quint16(std::abs(s));
        if (_left > 0) {
            _blocks.back() = std::max(_blocks.back(), a);
            --_left;
        } else {
            if (qsizetype(_blocks.size()) == MAX_BLOCKS) merge();
            _blocks.push_back(a);
            _left = _block - 1;
        }
        ++_n;
    }
    void merge() {
        const size_t half = (_blocks.size() + 1) / 2;
        for (size_t i = 0; i < half; ++i)
            _blocks[i] = std::max(_blocks[2 * i], 2 * i + 1 < _blocks.size() ? _blocks[2 * i + 1] : quint16(0));
        _blocks.resize(half);
        _block *= 2;
    }

    std::vector<quint16> _blocks;
    qint64 _block = 1;  // samples per block
    qint64 _left = 0;   // samples the last block still takes
    qint64 _n = 0;      // samples seen
    std::optional<uchar> _odd;  // the first byte of a sample split between pieces
};

}  // namespace

QList<double> peaks_from_pcm(const QByteArray& pcm) {
    PeakBlocks blocks;
    blocks.add(pcm.constData(), pcm.size());
    return blocks.peaks();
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
        // Reduced as it comes: a decode of any length takes the same memory.
        PeakBlocks blocks;
        const platform::ChildRun run =
            platform::run_child_streamed(ffmpeg, ffmpeg_args(path), limit_ms, [&](const char* data, qint64 n) {
                blocks.add(data, n);
                return true;
            });
        if (!run.started) throw Error(run.error);
        if (run.timed_out)
            throw Error(QStringLiteral("ffmpeg was stopped after %1 s").arg(QString::number(limit_ms / 1000.0)));
        // The exit status doesn't matter: whatever ffmpeg wrote is used.
        if (tok != shared->token.load()) return;
        const QList<double> peaks = blocks.peaks();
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
