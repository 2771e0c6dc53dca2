// The own-music index at a big DJ folder's size, 100,000 files (100 folders of 1,000), each
// beside its floor in the same run:
// - an unchanged refresh (walked again at once, force) against a raw recursive directory walk
//   that reads the status of every file;
// - writing and reading the index file of 100,000 entries (pauses off) against a plain JSON
//   dump and parse of the same text (nlohmann's own, sorted-key objects);
// - find over 100,000 entries against only splitting each entry's search text into words.
// Pauses go to a sleeper that does nothing, so the figures are the index's own work.

#include "velmora/base/json.h"
#include "velmora/music_index/music_index.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

using namespace velmora;
using namespace velmora::music_index;

namespace {

constexpr int FOLDERS = 100;
constexpr int PER_FOLDER = 1000;

struct Tree {
    QTemporaryDir tmp{QDir::tempPath() + QStringLiteral("/velmora-music-bench-XXXXXX")};
    QString root;
    Tree() {
        root = tmp.path() + QStringLiteral("/Music");
        for (int d = 0; d < FOLDERS; ++d) {
            const QString dir = QStringLiteral("%1/Artist %2/Album %3").arg(root).arg(d % 37).arg(d);
            QDir().mkpath(dir);
            for (int i = 0; i < PER_FOLDER; ++i) {
                QFile f(QStringLiteral("%1/%2 - Title %3.mkv").arg(dir).arg(i % 20 + 1, 2, 10, QLatin1Char('0')).arg(d * PER_FOLDER + i));
                f.open(QIODevice::WriteOnly);
            }
        }
        set_sleeper([](double) {});
        refresh({root}, std::nullopt, true);  // the first walk: every entry is new
    }
};

Tree& tree() {
    static Tree t;
    return t;
}

std::vector<std::pair<QString, EntryPtr>> snapshot() {
    std::lock_guard lock(_lock);
    return _files.items();
}

void BM_RefreshUnchanged(benchmark::State& state) {
    Tree& t = tree();
    for (auto _ : state) refresh({t.root}, std::nullopt, true);
    state.counters["files"] = double(snapshot().size());
}

void BM_FloorRawWalk(benchmark::State& state) {
    Tree& t = tree();
    namespace fs = std::filesystem;
    for (auto _ : state) {
        std::int64_t total = 0;
        for (const auto& de : fs::recursive_directory_iterator(QFile::encodeName(t.root).toStdString())) {
            struct stat sb {};
            if (::stat(de.path().c_str(), &sb) == 0) total += sb.st_size + sb.st_mtim.tv_nsec;
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_WriteIndex(benchmark::State& state) {
    tree();
    const auto snap = snapshot();
    for (auto _ : state) benchmark::DoNotOptimize(_write_index(snap));
    state.SetBytesProcessed(state.iterations() * _write_index(snap).size());
}

void BM_FloorJsonDump(benchmark::State& state) {
    tree();
    const nlohmann::json doc = nlohmann::json::parse(_write_index(snapshot()).toStdString());
    for (auto _ : state) benchmark::DoNotOptimize(doc.dump());
}

void BM_ReadIndex(benchmark::State& state) {
    tree();
    const QByteArray text = _write_index(snapshot());
    for (auto _ : state) benchmark::DoNotOptimize(_read_index(text));
}

void BM_FloorJsonParse(benchmark::State& state) {
    tree();
    const std::string text = _write_index(snapshot()).toStdString();
    // nlohmann's plain (sorted-key) object: its ordered object would insert 100,000 members one
    // linear search at a time.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}

void BM_Find(benchmark::State& state) {
    Tree& t = tree();
    for (auto _ : state) benchmark::DoNotOptimize(find({t.root}, QStringLiteral("Artist 5"), QStringLiteral("Title 5005")));
}

void BM_FloorSplitWords(benchmark::State& state) {
    tree();
    const auto snap = snapshot();
    for (auto _ : state) {
        qsizetype n = 0;
        for (const auto& [path, e] : snap) n += e->h.split(u' ', Qt::SkipEmptyParts).size();
        benchmark::DoNotOptimize(n);
    }
}

}  // namespace

BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FloorRawWalk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteIndex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FloorJsonDump)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadIndex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FloorJsonParse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FloorSplitWords)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // The index file goes into a throw-away profile, never the real one.
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/velmora-music-bench-profile-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", profile.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
