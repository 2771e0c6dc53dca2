// One keystroke's library search over a realistic library of 100,000 and 250,000 songs: the first
// letter typed, a plain word, two words, a typo that no plain or shorthand pass finds, and
// shorthand. Each runs over the connection's copy of the table once it is made (the typing
// case), as the SQL statements alone, and as the first search after the database changed
// (the copy is read again).

#include "bench/bench_library.h"
#include "velmora/db/connection.h"
#include "velmora/library/search.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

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

enum Mode { TYPING, SQL_ONLY, AFTER_CHANGE };

void search(benchmark::State& state, const char* text) {
    const int songs = int(state.range(0));
    const Mode mode = Mode(state.range(1));
    SQLite::Database& con = library(songs);
    // Another connection's write, as the host's queue changes make during a show.
    static std::map<int, std::unique_ptr<SQLite::Database>> writers;
    auto& writer = writers[songs];
    if (mode == AFTER_CHANGE && !writer) writer = db::connect(QString::fromStdString(con.getFilename()));
    const QString typed = QString::fromUtf8(text);
    library::SearchResult r = library::search_songs(con, typed);  // the copy is made before timing
    for (auto _ : state) {
        if (mode == AFTER_CHANGE) {
            state.PauseTiming();
            writer->exec("INSERT OR REPLACE INTO state (k, v) VALUES ('bench', 'changed')");
            state.ResumeTiming();
        }
        r = mode == SQL_ONLY ? library::search_songs_sql(con, typed) : library::search_songs(con, typed);
        benchmark::DoNotOptimize(r);
    }
    state.counters["total"] = double(r.total);
    state.counters["fuzzy"] = r.fuzzy ? 1 : 0;
}

}  // namespace

#define SEARCH_BENCH(name, text)                                                                   \
    BENCHMARK_CAPTURE(search, name, text)                                                          \
        ->ArgsProduct({{100000, 250000}, {TYPING, SQL_ONLY, AFTER_CHANGE}})                        \
        ->ArgNames({"songs", "mode"})                                                              \
        ->Unit(benchmark::kMillisecond)

SEARCH_BENCH(first_letter, "r");
SEARCH_BENCH(plain_word, "river");
SEARCH_BENCH(two_words, "black river");
SEARCH_BENCH(typo, "mornnig");
SEARCH_BENCH(shorthand, "blk mrnng");

BENCHMARK_MAIN();
