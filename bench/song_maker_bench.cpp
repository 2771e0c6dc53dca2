// Finding a made song in the library, one look-up on a 250,000-song show database, each beside
// its reference in the same run:
//   - BM_FindMadeSong: the look-up the Song Maker runs, the path on the unique index first
//     (the file is listed);
//   - BM_FindMadeSongNotYet: the same while the file is not listed yet (the index misses, then
//     the walk of paths ending in its file name);
//   - BM_EndsWithWalk: that walk alone, "path LIKE '%<file name>'" over every row, through the
//     program's own connection;
//   - BM_Sqlite3EndsWith: the sqlite3 program running that LIKE on a copy of the file (process
//     start included).

#include "bench/bench_library.h"
#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/song_maker/jobs.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

constexpr int kLibrary = 250000;
const QString MADE = QStringLiteral("D:/Karaoke/New Songs/Avery Lane - Blue Door.mp4");
const QString NOT_YET = QStringLiteral("D:/Karaoke/New Songs/Juno Reed - Paper Kites.mp4");

// The library with the made song listed, and a copy of it for the sqlite3 program.
const QString& library() {
    static const QString file = [] {
        const QString f = bench::library_file(kLibrary);
        auto con = db::connect(f);
        db::exec(*con, "INSERT OR IGNORE INTO songs(path, root, artist, title) VALUES (?, 'D:/Karaoke/New Songs', "
                       "'Avery Lane', 'Blue Door')",
                 MADE);
        con->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        return f;
    }();
    return file;
}

void BM_FindMadeSong(benchmark::State& state) {
    auto con = db::connect(library());
    for (auto _ : state) {
        auto row = song_maker::find_song_row(*con, MADE);
        if (!row) state.SkipWithError("the made song was not found");
        benchmark::DoNotOptimize(row);
    }
}
BENCHMARK(BM_FindMadeSong)->Unit(benchmark::kMicrosecond);

void BM_FindMadeSongNotYet(benchmark::State& state) {
    auto con = db::connect(library());
    for (auto _ : state) benchmark::DoNotOptimize(song_maker::find_song_row(*con, NOT_YET));
}
BENCHMARK(BM_FindMadeSongNotYet)->Unit(benchmark::kMillisecond);

void BM_EndsWithWalk(benchmark::State& state) {
    auto con = db::connect(library());
    const std::string pattern = "%Avery Lane - Blue Door.mp4";
    for (auto _ : state) {
        SQLite::Statement st(*con, "SELECT * FROM songs WHERE path LIKE ?");
        st.bind(1, pattern);
        int rows = 0;
        while (st.executeStep())
            if (song_maker::path_key(QString::fromStdString(st.getColumn("path").getString())) == song_maker::path_key(MADE)) ++rows;
        if (rows != 1) state.SkipWithError("the walk did not find the made song once");
    }
}
BENCHMARK(BM_EndsWithWalk)->Unit(benchmark::kMillisecond);

void BM_Sqlite3EndsWith(benchmark::State& state) {
    const QString copy = bench::scratch().path() + QStringLiteral("/song-maker-copy.db");
    QFile::remove(copy);
    if (!QFile::copy(library(), copy)) {
        state.SkipWithError("could not copy the library");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"),
                {copy, QStringLiteral("SELECT * FROM songs WHERE path LIKE '%Avery Lane - Blue Door.mp4'")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0 || p.readAllStandardOutput().isEmpty()) {
            state.SkipWithError("sqlite3 did not run");
            break;
        }
    }
    QFile::remove(copy);
}
BENCHMARK(BM_Sqlite3EndsWith)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
