// Background track data: the analysis of 12,000 windows (4 minutes at 4000 samples a second)
// beside one pass summing squares, and the folder scan of 20,000 files beside a plain
// recursive listing of the same tree.

#include "velmora/bgm/analysis.h"
#include "velmora/bgm/folder_scan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

using namespace velmora;

namespace {

// Makes 4000 * 240 = 960,000 signed 16-bit samples, 1,920,000 bytes in all. The slow sine swells
// and fades the tone about once every 63 seconds, so loud and quiet stretches alternate.
QByteArray four_minutes() {
    QByteArray b;
    const int n = 4000 * 240;
    b.resize(n * 2);
    for (int i = 0; i < n; ++i) {
        // The envelope factor stays between 0 and 1, so v keeps within 12000 either way and fits
        // 16 bits.
        const int v = int(12000 * std::sin(i * 0.7) * (0.5 + 0.5 * std::sin(i / 40000.0)));
        // Low byte first: v = -2 is stored as 0xfe, 0xff.
        b[2 * i] = char(v & 0xff);
        b[2 * i + 1] = char((v >> 8) & 0xff);
    }
    return b;
}

void BM_AnalyzeSamples(benchmark::State& st) {
    const QByteArray raw = four_minutes();
    for (auto _ : st) benchmark::DoNotOptimize(bgm::analyze_samples(raw));
}
BENCHMARK(BM_AnalyzeSamples)->Unit(benchmark::kMillisecond);

void BM_FloorSumSquares(benchmark::State& st) {
    const QByteArray raw = four_minutes();
    for (auto _ : st) {
        const auto* s = reinterpret_cast<const std::int16_t*>(raw.constData());
        std::int64_t sum = 0;
        // Widened before multiplying and summed in 64 bits: 960,000 squares of up to 144,000,000
        // can far exceed 32 bits.
        for (qsizetype i = 0; i < raw.size() / 2; ++i) sum += std::int64_t(s[i]) * s[i];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FloorSumSquares)->Unit(benchmark::kMillisecond);

QString tree() {
    // Static, so both benchmarks and their repeated calls share one tree, which is deleted at
    // normal exit.
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        for (int d = 0; d < 200; ++d) {
            const QString sub = dir.path() + QStringLiteral("/Artist %1").arg(d);
            QDir().mkpath(sub);
            for (int f = 0; f < 100; ++f) {
                // The files stay empty; names and folders are all the tree provides.
                QFile file(sub + QStringLiteral("/%1 - Song.mp3").arg(f));
                file.open(QIODevice::WriteOnly);
            }
        }
        made = true;
    }
    return dir.path();
}

void BM_ScanFolder(benchmark::State& st) {
    // Fetched before the loop, so building the tree is not timed.
    const QString root = tree();
    for (auto _ : st) benchmark::DoNotOptimize(bgm::scan_folder(root));
}
BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond);

void BM_FloorListTree(benchmark::State& st) {
    const std::string root = tree().toStdString();
    for (auto _ : st) {
        size_t n = 0;
        // Folders add 0 and files add 1, so n reaches 200 * 100 = 20,000.
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) n += e.is_regular_file();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_FloorListTree)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
