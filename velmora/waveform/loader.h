#pragma once
// Loads the waveform peaks of the song that has just started. Each `load` hands out a token
// (1, 2, 3, ...) and runs ffmpeg on a thread of its own ("Waveform") that decodes the audio to
// 4000 Hz mono and reduces it to about 1600 peaks from 0 to 1; the result comes back through
// `ready` with its token, and only the newest request's result is ever sent.
//
// The loader lives on the GUI thread; its workers never touch it directly and may outlive it
// (a worker that ends after the loader is gone sends nothing).

#include "velmora/config/paths.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::waveform {

// Sample rate ffmpeg resamples to, Hz.
inline constexpr int RATE = 4000;
// Number of peaks aimed at.
inline constexpr int BUCKETS = 1600;
// Process-creation flags of the ffmpeg child: no console window on Windows.
inline constexpr unsigned NO_WINDOW = config::IS_WINDOWS ? 0x08000000u : 0u;
// How long one decode may run before ffmpeg is stopped, ms.
inline constexpr int TIME_LIMIT_MS = 120'000;

// ffmpeg's arguments after its own path: quiet, no standard input, the file, no video, one
// channel at RATE, raw signed 16-bit little-endian samples to standard output.
QStringList ffmpeg_args(const QString& path);

// The peaks of raw s16le samples (a last odd byte is ignored): one per bucket of
// max(1, n / BUCKETS) samples, the loudest exactly 1.0, silence all 0.0. Empty without samples.
// Worked out in a fixed amount of memory, as the loader does while ffmpeg decodes: exact up to
// 2^22 samples; past that, each bucket takes the samples of the blocks of 2, 4, ... samples
// that start in it.
QList<double> peaks_from_pcm(const QByteArray& pcm);

class WaveformLoader : public QObject {
    Q_OBJECT
public:
    // ffmpeg: the decoder's path (empty: loading is off).
    explicit WaveformLoader(const QString& ffmpeg = QString(), QObject* parent = nullptr);
    ~WaveformLoader() override;

    // Asks for the peaks of a file and answers the request's token at once. With no ffmpeg, an
    // empty path or a web address nothing starts, but the token still makes every older
    // request stale.
    int load(const QString& path);
    // The former name of load.
    int request(const QString& path) { return load(path); }

    const QString& ffmpeg() const { return _ffmpeg; }
    // The newest token handed out (0 before the first load).
    int token() const;
    // The decode time limit for requests started from now on (tests shorten it).
    void set_time_limit_ms(int ms) { _limit_ms = ms; }

Q_SIGNALS:
    // Sent from the worker thread, at most once per token and only with peaks; receivers on the
    // GUI thread get it queued.
    void ready(int tok, const QList<double>& peaks);

private:
    struct Shared;
    // The worker's body: decode, drop a stale result, reduce, send.
    static void _work(const std::shared_ptr<Shared>& shared, int tok, const QString& ffmpeg, const QString& path,
                      int limit_ms);

    QString _ffmpeg;
    int _limit_ms = TIME_LIMIT_MS;
    std::shared_ptr<Shared> _shared;
};

}  // namespace velmora::waveform
