// One request of the inbox as the matching worker handles it (ranking, then the singer's
// history), over the generated 250,000-song library: a clean artist and title, the same with
// filler words around it, a typo, shorthand, a text whose whole finds nothing (the single-word
// pass), and a single word. Each runs with the connection's copy of the song table current,
// as the first job after another connection's write (the copy is read again), and on a
// connection without the copy (SQL statements only), beside the floor: the plain library search
// of the same text on the same connection in the same run.
//
// Sign-up rows: interpret of one-box answers made from the same song (name then song, song then
// name, with karaoke junk, with a typo in the title), on the connection with the copy, with a
// fresh per-run memo and without one, beside the plain library search of the row's whole text.

#include "bench/bench_library.h"
#include "velmora/base/fold.h"
#include "velmora/db/connection.h"
#include "velmora/library/search/search.h"
#include "velmora/requests/history_pref.h"
#include "velmora/requests/interpret.h"
#include "velmora/requests/ranking.h"

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace velmora;

namespace {

constexpr int SONGS = 250000;
const QString SINGER = QStringLiteral("Bench Singer");

enum Mode { COPY_CURRENT, AFTER_CHANGE, SQL_ONLY };

// The worker's connection (with the copy), a connection without it, and a writer.
struct Library {
    std::unique_ptr<SQLite::Database> copy, sql, writer;
    std::map<std::string, QString> requests;
};

QString vowels_dropped(const QString& word) {
    QString out;
    for (const QChar c : word) {
        if (!QStringLiteral("aeiou").contains(c)) out += c;
    }
    return out;
}

// The requests, made from one song of the library: "clean", "filler", "typo", "shorthand",
// "no_whole" and "single".
std::map<std::string, QString> requests_for(SQLite::Database& con) {
    SQLite::Statement st(con, "SELECT artist, title FROM songs WHERE id >= 123457 AND title NOT LIKE '%(%' "
                              "AND length(title) - length(replace(title, ' ', '')) = 2 ORDER BY id LIMIT 1");
    st.executeStep();
    const QString artist = QString::fromStdString(st.getColumn(0).getString());
    const QString title = QString::fromStdString(st.getColumn(1).getString());
    QStringList tw = text::normalize_text(title).split(u' ');
    QString longest;
    for (const QString& w : tw) {
        if (w.size() > longest.size()) longest = w;
    }
    QString typo = longest;
    if (typo.size() >= 4) std::swap(typo[typo.size() - 2], typo[typo.size() - 3]);
    QStringList short_words;
    for (const QString& w : text::normalize_text(artist + u' ' + title).split(u' ')) {
        short_words << (w.size() >= 4 ? vowels_dropped(w) : w);
    }
    const QString last_name = text::normalize_text(artist).split(u' ').last();
    const QString typo_title = QString(title).replace(longest, typo, Qt::CaseInsensitive);
    return {
        {"row_name_first", QStringLiteral("Josh - %1 %2").arg(artist, title)},
        {"row_song_first", QStringLiteral("%1 - Josh").arg(title)},
        {"row_junk", QStringLiteral("Josh %1 %2 karaoke 720p HD").arg(artist, title)},
        {"row_typo", QStringLiteral("Josh - %1 %2").arg(artist, typo_title)},
        {"clean", artist + u' ' + title},
        {"filler", QStringLiteral("please %1 by %2 song").arg(title, artist)},
        {"typo", artist + u' ' + QString(title).replace(longest, typo, Qt::CaseInsensitive)},
        {"shorthand", short_words.join(u' ')},
        {"no_whole", QStringLiteral("xylophone %1 %2").arg(longest, last_name)},
        {"single", QStringLiteral("river")},
    };
}

Library& library() {
    static Library lib;
    if (!lib.copy) {
        const QString file = bench::library_file(SONGS);
        lib.copy = db::connect(file);
        library::keep_search_copy(*lib.copy);
        lib.sql = db::connect(file);
        lib.writer = db::connect(file);
        // A regular with a few songs of history, so the history step reads real rows.
        lib.writer->exec("INSERT OR IGNORE INTO singers (name) VALUES ('Bench Singer')");
        if (lib.writer->execAndGet("SELECT COUNT(*) FROM history").getInt64() == 0) {
            lib.writer->exec("INSERT INTO history (singer_id, path, artist, title, sung_at) "
                             "SELECT (SELECT id FROM singers WHERE name='Bench Singer'), path, artist, title, "
                             "'2024-01-01 20:00:00' FROM songs WHERE id % 5000 = 7");
        }
        lib.requests = requests_for(*lib.copy);
        for (const auto& [name, text] : lib.requests) fprintf(stderr, "request %s: %s\n", name.c_str(), qPrintable(text));
    }
    return lib;
}

// Sets up the connection of a mode; the write of AFTER_CHANGE is made outside the timing.
SQLite::Database& connection(Library& lib, Mode mode) { return mode == SQL_ONLY ? *lib.sql : *lib.copy; }

void before(benchmark::State& state, Library& lib, Mode mode) {
    if (mode != AFTER_CHANGE) return;
    state.PauseTiming();
    lib.writer->exec("INSERT OR REPLACE INTO state (k, v) VALUES ('bench', 'changed')");
    state.ResumeTiming();
}

void worker_job(benchmark::State& state, const char* which) {
    Library& lib = library();
    const Mode mode = Mode(state.range(0));
    SQLite::Database& con = connection(lib, mode);
    const QString query = lib.requests.at(which);
    QList<requests::Match> ms = requests::best_matches(con, query);  // the copy is made before timing
    for (auto _ : state) {
        before(state, lib, mode);
        ms = requests::prefer_history(con, SINGER, requests::best_matches(con, query));
        benchmark::DoNotOptimize(ms);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["matches"] = double(ms.size());
    state.counters["top"] = ms.isEmpty() ? 0.0 : ms.front().score;
}

void plain_search(benchmark::State& state, const char* which) {
    Library& lib = library();
    const Mode mode = Mode(state.range(0));
    SQLite::Database& con = connection(lib, mode);
    const QString query = lib.requests.at(which);
    library::SearchResult r = library::search_songs(con, query);
    for (auto _ : state) {
        before(state, lib, mode);
        r = library::search_songs(con, query);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["total"] = double(r.total);
    state.counters["fuzzy"] = r.fuzzy ? 1 : 0;
}

// One sign-up row read by interpret; range(0) 1 gives each row a fresh per-run memo.
void signup_row(benchmark::State& state, const char* which) {
    Library& lib = library();
    SQLite::Database& con = *lib.copy;
    requests::SignupRow row;
    row.ts = QStringLiteral("3/4/2025 21:05:33");
    row.combined = lib.requests.at(which);
    const bool memo = state.range(0) != 0;
    requests::Interpreted got = requests::interpret(con, row, {});  // the copy is made before timing
    for (auto _ : state) {
        requests::MatchMemo per_run;
        got = requests::interpret(con, row, {}, memo ? &per_run : nullptr);
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(QStringLiteral("%1 / %2").arg(got.name, got.query).toStdString());
}

void signup_row_floor(benchmark::State& state, const char* which) {
    Library& lib = library();
    SQLite::Database& con = *lib.copy;
    const QString text = lib.requests.at(which);
    library::SearchResult r = library::search_songs(con, text);
    for (auto _ : state) {
        r = library::search_songs(con, text);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["total"] = double(r.total);
}

}  // namespace

#define SIGNUP_BENCH(name)                                                                          \
    BENCHMARK_CAPTURE(signup_row, name, #name)->ArgNames({"memo"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(signup_row_floor, name, #name)->Unit(benchmark::kMillisecond)

SIGNUP_BENCH(row_name_first);
SIGNUP_BENCH(row_song_first);
SIGNUP_BENCH(row_junk);
SIGNUP_BENCH(row_typo);

#define REQUEST_BENCH(name)                                                                         \
    BENCHMARK_CAPTURE(worker_job, name, #name)                                                      \
        ->ArgsProduct({{COPY_CURRENT, AFTER_CHANGE, SQL_ONLY}})                                     \
        ->ArgNames({"mode"})                                                                        \
        ->Unit(benchmark::kMillisecond);                                                            \
    BENCHMARK_CAPTURE(plain_search, name, #name)                                                    \
        ->ArgsProduct({{COPY_CURRENT, AFTER_CHANGE, SQL_ONLY}})                                     \
        ->ArgNames({"mode"})                                                                        \
        ->Unit(benchmark::kMillisecond)

REQUEST_BENCH(clean);
REQUEST_BENCH(filler);
REQUEST_BENCH(typo);
REQUEST_BENCH(shorthand);
REQUEST_BENCH(no_whole);
REQUEST_BENCH(single);

BENCHMARK_MAIN();
