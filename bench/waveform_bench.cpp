// The waveform strip and loader. The strip repaints ten times a second while a song plays: one
// paint at 1920 x 56 with 1600 peaks into a picture, beside a floor that draws the same 1920
// lines with one pen. The loader's reduction of a 4-minute song (960,000 samples) beside the real
// ffmpeg decode of such a song with the same arguments, in the same run.

#include "velmora/ui/widgets/waveform.h"
#include "velmora/waveform/loader.h"
#include "tests/support/media.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include "bench/gui_bench_main.h"

#include <cmath>

using namespace velmora;

namespace {

constexpr int W = 1920;
constexpr int H = 56;
constexpr qsizetype SONG_SAMPLES = 960'000;  // 4 minutes at 4000 Hz

QList<double> song_peaks() {
    QList<double> p(1600);
    for (qsizetype i = 0; i < p.size(); ++i) p[i] = 0.5 + 0.5 * std::sin(double(i) / 23.0);
    return p;
}

void BM_StripPaint(benchmark::State& state) {
    ui::WaveformWidget w;
    w.resize(W, H);
    w.set_peaks(song_peaks());
    w.set_position(95, 240);
    QImage img(W, H, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        w.paint_strip(p);
    }
    state.SetItemsProcessed(state.iterations() * W);
}
BENCHMARK(BM_StripPaint)->Unit(benchmark::kMicrosecond);

// The floor: the same background and 1920 vertical lines of the same lengths, one pen.
void BM_StripFloorOnePen(benchmark::State& state) {
    const QList<double> peaks = song_peaks();
    QImage img(W, H, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        p.fillRect(0, 0, W, H, QColor(0x10, 0x12, 0x16));
        p.setPen(QPen(QColor(0xf0, 0xa0, 0x20), 1));
        for (int x = 0; x < W; ++x) {
            const double amp = peaks[std::min<qsizetype>(1599, qsizetype((double(x) / W) * 1600))] * (H * 0.46);
            p.drawLine(x, int(H / 2.0 - amp), x, int(H / 2.0 + amp));
        }
    }
    state.SetItemsProcessed(state.iterations() * W);
}
BENCHMARK(BM_StripFloorOnePen)->Unit(benchmark::kMicrosecond);

void BM_ReduceSong(benchmark::State& state) {
    QByteArray pcm(SONG_SAMPLES * 2, '\0');
    for (qsizetype i = 0; i < SONG_SAMPLES; ++i)
        qToLittleEndian<qint16>(qint16(20000 * std::sin(double(i) * 0.0691)),
                                reinterpret_cast<uchar*>(pcm.data()) + 2 * i);
    for (auto _ : state) benchmark::DoNotOptimize(waveform::peaks_from_pcm(pcm));
    state.SetItemsProcessed(state.iterations() * SONG_SAMPLES);
}
BENCHMARK(BM_ReduceSong)->Unit(benchmark::kMillisecond);

// ffmpeg decoding a 4-minute MP3 with the loader's arguments: the part the reduction sits beside.
void BM_FfmpegDecodeSong(benchmark::State& state) {
    static bench::ScratchDir dir;
    static const QString song = test::make_tone(dir.path() + QStringLiteral("/song.mp3"), 240.0);
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (song.isEmpty() || ffmpeg.isEmpty()) {
        state.SkipWithError("no ffmpeg");
        return;
    }
    qsizetype bytes = 0;
    for (auto _ : state) {
        QProcess p;
        p.start(ffmpeg, waveform::ffmpeg_args(song));
        p.waitForFinished(120000);
        bytes = p.readAllStandardOutput().size();
    }
    state.counters["samples"] = double(bytes / 2);
}
BENCHMARK(BM_FfmpegDecodeSong)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN()
