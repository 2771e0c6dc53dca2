// Song-file hot paths: file-name parsing (every file of a library scan), looking into a zip
// (every zip of a scan), and the extraction cache (a queued zip, cached and first time).

#include "velmora/config/paths.h"
#include "velmora/library/names.h"
#include "velmora/library/zips.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

// The benchmark library may call a benchmark function several times while it settles the iteration
// count, so the zip is built once and its path kept for later calls.
QString make_song_zip() {
    static QString zip;
    if (!zip.isEmpty()) return zip;
    QByteArray mp3(5 * 1024 * 1024, Qt::Uninitialized);
    quint32 x = 1;
    for (auto& c : mp3) {
        // Unsigned arithmetic wraps, so the bytes are the same in every run. The top byte is used
        // because the low bits of such a generator repeat quickly; the mask keeps six bits, values
        // 0 to 63. The first step gives x = 1015568748, whose top byte is 60.
        x = x * 1664525u + 1013904223u;
        c = char((x >> 24) & 0x3F);  // partly compressible, like real audio in a zip
    }
    zip = test::make_temp_dir("bench") + "/song.zip";
    test::write_zip(zip, {{"Disc/Song.cdg", test::cdg_bytes(60000)}, {"Disc/Song.mp3", mp3}});
    return zip;
}

void BM_ParseFilename(benchmark::State& state) {
    const QStringList stems{"QX123-05 - Glass Orchard - Lantern Road", "01. Lantern Road-Glass Orchard",
                            "Glass_Orchard_-_Lantern_Road", "10 Lanterns - Lantern Road",
                            "Glass Orchard - Lantern Road - Live - Encore", "Lantern Road"};
    qsizetype i = 0;
    for (auto _ : state) {
        // Goes round the six name shapes in turn, so the reported time is a mean over them and not
        // the cost of one shape.
        benchmark::DoNotOptimize(library::parse_filename(stems[i++ % stems.size()]));
    }
}
BENCHMARK(BM_ParseFilename);

void BM_ZipMembers(benchmark::State& state) {
    const QString zip = make_song_zip();
    for (auto _ : state) benchmark::DoNotOptimize(library::zip_members(zip));
}
BENCHMARK(BM_ZipMembers);

void BM_ExtractCached(benchmark::State& state) {
    const QString zip = make_song_zip();
    // Fills the cache before timing starts, so this benchmark does not depend on which others ran
    // before it.
    library::extract_zip(zip);
    for (auto _ : state) benchmark::DoNotOptimize(library::extract_zip(zip));
}
BENCHMARK(BM_ExtractCached);

void BM_ExtractFirstTime(benchmark::State& state) {
    const QString zip = make_song_zip();
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied before every iteration, since the extraction of the one before would otherwise
        // be found in the cache. The pause keeps the deletion out of the time.
        QDir(config::ZIP_CACHE_DIR()).removeRecursively();
        QDir().mkpath(config::ZIP_CACHE_DIR());
        state.ResumeTiming();
        benchmark::DoNotOptimize(library::extract_zip(zip));
    }
}
BENCHMARK(BM_ExtractFirstTime)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX"));
    // Set before the application object exists and before a benchmark runs, so code that reads
    // this variable gets the temporary profile. The directory is declared first and so outlives
    // both.
    qputenv("XDG_CONFIG_HOME", profile.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
