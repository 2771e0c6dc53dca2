// One keystroke's library search over a realistic library of 100,000 and 250,000 songs: the first
// letter typed, a plain word, two words, a typo that no plain or shorthand pass finds, shorthand,
// and initials. Each runs over the connection's copy of the table once it is made (the typing
// case), as the SQL statements alone, right after another connection wrote to the show's own
// tables (a queue change: the songs are as they were), right after a scan chunk of 200 changed
// songs, and right after one song was added or changed. Beside them, the floor: one
// case-insensitive substring scan of every search text, and the reading of the whole copy (at
// start, or after a change made elsewhere). At 100,000, 250,000 and a million songs: each pass's
// worst keystroke timed in turn with the floor, the first answer while the copy is read again
// beside the one in use, and the memory of the library side idle after a search. At 100,000,
// 250,000, 500,000 and a million songs, the keystroke table ("table"). Every search but the SQL
// reference runs as the host window's does: its rows' paths are read later, for the rows shown.

#include "bench/bench_library.h"
#include "velmora/db/connection.h"
#include "velmora/library/search/search.h"
#include "velmora/library/search/search_index.h"
#include "velmora/library/search/shorthand_search.h"
#include "velmora/library/song_writes.h"
#include "velmora/db/sql.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace velmora;

namespace {

using bench::library_file;

// A search connection as db::connect opens it, one per library, with the copy of the song
// table that the library panel's search thread keeps.
SQLite::Database& library(int songs) {
    static std::map<int, std::unique_ptr<SQLite::Database>> open;
    auto& con = open[songs];
    if (!con) {
        con = db::connect(library_file(songs));
        library::keep_search_copy(*con);
    }
    return *con;
}

// A keystroke as the host window's search makes it (paths read for the rows it shows, later).
library::SearchResult window_search(SQLite::Database& con, const QString& typed) {
    return library::search_songs(con, typed, 0, false, 3000, true, library::RowPaths::ON_DEMAND);
}

library::SearchResult window_search(SQLite::Database& con, const char* typed) {
    return window_search(con, QString::fromUtf8(typed));
}

enum Mode { TYPING, SQL_ONLY, AFTER_QUEUE_WRITE, AFTER_SCAN_CHUNK, AFTER_SONG_ADDED, AFTER_SONG_CHANGED };

// One song written as the program writes songs, before the next keystroke: a new one added, or
// the next one's title changed.
void write_one_song(SQLite::Database& writer, int songs, Mode mode, int64_t n) {
    const QString artist = QStringLiteral("Bench Artist %1").arg(n), title = QStringLiteral("River Song %1").arg(n);
    const QString search = library::build_search_text(artist, title, QString(), QString(), artist + QStringLiteral(" - ") + title);
    if (mode == AFTER_SONG_ADDED) {
        // A path no earlier run has added (a kept library keeps what the runs add).
        static const qint64 run = QDateTime::currentMSecsSinceEpoch();
        static int64_t added = 0;
        library::song_exec(writer, "INSERT INTO songs(path, root, artist, title, search) VALUES (?, '/bench', ?, ?, ?)",
                           QStringLiteral("/bench/%1-%2.mp3").arg(run).arg(++added), artist, title, search);
    } else {
        library::song_exec(writer, "UPDATE songs SET artist = ?, title = ?, search = ? WHERE id = ?", artist, title, search,
                           1 + n * 7919 % songs);
    }
}

void search(benchmark::State& state, const char* text) {
    const int songs = int(state.range(0));
    const Mode mode = Mode(state.range(1));
    SQLite::Database& con = library(songs);
    // Another connection's write, as the host's queue changes make during a show.
    static std::map<int, std::unique_ptr<SQLite::Database>> writers;
    auto& writer = writers[songs];
    if (!writer) writer = db::connect(QString::fromStdString(con.getFilename()));
    const QString typed = QString::fromUtf8(text);
    library::SearchResult r = window_search(con, typed);  // the copy is made before timing
    int64_t chunk = 0;
    for (auto _ : state) {
        if (mode == AFTER_QUEUE_WRITE) {
            state.PauseTiming();
            writer->exec("INSERT OR REPLACE INTO state (k, v) VALUES ('bench', 'changed')");
            state.ResumeTiming();
        } else if (mode == AFTER_SCAN_CHUNK) {
            // 200 songs rewritten as a scan writes a chunk; the next one each time.
            state.PauseTiming();
            library::song_exec(*writer, "UPDATE songs SET size = coalesce(size, 0) + 1 WHERE id > ? AND id <= ?",
                               chunk * 200 % songs, chunk * 200 % songs + 200);
            ++chunk;
            state.ResumeTiming();
        } else if (mode == AFTER_SONG_ADDED || mode == AFTER_SONG_CHANGED) {
            state.PauseTiming();
            write_one_song(*writer, songs, mode, chunk++);
            state.ResumeTiming();
        }
        r = mode == SQL_ONLY ? library::search_songs_sql(con, typed) : window_search(con, typed);
        benchmark::DoNotOptimize(r);
    }
    state.counters["total"] = double(r.total);
    state.counters["fuzzy"] = r.fuzzy ? 1 : 0;
}

// Every song's search text, as the floor scans them.
std::vector<std::string> search_texts(SQLite::Database& con) {
    std::vector<std::string> all;
    SQLite::Statement st(con, "SELECT search FROM songs");
    while (st.executeStep()) all.push_back(st.getColumn(0).getString());
    return all;
}

// The floor's scan: the texts that hold "river".
size_t floor_scan(const std::vector<std::string>& all) {
    size_t hits = 0;
    for (const std::string& t : all) hits += memmem(t.data(), t.size(), "river", 5) != nullptr;
    return hits;
}

// The floor: one case-insensitive substring scan of every search text, as the simplest search
// of the same texts would make it. Search texts hold no capitals (they are folded), so the scan
// compares bytes: the fastest such scan there is.
void raw_scan(benchmark::State& state) {
    const int songs = int(state.range(0));
    static std::map<int, std::vector<std::string>> texts;
    std::vector<std::string>& all = texts[songs];
    if (all.empty()) all = search_texts(library(songs));
    size_t hits = 0;
    for (auto _ : state) {
        hits = floor_scan(all);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["total"] = double(hits);
}

// Reading the whole copy, as at start (in the background) or after a change made elsewhere.
void copy_read(benchmark::State& state) {
    const QString file = QString::fromStdString(library(int(state.range(0))).getFilename());
    for (auto _ : state) {
        auto con = db::connect(file);
        benchmark::DoNotOptimize(library::SearchIndex::read(*con));
    }
}

}  // namespace

BENCHMARK(raw_scan)->Arg(100000)->Arg(250000)->ArgName("songs")->Unit(benchmark::kMillisecond);

#define SEARCH_BENCH(name, text)                                                                   \
    BENCHMARK_CAPTURE(search, name, text)                                                          \
        ->ArgsProduct({{100000, 250000},                                                           \
                       {TYPING, SQL_ONLY, AFTER_QUEUE_WRITE, AFTER_SCAN_CHUNK, AFTER_SONG_ADDED, AFTER_SONG_CHANGED}}) \
        ->ArgNames({"songs", "mode"})                                                              \
        ->Unit(benchmark::kMillisecond)

SEARCH_BENCH(first_letter, "r");
SEARCH_BENCH(plain_word, "river");
SEARCH_BENCH(two_words, "black river");
SEARCH_BENCH(typo, "mornnig");
SEARCH_BENCH(shorthand, "blk mrnng");
SEARCH_BENCH(initials, "tlr");

namespace {

// The worst keystroke of each pass and the floor timed in turn, so that machine load hits them
// alike: shorthand, initials, typo and shorthand with typos while typing (each the first pass to
// find anything for what is typed), a plain search of two words, and the first keystroke after a
// song was added and after one was changed; each counter is that keystroke's time over the raw
// scan's.
void ratios(benchmark::State& state) {
    const int songs = int(state.range(0));
    SQLite::Database& con = library(songs);
    auto writer = db::connect(QString::fromStdString(con.getFilename()));
    const std::vector<std::string> all = search_texts(con);
    struct Case {
        const char* name;
        const char* typed;
        Mode mode;
        double ns = 0;
    };
    Case cases[] = {{"shorthand", "blk mrnng", TYPING},   {"initials", "tlr", TYPING},
                    {"typo", "mornnig", TYPING},          {"typo_shorthand", "blk mornnig", TYPING},
                    {"plain", "black river", TYPING},     {"added", "river", AFTER_SONG_ADDED},
                    {"changed", "river", AFTER_SONG_CHANGED}};
    for (const Case& c : cases) window_search(con, c.typed);
    double floor_ns = 0;
    int64_t n = 1000000;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        benchmark::DoNotOptimize(floor_scan(all));
        floor_ns += double(t.nsecsElapsed());
        for (Case& c : cases) {
            if (c.mode != TYPING) write_one_song(*writer, songs, c.mode, n++);
            t.start();
            benchmark::DoNotOptimize(window_search(con, c.typed));
            c.ns += double(t.nsecsElapsed());
        }
    }
    state.counters["floor_ms"] = floor_ns / double(state.iterations()) / 1e6;
    for (const Case& c : cases) state.counters[c.name] = c.ns / floor_ns;
}

// The keystroke table: each query run as the host window runs it (search_songs, limit 3000),
// timed in turn with the floor, medians of the runs: "plain" `morning`, "two words" `black
// river`, "typo" `mornnig`, "shorthand" `blk mrnng`, "initials" `tlr`, "typo pass" a word with
// one key wrong that only the typo pass answers (`whisk3y`; "typo_pass_only" is 1 when neither
// the plain nor the shorthand pass finds it), and `river` right after another connection wrote
// a row of another table (a play position), after a song was added and after one was changed
// through SongWrite on another connection (as the library's worker writes them). No case
// follows the same text, so none is answered from what the one before found. "<case>_ms" the
// median time, "<case>" its ratio to the median floor, "worst" the largest ratio;
// "added_found" the share of added songs the very next keystroke found.
constexpr const char* TYPO_PASS = "whisk3y";

void table(benchmark::State& state) {
    const int songs = int(state.range(0));
    SQLite::Database& con = library(songs);
    auto writer = db::connect(QString::fromStdString(con.getFilename()));
    const std::vector<std::string> all = search_texts(con);
    enum Write { NONE, OTHER_TABLE, SONG_ADDED, SONG_CHANGED };
    struct Case {
        const char* name;
        const char* typed;
        Write write;
        std::vector<double> ms;
    };
    Case cases[] = {{"plain", "morning", NONE, {}},         {"two_words", "black river", NONE, {}},
                    {"typo", "mornnig", NONE, {}},          {"shorthand", "blk mrnng", NONE, {}},
                    {"initials", "tlr", NONE, {}},          {"typo_pass", TYPO_PASS, NONE, {}},
                    {"after_other", "river", OTHER_TABLE, {}}, {"after_added", "river", SONG_ADDED, {}},
                    {"after_changed", "river", SONG_CHANGED, {}}};
    for (const Case& c : cases) window_search(con, c.typed);
    library::SearchIndex::settle(con);
    std::vector<double> floor_ms;
    static int64_t n = 2000000;
    static const qint64 run = QDateTime::currentMSecsSinceEpoch();
    int added = 0, found = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        benchmark::DoNotOptimize(floor_scan(all));
        floor_ms.push_back(double(t.nsecsElapsed()) / 1e6);
        for (Case& c : cases) {
            qint64 before = -1;
            if (c.write == OTHER_TABLE) {
                writer->exec("INSERT OR REPLACE INTO state (k, v) VALUES ('bench_position', '" + std::to_string(n++) + "')");
            } else if (c.write == SONG_ADDED) {
                before = window_search(con, c.typed).total;
                const QString artist = QStringLiteral("Bench Added %1").arg(++n), title = QStringLiteral("River Bench %1").arg(n);
                library::song_exec(*writer,
                                   "INSERT INTO songs(path, root, artist, title, search) VALUES (?, '/bench', ?, ?, ?)",
                                   QStringLiteral("/bench/t%1-%2.mp3").arg(run).arg(n), artist, title,
                                   library::build_search_text(artist, title, QString(), QString(), artist + " - " + title));
            } else if (c.write == SONG_CHANGED) {
                write_one_song(*writer, songs, AFTER_SONG_CHANGED, n++);
            }
            t.start();
            const library::SearchResult r = window_search(con, c.typed);
            c.ms.push_back(double(t.nsecsElapsed()) / 1e6);
            if (c.write == SONG_ADDED) {
                ++added;
                found += r.total == before + 1;
            }
            benchmark::DoNotOptimize(r);
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double floor = median(floor_ms);
    state.counters["floor_ms"] = floor;
    double worst = 0;
    for (const Case& c : cases) {
        const double ms = median(c.ms);
        state.counters[std::string(c.name) + "_ms"] = ms;
        state.counters[c.name] = ms / floor;
        worst = std::max(worst, ms / floor);
    }
    state.counters["worst"] = worst;
    {
        const QStringList typo_pass{QString::fromUtf8(TYPO_PASS)};
        const library::SearchIndex::Held index = library::SearchIndex::of(con);
        state.counters["typo_pass_only"] =
            index && window_search(con, TYPO_PASS).total > 0 &&
            library::search_songs(con, typo_pass[0], 0, false, 3000, false).total == 0 &&
            library::shorthand_search(*index, typo_pass, {}, 3000, false).total == 0;
    }
    state.counters["added_found"] = added ? double(found) / added : 0;
}

// A change of the songs made elsewhere (here a plain statement, which the program's journal
// has no note of), then the next keystroke: it answers from the copy in use while the new copy
// is read beside it. "first_answer" is that keystroke's time over the raw scan's timed just
// before; "read_beside_ms" how long the new copy took to be ready.
void reload(benchmark::State& state) {
    const int songs = int(state.range(0));
    SQLite::Database& con = library(songs);
    auto writer = db::connect(QString::fromStdString(con.getFilename()));
    const std::vector<std::string> all = search_texts(con);
    window_search(con, "river");
    double floor_ns = 0, first_ns = 0, beside_ns = 0;
    QElapsedTimer t;
    int64_t n = 0;
    for (auto _ : state) {
        t.start();
        benchmark::DoNotOptimize(floor_scan(all));
        floor_ns += double(t.nsecsElapsed());
        db::exec(*writer, "UPDATE songs SET size = coalesce(size, 0) + 1 WHERE id = ?", 1 + n++ * 7919 % songs);
        t.start();
        benchmark::DoNotOptimize(window_search(con, "river"));
        first_ns += double(t.nsecsElapsed());
        library::SearchIndex::settle(con);
        beside_ns += double(t.nsecsElapsed());
    }
    state.counters["floor_ms"] = floor_ns / double(state.iterations()) / 1e6;
    state.counters["first_answer"] = first_ns / floor_ns;
    state.counters["read_beside_ms"] = beside_ns / double(state.iterations()) / 1e6;
}

// The resident memory of a process that opens the library as the program does at start (the
// library's worker makes the search copy while the panel's search thread lists the songs),
// then types a search, and idles: "mb", in MB, and "start_mb", the process before it opened the
// library. Run as a child process of its own ("--memory SONGS"), so that what other benchmarks
// held counts nowhere.
std::string program_path;

qint64 resident_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int memory_child(int songs) {
    const QString file = library_file(songs);
    const qint64 start = resident_kib();
    std::unique_ptr<SQLite::Database> searching;
    std::thread worker([&] {
        auto con = db::connect(file);
        library::prepare_search_copy(*con);
    });
    std::thread panel([&] {
        searching = db::connect(file);
        library::keep_search_copy(*searching);
        benchmark::DoNotOptimize(window_search(*searching, QString()));
        benchmark::DoNotOptimize(window_search(*searching, "blk mrnng"));
    });
    worker.join();
    panel.join();
    std::printf("memory %lld %lld %d\n", static_cast<long long>(start), static_cast<long long>(resident_kib()),
                library::SearchIndex::full_loads());
    return 0;
}

void memory(benchmark::State& state) {
    const int songs = int(state.range(0));
    library_file(songs);  // made before the child runs
    double mb = 0, start_mb = 0, loads = 0;
    for (auto _ : state) {
        // This program again, as it was started.
        const std::string command = "'" + program_path + "' --memory " + std::to_string(songs);
        FILE* child = popen(command.c_str(), "r");
        char line[256] = {};
        const bool said = child && std::fgets(line, sizeof line, child);
        if (child) pclose(child);
        const QList<QByteArray> words = QByteArray(said ? line : "").trimmed().split(' ');
        if (words.size() != 4 || words[0] != "memory") {
            state.SkipWithError("the child process said nothing");
            return;
        }
        start_mb += words[1].toDouble() / 1024.0;
        mb += words[2].toDouble() / 1024.0;
        loads += words[3].toDouble();
    }
    const double runs = double(state.iterations());
    state.counters["mb"] = mb / runs;
    state.counters["start_mb"] = start_mb / runs;
    state.counters["full_loads"] = loads / runs;
}

}  // namespace

BENCHMARK(table)->Arg(100000)->Arg(250000)->Arg(500000)->Arg(1000000)->ArgName("songs")->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(ratios)->Arg(100000)->Arg(250000)->Arg(1000000)->ArgName("songs")->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(reload)->Arg(100000)->Arg(250000)->Arg(1000000)->ArgName("songs")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(memory)->Arg(100000)->Arg(250000)->Arg(1000000)->ArgName("songs")->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(copy_read)->Arg(250000)->ArgName("songs")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    program_path = argv[0];
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return memory_child(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
