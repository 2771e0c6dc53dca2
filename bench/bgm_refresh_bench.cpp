// The Background Music window's refresh runs every 150 ms on the GUI thread while music plays.
// One pass of a shown window with a 2,000-song playlist (4-minute analyses, lyrics and sung spans
// for the two songs on the lanes):
//   - nothing changed since the last pass,
//   - the playing song changed (the next one moved up: rows re-marked, waves handed over),
// each beside its floor in the same run: one pass over the 2,000 rows comparing each row's text
// with a ready text. BM_Ratios times the three alternately and reports the ratios and the pass
// time as a share of the 150 ms tick.

#include "velmora/bgm/engine.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/playlist_list.h"

#include <QElapsedTimer>
#include <QListWidgetItem>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "bench/gui_bench_main.h"

#include <memory>
#include <vector>

using namespace velmora;
using ui::bgm_window::BgmWindow;

namespace {

constexpr int SONGS = 2000;

bgm::Analysis analysis(double phase) {
    auto rec = std::make_shared<bgm::AnalysisRecord>();
    std::vector<float> v(size_t(240 * bgm::PEAKS_PER_SEC));
    for (size_t i = 0; i < v.size(); ++i) v[i] = float((i * 7 + size_t(phase * 13)) % 100) / 100.0f;
    rec->peaks = std::make_shared<const std::vector<float>>(std::move(v));
    rec->lead = 1.5;
    return rec;
}

struct Shown {
    bgm::KaraokeView k;
    bgm::BackgroundMusic m{&k, QStringLiteral("mpv"), json::Json{{"bgm_volume", 60}}};
    std::unique_ptr<BgmWindow> w;
    QStringList paths;
    int playing = 0;
    Shown() {
        for (int i = 0; i < SONGS; ++i)
            paths << QStringLiteral("/music/Artist %1 - Song number %1.mp3").arg(i);
        m.seam().tracks = paths;
        for (int i = 0; i < 3; ++i) {
            m.seam().info.store(paths[i], analysis(i));
            std::vector<std::pair<double, QString>> lines;
            for (double t = 10; t < 230; t += 3.5) lines.emplace_back(t, QStringLiteral("A line sung at %1").arg(t));
            m.seam().lyrics.store(paths[i], std::make_shared<const std::vector<std::pair<double, QString>>>(lines));
        }
        // Requests find everything known or pending: no worker starts.
        for (const QString& p : paths) m.seam()._lyr_busy.insert(p);
        w = std::make_unique<BgmWindow>(&m, nullptr, [](const json::Json&) {});
        w->_rt->stop();
        w->_smooth->stop();
        w->resize(1400, 800);
        w->show();
        play(0);
        w->refresh();
    }
    void play(int i) {
        playing = i;
        m.seam().deck.path = paths[i];
        m.seam().deck.pos = 30.0;
        m.seam().deck.dur = 240.0;
        m.seam().deck.paused = false;
        m.seam().level = 60.0;
        m.seam()._last = paths[i];
    }
    // The next song moves up (the two first songs take turns).
    void next_song() { play((playing + 1) % 2); }
};

struct Floor {
    QListWidget list;
    QStringList want;
    Floor() {
        for (int i = 0; i < SONGS; ++i) {
            const QString t = QStringLiteral("Artist %1 - Song number %1").arg(i);
            list.addItem(t);
            want << t;
        }
    }
    int pass() {
        int same = 0;
        for (int i = 0; i < SONGS; ++i) same += list.item(i)->text() == want[i];
        return same;
    }
};

void BM_RefreshUnchanged(benchmark::State& state) {
    Shown s;
    for (auto _ : state) s.w->refresh();
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMicrosecond);

void BM_RefreshSongChanged(benchmark::State& state) {
    Shown s;
    for (auto _ : state) {
        s.next_song();
        s.w->refresh();
    }
}
BENCHMARK(BM_RefreshSongChanged)->Unit(benchmark::kMicrosecond);

void BM_RowTextsFloor(benchmark::State& state) {
    Floor f;
    for (auto _ : state) benchmark::DoNotOptimize(f.pass());
}
BENCHMARK(BM_RowTextsFloor)->Unit(benchmark::kMicrosecond);

void BM_Ratios(benchmark::State& state) {
    Shown same, moving;
    Floor floor;
    double same_ns = 0, moving_ns = 0, floor_ns = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        same.w->refresh();
        same_ns += double(t.nsecsElapsed());
        moving.next_song();
        t.start();
        moving.w->refresh();
        moving_ns += double(t.nsecsElapsed());
        t.start();
        benchmark::DoNotOptimize(floor.pass());
        floor_ns += double(t.nsecsElapsed());
    }
    const double n = double(state.iterations());
    state.counters["unchanged_us"] = same_ns / n / 1e3;
    state.counters["changed_us"] = moving_ns / n / 1e3;
    state.counters["floor_us"] = floor_ns / n / 1e3;
    state.counters["unchanged_over_floor"] = same_ns / floor_ns;
    state.counters["changed_over_floor"] = moving_ns / floor_ns;
    state.counters["unchanged_share_of_150ms"] = same_ns / n / 150e6;
    state.counters["changed_share_of_150ms"] = moving_ns / n / 150e6;
}
BENCHMARK(BM_Ratios)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN()
