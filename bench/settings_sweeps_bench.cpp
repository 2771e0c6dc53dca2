// The two whole-library statements a Save of the Settings dialog can run on a 250,000-song show
// database, each beside the sqlite3 program running the same statement on its own copy:
//   - forgetting every scan time after the tag settings changed (BM_ForgetScanTimes against
//     BM_Sqlite3ForgetScanTimes);
//   - dropping the plain audio rows when plain audio is left out (BM_DropPlainAudio against
//     BM_Sqlite3DropPlainAudio).
// Each iteration works on a fresh copy of the same library file (copied outside the timing);
// both sides open the file inside the timing.

#include "bench/bench_library.h"
#include "velmora/db/connection.h"
#include "velmora/library/row_sweeps.h"

#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

constexpr int kLibrary = 250000;

QString fresh_copy(benchmark::State& state) {
    state.PauseTiming();
    const QString copy = bench::scratch().path() + QStringLiteral("/copy.db");
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(copy + QLatin1String(suffix));
    QFile::copy(bench::library_file(kLibrary), copy);
    state.ResumeTiming();
    return copy;
}

template <int (*Sweep)(SQLite::Database&)>
void ours(benchmark::State& state) {
    for (auto _ : state) {
        const QString copy = fresh_copy(state);
        auto con = db::connect(copy);
        benchmark::DoNotOptimize(Sweep(*con));
    }
    state.SetItemsProcessed(state.iterations() * kLibrary);
}

void sqlite3(benchmark::State& state, const char* sql) {
    for (auto _ : state) {
        const QString copy = fresh_copy(state);
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {copy, QString::fromLatin1(sql)});
        if (!p.waitForFinished(300000) || p.exitCode() != 0) {
            state.SkipWithError("sqlite3 did not run");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLibrary);
}

void BM_ForgetScanTimes(benchmark::State& state) { ours<&library::forget_scan_times>(state); }
void BM_Sqlite3ForgetScanTimes(benchmark::State& state) { sqlite3(state, "UPDATE songs SET mtime = 0"); }
void BM_DropPlainAudio(benchmark::State& state) { ours<&library::drop_plain_audio_rows>(state); }
void BM_Sqlite3DropPlainAudio(benchmark::State& state) {
    sqlite3(state, "DELETE FROM songs WHERE lower(ext) IN ('.mp3', '.ogg', '.wav', '.flac', '.m4a', '.aac', '.wma')");
}

}  // namespace

BENCHMARK(BM_ForgetScanTimes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sqlite3ForgetScanTimes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DropPlainAudio)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sqlite3DropPlainAudio)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
