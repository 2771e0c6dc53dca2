// The waveform lanes repaint about thirty times a second on the GUI thread while music plays.
// At 1920 x 110, with 4-minute songs in both lanes, sung spans and lyrics:
//   - one frame of steady play (strips cached, the play position advancing 1/60 s a frame),
//   - the same with the Up Next lane waiting at a 2 s lead,
//   - one strip drawn afresh (three views at 1920 px),
// each beside its floor in the same run: for a frame, the same-size fill plus two drawPixmap of
// lane-sized strips; for a strip, a transparent picture of its size filled with the same number
// of vertical lines in one pen. BM_Ratios times each pair alternately and reports the ratios
// and the frame's share of a 60 Hz frame (16.7 ms).

#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/lanes.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include "bench/gui_bench_main.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace velmora;
using ui::bgm_window::ZoomWaves;

namespace {

constexpr int W = 1920;
constexpr int H = 110;
constexpr double SONG = 240.0;
// The lanes' heights at 110 px: split at 66, 4 px margins.
constexpr int NOW_H = 58;
constexpr int NEXT_H = 36;

bgm::Peaks song_peaks(double phase) {
    std::vector<float> v(static_cast<size_t>(SONG * bgm::PEAKS_PER_SEC));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(0.5 + 0.45 * std::sin(double(i) / 37.0 + phase) * std::cos(double(i) / 301.0));
    return std::make_shared<const std::vector<float>>(std::move(v));
}

bgm::Spans song_spans() {
    std::vector<std::pair<double, double>> v;
    for (double t = 12.0; t < SONG; t += 20.0) v.emplace_back(t, t + 12.0);
    return std::make_shared<const std::vector<std::pair<double, double>>>(std::move(v));
}

bgm::LyricLines song_lyrics() {
    std::vector<std::pair<double, QString>> v;
    for (double t = 12.0; t < SONG; t += 3.5) v.emplace_back(t, QStringLiteral("A line of the song sung at %1 seconds").arg(t));
    return std::make_shared<const std::vector<std::pair<double, QString>>>(std::move(v));
}

// The lanes as they stand during steady play, the next song waiting at `lead`.
struct Lanes {
    ZoomWaves z;
    QImage img{W, H, QImage::Format_ARGB32_Premultiplied};
    explicit Lanes(double lead) {
        z.setMinimumHeight(84);  // as the window holds it
        z.resize(W, H);
        z.now_peaks = song_peaks(0.0);
        z.next_peaks = song_peaks(1.0);
        z.now_spans = song_spans();
        z.next_spans = song_spans();
        z.now_lyrics = song_lyrics();
        z.next_lyrics = song_lyrics();
        z.pos = 60.0;
        z.next_lead = lead;
        z.next_cued = true;
        frame();  // draws the strips once
    }
    void frame() {
        z.pos += 1.0 / 60.0;
        if (z.pos > SONG - 20.0) z.pos = 60.0;
        z.render(&img);
    }
};

struct Floor {
    QImage img{W, H, QImage::Format_ARGB32_Premultiplied};
    QPixmap now{W, NOW_H}, next{W, NEXT_H};
    Floor() {
        now.fill(Qt::transparent);
        next.fill(Qt::transparent);
    }
    void frame() {
        QPainter p(&img);
        p.fillRect(0, 0, W, H, QColor(0x0d, 0x0e, 0x11));
        p.drawPixmap(-W, 4, now);
        p.drawPixmap(-W, 70, next);
    }
};

struct StripDraw {
    ZoomWaves z;
    bgm::Peaks peaks = song_peaks(0.0);
    bgm::Spans spans = song_spans();
    StripDraw() { z.resize(W, H); }
    void draw() {
        z._cache.reset();
        benchmark::DoNotOptimize(z.strip(QStringLiteral("now"), peaks, NOW_H, QColor(0xf0, 0xa0, 0x20), 100.0, spans));
    }
};

void strip_floor() {
    QPixmap pm(3 * W, NOW_H);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(0xf0, 0xa0, 0x20), 1));
    for (int x = 0; x < 3 * W; ++x) p.drawLine(x, 10, x, 48);
}

void BM_SteadyFrame(benchmark::State& state) {
    Lanes l(30.0);
    for (auto _ : state) l.frame();
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

void BM_SteadyFrameNextAtTwoSeconds(benchmark::State& state) {
    Lanes l(2.0);
    for (auto _ : state) l.frame();
}
BENCHMARK(BM_SteadyFrameNextAtTwoSeconds)->Unit(benchmark::kMicrosecond);

void BM_FrameFloor(benchmark::State& state) {
    Floor f;
    for (auto _ : state) f.frame();
}
BENCHMARK(BM_FrameFloor)->Unit(benchmark::kMicrosecond);

void BM_StripRedraw(benchmark::State& state) {
    StripDraw s;
    for (auto _ : state) s.draw();
}
BENCHMARK(BM_StripRedraw)->Unit(benchmark::kMicrosecond);

void BM_StripFloor(benchmark::State& state) {
    for (auto _ : state) strip_floor();
}
BENCHMARK(BM_StripFloor)->Unit(benchmark::kMicrosecond);

// Each measure and its floor timed alternately in every iteration, so machine load hits them
// alike; 60 frames (one second of play at 60 Hz) a round.
void BM_Ratios(benchmark::State& state) {
    Lanes steady(30.0), early(2.0);
    Floor floor;
    StripDraw strip;
    double steady_ns = 0, early_ns = 0, floor_ns = 0, strip_ns = 0, strip_floor_ns = 0;
    long frames = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            t.start();
            steady.frame();
            steady_ns += double(t.nsecsElapsed());
            t.start();
            early.frame();
            early_ns += double(t.nsecsElapsed());
            t.start();
            floor.frame();
            floor_ns += double(t.nsecsElapsed());
        }
        frames += 60;
        t.start();
        strip.draw();
        strip_ns += double(t.nsecsElapsed());
        t.start();
        strip_floor();
        strip_floor_ns += double(t.nsecsElapsed());
    }
    const double rounds = double(state.iterations());
    state.counters["frame_us"] = steady_ns / double(frames) / 1e3;
    state.counters["floor_us"] = floor_ns / double(frames) / 1e3;
    state.counters["frame_over_floor"] = steady_ns / floor_ns;
    state.counters["early_next_over_floor"] = early_ns / floor_ns;
    state.counters["frame_share_of_16_7ms"] = steady_ns / double(frames) / 16.7e6;
    state.counters["early_share_of_16_7ms"] = early_ns / double(frames) / 16.7e6;
    state.counters["strip_us"] = strip_ns / rounds / 1e3;
    state.counters["strip_floor_us"] = strip_floor_ns / rounds / 1e3;
    state.counters["strip_over_floor"] = strip_ns / strip_floor_ns;
}
BENCHMARK(BM_Ratios)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN()
