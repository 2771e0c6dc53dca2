// A song pack copied into a watched library folder: the watch's writing of N new songs (5,000
// unless VELMORA_WATCH_BENCH_SONGS says; a quarter of them CD+G pairs) once the folder is quiet,
// with the commits it made ("commits") and its songs per second ("songs_per_s"), beside
// - its floor: the same files' rows read (stat, name parsing, tags) with nothing written;
// - the write per file the watch did before its batches: each file's row in its own write
//   transaction on a connection that syncs every commit.
// "show_wait_ms_max" is the longest a show change (a one-row write transaction every 20 ms,
// on a connection of its own) waited for the lock while the writing ran; the "Alone" case writes
// with no show change beside, the library's own pace on the disk.
// VELMORA_WATCH_BENCH_DIR names the folder that holds the tree and the database (a mount of a
// slow disk, say); a throw-away folder otherwise.

#include "bench/scratch.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/db/write_turns.h"
#include "velmora/library/manager.h"
#include "velmora/library/rows.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using namespace velmora;

namespace {

using Clock = std::chrono::steady_clock;

int song_count_wanted() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VELMORA_WATCH_BENCH_SONGS", &ok);
    return ok && n > 0 ? n : 5000;
}

struct Pack {
    bench::ScratchDir tmp{QDir::tempPath() + QStringLiteral("/velmora-watch-bench-XXXXXX")};
    std::unique_ptr<bench::ScratchDir> kept;
    QString base, root, db_path;
    QSet<QString> files;
    int songs = 0;
    std::unique_ptr<config::Settings> settings;
    std::unique_ptr<library::LibraryManager> mgr;

    Pack() {
        // Whatever the program keeps per user goes to the throw-away folder, never the real home.
        qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
        const QString dir = qEnvironmentVariable("VELMORA_WATCH_BENCH_DIR");
        if (!dir.isEmpty()) kept = std::make_unique<bench::ScratchDir>(dir + QStringLiteral("/velmora-watch-bench-XXXXXX"));
        base = kept ? kept->path() : tmp.path();
        root = base + QStringLiteral("/Karaoke");
        db_path = base + QStringLiteral("/velmorahost.db");
        songs = song_count_wanted();
        const QByteArray cdg(2400, '\0');
        const QByteArray media(1000, 'm');
        for (int i = 0; i < songs; ++i) {
            const QString folder = QStringLiteral("%1/Pack/Disc %2").arg(root).arg(i / 20);
            if (i % 20 == 0) QDir().mkpath(folder);
            const QString stem = QStringLiteral("%1/SC%2-%3 - Artist %4 - Title %5")
                                     .arg(folder)
                                     .arg(i / 20, 4, 10, QLatin1Char('0'))
                                     .arg(i % 20 + 1, 2, 10, QLatin1Char('0'))
                                     .arg(i % 997)
                                     .arg(i);
            const bool pair = i % 4 == 0;
            const std::vector<std::pair<QString, const QByteArray*>> made =
                pair ? std::vector<std::pair<QString, const QByteArray*>>{{stem + QStringLiteral(".cdg"), &cdg},
                                                                          {stem + QStringLiteral(".mp3"), &media}}
                     : std::vector<std::pair<QString, const QByteArray*>>{{stem + QStringLiteral(".mp4"), &media}};
            for (const auto& [path, data] : made) {
                QFile f(path);
                if (f.open(QIODevice::WriteOnly)) f.write(*data);
                files.insert(path);
            }
        }
        db::init_db(db_path);
        settings = std::make_unique<config::Settings>(base + QStringLiteral("/settings.json"));
        settings->set("library_folders", json::Json::array({root.toStdString()}));
        mgr = std::make_unique<library::LibraryManager>(*settings, db_path);
    }
};

Pack& pack() {
    static Pack p;
    return p;
}

qint64 songs_in(SQLite::Database& con) {
    SQLite::Statement st(con, "SELECT COUNT(*) FROM songs");
    st.executeStep();
    return st.getColumn(0).getInt64();
}

// A show change every 20 ms on a connection of its own while it lives; the longest wait for the
// lock, in milliseconds.
class ShowChanges {
public:
    explicit ShowChanges(const QString& db_path) : _con(db::connect(db_path)) {
        _thread = std::thread([this] {
            int n = 0;
            while (!_stop) {
                const auto t0 = Clock::now();
                {
                    db::Transaction tx(*_con);
                    _longest = std::max(_longest.load(), std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    db::exec(*_con, "INSERT OR REPLACE INTO state(k, v) VALUES ('bench_turn', ?)", qint64(++n));
                    tx.commit();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~ShowChanges() {
        _stop = true;
        _thread.join();
    }
    double longest() const { return _longest; }

private:
    std::unique_ptr<SQLite::Database> _con;
    std::atomic<bool> _stop{false};
    std::atomic<double> _longest{0};
    std::thread _thread;
};

int count_commits(void* n) {
    ++*static_cast<int*>(n);
    return 0;
}

// Runs `write` once per iteration on a connection of its own (tuned by `tune`), the table
// emptied before each, with a show change beside it unless `beside` is false.
template <class Tune, class Write>
void copy_bench(benchmark::State& state, Tune tune, Write write, bool beside = true) {
    Pack& p = pack();
    auto con = db::connect(p.db_path);
    tune(*con);
    int commits = 0;
    double seconds = 0, show_wait = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db::exec(*con, "DELETE FROM songs");
        commits = 0;
        state.ResumeTiming();
        sqlite3_commit_hook(con->getHandle(), count_commits, &commits);
        const auto t0 = Clock::now();
        {
            std::optional<ShowChanges> show;
            if (beside) show.emplace(p.db_path);
            write(p, *con);
            if (show) show_wait = std::max(show_wait, show->longest());
        }
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        sqlite3_commit_hook(con->getHandle(), nullptr, nullptr);
    }
    if (songs_in(*con) != p.songs) state.SkipWithError("not every song was written");
    state.counters["commits"] = commits;
    state.counters["songs_per_s"] = double(p.songs) * double(state.iterations()) / seconds;
    if (beside) state.counters["show_wait_ms_max"] = show_wait;
}

void BM_ReadRowsOnly(benchmark::State& state) {
    Pack& p = pack();
    QStringList ordered(p.files.begin(), p.files.end());
    std::sort(ordered.begin(), ordered.end());
    qint64 rows = 0;
    for (auto _ : state) {
        for (const QString& path : ordered) {
            if (const auto st = library::read_stat(path)) rows += p.mgr->make_record(path, p.root, *st).has_value();
        }
    }
    benchmark::DoNotOptimize(rows);
    state.counters["songs_per_s"] = benchmark::Counter(double(p.songs), benchmark::Counter::kIsIterationInvariantRate);
}

// The watch before its batches: a write transaction per file, the library's connection syncing
// every commit, no turn given to anyone.
void BM_CopyWritePerFile(benchmark::State& state) {
    copy_bench(
        state, [](SQLite::Database&) {},
        [](Pack& p, SQLite::Database& con) {
            QStringList ordered(p.files.begin(), p.files.end());
            std::sort(ordered.begin(), ordered.end());
            sqlite3* h = con.getHandle();
            for (const QString& path : ordered) {
                const auto st = library::read_stat(path);
                const auto row = st ? p.mgr->make_record(path, p.root, *st) : std::nullopt;
                if (!row) continue;
                sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                db::exec(con, library::LibraryManager::_UPSERT, row->path, row->root, row->artist, row->title,
                         row->discid, row->category, row->duration, row->mtime, row->size, row->ext, row->search);
                sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            }
        });
}

// The watch now: the batches of process_paths on the library's own connection in one run of the
// library's worker, and the checkpoint its end runs when one waited.
void watch_batches(Pack& p, SQLite::Database& con) {
    {
        const db::BulkRun run;
        p.mgr->process_paths(con, p.files);
    }
    db::run_ended(con);
}

void BM_CopyWatchBatches(benchmark::State& state) {
    copy_bench(state, [](SQLite::Database& con) { db::tune_for_bulk(con); }, watch_batches);
}

// The same with no show change beside: the library's own pace on the disk.
void BM_CopyWatchBatchesAlone(benchmark::State& state) {
    copy_bench(state, [](SQLite::Database& con) { db::tune_for_bulk(con); }, watch_batches, false);
}

BENCHMARK(BM_ReadRowsOnly)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CopyWritePerFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CopyWatchBatches)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CopyWatchBatchesAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
