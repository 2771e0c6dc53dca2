// Folder scan over a synthetic library of 100,000 files (50,000 CD+G pairs with names in the
// usual forms, 20 pairs per folder, folders nested brand/volume/disc): a first scan into an
// empty table, an unchanged rescan, and beside each the raw walk `find ROOT -printf '%s %T@\n'`
// of the same tree. "work_s" is the first scan's wall time, and "ratio" is that over the raw
// walk's time measured just before. "cpu_s" is the processor time the scan's threads
// spent (user + system of the process while it scans: nothing else of it runs meanwhile),
// steadier than the wall on a busy machine, and "cpu_ratio" is it over the raw walk's processor
// time (the find process's user + system).

#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/library/manager.h"
#include "velmora/library/scan.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <ctime>
#include <sys/resource.h>
#include <memory>

using namespace velmora;

namespace {

constexpr int PAIRS = 50000;
constexpr int PAIRS_PER_FOLDER = 20;

struct Library {
    QTemporaryDir tmp{QDir::tempPath() + QStringLiteral("/velmora-scan-bench-XXXXXX")};
    QString root;
    QString db_path;
    std::unique_ptr<config::Settings> settings;
    std::unique_ptr<library::LibraryManager> mgr;
    std::unique_ptr<SQLite::Database> con;

    Library() {
        // VELMORA_SCAN_BENCH_TREE names a folder that keeps the tree from one run to the next
        // (made there once); the database is made new in it each run.
        const QString kept = qEnvironmentVariable("VELMORA_SCAN_BENCH_TREE");
        const QString base = kept.isEmpty() ? tmp.path() : kept;
        root = base + QStringLiteral("/Karaoke");
        db_path = base + QStringLiteral("/velmorahost.db");
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(db_path + QLatin1String(suffix));
        const QString made = base + QStringLiteral("/tree-made");
        if (kept.isEmpty() || !QFile::exists(made)) make_tree();
        if (!kept.isEmpty()) QFile(made).open(QIODevice::WriteOnly);
        db::init_db(db_path);
        settings = std::make_unique<config::Settings>(base + QStringLiteral("/settings.json"));
        settings->set("library_folders", json::Json::array({root.toStdString()}));
        mgr = std::make_unique<library::LibraryManager>(*settings, db_path);
        con = db::connect(db_path);
    }

    void make_tree() {
        // The usual name forms: disc id first, artist - title, disc id in brackets, track first.
        auto stem_of = [](int i, int folder) {
            const QString disc = QStringLiteral("SC%1-%2").arg(folder, 4, 10, QLatin1Char('0')).arg(i % PAIRS_PER_FOLDER + 1, 2, 10, QLatin1Char('0'));
            const QString artist = QStringLiteral("Artist %1").arg(i % 997);
            const QString title = QStringLiteral("Title %1").arg(i);
            switch (i % 4) {
            case 0: return disc + QStringLiteral(" - ") + artist + QStringLiteral(" - ") + title;
            case 1: return artist + QStringLiteral(" - ") + title;
            case 2: return artist + QStringLiteral(" - ") + title + QStringLiteral(" [") + disc + QLatin1Char(']');
            default: return QStringLiteral("%1 - ").arg(i % PAIRS_PER_FOLDER + 1, 2, 10, QLatin1Char('0')) + artist + QStringLiteral(" - ") + title;
            }
        };
        const QByteArray cdg(2400, '\0');
        const QByteArray mp3(1000, 'm');
        for (int i = 0; i < PAIRS; ++i) {
            const int folder = i / PAIRS_PER_FOLDER;
            const QString dir = QStringLiteral("%1/Brand %2/Volume %3/Disc %4")
                                    .arg(root)
                                    .arg(folder / 250)
                                    .arg(folder / 25 % 10)
                                    .arg(folder % 25);
            if (i % PAIRS_PER_FOLDER == 0) QDir().mkpath(dir);
            const QString stem = stem_of(i, folder);
            for (const auto& [ext, data] : {std::pair{".cdg", &cdg}, std::pair{".mp3", &mp3}}) {
                QFile f(dir + QLatin1Char('/') + stem + QLatin1String(ext));
                if (f.open(QIODevice::WriteOnly)) f.write(*data);
            }
        }
    }
};

Library& library_tree() {
    static Library lib;
    return lib;
}

qint64 song_count(SQLite::Database& con) {
    SQLite::Statement st(con, "SELECT COUNT(*) FROM songs");
    st.executeStep();
    return st.getColumn(0).getInt64();
}

void run_find(const QString& root) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("find"), {root, QStringLiteral("-printf"), QStringLiteral("%s %T@\\n")});
    p.waitForFinished(-1);
}

// The latest raw walk's mean time, and its mean processor time, in seconds.
double find_seconds = 0;
double find_cpu_seconds = 0;

// Processor time (user + system) of the whole process, in seconds.
double process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Processor time (user + system) of the finished child processes so far, in seconds.
double children_cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

void BM_FindWalk(benchmark::State& state) {
    Library& lib = library_tree();
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = children_cpu_seconds();
    for (auto _ : state) run_find(lib.root);
    find_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(state.iterations());
    find_cpu_seconds = (children_cpu_seconds() - cpu0) / double(state.iterations());
    state.counters["cpu_s"] = find_cpu_seconds;
    state.counters["files"] = 2.0 * PAIRS;
}

void BM_FirstScan(benchmark::State& state) {
    Library& lib = library_tree();
    double work = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lib.con->exec("DELETE FROM songs");
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = process_cpu_seconds();
        lib.mgr->scan_root(*lib.con, lib.root);
        cpu += process_cpu_seconds() - cpu0;
        work += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    if (song_count(*lib.con) != PAIRS) state.SkipWithError("scan did not find every pair");
    state.counters["work_s"] = benchmark::Counter(work, benchmark::Counter::kAvgIterations);
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    if (find_seconds > 0) state.counters["ratio"] = work / double(state.iterations()) / find_seconds;
    if (find_cpu_seconds > 0) state.counters["cpu_ratio"] = cpu / double(state.iterations()) / find_cpu_seconds;
}

void BM_UnchangedRescan(benchmark::State& state) {
    Library& lib = library_tree();
    if (song_count(*lib.con) != PAIRS) lib.mgr->scan_root(*lib.con, lib.root);
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = process_cpu_seconds();
    for (auto _ : state) lib.mgr->scan_root(*lib.con, lib.root);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = (process_cpu_seconds() - cpu0) / double(state.iterations());
    state.counters["cpu_s"] = cpu;
    if (find_seconds > 0) state.counters["ratio"] = wall / double(state.iterations()) / find_seconds;
    if (find_cpu_seconds > 0) state.counters["cpu_ratio"] = cpu / find_cpu_seconds;
}

BENCHMARK(BM_FindWalk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindWalk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UnchangedRescan)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
