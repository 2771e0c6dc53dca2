// Building the songbook upload over a 250,000-song library in a real show database, as the
// publisher's worker does it: the songs read, cleaned, de-duplicated and sorted on a connection of
// its own, the fingerprint, the body and the details header. Beside it, the floor: the same
// artist and title rows read and dumped as one plain JSON array.

#include "bench/bench_library.h"
#include "velmora/db/connection.h"
#include "velmora/songbook/songbook.h"

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

using namespace velmora;

namespace {

void upload_payload(benchmark::State& state) {
    const QString path = bench::library_file(int(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto con = db::connect(path);
        songbook::SongList songs = songbook::collect_songs(con.get());
        con.reset();
        const QString hash = songbook::fingerprint(QStringLiteral("Friday Night"), QStringLiteral("friday-night"),
                                                   QString(), songs, QStringLiteral("neon"));
        const QByteArray body = songbook::upload_body(songs);
        json::Json details{{"token", "t"}, {"mid", "m"}, {"slug", "friday-night"}, {"title", "Friday Night"},
                           {"form_url", ""}, {"count", songs.size()}, {"theme", "neon"}};
        const QByteArray header = songbook::meta_header(details);
        bytes = std::size_t(body.size());
        benchmark::DoNotOptimize(hash);
        benchmark::DoNotOptimize(header);
    }
    state.counters["body_bytes"] = double(bytes);
}

void plain_dump(benchmark::State& state) {
    const QString path = bench::library_file(int(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto con = db::connect(path);
        nlohmann::json rows = nlohmann::json::array();
        SQLite::Statement q(*con, "SELECT artist, title FROM songs");
        while (q.executeStep())
            rows.push_back({q.getColumn(0).getString(), q.getColumn(1).getString()});
        const std::string text = rows.dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["body_bytes"] = double(bytes);
}

}  // namespace

BENCHMARK(upload_payload)->Arg(250000)->ArgName("songs")->Unit(benchmark::kMillisecond);
BENCHMARK(plain_dump)->Arg(250000)->ArgName("songs")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
