// Unpacking speed of large Deflate64 zip members made by the real 7z, in MB/s of content,
// beside 7-Zip's own test of the same zip ("7zz t", which decodes and checks the CRC-32) in the
// same run. The members are made once and kept in the temp folder (velmora-deflate64-bench/).
//
//   Inflate64*   the decoder alone, compressed bytes in memory to content in memory
//   ReadMember*  zip::read_member: the member streamed from the zip into memory, CRC checked
//   Extract*     zip::stream_member into a file, as the song cache unpacks it
//   SevenZip*    "7zz t" on the zip, a process of its own (wall time); measured first, so that
//                ReadMember* and Extract* show their speed over it as "vs_7zz" (goal: 1.5 and up)

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <zip.h>

#include <chrono>

#include "tests/support/deflate_fixtures.h"
#include "velmora/zip/members.h"

using namespace velmora;

namespace {

QString bench_dir() { return QDir::temp().filePath(QStringLiteral("velmora-deflate64-bench")); }

struct Member {
    QString path;
    QByteArray raw;
    qint64 size = 0;
    zip_t* zip = nullptr;
    double seven_zip_seconds = 0;  // the mean time of "7zz t" on it, once measured
};

// The zip of `name` in the bench folder, made with 7z when it is missing.
Member load(const QString& name, QByteArray (*make)()) {
    const QString dir = bench_dir();
    QDir().mkpath(dir);
    Member m;
    m.path = QDir(dir).filePath(name + QStringLiteral(".zip"));
    if (!QFile::exists(m.path)) {
        test::make_7z_zip(dir, name, make());
        QFile::remove(QDir(dir).filePath(name));
    }
    int err = 0;
    m.zip = zip_open(QFile::encodeName(m.path).constData(), ZIP_RDONLY, &err);
    if (!m.zip) return m;
    zip_stat_t st;
    zip_stat_index(m.zip, 0, 0, &st);
    m.size = static_cast<qint64>(st.size);
    m.raw = zip::raw_member(m.zip, 0);
    return m;
}

Member& text_member() {
    // 50 MB of word-salad text.
    static Member m = load(QStringLiteral("text50.txt"), [] { return test::make_text(50'000'000); });
    return m;
}
Member& cdg_member() {
    // About 40 MB: a long CD+G song track.
    static Member m = load(QStringLiteral("song.cdg"), [] { return test::make_cdg_like(1'750'000); });
    return m;
}

bool usable(benchmark::State& state, const Member& m) {
    if (m.zip) return true;
    state.SkipWithError("could not make the member with 7z");
    return false;
}

using Clock = std::chrono::steady_clock;

// The mean seconds of the iterations since t0.
double mean_since(const benchmark::State& state, Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count() / static_cast<double>(state.iterations());
}

void finish(benchmark::State& state, const Member& m) {
    state.SetBytesProcessed(state.iterations() * m.size);
    state.counters["member_MB"] = static_cast<double>(m.size) / 1e6;
}

void versus_7zz(benchmark::State& state, const Member& m, Clock::time_point t0) {
    if (m.seven_zip_seconds > 0) state.counters["vs_7zz"] = m.seven_zip_seconds / mean_since(state, t0);
}

void run_inflate(benchmark::State& state, const Member& m) {
    if (!usable(state, m)) return;
    for (auto _ : state) benchmark::DoNotOptimize(zip::inflate64(m.raw, m.size));
    finish(state, m);
    state.counters["compressed_MB"] = static_cast<double>(m.raw.size()) / 1e6;
}

void run_read_member(benchmark::State& state, const Member& m) {
    if (!usable(state, m)) return;
    const auto t0 = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(zip::read_member(m.zip, 0));
    versus_7zz(state, m, t0);
    finish(state, m);
}

void run_extract(benchmark::State& state, const Member& m) {
    if (!usable(state, m)) return;
    const QString target = QDir(bench_dir()).filePath(QStringLiteral("extracted.bin"));
    const auto t0 = Clock::now();
    for (auto _ : state) {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("could not write the extracted file");
            return;
        }
        zip::stream_member(m.zip, 0, [&](const char* data, qint64 n) { return out.write(data, n) == n; });
        out.close();
    }
    versus_7zz(state, m, t0);
    QFile::remove(target);
    finish(state, m);
}

void run_7zz(benchmark::State& state, Member& m) {
    if (!usable(state, m)) return;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("7zz"), {QStringLiteral("t"), m.path});
        if (!p.waitForFinished(120'000) || p.exitCode() != 0) {
            state.SkipWithError("7zz t failed (is 7-Zip installed?)");
            return;
        }
    }
    m.seven_zip_seconds = mean_since(state, t0);
    finish(state, m);
}

void BM_Inflate64Text(benchmark::State& state) { run_inflate(state, text_member()); }
void BM_Inflate64Cdg(benchmark::State& state) { run_inflate(state, cdg_member()); }
void BM_ReadMemberText(benchmark::State& state) { run_read_member(state, text_member()); }
void BM_ReadMemberCdg(benchmark::State& state) { run_read_member(state, cdg_member()); }
void BM_ExtractText(benchmark::State& state) { run_extract(state, text_member()); }
void BM_ExtractCdg(benchmark::State& state) { run_extract(state, cdg_member()); }
void BM_SevenZipTestText(benchmark::State& state) { run_7zz(state, text_member()); }
void BM_SevenZipTestCdg(benchmark::State& state) { run_7zz(state, cdg_member()); }

}  // namespace

BENCHMARK(BM_SevenZipTestText)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SevenZipTestCdg)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Inflate64Text)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Inflate64Cdg)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReadMemberText)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReadMemberCdg)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ExtractText)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ExtractCdg)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

BENCHMARK_MAIN();
