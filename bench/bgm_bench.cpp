// Background music over a long playlist: one engine step and one look at the next song with
// shuffle on, over 50,000 songs of which 500 would not play, beside the floor of one pass that
// hashes the same paths.

#include "velmora/bgm/engine.h"

#include <QCoreApplication>
#include <QHash>
#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

constexpr int SONGS = 50000;
constexpr int BAD = 500;

QStringList playlist() {
    QStringList list;
    list.reserve(SONGS);
    for (int i = 0; i < SONGS; ++i)
        list << QStringLiteral("/music/Artist %1/Album %2/%3 - A Song Title.mp3").arg(i % 900).arg(i % 37).arg(i);
    return list;
}

std::unique_ptr<bgm::BackgroundMusic> engine() {
    auto m = std::make_unique<bgm::BackgroundMusic>(nullptr, QStringLiteral("mpv"), json::Json{{"bgm_shuffle", true}});
    m->seed(1);
    m->seam().tracks = playlist();
    for (int i = 0; i < BAD; ++i) m->seam().bad.insert(m->tracks()[i * (SONGS / BAD)]);
    m->seam().decks[0].path = m->tracks()[7];
    m->seam().decks[0].paused = false;
    m->seam().level = 60.0;
    return m;
}

void BM_Tick(benchmark::State& state) {
    auto m = engine();
    m->upcoming();
    for (auto _ : state) m->tick();
}
BENCHMARK(BM_Tick);

void BM_Upcoming(benchmark::State& state) {
    auto m = engine();
    m->upcoming();
    for (auto _ : state) benchmark::DoNotOptimize(m->upcoming());
}
BENCHMARK(BM_Upcoming);

// The floor: one pass hashing every path.
void BM_HashFloor(benchmark::State& state) {
    const QStringList list = playlist();
    for (auto _ : state) {
        size_t h = 0;
        for (const QString& p : list) h ^= qHash(p);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_HashFloor);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
