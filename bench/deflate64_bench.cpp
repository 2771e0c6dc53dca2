// Decoding speed of large Deflate64 zip members made by the real 7z, in MB/s of output.
// The members are made once and kept in the temp folder (velmora-deflate64-bench/).
// To compare with 7-Zip's own decoder on the same member:
//   time 7z t /tmp/velmora-deflate64-bench/text.txt.zip   (and song.cdg.zip)

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <zip.h>

#include "tests/support/deflate_fixtures.h"
#include "velmora/zip/deflate64.h"

using namespace velmora;

namespace {

struct Member {
    QByteArray raw;
    qint64 size = 0;
    zip_t* zip = nullptr;
};

// The zip of `name` in the bench folder, made with 7z when it is missing.
Member load(const QString& name, QByteArray (*make)()) {
    const QString dir = QDir::temp().filePath(QStringLiteral("velmora-deflate64-bench"));
    QDir().mkpath(dir);
    const QString zip_path = QDir(dir).filePath(name + QStringLiteral(".zip"));
    if (!QFile::exists(zip_path)) {
        test::make_7z_zip(dir, name, make());
        QFile::remove(QDir(dir).filePath(name));
    }
    Member m;
    int err = 0;
    m.zip = zip_open(zip_path.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!m.zip) return m;
    zip_stat_t st;
    zip_stat_index(m.zip, 0, 0, &st);
    m.size = static_cast<qint64>(st.size);
    m.raw = zip::raw_member(m.zip, 0);
    return m;
}

const Member& text_member() {
    static Member m = load(QStringLiteral("text.txt"), [] { return test::make_text(48 << 20); });
    return m;
}
const Member& cdg_member() {
    // About 40 MB: a long CD+G song track.
    static Member m = load(QStringLiteral("song.cdg"), [] { return test::make_cdg_like(1'750'000); });
    return m;
}

void run_inflate(benchmark::State& state, const Member& m) {
    if (!m.zip) {
        state.SkipWithError("could not make the member with 7z");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(zip::inflate64(m.raw, m.size));
    state.SetBytesProcessed(state.iterations() * m.size);
    state.counters["compressed_MB"] = static_cast<double>(m.raw.size()) / 1e6;
}

void run_read_member(benchmark::State& state, const Member& m) {
    if (!m.zip) {
        state.SkipWithError("could not make the member with 7z");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(zip::read_member(m.zip, 0));
    state.SetBytesProcessed(state.iterations() * m.size);
}

void BM_Inflate64Text(benchmark::State& state) { run_inflate(state, text_member()); }
void BM_Inflate64Cdg(benchmark::State& state) { run_inflate(state, cdg_member()); }
void BM_ReadMemberText(benchmark::State& state) { run_read_member(state, text_member()); }
void BM_ReadMemberCdg(benchmark::State& state) { run_read_member(state, cdg_member()); }

}  // namespace

BENCHMARK(BM_Inflate64Text)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Inflate64Cdg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadMemberText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadMemberCdg)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
