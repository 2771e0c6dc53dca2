// CD+G decode and draw: a whole four-minute song, seeking to the middle and back, and one
// frame painted into four full-HD views. ffmpeg's own decode of the same stream runs beside
// the decode figure (its time includes starting the process; the 10-packet run shows that part).

#include "velmora/cdg/decoder.h"
#include "velmora/cdg/renderer.h"
#include "velmora/ui/cdg_view.h"
#include "tests/support/cdg_stream.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/gui_bench_main.h"

#include <memory>
#include <vector>

using namespace velmora;

namespace {

constexpr int SONG_SECONDS = 240;  // 72,000 packets

const QByteArray& song() {
    static const QByteArray bytes = test::song_cdg(SONG_SECONDS);
    return bytes;
}

QTemporaryDir& temp() {
    static bench::ScratchDir dir(QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX"));
    return dir;
}

QString song_file(qint64 packets) {
    const QString path = temp().filePath(QStringLiteral("song-%1.cdg").arg(packets));
    if (!QFile::exists(path)) {
        QDir().mkpath(temp().path());  // in case something tidied the temporary folder meanwhile
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(song().left(packets * cdg::PACKET));
    }
    return path;
}

void BM_DecodeWholeSong(benchmark::State& state) {
    for (auto _ : state) {
        cdg::CdgDecoder d(song());
        d.seek_packet(d.n_packets());
        benchmark::DoNotOptimize(d.screen().data());
    }
    state.SetItemsProcessed(state.iterations() * (song().size() / cdg::PACKET));
}
BENCHMARK(BM_DecodeWholeSong)->Unit(benchmark::kMillisecond);

void BM_DecodeRandomStream(benchmark::State& state) {
    static const QByteArray bytes = test::random_cdg(1, qint64(SONG_SECONDS) * cdg::PPS);
    for (auto _ : state) {
        cdg::CdgDecoder d(bytes);
        d.seek_packet(d.n_packets());
        benchmark::DoNotOptimize(d.screen().data());
    }
    state.SetItemsProcessed(state.iterations() * (bytes.size() / cdg::PACKET));
}
BENCHMARK(BM_DecodeRandomStream)->Unit(benchmark::kMillisecond);

// ffmpeg -i x.cdg -f null - on the same song (and on 10 packets: the cost of starting ffmpeg).
void BM_FfmpegDecode(benchmark::State& state) {
    const QString path = song_file(state.range(0));
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                           QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-i"),
                                           path, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
}
BENCHMARK(BM_FfmpegDecode)->Arg(SONG_SECONDS * cdg::PPS)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The host seeks from minute one to the middle of the song and back: a forward walk of 18,000
// packets, then a rewind through the snapshot at or below minute one.
void BM_SeekToTheMiddleAndBack(benchmark::State& state) {
    const qint64 minute = 60 * cdg::PPS;
    const qint64 middle = SONG_SECONDS * cdg::PPS / 2;
    cdg::CdgDecoder d(song());
    d.seek_packet(d.n_packets());  // every snapshot in place, as after playing the song once
    d.seek_packet(minute);
    for (auto _ : state) {
        d.seek_packet(middle);
        d.seek_packet(minute);
        benchmark::DoNotOptimize(d.screen().data());
    }
}
BENCHMARK(BM_SeekToTheMiddleAndBack)->Unit(benchmark::kMicrosecond);

// Only the rewind: from the end back to the middle (one restore and at most 1199 packets).
void BM_RewindToTheMiddle(benchmark::State& state) {
    const qint64 middle = SONG_SECONDS * cdg::PPS / 2 + 700;
    cdg::CdgDecoder d(song());
    d.seek_packet(d.n_packets());
    for (auto _ : state) {
        state.PauseTiming();
        d.seek_packet(d.n_packets());
        state.ResumeTiming();
        d.seek_packet(middle);
        benchmark::DoNotOptimize(d.screen().data());
    }
}
BENCHMARK(BM_RewindToTheMiddle)->Unit(benchmark::kMicrosecond);

// One changed frame: the renderer takes the picture once (colours resolved once), then four
// 1920x1080 views each paint it scaled, as the audience screens and the preview do.
void BM_PaintOneFrameIntoFourViews(benchmark::State& state) {
    cdg::CdgRenderer r;
    if (!r.load(song_file(SONG_SECONDS * cdg::PPS))) {
        state.SkipWithError("cannot load the song");
        return;
    }
    r.clock(30.0, false, 1.0);
    std::vector<std::unique_ptr<ui::CdgView>> views;
    std::vector<QImage> screens;
    for (int i = 0; i < 4; ++i) {
        views.push_back(std::make_unique<ui::CdgView>(r));
        views.back()->resize(1920, 1080);
        screens.emplace_back(1920, 1080, QImage::Format_RGB32);
    }
    for (auto _ : state) {
        r.tick(true);
        for (int i = 0; i < 4; ++i) views[i]->render(&screens[i]);
        benchmark::DoNotOptimize(screens[3].constBits());
    }
}
BENCHMARK(BM_PaintOneFrameIntoFourViews)->Unit(benchmark::kMillisecond);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN()
